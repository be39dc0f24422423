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
