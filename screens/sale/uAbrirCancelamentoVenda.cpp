/*
 * Opens the cancellation by constructing a local controller, destroyed again on return.
 */
#include "screens/sale/uAbrirCancelamentoVenda.h"

#include "screens/sales/uControllerCancelarVenda.h"

void AbrirCancelamentoVenda(int pNVenda, bool pPedirSenha, TSatProxy* pSatProxy)
{
    TControllerCancelarVenda cancelamento(pNVenda, pPedirSenha, pSatProxy);
}
