#pragma once
// Tolerant build of the DFe code conversions: each conversion hands its list
// of codes and its parallel list of members to a shared search. Reading never
// raises: it compares without regard to letter case, the last matching pair
// wins, and a text that matches nothing answers the first member of the list
// with ok False. Also here: the event-parser registry, the schema-name parser
// and the state-code lookup.
//
// The enumerations are declared in ZUZuDFe.Conversao.h.

#include "nfe/model/ZUZuDFe.Conversao.h"

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

namespace pcnConversao {

// Locale-aware, case-insensitive comparison used by every tolerant search.
bool SameCode(std::string_view a, std::string_view b);

// Code to member over two parallel lists; the last match wins. Without a
// match ok is False and the answer is the first member of the list.
template <typename E>
E StrToEnumerado(bool& ok, std::string_view s, std::initializer_list<const char*> codes,
                 std::initializer_list<E> members)
{
    const E* found = nullptr;
    auto m = members.begin();
    for (auto c = codes.begin(); c != codes.end() && m != members.end(); ++c, ++m)
        if (SameCode(s, *c)) found = m;
    ok = found != nullptr;
    if (ok) return *found;
    return members.size() ? *members.begin() : E{};
}

// Member to code over two parallel lists; the last match wins, a member
// without a pair gives the empty text.
template <typename E>
std::string EnumeradoToStr(E t, std::initializer_list<const char*> codes, std::initializer_list<E> members)
{
    std::string result;
    auto c = codes.begin();
    for (auto m = members.begin(); m != members.end() && c != codes.end(); ++m, ++c)
        if (*m == t) result = *c;
    return result;
}

// The code at the member's ordinal (empty outside the list).
template <typename E>
std::string EnumeradoToStr2(E t, std::initializer_list<const char*> codes)
{
    const auto k = static_cast<std::size_t>(t);
    return k < codes.size() ? std::string(codes.begin()[k]) : std::string();
}

std::string TpImpToStr(TZUZuTipoImpressao t);
TZUZuTipoImpressao StrToTpImp(bool& ok, std::string_view s);

std::string TpAmbToStr(TZUZuTipoAmbiente t);
TZUZuTipoAmbiente StrToTpAmb(bool& ok, std::string_view s);

std::string TpEmisToStr(TZUZuTipoEmissao t);
TZUZuTipoEmissao StrToTpEmis(bool& ok, std::string_view s);

std::string procEmiToStr(TZUZuProcessoEmissao t);
TZUZuProcessoEmissao StrToprocEmi(bool& ok, std::string_view s);

std::string TIndicadorExToStr(TIndicadorEx t);
TIndicadorEx StrToTIndicadorEx(bool& ok, std::string_view s);

std::string tpNFToStr(TTipoNFe t);
TTipoNFe StrToTpNF(bool& ok, std::string_view s);

std::string OrigToStr(TOrigemMercadoria t);
TOrigemMercadoria StrToOrig(bool& ok, std::string_view s);

// Variant members write their base code; the last eight members (cst01 ..
// cst74) have no code in this build.
std::string CSTICMSToStr(TCSTIcms t);
TCSTIcms StrToCSTICMS(bool& ok, std::string_view s);

std::string CSOSNIcmsToStr(TCSOSNIcms t);
TCSOSNIcms StrToCSOSNIcms(bool& ok, std::string_view s);

std::string CSTPISToStr(TCSTPis t);
TCSTPis StrToCSTPIS(bool& ok, std::string_view s);

std::string CSTCOFINSToStr(TCSTCofins t);
TCSTCofins StrToCSTCOFINS(bool& ok, std::string_view s);

std::string tpIntegraToStr(TtpIntegra t);
TtpIntegra StrTotpIntegra(bool& ok, std::string_view s);

std::string indIEDestToStr(TindIEDest t);
TindIEDest StrToindIEDest(bool& ok, std::string_view s);

std::string RegTribISSQNToStr(TRegTribISSQN t);
TRegTribISSQN StrToRegTribISSQN(bool& ok, std::string_view s);

std::string indIncentivoToStr(TindIncentivo t);
TindIncentivo StrToindIncentivo(bool& ok, std::string_view s);

TSituacaoDFe StrToSituacaoDFe(bool& ok, std::string_view s);
TModal StrToTpModal(bool& ok, std::string_view s);

// Six-digit code of an event type, by ordinal.
std::string TpEventoToStr(TZUZuTipoEvento t);
// Name of an event type as used for folder names; empty for some members.
std::string TpEventoToDescStr(TZUZuTipoEvento t);

// ------------------------------------------------------ event-parser registry

// Reads an event code of one document kind; ok tells whether it was known.
using TStrToTpEventoDFe = TZUZuTipoEvento (*)(bool& ok, std::string_view s);

// The first registration of a kind (letter case ignored) stays.
void RegisterStrToTpEventoDFe(TStrToTpEventoDFe parser, std::string_view kind);
// teNaoMapeado, ok untouched, when nobody registered the kind.
TZUZuTipoEvento StrToTpEventoDFe(bool& ok, std::string_view s, std::string_view kind);

// ------------------------------------------------------------- other lookups

// Schema member from a schema or file name ("resNFe_v1.01.xsd" -> schresNFe);
// raises Exception naming the text when no member matches.
TSchemaDFe StrToSchemaDFe(std::string_view s);

// Two-letter state of an IBGE state code; empty for an unknown code.
std::string CUFtoUF(int cUF);

}  // namespace pcnConversao
