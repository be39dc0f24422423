#pragma once
// Years of history in a local database: finished, posted sales of earlier
// cash sessions (200 a session), each with two items (unless told not to)
// and a payment, every
// third paid by card with its card transaction, each with its own access
// key, written by the engine itself in one statement. The keys run from 1
// to quantidade; a test that seeds them before its own first sale draws
// its keys after them.

#include <string>

class TDBConnection;

void SemearVendasAntigas(TDBConnection& pLocal, int pQuantidade, bool pComItens = true);

// The access key of the old sale number n.
std::string ChaveVendaAntiga(int n);

// A card terminal's history: sales primeira .. primeira + quantas - 1 of an
// old session, finished and posted (status 90, sent: as they stay where
// commissions are off), each with one payment; three of every ten paid by
// card (900 of every 3 000), each with its confirmed card transaction. Keys
// of the payments and transactions are the sale's number. Written in one
// transaction by statements prepared once, not by a block: a block makes
// the connections drop the statements they keep prepared, and a test of
// those must see them kept while the tables grow.
void SemearHistoricoDeCartao(TDBConnection& pLocal, int pPrimeira, int pQuantas);
