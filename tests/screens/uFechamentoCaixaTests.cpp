// The cash closing driven by keys: a blind count typed into the grid's one
// editable column, the change left for the next operator, the lines and
// movements it stores, the sales that hold it back, and a failure after the
// commit that leaves the session closed.

#include "platform/db/uClientDataSet.h"
#include "platform/ui/uDBGrid.h"

#include "shell/uVariaveisGlobais.h"
#include "shell/ui/uSmartEdit.h"

#include "sale/uModelCaixaPDV.h"
#include "sale/uModelConfiguracao.h"

#include "screens/cash/uControllerAberturaCaixaControle.h"
#include "screens/cash/uControllerFechamentoCaixaControle.h"
#include "screens/cash/uViewFechamentoCaixaControle.h"

#include "tests/screens/uCaixaTelasFixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// Plays a script on the real closing screen and then checks what the run left behind. Fechamento
// hands the script to NaTela and builds the controller; by the time that constructor returns, the
// script has run and the screen is finished with. Scripts therefore copy what they need from the
// screen into locals of the test, and the later checks read those copies, the message boxes, the
// global configuracao and rows of the local and destination databases. Each test opens a session
// first, because the closing works on the one configuracao holds.
class FechamentoCaixa : public TCaixaTelasTest {
protected:
    // The user the controller is given. Its USUNAME is expected in the screen's header and its
    // USUOPID in the closing and movement rows, so the two must stay different strings.
    TUsuario joao;
    void SetUp() override
    {
        TCaixaTelasTest::SetUp();
        joao.USUNRO = 2;
        joao.USUOPID = "JOAO";
        joao.USUNAME = "JOAO SUPERVISOR";
    }
    void Fechamento(std::function<void(TfViewFechamentoCaixaControle*)> script)
    {
        // The script has to be in place before the controller exists, since the constructor below
        // is what brings the screen up.
        NaTela([script](QWidget* tela) {
            auto* f = qobject_cast<TfViewFechamentoCaixaControle*>(tela);
            // ASSERT_NE returns from this lambda only: with a wrong screen the script is skipped
            // and a fatal failure recorded, but the test body still goes on to its own checks.
            ASSERT_NE(f, nullptr);
            script(f);
        });
        // The constructor does the whole closing, so no call follows. The variable needs its name:
        // written as a bare temporary, the statement would parse as the declaration of a new
        // variable called joao.
        TControllerFechamentoCaixaControle fechamento(joao);
    }
    // Types the counted amount of a grid row, as the operator does: the
    // cell's editor opens with the first key and Enter commits it.
    static void Contar(TfViewFechamentoCaixaControle* f, int linha, const char* valor)
    {
        f->DBGridFechamentos->setFocus();
        // Column 1 holds the amount and column 0 the wallet's name. Focus and current cell are set
        // first because the keys that follow name no widget.
        f->DBGridFechamentos->setCurrentIndex(f->DBGridFechamentos->model()->index(linha, 1));
        TypeText(nullptr, QString::fromUtf8(valor));
        SendKey(nullptr, Qt::Key_Return);
        // Lets the events queued by Enter run, so that the amount is in the line before the caller
        // reads it or confirms.
        ProcessEvents();
    }
    // Replaces the change for the next operator. The edit is cleared first so the typed text is
    // not added to what it held, and no Enter follows, so a test can click btnConfirmar straight
    // away.
    static void Proximo(TfViewFechamentoCaixaControle* f, const char* valor)
    {
        f->edtValorProximo->Clear();
        TypeText(f->edtValorProximo->Edit(), QString::fromUtf8(valor));
    }
    using TCaixaTelasTest::Contar;
};

TEST_F(FechamentoCaixa, TheCountIsBlindAndStoresEveryLineButMovesOnlyCountedAmounts)
{
    // Wallet 1 starts with a balance of 100 and wallet 2 with 40. Only the first is counted below,
    // at 98,5, so balance and count differ in both lines.
    AbrirSessao(100);
    Suprir(2, 40);
    std::vector<std::string> colunas, celulas, carteiras;
    std::string cabecalho;
    Fechamento([&](TfViewFechamentoCaixaControle* f) {
        cabecalho = f->windowTitle().toStdString() + "|" + f->lbControleAbertura->text().toStdString() + "|" +
                    f->lbOperador->text().toStdString() + "|" + f->lbNRCaixa->text().toStdString() + "|" +
                    f->lbIdentificacao->text().toStdString();
        TDBGrid* g = f->DBGridFechamentos;
        for (int s = 0; s < g->model()->columnCount(); ++s) colunas.push_back(g->ColunaVisivel(s).Title);
        Contar(f, 0, "98,5");
        // Flattens the grid row by row: two wallets by two visible columns give four strings. This
        // runs after the count, so the typed 98,5 is read back as 98,50.
        for (int r = 0; r < g->model()->rowCount(); ++r)
            for (int s = 0; s < g->model()->columnCount(); ++s) celulas.push_back(g->Texto(r, s).toStdString());
        ShowAndActivate(f);
        SaveScreenshot(f, "fechamento-caixa");
        f->btnConfirmar->click();
    });
    EXPECT_TRUE(Caixas().empty());
    EXPECT_EQ(cabecalho,
              "Fechamento do Caixa|" + IntToStr(configuracao->CaixaControle()->S1_ID) + "|JOAO SUPERVISOR|03|CAIXA 3");
    EXPECT_EQ(colunas, (std::vector<std::string>{"Carteira", "Valor"}));
    // Only the wallet names and the typed amounts: no balance shows.
    EXPECT_EQ(celulas, (std::vector<std::string>{"DINHEIRO", "98,50", "CARTAO", "0,00"}));
    EXPECT_FALSE(configuracao->CaixaAberto);
    // Linhas puts a semicolon after each column and a bar after each row. Wallet 1 keeps balance
    // 100 beside the count 98,5; wallet 2 was left alone and is still stored, with 40 and 0.
    EXPECT_EQ(Linhas(db.Local(), "select S4_CARCOD, S4_VALOR_SALDO, S4_VALOR_DIGITADO from CAIXA_FECHAMENTO"
                                 " order by S4_CARCOD"),
              "1;100;98,5;|2;40;0;|");
    // A single row: wallet 2, counted as zero, gets a closing line but no movement. The movement
    // carries the counted 98,5 and not the balance of 100.
    EXPECT_EQ(Linhas(db.Local(), "select S2_CARCOD, S2_VALOR, S2_USUOPID from CAIXA_MOVIMENTO"
                                 " where S2_TIPO_OPERACAO = 'FECHAMENTO DE CAIXA'"),
              "1;98,5;JOAO;|");
    // The change edit was not touched, and that is stored as null rather than as zero.
    EXPECT_EQ(Linhas(db.Local(), "select S1_SITUACAO, S1_USUOPID_FECHAMENTO, S1_VALOR_PROXIMO from CAIXA_CONTROLE"),
              "F;JOAO;null;|");
    // What was pending went to the destination.
    EXPECT_EQ(Contar(db.Destination(), "CAIXA_FECHAMENTO"), 2);
    // This Contar is the base fixture's row count, which the using declaration keeps visible
    // beside the grid's own Contar. Its second argument goes in after FROM, so it may carry a
    // where clause.
    EXPECT_EQ(Contar(db.Local(), "CAIXA_MOVIMENTO where S2_ENVIADO = 'N'"), 0);
    EXPECT_EQ(Gavetas(), 0) << "the closing opens no drawer";
}

TEST_F(FechamentoCaixa, EnterWalksTheCountWalletByWalletThenTheChangeThenConfirms)
{
    AbrirSessao(100);
    Suprir(2, 40);
    std::string foco;
    Fechamento([&](TfViewFechamentoCaixaControle* f) {
        ShowAndActivate(f);
        // Typed the natural way: each amount and Enter, from the first
        // wallet the screen opens on.
        for (const char* valor : {"98,5", "40", "10"}) {
            // No widget is named, so each amount lands where the previous Enter left the focus:
            // 98,5 in wallet 1, 40 in wallet 2 and 10 in the change edit.
            TypeText(nullptr, QString::fromUtf8(valor));
            SendKey(nullptr, Qt::Key_Return);
            ProcessEvents();
        }
        // Read before the last Enter, which confirms and ends the screen. With no focused widget
        // the name stays empty and the comparison fails instead of dereferencing null.
        foco = f->focusWidget() ? f->focusWidget()->objectName().toStdString() : "";
        SendKey(nullptr, Qt::Key_Return);
        ProcessEvents();
    });
    EXPECT_EQ(foco, "btnConfirmar");
    // The streamed front() is evaluated only when the check fails, and then the list has at least
    // one element.
    EXPECT_TRUE(Caixas().empty()) << Caixas().front();
    EXPECT_FALSE(configuracao->CaixaAberto);
    EXPECT_EQ(Linhas(db.Local(), "select S4_CARCOD, S4_VALOR_DIGITADO from CAIXA_FECHAMENTO order by S4_CARCOD"),
              "1;98,5;|2;40;|");
    EXPECT_EQ(Linhas(db.Local(), "select S1_VALOR_PROXIMO from CAIXA_CONTROLE"), "10;|");
}

TEST_F(FechamentoCaixa, EscapeGivesTheClosingUpAsCancelarDoes)
{
    AbrirSessao(100);
    std::string rotulo;
    Fechamento([&](TfViewFechamentoCaixaControle* f) {
        rotulo = f->BitBtn1->text().toStdString();
        // The amount is typed without Enter, so Escape arrives while the cell is still being
        // edited. One Escape must give up the whole closing, not just the cell.
        TypeText(nullptr, "50");
        SendKey(nullptr, Qt::Key_Escape);
        ProcessEvents();
    });
    EXPECT_EQ(rotulo, "Cancelar (Esc)");
    EXPECT_TRUE(configuracao->CaixaAberto);
    EXPECT_EQ(Contar(db.Local(), "CAIXA_FECHAMENTO"), 0);
}

TEST_F(FechamentoCaixa, AWalletTheSearchDoesNotOfferIsListedWithoutANameAndCanBeCounted)
{
    AbrirSessao(10);
    // Brings in wallet 9, which gets a grid row although its name comes out empty.
    Entrada(900, 9, 5);
    std::vector<std::string> nomes;
    // Starts at -1 so that a missing line for wallet 9 cannot be mistaken for one counted as zero.
    double contado = -1;
    Fechamento([&](TfViewFechamentoCaixaControle* f) {
        for (int r = 0; r < f->DBGridFechamentos->model()->rowCount(); ++r)
            nomes.push_back(f->DBGridFechamentos->Texto(r, 0).toStdString());
        Contar(f, 1, "5");
        // Reads the controller's lines while the screen is open, which shows the typed amount
        // reached the line of the right wallet and not merely the cell.
        for (TCaixaFechamento* l : f->GetPreFechamento())
            if (l->S4_CARCOD == 9) contado = l->S4_VALOR_DIGITADO;
        f->BitBtn1->click();
    });
    EXPECT_EQ(nomes, (std::vector<std::string>{"DINHEIRO", ""}));
    EXPECT_DOUBLE_EQ(contado, 5);
    EXPECT_TRUE(configuracao->CaixaAberto) << "Cancelar writes nothing";
    EXPECT_EQ(Contar(db.Local(), "CAIXA_FECHAMENTO"), 0);
}

struct TCasoProximo {
    const char* nome;
    // When false the session opens with 0 and the grid has no line at all, so contado is not
    // typed.
    bool comMovimento;
    const char* contado;
    const char* proximo;
    const char* recusa;  // "" when accepted
};

class FechamentoCaixaProximo : public FechamentoCaixa, public ::testing::WithParamInterface<TCasoProximo> {};

TEST_P(FechamentoCaixaProximo, TheChangeLeftNeedsThatMuchCountedCash)
{
    const TCasoProximo& c = GetParam();
    // An opening of 80 gives one DINHEIRO line with that balance; an opening of 0 gives none.
    AbrirSessao(c.comMovimento ? 80 : 0);
    std::vector<std::string> mostradas;
    bool abertaAposRecusa = false;
    std::string contadoAposRecusa;
    int linhas = -1;
    Fechamento([&](TfViewFechamentoCaixaControle* f) {
        linhas = f->DBGridFechamentos->model()->rowCount();
        if (c.comMovimento) Contar(f, 0, c.contado);
        Proximo(f, c.proximo);
        f->btnConfirmar->click();
        mostradas = Caixas();
        // An accepted closing has already ended the screen, so there is nothing left to cancel.
        if (!*c.recusa) return;
        abertaAposRecusa = f->isVisible();
        if (c.comMovimento) contadoAposRecusa = f->DBGridFechamentos->Texto(0, 1).toStdString();
        // A refusal leaves the screen open, and the script has to leave it through Cancelar.
        f->BitBtn1->click();
    });
    EXPECT_EQ(linhas, c.comMovimento ? 1 : 0);
    if (*c.recusa) {
        EXPECT_EQ(mostradas, std::vector<std::string>{std::string("ERRO: ") + c.recusa});
        EXPECT_TRUE(abertaAposRecusa);
        if (c.comMovimento) {
            EXPECT_EQ(contadoAposRecusa, "80,00") << "the typed amounts stay";
        }
        EXPECT_TRUE(configuracao->CaixaAberto);
        EXPECT_EQ(Contar(db.Local(), "CAIXA_FECHAMENTO"), 0);
        EXPECT_EQ(Contar(db.Local(), "CAIXA_CONTROLE where S1_SITUACAO = 'A'"), 1);
        return;
    }
    EXPECT_TRUE(mostradas.empty()) << testing::PrintToString(mostradas);
    EXPECT_FALSE(configuracao->CaixaAberto);
    EXPECT_EQ(Contar(db.Local(), "CAIXA_FECHAMENTO"), c.comMovimento ? 1 : 0);
    // The change also reaches the terminal's row in the destination: F;80;| after 80,00 was typed
    // and F;0;| after 0.
    EXPECT_EQ(Linhas(db.Destination(), "select SITREG, H4_VALOR_PROXIMO from CAIXAPDV"),
              std::string("F;") + (std::string(c.proximo) == "80,00" ? "80" : "0") + ";|");

    // The next opening proposes what was left.
    std::string proposto;
    // Registered before the opening controller is built, as in Fechamento. Escape leaves the
    // opening without starting a new session, once the proposed amount has been copied.
    NaTela([&](QWidget* tela) {
        proposto = tela->findChild<TSmartEdit*>("edtFundoTroco")->Text();
        SendKey(nullptr, Qt::Key_Escape);
    });
    {
        TControllerAberturaCaixaControle abertura(joao);
    }
    // A change of zero is proposed as an empty edit, not as 0,00.
    EXPECT_EQ(proposto, std::string(c.proximo) == "80,00" ? "80,00" : "");
}

INSTANTIATE_TEST_SUITE_P(
    Casos, FechamentoCaixaProximo,
    ::testing::Values(
        TCasoProximo{"ExatamenteODinheiroContado", true, "80", "80,00", ""},
        TCasoProximo{"UmCentavoAMais", true, "80", "80,01",
                     "Impossível deixar o valor de R$ 80,01 para o próximo operador se você só tem R$ 80,00"},
        TCasoProximo{"SemMovimentoNadaParaOProximo", false, "", "0", ""},
        TCasoProximo{"SemLinhaDeDinheiro", false, "", "10",
                     "Para informar um valor para o próximo operador, por favor digite o valor para a carteira "
                     "DINHEIRO"}),
    [](const ::testing::TestParamInfo<TCasoProximo>& i) { return std::string(i.param.nome); });

struct TCasoVenda {
    const char* nome;
    const char* vendas;  // statements on the local database
    const char* recusa;  // "" when accepted
};

class FechamentoCaixaVendas : public FechamentoCaixa, public ::testing::WithParamInterface<TCasoVenda> {};

TEST_P(FechamentoCaixaVendas, UnfinishedSalesHoldTheClosingBack)
{
    const TCasoVenda& c = GetParam();
    AbrirSessao(50);
    // The sales go in after the session is opened and before the screen appears. The count of 50
    // matches the balance, so a refusal can come only from these rows.
    TTestDatabases::Exec(db.Local(), c.vendas);
    std::vector<std::string> mostradas;
    Fechamento([&](TfViewFechamentoCaixaControle* f) {
        Contar(f, 0, "50");
        f->btnConfirmar->click();
        mostradas = Caixas();
        // Only a refused closing leaves a screen to cancel.
        if (*c.recusa) f->BitBtn1->click();
    });
    if (*c.recusa) {
        EXPECT_EQ(mostradas, std::vector<std::string>{std::string("ERRO: ") + c.recusa});
        EXPECT_TRUE(configuracao->CaixaAberto);
        EXPECT_EQ(Contar(db.Local(), "CAIXA_FECHAMENTO"), 0);
        EXPECT_EQ(Contar(db.Local(), "CAIXA_MOVIMENTO where S2_TIPO_OPERACAO = 'FECHAMENTO DE CAIXA'"), 0);
    } else {
        EXPECT_TRUE(mostradas.empty()) << testing::PrintToString(mostradas);
        EXPECT_FALSE(configuracao->CaixaAberto);
    }
}

const char* const kPendentes = "Existem vendas pendentes. Não é possível realizar o fechamento deste caixa";

// Status alone does not decide: 40 holds the closing back with SITREG P and lets it pass with V,
// while 30 is held back even with V. Sale 12 at status 35 with a payment in VENTP gets a message
// naming it; the same row without a payment, followed by sale 13 at 40 and V, does not stop the
// closing.
INSTANTIATE_TEST_SUITE_P(
    Casos, FechamentoCaixaVendas,
    ::testing::Values(
        TCasoVenda{"EmDigitacao", "INSERT INTO VEND (NVENDA, STCOD, SITREG) VALUES (1, 10, 'P');", kPendentes},
        TCasoVenda{"EmPagamentoSegura", "INSERT INTO VEND (NVENDA, STCOD, SITREG) VALUES (1, 20, 'P');", kPendentes},
        TCasoVenda{"Finalizada30", "INSERT INTO VEND (NVENDA, STCOD, SITREG) VALUES (1, 30, 'V');", kPendentes},
        TCasoVenda{"EmitidaNaoFinalizada", "INSERT INTO VEND (NVENDA, STCOD, SITREG) VALUES (1, 40, 'P');", kPendentes},
        TCasoVenda{"EmitidaFinalizada", "INSERT INTO VEND (NVENDA, STCOD, SITREG) VALUES (1, 40, 'V');", ""},
        TCasoVenda{"NFCeDeDesfechoIncertoComPagamentos",
                   "INSERT INTO VEND (NVENDA, STCOD, SITREG) VALUES (12, 35, 'P');"
                   "INSERT INTO VENTP (VENTP_ID, NVENDA, SEQ, VALOR, CARCOD) VALUES (1, 12, 1, 30, 1);",
                   "A venda 12 aguarda a consulta da NFC-e. Não é possível realizar o fechamento deste caixa"},
        TCasoVenda{"PrimeiraLinhaMarcadaDeCopiaEmContingencia",
                   "INSERT INTO VEND (NVENDA, STCOD, SITREG) VALUES (12, 35, 'P');"
                   "INSERT INTO VEND (NVENDA, STCOD, SITREG) VALUES (13, 40, 'V');",
                   ""}),
    [](const ::testing::TestParamInfo<TCasoVenda>& i) { return std::string(i.param.nome); });

TEST_F(FechamentoCaixa, ASlipThatCannotPrintSaysTheClosingIsRecordedAndTheScreenGoes)
{
    AbrirSessao(60);
    // The closing slip cannot print: the session is already closed then.
    imp->FalharEm = "Preparar";
    std::vector<std::string> mensagens;
    // Starts as true so that a script that never ran fails the check below.
    bool aberta = true;
    Fechamento([&](TfViewFechamentoCaixaControle* f) {
        Contar(f, 0, "60");
        f->btnConfirmar->click();
        mensagens = Caixas();
        aberta = f->isVisible();
    });
    // One box carries both facts: the closing is recorded, and the printer's own message follows
    // after the line break.
    EXPECT_EQ(mensagens, std::vector<std::string>{"ERRO: O fechamento do caixa foi registrado, mas o comprovante "
                                                  "não foi impresso:\r\nImpressora sem papel"});
    EXPECT_FALSE(aberta) << "a closed session leaves nothing to confirm again";
    EXPECT_FALSE(configuracao->CaixaAberto);
    // The failed slip undoes nothing: the session stays at F and its closing line stays stored.
    EXPECT_EQ(Linhas(db.Local(), "select S1_SITUACAO from CAIXA_CONTROLE"), "F;|");
    EXPECT_EQ(Contar(db.Local(), "CAIXA_FECHAMENTO"), 1);
    // Sent all the same.
    EXPECT_EQ(Contar(db.Destination(), "CAIXA_FECHAMENTO"), 1);
}

}  // namespace
