// Every SAT driver behind the fiscal proxy: each loads the SAT simulator
// with its own set of functions, and a sale is issued, queried and
// cancelled through the proxy, with the replies read in the form each make
// hands them over.

#include "platform/uEncoding.h"
#include "platform/uFiles.h"

#include "sat/uBLLSatLog.h"
#include "sat/uCFe.h"
#include "sat/uCFeCanc.h"
#include "sat/uSatBematechRB1000FI.h"
#include "sat/uSatBematechRB1000FI_v2.h"
#include "sat/uSatDimep.h"
#include "sat/uSatElginLinker2.h"
#include "sat/uSatEmuladorOffLine.h"
#include "sat/uSatEpson.h"
#include "sat/uSatGertec.h"
#include "sat/uSatJS1000.h"
#include "sat/uSatPadrao.h"
#include "sat/uSatTanca.h"

#include "tests/sat/uSatProxyTestFixture.h"
#include "tests/support/uTestSupport.h"

#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

const std::string kBibliotecaDrivers = TestPath("SATSIM_LIBRARY");

struct TDriver {
    const char* nome;
    std::function<std::shared_ptr<ISat>(const std::string&)> cria;
};

template <class T>
TDriver Driver(const char* nome)
{
    return {nome, [](const std::string& biblioteca) { return std::make_shared<T>(biblioteca); }};
}

class SatDriverProxyTest : public TSatProxyTerminal, public ::testing::WithParamInterface<TDriver> {
protected:
    void SetUp() override
    {
        if (kBibliotecaDrivers.empty()) GTEST_SKIP() << "simulator library not built";
        TSatProxyTerminal::SetUp();
        WriteFileBytes(estado.File("satsim.ini"), "[SAT]\nPastaEstado=" + estado.Path() +
                                                      "\nChavePrivada=" + Chaves().File("chave.pem") +
                                                      "\nCertificado=" + Chaves().File("certificado.pem") + "\n");
        setenv("SATSIM_CONFIG", estado.File("satsim.ini").c_str(), 1);
        sat = GetParam().cria(kBibliotecaDrivers);
    }
    void TearDown() override
    {
        unsetenv("SATSIM_CONFIG");
        TSatProxyTerminal::TearDown();
    }

    // The signing key is made once for every driver.
    static TTempFolder& Chaves()
    {
        static TTempFolder chaves;
        return chaves;
    }

    TTempFolder estado;
};

TEST_P(SatDriverProxyTest, IssuesQueriesAndCancelsASale)
{
    AbrirSessao();
    std::unique_ptr<TVenda> v = VendaPaga();
    v->Itens[0]->DESCR = "FEIJÃO CARIOCA";
    TSatProxy proxy(bll.get(), &operador);
    EXPECT_EQ(proxy.GetVersaoLayoutEntrada(), "0.06");
    EXPECT_EQ(proxy.GetStatus().NSERIE, "900004019");

    std::string xml;
    std::unique_ptr<TCFe> cfe = Emitir(proxy, *v, xml);
    ASSERT_TRUE(cfe);
    EXPECT_EQ(v->STCOD, 40);
    EXPECT_EQ(v->CHAVE_ACESSO.size(), 44u);
    EXPECT_EQ(v->NUM_SERIE_EQUIP, "900004019");
    EXPECT_GT(v->NRCUPFISCAL, 0);
    // Whatever the make's library hands back, the coupon arrives in the ANSI
    // code page and reads back with its accents.
    EXPECT_NE(xml.find(Utf8ToAnsi("FEIJÃO CARIOCA")), std::string::npos);
    EXPECT_EQ(cfe->infCFe->det[0]->prod->xProd, "FEIJÃO CARIOCA");
    EXPECT_TRUE(operador.Eventos.empty());

    EXPECT_EQ(CodigoRetornoSat(proxy.ConsultaSat()), "08000");
    EXPECT_EQ(CodigoRetornoSat(proxy.ConsultarNumeroSessao(v->SAT_SESSAO)), "06000");
    EXPECT_NE(proxy.ExtrairLogs().find("EnviarDadosVenda"), std::string::npos);

    std::string xmlCanc;
    std::unique_ptr<TCFeCanc> canc = proxy.CancelarVenda(*v, xmlCanc);
    ASSERT_TRUE(canc);
    EXPECT_EQ(canc->infCFe->chCanc, "CFe" + v->CHAVE_ACESSO);
    EXPECT_EQ(v->PROTOCOLO_CANCELAMENTO.size(), 44u);
    EXPECT_EQ(Linhas("SELECT PROTOCOLO_CANCELAMENTO FROM VEND WHERE NVENDA = " + IntToStr(v->NVENDA)),
              v->PROTOCOLO_CANCELAMENTO + ";|");

    // Asked again (its local cancellation was undone, say), the coupon the
    // journal shows cancelled is taken from there: the device, which would
    // refuse it (07002), is not asked a second time.
    const std::string protocolo = v->PROTOCOLO_CANCELAMENTO;
    EXPECT_EQ(OutcomeOf([&] { proxy.CancelarVenda(*v, xmlCanc); }), "<no exception>");
    EXPECT_EQ(Conta("SELECT COUNT(*) FROM SATLOG WHERE FUNCAO = 'CancelarUltimaVenda'"), 1);
    EXPECT_EQ(v->PROTOCOLO_CANCELAMENTO, protocolo);
    EXPECT_EQ(Conta("SELECT COUNT(*) FROM SATLOG WHERE RESPOSTA IS NULL"), 0);
}

INSTANTIATE_TEST_SUITE_P(Drivers, SatDriverProxyTest,
                         ::testing::Values(Driver<TSatBematechRB1000FI>("BematechRB1000FI"),
                                           Driver<TSatEmuladorOffLine>("EmuladorOffLine"), Driver<TSatTanca>("Tanca"),
                                           Driver<TSatDimep>("Dimep"), Driver<TSatGertec>("Gertec"),
                                           Driver<TSatJS1000>("JS1000"), Driver<TSatElginLinker2>("ElginLinker2"),
                                           Driver<TSatBematechRB1000FI_v2>("BematechRB1000FI_v2"),
                                           Driver<TSatPadrao>("Padrao"), Driver<TSatEpson>("Epson")),
                         [](const ::testing::TestParamInfo<TDriver>& info) { return std::string(info.param.nome); });

}  // namespace
