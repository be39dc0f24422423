// The NF-e component on its own: the NFC-e QR code in its three versions
// (hashes confirmed by the openssl program), the consultation address, the
// contingency key, schema names, endpoints, status codes and the link with
// a receipt report.

#include "platform/uBase64Codec.h"
#include "platform/uFiles.h"
#include "platform/uProcess.h"
#include "platform/uSysUtils.h"

#include "nfe/webservices/ZUZuNFe.h"
#include "nfe/webservices/ZUZuNFeDANFEClass.h"

#include "tests/support/nfe/uNFeCorpus.h"
#include "tests/support/nfe/uPKITeste.h"
#include "tests/support/uTestSupport.h"

#include <chrono>
#include <gtest/gtest.h>
#include <memory>

namespace {

// cUF 2503 CNPJ 65 001 000004712 tpEmis cNF cDV
std::string Chave(const std::string& uf, char tpEmis)
{
    // The parts add up to 44 digits: 2 + 4 + 14 + 2 + 3 + 9 + 1 + 8 + 1. The emission type is the
    // 35th. The last digit is a constant, so it does not change with the state or the emission
    // type.
    return uf + "2503" + "11222333000181" + "65" + "001" + "000004712" + std::string(1, tpEmis) + "40001234" + "5";
}

// The QR code carries the hexadecimal form of this text itself, character by character, and not of
// the bytes it encodes. The 12 characters become 24 digits.
const char* const kDigest = "dGVzdGU9PQ==";

// Two hexadecimal digits per byte, so "z" gives "7a" or "7A". The case matters because the result
// goes into the text that is hashed.
std::string Hexa(const std::string& s, bool minusc)
{
    std::string r;
    char t[4];
    // Read as unsigned char: a negative char would be widened to an int with leading f digits, and
    // the four-byte buffer would then cut the result short.
    for (unsigned char c : s) {
        std::snprintf(t, sizeof t, minusc ? "%02x" : "%02X", c);
        r += t;
    }
    return r;
}

// The SHA-1 of a text as the openssl program computes it, upper case.
std::string Sha1PeloOpenSSL(const TTempFolder& pasta, const std::string& texto)
{
    // Every call with the same folder overwrites this file, so the hash must be taken before the
    // next call, as happens here.
    const std::string arquivo = pasta.File("entrada.txt");
    WriteFileBytes(arquivo, texto);
    // With -r the program prints the digest first and the file name after it, which is why the
    // first 40 characters are the whole SHA-1: 20 bytes, two digits each.
    const TProcessResult r = RunProcess({"openssl", "dgst", "-sha1", "-r", arquivo}, "", std::chrono::seconds(20));
    // EXPECT and not ASSERT, since a fatal assertion can only be used in a function that returns
    // void. After a failure the function still returns, with whatever the output holds.
    EXPECT_EQ(r.exitCode, 0) << r.output;
    return UpperCase(r.output.substr(0, 40));
}

// Each test starts with a new component and a note that is ready for a production NFC-e. The tests
// then change only what their case is about, mostly through Nota().
class ZUZuNFeQRCode : public ::testing::Test {
protected:
    ZUZuNFeQRCode()
    {
        TGeralConfNFe& g = nfe.Configuracoes().Geral();
        g.SetModeloDF(moNFCe);
        // The leading zeros matter: version 1 writes the id in full as 000001, while version 2
        // writes it as 1.
        g.SetIdCSC("000001");
        g.SetCSC("ABCDEF0123456789");
        nota.infNFe.Versao = 4.00;
        nota.Ide.tpAmb = taProducao;
        nota.Ide.dEmi = EncodeDateTime(2025, 3, 5, 10, 30, 15, 0);
        // Given with one decimal on purpose: the QR code must show 28.40.
        nota.Total.ICMSTot.vNF = Currency(28.4);
        nota.Total.ICMSTot.vICMS = Currency(1.25);
        // The punctuation is deliberate. The expected texts hold 52998224725, so the component has
        // to strip it.
        nota.Dest.CNPJCPF = "529.982.247-25";
        nota.signature.DigestValue = kDigest;
    }
    // Sets the state in both places that carry it, the field and the key, so that they agree. The
    // emission type goes into the key only: the difference between online and offline in these
    // tests comes from that digit. The "NFe" prefix must not show up in the QR code.
    void Nota(int cUF, char tpEmis)
    {
        nota.Ide.cUF = cUF;
        nota.infNFe.ID = "NFe" + Chave(IntToStr(cUF), tpEmis);
    }

    // Members are constructed in this order and destroyed in reverse, so this one is in place
    // before the component and the note exist and outlasts both.
    TTerminalSaoPaulo terminal;
    TTempFolder pasta;
    TZUZuNFe nfe;
    TNFe nota;
};

// No QR code version is set here, so the test also pins version 2 as what a new component uses
// with layout 4.00.
TEST_F(ZUZuNFeQRCode, VersionTwoOnlineAndOfflinePerState)
{
    struct TCaso {
        const char* nome;
        int cUF;
        TZUZuTipoAmbiente amb;
        char tpEmis;
        const char* base;
        // Case of the digest's hexadecimal digits. It only has an effect in the offline cases,
        // because the online text has no digest.
        bool minusculo;
    };
    const TCaso casos[] = {
        {"SP online", 35, taProducao, '1', "https://www.nfce.fazenda.sp.gov.br/qrcode", true},
        {"SP offline, homologation", 35, taHomologacao, '9', "https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode",
         true},
        {"PR offline", 41, taProducao, '9', "http://www.fazenda.pr.gov.br/nfce/qrcode", true},
        {"MS offline", 50, taProducao, '9', "http://www.dfe.ms.gov.br/nfce/qrcode", true},
        {"RJ offline: upper-case digest", 33, taProducao, '9',
         "https://consultadfe.fazenda.rj.gov.br/consultaNFCe/QRCode", false},
        {"RJ online", 33, taHomologacao, '1', "http://www4.fazenda.rj.gov.br/consultaNFCe/QRCode", false},
    };
    for (const TCaso& c : casos) {
        SCOPED_TRACE(c.nome);
        Nota(c.cUF, c.tpEmis);
        // The note's environment decides both the address and the digit 1 or 2 after the version.
        nota.Ide.tpAmb = c.amb;
        const std::string chave = Chave(IntToStr(c.cUF), c.tpEmis);
        std::string entrada = chave + "|2|" + (c.amb == taProducao ? "1" : "2") + "|";
        // Offline adds the day of issue, the total and the digest. For the fixture's note of 5
        // March 2025 that is 05, 28.40 and 24 hexadecimal digits.
        if (c.tpEmis == '9') entrada += "05|28.40|" + Hexa(kDigest, c.minusculo) + "|";
        // The security code follows the id with no separator: the hashed text ends in
        // "|1ABCDEF0123456789". In the address the code itself is left out and "|" plus the hash
        // takes its place.
        const std::string hash = Sha1PeloOpenSSL(pasta, entrada + "1" + "ABCDEF0123456789");
        EXPECT_EQ(nfe.GetURLQRCode(nota), std::string(c.base) + "?p=" + entrada + "1|" + hash);
    }
}

TEST_F(ZUZuNFeQRCode, VersionOneForLayoutThreeTenOrSettingZero)
{
    struct TCaso {
        const char* nome;
        TpcnVersaoQrCode qr;
        double layout;
    };
    // Two ways to the same form: the setting asks for it although the layout is 4.00, or the
    // layout is too old for the version 2 that was set. Both must write nVersao=100.
    const TCaso casos[] = {{"veqr000 with layout 4.00", veqr000, 4.00}, {"veqr200 with layout 3.10", veqr200, 3.10}};
    for (const TCaso& c : casos) {
        SCOPED_TRACE(c.nome);
        nfe.Configuracoes().Geral().VersaoQRCode = c.qr;
        nota.infNFe.Versao = c.layout;
        Nota(35, '1');
        const std::string chave = Chave("35", '1');
        // Version 1 uses named parameters. The issue time is written as text with its UTC offset
        // and then turned into lower-case hexadecimal, as is the digest, and the order of the
        // parameters matters because the whole text is hashed.
        const std::string entrada = "chNFe=" + chave + "&nVersao=100&tpAmb=1&cDest=52998224725&dhEmi=" +
                                    Hexa("2025-03-05T10:30:15-03:00", true) +
                                    "&vNF=28.40&vICMS=1.25&digVal=" + Hexa(kDigest, true) + "&cIdToken=";
        // Here the id keeps its six digits, and the code follows it directly:
        // "cIdToken=000001ABCDEF0123456789" is the end of the hashed text.
        const std::string hash = Sha1PeloOpenSSL(pasta, entrada + "000001" + "ABCDEF0123456789");
        EXPECT_EQ(nfe.GetURLQRCode(nota),
                  "https://www.nfce.fazenda.sp.gov.br/qrcode?" + entrada + "000001&cHashQRCode=" + hash);
    }
}

TEST_F(ZUZuNFeQRCode, VersionThreeOnlineCarriesNoHashAndOfflineIsSignedWithTheCertificate)
{
    const TCertificadoTeste& cert = TPKITeste::Instancia().Empresa();
    // The library, the certificate and its password have to be set before the offline call below,
    // which signs with them.
    nfe.Configuracoes().Geral().SetSSLCryptLib(cryWinCrypt);
    nfe.Configuracoes().Certificados().SetDadosPFX(cert.Pfx);
    nfe.Configuracoes().Certificados().SetSenha(cert.Senha);
    nfe.Configuracoes().Geral().VersaoQRCode = veqr300;

    Nota(35, '1');
    // The text ends at the environment. The fixture has a security code configured, but version 3
    // does not use it.
    EXPECT_EQ(nfe.GetURLQRCode(nota), "https://www.nfce.fazenda.sp.gov.br/qrcode?p=" + Chave("35", '1') + "|3|1");

    Nota(35, '9');
    // This is exactly the signed text: the key, version, environment, day, total and recipient,
    // without the "|" that comes before the signature in the address.
    const std::string entrada = Chave("35", '9') + "|3|1|05|28.40|2|52998224725";
    const std::string qr = nfe.GetURLQRCode(nota);
    const std::string prefixo = "https://www.nfce.fazenda.sp.gov.br/qrcode?p=" + entrada + "|";
    // Fatal on purpose: the substr below starts at the end of the prefix and would throw if the
    // address were shorter than that.
    ASSERT_EQ(qr.substr(0, prefixo.size()), prefixo);
    // The signature checks out with the certificate's public key.
    WriteFileBytes(pasta.File("entrada.txt"), entrada);
    // The address carries the signature in Base64, while openssl expects the raw bytes.
    WriteFileBytes(pasta.File("assinatura.bin"), DecodeBase64(qr.substr(prefixo.size())));
    WriteFileBytes(pasta.File("cert.pem"), cert.CertPem);
    // The verification needs a bare public key, so it is first extracted from the certificate. If
    // this step fails, pub.pem is missing and the verification below fails too.
    RunProcess({"openssl", "x509", "-pubkey", "-noout", "-in", pasta.File("cert.pem"), "-out", pasta.File("pub.pem")},
               "", std::chrono::seconds(20));
    const TProcessResult r = RunProcess({"openssl", "dgst", "-sha1", "-verify", pasta.File("pub.pem"), "-signature",
                                         pasta.File("assinatura.bin"), pasta.File("entrada.txt")},
                                        "", std::chrono::seconds(20));
    // With -verify the exit code is 0 only when the signature matches the text, so no expected
    // signature has to be stored in the test.
    EXPECT_EQ(r.exitCode, 0) << r.output;
}

TEST_F(ZUZuNFeQRCode, ExplicitValuesAndTheStandInCode)
{
    // Version 2 form with the adjusted version's number.
    nfe.Configuracoes().Geral().VersaoQRCode = veqr300;
    const std::string chave = Chave("33", '9');
    // The separate version number and the hash form do not go together here as they do for a note:
    // the field says 3, yet the text has the offline digest and ends in a hash. State 33 takes the
    // digest in upper case.
    const std::string entrada = chave + "|3|2|05|28.40|" + Hexa(kDigest, false) + "|";
    // This overload gets each value from the caller, so nothing is read from the fixture's note
    // but the date. The empty recipient and the zero tax leave no trace in the text.
    EXPECT_EQ(nfe.GetURLQRCode(33, taHomologacao, chave, "", nota.Ide.dEmi, Currency(28.4), Currency(0), kDigest),
              "http://www4.fazenda.rj.gov.br/consultaNFCe/QRCode?p=" + entrada + "1|" +
                  Sha1PeloOpenSSL(pasta, entrada + "1ABCDEF0123456789"));

    // Without a code configured a stand-in is used: the text keeps its
    // form, and the stand-in is not an empty code.
    nfe.Configuracoes().Geral().VersaoQRCode = veqr200;
    nfe.Configuracoes().Geral().SetCSC("");
    Nota(35, '1');
    const std::string qr = nfe.GetURLQRCode(nota);
    // What would be hashed if nothing followed the id. It is the key, version 2, environment 1 and
    // id 1.
    const std::string semCodigo = Chave("35", '1') + "|2|1|1";
    // The hash is the part after the last "|"; the rest is compared on its own further down.
    const std::string hash = qr.substr(qr.rfind('|') + 1);
    EXPECT_EQ(hash.size(), 40u);
    EXPECT_NE(hash, Sha1PeloOpenSSL(pasta, semCodigo));
    EXPECT_EQ(qr.substr(0, qr.rfind('|')),
              "https://www.nfce.fazenda.sp.gov.br/qrcode?p=" + Chave("35", '1') + "|2|1|1");
}

TEST(ZUZuNFe, AdjustingTheQRCodeVersion)
{
    TZUZuNFe nfe;
    struct TCaso {
        TpcnVersaoQrCode conf;
        TpcnVersaoDF layout;
        TpcnVersaoQrCode esperado;
    };
    // The layouts before 4.00 in this table end at veqr000 whatever was set. Layout 4.00 raises
    // veqr000 to veqr100 and leaves the other settings as they are.
    const TCaso casos[] = {{veqr200, ve200, veqr000}, {veqr300, ve300, veqr000}, {veqr200, ve310, veqr000},
                           {veqr000, ve400, veqr100}, {veqr100, ve400, veqr100}, {veqr200, ve400, veqr200},
                           {veqr300, ve400, veqr300}};
    for (const TCaso& c : casos) EXPECT_EQ(nfe.AjustarVersaoQRCode(c.conf, c.layout), c.esperado);
}

TEST(ZUZuNFe, ConsultationAddressPerStateAndEnvironment)
{
    TZUZuNFe nfe;
    nfe.Configuracoes().Geral().SetModeloDF(moNFCe);
    struct TCaso {
        int cUF;
        TZUZuTipoAmbiente amb;
        const char* url;
    };
    const TCaso casos[] = {
        {35, taProducao, "https://www.nfce.fazenda.sp.gov.br/NFCeConsultaPublica"},
        {35, taHomologacao, "https://www.homologacao.nfce.fazenda.sp.gov.br/NFCeConsultaPublica"},
        {41, taProducao, "http://www.fazenda.pr.gov.br/nfce/consulta"},
        {33, taHomologacao, "www.fazenda.rj.gov.br/nfce/consulta"},
        {17, taProducao, "www.sefaz.to.gov.br/nfce/consulta"},  // a state served by SVRS keeps its own address
    };
    for (const TCaso& c : casos) {
        SCOPED_TRACE(c.cUF);
        EXPECT_EQ(nfe.GetURLConsultaNFCe(c.cUF, c.amb, 4.00), c.url);
    }
}

TEST(ZUZuNFe, ContingencyKey)
{
    // The check digit: modulus 11 with the weights written out from the left.
    auto digito = [](const std::string& k) {
        // Read from the right, the weights run from 2 to 9 and start again. There are 35 of them,
        // one for each digit of the body.
        const std::string pesos = "43298765432987654329876543298765432";
        int soma = 0;
        for (size_t i = 0; i < 35; ++i) soma += (k[i] - '0') * (pesos[i] - '0');
        // A remainder of 0 or 1 gives 0, since 11 minus it would have two digits. The first case
        // sums to 418, which is 38 times 11, so its digit is 0. The second sums to 415, remainder
        // 8, and its digit is 3.
        const int resto = soma % 11;
        return std::string(1, char('0' + (resto <= 1 ? 0 : 11 - resto)));
    };
    TZUZuNFe nfe;
    // The body is built from the state (2 digits), emission type (1), recipient (14, zero-filled),
    // total in cents (14), a flag for ICMS, a flag for ST and the day (2). A flag is 1 when the
    // amount is present and 2 when it is zero, so 28.40 with only ST ends in "2840" "2" "1" "05".
    struct TCaso {
        const char* nome;
        TTipoNFe tpNF;
        const char* ufDest;
        TZUZuTipoEmissao tpEmis;
        Currency vICMS, vST;
        const char* corpo;
    };
    const TCaso casos[] = {
        {"outgoing, CPF, offline", tnSaida, "SP", teOffLine, Currency(0), Currency(0),
         "35"
         "0"
         "00052998224725"
         "00000000002840"
         "2"
         "2"
         "05"},
        {"incoming takes the issuer's town, FS-DA", tnEntrada, "RJ", teFSDA, Currency(1.25), Currency(0),
         "41"
         "5"
         "00052998224725"
         "00000000002840"
         "1"
         "2"
         "05"},
        {"contingency, with ST", tnSaida, "RJ", teContingencia, Currency(0), Currency(3),
         "33"
         "2"
         "00052998224725"
         "00000000002840"
         "2"
         "1"
         "05"},
        {"abroad", tnSaida, "EX", teSVCAN, Currency(0), Currency(0),
         "99"
         "6"
         "00000000000000"
         "00000000002840"
         "2"
         "2"
         "05"},
    };
    for (const TCaso& c : casos) {
        SCOPED_TRACE(c.nome);
        TNFe n;
        n.Ide.tpNF = c.tpNF;
        n.Ide.tpEmis = c.tpEmis;
        n.Ide.dEmi = EncodeDateTime(2025, 3, 5, 8, 0, 0, 0);
        n.Dest.CNPJCPF = "52998224725";
        n.Dest.EnderDest.UF = c.ufDest;
        // The state code is the start of the town code: 3550308 gives 35. The case abroad also
        // gets 3304557 here, yet must produce 99 and a recipient of zeros, so the "EX" has to win
        // over both the town and the CPF.
        n.Dest.EnderDest.cMun = std::string(c.ufDest) == "SP" ? 3550308 : 3304557;
        // Used only by the incoming case, where 41 must come from the issuer although the
        // recipient is in RJ.
        n.Emit.EnderEmit.cMun = 4106902;
        n.Total.ICMSTot.vNF = Currency(28.4);
        n.Total.ICMSTot.vICMS = c.vICMS;
        n.Total.ICMSTot.vST = c.vST;
        const std::string k = nfe.GerarChaveContingencia(n);
        EXPECT_EQ(k, std::string(c.corpo) + digito(c.corpo));
        // 35 digits of body and the check digit. This key is shorter than the 44-digit access key.
        EXPECT_EQ(k.size(), 36u);
    }
}

TEST(ZUZuNFe, SchemaNamesAndDocumentKinds)
{
    REQUIRE_OFFICIAL_DATA();
    TZUZuNFe nfe;
    nfe.Configuracoes().Arquivos().SetPathSchemas(SharedDir() + "schemas/nfe/PL_010_V1.30/");
    EXPECT_EQ(nfe.NomeServicoToNomeSchema("NfeAutorizacao"), "Nfe");
    // All in lower case, unlike the name above: the service is found either way.
    EXPECT_EQ(nfe.NomeServicoToNomeSchema("nfeconsultaprotocolo"), "consSitNFe");
    // A service that exists but has no schema gives the same empty answer as an unknown name.
    EXPECT_EQ(nfe.NomeServicoToNomeSchema("URL-QRCode"), "");
    EXPECT_EQ(nfe.NomeServicoToNomeSchema("Nada"), "");
    // Looked up without regard to case: the file is nfe_v4.00.xsd.
    EXPECT_EQ(ExtractFileName(nfe.GerarNomeArqSchema(LayNfeAutorizacao, 4.00)), "nfe_v4.00.xsd");
    EXPECT_EQ(nfe.GerarNomeArqSchema(LayNFeURLQRCode, 4.00), "");
    // Version 0 gives no file name, where version 1 below does.
    EXPECT_EQ(nfe.GerarNomeArqSchemaEvento(schEnvEPEC, 0), "");
    // Must come before the next two checks: under this model the EPEC file name carries "NFCe",
    // while the cancellation name does not.
    nfe.Configuracoes().Geral().SetModeloDF(moNFCe);
    EXPECT_EQ(ExtractFileName(nfe.GerarNomeArqSchemaEvento(schEnvEPEC, 1)), "e110140NFCe_v1.00.xsd");
    EXPECT_EQ(ExtractFileName(nfe.GerarNomeArqSchemaEvento(schcancNFe, 1)), "e110111_v1.00.xsd");

    struct TCaso {
        const char* xml;
        TSchemaNFe esperado;
    };
    // The root element decides, and for an event its tpEvento does. Blanks around the number are
    // ignored, and an unknown root falls back to schNfe.
    const TCaso casos[] = {
        {"<NFe><infNFe/></NFe>", schNfe},
        {"<cancNFe><infCanc/></cancNFe>", schcancNFe},
        {"<inutNFe><infInut/></inutNFe>", schInutNFe},
        {"<qualquer/>", schNfe},
        {"<evento><infEvento><tpEvento> 110111 </tpEvento></infEvento></evento>", schEnvEventoCancNFe},
        {"<evento><infEvento><tpEvento>210240</tpEvento></infEvento></evento>", schEnvConfRecebto},
        {"<evento><infEvento><tpEvento>110140</tpEvento></infEvento></evento>", schEnvEPEC},
        {"<evento><infEvento><tpEvento>110110</tpEvento></infEvento></evento>", schEnvCCe},
    };
    for (const TCaso& c : casos) EXPECT_EQ(nfe.IdentificaSchema(c.xml), c.esperado) << c.xml;

    // With layout 4.00 the answer is yes. With 3.10 it depends on model and state: state 13 is
    // accepted for the NF-e but not for the NFC-e, which state 35 does accept. The older layouts
    // are refused.
    EXPECT_TRUE(nfe.EhAutorizacao(ve400, moNFCe, 13));
    EXPECT_TRUE(nfe.EhAutorizacao(ve310, moNFe, 13));
    EXPECT_FALSE(nfe.EhAutorizacao(ve310, moNFCe, 13));
    EXPECT_TRUE(nfe.EhAutorizacao(ve310, moNFCe, 35));
    EXPECT_FALSE(nfe.EhAutorizacao(ve300, moNFe, 35));
    EXPECT_FALSE(nfe.EhAutorizacao(ve200, moNFe, 35));
}

TEST(ZUZuNFe, EndpointsFollowTheEmissionType)
{
    REQUIRE_OFFICIAL_DATA();
    TZUZuNFe nfe;
    nfe.Configuracoes().Arquivos().SetPathSchemas(SharedDir() + "schemas/nfe/PL_010_V1.30/");
    nfe.Configuracoes().Geral().SetModeloDF(moNFCe);
    nfe.Configuracoes().WebServices().SetUF("SP");
    // Starts at a value no layout has, so the check for 4.00 shows that the call filled it in.
    double versao = 0;
    std::string url, servico, soap;
    // No environment has been set yet: the homologation address expected here comes from the
    // component's default.
    nfe.LerServicoDeParams(LayNfeAutorizacao, versao, url, servico, soap);
    EXPECT_EQ(url, "https://homologacao.nfce.fazenda.sp.gov.br/ws/NFeAutorizacao4.asmx");
    EXPECT_DOUBLE_EQ(versao, 4.00);
    EXPECT_EQ(nfe.LerVersaoDeParams(LayNfeAutorizacao), "4.00");

    nfe.Configuracoes().Geral().SetModeloDF(moNFe);
    // The state stays SP, so the national address below shows that the contingency type takes
    // precedence over it.
    nfe.Configuracoes().Geral().SetFormaEmissao(teSVCAN);
    nfe.Configuracoes().WebServices().SetAmbiente(taProducao);
    nfe.LerServicoDeParams(LayNfeAutorizacao, versao, url);
    EXPECT_EQ(url, "https://www.sefazvirtual.fazenda.gov.br/NFeAutorizacao4/NFeAutorizacao4.asmx");

    // Without any schema the QR-code addresses still come out.
    TTempFolder vazia;
    // The contingency type set above is still active; the consultation address depends on the
    // state and environment passed in the call.
    nfe.Configuracoes().Arquivos().SetPathSchemas(vazia.Path());
    nfe.Configuracoes().Geral().SetModeloDF(moNFCe);
    EXPECT_EQ(nfe.GetURLConsultaNFCe(35, taProducao, 4.00), "https://www.nfce.fazenda.sp.gov.br/NFCeConsultaPublica");
}

TEST(ZUZuNFe, StatusCodesAndStatusChanges)
{
    TZUZuNFe nfe;
    for (int c : {100, 150}) {
        EXPECT_TRUE(nfe.CstatConfirmada(c));
        EXPECT_TRUE(nfe.CstatProcessado(c));
        EXPECT_FALSE(nfe.CstatCancelada(c));
    }
    for (int c : {101, 135, 151, 155}) {
        EXPECT_TRUE(nfe.CstatCancelada(c));
        EXPECT_FALSE(nfe.CstatConfirmada(c));
    }
    // Codes that belong to none of the three groups, among them 0.
    for (int c : {0, 103, 104, 110, 301}) {
        EXPECT_FALSE(nfe.CstatConfirmada(c) || nfe.CstatProcessado(c) || nfe.CstatCancelada(c)) << c;
    }

    int avisos = 0;
    nfe.OnStatusChange = [&] { ++avisos; };
    EXPECT_EQ(nfe.Status(), stIdle);
    // Setting the status it already has must not raise a notice. Of these three calls only the
    // first change to stNFeRecepcao counts, which gives 1.
    nfe.SetStatus(stIdle);
    nfe.SetStatus(stNFeRecepcao);
    nfe.SetStatus(stNFeRecepcao);
    EXPECT_EQ(avisos, 1);
    // Mail is never linked: the status goes back to idle after the error.
    EXPECT_EQ(MessageOf([&] { nfe.EnviarEmail("a@b.c", "x"); }), "Componente ZUZuMail não associado");
    EXPECT_EQ(nfe.Status(), stIdle);
    // The failed mail adds two notices, one on entering the mail status and one on returning to
    // idle: 1 + 2 = 3.
    EXPECT_EQ(avisos, 3);
}

// A receipt report that records what it was asked to print.
class TDANFERegistrador : public TZUZuDFeDANFeReport {
public:
    // Answers with a field instead of a fixed name, so a test can make the report pass for another
    // class. The component puts this name in its messages and chooses the base of the note index
    // by it.
    std::string ClassName() const override { return nome; }
    // The index is copied at the moment of the call, because the next print may change it.
    void ImprimirDANFE(TNFe* NFE) override { chamadas.push_back({"ImprimirDANFE", NFE, ImprimirIndiceNota()}); }
    void ImprimirDANFEPDF(TNFe* NFE) override { chamadas.push_back({"ImprimirDANFEPDF", NFE, ImprimirIndiceNota()}); }
    void ImprimirDANFEPDF(std::stringstream& s, TNFe* NFE) override
    {
        // A short marker in place of a real PDF, enough to see what ends up in the caller's
        // stream.
        s << "%PDF";
        chamadas.push_back({"ImprimirDANFEPDF(stream)", NFE, ImprimirIndiceNota()});
    }
    // One recorded call. The note is only pointed to, not owned, and is null when the report is
    // asked to print everything that is loaded.
    struct TChamada {
        std::string op;
        TNFe* nfe;
        int indice;
    };
    std::vector<TChamada> chamadas;
    std::string nome = "TDANFERegistrador";
};

TEST(ZUZuNFeDANFE, TheLinkIsTwoWayAndLetsGoOnDestruction)
{
    // Held by pointer so that each side can be destroyed while the other is still alive, in both
    // orders.
    auto nfe = std::make_unique<TZUZuNFe>();
    auto danfe = std::make_unique<TDANFERegistrador>();
    nfe->SetDANFE(danfe.get());
    // Set from the component's side and read from the report's: one call has to update both ends.
    EXPECT_EQ(danfe->ZUZuNFe(), nfe.get());

    // Linking the report to another component unlinks the first.
    TZUZuNFe outro;
    danfe->SetZUZuNFe(&outro);
    EXPECT_EQ(nfe->DANFE(), nullptr);
    EXPECT_EQ(outro.DANFE(), danfe.get());

    danfe->SetZUZuNFe(nfe.get());
    EXPECT_EQ(outro.DANFE(), nullptr);
    // The report goes first here. The component must drop its pointer, or it would keep the
    // address of a destroyed object.
    danfe.reset();
    EXPECT_EQ(nfe->DANFE(), nullptr);

    danfe = std::make_unique<TDANFERegistrador>();
    nfe->SetDANFE(danfe.get());
    // The opposite order: the component goes first, and the report has to forget it.
    nfe.reset();
    EXPECT_EQ(danfe->ZUZuNFe(), nullptr);
}

// A report that fills the event and voiding slots and records each call.
class TRelatorioEventos : public TDANFERegistrador {
public:
    void ImprimirEVENTO(TNFe* NFE) override { chamadas.push_back({"ImprimirEVENTO", NFE, 0}); }
    void ImprimirEVENTOPDF(TNFe* NFE) override { chamadas.push_back({"ImprimirEVENTOPDF", NFE, 0}); }
    void ImprimirINUTILIZACAO(TNFe* NFE) override { chamadas.push_back({"ImprimirINUTILIZACAO", NFE, 0}); }
    void ImprimirINUTILIZACAOPDF(TNFe* NFE) override { chamadas.push_back({"ImprimirINUTILIZACAOPDF", NFE, 0}); }
};

TEST(ZUZuNFeDANFE, EventAndVoidingPrintsAndMailReachTheReport)
{
    TZUZuNFe nfe;
    // A note is loaded, yet the event prints below must pass null and not this note.
    nfe.NotasFiscais().Add();
    std::vector<TStatusZUZuNFe> estados;
    // Stores the status at each notice, so that the order of the changes can be checked at the
    // end.
    nfe.OnStatusChange = [&] { estados.push_back(nfe.Status()); };
    EXPECT_EQ(MessageOf([&] { nfe.ImprimirInutilizacao(); }), "Componente DANFE não associado.");
    // Refused for lack of a report before the status changes: the final list of statuses has no
    // entry from this call.
    EXPECT_EQ(MessageOf([&] { nfe.EnviarEmailEvento("a@b.com.br", "Evento"); }), "Componente DANFE não associado.");

    TRelatorioEventos danfe;
    nfe.SetDANFE(&danfe);
    nfe.ImprimirEvento();
    nfe.ImprimirEventoPDF();
    nfe.ImprimirInutilizacao();
    nfe.ImprimirInutilizacaoPDF();
    const char* esperadas[] = {"ImprimirEVENTO", "ImprimirEVENTOPDF", "ImprimirINUTILIZACAO",
                               "ImprimirINUTILIZACAOPDF"};
    // Fatal because the loop reads positions 0 to 3.
    ASSERT_EQ(danfe.chamadas.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(danfe.chamadas[i].op, esperadas[i]);
        EXPECT_EQ(danfe.chamadas[i].nfe, nullptr);  // the loaded events, not one note
    }

    // No mail component is linked: the events are printed, then the mail fails
    // and the component is idle again.
    TInfEvento& e = nfe.EventoNFe().Evento.New()->InfEvento;
    e.chNFe = "35251211222333000181650010000001231000001239";
    e.tpEvento = teCancelamento;
    EXPECT_EQ(MessageOf([&] { nfe.EnviarEmailEvento("a@b.com.br", "Evento"); }), "Componente ZUZuMail não associado");
    EXPECT_EQ(danfe.chamadas.back().op, "ImprimirEVENTOPDF");
    // The sending XML of the events was produced on the way, before the mail step failed.
    EXPECT_FALSE(nfe.EventoNFe().XmlEnvio.empty());
    EXPECT_EQ(MessageOf([&] { nfe.EnviarEmail("a@b.com.br", "NFC-e"); }), "Componente ZUZuMail não associado");
    EXPECT_EQ(nfe.Status(), stIdle);
    // Two pairs, one for each mail attempt made with the report linked. Neither the prints nor the
    // refused calls before that leave an entry.
    EXPECT_EQ(estados, (std::vector<TStatusZUZuNFe>{stNFeEmail, stIdle, stNFeEmail, stIdle}));
}

TEST(ZUZuNFeDANFE, PrintingWithAndWithoutAReport)
{
    TZUZuNFe nfe;
    nfe.Configuracoes().Geral().SetModeloDF(moNFCe);
    nfe.NotasFiscais().Add();
    nfe.NotasFiscais().Add();

    EXPECT_EQ(MessageOf([&] { nfe.NotasFiscais().Imprimir(); }), "Componente DANFE não associado.");
    EXPECT_EQ(MessageOf([&] { nfe.NotasFiscais().ImprimirPDF(); }), "Componente DANFE não associado.");
    EXPECT_EQ(MessageOf([&] { nfe.ImprimirEvento(); }), "Componente DANFE não associado.");
    // A single note names the report after the document model, DANFCe for the NFC-e and DANFe for
    // the NF-e, while the calls on the whole list say DANFE.
    EXPECT_EQ(MessageOf([&] { nfe.NotasFiscais()[1].Imprimir(); }), "Componente DANFCe não associado.");
    nfe.Configuracoes().Geral().SetModeloDF(moNFe);
    EXPECT_EQ(MessageOf([&] { nfe.NotasFiscais()[0].ImprimirPDF(); }), "Componente DANFe não associado.");

    TDANFERegistrador danfe;
    // Has to be set before the note is added below: a new note takes its print type from the
    // linked report.
    danfe.SetTipoDANFE(tiNFCe);
    nfe.SetDANFE(&danfe);
    EXPECT_EQ(nfe.NotasFiscais().Add().NFe().Ide.tpImp, tiNFCe);

    // One call for the whole list, with a null note, and not one call per note.
    nfe.NotasFiscais().Imprimir();
    nfe.NotasFiscais()[1].Imprimir();
    nfe.NotasFiscais()[1].ImprimirPDF();
    // From here on the report passes for the receipt class, which changes the index of the next
    // print from 1 to 2 for the same note.
    danfe.nome = "TZUZuNFeDANFCEFR";
    nfe.NotasFiscais()[1].ImprimirPDF();
    // Starts with old content that is longer than the marker. Were it not cleared, writing "%PDF"
    // over "antigo" would leave "%PDFgo".
    std::stringstream pdf("antigo");
    EXPECT_TRUE(nfe.NotasFiscais()[0].ImprimirPDF(pdf));
    EXPECT_EQ(pdf.str(), "%PDF");

    // One list print, one note print, two PDFs and one PDF to a stream. The attempts made before
    // the report was linked never reached it.
    ASSERT_EQ(danfe.chamadas.size(), 5u);
    EXPECT_EQ(danfe.chamadas[0].op, "ImprimirDANFE");
    EXPECT_EQ(danfe.chamadas[0].nfe, nullptr);
    // Compares addresses: the report gets the note held in the list and not a copy.
    EXPECT_EQ(danfe.chamadas[1].nfe, &nfe.NotasFiscais()[1].NFe());
    EXPECT_EQ(danfe.chamadas[2].indice, 1);  // other report classes count from 0
    EXPECT_EQ(danfe.chamadas[3].indice, 2);  // the receipt report counts from 1
    EXPECT_EQ(danfe.chamadas[4].op, "ImprimirDANFEPDF(stream)");

    // Slots the report does not fill say so.
    EXPECT_EQ(MessageOf([&] { nfe.NotasFiscais().ImprimirResumido(); }),
              "ImprimirDANFEResumido não implementado em: TZUZuNFeDANFCEFR");
    EXPECT_EQ(MessageOf([&] { nfe.ImprimirInutilizacaoPDF(); }),
              "ImprimirINUTILIZACAOPDF não implementado em: TZUZuNFeDANFCEFR");
    // The cancelled print is the normal print with the switch on while it runs.
    nfe.NotasFiscais().ImprimirCancelado();
    EXPECT_EQ(danfe.chamadas.back().op, "ImprimirDANFE");
    // Checked after the call has returned: the switch must be off again, or the next normal print
    // would come out as cancelled.
    EXPECT_FALSE(danfe.Cancelada);
}

}  // namespace
