/*
 * Converts the enumerations of the fiscal documents to their official codes and back, in the build
 * that falls back on an unknown code. Most functions come as a writer and a reader that hand the
 * same two parallel lists, codes and members, to EnumeradoToStr and StrToEnumerado, so a code
 * belongs to the member at the same position. Event types work differently: their code comes from
 * a table indexed by ordinal, and reading one goes through a registry of parsers, one per document
 * kind. RegisterStrToTpEventoDFe has to run for a kind before StrToTpEventoDFe can resolve its
 * codes, and that registry is the one piece of state that changes at run time. The lookups at the
 * end treat a miss in their own way: StrToSchemaDFe raises, CUFtoUF answers an empty text.
 */
#include "nfe/model/pcnConversao.h"

#include "platform/uSysUtils.h"

#include <array>
#include <utility>
#include <vector>

namespace pcnConversao {

// Comparison rule for codes in this build: letter case is ignored, so "sn" equals "SN" and
// "10PART" equals "10part". The strict tables compare exactly, so a text accepted here can be
// refused there. A new code with an accented letter would break the assumption below.
bool SameCode(std::string_view a, std::string_view b)
{
    // Every code of these lists is plain ASCII, so the ASCII comparison gives
    // the same answer as a comparison aware of accented letters.
    return SameText(a, b);
}

std::string TpImpToStr(TZUZuTipoImpressao t)
{
    // Both lists are read by position: tiNFCe is the fifth member and takes the fifth code, "4". A
    // new kind has to go into both lists, here and in StrToTpImp, at the same place.
    return EnumeradoToStr(t, {"0", "1", "2", "3", "4", "5"},
                          {tiSemGeracao, tiRetrato, tiPaisagem, tiSimplificado, tiNFCe, tiMsgEletronica});
}
TZUZuTipoImpressao StrToTpImp(bool& ok, std::string_view s)
{
    // Unknown codes give the first member listed, here tiSemGeracao, so the order of this list
    // decides the fallback as well as the pairing.
    return StrToEnumerado(ok, s, {"0", "1", "2", "3", "4", "5"},
                          {tiSemGeracao, tiRetrato, tiPaisagem, tiSimplificado, tiNFCe, tiMsgEletronica});
}

// The codes start at 1 while the ordinals start at 0: taHomologacao has ordinal 1 but code "2".
// Casting the ordinal to a number would therefore give the wrong environment.
std::string TpAmbToStr(TZUZuTipoAmbiente t) { return EnumeradoToStr(t, {"1", "2"}, {taProducao, taHomologacao}); }
TZUZuTipoAmbiente StrToTpAmb(bool& ok, std::string_view s)
{
    // The fallback is the first member, taProducao. The member alone does not tell an unknown code
    // from a genuine "1".
    return StrToEnumerado(ok, s, {"1", "2"}, {taProducao, taHomologacao});
}

// The code list is a macro so that writer and reader expand the very same text and cannot drift
// apart. It has no parameters, so the commas inside the braces do no harm when it is passed as an
// argument.
#define TP_EMIS_CODES                               \
    {                                               \
        "1", "2", "3", "4", "5", "6", "7", "8", "9" \
    }
// Must keep the order and length of TP_EMIS_CODES: teOffLine is ninth here and so pairs with "9",
// although its ordinal is 8.
#define TP_EMIS_MEMBERS                                                                        \
    {                                                                                          \
        teNormal, teContingencia, teSCAN, teDPEC, teFSDA, teSVCAN, teSVCRS, teSVCSP, teOffLine \
    }
std::string TpEmisToStr(TZUZuTipoEmissao t)
{
    return EnumeradoToStr<TZUZuTipoEmissao>(t, TP_EMIS_CODES, TP_EMIS_MEMBERS);
}
TZUZuTipoEmissao StrToTpEmis(bool& ok, std::string_view s)
{
    // An unknown code reads as teNormal, the first member listed.
    return StrToEnumerado<TZUZuTipoEmissao>(ok, s, TP_EMIS_CODES, TP_EMIS_MEMBERS);
}

// Here code and ordinal happen to be the same number, yet the pairing still comes from the lists
// and not from the ordinal.
std::string procEmiToStr(TZUZuProcessoEmissao t)
{
    return EnumeradoToStr(
        t, {"0", "1", "2", "3"},
        {peAplicativoContribuinte, peAvulsaFisco, peAvulsaContribuinte, peContribuinteAplicativoFisco});
}
TZUZuProcessoEmissao StrToprocEmi(bool& ok, std::string_view s)
{
    // Repeats the lists of procEmiToStr by hand, so a change to one of the two must be made in the
    // other. An unknown code gives peAplicativoContribuinte.
    return StrToEnumerado(
        ok, s, {"0", "1", "2", "3"},
        {peAplicativoContribuinte, peAvulsaFisco, peAvulsaContribuinte, peContribuinteAplicativoFisco});
}

// The codes do not follow the ordinals: tieSim has ordinal 1 and code "1", but tieNao has ordinal
// 2 and code "0".
std::string TIndicadorExToStr(TIndicadorEx t) { return EnumeradoToStr(t, {"", "1", "0"}, {tieNenhum, tieSim, tieNao}); }
TIndicadorEx StrToTIndicadorEx(bool& ok, std::string_view s)
{
    // tieNenhum stands first, so an unknown code reads as no indication and not as a no.
    return StrToEnumerado(ok, s, {"", "1", "0"}, {tieNenhum, tieSim, tieNao});
}

// "0" is tnEntrada and "1" is tnSaida; the reader below uses the same pairs and falls back to
// tnEntrada.
std::string tpNFToStr(TTipoNFe t) { return EnumeradoToStr(t, {"0", "1"}, {tnEntrada, tnSaida}); }
TTipoNFe StrToTpNF(bool& ok, std::string_view s) { return StrToEnumerado(ok, s, {"0", "1"}, {tnEntrada, tnSaida}); }

// Codes "0" to "9" equal the ordinals of their members; the last entry belongs to oeVazio, ordinal
// 10.
#define ORIG_CODES                                           \
    {                                                        \
        "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "" \
    }
// Same order as ORIG_CODES. oeNacional comes first and oeVazio last, which matters to the reader:
// the fallback for an unknown code is oeNacional and not oeVazio.
#define ORIG_MEMBERS                                                                                                  \
    {                                                                                                                 \
        oeNacional, oeEstrangeiraImportacaoDireta, oeEstrangeiraAdquiridaBrasil,                                      \
            oeNacionalConteudoImportacaoSuperior40, oeNacionalProcessosBasicos,                                       \
            oeNacionalConteudoImportacaoInferiorIgual40, oeEstrangeiraImportacaoDiretaSemSimilar,                     \
            oeEstrangeiraAdquiridaBrasilSemSimilar, oeNacionalConteudoImportacaoSuperior70, oeReservadoParaUsoFuturo, \
            oeVazio                                                                                                   \
    }
std::string OrigToStr(TOrigemMercadoria t) { return EnumeradoToStr<TOrigemMercadoria>(t, ORIG_CODES, ORIG_MEMBERS); }
TOrigemMercadoria StrToOrig(bool& ok, std::string_view s)
{
    // Tolerant reading: a text such as "X" gives oeNacional here, where the strict StrToOrig
    // raises EZUZuException.
    return StrToEnumerado<TOrigemMercadoria>(ok, s, ORIG_CODES, ORIG_MEMBERS);
}

// The first 25 situations only; cst01 .. cst74 have no code in this build.
// Writing gives the variants their base code, reading knows each variant by
// its own code, so that "90" reads back as cst90 and not as a variant.
#define CST_ICMS_MEMBERS                                                                                            \
    {                                                                                                               \
        cstVazio, cst00, cst10, cst20, cst30, cst40, cst41, cst45, cst50, cst51, cst60, cst70, cst80, cst81, cst90, \
            cstICMSOutraUF, cstICMSSN, cstPart10, cstPart90, cstRep41, cstRep60, cst02, cst15, cst53, cst61         \
    }
// Several members share one output code: cst90, cstICMSOutraUF and cstPart90 are each written as
// "90", cst10 and cstPart10 as "10". The text alone therefore does not bring a variant back:
// cstPart10 is written "10", and "10" reads as cst10. Whoever needs the variant must keep it apart
// from the written code.
std::string CSTICMSToStr(TCSTIcms t)
{
    return EnumeradoToStr<TCSTIcms>(t, {"",   "00", "10", "20", "30", "40", "41", "45", "50", "51", "60", "70", "80",
                                        "81", "90", "90", "SN", "10", "90", "41", "60", "02", "15", "53", "61"},
                                    CST_ICMS_MEMBERS);
}
// Uses a code list of its own in which no code occurs twice, so the result does not depend on
// search order: "90" gives cst90, "91" gives cstICMSOutraUF and "10part" gives cstPart10. A code
// outside the list, such as "01", falls back to cstVazio. Both code lists must stay as long as
// CST_ICMS_MEMBERS and in its order.
TCSTIcms StrToCSTICMS(bool& ok, std::string_view s)
{
    return StrToEnumerado<TCSTIcms>(
        ok, s, {"",   "00", "10", "20", "30",     "40",     "41",    "45",    "50", "51", "60", "70", "80",
                "81", "90", "91", "SN", "10part", "90part", "41rep", "60rep", "02", "15", "53", "61"},
        CST_ICMS_MEMBERS);
}

// The codes have gaps, so neither the ordinal nor arithmetic gives them: csosn201 has ordinal 4
// and csosn900 ordinal 10.
#define CSOSN_CODES                                                              \
    {                                                                            \
        "", "101", "102", "103", "201", "202", "203", "300", "400", "500", "900" \
    }
// csosnVazio leads the list and is therefore what an unknown code reads as.
#define CSOSN_MEMBERS                                                                                                  \
    {                                                                                                                  \
        csosnVazio, csosn101, csosn102, csosn103, csosn201, csosn202, csosn203, csosn300, csosn400, csosn500, csosn900 \
    }
std::string CSOSNIcmsToStr(TCSOSNIcms t) { return EnumeradoToStr<TCSOSNIcms>(t, CSOSN_CODES, CSOSN_MEMBERS); }
TCSOSNIcms StrToCSOSNIcms(bool& ok, std::string_view s)
{
    return StrToEnumerado<TCSOSNIcms>(ok, s, CSOSN_CODES, CSOSN_MEMBERS);
}

// One code list for both taxes: PIS and COFINS use the same 33 situations, each with its own
// enumeration. A code added here needs a member at the same position in four member lists, the
// writer and the reader of each tax.
#define CST_PIS_COFINS_CODES                                                                                        \
    {                                                                                                               \
        "01", "02", "03", "04", "05", "06", "07", "08", "09", "49", "50", "51", "52", "53", "54", "55", "56", "60", \
            "61", "62", "63", "64", "65", "66", "67", "70", "71", "72", "73", "74", "75", "98", "99"                \
    }
std::string CSTPISToStr(TCSTPis t)
{
    // The numbering jumps from 09 to 49, 56 to 60, 67 to 70 and 75 to 98, so position and code
    // part early: pis49 is the tenth entry and pis60 the eighteenth.
    return EnumeradoToStr<TCSTPis>(t, CST_PIS_COFINS_CODES,
                                   {pis01, pis02, pis03, pis04, pis05, pis06, pis07, pis08, pis09, pis49, pis50,
                                    pis51, pis52, pis53, pis54, pis55, pis56, pis60, pis61, pis62, pis63, pis64,
                                    pis65, pis66, pis67, pis70, pis71, pis72, pis73, pis74, pis75, pis98, pis99});
}
TCSTPis StrToCSTPIS(bool& ok, std::string_view s)
{
    // This list has no member for an absent situation. An unknown code gives pis01, the first
    // entry, which is also a real situation, so the member by itself does not show that reading
    // failed.
    return StrToEnumerado<TCSTPis>(ok, s, CST_PIS_COFINS_CODES,
                                   {pis01, pis02, pis03, pis04, pis05, pis06, pis07, pis08, pis09, pis49, pis50,
                                    pis51, pis52, pis53, pis54, pis55, pis56, pis60, pis61, pis62, pis63, pis64,
                                    pis65, pis66, pis67, pis70, pis71, pis72, pis73, pis74, pis75, pis98, pis99});
}

std::string CSTCOFINSToStr(TCSTCofins t)
{
    // Member list parallel to the one in CSTPISToStr: cof49 stands tenth, as pis49 does, and so
    // takes "49" from the shared codes.
    return EnumeradoToStr<TCSTCofins>(t, CST_PIS_COFINS_CODES,
                                      {cof01, cof02, cof03, cof04, cof05, cof06, cof07, cof08, cof09, cof49, cof50,
                                       cof51, cof52, cof53, cof54, cof55, cof56, cof60, cof61, cof62, cof63, cof64,
                                       cof65, cof66, cof67, cof70, cof71, cof72, cof73, cof74, cof75, cof98, cof99});
}
TCSTCofins StrToCSTCOFINS(bool& ok, std::string_view s)
{
    // As with PIS, an unknown code gives the first entry, here cof01.
    return StrToEnumerado<TCSTCofins>(ok, s, CST_PIS_COFINS_CODES,
                                      {cof01, cof02, cof03, cof04, cof05, cof06, cof07, cof08, cof09, cof49, cof50,
                                       cof51, cof52, cof53, cof54, cof55, cof56, cof60, cof61, cof62, cof63, cof64,
                                       cof65, cof66, cof67, cof70, cof71, cof72, cof73, cof74, cof75, cof98, cof99});
}

// Of the two payment modes, tiPagIntegrado is "1" and tiPagNaoIntegrado is "2".
std::string tpIntegraToStr(TtpIntegra t)
{
    return EnumeradoToStr(t, {"", "1", "2"}, {tiNaoInformado, tiPagIntegrado, tiPagNaoIntegrado});
}
TtpIntegra StrTotpIntegra(bool& ok, std::string_view s)
{
    // tiNaoInformado is first, so an unknown code counts as not informed instead of choosing one
    // of the two modes.
    return StrToEnumerado(ok, s, {"", "1", "2"}, {tiNaoInformado, tiPagIntegrado, tiPagNaoIntegrado});
}

std::string indIEDestToStr(TindIEDest t)
{
    // The third code is "9", not "3": inNaoContribuinte has ordinal 2, so the code cannot be
    // worked out from the ordinal.
    return EnumeradoToStr(t, {"1", "2", "9"}, {inContribuinte, inIsento, inNaoContribuinte});
}
TindIEDest StrToindIEDest(bool& ok, std::string_view s)
{
    // An unknown code, "3" for instance, falls back to inContribuinte.
    return StrToEnumerado(ok, s, {"1", "2", "9"}, {inContribuinte, inIsento, inNaoContribuinte});
}

// This list starts with "0", so an unknown code falls back to RTISSNenhum.
#define REG_TRIB_CODES                    \
    {                                     \
        "0", "1", "2", "3", "4", "5", "6" \
    }
// This order differs from the enumeration, where RTISSNenhum is last with ordinal 6; here it moves
// to the front to meet code "0". The rest shift by one: RTISSMEI has ordinal 4 but is the sixth
// entry and takes "5". Putting the list back in ordinal order would change every code.
#define REG_TRIB_MEMBERS                                                                                         \
    {                                                                                                            \
        RTISSNenhum, RTISSMicroempresaMunicipal, RTISSEstimativa, RTISSSociedadeProfissionais, RTISSCooperativa, \
            RTISSMEI, RTISSMEEPP                                                                                 \
    }
std::string RegTribISSQNToStr(TRegTribISSQN t)
{
    return EnumeradoToStr<TRegTribISSQN>(t, REG_TRIB_CODES, REG_TRIB_MEMBERS);
}
TRegTribISSQN StrToRegTribISSQN(bool& ok, std::string_view s)
{
    // Reading "5" gives RTISSMEI and "0" gives RTISSNenhum, the same member an unknown code
    // yields.
    return StrToEnumerado<TRegTribISSQN>(ok, s, REG_TRIB_CODES, REG_TRIB_MEMBERS);
}

// The no is "2" and not "0", unlike TIndicadorExToStr, so the two sets of codes cannot be swapped.
// On reading, "0" is unknown here and falls back to iiSim.
std::string indIncentivoToStr(TindIncentivo t) { return EnumeradoToStr(t, {"1", "2"}, {iiSim, iiNao}); }
TindIncentivo StrToindIncentivo(bool& ok, std::string_view s)
{
    return StrToEnumerado(ok, s, {"1", "2"}, {iiSim, iiNao});
}

TSituacaoDFe StrToSituacaoDFe(bool& ok, std::string_view s)
{
    // Codes are the ordinal plus one: "3" gives snCancelado, ordinal 2. An unknown code falls back
    // to snAutorizado, so the member alone does not prove an authorisation.
    return StrToEnumerado(ok, s, {"1", "2", "3", "4"}, {snAutorizado, snDenegado, snCancelado, snEncerrado});
}

TModal StrToTpModal(bool& ok, std::string_view s)
{
    // The leading zero is part of the code, because texts are compared and not numbers: "01" is
    // mdRodoviario, while "1" matches nothing and reaches the same member only through the
    // fallback.
    return StrToEnumerado(ok, s, {"01", "02", "03", "04", "05", "06"},
                          {mdRodoviario, mdAereo, mdAquaviario, mdFerroviario, mdDutoviario, mdMultimodal});
}

namespace {

// Event codes by ordinal.
const std::array<const char*, 94> TpcnTpEventoString = {
    "-99999", "110110", "110111", "210200", "210210", "210220", "210240", "110112", "110113", "110114", "110160",
    "310620", "510620", "110140", "610600", "610501", "610550", "610601", "610611", "990900", "111500", "111501",
    "111502", "111503", "411500", "411501", "411502", "411503", "610500", "990910", "000000", "610610", "610110",
    "110170", "310610", "110115", "310611", "610614", "610510", "610514", "610554", "610615", "790700", "240130",
    "240131", "240140", "240150", "240160", "240170", "440130", "440140", "440150", "440160", "110112", "110116",
    "110180", "110181", "110115", "240140", "240150", "240170", "110116", "110117", "310112", "110130", "110131",
    "110150", "610130", "610131", "110117", "110118", "610111", "110190", "110191", "110192", "110193", "110750",
    "110751", "510630", "110001", "112110", "112120", "112130", "112140", "211110", "211120", "211124", "211128",
    "211130", "211140", "211150", "212110", "212120", "112150"};

}  // namespace

// Writes the code found at the member's ordinal, so TpcnTpEventoString must keep the order of
// TZUZuTipoEvento; a member inserted in the middle of one alone shifts the codes after it. The
// table cannot be searched backwards, since codes repeat: teEncerramento (ordinal 7) and
// teCancSubst (ordinal 53) both give "110112".
std::string TpEventoToStr(TZUZuTipoEvento t)
{
    const auto k = static_cast<std::size_t>(t);
    // The bound check covers a byte that is no member as well as a member added without a code:
    // both give an empty text instead of a read past the table.
    return k < TpcnTpEventoString.size() ? std::string(TpcnTpEventoString[k]) : std::string();
}

// Gives the name an event goes by in folder names. The two long lists pair by position, so an
// entry added to or removed from one must change in the other at the same place, or later events
// take their neighbour's name. The text is mostly the member name without "te", but it is not
// derived from it: teCancSubst gives "CancelamentoPorSubstituicao". Changing a text changes the
// folder name.
std::string TpEventoToDescStr(TZUZuTipoEvento t)
{
    // Members missing from the list have no folder of their own.
    return EnumeradoToStr(t,
                          {"NaoMapeado",
                           "CCe",
                           "Cancelamento",
                           "ManifDestConfirmacao",
                           "ManifDestCiencia",
                           "ManifDestDesconhecimento",
                           "ManifDestOperNaoRealizada",
                           "Encerramento",
                           "EPEC",
                           "InclusaoCondutor",
                           "MultiModal",
                           "RegistroPassagem",
                           "RegistroPassagemBRId",
                           "EPECNFe",
                           "RegistroCTe",
                           "RegistroPassagemNFeCancelado",
                           "RegistroPassagemNFeRFID",
                           "CTeCancelado",
                           "MDFeCancelado",
                           "VistoriaSuframa",
                           "PedProrrog1",
                           "PedProrrog2",
                           "CanPedProrrog1",
                           "CanPedProrrog2",
                           "EventoFiscoPP1",
                           "EventoFiscoPP2",
                           "EventoFiscoCPP1",
                           "EventoFiscoCPP2",
                           "RegistroPassagemNFe",
                           "ConfInternalizacao",
                           "CTeAutorizado",
                           "MDFeAutorizado",
                           "PrestDesacordo",
                           "GTV",
                           "MDFeAutorizado2",
                           "NaoEmbarque",
                           "MDFeCancelado2",
                           "MDFeAutorizadoComCTe",
                           "RegPasNfeProMDFe",
                           "RegPasNfeProMDFeCte",
                           "RegPasAutMDFeComCte",
                           "CancelamentoMDFeAutComCTe",
                           "AverbacaoExportacao",
                           "AutCteComplementar",
                           "CancCteComplementar",
                           "CTeSubstituicao",
                           "CTeAnulacao",
                           "LiberacaoEPEC",
                           "LiberacaoPrazoCanc",
                           "AutorizadoRedespacho",
                           "AutorizadoRedespIntermed",
                           "AutorizadoSubcontratacao",
                           "AutorizadoServMultimodal",
                           "CancelamentoPorSubstituicao",
                           "AlteracaoPoltrona",
                           "ExcessoBagagem",
                           "EncerramentoFisco",
                           "ComprEntregaNFe",
                           "CancComprEntregaNFe",
                           "AtorInteressadoNFe",
                           "ComprEntregaCTe",
                           "CancComprEntregaCTe",
                           "CancPrestDesacordo",
                           "InsucessoEntregaCTe",
                           "CancInsucessoEntregaCTe",
                           "ConcFinanceira",
                           "CancConcFinanceira",
                           "RegistroPassagemMDFe",
                           "CancGenerico",
                           "PagIntegLibCredPresAdq",
                           "ImporALCZFM",
                           "PerecPerdaRouboFurtoTranspContratFornec",
                           "FornecNaoRealizPagAntec",
                           "SolicApropCredPres",
                           "DestItemConsPessoal",
                           "PerecPerdaRouboFurtoTranspContratAqu",
                           "AceiteDebitoApuracaoNotaCredito",
                           "ImobilizacaoItem",
                           "SolicApropCredCombustivel",
                           "SolicApropCredBensServicos",
                           "ManifPedTransfCredIBSSucessao",
                           "ManifPedTransfCredCBSSucessao",
                           "AtualizacaoDataPrevisaoEntrega"},
                          {teNaoMapeado,
                           teCCe,
                           teCancelamento,
                           teManifDestConfirmacao,
                           teManifDestCiencia,
                           teManifDestDesconhecimento,
                           teManifDestOperNaoRealizada,
                           teEncerramento,
                           teEPEC,
                           teInclusaoCondutor,
                           teMultiModal,
                           teRegistroPassagem,
                           teRegistroPassagemBRId,
                           teEPECNFe,
                           teRegistroCTe,
                           teRegistroPassagemNFeCancelado,
                           teRegistroPassagemNFeRFID,
                           teCTeCancelado,
                           teMDFeCancelado,
                           teVistoriaSuframa,
                           tePedProrrog1,
                           tePedProrrog2,
                           teCanPedProrrog1,
                           teCanPedProrrog2,
                           teEventoFiscoPP1,
                           teEventoFiscoPP2,
                           teEventoFiscoCPP1,
                           teEventoFiscoCPP2,
                           teRegistroPassagemNFe,
                           teConfInternalizacao,
                           teCTeAutorizado,
                           teMDFeAutorizado,
                           tePrestDesacordo,
                           teGTV,
                           teMDFeAutorizado2,
                           teNaoEmbarque,
                           teMDFeCancelado2,
                           teMDFeAutorizadoComCTe,
                           teRegPasNfeProMDFe,
                           teRegPasNfeProMDFeCte,
                           teRegPasAutMDFeComCte,
                           teCancelamentoMDFeAutComCTe,
                           teAverbacaoExportacao,
                           teAutCteComplementar,
                           teCancCteComplementar,
                           teCTeSubstituicao,
                           teCTeAnulacao,
                           teLiberacaoEPEC,
                           teLiberacaoPrazoCanc,
                           teAutorizadoRedespacho,
                           teautorizadoRedespIntermed,
                           teAutorizadoSubcontratacao,
                           teautorizadoServMultimodal,
                           teCancSubst,
                           teAlteracaoPoltrona,
                           teExcessoBagagem,
                           teEncerramentoFisco,
                           teComprEntregaNFe,
                           teCancComprEntregaNFe,
                           teAtorInteressadoNFe,
                           teComprEntregaCTe,
                           teCancComprEntregaCTe,
                           teCancPrestDesacordo,
                           teInsucessoEntregaCTe,
                           teCancInsucessoEntregaCTe,
                           teConcFinanceira,
                           teCancConcFinanceira,
                           teRegistroPassagemMDFe,
                           teCancGenerico,
                           tePagIntegLibCredPresAdq,
                           teImporALCZFM,
                           tePerecPerdaRouboFurtoTranspContratFornec,
                           teFornecNaoRealizPagAntec,
                           teSolicApropCredPres,
                           teDestItemConsPessoal,
                           tePerecPerdaRouboFurtoTranspContratAqu,
                           teAceiteDebitoApuracaoNotaCredito,
                           teImobilizacaoItem,
                           teSolicApropCredCombustivel,
                           teSolicApropCredBensServicos,
                           teManifPedTransfCredIBSSucessao,
                           teManifPedTransfCredCBSSucessao,
                           teAtualizacaoDataPrevisaoEntrega});
}

// ------------------------------------------------------ event-parser registry

namespace {

// One registered document kind. RegisterStrToTpEventoDFe keeps the kinds unique, so a lookup
// matches one entry at most.
struct TEventParserEntry {
    std::string kind;  // upper case
    // May be null; StrToTpEventoDFe tests it before calling. A null entry still occupies its kind,
    // and a later registration for that kind is ignored.
    TStrToTpEventoDFe parser;
};

// Built on first use, so that registrations made by static objects of other
// units during start-up find it ready whatever the initialisation order.
std::vector<TEventParserEntry>& EventParsers()
{
    // Function-local static: the language builds it once, on the first call, and callers share it
    // through the reference. Only that construction is guarded; adding to the list takes no lock,
    // so registrations should be over before several threads look up.
    static std::vector<TEventParserEntry> list;
    return list;
}

}  // namespace

// Adds the parser for a document kind. The first registration wins: a second one for the same kind
// returns without replacing the parser, which makes repeated calls harmless.
void RegisterStrToTpEventoDFe(TStrToTpEventoDFe parser, std::string_view kind)
{
    // The kind is stored in upper case and StrToTpEventoDFe converts its argument the same way, so
    // "NFe" and "nfe" are one kind. Both sides must keep the same conversion.
    std::string name = UpperCase(kind);
    auto& list = EventParsers();
    for (const auto& e : list)
        if (e.kind == name) return;
    // The name is moved only here, after the loop has finished comparing with it.
    list.push_back({std::move(name), parser});
}

// Reads an event code with the parser of the given document kind, since the code alone can be
// ambiguous: "110112" belongs to two members. A kind without a parser gives teNaoMapeado. In that
// case ok is not written and keeps the value the caller put in it, so set it before the call.
TZUZuTipoEvento StrToTpEventoDFe(bool& ok, std::string_view s, std::string_view kind)
{
    const std::string name = UpperCase(kind);
    TZUZuTipoEvento result = teNaoMapeado;
    // The parser runs while the list is being walked, so it must not register another kind:
    // growing the vector would invalidate this loop.
    for (const auto& e : EventParsers())
        if (e.kind == name && e.parser) result = e.parser(ok, s);
    return result;
}

// ------------------------------------------------------------- other lookups

namespace {

// Pairs each schema name with its member explicitly, so this table does not depend on the
// enumeration's order. The stated size must match the number of rows: a spare slot would hold a
// null text, which the search in StrToSchemaDFe would then compare.
const std::array<std::pair<const char*, TSchemaDFe>, 16> SchemaDFeNames = {{
    {"schresNFe", schresNFe},
    {"schresEvento", schresEvento},
    {"schprocNFe", schprocNFe},
    {"schprocEventoNFe", schprocEventoNFe},
    {"schresCTe", schresCTe},
    {"schprocCTe", schprocCTe},
    {"schprocCTeOS", schprocCTeOS},
    {"schprocEventoCTe", schprocEventoCTe},
    {"schresMDFe", schresMDFe},
    {"schprocMDFe", schprocMDFe},
    {"schprocEventoMDFe", schprocEventoMDFe},
    {"schresBPe", schresBPe},
    {"schprocBPe", schprocBPe},
    {"schprocEventoBPe", schprocEventoBPe},
    {"schprocGTVe", schprocGTVe},
    {"schprocCTeSimp", schprocCTeSimp},
}};

// Numeric code of each state beside its two-letter abbreviation. The rows are not sorted by code,
// hence the linear search in CUFtoUF. A size larger than the rows would leave a slot with a null
// text and code 0, which a search for 0 would hit.
const std::array<std::pair<const char*, int>, 27> UFCodes = {{
    {"AC", 12}, {"AL", 27}, {"AP", 16}, {"AM", 13}, {"BA", 29}, {"CE", 23}, {"DF", 53}, {"ES", 32}, {"GO", 52},
    {"MA", 21}, {"MT", 51}, {"MS", 50}, {"MG", 31}, {"PA", 15}, {"PB", 25}, {"PR", 41}, {"PE", 26}, {"PI", 22},
    {"RJ", 33}, {"RN", 24}, {"RS", 43}, {"RO", 11}, {"RR", 14}, {"SC", 42}, {"SP", 35}, {"SE", 28}, {"TO", 17},
}};

}  // namespace

// Finds the schema member for a name or schema file name. Unlike the readers above it has no
// fallback and no ok flag: a name that matches nothing raises, so callers handling unknown schemas
// have to catch it.
TSchemaDFe StrToSchemaDFe(std::string_view s)
{
    // A file name such as "resNFe_v1.01.xsd" names its schema before the "_".
    std::string name(s.substr(0, s.find('_')));
    // Accepts the name with or without the "sch" prefix that the table uses; rfind with position 0
    // tests the start only. "resNFe_v1.01.xsd" is cut to "resNFe", becomes "schresNFe" and
    // matches, while "schprocNFe" stays as it is. Without "_" the whole text is the name.
    if (name.rfind("sch", 0) != 0) name = "sch" + name;
    for (const auto& [text, member] : SchemaDFeNames)
        if (SameText(name, text)) return member;
    // The message shows the name as it was searched, cut and prefixed: "resXyz_v1.xsd" is reported
    // as "schresXyz".
    throw Exception("\"" + name + "\" não é um valor TSchemaDFe válido.");
}

// Turns a numeric state code into its abbreviation: 35 gives "SP", 53 gives "DF".
std::string CUFtoUF(int cUF)
{
    for (const auto& [uf, code] : UFCodes)
        if (code == cUF) return uf;
    // No row has this code, as with 0 or 99: the empty text is the only sign of it, so callers
    // must test for it.
    return {};
}

}  // namespace pcnConversao
