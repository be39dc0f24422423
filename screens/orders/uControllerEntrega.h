#pragma once
// Records where the goods of the current sale go. The sale is lent by the
// sale screen, which opens one first when none is open and saves it when
// this screen has closed; the screen always starts empty, and confirming
// replaces whatever address the sale had.

#include "screens/orders/uIViewEntrega.h"

#include <functional>
#include <memory>

class TVenda;

using TCriadorViewEntrega = std::function<std::unique_ptr<IViewEntrega>(IControllerEntrega&)>;
std::unique_ptr<IViewEntrega> CriarViewEntregaPadrao(IControllerEntrega& controller);

class TControllerEntrega : public IControllerEntrega {
public:
    // Shows the screen modally and returns when it has closed.
    explicit TControllerEntrega(TVenda* pVenda, const TCriadorViewEntrega& criarView = CriarViewEntregaPadrao);
    ~TControllerEntrega() override;

    void Confirmar() override;
    void Cancelar() override;

private:
    TVenda* FVenda;
    std::unique_ptr<IViewEntrega> FTela;
};
