/*
 * Asks for the consumer's document and name in two boxes and leaves the answer in public members.
 * The caller fills the boxes, shows the form modally and reads OK afterwards. FormKeyPress steers
 * it: Enter checks the document, moves from the first box to the second and confirms there, while
 * Escape gives up. Both ways out set OK and wCANCLOSE before the modal result.
 */
#include "screens/sale/uTelaNomeCpf.h"

#include "platform/uSysUtils.h"

#include "shell/uFuncoesUteis.h"
#include "shell/ui/uSmartEdit.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

TfTelaNomeCpf::TfTelaNomeCpf(QWidget* parent) : TForm(parent)
{
    setObjectName("fTelaNomeCpf");
    setWindowTitle("Nome e CPF");
    SetKeyPreview(true);

    lblCLICGC = new QLabel("CPF ou CNPJ", this);
    edtCLICGC = new TSmartEdit(this);
    edtCLICGC->setObjectName("edtCLICGC");
    lblCLINOME = new QLabel("Nome", this);
    edtCLINOME = new TSmartEdit(this);
    edtCLINOME->setObjectName("edtCLINOME");
    edtCLINOME->SetCharCase(ecUpperCase);
    edtCLINOME->SetMaxLength(TamanhoNomeConsumidor);

    auto* raiz = new QVBoxLayout(this);
    raiz->addWidget(lblCLICGC);
    raiz->addWidget(edtCLICGC);
    raiz->addWidget(lblCLINOME);
    raiz->addWidget(edtCLINOME);
    raiz->addStretch(1);
    resize(360, 150);

    // Read anew at each close question, so closing is refused until FormKeyPress has raised the
    // flag.
    OnCloseQuery = [this] { return wCANCLOSE; };
}

TfTelaNomeCpf::~TfTelaNomeCpf() = default;

void TfTelaNomeCpf::showEvent(QShowEvent* e)
{
    TForm::showEvent(e);
    edtCLICGC->SetFocus();
}

void TfTelaNomeCpf::FormKeyPress(QChar& key)
{
    if (key == '\r') {
        key = QChar();
        // Runs on the Enter of either box, so a document changed after moving on to the name is
        // checked again. The throw comes before any flag changes and leaves the dialog open with
        // its texts.
        if (!ValidaCpfCgc(edtCLICGC->Text())) throw Exception("CPF/CNPJ Inválido");
        // From the document to the name, then closed: a name typed after the
        // document's Enter belongs to this dialog, not to the sale screen
        // behind it, where its letters would run as commands.
        if (edtCLICGC->Edit()->hasFocus()) {
            edtCLINOME->SetFocus();
            edtCLINOME->SelectAll();
            return;
        }
        OK = true;
        wCANCLOSE = true;
        SetModalResult(mrOk);
    } else if (key == QChar(0x1b)) {
        key = QChar();
        OK = false;
        wCANCLOSE = true;
        SetModalResult(mrCancel);
    } else {
        TForm::FormKeyPress(key);
    }
}
