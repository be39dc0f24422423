#pragma once
// Brings one or more of today's quick sales into the sale being typed. The
// screen runs modally inside the constructor. The sale and the business
// object are the caller's: the first import opens the sale there when none
// was open. Each import stands on its own, so quick sales imported before
// a failing one stay in the sale (and stay consumed) even when the operator
// then gives the screen up.

#include "screens/orders/uIViewEscolheVendaRapida2.h"

#include <functional>
#include <memory>
#include <vector>

class TBLLVenda;
class TDBConnection;
class TVenda;

// The view lists the quick sales of the back-office connection given.
using TCriadorViewEscolheVendaRapida2 =
    std::function<std::unique_ptr<IViewEscolheVendaRapida2>(IControllerBuscaVendaRapida&, TDBConnection* pRetaguarda)>;
std::unique_ptr<IViewEscolheVendaRapida2> CriarViewEscolheVendaRapida2Padrao(IControllerBuscaVendaRapida& controller,
                                                                             TDBConnection* pRetaguarda);

class TControllerBuscaVendaRapida : public IControllerBuscaVendaRapida {
public:
    // pCupNumDia above 0 is chosen before the screen shows; its refusal
    // raises and the screen does not open.
    TControllerBuscaVendaRapida(std::unique_ptr<TVenda>& pVenda, int pCupNumDia, TBLLVenda& pBLLVenda,
                                const TCriadorViewEscolheVendaRapida2& criarView = CriarViewEscolheVendaRapida2Padrao);
    ~TControllerBuscaVendaRapida() override;
    TControllerBuscaVendaRapida(const TControllerBuscaVendaRapida&) = delete;
    TControllerBuscaVendaRapida& operator=(const TControllerBuscaVendaRapida&) = delete;

    void Confirmar() override;
    void Cancelar() override;
    bool UsuarioConfirmou() override { return FUsuarioConfirmou; }
    TVenda* GetVenda() override { return FVenda.get(); }
    void AdicionarCupNumDia(int pCupNumDia) override;

    const std::vector<int>& CupNumDias() const { return FCupNumDias; }

private:
    std::unique_ptr<TVenda>& FVenda;
    TBLLVenda& FBLLVenda;
    bool FUsuarioConfirmou = false;
    std::vector<int> FCupNumDias;
    std::unique_ptr<IViewEscolheVendaRapida2> FTela;
};
