#pragma once
// The batch-split utility: cuts a batch file of CF-e documents (envCFe /
// LoteCFe) into one file per document, named after its infCFe Id, in the
// folder the operator chose.

#include "screens/sat/uIViewManutencaoSat.h"

#include <functional>
#include <memory>
#include <string>

// Builds the screen bound to a controller (the Qt form in the program, a
// scripted one in tests).
using TCriadorViewQuebrarLoteXML = std::function<std::unique_ptr<IViewQuebrarLoteXML>(IControllerQuebrarLoteXML&)>;
std::unique_ptr<IViewQuebrarLoteXML> CriarViewQuebrarLoteXMLPadrao(IControllerQuebrarLoteXML& controller);

class TControllerQuebrarLoteXML : public IControllerQuebrarLoteXML {
public:
    // Creates the screen and shows it modally; returns when it has closed.
    explicit TControllerQuebrarLoteXML(const TCriadorViewQuebrarLoteXML& criarView = CriarViewQuebrarLoteXMLPadrao);
    ~TControllerQuebrarLoteXML() override;

    // Splits the batch named by the screen into its destination folder.
    // Raises when the file or the folder does not exist, when the file is
    // not XML, when a document's Id is not a plain file name (nothing is
    // written then) and when the file held no document, so that nothing
    // written is never reported as success.
    void Executar(IBarraProgressoLote& PB, IRotuloStatusLote& LabelStatus) override;
    void SetFileNameLote(const std::string& fileName) override;

    const std::string& FileNameLote() const { return FFileNameLote; }
    // Whether an Id may become a file name inside the destination folder:
    // letters, digits, "-" and "_" only, so that no separator, "..", drive
    // or control character reaches the path.
    static bool NomeArquivoValido(const std::string& id);

private:
    std::unique_ptr<IViewQuebrarLoteXML> FView;
    std::string FFileNameLote;
};

// The main menu's entry: opens the batch-split utility.
void AbrirQuebrarLoteXML();
