/*
 * Makes a small Firebird database with a thousand seeded rows and prepares one insert and one
 * select on it, so that the measured calls only execute and commit. Seeded keys are negative and
 * inserted ones positive, so inserts never collide with the seed or change what SelectPorChave
 * reads.
 */
#include "tests/support/core/uAncoraBanco.h"

#include "platform/db/uSqlScript.h"

TAncoraBanco::TAncoraBanco(TTestDatabases::TWrites writes)
{
    TSQLConnectionSettings s;
    s.Database = FPasta.File("ANCORA.FDB");
    s.UserName = TTestDatabases::User();
    s.Password = TTestDatabases::Password();
    TSQLConnection::CreateDatabase(s, 8192, "WIN1252", writes == TTestDatabases::wrForced);
    FConn = std::make_unique<TSQLConnection>(s);
    FConn->Open();
    RunSqlScript(*FConn,
                 "CREATE TABLE ANCORA (ID INTEGER NOT NULL PRIMARY KEY, TEXTO VARCHAR(40), VALOR DOUBLE PRECISION,"
                 " DATA DATE, SITREG VARCHAR(1));");
    FConn->Execute("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 1000) DO BEGIN"
                   " INSERT INTO ANCORA (ID, TEXTO, VALOR, DATA, SITREG) VALUES (-:I, 'LINHA', :I, CURRENT_DATE, 'V');"
                   " I = I + 1; END END");
    FInsert = FConn->Prepare("INSERT INTO ANCORA (ID, TEXTO, VALOR, DATA, SITREG) VALUES (?, ?, ?, CURRENT_DATE, 'V')");
    FSelect = FConn->Prepare("SELECT ID, TEXTO, VALOR, DATA, SITREG FROM ANCORA WHERE ID BETWEEN ? AND ?");
}

TAncoraBanco::~TAncoraBanco()
{
    // The statements belong to the connection, so they are released before it closes.
    FInsert.reset();
    FSelect.reset();
    FConn->Close();
}

void TAncoraBanco::InsertCommit()
{
    TSQLTransaction* tr = FConn->StartTransaction();
    // Counted up before use: the first key is 1, and a failed insert does not reuse its number.
    ++FProxima;
    FInsert->ExecuteValues({Variant(FProxima), Variant(std::string("ANCORA")), Variant(1.5)}, tr);
    FConn->Commit(tr);
}

void TAncoraBanco::SelectPorChave(int primeira, int quantas)
{
    // The seeded rows have the keys -1 to -1000.
    TSQLTransaction* tr = FConn->StartTransaction(true);
    // Negating swaps the ends, and BETWEEN needs the lower one first: primeira 1 and quantas 10
    // read the keys -10 to -1.
    FSelect->Fetch({{"", Variant(-(primeira + quantas - 1))}, {"", Variant(-primeira)}}, tr);
    FConn->Commit(tr);
}
