#pragma once
// CF-e input XML of a sale, layout 0.06. The layouts 0.07 and 0.08 differ
// from it in a few points only and derive from it.
//
// The document is filled from the sale, the terminal row (caixaPDV), the
// issuing company (emitente), the logged operator (usuarioLogado), the
// receipt messages (MenssagensDoSistema) and, for the seller's and the
// delivery city's names, the search data module (DMPesquisas; the names stay
// empty without it).

#include "platform/uDateUtils.h"

#include "sat/uCFe.h"
#include "sat/uILayoutEntrada.h"

#include <memory>
#include <string>

class TVendaItem;
class TPagamento;

class TLayoutEntrada00_06 : public ILayoutEntrada {
public:
    // Stops with the operator's message (nothing returned) when the company
    // has no tax regime or an item's tax codes fit no group, and with the
    // conversion error when a CFOP or a rate the group reads is not a number.
    std::string GetXMLEnviaDadosVenda(TVenda& pVenda) override;

    // The tag of the approximate-tax table printed after "Fonte: IBPT ".
    static std::string& TabelaIBPT();

protected:
    virtual std::string VersaoDadosEnt() const { return "0.06"; }
    // Whether the item's CEST goes out on that date.
    virtual bool InformaCEST(TDateTime hoje) const { return hoje >= EncodeDate(2017, 1, 1); }
    // ALIQ_ICMS (hundredths of a percent) as the ICMS00 rate.
    virtual double AliquotaICMS00(const std::string& aliq) const;
    virtual bool InformaTroco() const { return true; }

private:
    std::unique_ptr<TCFe> Preencher(TVenda& pVenda) const;
    void PreencherItem(CFe::TDet& det, const TVendaItem& item, TDateTime hoje) const;
    void PreencherICMS(CFe::TImposto& imposto, const TVendaItem& item) const;
    void PreencherPISCOFINS(CFe::TImposto& imposto, const TVendaItem& item) const;
    std::string InformacoesComplementares(const TVenda& pVenda) const;
};
