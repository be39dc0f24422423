// The fiscal-document utilities: access keys (built, drawn, checked, picked
// apart, printed), the field validators the writer relies on, the
// municipality table, the technician hash, the text tools over XML and the
// exceptions.

#include "platform/uCheckDigit.h"
#include "platform/uFiles.h"

#include "nfe/xml/ZUZuDFeException.h"
#include "nfe/xml/ZUZuDFeUtil.h"
#include "nfe/xml/ZUZuIBGE.h"

#include "tests/support/uTestSupport.h"

#include <gtest/gtest.h>
#include <set>

namespace {

// Of this instant only the year and month reach the key, as 2503. A fixed date keeps the expected
// keys the same on any day.
TDateTime Emissao() { return EncodeDateTime(2025, 3, 14, 10, 30, 15, 0); }

// ----------------------------------------------------------- access keys

TEST(GerarChaveAcesso, AGivenCodeIsUsedAsIsAndTheKeyHasItsParts)
{
    const std::string chave = GerarChaveAcesso(35, "11.222.333/0001-81", 1, -1, 65, 12345678, 1, 4722, Emissao());
    // The parts in order are state 35, month 2503, the CNPJ, model 65, series 001, number
    // 000004722, emission type 1 and code 12345678. The 44th digit is left to ValidarChave.
    EXPECT_EQ(chave.substr(0, 43), "3525031122233300018165001000004722112345678");
    ASSERT_EQ(chave.size(), 44u);
    EXPECT_TRUE(ValidarChave(chave));
    // The same inputs, the same key; a forbidden code given is kept.
    EXPECT_EQ(GerarChaveAcesso(35, "11222333000181", 1, -1, 65, 12345678, 1, 4722, Emissao()), chave);
    EXPECT_FALSE(ValidarCodigoDFe(12345678, 4722));
    // A site of authorisation takes the first digit of the code field.
    EXPECT_EQ(GerarChaveAcesso(35, "11222333000181", 1, 3, 65, 1234567, 1, 4722, Emissao()).substr(35, 8), "31234567");
    // A code below -1 is written as zeros; long parts keep their left digits.
    EXPECT_EQ(GerarChaveAcesso(35, "11222333000181", 1234, -1, 65, -5, 1, 4722, Emissao()).substr(22, 3), "123");
    EXPECT_EQ(GerarChaveAcesso(35, "11222333000181", 1, -1, 65, -5, 1, 4722, Emissao()).substr(35, 8), "00000000");
}

TEST(GerarChaveAcesso, ACPFIssuerSitsPaddedWithZeros)
{
    const std::string chave = GerarChaveAcesso(35, "529.982.247-25", 920, -1, 55, 11223344, 1, 7, Emissao());
    // The field has 14 places, so the 11 digits of a CPF get three zeros in front. The extractor
    // takes them off again, which the next line checks.
    EXPECT_EQ(chave.substr(6, 14), "00052998224725");
    EXPECT_EQ(ExtrairCNPJCPFChaveAcesso(chave), "52998224725");
    EXPECT_TRUE(ValidarChave(chave));
}

TEST(GerarChaveAcesso, ZeroOrMinusOneDrawsAnAllowedCode)
{
    std::set<int> vistos;
    for (int i = 0; i < 200; ++i) {
        // Odd rounds ask with 0 and even rounds with -1, since both values mean that a code has to
        // be drawn.
        const int codigo = i % 2 ? 0 : -1;
        const std::string chave = GerarChaveAcesso(35, "11222333000181", 1, -1, 65, codigo, 1, 4722, Emissao());
        const int sorteado = ExtrairCodigoChaveAcesso(chave);
        EXPECT_TRUE(ValidarCodigoDFe(sorteado, 4722)) << sorteado;
        EXPECT_TRUE(ValidarChave(chave)) << chave;
        vistos.insert(sorteado);
    }
    // Draws may repeat, so 200 different codes are not demanded. With eight digits to choose from
    // repeats are rare, and a generator that returned few values would fall below the limit.
    EXPECT_GT(vistos.size(), 190u);
}

TEST(ValidarCodigoDFe, RefusesTheNumberAndTheForbiddenCodes)
{
    // Codes count as eight digits, zeros included: 1234567 is 01234567, a running sequence, and is
    // refused like 12345678. Sequences go on past 9, as in 34567890, and repeated digits are
    // refused as well.
    for (int c : {0, 11111111, 55555555, 99999999, 12345678, 23456789, 34567890, 45678901, 56789012, 67890123, 78901234,
                  89012345, 90123456, 1234567})
        EXPECT_FALSE(ValidarCodigoDFe(c, 1)) << c;
    // The third argument is the number of digits, so the same rules apply to seven: 1111111 is now
    // a repeated digit and 123456 stands for 0123456.
    for (int c : {0, 1111111, 1234567, 2345678, 9012345, 123456}) EXPECT_FALSE(ValidarCodigoDFe(c, 1, 7)) << c;
    // A code equal to the document number is refused, whatever its digits look like.
    EXPECT_FALSE(ValidarCodigoDFe(4722, 4722));
    EXPECT_TRUE(ValidarCodigoDFe(40011143, 4722));
    for (int i = 0; i < 100; ++i) {
        const int c = GerarCodigoDFe(i, 8);
        // The highest possible code is 99999998, because 99999999 is a repeated digit.
        EXPECT_TRUE(c >= 0 && c <= 99999998 && ValidarCodigoDFe(c, i));
    }
}

struct TCasoChave {
    const char* nome;
    std::string chave;
};

// Completes 43 digits with their check digit. The bad keys below use it so that the last digit is
// right and the refusal has to come from the part named in the case.
std::string ComDigito(const std::string& c43)
{
    int d = 0;
    GerarDigito(d, c43);
    return c43 + char('0' + d);
}

TEST(ValidarChave, RejectsEachBrokenPart)
{
    const std::string boa = "35250311222333000181650010000047221400111435";
    ASSERT_TRUE(ValidarChave(boa));
    // Spaces and points are ignored, so a key copied from its printed form is accepted.
    EXPECT_TRUE(ValidarChave("3525 0311 2223 3300 0181 6500 1000 0047 2214 0011 1435"));
    EXPECT_TRUE(ValidarChave("35.2503.11222333000181.65.001.000004722.1.40011143.5"));
    // The altered keys are cut and joined so that 43 digits go into ComDigito: 2 and 41 for the
    // state, 6 and 37 for the month, 6, 14 and 23 for the CNPJ.
    const TCasoChave ruins[] = {
        {"DigitoErrado", boa.substr(0, 43) + "6"},
        {"Curta", boa.substr(0, 43)},
        {"Longa", boa + "0"},
        {"EstadoInexistente", ComDigito("10" + boa.substr(2, 41))},
        {"Mes13", ComDigito("352513" + boa.substr(6, 37))},
        {"CNPJInvalido", ComDigito("352503" + std::string("11222333000182") + boa.substr(20, 23))},
        {"Vazia", ""},
        {"Letras", "abc"},
    };
    for (const auto& c : ruins) EXPECT_FALSE(ValidarChave(c.chave)) << c.nome;
}

TEST(ChaveAcesso, ExtractorsAndPrintedForms)
{
    // Splits as 35, 2503, 11222333000181, 65, 001, 000004722, 1, 40011143 and 5, which are the
    // values the extractors must return.
    const std::string nfce = "35250311222333000181650010000047221400111435";
    EXPECT_EQ(ExtrairModeloChaveAcesso(nfce), "65");
    EXPECT_EQ(ExtrairUFChaveAcesso(nfce), 35);
    EXPECT_EQ(ExtrairCNPJCPFChaveAcesso(nfce), "11222333000181");
    EXPECT_EQ(ExtrairSerieChaveAcesso(nfce), 1);
    EXPECT_EQ(ExtrairCodigoChaveAcesso(nfce), 40011143);
    EXPECT_EQ(ExtrairTipoEmissaoChaveAcesso(nfce), 1);
    EXPECT_EQ(ExtrairDigitoChaveAcesso(nfce), 5);
    // A text too short to be a key gives 0 and no exception.
    EXPECT_EQ(ExtrairCodigoChaveAcesso("0012"), 0);
    // The code field is 00000006 and the final 5 is the check digit, so the number returned is 6.
    EXPECT_EQ(ExtrairCodigoChaveAcesso("35250311222333000181650010000047221000000065"), 0 + 6);
    // A CF-e (model 59) keeps its codes elsewhere.
    const std::string cfe = "35250311222333000181599000123450001234567890";
    // Here the series field takes the nine digits after the model, 900012345. The code is the six
    // digits before the last one, 456789, and there is no emission type, hence 0.
    EXPECT_EQ(ExtrairSerieChaveAcesso(cfe), 900012345);
    EXPECT_EQ(ExtrairCodigoChaveAcesso(cfe), 456789);
    EXPECT_EQ(ExtrairTipoEmissaoChaveAcesso(cfe), 0);
    EXPECT_EQ(FormatarChaveAcesso(nfce), "3525 0311 2223 3300 0181 6500 1000 0047 2214 0011 1435");
    EXPECT_EQ(FormatarNumeroDocumentoFiscal("1234"), "000.001.234");
    // Shorter numbers are filled with zeros to nine digits, while a longer one loses its right end
    // after trimming: 1234567890 keeps 123456789.
    EXPECT_EQ(FormatarNumeroDocumentoFiscal(" 1234567890 "), "123.456.789");
}

// ------------------------------------------------------------ validators

TEST(Validadores, StatesStateCodesAndMunicipalities)
{
    EXPECT_TRUE(ValidarUF("SP"));
    EXPECT_TRUE(ValidarUF("EX"));
    // Letter case matters here, so a caller has to pass capitals.
    EXPECT_FALSE(ValidarUF("sp"));
    EXPECT_FALSE(ValidarUF(""));
    EXPECT_FALSE(ValidarUF("XX"));
    for (int c : {11, 17, 21, 29, 31, 33, 35, 41, 43, 50, 53, 90, 91}) EXPECT_TRUE(ValidarCodigoUF(c)) << c;
    for (int c : {0, 10, 18, 20, 30, 34, 36, 40, 44, 54, 92}) EXPECT_FALSE(ValidarCodigoUF(c)) << c;

    EXPECT_TRUE(ValidarMunicipio(3550308));   // São Paulo
    EXPECT_TRUE(ValidarMunicipio(9999999));   // abroad
    EXPECT_TRUE(ValidarMunicipio(2201919));   // issued with a digit that breaks the rule
    EXPECT_FALSE(ValidarMunicipio(2201910));  // shares its first six digits
    EXPECT_FALSE(ValidarMunicipio(3550307));
    EXPECT_FALSE(ValidarMunicipio(3500005));  // digits 3-6 all zero
    EXPECT_FALSE(ValidarMunicipio(1234567));
    EXPECT_FALSE(ValidarMunicipio(355030));
}

TEST(Validadores, CountryCodesAnswerListedUnlistedOrWrongDigit)
{
    // The answer has three values: 1 for listed, 0 for unlisted with a right check digit, -1 for a
    // wrong digit. Since -1 counts as true in a condition, compare the value.
    EXPECT_EQ(ValidarCodigoPais(1058), 1);  // Brazil, in the table
    EXPECT_EQ(ValidarCodigoPais(1600), 1);
    EXPECT_EQ(ValidarCodigoPais(0), 0);  // 0000: unlisted, check digit right
    EXPECT_EQ(ValidarCodigoPais(1059), -1);
    EXPECT_EQ(ValidarCodigoPais(1236), 0);  // 1,2,3 weighted 4,3,2: 16, 11 - 5 = 6
    EXPECT_EQ(ValidarCodigoPais(1237), -1);
}

TEST(Validadores, RegistrationsExportsDrawbacksAndCodes)
{
    EXPECT_TRUE(ValidarIE("110.042.490.114", "SP"));
    EXPECT_FALSE(ValidarIE("110.042.490.115", "SP"));
    EXPECT_TRUE(ValidarIE("ISENTO", "RJ"));
    EXPECT_FALSE(ValidarIE("110042490114", "XX"));

    EXPECT_TRUE(ValidarISUF("100000001"));
    EXPECT_FALSE(ValidarISUF("100000002"));
    EXPECT_FALSE(ValidarISUF("20012345"));

    // The year is judged against the current date, so the numbers are built from it. A fixed year
    // would make the test fail as time passes.
    const int ano = YearOf(Now()) % 100;
    // Writes two digits with a leading zero, as 7 becomes 07.
    auto dois = [](int v) { return std::string(1, char('0' + v / 10)) + char('0' + v % 10); };
    EXPECT_TRUE(ValidaRE(""));
    EXPECT_TRUE(ValidaRE("000000000000"));
    EXPECT_TRUE(ValidaRE(dois(ano) + "1234567001"));
    // Half a century away is outside the accepted years, and the remainder by 100 keeps it at two
    // digits.
    EXPECT_FALSE(ValidaRE(dois((ano + 50) % 100) + "1234567001"));
    EXPECT_FALSE(ValidaRE(dois(ano) + "1234567000"));
    EXPECT_FALSE(ValidaRE("12345"));

    std::string base = dois(ano) + "123456";
    int d = 0;
    // The check digit is worked out here because the year in the base changes with the date.
    d = Modulo11CheckDigit(base);
    EXPECT_TRUE(ValidaDrawback(base + char('0' + d)));
    // The year may have four digits: 20 before the eight digits of the base, plus the check digit,
    // makes 11.
    EXPECT_TRUE(ValidaDrawback("20" + base + char('0' + d)));  // the 11-digit form
    // The next digit up is wrong by construction, and the remainder by 10 keeps it a single
    // character.
    EXPECT_FALSE(ValidaDrawback(base + char('0' + (d + 1) % 10)));

    EXPECT_TRUE(ValidaNVE("AB1234"));
    EXPECT_FALSE(ValidaNVE("A12345"));
    EXPECT_FALSE(ValidaNVE("AB123"));
    EXPECT_TRUE(ValidarAAMM("2512"));
    EXPECT_FALSE(ValidarAAMM("2513"));
    EXPECT_FALSE(ValidarAAMM("25A1"));
    // The models allowed depend on the layout version: 2 passes with 4.0 and fails with 3.1.
    EXPECT_TRUE(ValidarMod(2, 4.0));
    EXPECT_FALSE(ValidarMod(2, 3.1));
    EXPECT_FALSE(ValidarMod(3, 4.0));
    EXPECT_TRUE(ValidarCListServ(1401));
    EXPECT_TRUE(ValidarCListServ(4001));
    EXPECT_FALSE(ValidarCListServ(1414));
    EXPECT_FALSE(ValidarCListServ(0));
    EXPECT_TRUE(ValidarNumeros("0123"));
    EXPECT_FALSE(ValidarNumeros(""));
    EXPECT_FALSE(ValidarNumeros("12a"));
    EXPECT_TRUE(ValidarCNPJ("11.222.333/0001-81"));
    EXPECT_TRUE(ValidarCPF("529.982.247-25"));
    EXPECT_TRUE(ValidarCNPJouCPF("52998224725"));
    EXPECT_TRUE(ValidarCNPJouCPF("11222333000181"));
    EXPECT_FALSE(ValidarCNPJouCPF("11222333000180"));
    EXPECT_TRUE(ValidarGTIN("7894900011517"));
    EXPECT_FALSE(ValidarGTIN("7894900011518"));
    EXPECT_TRUE(ValidarPrefixoGTIN("7894900011517"));
    // The check digit here is right: 2 and three times 1 make 5, and 5 completes the ten. The
    // refusal comes from the prefix alone.
    EXPECT_FALSE(ValidarPrefixoGTIN("2000000000015"));
}

TEST(Validadores, RECOPINumbers)
{
    // Digits 19 and 20 are modulo-11 digits of weights 1 to 18 from the right.
    std::string base = "201312345678901234";
    const int d19 = Modulo11CheckDigit(base, 1, 18);
    const std::string com19 = base + char('0' + d19);
    // Digit 20 is worked out over a text that already ends in digit 19, so the two must be
    // computed in this order.
    const int d20 = Modulo11CheckDigit(com19, 1, 18);
    EXPECT_TRUE(ValidaRECOPI(com19 + char('0' + d20)));
    EXPECT_FALSE(ValidaRECOPI(com19 + char('0' + (d20 + 1) % 10)));
    EXPECT_FALSE(ValidaRECOPI(com19));
}

// Spaces go first, then a number is filled with zeros to three digits. Text such as S/N stays as
// it is, and without the flag only the spaces are removed.
TEST(ExecutarAjusteTagNro, PadsShortNumbersOnlyWhenAsked)
{
    EXPECT_EQ(ExecutarAjusteTagNro(true, " 7 "), "007");
    EXPECT_EQ(ExecutarAjusteTagNro(true, "12"), "012");
    EXPECT_EQ(ExecutarAjusteTagNro(true, "123"), "123");
    EXPECT_EQ(ExecutarAjusteTagNro(true, "S/N"), "S/N");
    EXPECT_EQ(ExecutarAjusteTagNro(false, " 7 "), "7");
}

TEST(CalcularHashCSRT, IsTheBase64OfTheSha1OfTokenAndKey)
{
    const std::string hash =
        CalcularHashCSRT("G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO", "41180678393592000146558900000006041028190697");
    // SHA-1 gives 20 bytes, which Base64 writes as 27 characters and one equals sign.
    EXPECT_EQ(hash.size(), 28u);
    EXPECT_EQ(hash.back(), '=');
    // echo -n "<token><key>" | openssl sha1 -binary | base64
    EXPECT_EQ(hash, "aWv6LeEM4X6u4+qBI2OYZ8grigw=");
}

// ------------------------------------------------------- municipalities

TEST(Municipios, LooksUpByCodeAndByNameInOurFile)
{
    TTempFolder pasta;
    // A small table in a folder of its own, with a comment line and a blank line that the reader
    // must skip.
    WriteFileBytes(pasta.File("ZUZuIBGE.txt"),
                   "# código;UF;nome\n3550308;SP;São Paulo\n3509502;SP;Campinas\n\n"
                   "4314902;RS;Porto Alegre\n3304557;RJ;Rio de Janeiro\n3549805;SP;São José do Rio Preto\n");
    // Starts with a value that no row has, to show that the lookup sets it on success and, further
    // down, empties it when the code is not found.
    std::string uf = "XX";
    EXPECT_EQ(ObterNomeMunicipio(3550308, uf, pasta.Path()), "São Paulo");
    EXPECT_EQ(uf, "SP");
    EXPECT_EQ(ObterNomeMunicipio(3550309, uf, pasta.Path()), "");
    EXPECT_EQ(uf, "");
    EXPECT_EQ(ObterNomeMunicipio(1050308, uf, pasta.Path()), "");  // no such state
    // Names are compared without regard to case or accents.
    EXPECT_EQ(ObterCodigoMunicipio("sao paulo", "SP", pasta.Path()), 3550308);
    // Rio de Janeiro comes earlier in the file but is in another state, so the match is São José
    // do Rio Preto.
    EXPECT_EQ(ObterCodigoMunicipio("RIO", "SP", pasta.Path()), 3549805);  // containing, within the state
    EXPECT_EQ(ObterCodigoMunicipio("Porto Alegre", "SP", pasta.Path()), 0);
    EXPECT_EQ(ObterCodigoMunicipio("Campinas", "", pasta.Path()), 3509502);

    TTempFolder vazia;
    EXPECT_EQ(ObterNomeMunicipio(3550308, uf, vazia.Path()), "");
    // The last argument decides how a missing table is treated: an exception when true, an empty
    // name when left out.
    EXPECT_THROW(ObterNomeMunicipio(3550308, uf, vazia.Path(), true), EZUZuDFeException);
    EXPECT_EQ(ObterCodigoMunicipio("Campinas", "SP", vazia.Path()), 0);
}

TEST(Municipios, AMalformedLineIsReportedWithItsNumber)
{
    TTempFolder pasta;
    WriteFileBytes(pasta.File("ZUZuIBGE.txt"), "3550308;SP;São Paulo\nlixo\n");
    std::string uf;
    EXPECT_EQ(MessageOf([&] { ObterNomeMunicipio(3550308, uf, pasta.Path(), true); }),
              "Linha 2 inválida no arquivo de municípios " + pasta.File("ZUZuIBGE.txt"));
}

// ------------------------------------------------------ XML text tools

TEST(XmlTexto, SignatureTemplateAndSignedTexts)
{
    // The search for the signature ignores letter case.
    EXPECT_TRUE(XmlEstaAssinado("<NFe><SIGNATURE/></NFe>"));
    EXPECT_FALSE(XmlEstaAssinado("<NFe></NFe>"));
    EXPECT_EQ(SignatureElement("NFe123", true),
              "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo><CanonicalizationMethod "
              "Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\" /><SignatureMethod "
              "Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\" /><Reference URI=\"#NFe123\"><Transforms>"
              "<Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\" /><Transform "
              "Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\" /></Transforms><DigestMethod "
              "Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\" /><DigestValue></DigestValue></Reference>"
              "</SignedInfo><SignatureValue></SignatureValue><KeyInfo><X509Data><X509Certificate>"
              "</X509Certificate></X509Data></KeyInfo></Signature>");
    // An empty id gives an empty reference with no hash sign, and the false leaves KeyInfo without
    // its X509Data. The extra attributes are inserted as given, so each text brings its own
    // leading space.
    const std::string sha256 = SignatureElement("", false, " Id=\"s\"", dgstSHA256, " Id=\"v\"");
    EXPECT_NE(sha256.find("xmldsig#\" Id=\"s\">"), std::string::npos);
    EXPECT_NE(sha256.find("xmldsig-more#rsa-sha256"), std::string::npos);
    EXPECT_NE(sha256.find("xmlenc#sha256"), std::string::npos);
    EXPECT_NE(sha256.find("<Reference URI=\"\">"), std::string::npos);
    EXPECT_NE(sha256.find("<SignatureValue Id=\"v\"></SignatureValue><KeyInfo></KeyInfo>"), std::string::npos);
}

TEST(XmlTexto, FindsTheReferenceUri)
{
    const std::string nfe = "<NFe xmlns=\"x\"><infNFe versao=\"4.00\" Id=\"NFe3525\"><ide/></infNFe></NFe>";
    EXPECT_EQ(EncontrarURI(nfe, "infNFe"), "NFe3525");
    // Without an element name the search takes the first Id it meets.
    EXPECT_EQ(EncontrarURI(nfe), "NFe3525");
    EXPECT_EQ(EncontrarURI(nfe, "evento"), "");
    EXPECT_EQ(EncontrarURI("<a b=\"1\"/>"), "");
    // A missing Id is answered with an empty text, as above, but an Id with broken quotes is an
    // exception, with one message for the opening quote and one for the closing.
    EXPECT_EQ(MessageOf([] { EncontrarURI("<a Id=1>"); }), "Não encontrei inicio do URI: aspas inicial");
    EXPECT_EQ(MessageOf([] { EncontrarURI("<a Id=\"1>"); }), "Não encontrei inicio do URI: aspas final");
}

TEST(XmlTexto, TakesADocumentOutOfALargerOne)
{
    const std::string ns = "http://www.portalfiscal.inf.br/nfe";
    const std::string decl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    const std::string proc = decl + "<nfeProc versao=\"4.00\" xmlns=\"" + ns + "\"><NFe xmlns=\"" + ns +
                             "\"><infNFe/></NFe><protNFe/></nfeProc>";
    // The declaration of the outer document is put in front of the group taken out. The next case
    // has none in its source, so none is added.
    EXPECT_EQ(ObterDFeXML(proc, "NFe", ns), decl + "<NFe xmlns=\"" + ns + "\"><infNFe/></NFe>");
    // The prefix nfe is not declared anywhere in this text, so the group is rewritten without it
    // and given the default namespace.
    EXPECT_EQ(ObterDFeXML("<soap><nfe:NFe><infNFe/></nfe:NFe></soap>", "NFe", ns),
              "<NFe xmlns=\"" + ns + "\"><infNFe/></NFe>");
    EXPECT_EQ(ObterDFeXML("<outro/>", "NFe", ns), "");

    // A group written under a prefix is taken as written, with the
    // declarations it uses from the elements around it.
    const std::string nfe = " xmlns:nfe=\"" + ns + "\"";
    const std::string ds = " xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\"";
    const struct {
        // In the second row nfe and ds are declared outside and used inside, so both are copied to
        // the group. In the third ds is not used inside and is left behind, while the default
        // namespace comes along.
        std::string texto, grupo;
    } prefixados[] = {
        {decl + "<nfe:NFe" + nfe + "><nfe:infNFe Id=\"NFe1\"/><ds:Signature" + ds + "/></nfe:NFe>",
         decl + "<nfe:NFe" + nfe + "><nfe:infNFe Id=\"NFe1\"/><ds:Signature" + ds + "/></nfe:NFe>"},
        {"<nfe:enviNFe" + nfe + ds +
             "><nfe:idLote>1</nfe:idLote><nfe:NFe><nfe:infNFe/><ds:Signature/></nfe:NFe>"
             "</nfe:enviNFe>",
         "<nfe:NFe" + nfe + ds + "><nfe:infNFe/><ds:Signature/></nfe:NFe>"},
        {"<nfeProc xmlns=\"" + ns + "\"" + ds + "><NFe a=\"1\"><infNFe/></NFe></nfeProc>",
         "<NFe xmlns=\"" + ns + "\" a=\"1\"><infNFe/></NFe>"},
    };
    for (const auto& p : prefixados) EXPECT_EQ(ObterDFeXML(p.texto, "NFe", ns), p.grupo) << p.texto;
}

TEST(Excecoes, CarryTheirMessageUnchanged)
{
    EXPECT_EQ(MessageOf([] { throw EZUZuDFeException("a"); }), "a");
    EXPECT_EQ(MessageOf([] { throw EZUZuDFeException::CreateDef("b"); }), "b");
    try {
        // Thrown as one type and caught as its base, which holds only while the inheritance does.
        // Code that handles the base type relies on it.
        throw EZUZuNFeException("c");
    } catch (const EZUZuDFeException& e) {
        EXPECT_EQ(e.Message(), "c");
    }
    try {
        throw EZUZuDFeExceptionTimeOut("d");
    } catch (const EZUZuException& e) {
        EXPECT_EQ(e.Message(), "d");
    }
    EXPECT_THROW(throw EZUZuDFeExceptionNoPrivateKey("e"), Exception);
}

}  // namespace
