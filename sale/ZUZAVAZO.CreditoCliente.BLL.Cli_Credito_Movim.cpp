#include "sale/ZUZAVAZO.CreditoCliente.BLL.Cli_Credito_Movim.h"

#include "platform/uDateUtils.h"

#include "persistence/uDBCommand.h"
#include "persistence/uFactorySQL.h"

#include "shell/uFuncoesUteis.h"

#include <cstdio>

namespace {

// Refusal that must reach the operator as it is, not wrapped in CCM001.
class ESaldoInsuficiente : public Exception {
public:
    ESaldoInsuficiente() : Exception("Saldo insuficiente!") {}
};

std::string ValorSQL(double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
}

// Another terminal moving the same customer's balance holds the row until
// it commits; the server then refuses this update ("update conflicts with
// concurrent update", or "lock time-out" after a long wait). The failed
// statement is undone by the server, so it is simply run again on the
// balance as that terminal left it: the balance check then answers as if
// the two had come one after the other.
bool ConflitoDeSaldo(const std::exception& e)
{
    const std::string msg = LowerCase(e.what());
    return msg.find("update conflicts with concurrent update") != std::string::npos ||
           msg.find("deadlock") != std::string::npos || msg.find("lock time-out") != std::string::npos ||
           msg.find("lock conflict") != std::string::npos;
}

constexpr int kTentativasSaldo = 20;

int AtualizarComConcorrencia(ICommand& cmd)
{
    for (int tentativa = 1;; ++tentativa) {
        try {
            return cmd.ExecuteCommand();
        } catch (const std::exception& e) {
            if (tentativa >= kTentativasSaldo || !ConflitoDeSaldo(e)) throw;
        }
    }
}

}  // namespace

TCli_Credito_MovimBll::TCli_Credito_MovimBll(TDBConnection* pCon, const std::string& pUsuario)
    : TBaseBLL(&TCLI_CREDITO_MOVIMModel::ClassInfo(), pCon, pUsuario), FUsuario(pUsuario), FCon(pCon)
{
}

double TCli_Credito_MovimBll::Saldo(int pCliCod)
{
    ICommandPtr cmd = FCon->CreateCommand();
    cmd->SetCommandText("select coalesce(CLICREDITO, 0) as SALDO from CADCLI where CLICOD = " +
                        std::to_string(pCliCod));
    TDataPacket rows = cmd->ExecuteReader();
    if (rows.Rows.empty()) return 0;
    return FM(rows.Rows[0][0].AsDouble(), 2);
}

void TCli_Credito_MovimBll::Credito(double pValor, const std::string& pDescricao, int pCliCod, bool pCommitTransaction)
{
    FCommitTransaction = pCommitTransaction;
    Movimento(pValor, pDescricao, pCliCod, false, false);
}

void TCli_Credito_MovimBll::Debito(double pValor, const std::string& pDescricao, int pCliCod, bool pVerificarSaldo,
                                   bool pCommitTransaction)
{
    FCommitTransaction = pCommitTransaction;
    Movimento(pValor, pDescricao, pCliCod, true, pVerificarSaldo);
}

void TCli_Credito_MovimBll::Movimento(double pValor, const std::string& pDescricao, int pCliCod, bool pDebito,
                                      bool pVerificarSaldo)
{
    int idTransacao = 0;
    if (FCommitTransaction) idTransacao = FCon->StarTransaction();
    try {
        const double valor = FM(pValor + 0.00000000001, 2);
        const std::string valorSQL = ValorSQL(valor);

        const TDateTime data = FCon->getCurrentDate();
        const TDateTime hora = FCon->GetCurrentTime();
        const TDateTime agora = data + (hora - static_cast<double>(static_cast<int64_t>(hora)));

        const std::string linha = std::string(pDebito ? "UTILIZADO EM " : "CONCEDIDO EM ") +
                                  FormatDateTime("dd/mm/yy", agora) + " R$ " + FormatFloat("0.00", valor) + " " +
                                  pDescricao;

        // The balance and its history change in one statement; the debit's
        // balance check is part of that statement, so it cannot be raced.
        ICommandPtr cmd = FCon->CreateCommand();
        std::string sql = "update CADCLI set CLICREDITO = coalesce(CLICREDITO, 0) " + std::string(pDebito ? "-" : "+") +
                          " " + valorSQL +
                          ", CLIOBSCRED = cast(:LINHA as blob sub_type text) || coalesce(CLIOBSCRED, '')"
                          " where CLICOD = " +
                          std::to_string(pCliCod);
        if (pDebito && pVerificarSaldo) sql += " and round(coalesce(CLICREDITO, 0), 2) >= " + valorSQL;
        cmd->SetCommandText(sql);
        cmd->Params().ParamByName("LINHA").SetAsString(linha + "\r\n");
        if (AtualizarComConcorrencia(*cmd) == 0) {
            if (pDebito && pVerificarSaldo) throw ESaldoInsuficiente();
            // Without the customer row the movement would be recorded for a
            // balance that exists nowhere.
            throw Exception("Cliente [" + std::to_string(pCliCod) + "] não localizado");
        }

        TCLI_CREDITO_MOVIMModel movim;
        movim.DV_CLICOD = pCliCod;
        movim.DV_DATA = data;
        movim.DV_DH_INCLUSAO = agora;
        movim.DV_USUARIO = FUsuario;
        movim.DV_VALOR = valor;
        movim.DV_TIPO = pDebito ? "D" : "C";
        movim.DV_DESCRICAO = pDescricao;
        SaveNoTransaction(&movim);

        if (FCommitTransaction) FCon->Commit(idTransacao);
    } catch (const std::exception& e) {
        if (FCommitTransaction) {
            try {
                FCon->Rollback(idTransacao);
            } catch (...) {
            }
        }
        if (dynamic_cast<const ESaldoInsuficiente*>(&e)) throw Exception(e.what());
        // The key table's own message says what to check.
        if (dynamic_cast<const ETabelaDeControle*>(&e)) throw Exception(e.what());
        throw Exception(std::string("CCM001: ") + e.what());
    }
}
