/*
 * Plays the tax authority's NF-e web services over HTTPS on the loopback address, for clients that
 * present a certificate. An accepting thread gives each connection its own thread, which reads one
 * request, lets Processar check the path and SOAP layers and call the service, then sends the
 * reply. Notes, batches, voided ranges and distribution lists are maps shared under FTrava. A
 * change is written to a journal before it reaches them, and the constructor rebuilds them from
 * snapshot plus journal. The port is known once Iniciar has run, and Parar joins the threads
 * before what they use is freed.
 */
#include "tools/sefazsim/uSimuladorSefaz.h"

#include "tools/sefazsim/uTabelaCStat.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <libxml/c14n.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlschemas.h>
#include <netinet/in.h>
#include <nlohmann/json.hpp>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <pthread.h>
#include <sstream>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

namespace fs = std::filesystem;

namespace {

const char* const NS_NFE = "http://www.portalfiscal.inf.br/nfe";
// Ends in a slash because the service name is appended to it, both to check the namespace of a
// request and to build that of the reply.
const char* const NS_WSDL = "http://www.portalfiscal.inf.br/nfe/wsdl/";
const char* const NS_SOAP12 = "http://www.w3.org/2003/05/soap-envelope";
const char* const NS_DS = "http://www.w3.org/2000/09/xmldsig#";

// The 26 states and the Federal District, each with its numeric code. TabelaServicos writes one
// section for each state, model and environment, so 27 x 2 x 2 = 108 of them.
const char* const UFS[][2] = {{"AC", "12"}, {"AL", "27"}, {"AP", "16"}, {"AM", "13"}, {"BA", "29"}, {"CE", "23"},
                              {"DF", "53"}, {"ES", "32"}, {"GO", "52"}, {"MA", "21"}, {"MT", "51"}, {"MS", "50"},
                              {"MG", "31"}, {"PA", "15"}, {"PB", "25"}, {"PR", "41"}, {"PE", "26"}, {"PI", "22"},
                              {"RJ", "33"}, {"RN", "24"}, {"RS", "43"}, {"RO", "11"}, {"RR", "14"}, {"SC", "42"},
                              {"SP", "35"}, {"SE", "28"}, {"TO", "17"}};

// A file that is missing or cannot be opened gives an empty string, the same as an empty file.
// CarregarEstado counts on this at the first start, when neither the state nor the journal exists
// yet.
std::string LerArquivo(const std::string& arquivo)
{
    std::ifstream f(arquivo, std::ios::binary);
    if (!f) return {};
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

void GravarArquivo(const std::string& arquivo, const std::string& conteudo)
{
    // The temporary file lies beside the target so that the rename stays within one file system
    // and replaces the old content in a single step. A reader sees either the old file or the new
    // one, not a half-written mix.
    const std::string temp = arquivo + ".tmp";
    {
        std::ofstream f(temp, std::ios::binary | std::ios::trunc);
        f << conteudo;
        f.close();
        // A file cut short must not take the place of the whole one.
        if (!f) throw std::runtime_error("não foi possível gravar " + temp);
    }
    fs::rename(temp, arquivo);
}

std::string Base64(const std::string& bytes)
{
    // Four characters for every three bytes begun, plus one for the NUL that EVP_EncodeBlock
    // writes at the end. A SHA-1 digest of 20 bytes takes 4 * (22 / 3) = 28 characters, so 29 are
    // reserved and the resize drops the last.
    std::string r(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(r.data()),
                                  reinterpret_cast<const unsigned char*>(bytes.data()), int(bytes.size()));
    r.resize(size_t(n));
    return r;
}

// Whitespace is removed first, because signatures and certificates may come wrapped over several
// lines. An empty text, a length that is not a multiple of four and a bad character all give an
// empty string, which AssinaturaConfere takes as a refusal.
std::string DeBase64(std::string texto)
{
    std::string limpo;
    for (char c : texto)
        if (!isspace(static_cast<unsigned char>(c))) limpo += c;
    if (limpo.empty() || limpo.size() % 4) return {};
    std::string r(limpo.size() / 4 * 3, '\0');
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(r.data()),
                                  reinterpret_cast<const unsigned char*>(limpo.data()), int(limpo.size()));
    if (n < 0) return {};
    // EVP_DecodeBlock counts padding as zero bytes, so one byte is taken off for each '=' at the
    // end. "TQ==" decodes to 3 bytes and is cut to the single byte it stands for; without this the
    // DER and the signature could carry extra zeros.
    size_t tam = size_t(n);
    if (limpo.size() >= 1 && limpo.back() == '=') --tam;
    if (limpo.size() >= 2 && limpo[limpo.size() - 2] == '=') --tam;
    r.resize(tam);
    return r;
}

// The distribution hands its documents gzipped, as the authority does.
std::string Gzip(const std::string& dados)
{
    z_stream z{};
    // A window of 15 bits is the largest; adding 16 tells zlib to write a gzip header and trailer
    // instead of its own format.
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("gzip");
    // deflateBound gives room for the worst case, so a single deflate call with Z_FINISH can end
    // the stream. Any result other than Z_STREAM_END is an error, thrown after deflateEnd so that
    // the memory of the stream is released first.
    std::string r(deflateBound(&z, uLong(dados.size())) + 32, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(dados.data()));
    z.avail_in = uInt(dados.size());
    z.next_out = reinterpret_cast<Bytef*>(r.data());
    z.avail_out = uInt(r.size());
    const int e = deflate(&z, Z_FINISH);
    r.resize(z.total_out);
    deflateEnd(&z);
    if (e != Z_STREAM_END) throw std::runtime_error("gzip");
    return r;
}

// Sequence numbers go out as 15 digits with leading zeros: 50 becomes 000000000000050.
std::string NSU15(long long n)
{
    char b[32];
    std::snprintf(b, sizeof b, "%015lld", n);
    return b;
}

// Answers the raw bytes of the digest, not hexadecimal: 20 for SHA-1 and 32 for SHA-256. Callers
// pass them through Base64 before comparing or sending them.
std::string Digest(const std::string& dados, const EVP_MD* md)
{
    unsigned char h[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_Digest(dados.data(), dados.size(), h, &n, md, nullptr);
    return std::string(reinterpret_cast<char*>(h), n);
}

// The apostrophe passes unchanged, so the result fits element text and attributes in double
// quotes, not attributes in single quotes.
std::string Escapar(const std::string& s)
{
    std::string r;
    for (char c : s) {
        switch (c) {
        case '&': r += "&amp;"; break;
        case '<': r += "&lt;"; break;
        case '>': r += "&gt;"; break;
        case '"': r += "&quot;"; break;
        default: r += c;
        }
    }
    return r;
}

// An access key is 44 digits, the last being a modulo 11 check digit. The weights run 2 to 9 from
// the right, starting at the digit before the check digit, then begin again at 2. For 42 zeros
// followed by a 1 the sum is 1 * 2 = 2 and the check digit 11 - 2 = 9, so that key must end in 19.
bool ChaveValida(const std::string& chave)
{
    if (chave.size() != 44) return false;
    for (char c : chave)
        if (c < '0' || c > '9') return false;
    int soma = 0, peso = 2;
    for (int i = 42; i >= 0; --i) {
        soma += (chave[size_t(i)] - '0') * peso;
        peso = peso == 9 ? 2 : peso + 1;
    }
    // Remainders 0 and 1 would give 11 and 10, which do not fit one digit; both become 0.
    int dv = 11 - soma % 11;
    if (dv >= 10) dv = 0;
    return chave[43] - '0' == dv;
}

// ------------------------------------------------------------ xml helpers

struct TDoc {
    // Owned here and freed by the destructor, so nodes taken from the tree must not outlive the
    // TDoc. It is null when the text is not well formed, and Raiz then answers null too. Parsing
    // does not go to the network and prints no errors.
    xmlDocPtr d = nullptr;
    explicit TDoc(const std::string& texto)
    {
        d = xmlReadMemory(texto.data(), int(texto.size()), nullptr, nullptr,
                          XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    }
    ~TDoc()
    {
        if (d) xmlFreeDoc(d);
    }
    xmlNodePtr Raiz() const { return d ? xmlDocGetRootElement(d) : nullptr; }
};

// Compares the local name and ignores the namespace; where the namespace matters, Processar checks
// it separately. A null node answers false, so callers can pass the result of a search directly.
bool Nome(xmlNodePtr n, const char* local)
{
    return n && n->type == XML_ELEMENT_NODE && xmlStrcmp(n->name, BAD_CAST local) == 0;
}

// Looks at direct children only. A null parent gives null, which lets calls be chained through
// levels that may be missing and tested once at the end.
xmlNodePtr Filho(xmlNodePtr pai, const char* local)
{
    if (!pai) return nullptr;
    for (xmlNodePtr c = pai->children; c; c = c->next)
        if (Nome(c, local)) return c;
    return nullptr;
}

// Skips the text nodes that indentation and line breaks leave between elements, as well as
// comments.
xmlNodePtr PrimeiroElemento(xmlNodePtr pai)
{
    if (!pai) return nullptr;
    for (xmlNodePtr c = pai->children; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE) return c;
    return nullptr;
}

// xmlNodeGetContent answers a fresh copy holding the text of the node and its descendants; it has
// to be released with xmlFree after being copied.
std::string Texto(xmlNodePtr n)
{
    if (!n) return {};
    xmlChar* t = xmlNodeGetContent(n);
    std::string r = t ? reinterpret_cast<char*>(t) : "";
    xmlFree(t);
    return r;
}

// Follows the path one child at a time and answers an empty string when any step is missing, so an
// absent element and an empty one look alike. Callers use this to join alternatives: CNPJ + CPF
// gives whichever of the two is present.
std::string TextoDe(xmlNodePtr pai, std::initializer_list<const char*> caminho)
{
    xmlNodePtr n = pai;
    for (const char* p : caminho) n = Filho(n, p);
    return Texto(n);
}

std::string Atributo(xmlNodePtr n, const char* nome)
{
    if (!n) return {};
    xmlChar* v = xmlGetProp(n, BAD_CAST nome);
    std::string r = v ? reinterpret_cast<char*>(v) : "";
    xmlFree(v);
    return r;
}

// Written with no added indentation, since new whitespace inside signed content would change its
// digest. A namespace declared on an outer element is not carried along, which is one reason why
// the nfeProc built in Autorizacao declares the NF-e namespace around the note.
std::string Serializar(xmlDocPtr doc, xmlNodePtr n)
{
    xmlBufferPtr b = xmlBufferCreate();
    xmlNodeDump(b, doc, n, 0, 0);
    std::string r(reinterpret_cast<const char*>(xmlBufferContent(b)), size_t(xmlBufferLength(b)));
    xmlBufferFree(b);
    return r;
}

bool Dentro(xmlNodePtr n, xmlNodePtr alvo)
{
    for (; n; n = n->parent)
        if (n == alvo) return true;
    return false;
}

// Called by xmlC14NExecute for each node to decide whether it belongs to the output; here that
// means alvo and everything below it. A namespace declaration is a different structure with no
// parent link to climb, so the element it was met on is tested in its place.
int Visivel(void* alvo, xmlNodePtr node, xmlNodePtr parent)
{
    if (node && node->type == XML_NAMESPACE_DECL) return Dentro(parent, static_cast<xmlNodePtr>(alvo));
    return Dentro(node, static_cast<xmlNodePtr>(alvo));
}

// Inclusive canonical form (C14N 1.0, no comments) of one element.
std::string C14N(xmlDocPtr doc, xmlNodePtr alvo)
{
    // The element is canonicalised while still in its document: the inclusive form writes on it
    // the namespaces in scope from its ancestors, such as the one declared on NFe for infNFe.
    // Working on a cut-out copy could give other bytes and another digest.
    xmlOutputBufferPtr buf = xmlAllocOutputBuffer(nullptr);
    if (xmlC14NExecute(doc, &Visivel, alvo, XML_C14N_1_0, nullptr, 0, buf) < 0) {
        xmlOutputBufferClose(buf);
        return {};
    }
    std::string r(reinterpret_cast<const char*>(xmlOutputBufferGetContent(buf)), xmlOutputBufferGetSize(buf));
    xmlOutputBufferClose(buf);
    return r;
}

// Recognises the algorithm by a piece of its URI, so the same function serves DigestMethod (ending
// in sha1) and SignatureMethod (ending in rsa-sha1). Any other algorithm gives null, and the
// signature is refused.
const EVP_MD* MDDe(const std::string& uri)
{
    if (uri.find("sha256") != std::string::npos) return EVP_sha256();
    if (uri.find("sha1") != std::string::npos) return EVP_sha1();
    return nullptr;
}

// Checks the enveloped signature of one NFe element: the digest of its
// infNFe and the RSA signature of SignedInfo with the certificate it
// carries. Answers the DigestValue in digVal.
bool AssinaturaConfere(xmlDocPtr doc, xmlNodePtr nfe, std::string& digVal, const char* infNome = "infNFe")
{
    xmlNodePtr inf = Filho(nfe, infNome);
    xmlNodePtr sig = Filho(nfe, "Signature");
    if (!inf || !sig) return false;
    xmlNodePtr si = Filho(sig, "SignedInfo");
    xmlNodePtr ref = Filho(si, "Reference");
    if (!si || !ref) return false;
    // The reference must name the element whose digest is computed below; otherwise a valid
    // signature over some other element would count for this one.
    if (Atributo(ref, "URI") != "#" + Atributo(inf, "Id")) return false;
    // Filled before the digest is compared, so digVal may hold a value even when the answer is
    // false. Autorizacao copies it to the note only after the signature has passed.
    digVal = TextoDe(ref, {"DigestValue"});
    const EVP_MD* mdRef = MDDe(Atributo(Filho(ref, "DigestMethod"), "Algorithm"));
    if (!mdRef) return false;
    if (Base64(Digest(C14N(doc, inf), mdRef)) != digVal) return false;

    // Second link of the check: the digest above ties the content to SignedInfo, and the signature
    // ties SignedInfo to the key of the certificate. Both are needed, as a digest alone can be
    // recomputed by anybody who changes the content.
    const EVP_MD* mdSig = MDDe(Atributo(Filho(si, "SignatureMethod"), "Algorithm"));
    const std::string assinatura = DeBase64(TextoDe(sig, {"SignatureValue"}));
    const std::string der = DeBase64(TextoDe(sig, {"KeyInfo", "X509Data", "X509Certificate"}));
    if (!mdSig || assinatura.empty() || der.empty()) return false;
    // d2i_X509 moves the pointer it is given, so it gets a copy and not the string's own.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(der.data());
    X509* cert = d2i_X509(nullptr, &p, long(der.size()));
    if (!cert) return false;
    // Borrowed from the certificate and not freed here; cert must stay alive until the
    // verification is over.
    EVP_PKEY* chave = X509_get0_pubkey(cert);
    const std::string canon = C14N(doc, si);
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    const bool ok = chave && EVP_DigestVerifyInit(ctx, nullptr, mdSig, nullptr, chave) == 1 &&
                    EVP_DigestVerify(ctx, reinterpret_cast<const unsigned char*>(assinatura.data()), assinatura.size(),
                                     reinterpret_cast<const unsigned char*>(canon.data()), canon.size()) == 1;
    EVP_MD_CTX_free(ctx);
    X509_free(cert);
    // OpenSSL keeps one error queue per thread, and this thread also runs the TLS connection.
    // Errors of a refused signature are cleared so that they are not mistaken for errors of the
    // connection.
    ERR_clear_error();
    return ok;
}

// Seconds since the epoch of "YYYY-MM-DDThh:mm:ss±hh:mm" (0 when unreadable).
long long Instante(const std::string& s)
{
    int a, m, d, h, mi, se, oh = 0, om = 0;
    char sinal = '+';
    // Six fields, the date and the time, are required; the offset may be missing and then counts
    // as zero, that is, UTC.
    if (sscanf(s.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c%2d:%2d", &a, &m, &d, &h, &mi, &se, &sinal, &oh, &om) < 6) return 0;
    std::tm t{};
    t.tm_year = a - 1900;
    t.tm_mon = m - 1;
    t.tm_mday = d;
    t.tm_hour = h;
    t.tm_min = mi;
    t.tm_sec = se;
    long long r = timegm(&t);
    // Local time minus its offset gives UTC: for 10:00:00-03:00 the offset is -10800 seconds, and
    // subtracting it gives 13:00:00 UTC.
    const long long desloc = (oh * 3600 + om * 60) * (sinal == '-' ? -1 : 1);
    return r - desloc;
}

// Expects a common name that ends in a colon and the 14 digits of the CNPJ, and reads what follows
// the last colon. Anything else gives an empty string. Autorizacao and Distribuicao then leave out
// the comparison between the certificate and the message.
std::string CNPJDoCertificado(X509* cert)
{
    if (!cert) return {};
    char cn[512] = {};
    X509_NAME_get_text_by_NID(X509_get_subject_name(cert), NID_commonName, cn, sizeof cn);
    std::string s = cn;
    const size_t p = s.rfind(':');
    if (p == std::string::npos) return {};
    std::string r;
    for (char c : s.substr(p + 1))
        if (c >= '0' && c <= '9') r += c;
    return r.size() == 14 ? r : std::string();
}

// The result goes in as XML, not as escaped text, and each service gives its root an xmlns of its
// own; without one it would fall into the service namespace declared on nfeResultMsg. An empty
// result leaves an empty nfeResultMsg, which is what the ResultadoVazio mode sends.
std::string Envelope(const std::string& servico, const std::string& resultado)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope xmlns:soap=\"" + std::string(NS_SOAP12) +
           "\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
           "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"><soap:Body><nfeResultMsg xmlns=\"" +
           NS_WSDL + servico + "\">" + resultado + "</nfeResultMsg></soap:Body></soap:Envelope>";
}

// The distribution answers in the element of its operation.
std::string EnvelopeDistribuicao(const std::string& resultado)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope xmlns:soap=\"" + std::string(NS_SOAP12) +
           "\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
           "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"><soap:Body><nfeDistDFeInteresseResponse xmlns=\"" +
           NS_WSDL + "NFeDistribuicaoDFe\"><nfeDistDFeInteresseResult>" + resultado +
           "</nfeDistDFeInteresseResult></nfeDistDFeInteresseResponse></soap:Body></soap:Envelope>";
}

// codigo is the part after the prefix, Sender for a faulty request and Receiver for a failure on
// this side. The text is escaped because it may hold the requested path or the message of an
// exception.
std::string Falha(const std::string& codigo, const std::string& texto)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope xmlns:soap=\"" + std::string(NS_SOAP12) +
           "\"><soap:Body><soap:Fault><soap:Code><soap:Value>soap:" + codigo +
           "</soap:Value></soap:Code><soap:Reason><soap:Text xml:lang=\"pt-BR\">" + Escapar(texto) +
           "</soap:Text></soap:Reason></soap:Fault></soap:Body></soap:Envelope>";
}

// ------------------------------------------------------- certificates

EVP_PKEY* NovaChaveEC() { return EVP_EC_gen("P-256"); }

// With a null emissor the certificate names itself as issuer, and chaveEmissor must then be its
// own key. The caller owns the result and frees it with X509_free.
X509* NovoCertificado(EVP_PKEY* chave, const std::string& cn, X509* emissor, EVP_PKEY* chaveEmissor, bool ca,
                      long serie)
{
    X509* x = X509_new();
    // The field counts from zero, so 2 means X.509 version 3, the one that permits the extensions
    // added below.
    X509_set_version(x, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x), serie);
    // Valid from an hour ago, so that a client whose clock runs slightly behind does not find it
    // not yet valid; it lasts 3650 days from now.
    X509_gmtime_adj(X509_getm_notBefore(x), -3600);
    X509_gmtime_adj(X509_getm_notAfter(x), 3650L * 24 * 3600);
    X509_set_pubkey(x, chave);
    X509_NAME* nome = X509_get_subject_name(x);
    X509_NAME_add_entry_by_txt(nome, "C", MBSTRING_ASC, BAD_CAST "BR", -1, -1, 0);
    X509_NAME_add_entry_by_txt(nome, "O", MBSTRING_ASC, BAD_CAST "Simulador SEFAZ", -1, -1, 0);
    X509_NAME_add_entry_by_txt(nome, "CN", MBSTRING_UTF8, BAD_CAST cn.c_str(), -1, -1, 0);
    X509_set_issuer_name(x, emissor ? X509_get_subject_name(emissor) : nome);
    X509V3_CTX v3;
    X509V3_set_ctx_nodb(&v3);
    X509V3_set_ctx(&v3, emissor ? emissor : x, x, nullptr, nullptr, 0);
    auto ext = [&](int nid, const char* valor) {
        // X509_add_ext stores a copy, so the extension made here is freed at once.
        X509_EXTENSION* e = X509V3_EXT_conf_nid(nullptr, &v3, nid, valor);
        X509_add_ext(x, e, -1);
        X509_EXTENSION_free(e);
    };
    if (ca) {
        ext(NID_basic_constraints, "critical,CA:TRUE");
        ext(NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        ext(NID_basic_constraints, "CA:FALSE");
        ext(NID_key_usage, "critical,digitalSignature");
        ext(NID_ext_key_usage, "serverAuth");
        // Clients compare the host they connect to with these names. URLBase uses the numeric
        // address, which has to be listed as an IP entry; a DNS entry would not match it.
        ext(NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    }
    X509_sign(x, chaveEmissor, EVP_sha256());
    return x;
}

// Either argument may be null and is then left out. servidor.pem gets the certificate followed by
// its unencrypted key, while ca.pem gets the certificate alone.
std::string PEM(X509* x, EVP_PKEY* k)
{
    BIO* b = BIO_new(BIO_s_mem());
    if (x) PEM_write_bio_X509(b, x);
    if (k) PEM_write_bio_PrivateKey(b, k, nullptr, nullptr, 0, nullptr, nullptr);
    char* p = nullptr;
    // The pointer leads into the buffer of the BIO, so the text is copied before the BIO is freed.
    const long n = BIO_get_mem_data(b, &p);
    std::string r(p, size_t(n));
    BIO_free(b);
    return r;
}

}  // namespace

// ================================================================ simulator

TSimuladorSefaz::TSimuladorSefaz(TOpcoesSimuladorSefaz AOpcoes) : FOpcoes(std::move(AOpcoes))
{
    // Comes first because the journal and the certificates are created in this folder later in the
    // constructor.
    fs::create_directories(FOpcoes.PastaDados);
    for (std::size_t i = 0; i < kTamanhoTabelaCStat; ++i) FMotivos[kTabelaCStat[i].CStat] = kTabelaCStat[i].Motivo;
    // Without the official schemas (a clone with nothing beside it) the
    // messages are only checked for being well formed.
    FValidaSchemas = !FOpcoes.PastaSchemas.empty() && fs::exists(fs::path(FOpcoes.PastaSchemas) / "enviNFe_v4.00.xsd");
    CarregarEstado();
    PrepararCertificados();
}

// Parar comes first because the connection threads use the journal, the TLS context and the
// schemas released after it. A cached schema may be null when its file could not be parsed, and
// xmlSchemaFree accepts that.
TSimuladorSefaz::~TSimuladorSefaz()
{
    Parar();
    if (FDiario >= 0) ::close(FDiario);
    if (FCtx) SSL_CTX_free(static_cast<SSL_CTX*>(FCtx));
    for (auto& [_, s] : FSchemas) xmlSchemaFree(static_cast<xmlSchemaPtr>(s));
}

std::string TSimuladorSefaz::ArquivoCA() const { return (fs::path(FOpcoes.PastaDados) / "ca.pem").string(); }

// The port is filled in by Escutar, so the address is usable after Iniciar.
std::string TSimuladorSefaz::URLBase() const { return "https://127.0.0.1:" + std::to_string(FPorta); }

// The files are kept in the data folder and used again at the next start, so a client that was
// told to trust ca.pem goes on trusting the simulator.
void TSimuladorSefaz::PrepararCertificados()
{
    const std::string arqCA = ArquivoCA();
    const std::string arqServidor = (fs::path(FOpcoes.PastaDados) / "servidor.pem").string();
    // The authority's private key is not written anywhere, so a lost server certificate cannot be
    // issued again under the old authority. If either file is missing, both are made anew.
    if (!fs::exists(arqCA) || !fs::exists(arqServidor)) {
        EVP_PKEY* kca = NovaChaveEC();
        X509* ca = NovoCertificado(kca, "Autoridade de Teste do Simulador SEFAZ", nullptr, kca, true, 1);
        EVP_PKEY* ks = NovaChaveEC();
        X509* s = NovoCertificado(ks, "127.0.0.1", ca, kca, false, 2);
        GravarArquivo(arqServidor, PEM(s, ks));
        GravarArquivo(arqCA, PEM(ca, nullptr));
        X509_free(s);
        EVP_PKEY_free(ks);
        X509_free(ca);
        EVP_PKEY_free(kca);
    }
    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
    // The same file serves both calls, as it holds the certificate and its key.
    if (SSL_CTX_use_certificate_chain_file(ctx, arqServidor.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(ctx, arqServidor.c_str(), SSL_FILETYPE_PEM) != 1) {
        SSL_CTX_free(ctx);
        throw std::runtime_error("certificado do simulador ilegível: " + arqServidor);
    }
    if (!FOpcoes.ArquivoCAClientes.empty()) {
        if (SSL_CTX_load_verify_locations(ctx, FOpcoes.ArquivoCAClientes.c_str(), nullptr) != 1) {
            SSL_CTX_free(ctx);
            throw std::runtime_error("autoridades dos clientes ilegíveis: " + FOpcoes.ArquivoCAClientes);
        }
        // These names are sent in the handshake so that the client can choose a certificate from
        // an accepted authority; the verification itself uses the authorities loaded above. The
        // context takes ownership of the list, so it is not freed here.
        STACK_OF(X509_NAME)* nomes = SSL_load_client_CA_file(FOpcoes.ArquivoCAClientes.c_str());
        if (nomes) SSL_CTX_set_client_CA_list(ctx, nomes);
    }
    // Without the second flag a client that sends no certificate would still be let in. With it
    // the handshake fails before any request is read.
    SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, nullptr);
    ERR_clear_error();
    FCtx = ctx;
}

// ------------------------------------------------------------ state
//
// estado.json: {"sequencia", "notas", "lotes", "inutilizacoes", "distribuicao",
// "ultimaAlteracao"}, the last being the number of the last journal change it
// holds (absent in the folders of the simulator before the journal: 0).
// estado-alteracoes.jsonl: one change a line, each with its number "n" and
// the protocol sequence "sequencia" after it:
//   {"tipo":"nota","chave","nota":{...},"distribuicao":[{"doc","schema","chave","xml"}]}
//   {"tipo":"evento","chave","evento","distribuicao":[...]}
//   {"tipo":"lote","recibo","lote":{...}}
//   {"tipo":"consulta","recibo","consultas"}
//   {"tipo":"inutilizacao","faixa"}
//   {"tipo":"sequencia"}   (a protocol handed out with nothing else kept)

namespace {

// Adds a document to the distribution of each party of a change.
void Distribuir(nlohmann::json& alteracao, const std::vector<std::string>& interessados, const std::string& schema,
                const std::string& chave, const std::string& xml)
{
    // The first document creates the "distribuicao" array; with no party to serve, the field stays
    // absent, which Aplicar accepts. Empty entries are skipped, so a party with neither CNPJ nor
    // CPF gets no list.
    for (const std::string& doc : interessados)
        if (!doc.empty())
            alteracao["distribuicao"].push_back({{"doc", doc}, {"schema", schema}, {"chave", chave}, {"xml", xml}});
}

}  // namespace

// Fields missing from the file take the defaults given here, while a field of the wrong type
// throws. An empty nProt is what marks a note as not authorised for the methods that read FNotas.
TSimuladorSefaz::TNota TSimuladorSefaz::NotaDe(const nlohmann::json& n)
{
    TNota nota;
    nota.nProt = n.value("nProt", "");
    nota.dhRecbto = n.value("dhRecbto", "");
    nota.digVal = n.value("digVal", "");
    nota.tpAmb = n.value("tpAmb", "2");
    nota.cStat = n.value("cStat", "100");
    nota.xMotivo = n.value("xMotivo", "");
    nota.eventos = n.value("eventos", std::vector<std::string>{});
    nota.xml = n.value("xml", "");
    return nota;
}

// Used by both the snapshot and the journal. The field names must match those in NotaDe, or a note
// would come back with defaults after a restart.
nlohmann::json TSimuladorSefaz::JsonDe(const TNota& n)
{
    return {{"nProt", n.nProt}, {"dhRecbto", n.dhRecbto}, {"digVal", n.digVal},   {"tpAmb", n.tpAmb},
            {"cStat", n.cStat}, {"xMotivo", n.xMotivo},   {"eventos", n.eventos}, {"xml", n.xml}};
}

// protocolos holds whole protNFe elements ready to be sent, not protocol numbers; RetAutorizacao
// only joins them.
TSimuladorSefaz::TLote TSimuladorSefaz::LoteDe(const nlohmann::json& l)
{
    TLote lote;
    lote.tpAmb = l.value("tpAmb", "2");
    lote.cUF = l.value("cUF", "35");
    lote.consultas = l.value("consultas", 0);
    lote.cStat = l.value("cStat", 104);
    lote.protocolos = l.value("protocolos", std::vector<std::string>{});
    return lote;
}

nlohmann::json TSimuladorSefaz::JsonDe(const TLote& l)
{
    return {{"tpAmb", l.tpAmb},
            {"cUF", l.cUF},
            {"consultas", l.consultas},
            {"cStat", l.cStat},
            {"protocolos", l.protocolos}};
}

std::string TSimuladorSefaz::ArquivoDiario() const
{
    return (fs::path(FOpcoes.PastaDados) / "estado-alteracoes.jsonl").string();
}

void TSimuladorSefaz::CarregarEstado()
{
    const std::string texto = LerArquivo((fs::path(FOpcoes.PastaDados) / "estado.json").string());
    if (!texto.empty()) {
        const auto j = nlohmann::json::parse(texto);
        FSequencia = j.value("sequencia", 0LL);
        FAlteracoes = j.value("ultimaAlteracao", 0LL);
        // The looked-up values are kept: items() refers to the object it walks.
        const nlohmann::json notas = j.value("notas", nlohmann::json::object());
        const nlohmann::json lotes = j.value("lotes", nlohmann::json::object());
        for (const auto& [chave, n] : notas.items()) FNotas[chave] = NotaDe(n);
        FInutilizacoes = j.value("inutilizacoes", std::vector<std::string>{});
        const nlohmann::json dist = j.value("distribuicao", nlohmann::json::object());
        // The order of each list matters and is kept as stored: a document's position in it is its
        // NSU.
        for (const auto& [doc, lista] : dist.items())
            for (const auto& d : lista)
                FDistribuicao[doc].push_back({d.value("schema", ""), d.value("chave", ""), d.value("xml", "")});
        for (const auto& [rec, l] : lotes.items()) FLotes[rec] = LoteDe(l);
    }

    const std::string arquivo = ArquivoDiario();
    const std::string diario = LerArquivo(arquivo);
    int linha = 0;
    for (size_t pos = 0; pos < diario.size();) {
        const size_t fim = diario.find('\n', pos);
        // A last line without its end was being written when the simulator
        // stopped: its reply never went out.
        if (fim == std::string::npos) break;
        ++linha;
        // Parsed without exceptions, so that a damaged line can be reported with its number. A
        // complete line that cannot be read stops the start, since skipping it would leave the
        // state without a change already answered.
        const auto a = nlohmann::json::parse(diario.begin() + std::ptrdiff_t(pos), diario.begin() + std::ptrdiff_t(fim),
                                             nullptr, false);
        pos = fim + 1;
        if (a.is_discarded() || !a.is_object() || !a.contains("n") || !a["n"].is_number_integer())
            throw std::runtime_error("diário do simulador danificado na linha " + std::to_string(linha) + ": " +
                                     arquivo);
        // Changes the state already holds: the last start stopped between
        // writing the state and emptying the journal.
        if (a["n"].get<long long>() <= FAlteracoes) continue;
        Aplicar(a);
    }

    // The snapshot is written before the journal is emptied. A stop between the two leaves old
    // lines behind, which the next start skips by their number; the other order could lose them.
    // An unfinished last line goes away with the truncation.
    if (!diario.empty()) GravarInstantaneo();
    FDiario = ::open(arquivo.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | (diario.empty() ? 0 : O_TRUNC), 0644);
    if (FDiario < 0) throw std::runtime_error("diário do simulador: não foi possível abrir " + arquivo);
}

// Once the snapshot is loaded, this is where notes, batches, ranges and distribution lists change,
// both in replay and through Alterar, so a restart rebuilds what the running simulator had. While
// threads run, the caller holds FTrava. A new kind of change needs a branch here and its own
// "tipo".
void TSimuladorSefaz::Aplicar(const nlohmann::json& a)
{
    const std::string tipo = a.value("tipo", "");
    if (tipo == "nota") {
        FNotas[a.at("chave").get<std::string>()] = NotaDe(a.at("nota"));
    } else if (tipo == "evento") {
        // An event for an unknown key is not stored on any note, though the distribution entries
        // below are still added.
        auto it = FNotas.find(a.at("chave").get<std::string>());
        if (it != FNotas.end()) it->second.eventos.push_back(a.at("evento").get<std::string>());
    } else if (tipo == "lote") {
        FLotes[a.at("recibo").get<std::string>()] = LoteDe(a.at("lote"));
    } else if (tipo == "consulta") {
        auto it = FLotes.find(a.at("recibo").get<std::string>());
        if (it != FLotes.end()) it->second.consultas = a.at("consultas").get<int>();
    } else if (tipo == "inutilizacao") {
        FInutilizacoes.push_back(a.at("faixa").get<std::string>());
    } else if (tipo != "sequencia") {
        throw std::runtime_error("diário do simulador: alteração desconhecida \"" + tipo + "\"");
    }
    if (const auto d = a.find("distribuicao"); d != a.end())
        for (const auto& x : *d)
            FDistribuicao[x.at("doc").get<std::string>()].push_back(
                {x.value("schema", ""), x.value("chave", ""), x.value("xml", "")});
    // The greater of the two, because the sequence in memory may already be past the one in the
    // line; going back would hand out a protocol twice.
    FSequencia = std::max(FSequencia, a.value("sequencia", 0LL));
    FAlteracoes = a.at("n").get<long long>();
}

// The caller must hold FTrava, which keeps numbers and lines in the same order. The change is
// written first and applied after: if the write fails, the exception leaves the maps as they were,
// and within a request Atender answers it with status 500.
void TSimuladorSefaz::Alterar(nlohmann::json a)
{
    a["n"] = FAlteracoes + 1;
    // Carries the sequence as it stands, so protocol and receipt numbers drawn before this call
    // are not drawn again after a restart.
    a["sequencia"] = FSequencia;
    // dump() escapes line breaks inside strings, so each change takes exactly one line and the
    // newline marks where it ends.
    const std::string linha = a.dump() + '\n';
    // The whole line before the reply goes out; a line cut short by a
    // failing write is taken back, so that the next one starts a line.
    const off_t antes = ::lseek(FDiario, 0, SEEK_END);
    for (size_t feito = 0; feito < linha.size();) {
        // write may accept part of the line, so the loop goes on from what was done; an
        // interruption by a signal is simply tried again.
        const ssize_t n = ::write(FDiario, linha.data() + feito, linha.size() - feito);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int erro = errno;
            if (antes >= 0 && ::ftruncate(FDiario, antes) != 0) {
                // Nothing more to do: the start refuses a journal it cannot read.
            }
            throw std::runtime_error("diário do simulador: " + std::string(std::strerror(erro)) + ": " +
                                     ArquivoDiario());
        }
        feito += size_t(n);
    }
    Aplicar(a);
}

// Writes the maps together with the number of the last change they contain, which tells the next
// start which journal lines to skip. GravarArquivo swaps the file in whole, so a failed write
// leaves the previous snapshot in place.
void TSimuladorSefaz::GravarInstantaneo() const
{
    nlohmann::json j;
    j["sequencia"] = FSequencia;
    j["ultimaAlteracao"] = FAlteracoes;
    j["notas"] = nlohmann::json::object();
    for (const auto& [chave, n] : FNotas) j["notas"][chave] = JsonDe(n);
    j["lotes"] = nlohmann::json::object();
    for (const auto& [rec, l] : FLotes) j["lotes"][rec] = JsonDe(l);
    j["inutilizacoes"] = FInutilizacoes;
    j["distribuicao"] = nlohmann::json::object();
    for (const auto& [doc, lista] : FDistribuicao) {
        nlohmann::json l = nlohmann::json::array();
        for (const TDocDist& d : lista) l.push_back({{"schema", d.schema}, {"chave", d.chave}, {"xml", d.xml}});
        j["distribuicao"][doc] = l;
    }
    GravarArquivo((fs::path(FOpcoes.PastaDados) / "estado.json").string(), j.dump(1));
}

// Builds an INI text in which every state points to this one simulator, for example [NFe_SP_H] for
// São Paulo's homologation. The addresses contain the current port, so the table has to be made
// after Iniciar, and again if a later run gets another port.
std::string TSimuladorSefaz::TabelaServicos() const
{
    std::string t;
    const std::string base = URLBase();
    for (const char* modelo : {"NFe", "NFCe"})
        for (const auto& uf : UFS)
            for (const char* amb : {"H", "P"}) {
                const std::string pasta = std::string(amb) == "H" ? "/homologacao/ws/" : "/producao/ws/";
                t += std::string("[") + modelo + "_" + uf[0] + "_" + amb + "]\r\n";
                t += "NfeAutorizacao_4.00=" + base + pasta + "NFeAutorizacao4.asmx\r\n";
                t += "NfeRetAutorizacao_4.00=" + base + pasta + "NFeRetAutorizacao4.asmx\r\n";
                t += "NfeConsultaProtocolo_4.00=" + base + pasta + "NFeConsultaProtocolo4.asmx\r\n";
                if (std::string(modelo) == "NFCe") {
                    // The receipt's QR code and consultation address point here too.
                    t += "URL-QRCode=" + base + pasta + "qrcode\r\n";
                    t += "URL-ConsultaNFCe=" + base + pasta + "consulta\r\n";
                }
                t += "RecepcaoEvento_4.00=" + base + pasta + "NFeRecepcaoEvento4.asmx\r\n";
                t += "NfeInutilizacao_4.00=" + base + pasta + "NFeInutilizacao4.asmx\r\n";
                t += "\r\n";
            }
    // The national distribution, of NF-e only as the authority's own table.
    for (const char* amb : {"H", "P"}) {
        const std::string pasta = std::string(amb) == "H" ? "/homologacao/ws/" : "/producao/ws/";
        t += std::string("[NFe_AN_") + amb + "]\r\n";
        t += "NFeDistribuicaoDFe_1.01=" + base + pasta + "NFeDistribuicaoDFe.asmx\r\n\r\n";
    }
    return t;
}

void TSimuladorSefaz::GravarTabelaServicos(const std::string& AArquivo) const
{
    GravarArquivo(AArquivo, TabelaServicos());
}

// Processar reads the mode once per request, so a change counts from the next request on.
// RecusarConexao works by closing the socket, which makes the system itself refuse connections.
// Iniciar opens the socket whatever the mode, so that mode has to be set after it. Leaving it
// opens the same port again, provided the simulator is running.
void TSimuladorSefaz::DefinirFalha(TFalhaSefaz AFalha, int AEsperaMs)
{
    {
        std::lock_guard<std::mutex> t(FTravaFalha);
        FFalha = AFalha;
        FEsperaMs = AEsperaMs;
    }
    // The listening socket follows the mode at once, so that the next
    // connection already meets it.
    if (AFalha == TFalhaSefaz::RecusarConexao) FecharEscuta();
    else if (FEscuta.load() < 0 && FAceitar.joinable())
        Escutar();
}

void TSimuladorSefaz::DefinirConsultasEmProcessamento(int n)
{
    // FTrava and not FTravaFalha, because RetAutorizacao reads this option while holding it.
    std::lock_guard<std::mutex> t(FTrava);
    FOpcoes.ConsultasEmProcessamento = n;
}

// A cancelled note still answers true, as it keeps its protocol; NotasValidas is the one that
// leaves cancelled notes out.
bool TSimuladorSefaz::Autorizada(const std::string& AChave) const
{
    std::lock_guard<std::mutex> t(FTrava);
    auto it = FNotas.find(AChave);
    return it != FNotas.end() && !it->second.nProt.empty();
}

std::vector<std::string> TSimuladorSefaz::NotasValidas() const
{
    std::lock_guard<std::mutex> t(FTrava);
    std::vector<std::string> chaves;
    for (const auto& [chave, nota] : FNotas) {
        if (nota.nProt.empty()) continue;
        bool cancelada = false;
        // Events are kept as XML text and searched as such. A note counts as cancelled when one
        // event has type 110111 or 110112 and was registered with 135; the match is exact, so the
        // elements must be written without spaces inside.
        for (const std::string& e : nota.eventos)
            if ((e.find("<tpEvento>110111</tpEvento>") != std::string::npos ||
                 e.find("<tpEvento>110112</tpEvento>") != std::string::npos) &&
                e.find("<cStat>135</cStat>") != std::string::npos)
                cancelada = true;
        if (!cancelada) chaves.push_back(chave);
    }
    return chaves;
}

std::string TSimuladorSefaz::ProtocoloDe(const std::string& AChave) const
{
    std::lock_guard<std::mutex> t(FTrava);
    auto it = FNotas.find(AChave);
    return it == FNotas.end() ? std::string() : it->second.nProt;
}

std::string TSimuladorSefaz::DigValDe(const std::string& AChave) const
{
    std::lock_guard<std::mutex> t(FTrava);
    auto it = FNotas.find(AChave);
    return it == FNotas.end() ? std::string() : it->second.digVal;
}

std::string TSimuladorSefaz::UltimaRequisicao() const
{
    std::lock_guard<std::mutex> t(FTrava);
    return FUltimaRequisicao;
}

std::string TSimuladorSefaz::UltimoCorpo() const
{
    std::lock_guard<std::mutex> t(FTrava);
    return FUltimoCorpo;
}

// Takes FTrava itself, so it must be called without it; the mutex is not recursive and a second
// lock on the same thread would hang. A key with no note throws before anything is written.
void TSimuladorSefaz::RegistrarEvento(const std::string& AChave, const std::string& AProcEvento)
{
    std::lock_guard<std::mutex> t(FTrava);
    if (!FNotas.count(AChave)) throw std::runtime_error("chave não autorizada pelo simulador: " + AChave);
    // Every party that got the note or its summary gets the event.
    std::vector<std::string> partes = {AChave.substr(6, 14)};
    for (const auto& [doc, lista] : FDistribuicao)
        for (const TDocDist& d : lista)
            if (d.chave == AChave && d.schema.rfind("procEventoNFe", 0) != 0 &&
                std::find(partes.begin(), partes.end(), doc) == partes.end())
                partes.push_back(doc);
    std::string evento = AProcEvento;
    // A distributed document stands alone and needs its namespace on the root. When the first tag
    // has none, it is inserted after the element name, so the text must begin with <procEventoNFe.
    // The note keeps the event as given, since Consulta puts it inside an element that declares
    // the namespace.
    if (evento.find("xmlns=") == std::string::npos || evento.find("xmlns=") > evento.find('>'))
        evento.insert(std::string("<procEventoNFe").size(), std::string(" xmlns=\"") + NS_NFE + "\"");
    nlohmann::json a = {{"tipo", "evento"}, {"chave", AChave}, {"evento", AProcEvento}};
    Distribuir(a, partes, "procEventoNFe_v1.00.xsd", AChave, evento);
    Alterar(std::move(a));
}

// Cancels a note from the authority's side, with no message from a client. The note is copied and
// the lock released before going on, because NovoProtocolo and RegistrarEvento each take FTrava
// themselves. Answers the protocol of the event, not that of the note.
std::string TSimuladorSefaz::RegistrarCancelamento(const std::string& AChave, const std::string& AId)
{
    TNota nota;
    {
        std::lock_guard<std::mutex> t(FTrava);
        auto it = FNotas.find(AChave);
        if (it == FNotas.end()) throw std::runtime_error("chave não autorizada pelo simulador: " + AChave);
        nota = it->second;
    }
    const std::string cUF = AChave.substr(0, 2);
    const std::string cnpj = AChave.substr(6, 14);
    const std::string protEvento = NovoProtocolo(cUF);
    const std::string agora = Agora();
    // The default Id is "ID", the event type 110111, the 44 digits of the key and the sequence 01,
    // 54 characters in all.
    const std::string id = AId.empty() ? "ID110111" + AChave + "01" : AId;
    const std::string proc =
        "<procEventoNFe versao=\"1.00\"><evento versao=\"1.00\"><infEvento Id=\"" + id + "\"><cOrgao>" + cUF +
        "</cOrgao><tpAmb>" + nota.tpAmb + "</tpAmb><CNPJ>" + cnpj + "</CNPJ><chNFe>" + AChave + "</chNFe><dhEvento>" +
        agora +
        "</dhEvento><tpEvento>110111</tpEvento><nSeqEvento>1</nSeqEvento><verEvento>1.00</verEvento>"
        "<detEvento versao=\"1.00\"><descEvento>Cancelamento</descEvento><nProt>" +
        nota.nProt +
        "</nProt><xJust>Cancelamento de teste do simulador</xJust></detEvento></infEvento></evento>"
        "<retEvento versao=\"1.00\"><infEvento Id=\"ID" +
        protEvento + "\"><tpAmb>" + nota.tpAmb + "</tpAmb><verAplic>" + FOpcoes.VerAplic + "</verAplic><cOrgao>" + cUF +
        "</cOrgao><cStat>135</cStat><xMotivo>" + Escapar(Motivo(135)) + "</xMotivo><chNFe>" + AChave +
        "</chNFe><tpEvento>110111</tpEvento><xEvento>Cancelamento registrado</xEvento><nSeqEvento>1</nSeqEvento>"
        "<dhRegEvento>" +
        agora + "</dhRegEvento><nProt>" + protEvento + "</nProt></infEvento></retEvento></procEventoNFe>";
    RegistrarEvento(AChave, proc);
    return protEvento;
}

std::string TSimuladorSefaz::Motivo(int cStat) const
{
    auto it = FMotivos.find(cStat);
    return it == FMotivos.end() ? std::string() : it->second;
}

std::string TSimuladorSefaz::Agora() const
{
    // The tax authority answers in Brasília time (UTC-03:00) unless told
    // otherwise.
    const int fuso = FFuso.load();
    // The clock is moved by the offset and then split as if it were UTC, which gives local time
    // without touching the time zone of the process. With an offset of -180 minutes, 13:00 UTC is
    // written as 10:00:00-03:00.
    const std::time_t t = std::time(nullptr) + fuso * 60;
    std::tm tm{};
    gmtime_r(&t, &tm);
    char b[40];
    std::strftime(b, sizeof b, "%Y-%m-%dT%H:%M:%S", &tm);
    // Sign and size are written apart, since dividing a negative number would put a minus in the
    // minutes too: 180 gives 03 and 00, behind a single '-'.
    const int m = fuso < 0 ? -fuso : fuso;
    char zona[8];
    std::snprintf(zona, sizeof zona, "%c%02d:%02d", fuso < 0 ? '-' : '+', m / 60 % 100, m % 60);
    return std::string(b) + zona;
}

// For callers that do not hold FTrava; those that do must use ProximoProtocolo, or they would wait
// for themselves.
std::string TSimuladorSefaz::NovoProtocolo(const std::string& cUF)
{
    std::lock_guard<std::mutex> t(FTrava);
    return ProximoProtocolo(cUF);
}

// The caller holds FTrava. The new sequence is in memory alone until the next Alterar writes it,
// so a protocol that is answered needs a change after it, which is why RecepcaoEvento records a
// bare "sequencia".
std::string TSimuladorSefaz::ProximoProtocolo(const std::string& cUF)
{
    ++FSequencia;
    const std::time_t agora = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&agora, &tm);
    char b[32];
    // Fifteen digits: a 1, the state, two digits of the year and the sequence in ten. State 35,
    // year 24 and sequence 7 give 135240000000007.
    std::snprintf(b, sizeof b, "1%s%02d%010lld", cUF.c_str(), tm.tm_year % 100, FSequencia);
    return b;
}

bool TSimuladorSefaz::ValidarSchema(const std::string& xml, const std::string& xsd, std::string& erro)
{
    if (!FValidaSchemas) {
        TDoc doc(xml);
        if (doc.d) return true;
        erro = "XML mal formado";
        return false;
    }
    const std::string arquivo = (fs::path(FOpcoes.PastaSchemas) / xsd).string();
    xmlSchemaPtr schema = nullptr;
    {
        // Each schema is parsed once and kept by path. The lock covers the parsing too, so two
        // requests cannot parse and store the same one at the same time. A failed parse is kept as
        // null, so a file added later is not seen until the simulator is created again.
        std::lock_guard<std::mutex> t(FTravaSchemas);
        auto it = FSchemas.find(arquivo);
        if (it == FSchemas.end()) {
            xmlSchemaParserCtxtPtr pc = xmlSchemaNewParserCtxt(arquivo.c_str());
            schema = xmlSchemaParse(pc);
            xmlSchemaFreeParserCtxt(pc);
            FSchemas[arquivo] = schema;
        } else {
            schema = static_cast<xmlSchemaPtr>(it->second);
        }
    }
    if (!schema) {
        erro = "schema " + xsd + " não encontrado";
        return false;
    }
    TDoc doc(xml);
    if (!doc.d) {
        erro = "XML mal formado";
        return false;
    }
    xmlSchemaValidCtxtPtr vc = xmlSchemaNewValidCtxt(schema);
    std::string erros;
    xmlSchemaSetValidStructuredErrors(
        vc,
        [](void* ud, xmlError* e) {
            auto* s = static_cast<std::string*>(ud);
            // Keeps the first message alone; the errors that follow are often consequences of it.
            if (s->empty() && e && e->message) *s = e->message;
        },
        &erros);
    const int r = xmlSchemaValidateDoc(vc, doc.d);
    xmlSchemaFreeValidCtxt(vc);
    erro = erros;
    // Zero means valid, a positive number invalid and a negative one an internal failure of the
    // validator; anything but zero refuses the message.
    return r == 0;
}

// ------------------------------------------------------------ network

void TSimuladorSefaz::Escutar()
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int um = 1;
    // Lets the port be bound again at once after RecusarConexao is lifted, even while earlier
    // connections on it are still fading out.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &um, sizeof um);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The first time the configured port is used, and 0 lets the system choose. Later openings use
    // the port already obtained, so addresses given to clients and written in the service table
    // stay valid.
    a.sin_port = htons(uint16_t(FPorta ? FPorta : FOpcoes.Porta));
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 32) != 0) {
        close(fd);
        throw std::runtime_error("simulador: porta indisponível");
    }
    socklen_t tam = sizeof a;
    // Reads back the port really bound, which differs from the one asked for when that was 0.
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &tam);
    FPorta = ntohs(a.sin_port);
    // Published last, once the socket is listening, because LoopAceitar may pick it up immediately
    // from another thread.
    FEscuta.store(fd);
}

void TSimuladorSefaz::FecharEscuta()
{
    // The exchange hands the descriptor to one caller only; a second call gets -1 and does
    // nothing. Closing the same number twice could close a descriptor that another thread had just
    // been given.
    const int fd = FEscuta.exchange(-1);
    if (fd >= 0) {
        shutdown(fd, SHUT_RDWR);
        close(fd);
    }
}

void TSimuladorSefaz::Iniciar()
{
    // A second call while running changes nothing. The socket is opened before the thread is
    // created, so a port in use throws to the caller with no thread left behind. After Parar it
    // can be called again.
    if (FAceitar.joinable()) return;
    FParar = false;
    Escutar();
    FAceitar = std::thread([this] { LoopAceitar(); });
}

void TSimuladorSefaz::Parar()
{
    if (!FAceitar.joinable()) return;
    {
        // Set under the mutex that Atender waits with. Otherwise the notification could fall
        // between its test of FParar and its going to sleep, and a held reply would wait its full
        // time.
        std::lock_guard<std::mutex> t(FTravaFalha);
        FParar = true;
    }
    FCvParar.notify_all();
    // The accepting thread ends first, so no connection can be added after the list is taken. The
    // connections are then joined outside the lock; a client that stalls can delay this until its
    // socket timeout runs out.
    FAceitar.join();
    FecharEscuta();
    std::vector<std::thread> conexoes;
    {
        std::lock_guard<std::mutex> t(FTravaConexoes);
        conexoes.swap(FConexoes);
    }
    for (auto& c : conexoes) c.join();
}

void TSimuladorSefaz::LoopAceitar()
{
    while (!FParar) {
        const int fd = FEscuta.load();
        // No socket is open while connections are being refused; the loop rests briefly and looks
        // again, as DefinirFalha may open one at any time.
        if (fd < 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        pollfd p{fd, POLLIN, 0};
        // Waits at most 50 ms, so that a stop or a change of socket is noticed even when no client
        // comes.
        if (poll(&p, 1, 50) <= 0 || !(p.revents & POLLIN)) continue;
        const int c = accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0) continue;
        std::lock_guard<std::mutex> t(FTravaConexoes);
        FConexoes.emplace_back([this, c] { Atender(c); });
        // Finished connections are joined as new ones come, so a long run
        // keeps few threads around.
        if (FConexoes.size() > 64) {
            // On the 65th entry the oldest 57 are moved out and joined and the newest 8 stay. A
            // thread that has ended still has to be joined, as destroying a joinable std::thread
            // ends the process.
            std::vector<std::thread> velhas(std::make_move_iterator(FConexoes.begin()),
                                            std::make_move_iterator(FConexoes.end() - 8));
            FConexoes.erase(FConexoes.begin(), FConexoes.end() - 8);
            for (auto& v : velhas) v.join();
        }
    }
}

void TSimuladorSefaz::Atender(int fd)
{
    // A client that gave up before the reply must not end the host
    // process: the broken pipe is this thread's, and stays blocked here.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    // Ten seconds for each read or write, so a silent client cannot keep its thread for good, and
    // with it Parar.
    timeval tv{10, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    SSL* ssl = SSL_new(static_cast<SSL_CTX*>(FCtx));
    SSL_set_fd(ssl, fd);
    // SSL_set_fd does not make the SSL object the owner of the socket, so both are released here.
    // Every way out of the method after this point has to go through it.
    auto fim = [&] {
        SSL_free(ssl);
        close(fd);
        ERR_clear_error();
    };
    // A client without an accepted certificate ends here: the connection closes with no HTTP
    // reply.
    if (SSL_accept(ssl) != 1) {
        fim();
        return;
    }
    X509* peer = SSL_get1_peer_certificate(ssl);
    const std::string cnpjCliente = CNPJDoCertificado(peer);
    X509_free(peer);

    std::string dados;
    char buf[16384];
    size_t fimCab = std::string::npos;
    size_t tamanho = 0;
    while (true) {
        // The end of the headers is searched for until it is found, and the length is then read
        // once. Header names are matched in a lowercase copy, as HTTP ignores their case; the 17
        // skipped characters are the line break and "content-length:". Without that header the
        // body counts as empty.
        if (fimCab == std::string::npos) {
            fimCab = dados.find("\r\n\r\n");
            if (fimCab != std::string::npos) {
                std::string cab = dados.substr(0, fimCab);
                for (auto& ch : cab) ch = char(tolower(static_cast<unsigned char>(ch)));
                const size_t p = cab.find("\r\ncontent-length:");
                tamanho = p == std::string::npos ? 0 : std::strtoul(cab.c_str() + p + 17, nullptr, 10);
            }
        }
        // The request is complete when the headers, the 4 bytes of the blank line and the body are
        // in. With headers of 200 bytes and a length of 500, that is at 704 bytes.
        if (fimCab != std::string::npos && dados.size() >= fimCab + 4 + tamanho) break;
        if (dados.size() > 4 * 1024 * 1024) break;
        const int n = SSL_read(ssl, buf, sizeof buf);
        if (n <= 0) {
            fim();
            return;
        }
        dados.append(buf, size_t(n));
    }
    FRequisicoes++;
    const std::string cabecalho = dados.substr(0, fimCab);
    const std::string corpo = dados.substr(fimCab + 4, tamanho);
    std::string caminho, tipo;
    {
        const size_t e1 = cabecalho.find(' ');
        const size_t e2 = cabecalho.find(' ', e1 + 1);
        if (e1 != std::string::npos && e2 != std::string::npos) caminho = cabecalho.substr(e1 + 1, e2 - e1 - 1);
        std::string baixo = cabecalho;
        for (auto& ch : baixo) ch = char(tolower(static_cast<unsigned char>(ch)));
        const size_t p = baixo.find("\r\ncontent-type:");
        if (p != std::string::npos) {
            // When Content-Type is the last header no line break follows it, as the text was cut
            // before the blank line, and the rest of the text is taken. The 15 skipped characters
            // are the line break and "content-type:".
            const size_t f = baixo.find("\r\n", p + 2);
            tipo = baixo.substr(p + 15, f == std::string::npos ? std::string::npos : f - p - 15);
        }
    }
    {
        std::lock_guard<std::mutex> t(FTrava);
        // Kept before processing, so even a request that is refused can be inspected afterwards
        // through UltimaRequisicao and UltimoCorpo.
        FUltimaRequisicao = cabecalho;
        FUltimoCorpo = corpo;
    }

    TResposta r;
    // An exception that left this thread would end the whole process, so it becomes a SOAP fault
    // with status 500. This is how a journal that cannot be written reaches the client.
    try {
        r = Processar(caminho, tipo, corpo, cnpjCliente);
    } catch (const std::exception& e) {
        r.status = 500;
        r.corpo = Falha("Receiver", e.what());
    }
    // The reply is held after the service has done its work. A client that gives up waiting has
    // its note authorised all the same and finds it with a later query by key, just as when a real
    // reply is lost.
    if (r.segurar) {
        int espera;
        {
            std::lock_guard<std::mutex> t(FTravaFalha);
            espera = FEsperaMs;
        }
        std::unique_lock<std::mutex> t(FTravaFalha);
        // Releases the mutex while waiting and ends early when Parar sets FParar; the reply is
        // then still sent.
        FCvParar.wait_for(t, std::chrono::milliseconds(espera), [this] { return FParar.load(); });
    }
    const char* texto = r.status == 200 ? "OK" : r.status == 415 ? "Unsupported Media Type" : "Internal Server Error";
    const std::string resposta =
        "HTTP/1.1 " + std::to_string(r.status) + " " + texto +
        "\r\nContent-Type: application/soap+xml; charset=utf-8\r\nContent-Length: " + std::to_string(r.corpo.size()) +
        "\r\nConnection: close\r\n\r\n" + r.corpo;
    // One request per connection: the headers say "Connection: close", and the socket is closed
    // after the reply.
    SSL_write(ssl, resposta.data(), int(resposta.size()));
    SSL_shutdown(ssl);
    fim();
}

// Peels the request from the outside in: path, content type, envelope, operation, message. Each
// layer has its own refusal, and the service sees the message alone. Refusals at this level are
// HTTP errors with a SOAP fault; those of the tax rules come from the services as status 200 with
// a cStat.
TSimuladorSefaz::TResposta TSimuladorSefaz::Processar(const std::string& caminho, const std::string& tipo,
                                                      const std::string& corpo, const std::string& cnpjCliente)
{
    // Copied once, so that a change of mode in the middle of a request cannot mix two behaviours
    // in one reply.
    TFalhaSefaz falha;
    {
        std::lock_guard<std::mutex> t(FTravaFalha);
        falha = FFalha;
    }
    TResposta r;
    if (falha == TFalhaSefaz::Http500) {
        r.status = 500;
        r.corpo = Falha("Receiver", "Servidor indisponível no momento");
        return r;
    }
    // /<ambiente>/ws/<servico>.asmx
    std::string amb, servico;
    // The path decides the environment, 1 for production and 2 for homologation.
    // /homologacao/ws/NFeAutorizacao4.asmx gives amb "2" and service NFeAutorizacao4. Services
    // then compare amb with the tpAmb in the message, or use it in their reply.
    if (caminho.rfind("/homologacao/ws/", 0) == 0) amb = "2";
    else if (caminho.rfind("/producao/ws/", 0) == 0)
        amb = "1";
    const size_t barra = caminho.rfind('/');
    const size_t ponto = caminho.rfind(".asmx");
    if (barra != std::string::npos && ponto != std::string::npos && ponto > barra)
        servico = caminho.substr(barra + 1, ponto - barra - 1);
    if (amb.empty() ||
        (servico != "NFeAutorizacao4" && servico != "NFeRetAutorizacao4" && servico != "NFeConsultaProtocolo4" &&
         servico != "NFeRecepcaoEvento4" && servico != "NFeInutilizacao4" && servico != "NFeDistribuicaoDFe")) {
        r.status = 500;
        r.corpo = Falha("Sender", "Serviço desconhecido: " + caminho);
        return r;
    }
    if (tipo.find("application/soap+xml") == std::string::npos) {
        r.status = 415;
        r.corpo = Falha("Sender", "Content-Type deve ser application/soap+xml");
        return r;
    }
    TDoc env(corpo);
    xmlNodePtr raiz = env.Raiz();
    // The prefix does not matter, but the namespace must be that of SOAP 1.2; a 1.1 envelope has
    // the same local name and is refused here.
    if (!raiz || !Nome(raiz, "Envelope") || !raiz->ns || xmlStrcmp(raiz->ns->href, BAD_CAST NS_SOAP12) != 0) {
        r.status = 500;
        r.corpo = Falha("Sender", "Envelope SOAP 1.2 esperado");
        return r;
    }
    xmlNodePtr dadosMsg = PrimeiroElemento(Filho(raiz, "Body"));
    // The distribution wraps its message in the element of its operation.
    const bool distribuicao = servico == "NFeDistribuicaoDFe";
    if (distribuicao) {
        if (!Nome(dadosMsg, "nfeDistDFeInteresse") || !dadosMsg->ns ||
            xmlStrcmp(dadosMsg->ns->href, BAD_CAST(std::string(NS_WSDL) + servico).c_str()) != 0) {
            r.status = 500;
            r.corpo = Falha("Sender", "nfeDistDFeInteresse esperado");
            return r;
        }
        dadosMsg = PrimeiroElemento(dadosMsg);
    }
    // The namespace must end in the name of the service in the path, so a message sent to the
    // address of another service is refused. BAD_CAST is a plain cast macro, so it applies to the
    // result of c_str(), and the temporary string lives until the comparison ends.
    if (!Nome(dadosMsg, "nfeDadosMsg") || !dadosMsg->ns ||
        xmlStrcmp(dadosMsg->ns->href, BAD_CAST(std::string(NS_WSDL) + servico).c_str()) != 0) {
        r.status = 500;
        r.corpo = Falha("Sender", "nfeDadosMsg do serviço " + servico + " esperado");
        return r;
    }
    xmlNodePtr msg = PrimeiroElemento(dadosMsg);
    if (!msg) {
        r.status = 500;
        r.corpo = Falha("Sender", "Mensagem vazia");
        return r;
    }
    // Passed on as text, so that each service parses and validates it as a document of its own
    // with the message as its root.
    const std::string texto = Serializar(env.d, msg);
    std::string resultado;
    if (servico == "NFeAutorizacao4") resultado = Autorizacao(texto, amb, cnpjCliente);
    else if (servico == "NFeRetAutorizacao4")
        resultado = RetAutorizacao(texto, amb);
    else if (servico == "NFeRecepcaoEvento4")
        resultado = RecepcaoEvento(texto, amb);
    else if (servico == "NFeInutilizacao4")
        resultado = Inutilizacao(texto, amb);
    else if (distribuicao)
        resultado = Distribuicao(texto, amb, cnpjCliente);
    else
        resultado = Consulta(texto, amb);

    // These modes spoil the answer after the service has run, so what it recorded stays recorded.
    if (falha == TFalhaSefaz::ResultadoVazio) resultado.clear();
    if (falha == TFalhaSefaz::OutraChave && resultado.rfind("<retConsSitNFe", 0) == 0) {
        // The same key with another random code (cNF, digits 36 to 43).
        const size_t a = resultado.find("<chNFe>");
        // 7 is the length of "<chNFe>" and 44 that of the key. Every occurrence is replaced,
        // including those in the protocol and the events, so the reply is consistent about the
        // wrong key. The check digit stays as it was.
        if (a != std::string::npos && resultado.size() > a + 7 + 44) {
            const std::string chave = resultado.substr(a + 7, 44);
            std::string outra = chave;
            outra.replace(35, 8, chave.substr(35, 8) == "00000000" ? "11111111" : "00000000");
            for (size_t p = 0; (p = resultado.find(chave, p)) != std::string::npos; p += outra.size())
                resultado.replace(p, chave.size(), outra);
        }
    }
    if (falha == TFalhaSefaz::DigValErrado) {
        size_t p = 0;
        while ((p = resultado.find("<digVal>", p)) != std::string::npos) {
            const size_t f = resultado.find("</digVal>", p);
            // A real digest of another text, so the value keeps the form of a DigestValue and is
            // wrong in its content alone. 8 is the length of "<digVal>".
            resultado.replace(p + 8, f - p - 8, Base64(Digest("outro documento", EVP_sha1())));
            p = f;
        }
    }
    // Only marked here; the waiting is done in Atender, after the service has released its locks.
    r.segurar = falha == TFalhaSefaz::SegurarResposta;
    r.corpo = distribuicao ? EnvelopeDistribuicao(resultado) : Envelope(servico, resultado);
    return r;
}

// A refused note has no protocol and no digest, so Id, nProt and digVal are left out instead of
// being sent empty. The element declares no namespace and takes it from the one it is placed in:
// retEnviNFe, retConsReciNFe, retConsSitNFe or nfeProc.
std::string TSimuladorSefaz::ProtNFe(const std::string& chave, const TNota& n) const
{
    return "<protNFe versao=\"4.00\"><infProt" + (n.nProt.empty() ? std::string() : " Id=\"ID" + n.nProt + "\"") +
           "><tpAmb>" + n.tpAmb + "</tpAmb><verAplic>" + FOpcoes.VerAplic + "</verAplic><chNFe>" + chave +
           "</chNFe><dhRecbto>" + n.dhRecbto + "</dhRecbto>" +
           (n.nProt.empty() ? std::string() : "<nProt>" + n.nProt + "</nProt>") +
           (n.digVal.empty() ? std::string() : "<digVal>" + n.digVal + "</digVal>") + "<cStat>" + n.cStat +
           "</cStat><xMotivo>" + Escapar(n.xMotivo) + "</xMotivo></infProt></protNFe>";
}

// Judges each note of the batch on its own and records the authorised ones at once, whether the
// reply is synchronous or by receipt. A refusal of one note does not stop the others; the batch as
// a whole is refused only by the schema check, with 225.
std::string TSimuladorSefaz::Autorizacao(const std::string& msg, const std::string& amb, const std::string& cnpjCliente)
{
    const std::string agora = Agora();
    auto retorno = [&](int cStat, const std::string& cUF, const std::string& resto) {
        return "<retEnviNFe versao=\"4.00\" xmlns=\"" + std::string(NS_NFE) + "\"><tpAmb>" + amb +
               "</tpAmb><verAplic>" + FOpcoes.VerAplic + "</verAplic><cStat>" + std::to_string(cStat) +
               "</cStat><xMotivo>" + Escapar(Motivo(cStat)) + "</xMotivo><cUF>" + cUF + "</cUF><dhRecbto>" + agora +
               "</dhRecbto>" + resto + "</retEnviNFe>";
    };
    std::string erro;
    if (!ValidarSchema(msg, "enviNFe_v4.00.xsd", erro)) return retorno(225, "35", "");
    TDoc doc(msg);
    xmlNodePtr envi = doc.Raiz();
    const bool sincrono = TextoDe(envi, {"indSinc"}) == "1";
    std::vector<std::string> protocolos;
    std::string cUFLote = "35";
    bool primeira = true;
    for (xmlNodePtr nfe = envi->children; nfe; nfe = nfe->next) {
        if (!Nome(nfe, "NFe")) continue;
        xmlNodePtr inf = Filho(nfe, "infNFe");
        // The Id is "NFe" followed by the key, so three characters are dropped.
        const std::string chave = Atributo(inf, "Id").substr(3);
        const std::string cUF = TextoDe(inf, {"ide", "cUF"});
        if (primeira) cUFLote = cUF;
        primeira = false;
        TNota n;
        n.tpAmb = amb;
        n.dhRecbto = agora;
        std::string digVal, chaveDuplicada;
        int cStat = 100;
        const bool assinaturaOk = AssinaturaConfere(doc.d, nfe, digVal);
        // The first test that fails gives the code: 252 for another environment, 236 for a
        // malformed key, 297 for the signature, 213 for a certificate of another company. The last
        // compares the first 8 digits of the CNPJ, which all branches of a company share.
        if (TextoDe(inf, {"ide", "tpAmb"}) != amb) cStat = 252;
        else if (!ChaveValida(chave))
            cStat = 236;
        else if (!assinaturaOk)
            cStat = 297;
        else if (!cnpjCliente.empty() && TextoDe(inf, {"emit", "CNPJ"}).substr(0, 8) != cnpjCliente.substr(0, 8))
            cStat = 213;
        else {
            // FNotas is searched after the cheaper tests, and the lock covers just this search.
            // 204 means this very key is already authorised.
            std::lock_guard<std::mutex> t(FTrava);
            auto it = FNotas.find(chave);
            if (it != FNotas.end() && !it->second.nProt.empty()) {
                cStat = 204;
            } else {
                // The same issuer, model, series and number under another
                // key (another numeric code): the reply names the key the
                // authority holds.
                for (const auto& [outra, nota] : FNotas) {
                    if (nota.nProt.empty() || outra.size() != 44) continue;
                    // Compares the state (positions 0 and 1) and the 28 digits from position 6: 14
                    // of the issuer, 2 of the model, 3 of the series and 9 of the number. Year and
                    // month, emission type, numeric code and check digit are left out, as they may
                    // differ for the same number.
                    if (outra.compare(0, 2, chave, 0, 2) == 0 && outra.compare(6, 28, chave, 6, 28) == 0) {
                        cStat = 539;
                        chaveDuplicada = outra;
                        break;
                    }
                }
            }
        }
        if (cStat == 100) {
            // An offline-contingency note that arrives a day after it was
            // issued is authorised out of time.
            const long long emissao = Instante(TextoDe(inf, {"ide", "dhEmi"}));
            // More than 86400 seconds between issue and now turns 100 into 150, still an
            // authorisation with its protocol. A date that cannot be read gives 0 and does not
            // count as late.
            if (TextoDe(inf, {"ide", "tpEmis"}) == "9" && emissao > 0 && std::time(nullptr) - emissao > 24 * 3600)
                cStat = 150;
            n.nProt = NovoProtocolo(cUF);
            n.digVal = digVal;
        }
        n.cStat = std::to_string(cStat);
        n.xMotivo = Motivo(cStat);
        if (cStat == 539) {
            // The text of the reason may contain a "[chNFe: ...]" placeholder, which is replaced
            // by the real key; without one, the key is added at the end.
            const size_t p = n.xMotivo.find("[chNFe:");
            const size_t f = p == std::string::npos ? p : n.xMotivo.find(']', p);
            if (f != std::string::npos) n.xMotivo.replace(p, f + 1 - p, "[chNFe: " + chaveDuplicada + "]");
            else
                n.xMotivo += " [chNFe: " + chaveDuplicada + "]";
        }
        // Refused notes leave nothing in the state, so the same key can be corrected and sent
        // again.
        if (cStat == 100 || cStat == 150) {
            n.xml = Serializar(doc.d, nfe);
            // The issuer and the parties of autXML receive the note, the
            // recipient its summary.
            std::vector<std::string> comNota = {TextoDe(inf, {"emit", "CNPJ"}) + TextoDe(inf, {"emit", "CPF"})};
            for (xmlNodePtr a = inf->children; a; a = a->next)
                if (Nome(a, "autXML")) comNota.push_back(TextoDe(a, {"CNPJ"}) + TextoDe(a, {"CPF"}));
            const std::string dest = TextoDe(inf, {"dest", "CNPJ"}) + TextoDe(inf, {"dest", "CPF"});
            const std::string proc = "<nfeProc versao=\"4.00\" xmlns=\"" + std::string(NS_NFE) + "\">" + n.xml +
                                     ProtNFe(chave, n) + "</nfeProc>";
            const std::string doc14 = TextoDe(inf, {"emit", "CNPJ"});
            const std::string resumo =
                "<resNFe xmlns=\"" + std::string(NS_NFE) + "\" versao=\"1.01\"><chNFe>" + chave + "</chNFe>" +
                (doc14.empty() ? "<CPF>" + TextoDe(inf, {"emit", "CPF"}) + "</CPF>" : "<CNPJ>" + doc14 + "</CNPJ>") +
                "<xNome>" + Escapar(TextoDe(inf, {"emit", "xNome"})) + "</xNome><IE>" + TextoDe(inf, {"emit", "IE"}) +
                "</IE><dhEmi>" + TextoDe(inf, {"ide", "dhEmi"}) + "</dhEmi><tpNF>" + TextoDe(inf, {"ide", "tpNF"}) +
                "</tpNF><vNF>" + TextoDe(inf, {"total", "ICMSTot", "vNF"}) + "</vNF><digVal>" + n.digVal +
                "</digVal><dhRecbto>" + n.dhRecbto + "</dhRecbto><nProt>" + n.nProt +
                "</nProt><cSitNFe>1</cSitNFe></resNFe>";
            nlohmann::json a = {{"tipo", "nota"}, {"chave", chave}, {"nota", JsonDe(n)}};
            Distribuir(a, comNota, "procNFe_v4.00.xsd", chave, proc);
            // A recipient that already gets the whole note, as issuer or through autXML, does not
            // get the summary as well. A note without an identified recipient has none to send.
            if (!dest.empty() && std::find(comNota.begin(), comNota.end(), dest) == comNota.end())
                Distribuir(a, {dest}, "resNFe_v1.01.xsd", chave, resumo);
            // Note and distribution entries go in a single change, so after a restart either both
            // exist or neither does.
            std::lock_guard<std::mutex> t(FTrava);
            Alterar(std::move(a));
        }
        protocolos.push_back(ProtNFe(chave, n));
    }
    // A synchronous reply carries the first protocol directly and creates no receipt.
    if (sincrono) return retorno(104, cUFLote, protocolos.empty() ? "" : protocolos.front());

    std::string recibo;
    {
        std::lock_guard<std::mutex> t(FTrava);
        // Receipts draw on the same sequence as protocols. They have 15 digits: the state, a 1 and
        // the sequence in twelve, so state 35 and sequence 8 give 351000000000008.
        ++FSequencia;
        char b[32];
        std::snprintf(b, sizeof b, "%s1%012lld", cUFLote.c_str(), FSequencia);
        recibo = b;
        TLote l;
        l.tpAmb = amb;
        l.cUF = cUFLote;
        l.protocolos = protocolos;
        Alterar({{"tipo", "lote"}, {"recibo", recibo}, {"lote", JsonDe(l)}});
    }
    return retorno(103, cUFLote, "<infRec><nRec>" + recibo + "</nRec><tMed>1</tMed></infRec>");
}

std::string TSimuladorSefaz::RetAutorizacao(const std::string& msg, const std::string& amb)
{
    const std::string agora = Agora();
    // The lambda reads both by reference, so replies sent before they are filled carry an empty
    // receipt and state 35, and later ones the real values.
    std::string nRec, cUF = "35";
    auto retorno = [&](int cStat, const std::string& resto) {
        return "<retConsReciNFe versao=\"4.00\" xmlns=\"" + std::string(NS_NFE) + "\"><tpAmb>" + amb +
               "</tpAmb><verAplic>" + FOpcoes.VerAplic + "</verAplic><nRec>" + nRec + "</nRec><cStat>" +
               std::to_string(cStat) + "</cStat><xMotivo>" + Escapar(Motivo(cStat)) + "</xMotivo><cUF>" + cUF +
               "</cUF><dhRecbto>" + agora + "</dhRecbto>" + resto + "</retConsReciNFe>";
    };
    std::string erro;
    if (!ValidarSchema(msg, "consReciNFe_v4.00.xsd", erro)) return retorno(215, "");
    TDoc doc(msg);
    nRec = TextoDe(doc.Raiz(), {"nRec"});
    if (TextoDe(doc.Raiz(), {"tpAmb"}) != amb) return retorno(252, "");
    // Held to the end, since l refers to an entry inside FLotes.
    std::lock_guard<std::mutex> t(FTrava);
    auto it = FLotes.find(nRec);
    if (it == FLotes.end()) return retorno(106, "");
    TLote& l = it->second;
    cUF = l.cUF;
    // Imitates a batch still in the queue. With the option at 2, the first two queries answer 105
    // and the third 104 with the protocols. The count goes through the journal, so a restart does
    // not begin it again; the notes themselves were judged when the batch arrived.
    if (l.consultas < FOpcoes.ConsultasEmProcessamento) {
        Alterar({{"tipo", "consulta"}, {"recibo", nRec}, {"consultas", l.consultas + 1}});
        return retorno(105, "");
    }
    std::string protocolos;
    for (const auto& p : l.protocolos) protocolos += p;
    return retorno(104, protocolos);
}

std::string TSimuladorSefaz::Consulta(const std::string& msg, const std::string& amb)
{
    const std::string agora = Agora();
    // chave stays empty until the key has passed its checks, and the reply leaves out chNFe while
    // it is.
    std::string chave, cUF = "35";
    auto retorno = [&](int cStat, const std::string& resto) {
        return "<retConsSitNFe versao=\"4.00\" xmlns=\"" + std::string(NS_NFE) + "\"><tpAmb>" + amb +
               "</tpAmb><verAplic>" + FOpcoes.VerAplic + "</verAplic><cStat>" + std::to_string(cStat) +
               "</cStat><xMotivo>" + Escapar(Motivo(cStat)) + "</xMotivo><cUF>" + cUF + "</cUF><dhRecbto>" + agora +
               "</dhRecbto>" + (chave.empty() ? std::string() : "<chNFe>" + chave + "</chNFe>") + resto +
               "</retConsSitNFe>";
    };
    std::string erro;
    if (!ValidarSchema(msg, "consSitNFe_v4.00.xsd", erro)) return retorno(215, "");
    TDoc doc(msg);
    const std::string pedida = TextoDe(doc.Raiz(), {"chNFe"});
    cUF = pedida.substr(0, 2);
    if (TextoDe(doc.Raiz(), {"tpAmb"}) != amb) return retorno(252, "");
    if (!ChaveValida(pedida)) return retorno(236, "");
    chave = pedida;
    TNota n;
    {
        std::lock_guard<std::mutex> t(FTrava);
        auto it = FNotas.find(chave);
        // A note of the other environment is answered as unknown, with 217, although all notes
        // share one map.
        if (it == FNotas.end() || it->second.nProt.empty() || it->second.tpAmb != amb) return retorno(217, "");
        // A copy, so the reply is put together without holding the lock.
        n = it->second;
    }
    bool cancelada = false;
    std::string eventos;
    for (const auto& e : n.eventos) {
        eventos += e;
        if (e.find("<tpEvento>110111</tpEvento>") != std::string::npos &&
            e.find("<cStat>135</cStat>") != std::string::npos)
            cancelada = true;
    }
    // An uncancelled note answers with the code it was authorised with, 100 or 150. The protocol
    // is sent as it was, followed by the events in the order they were registered.
    return retorno(cancelada ? 101 : std::stoi(n.cStat), ProtNFe(chave, n) + eventos);
}

// ------------------------------------------------------------ events

std::string TSimuladorSefaz::RecepcaoEvento(const std::string& msg, const std::string& amb)
{
    const std::string agora = Agora();
    std::string idLote = "0";
    auto retorno = [&](int cStat, const std::string& resto) {
        return "<retEnvEvento versao=\"1.00\" xmlns=\"" + std::string(NS_NFE) + "\"><idLote>" + idLote +
               "</idLote><tpAmb>" + amb + "</tpAmb><verAplic>" + FOpcoes.VerAplic +
               "</verAplic><cOrgao>35</cOrgao><cStat>" + std::to_string(cStat) + "</cStat><xMotivo>" +
               Escapar(Motivo(cStat)) + "</xMotivo>" + resto + "</retEnvEvento>";
    };
    std::string erro;
    if (!ValidarSchema(msg, "envEvento_v1.00.xsd", erro)) return retorno(215, "");
    TDoc doc(msg);
    idLote = TextoDe(doc.Raiz(), {"idLote"});
    // The details of the types this simulator registers are checked too.
    if (msg.find("<tpEvento>110111</tpEvento>") != std::string::npos &&
        !ValidarSchema(msg, "envEventoCancNFe_v1.00.xsd", erro))
        return retorno(215, "");
    if (msg.find("<tpEvento>110112</tpEvento>") != std::string::npos &&
        !ValidarSchema(msg, "envEventoCancSubst_v1.00.xsd", erro))
        return retorno(215, "");
    // One authority per batch: an event for another one refuses the batch.
    std::string orgao;
    // A pass of its own before any event is handled, so that a mixed batch is refused with 477
    // before anything has been registered.
    for (xmlNodePtr ev = doc.Raiz()->children; ev; ev = ev->next) {
        if (!Nome(ev, "evento")) continue;
        const std::string o = TextoDe(Filho(ev, "infEvento"), {"cOrgao"});
        if (orgao.empty()) orgao = o;
        if (o != orgao) return retorno(477, "");
    }

    std::string registros;
    // Each event gets its own retEvento, and a refused one does not stop those after it. The batch
    // code is 128 in every such case, so the client has to read the code of each event.
    for (xmlNodePtr ev = doc.Raiz()->children; ev; ev = ev->next) {
        if (!Nome(ev, "evento")) continue;
        xmlNodePtr inf = Filho(ev, "infEvento");
        const std::string chave = TextoDe(inf, {"chNFe"});
        const std::string tipo = TextoDe(inf, {"tpEvento"});
        const std::string seq = TextoDe(inf, {"nSeqEvento"});
        const std::string cUF = chave.substr(0, 2);
        auto registro = [&](int cStat, const std::string& nProt) {
            return "<retEvento versao=\"1.00\"><infEvento" +
                   (nProt.empty() ? std::string() : " Id=\"ID" + nProt + "\"") + "><tpAmb>" + amb +
                   "</tpAmb><verAplic>" + FOpcoes.VerAplic + "</verAplic><cOrgao>" + cUF + "</cOrgao><cStat>" +
                   std::to_string(cStat) + "</cStat><xMotivo>" + Escapar(Motivo(cStat)) + "</xMotivo><chNFe>" + chave +
                   "</chNFe><tpEvento>" + tipo + "</tpEvento><xEvento>" +
                   (tipo == "110112" ? "Cancelamento por substituicao" : "Cancelamento") + "</xEvento><nSeqEvento>" +
                   seq + "</nSeqEvento><dhRegEvento>" + agora + "</dhRegEvento>" +
                   (nProt.empty() ? std::string() : "<nProt>" + nProt + "</nProt>") + "</infEvento></retEvento>";
        };
        std::string digVal;
        // The signature covers infEvento, so the name of the signed element is passed in place of
        // the default infNFe.
        if (!AssinaturaConfere(doc.d, ev, digVal, "infEvento")) {
            registros += registro(297, "");
            continue;
        }
        TNota nota;
        {
            std::lock_guard<std::mutex> t(FTrava);
            auto it = FNotas.find(chave);
            if (it == FNotas.end() || it->second.tpAmb != amb) {
                registros += registro(217, "");
                continue;
            }
            nota = it->second;
        }
        bool jaCancelada = false;
        // A second cancellation, of either kind, answers 573 as a duplicate.
        for (const std::string& e : nota.eventos)
            if ((e.find("<tpEvento>110111</tpEvento>") != std::string::npos ||
                 e.find("<tpEvento>110112</tpEvento>") != std::string::npos) &&
                e.find("<cStat>135</cStat>") != std::string::npos)
                jaCancelada = true;
        if (jaCancelada) {
            registros += registro(573, "");
            continue;
        }
        if (tipo == "110112") {
            // The substitute must be a note authorised here for the same issuer.
            const std::string ref = TextoDe(inf, {"detEvento", "chNFeRef"});
            bool refOk = false;
            {
                std::lock_guard<std::mutex> t(FTrava);
                auto it = FNotas.find(ref);
                // The substitute must exist here with a protocol, be a different note and have the
                // same issuer, digits 7 to 20 of both keys. The length is tested before the
                // substring is taken.
                refOk = it != FNotas.end() && !it->second.nProt.empty() && ref != chave && ref.size() == 44 &&
                        ref.substr(6, 14) == chave.substr(6, 14);
            }
            if (!refOk) {
                registros += registro(494, "");
                continue;
            }
        } else if (tipo != "110111") {
            // Nothing is kept of these, but their protocol numbers are not
            // handed out again after a restart.
            std::string nProt;
            {
                std::lock_guard<std::mutex> t(FTrava);
                nProt = ProximoProtocolo(cUF);
                Alterar({{"tipo", "sequencia"}});
            }
            registros += registro(136, nProt);
            continue;
        }
        const std::string nProt = NovoProtocolo(cUF);
        const std::string r = registro(135, nProt);
        // The same retEvento is stored and sent, so a later query by key shows the protocol the
        // client was given. RegistrarEvento takes the lock itself, so it is not held here.
        RegistrarEvento(chave, "<procEventoNFe versao=\"1.00\" xmlns=\"" + std::string(NS_NFE) + "\">" +
                                   Serializar(doc.d, ev) + r + "</procEventoNFe>");
        registros += r;
    }
    return retorno(128, registros);
}

// ------------------------------------------------------------ voiding

std::string TSimuladorSefaz::Inutilizacao(const std::string& msg, const std::string& amb)
{
    const std::string agora = Agora();
    TDoc doc(msg);
    xmlNodePtr inf = Filho(doc.Raiz(), "infInut");
    // Read before the validation because the reply repeats them. When the schema refuses the
    // message they may be missing or malformed, so the reply for 215 leaves them out.
    const std::string cUF = TextoDe(inf, {"cUF"}), ano = TextoDe(inf, {"ano"}), mod = TextoDe(inf, {"mod"}),
                      serie = TextoDe(inf, {"serie"}), ini = TextoDe(inf, {"nNFIni"}), fim = TextoDe(inf, {"nNFFin"});
    const std::string cnpj = TextoDe(inf, {"CNPJ"}), cpf = TextoDe(inf, {"CPF"});
    auto retorno = [&](int cStat, const std::string& nProt) {
        return "<retInutNFe versao=\"4.00\" xmlns=\"" + std::string(NS_NFE) + "\"><infInut" +
               (nProt.empty() ? std::string() : " Id=\"ID" + nProt + "\"") + "><tpAmb>" + amb + "</tpAmb><verAplic>" +
               FOpcoes.VerAplic + "</verAplic><cStat>" + std::to_string(cStat) + "</cStat><xMotivo>" +
               Escapar(Motivo(cStat)) + "</xMotivo><cUF>" + cUF + "</cUF>" +
               (cStat == 215 ? std::string()
                             : "<ano>" + ano + "</ano>" +
                                   (cpf.empty() ? "<CNPJ>" + cnpj + "</CNPJ>" : "<CPF>" + cpf + "</CPF>") + "<mod>" +
                                   mod + "</mod><serie>" + serie + "</serie><nNFIni>" + ini + "</nNFIni><nNFFin>" +
                                   fim + "</nNFFin>") +
               "<dhRecbto>" + agora + "</dhRecbto>" + (nProt.empty() ? std::string() : "<nProt>" + nProt + "</nProt>") +
               "</infInut></retInutNFe>";
    };
    std::string erro;
    // A message from an issuer with a CPF has its own schema file.
    if (!ValidarSchema(msg, cpf.empty() ? "inutNFe_v4.00.xsd" : "MT_inutNFe_v4.00.xsd", erro)) return retorno(215, "");
    std::string digVal;
    // The root inutNFe is itself the parent of infInut and Signature, so it is passed where the
    // other services pass a child.
    if (!AssinaturaConfere(doc.d, doc.Raiz(), digVal, "infInut")) return retorno(297, "");
    const long long a = std::stoll(ini), b = std::stoll(fim);
    // A CPF has 11 digits; three zeros in front give the 14 positions it takes up in an access
    // key, so the comparison with the notes below works for both.
    const std::string doc14 = cpf.empty() ? cnpj : "000" + cpf;
    // Everything but the numbers, each part closed by '|', so that series 1 is not taken for the
    // beginning of series 10. The stored entry adds the first and last number, as in
    // "...|55|1|10|20".
    const std::string faixa = cUF + "|" + ano + "|" + doc14 + "|" + mod + "|" + serie + "|";
    std::string nProt;
    {
        std::lock_guard<std::mutex> t(FTrava);
        for (const std::string& f : FInutilizacoes) {
            if (f.rfind(faixa, 0) != 0) continue;
            const std::string resto = f.substr(faixa.size());
            const long long x = std::stoll(resto.substr(0, resto.find('|'))),
                            y = std::stoll(resto.substr(resto.find('|') + 1));
            // The same range again is 563; one that merely overlaps is 256. With 10 to 20 kept,
            // asking for 15 to 25 overlaps, as 15 <= 20 and 10 <= 25, while 21 to 30 does not, as
            // 21 > 20.
            if (x == a && y == b) return retorno(563, "");
            if (a <= y && x <= b) return retorno(256, "");
        }
        // A number of the range already used by a note authorised here.
        for (const auto& [chave, n] : FNotas) {
            // The series is compared as a number because the key writes it with three digits,
            // "001", and the message without the zeros, "1".
            if (chave.size() != 44 || chave.substr(0, 2) != cUF || chave.substr(6, 14) != doc14 ||
                chave.substr(20, 2) != mod || std::stoi(chave.substr(22, 3)) != std::stoi(serie))
                continue;
            const long long nNF = std::stoll(chave.substr(25, 9));
            if (nNF >= a && nNF <= b) return retorno(241, "");
        }
        // The protocol is drawn before the range is kept, so that the
        // sequence kept with it is past the protocol it answers.
        nProt = ProximoProtocolo(cUF);
        Alterar({{"tipo", "inutilizacao"}, {"faixa", faixa + ini + "|" + fim}});
    }
    return retorno(102, nProt);
}

// ------------------------------------------------------------ distribution

std::string TSimuladorSefaz::Distribuicao(const std::string& msg, const std::string& amb,
                                          const std::string& cnpjCliente)
{
    const std::string agora = Agora();
    auto retorno = [&](int cStat, long long ult, long long max, const std::string& docs) {
        return "<retDistDFeInt versao=\"1.01\" xmlns=\"" + std::string(NS_NFE) + "\"><tpAmb>" + amb +
               "</tpAmb><verAplic>" + FOpcoes.VerAplic + "</verAplic><cStat>" + std::to_string(cStat) +
               "</cStat><xMotivo>" + Escapar(Motivo(cStat)) + "</xMotivo><dhResp>" + agora + "</dhResp><ultNSU>" +
               NSU15(ult) + "</ultNSU><maxNSU>" + NSU15(max) + "</maxNSU>" +
               (docs.empty() ? std::string() : "<loteDistDFeInt>" + docs + "</loteDistDFeInt>") + "</retDistDFeInt>";
    };
    std::string erro;
    if (!ValidarSchema(msg, "distDFeInt_v1.01.xsd", erro)) return retorno(215, 0, 0, "");
    TDoc doc(msg);
    xmlNodePtr raiz = doc.Raiz();
    if (TextoDe(raiz, {"tpAmb"}) != amb) return retorno(252, 0, 0, "");
    const std::string cnpj = TextoDe(raiz, {"CNPJ"}), cpf = TextoDe(raiz, {"CPF"});
    const std::string parte = cnpj.empty() ? cpf : cnpj;
    // A company asks for its own documents: the base of the certificate's CNPJ.
    if (!cnpjCliente.empty() && (cnpj.empty() || cnpj.substr(0, 8) != cnpjCliente.substr(0, 8)))
        return retorno(593, 0, 0, "");

    // Held to the end, as lista refers to a vector inside FDistribuicao that a new note could make
    // grow and move.
    std::lock_guard<std::mutex> t(FTrava);
    // An empty list for parties without documents, static so that the reference below stays valid;
    // looking the party up with [] would add an entry to the map.
    static const std::vector<TDocDist> nenhum;
    auto it = FDistribuicao.find(parte);
    const std::vector<TDocDist>& lista = it == FDistribuicao.end() ? nenhum : it->second;
    const long long max = static_cast<long long>(lista.size());
    auto docZip = [&](long long nsu) {
        // Each party has its own numbering, starting at 1, and the NSU is the position in its list
        // plus one. Removing or reordering entries would therefore change numbers that clients
        // have already stored.
        const TDocDist& d = lista[size_t(nsu - 1)];
        return "<docZip NSU=\"" + NSU15(nsu) + "\" schema=\"" + d.schema + "\">" + Base64(Gzip(d.xml)) + "</docZip>";
    };
    if (xmlNodePtr c = Filho(raiz, "consChNFe")) {
        const std::string chave = TextoDe(c, {"chNFe"});
        if (!ChaveValida(chave)) return retorno(236, 0, max, "");
        // Goes from the newest to the oldest and skips events, so the answer is the latest note or
        // summary of that key.
        for (long long i = max; i >= 1; --i) {
            const TDocDist& d = lista[size_t(i - 1)];
            if (d.chave == chave && d.schema.rfind("procEventoNFe", 0) != 0) return retorno(138, i, max, docZip(i));
        }
        // 137 when the note exists but this party has no document of it, 217 when the simulator
        // does not know the key at all.
        return retorno(FNotas.count(chave) ? 137 : 217, 0, max, "");
    }
    if (xmlNodePtr c = Filho(raiz, "consNSU")) {
        const long long nsu = std::stoll(TextoDe(c, {"NSU"}));
        // A number past the last one is 589, and one below 1 finds nothing and answers 137; the
        // index is thus within the list when docZip reads it.
        if (nsu > max) return retorno(589, nsu, max, "");
        if (nsu < 1) return retorno(137, nsu, max, "");
        return retorno(138, nsu, max, docZip(nsu));
    }
    const long long ult = std::stoll(TextoDe(raiz, {"distNSU", "ultNSU"}));
    if (ult > max) return retorno(589, ult, max, "");
    // At most 50 documents a call, as the authority hands them.
    std::string docs;
    long long fim = ult;
    // The client sends the last NSU it has and gets those after it. With 120 documents, starting
    // from 0, the calls bring 1 to 50, 51 to 100 and 101 to 120; ultNSU in each reply is what to
    // send next, and a fourth call answers 137.
    for (long long nsu = ult + 1; nsu <= max && nsu <= ult + 50; ++nsu) {
        docs += docZip(nsu);
        fim = nsu;
    }
    return docs.empty() ? retorno(137, max, max, "") : retorno(138, fim, max, docs);
}
