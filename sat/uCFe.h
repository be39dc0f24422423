#pragma once
// The CF-e sale document as a tree of small objects, one per group of the
// layout. The same tree is filled from a sale and written as the device's
// input XML, read back from the CF-e the device returns, and, on an NFC-e
// terminal, filled from the note so that printing and archiving handle both
// documents alike.
//
// The groups live in namespace CFe: their layout names (TIde, TEmit, TProd,
// TTotal...) are the same as those of the NF-e tree, which is global.

#include "persistence/uBaseData.h"

#include "sat/uInfCFe.h"

#include <memory>
#include <string>

class TNFe;

class TCFe : public TBaseData {
    DECLARE_MODEL(TCFe, TBaseData)
public:
    std::unique_ptr<CFe::TInfCFE> infCFe = std::make_unique<CFe::TInfCFE>();
    // The document's text as the device returned it or as it was stored
    // (8-bit text); never written by the serializer.
    std::string xml;

    void SetinfCFe(std::unique_ptr<CFe::TInfCFE> Value) { infCFe = std::move(Value); }
    void Setxml(const std::string& Value) { xml = Value; }

    // Fills identification, issuer, consumer and items from an NF-e / NFC-e.
    // Taxes, totals, payments and versions stay as constructed. An item whose
    // CFOP is not a whole number raises the conversion error; the items
    // already copied stay in the tree.
    void PreencherComNFe(const TNFe& nfe);
};
