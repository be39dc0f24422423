// Reading NF-e documents back into their tree: the corpus written, read and
// written again gives the same bytes; the wrapped and prefixed forms; the
// frame's faults; and a table of cases per group.

#include "platform/uDateUtils.h"
#include "platform/uSysUtils.h"

#include "nfe/model/pcnConversao.h"
#include "nfe/xml/ZUZuNFe.XmlReader.h"

#include "tests/support/nfe/uNFeCorpus.h"
#include "tests/support/uTestSupport.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Documento and the hand-written documents declare this namespace, and the tests on foreign
// elements expect it inside the error text. A change here therefore alters both the input and the
// expected messages.
const char* const kNs = "http://www.portalfiscal.inf.br/nfe";

// A fresh tree with the defaults a new note of the component carries.
std::unique_ptr<TNFe> NovaNota()
{
    // These values are mostly ones that a read should either replace or leave alone, which makes
    // both visible. An ide without indPag must turn ipVista into ipNenhum, and an enderEmit
    // without nro must clear "SEM NUMERO". A wrapper with no note inside must leave verProc as set
    // here.
    auto nfe = std::make_unique<TNFe>();
    nfe->Ide.tpNF = tnSaida;
    nfe->Ide.indPag = ipVista;
    nfe->Ide.verProc = "ZUZuNFe";
    nfe->Emit.EnderEmit.nro = "SEM NUMERO";
    nfe->Ide.modelo = 65;
    nfe->infNFe.Versao = 4.0;
    return nfe;
}

// The reader fills the tree through a raw pointer, so the tree is created first and outlives it. A
// false result from LerXml is recorded as a failure but does not stop the test, and the tree is
// still returned. An exception goes straight through to the calling test.
std::unique_ptr<TNFe> Ler(const std::string& xml)
{
    auto nfe = NovaNota();
    TNFeXmlReader reader(nfe.get());
    reader.Arquivo = xml;
    EXPECT_TRUE(reader.LerXml());
    return nfe;
}

// A document around the given children of infNFe.
std::string Documento(const std::string& filhos, const std::string& versao = "4.00")
{
    // The children are pasted in as they stand, so they must already be well-formed and escaped.
    // The version text goes into the attribute unchanged, which lets a test pass odd forms such as
    // " 4,00 ". With no children the result is still a note with both the Id and versao
    // attributes.
    return std::string("<NFe xmlns=\"") + kNs +
           "\"><infNFe Id=\"NFe35250311222333000181650010000000101400111430\" versao=\"" + versao + "\">" + filhos +
           "</infNFe></NFe>";
}

// Returns the text of the exception, or "(nada)" when nothing was raised, so a fault that fails to
// appear shows up as a plain text mismatch. The result of LerXml is ignored here, and the
// half-read tree is dropped on return.
std::string MensagemAoLer(const std::string& xml)
{
    auto nfe = NovaNota();
    TNFeXmlReader reader(nfe.get());
    reader.Arquivo = xml;
    try {
        reader.LerXml();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(nada)";
}

// ------------------------------------------------------------ round trip

class NFeReaderRoundTrip : public ::testing::TestWithParam<TCenarioNFCe> {
protected:
    // As a member it exists before the test body starts and lasts until after it ends, so it spans
    // the writing, the reading and the second writing. Tests without this fixture that need it
    // declare a local one before anything else.
    TTerminalSaoPaulo FFuso;
};

// GerarNFCeAssinada fills the original tree and returns its text. That text is read into a second
// tree, and a second writer works from that tree alone. Anything the reader loses or alters that
// the writer puts out shows up as a difference in bytes.
TEST_P(NFeReaderRoundTrip, WrittenReadAndWrittenAgainGivesTheSameBytes)
{
    TNFe original;
    auto writer = CriarWriterNFCe(original);
    const std::string xml = GerarNFCeAssinada(original, *writer, GetParam());

    auto lida = Ler(xml);
    auto writer2 = CriarWriterNFCe(*lida);
    // Only GerarXml is called on the second writer and nothing is signed again, so the signature
    // and the protocol in this text have to come from what was read.
    writer2->GerarXml();
    EXPECT_EQ(writer2->Document().Xml(), xml);
    // These checks compare the two trees directly, without passing through the writer, and so
    // point at the part that went wrong when the byte comparison fails.
    EXPECT_EQ(lida->Det.Count(), original.Det.Count());
    EXPECT_EQ(lida->signature.DigestValue, original.signature.DigestValue);
    EXPECT_EQ(lida->procNFe.nProt, original.procNFe.nProt);
}

INSTANTIATE_TEST_SUITE_P(Corpus, NFeReaderRoundTrip, ::testing::ValuesIn(CenariosCorpus()),
                         [](const ::testing::TestParamInfo<TCenarioNFCe>& info) {
                             // GoogleTest accepts only letters, digits and underscores in a
                             // parameter name, so "nfce-autorizada" becomes "nfce_autorizada".
                             // Other characters are not converted, and two scenario names that
                             // differ only in a hyphen and an underscore would clash.
                             std::string n = info.param.Nome;
                             for (char& c : n)
                                 if (c == '-') c = '_';
                             return n;
                         });

// The text of the bare note inside a written nfeProc.
std::string NotaNua(const std::string& proc)
{
    // Both tags must be present, as neither search is checked. The space after the name means the
    // opening tag must carry an attribute. The closing tag is six characters long and fim points
    // at its start: with ini 40 and fim 100 the length is 66, which takes in the whole closing
    // tag.
    const size_t ini = proc.find("<NFe ");
    const size_t fim = proc.find("</NFe>");
    return proc.substr(ini, fim + 6 - ini);
}

// One authorised note is read in three forms: bare, inside nfeProc, and inside the same wrapper
// renamed procNFe. The protocol is checked first, then taken out of the comparison, so that the
// rest of the three trees can be compared through the text they write.
TEST(NFeReaderFrame, BareAndWrappedFormsGiveTheSameTreeButForTheProtocol)
{
    TTerminalSaoPaulo fuso;
    TNFe original;
    auto writer = CriarWriterNFCe(original);
    const std::string proc = GerarNFCeAssinada(original, *writer, CenarioCorpus("nfce-autorizada"));
    const std::string nua = NotaNua(proc);
    std::string procNFe = proc;
    // Position 1 skips the opening angle bracket, so the text must begin with the wrapper tag and
    // have no XML declaration before it. Both names have seven letters. After this step the last
    // "nfeProc" left is the one in the closing tag, which rfind then locates.
    procNFe.replace(1, 7, "procNFe");
    procNFe.replace(procNFe.rfind("nfeProc"), 7, "procNFe");

    auto a = Ler(nua);
    auto b = Ler(proc);
    auto c = Ler(procNFe);
    EXPECT_EQ(a->procNFe.nProt, "");
    EXPECT_EQ(b->procNFe.nProt, "135250001234567");
    EXPECT_EQ(c->procNFe.nProt, "135250001234567");
    EXPECT_EQ(b->procNFe.cStat, 100);
    EXPECT_EQ(b->procNFe.digVal, original.signature.DigestValue);
    EXPECT_EQ(b->procNFe.dhRecbto, IncSecond(original.Ide.dEmi, 2));
    EXPECT_EQ(b->procNFe.tpAmb, taProducao);
    // The protocol is the one part expected to differ, so the empty one from the bare note
    // replaces it in both wrapped trees. Without this the texts written below could not all be
    // expected to equal the bare note.
    b->procNFe = a->procNFe;
    c->procNFe = a->procNFe;
    // Written again, the three trees give one text.
    auto w1 = CriarWriterNFCe(*a);
    auto w2 = CriarWriterNFCe(*b);
    auto w3 = CriarWriterNFCe(*c);
    w1->GerarXml();
    w2->GerarXml();
    w3->GerarXml();
    EXPECT_EQ(w1->Document().Xml(), nua);
    EXPECT_EQ(w2->Document().Xml(), nua);
    EXPECT_EQ(w3->Document().Xml(), nua);
}

// There is no default namespace here: every element, the supplement included, carries the prefix.
// Fields must therefore be found by their local name and namespace and not by the tag as written.
TEST(NFeReaderFrame, APrefixedDocumentReads)
{
    const std::string xml = std::string("<n:NFe xmlns:n=\"") + kNs +
                            "\"><n:infNFe Id=\"NFe1\" versao=\"4.00\"><n:ide><n:cUF>35</n:cUF><n:nNF>77</n:nNF>"
                            "</n:ide><n:det nItem=\"1\"><n:prod><n:cProd>A1</n:cProd></n:prod></n:det></n:infNFe>"
                            "<n:infNFeSupl><n:qrCode>https://x?p=1</n:qrCode></n:infNFeSupl></n:NFe>";
    auto nfe = Ler(xml);
    EXPECT_EQ(nfe->Ide.cUF, 35);
    EXPECT_EQ(nfe->Ide.nNF, 77);
    ASSERT_EQ(nfe->Det.Count(), 1);
    EXPECT_EQ(nfe->Det.Items(0)->Prod.cProd, "A1");
    EXPECT_EQ(nfe->infNFeSupl.qrCode, "https://x?p=1");
}

// Every row that takes a party's CNPJ or CPF, in a note written bare, under
// one prefix, and under two prefixes of the same namespace.
TEST(NFeReaderFrame, EveryPartyReadsTheSameUnderAnyPrefix)
{
    // The nine numbers all differ, so a value that ends up in the wrong party fails its row. CNPJ
    // and CPF are mixed because both feed the same field of a party, and the reader has to accept
    // either element.
    const std::string nua =
        Documento("<ide><NFref><refNFP><cUF>35</cUF><CPF>52998224725</CPF></refNFP></NFref></ide>"
                  "<emit><CNPJ>11222333000181</CNPJ><xNome>EMPRESA</xNome></emit><dest><CPF>39053344705</CPF></dest>"
                  "<retirada><CNPJ>11444777000161</CNPJ></retirada><entrega><CPF>11144477735</CPF></entrega>"
                  "<autXML><CNPJ>33000167000101</CNPJ></autXML><autXML><CPF>71428793860</CPF></autXML>"
                  "<det nItem=\"1\"><prod><cProd>1</cProd><DI><nDI>7</nDI><CNPJ>60701190000104</CNPJ></DI></prod></det>"
                  "<transp><transporta><CPF>86288366757</CPF></transporta></transp>");
    // Each row pairs a label for the failure message with a function that picks one field from the
    // tree. The functions return std::string, so the comparison with esperado is of text and not
    // of pointers.
    const struct {
        const char* linha;
        std::function<std::string(const TNFe&)> valor;
        const char* esperado;
    } linhas[] = {
        {"emitter", [](const TNFe& n) { return n.Emit.CNPJCPF; }, "11222333000181"},
        {"recipient", [](const TNFe& n) { return n.Dest.CNPJCPF; }, "39053344705"},
        {"pickup", [](const TNFe& n) { return n.Retirada.CNPJCPF; }, "11444777000161"},
        {"delivery", [](const TNFe& n) { return n.Entrega.CNPJCPF; }, "11144477735"},
        {"first downloader", [](const TNFe& n) { return n.autXML.Items(0)->CNPJCPF; }, "33000167000101"},
        {"second downloader", [](const TNFe& n) { return n.autXML.Items(1)->CNPJCPF; }, "71428793860"},
        {"carrier", [](const TNFe& n) { return n.Transp.Transporta.CNPJCPF; }, "86288366757"},
        {"rural producer", [](const TNFe& n) { return n.Ide.NFref.Items(0)->RefNFP.CNPJCPF; }, "52998224725"},
        {"import declaration", [](const TNFe& n) { return n.Det.Items(0)->Prod.DI.Items(0)->CNPJ; }, "60701190000104"},
    };
    for (const std::string& xml : {nua, ComPrefixo(nua, "nfe"), ComPrefixo(nua, "a", "b")}) {
        SCOPED_TRACE(xml.substr(0, 60));
        auto nfe = Ler(xml);
        // The table indexes both autXML items, so their number is settled first. A failure here
        // leaves the whole test, and the remaining forms are then not tried.
        ASSERT_EQ(nfe->autXML.Count(), 2);
        for (const auto& l : linhas) EXPECT_EQ(l.valor(*nfe), l.esperado) << l.linha;
        EXPECT_EQ(nfe->Emit.xNome, "EMPRESA");
        EXPECT_EQ(nfe->Det.Items(0)->Prod.DI.Items(0)->nDi, "7");
    }
    // Confirms that the two-prefix form really puts the second prefix on a field inside a group.
    // Otherwise the loop above could pass without having tried mixed prefixes.
    EXPECT_NE(ComPrefixo(nua, "a", "b").find("<b:CNPJ>11222333000181</b:CNPJ>"), std::string::npos);
}

// An element of a group written in another namespace is no field of the
// group: it is named in the error, never read as the field nor dropped.
TEST(NFeReaderFrame, AnElementOfAnotherNamespaceIsNamed)
{
    // The leading space lets this be appended directly to a tag name to declare the foreign prefix
    // on that same element.
    const std::string outro = " xmlns:x=\"urn:outro\"";
    const std::string emit = "<emit><x:CNPJ" + outro + ">11222333000181</x:CNPJ><xNome>E</xNome></emit>";
    const std::string autXML =
        "<autXML><CNPJ>33000167000101</CNPJ></autXML><x:autXML" + outro + "><CPF>71428793860</CPF></x:autXML>";
    // A valid CPF comes first, so the fault can only come from xNome. This covers an ordinary
    // field, where the first case covers a party's number and the second a repeated group.
    const std::string nome = "<emit><CPF>39053344705</CPF><x:xNome" + outro + ">E</x:xNome></emit>";
    // This is the shared tail of the three messages. It starts with the quote that closes the
    // foreign namespace, so that "urn:outro" plus this text forms one continuous sentence.
    const std::string ns = std::string("\" e não ao do seu grupo (\"") + kNs + "\").";
    // The message quotes element names as the document writes them: the parent is "nfe:emit" in
    // this prefixed note and plain "emit" or "infNFe" in the unprefixed ones.
    EXPECT_EQ(MensagemAoLer(ComPrefixo(Documento(emit), "nfe")),
              "O elemento \"x:CNPJ\" de \"nfe:emit\" pertence ao namespace \"urn:outro" + ns);
    EXPECT_EQ(MensagemAoLer(Documento(autXML)),
              "O elemento \"x:autXML\" de \"infNFe\" pertence ao namespace \"urn:outro" + ns);
    EXPECT_EQ(MensagemAoLer(Documento(nome)),
              "O elemento \"x:xNome\" de \"emit\" pertence ao namespace \"urn:outro" + ns);
    // A prefix never declared: libxml2 reads on, the reader names it.
    EXPECT_EQ(MensagemAoLer(Documento("<dest><y:CPF>39053344705</y:CPF></dest>")),
              "O prefixo \"y\" do elemento \"y:CPF\" de \"dest\" não foi declarado.");
}

TEST(NFeReaderFrame, AWrapperWithoutTheNoteReadsOnlyTheProtocol)
{
    const std::string xml = std::string("<nfeProc xmlns=\"") + kNs +
                            "\" versao=\"4.00\"><protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><nProt>99</nProt>"
                            "<cStat>100</cStat><cMsg>7</cMsg><xMsg>ok</xMsg></infProt></protNFe></nfeProc>";
    // Ler also checks that LerXml returns true, so a wrapper holding only the protocol counts as a
    // successful read. The last two checks show that the note itself keeps what it had: an empty
    // ID and the verProc set by NovaNota.
    auto nfe = Ler(xml);
    EXPECT_EQ(nfe->procNFe.nProt, "99");
    EXPECT_EQ(nfe->procNFe.tpAmb, taHomologacao);
    EXPECT_EQ(nfe->procNFe.cMsg, 7);
    EXPECT_EQ(nfe->procNFe.xMsg, "ok");
    EXPECT_EQ(nfe->infNFe.ID, "");
    EXPECT_EQ(nfe->Ide.verProc, "ZUZuNFe");
}

TEST(NFeReaderFrame, VersionAndSupplement)
{
    // A dot alone is the decimal separator, so "3.10" is 3.1. When a comma is present it is the
    // decimal separator and the dots are dropped, so "1.234,5" is 1234.5. Spaces around the number
    // are ignored.
    struct {
        const char* versao;
        double esperada;
    } casos[] = {{"4.00", 4.0}, {"3.10", 3.1}, {" 4,00 ", 4.0}, {"1.234,5", 1234.5}};
    for (const auto& c : casos) EXPECT_DOUBLE_EQ(Ler(Documento("", c.versao))->infNFe.Versao, c.esperada) << c.versao;

    // A literal CDATA marker loses both ends; a real CDATA section reads
    // as its content.
    const std::string literal =
        std::string("<NFe xmlns=\"") + kNs +
        "\"><infNFe Id=\"NFe1\" versao=\"4.00\"></infNFe><infNFeSupl><qrCode>&lt;![CDATA[abc]]&gt;"
        "</qrCode><urlChave>u</urlChave></infNFeSupl></NFe>";
    const std::string real = std::string("<NFe xmlns=\"") + kNs +
                             "\"><infNFe Id=\"NFe1\" versao=\"4.00\"></infNFe><infNFeSupl><qrCode><![CDATA[a&b]]>"
                             "</qrCode></infNFeSupl></NFe>";
    // In the first document the angle brackets are escaped, so the parser hands over the marker as
    // ordinary text and the reader itself must strip it to leave "abc". In the last one the parser
    // resolves the section, where a bare ampersand is allowed, and the reader sees only "a&b".
    EXPECT_EQ(Ler(literal)->infNFeSupl.qrCode, "abc");
    EXPECT_EQ(Ler(literal)->infNFeSupl.urlChave, "u");
    EXPECT_EQ(Ler(real)->infNFeSupl.qrCode, "a&b");
}

// Each row compares the whole message. A batch is refused by its root element even though it holds
// a valid note. The two attribute rows declare no namespace and still get as far as the attribute
// check. The later rows hold codes that must raise when unknown, unlike tpNF, which falls back to
// a default in the group table.
TEST(NFeReaderFrame, StructuralFaultsRaiseTheirMessages)
{
    struct {
        const char* nome;
        std::string xml;
        const char* mensagem;
    } casos[] = {
        {"empty text", "", "Arquivo xml da Nfe não carregado."},
        {"batch", std::string("<enviNFe xmlns=\"") + kNs + "\"><idLote>1</idLote>" + Documento("") + "</enviNFe>",
         "Arquivo xml incorreto."},
        {"no Id", std::string("<NFe><infNFe versao=\"4.00\"/></NFe>"), "Não encontrei o atributo: Id"},
        {"no versao", std::string("<NFe><infNFe Id=\"NFe1\"/></NFe>"), "Não encontrei o atributo: versao"},
        {"strict code", Documento("<ide><tpNFDebito>09</tpNFDebito></ide>"),
         "Valor string inválido para TtpNFDebito: 09"},
        {"indPag", Documento("<ide><indPag>3</indPag></ide>"), "Valor string inválido para TpcnIndicadorPagamento: 3"},
        {"detPag indPag", Documento("<pag><detPag><indPag>7</indPag></detPag></pag>"),
         "Valor string inválido para TpcnIndicadorPagamento: 7"},
        {"IBS/CBS CST", Documento("<det><imposto><IBSCBS><CST>999</CST></IBSCBS></imposto></det>"),
         "Valor string inválido para TCSTIBSCBS: 999"},
        {"ZFM credit", Documento("<det><prod><tpCredPresIBSZFM>9</tpCredPresIBSZFM></prod></det>"),
         "Valor string inválido para TTpCredPresIBSZFM: 9"},
        {"tpGuia", Documento("<agropecuario><guiaTransito><tpGuia>x</tpGuia></guiaTransito></agropecuario>"),
         "Valor string inválido para TtpGuia: x"},
    };
    for (const auto& c : casos) EXPECT_EQ(MensagemAoLer(c.xml), c.mensagem) << c.nome;

    // libxml2's own message for text that is no XML.
    EXPECT_NE(MensagemAoLer("<NFe><infNFe>"), "(nada)");
    // The constructor accepts a null tree and the fault appears only in LerXml. The document given
    // is a valid one, so nothing else can be the cause.
    TNFeXmlReader semDestino(nullptr);
    semDestino.Arquivo = Documento("");
    EXPECT_THROW(
        {
            try {
                semDestino.LerXml();
            } catch (const std::exception& e) {
                // The text is checked inside and the exception thrown on, because EXPECT_THROW has
                // to see it leave the block. If it were swallowed here, the outer check would
                // fail.
                EXPECT_STREQ(e.what(), "Destino não informado, informe a classe [TNFe] de destino.");
                throw;
            }
        },
        std::exception);
}

TEST(NFeReaderFrame, BadDatesAndMonthsAreConversionErrors)
{
    // Some rows hold a malformed value: month 13 with day 40, a slash in "2026/03", or a day "x".
    // The others leave out competApur or the dia attribute altogether. A missing value of this
    // kind is a conversion error too and does not turn into zero.
    const std::string casos[] = {
        Documento("<ide><dhEmi>2025-13-40T10:00:00</dhEmi></ide>"),
        Documento("<det><imposto><IBSCBS><CST>000</CST><gAjusteCompet><vIBS>1</vIBS></gAjusteCompet></IBSCBS>"
                  "</imposto></det>"),
        Documento("<det><imposto><IBSCBS><gCredPresIBSZFM><competApur>2026/03</competApur></gCredPresIBSZFM>"
                  "</IBSCBS></imposto></det>"),
        Documento("<cana><forDia><qtde>1</qtde></forDia></cana>"),
        Documento("<cana><forDia dia=\"x\"><qtde>1</qtde></forDia></cana>"),
    };
    for (const std::string& xml : casos) {
        // A new tree is made for each case because a failed read can leave values behind, which
        // must not reach the next one.
        auto nfe = NovaNota();
        TNFeXmlReader reader(nfe.get());
        reader.Arquivo = xml;
        EXPECT_THROW(reader.LerXml(), EConvertError) << xml;
    }
}

// Nothing is rolled back on failure, so a caller that catches the exception holds a partly filled
// tree. The count is 2 because the second payment is added to the list before its fields are read,
// and its indPag of 9 is what raises.
TEST(NFeReaderFrame, WhatWasReadBeforeAFailureStays)
{
    auto nfe = NovaNota();
    TNFeXmlReader reader(nfe.get());
    reader.Arquivo = Documento("<ide><cUF>35</cUF></ide><pag><detPag><tPag>01</tPag></detPag>"
                               "<detPag><indPag>9</indPag></detPag></pag>");
    EXPECT_ANY_THROW(reader.LerXml());
    EXPECT_EQ(nfe->Ide.cUF, 35);
    EXPECT_EQ(nfe->pag.Count(), 2);
}

// ------------------------------------------------------------ group tables

struct TCasoLeitura {
    // Becomes the test name without any conversion, so it must be unique and use only letters,
    // digits and underscores.
    const char* nome;
    std::string xml;
    // Receives the tree after a successful read. It returns void, which the ASSERT macros require.
    // A failed ASSERT leaves only this function, which is harmless because the test does nothing
    // after calling it.
    std::function<void(const TNFe&)> conferir;
};

class NFeReaderGroups : public ::testing::TestWithParam<TCasoLeitura> {};

TEST_P(NFeReaderGroups, ReadsAsTheLayoutSays)
{
    auto nfe = Ler(GetParam().xml);
    GetParam().conferir(*nfe);
}

// The index counts from zero and is not checked here. The reference points into the tree and is
// valid only while the tree lives.
const TDetCollectionItem& Item(const TNFe& n, int i = 0) { return *n.Det.Items(i); }

// The prod group is written even when empty, while imposto is left out when no taxes are given,
// because an empty group and an absent one are different input to the reader.
std::string Det(const std::string& prod, const std::string& imposto = "", const std::string& resto = "")
{
    return "<det nItem=\"1\"><prod>" + prod + "</prod>" +
           (imposto.empty() ? "" : "<imposto>" + imposto + "</imposto>") + resto + "</det>";
}

// Each row is a test name, a document and a check on the tree read from it, which starts from the
// values of NovaNota. The documents are built before main runs. That works because Documento
// depends only on kNs, which is a compile-time constant.
const TCasoLeitura kCasosLeitura[] = {
    // identification and parties
    {"cNF_zero_is_kept_as_minus_two", Documento("<ide><cNF>00000000</cNF></ide>"),
     [](const TNFe& n) { EXPECT_EQ(n.Ide.cNF, -2); }},
    {"cNF_read", Documento("<ide><cNF>12345678</cNF></ide>"), [](const TNFe& n) { EXPECT_EQ(n.Ide.cNF, 12345678); }},
    {"dhEmi_in_version_4_time_zone_dropped",
     Documento("<ide><dhEmi>2025-03-14T10:30:15-03:00</dhEmi><dEmi>2020-01-01</dEmi><hSaiEnt>11:12:13</hSaiEnt></ide>"),
     [](const TNFe& n) {
         // The offset is dropped and not applied: 10:30:15-03:00 stays 10:30:15. From this version
         // dhEmi is the source, so the dEmi of 2020 and the hSaiEnt in the same document must be
         // ignored.
         EXPECT_EQ(n.Ide.dEmi, EncodeDateTime(2025, 3, 14, 10, 30, 15, 0));
         EXPECT_EQ(n.Ide.hSaiEnt, 0);
     }},
    {"dEmi_below_version_3",
     Documento("<ide><dhEmi>2025-03-14T10:30:15</dhEmi><dEmi>2010-05-06</dEmi><hSaiEnt>11:12:13</hSaiEnt></ide>",
               "2.00"),
     [](const TNFe& n) {
         // With version 2.00 the choice is reversed: dEmi and hSaiEnt are taken and dhEmi is
         // ignored, though all three are present.
         EXPECT_EQ(n.Ide.dEmi, EncodeDate(2010, 5, 6));
         EXPECT_NEAR(n.Ide.hSaiEnt, EncodeTime(11, 12, 13, 0), 1e-9);
     }},
    {"indPag_absent_and_open_code_unknown", Documento("<ide><tpNF>7</tpNF></ide>"),
     [](const TNFe& n) {
         // The absent indPag replaces the ipVista set by NovaNota. The unknown tpNF 7 raises
         // nothing and falls back to tnEntrada, while an unknown indPag is an error.
         EXPECT_EQ(n.Ide.indPag, ipNenhum);
         EXPECT_EQ(n.Ide.tpNF, tnEntrada);
     }},
    {"version_3_gates_closed_for_version_4_fields",
     Documento("<ide><tpNFDebito>09</tpNFDebito><indIntermed>1</indIntermed><idDest>2</idDest></ide>", "3.10"),
     [](const TNFe& n) {
         // The version is tested before the value is converted. The same "09" raises in a 4.00
         // document, but here it is never looked at and the field keeps its zero value. The
         // ungated idDest is still read.
         EXPECT_EQ(n.Ide.tpNFDebito, TtpNFDebito{});
         EXPECT_EQ(n.Ide.indIntermed, TindIntermed{});
         EXPECT_EQ(n.Ide.idDest, doInterestadual);
     }},
    {"two_NFref_in_order_and_refNFP_model_as_number",
     Documento("<ide><NFref><refNFe>111</refNFe></NFref><NFref><refNFP><cUF>35</cUF><CPF>52998224725</CPF>"
               "<mod>04</mod><nNF>9</nNF></refNFP></NFref></ide>"),
     [](const TNFe& n) {
         ASSERT_EQ(n.Ide.NFref.Count(), 2);
         EXPECT_EQ(n.Ide.NFref.Items(0)->refNFe, "111");
         // The model passes through a number on its way to text, so "04" loses its zero. The first
         // reference has no refNFP, and its model must stay empty and not become "0".
         EXPECT_EQ(n.Ide.NFref.Items(1)->RefNFP.modelo, "4");
         EXPECT_EQ(n.Ide.NFref.Items(1)->RefNFP.CNPJCPF, "52998224725");
         EXPECT_EQ(n.Ide.NFref.Items(1)->RefNFP.nNF, 9);
         EXPECT_EQ(n.Ide.NFref.Items(0)->RefNFP.modelo, "");
     }},
    {"advance_payments_untrimmed",
     Documento("<ide><gPagAntecipado><refNFe> 1 </refNFe><refNFe>2</refNFe></gPagAntecipado></ide>"),
     [](const TNFe& n) {
         // The items come from the refNFe elements and not from the group, so one group with two
         // of them gives two items. The spaces around the value are kept.
         ASSERT_EQ(n.Ide.gPagAntecipado.Count(), 2);
         EXPECT_EQ(n.Ide.gPagAntecipado.Items(0)->refNFe, " 1 ");
     }},
    {"no_dest_is_a_non_contributor", Documento("<ide/>"),
     [](const TNFe& n) {
         EXPECT_EQ(n.Dest.indIEDest, inNaoContribuinte);
         EXPECT_EQ(n.Dest.CNPJCPF, "");
     }},
    {"address_defaults_and_CEP_digits",
     Documento("<emit><CPF>52998224725</CPF><enderEmit><CEP>01310-100</CEP></enderEmit></emit>"
               "<dest><CNPJ>11222333000181</CNPJ><enderDest><xLgr>R</xLgr><cPais>0</cPais></enderDest></dest>"
               "<entrega><xLgr>R</xLgr></entrega>"),
     [](const TNFe& n) {
         EXPECT_EQ(n.Emit.CNPJCPF, "52998224725");
         // Only the digits are kept and read as a whole number: "01310-100" becomes 01310100 and
         // is stored as 1310100, without the leading zero.
         EXPECT_EQ(n.Emit.EnderEmit.CEP, 1310100);
         EXPECT_EQ(n.Emit.EnderEmit.nro, "");
         EXPECT_EQ(n.Dest.CNPJCPF, "11222333000181");
         // A country code of 0 in the recipient's address is replaced by 1058 with the name
         // BRASIL. The delivery address gets no such default and stays at 0 with an empty name, as
         // checked below.
         EXPECT_EQ(n.Dest.EnderDest.cPais, 1058);
         EXPECT_EQ(n.Dest.EnderDest.xPais, "BRASIL");
         EXPECT_EQ(n.Entrega.cPais, 0);
         EXPECT_EQ(n.Entrega.xPais, "");
     }},
    {"autXML_items", Documento("<autXML><CNPJ>1</CNPJ></autXML><autXML><CPF>2</CPF></autXML>"),
     [](const TNFe& n) {
         ASSERT_EQ(n.autXML.Count(), 2);
         EXPECT_EQ(n.autXML.Items(1)->CNPJCPF, "2");
     }},
    // items and products
    {"items_numbered_in_document_order",
     Documento("<det nItem=\"5\"/><det nItem=\"7\"/><det nItem=\"9\"><infAdProd>x</infAdProd></det>"),
     [](const TNFe& n) {
         ASSERT_EQ(n.Det.Count(), 3);
         // Items are numbered by position and the nItem attribute is not used, so 5, 7 and 9
         // become 1, 2 and 3.
         EXPECT_EQ(Item(n, 0).Prod.nItem, 1);
         EXPECT_EQ(Item(n, 2).Prod.nItem, 3);
         EXPECT_EQ(Item(n, 2).infAdProd, "x");
     }},
    {"indEscala_ignores_case_and_qCom_rounds",
     Documento(Det("<indEscala>s</indEscala><qCom>1.23456</qCom><vUnCom>1.2345678901</vUnCom><CFOP>5102</CFOP>")),
     [](const TNFe& n) {
         EXPECT_EQ(Item(n).Prod.indEscala, ieRelevante);
         // Currency holds four decimals, so 1.23456 rounds to 1.2346. The unit price is a double
         // and keeps its ten decimals.
         EXPECT_EQ(Item(n).Prod.qCom, Currency(1.2346));
         EXPECT_DOUBLE_EQ(Item(n).Prod.vUnCom, 1.2345678901);
         EXPECT_EQ(Item(n).Prod.CFOP, "5102");
         EXPECT_EQ(Item(n).Prod.IndTot, itNaoSomaTotalNFe);
     }},
    {"version_3_keeps_indEscala_and_reads_no_gCred",
     Documento(Det("<indEscala>S</indEscala><gCred><cCredPresumido>X</cCredPresumido></gCred>"), "3.10"),
     [](const TNFe& n) {
         // Both fields need version 4. The same "S" that would give ieRelevante there is left
         // unread at 3.10, and the gCred group adds no item.
         EXPECT_EQ(Item(n).Prod.indEscala, ieNenhum);
         EXPECT_EQ(Item(n).Prod.CredPresumido.Count(), 0);
     }},
    {"gCred_items",
     Documento(Det("<gCred><cCredPresumido>X</cCredPresumido><pCredPresumido>1.5</pCredPresumido>"
                   "</gCred><gCred/><indTot>1</indTot>")),
     [](const TNFe& n) {
         // An empty gCred still counts as an item, so the list follows the elements in the
         // document and not their content.
         ASSERT_EQ(Item(n).Prod.CredPresumido.Count(), 2);
         EXPECT_EQ(Item(n).Prod.CredPresumido.Items(0)->cCredPresumido, "X");
         EXPECT_DOUBLE_EQ(Item(n).Prod.CredPresumido.Items(0)->pCredPresumido, 1.5);
         EXPECT_EQ(Item(n).Prod.IndTot, itSomaTotalNFe);
     }},
    {"returned_goods_observations_and_item_total",
     Documento("<det><impostoDevol><pDevol>50.00</pDevol><IPI><vIPIDevol>1.50</vIPIDevol></IPI></impostoDevol>"
               "<obsItem><obsCont xCampo=\"A\"><xTexto>B</xTexto></obsCont></obsItem><vItem>9.90</vItem>"
               "<DFeReferenciado><chaveAcesso>K</chaveAcesso><nItem>3</nItem></DFeReferenciado></det>"),
     [](const TNFe& n) {
         EXPECT_EQ(Item(n).pDevol, Currency(50));
         EXPECT_EQ(Item(n).vIPIDevol, Currency(1.5));
         EXPECT_EQ(Item(n).obsCont.xCampo, "A");
         EXPECT_EQ(Item(n).obsCont.xTexto, "B");
         EXPECT_EQ(Item(n).obsFisco.xTexto, "");
         EXPECT_EQ(Item(n).vItem, Currency(9.9));
         EXPECT_EQ(Item(n).DFeReferenciado.nItem, 3);
     }},
    // product special groups
    {"import_declarations",
     Documento(Det("<DI><nDI>1</nDI><tpViaTransp>07</tpViaTransp><CPF>52998224725</CPF><adi><nAdicao>1</nAdicao>"
                   "</adi><adi><nSeqAdic>2</nSeqAdic></adi></DI><DI><tpViaTransp>99</tpViaTransp><adi/><adi/></DI>")),
     [](const TNFe& n) {
         const TProd& p = Item(n).Prod;
         ASSERT_EQ(p.DI.Count(), 2);
         EXPECT_EQ(p.DI.Items(0)->tpViaTransp, tvRodoviaria);
         // The unknown code 99 falls back to tvMaritima without an error. The next check shows
         // that a CPF is stored in the field named CNPJ, as there is one field for both.
         EXPECT_EQ(p.DI.Items(1)->tpViaTransp, tvMaritima);
         EXPECT_EQ(p.DI.Items(0)->CNPJ, "52998224725");
         ASSERT_EQ(p.DI.Items(0)->adi.Count(), 2);
         EXPECT_EQ(p.DI.Items(0)->adi.Items(1)->nSeqAdi, 2);
         EXPECT_EQ(p.DI.Items(1)->adi.Count(), 2);
     }},
    {"vehicle_digits_and_fuel_groups",
     Documento(Det("<veicProd><anoMod>2024/2025</anoMod><cilin>1000</cilin></veicProd><comb><UFCons>SP</UFCons>"
                   "<ICMSCons><UFCons>RJ</UFCons></ICMSCons><origComb><cUFOrig>35</cUFOrig></origComb></comb>")),
     [](const TNFe& n) {
         const TProd& p = Item(n).Prod;
         // Everything but the digits is removed before the conversion, so "2024/2025" joins into
         // the single number 20242025.
         EXPECT_EQ(p.veicProd.anoMod, 20242025);
         EXPECT_EQ(p.veicProd.Cilin, "1000");
         // UFCons occurs both in comb and in the ICMSCons inside it. Each must be taken from the
         // direct children of its own group, or one state would overwrite the other.
         EXPECT_EQ(p.comb.UFcons, "SP");
         EXPECT_EQ(p.comb.ICMSCons.UFcons, "RJ");
         EXPECT_EQ(p.comb.encerrante.nBico, 0);
         ASSERT_EQ(p.comb.origComb.Count(), 1);
         EXPECT_EQ(p.comb.origComb.Items(0)->cUFOrig, 35);
     }},
    {"lots_medicines_weapons_export",
     Documento(Det("<rastro><nLote>L</nLote><qLote>1.5</qLote><dVal>2026-01-31</dVal></rastro><med><vPMC>9.99</vPMC>"
                   "</med><arma><nSerie>S</nSerie></arma><detExport><nDraw>D</nDraw><exportInd><nRE>R</nRE>"
                   "</exportInd></detExport><NVE>AA0001</NVE>")),
     [](const TNFe& n) {
         const TProd& p = Item(n).Prod;
         EXPECT_EQ(p.rastro.Items(0)->dVal, EncodeDate(2026, 1, 31));
         EXPECT_EQ(p.med.Items(0)->vPMC, Currency(9.99));
         EXPECT_EQ(p.arma.Items(0)->nSerie, "S");
         // nRE sits one level deeper in the document, inside exportInd, but is stored directly on
         // the export item.
         EXPECT_EQ(p.detExport.Items(0)->nRE, "R");
         EXPECT_EQ(p.NVE.Items(0)->NVE, "AA0001");
     }},
    // item taxes
    {"ICMSSN102", Documento(Det("", "<ICMS><ICMSSN102><orig>0</orig><CSOSN>102</CSOSN></ICMSSN102></ICMS>")),
     [](const TNFe& n) {
         const TICMS& i = Item(n).Imposto.ICMS;
         EXPECT_EQ(i.orig, oeNacional);
         EXPECT_EQ(i.CSOSN, csosn102);
         // This group carries a CSOSN and no CST, so the CST must end up as the explicit empty
         // value and not as a real code.
         EXPECT_EQ(i.CST, cstVazio);
         EXPECT_EQ(i.vBC, Currency(0));
     }},
    {"ICMSPart_10", Documento(Det("", "<ICMS><ICMSPart><CST>10</CST><UFST>RJ</UFST></ICMSPart></ICMS>")),
     [](const TNFe& n) {
         // The group decides what a code means. CST 10 inside ICMSPart is cstPart10, and 90 is
         // cstPart90 there but plain cst90 inside ICMS90. ICMSST likewise has its own values for
         // 41 and 60.
         EXPECT_EQ(Item(n).Imposto.ICMS.CST, cstPart10);
         EXPECT_EQ(Item(n).Imposto.ICMS.UFST, "RJ");
     }},
    {"ICMSPart_90", Documento(Det("", "<ICMS><ICMSPart><CST>90</CST></ICMSPart></ICMS>")),
     [](const TNFe& n) { EXPECT_EQ(Item(n).Imposto.ICMS.CST, cstPart90); }},
    {"ICMSST_41", Documento(Det("", "<ICMS><ICMSST><CST>41</CST></ICMSST></ICMS>")),
     [](const TNFe& n) { EXPECT_EQ(Item(n).Imposto.ICMS.CST, cstRep41); }},
    {"ICMSST_60", Documento(Det("", "<ICMS><ICMSST><CST>60</CST><vBCSTRet>1.00</vBCSTRet></ICMSST></ICMS>")),
     [](const TNFe& n) {
         EXPECT_EQ(Item(n).Imposto.ICMS.CST, cstRep60);
         EXPECT_EQ(Item(n).Imposto.ICMS.vBCSTRet, Currency(1));
     }},
    {"ICMS90_stays", Documento(Det("", "<ICMS><ICMS90><CST>90</CST></ICMS90></ICMS>")),
     [](const TNFe& n) { EXPECT_EQ(Item(n).Imposto.ICMS.CST, cst90); }},
    {"ICMS_unknown_group_keeps_constructor_values", Documento(Det("", "<ICMS><ICMS99><CST>90</CST></ICMS99></ICMS>")),
     [](const TNFe& n) { EXPECT_EQ(Item(n).Imposto.ICMS.CST, TICMS().CST); }},
    {"indDeduzDeson_and_motRedAdRem",
     Documento(Det("", "<ICMS><ICMS61><indDeduzDeson>1</indDeduzDeson><motRedAdRem>1</motRedAdRem></ICMS61></ICMS>")),
     [](const TNFe& n) {
         EXPECT_EQ(Item(n).Imposto.ICMS.indDeduzDeson, tieSim);
         EXPECT_EQ(Item(n).Imposto.ICMS.motRedAdRem, TICMS().motRedAdRem);
     }},
    {"IPI_CST_from_the_direction_exit", Documento("<ide><tpNF>1</tpNF></ide>" + Det("", "<IPI><cEnq>999</cEnq></IPI>")),
     [](const TNFe& n) {
         // With no IPINT inside, the CST is derived from tpNF, so ide has to be read before the
         // items. When IPINT is present, as in a later row, its own CST is used whatever the
         // direction.
         EXPECT_EQ(Item(n).Imposto.IPI.CST, ipi03);
         EXPECT_EQ(Item(n).Imposto.IPI.cEnq, "999");
     }},
    {"IPI_CST_from_the_direction_entry", Documento("<ide><tpNF>0</tpNF></ide>" + Det("", "<IPI/>")),
     [](const TNFe& n) { EXPECT_EQ(Item(n).Imposto.IPI.CST, ipi53); }},
    {"IPINT_in_an_exit", Documento("<ide><tpNF>1</tpNF></ide>" + Det("", "<IPI><IPINT><CST>53</CST></IPINT></IPI>")),
     [](const TNFe& n) { EXPECT_EQ(Item(n).Imposto.IPI.CST, ipi53); }},
    {"no_PIS_keeps_constructor_values",
     Documento(Det("", "<COFINS><COFINSOutr><CST>99</CST><vBC>2</vBC>"
                       "</COFINSOutr></COFINS>")),
     [](const TNFe& n) {
         // Comparing with a freshly built TPIS states that the field was not touched, without
         // tying the test to whichever value the constructor picks.
         EXPECT_EQ(Item(n).Imposto.PIS.CST, TPIS().CST);
         EXPECT_EQ(Item(n).Imposto.COFINS.CST, cof99);
         EXPECT_EQ(Item(n).Imposto.COFINS.vBC, Currency(2));
     }},
    // IS and IBS/CBS
    {"no_IBSCBS", Documento(Det("", "<vTotTrib>1</vTotTrib>")),
     [](const TNFe& n) { EXPECT_EQ(Item(n).Imposto.IBSCBS.CST, cstNenhum); }},
    {"IBSCBS_CST_without_gIBSCBS",
     Documento(Det("", "<IBSCBS><CST>000</CST><gTransfCred><vIBS>1.5</vIBS></gTransfCred></IBSCBS>")),
     [](const TNFe& n) {
         EXPECT_EQ(Item(n).Imposto.IBSCBS.CST, cst000);
         // gTransfCred hangs directly on IBSCBS, so it must be read even when the gIBSCBS group is
         // absent.
         EXPECT_DOUBLE_EQ(Item(n).Imposto.IBSCBS.gTransfCred.vIBS, 1.5);
         EXPECT_EQ(Item(n).Imposto.IBSCBS.gIBSCBS.vBC, 0);
     }},
    {"gIBSUF_rate_and_reduction",
     Documento(Det("", "<IBSCBS><CST>000</CST><gIBSCBS><gIBSUF><pIBSUF>0.1000</pIBSUF><gRed><pRedAliq>10</pRedAliq>"
                       "</gRed><vIBSUF>1.23</vIBSUF></gIBSUF></gIBSCBS></IBSCBS>")),
     [](const TNFe& n) {
         const TgIBSCBS& g = Item(n).Imposto.IBSCBS.gIBSCBS;
         EXPECT_DOUBLE_EQ(g.gIBSUF.pIBSUF, 0.1);
         EXPECT_DOUBLE_EQ(g.gIBSUF.vIBSUF, 1.23);
         EXPECT_DOUBLE_EQ(g.gIBSUF.gRed.pRedAliq, 10);
         // The reduction was given only for the state part. The municipal part has a gRed of its
         // own, which must not pick up the 10.
         EXPECT_EQ(g.gIBSMun.gRed.pRedAliq, 0);
     }},
    {"competApur_first_of_the_month",
     Documento(Det("", "<IBSCBS><CST>000</CST><gAjusteCompet><competApur>2026-03</competApur></gAjusteCompet>"
                       "</IBSCBS><IS><CSTIS>000</CSTIS><vIS>2.5</vIS></IS>")),
     [](const TNFe& n) {
         // The value holds only year and month, and the day is filled in as the first: "2026-03"
         // becomes 1 March 2026.
         EXPECT_EQ(Item(n).Imposto.IBSCBS.gAjusteCompet.competApur, EncodeDate(2026, 3, 1));
         EXPECT_DOUBLE_EQ(Item(n).Imposto.ISel.vIS, 2.5);
     }},
    // totals
    {"totals_version_4",
     Documento("<total><ICMSTot><vNF>1234.567</vNF></ICMSTot><ISSQNtot><vServ>1</vServ>"
               "</ISSQNtot></total>"),
     [](const TNFe& n) {
         EXPECT_EQ(n.Total.ICMSTot.vNF, Currency(1234.567));
         // At version 4 an absent cRegTrib is set to RTISSNenhum. At version 2 the field is not
         // visited at all and keeps its constructor value, as the next row checks.
         EXPECT_EQ(n.Total.ISSQNtot.cRegTrib, RTISSNenhum);
         EXPECT_EQ(n.Total.vNFTot, 0);
         EXPECT_EQ(n.Total.IBSCBSTot.vBCIBSCBS, 0);
     }},
    {"totals_version_2_leave_gated_fields",
     Documento("<total><ISSQNtot><vServ>1</vServ><vOutro>5</vOutro></ISSQNtot><vNFTot>9.5</vNFTot></total>", "2.00"),
     [](const TNFe& n) {
         EXPECT_EQ(n.Total.ISSQNtot.vServ, Currency(1));
         EXPECT_EQ(n.Total.ISSQNtot.vOutro, Currency(0));
         EXPECT_EQ(n.Total.ISSQNtot.cRegTrib, TISSQNtot().cRegTrib);
         // vNFTot has no version gate, so it is read at 2.00 although vOutro of the ISSQN totals
         // is skipped in the same document.
         EXPECT_DOUBLE_EQ(n.Total.vNFTot, 9.5);
     }},
    // transport, billing and payment
    {"payment_with_change_and_card",
     Documento("<pag><detPag><tPag>01</tPag><vPag>10.00</vPag></detPag><detPag><card><tBand>02</tBand></card>"
               "</detPag><vTroco>2.50</vTroco></pag>"),
     [](const TNFe& n) {
         ASSERT_EQ(n.pag.Count(), 2);
         EXPECT_EQ(n.pag.Items(0)->vPag, Currency(10));
         EXPECT_EQ(n.pag.Items(0)->indPag, ipNenhum);
         // A payment without a card group gets bcNenhuma. The second payment is checked by
         // converting its brand back to a code and comparing that with "02".
         EXPECT_EQ(n.pag.Items(0)->tBand, bcNenhuma);
         EXPECT_EQ(pcnConversao::SameCode(BandeiraCartaoToStr(n.pag.Items(1)->tBand), "02"), true);
         EXPECT_EQ(n.pag.vTroco, Currency(2.5));
     }},
    {"version_3_payments_directly_under_infNFe",
     Documento("<pag><tPag>01</tPag></pag><pag><tPag>03</tPag></pag>", "3.10"),
     [](const TNFe& n) {
         // Before version 4 each pag element is itself one payment, so two of them give two items
         // with no detPag in between.
         EXPECT_EQ(n.pag.Count(), 2);
         EXPECT_EQ(n.pag.vTroco, Currency(0));
     }},
    {"billing_without_fat_and_volumes_with_seals",
     Documento("<transp><vol><qVol>2</qVol><lacres><nLacre>A</nLacre></lacres><lacres><nLacre>B</nLacre></lacres>"
               "</vol><vol/></transp><cobr><dup><nDup>001</nDup><dVenc>2025-04-01</dVenc></dup></cobr>"),
     [](const TNFe& n) {
         // The empty vol still makes a volume, and the seals belong to the first one only. The
         // invoice row dup is read even though fat is missing, whose fields stay empty.
         ASSERT_EQ(n.Transp.Vol.Count(), 2);
         ASSERT_EQ(n.Transp.Vol.Items(0)->Lacres.Count(), 2);
         EXPECT_EQ(n.Transp.Vol.Items(0)->Lacres.Items(1)->nLacre, "B");
         EXPECT_EQ(n.Cobr.Dup.Items(0)->dVenc, EncodeDate(2025, 4, 1));
         EXPECT_EQ(n.Cobr.Fat.nFat, "");
     }},
    // additional groups
    {"observations_sugar_cane_and_transit_guide",
     Documento("<infAdic><obsCont xCampo=\"Pedido\"><xTexto>123</xTexto></obsCont><obsCont><xTexto>x</xTexto>"
               "</obsCont></infAdic><cana><forDia dia=\"1\"><qtde>10.1234567890</qtde></forDia><forDia dia=\"2\"/>"
               "<forDia dia=\"3\"/></cana><agropecuario><guiaTransito><nGuia>000123</nGuia></guiaTransito>"
               "</agropecuario>"),
     [](const TNFe& n) {
         ASSERT_EQ(n.InfAdic.obsCont.Count(), 2);
         EXPECT_EQ(n.InfAdic.obsCont.Items(0)->xCampo, "Pedido");
         // A missing xCampo attribute reads as an empty string. A forDia without its dia attribute
         // is different and raises a conversion error.
         EXPECT_EQ(n.InfAdic.obsCont.Items(1)->xCampo, "");
         ASSERT_EQ(n.cana.fordia.Count(), 3);
         EXPECT_EQ(n.cana.fordia.Items(2)->dia, 3);
         // The ten decimals are rounded to the four that Currency holds, so 10.1234567890 becomes
         // 10.1235.
         EXPECT_EQ(n.cana.fordia.Items(0)->qtde, Currency(10.1235));
         // The guide number goes through a number and loses its leading zeros, so "000123" is kept
         // as "123". An absent tpGuia gives tpgNenhum, while an unknown one such as "x" raises.
         EXPECT_EQ(n.agropecuario.guiaTransito.nGuia, "123");
         EXPECT_EQ(n.agropecuario.guiaTransito.tpGuia, tpgNenhum);
     }},
};

INSTANTIATE_TEST_SUITE_P(Casos, NFeReaderGroups, ::testing::ValuesIn(kCasosLeitura),
                         [](const ::testing::TestParamInfo<TCasoLeitura>& i) { return std::string(i.param.nome); });

}  // namespace
