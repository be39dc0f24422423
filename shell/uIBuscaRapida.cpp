/*
 * Forwards searches to one process-wide dialog function.
 */
#include "shell/uIBuscaRapida.h"

#include <atomic>

namespace {
std::atomic<TDialogoBuscaRapida> gDialogo{nullptr};
}  // namespace

void SetDialogoBuscaRapida(TDialogoBuscaRapida dialogo) { gDialogo = dialogo; }

bool AbrirDialogoBuscaRapida(IBuscaRapida& busca)
{
    // A single load keeps the null test and the call on the same pointer.
    TDialogoBuscaRapida dialogo = gDialogo.load();
    return dialogo && dialogo(busca);
}
