#pragma once
// The tables, columns and indexes of the local database, as the DDL scripts
// of this version declare them (sql/common and sql/local, carried in the
// program). A terminal updated to a version whose sale roads write a new
// table (the owed steps of a sale, the NFC-e numbers on their way) keeps its
// local database and its years of sales: at start-up it gets what it lacks,
// before anything reads it.

#include <string>
#include <vector>

class TDBConnection;

struct TScriptBancoLocal {
    const char* Nome;  // "local/500_vend.sql"
    const char* Texto;
};

// The scripts in the order a new database runs them (written by the build).
const std::vector<TScriptBancoLocal>& ScriptsBancoLocal();

// What a statement of the scripts makes, for finding it in a database.
struct TObjetoBancoLocal {
    enum class TTipo { Tabela, Coluna, Indice, Outro };
    TTipo Tipo = TTipo::Outro;
    std::string Tabela;  // the table made or changed
    std::string Nome;    // the column or index (empty for a table)
};
TObjetoBancoLocal ObjetoDoComando(const std::string& pComando);

// Runs every statement of the scripts whose table, column or index the
// database lacks, each in a transaction of its own and in the scripts'
// order (a table before its indexes), and answers what it made ("TABELA",
// "TABELA.COLUNA", "INDICE"). A failure raises with the object named; what
// was made before it stays, and the next start goes on from there.
std::vector<std::string> CriarEstruturaQueFalta(TDBConnection* pLocal);
