// The XML serializer over small model classes of our own that carry every marker: writing, reading, round trips,
// formatting, failures, validation.

#include "platform/uDateUtils.h"
#include "platform/uFiles.h"
#include "platform/uSysUtils.h"

#include "persistence/uBaseData.h"

#include "sat/uXMLUtils.h"

#include "tests/support/uTestSupport.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <optional>

namespace xmlutils_test {

// The smallest model, used as the element type of TAmoDoc::det and on its own as a root. Its class
// name without the leading T becomes the root element, AmoItem, while inside a list the element
// takes the property's name, det.
class TAmoItem : public TBaseData {
    DECLARE_MODEL(TAmoItem)
public:
    int nItem = 0;
    std::string xProd;
    double vUnCom = 0;
    double vDesc = 0;
};

// The info object is a function-local static, built on the first call and shared afterwards, so
// its address identifies the class. Each marker applies to the property added just before it:
// XMLAttribute touches only nItem, XMLFormatFloat only vUnCom. vDesc carries two markers that work
// as a pair: the first turns 0 into an empty value, the second drops the element when the value is
// empty.
const TModelClass& TAmoItem::ClassInfo()
{
    static const TModelClass info = TModelClassBuilder<TAmoItem>("TAmoItem")
                                        .Prop("nItem", &TAmoItem::nItem)
                                        .XMLAttribute()
                                        .Prop("xProd", &TAmoItem::xProd)
                                        .Prop("vUnCom", &TAmoItem::vUnCom)
                                        .XMLFormatFloat("0.00")
                                        .Prop("vDesc", &TAmoItem::vDesc)
                                        .XMLNull_IF_Zero()
                                        .XMLNot_Add_If_Null()
                                        .Build();
    return info;
}

class TAmoEmit : public TBaseData {
    DECLARE_MODEL(TAmoEmit)
public:
    std::string CNPJ;
    std::string xFant;
};

// CNPJ has no marker, so an empty one is still written as <CNPJ/>, whereas an empty xFant
// disappears. Tests that expect <emit><CNPJ/></emit> rely on this difference.
const TModelClass& TAmoEmit::ClassInfo()
{
    static const TModelClass info = TModelClassBuilder<TAmoEmit>("TAmoEmit")
                                        .Prop("CNPJ", &TAmoEmit::CNPJ)
                                        .Prop("xFant", &TAmoEmit::xFant)
                                        .XMLNot_Add_If_Null()
                                        .Build();
    return info;
}

// Root "AmoDoc": an emitter always constructed, a receiver only when set.
class TAmoDoc : public TBaseData {
    DECLARE_MODEL(TAmoDoc)
public:
    // With emit built here, a written document has an <emit> element even when nothing was filled
    // in, and a read one has an emit object even when the text has none. dest stays null until a
    // caller or the reader sets it.
    TAmoDoc() : emit(std::make_unique<TAmoEmit>()) {}
    std::string versao;
    std::string Id;
    int cMod = 0;
    TDateTime dEmi = 0;
    TDateTime hEmi = 0;
    TDateTime dCad = 0;
    bool ativo = false;
    double qtd = 0;
    Currency vTotal;
    std::string interno;
    std::unique_ptr<TAmoEmit> emit;
    std::unique_ptr<TAmoEmit> dest;
    TModelList<TAmoItem> det;
    // A non-empty default lets the reading tests tell an element that was absent, which leaves
    // "constructed", from one that was present but empty, which sets "".
    std::string obs = "constructed";
};

// The order of the calls is the order of the output, so moving a property here changes the exact
// text expected in WritesTheTreeByTheMarkers. dCad has no date format on purpose for the tests: it
// is written as a day count, while dEmi is written as YYYYMMDD. XMLIgnore on interno holds back
// writing only; the reader still fills it.
const TModelClass& TAmoDoc::ClassInfo()
{
    static const TModelClass info = TModelClassBuilder<TAmoDoc>("TAmoDoc")
                                        .Prop("versao", &TAmoDoc::versao)
                                        .XMLAttribute()
                                        .Prop("Id", &TAmoDoc::Id)
                                        .XMLAttribute()
                                        .Prop("cMod", &TAmoDoc::cMod)
                                        .XMLNomeTag("mod")
                                        .Date("dEmi", &TAmoDoc::dEmi)
                                        .XMLDateFormat("YYYYMMDD")
                                        .Time("hEmi", &TAmoDoc::hEmi)
                                        .XMLDateFormat("HHMMSS")
                                        .Date("dCad", &TAmoDoc::dCad)
                                        .Prop("ativo", &TAmoDoc::ativo)
                                        .Prop("qtd", &TAmoDoc::qtd)
                                        .Prop("vTotal", &TAmoDoc::vTotal)
                                        .XMLFormatFloat("0.00")
                                        .Prop("interno", &TAmoDoc::interno)
                                        .XMLIgnore()
                                        .Object("emit", &TAmoDoc::emit)
                                        .Object("dest", &TAmoDoc::dest)
                                        .List("det", &TAmoDoc::det)
                                        .XMLList()
                                        .Prop("obs", &TAmoDoc::obs)
                                        .Build();
    return info;
}

// Read from the document element "DocCanc" named on the class.
class TAmoCanc : public TBaseData {
    DECLARE_MODEL(TAmoCanc)
public:
    std::string chCanc;
};

// XMLNomeTag stands before the first Prop, so it marks the class and not a property. The reader
// then expects DocCanc as the document element.
const TModelClass& TAmoCanc::ClassInfo()
{
    static const TModelClass info = TModelClassBuilder<TAmoCanc>("TAmoCanc")
                                        .XMLNomeTag("DocCanc")
                                        .Prop("chCanc", &TAmoCanc::chCanc)
                                        .XMLAttribute()
                                        .Build();
    return info;
}

// One property per formatting rule.
class TAmoFmt : public TBaseData {
    DECLARE_MODEL(TAmoFmt)
public:
    double f4 = 0, f2 = 0, fPlain = 0, zEmpty = 0, zOut = 0;
    std::string sEmpty, sOut, sZero;
    TDateTime dYMD = 0, tLow = 0, tUp = 0, tZero = 0, dZero = 0, dPlain = 0, tPlain = 0;
    bool flag = false;
    int n = 0;
};

// zEmpty and zOut differ by one marker, which separates "zero becomes an empty element" from "zero
// is left out"; sEmpty and sOut do the same for an empty string. sZero applies the zero rule to
// text. dPlain and tPlain have no date format and show the raw number of a TDateTime.
const TModelClass& TAmoFmt::ClassInfo()
{
    static const TModelClass info = TModelClassBuilder<TAmoFmt>("TAmoFmt")
                                        .Prop("f4", &TAmoFmt::f4)
                                        .XMLFormatFloat("0.0000")
                                        .Prop("f2", &TAmoFmt::f2)
                                        .XMLFormatFloat("0.00")
                                        .Prop("fPlain", &TAmoFmt::fPlain)
                                        .Prop("zEmpty", &TAmoFmt::zEmpty)
                                        .XMLNull_IF_Zero()
                                        .Prop("zOut", &TAmoFmt::zOut)
                                        .XMLNull_IF_Zero()
                                        .XMLNot_Add_If_Null()
                                        .Prop("sEmpty", &TAmoFmt::sEmpty)
                                        .Prop("sOut", &TAmoFmt::sOut)
                                        .XMLNot_Add_If_Null()
                                        .Prop("sZero", &TAmoFmt::sZero)
                                        .XMLNull_IF_Zero()
                                        .XMLNot_Add_If_Null()
                                        .Date("dYMD", &TAmoFmt::dYMD)
                                        .XMLDateFormat("YYYYMMDD")
                                        .Time("tLow", &TAmoFmt::tLow)
                                        .XMLDateFormat("hhmmss")
                                        .Time("tUp", &TAmoFmt::tUp)
                                        .XMLDateFormat("HHMMSS")
                                        .Time("tZero", &TAmoFmt::tZero)
                                        .XMLNull_IF_Zero()
                                        .XMLDateFormat("HHMMSS")
                                        .XMLNot_Add_If_Null()
                                        .Date("dZero", &TAmoFmt::dZero)
                                        .XMLNull_IF_Zero()
                                        .XMLNot_Add_If_Null()
                                        .Date("dPlain", &TAmoFmt::dPlain)
                                        .Time("tPlain", &TAmoFmt::tPlain)
                                        .Prop("flag", &TAmoFmt::flag)
                                        .Prop("n", &TAmoFmt::n)
                                        .Build();
    return info;
}

// A number format on a text that is no number: the writer's failure.
class TAmoRuim : public TBaseData {
    DECLARE_MODEL(TAmoRuim)
public:
    std::string valor;
};

// XMLFormatFloat makes the writer convert the string to a number first, so a text such as "abc"
// raises a conversion error in the middle of writing.
const TModelClass& TAmoRuim::ClassInfo()
{
    static const TModelClass info =
        TModelClassBuilder<TAmoRuim>("TAmoRuim").Prop("valor", &TAmoRuim::valor).XMLFormatFloat("0.00").Build();
    return info;
}

// Puts the failing object one level down, so that the error message has to pass through two
// elements.
class TAmoRuimPai : public TBaseData {
    DECLARE_MODEL(TAmoRuimPai)
public:
    TAmoRuimPai() : filho(std::make_unique<TAmoRuim>()) {}
    std::unique_ptr<TAmoRuim> filho;
};

const TModelClass& TAmoRuimPai::ClassInfo()
{
    static const TModelClass info =
        TModelClassBuilder<TAmoRuimPai>("TAmoRuimPai").Object("filho", &TAmoRuimPai::filho).Build();
    return info;
}

}  // namespace xmlutils_test

using namespace xmlutils_test;

namespace {

// Starts from a null document, which TXMLUtils::Gerar creates. The scope sets the decimal
// separator to '.' for the duration of the call and puts the former one back on return or on an
// exception; the tests run with ',' outside it.
std::string Gerar(const TBaseData& obj)
{
    TDecimalSeparatorScope dot('.');
    std::unique_ptr<TXMLDocument> doc;
    TXMLUtils::Gerar(doc, obj, "1.0", "UTF-8");
    return doc->XML();
}

// Reads under the same '.' separator that Gerar writes with. The result is null when the document
// element has another name than the class expects; malformed text or bad values raise an Exception
// instead, so callers must tell the two outcomes apart.
template <class T>
std::unique_ptr<T> Ler(const std::string& xml)
{
    TDecimalSeparatorScope dot('.');
    return TXMLUtils::Ler<T>(xml);
}

// The text must contain an XML declaration, since everything up to and including the first "?>" is
// cut off.
std::string Body(const std::string& xml)
{
    // The text after the XML declaration, without the final line break.
    std::string s = xml.substr(xml.find("?>") + 2);
    while (!s.empty() && (s.front() == '\n')) s.erase(s.begin());
    while (!s.empty() && (s.back() == '\n')) s.pop_back();
    return s;
}

// Catches only the library's Exception; anything else leaves the function and fails the test. The
// marker text "<no error>" keeps a call that succeeded apart from one that failed with an empty
// message.
std::string ErrorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Exception& e) {
        return e.Message();
    }
    return "<no error>";
}

// Fills each field with a value that exercises one rule. Item 1 has vDesc 0 and loses the element,
// item 2 has 0.25 and keeps it; vUnCom is 1.5 * i, giving 1.50 and 3.00. interno is set to prove
// that it does not reach the output.
std::unique_ptr<TAmoDoc> FullDoc()
{
    auto d = std::make_unique<TAmoDoc>();
    d->versao = "0.08";
    d->Id = "CFe35261214200166000166599000108160001324252883";
    d->cMod = 59;
    d->dEmi = EncodeDate(2026, 12, 14);
    d->hEmi = EncodeTime(9, 5, 3, 0);
    d->dCad = EncodeDate(2026, 1, 2);
    d->ativo = true;
    d->qtd = 2.125;
    d->vTotal = Currency(12.5);
    d->interno = "never written";
    d->emit->CNPJ = "14200166000166";
    // The characters &, < and > must be escaped in the output and come back unchanged when read.
    d->emit->xFant = "Loja & Cia <Centro>";
    d->dest = std::make_unique<TAmoEmit>();
    // dest exists but holds only empty strings, so the object itself is still written, as
    // <dest><CNPJ/></dest>.
    d->dest->CNPJ = "";
    for (int i = 1; i <= 2; ++i) {
        TAmoItem* it = d->det.Add();
        it->nItem = i;
        it->xProd = "Produto " + std::to_string(i);
        it->vUnCom = 1.5 * i;
        it->vDesc = i == 2 ? 0.25 : 0;
    }
    // Replaces the "constructed" default, so the round trip can show that <obs/> really overwrites
    // it.
    d->obs = "";
    return d;
}

}  // namespace

// ------------------------------------------------------------------ writing

TEST(TXMLUtilsGerar, WritesTheTreeByTheMarkers)
{
    const std::string xml = Gerar(*FullDoc());
    EXPECT_EQ(xml.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u) << xml;
    // The comparison covers the whole text, hence also the order of attributes, elements and list
    // items. dCad appears as 46024, the day count of 2 January 2026, and qtd as 2.125 because it
    // has no number format.
    EXPECT_EQ(Body(xml), "<AmoDoc versao=\"0.08\" Id=\"CFe35261214200166000166599000108160001324252883\">"
                         "<cMod>59</cMod><dEmi>20261214</dEmi><hEmi>090503</hEmi><dCad>46024</dCad>"
                         "<ativo>True</ativo><qtd>2.125</qtd><vTotal>12.50</vTotal>"
                         "<emit><CNPJ>14200166000166</CNPJ><xFant>Loja &amp; Cia &lt;Centro&gt;</xFant></emit>"
                         "<dest><CNPJ/></dest>"
                         "<det nItem=\"1\"><xProd>Produto 1</xProd><vUnCom>1.50</vUnCom></det>"
                         "<det nItem=\"2\"><xProd>Produto 2</xProd><vUnCom>3.00</vUnCom><vDesc>0.25</vDesc></det>"
                         "<obs/></AmoDoc>");
}

// A null object pointer and an empty list leave no trace at all, unlike an existing object with
// empty fields, which still yields its own element.
TEST(TXMLUtilsGerar, AnObjectPropertyHoldingNothingWritesNothing)
{
    TAmoDoc d;  // no receiver, no items
    const std::string body = Body(Gerar(d));
    EXPECT_EQ(body.find("<dest"), std::string::npos) << body;
    EXPECT_EQ(body.find("<det"), std::string::npos) << body;
    EXPECT_NE(body.find("<emit><CNPJ/></emit>"), std::string::npos) << body;
}

// A document that the caller already owns is kept, but its former content goes: after the second
// call only AmoItem remains and nothing of the first root, AmoCanc. The integer attribute nItem is
// written even at 0, since it has no zero marker.
TEST(TXMLUtilsGerar, ReusesTheCallersDocument)
{
    auto doc = std::make_unique<TXMLDocument>();
    TXMLDocument* same = doc.get();
    TDecimalSeparatorScope dot('.');
    TXMLUtils::Gerar(doc, TAmoCanc(), "1.0", "UTF-8");
    TAmoItem item;
    TXMLUtils::Gerar(doc, item, "1.0", "UTF-8");
    EXPECT_EQ(doc.get(), same);
    EXPECT_EQ(Body(doc->XML()), "<AmoItem nItem=\"0\"><xProd/><vUnCom>0.00</vUnCom></AmoItem>");
}

// One row of the formatting table. set changes the field under test and may be null, in which case
// the defaults of TAmoFmt apply; name becomes part of the test's name.
struct TFormatCase {
    const char* name;
    std::function<void(TAmoFmt&)> set;
    const char* element;
    std::optional<std::string> expected;  // nullopt: the element is left out
};

class TXMLUtilsFormat : public testing::TestWithParam<TFormatCase> {};

TEST_P(TXMLUtilsFormat, WritesTheValueText)
{
    const TFormatCase& c = GetParam();
    TAmoFmt obj;
    // Gives the numeric and text fields non-zero, non-empty values first, so an empty or absent
    // element in the result stems from what the case sets and not from an untouched default. The
    // date, time, flag and n fields keep their defaults.
    obj.f4 = obj.f2 = obj.fPlain = obj.zEmpty = obj.zOut = 7;
    obj.sEmpty = obj.sOut = obj.sZero = "x";
    if (c.set) c.set(obj);
    const std::string xml = Gerar(obj);

    // Parses the output with libxml2 directly rather than with the reader under test, so an error
    // shared by writer and reader cannot hide itself.
    xmlDocPtr doc = xmlReadMemory(xml.data(), int(xml.size()), nullptr, nullptr, XML_PARSE_NONET);
    ASSERT_NE(doc, nullptr) << xml;
    // Stays nullopt when no child of the root has the name, and becomes "" for an empty element.
    // The comparison below depends on that difference, for example "" for zEmpty against nullopt
    // for zOut.
    std::optional<std::string> got;
    for (xmlNodePtr n = xmlDocGetRootElement(doc)->children; n; n = n->next)
        if (n->type == XML_ELEMENT_NODE && std::string(reinterpret_cast<const char*>(n->name)) == c.element) {
            // xmlNodeGetContent returns a newly allocated string that the caller has to release
            // with xmlFree, so it is copied into got first.
            xmlChar* t = xmlNodeGetContent(n);
            got = std::string(reinterpret_cast<const char*>(t));
            xmlFree(t);
        }
    xmlFreeDoc(doc);
    EXPECT_EQ(got, c.expected) << xml;
}

// Several rows pin rounding and zero rules. 2.675 is stored in binary slightly below its decimal
// value, yet 2.68 is expected, so plain binary rounding to 2.67 would fail. 0.1 + 0.2 must give
// 0.3, not 0.30000000000000004. The text "0" counts as zero but "00" does not. Both hhmmss and
// HHMMSS give 090503, so MM after the hours means minutes, while in YYYYMMDD it means the month.
// The closing lambda builds test names, which must be unique within the suite.
INSTANTIATE_TEST_SUITE_P(
    Cases, TXMLUtilsFormat,
    testing::Values(
        TFormatCase{"FourDecimals", [](TAmoFmt& o) { o.f4 = 1.5; }, "f4", "1.5000"},
        TFormatCase{"TwoDecimals", [](TAmoFmt& o) { o.f2 = 1.5; }, "f2", "1.50"},
        TFormatCase{"TwoDecimalsRounded", [](TAmoFmt& o) { o.f2 = 2.675; }, "f2", "2.68"},
        TFormatCase{"NoFormat", [](TAmoFmt& o) { o.fPlain = 1.5; }, "fPlain", "1.5"},
        TFormatCase{"NoFormatFifteenDigits", [](TAmoFmt& o) { o.fPlain = 0.1 + 0.2; }, "fPlain", "0.3"},
        TFormatCase{"ZeroBecomesEmptyElement", [](TAmoFmt& o) { o.zEmpty = 0; }, "zEmpty", ""},
        TFormatCase{"NonZeroStays", [](TAmoFmt& o) { o.zEmpty = 0.5; }, "zEmpty", "0.5"},
        TFormatCase{"ZeroLeftOut", [](TAmoFmt& o) { o.zOut = 0; }, "zOut", std::nullopt},
        TFormatCase{"EmptyStringEmptyElement", [](TAmoFmt& o) { o.sEmpty = ""; }, "sEmpty", ""},
        TFormatCase{"EmptyStringLeftOut", [](TAmoFmt& o) { o.sOut = ""; }, "sOut", std::nullopt},
        TFormatCase{"StringZeroLeftOut", [](TAmoFmt& o) { o.sZero = "0"; }, "sZero", std::nullopt},
        TFormatCase{"StringZerosAreNotZero", [](TAmoFmt& o) { o.sZero = "00"; }, "sZero", "00"},
        TFormatCase{"DateYYYYMMDD", [](TAmoFmt& o) { o.dYMD = EncodeDate(2026, 12, 14); }, "dYMD", "20261214"},
        TFormatCase{"TimeLowerCase", [](TAmoFmt& o) { o.tLow = EncodeTime(9, 5, 3, 0); }, "tLow", "090503"},
        TFormatCase{"TimeUpperCase", [](TAmoFmt& o) { o.tUp = EncodeTime(9, 5, 3, 0); }, "tUp", "090503"},
        TFormatCase{"MidnightIsZero", [](TAmoFmt& o) { o.tZero = 0; }, "tZero", std::nullopt},
        TFormatCase{"TimeNotZero", [](TAmoFmt& o) { o.tZero = EncodeTime(23, 59, 59, 0); }, "tZero", "235959"},
        TFormatCase{"DayZeroIsZero", [](TAmoFmt& o) { o.dZero = 0; }, "dZero", std::nullopt},
        TFormatCase{"DateAsDayCount", [](TAmoFmt& o) { o.dPlain = EncodeDate(2026, 12, 14); }, "dPlain", "46370"},
        TFormatCase{"NoonAsDayFraction", [](TAmoFmt& o) { o.tPlain = 0.5; }, "tPlain", "0.5"},
        TFormatCase{"BooleanTrue", [](TAmoFmt& o) { o.flag = true; }, "flag", "True"},
        TFormatCase{"BooleanFalse", nullptr, "flag", "False"},
        TFormatCase{"NegativeInteger", [](TAmoFmt& o) { o.n = -42; }, "n", "-42"}),
    [](const testing::TestParamInfo<TFormatCase>& i) { return std::string(i.param.name); });

// Each enclosing element puts its own prefix before the inner message as the exception travels
// outwards, so the root comes first. The property valor itself does not appear in the path, only
// the elements of the two objects.
TEST(TXMLUtilsGerar, FailuresNameTheElementsOutermostFirst)
{
    TAmoRuimPai pai;
    pai.filho->valor = "abc";
    EXPECT_EQ(ErrorOf([&] { Gerar(pai); }),
              "Erro dentro do nó AmoRuimPai -> Erro dentro do nó filho -> 'abc' is not a valid floating point value");
}

// ------------------------------------------------------------------ reading

TEST(TXMLUtilsLer, RoundTripGivesTheSameTree)
{
    const std::unique_ptr<TAmoDoc> original = FullDoc();
    const std::string xml = Gerar(*original);
    std::unique_ptr<TAmoDoc> back = Ler<TAmoDoc>(xml);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->versao, original->versao);
    EXPECT_EQ(back->Id, original->Id);
    EXPECT_EQ(back->dEmi, original->dEmi);
    // Times are fractions of a day, and passing through whole seconds of text can change the last
    // bits. The tolerance of 1e-9 day is roughly 0.09 milliseconds, far below one second.
    EXPECT_NEAR(back->hEmi, original->hEmi, 1e-9);
    // The text in between is the day count 46024, so the reader has to accept a bare number for a
    // date; DeviceStyleDocument covers dd/mm/yyyy for the same property.
    EXPECT_EQ(back->dCad, original->dCad);
    EXPECT_TRUE(back->ativo);
    EXPECT_DOUBLE_EQ(back->qtd, 2.125);
    EXPECT_EQ(back->vTotal, Currency(12.5));
    // The value set by FullDoc was never written, so the new object keeps its empty default. This
    // is the one field the round trip loses.
    EXPECT_EQ(back->interno, "");
    EXPECT_EQ(back->emit->xFant, "Loja & Cia <Centro>");
    ASSERT_NE(back->dest, nullptr);
    ASSERT_EQ(back->det.Count(), 2);
    EXPECT_EQ(back->det[1]->nItem, 2);
    EXPECT_EQ(back->det[1]->xProd, "Produto 2");
    EXPECT_DOUBLE_EQ(back->det[1]->vUnCom, 3.0);
    EXPECT_DOUBLE_EQ(back->det[1]->vDesc, 0.25);
    EXPECT_EQ(back->obs, "");
    // cMod is written as "cMod" and read from "mod" or, failing that, from
    // "cMod": the whole text comes back.
    EXPECT_EQ(back->cMod, original->cMod);
    // Writing the copy again compares the fields not checked one by one above. interno cannot
    // disturb this, since it is absent from both texts.
    EXPECT_EQ(Gerar(*back), xml);
}

// <zEmpty/> holds no text, and the reader has to take that as 0 instead of raising a conversion
// error. Fields left out altogether keep their defaults, which are zero or empty too, so the
// second text equals the first.
TEST(TXMLUtilsLer, ZeroWrittenAsEmptyElementReadsBack)
{
    TAmoFmt obj;
    const std::unique_ptr<TAmoFmt> back = Ler<TAmoFmt>(Gerar(obj));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->zEmpty, 0.0);
    EXPECT_EQ(Gerar(*back), Gerar(obj));
}

// Input that the writer would not produce. Unknown content (versaoDadosEnt, IE, total, Signature)
// is passed over without an error, and the two det elements form one list although total stands
// between them. With both mod and cMod present, mod wins, giving 59 and not 99.
TEST(TXMLUtilsLer, DeviceStyleDocument)
{
    const std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<AmoDoc versao=\"0.08\" Id=\"CFe123\" versaoDadosEnt=\"0.08\">"
        "<versao>0.07</versao>"
        "<mod>59</mod><cMod>99</cMod><dEmi>20261214</dEmi><hEmi>235958</hEmi><dCad>15/03/2026</dCad>"
        "<ativo>True</ativo><qtd>10.75</qtd><vTotal>3.10</vTotal><interno>lido</interno>"
        "<emit><CNPJ>14200166000166</CNPJ><IE>111111111111</IE></emit>"
        "<dest><CNPJ>00000000000191</CNPJ></dest>"
        "<det nItem=\"1\"><xProd>Café</xProd><vUnCom>2.00</vUnCom></det>"
        "<total><vCFe>3.10</vCFe></total>"
        "<det nItem=\"2\"><nItem>7</nItem><xProd>Pão</xProd><vUnCom>1.10</vUnCom></det>"
        "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignatureValue>x</SignatureValue></Signature>"
        "</AmoDoc>";
    const std::unique_ptr<TAmoDoc> d = Ler<TAmoDoc>(xml);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->versao, "0.07");  // a child element wins over the attribute
    EXPECT_EQ(d->Id, "CFe123");
    EXPECT_EQ(d->cMod, 59);
    EXPECT_EQ(d->dEmi, EncodeDate(2026, 12, 14));
    EXPECT_NEAR(d->hEmi, EncodeTime(23, 59, 58, 0), 1e-9);
    EXPECT_EQ(d->dCad, EncodeDate(2026, 3, 15));
    EXPECT_DOUBLE_EQ(d->qtd, 10.75);
    EXPECT_EQ(d->interno, "lido");  // XMLIgnore plays no part in reading
    EXPECT_EQ(d->emit->CNPJ, "14200166000166");
    ASSERT_NE(d->dest, nullptr);
    EXPECT_EQ(d->dest->CNPJ, "00000000000191");
    ASSERT_EQ(d->det.Count(), 2);
    EXPECT_EQ(d->det[0]->nItem, 1);
    EXPECT_EQ(d->det[0]->xProd, "Café");
    // This item has the attribute nItem="2" and a child nItem with 7; the child takes precedence
    // here just as it does for versao on the root.
    EXPECT_EQ(d->det[1]->nItem, 7);
    EXPECT_DOUBLE_EQ(d->det[1]->vUnCom, 1.1);
    // The document has no obs element, so the value from the constructor survives.
    EXPECT_EQ(d->obs, "constructed");
}

// Only obs is present, and empty, so it alone is overwritten. emit is the object from the
// constructor, dest stays null because the reader creates it only when its element occurs, and the
// list stays empty.
TEST(TXMLUtilsLer, MissingGroupsKeepTheirConstructedValues)
{
    auto d = Ler<TAmoDoc>("<AmoDoc><obs></obs></AmoDoc>");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->obs, "");
    ASSERT_NE(d->emit, nullptr);
    EXPECT_EQ(d->emit->CNPJ, "");
    EXPECT_EQ(d->dest, nullptr);
    EXPECT_EQ(d->det.Count(), 0);
    EXPECT_EQ(d->versao, "");
}

// A wrong document element gives a null result and no exception. Once a class has a marker, its
// plain name no longer matches: AmoCanc is refused for TAmoCanc although the writer produces
// exactly that, so this class does not round-trip.
TEST(TXMLUtilsLer, RootNameFromTheClassOrItsMarker)
{
    EXPECT_EQ(Ler<TAmoDoc>("<Outro><obs>x</obs></Outro>"), nullptr);
    EXPECT_EQ(Ler<TAmoDoc>("<?xml version=\"1.0\"?><amodoc/>"), nullptr);  // names are case-sensitive
    auto canc = Ler<TAmoCanc>("<DocCanc chCanc=\"CFe987\"/>");
    ASSERT_NE(canc, nullptr);
    EXPECT_EQ(canc->chCanc, "CFe987");
    EXPECT_EQ(Ler<TAmoCanc>("<AmoCanc chCanc=\"CFe987\"/>"), nullptr);
    // The writer does not consult the class's marker.
    EXPECT_EQ(Body(Gerar(*canc)), "<AmoCanc chCanc=\"CFe987\"/>");
}

// The reader joins its levels with a carriage return, where the writer uses an arrow. The path
// names properties, not elements: a bad <mod> is reported as cMod. A bad attribute gives the same
// path as a bad child element. "1,5" fails because Ler has switched the separator to '.'.
TEST(TXMLUtilsLer, FailuresNameThePropertiesOutermostFirst)
{
    struct TCase {
        const char* xml;
        const char* message;
    };
    const TCase cases[] = {
        {"<AmoDoc><mod>abc</mod></AmoDoc>", "Property cMod\r'abc' is not a valid integer value"},
        {"<AmoDoc><det><nItem>1x</nItem></det></AmoDoc>",
         "Property det\rProperty nItem\r'1x' is not a valid integer value"},
        {"<AmoDoc><det nItem=\"z\"/></AmoDoc>", "Property det\rProperty nItem\r'z' is not a valid integer value"},
        {"<AmoDoc><qtd>1,5</qtd></AmoDoc>", "Property qtd\r'1,5' is not a valid floating point value"},
        {"<AmoDoc><dCad>2026-03-15</dCad></AmoDoc>", "Property dCad\r'2026-03-15' is not a valid date"},
    };
    for (const TCase& c : cases) {
        const std::string message = ErrorOf([&] { Ler<TAmoDoc>(c.xml); });
        EXPECT_EQ(message, c.message) << c.xml;
        // The callers' switch to "." is undone also when reading fails.
        EXPECT_EQ(FormatSettings().DecimalSeparator, ',');
    }
    // Only the property prefix is checked here; the rest of the message for the impossible time
    // 2599 is left open.
    EXPECT_NE(ErrorOf([] { Ler<TAmoDoc>("<AmoDoc><hEmi>2599</hEmi></AmoDoc>"); }).find("Property hEmi\r"),
              std::string::npos);
}

// Covers a wrong closing tag, empty input, plain text and an undeclared entity. Unlike a wrong
// root name, these raise an exception. The wording is left open except for "mismatch" in the first
// case, which shows that the parser's own text reaches the caller.
TEST(TXMLUtilsLer, TextThatIsNotWellFormedRaisesTheParserError)
{
    for (const char* text : {"<AmoDoc><obs>x</AmoDoc>", "", "no xml at all", "<AmoDoc>&undefined;</AmoDoc>"}) {
        const std::string message = ErrorOf([&] { Ler<TAmoDoc>(text); });
        EXPECT_NE(message, "<no error>") << text;
        EXPECT_FALSE(message.empty()) << text;
    }
    EXPECT_NE(ErrorOf([] { Ler<TAmoDoc>("<AmoDoc><obs>x</AmoDoc>"); }).find("mismatch"), std::string::npos);
}

TEST(TXMLUtilsLer, ExternalEntitiesAreNotLoaded)
{
    TTempFolder tmp;
    const std::string secret = tmp.File("segredo.txt");
    // The temporary stream is closed at the end of this statement, so the content is on disk
    // before the document that refers to it is read.
    std::ofstream(secret) << "conteudo-secreto";
    const std::string xml = "<?xml version=\"1.0\"?><!DOCTYPE AmoDoc [<!ENTITY x SYSTEM \"file://" + secret +
                            "\">]><AmoDoc><obs>a&x;b</obs></AmoDoc>";
    std::unique_ptr<TAmoDoc> d;
    // Two outcomes are accepted: the reader refuses the document, or it returns an object whose
    // obs lacks the file's content. What obs holds in place of the entity is not fixed.
    try {
        d = Ler<TAmoDoc>(xml);
    } catch (const Exception&) {
        return;  // refusing the document is as good
    }
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->obs.find("conteudo-secreto"), std::string::npos) << d->obs;
}

// --------------------------------------------------------------- validation

namespace {

// To be valid, a document needs the root AmoCanc in urn:amostra, the attribute chCanc, and at
// least one integer nItem, as minOccurs defaults to 1. elementFormDefault="qualified" requires the
// children to be in the namespace as well.
const char* kXsd = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                   "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" targetNamespace=\"urn:amostra\""
                   " xmlns=\"urn:amostra\" elementFormDefault=\"qualified\">"
                   "<xs:element name=\"AmoCanc\"><xs:complexType>"
                   "<xs:sequence><xs:element name=\"nItem\" type=\"xs:int\" maxOccurs=\"unbounded\"/></xs:sequence>"
                   "<xs:attribute name=\"chCanc\" type=\"xs:string\" use=\"required\"/>"
                   "</xs:complexType></xs:element></xs:schema>";

// Gives each test its own folder holding the schema, and makes that folder the program folder
// while the test runs. The setting lives outside the fixture, so TearDown has to clear it, or
// later tests would still point to this folder.
class TXMLUtilsValidar : public testing::Test {
protected:
    void SetUp() override
    {
        std::ofstream(Xsd()) << kXsd;
        SetProgramFolder(tmp.Path());
    }
    void TearDown() override { SetProgramFolder(""); }
    std::string Xsd() const { return tmp.File("amostra.xsd"); }
    // Returns the full path of the new file. The stream is a temporary that closes before the
    // return, so the validator finds the complete text.
    std::string WriteXml(const std::string& name, const std::string& text) const
    {
        std::ofstream(tmp.File(name)) << text;
        return tmp.File(name);
    }
    TTempFolder tmp;
};

TEST_F(TXMLUtilsValidar, ValidFileGivesNoErrors)
{
    const std::string xml =
        WriteXml("ok.xml", "<AmoCanc xmlns=\"urn:amostra\" chCanc=\"1\"><nItem>1</nItem></AmoCanc>");
    const auto errors = TXMLUtils::Validar(xml, Xsd(), "urn:amostra");
    EXPECT_EQ(errors->Count(), 0) << errors->Text();
}

// The file breaks the schema in three places: chCanc is missing, "x" is no integer, and outro is
// not declared. Only the first two are looked for by text, and the count has only a lower bound.
// libxml2 ends its messages with a line break, so the Trim comparison checks that entries are
// stored without it.
TEST_F(TXMLUtilsValidar, ListsEachFault)
{
    const std::string xml =
        WriteXml("bad.xml", "<AmoCanc xmlns=\"urn:amostra\"><nItem>x</nItem><nItem>2</nItem><outro/></AmoCanc>");
    const auto errors = TXMLUtils::ValidarXmlComXsd(xml, Xsd(), "urn:amostra");
    ASSERT_GE(errors->Count(), 2) << errors->Text();
    const std::string all = errors->Text();
    EXPECT_NE(all.find("chCanc"), std::string::npos) << all;
    EXPECT_NE(all.find("'x'"), std::string::npos) << all;
    for (int i = 0; i < errors->Count(); ++i) EXPECT_EQ((*errors)[i], Trim((*errors)[i]));
}

// A parse failure is reported as a single entry in the list, not as an exception, so callers can
// treat it like any other invalid file.
TEST_F(TXMLUtilsValidar, FileThatDoesNotParseIsNotValid)
{
    const std::string xml = WriteXml("broken.xml", "<AmoCanc xmlns=\"urn:amostra\">");
    EXPECT_EQ(TXMLUtils::Validar(xml, Xsd(), "urn:amostra")->Count(), 1);
}

// A missing file raises an exception instead of adding to the list. With both files missing the
// XML is the one named; the schema is named only once the XML exists.
TEST_F(TXMLUtilsValidar, MissingFilesAreNamedXmlFirst)
{
    const std::string xml =
        WriteXml("ok.xml", "<AmoCanc xmlns=\"urn:amostra\" chCanc=\"1\"><nItem>1</nItem></AmoCanc>");
    const std::string noXml = tmp.File("nada.xml");
    const std::string noXsd = tmp.File("nada.xsd");
    EXPECT_EQ(ErrorOf([&] { TXMLUtils::Validar(noXml, noXsd, "urn:amostra"); }),
              "Arquivo " + noXml + " não localizado");
    EXPECT_EQ(ErrorOf([&] { TXMLUtils::Validar(xml, noXsd, "urn:amostra"); }), "Arquivo " + noXsd + " não localizado");
}

TEST_F(TXMLUtilsValidar, DocumentIsValidatedThroughATemporaryFileThatIsRemoved)
{
    // Counts the files directly in the program folder whose names start with "tmp_". Zero after a
    // validation means that none was left behind, and this is checked after both an invalid and a
    // valid result.
    auto count = [&] {
        int n = 0;
        for (const auto& e : std::filesystem::directory_iterator(tmp.Path()))
            if (e.path().filename().string().rfind("tmp_", 0) == 0) ++n;
        return n;
    };
    TAmoCanc canc;
    std::unique_ptr<TXMLDocument> doc;
    {
        // The inner block limits the '.' separator to the writing, so the validation below runs
        // under the normal setting.
        TDecimalSeparatorScope dot('.');
        TXMLUtils::Gerar(doc, canc, "1.0", "UTF-8");
    }
    // Written without the namespace and without items: not valid.
    const auto errors = TXMLUtils::Validar(*doc, Xsd(), "urn:amostra");
    EXPECT_GE(errors->Count(), 1);
    EXPECT_EQ(count(), 0);

    // Changes the document's tree directly: the root gets the namespace and one nItem. The second
    // validation must see these edits, so it cannot reuse the text of the first. chCanc needs no
    // edit, because an empty attribute is written as chCanc="" and so meets the schema's
    // "required".
    xmlNodePtr root = doc->DocumentElement();
    xmlSetNs(root, xmlNewNs(root, BAD_CAST "urn:amostra", nullptr));
    xmlNewTextChild(root, root->ns, BAD_CAST "nItem", BAD_CAST "3");
    EXPECT_EQ(TXMLUtils::Validar(*doc, Xsd(), "urn:amostra")->Count(), 0);
    EXPECT_EQ(count(), 0);
}

}  // namespace

// ------------------------------------------------------------ the markers

namespace xmlutils_test {

// The second argument of DECLARE_MODEL names the parent model, through which chCanc is reached.
class TAmoFilho : public TAmoCanc {
    DECLARE_MODEL(TAmoFilho, TAmoCanc)
public:
    int seq = 0;
};

// Lists only the class's own property; chCanc and its attribute marker come from TAmoCanc and are
// not repeated here.
const TModelClass& TAmoFilho::ClassInfo()
{
    static const TModelClass info = TModelClassBuilder<TAmoFilho>("TAmoFilho")
                                        .Prop("seq", &TAmoFilho::seq)
                                        .XMLNull_IF_Zero()
                                        .XMLNot_Add_If_Null()
                                        .Build();
    return info;
}

}  // namespace xmlutils_test

// At seq 0 both markers act together and the root has no children; at 3 the element appears.
// chCanc remains an attribute in the derived class, but the class name DocCanc is not passed on,
// so the lookup on TAmoFilho gives null.
TEST(TXMLUtilsMarcadores, InheritedPropertiesKeepTheirMarkers)
{
    TAmoFilho f;
    f.chCanc = "CFe1";
    EXPECT_EQ(Body(Gerar(f)), "<AmoFilho chCanc=\"CFe1\"/>");
    f.seq = 3;
    EXPECT_EQ(Body(Gerar(f)), "<AmoFilho chCanc=\"CFe1\"><seq>3</seq></AmoFilho>");
    EXPECT_EQ(TAmoFilho::ClassInfo().XMLNomeTag(), nullptr);  // a class marker is the class's own
    ASSERT_NE(TAmoCanc::ClassInfo().XMLNomeTag(), nullptr);
    EXPECT_EQ(*TAmoCanc::ClassInfo().XMLNomeTag(), "DocCanc");
}

// XMLList on a plain string property raises at the call itself, before any Build. For det, the
// class of the items is compared by address, which works because ClassInfo returns the same static
// object on each call.
TEST(TXMLUtilsMarcadores, XMLListOnlyOnLists)
{
    EXPECT_THROW(TModelClassBuilder<TAmoEmit>("TAmoEmit").Prop("CNPJ", &TAmoEmit::CNPJ).XMLList(), Exception);
    const TModelProperty* det = TAmoDoc::ClassInfo().FindProperty("det");
    ASSERT_NE(det, nullptr);
    EXPECT_TRUE(det->IsXMLList());
    EXPECT_EQ(det->XMLListClass(), &TAmoItem::ClassInfo());
}
