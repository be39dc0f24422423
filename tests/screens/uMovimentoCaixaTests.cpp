// Supply and withdrawal screens driven by keys: the entry walked with Enter
// and recorded for the authorising user with its slip, the withdrawal up to
// the wallet's balance, and the refusals that keep the screen open with
// nothing recorded or printed.

#include "platform/uSysUtils.h"

#include "shell/uVariaveisGlobais.h"
#include "shell/ui/uSmartEdit.h"

#include "sale/uModelConfiguracao.h"

#include "screens/cash/uControllerRetiradaCaixaControle.h"
#include "screens/cash/uControllerSuprimentoCaixaControle.h"
#include "screens/cash/uViewRetiradaCaixaControle.h"
#include "screens/cash/uViewSuprimentoCaixaControle.h"

#include "tests/screens/uCaixaTelasFixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// Drives each cash screen against the fixture's local database along one path: open a session,
// queue a script, let the controller show its screen, then compare the rows, message boxes, drawer
// openings and print jobs left behind. A script runs while the screen is up and copies what it
// sees into locals, because the checks come after Tela has returned and the screen is gone.
// Movements entered through the screens carry joao's code, while the fixture's own withdrawal
// carries ANA, so a recorded row tells who made it.
class MovimentoCaixa : public TCaixaTelasTest {
protected:
    TUsuario joao;
    // The screen's header shows USUNAME while the movement row stores USUOPID; the two differ
    // here, so mixing them up would fail a check.
    void SetUp() override
    {
        TCaixaTelasTest::SetUp();
        joao.USUNRO = 2;
        joao.USUOPID = "JOAO";
        joao.USUNAME = "JOAO SUPERVISOR";
    }
    // Runs the screen of the kind with the script on its shared form.
    void Tela(bool suprimento, std::function<void(TfViewMovimentoCaixaControle*)> script)
    {
        // Queued before the controller exists, since the screen opens and closes within the
        // controller's own declaration below. The script is captured by value.
        NaTela([script](QWidget* tela) {
            auto* v = qobject_cast<TfViewMovimentoCaixaControle*>(tela);
            ASSERT_NE(v, nullptr);
            script(v);
        });
        // The controller is a local that nothing uses afterwards: declaring it runs the whole
        // visit to the screen, and it is destroyed at the end of its branch.
        if (suprimento) {
            TControllerSuprimentoCaixaControle s(joao);
        } else {
            TControllerRetiradaCaixaControle r(joao);
        }
    }
};

TEST_F(MovimentoCaixa, ASupplyIsWalkedWithEnterAndRecordedForTheAuthorisingUser)
{
    // A session opened with 0 writes no fund movement, so the unfiltered query below can expect
    // the supply as its only row.
    AbrirSessao(0);
    std::string titulo, carteira, cabecalho, obs;
    bool confirmarFocado = false;
    Tela(true, [&](TfViewMovimentoCaixaControle* v) {
        auto* s = qobject_cast<TfViewSuprimentoCaixaControle*>(v);
        ASSERT_NE(s, nullptr);
        titulo = s->windowTitle().toStdString();
        carteira = s->edtCarCod->Text();
        cabecalho = s->lbControleAbertura->text().toStdString() + "|" + s->lbOperador->text().toStdString() + "|" +
                    s->lbNRCaixa->text().toStdString() + "|" + s->lbIdentificacao->text().toStdString();
        // The calls follow the screen's focus order: value, wallet, description, note, Confirmar.
        // None names a box, so a changed tab order would put the texts in the wrong fields.
        DigitarEnter("25,50");
        SendKey(nullptr, Qt::Key_Return);  // the wallet stays DINHEIRO
        DigitarEnter("Troco do banco");
        DigitarEnter("Agência centro");
        obs = s->edtOBS->toPlainText().toStdString();
        confirmarFocado = s->btnConfirmar->hasFocus();
        SaveScreenshot(s, "suprimento-caixa");
        SendKey(nullptr, Qt::Key_Return);
    });
    EXPECT_TRUE(Caixas().empty());
    EXPECT_EQ(titulo, "Suprimento de CAIXA");
    EXPECT_EQ(carteira, "DINHEIRO") << "wallet 1 is preset";
    EXPECT_EQ(cabecalho, IntToStr(configuracao->CaixaControle()->S1_ID) + "|JOAO SUPERVISOR|03|CAIXA 3");
    EXPECT_EQ(obs, "Agência centro") << "Enter in the note moves on without a line break";
    EXPECT_TRUE(confirmarFocado);
    EXPECT_EQ(Linhas(db.Local(), "select S2_ENTSAI, S2_TIPO_OPERACAO, S2_CARCOD, S2_VALOR, S2_DESCRICAO, S2_OBS,"
                                 " S2_USUOPID, S2_NRCAIXA from CAIXA_MOVIMENTO"),
              "E;SUPRIMENTO;1;25,5;Troco do banco;Agência centro;JOAO;3;|");
    EXPECT_EQ(Gavetas(), 1);
    EXPECT_TRUE(Imprimiu("SUPRIMENTO DE CAIXA"));
}

TEST_F(MovimentoCaixa, AWithdrawalTakesTheWholeBalanceButNotOneCentMore)
{
    // Leaves 100 + 20,50 - 20 = 100,50 in wallet 1, the balance both attempts below are measured
    // against.
    AbrirSessao(100);
    Suprir(1, 20.5);
    Retirar(1, 20);
    std::vector<std::string> recusa;
    std::string nrCaixa, carteira;
    bool abertaAposRecusa = false;
    Tela(false, [&](TfViewMovimentoCaixaControle* v) {
        auto* r = qobject_cast<TfViewRetiradaCaixaControle*>(v);
        ASSERT_NE(r, nullptr);
        nrCaixa = r->lbNRCaixa->text().toStdString();
        carteira = r->edtCarteira->Text();
        TypeText(nullptr, "100,51");
        r->btnConfirmar->click();
        // Reading the boxes also empties the list, so the later check for no boxes covers only the
        // second, accepted attempt.
        recusa = Caixas();
        abertaAposRecusa = r->isVisible();
        // The refused text is removed and the focus brought back from the button, because the next
        // TypeText types into whatever has the focus.
        r->edtValor->Clear();
        r->edtValor->SetFocus();
        TypeText(nullptr, "100,50");
        r->btnConfirmar->click();
    });
    EXPECT_EQ(recusa,
              std::vector<std::string>{"..:ERRO:..: Valor solicitado (100,51) maior que o disponível (100,50)"});
    EXPECT_TRUE(abertaAposRecusa);
    // This screen shows the number bare, where the supply screen's label pads it to 03.
    EXPECT_EQ(nrCaixa, "3");
    EXPECT_EQ(carteira, "DINHEIRO");
    EXPECT_TRUE(Caixas().empty());
    EXPECT_EQ(Linhas(db.Local(), "select S2_TIPO_OPERACAO, S2_VALOR, S2_USUOPID from CAIXA_MOVIMENTO"
                                 " where S2_ENTSAI = 'S' order by S2_ID"),
              "RETIRADA;20;ANA;|RETIRADA;100,5;JOAO;|");
    EXPECT_TRUE(Imprimiu("RETIRADA DE CAIXA"));
}

struct TCasoRecusa {
    // Becomes the suffix of the generated test's name, so it must be unique and hold only letters,
    // digits or underscores.
    const char* nome;
    bool suprimento;
    int carcod;
    const char* valor;
    const char* caixa;  // the caption the error shows under
    const char* mensagem;
};

// Mixes in only the parameter interface, as the fixture already brings the ::testing::Test base
// and a second one would be ambiguous.
class MovimentoCaixaRecusado : public MovimentoCaixa, public ::testing::WithParamInterface<TCasoRecusa> {};

TEST_P(MovimentoCaixaRecusado, KeepsTheScreenOpenAndRecordsAndPrintsNothing)
{
    const TCasoRecusa& c = GetParam();
    AbrirSessao(100);
    // Counted after the session opens, because the fund of 100 is itself a movement.
    const int64_t movimentos = Contar(db.Local(), "CAIXA_MOVIMENTO");
    std::vector<std::string> mostradas;
    bool aberta = false;
    Tela(c.suprimento, [&](TfViewMovimentoCaixaControle* v) {
        // Cleared once the screen is up, so that only printing caused by the refused confirmation
        // can fail the check.
        imp->Chamadas.clear();
        v->edtCarteiraMovimento->SetKeyValue(Variant(c.carcod));
        TypeText(v->edtValor->Edit(), QString::fromUtf8(c.valor));
        v->btnConfirmar->click();
        mostradas = Caixas();
        aberta = v->isVisible();
        // The refusal leaves the screen open; Escape closes it so that Tela can return.
        SendKey(nullptr, Qt::Key_Escape);
    });
    // The message of a refused value also names the empty field.
    ASSERT_EQ(mostradas.size(), 1u);
    // A starts-with test: rfind limited to position 0 can match only at the very beginning.
    EXPECT_EQ(mostradas[0].rfind(c.caixa, 0), 0u) << mostradas[0];
    EXPECT_NE(mostradas[0].find(c.mensagem), std::string::npos) << mostradas[0];
    EXPECT_TRUE(aberta);
    EXPECT_EQ(Contar(db.Local(), "CAIXA_MOVIMENTO"), movimentos);
    EXPECT_EQ(imp->Chamadas, std::vector<std::string>{}) << "nothing printed";
}

// Balances are kept per wallet: the fund of 100 lies in wallet 1, so wallet 2 has 0,00 and even
// 0,01 is too much.
INSTANTIATE_TEST_SUITE_P(
    Casos, MovimentoCaixaRecusado,
    ::testing::Values(TCasoRecusa{"SuprimentoZero", true, 1, "0", "ERRO: ", "Valor inválido para o movimento"},
                      TCasoRecusa{"SuprimentoVazio", true, 1, "", "ERRO: ", "Valor inválido para o movimento"},
                      TCasoRecusa{"SuprimentoIlegivel", true, 1, "-", "ERRO: ", "- Não é um valor decimal válido"},
                      TCasoRecusa{"RetiradaDeCarteiraSemMovimento", false, 2, "0,01",
                                  "..:ERRO:..: ", "Valor solicitado (0,01) maior que o disponível (0,00)"},
                      TCasoRecusa{"RetiradaZero", false, 1, "0", "..:ERRO:..: ", "Valor inválido para o movimento"}),
    [](const ::testing::TestParamInfo<TCasoRecusa>& i) { return std::string(i.param.nome); });

TEST_F(MovimentoCaixa, BothScreensRefuseToOpenWithTheCashClosedButOpenTheDrawerWhenCancelled)
{
    // Gives "(nada)" when nothing is thrown, so a controller that opened after all shows up as a
    // text mismatch.
    auto mensagem = [](auto f) {
        try {
            f();
        } catch (const std::exception& e) {
            return std::string(e.what());
        }
        return std::string("(nada)");
    };
    EXPECT_EQ(mensagem([&] { TControllerSuprimentoCaixaControle s(joao); }), "Caixa está fechado");
    EXPECT_EQ(mensagem([&] { TControllerRetiradaCaixaControle r(joao); }), "O caixa não está aberto");
    EXPECT_EQ(Gavetas(), 0);

    AbrirSessao(10);
    // One visit to each screen, each cancelled; each opens the drawer once, which makes the 2
    // expected below.
    for (bool suprimento : {true, false})
        Tela(suprimento, [](TfViewMovimentoCaixaControle* v) { v->btnCancelarMovimento->click(); });
    EXPECT_EQ(Gavetas(), 2);
    EXPECT_EQ(Contar(db.Local(), "CAIXA_MOVIMENTO"), 1) << "only the fund";
    EXPECT_TRUE(Caixas().empty());
}

}  // namespace
