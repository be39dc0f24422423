// The cash opening screen driven by keys, as the menu opens it for its
// authorising user: the fund it proposes, the session, fund movement and
// slip it writes, the drawer opened also when cancelled, and the refusals
// that keep the screen open with nothing written.

#include "shell/uVariaveisGlobais.h"
#include "shell/ui/uSmartEdit.h"

#include "sale/uModelCaixaPDV.h"
#include "sale/uModelConfiguracao.h"

#include "screens/cash/uControllerAberturaCaixaControle.h"
#include "screens/cash/uViewAberturaCaixaControle.h"

#include "tests/screens/uCaixaTelasFixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// Opens the real screen for a fixed authorising user. Each test hands Abertura a script that acts
// on the screen, and checks the databases and the printer after it has returned.
class AberturaCaixa : public TCaixaTelasTest {
protected:
    // The two names end up in different places: USUOPID in the session and movement rows, USUNAME
    // on the screen's label.
    TUsuario joao;
    void SetUp() override
    {
        TCaixaTelasTest::SetUp();
        joao.USUNRO = 2;
        joao.USUOPID = "JOAO";
        joao.USUNAME = "JOAO SUPERVISOR";
    }
    // Runs the screen with the script.
    void Abertura(std::function<void(TfViewAberturaCaixaControle*)> script)
    {
        NaTela([script](QWidget* tela) {
            auto* a = qobject_cast<TfViewAberturaCaixaControle*>(tela);
            ASSERT_NE(a, nullptr);
            script(a);
        });
        // The constructor shows the screen and runs the script, so when Abertura returns the
        // screen is done with.
        TControllerAberturaCaixaControle abertura(joao);
    }
};

// One setting of the proposed fund: whether a fixed fund is on, its value, the amount left by the
// last closing, and the text expected in the box.
struct TCasoFundo {
    const char* nome;
    bool fixo;
    double valorFixo;
    double proximo;
    const char* proposto;
};

class AberturaCaixaFundo : public AberturaCaixa, public ::testing::WithParamInterface<TCasoFundo> {};

TEST_P(AberturaCaixaFundo, ProposesTheFundAndOpensTheDrawerAlsoWhenCancelled)
{
    const TCasoFundo& c = GetParam();
    // The settings are made before the screen opens, because the proposal is already in the box
    // when the script starts.
    caixaPDV->CONTROLAFTROCO = c.fixo;
    caixaPDV->FTROCOVALFIXO = c.valorFixo;
    caixaPDV->H4_VALOR_PROXIMO = c.proximo;
    std::string proposto, titulo, operador, caixa;
    std::vector<std::string> antes;
    bool focoNoFundo = false;
    Abertura([&](TfViewAberturaCaixaControle* a) {
        // Copied as the script's first act, so the list holds only the calls made before the
        // screen was in use. A drawer opened by the cancellation would not count.
        antes = imp->Chamadas;
        titulo = a->windowTitle().toStdString();
        proposto = a->edtFundoTroco->Text();
        operador = a->lbOperador->text().toStdString();
        caixa = a->lbCaixa->text().toStdString() + " " + a->lbIdentificacao->text().toStdString();
        focoNoFundo = a->edtFundoTroco->Edit()->hasFocus();
        SendKey(nullptr, Qt::Key_Escape);
    });
    EXPECT_EQ(proposto, c.proposto);
    EXPECT_EQ(titulo, "Abertura de Caixa");
    EXPECT_EQ(operador, "JOAO SUPERVISOR");
    // The till's number and its name come from two labels, joined here by a blank.
    EXPECT_EQ(caixa, "3 CAIXA 3");
    EXPECT_TRUE(focoNoFundo);
    EXPECT_NE(std::find(antes.begin(), antes.end(), "AbrirGaveta"), antes.end()) << "before the screen shows";
    EXPECT_FALSE(configuracao->CaixaAberto);
    // Cancelling opened the drawer but must leave no session behind.
    EXPECT_EQ(Contar(db.Local(), "CAIXA_CONTROLE"), 0);
    EXPECT_TRUE(Caixas().empty());
}

// The amount left by the last closing wins over the fixed fund: with 100 fixed and 35.5 left,
// "35,50" is proposed. With nothing left, the fixed 100 is used only when the switch is on, and
// the box is otherwise empty.
INSTANTIATE_TEST_SUITE_P(Casos, AberturaCaixaFundo,
                         ::testing::Values(TCasoFundo{"SemFundoProposto", false, 100, 0, ""},
                                           TCasoFundo{"FundoFixo", true, 100, 0, "100,00"},
                                           TCasoFundo{"DeixadoPeloUltimoFechamento", true, 100, 35.5, "35,50"},
                                           TCasoFundo{"SoODeixado", false, 0, 20, "20,00"}),
                         [](const ::testing::TestParamInfo<TCasoFundo>& i) { return std::string(i.param.nome); });

struct TCasoAbertura {
    const char* nome;
    const char* fundo;
    const char* movimentos;  // the session's movements
    const char* slip;        // the fund line of the slip
};

class AberturaCaixaConfirmada : public AberturaCaixa, public ::testing::WithParamInterface<TCasoAbertura> {};

TEST_P(AberturaCaixaConfirmada, WritesTheSessionForTheAuthorisingUserAndPrintsTheSlip)
{
    const TCasoAbertura& c = GetParam();
    // This amount is both proposed in the box and stored as S1_VALOR_ANTERIOR, which is why 20
    // appears in the session row.
    caixaPDV->H4_VALOR_PROXIMO = 20;
    bool confirmarFocado = false;
    Abertura([&](TfViewAberturaCaixaControle* a) {
        // Without this the typed fund would meet the proposed "20,00" in the box.
        a->edtFundoTroco->Clear();
        DigitarEnter(c.fundo);
        confirmarFocado = a->pngConfirmar->hasFocus();
        SendKey(nullptr, Qt::Key_Return);
    });
    EXPECT_TRUE(confirmarFocado) << "Enter walks from the fund to Confirmar";
    EXPECT_TRUE(Caixas().empty());
    ASSERT_TRUE(configuracao->CaixaAberto);
    // Each field ends in ";" and each row in "|". A fund of "0" is stored as null and not as 0,
    // while "150,00" is stored as 150.
    EXPECT_EQ(Linhas(db.Local(), "select S1_SITUACAO, S1_USUOPID_ABERTURA, S1_NRCAIXA, S1_VALOR_EFETIVO,"
                                 " S1_VALOR_ANTERIOR from CAIXA_CONTROLE"),
              std::string("A;JOAO;3;") + (std::string(c.fundo) == "0" ? "null" : "150") + ";20;|");
    EXPECT_EQ(Linhas(db.Local(), "select S2_ENTSAI, S2_TIPO_OPERACAO, S2_CARCOD, S2_VALOR, S2_USUOPID"
                                 " from CAIXA_MOVIMENTO"),
              c.movimentos);
    EXPECT_TRUE(Imprimiu("ABERTURA DO CAIXA"));
    EXPECT_TRUE(Imprimiu(c.slip)) << imp->Texto();
    // The opening is also reported to the destination database, where till 3 is marked "A".
    EXPECT_EQ(Linhas(db.Destination(), "select SITREG from CAIXAPDV where NRCAIXA = 3"), "A;|");
}

// A zero fund writes no movement, so the expected text is empty, yet the slip is still printed
// with its "0,00" line.
INSTANTIATE_TEST_SUITE_P(Casos, AberturaCaixaConfirmada,
                         ::testing::Values(TCasoAbertura{"ComFundo", "150,00", "E;ABERTURA;1;150;JOAO;|",
                                                         "Fundo de Troco 150,00"},
                                           TCasoAbertura{"FundoZero", "0", "", "Fundo de Troco 0,00"}),
                         [](const ::testing::TestParamInfo<TCasoAbertura>& i) { return std::string(i.param.nome); });

// One refusal: what to prepare, what to type, the message expected and the number of sessions that
// should exist afterwards.
struct TCasoRecusa {
    const char* nome;
    std::function<void(AberturaCaixa&)> preparar;
    const char* fundo;
    const char* mensagem;
    // It is 1 where the preparation itself opened a session, and 0 otherwise.
    int64_t sessoes;
};

class AberturaCaixaRecusada : public AberturaCaixa, public ::testing::WithParamInterface<TCasoRecusa> {};

TEST_P(AberturaCaixaRecusada, ShowsTheErrorKeepsTheScreenAndWritesNothing)
{
    const TCasoRecusa& c = GetParam();
    c.preparar(*this);
    // Counted after the preparation, so movements that came with an already open session are not
    // blamed on the screen.
    const int64_t movimentos = Contar(db.Local(), "CAIXA_MOVIMENTO");
    std::vector<std::string> caixasMostradas;
    bool aberta = false, habilitado = false;
    std::string digitado;
    Abertura([&](TfViewAberturaCaixaControle* a) {
        a->edtFundoTroco->Clear();
        TypeText(nullptr, QString::fromUtf8(c.fundo));
        a->pngConfirmar->click();
        // Read before the cancellation, so the list holds only what the failed confirmation
        // showed.
        caixasMostradas = Caixas();
        aberta = a->isVisible();
        habilitado = a->pngConfirmar->isEnabled();
        digitado = a->edtFundoTroco->Text();
        // The refusal leaves the screen open, so the script has to close it or the constructor
        // would not return.
        a->btnCancelar->click();
    });
    EXPECT_EQ(caixasMostradas, std::vector<std::string>{std::string("ERRO: ") + c.mensagem});
    EXPECT_TRUE(aberta);
    EXPECT_TRUE(habilitado) << "Confirmar comes back after the failure";
    // The text stays just as typed: "50" is not rewritten as "50,00".
    EXPECT_EQ(digitado, c.fundo);
    EXPECT_EQ(Contar(db.Local(), "CAIXA_CONTROLE"), c.sessoes);
    EXPECT_EQ(Contar(db.Local(), "CAIXA_MOVIMENTO"), movimentos);
    EXPECT_FALSE(Imprimiu("ABERTURA DO CAIXA"));
    // The failed attempt must not leave a transaction open on the local database.
    EXPECT_EQ(db.Local().TransactionCount(), 0);
}

// The three refusals differ in origin: a back-office parameter, an unreadable amount ("-"), and a
// session that is already open.
INSTANTIATE_TEST_SUITE_P(Casos, AberturaCaixaRecusada,
                         ::testing::Values(TCasoRecusa{"Parametro55Zerado",
                                                       [](AberturaCaixa& t) {
                                                           TTestDatabases::Exec(
                                                               t.db.BackOffice(),
                                                               "UPDATE PARAMETRO SET M6_VALOR = '0' WHERE M6_ID = 55;");
                                                       },
                                                       "50", "Configure o parametro 55 no KIVO Corp", 0},
                                           TCasoRecusa{"ValorIlegivel", [](AberturaCaixa&) {}, "-",
                                                       "- Não é um valor decimal válido", 0},
                                           TCasoRecusa{"CaixaJaAberto", [](AberturaCaixa& t) { t.AbrirSessao(10); },
                                                       "50", "O Caixa já está aberto", 1}),
                         [](const ::testing::TestParamInfo<TCasoRecusa>& i) { return std::string(i.param.nome); });

}  // namespace
