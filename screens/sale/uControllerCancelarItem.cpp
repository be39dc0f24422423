/*
 * Runs the whole dialog from the constructor: authorisation, then the business object and the
 * view, then the modal call, during which the view calls back to leave or to cancel the chosen
 * item.
 */
#include "screens/sale/uControllerCancelarItem.h"

#include "sale/uBLLVenda.h"
#include "sale/uModelUsuario.h"
#include "sale/uModelVenda.h"

#include "screens/uAutorizacaoSupervisor.h"

TControllerCancelarItem::TControllerCancelarItem(TVenda* pVenda, TDBConnection* pConnectionLocalSat,
                                                 TDBConnection* pConnectionZIRADodu,
                                                 const TCriadorViewCancelarItem& criarView,
                                                 const TCriadorViewLogin& criarLogin)
    : FVenda(pVenda),
      FConnectionZIRADodu(ConexaoRetaguardaLogin(pConnectionZIRADodu)),
      FConnectionLocalSat(ConexaoLocalLogin(pConnectionLocalSat))
{
    ExigirAutorizacao(rsSomenteSupervisor, MensagemCancelarItemSupervisor, criarLogin, FConnectionLocalSat,
                      FConnectionZIRADodu);
    FCanClose = true;
    FBLLVenda = std::make_unique<TBLLVenda>(FConnectionLocalSat, FConnectionZIRADodu);
    FViewCancelarItem = criarView(*this);
    FViewCancelarItem->SetVenda(FVenda);
    FViewCancelarItem->MostrarForm();
}

TControllerCancelarItem::~TControllerCancelarItem() = default;

void TControllerCancelarItem::Voltar()
{
    // PodeFechar returns the negation of FCanClose, so false is what permits closing and must be
    // set before FecharForm.
    FCanClose = false;
    FViewCancelarItem->FecharForm();
}

void TControllerCancelarItem::ConfirmarCancelamento()
{
    // Comes first: if it raises, FCanClose stays true and the dialog stays open.
    FBLLVenda->CancelarItem(FViewCancelarItem->GetItemParaCancelar(), FVenda);
    FCanClose = false;
    FViewCancelarItem->FecharForm();
}
