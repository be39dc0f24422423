#pragma once
// Business object of the cash sessions. It works on TCaixaControle over the
// local connection; the back-office connections are kept for the copies of
// the sessions to the back office.

#include <memory>
#include "uBLL.h"
#include "uModelCaixaControle.h"

class TBLLCaixaControle : public TBaseBLL {
public:
    TBLLCaixaControle(TDBConnection* ALocalConn, TDBConnection* AZiraDoduConn,
                      TDBConnection* AZiraDoduDestinoConn = nullptr);

    // The open session of the terminal in the local database, nullptr when
    // there is none; the caller owns it. Two open sessions for one terminal
    // mean the local database is damaged, and nothing may sell on it.
    std::unique_ptr<TCaixaControle> GetControleAberto(int pNrCaixa);

    TDBConnection* LocalConn() const { return FConnLocal; }
    TDBConnection* ZiraDoduConn() const { return FConnZiraDodu; }
    TDBConnection* ZiraDoduDestinoConn() const { return FConnZiraDoduDestino; }

private:
    TDBConnection* FConnLocal;
    TDBConnection* FConnZiraDodu;
    TDBConnection* FConnZiraDoduDestino;
};
