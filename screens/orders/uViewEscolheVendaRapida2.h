#pragma once
// The quick-sale import: today's open quick sales above, the number box
// (Enter adds the number typed, Up and Down move the list and bring its
// number), the items of the chosen quick sales below with their total, and
// "Confirmar", enabled while any item is listed. F5 lists the open quick
// sales again; Escape gives the screen up.

#include "platform/db/uClientDataSet.h"
#include "platform/ui/uForms.h"

#include "screens/orders/uIViewEscolheVendaRapida2.h"

#include <memory>

class QLabel;
class QPushButton;
class TDBConnection;
class TDBGrid;
class TSmartEdit;

class TfViewEscolheVendaRapida2 : public TForm, public IViewEscolheVendaRapida2, private IDataSetLink {
    Q_OBJECT
public:
    TfViewEscolheVendaRapida2(IControllerBuscaVendaRapida& controller, TDBConnection* pRetaguarda,
                              QWidget* parent = nullptr);
    ~TfViewEscolheVendaRapida2() override;

    TClientDataSet* GetItensSelecionados() override { return FItens.get(); }
    void SetCupNumDia_Escolhidos(const std::vector<int>& pCupNumDias) override;
    void MostrarForm() override;
    void FecharForm() override;

    // The open quick sales of today read again, without the ones whose
    // items are listed below.
    void ListarVendas();

    QLabel* lblNumero;
    TSmartEdit* edtNumero;
    QLabel* lblVendasAbertas;
    TDBGrid* DBGridVendas;
    QLabel* lblVendasAdicionadas;
    TDBGrid* DBGridItens;
    QLabel* lblTotal;
    QPushButton* btnConfirmar;
    QPushButton* btnFechar;
    // The three panels of the status bar.
    QLabel* StatusBar0;
    QLabel* StatusBar1;
    QLabel* StatusBar2;
    // CUPNUMDIA, VENCOD, QTDITENS, QTDITENSCANC, CUPNUM, CLICOD, VL_TOTAL,
    // CUPHORA, CLINOME, CUPCPF.
    TClientDataSet& cdsVendas() { return *FVendas; }

protected:
    void FormKeyDown(int& key, Qt::KeyboardModifiers shift) override;
    void FormKeyPress(QChar& key) override;
    void showEvent(QShowEvent* e) override;

private:
    void DataSetChanged() override {}
    void RecordMoved() override;
    void DataSetDestroyed() override {}

    void AtualizarVendasAbertas();
    void AtualizarTotal();
    void EnterNoNumero();
    void MostrarNumeroDaVenda();

    IControllerBuscaVendaRapida& FController;
    TDBConnection* FRetaguarda;
    std::unique_ptr<TClientDataSet> FVendas;
    std::unique_ptr<TClientDataSet> FItens;
    bool FAtivado = false;
};
