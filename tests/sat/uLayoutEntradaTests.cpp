// The CF-e input layouts 0.06, 0.07 and 0.08: the whole document of a sale
// with several items, discounts, payments and every tax group against files
// kept under tests/sat/golden/ (KIVO_UPDATE_GOLDEN=1 rewrites them), and
// the rules that choose elements and stop the XML.

#include "platform/uDateUtils.h"
#include "platform/uEncoding.h"
#include "platform/uFiles.h"
#include "platform/uSysUtils.h"

#include "shell/uDMPesquisas.h"
#include "shell/uVariaveisGlobais.h"

#include "sale/uModelCadEmp.h"
#include "sale/uModelCaixaPDV.h"
#include "sale/uModelUsuario.h"
#include "sale/uModelVenda.h"

#include "sat/uLayoutEntrada00_06.h"
#include "sat/uLayoutEntrada00_07.h"
#include "sat/uLayoutEntrada00_08.h"

#include "tests/support/core/uGlobaisFixture.h"
#include "tests/support/core/uTestDatabases.h"
#include "tests/support/uTestSupport.h"

#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

// Adds an item to the sale with the values the cases share and returns it, so that the caller can
// fill in the rest; the sale keeps the item. The ICMS rate is text in hundredths of a percent,
// "1800" for 18.00, and stays empty for codes that need no rate.
TVendaItem* AddItem(TVenda& v, const std::string& codigo, const std::string& descr, double qtde, double unit,
                    const std::string& cstIcms, const std::string& aliqIcms, const std::string& cstPisCofins)
{
    TVendaItem* i = v.Itens.Add();
    i->C3_PROREF = codigo;
    i->DESCR = descr;
    i->QTDE = qtde;
    i->VALORUNI = unit;
    i->UNVENDA = "UN";
    i->CFOP = "5102";
    i->CST_ICMS = cstIcms;
    i->ALIQ_ICMS = aliqIcms;
    i->CST_PISCOFINS = cstPisCofins;
    // Marks an item that goes into the XML; a cancelled one is changed to "*" afterwards.
    i->SITREG = "V";
    return i;
}

TPagamento* AddPagamento(TVenda& v, const std::string& cmp, double valor, const std::string& adm = "")
{
    TPagamento* p = v.Pagamentos.Add();
    p->S6_S9_CMP = cmp;
    p->VALOR = valor;
    p->S6_T1_CODIGO = adm;
    return p;
}

// A sale of five items (the second cancelled) with an item discount, a
// subtotal discount, approximate taxes, a delivery address, a customer
// document, two payments and change.
std::unique_ptr<TVenda> VendaCompleta()
{
    auto v = std::make_unique<TVenda>();
    v->NVENDA = 1234;
    v->NCAIXA = 3;
    // Seller 7 and the delivery city 3550308 must match the rows inserted in SetUpTestSuite.
    v->VENDEDOR = 7;
    v->C2_CPF_CNPJ_PAULISTA = "12345678909";
    v->NOMENFPAULISTA = "JOSÉ DA SILVA";
    v->ENTREGA_LOGRADOURO = "RUA DAS FLORES";
    v->ENTREGA_NUMERO = "100";
    v->ENTREGA_COMPLEMENTO = "APTO 12";
    v->ENTREGA_BAIRRO = "CENTRO";
    v->ENTREGA_CIDCOD = 3550308;
    v->ENTREGA_UF = "SP";
    v->VALDESCTRATEIO = 0.50;
    // The total agrees with its parts: 0.90 + 1.10 + 0.25 from the items, and 1.50 federal + 0.75
    // state, both give 2.25.
    v->C2_VCFELEI12741 = 2.25;
    v->C2_VTOTALTRIB_FEDERAL = 1.50;
    v->C2_VTOTALTRIB_ESTADUAL = 0.75;
    v->VALTROCO = 4.50;

    TVendaItem* i = AddItem(*v, "7891000100103", "AÇÚCAR CRISTAL 1KG", 2, 3.50, "000", "1800", "01");
    i->C3_NCM = "1701.14.00";
    i->C3_CEST = "17.001.00";
    i->M_VTOTALTRIB = 0.90;
    i->VL_BC_PIS = 7.00;
    i->ALIQ_PIS = 1.65;
    i->VL_BC_COFINS = 7.00;
    i->ALIQ_COFINS = 7.60;

    i = AddItem(*v, "999", "ITEM CANCELADO", 1, 99.99, "000", "1800", "01");
    // The cancelled item keeps its place in the list, so the later items are Itens[2] to Itens[4]
    // although they are numbered 2 to 4 in the XML.
    i->SITREG = "*";

    i = AddItem(*v, "000123", "CAFÉ TORRADO 500G", 1, 10.00, "060", "", "04");
    i->C3_NCM = "09012100";
    i->CFOP = "5405";
    i->C3_VDESC = 1.00;
    i->M_VTOTALTRIB = 1.10;

    i = AddItem(*v, "000456", "REFRIGERANTE 2L", 2, 4.25, "020", "1200", "03");
    i->C3_NCM = "22021000";
    i->C3_CEST = "03.007.00";
    // With PIS/COFINS code 03 the item brings the tax amounts and no base or percentage; the rate
    // per unit is worked out from the amount and the quantity.
    i->VL_PIS = 0.33;
    i->VL_COFINS = 1.52;
    i->M_VTOTALTRIB = 0.25;

    i = AddItem(*v, "000789", "SACOLA", 1, 0.10, "141", "", "99");
    i->VL_BC_PIS = 0.10;
    i->ALIQ_PIS = 0.65;
    i->VL_BC_COFINS = 0.10;
    i->ALIQ_COFINS = 3.00;

    AddPagamento(*v, "01", 10.00);
    AddPagamento(*v, "03", 14.00, "005");
    return v;
}

// A Simples Nacional sale: the CSOSN groups and the PIS/COFINS of 49.
std::unique_ptr<TVenda> VendaSimples()
{
    // The sale alone is not enough: the caller must also set emitente->E4_CRT to 1, or its codes
    // are not read as CSOSN.
    auto v = std::make_unique<TVenda>();
    v->NVENDA = 88;
    v->NCAIXA = 3;
    v->VENDEDOR = 99;  // not in the seller list
    v->C2_CPF_CNPJ_PAULISTA = "16716114000172";
    AddItem(*v, "1", "PAO FRANCES", 0.350, 15.90, "0102", "", "49")->C3_NCM = "19059090";
    AddItem(*v, "2", "QUEIJO", 1, 20.00, "2900", "0350", "49");
    AddItem(*v, "3", "MANTEIGA", 1, 8.00, "0900", "0000", "49");
    // 0.350 x 15.90 = 5.565, plus 20.00 and 8.00, is 33.565, paid as 33.57.
    AddPagamento(*v, "01", 33.57);
    return v;
}

// The databases are created once per suite, while the lookups, the global objects and the clock
// are set again for each test. A test may therefore change emitente or caixaPDV freely, but a row
// it wrote to the databases would stay for the next one.
class LayoutEntradaTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        FDB = std::make_unique<TTestDatabases>();
        TTestDatabases::Exec(FDB->BackOffice(),
                             "INSERT INTO CADVEN (VENCOD, VENNOME, VENATIVO) VALUES (7, 'MARIA VENDEDORA', 'S');"
                             "INSERT INTO CADCID (CIDCOD, CIDNOME, CIDIBGE, UF) VALUES (3550308, 'SÃO PAULO', "
                             "3550308, 'SP');");
    }
    static void TearDownTestSuite() { FDB.reset(); }

    void SetUp() override
    {
        // FPesquisas works on the back-office database of FDB, so it is built after it and
        // released before it. The global DMPesquisas only borrows the pointer.
        FPesquisas = std::make_unique<TDMPesquisas>(&FDB->BackOffice());
        FPesquisas->DataModuleCreate();
        DMPesquisas = FPesquisas.get();
        caixaPDV = std::make_shared<TCaixaPDV>();
        caixaPDV->NrCaixa = 3;
        caixaPDV->CNPJ_SOFTWAREHOUSE = "16716114000172";
        caixaPDV->ASSINATURA_SAT = "SGR-SAT SISTEMA DE GESTAO E RETAGUARDA DO SAT";
        emitente = std::make_shared<TCadEmp>();
        emitente->EMPCGC = "61099008000141";
        emitente->EMPIE = "111111111111";
        emitente->EMPIM = "";
        // The normal regime is the default here; tests that need CSOSN codes set 1 before asking
        // for the XML.
        emitente->E4_CRT = 3;
        usuarioLogado = std::make_shared<TUsuario>();
        usuarioLogado->USUNAME = "JOÃO";
        MenssagensDoSistema = std::make_shared<TStringList>();
        MenssagensDoSistema->Add("  Obrigado pela preferência | volte sempre ");
        MenssagensDoSistema->Add("troca em 7 dias");
        // The date decides whether CEST is written, so a fixed clock keeps the golden files from
        // depending on the day of the run.
        SetPlatformClock(EncodeDateTime(2026, 12, 15, 10, 0, 0, 0));
    }
    void TearDown() override
    {
        SetPlatformClock(std::nullopt);
        // Cleared before the reset, so that the global never points to a destroyed object.
        DMPesquisas = nullptr;
        FPesquisas.reset();
    }

    // The layouts answer ANSI and the golden files are kept in UTF-8, so the text is converted
    // before it is written or compared.
    static void CompararComGolden(const std::string& nome, const std::string& ansi)
    {
        const std::string texto = AnsiToUtf8(ansi);
        const std::string arquivo = SourceDir() + "/tests/sat/golden/" + nome;
        // The variable counts by being set, whatever its value, even "0". The file is written
        // before the comparison, so such a run passes with any output and the changed files have
        // to be read by hand.
        if (std::getenv("KIVO_UPDATE_GOLDEN")) WriteFileBytes(arquivo, texto);
        ASSERT_TRUE(FileExists(arquivo)) << arquivo;
        EXPECT_EQ(texto, ReadFileBytes(arquivo)) << nome;
    }

    TGlobaisFixture FGlobais;
    std::unique_ptr<TDMPesquisas> FPesquisas;
    static std::unique_ptr<TTestDatabases> FDB;
};

std::unique_ptr<TTestDatabases> LayoutEntradaTest::FDB;

// Holds a factory rather than a layout, so each test builds its own. The flag simples picks both
// the sale and the issuer's regime.
struct TGoldenCase {
    const char* arquivo;
    std::function<std::unique_ptr<ILayoutEntrada>()> layout;
    bool simples;
};

class LayoutEntradaGoldenTest : public LayoutEntradaTest, public ::testing::WithParamInterface<TGoldenCase> {};

TEST_P(LayoutEntradaGoldenTest, WholeDocumentMatchesTheGoldenFile)
{
    const TGoldenCase& c = GetParam();
    // Has to come before the XML is requested, since the regime is taken from the global emitente
    // and not from the sale.
    if (c.simples) emitente->E4_CRT = 1;
    std::unique_ptr<TVenda> venda = c.simples ? VendaSimples() : VendaCompleta();
    const std::string xml = c.layout()->GetXMLEnviaDadosVenda(*venda);
    // Works only while the document has at least one accented letter: plain ASCII is valid UTF-8
    // as well.
    EXPECT_FALSE(IsValidUtf8(xml)) << "the layouts answer ANSI text";
    CompararComGolden(c.arquivo, xml);
    // The XML has decimal points, but the rest of the program must still find the comma after the
    // call.
    EXPECT_EQ(FormatSettings().DecimalSeparator, ',');
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, LayoutEntradaGoldenTest,
    ::testing::Values(TGoldenCase{"layout_00_06.xml", [] { return std::make_unique<TLayoutEntrada00_06>(); }, false},
                      TGoldenCase{"layout_00_07.xml", [] { return std::make_unique<TLayoutEntrada00_07>(); }, false},
                      TGoldenCase{"layout_00_08.xml", [] { return std::make_unique<TLayoutEntrada00_08>(); }, false},
                      TGoldenCase{"layout_00_06_simples.xml", [] { return std::make_unique<TLayoutEntrada00_06>(); },
                                  true}),
    [](const ::testing::TestParamInfo<TGoldenCase>& info) {
        // Test names may not contain a dot, so "layout_00_06.xml" becomes "layout_00_06".
        std::string n = info.param.arquivo;
        n = n.substr(0, n.find('.'));
        return n;
    });

TEST_F(LayoutEntradaTest, WrittenItemsAreNumberedSkippingCancelledOnes)
{
    std::unique_ptr<TVenda> venda = VendaCompleta();
    // The returned text is dropped on purpose: the call also writes the item numbers back into the
    // sale, and those are checked. The cancelled item keeps 0 and takes no number.
    TLayoutEntrada00_06().GetXMLEnviaDadosVenda(*venda);
    EXPECT_EQ(venda->Itens[0]->C3_NITEM, 1);
    EXPECT_EQ(venda->Itens[1]->C3_NITEM, 0);
    EXPECT_EQ(venda->Itens[2]->C3_NITEM, 2);
    EXPECT_EQ(venda->Itens[3]->C3_NITEM, 3);
    EXPECT_EQ(venda->Itens[4]->C3_NITEM, 4);
}

TEST_F(LayoutEntradaTest, CustomerDocumentByLength)
{
    // Eleven digits give a CPF and fourteen a CNPJ. An empty document or another length, such as
    // the nine digits here, leaves an empty dest and raises nothing.
    const std::pair<std::string, std::string> casos[] = {{"12345678909", "<dest><CPF>12345678909</CPF></dest>"},
                                                         {"16716114000172", "<dest><CNPJ>16716114000172</CNPJ></dest>"},
                                                         {"", "<dest/>"},
                                                         {"123456789", "<dest/>"}};
    for (const auto& [doc, esperado] : casos) {
        std::unique_ptr<TVenda> venda = VendaSimples();
        emitente->E4_CRT = 1;
        venda->C2_CPF_CNPJ_PAULISTA = doc;
        const std::string xml = TLayoutEntrada00_06().GetXMLEnviaDadosVenda(*venda);
        EXPECT_NE(xml.find(esperado), std::string::npos) << doc << "\n" << xml;
    }
}

TEST_F(LayoutEntradaTest, CestByLayoutAndDate)
{
    struct TCaso {
        TDateTime hoje;
        bool em06, em07, em08;
    };
    // The dates sit on both sides of each limit. Layout 0.06 writes CEST from 1 January 2017 and
    // 0.08 from 1 July 2017, while 0.07 leaves it out on all four days.
    const TCaso casos[] = {{EncodeDate(2016, 12, 31), false, false, false},
                           {EncodeDate(2017, 1, 1), true, false, false},
                           {EncodeDate(2017, 6, 30), true, false, false},
                           {EncodeDate(2017, 7, 1), true, false, true}};
    for (const TCaso& c : casos) {
        SetPlatformClock(c.hoje);
        // Builds a new sale for each call and looks for the CEST of its first item, dots included.
        auto tem = [](ILayoutEntrada&& l) {
            std::unique_ptr<TVenda> venda = VendaCompleta();
            return l.GetXMLEnviaDadosVenda(*venda).find("<CEST>17.001.00</CEST>") != std::string::npos;
        };
        EXPECT_EQ(tem(TLayoutEntrada00_06()), c.em06) << DateToStr(c.hoje);
        EXPECT_EQ(tem(TLayoutEntrada00_07()), c.em07) << DateToStr(c.hoje);
        EXPECT_EQ(tem(TLayoutEntrada00_08()), c.em08) << DateToStr(c.hoje);
    }
}

TEST_F(LayoutEntradaTest, NoApproximateTaxTextWithoutTheTotalNorSubtotalDiscountWhenZero)
{
    std::unique_ptr<TVenda> venda = VendaCompleta();
    // The total alone switches the text off: the federal 1.50 and the state 0.75 are still in the
    // sale.
    venda->C2_VCFELEI12741 = 0;
    venda->VALDESCTRATEIO = 0;
    const std::string xml = TLayoutEntrada00_06().GetXMLEnviaDadosVenda(*venda);
    EXPECT_EQ(xml.find("Trib aprox"), std::string::npos);
    EXPECT_EQ(xml.find("IBPT"), std::string::npos);
    EXPECT_EQ(xml.find("DescAcrEntr"), std::string::npos);
}

TEST_F(LayoutEntradaTest, ApproximateTaxTextWithAllThreeParts)
{
    std::unique_ptr<TVenda> venda = VendaCompleta();
    venda->C2_VTOTALTRIB_FEDERAL = 1234.5;
    // A part that is zero loses its line, so Municipal follows Federal directly. The amounts in
    // this text use Brazilian format, 1.234,50, unlike the numeric elements. The parts no longer
    // add up to the total of 2.25, which is not checked.
    venda->C2_VTOTALTRIB_ESTADUAL = 0;
    venda->C2_VTOTALTRIB_MUNICIPAL = 0.3;
    const std::string xml = AnsiToUtf8(TLayoutEntrada00_06().GetXMLEnviaDadosVenda(*venda));
    EXPECT_NE(xml.find("Trib aprox R$: 1.234,50 Federal&#13;\n0,30 Municipal&#13;\nFonte: IBPT 5oi7eW</infCpl>"),
              std::string::npos)
        << xml;
}

TEST_F(LayoutEntradaTest, TestPathGetsACopyOfTheDocument)
{
    TTempFolder pasta;
    // A path here makes the layout save the document too. The copy is UTF-8 although the returned
    // text is ANSI, hence the conversion before comparing.
    caixaPDV->H4_PATH_XML_TESTE = pasta.File("venda.xml");
    std::unique_ptr<TVenda> venda = VendaCompleta();
    const std::string xml = TLayoutEntrada00_06().GetXMLEnviaDadosVenda(*venda);
    ASSERT_TRUE(FileExists(caixaPDV->H4_PATH_XML_TESTE));
    EXPECT_EQ(AnsiToUtf8(xml), ReadFileBytes(caixaPDV->H4_PATH_XML_TESTE));
}

// preparar spoils one thing in a complete sale, or in the global emitente, just before the XML is
// requested.
struct TErroCase {
    const char* nome;
    std::function<void(TVenda&)> preparar;
    const char* mensagem;  // nullptr: any conversion error
};

class LayoutEntradaErroTest : public LayoutEntradaTest, public ::testing::WithParamInterface<TErroCase> {};

TEST_P(LayoutEntradaErroTest, StopsTheXml)
{
    const TErroCase& c = GetParam();
    std::unique_ptr<TVenda> venda = VendaCompleta();
    c.preparar(*venda);
    // Both layouts get the same spoiled sale, so the second also shows that the failed first call
    // did not make the error go away.
    for (auto layout :
         {std::function<std::unique_ptr<ILayoutEntrada>()>([] { return std::make_unique<TLayoutEntrada00_06>(); }),
          std::function<std::unique_ptr<ILayoutEntrada>()>([] { return std::make_unique<TLayoutEntrada00_08>(); })}) {
        // If the call raises, the assignment never happens and this marker survives, which proves
        // that no partial XML was returned.
        std::string xml = "<not called>";
        const std::string msg = MessageOf([&] { xml = layout()->GetXMLEnviaDadosVenda(*venda); });
        if (c.mensagem) EXPECT_EQ(msg, c.mensagem);
        else
            EXPECT_NE(msg, "<no exception>");
        EXPECT_EQ(xml, "<not called>");
        // The comma must be back even when the XML is abandoned halfway.
        EXPECT_EQ(FormatSettings().DecimalSeparator, ',');
    }
}

INSTANTIATE_TEST_SUITE_P(
    Falhas, LayoutEntradaErroTest,
    ::testing::Values(TErroCase{"SemRegime", [](TVenda&) { emitente->E4_CRT = 0; },
                                "Configura o Regime tributário do emitente"},
                      TErroCase{"CsosnSemGrupo",
                                [](TVenda& v) {
                                    emitente->E4_CRT = 1;
                                    // All items first get a code that has a group, otherwise the
                                    // CST codes of the complete sale could fail first with another
                                    // message. Only the fourth is then spoiled. The message says
                                    // 101 for "0101" because the first digit is the origin of the
                                    // goods, not part of the CSOSN.
                                    for (TVendaItem* i : v.Itens) i->CST_ICMS = "0102";
                                    v.Itens[3]->CST_ICMS = "0101";
                                },
                                "A CSOSN 101 Não se enquadra em nenhum grupo de ICMS"},
                      TErroCase{"CstSemGrupo", [](TVenda& v) { v.Itens[2]->CST_ICMS = "010"; },
                                "A CST 10 Não se enquadra em nenhum grupo de ICMS"},
                      TErroCase{"PisCofinsSemGrupo", [](TVenda& v) { v.Itens[4]->CST_PISCOFINS = "70"; },
                                "A cst 70 não se enquadra em nenhum grupo"},
                      TErroCase{"CfopNaoNumerico", [](TVenda& v) { v.Itens[3]->CFOP = "5.102"; }, nullptr},
                      TErroCase{"AliquotaVazia", [](TVenda& v) { v.Itens[0]->ALIQ_ICMS = ""; }, nullptr},
                      TErroCase{"AliquotaSN900Vazia",
                                [](TVenda& v) {
                                    emitente->E4_CRT = 1;
                                    v.Itens[0]->CST_ICMS = "0900";
                                    v.Itens[0]->ALIQ_ICMS = "";
                                },
                                nullptr}),
    [](const ::testing::TestParamInfo<TErroCase>& info) { return std::string(info.param.nome); });

TEST_F(LayoutEntradaTest, Icms00RateIsAnIntegerIn006AndADecimalIn007)
{
    std::unique_ptr<TVenda> venda = VendaCompleta();
    // Layout 0.06 refuses a rate that is not a whole number. Layout 0.07 accepts it and divides by
    // 100: 18.5 becomes 0.185, written as 0.19.
    venda->Itens[0]->ALIQ_ICMS = "18,5";
    EXPECT_NE(MessageOf([&] { TLayoutEntrada00_06().GetXMLEnviaDadosVenda(*venda); }), "<no exception>");
    const std::string xml = TLayoutEntrada00_07().GetXMLEnviaDadosVenda(*venda);
    EXPECT_NE(xml.find("<pICMS>0.19</pICMS>"), std::string::npos) << xml;
}

TEST_F(LayoutEntradaTest, PisByQuantityDividesTheValueByTheQuantity)
{
    std::unique_ptr<TVenda> venda = VendaCompleta();
    const std::string xml = TLayoutEntrada00_06().GetXMLEnviaDadosVenda(*venda);
    // The fourth item has 0.33 of PIS for a quantity of 2, so the rate per unit is 0.33 / 2 =
    // 0.1650, with four decimals.
    EXPECT_NE(xml.find("<PISQtde><CST>03</CST><qBCProd>2.0000</qBCProd><vAliqProd>0.1650</vAliqProd>"),
              std::string::npos)
        << xml;
}

}  // namespace
