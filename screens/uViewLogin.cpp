/*
 * Shows a password box and passes the operator's keys to the controller given at construction.
 * Enter calls ConfirmaSenha and Escape calls DesisteDeLogar; the view itself never judges the
 * password, which the controller can read with getCodSenha. CanClose is the shared state: it
 * starts false and the close query answers with it, so the box stays up until Fechar is called.
 */
#include "screens/uViewLogin.h"

#include "platform/uDialogs.h"
#include "platform/ui/uApplicationErrors.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

namespace {
// Each typed character shows as "*", whatever the platform's own mask.
class TEstiloSenha : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == QStyle::SH_LineEdit_PasswordCharacter) return '*';
        // No delay: a typed character is masked at once instead of showing for a moment.
        if (hint == QStyle::SH_LineEdit_PasswordMaskDelay) return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};
}  // namespace

TfViewLogin::TfViewLogin(IControllerLogin& controller, QWidget* parent) : TForm(parent), FController(&controller)
{
    setWindowTitle("Login");
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setObjectName("fViewLogin");
    setStyleSheet("TfViewLogin { background: #1f3b5a; border: 2px solid #0d2033; }"
                  "QLabel { color: white; }"
                  "QLineEdit { font-size: 22px; padding: 4px; }");

    imgLogo = new QLabel(this);
    imgLogo->setObjectName("imgLogo");
    imgLogo->setPixmap(style()->standardIcon(QStyle::SP_DialogApplyButton).pixmap(64, 64));
    imgLogo->setAlignment(Qt::AlignCenter);

    lblTitulo = new QLabel("Senha do operador de caixa", this);
    lblTitulo->setObjectName("lblTitulo");
    QFont f = lblTitulo->font();
    f.setPointSize(14);
    f.setBold(true);
    lblTitulo->setFont(f);

    edtCodSenha = new QLineEdit(this);
    edtCodSenha->setObjectName("edtCodSenha");
    auto* estilo = new TEstiloSenha();
    // QWidget::setStyle does not take ownership, so the dialog is made the parent and deletes the
    // style.
    estilo->setParent(this);
    edtCodSenha->setStyle(estilo);
    edtCodSenha->setEchoMode(QLineEdit::Password);

    auto* direita = new QVBoxLayout;
    direita->addWidget(lblTitulo);
    direita->addWidget(edtCodSenha);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(16);
    layout->addWidget(imgLogo);
    layout->addLayout(direita);
    resize(460, 130);

    // The lambda reads the flag at the moment of closing, not its value now.
    OnCloseQuery = [this] { return CanClose; };
}

TfViewLogin::~TfViewLogin() = default;

std::string TfViewLogin::getCodSenha() { return edtCodSenha->text().toStdString(); }

void TfViewLogin::Fechar()
{
    // Set before the modal result, so that a close query that follows it already finds permission.
    CanClose = true;
    SetModalResult(mrOk);
}

void TfViewLogin::MostrarForm() { ShowModal(); }

void TfViewLogin::LimparSenha() { edtCodSenha->clear(); }

void TfViewLogin::FormKeyDown(int& key, Qt::KeyboardModifiers shift)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // Zeroed before the controller runs, so the caller gets no key back even when
        // ConfirmaSenha raises.
        key = 0;
        try {
            FController->ConfirmaSenha();
        } catch (...) {
            bool silencioso = false;
            const std::string msg = ApplicationExceptionMessage(std::current_exception(), silencioso);
            // The message call may mark an exception as silent, and then no box is shown.
            if (!silencioso) ShowMessageBox(msg, "ERRO", mtError, mbOK, mbOK);
            // After a failed attempt the operator can type again, unless closing was already
            // allowed.
            if (!CanClose) edtCodSenha->setFocus();
        }
    } else if (key == Qt::Key_Escape) {
        key = 0;
        FController->DesisteDeLogar();
    } else {
        TForm::FormKeyDown(key, shift);
    }
}

void TfViewLogin::showEvent(QShowEvent* e)
{
    TForm::showEvent(e);
    // A 460 x 130 box on a free area of 1920 x 1080 at the origin goes to 959 - 229 = 730, 539 -
    // 64 = 475.
    if (QScreen* tela = screen() ? screen() : QGuiApplication::primaryScreen())
        move(tela->availableGeometry().center() - rect().center());
    edtCodSenha->setFocus();
}
