// The voiding request: its identifier and body, the justification rules,
// the escaping of texts, the signed request against its schemas and
// xmlsec1, and the reading of replies and voided-range documents.

#include "platform/uFiles.h"
#include "platform/uProcess.h"
#include "platform/uSysUtils.h"

#include "nfe/webservices/ZUZuDFeSSL.h"
#include "nfe/webservices/ZUZuNFeInutilizacao.h"
#include "nfe/xml/ZUZuDFeException.h"

#include "tests/support/nfe/uNFeCorpus.h"
#include "tests/support/nfe/uPKITeste.h"
#include "tests/support/uTestSupport.h"

#include <chrono>
#include <gtest/gtest.h>

namespace {

// The expected texts below are compared exactly, so this must match the namespace the code under
// test writes.
const std::string kNs = "http://www.portalfiscal.inf.br/nfe";

// Fills a request for model 65, series 1, numbers 10 to 12; callers vary the state, year, document
// and justification. The identifier is left unset because GerarXML produces it. The CNPJ field
// takes a CPF as well, and which element is written is settled during generation.
TinutNFe Pedido(int cUF, int ano, const std::string& doc, const std::string& just = "Numero pulado pelo sistema")
{
    TinutNFe i;
    i.tpAmb = taHomologacao;
    i.cUF = cUF;
    i.ano = ano;
    i.CNPJ = doc;
    i.modelo = 65;
    i.serie = 1;
    i.nNFIni = 10;
    i.nNFFin = 12;
    i.xJust = just;
    i.Versao = "4.00";
    return i;
}

// Signs with TDFeSSL directly, without the component or any transport, using the test company's
// certificate. The CA file written here is what xmlsec1 trusts in the check below.
class Inutilizacao : public ::testing::Test {
protected:
    Inutilizacao()
    {
        const TCertificadoTeste& c = TPKITeste::Instancia().Empresa();
        ssl.SetSSLCryptLib(cryWinCrypt);
        ssl.SetSSLXmlSignLib(xsLibXml2);
        ssl.SetDadosPFX(c.Pfx);
        ssl.SetSenha(c.Senha);
        TPKITeste::Instancia().GravarCA(pasta.File("ca.pem"));
    }
    bool VerificadoPorXmlSec(const std::string& xml)
    {
        WriteFileBytes(pasta.File("inut.xml"), xml);
        const TProcessResult r = RunProcess({"xmlsec1", "--verify", "--id-attr:Id", "infInut", "--trusted-pem",
                                             pasta.File("ca.pem"), pasta.File("inut.xml")},
                                            "", std::chrono::seconds(30));
        // The tool's output is kept on failure so that the expectation calling this can stream it
        // as its message.
        if (r.exitCode != 0) saida = r.output;
        return r.exitCode == 0;
    }
    std::string saida;
    TTempFolder pasta;
    TDFeSSL ssl;
};

// Compares the whole generated text, so a change in element order, attributes or spacing fails
// here. No certificate is needed, which is why this test stands outside the fixture.
TEST(InutilizacaoPedido, IdentifierAndBody)
{
    // The year may come as 2025 or 25, and both give 25 in identifier and body. Eleven digits
    // count as a CPF with state 51: padded to 14 places in the identifier and written in a CPF
    // element. With state 35 the same digits stay unpadded and go into a CNPJ element.
    struct Caso {
        const char* nome;
        int cUF, ano;
        std::string doc, id, documento, anoCorpo;
    } casos[] = {
        {"CNPJ in state 35, 2025", 35, 2025, "11.222.333/0001-81",
         "ID"
         "35"
         "25"
         "11222333000181"
         "65"
         "001"
         "000000010"
         "000000012",
         "<CNPJ>11222333000181</CNPJ>", "<ano>25</ano>"},
        {"two-digit year", 35, 25, "11222333000181",
         "ID"
         "35"
         "25"
         "11222333000181"
         "65"
         "001"
         "000000010"
         "000000012",
         "<CNPJ>11222333000181</CNPJ>", "<ano>25</ano>"},
        {"CPF in state 51", 51, 2025, "123.456.789-09",
         "ID"
         "51"
         "25"
         "000"
         "12345678909"
         "65"
         "001"
         "000000010"
         "000000012",
         "<CPF>12345678909</CPF>", "<ano>25</ano>"},
        {"CPF elsewhere is no CPF", 35, 2025, "12345678909",
         "ID"
         "35"
         "25"
         "12345678909"
         "65"
         "001"
         "000000010"
         "000000012",
         "<CNPJ>12345678909</CNPJ>", "<ano>25</ano>"},
    };
    for (const Caso& c : casos) {
        TinutNFe i = Pedido(c.cUF, c.ano, c.doc);
        // The text must be generated before the identifier is read, since Pedido leaves it unset.
        const std::string xml = i.GerarXML();
        EXPECT_EQ(i.ID, c.id) << c.nome;
        EXPECT_EQ(xml, "<inutNFe xmlns=\"" + kNs + "\" versao=\"4.00\"><infInut Id=\"" + c.id +
                           "\"><tpAmb>2</tpAmb><xServ>INUTILIZAR</xServ><cUF>" + std::to_string(c.cUF) + "</cUF>" +
                           c.anoCorpo + c.documento +
                           "<mod>65</mod><serie>1</serie><nNFIni>10</nNFIni><nNFFin>12</nNFFin>"
                           "<xJust>Numero pulado pelo sistema</xJust></infInut></inutNFe>")
            << c.nome;
    }
}

// JustificativaInutilizacao either returns the trimmed text or throws; the rules are tried on it
// alone first, and the escaping on a generated body after that.
TEST(InutilizacaoPedido, JustificationRulesAndEscaping)
{
    // A text of spaces alone is treated as missing and not as too short, so it gets the first of
    // the two messages.
    EXPECT_EQ(OutcomeOf([] { JustificativaInutilizacao("   "); }),
              "Informar uma Justificativa para Inutilização de numeração da Nota Fiscal Eletronica");
    // With its outer spaces this text has 18 characters and would pass; trimmed it has 14.
    // Trimming must therefore come before counting.
    EXPECT_EQ(OutcomeOf([] { JustificativaInutilizacao("  Quatorze letra  "); }),
              "A Justificativa para Inutilização de numeração da Nota Fiscal Eletronica deve ter no minimo 15 "
              "caracteres");
    EXPECT_THROW(JustificativaInutilizacao(""), EZUZuDFeException);
    // Exactly 15 characters after trimming is accepted, and the returned text is the trimmed one.
    EXPECT_EQ(JustificativaInutilizacao("  Quinze letras!!  "), "Quinze letras!!");
    // Length is counted in characters and not in bytes. A byte count would also accept the next
    // text, whose 16 bytes hold just 14 characters.
    EXPECT_EQ(JustificativaInutilizacao("Numeração pulad"), "Numeração pulad");    // 15 characters, 17 bytes
    EXPECT_THROW(JustificativaInutilizacao("Numeração pula"), EZUZuDFeException);  // 14 characters, 16 bytes

    TinutNFe i = Pedido(35, 2025, "11222333000181", "Falha & erro <b>grave</b>");
    const std::string xml = i.GerarXML();
    // The justification is given as plain text and escaped during generation, so callers must not
    // escape it themselves or it would be escaped twice.
    EXPECT_NE(xml.find("<xJust>Falha &amp; erro &lt;b&gt;grave&lt;/b&gt;</xJust>"), std::string::npos) << xml;
}

TEST_F(Inutilizacao, TheSignedRequestIsValidAndVerifies)
{
    REQUIRE_OFFICIAL_DATA();
    // Each case names the schema it must satisfy, because the request with a CPF is checked
    // against the one for state 51.
    struct Caso {
        const char* nome;
        int cUF;
        std::string doc, just, xsd;
    } casos[] = {
        {"CNPJ", 35, "11222333000181", "Numero pulado pelo sistema", "inutNFe_v4.00.xsd"},
        {"CPF of state 51", 51, "12345678909", "Numero pulado pelo sistema", "MT_inutNFe_v4.00.xsd"},
        {"markup in the justification", 35, "11222333000181", "Falha & erro <b>grave</b> no PDV", "inutNFe_v4.00.xsd"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        TinutNFe i = Pedido(c.cUF, 2025, c.doc, c.just);
        // The arguments after the text name the document element and the element inside it that is
        // signed; the second is the name given to xmlsec1 as well.
        const std::string assinado = ssl.Assinar(i.GerarXML(), "inutNFe", "infInut");
        const auto erros = ErrosXsd(assinado, ArquivoXsdNFe(c.xsd));
        EXPECT_TRUE(erros.empty()) << erros[0] << "\n" << assinado;
        EXPECT_TRUE(VerificadoPorXmlSec(assinado)) << saida;
        TinutNFe lido;
        ASSERT_TRUE(lido.LerXMLFromString(assinado));
        // Reading undoes the escaping, so the markup case must come back exactly as it was passed
        // in and not in its escaped form.
        EXPECT_EQ(lido.xJust, c.just);
        EXPECT_EQ(lido.ID, i.ID);
        EXPECT_FALSE(lido.signature.SignatureValue.empty());
        // Lets the first case alone through: the second has state 51 and the third contains an
        // ampersand. All cases would write to the same file name, so without the condition the
        // last one would win.
        if (c.cUF == 35 && c.just.find('&') == std::string::npos) {
            ForceDirectories(ArtifactDir() + "nfe");
            WriteFileBytes(ArtifactDir() + "nfe/inutNFe.xml", assinado);
            TPKITeste::Instancia().GravarCA(ArtifactDir() + "nfe/inutNFe-ca.pem");
        }
    }
}

TEST_F(Inutilizacao, RepliesAndTheVoidedRangeDocument)
{
    TinutNFe i = Pedido(35, 2025, "11222333000181");
    // One signed request serves both replies, as the status does not enter into it.
    const std::string assinado = ssl.Assinar(i.GerarXML(), "inutNFe", "infInut");
    // Both statuses must lead to a readable reply and a complete document, so everything in the
    // loop is the same for 102 and 563.
    for (int cStat : {102, 563}) {
        SCOPED_TRACE(cStat);
        const std::string ret = "<retInutNFe xmlns=\"" + kNs +
                                "\" versao=\"4.00\"><infInut><tpAmb>2</tpAmb>"
                                "<verAplic>SIM-1.0</verAplic><cStat>" +
                                std::to_string(cStat) +
                                "</cStat><xMotivo>Inutilizacao de numero homologado</xMotivo><cUF>35</cUF>"
                                "<ano>25</ano><CNPJ>11222333000181</CNPJ><mod>65</mod><serie>1</serie>"
                                "<nNFIni>10</nNFIni><nNFFin>12</nNFFin><dhRecbto>2025-12-14T16:05:12-03:00"
                                "</dhRecbto><nProt>135250000000077</nProt></infInut></retInutNFe>";
        TRetInutNFe r;
        // LerXml parses the text held in XmlRetorno, so that field has to be filled first.
        r.XmlRetorno = ret;
        ASSERT_TRUE(r.LerXml());
        EXPECT_EQ(r.cStat, cStat);
        EXPECT_EQ(r.versao, "4.00");
        EXPECT_EQ(r.nProt, "135250000000077");
        EXPECT_EQ(r.CNPJ, "11222333000181");
        EXPECT_EQ(r.nNFFin, 12);
        // A date that was not read would leave nothing above zero; the exact moment is not
        // checked.
        EXPECT_GT(r.dhRecbto, 0);

        // The reply is passed with an XML declaration of its own. A declaration may stand just at
        // the start of a document, so it has to be removed when the two parts are joined.
        const std::string proc = MontarProcInutNFe("4.00", assinado, "<?xml version=\"1.0\"?>" + ret);
        // Searching backwards from position 0 can match at the start alone, which makes this a
        // test of the prefix: one declaration, then the wrapper, then the request at once.
        EXPECT_EQ(proc.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?><ProcInutNFe versao=\"4.00\" xmlns=\"" + kNs +
                                 "\"><inutNFe",
                             0),
                  0u)
            << proc;
        // Nothing may stand between request and reply, and so the declaration given with the reply
        // must be gone.
        EXPECT_NE(proc.find("</inutNFe><retInutNFe"), std::string::npos);
        TinutNFe lido;
        // The same type that reads a bare request also reads the joined document, and then fills
        // RetInutNFe from the reply part.
        ASSERT_TRUE(lido.LerXMLFromString(proc));
        EXPECT_EQ(lido.Versao, "4.00");
        EXPECT_EQ(lido.ID, i.ID);
        EXPECT_EQ(lido.RetInutNFe.cStat, cStat);
        // The reply has no justification element, so this value comes from the request in the same
        // document.
        EXPECT_EQ(lido.RetInutNFe.xJust, "Numero pulado pelo sistema");
        // The signature covers the request's infInut, so it must still verify with the wrapper
        // around it and the reply beside it.
        EXPECT_TRUE(VerificadoPorXmlSec(proc)) << saida;
    }

    // Missing, cut off or non-XML input is reported by a false result; an exception from these
    // calls would fail the test.
    TRetInutNFe vazio;
    EXPECT_FALSE(vazio.LerXml());
    vazio.XmlRetorno = "<retInutNFe><infInut>";
    EXPECT_FALSE(vazio.LerXml());
    TinutNFe ruim;
    EXPECT_FALSE(ruim.LerXMLFromString("isto nao e XML"));
}

}  // namespace
