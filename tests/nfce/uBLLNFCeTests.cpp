// The NFC-e business object on embedded databases: the singleton, the note
// and batch counters, the terminal's contingency switch and the send log
// with its skipped numbers.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "nfce/uBLLNFCe.h"
#include "sat/uIContingenciaNFCe.h"
#include "tests/nfce/uNFCeTerminal.h"

namespace {

class ObservadorCaixa : public IObserverCaixaPDV {
public:
    void UpdateCaixaPDV() override { vistos.push_back(caixaPDV->H4_NFCE_TPEMIS()); }
    std::vector<int> vistos;
};

class BLLNFCeTest : public TNFCeTerminal {
protected:
    TBLLNFCe& Bll() { return TBLLNFCe::GetInstance(BackOffice(), Local()); }
    std::string Retaguarda(const std::string& sql) { return Linhas(sql, TTestDatabases::dbBackOffice); }
    const TVenda& Venda(int nvenda)
    {
        vendas.push_back(std::make_unique<TVenda>());
        vendas.back()->NVENDA = nvenda;
        vendas.back()->NCAIXA = 3;
        return *vendas.back();
    }
    std::vector<std::unique_ptr<TVenda>> vendas;
};

TEST_F(BLLNFCeTest, TheFirstConnectionsStay)
{
    TBLLNFCe& a = TBLLNFCe::GetInstance(BackOffice(), Local());
    TBLLNFCe& b = TBLLNFCe::GetInstance(Local(), BackOffice());
    EXPECT_EQ(&a, &b);
    EXPECT_EQ(b.ConexaoRetaguarda(), BackOffice());
    EXPECT_EQ(b.ConexaoLocal(), Local());
}

TEST_F(BLLNFCeTest, CountersAdvanceInTheBackOffice)
{
    Terminal(2, 1, 41);
    EXPECT_EQ(Bll().ProximoNumero(), 42);
    EXPECT_EQ(Bll().ProximoNumero(), 43);
    EXPECT_EQ(caixaPDV->H4_NFCE_NNF, 43);
    EXPECT_EQ(Retaguarda("SELECT H4_NFCE_NNF FROM CAIXAPDV WHERE NRCAIXA = 3"), "43;|");

    // The company's batch counter starts with its first batch.
    EXPECT_EQ(Bll().ProximoLote(), 1);
    EXPECT_EQ(Bll().ProximoLote(), 2);
    TTestDatabases::Exec(db.BackOffice(), "UPDATE CADEMP_CONTADOR SET NFCE_LOTE = 900 WHERE EMPCOD = 1;");
    EXPECT_EQ(Bll().ProximoLote(), 901);
    EXPECT_EQ(Retaguarda("SELECT EMPCOD, NFCE_LOTE FROM CADEMP_CONTADOR"), "1;901;|");
}

TEST_F(BLLNFCeTest, ABatchCounterFailureCarriesItsMessage)
{
    TTestDatabases::Exec(db.BackOffice(), "DROP TABLE CADEMP_CONTADOR;");
    const std::string erro = MessageOf([&] { Bll().ProximoLote(); });
    EXPECT_EQ(erro.rfind("Erro ao criar tabela de controle de códigos: \r", 0), 0u) << erro;
    EXPECT_EQ(BackOffice()->TransactionCount(), 0);
}

TEST_F(BLLNFCeTest, ReloadsEnvironmentNumberAndSeriesFromTheBackOffice)
{
    TTestDatabases::Exec(db.BackOffice(),
                         "UPDATE CAIXAPDV SET H4_NFCE_AMBIENTE = 1, H4_NFCE_NNF = 77, H4_NFCE_SERIE = 5 "
                         "WHERE NRCAIXA = 3;");
    ObservadorCaixa obs;
    caixaPDV->RegisterObserver(&obs);
    Bll().AtualizarParametrosNFCe_CaixaPDV();
    EXPECT_EQ(caixaPDV->H4_NFCE_AMBIENTE, 1);
    EXPECT_EQ(caixaPDV->H4_NFCE_NNF, 77);
    EXPECT_EQ(caixaPDV->H4_NFCE_SERIE, 5);
    EXPECT_TRUE(obs.vistos.empty()) << "plain stores";
}

TEST_F(BLLNFCeTest, TheContingencySwitch)
{
    ObservadorCaixa obs;
    caixaPDV->RegisterObserver(&obs);
    IContingenciaNFCe& chave = Bll();

    chave.LigarContingencia();
    EXPECT_EQ(caixaPDV->H4_NFCE_TPEMIS(), 9);
    EXPECT_EQ(obs.vistos, std::vector<int>{9});
    const TDateTime inicio = caixaPDV->H4_NFCE_DH_CONTINGENCIA;
    EXPECT_GT(inicio, 0);
    EXPECT_EQ(Retaguarda("SELECT H4_NFCE_TPEMIS, H4_NFCE_DH_CONTINGENCIA IS NOT NULL FROM CAIXAPDV "
                         "WHERE NRCAIXA = 3"),
              "9;True;|");

    // Twice: the first start stays.
    chave.LigarContingencia();
    EXPECT_EQ(caixaPDV->H4_NFCE_DH_CONTINGENCIA, inicio);
    EXPECT_EQ(obs.vistos.size(), 1u);

    chave.DesligarContingencia();
    EXPECT_EQ(caixaPDV->H4_NFCE_TPEMIS(), 1);
    EXPECT_EQ(caixaPDV->H4_NFCE_DH_CONTINGENCIA, inicio) << "the start is left as it was";
    EXPECT_EQ(Retaguarda("SELECT H4_NFCE_TPEMIS FROM CAIXAPDV WHERE NRCAIXA = 3"), "1;|");
    chave.DesligarContingencia();
    EXPECT_EQ(obs.vistos, (std::vector<int>{9, 1}));

    // Stamping the start writes emission type 9 to the back office only.
    Bll().AtualizarDataHoraContingencia();
    EXPECT_EQ(caixaPDV->H4_NFCE_TPEMIS(), 1);
    EXPECT_EQ(Retaguarda("SELECT H4_NFCE_TPEMIS FROM CAIXAPDV WHERE NRCAIXA = 3"), "9;|");
}

TEST_F(BLLNFCeTest, TheSendLogAndTheSkippedNumbers)
{
    TTestDatabases::Exec(db.Local(),
                         "INSERT INTO VEND (NVENDA, NCAIXA, C2_NFCE_SERIE, NRCUPFISCAL) VALUES (10, 3, 1, 500);");
    TBLLNFCe& b = Bll();
    EXPECT_EQ(b.GetLoteEnvioComSucesso(10, 3), 0);

    b.EnviouComSucesso(Venda(10), 7, 500, 1);
    b.EnviouEmContingenica(Venda(11), 8, 501, 1);
    b.ErroAoEnviar(Venda(10), 9, 500, 1, "Rejeição: qualquer");   // the sale holds 500
    b.ErroAoEnviar(Venda(12), 10, 502, 1, std::string(1200, 'x'));  // no sale holds 502
    b.EnviouComSucesso(Venda(10), 11, 500, 1);

    EXPECT_EQ(Linhas("SELECT NVENDA, NCAIXA, EVENTO, LOTE, NUMERO, SERIE, STATUS, CHAR_LENGTH(MENSAGEM) "
                     "FROM VEND_NFCE ORDER BY ID"),
              "10;3;ENVIO;7;500;1;SUCESSO;null;|11;3;ENVIO;8;501;1;CONTINGENCIA;null;|"
              "10;3;ENVIO;9;500;1;ERRO;18;|12;3;ENVIO;10;502;1;ERRO;1000;|10;3;ENVIO;11;500;1;SUCESSO;null;|");
    EXPECT_EQ(Linhas("SELECT NUMERO, SERIE, DATA IS NOT NULL, HORA IS NOT NULL FROM NFCE_NUMERO_PULADO"),
              "502;1;True;True;|");
    EXPECT_EQ(b.GetLoteEnvioComSucesso(10, 3), 11) << "the newest success";
    EXPECT_EQ(b.GetLoteEnvioComSucesso(10, 4), 0) << "another terminal";
    EXPECT_EQ(b.GetLoteEnvioComSucesso(12, 3), 0) << "only failures";
    EXPECT_EQ(Local()->TransactionCount(), 0);
}

// The key a success writes into the sale's row leaves the rows of its items
// as the sale's writer knows them: the sale saved next (at 40) reads and
// writes its header, not its unchanged items again.
TEST_F(BLLNFCeTest, TheKeyOfASuccessLeavesTheSalesItemsToItsWriter)
{
    AbrirSessao();
    std::unique_ptr<TVenda> v = VendaPaga();
    auto salvar = [&] {
        const int t = Local()->StarTransaction();
        bll->SaveNoTransaction(v.get());
        Local()->Commit(t);
    };
    salvar();
    const std::string chave = "35261261099008000141650010000005001000000017";
    v->CHAVE_ACESSO = chave;
    Bll().EnviouComSucesso(*v, 7, 500, 1);
    const std::string venda = std::to_string(v->NVENDA);
    EXPECT_EQ(Linhas("SELECT CHAVE_ACESSO FROM VEND WHERE NVENDA = " + venda), chave + ";|");

    const int64_t antes = TTestDatabases::LinhasLidas(*Local(), "VENPR");
    v->STCOD = 40;
    salvar();
    EXPECT_EQ(TTestDatabases::LinhasLidas(*Local(), "VENPR"), antes);
    EXPECT_EQ(Linhas("SELECT STCOD, CHAVE_ACESSO FROM VEND WHERE NVENDA = " + venda), "40;" + chave + ";|");

    // An item changed since is written.
    v->Itens[0]->C3_NITEM = 7;
    salvar();
    EXPECT_EQ(Linhas("SELECT C3_NITEM FROM VENPR WHERE NVENDA = " + venda), "7;|");
}

}  // namespace
