#pragma once
// An NFC-e terminal for the issuer's tests: the selling terminal of the
// fiscal proxy's tests (embedded databases, terminal 3, operator ANA) made
// an NFC-e terminal of a São Paulo company in homologation, whose company
// certificate is a PFX file of the test authority; the issuer installed as
// the fiscal driver, and, for the tests that send, the tax-authority
// simulator reached through the endpoint table, its CA and the shared
// schemas. The wait window and the pauses are recorded instead of shown.

#include "tests/sat/uSatProxyTestFixture.h"

#include <memory>
#include <string>
#include <vector>

class TSatNFCe;
class TSefazDeTeste;

class TNFCeTerminal : public TSatProxyTerminal {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the simulator and points every new NF-e component at it
    // (before the issuer is made). ATimeOutMs replaces the 30-second
    // time-out of the transport.
    void IniciarSefaz(int ATimeOutMs = 5000);
    // The endpoint table with the addresses of the given services (by their
    // key prefix, e.g. "NfeAutorizacao") on a host that does not resolve.
    void SemNomeParaOsServicos(const std::vector<std::string>& AServicos);
    // The same with any replacement in those services' addresses.
    void TrocarNosServicos(const std::vector<std::string>& AServicos, const std::string& de, const std::string& por);
    // The simulator's own table again.
    void TabelaOriginal();
    // The issuer as the program makes it (marked and installed as `sat`).
    TSatNFCe& Emissor();
    // A proxy on the issuer with the recorded operator.
    std::unique_ptr<TSatProxy> Proxy();

    // The terminal row of the back office and in memory.
    void Terminal(int ambiente, int tpEmis, int ultimoNumero = 0, int serie = 1);
    void Parametro500(const std::string& valor);

    // "" when f returns, else the message it raised.
    template <class F>
    static std::string Falha(F&& f)
    {
        try {
            f();
        } catch (const std::exception& e) {
            return e.what();
        }
        return {};
    }

    // The XML of field 7 of a send reply (decoded).
    static std::string XmlDaResposta(const std::string& retorno);

    TTempFolder pasta;
    std::shared_ptr<void> saoPaulo;
    std::shared_ptr<TSefazDeTeste> sefaz;
    std::shared_ptr<TSatNFCe> emissor;
    std::vector<std::string> esperas;  // texts of the wait window
    std::vector<int> pausas;           // milliseconds asked to sleep
    // Called at the first pause of a wait (to mend the authority).
    std::function<void()> naPrimeiraPausa;
    std::string tabela;  // the endpoint table file in use
    int timeOutMs = 5000;

private:
    int FTabelas = 0;
};
