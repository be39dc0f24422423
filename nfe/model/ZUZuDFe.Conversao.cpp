/*
 * Translates between the enumerations of the fiscal document model and the short codes written in
 * its XML. Each enumeration has a table indexed by its ordinal, which the writing functions read
 * directly and the reading functions search for the text. Reading comes in two forms: the Try
 * functions answer a bool, the others pass the type's name along for the error. ICMS situations
 * alone have separate tables for writing and reading. The tables depend on the order of the
 * enumerators, so a new member needs its code at the same position.
 */
#include "nfe/model/ZUZuDFe.Conversao.h"

namespace ZUZuDFe::Conversao {

namespace {

// Codes by ordinal. A member without code has the empty text.

const TCodeTable<6> TZUZuTipoImpressaoArrayStrings = {"0", "1", "2", "3", "4", "5"};

// Here the code is the ordinal plus one, so an ordinal must not be written as a number in place of
// the code.
const TCodeTable<2> TZUZuTipoAmbienteArrayStrings = {"1", "2"};

const TCodeTable<4> TZUZuProcessoEmissaoArrayStrings = {"0", "1", "2", "3"};

// The order is not numeric: ordinal 1 writes "1" and ordinal 2 writes "0", while ordinal 0 has no
// code.
const TCodeTable<3> TIndicadorExArrayStrings = {"", "1", "0"};

const TCodeTable<2> TTipoNFeArrayStrings = {"0", "1"};

// The first nine codes equal their ordinals up to "8", as does "9"; the last member has none and
// writes an empty text.
const TCodeTable<11> TOrigemMercadoriaArrayStrings = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", ""};

// Writing: the variants (other state, partilha, repasse) write the code of
// the situation they derive from.
const TCodeTable<33> TCSTIcmsArrayStrings = {"",   "00", "10", "20", "30", "40", "41", "45", "50", "51", "60",
                                             "70", "80", "81", "90", "90", "SN", "10", "90", "41", "60", "02",
                                             "15", "53", "61", "01", "12", "13", "14", "21", "72", "73", "74"};

// Reading: every member has a code of its own, so that the first-match
// search can give every variant back.
const TCodeTable<33> TCSTIcmsArrayStringsEntrada = {
    "",       "00",     "10",    "20",    "30", "40", "41", "45", "50", "51", "60", "70", "80", "81", "90", "91", "SN",
    "10part", "90part", "41rep", "60rep", "02", "15", "53", "61", "01", "12", "13", "14", "21", "72", "73", "74"};

// The codes have gaps, so the position in the table and not the number links a code to its member:
// ordinal 4 is "201".
const TCodeTable<11> TCSOSNIcmsArrayStrings = {"",    "101", "102", "103", "201", "202",
                                               "203", "300", "400", "500", "900"};

// The first member already has a code, "01", so unlike the ICMS tables there is no member for a
// missing situation and an empty text matches nothing here.
const TCodeTable<33> TCSTPisArrayStrings = {"01", "02", "03", "04", "05", "06", "07", "08", "09", "49", "50",
                                            "51", "52", "53", "54", "55", "56", "60", "61", "62", "63", "64",
                                            "65", "66", "67", "70", "71", "72", "73", "74", "75", "98", "99"};

// PIS and COFINS share the situation codes.
const TCodeTable<33>& TCSTCofinsArrayStrings = TCSTPisArrayStrings;

// Ordinal 0 stands for "not informed" and writes an empty text.
const TCodeTable<3> TtpIntegraArrayStrings = {"", "1", "2"};

// The third member writes "9", not "3".
const TCodeTable<3> TindIEDestArrayStrings = {"1", "2", "9"};

// The first six members write their ordinal plus one; the last one writes "0".
const TCodeTable<7> TRegTribISSQNArrayStrings = {"1", "2", "3", "4", "5", "6", "0"};

const TCodeTable<2> TindIncentivoArrayStrings = {"1", "2"};

const TCodeTable<5> TtpEnteGovArrayStrings = {"", "1", "2", "3", "4"};

const TCodeTable<3> TtpOperGovArrayStrings = {"", "1", "2"};

// An empty text finds the first member, so a missing code is readable as "no situation" and is not
// the same as "000".
const TCodeTable<19> TCSTIBSCBSArrayStrings = {"",    "000", "010", "011", "200", "220", "221", "222", "400", "410",
                                               "510", "515", "550", "620", "800", "810", "811", "820", "830"};

const TCodeTable<14> TcCredPresArrayStrings = {"",   "01", "02", "03", "04", "05", "06",
                                               "07", "08", "09", "10", "11", "12", "13"};

const TCodeTable<2> TIndAceitacaoArrayStrings = {"0", "1"};

}  // namespace

// Builds one message from the type's name and the refused text, for example "Valor string inválido
// para TCSTIcms: 99", and raises it as EZUZuException. It never returns normally.
void RaiseInvalidString(std::string_view typeName, std::string_view s)
{
    std::string msg = "Valor string inválido para ";
    // Appends the views by their length, so they need not end in a null character.
    msg.append(typeName).append(": ").append(s);
    throw EZUZuException(std::move(msg));
}

// Writes only; this enumeration has no reading function here, unlike the environment below.
std::string TpImpToStr(TZUZuTipoImpressao t) { return EnumToStr(TZUZuTipoImpressaoArrayStrings, t); }

std::string TipoAmbienteToStr(TZUZuTipoAmbiente t) { return EnumToStr(TZUZuTipoAmbienteArrayStrings, t); }
bool TryStrToTipoAmbiente(std::string_view s, TZUZuTipoAmbiente& value)
{
    return TryStrToEnum(TZUZuTipoAmbienteArrayStrings, s, value);
}
// The last argument is the name meant for the error message; it plays no part in the search.
TZUZuTipoAmbiente StrToTipoAmbiente(std::string_view s)
{
    return StrToEnum<TZUZuTipoAmbiente>(TZUZuTipoAmbienteArrayStrings, s, "TZUZuTipoAmbiente");
}

std::string procEmiToStr(TZUZuProcessoEmissao t) { return EnumToStr(TZUZuProcessoEmissaoArrayStrings, t); }
std::string TIndicadorExToStr(TIndicadorEx t) { return EnumToStr(TIndicadorExArrayStrings, t); }
std::string tpNFToStr(TTipoNFe t) { return EnumToStr(TTipoNFeArrayStrings, t); }

std::string OrigToStr(TOrigemMercadoria t) { return EnumToStr(TOrigemMercadoriaArrayStrings, t); }
bool TryStrToOrig(std::string_view s, TOrigemMercadoria& value)
{
    return TryStrToEnum(TOrigemMercadoriaArrayStrings, s, value);
}
// The NFC-e mapping passes the first character of an item's ICMS situation here.
TOrigemMercadoria StrToOrig(std::string_view s)
{
    return StrToEnum<TOrigemMercadoria>(TOrigemMercadoriaArrayStrings, s, "TOrigemMercadoria");
}

// Not the inverse of the reading functions below. The member read from "10part" is written as
// "10", and "10" is read back as the plain situation 10, so a variant does not survive being
// written and read again.
std::string CSTICMSToStr(TCSTIcms t) { return EnumToStr(TCSTIcmsArrayStrings, t); }
// Searches the reading table, where the variants have codes such as "41rep". With the writing
// table, "90" would stand for three members and two of them could never be found.
bool TryStrToCSTICMS(std::string_view s, TCSTIcms& value)
{
    return TryStrToEnum(TCSTIcmsArrayStringsEntrada, s, value);
}
TCSTIcms StrToCSTICMS(std::string_view s) { return StrToEnum<TCSTIcms>(TCSTIcmsArrayStringsEntrada, s, "TCSTIcms"); }

// One table serves both directions, so a code read here is written back unchanged.
std::string CSOSNIcmsToStr(TCSOSNIcms t) { return EnumToStr(TCSOSNIcmsArrayStrings, t); }
bool TryStrToCSOSNIcms(std::string_view s, TCSOSNIcms& value) { return TryStrToEnum(TCSOSNIcmsArrayStrings, s, value); }
TCSOSNIcms StrToCSOSNIcms(std::string_view s) { return StrToEnum<TCSOSNIcms>(TCSOSNIcmsArrayStrings, s, "TCSOSNIcms"); }

// Gives the ending of the XML group name, not the situation itself: situation 300 answers "102"
// because it is written in that group. CSOSNIcmsToStr gives the situation's own code.
std::string CSOSNToStrTagPos(TCSOSNIcms csosn)
{
    // Several situations share one group layout: ICMSSN102 also carries 103,
    // 300 and 400, ICMSSN202 also carries 203.
    switch (csosn) {
    case csosn101: return "101";
    case csosn102:
    case csosn103:
    case csosn300:
    case csosn400: return "102";
    case csosn201: return "201";
    case csosn202:
    case csosn203: return "202";
    case csosn500: return "500";
    case csosn900: return "900";
    // The member without code has no group; the empty text tells the caller so.
    default: return "";
    }
}

std::string CSTPISToStr(TCSTPis t) { return EnumToStr(TCSTPisArrayStrings, t); }
bool TryStrToCSTPIS(std::string_view s, TCSTPis& value) { return TryStrToEnum(TCSTPisArrayStrings, s, value); }
TCSTPis StrToCSTPIS(std::string_view s) { return StrToEnum<TCSTPis>(TCSTPisArrayStrings, s, "TCSTPIS"); }

// Reads the PIS table through its alias, so TCSTCofins must keep its members in the same order as
// TCSTPis. A code added for one is added for both.
std::string CSTCOFINSToStr(TCSTCofins t) { return EnumToStr(TCSTCofinsArrayStrings, t); }
bool TryStrToCSTCOFINS(std::string_view s, TCSTCofins& value) { return TryStrToEnum(TCSTCofinsArrayStrings, s, value); }
TCSTCofins StrToCSTCOFINS(std::string_view s) { return StrToEnum<TCSTCofins>(TCSTCofinsArrayStrings, s, "TCSTCofins"); }

// This and the three functions after it only write; the document model has no reading counterpart
// for them here.
std::string tpIntegraToStr(TtpIntegra t) { return EnumToStr(TtpIntegraArrayStrings, t); }
std::string indIEDestToStr(TindIEDest t) { return EnumToStr(TindIEDestArrayStrings, t); }
std::string RegTribISSQNToStr(TRegTribISSQN t) { return EnumToStr(TRegTribISSQNArrayStrings, t); }
std::string indIncentivoToStr(TindIncentivo t) { return EnumToStr(TindIncentivoArrayStrings, t); }

std::string tpEnteGovToStr(TtpEnteGov t) { return EnumToStr(TtpEnteGovArrayStrings, t); }
bool TryStrTotpEnteGov(std::string_view s, TtpEnteGov& value) { return TryStrToEnum(TtpEnteGovArrayStrings, s, value); }
// An empty text matches the member without code, so an absent value need not be an error.
TtpEnteGov StrTotpEnteGov(std::string_view s) { return StrToEnum<TtpEnteGov>(TtpEnteGovArrayStrings, s, "TtpEnteGov"); }

std::string tpOperGovToStr(TtpOperGov t) { return EnumToStr(TtpOperGovArrayStrings, t); }
bool TryStrTotpOperGov(std::string_view s, TtpOperGov& value) { return TryStrToEnum(TtpOperGovArrayStrings, s, value); }
TtpOperGov StrTotpOperGov(std::string_view s) { return StrToEnum<TtpOperGov>(TtpOperGovArrayStrings, s, "TtpOperGov"); }

std::string CSTIBSCBSToStr(TCSTIBSCBS t) { return EnumToStr(TCSTIBSCBSArrayStrings, t); }
bool TryStrToCSTIBSCBS(std::string_view s, TCSTIBSCBS& value) { return TryStrToEnum(TCSTIBSCBSArrayStrings, s, value); }
// Takes the three-digit text with its zeros: "000" is in the table, "0" is not.
TCSTIBSCBS StrToCSTIBSCBS(std::string_view s) { return StrToEnum<TCSTIBSCBS>(TCSTIBSCBSArrayStrings, s, "TCSTIBSCBS"); }

std::string cCredPresToStr(TcCredPres t) { return EnumToStr(TcCredPresArrayStrings, t); }
bool TryStrTocCredPres(std::string_view s, TcCredPres& value) { return TryStrToEnum(TcCredPresArrayStrings, s, value); }
// The two-digit form is required, as the search compares texts: "01" is known, "1" is not.
TcCredPres StrTocCredPres(std::string_view s) { return StrToEnum<TcCredPres>(TcCredPresArrayStrings, s, "TcCredPres"); }

std::string indAceitacaoToStr(TIndAceitacao t) { return EnumToStr(TIndAceitacaoArrayStrings, t); }
bool TryStrToIndAceitacao(std::string_view s, TIndAceitacao& value)
{
    return TryStrToEnum(TIndAceitacaoArrayStrings, s, value);
}
// The codes are "0" and "1" and there is no member for a missing value, so an empty text is not a
// valid answer here.
TIndAceitacao StrToIndAceitacao(std::string_view s)
{
    return StrToEnum<TIndAceitacao>(TIndAceitacaoArrayStrings, s, "TIndAceitacao");
}

}  // namespace ZUZuDFe::Conversao
