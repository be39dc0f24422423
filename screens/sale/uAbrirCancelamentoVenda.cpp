#include "uAbrirCancelamentoVenda.h"

#include "uControllerCancelarVenda.h"

void AbrirCancelamentoVenda(int pNVenda, bool pPedirSenha, TSatProxy* pSatProxy)
{
    TControllerCancelarVenda cancelamento(pNVenda, pPedirSenha, pSatProxy);
}
