// The text XML tools: the generator's fields and groups, the reader's
// extraction, fields and attributes, the escaping filter, the signature
// block and the authorised-note wrapper.

#include "platform/uDateUtils.h"
#include "platform/uFiles.h"
#include "platform/uSysUtils.h"

#include "nfe/xml/text/pcnAuxiliar.h"
#include "nfe/xml/text/pcnGerador.h"
#include "nfe/xml/text/pcnLeitor.h"
#include "nfe/xml/text/pcnSignatureGerador.h"

#include "tests/support/nfe/uNFeCorpus.h"
#include "tests/support/uTestSupport.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

// ------------------------------------------------------------ generator

struct TCasoCampo {
    // This reaches gtest as the last part of the test name, so it must be unique in the table and
    // hold only ASCII letters, digits and underscores.
    const char* nome;
    // Runs on a generator made for this case alone, so an option changed here cannot reach the
    // next case. It runs after the test has set its alert format and may replace it, as
    // group_path_in_alerts does.
    std::function<void(TGerador&)> escrever;
    const char* xml;
    // The alerts in the order they were raised, joined with " / ". An empty string expects a clean
    // list, so a case that raises an alert must spell it out.
    const char* alertas;
};

class TextGeneratorFields : public ::testing::TestWithParam<TCasoCampo> {};

// Runs the case's writer, then compares the text built and the alerts collected. Both are compared
// for each case, because a bad value is usually still written and is reported through the list
// alone.
TEST_P(TextGeneratorFields, WritesAndAlerts)
{
    TGerador g;
    // Short format, so that the expected strings in the table hold just the id, the tag and the
    // message. The default wording is checked in DeclarationIndentationAndDefaultAlert.
    g.Opcoes.FormatoAlerta = "%ID% %TAG% %MSG%";
    GetParam().escrever(g);
    EXPECT_EQ(g.ArquivoFormatoXML, GetParam().xml);
    std::string alertas;
    for (int i = 0; i < g.ListaDeAlertas.Count(); ++i) alertas += (i ? " / " : "") + g.ListaDeAlertas[i];
    EXPECT_EQ(alertas, GetParam().alertas);
}

// One character more than the maximum of 999 used by TooLongValueKeepsTheFieldAndNamesTheValue, so
// it is the shortest value that breaks that limit.
const std::string kMil(1000, 'A');

// The arguments of wCampo read as kind, alert id, tag, minimum length, maximum length, occurrence
// and value. Occurrence 1 writes the field even when empty or zero, 0 leaves out an empty or zero
// one, and -1 writes nothing and raises no alert, even for a value shorter than the minimum.
const TCasoCampo kCasosCampo[] = {
    {"required_empty_with_min_0_long_form",
     [](TGerador& g) {
         // Turned off, an empty field gets a start and an end tag; the next case leaves the option
         // alone and gets the self-closed form. The minimum of 0 is what keeps the alert away
         // here, since the next case asks for 1 and is told that no value was given.
         g.Opcoes.TagVaziaNoFormatoResumido = false;
         g.wCampo(tcStr, "XS17", "DigestValue", 0, 999, 1, std::string());
     },
     "<DigestValue></DigestValue>", ""},
    {"required_empty_with_min_1_self_closed",
     [](TGerador& g) { g.wCampo(tcStr, "A01", "xNome", 1, 60, 1, std::string()); }, "<xNome/>",
     "A01 xNome Nenhum valor informado"},
    {"tcDe2_zero_optional", [](TGerador& g) { g.wCampo(tcDe2, "V", "vDesc", 1, 15, 0, 0.0); }, "", ""},
    {"tcDe2_zero_required", [](TGerador& g) { g.wCampo(tcDe2, "V", "vDesc", 1, 15, 1, 0.0); }, "<vDesc>0.00</vDesc>",
     ""},
    {"tcDe2_zero_required_without_decimals",
     [](TGerador& g) {
         // Drops the decimals of a zero amount: the case above writes 0.00 for the same call, this
         // one 0. The field stays, because its occurrence is 1.
         g.Opcoes.SuprimirDecimais = true;
         g.wCampo(tcDe2, "V", "vDesc", 1, 15, 1, 0.0);
     },
     "<vDesc>0</vDesc>", ""},
    {"tcDe4_with_comma",
     [](TGerador& g) {
         // Two steps show in the result: 1.23456 is rounded to four decimals, 1.2346, and the
         // point is then given as the chosen character, 1,2346.
         g.Opcoes.DecimalChar = ',';
         g.wCampo(tcDe4, "V", "q", 1, 15, 1, 1.23456);
     },
     "<q>1,2346</q>", ""},
    {"tcDe2_not_a_number", [](TGerador& g) { g.wCampo(tcDe3, "V", "q", 1, 15, 1, std::string("x")); }, "<q>0.00</q>",
     ""},
    {"tcInt_padded", [](TGerador& g) { g.wCampo(tcInt, "N", "n", 3, 9, 1, 7); }, "<n>007</n>", ""},
    {"tcInt_not_a_number", [](TGerador& g) { g.wCampo(tcInt, "N", "n", 3, 9, 1, std::string("abc")); }, "<n>000</n>",
     ""},
    {"negative_occurrence_does_nothing", [](TGerador& g) { g.wCampo(tcStr, "X", "x", 5, 9, -1, std::string("a")); }, "",
     ""},
    {"tcEsp_not_digits", [](TGerador& g) { g.wCampo(tcEsp, "E", "cEAN", 0, 14, 1, std::string("12a")); },
     "<cEAN>12a</cEAN>", "E cEAN Conteúdo inválido"},
    {"too_short_with_value", [](TGerador& g) { g.wCampo(tcStr, "S", "UF", 2, 2, 1, std::string("S")); }, "<UF>S</UF>",
     "S UF Tamanho menor que o mínimo permitido [S]"},
    {"dates_and_times",
     [](TGerador& g) {
         // One instant goes through several date kinds, so the differences in the output come from
         // the kind alone: year first with dashes, the same with T and the time, bare digits, and
         // day first with slashes for tcDatVcto.
         const TDateTime d = EncodeDateTime(2025, 3, 14, 10, 30, 15, 0);
         g.wCampo(tcDat, "D", "d", 10, 10, 1, Variant::FromDateTime(d));
         g.wCampo(tcDatHor, "D", "dh", 19, 19, 1, Variant::FromDateTime(d));
         g.wCampo(tcDatHorCFe, "D", "c", 14, 14, 1, Variant::FromDateTime(d));
         // A time of zero counts as empty, and with occurrence 0 it is left out. That is why the
         // expected text goes straight from c to v with no h between them.
         g.wCampo(tcHor, "D", "h", 8, 8, 0, Variant::FromDateTime(0));
         g.wCampo(tcDatVcto, "D", "v", 10, 10, 0, Variant::FromDateTime(d));
     },
     "<d>2025-03-14</d><dh>2025-03-14T10:30:15</dh><c>20250314103015</c><v>14/03/2025</v>", ""},
    {"filtered_and_escaped", [](TGerador& g) { g.wCampo(tcStr, "X", "x", 0, 60, 1, std::string("Pão & <Cia>")); },
     "<x>Pao &amp; &lt;Cia&gt;</x>", ""},
    {"attribute",
     [](TGerador& g) { g.wCampo(tcStr, "X", "obsCont", 0, 60, 1, std::string("v"), "", true, "xCampo=\"a\""); },
     "<obsCont xCampo=\"a\">v</obsCont>", ""},
    {"CNPJ_CPF_checks",
     [](TGerador& g) {
         // The dots and the dash are removed first, and the number of digits left picks the tag:
         // 11 give CPF, 14 give CNPJ.
         g.wCampoCNPJCPF("C02", "C02a", "529.982.247-25");
         // The check digits should be 81 for this base, so 00 raises the alert. The field is
         // written all the same.
         g.wCampoCNPJCPF("C02", "C02a", "11222333000100");
     },
     "<CPF>52998224725</CPF><CNPJ>11222333000100</CNPJ>", "C02 CNPJ Conteúdo inválido"},
    {"group_path_in_alerts",
     [](TGerador& g) {
         // Replaces the format set by the test, because this case looks at the path of open groups
         // that goes into the alert.
         g.Opcoes.FormatoAlerta = "%TAGNIVEL%|%MSG%";
         g.wGrupo("pag", "YA01");
         g.wGrupo("detPag", "YA01a");
         g.wGrupo("card", "YA04");
         g.wGrupo("/card");
         g.wGrupo("/detPag");
         // Raised when card and detPag are already closed and pag is still open, so the path must
         // have shrunk back to pag. A path that only grew would still name the inner groups.
         g.wAlerta("X", "x", "", "depois");
         g.wGrupo("/pag");
     },
     "<pag><detPag><card></card></detPag></pag>", "<pag>|depois"},
};

// The suffix comes from the case, as in Casos/TextGeneratorFields.WritesAndAlerts/tcInt_padded.
// Without the function gtest would number the cases, and a failure would have to be counted out in
// the table.
INSTANTIATE_TEST_SUITE_P(Casos, TextGeneratorFields, ::testing::ValuesIn(kCasosCampo),
                         [](const ::testing::TestParamInfo<TCasoCampo>& i) { return std::string(i.param.nome); });

// The length limit is reported and not enforced: the 1000 characters stand uncut in the field, and
// the alert repeats them in full between brackets.
TEST(TextGenerator, TooLongValueKeepsTheFieldAndNamesTheValue)
{
    TGerador g;
    g.Opcoes.FormatoAlerta = "%MSG%";
    g.wCampo(tcStr, "X", "t", 0, 999, 1, kMil, "", false);
    EXPECT_EQ(g.ArquivoFormatoXML, "<t>" + kMil + "</t>");
    ASSERT_EQ(g.ListaDeAlertas.Count(), 1);
    EXPECT_EQ(g.ListaDeAlertas[0], "Tamanho maior que o máximo permitido [" + kMil + "]");
}

TEST(TextGenerator, DeclarationIndentationAndDefaultAlert)
{
    TGerador g;
    g.Opcoes.IdentarXML = true;
    // The declaration is opened and has no closing call, so it must not add a level. If it did, a
    // would be indented; instead it starts at the margin and b sits three spaces in.
    g.wGrupo("?xml version=\"1.0\" encoding=\"UTF-8\"?", "", false);
    EXPECT_EQ(g.Opcoes.NivelIdentacao(), 0);
    g.wGrupo("a", "A01");
    g.wCampo(tcStr, "A02", "b", 1, 5, 1, std::string());
    g.wGrupo("/a");
    EXPECT_EQ(g.ArquivoFormatoXML, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<a>\r\n   <b/>\r\n</a>\r\n");
    EXPECT_EQ(g.IDNivel, "");

    // A second generator with its options untouched, so the whole default alert is compared, from
    // the group path to the final full stop.
    TGerador h;
    h.wGrupo("a", "A01");
    h.wCampo(tcStr, "A02", "b", 1, 5, 1, std::string());
    ASSERT_EQ(h.ListaDeAlertas.Count(), 1);
    EXPECT_EQ(h.ListaDeAlertas[0], "TAG:<a> ID:A02/b() - Nenhum valor informado.");
}

TEST(TextGenerator, SavesInTheAnsiCodePage)
{
    TGerador g;
    g.wTexto("<x>ção</x>");
    TTempFolder pasta;
    const std::string arquivo = pasta.File("gerador.xml");
    EXPECT_TRUE(g.SalvarArquivo(arquivo));
    // The text is UTF-8 in memory and is saved with one byte for each accented letter: ç becomes
    // E7 and ã becomes E3. A line break that was not in the text ends the file.
    EXPECT_EQ(ReadFileBytes(arquivo), "<x>\xE7\xE3o</x>\r\n");
}

// ------------------------------------------------------------ reader

const std::string kRetorno =
    "<retConsReciNFe><protNFe versao=\"4.00\"><infProt><chNFe>111</chNFe><nProt>9</nProt></infProt></protNFe>"
    "<protNFe versao=\"4.00\"><infProt><chNFe>222</chNFe><dhRecbto tz=\"x\">2025-03-14T10:30:17-03:00</dhRecbto>"
    "<nProt>135</nProt><xMotivo>Autorizado &amp; ok &#39;x&#39; &apos;y&apos; &#x41;</xMotivo><vNF>12,50</vNF>"
    "<cStat>100</cStat></infProt></protNFe></retConsReciNFe>";

TEST(TextReader, ExtractsGroupsByItem)
{
    TLeitor l;
    l.Arquivo = kRetorno;
    // The last argument chooses which of the groups with the same tag to take, counted from 1. The
    // call also leaves the group in Grupo, which is where rCampo then searches; that is why the
    // next line finds 222 and not the 111 of the first protocol.
    EXPECT_NE(l.rExtrai(1, "protNFe", "", 2), "");
    EXPECT_EQ(l.rCampo(tcStr, "chNFe").AsString(), "222");
    EXPECT_EQ(l.Grupo.rfind("<protNFe versao=\"4.00\">", 0), 0u);
    // The closing tag is 10 characters long, so this and the line before show that the group keeps
    // both of its own tags, attributes included.
    EXPECT_EQ(l.Grupo.substr(l.Grupo.size() - 10), "</protNFe>");
    EXPECT_EQ(l.rExtrai(1, "protNFe", "", 1).find("<chNFe>111</chNFe>") != std::string::npos, true);
    EXPECT_EQ(l.rExtrai(1, "protNFe", "", 3), "");
    // A failed extraction empties Grupo as well. If the old group stayed, later field reads would
    // silently return values of the item before.
    EXPECT_EQ(l.Grupo, "");
    // The first argument has an upper limit, and passing it is an exception, unlike an item that
    // does not exist, which gives an empty text.
    EXPECT_THROW(l.rExtrai(11, "protNFe"), std::exception);
}

TEST(TextReader, FieldsByKind)
{
    TLeitor l;
    l.Arquivo = kRetorno;
    // The return value is not needed; the call is made to fill Grupo with the second protocol,
    // which the rows below read.
    l.rExtrai(1, "protNFe", "", 2);
    struct {
        const char* nome;
        // The functions hold l by reference, so they read whatever Grupo has when they run. The
        // loop must therefore finish before Grupo is replaced further down.
        std::function<void()> conferir;
    } casos[] = {
        {"attribute on the start tag",
         [&] { EXPECT_EQ(l.rCampo(tcDatHor, "dhRecbto").AsDouble(), EncodeDateTime(2025, 3, 14, 10, 30, 17, 0)); }},
        {"case of the tag", [&] { EXPECT_EQ(l.rCampo(tcStr, "NPROT").AsString(), "135"); }},
        {"entities", [&] { EXPECT_EQ(l.rCampo(tcStr, "xMotivo").AsString(), "Autorizado & ok 'x' &apos;y&apos; A"); }},
        {"no decoding",
         [&] {
             // tcEsp returns the text as it stands in the XML. The row above reads the same field
             // as tcStr, which decodes the ampersand and the decimal and hexadecimal entities but
             // leaves apos as written.
             EXPECT_EQ(l.rCampo(tcEsp, "xMotivo").AsString(), "Autorizado &amp; ok &#39;x&#39; &apos;y&apos; &#x41;");
         }},
        {"decimal with comma", [&] { EXPECT_DOUBLE_EQ(l.rCampo(tcDe2, "vNF").AsDouble(), 12.5); }},
        {"integer", [&] { EXPECT_EQ(l.rCampo(tcInt, "cStat").AsInteger(), 100); }},
        {"stop tag before the field", [&] { EXPECT_EQ(l.rCampo(tcStr, "cStat", "nProt").AsString(), ""); }},
        {"missing field", [&] { EXPECT_EQ(l.rCampo(tcStr, "digVal").AsString(), ""); }},
        {"empty date", [&] { EXPECT_EQ(l.rCampo(tcDat, "dEmi").AsInteger(), 0); }},
        {"unsupported kind",
         [&] {
             // Caught by hand because the message is checked too: it must name the tag and show
             // the content, 100. ADD_FAILURE covers the case in which nothing is thrown.
             try {
                 l.rCampo(tcBool, "cStat");
                 ADD_FAILURE();
             } catch (const std::exception& e) {
                 EXPECT_STREQ(e.what(), "Tag <cStat> com conteúdo inválido. 100");
             }
         }},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        c.conferir();
    }

    l.Grupo = "<a><v>1234</v><d>14/03/2025 10:30:15</d><c>20250314</c><h>103015</h></a>";
    // Amounts without a separator now take their last digits as decimals: tcDe2 reads 1234 as
    // 12.34.
    l.FloatIsIntString = true;
    EXPECT_DOUBLE_EQ(l.rCampo(tcDe2, "v").AsDouble(), 12.34);
    // The day-first form with slashes is accepted as well as the year-first form with T read
    // earlier.
    EXPECT_DOUBLE_EQ(l.rCampo(tcDatHor, "d").AsDouble(), EncodeDateTime(2025, 3, 14, 10, 30, 15, 0));
    EXPECT_EQ(l.rCampo(tcDatCFe, "c").AsDateTime(), EncodeDate(2025, 3, 14));
    // A TDateTime counts in days, so a time is a fraction that rounding can disturb. The margin of
    // 1e-9 of a day is under a tenth of a millisecond.
    EXPECT_NEAR(l.rCampo(tcHorCFe, "h").AsDateTime(), EncodeTime(10, 30, 15, 0), 1e-9);
}

TEST(TextReader, AttributesAndDocumentNumbers)
{
    TLeitor l;
    l.Grupo = "<Signature><SignedInfo><Reference URI=\"#NFe35&amp;1\"><Transforms/></Reference>"
              "<Reference URI='#outra'/></SignedInfo></Signature><dest><CNPJ></CNPJ><CPF>52998224725</CPF></dest>";
    EXPECT_EQ(l.rAtributo("Reference URI=").AsString(), "#NFe35&1");
    // The second argument says where to start. It includes the single quote, which matches just
    // the second Reference; a plain search for URI would meet the first one.
    EXPECT_EQ(l.rAtributo("URI", "Reference URI='").AsString(), "#outra");
    EXPECT_EQ(l.rAtributo("").AsString(), "");
    // The CNPJ element is present but empty, so the reader goes on to CPF instead of returning the
    // empty text.
    EXPECT_EQ(l.rCampoCNPJCPF(), "52998224725");
    // Positions count from 1, and 0 means not found or an empty search text. In xabyab the pair ab
    // starts at 2 and at 5, and the last one is wanted.
    EXPECT_EQ(TLeitor::PosLast("ab", "xabyab"), 5);
    EXPECT_EQ(TLeitor::PosLast("", "x"), 0);
    l.GroupStore();
    l.Grupo = "outro";
    l.GroupRestore();
    EXPECT_EQ(l.Grupo.rfind("<Signature>", 0), 0u);
    l.Arquivo = "arquivo";
    // The restore above used up the stored group. With none left, this one falls back to the whole
    // of Arquivo.
    l.GroupRestore();
    EXPECT_EQ(l.Grupo, "arquivo");
}

TEST(TextReader, LoadsFilesByTheirSignatureBytes)
{
    struct {
        const char* nome;
        // The utf16 row gives its length because the text is full of zero bytes, and the first
        // would end it. The mark takes 2 bytes and the 13 characters 2 each, 28 in all.
        std::string bytes;
    } casos[] = {
        {"utf8.xml", "\xEF\xBB\xBF<a>ç</a>\n<b/>"},
        {"ansi.xml", "<a>\xE7</a>\r\n<b/>"},
        {"utf16.xml", std::string("\xFF\xFE<\0a\0>\0\xE7\0<\0/\0a\0>\0\n\0<\0b\0/\0>\0", 28)},
    };
    TTempFolder pasta;
    for (const auto& c : casos) {
        const std::string arquivo = pasta.File(c.nome);
        WriteFileBytes(arquivo, c.bytes);
        TLeitor l;
        EXPECT_TRUE(l.CarregarArquivo(arquivo));
        // The three files must end as one and the same text: UTF-8 in memory without the leading
        // mark, and CR LF after each line, even the last, which has no break in the files.
        EXPECT_EQ(l.Arquivo, "<a>ç</a>\r\n<b/>\r\n") << c.nome;
    }
}

// ------------------------------------------------------------ text utilities

TEST(TextUtilities, FilterEscapesAndReplacesLineBreaks)
{
    struct {
        const char* entrada;
        bool espacos, acentos, quebras;
        // The text put in place of a line break. CR LF counts as one break, so the first row gets
        // a single semicolon between B and C, and an empty text joins the lines.
        const char* quebra;
        const char* saida;
    } casos[] = {
        {"A & B\r\nC\rD\nE", true, true, true, ";", "A &amp; B;C;D;E"},
        {"  Ação   \"x\" 'y' <z>  ", true, true, true, ";", "Acao &quot;x&quot; &#39;y&#39; &lt;z&gt;"},
        {"Ação  €", false, false, false, ";", "Ação  €"},
        {"a\tb", true, true, true, ";", "a b"},
        {"a\nb", true, true, true, "", "ab"},
        {"a\nb", true, true, true, "\n", "a\nb"},
        {"ǅx", false, false, false, ";", "x"},
    };
    // The rows with the flags off still lose a character: ǅ disappears, while the accents, the
    // double space and € are kept.
    for (const auto& c : casos)
        EXPECT_EQ(pcnAuxiliar::FiltrarTextoXML(c.espacos, c.entrada, c.acentos, c.quebras, c.quebra), c.saida)
            << c.entrada;
}

TEST(TextUtilities, DocumentNumbersAndPositions)
{
    struct {
        const char* numero;
        // Each number goes through both validators, so a valid CPF must also fail as a CNPJ and
        // the reverse. Repeated digits such as 11111111111 satisfy the check-digit sums and have
        // to be refused separately.
        bool cnpj, cpf;
    } casos[] = {
        {"11222333000181", true, false}, {"11222333000180", false, false}, {"00000000000000", false, false},
        {"52998224725", false, true},    {"52998224724", false, false},    {"11111111111", false, false},
        {"1122233300018", false, false}, {"12ABC34501DE35", true, false},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(pcnAuxiliar::ValidarCNPJ(c.numero), c.cnpj) << c.numero;
        EXPECT_EQ(pcnAuxiliar::ValidarCPF(c.numero), c.cpf) << c.numero;
    }
    EXPECT_TRUE(pcnAuxiliar::ValidarNumeros("0123"));
    EXPECT_FALSE(pcnAuxiliar::ValidarNumeros(""));
    EXPECT_FALSE(pcnAuxiliar::ValidarNumeros("1a"));
    EXPECT_EQ(pcnAuxiliar::RetornarPosEx("ab", "abxab", 1), 1);
    // Positions count from 1 and the search includes the starting one. From 2, the ab at 1 is
    // already behind, so the next is at 4.
    EXPECT_EQ(pcnAuxiliar::RetornarPosEx("ab", "abxab", 2), 4);
    EXPECT_EQ(pcnAuxiliar::RetornarPosEx("zz", "abxab", 1), 0);
}

// ------------------------------------------------------------ signature block

TEST(SignatureBlock, WritesEveryElementAndKeepsEarlierAlerts)
{
    // Without any value the block still has its elements and reports success, with the reference
    // address as an empty attribute.
    TSignature vazia;
    TGerador g;
    EXPECT_TRUE(GerarXML(vazia, g));
    EXPECT_EQ(g.ArquivoFormatoXML,
              "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo><CanonicalizationMethod "
              "Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/><SignatureMethod "
              "Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"/><Reference URI=\"\"><Transforms><Transform "
              "Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/><Transform "
              "Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/></Transforms><DigestMethod "
              "Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"/><DigestValue></DigestValue></Reference>"
              "</SignedInfo><SignatureValue></SignatureValue><KeyInfo><X509Data><X509Certificate></X509Certificate>"
              "</X509Data></KeyInfo></Signature>");

    TSignature s;
    s.URI = "#NFe35";
    s.DigestValue = "DV";
    s.SignatureValue = "SV";
    // Long enough to raise an alert, which turns the result to false. The certificate must still
    // be written whole, because a shortened one could not be decoded.
    s.X509Certificate = std::string(1200, 'C');
    EXPECT_FALSE(GerarXML(s, g));
    EXPECT_NE(g.ArquivoFormatoXML.find("<X509Certificate>" + s.X509Certificate + "</X509Certificate>"),
              std::string::npos);
    s.X509Certificate = "C";
    EXPECT_FALSE(GerarXML(s, g));  // the alert of the call before still counts
    // The result depends on the list and not on this call alone, so a generator used again has to
    // be cleared first. After that the same signature gives true.
    g.ListaDeAlertas.Clear();
    EXPECT_TRUE(GerarXML(s, g));
    EXPECT_NE(g.ArquivoFormatoXML.find("<Reference URI=\"#NFe35\">"), std::string::npos);
}

// ------------------------------------------------------------ authorised-note wrapper

const char* const kChave = "35250311222333000181650010000047261400151959";

// Builds a reply protocol for kChave. The number goes in twice, as nProt and, after the letters
// ID, as the Id of infProt.
std::string ProtNFe(const std::string& nProt)
{
    // Starting from a std::string is what makes the plus signs join text; two literals or a
    // literal and a pointer cannot be added that way.
    return std::string("<protNFe versao=\"4.00\"><infProt Id=\"ID") + nProt +
           "\"><tpAmb>1</tpAmb><verAplic>SP_NFCE_PL_009_V400"
           "</verAplic><chNFe>" +
           kChave + "</chNFe><dhRecbto>2025-03-14T10:30:17-03:00</dhRecbto><nProt>" + nProt +
           "</nProt><digVal>o3elewNMc2EpHpV19SNzGZezF8w=</digVal><cStat>100</cStat><xMotivo>Autorizado o uso da NF-e"
           "</xMotivo></infProt></protNFe>";
}

TEST(AuthorisedNoteWrapper, FromAReplyProtocolValidates)
{
    REQUIRE_OFFICIAL_DATA();
    TTerminalSaoPaulo fuso;
    TNFe nfe;
    auto writer = CriarWriterNFCe(nfe);
    const std::string nota = GerarNFCeAssinada(nfe, *writer, CenarioCorpus("nfce-normal"));

    TProcNFe p;
    p.Versao = "4.00";
    // The note comes with its own declaration on purpose. The wrapper writes one at the very
    // start, and a second inside the document would make it ill-formed.
    p.XML_NFe = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + nota;
    p.XML_prot = ProtNFe("135250001234567");
    TGerador g;
    EXPECT_TRUE(GerarXML(p, g));
    const std::string& xml = g.ArquivoFormatoXML;
    // Searching backwards from position 0 can match only at the start, so this compares the
    // beginning and leaves the rest of the text free.
    EXPECT_EQ(xml.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc versao=\"4.00\" "
                        "xmlns=\"http://www.portalfiscal.inf.br/nfe\"><NFe xmlns",
                        0),
              0u);
    // Starting at 5 steps over the opening of the first declaration, so a hit would be a second
    // one.
    EXPECT_EQ(xml.find("<?xml", 5), std::string::npos);
    std::string erros;
    // Gathers the schema errors into one text, so a failure shows them together.
    for (const std::string& e : ErrosXsd(xml, ArquivoXsdNFe("procNFe_v4.00.xsd"))) erros += e + "\n";
    EXPECT_EQ(erros, "");
    const std::string pasta = ArtifactDir() + "nfe/";
    ForceDirectories(pasta);
    WriteFileBytes(pasta + "nfeproc-tprocnfe.xml", xml);
}

TEST(AuthorisedNoteWrapper, FromThePropertiesAndTheFiles)
{
    // The dates set below carry no zone, yet the expected texts end in -03:00. They depend on the
    // terminal being in São Paulo, so this object must live until the end of the test.
    TTerminalSaoPaulo fuso;
    TTempFolder temp;
    const std::string pasta = temp.Path();
    const std::string nota = std::string("<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe Id=\"NFe") +
                             kChave + "\" versao=\"4.00\"/></NFe>";
    WriteFileBytes(pasta + "nota.xml", "<?xml version=\"1.0\"?>\r\n" + nota + "\r\n");
    // Shared start of the expected wrappers. It uses the bare note, so the declaration and line
    // breaks that the file has around it must have been removed.
    const std::string corpo = "<nfeProc versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">" + nota;

    struct {
        const char* nome;
        // Sets up one wrapper. The files are written after the table is built, which works because
        // these functions only run in the loop.
        std::function<void(TProcNFe&)> preparar;
        // True means that no alert was raised, not that something was written:
        // both_replies_read_nothing gives true and an empty text.
        bool resultado;
        std::string xml;  // empty: nothing written
        const char* alertas;
    } casos[] = {
        {"properties_plain_protocol_number",
         [&](TProcNFe& p) {
             p.PathNFe = pasta + "nota.xml";
             p.nProt = "135";
             p.tpAmb = taHomologacao;
             p.verAplic = "SP_NFCE";
             p.dhRecbto = EncodeDateTime(2025, 3, 14, 10, 30, 17, 0);
             p.cStat = 100;
             p.xMotivo = "Autorizado";
         },
         true,
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + corpo +
             "<protNFe versao=\"4.00\"><infProt Id=\"ID135\">"
             "<tpAmb>2</tpAmb><verAplic>SP_NFCE</verAplic><chNFe>" +
             kChave +
             "</chNFe><dhRecbto>2025-03-14T10:30:17-03:00"
             "</dhRecbto><nProt>135</nProt><digVal></digVal><cStat>100</cStat><xMotivo>Autorizado</xMotivo><cMsg>0</cMsg>"
             "<xMsg></xMsg></infProt></protNFe></nfeProc>",
         ""},
        {"properties_ID_kept_and_old_layout_without_offset",
         [&](TProcNFe& p) {
             p.PathNFe = pasta + "nota.xml";
             // The number already starts with ID, so the prefix is not added again in the Id, and
             // nProt keeps it as given.
             p.nProt = "ID135";
             // Replaces the 4.00 set by the loop. With this layout the receipt time is written
             // without its offset.
             p.Versao = "2.00";
             p.verAplic = "SVRS";
             p.dhRecbto = EncodeDateTime(2025, 3, 14, 10, 30, 17, 0);
         },
         true, "", ""},
        {"properties_SV_takes_the_state_of_the_key",
         [&](TProcNFe& p) {
             p.PathNFe = pasta + "nota-am.xml";
             p.nProt = "1";
             // With this value the offset follows the state at the head of the note's key, 13, and
             // not the terminal. The same instant is then written one hour earlier with -04:00.
             p.verAplic = "SVRS";
             p.dhRecbto = EncodeDateTime(2025, 3, 14, 10, 30, 17, 0);
         },
         true, "", ""},
        {"situation_reply_of_a_cancelled_note",
         [&](TProcNFe& p) {
             p.PathNFe = pasta + "nota.xml";
             // The number, 777, and the time come from the cancellation inside the reply, while
             // the status, 101, and its reason come from the reply itself.
             p.PathRetConsSitNFe = pasta + "sit.xml";
         },
         true,
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + corpo +
             "<protNFe versao=\"4.00\"><infProt Id=\"ID777\">"
             "<tpAmb>1</tpAmb><verAplic>SP</verAplic><chNFe>" +
             kChave +
             "</chNFe><dhRecbto>2025-03-15T08:00:00-03:00"
             "</dhRecbto><nProt>777</nProt><digVal>DV</digVal><cStat>101</cStat><xMotivo>Cancelada</xMotivo><cMsg></cMsg>"
             "<xMsg></xMsg></infProt></protNFe></nfeProc>",
         ""},
        {"receipt_reply_picks_the_note_protocol",
         [&](TProcNFe& p) {
             p.PathNFe = pasta + "nota.xml";
             // The first protocol in this reply belongs to key 999. The right one has the key of
             // the note, which gives 555.
             p.PathRetConsReciNFe = pasta + "reci.xml";
         },
         true, "", ""},
        {"both_replies_read_nothing",
         [&](TProcNFe& p) {
             p.PathNFe = pasta + "nota.xml";
             p.PathRetConsReciNFe = pasta + "reci.xml";
             // With both paths set neither reply is read: the protocol stays empty, nothing is
             // written and no alert is raised.
             p.PathRetConsSitNFe = pasta + "sit.xml";
         },
         true, "", ""},
        {"missing_note_file", [&](TProcNFe& p) { p.PathNFe = pasta + "nada.xml"; }, false, "",
         "XR04 NFE Arquivo não encontrado / XR01 ID/NFE Nenhum valor informado / XR06 RECIBO/SITUAÇÃO Arquivo não "
         "encontrado"},
        {"note_set_and_protocol_empty", [&](TProcNFe& p) { p.XML_NFe = nota; }, true, "", ""},
    };
    // Adding 2 to kChave moves the pointer past the state digits, so the key now starts with 13 in
    // place of 35.
    WriteFileBytes(pasta + "nota-am.xml",
                   std::string("<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe Id=\"NFe13") + (kChave + 2) +
                       "\" versao=\"4.00\"/></NFe>");
    WriteFileBytes(pasta + "sit.xml",
                   std::string("<retConsSitNFe><tpAmb>1</tpAmb><verAplic>SP</verAplic><cStat>101</cStat><xMotivo>"
                               "Cancelada</xMotivo><chNFe>") +
                       kChave +
                       "</chNFe><digVal>DV</digVal><retCancNFe><infCanc><dhRecbto>2025-03-15T08:00:00-03:00"
                       "</dhRecbto><nProt>777</nProt></infCanc></retCancNFe></retConsSitNFe>");
    WriteFileBytes(pasta + "reci.xml",
                   std::string("<retConsReciNFe><protNFe versao=\"4.00\"><infProt><chNFe>999</chNFe>"
                               "<nProt>1</nProt></infProt></protNFe>"
                               "<protNFe versao=\"4.00\"><infProt><chNFe>") +
                       kChave + "</chNFe><nProt>555</nProt></infProt></protNFe></retConsReciNFe>");
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        TProcNFe p;
        // Set before preparar so that a row can choose another version.
        p.Versao = "4.00";
        c.preparar(p);
        // A new generator for each row, since GerarXML also counts alerts left from earlier calls.
        TGerador g;
        g.Opcoes.FormatoAlerta = "%ID% %TAG% %MSG%";
        EXPECT_EQ(GerarXML(p, g), c.resultado);
        std::string alertas;
        for (int i = 0; i < g.ListaDeAlertas.Count(); ++i) alertas += (i ? " / " : "") + g.ListaDeAlertas[i];
        EXPECT_EQ(alertas, c.alertas);
        // An empty xml skips just the comparison of the whole text. What those rows expect is
        // checked by name below.
        if (!c.xml.empty()) {
            EXPECT_EQ(g.ArquivoFormatoXML, c.xml);
        }
        // The blocks from here on find their row by its name, so a row renamed in the table must
        // be renamed here too, or its checks stop running.
        if (std::string(c.nome) == "properties_ID_kept_and_old_layout_without_offset") {
            EXPECT_NE(g.ArquivoFormatoXML.find("<infProt Id=\"ID135\">"), std::string::npos);
            EXPECT_NE(g.ArquivoFormatoXML.find("<nProt>ID135</nProt>"), std::string::npos);
            EXPECT_NE(g.ArquivoFormatoXML.find("<dhRecbto>2025-03-14T10:30:17</dhRecbto>"), std::string::npos);
        }
        if (std::string(c.nome) == "properties_SV_takes_the_state_of_the_key") {
            // São Paulo's 10:30:17 is Manaus's 09:30:17.
            EXPECT_NE(g.ArquivoFormatoXML.find("<dhRecbto>2025-03-14T09:30:17-04:00</dhRecbto>"), std::string::npos);
        }
        if (std::string(c.nome) == "receipt_reply_picks_the_note_protocol") {
            // GerarXML writes what it read back into the wrapper object. The infProt of the reply
            // has no Id, and the next line shows that one is made from the number.
            EXPECT_EQ(p.nProt, "555");
            EXPECT_NE(p.XML_prot.find("<infProt Id=\"ID555\"><chNFe>"), std::string::npos);
            EXPECT_NE(g.ArquivoFormatoXML.find("<nfeProc"), std::string::npos);
        }
        if (std::string(c.nome) == "both_replies_read_nothing") {
            EXPECT_EQ(p.XML_prot, "");
            EXPECT_EQ(g.ArquivoFormatoXML, "");
        }
        if (std::string(c.nome) == "note_set_and_protocol_empty") {
            EXPECT_EQ(g.ArquivoFormatoXML, "");
        }
    }
}

}  // namespace
