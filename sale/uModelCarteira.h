#pragma once
// A payment wallet of the back office (CADCAR); its flags drive payments,
// change, instalments, card payments and the fiscal payment codes.

#include "persistence/uBaseData.h"

#include <string>

class TCarteira : public TBaseData {
    DECLARE_MODEL(TCarteira, TBaseData)
public:
    int CARCOD = 0;
    std::string CARTIPO;
    std::string CARDEBCRE;
    std::string ACEITATROCO;
    std::string TPVENDA;
    std::string D6_S9_CMP;
    std::string D6_T1_CODIGO;
    int NRDIASCOMP = 0;
    double PERTXADM = 0;
    bool D6_ACIONA_TEF = false;
    int D6_QTD_MAX_PARCELA = 0;
    bool CUPVINCULADO = false;
    bool D6_OBRIGA_NSU = false;
    bool D6_ESCOLHER_PARCELAS = false;
    int D6_ZU_ID = 0;
    std::string D6_S9_CMP_NFE;
};
