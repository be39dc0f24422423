/*
 * Builds the terminal's main window and stands between Qt and TControllerMenu. A click or a key
 * becomes a TAcaoMenu or TTeclaMenu for the controller, which drives panels, labels and actions
 * through the view's setters. The constructor makes the widgets first and the controller last,
 * because FormCreate runs the start-up against a finished view. An application-wide event filter
 * also watches windows being shown and puts a brief notice before a first-level modal form.
 */
#include "screens/uMenu.h"

#include "platform/ui/uApplicationErrors.h"

#include "shell/ui/uViewMensagemForm.h"
#include "shell/ui/uViewSplash.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

TfMenu* fMenu = nullptr;

namespace {

struct TDefAcao {
    TAcaoMenu acao;
    const char* nome;
    const char* categoria;
    const char* caption;
};

// FAcoes is filled from this table by the action's value, so the order of the rows is free. An
// action without a row would leave a null pointer there, which SetAcaoHabilitada and Botao would
// use. The keys named in the captions are text only; TeclaDe does the mapping.
const TDefAcao kAcoes[] = {
    {acTodasOperacoesCX, "acTodasOperacoesCX", "Caixa", "F2 Controle de Caixa"},
    {acTelaVenda, "acTelaVenda", "Venda", "F4 Tela de Venda"},
    {acNFCes, "acNFCes", "Utilitários", "F10 NFCe's"},
    {acTEF, "acTEF", "Utilitários", "F11 - TEF"},
    {acTestarSat, "acTestarSat", "Utilitários", "F12 Testar SAT-Fiscal"},
    {acConsultaPreco, "acConsultaPreco", "Utilitários", "Consultar Preço"},
    // The status screen has a key of its own: a keyboard-only cashier
    // reaches every button of the menu.
    {acConsultaStatusOperacional, "acConsultaStatusOperacional", "Utilitários", "F5 Status Operacional"},
    {acParametrosSistema, "acParametrosSistema", "Utilitários", "Ctrl+P Parâmetros do Sistema"},
};

// Screens that are notices rather than screens: they do not flash the
// "done" notice.
bool EhAviso(QWidget* w) { return qobject_cast<TfViewMensagemForm*>(w) || qobject_cast<TfViewSplash*>(w); }

// Modifiers must match exactly: F2 gives tmF2, while Shift+F2 and Ctrl+Shift+P both give
// tmNenhuma.
TTeclaMenu TeclaDe(int key, Qt::KeyboardModifiers shift)
{
    // Drops flags such as the keypad one, which would otherwise make the comparisons with
    // NoModifier fail.
    const Qt::KeyboardModifiers mods =
        shift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    // The letter acts in either case: "m" and, with Shift, "M".
    if (key == Qt::Key_M && (mods == Qt::NoModifier || mods == Qt::ShiftModifier)) return tmLetraM;
    if (mods == Qt::NoModifier) {
        switch (key) {
        case Qt::Key_F2: return tmF2;
        case Qt::Key_F4: return tmF4;
        case Qt::Key_F5: return tmF5;
        case Qt::Key_F10: return tmF10;
        case Qt::Key_F11: return tmF11;
        case Qt::Key_F12: return tmF12;
        case Qt::Key_M: return tmLetraM;
        default: return tmNenhuma;
        }
    }
    if (mods == Qt::ControlModifier) {
        if (key == Qt::Key_A) return tmCtrlA;
        if (key == Qt::Key_P) return tmCtrlP;
    }
    return tmNenhuma;
}

}  // namespace

TfMenu::TfMenu(QWidget* parent) : TForm(parent)
{
    setObjectName(QStringLiteral("fMenu"));
    setWindowTitle(QStringLiteral("KIVO Sat"));
    setWindowFlags(Qt::Window);
    SetTelaCheia(true);
    SetKeyPreview(true);
    setFont(QFont(QStringLiteral("Tahoma"), 8));

    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->setSpacing(0);

    auto* area = new QWidget(this);
    area->setObjectName(QStringLiteral("pnlFundo"));
    raiz->addWidget(area, 1);
    // Made before the buttons, which are its siblings: Qt stacks later siblings on top, so the
    // picture stays behind them. It is in no layout; eventFilter gives it the size of the area.
    ImageTampao = new QLabel(area);
    ImageTampao->setObjectName(QStringLiteral("ImageTampao"));
    ImageTampao->setAutoFillBackground(true);
    ImageTampao->setStyleSheet(
        QStringLiteral("background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #1d3c5e, stop:1 #4f7fa8);"));
    ImageTampao->setScaledContents(true);

    for (const auto& d : kAcoes) {
        auto* a = new QAction(QString::fromUtf8(d.caption), this);
        a->setObjectName(QString::fromLatin1(d.nome));
        a->setProperty("Category", QString::fromUtf8(d.categoria));
        // Copied so that the lambda keeps the value of this row and does not depend on the loop
        // variable.
        const TAcaoMenu acao = d.acao;
        connect(a, &QAction::triggered, this, [this, acao] { Protegido([&] { FController->Executar(acao); }); });
        FAcoes[acao] = a;
    }

    // Buttons are 161 wide and placed every 167 pixels, which leaves a gap of 6: 10 + 161 = 171,
    // and the next starts at 177. btnConfigure and btnNFCes share the place at 344; if both are
    // visible, btnNFCes covers the other because it is made later.
    btnCaixaOP = Botao("btnCaixaOP", acTodasOperacoesCX, 10);
    PngSpeedButton1 = Botao("PngSpeedButton1", acTelaVenda, 177);
    btnConfigure = Botao("btnConfigure", acTestarSat, 344);
    btnNFCes = Botao("btnNFCes", acNFCes, 344);
    btnConsultaStatus = Botao("btnConsultaStatus", acConsultaStatusOperacional, 511);
    btnTEF = Botao("btnTEF", acTEF, 678);
    btnCaixaOP->setIcon(style()->standardIcon(QStyle::SP_DriveHDIcon));
    PngSpeedButton1->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
    btnConfigure->setIcon(style()->standardIcon(QStyle::SP_ComputerIcon));
    btnNFCes->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    btnConsultaStatus->setIcon(style()->standardIcon(QStyle::SP_MessageBoxInformation));
    btnTEF->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));

    auto* rodape = new QHBoxLayout();
    rodape->setContentsMargins(10, 4, 10, 4);
    auto* avisos = new QVBoxLayout();
    const QString estiloAviso = QStringLiteral("color: #8b0000; font: bold 20pt 'Verdana';");
    lblHomologacao = new QLabel(QString::fromUtf8("* Em modo de Homologação"), this);
    lblHomologacao->setObjectName(QStringLiteral("lblHomologacao"));
    lblHomologacao->setStyleSheet(estiloAviso);
    lblContingencia = new QLabel(QString::fromUtf8("* Em modo de contingência"), this);
    lblContingencia->setObjectName(QStringLiteral("lblContingencia"));
    lblContingencia->setStyleSheet(estiloAviso);
    avisos->addWidget(lblHomologacao);
    avisos->addWidget(lblContingencia);
    rodape->addLayout(avisos);
    lblOnLine = new QLabel(QStringLiteral("PDV off - line "), this);
    lblOnLine->setObjectName(QStringLiteral("lblOnLine"));
    lblOnLine->hide();
    imgLed = new QLabel(this);
    imgLed->setObjectName(QStringLiteral("imgLed"));
    imgLed->hide();
    rodape->addStretch(1);
    lbVersao = new QLabel(this);
    lbVersao->setObjectName(QStringLiteral("lbVersao"));
    lbVersao->setAlignment(Qt::AlignRight | Qt::AlignBottom);
    rodape->addWidget(lbVersao);
    raiz->addLayout(rodape);

    lblAvisoTarefas = new QLabel(this);
    lblAvisoTarefas->setObjectName(QStringLiteral("lblAvisoTarefas"));
    lblAvisoTarefas->setStyleSheet(QStringLiteral("color: #8b0000; font: bold 10pt 'Verdana';"));
    lblAvisoTarefas->setWordWrap(true);
    lblAvisoTarefas->setContentsMargins(10, 2, 10, 2);
    lblAvisoTarefas->hide();
    raiz->addWidget(lblAvisoTarefas);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    const struct {
        const char* texto;
        int largura;
    } paineis[] = {
        {"Operador:", 200}, {"Caixa Nr", 100}, {"Caixa Fechado", 140}, {"Impressora:", 300}, {"SAT-Fiscal:", 50}};
    // The count must match both the rows of paineis and the size of FPaineis. The widths are
    // minimums; the last panel has stretch 1 and takes the space left over.
    for (int i = 0; i < 5; ++i) {
        FPaineis[i] = new QLabel(QString::fromUtf8(paineis[i].texto), StatusBar1);
        FPaineis[i]->setObjectName(QStringLiteral("Painel%1").arg(i));
        FPaineis[i]->setMinimumWidth(paineis[i].largura);
        StatusBar1->addWidget(FPaineis[i], i == 4 ? 1 : 0);
    }
    raiz->addWidget(StatusBar1);

    // Started by ApplicationEvents1ModalBegin for each notice; being single-shot, it fires once
    // per start.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(20);
    Timer1->setSingleShot(true);

    // Matches the labels and buttons, none of which has been hidden explicitly at this point. The
    // controller may change the flags during FormCreate, so this has to come before it.
    FVisivel.fill(true);
    area->installEventFilter(this);
    // On the application object the filter sees the events of every widget, not just this form's.
    // ImageTampao must exist by now, since eventFilter uses it on each call.
    qApp->installEventFilter(this);

    // Set before the controller is made, so that code run by the start-up can already reach the
    // form.
    fMenu = this;
    try {
        FController = std::make_unique<TControllerMenu>(*this);
        FController->FormCreate();
    } catch (...) {
        // A constructor that throws never gets its destructor run, so the steps of ~TfMenu are
        // repeated here before the error goes on to ExecutarPrograma.
        qApp->removeEventFilter(this);
        FController.reset();
        fMenu = nullptr;
        throw;
    }
}

TfMenu::~TfMenu()
{
    qApp->removeEventFilter(this);
    // The controller holds a reference to this view, so it goes first, while the labels and
    // actions still exist.
    FController.reset();
    if (fMenu == this) fMenu = nullptr;
}

// Needs ImageTampao and the filled FAcoes. The default action supplies the caption, the enabled
// state and the click, so enabling or disabling the action also changes its button.
QToolButton* TfMenu::Botao(const char* nome, TAcaoMenu acao, int left)
{
    auto* b = new QToolButton(ImageTampao->parentWidget());
    b->setObjectName(QString::fromLatin1(nome));
    b->setDefaultAction(FAcoes[acao]);
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setAutoRaise(true);
    b->setIconSize(QSize(48, 48));
    b->setFont(QFont(QStringLiteral("Segoe UI"), 9));
    b->setStyleSheet(QStringLiteral("QToolButton { color: white; background: transparent; border: none; }"
                                    " QToolButton:hover { background: rgba(255, 255, 255, 40); }"
                                    " QToolButton:disabled { color: #a0a0a0; }"));
    // A click then leaves the keyboard focus where it was.
    b->setFocusPolicy(Qt::NoFocus);
    b->setGeometry(left, 8, 161, 97);
    return b;
}

QWidget* TfMenu::ControleDe(TControleMenu controle) const
{
    switch (controle) {
    case cmLblContingencia: return lblContingencia;
    case cmLblHomologacao: return lblHomologacao;
    case cmBtnConsultaStatus: return btnConsultaStatus;
    case cmBtnNFCes: return btnNFCes;
    case cmBtnConfigure: return btnConfigure;
    case cmBtnTEF: return btnTEF;
    }
    return nullptr;
}

void TfMenu::SetVersao(const std::string& texto) { lbVersao->setText(QString::fromStdString(texto)); }

// Valid indexes are 0 to 4; any other is ignored here and reads as an empty string in Painel.
void TfMenu::SetPainel(int indice, const std::string& texto)
{
    if (indice >= 0 && indice < int(FPaineis.size())) FPaineis[indice]->setText(QString::fromStdString(texto));
}

std::string TfMenu::Painel(int indice) const
{
    if (indice < 0 || indice >= int(FPaineis.size())) return "";
    return FPaineis[indice]->text().toStdString();
}

// The wish is kept in FVisivel because Qt reports a child as not visible while its window is
// hidden, as during the start-up. The array has six places, one for each case of ControleDe; a new
// control needs both extended.
void TfMenu::SetControleVisivel(TControleMenu controle, bool visivel)
{
    FVisivel[controle] = visivel;
    if (QWidget* w = ControleDe(controle)) w->setVisible(visivel);
}

bool TfMenu::ControleVisivel(TControleMenu controle) const { return FVisivel[controle]; }

void TfMenu::SetAcaoHabilitada(TAcaoMenu acao, bool habilitada) { FAcoes[acao]->setEnabled(habilitada); }

// An empty text hides the label, and the layout then gives its row back to the background area.
void TfMenu::SetAvisoTarefas(const std::string& texto)
{
    lblAvisoTarefas->setText(QString::fromStdString(texto));
    lblAvisoTarefas->setVisible(!texto.empty());
}

// Lets the window repaint during long work. Keys and clicks stay queued until ordinary event
// processing resumes, so none can start an operation in the middle.
void TfMenu::ProcessarMensagens() { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

// ExecutarPrograma leaves its message loop on this dialog's finished signal.
void TfMenu::Fechar() { done(mrCancel); }

// Without a controller, as while it is being built, nothing objects to closing.
bool TfMenu::CanClose() { return FController ? FController->FormCloseQuery() : true; }

// Unmapped keys also reach the controller, as tmNenhuma. Zeroing the key marks it as consumed when
// the controller returns true.
void TfMenu::FormKeyDown(int& key, Qt::KeyboardModifiers shift)
{
    if (FController && FController->FormKeyDown(TeclaDe(key, shift))) key = 0;
}

// The controller works with a plain char, so a character outside ASCII is passed as 0x7F: 'ç' is
// 231 and goes in as 127. Only the fact that c changed matters; the key is then cleared, and
// otherwise the original character stays intact.
void TfMenu::FormKeyPress(QChar& key)
{
    if (!FController) return;
    char c = key.unicode() < 128 ? char(key.unicode()) : '\x7f';
    const char antes = c;
    FController->FormKeyPress(c);
    if (c != antes) key = QChar();
}

bool TfMenu::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ImageTampao->parentWidget() && event->type() == QEvent::Resize)
        ImageTampao->setGeometry(ImageTampao->parentWidget()->rect());
    // The filter runs before the window handles its own Show event, so the notice is over before
    // that handling goes on. Only modal top-level TForm windows qualify, which leaves out the
    // notice itself, a plain QMessageBox.
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* w = static_cast<QWidget*>(watched);
        if (w != this && w->isWindow() && w->windowModality() != Qt::NonModal && qobject_cast<TForm*>(w) &&
            !EhAviso(w) && !FAvisando) {
            // Only the first modal level: a screen opened from another
            // screen does not flash.
            bool outro = false;
            // With screen A open and modal, showing B finds A in this list and sets outro, so B
            // opens without a notice.
            for (QWidget* t : QApplication::topLevelWidgets())
                if (t != w && t != this && t->isVisible() && t->windowModality() != Qt::NonModal &&
                    qobject_cast<TForm*>(t))
                    outro = true;
            if (!outro) ApplicationEvents1ModalBegin(w);
        }
    }
    return TForm::eventFilter(watched, event);
}

void TfMenu::ApplicationEvents1ModalBegin(QWidget* janela)
{
    // Stays true while the notice's own loop runs, so a form shown during it does not start
    // another notice.
    FAvisando = true;
    ++FAvisosModais;
    // The timer can be started before the box shows, because its timeout is delivered by an event
    // loop, here the one inside exec().
    Timer1->start();
    QMessageBox box(QMessageBox::NoIcon, QString::fromUtf8(TituloAvisoModal), QString::fromUtf8(TextoAvisoModal),
                    QMessageBox::Ok,
                    QApplication::activeWindow() ? QApplication::activeWindow() : janela->parentWidget());
    box.setObjectName(QStringLiteral("AvisoModal"));
    // Becomes null when the box is destroyed, so the timer's handler never touches a dead box.
    QPointer<QMessageBox> alvo(&box);
    // 20 ms later the notice takes an Enter as its OK and the screen opens.
    auto conexao = connect(Timer1, &QTimer::timeout, this, [alvo] {
        if (!alvo) return;
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QWidget* foco = alvo->focusWidget() ? alvo->focusWidget() : alvo.data();
        QApplication::sendEvent(foco, &enter);
        // Closes the box directly if the Enter did not, for instance because the focused widget
        // ignored it.
        if (alvo && alvo->isVisible()) alvo->done(QMessageBox::Ok);
    });
    box.exec();
    // Timer1 outlives the box; without this, each notice would leave one more handler connected to
    // it.
    disconnect(conexao);
    // Needed when the operator answers before the 20 ms are over.
    Timer1->stop();
    FAvisando = false;
}
