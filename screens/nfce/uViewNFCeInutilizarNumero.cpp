#include "screens/nfce/uViewNFCeInutilizarNumero.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "nfce/uBLLNFCe.h"
#include "persistence/uDMConexao.h"
#include "platform/uDialogs.h"
#include "sale/uModelCaixaPDV.h"
#include "platform/uSysUtils.h"
#include "shell/uVariaveisGlobais.h"

TfViewNFCe_InutilizarNumero::TfViewNFCe_InutilizarNumero(QWidget* parent) : TForm(parent)
{
    setObjectName("fViewNFCe_InutilizarNumero");
    setWindowTitle(QString::fromUtf8("Inutilizar Número de NFCe"));
    auto* digitos = new QRegularExpressionValidator(QRegularExpression("[0-9]*"), this);
    edtInicial = new QLineEdit(this);
    edtInicial->setObjectName("edtInicial");
    edtInicial->setValidator(digitos);
    edtFinal = new QLineEdit(this);
    edtFinal->setObjectName("edtFinal");
    edtFinal->setValidator(digitos);
    edtJustificativa = new QLineEdit(this);
    edtJustificativa->setObjectName("edtJustificativa");
    btnOK = new QPushButton("OK", this);
    btnOK->setObjectName("btnOK");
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
}

void TfViewNFCe_InutilizarNumero::btnOKClick()
{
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
    if (edtInicial->text().isEmpty()) throw Exception("Informe o número inicial!");
    if (edtFinal->text().isEmpty()) throw Exception("Informe o número Final!");
    if (edtJustificativa->text().isEmpty()) throw Exception("Informe a justificativa");
    const int inicial = StrToInt(edtInicial->text().toStdString());
    const int final_ = StrToInt(edtFinal->text().toStdString());
    if (final_ - inicial > 9) {
        const std::string pergunta = "Você irá inutilizar " + IntToStr(final_ - inicial + 1) +
                                     " números da faixa de " + IntToStr(inicial) + " até " + IntToStr(final_) +
                                     "\r\rTem certeza que deseja inutilzar essa quantidade de números?";
        if (ShowMessageBox(pergunta, "ATENÇÃO", mtWarning, mbYesNo, mbNo) != mrYes) {
            SetModalResult(mrCancel);
            return;
        }
    }
    TBLLNFCe& bll = TBLLNFCe::GetInstance(DMConexao->GetZIRADoduConnection(), DMConexao->GetLocalSatConnection());
    bll.InutilizarNumero(caixaPDV ? caixaPDV->H4_NFCE_SERIE : 0, inicial, final_,
                         edtJustificativa->text().toStdString());
    ShowMessageBox("Números inutilizados com sucesso!", "Sucesso!", mtInformation, mbOK, mbOK);
    SetModalResult(mrOk);
}
