#pragma once
// The NFC-e receipt component as the program has it, linked both ways to an
// NF-e component, printing with the installed templates copied into a
// program folder of the test's own; print jobs are recorded as PDFs.

#include "nfce/report/ZUZuNFeDANFCEFR.h"

#include "nfe/webservices/ZUZuNFe.h"

#include "tests/support/uTestSupport.h"
#include "tests/support/ui/uQtTestSupport.h"

#include <memory>
#include <string>
#include <vector>

class DANFCETest : public TQtTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Signs a note of the corpus scenario and loads it into the component;
    // answers the signed text.
    std::string Carregar(const std::string& cenario);
    std::string Carregar(const struct TCenarioNFCe& cenario);
    TNFe& Nota(int i = 0) { return nfe->NotasFiscais()[i].NFe(); }

    // The receipt PDF of the loaded notes in the program folder; its path.
    std::string PDF(const std::string& nome);

    // A table's field on its current row.
    std::string Campo(const std::string& tabela, const std::string& campo);

    TTempFolder programa, trabalhos;
    std::unique_ptr<TZUZuNFe> nfe;
    std::unique_ptr<TZUZuNFeDANFCEFR> danfe;
};

// Blanks and line breaks made single blanks, so that texts can be found in
// what pdftotext reads whatever the line breaks.
std::string Junto(const std::string& texto);
// A cancellation event of the key as the tax authority returns it: the
// joined document (procEventoNFe) or the batch result (retEnvEvento).
std::string ProcEventoCancelamento(const std::string& chave);
std::string RetEnvEventoCancelamento(const std::string& chave);
// The event service's raw reply around it, as the issuer keeps a cancellation.
std::string RespostaSoapCancelamento(const std::string& chave);
