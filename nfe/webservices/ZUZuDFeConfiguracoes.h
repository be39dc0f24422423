#pragma once
// Settings of a DF-e component that do not depend on the document kind, in
// five parts: general switches and the security parts, web services,
// certificate, files, technical responsible. The certificate, proxy,
// time-out, TLS and security-part settings are handed on to the owner's
// certificate facade whenever they change, so the facade always works with
// the current values; the settings keep every value as set.
//
// Saving to and loading from an INI file is not offered: the program fills
// the settings in code every run.

#include "platform/uTimeZones.h"

#include "nfe/model/ZUZuDFe.Conversao.h"
#include "nfe/webservices/ZUZuDFeSSL.h"

#include <memory>
#include <string>
#include <vector>

class TZUZuDFe;
class TConfiguracoes;

enum TSSLLib { libNone, libOpenSSL, libCapicom, libCapicomDelphiSoap, libWinCrypt, libCustom };
enum TTagOrdenacaoPath { opNenhum, opCNPJ, opModelo, opData, opLiteral, opIE };

class TGeralConf {
public:
    explicit TGeralConf(TConfiguracoes& AOwner) : FpConfiguracoes(AOwner) {}
    virtual ~TGeralConf() = default;
    virtual void Assign(const TGeralConf& Source);

    TSSLLib SSLLib() const { return FSSLLib; }
    void SetSSLLib(TSSLLib v);
    TSSLCryptLib SSLCryptLib() const { return FSSLCryptLib; }
    void SetSSLCryptLib(TSSLCryptLib v);
    TSSLHttpLib SSLHttpLib() const { return FSSLHttpLib; }
    void SetSSLHttpLib(TSSLHttpLib v);
    TSSLXmlSignLib SSLXmlSignLib() const { return FSSLXmlSignLib; }
    void SetSSLXmlSignLib(TSSLXmlSignLib v);

    TZUZuTipoEmissao FormaEmissao() const { return FFormaEmissao; }
    void SetFormaEmissao(TZUZuTipoEmissao v) { FFormaEmissao = v; }
    int FormaEmissaoCodigo() const;

    bool Salvar = true;
    bool ExibirErroSchema = true;
    // The default when the stored text holds none of the placeholders.
    std::string FormatoAlerta() const;
    void SetFormatoAlerta(const std::string& v) { FFormatoAlerta = v; }
    bool RetirarAcentos = true;
    bool RetirarEspacos = true;
    bool IdentarXML = false;
    bool ValidarDigest = true;

protected:
    TConfiguracoes& FpConfiguracoes;

private:
    void AtualizarSSLLib();
    TSSLLib FSSLLib = libNone;
    TSSLCryptLib FSSLCryptLib = cryNone;
    TSSLHttpLib FSSLHttpLib = httpNone;
    TSSLXmlSignLib FSSLXmlSignLib = xsNone;
    bool FAtualizandoSSLLib = true;
    TZUZuTipoEmissao FFormaEmissao = teNormal;
    std::string FFormatoAlerta = "TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.";
};

class TWebServicesConf {
public:
    explicit TWebServicesConf(TConfiguracoes& AOwner) : FpConfiguracoes(AOwner) {}
    virtual ~TWebServicesConf() = default;
    virtual void Assign(const TWebServicesConf& Source);

    // The replacement file's content, or the built-in table's.
    virtual std::string LerParamsIniServicos();
    virtual std::string LerParamsInterno();
    // Fills Params: the replacement file when it names an existing file with
    // content, else the built-in table named ResourceName.
    virtual void LerParams();

    const std::string& UF() const { return FUF; }
    void SetUF(const std::string& v);
    int UFCodigo() const { return FUFCodigo; }
    TZUZuTipoAmbiente Ambiente() const { return FAmbiente; }
    void SetAmbiente(TZUZuTipoAmbiente v) { FAmbiente = v; }
    int AmbienteCodigo() const { return FAmbiente == taProducao ? 1 : 2; }
    bool Visualizar = false;
    const std::string& ProxyHost() const { return FProxyHost; }
    void SetProxyHost(const std::string& v);
    const std::string& ProxyPort() const { return FProxyPort; }
    void SetProxyPort(const std::string& v);
    const std::string& ProxyUser() const { return FProxyUser; }
    void SetProxyUser(const std::string& v);
    const std::string& ProxyPass() const { return FProxyPass; }
    void SetProxyPass(const std::string& v);
    unsigned AguardarConsultaRet = 0;
    int Tentativas() const { return FTentativas; }
    void SetTentativas(int v) { FTentativas = v <= 0 ? 5 : v; }
    unsigned IntervaloTentativas() const { return FIntervaloTentativas; }
    void SetIntervaloTentativas(unsigned v) { FIntervaloTentativas = v <= 1000 ? 1000 : v; }
    bool AjustaAguardaConsultaRet = false;
    bool Salvar = false;
    const std::vector<std::string>& Params() const { return FParams; }
    void SetParams(const std::vector<std::string>& v) { FParams = v; }
    int TimeOut() const { return FTimeOut; }
    void SetTimeOut(int v);
    bool TimeOutPorThread() const { return FTimeOutPorThread; }
    void SetTimeOutPorThread(bool v);
    std::string QuebradeLinha = "|";
    TTimeZoneConf TimeZoneConf;
    TSSLType SSLType() const { return FSSLType; }
    void SetSSLType(TSSLType v);
    // The authorities that the services' certificates must chain to (PEM
    // file); empty: the system's bundle.
    const std::string& ArquivoCA() const { return FArquivoCA; }
    void SetArquivoCA(const std::string& v);
    std::string ResourceName = "ZUZuServicos";

protected:
    TConfiguracoes& FpConfiguracoes;

private:
    std::string FUF = "SP";
    int FUFCodigo = 35;
    TZUZuTipoAmbiente FAmbiente = taHomologacao;
    std::string FProxyHost, FProxyPort, FProxyUser, FProxyPass;
    int FTentativas = 5;
    unsigned FIntervaloTentativas = 1000;
    std::vector<std::string> FParams;
    int FTimeOut = 5000;
    bool FTimeOutPorThread = false;
    TSSLType FSSLType = LT_TLSv1_2;
    std::string FArquivoCA;
};

class TCertificadosConf {
public:
    explicit TCertificadosConf(TConfiguracoes& AOwner) : FpConfiguracoes(AOwner) {}
    virtual ~TCertificadosConf() = default;
    virtual void Assign(const TCertificadosConf& Source);

    const std::string& URLPFX() const { return FURLPFX; }
    void SetURLPFX(const std::string& v);
    const std::string& ArquivoPFX() const { return FArquivoPFX; }
    void SetArquivoPFX(const std::string& v);
    const std::string& DadosPFX() const { return FDadosPFX; }
    void SetDadosPFX(const std::string& v);
    const std::string& NumeroSerie() const { return FNumeroSerie; }
    void SetNumeroSerie(const std::string& v);
    std::string Senha() const { return StrCrypt(FSenha, FK); }
    void SetSenha(const std::string& v);
    bool VerificarValidade = true;

protected:
    TConfiguracoes& FpConfiguracoes;

private:
    std::string FURLPFX, FArquivoPFX, FDadosPFX, FNumeroSerie, FNumeroSerieBruto;
    std::string FSenha, FK;
};

struct TDownloadConf {
    std::string PathDownload;
    bool SepararPorNome = false;
    // The largest document a received docZip may inflate to; a larger one
    // fails the reading like a broken one.
    size_t TamanhoMaximoDocZip = 10 * 1024 * 1024;
};

class TArquivosConf {
public:
    explicit TArquivosConf(TConfiguracoes& AOwner) : FpConfiguracoes(AOwner) {}
    virtual ~TArquivosConf() = default;
    virtual void Assign(const TArquivosConf& Source);

    // Empty reads as the program's folder + "Docs"; always with a trailing
    // delimiter.
    std::string PathSalvar();
    void SetPathSalvar(const std::string& v) { FPathSalvar = v; }
    // Empty reads as the program's folder + "Schemas".
    std::string PathSchemas();
    void SetPathSchemas(const std::string& v) { FPathSchemas = v; }
    // Empty reads as the program's folder + ResourceName + ".ini".
    std::string IniServicos();
    void SetIniServicos(const std::string& v) { FIniServicos = v; }
    bool Salvar = true;
    bool AdicionarLiteral = false;
    bool SepararPorCNPJ = false;
    bool SepararPorIE = false;
    bool SepararPorModelo = false;
    bool SepararPorAno = false;
    bool SepararPorMes() const { return FSepararPorMes; }
    void SetSepararPorMes(bool v);
    bool SepararPorDia() const { return FSepararPorDia; }
    void SetSepararPorDia(bool v);
    std::vector<TTagOrdenacaoPath> OrdenacaoPath;
    TDownloadConf DownloadDFe;

    // The folder in which a document is saved, created when missing.
    virtual std::string GetPath(const std::string& APath, const std::string& ALiteral, const std::string& CNPJ = {},
                                const std::string& IE = {}, TDateTime Data = 0, const std::string& ModeloDescr = {});
    std::string GetPathDownload(const std::string& xNome = {}, const std::string& CNPJ = {}, const std::string& IE = {},
                                TDateTime Data = 0);
    std::string GetPathDownloadEvento(TZUZuTipoEvento tipoEvento, const std::string& xNome = {},
                                      const std::string& CNPJ = {}, const std::string& IE = {}, TDateTime Data = 0);

protected:
    TConfiguracoes& FpConfiguracoes;

private:
    std::string FPathSalvar, FPathSchemas, FIniServicos;
    bool FSepararPorMes = false;
    bool FSepararPorDia = false;
};

class TRespTecConf {
public:
    explicit TRespTecConf(TConfiguracoes& AOwner) : FpConfiguracoes(AOwner) {}
    virtual ~TRespTecConf() = default;
    virtual void Assign(const TRespTecConf& Source);
    int IdCSRT = 0;
    std::string CSRT;

protected:
    TConfiguracoes& FpConfiguracoes;
};

class TConfiguracoes {
public:
    // AOwner may be none; the parts are made by the virtual factories, so a
    // derived class passes ACriarPartes false and calls CriarPartes itself.
    explicit TConfiguracoes(TZUZuDFe* AOwner, bool ACriarPartes = true);
    virtual ~TConfiguracoes();
    TConfiguracoes(const TConfiguracoes&) = delete;
    TConfiguracoes& operator=(const TConfiguracoes&) = delete;

    virtual void Assign(const TConfiguracoes& Source);

    TZUZuDFe* Owner() const { return FOwner; }
    // The owner's facade, or none while there is no owner or no facade yet.
    TDFeSSL* SSL() const;

    TGeralConf& Geral() const { return *FGeral; }
    TWebServicesConf& WebServices() const { return *FWebServices; }
    TCertificadosConf& Certificados() const { return *FCertificados; }
    TArquivosConf& Arquivos() const { return *FArquivos; }
    TRespTecConf& RespTec() const { return *FRespTec; }

    std::string SessaoIni;
    std::string ChaveCryptINI;

protected:
    virtual std::unique_ptr<TGeralConf> CreateGeralConf();
    virtual std::unique_ptr<TWebServicesConf> CreateWebServicesConf();
    virtual std::unique_ptr<TCertificadosConf> CreateCertificadosConf();
    virtual std::unique_ptr<TArquivosConf> CreateArquivosConf();
    virtual std::unique_ptr<TRespTecConf> CreateRespTecConf();
    void CriarPartes();

private:
    TZUZuDFe* FOwner;
    std::unique_ptr<TGeralConf> FGeral;
    std::unique_ptr<TWebServicesConf> FWebServices;
    std::unique_ptr<TCertificadosConf> FCertificados;
    std::unique_ptr<TArquivosConf> FArquivos;
    std::unique_ptr<TRespTecConf> FRespTec;
};

// The IBGE code of a state abbreviation (exact, upper case), 0 for others.
int UFParaCodigo(const std::string& UF);
