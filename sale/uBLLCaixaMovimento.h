#pragma once
// Business object of the cash movements: writes the movements of the open
// session, checks a withdrawal against the wallet's balance, prints supply
// and withdrawal receipts and copies the movements to the back office.

#include "persistence/uBLL.h"

#include "sale/uModelCaixaControle.h"
#include "sale/uModelCaixaMovimento.h"
#include "sale/uModelUsuario.h"

#include <functional>
#include <memory>
#include <string>

// A cash slip that did not print after its movement (or closing) was
// committed: the operator must learn that the money is recorded, so that
// the same supply is not typed twice.
class EComprovanteNaoImpresso : public Exception {
public:
    // pOque says what was recorded ("O suprimento foi registrado"); pCausa is the
    // printer's error.
    EComprovanteNaoImpresso(const std::string& pOque, const std::string& pCausa);
};

// Prints a slip; a failure comes back as EComprovanteNaoImpresso.
void ImprimirComprovanteCaixa(const std::string& pOque, const std::function<void()>& pImprimir);

class TBLLCaixaMovimento : public TBaseBLL {
public:
    // Works on the local connection for the logged operator (usuarioLogado).
    // Without a destination connection the copies go to the back office.
    TBLLCaixaMovimento(TDBConnection* ALocalConn, TDBConnection* AZiraDoduConn,
                       TDBConnection* AZiraDoduDestinoConn = nullptr);

    // A movement of the open session saved inside the caller's transaction;
    // refuses with "O caixa está fechado" when no session is open.
    void CriarLancamento(double pValor, const std::string& pEntSai, int pCarCod, TUsuario& pUsuario,
                         const std::string& pDescricao, const std::string& pObs, const std::string& pTipoOperacao);
    // The same for a given session (the opening and the closing write their
    // movements before the terminal's state changes). The caller owns the
    // movement answered, already saved.
    std::unique_ptr<TCaixaMovimento> CriarLancamentoNaSessao(const TCaixaControle& pSessao, double pValor,
                                                             const std::string& pEntSai, int pCarCod,
                                                             TUsuario& pUsuario, const std::string& pDescricao,
                                                             const std::string& pObs, const std::string& pTipoOperacao);

    // Supply ("E", "SUPRIMENTO") and withdrawal ("S", "RETIRADA"): saved in a
    // transaction of their own, then the receipt is printed. A print failure
    // reaches the caller as EComprovanteNaoImpresso; the movement stays saved.
    void Suprimento(double pValor, int pCarCod, TUsuario& pUsuario, const std::string& pDescricao,
                    const std::string& pObs);
    void Retirada(double pValor, int pCarCod, TUsuario& pUsuario, const std::string& pDescricao,
                  const std::string& pObs);

    TValidacao& Validar(const TBaseData& ABaseData) override;

    // Every unsent movement is copied; a failure is logged and the run goes
    // on with the next one.
    void EnviarMovimentosPendentes();
    void EnviaCaixaMovimento(TCaixaMovimento& pMovimento);

    // The session's movements in order of date and time; the caller owns them.
    TModelList<TCaixaMovimento> ExtratoCaixa(int pS1_ID);

    TDBConnection* LocalConn() const { return FConnLocal; }
    TDBConnection* ZiraDoduConn() const { return FConnZiraDodu; }
    TDBConnection* ZiraDoduDestinoConn() const { return FConnZiraDoduDestino; }

private:
    std::unique_ptr<TCaixaMovimento> NovoMovimento(const TCaixaControle& pSessao, double pValor,
                                                   const std::string& pEntSai, int pCarCod, TUsuario& pUsuario,
                                                   const std::string& pDescricao, const std::string& pObs,
                                                   const std::string& pTipoOperacao);
    const TCaixaControle& SessaoAberta() const;

    TDBConnection* FConnLocal;
    TDBConnection* FConnZiraDodu;
    TDBConnection* FConnZiraDoduDestino;
};
