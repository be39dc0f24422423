// The SAT simulator library, loaded the way the drivers load a device
// library (dlopen/dlsym) and driven through the standard functions.

#include "platform/uProcess.h"

#include "tests/support/uTestSupport.h"

#include <chrono>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <libxml/c14n.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>
#include <memory>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Drives a SAT device library through its C functions and checks the pipe-separated reply lines it
// returns. The library is loaded a single time per process and its functions are reached through
// one table of pointers. Before each test the fixture writes an ini file, names it in
// SATSIM_CONFIG and gives the library a state folder of its own, while the signing key and
// certificate paths stay the same for the whole run. Replies are split into fields, the coupon
// field is decoded from Base64 and parsed, and its values, numbering and signatures are checked.
// Parameterized suites cover refused input, wrong activation codes and configured failures.
const std::string kLibraryCaminho = TestPath("SATSIM_LIBRARY");
// Points into the string above, which therefore has to stay a namespace-scope constant declared
// before this line. A null pointer stands for an empty path, and that is what the loader and SetUp
// test to decide whether there is a library to run against.
const char* const kLibrary = kLibraryCaminho.empty() ? nullptr : kLibraryCaminho.c_str();

using TEnviar = const char* (*)(int, const char*, const char*);
using TCancelar = const char* (*)(int, const char*, const char*, const char*);
using TConsultar = const char* (*)(int);
using TComCodigo = const char* (*)(int, const char*);
using TNumeroSessao = const char* (*)(int, const char*, int);

// Entry points resolved from the library, with types that must match the library's C signatures
// exactly because dlsym gives no type checking. A null handle means the load did not happen or
// failed, and the function pointers are then null too.
struct TSatLib {
    void* handle = nullptr;
    TEnviar EnviarDadosVenda = nullptr;
    TCancelar CancelarUltimaVenda = nullptr;
    TConsultar ConsultarSAT = nullptr;
    TEnviar TesteFimAFim = nullptr;
    TComCodigo ConsultarStatusOperacional = nullptr;
    TNumeroSessao ConsultarNumeroSessao = nullptr;
    TComCodigo ExtrairLogs = nullptr;
    TComCodigo AtualizarSoftwareSAT = nullptr;
};

TSatLib& Lib()
{
    // The lambda runs on the first call and the result is kept for the whole process; nothing here
    // calls dlclose. Anything the library holds in memory therefore carries over from test to
    // test, and tests are kept apart by configuration and state folder, not by reloading.
    static TSatLib lib = [] {
        TSatLib l;
        if (!kLibrary) return l;
        // RTLD_NOW makes an unresolved symbol fail here, at load, and not in the middle of a test.
        // RTLD_LOCAL keeps the library's symbols from being used to resolve those of libraries
        // loaded later.
        l.handle = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
        if (!l.handle) return l;
        l.EnviarDadosVenda = reinterpret_cast<TEnviar>(dlsym(l.handle, "EnviarDadosVenda"));
        l.CancelarUltimaVenda = reinterpret_cast<TCancelar>(dlsym(l.handle, "CancelarUltimaVenda"));
        l.ConsultarSAT = reinterpret_cast<TConsultar>(dlsym(l.handle, "ConsultarSAT"));
        l.TesteFimAFim = reinterpret_cast<TEnviar>(dlsym(l.handle, "TesteFimAFim"));
        l.ConsultarStatusOperacional = reinterpret_cast<TComCodigo>(dlsym(l.handle, "ConsultarStatusOperacional"));
        l.ConsultarNumeroSessao = reinterpret_cast<TNumeroSessao>(dlsym(l.handle, "ConsultarNumeroSessao"));
        l.ExtrairLogs = reinterpret_cast<TComCodigo>(dlsym(l.handle, "ExtrairLogs"));
        l.AtualizarSoftwareSAT = reinterpret_cast<TComCodigo>(dlsym(l.handle, "AtualizarSoftwareSAT"));
        return l;
    }();
    return lib;
}

// Splits a reply at each pipe and keeps empty fields, so the count is the number of pipes plus
// one: "a||b" gives three fields and "a|" gives two, the last one empty. An empty line gives one
// empty field, not zero, which matters to the size checks.
std::vector<std::string> Fields(const std::string& line)
{
    std::vector<std::string> out;
    std::string cur;
    for (char c : line) {
        if (c == '|') {
            out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    // The last field has no pipe after it, so it is pushed here; without this line a reply would
    // lose its final field.
    out.push_back(cur);
    return out;
}

// Counts fields from 1, unlike the vector from Fields: Field(reply, 7) is f[6]. A position of 0 or
// past the end gives an empty string, so a short reply fails a comparison instead of reading
// outside the vector.
std::string Field(const std::string& line, size_t n)
{
    auto f = Fields(line);
    return n >= 1 && n <= f.size() ? f[n - 1] : std::string();
}

// Strict decoding: anything outside the standard alphabet is a failure.
bool DecodeStrict(const std::string& b64, std::string& out)
{
    // Base64 comes in groups of four characters, so any other length is refused. Empty text is
    // refused as well, which lets callers treat a missing coupon field as a failed decode.
    if (b64.empty() || b64.size() % 4 != 0) return false;
    // This check has to come before the OpenSSL call, because EVP_DecodeBlock trims white space at
    // the ends by itself and would accept text that this test means to refuse.
    for (char c : b64)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '/' || c == '=')) return false;
    // The output is sized to the encoded length, more than the three bytes per four characters
    // that the decoder writes, and is cut to the true length at the end.
    out.assign(b64.size(), '\0');
    int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                            reinterpret_cast<const unsigned char*>(b64.data()), static_cast<int>(b64.size()));
    if (n < 0) return false;
    // EVP_DecodeBlock counts padding as decoded zero bytes. For "TWE=" it returns 3, one '=' is
    // counted here, and the result is cut to the 2 bytes of "Ma". Without this the digest and
    // signature comparisons would see extra zero bytes.
    size_t pad = 0;
    if (b64.size() >= 1 && b64[b64.size() - 1] == '=') ++pad;
    if (b64.size() >= 2 && b64[b64.size() - 2] == '=') ++pad;
    out.resize(static_cast<size_t>(n) - pad);
    return true;
}

// Check digit over a string that must hold digits only. Weights run 2 to 9 from the rightmost
// digit and then start again at 2. For "1234" the sum is 4*2 + 3*3 + 2*4 + 1*5 = 30, 30 % 11 is 8,
// and the digit is 11 - 8 = 3.
int Modulo11(const std::string& digits)
{
    int weight = 2, sum = 0;
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        sum += (*it - '0') * weight;
        weight = weight == 9 ? 2 : weight + 1;
    }
    int dv = 11 - sum % 11;
    // Remainders 0 and 1 give 11 and 10, which do not fit in one digit, so both become 0.
    return dv >= 10 ? 0 : dv;
}

// Lets a unique_ptr own a libxml2 document, so that it is freed on the early returns and failed
// ASSERTs that leave a test halfway.
struct TDocFree {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
using TDoc = std::unique_ptr<xmlDoc, TDocFree>;

TDoc Parse(const std::string& xml)
{
    // Gives a null document when the text is not well formed, since no recovery option is set;
    // tests use that as their answer to whether the XML is valid. Network access is off, and
    // parser messages are silenced because some tests feed it broken XML.
    return TDoc(xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr,
                              XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
}

// Text of the first node the XPath finds, empty when none.
std::string Path(xmlDocPtr doc, const std::string& xpath)
{
    // No namespace prefix is registered here, so these expressions find elements that are in no
    // namespace, such as infCFe. The signature's elements need XPathText in the fixture.
    xmlXPathContextPtr ctx = xmlXPathNewContext(doc);
    xmlXPathObjectPtr obj = xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(xpath.c_str()), ctx);
    std::string s;
    if (obj && obj->nodesetval && obj->nodesetval->nodeNr > 0) {
        // xmlNodeGetContent returns a newly allocated copy that belongs to the caller, hence the
        // xmlFree once the text has been copied into the string. It works for attributes as well
        // as elements, so a path may end in @Id.
        xmlChar* c = xmlNodeGetContent(obj->nodesetval->nodeTab[0]);
        s = c ? reinterpret_cast<const char*>(c) : "";
        xmlFree(c);
    }
    xmlXPathFreeObject(obj);
    xmlXPathFreeContext(ctx);
    return s;
}

void WriteText(const std::string& path, const std::string& text)
{
    // Truncates, so writing the ini again replaces the earlier settings entirely. The stream is
    // closed when the function returns, and the library can read the complete file on the next
    // call.
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << text;
}

std::string ReadText(const std::string& path)
{
    // A file that cannot be opened reads as an empty string with no error; a missing certificate
    // shows up later, when the PEM text cannot be parsed.
    std::ifstream f(path, std::ios::binary);
    std::ostringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// The activation code the library accepts when the ini has no CodigoAtivacao line. Sell sends it
// by default, and the activation tests later turn it into a wrong code by configuring another.
const std::string kCodigo = "12345678";

// Two items (2 x 3.50 and 1 x 10.00 with 1.00 off), 0.50 off the subtotal,
// paid with 20.00, consumer identified by CPF. The layout writes "0.06"
// input with the groups that the device completes.
std::string InputXml(const std::string& pagamento = "20.00", const std::string& emitCNPJ = "11222333000181")
{
    // The amount due is 7.00 + (10.00 - 1.00) - 0.50 = 15.50, so the default payment leaves 4.50
    // of change. Many tests replace exact fragments of this text, and the first match is the one
    // changed, usually in item 1. A change in spacing, order or number format here means changing
    // those fragments too.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
           "<CFe><infCFe versaoDadosEnt=\"0.06\">"
           "<ide><CNPJ>16716114000172</CNPJ><signAC>SGR-SAT SISTEMA DE GESTAO E RETAGUARDA DO SAT</signAC>"
           "<numeroCaixa>001</numeroCaixa></ide>"
           "<emit><CNPJ>" +
           emitCNPJ +
           "</CNPJ><IE>111111111111</IE><indRatISSQN>S</indRatISSQN></emit>"
           "<dest><CPF>12345678909</CPF><xNome>José da Silva</xNome></dest>"
           "<det nItem=\"1\"><prod><cProd>001</cProd><xProd>Café torrado</xProd><NCM>09012100</NCM><CFOP>5102</CFOP>"
           "<uCom>UN</uCom><qCom>2.0000</qCom><vUnCom>3.50</vUnCom><indRegra>A</indRegra><vDesc>0.00</vDesc>"
           "<vOutro>0.00</vOutro></prod><imposto><vItem12741>0.50</vItem12741>"
           "<ICMS><ICMS00><Orig>0</Orig><CST>00</CST><pICMS>18.00</pICMS></ICMS00></ICMS>"
           "<PIS><PISAliq><CST>01</CST><vBC>7.00</vBC><pPIS>0.0165</pPIS></PISAliq></PIS>"
           "<COFINS><COFINSAliq><CST>01</CST><vBC>7.00</vBC><pCOFINS>0.0760</pCOFINS></COFINSAliq></COFINS>"
           "</imposto></det>"
           "<det nItem=\"2\"><prod><cProd>002</cProd><xProd>Açúcar</xProd><NCM>17019900</NCM><CFOP>5102</CFOP>"
           "<uCom>KG</uCom><qCom>1.0000</qCom><vUnCom>10.00</vUnCom><indRegra>A</indRegra><vDesc>1.00</vDesc>"
           "<vOutro>0.00</vOutro></prod><imposto><vItem12741>1.00</vItem12741>"
           "<ICMS><ICMS40><Orig>0</Orig><CST>40</CST></ICMS40></ICMS>"
           "<PIS><PISNT><CST>04</CST></PISNT></PIS><COFINS><COFINSNT><CST>04</CST></COFINSNT></COFINS>"
           "</imposto></det>"
           "<total><DescAcrEntr><vDescSubtot>0.50</vDescSubtot></DescAcrEntr><vCFeLei12741>1.50</vCFeLei12741></total>"
           "<pgto><MP><cMP>01</cMP><vMP>" +
           pagamento +
           "</vMP></MP></pgto>"
           "<infAdic><infCpl>Caixa 001</infCpl></infAdic>"
           "</infCFe></CFe>";
}

std::string CancelXml(const std::string& chave)
{
    // The key goes into chCanc with its "CFe" prefix, in the same form as the sale reply's ninth
    // field. The consumer and total groups are sent empty, so any such values in the resulting
    // cancellation must come from the stored sale.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><CFeCanc><infCFe chCanc=\"" + chave +
           "\"><ide><CNPJ>16716114000172</CNPJ><signAC>SGR-SAT SISTEMA DE GESTAO E RETAGUARDA DO SAT</signAC>"
           "<numeroCaixa>001</numeroCaixa></ide><emit/><dest/><total/><infAdicCanc/></infCFe></CFeCanc>";
}

// Gives each test a fresh temporary folder holding the ini file and, by default, the device state,
// so coupon numbers start again at 000001. It also carries the helpers that sell a coupon and
// verify its XML signature. Tests that need other settings call Configure again; the last call
// wins.
class SatSimuladorTest : public ::testing::Test {
protected:
    // One test key for the whole program: making a key pair per test would
    // spend the run on RSA key generation.
    static TTempFolder& Keys()
    {
        // A function-local static is built on first use and lasts until the process ends, so tests
        // share the key and certificate paths while their state folders differ.
        static TTempFolder keys;
        return keys;
    }

    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp and keeps the test body from running, so bodies may call
        // through Lib() without checking the pointers. A library that was named but fails to load
        // is a failure, not a skip.
        if (!kLibrary) GTEST_SKIP() << "simulator library not built";
        ASSERT_NE(Lib().handle, nullptr) << dlerror();
        Configure("");
    }

    // The environment belongs to the whole process, so the variable is cleared here; otherwise it
    // would go on naming an ini in a folder of a test that has ended.
    void TearDown() override { unsetenv("SATSIM_CONFIG"); }

    // The state folder is this test's own; the extra lines set failure modes.
    void Configure(const std::string& extra, const std::string& folder = "")
    {
        // An empty folder argument means the test's own folder. The ini itself is written to the
        // test's folder in either case, so pointing the state elsewhere does not move the
        // configuration.
        std::string f = folder.empty() ? Temp.Path() : folder;
        // The extra text is appended after the fixed keys and falls under the same [SAT] section.
        // It has to be complete key=value lines, each ending in a newline.
        WriteText(Temp.File("satsim.ini"), "[SAT]\nPastaEstado=" + f + "\nChavePrivada=" + Keys().File("chave.pem") +
                                               "\nCertificado=" + Keys().File("certificado.pem") + "\n" + extra);
        // The library is already loaded when this runs. Tests call Configure in mid-test and
        // expect the next call to obey, so they depend on the library reading its settings again
        // on calls made after loading.
        setenv("SATSIM_CONFIG", Temp.File("satsim.ini").c_str(), 1);
    }

    std::string Sell(int sessao = 101, const std::string& xml = InputXml(), const std::string& codigo = kCodigo)
    {
        // Turning the returned pointer into a std::string at once gives the caller its own copy,
        // which does not depend on how long the library keeps its reply buffer intact.
        return Lib().EnviarDadosVenda(sessao, codigo.c_str(), xml.c_str());
    }

    // Checks the enveloped signature against the device's certificate twice
    // over: by hand (canonical form of the node sets, digest, RSA check) and,
    // where it is installed, with the xmlsec1 tool.
    void ExpectSignatureVerifies(const std::string& xml, bool valid = true)
    {
        // The expected outcome works both ways: with valid set to false the check must fail. That
        // shows that verification can tell a changed coupon from a good one.
        EXPECT_EQ(VerifyByHand(xml), valid);
        if (!std::filesystem::exists("/usr/bin/xmlsec1")) return;
        std::string file = Temp.File("assinado.xml");
        WriteText(file, xml);
        // The document has no DTD, so xmlsec1 has to be told that the Id attribute of infCFe is an
        // XML ID. Without --id-attr the reference "#CFe..." would not resolve. The key comes from
        // the device's certificate file, not from the document.
        TProcessResult r = RunProcess({"/usr/bin/xmlsec1", "--verify", "--pubkey-cert-pem",
                                       Keys().File("certificado.pem"), "--id-attr:Id", "infCFe", file},
                                      "", std::chrono::seconds(60));
        if (valid) EXPECT_EQ(r.exitCode, 0) << r.output;
        else
            EXPECT_NE(r.exitCode, 0) << r.output;
    }

    // Returns the canonical bytes of one element and what it contains, or an empty string when
    // nothing matches. VerifyByHand uses it twice: on infCFe for the digest and on SignedInfo for
    // the signature.
    static std::string CanonicalOf(xmlDocPtr doc, const std::string& element)
    {
        // Canonicalizing a node set writes out only the nodes in the set, so attributes and
        // namespace nodes have to be selected beside the elements and text. The namespace axis
        // also brings in declarations inherited from a parent, as SignedInfo needs from Signature;
        // without them the bytes would differ from those that were signed.
        std::string expr = "(" + element + "/descendant-or-self::node() | " + element +
                           "/descendant-or-self::node()/@* | " + element + "/descendant-or-self::node()/namespace::*)";
        xmlXPathContextPtr ctx = xmlXPathNewContext(doc);
        xmlXPathRegisterNs(ctx, reinterpret_cast<const xmlChar*>("ds"),
                           reinterpret_cast<const xmlChar*>("http://www.w3.org/2000/09/xmldsig#"));
        xmlXPathObjectPtr obj = xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(expr.c_str()), ctx);
        std::string out;
        xmlChar* buf = nullptr;
        if (obj && obj->nodesetval && obj->nodesetval->nodeNr > 0) {
            // Inclusive Canonical XML 1.0, with the zero argument leaving comments out. The mode
            // has to agree with the one used for signing, since any difference in the bytes
            // changes the hash.
            int n = xmlC14NDocDumpMemory(doc, obj->nodesetval, XML_C14N_1_0, nullptr, 0, &buf);
            if (n > 0) out.assign(reinterpret_cast<const char*>(buf), static_cast<size_t>(n));
            xmlFree(buf);
        }
        xmlXPathFreeObject(obj);
        xmlXPathFreeContext(ctx);
        return out;
    }

    // Same as Path, but with the "ds" prefix bound to the XML signature namespace. The prefix is
    // local to the expression: the match is on the namespace, so the document may use a default
    // declaration instead of the prefix.
    static std::string XPathText(xmlDocPtr doc, const std::string& expr)
    {
        xmlXPathContextPtr ctx = xmlXPathNewContext(doc);
        xmlXPathRegisterNs(ctx, reinterpret_cast<const xmlChar*>("ds"),
                           reinterpret_cast<const xmlChar*>("http://www.w3.org/2000/09/xmldsig#"));
        xmlXPathObjectPtr obj = xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(expr.c_str()), ctx);
        std::string s;
        if (obj && obj->nodesetval && obj->nodesetval->nodeNr > 0) {
            xmlChar* c = xmlNodeGetContent(obj->nodesetval->nodeTab[0]);
            s = c ? reinterpret_cast<const char*>(c) : "";
            xmlFree(c);
        }
        xmlXPathFreeObject(obj);
        xmlXPathFreeContext(ctx);
        return s;
    }

    // Checks three links in turn: the reference names this infCFe, the stored digest equals the
    // hash of its canonical form, and the signature over SignedInfo verifies with the certificate.
    // None is enough alone, because the signature covers SignedInfo only and reaches the coupon's
    // content through the digest inside it.
    bool VerifyByHand(const std::string& xml)
    {
        TDoc doc = Parse(xml);
        if (!doc) return false;
        // The "#" is added to the Id before comparing. With both the Id and the URI missing this
        // compares "#" with an empty string and still fails, so an unsigned document cannot pass
        // here.
        if ("#" + XPathText(doc.get(), "/*/infCFe/@Id") != XPathText(doc.get(), "//ds:Reference/@URI")) return false;
        // The signature element is a sibling of infCFe under the root, not inside it, so this
        // selection already leaves it out and no further step is needed to remove it before
        // hashing.
        std::string content = CanonicalOf(doc.get(), "/*/infCFe");
        unsigned char md[EVP_MAX_MD_SIZE];
        unsigned int mdLen = 0;
        EVP_Digest(content.data(), content.size(), md, &mdLen, EVP_sha256(), nullptr);
        std::string digest;
        if (!DecodeStrict(XPathText(doc.get(), "//ds:DigestValue"), digest)) return false;
        // Compares raw bytes, 32 of them for SHA-256, so the length must match as well as the
        // content.
        if (digest != std::string(reinterpret_cast<char*>(md), mdLen)) return false;

        std::string pem = ReadText(Keys().File("certificado.pem"));
        // The memory BIO reads straight from the string without copying it, so pem has to stay
        // alive until the certificate has been read.
        BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
        X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
        BIO_free(bio);
        if (!cert) return false;
        std::string sig, signedInfo = CanonicalOf(doc.get(), "/*/ds:Signature/ds:SignedInfo");
        // An absent SignedInfo canonicalizes to an empty string, which is refused here so that no
        // signature is ever checked against empty input.
        bool ok = DecodeStrict(XPathText(doc.get(), "//ds:SignatureValue"), sig) && !signedInfo.empty();
        if (ok) {
            EVP_MD_CTX* ctx = EVP_MD_CTX_new();
            // Comparing with 1 matters: OpenSSL returns 0 for a signature that does not match and
            // may return a negative value for an error, and both must count as failure.
            // X509_get0_pubkey lends a key owned by the certificate, so the certificate is freed
            // after this.
            ok = EVP_DigestVerifyInit(ctx, nullptr, EVP_sha256(), nullptr, X509_get0_pubkey(cert)) == 1 &&
                 EVP_DigestVerify(ctx, reinterpret_cast<const unsigned char*>(sig.data()), sig.size(),
                                  reinterpret_cast<const unsigned char*>(signedInfo.data()), signedInfo.size()) == 1;
            EVP_MD_CTX_free(ctx);
        }
        X509_free(cert);
        return ok;
    }

    // GoogleTest builds a new fixture object for each test, so this folder, and the coupon counter
    // kept in it by default, is never shared between two tests.
    TTempFolder Temp;
};

// ------------------------------------------------------------------ exports

// Every driver binds its own subset in its own order; the library must
// resolve each name of the union.
TEST_F(SatSimuladorTest, ExportsEveryFunctionTheDriversBind)
{
    // Looks the names up again with dlsym instead of testing the pointers in the table, so a
    // failure message can name the export that is absent.
    for (const char* name : {"ConsultarSAT", "EnviarDadosVenda", "CancelarUltimaVenda", "ConsultarNumeroSessao",
                             "TesteFimAFim", "ExtrairLogs", "ConsultarStatusOperacional", "AtualizarSoftwareSAT"})
        EXPECT_NE(dlsym(Lib().handle, name), nullptr) << name;
}

// ------------------------------------------------------------------ sale

TEST_F(SatSimuladorTest, SaleIssuesSignedCouponWithValidKeyAndTotals)
{
    std::string reply = Sell(4321);
    auto f = Fields(reply);
    // An ASSERT and not an EXPECT, because the lines below index up to f[11]. The vector counts
    // from 0, so the coupon in f[6] is what other tests read as Field(reply, 7).
    ASSERT_EQ(f.size(), 12u) << reply;
    EXPECT_EQ(f[0], "4321");
    EXPECT_EQ(f[1], "06000");
    EXPECT_EQ(f[2], "0000");
    EXPECT_EQ(f[3], "Emitido com sucesso + conteúdo notas.");
    EXPECT_EQ(f[7].size(), 14u);
    // Net amount of the sample sale: 2 x 3.50, plus 10.00 less 1.00, less 0.50 off the subtotal.
    EXPECT_EQ(f[9], "15.50");
    EXPECT_EQ(f[10], "12345678909");
    EXPECT_FALSE(f[11].empty());

    std::string xml;
    ASSERT_TRUE(DecodeStrict(f[6], xml));
    TDoc doc = Parse(xml);
    ASSERT_TRUE(doc);

    // Access key: UF, year and month, issuer CNPJ, model, serial, number,
    // random code and the modulus-11 check digit.
    std::string id = Path(doc.get(), "/CFe/infCFe/@Id");
    // Three letters of prefix and 44 digits. The length is asserted first because the checks below
    // cut the key at fixed offsets.
    ASSERT_EQ(id.size(), 47u);
    EXPECT_EQ(id.substr(0, 3), "CFe");
    EXPECT_EQ(f[8], id);
    std::string key = id.substr(3);
    ASSERT_EQ(key.find_first_not_of("0123456789"), std::string::npos);
    // The last digit, at index 43, is recomputed from the 43 before it.
    EXPECT_EQ(key[43] - '0', Modulo11(key.substr(0, 43)));
    std::string dEmi = Path(doc.get(), "//ide/dEmi");
    EXPECT_EQ(key.substr(0, 2), "35");
    // The emission date is written year first in eight digits, so characters 2 to 5 are the
    // two-digit year and the month: 20250615 gives 2506.
    EXPECT_EQ(key.substr(2, 4), dEmi.substr(2, 4));
    EXPECT_EQ(key.substr(6, 14), "11222333000181");
    EXPECT_EQ(key.substr(20, 2), "59");
    EXPECT_EQ(key.substr(22, 9), "900004019");
    EXPECT_EQ(key.substr(31, 6), "000001");
    EXPECT_EQ(key.substr(37, 6), Path(doc.get(), "//ide/cNF"));
    EXPECT_EQ(std::string(1, key[43]), Path(doc.get(), "//ide/cDV"));
    // Date and time from the coupon, joined, must equal the 14-digit time stamp of the reply. The
    // QR-code text below is built from that same stamp.
    EXPECT_EQ(dEmi + Path(doc.get(), "//ide/hEmi"), f[7]);

    // Device fields and what the program sent.
    EXPECT_EQ(Path(doc.get(), "//ide/mod"), "59");
    EXPECT_EQ(Path(doc.get(), "//ide/nserieSAT"), "900004019");
    EXPECT_EQ(Path(doc.get(), "//ide/nCFe"), "000001");
    EXPECT_EQ(Path(doc.get(), "//ide/CNPJ"), "16716114000172");
    EXPECT_EQ(Path(doc.get(), "//ide/numeroCaixa"), "001");
    EXPECT_EQ(Path(doc.get(), "//ide/assinaturaQRCODE"), f[11]);
    EXPECT_EQ(Path(doc.get(), "//dest/xNome"), "José da Silva");
    EXPECT_EQ(Path(doc.get(), "//det[1]/prod/xProd"), "Café torrado");

    // Values: the 0.50 subtotal discount spread 0.22 / 0.28 by item value.
    EXPECT_EQ(Path(doc.get(), "//det[1]/prod/vProd"), "7.00");
    // The shares follow the item values after their own discounts, 7.00 and 9.00 out of 16.00.
    // Item 1 takes 0.50 * 7 / 16 = 0.21875, written 0.22, and item 2 takes 0.28, so together they
    // give exactly 0.50.
    EXPECT_EQ(Path(doc.get(), "//det[1]/prod/vRatDesc"), "0.22");
    EXPECT_EQ(Path(doc.get(), "//det[1]/prod/vItem"), "6.78");
    EXPECT_EQ(Path(doc.get(), "//det[2]/prod/vProd"), "10.00");
    EXPECT_EQ(Path(doc.get(), "//det[2]/prod/vRatDesc"), "0.28");
    // 10.00 less the item's own 1.00 and its 0.28 share. With the 6.78 of item 1 this gives 15.50,
    // so the items add up to the coupon's total.
    EXPECT_EQ(Path(doc.get(), "//det[2]/prod/vItem"), "8.72");
    // 18% of the net 6.78 is 1.2204, hence 1.22; taking it on the gross 7.00 would give 1.26.
    EXPECT_EQ(Path(doc.get(), "//det[1]/imposto/ICMS/ICMS00/vICMS"), "1.22");
    // This tax uses the base sent in the input, 7.00 * 0.0165 = 0.1155, rounded to 0.12. On the
    // net 6.78 it would be 0.11, so the figure tells the two bases apart.
    EXPECT_EQ(Path(doc.get(), "//det[1]/imposto/PIS/PISAliq/vPIS"), "0.12");
    EXPECT_EQ(Path(doc.get(), "//total/ICMSTot/vProd"), "17.00");
    // Holds the item discount alone; the 0.50 taken off the subtotal is not part of it.
    EXPECT_EQ(Path(doc.get(), "//total/ICMSTot/vDesc"), "1.00");
    EXPECT_EQ(Path(doc.get(), "//total/ICMSTot/vICMS"), "1.22");
    EXPECT_EQ(Path(doc.get(), "//total/vCFe"), "15.50");
    EXPECT_EQ(Path(doc.get(), "//pgto/vTroco"), "4.50");

    ExpectSignatureVerifies(xml);
    std::string tampered = xml;
    // 18 is the length of the searched text. The result is still well-formed XML and only the
    // total differs, so the refusal that follows comes from the digest and not from a parsing
    // error.
    tampered.replace(tampered.find("<vCFe>15.50</vCFe>"), 18, "<vCFe>1.50</vCFe>");
    ExpectSignatureVerifies(tampered, false);

    // The QR-code signature covers key, time stamp, total and consumer.
    std::string pem = ReadText(Keys().File("certificado.pem"));
    BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    ASSERT_NE(cert, nullptr);
    std::string sig;
    ASSERT_TRUE(DecodeStrict(f[11], sig));
    // The order and the pipes are part of what was signed. The key goes in as its 44 bare digits,
    // without the "CFe" prefix that f[8] carries.
    std::string signedText = key + "|" + f[7] + "|" + f[9] + "|" + f[10];
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    EXPECT_EQ(EVP_DigestVerifyInit(ctx, nullptr, EVP_sha256(), nullptr, X509_get0_pubkey(cert)), 1);
    EXPECT_EQ(EVP_DigestVerify(ctx, reinterpret_cast<const unsigned char*>(sig.data()), sig.size(),
                               reinterpret_cast<const unsigned char*>(signedText.data()), signedText.size()),
              1);
    EVP_MD_CTX_free(ctx);
    X509_free(cert);
}

TEST_F(SatSimuladorTest, CouponNumberFollowsThePersistedCounter)
{
    // Reads the coupon number out of a sale reply. The "?" returned for a reply that cannot be
    // decoded or parsed equals no coupon number, so the comparison fails with a readable value and
    // nothing is dereferenced.
    auto numberOf = [](const std::string& reply) {
        std::string xml;
        if (!DecodeStrict(Field(reply, 7), xml)) return std::string("?");
        TDoc doc = Parse(xml);
        return doc ? Path(doc.get(), "//ide/nCFe") : std::string("?");
    };
    EXPECT_EQ(numberOf(Sell(1)), "000001");
    EXPECT_EQ(numberOf(Sell(2)), "000002");

    // Another state folder starting from a copy of this one's files goes on
    // from the stored counter, as a device restarted with its memory does.
    TTempFolder other;
    // Copies the whole folder, the ini included. That copy is not used: Configure writes the ini
    // in this test's own folder and only points the state at the other one.
    std::filesystem::copy(Temp.Path(), other.Path(),
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    Configure("", other.Path());
    EXPECT_EQ(numberOf(Sell(3)), "000003");
}

// A device that cannot keep the coupon must not report it as issued.
TEST_F(SatSimuladorTest, SaleFailsWhenTheStateCannotBeWritten)
{
    // A path below a regular file cannot be created by any user, so the write fails even when the
    // tests run as root, which a folder with its permissions removed would not ensure.
    Configure("", Temp.File("satsim.ini") + "/estado");  // a folder under a plain file
    std::string reply = Sell(20);
    EXPECT_EQ(Field(reply, 2), "06099") << reply;
    EXPECT_TRUE(Field(reply, 7).empty());
}

// The program's writer may indent its XML; the signature must still hold
// over the text as it is returned.
TEST_F(SatSimuladorTest, IndentedInputGivesAVerifiableCoupon)
{
    TDoc input = Parse(InputXml());
    ASSERT_TRUE(input);
    xmlChar* buf = nullptr;
    int len = 0;
    // The final 1 asks libxml2 to indent the output. The buffer is allocated by libxml2, hence the
    // xmlFree after the copy.
    xmlDocDumpFormatMemoryEnc(input.get(), &buf, &len, "UTF-8", 1);
    std::string indented(reinterpret_cast<const char*>(buf), static_cast<size_t>(len));
    xmlFree(buf);
    // Makes sure the input really came out indented; otherwise the test would pass while repeating
    // the plain sale.
    ASSERT_NE(indented.find("\n  "), std::string::npos);
    std::string reply = Sell(21, indented);
    ASSERT_EQ(Field(reply, 2), "06000") << reply;
    EXPECT_EQ(Field(reply, 10), "15.50");
    std::string xml;
    ASSERT_TRUE(DecodeStrict(Field(reply, 7), xml));
    ExpectSignatureVerifies(xml);
}

// Refused input: the standard validation code, and no number is used up.
struct TRefusedSale {
    // Also becomes the test's name suffix, so it has to be unique in the list and made of letters,
    // digits and underscores.
    const char* name;
    std::string xml;
    const char* code;
    // A text the message must hold (the element a device names), "" = any.
    const char* motivo = "";
};

// Adds a parameter to the common fixture, so each case runs with its own state folder and its own
// coupon counter.
class SatSimuladorRefusedSaleTest : public SatSimuladorTest, public ::testing::WithParamInterface<TRefusedSale> {};

TEST_P(SatSimuladorRefusedSaleTest, RefusesWithoutConsumingANumber)
{
    std::string reply = Sell(55, GetParam().xml);
    auto f = Fields(reply);
    ASSERT_GE(f.size(), 4u) << reply;
    EXPECT_EQ(f[0], "55");
    EXPECT_EQ(f[1], GetParam().code) << reply;
    EXPECT_FALSE(f[3].empty());
    EXPECT_NE(f[3].find(GetParam().motivo), std::string::npos) << f[3];
    // A refusal may be a short line or a full-length one; in the second case the coupon field has
    // to be empty.
    EXPECT_TRUE(f.size() < 7 || f[6].empty());

    std::string ok;
    // A normal sale in the same state folder must still get 000001. Had the refused one used a
    // number, this would be 000002.
    ASSERT_TRUE(DecodeStrict(Field(Sell(56), 7), ok));
    TDoc doc = Parse(ok);
    ASSERT_TRUE(doc);
    EXPECT_EQ(Path(doc.get(), "//ide/nCFe"), "000001");
}

// Changes the first occurrence only. A fragment that is not found is reported as a failure,
// because the text would otherwise come back unchanged and a refusal case would send a perfectly
// good sale.
std::string Replace(std::string s, const std::string& from, const std::string& to)
{
    size_t p = s.find(from);
    EXPECT_NE(p, std::string::npos) << from;
    if (p != std::string::npos) s.replace(p, from.size(), to);
    return s;
}

// The input with the first item's product part changed.
std::string Produto(const std::string& from, const std::string& to) { return Replace(InputXml(), from, to); }

// Each case departs from the accepted sample in one respect, so the refusal can be put down to it.
// The short payment is 15.49 against a total of 15.50, one cent under. NoItems renames both det
// elements so that the XML stays well formed with no item in it. The layout cases also give a
// piece of the expected message, with the path of the element, since the code is the same 06010
// throughout and would not tell one reason from another.
INSTANTIATE_TEST_SUITE_P(
    Cases, SatSimuladorRefusedSaleTest,
    ::testing::Values(
        TRefusedSale{"Empty", "", "06010"}, TRefusedSale{"Malformed", "<CFe><infCFe>", "06010"},
        TRefusedSale{"WrongRoot", "<NFe/>", "06010"}, TRefusedSale{"PaymentShortOfTotal", InputXml("15.49"), "06010"},
        TRefusedSale{"IssuerCnpjNotDigits", InputXml("20.00", "11.222.333/0001-81"), "06010"},
        TRefusedSale{"NoItems",
                     Replace(Replace(InputXml(), "<det nItem=\"1\">", "<x>"), "</det><det nItem=\"2\">", "</x><y>"),
                     "06010"},
        TRefusedSale{"BadQuantity", Replace(InputXml(), "<qCom>2.0000</qCom>", "<qCom>2,0000</qCom>"), "06010"},
        // What the input layout says, element by element, as a device reads it.
        TRefusedSale{"OtherLayoutVersion", Replace(InputXml(), "versaoDadosEnt=\"0.06\"", "versaoDadosEnt=\"0.07\""),
                     "06010", "Versão do leiaute de entrada [0.07] difere da versão do equipamento [0.06]"},
        TRefusedSale{"NoLayoutVersion", Replace(InputXml(), " versaoDadosEnt=\"0.06\"", ""), "06010",
                     "Versão do leiaute de entrada []"},
        TRefusedSale{"EmptyNCM", Produto("<NCM>09012100</NCM>", "<NCM/>"), "06010", "det[1]/prod/NCM vazio"},
        TRefusedSale{"NCMWithDots", Produto("<NCM>09012100</NCM>", "<NCM>0901.21.00</NCM>"), "06010",
                     "det[1]/prod/NCM inválido"},
        TRefusedSale{"CESTWithDots", Produto("<CFOP>5102</CFOP>", "<CEST>17.001.00</CEST><CFOP>5102</CFOP>"), "06010",
                     "det[1]/prod/CEST inválido"},
        TRefusedSale{"EmptyEAN", Produto("<xProd>", "<cEAN></cEAN><xProd>"), "06010", "det[1]/prod/cEAN vazio"},
        TRefusedSale{"CFOPOfThreeDigits", Produto("<CFOP>5102</CFOP>", "<CFOP>510</CFOP>"), "06010",
                     "det[1]/prod/CFOP inválido"},
        TRefusedSale{"DescriptionTooLong",
                     Produto("<xProd>Café torrado</xProd>", "<xProd>" + std::string(121, 'X') + "</xProd>"), "06010",
                     "det[1]/prod/xProd com tamanho inválido"},
        TRefusedSale{"UnitTooLong", Produto("<uCom>UN</uCom>", "<uCom>UNIDADE</uCom>"), "06010",
                     "det[1]/prod/uCom com tamanho inválido"},
        TRefusedSale{"QuantityOfFiveDecimals", Produto("<qCom>2.0000</qCom>", "<qCom>2.00000</qCom>"), "06010",
                     "det[1]/prod/qCom inválido"},
        TRefusedSale{"PriceOfOneDecimal", Produto("<vUnCom>3.50</vUnCom>", "<vUnCom>3.5</vUnCom>"), "06010",
                     "det[1]/prod/vUnCom inválido"},
        TRefusedSale{"UnknownRule", Produto("<indRegra>A</indRegra>", "<indRegra>X</indRegra>"), "06010",
                     "det[1]/prod/indRegra inválido"},
        TRefusedSale{"AmountOfThreeDecimals", Produto("<vDesc>0.00</vDesc>", "<vDesc>0.000</vDesc>"), "06010",
                     "det[1]/prod/vDesc inválido"},
        TRefusedSale{"SituationOfAnotherGroup", Produto("<CST>00</CST>", "<CST>40</CST>"), "06010",
                     "det[1]/imposto/ICMS/ICMS00/CST inválido"},
        TRefusedSale{"TwoICMSGroups",
                     Produto("</ICMS00></ICMS>", "</ICMS00><ICMS40><Orig>0</Orig><CST>40</CST></ICMS40></ICMS>"),
                     "06010", "det[1]/imposto/ICMS com mais de um grupo"},
        TRefusedSale{"RateOfFourDecimals", Produto("<pICMS>18.00</pICMS>", "<pICMS>18.0000</pICMS>"), "06010",
                     "det[1]/imposto/ICMS/ICMS00/pICMS inválido"},
        TRefusedSale{"PISOfAnotherGroup", Produto("<PISAliq><CST>01</CST>", "<PISAliq><CST>04</CST>"), "06010",
                     "det[1]/imposto/PIS/PISAliq/CST inválido"},
        TRefusedSale{"NoCOFINS",
                     Produto("<COFINS><COFINSAliq><CST>01</CST><vBC>7.00</vBC><pCOFINS>0.0760</pCOFINS>"
                             "</COFINSAliq></COFINS>",
                             ""),
                     "06010", "det[1]/imposto/COFINS ausente"},
        TRefusedSale{"NoRatingFlag", Replace(InputXml(), "<indRatISSQN>S</indRatISSQN>", ""), "06010",
                     "emit/indRatISSQN ausente"},
        TRefusedSale{"EmptyDeliveryComplement",
                     Replace(InputXml(), "</dest>",
                             "</dest><entrega><xLgr>RUA A</xLgr><nro>1</nro><xCpl/><xBairro>CENTRO</xBairro>"
                             "<xMun>SAO PAULO</xMun><UF>SP</UF></entrega>"),
                     "06010", "entrega/xCpl vazio"},
        TRefusedSale{"EmptyMunicipalRegistration", Replace(InputXml(), "</IE>", "</IE><IM/>"), "06010",
                     "emit/IM vazio"},
        TRefusedSale{"CPFAndCNPJ",
                     Replace(InputXml(), "<CPF>12345678909</CPF>", "<CNPJ>11222333000181</CNPJ><CPF>12345678909</CPF>"),
                     "06010", "dest com CNPJ e CPF"},
        TRefusedSale{"PaymentMeansOfOneDigit", Replace(InputXml(), "<cMP>01</cMP>", "<cMP>1</cMP>"), "06010",
                     "pgto/MP/cMP inválido"},
        // An external entity must never be fetched or expanded.
        TRefusedSale{"ExternalEntity",
                     "<?xml version=\"1.0\"?><!DOCTYPE CFe [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>" +
                         InputXml().substr(InputXml().find("<CFe>")),
                     "06010"}),
    [](const ::testing::TestParamInfo<TRefusedSale>& i) { return std::string(i.param.name); });

// The input layout a device takes is the one it reports; the basic
// software's version goes into the coupon in six digits, as devices write
// it, while the status reply shows it with dots.
TEST_F(SatSimuladorTest, TakesTheLayoutItReportsAndWritesItsVersionInSixDigits)
{
    // With 0.07 configured, the default input, which declares 0.06, has to be refused; the same
    // input changed to 0.07 is then accepted.
    Configure("VersaoLayout=0.07\nVersaoSB=01.03.00\n");
    EXPECT_EQ(Field(Sell(60), 2), "06010");
    std::string reply = Sell(61, Replace(InputXml(), "versaoDadosEnt=\"0.06\"", "versaoDadosEnt=\"0.07\""));
    ASSERT_EQ(Field(reply, 2), "06000") << reply;
    std::string xml;
    ASSERT_TRUE(DecodeStrict(Field(reply, 7), xml));
    TDoc doc = Parse(xml);
    ASSERT_TRUE(doc);
    EXPECT_EQ(Path(doc.get(), "/CFe/infCFe/@versaoSB"), "010300");
    EXPECT_EQ(Path(doc.get(), "/CFe/infCFe/@versao"), "0.07");
    std::string status = Lib().ConsultarStatusOperacional(62, kCodigo.c_str());
    // The same setting appears in two forms: 01.03.00 here, and 010300 in the coupon's versaoSB
    // attribute.
    EXPECT_EQ(Field(status, 19), "01.03.00");
    EXPECT_EQ(Field(status, 20), "0.07");

    // Back to the defaults, to check that the six-digit form also holds for the version used when
    // none is configured.
    Configure("");
    ASSERT_TRUE(DecodeStrict(Field(Sell(63), 7), xml));
    doc = Parse(xml);
    ASSERT_TRUE(doc);
    EXPECT_EQ(Path(doc.get(), "/CFe/infCFe/@versaoSB"), "010000");
}

// ------------------------------------------------------------------ activation code

struct TCodeCase {
    // Selects the call in Call and also names the test, so it must be the exact exported name.
    const char* function;
    const char* code;  // expected result code for a wrong activation code
};

class SatSimuladorActivationTest : public SatSimuladorTest, public ::testing::WithParamInterface<TCodeCase> {
protected:
    // Calls a library function by its name, using session 7 each time. A name not listed falls
    // through to AtualizarSoftwareSAT, so a new function in the case list needs its own line here
    // or it would silently test that one.
    std::string Call(const std::string& fn, const std::string& codigo)
    {
        TSatLib& l = Lib();
        const char* c = codigo.c_str();
        std::string xml = InputXml();
        if (fn == "EnviarDadosVenda") return l.EnviarDadosVenda(7, c, xml.c_str());
        // The key is a placeholder that matches no sale. That is enough here, since the tests only
        // look at whether the reply is the wrong-code one. The temporary XML lives until the reply
        // has been copied into the returned string.
        if (fn == "CancelarUltimaVenda") return l.CancelarUltimaVenda(7, c, "CFe0", CancelXml("CFe0").c_str());
        if (fn == "TesteFimAFim") return l.TesteFimAFim(7, c, xml.c_str());
        if (fn == "ConsultarStatusOperacional") return l.ConsultarStatusOperacional(7, c);
        if (fn == "ConsultarNumeroSessao") return l.ConsultarNumeroSessao(7, c, 1);
        if (fn == "ExtrairLogs") return l.ExtrairLogs(7, c);
        return l.AtualizarSoftwareSAT(7, c);
    }
};

TEST_P(SatSimuladorActivationTest, WrongCodeIsRefusedAndTheConfiguredOneAccepted)
{
    std::string reply = Call(GetParam().function, "00000000");
    EXPECT_EQ(Field(reply, 1), "7");
    EXPECT_EQ(Field(reply, 2), GetParam().code) << reply;

    // With another code configured, the default one becomes the wrong one.
    Configure("CodigoAtivacao=87654321\n");
    EXPECT_EQ(Field(Call(GetParam().function, kCodigo), 2), GetParam().code);
    // Asks only that the answer is not the wrong-code one. Success cannot be required of each
    // function: with nothing sold, a cancellation is refused for another reason even with the
    // right code.
    EXPECT_NE(Field(Call(GetParam().function, "87654321"), 2), GetParam().code);
}

// Each function reports a wrong code in its own number range, which is why the expected code
// travels with the name. ConsultarSAT is not in the list because it takes no activation code.
INSTANTIATE_TEST_SUITE_P(
    Functions, SatSimuladorActivationTest,
    ::testing::Values(TCodeCase{"EnviarDadosVenda", "06001"}, TCodeCase{"CancelarUltimaVenda", "07001"},
                      TCodeCase{"TesteFimAFim", "09001"}, TCodeCase{"ConsultarStatusOperacional", "10001"},
                      TCodeCase{"ConsultarNumeroSessao", "11001"}, TCodeCase{"ExtrairLogs", "15001"},
                      TCodeCase{"AtualizarSoftwareSAT", "14001"}),
    [](const ::testing::TestParamInfo<TCodeCase>& i) { return std::string(i.param.function); });

// ------------------------------------------------------------------ cancellation

TEST_F(SatSimuladorTest, CancelsTheLastSaleOnlyOnce)
{
    std::string sale = Sell(10);
    ASSERT_EQ(Field(sale, 2), "06000") << sale;
    // The ninth field is the coupon's Id with its "CFe" prefix, the form that both the key
    // argument and the request's chCanc expect.
    std::string chave = Field(sale, 9);

    std::string reply = Lib().CancelarUltimaVenda(11, kCodigo.c_str(), chave.c_str(), CancelXml(chave).c_str());
    auto f = Fields(reply);
    ASSERT_EQ(f.size(), 12u) << reply;
    EXPECT_EQ(f[0], "11");
    EXPECT_EQ(f[1], "07000");
    EXPECT_EQ(f[3], "Cupom cancelado com sucesso + conteúdo CF-e-SAT cancelado.");
    EXPECT_EQ(f[9], "15.50");
    std::string xml;
    ASSERT_TRUE(DecodeStrict(f[6], xml));
    TDoc doc = Parse(xml);
    ASSERT_TRUE(doc);
    EXPECT_EQ(Path(doc.get(), "/CFeCanc/infCFe/@chCanc"), chave);
    std::string id = Path(doc.get(), "/CFeCanc/infCFe/@Id");
    ASSERT_EQ(id.size(), 47u);
    EXPECT_EQ(id, f[8]);
    EXPECT_NE(id, chave);
    // Index 46 of the Id is the last digit of the key, after the 3-letter prefix and 43 digits.
    EXPECT_EQ(id[46] - '0', Modulo11(id.substr(3, 43)));
    // A cancellation is a coupon in its own right: it takes the next number of the same sequence,
    // after the 000001 of the sale.
    EXPECT_EQ(Path(doc.get(), "//ide/nCFe"), "000002");
    // The request sent empty total and dest groups, so this value and the CPF below are carried
    // over from the stored sale.
    EXPECT_EQ(Path(doc.get(), "//total/vCFe"), "15.50");
    EXPECT_EQ(Path(doc.get(), "//dest/CPF"), "12345678909");
    // The issuer as the sale had it, without the tax-regime elements a
    // cancellation's layout does not have.
    EXPECT_EQ(Path(doc.get(), "//emit/CNPJ"), "11222333000181");
    EXPECT_FALSE(Path(doc.get(), "//emit/xNome").empty());
    // Path gives an empty string for an element that is not there.
    for (const char* ausente : {"//emit/cRegTrib", "//emit/cRegTribISSQN", "//emit/indRatISSQN"})
        EXPECT_EQ(Path(doc.get(), ausente), "") << ausente;
    ExpectSignatureVerifies(xml);

    // The same coupon a second time is no longer the cancellable sale.
    reply = Lib().CancelarUltimaVenda(12, kCodigo.c_str(), chave.c_str(), CancelXml(chave).c_str());
    // 07002 is also the answer when nothing has been sold or when the key belongs to an older
    // sale: in each case the key is not that of a sale that can be cancelled.
    EXPECT_EQ(Field(reply, 2), "07002") << reply;
}

TEST_F(SatSimuladorTest, RefusesToCancelAnythingButTheLastSale)
{
    // Nothing sold yet.
    std::string none = "CFe35250611222333000181599000040190000019999990";
    // The key has the full 47 characters, so the refusal is about there being no sale and not
    // about its length.
    EXPECT_EQ(Field(Lib().CancelarUltimaVenda(1, kCodigo.c_str(), none.c_str(), CancelXml(none).c_str()), 2), "07002");

    // The second sale takes the first one's place as the last, so the first can no longer be
    // cancelled.
    std::string first = Field(Sell(2), 9);
    std::string second = Field(Sell(3), 9);
    ASSERT_EQ(first.size(), 47u);
    EXPECT_EQ(Field(Lib().CancelarUltimaVenda(4, kCodigo.c_str(), first.c_str(), CancelXml(first).c_str()), 2),
              "07002");
    // The request must name the same coupon as the key argument.
    EXPECT_EQ(Field(Lib().CancelarUltimaVenda(5, kCodigo.c_str(), second.c_str(), CancelXml(first).c_str()), 2),
              "07007");
    // A request that is not well-formed XML gets the same 07007 as one that names a different
    // coupon.
    EXPECT_EQ(Field(Lib().CancelarUltimaVenda(6, kCodigo.c_str(), second.c_str(), "<CFeCanc>"), 2), "07007");
    // After the refusals the last sale can still be cancelled.
    EXPECT_EQ(Field(Lib().CancelarUltimaVenda(7, kCodigo.c_str(), second.c_str(), CancelXml(second).c_str()), 2),
              "07000");
}

// ------------------------------------------------------------------ status and the other functions

TEST_F(SatSimuladorTest, StatusFillsAllTwentyEightFields)
{
    Configure("NumeroSerie=900001234\nVersaoLayout=0.08\nEstadoOperacao=2\n");
    std::string before = Lib().ConsultarStatusOperacional(77, kCodigo.c_str());
    auto f = Fields(before);
    // Asserted before the fields are read, since the checks reach f[27]. The vector counts from 0,
    // which is why the messages below print i + 1.
    ASSERT_EQ(f.size(), 28u) << before;
    EXPECT_EQ(f[0], "77");
    EXPECT_EQ(f[1], "10000");
    EXPECT_EQ(f[2], "Resposta com Sucesso.");
    EXPECT_EQ(f[5], "900001234");
    EXPECT_EQ(f[13], "CONECTADO");
    EXPECT_EQ(f[19], "0.08");
    EXPECT_EQ(f[27], "2");
    EXPECT_TRUE(f[20].empty());  // no coupon yet
    for (int i : {17, 24}) EXPECT_EQ(f[i].size(), 14u) << "field " << i + 1;
    for (int i : {25, 26}) EXPECT_EQ(f[i].size(), 8u) << "field " << i + 1;
    // Both are eight-character dates written year first, so comparing them as text gives their
    // order in time.
    EXPECT_LT(f[25], f[26]);
    for (int i = 5; i < 20; ++i) EXPECT_FALSE(f[i].empty()) << "field " << i + 1;

    // The device takes the layout it reports.
    const std::string entrada = Replace(InputXml(), "versaoDadosEnt=\"0.06\"", "versaoDadosEnt=\"0.08\"");
    // The status reply lists keys as bare digits, so the "CFe" prefix is cut from the sale's Id
    // before comparing.
    std::string first = Field(Sell(78, entrada), 9).substr(3);
    std::string second = Field(Sell(79, entrada), 9).substr(3);
    f = Fields(Lib().ConsultarStatusOperacional(80, kCodigo.c_str()));
    ASSERT_EQ(f.size(), 28u);
    EXPECT_EQ(f[20], second);  // last CF-e
    // With two sales stored, the first and last in memory differ, so a mix-up of the two fields
    // would show.
    EXPECT_EQ(f[21], first);   // first in memory
    EXPECT_EQ(f[22], second);  // last in memory
    EXPECT_EQ(f[23].size(), 14u);
    // Characters 22 to 30 of the key are the serial number, so the configured one must reach the
    // coupons as well as the status line.
    EXPECT_EQ(first.substr(22, 9), "900001234");
}

TEST_F(SatSimuladorTest, OtherFunctionsAnswerTheirSuccessLines)
{
    TSatLib& l = Lib();
    auto f = Fields(l.ConsultarSAT(300));
    ASSERT_EQ(f.size(), 5u);
    EXPECT_EQ(f[0], "300");
    EXPECT_EQ(f[1], "08000");
    EXPECT_EQ(f[2], "SAT em operação.");

    f = Fields(l.TesteFimAFim(301, kCodigo.c_str(), InputXml().c_str()));
    ASSERT_GE(f.size(), 6u);
    EXPECT_EQ(f[1], "09000");
    std::string xml;
    // The test coupon comes in the sixth field, one place earlier than the coupon in a sale reply.
    ASSERT_TRUE(DecodeStrict(f[5], xml));
    ASSERT_TRUE(Parse(xml));
    ExpectSignatureVerifies(xml);
    // The test coupon takes no number of the sequence.
    std::string sale;
    ASSERT_TRUE(DecodeStrict(Field(Sell(302), 7), sale));
    // The temporary document lives until the end of the full expression, and Path returns its own
    // string, so the pointer is still good when it is read.
    EXPECT_EQ(Path(Parse(sale).get(), "//ide/nCFe"), "000001");

    f = Fields(l.ExtrairLogs(303, kCodigo.c_str()));
    ASSERT_EQ(f.size(), 6u);
    EXPECT_EQ(f[1], "15000");
    std::string log;
    ASSERT_TRUE(DecodeStrict(f[5], log));
    EXPECT_NE(log.find("EnviarDadosVenda"), std::string::npos);
    // Meaningful because earlier calls in this same test sent the code, and the line above has
    // shown that the log does record calls.
    EXPECT_EQ(log.find(kCodigo), std::string::npos);  // the activation code is never logged

    EXPECT_EQ(Field(l.AtualizarSoftwareSAT(304, kCodigo.c_str()), 2), "14000");

    // The session query gives back what an earlier session answered.
    std::string earlier = l.ConsultarSAT(305);
    // The stored line must come back unchanged, so its first field is still 305 and not the 306 of
    // the query.
    EXPECT_EQ(std::string(l.ConsultarNumeroSessao(306, kCodigo.c_str(), 305)), earlier);
    EXPECT_EQ(Field(l.ConsultarNumeroSessao(307, kCodigo.c_str(), 999999), 2), "11003");
}

TEST_F(SatSimuladorTest, ASessionsReplyOutlivesTheProgramThatMadeIt)
{
    // A program killed right after the device signed its sale asks the
    // device, once started again, what that session answered. The sales
    // here are made by child processes that end without any clean-up, so
    // the reply can only come from the state folder.
    TSatLib& l = Lib();
    // Sells in a child process and reports whether the sale succeeded. The child can only pass
    // back an exit status, so it turns the reply code into 0 or 1; the reply itself stays unknown
    // to the parent, which has to ask the library for it.
    auto vender = [&](int sessao) {
        const pid_t filho = fork();
        if (filho == 0) {
            const std::string r = Sell(sessao);
            // _exit ends the child without running destructors or exit handlers, so it does not
            // clean up objects that the parent still uses and gives the library no chance to save
            // anything late.
            _exit(Field(r, 2) == "06000" ? 0 : 1);
        }
        int status = 0;
        waitpid(filho, &status, 0);
        // A child that was killed by a signal counts as a failed sale, because WEXITSTATUS means
        // something only after a normal exit.
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    };
    ASSERT_TRUE(vender(4101));
    const std::string primeira = l.ConsultarNumeroSessao(4200, kCodigo.c_str(), 4101);
    // The reply is that of the sale, so it carries the sale's session and not the 4200 of the
    // query.
    EXPECT_EQ(Field(primeira, 1), "4101");
    EXPECT_EQ(Field(primeira, 2), "06000");
    std::string cfe;
    ASSERT_TRUE(DecodeStrict(Field(primeira, 7), cfe));
    EXPECT_EQ(Path(Parse(cfe).get(), "//ide/nCFe"), "000001");

    // The next sale takes the place of the last one; the earlier session
    // still answers, from its own file.
    ASSERT_TRUE(vender(4102));
    // Compared with the whole earlier line, so the second sale must not have altered any field of
    // the first reply.
    EXPECT_EQ(std::string(l.ConsultarNumeroSessao(4201, kCodigo.c_str(), 4101)), primeira);
    EXPECT_EQ(Field(l.ConsultarNumeroSessao(4202, kCodigo.c_str(), 4102), 2), "06000");
    // A refused sale's session answers its refusal; a session never used
    // answers 11003.
    EXPECT_EQ(Field(Sell(4103, InputXml(), "errado"), 2), "06001");
    // This refusal was made in the parent process, unlike the two sales above; the query has to
    // find it as well.
    EXPECT_EQ(Field(l.ConsultarNumeroSessao(4204, kCodigo.c_str(), 4103), 2), "06001");
    EXPECT_EQ(Field(l.ConsultarNumeroSessao(4203, kCodigo.c_str(), 4999), 2), "11003");
}

// ------------------------------------------------------------------ failure modes

struct TFailureCase {
    // Used as the test's name, so it has to be unique and free of spaces and punctuation.
    const char* name;
    // Lines added to the [SAT] section, each ending in a newline.
    const char* config;
    const char* function;  // "sale", "query" or "status"
    // The shape of reply to expect: an ordinary line with a given code, nothing at all, a line cut
    // to three fields, a coupon field that does not decode, or one that decodes to text that is
    // not XML.
    enum { Code, Empty, FewFields, BrokenBase64, BrokenXml } kind;
    // Compared for the Code and FewFields kinds only; the others leave it empty.
    const char* code;
};

class SatSimuladorFailureTest : public SatSimuladorTest, public ::testing::WithParamInterface<TFailureCase> {};

TEST_P(SatSimuladorFailureTest, AnswersTheConfiguredFailure)
{
    const TFailureCase& p = GetParam();
    Configure(p.config);
    std::string fn = p.function;
    // The conversions to std::string copy the library's replies and give the branches one common
    // type. Any function name other than "sale" and "query" is taken as the status call.
    std::string reply = fn == "sale"    ? Sell(900)
                        : fn == "query" ? std::string(Lib().ConsultarSAT(900))
                                        : std::string(Lib().ConsultarStatusOperacional(900, kCodigo.c_str()));
    auto f = Fields(reply);
    std::string content;
    switch (p.kind) {
    case TFailureCase::Code:
        EXPECT_EQ(Field(reply, 1), "900");
        EXPECT_EQ(Field(reply, 2), p.code) << reply;
        break;
    case TFailureCase::Empty: EXPECT_EQ(reply, ""); break;
    case TFailureCase::FewFields:
        EXPECT_EQ(f.size(), 3u) << reply;
        EXPECT_EQ(f[1], p.code);
        break;
    case TFailureCase::BrokenBase64:
        ASSERT_EQ(f.size(), 12u);
        EXPECT_EQ(f[1], "06000");
        EXPECT_FALSE(f[6].empty());
        // The field must be filled in and still fail to decode; an empty one would fail too, but
        // that is a different case.
        EXPECT_FALSE(DecodeStrict(f[6], content));
        break;
    case TFailureCase::BrokenXml:
        ASSERT_EQ(f.size(), 12u);
        EXPECT_EQ(f[1], "06000");
        ASSERT_TRUE(DecodeStrict(f[6], content));
        EXPECT_FALSE(content.empty());
        // Parse returns a null document for text that is not well formed, which is what this case
        // requires of content that decoded correctly.
        EXPECT_FALSE(Parse(content));
        break;
    }

    // A forced failure of the sale issues nothing; once the setting goes, the
    // device works normally again.
    Configure("");
    std::string ok;
    ASSERT_TRUE(DecodeStrict(Field(Sell(901), 7), ok));
    // Tells whether the first sale used up a number. A forced error code such as 06010 uses none,
    // so the next coupon is 000001. The empty, shortened and broken replies spoil only the answer
    // while the sale itself goes through, so the next is 000002. The same holds for the case where
    // the sale is expected to succeed with 06000.
    bool issued = fn == "sale" && (p.kind != TFailureCase::Code || std::string(p.code) == "06000");
    EXPECT_EQ(Path(Parse(ok).get(), "//ide/nCFe"), issued ? "000002" : "000001");
}

// Two kinds of setting are used. A function's name as the key forces that result code, while the
// other keys name the function whose reply is to be spoiled, with * standing for any function. The
// last case sets failures for two other functions and expects the sale to succeed, so settings
// must not leak between functions.
INSTANTIATE_TEST_SUITE_P(
    Modes, SatSimuladorFailureTest,
    ::testing::Values(
        TFailureCase{"SaleCode", "EnviarDadosVenda=06010\n", "sale", TFailureCase::Code, "06010"},
        TFailureCase{"SaleBlocked", "EnviarDadosVenda=06007\n", "sale", TFailureCase::Code, "06007"},
        TFailureCase{"QueryCode", "ConsultarSAT=08098\n", "query", TFailureCase::Code, "08098"},
        TFailureCase{"StatusCode", "ConsultarStatusOperacional=10099\n", "status", TFailureCase::Code, "10099"},
        TFailureCase{"StatusEmpty", "RespostaVazia=ConsultarStatusOperacional\n", "status", TFailureCase::Empty, ""},
        TFailureCase{"AllEmpty", "RespostaVazia=*\n", "query", TFailureCase::Empty, ""},
        TFailureCase{"SaleEmpty", "RespostaVazia=EnviarDadosVenda\n", "sale", TFailureCase::Empty, ""},
        TFailureCase{"SaleFewFields", "PoucosCampos=EnviarDadosVenda\n", "sale", TFailureCase::FewFields, "06000"},
        TFailureCase{"StatusFewFields", "PoucosCampos=ConsultarStatusOperacional\n", "status", TFailureCase::FewFields,
                     "10000"},
        TFailureCase{"SaleBrokenBase64", "Base64Invalido=EnviarDadosVenda\n", "sale", TFailureCase::BrokenBase64, ""},
        TFailureCase{"SaleBrokenXml", "XMLInvalido=EnviarDadosVenda\n", "sale", TFailureCase::BrokenXml, ""},
        // Another function's setting leaves the sale alone.
        TFailureCase{"OtherFunctionOnly", "ConsultarSAT=08099\nRespostaVazia=ExtrairLogs\n", "sale", TFailureCase::Code,
                     "06000"}),
    [](const ::testing::TestParamInfo<TFailureCase>& i) { return std::string(i.param.name); });

TEST_F(SatSimuladorTest, SlowReplyWaitsTheConfiguredTime)
{
    Configure("Atraso.ConsultarSAT=400\n");
    // The steady clock never goes back, so a change of the system time during the call cannot
    // spoil the measurement.
    auto t0 = std::chrono::steady_clock::now();
    std::string reply = Lib().ConsultarSAT(1);
    auto waited = std::chrono::steady_clock::now() - t0;
    EXPECT_EQ(Field(reply, 2), "08000");
    // Only a lower bound is checked, because a busy machine may make the call take longer than the
    // 400 ms configured.
    EXPECT_GE(waited, std::chrono::milliseconds(400));
}

}  // namespace
