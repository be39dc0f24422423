// The three fiscal-device forms on the offscreen platform with real clicks
// and keys: the status screen with the null driver and the SAT simulator
// (and its screenshot), the maintenance screen's buttons, session prompt
// and reversed log, and the batch-split form end to end.

#include "platform/uDialogs.h"
#include "platform/uFiles.h"
#include "platform/uInputLock.h"

#include "sat/uSatNulo.h"
#include "sat/uSatPadrao.h"

#include "screens/sat/uControllerConsultaStatusOperacional.h"
#include "screens/sat/uControllerManutencaoSat.h"
#include "screens/sat/uControllerQuebrarLoteXML.h"
#include "screens/sat/uViewConsultaStatusOperacional.h"
#include "screens/sat/uViewManutencaoSat.h"
#include "screens/sat/uViewQuebrarLoteXML.h"

#include "tests/sat/uSatProxyTestFixture.h"
#include "tests/support/uTestSupport.h"
#include "tests/support/ui/uQtTestSupport.h"

#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// An empty path is a valid value here: UsarDriver then skips the simulator cases instead of
// failing them.
const std::string kBibliotecaSat = TestPath("SATSIM_LIBRARY");

// Stands in for the operator's message boxes. It answers mrOk at once, so no box blocks a test,
// and keeps what was shown in order of appearance for the checks afterwards.
class TCaixasDaTela : public IOperatorDialogs {
public:
    std::vector<std::string> textos;
    TModalResult MessageBox(const std::string& text, const std::string& caption, TMsgDlgType, TMsgDlgButtons,
                            TMsgDlgBtn) override
    {
        // Caption and text are joined, so a success box is recorded as "ATENÇÃO: Processo
        // concluído com sucesso!" and one comparison covers both.
        textos.push_back(caption + ": " + text);
        return mrOk;
    }
};

// Presses and releases the mouse on the button, then runs the event loop so the handlers have
// finished before the caller reads the widgets. A failed ASSERT leaves only this function; the
// calling script goes on, so later checks may fail as well.
void Clicar(QPushButton* b)
{
    ASSERT_NE(b, nullptr);
    // A disabled button ignores the mouse without a sign. Checking first reports the button's name
    // instead of a puzzling value further on.
    ASSERT_TRUE(b->isEnabled()) << b->objectName().toStdString();
    MousePress(b);
    MouseRelease(b);
    ProcessEvents();
}

// Qt gives the lines of the text joined by "\n", whatever line ends were put in, so expected texts
// are written with "\n" alone.
std::string Texto(QPlainTextEdit* m) { return m->toPlainText().toStdString(); }

enum TDriverTela { dtNulo, dtSimulador };

// Runs the same screen tests over two drivers. The base provides the sat member that the screens
// use, and SetUp replaces it according to the parameter.
class ViewsSatTest : public TSatProxyTerminal, public ::testing::WithParamInterface<TDriverTela> {
protected:
    void SetUp() override
    {
        // Qt needs its application object before any widget exists, and this fixture does not
        // descend from TQtTest, so it asks for it here.
        QtApp();
        TSatProxyTerminal::SetUp();
        SetOperatorDialogs(caixas);
        // Comes last because the driver replaces sat after the base has set up. A skip inside
        // UsarDriver returns only from that function, but with nothing left to do here the test
        // body is then not run.
        UsarDriver(GetParam());
    }
    void TearDown() override
    {
        // The recorder is withdrawn first, so that boxes shown after this test do not land in its
        // list.
        SetOperatorDialogs(nullptr);
        // The environment belongs to the whole process and would otherwise keep pointing at this
        // test's folder.
        unsetenv("SATSIM_CONFIG");
        SetInputLocked(false);
        ProcessEvents();
        TSatProxyTerminal::TearDown();
    }
    void UsarDriver(TDriverTela d)
    {
        if (d == dtNulo) {
            sat = std::make_shared<TSatNulo>();
            return;
        }
        if (kBibliotecaSat.empty()) GTEST_SKIP() << "simulator library not built";
        // The simulator keeps its state in a folder of this test, so the log lines checked below
        // come from this test's own calls.
        WriteFileBytes(estado.File("satsim.ini"), "[SAT]\nPastaEstado=" + estado.Path() + "\n");
        // Set before the driver is built, so the configuration is in place whenever the library
        // looks for it. The final 1 replaces a value that is already there.
        setenv("SATSIM_CONFIG", estado.File("satsim.ini").c_str(), 1);
        sat = std::make_shared<TSatPadrao>(kBibliotecaSat);
    }
    // Goes into the screenshot's file name, so the two drivers do not overwrite each other's
    // picture.
    std::string Nome() const { return GetParam() == dtNulo ? "Nulo" : "Simulador"; }

    std::shared_ptr<TCaixasDaTela> caixas = std::make_shared<TCaixasDaTela>();
    TTempFolder estado;
};

// The script is registered first and runs while the controller's constructor shows the screen. It
// copies what it sees into locals, which are checked once the constructor has returned.
TEST_P(ViewsSatTest, StatusScreenShowsTheFieldsOfANewQueryAndClosesOnEscape)
{
    std::string titulo, modelo, serie, campo0, indice, descricao;
    // No grid has -1 rows, so a script that never ran or stopped early cannot pass the row checks.
    int linhasAntes = -1, linhasDepois = -1;
    bool fechou = false;
    WhenModal([&](QWidget* modal) {
        auto* v = qobject_cast<TfViewConsultaStatusOperacional*>(modal);
        ASSERT_NE(v, nullptr);
        titulo = v->windowTitle().toStdString();
        linhasAntes = v->DBGrid1->rowCount();
        Clicar(v->BitBtn2);
        linhasDepois = v->DBGrid1->rowCount();
        modelo = v->lbModeloSat->text().toStdString();
        campo0 = v->DBGrid1->item(0, 0)->text().toStdString();
        serie = v->DBGrid1->item(5, 1)->text().toStdString();
        // The two detail labels follow the current cell. Row 5 is the serial number, for which
        // they show index "1" and its description.
        v->DBGrid1->setCurrentCell(5, 1);
        ProcessEvents();
        indice = v->lbIndice->text().toStdString();
        descricao = v->lbDescricao->text().toStdString();
        SaveScreenshot(v, "ConsultaStatusOperacional" + Nome());
        SendKey(v, Qt::Key_Escape);
        ProcessEvents();
        // Read after the events have run, so Escape has had its effect.
        fechou = !v->isVisible();
    });
    TControllerConsultaStatusOperacional c;
    EXPECT_EQ(titulo, "Consulta Status Sat");
    EXPECT_EQ(linhasAntes, 0);
    EXPECT_EQ(linhasDepois, 28);
    EXPECT_EQ(modelo, sat->GetModelo());
    EXPECT_EQ(campo0, "Número da Sessão");
    // The serial number tells the drivers apart: "0" from the null one, "900004019" from the
    // simulator. The 28 rows are expected from both.
    EXPECT_EQ(serie, GetParam() == dtNulo ? "0" : "900004019");
    EXPECT_EQ(indice, "1");
    EXPECT_EQ(descricao, "Número de série do SAT");
    EXPECT_TRUE(fechou);
    // The streamed text is evaluated only when the check fails, and then the list has a first
    // element to show.
    EXPECT_TRUE(caixas->textos.empty()) << caixas->textos[0];
    EXPECT_TRUE(FileExists(ArtifactDir() + "ConsultaStatusOperacional" + Nome() + ".png"));
}

// Walks through one visit to the screen: a query on the second page, a refused session number,
// then the log on the first page. The order matters, since the log check at the end relies on the
// query being the latest call.
TEST_P(ViewsSatTest, MaintenanceScreenButtons)
{
    std::string titulo, modelo, xmlInicial, consulta, aba, logs, sessaoTexto;
    bool extrairHabilitado = false;
    WhenModal([&](QWidget* modal) {
        auto* v = qobject_cast<TfViewManutencaoSat*>(modal);
        ASSERT_NE(v, nullptr);
        titulo = v->windowTitle().toStdString();
        modelo = v->lbSatModelo->text().toStdString();
        xmlInicial = Texto(v->memXMLTesteFimAFim);
        extrairHabilitado = v->btnExtrairLog->isEnabled();
        // The page is brought forward before its buttons are clicked, as an operator would have to
        // do.
        v->PageControl1->setCurrentIndex(1);
        ProcessEvents();
        Clicar(v->Button1);
        consulta = Texto(v->memResultTesteFimAFim);
        aba = v->PageControl2->tabText(v->PageControl2->currentIndex()).toStdString();

        // A session that is not a number asks nothing of the device and
        // leaves the result as it was.
        WhenModal([](QWidget* caixa) {
            auto* d = qobject_cast<QInputDialog*>(caixa);
            ASSERT_NE(d, nullptr);
            d->setTextValue("abc");
            d->accept();
        });
        // The answer to the prompt is registered before this click, because the prompt is modal
        // and the click does not return until it is closed.
        Clicar(v->btnInputSessao);
        sessaoTexto = Texto(v->memResultTesteFimAFim);

        v->PageControl1->setCurrentIndex(0);
        ProcessEvents();
        Clicar(v->btnExtrairLog);
        logs = Texto(v->memLogs);
        // Closing the screen lets the controller's constructor return.
        v->close();
    });
    // With false the screen opens without extracting the log, so the log text comes from the
    // button alone.
    TControllerManutencaoSat c(false);
    EXPECT_EQ(titulo, "Manutenção do Sat-Fiscal");
    EXPECT_EQ(modelo, sat->GetModelo());
    EXPECT_EQ(xmlInicial, XMLTesteFimAFimPadrao());
    EXPECT_TRUE(extrairHabilitado);
    // Both pipes are part of the search, so 08000 must be a whole field of the reply and not a
    // piece of a longer one.
    EXPECT_NE(consulta.find("|08000|"), std::string::npos) << consulta;
    EXPECT_EQ(aba, "Resultado");
    EXPECT_EQ(sessaoTexto, consulta);
    if (GetParam() == dtNulo) {
        // The null device has no log: the error box, with its empty text.
        EXPECT_EQ(logs, "");
        // Exactly one box: the log extraction opened it, and neither the query nor the refused
        // session added another.
        ASSERT_EQ(caixas->textos.size(), 1u);
    } else {
        // The simulator logs one line per call; the screen shows the last
        // call (the log extraction itself is logged after the reply) first.
        EXPECT_TRUE(caixas->textos.empty()) << caixas->textos[0];
        // The two searches cannot hit the same text, as the names part at "SA" and "St". The query
        // was called later, so in the reversed log it must stand at the smaller offset.
        const size_t consultaSat = logs.find("ConsultarSAT");
        const size_t status = logs.find("ConsultarStatusOperacional");
        ASSERT_NE(consultaSat, std::string::npos) << logs;
        ASSERT_NE(status, std::string::npos) << logs;
        EXPECT_LT(consultaSat, status) << logs;
    }
}

// Opened to extract the logs, the screen does it once, on its first
// activation, on the "Extrair Logs" tab.
TEST_P(ViewsSatTest, LogsOnTheFirstActivation)
{
    std::string logs, depois;
    int aba = -1;
    size_t caixasNaAbertura = 0;
    WhenModal([&](QWidget* modal) {
        auto* v = qobject_cast<TfViewManutencaoSat*>(modal);
        ASSERT_NE(v, nullptr);
        ShowAndActivate(v);
        ProcessEvents(50);
        aba = v->PageControl1->currentIndex();
        logs = Texto(v->memLogs);
        // Counted before the second activation, so it covers only the boxes of the opening.
        caixasNaAbertura = caixas->textos.size();
        // A new activation does not extract again.
        v->memLogs->setPlainText("mantido");
        // Qt::Window makes this child a top-level window. It takes the activation away, so showing
        // the screen again is a real new activation.
        auto* outra = new QWidget(v, Qt::Window);
        ShowAndActivate(outra);
        ProcessEvents(20);
        delete outra;
        ShowAndActivate(v);
        ProcessEvents(20);
        // The marker text survives only if the second activation left the log alone.
        depois = Texto(v->memLogs);
        v->close();
    });
    TControllerManutencaoSat c(true);
    EXPECT_EQ(aba, 0);
    EXPECT_EQ(depois, "mantido");
    if (GetParam() == dtNulo) {
        EXPECT_EQ(logs, "");
        EXPECT_EQ(caixasNaAbertura, 1u);
    } else {
        EXPECT_NE(logs.find("ConsultarStatusOperacional"), std::string::npos) << logs;
        EXPECT_EQ(caixasNaAbertura, 0u);
    }
}

// The generator gives the cases readable names, such as
// Drivers/ViewsSatTest.MaintenanceScreenButtons/Nulo.
INSTANTIATE_TEST_SUITE_P(Drivers, ViewsSatTest, ::testing::Values(dtNulo, dtSimulador),
                         [](const auto& info) { return std::string(info.param == dtNulo ? "Nulo" : "Simulador"); });

// The log of the device shown last line first.
class ViewManutencaoLog : public TQtTest {};

// Does nothing on each call, so the view's own methods can be tested without a device behind them.
class TControllerVazio : public IControllerManutencaoSat {
public:
    void TesteFimAFim() override {}
    void ExtrairLogs() override {}
    void ConsultarSat() override {}
    void ConsultarStatusOperacional() override {}
    void TestarImpressora() override {}
    void AtualizarSoftwareSAT() override {}
    void ConsultarSessao() override {}
    void QuebrarLoteXML() override {}
    void FormActivate() override {}
};

TEST_F(ViewManutencaoLog, ReversesTheLinesAndReadsTheSessionPrompt)
{
    TControllerVazio c;
    // The view is given the controller by reference, so the controller is declared first and
    // outlives it.
    TfViewManutencaoSat v(c);
    // The closing line break must not turn into an empty first line once the order is reversed.
    v.MostrarRetornoExtrairLogs("primeira\r\nsegunda\r\nterceira\r\n");
    EXPECT_EQ(Texto(v.memLogs), "terceira\nsegunda\nprimeira");
    v.MostrarRetorno("x");
    // Both memos hold text at this point, so finding them empty proves that they were cleared.
    v.LimparResultados();
    EXPECT_EQ(Texto(v.memLogs), "");
    EXPECT_EQ(Texto(v.memResultTesteFimAFim), "");

    struct TCaso {
        const char* digitado;
        bool aceita;
        int esperado;
    };
    // Blanks around a number are accepted, so " 7 " gives 7. Empty text, "12x" and a cancelled
    // "42" give 0, which stands for no session.
    for (const TCaso& caso : {TCaso{"42", true, 42}, TCaso{" 7 ", true, 7}, TCaso{"", true, 0}, TCaso{"12x", true, 0},
                              TCaso{"42", false, 0}}) {
        SCOPED_TRACE(caso.digitado);
        std::string titulo, rotulo;
        WhenModal([&](QWidget* caixa) {
            auto* d = qobject_cast<QInputDialog*>(caixa);
            ASSERT_NE(d, nullptr);
            titulo = d->windowTitle().toStdString();
            rotulo = d->labelText().toStdString();
            d->setTextValue(caso.digitado);
            caso.aceita ? d->accept() : d->reject();
        });
        EXPECT_EQ(v.GetNumeroSessaoConsultar(), caso.esperado);
        EXPECT_EQ(titulo, "Número da sessão");
        EXPECT_EQ(rotulo, "Sessão");
    }
}

// ------------------------------------------------------------ batch split

class ViewQuebrarLoteXML : public TQtTest {
protected:
    void SetUp() override
    {
        TQtTest::SetUp();
        SetOperatorDialogs(caixas);
    }
    void TearDown() override
    {
        SetOperatorDialogs(nullptr);
        TQtTest::TearDown();
    }
    std::shared_ptr<TCaixasDaTela> caixas = std::make_shared<TCaixasDaTela>();
    // Separate folders for source and result, so an XML found in destino was written by the split.
    TTempFolder origem, destino;
};

// Two runs on one open screen: a good batch, then one whose document name points out of the
// folder. The second run also shows that the first left the screen usable.
TEST_F(ViewQuebrarLoteXML, SplitsTheChosenFileAndRefusesAForgedName)
{
    // Two documents, hence the counter "2/2" and one file for each Id.
    const std::string bom = "<envCFe><LoteCFe><CFe><infCFe Id=\"CFe1\"/></CFe><CFe><infCFe Id=\"CFe2\"/></CFe>"
                            "</LoteCFe></envCFe>";
    const std::string forjado = "<envCFe><LoteCFe><CFe><infCFe Id=\"../fora\"/></CFe></LoteCFe></envCFe>";
    WriteFileBytes(origem.File("bom.xml"), bom);
    WriteFileBytes(origem.File("forjado.xml"), forjado);

    std::string titulo, rotulo, arquivoNoController;
    // Starts as true, so the expected false has to be read from the screen.
    bool habilitado1 = false, habilitado2 = false, progressoVisivel = true;
    size_t caixasDepoisDoBom = 0;
    TControllerQuebrarLoteXML* controller = nullptr;
    WhenModal([&](QWidget* modal) {
        auto* v = qobject_cast<TfViewQuebrarLoteXML*>(modal);
        ASSERT_NE(v, nullptr);
        titulo = v->windowTitle().toStdString();
        EXPECT_EQ(v->btnFilenameEdit1->text().toStdString(), "... (F2)");
        EXPECT_EQ(v->btnDirectoryEdit1->text().toStdString(), "... (F3)");
        EXPECT_EQ(v->btnExecutar->text().toStdString(), "Executar (F5)");
        TypeText(v->DirectoryEdit1, QString::fromStdString(destino.Path()));
        v->FilenameEdit1->setFocus();
        TypeText(v->FilenameEdit1, QString::fromStdString(origem.File("bom.xml")));
        Clicar(v->btnExecutar);
        // The counter keeps its last text after it is hidden, so it can still be read here.
        rotulo = v->Label3->text().toStdString();
        progressoVisivel = v->ProgressBar1->isVisible() || v->Label3->isVisible();
        habilitado1 = v->btnExecutar->isEnabled();
        caixasDepoisDoBom = caixas->textos.size();

        // Replaces the first path whole, and the destination typed before stays in use.
        v->FilenameEdit1->setText(QString::fromStdString(origem.File("forjado.xml")));
        Clicar(v->btnExecutar);
        habilitado2 = v->btnExecutar->isEnabled();
        v->close();
    });
    TControllerQuebrarLoteXML c;
    controller = &c;
    EXPECT_EQ(titulo, "Utilitário de correção");
    EXPECT_EQ(rotulo, "2/2");
    EXPECT_FALSE(progressoVisivel);
    EXPECT_TRUE(habilitado1);
    EXPECT_TRUE(habilitado2);
    EXPECT_TRUE(FileExists(destino.File("CFe1.xml")));
    EXPECT_TRUE(FileExists(destino.File("CFe2.xml")));
    EXPECT_FALSE(FileExists(destino.Path() + "../fora.xml"));
    // The controller keeps the last chosen file even though its batch was refused.
    EXPECT_EQ(controller->FileNameLote(), origem.File("forjado.xml"));
    // Must stop the test on failure, because the lines below index both entries.
    ASSERT_EQ(caixas->textos.size(), 2u);
    EXPECT_EQ(caixasDepoisDoBom, 1u);
    EXPECT_EQ(caixas->textos[0], "ATENÇÃO: Processo concluído com sucesso!");
    EXPECT_NE(caixas->textos[1].find("Identificação de CF-e inválida no lote"), std::string::npos);
}

}  // namespace
