#pragma once
// A numbered transaction of the NFC-e business object on one connection,
// rolled back when the work did not reach its commit.

#include "persistence/uDBConnection.h"

class TTransacaoNFCe {
public:
    explicit TTransacaoNFCe(TDBConnection& c) : FConn(c), FId(c.StarTransaction()) {}
    ~TTransacaoNFCe()
    {
        if (FAberta) {
            try {
                FConn.Rollback(FId);
            } catch (...) {
            }
        }
    }
    TTransacaoNFCe(const TTransacaoNFCe&) = delete;
    TTransacaoNFCe& operator=(const TTransacaoNFCe&) = delete;
    void Commit()
    {
        FConn.Commit(FId);
        FAberta = false;
    }
    void Rollback()
    {
        FAberta = false;
        FConn.Rollback(FId);
    }

private:
    TDBConnection& FConn;
    int FId;
    bool FAberta = true;
};
