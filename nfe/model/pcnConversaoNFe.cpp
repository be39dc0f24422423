/*
 * Translates enumerated NF-e and NFC-e fields between members and text codes, and derives display
 * texts, version numbers, services and schemas from the members. The strict group works from one
 * code table per type, where position links a code to its member; the tolerant group searches
 * parallel lists of codes and members and reports a miss through ok. Display texts and schema
 * names are picked by ordinal, so they depend on the declaration order of the enums. A service
 * name leads to a layout and a layout to a schema. The functions keep no changing state; the event
 * parser registers itself at start-up.
 */
#include "nfe/model/pcnConversaoNFe.h"

#include <array>
#include <cstddef>

using pcnConversao::EnumeradoToStr;
using pcnConversao::StrToEnumerado;
using ZUZuDFe::Conversao::EnumToStr;
using ZUZuDFe::Conversao::StrToEnum;
using ZUZuDFe::Conversao::TryStrToEnum;

namespace {

// "No value set" of modBCST, motDesICMS and tBand: paired with the empty
// code, so that an absent field reads back as no value.
constexpr auto dbisNenhum = static_cast<TpcnDeterminacaoBaseIcmsST>(255);
// StrTomotDesICMS gives this value with ok True for an empty text. An unlisted code such as "13"
// gives mdiTaxi instead, the first member of the list, with ok False, so a caller that ignores ok
// would take a bad code for a real reason.
constexpr auto mdiNenhum = static_cast<TpcnMotivoDesoneracaoICMS>(255);
// BandeiraCartaoToDescStr picks its text by ordinal, and 255 lies past its 28 entries, so "no
// value" shows as an empty text and not as some card brand. The number has to stay clear of the
// ordinals of the real members.
constexpr auto bcNenhum = static_cast<TpcnBandeiraCartao>(255);

}  // namespace

// ------------------------------------------------------ strict (constant) build

const ZUZuDFe::Conversao::TCodeTable<4> TpcnIndicadorPagamentoArrayStrings = {"0", "1", "2", ""};
// A table holds codes alone, so a code belongs to the member whose ordinal equals its position.
// Here and in the four tables below, position 0 is the empty code, which ties the first member to
// an absent field. A new code must go in at the place where the enum declares its member; anywhere
// else it would shift the codes after it.
const ZUZuDFe::Conversao::TCodeTable<8> TtpGuiaArrayStrings = {"", "1", "2", "3", "4", "5", "6", "7"};
// The codes are texts with a leading zero: position 1 holds "01", not "1". The zero is part of
// what gets written, so these entries cannot be replaced by the plain ordinal.
const ZUZuDFe::Conversao::TCodeTable<9> TtpNFDebitoArrayStrings = {"", "01", "02", "03", "04", "05", "06", "07", "08"};
// The entries equal those of TtpNFDebitoArrayStrings up to "05" and stop there. The two types
// still need their own tables, because "06" to "08" exist for debit only.
const ZUZuDFe::Conversao::TCodeTable<6> TtpNFCreditoArrayStrings = {"", "01", "02", "03", "04", "05"};
// The empty entry and "000" are different answers: position 0 stands for no value, position 1 for
// a real code. Position 3, for example, holds "200".
const ZUZuDFe::Conversao::TCodeTable<8> TCSTISArrayStrings = {"", "000", "100", "200", "300", "400", "500", "600"};
// Codes start at "0" after the empty entry, so each is one less than its position: "4" sits at
// position 5. Casting the number found in a field straight to the enum would therefore pick the
// wrong member.
const ZUZuDFe::Conversao::TCodeTable<6> TTpCredPresIBSZFMArrayStrings = {"", "0", "1", "2", "3", "4"};

// Writes from the table that the tolerant IndpagToStr also takes its codes from, so a changed code
// reaches both. The tolerant pair names entries 0 to 3 one by one, so a fifth code would have to
// be added there by hand, together with its member.
std::string IndpagToStrEX(TpcnIndicadorPagamento t) { return EnumToStr(TpcnIndicadorPagamentoArrayStrings, t); }
TpcnIndicadorPagamento StrToIndpagEX(std::string_view s)
{
    // The caller gets no ok flag here, unlike with StrToIndpag. The type name is passed as plain
    // text that the compiler cannot compare with the enum, so it has to be changed by hand when
    // the enum is renamed.
    return StrToEnum<TpcnIndicadorPagamento>(TpcnIndicadorPagamentoArrayStrings, s, "TpcnIndicadorPagamento");
}

std::string TtpGuiaToStr(TtpGuia t) { return EnumToStr(TtpGuiaArrayStrings, t); }
// The enum is given as an explicit template argument because neither the table nor the text
// carries it, so the result type could not be deduced. The same holds for the other strict
// readers.
TtpGuia StrToTtpGuia(std::string_view s) { return StrToEnum<TtpGuia>(TtpGuiaArrayStrings, s, "TtpGuia"); }

std::string tpNFDebitoToStr(TtpNFDebito t) { return EnumToStr(TtpNFDebitoArrayStrings, t); }
TtpNFDebito StrTotpNFDebito(std::string_view s)
{
    return StrToEnum<TtpNFDebito>(TtpNFDebitoArrayStrings, s, "TtpNFDebito");
}

std::string tpNFCreditoToStr(TtpNFCredito t) { return EnumToStr(TtpNFCreditoArrayStrings, t); }
TtpNFCredito StrTotpNFCredito(std::string_view s)
{
    return StrToEnum<TtpNFCredito>(TtpNFCreditoArrayStrings, s, "TtpNFCredito");
}

std::string CSTISToStr(TCSTIS t) { return EnumToStr(TCSTISArrayStrings, t); }
// The form for callers that want to test a code themselves: the result tells whether it was found
// and the member comes back through value. Use value only after a True result. StrToCSTIS reads
// the same table, so both know the same codes.
bool TryStrToCSTIS(std::string_view s, TCSTIS& value) { return TryStrToEnum(TCSTISArrayStrings, s, value); }
TCSTIS StrToCSTIS(std::string_view s) { return StrToEnum<TCSTIS>(TCSTISArrayStrings, s, "TCSTIS"); }

std::string TpCredPresIBSZFMToStr(TTpCredPresIBSZFM t) { return EnumToStr(TTpCredPresIBSZFMArrayStrings, t); }
TTpCredPresIBSZFM StrToTpCredPresIBSZFM(std::string_view s)
{
    return StrToEnum<TTpCredPresIBSZFM>(TTpCredPresIBSZFMArrayStrings, s, "TTpCredPresIBSZFM");
}

// ------------------------------------------------- tolerant (open-array) build
//
// Each pair of functions searches one list of codes and one of members, in
// the order below (which decides the fallback and which equal entry wins).

#define OPEN_TABLE(Type, ToStrName, StrToName, CODES, MEMBERS)                        \
    std::string ToStrName(Type t) { return EnumeradoToStr<Type>(t, CODES, MEMBERS); } \
    Type StrToName(bool& ok, std::string_view s) { return StrToEnumerado<Type>(ok, s, CODES, MEMBERS); }

// Wraps a list in braces so that it can travel as one macro argument. The preprocessor respects
// parentheses but not braces: a bare {"0", "1"} would be split at its comma into two arguments of
// OPEN_TABLE. Inside each use the two lists must have the same length and order, since the search
// stops quietly at the end of the shorter one and nothing reports a pair that has slipped. The
// first member also matters: StrToindProc with "7" gives ipSEFAZ and ok False.
#define ITEMS(...)  \
    {               \
        __VA_ARGS__ \
    }

// indPag: the same codes as its strict twin.
OPEN_TABLE(TpcnIndicadorPagamento, IndpagToStr, StrToIndpag,
           ITEMS(TpcnIndicadorPagamentoArrayStrings[0], TpcnIndicadorPagamentoArrayStrings[1],
                 TpcnIndicadorPagamentoArrayStrings[2], TpcnIndicadorPagamentoArrayStrings[3]),
           ITEMS(ipVista, ipPrazo, ipOutras, ipNenhum))

OPEN_TABLE(TpcnDeterminacaoBaseIcms, modBCToStr, StrTomodBC, ITEMS("0", "1", "2", "3", ""),
           ITEMS(dbiMargemValorAgregado, dbiPauta, dbiPrecoTabelado, dbiValorOperacao, dbiNenhum))

OPEN_TABLE(TpcnDeterminacaoBaseIcmsST, modBCSTToStr, StrTomodBCST, ITEMS("0", "1", "2", "3", "4", "5", "6", ""),
           ITEMS(dbisPrecoTabelado, dbisListaNegativa, dbisListaPositiva, dbisListaNeutra, dbisMargemValorAgregado,
                 dbisPauta, dbisValordaOperacao, dbisNenhum))

OPEN_TABLE(TpcnMotivoDesoneracaoICMS, motDesICMSToStr, StrTomotDesICMS,
           ITEMS("1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "16", "90", ""),
           ITEMS(mdiTaxi, mdiDeficienteFisico, mdiProdutorAgropecuario, mdiFrotistaLocadora, mdiDiplomaticoConsular,
                 mdiAmazoniaLivreComercio, mdiSuframa, mdiVendaOrgaosPublicos, mdiOutros, mdiDeficienteCondutor,
                 mdiDeficienteNaoCondutor, mdiOrgaoFomento, mdiOlimpiadaRio2016, mdiSolicitadoFisco, mdiNenhum))

OPEN_TABLE(TpcnCstIpi, CSTIPIToStr, StrToCSTIPI,
           ITEMS("00", "49", "50", "99", "01", "02", "03", "04", "05", "51", "52", "53", "54", "55"),
           ITEMS(ipi00, ipi49, ipi50, ipi99, ipi01, ipi02, ipi03, ipi04, ipi05, ipi51, ipi52, ipi53, ipi54, ipi55))

OPEN_TABLE(TpcnIndicadorProcesso, indProcToStr, StrToindProc, ITEMS("0", "1", "2", "3", "4", "9"),
           ITEMS(ipSEFAZ, ipJusticaFederal, ipJusticaEstadual, ipSecexRFB, ipCONFAZ, ipOutros))

// An absent CRT reads as the normal regime; written, the normal regime is "3".
OPEN_TABLE(TpcnCRT, CRTToStr, StrToCRT, ITEMS("", "1", "2", "3", "4"),
           ITEMS(crtRegimeNormal, crtSimplesNacional, crtSimplesExcessoReceita, crtRegimeNormal, crtMEI))

OPEN_TABLE(TpcnIndicadorTotal, indTotToStr, StrToindTot, ITEMS("0", "1"), ITEMS(itNaoSomaTotalNFe, itSomaTotalNFe))

OPEN_TABLE(TpcnECFModRef, ECFModRefToStr, StrToECFModRef, ITEMS("", "2B", "2C", "2D"),
           ITEMS(ECFModRefVazio, ECFModRef2B, ECFModRef2C, ECFModRef2D))

OPEN_TABLE(TpcnISSQNcSitTrib, ISSQNcSitTribToStr, StrToISSQNcSitTrib, ITEMS("", "N", "R", "S", "I"),
           ITEMS(ISSQNcSitTribVazio, ISSQNcSitTribNORMAL, ISSQNcSitTribRETIDA, ISSQNcSitTribSUBSTITUTA,
                 ISSQNcSitTribISENTA))

OPEN_TABLE(TpcnDestinoOperacao, DestinoOperacaoToStr, StrToDestinoOperacao, ITEMS("1", "2", "3"),
           ITEMS(doInterna, doInterestadual, doExterior))

OPEN_TABLE(TpcnConsumidorFinal, ConsumidorFinalToStr, StrToConsumidorFinal, ITEMS("0", "1"),
           ITEMS(cfNao, cfConsumidorFinal))

OPEN_TABLE(TpcnPresencaComprador, PresencaCompradorToStr, StrToPresencaComprador,
           ITEMS("0", "1", "2", "3", "4", "5", "9"),
           ITEMS(pcNao, pcPresencial, pcInternet, pcTeleatendimento, pcEntregaDomicilio,
                 pcPresencialForaEstabelecimento, pcOutros))

OPEN_TABLE(TpcnFormaPagamento, FormaPagamentoToStr, StrToFormaPagamento,
           ITEMS("01", "02", "03", "04", "05", "10", "11", "12", "13", "14", "15", "16", "17", "18", "19", "90", "98",
                 "99", "20", "21", "22", "91"),
           ITEMS(fpDinheiro, fpCheque, fpCartaoCredito, fpCartaoDebito, fpCreditoLoja, fpValeAlimentacao,
                 fpValeRefeicao, fpValePresente, fpValeCombustivel, fpDuplicataMercantil, fpBoletoBancario,
                 fpDepositoBancario, fpPagamentoInstantaneo, fpTransfBancario, fpProgramaFidelidade, fpSemPagamento,
                 fpRegimeEspecial, fpOutro, fpPagamentoInstantaneoEstatico, fpCreditoEmLojaPorDevolucao,
                 fpFalhaHardware, fpPagamentoPosterior))

OPEN_TABLE(TpcnBandeiraCartao, BandeiraCartaoToStr, StrToBandeiraCartao,
           ITEMS("01", "02", "03", "04", "05", "06", "07", "08", "09", "10", "11", "12", "13", "14", "15", "16", "17",
                 "18", "19", "20", "21", "22", "23", "24", "25", "26", "27", "99", ""),
           ITEMS(bcVisa, bcMasterCard, bcAmericanExpress, bcSorocred, bcDinersClub, bcElo, bcHipercard, bcAura, bcCabal,
                 bcAlelo, bcBanesCard, bcCalCard, bcCredz, bcDiscover, bcGoodCard, bcGreenCard, bcHiper, bcJcB, bcMais,
                 bcMaxVan, bcPolicard, bcRedeCompras, bcSodexo, bcValeCard, bcVerocheque, bcVR, bcTicket, bcOutros,
                 bcNenhum))

OPEN_TABLE(TpcnTipoViaTransp, TipoViaTranspToStr, StrToTipoViaTransp,
           ITEMS("1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13"),
           ITEMS(tvMaritima, tvFluvial, tvLacustre, tvAerea, tvPostal, tvFerroviaria, tvRodoviaria, tvConduto,
                 tvMeiosProprios, tvEntradaSaidaFicta, tvCourier, tvEmMaos, tvPorReboque))

OPEN_TABLE(TpcnTipoIntermedio, TipoIntermedioToStr, StrToTipoIntermedio, ITEMS("1", "2", "3"),
           ITEMS(tiContaPropria, tiContaOrdem, tiEncomenda))

OPEN_TABLE(TpcnindISS, indISSToStr, StrToindISS, ITEMS("1", "2", "3", "4", "5", "6", "7"),
           ITEMS(iiExigivel, iiNaoIncidencia, iiIsencao, iiExportacao, iiImunidade, iiExigSuspDecisaoJudicial,
                 iiExigSuspProcessoAdm))

OPEN_TABLE(TpcnTipoAutor, TipoAutorToStr, StrToTipoAutor, ITEMS("1", "2", "3", "5", "6", "9", "8"),
           ITEMS(taEmpresaEmitente, taEmpresaDestinataria, taEmpresa, taFisco, taRFB, taOutros, taEmpresaSucessora))

OPEN_TABLE(TpcnIndOperacao, IndOperacaoToStr, StrToIndOperacao, ITEMS("1", "2", "3"),
           ITEMS(ioConsultaCSC, ioNovoCSC, ioRevogaCSC))

OPEN_TABLE(TIndSomaPISST, indSomaPISSTToStr, StrToindSomaPISST, ITEMS("", "0", "1"),
           ITEMS(ispNenhum, ispPISSTNaoCompoe, ispPISSTCompoe))

OPEN_TABLE(TIndSomaCOFINSST, indSomaCOFINSSTToStr, StrToindSomaCOFINSST, ITEMS("", "0", "1"),
           ITEMS(iscNenhum, iscCOFINSSTNaoCompoe, iscCOFINSSTCompoe))

OPEN_TABLE(TpcnFinalidadeNFe, FinNFeToStr, StrToFinNFe, ITEMS("1", "2", "3", "4", "5", "6"),
           ITEMS(fnNormal, fnComplementar, fnAjuste, fnDevolucao, fnCredito, fnDebito))

OPEN_TABLE(TpcnTipoOperacao, tpOPToStr, StrTotpOP, ITEMS("1", "2", "3", "0"),
           ITEMS(toVendaConcessionaria, toFaturamentoDireto, toVendaDireta, toOutros))

OPEN_TABLE(TpcnCondicaoVeiculo, condVeicToStr, StrTocondVeic, ITEMS("1", "2", "3"),
           ITEMS(cvAcabado, cvInacabado, cvSemiAcabado))

OPEN_TABLE(TpcnTipoArma, tpArmaToStr, StrTotpArma, ITEMS("0", "1"), ITEMS(taUsoPermitido, taUsoRestrito))

OPEN_TABLE(TpcnIndEscala, IndEscalaToStr, StrToIndEscala, ITEMS("S", "N", ""),
           ITEMS(ieRelevante, ieNaoRelevante, ieNenhum))

OPEN_TABLE(TpcnModalidadeFrete, modFreteToStr, StrTomodFrete, ITEMS("0", "1", "2", "3", "4", "9"),
           ITEMS(mfContaEmitente, mfContaDestinatario, mfContaTerceiros, mfProprioRemetente, mfProprioDestinatario,
                 mfSemFrete))

OPEN_TABLE(TAutorizacao, AutorizacaoToStr, StrToAutorizacao, ITEMS("0", "1", ""),
           ITEMS(taNaoPermite, taPermite, taNaoInformar))

OPEN_TABLE(TindIntermed, IndIntermedToStr, StrToIndIntermed, ITEMS("", "0", "1"),
           ITEMS(iiSemOperacao, iiOperacaoSemIntermediador, iiOperacaoComIntermediador))

OPEN_TABLE(TtpAto, tpAtoToStr, StrTotpAto, ITEMS("", "08", "10", "12", "14", "15"),
           ITEMS(taNenhum, taTermoAcordo, taRegimeEspecial, taAutorizacaoEspecifica, taAjusteSNIEF, taConvenioICMS))

OPEN_TABLE(TindImport, indImportToStr, StrToindImport, ITEMS("0", "1"), ITEMS(iiNacional, iiImportado))

OPEN_TABLE(TmotRedAdRem, motRedAdRemToStr, StrTomotRedAdRem, ITEMS("1", "9"), ITEMS(motTranspColetivo, motOutros))

OPEN_TABLE(TtpMotivo, tpMotivoToStr, StrTotpMotivo, ITEMS("1", "2", "3", "4"),
           ITEMS(tmNaoEncontrado, tmRecusa, tmInexistente, tmOutro))

// ---------------------------------------------------------------- display texts

std::string FormaPagamentoToDescricao(TpcnFormaPagamento t, std::string_view xPag)
{
    // Picked by ordinal and not by code, so the texts must follow the declaration order of
    // TpcnFormaPagamento. Codes and positions differ: "10" is Vale Alimentação, which stands at
    // position 5. A member added in the middle of the enum needs its text at the same place, or
    // all later means of payment show the wrong name.
    static const std::array<const char*, 22> textos = {"Dinheiro",
                                                       "Cheque",
                                                       "Cartão de Crédito",
                                                       "Cartão de Débito",
                                                       "Cartão da Loja (Private Label)",
                                                       "Vale Alimentação",
                                                       "Vale Refeição",
                                                       "Vale Presente",
                                                       "Vale Combustível",
                                                       "Duplicata Mercantil",
                                                       "Boleto Bancário",
                                                       "Deposito Bancário",
                                                       "PIX - Dinâmico",
                                                       "Transferência Bancária",
                                                       "Programa Fidelidade",
                                                       "Sem Pagamento",
                                                       "Regime Especial NFF",
                                                       "Outro",
                                                       "PIX - Estático",
                                                       "Crédito em Loja",
                                                       "Falha de hardware do sistema emissor",
                                                       "Pagamento Posterior"};
    // Only fpOutro takes the free text, and only when there is one; with an empty xPag it falls
    // through to "Outro" from the list. For the other means of payment xPag is ignored, even when
    // filled.
    if (t == fpOutro && !xPag.empty()) return std::string(xPag);
    // The conversion to an unsigned type turns a negative value into a very large one, so the
    // single comparison below covers both ends of the list. A value outside the 22 texts gives an
    // empty text.
    const auto k = static_cast<std::size_t>(t);
    return k < textos.size() ? std::string(textos[k]) : std::string();
}

std::string BandeiraCartaoToDescStr(TpcnBandeiraCartao t)
{
    // The texts must keep the declaration order of TpcnBandeiraCartao. "Outros" is the last one at
    // position 27 although its code is "99", so neither the code nor the code minus one can
    // replace the ordinal as index.
    static const std::array<const char*, 28> textos = {
        "Visa",        "MasterCard", "AmericanExpress", "Sorocred",   "Diners Club", "Elo",    "Hipercard",
        "Aura",        "Cabal",      "Alelo",           "BanesCard",  "CalCard",     "Credz",  "Discover",
        "GoodCard",    "GreenCard",  "Hiper",           "JcB",        "Mais",        "MaxVan", "Policard",
        "RedeCompras", "Sodexo",     "ValeCard",        "Verocheque", "VR",          "Ticket", "Outros"};
    const auto k = static_cast<std::size_t>(t);
    // The bound is what makes bcNenhum usable here: 255 is not below 28, so the answer is empty.
    // Without the check the read would run past the array.
    return k < textos.size() ? std::string(textos[k]) : std::string();
}

std::string indProcToDescrStr(TpcnIndicadorProcesso t)
{
    // The order is that of the enum, not of the codes: "OUTROS" stands at position 5 while
    // indProcToStr writes "9" for ipOutros. A new member placed before ipOutros needs its text
    // before "OUTROS" too.
    static const std::array<const char*, 6> textos = {"SEFAZ",       "JUSTIÇA FEDERAL", "JUSTIÇA ESTADUAL",
                                                      "SECEX / RFB", "CONFAZ",          "OUTROS"};
    // The same ordinal lookup as for the payment texts: 0 to 5 give a text, any other value the
    // empty one.
    const auto k = static_cast<std::size_t>(t);
    return k < textos.size() ? std::string(textos[k]) : std::string();
}

// Gives the short label of a freight modality, with its code in front, in the wording of the given
// layout version. The version test uses >= on the enum, so it relies on the versions being
// declared in ascending order; a version declared after ve400 would get the newer wording as well.
std::string modFreteToDesStr(TpcnModalidadeFrete t, TpcnVersaoDF versao)
{
    // Layout 4.00 renamed the first two modalities after the sender and the
    // recipient.
    const bool v400 = versao >= ve400;
    // The digit in each label repeats the code that modFreteToStr writes, so the two have to be
    // changed together. Only the first two labels depend on the version: mfContaDestinatario gives
    // "1 - DEST/REM" for ve310 and "1 - DESTINATARIO" for ve400.
    switch (t) {
    case mfContaEmitente: return v400 ? "0 - REMETENTE" : "0 - EMITENTE";
    case mfContaDestinatario: return v400 ? "1 - DESTINATARIO" : "1 - DEST/REM";
    case mfContaTerceiros: return "2 - TERCEIROS";
    case mfProprioRemetente: return "3 - PROP/REMT";
    case mfProprioDestinatario: return "4 - PROP/DEST";
    case mfSemFrete: return "9 - SEM FRETE";
    }
    // Reached only by a value that is none of the six modalities, such as one cast from a number;
    // it gives an empty label.
    return {};
}

// ------------------------------------------- model, version, service and schema

OPEN_TABLE(TpcnModeloDF, ModeloDFToStr, StrToModeloDF, ITEMS("55", "65"), ITEMS(moNFe, moNFCe))

std::string ModeloDFToPrefixo(TpcnModeloDF t) { return t == moNFCe ? "NFCe" : "NFe"; }

std::string VersaoDFToStr(TpcnVersaoDF t)
{
    // The member type is deduced from t and the second list. A version without a pair gives an
    // empty text, so a new version needs its entry in both lists, and also in VersaoDFToDbl and
    // DblToVersaoDF, which do not read these lists.
    return EnumeradoToStr(t, {"2.00", "3.00", "3.10", "4.00"}, {ve200, ve300, ve310, ve400});
}

// Numeric form of a layout version. For the four versions DblToVersaoDF leads back to the same
// member: ve310 gives the double nearest to 3.1, which passes the 3.10 test there.
double VersaoDFToDbl(TpcnVersaoDF t)
{
    switch (t) {
    case ve200: return 2.00;
    case ve300: return 3.00;
    case ve310: return 3.10;
    case ve400: return 4.00;
    }
    // A value outside the four versions gives 0. Passed on to DblToVersaoDF it would come back as
    // ve200 with ok True, so the 0 has to be tested before that step.
    return 0;
}

// Maps a number to the newest version that is not above it, so numbers between two versions are
// accepted: 3.5 gives ve310, 5 gives ve400 and 1 gives ve200.
TpcnVersaoDF DblToVersaoDF(bool& ok, double d)
{
    // No path sets ok to False, so the flag does not tell an exact version from a rounded one. A
    // caller that accepts exact versions only has to compare d with VersaoDFToDbl of the result.
    ok = true;
    // 3.10 is compared in extended precision, where it lies just below the
    // double nearest to 3.1: a version read as 3.1 counts as 3.10. Not a
    // number fails every comparison and gives the oldest version.
    if (d >= 4.00) return ve400;
    // The tests have to run from the newest version down, because a higher number also passes the
    // lower limits: 4.00 would stop here as ve310 if this test came first. Where long double is no
    // wider than double, both sides round to the same value and 3.1 still passes through the
    // equality.
    if (static_cast<long double>(d) >= 3.10L) return ve310;
    if (d >= 3.00) return ve300;
    return ve200;
}

std::string VersaoQrCodeToStr(TpcnVersaoQrCode t)
{
    // Writes the major number alone: veqr200 gives "2", not "2.00" as a layout version would. A
    // value without a pair gives an empty text.
    return EnumeradoToStr(t, {"0", "1", "2", "3"}, {veqr000, veqr100, veqr200, veqr300});
}

// Numeric form of the QR Code version, with the same whole numbers that VersaoQrCodeToStr writes
// as text.
double VersaoQrCodeToDbl(TpcnVersaoQrCode t)
{
    switch (t) {
    case veqr000: return 0;
    case veqr100: return 1;
    case veqr200: return 2;
    case veqr300: return 3;
    }
    // The fallback is the same 0 that veqr000 gives, so the result alone cannot show that a value
    // was unknown; VersaoQrCodeToStr keeps the two apart with "0" and the empty text.
    return 0;
}

// The three layouts of consultation addresses are no service: no pair.
// "RecepcaoEvento" serves three layouts; read back, the last one wins.
OPEN_TABLE(TLayOut, LayOutToServico, ServicoToLayOut,
           ITEMS("NfeRecepcao", "NfeRetRecepcao", "NfeCancelamento", "NfeInutilizacao", "NfeConsultaProtocolo",
                 "NfeStatusServico", "NfeConsultaCadastro", "RecepcaoEvento", "RecepcaoEvento", "RecepcaoEvento",
                 "NfeConsultaDest", "NfeDownloadNF", "NfeAutorizacao", "NfeRetAutorizacao", "AdministrarCSCNFCe",
                 "NFeDistribuicaoDFe", "EventoEPEC"),
           ITEMS(LayNfeRecepcao, LayNfeRetRecepcao, LayNfeCancelamento, LayNfeInutilizacao, LayNfeConsulta,
                 LayNfeStatusServico, LayNfeCadastro, LayNFeCCe, LayNFeEvento, LayNFeEventoAN, LayNFeConsNFeDest,
                 LayNFeDownloadNFe, LayNfeAutorizacao, LayNfeRetAutorizacao, LayAdministrarCSCNFCe, LayDistDFeInt,
                 LayNFCeEPEC))

TSchemaNFe LayOutToSchema(TLayOut t)
{
    // Covers the same 17 layouts that have a service name above. Check ok before passing on a
    // layout from ServicoToLayOut: an unknown service gives LayNfeRecepcao, the first of its list,
    // and would end here as schNfe.
    switch (t) {
    case LayNfeRecepcao: return schNfe;
    case LayNfeRetRecepcao: return schconsReciNFe;
    case LayNfeCancelamento: return schcancNFe;
    case LayNfeInutilizacao: return schInutNFe;
    case LayNfeConsulta: return schconsSitNFe;
    case LayNfeStatusServico: return schconsStatServ;
    case LayNfeCadastro: return schconsCad;
    case LayNFeCCe:
    case LayNFeEvento:
    // All three event layouts share one schema. That makes the shared name "RecepcaoEvento"
    // harmless on this path: it reads back as LayNFeEventoAN, and any of the three would give
    // schenvEvento.
    case LayNFeEventoAN: return schenvEvento;
    case LayNFeConsNFeDest: return schconsNFeDest;
    case LayNFeDownloadNFe: return schdownloadNFe;
    // The same schema as LayNfeRecepcao, so the way from layout to schema cannot be reversed
    // without a further choice.
    case LayNfeAutorizacao: return schNfe;
    case LayNfeRetAutorizacao: return schretEnviNFe;
    case LayAdministrarCSCNFCe: return schadmCscNFCe;
    case LayDistDFeInt: return schdistDFeInt;
    case LayNFCeEPEC: return scheventoEPEC;
    // Takes the layouts without a service name and any value outside the enum. A new layout also
    // ends up here until it gets its own case, since the default keeps the switch complete for the
    // compiler.
    default: return schErro;
    }
}

namespace {

// One name for each member of TSchemaNFe, in declaration order, since SchemaNFeToStr indexes it by
// ordinal. Each entry must begin with the three letters "sch", which are cut off there. The size
// is fixed at 50: raising it without adding a name would leave a null pointer at the end, and the
// lookup would then compute from it.
const std::array<const char*, 50> TSchemaNFeNames = {"schErro",
                                                     "schNfe",
                                                     "schcancNFe",
                                                     "schInutNFe",
                                                     "schEnvCCe",
                                                     "schEnvEventoCancNFe",
                                                     "schEnvConfRecebto",
                                                     "schEnvEPEC",
                                                     "schconsReciNFe",
                                                     "schconsSitNFe",
                                                     "schconsStatServ",
                                                     "schconsCad",
                                                     "schenvEvento",
                                                     "schconsNFeDest",
                                                     "schdownloadNFe",
                                                     "schretEnviNFe",
                                                     "schadmCscNFCe",
                                                     "schdistDFeInt",
                                                     "scheventoEPEC",
                                                     "schCancSubst",
                                                     "schPedProrrog1",
                                                     "schPedProrrog2",
                                                     "schCanPedProrrog1",
                                                     "schCanPedProrrog2",
                                                     "schManifDestConfirmacao",
                                                     "schManifDestCiencia",
                                                     "schManifDestDesconhecimento",
                                                     "schManifDestOperNaoRealizada",
                                                     "schCompEntrega",
                                                     "schCancCompEntrega",
                                                     "schAtorInteressadoNFe",
                                                     "schInsucessoEntregaNFe",
                                                     "schCancInsucessoEntregaNFe",
                                                     "schConcFinanceira",
                                                     "schCancConcFinanceira",
                                                     "schCancGenerico",
                                                     "schPagIntegLibCredPresAdq",
                                                     "schImporALCZFM",
                                                     "schPerecPerdaRouboFurtoTranspContratFornec",
                                                     "schFornecNaoRealizPagAntec",
                                                     "schSolicApropCredPres",
                                                     "schDestItemConsPessoal",
                                                     "schPerecPerdaRouboFurtoTranspContratAqu",
                                                     "schAceiteDebitoApuracaoNotaCredito",
                                                     "schImobilizacaoItem",
                                                     "schSolicApropCredCombustivel",
                                                     "schSolicApropCredBensServicos",
                                                     "schManifPedTransfCredIBSSucessao",
                                                     "schManifPedTransfCredCBSSucessao",
                                                     "schAtualizacaoDataPrevisaoEntrega"};

}  // namespace

std::string SchemaNFeToStr(TSchemaNFe t)
{
    const auto k = static_cast<std::size_t>(t);
    // Must come before the pointer step below, which needs a real entry. Values outside the list
    // give an empty text.
    if (k >= TSchemaNFeNames.size()) return {};
    // Steps over the "sch" prefix and keeps the letter case of the rest: schretEnviNFe gives
    // "retEnviNFe", and schErro gives "Erro", which is not empty and so has to be tested for by
    // its member.
    return std::string(TSchemaNFeNames[k] + 3);
}

// Event code with a leading "e" for the schemas that belong to one event type; the other schemas,
// such as schNfe or the general schenvEvento, have no pair and give an empty text.
std::string SchemaEventoToStr(TSchemaNFe t)
{
    // The 34 codes and 34 members are matched by place: schCancSubst is fourth and gives
    // "e110112". No member appears twice, so the order of the pairs is free, but a code and its
    // member must move together. The digits are the ones StrToTpEventoNFe reads, so a new event
    // usually needs an entry in both functions.
    return EnumeradoToStr<TSchemaNFe>(
        t,
        ITEMS("e110001", "e110110", "e110111", "e110112", "e110140", "e111500", "e111501", "e111502", "e111503",
              "e210200", "e210210", "e210220", "e210240", "e110130", "e110131", "e110150", "e110192", "e110193",
              "e110750", "e110751", "e112110", "e112120", "e112130", "e112140", "e211110", "e211120", "e211124",
              "e211128", "e211130", "e211140", "e211150", "e212110", "e212120", "e112150"),
        ITEMS(schCancGenerico, schEnvCCe, schcancNFe, schCancSubst, schEnvEPEC, schPedProrrog1, schPedProrrog2,
              schCanPedProrrog1, schCanPedProrrog2, schManifDestConfirmacao, schManifDestCiencia,
              schManifDestDesconhecimento, schManifDestOperNaoRealizada, schCompEntrega, schCancCompEntrega,
              schAtorInteressadoNFe, schInsucessoEntregaNFe, schCancInsucessoEntregaNFe, schConcFinanceira,
              schCancConcFinanceira, schPagIntegLibCredPresAdq, schImporALCZFM,
              schPerecPerdaRouboFurtoTranspContratFornec, schFornecNaoRealizPagAntec, schSolicApropCredPres,
              schDestItemConsPessoal, schPerecPerdaRouboFurtoTranspContratAqu, schAceiteDebitoApuracaoNotaCredito,
              schImobilizacaoItem, schSolicApropCredCombustivel, schSolicApropCredBensServicos,
              schManifPedTransfCredIBSSucessao, schManifPedTransfCredCBSSucessao, schAtualizacaoDataPrevisaoEntrega));
}

// Reads the six-digit event code of an NF-e. Its signature has to stay that of TStrToTpEventoDFe,
// because the registration below hands it over as a function pointer.
TZUZuTipoEvento StrToTpEventoNFe(bool& ok, std::string_view s)
{
    // teNaoMapeado stands first so that it is the answer for an unknown code, with ok False; the
    // text "-99999" gives the same member with ok True. Both lists hold 51 entries matched by
    // place: "110112" is fourth and gives teCancSubst. An entry added to one list only would shift
    // the pairs after it without any compile error.
    return StrToEnumerado<TZUZuTipoEvento>(
        ok, s,
        {"-99999", "110110", "110111", "110112", "110140", "111500", "111501", "111502", "111503", "210200", "210210",
         "210220", "210240", "610600", "610614", "790700", "990900", "990910", "110180", "610554", "610510", "610615",
         "610610", "110130", "110131", "110150", "610130", "610131", "610601", "110192", "110193", "610514", "610500",
         "110750", "110751", "510630", "110001", "112110", "112120", "112130", "112140", "211110", "211120", "211124",
         "211128", "211130", "211140", "211150", "212110", "212120", "112150"},
        {teNaoMapeado,
         teCCe,
         teCancelamento,
         teCancSubst,
         teEPECNFe,
         tePedProrrog1,
         tePedProrrog2,
         teCanPedProrrog1,
         teCanPedProrrog2,
         teManifDestConfirmacao,
         teManifDestCiencia,
         teManifDestDesconhecimento,
         teManifDestOperNaoRealizada,
         teRegistroCTe,
         teMDFeAutorizadoComCTe,
         teAverbacaoExportacao,
         teVistoriaSuframa,
         teConfInternalizacao,
         teComprEntrega,
         teRegPasAutMDFeComCte,
         teRegPasNfeProMDFe,
         teCancelamentoMDFeAutComCTe,
         teMDFeAutorizado,
         teComprEntregaNFe,
         teCancComprEntregaNFe,
         teAtorInteressadoNFe,
         teComprEntregaCTe,
         teCancComprEntregaCTe,
         teCTeCancelado,
         teInsucessoEntregaNFe,
         teCancInsucessoEntregaNFe,
         teRegPasNfeProMDFeCte,
         teRegistroPassagemNFe,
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

namespace {

// Generic event code that knows only the document kind reads NF-e event
// codes through the registry; the entry is made once, at start-up.
struct TRegistraEventosNFe {
    // Runs during static initialisation, whose order across source files C++ does not fix. The
    // registry must therefore be ready for use at its first call, and other start-up code must not
    // count on "NFe" being registered yet: a lookup made too early gets teNaoMapeado with ok
    // untouched. As the first registration of a kind stays, a later one for "NFe" does not replace
    // this parser.
    TRegistraEventosNFe() { pcnConversao::RegisterStrToTpEventoDFe(StrToTpEventoNFe, "NFe"); }
} registraEventosNFe;

}  // namespace
