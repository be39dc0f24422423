#pragma once
// An item of a sale (local VENPR). A cancelled item stays in its sale's list
// with SITREG "*"; every other item is live. SEQ is the item's position when
// it was added and is never renumbered. The item owns its product record.

#include "platform/uDateUtils.h"

#include "persistence/uBaseData.h"

#include "sale/uModelProduto.h"

#include <memory>
#include <string>

class TVendaItem : public TBaseData {
    DECLARE_MODEL(TVendaItem, TBaseData)
public:
    TVendaItem();
    ~TVendaItem() override;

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
    double C3_PISCOFINS_VICMS_EXCLUIDO = 0;
    double ALIQ_PIS = 0;
    double ALIQ_COFINS = 0;
    double VL_PIS = 0;
    double VL_COFINS = 0;
    double VL_BC_PIS = 0;
    double VL_BC_COFINS = 0;
    std::string COD_TOT_PAR;
    double M_VTOTALTRIB = 0;
    double C3_VL_TOTAL_BRUTO = 0;  // read-only column: loaded, never saved
    double C3_VL_BC_ICMS = 0;
    double C3_REDUCAO_BC_ICMS = 0;
    double ALIQ_ICMS_SIMPLES_NACIONAL = 0;
    double VL_ICMS_SIMPLES_NACIONAL = 0;
    std::string C3_NCM;
    double CUSTOTOT = 0;
    double C3_VDESC = 0;
    double C3_VRATDESC = 0;
    std::string C3_PROREF;
    std::string C3_CEST;
    int C3_NITEM = 0;
    double M_VTOTALTRIB_ESTADUAL = 0;
    double M_VTOTALTRIB_MUNICIPAL = 0;
    double M_VTOTALTRIB_FEDERAL = 0;
    std::string C3_CONAPELIDO;
    std::string C3_CONNOME;
    std::string C3_CONAPELIDO_COFINS;
    std::string C3_CONAPELIDO_PIS;
    std::string C3_ENTREGA_RETIRA;
    std::string C3_CST_IBSCBS;
    std::string C3_CCLASSTRIB_IBSCBS;
    double C3_VBC_IBSCBS = 0;
    double C3_PIBSUF = 0;
    double C3_PIBSREDALIQUF = 0;
    double C3_PIBSREDALIQEFETIVAUF = 0;
    double C3_VIBSUF = 0;
    double C3_PIBSMUN = 0;
    double C3_PIBSREDALIQMUN = 0;
    double C3_PIBSREDALIQEFETIVAMUN = 0;
    double C3_VIBSMUN = 0;
    double C3_VIBS = 0;
    double C3_PCBS = 0;
    double C3_PCBSREDALIQ = 0;
    double C3_PCBSREDALIQEFETIVA = 0;
    double C3_VCBS = 0;
    // Not columns: the outcome of re-validating the item, the order it came
    // from and its product record.
    std::string OBS;
    bool Erro = false;
    int PedNum = 0;
    std::unique_ptr<TProduto> Produto;

    // A cancelled item keeps its place in the list with SITREG "*".
    bool Cancelado() const { return SITREG == "*"; }

    const std::string& GetCFOP() const { return CFOP; }
    const std::string& GetCST() const { return CST_ICMS; }
    void SetCST(const std::string& value) { CST_ICMS = value; }
};
