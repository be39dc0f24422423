#pragma once
// One closing line of a cash session: what entered and left the drawer in
// one wallet, the balance, and the amount the operator counted at closing.

#include "persistence/uBaseData.h"

#include <string>

class TCaixaFechamento : public TBaseData {
    DECLARE_MODEL(TCaixaFechamento, TBaseData)
public:
    int S4_ID = 0;
    int S4_CARCOD = 0;
    int S4_S1_ID = 0;
    double S4_VALOR_ENTRADAS = 0;
    double S4_VALOR_SAIDAS = 0;
    double S4_VALOR_SALDO = 0;
    double S4_VALOR_DIGITADO = 0;
    int S4_NRCAIXA = 0;
    bool S4_ENVIADO = false;

    // Not stored: the wallet's kind (CADCAR.TPVENDA) and how many movements
    // the wallet had in the session, shown on the closing screen.
    std::string TPVenda;
    int QTD = 0;
};
