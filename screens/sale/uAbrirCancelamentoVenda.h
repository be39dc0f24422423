#pragma once
// Opens the sale-cancellation screen for a sale number, as the sale screen
// does through its screen opener. With pPedirSenha a supervisor authorises
// first; pSatProxy is the caller's fiscal proxy or nullptr (the screen then
// makes its own). The screen always saves the cancellation on its own
// connections. Errors of the screen (a sale not found, a refused
// authorisation) are raised to the caller; giving the authorisation up
// returns silently.

class TSatProxy;

void AbrirCancelamentoVenda(int pNVenda, bool pPedirSenha, TSatProxy* pSatProxy);
