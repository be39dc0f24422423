/*
 * Gets an authorising supervisor first, then lends that user's identifier to the shared
 * `parametros` while the browser runs.
 */
#include "screens/uAcessoParametros.h"

#include "platform/uSysUtils.h"

#include "shell/uParametro.h"
#include "shell/uVariaveisGlobais.h"

#include "sale/uModelUsuario.h"

#include "screens/uAutorizacaoSupervisor.h"

void AbrirParametrosDoSistema(const TCriadorViewLogin& criarView, TDBConnection* connLocal,
                              TDBConnection* connRetaguarda)
{
    if (!parametros) throw Exception("Serviço de parâmetros não iniciado");
    std::unique_ptr<TUsuario> supervisor = ExigirAutorizacao(
        rsSomenteSupervisor, "Operações, somente para usuários supervisor", criarView, connLocal, connRetaguarda);

    // The previous identifier is put back on both the normal and the exception path, or later
    // changes would be logged under the supervisor.
    const std::string anterior = parametros->GetUsuario();
    parametros->SetUsuario(supervisor->USUOPID);
    try {
        parametros->TelaConfiguracao();
    } catch (...) {
        parametros->SetUsuario(anterior);
        throw;
    }
    parametros->SetUsuario(anterior);
}
