#pragma once
// The tax engine of one sale item: ICMS situation code and CFOP, ICMS base,
// rate and value, PIS and COFINS, CEST, accounting accounts, the approximate
// tax burden of law 12741 and the IBS/CBS group.
//
// The sale logic creates one engine per calculation, sets Produto and the
// request, calls Calcular once and copies the results into the item. The
// code tables come from the start-up caches (DMTBs); only the IBS/CBS
// classification and, when needed, the CEST by NCM are read on the
// back-office connection. The engine writes nothing anywhere.

#include "sale/uCI_Cofins.h"
#include "sale/uCI_Emitente.h"
#include "sale/uCI_ICMS_Proprio.h"
#include "sale/uCI_PIS.h"
#include "sale/uSolicitacaoImpostos.h"

#include <string>

class TDBConnection;
class TProduto;
class TVendaItem;

class TCI_Impostos {
public:
    // conn: the back-office connection, kept for the two live queries. The
    // issuer profile is taken from `emitente`.
    explicit TCI_Impostos(TDBConnection* conn);
    TCI_Impostos(const TCI_Impostos&) = delete;
    TCI_Impostos& operator=(const TCI_Impostos&) = delete;

    TCI_ICMS_Proprio ICMS_Proprio;
    TCI_PIS PIS;
    TCI_Cofins Cofins;
    // Quantity x unit price cut to 2 decimals.
    double VL_Mercadorias = 0;
    // Quantity x unit price - discount + surcharge, neither rounded nor cut.
    double VL_Contabil = 0;
    TSolicitacaoImpostos Solicitacao;
    // Lent by the caller.
    TProduto* Produto = nullptr;
    std::string CFOP;
    std::string NCM;
    double Vl_AproximadoDosTributos_Municipal = 0;
    double Vl_AproximadoDosTributos_Estadual = 0;
    double Vl_AproximadoDosTributos_Federal = 0;
    double Vl_AproximadoDosTributos_Lei12741 = 0;
    std::string CEST;
    std::string CONNOME;
    std::string CONAPELIDO;
    std::string CONAPELIDO_PIS;
    std::string CONAPELIDO_COFINS;
    double PIBSUF = 0, PIBSREDALIQUF = 0, PIBSREDALIQEFETIVAUF = 0;
    double PIBSMUN = 0, PIBSREDALIQMUN = 0, PIBSREDALIQEFETIVAMUN = 0;
    double PCBS = 0, PCBSREDALIQ = 0, PCBSREDALIQEFETIVA = 0;
    double VIBSUF = 0, VIBSMUN = 0, VIBS = 0, VCBS = 0;
    double VBC_IBSCBS = 0;

    const TCI_Emitente& Emitente() const { return FEmitente; }

    // Fills the codes, bases and rates, then works out the values. A refusal
    // raises at once with the operator's message and leaves the rest undone.
    void Calcular();
    void CompletaCampos();

    // The request of an item of the sale of customer CliCod.
    void PreencheSolicitacao(const TVendaItem& item, int CliCod);
    // Writes the results into the item's tax columns (after Calcular).
    void CopiaParaItem(TVendaItem& item) const;

private:
    void Preenche_VlMercadorias();
    void Preenche_CST_CSOSN();
    void Preenche_NCM();
    void Preenche_CFOP();
    void Preenche_ICMS_Aliquota();
    void Preenche_ICMS_BASE_REDUCAO();
    void Preenche_ICMS_Base();
    void Preenche_CST_Pis();
    void Preenche_Base_Pis();
    void Preenche_AliqPis();
    void Preenche_CST_Cofins();
    void Preenche_Base_Cofins();
    void Preenche_AliqCofins();
    void Preenche_CEST();
    void Preenche_PlanoDeContas();

    void Calcula_Valor_Contabil();
    void Calcula_ICMS_Valor();
    void Calcula_PIS_Valor();
    void Calcula_Cofins_Valor();
    void Calcula_IdxLei12741();
    void Calcula_IBSCBS();

    bool SimplesNacional() const { return FEmitente.CRT == 1; }
    // Stores an ICMS code where the regime wants it.
    void AtribuiCodigoICMS(const std::string& codigo);

    // Writes a begin/end trace line when the trace log is switched on.
    void Rastro(const char* msg);

    TDBConnection* FConexao;
    TCI_Emitente FEmitente;
    int FRastro = -1;  // trace log on (1), off (0), not yet looked for (-1)
};
