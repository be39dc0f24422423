// Enveloped XML-DSig made through the facade with the libxml2 signer,
// checked by xmlsec1 against the test CA and by VerificarAssinatura; schema
// validation of a signed NFC-e of the writer.

#include "platform/uFiles.h"
#include "platform/uProcess.h"
#include "platform/uSysUtils.h"
#include "platform/uXmlSchemaCache.h"

#include "nfe/webservices/ZUZuDFeSSL.h"

#include "tests/support/nfe/uNFeCorpus.h"
#include "tests/support/nfe/uPKITeste.h"
#include "tests/support/uTestSupport.h"

#include <chrono>
#include <gtest/gtest.h>

namespace {

const std::string kNsNFe = "http://www.portalfiscal.inf.br/nfe";
// The 44-digit access key. The documents below repeat it inside their Id attributes, and the
// expected reference URI is built from it.
const std::string kChave = "35251211222333000181650010000001231000001238";

// Holds a signer loaded from PFX bytes in memory and a temporary folder with the CA file that
// xmlsec1 needs as trust anchor. The members are built before the constructor body runs, so pasta
// is ready when the CA is written.
class DFeSSLXmlSign : public ::testing::Test {
protected:
    DFeSSLXmlSign()
    {
        const TCertificadoTeste& c = TPKITeste::Instancia().Empresa();
        ssl.SetSSLCryptLib(cryWinCrypt);
        ssl.SetSSLXmlSignLib(xsLibXml2);
        ssl.SetDadosPFX(c.Pfx);
        ssl.SetSenha(c.Senha);
        TPKITeste::Instancia().GravarCA(pasta.File("ca.pem"));
    }

    // xmlsec1's own verdict on a signed text, with the test CA trusted.
    bool VerificadoPorXmlSec(const std::string& xml, const std::string& infElement)
    {
        const std::string arquivo = pasta.File("assinado.xml");
        WriteFileBytes(arquivo, xml);
        // Without a DTD xmlsec1 does not know which attribute is an identifier, so --id-attr names
        // Id on the signed element; otherwise a reference such as "#NFe..." would not resolve. The
        // run is limited to 30 seconds.
        const TProcessResult r = RunProcess(
            {"xmlsec1", "--verify", "--id-attr:Id", infElement, "--trusted-pem", pasta.File("ca.pem"), arquivo}, "",
            std::chrono::seconds(30));
        // Kept only on failure, so that the checks can print what xmlsec1 said.
        if (r.exitCode != 0) ultimaSaida = r.output;
        return r.exitCode == 0;
    }

    std::string ultimaSaida;
    TTempFolder pasta;
    TDFeSSL ssl;
};

// Builds a small note by hand, without line breaks, because a line break would spoil the
// signature. It is enough for signing but is not meant to satisfy the official schema. declaracao
// is put in front as it is.
std::string NFe(const std::string& declaracao, bool supl, const std::string& texto = "PRODUTO TESTE")
{
    std::string x = declaracao + "<NFe xmlns=\"" + kNsNFe + "\"><infNFe Id=\"NFe" + kChave +
                    "\" versao=\"4.00\"><ide><cUF>35</cUF><natOp>VENDA</natOp></ide><det nItem=\"1\"><prod><xProd>" +
                    texto + "</xProd><vProd>10.00</vProd></prod></det></infNFe>";
    // The supplement is a sibling of infNFe, so it lies outside the signed element, yet the
    // signature must come after it.
    if (supl) x += "<infNFeSupl><qrCode><![CDATA[https://qr.teste/?p=" + kChave + "|2|2|1|ABC]]></qrCode></infNFeSupl>";
    return x + "</NFe>";
}

// A cancellation event. Its Id is "ID" followed by the event type 110111, the access key and the
// sequence number in two digits, matching the elements inside.
std::string Evento()
{
    return "<evento xmlns=\"" + kNsNFe + "\" versao=\"1.00\"><infEvento Id=\"ID110111" + kChave +
           "01\"><cOrgao>35</cOrgao><tpAmb>2</tpAmb><CNPJ>11222333000181</CNPJ><chNFe>" + kChave +
           "</chNFe><tpEvento>110111</tpEvento><nSeqEvento>1</nSeqEvento><detEvento versao=\"1.00\">"
           "<descEvento>Cancelamento</descEvento><xJust>Venda cancelada pelo cliente</xJust></detEvento>"
           "</infEvento></evento>";
}

// A request to void number 10. Its Id joins the values found in the elements: 35, 25, the CNPJ,
// 65, then series 001 and the first and last number in nine digits, 000000010 twice.
std::string Inutilizacao()
{
    return "<inutNFe xmlns=\"" + kNsNFe +
           "\" versao=\"4.00\"><infInut Id=\"ID35251122233300018165001000000010000000010\">"
           "<tpAmb>2</tpAmb><xServ>INUTILIZAR</xServ><cUF>35</cUF><ano>25</ano><CNPJ>11222333000181</CNPJ>"
           "<mod>65</mod><serie>1</serie><nNFIni>10</nNFIni><nNFFin>10</nNFFin>"
           "<xJust>Falha de sistema na emissao</xJust></infInut></inutNFe>";
}

// Counts occurrences by searching again one position after each match, so overlapping ones count
// too.
int Ocorrencias(const std::string& s, const std::string& sub)
{
    int n = 0;
    for (size_t p = s.find(sub); p != std::string::npos; p = s.find(sub, p + 1)) ++n;
    return n;
}

TEST_F(DFeSSLXmlSign, SignedDocumentsVerifyWithXmlSecAndTheSigner)
{
    // The cases differ in root and signed element and in the declaration: a utf-8 one is kept in
    // the result, while ISO-8859-1 is dropped and the result starts at the root element.
    struct Caso {
        const char* nome;
        std::string xml, doc, inf;
        std::string declaracaoSaida;  // the text the result starts with
    } casos[] = {
        {"NFe without declaration", NFe("", false), "NFe", "infNFe", "<NFe "},
        {"NFe with infNFeSupl", NFe("", true), "NFe", "infNFe", "<NFe "},
        {"NFe declared utf-8", NFe("<?xml version=\"1.0\" encoding=\"utf-8\"?>", true), "NFe", "infNFe",
         "<?xml version=\"1.0\" encoding=\"utf-8\"?><NFe "},
        {"NFe declared in another encoding", NFe("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", false), "NFe",
         "infNFe", "<NFe "},
        {"event", Evento(), "evento", "infEvento", "<evento "},
        {"voiding", Inutilizacao(), "inutNFe", "infInut", "<inutNFe "},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The second name is the document element that receives the signature, the third the inner
        // element whose Id it refers to.
        const std::string assinado = ssl.Assinar(c.xml, c.doc, c.inf);
        EXPECT_EQ(assinado.find('\r'), std::string::npos);
        EXPECT_EQ(assinado.find('\n'), std::string::npos);
        EXPECT_EQ(assinado.substr(0, c.declaracaoSaida.size()), c.declaracaoSaida);
        // The space in the searched text keeps SignatureValue and SignatureMethod out of the
        // count.
        EXPECT_EQ(Ocorrencias(assinado, "<Signature "), 1);
        // The signature is the last child of the document element.
        EXPECT_NE(assinado.find("</Signature></" + c.doc + ">"), std::string::npos);
        // An independent program checks first, so a mistake shared by the signer and its own
        // verification would still show.
        EXPECT_TRUE(VerificadoPorXmlSec(assinado, c.inf)) << ultimaSaida;
        std::string msg;
        EXPECT_TRUE(ssl.VerificarAssinatura(assinado, msg, c.inf)) << msg;

        // Signing the signed text again replaces the signature.
        const std::string outraVez = ssl.Assinar(assinado, c.doc, c.inf);
        // The old signature has to go: a second one would break the count.
        EXPECT_EQ(Ocorrencias(outraVez, "<Signature "), 1);
        EXPECT_TRUE(VerificadoPorXmlSec(outraVez, c.inf)) << ultimaSaida;
    }
    const std::string nfe = ssl.Assinar(NFe("", true), "NFe", "infNFe");
    // The reference is "#" followed by the Id of infNFe.
    EXPECT_NE(nfe.find("<Reference URI=\"#NFe" + kChave + "\">"), std::string::npos);
    // Pins the exact text: the signature directly after the supplement, and CanonicalizationMethod
    // written with a closing tag and not as a self-closed element.
    EXPECT_NE(nfe.find("</infNFeSupl><Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>"
                       "<CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\">"
                       "</CanonicalizationMethod>"),
              std::string::npos)
        << nfe;
}

TEST_F(DFeSSLXmlSign, OneChangedCharacterFailsBothCheckers)
{
    const std::string assinado = ssl.Assinar(NFe("", true), "NFe", "infNFe");
    std::string alterado = assinado;
    // Changes the product value, the first "10.00" in the text, which lies inside infNFe. The
    // document stays well formed, so only the digest can reveal the change.
    alterado.replace(alterado.find("10.00"), 5, "19.00");
    EXPECT_FALSE(VerificadoPorXmlSec(alterado, "infNFe"));
    std::string msg;
    EXPECT_FALSE(ssl.VerificarAssinatura(alterado, msg, "infNFe"));
    EXPECT_EQ(msg, "DigestValue não confere. Conteúdo de \"infNFe\" foi alterado");

    // A changed signature value fails the RSA check instead.
    std::string outraAssinatura = assinado;
    // "<SignatureValue>" has 16 characters, so adding 20 lands on the fifth character of the
    // Base64 value.
    const size_t p = outraAssinatura.find("<SignatureValue>") + 20;
    // Swaps to another Base64 letter, so that the value surely changes but still decodes. The
    // signed content is untouched and its digest matches, which leaves the RSA check to fail.
    outraAssinatura[p] = outraAssinatura[p] == 'A' ? 'B' : 'A';
    EXPECT_FALSE(ssl.VerificarAssinatura(outraAssinatura, msg, "infNFe"));
    EXPECT_FALSE(VerificadoPorXmlSec(outraAssinatura, "infNFe"));
}

TEST_F(DFeSSLXmlSign, ALineBreakInsideTheSignedTextIsDigestedAndThenRemoved)
{
    // The digest is computed while the line break is still in the product text, and the break is
    // then stripped from the result. The text no longer matches its digest, so both checkers
    // refuse it: content to be signed must carry no line breaks.
    const std::string assinado = ssl.Assinar(NFe("", false, "PRIMEIRA\r\nSEGUNDA"), "NFe", "infNFe");
    EXPECT_EQ(assinado.find('\r'), std::string::npos);
    EXPECT_EQ(assinado.find('\n'), std::string::npos);
    EXPECT_NE(assinado.find("PRIMEIRASEGUNDA"), std::string::npos);
    std::string msg;
    EXPECT_FALSE(ssl.VerificarAssinatura(assinado, msg, "infNFe"));
    EXPECT_FALSE(VerificadoPorXmlSec(assinado, "infNFe"));
}

TEST_F(DFeSSLXmlSign, DocumentsTheSignerRefusesOrSignsWhole)
{
    // The document element is looked up by name, and a name that is absent is an error.
    EXPECT_EQ(MessageOf([&] { ssl.Assinar(NFe("", false), "NFeX", "infNFe"); }), "Nenhum elemento encontrado");
    // The Id is found by searching the text for its quotes. This XML is malformed too, yet the
    // message is about the missing quote, so the search comes before the parsing.
    EXPECT_EQ(MessageOf([&] { ssl.Assinar("<NFe><infNFe Id=\"NFe123></infNFe></NFe>", "NFe", "infNFe"); }),
              "Não encontrei inicio do URI: aspas final");
    // The first 43 characters end inside the name of the parser function, so the test does not
    // depend on the rest of the name or on what follows it.
    EXPECT_EQ(MessageOf([&] { ssl.Assinar("<NFe><infNFe>", "NFe", "infNFe"); }).substr(0, 43),
              "Erro: Falha ao interpretar o XML \"xmlParseD");

    // Without an Id the whole document is signed (empty reference).
    const std::string inteiro = ssl.Assinar("<lote><item>1</item></lote>", "lote", "");
    EXPECT_NE(inteiro.find("<Reference URI=\"\">"), std::string::npos);
    // The empty reference points to the whole document, so the element named for --id-attr plays
    // no part here; "item" has no Id at all.
    EXPECT_TRUE(VerificadoPorXmlSec(inteiro, "item")) << ultimaSaida;
    std::string msg;
    EXPECT_TRUE(ssl.VerificarAssinatura(inteiro, msg, "")) << msg;
}

TEST_F(DFeSSLXmlSign, EntitiesAndExternalDTDsAreNotLoaded)
{
    const std::string segredo = pasta.File("segredo.txt");
    WriteFileBytes(segredo, "CONTEUDO-SECRETO");
    // Declares an entity that points to the file and puts it in place of the product text. A
    // parser that loaded it would copy the file's content into the signed document.
    const std::string xml = "<!DOCTYPE NFe [<!ENTITY x SYSTEM \"file://" + segredo + "\">]>" +
                            StringReplace(NFe("", false), "PRODUTO TESTE", "&x;");
    // Either refused or signed with the reference left unresolved: never the file's text.
    std::string assinado;
    (void)OutcomeOf([&] { assinado = ssl.Assinar(xml, "NFe", "infNFe"); });
    // The check also holds when signing was refused, since assinado is then still empty.
    EXPECT_EQ(assinado.find("CONTEUDO-SECRETO"), std::string::npos);
    std::string msg;
    // This text has no signature, so verification must fail, and its message must not reveal the
    // file's content either.
    EXPECT_FALSE(ssl.VerificarAssinatura(xml, msg, "infNFe"));
    EXPECT_EQ(msg.find("CONTEUDO-SECRETO"), std::string::npos);
}

TEST_F(DFeSSLXmlSign, ASignedNFCeOfTheWriterIsValidAgainstItsSchema)
{
    REQUIRE_OFFICIAL_DATA();
    TTerminalSaoPaulo terminal;
    TNFe nfe;
    auto writer = CriarWriterNFCe(nfe);
    PreencherNFCe(nfe, CenarioCorpus("nfce-normal"));
    // Set after PreencherNFCe, so that filling the note cannot overwrite them, and before
    // GerarXml, so that they reach the document.
    nfe.infNFeSupl.qrCode = "https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode?p=" + std::string(44, '3') +
                            "|2|2|1|0123456789ABCDEF0123456789ABCDEF01234567";
    nfe.infNFeSupl.urlChave = "https://www.homologacao.nfce.fazenda.sp.gov.br/NFCeConsultaPublica";
    writer->GerarXml();
    const std::string assinado = ssl.Assinar(writer->Document().Xml(), "NFe", "infNFe");

    // One document has to pass three separate checks: the schema, the signer's own verification
    // and xmlsec1.
    std::string msg;
    EXPECT_TRUE(ssl.Validar(assinado, ArquivoXsdNFe("nfe_v4.00.xsd"), msg)) << msg;
    EXPECT_TRUE(ssl.VerificarAssinatura(assinado, msg, "infNFe")) << msg;
    EXPECT_TRUE(VerificadoPorXmlSec(assinado, "infNFe")) << ultimaSaida;
    // Leaves the signed note and its CA in the artifact folder, so that the signature can be
    // checked again outside the test.
    ForceDirectories(ArtifactDir() + "nfe");
    WriteFileBytes(ArtifactDir() + "nfe/nfce-assinada.xml", assinado);
    TPKITeste::Instancia().GravarCA(ArtifactDir() + "nfe/nfce-assinada-ca.pem");

    // A violation answers false with libxml2's code after " --> ".
    const std::string invalido = StringReplace(assinado, "<mod>65</mod>", "<mod>66</mod>");
    EXPECT_FALSE(ssl.Validar(invalido, ArquivoXsdNFe("nfe_v4.00.xsd"), msg));
    EXPECT_EQ(msg.substr(0, 5), " --> ");
    // Reads the digits between the arrow and the next space: in " --> 1840 text" the space is at
    // 9, so four characters are taken from position 5. Text that is no number becomes 0 and fails.
    EXPECT_GT(StrToIntDef(msg.substr(5, msg.find(' ', 5) - 5), 0), 0) << msg;

    // A path that was not given and a file that does not exist have separate messages.
    EXPECT_EQ(MessageOf([&] { ssl.Validar(assinado, "", msg); }), "Arquivo de Schema não especificado");
    EXPECT_EQ(MessageOf([&] { ssl.Validar(assinado, pasta.File("x.xsd"), msg); }),
              "Arquivo \r\n" + pasta.File("x.xsd") + "\r\nNão encontrado");
}

// The schema is read at its first validation and kept: a faulty schema
// file answers its step's message at every validation (it is never kept),
// and once mended it is read once for all the validations that follow.
TEST_F(DFeSSLXmlSign, ASchemaIsReadOnceAndAFaultyOneFailsWithItsMessageEveryTime)
{
    const std::string xsd = pasta.File("nota.xsd");
    const std::string nota = NFe("", false);
    // The type xs:naoExiste is not defined, so the schema itself cannot be compiled.
    WriteFileBytes(xsd, "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" targetNamespace=\"" + kNsNFe +
                            "\"><xs:element name=\"NFe\" type=\"xs:naoExiste\"/></xs:schema>");
    std::string msg;
    // Twice, to show that the second validation fails with the same message and does not reuse a
    // broken result.
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(ssl.Validar(nota, xsd, msg));
        EXPECT_EQ(msg.find("Erro: Schema inválido --> "), 0u) << msg;
    }
    // The same path now holds a valid schema. xs:anyType accepts any content inside NFe, so the
    // note passes without further declarations.
    WriteFileBytes(xsd, "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" targetNamespace=\"" + kNsNFe +
                            "\"><xs:element name=\"NFe\" type=\"xs:anyType\"/></xs:schema>");
    // The counter also includes the schemas read earlier, so only the difference from this point
    // counts.
    const long lidos = XmlSchemaParseCount();
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(ssl.Validar(nota, xsd, msg)) << msg;
    // The schema declares no element with this name, so the document is at fault and not the
    // schema. The message therefore starts with the arrow and lacks the "Schema inválido" text.
    EXPECT_FALSE(ssl.Validar("<outro/>", xsd, msg));
    EXPECT_EQ(msg.substr(0, 5), " --> ");
    // Six validations since the mending, five accepted and one refused, must have cost a single
    // reading of the file.
    EXPECT_EQ(XmlSchemaParseCount() - lidos, 1);
}

}  // namespace
