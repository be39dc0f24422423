/*
 * Holds the component's settings in five parts: general, web services, certificate, files and
 * technical contact. TConfiguracoes creates the parts and gives each a reference to itself,
 * through which they reach one another and the certificate facade. Setters for connection, library
 * and certificate values store the value and also pass it to the facade when an owner provides
 * one. The file settings turn flags and document data into folder paths and create those folders
 * on demand. Assign copies part by part, mostly through the setters, so the target's own facade is
 * kept in step.
 */
#include "nfe/webservices/ZUZuDFeConfiguracoes.h"

#include "platform/uFiles.h"
#include "platform/uSysUtils.h"

#include "nfe/model/pcnConversao.h"
#include "nfe/webservices/ZUZuDFe.h"

namespace {

// A connection setting kept here and passed on to the certificate facade,
// when there is one, only when it changes.
template <class T>
void Encaminhar(TConfiguracoes& conf, T& campo, const T& v, T TDFeSSL::*noFacade)
{
    // An unchanged value returns early and does not touch the facade. The member pointer names the
    // facade field that receives the new value.
    if (v == campo) return;
    campo = v;
    if (TDFeSSL* ssl = conf.SSL()) ssl->*noFacade = v;
}

std::string SoNumeros(const std::string& s)
{
    std::string r;
    for (char c : s)
        if (c >= '0' && c <= '9') r += c;
    return r;
}

struct TSSLCombinacao {
    TSSLLib lib;
    TSSLCryptLib cry;
    TSSLHttpLib http;
    TSSLXmlSignLib xs;
};
// Read in both directions: SetSSLLib goes from a library to its three parts, and AtualizarSSLLib
// from the parts back to the library. Each row therefore needs a distinct set of parts; if two
// were equal, the later row would win on the way back.
const TSSLCombinacao kCombinacoes[] = {
    {libNone, cryNone, httpNone, xsNone},
    {libOpenSSL, cryOpenSSL, httpOpenSSL, xsLibXml2},
    {libCapicom, cryCapicom, httpWinINet, xsMsXmlCapicom},
    {libCapicomDelphiSoap, cryCapicom, httpIndy, xsMsXmlCapicom},
    {libWinCrypt, cryWinCrypt, httpWinHttp, xsLibXml2},
};

}  // namespace

// The match is exact and in capitals: "SP" gives 35, while "sp" or an unknown text gives 0, which
// SetUF takes as a refusal.
int UFParaCodigo(const std::string& UF)
{
    static const struct {
        const char* uf;
        int codigo;
    } ufs[] = {{"AC", 12}, {"AL", 27}, {"AP", 16}, {"AM", 13}, {"BA", 29}, {"CE", 23}, {"DF", 53},
               {"ES", 32}, {"GO", 52}, {"MA", 21}, {"MT", 51}, {"MS", 50}, {"MG", 31}, {"PA", 15},
               {"PB", 25}, {"PR", 41}, {"PE", 26}, {"PI", 22}, {"RJ", 33}, {"RN", 24}, {"RS", 43},
               {"RO", 11}, {"RR", 14}, {"SC", 42}, {"SP", 35}, {"SE", 28}, {"TO", 17}};
    for (const auto& u : ufs)
        if (UF == u.uf) return u.codigo;
    return 0;
}

// ---------------------------------------------------------------- general

void TGeralConf::SetSSLLib(TSSLLib v)
{
    // While this flag is false the part setters do not recompute FSSLLib, which would otherwise
    // pass through mixed states. It must return to true on every way out, hence the catch that
    // restores it and rethrows. A library without a row, such as libCustom, leaves the parts
    // unchanged.
    FAtualizandoSSLLib = false;
    try {
        for (const TSSLCombinacao& c : kCombinacoes)
            if (c.lib == v) {
                SetSSLCryptLib(c.cry);
                SetSSLHttpLib(c.http);
                SetSSLXmlSignLib(c.xs);
            }
    } catch (...) {
        FAtualizandoSSLLib = true;
        throw;
    }
    FAtualizandoSSLLib = true;
    FSSLLib = v;
}

// Derives the library from the three parts. OpenSSL for cryptography and HTTP with xsLibXml2 gives
// libOpenSSL; changing just the HTTP part to httpWinHttp matches no row and gives libCustom.
void TGeralConf::AtualizarSSLLib()
{
    if (!FAtualizandoSSLLib) return;
    FSSLLib = libCustom;
    for (const TSSLCombinacao& c : kCombinacoes)
        if (c.cry == FSSLCryptLib && c.http == FSSLHttpLib && c.xs == FSSLXmlSignLib) FSSLLib = c.lib;
}

void TGeralConf::SetSSLCryptLib(TSSLCryptLib v)
{
    // The facade is told first, so if it throws, the stored value and the derived library stay as
    // they were. The next two setters keep the same order.
    if (TDFeSSL* ssl = FpConfiguracoes.SSL()) ssl->SetSSLCryptLib(v);
    FSSLCryptLib = v;
    AtualizarSSLLib();
}

void TGeralConf::SetSSLHttpLib(TSSLHttpLib v)
{
    if (TDFeSSL* ssl = FpConfiguracoes.SSL()) ssl->SetSSLHttpLib(v);
    FSSLHttpLib = v;
    AtualizarSSLLib();
}

void TGeralConf::SetSSLXmlSignLib(TSSLXmlSignLib v)
{
    if (TDFeSSL* ssl = FpConfiguracoes.SSL()) ssl->SetSSLXmlSignLib(v);
    FSSLXmlSignLib = v;
    AtualizarSSLLib();
}

int TGeralConf::FormaEmissaoCodigo() const { return StrToIntDef(pcnConversao::TpEmisToStr(FFormaEmissao), 0); }

std::string TGeralConf::FormatoAlerta() const
{
    // A format needs at least one marker to be used; without any, every alert would read the same,
    // so the default is returned instead. The stored text is not changed.
    for (const char* marca : {"%TAGNIVEL%", "%TAG%", "%ID%", "%MSG%", "%DESCRICAO%"})
        if (FFormatoAlerta.find(marca) != std::string::npos) return FFormatoAlerta;
    return "TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.";
}

void TGeralConf::Assign(const TGeralConf& Source)
{
    // The library goes first and the parts after it. For a custom combination the first call
    // changes no part, and the three that follow copy them; the last one derives the library from
    // the complete set.
    SetSSLLib(Source.SSLLib());
    SetSSLCryptLib(Source.SSLCryptLib());
    SetSSLHttpLib(Source.SSLHttpLib());
    SetSSLXmlSignLib(Source.SSLXmlSignLib());
    SetFormaEmissao(Source.FormaEmissao());
    Salvar = Source.Salvar;
    ExibirErroSchema = Source.ExibirErroSchema;
    // The raw field is read, not FormatoAlerta(), so the default text is not stored as if it had
    // been chosen.
    SetFormatoAlerta(Source.FFormatoAlerta);
    RetirarAcentos = Source.RetirarAcentos;
    RetirarEspacos = Source.RetirarEspacos;
    ValidarDigest = Source.ValidarDigest;
}

// ----------------------------------------------------------- web services

void TWebServicesConf::SetUF(const std::string& v)
{
    // An unknown state is ignored without an error, so FUF and FUFCodigo keep their previous
    // values and always change together.
    const int codigo = UFParaCodigo(v);
    if (codigo == 0) return;
    FUF = v;
    FUFCodigo = codigo;
}

void TWebServicesConf::SetProxyHost(const std::string& v)
{
    Encaminhar(FpConfiguracoes, FProxyHost, v, &TDFeSSL::ProxyHost);
}

void TWebServicesConf::SetProxyPort(const std::string& v)
{
    Encaminhar(FpConfiguracoes, FProxyPort, v, &TDFeSSL::ProxyPort);
}

void TWebServicesConf::SetProxyUser(const std::string& v)
{
    Encaminhar(FpConfiguracoes, FProxyUser, v, &TDFeSSL::ProxyUser);
}

void TWebServicesConf::SetProxyPass(const std::string& v)
{
    Encaminhar(FpConfiguracoes, FProxyPass, v, &TDFeSSL::ProxyPass);
}

void TWebServicesConf::SetTimeOut(int v) { Encaminhar(FpConfiguracoes, FTimeOut, v, &TDFeSSL::TimeOut); }

void TWebServicesConf::SetTimeOutPorThread(bool v)
{
    Encaminhar(FpConfiguracoes, FTimeOutPorThread, v, &TDFeSSL::TimeOutPorThread);
}

void TWebServicesConf::SetSSLType(TSSLType v) { Encaminhar(FpConfiguracoes, FSSLType, v, &TDFeSSL::SSLType); }
void TWebServicesConf::SetArquivoCA(const std::string& v)
{
    Encaminhar(FpConfiguracoes, FArquivoCA, v, &TDFeSSL::ArquivoCA);
}

std::string TWebServicesConf::LerParamsIniServicos()
{
    const std::string arquivo = Trim(FpConfiguracoes.Arquivos().IniServicos());
    if (arquivo.empty() || !FileExists(arquivo)) return {};
    return ReadFileBytes(arquivo);
}

std::string TWebServicesConf::LerParamsInterno() { return LerRecursoRCDATA(ResourceName); }

// The service list comes from the external file when it exists and has content, otherwise from the
// built-in resource. The text is split at CR, LF or CRLF, keeping blank lines: "a", CRLF, CRLF,
// "b" gives "a", an empty line and "b". A last line without a line end is kept too.
void TWebServicesConf::LerParams()
{
    std::string texto = LerParamsIniServicos();
    if (texto.empty()) texto = LerParamsInterno();
    FParams.clear();
    std::string linha;
    for (size_t i = 0; i < texto.size(); ++i) {
        const char c = texto[i];
        if (c == '\r' || c == '\n') {
            FParams.push_back(linha);
            linha.clear();
            // Skips the LF of a CRLF pair, which would otherwise add an empty line after each real
            // one.
            if (c == '\r' && i + 1 < texto.size() && texto[i + 1] == '\n') ++i;
        } else {
            linha += c;
        }
    }
    if (!linha.empty()) FParams.push_back(linha);
}

void TWebServicesConf::Assign(const TWebServicesConf& Source)
{
    ResourceName = Source.ResourceName;
    Visualizar = Source.Visualizar;
    SetUF(Source.UF());
    SetAmbiente(Source.Ambiente());
    SetProxyHost(Source.ProxyHost());
    SetProxyPort(Source.ProxyPort());
    SetProxyUser(Source.ProxyUser());
    SetProxyPass(Source.ProxyPass());
    AguardarConsultaRet = Source.AguardarConsultaRet;
    SetTentativas(Source.Tentativas());
    SetIntervaloTentativas(Source.IntervaloTentativas());
    AjustaAguardaConsultaRet = Source.AjustaAguardaConsultaRet;
    Salvar = Source.Salvar;
    QuebradeLinha = Source.QuebradeLinha;
    SetSSLType(Source.SSLType());
    SetTimeOut(Source.TimeOut());
    SetTimeOutPorThread(Source.TimeOutPorThread());
    SetArquivoCA(Source.ArquivoCA());
    SetParams(Source.Params());
    TimeZoneConf = Source.TimeZoneConf;
}

// ------------------------------------------------------------ certificate

void TCertificadosConf::SetURLPFX(const std::string& v)
{
    if (v == FURLPFX) return;
    FURLPFX = v;
    if (TDFeSSL* ssl = FpConfiguracoes.SSL()) ssl->SetURLPFX(v);
}

void TCertificadosConf::SetArquivoPFX(const std::string& v)
{
    if (v == FArquivoPFX) return;
    FArquivoPFX = v;
    if (TDFeSSL* ssl = FpConfiguracoes.SSL()) ssl->SetArquivoPFX(v);
}

void TCertificadosConf::SetDadosPFX(const std::string& v)
{
    if (v == FDadosPFX) return;
    FDadosPFX = v;
    if (TDFeSSL* ssl = FpConfiguracoes.SSL()) ssl->SetDadosPFX(v);
}

// Two forms are kept. The text as given serves for the comparison and goes to the facade;
// FNumeroSerie is the form without spaces and in capitals, so "1a 2b" is stored there as "1A2B".
void TCertificadosConf::SetNumeroSerie(const std::string& v)
{
    if (v == FNumeroSerieBruto) return;
    FNumeroSerieBruto = v;
    FNumeroSerie = Trim(UpperCase(StringReplace(v, " ", "")));
    if (TDFeSSL* ssl = FpConfiguracoes.SSL()) ssl->SetNumeroSerie(v);
}

void TCertificadosConf::SetSenha(const std::string& v)
{
    // The password is not held in plain form, so the new one is encrypted with the current key and
    // the results are compared. An empty FK means none was set yet, and then even an empty
    // password is stored and passed on.
    if (!FK.empty() && StrCrypt(v, FK) == FSenha) return;
    // Each change makes a new key from the time of day, so 14:05:09.123 gives "140509123". FSenha
    // is readable only with the key it was written with, so both must change together.
    FK = FormatDateTime("hhnnsszzz", Now());
    FSenha = StrCrypt(v, FK);
    if (TDFeSSL* ssl = FpConfiguracoes.SSL()) ssl->SetSenha(v);
}

void TCertificadosConf::Assign(const TCertificadosConf& Source)
{
    SetDadosPFX(Source.DadosPFX());
    // Going through SetSenha encrypts the password under this object's own key instead of copying
    // the source's pair.
    SetSenha(Source.Senha());
    SetNumeroSerie(Source.NumeroSerie());
    SetArquivoPFX(Source.ArquivoPFX());
    SetURLPFX(Source.URLPFX());
    VerificarValidade = Source.VerificarValidade;
}

// ------------------------------------------------------------------ files

std::string TArquivosConf::PathSalvar()
{
    if (FPathSalvar.empty()) FPathSalvar = ProgramFolder() + "Docs";
    FPathSalvar = IncludeTrailingPathDelimiter(Trim(FPathSalvar));
    return FPathSalvar;
}

std::string TArquivosConf::PathSchemas()
{
    if (FPathSchemas.empty()) FPathSchemas = ProgramFolder() + "Schemas";
    FPathSchemas = IncludeTrailingPathDelimiter(Trim(FPathSchemas));
    return FPathSchemas;
}

std::string TArquivosConf::IniServicos()
{
    // The default name is fixed at the first call, so ResourceName has to be set before then to
    // have an effect on it.
    if (FIniServicos.empty()) FIniServicos = ProgramFolder() + FpConfiguracoes.WebServices().ResourceName + ".ini";
    return FIniServicos;
}

// Separation by day requires separation by month. Turning months off turns days off, and
// SetSepararPorDia turns months on when days are turned on.
void TArquivosConf::SetSepararPorMes(bool v)
{
    FSepararPorMes = v;
    if (!v) FSepararPorDia = false;
}

void TArquivosConf::SetSepararPorDia(bool v)
{
    FSepararPorDia = v;
    if (v) FSepararPorMes = true;
}

// Appends one folder level per entry of OrdenacaoPath, in its order, and creates the result. With
// CNPJ, month and literal chosen, base Docs, CNPJ 12.345/0001, March 2024 and "NFe" give Docs,
// 123450001, 202403, NFe. A level without a value is left out.
std::string TArquivosConf::GetPath(const std::string& APath, const std::string& ALiteral, const std::string& CNPJ,
                                   const std::string& IE, TDateTime Data, const std::string& ModeloDescr)
{
    std::string dir = APath.empty() ? PathSalvar() : APath;
    // The order is derived from the flags only while the list is empty, and then kept. A list set
    // by the caller is used as it stands, and flags should be set before the first call.
    if (OrdenacaoPath.empty()) {
        if (SepararPorCNPJ) OrdenacaoPath.push_back(opCNPJ);
        if (SepararPorIE) OrdenacaoPath.push_back(opIE);
        if (SepararPorModelo) OrdenacaoPath.push_back(opModelo);
        if (SepararPorAno || FSepararPorMes || FSepararPorDia) OrdenacaoPath.push_back(opData);
        if (AdicionarLiteral) OrdenacaoPath.push_back(opLiteral);
    }
    auto nivel = [&](const std::string& t) { dir = IncludeTrailingPathDelimiter(dir) + t; };
    for (TTagOrdenacaoPath item : OrdenacaoPath) {
        switch (item) {
        case opCNPJ: {
            std::string n = SoNumeros(CNPJ);
            // Without a CNPJ from the caller, the one in the certificate is used; if that has no
            // digits either, the level is left out.
            if (n.empty())
                if (TDFeSSL* ssl = FpConfiguracoes.SSL()) n = SoNumeros(ssl->CertCNPJ());
            if (!n.empty()) nivel(n);
            break;
        }
        case opModelo: {
            std::string m = ModeloDescr;
            if (m.empty() && FpConfiguracoes.Owner()) m = FpConfiguracoes.Owner()->GetNomeModeloDFe();
            if (!m.empty()) nivel(m);
            break;
        }
        case opData: {
            const TDateTime d = Data == 0 ? Now() : Data;
            if (SepararPorAno) nivel(FormatDateTime("yyyy", d));
            if (FSepararPorMes) {
                // Under a year folder the month is enough; without one the year joins it, so that
                // the same month of two years does not share a folder. 5 March 2024 gives 2024,
                // 03, 05 or 202403, 05.
                nivel(SepararPorAno ? FormatDateTime("mm", d) : FormatDateTime("yyyymm", d));
                if (FSepararPorDia) nivel(FormatDateTime("dd", d));
            }
            break;
        }
        case opLiteral:
            // The literal is not repeated when the path already ends with it, for instance when
            // the base folder was named after it.
            if (!ALiteral.empty() && !EndsText(ALiteral, ExcludeTrailingPathDelimiter(dir))) nivel(ALiteral);
            break;
        case opIE: {
            const std::string n = SoNumeros(IE);
            if (!n.empty()) nivel(n);
            break;
        }
        default: break;
        }
    }
    if (!DirectoryExists(dir)) ForceDirectories(dir);
    return dir;
}

std::string TArquivosConf::GetPathDownload(const std::string& xNome, const std::string& CNPJ, const std::string& IE,
                                           TDateTime Data)
{
    if (DownloadDFe.PathDownload.empty()) DownloadDFe.PathDownload = PathSalvar();
    std::string base = DownloadDFe.PathDownload;
    if (DownloadDFe.SepararPorNome && !xNome.empty()) {
        std::string nome;
        // Keeping only letters and digits removes separators and other characters that could split
        // or spoil the folder name: "Loja & Cia" becomes "LojaCia".
        for (char c : xNome)
            if (std::isalnum(static_cast<unsigned char>(c))) nome += c;
        base = IncludeTrailingPathDelimiter(base) + nome;
    }
    return GetPath(base, "Down", CNPJ, IE, Data);
}

std::string TArquivosConf::GetPathDownloadEvento(TZUZuTipoEvento tipoEvento, const std::string& xNome,
                                                 const std::string& CNPJ, const std::string& IE, TDateTime Data)
{
    if (DownloadDFe.PathDownload.empty()) DownloadDFe.PathDownload = PathSalvar();
    std::string base = DownloadDFe.PathDownload;
    if (DownloadDFe.SepararPorNome && !xNome.empty()) {
        std::string nome;
        for (char c : xNome)
            if (std::isalnum(static_cast<unsigned char>(c))) nome += c;
        base = IncludeTrailingPathDelimiter(base) + nome;
    }
    std::string dir = GetPath(base, "Evento", CNPJ, IE, Data);
    if (AdicionarLiteral) dir = IncludeTrailingPathDelimiter(dir) + pcnConversao::TpEventoToDescStr(tipoEvento);
    // GetPath created the folder up to its own last level; the event description was added
    // afterwards, so the longer path needs its own check.
    if (!DirectoryExists(dir)) ForceDirectories(dir);
    return dir;
}

void TArquivosConf::Assign(const TArquivosConf& Source)
{
    // The raw fields are copied because the getters would fill in defaults, and the target would
    // then hold those as explicit paths.
    SetPathSalvar(Source.FPathSalvar);
    SetPathSchemas(Source.FPathSchemas);
    SetIniServicos(Source.FIniServicos);
    Salvar = Source.Salvar;
    AdicionarLiteral = Source.AdicionarLiteral;
    SepararPorCNPJ = Source.SepararPorCNPJ;
    SepararPorIE = Source.SepararPorIE;
    SepararPorModelo = Source.SepararPorModelo;
    SetSepararPorMes(Source.SepararPorMes());
    SetSepararPorDia(Source.SepararPorDia());
    DownloadDFe = Source.DownloadDFe;
    OrdenacaoPath = Source.OrdenacaoPath;
}

void TRespTecConf::Assign(const TRespTecConf& Source)
{
    IdCSRT = Source.IdCSRT;
    CSRT = Source.CSRT;
}

// --------------------------------------------------------------- settings

TConfiguracoes::TConfiguracoes(TZUZuDFe* AOwner, bool ACriarPartes) : FOwner(AOwner)
{
    // A call made during this constructor reaches the Create functions of this class, not
    // overrides in a derived one. A derived class with its own parts must pass false and call
    // CriarPartes from its own constructor.
    if (ACriarPartes) CriarPartes();
}

TConfiguracoes::~TConfiguracoes() = default;

// Calling this again destroys the existing parts and their settings, so references to them
// obtained earlier become invalid.
void TConfiguracoes::CriarPartes()
{
    FGeral = CreateGeralConf();
    FWebServices = CreateWebServicesConf();
    FCertificados = CreateCertificadosConf();
    FArquivos = CreateArquivosConf();
    FRespTec = CreateRespTecConf();
}

// Null without an owner. The setters test for this and then just store the value.
TDFeSSL* TConfiguracoes::SSL() const { return FOwner ? FOwner->SSLPtr() : nullptr; }

std::unique_ptr<TGeralConf> TConfiguracoes::CreateGeralConf() { return std::make_unique<TGeralConf>(*this); }
std::unique_ptr<TWebServicesConf> TConfiguracoes::CreateWebServicesConf()
{
    return std::make_unique<TWebServicesConf>(*this);
}
std::unique_ptr<TCertificadosConf> TConfiguracoes::CreateCertificadosConf()
{
    return std::make_unique<TCertificadosConf>(*this);
}
std::unique_ptr<TArquivosConf> TConfiguracoes::CreateArquivosConf() { return std::make_unique<TArquivosConf>(*this); }
std::unique_ptr<TRespTecConf> TConfiguracoes::CreateRespTecConf() { return std::make_unique<TRespTecConf>(*this); }

// Both objects must already have their parts. This object's owner does not change, so the copied
// values go to its own facade.
void TConfiguracoes::Assign(const TConfiguracoes& Source)
{
    Geral().Assign(Source.Geral());
    WebServices().Assign(Source.WebServices());
    Certificados().Assign(Source.Certificados());
    Arquivos().Assign(Source.Arquivos());
    RespTec().Assign(Source.RespTec());
}
