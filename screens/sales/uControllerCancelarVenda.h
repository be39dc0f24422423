#pragma once
// Cancels an issued sale: shows it, and on confirmation cancels it in the
// sale records and on the fiscal device in one local transaction, then
// archives the cancellation XML and PDF, prints the cancellation receipt,
// cancels the sale's card transactions and posts the sale to the back
// office. The screen works on two connections of its own (local and back
// office), so that its transactions never interleave with those the sale
// screen holds on the shared ones; its fiscal proxy is always made on its
// own sale logic, so that the device's save of the cancelled sale runs in
// the screen's transaction.
//
// Once the cancellation has committed, each later step runs even when an
// earlier one fails; the failures are logged and shown together at the end.
// The card step is owed from the cancellation's commit (uConclusaoVenda.h):
// left undone (status 80, the card program not answering, a run stopped
// before it) the next start runs it, and a new confirmation tries it again.

#include "screens/sales/uIViewCancelarVenda.h"
#include "screens/uControllerLogin.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TBLLVenda;
class TBLLVendaArquivo;
class TDBConnection;
class TSatProxy;
class TTEFProxy;
class TUsuario;
class TVenda;

// Builds the screen bound to a controller (the Qt screen in the program).
using TCriadorViewCancelarVenda = std::function<std::unique_ptr<IViewCancelarVenda>(IControllerCancelarVenda&)>;
std::unique_ptr<IViewCancelarVenda> CriarViewCancelarVendaPadrao(IControllerCancelarVenda& controller);

// The refusal of a user who is not a supervisor.
inline constexpr const char* MensagemCancelarVendaSupervisor = "Operações, somente para usuários supervisor";
// A sale not finished yet (below 40, or issued and still open, "P"): its
// reversing movements would take out money that never came in.
inline constexpr const char* MensagemVendaNaoFinalizada =
    "Venda não finalizada, não é possível cancelar. Finalize a venda pelas vendas pendentes.";
// The start of the text that gathers what failed after the cancellation.
inline constexpr const char* MensagemFalhasAposCancelamento = "A venda foi cancelada, mas as etapas abaixo falharam:";
// Heads the steps that went through, after the failures.
inline constexpr const char* MensagemEtapasConcluidas = "Etapas concluídas:";

class TControllerCancelarVenda : public IControllerCancelarVenda {
public:
    // With pedirSenha a supervisor authorises first (given up: a silent
    // abort; not a supervisor: refused). A number above 0 is searched at once
    // ("Venda não localizada" fails the construction before the screen
    // shows). pSatProxy is the caller's proxy; the screen uses one of its own
    // in any case (see above). Shows the screen modally and returns when it
    // has closed.
    TControllerCancelarVenda(int pNVenda, bool pedirSenha, TSatProxy* pSatProxy,
                             const TCriadorViewCancelarVenda& criarView = CriarViewCancelarVendaPadrao,
                             const TCriadorViewLogin& criarLogin = CriarViewLoginPadrao);
    ~TControllerCancelarVenda() override;
    TControllerCancelarVenda(const TControllerCancelarVenda&) = delete;
    TControllerCancelarVenda& operator=(const TControllerCancelarVenda&) = delete;

    void ConfirmarCancelamento() override;
    void BuscarVenda(const std::string& pPesquisa) override;
    void LimparBusca() override;

    // The sale shown; nullptr when none.
    const TVenda* Venda() const { return FVenda.get(); }

private:
    // Card transactions of the sale shown still charged: neither cancelled
    // nor undone (a cancellation left them at 80, or never reached them).
    bool CartoesPorCancelar();
    // What the steps after the fiscal cancellation did, for the one message
    // the operator reads at the end.
    struct TEtapas {
        std::vector<std::string> Concluidas;
        std::vector<std::string> Falhas;
    };
    // The card step and the posting of a cancelled sale, each run whatever
    // the other did.
    void CancelarCartoesEEnviar(TEtapas& pEtapas);
    // One message at the end: the success box when every step went through;
    // otherwise (logged) what failed and what went through, raised as one
    // error.
    static void Relatar(const TEtapas& pEtapas);

    int FNVenda = 0;
    std::unique_ptr<TUsuario> FSupervisor;
    std::unique_ptr<TDBConnection> FConnectionLocalSat;
    std::unique_ptr<TDBConnection> FConnectionZIRADodu;
    std::unique_ptr<TBLLVenda> FBLLVenda;
    std::unique_ptr<TBLLVendaArquivo> FBLLVendaArquivo;
    std::unique_ptr<TSatProxy> FSat;
    std::unique_ptr<TTEFProxy> FTEFProxy;
    std::unique_ptr<IViewCancelarVenda> FTela;
    std::unique_ptr<TVenda> FVenda;
};
