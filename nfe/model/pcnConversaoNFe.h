/*
 * Turns NF-e and NFC-e field values into one-byte enum members and back. Writers take a member and
 * return an owned std::string; readers take a string_view and report an unknown code either
 * through the ok flag or by an exception, depending on the build they belong to. On the service
 * side a TLayOut member leads to its endpoint key through LayOutToServico and to its schema
 * through LayOutToSchema, and the schema member then gives its name or event stem. The enums are
 * unscoped, so their members share one namespace and convert silently to integers; each new member
 * needs a name unused by the other enums.
 */
#pragma once
// Code tables of the NF-e/NFC-e layout 4.00 itself: the enumerations of the
// document's own fields, their conversions to the official codes and back,
// the display texts the receipt prints, and the maps of document model,
// layout version, QR-code version, web-service layout, schema and event code.
//
// Most tables are of the tolerant build (pcnConversao.h: case-insensitive,
// last match wins, first pair on a miss with ok False). indPag has a strict
// twin (IndpagToStrEX / StrToIndpagEX); tpGuia, tpNFDebito, tpNFCredito, the
// selective-tax CST and tpCredPresIBSZFM are strict only and raise
// EZUZuException on an unknown code.
//
// modBCST, motDesICMS and tBand use the ordinal 255 (no member) for "no value
// set": it writes the empty code and an empty code reads back as 255.

#include "nfe/model/ZUZuDFe.Conversao.h"
#include "nfe/model/pcnConversao.h"

#include <cstdint>
#include <string>
#include <string_view>

// The "none" member comes last here, so a zero-initialised field means ipVista, a real payment
// term. Code that wants the field absent has to assign ipNenhum itself.
enum TpcnIndicadorPagamento : std::uint8_t { ipVista, ipPrazo, ipOutras, ipNenhum };

// Absence has its own member, dbiNenhum (ordinal 4), unlike the ST enumeration below, which has no
// such member and relies on 255.
enum TpcnDeterminacaoBaseIcms : std::uint8_t {
    dbiMargemValorAgregado,
    dbiPauta,
    dbiPrecoTabelado,
    dbiValorOperacao,
    dbiNenhum
};

// Ordinal 0 is dbisPrecoTabelado, a valid choice, so zero cannot stand for "not set". The fixed
// std::uint8_t base is what makes it legal to hold 255 in this type although no member has that
// value.
enum TpcnDeterminacaoBaseIcmsST : std::uint8_t {
    dbisPrecoTabelado,
    dbisListaNegativa,
    dbisListaPositiva,
    dbisListaNeutra,
    dbisMargemValorAgregado,
    dbisPauta,
    dbisValordaOperacao
};

// Ordinals do not follow the official codes: mdiTaxi is ordinal 0 but code 1, and
// mdiSolicitadoFisco is ordinal 13 but code 90. Test for 255 before using a value as an index or
// in a switch without a default.
enum TpcnMotivoDesoneracaoICMS : std::uint8_t {
    mdiTaxi,
    mdiDeficienteFisico,
    mdiProdutorAgropecuario,
    mdiFrotistaLocadora,
    mdiDiplomaticoConsular,
    mdiAmazoniaLivreComercio,
    mdiSuframa,
    mdiVendaOrgaosPublicos,
    mdiOutros,
    mdiDeficienteCondutor,
    mdiDeficienteNaoCondutor,
    mdiOrgaoFomento,
    mdiOlimpiadaRio2016,
    mdiSolicitadoFisco
};

// Members are not in numeric order: ipi49 is ordinal 1, ipi99 is 3 and ipi01 is 4. Comparing
// members with < or casting a number to this type gives the wrong situation; go through
// CSTIPIToStr and StrToCSTIPI.
enum TpcnCstIpi : std::uint8_t {
    ipi00,
    ipi49,
    ipi50,
    ipi99,
    ipi01,
    ipi02,
    ipi03,
    ipi04,
    ipi05,
    ipi51,
    ipi52,
    ipi53,
    ipi54,
    ipi55
};

// Shares the ip prefix with the payment-term enum, where ipOutras differs from ipOutros here by
// one letter. Both convert to int, so a mix-up in a comparison may still compile.
enum TpcnIndicadorProcesso : std::uint8_t {
    ipSEFAZ,
    ipJusticaFederal,
    ipJusticaEstadual,
    ipSecexRFB,
    ipCONFAZ,
    ipOutros
};

// The official codes start at 1, so each ordinal is one below its code: crtRegimeNormal is ordinal
// 2 and is written as 3.
enum TpcnCRT : std::uint8_t { crtSimplesNacional, crtSimplesExcessoReceita, crtRegimeNormal, crtMEI };

enum TpcnIndicadorTotal : std::uint8_t { itNaoSomaTotalNFe, itSomaTotalNFe };

// The empty member sits at ordinal 0, so a zero-initialised field means no ECF model was given.
enum TpcnECFModRef : std::uint8_t { ECFModRefVazio, ECFModRef2B, ECFModRef2C, ECFModRef2D };

enum TpcnISSQNcSitTrib : std::uint8_t {
    ISSQNcSitTribVazio,
    ISSQNcSitTribNORMAL,
    ISSQNcSitTribRETIDA,
    ISSQNcSitTribSUBSTITUTA,
    ISSQNcSitTribISENTA
};

enum TpcnDestinoOperacao : std::uint8_t { doInterna, doInterestadual, doExterior };

enum TpcnConsumidorFinal : std::uint8_t { cfNao, cfConsumidorFinal };

// The ordinals match the codes from 0 to 5, then part: pcOutros is ordinal 6 but code 9. A cast
// would therefore seem to work until that member is used.
enum TpcnPresencaComprador : std::uint8_t {
    pcNao,
    pcPresencial,
    pcInternet,
    pcTeleatendimento,
    pcEntregaDomicilio,
    pcPresencialForaEstabelecimento,
    pcOutros
};

// Ordinals and payment codes drift apart: fpCreditoLoja is ordinal 4 and code 05, while
// fpValeAlimentacao is ordinal 5 and code 10. Later members were placed after fpOutro, which is
// ordinal 17 and code 99, so the last member is not the "other" case.
enum TpcnFormaPagamento : std::uint8_t {
    fpDinheiro,
    fpCheque,
    fpCartaoCredito,
    fpCartaoDebito,
    fpCreditoLoja,
    fpValeAlimentacao,
    fpValeRefeicao,
    fpValePresente,
    fpValeCombustivel,
    fpDuplicataMercantil,
    fpBoletoBancario,
    fpDepositoBancario,
    fpPagamentoInstantaneo,
    fpTransfBancario,
    fpProgramaFidelidade,
    fpSemPagamento,
    fpRegimeEspecial,
    fpOutro,
    fpPagamentoInstantaneoEstatico,
    fpCreditoEmLojaPorDevolucao,
    fpFalhaHardware,
    fpPagamentoPosterior
};

// The 28 members take ordinals 0 to 27, and bcOutros is ordinal 27 but code 99. A field with no
// brand holds 255, far past the last member, so check for it before any lookup by ordinal.
enum TpcnBandeiraCartao : std::uint8_t {
    bcVisa,
    bcMasterCard,
    bcAmericanExpress,
    bcSorocred,
    bcDinersClub,
    bcElo,
    bcHipercard,
    bcAura,
    bcCabal,
    bcAlelo,
    bcBanesCard,
    bcCalCard,
    bcCredz,
    bcDiscover,
    bcGoodCard,
    bcGreenCard,
    bcHiper,
    bcJcB,
    bcMais,
    bcMaxVan,
    bcPolicard,
    bcRedeCompras,
    bcSodexo,
    bcValeCard,
    bcVerocheque,
    bcVR,
    bcTicket,
    bcOutros
};

enum TpcnTipoViaTransp : std::uint8_t {
    tvMaritima,
    tvFluvial,
    tvLacustre,
    tvAerea,
    tvPostal,
    tvFerroviaria,
    tvRodoviaria,
    tvConduto,
    tvMeiosProprios,
    tvEntradaSaidaFicta,
    tvCourier,
    tvEmMaos,
    tvPorReboque
};

enum TpcnTipoIntermedio : std::uint8_t { tiContaPropria, tiContaOrdem, tiEncomenda };

// The ii prefix is used again by TindIntermed and TindImport. Ordinal 0 of the three enums means,
// in turn, iiExigivel, iiSemOperacao and iiNacional.
enum TpcnindISS : std::uint8_t {
    iiExigivel,
    iiNaoIncidencia,
    iiIsencao,
    iiExportacao,
    iiImunidade,
    iiExigSuspDecisaoJudicial,
    iiExigSuspProcessoAdm
};

// The ta prefix is shared with TpcnTipoArma, TAutorizacao and TtpAto, so a new member must be
// checked against all four lists for a name clash.
enum TpcnTipoAutor : std::uint8_t {
    taEmpresaEmitente,
    taEmpresaDestinataria,
    taEmpresa,
    taFisco,
    taRFB,
    taOutros,
    taEmpresaSucessora
};

enum TpcnIndOperacao : std::uint8_t { ioConsultaCSC, ioNovoCSC, ioRevogaCSC };

// Zero is the "none" member, kept apart from ispPISSTNaoCompoe, which is an explicit statement
// that the amount is not part of the total. The COFINS twin has the same shape but is a distinct
// type, so the two cannot be assigned to each other without a cast.
enum TIndSomaPISST : std::uint8_t { ispNenhum, ispPISSTNaoCompoe, ispPISSTCompoe };

enum TIndSomaCOFINSST : std::uint8_t { iscNenhum, iscCOFINSSTNaoCompoe, iscCOFINSSTCompoe };

// Codes run one ahead of the ordinals: fnNormal is ordinal 0 and code 1, fnDevolucao is ordinal 3
// and code 4.
enum TpcnFinalidadeNFe : std::uint8_t { fnNormal, fnComplementar, fnAjuste, fnDevolucao, fnCredito, fnDebito };

// The order is rotated against the official codes: toVendaConcessionaria is ordinal 0 but code 1,
// while toOutros is ordinal 3 but code 0. A number read from the document must go through
// StrTotpOP, never a cast.
enum TpcnTipoOperacao : std::uint8_t { toVendaConcessionaria, toFaturamentoDireto, toVendaDireta, toOutros };

enum TpcnCondicaoVeiculo : std::uint8_t { cvAcabado, cvInacabado, cvSemiAcabado };

enum TpcnTipoArma : std::uint8_t { taUsoPermitido, taUsoRestrito };

enum TpcnIndEscala : std::uint8_t { ieRelevante, ieNaoRelevante, ieNenhum };

// mfSemFrete is ordinal 5 but code 9; the members before it have ordinals equal to their codes. A
// zero-initialised field means freight on the issuer's account, not "no freight".
enum TpcnModalidadeFrete : std::uint8_t {
    mfContaEmitente,
    mfContaDestinatario,
    mfContaTerceiros,
    mfProprioRemetente,
    mfProprioDestinatario,
    mfSemFrete
};

// "Not informed" is the last member, so a zero-initialised field is an explicit refusal,
// taNaoPermite, rather than a missing answer.
enum TAutorizacao : std::uint8_t { taNaoPermite, taPermite, taNaoInformar };

enum TindIntermed : std::uint8_t { iiSemOperacao, iiOperacaoSemIntermediador, iiOperacaoComIntermediador };

enum TtpAto : std::uint8_t {
    taNenhum,
    taTermoAcordo,
    taRegimeEspecial,
    taAutorizacaoEspecifica,
    taAjusteSNIEF,
    taConvenioICMS
};

enum TindImport : std::uint8_t { iiNacional, iiImportado };

enum TmotRedAdRem : std::uint8_t { motTranspColetivo, motOutros };

enum TtpMotivo : std::uint8_t { tmNaoEncontrado, tmRecusa, tmInexistente, tmOutro };

enum TtpGuia : std::uint8_t { tpgNenhum, tpgGTA, tpgTTA, tpgDTA, tpgATV, tpgPTV, tpgGTV, tpgGuiaFlorestal };

// Debit and credit notes have separate lists whose like-named members can differ in ordinal:
// tdMultaJuros is 4 here, tcMultaJuros is 1 in TtpNFCredito. Never carry a value from one to the
// other by number.
enum TtpNFDebito : std::uint8_t {
    tdNenhum,
    tdTransferenciaCreditoCooperativa,
    tdAnulacao,
    tdDebitosNaoProcessadas,
    tdMultaJuros,
    tdTransferenciaCreditoSucessao,
    tdPagamentoAntecipado,
    tdPerdaEmEstoque,
    tdDesenquadramentodoSN
};

enum TtpNFCredito : std::uint8_t {
    tcNenhum,
    tcMultaJuros,
    tcApropriacaoCreditoPresumido,
    tcRetorno,
    tcReducaoValores,
    tcTransferenciaCreditoSucessao
};

// cstisNenhum and cstis000 are different states: the first is no CST at all, the second is the
// code 000. With "none" at ordinal 0, cstis200 is ordinal 3, so the ordinal is not the code
// divided by 100.
enum TCSTIS : std::uint8_t { cstisNenhum, cstis000, cstis100, cstis200, cstis300, cstis400, cstis500, cstis600 };

enum TTpCredPresIBSZFM : std::uint8_t {
    tcpNenhum,
    tcpSemCredito,
    tcpBensConsumoFinal,
    tcpBensCapital,
    tcpBensIntermediarios,
    tcpBensInformaticaOutros
};

// ISSQN withholding indicator of the tree; it has no code table.
enum TpcnindISSRet : std::uint8_t { iirSim, iirNao };

// ----------------------------------------- model, version, service and schema

enum TpcnModeloDF : std::uint8_t { moNFe, moNFCe };

enum TpcnVersaoDF : std::uint8_t { ve200, ve300, ve310, ve400 };

enum TpcnVersaoQrCode : std::uint8_t { veqr000, veqr100, veqr200, veqr300 };

// Each member names one web-service layout and is the starting point for both the endpoint key and
// the schema. The spelling varies between LayNfe and LayNFe, and C++ names are case-sensitive, so
// copy the member exactly.
enum TLayOut : std::uint8_t {
    LayNfeRecepcao,
    LayNfeRetRecepcao,
    LayNfeCancelamento,
    LayNfeInutilizacao,
    LayNfeConsulta,
    LayNfeStatusServico,
    LayNfeCadastro,
    LayNFeCCe,
    LayNFeEvento,
    LayNFeEventoAN,
    LayNFeConsNFeDest,
    LayNFeDownloadNFe,
    LayNfeAutorizacao,
    LayNfeRetAutorizacao,
    LayAdministrarCSCNFCe,
    LayDistDFeInt,
    LayNFCeEPEC,
    LayNFeURLQRCode,
    LayURLConsultaNFe,
    LayURLConsultaNFCe
};

// Message schemas and event schemas share this list, with schErro at ordinal 0 so that an unset
// value is not mistaken for a schema. Capitals after "sch" vary between members and matter,
// because SchemaNFeToStr gives back the rest of the name: schEnvCCe stands for "EnvCCe",
// schconsCad for "consCad".
enum TSchemaNFe : std::uint8_t {
    schErro,
    schNfe,
    schcancNFe,
    schInutNFe,
    schEnvCCe,
    schEnvEventoCancNFe,
    schEnvConfRecebto,
    schEnvEPEC,
    schconsReciNFe,
    schconsSitNFe,
    schconsStatServ,
    schconsCad,
    schenvEvento,
    schconsNFeDest,
    schdownloadNFe,
    schretEnviNFe,
    schadmCscNFCe,
    schdistDFeInt,
    scheventoEPEC,
    schCancSubst,
    schPedProrrog1,
    schPedProrrog2,
    schCanPedProrrog1,
    schCanPedProrrog2,
    schManifDestConfirmacao,
    schManifDestCiencia,
    schManifDestDesconhecimento,
    schManifDestOperNaoRealizada,
    schCompEntrega,
    schCancCompEntrega,
    schAtorInteressadoNFe,
    schInsucessoEntregaNFe,
    schCancInsucessoEntregaNFe,
    schConcFinanceira,
    schCancConcFinanceira,
    schCancGenerico,
    schPagIntegLibCredPresAdq,
    schImporALCZFM,
    schPerecPerdaRouboFurtoTranspContratFornec,
    schFornecNaoRealizPagAntec,
    schSolicApropCredPres,
    schDestItemConsPessoal,
    schPerecPerdaRouboFurtoTranspContratAqu,
    schAceiteDebitoApuracaoNotaCredito,
    schImobilizacaoItem,
    schSolicApropCredCombustivel,
    schSolicApropCredBensServicos,
    schManifPedTransfCredIBSSucessao,
    schManifPedTransfCredCBSSucessao,
    schAtualizacaoDataPrevisaoEntrega
};

// Status of the NF-e component and of each web service; no code table.
enum TStatusZUZuNFe : std::uint8_t {
    stIdle,
    stNFeStatusServico,
    stNFeRecepcao,
    stNFeRetRecepcao,
    stNFeConsulta,
    stNFeCancelamento,
    stNFeInutilizacao,
    stNFeRecibo,
    stNFeCadastro,
    stNFeEmail,
    stNFeCCe,
    stNFeEvento,
    stConsNFeDest,
    stDownloadNFe,
    stAdmCSCNFCe,
    stDistDFeInt,
    stEnvioWebService
};

// When the writer forces the tags of rejections 938 and 906; no code table.
enum TForcarGeracaoTag : std::uint8_t { fgtNunca, fgtSomenteProducao, fgtSomenteHomologacao, fgtSempre };

// ------------------------------------------------- tolerant (open-array) build

std::string IndpagToStr(TpcnIndicadorPagamento t);
// The ok flag is an output taken by reference, so the caller must pass a bool variable. On a miss
// the returned member looks like any real one; look at ok before storing it, and before reusing
// the same variable for another reader.
TpcnIndicadorPagamento StrToIndpag(bool& ok, std::string_view s);
std::string modBCToStr(TpcnDeterminacaoBaseIcms t);
TpcnDeterminacaoBaseIcms StrTomodBC(bool& ok, std::string_view s);
std::string modBCSTToStr(TpcnDeterminacaoBaseIcmsST t);
// An empty text is valid input here and gives 255, so a result outside the declared members does
// not by itself mean failure.
TpcnDeterminacaoBaseIcmsST StrTomodBCST(bool& ok, std::string_view s);
std::string motDesICMSToStr(TpcnMotivoDesoneracaoICMS t);
TpcnMotivoDesoneracaoICMS StrTomotDesICMS(bool& ok, std::string_view s);
std::string CSTIPIToStr(TpcnCstIpi t);
TpcnCstIpi StrToCSTIPI(bool& ok, std::string_view s);
std::string indProcToStr(TpcnIndicadorProcesso t);
TpcnIndicadorProcesso StrToindProc(bool& ok, std::string_view s);
std::string CRTToStr(TpcnCRT t);
TpcnCRT StrToCRT(bool& ok, std::string_view s);
std::string indTotToStr(TpcnIndicadorTotal t);
TpcnIndicadorTotal StrToindTot(bool& ok, std::string_view s);
std::string ECFModRefToStr(TpcnECFModRef t);
TpcnECFModRef StrToECFModRef(bool& ok, std::string_view s);
std::string ISSQNcSitTribToStr(TpcnISSQNcSitTrib t);
TpcnISSQNcSitTrib StrToISSQNcSitTrib(bool& ok, std::string_view s);
std::string DestinoOperacaoToStr(TpcnDestinoOperacao t);
TpcnDestinoOperacao StrToDestinoOperacao(bool& ok, std::string_view s);
std::string ConsumidorFinalToStr(TpcnConsumidorFinal t);
TpcnConsumidorFinal StrToConsumidorFinal(bool& ok, std::string_view s);
std::string PresencaCompradorToStr(TpcnPresencaComprador t);
TpcnPresencaComprador StrToPresencaComprador(bool& ok, std::string_view s);
std::string FormaPagamentoToStr(TpcnFormaPagamento t);
TpcnFormaPagamento StrToFormaPagamento(bool& ok, std::string_view s);
std::string BandeiraCartaoToStr(TpcnBandeiraCartao t);
TpcnBandeiraCartao StrToBandeiraCartao(bool& ok, std::string_view s);
std::string TipoViaTranspToStr(TpcnTipoViaTransp t);
TpcnTipoViaTransp StrToTipoViaTransp(bool& ok, std::string_view s);
std::string TipoIntermedioToStr(TpcnTipoIntermedio t);
TpcnTipoIntermedio StrToTipoIntermedio(bool& ok, std::string_view s);
std::string indISSToStr(TpcnindISS t);
TpcnindISS StrToindISS(bool& ok, std::string_view s);
std::string TipoAutorToStr(TpcnTipoAutor t);
TpcnTipoAutor StrToTipoAutor(bool& ok, std::string_view s);
std::string IndOperacaoToStr(TpcnIndOperacao t);
TpcnIndOperacao StrToIndOperacao(bool& ok, std::string_view s);
std::string indSomaPISSTToStr(TIndSomaPISST t);
TIndSomaPISST StrToindSomaPISST(bool& ok, std::string_view s);
std::string indSomaCOFINSSTToStr(TIndSomaCOFINSST t);
TIndSomaCOFINSST StrToindSomaCOFINSST(bool& ok, std::string_view s);
std::string FinNFeToStr(TpcnFinalidadeNFe t);
TpcnFinalidadeNFe StrToFinNFe(bool& ok, std::string_view s);
std::string tpOPToStr(TpcnTipoOperacao t);
TpcnTipoOperacao StrTotpOP(bool& ok, std::string_view s);
std::string condVeicToStr(TpcnCondicaoVeiculo t);
TpcnCondicaoVeiculo StrTocondVeic(bool& ok, std::string_view s);
std::string tpArmaToStr(TpcnTipoArma t);
TpcnTipoArma StrTotpArma(bool& ok, std::string_view s);
std::string IndEscalaToStr(TpcnIndEscala t);
TpcnIndEscala StrToIndEscala(bool& ok, std::string_view s);
std::string modFreteToStr(TpcnModalidadeFrete t);
TpcnModalidadeFrete StrTomodFrete(bool& ok, std::string_view s);
std::string AutorizacaoToStr(TAutorizacao t);
TAutorizacao StrToAutorizacao(bool& ok, std::string_view s);
std::string IndIntermedToStr(TindIntermed t);
TindIntermed StrToIndIntermed(bool& ok, std::string_view s);
std::string tpAtoToStr(TtpAto t);
TtpAto StrTotpAto(bool& ok, std::string_view s);
std::string indImportToStr(TindImport t);
TindImport StrToindImport(bool& ok, std::string_view s);
std::string motRedAdRemToStr(TmotRedAdRem t);
TmotRedAdRem StrTomotRedAdRem(bool& ok, std::string_view s);
std::string tpMotivoToStr(TtpMotivo t);
TtpMotivo StrTotpMotivo(bool& ok, std::string_view s);

// ----------------------------------------------------- strict (constant) build

extern const ZUZuDFe::Conversao::TCodeTable<4> TpcnIndicadorPagamentoArrayStrings;
// The template argument equals the number of enum members, "none" included: TtpGuia has 8,
// TtpNFDebito 9, TtpNFCredito 6. Adding a member means changing this size and the table's
// definition along with the enum.
extern const ZUZuDFe::Conversao::TCodeTable<8> TtpGuiaArrayStrings;
extern const ZUZuDFe::Conversao::TCodeTable<9> TtpNFDebitoArrayStrings;
extern const ZUZuDFe::Conversao::TCodeTable<6> TtpNFCreditoArrayStrings;
extern const ZUZuDFe::Conversao::TCodeTable<8> TCSTISArrayStrings;
extern const ZUZuDFe::Conversao::TCodeTable<6> TTpCredPresIBSZFMArrayStrings;

std::string IndpagToStrEX(TpcnIndicadorPagamento t);
// There is no ok parameter because failure is an exception. Swapping this for StrToIndpag changes
// the control flow of the caller, not just the signature.
TpcnIndicadorPagamento StrToIndpagEX(std::string_view s);
std::string TtpGuiaToStr(TtpGuia t);
TtpGuia StrToTtpGuia(std::string_view s);
std::string tpNFDebitoToStr(TtpNFDebito t);
TtpNFDebito StrTotpNFDebito(std::string_view s);
std::string tpNFCreditoToStr(TtpNFCredito t);
TtpNFCredito StrTotpNFCredito(std::string_view s);
std::string CSTISToStr(TCSTIS t);
// Reports an unknown code through its return value, so it suits callers that expect one and do not
// want to catch the exception of StrToCSTIS. Use value only after a true result.
bool TryStrToCSTIS(std::string_view s, TCSTIS& value);
TCSTIS StrToCSTIS(std::string_view s);
std::string TpCredPresIBSZFMToStr(TTpCredPresIBSZFM t);
TTpCredPresIBSZFM StrToTpCredPresIBSZFM(std::string_view s);

// ------------------------------------------------------------- display texts

// xPag replaces the text of fpOutro when given; other members ignore it.
std::string FormaPagamentoToDescricao(TpcnFormaPagamento t, std::string_view xPag = {});
// Empty for the ordinal 255 (no brand).
std::string BandeiraCartaoToDescStr(TpcnBandeiraCartao t);
std::string indProcToDescrStr(TpcnIndicadorProcesso t);
// Freight text of the receipt; the first two texts changed with layout 4.00.
std::string modFreteToDesStr(TpcnModalidadeFrete t, TpcnVersaoDF versao);

// ----------------------------------------- model, version, service and schema

std::string ModeloDFToStr(TpcnModeloDF t);
// The official model codes are 55 for NF-e and 65 for NFC-e, so they have no relation to the
// ordinals 0 and 1.
TpcnModeloDF StrToModeloDF(bool& ok, std::string_view s);
std::string ModeloDFToPrefixo(TpcnModeloDF t);

std::string VersaoDFToStr(TpcnVersaoDF t);
double VersaoDFToDbl(TpcnVersaoDF t);
// Works on the number, not the text, so "3.10" and "3.1" are the same input once parsed. No reader
// from text is declared beside it; a caller holding a string has to convert it first.
TpcnVersaoDF DblToVersaoDF(bool& ok, double d);

std::string VersaoQrCodeToStr(TpcnVersaoQrCode t);
// The QR-code version is numbered apart from the layout version: veqr300 and ve300 are unrelated,
// although both have ordinals that fit either type.
double VersaoQrCodeToDbl(TpcnVersaoQrCode t);

// Key of the service in the endpoint table.
std::string LayOutToServico(TLayOut t);
// Goes the opposite way to LayOutToServico, from endpoint key to layout. Check ok before passing
// the result on to LayOutToSchema, or a failed lookup could select the schema of another service.
TLayOut ServicoToLayOut(bool& ok, std::string_view s);
TSchemaNFe LayOutToSchema(TLayOut t);
// The member's name without "sch": schconsReciNFe -> "consReciNFe".
std::string SchemaNFeToStr(TSchemaNFe t);
// Schema stem of an event ("e110111"); empty for a member that is no event.
std::string SchemaEventoToStr(TSchemaNFe t);

// Reader of NF-e event codes; registered under the kind "NFe" at start-up.
TZUZuTipoEvento StrToTpEventoNFe(bool& ok, std::string_view s);
