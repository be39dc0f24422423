// The message window: layout of the message, pages and icons, the keys the
// operator answers with, the countdown and the keyboard lock.

#include "platform/uClasses.h"
#include "platform/uFiles.h"
#include "platform/uInputLock.h"
#include "platform/uSysUtils.h"

#include "shell/uTeclado.h"
#include "shell/ui/uViewMensagem.h"
#include "shell/ui/uViewMensagemForm.h"

#include "tests/support/uTestSupport.h"
#include "tests/support/ui/uQtTestSupport.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Builds TfViewMensagem windows and checks them in two ways: by reading the form's widgets before
// it is shown, and by running ShowModal while scripted keys or timers act inside its event loop.
// Such a script has to be registered before ShowModal, which returns only once the window is
// answered. Each test runs with the global Teclado pointing at the member lock, and TearDown puts
// the old pointer back because lock goes away with the fixture. The countdown tests derive from
// this fixture and add a temporary program folder for the log.
class ViewMensagem : public TQtTest {
protected:
    TTeclado lock;
    TTeclado* saved = nullptr;
    void SetUp() override
    {
        TQtTest::SetUp();
        saved = Teclado;
        Teclado = &lock;
    }
    void TearDown() override
    {
        Teclado = saved;
        TQtTest::TearDown();
    }
};

TEST_F(ViewMensagem, ShortMessagesAreCentredAndLongOnesGrowTheWindow)
{
    // One message with the text the memo must show and the height expected beyond AlturaBase.
    struct TCaso {
        std::string mensagem;
        QString memo;
        int extra;
    };
    // One line gets two blank lines above it, two or three lines get one, and four or more get
    // none. CR LF and LF give the same result. Five lines still fit the base height, while seven
    // need 40 more.
    const std::vector<TCaso> casos = {
        {"Caixa Fechado", "\n\nCaixa Fechado", 0},
        {"A\r\nB", "\nA\nB", 0},
        {"A\nB\nC", "\nA\nB\nC", 0},
        {"1\r\n2\r\n3\r\n4", "1\n2\n3\n4", 0},
        {"1\n2\n3\n4\n5", "1\n2\n3\n4\n5", 0},
        {"1\n2\n3\n4\n5\n6\n7", "1\n2\n3\n4\n5\n6\n7", 40},
    };
    for (const auto& c : casos) {
        TfViewMensagem d(c.mensagem, "ATENÇÃO", 64, tbOK, 0);
        EXPECT_EQ(d.Form()->TextoMensagem(), c.memo) << c.mensagem;
        EXPECT_EQ(d.Form()->height(), TfViewMensagemForm::AlturaBase() + c.extra) << c.mensagem;
        EXPECT_EQ(d.Form()->windowTitle(), QString::fromUtf8("ATENÇÃO"));
    }
}

TEST_F(ViewMensagem, ButtonSetChoosesThePageAndIconCodeTheIcon)
{
    struct TCaso {
        TTipoBotoes tipo;
        const char* pagina;
        int icone;
        const char* imagem;
    };
    // Icon code 0 means no icon: imagem is null and all four labels must be hidden.
    const TCaso casos[] = {
        {tbOK, "tsOK", 16, "imgError"},
        {tbSim_Nao_Reimprimir, "tsSIM_NAO_REIMPRIMIR", 32, "imgQuestion"},
        {tbDigiteOpcao, "tsDigiteUmaOpcao", 48, "imgWarning"},
        {tbSim_Nao, "tsSim_Nao", 64, "imgInfo"},
        {tbTexto, "tsTexto", 0, nullptr},
    };
    for (const auto& c : casos) {
        TfViewMensagem d("texto", "t", c.icone, c.tipo, 0);
        EXPECT_EQ(d.Form()->PaginaAtiva()->objectName(), c.pagina);
        for (const char* img : {"imgInfo", "imgQuestion", "imgWarning", "imgError"}) {
            auto* l = d.Form()->findChild<QLabel*>(img);
            ASSERT_NE(l, nullptr);
            // The window is never shown here, so isVisible would be False for every label;
            // isHidden tells which ones were hidden explicitly. The null test comes first because
            // a std::string must not be built from a null pointer.
            EXPECT_EQ(!l->isHidden(), c.imagem && std::string(c.imagem) == img) << c.pagina << " " << img;
        }
        // A window made with 0 seconds has no countdown and so no status text.
        EXPECT_EQ(d.Form()->TextoStatus(), "");
    }
}

// A key script the operator types once the window is up, and the answer.
struct TResposta {
    const char* name;
    TTipoBotoes tipo;
    std::function<void(TfViewMensagemForm*)> script;
    TModalResult esperado;
};

// Lets GoogleTest print a case by its name instead of its bytes. It is found through the namespace
// of TResposta, so the two must stay together.
void PrintTo(const TResposta& r, std::ostream* os) { *os << r.name; }

class ViewMensagemTeclas : public ViewMensagem, public ::testing::WithParamInterface<TResposta> {};

TEST_P(ViewMensagemTeclas, OperatorAnswersFromTheKeyboard)
{
    const TResposta& r = GetParam();
    TfViewMensagem d("Deseja continuar?", "ATENÇÃO", 32, r.tipo, 0);
    // The script runs later, from inside ShowModal, and captures by reference; d and r both live
    // until that call returns.
    WhenModal([&](QWidget*) { r.script(d.Form()); });
    EXPECT_EQ(d.ShowModal(), r.esperado);
}

// The form is unused, as the keys name no target widget. It is taken only so that the scripts can
// pass on what they receive.
void keys(TfViewMensagemForm*, std::initializer_list<int> ks)
{
    for (int k : ks) SendKey(nullptr, k);
}

// The last argument turns each name into part of the test's name, so names must be unique and made
// of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Keys, ViewMensagemTeclas,
    ::testing::Values(
        TResposta{"Ok1", tbOK, [](auto* f) { keys(f, {Qt::Key_1}); }, mrOk},
        TResposta{"OkEnterOnFocusedButton", tbOK, [](auto* f) { keys(f, {Qt::Key_Return}); }, mrOk},
        TResposta{"OkEscapeDoesNothing", tbOK,
                  [](auto* f) {
                      // Escape and 2 are no answers on this page. The final 1 closes the window;
                      // without it ShowModal would not return.
                      keys(f, {Qt::Key_Escape, Qt::Key_2, Qt::Key_1});
                  },
                  mrOk},
        TResposta{"Reimprimir1", tbSim_Nao_Reimprimir, [](auto* f) { keys(f, {Qt::Key_1}); }, mrYes},
        TResposta{"Reimprimir2", tbSim_Nao_Reimprimir, [](auto* f) { keys(f, {Qt::Key_2}); }, mrNo},
        TResposta{"Reimprimir3", tbSim_Nao_Reimprimir, [](auto* f) { keys(f, {Qt::Key_3}); }, mrRetry},
        TResposta{"ReimprimirEscape", tbSim_Nao_Reimprimir, [](auto* f) { keys(f, {Qt::Key_Escape}); }, mrNo},
        TResposta{"ReimprimirEnterTakesSim", tbSim_Nao_Reimprimir, [](auto* f) { keys(f, {Qt::Key_Return}); }, mrYes},
        TResposta{"SimNao1", tbSim_Nao,
                  [](auto* f) {
                      // 4 is not an option here and must be ignored; the 1 after it gives the
                      // answer.
                      keys(f, {Qt::Key_4, Qt::Key_1});
                  },
                  mrYes},
        TResposta{"SimNao2", tbSim_Nao, [](auto* f) { keys(f, {Qt::Key_2}); }, mrNo},
        TResposta{"SimNaoEscape", tbSim_Nao, [](auto* f) { keys(f, {Qt::Key_Escape}); }, mrNo},
        TResposta{"OpcaoEnterConfirms", tbDigiteOpcao,
                  [](auto* f) {
                      // The field takes digits only: of "1a2" the letter is dropped and "12"
                      // remains.
                      TypeText(nullptr, "1a2");
                      EXPECT_EQ(f->edtOpcao->text(), "12");
                      // Escape must leave this page open, unlike on the yes/no pages, so that
                      // Return can still confirm. Cancelling goes through the button, as the next
                      // case shows.
                      keys(f, {Qt::Key_Escape, Qt::Key_Return});
                  },
                  mrOk},
        TResposta{"OpcaoCancela", tbDigiteOpcao, [](auto* f) { f->PngBitBtn1->click(); }, mrCancel},
        TResposta{"TextoEnterConfirms", tbTexto,
                  [](auto* f) {
                      // On this page digits are part of the text and not shortcuts, so the 1 must
                      // not answer the window.
                      TypeText(nullptr, "Olá 123");
                      keys(f, {Qt::Key_Return});
                  },
                  mrOk}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ViewMensagem, TypedOptionAndTextAreRead)
{
    TfViewMensagem vazio("Escolha", "t", 32, tbDigiteOpcao, 0);
    // An empty field reads as -1, which keeps it apart from a typed 0.
    EXPECT_EQ(vazio.GetOpcaoEscolhida(), -1);
    vazio.SetOpcaoDefault(3);
    EXPECT_EQ(vazio.GetOpcaoEscolhida(), 3);
    // The default is left selected so that the first digit typed replaces it instead of being
    // added to it.
    EXPECT_TRUE(vazio.Form()->edtOpcao->hasSelectedText());

    TfViewMensagem texto("Informe", "t", 32, tbTexto, 0);
    texto.SetOpcaoTextoCaption("Motivo:");
    EXPECT_EQ(texto.Form()->lbTexto->text(), "Motivo:");
    WhenModal([&](QWidget*) {
        TypeText(nullptr, "Cliente desistiu");
        SendKey(nullptr, Qt::Key_Return);
    });
    EXPECT_EQ(texto.ShowModal(), mrOk);
    // The text is read after the window has closed, so the dialog must keep its fields until it is
    // destroyed itself.
    EXPECT_EQ(texto.GetOpcaoEscolhidaTexto(), "Cliente desistiu");

    TfViewMensagem opcao("Escolha", "t", 32, tbDigiteOpcao, 0);
    WhenModal([&](QWidget*) {
        TypeText(nullptr, "27");
        SendKey(nullptr, Qt::Key_Return);
    });
    EXPECT_EQ(opcao.ShowModal(), mrOk);
    // Both digits make one number: the 2 alone must not answer the window as it would on a yes/no
    // page.
    EXPECT_EQ(opcao.GetOpcaoEscolhida(), 27);
}

TEST_F(ViewMensagem, BuildingTheDialogReleasesTheKeyboardLock)
{
    // SetUp made lock the global keyboard. Building the dialog, with no ShowModal, must already
    // free both this object and the process-wide input lock, or the operator could not answer.
    lock.Bloquear();
    TfViewMensagem d("Impressora não responde.", "ERRO", 16, tbSim_Nao, 0);
    EXPECT_EQ(lock.GetEstado(), teDesbloqueado);
    EXPECT_FALSE(IsInputLocked());
}

// The countdown, with the trace the program log receives.
class ViewMensagemContagem : public ViewMensagem {
protected:
    TTempFolder pasta;
    std::string log;
    void SetUp() override
    {
        ViewMensagem::SetUp();
        // Folder and name together decide where the log goes, so both are set before a dialog is
        // built.
        SetProgramFolder(pasta.Path());
        SetProgramName("KIVOSat");
        log = pasta.File("KIVOSat.Log");
        WriteFileBytes(log, "");
    }
    void TearDown() override
    {
        // Undone while the folder still exists: pasta is a member and is removed only after
        // TearDown.
        SetProgramFolder("");
        SetProgramName("");
        ViewMensagem::TearDown();
    }
    // Status texts seen while the window runs, one entry per change.
    std::vector<std::string> Observa(TfViewMensagem& d, TModalResult& result, std::function<void()> afterwards = {})
    {
        std::vector<std::string> vistos;
        QTimer poll;
        // The poll runs inside ShowModal's event loop. It captures locals by reference, which
        // holds because the timer is destroyed when this function returns.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            const std::string s = d.Form()->TextoStatus().toStdString();
            if (vistos.empty() || vistos.back() != s) vistos.push_back(s);
        });
        // Twenty milliseconds is short beside a text that stays for about a second, so no change
        // is missed.
        poll.start(20);
        // Fires 1.7 seconds after the start, past the end of a one-second countdown.
        if (afterwards) QTimer::singleShot(1700, afterwards);
        result = d.ShowModal();
        return vistos;
    }
};

TEST_F(ViewMensagemContagem, AnswersByItselfWhenTheSecondsRunOut)
{
    for (TTipoBotoes tipo : {tbOK, tbSim_Nao_Reimprimir}) {
        TfViewMensagem d("Venda finalizada", "ATENÇÃO", 64, tipo, 2);
        EXPECT_EQ(d.Form()->TextoStatus(), "Pressione <Enter> ou aguarde 2 segundos");
        TModalResult r = mrNone;
        const auto vistos = Observa(d, r);
        EXPECT_EQ(r, tipo == tbOK ? mrOk : mrYes);
        // The window closes when the count runs out, so a text with 0 seconds must never be seen.
        EXPECT_EQ(vistos, (std::vector<std::string>{"Pressione <Enter> ou aguarde 2 segundos",
                                                    "Pressione <Enter> ou aguarde 1 segundos"}));
    }
    TStringList linhas;
    linhas.SetText(ReadFileBytes(log));
    std::vector<std::string> passos;
    for (int i = 0; i < linhas.Count(); ++i) {
        const std::string& l = linhas[i];
        const auto at = l.find("]: ");
        // Keeps what follows the log's prefix: "]: " is three characters long, so a line ending in
        // "]: Timer1Timer passo 01" gives "Timer1Timer passo 01".
        if (at != std::string::npos && l.find("Timer1Timer") != std::string::npos) passos.push_back(l.substr(at + 3));
    }
    // The trace of one two-second window, made of two ticks that each start at 01 and end at 06.
    // The first goes through 04 and 05, the last through 02 and 03.
    const std::vector<std::string> umaVez = {"Timer1Timer passo 01", "Timer1Timer passo 04", "Timer1Timer passo 05",
                                             "Timer1Timer passo 06", "Timer1Timer passo 01", "Timer1Timer passo 02",
                                             "Timer1Timer passo 03", "Timer1Timer passo 06"};
    // Both windows of the loop above write to the same log, so the sequence must appear twice.
    std::vector<std::string> duasVezes = umaVez;
    duasVezes.insert(duasVezes.end(), umaVez.begin(), umaVez.end());
    EXPECT_EQ(passos, duasVezes);
    EXPECT_NE(ReadFileBytes(log).find("Timer2Timer -  passo 04"), std::string::npos);
}

TEST_F(ViewMensagemContagem, YesNoPageCountsDownButWaitsForTheOperator)
{
    TfViewMensagem d("Deseja emitir este cupom em contingência?", "ATENÇÃO", 32, tbSim_Nao, 1);
    // Starts as mrNone, a value the window does not return here, so the check below cannot pass by
    // accident.
    TModalResult r = mrNone;
    bool aindaAberto = false;
    Observa(d, r, [&] {
        // Visibility is read before the key is sent, since the 2 closes the window. At 1.7 seconds
        // the one-second count is over, so a page that answered by itself would already be gone.
        aindaAberto = d.Form()->isVisible();
        SendKey(nullptr, Qt::Key_2);
    });
    EXPECT_TRUE(aindaAberto);
    EXPECT_EQ(r, mrNo);
}

TEST_F(ViewMensagem, ScreenshotShowsPortugueseTexts)
{
    TfViewMensagem d("Falha na comunicação com a SEFAZ,\r\nDeseja emitir este cupom em contingência?", "ATENÇÃO", 32,
                     tbSim_Nao_Reimprimir, 5);
    std::string path;
    WhenModal([&](QWidget* w) {
        // Gives the window time to lay out and paint before the picture is taken.
        ProcessEvents(50);
        path = SaveScreenshot(w, "ViewMensagem");
        SendKey(nullptr, Qt::Key_2);
    });
    // On this page the countdown would answer mrYes, so mrNo shows that the key closed the window
    // before the five seconds ran out.
    EXPECT_EQ(d.ShowModal(), mrNo);
    EXPECT_TRUE(FileExists(path)) << path;
}

}  // namespace
