// This source is batched with the sources that reach the NF-e model: it reaches the NF-e's issue types, whose
// enumerators are named as the terminal configuration's stock kinds are.
#include "nfce/report/ZUZuNFeDANFCEClass.h"

#include "nfe/model/pcnConversaoNFe.h"

void TZUZuNFeDANFCEClass::SetImprimeEmUmaLinha(bool AValue)
{
    FImprimeEmUmaLinha = AValue;
    if (AValue) FImprimeEmDuasLinhas = false;
}

void TZUZuNFeDANFCEClass::SetImprimeEmDuasLinhas(bool AValue)
{
    FImprimeEmDuasLinhas = AValue;
    if (AValue) FImprimeEmUmaLinha = false;
}

std::string TZUZuNFeDANFCEClass::ManterDescricaoPagamentos(const TpagCollectionItem& aPagto) const
{
    try {
        const std::string bandeira = aPagto.tBand <= bcOutros ? BandeiraCartaoToDescStr(aPagto.tBand) : std::string();
        const std::string autorizacao = aPagto.cAut.empty() ? std::string() : "- Aut: " + aPagto.cAut;
        std::string r;
        if (DescricaoPagamentos.count(icaTipo)) r = FormaPagamentoToDescricao(aPagto.tPag, aPagto.xPag) + " ";
        if (DescricaoPagamentos.count(icaBandeira)) r += bandeira + " ";
        if (DescricaoPagamentos.count(icaAutorizacao)) r += autorizacao;
        return r;
    } catch (const std::exception&) {
        return FormaPagamentoToDescricao(aPagto.tPag, aPagto.xPag) + " ";
    }
}
