#pragma once
// Enumerations shared by every electronic fiscal document (NF-e, NFC-e and
// the other DFe kinds), and their conversions to the official codes in the
// strict build: one constant table per enumeration indexed by the ordinal,
// read back with an exact search that raises EZUZuException on an unknown
// code. The tolerant build of the same conversions lives in pcnConversao.h.
//
// Every enumeration is held as one byte with the member's ordinal, members in
// the order the tax layout lists them; the order is part of the stored data.
//
// The two builds share several function names with the same signature
// (CSTICMSToStr, OrigToStr ...) that answer differently, so each build keeps
// its functions in a namespace named after its module and callers say which
// one they mean: ZUZuDFe::Conversao::StrToOrig raises, pcnConversao::StrToOrig
// falls back.

#include "nfe/model/ZUZuException.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Kind of a field of fiscal XML, shared by every writer and reader.
enum TZUZuTipoCampo : std::uint8_t {
    tcStr,
    tcInt,
    tcInt64,
    tcDat,
    tcDatHor,
    tcEsp,
    tcDe1,
    tcDe2,
    tcDe3,
    tcDe4,
    tcDe5,
    tcDe6,
    tcDe7,
    tcDe8,
    tcDe10,
    tcHor,
    tcDatCFe,
    tcHorCFe,
    tcDatVcto,
    tcDatHorCFe,
    tcBool,
    tcStrOrig,
    tcNumStr,
    tcDatUSA,
    tcBoolStr,
    tcDatBol
};

enum TZUZuTipoImpressao : std::uint8_t { tiSemGeracao, tiRetrato, tiPaisagem, tiSimplificado, tiNFCe, tiMsgEletronica };

enum TZUZuTipoAmbiente : std::uint8_t { taProducao, taHomologacao };

enum TZUZuTipoEmissao : std::uint8_t {
    teNormal,
    teContingencia,
    teSCAN,
    teDPEC,
    teFSDA,
    teSVCAN,
    teSVCRS,
    teSVCSP,
    teOffLine
};

enum TZUZuProcessoEmissao : std::uint8_t {
    peAplicativoContribuinte,
    peAvulsaFisco,
    peAvulsaContribuinte,
    peContribuinteAplicativoFisco
};

enum TIndicadorEx : std::uint8_t { tieNenhum, tieSim, tieNao };

enum TTipoNFe : std::uint8_t { tnEntrada, tnSaida };

enum TOrigemMercadoria : std::uint8_t {
    oeNacional,
    oeEstrangeiraImportacaoDireta,
    oeEstrangeiraAdquiridaBrasil,
    oeNacionalConteudoImportacaoSuperior40,
    oeNacionalProcessosBasicos,
    oeNacionalConteudoImportacaoInferiorIgual40,
    oeEstrangeiraImportacaoDiretaSemSimilar,
    oeEstrangeiraAdquiridaBrasilSemSimilar,
    oeNacionalConteudoImportacaoSuperior70,
    oeReservadoParaUsoFuturo,
    oeVazio
};

enum TCSTIcms : std::uint8_t {
    cstVazio,
    cst00,
    cst10,
    cst20,
    cst30,
    cst40,
    cst41,
    cst45,
    cst50,
    cst51,
    cst60,
    cst70,
    cst80,
    cst81,
    cst90,
    cstICMSOutraUF,
    cstICMSSN,
    cstPart10,
    cstPart90,
    cstRep41,
    cstRep60,
    cst02,
    cst15,
    cst53,
    cst61,
    cst01,
    cst12,
    cst13,
    cst14,
    cst21,
    cst72,
    cst73,
    cst74
};

enum TCSOSNIcms : std::uint8_t {
    csosnVazio,
    csosn101,
    csosn102,
    csosn103,
    csosn201,
    csosn202,
    csosn203,
    csosn300,
    csosn400,
    csosn500,
    csosn900
};

enum TCSTPis : std::uint8_t {
    pis01,
    pis02,
    pis03,
    pis04,
    pis05,
    pis06,
    pis07,
    pis08,
    pis09,
    pis49,
    pis50,
    pis51,
    pis52,
    pis53,
    pis54,
    pis55,
    pis56,
    pis60,
    pis61,
    pis62,
    pis63,
    pis64,
    pis65,
    pis66,
    pis67,
    pis70,
    pis71,
    pis72,
    pis73,
    pis74,
    pis75,
    pis98,
    pis99
};

enum TCSTCofins : std::uint8_t {
    cof01,
    cof02,
    cof03,
    cof04,
    cof05,
    cof06,
    cof07,
    cof08,
    cof09,
    cof49,
    cof50,
    cof51,
    cof52,
    cof53,
    cof54,
    cof55,
    cof56,
    cof60,
    cof61,
    cof62,
    cof63,
    cof64,
    cof65,
    cof66,
    cof67,
    cof70,
    cof71,
    cof72,
    cof73,
    cof74,
    cof75,
    cof98,
    cof99
};

enum TCSTIBSCBS : std::uint8_t {
    cstNenhum,
    cst000,
    cst010,
    cst011,
    cst200,
    cst220,
    cst221,
    cst222,
    cst400,
    cst410,
    cst510,
    cst515,
    cst550,
    cst620,
    cst800,
    cst810,
    cst811,
    cst820,
    cst830
};

enum TtpIntegra : std::uint8_t { tiNaoInformado, tiPagIntegrado, tiPagNaoIntegrado };

enum TindIEDest : std::uint8_t { inContribuinte, inIsento, inNaoContribuinte };

enum TRegTribISSQN : std::uint8_t {
    RTISSMicroempresaMunicipal,
    RTISSEstimativa,
    RTISSSociedadeProfissionais,
    RTISSCooperativa,
    RTISSMEI,
    RTISSMEEPP,
    RTISSNenhum
};

enum TindIncentivo : std::uint8_t { iiSim, iiNao };

enum TtpEnteGov : std::uint8_t { tcgNenhum, tcgUniao, tcgEstados, tcgDistritoFederal, tcgMunicipios };

enum TtpOperGov : std::uint8_t { togNenhum, togFornecimento, togRecebimentoPag };

enum TcCredPres : std::uint8_t {
    cpNenhum,
    cp01,
    cp02,
    cp03,
    cp04,
    cp05,
    cp06,
    cp07,
    cp08,
    cp09,
    cp10,
    cp11,
    cp12,
    cp13
};

enum TIndAceitacao : std::uint8_t { iaNaoAceite, iaAceite };

enum TSituacaoDFe : std::uint8_t { snAutorizado, snDenegado, snCancelado, snEncerrado };

enum TModal : std::uint8_t { mdRodoviario, mdAereo, mdAquaviario, mdFerroviario, mdDutoviario, mdMultimodal };

// Schema of a document or event handed out by the distribution service.
enum TSchemaDFe : std::uint8_t {
    schresNFe,
    schresEvento,
    schprocNFe,
    schprocEventoNFe,
    schresCTe,
    schprocCTe,
    schprocCTeOS,
    schprocEventoCTe,
    schresMDFe,
    schprocMDFe,
    schprocEventoMDFe,
    schresBPe,
    schprocBPe,
    schprocEventoBPe,
    schprocGTVe,
    schprocCTeSimp
};

// Event types of every document kind (94 members). Some codes serve two
// members of different document kinds, so a code is read back through the
// parser registered for the kind, never through the code table.
enum TZUZuTipoEvento : std::uint8_t {
    teNaoMapeado,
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
    teComprEntrega,
    teCancComprEntrega,
    teInclusaoDFe,
    teAutorizadoSubstituicao,
    teAutorizadoAjuste,
    teLiberacaoPrazoCancelado,
    tePagamentoOperacao,
    teExcessoBagagem,
    teEncerramentoFisco,
    teComprEntregaNFe,
    teCancComprEntregaNFe,
    teAtorInteressadoNFe,
    teComprEntregaCTe,
    teCancComprEntregaCTe,
    teConfirmaServMDFe,
    teAlteracaoPagtoServMDFe,
    teCancPrestDesacordo,
    teInsucessoEntregaCTe,
    teCancInsucessoEntregaCTe,
    teInsucessoEntregaNFe,
    teCancInsucessoEntregaNFe,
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
    teAtualizacaoDataPrevisaoEntrega
};

// ------------------------------------------------- strict constant-table build
//
// A table holds the code of member k at index k (the empty text for a member
// without code). Reading compares exactly, letter case included, and the
// first member whose code matches wins.

namespace ZUZuDFe::Conversao {

template <std::size_t N>
using TCodeTable = std::array<const char*, N>;

// Raises "Valor string inválido para <typeName>: <s>".
[[noreturn]] void RaiseInvalidString(std::string_view typeName, std::string_view s);

template <typename E, std::size_t N>
bool TryStrToEnum(const TCodeTable<N>& table, std::string_view s, E& value)
{
    for (std::size_t k = 0; k < N; ++k)
        if (s == table[k]) {
            value = static_cast<E>(k);
            return true;
        }
    return false;
}

template <typename E, std::size_t N>
E StrToEnum(const TCodeTable<N>& table, std::string_view s, std::string_view typeName)
{
    E value{};
    if (!TryStrToEnum(table, s, value)) RaiseInvalidString(typeName, s);
    return value;
}

// The code at the member's ordinal; an ordinal outside the table (no value
// set) gives the empty text.
template <typename E, std::size_t N>
std::string EnumToStr(const TCodeTable<N>& table, E t)
{
    const auto k = static_cast<std::size_t>(t);
    return k < N ? std::string(table[k]) : std::string();
}

std::string TpImpToStr(TZUZuTipoImpressao t);

std::string TipoAmbienteToStr(TZUZuTipoAmbiente t);
bool TryStrToTipoAmbiente(std::string_view s, TZUZuTipoAmbiente& value);
TZUZuTipoAmbiente StrToTipoAmbiente(std::string_view s);

std::string procEmiToStr(TZUZuProcessoEmissao t);
std::string TIndicadorExToStr(TIndicadorEx t);
std::string tpNFToStr(TTipoNFe t);

std::string OrigToStr(TOrigemMercadoria t);
bool TryStrToOrig(std::string_view s, TOrigemMercadoria& value);
TOrigemMercadoria StrToOrig(std::string_view s);

// Writing uses the output table (variants write their base code), reading
// the input table (every member has a code of its own: "10part", "41rep"...).
std::string CSTICMSToStr(TCSTIcms t);
bool TryStrToCSTICMS(std::string_view s, TCSTIcms& value);
TCSTIcms StrToCSTICMS(std::string_view s);

std::string CSOSNIcmsToStr(TCSOSNIcms t);
bool TryStrToCSOSNIcms(std::string_view s, TCSOSNIcms& value);
TCSOSNIcms StrToCSOSNIcms(std::string_view s);
// Suffix of the simple-regime ICMS group's element name (ICMSSN + suffix).
std::string CSOSNToStrTagPos(TCSOSNIcms csosn);

std::string CSTPISToStr(TCSTPis t);
bool TryStrToCSTPIS(std::string_view s, TCSTPis& value);
TCSTPis StrToCSTPIS(std::string_view s);

std::string CSTCOFINSToStr(TCSTCofins t);
bool TryStrToCSTCOFINS(std::string_view s, TCSTCofins& value);
TCSTCofins StrToCSTCOFINS(std::string_view s);

std::string tpIntegraToStr(TtpIntegra t);
std::string indIEDestToStr(TindIEDest t);
std::string RegTribISSQNToStr(TRegTribISSQN t);
std::string indIncentivoToStr(TindIncentivo t);

std::string tpEnteGovToStr(TtpEnteGov t);
bool TryStrTotpEnteGov(std::string_view s, TtpEnteGov& value);
TtpEnteGov StrTotpEnteGov(std::string_view s);

std::string tpOperGovToStr(TtpOperGov t);
bool TryStrTotpOperGov(std::string_view s, TtpOperGov& value);
TtpOperGov StrTotpOperGov(std::string_view s);

std::string CSTIBSCBSToStr(TCSTIBSCBS t);
bool TryStrToCSTIBSCBS(std::string_view s, TCSTIBSCBS& value);
TCSTIBSCBS StrToCSTIBSCBS(std::string_view s);

std::string cCredPresToStr(TcCredPres t);
bool TryStrTocCredPres(std::string_view s, TcCredPres& value);
TcCredPres StrTocCredPres(std::string_view s);

std::string indAceitacaoToStr(TIndAceitacao t);
bool TryStrToIndAceitacao(std::string_view s, TIndAceitacao& value);
TIndAceitacao StrToIndAceitacao(std::string_view s);

}  // namespace ZUZuDFe::Conversao
