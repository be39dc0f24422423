#pragma once
// A cash session of the terminal: opened by an operator with a change fund
// ("A"), closed with one closing line per wallet ("F"). Kept in the local
// database and copied to the back office when the terminal transmits sales.

#include "platform/uDateUtils.h"

#include "persistence/uBaseData.h"

#include <string>

class TCaixaControle : public TBaseData {
    DECLARE_MODEL(TCaixaControle, TBaseData)
public:
    int S1_ID = 0;
    std::string S1_SITUACAO;
    TDateTime S1_DATA_ABERTURA = 0;
    TDateTime S1_HORA_ABERTURA = 0;
    std::string S1_USUOPID_ABERTURA;
    TDateTime S1_DATA_FECHAMENTO = 0;
    TDateTime S1_HORA_FECHAMENTO = 0;
    std::string S1_USUOPID_FECHAMENTO;
    int S1_NRCAIXA = 0;
    bool S1_ENVIADO = false;
    double S1_VALOR_PROXIMO = 0;
    double S1_VALOR_ANTERIOR = 0;
    double S1_VALOR_EFETIVO = 0;
};
