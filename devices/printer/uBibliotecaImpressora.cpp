/*
 * Resolves a maker's library into callable entries: the constructor loads it, and Entrada looks up
 * each name for Ligar, turning a failed load or a missing entry into an exception.
 */
#include "devices/printer/uBibliotecaImpressora.h"

#include "platform/uSysUtils.h"

#include "shell/uCaminhoBiblioteca.h"

TBibliotecaImpressora::TBibliotecaImpressora(const std::string& classe, const std::string& nomeDll,
                                             const std::string& arquivoPadrao, const std::string& naoLocalizada)
    : FNomeDll(nomeDll),
      FCaminho(CaminhoBibliotecaConfigurada(Secao, classe, arquivoPadrao)),
      FNaoLocalizada(naoLocalizada)
{
    Recarregar();
}

void TBibliotecaImpressora::Recarregar()
{
    // FCaminho never changes after construction. Addresses bound before an unload belong to the
    // old load, so bind again after reloading.
    if (!FDll.Load(FCaminho)) throw Exception(FNaoLocalizada);
}

void* TBibliotecaImpressora::Entrada(const char* nome) const
{
    // A null address counts as missing, so Ligar never stores a null pointer for a driver to call
    // later.
    void* entrada = FDll.Symbol(nome);
    if (!entrada) throw Exception(std::string("Erro ao carregar função ") + nome + " da DLL " + FNomeDll);
    return entrada;
}
