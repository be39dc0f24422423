// The XML document of the fiscal writers and readers: building, the two
// serialisation options, text and CDATA content, attributes, look-ups in any
// namespace, elements never attached, and the safe parse.

#include "platform/uFiles.h"

#include "nfe/xml/ZUZuXmlDocument.h"

#include "tests/support/uTestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(TZUZuXmlDocument, WritesNoDeclarationAndEmptyElementsWithBothTags)
{
    TZUZuXmlDocument doc;
    TZUZuXmlNode raiz = doc.CreateElement("NFe", "http://www.portalfiscal.inf.br/nfe");
    doc.SetDocumentElement(raiz);
    // This child gets no namespace of its own and is written without an xmlns, so the declaration
    // on NFe appears once in the output.
    TZUZuXmlNode inf = doc.CreateElement("infNFe");
    inf.SetAttribute("Id", "NFe123");
    inf.SetAttribute("versao", "4.00");
    raiz.AppendChild(inf);
    inf.AppendChild(doc.CreateElement("vazio"));
    inf.AddChild("texto").SetContent("a < b & c > d \"e\"");
    // Quotes stay as they are in element text, while &, < and > are escaped. The empty element
    // keeps its opening and closing tags instead of becoming a single self-closing tag.
    EXPECT_EQ(doc.Xml(), "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe Id=\"NFe123\" versao=\"4.00\">"
                         "<vazio></vazio><texto>a &lt; b &amp; c &gt; d \"e\"</texto></infNFe></NFe>");
}

TEST(TZUZuXmlDocument, TextBeyondAsciiIsWrittenAsUtf8AndLineBreaksOfAttributesAreEscaped)
{
    TZUZuXmlDocument doc;
    TZUZuXmlNode raiz = doc.CreateElement("r");
    doc.SetDocumentElement(raiz);
    raiz.SetAttribute("xCampo", "Informação\n\"1\" & <2>");
    raiz.AddChild("t").SetContent("São Paulo – açaí\r\n");
    // A parser turns a literal line break in an attribute into a space, and CR LF in text into a
    // single LF. Writing &#10; in the attribute and &#13; in the text lets both characters survive
    // a later read; the LF in the text can stay literal.
    EXPECT_EQ(doc.Xml(),
              "<r xCampo=\"Informação&#10;&quot;1&quot; &amp; &lt;2&gt;\"><t>São Paulo – açaí&#13;\n</t></r>");
    TZUZuXmlDocument lido;
    lido.LoadFromXml("<r a=\"ç\"><b>ã</b></r>");
    EXPECT_EQ(lido.Xml(), "<r a=\"ç\"><b>ã</b></r>");
}

TEST(TZUZuXmlDocument, ContentWithACdataOpeningBecomesOneCdataSection)
{
    TZUZuXmlDocument doc;
    TZUZuXmlNode raiz = doc.CreateElement("r");
    doc.SetDocumentElement(raiz);
    raiz.AddChild("a").SetContent("<![CDATA[http://x/?chNFe=1&nVersao=100]]>");
    // With no closing mark, the section runs to the end of the string, and the text before the
    // opening mark ("antes") is dropped.
    raiz.AddChild("b").SetContent("antes<![CDATA[sem fim");
    EXPECT_EQ(doc.Xml(), "<r><a><![CDATA[http://x/?chNFe=1&nVersao=100]]></a><b><![CDATA[sem fim]]></b></r>");
    // Content gives the address with its bare & and without the CDATA marks.
    EXPECT_EQ(raiz.Find("a").Content(), "http://x/?chNFe=1&nVersao=100");
}

TEST(TZUZuXmlDocument, SettingContentReplacesTheChildren)
{
    TZUZuXmlDocument doc;
    TZUZuXmlNode raiz = doc.CreateElement("r");
    doc.SetDocumentElement(raiz);
    TZUZuXmlNode filho = doc.CreateElement("filho");
    raiz.AppendChild(filho);
    // Setting text detaches the child element but does not free it, which is why the handle filho
    // can still be used below.
    raiz.SetContent("texto");
    EXPECT_EQ(doc.Xml(), "<r>texto</r>");
    // The element taken out stays usable until the document is cleared.
    filho.SetContent("ainda vivo");
    EXPECT_EQ(filho.OuterXml(), "<filho>ainda vivo</filho>");
}

TEST(TZUZuXmlDocument, AppendingNothingChangesNothingAndAppendingAgainMoves)
{
    TZUZuXmlDocument doc;
    TZUZuXmlNode raiz = doc.CreateElement("r");
    doc.SetDocumentElement(raiz);
    TZUZuXmlNode a = raiz.AddChild("a"), b = raiz.AddChild("b");
    // An empty handle is accepted and ignored, so the result of an omitted optional field can be
    // appended without a test.
    raiz.AppendChild(TZUZuXmlNode());
    // The element already has a parent, so it is taken out of r and put under b. It appears once
    // in the output, not twice.
    b.AppendChild(a);
    EXPECT_EQ(doc.Xml(), "<r><b><a></a></b></r>");
}

TEST(TZUZuXmlDocument, ABadAttributeNameRaises)
{
    TZUZuXmlDocument doc;
    TZUZuXmlNode no = doc.CreateElement("r");
    EXPECT_EQ(MessageOf([&] { no.SetAttribute("", "x"); }), "Erro ao adicionar atributo");
    // An empty handle raises here, unlike in AppendChild, where it is ignored.
    EXPECT_EQ(MessageOf([&] { TZUZuXmlNode().SetAttribute("a", "x"); }), "Erro ao adicionar atributo");
}

TEST(TZUZuXmlDocument, ElementsNeverAttachedAreFreedWithTheDocument)
{
    // LeakSanitizer runs on this program: a leaked element fails the run.
    TZUZuXmlDocument doc;
    for (int i = 0; i < 50; ++i) doc.CreateElement("solto").AddChild("filho").SetContent("x");
    TZUZuXmlNode raiz = doc.CreateElement("r");
    doc.SetDocumentElement(raiz);
    // Replacing the root leaves the first one detached, so the document has to free it along with
    // the fifty loose elements.
    doc.SetDocumentElement(doc.CreateElement("outra"));
    EXPECT_EQ(doc.Xml(), "<outra></outra>");
    doc.Clear();
    EXPECT_EQ(doc.Xml(), "");
    // The document can be used again after Clear, and this element is freed when the document goes
    // out of scope.
    doc.CreateElement("depois");
}

TEST(TZUZuXmlDocument, LooksChildrenUpByNameOrInAnyNamespace)
{
    TZUZuXmlDocument doc;
    doc.LoadFromXml("<ds:Signature xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\"><ds:SignedInfo/>"
                    "<ds:SignatureValue> abc </ds:SignatureValue><x>1</x><x>2</x></ds:Signature>");
    TZUZuXmlNode sig = doc.DocumentElement();
    EXPECT_EQ(sig.Name(), "ds:Signature");
    EXPECT_EQ(sig.LocalName(), "Signature");
    EXPECT_EQ(sig.Prefix(), "ds");
    EXPECT_EQ(sig.NamespaceURI(), "http://www.w3.org/2000/09/xmldsig#");
    // Find compares the name as written, prefix included, while FindAnyNs compares the local name.
    // The x elements have no prefix, so both kinds of look-up find the two of them.
    EXPECT_FALSE(sig.Find("SignatureValue"));
    EXPECT_EQ(sig.Find("ds:SignatureValue").Content(), " abc ");
    EXPECT_EQ(sig.FindAnyNs("SignatureValue").Content(), " abc ");
    EXPECT_EQ(sig.FindAllAnyNs("x").size(), 2u);
    EXPECT_EQ(sig.FindAll("x").size(), 2u);
    EXPECT_EQ(sig.FindAll("SignatureValue").size(), 0u);
    EXPECT_EQ(sig.FindAll("ds:SignatureValue").size(), 1u);
    EXPECT_EQ(sig.Childrens().size(), 4u);
    EXPECT_FALSE(sig.FindAnyNs("KeyInfo"));
    // A failed look-up returns an empty handle that can itself be searched, so a chain of look-ups
    // needs one test at its end.
    EXPECT_FALSE(sig.FindAnyNs("KeyInfo").FindAnyNs("X509Data"));
    EXPECT_EQ(sig.FindAnyNs("SignedInfo").Parent(), sig);
    EXPECT_EQ(sig.GetAttribute("nada"), "");
}

TEST(TZUZuXmlDocument, ParsingReadsNoExternalEntityAndReportsTheParserError)
{
    TTempFolder pasta;
    // The entity points to a file that does exist. If the parser loaded it, the word would show up
    // in the content of r.
    WriteFileBytes(pasta.File("segredo.txt"), "SEGREDO");
    TZUZuXmlDocument doc;
    doc.LoadFromXml("<!DOCTYPE r [<!ENTITY e SYSTEM \"file://" + pasta.File("segredo.txt") + "\">]><r>&e;</r>");
    EXPECT_EQ(doc.DocumentElement().Content().find("SEGREDO"), std::string::npos);

    const std::string erro = MessageOf([&] { doc.LoadFromXml("<r><a></r>"); });
    EXPECT_NE(erro.find("mismatch"), std::string::npos) << erro;
}

}  // namespace
