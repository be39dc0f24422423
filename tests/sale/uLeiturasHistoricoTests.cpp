// The statements a terminal runs for every sale and for its cash session
// read only the rows they are about: with years of old sales in the local
// database they read what they read on an empty one.

#include "platform/uDateUtils.h"

#include "sale/uBLLVenda.h"
#include "sale/uIndicesBancoLocal.h"
#include "sale/uModelVenda.h"

#include "tests/sale/uBLLVendaTestTerminal.h"
#include "tests/support/core/uGlobaisFixture.h"
#include "tests/support/core/uTestDatabases.h"
#include "tests/support/core/uVendasAntigas.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kSessao = 5;
constexpr int kAntigas = 2000;

// A local database as the DDL made it before the indexes of
// IndicesBancoLocal: those on VEND lacking, the payments' index ascending.
void ComoAntesDosIndices(TDBConnection& local)
{
    for (const TIndiceBancoLocal& i : IndicesBancoLocal()) {
        TTestDatabases::Exec(local, std::string("DROP INDEX ") + i.Nome + ";");
        if (i.Descendente)
            TTestDatabases::Exec(local,
                                 std::string("CREATE INDEX ") + i.Nome + " ON " + i.Tabela + " (" + i.Colunas + ");");
    }
}

// A terminal whose local database holds the given number of old sales and
// today's session with 20 finished sales (one paid by card, one of them an
// NFC-e in contingency not yet transmitted).
struct TTerminalComHistorico {
    TGlobaisFixture globais;
    TTestDatabases db;
    std::unique_ptr<TDMTBs> tbs;
    std::unique_ptr<TBLLVenda> bll;

    TTerminalComHistorico(int antigas, bool bancoAnteriorAosIndices)
    {
        if (bancoAnteriorAosIndices) ComoAntesDosIndices(db.Local());
        SemearVendasAntigas(db.Local(), antigas);
        TTestDatabases::Exec(
            db.Local(),
            "SET TERM ^ ;\nEXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 20) DO BEGIN "
            "INSERT INTO VEND (NVENDA, NCAIXA, CTRLABERTURA, CODCLIE, NOMCLIE, DTVENDA, HRVENDA, QTITENS, VALTOTAL,"
            " SITREG, NRCUPFISCAL, STATUS_ENVIADO, CHAVE_ACESSO, STCOD, C2_NFCE_TRANSMITIDO, C2_NFCE_TPEMIS)"
            " VALUES (900000 + :I, 3, " +
                std::to_string(kSessao) +
                ", 1, 'CONSUMIDOR FINAL', CURRENT_DATE,"
                " TIME '11:00:00', 1, 10, 'V', 500000 + :I, 0, 'HOJE' || LPAD(:I, 40, '0'), 40, 'N',"
                " IIF(:I = 7, 9, 1));"
                "INSERT INTO VENTP (VENTP_ID, NVENDA, SEQ, NCAIXA, CTRLABERTURA, SITREG, VALOR, CARCOD)"
                " VALUES (900000 + :I, 900000 + :I, 1, 3, " +
                std::to_string(kSessao) +
                ", 'V', 10, 1);"
                "I = I + 1; END END^\nSET TERM ; ^\n"
                "INSERT INTO VENTEF (W1_ID, W1_VENTP_ID, W1_NSU) VALUES (900001, 900003, '1');");
        if (bancoAnteriorAosIndices) CriarIndicesQueFaltam(&db.Local());
        tbs = SemearRetaguardaDeVenda(db);
        PrepararTerminalDeVenda();
        AbrirSessaoCaixaTeste(kSessao, 3, Date());
        bll = std::make_unique<TBLLVenda>(&db.Local(), &db.BackOffice());
    }
    ~TTerminalComHistorico()
    {
        bll.reset();
        DMTBs = nullptr;
        tbs.reset();
    }

    // Records read of the sale tables while f runs.
    int64_t Leituras(const std::function<void(TBLLVenda&)>& f)
    {
        auto lidas = [&] {
            int64_t n = 0;
            for (const char* t : {"VEND", "VENTP", "VENTEF", "VENPR"}) n += TTestDatabases::LinhasLidas(db.Local(), t);
            return n;
        };
        const int64_t antes = lidas();
        f(*bll);
        return lidas() - antes;
    }
};

struct TConsulta {
    const char* nome;
    std::function<void(TBLLVenda&)> executar;
};

const std::vector<TConsulta>& Consultas()
{
    static const std::vector<TConsulta> consultas{
        {"the session's last valid sale", [](TBLLVenda& b) { EXPECT_EQ(b.UltimaVendaValida("")->NVENDA, 900020); }},
        {"the session's finished sales",
         [](TBLLVenda& b) { EXPECT_EQ(b.VendasEfetuadasDaSessao(kSessao, 0, 0).Rows.size(), 20u); }},
        {"the contingency notes before a new sale", [](TBLLVenda& b) { EXPECT_EQ(b.QuantasEmContingencia(), 1); }},
        {"the card transactions of a sale",
         [](TBLLVenda& b) {
             TVenda v;
             v.NVENDA = 900003;
             EXPECT_TRUE(b.TemComprovantesTEF(&v));
             v.NVENDA = 900004;
             EXPECT_FALSE(b.TemComprovantesTEF(&v));
         }},
        {"a sale by its access key",
         [](TBLLVenda& b) { EXPECT_EQ(b.GetVendaPorChave("HOJE" + std::string(38, '0') + "12")->NVENDA, 900012); }},
    };
    return consultas;
}

TEST(LeiturasHistorico, EachStatementReadsTheSameRowsWithOrWithoutYearsOfOldSales)
{
    for (bool anterior : {false, true}) {
        SCOPED_TRACE(anterior ? "a database made before the indexes, given them at start-up"
                              : "a database made with the indexes");
        TTerminalComHistorico vazio(0, anterior);
        std::vector<int64_t> semHistorico;
        for (const TConsulta& c : Consultas()) semHistorico.push_back(vazio.Leituras(c.executar));

        TTerminalComHistorico cheio(kAntigas, anterior);
        for (size_t i = 0; i < Consultas().size(); ++i) {
            SCOPED_TRACE(Consultas()[i].nome);
            EXPECT_EQ(cheio.Leituras(Consultas()[i].executar), semHistorico[i]);
        }
    }
}

// The indexes of the sale, its payments and its card transactions: name,
// column, position, order (1 descending).
std::string IndicesDaVenda(TDBConnection& conn)
{
    return TTestDatabases::Linhas(conn,
                                  "select trim(i.RDB$INDEX_NAME), trim(s.RDB$FIELD_NAME), s.RDB$FIELD_POSITION,"
                                  " Coalesce(i.RDB$INDEX_TYPE, 0)"
                                  " from RDB$INDICES i join RDB$INDEX_SEGMENTS s on s.RDB$INDEX_NAME = i.RDB$INDEX_NAME"
                                  " where i.RDB$RELATION_NAME in ('VEND', 'VENTP', 'VENTEF') order by 1, 3");
}

TEST(LeiturasHistorico, StartUpGivesAnOlderDatabaseTheIndexesOfANewOneOnce)
{
    TTestDatabases novo;
    TTestDatabases antigo;
    ComoAntesDosIndices(antigo.Local());
    ASSERT_NE(IndicesDaVenda(antigo.Local()), IndicesDaVenda(novo.Local()));
    // The payments' index of the older DDL is there, ascending.
    ASSERT_NE(IndicesDaVenda(antigo.Local()).find("IX_VENTP_NVENDA;NVENDA;0;0;|"), std::string::npos);
    EXPECT_NE(IndicesDaVenda(novo.Local()).find("IX_VENTP_NVENDA;NVENDA;0;1;|"), std::string::npos);

    EXPECT_EQ(CriarIndicesQueFaltam(&antigo.Local()).size(), IndicesBancoLocal().size());
    EXPECT_EQ(IndicesDaVenda(antigo.Local()), IndicesDaVenda(novo.Local()));
    EXPECT_TRUE(CriarIndicesQueFaltam(&antigo.Local()).empty());
    EXPECT_TRUE(CriarIndicesQueFaltam(&novo.Local()).empty());
}

}  // namespace
