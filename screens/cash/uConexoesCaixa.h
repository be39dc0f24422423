#pragma once
// The connections the cash screens work on: the connection module's local,
// back-office and back-office destination connections. The destination
// receives the copies of sessions, movements and closings.

#include "platform/uSysUtils.h"

#include "persistence/uDMConexao.h"

struct TConexoesCaixa {
    TDBConnection* Local;
    TDBConnection* Retaguarda;
    TDBConnection* Destino;
};

inline TConexoesCaixa ConexoesCaixa()
{
    if (!DMConexao) throw Exception("Módulo de conexão não criado");
    return {DMConexao->GetLocalSatConnection(), DMConexao->GetZIRADoduConnection(),
            DMConexao->GetZIRADoduDestinoConnection()};
}
