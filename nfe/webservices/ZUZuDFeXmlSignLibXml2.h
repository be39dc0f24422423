#pragma once
// The XML signer the system selects (xsLibXml2): enveloped XML-DSig
// (inclusive Canonical XML 1.0, RSA with the facade's digest), the check of
// an existing signature and the XSD validation, on libxml2. Digests and RSA
// go through the facade's crypto part.
//
// Documents are parsed without entity substitution, without loading any
// external DTD and without network access: they come from outside (replies,
// files) as well as from the writer, and fiscal documents carry no DTD, so
// the canonical bytes are the same either way.

#include "nfe/webservices/ZUZuDFeSSL.h"

struct _xmlDoc;
struct _xmlNode;

class TDFeSSLXmlSignLibXml2 : public TDFeSSLXmlSignClass {
public:
    using TDFeSSLXmlSignClass::TDFeSSLXmlSignClass;

    std::string ClassName() const override { return "TDFeSSLXmlSignLibXml2"; }
    std::string Assinar(const std::string& ConteudoXML, const std::string& docElement, const std::string& infElement,
                        const std::string& SignatureNode, const std::string& SelectionNamespaces,
                        const std::string& IdSignature, const std::string& IdAttr,
                        const std::string& IdSignatureValue) override;
    bool Validar(const std::string& ConteudoXML, const std::string& ArqSchema, std::string& MsgErro) override;
    bool VerificarAssinatura(const std::string& ConteudoXML, std::string& MsgErro, const std::string& infElement,
                             const std::string& SignatureNode, const std::string& SelectionNamespaces,
                             const std::string& IdSignature, const std::string& IdAttr) override;
    // Every search for a signature looks for "Signature" in the XML-DSig
    // namespace, whatever the caller passed.
    virtual void VerificarValoresPadrao(std::string& SignatureNode, std::string& SelectionNamespaces);

private:
    void InitLibXML2();
    _xmlNode* LibXmlFindSignatureNode(_xmlDoc* doc, std::string SignatureNode, const std::string& infElement,
                                      std::string SelectionNamespaces);
    std::string CanonC14n(_xmlDoc* doc, const std::string& nome);
    std::string CanonC14n(_xmlDoc* doc, _xmlNode* node);
    bool LibXml2Inicializada = false;
};

// The element named (after any "prefix:"), in document order from and
// including the starting node; with a namespace, only elements in it.
_xmlNode* LibXmlLookUpNode(_xmlNode* start, const std::string& nome, const std::string& ns = {});
