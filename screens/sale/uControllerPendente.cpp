/*
 * Runs the list of held sales as a modal session driven by the view. The constructor fills the
 * view from SqlPendentes and shows it, and the view's keys and buttons call back into Recuperar,
 * Excluir and ImportarXML. Those methods take the sale number from the view's selection and load
 * the sale afresh through FBllVenda, so what they act on is the stored sale and not the listed
 * row. Recovery ends by closing the list and moving the loaded sale into FControllerVenda;
 * deletion leaves the list open with one row fewer.
 */
#include "screens/sale/uControllerPendente.h"

#include "platform/uSysUtils.h"

#include "persistence/uDBCommand.h"

#include "shell/uBuscaRapida.h"
#include "shell/uDMPesquisas.h"
#include "shell/uVariaveisGlobais.h"

#include "sale/uBLLVenda.h"
#include "sale/uIImpressoraProxy.h"
#include "sale/uModelUsuario.h"
#include "sale/uModelVenda.h"
#include "sale/uVendaCopiaContingencia.h"

#include "sat/uBLLSatLog.h"
#include "sat/uSatProxy.h"

#include "screens/orders/uAguarde.h"
#include "screens/sale/uControllerPagamento.h"
#include "screens/sale/uIViewVenda.h"
#include "screens/uAutorizacaoSupervisor.h"

#include <optional>
#include <string>

// The WHERE text comes from TBLLVenda, as does that of the sale screen's own count, so a sale
// counted there is also listed here. The item count leaves out cancelled items: 5 items with 2
// cancelled show 3, and a null cancelled count is taken as 0.
std::string TControllerPendente::SqlPendentes()
{
    // An issued sale never finished (40 still "P") is listed with the held
    // ones: only its recovery finishes it.
    return "SELECT A.nvenda, A.nomclie AS CLINOME, A.STCOD, A.valtotal AS VALOR, "
           "(A.qtitens - Coalesce(a.qtitenscanc, 0)) AS QTDITENS, A.C2_OBS as OBS FROM VEND A WHERE " +
           TBLLVenda::CondicaoVendaPendente("A") + " ORDER BY A.nvenda";
}

TControllerPendente::TControllerPendente(IControllerVenda& pControllerVenda, TDBConnection* pConnectionLocalSat,
                                         TDBConnection* pConnectionZIRADodu, const TCriadorViewPendente& criarView,
                                         const TCriadorViewLogin& criarLogin, TSatProxy* pSatProxy)
    : FControllerVenda(pControllerVenda),
      FConnectionLocalSat(ConexaoLocalLogin(pConnectionLocalSat)),
      FConnectionZIRADodu(ConexaoRetaguardaLogin(pConnectionZIRADodu)),
      FCriarLogin(criarLogin),
      FSatProxy(pSatProxy)
{
    int comTEF = 0;
    {
        // The inner block ends the wait window before the list is shown or a sale is handed over.
        TAguarde aguarde("Carregando vendas pendentes...");
        FTela = criarView(*this);
        FBllVenda = std::make_unique<TBLLVenda>(FConnectionLocalSat, FConnectionZIRADodu);
        ICommandPtr cmd = FConnectionLocalSat->CreateCommand();
        cmd->SetCommandText(SqlPendentes());
        FTela->SetListaPendentes(cmd->ExecuteReader());
        comTEF = FBllVenda->NVenda_Pendente_Com_TEF();
    }
    if (comTEF > 0) {
        // Card transactions wait for their sale's end: it is taken up at
        // once, whoever is at the terminal.
        std::unique_ptr<TVenda> venda = FBllVenda->LoadVenda(comTEF);
        // If that sale cannot be loaded, the constructor still returns without showing the list.
        if (venda) FControllerVenda.RecuperarVenda(std::move(venda));
        return;
    }
    FTela->MostrarModal();
}

TControllerPendente::~TControllerPendente() = default;

void TControllerPendente::ExigirSupervisor()
{
    ExigirAutorizacao(rsSomenteSupervisor, MensagemPendenteSupervisor, FCriarLogin, FConnectionLocalSat,
                      FConnectionZIRADodu);
}

void TControllerPendente::Recuperar() { Recuperar(true); }

void TControllerPendente::Recuperar(bool pPedirAutorizacao)
{
    std::optional<TAguarde> aguarde;
    aguarde.emplace("Selecionando venda...");
    // 0 means that no row is selected, and the command ends quietly.
    const int nvenda = FTela->getNVendaSelecionado();
    if (nvenda == 0) return;
    if (pPedirAutorizacao) {
        // No prompt under the lock and the wait window.
        aguarde.reset();
        ExigirSupervisor();
        aguarde.emplace("Selecionando venda...");
    }
    TKIVOSatUtils::MostraSplash("Carregando a venda...");
    std::unique_ptr<TVenda> venda = FBllVenda->LoadVenda(nvenda);
    if (!venda) throw Exception("Venda " + IntToStr(nvenda) + " não localizada");
    // The list closes only once the sale has loaded, so a sale that is gone raises its error with
    // the list still open.
    FTela->Fechar();
    FControllerVenda.RecuperarVenda(std::move(venda));
    TKIVOSatUtils::MostraSplash("Venda Recuperada");
}

void TControllerPendente::ResolverEnvioSemResposta(TVenda& pVenda)
{
    TBLLSatLog satLog(FConnectionLocalSat, FConnectionZIRADodu);
    if (!satLog.ExisteRequisicaoSemResposta(pVenda.NVENDA, pVenda.NCAIXA, false)) return;
    try {
        TAguarde aguarde("Consultando o equipamento SAT...");
        if (!FSatProxy) {
            // Made on first need and kept in FSatProxyProprio; FSatProxy then points to it, so
            // later deletions reuse the same proxy.
            FSatProxyProprio = std::make_unique<TSatProxy>(FBllVenda.get());
            FSatProxy = FSatProxyProprio.get();
        }
        std::string retorno;
        FSatProxy->ResolverEnvioPendente(pVenda, false, retorno);
    } catch (const EAbort&) {
        // An abort passes through unchanged and is not reworded as a device failure.
        throw;
    } catch (const std::exception& e) {
        throw Exception("Não foi possível confirmar com o equipamento SAT se a venda " + IntToStr(pVenda.NVENDA) +
                        " foi emitida, ela não pode ser excluída.\r\n" + e.what());
    }
}

void TControllerPendente::Excluir()
{
    const int nvenda = FTela->getNVendaSelecionado();
    if (nvenda == 0) return;
    ExigirSupervisor();
    std::unique_ptr<TVenda> venda = FBllVenda->LoadVenda(nvenda);
    if (!venda) throw Exception("Venda " + IntToStr(nvenda) + " não localizada");
    // The contingency copy of a sale leaves only issued.
    if (venda->STCOD < StatusVenda::Emitida)
        if (const int primeira = NVendaPrimeiraDaCopia(FConnectionLocalSat, nvenda))
            throw Exception(MensagemCopiaContingencia(nvenda, primeira));

    TBuscaRapida& motivos = *DMPesquisas->brMotivo_Desistencia;
    if (!motivos.showFormBusca()) return;
    // A null key, or one that does not convert to a number, counts as 0. A reason of 0 or less
    // gives up the deletion before the device or the sale is touched.
    const Variant chave = motivos.ValorChave();
    int motivo = 0;
    try {
        motivo = chave.IsNull() ? 0 : int(chave.AsInt64());
    } catch (const EConvertError&) {
        motivo = 0;
    }
    if (motivo <= 0) return;
    // This has to come before AbortarVenda: an error here leaves the sale stored and listed.
    ResolverEnvioSemResposta(*venda);
    FBllVenda->AbortarVenda(venda.get(), motivo);
    FTela->RemoverNVendaDaLista(nvenda);
    // The sale is gone already: a printer failure only costs the slip.
    if (impressoraProxy) impressoraProxy->ImprimirVendaExcluida(*venda);
}

void TControllerPendente::ImportarXML()
{
    std::string arquivo;
    if (!FTela->EscolherArquivoXML(arquivo)) return;
    // The journalled file makes the sale count as issued: only a supervisor
    // may do that, and the recovery that follows does not ask again.
    ExigirSupervisor();
    const int nvenda = FTela->getNVendaSelecionado();
    std::unique_ptr<TVenda> venda = FBllVenda->LoadVenda(nvenda);
    if (venda) {
        TAguarde aguarde("Importando o arquivo XML...");
        TBLLSatLog satLog(FConnectionLocalSat, FConnectionZIRADodu);
        satLog.GerarSatLog_Com_XML(arquivo, *venda);
    }
    // Recuperar reads the selection and loads the sale again, so it works on the state after the
    // journal entry and not on the copy loaded above.
    Recuperar(false);
}

void TControllerPendente::Fechar() { FTela->Fechar(); }

void TControllerPendente::FormKeyUp(int& key)
{
    // The key is zeroed before the action runs, so it stays consumed even when the action throws.
    if (key == tpF2) {
        key = 0;
        Recuperar();
    } else if (key == tpDelete) {
        key = 0;
        Excluir();
    }
}

void TControllerPendente::FormKeyPress(char& key)
{
    if (key == '\r') {
        key = 0;
        Recuperar();
    } else if (key == '\x1b') {
        key = 0;
        Fechar();
    }
}
