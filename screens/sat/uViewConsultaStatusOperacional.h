#pragma once
// The operational-status form: the device model, the status fields in a
// grid and, under it, the index and description of the current row.

#include "platform/ui/uForms.h"

#include "screens/sat/uControllerConsultaStatusOperacional.h"

#include <vector>

class QLabel;
class QPushButton;
class QStatusBar;
class QTableWidget;

class TfViewConsultaStatusOperacional : public TForm, public IViewConsultaStatusOperacional {
    Q_OBJECT
public:
    explicit TfViewConsultaStatusOperacional(IControllerConsultaStatusOperacional& controller,
                                             QWidget* parent = nullptr);
    ~TfViewConsultaStatusOperacional() override;

    void SetStatusSat(const TStatusSat& pStatus) override;
    void SetModeloSat(const std::string& pModeloSat) override;
    void MostrarForm() override;
    void Fechar() override;

    // The rows the grid shows (Campo, Valor, Indice, Descricao).
    const std::vector<TLinhaStatusSat>& cdsResposta() const { return FResposta; }

    QLabel* lbModeloSat;
    QTableWidget* DBGrid1;
    QLabel* lbIndice;
    QLabel* lbDescricao;
    QStatusBar* StatusBar1;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;

protected:
    void showEvent(QShowEvent* e) override;
    void FormKeyDown(int& key, Qt::KeyboardModifiers shift) override;

private:
    void MostrarLinhaAtual();

    IControllerConsultaStatusOperacional* FController;
    std::vector<TLinhaStatusSat> FResposta;
};
