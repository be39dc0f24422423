#pragma once
// The finished-sales list of the open cash session: status, fiscal and
// internal numbers, time, customer, total, item count and whether the sale
// was posted, with the buttons of the actions on the selected sale. F2
// reprints, G cancels, Escape closes; the keys and buttons go to the
// controller, and a button stays disabled while its action runs.

#include "platform/ui/uForms.h"

#include "screens/sale/uIViewVendaEfetuada.h"

#include <memory>

class QLabel;
class QPushButton;
class TClientDataSet;
class TDBGrid;

class TfViewVendaEfetuada : public TForm, public IViewVendaEfetuada {
    Q_OBJECT
public:
    explicit TfViewVendaEfetuada(IControllerVendaEfetuada& controller, QWidget* parent = nullptr);
    ~TfViewVendaEfetuada() override;

    void SetListaVenda(const OleVariant& cdsData) override;
    int getClienteEscolhidoParaPesquisa() override { return 0; }
    int getNVendaEscolhidParaPesquisa() override { return 0; }
    int getNVendaSelecionado() override;
    void MostrarEtiqueta(bool pVisivel) override;
    void MostrarModal() override;
    void Fechar() override;

    TDBGrid* DBGrid1;
    QLabel* lblLegendaCancelada;
    QLabel* lblLegendaNormal;
    QPushButton* btnImprimir;
    QPushButton* btnCancelar;
    QPushButton* btnTransmitir;
    QPushButton* btnSeparar;
    QPushButton* btnVendaRapida;
    QPushButton* btnEtiqueta;
    QPushButton* btnFechar;
    // The two panels of the status bar.
    QLabel* StatusBar0;
    QLabel* StatusBar1;
    // NVENDA, NRCUPFISCAL, STATUS_ENVIADO, nomclie, valtotal, totrecebido,
    // valtroco, qtdItens, SITREG, HRVENDA.
    TClientDataSet& cdsVendas() { return *FVendas; }

protected:
    void FormKeyUp(int& key, Qt::KeyboardModifiers shift) override;
    void FormKeyPress(QChar& key) override;
    void showEvent(QShowEvent* e) override;

private:
    void Ligar(QPushButton* botao, void (IControllerVendaEfetuada::*acao)());
    void MostraQuantidades();

    IControllerVendaEfetuada& FController;
    std::unique_ptr<TClientDataSet> FVendas;
};
