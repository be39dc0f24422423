#include "uIVendasPendentes.h"

#include <string>
#include "uDBCommand.h"

bool TVendasPendentesLocal::ExisteVendaSTCOD_MenorOuIgual(int pSTCOD)
{
    ICommandPtr cmd = FConn->CreateCommand();
    cmd->SetCommandText("select a.NVENDA from VEND a where a.stcod <= " + std::to_string(pSTCOD) +
                        " order by a.stcod");
    return !cmd->ExecuteReader().Rows.empty();
}
