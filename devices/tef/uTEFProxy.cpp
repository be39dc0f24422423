#include "devices/tef/uTEFProxy.h"

#include "platform/uDateUtils.h"
#include "platform/uDialogs.h"
#include "platform/uPontosDeParada.h"
#include "platform/uSysUtils.h"

#include "persistence/uDBCommand.h"
#include "persistence/uDMConexao.h"

#include "shell/uFuncoesUteis.h"
#include "shell/uVariaveisGlobais.h"
#include "shell/ui/uKivoSatUtils.h"

#include "sale/uBLLVenTef.h"
#include "sale/uBLLVenda.h"
#include "sale/uIDispositivos.h"
#include "sale/uModelCaixaPDV.h"
#include "sale/uModelPagamento.h"
#include "sale/uModelUsuario.h"
#include "sale/uModelVenTef.h"
#include "sale/uModelVenda.h"

#include "sat/uBLLSatLog.h"

#include "devices/printing/uImpressoraProxy.h"
#include "devices/tef/uTEF_Helpers.h"

#include <map>
#include <vector>

namespace {

TTEFProxy::TAutorizacao& AutorizacaoSlot()
{
    static TTEFProxy::TAutorizacao autorizacao;
    return autorizacao;
}

ITEF& Cliente()
{
    if (!TEF) throw Exception("Cliente TEF não configurado");
    return *TEF;
}

// The wait window, closed on every way out of the scope.
class TEspera {
public:
    explicit TEspera(const std::string& mensagem) { TKIVOSatUtils::MostraSplash(mensagem); }
    ~TEspera() { TKIVOSatUtils::FecharSplash(); }
    TEspera(const TEspera&) = delete;
    TEspera& operator=(const TEspera&) = delete;
};

void RollbackSilencioso(TDBConnection* conn, int id)
{
    try {
        conn->Rollback(id);
    } catch (...) {
    }
}

std::string Descricao(const TVenTef& t)
{
    return "NSU " + t.W1_NSU + " de R$ " + FormatFloat("###,##0.00", t.W1_VALOR_TOTAL);
}

}  // namespace

void TTEFProxy::SetAutorizacao(TAutorizacao pAutorizacao) { AutorizacaoSlot() = std::move(pAutorizacao); }

TTEFProxy::TTEFProxy(TDBConnection* pConnLocal, TDBConnection* pConnRetaguarda)
{
    if (!pConnLocal || !pConnRetaguarda) {
        if (!DMConexao) throw Exception("Conexão com o banco de dados não criada");
        if (!pConnLocal) pConnLocal = DMConexao->GetLocalSatConnection();
        if (!pConnRetaguarda) pConnRetaguarda = DMConexao->GetZIRADoduConnection();
    }
    FConnLocal = pConnLocal;
    FConnRetaguarda = pConnRetaguarda;
    FBLLVenda = std::make_unique<TBLLVenda>(pConnLocal, pConnRetaguarda);
    FBLLVenTef = std::make_unique<TBLLVenTEf>(pConnLocal, pConnRetaguarda);
    try {
        LiquidarPendentes();
    } catch (const std::exception&) {
        // After a power cut the card program and the terminal come up in any
        // order: what it left stays pending with its reason (logged), and
        // is settled again at the next card operation or start. Nothing else
        // waits for it.
    }
}

TTEFProxy::~TTEFProxy() = default;

void TTEFProxy::LiquidarPendentes()
{
    try {
        const std::string mantidos = Trata_VenTP_Sem_VenTEF();
        PagamentosPendentes();
        if (!mantidos.empty()) throw Exception(mantidos);
    } catch (const std::exception& e) {
        FPendencia = e.what();
        if (FPendencia.empty()) FPendencia = "Erro desconhecido";
        GravaLogTXT("Transações TEF pendentes não concluídas: " + FPendencia);
        throw Exception(FPendencia);
    }
    FPendencia.clear();
}

void TTEFProxy::LiquidarSeDevido()
{
    // Until the card program settles what an earlier run left, no new card
    // operation starts: the program keeps one transaction open at a time,
    // and the cashier reads the card program's own message.
    if (!FPendencia.empty()) LiquidarPendentes();
}

std::string TTEFProxy::Trata_VenTP_Sem_VenTEF()
{
    std::string mantidos;
    const int id = FConnLocal->StarTransaction();
    try {
        ICommandPtr cmd = FConnLocal->CreateCommand();
        // Only the payments of sales still open (status 30 or below): a sale
        // is issued with its card payments recorded, and a payment of an
        // issued sale is on its fiscal document, which no removal here may
        // change. Read from the open sales (a handful) down, through their
        // indexes, in a plan of its own: the terminal keeps every sale it
        // ever made, and this runs for every card proxy made.
        cmd->SetCommandText(
            "select a.VENTP_ID, a.NVENDA from VEND v join VENTP a on a.NVENDA = v.NVENDA"
            " left join VENTEF b on b.W1_VENTP_ID = a.VENTP_ID"
            " where v.STCOD <= " +
            std::to_string(StatusVenda::Finalizada) +
            " and a.S6_ACIONA_TEF = 'S' and b.W1_ID is null"
            " plan sort (join (join (v index (IX_VEND_STCOD), a index (IX_VENTP_NVENDA)), b index (IX_VENTEF_VENTP)))"
            " order by a.VENTP_ID");
        const TDataPacket orfaos = cmd->ExecuteReader();
        // Each sale is read once, before anything of it is written: a sale
        // read again after one of its payments went would bring it back.
        std::map<int64_t, std::vector<int>> porVenda;
        for (const auto& linha : orfaos.Rows) porVenda[linha[1].AsInt64()].push_back(linha[0].AsInteger());
        for (const auto& [nvenda, pagamentos] : porVenda) {
            std::unique_ptr<TVenda> venda = FBLLVenda->LoadVenda(nvenda);
            // A payment whose sale is gone has nothing to be removed from.
            if (!venda) continue;
            bool mudou = false;
            for (int ventp : pagamentos) {
                // The card program may have approved it before the program
                // stopped: that charge is undone before its payment goes, or
                // the payment stays until it can be.
                try {
                    Cliente().DesfazerRespostaDoPagamento(ventp);
                } catch (const std::exception& e) {
                    GravaLogTXT("Pagamento TEF " + IntToStr(ventp) + " mantido: " + e.what());
                    if (mantidos.empty()) mantidos = e.what();
                    continue;
                }
                for (TPagamento* pag : venda->Pagamentos)
                    if (pag->VenTP_ID == ventp) {
                        venda->Pagamentos.Remove(pag);
                        mudou = true;
                        break;
                    }
            }
            if (!mudou) continue;
            FBLLVenda->Totalizar(venda.get());
            FBLLVenda->SaveNoTransaction(venda.get());
        }
        FConnLocal->Commit(id);
    } catch (const std::exception& e) {
        RollbackSilencioso(FConnLocal, id);
        throw Exception(e.what());
    }
    return mantidos;
}

TTEFProxy::TDesfecho TTEFProxy::DesfechoDaVenda(const TVenTef& pVenTef, std::unique_ptr<TVenda>& pVenda)
{
    pVenda.reset();
    ICommandPtr cmd = FConnLocal->CreateCommand();
    cmd->SetCommandText("select NVENDA from VENTP where VENTP_ID = :VENTP_ID");
    cmd->Params().ParamByName("VENTP_ID").SetAsInteger(pVenTef.W1_VENTP_ID);
    const TDataPacket pagamento = cmd->ExecuteReader();
    const int nvenda = pagamento.Rows.empty() || pagamento.Rows[0][0].IsNull() ? 0 : pagamento.Rows[0][0].AsInteger();
    // A confirmation already under way for its own sake: the card program
    // may hold it confirmed, so it is confirmed, not undone. 40 is the
    // start-up's own confirmation, and the mark an older version left on an
    // earlier card the PayGo client confirmed before asking for the next;
    // 50 with the sale owing that confirmation is how the client marks it
    // now (50 alone is an undo under way as well).
    const bool emConfirmacao = pVenTef.W1_AI_ID == stfPendenteEmConfirmacao ||
                               (nvenda > 0 && pVenTef.W1_AI_ID == stfConfirmacaoEnviada &&
                                EtapaDevida(FConnLocal, nvenda, EtapaConclusao::CartaoAnterior));
    if (nvenda > 0) pVenda = FBLLVenda->LoadVenda(nvenda);
    if (emConfirmacao) return TDesfecho::Confirmar;
    if (!pVenda) return TDesfecho::Desfazer;

    // Issued means signed by the device or the tax authority, as the
    // journal kept it: not the sale's status, which an interrupted run may
    // not have reached.
    TBLLSatLog journal(FConnLocal, FConnRetaguarda);
    std::string resposta;
    if (journal.ExisteVendaTransmitida(pVenda->NVENDA, pVenda->NCAIXA, resposta)) return TDesfecho::Confirmar;
    if (pVenda->STCOD == StatusVenda::NFCeAssinada) return TDesfecho::Aguardar;
    if (pVenda->STCOD == StatusVenda::NFCeInutilizada) return TDesfecho::Desfazer;
    if (journal.ExisteRequisicaoSemResposta(pVenda->NVENDA, pVenda->NCAIXA, false)) return TDesfecho::Aguardar;
    return TDesfecho::Desfazer;
}

void TTEFProxy::Avisar(const std::string& pMensagem)
{
    TKIVOSatUtils::FecharSplash();
    if (!pMensagem.empty()) ShowMessageBox(pMensagem, "ATENÇÃO", mtInformation, mbOK, mbOK);
}

void TTEFProxy::ConfirmarPendente(TVenTef& pVenTef, TImpressoraProxy* pImpressoraProxy, int pNVenda)
{
    const int anterior = pVenTef.W1_AI_ID;
    GravarStatus(pVenTef, stfPendenteEmConfirmacao, nullptr);
    if (!pVenTef.W1_IMPRESSO) {
        // The charge stands whatever the printer does: the sale was issued.
        try {
            Cliente().ImprimirComprovante(&pVenTef, pImpressoraProxy);
            pVenTef.W1_IMPRESSO = true;
            FBLLVenTef->Save(&pVenTef);
        } catch (const std::exception& e) {
            TKIVOSatUtils::FecharSplash();
            ShowMessageBox(std::string("Comprovante TEF não impresso:\r") + e.what(), "ERRO", mtError, mbOK, mbOK);
        }
    }
    Cliente().ConfirmaPagamento(&pVenTef);
    pVenTef.W1_CONFIRMADO = true;
    pVenTef.W1_AI_ID = stfConfirmada;
    // Confirmed, the sale owes no earlier card's confirmation any more.
    const int id = FConnLocal->StarTransaction();
    try {
        FBLLVenTef->SaveNoTransaction(&pVenTef);
        if (pNVenda > 0) CumprirEtapa(FConnLocal, pNVenda, EtapaConclusao::CartaoAnterior);
        FConnLocal->Commit(id);
    } catch (const std::exception& e) {
        RollbackSilencioso(FConnLocal, id);
        throw Exception(e.what());
    }
    Avisar(Cliente().MensagemPendenteConfirmada(pVenTef, anterior));
}

void TTEFProxy::DesfazerPendente(TVenTef& pVenTef, TVenda* pVenda)
{
    const int anterior = pVenTef.W1_AI_ID;
    GravarStatus(pVenTef, stfConfirmacaoEnviada, nullptr);
    Cliente().NaoConfirmaPagamento(&pVenTef);
    pVenTef.W1_CONFIRMADO = true;
    GravarStatus(pVenTef, stfNaoConfirmada, nullptr);
    if (anterior == stfAprovada) {
        // Never issued: the sale goes on without that payment, and the
        // record of a charge that no longer exists goes with it.
        const int id = FConnLocal->StarTransaction();
        try {
            FBLLVenTef->DeleteNoTransaction(pVenTef.W1_ID);
            if (pVenda) FBLLVenda->RemovePagamentoID(pVenda, pVenTef.W1_VENTP_ID);
            FConnLocal->Commit(id);
        } catch (const std::exception& e) {
            RollbackSilencioso(FConnLocal, id);
            throw Exception(e.what());
        }
    }
    Avisar(Cliente().MensagemPendenteDesfeita(pVenTef, anterior));
}

void TTEFProxy::PagamentosPendentes()
{
    try {
        TModelList<TVenTef> pendentes = FBLLVenTef->PagamentosPendentes();
        TModelList<TVenTef> aguardando;
        // At start-up the program's printer proxy does not exist yet.
        std::unique_ptr<TImpressoraProxyPadrao> impressoraPropria;
        for (TVenTef* t : pendentes) {
            std::unique_ptr<TVenda> venda;
            switch (DesfechoDaVenda(*t, venda)) {
            case TDesfecho::Confirmar:
                if (!t->W1_IMPRESSO && !impressoraPropria)
                    impressoraPropria = std::make_unique<TImpressoraProxyPadrao>();
                ConfirmarPendente(*t, impressoraPropria.get(), venda ? venda->NVENDA : 0);
                break;
            case TDesfecho::Desfazer: DesfazerPendente(*t, venda.get()); break;
            case TDesfecho::Aguardar:
                if (auto guardado = FBLLVenTef->LoadFromVenTp_Id(t->W1_VENTP_ID)) aguardando.Add(std::move(guardado));
                break;
            }
        }
        Cliente().TratarPendentes(aguardando);
    } catch (...) {
        TKIVOSatUtils::FecharSplash();
        throw;
    }
    TKIVOSatUtils::FecharSplash();
}

void TTEFProxy::RecusarComPendenteDeOutraVenda(const TVenda* pVenda)
{
    ICommandPtr cmd = FConnLocal->CreateCommand();
    // Kept prepared for the program's life: its plan is written here, so
    // that it never keeps one the engine chose on the nearly empty tables of
    // the first card payment (reading every card transaction ever taken).
    cmd->SetCommandText("select first 1 p.NVENDA from VENTEF t join VENTP p on p.VENTP_ID = t.W1_VENTP_ID"
                        " where t.W1_CONFIRMADO = 'N' and p.NVENDA <> :NVENDA"
                        " plan sort (join (t index (IX_VENTEF_CONFIRMADO), p index (PK_VENTP))) order by t.W1_ID");
    cmd->Params().ParamByName("NVENDA").SetAsInteger(pVenda->NVENDA);
    const TDataPacket outra = cmd->ExecuteReader();
    if (outra.Rows.empty()) return;
    // The card program keeps one transaction unconfirmed at a time; that one
    // waits for its sale's fiscal outcome.
    throw Exception("A transação TEF da venda " + outra.Rows[0][0].AsString() +
                    " aguarda a situação do documento fiscal.\rNão é possível fazer outro pagamento TEF antes disso.");
}

void TTEFProxy::GravarStatus(TVenTef& pVenTef, int pStatus, const TVenda* pVenda)
{
    if (pVenda && pVenda->NRCUPFISCAL > 0) pVenTef.W1_DOC_FISCAL_VINCULADO = IntToStr(pVenda->NRCUPFISCAL);
    pVenTef.W1_AI_ID = pStatus;
    FBLLVenTef->Save(&pVenTef);
}

void TTEFProxy::AdicionaPagamento(TVenda* pVenda, TPagamento* pPagamento)
{
    LiquidarSeDevido();
    RecusarComPendenteDeOutraVenda(pVenda);
    pPagamento->S6_Aciona_TEF = true;
    FBLLVenda->Save(pVenda);
    PontoDeParada("tef.pagamento.pendente");

    std::unique_ptr<TVenTef> aprovada = Cliente().AdicionarPagamento(pVenda, pPagamento);
    if (!aprovada) {
        FBLLVenda->RemovePagamento(pVenda, pPagamento);
        return;
    }

    const double saqueAntes = pPagamento->SAQUE;
    const std::string nsuAntes = pPagamento->S6_NSU;
    const double descontoAntes = pVenda->VALDESCTRATEIO;
    try {
        aprovada->W1_AI_ID = stfAprovada;
        FBLLVenTef->Save(aprovada.get());
        PontoDeParada("tef.registrada");
        pPagamento->SAQUE = aprovada->W1_VALOR_TROCO;
        pPagamento->S6_NSU = aprovada->W1_NSU;
        // Without a card discount the sale's own discount stays as it was
        // given (it may have been authorised beyond the seller's limit).
        if (aprovada->W1_VALOR_DESCONTO > 0)
            FBLLVenda->DescontoNoFechamentoDaVenda(pVenda, aprovada->W1_VALOR_DESCONTO + pVenda->VALDESCTRATEIO, false);
        FBLLVenda->Save(pVenda);
        PontoDeParada("tef.pagamento.gravado");
    } catch (const std::exception& e) {
        // The card program approved a charge the sale cannot take: left
        // pending it would stay charged with no payment behind it.
        std::string mensagem = e.what();
        pPagamento->SAQUE = saqueAntes;
        pPagamento->S6_NSU = nsuAntes;
        if (FM(pVenda->VALDESCTRATEIO, 2) != FM(descontoAntes, 2)) {
            try {
                FBLLVenda->DescontoNoFechamentoDaVenda(pVenda, descontoAntes, true);
            } catch (...) {
            }
        }
        const std::string falha = DesfazerAprovacao(*aprovada);
        if (!falha.empty()) mensagem += "\r" + falha;
        throw Exception(mensagem);
    }
}

std::string TTEFProxy::DesfazerAprovacao(TVenTef& pVenTef)
{
    bool gravada = false;
    try {
        gravada = pVenTef.W1_ID > 0 && FBLLVenTef->Load(pVenTef.W1_ID) != nullptr;
    } catch (...) {
    }
    if (gravada) {
        try {
            GravarStatus(pVenTef, stfConfirmacaoEnviada, nullptr);
        } catch (...) {
        }
    }
    try {
        Cliente().NaoConfirmaPagamento(&pVenTef);
    } catch (const std::exception& e) {
        return std::string("A transação TEF não pôde ser desfeita: ") + e.what();
    }
    if (gravada) {
        try {
            pVenTef.W1_CONFIRMADO = true;
            GravarStatus(pVenTef, stfNaoConfirmada, nullptr);
        } catch (...) {
        }
    }
    return "";
}

std::vector<std::unique_ptr<TVenTef>> TTEFProxy::Transacoes(const TVenda* pVenda)
{
    std::vector<std::unique_ptr<TVenTef>> linhas;
    for (TPagamento* pag : pVenda->Pagamentos)
        if (auto t = FBLLVenTef->LoadFromVenTp_Id(pag->VenTP_ID)) linhas.push_back(std::move(t));
    return linhas;
}

void TTEFProxy::GravarJuntas(std::vector<std::unique_ptr<TVenTef>>& pLinhas,
                             const std::function<void(TVenTef&)>& pMarcar)
{
    const int id = FConnLocal->StarTransaction();
    try {
        for (auto& t : pLinhas) {
            pMarcar(*t);
            FBLLVenTef->SaveNoTransaction(t.get());
        }
        FConnLocal->Commit(id);
    } catch (const std::exception& e) {
        RollbackSilencioso(FConnLocal, id);
        throw Exception(e.what());
    }
}

void TTEFProxy::DocumentoFiscalEmitido(TVenda* pVenda)
{
    std::vector<std::unique_ptr<TVenTef>> linhas = Transacoes(pVenda);
    GravarJuntas(linhas, [pVenda](TVenTef& t) {
        if (pVenda->NRCUPFISCAL > 0) t.W1_DOC_FISCAL_VINCULADO = IntToStr(pVenda->NRCUPFISCAL);
        // A card the PayGo client confirmed before the next one was asked
        // for keeps its status: set back to 20 it would read as still to
        // confirm, and a restart that finds it confirmed leaves it there.
        if (!t.W1_CONFIRMADO) t.W1_AI_ID = stfDocumentoFiscalEmitido;
    });
    PontoDeParada("tef.documento.vinculado");
}

bool TTEFProxy::ConfirmaPagamentos(TVenda* pVenda)
{
    TEspera espera("Confirmando pagamentos TEF...");
    for (auto& t : Transacoes(pVenda)) {
        if (t->W1_CONFIRMADO) continue;
        GravarStatus(*t, stfConfirmacaoEnviada, pVenda);
        PontoDeParada("tef.confirmacao.iniciada");
        Cliente().ConfirmaPagamento(t.get());
        PontoDeParada("tef.confirmacao.enviada");
        t->W1_CONFIRMADO = true;
        GravarStatus(*t, stfConfirmada, pVenda);
        PontoDeParada("tef.confirmada");
    }
    // Every card of the sale confirmed: none is an earlier one still being
    // confirmed.
    CumprirEtapa(FConnLocal, pVenda->NVENDA, EtapaConclusao::CartaoAnterior);
    return true;
}

bool TTEFProxy::NaoConfirmaPagamentos(TVenda* pVenda, TImpressoraProxy*)
{
    std::vector<std::unique_ptr<TVenTef>> linhas = Transacoes(pVenda);
    // Confirmed means settled as a charge: an undone row (70) also carries
    // W1_CONFIRMADO and must not stop the undo of the others.
    // An earlier card whose confirmation was under way (the PayGo client's)
    // may stand confirmed at the card program: it counts as confirmed.
    const bool anteriorEmConfirmacao = EtapaDevida(FConnLocal, pVenda->NVENDA, EtapaConclusao::CartaoAnterior);
    for (const auto& t : linhas)
        if ((t->W1_CONFIRMADO && t->W1_AI_ID != stfNaoConfirmada) ||
            (anteriorEmConfirmacao && !t->W1_CONFIRMADO && t->W1_AI_ID == stfConfirmacaoEnviada))
            throw Exception("Já existe pagamentos confirmados.\rConclua a venda!");

    int desfeitas = 0;
    for (auto& t : linhas) {
        if (t->W1_AI_ID == stfNaoConfirmada) continue;
        GravarStatus(*t, stfConfirmacaoEnviada, pVenda);
        Cliente().NaoConfirmaPagamento(t.get());
        t->W1_CONFIRMADO = true;
        GravarStatus(*t, stfNaoConfirmada, pVenda);
        ++desfeitas;
    }
    if (desfeitas > 0)
        ShowMessageBox("Transação não foi efetuada. Favor reter o Cupom.", "ATENÇÃO", mtWarning, mbOK, mbOK);
    return true;
}

bool TTEFProxy::ImprimirComprovantes(TVenda* pVenda, TImpressoraProxy* pImpressoraProxy)
{
    std::vector<std::unique_ptr<TVenTef>> impressas;
    for (;;) {
        {
            TEspera espera("Imprimindo comprovantes TEF...");
            impressas = Transacoes(pVenda);
            for (auto& t : impressas) Cliente().ImprimirComprovante(t.get(), pImpressoraProxy);
        }
        if (!caixaPDV || !caixaPDV->H4_TEF_CONFIRMA_IMPRESSAO) break;
        const TRespostaReimprimir r = AskSimNaoReimprimir("Foi impresso corretamente os comprovantes TEF?", "ATENÇÃO");
        if (r == rrReimprimir) continue;
        if (r == rrNao) return false;
        break;
    }
    // All marked or none, so that a failed save never leaves part of the
    // sale's receipts taken as accepted.
    GravarJuntas(impressas, [](TVenTef& t) {
        t.W1_IMPRESSO = true;
        t.W1_AI_ID = stfComprovantesImpressos;
    });
    PontoDeParada("tef.comprovantes.aceitos");
    return true;
}

void TTEFProxy::CancelarPagamentos(TVenda* pVenda, TImpressoraProxy* pImpressoraProxy)
{
    LiquidarSeDevido();
    std::vector<std::string> naoCanceladas;
    {
        TEspera espera("Cancelando Pagamentos...");
        for (TPagamento* pag : pVenda->Pagamentos) {
            std::unique_ptr<TVenTef> t;
            std::string motivo;
            try {
                t = FBLLVenTef->LoadFromVenTp_Id(pag->VenTP_ID);
                // Nothing is charged on a cancelled or an undone transaction.
                if (!t || t->W1_CANCELADO || t->W1_AI_ID == stfNaoConfirmada) continue;
                GravarStatus(*t, stfCancelamentoSolicitado, nullptr);
                switch (Cancelar(*t, pImpressoraProxy)) {
                case TResultadoCancelamento::Cancelado: break;
                case TResultadoCancelamento::Recusado: motivo = "não cancelada pelo TEF"; break;
                case TResultadoCancelamento::Desistiu: motivo = "cancelamento não confirmado"; break;
                }
            } catch (const std::exception& e) {
                motivo = e.what();
            }
            // Each card is tried: one that fails must not leave the others
            // charged for a sale that no longer exists.
            if (!motivo.empty())
                naoCanceladas.push_back((t ? Descricao(*t) : "Pagamento " + IntToStr(pag->VenTP_ID)) + ": " + motivo);
        }
        TKIVOSatUtils::MostraSplash("Processo concluído");
        TTEF_Helpers::Pausa(2000);
    }
    if (naoCanceladas.empty()) return;
    std::string mensagem = "Pagamentos TEF não cancelados:";
    for (const std::string& s : naoCanceladas) mensagem += "\r" + s;
    throw Exception(mensagem);
}

bool TTEFProxy::CancelarPagamento(TVenTef* pVenTef, TImpressoraProxy* pImpressoraProxy)
{
    return Cancelar(*pVenTef, pImpressoraProxy) == TResultadoCancelamento::Cancelado;
}

TTEFProxy::TResultadoCancelamento TTEFProxy::Cancelar(TVenTef& pVenTef, TImpressoraProxy* pImpressoraProxy)
{
    const std::string pergunta =
        "Confira os dados abaixo:\r\rValor = R$ " + FormatFloat("###,##0.00", pVenTef.W1_VALOR_TOTAL) + "\r" +
        "NSU = " + pVenTef.W1_NSU + "\r" + pVenTef.W1_PRODUTO + "\r" + "Efetuada em " +
        FormatDateTime("DD/MM/YYYY", pVenTef.W1_DATA_TRANSACAO) + " ás " +
        FormatDateTime("hh:mm", pVenTef.W1_HORA_TRANSACAO) + "\r" + "Cartão: " + pVenTef.W1_BIN_CARTAO + "*********" +
        "\r" + "\r" + "Tem certeza que deseja cancelar?";
    if (!AskYesNo(pergunta, "ATENÇÃO", true)) return TResultadoCancelamento::Desistiu;

    GravarStatus(pVenTef, stfCancelamentoSolicitado, nullptr);
    if (!Cliente().CancelarPagamento(&pVenTef, pImpressoraProxy)) return TResultadoCancelamento::Recusado;
    pVenTef.W1_CANCELADO = true;
    GravarStatus(pVenTef, stfCancelada, nullptr);
    return TResultadoCancelamento::Cancelado;
}

void TTEFProxy::FuncoesAdm(TImpressoraProxy* pImpressoraProxy)
{
    std::unique_ptr<TUsuario> usuario = AutorizacaoSlot() ? AutorizacaoSlot()() : nullptr;
    if (!usuario) return;
    // A blank identifier matches nobody: two blank ids are not one operator.
    const bool operadorLogado =
        usuarioLogado && !usuario->USUOPID.empty() && usuario->USUOPID == usuarioLogado->USUOPID;
    if (!usuario->SUPPDV && !operadorLogado) throw Exception("Operações, somente para usuários supervisor");
    LiquidarSeDevido();
    Cliente().FuncoesAdm(pImpressoraProxy);
}
