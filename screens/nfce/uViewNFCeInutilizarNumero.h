#pragma once
// Voids a range of the terminal's NFC-e numbers at the tax authority, in
// the terminal's series, for numbers skipped or lost. The checks, the
// question above ten numbers and the voiding run on OK; a failure keeps the
// dialog open and is shown under "ERRO".

#include "platform/ui/uForms.h"

class QLabel;
class QLineEdit;
class QPushButton;

class TfViewNFCe_InutilizarNumero : public TForm {
    Q_OBJECT
public:
    explicit TfViewNFCe_InutilizarNumero(QWidget* parent = nullptr);

    // The OK button's handler.
    void btnOKClick();

    QLineEdit* edtInicial;
    QLineEdit* edtFinal;
    QLineEdit* edtJustificativa;
    QPushButton* btnOK;
    QPushButton* BitBtn2;

private:
    void Inutilizar();
};
