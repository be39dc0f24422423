// The voiding service run through the component, its transport replaced by
// a scripted authority: the signed request it sends, the replies 102 and
// 563, the checks made before anything is sent.

#include "platform/uFiles.h"
#include "platform/uProcess.h"
#include "platform/uSysUtils.h"

#include "nfe/webservices/ZUZuNFe.h"
#include "nfe/xml/ZUZuDFeException.h"

#include "tests/support/nfe/uNFeCorpus.h"
#include "tests/support/nfe/uPKITeste.h"
#include "tests/support/uTestSupport.h"

#include <chrono>
#include <gtest/gtest.h>

namespace {

// Used for the scripted reply and for the expected SOAP action, which is this address plus the
// service path.
const std::string kNs = "http://www.portalfiscal.inf.br/nfe";

// Returns the text between the first a and the first b after it, without either marker; for
// "<x>7</x>" with "<x>" and "</x>" that is "7". The result is empty if a marker is missing, and
// also if the two stand side by side.
std::string Entre(const std::string& s, const std::string& a, const std::string& b)
{
    const size_t i = s.find(a);
    if (i == std::string::npos) return {};
    const size_t j = s.find(b, i + a.size());
    return j == std::string::npos ? std::string() : s.substr(i + a.size(), j - i - a.size());
}

// The component builds, signs and stores as usual, but what it would send goes to the OnTransmit
// handler set in the constructor. A test chooses the answer through cStat and xMotivo before
// calling Inutilizar, then reads what the handler recorded.
class InutilizacaoServico : public ::testing::Test {
protected:
    InutilizacaoServico()
    {
        const TCertificadoTeste& c = TPKITeste::Instancia().Empresa();
        auto& conf = nfe.Configuracoes();
        conf.Geral().SetSSLCryptLib(cryWinCrypt);
        conf.Geral().SetSSLXmlSignLib(xsLibXml2);
        conf.Geral().SetModeloDF(moNFCe);
        conf.Certificados().SetDadosPFX(c.Pfx);
        conf.Certificados().SetSenha(c.Senha);
        conf.WebServices().SetUF("SP");
        conf.WebServices().SetAmbiente(taHomologacao);
        conf.Arquivos().SetPathSalvar(pasta.File("docs"));
        conf.Arquivos().PathInu = pasta.File("inu");
        conf.Arquivos().SetPathSchemas(ExtractFilePath(ArquivoXsdNFe("inutNFe_v4.00.xsd")));
        TPKITeste::Instancia().GravarCA(pasta.File("ca.pem"));
        // The handler captures the fixture and not copies of its fields, so a status changed by a
        // test takes effect at the next send. Each send overwrites the recorded values, while
        // envios adds up.
        nfe.OnTransmit = [this](const std::string& dados, const std::string&, const std::string& acao,
                                const std::string&, std::string& resposta, int& http, int&) {
            ++envios;
            enviado = dados;
            soapAction = acao;
            // Entre drops both markers, so they are put back here. The first has no closing
            // bracket, which keeps the attributes of the opening tag in the cut text.
            const std::string pedido = "<inutNFe" + Entre(dados, "<inutNFe", "</inutNFe>") + "</inutNFe>";
            // The outgoing request is validated while it passes through; tests read erros after
            // the call returns.
            erros = ErrosXsd(pedido, ArquivoXsdNFe("inutNFe_v4.00.xsd"));
            http = 200;
            // Apart from status and reason the reply is fixed: CNPJ 11222333000181, series 1,
            // range 10 to 12. Tests should ask for that same range. The reason goes in unescaped,
            // so it must hold no markup.
            resposta = "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body>"
                       "<nfeResultMsg xmlns=\"" +
                       kNs +
                       "/wsdl/NFeInutilizacao4\"><retInutNFe versao=\"4.00\" "
                       "xmlns=\"" +
                       kNs + "\"><infInut><tpAmb>2</tpAmb><verAplic>SP_NFE_SIM</verAplic><cStat>" +
                       std::to_string(cStat) + "</cStat><xMotivo>" + xMotivo +
                       "</xMotivo><cUF>35</cUF><ano>25</ano><CNPJ>11222333000181</CNPJ><mod>65</mod><serie>1"
                       "</serie><nNFIni>10</nNFIni><nNFFin>12</nNFFin><dhRecbto>2025-12-14T16:05:12-03:00"
                       "</dhRecbto><nProt>135250000000077</nProt></infInut></retInutNFe></nfeResultMsg>"
                       "</soap:Body></soap:Envelope>";
        };
    }

    // The signed element is infInut both in the request and in the stored document, so its name is
    // fixed here.
    bool VerificadoPorXmlSec(const std::string& xml)
    {
        WriteFileBytes(pasta.File("x.xml"), xml);
        const TProcessResult r = RunProcess({"xmlsec1", "--verify", "--id-attr:Id", "infInut", "--trusted-pem",
                                             pasta.File("ca.pem"), pasta.File("x.xml")},
                                            "", std::chrono::seconds(30));
        return r.exitCode == 0;
    }

    TTempFolder pasta;
    TZUZuNFe nfe;
    // Counts the calls that reached the transport; a count of 0 is the proof that a check refused
    // the input beforehand.
    int envios = 0;
    int cStat = 102;
    std::string xMotivo = "Inutilizacao de numero homologado";
    std::string enviado, soapAction;
    std::vector<std::string> erros;
};

TEST_F(InutilizacaoServico, VoidsARangeAndKeepsTheDocument)
{
    REQUIRE_OFFICIAL_DATA();
    // The punctuation of the CNPJ and the outer spaces of the justification are there to be
    // removed: the identifier below holds 14 plain digits, and Justificativa returns the trimmed
    // text.
    ASSERT_TRUE(nfe.Inutilizar("11.222.333/0001-81", "  Numero pulado pelo sistema  ", 2025, 1, 10, 12));
    EXPECT_EQ(envios, 1);
    EXPECT_TRUE(erros.empty()) << erros[0];
    EXPECT_EQ(soapAction, kNs + "/wsdl/NFeInutilizacao4/nfeInutilizacaoNF");
    TNFeInutilizacao& s = nfe.WebServices().Inutilizacao();
    EXPECT_EQ(s.ID, "ID"
                    "35"
                    "25"
                    "11222333000181"
                    "65"
                    "001"
                    "000000010"
                    "000000012");
    // This protocol occurs just in the scripted reply, so finding it here shows that the reply was
    // read.
    EXPECT_EQ(s.Protocolo, "135250000000077");
    EXPECT_EQ(s.cStat, 102);
    EXPECT_EQ(s.Justificativa(), "Numero pulado pelo sistema");
    const auto errosProc = ErrosXsd(s.XML_ProcInutNFe, ArquivoXsdNFe("procInutNFe_v4.00.xsd"));
    EXPECT_TRUE(errosProc.empty()) << errosProc[0] << "\n" << s.XML_ProcInutNFe;
    EXPECT_TRUE(VerificadoPorXmlSec(s.XML_ProcInutNFe));
    // The file name is made of the 41 digits of the identifier, without its two letters, and a
    // suffix.
    EXPECT_EQ(ExtractFileName(s.NomeArquivo), "35251122233300018165001000000010000000012-procInutNFe.xml");
    // The document on disk must equal the one in memory byte for byte, since any change to the
    // signed part would break the signature.
    EXPECT_EQ(ReadFileBytes(s.NomeArquivo), s.XML_ProcInutNFe);
}

TEST_F(InutilizacaoServico, RefusalsAndChecksBeforeSending)
{
    REQUIRE_OFFICIAL_DATA();
    cStat = 563;
    xMotivo = "Rejeicao: Ja existe pedido de inutilizacao com a mesma faixa de inutilizacao";
    // The exception carries the authority's reason word for word, with nothing put before it.
    EXPECT_EQ(OutcomeOf([&] { nfe.Inutilizar("11222333000181", "Numero pulado pelo sistema", 2025, 1, 10, 12); }),
              xMotivo);
    EXPECT_FALSE(nfe.WebServices().Inutilizacao().XML_ProcInutNFe.empty());  // built all the same

    // The refusal above did reach the transport, so the counter starts again before the checks
    // that must send nothing.
    envios = 0;
    // The first CNPJ ends in 00 where the valid one ends in 81, so its check digits fail, and the
    // message shows it without punctuation. The second text has 14 characters, one below the
    // minimum. The third is blank and gets a message of its own.
    const struct {
        std::string cnpj, just, msg;
    } casos[] = {
        {"11.222.333/0001-00", "Numero pulado pelo sistema", "CNPJ: 11222333000100, inválido."},
        {"11222333000181", "Quatorze letra",
         "A Justificativa para Inutilização de numeração da Nota Fiscal Eletronica deve ter no minimo 15 caracteres"},
        {"11222333000181", " ", "Informar uma Justificativa para Inutilização de numeração da Nota Fiscal Eletronica"},
    };
    for (const auto& c : casos) EXPECT_EQ(OutcomeOf([&] { nfe.Inutilizar(c.cnpj, c.just, 2025, 1, 10, 12); }), c.msg);
    EXPECT_EQ(envios, 0);

    // A text with markup travels as text inside the signed request.
    cStat = 102;
    // The status had to go back to 102, as 563 would throw. The reason still holds the refusal
    // text, which shows that the status decides the outcome.
    ASSERT_TRUE(nfe.Inutilizar("11222333000181", "Falha & erro <b>grave</b> no PDV", 2025, 1, 10, 12));
    EXPECT_TRUE(erros.empty()) << erros[0];
    EXPECT_NE(enviado.find("<xJust>Falha &amp; erro &lt;b&gt;grave&lt;/b&gt; no PDV</xJust>"), std::string::npos);
    // Checked on the stored document, so the escaped text has passed through both signing and
    // wrapping.
    EXPECT_TRUE(VerificadoPorXmlSec(nfe.WebServices().Inutilizacao().XML_ProcInutNFe));
}

}  // namespace
