// The company certificate through the facade and its OpenSSL crypto part:
// sources and their clearing rules, the PFX kinds of the test PKI, the
// certificate folder by serial number, the fields read, hashes and RSA, the
// CNPJ check and the refused selectors.

#include "platform/uBase64Codec.h"
#include "platform/uFiles.h"

#include "nfe/webservices/ZUZuDFeSSL.h"
#include "nfe/webservices/ZUZuDFeWinCrypt.h"

#include "tests/support/nfe/uPKITeste.h"
#include "tests/support/uTestSupport.h"

#include <gtest/gtest.h>

namespace {

class DFeSSLCertificado : public ::testing::Test {
protected:
    // The test PKI is one shared instance, held by reference. Both libraries must be selected here
    // because a TDFeSSL without them refuses to hash or sign, as the test of the refused selectors
    // shows.
    DFeSSLCertificado() : pki(TPKITeste::Instancia())
    {
        ssl.SetSSLCryptLib(cryWinCrypt);
        ssl.SetSSLXmlSignLib(xsLibXml2);
    }
    // The certificate folder is set through a free function, so it outlives the fixture. It is
    // replaced here, before pasta is destroyed, so that later tests do not go on using this test's
    // temporary folder.
    ~DFeSSLCertificado() override { DefinirPastaCertificados(slCurrentUser, ""); }

    // Only stores the bytes and the password. The certificate is loaded by CarregarCertificado or
    // by the first operation that needs it, so a test may sign straight after this call.
    void UsarPfx(const TCertificadoTeste& c)
    {
        ssl.SetDadosPFX(c.Pfx);
        ssl.SetSenha(c.Senha);
    }

    TPKITeste& pki;
    TTempFolder pasta;
    TDFeSSL ssl;
};

TEST_F(DFeSSLCertificado, LoadsEveryKindOfTheTestPKIAndReadsItsFields)
{
    struct Caso {
        const char* nome;
        const TCertificadoTeste& cert;
        const char* razao;
        bool vencido;
    } casos[] = {
        {"CN with CNPJ", pki.Empresa(), "EMPRESA TESTE LTDA", false},
        {"CNPJ only in the alternative name", pki.SoSAN(), "EMPRESA SAN LTDA", false},
        {"person, CPF in the alternative name", pki.PessoaFisica(), "MARIA DA SILVA", false},
        {"expired", pki.Vencido(), "EMPRESA TESTE LTDA", true},
        {"old-algorithm PFX", pki.Legado(), "EMPRESA TESTE LTDA", false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // A new object for each case, so that no field or source of the previous certificate is
        // left. The file name is the same and its content is overwritten.
        TDFeSSL s;
        s.SetSSLCryptLib(cryWinCrypt);
        const std::string arquivo = pasta.File("cert.pfx");
        WriteFileBytes(arquivo, c.cert.Pfx);
        s.SetArquivoPFX(arquivo);
        s.SetSenha(c.cert.Senha);
        // No explicit load comes first: reading a certificate field loads the file on demand.
        EXPECT_EQ(s.CertCNPJ(), c.cert.CNPJ);
        EXPECT_EQ(s.CertRazaoSocial(), c.razao);
        EXPECT_EQ(s.CertNumeroSerie(), c.cert.Serie);
        EXPECT_EQ(s.CertCertificadora(), "AC KIVO TESTE");
        EXPECT_EQ(s.CertTipo(), tpcA1);
        // Compared with the clock at run time, so the other certificates of the PKI must still be
        // in date when the test runs. An expired certificate loads and can be read like the rest.
        EXPECT_EQ(s.CertDataVenc() < Now(), c.vencido);
        EXPECT_TRUE(s.CertificadoLido());
        // Loading from the file turned the source into its bytes.
        EXPECT_EQ(s.ArquivoPFX(), "");
        EXPECT_EQ(s.DadosPFX(), c.cert.Pfx);
        // 40 characters are a 20-byte digest written in hexadecimal.
        EXPECT_EQ(s.DadosCertificado().ThumbPrint.size(), 40u);
        EXPECT_NE(s.CertSubjectName().find("CN="), std::string::npos);
    }
}

// Covers loads that fail at different steps: a valid PFX with a wrong password, bytes that are no
// PFX, no source at all and a file that does not exist. The first two must give different
// messages.
TEST_F(DFeSSLCertificado, RefusedLoadsLeaveNothingLoaded)
{
    struct Caso {
        const char* nome;
        std::string pfx, senha;
        std::string mensagem;
    } casos[] = {
        {"wrong password", pki.Empresa().Pfx, "errada", "PFXDataToCertContextWinApi: Senha informada está errada"},
        {"no PFX at all", "isto não é um PFX", "x", "PFXDataToCertContextWinApi: DadosPFX informado não são válidos"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        TDFeSSL s;
        s.SetSSLCryptLib(cryWinCrypt);
        s.SetDadosPFX(c.pfx);
        s.SetSenha(c.senha);
        // The setters accept the bad data; the refusal comes only when the certificate is loaded.
        EXPECT_EQ(MessageOf([&] { s.CarregarCertificado(); }), c.mensagem);
        EXPECT_FALSE(s.CertificadoLido());
        // A failed load must not leave fields half filled, so the serial number is still empty.
        EXPECT_EQ(s.DadosCertificado().NumeroSerie, "");
    }
    TDFeSSL vazio;
    vazio.SetSSLCryptLib(cryWinCrypt);
    // Reading a field also tries to load, so with no source it throws the message that lists the
    // possible ones.
    EXPECT_EQ(MessageOf([&] { vazio.CertDataVenc(); }),
              "DadosPFX, ArquivoPFX, URLPFX ou NumeroSerie não especificados !");
    TDFeSSL semArquivo;
    semArquivo.SetSSLCryptLib(cryWinCrypt);
    // A missing file is accepted as a source and is reported at the load, with its full path.
    semArquivo.SetArquivoPFX(pasta.File("nada.pfx"));
    EXPECT_EQ(MessageOf([&] { semArquivo.CarregarCertificado(); }),
              "Arquivo: " + pasta.File("nada.pfx") + " não encontrado");
}

TEST_F(DFeSSLCertificado, FolderStoreFindsTheCertificateBySerialWrittenWithSpacesInLowerCase)
{
    pki.GravarPasta(pasta.Path(), "My");
    DefinirPastaCertificados(slCurrentUser, pasta.Path());
    std::string dado;
    for (char ch : pki.SoSAN().Serie) {
        // Puts a space after each pair of digits: the length is 2, then 5, then 8 when a pair has
        // just ended, and each leaves 2 when divided by 3. A serial "0A1B" becomes "0a 1b".
        if (!dado.empty() && dado.size() % 3 == 2) dado += ' ';
        // The cast matters because tolower is undefined for negative char values.
        dado += char(std::tolower(static_cast<unsigned char>(ch)));
    }
    ssl.SetNumeroSerie(" " + dado + " ");
    // The setter drops the spaces and raises the letters, so the stored number equals the PKI's
    // own form and can be matched against the folder.
    EXPECT_EQ(ssl.NumeroSerie(), pki.SoSAN().Serie);
    EXPECT_EQ(ssl.CertCNPJ(), "11222333000181");
    EXPECT_EQ(ssl.CertRazaoSocial(), "EMPRESA SAN LTDA");
    // It signs with the key of the file.
    const std::string assinatura = ssl.CalcHash("abc", dgstSHA256, outBinary, true);
    // 256 bytes is the length of a signature made with a 2048-bit RSA key.
    EXPECT_EQ(assinatura.size(), 256u);

    // The new number drops the certificate loaded above; otherwise this load could succeed with
    // the old one.
    ssl.SetNumeroSerie("0BADC0DE");
    EXPECT_EQ(MessageOf([&] { ssl.CarregarCertificado(); }), "Certificado Série: \"0BADC0DE\", não encontrado!");

    ssl.LerCertificadosStore();
    EXPECT_EQ(ssl.ListaCertificados().Count(), 4);
}

// Takes the place of the dialog: it answers with the serial number in Escolha and records the
// title and how many certificates it was offered. An empty Escolha acts as a cancelled choice.
class SelecaoRoteirizada : public IDFeSelecaoCertificado {
public:
    std::string Escolha;
    std::string Titulo;
    int Oferecidos = 0;
    std::string Selecionar(const TListaCertificados& lista, const std::string& titulo, const std::string&) override
    {
        Titulo = titulo;
        Oferecidos = lista.Count();
        return Escolha;
    }
};

TEST_F(DFeSSLCertificado, SelectionOffersTheFolderAndLoadsTheChosenOne)
{
    pki.GravarPasta(pasta.Path(), "My");
    DefinirPastaCertificados(slCurrentUser, pasta.Path());
    SelecaoRoteirizada selecao;
    // Registers a pointer to a local object outside the fixture. It must be taken back before the
    // test returns, which is why the checks here are EXPECT: a failing ASSERT would leave early
    // and skip the last line.
    DefinirSelecaoCertificado(&selecao);
    // A source set beforehand, so that the end of the test can show that a made choice replaces
    // it.
    ssl.SetArquivoPFX("/caminho/qualquer.pfx");
    // With nothing chosen the result is empty and no certificate is loaded.
    EXPECT_EQ(ssl.SelecionarCertificado(), "");
    EXPECT_EQ(selecao.Oferecidos, 4);
    EXPECT_EQ(selecao.Titulo, "Selecione um Certificado");
    EXPECT_FALSE(ssl.CertificadoLido());

    selecao.Escolha = pki.Empresa().Serie;
    // The answer is a serial number. It becomes the source, the certificate is loaded at once from
    // the folder, and the earlier file path is cleared.
    EXPECT_EQ(ssl.SelecionarCertificado(), pki.Empresa().Serie);
    EXPECT_TRUE(ssl.CertificadoLido());
    EXPECT_EQ(ssl.NumeroSerie(), pki.Empresa().Serie);
    EXPECT_EQ(ssl.ArquivoPFX(), "");
    // Must come before selecao goes out of scope, or the registered pointer would dangle.
    DefinirSelecaoCertificado(nullptr);
}

TEST_F(DFeSSLCertificado, SettingOneSourceClearsTheOthersAndUnloads)
{
    UsarPfx(pki.Empresa());
    ssl.CarregarCertificado();
    // Stored as "ABCD". Setting the number clears the PFX bytes and unloads the certificate read
    // from them.
    ssl.SetNumeroSerie("ab cd");
    EXPECT_EQ(ssl.NumeroSerie(), "ABCD");
    EXPECT_EQ(ssl.DadosPFX(), "");
    EXPECT_FALSE(ssl.CertificadoLido());

    // A URL clears the serial number, but a file path set after it leaves the URL in place.
    ssl.SetURLPFX("https://certificados.teste/empresa.pfx");
    EXPECT_EQ(ssl.NumeroSerie(), "");
    ssl.SetArquivoPFX("/tmp/a.pfx");
    EXPECT_EQ(ssl.URLPFX(), "https://certificados.teste/empresa.pfx");  // only NumeroSerie and DadosPFX go
    // The serial number is the stricter source: it clears both the file path and the URL.
    ssl.SetNumeroSerie("01");
    EXPECT_EQ(ssl.ArquivoPFX(), "");
    EXPECT_EQ(ssl.URLPFX(), "");
    ssl.SetArquivoPFX("/tmp/a.pfx");
    EXPECT_EQ(ssl.NumeroSerie(), "");
    ssl.SetNumeroSerie("");  // an empty source only stores
    EXPECT_EQ(ssl.ArquivoPFX(), "/tmp/a.pfx");
}

TEST_F(DFeSSLCertificado, PasswordIsKeptScrambledAndTheSameOneDoesNotUnload)
{
    UsarPfx(pki.Empresa());
    ssl.CarregarCertificado();
    // Setting the same password again must not drop the loaded certificate, while a different one
    // has to, because the loaded key no longer belongs to the stored settings.
    ssl.SetSenha(pki.Empresa().Senha);
    EXPECT_TRUE(ssl.CertificadoLido());
    EXPECT_EQ(ssl.Senha(), pki.Empresa().Senha);
    ssl.SetSenha("outra senha");
    EXPECT_FALSE(ssl.CertificadoLido());
    EXPECT_EQ(ssl.Senha(), "outra senha");
    // Applying StrCrypt twice with the same key gives the text back, so one function serves for
    // storing and for reading. The next line makes sure that it does change the text.
    EXPECT_EQ(StrCrypt(StrCrypt("segredo", "101112123"), "101112123"), "segredo");
    EXPECT_NE(StrCrypt("segredo", "101112123"), "segredo");
}

TEST_F(DFeSSLCertificado, HashesAndSignatures)
{
    UsarPfx(pki.Empresa());
    // Without an output argument the digest comes in upper-case hexadecimal, and dgstSHA gives the
    // same result as dgstSHA1.
    EXPECT_EQ(ssl.CalcHash("abc", dgstSHA1), "A9993E364706816ABA3E25717850C26C9CD0D89D");
    EXPECT_EQ(ssl.CalcHash("abc", dgstSHA), ssl.CalcHash("abc", dgstSHA1));
    EXPECT_EQ(ssl.CalcHash("abc", dgstSHA256, outBase64), "ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0=");
    EXPECT_EQ(ssl.CalcHash("abc", dgstMD5), "900150983CD24FB0D6963F7D28E17F72");
    // A list is hashed as text with a line break after every item, the last one included: "a" and
    // "b" give the six bytes "a\r\nb\r\n".
    EXPECT_EQ(ssl.CalcHash(std::vector<std::string>{"a", "b"}, dgstSHA1), ssl.CalcHash("a\r\nb\r\n", dgstSHA1));
    EXPECT_EQ(MessageOf([&] { ssl.CalcHash("abc", dgstRMD160); }), "Digest dgstRMD160 não suportado em TDFeWinCrypt");
    // Empty content is refused and not hashed, although SHA-1 is defined for it. An empty hash to
    // compare with is refused as well.
    EXPECT_EQ(MessageOf([&] { ssl.CalcHash("", dgstSHA1); }), "Stream vazio");
    EXPECT_EQ(MessageOf([&] { ssl.ValidarHash("abc", dgstSHA1, ""); }), "Hash vazio");

    for (TSSLDgst d : {dgstSHA1, dgstSHA256, dgstSHA512}) {
        SCOPED_TRACE(SSLDgstToStr(d));
        // The last argument asks for an RSA signature of the digest, made with the certificate's
        // key. Its length depends on the key and not on the digest, so it is 256 bytes for the
        // three algorithms.
        const std::string assinatura = ssl.CalcHash("conteúdo", d, outBinary, true);
        EXPECT_EQ(assinatura.size(), 256u);
        EXPECT_TRUE(ssl.ValidarHash("conteúdo", d, assinatura, true));
        // One letter in another case is enough to fail the check.
        EXPECT_FALSE(ssl.ValidarHash("conteúdO", d, assinatura, true));
    }
    const std::string digest = ssl.CalcHash("abc", dgstSHA1, outBinary);
    // Without the signature argument the digest itself is compared, and text in front of it is
    // tolerated: here seven bytes precede the twenty of the digest.
    EXPECT_TRUE(ssl.ValidarHash("abc", dgstSHA1, "prefixo" + digest));
    // RFC 2202, case 2.
    TDFeSSL semCert;
    // HMAC needs the crypto part but no certificate. The values are compared in Base64 so that a
    // failure prints readable text.
    semCert.SetSSLCryptLib(cryWinCrypt);
    EXPECT_EQ(EncodeBase64(semCert.CalcHMAC("what do ya want for nothing?", "Jefe", dgstSHA1)),
              EncodeBase64(DecodeBase64("7/zfauXrL6LSdBbV8YTfnCWafHk=")));
}

TEST_F(DFeSSLCertificado, CNPJOfTheDocumentAgainstTheCertificate)
{
    UsarPfx(pki.Empresa());
    // The certificate's root is its first eight digits, 11222333, and punctuation is ignored.
    // 11222333000182 has a wrong check digit and is reported as an invalid number before any
    // comparison, while 99888777000100 is valid but has another root.
    struct Caso {
        const char* cnpj;
        const char* resultado;
    } casos[] = {
        {"11.222.333/0001-81", "<no exception>"},
        {"11222333000262", "<no exception>"},  // same root, other branch
        {"1122233300018", "<no exception>"},   // 13 digits: not checked
        {"11222333000182", "Erro CNPJ Documento: "},
        {"99888777000100", "O CNPJ do Documento é diferente do CNPJ do Certificado Digital"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.cnpj);
        const std::string r = OutcomeOf([&] { ssl.ValidarCNPJCertificado(c.cnpj); });
        // Compares only as many characters as expected, because the invalid-number message goes on
        // with details.
        EXPECT_EQ(r.substr(0, std::string(c.resultado).size()), c.resultado);
    }
}

TEST_F(DFeSSLCertificado, RefusedSelectorsKeepThePreviousPart)
{
    // A refused library must throw and leave the selection made by the fixture, so the object
    // stays usable.
    EXPECT_NE(OutcomeOf([&] { ssl.SetSSLXmlSignLib(xsMsXml); }), "<no exception>");
    EXPECT_NE(OutcomeOf([&] { ssl.SetSSLXmlSignLib(xsXmlSec); }), "<no exception>");
    EXPECT_NE(OutcomeOf([&] { ssl.SetSSLXmlSignLib(xsMsXmlCapicom); }), "<no exception>");
    EXPECT_EQ(ssl.SSLXmlSignLib(), xsLibXml2);
    EXPECT_EQ(ssl.SSLXmlSignClass().ClassName(), "TDFeSSLXmlSignLibXml2");
    EXPECT_NE(OutcomeOf([&] { ssl.SetSSLCryptLib(cryCapicom); }), "<no exception>");
    EXPECT_EQ(ssl.SSLCryptClass().ClassName(), "TDFeWinCrypt");
    // A supported selector still works after the refusals.
    ssl.SetSSLHttpLib(httpWinHttp);
    EXPECT_EQ(ssl.SSLHttpClass().ClassName(), "TDFeHttpWinHttp");

    // Nothing is selected here, so the base parts answer, and their messages name the class that
    // lacks the operation.
    TDFeSSL base;
    EXPECT_EQ(MessageOf([&] { base.CalcHash("abc", dgstSHA1); }), "\"CalcHash\" não suportado em: TDFeSSLCryptClass");
    EXPECT_EQ(MessageOf([&] { base.Assinar("<a/>", "a", ""); }), "TDFeSSLXmlSignClass.Assinar, não implementado");
}

// A transport that answers with a fixed code, for the facade's send rules.
class TransporteRoteirizado : public TDFeSSLHttpClass {
public:
    using TDFeSSLHttpClass::TDFeSSLHttpClass;
    // The status to answer with; the test changes it between sends on the same object.
    int Codigo = 200;
    void Execute() override
    {
        // The base method runs first, so that whatever it does to the results is overwritten by
        // the scripted code and body.
        TDFeSSLHttpClass::Execute();
        HTTPResultCode = Codigo;
        DataResp = "<resposta/>";
    }
};

TEST_F(DFeSSLCertificado, SendAcceptsCodes200To202Only)
{
    TransporteRoteirizado t(ssl);
    // 202 is the last accepted code and 203 the first refused one. The flag decides what a refusal
    // does: when false the body is returned as if accepted, when true the send throws, with the
    // body at the end of the message.
    struct Caso {
        int codigo;
        bool valida;
        std::string resultado;
    } casos[] = {
        {202, true, "<resposta/>"},
        {203, false, "<resposta/>"},
        {203, true, "Erro Interno: 0\r\nErro HTTP: 203\r\nURL: https://ws.teste/x\r\n\r\n<resposta/>"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.codigo);
        t.Codigo = c.codigo;
        std::string r;
        const std::string erro =
            OutcomeOf([&] { r = t.Enviar("<env/>", "https://ws.teste/x", "acao", "", "", c.valida); });
        // Compares the body when nothing was thrown and the message otherwise, so one expected
        // text serves both outcomes.
        EXPECT_EQ(erro == "<no exception>" ? r : erro, c.resultado);
    }
    EXPECT_EQ(t.Method, "POST");
}

}  // namespace
