/*
 * Drives the screen that sends, rebuilds or renumbers sales issued in contingency. The constructor
 * authorises, creates the view and shows it; the view then calls the commands. The three batch
 * commands share ParaCadaSelecionada, which locks the keyboard, walks the selection, reports files
 * that could not be stored and finally drops from the selection the sales no longer pending.
 */
#include "screens/nfce/uControllerNFCeContingencia.h"

#include "platform/uDialogs.h"
#include "platform/uSysUtils.h"

#include "persistence/uDBCommand.h"
#include "persistence/uDMConexao.h"

#include "shell/uTeclado.h"
#include "shell/uVariaveisGlobais.h"
#include "shell/ui/uKivoSatUtils.h"

#include "sale/uModelCaixaPDV.h"
#include "sale/uModelUsuario.h"

#include "nfce/uBLLNFCe.h"

#include "screens/uAutorizacaoSupervisor.h"

#include <algorithm>
#include <set>

namespace {

// A function-local static is built on first use, so the hook is ready whatever the start-up order
// of other globals.
std::function<void(const std::string&)>& MostraEspera()
{
    static std::function<void(const std::string&)> mostra;
    return mostra;
}

void Espera(const std::string& texto)
{
    // An empty hook means the normal splash window; SetMostraEspera replaces it for the whole
    // process.
    if (MostraEspera()) MostraEspera()(texto);
    else
        TKIVOSatUtils::MostraSplash(texto);
}

// The lock and the wait window of one command, released on every path.
class TTravaComando {
public:
    TTravaComando()
    {
        if (Teclado) Teclado->Bloquear();
    }
    ~TTravaComando()
    {
        TKIVOSatUtils::FecharSplash();
        if (Teclado) Teclado->Desbloquear();
    }
    TTravaComando(const TTravaComando&) = delete;
    TTravaComando& operator=(const TTravaComando&) = delete;
};

// For the second of five sales this gives "2/5 vendas...".
std::string Progresso(int i, int n) { return IntToStr(i) + "/" + IntToStr(n) + " vendas..."; }

}  // namespace

void TControllerNFCeContingencia::SetMostraEspera(std::function<void(const std::string&)> mostra)
{
    MostraEspera() = std::move(mostra);
}

// The order matters: authorisation comes before anything is opened, and FBLLNFCe and FTela are set
// before the view is shown, because its commands use both.
TControllerNFCeContingencia::TControllerNFCeContingencia(const TCriadorViewNFCeContingencia& criarView,
                                                         const TCriadorViewLogin& criarLogin)
{
    FSupervisor = ExigirAutorizacao(rsSomenteSupervisor, "Operação somente para usuários supervisor", criarLogin);
    FBLLNFCe = &TBLLNFCe::GetInstance(DMConexao->GetZIRADoduConnection(), DMConexao->GetLocalSatConnection());
    FTela = criarView(*this);
    FTela->MostrarModal();
}

TControllerNFCeContingencia::~TControllerNFCeContingencia() = default;

// Calls acao with the sale, its position from 1 and the total. An exception from one sale ends the
// loop and skips the file report, but the lock is released and the selection pruned all the same.
void TControllerNFCeContingencia::ParaCadaSelecionada(const std::function<void(int, int, int)>& acao)
{
    // Declared ahead of the lock, this guard is destroyed last: after the keyboard is free and the
    // message box is closed. It may run while another exception is unwinding, when a second one
    // escaping would end the program, so its own errors are swallowed.
    struct TPoda {
        TControllerNFCeContingencia& c;
        ~TPoda()
        {
            try {
                c.ManterSomenteListadas();
            } catch (...) {
            }
        }
    } poda{*this};
    {
        // The inner block ends the lock before the message below, which needs the operator's
        // answer.
        TTravaComando trava;
        // A copy: the loop must not see the list change under it.
        const std::vector<int> vendas = FTela->GetListaSelecionados();
        const int n = int(vendas.size());
        for (int i = 1; i <= n; ++i) acao(vendas[size_t(i - 1)], i, n);
    }
    // An authorised note whose files could not be stored is sent all the
    // same: the operator learns it now, and the next start stores them.
    const std::vector<std::string> falhas = FBLLNFCe->TomarFalhasArquivos();
    if (falhas.empty()) return;
    std::string texto = "A NFC-e foi autorizada, mas não foi possível gravar os seus arquivos (eles serão gravados "
                        "de novo ao iniciar o sistema):";
    for (const std::string& f : falhas) texto += std::string(sLineBreak) + sLineBreak + f;
    ShowMessageBox(texto, "ERRO", mtError, mbOK, mbOK);
}

// Prunes the view's own list, through the reference it returns. With 10, 11 and 12 selected and 11
// already transmitted, the query still yields 10 and 12, and 11 is removed. The order of the rest
// is kept.
void TControllerNFCeContingencia::ManterSomenteListadas()
{
    std::vector<int>& lista = FTela->GetListaSelecionados();
    if (lista.empty()) return;
    ICommandPtr cmd = DMConexao->GetLocalSatConnection()->CreateCommand();
    cmd->SetCommandText("SELECT v.NVENDA FROM VEND v WHERE v.C2_NFCE_TRANSMITIDO = 'N' AND v.C2_NFCE_TPEMIS = 9");
    const OleVariant d = cmd->ExecuteReader();
    std::set<int> listadas;
    for (const auto& linha : d.Rows) listadas.insert(linha[0].AsInteger());
    lista.erase(std::remove_if(lista.begin(), lista.end(), [&](int v) { return !listadas.count(v); }), lista.end());
}

void TControllerNFCeContingencia::Enviar()
{
    ParaCadaSelecionada([this](int nvenda, int i, int n) {
        Espera("Enviando " + Progresso(i, n));
        FBLLNFCe->EnviarContingencia(nvenda);
    });
}

void TControllerNFCeContingencia::RefazerXML()
{
    ParaCadaSelecionada([this](int nvenda, int i, int n) {
        Espera("Refazendo o XML " + Progresso(i, n));
        // Each sale is rebuilt and sent before the next is touched, so an error leaves the later
        // ones as they were.
        FBLLNFCe->RefazerXML(nvenda);
        Espera("Enviando " + Progresso(i, n));
        FBLLNFCe->EnviarContingencia(nvenda);
    });
}

void TControllerNFCeContingencia::NovoXML()
{
    if (caixaPDV && caixaPDV->H4_NFCE_TPEMIS() == 9) {
        const TModalResult r = ShowMessageBox(
            "Para utilizar esta função é necessário desativar o modo de Contingência, Quer desativar agora ?",
            "ATENÇÃO", mtConfirmation, mbYesNo, mbNo);
        if (r == mrYes) FBLLNFCe->DesligarContingencia();
    }
    // The mode is read again instead of trusting the answer: after a "no", or if it is still on,
    // no sale is renumbered.
    if (caixaPDV && caixaPDV->H4_NFCE_TPEMIS() == 9) return;
    ParaCadaSelecionada([this](int nvenda, int i, int n) {
        Espera("Refazendo XML Com novo Número e Enviando " + Progresso(i, n));
        FBLLNFCe->NovoXMLEnviar(nvenda);
    });
}

void TControllerNFCeContingencia::LigarContingencia() { FBLLNFCe->LigarContingencia(); }

void TControllerNFCeContingencia::DesligarContingencia() { FBLLNFCe->DesligarContingencia(); }

// The constructor shows the screen itself, so the controller needs to live no longer than this
// statement.
void AbrirNFCeContingencia() { TControllerNFCeContingencia controller; }
