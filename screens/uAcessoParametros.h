#pragma once
// Where the operator reaches the parameter browser: parameters steer what the
// terminal runs, so the browser opens only after a supervisor authorised it.
// The main menu calls this from its key.

#include "screens/uControllerLogin.h"

// Asks for a supervisor (giving up is a silent abort; a user without SUPPDV
// raises "Operações, somente para usuários supervisor"), then opens the
// browser on `parametros`. The changes made there are logged under the
// authorising supervisor's identifier.
void AbrirParametrosDoSistema(const TCriadorViewLogin& criarView = CriarViewLoginPadrao,
                              TDBConnection* connLocal = nullptr, TDBConnection* connRetaguarda = nullptr);
