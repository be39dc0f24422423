/*
 * Collects the daily numbers of quick sales in FCupNumDias and, on Confirmar, imports them into
 * the caller's sale one after another. The view asks for a number through AdicionarCupNumDia and
 * gets the whole updated list back, from which it shows the items that Confirmar later looks at.
 * UsuarioConfirmou turns true only once the last import has succeeded.
 */
#include "screens/orders/uControllerBuscaVendaRapida.h"

#include "platform/db/uClientDataSet.h"
#include "platform/uSysUtils.h"

#include "shell/uTeclado.h"

#include "sale/uBLLVenda.h"
#include "sale/uModelVenda.h"

#include "screens/orders/uAguarde.h"

#include <algorithm>

TControllerBuscaVendaRapida::TControllerBuscaVendaRapida(std::unique_ptr<TVenda>& pVenda, int pCupNumDia,
                                                         TBLLVenda& pBLLVenda,
                                                         const TCriadorViewEscolheVendaRapida2& criarView)
    : FVenda(pVenda), FBLLVenda(pBLLVenda)
{
    FUsuarioConfirmou = false;
    {
        if (Teclado) Teclado->Bloquear();
        struct TLibera {
            ~TLibera()
            {
                if (Teclado) Teclado->Desbloquear();
            }
        } libera;
        FTela = criarView(*this, FBLLVenda.ConnectionZIRADodu());
        // FTela must exist by now, because AdicionarCupNumDia hands it the updated list.
        if (pCupNumDia > 0) AdicionarCupNumDia(pCupNumDia);
    }
    FTela->MostrarForm();
}

TControllerBuscaVendaRapida::~TControllerBuscaVendaRapida() = default;

void TControllerBuscaVendaRapida::AdicionarCupNumDia(int pCupNumDia)
{
    // Both refusals come before push_back, so a rejected number changes neither the list nor the
    // view.
    if (!FBLLVenda.ExisteCupNumDia(pCupNumDia)) throw Exception("Número " + std::to_string(pCupNumDia) + " não existe");
    if (std::find(FCupNumDias.begin(), FCupNumDias.end(), pCupNumDia) != FCupNumDias.end())
        throw Exception("Número já escolhido");
    FCupNumDias.push_back(pCupNumDia);
    FTela->SetCupNumDia_Escolhidos(FCupNumDias);
}

void TControllerBuscaVendaRapida::Confirmar()
{
    TAguarde aguarde("Adicionando itens...");
    TClientDataSet* itens = FTela->GetItensSelecionados();
    if (!itens || !itens->Active() || itens->IsEmpty()) throw Exception("Escolha alguma Venda");
    for (int numero : FCupNumDias) FBLLVenda.BuscarVendaRapida(numero, FVenda);
    FUsuarioConfirmou = true;
    FTela->FecharForm();
}

void TControllerBuscaVendaRapida::Cancelar()
{
    FUsuarioConfirmou = false;
    // After giving up, CupNumDias() reports no numbers to the caller.
    FCupNumDias.clear();
    FTela->FecharForm();
}
