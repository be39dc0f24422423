/*
 * Loads a certificate and its private key with OpenSSL and uses them to hash, sign and verify. The
 * source is either PFX data or a folder of PEM files that plays the part of a certificate store,
 * searched by serial number. Both loaders put their result in FpCertContext and FpChave, which
 * CalcHash, ValidarHash and GetCertPFXData then use and DescarregarCertificado releases.
 * GetCertContextInfo turns a certificate into the descriptive record used for the loaded one and
 * for the store listing. Folder overrides and the certificate chooser are process-wide, shared by
 * all instances.
 */
#include "nfe/webservices/ZUZuDFeWinCrypt.h"

#include "platform/uBase64Codec.h"
#include "platform/uFiles.h"
#include "platform/uSysUtils.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <map>
#include <mutex>
#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/provider.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace {

// Created on first use, so it is ready even when called during static initialisation. Access to
// the map takes no lock.
std::map<TSSLStoreLocation, std::string>& PastasDefinidas()
{
    static std::map<TSSLStoreLocation, std::string> pastas;
    return pastas;
}

// Holds a borrowed pointer that is never deleted here: the registered object must stay alive until
// another one, or null, is registered.
IDFeSelecaoCertificado*& SelecaoAtual()
{
    static IDFeSelecaoCertificado* s = nullptr;
    return s;
}

// Old PFX files (RC2/3DES with SHA-1 MACs) need the legacy provider; the
// default provider must then be loaded by name too.
void CarregarProvedores()
{
    static std::once_flag uma;
    std::call_once(uma, [] {
        static OSSL_PROVIDER* legado = OSSL_PROVIDER_load(nullptr, "legacy");
        static OSSL_PROVIDER* padrao = OSSL_PROVIDER_load(nullptr, "default");
        (void)legado;
        (void)padrao;
        // The legacy module may not be installed. Its load error is dropped so that CodigoErro
        // does not report it later for an unrelated failure.
        ERR_clear_error();
    });
}

// Returns the newest queued OpenSSL error as eight hex digits and empties the queue, so a second
// call gives "00000000".
std::string CodigoErro()
{
    const unsigned long e = ERR_peek_last_error();
    ERR_clear_error();
    return IntToHex(e & 0xFFFFFFFFul, 8);
}

std::string Hex(const unsigned char* p, size_t n)
{
    static const char* d = "0123456789ABCDEF";
    std::string r;
    for (size_t i = 0; i < n; ++i) {
        r += d[p[i] >> 4];
        r += d[p[i] & 15];
    }
    return r;
}

// Owns a memory BIO for one scope. The constructor that takes data does not copy it, so the string
// must outlive the object.
struct BioMem {
    BIO* b;
    explicit BioMem(const std::string& dados) : b(BIO_new_mem_buf(dados.data(), int(dados.size()))) {}
    BioMem() : b(BIO_new(BIO_s_mem())) {}
    ~BioMem() { BIO_free(b); }
    std::string Texto() const
    {
        char* p = nullptr;
        // The pointer refers to the BIO's own buffer, so the text is copied out before the
        // destructor frees it.
        const long n = BIO_get_mem_data(b, &p);
        return std::string(p, size_t(n));
    }
};

// The integer's content bytes as DER writes them (a leading zero byte kept
// when the top bit is set), most significant first.
std::string SerialNumber(X509* cert)
{
    if (!cert) return {};
    const ASN1_INTEGER* sn = X509_get0_serialNumber(cert);
    unsigned char* der = nullptr;
    const int n = i2d_ASN1_INTEGER(const_cast<ASN1_INTEGER*>(sn), &der);
    // Two bytes hold only the tag and the length, so a result this short, or a negative error
    // value, carries no serial number.
    if (n <= 2) {
        OPENSSL_free(der);
        return {};
    }
    size_t ini = 2;
    // Skips tag and length. For 02 03 00 9A 4F the content starts at 2 and gives "009A4F"; a first
    // length byte of 81 means one more length byte follows, so the content starts at 3.
    if (der[1] & 0x80) ini += der[1] & 0x7F;
    const std::string r = ini < size_t(n) ? Hex(der + ini, size_t(n) - ini) : std::string();
    OPENSSL_free(der);
    return Trim(r);
}

// Writes the most specific field first with short field names, such as "CN=TESTE, O=X, C=BR".
// Removing ESC_MSB keeps accented letters as UTF-8 instead of backslash escapes.
std::string NomeX500(const X509_NAME* nome)
{
    BioMem bio;
    const unsigned long flags =
        (ASN1_STRFLGS_RFC2253 & ~ASN1_STRFLGS_ESC_MSB) | XN_FLAG_SEP_CPLUS_SPC | XN_FLAG_DN_REV | XN_FLAG_FN_SN;
    X509_NAME_print_ex(bio.b, nome, 0, flags);
    return bio.Texto();
}

// Converts a certificate time to the machine's time zone; a missing or unreadable time gives 0.
// timegm is needed because the parsed fields are in UTC and mktime would take them as local.
TDateTime DataLocal(const ASN1_TIME* t)
{
    std::tm tm{};
    if (!t || ASN1_TIME_to_tm(t, &tm) != 1) return 0;
    const std::time_t utc = timegm(&tm);
    std::tm local{};
    localtime_r(&utc, &local);
    return EncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                          local.tm_sec, 0);
}

// The value of an other-name entry, read up to its first zero byte, trimmed.
std::string ValorOtherName(const OTHERNAME* on)
{
    const ASN1_TYPE* v = on->value;
    if (!v) return {};
    const ASN1_STRING* s = nullptr;
    // Only these types are read, all through the same string member; a value of another type
    // counts as absent.
    switch (v->type) {
    case V_ASN1_OCTET_STRING:
    case V_ASN1_PRINTABLESTRING:
    case V_ASN1_UTF8STRING:
    case V_ASN1_IA5STRING:
    case V_ASN1_T61STRING: s = v->value.asn1_string; break;
    default: return {};
    }
    std::string r(reinterpret_cast<const char*>(ASN1_STRING_get0_data(s)), size_t(ASN1_STRING_length(s)));
    const size_t zero = r.find('\0');
    if (zero != std::string::npos) r.resize(zero);
    return Trim(r);
}

// Looks for the ICP-Brasil identifiers in the subject alternative name: 2.16.76.1.3.3 holds a
// company's CNPJ, 2.16.76.1.3.1 the data of a person. The first non-empty value of each is kept,
// and the CNPJ wins if both exist.
std::string GetTaxIDFromExtensions(X509* cert)
{
    GENERAL_NAMES* nomes = static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(cert, NID_subject_alt_name, nullptr, nullptr));
    if (!nomes) return {};
    std::string cnpj, pf;
    for (int i = 0; i < sk_GENERAL_NAME_num(nomes); ++i) {
        const GENERAL_NAME* gn = sk_GENERAL_NAME_value(nomes, i);
        if (gn->type != GEN_OTHERNAME) continue;
        char oid[80];
        OBJ_obj2txt(oid, sizeof oid, gn->d.otherName->type_id, 1);
        const std::string nome = oid;
        if (nome == "2.16.76.1.3.3" && cnpj.empty()) cnpj = ValorOtherName(gn->d.otherName).substr(0, 14);
        else if (nome == "2.16.76.1.3.1" && pf.empty())
            pf = ValorOtherName(gn->d.otherName);
    }
    GENERAL_NAMES_free(nomes);
    if (!cnpj.empty()) return cnpj;
    // The personal field starts with an eight-digit birth date followed by the eleven-digit CPF:
    // "0101198011122233344..." gives "11122233344". A value of eight characters or fewer has no
    // CPF and gives an empty text.
    return pf.size() > 8 ? pf.substr(8, 11) : std::string();
}

std::string DER(X509* cert)
{
    // With a null pointer i2d_X509 allocates the buffer itself, so it has to be released with
    // OPENSSL_free after the copy.
    unsigned char* der = nullptr;
    const int n = i2d_X509(cert, &der);
    if (n <= 0) return {};
    std::string r(reinterpret_cast<char*>(der), size_t(n));
    OPENSSL_free(der);
    return r;
}

const EVP_MD* Algoritmo(TSSLDgst d, const std::string& classe)
{
    switch (d) {
    case dgstMD4: return EVP_md4();
    case dgstMD5: return EVP_md5();
    case dgstSHA:
    case dgstSHA1: return EVP_sha1();
    case dgstSHA256: return EVP_sha256();
    case dgstSHA512: return EVP_sha512();
    default:
        // MD2 is gone from OpenSSL 3 and RIPEMD-160 was never offered.
        throw EZUZuDFeException("Digest " + SSLDgstToStr(d) + " não suportado em " + classe);
    }
}

// Hands OpenSSL the configured password, cut to the buffer size and without a terminator, since
// the returned length is what counts. Supplying a callback also stops OpenSSL from asking for the
// password on the terminal.
int SenhaCallback(char* buf, int size, int, void* u)
{
    const std::string& s = *static_cast<const std::string*>(u);
    const int n = std::min<int>(size, int(s.size()));
    std::copy_n(s.data(), n, buf);
    return n;
}

}  // namespace

// The certificate files of a store's folder, in name order; a store that
// does not exist is refused as the system store refuses it.
static std::vector<TFileEntry> ArquivosDoStore(const std::string& pasta, const std::string& storeName,
                                               TSSLStoreLocation location)
{
    if (!DirectoryExists(pasta))
        throw EZUZuDFeException("TDFeWinCrypt. Erro ao abrir StoreName: " + storeName +
                                " Location: " + std::to_string(int(location)));
    auto arquivos = ListFolder(pasta, "*.pem");
    // A fixed order makes the result repeatable when two files hold the same serial number: the
    // first by name is used.
    std::sort(arquivos.begin(), arquivos.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    return arquivos;
}

void DefinirPastaCertificados(TSSLStoreLocation ALocation, const std::string& APasta)
{
    // An empty folder removes the override, and PastaCertificados goes back to its defaults.
    if (APasta.empty()) PastasDefinidas().erase(ALocation);
    else
        PastasDefinidas()[ALocation] = APasta;
}

// The first match wins: the folder set in code, the environment variable, then the default for the
// location. The variable applies to every location without an override. The store name is added as
// a subfolder, so base "/srv/c" and store "MY" give "/srv/c/MY/".
std::string PastaCertificados(TSSLStoreLocation ALocation, const std::string& AStoreName)
{
    std::string base;
    const auto it = PastasDefinidas().find(ALocation);
    if (it != PastasDefinidas().end()) base = it->second;
    else if (const char* env = std::getenv("KIVO_CERT_STORE"); env && *env)
        base = env;
    else if (ALocation == slLocalMachine)
        base = "/etc/kivosat/certificados";
    else if (const char* home = std::getenv("HOME"); home && *home)
        base = std::string(home) + "/.kivosat/certificados";
    else
        base = ProgramFolder() + "certificados";
    return IncludeTrailingPathDelimiter(IncludeTrailingPathDelimiter(base) + AStoreName);
}

void DefinirSelecaoCertificado(IDFeSelecaoCertificado* ASelecao) { SelecaoAtual() = ASelecao; }

void GetCertContextInfo(TDadosCertificado& ADados, X509* ACert)
{
    ADados.Clear();
    // Keys live in software here: every certificate is A1.
    ADados.Tipo = tpcA1;
    ADados.NumeroSerie = SerialNumber(ACert);
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    // The thumbprint is the SHA-1 of the whole encoded certificate, written as 40 hex digits.
    X509_digest(ACert, EVP_sha1(), md, &n);
    ADados.ThumbPrint = Hex(md, n);
    ADados.SetSubjectName(NomeX500(X509_get_subject_name(ACert)));
    // The extensions are consulted only when setting the subject name has left CNPJ empty, so this
    // line must stay after SetSubjectName.
    if (ADados.CNPJ.empty()) ADados.CNPJ = GetTaxIDFromExtensions(ACert);
    ADados.DataVenc = DataLocal(X509_get0_notAfter(ACert));
    ADados.DataInicioValidade = DataLocal(X509_get0_notBefore(ACert));
    ADados.SetIssuerName(NomeX500(X509_get_issuer_name(ACert)));
    ADados.DERBase64 = EncodeBase64(DER(ACert));
}

TDFeWinCrypt::TDFeWinCrypt(TDFeSSL& ADFeSSL) : TDFeSSLCryptClass(ADFeSSL) { CarregarProvedores(); }

TDFeWinCrypt::~TDFeWinCrypt() { DescarregarCertificado(); }

// The pointer is borrowed: it becomes invalid once DescarregarCertificado runs.
void* TDFeWinCrypt::GetCertContextWinApi() { return FpCertContext; }

// Returns the certificate with its key as PFX bytes and caches them until the certificate is
// unloaded. Configured PFX data is returned unchanged; otherwise a new container is built from the
// loaded pair and protected with the configured password.
std::string TDFeWinCrypt::GetCertPFXData()
{
    if (!FpPFXData.empty()) return FpPFXData;
    CarregarCertificadoSeNecessario();
    if (!FpDFeSSL.DadosPFX().empty()) {
        FpPFXData = FpDFeSSL.DadosPFX();
        return FpPFXData;
    }
    if (!FpChave) throw EZUZuDFeExceptionNoPrivateKey("Certificado não permite Exportar Chave Privada.");
    const std::string senha = FpDFeSSL.Senha();
    // The export holds only the key and its own certificate: no friendly name and no CA chain are
    // passed. The zeros select the library's default algorithms and iteration counts.
    PKCS12* p12 = PKCS12_create(senha.c_str(), nullptr, FpChave, FpCertContext, nullptr, 0, 0, 0, 0, 0);
    if (!p12)
        throw EZUZuDFeException("ExportCertStoreToPFXData: Falha em \"PFXExportCertStoreEx\" Erro: " + CodigoErro());
    unsigned char* der = nullptr;
    const int n = i2d_PKCS12(p12, &der);
    PKCS12_free(p12);
    if (n <= 0)
        throw EZUZuDFeException("ExportCertStoreToPFXData: Falha em \"PFXExportCertStoreEx\" Erro: " + CodigoErro());
    FpPFXData.assign(reinterpret_cast<char*>(der), size_t(n));
    OPENSSL_free(der);
    return FpPFXData;
}

void TDFeWinCrypt::CarregarCertificadoDeDadosPFX()
{
    const std::string& dados = FpDFeSSL.DadosPFX();
    BioMem bio(dados);
    PKCS12* p12 = d2i_PKCS12_bio(bio.b, nullptr);
    if (!p12) {
        ERR_clear_error();
        throw EZUZuDFeException("PFXDataToCertContextWinApi: DadosPFX informado não são válidos");
    }
    const std::string senha = FpDFeSSL.Senha();
    // An empty password may have been applied as "no password" or as "".
    const char* pass = senha.c_str();
    // The password is checked against the MAC first, so a wrong one gets its own message instead
    // of a general import failure.
    if (PKCS12_mac_present(p12)) {
        if (!PKCS12_verify_mac(p12, pass, int(senha.size()))) {
            // A non-empty password gets one attempt. An empty one is tried as "" and then as null,
            // which PKCS#12 encodes differently; the form that worked must also go to
            // PKCS12_parse.
            if (!senha.empty() || !PKCS12_verify_mac(p12, nullptr, 0)) {
                PKCS12_free(p12);
                ERR_clear_error();
                throw EZUZuDFeException("PFXDataToCertContextWinApi: Senha informada está errada");
            }
            pass = nullptr;
        }
    }
    EVP_PKEY* chave = nullptr;
    X509* cert = nullptr;
    STACK_OF(X509)* ca = nullptr;
    const int ok = PKCS12_parse(p12, pass, &chave, &cert, &ca);
    PKCS12_free(p12);
    // The CA chain is not used, only the certificate and key are kept.
    sk_X509_pop_free(ca, X509_free);
    if (!ok)
        throw EZUZuDFeException("PFXDataToCertContextWinApi: Falha em \"PFXImportCertStore\" Erro: " + CodigoErro());
    // Parsing can succeed with just one of the two present. Both free functions accept null, so
    // whichever was returned is released.
    if (!chave || !cert) {
        EVP_PKEY_free(chave);
        X509_free(cert);
        throw EZUZuDFeException("PFXDataToCertContextWinApi: Falha ao localizar o Certificado com a Chave Privada.");
    }
    // Ownership passes to the object. Earlier values are not freed here, so any previous
    // certificate must be unloaded before loading.
    FpCertContext = cert;
    FpChave = chave;
}

// Reads the first certificate of a PEM file and, if asked, its private key. The caller owns
// whatever is returned and must test for null, because a file without readable content raises no
// error from the PEM parsing. Each read opens its own BIO from the start, so key and certificate
// may appear in either order.
void TDFeWinCrypt::LerArquivoDaPasta(const std::string& arquivo, X509*& cert, EVP_PKEY*& chave, bool comChave)
{
    cert = nullptr;
    chave = nullptr;
    const std::string conteudo = ReadFileBytes(arquivo);
    {
        BioMem bio(conteudo);
        cert = PEM_read_bio_X509(bio.b, nullptr, nullptr, nullptr);
    }
    if (cert && comChave) {
        BioMem bio(conteudo);
        std::string senha = FpDFeSSL.Senha();
        chave = PEM_read_bio_PrivateKey(bio.b, nullptr, SenhaCallback, &senha);
        // Overwrites the local password copy. The callback reads it through a pointer, so this
        // must wait until the key has been read.
        std::fill(senha.begin(), senha.end(), '\0');
    }
    ERR_clear_error();
}

void TDFeWinCrypt::CarregarCertificadoDeNumeroSerie()
{
    const std::string pasta = PastaCertificados(FpDFeSSL.StoreLocation, FpDFeSSL.StoreName);
    const std::string serie = FpDFeSSL.NumeroSerie();
    const auto arquivos = ArquivosDoStore(pasta, FpDFeSSL.StoreName, FpDFeSSL.StoreLocation);
    for (const auto& a : arquivos) {
        X509* cert = nullptr;
        EVP_PKEY* chave = nullptr;
        // The first pass reads certificates without keys, so the password is only used on the file
        // that matches.
        LerArquivoDaPasta(pasta + a.name, cert, chave, false);
        if (!cert) continue;
        // An exact text comparison: the configured serial must be upper-case hex with its leading
        // zeros, for example "009A4F" and not "9a4f".
        const bool achou = SerialNumber(cert) == serie;
        X509_free(cert);
        if (!achou) continue;
        LerArquivoDaPasta(pasta + a.name, cert, chave, true);
        // The key must be readable and belong to this certificate. If it is not, the search stops
        // with an error instead of trying the remaining files.
        if (!chave || X509_check_private_key(cert, chave) != 1) {
            X509_free(cert);
            EVP_PKEY_free(chave);
            ERR_clear_error();
            throw EZUZuDFeException("Certificado Série: \"" + serie +
                                    "\", sem Chave Privada legível (verifique a senha)");
        }
        FpCertContext = cert;
        FpChave = chave;
        return;
    }
    throw EZUZuDFeException("Certificado Série: \"" + serie + "\", não encontrado!");
}

void TDFeWinCrypt::LerInfoCertificadoCarregado()
{
    if (!FpCertContext) throw EZUZuDFeException("Certificado Digital não Carregado!");
    GetCertContextInfo(FDadosCertificado, FpCertContext);
    FCertificadoLido = true;
}

std::string TDFeWinCrypt::Versao() { return std::string("libcrypto ") + OpenSSL_version(OPENSSL_VERSION_STRING); }

// Returns raw bytes, not hex or Base64: a plain SHA-256 digest has 32 of them, and a signature
// made with a 2048-bit RSA key has 256.
std::string TDFeWinCrypt::CalcHash(const std::string& AStream, TSSLDgst Digest, bool Assina)
{
    // Resolved first, so an unsupported digest is refused before any certificate is loaded.
    const EVP_MD* md = Algoritmo(Digest, ClassName());
    if (Assina) {
        CarregarCertificadoSeNecessario();
        if (!FpChave) throw EZUZuDFeException("Certificado não pode ser carregado po MS CryptoAPI");
    }
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    std::string r;
    // Failures are noted here rather than thrown at once, so the context is freed in a single
    // place before the exception leaves.
    std::string falha;
    if (Assina) {
        size_t n = 0;
        if (EVP_DigestSignInit(ctx, nullptr, md, nullptr, FpChave) != 1) falha = "CryptCreateHash";
        else if (EVP_DigestSignUpdate(ctx, AStream.data(), AStream.size()) != 1)
            falha = "CryptHashData";
        else if (EVP_DigestSignFinal(ctx, nullptr, &n) != 1)
            falha = "CryptSignHash";
        else {
            // The first DigestSignFinal, with a null buffer, only asks for the maximum size; the
            // second writes the signature.
            r.resize(n);
            if (EVP_DigestSignFinal(ctx, reinterpret_cast<unsigned char*>(r.data()), &n) != 1) falha = "CryptSignHash";
            // The real signature can be shorter than that maximum, as with ECDSA keys, so the
            // string is cut to the length written.
            r.resize(n);
        }
    } else {
        unsigned char h[EVP_MAX_MD_SIZE];
        unsigned int n = 0;
        if (EVP_DigestInit_ex(ctx, md, nullptr) != 1) falha = "CryptCreateHash";
        else if (EVP_DigestUpdate(ctx, AStream.data(), AStream.size()) != 1)
            falha = "CryptHashData";
        else if (EVP_DigestFinal_ex(ctx, h, &n) != 1)
            falha = "CryptGetHashParam";
        else
            r.assign(reinterpret_cast<char*>(h), n);
    }
    EVP_MD_CTX_free(ctx);
    if (!falha.empty()) throw EZUZuDFeException(falha + " , erro: $" + CodigoErro());
    return r;
}

bool TDFeWinCrypt::ValidarHash(const std::string& AStream, TSSLDgst Digest, const std::string& Hash, bool Assinado)
{
    const EVP_MD* md = Algoritmo(Digest, ClassName());
    if (!Assinado) return Hash.find(CalcHash(AStream, Digest, false)) != std::string::npos;
    if (!FpCertContext) CarregarCertificado();
    // Verifying needs only the public half, so a certificate from CarregarCertificadoPublico is
    // enough. The key is borrowed from the certificate and must not be freed.
    EVP_PKEY* pub = X509_get0_pubkey(FpCertContext);
    if (!pub) throw EZUZuDFeException("CryptImportPublicKeyInfo , erro: $" + CodigoErro());
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    bool ok = false;
    // DigestVerifyFinal gives 1 only for a matching signature. A mismatch and a malformed
    // signature both come out as false, and the errors they queue are dropped below.
    if (EVP_DigestVerifyInit(ctx, nullptr, md, nullptr, pub) == 1 &&
        EVP_DigestVerifyUpdate(ctx, AStream.data(), AStream.size()) == 1)
        ok = EVP_DigestVerifyFinal(ctx, reinterpret_cast<const unsigned char*>(Hash.data()), Hash.size()) == 1;
    EVP_MD_CTX_free(ctx);
    ERR_clear_error();
    return ok;
}

// Pointers are set to null after release, so the destructor can call this again without freeing
// twice. The cached PFX bytes contain the private key and are overwritten before the string is
// cleared.
void TDFeWinCrypt::DescarregarCertificado()
{
    X509_free(FpCertContext);
    FpCertContext = nullptr;
    EVP_PKEY_free(FpChave);
    FpChave = nullptr;
    std::fill(FpPFXData.begin(), FpPFXData.end(), '\0');
    FpPFXData.clear();
    TDFeSSLCryptClass::DescarregarCertificado();
}

std::string TDFeWinCrypt::SelecionarCertificado()
{
    // The current certificate is dropped before the choice is made, so cancelling, or having no
    // chooser registered, leaves none loaded and returns an empty serial.
    DescarregarCertificado();
    LerCertificadosStore();
    std::string serie;
    if (IDFeSelecaoCertificado* s = SelecaoAtual())
        serie = s->Selecionar(FListaCertificados, "Selecione um Certificado",
                              "Selecione o Certificado que deseja utilizar:");
    DescarregarCertificado();
    if (!serie.empty()) {
        FpDFeSSL.SetNumeroSerie(serie);
        CarregarCertificado();
    }
    return serie;
}

// Lists the store from public data alone: keys are not read, and files without a certificate are
// skipped. Each certificate is freed once its details are in the list.
void TDFeWinCrypt::LerCertificadosStore()
{
    FListaCertificados.Clear();
    const std::string pasta = PastaCertificados(FpDFeSSL.StoreLocation, FpDFeSSL.StoreName);
    const auto arquivos = ArquivosDoStore(pasta, FpDFeSSL.StoreName, FpDFeSSL.StoreLocation);
    for (const auto& a : arquivos) {
        X509* cert = nullptr;
        EVP_PKEY* chave = nullptr;
        LerArquivoDaPasta(pasta + a.name, cert, chave, false);
        if (!cert) continue;
        GetCertContextInfo(FListaCertificados.New(), cert);
        X509_free(cert);
    }
}

// Loads a certificate without a private key, enough for ValidarHash to check signatures. Text that
// is not Base64 or not a certificate gives false rather than an exception, and by then the
// previous certificate has already been unloaded.
bool TDFeWinCrypt::CarregarCertificadoPublico(const std::string& DadosX509Base64)
{
    DescarregarCertificado();
    std::string der;
    try {
        der = DecodeBase64(DadosX509Base64);
    } catch (const Exception&) {
        return false;
    }
    // d2i_X509 moves the pointer it is given past the parsed data, so it gets a separate variable.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(der.data());
    X509* cert = d2i_X509(nullptr, &p, long(der.size()));
    if (!cert) {
        ERR_clear_error();
        return false;
    }
    FpCertContext = cert;
    GetCertContextInfo(FDadosCertificado, cert);
    return !FDadosCertificado.SubjectName().empty();
}
