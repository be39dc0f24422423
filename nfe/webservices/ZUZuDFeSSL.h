#pragma once
// The certificate and SSL facade: every XML signature, schema check,
// signature check, hash and HTTPS request of a DF-e component passes here.
// It owns three exchangeable parts chosen by selectors: the crypto part
// (loads the certificate, hashes, signs with RSA), the transport and the XML
// signer. The facade keeps the certificate sources, the scrambled password,
// the proxy and time-out settings the parts read.

#include "platform/uDateUtils.h"

#include "nfe/xml/ZUZuDFeException.h"
#include "nfe/xml/ZUZuDFeUtil.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

enum TSSLCryptLib { cryNone, cryOpenSSL, cryCapicom, cryWinCrypt };
enum TSSLHttpLib { httpNone, httpWinINet, httpWinHttp, httpOpenSSL, httpIndy };
enum TSSLXmlSignLib { xsNone, xsXmlSec, xsMsXml, xsMsXmlCapicom, xsLibXml2 };
enum TSSLHashOutput { outHexa, outBase64, outBinary };
enum TSSLStoreLocation { slMemory, slLocalMachine, slCurrentUser, slActiveDirectory, slSmartCard };
enum TSSLTipoCertificado { tpcDesconhecido, tpcA1, tpcA3 };
enum TSSLType { LT_all, LT_SSLv2, LT_SSLv3, LT_TLSv1, LT_TLSv1_1, LT_TLSv1_2, LT_TLSv1_3, LT_SSHv2 };

// "dgstSHA1" ... : the member's name, as messages show it.
std::string SSLDgstToStr(TSSLDgst d);

// Reversible byte scrambler for secrets kept in memory: each byte is mixed
// with a running key made from AKey, so the same key undoes it.
std::string StrCrypt(const std::string& AText, const std::string& AKey);

class TDadosCertificado {
public:
    void Clear();

    std::string NumeroSerie;
    const std::string& IssuerName() const { return FIssuerName; }
    void SetIssuerName(const std::string& v);  // recomputes Certificadora
    std::string Certificadora;
    TDateTime DataVenc = 0;
    TDateTime DataInicioValidade = 0;
    const std::string& SubjectName() const { return FSubjectName; }
    void SetSubjectName(const std::string& v);  // recomputes RazaoSocial and CNPJ
    std::string RazaoSocial;
    std::string CNPJ;
    TSSLTipoCertificado Tipo = tpcDesconhecido;
    std::string DERBase64;
    std::string ThumbPrint;

private:
    std::string FIssuerName;
    std::string FSubjectName;
};

// Holder's name, CNPJ/CPF and certifying authority as read from the
// distinguished names.
std::string RazaoSocialDoSubject(const std::string& subject);
std::string CNPJDoSubject(const std::string& subject);
std::string CertificadoraDoIssuer(const std::string& issuer);

class TListaCertificados {
public:
    TDadosCertificado& New();
    int Count() const { return int(FItens.size()); }
    TDadosCertificado& operator[](int i) { return *FItens.at(size_t(i)); }
    const TDadosCertificado& operator[](int i) const { return *FItens.at(size_t(i)); }
    void Clear() { FItens.clear(); }

private:
    std::vector<std::unique_ptr<TDadosCertificado>> FItens;
};

class TDFeSSL;

// What every crypto part offers; the base refuses what needs a provider.
class TDFeSSLCryptClass {
public:
    explicit TDFeSSLCryptClass(TDFeSSL& ADFeSSL);
    virtual ~TDFeSSLCryptClass();
    TDFeSSLCryptClass(const TDFeSSLCryptClass&) = delete;
    TDFeSSLCryptClass& operator=(const TDFeSSLCryptClass&) = delete;

    virtual std::string ClassName() const { return "TDFeSSLCryptClass"; }

    // The provider's handle of the loaded certificate (an OpenSSL X509*).
    virtual void* GetCertContextWinApi();
    virtual std::string GetCertPFXData();
    virtual void CarregarCertificadoDeArquivoPFX();
    virtual void CarregarCertificadoDeURLPFX();
    virtual void CarregarCertificadoDeDadosPFX();
    virtual void CarregarCertificadoDeNumeroSerie();
    virtual void LerInfoCertificadoCarregado();
    virtual void Clear();
    virtual std::string Versao();
    // The raw digest of the bytes, or the raw RSA signature of it.
    virtual std::string CalcHash(const std::string& AStream, TSSLDgst Digest, bool Assina);
    virtual bool ValidarHash(const std::string& AStream, TSSLDgst Digest, const std::string& Hash, bool Assinado);
    virtual void DescarregarCertificado();
    virtual std::string SelecionarCertificado();
    virtual void LerCertificadosStore();
    virtual bool CarregarCertificadoPublico(const std::string& DadosX509Base64);

    void CarregarCertificado();
    void CarregarCertificadoSeNecessario();
    void CarregarCertificadoSeVazio();

    std::string GetCertRazaoSocial();
    TDateTime GetCertDataVenc();
    std::string GetCertNumeroSerie();
    std::string GetCertSubjectName();
    TSSLTipoCertificado GetCertTipo();
    std::string GetCertIssuerName();
    std::string GetCertCertificadora();
    std::string GetCertCNPJ();

    TDadosCertificado& DadosCertificado() { return FDadosCertificado; }
    TListaCertificados& ListaCertificados() { return FListaCertificados; }
    bool CertificadoLido() const { return FCertificadoLido; }

protected:
    TDFeSSL& FpDFeSSL;
    TDadosCertificado FDadosCertificado;
    TListaCertificados FListaCertificados;
    bool FCertificadoLido = false;
};

// What every transport offers. The base sends nothing: a concrete transport
// replaces ConfigConnection and Execute.
class TDFeSSLHttpClass {
public:
    explicit TDFeSSLHttpClass(TDFeSSL& ADFeSSL);
    virtual ~TDFeSSLHttpClass() = default;
    TDFeSSLHttpClass(const TDFeSSLHttpClass&) = delete;
    TDFeSSLHttpClass& operator=(const TDFeSSLHttpClass&) = delete;

    virtual std::string ClassName() const { return "TDFeSSLHttpClass"; }
    virtual void ConfigConnection();
    virtual std::string GetLastErrorDesc();
    virtual void Execute();
    virtual void Abortar();

    void Clear();
    void HTTPMethod(const std::string& AMethod, const std::string& AURL);
    std::string Enviar(const std::string& ConteudoXML, const std::string& AURL, const std::string& ASoapAction,
                       const std::string& AMimeType = {}, const std::string& AAuthorizationHeader = {},
                       bool AValidateReturnCode = true);

    std::string DataReq;
    std::string DataResp;
    std::vector<std::string> HeaderReq;  // "Name: value"
    std::vector<std::string> HeaderResp;
    std::string URL;
    std::string Method;
    std::string SoapAction;
    std::string MimeType;
    int HTTPResultCode = 0;
    int InternalErrorCode = 0;

protected:
    TDFeSSL& FpDFeSSL;
};

// What every XML signer offers; the base refuses everything.
class TDFeSSLXmlSignClass {
public:
    explicit TDFeSSLXmlSignClass(TDFeSSL& ADFeSSL) : FpDFeSSL(ADFeSSL) {}
    virtual ~TDFeSSLXmlSignClass() = default;
    TDFeSSLXmlSignClass(const TDFeSSLXmlSignClass&) = delete;
    TDFeSSLXmlSignClass& operator=(const TDFeSSLXmlSignClass&) = delete;

    virtual std::string ClassName() const { return "TDFeSSLXmlSignClass"; }
    virtual std::string Assinar(const std::string& ConteudoXML, const std::string& docElement,
                                const std::string& infElement, const std::string& SignatureNode,
                                const std::string& SelectionNamespaces, const std::string& IdSignature,
                                const std::string& IdAttr, const std::string& IdSignatureValue);
    virtual bool Validar(const std::string& ConteudoXML, const std::string& ArqSchema, std::string& MsgErro);
    virtual bool VerificarAssinatura(const std::string& ConteudoXML, std::string& MsgErro,
                                     const std::string& infElement, const std::string& SignatureNode,
                                     const std::string& SelectionNamespaces, const std::string& IdSignature,
                                     const std::string& IdAttr);

    // The digest named by the SignatureMethod of a serialised signature.
    TSSLDgst GetSignDigestAlgorithm(const std::string& SignatureNode);

protected:
    TDFeSSL& FpDFeSSL;
};

using TDFeSSLAntesDeAssinar = std::function<void(
    std::string& ConteudoXML, const std::string& docElement, const std::string& infElement,
    const std::string& SignatureNode, const std::string& SelectionNamespaces, const std::string& IdSignature)>;

class TDFeSSL {
public:
    TDFeSSL();
    virtual ~TDFeSSL();
    TDFeSSL(const TDFeSSL&) = delete;
    TDFeSSL& operator=(const TDFeSSL&) = delete;

    // Selectors (a refused value raises and keeps the previous part).
    TSSLCryptLib SSLCryptLib() const { return FSSLCryptLib; }
    void SetSSLCryptLib(TSSLCryptLib v);
    TSSLHttpLib SSLHttpLib() const { return FSSLHttpLib; }
    void SetSSLHttpLib(TSSLHttpLib v);
    TSSLXmlSignLib SSLXmlSignLib() const { return FSSLXmlSignLib; }
    void SetSSLXmlSignLib(TSSLXmlSignLib v);

    TSSLType SSLType = LT_TLSv1_2;
    TSSLDgst SSLDgst = dgstSHA1;
    TSSLStoreLocation StoreLocation = slCurrentUser;
    std::string StoreName = "My";

    // Certificate sources: setting one to a non-empty value clears others.
    const std::string& ArquivoPFX() const { return FArquivoPFX; }
    void SetArquivoPFX(const std::string& v);
    const std::string& DadosPFX() const { return FDadosPFX; }
    void SetDadosPFX(const std::string& v);
    const std::string& URLPFX() const { return FURLPFX; }
    void SetURLPFX(const std::string& v);
    const std::string& NumeroSerie() const { return FNumeroSerie; }
    void SetNumeroSerie(const std::string& v);

    // The clear password, unscrambled for the caller; never stored clear.
    std::string Senha() const;
    void SetSenha(const std::string& v);

    std::string ProxyHost, ProxyPort, ProxyUser, ProxyPass;
    int TimeOut = 5000;
    bool TimeOutPorThread = false;
    std::string NameSpaceURI;
    // PEM file of the authorities that the HTTPS server's certificate must
    // chain to; empty means the system's bundle.
    std::string ArquivoCA;
    bool UseCertificateHTTP = true;
    TDFeSSLAntesDeAssinar AntesDeAssinar;

    TDFeSSLCryptClass& SSLCryptClass() { return *FSSLCryptClass; }
    TDFeSSLHttpClass& SSLHttpClass() { return *FSSLHttpClass; }
    TDFeSSLXmlSignClass& SSLXmlSignClass() { return *FSSLXmlSignClass; }

    bool CertificadoLido() const { return FSSLCryptClass && FSSLCryptClass->CertificadoLido(); }
    void* CertContextWinApi();
    std::string CertNumeroSerie();
    TDateTime CertDataVenc();
    std::string CertCertificadora();
    std::string CertIssuerName();
    std::string CertSubjectName();
    std::string CertRazaoSocial();
    std::string CertCNPJ();
    TSSLTipoCertificado CertTipo();
    TDadosCertificado& DadosCertificado() { return FSSLCryptClass->DadosCertificado(); }
    TListaCertificados& ListaCertificados() { return FSSLCryptClass->ListaCertificados(); }
    int HTTPResultCode() const { return FSSLHttpClass->HTTPResultCode; }
    int InternalErrorCode() const { return FSSLHttpClass->InternalErrorCode; }

    std::string Assinar(const std::string& ConteudoXML, const std::string& docElement, const std::string& infElement,
                        const std::string& SignatureNode = {}, const std::string& SelectionNamespaces = {},
                        const std::string& IdSignature = {}, const std::string& IdAttr = {},
                        const std::string& IdSignatureValue = {});
    std::string Enviar(const std::string& ConteudoXML, const std::string& AURL, const std::string& ASoapAction,
                       const std::string& AMimeType = {}, const std::string& AAuthorizationHeader = {},
                       bool AValidateReturnCode = true);
    void HTTPMethod(const std::string& AMethod, const std::string& AURL);
    std::string HTTPGet(const std::string& AURL);
    std::string HTTPPost(const std::string& ADados, const std::string& AURL);
    bool Validar(const std::string& ConteudoXML, const std::string& ArqSchema, std::string& MsgErro);
    bool VerificarAssinatura(const std::string& ConteudoXML, std::string& MsgErro, const std::string& infElement,
                             const std::string& SignatureNode = {}, const std::string& SelectionNamespaces = {},
                             const std::string& IdSignature = {}, const std::string& IdAttr = {});

    std::string CalcHash(const std::string& AStream, TSSLDgst Digest, TSSLHashOutput ModoSaida = outHexa,
                         bool Assina = false);
    std::string CalcHash(const std::vector<std::string>& AStringList, TSSLDgst Digest,
                         TSSLHashOutput ModoSaida = outHexa, bool Assina = false);
    std::string CalcHashArquivo(const std::string& NomeArquivo, TSSLDgst Digest, TSSLHashOutput ModoSaida = outHexa,
                                bool Assina = false);
    bool ValidarHash(const std::string& AStream, TSSLDgst Digest, const std::string& Hash, bool Assinado = false);
    bool ValidarHash(const std::vector<std::string>& AStringList, TSSLDgst Digest, const std::string& Hash,
                     bool Assinado = false);
    std::string CalcHMAC(const std::string& BinaryString, const std::string& AKey, TSSLDgst Digest);

    void CarregarCertificado();
    void CarregarCertificadoSeNecessario();
    void DescarregarCertificado();
    void LerCertificadosStore();
    std::string SelecionarCertificado();
    virtual bool CarregarCertificadoPublico(const std::string& DadosX509Base64);
    void ValidarCNPJCertificado(const std::string& CNPJDocumento);

    // Serialises the requests of one facade.
    std::mutex& TravaEnvio() { return FTravaEnvio; }

private:
    std::string FormatarHash(const std::string& bruto, TSSLHashOutput ModoSaida) const;

    std::mutex FTravaEnvio;
    TSSLCryptLib FSSLCryptLib = cryNone;
    TSSLHttpLib FSSLHttpLib = httpNone;
    TSSLXmlSignLib FSSLXmlSignLib = xsNone;
    std::unique_ptr<TDFeSSLCryptClass> FSSLCryptClass;
    std::unique_ptr<TDFeSSLHttpClass> FSSLHttpClass;
    std::unique_ptr<TDFeSSLXmlSignClass> FSSLXmlSignClass;
    std::string FArquivoPFX, FDadosPFX, FURLPFX, FNumeroSerie;
    std::string FSenhaCrypt;  // scrambled with FK
    std::string FK;           // "hhnnsszzz" of the moment the password was set
};
