#pragma once
// The NFC-e menu that F10 opens on an NFC-e terminal: the contingency
// screen, the voiding of numbers (supervisors only) and the notes pending
// at the tax authority. Each button is disabled while its screen runs; a
// failure goes to the application-wide handler with the button enabled
// again.

#include "platform/ui/uForms.h"

#include "screens/uControllerLogin.h"

class QPushButton;

class TfMenuNFCe : public TForm {
    Q_OBJECT
public:
    explicit TfMenuNFCe(QWidget* parent = nullptr, TCriadorViewLogin criarLogin = CriarViewLoginPadrao);

    // The button actions.
    void Contingencia();
    void Inutilizar();
    void PendentesSefaz();

    QPushButton* btnContingencia;
    QPushButton* btnInutilizar;
    QPushButton* PngBitBtn1;
    // Back to the main menu, as Escape.
    QPushButton* btnFechar;

private:
    TCriadorViewLogin FCriarLogin;
};

// The main menu's F10: creates the menu, shows it modally and frees it.
void AbrirMenuNFCe();
