/*
 * Drives the list of issued sales: it authorises the user, shows the list modally and carries out
 * the chosen action on the selected sale. The constructor obtains the authorisation before it
 * creates the data objects and the view, and the view's events then call back into the methods
 * here. An action on a sale reads its number from the view and takes 0 as no selection; those that
 * need the sale's data load it afresh by that number. Cancelling and posting end by searching
 * again, so that the list follows the change.
 */
#include "screens/sale/uControllerVendaEfetuada.h"

#include "platform/uDialogs.h"
#include "platform/uSysUtils.h"

#include "persistence/uDBCommand.h"

#include "shell/uTeclado.h"
#include "shell/uVariaveisGlobais.h"
#include "shell/ui/uKivoSatUtils.h"

#include "sale/uBLLVenda.h"
#include "sale/uBLLVendaArquivo.h"
#include "sale/uIImpressoraProxy.h"
#include "sale/uModelCaixaControle.h"
#include "sale/uModelCaixaPDV.h"
#include "sale/uModelConfiguracao.h"
#include "sale/uModelUsuario.h"
#include "sale/uModelVenda.h"

#include "sat/uCFe.h"
#include "sat/uCFeCanc.h"

#include "screens/orders/uAguarde.h"
#include "screens/uAutorizacaoSupervisor.h"

#include <string>

TControllerVendaEfetuada::TControllerVendaEfetuada(TCancelamentoVenda pCancelamento, TDBConnection* pConnectionLocalSat,
                                                   TDBConnection* pConnectionZIRADodu,
                                                   const TCriadorViewVendaEfetuada& criarView,
                                                   const TCriadorViewLogin& criarLogin)
    : FCancelamento(std::move(pCancelamento)),
      FConnectionLocalSat(ConexaoLocalLogin(pConnectionLocalSat)),
      FConnectionZIRADodu(ConexaoRetaguardaLogin(pConnectionZIRADodu)),
      FCriarLogin(criarLogin)
{
    // An exception raised by the authorisation leaves the constructor here, before any screen has
    // been built.
    FSupervisor = ExigirAutorizacao(rsSupervisorOuOperadorLogado, MensagemVendaEfetuadaSupervisor, FCriarLogin,
                                    FConnectionLocalSat, FConnectionZIRADodu);
    FBLLVenda = std::make_unique<TBLLVenda>(FConnectionLocalSat, FConnectionZIRADodu);
    FBLLVendaArquivos = std::make_unique<TBLLVendaArquivo>(FConnectionLocalSat, FConnectionZIRADodu);
    // The view receives this controller while FTela is still null, so criarView must not call a
    // method that uses FTela. Pesquisar needs both FTela and FBLLVenda, hence its place after
    // them.
    FTela = criarView(*this);
    Pesquisar();
    FTela->MostrarEtiqueta(caixaPDV && caixaPDV->H4_IMPRIMIR_ETIQUETA);
    FTela->MostrarModal();
}

// Defined here, where the classes that the header only declares are complete, as unique_ptr needs
// to delete them. FTela is the last member and so is destroyed first, while the objects it may
// reach still exist.
TControllerVendaEfetuada::~TControllerVendaEfetuada() = default;

// Replaces FSupervisor, so a pointer taken earlier from Supervisor() must not be used after this
// call.
void TControllerVendaEfetuada::ExigirSupervisor()
{
    // Here the logged operator does not stand in for a supervisor.
    FSupervisor = ExigirAutorizacao(rsSomenteSupervisor, MensagemVendaEfetuadaSupervisor, FCriarLogin,
                                    FConnectionLocalSat, FConnectionZIRADodu);
}

void TControllerVendaEfetuada::Pesquisar()
{
    const TCaixaControle* sessao = configuracao ? configuracao->CaixaControle() : nullptr;
    // The filters are read at each call, so a refresh after an action applies whatever the view
    // holds at that moment.
    const int cliente = FTela->getClienteEscolhidoParaPesquisa();
    const int nvenda = FTela->getNVendaEscolhidParaPesquisa();
    // No open session lists nothing.
    FTela->SetListaVenda(FBLLVenda->VendasEfetuadasDaSessao(sessao ? sessao->S1_ID : 0, cliente, nvenda));
}

void TControllerVendaEfetuada::Fechar() { FTela->Fechar(); }

void TControllerVendaEfetuada::Reimprimir()
{
    const int nvenda = FTela->getNVendaSelecionado();
    if (nvenda == 0) return;
    // Asked after the selection check, so that an empty selection never prompts for a supervisor.
    ExigirSupervisor();
    std::unique_ptr<TVenda> venda = FBLLVenda->LoadVenda(nvenda);
    if (!venda) return;
    TAguarde aguarde("Reimprimindo cupom...");
    // This test comes before the cancelled mark: a sale with NRCUPFISCAL 0 and SITREG "*" prints
    // the non-fiscal extract, not a cancellation.
    if (venda->NRCUPFISCAL <= 0) {
        impressoraProxy->ImprimirExtratoNaoFiscal(*venda);
    } else if (venda->SITREG != "*") {
        std::unique_ptr<TCFe> cfe = FBLLVendaArquivos->GetCFeNormal(*venda);
        impressoraProxy->ImprimirExtratoSAT(*cfe);
        impressoraProxy->ImprimirCupomVinculado(*venda);
    } else {
        std::unique_ptr<TCFeCanc> canc = FBLLVendaArquivos->GetCFeCanc(*venda);
        impressoraProxy->ImprimirCancelamento(*canc);
    }
}

// Asks for no supervisor, unlike the receipt and the labels: the authorisation given at opening is
// enough.
void TControllerVendaEfetuada::ImprimirSeparacao()
{
    const int nvenda = FTela->getNVendaSelecionado();
    if (nvenda == 0) return;
    std::unique_ptr<TVenda> venda = FBLLVenda->LoadVenda(nvenda);
    if (!venda) return;
    TAguarde aguarde("Imprimindo Separacao...");
    impressoraProxy->ImprimirSeparacao(*venda);
}

void TControllerVendaEfetuada::ImprimirEtiqueta()
{
    const int nvenda = FTela->getNVendaSelecionado();
    if (nvenda == 0) return;
    ExigirSupervisor();
    std::unique_ptr<TVenda> venda = FBLLVenda->LoadVenda(nvenda);
    if (!venda) return;
    TAguarde aguarde("Reimprimindo etiquetas...");
    impressoraProxy->ImprimirEtiqueta(*venda);
}

void TControllerVendaEfetuada::Cancelar()
{
    const int nvenda = FTela->getNVendaSelecionado();
    if (nvenda == 0) return;
    // The callback is told to ask for authorisation itself, so ExigirSupervisor is not called
    // here.
    if (FCancelamento) FCancelamento(nvenda, true, nullptr);
    Pesquisar();
}

void TControllerVendaEfetuada::TransmitirSelecionada()
{
    const int nvenda = FTela->getNVendaSelecionado();
    if (nvenda == 0) return;
    try {
        TKIVOSatUtils::MostraSplash("Transmitindo a venda " + IntToStr(nvenda));
        std::unique_ptr<TVenda> venda = FBLLVenda->LoadVenda(nvenda);
        if (venda) FBLLVenda->EnviaVendaZIRADodu(venda.get());
        TKIVOSatUtils::FecharSplash();
        // Reached even when the sale could not be loaded, so the list is still refreshed.
        Pesquisar();
    } catch (const EAbort&) {
        // This handler must stay ahead of the general one: an abort closes the splash and goes on
        // to the caller without a message box.
        TKIVOSatUtils::FecharSplash();
        throw;
    } catch (const std::exception& e) {
        TKIVOSatUtils::FecharSplash();
        // The keyboard is unlocked before the box opens, because the box waits for the operator's
        // answer.
        if (Teclado) Teclado->Desbloquear();
        ShowMessageBox(e.what(), "ERRO", mtError, mbOK, mbOK);
    }
}

void TControllerVendaEfetuada::GerarVendaRapida()
{
    const int nvenda = FTela->getNVendaSelecionado();
    if (nvenda == 0) return;
    std::unique_ptr<TVenda> venda = FBLLVenda->LoadVenda(nvenda);
    if (!venda) return;
    // Declared outside the block so that the number outlives the wait notice, whose scope ends
    // before the message is shown.
    int numero = 0;
    {
        TAguarde aguarde("Gerando venda...");
        numero = FBLLVenda->GerarVendaRapida(venda.get());
    }
    ShowMessageBox("Gerado venda rápida número " + IntToStr(numero), "Atenção", mtInformation, mbOK, mbOK);
}

void TControllerVendaEfetuada::FormKeyUp(int& key)
{
    // Only the letter cancels: the keypad's 7 is a digit here.
    if (key == teF2) {
        // Cleared before the action runs, so the key already counts as handled if the action
        // raises.
        key = 0;
        Reimprimir();
    } else if (key == teG) {
        key = 0;
        Cancelar();
    }
}

void TControllerVendaEfetuada::FormKeyPress(char& key)
{
    if (key == '\x1b') {
        key = 0;
        Fechar();
    }
}
