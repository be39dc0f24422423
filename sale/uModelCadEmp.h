#pragma once
// The issuing company (CADEMP), with the city and the state's internal ICMS
// rate that TBLLCadEmp::Load adds to it.

#include "persistence/uBaseData.h"

#include <string>

class TCadEmp : public TBaseData {
    DECLARE_MODEL(TCadEmp, TBaseData)
public:
    int EMPCOD = 0;
    std::string EMPNOME;
    std::string NOMEABREVIADO;
    std::string EMPCGC;
    std::string EMPIE;
    std::string EMPFONE;
    std::string EMPUF;
    std::string EMPCEP;
    std::string EMPEND;
    int EMPENDNR = 0;
    std::string EMPBAIRRO;
    int CIDCOD = 0;
    std::string EMPENDCOMPL;
    std::string EMPIM;
    int E4_CRT = 0;
    bool CONTR_LOTE = false;
    double POPIS = 0;
    double POCOFINS = 0;
    int DEFAULT_CLICOD = 0;
    std::string CIDNOME;
    int CIDIBGE = 0;
    // NFC-e taxpayer security codes: secrets, never logged or shown.
    std::string E4_NFCE_HOMOLOGACAO_COD_SEG;
    std::string E4_NFCE_PRODUCAO_COD_SEG;
    int E4_NFCE_PRODUCAO_ID_TOKEN = 0;
    int E4_NFCE_HOMOLOGACAO_ID_TOKEN = 0;
    double AliquotaInterna = 0;
};
