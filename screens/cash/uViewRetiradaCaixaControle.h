#pragma once
// The withdrawal screen ("Retirada de Caixa"): the terminal number as a
// plain integer, the wallet as typed; its errors go to the application-wide
// handler.

#include "screens/cash/uIViewRetiradaCaixaControle.h"
#include "screens/cash/uViewMovimentoCaixaControle.h"

class TfViewRetiradaCaixaControle : public TfViewMovimentoCaixaControle, public IViewRetiradaCaixaControle {
    Q_OBJECT
public:
    explicit TfViewRetiradaCaixaControle(IControllerRetiradaCaixaControle& controller, QWidget* parent = nullptr);

    void mostrarForm() override { Mostrar(); }
    void FecharForm() override { FecharTela(); }
    void SetOperador(TUsuario* pOperador) override { MostrarOperador(pOperador); }
    void SetCaixa(TCaixaPDV* pCaixaPDV) override { MostrarCaixa(pCaixaPDV); }
    void SetNumeroControle(int pNumero) override { MostrarNumeroControle(pNumero); }
    double GetValor() override { return Valor(); }
    std::string GetDescricao() override { return Descricao(); }
    std::string GetOBS() override { return OBS(); }
    int GetCarCod() override { return CarCod(); }
    void SetCarCod(int pCarCod) override { DefinirCarCod(pCarCod); }

    QLabel*& lbUsuario = lbUsuarioMovimento;
    TSmartEdit*& edtCarteira = edtCarteiraMovimento;
    QPushButton*& btnCancelar = btnCancelarMovimento;
};
