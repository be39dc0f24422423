#pragma once
// One grant or use of a customer's store credit (back-office
// CLI_CREDITO_MOVIM). The balance itself lives in CADCLI.CLICREDITO; these
// rows are the audit trail of every change to it.

#include "platform/uDateUtils.h"

#include "persistence/uBaseData.h"

#include <string>

class TCLI_CREDITO_MOVIMModel : public TBaseData {
    DECLARE_MODEL(TCLI_CREDITO_MOVIMModel, TBaseData)
public:
    int DV_ID = 0;
    int DV_CLICOD = 0;
    TDateTime DV_DATA = 0;
    TDateTime DV_DH_INCLUSAO = 0;
    std::string DV_USUARIO;
    // Always positive; DV_TIPO tells credit ("C") from debit ("D").
    double DV_VALOR = 0;
    std::string DV_TIPO;
    std::string DV_DESCRICAO;
};
