#pragma once
// The pending and finished lists run for real on the offscreen platform:
// the sale-screen terminal (SAT simulator, connection module, supervisor
// JOAO 02/9999 and operator PEDRO 03/1111) with a destination database the
// sales post to, the issuing company's data, the reasons for giving a sale
// up, the archive's fiscal reader, and a recording printer behind the real
// printer proxy.

#include "screens/sale/uIViewVenda.h"

#include "tests/devices/uDMFastReportStub.h"
#include "tests/screens/uTelaVendaFixture.h"
#include "tests/support/core/uImpressoraGravadora.h"

#include <memory>
#include <string>
#include <vector>

// The sale screen as the lists see it: records what it was handed.
class TControllerVendaGravado : public IControllerVenda {
public:
    void PesquisarCliente() override {}
    void PesquisarVendedor() override {}
    void DescontoNoItem() override {}
    void AbrirVenda(int, const std::string&, const std::string&) override {}
    void VenderItem(const std::string&) override {}
    void PesquisarProduto() override {}
    void AlterarQTD(double) override {}
    void ChamarTelaPagamentos(char) override {}
    void FecharTela() override {}
    void BuscarVendaRapida() override {}
    void EnderecoEntrega() override {}
    void CancelaVendaOuItem() override {}
    void BuscarPedido() override {}
    void ColocarEmPendencia() override {}
    void ListarPendentes() override {}
    void RecuperarVenda(std::unique_ptr<TVenda> pVenda) override;
    void ReimprimirUltimoCupom() override {}
    void ExibirVendasEfetuadas() override {}
    void TEF_FuncoesADM() override {}
    void GerarVendaRapida(bool) override {}
    void nfPaulista() override {}
    void Restaurar_BuscaVendaRapida() override {}

    // "<NVENDA>:<STCOD>" of each sale handed over.
    std::vector<std::string> Recuperadas;
};

class TVendasListasTest : public TTelaVendaTest {
protected:
    TVendasListasTest() : TTelaVendaTest(true) {}
    void SetUp() override;
    void TearDown() override;

    // A saved sale of the products, then moved to that status (and record
    // state) by statement, with the note given.
    std::unique_ptr<TVenda> VendaNoStatus(const std::vector<int>& produtos, int stcod, const std::string& sitreg = "P",
                                          const std::string& obs = "");
    std::string Linhas(TDBConnection& conn, const std::string& sql) { return TTestDatabases::Linhas(conn, sql); }
    // What the printer printed, a record per line (its status reads left out).
    std::string Impresso() const;
    // The open session's id.
    int Sessao() const;

    std::shared_ptr<TImpressoraGravadora> imp = std::make_shared<TImpressoraGravadora>();
    std::shared_ptr<TDMFastReportStub> relatorios = std::make_shared<TDMFastReportStub>();
    TTempFolder arquivos;
};
