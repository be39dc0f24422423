/*
 * Declares a window that is at once a Qt form and the view its controller talks to. Operator
 * actions leave through FController, and results come back through the overridden view methods, so
 * the controller needs no Qt type.
 */
#pragma once
// The fiscal-device maintenance form: log extraction, the other device
// functions with an editable end-to-end test input, and the utilities.

#include "platform/ui/uForms.h"

#include "screens/sat/uIViewManutencaoSat.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

class TfViewManutencaoSat : public TForm, public IViewManutencaoSat {
    Q_OBJECT
public:
    explicit TfViewManutencaoSat(IControllerManutencaoSat& controller, QWidget* parent = nullptr);
    ~TfViewManutencaoSat() override;

    void MostrarRetornoExtrairLogs(const std::string& pRetorno) override;
    void SetModeloSat(const std::string& modelo) override;
    std::string GetXMLTesteFimAFim() override;
    void MostrarRetorno(const std::string& pRetorno) override;
    void LimparResultados() override;
    int GetNumeroSessaoConsultar() override;
    void DesabilitarExtrairLogs() override;
    void SelecionarAbaExtrairLogs() override;
    void MostrarForm() override;

    // These widgets are created in the constructor and owned by their Qt parents, so they must not
    // be deleted by hand or used after the form is gone.
    QLabel* lbSatModelo;
    QTabWidget* PageControl1;
    QPlainTextEdit* memLogs;
    QPushButton* btnExtrairLog;
    QTabWidget* PageControl2;
    QPlainTextEdit* memXMLTesteFimAFim;
    QPlainTextEdit* memResultTesteFimAFim;
    QPushButton* btnTesteFimAFim;
    QPushButton* Button1;
    QPushButton* btnConsultaStatus;
    QPushButton* btnTestarImpressora;
    QPushButton* btnAtualizarSoftwareSat;
    QPushButton* btnInputSessao;
    QPushButton* Button2;
    // Leaves the screen, as Escape does.
    QPushButton* btnFechar;

protected:
    void showEvent(QShowEvent* e) override;
    // Overridden to catch window activation, which is forwarded to the controller.
    bool event(QEvent* e) override;
    void FormKeyDown(int& key, Qt::KeyboardModifiers shift) override;

private:
    // Not owned; it must outlive the form.
    IControllerManutencaoSat* FController;
};
