/*
 * Shows the reference, description and error text of one failed order item in read-only boxes. The
 * constructor does all the reading, from the row that is current in the dataset at that moment,
 * and lays out the form. Afterwards the form only waits to be closed, which ends it with mrCancel
 * from Escape and mrOk from the button.
 */
#include "screens/orders/uViewBuscaPedido_ErroItem.h"

#include "platform/db/uClientDataSet.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

TfViewBuscaPedido_ErroItem::TfViewBuscaPedido_ErroItem(const TClientDataSet& pItens, QWidget* parent) : TForm(parent)
{
    setObjectName("fViewBuscaPedido_ErroItem");
    setWindowTitle("ERRO");
    SetKeyPreview(true);
    auto texto = [](const std::string& s) { return QString::fromStdString(s); };
    // Each text is copied into its box, so the dataset is not needed after the constructor. It
    // must be open on the wanted row when passed in.
    edtReferencia = new QLineEdit(texto(pItens.FieldByName("ProRef").AsString()), this);
    edtReferencia->setObjectName("edtReferencia");
    edtDescricao = new QLineEdit(texto(pItens.FieldByName("ProNome").AsString()), this);
    edtDescricao->setObjectName("edtDescricao");
    mmErro = new QPlainTextEdit(texto(pItens.FieldByName("OBS").AsString()), this);
    mmErro->setObjectName("mmErro");
    QFont vermelho = mmErro->font();
    vermelho.setBold(true);
    mmErro->setFont(vermelho);
    mmErro->setStyleSheet("color: red;");
    for (QLineEdit* e : {edtReferencia, edtDescricao}) e->setReadOnly(true);
    // Read-only rather than disabled, so a long error text can still be scrolled and selected.
    mmErro->setReadOnly(true);
    lblDica = new QLabel("*Após corrigir o erro no sistema, volte a tela anterior e aperte F5 para atualizar o pedido.",
                         this);
    lblDica->setWordWrap(true);
    btnFechar = new QPushButton("&Fechar (Esc)", this);
    btnFechar->setObjectName("btnFechar");
    btnFechar->setAutoDefault(true);

    auto* grade = new QGridLayout(this);
    grade->addWidget(new QLabel("Referência", this), 0, 0);
    grade->addWidget(edtReferencia, 0, 1);
    grade->addWidget(new QLabel("Descrição", this), 1, 0);
    grade->addWidget(edtDescricao, 1, 1);
    grade->addWidget(mmErro, 2, 0, 1, 2);
    grade->addWidget(lblDica, 3, 0, 1, 2);
    grade->addWidget(btnFechar, 4, 1, Qt::AlignRight);
    resize(520, 300);
    connect(btnFechar, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
}

void TfViewBuscaPedido_ErroItem::FormKeyPress(QChar& key)
{
    if (key == QChar(0x1b)) {
        key = QChar();
        SetModalResult(mrCancel);
        return;
    }
    TForm::FormKeyPress(key);
}
