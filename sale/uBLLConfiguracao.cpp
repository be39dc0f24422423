/*
 * Loads the terminal's configuration row and completes it in memory with data from elsewhere. Load
 * reads the row first, since its NRCaixa picks the cash session to look up, and then copies the
 * behaviour settings from the global parameter service. Both Load and LoadConfiguracao therefore
 * need `parametros` to be filled beforehand.
 */
#include "sale/uBLLConfiguracao.h"

#include "shell/uParametro.h"
#include "shell/uVariaveisGlobais.h"

#include "sale/uBLLCaixaControle.h"
#include "sale/uModelUsuario.h"

namespace {
std::string OperadorLogado() { return usuarioLogado ? usuarioLogado->USUOPID : std::string(); }

TParametro& Parametros()
{
    if (!parametros) throw Exception("Os parâmetros do sistema não foram carregados");
    return *parametros;
}
}  // namespace

TBLLConfiguracao::TBLLConfiguracao(TDBConnection* ALocalConn, TDBConnection* AZiraDoduConn)
    : TBaseBLL(&TConfiguracao::ClassInfo(), ALocalConn, OperadorLogado()),
      FConnLocal(ALocalConn),
      FConnZiraDodu(AZiraDoduConn)
{
}

std::unique_ptr<TBaseData> TBLLConfiguracao::Load(int64_t AKeyID)
{
    std::unique_ptr<TBaseData> obj = TBaseBLL::Load(AKeyID);
    // Without its row the terminal does not know which terminal it is, and
    // nothing after it can work.
    if (!obj) throw Exception("Registro " + std::to_string(AKeyID) + " da tabela CONFIGURACAO não encontrado");
    auto* conf = static_cast<TConfiguracao*>(obj.get());

    {
        TBLLCaixaControle caixaControle(FConnLocal, FConnZiraDodu);
        conf->SetCaixaControle(caixaControle.GetControleAberto(conf->NRCaixa));
        // CaixaAberto is derived from the session just set, so the flag and the session agree
        // after a load.
        conf->CaixaAberto = conf->CaixaControle() != nullptr;
    }

    TParametro& p = Parametros();
    // Values of parameter 63 other than 2 and 3 leave teNormal in place.
    conf->TipoEstoque = teNormal;
    switch (p.GetInteger(63)) {
    case 2: conf->TipoEstoque = teLoteMaisVelho; break;
    case 3: conf->TipoEstoque = teLoteNoPdv; break;
    default: break;
    }
    conf->ForcarLoteEstoque = p.GetBoolean(64);
    conf->Parametro65 = p.GetBoolean(65);
    conf->EtiquetaDeBalanca = p.GetBoolean(66);
    // With scale labels off, the digit count and the label kind are left as the row load set them.
    if (conf->EtiquetaDeBalanca) {
        conf->QTD_De_Digitos_Codigo = p.GetInteger(67);
        conf->Etiqueta = etqQTD;
        if (p.GetInteger(68) == 2) conf->Etiqueta = etqPreco;
    }
    return obj;
}

std::unique_ptr<TConfiguracao> TBLLConfiguracao::LoadConfiguracao(int64_t AKeyID)
{
    std::unique_ptr<TBaseData> obj = Load(AKeyID);
    return std::unique_ptr<TConfiguracao>(static_cast<TConfiguracao*>(obj.release()));
}

bool TBLLConfiguracao::Save(TBaseData* ABaseData)
{
    bool result = TBaseBLL::Save(ABaseData);
    // Observers are told whatever Save returned; an exception from the base save skips them.
    if (auto* conf = dynamic_cast<TConfiguracao*>(ABaseData)) conf->notityObserves();
    return result;
}
