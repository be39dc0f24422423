/*
 * Brings the terminal up behind the main menu and then turns keys into screens. FormCreate logs
 * the operator in and runs Sequencia, which fills the shared globals (`parametros`,
 * `configuracao`, `caixaPDV`, `emitente`) in an order where later steps read what earlier ones
 * loaded. Keys go through Executar, which checks that the action is enabled and its globals exist
 * before calling the entry registered for it. The controller also observes the terminal row,
 * configuration, printer and background jobs, and repaints the view when they notify.
 */
#include "screens/uControllerMenu.h"

#include "platform/uDialogs.h"
#include "platform/uSysUtils.h"
#include "platform/ui/uApplicationErrors.h"

#include "persistence/uAppTerminate.h"
#include "persistence/uDBCommand.h"
#include "persistence/uDMConexao.h"

#include "shell/uDMPesquisas.h"
#include "shell/uFuncoesUteis.h"
#include "shell/uGarbageCollector.h"
#include "shell/uParametro.h"
#include "shell/uTeclado.h"
#include "shell/uVariaveisGlobais.h"

#include "sale/uBLLCadEmp.h"
#include "sale/uBLLCaixaPDV.h"
#include "sale/uBLLConfiguracao.h"
#include "sale/uBLLVenda.h"
#include "sale/uCaixaDaInstalacao.h"
#include "sale/uIImpressoraProxy.h"
#include "sale/uLiquidacaoVendas.h"
#include "sale/uModelCadEmp.h"
#include "sale/uModelUsuario.h"

#include "sat/uEstradaFiscalSat.h"
#include "sat/uISat.h"

#include "screens/sale/uControllerPagamento.h"
#include "screens/sale/uTravaTeclado.h"
#include "screens/uAcessoParametros.h"
#include "screens/uControllerLogin.h"
#include "screens/uInicializacaoSistema.h"

#include <map>

namespace {

std::map<TAcaoMenu, TEntradaMenu> EntradasPadrao()
{
    std::map<TAcaoMenu, TEntradaMenu> e;
    // The browser asks for the supervisor itself.
    e[acParametrosSistema] = [] { AbrirParametrosDoSistema(); };
    return e;
}

// The map is built on the first call, so a registration finds the default entries already in place
// and replaces the one under its action.
std::map<TAcaoMenu, TEntradaMenu>& Entradas()
{
    static std::map<TAcaoMenu, TEntradaMenu> entradas = EntradasPadrao();
    return entradas;
}

TImpressoraProxy* ProxyImpressora() { return impressoraProxy.get(); }

// DMConexao is not tested here: within the start-up, the login in FormCreate resolves the same
// module first and fails if it is absent, so Sequencia is not reached.
TDBConnection* Local() { return DMConexao->GetLocalSatConnection(); }
TDBConnection* Retaguarda() { return DMConexao->GetZIRADoduConnection(); }

// Sequencia compares this with the text of the exception from LoadConfiguracao, so both must match
// letter for letter; otherwise a missing row is treated as an ordinary failure.
const char* const kSemConfiguracao = "Registro 1 da tabela CONFIGURACAO não encontrado";

}  // namespace

void RegistrarEntradaMenu(TAcaoMenu acao, TEntradaMenu entrada) { Entradas()[acao] = std::move(entrada); }

TEntradaMenu EntradaMenu(TAcaoMenu acao)
{
    auto it = Entradas().find(acao);
    // An action without an entry gives an empty function, which Executar tests before calling.
    return it == Entradas().end() ? TEntradaMenu() : it->second;
}

void RestaurarEntradasMenu() { Entradas() = EntradasPadrao(); }

void CarregarMenssagensDoSistema(TDBConnection* conn)
{
    // Ends inside the where clause so that each query below can append its own condition and
    // ordering.
    const std::string sql =
        "select a.instrucao1, a.instrucao2, a.instrucao3 from menssis a where a.dtvigencia >= current_date";
    auto ler = [conn](const std::string& texto) {
        ICommandPtr cmd = conn->CreateCommand();
        cmd->SetCommandText(texto);
        return cmd->ExecuteReader();
    };
    // A column absent from the result and a NULL both read as an empty string, so the callers test
    // only for emptiness.
    auto campo = [](const TDataPacket& d, const std::vector<Variant>& linha, const char* nome) {
        const int i = d.ColumnIndex(nome);
        return i < 0 || linha[size_t(i)].IsNull() ? std::string() : linha[size_t(i)].AsString();
    };

    auto sistema = std::make_shared<TStringList>();
    const TDataPacket todas = ler(sql + " order by a.codigo");
    for (const auto& r : todas.Rows) {
        // One row becomes one line here. Only the ends are trimmed: "A", "" and "B" give "A  B"
        // with two spaces, and a row with three blank fields gives nothing.
        const std::string linha = Trim(campo(todas, r, "INSTRUCAO1") + " " + campo(todas, r, "INSTRUCAO2") + " " +
                                       campo(todas, r, "INSTRUCAO3"));
        if (!linha.empty()) sistema->Add(linha);
    }
    auto naoFiscal = std::make_shared<TStringList>();
    const TDataPacket naoFiscais = ler(sql + " AND a.msgfiscal = 'N' order by a.codigo");
    // Unlike the list above, each instruction is a line of its own, so one row adds up to three.
    for (const auto& r : naoFiscais.Rows)
        for (const char* nome : {"INSTRUCAO1", "INSTRUCAO2", "INSTRUCAO3"}) {
            const std::string linha = campo(naoFiscais, r, nome);
            if (!linha.empty()) naoFiscal->Add(linha);
        }
    // Both globals are replaced only after both queries succeeded; a failure in either leaves the
    // previous lists in place.
    MenssagensDoSistema = std::move(sistema);
    MenssagensNaoFiscal = std::move(naoFiscal);
}

TControllerMenu::TControllerMenu(IViewMenu& view) : FView(view)
{
    // Fills only the controller's own flags; the view is told about an action when Habilitar is
    // called for it.
    FHabilitada.fill(true);
    // The card-payment action waits for the terminal row to say there is a
    // card program.
    Habilitar(acTEF, false);
    FView.SetControleVisivel(cmBtnTEF, false);
    FView.SetControleVisivel(cmLblContingencia, false);
    FView.SetControleVisivel(cmLblHomologacao, true);
    AvisoTarefas().RegisterObserver(this);
    // Shows the text that already exists, since registering alone is not relied on to deliver it.
    UpdateAvisoTarefas();
}

TControllerMenu::~TControllerMenu()
{
    // The flags record which registrations were really made, as the start-up may have stopped
    // before some of them. The globals are tested again because they may have been released since.
    AvisoTarefas().RemoveObserver(this);
    if (FObservandoConfig && configuracao) configuracao->RemoveObserver(this);
    if (FObservandoImpressora)
        if (auto* proxy = ProxyImpressora()) proxy->RemoveObserver(this);
    // The terminal row outlives the menu: a later notification must not
    // reach a menu that is gone.
    if (FObservandoCaixa && caixaPDV) caixaPDV->RemoveObserver(this);
}

void TControllerMenu::Habilitar(TAcaoMenu acao, bool habilitada)
{
    // Both sides must change together: Executar obeys this flag, while the view shows the state to
    // the operator.
    FHabilitada[acao] = habilitada;
    FView.SetAcaoHabilitada(acao, habilitada);
}

void TControllerMenu::FormCreate()
{
    FView.SetVersao(VersaoKIVOSat);
    // Set before the first early return, so a menu whose start-up stopped can still be closed.
    booPodeFechar = true;

    // A connection that could not be opened has already been shown and the
    // program asked to end: the login would only fail again.
    if (ApplicationTerminated()) {
        FCodigoSaida = 1;
        FEtapa = "conexão com as bases de dados";
        return;
    }
    FEtapa = "login";
    try {
        // The constructor does the whole login and returns once the dialog has closed; the object
        // is not needed after that.
        TControllerLogin login;
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        ShowMessageBox(e.what(), "ERRO", mtError, mbOK, mbOK);
        ApplicationTerminate();
        FCodigoSaida = 1;
        return;
    }
    // Giving up lands here with FCodigoSaida still 0 and FEtapa still "login".
    if (!usuarioLogado || ApplicationTerminated()) return;

    try {
        Sequencia();
        // Reached only when no step raised. After a failure FCompleta stays false and FEtapa keeps
        // the name of the step that stopped.
        FCompleta = true;
        FEtapa.clear();
    } catch (const ETerminoPrograma&) {
        // Must be caught ahead of the general handler below, which would show it as an ordinary
        // error and keep the menu running.
        throw;
    } catch (...) {
        HandleApplicationException(std::current_exception());
    }
    // A device the operator would not go without ended the start-up.
    if (ApplicationTerminated()) FCodigoSaida = 1;
}

// Each step names itself in FEtapa before it starts, which is what EtapaInterrompida reports. Keep
// the order when adding steps: the operator is needed by `parametros`, the number in
// `configuracao` selects `caixaPDV`, and the TEF decision at the end reads that row.
void TControllerMenu::Sequencia()
{
    FEtapa = "parâmetros";
    parametros = std::make_shared<TParametro>();
    parametros->SetConnection(Retaguarda());
    parametros->SetUsuario(usuarioLogado->USUOPID);
    parametros->SetDMCombo(DMPesquisas);
    ValorMaximoVenda = parametros->GetDouble(106);
    QTDMaximaPermitida = parametros->GetDouble(171);
    Excluir_Icms_BC_PISCofins = parametros->GetBoolean(319);

    FEtapa = "configuração do terminal";
    // The terminal number a set-up stopped just before writing it here.
    ConcluirNumeroDoCaixa(Local());
    try {
        TBLLConfiguracao bll(Local(), Retaguarda());
        configuracao = bll.LoadConfiguracao(1);
    } catch (const Exception& e) {
        // Without its configuration row the terminal does not know which
        // terminal it is: nothing after this can work.
        if (std::string(e.what()) != kSemConfiguracao) throw;
        ShowMessageBox(std::string(kSemConfiguracao) +
                           ": cadastre o número deste caixa na configuração local antes de iniciar o sistema",
                       "ERRO", mtError, mbOK, mbOK);
        // Set before raising, because FormCreate passes ETerminoPrograma on without touching the
        // exit status.
        FCodigoSaida = 1;
        throw ETerminoPrograma(1);
    }
    configuracao->RegisterObserver(this);
    // Set after registering, so the destructor removes only an observer that was added.
    FObservandoConfig = true;

    FEtapa = "cadastro do caixa";
    try {
        // Any failure here ends the program, whereas the configuration step does so only for the
        // missing row and lets other errors reach the general handler.
        caixaPDV = CarregarCaixaPDVDoTerminal(configuracao->NRCaixa, Local(), Retaguarda());
    } catch (const std::exception& e) {
        ShowMessageBox(e.what(), "ERRO", mtError, mbOK, mbOK);
        FCodigoSaida = 1;
        throw ETerminoPrograma(1);
    }
    FEtapa = "instalação do caixa";
    {
        // Another installation given the same number: its sales and this
        // one's would share their numbers, and the posting keeps this one's
        // pending. The cashier hears it before the first sale.
        const std::string aviso =
            VerificarCaixaDaInstalacao(Retaguarda(), configuracao->NRCaixa, IdentidadeDaInstalacao());
        if (!aviso.empty()) ShowMessageBox(aviso, "ATENÇÃO", mtWarning, mbOK, mbOK);
    }
    caixaPDV->RegisterObserver(this);
    FObservandoCaixa = true;
    // Applies the row just loaded to the labels, buttons and actions without waiting for a
    // notification.
    UpdateCaixaPDV();
    if (DMPesquisas && DMPesquisas->brProduto) DMPesquisas->brProduto->SetCache(caixaPDV->H4_CACHE_PESQUISA);

    FEtapa = "empresa emitente";
    {
        TBLLCadEmp bll(Local(), DMConexao->GetZIRADoduDestinoConnection());
        emitente = bll.GetCadEmp();
    }

    FEtapa = "mensagens do cupom";
    CarregarMenssagensDoSistema(Retaguarda());

    FEtapa = "dispositivos";
    TInicializacaoSitema::Inicializar();

    FEtapa = "vendas interrompidas";
    LiquidarVendas();

    FEtapa = "vendas recusadas pela retaguarda";
    {
        // Sales the back office holds under these numbers for another
        // installation never reach the shop's books by themselves: the
        // cashier hears of them at every start until a technician acts.
        std::string aviso;
        // The check has its own handler so that a failure turns into the warning text and the
        // remaining steps still run; without it an unreachable back office would stop the start-up
        // here.
        try {
            const std::string identidade = IdentidadeDaInstalacao();
            aviso = MensagemVendasRecusadas(
                VendasRecusadasPelaRetaguarda(Local(), DMConexao->GetZIRADoduDestinoConnection(), identidade),
                identidade);
        } catch (const std::exception& e) {
            aviso = std::string("Não foi possível conferir as vendas pendentes de envio na retaguarda: ") + e.what();
        }
        if (!aviso.empty()) {
            GravaLogTXT(aviso);
            ShowMessageBox(aviso, "ATENÇÃO", mtWarning, mbOK, mbOK);
        }
    }

    FEtapa = "barra de situação";
    // Left until after the device step because UpdateConfig skips the panel of a device that does
    // not exist yet.
    configuracao->notityObserves();
    if (auto* proxy = ProxyImpressora()) {
        proxy->RegisterObserver(this);
        FObservandoImpressora = true;
    }

    // An H4_V9_ID of 0 or less keeps the action and its button off, as the constructor left them;
    // 1 or more turns both on.
    const bool comTEF = caixaPDV->H4_V9_ID > 0;
    Habilitar(acTEF, comTEF);
    FView.SetControleVisivel(cmBtnTEF, comTEF);

    FEtapa = "coletor de memória";
    TGarbageCollector();
}

void TControllerMenu::LiquidarVendas()
{
    // What a stop left part-way (a sale the device signed, a cancellation
    // it made, documents, store credit, the back office's leftovers) is
    // finished before the operator sells again; what could not be is left
    // as it was and told once.
    std::string avisos;
    {
        // The block ends the waiting window before the message box opens; the notices are copied
        // out because the settlement object ends with it too.
        TJanelaEspera espera("Concluindo vendas interrompidas...");
        TLiquidacaoVendas liquidacao(
            Local(), Retaguarda(), ServicosConclusaoDoPrograma(),
            [](TBLLVenda& bll, TSatProxy* proxy) { return EstradaFiscalDoTerminal(bll, proxy); });
        liquidacao.Executar();
        avisos = liquidacao.TextoAvisos();
    }
    if (!avisos.empty()) ShowMessageBox(avisos, "ATENÇÃO", mtWarning, mbOK, mbOK);
}

// Works from one list of requirements per action and reports the first one absent, so the order
// within a list decides what the operator reads. With the operator and terminal row loaded but
// neither TEF nor printer, acTEF answers "o TEF".
std::string TControllerMenu::GlobalAusente(TAcaoMenu acao)
{
    struct TRequisito {
        bool presente;
        const char* nome;
    };
    const TRequisito operador{usuarioLogado != nullptr, "o operador"};
    const TRequisito param{parametros != nullptr, "os parâmetros"};
    const TRequisito config{configuracao != nullptr, "a configuração do terminal"};
    const TRequisito caixa{caixaPDV != nullptr, "o cadastro do caixa"};
    const TRequisito empresa{emitente != nullptr, "a empresa emitente"};
    const TRequisito fiscal{sat != nullptr, "o SAT fiscal"};
    // The printer counts as present only with both the device and its proxy.
    const TRequisito impr{impressora != nullptr && impressoraProxy != nullptr, "a impressora"};
    const TRequisito teclado{Teclado != nullptr, "o bloqueio do teclado"};
    const TRequisito tef{TEF != nullptr, "o TEF"};

    std::vector<TRequisito> lista;
    switch (acao) {
    case acTodasOperacoesCX: lista = {operador, param, config, caixa, impr, teclado}; break;
    case acTelaVenda: lista = {operador, param, config, caixa, empresa, fiscal, impr, teclado}; break;
    case acNFCes: lista = {operador, param, caixa, empresa, fiscal, impr}; break;
    case acTEF: lista = {operador, caixa, tef, impr}; break;
    case acTestarSat: lista = {operador, caixa, empresa, fiscal, impr}; break;
    case acConsultaPreco: lista = {operador, param, caixa}; break;
    case acConsultaStatusOperacional: lista = {operador, caixa, fiscal}; break;
    case acParametrosSistema: lista = {operador, param}; break;
    }
    for (const auto& r : lista)
        if (!r.presente) return r.nome;
    return "";
}

void TControllerMenu::Executar(TAcaoMenu acao)
{
    if (!FHabilitada[acao]) return;
    const std::string falta = GlobalAusente(acao);
    if (!falta.empty()) {
        // The screens rely on everything the start-up loads; after a start-up
        // that stopped early they would fail half-way instead.
        ShowMessageBox("A inicialização do sistema parou antes de carregar " + falta +
                           ". Esta tela não pode ser aberta; corrija o problema e reinicie o sistema.",
                       "ATENÇÃO", mtWarning, mbOK, mbOK);
        return;
    }
    // A copy is called, so an entry that registers a replacement for itself does not destroy the
    // function being run.
    const TEntradaMenu entrada = EntradaMenu(acao);
    if (acao != acTelaVenda) {
        if (entrada) entrada();
        return;
    }
    // The menu must not close under the sale screen.
    booPodeFechar = false;
    try {
        if (entrada) entrada();
    } catch (...) {
        // Without this reset an exception from the sale screen would leave the menu refusing keys
        // and unable to close.
        booPodeFechar = true;
        throw;
    }
    booPodeFechar = true;
}

bool TControllerMenu::FormKeyDown(TTeclaMenu tecla)
{
    if (tecla == tmNenhuma) return false;
    // While the sale screen runs, keys are reported as taken but start nothing, which prevents a
    // second screen from opening over it.
    if (!booPodeFechar) return true;
    switch (tecla) {
    case tmF2: Executar(acTodasOperacoesCX); break;
    case tmF4: Executar(acTelaVenda); break;
    case tmF5: Executar(acConsultaStatusOperacional); break;
    case tmF10: Executar(acNFCes); break;
    case tmF11: Executar(acTEF); break;
    case tmF12: Executar(acTestarSat); break;
    case tmCtrlA:
    case tmLetraM: Executar(acConsultaPreco); break;
    case tmCtrlP: Executar(acParametrosSistema); break;
    default: return false;
    }
    // Taken means recognised: a key whose action is disabled or has no entry also returns true and
    // goes no further.
    return true;
}

void TControllerMenu::FormKeyPress(char& key)
{
    if (!booPodeFechar) {
        // The character is swallowed for the same reason as in FormKeyDown; here even Escape
        // cannot close the menu.
        key = 0;
        return;
    }
    if (key == '\r') {
        key = 0;
        Executar(acTelaVenda);
    } else if (key == '\x1b') {
        key = 0;
        FView.Fechar();
    }
}

void TControllerMenu::UpdateCaixaPDV()
{
    if (!caixaPDV) return;
    // This one test splits the menu in two. With MODELO_SAT 11, acNFCes and its button are on
    // while acTestarSat and the status and configure buttons are off; another value reverses all
    // five.
    const bool nfce = caixaPDV->MODELO_SAT == 11;
    FView.SetControleVisivel(cmLblContingencia, caixaPDV->H4_NFCE_TPEMIS() == 9);
    FView.SetControleVisivel(cmLblHomologacao, caixaPDV->H4_NFCE_AMBIENTE == 2);
    FView.SetControleVisivel(cmBtnConsultaStatus, !nfce);
    FView.SetControleVisivel(cmBtnNFCes, nfce);
    FView.SetControleVisivel(cmBtnConfigure, !nfce);
    Habilitar(acTestarSat, !nfce);
    Habilitar(acNFCes, nfce);
}

void TControllerMenu::UpdateConfig()
{
    if (configuracao) {
        // Two digits at least: terminal 7 reads "Caixa Nr. 07".
        FView.SetPainel(1, "Caixa Nr. " + FormatFloat("00", configuracao->NRCaixa));
        FView.SetPainel(2, configuracao->CaixaAberto ? "Situação: Aberto" : "Situação: Fechado");
    }
    // Each panel depends on its own global, so whatever is loaded is shown even when the rest is
    // absent.
    if (sat) FView.SetPainel(4, "SAT-Fiscal: " + sat->GetModelo());
    if (impressora) FView.SetPainel(3, "Impressora: " + impressora->GetModelo());
    if (usuarioLogado) FView.SetPainel(0, "Usuário: " + usuarioLogado->USUNAME);
}

void TControllerMenu::UpdateAvisoTarefas() { FView.SetAvisoTarefas(AvisoTarefas().Texto()); }

void TControllerMenu::UpdateImpressora()
{
    auto* proxy = ProxyImpressora();
    if (!proxy) return;
    // Overwrites the text UpdateConfig put in panel 3, adding the current status after the model.
    FView.SetPainel(3, "Impressora: " + proxy->GetModelo() + " - " + proxy->GetStatus());
    FView.ProcessarMensagens();
}
