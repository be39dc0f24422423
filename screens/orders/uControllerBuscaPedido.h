#pragma once
// Brings one back-office order into the sale being typed. The screen runs
// modally inside the constructor. The sale is the caller's: an import that
// had no sale to go into opens one there, and a failing import leaves the
// sale as it was before it.

#include "persistence/uBaseData.h"

#include "screens/orders/uIViewBuscaPedido.h"

#include <functional>
#include <memory>

class TBLLVenda;
class TDBConnection;
class TVenda;

using TCriadorViewBuscaPedido = std::function<std::unique_ptr<IViewBuscaPedido>(IControllerBuscaPedido&)>;
std::unique_ptr<IViewBuscaPedido> CriarViewBuscaPedidoPadrao(IControllerBuscaPedido& controller);

class TControllerBuscaPedido : public IControllerBuscaPedido {
public:
    // The connections default to the connection module's.
    explicit TControllerBuscaPedido(std::unique_ptr<TVenda>& pVenda, TDBConnection* pConnectionLocalSat = nullptr,
                                    TDBConnection* pConnectionZIRADodu = nullptr,
                                    const TCriadorViewBuscaPedido& criarView = CriarViewBuscaPedidoPadrao);
    ~TControllerBuscaPedido() override;
    TControllerBuscaPedido(const TControllerBuscaPedido&) = delete;
    TControllerBuscaPedido& operator=(const TControllerBuscaPedido&) = delete;

    void Confirma() override;
    void Cancela() override;
    void BuscarPedido(int pPedNum) override;
    void TeclaPressionada(char& key) override;

    int CliCod() const { return FCliCod; }

private:
    std::unique_ptr<TVenda>& FVenda;
    TDBConnection* FConnectionLocalSat;
    TDBConnection* FConnectionZIRADodu;
    std::unique_ptr<TBLLVenda> FBLLVenda;
    int FCliCod = 0;
    std::unique_ptr<TModelList<TVendaItem>> FItens;
    std::unique_ptr<IViewBuscaPedido> FTelaBuscaPedido;
};
