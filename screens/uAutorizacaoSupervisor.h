#pragma once
// The rules the callers of the supervisor authorisation apply to the user it
// identified. Nobody else is ever accepted: no user, an empty user or a user
// that matches neither rule is refused.

#include "screens/uControllerLogin.h"

#include <memory>
#include <string>

class TUsuario;

// A user with the supervisor flag SUPPDV.
bool EhSupervisor(const TUsuario* usuario);
// A supervisor, or the operator logged on the terminal (same USUOPID as
// `usuarioLogado`).
bool EhSupervisorOuOperadorLogado(const TUsuario* usuario);

enum TRegraSupervisor { rsSomenteSupervisor, rsSupervisorOuOperadorLogado };
bool AtendeRegra(const TUsuario* usuario, TRegraSupervisor regra);

// Asks for the authorisation and applies the rule: giving up is a silent
// abort (EAbort), a user outside the rule raises mensagemRecusa. Returns the
// authorising user.
std::unique_ptr<TUsuario> ExigirAutorizacao(TRegraSupervisor regra, const std::string& mensagemRecusa,
                                            const TCriadorViewLogin& criarView = CriarViewLoginPadrao,
                                            TDBConnection* connLocal = nullptr,
                                            TDBConnection* connRetaguarda = nullptr);
