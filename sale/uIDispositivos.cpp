#include "sale/uIDispositivos.h"

#include "sale/uModelVenTef.h"

// A client that does not word them itself says nothing of a confirmation and
// tells of an undo the way the card programs' clients do.
std::string ITEF::MensagemPendenteConfirmada(const TVenTef&, int) { return ""; }

std::string ITEF::MensagemPendenteDesfeita(const TVenTef& pVenTef, int pStatus)
{
    if (pStatus == stfAprovada) return "Transação TEF não efetuada.\rNSU -> " + pVenTef.W1_NSU;
    return "Transação TEF não efetuada. Favor reter último cupom.\rNSU -> " + pVenTef.W1_NSU;
}
