/*
 * Runs printer jobs against real test databases while the printer, reports, questions and pauses
 * are only recorded. The databases are built once per suite, so SetUp empties VEND before each
 * test and then puts the recording objects in the globals the proxy works with. A test sets up the
 * recorder, calls Proxy(), which builds the proxy on first use, and reads the records back.
 */
#include "tests/devices/uImpressoraProxyTestFixture.h"

#include "platform/uSysUtils.h"

#include "persistence/uDMConexao.h"

#include "shell/uVariaveisGlobais.h"
#include "shell/ui/uViewSplash.h"

#include "tests/support/ui/uQtTestSupport.h"

std::unique_ptr<TTestDatabases> TImpressoraProxyTest::FDB;

TModalResult TPerguntasRoteiro::MessageBox(const std::string& text, const std::string& caption, TMsgDlgType type,
                                           TMsgDlgButtons buttons, TMsgDlgBtn defaultButton)
{
    Feitas.push_back({text, caption, type, buttons, defaultButton});
    // Answering No ends a retry loop that would otherwise keep asking.
    if (Respostas.empty()) return mrNo;
    const TModalResult r = Respostas.front();
    Respostas.pop_front();
    return r;
}

void TImpressoraProxyTest::SetUpTestSuite() { FDB = std::make_unique<TTestDatabases>(true); }

void TImpressoraProxyTest::TearDownTestSuite() { FDB.reset(); }

void TImpressoraProxyTest::SetUp()
{
    QtApp();
    TTestDatabases::Exec(FDB->Local(), "DELETE FROM VEND;");
    dm.WriteIniFor(*FDB, true);
    CreateDMConexao(false);
    SetOperatorDialogs(perguntas);
    impressora = imp;
    DMFastReport = relatorios;
    TImpressoraProxyPadrao::SetPausa([this](int ms) {
        pausas.push_back(ms);
        janelaDuranteAPausa.push_back(fViewSplash && fViewSplash->isVisible() &&
                                      fViewSplash->Mensagem() == "Destaque o papel...");
    });
}

void TImpressoraProxyTest::TearDown()
{
    FProxy.reset();
    // The installed pause captures this fixture, so it must be replaced before the fixture is
    // destroyed.
    TImpressoraProxyPadrao::SetPausa({});
    DMFastReport.reset();
    ResetFormatSettings();
}

TImpressoraProxyPadrao& TImpressoraProxyTest::Proxy()
{
    if (!FProxy) {
        FProxy = std::make_unique<TImpressoraProxyPadrao>();
        // Cleared only on creation; later calls to Proxy() must keep what the test has recorded.
        imp->Chamadas.clear();
    }
    return *FProxy;
}

void TImpressoraProxyTest::InserirVenda(int nvenda, const std::string& chave)
{
    TTestDatabases::Exec(FDB->Local(), "INSERT INTO VEND (NVENDA, CHAVE_ACESSO) VALUES (" + IntToStr(nvenda) + ", " +
                                           (chave.empty() ? std::string("NULL") : "'" + chave + "'") + ");");
}

std::string TImpressoraProxyTest::Impresso(int nvenda)
{
    const Variant v =
        TTestDatabases::Valor(FDB->Local(), "SELECT C2_IMPRESSO FROM VEND WHERE NVENDA = " + IntToStr(nvenda));
    return v.IsNull() ? std::string() : v.AsString();
}
