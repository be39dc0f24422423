/*
 * Prepares a cash register with its databases, logged-in user, recording printer and scripted
 * dialogs, and gives tests the means to drive its modal screens. SetUp fills the databases first
 * and then the global objects that the screens read, and TearDown takes them apart again. Session
 * helpers go through the business classes and then clear the printer's record, so a test sees just
 * its own output. Screen helpers must be called before the action that opens the window, because
 * that action blocks until the window closes.
 */
#include "tests/screens/uCaixaTelasFixture.h"

#include "platform/uDateUtils.h"
#include "platform/uDialogs.h"
#include "platform/ui/uApplication.h"
#include "platform/ui/uApplicationErrors.h"

#include "persistence/uDMConexao.h"

#include "shell/uParametro.h"
#include "shell/uTeclado.h"
#include "shell/uVariaveisGlobais.h"

#include "sale/uBLLCaixaControle.h"
#include "sale/uBLLCaixaMovimento.h"
#include "sale/uModelCadEmp.h"
#include "sale/uModelCaixaPDV.h"
#include "sale/uModelConfiguracao.h"

#include "devices/printing/uImpressoraProxy.h"

#include "screens/cash/uMenuControleCaixa.h"
#include "screens/uViewLogin.h"

#include "tests/support/core/uUsuarioTeste.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace {
const char* const kRetaguarda = R"(
INSERT INTO PARAMETRO (M6_ID, M6_DESCRICAO, M6_TIPO, M6_VALOR, M6_EXPLICACAO, M6_M5_ID) VALUES (55, 'Carteira dinheiro', 1, '1', 'x', 1);
INSERT INTO PARAMETRO (M6_ID, M6_DESCRICAO, M6_TIPO, M6_VALOR, M6_EXPLICACAO, M6_M5_ID) VALUES (73, 'Comissao', 1, '', 'x', 1);
INSERT INTO PARAMETRO (M6_ID, M6_DESCRICAO, M6_TIPO, M6_VALOR, M6_EXPLICACAO, M6_M5_ID) VALUES (125, 'Pasta ruvidir', 1, '', 'x', 1);
INSERT INTO PARAMETRO (M6_ID, M6_DESCRICAO, M6_TIPO, M6_VALOR, M6_EXPLICACAO, M6_M5_ID) VALUES (319, 'Excluir ICMS', 1, 'N', 'x', 1);
INSERT INTO CADCAR (D6_DISPONIVEL_PDVSIST, CARCOD, CARTIPO, CARDEBCRE, TPVENDA, D6_S9_CMP) VALUES ('S', 1, 'DINHEIRO', 'C', 'AV', '01');
INSERT INTO CADCAR (D6_DISPONIVEL_PDVSIST, CARCOD, CARTIPO, CARDEBCRE, TPVENDA, D6_S9_CMP) VALUES ('S', 2, 'CARTAO', 'C', 'AP', '03');
INSERT INTO CADCAR (D6_DISPONIVEL_PDVSIST, CARCOD, CARTIPO, CARDEBCRE, TPVENDA, D6_S9_CMP) VALUES ('S', 3, 'Cheque pré', 'C', NULL, '02');
INSERT INTO CADCAR (D6_DISPONIVEL_PDVSIST, CARCOD, CARTIPO, CARDEBCRE, TPVENDA, D6_S9_CMP) VALUES ('S', 9, 'INTERNA', 'D', 'AV', '01');
)";
// The register number 3 has to agree with kCaixa and with the 3 written out in Entrada. The CADCAR
// codes 1, 2, 3 and 9 repeat those of the back office, so a movement means the same on both sides.
const char* const kDestino = R"(
INSERT INTO CAIXAPDV (NRCAIXA, IDENTIFICACAO, CONTROLAFTROCO, SITREG, H4_VALOR_PROXIMO) VALUES (3, 'CAIXA 3', 'N', 'F', 0);
INSERT INTO CADCAR (CARCOD, CARTIPO, TPVENDA) VALUES (1, 'DINHEIRO', 'AV');
INSERT INTO CADCAR (CARCOD, CARTIPO, TPVENDA) VALUES (2, 'CARTAO', 'AP');
INSERT INTO CADCAR (CARCOD, CARTIPO, TPVENDA) VALUES (3, 'Cheque pré', NULL);
INSERT INTO CADCAR (CARCOD, CARTIPO, TPVENDA) VALUES (9, 'INTERNA', 'AV');
)";
}  // namespace

void DigitarEnter(const char* texto)
{
    TypeText(nullptr, QString::fromUtf8(texto));
    SendKey(nullptr, Qt::Key_Return);
}

void TCaixaTelasTest::SetUp()
{
    TQtTest::SetUp();
    TTestDatabases::Exec(db.BackOffice(), kRetaguarda);
    TTestDatabases::Exec(db.Destination(), kDestino);
    InserirUsuarioTeste(db.BackOffice(), 1, "ANA", "ANA SOUZA", false, "1234");
    // The one user stored with the flag set to true, so code 9999 passes a supervisor prompt where
    // 1234 and 1111 let tests try an ordinary user.
    InserirUsuarioTeste(db.BackOffice(), 2, "JOAO", "JOAO SUPERVISOR", true, "9999");
    InserirUsuarioTeste(db.BackOffice(), 3, "PEDRO", "PEDRO", false, "1111");
    dm.WriteIniFor(db, true);
    CreateDMConexao(false);

    parametros = std::make_shared<TParametro>();
    parametros->SetConnection(&db.BackOffice());
    ana.USUNRO = 1;
    ana.USUOPID = "ANA";
    ana.USUNAME = "ANA SOUZA";
    // A separate object filled from ana, not shared with it, so a change to the logged-in user
    // leaves the ana passed to the helpers as it was.
    usuarioLogado = std::make_shared<TUsuario>();
    usuarioLogado->USUNRO = ana.USUNRO;
    usuarioLogado->USUOPID = ana.USUOPID;
    usuarioLogado->USUNAME = ana.USUNAME;
    configuracao = std::make_shared<TConfiguracao>();
    configuracao->NRCaixa = kCaixa;
    caixaPDV = std::make_shared<TCaixaPDV>();
    caixaPDV->NrCaixa = kCaixa;
    caixaPDV->Identificacao = "CAIXA 3";
    caixaPDV->TRANSMITIR_VENDA = true;
    emitente = std::make_shared<TCadEmp>();
    emitente->NOMEABREVIADO = "MERCADO BOM PREÇO";

    pesquisas = std::make_unique<TDMPesquisas>(&db.BackOffice());
    pesquisas->DataModuleCreate();
    // A plain pointer to what pesquisas owns. TearDown sets it to null before the owner is reset,
    // so it never points at a destroyed module.
    DMPesquisas = pesquisas.get();

    impressora = imp;
    // Replaces the printer proxy's pause with one that returns at once, so tests don't wait.
    TImpressoraProxyPadrao::SetPausa([](int) {});
    impressoraProxy = std::make_shared<TImpressoraProxyPadrao>();
    DMFastReport = relatorios;
    Teclado = new TTeclado();
    // Drops the calls recorded during set-up, so that Imprimiu and Gavetas start from nothing.
    imp->Chamadas.clear();
    SetOperatorDialogs(caixas);
}

void TCaixaTelasTest::TearDown()
{
    SetOperatorDialogs(nullptr);
    // Checked before the globals are reset, while the keyboard object can still be asked. A
    // missing keyboard counts as unlocked. A screen that locks it and leaves by an unusual path
    // fails here, whatever the test itself was about.
    EXPECT_EQ(Teclado ? Teclado->GetEstado() : teDesbloqueado, teDesbloqueado) << "the keyboard lock is released";
    SetPlatformClock(std::nullopt);
    DMFastReport.reset();
    impressoraProxy.reset();
    TImpressoraProxyPadrao::SetPausa({});
    DMPesquisas = nullptr;
    pesquisas.reset();
    TGlobaisFixture::Reset();
    TQtTest::TearDown();
}

void TCaixaTelasTest::AbrirSessao(double fundo)
{
    TBLLCaixaControle bll(&db.Local(), &db.BackOffice(), &db.Destination());
    bll.AbrirCaixa(ana, fundo);
    // On failure this returns from the helper only, and the calling test carries on without an
    // open session.
    ASSERT_TRUE(configuracao->CaixaAberto);
    imp->Chamadas.clear();
}

void TCaixaTelasTest::Suprir(int carcod, double valor)
{
    TBLLCaixaMovimento(&db.Local(), &db.BackOffice(), &db.Destination()).Suprimento(valor, carcod, ana, "", "");
    imp->Chamadas.clear();
}

void TCaixaTelasTest::Retirar(int carcod, double valor)
{
    TBLLCaixaMovimento(&db.Local(), &db.BackOffice(), &db.Destination()).Retirada(valor, carcod, ana, "", "");
    imp->Chamadas.clear();
}

// Writes the movement straight into the local table, which lets the test pick its id and prints
// nothing, unlike Suprir. The row takes the S1_ID of the session that configuracao holds at this
// moment, so open the session first.
void TCaixaTelasTest::Entrada(int id, int carcod, double valor)
{
    TTestDatabases::Exec(
        db.Local(),
        "INSERT INTO CAIXA_MOVIMENTO (S2_ID, S2_CARCOD, S2_VALOR, S2_ENTSAI, S2_TIPO_OPERACAO, S2_S1_ID, S2_DATA,"
        " S2_HORA, S2_USUOPID, S2_NRCAIXA, S2_ENVIADO) VALUES (" +
            IntToStr(id) + ", " + IntToStr(carcod) + ", " + std::to_string(valor) + ", 'E', 'SUPRIMENTO', " +
            IntToStr(configuracao->CaixaControle()->S1_ID) + ", CURRENT_DATE, CURRENT_TIME, 'ANA', 3, 'N');");
}

void TCaixaTelasTest::NaTela(std::function<void(QWidget*)> script)
{
    WhenModal([script](QWidget* modal) {
        ShowAndActivate(modal);
        script(modal);
    });
}

// Waits for a modal window that was not visible when this was called and runs the script on it
// once. It is meant for a window that follows another one, where taking whatever is modal now
// would catch the wrong one.
void NaNovaTela(std::function<void(QWidget*)> script)
{
    // The windows up now (the prompt, the menu under it) are not the one
    // awaited, also once the prompt has closed.
    std::vector<QPointer<QWidget>> abertas;
    // QPointer turns null when its window is destroyed, so a later window that happens to get the
    // same address is not mistaken for an old one.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible()) abertas.emplace_back(w);
    auto* timer = new QTimer(&QtApp());
    timer->setObjectName("WhenModal");
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, abertas, script] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible()) return;
        for (const auto& a : abertas)
            if (a.data() == modal) return;
        // Stopped before the script runs: the script may open another window with its own event
        // loop, in which a live timer would fire again and start the script a second time.
        timer->stop();
        timer->deleteLater();
        QPointer<QWidget> vigiada(modal);
        script(modal);
        // Gives the window five seconds to close once the script has ended. If it is still up, the
        // test is failed and the window closed, since the code that opened it would otherwise
        // block for good.
        QTimer::singleShot(5000, &QtApp(), [vigiada] {
            if (vigiada && vigiada->isVisible()) {
                ADD_FAILURE() << "a modal window was still open after its script";
                // The qualified call goes past any override of done() in the screen, which might
                // refuse to close.
                if (auto* d = qobject_cast<QDialog*>(vigiada.data())) d->QDialog::done(0);
            }
        });
    });
    timer->start();
}

// Answers the supervisor prompt with the given code, or with Escape when the code is empty. A
// window that is not the prompt is reported as a failure and left alone. The optional script runs
// on the window that comes next.
void TCaixaTelasTest::Autorizar(const std::string& codSenha, std::function<void(QWidget*)> depois)
{
    WhenModal([codSenha, depois](QWidget* modal) {
        auto* login = qobject_cast<TfViewLogin*>(modal);
        if (!login) {
            ADD_FAILURE() << "expected the supervisor prompt, got " << modal->windowTitle().toStdString();
            return;
        }
        // Armed while the prompt is still visible, so the prompt is among the windows to ignore,
        // and before Enter is sent, because that key may open the next window at once.
        if (depois)
            NaNovaTela([depois](QWidget* tela) {
                ShowAndActivate(tela);
                depois(tela);
            });
        if (codSenha.empty()) {
            SendKey(login->edtCodSenha, Qt::Key_Escape);
            return;
        }
        TypeText(login->edtCodSenha, QString::fromStdString(codSenha));
        SendKey(login->edtCodSenha, Qt::Key_Return);
    });
}

// The whole visit is prepared before the menu is opened by the last line, which blocks until the
// menu has closed. A window of another type fails the test without running the script.
void TCaixaTelasTest::NoMenu(const std::string& codSenha, std::function<void(TfMenuControleCaixa*)> script)
{
    Autorizar(codSenha, [script](QWidget* modal) {
        auto* menu = qobject_cast<TfMenuControleCaixa*>(modal);
        if (!menu) {
            ADD_FAILURE() << "expected the cash-control menu, got " << modal->windowTitle().toStdString();
            return;
        }
        script(menu);
    });
    Protegido([] { AbrirMenuControleCaixa(); });
}

// Hands over the boxes seen so far as "title: text" and empties the record, so a second call
// returns just what came after the first.
std::vector<std::string> TCaixaTelasTest::Caixas()
{
    std::vector<std::string> r;
    for (const auto& c : caixas->Caixas) r.push_back(c.titulo + ": " + c.texto);
    caixas->Caixas.clear();
    return r;
}

// The text is placed right after "from", so it can be a table alone or a table with a condition,
// such as "CAIXA_MOVIMENTO where S2_CARCOD = 1".
int64_t TCaixaTelasTest::Contar(TDBConnection& conn, const std::string& sql)
{
    return TTestDatabases::Valor(conn, "select count(1) from " + sql).AsInt64();
}

// Looks inside one recorded call at a time, so a text that was printed in two calls is not found.
bool TCaixaTelasTest::Imprimiu(const std::string& texto) const
{
    for (const std::string& c : imp->Chamadas)
        if (c.find(texto) != std::string::npos) return true;
    return false;
}

int TCaixaTelasTest::Gavetas() const
{
    // Compares the whole entry, so a call that merely contains this name among other text is not
    // counted as a drawer opening.
    return int(std::count(imp->Chamadas.begin(), imp->Chamadas.end(), "AbrirGaveta"));
}
