// The cash statement as the menu's F6 opens it: a supervisor only, the
// cash-sale and credit totals, the 48-column printout compared with golden
// files under tests/screens/golden/ (KIVO_UPDATE_GOLDEN=1 rewrites them),
// the report on a "Windows" printer, and the printer released when the
// printout fails.

#include "platform/uDateUtils.h"
#include "platform/uFiles.h"
#include "platform/ui/uDBGrid.h"

#include "shell/uVariaveisGlobais.h"

#include "sale/uModelConfiguracao.h"

#include "screens/cash/uControllerExtratoCaixa.h"
#include "screens/cash/uMenuControleCaixa.h"
#include "screens/cash/uViewExtratoCaixa.h"

#include "tests/screens/uCaixaTelasFixture.h"
#include "tests/support/uTestSupport.h"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

class ExtratoCaixa : public TCaixaTelasTest {
protected:
    // A session opened at a known moment, printed at another.
    void Sessao(double fundo)
    {
        AbrirSessao(fundo);
        TCaixaControle* s = configuracao->CaixaControle();
        // The opening date, time and operator and the platform clock are fixed because the
        // printout is compared byte for byte with a stored file; real times would differ on every
        // run.
        s->S1_DATA_ABERTURA = EncodeDate(2026, 8, 1);
        s->S1_HORA_ABERTURA = EncodeTime(8, 15, 30, 0);
        s->S1_USUOPID_ABERTURA = "ana";
        SetPlatformClock(EncodeDate(2026, 8, 1) + EncodeTime(18, 45, 12, 0));
    }
    // Opens the statement through the menu's F6, authorised by the
    // supervisor; the script runs on the statement.
    void Extrato(std::function<void(TfViewExtratoCaixa*)> script)
    {
        // The scripts nest as the screens do: one runs on the menu and arms the authorisation,
        // whose follow-up runs on the statement. The script is captured by copy at each level.
        NoMenu("011234", [this, script](TfMenuControleCaixa*) {
            Autorizar("029999", [script](QWidget* tela) {
                auto* e = qobject_cast<TfViewExtratoCaixa*>(tela);
                ASSERT_NE(e, nullptr);
                script(e);
            });
            // The authorisation is armed before F6, which opens the prompt. The script has to
            // close the statement itself, so that this call can return and Escape can close the
            // menu.
            SendKey(nullptr, Qt::Key_F6);
            SendKey(nullptr, Qt::Key_Escape);
        });
    }
    void CompararComGolden(const std::string& nome)
    {
        const std::string arquivo = SourceDir() + "/tests/screens/golden/" + nome + ".txt";
        const std::string texto = imp->Texto();
        // Only the presence of the variable counts, whatever its value. The file is rewritten
        // before it is read, so the comparison below then matches the new content.
        if (std::getenv("KIVO_UPDATE_GOLDEN")) WriteFileBytes(arquivo, texto);
        ASSERT_TRUE(FileExists(arquivo)) << arquivo;
        EXPECT_EQ(texto, ReadFileBytes(arquivo)) << nome;
    }
    static std::vector<std::string> Celulas(TDBGrid* g)
    {
        std::vector<std::string> r;
        for (int row = 0; row < g->model()->rowCount(); ++row) {
            std::string linha;
            // Every cell is followed by a separator, so an empty one stays visible: a wallet
            // without a name reads "9||1|...".
            for (int s = 0; s < g->model()->columnCount(); ++s) linha += g->Texto(row, s).toStdString() + "|";
            r.push_back(linha);
        }
        return r;
    }
};

TEST_F(ExtratoCaixa, ShowsAndPrintsWhereTheMoneyStandsPerWallet)
{
    // The opening fund of 100,00 counts as a movement of wallet 1. With the withdrawal of 20,00
    // that wallet shows two movements and 80,00 available.
    Sessao(100);
    Suprir(2, 50);
    Suprir(3, 30.25);
    Retirar(1, 20);
    Entrada(900, 9, 7);
    std::vector<std::string> titulos, linhas;
    std::string topo, aVista, aPrazo, caption;
    Extrato([&](TfViewExtratoCaixa* e) {
        caption = e->windowTitle().toStdString();
        for (int s = 0; s < e->DBGrid1->model()->columnCount(); ++s)
            titulos.push_back(e->DBGrid1->ColunaVisivel(s).Title);
        linhas = Celulas(e->DBGrid1);
        topo = e->pnTopo->text().toStdString();
        aVista = e->lbAvista->text().toStdString();
        aPrazo = e->lbAPrazo->text().toStdString();
        SaveScreenshot(e, "extrato-caixa");
        // A movement made now is not in the printout: it prints the summary
        // read when the screen opened.
        Suprir(1, 1000);
        SendKey(nullptr, Qt::Key_F2);
        SendKey(nullptr, Qt::Key_Escape);
    });
    EXPECT_TRUE(Caixas().empty());
    EXPECT_EQ(caption, "Extrato de caixa");
    EXPECT_EQ(titulos, (std::vector<std::string>{"Tp", "Descrição", "QTD", "Entradas", "Saídas", "Dísponivel"}));
    EXPECT_EQ(linhas, (std::vector<std::string>{"1|DINHEIRO|2|100,00|20,00|80,00|", "2|CARTAO|1|50,00|0,00|50,00|",
                                                "3|Cheque pré|1|30,25|0,00|30,25|", "9||1|7,00|0,00|7,00|"}));
    EXPECT_EQ(topo, "Posição até o momento Cx.: 003 Ctrl N° " + IntToStr(configuracao->CaixaControle()->S1_ID));
    // Only "AV" counts as a cash sale; an empty kind is credit.
    EXPECT_EQ(aVista, "87,00");
    EXPECT_EQ(aPrazo, "80,25");
    CompararComGolden("extrato-caixa");
    EXPECT_TRUE(relatorios->Chamadas.empty());
}

TEST_F(ExtratoCaixa, ASessionWithoutMovementsPrintsNoWalletAndATotalOfZero)
{
    // A session opened with a fund of zero shows no wallet at all, so the grid is empty while both
    // totals still read 0,00.
    Sessao(0);
    std::vector<std::string> linhas;
    std::string totais;
    Extrato([&](TfViewExtratoCaixa* e) {
        linhas = Celulas(e->DBGrid1);
        totais = e->lbAvista->text().toStdString() + "|" + e->lbAPrazo->text().toStdString();
        // The buttons are clicked here, where the other tests use F2 and Escape, so both ways of
        // printing and closing are covered.
        e->btnImprimir->click();
        e->btnFechar->click();
    });
    EXPECT_TRUE(linhas.empty());
    EXPECT_EQ(totais, "0,00|0,00");
    CompararComGolden("extrato-caixa-vazio");
}

TEST_F(ExtratoCaixa, OnAWindowsPrinterTheReportPrintsInstead)
{
    Sessao(100);
    Suprir(2, 50);
    // The printer model decides the path: with "Windows" one report is called and the receipt
    // printer must receive no call, not even the preparation.
    imp->Modelo = "Windows";
    Extrato([&](TfViewExtratoCaixa*) {
        SendKey(nullptr, Qt::Key_F2);
        SendKey(nullptr, Qt::Key_Escape);
    });
    EXPECT_TRUE(Caixas().empty());
    EXPECT_EQ(relatorios->Chamadas.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this checks the prefix
    // and ignores the arguments recorded after it.
    EXPECT_EQ(relatorios->Chamadas.at(0).rfind("ImprimirExtratoCaixa", 0), 0u) << relatorios->Chamadas.at(0);
    EXPECT_TRUE(imp->Chamadas.empty()) << imp->Texto();
}

TEST_F(ExtratoCaixa, AFailingPrintoutReleasesThePrinterAndKeepsTheStatement)
{
    Sessao(100);
    // The failure is placed at the "Corta" step, after the printer has been prepared, so there is
    // something to release.
    imp->FalharEm = "Corta";
    bool aberta = false, habilitado = false;
    std::vector<std::string> mostradas;
    Extrato([&](TfViewExtratoCaixa* e) {
        SendKey(nullptr, Qt::Key_F2);
        // Boxes, visibility and button state are read before Escape, while the statement is still
        // open, to show that the operator could try printing again.
        mostradas = Caixas();
        aberta = e->isVisible();
        habilitado = e->btnImprimir->isEnabled();
        SendKey(nullptr, Qt::Key_Escape);
    });
    EXPECT_EQ(mostradas, std::vector<std::string>{"..:ERRO:..: Impressora sem papel"});
    EXPECT_TRUE(aberta);
    EXPECT_TRUE(habilitado);
    // This stops the test on an empty list, where front() and back() would be undefined.
    ASSERT_FALSE(imp->Chamadas.empty());
    EXPECT_EQ(imp->Chamadas.front(), "Preparar");
    EXPECT_EQ(imp->Chamadas.back(), "Liberar");
}

TEST_F(ExtratoCaixa, OnlyASupervisorSeesItAndOnlyWithTheCashOpen)
{
    // The logged operator opens the menu but not the statement.
    std::vector<std::string> operador, fechado;
    bool abriu = false;
    AbrirSessao(10);
    NoMenu("011234", [&](TfMenuControleCaixa*) {
        Autorizar("011234", [&](QWidget* tela) {
            // Reached only if a screen opens after the refused authorisation, so the flag must
            // stay false. Escape is there to keep such a screen from blocking the test.
            abriu = true;
            SendKey(tela, Qt::Key_Escape);
        });
        SendKey(nullptr, Qt::Key_F6);
        operador = Caixas();
        SendKey(nullptr, Qt::Key_Escape);
    });
    EXPECT_FALSE(abriu);
    EXPECT_EQ(operador, std::vector<std::string>{"..:ERRO:..: Operações de caixa, somente para usuários supervisor"});

    // With the cash closed it refuses before asking anybody.
    CancelModalScripts();
    configuracao->CaixaAberto = false;
    int prompts = 0;
    // Counts any prompt and closes it, so that an unexpected one shows up as a failed expectation
    // and not as a test that hangs.
    WhenModal([&](QWidget* tela) {
        ++prompts;
        SendKey(tela, Qt::Key_Escape);
    });
    try {
        // The constructor itself opens the statement, so the refusal arrives as an exception from
        // it; "(abriu)" is recorded only if nothing was thrown.
        TControllerExtratoCaixa extrato;
        fechado.push_back("(abriu)");
    } catch (const std::exception& e) {
        fechado.push_back(e.what());
    }
    // Pending events are run before the count is read, so that a prompt still queued would be
    // noticed.
    ProcessEvents(50);
    EXPECT_EQ(fechado, std::vector<std::string>{"Caixa está fechado"});
    EXPECT_EQ(prompts, 0);
}

}  // namespace
