#pragma once
// Brings several back-office orders of one customer into the sale being
// typed. The screen runs modally inside the constructor. The sale and the
// business object are the caller's: the first import opens the sale there
// when none was open, and an order imported before a later one fails stays
// in the sale.

#include "screens/orders/uIViewBuscaPedidoV2.h"

#include <functional>
#include <memory>

class TBLLVenda;
class TDBConnection;
class TVenda;

// The view reads the customer's orders on the back-office connection given.
using TCriadorViewBuscaPedidoV2 =
    std::function<std::unique_ptr<IViewBuscaPedidoV2>(IControllerBuscaPedidoV2&, TDBConnection* pRetaguarda)>;
std::unique_ptr<IViewBuscaPedidoV2> CriarViewBuscaPedidoV2Padrao(IControllerBuscaPedidoV2& controller,
                                                                 TDBConnection* pRetaguarda);

class TControllerBuscaPedidoV2 : public IControllerBuscaPedidoV2 {
public:
    TControllerBuscaPedidoV2(std::unique_ptr<TVenda>& pVenda, TBLLVenda& pBLLVenda,
                             const TCriadorViewBuscaPedidoV2& criarView = CriarViewBuscaPedidoV2Padrao);
    ~TControllerBuscaPedidoV2() override;
    TControllerBuscaPedidoV2(const TControllerBuscaPedidoV2&) = delete;
    TControllerBuscaPedidoV2& operator=(const TControllerBuscaPedidoV2&) = delete;

    void Avancar() override;
    void Confirma() override;
    void Cancela() override;

private:
    std::unique_ptr<TVenda>& FVenda;
    TBLLVenda& FBLLVenda;
    TDBConnection* FConnectionLocalSat;
    TDBConnection* FConnectionZIRADodu;
    std::unique_ptr<IViewBuscaPedidoV2> FTela;
};
