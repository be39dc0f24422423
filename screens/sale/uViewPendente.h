#pragma once
// The pending-sales list: number, status, customer, note, total and item
// count of every sale still to be finished, with the buttons to take one up
// (F2 or Enter), delete it (Delete), attach an XML file to it, and close
// (Escape). The keys and buttons go to the controller.

#include "platform/ui/uForms.h"

#include "screens/sale/uIViewPendente.h"

#include <memory>

class QLabel;
class QPushButton;
class TClientDataSet;
class TDBGrid;

class TfViewPendente : public TForm, public IViewPendente {
    Q_OBJECT
public:
    explicit TfViewPendente(IControllerPendente& controller, QWidget* parent = nullptr);
    ~TfViewPendente() override;

    void SetListaPendentes(const OleVariant& cdsData) override;
    int getNVendaSelecionado() override;
    void RemoverNVendaDaLista(int pNVenda) override;
    bool EscolherArquivoXML(std::string& pFileName) override;
    void MostrarModal() override;
    void Fechar() override;

    TDBGrid* DBGrid1;
    QLabel* lblAviso;
    QLabel* StatusBar1;
    QPushButton* btnRecuperar;
    QPushButton* btnExcluir;
    QPushButton* btnFechar;
    QPushButton* btnImportarXML;
    // NVENDA, CLINOME, OBS, VALOR, QTDITENS, STCOD.
    TClientDataSet& cdsPendentes() { return *FPendentes; }

protected:
    void FormKeyUp(int& key, Qt::KeyboardModifiers shift) override;
    void FormKeyPress(QChar& key) override;
    void showEvent(QShowEvent* e) override;

private:
    void MostraQuantidade();

    IControllerPendente& FController;
    std::unique_ptr<TClientDataSet> FPendentes;
};
