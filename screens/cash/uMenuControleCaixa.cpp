/*
 * Draws the cash-control menu and routes clicks and function keys to the same member functions.
 * The constructor builds the widgets, fills them from the global configuration, obtains the
 * authorised user and only then starts observing that configuration. Later notices arrive through
 * UpdateConfig, which rewrites the labels and switches the buttons between the open and closed
 * state. Actions that need a user borrow the one the form owns, so they rely on the authorisation
 * made in the constructor. Observation must end before the form dies, which done and the
 * destructor both see to.
 */
#include "screens/cash/uMenuControleCaixa.h"

#include "platform/uDateUtils.h"
#include "platform/uSysUtils.h"
#include "platform/ui/uApplicationErrors.h"

#include "shell/uVariaveisGlobais.h"

#include "sale/uIImpressoraProxy.h"
#include "sale/uModelCaixaPDV.h"
#include "sale/uModelUsuario.h"

#include "screens/cash/uControllerAberturaCaixaControle.h"
#include "screens/cash/uControllerExtratoCaixa.h"
#include "screens/cash/uControllerFechamentoCaixaControle.h"
#include "screens/cash/uControllerRetiradaCaixaControle.h"
#include "screens/cash/uControllerSuprimentoCaixaControle.h"
#include "screens/cash/uTelaCaixa.h"
#include "screens/uAutorizacaoSupervisor.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <iterator>

namespace {
QString q(const std::string& s) { return QString::fromStdString(s); }

QPushButton* BotaoMenu(QWidget* pai, const char* nome, const char* texto, QStyle::StandardPixmap icone)
{
    auto* b = new QPushButton(pai->style()->standardIcon(icone), QString::fromUtf8(texto), pai);
    b->setObjectName(nome);
    // With auto-default off, Qt does not promote the focused button to the dialog's default, so
    // Enter does not press it that way.
    b->setAutoDefault(false);
    b->setMinimumSize(150, 48);
    b->setIconSize(QSize(24, 24));
    return b;
}
}  // namespace

TfMenuControleCaixa::TfMenuControleCaixa(QWidget* parent) : TForm(parent)
{
    setObjectName("fMenuControleCaixa");
    setWindowTitle("Controle de caixa");
    SetKeyPreview(true);

    lbControleAbertura = TelaCaixa::Valor(this, "lbControleAbertura");
    lbSituacao = TelaCaixa::Valor(this, "lbSituacao");
    lbOperador = TelaCaixa::Valor(this, "lbOperador");
    lbNRCaixa = TelaCaixa::Valor(this, "lbNRCaixa");
    lbIdentificacao = TelaCaixa::Valor(this, "lbIdentificacao");

    btnAbrir = BotaoMenu(this, "btnAbrir", "F2 - Abrir CX", QStyle::SP_DialogOpenButton);
    btnSuprimento = BotaoMenu(this, "btnSuprimento", "F3 - Suprimento", QStyle::SP_ArrowDown);
    btnRetira = BotaoMenu(this, "btnRetira", "F4 - Retirada", QStyle::SP_ArrowUp);
    btnFechar = BotaoMenu(this, "btnFechar", "F5 - Fechar CX", QStyle::SP_DialogCloseButton);
    btnExtrato = BotaoMenu(this, "btnExtrato", "F6 - Extrato", QStyle::SP_FileDialogDetailedView);
    btnGaveta = BotaoMenu(this, "btnGaveta", "F7 - Gaveta", QStyle::SP_DriveHDIcon);

    auto* info = new QGridLayout;
    info->addWidget(TelaCaixa::Rotulo(this, "Controle de abertura:"), 0, 0);
    info->addWidget(lbControleAbertura, 0, 1);
    info->addWidget(lbSituacao, 0, 2);
    info->addWidget(TelaCaixa::Rotulo(this, "Operador do Caixa:"), 1, 0);
    info->addWidget(lbOperador, 1, 1, 1, 2);
    info->addWidget(TelaCaixa::Rotulo(this, "Identificação do Caixa:"), 2, 0);
    info->addWidget(lbNRCaixa, 2, 1);
    info->addWidget(lbIdentificacao, 2, 2);
    info->setColumnStretch(2, 1);

    auto* botoes = new QGridLayout;
    QPushButton* ordem[] = {btnAbrir, btnSuprimento, btnRetira, btnFechar, btnExtrato, btnGaveta};
    // Three buttons per row: index 4, btnExtrato, lands in row 1, column 1. The same array drives
    // the tab order below, so reordering it changes both.
    for (int i = 0; i < 6; ++i) botoes->addWidget(ordem[i], i / 3, i % 3);
    for (int i = 1; i < 6; ++i) setTabOrder(ordem[i - 1], ordem[i]);

    auto* raiz = new QVBoxLayout(this);
    raiz->addWidget(TelaCaixa::Titulo(this, "Controle de caixa"));
    raiz->addLayout(info);
    raiz->addLayout(botoes);
    resize(560, 300);

    // The member pointer is captured by value because the slot outlives this constructor.
    // Protegido stands between the action and Qt, since an exception must not travel out of a slot
    // into the event loop.
    auto ligar = [this](QPushButton* b, void (TfMenuControleCaixa::*acao)()) {
        connect(b, &QPushButton::clicked, this, [this, acao] { Protegido([&] { (this->*acao)(); }); });
    };
    ligar(btnAbrir, &TfMenuControleCaixa::AbrirCaixa);
    ligar(btnSuprimento, &TfMenuControleCaixa::Suprimento);
    ligar(btnRetira, &TfMenuControleCaixa::Retirada);
    ligar(btnFechar, &TfMenuControleCaixa::FecharCaixa);
    ligar(btnExtrato, &TfMenuControleCaixa::Extrato);
    ligar(btnGaveta, &TfMenuControleCaixa::Gaveta);

    // FSupervisor is still null here, so this pass fills the session and terminal labels and
    // leaves the operator blank; the second call, after the authorisation, adds the name.
    UpdateConfig();
    // May raise, which abandons the construction. The destructor does not run for a half-built
    // object, so registering as an observer before this point would leave the configuration
    // holding a dangling pointer.
    FSupervisor =
        ExigirAutorizacao(rsSupervisorOuOperadorLogado, "Operações de caixa, somente para usuários supervisor");
    UpdateConfig();
    Observar(true);
}

// Covers a form destroyed without passing through done; after a normal close the call finds
// nothing to undo.
TfMenuControleCaixa::~TfMenuControleCaixa() { Observar(false); }

void TfMenuControleCaixa::Observar(bool ligado)
{
    // Repeated calls in the same state do nothing, so the form is never registered twice or
    // removed twice. Without a configuration the flag stays as it was.
    if (ligado == FObservando || !configuracao) return;
    if (ligado) configuracao->RegisterObserver(this);
    else
        configuracao->RemoveObserver(this);
    FObservando = ligado;
}

void TfMenuControleCaixa::done(int result)
{
    TForm::done(result);
    // The form can still be visible if the base did not close it, and then it must go on following
    // the configuration. Only the constructor registers, so every new showing takes a new form, as
    // AbrirMenuControleCaixa does.
    if (!isVisible()) Observar(false);
}

void TfMenuControleCaixa::UpdateConfig()
{
    // A missing configuration counts as a closed cash: no session and aberto false.
    const TCaixaControle* sessao = configuracao ? configuracao->CaixaControle() : nullptr;
    const bool aberto = configuracao && configuracao->CaixaAberto;
    // The session is dereferenced below, so the open flag alone is not enough to show its number
    // and opening time.
    if (aberto && sessao) {
        lbControleAbertura->setText(QString::number(sessao->S1_ID));
        // In this format "nn" stands for minutes, giving for example "Caixa aberto em 05/03/2024
        // 08:30".
        lbSituacao->setText(q("Caixa aberto em " + FormatDateTime("DD/MM/YYYY", sessao->S1_DATA_ABERTURA) + " " +
                              FormatDateTime("hh:nn", sessao->S1_HORA_ABERTURA)));
    } else {
        lbControleAbertura->clear();
        lbSituacao->setText("Caixa Fechado");
    }
    if (FSupervisor) lbOperador->setText(q(FSupervisor->USUNAME));
    if (caixaPDV) {
        // Pads the terminal number to two digits: 3 shows as "03".
        lbNRCaixa->setText(q(FormatFloat("00", caixaPDV->NrCaixa)));
        lbIdentificacao->setText(q(caixaPDV->Identificacao));
    }
    // Opening is offered only while closed and the session operations only while open; the drawer
    // does not depend on the session.
    btnAbrir->setEnabled(!aberto);
    for (QPushButton* b : {btnFechar, btnSuprimento, btnRetira, btnExtrato}) b->setEnabled(aberto);
    btnGaveta->setEnabled(true);
}

// Constructing the controller is the whole operation; the local object is gone when the method
// returns. The user is passed by reference and stays owned by the menu, which outlives the
// controller. Supply, withdrawal and closing follow the same pattern.
void TfMenuControleCaixa::AbrirCaixa() { TControllerAberturaCaixaControle abertura(*FSupervisor); }

void TfMenuControleCaixa::Suprimento() { TControllerSuprimentoCaixaControle suprimento(*FSupervisor); }

void TfMenuControleCaixa::Retirada() { TControllerRetiradaCaixaControle retirada(*FSupervisor); }

void TfMenuControleCaixa::FecharCaixa() { TControllerFechamentoCaixaControle fechamento(*FSupervisor); }

void TfMenuControleCaixa::Extrato() { TControllerExtratoCaixa extrato; }

void TfMenuControleCaixa::Gaveta()
{
    if (!impressoraProxy) throw Exception("Impressora não instalada");
    impressoraProxy->AbrirGaveta();
}

void TfMenuControleCaixa::FormKeyDown(int& key, Qt::KeyboardModifiers shift)
{
    // The switch only selects the action, so clearing the key and guarding against errors are
    // written once. Modifiers are not examined for F2 to F7; other keys reach the base class
    // unchanged.
    void (TfMenuControleCaixa::*acao)() = nullptr;
    switch (key) {
    case Qt::Key_F2: acao = &TfMenuControleCaixa::AbrirCaixa; break;
    case Qt::Key_F3: acao = &TfMenuControleCaixa::Suprimento; break;
    case Qt::Key_F4: acao = &TfMenuControleCaixa::Retirada; break;
    case Qt::Key_F5: acao = &TfMenuControleCaixa::FecharCaixa; break;
    case Qt::Key_F6: acao = &TfMenuControleCaixa::Extrato; break;
    case Qt::Key_F7: acao = &TfMenuControleCaixa::Gaveta; break;
    default: TForm::FormKeyDown(key, shift); return;
    }
    // Cleared before the action runs, so the key is already marked as consumed whatever the action
    // does, including opening a modal screen.
    key = 0;
    // The button's action, enabled or not: the screen has its own checks.
    Protegido([&] { (this->*acao)(); });
}

void TfMenuControleCaixa::FormKeyPress(QChar& key)
{
    // 0x1b is the Escape character; the null QChar marks it as consumed before the modal result
    // ends the form.
    if (key == QChar(0x1b)) {
        key = QChar();
        SetModalResult(mrCancel);
    } else {
        TForm::FormKeyPress(key);
    }
}

void AbrirMenuControleCaixa()
{
    // A refused or abandoned authorisation leaves this line as an exception, so the menu is never
    // shown without a user.
    auto menu = std::make_unique<TfMenuControleCaixa>();
    menu->ShowModal();
}
