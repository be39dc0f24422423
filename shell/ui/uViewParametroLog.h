#pragma once
// The history of one parameter's changes, newest first, filtered by period
// and by the operator who made them.

#include "platform/ui/uForms.h"

#include <string>

class QLabel;
class QPushButton;
class QTableWidget;
class TParametro;
class TSmartEdit;

class TfViewParametroLog : public TForm {
    Q_OBJECT
public:
    TfViewParametroLog(int pIDParametro, TParametro& pParametro, const std::string& pDescricao,
                       QWidget* parent = nullptr);
    ~TfViewParametroLog() override;

    // Runs the search with the filters as they stand.
    void Buscar();

    QLabel* lblDescricao;
    TSmartEdit* edtDataIni;
    TSmartEdit* edtDataFim;
    TSmartEdit* edtUsuario;
    QPushButton* btnBuscar;
    QTableWidget* grdLog;
    QPushButton* btnFechar;

protected:
    void FormKeyDown(int& key, Qt::KeyboardModifiers shift) override;

private:
    int FIDParametro;
    TParametro* FParametro;
};
