/*
 * Compares the bundled DDL scripts with the local Firebird database and runs the statements whose
 * object is not there yet. Each statement is reduced by pattern matching to the table, column or
 * index it makes, and that object is looked up in the system tables. A statement without a match
 * is executed and committed by itself. The lookup comes right before its statement, so an object
 * made earlier in the same run is already seen.
 */
#include "sale/uEstruturaBancoLocal.h"

#include "platform/db/uSqlScript.h"
#include "platform/uSysUtils.h"

#include "persistence/uDBCommand.h"
#include "persistence/uDBConnection.h"

#include <regex>

// Tries the patterns in turn and takes the first that matches; a statement none recognises keeps
// the default Outro. Names are upper-cased because Firebird stores unquoted names that way and
// Existe compares them exactly.
TObjetoBancoLocal ObjetoDoComando(const std::string& pComando)
{
    static const std::regex tabela(R"(^\s*CREATE\s+TABLE\s+(\w+))", std::regex::icase);
    static const std::regex coluna(R"(^\s*ALTER\s+TABLE\s+(\w+)\s+ADD\s+(\w+))", std::regex::icase);
    static const std::regex indice(
        R"(^\s*CREATE\s+(?:UNIQUE\s+)?(?:(?:ASC|ASCENDING|DESC|DESCENDING)\s+)?INDEX\s+(\w+)\s+ON\s+(\w+))",
        std::regex::icase);
    std::smatch m;
    TObjetoBancoLocal o;
    if (std::regex_search(pComando, m, tabela)) {
        o.Tipo = TObjetoBancoLocal::TTipo::Tabela;
        o.Tabela = UpperCase(m[1].str());
    } else if (std::regex_search(pComando, m, coluna)) {
        o.Tipo = TObjetoBancoLocal::TTipo::Coluna;
        o.Tabela = UpperCase(m[1].str());
        o.Nome = UpperCase(m[2].str());
    } else if (std::regex_search(pComando, m, indice)) {
        // The groups come in the other order here: "create index ix_a on vend (x)" gives IX_A as
        // group 1 and VEND as group 2.
        o.Tipo = TObjetoBancoLocal::TTipo::Indice;
        o.Nome = UpperCase(m[1].str());
        o.Tabela = UpperCase(m[2].str());
    }
    return o;
}

namespace {

bool Existe(TDBConnection* pConn, const TObjetoBancoLocal& pObjeto)
{
    ICommandPtr cmd = pConn->CreateCommand();
    switch (pObjeto.Tipo) {
    case TObjetoBancoLocal::TTipo::Tabela:
        cmd->SetCommandText("select 1 from RDB$RELATIONS where RDB$RELATION_NAME = :TABELA");
        cmd->Params().ParamByName("TABELA").SetAsString(pObjeto.Tabela);
        break;
    case TObjetoBancoLocal::TTipo::Coluna:
        cmd->SetCommandText(
            "select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = :TABELA and RDB$FIELD_NAME = :COLUNA");
        cmd->Params().ParamByName("TABELA").SetAsString(pObjeto.Tabela);
        cmd->Params().ParamByName("COLUNA").SetAsString(pObjeto.Nome);
        break;
    case TObjetoBancoLocal::TTipo::Indice:
        cmd->SetCommandText("select 1 from RDB$INDICES where RDB$INDEX_NAME = :INDICE");
        cmd->Params().ParamByName("INDICE").SetAsString(pObjeto.Nome);
        break;
    // Counting an unrecognised statement as present keeps CriarEstruturaQueFalta from running it,
    // since there is no object to look for and it would run again at each start.
    case TObjetoBancoLocal::TTipo::Outro: return true;
    }
    return !cmd->ExecuteReader().Rows.empty();
}

std::string NomeDoObjeto(const TObjetoBancoLocal& pObjeto)
{
    switch (pObjeto.Tipo) {
    case TObjetoBancoLocal::TTipo::Tabela: return pObjeto.Tabela;
    case TObjetoBancoLocal::TTipo::Coluna: return pObjeto.Tabela + "." + pObjeto.Nome;
    default: return pObjeto.Nome;
    }
}

}  // namespace

std::vector<std::string> CriarEstruturaQueFalta(TDBConnection* pLocal)
{
    std::vector<std::string> criados;
    for (const TScriptBancoLocal& script : ScriptsBancoLocal()) {
        for (const std::string& comando : SplitSqlScript(script.Texto)) {
            const TObjetoBancoLocal objeto = ObjetoDoComando(comando);
            if (Existe(pLocal, objeto)) continue;
            const int id = pLocal->StarTransaction();
            try {
                ICommandPtr cmd = pLocal->CreateCommand();
                cmd->SetCommandText(comando);
                cmd->ExecuteCommand();
                // Committed before the next statement is looked at, so that an index can be made
                // on a table created just before it.
                pLocal->Commit(id);
            } catch (const std::exception& e) {
                pLocal->RollbackSeAberta(id);
                throw Exception("Erro ao criar " + NomeDoObjeto(objeto) + " no banco local (" + script.Nome +
                                "): " + e.what());
            }
            criados.push_back(NomeDoObjeto(objeto));
        }
    }
    return criados;
}
