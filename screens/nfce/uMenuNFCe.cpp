/*
 * Builds the NFC-e menu and runs a modal screen for each of its three commands. A click passes
 * through Clique, which holds the button disabled while the action builds its screen, waits for it
 * to close and frees it. The login factory given to the constructor is kept and handed to the
 * actions, so one replacement serves every supervisor check started from here.
 */
#include "screens/nfce/uMenuNFCe.h"

#include "platform/ui/uApplicationErrors.h"

#include "sale/uModelUsuario.h"

#include "screens/nfce/uControllerNFCeContingencia.h"
#include "screens/nfce/uNFCePendenteSefaz.h"
#include "screens/nfce/uViewNFCeInutilizarNumero.h"
#include "screens/uAutorizacaoSupervisor.h"

#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <memory>

namespace {

QPushButton* Botao(QWidget* pai, const char* nome, const char* texto, QStyle::StandardPixmap icone)
{
    auto* b = new QPushButton(pai->style()->standardIcon(icone), QString::fromUtf8(texto), pai);
    b->setObjectName(nome);
    b->setAutoDefault(false);
    b->setMinimumSize(220, 48);
    b->setIconSize(QSize(24, 24));
    return b;
}

// Disables the button for the length of the action, enables it again on
// every path; the failure goes to the application's handler.
void Clique(QPushButton* botao, const std::function<void()>& acao)
{
    botao->setEnabled(false);
    // The line below relies on Protegido returning even when acao throws; an exception let through
    // here would leave the button disabled.
    Protegido(acao);
    botao->setEnabled(true);
}

}  // namespace

TfMenuNFCe::TfMenuNFCe(QWidget* parent, TCriadorViewLogin criarLogin)
    : TForm(parent), FCriarLogin(std::move(criarLogin))
{
    setObjectName("fMenuNFCe");
    setWindowTitle("NFCe");
    SetKeyPreview(true);
    btnContingencia = Botao(this, "btnContingencia", "Contingência", QStyle::SP_MessageBoxWarning);
    btnInutilizar = Botao(this, "btnInutilizar", "Inutilizar Números", QStyle::SP_DialogDiscardButton);
    PngBitBtn1 = Botao(this, "PngBitBtn1", "NFe Pendentes Sefaz", QStyle::SP_FileDialogDetailedView);
    btnFechar = Botao(this, "btnFechar", "Fechar", QStyle::SP_DialogCloseButton);
    auto* raiz = new QVBoxLayout(this);
    for (QPushButton* b : {btnContingencia, btnInutilizar, PngBitBtn1, btnFechar}) raiz->addWidget(b);
    TeclaDoBotao(btnContingencia, Qt::Key_F2);
    TeclaDoBotao(btnInutilizar, Qt::Key_F3);
    TeclaDoBotao(PngBitBtn1, Qt::Key_F4);
    TeclaDoBotao(btnFechar, Qt::Key_Escape);
    connect(btnFechar, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
    connect(btnContingencia, &QPushButton::clicked, this,
            [this] { Clique(btnContingencia, [this] { Contingencia(); }); });
    connect(btnInutilizar, &QPushButton::clicked, this, [this] { Clique(btnInutilizar, [this] { Inutilizar(); }); });
    connect(PngBitBtn1, &QPushButton::clicked, this, [this] { Clique(PngBitBtn1, [this] { PendentesSefaz(); }); });
}

void TfMenuNFCe::Contingencia()
{
    // The constructor does all the work, login included, and returns once the screen has closed,
    // so the object is needed no longer than this line.
    TControllerNFCeContingencia controller(CriarViewNFCeContingenciaPadrao, FCriarLogin);
}

void TfMenuNFCe::Inutilizar()
{
    // Giving the authorisation up is a silent abort.
    ExigirAutorizacao(rsSomenteSupervisor, "Operação somente para usuários supervisor", FCriarLogin);
    // The dialog asks for no supervisor itself, so the check above has to come first. It has both
    // a parent and a unique_ptr: the pointer deletes it first, and Qt then takes it off the
    // parent's children, so it is not freed twice.
    auto dialogo = std::make_unique<TfViewNFCe_InutilizarNumero>(this);
    dialogo->ShowModal();
}

void TfMenuNFCe::PendentesSefaz()
{
    // Opening the list needs no supervisor. The factory is passed on because that screen asks for
    // one before voiding.
    auto tela = std::make_unique<TfNFCePendenteSefaz>(this, FCriarLogin);
    tela->ShowModal();
}

void AbrirMenuNFCe()
{
    auto menu = std::make_unique<TfMenuNFCe>();
    menu->ShowModal();
}
