#pragma once
// A payment of a sale (local VENTP) and the instalments it is split into.
// SEQ is the payment's position when it was added and is never renumbered.

#include "platform/uDateUtils.h"

#include "persistence/uBaseData.h"

#include <memory>
#include <string>

// One instalment of a payment; worked out on demand, never stored.
class TParcela {
public:
    TDateTime Vencimento = 0;
    double Valor = 0;
    int Numero = 0;  // from 1
};

class TPagamento : public TBaseData {
    DECLARE_MODEL(TPagamento, TBaseData)
public:
    int VenTP_ID = 0;
    int NVENDA = 0;
    int SEQ = 0;
    int NCAIXA = 0;
    int CTRLABERTURA = 0;
    std::string SITREG;
    std::string TPG_CODIGO;
    std::string DESCRICAO;
    std::string TPVENDA;
    double VALOR = 0;
    double TROCO = 0;
    double SAQUE = 0;
    int CARCOD = 0;
    int INDICEFISCAL = 0;
    std::string TRANSACAO_TEF;
    std::string S6_S9_CMP;
    std::string S6_T1_CODIGO;
    int NRDIASCOMP = 0;
    double PERTXADM = 0;
    int S6_QTD_PARCELAS = 0;
    bool S6_AceitaTroco = false;  // column S6_ACEITATROCO
    bool S6_Aciona_TEF = false;   // column s6_aciona_tef
    std::string S6_NSU;

    // VALOR split into S6_QTD_PARCELAS instalments (one when it is below 1),
    // the first falling due now and each next one a month later; the first
    // absorbs the rounding cents. The caller owns the list.
    TModelList<TParcela> GetParcelas() const;
};
