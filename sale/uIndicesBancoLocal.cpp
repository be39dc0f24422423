#include "sale/uIndicesBancoLocal.h"

#include "persistence/uDBCommand.h"
#include "persistence/uDBConnection.h"
#include "platform/uSysUtils.h"

const std::vector<TIndiceBancoLocal>& IndicesBancoLocal()
{
    static const std::vector<TIndiceBancoLocal> indices{
        {"IX_VEND_CTRLABERTURA", "VEND", "CTRLABERTURA"},
        {"IX_VEND_CONTINGENCIA", "VEND", "C2_NFCE_TPEMIS, C2_NFCE_TRANSMITIDO"},
        {"IX_VEND_CHAVE_ACESSO", "VEND", "CHAVE_ACESSO"},
    };
    return indices;
}

namespace {

bool IndiceExiste(TDBConnection* pConn, const std::string& pNome)
{
    ICommandPtr cmd = pConn->CreateCommand();
    cmd->SetCommandText("select 1 from RDB$INDICES where RDB$INDEX_NAME = :NOME");
    cmd->Params().ParamByName("NOME").SetAsString(pNome);
    return !cmd->ExecuteReader().Rows.empty();
}

}  // namespace

std::vector<std::string> CriarIndicesQueFaltam(TDBConnection* pLocal)
{
    std::vector<std::string> criados;
    for (const TIndiceBancoLocal& i : IndicesBancoLocal()) {
        if (IndiceExiste(pLocal, i.Nome)) continue;
        const int id = pLocal->StarTransaction();
        try {
            ICommandPtr cmd = pLocal->CreateCommand();
            cmd->SetCommandText(std::string("CREATE INDEX ") + i.Nome + " ON " + i.Tabela + " (" + i.Colunas + ")");
            cmd->ExecuteCommand();
            pLocal->Commit(id);
        } catch (const std::exception& e) {
            pLocal->RollbackSeAberta(id);
            throw Exception(std::string("Erro ao criar o índice ") + i.Nome + " do banco local: " + e.what());
        }
        criados.push_back(i.Nome);
    }
    return criados;
}
