#pragma once
// The sale screen run for real on the offscreen platform, over fresh
// embedded databases with the SAT simulator as the fiscal device: terminal 3
// with operator ANA and an open cash session (see uDialogosVendaFixture.h).
// The screens it opens are scripted and written down; keys are sent to the
// real window.

#include "sale/uModelUsuario.h"

#include "screens/sale/uControllerVenda.h"
#include "screens/sale/uITelasVenda.h"
#include "screens/sale/uViewVenda3.h"

#include "tests/screens/uDialogosVendaFixture.h"
#include "tests/support/core/uDMConexaoFixture.h"
#include "tests/support/uTestSupport.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Who the supervisor prompt identifies.
struct TQuemAutoriza {
    std::string USUOPID;
    bool SUPPDV = false;
    std::unique_ptr<TUsuario> Usuario() const;
};

class TTelasRoteiro : public ITelasVenda {
public:
    void CancelarItem(TVenda*) override { Chamadas.push_back("CancelarItem"); }
    void DescontoNoItem(TVenda*, TBLLVenda*) override { Chamadas.push_back("DescontoNoItem"); }
    bool IdentificarConsumidor(std::string& pCPF, std::string& pNome) override;
    void EnderecoEntrega(TVenda*) override { Chamadas.push_back("EnderecoEntrega"); }
    void ConsultaPreco() override { Chamadas.push_back("ConsultaPreco"); }
    int Pesquisar(TBuscaRapida& pBusca) override;
    std::unique_ptr<TUsuario> Supervisor() override;
    bool InputQuery(const std::string& pTitulo, const std::string& pPrompt, std::string& pValor) override;
    void Pagamento(TVenda* pVenda, TSatProxy*, TBLLVendaArquivo*, TBLLVenda*, char pKey) override;
    void VendasPendentes(IControllerVenda&) override { Chamadas.push_back("VendasPendentes"); }
    void VendasEfetuadas() override { Chamadas.push_back("VendasEfetuadas"); }
    void CancelamentoVenda(int pNVenda, bool pPedirSenha, TSatProxy*) override;
    bool ImportarVendaRapida(std::unique_ptr<TVenda>&, int pNumero, TBLLVenda*) override;
    void ImportarPedido(std::unique_ptr<TVenda>&) override { Chamadas.push_back("ImportarPedido"); }
    void ImportarPedidos(std::unique_ptr<TVenda>&, TBLLVenda*) override { Chamadas.push_back("ImportarPedidos"); }

    std::vector<std::string> Chamadas;
    // The supervisor prompt answers this user (none: given up).
    std::optional<TQuemAutoriza> Usuario;
    // The note box answers this text (none: cancelled).
    std::optional<std::string> Observacao;
    std::string PromptVisto;
    // What the payment screen does with the sale.
    std::function<void(TVenda&)> AoPagar;
    // The program's payment screen opens instead (AoPagar is then unused).
    bool PagamentoReal = false;
    std::function<void(int)> AoCancelarVenda;
    // Runs in place of the quick-sale import (its answer: confirmed).
    std::function<bool(std::unique_ptr<TVenda>&, int, TBLLVenda*)> AoImportarVendaRapida;
    int ChavePesquisa = 0;
    std::string CPF, Nome;
};

// The device's status warning ("Está ciente ...?") answered Yes, after a
// number of No; every other box as the script says.
class TCaixasVenda : public TCaixasRoteiro {
public:
    TModalResult MessageBox(const std::string& text, const std::string& caption, TMsgDlgType type,
                            TMsgDlgButtons buttons, TMsgDlgBtn defaultButton) override;
    int NaoAoAviso = 0;
    int Avisos = 0;
};

class TTelaVendaTest : public TDialogosVendaTest {
protected:
    explicit TTelaVendaTest(bool pComDestino = false) : TDialogosVendaTest(pComDestino) {}
    void SetUp() override;
    void TearDown() override;

    // Opens the screen and runs the script on it once it is up; the script
    // leaves the screen free (no sale) so that Escape closes it. Returns the
    // message that stopped the opening ("" when it opened).
    std::string Abrir(std::function<void(TfViewVenda3& tela, TControllerVenda& c)> roteiro);
    // Types the text into the command box and then the key (0: none).
    static void Digitar(TfViewVenda3& tela, const std::string& texto, int tecla = Qt::Key_Return);
    // The operator's error boxes since the last call.
    std::vector<std::string> Erros();
    // Empties the screen by putting its sale on hold, then Escape.
    static void Sair(TfViewVenda3& tela, TControllerVenda& c, TTelasRoteiro& telas);

    // The connection module on the same databases: the fiscal journal
    // writes through it.
    TDMConexaoFixture dm;
    std::shared_ptr<TCaixasVenda> caixasVenda = std::make_shared<TCaixasVenda>();
    TTempFolder simulador;
    TTelasRoteiro telas;
    size_t FErrosVistos = 0;
};

TQuemAutoriza Supervisor(bool supervisor = true);
