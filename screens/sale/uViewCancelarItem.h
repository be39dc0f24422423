#pragma once
// The list of the sale's items for cancelling one: the items still sold,
// newest first, a box for the item's sequence that moves the list, and the
// buttons to go back and to confirm. Enter confirms, Escape goes back; the
// dialog closes only through its controller.

#include "platform/ui/uForms.h"

#include "screens/sale/uIViewCancelarItem.h"

#include <memory>

class QLabel;
class QPushButton;
class TClientDataSet;
class TDBGrid;
class TSmartEdit;

class TfViewCancelarItem : public TForm, public IViewCancelarItem {
    Q_OBJECT
public:
    explicit TfViewCancelarItem(IControllerCancelarItem& controller, QWidget* parent = nullptr);
    ~TfViewCancelarItem() override;

    void SetVenda(TVenda* pVenda) override;
    int GetItemParaCancelar() override;
    void MostrarForm() override;
    void FecharForm() override;

    QLabel* lblPesquisa;
    TSmartEdit* edtPesquisa;
    TDBGrid* DBGrid1;
    QLabel* StatusBar1;
    QPushButton* btnVoltar;
    QPushButton* btnConfirmar;
    // The items listed: seq, PROREF, Descricao, QTD, UN, VL_UNITARIO,
    // VL_SUBTOTAL, VL_DESCONTO, VL_TOTAL and the barcode PROORI (not shown).
    TClientDataSet& cdsItens() { return *FItens; }

protected:
    void FormKeyPress(QChar& key) override;
    void showEvent(QShowEvent* e) override;

private:
    void PesquisaMudou();
    void SetaMudou(int key);
    void MostraSequenciaAtual();

    IControllerCancelarItem& FController;
    std::unique_ptr<TClientDataSet> FItens;
};
