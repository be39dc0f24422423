/*
 * Checks the listed indexes against the local Firebird database by name and sort direction, and
 * makes those that do not fit. CriarIndicesQueFaltam walks the list, lets EstadoIndice judge each
 * entry and passes the DROP and CREATE statements it needs to Executar, which commits each one
 * separately.
 */
#include "sale/uIndicesBancoLocal.h"

#include "platform/uSysUtils.h"

#include "persistence/uDBCommand.h"
#include "persistence/uDBConnection.h"

const std::vector<TIndiceBancoLocal>& IndicesBancoLocal()
{
    // Columns are not compared with the database: changing them under an existing name has no
    // effect where that index already exists.
    static const std::vector<TIndiceBancoLocal> indices{
        {"IX_VEND_CTRLABERTURA", "VEND", "CTRLABERTURA"},
        {"IX_VEND_CONTINGENCIA", "VEND", "C2_NFCE_TPEMIS, C2_NFCE_TRANSMITIDO"},
        {"IX_VEND_CHAVE_ACESSO", "VEND", "CHAVE_ACESSO"},
        {"IX_VENTP_NVENDA", "VENTP", "NVENDA", true},
        {"IX_VEND_STATUS_ENVIADO", "VEND", "STATUS_ENVIADO"},
        {"IX_VENTEF_CONFIRMADO", "VENTEF", "W1_CONFIRMADO"},
    };
    return indices;
}

namespace {

enum class TEstadoIndice { Falta, NoutraOrdem, Existe };

TEstadoIndice EstadoIndice(TDBConnection* pConn, const TIndiceBancoLocal& pIndice)
{
    ICommandPtr cmd = pConn->CreateCommand();
    // Firebird marks a descending index with type 1 and an ascending one with 0 or null, hence the
    // Coalesce.
    cmd->SetCommandText("select Coalesce(RDB$INDEX_TYPE, 0) from RDB$INDICES where RDB$INDEX_NAME = :NOME");
    cmd->Params().ParamByName("NOME").SetAsString(pIndice.Nome);
    const TDataPacket rows = cmd->ExecuteReader();
    if (rows.Rows.empty()) return TEstadoIndice::Falta;
    const bool descendente = rows.Rows[0][0].AsInteger() == 1;
    // IX_VENTP_NVENDA is wanted descending: a stored type 0 makes descendente false against true,
    // so the answer is NoutraOrdem.
    return descendente == pIndice.Descendente ? TEstadoIndice::Existe : TEstadoIndice::NoutraOrdem;
}

void Executar(TDBConnection* pConn, const std::string& pSql)
{
    const int id = pConn->StarTransaction();
    try {
        ICommandPtr cmd = pConn->CreateCommand();
        cmd->SetCommandText(pSql);
        cmd->ExecuteCommand();
        pConn->Commit(id);
    } catch (...) {
        pConn->RollbackSeAberta(id);
        // Passed on so that the caller can add the name of the index.
        throw;
    }
}

}  // namespace

std::vector<std::string> CriarIndicesQueFaltam(TDBConnection* pLocal)
{
    std::vector<std::string> criados;
    for (const TIndiceBancoLocal& i : IndicesBancoLocal()) {
        const TEstadoIndice estado = EstadoIndice(pLocal, i);
        if (estado == TEstadoIndice::Existe) continue;
        try {
            // Dropped and made in two transactions: a stop between them
            // leaves the index lacking, and the next start makes it.
            if (estado == TEstadoIndice::NoutraOrdem) Executar(pLocal, std::string("DROP INDEX ") + i.Nome);
            Executar(pLocal, std::string(i.Descendente ? "CREATE DESCENDING INDEX " : "CREATE INDEX ") + i.Nome +
                                 " ON " + i.Tabela + " (" + i.Colunas + ")");
        } catch (const std::exception& e) {
            throw Exception(std::string("Erro ao criar o índice ") + i.Nome + " do banco local: " + e.what());
        }
        // Reached only after the CREATE was committed, so an index remade in the other order is
        // reported like a new one.
        criados.push_back(i.Nome);
    }
    return criados;
}
