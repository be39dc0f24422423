/*
 * Configures the shared cash movement form for withdrawals: a fixed style and two callbacks that
 * forward confirming and cancelling to the controller.
 */
#include "screens/cash/uViewRetiradaCaixaControle.h"

#include "screens/cash/uControllerRetiradaCaixaControle.h"

namespace {
const TfViewMovimentoCaixaControle::TEstilo kRetirada{
    "fViewRetiradaCaixaControle", "Retirada de Caixa", "lbUsuario", "edtCarteira", "btnCancelar", false, false, false};
}  // namespace

std::unique_ptr<IViewRetiradaCaixaControle> CriarViewRetiradaCaixaControlePadrao(
    IControllerRetiradaCaixaControle& controller)
{
    return std::make_unique<TfViewRetiradaCaixaControle>(controller);
}

// The lambdas hold the controller by reference, so it must outlive the view.
TfViewRetiradaCaixaControle::TfViewRetiradaCaixaControle(IControllerRetiradaCaixaControle& controller, QWidget* parent)
    : TfViewMovimentoCaixaControle(
          kRetirada, [&controller] { controller.Confirmar(); }, [&controller] { controller.Cancelar(); }, parent)
{
}
