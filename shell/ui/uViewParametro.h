#pragma once
// The parameter browser: categories and sub-categories on the left, the
// parameters of the chosen sub-category in a grid, the explanation of the
// current one below; "Alterar" opens its editor, "Visualizar log de
// alterações" the history of its changes.

#include "platform/ui/uForms.h"

class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TParametro;

class TfViewParametro : public TForm {
    Q_OBJECT
public:
    explicit TfViewParametro(TParametro& pParametro, QWidget* parent = nullptr);
    ~TfViewParametro() override;

    // Reloads the grid with the parameters of sub-category pM5_ID.
    void CarregarParametros(int pM5_ID);
    // M6_ID of the current grid row; 0 when there is none.
    int ParametroAtual() const;

    QTreeWidget* tvCategorias;
    QTableWidget* grdParametros;
    QPlainTextEdit* mmDetalhe;
    QPushButton* btnAlterar;
    QPushButton* btnLog;

protected:
    void FormKeyDown(int& key, Qt::KeyboardModifiers shift) override;

private:
    void CarregarCategorias();
    void NoSelecionado(QTreeWidgetItem* item);
    void Alterar();
    void VisualizarLog();

    TParametro* FParametro;
    int FM5_ID = 0;
};
