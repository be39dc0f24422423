// The cash-control menu as the main menu's F2 opens it: who may open it,
// its labels and buttons following an opening and a closing made from it,
// function keys reaching the screens' own refusals on disabled buttons, and
// the drawer.

#include "platform/uDateUtils.h"
#include "platform/uSysUtils.h"

#include "shell/uVariaveisGlobais.h"
#include "shell/ui/uSmartEdit.h"

#include "sale/uModelConfiguracao.h"

#include "screens/cash/uMenuControleCaixa.h"
#include "screens/cash/uViewAberturaCaixaControle.h"
#include "screens/cash/uViewFechamentoCaixaControle.h"

#include "tests/screens/uCaixaTelasFixture.h"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

std::string Texto(QLabel* l) { return l->text().toStdString(); }

// Which of F2..F7 are enabled, as "111111".
std::string Habilitados(TfMenuControleCaixa* m)
{
    // The list fixes which digit belongs to which button. "011111" means only btnAbrir is
    // disabled, as with a session open; "100001" leaves only btnAbrir and btnGaveta enabled, as
    // with the cash closed.
    std::string r;
    for (QPushButton* b : {m->btnAbrir, m->btnSuprimento, m->btnRetira, m->btnFechar, m->btnExtrato, m->btnGaveta})
        r += b->isEnabled() ? '1' : '0';
    return r;
}

class MenuControleCaixa : public TCaixaTelasTest {};

struct TCasoAcesso {
    const char* nome;
    const char* codSenha;  // "" gives the authorisation up
    bool abre;
    const char* operador;  // the name the menu shows
    // Message boxes the case must leave, compared whole and in order; an empty list means that
    // none may appear.
    std::vector<std::string> caixas;
};

class MenuControleCaixaAcesso : public MenuControleCaixa, public ::testing::WithParamInterface<TCasoAcesso> {};

TEST_P(MenuControleCaixaAcesso, OpensForASupervisorOrTheLoggedOperatorOnly)
{
    const TCasoAcesso& c = GetParam();
    // The session is opened before the menu, so an accepted login finds the cash already open and
    // btnAbrir disabled.
    AbrirSessao(0);
    bool abriu = false;
    std::string operador, situacao, controle, nrCaixa, identificacao, botoes;
    // The labels are copied into strings while the menu is up and compared after NoMenu returns,
    // when Escape has already closed it.
    NoMenu(c.codSenha, [&](TfMenuControleCaixa* m) {
        abriu = true;
        operador = Texto(m->lbOperador);
        situacao = Texto(m->lbSituacao);
        controle = Texto(m->lbControleAbertura);
        nrCaixa = Texto(m->lbNRCaixa);
        identificacao = Texto(m->lbIdentificacao);
        botoes = Habilitados(m);
        // One case takes the screenshot, because all cases would save under the same name.
        if (std::string(c.nome) == "Supervisor") SaveScreenshot(m, "menu-controle-caixa");
        SendKey(nullptr, Qt::Key_Escape);
    });
    EXPECT_EQ(abriu, c.abre);
    EXPECT_EQ(Caixas(), c.caixas);
    // A refused or abandoned login never runs the script, so the strings are still empty and there
    // is nothing more to compare.
    if (!c.abre) return;
    const TCaixaControle& s = *configuracao->CaixaControle();
    EXPECT_EQ(operador, c.operador);
    EXPECT_EQ(controle, IntToStr(s.S1_ID));
    EXPECT_EQ(situacao, "Caixa aberto em " + FormatDateTime("dd/mm/yyyy", s.S1_DATA_ABERTURA) + " " +
                            FormatDateTime("hh:nn", s.S1_HORA_ABERTURA));
    EXPECT_EQ(nrCaixa, "03");
    EXPECT_EQ(identificacao, "CAIXA 3");
    EXPECT_EQ(botoes, "011111");
    EXPECT_EQ(configuracao->ObserverCount(), 0) << "the closed menu no longer observes";
}

// The refused operator gets one box, while giving the authorisation up is silent. Both leave the
// menu unopened.
INSTANTIATE_TEST_SUITE_P(
    Casos, MenuControleCaixaAcesso,
    ::testing::Values(
        TCasoAcesso{"Supervisor", "029999", true, "JOAO SUPERVISOR", {}},
        TCasoAcesso{"OperadorLogado", "011234", true, "ANA SOUZA", {}},
        TCasoAcesso{
            "OutroOperador", "031111", false, "", {"..:ERRO:..: Operações de caixa, somente para usuários supervisor"}},
        TCasoAcesso{"Desistiu", "", false, "", {}}),
    [](const ::testing::TestParamInfo<TCasoAcesso>& i) { return std::string(i.param.nome); });

TEST_F(MenuControleCaixa, ButtonsFollowAnOpeningAndAClosingMadeFromIt)
{
    std::string antes, depoisAbertura, depoisFechamento, situacaoAberta, situacaoFechada;
    NoMenu("029999", [&](TfMenuControleCaixa* m) {
        antes = Habilitados(m) + " " + Texto(m->lbSituacao);
        // The script for the screen is handed over before F2 is sent, because the key opens the
        // screen and the lines after it expect that screen to be finished.
        NaTela([](QWidget* tela) {
            ASSERT_NE(qobject_cast<TfViewAberturaCaixaControle*>(tela), nullptr);
            DigitarEnter("80,00");  // to "Confirmar"
            SendKey(nullptr, Qt::Key_Return);
        });
        SendKey(nullptr, Qt::Key_F2);
        // Read on the same menu right after F2, so the buttons must have followed the opening
        // without the menu being reopened.
        depoisAbertura = Habilitados(m);
        situacaoAberta = Texto(m->lbSituacao);
        NaTela([](QWidget* tela) {
            auto* f = qobject_cast<TfViewFechamentoCaixaControle*>(tela);
            ASSERT_NE(f, nullptr);
            f->btnConfirmar->click();
        });
        SendKey(nullptr, Qt::Key_F5);
        depoisFechamento = Habilitados(m);
        // The bar separates the two labels. The expected "Caixa Fechado|" has nothing after it, so
        // the closing must also clear the control number.
        situacaoFechada = Texto(m->lbSituacao) + "|" + Texto(m->lbControleAbertura);
        SendKey(nullptr, Qt::Key_Escape);
    });
    EXPECT_EQ(Caixas(), std::vector<std::string>{});
    EXPECT_EQ(antes, "100001 Caixa Fechado");
    EXPECT_EQ(depoisAbertura, "011111");
    // rfind with position 0 tests only the start of the text: 0 on a match, npos otherwise. The
    // date and time that follow vary by run.
    EXPECT_EQ(situacaoAberta.rfind("Caixa aberto em ", 0), 0u) << situacaoAberta;
    EXPECT_EQ(depoisFechamento, "100001");
    EXPECT_EQ(situacaoFechada, "Caixa Fechado|");
    // Both made by the authorising user, not the logged one.
    EXPECT_EQ(Linhas(db.Local(), "select S1_USUOPID_ABERTURA, S1_USUOPID_FECHAMENTO, S1_SITUACAO from CAIXA_CONTROLE"),
              "JOAO;JOAO;F;|");
}

TEST_F(MenuControleCaixa, FunctionKeysOnDisabledButtonsReachTheScreensOwnRefusal)
{
    std::vector<std::string> fechado, aberto;
    int gavetasFechado = 0;
    auto gavetas = [this] { return Gavetas(); };
    NoMenu("029999", [&](TfMenuControleCaixa* m) {
        // With the cash closed these four buttons are disabled, yet each key must still produce
        // its own refusal, in key order.
        for (int k : {Qt::Key_F3, Qt::Key_F4, Qt::Key_F5, Qt::Key_F6}) SendKey(nullptr, k);
        // Taken before F7, so the list holds the refusals of F3 to F6 alone.
        fechado = Caixas();
        SendKey(nullptr, Qt::Key_F7);
        gavetasFechado = gavetas();
        EXPECT_TRUE(m->isVisible());
        SendKey(nullptr, Qt::Key_Escape);
    });
    EXPECT_EQ(fechado,
              (std::vector<std::string>{"..:ERRO:..: Caixa está fechado", "..:ERRO:..: O caixa não está aberto",
                                        "..:ERRO:..: O caixa já está fechado", "..:ERRO:..: Caixa está fechado"}));
    EXPECT_EQ(gavetasFechado, 1) << "F7 opens the drawer with the cash closed";

    // With a session open, F2 opens the drawer and the opening screen, whose
    // confirmation is refused.
    AbrirSessao(10);
    bool telaAberta = false;
    NoMenu("029999", [&](TfMenuControleCaixa*) {
        NaTela([&](QWidget* tela) {
            auto* a = qobject_cast<TfViewAberturaCaixaControle*>(tela);
            ASSERT_NE(a, nullptr);
            a->pngConfirmar->click();
            // Read after the click: a refused confirmation must leave the opening screen on show,
            // and Escape then closes it.
            telaAberta = a->isVisible();
            aberto = Caixas();
            SendKey(nullptr, Qt::Key_Escape);
        });
        SendKey(nullptr, Qt::Key_F2);
        SendKey(nullptr, Qt::Key_F7);
        SendKey(nullptr, Qt::Key_Escape);
    });
    EXPECT_TRUE(telaAberta);
    EXPECT_EQ(aberto, std::vector<std::string>{"ERRO: O Caixa já está aberto"});
    // The count starts afresh after the first visit: 1 there and 2 here, not 3 in total.
    EXPECT_EQ(gavetas(), 2) << "the opening screen and F7";
    // Still the single row made by AbrirSessao, so the refused opening added no second session.
    EXPECT_EQ(Contar(db.Local(), "CAIXA_CONTROLE"), 1);
}

}  // namespace
