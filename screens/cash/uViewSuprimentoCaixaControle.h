#pragma once
// The supply screen ("Suprimento de CAIXA"): the terminal number in two
// digits, the wallet typed in upper case, errors shown in an "ERRO" box.

#include "screens/cash/uIViewSuprimentoCaixaControle.h"
#include "screens/cash/uViewMovimentoCaixaControle.h"

class TfViewSuprimentoCaixaControle : public TfViewMovimentoCaixaControle, public IViewSuprimentoCaixaControle {
    Q_OBJECT
public:
    explicit TfViewSuprimentoCaixaControle(IControllerSuprimentoCaixaControle& controller, QWidget* parent = nullptr);

    void mostrarForm() override { Mostrar(); }
    void FecharForm() override { FecharTela(); }
    void SetOperador(TUsuario* pOperador) override { MostrarOperador(pOperador); }
    void SetCaixa(TCaixaPDV* pCaixaPDV) override { MostrarCaixa(pCaixaPDV); }
    void SetNumeroControle(int pNumero) override { MostrarNumeroControle(pNumero); }
    void setCarCod(int pCarCod) override { DefinirCarCod(pCarCod); }
    double GetValor() override { return Valor(); }
    int GetCarCod() override { return CarCod(); }
    std::string GetDescricao() override { return Descricao(); }
    std::string GetOBS() override { return OBS(); }

    QLabel*& lbOperador = lbUsuarioMovimento;
    TSmartEdit*& edtCarCod = edtCarteiraMovimento;
    QPushButton*& BitBtn1 = btnCancelarMovimento;
};
