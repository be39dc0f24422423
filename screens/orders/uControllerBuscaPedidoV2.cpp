/*
 * Imports several orders in two steps driven by the view: Avancar loads and checks the marked
 * orders for display, and Confirma reads and checks them again before importing them one by one.
 * No items are kept between the steps; both ask the view for the order numbers. The sale and the
 * business object are held by reference and must outlive the controller.
 */
#include "screens/orders/uControllerBuscaPedidoV2.h"

#include "platform/uSysUtils.h"

#include "shell/uTeclado.h"

#include "sale/uBLLVenda.h"
#include "sale/uModelVenda.h"
#include "sale/uModelVendaItem.h"

#include "screens/orders/uAguarde.h"
#include "screens/orders/uItensDePedido.h"

TControllerBuscaPedidoV2::TControllerBuscaPedidoV2(std::unique_ptr<TVenda>& pVenda, TBLLVenda& pBLLVenda,
                                                   const TCriadorViewBuscaPedidoV2& criarView)
    : FVenda(pVenda), FBLLVenda(pBLLVenda)
{
    {
        // Input is locked during the setup only and is free again before the modal screen opens.
        if (Teclado) Teclado->Bloquear();
        struct TLibera {
            ~TLibera()
            {
                if (Teclado) Teclado->Desbloquear();
            }
        } libera;
        FConnectionLocalSat = FBLLVenda.ConnectionLocalSat();
        FConnectionZIRADodu = FBLLVenda.ConnectionZIRADodu();
        FTela = criarView(*this, FConnectionZIRADodu);
    }
    FTela->MostrarForm();
}

TControllerBuscaPedidoV2::~TControllerBuscaPedidoV2() = default;

void TControllerBuscaPedidoV2::Avancar()
{
    const std::vector<int> pedidos = FTela->GetPedidos();
    if (pedidos.empty()) return;
    const int cliente = ClienteDosPedidos(FConnectionZIRADodu, pedidos);
    std::unique_ptr<TModelList<TVendaItem>> itens = ItensDosPedidos(FConnectionZIRADodu, pedidos);
    if (itens->Count() == 0) throw Exception("Pedidos sem itens");
    FBLLVenda.PrevalidarItens(*itens, cliente);
    FTela->SetItens(*itens);
}

void TControllerBuscaPedidoV2::Confirma()
{
    TAguarde aguarde("Adicionando itens...");
    const std::vector<int> pedidos = FTela->GetPedidos();
    if (pedidos.empty()) return;
    const int cliente = ClienteDosPedidos(FConnectionZIRADodu, pedidos);
    if (cliente != FTela->GetCliCod()) throw Exception("Cliente dos pedidos diferente do selecionado na tela");
    // A sale opened for customer 12 refuses orders of customer 15; with no sale open there is
    // nothing to compare. Both customer checks run before the first import, so a mismatch leaves
    // the sale untouched.
    if (FVenda && FVenda->CODCLIE != cliente) throw Exception("Cliente diferente da venda já iniciada");
    std::unique_ptr<TModelList<TVendaItem>> itens = ItensDosPedidos(FConnectionZIRADodu, pedidos);
    // Items that passed in Avancar can fail now, since they were read anew. The list is refreshed
    // to show which ones, and the exception stops the import loop from starting.
    if (!FBLLVenda.PrevalidarItens(*itens, cliente)) {
        FTela->SetItens(*itens);
        throw Exception("Erro ao validar os itens");
    }
    // The list shows the newest order first: that order is imported first.
    for (int pedido : pedidos) FBLLVenda.BuscaDePedido(pedido, FVenda);
    FTela->FecharForm();
}

void TControllerBuscaPedidoV2::Cancela() { FTela->FecharForm(); }
