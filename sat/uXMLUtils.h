#pragma once
// Turns a tree of model objects into an XML document and an XML text back into
// such a tree, guided by the class descriptors (persistence/uBaseData.h) and
// the XML markers declared on their properties:
//
//   XMLAttribute        written as an attribute of the parent element; read
//                       from the attribute when no child element of the name
//                       exists
//   XMLIgnore           skipped when writing
//   XMLNull_IF_Zero     a zero value is written as empty text
//   XMLNot_Add_If_Null  an empty text writes nothing at all
//   XMLFormatFloat(f)   numbers written with the number format f ("0.00")
//   XMLDateFormat(f)    dates written and read with the date format f
//                       ("YYYYMMDD", "HHMMSS")
//   XMLList(T)          a list written as one repeated element per item
//   XMLNomeTag(n)       read from the element n instead of the property's
//                       name; on a class, the name of its document element
//
// Numbers go through the process-wide format settings: callers switch the
// decimal separator to "." (TDecimalSeparatorScope) around Gerar and Ler.

#include "platform/uClasses.h"

#include "persistence/uAtributos.h"
#include "persistence/uBaseData.h"

#include <libxml/tree.h>
#include <memory>
#include <string>

// An XML document owned by the caller.
class TXMLDocument {
public:
    TXMLDocument() = default;
    ~TXMLDocument();
    TXMLDocument(const TXMLDocument&) = delete;
    TXMLDocument& operator=(const TXMLDocument&) = delete;

    xmlDocPtr Doc() const { return FDoc; }
    // Takes the document over (the former one is freed).
    void SetDoc(xmlDocPtr doc);
    // The document element, nullptr when there is none.
    xmlNodePtr DocumentElement() const;
    // The whole text, XML declaration included, in the declared encoding.
    std::string XML() const;
    // Raises when the file cannot be written.
    void SaveToFile(const std::string& path) const;

private:
    xmlDocPtr FDoc = nullptr;
};

class TXMLUtils {
public:
    // Writes the tree into xmlDocument (a new document when it holds none),
    // replacing whatever it held. The document element is named after the
    // class name without its first letter ("TCFe" gives "CFe").
    static void Gerar(std::unique_ptr<TXMLDocument>& xmlDocument, const TBaseData& objeto, const std::string& Version,
                      const std::string& Encoding);

    // A new object of class pTipo filled from XMLText, or nullptr when the
    // document has no element of the class's root name. Raises on text that
    // is not well-formed and on values that do not convert; nothing is
    // answered then.
    static std::unique_ptr<TBaseData> Ler(TClass pTipo, const std::string& XMLText);
    template <class T>
    static std::unique_ptr<T> Ler(const std::string& XMLText)
    {
        std::unique_ptr<TBaseData> obj = Ler(&T::ClassInfo(), XMLText);
        return std::unique_ptr<T>(static_cast<T*>(obj.release()));
    }

    // Validation against an XSD file; the answer lists the error texts (empty
    // when the document is valid).
    static std::unique_ptr<TStringList> Validar(const TXMLDocument& xmlDocument, const std::string& PathSchemaXSD,
                                                const std::string& nameSpace);
    static std::unique_ptr<TStringList> Validar(const std::string& PathXMLFile, const std::string& PathSchemaXSD,
                                                const std::string& nameSpace);
    static std::unique_ptr<TStringList> ValidarXmlComXsd(const std::string& FileXml, const std::string& FileXsd,
                                                         const std::string& nameSpace);

    // Working steps.
    static void Adiciona(xmlNodePtr NoPai, const TBaseData& objeto, xmlDocPtr XMLDocument);
    static void LerXMLNode(xmlNodePtr NoPai, TBaseData& objeto);
    static xmlNodePtr AddXMLElemento(xmlDocPtr pXMLDoc, xmlNodePtr pPai, const std::string& pNome,
                                     const std::string& pNodeValue);
    static void AddXMLAtributo(xmlDocPtr pXMLDoc, xmlNodePtr pPai, const std::string& pNome,
                               const std::string& pNodeValue);
};
