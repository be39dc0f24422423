/*
 * Settles at start-up what an interrupted run left unfinished: sales issued or cancelled on the
 * fiscal device but not recorded, pending card transactions, and steps still owed by concluded
 * sales. Executar runs the stages in a fixed order, and most work goes through Tentar, so that a
 * failure with one sale is recorded and the next one still gets its turn. Two lists link the
 * stages: FLiquidadas gathers the sale numbers that Postar considers for sending, and FAvisos
 * gathers the messages that TextoAvisos joins for the operator.
 */
#include "sale/uLiquidacaoVendas.h"

#include "platform/uPontosDeParada.h"
#include "platform/uSysUtils.h"

#include "persistence/uDBCommand.h"
#include "persistence/uDBConnection.h"

#include "shell/uFuncoesUteis.h"
#include "shell/uVariaveisGlobais.h"

#include "sale/ZUZAVAZO.CreditoCliente.BLL.Cli_Credito_Movim.h"
#include "sale/uBLLVenTef.h"
#include "sale/uBLLVenda.h"
#include "sale/uBLLVendaArquivo.h"
#include "sale/uIDispositivos.h"
#include "sale/uModelCaixaPDV.h"
#include "sale/uModelPagamento.h"
#include "sale/uModelUsuario.h"
#include "sale/uModelVenTef.h"
#include "sale/uModelVenda.h"

#include <algorithm>

namespace {

// Reads the whole result into a vector before returning, so callers may change the very sales they
// loop over. Rows whose first column is null are left out.
std::vector<int> Numeros(TDBConnection* conn, const std::string& sql)
{
    ICommandPtr cmd = conn->CreateCommand();
    cmd->SetCommandText(sql);
    std::vector<int> numeros;
    for (const auto& row : cmd->ExecuteReader().Rows)
        if (!row.empty() && !row[0].IsNull()) numeros.push_back(row[0].AsInteger());
    return numeros;
}

// A blank serial number or "0" means the sale was made without a fiscal device.
// CumprirEtapasDaVenda then accepts an empty document instead of failing.
bool SemDispositivo(const TVenda& venda)
{
    const std::string serie = Trim(venda.NUM_SERIE_EQUIP);
    return serie.empty() || serie == "0";
}

std::string Cartao(const TVenTef& t)
{
    return "NSU " + t.W1_NSU + " de R$ " + FormatFloat("###,##0.00", t.W1_VALOR_TOTAL);
}

}  // namespace

TLiquidacaoVendas::TLiquidacaoVendas(TDBConnection* pLocal, TDBConnection* pRetaguarda,
                                     const TServicosConclusao& pServicos, const TCriadorEstradaFiscal& pEstrada)
    : FLocal(pLocal), FRetaguarda(pRetaguarda), FServicos(pServicos)
{
    // Made before the fiscal road, because pEstrada receives a reference to it.
    FBLLVenda = std::make_unique<TBLLVenda>(pLocal, pRetaguarda);
    // A road supplied in pServicos takes precedence; the factory is used only when there is none.
    if (!FServicos.Estrada && pEstrada) {
        try {
            FEstrada = pEstrada(*FBLLVenda, nullptr);
        } catch (const std::exception& e) {
            Registrar(0, std::string("Não foi possível consultar o equipamento fiscal: ") + e.what(), true);
        }
        // FEstrada keeps the ownership and this is a plain pointer to it. When the factory failed
        // it stays null, so the stages that depend on the device return at once and the others
        // still run.
        FServicos.Estrada = FEstrada.get();
    }
}

TLiquidacaoVendas::~TLiquidacaoVendas() = default;

// Writes to the log at each call, but keeps an operator notice once per identical text. A pNVenda
// of 0 stands for a message that concerns no single sale.
void TLiquidacaoVendas::Registrar(int pNVenda, const std::string& pTexto, bool pAvisar)
{
    GravaLogTXT((pNVenda > 0 ? "Liquidação da venda " + IntToStr(pNVenda) : std::string("Liquidação das vendas")) +
                ": " + pTexto);
    if (pAvisar && std::find(FAvisos.begin(), FAvisos.end(), pTexto) == FAvisos.end()) FAvisos.push_back(pTexto);
}

std::string TLiquidacaoVendas::TextoAvisos() const
{
    if (FAvisos.empty()) return "";
    std::string texto = "Pendências de vendas anteriores tratadas ao iniciar o sistema:";
    for (const std::string& a : FAvisos) texto += std::string(sLineBreak) + sLineBreak + a;
    return texto;
}

// Runs one step and turns its exception into a log line and a notice. With "A finalização" and
// sale 12 the text reads "A finalização da venda 12 não foi possível: " plus the reason. An early
// return inside the step still counts as true, since only an exception gives false.
template <class F>
bool TLiquidacaoVendas::Tentar(int pNVenda, const char* pOQue, F&& pPasso)
{
    try {
        pPasso();
        return true;
    } catch (const std::exception& e) {
        Registrar(pNVenda,
                  std::string(pOQue) + (pNVenda > 0 ? " da venda " + IntToStr(pNVenda) : std::string()) +
                      " não foi possível: " + e.what(),
                  true);
        return false;
    }
}

// Queried afresh at each call: AvisarCartoesPendentes thus sees only the sales that are still
// pending after FinalizarEmitidas.
std::vector<int> TLiquidacaoVendas::VendasPendentes()
{
    return Numeros(FLocal,
                   "select A.NVENDA from VEND A where " + TBLLVenda::CondicaoVendaPendente("A") + " order by A.NVENDA");
}

// The order matters. The device is consulted before its documents are used, and issued sales are
// finished before the remaining pending ones are warned about. Cancellations are recorded before
// CumprirEtapas because they add owed steps, and Postar comes last because the earlier stages fill
// FLiquidadas.
void TLiquidacaoVendas::Executar()
{
    ConcluirRetaguarda();
    Apurar();
    LiquidarCartoes();
    FinalizarEmitidas();
    AvisarCartoesPendentes();
    AplicarCancelamentos();
    CumprirEtapas();
    Postar();
}

void TLiquidacaoVendas::ConcluirRetaguarda()
{
    std::vector<std::string> falhas;
    Tentar(0, "A conclusão das pendências da retaguarda", [&] { FBLLVenda->ConcluirPendenciasDaRetaguarda(&falhas); });
    // Outside the Tentar step, so failures gathered before an exception are reported too.
    for (const std::string& f : falhas) Registrar(0, f, true);
    Tentar(0, "A limpeza dos arquivos mensais provisórios", [&] {
        for (const std::string& a : TBLLVendaArquivo::RemoverArquivosProvisorios())
            Registrar(0, "arquivo mensal provisório removido: " + a, false);
    });
    Tentar(0, "A limpeza dos arquivos temporários", [&] {
        for (const std::string& a : TBLLVendaArquivo::RemoverTemporariosDeGravacao())
            Registrar(0, "arquivo temporário de uma gravação interrompida removido: " + a, false);
    });
}

void TLiquidacaoVendas::Apurar()
{
    if (!FServicos.Estrada) return;
    Tentar(0, "A consulta ao equipamento fiscal", [&] { FServicos.Estrada->Apurar(*this); });
    PontoDeParada("liquidacao.apurada");
}

void TLiquidacaoVendas::LiquidarCartoes()
{
    if (!FServicos.Cartoes) return;
    // The card program may come up after the terminal: everything else is
    // settled all the same, and the card part waits with its reason. One the
    // card proxy's own settlement met a moment ago (as the program made it)
    // is not waited for a second time.
    std::string motivo = FServicos.Cartoes->Pendencia();
    if (motivo.empty()) {
        try {
            FServicos.Cartoes->LiquidarPendentes();
        } catch (const std::exception& e) {
            motivo = e.what();
            // An empty motivo means success further down, so an exception without text needs a
            // substitute or the failure would go unreported.
            if (motivo.empty()) motivo = "Erro desconhecido";
        }
    }
    if (!motivo.empty())
        Registrar(0,
                  "As transações TEF pendentes não puderam ser concluídas: " + motivo + sLineBreak +
                      "Elas serão concluídas na próxima operação TEF ou no próximo início do sistema; até lá, os "
                      "pagamentos TEF serão recusados.",
                  true);
    PontoDeParada("liquidacao.cartoes");
}

void TLiquidacaoVendas::FinalizarEmitidas()
{
    if (!FServicos.Estrada) return;
    IEstradaFiscal& estrada = *FServicos.Estrada;
    for (int n : VendasPendentes()) {
        Tentar(n, "A finalização", [&] {
            std::unique_ptr<TVenda> venda = FBLLVenda->LoadVenda(n);
            // Without an issue document nothing is touched and the sale stays pending. The return
            // leaves only this lambda, so the loop goes on with the next number.
            if (!venda || !estrada.Emissao(*venda, false)) return;
            // Cancelled as well: the finishing and the cancellation stand or
            // fall together, so that a failure leaves the sale pending as it
            // was and never posted as a valid one.
            if (estrada.Cancelamento(*venda, false)) {
                TCancelamentoDaEstrada cancelamento(estrada);
                // The finishing is handed over as a callback that returns nothing, so an exception
                // is its only way to say that the sale was not finished.
                FBLLVenda->CancelarVendaNoDispositivo(venda, cancelamento, [&](TVenda& v) {
                    if (!FinalizarEmitidaPelaEstrada(*FBLLVenda, estrada, v))
                        throw Exception("O equipamento fiscal não emitiu a venda " + IntToStr(n));
                });
                // Reached only when both the finishing and the cancellation went through.
                FLiquidadas.push_back(n);
                Registrar(n,
                          "A venda " + IntToStr(n) +
                              " foi emitida e cancelada no equipamento fiscal antes da interrupção: foi registrada "
                              "como cancelada.",
                          true);
                return;
            }
            const int t = FLocal->StarTransaction();
            try {
                if (!FinalizarEmitidaPelaEstrada(*FBLLVenda, estrada, *venda)) {
                    // A false answer is not an error: the transaction is closed, and the sale gets
                    // neither a notice nor a place in FLiquidadas.
                    FLocal->Commit(t);
                    return;
                }
                PontoDeParada("liquidacao.emitida.gravada");
                FLocal->Commit(t);
            } catch (...) {
                FLocal->RollbackSeAberta(t);
                // Tentar, around this lambda, records the failure and lets the next sale run.
                throw;
            }
            PontoDeParada("liquidacao.emitida.confirmada");
            FLiquidadas.push_back(n);
            Registrar(n,
                      "A venda " + IntToStr(n) +
                          " foi emitida no equipamento fiscal antes da interrupção: foi finalizada sem novo envio "
                          "(o extrato não foi impresso).",
                      true);
        });
    }
}

// Only informs: this stage records notices about sales that remain pending and changes none of
// them.
void TLiquidacaoVendas::AvisarCartoesPendentes()
{
    TBLLVenTEf transacoes(FLocal, FRetaguarda);
    for (int n : VendasPendentes()) {
        Tentar(n, "A conferência dos pagamentos TEF", [&] {
            std::unique_ptr<TVenda> venda = FBLLVenda->LoadVenda(n);
            if (!venda) return;
            for (const TPagamento* pag : venda->Pagamentos) {
                std::unique_ptr<TVenTef> t = transacoes.LoadFromVenTp_Id(pag->VenTP_ID);
                // All conditions must hold: the confirmed flag, status 60 and no cancellation. A
                // transaction still at stfAprovada (10) meets neither this branch nor the next, as
                // its record exists, and gives no notice.
                if (t && t->W1_CONFIRMADO && t->W1_AI_ID == stfConfirmada && !t->W1_CANCELADO) {
                    // A charge the card program confirmed before the next card
                    // was asked for: it cannot be undone any more.
                    Registrar(n,
                              "A venda " + IntToStr(n) + " tem o pagamento TEF " + Cartao(*t) +
                                  " já confirmado, que não pode ser desfeito: ela fica pendente. Conclua-a pelas "
                                  "vendas pendentes ou cancele a transação pelas funções administrativas do TEF.",
                              true);
                } else if (!t && pag->S6_Aciona_TEF) {
                    // With no transaction record there is no NSU to show, so the amount is taken
                    // from the payment itself.
                    Registrar(n,
                              "A venda " + IntToStr(n) + " tem um pagamento TEF de R$ " +
                                  FormatFloat("###,##0.00", pag->VALOR) +
                                  " sem transação aprovada, que o programa TEF não confirmou se desfez: ela fica "
                                  "pendente até que ele responda.",
                              true);
                }
            }
        });
    }
}

void TLiquidacaoVendas::AplicarCancelamentos()
{
    if (!FServicos.Estrada) return;
    IEstradaFiscal& estrada = *FServicos.Estrada;
    std::vector<int> candidatas;
    // If the search fails, candidatas stays empty and the loop below does nothing.
    Tentar(0, "A procura de cancelamentos", [&] { candidatas = estrada.CancelamentosPorRegistrar(); });
    for (int n : candidatas) {
        Tentar(n, "O registro do cancelamento", [&] {
            std::unique_ptr<TVenda> venda = FBLLVenda->LoadVenda(n);
            // A pending one was settled with its issue above, or waits there.
            if (!venda || venda->SITREG == "*" || TBLLVenda::VendaPendente(*venda)) return;
            // A candidate is acted on only when its cancellation document can actually be loaded.
            if (!estrada.Cancelamento(*venda, false)) return;
            TCancelamentoDaEstrada cancelamento(estrada);
            // No finishing callback is passed, unlike in FinalizarEmitidas, because pending sales
            // were filtered out above.
            FBLLVenda->CancelarVendaNoDispositivo(venda, cancelamento);
            FLiquidadas.push_back(n);
            // Its card charges are a step it owes now, cancelled below with
            // the other steps.
            Registrar(n,
                      "A venda " + IntToStr(n) +
                          " foi cancelada no equipamento fiscal antes da interrupção: foi registrada como cancelada.",
                      true);
        });
    }
}

// Works through the steps the sale still owes, collecting failures in falhas instead of stopping
// at the first. At the end they are thrown as one exception, which keeps CumprirEtapas from adding
// the sale to FLiquidadas. Each step is checked with EtapaDevida first, so one already fulfilled
// is not repeated.
void TLiquidacaoVendas::CumprirEtapasDaVenda(int n)
{
    std::unique_ptr<TVenda> venda = FBLLVenda->LoadVenda(n);
    if (!venda) {
        // Nothing is left to do for a sale that is gone.
        for (const char* etapa :
             {EtapaConclusao::Arquivos, EtapaConclusao::ArquivosCancelamento, EtapaConclusao::Credito,
              EtapaConclusao::CartoesCancelamento, EtapaConclusao::CartaoAnterior})
            CumprirEtapa(FLocal, n, etapa);
        return;
    }
    std::vector<std::string> falhas;
    // Looks for the document on the fiscal road first, then falls back to an empty one for a sale
    // without device, and otherwise throws. It therefore never returns null.
    auto documento = [&](bool cancelamento) -> std::unique_ptr<TDocumentoFiscal> {
        std::unique_ptr<TDocumentoFiscal> d;
        if (FServicos.Estrada)
            d = cancelamento ? FServicos.Estrada->Cancelamento(*venda, false)
                             : FServicos.Estrada->Emissao(*venda, false);
        if (!d && SemDispositivo(*venda)) d = std::make_unique<TDocumentoFiscal>();
        if (!d)
            throw Exception(std::string(cancelamento ? "O documento do cancelamento" : "O documento fiscal") +
                            " da venda " + IntToStr(n) + " não foi encontrado no diário do equipamento fiscal");
        return d;
    };
    // A document not found keeps its own step owed; the others still run
    // (a cancelled sale's card charges above all).
    const std::string log = "Venda " + IntToStr(n) + ": ";
    std::unique_ptr<TDocumentoFiscal> emissao, cancelamento;
    // The result of PassoDaConclusao guards the dereference of emissao below, which is still null
    // when documento threw.
    if (EtapaDevida(FLocal, n, EtapaConclusao::Arquivos) &&
        PassoDaConclusao(falhas, log, [&] { emissao = documento(false); }))
        if (ArquivarEmissao(*FBLLVenda, *venda, *emissao, FServicos, falhas))
            Registrar(n, "documentos da venda gravados", false);
    if (EtapaDevida(FLocal, n, EtapaConclusao::ArquivosCancelamento) &&
        PassoDaConclusao(falhas, log, [&] { cancelamento = documento(true); }))
        if (ArquivarCancelamento(*FBLLVenda, *venda, *cancelamento, FServicos, falhas))
            Registrar(n, "documentos do cancelamento gravados", false);
    if (EtapaDevida(FLocal, n, EtapaConclusao::Credito)) {
        // Credit lives on the back-office connection, unlike the owed steps, which are read from
        // the local one. The user name is left empty when nobody is logged in.
        TCli_Credito_MovimBll credito(FRetaguarda, usuarioLogado ? usuarioLogado->USUNAME : std::string());
        // The balance was checked when the payment was taken; what the
        // customer spent since does not undo a sale whose goods have left.
        TDebitoCredito como;
        como.VerificarSaldo = false;
        std::optional<double> negativo;
        if (DebitarCredito(*FBLLVenda, credito, *venda, falhas, como, &negativo))
            Registrar(n, "crédito do cliente debitado", false);
        // Depends on negativo alone and not on the answer of DebitarCredito; it stays unset unless
        // that call reports a balance.
        if (negativo)
            Registrar(n,
                      "A venda " + IntToStr(n) + " teve o crédito do cliente " + IntToStr(venda->CODCLIE) +
                          " debitado ao iniciar o sistema e o saldo do cliente ficou negativo (R$ " +
                          FormatFloat("###,##0.00", *negativo) + ").",
                      true);
    }
    if (EtapaDevida(FLocal, n, EtapaConclusao::CartoesCancelamento)) {
        std::vector<std::string> cancelados;
        CancelarCartoesDaVenda(*FBLLVenda, *venda, FServicos, falhas, &cancelados);
        // Recorded before the exception below: if two of three charges were cancelled and one
        // failed, the operator learns of both outcomes.
        if (!cancelados.empty()) {
            std::string texto = "A venda " + IntToStr(n) + " cancelada teve os pagamentos TEF cancelados agora:";
            for (const std::string& c : cancelados) texto += std::string(sLineBreak) + c;
            Registrar(n, texto, true);
        }
    }
    if (!falhas.empty()) {
        std::string texto = "A venda " + IntToStr(n) + " ainda tem etapas por concluir:";
        for (const std::string& f : falhas) texto += std::string(sLineBreak) + f;
        throw Exception(texto);
    }
}

void TLiquidacaoVendas::CumprirEtapas()
{
    std::vector<int> vendas;
    Tentar(0, "A leitura das etapas devidas", [&] { vendas = VendasComEtapasDevidas(FLocal); });
    for (int n : vendas) {
        // A plain try instead of Tentar, because the exception text already names the sale and
        // lists its steps.
        try {
            CumprirEtapasDaVenda(n);
            // A sale that no longer exists gets here too; Postar finds nothing to load for it and
            // skips it.
            FLiquidadas.push_back(n);
        } catch (const std::exception& e) {
            Registrar(n, e.what(), true);
        }
    }
}

void TLiquidacaoVendas::Postar()
{
    if (!caixaPDV || !caixaPDV->TRANSMITIR_VENDA) return;
    // Sorted first because std::unique removes only adjacent repeats. A sale finished in one stage
    // and completed in another is listed twice: 7, 9, 7 becomes 7, 7, 9 and then 7, 9.
    std::sort(FLiquidadas.begin(), FLiquidadas.end());
    FLiquidadas.erase(std::unique(FLiquidadas.begin(), FLiquidadas.end()), FLiquidadas.end());
    for (int n : FLiquidadas) {
        try {
            std::unique_ptr<TVenda> venda = FBLLVenda->LoadVenda(n);
            // The sale is loaded again since the earlier stages changed it. Only one that is
            // issued, not yet sent and no longer pending goes on: STCOD must be at least Emitida
            // and below Enviada.
            if (!venda || venda->STATUS_ENVIADO == 1 || venda->STCOD < StatusVenda::Emitida ||
                venda->STCOD >= StatusVenda::Enviada || TBLLVenda::VendaPendente(*venda))
                continue;
            FBLLVenda->EnviaVendaZIRADodu(venda.get());
        } catch (const std::exception& e) {
            // The posting job tries again; the back office may be out of
            // reach for a while, which the cashier need not be told here.
            Registrar(n, std::string("envio ao KIVO-Corp adiado: ") + e.what(), false);
        }
    }
}
