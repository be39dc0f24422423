/*
 * Gives the screen tests their setting and their data. SetUp starts the authority simulator and a
 * session, puts a silent report and scripted dialogs in place of the real ones, and adds two
 * users; TearDown takes the replacements out before the base fixture closes down. Between the two,
 * EmitidaEmContingencia and Pendente make sales through the real issuing path, and the query
 * helpers return database rows as text for comparison. The dialogs and the keyboard observer
 * append to vectors that the tests read and clear between steps.
 */
#include "tests/nfce_screens/uNFCeTelasFixture.h"

#include "platform/db/uSqlConnection.h"
#include "platform/uEncoding.h"

#include "shell/uTeclado.h"

#include "sale/uBLLVendaArquivo.h"

#include "sat/uCFe.h"

#include "nfce/uBLLNFCe.h"

#include "devices/printing/uIDMFastReport.h"

#include "screens/uIViewLogin.h"

#include "tests/nfce/uNFCeSefaz.h"
#include "tests/support/core/uUsuarioTeste.h"
#include "tests/support/nfews/uSefazDeTeste.h"

TModalResult TDialogosRoteiro::MessageBox(const std::string& text, const std::string& caption, TMsgDlgType,
                                          TMsgDlgButtons, TMsgDlgBtn defaultButton)
{
    caixas.push_back(caption + "|" + text);
    // An empty script answers with the default button, and a default other than Yes, No or Cancel
    // gives mrOk. A scripted answer is returned as it is, without checking that the box offered
    // that button.
    if (respostas.empty()) {
        switch (defaultButton) {
        case mbYes: return mrYes;
        case mbNo: return mrNo;
        case mbCancel: return mrCancel;
        default: return mrOk;
        }
    }
    const TModalResult r = respostas.front();
    respostas.pop_front();
    return r;
}

bool TDialogosRoteiro::AskText(const std::string& text, const std::string& caption, const std::string&,
                               std::string& answer)
{
    caixas.push_back(caption + "|" + text);
    // Kept before the answer may be overwritten, since the same string carries the proposal in and
    // the reply out.
    propostas.push_back(answer);
    // Unlike MessageBox, a used-up script counts as giving up, so an unplanned prompt ends as a
    // cancel.
    if (textos.empty()) return false;
    const TTexto t = textos.front();
    textos.pop_front();
    // {true, ""} accepts the proposed text, {true, "X"} replaces it, and {false, "X"} leaves it
    // untouched.
    if (t.ok && !t.texto.empty()) answer = t.texto;
    return t.ok;
}

namespace {

// The PDF copy of the stored notes, made from nothing.
class TRelatorioMudo : public IDMFastReport {
public:
    void ImprimirExtratoSat(const TCFe&) override {}
    void ImprimirExtratoSat_8cm(const TCFe&) override {}
    void ImprimirCancelamento(const TCFeCanc&) override {}
    void ImprimirDanfeNFCe(const std::string&) override {}
    void ImprimirEtiqueta(const TVenda&) override {}
    void ImprimirFechamentoCaixa(TUsuario&, const TModelList<TCaixaFechamento>&) override {}
    void ImprimirExtratoCaixa(const TModelList<TCaixaFechamento>&) override {}
    std::string GerarPDF(const TCFe& pCFe, const std::string&) override { return "%PDF-1.4 " + pCFe.infCFe->Id; }
    std::string GerarPDFCancelamento(const TCFeCanc&) override { return {}; }
};

// The password dialog typed once: the text, or Escape for "".
class TLoginDigitado : public IViewLogin {
public:
    TLoginDigitado(IControllerLogin& c, std::string codSenha) : FController(c), FCodSenha(std::move(codSenha)) {}
    std::string getCodSenha() override { return FCodSenha; }
    void Fechar() override {}
    void LimparSenha() override {}
    void MostrarForm() override
    {
        // No window appears: showing the form settles the login before this call returns.
        if (FCodSenha.empty()) FController.DesisteDeLogar();
        else
            FController.ConfirmaSenha();
    }

private:
    IControllerLogin& FController;
    std::string FCodSenha;
};

}  // namespace

// Holds a reference to the fixture's own vector, so it must not be notified after the fixture is
// gone.
struct TNFCeTelas::TObservador : IObserverTeclado {
    std::vector<std::string>& eventos;
    explicit TObservador(std::vector<std::string>& e) : eventos(e) {}
    void UpdateTeclado() override { eventos.push_back(Teclado->GetEstado() == teBloqueado ? "bloqueia" : "libera"); }
};

void TNFCeTelas::SetUp()
{
    // The base terminal comes first, because the steps below use its databases and its issuer.
    TNFCeTerminal::SetUp();
    IniciarSefaz();
    AbrirSessao();
    Local()->getConnection()->Settings().WaitOnLocks = false;
    auto relatorio = std::make_shared<TRelatorioMudo>();
    DMFastReport = relatorio;
    // A second owner, so that the report lives as long as the fixture even after the global
    // pointer is reset.
    FRelatorio = relatorio;
    // The login text is the user number followed by the password: 57 and "9999" make kSupervisor,
    // 58 and "1111" make kOperador.
    InserirUsuarioTeste(*BackOffice(), 57, "SUP", "JOAO SUPERVISOR", true, "9999");
    InserirUsuarioTeste(*BackOffice(), 58, "OPE", "PEDRO CAIXA", false, "1111");
    Teclado = new TTeclado();
    FObservador = std::make_shared<TObservador>(teclado);
    // Registered as a plain pointer; FObservador keeps the object alive until TearDown unregisters
    // it.
    Teclado->RegisterObserver(FObservador.get());
    dialogos = std::make_shared<TDialogosRoteiro>();
    SetOperatorDialogs(dialogos);
}

void TNFCeTelas::TearDown()
{
    SetOperatorDialogs(nullptr);
    // The check covers a SetUp that stopped before the keyboard was created, since TearDown still
    // runs then.
    if (Teclado) Teclado->RemoveObserver(FObservador.get());
    DMFastReport.reset();
    TNFCeTerminal::TearDown();
}

TBLLNFCe& TNFCeTelas::Bll() { return TBLLNFCe::GetInstance(BackOffice(), Local()); }

TCriadorViewLogin TNFCeTelas::Login(const std::string& codSenha)
{
    // The text is captured by value, so the creator can outlive the argument; each call builds a
    // fresh view that gives the same answer.
    return [codSenha](IControllerLogin& c) -> std::unique_ptr<IViewLogin> {
        return std::make_unique<TLoginDigitado>(c, codSenha);
    };
}

int TNFCeTelas::EmitidaEmContingencia()
{
    // The current number is passed back as it stands, because a test may call this more than once.
    Terminal(2, 9, caixaPDV->H4_NFCE_NNF);
    std::unique_ptr<TVenda> v = VendaPaga();
    std::unique_ptr<TSatProxy> proxy = Proxy();
    std::string xml;
    EXPECT_EQ(Falha([&] { Emitir(*proxy, *v, xml); }), "");
    // The files are stored against the sale as read back from the database, not the object that
    // was issued.
    std::unique_ptr<TVenda> lida = bll->LoadVenda(v->NVENDA);
    TBLLVendaArquivo arquivos(Local(), BackOffice());
    arquivos.GuardarArquivo(*lida, AnsiToUtf8(xml), XML_Cfe_Normal);
    arquivos.GuardarArquivo(*lida, "%PDF-1.4 contingencia", PDF_CFe_Normal);
    // Must follow the issue: switched off earlier, the sale would not be a contingency one.
    Bll().DesligarContingencia();
    Bll().ZUZuNFe();
    return v->NVENDA;
}

int TNFCeTelas::Pendente(bool autorizada)
{
    Terminal(2, 1, caixaPDV->H4_NFCE_NNF);
    std::unique_ptr<TVenda> v = VendaPaga();
    std::unique_ptr<TSatProxy> proxy = Proxy();
    if (autorizada) {
        // The client gives up at 1000 while the simulator holds its reply for 2500, so the note is
        // authorised there and the sale here still sees a failure.
        DefinirTimeOut(Emissor(), 1000);
        sefaz->Sim().DefinirFalha(TFalhaSefaz::SegurarResposta, 2500);
    } else {
        sefaz->Sim().DefinirFalha(TFalhaSefaz::Http500);
    }
    std::string xml;
    const std::string erro = Falha([&] { Emitir(*proxy, *v, xml); });
    // Without an error the sale would not be pending, and the tests built on it would prove
    // nothing.
    EXPECT_NE(erro, "");
    // The simulator and the time limit go back to normal, so that later requests in the same test
    // are answered.
    sefaz->Sim().DefinirFalha(TFalhaSefaz::Nenhuma);
    DefinirTimeOut(Emissor(), timeOutMs);
    return v->NVENDA;
}

std::string TNFCeTelas::Estado(int nvenda)
{
    // Each column ends in ";" and each row in "|", so a status of 35 makes the text start with
    // "35;". No rows give "".
    return Linhas("SELECT STCOD, NRCUPFISCAL, C2_NFCE_TPEMIS, C2_NFCE_TRANSMITIDO FROM VEND WHERE NVENDA = " +
                  IntToStr(nvenda));
}

std::string TNFCeTelas::Envios() { return Linhas("SELECT NVENDA, NUMERO, STATUS FROM VEND_NFCE ORDER BY ID"); }

std::string TNFCeTelas::Inutilizados()
{
    return Linhas("SELECT SERIE, NUMERO, JUSTIFICATIVA FROM NFCE_INUTILIZACAO ORDER BY NUMERO",
                  TTestDatabases::dbBackOffice);
}

std::string TNFCeTelas::TipoEmissaoRetaguarda()
{
    // The contingency time is reduced to S or N, so that the comparison does not depend on the
    // clock.
    return Linhas("SELECT H4_NFCE_TPEMIS, CASE WHEN H4_NFCE_DH_CONTINGENCIA IS NULL THEN 'N' ELSE 'S' END FROM "
                  "CAIXAPDV WHERE NRCAIXA = 3",
                  TTestDatabases::dbBackOffice);
}
