/*
 * Holds the NF-e side of the component's settings: the general options, the folders where files
 * go, and the object that ties both together. The configuration's constructor builds its parts
 * through the two factory overrides at the end. Setters keep derived or normalised values in step,
 * and the Assign methods copy one configuration's settings into another.
 */
#include "nfe/webservices/ZUZuNFeConfiguracoes.h"

#include "platform/uFiles.h"
#include "platform/uSysUtils.h"

#include "nfe/model/pcnConversao.h"
#include "nfe/webservices/ZUZuDFe.h"

#include <cstdio>

void TGeralConfNFe::SetModeloDF(TpcnModeloDF v)
{
    FModeloDF = v;
    // The numeric code is derived from the model's text here, so changing the model by another
    // route would leave the two out of step; text that is not a number gives 0.
    FModeloDFCodigo = StrToIntDef(ModeloDFToStr(v), 0);
}

void TGeralConfNFe::SetIdCSC(const std::string& v)
{
    if (v == FIdCSC) return;
    int numero = 0;
    if (!TryStrToInt(Trim(v), numero)) numero = 0;
    char texto[16];
    // Pads to six digits: "7" is stored as "000007", while blank or non-numeric text that differs
    // from the stored value becomes "000000".
    std::snprintf(texto, sizeof texto, "%.6d", numero);
    FIdCSC = texto;
}

void TGeralConfNFe::SetCSC(const std::string& v)
{
    if (v == FCSC) return;
    FCSC = Trim(v);
}

void TGeralConfNFe::Assign(const TGeralConf& Source)
{
    TGeralConf::Assign(Source);
    const auto* s = dynamic_cast<const TGeralConfNFe*>(&Source);
    // A source of another class still gets its base settings copied; only the NF-e fields are
    // skipped.
    if (!s) return;
    SetModeloDF(s->ModeloDF());
    SetVersaoDF(s->VersaoDF());
    AtualizarXMLCancelado = s->AtualizarXMLCancelado;
    SetIdCSC(s->IdCSC());
    SetCSC(s->CSC());
    VersaoQRCode = s->VersaoQRCode;
    CamposFatObrigatorios = s->CamposFatObrigatorios;
    ForcarGerarTagRejeicao938 = s->ForcarGerarTagRejeicao938;
    ForcarGerarTagRejeicao906 = s->ForcarGerarTagRejeicao906;
}

void TArquivosConfNFe::Assign(const TArquivosConf& Source)
{
    TArquivosConf::Assign(Source);
    const auto* s = dynamic_cast<const TArquivosConfNFe*>(&Source);
    if (!s) return;
    EmissaoPathNFe = s->EmissaoPathNFe;
    SalvarEvento = s->SalvarEvento;
    SalvarApenasNFeProcessadas = s->SalvarApenasNFeProcessadas;
    NormatizarMunicipios = s->NormatizarMunicipios;
    PathNFe = s->PathNFe;
    PathInu = s->PathInu;
    PathEvento = s->PathEvento;
    PathArquivoMunicipios = s->PathArquivoMunicipios;
}

std::string TArquivosConfNFe::GetPathNFe(TDateTime Data, const std::string& CNPJ, const std::string& IE, int Modelo)
{
    // Stays empty for a model other than 55, 65 or 0; 0 takes the owner's model name, or "NFe"
    // without an owner.
    std::string descricao;
    if (Modelo == 55) descricao = "NFe";
    else if (Modelo == 65)
        descricao = "NFCe";
    else if (Modelo == 0)
        descricao = FpConfiguracoes.Owner() ? FpConfiguracoes.Owner()->GetNomeModeloDFe() : "NFe";
    return GetPath(PathNFe, descricao, CNPJ, IE, Data, descricao);
}

std::string TArquivosConfNFe::GetPathInu(const std::string& CNPJ, const std::string& IE, const std::string& ModeloDescr)
{
    return GetPath(PathInu, "Inu", CNPJ, IE, 0, ModeloDescr);
}

std::string TArquivosConfNFe::GetPathEvento(TZUZuTipoEvento tipoEvento, const std::string& CNPJ, const std::string& IE,
                                            TDateTime Data)
{
    std::string dir = GetPath(PathEvento, "Evento", CNPJ, IE, Data);
    if (AdicionarLiteral) dir = IncludeTrailingPathDelimiter(dir) + pcnConversao::TpEventoToDescStr(tipoEvento);
    // The event-type subfolder is appended after GetPath returns, so the final path is checked and
    // created here.
    if (!DirectoryExists(dir)) ForceDirectories(dir);
    return dir;
}

TConfiguracoesNFe::TConfiguracoesNFe(TZUZuDFe* AOwner) : TConfiguracoes(AOwner, false)
{
    // Runs in this constructor's body because virtual calls made from the base constructor would
    // not reach this class's factories.
    CriarPartes();
    SessaoIni = "NFe";
    WebServices().ResourceName = "ZUZuNFeServicos";
}

std::unique_ptr<TGeralConf> TConfiguracoesNFe::CreateGeralConf() { return std::make_unique<TGeralConfNFe>(*this); }
std::unique_ptr<TArquivosConf> TConfiguracoesNFe::CreateArquivosConf()
{
    return std::make_unique<TArquivosConfNFe>(*this);
}
