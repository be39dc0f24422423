#pragma once
// The sale-cancellation screen: the sale's date and time, internal number,
// coupon number, total and access key, the question and the two buttons.
// "Confimar" (first in the tab order) confirms, "Voltar (Esc)" and Escape
// close; the screen closes only through FecharForm.

#include "platform/ui/uForms.h"

#include "screens/sales/uIViewCancelarVenda.h"

class QLabel;
class QPushButton;

class TfViewCancelarVenda : public TForm, public IViewCancelarVenda {
    Q_OBJECT
public:
    explicit TfViewCancelarVenda(IControllerCancelarVenda& controller, QWidget* parent = nullptr);
    ~TfViewCancelarVenda() override;

    void MostrarForm() override;
    void FecharForm() override;
    void Limpar() override;
    void MostarVenda(const TVenda& pVenda) override;

    QLabel* lbDataHora;
    QLabel* lbNumeroInterno;
    QLabel* lbNumero;
    QLabel* lbTotal;
    QLabel* lblChaveDeAcesso;
    QLabel* lblPergunta;
    QPushButton* btnConfirmar;
    QPushButton* btnCancelar;

protected:
    void FormKeyPress(QChar& key) override;
    bool CanClose() override { return !FCanClose; }
    void showEvent(QShowEvent* e) override;

private:
    void Confirmar();

    IControllerCancelarVenda& FController;
    // True blocks closing; only FecharForm clears it.
    bool FCanClose = true;
};
