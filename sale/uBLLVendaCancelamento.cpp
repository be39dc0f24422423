// Cancelling items and sales, copying a sale under new numbers, removing a
// sale from the terminal and the finders of sales.

#include "platform/uPontosDeParada.h"
#include "platform/uSysUtils.h"

#include "persistence/uDBCommand.h"
#include "persistence/uFactorySQL.h"

#include "shell/uFuncoesUteis.h"
#include "shell/uParametro.h"
#include "shell/uVariaveisGlobais.h"

#include "sale/ZUZAVAZO.CreditoCliente.BLL.Cli_Credito_Movim.h"
#include "sale/uBLLCaixaMovimento.h"
#include "sale/uBLLVenda.h"
#include "sale/uConclusaoVenda.h"
#include "sale/uModelCaixaControle.h"
#include "sale/uModelCaixaPDV.h"
#include "sale/uModelConfiguracao.h"
#include "sale/uModelUsuario.h"

#include <algorithm>

namespace {

// Gives 0 while caixaPDV is unset, so callers need no null check. The number selects the
// receivables to look at and is stamped on each VEND_ESTORNO row.
int NrCaixaDoTerminal() { return caixaPDV ? caixaPDV->NrCaixa : 0; }

// Takes no parameters: the values callers splice into pSQL are integers. Text values are bound
// through a command of their own, as in GetVendaPorChave.
TDataPacket Consultar(TDBConnection* pConn, const std::string& pSQL)
{
    ICommandPtr cmd = pConn->CreateCommand();
    cmd->SetCommandText(pSQL);
    return cmd->ExecuteReader();
}

// Opens no transaction itself, so whether several calls stand or fall together is up to the
// caller.
void Executar(TDBConnection* pConn, const std::string& pSQL)
{
    ICommandPtr cmd = pConn->CreateCommand();
    cmd->SetCommandText(pSQL);
    cmd->ExecuteCommand();
}

// Empty rows and null first columns are skipped, so the result can be shorter than the packet. Row
// order is kept, which carries a query's ORDER BY through to the loaded sales.
std::vector<int64_t> PrimeiraColuna(const TDataPacket& pRows)
{
    std::vector<int64_t> out;
    for (const auto& row : pRows.Rows)
        if (!row.empty() && !row[0].IsNull()) out.push_back(row[0].AsInt64());
    return out;
}

}  // namespace

// ======================================================== cancelling an item

TVendaItem* TBLLVenda::CancelarItem(int pSeq, TVenda* pVenda)
{
    // Both refusals come before anything is touched, so a refused
    // cancellation leaves the sale exactly as it was.
    if (pVenda->Itens.Count() < 2) throw Exception("Cancele a venda");
    TVendaItem* item = ProcuraItem(pSeq, pVenda);
    if (!item) throw Exception("Item " + std::to_string(pSeq) + " não localizado");

    // The item is only marked "*" and stays in the list. The mark must precede Totalizar, and
    // Totalizar must precede Save, so that the stored totals are worked out with the item already
    // cancelled. Observers are told last, once the save has returned.
    pVenda->STCOD = StatusVenda::Digitando;
    item->SITREG = "*";
    pVenda->UltimoItem = item;
    Totalizar(pVenda);
    Save(pVenda);
    pVenda->notityObserves();
    return item;
}

// ======================================================== cancelling a sale

void TBLLVenda::CancelarVenda(TVenda* pVenda)
{
    // The three refusals (already cancelled, a receivable already paid, no operator) come before
    // the object or the database is changed.
    if (pVenda->SITREG == "*") throw Exception("Venda já cancelada");

    // Receivables are written where the sale is posted, so that is where a
    // paid one is looked for.
    const TDataPacket quitados =
        Consultar(FConnectionZIRADoduDestino,
                  " select a.nvenda, a.e9_nr_caixa, a.duprnum, a.duprpag, a.duprvalfi from duprec a where a.nvenda = " +
                      std::to_string(pVenda->NVENDA) + "   AND A.e9_nr_caixa = " + std::to_string(NrCaixaDoTerminal()) +
                      "   and a.duprpag is not null");
    if (!quitados.Rows.empty())
        throw Exception(std::string("Não é possível cancelar!") + "\r" + "Já existem títulos quitados no financeiro");
    // The payment loop below dereferences usuarioLogado; testing it here keeps a missing operator
    // from stopping the work halfway.
    if (!usuarioLogado) throw Exception("Nenhum operador logado");

    // Parameter 307 is compared with each payment's CARCOD to find the ones to give back as
    // customer credit. The value 0, also used when parametros is unset, turns that refund off.
    const int carteiraCredito = parametros ? parametros->GetInteger(307) : 0;

    // These marks are made in memory and this method does not call Save. ConcluirEstornos later
    // reads SITREG from the VEND row, so the row must hold "*" by the commit, or what is recorded
    // below gets discarded as a cancellation that did not stand.
    pVenda->STCOD = StatusVenda::Cancelada;
    pVenda->SITREG = "*";
    pVenda->STATUS_ENVIADO = 0;

    // Credit and quick sale live in the back office, outside the caller's
    // local transaction. What they are owed is written here, inside that
    // transaction: a cancellation the device refuses (rolled back) owes
    // nothing, and one that committed owes it until ConcluirCancelamento
    // (or the next start) has applied it, even if the program stops first.
    Executar(FConnectionLocalSat, "delete from VEND_ESTORNO where NVENDA = " + std::to_string(pVenda->NVENDA));
    // Numbering restarts at 1 for the sale, which the delete above makes possible. With two
    // payments, one of them in credit, the "C" row gets ITEM 1 and the "R" row ITEM 2;
    // ConcluirEstornos applies them in that order and deletes them by this number.
    int item = 0;
    auto registrar = [&](const char* tipo, int cliCod, double valor, const std::string& descricao) {
        ICommandPtr cmd = FConnectionLocalSat->CreateCommand();
        cmd->SetCommandText("insert into VEND_ESTORNO (NVENDA, ITEM, NCAIXA, TIPO, CLICOD, VALOR, DESCRICAO)"
                            " values (:NVENDA, :ITEM, :NCAIXA, :TIPO, :CLICOD, :VALOR, :DESCRICAO)");
        cmd->Params().ParamByName("NVENDA").SetAsInteger(pVenda->NVENDA);
        cmd->Params().ParamByName("ITEM").SetAsInteger(++item);
        cmd->Params().ParamByName("NCAIXA").SetAsInteger(NrCaixaDoTerminal());
        cmd->Params().ParamByName("TIPO").SetAsString(tipo);
        cmd->Params().ParamByName("CLICOD").SetAsInteger(cliCod);
        cmd->Params().ParamByName("VALOR").SetAsFloat(valor);
        cmd->Params().ParamByName("DESCRICAO").SetAsString(descricao);
        cmd->ExecuteCommand();
    };

    TBLLCaixaMovimento movimento(FConnectionLocalSat, FConnectionZIRADodu);
    for (TPagamento* pag : pVenda->Pagamentos) {
        // What leaves the till is the payment less its change: 50.00 handed over with 8.00 of
        // change gives an outgoing entry of 42.00.
        movimento.CriarLancamento(pag->VALOR - pag->TROCO, "S", pag->CARCOD, *usuarioLogado,
                                  "CANCELAMENTO DA VENDA NÚMERO " + std::to_string(pVenda->NVENDA),
                                  "Cancelamento de venda", "CANCELAMENTO");
        pag->SITREG = "*";
        // ConcluirEstornos recognises a credit already applied by the customer and this exact
        // description. If the wording changes, a credit written under the old text is no longer
        // recognised and would be given again.
        if (carteiraCredito != 0 && pag->CARCOD == carteiraCredito)
            registrar("C", pVenda->CODCLIE, pag->VALOR,
                      "Cancelamento da venda " + std::to_string(pVenda->NVENDA) + " do Caixa " +
                          std::to_string(pVenda->NCAIXA));
    }
    // Written for every cancelled sale, with or without credit, because it releases the sale's
    // CUPRES rows in the back office. That step uses neither customer nor value, hence the zeros.
    registrar("R", 0, 0, "");
    RegistrarEtapaDevida(FConnectionLocalSat, *pVenda, EtapaConclusao::ArquivosCancelamento);
    // The customer stays charged by the card program until its charges are
    // cancelled there: owed in this same transaction, whatever stops the
    // program after the commit.
    if (!CartoesCobradosDaVenda(FConnectionLocalSat, pVenda->NVENDA).empty())
        RegistrarEtapaDevida(FConnectionLocalSat, *pVenda, EtapaConclusao::CartoesCancelamento);
    pVenda->notityObserves();
}

// Clears the refunds and both owed steps that CancelarVenda records; a new kind of debt added
// there has to be cleared here too. Till entries are not touched: those go only with the rollback
// of the caller's transaction.
void TBLLVenda::DescartarCancelamento(int pNVenda)
{
    Executar(FConnectionLocalSat, "delete from VEND_ESTORNO where NVENDA = " + std::to_string(pNVenda));
    CumprirEtapa(FConnectionLocalSat, pNVenda, EtapaConclusao::ArquivosCancelamento);
    CumprirEtapa(FConnectionLocalSat, pNVenda, EtapaConclusao::CartoesCancelamento);
}

// Only the number is passed on. The decision is taken from the stored sale, so the cancellation
// has to be committed before this is called.
void TBLLVenda::ConcluirCancelamento(TVenda* pVenda) { ConcluirEstornos(pVenda->NVENDA); }

// Each owed row is applied in a back-office transaction of its own and then forgotten locally. The
// first failure raises and leaves that row and the later ones for another run. Since a stop can
// fall between the two databases, applying any row twice must have no further effect.
void TBLLVenda::ConcluirEstornos(int pNVenda)
{
    const std::string n = std::to_string(pNVenda);
    const TDataPacket linha = Consultar(FConnectionLocalSat, "select SITREG from VEND where NVENDA = " + n);
    // A missing sale, a null SITREG and any value other than "*" are treated alike.
    if (linha.Rows.empty() || linha.Rows[0][0].IsNull() || linha.Rows[0][0].AsString() != "*") {
        // The cancellation did not stand: it owes nothing.
        DescartarCancelamento(pNVenda);
        return;
    }
    const TDataPacket estornos = Consultar(
        FConnectionLocalSat,
        "select ITEM, NCAIXA, TIPO, CLICOD, VALOR, DESCRICAO from VEND_ESTORNO where NVENDA = " + n + " order by ITEM");
    for (const auto& e : estornos.Rows) {
        const int item = e[0].AsInteger();
        const int ncaixa = e[1].AsInteger();
        const std::string tipo = Trim(e[2].AsString());
        TDBConnection* retaguarda = FConnectionZIRADodu;
        const int id = retaguarda->StarTransaction();
        try {
            if (tipo == "C") {
                const int cliCod = e[3].IsNull() ? 0 : e[3].AsInteger();
                const double valor = e[4].IsNull() ? 0 : e[4].AsDouble();
                const std::string descricao = e[5].IsNull() ? std::string() : e[5].AsString();
                // Applied once: a credit written by an earlier run that
                // stopped before forgetting it here is already there.
                ICommandPtr ja = retaguarda->CreateCommand();
                ja->SetCommandText("select first 1 1 from CLI_CREDITO_MOVIM where DV_CLICOD = :CLICOD and "
                                   "DV_TIPO = 'C' and DV_DESCRICAO = :DESCRICAO");
                ja->Params().ParamByName("CLICOD").SetAsInteger(cliCod);
                ja->Params().ParamByName("DESCRICAO").SetAsString(descricao);
                if (ja->ExecuteReader().Rows.empty()) {
                    TCli_Credito_MovimBll credito(retaguarda, FUsuario);
                    credito.Credito(valor, descricao, cliCod, false);
                }
            } else if (tipo == "R") {
                // Clearing T9_NCAIXA and T9_NVENDA takes the rows out of this same WHERE, so a
                // repeated run updates nothing and needs no check like the one for credits. The
                // terminal number comes from the owed row, not from the terminal now running.
                Executar(retaguarda, " UPDATE CUPRES SET CUPSTATUS = '*', T9_NCAIXA = NULL, T9_NVENDA = NULL "
                                     " WHERE T9_NCAIXA = " +
                                         std::to_string(ncaixa) + "   AND T9_NVENDA = " + n);
            }
            retaguarda->Commit(id);
        } catch (...) {
            // Rolled back only if still open; an error in the rollback is swallowed so that the
            // caller receives the original one.
            if (retaguarda->HasTransaction(id)) {
                try {
                    retaguarda->Rollback(id);
                } catch (...) {
                }
            }
            throw;
        }
        PontoDeParada("estorno.retaguarda.confirmado");
        // Forgotten only after the back office has committed. In the opposite order, a stop
        // between the two would lose the refund for good.
        Executar(FConnectionLocalSat,
                 "delete from VEND_ESTORNO where NVENDA = " + n + " and ITEM = " + std::to_string(item));
    }
}

// One sale's failure is logged, added to pFalhas when a list is given, and does not hold back the
// next sale. The failed sale keeps its rows and is tried again on the next call.
void TBLLVenda::ConcluirEstornosPendentes(std::vector<std::string>* pFalhas)
{
    for (int64_t n :
         PrimeiraColuna(Consultar(FConnectionLocalSat, "select distinct NVENDA from VEND_ESTORNO order by NVENDA"))) {
        try {
            ConcluirEstornos(int(n));
        } catch (const std::exception& e) {
            const std::string texto =
                "Erro ao devolver na retaguarda o que a venda " + std::to_string(n) + " cancelada deve: " + e.what();
            GravaLogTXT(texto);
            if (pFalhas) pFalhas->push_back(texto);
        }
    }
}

// Runs pAntes, the cancellation and the device in one local transaction. On failure pVenda may be
// replaced by a freshly loaded sale, so raw pointers to the old sale or its items must not be used
// after an exception.
void TBLLVenda::CancelarVendaNoDispositivo(std::unique_ptr<TVenda>& pVenda, ICancelamentoFiscal& pDispositivo,
                                           const std::function<void(TVenda&)>& pAntes)
{
    const int nvenda = pVenda->NVENDA;
    const int id = FConnectionLocalSat->StarTransaction();
    try {
        if (pAntes) pAntes(*pVenda);
        CancelarVenda(pVenda.get());
        // The device is asked after CancelarVenda has done its local writes: an error in those
        // stops before the device is reached, and a refusal by the device undoes them.
        pDispositivo.CancelarVenda(pVenda.get());
        PontoDeParada("cancelamento.local.gravado");
        FConnectionLocalSat->Commit(id);
    } catch (...) {
        try {
            FConnectionLocalSat->Rollback(id);
        } catch (...) {
        }
        // The sale in memory was changed; the database holds it as it was.
        try {
            std::unique_ptr<TVenda> recarregada = LoadVenda(nvenda);
            // What this attempt recorded as owed went with the rollback. A
            // sale already cancelled (a second confirmation refused) still
            // owes what its own cancellation recorded: that stays.
            if (!recarregada || recarregada->SITREG != "*") DescartarCancelamento(nvenda);
            if (recarregada) {
                // Observers are moved over before the assignment, which destroys the old sale and
                // its list; without this the screens would stop following the sale.
                for (IObserverVenda* o : pVenda->Observers()) recarregada->RegisterObserver(o);
                pVenda = std::move(recarregada);
            }
        } catch (...) {
        }
        throw;
    }
    PontoDeParada("cancelamento.confirmado");
    // Outside the try on purpose: the cancellation is already committed, so a back-office failure
    // here must not reload or discard it. The error still reaches the caller, and the refund stays
    // owed for ConcluirEstornosPendentes.
    ConcluirCancelamento(pVenda.get());
}

// =================================================================== copying

void TBLLVenda::Duplicar(TVenda* pVenda)
{
    // The object passed in becomes the copy, and the original remains only in the database. The
    // number and the fiscal identity are cleared because the copy has not been issued; a kept
    // CHAVE_ACESSO would make GetVendaPorChave match two sales.
    pVenda->NVENDA = 0;
    pVenda->NRCUPFISCAL = 0;
    pVenda->CHAVE_ACESSO.clear();
    pVenda->MODELO_DOC.clear();
    pVenda->NUM_SERIE_EQUIP.clear();
    pVenda->C2_NFCE_SERIE = 0;
    pVenda->C2_NFCE_AMBIENTE = 0;
    pVenda->C2_NFCE_LOTE = 0;
    pVenda->C2_NFCE_TPEMIS = 0;
    pVenda->C2_NFCE_TRANSMITIDO = false;
    // Items and payments lose their own keys as well as the sale number; otherwise they would
    // still point at the original's rows when saved.
    for (TVendaItem* item : pVenda->Itens) {
        item->C3_ID = 0;
        item->NVENDA = 0;
    }
    for (TPagamento* pag : pVenda->Pagamentos) {
        pag->VenTP_ID = 0;
        pag->NVENDA = 0;
    }
    Save(pVenda);
    pVenda->notityObserves();
}

// Deletes the items before the sale row, in the local database only. No transaction is opened
// here, so a caller that needs both deletes or neither must open one.
void TBLLVenda::DestruirVenda(int pNVenda)
{
    Executar(FConnectionLocalSat, "Delete From VenPr Where NVenda = " + std::to_string(pNVenda));
    Executar(FConnectionLocalSat, "Delete From Vend Where NVenda = " + std::to_string(pNVenda));
}

// =================================================================== finders

std::unique_ptr<TVenda> TBLLVenda::GetVendaPorChave(const std::string& pChave)
{
    ICommandPtr cmd = FConnectionLocalSat->CreateCommand();
    cmd->SetCommandText("select NVENDA from VEND where CHAVE_ACESSO = :CHAVE");
    cmd->Params().ParamByName("CHAVE").SetAsString(pChave);
    const std::vector<int64_t> numeros = PrimeiraColuna(cmd->ExecuteReader());
    // An unknown key gives nullptr, unlike UltimaVendaValida, which raises.
    if (numeros.empty()) return nullptr;
    return LoadVenda(numeros.front());
}

namespace {

// A number whose sale can no longer be loaded is left out, so the list may be shorter than
// pNumeros; the order is kept.
TModelList<TVenda> CarregarVendas(TBLLVenda& pBLL, const std::vector<int64_t>& pNumeros)
{
    TModelList<TVenda> lista;
    for (int64_t n : pNumeros)
        if (std::unique_ptr<TVenda> venda = pBLL.LoadVenda(n)) lista.Add(std::move(venda));
    return lista;
}

}  // namespace

TModelList<TVenda> TBLLVenda::GetVendasPorSTCOD(int pSTCOD)
{
    return CarregarVendas(
        *this, PrimeiraColuna(Consultar(FConnectionLocalSat,
                                        "select NVENDA from VEND a where a.stcod = " + std::to_string(pSTCOD))));
}

// Sales come by ascending status, with no set order among those sharing one. A null STCOD fails
// the comparison and is left out.
TModelList<TVenda> TBLLVenda::GetVendasSTCOD_MenorOuIgual(int pSTCOD)
{
    return CarregarVendas(
        *this, PrimeiraColuna(Consultar(FConnectionLocalSat, "select a.NVENDA from VEND a where a.stcod <= " +
                                                                 std::to_string(pSTCOD) + " order by a.stcod")));
}

// A null STATUS_ENVIADO counts as not sent. A sale at 40 with a null there is counted; one at 90
// is not, whatever its mark. Environment 2 is left out because EnviaVendaZIRADodu does not post
// such documents.
int TBLLVenda::QuantasVendasPendentes()
{
    const TDataPacket rows =
        Consultar(FConnectionLocalSat,
                  " select Count(1) as qtd from vend a where Coalesce(a.status_enviado, 0) <> 1 and a.stcod >= 40 and "
                  "a.stcod <  90 and ((a.C2_NFCE_AMBIENTE IS NULL) or (a.C2_NFCE_AMBIENTE = 1))");
    return rows.Rows.empty() ? 0 : rows.Rows[0][0].AsInteger();
}

// Returns the number of one pending sale having at least one VENTEF row, or 0 when there is none.
// The plan names the aliases and indexes outright, so renaming an alias or dropping one of those
// indexes makes the statement fail.
int TBLLVenda::NVenda_Pendente_Com_TEF()
{
    const TDataPacket rows =
        Consultar(FConnectionLocalSat,
                  "select first 1 c.nvenda, count(1) as tefs From ventef a join ventp b on a.w1_ventp_id = b.ventp_id "
                  "join vend c on c.nvenda = b.nvenda where " +
                      CondicaoVendaPendente("c") +
                      " group by 1"
                      // From the pending sales (a handful) to their payments and card
                      // transactions: left to itself the engine walks every card
                      // transaction the terminal ever took.
                      " plan sort (join (c index (IX_VEND_STCOD, IX_VEND_STCOD), b index (IX_VENTP_NVENDA),"
                      " a index (IX_VENTEF_VENTP)))");
    return rows.Rows.empty() || rows.Rows[0][0].IsNull() ? 0 : rows.Rows[0][0].AsInteger();
}

std::unique_ptr<TVenda> TBLLVenda::UltimaVendaValida(const std::string& pNSerieSat)
{
    const TCaixaControle* sessao = configuracao ? configuracao->CaixaControle() : nullptr;
    if (!sessao) throw Exception("Venda não localizada");
    // Both an empty serial and "0" mean any equipment; the :SERIE parameter then does not exist in
    // the text and must not be set.
    const bool porSerie = !pNSerieSat.empty() && pNSerieSat != "0";
    // The highest NRCUPFISCAL wins, then the latest payment, then the highest sale number. Of two
    // sales with coupon 0 whose last VENTP_ID are 118 and 120, the one with 120 is taken.
    ICommandPtr cmd = FConnectionLocalSat->CreateCommand();
    // "STCOD + 0": the session's index alone finds its sales; through the
    // status index as well the engine would walk every issued sale ever kept
    // (all of them are at 40 or above) to intersect the two.
    cmd->SetCommandText("select first 1 a.NVENDA from VEND a where a.STCOD + 0 >= 40 and a.CTRLABERTURA = " +
                        std::to_string(sessao->S1_ID) + (porSerie ? " and a.NUM_SERIE_EQUIP = :SERIE" : "") +
                        " order by a.NRCUPFISCAL desc,"
                        " (select max(b.VENTP_ID) from VENTP b where b.NVENDA = a.NVENDA) desc, a.NVENDA desc");
    if (porSerie) cmd->Params().ParamByName("SERIE").SetAsString(pNSerieSat);
    const std::vector<int64_t> numeros = PrimeiraColuna(cmd->ExecuteReader());
    if (numeros.empty() || numeros.front() == 0) throw Exception("Venda não localizada");
    std::unique_ptr<TVenda> venda = LoadVenda(numeros.front());
    if (!venda) throw Exception("Venda não localizada");
    return venda;
}

// A customer or sale number of 0 or less means no filter. Cancelled sales are not filtered out,
// and SITREG is returned to tell them apart. QTDITENS leaves out cancelled items: 5 items with 2
// cancelled give 3, and a null count of cancelled ones is taken as 0.
TDataPacket TBLLVenda::VendasEfetuadasDaSessao(int pS1_ID, int pCodCli, int pNVenda)
{
    std::string sql =
        "SELECT A.NVENDA, A.NOMCLIE, A.SITREG, A.NRCUPFISCAL, A.HRVENDA, A.VALTOTAL, A.TOTRECEBIDO, A.VALTROCO, "
        "(A.QTITENS - Coalesce(A.QTITENSCANC, 0)) AS QTDITENS, A.STATUS_ENVIADO FROM VEND A "
        "WHERE A.CTRLABERTURA = :S1_ID AND A.STCOD + 0 >= 40";  // the session's index alone (see above)
    if (pCodCli > 0) sql += " AND A.CODCLIE = :CODCLIE";
    if (pNVenda > 0) sql += " AND A.NVENDA = :NVENDA";
    sql += " ORDER BY A.NRCUPFISCAL DESC, (SELECT Max(P.VENTP_ID) FROM VENTP P WHERE P.NVENDA = A.NVENDA) DESC, "
           "A.NVENDA DESC";
    ICommandPtr cmd = FConnectionLocalSat->CreateCommand();
    cmd->SetCommandText(sql);
    cmd->Params().ParamByName("S1_ID").SetAsInteger(pS1_ID);
    if (pCodCli > 0) cmd->Params().ParamByName("CODCLIE").SetAsInteger(pCodCli);
    if (pNVenda > 0) cmd->Params().ParamByName("NVENDA").SetAsInteger(pNVenda);
    return cmd->ExecuteReader();
}

// A note drops out of the count once it is marked as transmitted; a null C2_NFCE_TRANSMITIDO does
// not match 'N' and is not counted either.
int TBLLVenda::QuantasEmContingencia()
{
    const TDataPacket rows =
        Consultar(FConnectionLocalSat,
                  "SELECT count(1) as qtd FROM VEND v WHERE v.C2_NFCE_TRANSMITIDO = 'N' AND v.C2_NFCE_TPEMIS = 9");
    return rows.Rows.empty() || rows.Rows[0][0].IsNull() ? 0 : rows.Rows[0][0].AsInteger();
}

// Asks the back office, so "today" is the database server's date and not the terminal's clock.
// Rows released by a cancellation carry CUPSTATUS '*' and no longer match.
bool TBLLVenda::ExisteCupNumDia(int pCupNumDia)
{
    ICommandPtr cmd = FConnectionZIRADodu->CreateCommand();
    cmd->SetCommandText("SELECT A.CupNumDia FROM CUPRES A WHERE A.CupNumDia = :CUPNUMDIA AND A.cupdata = current_date"
                        " AND A.CUPSTATUS = 'P'");
    cmd->Params().ParamByName("CUPNUMDIA").SetAsInteger(pCupNumDia);
    return !cmd->ExecuteReader().Rows.empty();
}

TModelList<TModelVendaArquivo> TBLLVenda::GetArquivos(int pNVenda)
{
    // Keeps the list of ids and the row-by-row loads together in one read-only transaction until
    // the method returns.
    TLeituraAgrupada leituras(FConnectionLocalSat);
    TModelList<TModelVendaArquivo> lista;
    for (int64_t id : PrimeiraColuna(
             Consultar(FConnectionLocalSat, "Select ID From VEND_ARQUIVOS Where NVENDA = " + std::to_string(pNVenda))))
        if (auto arquivo = TFactorySQL::Load<TModelVendaArquivo>(id, FConnectionLocalSat))
            lista.Add(std::move(arquivo));
    return lista;
}
