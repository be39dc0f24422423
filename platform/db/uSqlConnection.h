#pragma once
// Connection to one Firebird database on the engine's object API.
//
// Database string: "host:path" goes to the Firebird server on host; an empty
// host (":path") or a plain path opens the local file with the embedded engine.
//
// Text: the attachment is made without a character set (lc_ctype NONE) and
// every text crosses this boundary converted between UTF-8 and the database's
// 8-bit code page (Settings.CodePage, Windows-1252 unless set). This works
// alike for columns declared CHARACTER SET NONE and WIN1252, which is what the
// back office shares with the 8-bit programs that write into it.
//
// Transactions: several may be open at once on one connection (read
// committed, waiting on locks up to Settings.LockTimeout seconds). A
// statement that is not given a transaction runs in the most recently started
// transaction that is still open; when none is open it runs in a transaction
// of its own that is committed as soon as the statement ends (rolled back
// when it fails).
//
// Lost connections: when the wire to a server breaks (the server restarted,
// the network failed), the statement that meets it raises a message that
// says so in front of the server's text, the attachment is dropped and the
// next operation attaches again. The transactions that were open stay open
// as lost ones: every statement, prepare or commit meant for them raises
// the same message, and a rollback just ends them (the server undoes
// them), so no work of theirs ever runs outside them on the new attachment.
// Nothing is retried here.
//
// Parameters: statements may name their parameters ":NAME" (bound by name
// from TSqlParams, case-insensitive) or use "?" (bound in order). Execute and
// Fetch called without parameters send the text as written (procedure and
// trigger bodies use ":name" for their own variables).

#include "platform/db/uDataPacket.h"
#include "platform/uDateUtils.h"
#include "platform/uVariant.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

struct TSqlParam {
    std::string Name;
    Variant Value;
    TFieldType DataType = ftUnknown;  // ftBlob: bytes bound without code-page conversion
};
using TSqlParams = std::vector<TSqlParam>;

struct TSQLConnectionSettings {
    std::string Database;  // "host:path", ":path" or "path"
    std::string UserName = "SYSDBA";
    std::string Password;
    std::string RoleName;
    int SQLDialect = 3;
    bool WaitOnLocks = true;
    int LockTimeout = 4;                    // seconds a statement waits on a locked row; 0 = forever
    std::string CodePage = "WINDOWS-1252";  // iconv name; empty or "UTF-8" = no conversion
};

class TSQLConnection;

// One open transaction of a connection; the connection owns it and frees it
// on Commit/Rollback.
class TSQLTransaction {
public:
    virtual ~TSQLTransaction() = default;
    virtual TSQLConnection& Connection() const = 0;
};

// A statement prepared once and executed many times (the provider's row
// writes). Belongs to the caller; must not outlive its connection.
class TSQLStatement {
public:
    virtual ~TSQLStatement() = default;
    virtual const std::string& SQL() const = 0;
    // Binds params (by name, or in order for "?"), runs, answers rows affected.
    virtual int Execute(const TSqlParams& params, TSQLTransaction* tr = nullptr) = 0;
    // Same with the values in parameter order (no name look-up per row).
    virtual int ExecuteValues(const std::vector<Variant>& values, TSQLTransaction* tr = nullptr) = 0;
    virtual TDataPacket Fetch(const TSqlParams& params, TSQLTransaction* tr = nullptr) = 0;
    // Parameter names in order (empty names for "?").
    virtual const std::vector<std::string>& ParamNames() const = 0;
};

class TSQLConnection {
public:
    TSQLConnection();
    explicit TSQLConnection(TSQLConnectionSettings settings);
    ~TSQLConnection();
    TSQLConnection(const TSQLConnection&) = delete;
    TSQLConnection& operator=(const TSQLConnection&) = delete;

    TSQLConnectionSettings& Settings() { return FSettings; }
    const TSQLConnectionSettings& Settings() const { return FSettings; }

    // Raises EDatabaseError with the engine's message (wrong path, refused login...),
    // with a first line that says what to check when the account, the
    // server or the file is the cause.
    void Open();
    // Rolls back the transactions still open, then detaches. Nothing when closed
    // (but for transactions left from a lost connection, which are let go).
    void Close();
    // False also once the connection to a server was found lost: the next
    // operation attaches again (see "Lost connections" above).
    bool Connected() const;
    // Told of every failure to attach and of every lost connection, with
    // the message raised (the program logs them).
    void SetAoFalharConexao(std::function<void(const EDatabaseError&)> pObservador);

    // Creates the database named by settings (page size in bytes, dialect 3,
    // default character set as given, e.g. "WIN1252" or "NONE") and leaves it
    // closed.
    // forcedWrites false trades crash safety for speed (test databases).
    static void CreateDatabase(const TSQLConnectionSettings& settings, int pageSize = 8192,
                               const std::string& defaultCharSet = "WIN1252", bool forcedWrites = true);
    // Drops the database this connection is attached to (opened first when
    // closed); the connection ends closed.
    void DropDatabase();

    // Transactions (see above). Commit/Rollback of a transaction of another
    // connection or already ended raises EDatabaseError; a failed commit
    // leaves the transaction open.
    // somenteLeitura: a read-only transaction (still read committed): the
    // engine writes nothing for it, neither when it starts nor when it ends,
    // and any write statement run in it is refused.
    TSQLTransaction* StartTransaction(bool somenteLeitura = false);
    void Commit(TSQLTransaction* tr);
    void Rollback(TSQLTransaction* tr);
    // The most recently started transaction still open, or nullptr.
    TSQLTransaction* ActiveTransaction() const;
    int OpenTransactionCount() const;
    // Transactions this connection has started since it was made, read-write
    // or read-only, those the statements start for themselves included
    // (diagnostics: what a step of the program costs the database).
    long TransacoesIniciadas(bool somenteLeitura = false) const;
    // Statements this connection has had the engine prepare since it was
    // made (diagnostics, as above).
    long PreparacoesFeitas() const;

    // Runs a statement (DML or DDL), answers the rows affected.
    int Execute(const std::string& sql, const TSqlParams& params = {}, TSQLTransaction* tr = nullptr);
    // Runs a query and answers its whole result.
    TDataPacket Fetch(const std::string& sql, const TSqlParams& params = {}, TSQLTransaction* tr = nullptr);
    std::unique_ptr<TSQLStatement> Prepare(const std::string& sql);
    // The statement of this text, prepared on first use and kept by the
    // connection as long as it lives (prepared again by itself after the
    // connection reopens): for statements run over and over, such as the
    // per-item look-ups of a sale.
    TSQLStatement& Prepared(const std::string& sql);
    // The statement of a parameterised text, prepared on first use and kept
    // (at most 512 texts): on a server until the next commit or rollback of
    // the connection; on the embedded engine's database, which no other
    // program can reach, until a statement of this process changes a
    // database's definitions (DDL, or a block or procedure, which may run
    // DDL). Valid until the next call; Execute and Fetch with parameters
    // (on a server only inside an open transaction) and the providers' row
    // writes run through it.
    TSQLStatement& Mantido(const std::string& sql);

    // The server's CURRENT_TIMESTAMP (never the terminal's clock).
    TDateTime ServerTimestamp();

    // Primary-key columns of a table, upper case, in key order (cached).
    const std::vector<std::string>& PrimaryKeyOf(const std::string& table);

    // Code-page conversion of this connection (exposed for the dataset layer).
    std::string ToDatabaseText(const std::string& utf8) const;
    std::string FromDatabaseText(const std::string& bytes) const;

    // Changes whenever rows written through this connection may no longer
    // hold what was written: a rollback, a failed commit, closing or opening,
    // and every write statement run outside a TEscritaRastreada scope. The
    // values are unique within the process, so marks of two connections never
    // match. Lets a writer skip rows it knows are unchanged since it wrote them.
    uint64_t Marca() const;
    // While one lives, the connection's own writes leave the mark as it is:
    // the writer holding it keeps account of what it wrote.
    class TEscritaRastreada {
    public:
        explicit TEscritaRastreada(TSQLConnection& c);
        ~TEscritaRastreada();
        TEscritaRastreada(const TEscritaRastreada&) = delete;
        TEscritaRastreada& operator=(const TEscritaRastreada&) = delete;

    private:
        TSQLConnection& FConn;
    };
    void MudarMarca();
    // Stamps of the rows a tracked writer wrote (table, key), forgotten
    // whenever the mark changes. A writer holding the stamp a row still
    // carries knows no one else wrote that row since. 0 = no stamp.
    uint64_t CarimboDaLinha(const std::string& tabela, int64_t chave) const;
    // The stamps of one table's rows by key (nullptr: none), for a writer
    // going through many rows of the table; valid until the next write,
    // mark change or stamp through the connection.
    using TCarimbos = std::unordered_map<int64_t, uint64_t>;
    const TCarimbos* CarimbosDaTabela(const std::string& tabela) const;
    uint64_t CarimbarLinha(const std::string& tabela, int64_t chave);
    // Forgets the stamps of a table's rows, except those of the keys kept
    // (rows a tracked writer deleted).
    void EsquecerCarimbos(const std::string& tabela, const std::vector<int64_t>& manter = {});

    struct TImpl;
    TImpl& Impl() { return *FImpl; }

private:
    TSQLConnectionSettings FSettings;
    std::unique_ptr<TImpl> FImpl;
    std::map<std::string, std::vector<std::string>> FKeyCache;
};

// Turns ":NAME" placeholders into "?" (outside quotes and comments) and
// answers the names in order; a text with "?" placeholders answers empty names.
std::string ParseSqlParams(const std::string& sql, std::vector<std::string>& names);

// Whether the engine refused the statement itself, so that it never ran: it
// names a table or column that does not exist, cannot be compiled, or reads
// what the user may not read. A lost or closed connection, a lock or any
// other failure is not such a refusal.
bool IsStatementRefusal(const EDatabaseError& e);
