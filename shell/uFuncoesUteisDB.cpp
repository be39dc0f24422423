// This source is compiled on its own, not in a batch of its library: its file-scope helpers share their names with
// those of shell/uFuncoesUteis.cpp.
// The routines of uFuncoesUteis that need the database layer: the server's
// date and time, and Firebird generators.

#include "persistence/uDBCommand.h"
#include "persistence/uDBConnection.h"

#include "shell/uFuncoesUteis.h"

// ------------------------------------------------------------ TFuncoesUteis

namespace {

Variant SingleValue(TDBConnection* conn, const std::string& sql)
{
    if (!conn) throw Exception("Conexão com o banco de dados não informada");
    ICommandPtr cmd = conn->CreateCommand();
    cmd->SetCommandText(sql);
    OleVariant packet = cmd->ExecuteReader();
    if (packet.Rows.empty() || packet.Rows[0].empty()) throw EDatabaseError("A consulta não retornou valor: " + sql);
    return packet.Rows[0][0];
}

// Letters, digits, '_' and '$', starting with a letter: the generator name
// goes into the statement's text, so nothing else may come with it.
bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool IsPlainIdentifier(const std::string& s)
{
    if (s.empty() || !IsAsciiLetter(s[0])) return false;
    for (char c : s)
        if (!IsAsciiLetter(c) && !(c >= '0' && c <= '9') && c != '_' && c != '$') return false;
    return true;
}

}  // namespace

TDateTime TFuncoesUteis::getDataHoraServidor()
{
    return SingleValue(FConexao, "SELECT CURRENT_TIMESTAMP AS DATAHORA FROM rdb$database").AsDateTime();
}

TDateTime TFuncoesUteis::getDataServidor()
{
    return SingleValue(FConexao, "SELECT CURRENT_DATE AS DATA FROM rdb$database").AsDateTime();
}

TDateTime TFuncoesUteis::getHoraServidor()
{
    return SingleValue(FConexao, "SELECT CURRENT_TIME AS HORA FROM rdb$database").AsDateTime();
}

int64_t TFuncoesUteis::RetornaGenerator(const std::string& vGen)
{
    if (!IsPlainIdentifier(vGen)) throw Exception("Nome de generator inválido: " + vGen);
    return SingleValue(FConexao, "SELECT GEN_ID(" + vGen + ", 1) AS VLR FROM RDB$DATABASE").AsInt64();
}
