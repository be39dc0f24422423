#pragma once
// The product as the point of sale sells it: a back-office CADPRO row with its
// twelve price tables, tax codes and blocking flags, plus the values the
// terminal derives from the cached lookup tables. Only read, never saved.

#include "persistence/uBaseData.h"

#include <string>

class TProduto : public TBaseData {
    DECLARE_MODEL(TProduto)
public:
    int ProCod = 0;
    std::string ProNome;
    std::string ProRef;
    std::string PROABREV;
    std::string ProOri;
    std::string ProUni;
    std::string ProTri;
    double ProTab1 = 0, ProTab2 = 0, ProTab3 = 0, ProTab4 = 0, ProTab5 = 0, ProTab6 = 0;
    double ProTab7 = 0, ProTab8 = 0, ProTab9 = 0, ProTab10 = 0, ProTab11 = 0, ProTab12 = 0;
    double ProCusto = 0;
    std::string PROCLASS;
    std::string CST_PISCOFINS;
    bool B8_CRETPISCOFINS = false;
    std::string CST_IPI;
    std::string B8_J3_COD_ORIGEM;
    std::string B8_I5_COD_CST_ICMS;
    double PROICMSDIF = 0;
    double PROREDUZICMS = 0;
    double B8_REDUCAO_BC_ICMS_ST = 0;
    std::string B8_CEST;
    int TP_REG = 0;
    bool INATIVO = false;
    bool BLOQVEN = false;
    std::string B8_CONAPELIDO;
    std::string B8_CONAPELIDO_PIS;
    std::string B8_CONAPELIDO_COFINS;
    int PROFAB = 0;
    int PROGRU = 0;
    std::string PROCONTRESTOQUE;
    double QTDE_EMB = 0;
    std::string B8_FN_CST_IBS_CBS;
    int B8_FM_ID = 0;

    // Derived from the cached tables when the product is loaded.
    double AliqLei12741 = 0;
    double AliqLei12741_Estadual = 0;
    double AliqLei12741_Municipal = 0;
    double AliqLei12741_Federal = 0;
    bool GrupoBloqueado = false;
    bool FabricanteBloqueado = false;
    int Casadec = 0;

    // Price of price table 2..12; table 1 for 1 and for any other number.
    double GetPreco(int tabela) const;
};
