#pragma once
// An item of an abandoned sale (local VENPR_ABORT, and the same table of the
// back-office destination database): the item as it stood when the sale was
// abandoned, cancelled items included (SITREG "*").

#include "platform/uDateUtils.h"

#include "persistence/uBaseData.h"

#include <string>

class TVendaItemAbort : public TBaseData {
    DECLARE_MODEL(TVendaItemAbort, TBaseData)
public:
    int C3_ID = 0;
    int NVENDA = 0;
    int SEQ = 0;
    int NCAIXA = 0;
    int CTRLABERTURA = 0;
    int NRCOMANDA = 0;
    int CODPROD = 0;
    std::string CODBARRA;
    std::string DESCR;
    double QTDE = 0;
    double CUSTOUNI = 0;
    double VALORUNI = 0;
    double ACRESUNI = 0;
    double DESCTUNI = 0;
    double TOTALITEM = 0;
    std::string UNVENDA;
    double QTDVENDA = 0;
    std::string SITREG;
    TDateTime DTVENDA = 0;
    std::string ALIQ_ICMS;
    double VAL_ICMS = 0;
    double VAL_ISENCAO = 0;
    double VAL_NINSIDE = 0;
    double VAL_SUBST_TRIBUTARIA = 0;
    std::string CFOP;
    std::string CST_ICMS;
    std::string CST_PISCOFINS;
    double ALIQ_PIS = 0;
    double ALIQ_COFINS = 0;
    double VL_PIS = 0;
    double VL_COFINS = 0;
    double VL_BC_PIS = 0;
    double VL_BC_COFINS = 0;
    std::string COD_TOT_PAR;
    double M_VTOTALTRIB = 0;
    double C3_VL_TOTAL_BRUTO = 0;
    double C3_VL_BC_ICMS = 0;
    double ALIQ_ICMS_SIMPLES_NACIONAL = 0;
    double VL_ICMS_SIMPLES_NACIONAL = 0;
    std::string C3_NCM;
    double CUSTOTOT = 0;
    double C3_VDESC = 0;
    double C3_VRATDESC = 0;
    std::string C3_PROREF;
    std::string C3_CEST;
    int C3_NITEM = 0;
};
