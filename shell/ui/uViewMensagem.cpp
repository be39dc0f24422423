// This source is compiled on its own, not in a batch of its library: its file-scope helpers share their names with
// those of its neighbours.
#include "shell/ui/uViewMensagem.h"

#include "platform/uSysUtils.h"

#include "shell/uFuncoesUteis.h"
#include "shell/uTeclado.h"
#include "shell/ui/uViewMensagemForm.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

// The dialog does not own itself through this pointer; the destructor only sets it back to null
// when it still points to the dialog being destroyed.
TfViewMensagem* fViewMensagem = nullptr;

namespace {
// The width is fixed and the height grows only with the number of message lines: up to
// kLinhasSemCrescer lines fit in kAlturaBase, and each further line adds kPixelsPorLinha.
constexpr int kLarguraForm = 720;
constexpr int kAlturaBase = 270;
constexpr int kLinhasSemCrescer = 5;
constexpr int kPixelsPorLinha = 20;

QString q(const std::string& s) { return QString::fromStdString(s); }

// Makes an answer button. A click does nothing but set the form's modal result, so mouse, keyboard
// and countdown all answer by the same route. The form is the context of the connection, which
// therefore ends with the form.
QPushButton* botao(QWidget* parent, const char* nome, const char* caption, TModalResult result, TForm* form)
{
    auto* b = new QPushButton(QString::fromUtf8(caption), parent);
    b->setObjectName(QString::fromLatin1(nome));
    b->setAutoDefault(true);
    b->setMinimumSize(150, 40);
    QObject::connect(b, &QPushButton::clicked, form, [form, result] { form->SetModalResult(result); });
    return b;
}

QWidget* pagina(QStackedWidget* stack, const char* nome)
{
    auto* w = new QWidget(stack);
    w->setObjectName(QString::fromLatin1(nome));
    stack->addWidget(w);
    return w;
}

// Each icon starts hidden, and a hidden widget takes no room in the layout. The constructor shows
// at most one of the four, so with an unknown tipoIcone the message gets the full width.
QLabel* icone(QWidget* parent, const char* nome, QStyle::StandardPixmap pixmap)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(nome));
    l->setFixedSize(114, 114);
    l->setAlignment(Qt::AlignCenter);
    l->setPixmap(parent->style()->standardIcon(pixmap).pixmap(96, 96));
    l->hide();
    return l;
}

// The message split at its line breaks (CR LF, LF or CR).
QStringList linhas(const std::string& mensagem)
{
    QString t = q(mensagem);
    // CR LF must be joined before the lone CR is replaced. In the other order "A\r\nB" would turn
    // into two breaks and give three lines instead of two. An empty message still gives one empty
    // line.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QChar('\r'), QChar('\n'));
    return t.split(QChar('\n'));
}
}  // namespace

int TfViewMensagemForm::AlturaBase() { return kAlturaBase; }

// Builds all five pages whatever tipoBotoes is, then makes one current. Every button and edit
// therefore exists in every dialog, and the getters of TfViewMensagem can read edtOpcao or
// edtTexto on any page without a null check.
TfViewMensagemForm::TfViewMensagemForm(const std::string& mensagem, const std::string& titulo, int tipoIcone,
                                       TTipoBotoes tipoBotoes, int SegundosParaConfirmar)
    : TForm(nullptr), FTipoBotoes(tipoBotoes)
{
    setObjectName(QStringLiteral("fViewMensagem"));
    setWindowTitle(QStringLiteral("Mensagem"));
    QFont f(QStringLiteral("Segoe UI"));
    f.setPointSize(11);
    setFont(f);

    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(8, 8, 8, 0);
    auto* topo = new QHBoxLayout;
    raiz->addLayout(topo, 1);
    imgInfo = icone(this, "imgInfo", QStyle::SP_MessageBoxInformation);
    imgQuestion = icone(this, "imgQuestion", QStyle::SP_MessageBoxQuestion);
    imgWarning = icone(this, "imgWarning", QStyle::SP_MessageBoxWarning);
    imgError = icone(this, "imgError", QStyle::SP_MessageBoxCritical);
    for (QLabel* l : {imgInfo, imgQuestion, imgWarning, imgError}) topo->addWidget(l, 0, Qt::AlignTop);
    memoMSG = new QPlainTextEdit(this);
    memoMSG->setObjectName(QStringLiteral("memoMSG"));
    memoMSG->setFrameShape(QFrame::NoFrame);
    memoMSG->setReadOnly(true);
    // Without focus the memo takes no key presses, so the focus stays with the buttons and edits
    // of the current page.
    memoMSG->setFocusPolicy(Qt::NoFocus);
    memoMSG->setMinimumSize(566, 114);
    memoMSG->setPalette(palette());
    topo->addWidget(memoMSG, 1);

    PageControl1 = new QStackedWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    raiz->addWidget(PageControl1);

    tsOK = pagina(PageControl1, "tsOK");
    {
        auto* l = new QHBoxLayout(tsOK);
        btnOK = botao(tsOK, "btnOK", "1 - &OK", mrOk, this);
        l->addStretch();
        l->addWidget(btnOK);
        l->addStretch();
    }
    tsSIM_NAO_REIMPRIMIR = pagina(PageControl1, "tsSIM_NAO_REIMPRIMIR");
    {
        auto* l = new QHBoxLayout(tsSIM_NAO_REIMPRIMIR);
        btnSim = botao(tsSIM_NAO_REIMPRIMIR, "btnSim", "1 - &Sim", mrYes, this);
        btnNao = botao(tsSIM_NAO_REIMPRIMIR, "btnNao", "2 - &Não", mrNo, this);
        btnReimprimir = botao(tsSIM_NAO_REIMPRIMIR, "btnReimprimir", "3 - &Reimprimir", mrRetry, this);
        l->addStretch();
        l->addWidget(btnSim);
        l->addWidget(btnNao);
        l->addWidget(btnReimprimir);
        l->addStretch();
    }
    tsDigiteUmaOpcao = pagina(PageControl1, "tsDigiteUmaOpcao");
    {
        auto* l = new QHBoxLayout(tsDigiteUmaOpcao);
        auto* rotulo = new QLabel(QStringLiteral("Digite uma opção:"), tsDigiteUmaOpcao);
        edtOpcao = new QLineEdit(tsDigiteUmaOpcao);
        edtOpcao->setObjectName(QStringLiteral("edtOpcao"));
        // Lets the operator type digits only, with no sign or decimal mark, but also accepts an
        // empty field. GetOpcaoEscolhida handles that empty case by itself.
        edtOpcao->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edtOpcao));
        btnConfirmaOPC = botao(tsDigiteUmaOpcao, "btnConfirmaOPC", "Confirma", mrOk, this);
        PngBitBtn1 = botao(tsDigiteUmaOpcao, "PngBitBtn1", "Cancela", mrCancel, this);
        l->addWidget(rotulo);
        l->addWidget(edtOpcao, 1);
        l->addWidget(btnConfirmaOPC);
        l->addWidget(PngBitBtn1);
    }
    tsSim_Nao = pagina(PageControl1, "tsSim_Nao");
    {
        auto* l = new QHBoxLayout(tsSim_Nao);
        btnSim2 = botao(tsSim_Nao, "btnSim2", "1 - &Sim", mrYes, this);
        btnNao2 = botao(tsSim_Nao, "btnNao2", "2 - &Não", mrNo, this);
        l->addStretch();
        l->addWidget(btnSim2);
        l->addWidget(btnNao2);
        l->addStretch();
    }
    tsTexto = pagina(PageControl1, "tsTexto");
    {
        auto* l = new QHBoxLayout(tsTexto);
        lbTexto = new QLabel(QStringLiteral("Texto:"), tsTexto);
        lbTexto->setObjectName(QStringLiteral("lbTexto"));
        edtTexto = new QLineEdit(tsTexto);
        edtTexto->setObjectName(QStringLiteral("edtTexto"));
        btnConfirmaTexto = botao(tsTexto, "btnConfirmaTexto", "Confirma", mrOk, this);
        PngBitBtn2 = botao(tsTexto, "PngBitBtn2", "Cancela", mrCancel, this);
        l->addWidget(lbTexto);
        l->addWidget(edtTexto, 1);
        l->addWidget(btnConfirmaTexto);
        l->addWidget(PngBitBtn2);
    }

    StatusBar1 = new QLabel(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setFrameShape(QFrame::StyledPanel);
    StatusBar1->setMinimumHeight(24);
    raiz->addWidget(StatusBar1);

    // Timer1 ticks once a second for the countdown and starts below only when there is one. Timer2
    // waits for the first activation of the window, in event().
    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    Timer2 = new QTimer(this);
    Timer2->setInterval(30);
    connect(Timer2, &QTimer::timeout, this, [this] { Timer2Timer(); });

    // Building the dialog.
    wPrimeira = true;
    Segundos = SegundosParaConfirmar;

    switch (tipoIcone) {
    case 16: imgError->show(); break;
    case 32: imgQuestion->show(); break;
    case 48: imgWarning->show(); break;
    case 64: imgInfo->show(); break;
    default: break;
    }

    setWindowTitle(q(titulo));
    // One line gets two blank lines above it, two or three lines get one, and longer messages stay
    // as they are. TextoMensagem returns the text with these blank lines included.
    QStringList lines = linhas(mensagem);
    // Short messages sit in the middle of the memo.
    if (lines.size() == 1) lines.prepend(QString()), lines.prepend(QString());
    else if (lines.size() == 2 || lines.size() == 3)
        lines.prepend(QString());
    memoMSG->setPlainText(lines.join(QChar('\n')));

    // Counts the message again without the blank lines added above, so padding never makes the
    // window taller. Five lines keep 270 pixels; eight lines add (8 - 5) * 20 = 60 and give 330.
    // Only real line breaks count, not lines wrapped by the memo.
    const int originais = static_cast<int>(linhas(mensagem).size());
    const int extra = originais > kLinhasSemCrescer ? (originais - kLinhasSemCrescer) * kPixelsPorLinha : 0;
    setFixedSize(kLarguraForm, kAlturaBase + extra);

    switch (tipoBotoes) {
    case tbOK: PageControl1->setCurrentWidget(tsOK); break;
    case tbSim_Nao_Reimprimir: PageControl1->setCurrentWidget(tsSIM_NAO_REIMPRIMIR); break;
    case tbDigiteOpcao:
        PageControl1->setCurrentWidget(tsDigiteUmaOpcao);
        edtOpcao->clear();
        break;
    case tbSim_Nao: PageControl1->setCurrentWidget(tsSim_Nao); break;
    case tbTexto:
        PageControl1->setCurrentWidget(tsTexto);
        edtTexto->clear();
        break;
    }
    // Must follow the choice of page, so that the control taking the focus is on the page that
    // shows.
    FocaPagina();

    // Zero or a negative number means no countdown. The text is written at once because the first
    // tick comes a second later.
    if (SegundosParaConfirmar > 0) {
        Timer1->start();
        MostraContagem();
    }

    // The operator must be able to answer.
    if (Teclado) Teclado->Desbloquear();
}

TfViewMensagemForm::~TfViewMensagemForm() = default;

QWidget* TfViewMensagemForm::PaginaAtiva() const { return PageControl1->currentWidget(); }

QString TfViewMensagemForm::TextoStatus() const { return StatusBar1->text(); }

QString TfViewMensagemForm::TextoMensagem() const { return memoMSG->toPlainText(); }

void TfViewMensagemForm::MostraContagem()
{
    StatusBar1->setText(QStringLiteral("Pressione <Enter> ou aguarde ") + QString::number(Segundos) +
                        QStringLiteral(" segundos"));
}

// Chooses the control that Enter or typing reaches first. The plain yes/no page gets no focus from
// here, so neither answer is picked by this code.
void TfViewMensagemForm::FocaPagina()
{
    switch (FTipoBotoes) {
    case tbOK: btnOK->setFocus(); break;
    case tbSim_Nao_Reimprimir: btnSim->setFocus(); break;
    case tbDigiteOpcao: edtOpcao->setFocus(); break;
    case tbTexto: edtTexto->setFocus(); break;
    case tbSim_Nao: break;
    }
}

// Starts Timer2 on the first activation only. Timer2Timer activates the window again, and without
// the wPrimeira flag that activation could start the timer once more, in a loop.
bool TfViewMensagemForm::event(QEvent* e)
{
    if (e->type() == QEvent::WindowActivate && wPrimeira) {
        wPrimeira = false;
        Timer2->start();
    }
    return TForm::event(e);
}

// Turns a key into a click on a button of the current page. The same digit means different buttons
// on different pages, and on the two typing pages no digit is matched, so it goes on to the edit.
// A key that finds no button is left unchanged, apart from the digits dropped at the end.
void TfViewMensagemForm::FormKeyPress(QChar& key)
{
    QWidget* page = PageControl1->currentWidget();
    QPushButton* alvo = nullptr;
    if (key == '1') {
        if (page == tsOK) alvo = btnOK;
        else if (page == tsSIM_NAO_REIMPRIMIR)
            alvo = btnSim;
        else if (page == tsSim_Nao)
            alvo = btnSim2;
    } else if (key == '2') {
        if (page == tsSIM_NAO_REIMPRIMIR) alvo = btnNao;
        else if (page == tsSim_Nao)
            alvo = btnNao2;
    } else if (key == '3') {
        if (page == tsSIM_NAO_REIMPRIMIR) alvo = btnReimprimir;
    } else if (key == QChar('\r')) {
        // Enter is handled here only while one of the two edits has the focus; on the button pages
        // it is passed on unchanged.
        if (focusWidget() == edtOpcao) alvo = btnConfirmaOPC;
        else if (focusWidget() == edtTexto)
            alvo = btnConfirmaTexto;
    } else if (key == QChar(0x1b)) {
        // Escape answers No on the two question pages, so the caller gets mrNo and not mrCancel.
        // On the other pages it is passed on unchanged.
        if (page == tsSIM_NAO_REIMPRIMIR) alvo = btnNao;
        else if (page == tsSim_Nao)
            alvo = btnNao2;
    }
    if (alvo) {
        // Cleared before the click, so that the key that gave the answer is not used a second
        // time.
        key = QChar();
        alvo->click();
        return;
    }
    // Digits on the button pages answer nothing and type nowhere.
    if (key.isDigit() && page != tsDigiteUmaOpcao && page != tsTexto) key = QChar();
}

void TfViewMensagemForm::Timer2Timer()
{
    // Brought forward once, shortly after it first shows, in case another
    // program held the foreground.
    GravaLogTXT("Timer2Timer -  passo 01");
    // Timer2 is a repeating timer; stopping it here makes it fire once. Left running, it would
    // pull the window to the front every 30 ms.
    Timer2->stop();
    GravaLogTXT("Timer2Timer -  passo 02");
    show();
    raise();
    activateWindow();
    GravaLogTXT("Timer2Timer -  passo 03");
    GravaLogTXT("Timer2Timer -  passo 04");
}

// Counts down and then answers. With Segundos = 3 the status shows 3, the first tick shows 2, the
// second shows 1 and the third clicks, so the wait is three seconds and 0 is never shown. Only the
// OK page and the page with the reprint button are answered, with OK and Yes; on the others the
// countdown ends and the dialog goes on waiting.
void TfViewMensagemForm::Timer1Timer()
{
    GravaLogTXT("Timer1Timer passo 01");
    if (Segundos > 1) {
        GravaLogTXT("Timer1Timer passo 04");
        --Segundos;
        MostraContagem();
        GravaLogTXT("Timer1Timer passo 05");
    } else {
        // Stopped before the click, so that no further tick can answer again.
        Timer1->stop();
        GravaLogTXT("Timer1Timer passo 02");
        QWidget* page = PageControl1->currentWidget();
        if (page == tsOK) btnOK->click();
        else if (page == tsSIM_NAO_REIMPRIMIR)
            btnSim->click();
        GravaLogTXT("Timer1Timer passo 03");
    }
    GravaLogTXT("Timer1Timer passo 06");
}

// ------------------------------------------------------------ TfViewMensagem

TfViewMensagem::TfViewMensagem(const std::string& mensagem, const std::string& titulo, int tipoIcone,
                               TTipoBotoes tipoBotoes, int SegundosParaConfirmar)
    : FForm(std::make_unique<TfViewMensagemForm>(mensagem, titulo, tipoIcone, tipoBotoes, SegundosParaConfirmar))
{
}

// The comparison matters when another dialog has been stored in fViewMensagem meanwhile: that one
// must stay registered.
TfViewMensagem::~TfViewMensagem()
{
    if (fViewMensagem == this) fViewMensagem = nullptr;
}

// The form lives on after the modal loop, until this object is destroyed, so its timers must be
// stopped here. Otherwise Timer1 could click a button of a closed dialog, and Timer2 could show
// the window again if it was answered within 30 ms. The countdown starts in the constructor, not
// here, so a second call does not restart it.
TModalResult TfViewMensagem::ShowModal()
{
    const TModalResult r = FForm->ShowModal();
    FForm->Timer1->stop();
    FForm->Timer2->stop();
    return r;
}

TModalResult TfViewMensagem::ModalResult() const { return FForm->ModalResult(); }

// The -1 keeps an empty field apart from a typed 0. The text is read whichever button closed the
// dialog, so a caller must check the modal result to tell Confirma from Cancela.
int TfViewMensagem::GetOpcaoEscolhida()
{
    const std::string texto = FForm->edtOpcao->text().toStdString();
    if (texto.empty()) return -1;
    return StrToInt(texto);
}

// Returns the text untrimmed, and also after Cancela; an empty string means that the field was
// empty.
std::string TfViewMensagem::GetOpcaoEscolhidaTexto() { return FForm->edtTexto->text().toStdString(); }

void TfViewMensagem::SetOpcaoTextoCaption(const std::string& pCaption) { FForm->lbTexto->setText(q(pCaption)); }

// The number is selected so that typing replaces it: with a default of 3, Enter confirms 3, while
// typing 2 gives 2 and not 32. Call it before ShowModal, or it overwrites what the operator typed.
void TfViewMensagem::SetOpcaoDefault(int pOpcao)
{
    FForm->edtOpcao->setText(QString::number(pOpcao));
    FForm->edtOpcao->selectAll();
}
