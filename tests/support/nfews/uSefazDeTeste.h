#pragma once
// The tax-authority simulator for a test: its data folder (a fresh one, or
// one given to see what it kept across runs), the test authority of the
// company certificates as the only authority of client certificates, the
// endpoint table that points at it, and the settings a DF-e component needs
// to reach it with the company certificate.

#include "tools/sefazsim/uSimuladorSefaz.h"

#include "tests/support/uTestSupport.h"

#include <cstdint>
#include <memory>
#include <string>

class TZUZuDFe;
class TZUZuNFe;
enum TpcnModeloDF : std::uint8_t;
class TDFeSSL;

class TSefazDeTeste {
public:
    explicit TSefazDeTeste(const std::string& APastaDados = {});
    ~TSefazDeTeste();

    TSimuladorSefaz& Sim() { return *FSim; }
    const std::string& PastaDados() const { return FPastaDados; }
    std::string ArquivoTabela() const { return FPasta.File("ZUZuNFeServicos.ini"); }
    std::string ArquivoCA() const { return FSim->ArquivoCA(); }
    std::string URL(const std::string& AServico, const std::string& AAmbiente = "homologacao") const;

    // Endpoint table, CA bundle, the company certificate (PFX data and
    // password), TLS 1.2 through the WinHTTP stand-in, and the time-out.
    void Configurar(TZUZuDFe& ADFe, int ATimeOutMs = 5000) const;
    // The same on a bare facade.
    void Configurar(TDFeSSL& ASSL, int ATimeOutMs = 5000) const;
    // A note component on this authority as the note tests use it: the
    // settings above, layout 4.00 of AModelo, homologation in SP, the test
    // CSC, the official schemas, nothing saved (APastaSalvar, when given, is
    // still where a test that turns saving on finds the files).
    void ConfigurarNFe(TZUZuNFe& ANFe, TpcnModeloDF AModelo, int ATimeOutMs = 5000,
                       const std::string& APastaSalvar = {}) const;

private:
    TTempFolder FPasta;
    std::string FPastaDados;
    std::unique_ptr<TSimuladorSefaz> FSim;
};
