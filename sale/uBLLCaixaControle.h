#pragma once
// Business object of the cash sessions. It works on TCaixaControle over the
// local connection: opens and closes the terminal's session, computes the
// pre-closing per wallet, finds the open session at start-up and copies
// sessions and closing lines to the back-office destination database.
//
// The terminal's state (configuracao.CaixaAberto, its open session, its
// observers, caixaPDV.H4_VALOR_PROXIMO) changes only once the local commit
// went through, so a failed opening or closing never leaves the terminal
// believing in a state its database does not hold.

#include "persistence/uBLL.h"

#include "sale/uIVendasPendentes.h"
#include "sale/uModelCaixaControle.h"
#include "sale/uModelCaixaFechamento.h"
#include "sale/uModelUsuario.h"

#include <memory>

class TBLLCaixaControle : public TBaseBLL {
public:
    // Without a destination connection (the back office's
    // GetZIRADoduDestinoConnection) the copies go to the back office itself.
    TBLLCaixaControle(TDBConnection* ALocalConn, TDBConnection* AZiraDoduConn,
                      TDBConnection* AZiraDoduDestinoConn = nullptr);
    ~TBLLCaixaControle() override;

    // Opens a session with the change fund, marks the terminal open in the
    // back office, prints the opening receipt and sends what is pending.
    void AbrirCaixa(TUsuario& pUsuario, double pFundoDeTroco);
    // Closes the open session with the closing lines (GetPreFechamento's
    // list with S4_VALOR_DIGITADO typed in) and the value left in the drawer
    // for the next operator.
    void FecharCaixa(TUsuario& pUsuario, TModelList<TCaixaFechamento>& pLista, double pValorProximo);

    // The open session of the terminal in the local database, nullptr when
    // there is none; the caller owns it. Two open sessions for one terminal
    // mean the local database is damaged, and nothing may sell on it.
    std::unique_ptr<TCaixaControle> GetControleAberto(int pNrCaixa);

    // One line per wallet that had movements in the session.
    TModelList<TCaixaFechamento> GetPreFechamento(const TCaixaControle* pCaixaControle);

    void EnviarControlesPendentes();
    void EnviarFechamentosPendentes();
    void EnviaCaixaControle(TCaixaControle& pCaixaControle);
    void EnviaCaixaFechamento(TCaixaFechamento& pCaixaFechamento);

    double ValorFundoDeTroco_ProximoOperador() const;

    void ImprimirAbertura(double pFundoDeTroco);
    void ImprimirFechamento(TUsuario& pUsuario, const TModelList<TCaixaFechamento>& pLista);

    void validacaoBasica() const;

    // Who answers whether unfinished sales remain (the closing refuses then).
    void SetVendasPendentes(std::unique_ptr<IVendasPendentes> AVendasPendentes);

    TDBConnection* LocalConn() const { return FConnLocal; }
    TDBConnection* ZiraDoduConn() const { return FConnZiraDodu; }
    TDBConnection* ZiraDoduDestinoConn() const { return FConnZiraDoduDestino; }

private:
    void MarcarCaixaPDVAberto(TUsuario& pUsuario);
    void GravarCaixaPDVFechado(TUsuario& pUsuario, double pValorProximo);

    TDBConnection* FConnLocal;
    TDBConnection* FConnZiraDodu;
    TDBConnection* FConnZiraDoduDestino;
    std::unique_ptr<IVendasPendentes> FVendasPendentes;
};
