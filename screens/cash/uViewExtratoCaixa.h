#pragma once
// The cash statement ("Extrato de caixa"): the position of the open session
// per wallet in a read-only grid (count, entries, exits, balance), the
// cash-sale ("A Vista") and credit ("A Prazo") totals, and the buttons
// "(Esc) Fechar" and "(F2) Imprimir". Escape closes, F2 prints; printing
// errors go to the application-wide handler and the screen stays.

#include "platform/ui/uForms.h"

#include "screens/cash/uIViewExtratoCaixa.h"

#include <memory>

class QLabel;
class QPushButton;
class TClientDataSet;
class TDBGrid;

class TfViewExtratoCaixa : public TForm, public IViewExtratoCaixa {
    Q_OBJECT
public:
    explicit TfViewExtratoCaixa(IControllerExtratoCaixa& controller, QWidget* parent = nullptr);
    ~TfViewExtratoCaixa() override;

    void SetExtrato(const TModelList<TCaixaFechamento>& pFechamentos) override;
    void MostrarForm() override;
    void FecharForm() override;

    QLabel* pnTopo;
    TDBGrid* DBGrid1;
    QLabel* lbAvista;
    QLabel* lbAPrazo;
    QPushButton* btnFechar;
    QPushButton* btnImprimir;
    // CarCod, CarTipo, qtd, Entrada, Saida, Disponivel.
    TClientDataSet& cdsExtrato() { return *FDados; }

protected:
    void FormKeyPress(QChar& key) override;
    void FormKeyUp(int& key, Qt::KeyboardModifiers shift) override;

private:
    void Imprimir();

    IControllerExtratoCaixa& FController;
    std::unique_ptr<TClientDataSet> FDados;
};
