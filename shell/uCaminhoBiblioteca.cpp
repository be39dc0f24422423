/*
 * Resolves a driver's library path, reading the ini file on every call so that a changed setting
 * counts from the next one.
 */
#include "shell/uCaminhoBiblioteca.h"

#include "platform/uFiles.h"
#include "platform/uIniFiles.h"
#include "platform/uSysUtils.h"

#include "persistence/uDMConexao.h"

std::string CaminhoBibliotecaConfigurada(const std::string& secao, const std::string& classe,
                                         const std::string& arquivoPadrao)
{
    TMemIniFile ini(TDMConexao::IniFileName());
    std::string configurado = Trim(ini.ReadString(secao, classe, ""));
    if (configurado.empty()) return ProgramFolder() + arquivoPadrao;
    // A leading delimiter marks an absolute path, used as it stands.
    if (configurado.front() == PathDelim) return configurado;
    return ProgramFolder() + configurado;
}
