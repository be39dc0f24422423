#pragma once
// The cash supply screen and its controller, without Qt: the screen takes
// the amount, the wallet, a description and a note; the controller records
// the entry in the open session and prints its slip.

#include <string>

class TUsuario;
class TCaixaPDV;

class IControllerSuprimentoCaixaControle {
public:
    virtual ~IControllerSuprimentoCaixaControle() = default;
    virtual void Confirmar() = 0;
    virtual void Cancelar() = 0;
};

class IViewSuprimentoCaixaControle {
public:
    virtual ~IViewSuprimentoCaixaControle() = default;
    virtual void mostrarForm() = 0;
    virtual void FecharForm() = 0;
    virtual void SetOperador(TUsuario* pOperador) = 0;
    virtual void SetCaixa(TCaixaPDV* pCaixaPDV) = 0;
    virtual void SetNumeroControle(int pNumero) = 0;
    virtual void setCarCod(int pCarCod) = 0;
    // Raises the text + " Não é um valor decimal válido"; empty reads 0.
    virtual double GetValor() = 0;
    // 0 when no wallet is chosen.
    virtual int GetCarCod() = 0;
    virtual std::string GetDescricao() = 0;
    virtual std::string GetOBS() = 0;
};
