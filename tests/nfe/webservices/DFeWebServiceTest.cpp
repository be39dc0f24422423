// This source is compiled on its own, not in a batch of its test program: its fixtures use types of its unnamed
// namespace that its tests, outside it, derive from. The web-service frame with the exchange replaced by the
// component's transmit event: envelope, declaration, result extraction, files.

#include "platform/uFiles.h"

#include "nfe/webservices/ZUZuDFeComum.Proc.h"
#include "nfe/webservices/ZUZuDFeWebService.h"
#include "nfe/webservices/ZUZuNFe.h"

#include "tests/support/uTestSupport.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

// A 44-digit access key of model 65: digits 21 and 22, after the state 35, the month 2612 and the
// 14-digit CNPJ, read 65. The saved files take their names from it.
const std::string kChave = "35261211222333000181650010000000011000000010";

// Gives the names of the entries directly inside the folder, without their paths. The iterator
// promises no order, so the names are sorted to let a test compare the whole list and thereby
// prove that no extra file was written.
std::vector<std::string> Arquivos(const std::string& pasta)
{
    std::vector<std::string> r;
    // A folder that was never created counts as empty; the iterator would throw on it.
    if (!std::filesystem::exists(pasta)) return r;
    for (const auto& e : std::filesystem::directory_iterator(pasta)) r.push_back(e.path().filename().string());
    std::sort(r.begin(), r.end());
    return r;
}

// Each test sets resposta, runs a service of nfe, and then looks at what the event captured and at
// what was left in pasta. No socket is needed, since OnTransmit stands in for the exchange.
class DFeWebServiceTest : public ::testing::Test {
protected:
    TZUZuNFe nfe;
    TTempFolder pasta;
    // Both stay empty until the event runs, so an empty enviado after a call proves that nothing
    // was handed over for sending.
    std::string enviado, soapAction;
    // Read when the event fires, not when it is installed, so a test may set it at any point
    // before Executar.
    std::string resposta;

    void SetUp() override
    {
        TConfiguracoesNFe& c = nfe.Configuracoes();
        c.Geral().SetVersaoDF(ve400);
        c.WebServices().SetUF("SP");
        // This choice appears as tpAmb 2 in the expected message.
        c.WebServices().SetAmbiente(taHomologacao);
        c.Arquivos().SetPathSalvar(pasta.Path());
        c.Arquivos().SetPathSchemas(SharedDir() + "/schemas/nfe/PL_010_V1.30");
        c.Geral().Salvar = true;
        // The lambda holds the fixture itself, so it fills the strings of the running test. HTTP
        // status 200 with an internal code of 0 is what the component takes as a completed
        // exchange.
        nfe.OnTransmit = [this](const std::string& dados, const std::string&, const std::string& acao,
                                const std::string&, std::string& r, int& http, int& interno) {
            enviado = dados;
            soapAction = acao;
            r = resposta;
            http = 200;
            interno = 0;
        };
    }
};

}  // namespace

TEST_F(DFeWebServiceTest, AnUnsignedMessageGoesWithTheDeclarationAndNoHeaderForLayout400)
{
    REQUIRE_OFFICIAL_DATA();
    // The reply uses the soap prefix without declaring it, so the result has to be reachable
    // without a namespace-aware reading of the envelope.
    resposta = "<soap:Envelope><soap:Body><nfeResultMsg><retConsSitNFe versao=\"4.00\"><tpAmb>2</tpAmb>"
               "<cStat>217</cStat><xMotivo>Rejeição: NF-e não consta na base de dados da SEFAZ</xMotivo>"
               "</retConsSitNFe></nfeResultMsg></soap:Body></soap:Envelope>";
    TNFeConsulta& c = nfe.WebServices().Consulta();
    c.SetNFeChave(kChave);
    // A status of 217 is an answer, not a failure of the exchange: Executar returns false without
    // throwing, and the fields of the reply are filled.
    EXPECT_FALSE(c.Executar());
    EXPECT_EQ(c.cStat, 217);
    // Compared as one exact string, so a change of attribute order, spacing or namespace placement
    // fails here. The XML declaration stands once, before the envelope, and the body follows
    // directly with no header element.
    EXPECT_EQ(enviado,
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><soap12:Envelope "
              "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
              "xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"><soap12:Body><nfeDadosMsg "
              "xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeConsultaProtocolo4\"><consSitNFe "
              "xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb><xServ>CONSULTAR</xServ>"
              "<chNFe>" +
                  kChave + "</chNFe></consSitNFe></nfeDadosMsg></soap12:Body></soap12:Envelope>");
    // The action is the namespace of the service followed by a slash and the method name.
    EXPECT_EQ(soapAction, "http://www.portalfiscal.inf.br/nfe/wsdl/NFeConsultaProtocolo4/nfeConsultaNF");
    EXPECT_EQ(nfe.Status(), stIdle);
    // The request is saved under the ped-sit suffix and the reply under sit, both named by the key
    // consulted.
    EXPECT_EQ(Arquivos(pasta.Path()), (std::vector<std::string>{kChave + "-ped-sit.xml", kChave + "-sit.xml"}));
}

TEST_F(DFeWebServiceTest, AReplyWithoutResultStillWritesTheReplyFileAndFails)
{
    REQUIRE_OFFICIAL_DATA();
    resposta = "<soap:Envelope><soap:Body><nfeResultMsg></nfeResultMsg></soap:Body></soap:Envelope>";
    TNFeConsulta& c = nfe.WebServices().Consulta();
    c.SetNFeChave(kChave);
    // The message carries the complete reply after the line break, so the text received can be
    // seen from the error alone.
    EXPECT_EQ(MessageOf([&] { c.Executar(); }), "Erro ao obter resposta do webservice.\r\n" + resposta);
    // The reply file exists although the call threw, so saving it must not depend on finding a
    // result in it.
    EXPECT_EQ(Arquivos(pasta.Path()), (std::vector<std::string>{kChave + "-ped-sit.xml", kChave + "-sit.xml"}));

    // A failed send writes no reply.
    std::filesystem::remove_all(pasta.Path());
    // Only the internal code is set; the reply and the HTTP status stay as the component passed
    // them in. A nonzero code alone has to be enough to fail the call.
    nfe.OnTransmit = [](const std::string&, const std::string&, const std::string&, const std::string&, std::string&,
                        int&, int& interno) { interno = 12029; };
    EXPECT_EQ(MessageOf([&] { c.Executar(); }), "Erro ao Transmitir");
    // The request file is there again after the folder was removed, so it is written even when the
    // transmission then fails.
    EXPECT_EQ(Arquivos(pasta.Path()), (std::vector<std::string>{kChave + "-ped-sit.xml"}));
}

TEST(DFeWebServiceResultado, TheResultElementIsFoundByItsWholeNameWithOrWithoutPrefix)
{
    struct Caso {
        std::string resposta, nome, esperado;
    };
    // In order: blanks around the content are trimmed, letter case is ignored, and a namespace
    // prefix is accepted. A longer name that merely begins with the wanted one, nfeResultMsgZip,
    // does not match. An empty element, a self-closed one and an empty reply all give an empty
    // string instead of an error.
    const std::vector<Caso> casos = {
        {"<a><nfeResultMsg xmlns=\"x\"> <r/> </nfeResultMsg></a>", "nfeResultMsg", "<r/>"},
        {"<a><NFERESULTMSG><r/></NFERESULTMSG></a>", "nfeResultMsg", "<r/>"},
        {"<s:a><s:nfeResultMsg><r/></s:nfeResultMsg></s:a>", "nfeResultMsg", "<r/>"},
        {"<a><nfeResultMsgZip>H4sI</nfeResultMsgZip></a>", "nfeResultMsg", ""},
        {"<a><nfeResultMsg></nfeResultMsg></a>", "nfeResultMsg", ""},
        {"<a><nfeResultMsg/></a>", "nfeResultMsg", ""},
        {"", "nfeResultMsg", ""},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(TDFeWebService::SeparaDadosResultado(c.resposta, c.nome), c.esperado) << c.resposta;
}

TEST(ProcDFe, JoinsADocumentAndItsProtocolOnlyWithBoth)
{
    // Starts with an XML declaration on purpose: the joined document must drop it, because a
    // declaration is not allowed inside another element.
    const std::string doc = "<?xml version=\"1.0\"?><NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe "
                            "Id=\"NFe" +
                            kChave + "\"/></NFe>";
    const std::string prot = "<protNFe versao=\"4.00\"><infProt><nProt>1</nProt></infProt></protNFe>";
    TProcDFe p("4.00", "NFe", "nfeProc", "xmlns=\"http://www.portalfiscal.inf.br/nfe\"");
    p.XML_DFe = doc;
    p.XML_prot = prot;
    EXPECT_EQ(p.GerarXML(), "<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><NFe "
                            "xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe Id=\"NFe" +
                                kChave + "\"/></NFe>" + prot + "</nfeProc>");
    // The copy is built with the same names but no texts, so equal output shows that Assign
    // carried over the document and the protocol.
    TProcDFe copia("4.00", "NFe", "nfeProc", "xmlns=\"http://www.portalfiscal.inf.br/nfe\"");
    copia.Assign(p);
    EXPECT_EQ(copia.GerarXML(), p.GerarXML());
    // With one half gone and no path to load it from, the result is empty and nothing is thrown.
    p.XML_prot.clear();
    EXPECT_EQ(p.GerarXML(), "");
}

TEST(ProcDFe, ACancelledConsultationReplyGivesTheProtocolOfItsCancellation)
{
    TTempFolder pasta;
    WriteFileBytes(pasta.File("nfe.xml"),
                   "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe Id=\"NFe" + kChave + "\"/></NFe>");
    // The two protocols differ in each value they share: the authorization has date A and number
    // 111, the cancellation B and 222. The output therefore shows which of them a field came from.
    WriteFileBytes(pasta.File("sit.xml"),
                   "<retConsSitNFe><tpAmb>2</tpAmb><verAplic>SP</verAplic><cStat>101</cStat><xMotivo>Cancelamento"
                   "</xMotivo><chNFe>" +
                       kChave +
                       "</chNFe><protNFe><infProt><dhRecbto>A</dhRecbto><nProt>111"
                       "</nProt><digVal>D</digVal></infProt></protNFe><retCancNFe><infCanc><dhRecbto>B</dhRecbto>"
                       "<nProt>222</nProt></infCanc></retCancNFe></retConsSitNFe>");
    TProcDFe p("4.00", "NFe", "nfeProc", "xmlns=\"http://www.portalfiscal.inf.br/nfe\"");
    p.PathDFe = pasta.File("nfe.xml");
    p.PathRetConsSitDFe = pasta.File("sit.xml");
    const std::string r = p.GerarXML();
    // The new protocol mixes both sources: date B and number 222 come from the cancellation,
    // digest D from the authorization, and status, reason and key from the head of the reply. Its
    // Id is ID followed by the number, here ID222.
    EXPECT_NE(r.find("<infProt Id=\"ID222\"><tpAmb>2</tpAmb><verAplic>SP</verAplic><chNFe>" + kChave +
                     "</chNFe><dhRecbto>B</dhRecbto><nProt>222</nProt><digVal>D</digVal><cStat>101</cStat>"
                     "<xMotivo>Cancelamento</xMotivo><cMsg></cMsg><xMsg></xMsg></infProt>"),
              std::string::npos)
        << r;
    // Emptied so that the next call depends on the paths, whatever the first call left in the
    // texts.
    p.XML_DFe.clear();
    p.XML_prot.clear();
    p.PathDFe = pasta.File("nada.xml");
    // A path that is given but leads to no file throws, unlike the missing half above, which only
    // gives an empty result.
    EXPECT_EQ(MessageOf([&] { p.GerarXML(); }), "Arquivo não encontrado");
}

// The fiscal web services are reached over TLS only: an address of the table
// that is plain HTTP is refused before anything is sent, with the service
// and the address named.
TEST_F(DFeWebServiceTest, AnEndpointThatIsNotHttpsIsRefusedBeforeSending)
{
    REQUIRE_OFFICIAL_DATA();
    const std::string url = "http://homologacao.nfe.fazenda.sp.gov.br/ws/nfeconsultaprotocolo4.asmx";
    // The same address goes into the sections of both models, so the test does not hang on which
    // of them the query looks up.
    WriteFileBytes(pasta.File("ZUZuNFeServicos.ini"), "[NFe_SP_H]\r\nNfeConsultaProtocolo_4.00=" + url +
                                                          "\r\n[NFCe_SP_H]\r\nNfeConsultaProtocolo_4.00=" + url +
                                                          "\r\n");
    nfe.Configuracoes().Arquivos().SetIniServicos(pasta.File("ZUZuNFeServicos.ini"));
    TNFeConsulta& c = nfe.WebServices().Consulta();
    c.SetNFeChave(kChave);
    const std::string erro = MessageOf([&] { c.Executar(); });
    // Searched for in parts because the message also names the service between them.
    EXPECT_NE(erro.find("não usa HTTPS e foi recusado: " + url), std::string::npos) << erro;
    EXPECT_NE(erro.find("O endereço do serviço T"), std::string::npos) << erro;
    EXPECT_EQ(enviado, "") << "nothing was sent";
}
