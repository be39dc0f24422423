// NF-e code tables: document fields of both builds, receipt texts, and the
// maps of model, version, web-service layout, schema and event code.

#include "nfe/model/pcnConversaoNFe.h"

#include "tests/nfe/model/CodeTableCases.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

// Builds one case per code table whose reader reports success through an ok flag instead of
// throwing. A case holds the table's name, its last enumerator, the writer, the reader and the
// expected pairs of code and member; CheckOpenCase consumes it. The name becomes part of the test
// name, so it must stay unique here. It is the reader's name where there is a reader, otherwise
// the writer's.
std::vector<TOpenCase> OpenNFeTables()
{
    // Lists follow the members rather than the codes, so payment code 20 comes after 99. A null
    // pointer marks a direction the table doesn't offer: the event table is only read, while event
    // schemas, document versions and QR code versions are only written. NO_VALUE pairs the empty
    // code with no named member. A code or member may repeat: RecepcaoEvento serves three layouts,
    // and crtRegimeNormal has both the empty code and 3. The three URL layouts have no pair,
    // because they have no service name.
    return {
        OpenCase<TpcnIndicadorPagamento>("StrToIndpag", ipNenhum, IndpagToStr, StrToIndpag,
                                         {{"0", ipVista}, {"1", ipPrazo}, {"2", ipOutras}, {"", ipNenhum}}),
        OpenCase<TpcnDeterminacaoBaseIcms>("StrTomodBC", dbiNenhum, modBCToStr, StrTomodBC,
                                           {{"0", dbiMargemValorAgregado},
                                            {"1", dbiPauta},
                                            {"2", dbiPrecoTabelado},
                                            {"3", dbiValorOperacao},
                                            {"", dbiNenhum}}),
        OpenCase<TpcnDeterminacaoBaseIcmsST>("StrTomodBCST", dbisValordaOperacao, modBCSTToStr, StrTomodBCST,
                                             {{"0", dbisPrecoTabelado},
                                              {"1", dbisListaNegativa},
                                              {"2", dbisListaPositiva},
                                              {"3", dbisListaNeutra},
                                              {"4", dbisMargemValorAgregado},
                                              {"5", dbisPauta},
                                              {"6", dbisValordaOperacao},
                                              {"", NO_VALUE}}),
        OpenCase<TpcnMotivoDesoneracaoICMS>("StrTomotDesICMS", mdiSolicitadoFisco, motDesICMSToStr, StrTomotDesICMS,
                                            {{"1", mdiTaxi},
                                             {"2", mdiDeficienteFisico},
                                             {"3", mdiProdutorAgropecuario},
                                             {"4", mdiFrotistaLocadora},
                                             {"5", mdiDiplomaticoConsular},
                                             {"6", mdiAmazoniaLivreComercio},
                                             {"7", mdiSuframa},
                                             {"8", mdiVendaOrgaosPublicos},
                                             {"9", mdiOutros},
                                             {"10", mdiDeficienteCondutor},
                                             {"11", mdiDeficienteNaoCondutor},
                                             {"12", mdiOrgaoFomento},
                                             {"16", mdiOlimpiadaRio2016},
                                             {"90", mdiSolicitadoFisco},
                                             {"", NO_VALUE}}),
        OpenCase<TpcnCstIpi>("StrToCSTIPI", ipi55, CSTIPIToStr, StrToCSTIPI,
                             {{"00", ipi00},
                              {"49", ipi49},
                              {"50", ipi50},
                              {"99", ipi99},
                              {"01", ipi01},
                              {"02", ipi02},
                              {"03", ipi03},
                              {"04", ipi04},
                              {"05", ipi05},
                              {"51", ipi51},
                              {"52", ipi52},
                              {"53", ipi53},
                              {"54", ipi54},
                              {"55", ipi55}}),
        OpenCase<TpcnIndicadorProcesso>("StrToindProc", ipOutros, indProcToStr, StrToindProc,
                                        {{"0", ipSEFAZ},
                                         {"1", ipJusticaFederal},
                                         {"2", ipJusticaEstadual},
                                         {"3", ipSecexRFB},
                                         {"4", ipCONFAZ},
                                         {"9", ipOutros}}),
        OpenCase<TpcnCRT>("StrToCRT", crtMEI, CRTToStr, StrToCRT,
                          {{"", crtRegimeNormal},
                           {"1", crtSimplesNacional},
                           {"2", crtSimplesExcessoReceita},
                           {"3", crtRegimeNormal},
                           {"4", crtMEI}}),
        OpenCase<TpcnIndicadorTotal>("StrToindTot", itSomaTotalNFe, indTotToStr, StrToindTot,
                                     {{"0", itNaoSomaTotalNFe}, {"1", itSomaTotalNFe}}),
        OpenCase<TpcnECFModRef>("StrToECFModRef", ECFModRef2D, ECFModRefToStr, StrToECFModRef,
                                {{"", ECFModRefVazio}, {"2B", ECFModRef2B}, {"2C", ECFModRef2C}, {"2D", ECFModRef2D}}),
        OpenCase<TpcnISSQNcSitTrib>("StrToISSQNcSitTrib", ISSQNcSitTribISENTA, ISSQNcSitTribToStr, StrToISSQNcSitTrib,
                                    {{"", ISSQNcSitTribVazio},
                                     {"N", ISSQNcSitTribNORMAL},
                                     {"R", ISSQNcSitTribRETIDA},
                                     {"S", ISSQNcSitTribSUBSTITUTA},
                                     {"I", ISSQNcSitTribISENTA}}),
        OpenCase<TpcnDestinoOperacao>("StrToDestinoOperacao", doExterior, DestinoOperacaoToStr, StrToDestinoOperacao,
                                      {{"1", doInterna}, {"2", doInterestadual}, {"3", doExterior}}),
        OpenCase<TpcnConsumidorFinal>("StrToConsumidorFinal", cfConsumidorFinal, ConsumidorFinalToStr,
                                      StrToConsumidorFinal, {{"0", cfNao}, {"1", cfConsumidorFinal}}),
        OpenCase<TpcnPresencaComprador>("StrToPresencaComprador", pcOutros, PresencaCompradorToStr,
                                        StrToPresencaComprador,
                                        {{"0", pcNao},
                                         {"1", pcPresencial},
                                         {"2", pcInternet},
                                         {"3", pcTeleatendimento},
                                         {"4", pcEntregaDomicilio},
                                         {"5", pcPresencialForaEstabelecimento},
                                         {"9", pcOutros}}),
        OpenCase<TpcnFormaPagamento>("StrToFormaPagamento", fpPagamentoPosterior, FormaPagamentoToStr,
                                     StrToFormaPagamento,
                                     {{"01", fpDinheiro},
                                      {"02", fpCheque},
                                      {"03", fpCartaoCredito},
                                      {"04", fpCartaoDebito},
                                      {"05", fpCreditoLoja},
                                      {"10", fpValeAlimentacao},
                                      {"11", fpValeRefeicao},
                                      {"12", fpValePresente},
                                      {"13", fpValeCombustivel},
                                      {"14", fpDuplicataMercantil},
                                      {"15", fpBoletoBancario},
                                      {"16", fpDepositoBancario},
                                      {"17", fpPagamentoInstantaneo},
                                      {"18", fpTransfBancario},
                                      {"19", fpProgramaFidelidade},
                                      {"90", fpSemPagamento},
                                      {"98", fpRegimeEspecial},
                                      {"99", fpOutro},
                                      {"20", fpPagamentoInstantaneoEstatico},
                                      {"21", fpCreditoEmLojaPorDevolucao},
                                      {"22", fpFalhaHardware},
                                      {"91", fpPagamentoPosterior}}),
        OpenCase<TpcnBandeiraCartao>("StrToBandeiraCartao", bcOutros, BandeiraCartaoToStr, StrToBandeiraCartao,
                                     {{"01", bcVisa},        {"02", bcMasterCard}, {"03", bcAmericanExpress},
                                      {"04", bcSorocred},    {"05", bcDinersClub}, {"06", bcElo},
                                      {"07", bcHipercard},   {"08", bcAura},       {"09", bcCabal},
                                      {"10", bcAlelo},       {"11", bcBanesCard},  {"12", bcCalCard},
                                      {"13", bcCredz},       {"14", bcDiscover},   {"15", bcGoodCard},
                                      {"16", bcGreenCard},   {"17", bcHiper},      {"18", bcJcB},
                                      {"19", bcMais},        {"20", bcMaxVan},     {"21", bcPolicard},
                                      {"22", bcRedeCompras}, {"23", bcSodexo},     {"24", bcValeCard},
                                      {"25", bcVerocheque},  {"26", bcVR},         {"27", bcTicket},
                                      {"99", bcOutros},      {"", NO_VALUE}}),
        OpenCase<TpcnTipoViaTransp>("StrToTipoViaTransp", tvPorReboque, TipoViaTranspToStr, StrToTipoViaTransp,
                                    {{"1", tvMaritima},
                                     {"2", tvFluvial},
                                     {"3", tvLacustre},
                                     {"4", tvAerea},
                                     {"5", tvPostal},
                                     {"6", tvFerroviaria},
                                     {"7", tvRodoviaria},
                                     {"8", tvConduto},
                                     {"9", tvMeiosProprios},
                                     {"10", tvEntradaSaidaFicta},
                                     {"11", tvCourier},
                                     {"12", tvEmMaos},
                                     {"13", tvPorReboque}}),
        OpenCase<TpcnTipoIntermedio>("StrToTipoIntermedio", tiEncomenda, TipoIntermedioToStr, StrToTipoIntermedio,
                                     {{"1", tiContaPropria}, {"2", tiContaOrdem}, {"3", tiEncomenda}}),
        OpenCase<TpcnindISS>("StrToindISS", iiExigSuspProcessoAdm, indISSToStr, StrToindISS,
                             {{"1", iiExigivel},
                              {"2", iiNaoIncidencia},
                              {"3", iiIsencao},
                              {"4", iiExportacao},
                              {"5", iiImunidade},
                              {"6", iiExigSuspDecisaoJudicial},
                              {"7", iiExigSuspProcessoAdm}}),
        OpenCase<TpcnTipoAutor>("StrToTipoAutor", taEmpresaSucessora, TipoAutorToStr, StrToTipoAutor,
                                {{"1", taEmpresaEmitente},
                                 {"2", taEmpresaDestinataria},
                                 {"3", taEmpresa},
                                 {"5", taFisco},
                                 {"6", taRFB},
                                 {"9", taOutros},
                                 {"8", taEmpresaSucessora}}),
        OpenCase<TpcnIndOperacao>("StrToIndOperacao", ioRevogaCSC, IndOperacaoToStr, StrToIndOperacao,
                                  {{"1", ioConsultaCSC}, {"2", ioNovoCSC}, {"3", ioRevogaCSC}}),
        OpenCase<TIndSomaPISST>("StrToindSomaPISST", ispPISSTCompoe, indSomaPISSTToStr, StrToindSomaPISST,
                                {{"", ispNenhum}, {"0", ispPISSTNaoCompoe}, {"1", ispPISSTCompoe}}),
        OpenCase<TIndSomaCOFINSST>("StrToindSomaCOFINSST", iscCOFINSSTCompoe, indSomaCOFINSSTToStr,
                                   StrToindSomaCOFINSST,
                                   {{"", iscNenhum}, {"0", iscCOFINSSTNaoCompoe}, {"1", iscCOFINSSTCompoe}}),
        OpenCase<TpcnFinalidadeNFe>("StrToFinNFe", fnDebito, FinNFeToStr, StrToFinNFe,
                                    {{"1", fnNormal},
                                     {"2", fnComplementar},
                                     {"3", fnAjuste},
                                     {"4", fnDevolucao},
                                     {"5", fnCredito},
                                     {"6", fnDebito}}),
        OpenCase<TpcnTipoOperacao>(
            "StrTotpOP", toOutros, tpOPToStr, StrTotpOP,
            {{"1", toVendaConcessionaria}, {"2", toFaturamentoDireto}, {"3", toVendaDireta}, {"0", toOutros}}),
        OpenCase<TpcnCondicaoVeiculo>("StrTocondVeic", cvSemiAcabado, condVeicToStr, StrTocondVeic,
                                      {{"1", cvAcabado}, {"2", cvInacabado}, {"3", cvSemiAcabado}}),
        OpenCase<TpcnTipoArma>("StrTotpArma", taUsoRestrito, tpArmaToStr, StrTotpArma,
                               {{"0", taUsoPermitido}, {"1", taUsoRestrito}}),
        OpenCase<TpcnIndEscala>("StrToIndEscala", ieNenhum, IndEscalaToStr, StrToIndEscala,
                                {{"S", ieRelevante}, {"N", ieNaoRelevante}, {"", ieNenhum}}),
        OpenCase<TpcnModalidadeFrete>("StrTomodFrete", mfSemFrete, modFreteToStr, StrTomodFrete,
                                      {{"0", mfContaEmitente},
                                       {"1", mfContaDestinatario},
                                       {"2", mfContaTerceiros},
                                       {"3", mfProprioRemetente},
                                       {"4", mfProprioDestinatario},
                                       {"9", mfSemFrete}}),
        OpenCase<TAutorizacao>("StrToAutorizacao", taNaoInformar, AutorizacaoToStr, StrToAutorizacao,
                               {{"0", taNaoPermite}, {"1", taPermite}, {"", taNaoInformar}}),
        OpenCase<TindIntermed>(
            "StrToIndIntermed", iiOperacaoComIntermediador, IndIntermedToStr, StrToIndIntermed,
            {{"", iiSemOperacao}, {"0", iiOperacaoSemIntermediador}, {"1", iiOperacaoComIntermediador}}),
        OpenCase<TtpAto>("StrTotpAto", taConvenioICMS, tpAtoToStr, StrTotpAto,
                         {{"", taNenhum},
                          {"08", taTermoAcordo},
                          {"10", taRegimeEspecial},
                          {"12", taAutorizacaoEspecifica},
                          {"14", taAjusteSNIEF},
                          {"15", taConvenioICMS}}),
        OpenCase<TindImport>("StrToindImport", iiImportado, indImportToStr, StrToindImport,
                             {{"0", iiNacional}, {"1", iiImportado}}),
        OpenCase<TmotRedAdRem>("StrTomotRedAdRem", motOutros, motRedAdRemToStr, StrTomotRedAdRem,
                               {{"1", motTranspColetivo}, {"9", motOutros}}),
        OpenCase<TtpMotivo>("StrTotpMotivo", tmOutro, tpMotivoToStr, StrTotpMotivo,
                            {{"1", tmNaoEncontrado}, {"2", tmRecusa}, {"3", tmInexistente}, {"4", tmOutro}}),
        OpenCase<TLayOut>("ServicoToLayOut", LayURLConsultaNFCe, LayOutToServico, ServicoToLayOut,
                          {{"NfeRecepcao", LayNfeRecepcao},
                           {"NfeRetRecepcao", LayNfeRetRecepcao},
                           {"NfeCancelamento", LayNfeCancelamento},
                           {"NfeInutilizacao", LayNfeInutilizacao},
                           {"NfeConsultaProtocolo", LayNfeConsulta},
                           {"NfeStatusServico", LayNfeStatusServico},
                           {"NfeConsultaCadastro", LayNfeCadastro},
                           {"RecepcaoEvento", LayNFeCCe},
                           {"RecepcaoEvento", LayNFeEvento},
                           {"RecepcaoEvento", LayNFeEventoAN},
                           {"NfeConsultaDest", LayNFeConsNFeDest},
                           {"NfeDownloadNF", LayNFeDownloadNFe},
                           {"NfeAutorizacao", LayNfeAutorizacao},
                           {"NfeRetAutorizacao", LayNfeRetAutorizacao},
                           {"AdministrarCSCNFCe", LayAdministrarCSCNFCe},
                           {"NFeDistribuicaoDFe", LayDistDFeInt},
                           {"EventoEPEC", LayNFCeEPEC}}),
        OpenCase<TZUZuTipoEvento>("StrToTpEventoNFe", teAtualizacaoDataPrevisaoEntrega, nullptr, StrToTpEventoNFe,
                                  {{"-99999", teNaoMapeado},
                                   {"110110", teCCe},
                                   {"110111", teCancelamento},
                                   {"110112", teCancSubst},
                                   {"110140", teEPECNFe},
                                   {"111500", tePedProrrog1},
                                   {"111501", tePedProrrog2},
                                   {"111502", teCanPedProrrog1},
                                   {"111503", teCanPedProrrog2},
                                   {"210200", teManifDestConfirmacao},
                                   {"210210", teManifDestCiencia},
                                   {"210220", teManifDestDesconhecimento},
                                   {"210240", teManifDestOperNaoRealizada},
                                   {"610600", teRegistroCTe},
                                   {"610614", teMDFeAutorizadoComCTe},
                                   {"790700", teAverbacaoExportacao},
                                   {"990900", teVistoriaSuframa},
                                   {"990910", teConfInternalizacao},
                                   {"110180", teComprEntrega},
                                   {"610554", teRegPasAutMDFeComCte},
                                   {"610510", teRegPasNfeProMDFe},
                                   {"610615", teCancelamentoMDFeAutComCTe},
                                   {"610610", teMDFeAutorizado},
                                   {"110130", teComprEntregaNFe},
                                   {"110131", teCancComprEntregaNFe},
                                   {"110150", teAtorInteressadoNFe},
                                   {"610130", teComprEntregaCTe},
                                   {"610131", teCancComprEntregaCTe},
                                   {"610601", teCTeCancelado},
                                   {"110192", teInsucessoEntregaNFe},
                                   {"110193", teCancInsucessoEntregaNFe},
                                   {"610514", teRegPasNfeProMDFeCte},
                                   {"610500", teRegistroPassagemNFe},
                                   {"110750", teConcFinanceira},
                                   {"110751", teCancConcFinanceira},
                                   {"510630", teRegistroPassagemMDFe},
                                   {"110001", teCancGenerico},
                                   {"112110", tePagIntegLibCredPresAdq},
                                   {"112120", teImporALCZFM},
                                   {"112130", tePerecPerdaRouboFurtoTranspContratFornec},
                                   {"112140", teFornecNaoRealizPagAntec},
                                   {"211110", teSolicApropCredPres},
                                   {"211120", teDestItemConsPessoal},
                                   {"211124", tePerecPerdaRouboFurtoTranspContratAqu},
                                   {"211128", teAceiteDebitoApuracaoNotaCredito},
                                   {"211130", teImobilizacaoItem},
                                   {"211140", teSolicApropCredCombustivel},
                                   {"211150", teSolicApropCredBensServicos},
                                   {"212110", teManifPedTransfCredIBSSucessao},
                                   {"212120", teManifPedTransfCredCBSSucessao},
                                   {"112150", teAtualizacaoDataPrevisaoEntrega}}),
        OpenCase<TSchemaNFe>("SchemaEventoToStr", schAtualizacaoDataPrevisaoEntrega, SchemaEventoToStr, nullptr,
                             {{"e110001", schCancGenerico},
                              {"e110110", schEnvCCe},
                              {"e110111", schcancNFe},
                              {"e110112", schCancSubst},
                              {"e110140", schEnvEPEC},
                              {"e111500", schPedProrrog1},
                              {"e111501", schPedProrrog2},
                              {"e111502", schCanPedProrrog1},
                              {"e111503", schCanPedProrrog2},
                              {"e210200", schManifDestConfirmacao},
                              {"e210210", schManifDestCiencia},
                              {"e210220", schManifDestDesconhecimento},
                              {"e210240", schManifDestOperNaoRealizada},
                              {"e110130", schCompEntrega},
                              {"e110131", schCancCompEntrega},
                              {"e110150", schAtorInteressadoNFe},
                              {"e110192", schInsucessoEntregaNFe},
                              {"e110193", schCancInsucessoEntregaNFe},
                              {"e110750", schConcFinanceira},
                              {"e110751", schCancConcFinanceira},
                              {"e112110", schPagIntegLibCredPresAdq},
                              {"e112120", schImporALCZFM},
                              {"e112130", schPerecPerdaRouboFurtoTranspContratFornec},
                              {"e112140", schFornecNaoRealizPagAntec},
                              {"e211110", schSolicApropCredPres},
                              {"e211120", schDestItemConsPessoal},
                              {"e211124", schPerecPerdaRouboFurtoTranspContratAqu},
                              {"e211128", schAceiteDebitoApuracaoNotaCredito},
                              {"e211130", schImobilizacaoItem},
                              {"e211140", schSolicApropCredCombustivel},
                              {"e211150", schSolicApropCredBensServicos},
                              {"e212110", schManifPedTransfCredIBSSucessao},
                              {"e212120", schManifPedTransfCredCBSSucessao},
                              {"e112150", schAtualizacaoDataPrevisaoEntrega}}),
        OpenCase<TpcnModeloDF>("StrToModeloDF", moNFCe, ModeloDFToStr, StrToModeloDF, {{"55", moNFe}, {"65", moNFCe}}),
        OpenCase<TpcnVersaoDF>("VersaoDFToStr", ve400, VersaoDFToStr, nullptr,
                               {{"2.00", ve200}, {"3.00", ve300}, {"3.10", ve310}, {"4.00", ve400}}),
        OpenCase<TpcnVersaoQrCode>("VersaoQrCodeToStr", veqr300, VersaoQrCodeToStr, nullptr,
                                   {{"0", veqr000}, {"1", veqr100}, {"2", veqr200}, {"3", veqr300}}),
    };
}

// Builds the cases for tables whose reader throws EZUZuException on an unknown code, so these
// readers take no ok flag. TpcnIndicadorPagamento appears here through its EX functions and also
// in OpenNFeTables through the flag-based pair, which keeps both behaviours covered for the same
// enum.
std::vector<TStrictCase> StrictNFeTables()
{
    // Only codes are listed, without members, so the position in the list ties a code to its
    // member and the order must match the enum. The empty code comes last for
    // TpcnIndicadorPagamento, whose last member is ipNenhum, and first in the other lists. The
    // type name given as text is the one the reader puts in its error message. Only TCSTIS also
    // has a Try reader; the others pass a null pointer in that place.
    return {
        StrictCase<TpcnIndicadorPagamento>("IndpagToStrEX", ipNenhum, IndpagToStrEX, nullptr, StrToIndpagEX,
                                           "TpcnIndicadorPagamento", {"0", "1", "2", ""}),
        StrictCase<TtpGuia>("TtpGuiaToStr", tpgGuiaFlorestal, TtpGuiaToStr, nullptr, StrToTtpGuia, "TtpGuia",
                            {"", "1", "2", "3", "4", "5", "6", "7"}),
        StrictCase<TtpNFDebito>("tpNFDebitoToStr", tdDesenquadramentodoSN, tpNFDebitoToStr, nullptr, StrTotpNFDebito,
                                "TtpNFDebito", {"", "01", "02", "03", "04", "05", "06", "07", "08"}),
        StrictCase<TtpNFCredito>("tpNFCreditoToStr", tcTransferenciaCreditoSucessao, tpNFCreditoToStr, nullptr,
                                 StrTotpNFCredito, "TtpNFCredito", {"", "01", "02", "03", "04", "05"}),
        StrictCase<TCSTIS>("CSTISToStr", cstis600, CSTISToStr, TryStrToCSTIS, StrToCSTIS, "TCSTIS",
                           {"", "000", "100", "200", "300", "400", "500", "600"}),
        StrictCase<TTpCredPresIBSZFM>("TpCredPresIBSZFMToStr", tcpBensInformaticaOutros, TpCredPresIBSZFMToStr, nullptr,
                                      StrToTpCredPresIBSZFM, "TTpCredPresIBSZFM", {"", "0", "1", "2", "3", "4"}),
    };
}

// Turns a table name into a valid test name, since GoogleTest accepts only letters, digits and
// underscores there. The argument is taken by value, so the case keeps its own name unchanged. Two
// names that differ only in punctuation would become equal, for example a-b and a.b both give a_b,
// and GoogleTest rejects duplicate names in one instantiation.
std::string Identifier(std::string n)
{
    // The cast to unsigned char is needed because isalnum has undefined behaviour for negative
    // values, which a plain char can hold for accented letters. A letter of two UTF-8 bytes
    // normally becomes two underscores.
    for (auto& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
}

// Carries one TOpenCase per test instance and needs no set-up, because a case already holds its
// functions and expected values.
class OpenNFeTable : public ::testing::TestWithParam<TOpenCase> {};

// Runs once per entry of OpenNFeTables, so a wrong code shows up under the name of its own table
// and the remaining tables are still checked.
TEST_P(OpenNFeTable, EveryMemberAndEveryCodeFollowTheList) { CheckOpenCase(GetParam()); }

// ValuesIn copies the vector, so the temporary returned by OpenNFeTables need not outlive this
// statement. The lambda replaces the default numeric suffix with the table name, which gives
// Tables/OpenNFeTable.EveryMemberAndEveryCodeFollowTheList/StrToCRT for the CRT table and lets a
// filter pick a single table.
INSTANTIATE_TEST_SUITE_P(Tables, OpenNFeTable, ::testing::ValuesIn(OpenNFeTables()),
                         [](const auto& info) { return Identifier(info.param.name); });

// A separate fixture is required because the parameter type differs: a strict case carries a
// throwing reader and the type name for its message, which TOpenCase has no use for.
class StrictNFeTable : public ::testing::TestWithParam<TStrictCase> {};

// The strict counterpart of the open check, run once per entry of StrictNFeTables. The case is
// passed on whole, so a new strict table needs only a new entry in that list.
TEST_P(StrictNFeTable, EveryMemberWritesItsCodeAndReadsBackExactly) { CheckStrictCase(GetParam()); }

// These names come from the writers, for example TtpGuiaToStr. They need to be unique only within
// this instantiation, so they cannot clash with names in the OpenNFeTable suite.
INSTANTIATE_TEST_SUITE_P(Tables, StrictNFeTable, ::testing::ValuesIn(StrictNFeTables()),
                         [](const auto& info) { return Identifier(info.param.name); });

// Pins down what the pair lists can't show: which code is written when two codes share a member,
// which member an unknown code falls back to, whether letter case matters, and the exact text of
// the strict readers' errors.
TEST(NFeFieldCodes, SharedCodesAndFallbacks)
{
    // Starts as false so that the first successful read has to set it. The later reads share the
    // variable, and the switches between true and false show that the readers write it in both
    // directions.
    bool ok = false;
    // crtRegimeNormal can be read from the empty code and from 3, but only 3 is written. Reading
    // an empty code and writing the member back therefore turns it into 3.
    EXPECT_EQ(CRTToStr(crtRegimeNormal), "3");
    // An empty CRT counts as valid input and not as an error, so documents without the field read
    // as crtRegimeNormal with ok true.
    EXPECT_EQ(StrToCRT(ok, ""), crtRegimeNormal);
    EXPECT_TRUE(ok);
    EXPECT_EQ(StrToCRT(ok, "3"), crtRegimeNormal);
    EXPECT_TRUE(ok);
    // An unknown code gives the same member as the empty code and as 3. Only ok tells the three
    // apart: false for 5, true for the other two. A caller that ignores ok would take 5 for a
    // regular value.
    EXPECT_EQ(StrToCRT(ok, "5"), crtRegimeNormal);
    EXPECT_FALSE(ok);
    // The fallback differs per table. Here the unknown code 2 gives itNaoSomaTotalNFe, the member
    // of code 0, again with ok false.
    EXPECT_EQ(StrToindTot(ok, "2"), itNaoSomaTotalNFe);
    EXPECT_FALSE(ok);
    // The table lists a capital S, yet the lower-case letter is accepted as a full match, with ok
    // true and not as a fallback.
    EXPECT_EQ(StrToIndEscala(ok, "s"), ieRelevante);
    EXPECT_TRUE(ok);
    // For a strict reader the empty code is an ordinary entry, so it returns tpgNenhum and doesn't
    // throw.
    EXPECT_EQ(StrToTtpGuia(""), tpgNenhum);
    // Code 5 is the first one past the listed range of 0 to 4. The reader must throw, and the
    // message must end with the rejected code after the type name.
    try {
        StrToTpCredPresIBSZFM("5");
        // Reached only when the reader returns normally. Without this line a reader that stopped
        // throwing would let the test pass, because the catch block would simply be skipped.
        ADD_FAILURE() << "no error";
    } catch (const EZUZuException& e) {
        // The whole text is compared, accent included, so this source and the library must encode
        // the message in the same way.
        EXPECT_EQ(e.Message(), "Valor string inválido para TTpCredPresIBSZFM: 5");
    }
    // StrToIndpagEX reads the same enum as the flag-based StrToIndpag but reports the unknown code
    // 3 by throwing. The type name in the message is that of the enum and carries no EX suffix.
    try {
        StrToIndpagEX("3");
        ADD_FAILURE() << "no error";
    } catch (const EZUZuException& e) {
        EXPECT_EQ(e.Message(), "Valor string inválido para TpcnIndicadorPagamento: 3");
    }
}

// Covers the three enums whose open tables pair the empty code with NO_VALUE. They have no named
// member for an absent field, so ordinal 255 stands for it and must pass through both readers and
// writers.
TEST(NFeFieldCodes, NoValueOrdinalWritesAndReadsTheEmptyCode)
{
    bool ok = false;
    // 255 lies outside the named members: the size check in CardBrandsAndProcessOrigins puts
    // bcOutros, the last brand, at ordinal 27. A new brand must not take the value 255, or it
    // could no longer be told from an absent field.
    const auto noBrand = static_cast<TpcnBandeiraCartao>(255);
    // The writer must answer an ordinal without a table entry with an empty string. Using the
    // ordinal as an unchecked array index would read past the end of the table.
    EXPECT_EQ(BandeiraCartaoToStr(noBrand), "");
    // The display text obeys the same rule as the code, so a receipt shows nothing for the brand
    // rather than the text of bcOutros.
    EXPECT_EQ(BandeiraCartaoToDescStr(noBrand), "");
    // The empty code is a successful read that yields ordinal 255. With the writer check above
    // this closes the circle: 255 writes an empty string, and an empty string reads back as 255.
    EXPECT_EQ(StrToBandeiraCartao(ok, ""), noBrand);
    EXPECT_TRUE(ok);
    // dbisValordaOperacao, the last named member, has code 6, so an empty field must not be
    // mistaken for it or for another named member.
    EXPECT_EQ(StrTomodBCST(ok, ""), static_cast<TpcnDeterminacaoBaseIcmsST>(255));
    EXPECT_TRUE(ok);
    EXPECT_EQ(StrTomotDesICMS(ok, ""), static_cast<TpcnMotivoDesoneracaoICMS>(255));
    EXPECT_TRUE(ok);
    // The writer side for the exemption reason, matching the read just above: the value obtained
    // from an empty field is written as an empty field again.
    EXPECT_EQ(motDesICMSToStr(static_cast<TpcnMotivoDesoneracaoICMS>(255)), "");
}

// Checks the printed text of the payment means by ordinal, then the rule that lets free text
// replace the fixed text for fpOutro alone.
TEST(ReceiptTexts, PaymentMeansAndOtherText)
{
    // The position is the ordinal of the member, so the order must follow the enum and not the
    // codes. The text for code 99 stands at index 17, before those for codes 20, 21, 22 and 91,
    // just as in the StrToFormaPagamento list.
    const std::vector<std::string> texts = {"Dinheiro",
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
    // 22 texts must match the last ordinal, 21, plus one. ASSERT stops the test here, because with
    // a different size the loop would cast indexes that have no member or leave members untested.
    // When a member is added after fpPagamentoPosterior, both the list and this name need to
    // change.
    ASSERT_EQ(texts.size(), static_cast<std::size_t>(fpPagamentoPosterior) + 1);
    for (std::size_t k = 0; k < texts.size(); ++k)
        EXPECT_EQ(FormaPagamentoToDescricao(static_cast<TpcnFormaPagamento>(k)), texts[k]);
    // Free text replaces the fixed text only when the member is fpOutro and the text is not empty.
    // The next two checks take away one condition at a time: an empty text gives Outro again, and
    // fpDinheiro ignores the text it is given.
    EXPECT_EQ(FormaPagamentoToDescricao(fpOutro, "Permuta de mercadoria"), "Permuta de mercadoria");
    EXPECT_EQ(FormaPagamentoToDescricao(fpOutro, ""), "Outro");
    EXPECT_EQ(FormaPagamentoToDescricao(fpDinheiro, "Permuta"), "Dinheiro");
}

// Compares two more ordinal-to-text tables from first to last member. The texts are for display
// and are not the codes exchanged in the document, so they can't be read back with the StrTo
// functions.
TEST(ReceiptTexts, CardBrandsAndProcessOrigins)
{
    // The index is the ordinal, which is one less than the numeric code for the first 27 brands:
    // index 0 is code 01 and index 26 is code 27. The final entry breaks that pattern, since index
    // 27 is code 99.
    const std::vector<std::string> brands = {
        "Visa",        "MasterCard", "AmericanExpress", "Sorocred",   "Diners Club", "Elo",    "Hipercard",
        "Aura",        "Cabal",      "Alelo",           "BanesCard",  "CalCard",     "Credz",  "Discover",
        "GoodCard",    "GreenCard",  "Hiper",           "JcB",        "Mais",        "MaxVan", "Policard",
        "RedeCompras", "Sodexo",     "ValeCard",        "Verocheque", "VR",          "Ticket", "Outros"};
    // Guards the loop in the same way as for payment means: 28 texts against bcOutros at ordinal
    // 27.
    ASSERT_EQ(brands.size(), static_cast<std::size_t>(bcOutros) + 1);
    for (std::size_t k = 0; k < brands.size(); ++k)
        EXPECT_EQ(BandeiraCartaoToDescStr(static_cast<TpcnBandeiraCartao>(k)), brands[k]);

    // The codes run from 0 to 4 and then jump to 9, so the last text belongs to ordinal 5 and code
    // 9. Indexing this list by code would fail for ipOutros.
    const std::vector<std::string> origins = {"SEFAZ",       "JUSTIÇA FEDERAL", "JUSTIÇA ESTADUAL",
                                              "SECEX / RFB", "CONFAZ",          "OUTROS"};
    ASSERT_EQ(origins.size(), static_cast<std::size_t>(ipOutros) + 1);
    for (std::size_t k = 0; k < origins.size(); ++k)
        EXPECT_EQ(indProcToDescrStr(static_cast<TpcnIndicadorProcesso>(k)), origins[k]);
}

// The freight text depends on the layout version as well as on the member. Only the first two
// members change wording at ve400; the other four are listed with equal texts so that an unwanted
// change in them is noticed too.
TEST(ReceiptTexts, FreightTextsChangedWithLayout400)
{
    // Keeps both expected texts beside the member, so one row states the full behaviour across the
    // version boundary.
    struct Case {
        TpcnModalidadeFrete mod;
        std::string before400;
        std::string from400;
    };
    // The digit at the start of a text is the member's code from the StrTomodFrete list, which is
    // why mfSemFrete starts with 9 although it is the sixth row.
    const std::vector<Case> cases = {
        {mfContaEmitente, "0 - EMITENTE", "0 - REMETENTE"},
        {mfContaDestinatario, "1 - DEST/REM", "1 - DESTINATARIO"},
        {mfContaTerceiros, "2 - TERCEIROS", "2 - TERCEIROS"},
        {mfProprioRemetente, "3 - PROP/REMT", "3 - PROP/REMT"},
        {mfProprioDestinatario, "4 - PROP/DEST", "4 - PROP/DEST"},
        {mfSemFrete, "9 - SEM FRETE", "9 - SEM FRETE"},
    };
    for (const auto& c : cases) {
        // The three versions below 4.00 must share one text. For mfContaEmitente that is 0 -
        // EMITENTE in ve200, ve300 and ve310. The ordinal is streamed so that a failure tells
        // which version disagreed.
        for (auto v : {ve200, ve300, ve310}) EXPECT_EQ(modFreteToDesStr(c.mod, v), c.before400) << static_cast<int>(v);
        // ve400 is checked apart because the wording switches exactly there: mfContaDestinatario
        // goes from 1 - DEST/REM to 1 - DESTINATARIO.
        EXPECT_EQ(modFreteToDesStr(c.mod, ve400), c.from400);
    }
}

// Checks the conversions from member to prefix and from member to number, including what comes
// back for ordinals that name no member.
TEST(ModelAndVersion, PrefixAndNumbers)
{
    EXPECT_EQ(ModeloDFToPrefixo(moNFe), "NFe");
    EXPECT_EQ(ModeloDFToPrefixo(moNFCe), "NFCe");
    // 7 is an ordinal outside the model's two listed members. The result is the NFe prefix rather
    // than an empty string, so a caller can't detect a bad model from the prefix.
    EXPECT_EQ(ModeloDFToPrefixo(static_cast<TpcnModeloDF>(7)), "NFe");
    // EXPECT_DOUBLE_EQ allows a difference of a few units in the last place, which suits values
    // such as 3.10 that have no exact binary form.
    EXPECT_DOUBLE_EQ(VersaoDFToDbl(ve200), 2.00);
    EXPECT_DOUBLE_EQ(VersaoDFToDbl(ve300), 3.00);
    EXPECT_DOUBLE_EQ(VersaoDFToDbl(ve310), 3.10);
    EXPECT_DOUBLE_EQ(VersaoDFToDbl(ve400), 4.00);
    // An unknown version gives exactly 0.0, a number that belongs to no listed version.
    // DblToVersaoDF would turn that 0.0 into ve200, so the round trip does not preserve an unknown
    // member.
    EXPECT_EQ(VersaoDFToDbl(static_cast<TpcnVersaoDF>(9)), 0.0);
    // The enumerators' own values serve as the expected numbers, so reordering them would break
    // the link with the written codes 0 to 3.
    for (auto q : {veqr000, veqr100, veqr200, veqr300}) EXPECT_EQ(VersaoQrCodeToDbl(q), static_cast<double>(q));
}

// Shows that a number maps to the highest version that does not exceed it, with ve200 for
// everything lower, and that this conversion reports success for all the inputs listed.
TEST(ModelAndVersion, NumberToVersionBounds)
{
    // The steps are at 3.00, 3.10 and 4.00, each belonging to the version it opens: 2.99 is still
    // ve200, 3.0999 is ve300, 3.10 is ve310 and 4.01 stays ve400. There is no lower limit, so 0
    // and -1 give ve200. NaN, for which every ordered comparison is false, must also end at ve200,
    // and infinity must end at ve400.
    const std::vector<std::pair<double, TpcnVersaoDF>> cases = {
        {0, ve200},
        {2.00, ve200},
        {2.99, ve200},
        {3.00, ve300},
        {3.05, ve300},
        {3.0999, ve300},
        {3.10, ve310},
        {3.1, ve310},
        {3.99, ve310},
        {4.00, ve400},
        {4.01, ve400},
        {-1, ve200},
        {std::numeric_limits<double>::quiet_NaN(), ve200},
        {std::numeric_limits<double>::infinity(), ve400},
    };
    for (const auto& [d, v] : cases) {
        // A fresh false value for each row proves that this very call sets the flag, not an
        // earlier one.
        bool ok = false;
        EXPECT_EQ(DblToVersaoDF(ok, d), v) << d;
        // Even -1, NaN and infinity must leave ok true. The flag therefore says nothing about
        // whether the number was a real version, and a caller who cares has to check the number
        // itself.
        EXPECT_TRUE(ok) << d;
    }
    // The version as the writer stores it must come back to itself.
    for (auto v : {ve200, ve300, ve310, ve400}) {
        // Reset per version for the same reason as in the loop above.
        bool ok = false;
        // The steps are inclusive, so the stored numbers have to reach them exactly. If ve310 were
        // stored as slightly less than 3.10, it would come back as ve300.
        EXPECT_EQ(DblToVersaoDF(ok, VersaoDFToDbl(v)), v);
    }
}

// Follows the chain from service name to layout, from layout to schema and from schema to its
// text, first link by link and then in one go.
TEST(ServicesAndSchemas, LayoutSchemaAndSchemaNames)
{
    // Several layouts share a schema: LayNfeRecepcao and LayNfeAutorizacao both use schNfe, and
    // the three event layouts use schenvEvento. A schema therefore can't be mapped back to one
    // layout. The three URL layouts send no document to validate and give schErro.
    const std::vector<std::pair<TLayOut, TSchemaNFe>> schemas = {
        {LayNfeRecepcao, schNfe},
        {LayNfeRetRecepcao, schconsReciNFe},
        {LayNfeCancelamento, schcancNFe},
        {LayNfeInutilizacao, schInutNFe},
        {LayNfeConsulta, schconsSitNFe},
        {LayNfeStatusServico, schconsStatServ},
        {LayNfeCadastro, schconsCad},
        {LayNFeCCe, schenvEvento},
        {LayNFeEvento, schenvEvento},
        {LayNFeEventoAN, schenvEvento},
        {LayNFeConsNFeDest, schconsNFeDest},
        {LayNFeDownloadNFe, schdownloadNFe},
        {LayNfeAutorizacao, schNfe},
        {LayNfeRetAutorizacao, schretEnviNFe},
        {LayAdministrarCSCNFCe, schadmCscNFCe},
        {LayDistDFeInt, schdistDFeInt},
        {LayNFCeEPEC, scheventoEPEC},
        {LayNFeURLQRCode, schErro},
        {LayURLConsultaNFe, schErro},
        {LayURLConsultaNFCe, schErro},
    };
    // 20 pairs must match the ordinal of the last layout plus one, so a layout dropped from the
    // list is noticed before the loop runs.
    ASSERT_EQ(schemas.size(), static_cast<std::size_t>(LayURLConsultaNFCe) + 1);
    // The loop takes the layout from the pair and not from the position, so the rows could be
    // reordered freely. The ordinal is printed to identify the failing layout.
    for (const auto& [lay, sch] : schemas) EXPECT_EQ(LayOutToSchema(lay), sch) << static_cast<int>(lay);
    // URL layouts have no service name, which is why the ServicoToLayOut list holds 17 pairs for
    // 20 layouts.
    EXPECT_EQ(LayOutToServico(LayURLConsultaNFCe), "");

    // In these samples the text is the enumerator's name without its sch prefix, with letter case
    // kept: schNfe gives Nfe, not NFe. Renaming an enumerator would thus call for care with the
    // text.
    EXPECT_EQ(SchemaNFeToStr(schNfe), "Nfe");
    EXPECT_EQ(SchemaNFeToStr(schconsReciNFe), "consReciNFe");
    EXPECT_EQ(SchemaNFeToStr(schenvEvento), "envEvento");
    EXPECT_EQ(SchemaNFeToStr(schErro), "Erro");
    EXPECT_EQ(SchemaNFeToStr(schAtualizacaoDataPrevisaoEntrega), "AtualizacaoDataPrevisaoEntrega");
    // schNfe belongs to no event, so the event writer returns an empty string, whereas
    // SchemaNFeToStr has a text for it. The event schemas are written as the letter e and the
    // event code, such as e110110 for schEnvCCe.
    EXPECT_EQ(SchemaEventoToStr(schNfe), "");

    bool ok = false;
    // Letter case is ignored, and of the three layouts that share this service name the last one
    // listed, LayNFeEventoAN, is returned. LayNFeCCe and LayNFeEvento can be written as
    // RecepcaoEvento but never read back from it.
    EXPECT_EQ(ServicoToLayOut(ok, "recepcaoevento"), LayNFeEventoAN);
    EXPECT_TRUE(ok);
    // An unknown service falls back to LayNfeRecepcao, which is also a valid answer for
    // NfeRecepcao, so ok must be checked before the layout is used.
    EXPECT_EQ(ServicoToLayOut(ok, "NfeOutroServico"), LayNfeRecepcao);
    EXPECT_FALSE(ok);

    // How the web-service client names the schema of a service.
    const std::vector<std::pair<std::string, std::string>> services = {{"NfeAutorizacao", "Nfe"},
                                                                       {"RecepcaoEvento", "envEvento"},
                                                                       {"NfeRetAutorizacao", "retEnviNFe"},
                                                                       {"NfeStatusServico", "consStatServ"}};
    // RecepcaoEvento becomes LayNFeEventoAN, then schenvEvento, then envEvento. The shared service
    // name does no harm here, since the other two event layouts lead to the same schema.
    for (const auto& [service, schema] : services)
        EXPECT_EQ(SchemaNFeToStr(LayOutToSchema(ServicoToLayOut(ok, service))), schema) << service;
}

// Complements the read-only event table with the fallback for unknown codes and the code that
// stands for the unmapped member itself.
TEST(NFeEvents, CodesOfTheNFeKind)
{
    bool ok = false;
    EXPECT_EQ(StrToTpEventoNFe(ok, "110111"), teCancelamento);
    EXPECT_TRUE(ok);
    // The code differs from the previous one only in its last digit, and the two must stay
    // separate events: 110111 is teCancelamento and 110112 is teCancSubst.
    EXPECT_EQ(StrToTpEventoNFe(ok, "110112"), teCancSubst);
    // A code outside the table gives teNaoMapeado with ok false.
    EXPECT_EQ(StrToTpEventoNFe(ok, "123456"), teNaoMapeado);
    EXPECT_FALSE(ok);
    // Here teNaoMapeado is a genuine match, because -99999 is its own code, so ok is true. The
    // member alone can't tell this case from the unknown code above; the flag is the only
    // difference.
    EXPECT_EQ(StrToTpEventoNFe(ok, "-99999"), teNaoMapeado);
    EXPECT_TRUE(ok);
}

}  // namespace
