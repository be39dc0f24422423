#pragma once
// Sales left behind the way the road leaves them, made through the fiscal
// proxy on the terminal's device: issued with the finishing never written
// (the reply only in the journal), and cancelled on the device with the
// cancellation only in the journal. Kept apart from the Qt tests: the CF-e
// headers cannot follow Qt's, whose "emit" macro they would meet.

#include <string>

class TBLLVenda;
class TVenda;

// Pays the sale in cash and issues it on the device inside a local
// transaction that is then rolled back: the journal holds the device's
// reply, the database the sale at 25 with its payment. pVenda keeps what
// the issue wrote into it (key, number), as the program's memory would.
void EmitirSemFinalizar(TBLLVenda& pBLL, TVenda& pVenda);

// Cancels on the device a sale issued as above, inside a local transaction
// that is then rolled back: only the journal knows of the cancellation.
void CancelarSemRegistrar(TBLLVenda& pBLL, TVenda& pVenda);

// Finishes, from the journal and in a committed local transaction, a sale
// issued as above: status 40, its cash movement and its owed steps, and
// nothing after (as a stop right after that commit leaves it).
void FinalizarSemConcluir(TBLLVenda& pBLL, TVenda& pVenda);
