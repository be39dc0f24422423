#pragma once
// The maker's library of a printer driver: loaded when the driver is created,
// from the path set for the driver's class in the "BIBLIOTECAS_IMPRESSORA"
// section of "KIVOSat.ini" (relative to the program folder), otherwise from
// the maker's file name with ".so" in the program folder. Every entry the
// driver calls is bound at once, so that a library lacking one refuses the
// driver at start-up instead of failing in the middle of a sale.

#include "platform/uDynLib.h"

#include <string>

class TBibliotecaImpressora {
public:
    // nomeDll: the maker's name of the library, as the messages show it.
    // Raises naoLocalizada when the library cannot be loaded.
    TBibliotecaImpressora(const std::string& classe, const std::string& nomeDll, const std::string& arquivoPadrao,
                          const std::string& naoLocalizada);

    // Loads the library again from the same path (raises naoLocalizada).
    void Recarregar();
    void Descarregar() { FDll.Unload(); }
    bool Carregada() const { return FDll.Loaded(); }
    const std::string& Caminho() const { return FCaminho; }
    TDynLib& Dll() { return FDll; }

    // Binds the entry of that name; raises "Erro ao carregar função <nome>
    // da DLL <nomeDll>" when the library lacks it.
    template <class F>
    void Ligar(F& funcao, const char* nome) const
    {
        funcao = reinterpret_cast<F>(Entrada(nome));
    }

    static constexpr const char* Secao = "BIBLIOTECAS_IMPRESSORA";

private:
    void* Entrada(const char* nome) const;

    std::string FNomeDll;
    std::string FCaminho;
    std::string FNaoLocalizada;
    TDynLib FDll;
};
