/*
 * Finishes a sale once it has been fiscally issued or cancelled: it stores the XML and PDF, opens
 * the drawer, prints, settles card charges, debits store credit and posts the sale. The work is
 * cut into steps run through PassoDaConclusao, which logs a failure and adds it to a list shared
 * by the whole run, so that later steps still get their turn. Steps that must outlive a stop are
 * rows of VEND_CONCLUSAO in the local database, deleted by CumprirEtapa only after their work
 * succeeded. Repeating such a step is possible because it first looks at what is already stored:
 * files, debits or open card charges. The fiscal device is reached through a creator that has to
 * be registered before CriarEstradaFiscal is called.
 */
#include "sale/uConclusaoVenda.h"

#include "platform/uEncoding.h"
#include "platform/uPontosDeParada.h"
#include "platform/uSysUtils.h"

#include "persistence/uDBCommand.h"
#include "persistence/uDBConnection.h"
#include "persistence/uFactorySQL.h"

#include "shell/uFuncoesUteis.h"
#include "shell/uParametro.h"
#include "shell/uVariaveisGlobais.h"

#include "sale/ZUZAVAZO.CreditoCliente.BLL.Cli_Credito_Movim.h"
#include "sale/uBLLVenda.h"
#include "sale/uBLLVendaArquivo.h"
#include "sale/uIDispositivos.h"
#include "sale/uIImpressoraProxy.h"
#include "sale/uModelCaixaPDV.h"
#include "sale/uModelPagamento.h"
#include "sale/uModelVenda.h"
#include "sale/uModelVendaArquivo.h"
#include "sale/uTipoSat.h"

#include <algorithm>
#include <map>

// A blank serial number or "0" means there are no files to keep, and " 0 " counts as "0" after the
// trim. Arquivar then stores nothing but still marks its step as done.
bool TDocumentoFiscal::Arquivavel() const
{
    const std::string serie = Trim(NumeroDeSerie);
    return !serie.empty() && serie != "0";
}

// ============================================================ the roads

namespace {

std::map<bool, TCriadorEstradaFiscal>& Estradas()
{
    // A static inside the function is built on first use, so a creator can be registered from
    // another unit's static initialisation without depending on the order in which units start.
    static std::map<bool, TCriadorEstradaFiscal> estradas;
    return estradas;
}

}  // namespace

void RegistrarEstradaFiscal(bool pNFCe, TCriadorEstradaFiscal pCriador)
{
    // Registering again for the same mode replaces the earlier creator; an empty one removes the
    // entry.
    if (pCriador) Estradas()[pNFCe] = std::move(pCriador);
    else
        Estradas().erase(pNFCe);
}

// Picks the creator by the mode in force at the moment of the call, not at registration. Answers
// nullptr when that mode has none, so the caller must test the result before using it.
std::unique_ptr<IEstradaFiscal> CriarEstradaFiscal(TBLLVenda& pBLLVenda, TSatProxy* pProxy)
{
    auto it = Estradas().find(SatIsTSatNFCe());
    if (it == Estradas().end() || !it->second) return nullptr;
    return it->second(pBLLVenda, pProxy);
}

// ===================================================== the owed steps

void RegistrarEtapaDevida(TDBConnection* pLocal, const TVenda& pVenda, const char* pEtapa)
{
    ICommandPtr cmd = pLocal->CreateCommand();
    // Matching on sale and step keeps one row per pair: registering the same step twice only
    // rewrites NCAIXA, and a single CumprirEtapa is enough to clear it.
    cmd->SetCommandText("update or insert into VEND_CONCLUSAO (NVENDA, ETAPA, NCAIXA) values (:NVENDA, :ETAPA, :NCAIXA)"
                        " matching (NVENDA, ETAPA)");
    cmd->Params().ParamByName("NVENDA").SetAsInteger(pVenda.NVENDA);
    cmd->Params().ParamByName("ETAPA").SetAsString(pEtapa);
    cmd->Params().ParamByName("NCAIXA").SetAsInteger(pVenda.NCAIXA);
    cmd->ExecuteCommand();
}

bool EtapaDevida(TDBConnection* pLocal, int pNVenda, const char* pEtapa)
{
    ICommandPtr cmd = pLocal->CreateCommand();
    cmd->SetCommandText("select count(1) from VEND_CONCLUSAO where NVENDA = :NVENDA and ETAPA = :ETAPA");
    cmd->Params().ParamByName("NVENDA").SetAsInteger(pNVenda);
    cmd->Params().ParamByName("ETAPA").SetAsString(pEtapa);
    const TDataPacket rows = cmd->ExecuteReader();
    return !rows.Rows.empty() && rows.Rows[0][0].AsInteger() > 0;
}

// Deleting a row that is not there is no error, so a step can be marked as done whether or not it
// was registered as owed.
void CumprirEtapa(TDBConnection* pLocal, int pNVenda, const char* pEtapa)
{
    ICommandPtr cmd = pLocal->CreateCommand();
    cmd->SetCommandText("delete from VEND_CONCLUSAO where NVENDA = :NVENDA and ETAPA = :ETAPA");
    cmd->Params().ParamByName("NVENDA").SetAsInteger(pNVenda);
    cmd->Params().ParamByName("ETAPA").SetAsString(pEtapa);
    cmd->ExecuteCommand();
}

std::vector<int> VendasComEtapasDevidas(TDBConnection* pLocal)
{
    ICommandPtr cmd = pLocal->CreateCommand();
    // A sale owing several steps comes out once, lowest sale number first. The caller finds out
    // which steps are owed through EtapaDevida.
    cmd->SetCommandText("select distinct NVENDA from VEND_CONCLUSAO order by NVENDA");
    std::vector<int> vendas;
    for (const auto& row : cmd->ExecuteReader().Rows)
        if (!row[0].IsNull()) vendas.push_back(row[0].AsInteger());
    return vendas;
}

// ============================================================ the steps

bool PassoDaConclusao(std::vector<std::string>& pFalhas, const std::string& pPrefixoLog,
                      const std::function<void()>& pPasso)
{
    // Only std::exception is turned into a recorded failure; anything else thrown passes through
    // to the caller.
    try {
        pPasso();
        return true;
    } catch (const std::exception& e) {
        const std::string msg = e.what();
        GravaLogTXT(pPrefixoLog + msg);
        // One entry is added for each failure, even when the exception has no text. Callers depend
        // on this: after a false answer, pFalhas.back() is the message of the step that just
        // failed.
        pFalhas.push_back(msg.empty() ? std::string("Erro desconhecido") : msg);
        return false;
    }
}

namespace {

std::string LogDaVenda(const TVenda& venda) { return "Venda " + IntToStr(venda.NVENDA) + ": "; }

bool Postada(TDBConnection* local, int nvenda)
{
    ICommandPtr cmd = local->CreateCommand();
    // A null STATUS_ENVIADO reads as 0, and a sale missing from VEND gives no row; both count as
    // not posted.
    cmd->SetCommandText("select coalesce(STATUS_ENVIADO, 0) from VEND where NVENDA = :NVENDA");
    cmd->Params().ParamByName("NVENDA").SetAsInteger(nvenda);
    const TDataPacket rows = cmd->ExecuteReader();
    return !rows.Rows.empty() && rows.Rows[0][0].AsInteger() == 1;
}

// The two files of a document, the month's archive copy of a posted sale,
// then the step done.
bool Arquivar(TBLLVenda& bll, const TVenda& venda, const TDocumentoFiscal& documento, const char* etapa,
              TTipoArquivo tipoXML, TTipoArquivo tipoPDF, const std::function<std::string()>& pdf,
              std::vector<std::string>& falhas, const char* pontoXML, const char* pontoPDF)
{
    TDBConnection* local = bll.ConnectionLocalSat();
    const std::string log = LogDaVenda(venda);
    bool ok = true;
    if (documento.Arquivavel()) {
        // The XML and the PDF are separate steps, so a PDF that cannot be generated does not stop
        // the XML from being stored.
        ok = PassoDaConclusao(falhas, log, [&] {
            GuardarArquivoSeFaltar(local, bll, venda, tipoXML, "Erro ao gravar arquivo xml",
                                   [&] { return documento.XML; });
        });
        PontoDeParada(pontoXML);
        // The call stands to the left of "&& ok" on purpose: with the operands swapped, a failed
        // XML would short-circuit the expression and the PDF would never be tried.
        ok = PassoDaConclusao(
                 falhas, log,
                 [&] { GuardarArquivoSeFaltar(local, bll, venda, tipoPDF, "Erro ao gravar arquivo pdf", pdf); }) &&
             ok;
        PontoDeParada(pontoPDF);
        // A sale posted before its files were here has an archive copy
        // without them: the copy is made again.
        if (ok)
            ok = PassoDaConclusao(falhas, log, [&] {
                if (Postada(local, venda.NVENDA)) bll.CopiarArquivosParaArquivoMensal(venda);
            });
    }
    // The owed row goes last and only when everything before it worked. After a failure it stays,
    // and the next run repeats the step, skipping the files already stored.
    if (ok) ok = PassoDaConclusao(falhas, log, [&] { CumprirEtapa(local, venda.NVENDA, etapa); });
    return ok;
}

// This text is both written on the debit and searched for by DebitosGravados, for example "Venda
// 120 cx 3". Changing its format would hide the debits already written, and a repeated run would
// charge the customer again.
std::string DescricaoDebito(const TVenda& venda)
{
    return "Venda " + IntToStr(venda.NVENDA) + " cx " + IntToStr(venda.NCAIXA);
}

// Debits already written in the back office for the sale.
int DebitosGravados(TDBConnection* conn, const TVenda& venda)
{
    ICommandPtr cmd = conn->CreateCommand();
    // Matches on customer and description, not on the amount, so the answer is how many of the
    // sale's credit payments were debited, not which values.
    cmd->SetCommandText("select count(1) from CLI_CREDITO_MOVIM where DV_TIPO = 'D' and DV_CLICOD = :CLICOD"
                        " and DV_DESCRICAO = :DESCRICAO");
    cmd->Params().ParamByName("CLICOD").SetAsInteger(venda.CODCLIE);
    cmd->Params().ParamByName("DESCRICAO").SetAsString(DescricaoDebito(venda));
    TDataPacket rows = cmd->ExecuteReader();
    return rows.Rows.empty() ? 0 : rows.Rows[0][0].AsInteger();
}

}  // namespace

// Answers the payment form code that stands for store credit, or 0 for none. No parameters loaded,
// no parameter 307 or an empty value all give 0; "12" gives 12; text that is not a number raises.
// Callers must keep 0 and an exception apart, because only 0 means there is nothing to debit.
int CarteiraCreditoDoTerminal()
{
    if (!parametros) return 0;
    try {
        // A back office without the parameter takes no store credit (the
        // payment screen does not even open there); one that cannot be
        // read, or holds something that is not a wallet, says nothing.
        std::unique_ptr<TParametro> p = TFactorySQL::Load<TParametro>(307, parametros->GetConnection());
        if (!p || p->ID <= 0) return 0;
        const std::string& valor = p->Valor;
        int carteira = 0;
        if (!valor.empty() && !TryStrToInt(valor, carteira))
            throw Exception("Parametro código 307 com conteúdo inválido --> " + p->Valor);
        return carteira;
    } catch (const std::exception& e) {
        throw Exception(std::string("Não foi possível ler a carteira de crédito do cliente (parâmetro 307): ") +
                        e.what());
    }
}

// Stores one file of the sale unless a row of that type already exists for the sale and terminal.
// The check and the write share one transaction, and an error is raised again with the caller's
// text in front.
void GuardarArquivoSeFaltar(TDBConnection* local, TBLLVenda& bll, const TVenda& venda, TTipoArquivo tipo,
                            const char* erro, const std::function<std::string()>& conteudo)
{
    const int t = local->StarTransaction();
    try {
        ICommandPtr cmd = local->CreateCommand();
        cmd->SetCommandText("select count(1) from VEND_ARQUIVOS where NVENDA = :NVENDA and NCAIXA = :NCAIXA"
                            " and TIPCOD = :TIPCOD");
        cmd->Params().ParamByName("NVENDA").SetAsInteger(venda.NVENDA);
        cmd->Params().ParamByName("NCAIXA").SetAsInteger(venda.NCAIXA);
        cmd->Params().ParamByName("TIPCOD").SetAsInteger(TipoArquivoToTIPCOD(tipo));
        TDataPacket rows = cmd->ExecuteReader();
        // The content is produced only when the file is missing, so a repeated run does not
        // generate the PDF again.
        if (rows.Rows.empty() || rows.Rows[0][0].AsInteger() == 0)
            bll.BLLVendaArquivos().GuardarArquivo(venda, conteudo(), tipo);
        local->Commit(t);
    } catch (const std::exception& e) {
        local->RollbackSeAberta(t);
        throw Exception(std::string(erro) + sLineBreak + e.what());
    }
}

bool ArquivarEmissao(TBLLVenda& pBLL, const TVenda& pVenda, const TDocumentoFiscal& pDocumento,
                     const TServicosConclusao& pServicos, std::vector<std::string>& pFalhas)
{
    return Arquivar(
        pBLL, pVenda, pDocumento, EtapaConclusao::Arquivos, XML_Cfe_Normal, PDF_CFe_Normal,
        [&] {
            // These checks run only if the PDF is really needed. Once it is stored, the step can
            // be completed without the report module.
            if (!pServicos.Relatorios) throw Exception("Módulo de relatórios não disponível");
            if (!pDocumento.CFe) throw Exception("Documento fiscal da venda não informado");
            return pServicos.Relatorios->GerarPDF(*pDocumento.CFe, Utf8ToAnsi(pDocumento.XML));
        },
        pFalhas, "pagamento.xml.gravado", "pagamento.pdf.gravado");
}

bool ArquivarCancelamento(TBLLVenda& pBLL, const TVenda& pVenda, const TDocumentoFiscal& pDocumento,
                          const TServicosConclusao& pServicos, std::vector<std::string>& pFalhas)
{
    return Arquivar(
        pBLL, pVenda, pDocumento, EtapaConclusao::ArquivosCancelamento, XML_CFe_Cancelado, PDF_CFe_Cancelado,
        [&] {
            if (!pServicos.Relatorios) throw Exception("Módulo de relatórios não disponível");
            // The cancellation PDF is built from the cancellation document alone, while the XML is
            // taken from the document's own text; a missing CFeCanc therefore fails the PDF step
            // and leaves the XML stored.
            if (!pDocumento.CFeCanc) throw Exception("O equipamento fiscal não devolveu o documento de cancelamento");
            return pServicos.Relatorios->GerarPDFCancelamento(*pDocumento.CFeCanc);
        },
        pFalhas, "cancelamento.xml.gravado", "cancelamento.pdf.gravado");
}

// Debits each store credit payment of the sale, then clears the owed step if none failed. A sale
// without such payments, or a terminal without a wallet, clears the step at once. Answers false
// when something failed, with the reason in pFalhas.
bool DebitarCredito(TBLLVenda& pBLL, TCli_Credito_MovimBll& pCredito, const TVenda& pVenda,
                    std::vector<std::string>& pFalhas, const TDebitoCredito& pComo,
                    std::optional<double>* pSaldoNegativo)
{
    const std::string log = LogDaVenda(pVenda);
    int carteira = 0;
    // Not knowing the wallet is not "no credit payment": the step stays.
    if (!PassoDaConclusao(pFalhas, log,
                          [&] { carteira = pComo.Carteira ? *pComo.Carteira : CarteiraCreditoDoTerminal(); }))
        return false;
    bool ok = true;
    bool debitou = false;
    if (carteira != 0) {
        // -1 means the back office has not been asked yet. The count is taken before the first
        // debit of this run, since afterwards it would include the debits made here.
        int jaDebitados = -1;
        int indice = 0;
        for (const TPagamento* pag : pVenda.Pagamentos) {
            if (pag->CARCOD != carteira) continue;
            // Numbers only the store credit payments, in list order; other payment forms do not
            // advance it. The order must be the same on a repeated run, because the number is
            // compared with the count of debits already written.
            const int este = indice++;
            ok = PassoDaConclusao(pFalhas, log,
                                  [&] {
                                      // A road run again after a stop must not debit the
                                      // customer twice.
                                      if (jaDebitados < 0)
                                          jaDebitados = DebitosGravados(pBLL.ConnectionZIRADodu(), pVenda);
                                      // With three credit payments and one debit on record, number
                                      // 0 is skipped and numbers 1 and 2 are debited.
                                      if (este < jaDebitados) return;
                                      pCredito.Debito(FM(pag->VALOR, 2), DescricaoDebito(pVenda), pVenda.CODCLIE,
                                                      pComo.VerificarSaldo, true);
                                      debitou = true;
                                      PontoDeParada("pagamento.credito.debitado");
                                  }) &&
                 ok;
        }
    }
    // Runs only if this call wrote a debit without checking the balance first. A repeated run that
    // skipped every payment gives no second notice.
    if (debitou && !pComo.VerificarSaldo) {
        // Written whatever the balance: the goods have left. A balance that
        // went below zero is what the back office must hear about.
        try {
            const double saldo = pCredito.Saldo(pVenda.CODCLIE);
            if (Centavos(saldo) < 0) {
                GravaLogTXT(log + "crédito do cliente " + IntToStr(pVenda.CODCLIE) +
                            " debitado sem saldo suficiente; o saldo do cliente ficou negativo: " +
                            FormatFloat("###,##0.00", saldo));
                if (pSaldoNegativo) *pSaldoNegativo = saldo;
            }
        } catch (const std::exception& e) {
            // The debit is written; only the notice is lost.
            GravaLogTXT(log + "saldo do cliente não conferido após o débito: " + e.what());
        }
    }
    if (ok)
        ok = PassoDaConclusao(pFalhas, log,
                              [&] { CumprirEtapa(pBLL.ConnectionLocalSat(), pVenda.NVENDA, EtapaConclusao::Credito); });
    return ok;
}

// Describes each card charge of the sale that still stands, as "NSU 123 de R$ 10,00".
// CancelarCartoesDaVenda compares these texts before and after a cancellation, so the format must
// depend only on stored values.
std::vector<std::string> CartoesCobradosDaVenda(TDBConnection* pLocal, int pNVenda)
{
    ICommandPtr cmd = pLocal->CreateCommand();
    // The coalesce calls keep rows with null columns: in SQL, null <> 'S' is not true, so a charge
    // never marked as cancelled would otherwise drop out of the list.
    cmd->SetCommandText("select t.W1_NSU, t.W1_VALOR_TOTAL from VENTP p join VENTEF t on t.W1_VENTP_ID = p.VENTP_ID"
                        " where p.NVENDA = :NVENDA and coalesce(t.W1_CANCELADO, 'N') <> 'S'"
                        " and coalesce(t.W1_AI_ID, 0) <> :DESFEITA"
                        // From the sale's payments to their transactions:
                        // without it the engine may read every transaction
                        // the terminal keeps.
                        " plan sort (join (p index (IX_VENTP_NVENDA), t index (IX_VENTEF_VENTP))) order by t.W1_ID");
    cmd->Params().ParamByName("NVENDA").SetAsInteger(pNVenda);
    cmd->Params().ParamByName("DESFEITA").SetAsInteger(stfNaoConfirmada);
    std::vector<std::string> cobrados;
    for (const auto& row : cmd->ExecuteReader().Rows)
        cobrados.push_back("NSU " + (row[0].IsNull() ? std::string() : Trim(row[0].AsString())) + " de R$ " +
                           FormatFloat("###,##0.00", row[1].IsNull() ? 0.0 : row[1].AsDouble()));
    return cobrados;
}

// Judges the outcome by the stored transactions and not by the proxy returning normally. It
// succeeds when no charge stands any more, which includes a sale that never had one.
bool CancelarCartoesDaVenda(TBLLVenda& pBLL, TVenda& pVenda, const TServicosConclusao& pServicos,
                            std::vector<std::string>& pFalhas, std::vector<std::string>* pCancelados)
{
    TDBConnection* local = pBLL.ConnectionLocalSat();
    const std::string log = LogDaVenda(pVenda);
    bool ok = PassoDaConclusao(pFalhas, log, [&] {
        const std::vector<std::string> antes = CartoesCobradosDaVenda(local, pVenda.NVENDA);
        // Nothing left to cancel counts as success, so the owed step is cleared below even on a
        // terminal with no card program.
        if (antes.empty()) return;
        // What the card program did cancel is told even when another card
        // failed.
        auto cancelados = [&] {
            if (!pCancelados) return;
            const std::vector<std::string> depois = CartoesCobradosDaVenda(local, pVenda.NVENDA);
            // What was listed before and is gone now is what got cancelled: with charges A and B
            // before and only B after, A is reported.
            for (const std::string& c : antes)
                if (std::find(depois.begin(), depois.end(), c) == depois.end()) pCancelados->push_back(c);
        };
        if (!pServicos.Cartoes) {
            std::string texto = "Pagamentos TEF não cancelados (o terminal não tem programa TEF configurado):";
            for (const std::string& c : antes) texto += "\r" + c;
            throw Exception(texto);
        }
        try {
            pServicos.Cartoes->CancelarPagamentos(&pVenda, pServicos.Impressora);
        } catch (...) {
            // The list has to be filled before the exception goes on, because PassoDaConclusao
            // keeps only the message of the failure.
            cancelados();
            throw;
        }
        cancelados();
        // A charge the proxy passed over (the operator declined it) stands.
        const std::vector<std::string> restantes = CartoesCobradosDaVenda(local, pVenda.NVENDA);
        if (!restantes.empty()) {
            std::string texto = "Pagamentos TEF não cancelados:";
            for (const std::string& c : restantes) texto += "\r" + c;
            throw Exception(texto);
        }
    });
    if (ok)
        ok = PassoDaConclusao(pFalhas, log,
                              [&] { CumprirEtapa(local, pVenda.NVENDA, EtapaConclusao::CartoesCancelamento); });
    return ok;
}

// ================================ sales the road shows issued or cancelled

std::unique_ptr<TDocumentoFiscal> FinalizarEmitidaPelaEstrada(TBLLVenda& pBLL, IEstradaFiscal& pEstrada, TVenda& pVenda)
{
    // The status is raised to Pago before the fiscal road is asked for the document, and put back
    // if it has none, so a nullptr answer leaves the sale with the status it came with.
    const int status = pVenda.STCOD;
    if (pVenda.STCOD < StatusVenda::Pago) pVenda.STCOD = StatusVenda::Pago;
    std::unique_ptr<TDocumentoFiscal> documento = pEstrada.Emissao(pVenda, true);
    if (!documento) {
        pVenda.STCOD = status;
        return nullptr;
    }
    pBLL.Totalizar(&pVenda);
    double pagos = 0;
    for (const TPagamento* pag : pVenda.Pagamentos) pagos += pag->VALOR - pag->TROCO;
    // Change is taken off each payment: 60.00 paid with 10.00 change covers a document of 50.00
    // and nothing is missing. With only 30.00 paid, the missing 20.00 is added as one payment.
    const double falta = FM(documento->Total - pagos, 2);
    if (Centavos(falta) > 0) {
        // The payment form comes from parameter 55, or is 0 when no parameters are loaded. Totals
        // are computed again afterwards because the payment list has changed.
        pBLL.AdicionaPagamento(&pVenda, parametros ? parametros->GetInteger(55) : 0, falta);
        pBLL.Totalizar(&pVenda);
        pVenda.STCOD = StatusVenda::Emitida;
    }
    pBLL.FinalizarVenda(&pVenda);
    return documento;
}

void TCancelamentoDaEstrada::CancelarVenda(TVenda* pVenda)
{
    // The document is kept in the member so that whoever started the cancellation can archive it
    // afterwards. No document is raised as an error, which keeps the sale from being taken as
    // cancelled.
    Documento = FEstrada.Cancelamento(*pVenda, true);
    if (!Documento) throw Exception("O equipamento fiscal não cancelou a venda " + IntToStr(pVenda->NVENDA));
}

// ============================================= the road after the issue

namespace {

void Mostrar(const TServicosConclusao& s, const std::string& texto)
{
    if (s.Mensagem) s.Mensagem(texto);
}

// A message of the road kept on the wait window for a while.
void Avisar(const TServicosConclusao& s, const std::string& texto, int milissegundos)
{
    Mostrar(s, texto);
    if (s.Pausa) s.Pausa(milissegundos);
}

}  // namespace

// Takes an issued sale through everything that follows, in a fixed order: files, drawer, printing,
// cards, store credit, posting. p.Venda and p.BLLVenda must be set, as they are used without a
// test; the document, printer and card service may be absent. The answer lists the failures in the
// order they happened and is empty when no step failed.
std::vector<std::string> ConcluirVendaEmitida(const TVendaEmitida& p)
{
    std::vector<std::string> falhas;
    TVenda& venda = *p.Venda;
    TBLLVenda& bll = *p.BLLVenda;
    const TServicosConclusao& s = p.Servicos;
    TImpressoraProxy* impressora = s.Impressora;
    const std::string log = LogDaVenda(venda);
    if (p.Arquivar && p.Documento) {
        Mostrar(s, "Salvando arquivos da venda...");
        // The answer is not needed here: a failure is already in falhas, and the owed row stays
        // for a later run.
        ArquivarEmissao(bll, venda, *p.Documento, s, falhas);
    }
    if (s.AposEmissao) s.AposEmissao(venda);

    // The drawer.
    if (p.AbrirGaveta && caixaPDV && caixaPDV->H4_GAVETA) {
        Mostrar(s, "Abrindo gaveta...");
        const bool aberta = PassoDaConclusao(falhas, log + "Erro ao abrir a graveta -> ", [&] {
            if (!impressora) throw Exception("Impressora não configurada");
            impressora->AbrirGaveta();
        });
        if (aberta) {
            Mostrar(s, "Gaveta aberta");
        } else {
            // The step has just failed, so the last entry is its own message; the operator's text
            // goes in front of it without adding a second failure.
            falhas.back() = "Erro ao abrir a graveta" + std::string(sLineBreak) + falhas.back();
            Avisar(s, "Erro ao abrir a graveta", 2000);
        }
    }
    PontoDeParada("pagamento.gaveta");

    // Printing at the end.
    if (p.Imprimir ? *p.Imprimir : caixaPDV && caixaPDV->H4_IMPRIME_NO_FIM) {
        Mostrar(s, "Imprimindo Cupom...");
        const bool impressa = PassoDaConclusao(falhas, "Erro ao imprimir venda -> ", [&] {
            if (!impressora) throw Exception("Impressora não configurada");
            // Serial number "0" selects the non-fiscal receipt, printed from the sale itself. Any
            // other value needs the fiscal document, and a missing one is a printing failure.
            if (p.NumeroDeSerieSAT != "0") {
                if (!p.Documento || !p.Documento->CFe) throw Exception("Documento fiscal da venda não informado");
                impressora->ImprimirExtratoSAT(*p.Documento->CFe);
            } else {
                impressora->ImprimirExtratoNaoFiscal(venda);
            }
            impressora->ImprimirCupomVinculado(venda);
            impressora->ImprimirEtiqueta(venda);
        });
        // The printer marked the stored row; the save of the status below
        // must not write the flag back.
        if (impressa) venda.C2_IMPRESSO = true;
        if (!impressa) {
            falhas.back() =
                "Erro ao imprimir, tente reimprimir o ultimo cupom depois" + std::string(sLineBreak) + falhas.back();
            Avisar(s, "Erro ao imprimir, tente reimprimir o ultimo cupom depois", 3000);
        }
        // Runs after a failed print too: the status says the printing stage is over, while
        // C2_IMPRESSO tells whether the paper came out.
        PassoDaConclusao(falhas, log, [&] { bll.MudarStatus(&venda, StatusVenda::Impressa); });
        PontoDeParada("pagamento.impressa");
    }

    // The card transactions.
    if (caixaPDV && caixaPDV->H4_V9_ID > 0 && s.Cartoes) {
        ICartoesDaVenda& cartoes = *s.Cartoes;
        bool temCartoes = false;
        PassoDaConclusao(falhas, log, [&] { temCartoes = bll.TemComprovantesTEF(&venda); });
        // Type 1 confirms the charges before printing, so a receipt that fails to print leaves
        // them confirmed. Type 3 prints first and lets the result decide between confirming and
        // undoing.
        if (temCartoes && caixaPDV->H4_V9_ID == 1) {
            PassoDaConclusao(falhas, log, [&] { cartoes.ConfirmaPagamentos(&venda); });
            PassoDaConclusao(falhas, log, [&] { cartoes.ImprimirComprovantes(&venda, impressora); });
        } else if (temCartoes && caixaPDV->H4_V9_ID == 3) {
            // Starts as false so that an exception while printing leads to the undo, just like a
            // receipt that was refused.
            bool aceitos = false;
            // A printer that raised is a receipt not accepted: the customer
            // is still at the counter, so the charge is undone at once.
            PassoDaConclusao(falhas, log, [&] { aceitos = cartoes.ImprimirComprovantes(&venda, impressora); });
            if (aceitos) PassoDaConclusao(falhas, log, [&] { cartoes.ConfirmaPagamentos(&venda); });
            else
                PassoDaConclusao(falhas, log, [&] { cartoes.NaoConfirmaPagamentos(&venda, impressora); });
        }
        PontoDeParada("pagamento.cartoes");
    }

    // Store credit.
    if (p.BLLCredito) {
        TDebitoCredito como;
        // Passes on the wallet the caller already knows; when there is none, DebitarCredito reads
        // it from the parameter itself.
        como.Carteira = p.CarteiraCredito;
        DebitarCredito(bll, *p.BLLCredito, venda, falhas, como);
    }

    // The posting, for the callers that post themselves.
    if (p.Postar && caixaPDV && caixaPDV->TRANSMITIR_VENDA && venda.STCOD >= StatusVenda::Emitida &&
        venda.STCOD < StatusVenda::Enviada) {
        Mostrar(s, "Enviando venda...");
        PassoDaConclusao(falhas, log, [&] { bll.EnviaVendaZIRADodu(&venda); });
    }
    return falhas;
}
