// This source is compiled on its own, not in a batch of its test program: its fixtures use types of its unnamed
// namespace that its tests, outside it, derive from. The HTTPS transport against the tax-authority simulator: what goes
// on the wire, and the WinHTTP numbers and message of every kind of failure.

#include "nfe/webservices/ZUZuDFeHttpWinHttp.h"
#include "nfe/webservices/ZUZuDFeSSL.h"

#include "tests/support/nfe/uPKITeste.h"
#include "tests/support/nfews/uSefazDeTeste.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Sent as one string without line breaks. The first test compares it byte for byte with the body
// the simulator received, so a transport that re-encodes or trims the text fails there.
const std::string kConsulta =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><soap12:Envelope xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
    "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\">"
    "<soap12:Body><nfeDadosMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeConsultaProtocolo4\">"
    "<consSitNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb>"
    "<xServ>CONSULTAR</xServ><chNFe>35261211222333000181650010000000011000000010</chNFe></consSitNFe>"
    "</nfeDadosMsg></soap12:Body></soap12:Envelope>";
// Passed without quotes; the transport is expected to add them in the SOAPAction header.
const std::string kAcao = "http://www.portalfiscal.inf.br/nfe/wsdl/NFeConsultaProtocolo4/nfeConsultaNF";

// Finds a local port nobody listens on: the socket is bound to get a port number and closed
// without listen, so a later connection to that port is refused.
int PortaFechada()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port field is still zero from the initialisation, which makes the system pick a free
    // port.
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t t = sizeof a;
    // Overwrites the address with the port actually assigned, in network byte order, hence the
    // ntohs below.
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &t);
    close(fd);
    return ntohs(a.sin_port);
}

// Turns a failed send into its message. Only EZUZuDFeException is caught, so another kind of
// exception still fails the test, and the marker returned on success cannot match the "Erro
// Interno" starts the tests expect.
std::string Falha(TDFeSSL& ssl, const std::string& url)
{
    try {
        ssl.Enviar(kConsulta, url, kAcao);
    } catch (const EZUZuDFeException& e) {
        return e.Message();
    }
    return "<no exception>";
}

// googletest builds a new fixture for each test, so settings changed on ssl do not reach the next
// one. sefaz is declared first and therefore outlives ssl.
class DFeHttpWinHttpTest : public ::testing::Test {
protected:
    TSefazDeTeste sefaz;
    TDFeSSL ssl;
    void SetUp() override { sefaz.Configurar(ssl, 3000); }
};

}  // namespace

TEST_F(DFeHttpWinHttpTest, PostsTheEnvelopeWithTheHeadersAndTheClientCertificate)
{
    // An ASSERT, because the checks below only mean something when this transport did the sending.
    ASSERT_EQ(ssl.SSLHttpClass().ClassName(), "TDFeHttpWinHttp");
    const std::string resposta = ssl.Enviar(kConsulta, sefaz.URL("NFeConsultaProtocolo4"), kAcao);
    EXPECT_EQ(ssl.HTTPResultCode(), 200);
    EXPECT_EQ(ssl.InternalErrorCode(), 0);
    EXPECT_NE(resposta.find("<cStat>217</cStat>"), std::string::npos) << resposta;

    const std::string req = sefaz.Sim().UltimaRequisicao();
    // rfind with position 0 can only match at the very start, so this is a "starts with" test that
    // does not scan the whole request.
    EXPECT_EQ(req.rfind("POST /homologacao/ws/NFeConsultaProtocolo4.asmx HTTP/1.1", 0), 0u) << req;
    EXPECT_NE(req.find("Content-Type: application/soap+xml; charset=utf-8; charset=utf-8\r\n"), std::string::npos)
        << req;
    EXPECT_NE(req.find("SOAPAction: \"" + kAcao + "\"\r\n"), std::string::npos) << req;
    EXPECT_NE(req.find("Accept-Charset: utf-8\r\n"), std::string::npos) << req;
    EXPECT_NE(req.find("Host: 127.0.0.1:" + std::to_string(sefaz.Sim().Porta())), std::string::npos) << req;
    EXPECT_EQ(sefaz.Sim().UltimoCorpo(), kConsulta);
}

TEST_F(DFeHttpWinHttpTest, EachTransportFailureCarriesItsWinHttpNumber)
{
    struct Caso {
        const char* nome;
        // A function rather than a string, so that the failure is set up when its turn comes in
        // the loop, after the reset, and not while the table is being built.
        std::function<std::string()> url;  // prepares the case and answers the address
        int interno;
        int http;
    };
    const std::vector<Caso> casos = {
        {"name not resolved", [] { return std::string("https://sefaz.kivo.invalid/ws/NFeConsultaProtocolo4.asmx"); },
         12007, 0},
        {"closed port", [] { return "https://127.0.0.1:" + std::to_string(PortaFechada()) + "/homologacao/ws/x.asmx"; },
         12029, 0},
        {"refused by the simulator",
         [&] {
             sefaz.Sim().DefinirFalha(TFalhaSefaz::RecusarConexao);
             return sefaz.URL("NFeConsultaProtocolo4");
         },
         12029, 0},
        {"held reply",
         [&] {
             // The reply is held for 2000 and the client waits 400, so the client gives up first;
             // with the 3000 passed to Configurar the reply would come in time.
             sefaz.Sim().DefinirFalha(TFalhaSefaz::SegurarResposta, 2000);
             ssl.TimeOut = 400;
             return sefaz.URL("NFeConsultaProtocolo4");
         },
         12002, 0},
        {"untrusted server",
         [&] {
             // Replaces the CA file set by Configurar, so the name resolves and the port answers
             // but the server's certificate is not accepted.
             TPKITeste::Instancia().GravarCA(::testing::TempDir() + "outra-ca.pem");
             ssl.ArquivoCA = ::testing::TempDir() + "outra-ca.pem";
             return sefaz.URL("NFeConsultaProtocolo4");
         },
         12045, 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        sefaz.Sim().DefinirFalha(TFalhaSefaz::Nenhuma);
        // Configured again for each case, because the cases share one ssl and some of them change
        // TimeOut or ArquivoCA.
        sefaz.Configurar(ssl, 3000);
        // Called once and kept: the message must repeat the exact address, and a second call could
        // give another closed port.
        const std::string url = c.url();
        const std::string m = Falha(ssl, url);
        // For the closed port this gives "Erro Interno: 12029", "Erro HTTP: 0", the address and
        // "Erro: 12029 - ". The description after the dash is not compared here.
        const std::string inicio = "Erro Interno: " + std::to_string(c.interno) +
                                   "\r\nErro HTTP: " + std::to_string(c.http) + "\r\nURL: " + url +
                                   "\r\nErro: " + std::to_string(c.interno) + " - ";
        EXPECT_EQ(m.substr(0, inicio.size()), inicio) << m;
        EXPECT_EQ(ssl.InternalErrorCode(), c.interno);
    }
    sefaz.Sim().DefinirFalha(TFalhaSefaz::Nenhuma);
}

TEST_F(DFeHttpWinHttpTest, TheDescriptionOfAKnownNumberIsItsTableText)
{
    sefaz.Sim().DefinirFalha(TFalhaSefaz::SegurarResposta, 1500);
    ssl.TimeOut = 300;
    const std::string m = Falha(ssl, sefaz.URL("NFeConsultaProtocolo4"));
    EXPECT_NE(m.find("\r\nErro: 12002 - TimeOut de Requisição\r\n"), std::string::npos) << m;
    // The description can be asked for without a request. Number 0 has no text of its own: it
    // gives an empty result, or the caller's text without a number when one is passed.
    EXPECT_EQ(DescricaoErroWinHttp(12007), "Erro: 12007 - O nome do servidor não pode ser resolvido");
    EXPECT_EQ(DescricaoErroWinHttp(0), "");
    EXPECT_EQ(DescricaoErroWinHttp(0, "falhou"), "Erro: falhou");
}

TEST_F(DFeHttpWinHttpTest, AStatus500FailsWithTheBodyLast)
{
    sefaz.Sim().DefinirFalha(TFalhaSefaz::Http500);
    const std::string m = Falha(ssl, sefaz.URL("NFeConsultaProtocolo4"));
    // The exchange itself completed, so the internal number is 0 and only the HTTP number tells
    // the failure.
    EXPECT_EQ(m.rfind("Erro Interno: 0\r\nErro HTTP: 500\r\n", 0), 0u) << m;
    const std::string fim = "</soap:Envelope>";
    // Guards the subtraction below: with a shorter message the unsigned difference would wrap
    // around and substr would throw.
    ASSERT_GE(m.size(), fim.size());
    EXPECT_EQ(m.substr(m.size() - fim.size()), fim) << m;
    EXPECT_NE(m.find("\r\n<?xml"), std::string::npos) << m;
}

TEST_F(DFeHttpWinHttpTest, WithoutAClientCertificateTheServerRefusesTheChannel)
{
    // A separate object, set up by hand, so that nothing Configurar gave to the fixture's ssl
    // takes part.
    TDFeSSL semCertificado;
    semCertificado.SetSSLHttpLib(httpWinHttp);
    semCertificado.UseCertificateHTTP = false;
    // The server's CA is still given, so the failure comes from the absent client certificate and
    // not from the client rejecting the server.
    semCertificado.ArquivoCA = sefaz.ArquivoCA();
    semCertificado.TimeOut = 3000;
    // The count must be the same afterwards: the channel fails before the simulator counts a
    // request.
    const int antes = sefaz.Sim().Requisicoes();
    const std::string m = Falha(semCertificado, sefaz.URL("NFeConsultaProtocolo4"));
    // Only the leading 12 is compared, so the test does not fix which WinHTTP number the refusal
    // gives.
    EXPECT_EQ(m.rfind("Erro Interno: 12", 0), 0u) << m;
    EXPECT_NE(m.find("Erro HTTP: 0"), std::string::npos) << m;
    EXPECT_EQ(sefaz.Sim().Requisicoes(), antes);
}
