#pragma once
// The item-discount dialog of the sale screen: the operator types an item's
// sequence, sees its value, types the discount in reais and confirms. The
// sale and its business object are lent by the sale screen; the discount
// goes through the sale logic, which saves the sale and tells its
// observers. Enter moves to the next control, Escape cancels.

#include "platform/ui/uForms.h"

class QGroupBox;
class QLabel;
class QPushButton;
class TBLLVenda;
class TSmartEdit;
class TVenda;
class TVendaItem;

class TfDescontoNoItem : public TForm {
    Q_OBJECT
public:
    TfDescontoNoItem(TVenda* pVenda, TBLLVenda* pBLL, QWidget* parent = nullptr);
    ~TfDescontoNoItem() override;

    // The item chosen; nullptr while none is.
    TVendaItem* Item() const { return FItem; }

    QLabel* lblNumero;
    TSmartEdit* edtPesquisa;
    QLabel* lblItem;
    QLabel* lblValor;
    QLabel* lblValorFinal;
    QGroupBox* grpDesconto;
    QLabel* lblRS;
    TSmartEdit* edtValor;
    QPushButton* btnCancelar;
    QPushButton* btnConfirmar;

    // "Confirmar": applies the discount to the chosen item and closes; the
    // sale logic's refusal is raised and the dialog stays.
    void Confirmar();

protected:
    void FormKeyPress(QChar& key) override;
    void showEvent(QShowEvent* e) override;

private:
    void ProcurarItem();
    void MostrarNada();
    void ValorMudou();

    TVenda* FVenda;
    TBLLVenda* FBLLVenda;
    TVendaItem* FItem = nullptr;
};
