/*
 * Asks for a first number, a last number and a justification, and voids that range of NFC-e
 * numbers. OK runs Inutilizar, which throws for a missing box or a failed call; btnOKClick shows
 * the message and leaves the dialog open with its values for another try. Success closes it with
 * mrOk. The series is not typed but taken from the terminal row.
 */
#include "screens/nfce/uViewNFCeInutilizarNumero.h"

#include "platform/uDialogs.h"
#include "platform/uSysUtils.h"

#include "persistence/uDMConexao.h"

#include "shell/uVariaveisGlobais.h"

#include "sale/uModelCaixaPDV.h"

#include "nfce/uBLLNFCe.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfViewNFCe_InutilizarNumero::TfViewNFCe_InutilizarNumero(QWidget* parent) : TForm(parent)
{
    setObjectName("fViewNFCe_InutilizarNumero");
    setWindowTitle(QString::fromUtf8("Inutilizar Número de NFCe"));
    edtInicial = new QLineEdit(this);
    edtInicial->setObjectName("edtInicial");
    SoDigitos(edtInicial);
    edtFinal = new QLineEdit(this);
    edtFinal->setObjectName("edtFinal");
    SoDigitos(edtFinal);
    edtJustificativa = new QLineEdit(this);
    edtJustificativa->setObjectName("edtJustificativa");
    // Enter walks the boxes and stops on OK: a voided range cannot be
    // undone, so it is pressed by an Enter of its own.
    btnOK = new QPushButton("OK (Enter)", this);
    btnOK->setObjectName("btnOK");
    btnOK->setDefault(true);
    BitBtn2 = new QPushButton("Cancelar", this);
    BitBtn2->setObjectName("BitBtn2");

    auto* campos = new QFormLayout;
    campos->addRow(QString::fromUtf8("Número Inicial:"), edtInicial);
    campos->addRow(QString::fromUtf8("Número Final:"), edtFinal);
    campos->addRow("Justificativa:", edtJustificativa);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch(1);
    botoes->addWidget(btnOK);
    botoes->addWidget(BitBtn2);
    auto* raiz = new QVBoxLayout(this);
    raiz->addLayout(campos);
    raiz->addLayout(botoes);
    resize(420, 170);

    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
    TeclaDoBotao(BitBtn2, Qt::Key_Escape);
    SetEnterMudaDeCaixa(btnOK);
}

void TfViewNFCe_InutilizarNumero::btnOKClick()
{
    // Keeps a second press from starting the same voiding while the first one runs.
    btnOK->setEnabled(false);
    try {
        Inutilizar();
    } catch (const std::exception& e) {
        // The dialog stays open.
        ShowMessageBox(e.what(), "ERRO", mtError, mbOK, mbOK);
    }
    btnOK->setEnabled(true);
}

void TfViewNFCe_InutilizarNumero::Inutilizar()
{
    // The boxes are checked in the order shown, and the first empty one stops the rest.
    if (edtInicial->text().isEmpty()) throw Exception("Informe o número inicial!");
    if (edtFinal->text().isEmpty()) throw Exception("Informe o número Final!");
    if (edtJustificativa->text().isEmpty()) throw Exception("Informe a justificativa");
    const int inicial = StrToInt(edtInicial->text().toStdString());
    const int final_ = StrToInt(edtFinal->text().toStdString());
    // The question is for ranges of more than ten numbers: 1 to 10 differs by 9 and goes straight
    // on, while 1 to 11 differs by 10 and asks about 11 numbers.
    if (final_ - inicial > 9) {
        const std::string pergunta = "Você irá inutilizar " + IntToStr(final_ - inicial + 1) + " números da faixa de " +
                                     IntToStr(inicial) + " até " + IntToStr(final_) +
                                     "\r\rTem certeza que deseja inutilzar essa quantidade de números?";
        if (ShowMessageBox(pergunta, "ATENÇÃO", mtWarning, mbYesNo, mbNo) != mrYes) {
            // Refusing the question closes the whole dialog as cancelled, with nothing voided, and
            // does not lead back to the boxes.
            SetModalResult(mrCancel);
            return;
        }
    }
    TBLLNFCe& bll = TBLLNFCe::GetInstance(DMConexao->GetZIRADoduConnection(), DMConexao->GetLocalSatConnection());
    bll.InutilizarNumero(caixaPDV ? caixaPDV->H4_NFCE_SERIE : 0, inicial, final_,
                         edtJustificativa->text().toStdString());
    // Reached only when the call above did not throw; a failure goes to btnOKClick and the dialog
    // stays open.
    ShowMessageBox("Números inutilizados com sucesso!", "Sucesso!", mtInformation, mbOK, mbOK);
    SetModalResult(mrOk);
}
