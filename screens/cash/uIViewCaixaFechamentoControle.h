#pragma once
// The cash closing screen and its controller, without Qt: the screen lists
// the wallets that moved in the session and takes the amount counted in
// each (the expected amounts never show) and the change left for the next
// operator; the controller closes the session and sends what is pending.

#include "persistence/uBaseData.h"

#include "sale/uModelCaixaFechamento.h"

class TUsuario;
class TCaixaPDV;

class IControllerFechamentoCaixaControle {
public:
    virtual ~IControllerFechamentoCaixaControle() = default;
    virtual void Confirmar() = 0;
    virtual void Cancelar() = 0;
};

class IViewCaixaFechamentoControle {
public:
    virtual ~IViewCaixaFechamentoControle() = default;
    // Keeps the list (borrowed) and shows one row per line; a wallet name
    // the quick search cannot look up raises "Não foi possível localizar a
    // carteira de código " ...
    virtual void SetPreFechamento(TModelList<TCaixaFechamento>* pFechamentos) = 0;
    // The kept list with the counted amounts typed in.
    virtual TModelList<TCaixaFechamento>& GetPreFechamento() = 0;
    // Raises the text + " Não é um valor decimal válido"; empty reads 0.
    virtual double GetValorProximo() = 0;
    virtual void SetOperador(TUsuario* pOperador) = 0;
    virtual void SetCaixaPDV(TCaixaPDV* pCaixaPDV) = 0;
    virtual void SetNumeroControle(int pNumeroControle) = 0;
    virtual void MostrarForm() = 0;
    virtual void FecharForm() = 0;
};
