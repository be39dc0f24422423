#include "platform/uFiles.h"
#include "platform/uXmlParse.h"
#include "platform/uXmlSchemaCache.h"

#include "tests/support/uTestSupport.h"

#include <atomic>
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/xmlschemas.h>
#include <string>
#include <thread>
#include <vector>

namespace {

// A main schema whose element type lives in an included file, so that a
// change of the included file alone must be seen.
const char* const kPrincipal =
    "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" targetNamespace=\"urn:t\" xmlns=\"urn:t\""
    " elementFormDefault=\"qualified\">"
    "<xs:include schemaLocation=\"tipos.xsd\"/>"
    "<xs:element name=\"nota\" type=\"TNumero\"/>"
    "</xs:schema>";

std::string Tipos(int maxLength)
{
    return "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" targetNamespace=\"urn:t\" xmlns=\"urn:t\">"
           "<xs:simpleType name=\"TNumero\"><xs:restriction base=\"xs:string\">"
           "<xs:pattern value=\"[0-9]+\"/><xs:maxLength value=\"" +
           std::to_string(maxLength) + "\"/></xs:restriction></xs:simpleType></xs:schema>";
}

struct TPasta {
    TTempFolder dir;
    std::string principal = dir.File("principal.xsd");
    TPasta()
    {
        WriteFileBytes(principal, kPrincipal);
        WriteFileBytes(dir.File("tipos.xsd"), Tipos(6));
    }
};

void Silencio(void*, xmlErrorPtr) {}

// 1 when the text is valid against the kept schema of the file, 0 when not,
// -1 when the schema failed to read.
int Valida(const std::string& xsd, const std::string& texto)
{
    TXmlSchemaFailure falha;
    std::shared_ptr<const TXmlSchema> schema = CachedXmlSchema(xsd, falha);
    if (!schema) return -1;
    xmlDocPtr doc = ParseXmlText(texto);
    xmlSchemaValidCtxtPtr v = xmlSchemaNewValidCtxt(schema->Get());
    xmlSchemaSetValidStructuredErrors(v, Silencio, nullptr);
    const int r = xmlSchemaValidateDoc(v, doc);
    xmlSchemaFreeValidCtxt(v);
    xmlFreeDoc(doc);
    return r == 0 ? 1 : 0;
}

std::string Nota(const std::string& numero) { return "<nota xmlns=\"urn:t\">" + numero + "</nota>"; }

TEST(XmlSchemaCache, ASchemaIsReadOnceAndAgainWhenAFileItIncludesChanges)
{
    TPasta p;
    const long antes = XmlSchemaParseCount();
    EXPECT_EQ(Valida(p.principal, Nota("123456")), 1);
    EXPECT_EQ(Valida(p.principal, Nota("12a")), 0);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(Valida(p.principal, Nota("42")), 1);
    EXPECT_EQ(XmlSchemaParseCount() - antes, 1);

    // The included file is tightened: the very next validation applies it.
    // (A file is told changed by its size and modification time; the
    // comment makes the size differ too, as the clock may not have moved
    // since the first write.)
    WriteFileBytes(p.dir.File("tipos.xsd"), Tipos(3) + "<!-- revisto -->");
    EXPECT_EQ(Valida(p.principal, Nota("123456")), 0);
    EXPECT_EQ(Valida(p.principal, Nota("123")), 1);
    EXPECT_EQ(XmlSchemaParseCount() - antes, 2);

    // So is a change of the main file.
    WriteFileBytes(p.principal, std::string(kPrincipal) + "<!-- revisto -->");
    EXPECT_EQ(Valida(p.principal, Nota("123")), 1);
    EXPECT_EQ(XmlSchemaParseCount() - antes, 3);
}

TEST(XmlSchemaCache, ASchemaThatFailsToReadIsNotKeptAndReadsOnceMended)
{
    TPasta p;
    WriteFileBytes(p.dir.File("tipos.xsd"), "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">"
                                            "<xs:simpleType name=\"TNumero\"><xs:restriction base=\"xs:nada\"/>"
                                            "</xs:simpleType></xs:schema>");
    xmlSetStructuredErrorFunc(nullptr, Silencio);
    for (int i = 0; i < 2; ++i) {
        TXmlSchemaFailure falha = TXmlSchemaFailure::None;
        EXPECT_EQ(CachedXmlSchema(p.principal, falha), nullptr);
        EXPECT_EQ(falha, TXmlSchemaFailure::Parse);
        // The reader's error is the thread's last one, for the caller's message.
        ASSERT_NE(xmlGetLastError(), nullptr);
        EXPECT_NE(xmlGetLastError()->code, 0);
    }
    xmlSetStructuredErrorFunc(nullptr, nullptr);

    WriteFileBytes(p.dir.File("tipos.xsd"), Tipos(6));
    EXPECT_EQ(Valida(p.principal, Nota("1")), 1);

    // A file gone makes the schema read again, and fail.
    DeleteFile(p.dir.File("tipos.xsd"));
    xmlSetStructuredErrorFunc(nullptr, Silencio);
    EXPECT_EQ(Valida(p.principal, Nota("1")), -1);
    xmlSetStructuredErrorFunc(nullptr, nullptr);
}

TEST(XmlSchemaCache, ThreadsValidateAgainstTheKeptSchemaAtOnce)
{
    TPasta p;
    ASSERT_EQ(Valida(p.principal, Nota("1")), 1);
    std::atomic<int> erradas{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                const bool valida = (i + t) % 2 == 0;
                if (Valida(p.principal, Nota(valida ? "123" : "12345678")) != (valida ? 1 : 0)) ++erradas;
            }
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(erradas.load(), 0);
}

}  // namespace
