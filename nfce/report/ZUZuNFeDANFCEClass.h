#pragma once
// The NFC-e receipt's own settings on top of the fiscal report base: items
// on or off, consumer or establishment copy, one-line or two-line items, the
// side QR code, the change to show, and what a payment line says.

#include "nfe/webservices/ZUZuNFeDANFEClass.h"

#include <set>

enum TDescricaoPagamento { icaTipo, icaBandeira, icaAutorizacao };
using TDescricaoPagamentos = std::set<TDescricaoPagamento>;

class TZUZuNFeDANFCEClass : public TZUZuDFeDANFeReport {
public:
    TZUZuNFeDANFCEClass() = default;
    std::string ClassName() const override { return "TZUZuNFeDANFCEClass"; }

    int EspacoFinal = 38;
    int LarguraBobina = 302;
    bool ImprimeDescAcrescItem = true;
    bool ImprimeItens = true;
    bool ViaConsumidor = false;
    Currency vTroco;
    bool ImprimeQRCodeLateral = false;
    bool ImprimeLogoLateral = false;
    TDescricaoPagamentos DescricaoPagamentos = {icaTipo, icaBandeira};

    bool ImprimeEmUmaLinha() const { return FImprimeEmUmaLinha; }
    // Setting one on turns the other off.
    void SetImprimeEmUmaLinha(bool AValue);
    bool ImprimeEmDuasLinhas() const { return FImprimeEmDuasLinhas; }
    void SetImprimeEmDuasLinhas(bool AValue);
    bool FormatarNumeroDocumento = true;

    // "Dinheiro  ", "Cartão de Crédito Visa - Aut: 123"... after
    // DescricaoPagamentos.
    virtual std::string ManterDescricaoPagamentos(const TpagCollectionItem& aPagto) const;

private:
    bool FImprimeEmUmaLinha = false;
    bool FImprimeEmDuasLinhas = false;
};
