#pragma once
// The delivery-address screen: street, number, complement and district
// typed, the city chosen from the back office's cities (which brings its
// state), "Confirma" and "Voltar (Esc)". Enter moves to the next control;
// the screen closes only through its controller.

#include "platform/ui/uForms.h"

#include "screens/orders/uIViewEntrega.h"

class QLabel;
class QPushButton;
class TSmartEdit;

class TfViewEntrega : public TForm, public IViewEntrega {
    Q_OBJECT
public:
    explicit TfViewEntrega(IControllerEntrega& controller, QWidget* parent = nullptr);
    ~TfViewEntrega() override;

    void MostrarForm() override;
    void FecharForm() override;
    void Limpar() override;
    std::string GetLogradouro() override;
    std::string GetNumero() override;
    std::string GetComplemento() override;
    std::string GetBairro() override;
    int GetCidCod() override;
    std::string GetUF() override;

    bool FCanClose = true;

    QLabel* lblTitulo;
    TSmartEdit* edtLogradouro;
    TSmartEdit* edtNumero;
    TSmartEdit* edtComplemento;
    TSmartEdit* edtBairro;
    TSmartEdit* edtCidade;
    QLabel* lbUF;
    QPushButton* btnConfirmar;
    QPushButton* btnCancelar;

protected:
    void FormKeyPress(QChar& key) override;
    void showEvent(QShowEvent* e) override;

private:
    IControllerEntrega& FController;
};

// The most a street, number, complement or district may hold.
inline constexpr int TamanhoCampoEntrega = 60;
