#pragma once
// The anchors of the database benchmarks, measured beside them in the same
// run: what the engine itself costs, with no unit of the program around it.
//
//   TAncoraInsertCommit ancora(TTestDatabases::wrForced);
//   for (auto _ : state) ancora.Uma();     // one prepared insert and its commit
//
// Each anchor works on a database file of its own, made with the
// forced-writes setting asked for, in a temporary folder.

#include "platform/db/uSqlConnection.h"

#include "tests/support/core/uTestDatabases.h"
#include "tests/support/uTestSupport.h"

#include <memory>
#include <string>

class TAncoraBanco {
public:
    explicit TAncoraBanco(TTestDatabases::TWrites writes);
    ~TAncoraBanco();
    TAncoraBanco(const TAncoraBanco&) = delete;
    TAncoraBanco& operator=(const TAncoraBanco&) = delete;

    // One small row inserted by a statement prepared once, and its commit:
    // the least a step that must reach the disk can cost.
    void InsertCommit();
    // The rows [primeira, primeira + quantas) of a table of plain columns
    // read by key with a statement prepared once, in a read-only
    // transaction: the least a look-up of so many rows can cost.
    void SelectPorChave(int primeira, int quantas);
    // The anchor's own attachment, for the engine's counters.
    TSQLConnection& Conexao() { return *FConn; }

private:
    TTempFolder FPasta;
    std::unique_ptr<TSQLConnection> FConn;
    std::unique_ptr<TSQLStatement> FInsert;
    std::unique_ptr<TSQLStatement> FSelect;
    int FProxima = 0;
};
