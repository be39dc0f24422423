#pragma once
// One call to the fiscal device (local SATLOG): requested when first saved,
// answered when saved again with the reply. Request and reply are kept as
// UTF-8 text; the activation code is never stored.

#include "platform/uDateUtils.h"

#include "persistence/uBaseData.h"

#include <string>

class TSatLog : public TBaseData {
    DECLARE_MODEL(TSatLog, TBaseData)
public:
    int ID = 0;
    int NVENDA = 0;
    int NCAIXA = 0;
    std::string FUNCAO;
    int REQ_SESSAO = 0;
    std::string REQ_CODIGO_ATIVACAO_SAT;
    std::string REQ_CHAVE_ACESSO;
    TDateTime REQ_DATA = 0;
    TDateTime REQ_HORA = 0;
    std::string REQUISICAO;
    std::string RESPOSTA;
    int RESP_SESSAO = 0;
    TDateTime RESP_DATA = 0;
    TDateTime RESP_HORA = 0;
    std::string SATLOG_USUOPID;
    int CTRLABERTURA = 0;
    std::string MODELO_SAT;
};
