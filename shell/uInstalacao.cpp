/*
 * Builds the name of an installation from the host name and the program folder, makes a new
 * identity by adding a random suffix to that name, and compares identities by cutting the suffix
 * off again. The stored identity and terminal number are read from the INI file anew at each call,
 * so nothing is cached here. ConcluirNumeroDoCaixa alone writes: it carries the configured number
 * into the local database.
 */
#include "shell/uInstalacao.h"

#include "platform/uFiles.h"
#include "platform/uIniFiles.h"
#include "platform/uSysUtils.h"

#include "persistence/uDBCommand.h"
#include "persistence/uDBConnection.h"
#include "persistence/uDMConexao.h"

#include "shell/uFuncoesUteis.h"

#include <cstdio>
#include <random>
#include <unistd.h>

namespace {

// The back office keeps an identity in a column of 250 characters: a very
// deep folder gives up its leading part.
constexpr size_t kTamanhoMaximoDoNome = 240;

std::string NomeDaMaquina()
{
    // The zeroed buffer and the size less one keep the name terminated even when it is cut.
    char nome[256] = {};
    if (gethostname(nome, sizeof nome - 1) != 0 || !nome[0]) return "localhost";
    return nome;
}

std::string SemSeparadorFinal(std::string pasta)
{
    while (pasta.size() > 1 && pasta.back() == '/') pasta.pop_back();
    return pasta;
}

}  // namespace

std::string NomeDaIdentidade(const std::string& pIdentidade)
{
    const size_t cerquilha = pIdentidade.rfind('#');
    return cerquilha == std::string::npos ? pIdentidade : pIdentidade.substr(0, cerquilha);
}

bool MesmaInstalacao(const std::string& pDono, const std::string& pIdentidade)
{
    // Only the suffix of pIdentidade is cut, so two identities of one folder with different
    // suffixes do not match.
    return !pDono.empty() && (pDono == pIdentidade || pDono == NomeDaIdentidade(pIdentidade));
}

std::string NomeDaInstalacao()
{
    const std::string maquina = NomeDaMaquina();
    std::string pasta = SemSeparadorFinal(ProgramFolder());
    // With machine "pdv01" a long folder keeps its last 231 characters: 5 + 1 + 3 + 231 gives 240,
    // and the 9 of a "#" suffix still fit the column.
    if (maquina.size() + 1 + pasta.size() > kTamanhoMaximoDoNome)
        pasta = "..." + pasta.substr(pasta.size() - (kTamanhoMaximoDoNome - maquina.size() - 4));
    return maquina + ":" + pasta;
}

std::string NovaIdentidadeDaInstalacao()
{
    std::random_device rd;
    char parte[16];
    std::snprintf(parte, sizeof parte, "%08x", unsigned(rd()));
    return NomeDaInstalacao() + "#" + parte;
}

std::string IdentidadeDaInstalacao()
{
    TMemIniFile ini(TDMConexao::IniFileName());
    const std::string id = Trim(ini.ReadString(kSecaoInstalacao, "IDENTIDADE", ""));
    return id.empty() ? NomeDaInstalacao() : id;
}

bool IdentidadeDestaPasta(const std::string& pIdentidade)
{
    return !pIdentidade.empty() && NomeDaIdentidade(pIdentidade) == NomeDaInstalacao();
}

int NumeroDoCaixaConfigurado()
{
    TMemIniFile ini(TDMConexao::IniFileName());
    return ini.ReadInteger(kSecaoInstalacao, "NRCAIXA", 0);
}

bool ConcluirNumeroDoCaixa(TDBConnection* pLocal)
{
    const int numero = NumeroDoCaixaConfigurado();
    if (numero <= 0 || !pLocal) return false;
    ICommandPtr cmd = pLocal->CreateCommand();
    // The distinct test also matches a NULL NRCAIXA, which a plain <> would skip; an equal number
    // updates no row and answers false.
    cmd->SetCommandText("update CONFIGURACAO set NRCAIXA = :NRCAIXA where CONF_ID = 1 and"
                        " NRCAIXA is distinct from :ATUAL");
    cmd->Params().ParamByName("NRCAIXA").SetAsInteger(numero);
    cmd->Params().ParamByName("ATUAL").SetAsInteger(numero);
    if (cmd->ExecuteCommand() == 0) return false;
    GravaLogTXT("Número do caixa " + std::to_string(numero) + " da configuração do terminal aplicado ao banco local");
    return true;
}
