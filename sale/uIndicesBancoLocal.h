#pragma once
// The indexes of the local database that the sale's own statements need to
// read only the rows they are about, at a cost that does not grow with the
// history kept. A database made from the current DDL (sql/local) has them;
// one made before gets them at start-up.

#include <string>
#include <vector>

class TDBConnection;

struct TIndiceBancoLocal {
    const char* Nome;
    const char* Tabela;
    const char* Colunas;  // as in CREATE INDEX, comma-separated
    bool Descendente = false;
};

// The indexes, as sql/local declares them.
const std::vector<TIndiceBancoLocal>& IndicesBancoLocal();

// Creates the ones the database lacks, each in a transaction of its own
// (on a terminal with years of sales this takes a while, once). One that
// exists in the other order (made ascending by an older DDL) counts as
// lacking: it is dropped and made again. Answers the names created. A
// failure raises with the index named; the ones created before it stay.
std::vector<std::string> CriarIndicesQueFaltam(TDBConnection* pLocal);
