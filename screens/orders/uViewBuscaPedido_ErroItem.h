#pragma once
// Why one item of an order failed the sale rules: its reference,
// description and error text, read from the item list's current row.
// Escape or "&Fechar" closes it.

#include "platform/ui/uForms.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TClientDataSet;

class TfViewBuscaPedido_ErroItem : public TForm {
    Q_OBJECT
public:
    // Reads ProRef, ProNome and OBS of the list's current row.
    explicit TfViewBuscaPedido_ErroItem(const TClientDataSet& pItens, QWidget* parent = nullptr);

    QLineEdit* edtReferencia;
    QLineEdit* edtDescricao;
    QPlainTextEdit* mmErro;
    QLabel* lblDica;
    QPushButton* btnFechar;

protected:
    void FormKeyPress(QChar& key) override;
};
