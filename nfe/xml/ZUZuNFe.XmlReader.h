#pragma once
// The reader of one NF-e or NFC-e document back into its tree: the bare NFe,
// or the authorised forms nfeProc and procNFe with their protocol, prefixed
// or not. It is a tolerant field mapper: each element is looked up by its
// local name under its group, a missing element reads as the empty value of
// its kind, codes go through the code tables, and only a few structural
// faults and the codes of the strict tables raise. Nothing is caught here:
// a failure ends the read and what was read until then stays in the tree.
//
// Every group reader is a table of rows (element, field, kind of read, rule)
// in the order of the layout; see ZUZuNFe.XmlReader.cpp.

#include "nfe/model/pcnNFe.h"
#include "nfe/xml/ZUZuXmlReader.h"

class TNFeXmlReader : public TZUZuXmlReader {
public:
    // The tree is borrowed: its note owns both.
    explicit TNFeXmlReader(TNFe* AOwner) : NFe(AOwner) {}

    TNFe* NFe;

    // Reads Arquivo into NFe; True, or an exception.
    bool LerXml() override;
};
