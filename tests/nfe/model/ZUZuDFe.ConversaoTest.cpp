// Strict build of the DFe code tables: exact, case-sensitive reading that
// raises on an unknown code.

#include "nfe/model/ZUZuDFe.Conversao.h"

#include "tests/nfe/model/CodeTableCases.h"

#include <gtest/gtest.h>

// The strict build's names are taken in by a using-directive that must not reach
// the tolerant build's tests, whose functions have the same names and types.
namespace strict_tables {
namespace {

using namespace ZUZuDFe::Conversao;

// Builds one case per conversion table, which CheckStrictCase later walks. A code's position in
// its list is the ordinal of the member that must write it, so the lists have to follow the enum
// order. The member passed next to the table name is the enum's last: StrictCase expects its
// ordinal plus one to equal the number of codes, so tiMsgEletronica with six codes must have
// ordinal 5.
std::vector<TStrictCase> StrictDFeTables()
{
    // Null readers limit a case to the writing check, and its type name stays empty because only
    // the error text of a reader uses it. CSTICMSToStr passes a second list because several
    // members write the same code: ordinals 14, 15 and 18 all write "90" but are read from "90",
    // "91" and "90part". Both lists must have the same length, since CheckStrictCase asserts it
    // and takes the position in the second list as the expected ordinal.
    return {
        StrictCase<TZUZuTipoImpressao>("TpImpToStr", tiMsgEletronica, TpImpToStr, nullptr, nullptr, "",
                                       {"0", "1", "2", "3", "4", "5"}),
        StrictCase<TZUZuTipoAmbiente>("TipoAmbienteToStr", taHomologacao, TipoAmbienteToStr, TryStrToTipoAmbiente,
                                      StrToTipoAmbiente, "TZUZuTipoAmbiente", {"1", "2"}),
        StrictCase<TZUZuProcessoEmissao>("procEmiToStr", peContribuinteAplicativoFisco, procEmiToStr, nullptr, nullptr,
                                         "", {"0", "1", "2", "3"}),
        StrictCase<TIndicadorEx>("TIndicadorExToStr", tieNao, TIndicadorExToStr, nullptr, nullptr, "", {"", "1", "0"}),
        StrictCase<TTipoNFe>("tpNFToStr", tnSaida, tpNFToStr, nullptr, nullptr, "", {"0", "1"}),
        StrictCase<TOrigemMercadoria>("OrigToStr", oeVazio, OrigToStr, TryStrToOrig, StrToOrig, "TOrigemMercadoria",
                                      {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", ""}),
        StrictCase<TCSOSNIcms>("CSOSNIcmsToStr", csosn900, CSOSNIcmsToStr, TryStrToCSOSNIcms, StrToCSOSNIcms,
                               "TCSOSNIcms",
                               {"", "101", "102", "103", "201", "202", "203", "300", "400", "500", "900"}),
        StrictCase<TCSTPis>(
            "CSTPISToStr", pis99, CSTPISToStr, TryStrToCSTPIS, StrToCSTPIS, "TCSTPIS",
            {"01", "02", "03", "04", "05", "06", "07", "08", "09", "49", "50", "51", "52", "53", "54", "55", "56",
             "60", "61", "62", "63", "64", "65", "66", "67", "70", "71", "72", "73", "74", "75", "98", "99"}),
        StrictCase<TCSTCofins>(
            "CSTCOFINSToStr", cof99, CSTCOFINSToStr, TryStrToCSTCOFINS, StrToCSTCOFINS, "TCSTCofins",
            {"01", "02", "03", "04", "05", "06", "07", "08", "09", "49", "50", "51", "52", "53", "54", "55", "56",
             "60", "61", "62", "63", "64", "65", "66", "67", "70", "71", "72", "73", "74", "75", "98", "99"}),
        StrictCase<TtpIntegra>("tpIntegraToStr", tiPagNaoIntegrado, tpIntegraToStr, nullptr, nullptr, "",
                               {"", "1", "2"}),
        StrictCase<TindIEDest>("indIEDestToStr", inNaoContribuinte, indIEDestToStr, nullptr, nullptr, "",
                               {"1", "2", "9"}),
        StrictCase<TRegTribISSQN>("RegTribISSQNToStr", RTISSNenhum, RegTribISSQNToStr, nullptr, nullptr, "",
                                  {"1", "2", "3", "4", "5", "6", "0"}),
        StrictCase<TindIncentivo>("indIncentivoToStr", iiNao, indIncentivoToStr, nullptr, nullptr, "", {"1", "2"}),
        StrictCase<TtpEnteGov>("tpEnteGovToStr", tcgMunicipios, tpEnteGovToStr, TryStrTotpEnteGov, StrTotpEnteGov,
                               "TtpEnteGov", {"", "1", "2", "3", "4"}),
        StrictCase<TtpOperGov>("tpOperGovToStr", togRecebimentoPag, tpOperGovToStr, TryStrTotpOperGov, StrTotpOperGov,
                               "TtpOperGov", {"", "1", "2"}),
        StrictCase<TCSTIBSCBS>("CSTIBSCBSToStr", cst830, CSTIBSCBSToStr, TryStrToCSTIBSCBS, StrToCSTIBSCBS,
                               "TCSTIBSCBS",
                               {"", "000", "010", "011", "200", "220", "221", "222", "400", "410", "510", "515", "550",
                                "620", "800", "810", "811", "820", "830"}),
        StrictCase<TcCredPres>("cCredPresToStr", cp13, cCredPresToStr, TryStrTocCredPres, StrTocCredPres, "TcCredPres",
                               {"", "01", "02", "03", "04", "05", "06", "07", "08", "09", "10", "11", "12", "13"}),
        StrictCase<TIndAceitacao>("indAceitacaoToStr", iaAceite, indAceitacaoToStr, TryStrToIndAceitacao,
                                  StrToIndAceitacao, "TIndAceitacao", {"0", "1"}),
        StrictCase<TCSTIcms>(
            "CSTICMSToStr", cst74, CSTICMSToStr, TryStrToCSTICMS, StrToCSTICMS, "TCSTIcms",
            {"",   "00", "10", "20", "30", "40", "41", "45", "50", "51", "60", "70", "80", "81", "90", "90", "SN",
             "10", "90", "41", "60", "02", "15", "53", "61", "01", "12", "13", "14", "21", "72", "73", "74"},
            {"",   "00", "10", "20", "30", "40", "41",     "45",     "50",    "51",    "60",
             "70", "80", "81", "90", "91", "SN", "10part", "90part", "41rep", "60rep", "02",
             "15", "53", "61", "01", "12", "13", "14",     "21",     "72",    "73",    "74"}),
    };
}

class StrictDFeTable : public ::testing::TestWithParam<TStrictCase> {};

// With readers present, each non-empty code is also tried with a space before it, a space after it
// and its letter case swapped. The expected answer comes from an exact search of the list, so "01
// " must be refused while "01" gives ordinal 0. A refused try must also leave the output variable
// at its preset 77.
TEST_P(StrictDFeTable, EveryMemberWritesItsCodeAndReadsBackExactly) { CheckStrictCase(GetParam()); }

// The case name becomes the last part of the test name, so it must be unique in the list and hold
// only letters, digits and underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(Tables, StrictDFeTable, ::testing::ValuesIn(StrictDFeTables()),
                         [](const auto& info) { return info.param.name; });

// Turns a raised error into its text, so that one comparison covers both the raising and the
// wording. Exceptions of other types pass through and fail the calling test.
std::string ErrorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const EZUZuException& e) {
        return e.Message();
    }
    // This marker differs from each expected message, so a reader that accepts a bad code shows up
    // as a text mismatch.
    return "(no error)";
}

// Writing and reading are not inverse for these members: cstPart90 writes "90", and reading "90"
// gives cst90, so the variant is lost on a round trip through the written code.
TEST(StrictDFeConversions, IcmsVariantsWriteTheirBaseCodeAndReadTheirOwn)
{
    EXPECT_EQ(StrToCSTICMS("90part"), cstPart90);
    EXPECT_EQ(CSTICMSToStr(cstPart90), "90");
    EXPECT_EQ(StrToCSTICMS("90"), cst90);
    EXPECT_EQ(StrToCSTICMS("91"), cstICMSOutraUF);
    EXPECT_EQ(CSTICMSToStr(cstICMSOutraUF), "90");
    EXPECT_EQ(CSTICMSToStr(cstRep60), "60");
    EXPECT_EQ(StrToCSTICMS("60rep"), cstRep60);
    EXPECT_EQ(StrToCSTICMS("60"), cst60);
    // Letter case counts, so "60REP" does not match "60rep", and the message repeats the text as
    // it was passed in.
    EXPECT_EQ(ErrorOf([] { StrToCSTICMS("60REP"); }), "Valor string inválido para TCSTIcms: 60REP");
    // The single-phase situations only the strict build knows.
    EXPECT_EQ(StrToCSTICMS("01"), cst01);
}

// The message ends with the rejected text unaltered, so a stray blank, as in "101 ", stays visible
// in it.
TEST(StrictDFeConversions, UnknownCodesRaiseNamingTypeAndText)
{
    EXPECT_EQ(StrToCSOSNIcms("101"), csosn101);
    EXPECT_EQ(ErrorOf([] { StrToCSOSNIcms("101 "); }), "Valor string inválido para TCSOSNIcms: 101 ");
    EXPECT_EQ(StrToCSTPIS("01"), pis01);
    // Codes are compared as text, not as numbers: "1" does not stand for "01".
    EXPECT_EQ(ErrorOf([] { StrToCSTPIS("1"); }), "Valor string inválido para TCSTPIS: 1");
    // Empty text is a valid code only where the table has an empty entry, as for oeVazio here and
    // cstNenhum below.
    EXPECT_EQ(StrToOrig(""), oeVazio);
    // Ten is the ordinal of oeVazio, yet "10" is refused because the search looks at codes and not
    // at ordinals.
    EXPECT_EQ(ErrorOf([] { StrToOrig("10"); }), "Valor string inválido para TOrigemMercadoria: 10");
    EXPECT_EQ(StrToCSTIBSCBS("000"), cst000);
    EXPECT_EQ(StrToCSTIBSCBS(""), cstNenhum);
    EXPECT_EQ(ErrorOf([] { StrToCSTIBSCBS("0"); }), "Valor string inválido para TCSTIBSCBS: 0");
    EXPECT_EQ(ErrorOf([] { StrToTipoAmbiente("3"); }), "Valor string inválido para TZUZuTipoAmbiente: 3");
    // This table has no empty entry, so empty text raises and nothing follows the colon and blank.
    EXPECT_EQ(ErrorOf([] { StrToIndAceitacao(""); }), "Valor string inválido para TIndAceitacao: ");
}

TEST(StrictDFeConversions, ErrorsAreOrdinaryExceptionsForGenericHandlers)
{
    // The application-wide handler knows only the base class.
    EXPECT_THROW(StrToCSTCOFINS("00"), Exception);
}

// Situations 102, 103, 300 and 400 share the suffix "102", and 202 and 203 share "202"; the rest
// give their own code, or empty text for csosnVazio.
TEST(StrictDFeConversions, SimpleRegimeTagSuffixGroupsSituations)
{
    const std::vector<std::pair<TCSOSNIcms, std::string>> cases = {
        {csosnVazio, ""},  {csosn101, "101"}, {csosn102, "102"}, {csosn103, "102"},
        {csosn201, "201"}, {csosn202, "202"}, {csosn203, "202"}, {csosn300, "102"},
        {csosn400, "102"}, {csosn500, "500"}, {csosn900, "900"}};
    // Eleven entries must match the ordinal of csosn900 plus one, so a member inserted before it
    // without a row here stops the test.
    ASSERT_EQ(cases.size(), static_cast<std::size_t>(csosn900) + 1);
    for (const auto& [csosn, suffix] : cases) EXPECT_EQ(CSOSNToStrTagPos(csosn), suffix) << static_cast<int>(csosn);
}

TEST(StrictDFeConversions, FieldKindsKeepTheirOrder)
{
    // Stored and exchanged as ordinals by the XML writers and readers.
    EXPECT_EQ(tcStr, 0);
    // A kind inserted ahead of one of these checked members shifts its number: one more between
    // tcDe2 and tcDe10 would make the latter 15.
    EXPECT_EQ(tcDe2, 7);
    EXPECT_EQ(tcDe10, 14);
    EXPECT_EQ(tcDatBol, 25);
}

}  // namespace
}  // namespace strict_tables
