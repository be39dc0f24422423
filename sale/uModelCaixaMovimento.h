#pragma once
// One amount that entered ("E") or left ("S") the drawer of a cash session:
// the change fund, a sale's payment, a cancellation, a supply, a withdrawal
// or a counted amount at closing. Written once; only S2_ENVIADO changes
// afterwards, when the row has been copied to the back office.

#include "platform/uDateUtils.h"

#include "persistence/uBaseData.h"

#include <string>

class TCaixaMovimento : public TBaseData {
    DECLARE_MODEL(TCaixaMovimento, TBaseData)
public:
    int S2_ID = 0;
    int S2_CARCOD = 0;
    double S2_VALOR = 0;
    std::string S2_ENTSAI;
    std::string S2_TIPO_OPERACAO;
    std::string S2_DESCRICAO;
    std::string S2_OBS;
    int S2_S1_ID = 0;
    TDateTime S2_Data = 0;
    TDateTime S2_Hora = 0;
    std::string S2_USUOPID;
    int S2_NRCAIXA = 0;
    bool S2_ENVIADO = false;
};
