#pragma once
// The statement of the open cash session for a supervisor: where the money
// stands per wallet, shown and printed. It asks for its own authorisation
// (a supervisor only). The summary is read once, when the screen opens, and
// printing uses that same summary.

#include "screens/cash/uIViewExtratoCaixa.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TBLLCaixaControle;

using TCriadorViewExtratoCaixa = std::function<std::unique_ptr<IViewExtratoCaixa>(IControllerExtratoCaixa&)>;
std::unique_ptr<IViewExtratoCaixa> CriarViewExtratoCaixaPadrao(IControllerExtratoCaixa& controller);

class TControllerExtratoCaixa : public IControllerExtratoCaixa {
public:
    // Shows the screen modally and returns when it has closed. Refuses with
    // the cash closed ("Caixa está fechado") and a user who is not a
    // supervisor; giving the authorisation up opens nothing (silent abort).
    explicit TControllerExtratoCaixa(const TCriadorViewExtratoCaixa& criarView = CriarViewExtratoCaixaPadrao);
    ~TControllerExtratoCaixa() override;

    void ImprimirExtratoCaixa() override;
    void Fechar() override;
    bool PodeFechar() const override { return !FCanClose; }

    // The 48-column lines of the printout, in order: text and whether it is
    // bold; a line that ends without a line feed is followed by the next.
    struct TLinha {
        std::string texto;
        bool negrito;
        bool semQuebra;
    };
    std::vector<TLinha> LinhasExtrato() const;

private:
    bool FCanClose = false;
    std::unique_ptr<TBLLCaixaControle> FBLL;
    TModelList<TCaixaFechamento> FFechamentos;
    std::unique_ptr<IViewExtratoCaixa> FViewExtratoCaixa;
};
