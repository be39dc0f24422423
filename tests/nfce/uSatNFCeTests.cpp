// The NFC-e issuer without the tax authority: the barcode and payment-code
// rules, the fixed and computed reply lines, and what a sale becomes in the
// note (complementary information, both tax regimes, the IBS/CBS groups by
// parameter 500 and environment), issued in offline contingency so that
// nothing is sent.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ZUZuDFe.Conversao.h"
#include "ZUZuNFe.h"
#include "uEncoding.h"
#include "uNFCeTerminal.h"
#include "uSatNFCe.h"

namespace {

// ------------------------------------------------------------ GTIN

struct TCasoGtin {
    const char* nome;
    int codigo;
    const char* referencia;
    const char* barras;
    const char* gtin;  // "" for none
};

class GtinDoItem : public ::testing::TestWithParam<TCasoGtin> {};

TEST_P(GtinDoItem, DecidesWhetherTheBarcodeIsAGtin)
{
    const TCasoGtin& c = GetParam();
    EXPECT_EQ(TSatNFCe::fncCodBarraNFe(c.codigo, c.referencia, c.barras), c.gtin);
}

INSTANTIATE_TEST_SUITE_P(
    Regras, GtinDoItem,
    ::testing::Values(
        TCasoGtin{"Ean13Kept", 12, "REF", "7891000100103", "7891000100103"},
        TCasoGtin{"Ean13WithWrongCheckDigit", 12, "REF", "7891000100104", ""},
        TCasoGtin{"SameAsTheReference", 12, "7891000100103", "7891000100103", ""},
        TCasoGtin{"DigitsSameAsTheReference", 12, "7891000100103", "789.1000.100103", ""},
        TCasoGtin{"StartsWith000", 12, "REF", "0001234567895", ""},
        TCasoGtin{"StoreCodeAfter9", 123, "REF", "9000123000008", ""},
        TCasoGtin{"Other9CodeKeptWhenValid", 123, "REF", "9780201379624", "9780201379624"},
        TCasoGtin{"StoreCodeAfter7890", 4567, "REF", "7890004567003", ""},
        TCasoGtin{"LastThreeOfTheCodeAt8To10", 4567, "REF", "7890111567006", ""},
        TCasoGtin{"Other7890Kept", 4567, "REF", "7890111222004", "7890111222004"},
        TCasoGtin{"789WithoutZeroNotTestedAgainstTheCode", 4567, "REF", "7891004567009", "7891004567009"},
        TCasoGtin{"Ean8Valid", 12, "REF", "96385074", "96385074"},
        TCasoGtin{"Ean8Invalid", 12, "REF", "96385075", ""},
        TCasoGtin{"TwelveDigits", 12, "REF", "789100010010", ""},
        TCasoGtin{"FourteenDigits", 12, "REF", "17891000100100", ""},
        TCasoGtin{"Empty", 12, "REF", "", ""}),
    [](const auto& i) { return std::string(i.param.nome); });

TEST(GtinDigito, Ean13CheckDigitAndValidity)
{
    EXPECT_EQ(TSatNFCe::Calcula_ean13("789100010010"), '3');
    EXPECT_EQ(TSatNFCe::Calcula_ean13("000000000000"), '0');
    EXPECT_TRUE(TSatNFCe::Valida_GTIN("7891000100103"));
    EXPECT_FALSE(TSatNFCe::Valida_GTIN("7891000100102"));
    EXPECT_TRUE(TSatNFCe::Valida_GTIN("96385074"));
    EXPECT_FALSE(TSatNFCe::Valida_GTIN("789100010010"));
    EXPECT_EQ(TSatNFCe::RemoverPontos("2202.10.00"), "22021000");
}

// ------------------------------------------------------------ payment codes

TEST(MeioDePagamento, EveryCodeOfTheLayoutGoesAsItself)
{
    const struct {
        const char* cMP;
        TpcnFormaPagamento tPag;
    } casos[] = {
        {"01", fpDinheiro}, {"1", fpDinheiro}, {"02", fpCheque}, {"03", fpCartaoCredito}, {"04", fpCartaoDebito},
        {"05", fpCreditoLoja}, {"10", fpValeAlimentacao}, {"11", fpValeRefeicao}, {"12", fpValePresente},
        {"13", fpValeCombustivel}, {"14", fpDuplicataMercantil}, {"15", fpBoletoBancario},
        {"16", fpDepositoBancario}, {"17", fpPagamentoInstantaneo}, {"18", fpTransfBancario},
        {"19", fpProgramaFidelidade}, {"20", fpPagamentoInstantaneoEstatico},
        {"21", fpCreditoEmLojaPorDevolucao}, {"22", fpFalhaHardware}, {"90", fpSemPagamento},
        {"91", fpPagamentoPosterior}, {"98", fpRegimeEspecial}, {"99", fpOutro},
    };
    for (const auto& c : casos) EXPECT_EQ(TSatNFCe::converterMeioPagamento(c.cMP), c.tPag) << c.cMP;
}

TEST(MeioDePagamento, ACodeOutsideTheLayoutIsRefused)
{
    for (const char* cMP : {"06", "0", "23", "100"})
        EXPECT_EQ(MessageOf([&] { TSatNFCe::converterMeioPagamento(cMP); }),
                  std::string("Meio de pagamento inválido para NFC-e: ") + cMP);
    EXPECT_NE(MessageOf([] { TSatNFCe::converterMeioPagamento("AB"); }), "");
}

// ------------------------------------------------------------ reply lines

class SatNFCeLinhas : public TNFCeTerminal {};

TEST_F(SatNFCeLinhas, StatusCheckAndTestAnswerWithoutTheAuthority)
{
    TSatNFCe& e = Emissor();
    const std::string status = e.ConsultarStatusOperacional(55, "x");
    int campos = 1;
    for (char c : status) campos += c == '|';
    EXPECT_EQ(campos, 28);
    EXPECT_EQ(CampoRetornoSat(status, 1), "55");
    EXPECT_EQ(CampoRetornoSat(status, 2), "10000");
    EXPECT_EQ(CampoRetornoSat(status, 20), "0.06");
    EXPECT_EQ(CampoRetornoSat(status, 24), "18991230000000") << "no sale yet: the zero date";
    EXPECT_EQ(CampoRetornoSat(status, 26), "20180327");
    EXPECT_EQ(CampoRetornoSat(status, 27).size(), 8u);
    EXPECT_NE(CampoRetornoSat(status, 27), "18991230") << "the certificate's expiry";
    EXPECT_EQ(CampoRetornoSat(status, 28), "0");

    EXPECT_EQ(e.ConsultarSAT(7), "7|08000|SAT-CFe em operação.||");
    const std::string teste = e.TesteFimAFim(9, "x", "<CFe/>");
    int camposTeste = 1;
    for (char c : teste) camposTeste += c == '|';
    EXPECT_EQ(camposTeste, 9);
    EXPECT_EQ(teste.rfind("9|09000|Emitido com sucesso|999|SAT-NFCe|", 0), 0u);
    EXPECT_EQ(CampoRetornoSat(teste, 9), "35353535353535353535");
    EXPECT_EQ(e.ExtrairLogs(1, "x"), "");
    EXPECT_EQ(e.ConsultarNumeroSessao(1, "x", 2), "");
    EXPECT_EQ(e.AtualizarSoftwareSAT("x"), "");
    EXPECT_EQ(e.EnviarDadosVenda("x", 1, "<CFe/>"), "");
    EXPECT_EQ(e.GetModelo(), "NFCe Sefaz");
    EXPECT_EQ(e.GetVersaoLayoutEntrada(), "00.06");

    // The proxy reads the status line.
    std::unique_ptr<TSatProxy> proxy = Proxy();
    EXPECT_EQ(proxy->GetStatus().EEEEE, "10000");
    EXPECT_EQ(proxy->GetVersaoLayoutEntrada(), "00.06");
}

// ------------------------------------------------------------ mapping

class SatNFCeMapeamento : public TNFCeTerminal {
protected:
    void SetUp() override
    {
        TNFCeTerminal::SetUp();
        AbrirSessao();
        Terminal(2, 9);
    }
    // Issues the sale in contingency straight through the issuer with the
    // input the proxy makes; the reply line.
    std::string Envia(TVenda& v, const std::string& trocaDe = {}, const std::string& trocaPor = {})
    {
        std::unique_ptr<TSatProxy> proxy = Proxy();
        std::string entrada = AnsiToUtf8(proxy->GetXMLEnviaDadosVenda(v));
        if (!trocaDe.empty()) entrada = StringReplace(entrada, trocaDe, trocaPor, rfReplaceAll);
        return Emissor().EnviarDadosVendaV2("x", 77, entrada, v);
    }
    TNFe& Nota() { return emissor->ZUZuNFe().NotasFiscais()[0].NFe(); }
};

TEST_F(SatNFCeMapeamento, TheSendReplyFieldByField)
{
    std::unique_ptr<TVenda> v = VendaPaga();
    const std::string r = Envia(*v);
    int separadores = 0;
    for (char c : r) separadores += c == '|';
    EXPECT_EQ(separadores, 12);
    EXPECT_EQ(r.substr(r.size() - 3), "|||");
    EXPECT_EQ(CampoRetornoSat(r, 1), "77");
    EXPECT_EQ(CampoRetornoSat(r, 2), "06000");
    EXPECT_EQ(CampoRetornoSat(r, 3), "0000");
    EXPECT_EQ(CampoRetornoSat(r, 4), "");
    EXPECT_EQ(CampoRetornoSat(r, 5), "");
    EXPECT_EQ(CampoRetornoSat(r, 6), "1");
    EXPECT_EQ(CampoRetornoSat(r, 8).size(), 14u);
    EXPECT_EQ(CampoRetornoSat(r, 9), "");
    EXPECT_EQ(CampoRetornoSat(r, 10), "51.80");
    EXPECT_NE(XmlDaResposta(r).find("<infNFe"), std::string::npos);
    EXPECT_EQ(v->STCOD, 35) << "the proxy sets 40";
    EXPECT_EQ(v->NRCUPFISCAL, 1);

    const TNFe& n = Nota();
    EXPECT_EQ(n.Ide.modelo, 65);
    EXPECT_EQ(n.Ide.cUF, 35);
    EXPECT_EQ(n.Ide.tpAmb, taHomologacao);
    EXPECT_EQ(n.Dest.xNome, "NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL");
    EXPECT_EQ(n.Emit.xNome, "KIVO COMERCIO DE ALIMENTOS LTDA");
    EXPECT_EQ(n.Emit.EnderEmit.fone, "1133334444");
    EXPECT_EQ(n.Emit.EnderEmit.CEP, 1310100);
    ASSERT_EQ(n.pag.Count(), 1);
    EXPECT_EQ(n.pag[0]->tPag, fpDinheiro);
    EXPECT_EQ(n.pag[0]->vPag, Currency(60));
    EXPECT_EQ(n.pag.vTroco, Currency(8.2));
    EXPECT_EQ(n.Total.ICMSTot.vNF, Currency(51.8));
}

TEST_F(SatNFCeMapeamento, APaymentCodeOutsideTheLayoutIsRefusedBeforeNumbering)
{
    std::unique_ptr<TVenda> v = VendaPaga();
    EXPECT_EQ(MessageOf([&] { Envia(*v, "<cMP>01</cMP>", "<cMP>06</cMP>"); }),
              "E001: Meio de pagamento inválido para NFC-e: 06");
    EXPECT_EQ(caixaPDV->H4_NFCE_NNF, 0);
    EXPECT_EQ(Linhas("SELECT COUNT(*) FROM VEND_NFCE"), "0;|");
}

TEST_F(SatNFCeMapeamento, AnItemFailureNamesTheItemAndTheBlock)
{
    std::unique_ptr<TVenda> v = VendaPaga();
    v->Itens[0]->CST_PISCOFINS = "77";
    EXPECT_EQ(MessageOf([&] { Envia(*v); }).rfind("E001: Referencia [ARR5] -> PIS -> ", 0), 0u);
}

struct TCasoInfCpl {
    const char* nome;
    double tribItem, federal, estadual, municipal;
    const char* adicional;
    const char* esperado;
};

class SatNFCeInfCpl : public SatNFCeMapeamento, public ::testing::WithParamInterface<TCasoInfCpl> {};

TEST_P(SatNFCeInfCpl, ComplementaryInformation)
{
    const TCasoInfCpl& c = GetParam();
    std::unique_ptr<TVenda> v = VendaPaga();
    v->Itens[0]->M_VTOTALTRIB = c.tribItem;
    v->C2_VTOTALTRIB_FEDERAL = c.federal;
    v->C2_VTOTALTRIB_ESTADUAL = c.estadual;
    v->C2_VTOTALTRIB_MUNICIPAL = c.municipal;
    v->C2_NFCE_INFO_ADICIONAL = c.adicional;
    Envia(*v);
    EXPECT_EQ(Nota().InfAdic.infCpl, c.esperado);
}

INSTANTIATE_TEST_SUITE_P(
    Textos, SatNFCeInfCpl,
    ::testing::Values(
        TCasoInfCpl{"FederalAndState", 8.7, 5.5, 3.2, 0, "",
                    "Trib aprox R$: 5.50 Federal e 3.20 Estadual\r\nFonte: IBPT 1lm8yC"},
        TCasoInfCpl{"FederalAndMunicipal", 6.6, 5.5, 0, 1.1, "",
                    "Trib aprox R$: 5.50 Federal\r\n1.10 Municipal\r\nFonte: IBPT 1lm8yC"},
        TCasoInfCpl{"StateOnly", 3.2, 0, 3.2, 0, "", "Trib aprox R$: 3.20 Estadual\r\nFonte: IBPT 1lm8yC"},
        TCasoInfCpl{"ThousandsGroupedWithCommas", 1300, 1234.5, 65.5, 0, "",
                    "Trib aprox R$: 1,234.50 Federal e 65.50 Estadual\r\nFonte: IBPT 1lm8yC"},
        TCasoInfCpl{"OnlyTheSalesText", 0, 5.5, 0, 0, "Cupom substituido",
                    "\r\nCupom substituido"},
        TCasoInfCpl{"TaxesAndTheSalesText", 3.2, 0, 3.2, 0, "Cupom substituido",
                    "Trib aprox R$: 3.20 Estadual\r\nFonte: IBPT 1lm8yC\r\nCupom substituido"},
        TCasoInfCpl{"Nothing", 0, 0, 0, 0, "", ""}),
    [](const auto& i) { return std::string(i.param.nome); });

TEST_F(SatNFCeMapeamento, SimplesNacionalWritesTheCsosnAndTheCredit)
{
    emitente->E4_CRT = 1;
    std::unique_ptr<TVenda> v = VendaPaga();
    TVendaItem& it = *v->Itens[0];
    it.CST_ICMS = "0102";
    it.ALIQ_ICMS = "0150";
    it.VAL_ICMS = 0.78;
    Envia(*v);
    const TNFe& n = Nota();
    EXPECT_EQ(n.Emit.CRT, crtSimplesNacional);
    const TICMS& icms = n.Det[0]->Imposto.ICMS;
    EXPECT_EQ(icms.orig, ZUZuDFe::Conversao::StrToOrig("0"));
    EXPECT_EQ(icms.CSOSN, ZUZuDFe::Conversao::StrToCSOSNIcms("102"));
    EXPECT_EQ(icms.pCredSN, Currency(1.5));
    EXPECT_EQ(icms.vCredICMSSN, Currency(0.78));
    EXPECT_EQ(icms.vBC, Currency(0));
}

TEST_F(SatNFCeMapeamento, RegularRegimeWritesTheCstBaseAndRate)
{
    emitente->E4_CRT = 3;
    std::unique_ptr<TVenda> v = VendaPaga();
    TVendaItem& it = *v->Itens[0];
    it.CST_ICMS = "020";
    it.ALIQ_ICMS = "1800";
    it.C3_VL_BC_ICMS = 34.54;
    it.VAL_ICMS = 6.22;
    it.C3_REDUCAO_BC_ICMS = 33.33;
    Envia(*v);
    const TNFe& n = Nota();
    EXPECT_EQ(n.Emit.CRT, crtRegimeNormal);
    const TICMS& icms = n.Det[0]->Imposto.ICMS;
    EXPECT_EQ(icms.CST, ZUZuDFe::Conversao::StrToCSTICMS("20"));
    EXPECT_EQ(icms.vBC, Currency(34.54));
    EXPECT_EQ(icms.pICMS, Currency(18));
    EXPECT_EQ(icms.vICMS, Currency(6.22));
    EXPECT_EQ(icms.pRedBC, Currency(33.33));
    EXPECT_EQ(n.Total.ICMSTot.vICMS, Currency(6.22));
    EXPECT_EQ(n.Total.ICMSTot.vBC, Currency(34.54));
}

struct TCasoIBSCBS {
    const char* nome;
    int ambiente;
    const char* parametro;
    bool grupos;
};

class SatNFCeIBSCBS : public SatNFCeMapeamento, public ::testing::WithParamInterface<TCasoIBSCBS> {};

TEST_P(SatNFCeIBSCBS, GroupsByParameter500AndEnvironment)
{
    const TCasoIBSCBS& c = GetParam();
    Terminal(c.ambiente, 9);
    Parametro500(c.parametro);
    std::unique_ptr<TVenda> v = VendaPaga();
    TVendaItem& it = *v->Itens[0];
    it.C3_CST_IBSCBS = "000";
    it.C3_CCLASSTRIB_IBSCBS = "000001";
    it.C3_VBC_IBSCBS = 51.8;
    it.C3_VCBS = 0.466;
    Envia(*v);
    const TNFe& n = Nota();
    EXPECT_EQ(n.Ide.tpAmb, c.ambiente == 1 ? taProducao : taHomologacao);
    if (c.grupos) {
        EXPECT_EQ(n.Det[0]->Imposto.IBSCBS.cClassTrib, "000001");
        EXPECT_DOUBLE_EQ(n.Det[0]->Imposto.IBSCBS.gIBSCBS.gCBS.vCBS, 0.47);
        EXPECT_DOUBLE_EQ(n.Total.IBSCBSTot.vBCIBSCBS, 51.8);
    } else {
        EXPECT_EQ(n.Det[0]->Imposto.IBSCBS.cClassTrib, "");
        EXPECT_DOUBLE_EQ(n.Total.IBSCBSTot.vBCIBSCBS, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Casos, SatNFCeIBSCBS,
    ::testing::Values(TCasoIBSCBS{"HomologationEmpty", 2, "", true}, TCasoIBSCBS{"ProductionEmpty", 1, "", true},
                      TCasoIBSCBS{"ProductionPast", 1, "01/01/2020", true},
                      TCasoIBSCBS{"ProductionFuture", 1, "31/12/2099", false},
                      TCasoIBSCBS{"HomologationFuture", 2, "31/12/2099", true}),
    [](const auto& i) { return std::string(i.param.nome); });

TEST_F(SatNFCeMapeamento, ASaleThatHoldsANumberKeepsIt)
{
    std::unique_ptr<TVenda> v = VendaPaga();
    v->NRCUPFISCAL = 42;
    const std::string r = Envia(*v);
    EXPECT_EQ(Nota().Ide.nNF, 42);
    EXPECT_EQ(caixaPDV->H4_NFCE_NNF, 0) << "no number drawn";
    EXPECT_EQ(CampoRetornoSat(r, 2), "06000");
}

TEST_F(SatNFCeMapeamento, CancelledItemsAreLeftOut)
{
    std::unique_ptr<TVenda> v = VendaPaga();
    std::unique_ptr<TProduto> p = bll->BLLProduto().LoadProduto(1);
    bll->AdicionaItem(p, 1, 0, v.get(), 25.90, "");
    v->Itens[1]->SITREG = "*";
    Envia(*v);
    ASSERT_EQ(Nota().Det.Count(), 1);
    EXPECT_EQ(Nota().Det[0]->Prod.nItem, 1);
}

}  // namespace
