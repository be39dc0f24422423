/*
 * Hands each named point to a single replaceable observer, held in a function-local static built
 * on first use; an empty one is skipped.
 */
#include "platform/uPontosDeParada.h"

namespace {

std::function<void(const char*)>& Observador()
{
    static std::function<void(const char*)> observador;
    return observador;
}

}  // namespace

void PontoDeParada(const char* pNome)
{
    if (Observador()) Observador()(pNome);
}

void SetObservadorPontosDeParada(std::function<void(const char*)> pObservador)
{
    Observador() = std::move(pObservador);
}
