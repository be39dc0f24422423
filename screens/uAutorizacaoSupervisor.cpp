/*
 * Runs the supervisor dialog, takes the identified user out of its controller and tests that user
 * against the rule the caller chose, ending in a returned user, a silent abort or a refusal.
 */
#include "screens/uAutorizacaoSupervisor.h"

#include "platform/uSysUtils.h"

#include "shell/uVariaveisGlobais.h"

#include "sale/uModelUsuario.h"

#include "screens/uControllerChamaSupervisor.h"

bool EhSupervisor(const TUsuario* usuario) { return usuario && usuario->SUPPDV; }

bool EhSupervisorOuOperadorLogado(const TUsuario* usuario)
{
    if (!usuario) return false;
    if (usuario->SUPPDV) return true;
    // An empty identifier matches nobody: two blank ids are not one operator.
    return usuarioLogado && !usuario->USUOPID.empty() && usuario->USUOPID == usuarioLogado->USUOPID;
}

bool AtendeRegra(const TUsuario* usuario, TRegraSupervisor regra)
{
    // A rule value other than rsSupervisorOuOperadorLogado falls to the stricter test.
    return regra == rsSupervisorOuOperadorLogado ? EhSupervisorOuOperadorLogado(usuario) : EhSupervisor(usuario);
}

std::unique_ptr<TUsuario> ExigirAutorizacao(TRegraSupervisor regra, const std::string& mensagemRecusa,
                                            const TCriadorViewLogin& criarView, TDBConnection* connLocal,
                                            TDBConnection* connRetaguarda)
{
    std::unique_ptr<TUsuario> usuario;
    {
        // The constructor blocks until the dialog closes; ExtrairUsuario then moves the user out
        // before the block destroys the controller.
        TControllerChamaSupervisor controller(criarView, connLocal, connRetaguarda);
        usuario = controller.ExtrairUsuario();
    }
    if (!usuario) Abort();
    if (!AtendeRegra(usuario.get(), regra)) throw Exception(mensagemRecusa);
    return usuario;
}
