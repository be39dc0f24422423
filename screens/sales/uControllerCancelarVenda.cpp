#include "screens/sales/uControllerCancelarVenda.h"

#include "platform/uDialogs.h"
#include "platform/uEncoding.h"
#include "platform/uSysUtils.h"

#include "persistence/uDMConexao.h"

#include "shell/uFuncoesUteis.h"
#include "shell/uVariaveisGlobais.h"
#include "shell/ui/uKivoSatUtils.h"

#include "sale/uBLLVenTef.h"
#include "sale/uBLLVenda.h"
#include "sale/uBLLVendaArquivo.h"
#include "sale/uIDispositivos.h"
#include "sale/uModelUsuario.h"
#include "sale/uModelVenTef.h"
#include "sale/uModelVenda.h"

#include "sat/uCFeCanc.h"
#include "sat/uEstradaFiscalSat.h"
#include "sat/uSatProxy.h"

#include "devices/printing/uIDMFastReport.h"
#include "devices/printing/uImpressoraProxy.h"
#include "devices/tef/uTEFProxy.h"

#include "screens/orders/uAguarde.h"
#include "screens/sale/uControllerPagamento.h"
#include "screens/uAutorizacaoSupervisor.h"

namespace {

// The fiscal proxy's cancellation as the sale logic runs it inside the
// screen's local transaction; keeps the document and its XML for the
// archive and the receipt.
class TCancelamentoFiscalDaTela : public ICancelamentoFiscal {
public:
    explicit TCancelamentoFiscalDaTela(TSatProxy& pSat) : FSat(pSat) {}
    void CancelarVenda(TVenda* pVenda) override
    {
        XML.clear();
        Documento = FSat.CancelarVenda(*pVenda, XML);
    }
    std::unique_ptr<TCFeCanc> Documento;
    std::string XML;

private:
    TSatProxy& FSat;
};

std::string Causa(const std::exception& e) { return e.what(); }

}  // namespace

TControllerCancelarVenda::TControllerCancelarVenda(int pNVenda, bool pedirSenha, TSatProxy* /*pSatProxy*/,
                                                   const TCriadorViewCancelarVenda& criarView,
                                                   const TCriadorViewLogin& criarLogin)
{
    if (pedirSenha) FSupervisor = ExigirAutorizacao(rsSomenteSupervisor, MensagemCancelarVendaSupervisor, criarLogin);
    FNVenda = pNVenda;
    if (!DMConexao) throw Exception("Conexão com o banco de dados não criada");
    FConnectionLocalSat = DMConexao->CreateNewConnectionLocalSat();
    FConnectionZIRADodu = DMConexao->CreateNewConnectionZiraDodu();
    FBLLVenda = std::make_unique<TBLLVenda>(FConnectionLocalSat.get(), FConnectionZIRADodu.get());
    FBLLVendaArquivo = std::make_unique<TBLLVendaArquivo>(FConnectionLocalSat.get(), FConnectionZIRADodu.get());
    // The caller's proxy saves through the caller's sale logic, on the
    // shared connection: a cancellation saved there would commit on its own,
    // outside this screen's transaction, and a failing commit here would
    // leave the sale cancelled without its reversing movements.
    FSat = std::make_unique<TSatProxy>(FBLLVenda.get());
    FTela = criarView(*this);
    if (FNVenda > 0) BuscarVenda(IntToStr(FNVenda));
    FTEFProxy = std::make_unique<TTEFProxy>(FConnectionLocalSat.get(), FConnectionZIRADodu.get());
    FTela->MostrarForm();
}

TControllerCancelarVenda::~TControllerCancelarVenda()
{
    // The view and the business objects go before the connections they use.
    FTela.reset();
    FVenda.reset();
    FTEFProxy.reset();
    FSat.reset();
    FBLLVendaArquivo.reset();
    FBLLVenda.reset();
    if (FConnectionZIRADodu) FConnectionZIRADodu->Close();
    if (FConnectionLocalSat) FConnectionLocalSat->Close();
}

void TControllerCancelarVenda::BuscarVenda(const std::string& pPesquisa)
{
    const std::string texto = Trim(pPesquisa);
    if (texto.empty()) return;
    std::unique_ptr<TVenda> venda;
    if (texto.size() == 44) venda = FBLLVenda->GetVendaPorChave(texto);
    else
        venda = FBLLVenda->LoadVenda(StrToInt(texto));
    if (!venda || venda->NVENDA == 0) {
        FTela->Limpar();
        FVenda.reset();
        throw Exception("Venda não localizada");
    }
    FVenda = std::move(venda);
    FTela->MostarVenda(*FVenda);
}

void TControllerCancelarVenda::LimparBusca()
{
    FTela->Limpar();
    FVenda.reset();
}

bool TControllerCancelarVenda::CartoesPorCancelar()
{
    TBLLVenTEf transacoes(FConnectionLocalSat.get(), FConnectionZIRADodu.get());
    for (TPagamento* pag : FVenda->Pagamentos) {
        std::unique_ptr<TVenTef> t = transacoes.LoadFromVenTp_Id(pag->VenTP_ID);
        // What the card step would still try: neither cancelled nor undone.
        if (t && !t->W1_CANCELADO && t->W1_AI_ID != stfNaoConfirmada) return true;
    }
    return false;
}

void TControllerCancelarVenda::CancelarCartoesEEnviar(TEtapas& pEtapas)
{
    // The card step the cancellation owes (a start after a stop runs it
    // too); a sale cancelled by an older version with charges standing has
    // them tried the same way.
    try {
        if (FBLLVenda->TemComprovantesTEF(FVenda.get())) {
            TServicosConclusao servicos;
            servicos.Cartoes = FTEFProxy.get();
            servicos.Impressora = impressoraProxy.get();
            std::unique_ptr<TImpressoraProxy> proprio;
            if (!servicos.Impressora) {
                proprio = std::make_unique<TImpressoraProxyPadrao>();
                servicos.Impressora = proprio.get();
            }
            std::vector<std::string> falhas;
            if (CancelarCartoesDaVenda(*FBLLVenda, *FVenda, servicos, falhas))
                pEtapas.Concluidas.push_back("Cancelamento dos pagamentos TEF");
            for (const std::string& f : falhas) pEtapas.Falhas.push_back("Cancelamento dos pagamentos TEF: " + f);
        }
    } catch (const std::exception& e) {
        pEtapas.Falhas.push_back("Cancelamento dos pagamentos TEF: " + Causa(e));
    }
    // A sale already posted as cancelled is not posted again.
    if (FVenda->STATUS_ENVIADO == 1) return;
    try {
        FBLLVenda->EnviaVendaZIRADodu(FVenda.get());
        pEtapas.Concluidas.push_back("Envio da venda ao KIVO-Corp");
    } catch (const std::exception& e) {
        pEtapas.Falhas.push_back("Envio da venda ao KIVO-Corp: " + Causa(e));
    }
}

void TControllerCancelarVenda::Relatar(const TEtapas& pEtapas)
{
    if (pEtapas.Falhas.empty()) {
        ShowMessageBox("Venda Cancelada com sucesso!", "", mtInformation, mbOK, mbOK);
        return;
    }
    std::string texto = MensagemFalhasAposCancelamento;
    for (const std::string& f : pEtapas.Falhas) {
        GravaLogTXT("Cancelamento de venda: " + f);
        texto += sLineBreak + f;
    }
    if (!pEtapas.Concluidas.empty()) {
        texto += std::string(sLineBreak) + sLineBreak + MensagemEtapasConcluidas;
        for (const std::string& c : pEtapas.Concluidas) texto += sLineBreak + c;
    }
    throw Exception(texto);
}

void TControllerCancelarVenda::ConfirmarCancelamento()
{
    if (!FVenda) return;

    // A cancelled sale whose card transactions the card program did not
    // cancel: the customer is still charged, so they are tried again.
    if (FVenda->SITREG == "*" && CartoesPorCancelar()) {
        TEtapas etapas;
        CancelarCartoesEEnviar(etapas);
        if (etapas.Falhas.empty()) FTela->FecharForm();
        Relatar(etapas);
        return;
    }
    // A sale not finished has taken no money in; the pending-sales screen
    // finishes it first. The device is not called.
    if (FVenda->SITREG != "*" && (FVenda->STCOD < StatusVenda::Emitida || FVenda->SITREG == "P"))
        throw Exception(MensagemVendaNaoFinalizada);

    TEtapas etapas;
    std::unique_ptr<TCFeCanc> canc;
    {
        TAguarde espera("Cancelando venda...");
        TCancelamentoFiscalDaTela fiscal(*FSat);
        try {
            FBLLVenda->CancelarVendaNoDispositivo(FVenda, fiscal);
        } catch (...) {
            // The sale logic has reloaded the sale as stored.
            if (FVenda) FTela->MostarVenda(*FVenda);
            throw;
        }
        canc = std::move(fiscal.Documento);
        const std::string xml = fiscal.XML;
        FTela->MostarVenda(*FVenda);
        etapas.Concluidas.push_back("Cancelamento da venda no equipamento fiscal");

        if (canc) {
            const TDocumentoFiscal documento = DocumentoDoCFeCanc(*canc, TextoUTF8(xml));
            std::vector<std::string> falhas;
            ArquivarCancelamento(*FBLLVenda, *FVenda, documento, ServicosConclusaoDoPrograma(), falhas);
            if (documento.Arquivavel()) {
                auto falhou = [&](const std::string& erro) {
                    for (const std::string& f : falhas)
                        if (f.rfind(erro, 0) == 0) return true;
                    return false;
                };
                if (!falhou("Erro ao gravar arquivo xml"))
                    etapas.Concluidas.push_back("Arquivo XML do cancelamento gravado");
                if (!falhou("Erro ao gravar arquivo pdf"))
                    etapas.Concluidas.push_back("Arquivo PDF do cancelamento gravado");
            }
            for (std::string& f : falhas) etapas.Falhas.push_back(std::move(f));
        }

        try {
            TKIVOSatUtils::MostraSplash("Imprimindo comprovante de cancelamento..");
            if (!impressoraProxy) throw Exception("Impressora não configurada");
            if (!canc) throw Exception("O equipamento fiscal não devolveu o documento de cancelamento");
            impressoraProxy->ImprimirCancelamento(*canc);
            etapas.Concluidas.push_back("Impressão do comprovante de cancelamento");
        } catch (const std::exception& e) {
            etapas.Falhas.push_back("Impressão do comprovante de cancelamento: " + Causa(e));
        }
    }

    FTela->FecharForm();
    // The card step and the posting first: the operator reads one message
    // when everything has run, never a success that a later box takes back.
    CancelarCartoesEEnviar(etapas);
    Relatar(etapas);
}
