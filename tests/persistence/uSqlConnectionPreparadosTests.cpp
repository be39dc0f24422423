// Statements kept prepared by a connection: on the embedded engine's
// database (this process's alone) they outlive the transactions, and every
// change this process makes to the database's definitions reaches them.

#include "platform/db/uSqlConnection.h"

#include "persistence/uDBConnection.h"

#include "tests/support/core/uTestDatabases.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

// Googletest builds a new fixture object for each test, so the tables and the kept statements of
// one test do not carry over through db to the next.
class SqlConnectionPreparados : public ::testing::Test {
public:
    void SetUp() override
    {
        // L is written only by the triggers that some cases create, so a row in it proves that a
        // trigger fired.
        TTestDatabases::Exec(db.Local(), "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(40));"
                                         "CREATE TABLE L (ID INTEGER, TXT VARCHAR(40));");
    }
    TSQLConnection& Sql() { return *db.Local().getConnection(); }
    // The id travels as a parameter, so the SQL text is the same for each call and a kept
    // statement can serve it again.
    void Inserir(int id)
    {
        TSQLTransaction* tr = Sql().StartTransaction();
        Sql().Execute("insert into T (ID, NOME) values (:ID, :NOME)", {{"ID", Variant(id)}, {"NOME", Variant("x")}});
        Sql().Commit(tr);
    }
    // Starts no transaction: it runs inside the caller's if there is one, else outside any.
    TDataPacket Ler(int id) { return Sql().Fetch("select * from T where ID = :ID", {{"ID", Variant(id)}}); }

    TTestDatabases db;
};

TEST_F(SqlConnectionPreparados, OnTheEmbeddedDatabaseEachTextIsPreparedOnceAcrossTransactions)
{
    // Counted as a difference, because SetUp may already have prepared statements.
    const long antes = Sql().PreparacoesFeitas();
    for (int i = 1; i <= 4; ++i) {
        Inserir(i);
        EXPECT_EQ(Ler(i).Rows.size(), 1u) << "read outside any transaction";
        TSQLTransaction* tr = Sql().StartTransaction();
        Ler(i);
        Sql().Rollback(tr);
    }
    // Four rounds make 4 inserts and 8 selects, 12 runs in all, for 2 preparations; neither the
    // commits nor the rollbacks may cost a new one.
    EXPECT_EQ(Sql().PreparacoesFeitas() - antes, 2) << "one insert and one select, each prepared once";
}

TEST_F(SqlConnectionPreparados, ATableItsKeptStatementsUseCanBeDroppedThroughTheSameConnection)
{
    // Both texts run first, so the connection holds statements on T when the DROP arrives.
    Inserir(1);
    Ler(1);
    EXPECT_NO_THROW(TTestDatabases::Exec(db.Local(), "DROP TABLE T;"));
    EXPECT_ANY_THROW(Ler(1));
}

// Each change of definitions made by this process, through this connection
// or another one on the same file: what the kept statements do afterwards.
struct TMudanca {
    const char* Nome;
    bool PelaOutraConexao;
    const char* Ddl;
    // What the next run of the kept texts must show.
    std::function<void(SqlConnectionPreparados&, TDBConnection&)> Confere;
};

// The parameter is an index into kMudancas.
class MudancaDeDefinicoes : public SqlConnectionPreparados, public ::testing::WithParamInterface<int> {};

const TMudanca kMudancas[] = {
    {"ATriggerCreatedByAnotherConnectionFiresForTheKeptInsert", true,
     "CREATE TRIGGER TG FOR T AFTER INSERT AS BEGIN INSERT INTO L (ID, TXT) VALUES (NEW.ID, 'gatilho'); END",
     [](SqlConnectionPreparados& t, TDBConnection& c) {
         // Only id 2 is logged, since row 1 went in before the trigger existed.
         EXPECT_EQ(TTestDatabases::Linhas(c, "select ID, TXT from L"), "2;gatilho;|");
     }},
    {"AColumnAddedByThisConnectionIsInTheKeptSelect", false, "ALTER TABLE T ADD EXTRA INTEGER",
     [](SqlConnectionPreparados& t, TDBConnection&) {
         TDataPacket p = t.Sql().Fetch("select * from T where ID = :ID", {{"ID", Variant(2)}});
         // ID and NOME plus the new EXTRA make 3.
         EXPECT_EQ(p.Columns.size(), 3u);
     }},
    {"DdlRunInsideABlockReachesTheKeptStatements", true,
     "EXECUTE BLOCK AS BEGIN EXECUTE STATEMENT 'CREATE TRIGGER TG FOR T AFTER INSERT AS BEGIN "
     "INSERT INTO L (ID, TXT) VALUES (NEW.ID, ''bloco''); END'; END",
     [](SqlConnectionPreparados&, TDBConnection& c) {
         EXPECT_EQ(TTestDatabases::Linhas(c, "select ID, TXT from L"), "2;bloco;|");
     }},
};

TEST_P(MudancaDeDefinicoes, TheNextRunOfAKeptTextActsOnTheNewDefinitions)
{
    const TMudanca& m = kMudancas[GetParam()];
    SCOPED_TRACE(m.Nome);
    std::unique_ptr<TDBConnection> outra = db.NewConnection(TTestDatabases::dbLocal);
    Inserir(1);
    Ler(1);
    // Trigger bodies hold semicolons, so the script ends its statement with ^ instead and then
    // restores the usual terminator.
    TTestDatabases::Exec(m.PelaOutraConexao ? *outra : db.Local(),
                         std::string("SET TERM ^ ;\n") + m.Ddl + "^\nSET TERM ; ^\n");
    Inserir(2);
    m.Confere(*this, db.Local());
}

// The range follows the array's size, so a new entry runs by itself; its Nome becomes the test
// name and must be unique, of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Casos, MudancaDeDefinicoes, ::testing::Range(0, int(std::size(kMudancas))),
                         [](const auto& i) { return std::string(kMudancas[i.param].Nome); });

}  // namespace
