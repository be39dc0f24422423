#pragma once
// The quick-sale import and its controller, without Qt: the operator picks
// one or more of today's open quick sales by daily number, sees their items
// and brings all of them into the sale.

#include <vector>

class TClientDataSet;
class TVenda;

class IControllerBuscaVendaRapida {
public:
    virtual ~IControllerBuscaVendaRapida() = default;
    // Imports every chosen quick sale in the order chosen, then closes.
    virtual void Confirmar() = 0;
    virtual void Cancelar() = 0;
    virtual bool UsuarioConfirmou() = 0;
    virtual TVenda* GetVenda() = 0;
    // "Número " + n + " não existe" without an open quick sale of today with
    // that daily number; "Número já escolhido" for a number chosen before.
    virtual void AdicionarCupNumDia(int pCupNumDia) = 0;
};

class IViewEscolheVendaRapida2 {
public:
    virtual ~IViewEscolheVendaRapida2() = default;
    // The items of the chosen quick sales (CUPNUMDIA, SEQ, PROCOD, ...).
    virtual TClientDataSet* GetItensSelecionados() = 0;
    // The chosen numbers leave the open list and their items are listed.
    virtual void SetCupNumDia_Escolhidos(const std::vector<int>& pCupNumDias) = 0;
    virtual void MostrarForm() = 0;
    virtual void FecharForm() = 0;
};
