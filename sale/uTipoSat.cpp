#include "sale/uTipoSat.h"

#include "shell/uVariaveisGlobais.h"

namespace {
// Weak, so the mark never keeps a released driver alive and a new driver at
// the same address is never mistaken for the old one.
std::weak_ptr<ISat> GSatNFCeMarcado;
}  // namespace

void MarcarSatNFCe(const std::shared_ptr<ISat>& instancia)
{
    GSatNFCeMarcado = instancia;
    SetSatEhNFCe(instancia != nullptr);
}

bool SatIsTSatNFCe()
{
    if (!SatEhNFCe()) return false;
    std::shared_ptr<ISat> marcado = GSatNFCeMarcado.lock();
    return !marcado || marcado == sat;
}
