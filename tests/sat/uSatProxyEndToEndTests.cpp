// A sale from the cash opening to its cancellation on real embedded
// databases: the cash session opened by the cash business object, the sale
// typed, paid and finished, issued through the fiscal proxy on the null
// driver and on the SAT simulator, read back from the journal and
// cancelled; and an outer transaction rolled back after the device
// answered.

#include "platform/uEncoding.h"
#include "platform/uFiles.h"

#include "shell/uDMPesquisas.h"

#include "sale/uBLLCaixaControle.h"

#include "sat/uBLLSatLog.h"
#include "sat/uCFe.h"
#include "sat/uCFeCanc.h"
#include "sat/uSatEmuladorOffLine.h"
#include "sat/uSatNulo.h"
#include "sat/uSatPadrao.h"

#include "tests/sat/uSatProxyTestFixture.h"
#include "tests/support/core/uImpressoraProxyFake.h"
#include "tests/support/uTestSupport.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

// Only the emulator and standard driver cases need this library; the null driver runs without it.
const std::string kBibliotecaPontaAPonta = TestPath("SATSIM_LIBRARY");

enum class TDispositivo { Nulo, Emulador, Padrao };

class SatProxyEndToEndTest : public TSatProxyTerminal, public ::testing::WithParamInterface<TDispositivo> {
protected:
    // The base SetUp has to run before the insert, as it prepares the databases. The fake printer
    // and the driver go into globals that the code under test reads.
    void SetUp() override
    {
        if (GetParam() != TDispositivo::Nulo && kBibliotecaPontaAPonta.empty())
            GTEST_SKIP() << "simulator library not built";
        TSatProxyTerminal::SetUp();
        TTestDatabases::Exec(db.Destination(), "INSERT INTO CAIXAPDV (NRCAIXA, IDENTIFICACAO, CONTROLAFTROCO, SITREG) "
                                               "VALUES (3, 'CAIXA 3', 'N', 'F');");
        impressoraProxy = impressora;
        switch (GetParam()) {
        case TDispositivo::Nulo: sat = std::make_shared<TSatNulo>(); break;
        case TDispositivo::Emulador:
            // The configuration is written before the driver is built, so the simulator finds its
            // state folder from the moment it is loaded.
            ConfigurarSimulador();
            sat = std::make_shared<TSatEmuladorOffLine>(kBibliotecaPontaAPonta);
            break;
        case TDispositivo::Padrao:
            ConfigurarSimulador();
            sat = std::make_shared<TSatPadrao>(kBibliotecaPontaAPonta);
            break;
        }
    }
    void TearDown() override
    {
        unsetenv("SATSIM_CONFIG");
        TSatProxyTerminal::TearDown();
    }

    // The state folder is new for each test, so no sale or log of an earlier one is left in the
    // device.
    void ConfigurarSimulador()
    {
        WriteFileBytes(simulador.File("satsim.ini"), "[SAT]\nPastaEstado=" + simulador.Path() + "\n");
        setenv("SATSIM_CONFIG", simulador.File("satsim.ini").c_str(), 1);
    }

    bool Nulo() const { return GetParam() == TDispositivo::Nulo; }

    // A failed ASSERT in here only leaves this helper, and the calling test goes on. gtest also
    // requires a function that uses ASSERT to return void.
    void AbrirCaixa()
    {
        TBLLCaixaControle caixa(Local(), BackOffice(), DMConexao->GetZIRADoduDestinoConnection());
        caixa.AbrirCaixa(*usuarioLogado, 50);
        ASSERT_TRUE(configuracao->CaixaAberto);
    }

    TTempFolder simulador;
    std::shared_ptr<TImpressoraProxyFake> impressora = std::make_shared<TImpressoraProxyFake>();
};

// Runs one sale through its whole life and compares three views of it: the object in memory, the
// row in the database and the journal.
TEST_P(SatProxyEndToEndTest, OpenSellIssueReadBackAndCancel)
{
    // The cash session must be open before the sale is typed, because the sale records it in
    // CTRLABERTURA.
    AbrirCaixa();
    std::unique_ptr<TVenda> v = VendaPaga();
    // A paid sale stands at 30 and moves to 40 once it is issued.
    ASSERT_EQ(v->STCOD, 30);
    ASSERT_EQ(v->CTRLABERTURA, configuracao->CaixaControle()->S1_ID);

    TSatProxy proxy(bll.get(), &operador);
    std::string xml;
    std::unique_ptr<TCFe> cfe = Emitir(proxy, *v, xml);
    ASSERT_TRUE(cfe);
    EXPECT_TRUE(operador.Eventos.empty()) << "no box on a clean emission";

    // Read again from the database, so the checks below see what was saved and not what the proxy
    // left in memory.
    std::unique_ptr<TVenda> lida = bll->LoadVenda(v->NVENDA);
    ASSERT_TRUE(lida);
    EXPECT_EQ(lida->STCOD, 40);
    EXPECT_EQ(lida->SAT_SESSAO, v->SAT_SESSAO);
    // The null driver finishes the sale without a fiscal document: no key or model, coupon number
    // 0 and serial number "0".
    if (Nulo()) {
        EXPECT_EQ(lida->CHAVE_ACESSO, "");
        EXPECT_EQ(lida->NRCUPFISCAL, 0);
        EXPECT_EQ(lida->NUM_SERIE_EQUIP, "0");
        EXPECT_EQ(lida->MODELO_DOC, "");
        EXPECT_EQ(lida->DTVENDA, Date());
    } else {
        // The sale keeps the 44 digits without the "CFe" prefix, which the cancellation document
        // puts back in front.
        EXPECT_EQ(lida->CHAVE_ACESSO.size(), 44u) << lida->CHAVE_ACESSO;
        EXPECT_EQ(lida->CHAVE_ACESSO.find_first_not_of("0123456789"), std::string::npos);
        EXPECT_GT(lida->NRCUPFISCAL, 0);
        EXPECT_EQ(lida->NUM_SERIE_EQUIP, "900004019");
        EXPECT_EQ(lida->MODELO_DOC, "59");
        EXPECT_EQ(proxy.NumeroDeSerie(), "900004019");
    }
    EXPECT_NEAR(cfe->infCFe->total->vCFe, 51.80, 1e-9);

    // The journal gives the coupon back, as the recovery of a pending sale
    // reads it.
    TBLLSatLog journal(Local(), BackOffice());
    std::string resposta;
    std::unique_ptr<TCFe> doJournal = journal.GetCFe(v->NVENDA, v->NCAIXA, resposta);
    ASSERT_TRUE(doJournal);
    EXPECT_EQ(doJournal->infCFe->ide->nserieSAT, lida->NUM_SERIE_EQUIP);
    EXPECT_EQ(doJournal->infCFe->ide->nCFe, lida->NRCUPFISCAL);
    // This query is journalled too, and the list of calls further down counts on its row.
    EXPECT_EQ(CodigoRetornoSat(proxy.ConsultaSat()), "08000");

    std::string xmlCanc;
    std::unique_ptr<TCFeCanc> canc = proxy.CancelarVenda(*lida, xmlCanc);
    ASSERT_TRUE(canc);
    EXPECT_FALSE(xmlCanc.empty());
    if (Nulo()) {
        EXPECT_EQ(lida->PROTOCOLO_CANCELAMENTO, "");
    } else {
        EXPECT_EQ(canc->infCFe->chCanc, "CFe" + lida->CHAVE_ACESSO);
        // The cancellation is a document with a key of its own, and that key is stored as the
        // protocol, so it must differ from the sale's.
        EXPECT_EQ(lida->PROTOCOLO_CANCELAMENTO.size(), 44u);
        EXPECT_NE(lida->PROTOCOLO_CANCELAMENTO, lida->CHAVE_ACESSO);
    }
    std::unique_ptr<TCFeCanc> cancJournal = journal.GetCFeCanc(v->NVENDA, v->NCAIXA, resposta);
    ASSERT_TRUE(cancJournal);
    EXPECT_EQ(cancJournal->infCFe->chCanc, canc->infCFe->chCanc);

    // Every request with its reply, in the order of the calls.
    EXPECT_EQ(Linhas("SELECT FUNCAO, NVENDA, CASE WHEN RESPOSTA IS NULL THEN 'N' ELSE 'S' END "
                     "FROM SATLOG ORDER BY ID"),
              "ConsultarStatusOperacional;null;S;|EnviarDadosVenda;" + IntToStr(v->NVENDA) + ";S;|" +
                  (Nulo() ? "" : "ConsultarStatusOperacional;null;S;|") + "ConsultaSat;null;S;|CancelarUltimaVenda;" +
                  IntToStr(v->NVENDA) + ";S;|");
    // The SAT drivers have one more row than the null driver, a status query. It stands where this
    // test calls NumeroDeSerie(), which it does for them alone.
    EXPECT_EQ(
        Conta("SELECT COUNT(*) FROM SATLOG WHERE SATLOG_USUOPID = 'ANA' AND MODELO_SAT = '" + sat->GetModelo() + "'"),
        Nulo() ? 4 : 5);
}

// The device's answer cannot be undone, so the journal must outlive a rollback of the caller's
// transaction. It then both blocks a second transmission and supplies the reply for the recovery.
TEST_P(SatProxyEndToEndTest, RollingBackTheCallersTransactionKeepsTheReplyAndTheGuard)
{
    AbrirCaixa();
    std::unique_ptr<TVenda> v = VendaPaga();
    {
        TSatProxy proxy(bll.get(), &operador);
        const int externa = Local()->StarTransaction();
        std::string xml;
        // Called directly instead of through Emitir, so that the transaction around it is the one
        // this test rolls back.
        proxy.EnviarDadosVenda(*v, xml);
        // Something after the device answered fails: the payment screen
        // rolls its transaction back.
        Local()->Rollback(externa);
    }
    EXPECT_EQ(Linhas("SELECT STCOD FROM VEND WHERE NVENDA = " + IntToStr(v->NVENDA)), "30;|");
    // The sale is back at 30, yet its journal row is still there with the reply: the journal is
    // not saved as part of the outer transaction.
    const std::string linha = Linhas("SELECT RESPOSTA FROM SATLOG WHERE FUNCAO = 'EnviarDadosVenda'");
    EXPECT_EQ(CodigoRetornoSat(linha), "06000") << linha;

    // The rollback restores the database and not the fields of v, so the sale is loaded afresh.
    std::unique_ptr<TVenda> denovo = bll->LoadVenda(v->NVENDA);
    ASSERT_EQ(denovo->STCOD, 30);
    // A second proxy has no memory of the first call, so the refusal can only come from what was
    // stored.
    TSatProxy outro(bll.get(), &operador);
    std::string xml;
    EXPECT_EQ(MessageOf([&] { Emitir(outro, *denovo, xml); }),
              "Venda já transmitida para o Sat, coloque ela como pendente e depois tente recuperar");
    EXPECT_EQ(Conta("SELECT COUNT(*) FROM SATLOG WHERE FUNCAO = 'EnviarDadosVenda'"), 1);

    // The recovery finishes the sale from the journalled reply.
    std::string resposta;
    TBLLSatLog journal(Local(), BackOffice());
    // Fills resposta with the journalled reply, which is then handled as if the device had just
    // answered, without sending the sale again.
    ASSERT_TRUE(journal.ExisteVendaTransmitida(denovo->NVENDA, denovo->NCAIXA, resposta));
    const int t = Local()->StarTransaction();
    outro.TrataRetornoEnviaDadosVenda(*denovo, resposta, xml);
    Local()->Commit(t);
    EXPECT_EQ(Linhas("SELECT STCOD FROM VEND WHERE NVENDA = " + IntToStr(v->NVENDA)), "40;|");
}

// A delivery to an address without a complement, of a product without an
// NCM code: the device takes the sale (it refuses those elements empty) and
// the coupon it returns carries the address.
TEST_P(SatProxyEndToEndTest, ADeliveryWithoutComplementOfAProductWithoutNcmIsIssued)
{
    // The sale carries only the city's code; this row supplies the name that the coupon must show.
    TTestDatabases::Exec(db.BackOffice(), "INSERT INTO CADCID (CIDCOD, CIDNOME, CIDIBGE, UF) "
                                          "VALUES (3509502, 'CAMPINAS', 3509502, 'SP');");
    TDMPesquisas pesquisas(BackOffice());
    pesquisas.DataModuleCreate();
    DMPesquisas = &pesquisas;
    // Declared after pesquisas and so destroyed before it: the global is cleared while the object
    // still exists, even when an ASSERT leaves the test early.
    struct TSemPesquisas {
        ~TSemPesquisas() { DMPesquisas = nullptr; }
    } semPesquisas;

    AbrirCaixa();
    std::unique_ptr<TVenda> v = VendaPaga();
    v->ENTREGA_LOGRADOURO = "RUA DAS FLORES";
    v->ENTREGA_NUMERO = "100";
    v->ENTREGA_COMPLEMENTO = "";
    v->ENTREGA_BAIRRO = "CENTRO";
    v->ENTREGA_CIDCOD = 3509502;
    v->ENTREGA_UF = "SP";
    v->Itens[0]->C3_NCM = "";

    TSatProxy proxy(bll.get(), &operador);
    std::string xml;
    std::unique_ptr<TCFe> cfe;
    ASSERT_NO_THROW(cfe = Emitir(proxy, *v, xml));
    ASSERT_TRUE(cfe);
    EXPECT_TRUE(operador.Eventos.empty());
    EXPECT_EQ(Linhas("SELECT STCOD FROM VEND WHERE NVENDA = " + IntToStr(v->NVENDA)), "40;|");
    // The null driver issues no real coupon, so the address is checked only for the drivers on the
    // simulator.
    if (Nulo()) return;
    ASSERT_TRUE(cfe->infCFe->entrega);
    EXPECT_EQ(cfe->infCFe->entrega->xLgr, "RUA DAS FLORES");
    EXPECT_EQ(cfe->infCFe->entrega->xMun, "CAMPINAS");
    EXPECT_EQ(cfe->infCFe->entrega->xCpl, "");
    // A parsed coupon shows xCpl as "" whether the element was empty or absent, so only the text
    // of the request can prove that it was left out.
    const std::string pedido = Linhas("SELECT REQUISICAO FROM SATLOG WHERE FUNCAO = 'EnviarDadosVenda'");
    EXPECT_EQ(pedido.find("xCpl"), std::string::npos) << pedido;
    EXPECT_EQ(pedido.find("NCM"), std::string::npos) << pedido;
}

INSTANTIATE_TEST_SUITE_P(Dispositivos, SatProxyEndToEndTest,
                         ::testing::Values(TDispositivo::Nulo, TDispositivo::Emulador, TDispositivo::Padrao),
                         [](const ::testing::TestParamInfo<TDispositivo>& info) {
                             // A value added to TDispositivo needs a case here: under default it
                             // would be named "Padrao" a second time, and gtest does not accept
                             // duplicate names.
                             switch (info.param) {
                             case TDispositivo::Nulo: return std::string("SatNulo");
                             case TDispositivo::Emulador: return std::string("EmuladorOffLine");
                             default: return std::string("Padrao");
                             }
                         });

}  // namespace
