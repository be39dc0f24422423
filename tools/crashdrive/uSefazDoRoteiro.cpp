/*
 * Carries the settings of "sefaz.ini" into the NF-e components. LerSefazDoRoteiro reads and checks
 * them, and its result is handed to ApontarParaSefaz, which gives Ajustar the time-out chosen for
 * the current stage.
 */
#include "tools/crashdrive/uSefazDoRoteiro.h"

#include "platform/uFiles.h"
#include "platform/uIniFiles.h"
#include "platform/uSysUtils.h"

#include "shell/uVariaveisGlobais.h"

#include "nfce/uBLLNFCe.h"
#include "nfce/uSatNFCe.h"

#include "nfe/webservices/ZUZuNFe.h"

namespace Roteiro {
namespace {

void Ajustar(TZUZuNFe& nfe, const TSefazDoRoteiro& s, int timeOut)
{
    // LerParamsIni comes last, so it runs with the new table name set and the previous parameters
    // emptied.
    TConfiguracoes& c = nfe.Configuracoes();
    c.WebServices().SetArquivoCA(s.CA);
    c.WebServices().SetTimeOut(timeOut);
    c.Arquivos().SetIniServicos(s.Tabela);
    c.Arquivos().SetPathSchemas(s.Schemas);
    c.WebServices().SetParams({});
    nfe.LerParamsIni();
}

}  // namespace

TSefazDoRoteiro LerSefazDoRoteiro(const std::string& pPasta)
{
    TIniFile ini(PathCombine(pPasta, "sefaz.ini"));
    TSefazDoRoteiro s;
    s.Tabela = ini.ReadString("SEFAZ", "TABELA", "");
    s.CA = ini.ReadString("SEFAZ", "CA", "");
    s.Schemas = ini.ReadString("SEFAZ", "SCHEMAS", "");
    s.Pfx = ini.ReadString("SEFAZ", "PFX", "");
    s.Senha = ini.ReadString("SEFAZ", "SENHA", "");
    // A missing time-out key keeps the struct's default, 1500 or 8000 ms.
    s.TimeOut = ini.ReadInteger("SEFAZ", "TIMEOUT", s.TimeOut);
    s.TimeOutTransmissao = ini.ReadInteger("SEFAZ", "TIMEOUT_TRANSMISSAO", s.TimeOutTransmissao);
    if (s.Tabela.empty() || s.CA.empty() || s.Pfx.empty())
        throw Exception("sefaz.ini sem a tabela de serviços, a autoridade ou o certificado");
    return s;
}

void ApontarParaSefaz(const TSefazDoRoteiro& pSefaz, int pTimeOutMs)
{
    // The settings are captured by value because the callback outlives this call.
    TSatNFCe::SetAjusteComponente([pSefaz, pTimeOutMs](TZUZuNFe& nfe) { Ajustar(nfe, pSefaz, pTimeOutMs); });
    // The cast gives null when sat is empty or another kind of issuer, and the step is skipped.
    if (auto* emissor = dynamic_cast<TSatNFCe*>(sat.get())) Ajustar(emissor->ZUZuNFe(), pSefaz, pTimeOutMs);
    if (TBLLNFCe::Existe()) Ajustar(TBLLNFCe::GetInstance(nullptr, nullptr).ZUZuNFe(), pSefaz, pTimeOutMs);
}

}  // namespace Roteiro
