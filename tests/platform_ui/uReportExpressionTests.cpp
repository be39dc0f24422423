// Report expressions: the conditions that show or hide bands, and the
// values put into memo texts.

#include "platform/uDateUtils.h"
#include "platform/ui/uReportExpression.h"

#include "tests/support/uTestSupport.h"

#include <gtest/gtest.h>
#include <map>

namespace {

// Answers terms from a map, matching names without regard to case, and logs what it was asked. An
// unknown name throws, so an expression that reads more than it should fails loudly.
class TValues : public IReportValueSource {
public:
    std::map<std::string, Variant> Vars;
    // Names as the expression spells them, in the order asked. They are logged before the lookup,
    // so an unknown one is recorded too.
    std::vector<std::string> Asked;
    TReportValue Resolve(const TReportTerm& term) override
    {
        Asked.push_back(term.Name);
        for (const auto& [name, v] : Vars)
            if (SameText(name, term.Name)) return {v, ""};
        throw Exception("unknown " + term.Name);
    }
};

// Holds one value for each way a condition can read it: empty and filled text, zero, fraction,
// integer, boolean, unset, a number written as text and a text with a quote.
TValues sample()
{
    TValues v;
    v.Vars = {{"dest.CNPJ", Variant("")},  {"dest.CPF", Variant("123.456.789-09")},
              {"vDesc", Variant(0.0)},     {"vTroco", Variant(2.5)},
              {"nItem", Variant(3)},       {"Divergencia", Variant(true)},
              {"Nada", Variant()},         {"Texto", Variant("12,50")},
              {"Tipo", Variant("QRCODE")}, {"Quote", Variant("d'Ávila")}};
    return v;
}

// An empty condition is true, so a band without one prints. The unset value equals both 0 and ''
// and is false when it stands alone.
TEST(ReportCondition, DecidesByComparisonsEmptyTextsAndLogic)
{
    struct TCase {
        const char* Condition;
        bool Expected;
    };
    // The text "12,50" compares as 12.5 when the other side is a number, so it is above 12 and
    // equal to 12.5. Inside quotes a doubled quote stands for one, which lets 'd''Ávila' match
    // d'Ávila.
    const TCase cases[] = {
        {"", true},
        {"[dest.CNPJ] <> '' or [dest.CPF] <> ''", true},
        {"[dest.CNPJ] <> '' and [dest.CPF] <> ''", false},
        {"[dest.CNPJ] = ''", true},
        {"[dest.CNPJ]", false},  // an empty text is false
        {"[dest.CPF]", true},
        {"not [dest.CNPJ]", true},
        {"[vDesc] > 0", false},
        {"[vTroco] > 0", true},
        {"[vTroco] >= 2.5", true},
        {"[vTroco] < 2.5", false},
        {"[vTroco] <= 2.5 AND [nItem] = 3", true},
        {"[nItem] > 10", false},  // as numbers, not as texts ("3" > "10")
        {"[Texto] > 12", true},   // a text read with the decimal comma
        {"[Texto] = 12.5", true},
        {"[Nada] = 0", true},
        {"[Nada] = ''", true},
        {"[Nada]", false},
        {"[Divergencia]", true},
        {"[Divergencia] = false", false},
        {"not [divergencia]", false},  // names as the source matches them
        {"[Tipo] = 'QRCODE'", true},
        {"[Tipo] = 'qrcode'", false},  // texts compare exactly
        {"[Tipo] <> 'NORMAL'", true},
        {"[Quote] = 'd''Ávila'", true},
        {"([vDesc] > 0 or [vTroco] > 0) and not ([nItem] = 4)", true},
        {"[vDesc] > 0 or [vTroco] > 0 and [nItem] = 4", false},  // and binds tighter
        {"[vTroco] > -1", true},
    };
    for (const auto& c : cases) {
        TValues v = sample();
        EXPECT_EQ(TReportCondition::Parse(c.Condition).Evaluate(v), c.Expected) << c.Condition;
    }
}

// The CPF is filled, so the left side already decides the "or". The right side names a variable
// the source does not have, and reading it would throw.
TEST(ReportCondition, StopsEvaluatingOnceTheResultIsKnown)
{
    TValues v = sample();
    TReportCondition::Parse("[dest.CPF] <> '' or [Unknown] = 1").Evaluate(v);
    EXPECT_EQ(v.Asked, std::vector<std::string>{"dest.CPF"});
}

// Errors surface in Parse, before any value is asked for. The message must quote the whole
// condition, so that the band at fault can be found in a template.
TEST(ReportCondition, RefusesWhatDoesNotParse)
{
    const char* bad[] = {"[a] <>", "[a] = 'open",         "([a] = 1", "[a] = 1)",   "a = 1", "[a] == 1", "[a b] = 1",
                         "[] = 1", "[a] = 1 xor [b] = 2", "[a] ! 1",  "[a] = 1.2.3"};
    for (const char* c : bad) {
        std::string m = MessageOf([&] { TReportCondition::Parse(c); });
        EXPECT_NE(m.find("condição inválida"), std::string::npos) << c << ": " << m;
        EXPECT_NE(m.find(c), std::string::npos) << m;
    }
}

// The number format touches only numbers and the date format only dates, so one memo can mix them:
// "[dia] [n]" with "000" and "hh:nn" gives "10:20 007".
TEST(ReportText, ExpandsValuesWithTheMemoFormats)
{
    TValues v;
    v.Vars = {{"n", Variant(7)},      {"valor", Variant(1234.5)},
              {"qtd", Variant(2.5)},  {"dia", Variant::FromDateTime(EncodeDateTime(2026, 3, 4, 10, 20, 30, 0))},
              {"vazio", Variant()},   {"nome", Variant("[não é expressão]")},
              {"sim", Variant(true)}, {"x.y", Variant(3)}};
    struct TCase {
        const char* Text;
        const char* NumberFormat;
        const char* DateFormat;
        const char* Expected;
    };
    // With the format "0", 1234.5 rounds up to 1235, and the 7 before it makes "71235". Without a
    // format there is no thousands separator and only the decimals needed: "1234,5". An unset
    // value stays blank even under "0.00".
    const TCase cases[] = {
        {"Item [n]", "", "", "Item 7"},
        {"Item [n]", "000", "", "Item 007"},
        {"[valor]", "###,##0.00", "", "1.234,50"},
        {"[valor]", "", "", "1234,5"},
        {"[qtd] X [valor]", "", "", "2,5 X 1234,5"},
        {"Em [dia]", "", "dd/mm/yyyy", "Em 04/03/2026"},
        {"[dia]", "", "", "04/03/2026 10:20:30"},
        {"[dia] [n]", "000", "hh:nn", "10:20 007"},
        {"<[vazio]>", "0.00", "", "<>"},
        {"[nome]", "", "", "[não é expressão]"},  // values are not read again
        {"[sim]", "", "", "True"},
        {"sem valores", "", "", "sem valores"},
        {"[N][VALOR]", "0", "", "71235"},
        // A term's own format wins over the memo's.
        {"[qtd] UN X [FormatFloat('###,##0.00', valor)] ([n])", "", "", "2,5 UN X 1.234,50 (7)"},
        {"[FormatFloat( '0.000' , n )] [n]", "00", "", "7,000 07"},
        {"[FormatDateTime('hh:nn', dia)] [dia]", "", "dd/mm", "10:20 04/03"},
        {"R$ [FormatFloat('0.00', SUM(x.y))]", "", "", "R$ 3,00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TReportText::Parse(c.Text).Expand(v, c.NumberFormat, c.DateFormat), c.Expected) << c.Text;
}

// The memo's date format wins, then the value's own, then the general one. A date of zero counts
// as no date and prints nothing.
TEST(ReportText, UsesTheValueDefaultDateFormatWhenTheMemoHasNone)
{
    TReportValue time{Variant::FromDateTime(EncodeDateTime(2026, 3, 4, 9, 5, 7, 0)), "hh:nn:ss"};
    EXPECT_EQ(FormatReportValue(time, "", ""), "09:05:07");
    EXPECT_EQ(FormatReportValue(time, "", "dd/mm"), "04/03");
    EXPECT_EQ(FormatReportValue({Variant::FromDateTime(0), ""}, "", ""), "");
}

// Terms come back in the order of the text, and blanks around the function's argument are dropped
// from the name.
TEST(ReportText, ReadsSumsAndRefusesBrokenBrackets)
{
    auto terms = TReportText::Parse("Total: [ SUM( cds.Valor ) ] de [cds.Codigo]").Terms();
    // Fatal on purpose, since the lines below index both terms.
    ASSERT_EQ(terms.size(), 2u);
    EXPECT_EQ(terms[0].Kind, TReportTerm::tkSum);
    EXPECT_EQ(terms[0].Name, "cds.Valor");
    EXPECT_EQ(terms[1].Kind, TReportTerm::tkName);
    EXPECT_EQ(terms[1].Name, "cds.Codigo");
    // A sum needs a table and a field, so "[SUM(x)]" is refused, and a format must be quoted and
    // followed by a comma and a value. Only the fact that each one throws is checked, not the
    // wording.
    for (const char* bad :
         {"[aberto", "[a [b]]", "[]", "[SUM(x)]", "[SUM(a.b]", "[nome com espaço]", "[FormatFloat(0.00, a)]",
          "[FormatFloat('0.00' a)]", "[FormatFloat('0.00, a)]", "[FormatDateTime('hh', )]"})
        EXPECT_NE(MessageOf([&] { TReportText::Parse(bad); }), "<no exception>") << bad;
    // Only an opening bracket starts a term, so a lone closing one is ordinary text.
    EXPECT_FALSE(TReportText::Parse("só um ] solto").HasTerms());
}

}  // namespace
