// Connections, numbered transactions, commands and server date on real
// embedded databases.

#include "platform/uFiles.h"
#include "platform/uSysUtils.h"

#include "persistence/uDBCommand.h"
#include "persistence/uDBConnection.h"

#include "tests/support/core/uTestDatabases.h"

#include <arpa/inet.h>
#include <fstream>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <set>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const std::string kCR = "\r";

// Each test gets its own databases from db and an empty table T in the local one. A test that
// opens further connections to the same file can compare what each of them sees in T.
class DBConnectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TTestDatabases::Exec(db.Local(), "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(40));");
    }
    // Tests pin the platform clock, which is shared by the whole process. Clearing it here also
    // covers a test that stops early, so a later test does not run in 2020 or 2001.
    void TearDown() override { SetPlatformClock(std::nullopt); }

    // The condition is appended directly after the table name, so it must start with a space, as
    // in " where ID = 2". The count runs on the connection given and therefore shows what that
    // connection sees at this moment, including its own uncommitted rows. An aggregate query gives
    // one row even when nothing matches, so N can be read without testing for an empty set.
    int Count(TDBConnection& conn, const std::string& where = "")
    {
        auto cmd = conn.CreateCommand();
        cmd->SetCommandText("select count(*) as N from T" + where);
        TClientDataSet cds;
        cds.SetData(cmd->ExecuteReader());
        return cds.FieldByName("N").AsInteger();
    }
    // Returns the number of rows the statement touched and lets errors through, which the lock
    // test and the bad-statement test rely on. It goes through the command class under test,
    // whereas TTestDatabases::Exec is the support code's own way to prepare data.
    int Exec(TDBConnection& conn, const std::string& sql)
    {
        auto cmd = conn.CreateCommand();
        cmd->SetCommandText(sql);
        return cmd->ExecuteCommand();
    }

    TTestDatabases db;
};

// Gives the message of a failed construction, or an empty text when the connection was made. An
// unexpected success therefore fails the callers' comparisons too, since the texts they look for
// are not empty.
std::string CreationError(const IConnectionParameterPtr& p)
{
    try {
        TDBConnection c(DbExpress, p);
    } catch (const Exception& e) {
        return e.Message();
    }
    return "";
}

TEST(DBConnectionCreate, FailuresAreWrappedWithTheirTexts)
{
    // No database kind is set, so the attempt stops at the parameter check, and the whole message
    // is known and compared.
    auto none = std::make_shared<TDBConnectionParameter>();
    EXPECT_EQ(CreationError(none),
              "Erro ao criar Conexao com banco de dados: \rConfigure o parametro tipo de base de dados");

    TTempFolder folder;
    auto missing = std::make_shared<TDBConnectionParameter>();
    missing->SetTypeBase(tbFirebird);
    missing->SetUser("SYSDBA");
    // The temporary folder has no such file, so the kind and the user are valid and the failure
    // comes from the driver.
    missing->SetDataBase(folder.File("NAO_EXISTE.FDB"));
    std::string msg = CreationError(missing);
    const std::string prefix = "Erro ao criar Conexao com banco de dados: \r"
                               "Não foi possível criar uma conexão com o Firebird. Abaixo segue erro:\r";
    // Only the program's own prefix is compared exactly. What follows is the driver's wording,
    // which is checked just for the file name. The assertion is fatal because the next check makes
    // sense only after a right prefix.
    ASSERT_EQ(msg.substr(0, prefix.size()), prefix) << msg;
    EXPECT_NE(msg.find("NAO_EXISTE.FDB"), std::string::npos) << "the driver's message names the file: " << msg;

    auto mysql = std::make_shared<TDBConnectionParameter>();
    mysql->SetTypeBase(tbMySQL);
    // rfind with position 0 can match only at the start, so a result of 0 means "begins with this
    // text". The rest of the message is left open.
    EXPECT_EQ(CreationError(mysql).rfind("Erro ao criar Conexao com banco de dados: \r"
                                         "Não foi possível criar uma conexão com o MySQL. Abaixo segue erro:\r",
                                         0),
              0u);
}

// A port of this machine that nothing listens on: the one the system gave a
// socket that is closed again (a Firebird server of the machine may be on
// its own port).
int PortaFechada()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    // The zeroed address leaves the port at 0, which asks the system to choose a free one.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t t = sizeof a;
    // The && matters: getsockname reads back the chosen port only once bind has succeeded. If the
    // socket or the bind fails, the function returns 0, which the caller rejects with its check
    // for a port above 0.
    const bool ok = bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
                    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &t) == 0;
    close(fd);
    return ok ? ntohs(a.sin_port) : 0;
}

TEST(DBConnectionCreate, AHostNameGoesToAServer)
{
    // Nothing listens on that port: the attempt goes over the network and
    // fails there, instead of opening the file locally.
    const int porta = PortaFechada();
    ASSERT_GT(porta, 0);
    TTempFolder folder;
    // The file really exists. If the host were ignored, the local open could succeed,
    // CreationError would return an empty text and the checks below would fail.
    TTestDatabases::CreateDatabaseFile(folder.File("EXISTE.FDB"), "");
    auto p = std::make_shared<TDBConnectionParameter>();
    p->SetTypeBase(tbFirebird);
    p->SetUser("SYSDBA");
    // Firebird accepts "host/port" as the server part, so the closed port travels inside the host
    // name.
    p->SetHost("127.0.0.1/" + std::to_string(porta));
    p->SetDataBase(folder.File("EXISTE.FDB"));
    std::string msg = CreationError(p);
    EXPECT_NE(msg.find("Não foi possível criar uma conexão com o Firebird. Abaixo segue erro:\r"), std::string::npos);
    EXPECT_NE(msg.find("não respondeu em 127.0.0.1/" + std::to_string(porta)), std::string::npos) << msg;
}

TEST(DBConnectionCreate, RefusedDriverKindsAnswerTheirTexts)
{
    auto p = std::make_shared<TDBConnectionParameter>();
    p->SetTypeBase(tbFirebird);
    // With only the kind set, the ordinary driver also fails, under the same prefix. The
    // connections built below use this same parameter object, so their different results come from
    // the driver kind alone.
    EXPECT_EQ(CreationError(p).find("Erro ao criar Conexao com banco de dados: \r"), 0u);
    try {
        TDBConnection c(FireDacDriver, p);
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Erro ao criar Conexao com banco de dados: \rNão implementado");
    }
    // InterBase builds no database connection: commands run nothing.
    TDBConnection ib(InterBase, p);
    // The command object can be created and ExecuteCommand answers 0 rows without raising, while
    // ExecuteReader on the same command raises, as the last check of this test shows.
    auto cmd = ib.CreateCommand();
    cmd->SetCommandText("delete from T");
    EXPECT_EQ(cmd->ExecuteCommand(), 0);
    // Returns the message of whatever the call raises. Both returns must have the same deduced
    // type, hence the explicit std::string around the text for the case without an error.
    auto text = [](auto&& call) {
        try {
            call();
        } catch (const Exception& e) {
            return e.Message();
        }
        return std::string("no error");
    };
    EXPECT_EQ(text([&] { ib.StarTransaction(); }), "não implementado");
    // The answer is the text for the driver kind and not the one for an unknown transaction
    // number, so the number 1 has no meaning here.
    EXPECT_EQ(text([&] { ib.Commit(1); }), "Falta implementar FireDac");
    EXPECT_EQ(text([&] { ib.Rollback(1); }), "Não implementado");
    EXPECT_EQ(text([&] { ib.CreateQuery(); }), "não implementado");
    EXPECT_EQ(text([&] { ib.CreateDataSet(nullptr); }), "Falta implementar InterBase");
    EXPECT_EQ(text([&] { cmd->ExecuteReader(); }), "Falta implementar InterBase");
}

TEST(DBConnectionCreate, ServerDateNeedsTheDatabaseKind)
{
    // A wrapped connection with a parameter object whose kind was never set.
    TDBConnection c(static_cast<TSQLConnection*>(nullptr), std::make_shared<TDBConnectionParameter>());
    // Both methods are called through member pointers on the same object. The connection pointer
    // is null, yet the expected error is about the missing kind, so the kind has to be checked
    // before the connection is used. ADD_FAILURE does not leave the try block, so the second
    // method is tried even if the first one fails to raise.
    for (auto call : {&TDBConnection::getCurrentDate, &TDBConnection::GetCurrentTime}) {
        try {
            (c.*call)();
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), "Configure o parametro tipo de base de dados");
        }
    }
}

TEST_F(DBConnectionTest, EmptyHostOpensTheLocalFileWithTheEmbeddedEngine)
{
    // The database string is Host + ":" + DataBase also with an empty host.
    auto p = db.Parameters(TTestDatabases::dbLocal);
    // The rest of the test means something only with an empty host, so this precondition is fatal.
    ASSERT_EQ(p->Host(), "");
    TDBConnection c(DbExpress, p);
    EXPECT_EQ(c.getConnection()->Settings().Database, ":" + db.Path(TTestDatabases::dbLocal));
    EXPECT_TRUE(c.getConnection()->Connected());
    // T exists only in the file prepared by SetUp, so a count of 0 without an error shows that the
    // right database was opened.
    EXPECT_EQ(Count(c), 0);
    c.Close();
}

TEST_F(DBConnectionTest, SingletonKeepsTheFirstConnection)
{
    TDBConnection* first = TDBConnection::SingletonInstance(DbExpress, db.Parameters(TTestDatabases::dbLocal));
    // The second call names another database on purpose. Its parameters are ignored because the
    // instance already exists, so the path checked below is still the local one.
    TDBConnection* again = TDBConnection::SingletonInstance(DbExpress, db.Parameters(TTestDatabases::dbBackOffice));
    EXPECT_EQ(first, again);
    EXPECT_EQ(again->Parameter()->DataBase(), db.Path(TTestDatabases::dbLocal));
    first->Close();
    // Without this the instance would outlive the databases of this test, and a later caller would
    // be handed it whatever parameters it passed.
    TDBConnection::FreeSingletonInstance();
}

TEST_F(DBConnectionTest, IdsAreNeverZeroAndUniqueAmongOpenOnes)
{
    TDBConnection& c = db.Local();
    std::set<int> ids;
    // All 60 transactions stay open together, so the set sees a number repeated among them. The
    // range starts at 1 because number 0 stands for no transaction in Commit and Rollback.
    for (int i = 0; i < 60; ++i) {
        int id = c.StarTransaction();
        EXPECT_GE(id, 1);
        EXPECT_LE(id, 9999);
        EXPECT_TRUE(ids.insert(id).second) << "id " << id << " drawn twice while open";
    }
    EXPECT_EQ(c.TransactionCount(), 60);
    // The set is walked in ascending order of number, which need not be the order in which the
    // transactions were started.
    for (int id : ids) c.Commit(id);
    EXPECT_EQ(c.TransactionCount(), 0);
}

TEST_F(DBConnectionTest, IdZeroDoesNothingButStampsLastUsed)
{
    TDBConnection& c = db.Local();
    // A pinned clock lets the stamp be compared exactly. The second half uses another moment so
    // that a Rollback that stamped nothing would be noticed, as the value of the Commit would
    // still be there.
    SetPlatformClock(EncodeDateTime(2020, 5, 6, 7, 8, 9, 0));
    c.Commit(0);
    EXPECT_DOUBLE_EQ(c.LastUsed(), EncodeDateTime(2020, 5, 6, 7, 8, 9, 0));
    SetPlatformClock(EncodeDateTime(2021, 1, 2, 3, 4, 5, 0));
    c.Rollback(0);
    EXPECT_DOUBLE_EQ(c.LastUsed(), EncodeDateTime(2021, 1, 2, 3, 4, 5, 0));
    EXPECT_EQ(c.TransactionCount(), 0);
}

TEST_F(DBConnectionTest, UnknownIdsRaiseTheirTextsAndLeaveTheTableAsItWas)
{
    TDBConnection& c = db.Local();
    int id = c.StarTransaction();
    // Picks a number that is in range but not open: 42 gives 43, and 9999 wraps to 1. As id is the
    // only open transaction, the result can't be in the table.
    int other = id == 9999 ? 1 : id + 1;
    try {
        c.Commit(other);
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Transação número " + IntToStr(other) + " Não consta na lista de transações ativas");
    }
    try {
        c.Rollback(other);
        ADD_FAILURE();
    } catch (const Exception& e) {
        // Rollback has its own wording for an unknown number, different from that of Commit, and
        // both are compared in full.
        EXPECT_EQ(e.Message(), "Transação número " + IntToStr(other) + " não localizada na lista de transações ativas");
    }
    EXPECT_TRUE(c.HasTransaction(id));
    c.Commit(id);
    EXPECT_THROW(c.Commit(id), Exception) << "a committed id leaves the table";
}

TEST_F(DBConnectionTest, WorkRunsInTheMostRecentOpenTransaction)
{
    TDBConnection& c = db.Local();
    // A second connection to the same file shows only what has been committed, so it is the
    // witness for each step below.
    auto other = db.NewConnection(TTestDatabases::dbLocal);

    int a = c.StarTransaction();
    Exec(c, "insert into T (ID, NOME) values (1, 'A')");
    int b = c.StarTransaction();
    Exec(c, "insert into T (ID, NOME) values (2, 'B')");
    // Reads run in b: they see b's own row, not a's uncommitted one, and
    // other connections see neither.
    EXPECT_EQ(Count(c), 1);
    EXPECT_EQ(Count(c, " where ID = 2"), 1);
    EXPECT_EQ(Count(*other), 0);

    c.Rollback(b);  // undoes row 2 only; work goes to a again
    EXPECT_EQ(Count(c, " where ID = 1"), 1);
    EXPECT_EQ(Count(c), 1);
    // With b gone, this row joins row 1 in transaction a. The commit of a then makes both visible
    // to the other connection at once, which is why 2 rows are expected for IDs 1 and 3.
    Exec(c, "insert into T (ID, NOME) values (3, 'C')");
    c.Commit(a);
    EXPECT_EQ(Count(*other, " where ID in (1, 3)"), 2);
    EXPECT_EQ(Count(*other, " where ID = 2"), 0);

    // With none open a statement commits at once.
    Exec(c, "insert into T (ID, NOME) values (4, 'D')");
    EXPECT_EQ(Count(*other, " where ID = 4"), 1);
    other->Close();
}

TEST_F(DBConnectionTest, ALockedRowWaitsThenFailsAndTheConnectionStaysUsable)
{
    Exec(db.Local(), "insert into T (ID, NOME) values (1, 'A')");
    auto second = db.NewConnection(TTestDatabases::dbLocal);
    // This transaction holds the lock on row 1 until its commit further down. Everything runs on
    // one thread, so it can't end while the second connection waits, and the test goes on only
    // because that wait ends with an error.
    int a = db.Local().StarTransaction();
    Exec(db.Local(), "update T set NOME = 'X' where ID = 1");

    int b = second->StarTransaction();
    try {
        Exec(*second, "update T set NOME = 'Y' where ID = 1");
        ADD_FAILURE() << "the locked row was written";
    } catch (const EDatabaseError& e) {
        EXPECT_NE(e.Message().find("lock"), std::string::npos) << e.Message();
    }
    // The failed update leaves transaction b open, so it has to be ended explicitly.
    second->Rollback(b);
    db.Local().Commit(a);

    // After the first commit the same update goes through.
    EXPECT_EQ(Exec(*second, "update T set NOME = 'Y' where ID = 1"), 1);
    second->Close();
}

TEST_F(DBConnectionTest, CloseRollsBackOpenTransactionsLogsThemAndCanBeRepeated)
{
    // The program log is written only when its file exists.
    TTempFolder logFolder;
    SetProgramFolder(logFolder.Path());
    const std::string logFile = logFolder.File(ProgramName() + ".Log");
    std::ofstream(logFile).close();

    auto c = db.NewConnection(TTestDatabases::dbLocal);
    int first = c->StarTransaction();
    Exec(*c, "insert into T (ID, NOME) values (1, 'half done')");
    int second = c->StarTransaction();
    c->Close();
    // Must come after Close, which writes the log into the program folder, and stands before the
    // checks so that the folder is reset whatever they find.
    SetProgramFolder("");
    EXPECT_EQ(c->TransactionCount(), 0);
    std::ifstream in(logFile);
    std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The blank after the number is part of the search, so that 12 is not found inside 123.
    for (int id : {first, second})
        EXPECT_NE(log.find("Transação número " + IntToStr(id) + " "), std::string::npos) << log;
    EXPECT_FALSE(c->getConnection() == nullptr);  // reopens on demand
    // The row was inserted in the first transaction, so a close that committed its work would give
    // 1 here.
    EXPECT_EQ(Count(*c), 0) << "closing must not commit an unfinished operation";
    c->Close();
    c->Close();  // already closed: nothing
}

TEST_F(DBConnectionTest, ServerDateIsReadFromTheDatabaseNotTheTerminalClock)
{
    TDBConnection& c = db.Local();
    // Read before the platform clock is changed, as the reference for both calls below. With the
    // clock set to 2001, a method that used the terminal's time would return a date years away.
    TDateTime server = c.getConnection()->ServerTimestamp();
    SetPlatformClock(EncodeDateTime(2001, 2, 3, 4, 5, 6, 0));
    TDateTime d = c.getCurrentDate();
    TDateTime t = c.GetCurrentTime();
    EXPECT_EQ(d, DateOf(server)) << DateToStr(d);
    EXPECT_NE(d, EncodeDate(2001, 2, 3));
    // A time of day is the fraction of a day, so it stays below 1. The tolerance of 60.0 / 86400
    // is one minute, which leaves room for the time between the two readings.
    EXPECT_LT(t, 1.0);
    EXPECT_NEAR(t, TimeOf(server), 60.0 / 86400) << "the server's time of day";
}

TEST_F(DBConnectionTest, CommandsReportRowsAndBindTextsAsParameters)
{
    TDBConnection& c = db.Local();
    EXPECT_EQ(Exec(c, "insert into T (ID, NOME) values (1, 'A')"), 1);
    EXPECT_EQ(Exec(c, "insert into T (ID, NOME) values (2, 'B')"), 1);
    // The count is of rows matched by the statement: both rows here, and 0 without an error for
    // the delete of an ID that does not exist.
    EXPECT_EQ(Exec(c, "update T set NOME = 'Z'"), 2);
    EXPECT_EQ(Exec(c, "delete from T where ID = 99"), 0);

    auto cmd = c.CreateCommand();
    cmd->SetCommandText("update T set NOME = :NOME where ID = :ID");
    // Pasted into the SQL, the quote would end the literal and the rest would be read as further
    // statements. Bound as a parameter it is plain data: one row is updated, both rows remain, and
    // the same text is read back.
    const std::string hostile = "x'; delete from T; --";
    cmd->Params().ParamByName("NOME").SetAsString(hostile);
    // The statement spells this parameter :ID, so the lookup by name has to ignore case.
    cmd->Params().ParamByName("id").SetAsInteger(1);
    EXPECT_EQ(cmd->ExecuteCommand(), 1);
    EXPECT_EQ(Count(c), 2);

    auto read = c.CreateCommand();
    read->SetCommandText("select NOME from T where NOME = :N");
    read->Params().ParamByName("N").SetAsString(hostile);
    TClientDataSet cds;
    cds.SetData(read->ExecuteReader());
    ASSERT_EQ(cds.RecordCount(), 1);
    EXPECT_EQ(cds.FieldByName("NOME").AsString(), hostile);
}

TEST_F(DBConnectionTest, BadStatementsRaiseAndLeaveTheConnectionUsable)
{
    TDBConnection& c = db.Local();
    // The error quotes only the first 30 characters of the statement, followed by "...". The
    // second case is longer and is cut after "OUTRO f", while the other two fit whole and still
    // get the dots. The third also checks that accented letters arrive intact in the message.
    struct Case {
        std::string sql;
        std::string quoted;
    } cases[] = {
        {"select nada from T", "select nada from T"},
        {"select ID, NOME, NADA, OUTRO from T where ID > 0", "select ID, NOME, NADA, OUTRO f"},
        {"select Ação from T", "select Ação from T"},
    };
    for (const auto& k : cases) {
        auto cmd = c.CreateCommand();
        cmd->SetCommandText(k.sql);
        try {
            cmd->ExecuteReader();
            ADD_FAILURE() << k.sql;
        } catch (const Exception& e) {
            std::string head = "Não foi possivel executar esta instrucao SQL(" + k.quoted + "...), abaixo segue erro\r";
            EXPECT_EQ(e.Message().substr(0, head.size()), head) << e.Message();
            EXPECT_GT(e.Message().size(), head.size()) << "the driver's message follows";
        }
    }
    // ExecuteCommand lets the driver's error through as it is.
    auto bad = c.CreateCommand();
    // Two values for one column, so the database refuses the statement. EDatabaseError is expected
    // here, without the heading that ExecuteReader puts before the driver's text.
    bad->SetCommandText("insert into T (ID) values (1, 2)");
    EXPECT_THROW(bad->ExecuteCommand(), EDatabaseError);
    // A failure inside an open transaction leaves it open and usable.
    int id = c.StarTransaction();
    // The null key breaks the NOT NULL rule and only this statement is lost. The next insert still
    // runs in the same transaction, and after the commit row 5 is the only one in T.
    EXPECT_THROW(Exec(c, "insert into T (ID, NOME) values (NULL, 'x')"), EDatabaseError);
    EXPECT_EQ(Exec(c, "insert into T (ID, NOME) values (5, 'x')"), 1);
    c.Commit(id);
    EXPECT_EQ(Count(c), 1);
}

TEST_F(DBConnectionTest, SecondCreateQueryLeavesTheFirstWithItsRowsButNoProvider)
{
    Exec(db.Local(), "insert into T (ID, NOME) values (1, 'A')");
    auto first = db.Local().CreateQuery();
    first->SetCommandText("select * from T");
    first->Open();
    auto second = db.Local().CreateQuery();
    // Creating the second query took the provider from the first. The rows already loaded stay in
    // the first one's memory, so it can still be read and edited.
    EXPECT_EQ(first->Provider(), nullptr);
    EXPECT_EQ(first->RecordCount(), 1);
    EXPECT_EQ(first->FieldByName("NOME").AsString(), "A");
    // Edit and Post change only the loaded copy. The change would reach the database through
    // ApplyUpdates, which raises without a provider, so the second query still reads 'A' from the
    // table.
    first->Edit();
    first->FieldByName("NOME").SetAsString("B");
    first->Post();
    try {
        first->ApplyUpdates(0);
        ADD_FAILURE();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), "Missing data provider or data packet");
    }
    second->SetCommandText("select * from T where ID = :ID");
    second->Params().ParamByName("ID").SetAsInteger(1);
    second->Open();
    EXPECT_EQ(second->FieldByName("NOME").AsString(), "A") << "nothing was written through the first";
}

}  // namespace

// Reads grouped in one read-only transaction: each statement still sees
// what is committed when it runs, a write inside is refused, nothing is left
// open; inside an open transaction the reads simply run there. With forced
// writes on, reads one by one write pages for every statement (each one's
// own transaction); grouped, they write none.
TEST(LeituraAgrupada, ReadsShareOneReadOnlyTransactionThatWritesNothing)
{
    TTestDatabases db(false, TTestDatabases::wrForced);
    TTestDatabases::Exec(db.Local(), "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(40));"
                                     "INSERT INTO T (ID, NOME) VALUES (1, 'um');");
    TDBConnection& conn = db.Local();
    TSQLConnection& sql = *conn.getConnection();
    std::unique_ptr<TDBConnection> outra = db.NewConnection(TTestDatabases::dbLocal);
    // Linhas ends each field with ";" and each row with "|", so two names come out as
    // "um;|dois;|".
    auto nomes = [&] { return TTestDatabases::Linhas(conn, "select NOME from T order by ID"); };

    const int64_t paginasAntes = TTestDatabases::PaginasGravadas(conn);
    for (int i = 0; i < 5; ++i) nomes();
    const int64_t avulsas = TTestDatabases::PaginasGravadas(conn) - paginasAntes;
    EXPECT_GT(avulsas, 0) << "each statement's own transaction reaches the disk";

    // Taken again after the loose reads, so that the pages they wrote are not counted against the
    // group.
    const int64_t antes = TTestDatabases::PaginasGravadas(conn);
    // The two counters are kept apart: the plain call counts the transactions that can write, and
    // the call with true the read-only ones. The group must add 0 to the first and 1 to the
    // second.
    const long escrita = sql.TransacoesIniciadas(), leitura = sql.TransacoesIniciadas(true);
    {
        // The group lasts as long as this object, hence the inner block: the counters and open
        // transactions are checked after its destructor has run.
        TLeituraAgrupada leituras(&conn);
        EXPECT_EQ(conn.TransactionCount(), 1);
        EXPECT_EQ(nomes(), "um;|");
        TTestDatabases::Exec(*outra, "INSERT INTO T (ID, NOME) VALUES (2, 'dois');");
        EXPECT_EQ(nomes(), "um;|dois;|") << "read committed: the next statement sees the new row";
        for (int i = 0; i < 3; ++i) nomes();
        EXPECT_ANY_THROW(TTestDatabases::Exec(conn, "UPDATE T SET NOME = 'x';"));
    }
    EXPECT_EQ(sql.TransacoesIniciadas() - escrita, 0);
    EXPECT_EQ(sql.TransacoesIniciadas(true) - leitura, 1);
    // The insert made through outra also wrote pages, but the figure is for conn, which must have
    // written none.
    EXPECT_EQ(TTestDatabases::PaginasGravadas(conn) - antes, 0);
    EXPECT_EQ(conn.TransactionCount(), 0);
    EXPECT_EQ(sql.OpenTransactionCount(), 0);

    // Now a writing transaction is open before the group begins. The group joins it, so the count
    // stays at 1 and an update inside is accepted.
    const int id = conn.StarTransaction();
    {
        TLeituraAgrupada leituras(&conn);
        EXPECT_EQ(conn.TransactionCount(), 1) << "the open one serves";
        TTestDatabases::Exec(conn, "UPDATE T SET NOME = 'y' WHERE ID = 1;");
    }
    // The group did not start this transaction and must leave it open when it ends. The update is
    // kept only by the explicit commit.
    EXPECT_TRUE(conn.HasTransaction(id));
    conn.Commit(id);
    EXPECT_EQ(nomes(), "y;|dois;|");
}

// A row updated again and again, as the key counter and the open sale are
// at every item: the next read of the row removes the version the update
// before left, in the reader's own transaction, so on the terminal's own
// database no collector comes round to write the row's page again, nor to
// mark it clean on its table's pointer page for the next update to unmark.
// With forced writes on, each read, update and commit writes the header,
// the row's page and the transactions' page, no more.
TEST(VersoesAntigas, TheNextReadOfAnUpdatedRowRemovesItsOldVersionAndNothingElseWritesItsPages)
{
    TTestDatabases db(false, TTestDatabases::wrForced);
    TDBConnection& conn = db.Local();
    TTestDatabases::Exec(conn, "CREATE TABLE CONTADOR (ID INTEGER NOT NULL PRIMARY KEY, VALOR INTEGER NOT NULL);"
                               "INSERT INTO CONTADOR (ID, VALOR) VALUES (1, 0);");
    TSQLConnection& sql = *conn.getConnection();
    constexpr int kVezes = 20;
    const int64_t paginas = TTestDatabases::PaginasGravadas(conn);
    const int64_t recolhidas = TTestDatabases::VersoesRecolhidas(conn);
    for (int i = 0; i < kVezes; ++i) {
        // Read, update and commit share one transaction, so each round is a single unit and the
        // next round's read finds the version this one leaves behind.
        TSQLTransaction* tr = sql.StartTransaction();
        TDataPacket linha = sql.Fetch("select VALOR from CONTADOR where ID = :ID", {{"ID", Variant(1)}}, tr);
        // Fatal because the first row is indexed right below.
        ASSERT_EQ(linha.Rows.size(), 1u);
        sql.Execute("update CONTADOR set VALOR = :VALOR where ID = :ID",
                    {{"VALOR", Variant(linha.Rows[0][0].AsInteger() + 1)}, {"ID", Variant(1)}}, tr);
        sql.Commit(tr);
    }
    // The first read finds the freshly inserted row with no older version behind it. Each later
    // read removes the one left by the round before, so 20 rounds give at least 19.
    EXPECT_GE(TTestDatabases::VersoesRecolhidas(conn) - recolhidas, kVezes - 1);
    // The monitoring query's own read-only transaction ends on the
    // transactions' page, which the first commit writes with its own.
    EXPECT_LE(TTestDatabases::PaginasGravadas(conn) - paginas, 3 * kVezes + 1);
    // The value starts at 0 and grows by 1 in each round, so "20;|" shows that no update was lost.
    EXPECT_EQ(TTestDatabases::Linhas(conn, "select VALOR from CONTADOR"), std::to_string(kVezes) + ";|");
}
