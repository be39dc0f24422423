#pragma once
// Base of every form of the program: a dialog window that previews the keys
// typed into any of its controls (function keys, Escape and Enter reach the
// form first), runs modally and closes only when its owner allows it.
// A checkout runs without a window manager: the form places itself. A
// full-screen form takes the whole primary screen without a border; any
// other form is kept inside its screen (never larger, never off its edges).

#include "platform/uDialogs.h"

#include <QDialog>
#include <QPointer>

#include <functional>
#include <vector>

class QAbstractButton;
class QKeyEvent;
class QLineEdit;

class TForm : public QDialog {
    Q_OBJECT
public:
    explicit TForm(QWidget* parent = nullptr);
    ~TForm() override;

    bool KeyPreview() const { return FKeyPreview; }
    void SetKeyPreview(bool on) { FKeyPreview = on; }

    // Borderless and as large as the primary screen, with or without a
    // window manager.
    void SetTelaCheia(bool on);
    bool TelaCheia() const { return FTelaCheia; }
    // Puts the form where it belongs on its screen (done on every show).
    void AjustarATela();

    // A key (without modifiers) that presses the button from anywhere on
    // the form, shown after its caption as "Extrair Logs (F2)". A button on
    // a tab page that is not shown brings its page forward first; a
    // disabled or hidden button ignores its key.
    void TeclaDoBotao(QAbstractButton* botao, int key);
    // Presses the button of the key; true when there was one to press.
    bool PressionarBotaoDaTecla(int key);

    // A dialog filled by keys: Enter in a box (edit, list, check box) that
    // the form's handlers leave alone moves to the next box in tab order,
    // and from the last box to the default button, which a further Enter
    // presses. A focused button takes Enter itself.
    void SetEnterMudaDeCaixa(QAbstractButton* botaoPadrao);
    // Moves as Enter does from the focused box; true when the focus moved.
    bool ProximaCaixa();
    // The box takes digits only and refuses any other character aloud: a
    // beep and the notice "Somente números" beside it, never a key dropped
    // without a sign.
    void SoDigitos(QLineEdit* caixa);
    // How many characters the digits-only boxes refused (the notice's count).
    int TeclasRecusadas() const { return FTeclasRecusadas; }

    // Handlers a controller hooks. A key handler consumes the key by setting
    // it to 0; a character handler may also change the character. Enter comes
    // as '\r', Escape as '\x1b', Backspace as '\b'.
    std::function<void(int& key, Qt::KeyboardModifiers shift)> OnKeyDown;
    std::function<void(QChar& key)> OnKeyPress;
    // The release of a key (function keys act here); consumed by setting it
    // to 0. Auto-repeated releases are not reported.
    std::function<void(int& key, Qt::KeyboardModifiers shift)> OnKeyUp;
    // Asked before the form closes; false keeps it open.
    std::function<bool()> OnCloseQuery;

    // Shows the form modally and returns how it was closed (closing the
    // window answers mrCancel).
    TModalResult ShowModal();
    // Closes the form with the result, when it may close; a refused close
    // leaves the result at mrNone.
    void SetModalResult(TModalResult result);
    TModalResult ModalResult() const { return FModalResult; }

    // Called by the application object for every key press aimed at this
    // form or one of its controls; true when the form consumed it.
    bool PreviewKey(QKeyEvent* event, QWidget* target);
    // The same for every key release; true when the form consumed it.
    bool PreviewKeyUp(QKeyEvent* event);

    void accept() override;
    void reject() override;
    void done(int result) override;

protected:
    virtual void FormKeyDown(int& key, Qt::KeyboardModifiers shift);
    virtual void FormKeyPress(QChar& key);
    virtual void FormKeyUp(int& key, Qt::KeyboardModifiers shift);
    virtual bool CanClose();
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    bool FKeyPreview = true;
    bool FTelaCheia = false;
    std::vector<std::pair<int, QPointer<QAbstractButton>>> FTeclasBotoes;
    bool FInPreview = false;
    bool FEnterMudaDeCaixa = false;
    QPointer<QAbstractButton> FBotaoPadrao;
    std::vector<QPointer<QLineEdit>> FCaixasDigitos;
    int FTeclasRecusadas = 0;
    TModalResult FModalResult = mrNone;
};
