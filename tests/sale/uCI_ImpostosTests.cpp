// The per-item tax engine on a real back-office database with the code-table
// caches loaded: ICMS/PIS/COFINS by regime, code and terminal kind, the
// exclusion of the ICMS from the PIS/COFINS bases, CFOP, CEST by NCM prefix,
// accounts, approximate taxes, the IBS/CBS group, and the refusals with their
// messages.

#include "shell/uVariaveisGlobais.h"

#include "sale/uCI_Impostos.h"
#include "sale/uDMTBs.h"
#include "sale/uModelCadEmp.h"
#include "sale/uModelProduto.h"
#include "sale/uModelVendaItem.h"

#include "sat/uISat.h"

#include "tests/support/core/uDMConexaoFixture.h"
#include "tests/support/core/uGlobaisFixture.h"
#include "tests/support/core/uSatMudo.h"
#include "tests/support/core/uTestDatabases.h"
#include "tests/support/uTestSupport.h"

#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Several cases rest on what is absent here: no ICMS row for 51, 99 or 500, no PIS row for 77, no
// NATOPE 5402 or 5405, no CEST prefix starting with 3004. Adding such a row changes the result of
// a case far below. Code 00 has NULL and code 20 has an empty string in the replacement code and
// CFOP columns, and both must behave as no replacement.
const char* kSeed = R"(
-- ICMS codes: taxed, exempt, tax substitution with its own CFOP and CEST,
-- inactive, Simples Nacional codes and codes the terminal replaces.
INSERT INTO TB005 (I5_COD_CST, I5_TRIBUTADO, I5_CST_CSOSN_PDV, I5_CST_ATIVO, I5_GRAVA_CEST_NFE, I5_CFOP_PDV)
    VALUES ('00', 'S', NULL, 'S', 'N', NULL);
INSERT INTO TB005 (I5_COD_CST, I5_TRIBUTADO, I5_CST_CSOSN_PDV, I5_CST_ATIVO, I5_GRAVA_CEST_NFE, I5_CFOP_PDV)
    VALUES ('20', 'S', '', 'S', 'N', '');
INSERT INTO TB005 (I5_COD_CST, I5_TRIBUTADO, I5_CST_CSOSN_PDV, I5_CST_ATIVO, I5_GRAVA_CEST_NFE, I5_CFOP_PDV)
    VALUES ('40', 'N', NULL, 'S', 'N', NULL);
INSERT INTO TB005 (I5_COD_CST, I5_TRIBUTADO, I5_CST_CSOSN_PDV, I5_CST_ATIVO, I5_GRAVA_CEST_NFE, I5_CFOP_PDV)
    VALUES ('41', 'N', NULL, 'N', 'N', NULL);
INSERT INTO TB005 (I5_COD_CST, I5_TRIBUTADO, I5_CST_CSOSN_PDV, I5_CST_ATIVO, I5_GRAVA_CEST_NFE, I5_CFOP_PDV)
    VALUES ('60', 'N', NULL, 'S', 'S', '5405');
INSERT INTO TB005 (I5_COD_CST, I5_TRIBUTADO, I5_CST_CSOSN_PDV, I5_CST_ATIVO, I5_GRAVA_CEST_NFE, I5_CFOP_PDV)
    VALUES ('10', 'S', '99', 'S', 'N', NULL);
INSERT INTO TB005 (I5_COD_CST, I5_TRIBUTADO, I5_CST_CSOSN_PDV, I5_CST_ATIVO, I5_GRAVA_CEST_NFE, I5_CFOP_PDV)
    VALUES ('101', 'S', '102', 'S', 'N', NULL);
INSERT INTO TB005 (I5_COD_CST, I5_TRIBUTADO, I5_CST_CSOSN_PDV, I5_CST_ATIVO, I5_GRAVA_CEST_NFE, I5_CFOP_PDV)
    VALUES ('102', 'S', NULL, 'S', 'N', NULL);
-- PIS/COFINS codes.
INSERT INTO TB003 (I3_COD_CST, I3_CST_ATIVO, I3_TIPO_CFOP, I3_TRIBUTADO) VALUES ('01', 'S', 'S', 'S');
INSERT INTO TB003 (I3_COD_CST, I3_CST_ATIVO, I3_TIPO_CFOP, I3_TRIBUTADO) VALUES ('06', 'S', 'S', 'S');
INSERT INTO TB003 (I3_COD_CST, I3_CST_ATIVO, I3_TIPO_CFOP, I3_TRIBUTADO) VALUES ('49', 'S', 'S', 'N');
INSERT INTO TB003 (I3_COD_CST, I3_CST_ATIVO, I3_TIPO_CFOP, I3_TRIBUTADO) VALUES ('04', 'N', 'S', 'S');
INSERT INTO TB003 (I3_COD_CST, I3_CST_ATIVO, I3_TIPO_CFOP, I3_TRIBUTADO) VALUES ('50', 'S', 'E', 'S');
-- Operation natures and accounts.
INSERT INTO NATOPE (NATCOD, NATNOME, C4_CONAPELIDO, C4_CONAPELIDO_PIS, C4_CONAPELIDO_COFINS)
    VALUES (5102, 'Venda', 'VND', 'VNDPIS', 'VNDCOF');
INSERT INTO NATOPE (NATCOD, NATNOME, C4_CONAPELIDO, C4_CONAPELIDO_PIS, C4_CONAPELIDO_COFINS)
    VALUES (5101, 'Venda de producao', '', 'X', 'Y');
INSERT INTO CADCON (CONAPELIDO, CONNOME) VALUES ('VND', 'Vendas de mercadorias');
INSERT INTO CADCON (CONAPELIDO, CONNOME) VALUES ('PRD', 'Vendas de produção');
-- IBS/CBS classifications.
INSERT INTO TB009 (FN_CST_IBS_CBS, FN_NOME) VALUES ('000', 'Tributação integral');
INSERT INTO TB009 (FN_CST_IBS_CBS, FN_NOME) VALUES ('200', 'Alíquota reduzida');
INSERT INTO TB009 (FN_CST_IBS_CBS, FN_NOME) VALUES ('410', 'Imunidade e não incidência');
INSERT INTO TB030 (FM_ID, FM_CST_IBS_CBS, FM_CCLASSTRIB, FM_P_RED_IBS, FM_P_RED_CBS, FM_IND_GTRIBREGULAR)
    VALUES (1, '000', '000001', 0, 0, 0);
INSERT INTO TB030 (FM_ID, FM_CST_IBS_CBS, FM_CCLASSTRIB, FM_P_RED_IBS, FM_P_RED_CBS, FM_IND_GTRIBREGULAR)
    VALUES (2, '200', '200034', 60, 60, 0);
INSERT INTO TB030 (FM_ID, FM_CST_IBS_CBS, FM_CCLASSTRIB, FM_P_RED_IBS, FM_P_RED_CBS, FM_IND_GTRIBREGULAR)
    VALUES (3, '000', '000002', 0, 0, 1);
INSERT INTO TB030 (FM_ID, FM_CST_IBS_CBS, FM_CCLASSTRIB, FM_P_RED_IBS, FM_P_RED_CBS, FM_IND_GTRIBREGULAR)
    VALUES (4, '410', '410001', 0, 0, 0);
-- A classification whose situation code is not registered.
INSERT INTO TB030 (FM_ID, FM_CST_IBS_CBS, FM_CCLASSTRIB, FM_P_RED_IBS, FM_P_RED_CBS, FM_IND_GTRIBREGULAR)
    VALUES (5, '222', '222001', 50, 50, 0);
-- CEST by NCM prefix.
INSERT INTO TABNCM_CEST (Q8_NCM, Q8_CEST) VALUES ('2202', '0300100');
INSERT INTO TABNCM_CEST (Q8_NCM, Q8_CEST) VALUES ('220210', '0300200');
INSERT INTO TABNCM_CEST (Q8_NCM, Q8_CEST) VALUES ('1905', '1700100');
)";

using TSatTeste = TSatMudo;

// One database and one loaded cache module for the whole suite: the engine
// only reads them.
class CI_ImpostosTest : public ::testing::Test {
protected:
    // gtest calls this once for the base suite and once for each derived parameterized suite, so
    // the static pointers are filled and cleared several times in one run. The rows go in before
    // DataModuleCreate so that the cache load finds them.
    static void SetUpTestSuite()
    {
        db = new TTestDatabases();
        TTestDatabases::Exec(db->BackOffice(), kSeed);
        tbs = new TDMTBs(&db->BackOffice());
        tbs->DataModuleCreate();
    }
    // The cache module goes first because it was built on a connection owned by the database
    // object. Setting both pointers to null leaves a clean start for the next suite that shares
    // them.
    static void TearDownTestSuite()
    {
        delete tbs;
        tbs = nullptr;
        delete db;
        db = nullptr;
    }

    // Sets a baseline that each test then overrides: normal regime (CRT 3), 18% ICMS, 1.65% PIS,
    // 7.6% COFINS and a product with taxed codes. The default expectations of TCasoICMS are these
    // rates applied to a sale of 100, so changing a rate here means changing them too.
    void SetUp() override
    {
        DMTBs = tbs;
        emitente = std::make_shared<TCadEmp>();
        emitente->E4_CRT = 3;
        emitente->EMPUF = "SP";
        emitente->AliquotaInterna = 18;
        emitente->POPIS = 1.65;
        emitente->POCOFINS = 7.6;
        produto.B8_J3_COD_ORIGEM = "0";
        produto.B8_I5_COD_CST_ICMS = "00";
        produto.CST_PISCOFINS = "01";
        produto.PROCLASS = "1905.90.90";
    }
    // The module outlives the test but not the suite, so the global pointer is dropped here rather
    // than left to dangle after TearDownTestSuite.
    void TearDown() override { DMTBs = nullptr; }

    // A SAT terminal, or the NFC-e issuer as the fiscal driver.
    static void Terminal(bool nfce)
    {
        // The driver object and the NFC-e flag are set together, and tests call this before
        // Calcular because the same product gives different ICMS figures on the two terminal
        // kinds.
        sat = std::make_shared<TSatTeste>();
        SetSatEhNFCe(nfce);
    }

    // Discount and surcharge are amounts for the whole line, not per unit: 2 x 10 with 3 off and 1
    // added gives 18. The returned engine keeps a pointer to the fixture's produto, so it must not
    // outlive the test. A refusal leaves as an exception and no engine is returned.
    std::unique_ptr<TCI_Impostos> Calcula(double qtd, double unitario, double desconto = 0, double acrescimo = 0)
    {
        auto e = std::make_unique<TCI_Impostos>(&db->BackOffice());
        e->Produto = &produto;
        e->Solicitacao.QTD = qtd;
        e->Solicitacao.Vl_Unitario = unitario;
        e->Solicitacao.Vl_Desconto = desconto;
        e->Solicitacao.Vl_Acrescimo = acrescimo;
        e->Calcular();
        return e;
    }

    TGlobaisFixture globais;
    TProduto produto;
    static TTestDatabases* db;
    static TDMTBs* tbs;
};

TTestDatabases* CI_ImpostosTest::db = nullptr;
TDMTBs* CI_ImpostosTest::tbs = nullptr;

// ------------------------------------------------------ ICMS, PIS, COFINS

struct TCasoICMS {
    // The defaults describe one complete passing case, so a table entry names just the fields that
    // differ. Designated initializers must follow the declaration order, which means that moving a
    // field here can stop entries below from compiling.
    const char* nome;
    // company and terminal
    int crt = 3;
    bool nfce = false;
    bool exclui319 = false;
    // product and request
    const char* cstIcms = "00";
    const char* cstPisCofins = "01";
    // A non-zero rate on the product replaces the issuer's internal rate: with 7, a sale of 100
    // owes 7.00 instead of 18.00.
    double icmsDif = 0;
    double reduzIcms = 0;
    double qtd = 1, unitario = 100, desconto = 0, acrescimo = 0, despesas = 0;
    // expected results
    const char* cst = "00";
    // Just one of cst and csosn is expected to be filled: cst under CRT 2 and 3, csosn under CRT
    // 1, with the other left empty.
    const char* csosn = "";
    // The origin digit followed by the code. Origin 0 with CST 40 gives 040, and with the
    // three-digit CSOSN 102 it gives 0102, so the length varies with the regime.
    const char* cstItem = "000";
    // The rate in hundredths of a percent, padded to four digits: 18 becomes 1800, 7 becomes 0700,
    // and an untaxed item gets 0000.
    const char* aliqItem = "1800";
    // With a 33.33% reduction, SAT expects the rate lowered, 18 x 0.6667 = 12.0006, taken as 12,
    // with pReduz 0 and the base still 100. NFC-e keeps 18% and reports pReduz 33.33 with a base
    // of 66.67. Both reach 12.00 of ICMS.
    double pICMS = 18, pReduz = 0, vBC = 100, vICMS = 18;
    // With the exclusion on, the ICMS of 18 leaves the base: 100 - 18 = 82, and 82 x 1.65% = 1.353
    // gives a PIS of 1.35. COFINS uses the same 82: 6.232 gives 6.23.
    double bcPis = 100, pPIS = 1.65, vPIS = 1.65;
    double bcCofins = 100, pCofins = 7.6, vCofins = 7.6;
    // The ICMS amount taken out of the PIS/COFINS bases. It stays 0 when PIS/COFINS is not
    // charged, even with the parameter on, since there was no base to take it from.
    double excluido = 0;
    // Goods are quantity times price before discount and surcharge; the accounting value comes
    // after them but leaves expenses out. For 2 x 10, 3 off, 1 added and 0.5 of expenses, that is
    // 20 and 18, while the ICMS base is 18.5.
    double mercadorias = 100, contabil = 100;
};

class CI_ImpostosICMSTest : public CI_ImpostosTest, public ::testing::WithParamInterface<TCasoICMS> {};

TEST_P(CI_ImpostosICMSTest, CalculaEGravaNoItem)
{
    const TCasoICMS& c = GetParam();
    emitente->E4_CRT = c.crt;
    Terminal(c.nfce);
    // Assigned in every case, for false as well as true, so a case cannot inherit the setting from
    // the one before it.
    Excluir_Icms_BC_PISCofins = c.exclui319;
    produto.B8_I5_COD_CST_ICMS = c.cstIcms;
    produto.CST_PISCOFINS = c.cstPisCofins;
    produto.PROICMSDIF = c.icmsDif;
    produto.PROREDUZICMS = c.reduzIcms;

    // Built by hand instead of through Calcula, which has no argument for the expenses.
    TCI_Impostos e(&db->BackOffice());
    e.Produto = &produto;
    e.Solicitacao.QTD = c.qtd;
    e.Solicitacao.Vl_Unitario = c.unitario;
    e.Solicitacao.Vl_Desconto = c.desconto;
    e.Solicitacao.Vl_Acrescimo = c.acrescimo;
    e.Solicitacao.vl_Despesas = c.despesas;
    e.Calcular();

    EXPECT_EQ(e.ICMS_Proprio.Orig, "0");
    EXPECT_EQ(e.ICMS_Proprio.CST, c.cst);
    EXPECT_EQ(e.ICMS_Proprio.CSOSN, c.csosn);
    EXPECT_DOUBLE_EQ(e.ICMS_Proprio.pICMS, c.pICMS);
    EXPECT_DOUBLE_EQ(e.ICMS_Proprio.pReduz, c.pReduz);
    EXPECT_DOUBLE_EQ(e.ICMS_Proprio.vBC, c.vBC);
    EXPECT_DOUBLE_EQ(e.ICMS_Proprio.vICMS, c.vICMS);
    EXPECT_DOUBLE_EQ(e.PIS.vBC, c.bcPis);
    EXPECT_DOUBLE_EQ(e.PIS.pPIS, c.pPIS);
    EXPECT_DOUBLE_EQ(e.PIS.vPIS, c.vPIS);
    EXPECT_DOUBLE_EQ(e.Cofins.vBC, c.bcCofins);
    EXPECT_DOUBLE_EQ(e.Cofins.pCofins, c.pCofins);
    EXPECT_DOUBLE_EQ(e.Cofins.vCofins, c.vCofins);
    EXPECT_DOUBLE_EQ(e.VL_Mercadorias, c.mercadorias);
    // Compared with a tolerance because this value is not rounded: 0.333 x 9.99 has no exact
    // binary form. The neighbouring amounts are rounded or cut to cents and can be compared
    // directly.
    EXPECT_NEAR(e.VL_Contabil, c.contabil, 1e-9);

    // The second half checks the copy into the sale item, where the origin and code are joined and
    // the rate becomes text.
    TVendaItem item;
    e.CopiaParaItem(item);
    EXPECT_EQ(item.CST_ICMS, c.cstItem);
    EXPECT_EQ(item.ALIQ_ICMS, c.aliqItem);
    EXPECT_EQ(item.CST_PISCOFINS, c.cstPisCofins);
    EXPECT_DOUBLE_EQ(item.C3_PISCOFINS_VICMS_EXCLUIDO, c.excluido);
    EXPECT_DOUBLE_EQ(item.C3_VL_BC_ICMS, c.vBC);
    EXPECT_DOUBLE_EQ(item.C3_REDUCAO_BC_ICMS, c.pReduz);
    EXPECT_DOUBLE_EQ(item.VL_PIS, c.vPIS);
    EXPECT_DOUBLE_EQ(item.VL_COFINS, c.vCofins);
    EXPECT_DOUBLE_EQ(item.C3_VL_TOTAL_BRUTO, c.mercadorias);
    EXPECT_NEAR(item.TOTALITEM, c.contabil, 1e-9);
}

// PIS/COFINS code 06 is marked as taxed in the seed and still expects zeros, so the table flag
// alone does not decide it. CSOSN 102 is also marked taxed, yet CRT 1 clears ICMS, PIS and COFINS
// alike. In the fractional case 3.32667 is cut to 3.32, and 3.32 x 18% = 0.5976 rounds to 0.60.
const TCasoICMS kCasosICMS[] = {
    {.nome = "RegimeNormalTaxaInternaSAT"},
    {.nome = "RegimeNormalTaxaInternaNFCe", .nfce = true},
    {.nome = "CRT2TributaComoRegimeNormal", .crt = 2},
    {.nome = "Parametro319TiraOICMSDasBasesPisCofins",
     .exclui319 = true,
     .bcPis = 82,
     .vPIS = 1.35,
     .bcCofins = 82,
     .vCofins = 6.23,
     .excluido = 18},
    {.nome = "Parametro319SemPisCofinsNaoRegistraExclusao",
     .exclui319 = true,
     .cstPisCofins = "06",
     .bcPis = 0,
     .pPIS = 0,
     .vPIS = 0,
     .bcCofins = 0,
     .pCofins = 0,
     .vCofins = 0},
    {.nome = "AliquotaPropriaDoProduto", .icmsDif = 7, .aliqItem = "0700", .pICMS = 7, .vICMS = 7},
    {.nome = "CSTNaoTributado",
     .cstIcms = "40",
     .cst = "40",
     .cstItem = "040",
     .aliqItem = "0000",
     .pICMS = 0,
     .vBC = 0,
     .vICMS = 0},
    {.nome = "PisCofins06ZeradoMesmoTributado",
     .cstPisCofins = "06",
     .bcPis = 0,
     .pPIS = 0,
     .vPIS = 0,
     .bcCofins = 0,
     .pCofins = 0,
     .vCofins = 0},
    {.nome = "PisCofinsNaoTributado",
     .cstPisCofins = "49",
     .bcPis = 0,
     .pPIS = 0,
     .vPIS = 0,
     .bcCofins = 0,
     .pCofins = 0,
     .vCofins = 0},
    {.nome = "SimplesNacionalZeraTudo",
     .crt = 1,
     .cstIcms = "102",
     .cst = "",
     .csosn = "102",
     .cstItem = "0102",
     .aliqItem = "0000",
     .pICMS = 0,
     .vBC = 0,
     .vICMS = 0,
     .bcPis = 0,
     .pPIS = 0,
     .vPIS = 0,
     .bcCofins = 0,
     .pCofins = 0,
     .vCofins = 0},
    {.nome = "SimplesNacionalTrocaPeloCodigoDoPDV",
     .crt = 1,
     .cstIcms = "101",
     .cst = "",
     .csosn = "102",
     .cstItem = "0102",
     .aliqItem = "0000",
     .pICMS = 0,
     .vBC = 0,
     .vICMS = 0,
     .bcPis = 0,
     .pPIS = 0,
     .vPIS = 0,
     .bcCofins = 0,
     .pCofins = 0,
     .vCofins = 0},
    // A base reduction lowers the rate on a SAT coupon and the base on an NFC-e.
    {.nome = "ReducaoNoSATBaixaAAliquota",
     .cstIcms = "20",
     .reduzIcms = 33.33,
     .cst = "20",
     .cstItem = "020",
     .aliqItem = "1200",
     .pICMS = 12,
     .pReduz = 0,
     .vBC = 100,
     .vICMS = 12},
    {.nome = "ReducaoNaNFCeBaixaABase",
     .nfce = true,
     .cstIcms = "20",
     .reduzIcms = 33.33,
     .cst = "20",
     .cstItem = "020",
     .aliqItem = "1800",
     .pICMS = 18,
     .pReduz = 33.33,
     .vBC = 66.67,
     .vICMS = 12},
    // Discount and surcharge enter every base; expenses only the ICMS one.
    {.nome = "DescontoAcrescimoEDespesas",
     .qtd = 2,
     .unitario = 10,
     .desconto = 3,
     .acrescimo = 1,
     .despesas = 0.5,
     .vBC = 18.5,
     .vICMS = 3.33,
     .bcPis = 18,
     .vPIS = 0.30,
     .bcCofins = 18,
     .vCofins = 1.37,
     .mercadorias = 20,
     .contabil = 18},
    // Goods value cut to 2 decimals; accounting value unrounded.
    {.nome = "QuantidadeFracionada",
     .qtd = 0.333,
     .unitario = 9.99,
     .vBC = 3.32,
     .vICMS = 0.60,
     .bcPis = 3.32,
     .vPIS = 0.05,
     .bcCofins = 3.32,
     .vCofins = 0.25,
     .mercadorias = 3.32,
     .contabil = 3.32667},
};

// The case name becomes part of the test name, so gtest requires it to be non-empty, unique within
// the table and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Casos, CI_ImpostosICMSTest, ::testing::ValuesIn(kCasosICMS),
                         [](const auto& info) { return std::string(info.param.nome); });

// ------------------------------------------------------------- refusals

struct TCasoErro {
    // Entries are filled by position, so a new field belongs at the end or every row has to be
    // adjusted.
    const char* nome;
    int crt;
    const char* cstIcms;
    const char* cstPisCofins;
    // The whole text is compared, spacing included. An empty ICMS code leaves two spaces in a row
    // after CST/CSOSN, and an empty PIS code leaves an empty pair of brackets.
    const char* mensagem;
};

class CI_ImpostosErroTest : public CI_ImpostosTest, public ::testing::WithParamInterface<TCasoErro> {};

TEST_P(CI_ImpostosErroTest, RecusaComAMensagemENaoSegue)
{
    const TCasoErro& c = GetParam();
    emitente->E4_CRT = c.crt;
    Terminal(false);
    produto.B8_I5_COD_CST_ICMS = c.cstIcms;
    produto.CST_PISCOFINS = c.cstPisCofins;
    produto.B8_CEST = "2000100";
    // Declared outside the try block so that the fields can still be inspected after the
    // exception.
    TCI_Impostos e(&db->BackOffice());
    e.Produto = &produto;
    e.Solicitacao.QTD = 1;
    e.Solicitacao.Vl_Unitario = 100;
    try {
        e.Calcular();
        // FAIL returns from the test when Calcular does not throw, so the checks after the try
        // block run just for a real refusal.
        FAIL() << "sem recusa";
    } catch (const Exception& ex) {
        EXPECT_EQ(ex.Message(), c.mensagem);
    }
    // Nothing after the refusal ran.
    EXPECT_EQ(e.Cofins.CST, "");
    EXPECT_EQ(e.CEST, "");
    EXPECT_DOUBLE_EQ(e.VL_Contabil, 0);
}

// The replacement happens before the final lookup: code 10 exists but points to 99, so the message
// names 99, not the product's code. For PIS, 04 is refused for its inactive flag, while 50 is
// active and refused because its row is of type E instead of S.
const TCasoErro kCasosErro[] = {
    {"ICMSSemCodigo", 3, "", "01", "CST/CSOSN  Não localizada na tabela TB005"},
    {"ICMSForaDaTabela", 3, "51", "01", "CST/CSOSN 51 Não localizada na tabela TB005"},
    {"CSOSNForaDaTabela", 1, "500", "01", "CST/CSOSN 500 Não localizada na tabela TB005"},
    {"CodigoDoPDVForaDaTabela", 3, "10", "01", "CST/CSOSN 99 Não localizada na tabela TB005"},
    {"ICMSInativo", 3, "41", "01", "CST/CSOSN 41 inativa"},
    {"PisForaDaTabela", 3, "00", "77", "CST de PIS [77] inexistente"},
    {"PisSemCodigo", 3, "00", "", "CST de PIS [] inexistente"},
    {"PisInativo", 3, "00", "04", "CST de PIS [04] está inativa"},
    {"PisSoDeEntrada", 3, "00", "50", "CST de PIS [50] inválida para saída"},
};

INSTANTIATE_TEST_SUITE_P(Casos, CI_ImpostosErroTest, ::testing::ValuesIn(kCasosErro),
                         [](const auto& info) { return std::string(info.param.nome); });

TEST_F(CI_ImpostosTest, SemProdutoRecusa)
{
    Terminal(false);
    // Produto is left unassigned on purpose; the engine must refuse before reading any product
    // field.
    TCI_Impostos e(&db->BackOffice());
    try {
        e.Calcular();
        FAIL() << "sem recusa";
    } catch (const Exception& ex) {
        EXPECT_EQ(ex.Message(), "Para Calcular os impostos informe o produto");
    }
}

// ------------------------------------------------- CFOP, CEST, accounts

struct TCasoCFOP {
    const char* nome;
    const char* cstIcms;
    // Chooses the CFOP when the ICMS code brings none of its own: 4 and 8 give 5101, and 0 gives
    // 5102. With code 60 the value has no effect, because that row carries 5405.
    int tpReg;
    const char* ncm;
    // Used just when the ICMS code is flagged to record a CEST. Code 60 is flagged and takes
    // 2100100 from the product ahead of the prefix table; code 00 is not, and the result stays
    // empty.
    const char* cestProduto;
    const char* apelidoProduto;
    const char* cfop;
    const char* cest;
    const char* conapelido;
    const char* conapelidoPis;
    const char* connome;
};

class CI_ImpostosCFOPTest : public CI_ImpostosTest, public ::testing::WithParamInterface<TCasoCFOP> {};

TEST_P(CI_ImpostosCFOPTest, CodigosEContas)
{
    const TCasoCFOP& c = GetParam();
    Terminal(false);
    produto.B8_I5_COD_CST_ICMS = c.cstIcms;
    produto.TP_REG = c.tpReg;
    produto.PROCLASS = c.ncm;
    produto.B8_CEST = c.cestProduto;
    produto.B8_CONAPELIDO = c.apelidoProduto;
    // The suffix keeps the PIS account different from the main one, so a mix-up between the two
    // would show.
    produto.B8_CONAPELIDO_PIS = std::string(c.apelidoProduto) + "P";
    auto e = Calcula(1, 10);
    EXPECT_EQ(e->CFOP, c.cfop);
    // The NCM keeps its dots in the result, although the prefixes in the seed have none:
    // 2202.10.00 still has to match 220210.
    EXPECT_EQ(e->NCM, c.ncm);
    EXPECT_EQ(e->CEST, c.cest);
    EXPECT_EQ(e->CONAPELIDO, c.conapelido);
    EXPECT_EQ(e->CONAPELIDO_PIS, c.conapelidoPis);
    EXPECT_EQ(e->CONNOME, c.connome);
}

// NATOPE 5101 has a blank main account but a filled PIS account, X. The expected PRDP shows that a
// blank main account moves both to the product's values. With 5405 there is no NATOPE row, so the
// product's PRD is not used either.
const TCasoCFOP kCasosCFOP[] = {
    // NATOPE 5102 names its own accounts.
    {"Revenda5102", "00", 0, "1905.90.90", "", "PRD", "5102", "", "VND", "VNDPIS", "Vendas de mercadorias"},
    // NATOPE 5101 without accounts falls back to the product's.
    {"Producao5101", "00", 4, "1905.90.90", "", "PRD", "5101", "", "PRD", "PRDP", "Vendas de produção"},
    {"Producao8Vira5101", "00", 8, "1905.90.90", "", "PRD", "5101", "", "PRD", "PRDP", "Vendas de produção"},
    // The CFOP of the code wins; no NATOPE 5405 leaves the accounts empty.
    {"CFOPDoCodigoVence", "60", 4, "2202.10.00", "", "PRD", "5405", "0300200", "", "", ""},
    // CEST by the longest NCM prefix, the product's own first.
    {"CestPeloPrefixoMaisLongo", "60", 0, "2202.10.00", "", "", "5405", "0300200", "", "", ""},
    {"CestPeloPrefixoCurto", "60", 0, "2202.90.00", "", "", "5405", "0300100", "", "", ""},
    {"CestDoProdutoVence", "60", 0, "2202.10.00", "2100100", "", "5405", "2100100", "", "", ""},
    {"CestSemPrefixo", "60", 0, "3004.90.99", "", "", "5405", "", "", "", ""},
    {"CodigoSemCestIgnoraODoProduto", "00", 0, "2202.10.00", "2100100", "", "5102", "", "VND", "VNDPIS",
     "Vendas de mercadorias"},
};

INSTANTIATE_TEST_SUITE_P(Casos, CI_ImpostosCFOPTest, ::testing::ValuesIn(kCasosCFOP),
                         [](const auto& info) { return std::string(info.param.nome); });

// ------------------------------------------------------- law 12741

TEST_F(CI_ImpostosTest, TributosAproximadosPorEsferaSobreOValorContabil)
{
    Terminal(false);
    produto.AliqLei12741_Municipal = 0.5;
    produto.AliqLei12741_Estadual = 17;
    produto.AliqLei12741_Federal = 7.456;  // factor rounded to 4 decimals first
    auto e = Calcula(2, 10, 3, 1);         // accounting value 18.00
    // Each share is the accounting value times its own rate, rounded to cents: 18 x 0.5% = 0.09
    // and 18 x 17% = 3.06. The total is 0.09 + 3.06 + 1.34 = 4.49.
    EXPECT_DOUBLE_EQ(e->Vl_AproximadoDosTributos_Municipal, 0.09);
    EXPECT_DOUBLE_EQ(e->Vl_AproximadoDosTributos_Estadual, 3.06);
    EXPECT_DOUBLE_EQ(e->Vl_AproximadoDosTributos_Federal, 1.34);  // 0.0746 x 18 = 1.3428
    EXPECT_DOUBLE_EQ(e->Vl_AproximadoDosTributos_Lei12741, 4.49);
    TVendaItem item;
    e->CopiaParaItem(item);
    EXPECT_DOUBLE_EQ(item.M_VTOTALTRIB, 4.49);
    EXPECT_DOUBLE_EQ(item.M_VTOTALTRIB_FEDERAL, 1.34);
}

// ------------------------------------------------------------ IBS/CBS

struct TCasoIBSCBS {
    // Rows are positional and mostly bare numbers, so the field order below is the key to reading
    // the table.
    const char* nome;
    const char* cst;
    const char* cclass;
    double qtd, unitario;
    // The effective rate is filled just when there is a reduction: 0.1 x (1 - 0.60) = 0.04, and it
    // stays 0 for a full-rate item. The value is then 100 x 0.04% = 0.04.
    double pIBSUF, pRedUF, pEfetUF, vIBSUF;
    // The municipal rate is 0 in all rows, yet the reduction percentage is still reported, 60 in
    // Reducao60. The IBS total therefore equals the state part.
    double pIBSMun, pRedMun;
    double vIBS;
    double pCBS, pRedCBS, pEfetCBS, vCBS;
    // The accounting value without rounding when the group applies, and 0 when it does not.
    double base;
};

class CI_ImpostosIBSCBSTest : public CI_ImpostosTest, public ::testing::WithParamInterface<TCasoIBSCBS> {};

TEST_P(CI_ImpostosIBSCBSTest, GrupoIBSCBS)
{
    const TCasoIBSCBS& c = GetParam();
    // Each case runs on both terminal kinds against one set of numbers, because this group must
    // not depend on the terminal, unlike the ICMS reduction.
    for (bool nfce : {false, true}) {
        SCOPED_TRACE(nfce ? "NFC-e" : "SAT");
        Terminal(nfce);
        auto e = std::make_unique<TCI_Impostos>(&db->BackOffice());
        e->Produto = &produto;
        e->Solicitacao.QTD = c.qtd;
        e->Solicitacao.Vl_Unitario = c.unitario;
        e->Solicitacao.CST_IBSCBS = c.cst;
        e->Solicitacao.CCLASSTRIB_IBSCBS = c.cclass;
        e->Calcular();
        EXPECT_DOUBLE_EQ(e->PIBSUF, c.pIBSUF);
        EXPECT_DOUBLE_EQ(e->PIBSREDALIQUF, c.pRedUF);
        EXPECT_DOUBLE_EQ(e->PIBSREDALIQEFETIVAUF, c.pEfetUF);
        EXPECT_DOUBLE_EQ(e->VIBSUF, c.vIBSUF);
        EXPECT_DOUBLE_EQ(e->PIBSMUN, c.pIBSMun);
        EXPECT_DOUBLE_EQ(e->PIBSREDALIQMUN, c.pRedMun);
        EXPECT_DOUBLE_EQ(e->PIBSREDALIQEFETIVAMUN, 0);
        EXPECT_DOUBLE_EQ(e->VIBSMUN, 0);
        EXPECT_DOUBLE_EQ(e->VIBS, c.vIBS);
        EXPECT_DOUBLE_EQ(e->PCBS, c.pCBS);
        EXPECT_DOUBLE_EQ(e->PCBSREDALIQ, c.pRedCBS);
        EXPECT_DOUBLE_EQ(e->PCBSREDALIQEFETIVA, c.pEfetCBS);
        EXPECT_DOUBLE_EQ(e->VCBS, c.vCBS);
        EXPECT_NEAR(e->VBC_IBSCBS, c.base, 1e-9);
        TVendaItem item;
        e->CopiaParaItem(item);
        EXPECT_NEAR(item.C3_VBC_IBSCBS, c.base, 1e-9);
        EXPECT_DOUBLE_EQ(item.C3_PIBSREDALIQEFETIVAUF, c.pEfetUF);
        EXPECT_DOUBLE_EQ(item.C3_VCBS, c.vCBS);
    }
}

const TCasoIBSCBS kCasosIBSCBS[] = {
    {"Integral", "000", "000001", 1, 250, 0.1, 0, 0, 0.25, 0, 0, 0.25, 0.9, 0, 0, 2.25, 250},
    // No classification row: CST 000 still takes the standard rates.
    {"IntegralSemClassificacao", "000", "999999", 1, 100, 0.1, 0, 0, 0.10, 0, 0, 0.10, 0.9, 0, 0, 0.90, 100},
    {"Reducao60", "200", "200034", 1, 100, 0.1, 60, 0.04, 0.04, 0, 60, 0.04, 0.9, 60, 0.36, 0.36, 100},
    {"TributacaoRegular", "000", "000002", 1, 100, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {"SemCST", "", "", 1, 100, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {"OutroCSTSemReducao", "410", "410001", 1, 100, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    // Only rows whose situation code is registered count.
    {"CSTNaoCadastrado", "222", "222001", 1, 100, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    // The state IBS rounds to 0 (and is cleared); the CBS keeps the
    // unrounded base.
    {"BaseNaoArredondada", "000", "000001", 0.333, 9.99, 0.1, 0, 0, 0, 0, 0, 0, 0.9, 0, 0, 0.03, 3.32667},
};

INSTANTIATE_TEST_SUITE_P(Casos, CI_ImpostosIBSCBSTest, ::testing::ValuesIn(kCasosIBSCBS),
                         [](const auto& info) { return std::string(info.param.nome); });

// The two live statements are prepared once per connection; a connection
// closed and opened again between items prepares them anew.
TEST_F(CI_ImpostosTest, ConsultasDaRetaguardaSobrevivemAReconexao)
{
    Terminal(false);
    produto.B8_I5_COD_CST_ICMS = "60";
    produto.PROCLASS = "2202.10.00";
    // A connection of its own, so closing it does not disturb the shared one that the cache module
    // and the other tests use.
    auto conn = db->NewConnection(TTestDatabases::dbBackOffice);
    // The first NCM comes back in the third pass, after a different one, so a result kept from an
    // earlier pass would show as the wrong CEST.
    for (const char* ncm : {"2202.10.00", "2202.90.00", "2202.10.00"}) {
        SCOPED_TRACE(ncm);
        produto.PROCLASS = ncm;
        TCI_Impostos e(conn.get());
        e.Produto = &produto;
        e.Solicitacao.QTD = 1;
        e.Solicitacao.Vl_Unitario = 250;
        e.Solicitacao.CST_IBSCBS = "000";
        e.Solicitacao.CCLASSTRIB_IBSCBS = "000001";
        e.Calcular();
        EXPECT_EQ(e.CEST, std::string(ncm) == "2202.10.00" ? "0300200" : "0300100");
        EXPECT_DOUBLE_EQ(e.VCBS, 2.25);
        // Closed while the engine is still alive, so its destructor runs on a closed connection.
        // Nothing in the loop reopens it; the next engine has to work from that state.
        conn->Close();
    }
}

// ----------------------------------------------------- request, trace

TEST_F(CI_ImpostosTest, SolicitacaoVemDoItem)
{
    TVendaItem item;
    item.CODPROD = 42;
    item.VALORUNI = 12.5;
    item.QTDE = 3;
    item.DESCTUNI = 1.25;
    item.ACRESUNI = 0.5;
    item.C3_CST_IBSCBS = "000";
    item.C3_CCLASSTRIB_IBSCBS = "000001";
    TCI_Impostos e(&db->BackOffice());
    // These three hold right after construction: the operation defaults to a sale and the issuer's
    // data is already taken from emitente, before PreencheSolicitacao is called.
    EXPECT_EQ(e.Solicitacao.Operacao, opVenda);
    EXPECT_EQ(e.Emitente().CRT, 3);
    EXPECT_EQ(e.Emitente().UF, "SP");
    e.PreencheSolicitacao(item, 7);
    EXPECT_EQ(e.Solicitacao.ProCod, 42);
    EXPECT_DOUBLE_EQ(e.Solicitacao.Vl_Unitario, 12.5);
    // Quantity is 3, yet the discount and surcharge below are expected unchanged at 1.25 and 0.5:
    // they are copied, not multiplied by the quantity.
    EXPECT_DOUBLE_EQ(e.Solicitacao.QTD, 3);
    EXPECT_DOUBLE_EQ(e.Solicitacao.Vl_Desconto, 1.25);
    EXPECT_DOUBLE_EQ(e.Solicitacao.Vl_Acrescimo, 0.5);
    // The item supplies no expenses here, so the field keeps its zero.
    EXPECT_DOUBLE_EQ(e.Solicitacao.vl_Despesas, 0);
    EXPECT_EQ(e.Solicitacao.CliCod, 7);
    EXPECT_EQ(e.Solicitacao.CST_IBSCBS, "000");
    EXPECT_EQ(e.Solicitacao.CCLASSTRIB_IBSCBS, "000001");
}

TEST_F(CI_ImpostosTest, RastroDeInicioEFim)
{
    TDMConexaoFixture pasta;
    {
        // Creates an empty Debug.txt; the unnamed stream closes at once, so no handle is open on
        // it when the engine writes its trace.
        std::ofstream(pasta.File("Debug.txt"));
    }
    Terminal(false);
    Calcula(1, 10);
    std::ifstream in(pasta.File("Debug.txt"));
    std::vector<std::string> passos;
    // Drops the prefix up to and including the bracket, colon and space, leaving just the step
    // text so that the comparison does not depend on what precedes it.
    for (std::string linha; std::getline(in, linha);) passos.push_back(linha.substr(linha.find("]: ") + 3));
    // The whole list must match, so adding, removing or moving a traced step means updating it.
    // CompletaCampos encloses the four fill steps, and the CFOP has to come before the accounts
    // because they are looked up in NATOPE by that code.
    const std::vector<std::string> esperado = {
        "Inicio TCI_Impostos.Calcular",
        "Inicio TCI_Impostos.CompletaCampos",
        "Inicio TCI_Impostos.Preenche_CFOP",
        "Fim TCI_Impostos.Preenche_CFOP",
        "Inicio TCI_Impostos.Preenche_ICMS_Base",
        "Fim TCI_Impostos.Preenche_ICMS_Base",
        "Inicio TCI_Impostos.Preenche_CEST",
        "Fim TCI_Impostos.Preenche_CEST",
        "Inicio TCI_Impostos.Preenche_PlanoDeContas",
        "Fim TCI_Impostos.Preenche_PlanoDeContas",
        "Fim TCI_Impostos.CompletaCampos",
        "Fim TCI_Impostos.Calcular",
    };
    EXPECT_EQ(passos, esperado);
}

}  // namespace
