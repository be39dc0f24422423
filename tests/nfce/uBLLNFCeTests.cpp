// The NFC-e business object on embedded databases: the singleton, the note
// and batch counters, the terminal's contingency switch and the send log
// with its skipped numbers.

#include "platform/uPontosDeParada.h"

#include "sat/uIContingenciaNFCe.h"

#include "nfce/uBLLNFCe.h"

#include "tests/nfce/uNFCeTerminal.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <utility>
#include <vector>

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
    b.ErroAoEnviar(Venda(10), 9, 500, 1, "Rejeição: qualquer");     // the sale holds 500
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

// A number is reserved on the terminal before the back office's counter
// gives it, and the send-log row of that number (whatever its outcome)
// ends the reservation: by then the sale holds it or it is skipped.
TEST_F(BLLNFCeTest, ADrawnNumberStaysReservedUntilItsSendIsLogged)
{
    Terminal(2, 1, 41);
    std::string pontos;
    SetObservadorPontosDeParada([&](const char* p) {
        pontos += std::string(p) + "=" + Retaguarda("SELECT H4_NFCE_NNF FROM CAIXAPDV WHERE NRCAIXA = 3") +
                  Linhas("SELECT NCAIXA, SERIE, NUMERO, NVENDA FROM NFCE_NUMERO_RESERVADO") + " ";
    });
    EXPECT_EQ(Bll().ProximoNumero(10), 42);
    SetObservadorPontosDeParada(nullptr);
    EXPECT_EQ(pontos, "nfce.numero.reservado=41;|3;1;42;10;| nfce.numero.sorteado=42;|3;1;42;10;| ");
    EXPECT_EQ(Bll().ProximoNumero(11), 43);
    EXPECT_EQ(Bll().ProximoNumero(12), 44);

    Bll().EnviouComSucesso(Venda(10), 1, 42, 1);
    Bll().ErroAoEnviar(Venda(12), 3, 44, 1, "Rejeição");
    EXPECT_EQ(Linhas("SELECT NUMERO FROM NFCE_NUMERO_RESERVADO"), "43;|");
    Bll().EnviouEmContingenica(Venda(11), 2, 43, 1);
    EXPECT_EQ(Linhas("SELECT COUNT(*) FROM NFCE_NUMERO_RESERVADO"), "0;|");
    EXPECT_EQ(Linhas("SELECT NUMERO FROM NFCE_NUMERO_PULADO"), "44;|") << "no sale holds 44";
    EXPECT_EQ(Local()->TransactionCount(), 0);
}

// What a stop left reserved is accounted for at the next start from the
// sales and the back office's counter of the terminal: never a number a
// sale holds listed for voiding, never a number the counter gave lost.
struct TCasoReserva {
    const char* nome;
    int ultimo, serieContador;  // the terminal's counter in the back office
    const char* antes;          // local rows before (sales, skipped numbers)
    const char* pulados;        // NFCE_NUMERO_PULADO afterwards (SERIE;NUMERO)
    bool avisar;
};

class BLLNFCeReservaTest : public BLLNFCeTest, public ::testing::WithParamInterface<TCasoReserva> {};

TEST_P(BLLNFCeReservaTest, EveryNumberLeftReservedIsHeldOrListedSkipped)
{
    const TCasoReserva& c = GetParam();
    Terminal(2, 1, c.ultimo, c.serieContador);
    TTestDatabases::Exec(
        db.Local(),
        std::string("INSERT INTO NFCE_NUMERO_RESERVADO (NCAIXA, SERIE, NUMERO, NVENDA) VALUES (3, 1, 42, 10);") +
            c.antes);
    std::vector<std::pair<std::string, bool>> registros;
    Bll().ConferirNumerosReservados([&](int n, const std::string& t, bool a) {
        EXPECT_EQ(n, 10);
        registros.push_back({t, a});
    });
    ASSERT_EQ(registros.size(), 1u);
    EXPECT_EQ(registros[0].second, c.avisar) << registros[0].first;
    if (c.avisar) {
        EXPECT_NE(registros[0].first.find("número 42 da série 1"), std::string::npos) << registros[0].first;
    }
    EXPECT_EQ(Linhas("SELECT SERIE, NUMERO FROM NFCE_NUMERO_PULADO ORDER BY ID"), c.pulados);
    EXPECT_EQ(Linhas("SELECT COUNT(*) FROM NFCE_NUMERO_RESERVADO"), "0;|");
    EXPECT_EQ(Local()->TransactionCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Casos, BLLNFCeReservaTest,
    ::testing::Values(
        // Stopped before the counter moved: the number is still the next one.
        TCasoReserva{"TheCounterNeverGaveIt", 41, 1, "", "", false},
        // Stopped after the counter gave it, before the sale held it.
        TCasoReserva{"GivenAndHeldByNoSale", 42, 1, "", "1;42;|", true},
        TCasoReserva{"GivenAndLaterNumbersToo", 50, 1, "", "1;42;|", true},
        // Stopped after the sale's row held it, before the send was logged;
        // the sale it was drawn for, or another one (a copy, a retry).
        TCasoReserva{"HeldByItsSale", 42, 1,
                     "INSERT INTO VEND (NVENDA, NCAIXA, C2_NFCE_SERIE, NRCUPFISCAL) VALUES (10, 3, 1, 42);", "", false},
        TCasoReserva{"HeldByAnotherSale", 43, 1,
                     "INSERT INTO VEND (NVENDA, NCAIXA, C2_NFCE_SERIE, NRCUPFISCAL) VALUES (11, 3, 1, 42);", "", false},
        // The same number of another series is no holder.
        TCasoReserva{"HeldInAnotherSeriesOnly", 42, 1,
                     "INSERT INTO VEND (NVENDA, NCAIXA, C2_NFCE_SERIE, NRCUPFISCAL) VALUES (11, 3, 2, 42);", "1;42;|",
                     true},
        TCasoReserva{"AlreadyListed", 42, 1, "INSERT INTO NFCE_NUMERO_PULADO (ID, NUMERO, SERIE) VALUES (7, 42, 1);",
                     "1;42;|", false},
        // The terminal counts another series now: whether the old one's
        // counter moved cannot be told, and voiding an unused number does no
        // harm.
        TCasoReserva{"TheTerminalCountsAnotherSeriesNow", 0, 2, "", "1;42;|", true}),
    [](const auto& i) { return std::string(i.param.nome); });

// The counter is the back office's: while it cannot be read the numbers
// stay reserved, with the reason told, and are accounted for at the start
// that reads it. Each terminal's counter is its own.
TEST_F(BLLNFCeTest, NumbersLeftReservedWaitForTheCounterOfTheirTerminal)
{
    Terminal(2, 1, 42);
    TTestDatabases::Exec(db.Local(),
                         "INSERT INTO NFCE_NUMERO_RESERVADO (NCAIXA, SERIE, NUMERO, NVENDA) VALUES (3, 1, 42, 10);"
                         "INSERT INTO NFCE_NUMERO_RESERVADO (NCAIXA, SERIE, NUMERO, NVENDA) VALUES (9, 1, 7, 11);");
    auto conferir = [&] {
        std::vector<std::string> avisos;
        Bll().ConferirNumerosReservados([&](int, const std::string& t, bool a) {
            if (a) avisos.push_back(t);
        });
        return avisos;
    };
    TTestDatabases::Exec(db.BackOffice(), "ALTER TABLE CAIXAPDV ALTER COLUMN H4_NFCE_NNF TO H4_NFCE_NNF_FORA;");
    std::vector<std::string> avisos = conferir();
    TTestDatabases::Exec(db.BackOffice(), "ALTER TABLE CAIXAPDV ALTER COLUMN H4_NFCE_NNF_FORA TO H4_NFCE_NNF;");
    ASSERT_EQ(avisos.size(), 2u);
    EXPECT_NE(avisos[0].find("caixa 3 não puderam ser conferidos com a retaguarda"), std::string::npos) << avisos[0];
    EXPECT_NE(avisos[0].find("H4_NFCE_NNF"), std::string::npos) << "the cause: " << avisos[0];
    EXPECT_EQ(Linhas("SELECT NCAIXA, NUMERO FROM NFCE_NUMERO_RESERVADO ORDER BY NCAIXA"), "3;42;|9;7;|");
    EXPECT_EQ(Linhas("SELECT COUNT(*) FROM NFCE_NUMERO_PULADO"), "0;|");

    // The back office answers again; terminal 9 is not registered there.
    avisos = conferir();
    ASSERT_EQ(avisos.size(), 2u);
    EXPECT_NE(avisos[0].find("número 42 da série 1"), std::string::npos) << avisos[0];
    EXPECT_NE(avisos[1].find("o caixa 9 não está cadastrado na retaguarda"), std::string::npos) << avisos[1];
    EXPECT_EQ(Linhas("SELECT SERIE, NUMERO FROM NFCE_NUMERO_PULADO"), "1;42;|");
    EXPECT_EQ(Linhas("SELECT NCAIXA, NUMERO FROM NFCE_NUMERO_RESERVADO"), "9;7;|");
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
