#pragma once
// The base of every fiscal document read back into its tree through the DOM:
// it holds the text to read and the parsed document, and offers the typed
// read of one element and a party's tax number.

#include "platform/uVariant.h"

#include "nfe/model/ZUZuDFe.Conversao.h"
#include "nfe/xml/ZUZuXmlDocument.h"

#include <string>

class TZUZuXmlReader {
public:
    TZUZuXmlReader() = default;
    virtual ~TZUZuXmlReader() = default;
    TZUZuXmlReader(const TZUZuXmlReader&) = delete;
    TZUZuXmlReader& operator=(const TZUZuXmlReader&) = delete;

    // The XML text to read.
    std::string Arquivo;
    // The document the text is parsed into; kept until the next read.
    TZUZuXmlDocument& Document() { return FDocument; }
    const TZUZuXmlDocument& Document() const { return FDocument; }

    // The file's lines joined by line breaks.
    bool CarregarArquivo(const std::string& CaminhoArquivo);

    // The typed read of one element (absent: the empty value of its kind).
    Variant ObterConteudo(TZUZuXmlNode ANode, TZUZuTipoCampo Tipo) const;
    // The child CNPJ, or the child CPF when that is blank.
    std::string ObterCNPJCPF(TZUZuXmlNode ANode) const;

    virtual bool LerXml() = 0;

private:
    TZUZuXmlDocument FDocument;
};
