// The NFC-e issuer without the tax authority: the fixed and computed reply
// lines, and what a sale becomes in the
// note (complementary information, both tax regimes, the IBS/CBS groups by
// parameter 500 and environment), issued in offline contingency so that
// nothing is sent.

#include "platform/uEncoding.h"

#include "nfce/uSatNFCe.h"

#include "tests/nfce/uNFCeSefaz.h"
#include "tests/nfce/uNFCeTerminal.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

// ------------------------------------------------------------ reply lines

class SatNFCeLinhas : public TNFCeTerminal {};

TEST_F(SatNFCeLinhas, StatusCheckAndTestAnswerWithoutTheAuthority)
{
    TSatNFCe& e = Emissor();
    const std::string status = e.ConsultarStatusOperacional(55, "x");
    // Counting starts at 1 because separators stand between fields: 27 bars make 28 fields.
    int campos = 1;
    for (char c : status) campos += c == '|';
    EXPECT_EQ(campos, 28);
    EXPECT_EQ(CampoRetornoSat(status, 1), "55");
    EXPECT_EQ(CampoRetornoSat(status, 2), "10000");
    EXPECT_EQ(CampoRetornoSat(status, 20), "0.06");
    // 30 December 1899 is day zero of a Delphi date, which is what an unset date becomes when it
    // is formatted.
    EXPECT_EQ(CampoRetornoSat(status, 24), "18991230000000") << "no sale yet: the zero date";
    EXPECT_EQ(CampoRetornoSat(status, 26), "20180327");
    // The date of the certificate is not fixed in the test, so only its length of eight and its
    // difference from the zero date are checked.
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
    // The variant without a sale answers with an empty text. Notes go out through
    // EnviarDadosVendaV2, which is given the sale as well as the input.
    EXPECT_EQ(e.EnviarDadosVenda("x", 1, "<CFe/>"), "");
    EXPECT_EQ(e.GetModelo(), "NFCe Sefaz");
    EXPECT_EQ(e.GetVersaoLayoutEntrada(), "00.06");

    // The proxy reads the status line.
    std::unique_ptr<TSatProxy> proxy = Proxy();
    EXPECT_EQ(proxy->GetStatus().EEEEE, "10000");
    // The proxy takes the version from field 20 of the status line, "0.06", and not from the
    // issuer's own method, which gives "00.06".
    EXPECT_EQ(proxy->GetVersaoLayoutEntrada(), "0.06") << "from the status line";
}

// ------------------------------------------------------------ mapping

class SatNFCeMapeamento : public TNFCeTerminal {
protected:
    void SetUp() override
    {
        TNFCeTerminal::SetUp();
        AbrirSessao();
        // Offline emission in homologation is the starting point for every test of this class, so
        // no simulator is started. Tests that need the production environment call Terminal again
        // before they issue.
        Terminal(2, 9);
    }
    // Issues the sale in contingency straight through the issuer with the
    // input the proxy makes; the reply line.
    std::string Envia(TVenda& v, const std::string& trocaDe = {}, const std::string& trocaPor = {})
    {
        // The proxy is used only to make the input. The send below goes straight to the issuer, so
        // the tests see its raw reply line and its own exceptions, and the status that the proxy
        // would set is not set.
        std::unique_ptr<TSatProxy> proxy = Proxy();
        std::string entrada = AnsiToUtf8(proxy->GetXMLEnviaDadosVenda(v));
        // Changes the input text after the proxy made it, which is how a test brings in a value
        // the sale itself would not produce.
        if (!trocaDe.empty()) entrada = StringReplace(entrada, trocaDe, trocaPor, rfReplaceAll);
        // The item taxes below reach the note only: the CF-e input has its
        // own rules for them.
        if (aposEntrada) aposEntrada();
        return Emissor().EnviarDadosVendaV2("x", 77, entrada, v);
    }
    // The issued note's XML text (field 7 of the reply).
    std::string Nota(const std::string& resposta) { return AnsiToUtf8(XmlDaResposta(resposta)); }
    // Tag names repeat within a note, for example vICMS in an item and in the totals. Calls are
    // nested to look inside one group first; a tag that is absent gives an empty text.
    static std::string Tag(const std::string& xml, const std::string& tag) { return TextoTag(xml, tag); }
    static bool Tem(const std::string& xml, const std::string& trecho) { return xml.find(trecho) != std::string::npos; }
    // Set by a test before Envia and run once the input exists. Changes made to the sale here
    // reach the note but not the input.
    std::function<void()> aposEntrada;
};

TEST_F(SatNFCeMapeamento, TheSendReplyFieldByField)
{
    std::unique_ptr<TVenda> v = VendaPaga();
    const std::string r = Envia(*v);
    int separadores = 0;
    for (char c : r) separadores += c == '|';
    // Twelve bars make thirteen fields. The last three bars follow the value in field 10, so
    // fields 11 to 13 are empty.
    EXPECT_EQ(separadores, 12);
    EXPECT_EQ(r.substr(r.size() - 3), "|||");
    EXPECT_EQ(CampoRetornoSat(r, 1), "77");
    EXPECT_EQ(CampoRetornoSat(r, 2), "06000");
    EXPECT_EQ(CampoRetornoSat(r, 3), "0000");
    EXPECT_EQ(CampoRetornoSat(r, 4), "");
    EXPECT_EQ(CampoRetornoSat(r, 5), "");
    EXPECT_EQ(CampoRetornoSat(r, 6), "1");
    EXPECT_EQ(CampoRetornoSat(r, 8).size(), 14u);
    // Empty because the note was issued offline and has no authorisation, although the reply code
    // is the one of success.
    EXPECT_EQ(CampoRetornoSat(r, 9), "");
    EXPECT_EQ(CampoRetornoSat(r, 10), "51.80");
    EXPECT_NE(XmlDaResposta(r).find("<infNFe"), std::string::npos);
    EXPECT_EQ(v->STCOD, 35) << "the proxy sets 40";
    EXPECT_EQ(v->NRCUPFISCAL, 1);

    const std::string n = Nota(r);
    EXPECT_EQ(Tag(n, "mod"), "65");
    EXPECT_EQ(Tag(n, "cUF"), "35");
    EXPECT_EQ(Tag(n, "tpAmb"), "2");
    EXPECT_EQ(Tag(n, "tpEmis"), "9");
    EXPECT_EQ(Tag(n, "nNF"), "1");
    EXPECT_EQ(Tag(n, "natOp"), "VENDA");
    EXPECT_EQ(Tag(n, "xNome"), "KIVO COMERCIO DE ALIMENTOS LTDA");
    EXPECT_EQ(Tag(n, "fone"), "1133334444");
    EXPECT_EQ(Tag(n, "CEP"), "01310100");
    EXPECT_EQ(Tag(n, "cMunFG"), "3550308");
    EXPECT_EQ(Tag(n, "CRT"), "3");
    EXPECT_EQ(Tag(n, "tPag"), "01");
    EXPECT_EQ(Tag(n, "vPag"), "60.00");
    // The payment of 60.00 less the total of 51.80 leaves change of 8.20. The payment is written
    // in full and the change stands beside it.
    EXPECT_EQ(Tag(n, "vTroco"), "8.20");
    EXPECT_EQ(Tag(n, "vNF"), "51.80");
    EXPECT_EQ(Tag(n, "cProd"), "ARR5");
    EXPECT_EQ(Tag(n, "NCM"), "10063021");
    EXPECT_EQ(Tag(n, "qCom"), "2.0000");
    EXPECT_EQ(Tag(n, "modFrete"), "9");
    EXPECT_TRUE(Tem(n, "<Signature")) << "signed";
    EXPECT_TRUE(Tem(n, "<qrCode>")) << "with its QR code";
}

TEST_F(SatNFCeMapeamento, APaymentCodeOutsideTheLayoutIsRefusedBeforeNumbering)
{
    std::unique_ptr<TVenda> v = VendaPaga();
    // The code is swapped in the input and refused while the note is being filled in. The counter
    // and the table of sends below show that this happens before a number is drawn.
    EXPECT_EQ(MessageOf([&] { Envia(*v, "<cMP>01</cMP>", "<cMP>06</cMP>"); }),
              "E001: Meio de pagamento inválido para NFC-e: 06");
    EXPECT_EQ(caixaPDV->H4_NFCE_NNF, 0);
    EXPECT_EQ(Linhas("SELECT COUNT(*) FROM VEND_NFCE"), "0;|");
}

TEST_F(SatNFCeMapeamento, AnItemFailureNamesTheItemAndTheBlock)
{
    std::unique_ptr<TVenda> v = VendaPaga();
    // Set after the input is made, so that the failure comes from the note's PIS block. Only the
    // start of the message is compared, up to the name of the block.
    aposEntrada = [&] { v->Itens[0]->CST_PISCOFINS = "77"; };
    EXPECT_EQ(MessageOf([&] { Envia(*v); }).rfind("E001: Referencia [ARR5] -> PIS -> ", 0), 0u);
}

// A customer document and what the note must show for it. The tag both names the expected element
// and, when empty, says that no customer is expected.
struct TCasoConsumidor {
    const char* nome;
    int ambiente;
    const char* documento;
    const char* tag;  // "CPF", "CNPJ" or "" (no customer)
    const char* xNome;
};

class SatNFCeConsumidor : public SatNFCeMapeamento, public ::testing::WithParamInterface<TCasoConsumidor> {};

TEST_P(SatNFCeConsumidor, TheCustomerOfTheInput)
{
    const TCasoConsumidor& c = GetParam();
    // Replaces the environment set in SetUp. Emission stays offline, so a production case does not
    // send anything either.
    Terminal(c.ambiente, 9);
    std::unique_ptr<TVenda> v = VendaPaga();
    v->C2_CPF_CNPJ_PAULISTA = c.documento;
    v->NOMENFPAULISTA = "MARIA DA SILVA";
    const std::string dest = Tag(Nota(Envia(*v)), "dest");
    // True when the tag has a first character. For the case without a document the two lookups are
    // joined, and an empty result proves that neither element is there.
    if (*c.tag) {
        EXPECT_EQ(Tag(dest, c.tag), c.documento);
        EXPECT_EQ(Tag(dest, "xNome"), c.xNome);
        EXPECT_EQ(Tag(dest, "indIEDest"), "9");
    } else {
        EXPECT_EQ(Tag(dest, "CPF") + Tag(dest, "CNPJ"), "");
    }
}

// In homologation the customer's name gives way to the fixed text, while the document stays. In
// production the name of the sale is written.
INSTANTIATE_TEST_SUITE_P(
    Casos, SatNFCeConsumidor,
    ::testing::Values(TCasoConsumidor{"CpfInHomologation", 2, "52998224725", "CPF",
                                      "NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL"},
                      TCasoConsumidor{"CpfInProduction", 1, "52998224725", "CPF", "MARIA DA SILVA"},
                      TCasoConsumidor{"CnpjInProduction", 1, "11444777000161", "CNPJ", "MARIA DA SILVA"},
                      TCasoConsumidor{"NoDocument", 1, "", "", ""}),
    [](const auto& i) { return std::string(i.param.nome); });

// tribItem is the tax total of the item and the next three are the shares of the sale. The item's
// value decides whether the shares are written at all.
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
    // The text is read from the issuer's component after the send, so the line breaks are compared
    // as the issuer put them in.
    EXPECT_EQ(InfCplDaNota(*emissor), c.esperado);
}

// "OnlyTheSalesText" has a federal share of 5.50 but an item total of 0, so no tax text appears,
// and the sale's own text keeps its leading line break. The state share joins the federal one with
// "e", while the municipal share takes a line of its own. Values use a comma for thousands and a
// point for decimals: 1,234.50.
INSTANTIATE_TEST_SUITE_P(
    Textos, SatNFCeInfCpl,
    ::testing::Values(TCasoInfCpl{"FederalAndState", 8.7, 5.5, 3.2, 0, "",
                                  "Trib aprox R$: 5.50 Federal e 3.20 Estadual\r\nFonte: IBPT 1lm8yC"},
                      TCasoInfCpl{"FederalAndMunicipal", 6.6, 5.5, 0, 1.1, "",
                                  "Trib aprox R$: 5.50 Federal\r\n1.10 Municipal\r\nFonte: IBPT 1lm8yC"},
                      TCasoInfCpl{"StateOnly", 3.2, 0, 3.2, 0, "",
                                  "Trib aprox R$: 3.20 Estadual\r\nFonte: IBPT 1lm8yC"},
                      TCasoInfCpl{"ThousandsGroupedWithCommas", 1300, 1234.5, 65.5, 0, "",
                                  "Trib aprox R$: 1,234.50 Federal e 65.50 Estadual\r\nFonte: IBPT 1lm8yC"},
                      TCasoInfCpl{"OnlyTheSalesText", 0, 5.5, 0, 0, "Cupom substituido", "\r\nCupom substituido"},
                      TCasoInfCpl{"TaxesAndTheSalesText", 3.2, 0, 3.2, 0, "Cupom substituido",
                                  "Trib aprox R$: 3.20 Estadual\r\nFonte: IBPT 1lm8yC\r\nCupom substituido"},
                      TCasoInfCpl{"Nothing", 0, 0, 0, 0, "", ""}),
    [](const auto& i) { return std::string(i.param.nome); });

TEST_F(SatNFCeMapeamento, SimplesNacionalWritesTheCsosnAndTheCredit)
{
    std::unique_ptr<TVenda> v = VendaPaga();
    TVendaItem& it = *v->Itens[0];
    // In "0102" the first digit is the origin and the other three are the CSOSN, so 102 results.
    // That code has no credit, and the rate and value set here do not reach the note.
    aposEntrada = [&] {
        emitente->E4_CRT = 1;
        it.CST_ICMS = "0102";
        it.ALIQ_ICMS = "0150";
        it.VAL_ICMS = 0.78;
    };
    const std::string n = Nota(Envia(*v));
    EXPECT_EQ(Tag(n, "CRT"), "1");
    EXPECT_TRUE(Tem(n, "<ICMSSN102><orig>0</orig><CSOSN>102</CSOSN></ICMSSN102>")) << Tag(n, "ICMS");
}

TEST_F(SatNFCeMapeamento, SimplesNacionalWithCreditWritesTheRate)
{
    std::unique_ptr<TVenda> v = VendaPaga();
    TVendaItem& it = *v->Itens[0];
    aposEntrada = [&] {
        emitente->E4_CRT = 1;
        it.CST_ICMS = "0101";
        // The rate is text with two implied decimals: "0150" is 1.50 per cent and is written as
        // 1.5000. On 51.80 that gives 0.777, or 0.78 as set below.
        it.ALIQ_ICMS = "0150";
        it.VAL_ICMS = 0.78;
    };
    const std::string n = Nota(Envia(*v));
    EXPECT_EQ(Tag(n, "CSOSN"), "101");
    EXPECT_EQ(Tag(n, "pCredSN"), "1.5000");
    EXPECT_EQ(Tag(n, "vCredICMSSN"), "0.78");
}

TEST_F(SatNFCeMapeamento, RegularRegimeWritesTheCstBaseAndRate)
{
    // Code 3 is the regular regime, for which the note takes a CST of two digits: "020" is origin
    // 0 and CST 20.
    emitente->E4_CRT = 3;
    std::unique_ptr<TVenda> v = VendaPaga();
    TVendaItem& it = *v->Itens[0];
    aposEntrada = [&] {
        it.CST_ICMS = "020";
        it.ALIQ_ICMS = "1800";
        // The figures agree with each other: 51.80 reduced by 33.33 per cent is 34.54, and 18 per
        // cent of that is 6.22. Both are then expected again in the totals, where the only item
        // makes up the sum.
        it.C3_VL_BC_ICMS = 34.54;
        it.VAL_ICMS = 6.22;
        it.C3_REDUCAO_BC_ICMS = 33.33;
    };
    const std::string n = Nota(Envia(*v));
    EXPECT_EQ(Tag(n, "CRT"), "3");
    const std::string icms = Tag(n, "ICMS20");
    EXPECT_EQ(Tag(icms, "CST"), "20");
    EXPECT_EQ(Tag(icms, "pRedBC"), "33.3300");
    EXPECT_EQ(Tag(icms, "vBC"), "34.54");
    EXPECT_EQ(Tag(icms, "pICMS"), "18.0000");
    EXPECT_EQ(Tag(icms, "vICMS"), "6.22");
    EXPECT_EQ(Tag(Tag(n, "ICMSTot"), "vICMS"), "6.22");
    EXPECT_EQ(Tag(Tag(n, "ICMSTot"), "vBC"), "34.54");
}

// grupos says whether the IBS and CBS groups are expected in the note for this environment and
// this start date in parameter 500.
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
    // The environment and the parameter are both in place before the sale is issued. The item's
    // values are set in every case, so their absence from the note can come only from the rule.
    Terminal(c.ambiente, 9);
    Parametro500(c.parametro);
    std::unique_ptr<TVenda> v = VendaPaga();
    TVendaItem& it = *v->Itens[0];
    aposEntrada = [&] {
        it.C3_CST_IBSCBS = "000";
        it.C3_CCLASSTRIB_IBSCBS = "000001";
        it.C3_VBC_IBSCBS = 51.8;
        it.C3_VCBS = 0.466;
    };
    const std::string n = Nota(Envia(*v));
    EXPECT_EQ(Tag(n, "tpAmb"), c.ambiente == 1 ? "1" : "2");
    if (c.grupos) {
        EXPECT_EQ(Tag(Tag(n, "IBSCBS"), "cClassTrib"), "000001");
        // The sale holds 0.466 and the note has two decimals, hence 0.47.
        EXPECT_EQ(Tag(Tag(n, "gCBS"), "vCBS"), "0.47");
        EXPECT_EQ(Tag(Tag(n, "IBSCBSTot"), "vBCIBSCBS"), "51.80");
    } else {
        // The item group and its total have to go together, so both are looked for.
        EXPECT_FALSE(Tem(n, "<IBSCBS>"));
        EXPECT_FALSE(Tem(n, "<IBSCBSTot>"));
    }
}

// Only one combination holds the groups back: production with a date still to come. An empty
// parameter or a past date lets them through, and in homologation they are written even with a
// future date.
INSTANTIATE_TEST_SUITE_P(Casos, SatNFCeIBSCBS,
                         ::testing::Values(TCasoIBSCBS{"HomologationEmpty", 2, "", true},
                                           TCasoIBSCBS{"ProductionEmpty", 1, "", true},
                                           TCasoIBSCBS{"ProductionPast", 1, "01/01/2020", true},
                                           TCasoIBSCBS{"ProductionFuture", 1, "31/12/2099", false},
                                           TCasoIBSCBS{"HomologationFuture", 2, "31/12/2099", true}),
                         [](const auto& i) { return std::string(i.param.nome); });

TEST_F(SatNFCeMapeamento, ASaleThatHoldsANumberKeepsIt)
{
    std::unique_ptr<TVenda> v = VendaPaga();
    // Stands for a sale whose earlier send already took a number. The issuer uses it as it is, and
    // the terminal's counter stays at 0.
    v->NRCUPFISCAL = 42;
    const std::string r = Envia(*v);
    EXPECT_EQ(Tag(Nota(r), "nNF"), "42");
    EXPECT_EQ(caixaPDV->H4_NFCE_NNF, 0) << "no number drawn";
    EXPECT_EQ(CampoRetornoSat(r, 2), "06000");
}

TEST_F(SatNFCeMapeamento, CancelledItemsAreLeftOut)
{
    std::unique_ptr<TVenda> v = VendaPaga();
    aposEntrada = [&] {
        // A cancelled item stays in the list; its codes are never read.
        auto cancelado = std::make_unique<TVendaItem>();
        // The asterisk marks the item as cancelled. The code "X" below would raise a failure if it
        // were read, and the value of 99 would make the product total 150.80 instead of 51.80, so
        // either slip would show.
        cancelado->SITREG = "*";
        cancelado->C3_PROREF = "CANC";
        cancelado->CST_ICMS = "X";
        cancelado->TOTALITEM = 99;
        // The list takes over the item, and the pointer is empty afterwards. It is added in the
        // hook, after the input was made, so the input does not contain it.
        v->Itens.Add(std::move(cancelado));
    };
    const std::string n = Nota(Envia(*v));
    EXPECT_TRUE(Tem(n, "<det nItem=\"1\">"));
    EXPECT_FALSE(Tem(n, "nItem=\"2\""));
    EXPECT_EQ(Tag(Tag(n, "ICMSTot"), "vProd"), "51.80");
}

}  // namespace
