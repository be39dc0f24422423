#pragma once
// The list of the NFC-e notes issued in offline contingency and not yet
// transmitted, with their items, the selection of the sales to act on (the
// first column and the "all" box), the three commands and the terminal's
// emission type. The view follows the terminal row while it exists and
// leaves the row's observers when it is freed.

#include "platform/db/uClientDataSet.h"
#include "platform/ui/uForms.h"

#include "sale/uModelCaixaPDV.h"

#include "screens/nfce/uIViewNFCeContingencia.h"

#include <memory>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class TClientDataSet;
class TDBGrid;

class TfViewNFCeContingencia : public TForm, public IViewNFCeContingencia, public IObserverCaixaPDV {
    Q_OBJECT
public:
    explicit TfViewNFCeContingencia(IControllerNFCeContingencia& controller, QWidget* parent = nullptr);
    ~TfViewNFCeContingencia() override;

    std::vector<int>& GetListaSelecionados() override { return FMarcados; }
    void MostrarModal() override { ShowModal(); }
    void UpdateCaixaPDV() override;

    // The first column's click on the current sale, and the "all" box.
    void AlternarSelecao();
    void TodosClicado();
    // The sales again, the selection shown, the current sale's items.
    void AtualizarVendas();

    TClientDataSet& cdsVendas() { return *FVendas; }
    TClientDataSet& cdsItens() { return *FItens; }

    QLabel* Label1;
    TDBGrid* DBGrid1;
    QCheckBox* cbxTodos;
    QLabel* Label2;
    TDBGrid* DBGrid2;
    QPushButton* btnEnviarSefaz;
    QPushButton* pngRefazerXML;
    QPushButton* btnRefazerXMLNovoNumero;
    QPushButton* btnFechar;
    QGroupBox* rgTipoEmissao;
    QRadioButton* rbNormal;
    QRadioButton* rbContingencia;

protected:
    void FormKeyDown(int& key, Qt::KeyboardModifiers shift) override;

private:
    void Comando(QPushButton* botao, void (IControllerNFCeContingencia::*comando)());
    void AbrirItens();
    void MostrarMarcas();
    void TipoEmissaoClicado();

    IControllerNFCeContingencia& FController;
    std::unique_ptr<TClientDataSet> FVendas;
    std::unique_ptr<TClientDataSet> FItens;
    std::vector<int> FMarcados;
    bool FclickCBXHabilitado = true;
    bool FMarcando = false;
    // The sale whose items are open (-1: none yet).
    int FItensDe = -1;
    // Opens the items of the sale the cursor moved to.
    struct TSeguirVenda : IDataSetLink {
        TfViewNFCeContingencia& view;
        explicit TSeguirVenda(TfViewNFCeContingencia& v) : view(v) {}
        void DataSetChanged() override { view.SeguirVenda(); }
        void RecordMoved() override { view.SeguirVenda(); }
        void DataSetDestroyed() override {}
    };
    void SeguirVenda();
    std::unique_ptr<TSeguirVenda> FSeguir;
};
