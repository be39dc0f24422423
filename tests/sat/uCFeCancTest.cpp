// The CF-e cancellation document: the request the terminal sends, the cancellation CF-e the device returns, and both
// trees against the SAT simulator.

#include "platform/uBase64Codec.h"
#include "platform/uDateUtils.h"
#include "platform/uSysUtils.h"

#include "sat/uCFe.h"
#include "sat/uCFeCanc.h"
#include "sat/uXMLUtils.h"

#include "tests/support/uTestSupport.h"

#include <cstdlib>
#include <dlfcn.h>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// Writes and reads the cancellation CF-e and compares the trees with exact text. GerarCanc and
// LerCanc are the two directions, and most tests build or read one tree through them. The last
// test loads the SAT simulator as a shared library, sends a sale, takes the key from the answer
// and cancels that sale with it. Both directions need "." as decimal separator for as long as they
// run, which a scope object sets and undoes.
std::string GerarCanc(const TCFeCanc& canc)
{
    TDecimalSeparatorScope dot('.');
    std::unique_ptr<TXMLDocument> doc;
    TXMLUtils::Gerar(doc, canc, "1.0", "UTF-8");
    std::string s = doc->XML();
    // Cuts the XML declaration up to and including "?>", then the line breaks at both ends, so
    // expected texts can start at the root element.
    s = s.substr(s.find("?>") + 2);
    while (!s.empty() && s.front() == '\n') s.erase(s.begin());
    while (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
}

std::unique_ptr<TCFeCanc> LerCanc(const std::string& xml)
{
    TDecimalSeparatorScope dot('.');
    return TXMLUtils::Ler<TCFeCanc>(xml);
}

// Must stay equal to the chCanc written out in kCancDispositivo, against which it is compared.
const char* const kChave = "CFe35261212345678000190590000123450000421234567";

// A cancellation CF-e as the device returns it, with the environment, the
// additional information and the signature this tree has no place for.
const char* const kCancDispositivo =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    "<CFeCanc><infCFe Id=\"CFe35261212345678000190590000123450000431234561\" versao=\"0.08\" "
    "chCanc=\"CFe35261212345678000190590000123450000421234567\">"
    "<dEmi>20261214</dEmi><hEmi>093015</hEmi>"
    "<ide><cUF>35</cUF><cNF>654321</cNF><mod>59</mod><nserieSAT>000123450</nserieSAT>"
    "<nCFe>000043</nCFe><dEmi>20261214</dEmi><hEmi>093016</hEmi><cDV>1</cDV><tpAmb>2</tpAmb>"
    "<CNPJ>16716114000172</CNPJ><signAC>SGR-SAT</signAC><assinaturaQRCODE>UVJDb2Rl</assinaturaQRCODE>"
    "<numeroCaixa>001</numeroCaixa></ide>"
    "<emit><CNPJ>12345678000190</CNPJ><xNome>MERCADO EXEMPLO LTDA</xNome><xFant>MERCADO</xFant>"
    "<enderEmit><xLgr>RUA DAS FLORES</xLgr><nro>100</nro><xCpl>LOJA 2</xCpl><xBairro>CENTRO</xBairro>"
    "<xMun>SAO PAULO</xMun><CEP>01310100</CEP></enderEmit><IE>111222333444</IE></emit>"
    "<dest><CPF>12345678909</CPF></dest><total><vCFe>48.80</vCFe></total>"
    "<infAdic><obsFisco xCampo=\"xCampo1\"><xTexto>xTexto1</xTexto></obsFisco></infAdic></infCFe>"
    "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignatureValue>AAAA</SignatureValue>"
    "</Signature></CFeCanc>";

TEST(TCFeCancTree, NewTreeHoldsTheGroupsOfARequest)
{
    TCFeCanc canc;
    ASSERT_NE(canc.infCFe, nullptr);
    EXPECT_NE(canc.infCFe->ide, nullptr);
    EXPECT_NE(canc.infCFe->emit, nullptr);
    EXPECT_NE(canc.infCFe->dest, nullptr);
    EXPECT_NE(canc.infCFe->total, nullptr);
    // These two groups start as null while the others exist from the beginning. That is why a
    // request writes empty emit, dest and total elements but no additional information or address.
    EXPECT_EQ(canc.infCFe->InfAdicCanc, nullptr);
    EXPECT_EQ(canc.infCFe->emit->enderEmit, nullptr);
    TInfAdicCanc adic;
    EXPECT_TRUE(adic.obsFisco.IsEmpty());
}

TEST(TCFeCancXML, RequestCarriesTheKeyAndTheSoftwareHouse)
{
    TCFeCanc canc;
    canc.infCFe->SetchCanc(kChave);
    canc.infCFe->ide->SetCNPJ("16716114000172");
    canc.infCFe->ide->SetsignAC("SGR-SAT");
    canc.infCFe->ide->SetnumeroCaixa("001");
    // The raw text is held by the root but is not part of the document: it must leave no trace in
    // the output below.
    canc.Setxml("<CFeCanc/>");
    EXPECT_EQ(GerarCanc(canc), std::string("<CFeCanc><infCFe chCanc=\"") + kChave +
                                   "\"><ide><CNPJ>16716114000172</CNPJ><signAC>SGR-SAT</signAC>"
                                   "<numeroCaixa>001</numeroCaixa></ide><emit/><dest/><total/></infCFe></CFeCanc>");
}

struct PedidoCase {
    const char* nome;
    const char* chCanc;
    const char* numeroCaixa;
    const char* cnpj;
    const char* esperado;
};

class TCFeCancPedido : public ::testing::TestWithParam<PedidoCase> {};

// Sets the fields directly, so what is left out or kept empty is decided when the tree is written.
TEST_P(TCFeCancPedido, ZeroAndEmptyFieldsAsTheMarkersSay)
{
    TCFeCanc canc;
    canc.infCFe->chCanc = GetParam().chCanc;
    canc.infCFe->ide->numeroCaixa = GetParam().numeroCaixa;
    canc.infCFe->ide->CNPJ = GetParam().cnpj;
    EXPECT_EQ(GerarCanc(canc), GetParam().esperado);
}

// Two rules show here. A terminal of "0" or empty drops its element, while CNPJ and signAC stay as
// empty elements; a CNPJ of "0" is also written empty. The lambda at the end uses nome as the test
// name, so it must be unique and hold no spaces.
INSTANTIATE_TEST_SUITE_P(
    Campos, TCFeCancPedido,
    ::testing::Values(
        // The key is always named, even empty: the device reports the error.
        PedidoCase{"EmptyKeyStillAnAttribute", "", "", "",
                   "<CFeCanc><infCFe chCanc=\"\"><ide><CNPJ/><signAC/></ide><emit/><dest/><total/></infCFe></CFeCanc>"},
        PedidoCase{
            "TerminalZeroLeftOut", "CFe1", "0", "",
            "<CFeCanc><infCFe chCanc=\"CFe1\"><ide><CNPJ/><signAC/></ide><emit/><dest/><total/></infCFe></CFeCanc>"},
        PedidoCase{"CnpjZeroGivesEmptyElement", "CFe1", "002", "0",
                   "<CFeCanc><infCFe chCanc=\"CFe1\"><ide><CNPJ/><signAC/><numeroCaixa>002</numeroCaixa></ide>"
                   "<emit/><dest/><total/></infCFe></CFeCanc>"}),
    [](const ::testing::TestParamInfo<PedidoCase>& i) { return std::string(i.param.nome); });

TEST(TCFeCancXML, DeviceCancellationFillsTheTree)
{
    std::unique_ptr<TCFeCanc> canc = LerCanc(kCancDispositivo);
    ASSERT_NE(canc, nullptr);
    const TinfCFeCanc& inf = *canc->infCFe;
    EXPECT_EQ(inf.versao, "0.08");
    EXPECT_EQ(inf.Id, "CFe35261212345678000190590000123450000431234561");
    EXPECT_EQ(inf.chCanc, kChave);
    EXPECT_EQ(FormatDateTime("dd/mm/yyyy", inf.dEmi), "14/12/2026");
    EXPECT_EQ(FormatDateTime("hh:nn:ss", inf.hEmi), "09:30:15");
    // Date and time are separate values: dEmi is a whole day and hEmi just the fraction of a day,
    // so neither contains the other.
    EXPECT_DOUBLE_EQ(inf.dEmi, EncodeDate(2026, 12, 14));
    EXPECT_DOUBLE_EQ(inf.hEmi, EncodeTime(9, 30, 15, 0));

    const TIdeCanc& ide = *inf.ide;
    EXPECT_EQ(ide.cUF, 35);
    EXPECT_EQ(ide.cNF, 654321);
    // The device names this element mod, yet the value arrives in cMod, so the reader accepts the
    // device's name for it.
    EXPECT_EQ(ide.cMod, "59");
    EXPECT_EQ(ide.nserieSAT, "000123450");
    // Numeric fields lose their leading zeros, 000043 becoming 43, while the serial number above
    // is text and keeps them.
    EXPECT_EQ(ide.nCFe, 43);
    // The ide group has its own time, one second later than the 09:30:15 of the outer group, which
    // shows the two are not confused.
    EXPECT_EQ(FormatDateTime("hh:nn:ss", ide.hEmi), "09:30:16");
    EXPECT_EQ(ide.cDV, 1);
    EXPECT_EQ(ide.CNPJ, "16716114000172");
    EXPECT_EQ(ide.signAC, "SGR-SAT");
    EXPECT_EQ(ide.assinaturaQRCODE, "UVJDb2Rl");
    EXPECT_EQ(ide.numeroCaixa, "001");

    ASSERT_NE(inf.emit->enderEmit, nullptr);
    EXPECT_EQ(inf.emit->xFant, "MERCADO");
    EXPECT_EQ(inf.emit->enderEmit->xMun, "SAO PAULO");
    EXPECT_EQ(inf.emit->enderEmit->CEP, "01310100");
    EXPECT_EQ(inf.emit->IE, "111222333444");
    EXPECT_TRUE(inf.emit->IM.empty());
    EXPECT_EQ(inf.dest->CPF, "12345678909");
    EXPECT_DOUBLE_EQ(inf.total->vCFe, 48.8);
    // The device's "infAdic" has no place in this tree.
    EXPECT_EQ(inf.InfAdicCanc, nullptr);
}

// A cancellation whose key ends in 0 keeps its check digit too.
TEST(TCFeCancXML, ACheckDigitOfZeroIsWrittenAgain)
{
    std::string xml = kCancDispositivo;
    // The 12 is the length of "<cDV>1</cDV>" and must follow any change to that text.
    xml.replace(xml.find("<cDV>1</cDV>"), 12, "<cDV>0</cDV>");
    std::unique_ptr<TCFeCanc> canc = LerCanc(xml);
    ASSERT_NE(canc, nullptr);
    // A zero cannot tell by itself whether the digit was read or never set. This flag does, and
    // the last check shows that an untouched tree writes no cDV.
    EXPECT_TRUE(canc->infCFe->ide->cDVInformado);
    EXPECT_NE(GerarCanc(*canc).find("<hEmi>093016</hEmi><cDV>0</cDV><CNPJ>"), std::string::npos) << GerarCanc(*canc);
    EXPECT_EQ(GerarCanc(TCFeCanc()).find("cDV"), std::string::npos);
}

TEST(TCFeCancXML, DeviceCancellationWrittenAgainLeavesOutWhatTheTreeDoesNotHold)
{
    std::unique_ptr<TCFeCanc> canc = LerCanc(kCancDispositivo);
    ASSERT_NE(canc, nullptr);
    const std::string corpo = GerarCanc(*canc);
    // The output follows the order and names of the tree, not those of the device: versao comes
    // before Id, mod turns into cMod, nCFe loses its zeros and 48.80 becomes 48.8. tpAmb, infAdic
    // and Signature are gone, so this text is no replacement for the signed document.
    EXPECT_EQ(corpo, "<CFeCanc><infCFe versao=\"0.08\" Id=\"CFe35261212345678000190590000123450000431234561\" "
                     "chCanc=\"CFe35261212345678000190590000123450000421234567\"><dEmi>20261214</dEmi>"
                     "<hEmi>093015</hEmi><ide><cUF>35</cUF><cNF>654321</cNF><cMod>59</cMod>"
                     "<nserieSAT>000123450</nserieSAT><nCFe>43</nCFe><dEmi>20261214</dEmi><hEmi>093016</hEmi>"
                     "<cDV>1</cDV><CNPJ>16716114000172</CNPJ><signAC>SGR-SAT</signAC>"
                     "<assinaturaQRCODE>UVJDb2Rl</assinaturaQRCODE><numeroCaixa>001</numeroCaixa></ide>"
                     "<emit><CNPJ>12345678000190</CNPJ><xNome>MERCADO EXEMPLO LTDA</xNome><xFant>MERCADO</xFant>"
                     "<enderEmit><xLgr>RUA DAS FLORES</xLgr><nro>100</nro><xCpl>LOJA 2</xCpl>"
                     "<xBairro>CENTRO</xBairro><xMun>SAO PAULO</xMun><CEP>01310100</CEP></enderEmit>"
                     "<IE>111222333444</IE></emit><dest><CPF>12345678909</CPF></dest>"
                     "<total><vCFe>48.8</vCFe></total></infCFe></CFeCanc>");

    // Read back, the tree writes the same text again, the model included.
    std::unique_ptr<TCFeCanc> deNovo = LerCanc(corpo);
    ASSERT_NE(deNovo, nullptr);
    // The first output says cMod where the device says mod, so equality here also proves that both
    // names are read.
    EXPECT_EQ(GerarCanc(*deNovo), corpo);
}

// The root element decides. Another document type gives null and no exception, so callers have to
// test the pointer.
TEST(TCFeCancXML, SaleDocumentIsNotACancellation) { EXPECT_EQ(LerCanc("<CFe><infCFe/></CFe>"), nullptr); }

TEST(TCFeCancXML, BadDateNamesTheProperty)
{
    try {
        // The date is expected as eight digits, like 20261214; the hyphens make the conversion
        // fail.
        LerCanc("<CFeCanc><infCFe chCanc=\"x\"><dEmi>2026-12-14</dEmi></infCFe></CFeCanc>");
        FAIL() << "no error";
    } catch (const Exception& e) {
        // The message lists the path from the outer property to the inner one, a "\r" after each,
        // and the cause follows; hence the prefix test.
        EXPECT_EQ(std::string(e.what()).rfind("Property infCFe\rProperty dEmi\r", 0), 0u) << e.what();
    }
}

// ------------------------------------------------------- against the device

const std::string kCaminhoSimuladorCanc = TestPath("SATSIM_LIBRARY");
// Points into the string above, which is initialised first because it is declared first in the
// same file. Null means no path is configured, and the device test is skipped.
const char* const kSimuladorCanc = kCaminhoSimuladorCanc.empty() ? nullptr : kCaminhoSimuladorCanc.c_str();

using TEnviarDadosVenda = const char* (*)(int, const char*, const char*);
using TCancelarUltimaVenda = const char* (*)(int, const char*, const char*, const char*);

// Starts with one empty field and opens another at each bar, so empty fields keep their place:
// "a||b" gives "a", "" and "b". The fixed positions used below depend on that.
std::vector<std::string> Campos(const std::string& linha)
{
    std::vector<std::string> out(1);
    for (char c : linha) {
        if (c == '|') out.emplace_back();
        else
            out.back() += c;
    }
    return out;
}

// The input a layout sends for one item paid in cash: only the groups and
// fields the device does not complete itself.
std::unique_ptr<TCFe> EntradaDeVenda()
{
    auto cfe = std::make_unique<TCFe>();
    CFe::TInfCFE& inf = *cfe->infCFe;
    inf.versaoDadosEnt = "0.06";
    inf.ide->CNPJ = "16716114000172";
    inf.ide->signAC = "SGR-SAT SISTEMA DE GESTAO E RETAGUARDA DO SAT";
    inf.ide->numeroCaixa = "001";
    inf.emit->CNPJ = "11222333000181";
    inf.emit->IE = "111111111111";
    inf.emit->indRatISSQN = "S";
    inf.dest->CPF = "12345678909";
    CFe::TDet* det = inf.det.Add();
    det->nItem = 1;
    det->prod->cProd = "001";
    det->prod->xProd = "Café torrado";
    det->prod->NCM = "09012100";
    det->prod->CFOP = 5102;
    det->prod->uCom = "UN";
    // Quantity and price give 2 x 3.50 = 7. The product total is not set here; the test expects it
    // back from the device.
    det->prod->qCom = 2;
    det->prod->vUnCom = 3.5;
    det->prod->indRegra = "A";
    det->imposto->vItem12741 = 0.5;
    // The tax group is created by hand, and within it a single variant. The test later checks that
    // the same variant comes back.
    det->imposto->ICMS = std::make_unique<CFe::TICMS>();
    det->imposto->ICMS->ICMS00 = std::make_unique<CFe::TICMS00>();
    det->imposto->ICMS->ICMS00->Orig = "0";
    det->imposto->ICMS->ICMS00->CST = "00";
    det->imposto->ICMS->ICMS00->pICMS = 18;
    det->imposto->PIS->PISAliq = std::make_unique<CFe::TPISAliq>();
    det->imposto->PIS->PISAliq->CST = "01";
    det->imposto->PIS->PISAliq->vBC = 7;
    // The PIS and COFINS rates are written as fractions, 0.0165 and 0.076, whereas pICMS above is
    // 18.
    det->imposto->PIS->PISAliq->pPIS = 0.0165;
    det->imposto->COFINS->COFINSAliq = std::make_unique<CFe::TCOFINSAliq>();
    det->imposto->COFINS->COFINSAliq->CST = "01";
    det->imposto->COFINS->COFINSAliq->vBC = 7;
    det->imposto->COFINS->COFINSAliq->pCOFINS = 0.076;
    inf.total->vCFeLei12741 = 0.5;
    CFe::TMP* mp = inf.pgto->MP.Add();
    mp->cMP = "01";
    // 10 paid against a total of 7 leaves the change of 3 that the test reads in vTroco.
    mp->vMP = 10;
    inf.infAdic->infCpl = "Caixa 001";
    return cfe;
}

TEST(TCFeSimulador, SaleAndCancellationWrittenAndReadByTheTrees)
{
    if (!kSimuladorCanc) GTEST_SKIP() << "simulator library not built";
    // RTLD_NOW resolves the library's symbols at once, so a broken build fails here and not in a
    // later call. RTLD_LOCAL keeps its symbols from serving other libraries.
    void* lib = dlopen(kSimuladorCanc, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    // dlsym returns an untyped address. The compiler cannot check these casts, so the pointer
    // types above must match the library's functions exactly.
    auto enviar = reinterpret_cast<TEnviarDadosVenda>(dlsym(lib, "EnviarDadosVenda"));
    auto cancelar = reinterpret_cast<TCancelarUltimaVenda>(dlsym(lib, "CancelarUltimaVenda"));
    ASSERT_TRUE(enviar && cancelar);

    TTempFolder pasta;
    {
        // The inner block closes the stream, so the settings are on disk before the simulator is
        // called.
        std::ofstream ini(pasta.File("satsim.ini"));
        ini << "[SAT]\nPastaEstado=" << pasta.Path() << "\n";
    }
    // Set before the first call into the library, with a temporary folder for its state, so a run
    // does not start from the state of an earlier one.
    setenv("SATSIM_CONFIG", pasta.File("satsim.ini").c_str(), 1);

    std::unique_ptr<TCFe> entrada = EntradaDeVenda();
    std::string xml;
    {
        TDecimalSeparatorScope dot('.');
        std::unique_ptr<TXMLDocument> doc;
        TXMLUtils::Gerar(doc, *entrada, "1.0", "UTF-8");
        xml = doc->XML();
    }
    // The returned pointer belongs to the library, so the answer is copied into a string before
    // anything else is called.
    const std::string venda = enviar(21, "12345678", xml.c_str());
    std::vector<std::string> f = Campos(venda);
    // Positions 6 and 8 are read below, so an answer with fewer than nine fields has to stop the
    // test here.
    ASSERT_GE(f.size(), 9u) << venda;
    ASSERT_EQ(f[1], "06000") << venda;
    const std::string chave = f[8];

    // The lambda runs on the spot so that the "." separator ends with the reading. Field 6 holds
    // the document in Base64.
    std::unique_ptr<TCFe> cfe = [&] {
        TDecimalSeparatorScope dot('.');
        return TXMLUtils::Ler<TCFe>(DecodeBase64(f[6]));
    }();
    ASSERT_NE(cfe, nullptr);
    const CFe::TInfCFE& inf = *cfe->infCFe;
    EXPECT_EQ(inf.Id, chave);
    EXPECT_FALSE(inf.versao.empty());
    EXPECT_FALSE(inf.versaoSB.empty());
    EXPECT_EQ(inf.versaoDadosEnt, "0.06");
    EXPECT_EQ(inf.ide->cMod, "59");
    EXPECT_FALSE(inf.ide->nserieSAT.empty());
    EXPECT_GT(inf.ide->dEmi, 0);
    EXPECT_EQ(inf.ide->numeroCaixa, "001");
    EXPECT_EQ(inf.dest->CPF, "12345678909");
    ASSERT_EQ(inf.det.Count(), 1);
    EXPECT_EQ(inf.det[0]->prod->xProd, "Café torrado");
    EXPECT_DOUBLE_EQ(inf.det[0]->prod->vProd, 7);
    ASSERT_NE(inf.det[0]->imposto->ICMS, nullptr);
    ASSERT_NE(inf.det[0]->imposto->ICMS->ICMS00, nullptr);
    EXPECT_DOUBLE_EQ(inf.total->vCFe, 7);
    ASSERT_EQ(inf.pgto->MP.Count(), 1);
    EXPECT_EQ(inf.pgto->MP[0]->GetDescricao(), "Dinheiro");
    EXPECT_DOUBLE_EQ(inf.pgto->vTroco, 3);

    // The request repeats the CNPJ, signature and terminal of the sale and carries the key the
    // device has just given.
    TCFeCanc pedido;
    pedido.infCFe->chCanc = chave;
    pedido.infCFe->ide->CNPJ = "16716114000172";
    pedido.infCFe->ide->signAC = "SGR-SAT SISTEMA DE GESTAO E RETAGUARDA DO SAT";
    pedido.infCFe->ide->numeroCaixa = "001";
    {
        TDecimalSeparatorScope dot('.');
        std::unique_ptr<TXMLDocument> doc;
        TXMLUtils::Gerar(doc, pedido, "1.0", "UTF-8");
        xml = doc->XML();
    }
    // The key travels twice, as an argument and inside the XML, and both come from the same
    // variable.
    const std::string resposta = cancelar(22, "12345678", chave.c_str(), xml.c_str());
    f = Campos(resposta);
    ASSERT_GE(f.size(), 9u) << resposta;
    ASSERT_EQ(f[1], "07000") << resposta;
    std::unique_ptr<TCFeCanc> canc = LerCanc(DecodeBase64(f[6]));
    ASSERT_NE(canc, nullptr);
    EXPECT_EQ(canc->infCFe->chCanc, chave);
    EXPECT_EQ(canc->infCFe->Id, f[8]);
    // The cancellation is a document with its own key; the sale's key is found in chCanc.
    EXPECT_NE(canc->infCFe->Id, chave);
    EXPECT_GT(canc->infCFe->dEmi, 0);
    EXPECT_EQ(canc->infCFe->ide->cMod, "59");
    EXPECT_EQ(canc->infCFe->ide->numeroCaixa, "001");
    // The request held neither address nor customer nor total, so these values were filled in by
    // the device.
    ASSERT_NE(canc->infCFe->emit->enderEmit, nullptr);
    EXPECT_EQ(canc->infCFe->dest->CPF, "12345678909");
    EXPECT_DOUBLE_EQ(canc->infCFe->total->vCFe, 7);

    // The variable belongs to the whole process, and the folder it names disappears with pasta, so
    // it is removed before the test ends.
    unsetenv("SATSIM_CONFIG");
    // Unloading comes last: the answers were copied into strings and trees, and nothing uses the
    // library's memory or functions after this.
    dlclose(lib);
}

}  // namespace
