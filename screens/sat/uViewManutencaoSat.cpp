/*
 * Builds the maintenance screen and carries traffic both ways between the operator and the
 * controller. A click or shortcut runs one controller operation inside Protegido; the controller
 * then answers through the view methods, which fill the log, the result box or the model label.
 * Window activation is also passed on, which lets the controller do its first work once the form
 * is up. The outer tabs separate logs, device functions and utilities, while an inner pair holds
 * the test input and the result.
 */
#include "screens/sat/uViewManutencaoSat.h"

#include "platform/uSysUtils.h"
#include "platform/ui/uApplicationErrors.h"
#include "platform/ui/uDialogosPadrao.h"

#include "screens/sat/uControllerManutencaoSat.h"

#include <QEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStringList>
#include <QTabWidget>
#include <QVBoxLayout>

// The controller is held by address only and must stay alive as long as the view does.
std::unique_ptr<IViewManutencaoSat> CriarViewManutencaoSatPadrao(IControllerManutencaoSat& controller)
{
    return std::make_unique<TfViewManutencaoSat>(controller);
}

namespace {
// Wrapping is off so that each line of a log or XML text stays on one row and is reached by
// scrolling sideways. The parent widget owns the memo.
QPlainTextEdit* Memo(const char* nome, bool somenteLeitura, QWidget* pai)
{
    auto* m = new QPlainTextEdit(pai);
    m->setObjectName(nome);
    m->setReadOnly(somenteLeitura);
    m->setLineWrapMode(QPlainTextEdit::NoWrap);
    return m;
}

// The caption is decoded as UTF-8 because some callers pass accented text, such as "Consultar
// Sessão". Auto-default is off so that Enter does not press a button by accident in a dialog.
QPushButton* Botao(const char* nome, const char* texto, QWidget* pai)
{
    auto* b = new QPushButton(QString::fromUtf8(texto), pai);
    b->setObjectName(nome);
    b->setAutoDefault(false);
    return b;
}
}  // namespace

TfViewManutencaoSat::TfViewManutencaoSat(IControllerManutencaoSat& controller, QWidget* parent)
    : TForm(parent), FController(&controller)
{
    setObjectName("fViewManutencaoSat");
    setWindowTitle(QString::fromUtf8("Manutenção do Sat-Fiscal"));
    SetKeyPreview(true);

    auto* label1 = new QLabel("SAT-Fiscal", this);
    QFont f = label1->font();
    f.setPointSize(14);
    f.setBold(true);
    label1->setFont(f);
    lbSatModelo = new QLabel(this);
    lbSatModelo->setObjectName("lbSatModelo");
    lbSatModelo->setFont(f);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName("PageControl1");

    // "Extrair Logs"
    auto* tabLogs = new QWidget;
    memLogs = Memo("memLogs", true, tabLogs);
    btnExtrairLog = Botao("btnExtrairLog", "Extrair Logs", tabLogs);
    auto* lLogs = new QVBoxLayout(tabLogs);
    lLogs->addWidget(memLogs, 1);
    lLogs->addWidget(btnExtrairLog, 0, Qt::AlignLeft);
    // Must remain the first page added: SelecionarAbaExtrairLogs selects it by index 0.
    PageControl1->addTab(tabLogs, "Extrair Logs");

    // "Outras Funções"
    auto* tabOutras = new QWidget;
    PageControl2 = new QTabWidget(tabOutras);
    PageControl2->setObjectName("PageControl2");
    memXMLTesteFimAFim = Memo("memXMLTesteFimAFim", false, PageControl2);
    // Only a starting text. The operator may edit it, and GetXMLTesteFimAFim returns whatever the
    // box holds at the time of the call.
    memXMLTesteFimAFim->setPlainText(QString::fromStdString(XMLTesteFimAFimPadrao()));
    memResultTesteFimAFim = Memo("memResultTesteFimAFim", true, PageControl2);
    PageControl2->addTab(memXMLTesteFimAFim, "XML Para Enviar");
    PageControl2->addTab(memResultTesteFimAFim, "Resultado");
    btnTesteFimAFim = Botao("btnTesteFimAFim", "TesteFimAFim", tabOutras);
    Button1 = Botao("Button1", "Consultar sat", tabOutras);
    btnConsultaStatus = Botao("btnConsultaStatus", "Consultar Status Operacional", tabOutras);
    btnTestarImpressora = Botao("btnTestarImpressora", "Testar Impressora", tabOutras);
    btnAtualizarSoftwareSat = Botao("btnAtualizarSoftwareSat", "Atualizar Software SAT", tabOutras);
    btnInputSessao = Botao("btnInputSessao", "Consultar Sessão", tabOutras);
    auto* botoes = new QVBoxLayout;
    // The order of this list is the order of the buttons from top to bottom; the stretch after it
    // keeps them together at the top.
    for (QPushButton* b :
         {btnTesteFimAFim, Button1, btnConsultaStatus, btnTestarImpressora, btnAtualizarSoftwareSat, btnInputSessao})
        botoes->addWidget(b);
    botoes->addStretch(1);
    auto* lOutras = new QHBoxLayout(tabOutras);
    lOutras->addWidget(PageControl2, 1);
    lOutras->addLayout(botoes);
    PageControl1->addTab(tabOutras, QString::fromUtf8("Outras Funções"));

    // "Utilitários"
    auto* tabUtil = new QWidget;
    Button2 = Botao("Button2", "Quebrar Lote de XML", tabUtil);
    auto* lUtil = new QVBoxLayout(tabUtil);
    lUtil->addWidget(Button2, 0, Qt::AlignLeft);
    lUtil->addStretch(1);
    PageControl1->addTab(tabUtil, QString::fromUtf8("Utilitários"));

    btnFechar = Botao("btnFechar", "Fechar", this);

    auto* topo = new QHBoxLayout;
    topo->addWidget(label1);
    topo->addWidget(lbSatModelo, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(topo);
    layout->addWidget(PageControl1, 1);
    layout->addWidget(btnFechar, 0, Qt::AlignRight);
    resize(981, 634);

    // Every function by a key from any tab: a checkout keyboard has no
    // mouse to reach the buttons of a hidden tab.
    TeclaDoBotao(btnExtrairLog, Qt::Key_F2);
    TeclaDoBotao(btnTesteFimAFim, Qt::Key_F3);
    TeclaDoBotao(Button1, Qt::Key_F4);
    TeclaDoBotao(btnConsultaStatus, Qt::Key_F5);
    TeclaDoBotao(btnTestarImpressora, Qt::Key_F6);
    TeclaDoBotao(btnAtualizarSoftwareSat, Qt::Key_F7);
    TeclaDoBotao(btnInputSessao, Qt::Key_F8);
    TeclaDoBotao(Button2, Qt::Key_F9);
    TeclaDoBotao(btnFechar, Qt::Key_Escape);
    // Closing needs nothing from the device, so this button sets the modal result itself instead
    // of going through the controller.
    connect(btnFechar, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });

    // Each button runs its controller operation; a device error reaches the
    // operator through the program's error box.
    auto liga = [this](QPushButton* b, void (IControllerManutencaoSat::*op)()) {
        // The slot outlives both this helper and the constructor, so it copies the form pointer
        // and the member pointer instead of referring to locals. The operation is looked up on
        // FController at each click, through virtual dispatch.
        connect(b, &QPushButton::clicked, this, [this, op] { Protegido([&] { (FController->*op)(); }); });
    };
    liga(btnExtrairLog, &IControllerManutencaoSat::ExtrairLogs);
    liga(btnTesteFimAFim, &IControllerManutencaoSat::TesteFimAFim);
    liga(Button1, &IControllerManutencaoSat::ConsultarSat);
    liga(btnConsultaStatus, &IControllerManutencaoSat::ConsultarStatusOperacional);
    liga(btnTestarImpressora, &IControllerManutencaoSat::TestarImpressora);
    liga(btnAtualizarSoftwareSat, &IControllerManutencaoSat::AtualizarSoftwareSAT);
    liga(btnInputSessao, &IControllerManutencaoSat::ConsultarSessao);
    liga(Button2, &IControllerManutencaoSat::QuebrarLoteXML);
}

TfViewManutencaoSat::~TfViewManutencaoSat() = default;

bool TfViewManutencaoSat::event(QEvent* e)
{
    const bool r = TForm::event(e);
    // Passed on after the base class has handled the event. Activation comes again whenever the
    // window regains focus, for instance after a dialog closes; no flag is kept here, so the
    // controller has to ignore the repeats.
    if (e->type() == QEvent::WindowActivate) Protegido([&] { FController->FormActivate(); });
    return r;
}

void TfViewManutencaoSat::FormKeyDown(int& key, Qt::KeyboardModifiers shift)
{
    // Ctrl+Tab and Ctrl+Shift+Tab walk the tabs of the page that has the
    // focus, as the arrows do on a tab bar.
    if (key == Qt::Key_Tab && (shift & Qt::ControlModifier)) {
        // With the focus inside the inner tabs those are walked, otherwise the outer ones; having
        // no focused widget also selects the outer ones.
        QTabWidget* abas = PageControl2->isAncestorOf(focusWidget()) ? PageControl2 : PageControl1;
        const int n = abas->count();
        // The remainder wraps the walk around. On the three outer tabs, going forward from index 2
        // gives (2 + 1) % 3 = 0, the first tab.
        abas->setCurrentIndex((abas->currentIndex() + ((shift & Qt::ShiftModifier) ? n - 1 : 1)) % n);
        // Marks the key as used, so that Tab does not move the focus as well.
        key = 0;
        return;
    }
    TForm::FormKeyDown(key, shift);
}

void TfViewManutencaoSat::MostrarRetornoExtrairLogs(const std::string& pRetorno)
{
    // Turns the log upside down so the newest entry is in view without scrolling. For "a\r\nb\n"
    // the split gives "a\r", "b" and "", the carriage return and the empty tail go, and the memo
    // shows "b" above "a". Only one empty tail is dropped, so blank lines that belong to the log
    // stay. An empty text splits into one empty piece, which is dropped too, leaving the memo
    // blank.
    QStringList linhas = QString::fromStdString(pRetorno).split('\n');
    for (QString& l : linhas)
        if (l.endsWith('\r')) l.chop(1);
    // A text that ends with a line break has no last line to show.
    if (!linhas.isEmpty() && linhas.last().isEmpty()) linhas.removeLast();
    QStringList invertidas;
    for (auto it = linhas.crbegin(); it != linhas.crend(); ++it) invertidas << *it;
    memLogs->setPlainText(invertidas.join('\n'));
}

void TfViewManutencaoSat::SetModeloSat(const std::string& modelo)
{
    lbSatModelo->setText(QString::fromStdString(modelo));
}

std::string TfViewManutencaoSat::GetXMLTesteFimAFim() { return memXMLTesteFimAFim->toPlainText().toStdString(); }

void TfViewManutencaoSat::MostrarRetorno(const std::string& pRetorno)
{
    memResultTesteFimAFim->setPlainText(QString::fromStdString(pRetorno));
    // Brings the inner result page forward before giving it the focus; from there Ctrl+Tab walks
    // the inner tabs.
    PageControl2->setCurrentWidget(memResultTesteFimAFim);
    memResultTesteFimAFim->setFocus();
}

void TfViewManutencaoSat::LimparResultados()
{
    // Clears the two output boxes and leaves the test XML alone, since that is the operator's
    // input.
    memLogs->clear();
    memResultTesteFimAFim->clear();
}

int TfViewManutencaoSat::GetNumeroSessaoConsultar()
{
    QString s;
    // Cancelling and typing something that is not a number both give 0, and so does typing 0, so
    // the caller cannot tell them apart. Blanks around the number are trimmed first: " 123 " gives
    // 123.
    if (!InputQuery(this, QString::fromUtf8("Número da sessão"), QString::fromUtf8("Sessão"), s)) return 0;
    return StrToIntDef(s.trimmed().toStdString(), 0);
}

// Nothing in this class enables the button again, so it stays off for the life of the form unless
// other code turns it on.
void TfViewManutencaoSat::DesabilitarExtrairLogs() { btnExtrairLog->setEnabled(false); }

// Relies on the log page having been added first in the constructor.
void TfViewManutencaoSat::SelecionarAbaExtrairLogs() { PageControl1->setCurrentIndex(0); }

void TfViewManutencaoSat::MostrarForm() { ShowModal(); }

// Opens centred on the screen.
void TfViewManutencaoSat::showEvent(QShowEvent* e)
{
    TForm::showEvent(e);
    // Centres on the area free of task bars: with 1920x1040 at the origin, a 981x634 form goes to
    // (959-490, 519-316), that is (469, 203).
    if (QScreen* tela = screen() ? screen() : QGuiApplication::primaryScreen())
        move(tela->availableGeometry().center() - rect().center());
}
