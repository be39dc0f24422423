#pragma once
// Identification of a cancellation. A request carries only the software
// house's CNPJ and signature and the terminal number; the device fills the rest.

#include "platform/uDateUtils.h"

#include "persistence/uBaseData.h"

#include <memory>
#include <string>

class TIdeCanc : public TBaseData {
    DECLARE_MODEL(TIdeCanc, TBaseData)
public:
    int cUF = 0;
    int cNF = 0;
    std::string cMod;
    std::string nserieSAT;
    int nCFe = 0;
    TDateTime dEmi = 0;
    TDateTime hEmi = 0;
    // The access key's check digit. Zero is a digit like any other, so a
    // document without one is told by cDVInformado, not by its value.
    int cDV = 0;
    bool cDVInformado = false;
    std::string CNPJ;
    std::string signAC;
    std::string assinaturaQRCODE;
    std::string numeroCaixa;

    void SetcUF(int Value) { cUF = Value; }
    void SetcNF(int Value) { cNF = Value; }
    void SetcMod(const std::string& Value) { cMod = Value; }
    void SetnserieSAT(const std::string& Value) { nserieSAT = Value; }
    void SetnCFe(int Value) { nCFe = Value; }
    void SetdEmi(TDateTime Value) { dEmi = Value; }
    void SethEmi(TDateTime Value) { hEmi = Value; }
    void SetcDV(int Value)
    {
        cDV = Value;
        cDVInformado = true;
    }
    void SetCNPJ(const std::string& Value) { CNPJ = Value; }
    void SetsignAC(const std::string& Value) { signAC = Value; }
    void SetassinaturaQRCODE(const std::string& Value) { assinaturaQRCODE = Value; }
    void SetnumeroCaixa(const std::string& Value) { numeroCaixa = Value; }
};
