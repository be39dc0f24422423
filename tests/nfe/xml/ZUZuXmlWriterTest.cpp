// The typed field writer: formatting by kind, the choice of the one alert,
// required and optional fields, the text filter, tax numbers, alert lines,
// the Signature element, and the typed reads with the signature reader.

#include "nfe/xml/ZUZuXml.h"
#include "nfe/xml/ZUZuXmlWriter.h"

#include "tests/support/uTestSupport.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

// GerarXml builds nothing here, so the tests call the field methods directly and look at the
// returned node and the alert list. The options are the base ones, with nothing specific to a kind
// of document.
class TWriterTeste : public TZUZuXmlWriter {
public:
    bool GerarXml() override { return true; }

protected:
    std::unique_ptr<TZUZuXmlWriterOptions> CreateOptions() override
    {
        return std::make_unique<TZUZuXmlWriterOptions>();
    }
};

// An omitted field gives an empty handle. Printing it as "(nada)" keeps it apart from a field
// written as an empty element.
std::string Xml(TZUZuXmlNode no) { return no ? no.OuterXml() : std::string("(nada)"); }

// Alerts are joined in the order they were recorded, so a comparison checks their number and order
// as well as their text.
std::string Alertas(const TZUZuXmlWriter& w)
{
    std::string s;
    for (const std::string& a : w.ListaDeAlertas) s += (s.empty() ? "" : " / ") + a;
    return s;
}

struct TCasoAddNode {
    const char* nome;
    TZUZuTipoCampo tipo;
    // The sizes are limits on the written value. With ocorrencias 0 an empty value is left out
    // without an alert, with 1 the element is written even when empty, and with -1 there is
    // neither an element nor an alert.
    short min, max, ocorrencias;
    Variant valor;
    const char* xml;      // "(nada)" when no element is written
    const char* alertas;  // the messages, " / " between them
    // Runs after the test sets the alert format and before the field is written, so a row can
    // change one option and keep the others at their defaults.
    std::function<void(TZUZuXmlWriterOptions&)> opcoes = nullptr;
    // Passed on as the last argument of AddNode. When false, the text keeps its double spaces, as
    // in "a  b".
    bool filtrar = true;
};

TDateTime Dia() { return EncodeDateTime(2025, 3, 14, 10, 30, 15, 0); }

class AddNodeTest : public ::testing::TestWithParam<TCasoAddNode> {};

// The returned element and the alerts are checked apart because an alert does not stop the
// writing: a text of four characters with a maximum of 3 is still written whole. With
// SomenteValidar it is the other way round, an alert and no element.
TEST_P(AddNodeTest, WritesTheFieldAndRecordsTheAlert)
{
    const TCasoAddNode& c = GetParam();
    // Holds the decimal separator at a point during the test, so that numbers turned into text do
    // not depend on the settings of the machine.
    TDecimalSeparatorScope ponto('.');
    TWriterTeste w;
    // Reduces an alert to its message, so the rows need not repeat identifier, tag and
    // description.
    w.Opcoes().FormatoAlerta = "%MSG%";
    if (c.opcoes) c.opcoes(w.Opcoes());
    // The tag is passed with blanks around it and is expected as plain f, so every row that writes
    // an element also checks that the name is trimmed.
    EXPECT_EQ(Xml(w.AddNode(c.tipo, " X01 ", " f ", c.min, c.max, c.ocorrencias, c.valor, "campo", c.filtrar)), c.xml);
    EXPECT_EQ(Alertas(w), c.alertas);
}

// Decimals may exceed the maximum a little: 123.00 has six characters and passes a maximum of 5,
// but 1234.50 has seven and is reported against 4. Halves round away from zero, so 2.675 gives
// 2.68 although the nearest double lies just below it, and -0.001 gives 0.00 without a sign. Text
// of one character is not reported as short. For tcEsp, the content alert comes before the size
// alert. A time of midnight has no fraction of a day, so tcHor treats it as empty, while a false
// boolean is a value and is written even when optional.
const TCasoAddNode kCasosAddNode[] = {
    {"InteiroObrigatorioZeroCompletado", tcInt, 8, 8, 1, Variant(0), "<f>00000000</f>", ""},
    {"InteiroOpcionalZeroOmitido", tcInt, 8, 8, 0, Variant(0), "(nada)", ""},
    {"InteiroDeTextoNumerico", tcInt, 2, 2, 1, Variant("7"), "<f>07</f>", ""},
    {"InteiroQueNaoConverteViraZero", tcInt, 1, 9, 1, Variant("abc"), "<f>0</f>", ""},
    {"DecimalObrigatorioZero", tcDe2, 1, 15, 1, Variant(Currency(0)), "<f>0.00</f>", ""},
    {"DecimalOpcionalZeroOmitidoSemAlerta", tcDe2, 1, 15, 0, Variant(Currency(0)), "(nada)", ""},
    {"DecimalAlemDoMaximoAlargado", tcDe2, 1, 4, 1, Variant(1234.5), "<f>1234.50</f>",
     "Tamanho maior que o máximo permitido [1234.5]"},
    {"DecimalNoMaximoAlargado", tcDe2, 1, 5, 1, Variant(Currency(123)), "<f>123.00</f>", ""},
    {"QuatroCasas", tcDe4, 0, 15, 1, Variant(Currency(0.75)), "<f>0.7500</f>", ""},
    {"DezCasasDeDouble", tcDe10, 0, 21, 1, Variant(19.9), "<f>19.9000000000</f>", ""},
    {"MeioArredondaParaLongeDoZeroMoeda", tcDe2, 1, 15, 1, Variant(Currency(2.675)), "<f>2.68</f>", ""},
    {"MeioArredondaParaLongeDoZeroDouble", tcDe2, 1, 15, 1, Variant(2.675), "<f>2.68</f>", ""},
    {"NegativoArredondado", tcDe2, 1, 15, 1, Variant(Currency(-1.005)), "<f>-1.01</f>", ""},
    {"NegativoQueArredondaAZeroSemSinal", tcDe2, 1, 15, 1, Variant(-0.001), "<f>0.00</f>", ""},
    {"DecimalQueNaoConverte", tcDe2, 1, 15, 1, Variant("x"), "<f>0.00</f>", ""},
    {"DecimalDeInteiro", tcDe3, 1, 15, 1, Variant(5), "<f>5.000</f>", ""},
    {"SeparadorVirgula", tcDe2, 1, 15, 1, Variant(Currency(1.5)), "<f>1,50</f>", "",
     [](TZUZuXmlWriterOptions& o) { o.DecimalChar = ','; }},
    {"SuprimirDecimaisSemFracao", tcDe2, 1, 2, 1, Variant(Currency(12)), "<f>12</f>", "",
     [](TZUZuXmlWriterOptions& o) { o.SuprimirDecimais = true; }},
    {"SuprimirDecimaisComFracao", tcDe2, 1, 15, 1, Variant(Currency(12.5)), "<f>12.50</f>", "",
     [](TZUZuXmlWriterOptions& o) { o.SuprimirDecimais = true; }},
    {"TextoSoDeBrancosObrigatorio", tcStr, 2, 60, 1, Variant("   "), "<f></f>", "Nenhum valor informado"},
    {"TextoDeUmCaractereNuncaCurto", tcStr, 2, 60, 1, Variant("a"), "<f>a</f>", ""},
    {"TextoCurto", tcStr, 5, 60, 1, Variant("abc"), "<f>abc</f>", "Tamanho menor que o mínimo permitido [abc]"},
    {"TextoLongoEscritoInteiro", tcStr, 1, 3, 1, Variant("abcd"), "<f>abcd</f>",
     "Tamanho maior que o máximo permitido [abcd]"},
    {"TextoOpcionalVazioSemAlerta", tcStr, 5, 60, 0, Variant(""), "(nada)", ""},
    {"ComprimentoEmCaracteres", tcStr, 1, 4, 1, Variant("ação"), "<f>acao</f>", ""},
    {"TextoFiltrado", tcStr, 1, 60, 1, Variant(" Ação  rápida "), "<f>Acao rapida</f>", ""},
    {"TextoSemFiltro", tcStr, 1, 60, 1, Variant("a  b"), "<f>a  b</f>", "", nullptr, false},
    {"EspecialComLetra", tcEsp, 4, 4, 1, Variant("12A4"), "<f>12A4</f>", "Conteúdo inválido"},
    {"EspecialComLetraECurto", tcEsp, 4, 4, 1, Variant("12A"), "<f>12A</f>",
     "Conteúdo inválido / Tamanho menor que o mínimo permitido [12A]"},
    {"EspecialVazioObrigatorio", tcEsp, 4, 4, 1, Variant(""), "<f></f>", "Conteúdo inválido / Nenhum valor informado"},
    {"OcorrenciaNegativaNadaENenhumAlerta", tcEsp, 4, 4, -1, Variant("x"), "(nada)", ""},
    {"Data", tcDat, 10, 10, 1, Variant::FromDateTime(Dia()), "<f>2025-03-14</f>", ""},
    {"DataVaziaObrigatoria", tcDat, 10, 10, 1, Variant::FromDateTime(0), "<f></f>", "Nenhum valor informado"},
    {"DataHora", tcDatHor, 19, 19, 1, Variant::FromDateTime(Dia()), "<f>2025-03-14T10:30:15</f>", ""},
    {"DataCFe", tcDatCFe, 8, 8, 1, Variant::FromDateTime(Dia()), "<f>20250314</f>", ""},
    {"DataVencimento", tcDatVcto, 10, 10, 1, Variant::FromDateTime(Dia()), "<f>14/03/2025</f>", ""},
    {"Hora", tcHor, 8, 8, 1, Variant::FromDateTime(Dia()), "<f>10:30:15</f>", ""},
    {"HoraCFe", tcHorCFe, 6, 6, 1, Variant::FromDateTime(Dia()), "<f>103015</f>", ""},
    {"MeiaNoiteEVazia", tcHor, 8, 8, 0, Variant::FromDateTime(EncodeDate(2025, 3, 14)), "(nada)", ""},
    {"Booleano", tcBool, 4, 5, 1, Variant(true), "<f>true</f>", ""},
    {"BooleanoFalsoNuncaVazio", tcBool, 4, 5, 0, Variant(false), "<f>false</f>", ""},
    {"TextoOriginalNaoAparado", tcStrOrig, 1, 10, 1, Variant("  a  "), "<f>  a  </f>", "", nullptr, false},
    {"NumeroEmTextoCompletado", tcNumStr, 5, 5, 1, Variant("12"), "<f>00012</f>", ""},
    {"SomenteValidar", tcStr, 5, 60, 1, Variant("abc"), "(nada)", "Tamanho menor que o mínimo permitido [abc]",
     [](TZUZuXmlWriterOptions& o) { o.SomenteValidar = true; }},
};

// The row's nome becomes part of the test name, so it must be unique in its table and hold just
// ASCII letters, digits or underscores, as googletest requires.
INSTANTIATE_TEST_SUITE_P(Casos, AddNodeTest, ::testing::ValuesIn(kCasosAddNode),
                         [](const ::testing::TestParamInfo<TCasoAddNode>& i) { return std::string(i.param.nome); });

TEST(TZUZuXmlWriter, AnAttributeNameValueIsSplitAtTheEqualsSign)
{
    TWriterTeste w;
    // The last argument is cut at its first equals sign and both halves are trimmed: the name is
    // xCampo and the value a=b, which keeps its own equals sign.
    TZUZuXmlNode no = w.AddNode(tcStr, "Z06", "xTexto", 1, 60, 1, "texto", "", true, " xCampo = a=b ");
    EXPECT_EQ(Xml(no), "<xTexto xCampo=\"a=b\">texto</xTexto>");
}

TEST(TZUZuXmlWriter, AlertLinesFollowTheFormat)
{
    TWriterTeste w;
    w.wAlerta("B02", "cUF", "  Código IBGE da UF ", "Conteúdo inválido");
    // A message of blanks records nothing, which is why three calls leave two alerts.
    w.wAlerta("B03", "cNF", "x", "   ");
    // The format is applied when an alert is recorded, so the change affects the next call and
    // leaves the line already in the list as it was. A mark the writer does not know, such as
    // %OUTRO%, is kept literally.
    w.Opcoes().FormatoAlerta = "[%ID%] %MSG% (%OUTRO%)";
    w.wAlerta("B04", "natOp", "x", "Nenhum valor informado");
    ASSERT_EQ(w.ListaDeAlertas.Count(), 2);
    EXPECT_EQ(w.ListaDeAlertas[0], "TAG:cUF ID:B02/cUF(Código IBGE da UF) - Conteúdo inválido.");
    EXPECT_EQ(w.ListaDeAlertas[1], "[B04] Nenhum valor informado (%OUTRO%)");
}

TEST(TZUZuXmlWriter, ElementNamesTakeTheDefaultPrefix)
{
    TWriterTeste w;
    w.PrefixoPadrao = "nfe";
    // The prefix is put in front of the name without declaring a namespace for it.
    EXPECT_EQ(Xml(w.CreateElement("ide")), "<nfe:ide></nfe:ide>");
}

struct TCasoCNPJCPF {
    const char* nome;
    const char* numero;
    // With zeros set, a short number is filled on the left up to the 11 digits of a CPF or the 14
    // of a CNPJ. An empty optional number is dropped before any filling, so zeros makes no
    // difference to it.
    bool obrigatorio, zeros;
    const char* xml;
    const char* alertas;
};

class AddNodeCNPJCPFTest : public ::testing::TestWithParam<TCasoCNPJCPF> {};

// The count of characters left after removing punctuation decides the element: 11 or the shorter
// samples give CPF, 13 or 14 give CNPJ. An empty required number becomes a CNPJ of zeros. A number
// that fails the check is written all the same and reported.
TEST_P(AddNodeCNPJCPFTest, ChoosesTheElementBySizeAndChecksIt)
{
    const TCasoCNPJCPF& c = GetParam();
    TWriterTeste w;
    w.Opcoes().FormatoAlerta = "%ID% %TAG% %DESCRICAO% %MSG%";
    // The first identifier belongs to CNPJ and the second to CPF, and an alert carries the one of
    // the chosen element. The size alert names both, as E02-E03.
    EXPECT_EQ(Xml(w.AddNodeCNPJCPF("E02", "E03", c.numero, c.obrigatorio, c.zeros)), c.xml);
    EXPECT_EQ(Alertas(w), c.alertas);
}

// Check digits are tested after filling. For 012223330001 the first weighted sum is 97, whose
// remainder by 11 is 9, giving the digit 2; the second sum is 102, remainder 3, giving 8. So the
// number ending in 28 passes and the one ending in 81 is reported. The unfilled 12345 fails twice,
// first on its digits and then on its size. Letters are kept in a CNPJ, so only the punctuation
// goes from the alphanumeric one.
const TCasoCNPJCPF kCasosCNPJCPF[] = {
    {"CPFComPontosETraco", "529.982.247-25", true, true, "<CPF>52998224725</CPF>", ""},
    {"CNPJFormatado", " 11.222.333/0001-81 ", true, true, "<CNPJ>11222333000181</CNPJ>", ""},
    {"TrezeDigitosCompletadosEValidos", "1222333000128", true, true, "<CNPJ>01222333000128</CNPJ>", ""},
    {"TrezeDigitosComDigitoErrado", "1222333000181", true, true, "<CNPJ>01222333000181</CNPJ>",
     "E02 CNPJ CNPJ Conteúdo inválido"},
    {"VazioObrigatorioCatorzeZeros", "", true, true, "<CNPJ>00000000000000</CNPJ>", "E02 CNPJ CNPJ Conteúdo inválido"},
    {"VazioOpcionalSemZerosNada", "", false, false, "(nada)", ""},
    {"VazioOpcionalComZerosNada", "", false, true, "(nada)", ""},
    {"CPFCurtoCompletado", "123", true, true, "<CPF>00000000123</CPF>", "E03 CPF CPF Conteúdo inválido"},
    {"CPFCurtoSemZeros", "12345", true, false, "<CPF>12345</CPF>",
     "E03 CPF CPF Conteúdo inválido / E02-E03 CNPJ-CPF CNPJ/CPF Conteúdo inválido"},
    {"CNPJAlfanumerico", "12.ABC.345/01DE-35", true, true, "<CNPJ>12ABC34501DE35</CNPJ>", ""},
};

INSTANTIATE_TEST_SUITE_P(Casos, AddNodeCNPJCPFTest, ::testing::ValuesIn(kCasosCNPJCPF),
                         [](const ::testing::TestParamInfo<TCasoCNPJCPF>& i) { return std::string(i.param.nome); });

TEST(TZUZuXmlWriter, ABrazilianCNPJIsCheckedAForeignOneIsAnEmptyElement)
{
    TWriterTeste w;
    w.Opcoes().FormatoAlerta = "%ID% %DESCRICAO% %MSG%";
    EXPECT_EQ(Xml(w.AddNodeCNPJ("B17", "11.222.333/0001-81", 1058, true)), "<CNPJ>11222333000181</CNPJ>");
    EXPECT_EQ(Xml(w.AddNodeCNPJ("B17", "11222333000180", 1058, true)), "<CNPJ>11222333000180</CNPJ>");
    // With a country code other than 1058 the number is not written, even a valid one, and no
    // alert is recorded. The single alert expected below comes from the second call, whose last
    // digit is wrong.
    EXPECT_EQ(Xml(w.AddNodeCNPJ("B17", "11222333000181", 1600, true)), "<CNPJ></CNPJ>");
    EXPECT_EQ(Alertas(w), "B17 CNPJ(MF) Conteúdo inválido");
}

struct TCasoFiltro {
    const char* nome;
    const char* texto;
    // In order: squeeze runs of blanks, replace accented letters, replace line breaks. A false
    // flag leaves that part of the text as it came.
    bool espacos, acentos, quebras;
    // Used when quebras is true. CR LF counts as one break, so "a\r\nb\rc" gives two replacements,
    // not three.
    const char* quebra;
    const char* esperado;
};

class FiltrarTextoXMLTest : public ::testing::TestWithParam<TCasoFiltro> {};

// The order shows in the signs that become blanks: they are replaced before blanks are squeezed
// and trimmed, so a euro sign and curly quotes around x leave just "x" and no stray spaces.
TEST_P(FiltrarTextoXMLTest, FiltersInOrder)
{
    const TCasoFiltro& c = GetParam();
    EXPECT_EQ(FiltrarTextoXML(c.espacos, c.texto, c.acentos, c.quebras, c.quebra), c.esperado);
}

// Each accented letter becomes exactly one character, so Æ gives a single A and the length in
// characters holds. A character outside Windows-1252, such as ō, becomes a question mark. Markup
// characters pass unchanged, because escaping is left to the document when it is written. The row
// with \xBA splits its literal because a hex escape would otherwise take the digit 1 after it as
// part of the same number.
const TCasoFiltro kCasosFiltro[] = {
    {"ExemploDaQuebra", "Ação  rápida\r\nlinha", true, true, true, ";", "Acao rapida;linha"},
    {"TodasAsLetrasAcentuadas", "ÀÁÂÃÄÅÆÇÈÉÊËÌÍÎÏÐÑÒÓÔÕÖ×ØÙÚÛÜÝÞß", true, true, false, ";",
     "AAAAAAACEEEEIIIIDNOOOOOx0UUUUYbB"},
    {"TodasAsMinusculas", "àáâãäåæçèéêëìíîïðñòóôõö÷øùúûüýþÿ", true, true, false, ";",
     "aaaaaaaceeeeiiiionooooo/0uuuuyby"},
    {"SinaisViramBrancos",
     "N\xC2\xBA"
     "1\t2 \xC2\xAA 3\xC2\xB0",
     true, true, false, ";", "N 1 2 3"},
    {"ForaDoCodigoWindows1252", "fōo ✓", true, true, false, ";", "f?o ?"},
    {"EuroEAspasCurvasViramBrancos", "€ “x”", true, true, false, ";", "x"},
    {"SemRetirarAcentos", "ação  x", false, false, false, ";", "ação  x"},
    {"CRSozinho", "a\rb", true, true, true, "|", "a|b"},
    {"QuebraLF", "a\r\nb\rc", true, true, true, "\n", "a\nb\nc"},
    {"SemSubstituirQuebras", "a\r\nb", true, true, false, ";", "a\r\nb"},
    {"TextoEmBranco", "   \r\n ", true, true, true, ";", ""},
    {"NadaEscapado", " a<b&c ", true, true, true, ";", "a<b&c"},
};

INSTANTIATE_TEST_SUITE_P(Casos, FiltrarTextoXMLTest, ::testing::ValuesIn(kCasosFiltro),
                         [](const ::testing::TestParamInfo<TCasoFiltro>& i) { return std::string(i.param.nome); });

// ------------------------------------------------- signature and reads

TSignature Assinatura()
{
    TSignature s;
    // The leading # makes this a reference inside the same document, to the element whose Id is
    // the rest of the text.
    s.URI = "#NFe35250311222333000181650010000047221400111435";
    s.DigestValue = "qv9ODtu5XO+lXGdU7XO1kJeLHPk=";
    s.SignatureValue = "c2lnbmF0dXJl";
    s.X509Certificate = "Y2VydGlmaWNhZG8=";
    return s;
}

TEST(TZUZuXmlWriter, TheSignatureElementCarriesTheHeldValues)
{
    TWriterTeste w;
    const std::string ds = "http://www.w3.org/2000/09/xmldsig#";
    const std::string c14n = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315";
    // The digest, signature and certificate come out exactly as they were set, so nothing is
    // calculated here. The namespace is declared once on Signature and the children inherit it,
    // and the algorithm elements, though empty, are expected with both tags.
    EXPECT_EQ(Xml(w.GerarSignature(Assinatura())),
              "<Signature xmlns=\"" + ds + "\"><SignedInfo><CanonicalizationMethod Algorithm=\"" + c14n +
                  "\"></CanonicalizationMethod><SignatureMethod Algorithm=\"" + ds +
                  "rsa-sha1\"></SignatureMethod><Reference URI=\"#NFe35250311222333000181650010000047221400111435\">"
                  "<Transforms><Transform Algorithm=\"" +
                  ds + "enveloped-signature\"></Transform><Transform Algorithm=\"" + c14n +
                  "\"></Transform></Transforms><DigestMethod Algorithm=\"" + ds +
                  "sha1\"></DigestMethod><DigestValue>qv9ODtu5XO+lXGdU7XO1kJeLHPk=</DigestValue></Reference>"
                  "</SignedInfo><SignatureValue>c2lnbmF0dXJl</SignatureValue><KeyInfo><X509Data>"
                  "<X509Certificate>Y2VydGlmaWNhZG8=</X509Certificate></X509Data></KeyInfo></Signature>");
    EXPECT_EQ(Alertas(w), "");
}

TEST(LerSignature, ReadsBackWhatWasWrittenAndAPrefixedSignature)
{
    TWriterTeste w;
    TZUZuXmlDocument lido;
    // The element goes through text and a fresh parse, so the reader works on nodes as they come
    // from a received document, not on those the writer built.
    lido.LoadFromXml(w.GerarSignature(Assinatura()).OuterXml());
    TSignature s;
    LerSignature(lido.DocumentElement(), s);
    EXPECT_EQ(s.URI, Assinatura().URI);
    EXPECT_EQ(s.DigestValue, Assinatura().DigestValue);
    EXPECT_EQ(s.SignatureValue, Assinatura().SignatureValue);
    EXPECT_EQ(s.X509Certificate, Assinatura().X509Certificate);

    // This one has a ds prefix, blanks and line breaks around its values, and no KeyInfo. The
    // reader therefore has to look elements up by local name, trim, and cope with a missing
    // branch.
    lido.LoadFromXml("<ds:Signature xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\"><ds:SignedInfo>"
                     "<ds:Reference URI=\" #x \"><ds:DigestValue> d </ds:DigestValue></ds:Reference></ds:SignedInfo>"
                     "<ds:SignatureValue>\n v \n</ds:SignatureValue></ds:Signature>");
    TSignature p;
    // An old value shows that a missing element clears its field. Otherwise a reused structure
    // would keep the certificate of an earlier document.
    p.X509Certificate = "antigo";
    LerSignature(lido.DocumentElement(), p);
    EXPECT_EQ(p.URI, "#x");
    EXPECT_EQ(p.DigestValue, "d");
    EXPECT_EQ(p.SignatureValue, "v");
    EXPECT_EQ(p.X509Certificate, "");

    // An empty handle is a different case from a missing child: the reader returns without
    // touching the structure, so the earlier values stay.
    TSignature intocada = Assinatura();
    LerSignature(TZUZuXmlNode(), intocada);
    EXPECT_EQ(intocada.DigestValue, Assinatura().DigestValue);
}

struct TCasoLeitura {
    const char* nome;
    const char* texto;  // nullptr: the element is absent
    TZUZuTipoCampo tipo;
    // Its kind also selects the comparison: dates and floating-point values are compared as
    // numbers, the rest as text.
    Variant esperado;
};

class ObterConteudoTagTest : public ::testing::TestWithParam<TCasoLeitura> {};

TEST_P(ObterConteudoTagTest, ReadsByKind)
{
    const TCasoLeitura& c = GetParam();
    TZUZuXmlDocument doc;
    TZUZuXmlNode raiz = doc.CreateElement("r");
    doc.SetDocumentElement(raiz);
    // Without text the element is not created, so Find returns an empty handle and the reader must
    // give the empty value of the kind.
    if (c.texto) raiz.AddChild("v").SetContent(c.texto);
    const Variant lido = ObterConteudoTag(raiz.Find("v"), c.tipo);
    // A date is a count of days, so 1e-9 is under a tenth of a millisecond. One second is about
    // 1.16e-5 of a day, and even the quarter second that a read should drop, about 2.9e-6, would
    // fail the test.
    if (c.esperado.kind() == Variant::vkDateTime || c.esperado.kind() == Variant::vkFloat)
        EXPECT_NEAR(lido.AsDouble(), c.esperado.AsDouble(), 1e-9);
    else
        EXPECT_EQ(lido.AsString(), c.esperado.AsString());
}

// tcInt keeps the digits and drops the sign, so "-7" reads as 7. With a comma present the point
// separates thousands, so "1.234,56" is 1234.56; without one it is the decimal point. A zone
// suffix is ignored, not converted: 10:15 at -03:00 stays 10:15. Fractions of a second are
// dropped. An empty date and one of zeros both read as 0, and a boolean is true for the word true
// in either case and false for other text.
const TCasoLeitura kCasosLeitura[] = {
    {"TextoAparado", "  abc  ", tcStr, Variant("abc")},
    {"AusenteTexto", nullptr, tcStr, Variant("")},
    {"InteiroSoDigitos", "-7", tcInt, Variant(7)},
    {"InteiroSemDigitos", "abc", tcInt, Variant(0)},
    {"Inteiro64", "12345678901", tcInt64, Variant(int64_t(12345678901))},
    {"DecimalBrasileiroComMilhar", "1.234,56", tcDe2, Variant(1234.56)},
    {"DecimalComPonto", "19.9000000000", tcDe10, Variant(19.9)},
    {"DecimalQueNaoEhNumero", "x", tcDe2, Variant(0.0)},
    {"DataVazia", "", tcDat, Variant::FromDateTime(0)},
    {"DataHoraComFusoIgnorado", "2024-01-31T10:15:00-03:00", tcDatHor,
     Variant::FromDateTime(EncodeDateTime(2024, 1, 31, 10, 15, 0, 0))},
    {"DataHoraUTCComFracao", "2024-01-31T10:15:07.250Z", tcDatHor,
     Variant::FromDateTime(EncodeDateTime(2024, 1, 31, 10, 15, 7, 0))},
    {"AnoZero", "0000-00-00", tcDat, Variant::FromDateTime(0)},
    {"DataCFe", "20240131", tcDatCFe, Variant::FromDateTime(EncodeDate(2024, 1, 31))},
    {"DataHoraCFe", "20240131101500", tcDatHorCFe, Variant::FromDateTime(EncodeDateTime(2024, 1, 31, 10, 15, 0, 0))},
    {"Vencimento", "31/01/2024", tcDatVcto, Variant::FromDateTime(EncodeDate(2024, 1, 31))},
    {"DataAmericana", "01/31/2024", tcDatUSA, Variant::FromDateTime(EncodeDate(2024, 1, 31))},
    {"HoraSemSegundos", "10:15", tcHor, Variant::FromDateTime(EncodeTime(10, 15, 0, 0))},
    {"HoraCFe", "101507", tcHorCFe, Variant::FromDateTime(EncodeTime(10, 15, 7, 0))},
    {"DataBoleto", "31012024", tcDatBol, Variant::FromDateTime(EncodeDate(2024, 1, 31))},
    {"BooleanoEmMaiusculas", "TRUE", tcBool, Variant(true)},
    {"BooleanoOutroTexto", "sim", tcBool, Variant(false)},
};

INSTANTIATE_TEST_SUITE_P(Casos, ObterConteudoTagTest, ::testing::ValuesIn(kCasosLeitura),
                         [](const ::testing::TestParamInfo<TCasoLeitura>& i) { return std::string(i.param.nome); });

TEST(ObterConteudoTag, AnUnreadableDateRaisesAConversionError)
{
    TZUZuXmlDocument doc;
    // The root is never set on the document. The look-ups start from the node itself, so they work
    // on a detached element.
    TZUZuXmlNode raiz = doc.CreateElement("r");
    raiz.AddChild("d").SetContent("31-xx-2024");
    raiz.AddChild("h").SetContent("aa:bb");
    // Unlike numbers, where text without digits reads as 0, a date or time with letters in it
    // raises, so a damaged date cannot pass for an empty one.
    EXPECT_THROW(ObterConteudoTag(raiz.Find("d"), tcDat), EConvertError);
    EXPECT_THROW(ObterConteudoTag(raiz.Find("h"), tcHor), EConvertError);
}

TEST(ObterConteudoTag, AttributesAndTheTaxNumberOfAParty)
{
    TZUZuXmlDocument doc;
    doc.LoadFromXml("<r a=\" 1 \"><dest><CNPJ>  </CNPJ><CPF>52998224725</CPF></dest><emit><CNPJ>1</CNPJ></emit></r>");
    TZUZuXmlNode r = doc.DocumentElement();
    EXPECT_EQ(ObterConteudoTag(r, "a"), "1");
    EXPECT_EQ(ObterConteudoTag(r, "b"), "");
    // A CNPJ holding just blanks counts as absent, so the CPF is read instead.
    EXPECT_EQ(ObterConteudoTagCNPJCPF(r.Find("dest")), "52998224725");
    // The number is returned as found, with no check of its length or digits.
    EXPECT_EQ(ObterConteudoTagCNPJCPF(r.Find("emit")), "1");
    EXPECT_EQ(ObterConteudoTagCNPJCPF(r.Find("nada")), "");
    EXPECT_EQ(NormatizarBoolean("tRuE"), "True");
    // The result is the text True or False, and "1" does not count as true.
    EXPECT_EQ(NormatizarBoolean("1"), "False");
}

}  // namespace
