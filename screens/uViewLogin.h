#pragma once
// The password dialog: a borderless box centred on the screen with the
// operator's code and password typed into one masked edit. Enter confirms,
// Escape gives up; it closes only when its controller says so.

#include "platform/ui/uForms.h"

#include "screens/uIViewLogin.h"

class QLabel;
class QLineEdit;

class TfViewLogin : public TForm, public IViewLogin {
    Q_OBJECT
public:
    explicit TfViewLogin(IControllerLogin& controller, QWidget* parent = nullptr);
    ~TfViewLogin() override;

    std::string getCodSenha() override;
    void Fechar() override;
    void MostrarForm() override;
    void LimparSenha() override;

    bool CanClose = false;
    QLabel* imgLogo;
    QLabel* lblTitulo;
    QLineEdit* edtCodSenha;

protected:
    void FormKeyDown(int& key, Qt::KeyboardModifiers shift) override;
    void showEvent(QShowEvent* e) override;

private:
    IControllerLogin* FController;
};
