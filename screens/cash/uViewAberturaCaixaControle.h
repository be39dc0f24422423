#pragma once
// The cash opening: the operator, the terminal and the change fund, with
// "Confirmar" and "Cancelar". The fund takes the focus; Enter moves to the
// next control, Escape cancels; the screen closes only through its
// controller.

#include "platform/ui/uForms.h"

#include "screens/cash/uIViewAberturaCaixaControle.h"

class QLabel;
class QPushButton;
class TSmartEdit;

class TfViewAberturaCaixaControle : public TForm, public IViewAberturaCaixaControle {
    Q_OBJECT
public:
    explicit TfViewAberturaCaixaControle(IControllerAberturaCaixaControle& controller, QWidget* parent = nullptr);
    ~TfViewAberturaCaixaControle() override;

    void MostrarForm() override;
    void Fechar() override;
    double getFundoTroco() override;
    void setFundoTroco(double pValor) override;
    TUsuario* getUsuarioAbriu() override { return FOperador; }
    void SetOperador(TUsuario* pOperador) override;
    void SetCaixaPDV(TCaixaPDV* pCaixaPDV) override;

    QLabel* lbOperador;
    QLabel* lbCaixa;
    QLabel* lbIdentificacao;
    TSmartEdit* edtFundoTroco;
    QPushButton* pngConfirmar;
    QPushButton* btnCancelar;

protected:
    void FormKeyPress(QChar& key) override;
    void showEvent(QShowEvent* e) override;

private:
    void Confirmar();

    IControllerAberturaCaixaControle& FController;
    TUsuario* FOperador = nullptr;
    bool FCanClose = true;
};
