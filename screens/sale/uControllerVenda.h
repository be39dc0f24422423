#pragma once
// The sale screen's behaviour: the opening checks, the one open sale, items
// and quantities, the key table, holds, payment and what follows it. The
// screen runs modally inside the constructor; every screen it opens comes
// through ITelasVenda.

#include "screens/sale/uITelasVenda.h"
#include "screens/sale/uIViewVenda.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TBLLCaixaControle;
class TCFe;
class TDocumentoFiscal;
class TBLLCaixaMovimento;
class TBLLProduto;
class TBLLSatLog;
class TBLLVenda;
class TBLLVendaArquivo;
class TDBConnection;
class TSatProxy;
class TUsuario;
class TProduto;
class TVenda;

using TCriadorViewVenda = std::function<std::unique_ptr<IViewVenda>(IControllerVenda&)>;
std::unique_ptr<IViewVenda> CriarViewVendaPadrao(IControllerVenda& controller);

// What the unsent-NFC-e check decides for the oldest unsent sale's date and
// the back office's today.
enum TDecisaoNFCePendente { dnLiberado, dnSupervisor, dnRecusado };
TDecisaoNFCePendente DecidirNFCePendentes(double pDataMaisAntiga, double pHoje);

class TControllerVenda : public IControllerVenda {
public:
    // Runs the screen; returns when it has closed. A refusal raises and the
    // screen does not open. The connections default to the connection
    // module's.
    explicit TControllerVenda(ITelasVenda& pTelas, const TCriadorViewVenda& criarView = CriarViewVendaPadrao,
                              TDBConnection* pConnectionLocalSat = nullptr,
                              TDBConnection* pConnectionZIRADodu = nullptr);
    ~TControllerVenda() override;
    TControllerVenda(const TControllerVenda&) = delete;
    TControllerVenda& operator=(const TControllerVenda&) = delete;

    void PesquisarCliente() override;
    void PesquisarVendedor() override;
    void DescontoNoItem() override;
    void AbrirVenda(int pCliCod, const std::string& pCPF, const std::string& pNome) override;
    void VenderItem(const std::string& pCodigoBarras) override;
    void PesquisarProduto() override;
    void AlterarQTD(double pQTD) override;
    void ChamarTelaPagamentos(char pKey) override;
    void FecharTela() override;
    void BuscarVendaRapida() override;
    void EnderecoEntrega() override;
    void CancelaVendaOuItem() override;
    void BuscarPedido() override;
    void ColocarEmPendencia() override;
    void ListarPendentes() override;
    void RecuperarVenda(std::unique_ptr<TVenda> pVenda) override;
    void ReimprimirUltimoCupom() override;
    // Issues and finishes the open paid sale whose earlier issue failed; the
    // issued document, or nullptr when the sale is not paid (below 25).
    std::unique_ptr<TCFe> TransmitirVenda();
    void ExibirVendasEfetuadas() override;
    void TEF_FuncoesADM() override;
    void GerarVendaRapida(bool cancelar) override;
    void nfPaulista() override;
    void Restaurar_BuscaVendaRapida() override;

    // The form's events.
    void FormKeyPress(char& key);
    void FormKeyUp(int& key, int shift);
    bool FormCloseQuery() const { return !FCanClose; }
    void FormActivate();

    // What tests look at.
    TVenda* Venda() const { return FVenda.get(); }
    double QTD() const { return FQTD; }
    bool QTDAlteradaManualmente() const { return FQTDAlteradaManualmente; }
    const std::string& NumeroDeSerieSAT() const { return FNumeroDeSerieSAT; }
    TUsuario* Supervisor() const { return FSupervisor.get(); }

private:
    bool ChecarNFCePendentes();
    void AvisoStatusSat();
    void ChecarContingencias();
    void EnviarPendentes();
    void RevisaPendentes();
    void CancelarItem();
    void CancelarVenda();
    void AbrirVendaPadrao();
    void MostrarVenda();
    std::unique_ptr<TUsuario> ExigirSupervisor(const std::string& recusa);
    // The recovery's step over the journal: a sale the device issued is
    // finished from its reply without a new send, all or nothing, raising
    // its cause; true when it applied.
    // A sale the device cancelled as well is finished and cancelled in one
    // local transaction (a failure leaves it as it was loaded, reloaded).
    bool FinalizarVendaEmitida(std::unique_ptr<TVenda>& pVenda);
    // What follows an issued sale off the payment screen: the later steps
    // of the road (archive of what is missing, card transactions, store
    // credit, the printing when asked) and the posting, the failures shown
    // in one box.
    // pFalhas: what failed before, shown in the same box.
    void ConcluirEmitida(TVenda& pVenda, const TDocumentoFiscal* pDocumento, bool pImprimir,
                         std::vector<std::string> pFalhas = {});
    // Frees the screen of its sale, with that text on the main display.
    void LiberarTela(const std::string& pDisplay);
    int TabelaDoCliente() const;
    // The weight of a product sold by the kilogram on a terminal without a
    // scale, as the operator types it (giving up is a silent abort).
    double PerguntarPeso(const TProduto& pProduto);

    TDBConnection* FConnectionLocalSat;
    TDBConnection* FConnectionZIRADodu;
    ITelasVenda& FTelas;
    bool FQTDAlteradaManualmente = false;
    std::unique_ptr<TBLLProduto> FBLLProduto;
    std::unique_ptr<TBLLVenda> FBLLVenda;
    std::unique_ptr<TBLLVendaArquivo> FBLLVendaArquivos;
    std::unique_ptr<TBLLSatLog> FBLLSatLog;
    std::unique_ptr<TBLLCaixaControle> FBLLCaixaControle;
    std::unique_ptr<TBLLCaixaMovimento> FBLLCaixaMovimento;
    std::unique_ptr<TSatProxy> FSatProxy;
    // Declared after the sale: the view stops observing the sale before the
    // sale is freed, and goes before it.
    std::unique_ptr<TVenda> FVenda;
    std::unique_ptr<IViewVenda> FTelaVenda;
    double FQTD = 1;
    bool FCanClose = true;
    bool FPrimeira = true;
    std::string FNumeroDeSerieSAT;
    std::unique_ptr<TUsuario> FSupervisor;
    // What failed after TransmitirVenda issued the sale, shown with the
    // later steps' failures.
    std::vector<std::string> FFalhasEmissao;
    // TransmitirVenda told the card program and stored the files: the later
    // steps do not do it again.
    bool FTransmitida = false;
};

// The main menu's entry: opens the sale screen with the program's screens.
void AbrirTelaVenda();
