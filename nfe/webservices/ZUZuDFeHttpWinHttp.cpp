/*
 * Carries one HTTPS exchange over libcurl and translates its outcome into WinHTTP error numbers.
 * Execute clears the previous state, gathers certificate, key and time limit in a TContextoTroca
 * on its stack, and passes that struct to the libcurl callbacks. During curl_easy_perform the
 * callbacks install the client certificate, collect body and headers, and stop a silent or aborted
 * transfer. Afterwards CodigoWinHttp weighs what the callbacks recorded against libcurl's own
 * result. Execute stores the number and throws, and GetLastErrorDesc later turns the stored number
 * and text into a message.
 */
#include "nfe/webservices/ZUZuDFeHttpWinHttp.h"

#include "nfe/webservices/ZUZuDFeWinCrypt.h"

#include <cerrno>
#include <chrono>
#include <curl/curl.h>
#include <mutex>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

namespace {

// These values are read outside this class as WinHTTP numbers, so they must not be renumbered.
// 12005 and 12006 have no entry in TextoErroWinHttp and are described with libcurl's words
// instead.
constexpr int ERRO_TIMEOUT = 12002;
constexpr int ERRO_URL_INVALIDA = 12005;
constexpr int ERRO_PROTOCOLO = 12006;
constexpr int ERRO_NOME = 12007;
constexpr int ERRO_CONEXAO = 12029;
constexpr int ERRO_ENCERRADA = 12030;
constexpr int ERRO_REDEFINIDA = 12031;
constexpr int ERRO_RAIZ = 12045;
constexpr int ERRO_CANAL = 12157;
constexpr int ERRO_CERT_SERVIDOR = 12175;
constexpr int ERRO_SEM_CHAVE = 12185;
constexpr int ERRO_CHAVE = 12186;

// An empty result means that the number has no text here, which makes DescricaoErroWinHttp use its
// alternative.
const char* TextoErroWinHttp(int codigo)
{
    switch (codigo) {
    case 12002: return "TimeOut de Requisição";
    case 12007: return "O nome do servidor não pode ser resolvido";
    case 12029: return "Conexão com o Servidor falhou";
    case 12030:
        return "A conexão com o servidor foi redefinida ou encerrada, ou um protocolo SSL incompatível foi encontrado";
    case 12031: return "A conexão com o servidor foi redefinida";
    case 12045: return "Certificado raiz não é confiável pelo provedor de confiança";
    case 12057: return "Revogação do Certificado não pode ser verificada porque o servidor de revogação está offline";
    case 12157: return "Erro relacionado ao Canal Seguro";
    case 12175:
        return "Um ou mais erros foram encontrados no certificado Secure Sockets Layer (SSL) enviado pelo servidor";
    case 12185:
        return "O contexto para o certificado de cliente SSL não tem uma chave privada associada a ele. O "
               "certificado de cliente pode ter sido importado para o computador sem a chave privada";
    case 12186: return "Falha ao obter a Chave Privada do Certificado para comunicação segura";
    default: return "";
    }
}

// The global set-up must be finished before the first easy handle is made. call_once makes threads
// that arrive together wait for that single run.
void IniciarCurl()
{
    static std::once_flag uma;
    std::call_once(uma, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// What the TLS context of one exchange needs from the facade.
struct TContextoTroca {
    // Both pointers are borrowed: the struct has no destructor that frees them, so they must stay
    // valid until the transfer ends.
    X509* cert = nullptr;
    EVP_PKEY* chave = nullptr;
    int erroCliente = 0;  // WinHTTP number when the client side could not be set up
    std::chrono::steady_clock::time_point ultimoMovimento;
    // Byte totals at the last movement. Progresso compares the new totals with them to tell a
    // living transfer from a silent one.
    curl_off_t baixados = 0, enviados = 0;
    long limiteMs = 0;
    // Set only for a time-out. An abort also returns 1 from Progresso, so libcurl's result alone
    // cannot tell the two apart.
    bool estourou = false;
    const bool* abortar = nullptr;
};

// libcurl calls this with the new TLS context before the handshake. Without a certificate the
// exchange goes on with no client identity; any failure is noted in erroCliente, because the
// returned CURLcode cannot say which WinHTTP number applies.
CURLcode ConfigurarSSL(CURL*, void* sslctx, void* userdata)
{
    auto* ctx = static_cast<SSL_CTX*>(sslctx);
    auto* t = static_cast<TContextoTroca*>(userdata);
    if (!t->cert) return CURLE_OK;
    if (!t->chave) {
        t->erroCliente = ERRO_SEM_CHAVE;
        return CURLE_SSL_CERTPROBLEM;
    }
    if (SSL_CTX_use_certificate(ctx, t->cert) != 1 || SSL_CTX_use_PrivateKey(ctx, t->chave) != 1 ||
        SSL_CTX_check_private_key(ctx) != 1) {
        // OpenSSL's error queue belongs to the thread, so entries left here could be taken for the
        // failure of a later call.
        ERR_clear_error();
        t->erroCliente = ERRO_CHAVE;
        return CURLE_SSL_CERTPROBLEM;
    }
    return CURLE_OK;
}

// Bounds the wait for each step: the time-out runs from the last byte that
// moved, so a slow but living reply is not cut, a silent one is.
int Progresso(void* userdata, curl_off_t, curl_off_t baixados, curl_off_t, curl_off_t enviados)
{
    auto* t = static_cast<TContextoTroca*>(userdata);
    const auto agora = std::chrono::steady_clock::now();
    // The abort comes before the movement test, so that it also stops a transfer whose bytes are
    // still flowing.
    if (t->abortar && *t->abortar) return 1;
    if (baixados != t->baixados || enviados != t->enviados) {
        t->baixados = baixados;
        t->enviados = enviados;
        t->ultimoMovimento = agora;
        return 0;
    }
    // With a limit of 5000 and the last byte at 6 s, the first call at 11 s or later ends the
    // transfer. A limit of 0 switches this test off.
    if (t->limiteMs > 0 &&
        std::chrono::duration_cast<std::chrono::milliseconds>(agora - t->ultimoMovimento).count() >= t->limiteMs) {
        t->estourou = true;
        return 1;
    }
    return 0;
}

// The body arrives in pieces, hence the append. Returning anything but the full size would make
// libcurl fail the transfer with a write error.
size_t GuardarCorpo(char* dados, size_t tam, size_t n, void* userdata)
{
    static_cast<std::string*>(userdata)->append(dados, tam * n);
    return tam * n;
}

size_t GuardarCabecalho(char* dados, size_t tam, size_t n, void* userdata)
{
    std::string linha(dados, tam * n);
    while (!linha.empty() && (linha.back() == '\r' || linha.back() == '\n')) linha.pop_back();
    auto* lista = static_cast<std::vector<std::string>*>(userdata);
    // A new status line (after a 100 Continue) starts the reply's headers anew.
    if (linha.compare(0, 5, "HTTP/") == 0) lista->clear();
    // The blank line that closes the headers is empty once its line break is stripped, and is not
    // kept.
    if (!linha.empty()) lista->push_back(linha);
    return tam * n;
}

// Separates a chain that reaches no trusted issuer (12045) from other certificate faults, such as
// an expired certificate, which become 12175.
bool RaizNaoConfiavel(long verificacao)
{
    switch (verificacao) {
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
    case X509_V_ERR_CERT_UNTRUSTED: return true;
    default: return false;
    }
}

// What the callbacks recorded goes before libcurl's result. A missing key surfaces as
// CURLE_SSL_CERTPROBLEM, which alone would give 12186 instead of 12185, and a silent server
// surfaces as CURLE_ABORTED_BY_CALLBACK, which alone would give 12030 instead of 12002.
int CodigoWinHttp(CURLcode r, long erroOS, long verificacao, const TContextoTroca& t)
{
    if (t.erroCliente) return t.erroCliente;
    if (t.estourou) return ERRO_TIMEOUT;
    switch (r) {
    case CURLE_OPERATION_TIMEDOUT: return ERRO_TIMEOUT;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return ERRO_NOME;
    case CURLE_COULDNT_CONNECT: return ERRO_CONEXAO;
    case CURLE_URL_MALFORMAT: return ERRO_URL_INVALIDA;
    case CURLE_UNSUPPORTED_PROTOCOL: return ERRO_PROTOCOLO;
    case CURLE_PEER_FAILED_VERIFICATION: return RaizNaoConfiavel(verificacao) ? ERRO_RAIZ : ERRO_CERT_SERVIDOR;
    case CURLE_SSL_CERTPROBLEM: return ERRO_CHAVE;
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_CIPHER:
    case CURLE_USE_SSL_FAILED: return ERRO_CANAL;
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR: return erroOS == ECONNRESET ? ERRO_REDEFINIDA : ERRO_ENCERRADA;
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_ABORTED_BY_CALLBACK: return ERRO_ENCERRADA;
    default: return ERRO_ENCERRADA;
    }
}

// Frees handle and header list on every way out of Execute, including its throws. libcurl does not
// copy the list, so it has to live until the transfer is over.
struct TCurl {
    CURL* h = curl_easy_init();
    curl_slist* cabecalhos = nullptr;
    ~TCurl()
    {
        if (cabecalhos) curl_slist_free_all(cabecalhos);
        if (h) curl_easy_cleanup(h);
    }
};

// A named version is both floor and ceiling: LT_TLSv1_2 never negotiates 1.3. The default sets
// only the floor, so newer versions may be agreed.
long VersaoTLS(TSSLType t)
{
    switch (t) {
    // libcurl takes the lowest and the highest version in one value.
    case LT_TLSv1: return long{CURL_SSLVERSION_TLSv1_0} | long{CURL_SSLVERSION_MAX_TLSv1_0};
    case LT_TLSv1_1: return long{CURL_SSLVERSION_TLSv1_1} | long{CURL_SSLVERSION_MAX_TLSv1_1};
    case LT_TLSv1_2: return long{CURL_SSLVERSION_TLSv1_2} | long{CURL_SSLVERSION_MAX_TLSv1_2};
    case LT_TLSv1_3: return long{CURL_SSLVERSION_TLSv1_3} | long{CURL_SSLVERSION_MAX_TLSv1_3};
    default: return CURL_SSLVERSION_TLSv1_2;  // never below TLS 1.2 unless asked for by name
    }
}

}  // namespace

// For example, 12002 gives "Erro: 12002 - TimeOut de Requisição", while 12005 takes the text after
// the dash from AAlternativo.
std::string DescricaoErroWinHttp(int ACodigo, const std::string& AAlternativo)
{
    std::string texto = TextoErroWinHttp(ACodigo);
    if (texto.empty()) texto = AAlternativo;
    if (ACodigo == 0) return texto.empty() ? std::string() : "Erro: " + texto;
    return "Erro: " + std::to_string(ACodigo) + " - " + texto;
}

void TDFeHttpWinHttp::ConfigConnection()
{
    TDFeSSLHttpClass::ConfigConnection();
    HeaderResp.clear();
    FErroTransporte.clear();
    // An abort meant for the previous exchange must not stop the next one. An Abortar call made
    // before Execute is therefore forgotten.
    FAbortar = false;
}

std::string TDFeHttpWinHttp::GetLastErrorDesc()
{
    if (InternalErrorCode == 0 && FErroTransporte.empty()) return {};
    return DescricaoErroWinHttp(InternalErrorCode, FErroTransporte);
}

void TDFeHttpWinHttp::Execute()
{
    ConfigConnection();
    IniciarCurl();
    TCurl c;
    if (!c.h) {
        InternalErrorCode = ERRO_CANAL;
        throw EZUZuDFeException("Falha ao iniciar o cliente HTTP");
    }

    TContextoTroca troca;
    troca.abortar = &FAbortar;
    // Zero or a negative time-out becomes 0, which skips both the connection limit below and the
    // silence test in Progresso.
    troca.limiteMs = FpDFeSSL.TimeOut > 0 ? FpDFeSSL.TimeOut : 0;
    troca.ultimoMovimento = std::chrono::steady_clock::now();
    if (FpDFeSSL.UseCertificateHTTP && FpDFeSSL.SSLCryptLib() != cryNone) {
        troca.cert = static_cast<X509*>(FpDFeSSL.CertContextWinApi());
        // Only a TDFeWinCrypt yields the private key. With any other crypt class a certificate
        // ends in the 12185 failure below, before anything is sent.
        if (auto* wc = dynamic_cast<TDFeWinCrypt*>(&FpDFeSSL.SSLCryptClass())) troca.chave = wc->ChavePrivada();
        if (troca.cert && !troca.chave) {
            InternalErrorCode = ERRO_SEM_CHAVE;
            throw EZUZuDFeException("Certificado sem chave privada");
        }
    }

    CURL* h = c.h;
    curl_easy_setopt(h, CURLOPT_URL, URL.c_str());
    // Keeps libcurl from using signals for its time-outs, which would disturb a program with
    // several threads.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    // TLS only: the exchange carries the company certificate and fiscal data.
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(h, CURLOPT_SSLVERSION, VersaoTLS(FpDFeSSL.SSLType));
    if (!FpDFeSSL.ArquivoCA.empty()) {
        curl_easy_setopt(h, CURLOPT_CAINFO, FpDFeSSL.ArquivoCA.c_str());
        // Clears the default certificate directory, whose authorities would otherwise be accepted
        // beside those of ArquivoCA.
        curl_easy_setopt(h, CURLOPT_CAPATH, nullptr);
    }
    // A fresh context per exchange, so that the certificate of this facade
    // is the one offered.
    curl_easy_setopt(h, CURLOPT_SSL_SESSIONID_CACHE, 0L);
    curl_easy_setopt(h, CURLOPT_SSL_CTX_FUNCTION, &ConfigurarSSL);
    curl_easy_setopt(h, CURLOPT_SSL_CTX_DATA, &troca);
    if (troca.limiteMs > 0) curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, troca.limiteMs);
    // Progress calls are off by default; without this line neither the silence limit nor Abortar
    // would take effect.
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &Progresso);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &troca);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &GuardarCorpo);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &DataResp);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &GuardarCabecalho);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &HeaderResp);

    std::string proxy;
    if (!FpDFeSSL.ProxyHost.empty()) {
        proxy = FpDFeSSL.ProxyHost + (FpDFeSSL.ProxyPort.empty() ? "" : ":" + FpDFeSSL.ProxyPort);
        curl_easy_setopt(h, CURLOPT_PROXY, proxy.c_str());
        if (!FpDFeSSL.ProxyUser.empty()) {
            curl_easy_setopt(h, CURLOPT_PROXYUSERNAME, FpDFeSSL.ProxyUser.c_str());
            curl_easy_setopt(h, CURLOPT_PROXYPASSWORD, FpDFeSSL.ProxyPass.c_str());
        }
    } else {
        curl_easy_setopt(h, CURLOPT_PROXY, "");  // the environment's proxy variables are not the settings
    }

    // "GET" wins even when DataReq has content. An empty Method is decided by the body: POST with
    // one, GET without.
    const bool post = !(Method == "GET" || (Method.empty() && DataReq.empty()));
    if (post) {
        curl_easy_setopt(h, CURLOPT_POST, 1L);
        // libcurl keeps this pointer without copying, so DataReq must not change during the
        // transfer. The explicit size lets the body contain zero bytes.
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, DataReq.data());
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(DataReq.size()));
        // The client adds its own charset to the type, as the platform's does
        // (the default type already carries one, so it appears twice).
        if (!MimeType.empty())
            c.cabecalhos = curl_slist_append(c.cabecalhos, ("Content-Type: " + MimeType + "; charset=utf-8").c_str());
    } else {
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    }
    c.cabecalhos = curl_slist_append(c.cabecalhos, "Accept-Charset: utf-8");
    if (!SoapAction.empty())
        c.cabecalhos = curl_slist_append(c.cabecalhos, ("SOAPAction: \"" + SoapAction + "\"").c_str());
    for (const std::string& linha : HeaderReq) c.cabecalhos = curl_slist_append(c.cabecalhos, linha.c_str());
    // A header name without a value removes the header. libcurl would otherwise announce larger
    // bodies with Expect: 100-continue and wait for the server's answer.
    c.cabecalhos = curl_slist_append(c.cabecalhos, "Expect:");
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, c.cabecalhos);

    char erro[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, erro);
    const CURLcode r = curl_easy_perform(h);

    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    HTTPResultCode = int(status);
    // An HTTP error status is not a transport failure: a reply with 500 returns here normally, and
    // the caller must look at HTTPResultCode.
    if (r == CURLE_OK) return;

    long erroOS = 0, verificacao = 0;
    curl_easy_getinfo(h, CURLINFO_OS_ERRNO, &erroOS);
    curl_easy_getinfo(h, CURLINFO_SSL_VERIFYRESULT, &verificacao);
    InternalErrorCode = CodigoWinHttp(r, erroOS, verificacao, troca);
    // The buffer holds the detailed message; when libcurl left it empty, the general text for the
    // result code is used.
    FErroTransporte = erro[0] ? erro : curl_easy_strerror(r);
    // What came before the failure is a partial reply, not a status.
    if (InternalErrorCode == ERRO_TIMEOUT && DataResp.empty()) HTTPResultCode = 0;
    throw EZUZuDFeException(FErroTransporte);
}
