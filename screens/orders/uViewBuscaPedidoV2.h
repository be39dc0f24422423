#pragma once
// The multi-order import: the customer search, the customer's open orders
// to mark (F4, Space or a double click toggle one, F6 marks all, F7 unmarks
// all, a click on the mark column's title does either), and the items of
// the marked orders checked against the sale rules, the failing ones in
// red. "Avançar" moves from the orders to the items and there confirms;
// "Voltar" (Escape) goes back a step.

#include "platform/ui/uForms.h"

#include "screens/orders/uIViewBuscaPedidoV2.h"

#include <memory>

class QLabel;
class QPushButton;
class QTabWidget;
class TClientDataSet;
class TDBConnection;
class TDBGrid;
class TSmartEdit;

class TfViewBuscaPedidoV2 : public TForm, public IViewBuscaPedidoV2 {
    Q_OBJECT
public:
    TfViewBuscaPedidoV2(IControllerBuscaPedidoV2& controller, TDBConnection* pRetaguarda, QWidget* parent = nullptr);
    ~TfViewBuscaPedidoV2() override;

    std::vector<int> GetPedidos() override;
    int GetCliCod() override;
    void SetItens(const TModelList<TVendaItem>& pItens) override;
    void Limpa() override;
    void MostrarForm() override;
    void FecharForm() override;

    // The customer chosen in the search: its open orders listed.
    void EscolherCliente(int pCliCod);
    bool NaPaginaDePedidos() const;
    bool TudoMarcado() const { return FTudoMarcado; }

    TSmartEdit* edtCliente;
    QTabWidget* pcPaginas;
    QWidget* tsPedidos;
    QWidget* tsItens;
    TDBGrid* DBGridPedidos;
    TDBGrid* DBGridItens;
    QLabel* lblTotal;
    QLabel* lblQTDSelecionada;
    QLabel* lblAvisoDeErros;
    QLabel* lblDicaErro;
    QLabel* lblF4;
    QLabel* lblF6;
    QLabel* lblF7;
    QPushButton* btnAvancar;
    QPushButton* btnCancelar;
    // MARCADO ("S"/"N"), PEDNUM, PEDDATA, PEDHORA, VENCOD, VENNOME, PEDTOT.
    TClientDataSet& cdsPedidos() { return *FPedidos; }
    // PedNum, ProCod, ProRef, ProNome, ProUnid, ProUni, QTD, Total, OBS, ERRO.
    TClientDataSet& cdsItens() { return *FItens; }

protected:
    void FormKeyPress(QChar& key) override;
    void FormKeyUp(int& key, Qt::KeyboardModifiers shift) override;
    void showEvent(QShowEvent* e) override;

private:
    void AtualizarLabels();
    void MarcarDesmarcar();
    void MarcarTodos();
    void DesmarcarTodos();
    void DefinirTodos(const char* marca);
    void Avancar();
    void Voltar();
    void MostrarPaginaDePedidos();

    IControllerBuscaPedidoV2& FController;
    TDBConnection* FRetaguarda;
    std::unique_ptr<TClientDataSet> FPedidos;
    std::unique_ptr<TClientDataSet> FItens;
    bool FTudoMarcado = false;
    int FCliCod = 0;
};
