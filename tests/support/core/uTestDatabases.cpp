/*
 * Gives tests Firebird databases of their own and reads the engine's counters for them. Scripts
 * build one template file per folder in each process; the constructor copies a template for each
 * wanted kind, sets forced writes if asked, and makes a connection to the copy. The destructor
 * works backwards: close, free, then remove the file. The static helpers take whatever connection
 * they are given. Counter queries open a read-only transaction per call, because Firebird freezes
 * the monitoring tables at first sight within a transaction.
 */
#include "tests/support/core/uTestDatabases.h"

#include "platform/db/uDatabaseFile.h"
#include "platform/db/uSqlConnection.h"
#include "platform/db/uSqlScript.h"
#include "platform/uSysUtils.h"

#include "persistence/uDBCommand.h"

#include <fcntl.h>
#include <filesystem>
#include <map>
#include <unistd.h>

namespace {

// The copies share one folder, so the names must differ. The default branch is the destination
// database.
const char* FileName(TTestDatabases::TKind kind)
{
    switch (kind) {
    case TTestDatabases::dbLocal: return "LOCAL.FDB";
    case TTestDatabases::dbBackOffice: return "ZIRADODU.FDB";
    default: return "ZIRADODU_DESTINO.FDB";
    }
}

// The destination takes the back-office scripts too, so three kinds need just two templates.
const char* SqlFolderOf(TTestDatabases::TKind kind) { return kind == TTestDatabases::dbLocal ? "local" : "backoffice"; }

TSQLConnectionSettings SettingsFor(const std::string& path)
{
    TSQLConnectionSettings s;
    s.Database = path;
    s.UserName = TTestDatabases::User();
    s.Password = TTestDatabases::Password();
    return s;
}

// Once the fixture's attachments are gone the database is just a file; removing
// it is the drop without the cost of attaching once more.
void DropQuietly(const std::string& path)
{
    // With an error code the removal reports a failure instead of throwing it, so a file that is
    // missing or still held does not stop the destructor.
    std::error_code ec;
    std::filesystem::remove(path, ec);
}

}  // namespace

// Runs the common scripts before those of the folder, on one connection. An empty folder name
// skips the second step.
void TTestDatabases::CreateDatabaseFile(const std::string& path, const std::string& folder)
{
    // Forced writes off: test databases trade crash safety for speed.
    TSQLConnection::CreateDatabase(SettingsFor(path), 8192, "WIN1252", false);
    TSQLConnection c(SettingsFor(path));
    c.Open();
    RunSqlFolder(c, SourceDir() + "/sql/common");
    if (!folder.empty()) RunSqlFolder(c, SourceDir() + "/sql/" + folder);
    // The file is copied as plain bytes afterwards, so the connection that wrote it has to be
    // closed first.
    c.Close();
}

namespace {

// Building a database from the scripts costs far more than copying a file, so
// each kind is built once per test process and copied for every fixture.
class TTemplates {
public:
    // Asking for "backoffice" a second time, as the destination does, finds the path in the map
    // and builds nothing. The path is stored after the build, so a build that throws leaves no
    // entry behind.
    std::string FileOf(const std::string& folder)
    {
        auto it = FFiles.find(folder);
        if (it != FFiles.end()) return it->second;
        std::string path = FFolder.File("TEMPLATE_" + folder + ".FDB");
        TTestDatabases::CreateDatabaseFile(path, folder);
        return FFiles[folder] = path;
    }

private:
    TTempFolder FFolder;
    std::map<std::string, std::string> FFiles;
};

TTemplates& Templates()
{
    // Made at first use and kept until the process ends, which lets fixtures share the templates.
    static TTemplates t;
    return t;
}

}  // namespace

TTestDatabases::TTestDatabases(bool withDestination, TWrites writes) : FWithDestination(withDestination)
{
    for (TKind k : {dbLocal, dbBackOffice, dbDestination}) {
        // The slot of a destination nobody asked for stays null, and the other methods take a null
        // slot as "not there".
        if (k == dbDestination && !withDestination) continue;
        std::filesystem::copy_file(Templates().FileOf(SqlFolderOf(k)), Path(k));
        // Set on the copy, since the template was created with forced writes off.
        if (writes == wrForced) SetDatabaseFileOptions(SettingsFor(Path(k)), true);
        FConn[k] = NewConnection(k);
    }
}

void TTestDatabases::SetWrites(TWrites writes)
{
    for (TKind k : {dbLocal, dbBackOffice, dbDestination}) {
        if (!FConn[k]) continue;
        // The option comes first and the flush second: pages written from here on are forced, and
        // the fsync below takes care of those the system still holds in its cache.
        SetDatabaseFileOptions(SettingsFor(Path(k)), writes == wrForced);
        // fsync flushes the file whichever descriptor wrote to it, so a read-only one is enough.
        const int fd = ::open(Path(k).c_str(), O_RDONLY);
        if (fd < 0 || ::fsync(fd) != 0) {
            // Closed before the throw, or the descriptor would leak. When the open itself failed
            // there is nothing to close.
            if (fd >= 0) ::close(fd);
            throw Exception("Não foi possível gravar no disco a base de teste " + Path(k));
        }
        ::close(fd);
    }
}

TTestDatabases::~TTestDatabases()
{
    for (TKind k : {dbLocal, dbBackOffice, dbDestination}) {
        if (!FConn[k]) continue;
        // An exception leaving a destructor ends the process, so a failed close is swallowed and
        // the remaining databases are still dropped.
        try {
            FConn[k]->Close();
        } catch (...) {
        }
        // The connection object goes before the file it is attached to.
        FConn[k].reset();
        DropQuietly(Path(k));
    }
}

TDBConnection& TTestDatabases::Connection(TKind kind)
{
    // After construction the destination is the one slot that can be empty, which is why the
    // message names it.
    if (!FConn[kind]) throw Exception("Base de destino não foi pedida a este conjunto de bases de teste");
    return *FConn[kind];
}

TDBConnection& TTestDatabases::Local() { return Connection(dbLocal); }
TDBConnection& TTestDatabases::BackOffice() { return Connection(dbBackOffice); }
TDBConnection& TTestDatabases::Destination() { return Connection(dbDestination); }

std::string TTestDatabases::Path(TKind kind) const { return FFolder.File(FileName(kind)); }

IConnectionParameterPtr TTestDatabases::Parameters(TKind kind) const
{
    auto p = std::make_shared<TDBConnectionParameter>();
    p->SetTypeBase(tbFirebird);
    p->SetUser(User());
    p->SetPassword(Password());
    p->SetHost("");
    p->SetDataBase(Path(kind));
    return p;
}

std::unique_ptr<TDBConnection> TTestDatabases::NewConnection(TKind kind) const
{
    return std::make_unique<TDBConnection>(DbExpress, Parameters(kind));
}

void TTestDatabases::Exec(TDBConnection& conn, const std::string& script)
{
    RunSqlScript(*conn.getConnection(), script);
}

Variant TTestDatabases::Valor(TDBConnection& conn, const std::string& sql)
{
    ICommandPtr cmd = conn.CreateCommand();
    cmd->SetCommandText(sql);
    TDataPacket rows = cmd->ExecuteReader();
    // The emptiness test must come first, as Rows[0] does not exist for a query without rows.
    return rows.Rows.empty() ? Variant() : rows.Rows[0][0];
}

// Rows (1, null) and (2, x) give "1;null;|2;x;|", and a query without rows gives an empty string.
// A text value "null" reads the same as a database null.
std::string TTestDatabases::Linhas(TDBConnection& conn, const std::string& sql)
{
    ICommandPtr cmd = conn.CreateCommand();
    cmd->SetCommandText(sql);
    std::string out;
    for (const auto& row : cmd->ExecuteReader().Rows) {
        for (const auto& v : row) out += (v.IsNull() ? std::string("null") : v.AsString()) + ";";
        out += "|";
    }
    return out;
}

namespace {

// A monitoring query in a read-only transaction of its own: the monitoring
// tables show the counters as they were when the transaction started.
int64_t Monitoramento(TSQLConnection& c, const std::string& sql, const TSqlParams& params = {})
{
    TSQLTransaction* tr = c.StartTransaction(true);
    TDataPacket rows;
    try {
        rows = c.Fetch(sql, params, tr);
    } catch (...) {
        // The transaction is ended on the failing path as well, then the error goes on to the
        // caller.
        c.Rollback(tr);
        throw;
    }
    c.Commit(tr);
    // No row and a null value both count as 0.
    return rows.Rows.empty() || rows.Rows[0][0].IsNull() ? 0 : rows.Rows[0][0].AsInt64();
}

}  // namespace

// The counter is cumulative, so the cost of a step is a difference: 120 before and 150 after means
// 30 records read. The sum returns a row even for a table without statistics, and Coalesce turns
// its null into 0. The name must be written as the engine stores it, in capitals for an unquoted
// table.
int64_t TTestDatabases::LinhasLidas(TDBConnection& conn, const std::string& table)
{
    return Monitoramento(*conn.getConnection(),
                         "select Coalesce(sum(r.MON$RECORD_SEQ_READS + r.MON$RECORD_IDX_READS), 0) "
                         "from MON$TABLE_STATS t join MON$RECORD_STATS r on r.MON$STAT_ID = t.MON$RECORD_STAT_ID "
                         "join MON$ATTACHMENTS a on a.MON$STAT_ID = t.MON$STAT_ID "
                         "where a.MON$ATTACHMENT_ID = CURRENT_CONNECTION and t.MON$TABLE_NAME = :TABELA",
                         {{"TABELA", Variant(table)}});
}

int64_t TTestDatabases::VersoesRecolhidas(TDBConnection& conn)
{
    return Monitoramento(*conn.getConnection(),
                         "select r.MON$RECORD_PURGES + r.MON$RECORD_EXPUNGES from MON$RECORD_STATS r "
                         "join MON$ATTACHMENTS a on a.MON$STAT_ID = r.MON$STAT_ID "
                         "where a.MON$ATTACHMENT_ID = CURRENT_CONNECTION");
}

int64_t TTestDatabases::PaginasGravadas(TDBConnection& conn) { return PaginasGravadas(*conn.getConnection()); }

int64_t TTestDatabases::PaginasGravadas(TSQLConnection& conn)
{
    return Monitoramento(conn, "select io.MON$PAGE_WRITES from MON$IO_STATS io "
                               "join MON$ATTACHMENTS a on a.MON$STAT_ID = io.MON$STAT_ID "
                               "where a.MON$ATTACHMENT_ID = CURRENT_CONNECTION");
}

// Has a transaction of its own because Monitoramento returns a single number and this needs a row
// per table. Joining through MON$DATABASE instead of MON$ATTACHMENTS gives the figures of the
// whole database. The trim removes the padding of the name column, which would otherwise end up in
// the map's keys.
std::map<std::string, int64_t> TTestDatabases::LinhasLidasNoBanco(TDBConnection& conn)
{
    TSQLConnection& c = *conn.getConnection();
    TSQLTransaction* tr = c.StartTransaction(true);
    TDataPacket rows;
    try {
        rows = c.Fetch("select trim(t.MON$TABLE_NAME), r.MON$RECORD_SEQ_READS + r.MON$RECORD_IDX_READS "
                       "from MON$TABLE_STATS t join MON$RECORD_STATS r on r.MON$STAT_ID = t.MON$RECORD_STAT_ID "
                       "join MON$DATABASE d on d.MON$STAT_ID = t.MON$STAT_ID",
                       {}, tr);
    } catch (...) {
        c.Rollback(tr);
        throw;
    }
    c.Commit(tr);
    std::map<std::string, int64_t> lidas;
    for (const auto& row : rows.Rows) lidas[row[0].AsString()] = row[1].IsNull() ? 0 : row[1].AsInt64();
    return lidas;
}

int64_t TTestDatabases::PaginasGravadasNoBanco(TDBConnection& conn)
{
    return Monitoramento(*conn.getConnection(), "select io.MON$PAGE_WRITES from MON$IO_STATS io "
                                                "join MON$DATABASE d on d.MON$STAT_ID = io.MON$STAT_ID");
}

int64_t TTestDatabases::PaginasBuscadasNoBanco(TDBConnection& conn)
{
    return Monitoramento(*conn.getConnection(), "select io.MON$PAGE_FETCHES from MON$IO_STATS io "
                                                "join MON$DATABASE d on d.MON$STAT_ID = io.MON$STAT_ID");
}
