#pragma once
// A card transaction (local VENTEF), one per card payment. W1_AI_ID follows
// the card-payment flow: 10 approved and recorded, 20 fiscal document issued,
// 30 receipts printed, 40 pending one being confirmed in recovery,
// 50 confirmation or non-confirmation sent, 60 confirmed, 70 undone,
// 80 cancellation requested, 90 cancelled.

#include "platform/uDateUtils.h"

#include "persistence/uBaseData.h"

#include <string>

class TVenTef : public TBaseData {
    DECLARE_MODEL(TVenTef, TBaseData)
public:
    int W1_ID = 0;
    int W1_VENTP_ID = 0;
    std::string W1_PRODUTO;
    std::string W1_NSU;
    std::string W1_CODIGO_AUTORIZACAO;
    std::string W1_CODIGO_REDE;
    std::string W1_CODIGO_BANDEIRA;
    std::string W1_BIN_CARTAO;
    int W1_QTD_PARCELAS = 0;
    int W1_TIPO_PARCEMAENTO = 0;
    std::string W1_FINALIZACAO;
    std::string W1_CODIGO_RESPOSTA;
    bool W1_IMPRESSO = false;
    bool W1_CONFIRMADO = false;
    TDateTime W1_DATA_TRANSACAO = 0;
    TDateTime W1_HORA_TRANSACAO = 0;
    double W1_VALOR_TOTAL = 0;
    std::string W1_DOC_FISCAL_VINCULADO;
    bool W1_CANCELADO = false;
    int W1_AI_ID = 10;
    TDateTime W1_PRE_DATADO = 0;
    double W1_VALOR_TROCO = 0;
    double W1_VALOR_DESCONTO = 0;
    double W1_VALOR_ORIGINAL = 0;
};
