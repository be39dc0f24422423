// The note list of the NF-e component: a note filled as the NFC-e issuer
// fills it is saved unsigned, generated, signed with the company
// certificate (checked by xmlsec1 against the test CA), given its QR code,
// validated against the official schema and saved under its key; stored
// notes load back in every form the program meets.

#include "platform/uEncoding.h"
#include "platform/uFiles.h"
#include "platform/uProcess.h"
#include "platform/uSysUtils.h"

#include "nfe/webservices/ZUZuNFe.h"

#include "tests/support/nfe/uNFeCorpus.h"
#include "tests/support/nfe/uPKITeste.h"
#include "tests/support/uTestSupport.h"

#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>

namespace {

// Is 38 characters long; the tests that compare the first 38 characters of a text with it rely on
// that.
const char* const kDeclaracao = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// Cuts a declaration that stands at the very start of the text, up to its closing mark. A text
// that starts otherwise, even with a byte-order mark, comes back unchanged.
std::string SemDeclaracao(const std::string& xml)
{
    const size_t p = xml.find("?>");
    return xml.compare(0, 5, "<?xml") == 0 ? xml.substr(p + 2) : xml;
}

// Fixture with a component that signs with the company's test certificate and keeps its files in a
// temporary folder. Its helpers hand a saved text to xmlsec1 and xmllint, so that the component's
// own verdicts can be compared with those of outside tools.
class NotasFiscais : public ::testing::Test {
protected:
    // The setup is in the constructor and not in SetUp because NotasFiscaisCarga signs notes in
    // its own constructor, which runs after this one but before SetUp would.
    NotasFiscais()
    {
        const TCertificadoTeste& c = TPKITeste::Instancia().Empresa();
        TConfiguracoesNFe& conf = nfe.Configuracoes();
        conf.Geral().SetSSLCryptLib(cryWinCrypt);
        conf.Geral().SetSSLXmlSignLib(xsLibXml2);
        conf.Geral().SetModeloDF(moNFCe);
        conf.Geral().SetIdCSC("000001");
        conf.Geral().SetCSC("ABCDEF0123456789");
        conf.Certificados().SetDadosPFX(c.Pfx);
        conf.Certificados().SetSenha(c.Senha);
        conf.Arquivos().SetPathSalvar(pasta.File("docs"));
        conf.Arquivos().SetPathSchemas(SharedDir() + "schemas/nfe/PL_010_V1.30/");
        conf.WebServices().SetUF("SP");
        TPKITeste::Instancia().GravarCA(pasta.File("ca.pem"));
    }

    // Notes of one scenario are filled alike, number and key included, so two of them sign to the
    // same text; several tests compare notes on that ground. The reference points into the list
    // and ends with Clear.
    NotaFiscal& NovaNota(const std::string& cenario = "nfce-normal")
    {
        NotaFiscal& n = nfe.NotasFiscais().Add();
        PreencherNFCe(n.NFe(), CenarioCorpus(cenario));
        return n;
    }

    // Returns OK or the tool's own output, so that a failed EXPECT_EQ shows what xmlsec1 said. It
    // relies on the ca.pem written by the constructor, and --id-attr names the attribute that the
    // signature's reference points to.
    std::string XmlSec(const std::string& arquivo)
    {
        const TProcessResult r = RunProcess(
            {"xmlsec1", "--verify", "--id-attr:Id", "infNFe", "--trusted-pem", pasta.File("ca.pem"), arquivo}, "",
            std::chrono::seconds(30));
        return r.exitCode == 0 ? "OK" : r.output;
    }

    std::string XmlLint(const std::string& arquivo, const std::string& schema)
    {
        const TProcessResult r = RunProcess(
            {"xmllint", "--noout", "--nonet", "--schema", SharedDir() + "schemas/nfe/PL_010_V1.30/" + schema, arquivo},
            "", std::chrono::seconds(60));
        return r.exitCode == 0 ? "OK" : r.output;
    }

    // The text signed by xmlsec1 with the company certificate in place of the
    // signature it carries: a note written under prefixes is signed as it
    // is written, prefixes and all. The key and the company's certificate
    // alone (not its chain) make the signature, as the schema wants one
    // certificate in it.
    std::string AssinadoPeloXmlSec(const std::string& xml)
    {
        // Matches the three elements whose contents belong to a finished signature, with or
        // without a prefix. The replacement keeps the opening tag alone:
        // <ds:DigestValue>abc</ds:DigestValue> becomes an empty element. What remains, algorithms
        // and reference included, is the template that xmlsec1 fills in.
        static const std::regex valores("(<(?:[A-Za-z]+:)?(DigestValue|SignatureValue|X509Certificate)>)[^<]*");
        const TCertificadoTeste& c = TPKITeste::Instancia().Empresa();
        WriteFileBytes(pasta.File("modelo.xml"), std::regex_replace(xml, valores, "$1"));
        WriteFileBytes(pasta.File("empresa.pem"), c.Pem);
        WriteFileBytes(pasta.File("empresa.crt"), c.CertPem);
        const TProcessResult r = RunProcess(
            {"xmlsec1", "--sign", "--privkey-pem", pasta.File("empresa.pem") + "," + pasta.File("empresa.crt"),
             "--id-attr:Id", "infNFe", "--output", pasta.File("assinado.xml"), pasta.File("modelo.xml")},
            "", std::chrono::seconds(30));
        EXPECT_EQ(r.exitCode, 0) << r.output;
        // The line end that xmlsec1 puts after the document would otherwise stay in a text that
        // the tests go on to cut and compare.
        return Trim(ReadFileBytes(pasta.File("assinado.xml")));
    }

    // The order of these members matters: the folder is built before the component and destroyed
    // after it, so the paths set in the constructor hold for the component's whole life.
    TTerminalSaoPaulo terminal;
    TTempFolder pasta;
    TZUZuNFe nfe;
};

TEST_F(NotasFiscais, ANoteIsSavedGeneratedSignedValidatedAndSavedUnderItsKey)
{
    REQUIRE_OFFICIAL_DATA();
    NotaFiscal& nota = NovaNota();
    const std::string rascunho = pasta.File("Ultima_NFCe/Ultima_NFCe9.XML");
    ASSERT_TRUE(nota.GravarXML("Ultima_NFCe9.XML", pasta.File("Ultima_NFCe")));
    EXPECT_EQ(nota.NomeArq(), rascunho);
    const std::string semAssinatura = ReadFileBytes(rascunho);
    EXPECT_EQ(semAssinatura.find("<Signature"), std::string::npos);

    // A new number changes the key: the file name follows it.
    nota.NFe().Ide.nNF = 4800;
    nfe.NotasFiscais().GerarNFe();
    const std::string chave = nota.NumID();
    ASSERT_EQ(chave.size(), 44u);
    // The new name keeps the folder of the draft, Ultima_NFCe, and does not move to the save
    // folder of the settings.
    const std::string assinado = pasta.File("Ultima_NFCe/") + chave + "-nfe.xml";
    EXPECT_EQ(nota.NomeArq(), assinado);
    EXPECT_EQ(nota.XMLOriginal().compare(0, 38, kDeclaracao), 0);
    EXPECT_TRUE(nota.XMLAssinado().empty() == false);  // reading it signs the note

    EXPECT_EQ(ReadFileBytes(rascunho), semAssinatura);
    const std::string xml = ReadFileBytes(assinado);
    EXPECT_EQ(xml, nota.XMLAssinado());
    EXPECT_EQ(nota.XMLOriginal(), nota.XMLAssinado());
    EXPECT_NE(xml.find("<Signature"), std::string::npos);
    EXPECT_NE(xml.find("<qrCode>"), std::string::npos);
    EXPECT_NE(xml.find("<urlChave>https://www.nfce.fazenda.sp.gov.br/NFCeConsultaPublica</urlChave>"),
              std::string::npos);
    // The values read back from the signature are the ones written.
    const TSignature& s = nota.NFe().signature;
    EXPECT_EQ(s.URI, "#NFe" + chave);
    EXPECT_NE(xml.find("<DigestValue>" + s.DigestValue + "</DigestValue>"), std::string::npos);
    EXPECT_NE(xml.find(s.SignatureValue), std::string::npos);
    EXPECT_FALSE(s.X509Certificate.empty());
    // After the key come the QR code's version, the environment and the token id 000001 without
    // its zeros.
    EXPECT_NE(nota.NFe().infNFeSupl.qrCode.find(chave + "|2|1|1|"), std::string::npos);

    EXPECT_NO_THROW(nfe.NotasFiscais().Validar());
    EXPECT_EQ(ErrosXsd(xml, ArquivoXsdNFe("nfe_v4.00.xsd")), std::vector<std::string>{});
    EXPECT_EQ(XmlSec(assinado), "OK");
    std::string erros;
    EXPECT_TRUE(nfe.NotasFiscais().VerificarAssinatura(erros)) << erros;

    ForceDirectories(ArtifactDir() + "nfe");
    WriteFileBytes(ArtifactDir() + "nfe/nfce-lista-assinada.xml", xml);
    TPKITeste::Instancia().GravarCA(ArtifactDir() + "nfe/nfce-lista-assinada-ca.pem");
}

// Signing writes the note as it stands: a note generated before and changed
// since signs exactly as one signed straight away, and signing again gives
// the same text.
TEST_F(NotasFiscais, SigningWritesTheNoteAsItStandsWhateverWasGeneratedBefore)
{
    // mudar is applied to two notes: direta before it has any text, gerada after GerarXML has
    // already written one. Equal signed texts then show that signing writes the tree anew and does
    // not reuse the earlier text.
    const struct {
        const char* caso;
        std::function<void(NotaFiscal&)> mudar;
    } casos[] = {
        {"nothing changed", [](NotaFiscal&) {}},
        {"an item's description", [](NotaFiscal& n) { n.NFe().Det.Items(0)->Prod.xProd = "PAO DE QUEIJO 1KG"; }},
        {"the number", [](NotaFiscal& n) { n.NFe().Ide.nNF += 7; }},
        {"the accents kept",
         [this](NotaFiscal& n) {
             // Changes a setting of the component as well as the note, since accents stay in the
             // text only with RetirarAcentos off. The loop therefore turns it on again before each
             // of the two notes.
             n.NFe().Det.Items(0)->Prod.xProd = "Pão de açúcar";
             nfe.Configuracoes().Geral().RetirarAcentos = false;
         }},
        {"the QR code already there", [](NotaFiscal& n) { n.NFe().infNFeSupl.qrCode = "https://antigo/?p=1"; }},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        nfe.Configuracoes().Geral().RetirarAcentos = true;
        nfe.NotasFiscais().Clear();
        NotaFiscal& direta = NovaNota();
        c.mudar(direta);
        direta.Assinar();
        const std::string esperado = direta.XMLAssinado();
        const std::string alertas = direta.Alertas();
        ASSERT_NE(esperado.find("<infNFeSupl><qrCode>"), std::string::npos);

        // The change made for direta may have switched this off; gerada must first be generated
        // with the usual setting and meet the change afterwards.
        nfe.Configuracoes().Geral().RetirarAcentos = true;
        // direta is read again below, so the list must keep a note in its place when another is
        // added.
        NotaFiscal& gerada = NovaNota();
        gerada.GerarXML();
        c.mudar(gerada);
        gerada.Assinar();
        EXPECT_EQ(gerada.XMLAssinado(), esperado);
        EXPECT_EQ(gerada.XMLOriginal(), esperado);
        EXPECT_EQ(gerada.Alertas(), alertas);

        gerada.Assinar();
        EXPECT_EQ(gerada.XMLAssinado(), esperado);
        EXPECT_EQ(gerada.NFe().signature.DigestValue, direta.NFe().signature.DigestValue);
        EXPECT_EQ(gerada.NFe().signature.URI, "#" + gerada.NFe().infNFe.ID);
    }
}

// A note signed again after a change signs what it now holds: the same
// text as a note that had the change before its first signing, verifying.
// Unchanged, it keeps the text it had.
TEST_F(NotasFiscais, SigningAgainSignsWhatTheNoteNowHolds)
{
    const TCertificadoTeste& empresa = TPKITeste::Instancia().Empresa();
    const struct {
        const char* caso;
        std::function<void(NotaFiscal&)> mudar;
        bool mesmoTexto;  // signing restores what the change touched
    } casos[] = {
        {"nothing changed", [](NotaFiscal&) {}, true},
        {"an item's description", [](NotaFiscal& n) { n.NFe().Det.Items(0)->Prod.xProd = "PAO DE QUEIJO 1KG"; }, false},
        {"the number, so the key", [](NotaFiscal& n) { n.NFe().Ide.nNF += 7; }, false},
        {"the digest value in the tree", [](NotaFiscal& n) { n.NFe().signature.DigestValue = "AAAA"; }, true},
        {"the QR code in the tree", [](NotaFiscal& n) { n.NFe().infNFeSupl.qrCode = "https://antigo/?p=1"; }, true},
        {"the accents kept",
         [this](NotaFiscal& n) {
             n.NFe().Det.Items(0)->Prod.xProd = "Pão de açúcar";
             nfe.Configuracoes().Geral().RetirarAcentos = false;
         },
         false},
        {"the CSC token", [this](NotaFiscal&) { nfe.Configuracoes().Geral().SetCSC("FEDCBA9876543210"); }, false},
        // The layout's signature is RSA-SHA1 (the text is written with it
        // whatever the digest), so this text does not verify.
        {"the digest algorithm", [this](NotaFiscal&) { nfe.SSL().SSLDgst = dgstSHA256; }, false},
        {"another certificate of the company",
         [this](NotaFiscal&) {
             // Belongs to the same company, so the check of the issuer's CNPJ lets it sign, but
             // the certificate and the signature value in the text differ.
             const TCertificadoTeste& outro = TPKITeste::Instancia().SoSAN();
             nfe.Configuracoes().Certificados().SetDadosPFX(outro.Pfx);
             nfe.Configuracoes().Certificados().SetSenha(outro.Senha);
         },
         false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        // Puts back each setting that some case changes: accents, token, digest and certificate. A
        // new case that changes another setting needs its own line here, or the change leaks into
        // the cases after it.
        nfe.NotasFiscais().Clear();
        nfe.Configuracoes().Geral().RetirarAcentos = true;
        nfe.Configuracoes().Geral().SetCSC("ABCDEF0123456789");
        nfe.SSL().SSLDgst = dgstSHA1;
        nfe.Configuracoes().Certificados().SetDadosPFX(empresa.Pfx);
        nfe.Configuracoes().Certificados().SetSenha(empresa.Senha);
        NotaFiscal& n = NovaNota();
        n.Assinar();
        const std::string primeiro = n.XMLAssinado();

        c.mudar(n);
        n.Assinar();
        // The same scenario, changed before its first signing. mudar thus runs twice and must come
        // out the same on both notes: the number goes up by 7 on each, while a setting is given
        // the value it already has.
        NotaFiscal& direta = NovaNota();
        c.mudar(direta);
        direta.Assinar();
        EXPECT_EQ(n.XMLAssinado(), direta.XMLAssinado());
        EXPECT_EQ(n.XMLOriginal(), n.XMLAssinado());
        EXPECT_EQ(n.NFe().signature.DigestValue, direta.NFe().signature.DigestValue);
        EXPECT_EQ(n.NFe().infNFeSupl.qrCode, direta.NFe().infNFeSupl.qrCode);
        // Signing computes the digest and the QR code again, so the values planted in the tree
        // vanish and the first text returns; a changed number or token must give another text.
        EXPECT_EQ(n.XMLAssinado() == primeiro, c.mesmoTexto);
        if (nfe.SSL().SSLDgst == dgstSHA1) {
            EXPECT_TRUE(n.VerificarAssinatura()) << n.ErroValidacao();
        }
    }

    // Signed again unchanged, the note's file is written again only when it
    // no longer holds what the note wrote into it.
    {
        // Runs with the settings the last case left, its certificate included; the texts in this
        // block are compared only with one another.
        nfe.NotasFiscais().Clear();
        NotaFiscal& n = NovaNota();
        n.SetNomeArq(pasta.File("docs/assinada-nfe.xml"));
        n.Assinar();
        const std::string arquivo = n.NomeArq();
        const std::string texto = ReadFileBytes(arquivo);
        ASSERT_EQ(texto, n.XMLAssinado());
        n.Assinar();
        EXPECT_EQ(ReadFileBytes(arquivo), texto);
        // First a missing file, then one with other contents: in both states signing the unchanged
        // note must restore its text.
        DeleteFile(arquivo);
        n.Assinar();
        EXPECT_EQ(ReadFileBytes(arquivo), texto);
        WriteFileBytes(arquivo, "<outra/>");
        n.Assinar();
        EXPECT_EQ(ReadFileBytes(arquivo), texto);
        n.NFe().InfAdic.infCpl = "MUDOU";
        n.Assinar();
        EXPECT_EQ(ReadFileBytes(arquivo), n.XMLAssinado());
        EXPECT_NE(n.XMLAssinado(), texto);
    }

    // The signed text replaced by hand is signed anew from the tree.
    nfe.NotasFiscais().Clear();
    nfe.SSL().SSLDgst = dgstSHA1;
    nfe.Configuracoes().Certificados().SetDadosPFX(empresa.Pfx);
    nfe.Configuracoes().Certificados().SetSenha(empresa.Senha);
    NotaFiscal& mexida = NovaNota();
    mexida.Assinar();
    const std::string assinado = mexida.XMLAssinado();
    // Puts a 1 before the total in the signed text alone, so 10.00 would read 110.00. The tree
    // keeps the true value, and signing from it brings the first text back.
    mexida.SetXMLAssinado(StringReplace(assinado, "<vNF>", "<vNF>1"));
    mexida.Assinar();
    EXPECT_EQ(mexida.XMLAssinado(), assinado);
    EXPECT_TRUE(mexida.VerificarAssinatura()) << mexida.ErroValidacao();
}

// No file name is set, so the folder comes from PathSalvar and the name from the key. The scenario
// is an offline one, which changes the QR code: after the environment comes the day, 14, where an
// online note has its token id.
TEST_F(NotasFiscais, SigningWithoutAFileNameWritesIntoTheSaveFolder)
{
    REQUIRE_OFFICIAL_DATA();
    NotaFiscal& nota = NovaNota("nfce-contingencia-pix");
    nota.Assinar();
    const std::string arquivo = pasta.File("docs/") + nota.NumID() + "-nfe.xml";
    EXPECT_EQ(ReadFileBytes(arquivo), nota.XMLAssinado());
    EXPECT_EQ(XmlSec(arquivo), "OK");
    // Offline: day, total and digest in the QR code.
    EXPECT_NE(nota.NFe().infNFeSupl.qrCode.find("|2|1|14|"), std::string::npos);
    EXPECT_NO_THROW(nota.Validar());

    // Generating again keeps the signature valid.
    nota.GerarXML();
    EXPECT_EQ(nota.XMLAssinado(), nota.XMLOriginal());
    EXPECT_TRUE(nota.VerificarAssinatura()) << nota.ErroValidacao();
}

TEST_F(NotasFiscais, ANewNoteCarriesTheDefaults)
{
    // A component without settings of its own shows the built-in defaults, model 55 among them;
    // the fixture's component is set to NFC-e and gives 65 below.
    TZUZuNFe padrao;
    const TNFe& n = padrao.NotasFiscais().Add().NFe();
    EXPECT_EQ(n.Ide.modelo, 55);
    EXPECT_DOUBLE_EQ(n.infNFe.Versao, 4.00);
    EXPECT_EQ(n.Ide.verProc, "ZUZuNFe");
    EXPECT_EQ(n.Ide.tpNF, tnSaida);
    EXPECT_EQ(n.Ide.tpAmb, taHomologacao);
    EXPECT_EQ(n.Emit.EnderEmit.nro, "SEM NUMERO");
    EXPECT_EQ(n.Emit.EnderEmit.cPais, 1058);
    EXPECT_EQ(n.Dest.EnderDest.cPais, 1058);
    EXPECT_EQ(n.Emit.EnderEmit.xPais, "BRASIL");
    EXPECT_EQ(n.Dest.EnderDest.xPais, "BRASIL");

    // The form of issue and the environment of a new note come from the settings as they stand
    // when it is added, so they are changed first.
    nfe.Configuracoes().Geral().SetFormaEmissao(teOffLine);
    nfe.Configuracoes().WebServices().SetAmbiente(taProducao);
    const TNFe& m = nfe.NotasFiscais().Add().NFe();
    EXPECT_EQ(m.Ide.modelo, 65);
    EXPECT_EQ(m.Ide.tpEmis, teOffLine);
    EXPECT_EQ(m.Ide.tpAmb, taProducao);

    NotaFiscal& g = NovaNota();
    g.GerarXML();
    EXPECT_EQ(g.XMLOriginal().compare(0, 38, kDeclaracao), 0);
    EXPECT_TRUE(g.XMLAssinado().empty() == false);
}

TEST_F(NotasFiscais, RefusalsAndFailedChecks)
{
    REQUIRE_OFFICIAL_DATA();
    TZUZuDFe base;
    EXPECT_EQ(MessageOf([&] { TNotasFiscais lista(&base); }), "AOwner deve ser do tipo TZUZuNFe");
    EXPECT_EQ(MessageOf([&] { nfe.NotasFiscais().GetItem(0); }), "List index out of bounds (0)");
    std::string erros;
    EXPECT_FALSE(nfe.NotasFiscais().VerificarAssinatura(erros));
    EXPECT_EQ(erros, "Nenhuma NFCe carregada");

    NotaFiscal& semChave = nfe.NotasFiscais().Add();
    EXPECT_EQ(MessageOf([&] { semChave.CalcularNomeArquivoCompleto(); }), "ID Inválido. Impossível Salvar XML");

    // Another company's note is not signed.
    NotaFiscal& outra = NovaNota();
    // The issuer's CNPJ is compared with the certificate's before signing; the refusal must leave
    // no digest in the tree and no file in the save folder.
    outra.NFe().Emit.CNPJCPF = "11444777000161";
    EXPECT_EQ(MessageOf([&] { outra.Assinar(); }), "O CNPJ do Documento é diferente do CNPJ do Certificado Digital");
    EXPECT_EQ(outra.NFe().signature.DigestValue, "");
    EXPECT_FALSE(FileExists(pasta.File("docs/") + outra.NumID() + "-nfe.xml"));

    // A note the schema refuses: the alerts and the validator's text.
    NotaFiscal& ruim = NovaNota();
    ruim.NFe().Emit.xNome = "";
    ruim.Assinar();
    const std::string msg = MessageOf([&] { ruim.Validar(); });
    // The short text is the note's number and its alerts; the full one adds the validator's own
    // message after a line break. Validar raises the full one while ExibirErroSchema is on, as it
    // is by default, and the short one once it is off.
    const std::string curta =
        "Falha na validação dos dados da nota: " + IntToStr(ruim.NFe().Ide.nNF) + "\r\n" + ruim.Alertas();
    EXPECT_FALSE(ruim.Alertas().empty());
    EXPECT_EQ(ruim.ErroValidacao(), curta);
    EXPECT_EQ(msg, ruim.ErroValidacaoCompleto());
    // The 2 are the CR and LF between the two parts, so the validator's text must hold at least
    // one character.
    EXPECT_GT(msg.size(), curta.size() + 2);
    EXPECT_NE(msg.find("xNome"), std::string::npos);
    nfe.Configuracoes().Geral().ExibirErroSchema = false;
    EXPECT_EQ(MessageOf([&] { ruim.Validar(); }), curta);

    NotaFiscal& estranha = nfe.NotasFiscais().Add();
    estranha.SetXMLAssinado("<outra/>");
    MessageOf([&] { estranha.Validar(); });
    EXPECT_EQ(estranha.ErroValidacaoCompleto(), estranha.ErroValidacao() + "\r\nNFe não encontrada no XML");
    EXPECT_FALSE(estranha.VerificarAssinatura());

    // A signed note changed afterwards fails the signature check.
    NotaFiscal& mexida = NovaNota();
    mexida.Assinar();
    // The tree is not signed again after this edit: VerificarAssinatura judges the signed text as
    // it is, while Assinar would have replaced it.
    mexida.SetXMLAssinado(StringReplace(mexida.XMLAssinado(), "<vNF>", "<vNF>1"));
    EXPECT_FALSE(mexida.VerificarAssinatura());
    EXPECT_EQ(mexida.ErroValidacao().rfind(
                  "Falha na validação da assinatura da nota: " + IntToStr(mexida.NFe().Ide.nNF) + "\r\n", 0),
              0u);

    // An empty schema folder is reported as such and not as an invalid note. The path stays set
    // for the rest of the test, so no check that needs the schemas may follow.
    TTempFolder vazia;
    nfe.Configuracoes().Arquivos().SetPathSchemas(vazia.Path());
    EXPECT_EQ(MessageOf([&] { mexida.Validar(); }),
              "Nenhum arquivo de Schema encontrado na pasta: \r\n" + vazia.Path());
}

TEST_F(NotasFiscais, FileNamesAndTheTextExport)
{
    NotaFiscal& nota = NovaNota();
    nota.GerarXML();
    const std::string chave = nota.NumID();
    // Three rules: a bare name goes into the folder given; a name with its own path keeps it and
    // the folder is ignored; with neither, the folder is PathSalvar and the name is the key plus
    // -nfe.xml.
    EXPECT_EQ(nota.CalcularNomeArquivoCompleto("x.xml", pasta.File("a")), pasta.File("a/x.xml"));
    EXPECT_EQ(nota.CalcularNomeArquivoCompleto(pasta.File("b/y.xml"), pasta.File("a")), pasta.File("b/y.xml"));
    EXPECT_EQ(nota.CalcularNomeArquivoCompleto(), pasta.File("docs/") + chave + "-nfe.xml");

    // The stream already holds other text; after saving, its whole contents must be the XML, with
    // nothing of the old left.
    std::stringstream s("antigo conteudo muito mais longo que o xml? nao");
    EXPECT_TRUE(nota.GravarStream(s));
    EXPECT_EQ(s.str(), nota.XMLOriginal());

    // A blank second note, so that the header counts 2; the notes themselves add no text to the
    // export.
    nfe.NotasFiscais().Add();
    EXPECT_TRUE(nfe.NotasFiscais().GravarTXT());
    EXPECT_EQ(ReadFileBytes(pasta.File("docs/NFe.TXT")), "NOTA FISCAL|2\r\n");
    EXPECT_EQ(nota.GerarTXT(), "");
}

// Prepares stored texts for the loading tests: two notes signed by the component and an authorised
// document made by the corpus writer. The constructor copies texts and keys out of the notes
// before it clears the list, so each test starts with an empty list and copies that no longer
// depend on it.
class NotasFiscaisCarga : public NotasFiscais {
protected:
    NotasFiscaisCarga()
    {
        NotaFiscal& a = NovaNota();
        a.Assinar();
        NotaFiscal& b = NovaNota("nfce-contingencia-pix");
        b.Assinar();
        primeira = SemDeclaracao(a.XMLAssinado());
        segunda = SemDeclaracao(b.XMLAssinado());
        chaves = {a.NumID(), b.NumID()};
        TNFe autorizada;
        auto writer = CriarWriterNFCe(autorizada);
        proc = GerarNFCeAssinada(autorizada, *writer, CenarioCorpus("nfce-autorizada"));
        chaveProc = autorizada.infNFe.ID.substr(3);
        nfe.NotasFiscais().Clear();
    }
    // None of the three texts carries an XML declaration, so tests can join them or put their own
    // in front. chaves holds the keys in the order of primeira and segunda.
    std::string primeira, segunda, proc, chaveProc;
    std::vector<std::string> chaves;
};

TEST_F(NotasFiscaisCarga, LoadingTable)
{
    // The inserted name breaks the note's digest, which loading does not check. Accented letters
    // are needed here because plain ASCII reads the same in both encodings.
    std::string ansi = StringReplace(primeira, "<xFant>", "<xFant>PADARIA SÃO JOÃO ", 0);
    ansi = Utf8ToAnsi("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + ansi);
    struct TCaso {
        const char* nome;
        std::string texto;
        std::vector<std::string> chaves;
        int cStat;
    };
    // The expected cStat comes from the protocol in the text: 100 for the two envelopes that have
    // one, 0 for the rest.
    const TCaso casos[] = {
        {"bare NFe", primeira, {chaves[0]}, 0},
        {"nfeProc", proc, {chaveProc}, 100},
        {"procNFe", StringReplace(proc, "nfeProc", "procNFe"), {chaveProc}, 100},
        {"two notes in one text", primeira + "\r\n" + segunda, chaves, 0},
        {"byte-order mark and declaration", "\xEF\xBB\xBF" + std::string(kDeclaracao) + primeira, {chaves[0]}, 0},
        {"two prefixed notes", ComPrefixo(primeira, "nfe") + ComPrefixo(segunda, "n"), chaves, 0},
        {"a prefixed batch of two notes",
         ComPrefixo("<enviNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><idLote>1</idLote>" + primeira + segunda +
                        "</enviNFe>",
                    "nfe"),
         chaves, 0},
        {"notes among comments, CDATA and instructions",
         "<!-- <NFe>não é nota</NFe> --><?pi <NFe></NFe>?>" + primeira + "<![CDATA[<NFe></NFe>]]>" + segunda, chaves,
         0},
        {"ANSI text", ansi, {chaves[0]}, 0},
    };
    for (const TCaso& c : casos) {
        SCOPED_TRACE(c.nome);
        TNotasFiscais& lista = nfe.NotasFiscais();
        lista.Clear();
        // With false the text is kept as it was read; with true, tested further down, it is
        // written again from the tree.
        ASSERT_TRUE(lista.LoadFromString(c.texto, false));
        ASSERT_EQ(lista.Count(), int(c.chaves.size()));
        for (int i = 0; i < lista.Count(); ++i) {
            EXPECT_EQ(lista[i].NumID(), c.chaves[size_t(i)]);
            EXPECT_EQ(lista[i].cStat(), c.cStat);
            EXPECT_EQ(lista[i].Confirmada(), c.cStat == 100);
            EXPECT_EQ(lista[i].XMLOriginal().compare(0, 38, kDeclaracao), 0);
        }
    }
    // Reads what the last case left loaded, so the ANSI text must stay last in the table.
    EXPECT_EQ(nfe.NotasFiscais()[0].NFe().Emit.xFant.rfind("PADARIA SÃO JOÃO", 0), 0u);

    // A byte-order mark changes nothing in what is kept.
    nfe.NotasFiscais().Clear();
    // Loading adds to the list, so the two forms stand side by side as notes 0 and 1.
    nfe.NotasFiscais().LoadFromString(primeira, false);
    nfe.NotasFiscais().LoadFromString("\xEF\xBB\xBF" + std::string(kDeclaracao) + primeira, false);
    EXPECT_EQ(nfe.NotasFiscais()[0].XMLOriginal(), nfe.NotasFiscais()[1].XMLOriginal());

    // Nothing to load.
    for (const char* nada : {"<nfeProc/>", "<NFe/>",
                             "<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\"><protNFe/>"
                             "</nfeProc>",
                             "<outro>NFe</outro>"}) {
        nfe.NotasFiscais().Clear();
        // A text without a usable note is no error: the result is false and the list stays empty.
        EXPECT_FALSE(nfe.NotasFiscais().LoadFromString(nada, false)) << nada;
        EXPECT_EQ(nfe.NotasFiscais().Count(), 0);
    }

    // A broken second note raises the reader's error; the first stays.
    const std::string msg =
        MessageOf([&] { nfe.NotasFiscais().LoadFromString(primeira + "<NFe><infNFe Id=\"NFe1\"><ide></NFe>", false); });
    EXPECT_FALSE(msg.empty());
    // Two, because the broken note was already in the list when the reader failed.
    ASSERT_EQ(nfe.NotasFiscais().Count(), 2);
    EXPECT_EQ(nfe.NotasFiscais()[0].NumID(), chaves[0]);

    // An element of a note's name that is no NF-e element is named, once the
    // notes before it are loaded.
    const struct {
        std::string texto;
        const char* mensagem;
    } estranhos[] = {
        {"<x:NFe xmlns:x=\"urn:outro\"><x:infNFe/></x:NFe>",
         "O elemento \"x:NFe\" pertence ao namespace \"urn:outro\" e não ao da NF-e "
         "(\"http://www.portalfiscal.inf.br/nfe\")."},
        {"<x:nfeProc><x:NFe/></x:nfeProc>", "O prefixo \"x\" do elemento \"x:nfeProc\" não foi declarado."},
    };
    for (const auto& e : estranhos) {
        nfe.NotasFiscais().Clear();
        EXPECT_EQ(MessageOf([&] { nfe.NotasFiscais().LoadFromString(primeira + e.texto, false); }), e.mensagem);
        // One here: the foreign element is refused before a note is added for it, unlike the
        // broken note above.
        ASSERT_EQ(nfe.NotasFiscais().Count(), 1);
        EXPECT_EQ(nfe.NotasFiscais()[0].NumID(), chaves[0]);
    }
}

// A signed note with every kind of party, in each form peers write it: the
// same tree under the same key, and the text each note keeps still verifies.
TEST_F(NotasFiscais, EveryFormOfASignedNoteLoadsTheSameTreeAndKeepsAVerifyingText)
{
    // Each text is also validated by xmllint against the official schema.
    REQUIRE_OFFICIAL_DATA();
    NotaFiscal& original = NovaNota();
    TNFe& d = original.NFe();
    // Fills both places with the same address; the numbers tell them apart, one of 14 digits for
    // pick-up and one of 11 for delivery.
    const auto local = [](auto& l, const char* numero, const char* rua) {
        l.CNPJCPF = numero;
        l.xLgr = rua;
        l.nro = "10";
        l.xBairro = "CENTRO";
        l.cMun = 3550308;
        l.xMun = "SAO PAULO";
        l.UF = "SP";
    };
    local(d.Retirada, "11444777000161", "RUA DO DEPOSITO");
    local(d.Entrega, "11144477735", "AVENIDA DO CLIENTE");
    d.autXML.New()->CNPJCPF = "33000167000101";
    d.autXML.New()->CNPJCPF = "71428793860";
    d.Transp.Transporta.CNPJCPF = "60701190000104";
    d.Transp.Transporta.xNome = "TRANSPORTES TESTE";
    original.Assinar();
    // Copied out of the note, because the loop below clears the list that owns it.
    const std::string chave = original.NumID();
    const std::string nua = SemDeclaracao(original.XMLAssinado());
    const TSignature assinatura = original.NFe().signature;
    const std::string destinatario = original.NFe().Dest.CNPJCPF;
    // With an empty addressee the comparison in the loop could pass without one having been read.
    ASSERT_NE(destinatario, "");

    const std::string protocolo = "<protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><verAplic>SP</verAplic><chNFe>" +
                                  chave + "</chNFe><dhRecbto>2025-03-14T10:30:17-03:00</dhRecbto><nProt>" +
                                  "135250001234567</nProt><digVal>" + assinatura.DigestValue +
                                  "</digVal><cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo></infProt>"
                                  "</protNFe>";
    const std::string proc =
        "<nfeProc versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">" + nua + protocolo + "</nfeProc>";
    // Prefixes are part of the canonical text that is digested, so putting them on breaks the
    // first signature; xmlsec1 signs the prefixed form anew.
    const std::string prefixada = AssinadoPeloXmlSec(ComPrefixo(nua, "nfe", "", "ds"));
    // The batch declares the prefix its note is written with.
    std::string semDeclaracao = Trim(SemDeclaracao(prefixada));
    const std::string declaracao = " xmlns:nfe=\"http://www.portalfiscal.inf.br/nfe\"";
    ASSERT_EQ(semDeclaracao.find("<nfe:NFe" + declaracao), 0u) << semDeclaracao;
    // "<nfe:NFe" is 8 characters, so the erase starts right after the name and takes out the
    // declaration, which the batch then carries. A note lifted out of that batch must get it back,
    // or its kept text could not be read and verified alone.
    semDeclaracao.erase(8, declaracao.size());
    // The schema of the text each form keeps, for xmllint (none for the
    // procNFe envelope, which no schema describes).
    const char* const xsdNota = "nfe_v4.00.xsd";
    const char* const xsdProc = "procNFe_v4.00.xsd";
    const struct {
        const char* forma;
        std::string texto;
        int cStat;
        const char* schema;
    } formas[] = {
        {"bare", nua, 0, xsdNota},
        {"nfeProc", proc, 100, xsdProc},
        {"procNFe", StringReplace(proc, "nfeProc", "procNFe"), 100, nullptr},
        {"prefixed, signature under ds", prefixada, 0, xsdNota},
        {"prefixed, signature in the default namespace", AssinadoPeloXmlSec(ComPrefixo(nua, "nfe")), 0, xsdNota},
        {"two prefixes of the namespace", AssinadoPeloXmlSec(ComPrefixo(nua, "a", "b")), 0, xsdNota},
        {"prefixed nfeProc", AssinadoPeloXmlSec(ComPrefixo(proc, "nfe", "", "ds")), 100, xsdProc},
        {"prefixed nfeProc, signature in the default namespace", AssinadoPeloXmlSec(ComPrefixo(proc, "nfe")), 100,
         xsdProc},
        {"prefixed note in a batch that declares its prefix",
         "<nfe:enviNFe" + declaracao + " versao=\"4.00\"><nfe:idLote>1</nfe:idLote><nfe:indSinc>1</nfe:indSinc>" +
             semDeclaracao + "</nfe:enviNFe>",
         0, xsdNota},
    };
    std::string esperada;
    for (const auto& f : formas) {
        SCOPED_TRACE(f.forma);
        TNotasFiscais& lista = nfe.NotasFiscais();
        lista.Clear();
        ASSERT_TRUE(lista.LoadFromString(f.texto, false));
        ASSERT_EQ(lista.Count(), 1);
        NotaFiscal& nota = lista[0];
        EXPECT_EQ(nota.NumID(), chave);
        EXPECT_EQ(nota.cStat(), f.cStat);
        const TNFe& n = nota.NFe();
        EXPECT_EQ(n.Emit.CNPJCPF, "11222333000181");
        EXPECT_EQ(n.Dest.CNPJCPF, destinatario);
        EXPECT_EQ(n.Retirada.CNPJCPF, "11444777000161");
        EXPECT_EQ(n.Entrega.CNPJCPF, "11144477735");
        ASSERT_EQ(n.autXML.Count(), 2);
        EXPECT_EQ(n.autXML.Items(1)->CNPJCPF, "71428793860");
        EXPECT_EQ(n.Transp.Transporta.CNPJCPF, "60701190000104");

        // Signed as it stands: the text kept is the signed one, and it
        // verifies.
        EXPECT_EQ(nota.XMLAssinado(), nota.XMLOriginal());
        EXPECT_NE(nota.NFe().signature.DigestValue, "");
        WriteFileBytes(pasta.File("kept.xml"), nota.XMLOriginal());
        EXPECT_EQ(XmlSec(pasta.File("kept.xml")), "OK");
        // The list's own checks of the note agree with xmllint and xmlsec1
        // on that text, whatever prefixes it is written with.
        if (f.schema) {
            EXPECT_EQ(XmlLint(pasta.File("kept.xml"), f.schema), "OK");
        }
        EXPECT_NO_THROW(nota.Validar()) << nota.ErroValidacaoCompleto();
        EXPECT_TRUE(nota.VerificarAssinatura()) << nota.ErroValidacao();

        // Written again, every tree gives the bare note (with the bare
        // note's signature values and no protocol).
        TNFe arvore = n;
        // The forms signed by xmlsec1 have signature values of their own, and some carry a
        // protocol. With both evened out, what is left to differ is the note as it was read.
        arvore.signature = assinatura;
        arvore.procNFe = TProcNFe();
        auto writer = CriarWriterNFCe(arvore);
        writer->GerarXml();
        // The bare form comes first and sets the text that the others must equal; the check after
        // the loop ties it to the text first signed.
        if (esperada.empty()) esperada = writer->Document().Xml();
        EXPECT_EQ(writer->Document().Xml(), esperada);
    }
    EXPECT_EQ(esperada, nua);
}

TEST_F(NotasFiscaisCarga, RegeneratingALoadedNoteGivesTheSameTextAndFilesAndStreamsLoad)
{
    for (const std::string& texto : {primeira, proc}) {
        nfe.NotasFiscais().Clear();
        // With true the text is written again from the tree, so equality below means that reading
        // lost nothing the writer needs.
        ASSERT_TRUE(nfe.NotasFiscais().LoadFromString(texto, true));
        EXPECT_EQ(nfe.NotasFiscais()[0].XMLOriginal(), kDeclaracao + texto);
    }

    const std::string arquivo = pasta.File("guardada.xml");
    WriteFileBytes(arquivo, "\xEF\xBB\xBF" + segunda);
    nfe.NotasFiscais().Clear();
    // A blank note is there first, to show that loading from a file adds to the list and gives the
    // file's name to the loaded note and not to its neighbour.
    nfe.NotasFiscais().Add();
    ASSERT_TRUE(nfe.NotasFiscais().LoadFromFile(arquivo));
    ASSERT_EQ(nfe.NotasFiscais().Count(), 2);
    EXPECT_EQ(nfe.NotasFiscais()[0].NomeArq(), "");
    EXPECT_EQ(nfe.NotasFiscais()[1].NomeArq(), arquivo);
    EXPECT_EQ(nfe.NotasFiscais()[1].XMLOriginal(), kDeclaracao + segunda);
    EXPECT_TRUE(nfe.NotasFiscais()[1].VerificarAssinatura()) << nfe.NotasFiscais()[1].ErroValidacao();

    std::stringstream s(primeira);
    // The read position is at the end, so loading must go back to the start to find the note.
    s.seekg(0, std::ios::end);
    nfe.NotasFiscais().Clear();
    ASSERT_TRUE(nfe.NotasFiscais().LoadFromStream(s));
    EXPECT_EQ(nfe.NotasFiscais()[0].NumID(), chaves[0]);
}

}  // namespace
