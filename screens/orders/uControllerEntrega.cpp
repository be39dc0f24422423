/*
 * Shows an emptied delivery-address screen and, on Confirmar, copies its boxes straight into the
 * lent sale in memory. The constructor blocks until the screen closes, and Confirmar writes
 * through FVenda, so the caller must pass an open sale.
 */
#include "screens/orders/uControllerEntrega.h"

#include "sale/uModelVenda.h"

TControllerEntrega::TControllerEntrega(TVenda* pVenda, const TCriadorViewEntrega& criarView) : FVenda(pVenda)
{
    FTela = criarView(*this);
    FTela->Limpar();
    FTela->MostrarForm();
}

TControllerEntrega::~TControllerEntrega() = default;

void TControllerEntrega::Confirmar()
{
    // Nothing is required: empty boxes clear the address, no city is 0.
    FVenda->ENTREGA_LOGRADOURO = FTela->GetLogradouro();
    FVenda->ENTREGA_NUMERO = FTela->GetNumero();
    FVenda->ENTREGA_COMPLEMENTO = FTela->GetComplemento();
    FVenda->ENTREGA_BAIRRO = FTela->GetBairro();
    FVenda->ENTREGA_CIDCOD = FTela->GetCidCod();
    FVenda->ENTREGA_UF = FTela->GetUF();
    FTela->FecharForm();
}

void TControllerEntrega::Cancelar() { FTela->FecharForm(); }
