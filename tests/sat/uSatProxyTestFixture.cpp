/*
 * Sends a sale inside a local transaction, rolled back when the send raises, with the exception
 * passed on to the test.
 */
#include "tests/sat/uSatProxyTestFixture.h"

#include "sat/uCFe.h"

std::unique_ptr<TCFe> TSatProxyTerminal::Emitir(TSatProxy& proxy, TVenda& v, std::string& xml)
{
    const int t = Local()->StarTransaction();
    try {
        std::unique_ptr<TCFe> cfe = proxy.EnviarDadosVenda(v, xml);
        Local()->Commit(t);
        return cfe;
    } catch (...) {
        Local()->Rollback(t);
        throw;
    }
}
