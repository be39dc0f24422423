/*
 * Configures the shared cash movement form for supplies: a fixed style with its three switches on,
 * and two callbacks that forward to the controller.
 */
#include "screens/cash/uViewSuprimentoCaixaControle.h"

#include "screens/cash/uControllerSuprimentoCaixaControle.h"

namespace {
const TfViewMovimentoCaixaControle::TEstilo kSuprimento{
    "fViewSuprimentoCaixaControle", "Suprimento de CAIXA", "lbOperador", "edtCarCod", "BitBtn1", true, true, true};
}  // namespace

std::unique_ptr<IViewSuprimentoCaixaControle> CriarViewSuprimentoCaixaControlePadrao(
    IControllerSuprimentoCaixaControle& controller)
{
    return std::make_unique<TfViewSuprimentoCaixaControle>(controller);
}

// The base stores the lambdas and runs them on later clicks, so the controller they reference must
// outlive the view.
TfViewSuprimentoCaixaControle::TfViewSuprimentoCaixaControle(IControllerSuprimentoCaixaControle& controller,
                                                             QWidget* parent)
    : TfViewMovimentoCaixaControle(
          kSuprimento, [&controller] { controller.Confirmar(); }, [&controller] { controller.Cancelar(); }, parent)
{
}
