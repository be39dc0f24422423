#pragma once
// Shows a product's price of price table 1 for a quantity without selling
// it: no sale is touched and nothing is written. Opened from the main menu
// (Ctrl+A, M) and from the sale screen.

#include "screens/sale/uIViewConsultaPreco.h"

#include <functional>
#include <memory>

class TBLLProduto;
class TBLLVenda;
class TDBConnection;
class TProduto;
class TVendaItem;

using TCriadorViewConsultaPreco = std::function<std::unique_ptr<IViewConsultaPreco>(IControllerConsultaPreco&)>;
std::unique_ptr<IViewConsultaPreco> CriarViewConsultaPrecoPadrao(IControllerConsultaPreco& controller);

class TControllerConsultaPreco : public IControllerConsultaPreco {
public:
    // Shows the screen modally and returns when it has closed. The
    // connections default to the connection module's.
    explicit TControllerConsultaPreco(TDBConnection* pConnectionLocalSat = nullptr,
                                      TDBConnection* pConnectionZIRADodu = nullptr,
                                      const TCriadorViewConsultaPreco& criarView = CriarViewConsultaPrecoPadrao);
    ~TControllerConsultaPreco() override;

    void BuscarProduto() override;
    void BuscarProdutoPorCodigoDeBarras(const std::string& pCodigoDeBarras) override;
    void AlterarQTD(const std::string& pQuantidade) override;

    // The item used as a calculator (nullptr before first use).
    TVendaItem* Item() const { return FItem.get(); }

private:
    // Created on first use with quantity 1 and no surcharge or discounts,
    // then kept: the quantity stays for the next products.
    TVendaItem& GarantirItem();
    void MostrarProduto(std::unique_ptr<TProduto> produto);

    std::unique_ptr<IViewConsultaPreco> FTelaConsultaPreco;
    std::unique_ptr<TBLLProduto> FBLLProduto;
    std::unique_ptr<TBLLVenda> FBLLVenda;
    std::unique_ptr<TVendaItem> FItem;
};

// The menu's entry: opens the price check.
void AbrirConsultaPreco();
