#pragma once
// The price-check screen: a borderless window centred on the screen with
// the box for the barcode or the quantity and, in large letters, the
// product's description, the quantity times the unit price and the item's
// value. Enter reads the barcode, "*" or "X" takes the box as the quantity,
// F5 opens the product search and Escape closes.

#include "platform/ui/uForms.h"

#include "screens/sale/uIViewConsultaPreco.h"

class QLabel;
class QLineEdit;

class TfViewConsultaPreco : public TForm, public IViewConsultaPreco {
    Q_OBJECT
public:
    explicit TfViewConsultaPreco(IControllerConsultaPreco& controller, QWidget* parent = nullptr);
    ~TfViewConsultaPreco() override;

    void Limpar() override;
    void SetItemConsultado(TVendaItem* pItem) override;
    std::string GetCommandText() override;
    void SetCommandText(const std::string& pTexto) override;
    void MostrarForm() override;

    QLabel* lblCodigo;
    QLineEdit* edCampoPrincipal;
    QLabel* lblDescricao;
    QLabel* edDescr;
    QLabel* lblQtde;
    QLabel* edQtde;
    QLabel* lblTotal;
    QLabel* edPrTot;

protected:
    void FormKeyPress(QChar& key) override;
    void FormKeyUp(int& key, Qt::KeyboardModifiers shift) override;
    void showEvent(QShowEvent* e) override;

private:
    IControllerConsultaPreco& FController;
};
