/*
 * Keeps a process-wide map from library path to bound wrappers, so repeated calls for one path
 * return the same object.
 */
#include "devices/printer/PrinterLib.h"

#include <map>
#include <memory>

namespace {

// Dll must stay declared before Wrappers, which is built from it.
struct TImportada {
    explicit TImportada(std::unique_ptr<TBibliotecaImpressora> dll) : Dll(std::move(dll)), Wrappers(*Dll) {}
    std::unique_ptr<TBibliotecaImpressora> Dll;
    TElgin_HprtPrinter Wrappers;
};

}  // namespace

TElgin_HprtPrinter& PrinterLib::Wrappers()
{
    // One per path: a library, once bound, stays for the whole process.
    static std::map<std::string, std::unique_ptr<TImportada>> importadas;
    auto dll = std::make_unique<TBibliotecaImpressora>(
        Classe, TElgin_HprtPrinter::NomeDll, TElgin_HprtPrinter::ArquivoPadrao, TElgin_HprtPrinter::NaoLocalizada);
    auto it = importadas.find(dll->Caminho());
    if (it != importadas.end()) return it->second->Wrappers;
    // Copied before dll is moved from.
    const std::string caminho = dll->Caminho();
    auto importada = std::make_unique<TImportada>(std::move(dll));
    // Keeps the library loaded even when the static map is destroyed at exit.
    importada->Dll->Dll().SetFreeOnDestroy(false);
    return importadas.emplace(caminho, std::move(importada)).first->second->Wrappers;
}
