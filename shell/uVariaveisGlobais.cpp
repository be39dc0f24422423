#include "shell/uVariaveisGlobais.h"

std::shared_ptr<TUsuario> usuarioLogado;
std::shared_ptr<TCaixaPDV> caixaPDV;
std::shared_ptr<TConfiguracao> configuracao;
std::shared_ptr<TCadEmp> emitente;
std::shared_ptr<TParametro> parametros;
double ValorMaximoVenda = 0;
double QTDMaximaPermitida = 0;
bool Excluir_Icms_BC_PISCofins = false;
std::shared_ptr<IImpressora> impressora;
std::shared_ptr<TImpressoraProxy> impressoraProxy;
std::shared_ptr<ISat> sat;
std::shared_ptr<IBalanca> balanca;
std::shared_ptr<ITEF> TEF;
std::shared_ptr<TTEFProxy> TEFProxy;
std::shared_ptr<TStatusSat> status_sat;
std::shared_ptr<TStringList> MenssagensDoSistema;
std::shared_ptr<TStringList> MenssagensNaoFiscal;

namespace {
bool GSatEhNFCe = false;

// Unit finalization: the drivers are let go before anything else of the
// process goes, in the order the hardware expects.
struct TFinalizacao {
    ~TFinalizacao() { LiberarDispositivosGlobais(); }
};
}  // namespace

bool SatEhNFCe() { return GSatEhNFCe && sat != nullptr; }
void SetSatEhNFCe(bool value) { GSatEhNFCe = value; }

void LiberarDispositivosGlobais()
{
    impressora.reset();
    sat.reset();
    GSatEhNFCe = false;
    balanca.reset();
    TEF.reset();
    status_sat.reset();
}

// Constructed after the globals above, so destroyed before them.
static TFinalizacao GFinalizacao;
