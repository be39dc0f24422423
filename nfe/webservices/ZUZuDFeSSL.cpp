// This source is compiled on its own, not in a batch of its library: its file-scope helpers share their names with
// those of its neighbours.
#include "nfe/webservices/ZUZuDFeSSL.h"

#include "platform/uBase64Codec.h"
#include "platform/uDocumentValidators.h"
#include "platform/uFiles.h"
#include "platform/uSysUtils.h"

#include "nfe/webservices/ZUZuDFeHttpWinHttp.h"
#include "nfe/webservices/ZUZuDFeWinCrypt.h"
#include "nfe/webservices/ZUZuDFeXmlSignLibXml2.h"

#include <ctime>
#include <sys/stat.h>
#include <tuple>

namespace {

// Works on ASCII digits alone, so "12.345.678/0001-95" becomes "12345678000195" and a text without
// digits gives an empty string.
std::string SoNumeros(const std::string& s)
{
    std::string r;
    for (char c : s)
        if (c >= '0' && c <= '9') r += c;
    return r;
}

std::string HexUpper(const std::string& bytes)
{
    static const char* d = "0123456789ABCDEF";
    std::string r;
    r.reserve(bytes.size() * 2);
    // The loop variable is unsigned so that bytes from 0x80 up give table indexes 0 to 15. With a
    // signed char the shift could yield a negative index. Byte 0xAF gives 10 and 15, hence "AF".
    for (unsigned char c : bytes) {
        r += d[c >> 4];
        r += d[c & 15];
    }
    return r;
}

// The text from the first "<?" to the next "?>" of a text that declares UTF-8
// in its first 50 characters; empty otherwise.
std::string DeclaracaoUTF8(const std::string& xml)
{
    // Only this short prefix is lower-cased and searched, so "UTF-8" matches in either case and
    // the word "encoding" deeper in the document does not count. The returned declaration is cut
    // from the original text and keeps its case.
    const std::string inicio = LowerCase(xml.substr(0, 50));
    const size_t enc = inicio.find("encoding");
    if (enc == std::string::npos || inicio.find("utf-8", enc) == std::string::npos) return {};
    const size_t a = xml.find("<?");
    if (a == std::string::npos) return {};
    const size_t b = xml.find("?>", a);
    if (b == std::string::npos) return {};
    return xml.substr(a, b + 2 - a);
}

// Whether the file was written today or later (local time).
bool EscritoHoje(const std::string& arquivo)
{
    struct stat st {};
    // A file that is missing or cannot be examined counts as not written today.
    if (stat(arquivo.c_str(), &st) != 0) return false;
    std::time_t agora = std::time(nullptr);
    // localtime_r fills two separate structures; plain localtime may return the same static buffer
    // for both calls, which would make the two dates equal.
    std::tm a{}, f{};
    localtime_r(&agora, &a);
    localtime_r(&st.st_mtime, &f);
    // The tuples compare the year first and the day of the year second. A file of 31 December 2024
    // (124, 365) against 1 January 2025 (125, 0) is decided by the year and gives false, although
    // its day number is larger.
    return std::tie(f.tm_year, f.tm_yday) >= std::tie(a.tm_year, a.tm_yday);
}

}  // namespace

std::string SSLDgstToStr(TSSLDgst d)
{
    // Indexed directly by the enum value with no range check, so this table must keep the order
    // and length of TSSLDgst.
    static const char* nomes[] = {"dgstMD2", "dgstMD4",  "dgstMD5",    "dgstRMD160",
                                  "dgstSHA", "dgstSHA1", "dgstSHA256", "dgstSHA512"};
    return nomes[int(d)];
}

std::string StrCrypt(const std::string& AText, const std::string& AKey)
{
    // An empty key leaves the text unchanged; the return also keeps the modulo by AKey.size()
    // below from dividing by zero.
    if (AKey.empty()) return AText;
    // A running 16-bit state seeded from the key; XOR keeps it its own inverse.
    unsigned state = 0x5A3C;
    for (unsigned char c : AKey) state = (state * 31 + c) & 0xFFFF;
    std::string r = AText;
    for (size_t i = 0; i < r.size(); ++i) {
        // The state depends on the key and the position, not on the text, so a second run produces
        // the same masks and restores the input. With key "A" the seeding ends at 60805, the first
        // step gives 32929, and its high byte, 128, turns text byte 0x41 into 0xC1.
        state = (state * 52845 + 22719 + (unsigned char)AKey[i % AKey.size()]) & 0xFFFF;
        r[i] = char((unsigned char)r[i] ^ (state >> 8));
    }
    return r;
}

// ---------------------------------------------------------------- record

std::string RazaoSocialDoSubject(const std::string& subject)
{
    const size_t cn = subject.find("CN=");
    if (cn == std::string::npos) return {};
    const std::string resto = subject.substr(cn + 3);
    // The holder's name ends at the colon that precedes the document number, or at the next comma
    // if there is no colon. "CN=EMPRESA TESTE:12345678000195, O=X" gives "EMPRESA TESTE". With
    // neither mark, fim stays npos and substr takes the whole rest.
    size_t fim = resto.find(':');
    if (fim == std::string::npos) fim = resto.find(',');
    return resto.substr(0, fim);
}

std::string CNPJDoSubject(const std::string& subject)
{
    const size_t cn = subject.find("CN=");
    if (cn == std::string::npos) return {};
    const size_t dp = subject.find(':', cn);
    if (dp == std::string::npos) return {};
    // Fourteen characters fit a whole CNPJ. A CPF is shorter, so the slice runs into the next
    // field: "12345678909, O" is reduced to its 11 digits. The checks below then accept either
    // kind of number, and anything else yields an empty string.
    const std::string numero = SoNumeros(subject.substr(dp + 1, 14));
    if (CNPJError(numero).empty() || CPFError(numero).empty()) return numero;
    return {};
}

std::string CertificadoraDoIssuer(const std::string& issuer)
{
    const size_t cn = issuer.find("CN=");
    if (cn == std::string::npos) return {};
    const std::string resto = issuer.substr(cn + 3);
    // "CN=AC Exemplo RFB G5, O=X" gives "AC Exemplo", the blank before the mark being trimmed. The
    // search for "RFB" covers everything after "CN=", so a match in a later field wins over the
    // first comma.
    size_t fim = resto.find("RFB");
    if (fim == std::string::npos) fim = resto.find(',');
    return Trim(resto.substr(0, fim));
}

void TDadosCertificado::Clear()
{
    NumeroSerie.clear();
    // The name fields are emptied along with the values derived from them. The setters ignore an
    // unchanged name, so a name left here would stop a reload of the same certificate from filling
    // the derived fields again.
    FIssuerName.clear();
    Certificadora.clear();
    DataVenc = 0;
    FSubjectName.clear();
    RazaoSocial.clear();
    CNPJ.clear();
    Tipo = tpcDesconhecido;
    DERBase64.clear();
}

void TDadosCertificado::SetIssuerName(const std::string& v)
{
    if (v == FIssuerName) return;
    FIssuerName = v;
    Certificadora = CertificadoraDoIssuer(v);
}

void TDadosCertificado::SetSubjectName(const std::string& v)
{
    if (v == FSubjectName) return;
    FSubjectName = v;
    // Both derived fields follow the subject and are overwritten on each change, so a value
    // assigned to them by hand lasts only until a different subject is set.
    RazaoSocial = RazaoSocialDoSubject(v);
    CNPJ = CNPJDoSubject(v);
}

TDadosCertificado& TListaCertificados::New()
{
    // Each item has its own heap allocation, so the returned reference stays valid while the
    // vector grows. It ends with the list's Clear.
    FItens.push_back(std::make_unique<TDadosCertificado>());
    return *FItens.back();
}

// ---------------------------------------------------------- crypto base

TDFeSSLCryptClass::TDFeSSLCryptClass(TDFeSSL& ADFeSSL) : FpDFeSSL(ADFeSSL) {}
TDFeSSLCryptClass::~TDFeSSLCryptClass() = default;

void* TDFeSSLCryptClass::GetCertContextWinApi() { return nullptr; }
std::string TDFeSSLCryptClass::GetCertPFXData() { return FpDFeSSL.DadosPFX(); }

void TDFeSSLCryptClass::CarregarCertificadoDeArquivoPFX()
{
    const std::string arquivo = FpDFeSSL.ArquivoPFX();
    if (!FileExists(arquivo)) throw EZUZuDFeException("Arquivo: " + arquivo + " não encontrado");
    // SetDadosPFX also clears the path in the facade and unloads the current certificate. From
    // here on the bytes are the source, and a later reload uses them without reading the file
    // again.
    FpDFeSSL.SetDadosPFX(ReadFileBytes(arquivo));
    CarregarCertificadoDeDadosPFX();
}

void TDFeSSLCryptClass::CarregarCertificadoDeURLPFX()
{
    // Path and address are copied because SetDadosPFX, called below, empties both in the facade,
    // while this method still needs them for the download, its messages and the local file.
    const std::string arquivo = FpDFeSSL.ArquivoPFX();
    const std::string url = FpDFeSSL.URLPFX();
    std::string cnpjLocal;
    if (!arquivo.empty() && FileExists(arquivo)) {
        bool usarLocal = false;
        try {
            FpDFeSSL.SetDadosPFX(ReadFileBytes(arquivo));
            CarregarCertificadoDeDadosPFX();
            LerInfoCertificadoCarregado();
            cnpjLocal = FDadosCertificado.CNPJ;
            // Whole days are compared, and more than 15 must remain. A certificate that expires 16
            // days from today is good enough, while one with 15 days left leads to the next test.
            usarLocal = int(FDadosCertificado.DataVenc) - int(Now()) > 15;
        } catch (const Exception&) {
            // A local file that cannot be read or loaded is no error at this point; it only sends
            // the method on to the download.
            usarLocal = false;
        }
        // Limits downloads for a certificate near its expiry: a file already written today is
        // accepted as it is, provided a CNPJ could be read from it. An unreadable file leaves
        // cnpjLocal empty and is not accepted.
        if (!usarLocal && EscritoHoje(arquivo)) usarLocal = !cnpjLocal.empty();
        if (usarLocal) {
            FpDFeSSL.SetURLPFX(url);  // restored for the next load
            return;
        }
    }
    const bool usaCert = FpDFeSSL.UseCertificateHTTP;
    // This request fetches the certificate itself, so it runs with client certificate use switched
    // off. The previous value is put back on both the normal and the throwing path, so that a
    // failed download does not alter the caller's setting.
    FpDFeSSL.UseCertificateHTTP = false;
    std::string corpo;
    try {
        corpo = FpDFeSSL.HTTPGet(url);
    } catch (...) {
        FpDFeSSL.UseCertificateHTTP = usaCert;
        throw;
    }
    FpDFeSSL.UseCertificateHTTP = usaCert;
    const int codigo = FpDFeSSL.HTTPResultCode();
    // HTTPGet does not judge the status, so it is checked here. A transport that sent nothing
    // leaves the code at 0 and is refused as well.
    if (codigo < 200 || codigo > 202)
        throw EZUZuDFeException("Http erro " + std::to_string(codigo) + ", baixando Certificado de " + url);
    if (corpo.empty()) throw EZUZuDFeException("Certificado obtido de " + url + " é inválido");
    try {
        FpDFeSSL.SetDadosPFX(corpo);
        // SetDadosPFX returns early when the bytes equal those already held, as when the server
        // delivers the same file that was just read locally. This explicit call makes sure the
        // earlier certificate is unloaded in that case too.
        DescarregarCertificado();
        CarregarCertificadoDeDadosPFX();
        LerInfoCertificadoCarregado();
    } catch (const Exception&) {
        throw EZUZuDFeException("Certificado obtido de " + url + " é inválido");
    }
    // Runs before the local file is touched, so a certificate of another holder cannot replace it.
    // Without a CNPJ from a local file there is nothing to compare and the check is skipped.
    if (!cnpjLocal.empty() && cnpjLocal != FDadosCertificado.CNPJ)
        throw EZUZuDFeException("CNPJ do Certificado obtido de " + url + " é diferente do CNPJ atual");
    if (!arquivo.empty()) {
        DeleteFile(arquivo);
        WriteFileBytes(arquivo, corpo, 0600);
    }
}

void TDFeSSLCryptClass::CarregarCertificadoDeDadosPFX()
{
    // A loader that throws is the base behaviour: the file and URL loaders above end up here, so a
    // crypto part that overrides this method gains those two sources as well.
    throw EZUZuDFeException("\"CarregarCertificadoDeDadosPFX\" não implementado em: " + ClassName());
}

void TDFeSSLCryptClass::CarregarCertificadoDeNumeroSerie()
{
    throw EZUZuDFeException("\"CarregarCertificadoDeNumeroSerie\" não suportado em: " + ClassName());
}

void TDFeSSLCryptClass::LerInfoCertificadoCarregado() {}

void TDFeSSLCryptClass::Clear()
{
    FDadosCertificado.Clear();
    FListaCertificados.Clear();
}

std::string TDFeSSLCryptClass::Versao() { return {}; }

std::string TDFeSSLCryptClass::CalcHash(const std::string&, TSSLDgst, bool)
{
    throw EZUZuDFeException("\"CalcHash\" não suportado em: " + ClassName());
}

bool TDFeSSLCryptClass::ValidarHash(const std::string&, TSSLDgst, const std::string&, bool)
{
    throw EZUZuDFeException("\"ValidarHash\" não suportado em: " + ClassName());
}

void TDFeSSLCryptClass::DescarregarCertificado()
{
    // Clear empties the certificate data and the list but leaves the loaded flag alone; unloading
    // has to reset both, or CarregarCertificadoSeNecessario would skip the next load.
    Clear();
    FCertificadoLido = false;
}

std::string TDFeSSLCryptClass::SelecionarCertificado()
{
    throw EZUZuDFeException("\"SelecionarCertificado\" não suportado em: " + ClassName());
}

void TDFeSSLCryptClass::LerCertificadosStore()
{
    throw EZUZuDFeException("\"LerCertificadosStore\" não suportado em: " + ClassName());
}

bool TDFeSSLCryptClass::CarregarCertificadoPublico(const std::string&)
{
    throw EZUZuDFeException("\"CarregarCertificadoPublico\" não suportado em: " + ClassName());
}

void TDFeSSLCryptClass::CarregarCertificado()
{
    DescarregarCertificado();
    Clear();
    // The order matters because an address and a file path may be set together, the file then
    // acting as the local copy of the download. Testing the path first would bypass the address.
    // Raw bytes come next, and the serial number is used only when no other source is set.
    if (!FpDFeSSL.URLPFX().empty()) CarregarCertificadoDeURLPFX();
    else if (!FpDFeSSL.DadosPFX().empty())
        CarregarCertificadoDeDadosPFX();
    else if (!FpDFeSSL.ArquivoPFX().empty())
        CarregarCertificadoDeArquivoPFX();
    else if (!FpDFeSSL.NumeroSerie().empty())
        CarregarCertificadoDeNumeroSerie();
    else
        throw EZUZuDFeException("DadosPFX, ArquivoPFX, URLPFX ou NumeroSerie não especificados !");
    LerInfoCertificadoCarregado();
    // Set last on purpose: the loaders may call SetDadosPFX, which unloads and resets the flag,
    // and an exception in any step above must leave it false so that the next use tries again.
    FCertificadoLido = true;
}

void TDFeSSLCryptClass::CarregarCertificadoSeNecessario()
{
    if (!FCertificadoLido) CarregarCertificado();
}

void TDFeSSLCryptClass::CarregarCertificadoSeVazio()
{
    // Tests the serial number and not the loaded flag. A crypto part therefore has to fill
    // NumeroSerie in LerInfoCertificadoCarregado; if it stays empty, each getter below starts a
    // complete load again.
    if (FDadosCertificado.NumeroSerie.empty()) CarregarCertificado();
}

std::string TDFeSSLCryptClass::GetCertRazaoSocial()
{
    CarregarCertificadoSeVazio();
    return FDadosCertificado.RazaoSocial;
}
TDateTime TDFeSSLCryptClass::GetCertDataVenc()
{
    CarregarCertificadoSeVazio();
    return FDadosCertificado.DataVenc;
}
std::string TDFeSSLCryptClass::GetCertNumeroSerie()
{
    CarregarCertificadoSeVazio();
    return FDadosCertificado.NumeroSerie;
}
std::string TDFeSSLCryptClass::GetCertSubjectName()
{
    CarregarCertificadoSeVazio();
    return FDadosCertificado.SubjectName();
}
TSSLTipoCertificado TDFeSSLCryptClass::GetCertTipo()
{
    CarregarCertificadoSeVazio();
    return FDadosCertificado.Tipo;
}
std::string TDFeSSLCryptClass::GetCertIssuerName()
{
    CarregarCertificadoSeVazio();
    return FDadosCertificado.IssuerName();
}
std::string TDFeSSLCryptClass::GetCertCertificadora()
{
    CarregarCertificadoSeVazio();
    return FDadosCertificado.Certificadora;
}
std::string TDFeSSLCryptClass::GetCertCNPJ()
{
    CarregarCertificadoSeVazio();
    return FDadosCertificado.CNPJ;
}

// ------------------------------------------------------------ http base

TDFeSSLHttpClass::TDFeSSLHttpClass(TDFeSSL& ADFeSSL) : FpDFeSSL(ADFeSSL) {}

void TDFeSSLHttpClass::ConfigConnection()
{
    // Only results are reset here. The request fields must survive, since HTTPMethod and its
    // callers fill them before Execute runs.
    DataResp.clear();
    HTTPResultCode = 0;
    InternalErrorCode = 0;
}

std::string TDFeSSLHttpClass::GetLastErrorDesc() { return {}; }
// The base forgets the previous answer and sends nothing, so the status stays 0. Enviar with
// return code validation then raises an error.
void TDFeSSLHttpClass::Execute() { ConfigConnection(); }
void TDFeSSLHttpClass::Abortar() {}

void TDFeSSLHttpClass::Clear()
{
    DataReq.clear();
    DataResp.clear();
    HeaderReq.clear();
    HeaderResp.clear();
    HTTPResultCode = 0;
    InternalErrorCode = 0;
    URL.clear();
    Method.clear();
    SoapAction.clear();
    MimeType.clear();
}

void TDFeSSLHttpClass::HTTPMethod(const std::string& AMethod, const std::string& AURL)
{
    Method = AMethod;
    URL = AURL;
    // Method and address travel through the fields, not as arguments, so they must be set before
    // this call.
    Execute();
}

std::string TDFeSSLHttpClass::Enviar(const std::string& ConteudoXML, const std::string& AURL,
                                     const std::string& ASoapAction, const std::string& AMimeType,
                                     const std::string& AAuthorizationHeader, bool AValidateReturnCode)
{
    bool falhou = false;
    std::string metodo;
    try {
        DataReq.clear();
        // The body decides the verb: an empty one means GET. DataReq was emptied just before, so a
        // GET does not carry the body of an earlier POST.
        metodo = ConteudoXML.empty() ? "GET" : "POST";
        if (!ConteudoXML.empty()) DataReq = ConteudoXML;
        HeaderReq.clear();
        if (!AAuthorizationHeader.empty()) HeaderReq.push_back("Authorization: " + AAuthorizationHeader);
        SoapAction = ASoapAction;
        MimeType = AMimeType;
        HTTPMethod(metodo, AURL);
    } catch (const std::exception&) {
        // The exception is only noted, and its own text is dropped. The message below is built
        // from the fields and GetLastErrorDesc, which gives transport failures and refused status
        // codes the same layout.
        falhou = true;
    }
    // A failed transport raises even when AValidateReturnCode is false. That flag only allows
    // status codes outside 200 to 202, in which case the body is returned and the caller must
    // check HTTPResultCode.
    if (falhou || (AValidateReturnCode && (HTTPResultCode < 200 || HTTPResultCode > 202)))
        throw EZUZuDFeException("Erro Interno: " + std::to_string(InternalErrorCode) +
                                "\r\nErro HTTP: " + std::to_string(HTTPResultCode) + "\r\nURL: " + AURL + "\r\n" +
                                GetLastErrorDesc() + "\r\n" + DataResp);
    return DataResp;
}

// ------------------------------------------------------------- xml base

std::string TDFeSSLXmlSignClass::Assinar(const std::string&, const std::string&, const std::string&, const std::string&,
                                         const std::string&, const std::string&, const std::string&, const std::string&)
{
    throw EZUZuDFeException(ClassName() + ".Assinar, não implementado");
}

bool TDFeSSLXmlSignClass::Validar(const std::string&, const std::string&, std::string&)
{
    throw EZUZuDFeException("\"Validar\" não suportado em: " + ClassName());
}

bool TDFeSSLXmlSignClass::VerificarAssinatura(const std::string&, std::string&, const std::string&, const std::string&,
                                              const std::string&, const std::string&, const std::string&)
{
    throw EZUZuDFeException("\"ValidarAssinatura\" não suportado em: " + ClassName());
}

TSSLDgst TDFeSSLXmlSignClass::GetSignDigestAlgorithm(const std::string& SignatureNode)
{
    // Returns the lower-cased rest of the algorithm identifier after the given namespace, up to
    // the closing quote, or an empty string. It is a plain text match: one space before Algorithm,
    // double quotes, and no other attribute in between.
    auto depois = [&](const std::string& ns) -> std::string {
        const std::string marca = "SignatureMethod Algorithm=\"" + ns;
        const size_t p = SignatureNode.find(marca);
        if (p == std::string::npos) return {};
        const size_t ini = p + marca.size();
        const size_t fim = SignatureNode.find('"', ini);
        if (fim == std::string::npos) return {};
        return LowerCase(SignatureNode.substr(ini, fim - ini));
    };
    std::string alg = depois("http://www.w3.org/2000/09/xmldsig#");
    // The second namespace is tried only when the first yields nothing. An identifier ending in
    // "rsa-sha256" under it leaves exactly that tail, which selects dgstSHA256 below.
    if (alg.empty()) alg = depois("http://www.w3.org/2001/04/xmldsig-more#");
    if (alg.empty()) throw EZUZuDFeException("Não foi possivel recuperar o \"Digest Algorithm\" do XML");
    if (alg == "rsa-sha1") return dgstSHA1;
    if (alg == "rsa-sha256") return dgstSHA256;
    if (alg == "rsa-sha512") return dgstSHA512;
    throw EZUZuDFeException("Digest Algorithm, \"" + alg + "\" não suportado");
}

// --------------------------------------------------------------- facade

TDFeSSL::TDFeSSL()
{
    // The parts start as the base classes, matching the "none" values of the three selectors, so
    // the pointers are set from the start and unsupported operations raise a named error.
    FSSLCryptClass = std::make_unique<TDFeSSLCryptClass>(*this);
    FSSLHttpClass = std::make_unique<TDFeSSLHttpClass>(*this);
    FSSLXmlSignClass = std::make_unique<TDFeSSLXmlSignClass>(*this);
}

TDFeSSL::~TDFeSSL()
{
    // An exception leaving a destructor would end the program, so failures while unloading are
    // swallowed.
    try {
        DescarregarCertificado();
    } catch (...) {
    }
    // The parts hold a reference to this facade. The source and password strings are declared
    // after the pointers and would be destroyed before them, so the parts are released here, while
    // those strings still exist.
    FSSLCryptClass.reset();
    FSSLHttpClass.reset();
    FSSLXmlSignClass.reset();
}

void TDFeSSL::SetSSLCryptLib(TSSLCryptLib v)
{
    if (v == FSSLCryptLib) return;
    std::unique_ptr<TDFeSSLCryptClass> novo;
    // The new part is built completely before the old one is replaced, so a refused value or a
    // failing constructor leaves the selection as it was. The certificate sources live in the
    // facade and survive the change, and the next use loads from them.
    switch (v) {
    case cryCapicom: throw EZUZuDFeException("Suporte a Capicom foi removido desta versão");
    case cryOpenSSL:
        throw EZUZuDFeException("Suporte a OpenSSL como biblioteca de criptografia não incluído nesta versão");
    case cryWinCrypt: novo = std::make_unique<TDFeWinCrypt>(*this); break;
    default: novo = std::make_unique<TDFeSSLCryptClass>(*this); break;
    }
    FSSLCryptClass = std::move(novo);
    FSSLCryptLib = v;
}

void TDFeSSL::SetSSLHttpLib(TSSLHttpLib v)
{
    // None of the selectors takes FTravaEnvio. Since the old transport is destroyed here, callers
    // must not switch while another thread has a request running.
    if (v == FSSLHttpLib) return;
    if (v == httpOpenSSL || v == httpIndy)
        throw EZUZuDFeException("Suporte a este transporte HTTP não incluído nesta versão");
    const TSSLHttpLib anterior = FSSLHttpLib;
    FSSLHttpLib = v;  // the WinHTTP class reads it to choose its flavour
    try {
        if (v == httpWinINet || v == httpWinHttp) FSSLHttpClass = std::make_unique<TDFeHttpWinHttp>(*this);
        else
            FSSLHttpClass = std::make_unique<TDFeSSLHttpClass>(*this);
    } catch (...) {
        FSSLHttpLib = anterior;
        throw;
    }
}

void TDFeSSL::SetSSLXmlSignLib(TSSLXmlSignLib v)
{
    if (v == FSSLXmlSignLib) return;
    switch (v) {
    case xsXmlSec: throw EZUZuDFeException("Suporte a XmlSec foi removido desta versão");
    case xsMsXml: throw EZUZuDFeException("Suporte a MsXml foi removido desta versão");
    case xsMsXmlCapicom:
        throw EZUZuDFeException("MsXmlCapicom disponível apenas para Windows e quando compilado com essa opção");
    case xsLibXml2: FSSLXmlSignClass = std::make_unique<TDFeSSLXmlSignLibXml2>(*this); break;
    default: FSSLXmlSignClass = std::make_unique<TDFeSSLXmlSignClass>(*this); break;
    }
    FSSLXmlSignLib = v;
}

void TDFeSSL::SetArquivoPFX(const std::string& v)
{
    if (v == FArquivoPFX) return;
    FArquivoPFX = v;
    // Emptying a source neither unloads the certificate nor touches the other sources. A new path
    // does both, except that the address stays, because the URL loader uses the path as its local
    // copy.
    if (v.empty()) return;
    FNumeroSerie.clear();
    FDadosPFX.clear();
    DescarregarCertificado();
}

void TDFeSSL::SetDadosPFX(const std::string& v)
{
    if (v == FDadosPFX) return;
    FDadosPFX = v;
    if (v.empty()) return;
    // Raw bytes stand alone and displace the other three sources. The loaders rely on this method
    // too, so they must copy whatever they still need from the facade beforehand.
    FArquivoPFX.clear();
    FURLPFX.clear();
    FNumeroSerie.clear();
    DescarregarCertificado();
}

void TDFeSSL::SetURLPFX(const std::string& v)
{
    if (v == FURLPFX) return;
    FURLPFX = v;
    if (v.empty()) return;
    FNumeroSerie.clear();
    FDadosPFX.clear();
    DescarregarCertificado();
}

void TDFeSSL::SetNumeroSerie(const std::string& v)
{
    if (v == FNumeroSerie) return;
    // Serial numbers are kept without blanks and in upper case: "12 ab 34" is stored as "12AB34".
    const std::string limpo = Trim(UpperCase(StringReplace(v, " ", "")));
    FNumeroSerie = limpo;
    if (limpo.empty()) return;
    FArquivoPFX.clear();
    FDadosPFX.clear();
    FURLPFX.clear();
    DescarregarCertificado();
}

std::string TDFeSSL::Senha() const { return StrCrypt(FSenhaCrypt, FK); }

void TDFeSSL::SetSenha(const std::string& v)
{
    // Scrambling with the current key gives equal bytes for an equal password, so the comparison
    // works without restoring the stored one. The key test lets the first call through even for an
    // empty password, so that a key gets created.
    if (!FK.empty() && StrCrypt(v, FK) == FSenhaCrypt) return;
    // A new key is taken from the clock at each change, for example "140509123" at 14:05:09.123.
    // Key and text must change together, since Senha restores the text with the current key.
    FK = FormatDateTime("hhnnsszzz", Now());
    FSenhaCrypt = StrCrypt(v, FK);
    // The loaded certificate was opened with the former password, so the next use has to load it
    // again.
    DescarregarCertificado();
}

void* TDFeSSL::CertContextWinApi()
{
    CarregarCertificadoSeNecessario();
    return FSSLCryptClass->GetCertContextWinApi();
}

std::string TDFeSSL::CertNumeroSerie() { return FSSLCryptClass->GetCertNumeroSerie(); }
TDateTime TDFeSSL::CertDataVenc() { return FSSLCryptClass->GetCertDataVenc(); }
std::string TDFeSSL::CertCertificadora() { return FSSLCryptClass->GetCertCertificadora(); }
std::string TDFeSSL::CertIssuerName() { return FSSLCryptClass->GetCertIssuerName(); }
std::string TDFeSSL::CertSubjectName() { return FSSLCryptClass->GetCertSubjectName(); }
std::string TDFeSSL::CertRazaoSocial() { return FSSLCryptClass->GetCertRazaoSocial(); }
std::string TDFeSSL::CertCNPJ() { return FSSLCryptClass->GetCertCNPJ(); }
TSSLTipoCertificado TDFeSSL::CertTipo() { return FSSLCryptClass->GetCertTipo(); }

std::string TDFeSSL::Assinar(const std::string& ConteudoXML, const std::string& docElement,
                             const std::string& infElement, const std::string& SignatureNode,
                             const std::string& SelectionNamespaces, const std::string& IdSignature,
                             const std::string& IdAttr, const std::string& IdSignatureValue)
{
    // Taken from the input before signing, because the signer's output may lack the declaration or
    // word it differently.
    const std::string declaracao = DeclaracaoUTF8(ConteudoXML);
    if (AntesDeAssinar) {
        std::string copia = ConteudoXML;
        AntesDeAssinar(copia, docElement, infElement, SignatureNode, SelectionNamespaces, IdSignature);
        // A handler that changes the text is taken to have signed it: its result is returned as it
        // stands, without the signer and without the declaration step below. An unchanged copy
        // means normal signing.
        if (copia != ConteudoXML) return copia;
    }
    std::string r = FSSLXmlSignClass->Assinar(ConteudoXML, docElement, infElement, SignatureNode, SelectionNamespaces,
                                              IdSignature, IdAttr, IdSignatureValue);
    if (!declaracao.empty()) {
        const size_t a = r.find("<?");
        const size_t b = a == std::string::npos ? std::string::npos : r.find("?>", a);
        // Three cases follow: no declaration at the very start, so the saved one is put in front;
        // a different one, which is replaced; or the same one, which is left alone. For a result
        // starting with <?xml version="1.0"?> b is 19, so the first 21 characters are exchanged.
        if (a != 0 || b == std::string::npos) r = declaracao + r;
        else if (r.compare(0, b + 2, declaracao) != 0)
            r = declaracao + r.substr(b + 2);
    }
    return r;
}

std::string TDFeSSL::Enviar(const std::string& ConteudoXML, const std::string& AURL, const std::string& ASoapAction,
                            const std::string& AMimeType, const std::string& AAuthorizationHeader,
                            bool AValidateReturnCode)
{
    // This must happen before the lock is taken. Loading from an address calls HTTPGet, which
    // locks the same mutex, and std::mutex may not be locked twice by one thread.
    if (UseCertificateHTTP) CarregarCertificadoSeNecessario();
    const std::string mime = AMimeType.empty() ? "application/soap+xml; charset=utf-8" : AMimeType;
    // The worker-thread path is never switched on here: the transport keeps
    // its own time-out, so the request runs on the caller's thread.
    std::lock_guard<std::mutex> trava(FTravaEnvio);
    return FSSLHttpClass->Enviar(ConteudoXML, AURL, ASoapAction, mime, AAuthorizationHeader, AValidateReturnCode);
}

void TDFeSSL::HTTPMethod(const std::string& AMethod, const std::string& AURL)
{
    std::lock_guard<std::mutex> trava(FTravaEnvio);
    // Nothing is cleared here, so a body or headers placed in the transport beforehand are sent
    // along. HTTPGet and HTTPPost start from empty fields instead.
    FSSLHttpClass->HTTPMethod(AMethod, AURL);
}

std::string TDFeSSL::HTTPGet(const std::string& AURL)
{
    std::lock_guard<std::mutex> trava(FTravaEnvio);
    // Removes the body, headers, SOAP action and content type that an earlier Enviar left in the
    // shared transport.
    FSSLHttpClass->Clear();
    FSSLHttpClass->HTTPMethod("GET", AURL);
    // The body is copied while the lock is still held. The status is not checked, so an error page
    // is returned like any other answer.
    return FSSLHttpClass->DataResp;
}

std::string TDFeSSL::HTTPPost(const std::string& ADados, const std::string& AURL)
{
    std::lock_guard<std::mutex> trava(FTravaEnvio);
    FSSLHttpClass->Clear();
    // Has to follow Clear, which would otherwise erase the data about to be sent.
    FSSLHttpClass->DataReq = ADados;
    FSSLHttpClass->HTTPMethod("POST", AURL);
    return FSSLHttpClass->DataResp;
}

bool TDFeSSL::Validar(const std::string& ConteudoXML, const std::string& ArqSchema, std::string& MsgErro)
{
    MsgErro.clear();
    // A missing schema is a setup error and raises, whereas the signer's verdict on the document
    // comes back as the result together with MsgErro.
    if (ArqSchema.empty()) throw EZUZuDFeException("Arquivo de Schema não especificado");
    if (!FileExists(ArqSchema)) throw EZUZuDFeException("Arquivo \r\n" + ArqSchema + "\r\nNão encontrado");
    return FSSLXmlSignClass->Validar(ConteudoXML, ArqSchema, MsgErro);
}

bool TDFeSSL::VerificarAssinatura(const std::string& ConteudoXML, std::string& MsgErro, const std::string& infElement,
                                  const std::string& SignatureNode, const std::string& SelectionNamespaces,
                                  const std::string& IdSignature, const std::string& IdAttr)
{
    MsgErro.clear();
    return FSSLXmlSignClass->VerificarAssinatura(ConteudoXML, MsgErro, infElement, SignatureNode, SelectionNamespaces,
                                                 IdSignature, IdAttr);
}

std::string TDFeSSL::FormatarHash(const std::string& bruto, TSSLHashOutput ModoSaida) const
{
    switch (ModoSaida) {
    // Hex doubles the length: a 20-byte SHA-1 digest becomes 40 characters. Signatures pass
    // through the same formatting, since CalcHash sends either kind of result here.
    case outHexa: return HexUpper(bruto);
    case outBase64: return Trim(EncodeBase64(bruto));
    default: return bruto;
    }
}

std::string TDFeSSL::CalcHash(const std::string& AStream, TSSLDgst Digest, TSSLHashOutput ModoSaida, bool Assina)
{
    if (AStream.empty()) throw EZUZuDFeException("Stream vazio");
    return FormatarHash(FSSLCryptClass->CalcHash(AStream, Digest, Assina), ModoSaida);
}

namespace {
std::string TextoDaLista(const std::vector<std::string>& lista)
{
    std::string t;
    // Every line, including the last, gets a line break, so {"a", "b"} is hashed as the six bytes
    // "a\r\nb\r\n". An empty list gives empty text and is refused as an empty stream, while a list
    // with one empty line is hashed as two bytes.
    for (const auto& l : lista) t += l + "\r\n";
    return t;
}
}  // namespace

std::string TDFeSSL::CalcHash(const std::vector<std::string>& AStringList, TSSLDgst Digest, TSSLHashOutput ModoSaida,
                              bool Assina)
{
    return CalcHash(TextoDaLista(AStringList), Digest, ModoSaida, Assina);
}

std::string TDFeSSL::CalcHashArquivo(const std::string& NomeArquivo, TSSLDgst Digest, TSSLHashOutput ModoSaida,
                                     bool Assina)
{
    return CalcHash(ReadFileBytes(NomeArquivo), Digest, ModoSaida, Assina);
}

bool TDFeSSL::ValidarHash(const std::string& AStream, TSSLDgst Digest, const std::string& Hash, bool Assinado)
{
    if (AStream.empty()) throw EZUZuDFeException("Stream vazio");
    if (Hash.empty()) throw EZUZuDFeException("Hash vazio");
    // The hash is handed over exactly as received. Unlike CalcHash, there is no output mode here,
    // so the crypto part decides which form it accepts.
    return FSSLCryptClass->ValidarHash(AStream, Digest, Hash, Assinado);
}

bool TDFeSSL::ValidarHash(const std::vector<std::string>& AStringList, TSSLDgst Digest, const std::string& Hash,
                          bool Assinado)
{
    return ValidarHash(TextoDaLista(AStringList), Digest, Hash, Assinado);
}

std::string TDFeSSL::CalcHMAC(const std::string& BinaryString, const std::string& AKey, TSSLDgst Digest)
{
    std::string chave = AKey;
    if (chave.size() > 64) chave = FSSLCryptClass->CalcHash(chave, Digest, false);
    chave.resize(64, '\0');
    std::string ipad(64, '\0'), opad(64, '\0');
    for (size_t i = 0; i < 64; ++i) {
        ipad[i] = char(chave[i] ^ 0x36);
        opad[i] = char(chave[i] ^ 0x5C);
    }
    // Both passes call the crypto part directly to work with raw digest bytes. The facade's
    // CalcHash returns hex text by default, which would change the input of the outer pass.
    const std::string interno = FSSLCryptClass->CalcHash(ipad + BinaryString, Digest, false);
    return FSSLCryptClass->CalcHash(opad + interno, Digest, false);
}

void TDFeSSL::CarregarCertificado() { FSSLCryptClass->CarregarCertificado(); }
void TDFeSSL::CarregarCertificadoSeNecessario() { FSSLCryptClass->CarregarCertificadoSeNecessario(); }

void TDFeSSL::DescarregarCertificado()
{
    // The check allows a call while no crypto part exists, as the source setters may reach this
    // method at any time.
    if (FSSLCryptClass) FSSLCryptClass->DescarregarCertificado();
}

void TDFeSSL::LerCertificadosStore() { FSSLCryptClass->LerCertificadosStore(); }

std::string TDFeSSL::SelecionarCertificado()
{
    const std::string serie = FSSLCryptClass->SelecionarCertificado();
    // The facade does not store the chosen serial number itself. The crypto part's selection must
    // have set a certificate source before returning, because the load reads only those sources.
    if (!serie.empty()) CarregarCertificado();
    return serie;
}

bool TDFeSSL::CarregarCertificadoPublico(const std::string& DadosX509Base64)
{
    // Runs before the test for empty input, so a call with no data still unloads the current
    // certificate, although it returns false.
    DescarregarCertificado();
    if (DadosX509Base64.empty()) return false;
    return FSSLCryptClass->CarregarCertificadoPublico(DadosX509Base64);
}

void TDFeSSL::ValidarCNPJCertificado(const std::string& CNPJDocumento)
{
    const std::string doc = SoNumeros(CNPJDocumento);
    // Documents that are not a 14-digit CNPJ, such as a CPF, are not compared. Leaving at this
    // point also avoids loading the certificate, which CertCNPJ does on demand.
    if (doc.size() != 14) return;
    const std::string cert = SoNumeros(CertCNPJ());
    if (cert.size() != 14) return;
    const std::string erro = CNPJError(doc);
    if (!erro.empty()) throw EZUZuDFeException("Erro CNPJ Documento: " + erro);
    // Only the first eight digits, the company's root, must agree, so a head office certificate
    // serves its branches: 12345678 with branch 0001 matches 12345678 with branch 0002.
    if (doc.substr(0, 8) != cert.substr(0, 8))
        throw EZUZuDFeException("O CNPJ do Documento é diferente do CNPJ do Certificado Digital");
}
