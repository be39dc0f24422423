#pragma once
// Store credit of the back-office customers: the balance in CADCLI.CLICREDITO,
// its text history in CLIOBSCRED (newest line first) and one
// CLI_CREDITO_MOVIM row per movement, all written on the connection given.
//
// A debit with the balance check is a single conditional update on the
// rounded balance, so two terminals spending the same credit at once can
// never take it below zero: the second one matches no row and is refused.

#include "persistence/uBLL.h"

#include "sale/ZUZAVAZO.CreditoCliente.Model.Cli_Credito_Movim.h"

#include <string>

class TCli_Credito_MovimBll : public TBaseBLL {
public:
    TCli_Credito_MovimBll(TDBConnection* pCon, const std::string& pUsuario);

    // CLICREDITO rounded to 2 decimals; 0 when null or when the customer
    // does not exist.
    double Saldo(int pCliCod);
    void Credito(double pValor, const std::string& pDescricao, int pCliCod, bool pCommitTransaction);
    // "Saldo insuficiente!" when pVerificarSaldo and the balance is below
    // the amount; nothing is written then.
    void Debito(double pValor, const std::string& pDescricao, int pCliCod, bool pVerificarSaldo,
                bool pCommitTransaction);

    bool CommitTransaction() const { return FCommitTransaction; }

private:
    void Movimento(double pValor, const std::string& pDescricao, int pCliCod, bool pDebito, bool pVerificarSaldo);

    std::string FUsuario;
    TDBConnection* FCon;
    bool FCommitTransaction = true;
};
