// Tolerant build of the DFe code tables, the event tables, the event-parser registry, the schema-name parser and the
// state-code lookup.

#include "nfe/model/pcnConversao.h"

#include "tests/nfe/model/CodeTableCases.h"

#include <gtest/gtest.h>

// The tolerant build's names are taken in by a using-directive that must not reach
// the strict build's tests, whose functions have the same names and types.
namespace tolerant_tables {
namespace {

using namespace pcnConversao;

// Checks the tolerant conversions between enumeration members and their text codes, plus three
// lookups built around them: the event parser registry, the schema names and the state codes.
// OpenDFeTables lists the expected pairs, and a parameterized test hands each entry to
// CheckOpenCase, so a new table needs only a new entry there. The remaining tests pin what a list
// of pairs can't show: what comes back on a miss, how ok is set, and which match wins when a code
// or member repeats. The enumeration readers report failure through ok and still return a member,
// whereas the schema parser throws and the state lookup returns empty text. The event parser
// registry is shared state, so what one test registers there stays registered for the tests that
// run after it.
std::vector<TOpenCase> OpenDFeTables()
{
    // An entry gives a name, a member, the writer, the reader and the pairs. A null writer or
    // reader marks a table that exists in one direction: StrToSituacaoDFe and StrToTpModal only
    // read, TpEventoToDescStr only writes. Keep the order of the pairs, because the first one
    // holds the member that a failed read returns. CSTICMS needs two lists since writing and
    // reading differ: cst90, cstICMSOutraUF and cstPart90 are all written as "90", but they are
    // read from "90", "91" and "90part". Members without a code, such as cst01, are left out.
    return {
        OpenCase<TZUZuTipoImpressao>("StrToTpImp", tiMsgEletronica, TpImpToStr, StrToTpImp,
                                     {{"0", tiSemGeracao},
                                      {"1", tiRetrato},
                                      {"2", tiPaisagem},
                                      {"3", tiSimplificado},
                                      {"4", tiNFCe},
                                      {"5", tiMsgEletronica}}),
        OpenCase<TZUZuTipoAmbiente>("StrToTpAmb", taHomologacao, TpAmbToStr, StrToTpAmb,
                                    {{"1", taProducao}, {"2", taHomologacao}}),
        OpenCase<TZUZuTipoEmissao>("StrToTpEmis", teOffLine, TpEmisToStr, StrToTpEmis,
                                   {{"1", teNormal},
                                    {"2", teContingencia},
                                    {"3", teSCAN},
                                    {"4", teDPEC},
                                    {"5", teFSDA},
                                    {"6", teSVCAN},
                                    {"7", teSVCRS},
                                    {"8", teSVCSP},
                                    {"9", teOffLine}}),
        OpenCase<TZUZuProcessoEmissao>("StrToprocEmi", peContribuinteAplicativoFisco, procEmiToStr, StrToprocEmi,
                                       {{"0", peAplicativoContribuinte},
                                        {"1", peAvulsaFisco},
                                        {"2", peAvulsaContribuinte},
                                        {"3", peContribuinteAplicativoFisco}}),
        OpenCase<TIndicadorEx>("StrToTIndicadorEx", tieNao, TIndicadorExToStr, StrToTIndicadorEx,
                               {{"", tieNenhum}, {"1", tieSim}, {"0", tieNao}}),
        OpenCase<TTipoNFe>("StrToTpNF", tnSaida, tpNFToStr, StrToTpNF, {{"0", tnEntrada}, {"1", tnSaida}}),
        OpenCase<TOrigemMercadoria>("StrToOrig", oeVazio, OrigToStr, StrToOrig,
                                    {{"0", oeNacional},
                                     {"1", oeEstrangeiraImportacaoDireta},
                                     {"2", oeEstrangeiraAdquiridaBrasil},
                                     {"3", oeNacionalConteudoImportacaoSuperior40},
                                     {"4", oeNacionalProcessosBasicos},
                                     {"5", oeNacionalConteudoImportacaoInferiorIgual40},
                                     {"6", oeEstrangeiraImportacaoDiretaSemSimilar},
                                     {"7", oeEstrangeiraAdquiridaBrasilSemSimilar},
                                     {"8", oeNacionalConteudoImportacaoSuperior70},
                                     {"9", oeReservadoParaUsoFuturo},
                                     {"", oeVazio}}),
        OpenCase<TCSOSNIcms>("StrToCSOSNIcms", csosn900, CSOSNIcmsToStr, StrToCSOSNIcms,
                             {{"", csosnVazio},
                              {"101", csosn101},
                              {"102", csosn102},
                              {"103", csosn103},
                              {"201", csosn201},
                              {"202", csosn202},
                              {"203", csosn203},
                              {"300", csosn300},
                              {"400", csosn400},
                              {"500", csosn500},
                              {"900", csosn900}}),
        OpenCase<TCSTPis>(
            "StrToCSTPIS", pis99, CSTPISToStr, StrToCSTPIS,
            {{"01", pis01}, {"02", pis02}, {"03", pis03}, {"04", pis04}, {"05", pis05}, {"06", pis06}, {"07", pis07},
             {"08", pis08}, {"09", pis09}, {"49", pis49}, {"50", pis50}, {"51", pis51}, {"52", pis52}, {"53", pis53},
             {"54", pis54}, {"55", pis55}, {"56", pis56}, {"60", pis60}, {"61", pis61}, {"62", pis62}, {"63", pis63},
             {"64", pis64}, {"65", pis65}, {"66", pis66}, {"67", pis67}, {"70", pis70}, {"71", pis71}, {"72", pis72},
             {"73", pis73}, {"74", pis74}, {"75", pis75}, {"98", pis98}, {"99", pis99}}),
        OpenCase<TCSTCofins>(
            "StrToCSTCOFINS", cof99, CSTCOFINSToStr, StrToCSTCOFINS,
            {{"01", cof01}, {"02", cof02}, {"03", cof03}, {"04", cof04}, {"05", cof05}, {"06", cof06}, {"07", cof07},
             {"08", cof08}, {"09", cof09}, {"49", cof49}, {"50", cof50}, {"51", cof51}, {"52", cof52}, {"53", cof53},
             {"54", cof54}, {"55", cof55}, {"56", cof56}, {"60", cof60}, {"61", cof61}, {"62", cof62}, {"63", cof63},
             {"64", cof64}, {"65", cof65}, {"66", cof66}, {"67", cof67}, {"70", cof70}, {"71", cof71}, {"72", cof72},
             {"73", cof73}, {"74", cof74}, {"75", cof75}, {"98", cof98}, {"99", cof99}}),
        OpenCase<TtpIntegra>("StrTotpIntegra", tiPagNaoIntegrado, tpIntegraToStr, StrTotpIntegra,
                             {{"", tiNaoInformado}, {"1", tiPagIntegrado}, {"2", tiPagNaoIntegrado}}),
        OpenCase<TindIEDest>("StrToindIEDest", inNaoContribuinte, indIEDestToStr, StrToindIEDest,
                             {{"1", inContribuinte}, {"2", inIsento}, {"9", inNaoContribuinte}}),
        OpenCase<TRegTribISSQN>("StrToRegTribISSQN", RTISSNenhum, RegTribISSQNToStr, StrToRegTribISSQN,
                                {{"0", RTISSNenhum},
                                 {"1", RTISSMicroempresaMunicipal},
                                 {"2", RTISSEstimativa},
                                 {"3", RTISSSociedadeProfissionais},
                                 {"4", RTISSCooperativa},
                                 {"5", RTISSMEI},
                                 {"6", RTISSMEEPP}}),
        OpenCase<TindIncentivo>("StrToindIncentivo", iiNao, indIncentivoToStr, StrToindIncentivo,
                                {{"1", iiSim}, {"2", iiNao}}),
        OpenCase<TSituacaoDFe>("StrToSituacaoDFe", snEncerrado, nullptr, StrToSituacaoDFe,
                               {{"1", snAutorizado}, {"2", snDenegado}, {"3", snCancelado}, {"4", snEncerrado}}),
        OpenCase<TModal>("StrToTpModal", mdMultimodal, nullptr, StrToTpModal,
                         {{"01", mdRodoviario},
                          {"02", mdAereo},
                          {"03", mdAquaviario},
                          {"04", mdFerroviario},
                          {"05", mdDutoviario},
                          {"06", mdMultimodal}}),
        OpenCase<TCSTIcms>(
            "CSTICMS", cst74, CSTICMSToStr, StrToCSTICMS,
            {{"", cstVazio},         {"00", cst00},     {"10", cst10},     {"20", cst20},     {"30", cst30},
             {"40", cst40},          {"41", cst41},     {"45", cst45},     {"50", cst50},     {"51", cst51},
             {"60", cst60},          {"70", cst70},     {"80", cst80},     {"81", cst81},     {"90", cst90},
             {"90", cstICMSOutraUF}, {"SN", cstICMSSN}, {"10", cstPart10}, {"90", cstPart90}, {"41", cstRep41},
             {"60", cstRep60},       {"02", cst02},     {"15", cst15},     {"53", cst53},     {"61", cst61}},
            {{"", cstVazio},      {"00", cst00},         {"10", cst10},         {"20", cst20},
             {"30", cst30},       {"40", cst40},         {"41", cst41},         {"45", cst45},
             {"50", cst50},       {"51", cst51},         {"60", cst60},         {"70", cst70},
             {"80", cst80},       {"81", cst81},         {"90", cst90},         {"91", cstICMSOutraUF},
             {"SN", cstICMSSN},   {"10part", cstPart10}, {"90part", cstPart90}, {"41rep", cstRep41},
             {"60rep", cstRep60}, {"02", cst02},         {"15", cst15},         {"53", cst53},
             {"61", cst61}}),
        OpenCase<TZUZuTipoEvento>(
            "TpEventoToDescStr", teAtualizacaoDataPrevisaoEntrega, TpEventoToDescStr, nullptr,
            {{"NaoMapeado", teNaoMapeado},
             {"CCe", teCCe},
             {"Cancelamento", teCancelamento},
             {"ManifDestConfirmacao", teManifDestConfirmacao},
             {"ManifDestCiencia", teManifDestCiencia},
             {"ManifDestDesconhecimento", teManifDestDesconhecimento},
             {"ManifDestOperNaoRealizada", teManifDestOperNaoRealizada},
             {"Encerramento", teEncerramento},
             {"EPEC", teEPEC},
             {"InclusaoCondutor", teInclusaoCondutor},
             {"MultiModal", teMultiModal},
             {"RegistroPassagem", teRegistroPassagem},
             {"RegistroPassagemBRId", teRegistroPassagemBRId},
             {"EPECNFe", teEPECNFe},
             {"RegistroCTe", teRegistroCTe},
             {"RegistroPassagemNFeCancelado", teRegistroPassagemNFeCancelado},
             {"RegistroPassagemNFeRFID", teRegistroPassagemNFeRFID},
             {"CTeCancelado", teCTeCancelado},
             {"MDFeCancelado", teMDFeCancelado},
             {"VistoriaSuframa", teVistoriaSuframa},
             {"PedProrrog1", tePedProrrog1},
             {"PedProrrog2", tePedProrrog2},
             {"CanPedProrrog1", teCanPedProrrog1},
             {"CanPedProrrog2", teCanPedProrrog2},
             {"EventoFiscoPP1", teEventoFiscoPP1},
             {"EventoFiscoPP2", teEventoFiscoPP2},
             {"EventoFiscoCPP1", teEventoFiscoCPP1},
             {"EventoFiscoCPP2", teEventoFiscoCPP2},
             {"RegistroPassagemNFe", teRegistroPassagemNFe},
             {"ConfInternalizacao", teConfInternalizacao},
             {"CTeAutorizado", teCTeAutorizado},
             {"MDFeAutorizado", teMDFeAutorizado},
             {"PrestDesacordo", tePrestDesacordo},
             {"GTV", teGTV},
             {"MDFeAutorizado2", teMDFeAutorizado2},
             {"NaoEmbarque", teNaoEmbarque},
             {"MDFeCancelado2", teMDFeCancelado2},
             {"MDFeAutorizadoComCTe", teMDFeAutorizadoComCTe},
             {"RegPasNfeProMDFe", teRegPasNfeProMDFe},
             {"RegPasNfeProMDFeCte", teRegPasNfeProMDFeCte},
             {"RegPasAutMDFeComCte", teRegPasAutMDFeComCte},
             {"CancelamentoMDFeAutComCTe", teCancelamentoMDFeAutComCTe},
             {"AverbacaoExportacao", teAverbacaoExportacao},
             {"AutCteComplementar", teAutCteComplementar},
             {"CancCteComplementar", teCancCteComplementar},
             {"CTeSubstituicao", teCTeSubstituicao},
             {"CTeAnulacao", teCTeAnulacao},
             {"LiberacaoEPEC", teLiberacaoEPEC},
             {"LiberacaoPrazoCanc", teLiberacaoPrazoCanc},
             {"AutorizadoRedespacho", teAutorizadoRedespacho},
             {"AutorizadoRedespIntermed", teautorizadoRedespIntermed},
             {"AutorizadoSubcontratacao", teAutorizadoSubcontratacao},
             {"AutorizadoServMultimodal", teautorizadoServMultimodal},
             {"CancelamentoPorSubstituicao", teCancSubst},
             {"AlteracaoPoltrona", teAlteracaoPoltrona},
             {"ExcessoBagagem", teExcessoBagagem},
             {"EncerramentoFisco", teEncerramentoFisco},
             {"ComprEntregaNFe", teComprEntregaNFe},
             {"CancComprEntregaNFe", teCancComprEntregaNFe},
             {"AtorInteressadoNFe", teAtorInteressadoNFe},
             {"ComprEntregaCTe", teComprEntregaCTe},
             {"CancComprEntregaCTe", teCancComprEntregaCTe},
             {"CancPrestDesacordo", teCancPrestDesacordo},
             {"InsucessoEntregaCTe", teInsucessoEntregaCTe},
             {"CancInsucessoEntregaCTe", teCancInsucessoEntregaCTe},
             {"ConcFinanceira", teConcFinanceira},
             {"CancConcFinanceira", teCancConcFinanceira},
             {"RegistroPassagemMDFe", teRegistroPassagemMDFe},
             {"CancGenerico", teCancGenerico},
             {"PagIntegLibCredPresAdq", tePagIntegLibCredPresAdq},
             {"ImporALCZFM", teImporALCZFM},
             {"PerecPerdaRouboFurtoTranspContratFornec", tePerecPerdaRouboFurtoTranspContratFornec},
             {"FornecNaoRealizPagAntec", teFornecNaoRealizPagAntec},
             {"SolicApropCredPres", teSolicApropCredPres},
             {"DestItemConsPessoal", teDestItemConsPessoal},
             {"PerecPerdaRouboFurtoTranspContratAqu", tePerecPerdaRouboFurtoTranspContratAqu},
             {"AceiteDebitoApuracaoNotaCredito", teAceiteDebitoApuracaoNotaCredito},
             {"ImobilizacaoItem", teImobilizacaoItem},
             {"SolicApropCredCombustivel", teSolicApropCredCombustivel},
             {"SolicApropCredBensServicos", teSolicApropCredBensServicos},
             {"ManifPedTransfCredIBSSucessao", teManifPedTransfCredIBSSucessao},
             {"ManifPedTransfCredCBSSucessao", teManifPedTransfCredCBSSucessao},
             {"AtualizacaoDataPrevisaoEntrega", teAtualizacaoDataPrevisaoEntrega}}),
    };
}

// The fixture holds no state of its own; it only gives the table entries a suite to run under, so
// one table's failure is reported apart from the others.
class OpenDFeTable : public ::testing::TestWithParam<TOpenCase> {};

TEST_P(OpenDFeTable, EveryMemberAndEveryCodeFollowTheList) { CheckOpenCase(GetParam()); }

// The generator turns the entry's name into the test's name, so a failing table shows up as
// StrToTpAmb or CSTICMS instead of a bare index. GoogleTest requires these names to be unique
// within the suite, which means two entries can't share a name.
INSTANTIATE_TEST_SUITE_P(Tables, OpenDFeTable, ::testing::ValuesIn(OpenDFeTables()), [](const auto& info) {
    std::string n = info.param.name;
    // GoogleTest accepts only letters, digits and underscores in a parameter name, so other
    // characters become underscores. The cast matters because isalnum has undefined behaviour for
    // a negative char, which a byte of an accented letter can be.
    for (auto& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
});

// Ties the numeric codes to the positions of the members, so a member inserted or moved in the
// middle of the enumeration makes the codes after it fail.
TEST(EventCodes, EveryEventTypeHasItsCodeByOrdinal)
{
    // The index in this list is the member's ordinal, counted from 0: "-99999" is 0, "110110" is 1
    // and "110111" is 2. Codes may repeat, for example "110112" at positions 7 and 53, or "110115"
    // at 35 and 57. A number alone therefore doesn't identify an event type, and reading one back
    // also takes the document kind, as the registry test shows.
    const std::vector<std::string> codes = {
        "-99999", "110110", "110111", "210200", "210210", "210220", "210240", "110112", "110113", "110114", "110160",
        "310620", "510620", "110140", "610600", "610501", "610550", "610601", "610611", "990900", "111500", "111501",
        "111502", "111503", "411500", "411501", "411502", "411503", "610500", "990910", "000000", "610610", "610110",
        "110170", "310610", "110115", "310611", "610614", "610510", "610514", "610554", "610615", "790700", "240130",
        "240131", "240140", "240150", "240160", "240170", "440130", "440140", "440150", "440160", "110112", "110116",
        "110180", "110181", "110115", "240140", "240150", "240170", "110116", "110117", "310112", "110130", "110131",
        "110150", "610130", "610131", "110117", "110118", "610111", "110190", "110191", "110192", "110193", "110750",
        "110751", "510630", "110001", "112110", "112120", "112130", "112140", "211110", "211120", "211124", "211128",
        "211130", "211140", "211150", "212110", "212120", "112150"};
    ASSERT_EQ(codes.size(), 94u);
    // The last member's ordinal is 93, so adding one gives the 94 codes. Checking this before the
    // loop keeps the casts below inside the enumeration and catches a member appended without a
    // code here. A new last member has to be named on this line too.
    ASSERT_EQ(static_cast<std::size_t>(teAtualizacaoDataPrevisaoEntrega) + 1, codes.size());
    // Casting the index walks the enumeration without naming its members; the index is printed on
    // failure because the code alone may be ambiguous.
    for (std::size_t k = 0; k < codes.size(); ++k)
        EXPECT_EQ(TpEventoToStr(static_cast<TZUZuTipoEvento>(k)), codes[k]) << k;
    // The loop works by position only, so these two checks tie names to positions: "110111" occurs
    // once in the list, at index 2, which fixes teCancelamento there.
    EXPECT_EQ(TpEventoToStr(teCancelamento), "110111");
    EXPECT_EQ(TpEventoToStr(teNaoMapeado), "-99999");
    // teInclusaoDFe has a numeric code like its neighbours but no descriptive name, and the writer
    // answers that with empty text instead of an error. This is why the member is absent from the
    // pairs in OpenDFeTables.
    EXPECT_EQ(TpEventoToDescStr(teInclusaoDFe), "");
    // The descriptive name doesn't always follow the member's name, so it can't be derived by
    // cutting off the prefix.
    EXPECT_EQ(TpEventoToDescStr(teCancSubst), "CancelamentoPorSubstituicao");
}

TEST(OpenDFeConversions, FallbacksAndLetterCase)
{
    // Starting from false makes the first EXPECT_TRUE prove that a successful read sets ok. The
    // calls below then alternate between hits and misses, so a reader that forgot to write ok
    // would leave the previous answer standing and fail.
    bool ok = false;
    EXPECT_EQ(StrToTpAmb(ok, "2"), taHomologacao);
    EXPECT_TRUE(ok);
    // An unknown code returns the member of the first pair, here taProducao. Callers must look at
    // ok, because the returned member is a perfectly valid one.
    EXPECT_EQ(StrToTpAmb(ok, "3"), taProducao);
    EXPECT_FALSE(ok);
    EXPECT_EQ(StrToCSTICMS(ok, "SN"), cstICMSSN);
    EXPECT_TRUE(ok);
    // Reading ignores letter case, so "sn" finds the pair written as "SN".
    EXPECT_EQ(StrToCSTICMS(ok, "sn"), cstICMSSN);
    EXPECT_TRUE(ok);
    // cst01 exists as a member, but "01" has no pair in the reading list. The read therefore
    // misses and gives cstVazio, the member of the first pair.
    EXPECT_EQ(StrToCSTICMS(ok, "01"), cstVazio);
    EXPECT_FALSE(ok);
    // Writing a member without a pair yields empty text. That is also the code of cstVazio, so the
    // text can't tell the two apart.
    EXPECT_EQ(CSTICMSToStr(cst01), "");
    // Writing and reading back doesn't always return the same member: cstPart90 is written as
    // "90", and the next line reads "90" as cst90. Only the separate code "90part" reads as
    // cstPart90.
    EXPECT_EQ(CSTICMSToStr(cstPart90), "90");
    EXPECT_EQ(StrToCSTICMS(ok, "90"), cst90);
    // RTISSNenhum is both the answer to a miss and the member for "0". The calls with "x", "0" and
    // "7" all return it, and only ok separates the valid code from the two invalid ones.
    EXPECT_EQ(StrToRegTribISSQN(ok, "x"), RTISSNenhum);
    EXPECT_FALSE(ok);
    EXPECT_EQ(StrToRegTribISSQN(ok, "0"), RTISSNenhum);
    EXPECT_TRUE(ok);
    EXPECT_EQ(StrToRegTribISSQN(ok, "7"), RTISSNenhum);
    EXPECT_FALSE(ok);
    EXPECT_EQ(StrToTpEmis(ok, "9"), teOffLine);
    EXPECT_TRUE(ok);
    EXPECT_EQ(TpEmisToStr(teOffLine), "9");
    // Without a match the first pair's member comes back, not ordinal 0.
    EXPECT_EQ(StrToTIndicadorEx(ok, "x"), tieNenhum);
    EXPECT_FALSE(ok);
    // oeVazio belongs to the empty code and is not used as a marker for unknown text. "X" gives
    // oeNacional, since "0" is the first pair of that table.
    EXPECT_EQ(StrToOrig(ok, "X"), oeNacional);
    EXPECT_FALSE(ok);
}

// Exercises the search helpers directly with small hand-made lists, where order and repeats can be
// chosen freely. In the first call "b" matches "B" at index 1 when case is ignored, and "b" at
// index 2. Stopping at the first match would give tnEntrada, while the expected tnSaida comes from
// the last one.
TEST(OpenArraySearch, LastMatchWinsAndMissAnswersFirstMember)
{
    bool ok = true;
    // Lists out of enumeration order, with a code and a member named twice.
    EXPECT_EQ(StrToEnumerado(ok, "b", {"a", "B", "b"}, {tnSaida, tnEntrada, tnSaida}), tnSaida);
    // tnSaida is also the first member of that list and so would be the answer to a miss; ok is
    // what proves that a match was found.
    EXPECT_TRUE(ok);
    // The fallback is the first member of the list passed in, not the enumeration's ordinal 0:
    // tnSaida has ordinal 1 but stands first here.
    EXPECT_EQ(StrToEnumerado(ok, "c", {"a", "b"}, {tnSaida, tnEntrada}), tnSaida);
    EXPECT_FALSE(ok);
    // The last match also wins when writing: tnSaida stands at index 0 and index 2, so the text is
    // "c" and not "a".
    EXPECT_EQ(EnumeradoToStr(tnSaida, {"a", "b", "c"}, {tnSaida, tnEntrada, tnSaida}), "c");
    EXPECT_EQ(EnumeradoToStr(tnEntrada, {"a"}, {tnSaida}), "");
    // This variant takes no member list and uses the ordinal as the index into the texts. tnSaida
    // has ordinal 1 and gives "y", so the texts must be listed in enumeration order.
    EXPECT_EQ(EnumeradoToStr2(tnSaida, {"x", "y"}), "y");
    // Ordinal 5 lies outside the two texts, and the answer is empty text instead of a read past
    // the end of the list.
    EXPECT_EQ(EnumeradoToStr2(static_cast<TTipoNFe>(5), {"x", "y"}), "");
    // Lists of unequal length are walked only as far as both go.
    EXPECT_EQ(StrToEnumerado(ok, "c", {"a", "b", "c"}, {tnSaida, tnEntrada}), tnSaida);
    // "c" stands at index 2 but the member list ends at index 1, so no member belongs to it. The
    // search counts this as a miss and returns the first member.
    EXPECT_FALSE(ok);
}

TZUZuTipoEvento AlwaysCCe(bool& ok, std::string_view)
{
    ok = true;
    return teCCe;
}

// Covers the lookup by document kind, the rule that the first registration stays, and the answer
// for a kind that has no reader.
TEST(EventParserRegistry, ReadsByKindAndKeepsTheFirstRegistration)
{
    bool ok = false;
    // The NF-e tables register their reader at start-up.
    EXPECT_EQ(StrToTpEventoDFe(ok, "110111", "NFe"), teCancelamento);
    EXPECT_TRUE(ok);
    // "110112" is a code shared by two event types; the NF-e reader resolves it to teCancSubst.
    // The kind is written in lower case here and in upper case on the next line, as its letter
    // case doesn't matter.
    EXPECT_EQ(StrToTpEventoDFe(ok, "110112", "nfe"), teCancSubst);
    // A known kind with an unknown number is an ordinary miss: the NF-e reader runs, clears ok and
    // returns teNaoMapeado.
    EXPECT_EQ(StrToTpEventoDFe(ok, "999999", "NFE"), teNaoMapeado);
    EXPECT_FALSE(ok);

    // Registering a second reader for a kind is ignored without an error. Had it replaced the
    // first, the next line would return teCCe.
    RegisterStrToTpEventoDFe(AlwaysCCe, "nfe");
    EXPECT_EQ(StrToTpEventoDFe(ok, "110111", "NFe"), teCancelamento);

    // A kind nobody registered leaves ok alone.
    ok = true;
    // teNaoMapeado comes back here without a reader having run, so ok keeps whatever the caller
    // put in it. Code that calls this has to set ok to false beforehand, or an unregistered kind
    // looks like a success.
    EXPECT_EQ(StrToTpEventoDFe(ok, "110111", "XYZe"), teNaoMapeado);
    EXPECT_TRUE(ok);
    // Repeating the call with the other starting value shows that ok really is left untouched, and
    // not simply set to true.
    ok = false;
    EXPECT_EQ(StrToTpEventoDFe(ok, "110111", "XYZe"), teNaoMapeado);
    EXPECT_FALSE(ok);

    // This registration outlives the test. Since the first reader of a kind is kept, using a real
    // kind that had none yet would block its proper reader for the rest of the run, so the name
    // must stay one that belongs to the tests.
    RegisterStrToTpEventoDFe(AlwaysCCe, "CTeTest");
    // The kind was registered as "CTeTest" and is asked for as "ctetest", so letter case is
    // ignored for kinds added later as well.
    EXPECT_EQ(StrToTpEventoDFe(ok, "110111", "ctetest"), teCCe);
    EXPECT_TRUE(ok);
}

TEST(SchemaNames, FileAndSchemaNamesGiveTheirMember)
{
    // The text is cut at the underscore, given the prefix "sch" if it lacks it, and compared
    // without regard to case. "resNFe_v1.01.xsd" becomes "resNFe" and then "schresNFe", while
    // "schresNFe" gets no second prefix. "PROCEVENTONFE_v1.00" matches in spite of its capitals.
    const std::vector<std::pair<std::string, TSchemaDFe>> cases = {
        {"resNFe_v1.01.xsd", schresNFe},
        {"schresNFe", schresNFe},
        {"procNFe", schprocNFe},
        {"PROCEVENTONFE_v1.00", schprocEventoNFe},
        {"resEvento_v1.01.xsd", schresEvento},
        {"procCTeOS_v4.00.xsd", schprocCTeOS},
        {"procGTVe", schprocGTVe},
        {"schprocCTeSimp_x", schprocCTeSimp},
    };
    for (const auto& [text, member] : cases) EXPECT_EQ(StrToSchemaDFe(text), member) << text;
}

TEST(SchemaNames, UnknownNameRaisesNamingThePrefixedText)
{
    // The message quotes the text after cutting and prefixing, not the caller's input. The prefix
    // test is case-sensitive, so "Schxyz_1" is cut to "Schxyz" and still receives "sch".
    // "procNFe.xsd" has no underscore to cut at, keeps its extension and is rejected. Empty input
    // leaves just the prefix.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"xyz", "\"schxyz\" não é um valor TSchemaDFe válido."},
        {"", "\"sch\" não é um valor TSchemaDFe válido."},
        {"Schxyz_1", "\"schSchxyz\" não é um valor TSchemaDFe válido."},
        {"procNFe.xsd", "\"schprocNFe.xsd\" não é um valor TSchemaDFe válido."},
    };
    for (const auto& [text, message] : cases) {
        try {
            StrToSchemaDFe(text);
            // Without this line a call that returned normally would pass unnoticed. ADD_FAILURE
            // doesn't end the test, so the remaining names are still tried.
            ADD_FAILURE() << "no error for " << text;
        } catch (const Exception& e) {
            // The whole message is compared, accented letters included, so this source and the
            // library must use the same text encoding.
            EXPECT_EQ(e.Message(), message);
        }
    }
}

TEST(StateCodes, EveryStateAndUnknownCodes)
{
    // The 27 pairs with letters are followed by four numbers that must give empty text. Among
    // them, -35 shows that the sign isn't dropped, as 35 alone is "SP".
    const std::vector<std::pair<int, std::string>> cases = {
        {12, "AC"}, {27, "AL"}, {16, "AP"}, {13, "AM"}, {29, "BA"}, {23, "CE"}, {53, "DF"}, {32, "ES"},
        {52, "GO"}, {21, "MA"}, {51, "MT"}, {50, "MS"}, {31, "MG"}, {15, "PA"}, {25, "PB"}, {41, "PR"},
        {26, "PE"}, {22, "PI"}, {33, "RJ"}, {24, "RN"}, {43, "RS"}, {11, "RO"}, {14, "RR"}, {42, "SC"},
        {35, "SP"}, {28, "SE"}, {17, "TO"}, {99, ""},   {0, ""},    {-35, ""},  {91, ""}};
    for (const auto& [code, uf] : cases) EXPECT_EQ(CUFtoUF(code), uf) << code;
}

}  // namespace
}  // namespace tolerant_tables
