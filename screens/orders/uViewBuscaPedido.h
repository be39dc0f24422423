#pragma once
// The order import by number: the number box, the order's customer and
// total, its items with the failing ones in red, and "Confirmar", enabled
// only when every item passed. F1 shows why the selected red item failed,
// F5 (or the refresh button) reads the order again after a fix in the back
// office.

#include "platform/ui/uForms.h"

#include "screens/orders/uIViewBuscaPedido.h"

#include <memory>

class QLabel;
class QPushButton;
class TClientDataSet;
class TDBGrid;
class TSmartEdit;

class TfViewBuscaPedido : public TForm, public IViewBuscaPedido {
    Q_OBJECT
public:
    explicit TfViewBuscaPedido(IControllerBuscaPedido& controller, QWidget* parent = nullptr);
    ~TfViewBuscaPedido() override;

    int GetPedido() override;
    void SetNomeCliente(const std::string& pNome) override;
    void SetCPF_CNPJ_Cliente(const std::string& pCPF_CNPJ) override;
    void SetItens(const TModelList<TVendaItem>& pItens) override;
    void SetValotTotal(double pValor) override;
    void Limpa() override;
    void ProximoControle() override;
    void MostrarForm() override;
    void FecharForm() override;

    // F5 and the refresh button: the order read again, then "Confirmar"
    // focused when it is enabled.
    void Atualizar();
    // F1: the error of the selected item, when it has one.
    void MostrarErroDoItem();

    TSmartEdit* edtPedNum;
    QLabel* lblCliNome;
    QLabel* lblCLICGC;
    QLabel* lbTotal;
    QLabel* lblAvisoDeErros;
    QLabel* lblDicaErro;
    TDBGrid* DBGrid1;
    QPushButton* btnAtualizar;
    QPushButton* btnConfirmar;
    QPushButton* btnCancelar;
    QLabel* StatusBar1;
    // ProCod, ProRef, ProNome, ProUnid, ProUni, QTD, TOTAL, ERRO, OBS.
    TClientDataSet& cdsItens() { return *FItens; }

protected:
    void FormKeyPress(QChar& key) override;
    void FormKeyUp(int& key, Qt::KeyboardModifiers shift) override;
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    IControllerBuscaPedido& FController;
    std::unique_ptr<TClientDataSet> FItens;
};
