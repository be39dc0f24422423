#pragma once
// Fresh databases for a test: a local terminal database and a back-office
// database (and, on request, a separate back-office destination database),
// created with the embedded engine in a temporary folder from the DDL in
// sql/, and dropped when the fixture goes.
//
//   TTestDatabases db;                    // local + back office
//   TTestDatabases db(true);              // + destination
//   db.Exec(db.Local(), "INSERT INTO ...");
//   auto fresh = db.NewConnection(TTestDatabases::dbLocal);   // a second attachment

#include "persistence/uDBConnection.h"

#include "tests/support/uTestSupport.h"

#include <map>
#include <memory>
#include <string>

class TTestDatabases {
public:
    enum TKind { dbLocal, dbBackOffice, dbDestination };
    // Test databases trade crash safety for speed; benchmarks of what a
    // terminal pays for its commits ask for forced writes, as a terminal
    // runs.
    enum TWrites { wrUnforced, wrForced };

    explicit TTestDatabases(bool withDestination = false, TWrites writes = wrUnforced);
    ~TTestDatabases();
    TTestDatabases(const TTestDatabases&) = delete;
    TTestDatabases& operator=(const TTestDatabases&) = delete;

    // Sets forced writes of every database of the fixture while it is open,
    // and gets what was written so far onto the disk: a benchmark fills its
    // databases fast without them, then measures as a terminal runs.
    void SetWrites(TWrites writes);

    // Open connections, owned by the fixture (closed and freed before the drop).
    TDBConnection& Local();
    TDBConnection& BackOffice();
    // Raises when the fixture was made without a destination database.
    TDBConnection& Destination();
    TDBConnection& Connection(TKind kind);

    std::string Path(TKind kind) const;
    // Parameters that reach the database (Host empty: embedded engine).
    IConnectionParameterPtr Parameters(TKind kind) const;
    // A new connection of the caller's own to the same database.
    std::unique_ptr<TDBConnection> NewConnection(TKind kind) const;

    // Runs a script (statements separated as in sql/) on a connection: in its
    // most recent open numbered transaction, else each statement commits at once.
    static void Exec(TDBConnection& conn, const std::string& script);
    // First column of the first row of a query (null when there is no row).
    static Variant Valor(TDBConnection& conn, const std::string& sql);
    // Every row of a query as "a;b;|c;d;|", nulls written "null".
    static std::string Linhas(TDBConnection& conn, const std::string& sql);
    // Records the engine has read of one table through this connection's
    // attachment since it was made, sequentially and through indexes (the
    // engine's own monitoring counters).
    static int64_t LinhasLidas(TDBConnection& conn, const std::string& table);
    // Pages the engine has written for this connection's attachment since
    // it was made (the engine's own counter; with forced writes each one
    // reached the disk before the statement went on).
    static int64_t PaginasGravadas(TDBConnection& conn);
    static int64_t PaginasGravadas(TSQLConnection& conn);
    // Records read of each table of the database since the engine opened it,
    // by every attachment (those already gone included), and pages written
    // for it: what a run of several connections (a screen's own ones among
    // them) cost the database in all.
    static std::map<std::string, int64_t> LinhasLidasNoBanco(TDBConnection& conn);
    static int64_t PaginasGravadasNoBanco(TDBConnection& conn);
    // Pages the engine has fetched from its cache for the database, by
    // every attachment: the work of its reads and writes, whatever the disk.
    static int64_t PaginasBuscadasNoBanco(TDBConnection& conn);
    // Old record versions (left by updates and deletes) the engine has
    // removed while working for this connection's attachment.
    static int64_t VersoesRecolhidas(TDBConnection& conn);
    // Creates a database file from the sql/ folders: "common" then folder
    // (e.g. "local", "backoffice", "archive"); folder empty = common only.
    static void CreateDatabaseFile(const std::string& path, const std::string& folder);

    const TTempFolder& Folder() const { return FFolder; }

    static const char* User() { return "SYSDBA"; }
    static const char* Password() { return "masterkey"; }

private:
    TTempFolder FFolder;
    bool FWithDestination;
    std::unique_ptr<TDBConnection> FConn[3];
};
