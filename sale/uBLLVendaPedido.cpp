// Orders (PEDRES / pedpro) and quick sales (CUPRES / CUPPRO) prepared in the
// back office or by another terminal: fetching them into the sale being
// typed, writing a sale back as a new quick sale and restoring an order pad.
//
// Several terminals may fetch the same order or quick sale at once. The mark
// "used" is written only over the state that was read, inside the fetch's
// back-office transaction, so exactly one terminal wins; the other is told the
// order or quick sale is no longer available and its sale is left as it was
// before the fetch.

#include "platform/uPontosDeParada.h"
#include "platform/uSysUtils.h"

#include "persistence/uDBCommand.h"

#include "shell/uFuncoesUteis.h"
#include "shell/uParametro.h"
#include "shell/uVariaveisGlobais.h"

#include "sale/uBLLProduto.h"
#include "sale/uBLLVenda.h"
#include "sale/uDMZiraDodu.h"
#include "sale/uModelCadEmp.h"
#include "sale/uModelProduto.h"
#include "sale/uModelUsuario.h"

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

TDataPacket Ler(TDBConnection* pConn, const std::string& pSQL)
{
    ICommandPtr cmd = pConn->CreateCommand();
    cmd->SetCommandText(pSQL);
    return cmd->ExecuteReader();
}

const Variant& Coluna(const TDataPacket& pRows, size_t pLinha, const char* pColuna)
{
    const int i = pRows.ColumnIndex(pColuna);
    if (i < 0) throw Exception(std::string("Campo ") + pColuna + " não encontrado");
    return pRows.Rows.at(pLinha)[size_t(i)];
}

int Inteiro(const Variant& v) { return v.IsNull() ? 0 : v.AsInteger(); }
double Real(const Variant& v) { return v.IsNull() ? 0.0 : v.AsDouble(); }
std::string Texto(const Variant& v) { return v.IsNull() ? std::string() : v.AsString(); }
TDateTime Data(const Variant& v) { return v.IsNull() ? TDateTime(0) : v.AsDateTime(); }

// A lock held by another terminal's open transaction (waited for in vain) or
// a change it committed meanwhile.
bool ConflitoDeConcorrencia(const std::exception& e)
{
    const std::string msg = LowerCase(e.what());
    return msg.find("conflict") != std::string::npos || msg.find("deadlock") != std::string::npos ||
           msg.find("lock time-out") != std::string::npos || msg.find("lock timeout") != std::string::npos;
}

// What a fetch changes in a sale that already existed, so that a failing
// fetch can put the sale back as it was.
struct TEstadoDaVenda {
    std::set<const TVendaItem*> itens;
    int VENDEDOR = 0;
    int PEDNUM = 0;
    int C2_PEDNUM = 0;
    int C2_CUPNUM = 0;
    double Desconto_Previsto_No_Fechamento = 0;
    TVendaItem* UltimoItem = nullptr;

    explicit TEstadoDaVenda(const TVenda& v)
        : VENDEDOR(v.VENDEDOR),
          PEDNUM(v.PEDNUM),
          C2_PEDNUM(v.C2_PEDNUM),
          C2_CUPNUM(v.C2_CUPNUM),
          Desconto_Previsto_No_Fechamento(v.Desconto_Previsto_No_Fechamento),
          UltimoItem(v.UltimoItem)
    {
        for (TVendaItem* item : v.Itens) itens.insert(item);
    }

    std::vector<TVendaItem*> ItensNovos(const TVenda& v) const
    {
        std::vector<TVendaItem*> novos;
        for (TVendaItem* item : v.Itens)
            if (!itens.count(item)) novos.push_back(item);
        return novos;
    }

    void Restaurar(TVenda& v) const
    {
        for (TVendaItem* item : ItensNovos(v)) v.Itens.Remove(item);
        v.VENDEDOR = VENDEDOR;
        v.PEDNUM = PEDNUM;
        v.C2_PEDNUM = C2_PEDNUM;
        v.C2_CUPNUM = C2_CUPNUM;
        v.Desconto_Previsto_No_Fechamento = Desconto_Previsto_No_Fechamento;
        v.UltimoItem = UltimoItem;
    }
};

// The mark a fetch leaves in the local database (VEND_BUSCA) from the moment
// its items are saved there until the back office has marked the order or
// quick sale used: a program stopped in between finds it on its next start
// and finishes the fetch, or undoes it when the order went elsewhere.
struct TMarcaBusca {
    int NVENDA = 0;
    std::string TIPO;  // "P" order, "R" quick sale
    int NUMERO = 0;    // PEDNUM or CUPNUM
    std::string SITUACAO;
    int SEQ_INI = 0;
    int SEQ_FIM = 0;
    bool VENDA_CRIADA = false;
    int VENDEDOR = 0;
    int PEDNUM = 0;
    int C2_PEDNUM = 0;
    int C2_CUPNUM = 0;
    double DESCONTO = 0;
};

TMarcaBusca MarcaDaBusca(const std::string& pTipo, int pNumero, const std::string& pSituacao, const TVenda& pVenda,
                         const TEstadoDaVenda& pAntes, bool pVendaCriada)
{
    TMarcaBusca m;
    m.NVENDA = pVenda.NVENDA;
    m.TIPO = pTipo;
    m.NUMERO = pNumero;
    m.SITUACAO = pSituacao;
    for (const TVendaItem* item : pAntes.ItensNovos(pVenda)) {
        if (m.SEQ_INI == 0 || item->SEQ < m.SEQ_INI) m.SEQ_INI = item->SEQ;
        if (item->SEQ > m.SEQ_FIM) m.SEQ_FIM = item->SEQ;
    }
    m.VENDA_CRIADA = pVendaCriada;
    m.VENDEDOR = pAntes.VENDEDOR;
    m.PEDNUM = pAntes.PEDNUM;
    m.C2_PEDNUM = pAntes.C2_PEDNUM;
    m.C2_CUPNUM = pAntes.C2_CUPNUM;
    m.DESCONTO = pAntes.Desconto_Previsto_No_Fechamento;
    return m;
}

void GravarMarca(TDBConnection* pLocal, const TMarcaBusca& m)
{
    ICommandPtr cmd = pLocal->CreateCommand();
    cmd->SetCommandText(
        "insert into VEND_BUSCA (NVENDA, TIPO, NUMERO, SITUACAO, SEQ_INI, SEQ_FIM, VENDA_CRIADA, VENDEDOR_ANTERIOR,"
        " PEDNUM_ANTERIOR, C2_PEDNUM_ANTERIOR, C2_CUPNUM_ANTERIOR, DESCONTO_ANTERIOR) values (:NVENDA, :TIPO,"
        " :NUMERO, :SITUACAO, :SEQ_INI, :SEQ_FIM, :CRIADA, :VENDEDOR, :PEDNUM, :C2_PEDNUM, :C2_CUPNUM, :DESCONTO)");
    TParams& p = cmd->Params();
    p.ParamByName("NVENDA").SetAsInteger(m.NVENDA);
    p.ParamByName("TIPO").SetAsString(m.TIPO);
    p.ParamByName("NUMERO").SetAsInteger(m.NUMERO);
    p.ParamByName("SITUACAO").SetAsString(m.SITUACAO);
    p.ParamByName("SEQ_INI").SetAsInteger(m.SEQ_INI);
    p.ParamByName("SEQ_FIM").SetAsInteger(m.SEQ_FIM);
    p.ParamByName("CRIADA").SetAsString(m.VENDA_CRIADA ? "S" : "N");
    p.ParamByName("VENDEDOR").SetAsInteger(m.VENDEDOR);
    p.ParamByName("PEDNUM").SetAsInteger(m.PEDNUM);
    p.ParamByName("C2_PEDNUM").SetAsInteger(m.C2_PEDNUM);
    p.ParamByName("C2_CUPNUM").SetAsInteger(m.C2_CUPNUM);
    p.ParamByName("DESCONTO").SetAsFloat(m.DESCONTO);
    cmd->ExecuteCommand();
}

void ApagarMarca(TDBConnection* pLocal, const TMarcaBusca& m)
{
    ICommandPtr cmd = pLocal->CreateCommand();
    cmd->SetCommandText("delete from VEND_BUSCA where NVENDA = :NVENDA and TIPO = :TIPO and NUMERO = :NUMERO");
    cmd->Params().ParamByName("NVENDA").SetAsInteger(m.NVENDA);
    cmd->Params().ParamByName("TIPO").SetAsString(m.TIPO);
    cmd->Params().ParamByName("NUMERO").SetAsInteger(m.NUMERO);
    cmd->ExecuteCommand();
}

std::vector<TMarcaBusca> MarcasPendentes(TDBConnection* pLocal)
{
    const TDataPacket rows = Ler(pLocal, "select * from VEND_BUSCA order by NVENDA, TIPO, NUMERO");
    std::vector<TMarcaBusca> marcas;
    for (size_t i = 0; i < rows.Rows.size(); ++i) {
        TMarcaBusca m;
        m.NVENDA = Inteiro(Coluna(rows, i, "NVENDA"));
        m.TIPO = Trim(Texto(Coluna(rows, i, "TIPO")));
        m.NUMERO = Inteiro(Coluna(rows, i, "NUMERO"));
        m.SITUACAO = Trim(Texto(Coluna(rows, i, "SITUACAO")));
        m.SEQ_INI = Inteiro(Coluna(rows, i, "SEQ_INI"));
        m.SEQ_FIM = Inteiro(Coluna(rows, i, "SEQ_FIM"));
        m.VENDA_CRIADA = Trim(Texto(Coluna(rows, i, "VENDA_CRIADA"))) == "S";
        m.VENDEDOR = Inteiro(Coluna(rows, i, "VENDEDOR_ANTERIOR"));
        m.PEDNUM = Inteiro(Coluna(rows, i, "PEDNUM_ANTERIOR"));
        m.C2_PEDNUM = Inteiro(Coluna(rows, i, "C2_PEDNUM_ANTERIOR"));
        m.C2_CUPNUM = Inteiro(Coluna(rows, i, "C2_CUPNUM_ANTERIOR"));
        m.DESCONTO = Real(Coluna(rows, i, "DESCONTO_ANTERIOR"));
        marcas.push_back(m);
    }
    return marcas;
}

// The back office's part of fetching an order, inside the caller's open
// back-office transaction: the order marked used (only over the state that
// was read), its reserved stock and batches given back for the items it
// brought, its batch reservations removed.
void MarcarPedidoNaRetaguarda(TDBConnection* retaguarda, int pPedNum, const std::string& situacao, bool reservouEstoque,
                              const std::vector<TVendaItem*>& itensDoPedido, const TVenda& venda)
{
    ICommandPtr marca = retaguarda->CreateCommand();
    marca->SetCommandText("update PEDRES set SITUACAO = '*', BAIXAEST = 'N', B5_NCAIXA = :NCAIXA, B5_NVENDA = :NVENDA"
                          " where PEDNUM = :PEDNUM and SITUACAO = :SITUACAO");
    marca->Params().ParamByName("NCAIXA").SetAsInteger(venda.NCAIXA);
    marca->Params().ParamByName("NVENDA").SetAsInteger(venda.NVENDA);
    marca->Params().ParamByName("PEDNUM").SetAsInteger(pPedNum);
    marca->Params().ParamByName("SITUACAO").SetAsString(situacao);
    int marcados = 0;
    try {
        marcados = marca->ExecuteCommand();
    } catch (const std::exception& e) {
        if (ConflitoDeConcorrencia(e)) throw Exception("Pedido sendo utilizado por outro usuário");
        throw;
    }
    // Another terminal fetched it since it was read.
    if (marcados != 1) throw Exception("Pedido indisponível para utilização");

    if (reservouEstoque) {
        std::set<int> produtos;
        for (TVendaItem* item : itensDoPedido) {
            ICommandPtr cmd = retaguarda->CreateCommand();
            cmd->SetCommandText("update CADPRO set PROPEND = coalesce(PROPEND, 0) - :QTD where PROCOD = " +
                                std::to_string(item->CODPROD));
            cmd->Params().ParamByName("QTD").SetAsFloat(item->QTDE);
            cmd->ExecuteCommand();
            produtos.insert(item->CODPROD);
        }
        // The batch reservations are per product: each is given back
        // once, however many lines of the order carry the product.
        for (int procod : produtos) {
            ICommandPtr sel = retaguarda->CreateCommand();
            sel->SetCommandText("select LOTE, QTD from PEDPROLOTE where PNUM = :PNUM and PPRO = :PPRO");
            sel->Params().ParamByName("PNUM").SetAsInteger(pPedNum);
            sel->Params().ParamByName("PPRO").SetAsInteger(procod);
            const TDataPacket lotes = sel->ExecuteReader();
            for (size_t i = 0; i < lotes.Rows.size(); ++i) {
                const double qtd = Real(Coluna(lotes, i, "QTD"));
                ICommandPtr lote = retaguarda->CreateCommand();
                lote->SetCommandText(
                    "update ProLote set QTDE = coalesce(QTDE, 0) + :QTD where PROCOD = :PROCOD and LOTE = :LOTE");
                lote->Params().ParamByName("QTD").SetAsFloat(qtd);
                lote->Params().ParamByName("PROCOD").SetAsInteger(procod);
                lote->Params().ParamByName("LOTE").SetAsString(Texto(Coluna(lotes, i, "LOTE")));
                lote->ExecuteCommand();
                ICommandPtr pro = retaguarda->CreateCommand();
                pro->SetCommandText(
                    "update CADPRO set PROSAI = coalesce(PROSAI, 0) - :QTD, PROPEND = coalesce(PROPEND, 0) + :QTD2"
                    " where PROCOD = " +
                    std::to_string(procod));
                pro->Params().ParamByName("QTD").SetAsFloat(qtd);
                pro->Params().ParamByName("QTD2").SetAsFloat(qtd);
                pro->ExecuteCommand();
            }
        }
    }
    ICommandPtr apaga = retaguarda->CreateCommand();
    apaga->SetCommandText("delete from PEDPROLOTE where PNUM = " + std::to_string(pPedNum));
    apaga->ExecuteCommand();
}

// The back office's part of fetching a quick sale: consumed by this sale,
// only while it is still pending.
void MarcarVendaRapidaNaRetaguarda(TDBConnection* retaguarda, int pCupNum, const TVenda& venda,
                                   const std::string& naoLocalizada)
{
    ICommandPtr marca = retaguarda->CreateCommand();
    marca->SetCommandText("update CUPRES set CUPSTATUS = 'C', T9_NCAIXA = :NCAIXA, T9_NVENDA = :NVENDA"
                          " where CUPNUM = :CUPNUM and CUPSTATUS = 'P'");
    marca->Params().ParamByName("NCAIXA").SetAsInteger(venda.NCAIXA);
    marca->Params().ParamByName("NVENDA").SetAsInteger(venda.NVENDA);
    marca->Params().ParamByName("CUPNUM").SetAsInteger(pCupNum);
    int marcados = 0;
    try {
        marcados = marca->ExecuteCommand();
    } catch (const std::exception& e) {
        if (ConflitoDeConcorrencia(e)) throw Exception(naoLocalizada);
        throw;
    }
    // Another terminal consumed it since it was read.
    if (marcados != 1) throw Exception(naoLocalizada);
}

// Runs work in a numbered transaction of the connection: committed, or
// rolled back and raised again.
template <class F>
void EmTransacao(TDBConnection* pConn, F&& work)
{
    const int id = pConn->StarTransaction();
    try {
        work();
        pConn->Commit(id);
    } catch (...) {
        if (pConn->HasTransaction(id)) {
            try {
                pConn->Rollback(id);
            } catch (...) {
            }
        }
        throw;
    }
}

}  // namespace

namespace {

// A fetch that failed after it saved its items locally: the local sale is
// put back as it was before the fetch (a sale the fetch opened is removed)
// and the mark goes with it, in one local transaction. Should that fail too,
// the mark stays and the next start undoes the fetch.
void DesfazerBuscaGravada(TBLLVenda& pBLL, TVenda& pVenda, const TMarcaBusca& pMarca, bool pDestruir)
{
    TDBConnection* local = pBLL.ConnectionLocalSat();
    try {
        EmTransacao(local, [&] {
            if (pDestruir) pBLL.DestruirVenda(pVenda.NVENDA);
            else
                pBLL.SaveNoTransaction(&pVenda);
            ApagarMarca(local, pMarca);
        });
    } catch (const std::exception& e) {
        GravaLogTXT(std::string("Erro ao desfazer a busca na venda ") + std::to_string(pVenda.NVENDA) + ": " +
                    e.what());
    }
}

// The sale with the fetch's items and the fetch's mark, in one local
// transaction; answers the mark as written.
std::unique_ptr<TMarcaBusca> GravarVendaComMarca(TBLLVenda& pBLL, TVenda& pVenda, const TMarcaBusca& pMarca)
{
    EmTransacao(pBLL.ConnectionLocalSat(), [&] {
        pBLL.SaveNoTransaction(&pVenda);
        GravarMarca(pBLL.ConnectionLocalSat(), pMarca);
    });
    PontoDeParada("busca.local.gravada");
    return std::make_unique<TMarcaBusca>(pMarca);
}

// The fetch is complete: a mark that stays would only make the next start
// look at an order that is already used.
void EsquecerMarca(TDBConnection* pLocal, const TMarcaBusca& pMarca)
{
    try {
        ApagarMarca(pLocal, pMarca);
    } catch (const std::exception& e) {
        GravaLogTXT(std::string("Erro ao concluir a busca na venda: ") + e.what());
    }
}

// Whatever a failing fetch did to the sale in hand is undone: a sale it
// opened is destroyed and the caller's reference emptied; otherwise only its
// own items and header changes go, in memory and, when they were saved
// already, in the local database.
void DesfazerBusca(TBLLVenda& pBLL, std::unique_ptr<TVenda>& pVenda, bool pVendaCriada, const TEstadoDaVenda* pAntes,
                   const TMarcaBusca* pMarca)
{
    if (pVendaCriada && pVenda) {
        if (pMarca) {
            DesfazerBuscaGravada(pBLL, *pVenda, *pMarca, true);
        } else {
            try {
                pBLL.DestruirVenda(pVenda->NVENDA);
            } catch (const std::exception& d) {
                GravaLogTXT(std::string("Erro ao destruir a venda da busca: ") + d.what());
            }
        }
        pVenda.reset();
    } else if (pVenda && pAntes) {
        pAntes->Restaurar(*pVenda);
        pBLL.Totalizar(pVenda.get());
        if (pMarca) DesfazerBuscaGravada(pBLL, *pVenda, *pMarca, false);
        pVenda->notityObserves();
    }
}

}  // namespace

// --------------------------------------------------------------------- orders

void TBLLVenda::BuscaDePedido(int pPedNum, std::unique_ptr<TVenda>& pVenda)
{
    ConcluirBuscasPendentes(pVenda ? pVenda->NVENDA : 0);

    const TDataPacket pedido =
        Ler(FConnectionZIRADodu, "select * from PEDRES where PEDNUM = " + std::to_string(pPedNum));
    if (pedido.Rows.empty()) throw Exception("Pedido número " + std::to_string(pPedNum) + " não localizado");

    const std::string situacao = Trim(Texto(Coluna(pedido, 0, "SITUACAO")));
    // Parameter 215 matters only to a closed order.
    const bool disponivel = situacao == "P" || (situacao == "F" && parametros && parametros->GetBoolean(215) &&
                                                Trim(Texto(Coluna(pedido, 0, "PEDOBS"))).empty());
    if (!disponivel) throw Exception("Pedido indisponível para utilização");
    if (UpperCase(Trim(Texto(Coluna(pedido, 0, "PROTOCOLO")))) == "EM USO")
        throw Exception("Pedido sendo utilizado por outro usuário");

    const bool vendaCriadaAqui = !pVenda;
    std::unique_ptr<TEstadoDaVenda> antes;
    std::unique_ptr<TMarcaBusca> marcaGravada;
    try {
        if (vendaCriadaAqui) {
            pVenda = NovaVenda(Inteiro(Coluna(pedido, 0, "CLICOD")));
            pVenda->DTVENDA = Data(Coluna(pedido, 0, "PEDDATA"));
            const std::string hora = Texto(Coluna(pedido, 0, "PEDHORA"));
            pVenda->HRVENDA = EncodeTime(StrToIntDef(::Copy(hora, 1, 2), 0), StrToIntDef(::Copy(hora, 3, 2), 0), 0, 0);
        }
        antes = std::make_unique<TEstadoDaVenda>(*pVenda);
        TVenda& venda = *pVenda;
        if (venda.Itens.IsEmpty()) venda.VENDEDOR = Inteiro(Coluna(pedido, 0, "VENCOD"));
        venda.C2_PEDNUM = pPedNum;
        venda.PEDNUM = pPedNum;
        venda.Desconto_Previsto_No_Fechamento += Real(Coluna(pedido, 0, "VALDESCONT"));

        const TDataPacket linhas =
            Ler(FConnectionZIRADodu, "select * from PEDPRO where PNUM = " + std::to_string(pPedNum) + " order by PSEQ");
        for (size_t i = 0; i < linhas.Rows.size(); ++i) {
            std::unique_ptr<TProduto> produto = BLLProduto().LoadProduto(Inteiro(Coluna(linhas, i, "PPRO")));
            AdicionaItem(produto, Real(Coluna(linhas, i, "PQTD")), 0, &venda, Real(Coluna(linhas, i, "PUNI")), "");
            if (venda.UltimoItem) {
                venda.UltimoItem->DESCR = ::Copy(Texto(Coluna(linhas, i, "PDESC")), 1, 40);
                venda.UltimoItem->PedNum = pPedNum;
            }
        }
        venda.notityObserves();

        const std::vector<TVendaItem*> itensDoPedido = antes->ItensNovos(venda);
        const bool reservouEstoque = Trim(Texto(Coluna(pedido, 0, "BAIXAEST"))) == "S";
        const TMarcaBusca marca = MarcaDaBusca("P", pPedNum, situacao, venda, *antes, vendaCriadaAqui);
        // The local sale first, with the fetch's mark: a program stopped
        // before the back office commits finds the mark on its next start
        // and finishes (or undoes) the fetch, so the order is never lost.
        marcaGravada = GravarVendaComMarca(*this, venda, marca);
        EmTransacao(FConnectionZIRADodu, [&] {
            MarcarPedidoNaRetaguarda(FConnectionZIRADodu, pPedNum, situacao, reservouEstoque, itensDoPedido, venda);
        });
        PontoDeParada("busca.retaguarda.confirmada");
        EsquecerMarca(FConnectionLocalSat, marca);
    } catch (const std::exception& e) {
        const std::string msg = e.what();
        DesfazerBusca(*this, pVenda, vendaCriadaAqui, antes.get(), marcaGravada.get());
        throw Exception(msg);
    }
}

// ---------------------------------------------------------------- quick sales

void TBLLVenda::BuscarVendaRapida(int pNumero, std::unique_ptr<TVenda>& pVenda)
{
    ConcluirBuscasPendentes(pVenda ? pVenda->NVENDA : 0);

    const std::string naoLocalizada = "Venda " + std::to_string(pNumero) + " não localizada";
    const bool vendaCriadaAqui = !pVenda;
    std::unique_ptr<TEstadoDaVenda> antes;
    std::unique_ptr<TMarcaBusca> marcaGravada;
    if (pVenda) antes = std::make_unique<TEstadoDaVenda>(*pVenda);
    try {
        // The screens show quick sales by their daily number, while the order
        // pad's number is what finds them: only a quick sale on which both
        // are the number chosen is that quick sale. One written by other
        // software with another daily number is not taken in its place.
        ICommandPtr busca = FConnectionZIRADodu->CreateCommand();
        busca->SetCommandText("select first 1 * from CUPRES where NRCOMANDA = :NRCOMANDA and CUPNUMDIA = :CUPNUMDIA"
                              " and CUPDATA = current_date and CUPSTATUS = 'P' order by CUPNUM desc");
        busca->Params().ParamByName("NRCOMANDA").SetAsInteger(pNumero);
        busca->Params().ParamByName("CUPNUMDIA").SetAsInteger(pNumero);
        const TDataPacket cup = busca->ExecuteReader();
        if (cup.Rows.empty()) throw Exception(naoLocalizada);
        if (Real(Coluna(cup, 0, "T9_VL_FRETE")) > 0)
            throw Exception("Não é permitido gerar cupom de vendas com frete!");
        const int cupNum = Inteiro(Coluna(cup, 0, "CUPNUM"));

        if (vendaCriadaAqui) {
            int cliCod = Inteiro(Coluna(cup, 0, "CLICOD"));
            if (cliCod == 0 && emitente) cliCod = emitente->DEFAULT_CLICOD;
            pVenda = NovaVenda(cliCod);
            antes = std::make_unique<TEstadoDaVenda>(*pVenda);
            TVenda& v = *pVenda;
            v.NRCOMANDA = Inteiro(Coluna(cup, 0, "NRCOMANDA"));
            v.CODCLIE = cliCod;
            const std::string nome = Texto(Coluna(cup, 0, "CLINOME"));
            v.NOMCLIE = ::Copy(nome, 1, 40);
            v.NOPERADORCX = Inteiro(Coluna(cup, 0, "USUNRO"));
            v.DTVENDA = Data(Coluna(cup, 0, "CUPDATA"));
            v.HRVENDA = Data(Coluna(cup, 0, "CUPHORA"));
            v.QTITENS = Inteiro(Coluna(cup, 0, "QTITENS"));
            v.QTITENSCANC = Inteiro(Coluna(cup, 0, "QTITENSCANC"));
            v.VALTOTMERC = Real(Coluna(cup, 0, "VL_MERC"));
            v.VALDESCT = Real(Coluna(cup, 0, "VL_DESC"));
            v.VALTOTAL = Real(Coluna(cup, 0, "VL_TOTAL"));
            v.CLICGC = Texto(Coluna(cup, 0, "CUPCPF"));
            if (parametros && parametros->GetBoolean(291)) {
                v.ENTREGA_LOGRADOURO = Texto(Coluna(cup, 0, "ENDERECO_ENT"));
                v.ENTREGA_NUMERO = Texto(Coluna(cup, 0, "NR_ENT"));
                v.ENTREGA_BAIRRO = Texto(Coluna(cup, 0, "BAIRRO_ENT"));
                v.ENTREGA_COMPLEMENTO = Texto(Coluna(cup, 0, "COMPLEMENTO_ENT"));
                v.ENTREGA_CIDCOD = Inteiro(Coluna(cup, 0, "CIDCOD_ENT"));
                v.ENTREGA_UF = Texto(Coluna(cup, 0, "UF_ENT"));
            }
            v.C2_CPF_CNPJ_PAULISTA = Texto(Coluna(cup, 0, "CUPCPF"));
            v.NOMENFPAULISTA = ::Copy(nome, 1, 30);
        }
        TVenda& venda = *pVenda;
        if (venda.Itens.IsEmpty()) venda.VENDEDOR = Inteiro(Coluna(cup, 0, "VENCOD"));
        venda.C2_CUPNUM = cupNum;

        const TDataPacket linhas = Ler(
            FConnectionZIRADodu,
            "select a.* from CUPPRO a where a.CUPNUM = " + std::to_string(cupNum) +
                " and coalesce(a.CUPSTATUS, 'V') <> '*' and exists (select 1 from CADPRO b where b.PROCOD = a.PROCOD)"
                " order by a.SEQ");
        for (size_t i = 0; i < linhas.Rows.size(); ++i) {
            const int procod = Inteiro(Coluna(linhas, i, "PROCOD"));
            std::unique_ptr<TProduto> produto;
            try {
                produto = BLLProduto().LoadProduto(procod);
            } catch (const std::exception&) {
                produto.reset();
            }
            if (!produto) throw Exception("Produto código " + std::to_string(procod) + " não localizado");
            AdicionaItem(produto, Real(Coluna(linhas, i, "QTD")), Real(Coluna(linhas, i, "VL_DESCONTO")), &venda,
                         Real(Coluna(linhas, i, "VL_UNITARIO")), Texto(Coluna(linhas, i, "U1_ENTREGA_RETIRA")));
        }
        venda.Desconto_Previsto_No_Fechamento += Real(Coluna(cup, 0, "VL_DESC"));

        const TMarcaBusca marca = MarcaDaBusca("R", cupNum, "P", venda, *antes, vendaCriadaAqui);
        // As for orders: the local sale and the mark first, then the back
        // office.
        marcaGravada = GravarVendaComMarca(*this, venda, marca);
        EmTransacao(FConnectionZIRADodu,
                    [&] { MarcarVendaRapidaNaRetaguarda(FConnectionZIRADodu, cupNum, venda, naoLocalizada); });
        PontoDeParada("busca.retaguarda.confirmada");
        EsquecerMarca(FConnectionLocalSat, marca);
        venda.notityObserves();
    } catch (const std::exception& e) {
        const std::string msg = e.what();
        DesfazerBusca(*this, pVenda, vendaCriadaAqui, antes.get(), marcaGravada.get());
        throw Exception(msg);
    }
}

// ------------------------------------------------ fetches left half-done

void TBLLVenda::ConcluirBuscasPendentes(int pVendaEmMaos, std::vector<std::string>* pFalhas)
{
    for (const TMarcaBusca& marca : MarcasPendentes(FConnectionLocalSat)) {
        // The sale in hand is the caller's: its own fetch settles it.
        if (marca.NVENDA == pVendaEmMaos) continue;
        try {
            std::unique_ptr<TVenda> venda = LoadVenda(marca.NVENDA);
            if (!venda) {
                ApagarMarca(FConnectionLocalSat, marca);
                continue;
            }
            const bool pedido = marca.TIPO == "P";
            const TDataPacket linha =
                pedido ? Ler(FConnectionZIRADodu, "select SITUACAO, B5_NCAIXA, B5_NVENDA, BAIXAEST from PEDRES"
                                                  " where PEDNUM = " +
                                                      std::to_string(marca.NUMERO))
                       : Ler(FConnectionZIRADodu, "select CUPSTATUS, T9_NCAIXA, T9_NVENDA from CUPRES"
                                                  " where CUPNUM = " +
                                                      std::to_string(marca.NUMERO));
            bool feito = false, pendente = false;
            if (!linha.Rows.empty()) {
                const auto& r = linha.Rows[0];
                const std::string estado = r[0].IsNull() ? std::string() : Trim(r[0].AsString());
                const bool destaVenda = Inteiro(r[1]) == venda->NCAIXA && Inteiro(r[2]) == venda->NVENDA;
                feito = estado == (pedido ? "*" : "C") && destaVenda;
                pendente = estado == marca.SITUACAO;
            }
            std::vector<TVendaItem*> itens;
            for (TVendaItem* item : venda->Itens)
                if (item->SEQ >= marca.SEQ_INI && item->SEQ <= marca.SEQ_FIM) itens.push_back(item);
            if (!feito && pendente) {
                // The back office never heard of the fetch: it is finished
                // now, as it would have been.
                try {
                    EmTransacao(FConnectionZIRADodu, [&] {
                        if (pedido)
                            MarcarPedidoNaRetaguarda(FConnectionZIRADodu, marca.NUMERO, marca.SITUACAO,
                                                     Trim(Texto(linha.Rows[0][3])) == "S", itens, *venda);
                        else
                            MarcarVendaRapidaNaRetaguarda(FConnectionZIRADodu, marca.NUMERO, *venda,
                                                          "Venda não localizada");
                    });
                    feito = true;
                } catch (const std::exception& e) {
                    // Only an order another terminal took in the meantime
                    // undoes the fetch; any other failure keeps the mark for
                    // the next try.
                    const std::string msg = e.what();
                    if (msg != "Pedido indisponível para utilização" && msg != "Venda não localizada") throw;
                    GravaLogTXT("Busca da venda " + std::to_string(marca.NVENDA) + " desfeita: " + msg);
                }
            }
            if (feito) {
                ApagarMarca(FConnectionLocalSat, marca);
                continue;
            }
            // The order or quick sale went elsewhere meanwhile: the fetch is
            // undone in the local sale.
            for (TVendaItem* item : itens) venda->Itens.Remove(item);
            venda->UltimoItem = nullptr;
            venda->VENDEDOR = marca.VENDEDOR;
            venda->PEDNUM = marca.PEDNUM;
            venda->C2_PEDNUM = marca.C2_PEDNUM;
            venda->C2_CUPNUM = marca.C2_CUPNUM;
            venda->Desconto_Previsto_No_Fechamento = marca.DESCONTO;
            Totalizar(venda.get());
            DesfazerBuscaGravada(*this, *venda, marca, marca.VENDA_CRIADA && venda->Itens.IsEmpty());
        } catch (const std::exception& e) {
            const std::string texto =
                "Erro ao concluir a busca de pedido da venda " + std::to_string(marca.NVENDA) + ": " + e.what();
            GravaLogTXT(texto);
            if (pFalhas) pFalhas->push_back(texto);
        }
    }
}

void TBLLVenda::ConcluirPendenciasDaRetaguarda(std::vector<std::string>* pFalhas)
{
    ConcluirBuscasPendentes(0, pFalhas);
    ConcluirEstornosPendentes(pFalhas);
}

int TBLLVenda::GerarVendaRapida(TVenda* pVenda)
{
    if (!pVenda) throw Exception("Venda não informada");
    TDBConnection* retaguarda = FConnectionZIRADodu;
    const int idTransacao = retaguarda->StarTransaction();
    try {
        const TDateTime hoje = retaguarda->getCurrentDate();
        const TDateTime agora = retaguarda->GetCurrentTime();
        const std::string data = "'" + FormatDateTime("yyyy-mm-dd", hoje) + "'";

        const TDataPacket gen = Ler(retaguarda, "select gen_id(GEN_CUPRES_ID, 1) from RDB$DATABASE");
        const int cupNum = Inteiro(gen.Rows.at(0).at(0));

        // The daily number: the day's largest plus one. Terminals draw it at
        // the same time. Locking the day's newest quick sale makes a second
        // terminal wait until the first has committed its draw, then draw
        // again past it (the first draw of a day has no row to lock). After
        // writing the row the draw is still checked against the rows other
        // terminals committed meanwhile, and drawn again while another quick
        // sale of the day holds the same number.
        for (int tentativa = 0;; ++tentativa) {
            try {
                Ler(retaguarda, "select first 1 CUPNUM from CUPRES where CUPDATA = " + data +
                                    " order by CUPNUMDIA desc, CUPNUM desc with lock");
                break;
            } catch (const std::exception& e) {
                if (!ConflitoDeConcorrencia(e) || tentativa >= 10) throw;
            }
        }
        auto proximoNumero = [&]() {
            const TDataPacket r = Ler(retaguarda, "select max(CUPNUMDIA) from CUPRES where CUPDATA = " + data +
                                                      " and CUPNUM <> " + std::to_string(cupNum));
            return (r.Rows.empty() ? 0 : Inteiro(r.Rows[0][0])) + 1;
        };
        int numeroDia = proximoNumero();

        TDMZiraDodu dm(retaguarda);
        TClientDataSet& cds = *dm.cdsZiraDodu;
        dm.Abrir("select * from CUPRES where CUPNUM = " + std::to_string(cupNum));
        cds.Append();
        cds.FieldByName("CUPNUM").SetAsInteger(cupNum);
        cds.FieldByName("CUPDATA").SetAsDateTime(hoje);
        cds.FieldByName("CUPSTATUS").SetAsString("P");
        cds.FieldByName("CUPNUMDIA").SetAsInteger(numeroDia);
        cds.FieldByName("NRCOMANDA").SetAsInteger(numeroDia);
        if (pVenda->CODCLIE > 0) cds.FieldByName("CLICOD").SetAsInteger(pVenda->CODCLIE);
        cds.FieldByName("CLINOME").SetAsString(pVenda->NOMCLIE);
        if (pVenda->VENDEDOR > 0) cds.FieldByName("VENCOD").SetAsInteger(pVenda->VENDEDOR);
        cds.FieldByName("VL_MERC").SetAsFloat(pVenda->VALTOTMERC);
        cds.FieldByName("VL_DESC").SetAsFloat(pVenda->VALDESCT);
        cds.FieldByName("VL_TOTAL").SetAsFloat(pVenda->VALTOTAL);
        if (!pVenda->CLICGC.empty()) cds.FieldByName("CUPCPF").SetAsString(pVenda->CLICGC);
        int linhas = 0;
        for (TVendaItem* item : pVenda->Itens)
            if (item->SITREG != "*") ++linhas;
        cds.FieldByName("QTITENS").SetAsInteger(linhas);
        cds.FieldByName("CUPHORA").SetAsDateTime(agora);
        cds.FieldByName("T9_INC_DH").SetAsDateTime(hoje + agora);
        if (usuarioLogado && !usuarioLogado->USUOPID.empty())
            cds.FieldByName("T9_INC_USUARIO").SetAsString(usuarioLogado->USUOPID);
        if (!pVenda->ENTREGA_LOGRADOURO.empty())
            cds.FieldByName("ENDERECO_ENT").SetAsString(pVenda->ENTREGA_LOGRADOURO);
        if (!pVenda->ENTREGA_NUMERO.empty()) cds.FieldByName("NR_ENT").SetAsString(pVenda->ENTREGA_NUMERO);
        if (!pVenda->ENTREGA_BAIRRO.empty()) cds.FieldByName("BAIRRO_ENT").SetAsString(pVenda->ENTREGA_BAIRRO);
        if (!pVenda->ENTREGA_UF.empty()) cds.FieldByName("UF_ENT").SetAsString(pVenda->ENTREGA_UF);
        if (!pVenda->ENTREGA_COMPLEMENTO.empty())
            cds.FieldByName("COMPLEMENTO_ENT").SetAsString(pVenda->ENTREGA_COMPLEMENTO);
        if (pVenda->ENTREGA_CIDCOD > 0) cds.FieldByName("CIDCOD_ENT").SetAsInteger(pVenda->ENTREGA_CIDCOD);
        cds.Post();
        dm.ApplyUpdates();

        for (int tentativa = 0; tentativa < 50; ++tentativa) {
            const TDataPacket dup = Ler(retaguarda, "select first 1 1 from CUPRES where CUPDATA = " + data +
                                                        " and CUPNUMDIA = " + std::to_string(numeroDia) +
                                                        " and CUPNUM <> " + std::to_string(cupNum));
            if (dup.Rows.empty()) break;
            numeroDia = proximoNumero();
            ICommandPtr cmd = retaguarda->CreateCommand();
            cmd->SetCommandText("update CUPRES set CUPNUMDIA = " + std::to_string(numeroDia) + ", NRCOMANDA = " +
                                std::to_string(numeroDia) + " where CUPNUM = " + std::to_string(cupNum));
            cmd->ExecuteCommand();
        }

        dm.Abrir("select * from CUPPRO where CUPNUM = " + std::to_string(cupNum));
        for (TVendaItem* item : pVenda->Itens) {
            if (item->SITREG == "*") continue;
            cds.Append();
            cds.FieldByName("CUPNUM").SetAsInteger(cupNum);
            cds.FieldByName("SEQ").SetAsInteger(item->SEQ);
            cds.FieldByName("PROCOD").SetAsInteger(item->CODPROD);
            cds.FieldByName("PROREF").SetAsString(item->C3_PROREF);
            cds.FieldByName("PRONOME").SetAsString(item->DESCR);
            cds.FieldByName("QTD").SetAsFloat(item->QTDE);
            cds.FieldByName("UNID").SetAsString(item->UNVENDA);
            cds.FieldByName("VL_UNITARIO").SetAsFloat(item->VALORUNI);
            cds.FieldByName("VL_DESCONTO").SetAsFloat(item->DESCTUNI);
            cds.FieldByName("VL_TOTAL").SetAsFloat(item->TOTALITEM);
            cds.FieldByName("NRCOMANDA").SetAsInteger(numeroDia);
            cds.FieldByName("VL_CUSTO_UNIT").SetAsFloat(item->CUSTOUNI);
            cds.FieldByName("U1_VRATDESC").SetAsFloat(item->C3_VRATDESC);
            cds.Post();
        }
        dm.ApplyUpdates();
        cds.Close();
        retaguarda->Commit(idTransacao);
        return numeroDia;
    } catch (const std::exception& e) {
        if (retaguarda->HasTransaction(idTransacao)) retaguarda->Rollback(idTransacao);
        throw Exception(e.what());
    }
}

int TBLLVenda::Validar_RestaurarComanda(int pNrComanda)
{
    const TDataPacket cup =
        Ler(FConnectionZIRADodu, "select first 1 CUPNUM, CUPSTATUS from CUPRES where NRCOMANDA = " +
                                     std::to_string(pNrComanda) + " and CUPDATA = current_date order by CUPNUM desc");
    if (cup.Rows.empty()) throw Exception("Comanda não localizada na data de hoje");
    if (Trim(Texto(Coluna(cup, 0, "CUPSTATUS"))) != "*") throw Exception("Comanda não disponível para restauração");
    return Inteiro(Coluna(cup, 0, "CUPNUM"));
}

void TBLLVenda::RestaurarComanda(int pNrComanda)
{
    TDBConnection* retaguarda = FConnectionZIRADodu;
    const int idTransacao = retaguarda->StarTransaction();
    try {
        const int cupNum = Validar_RestaurarComanda(pNrComanda);
        ICommandPtr cmd = retaguarda->CreateCommand();
        cmd->SetCommandText("update CUPRES set CUPSTATUS = 'P' where CUPNUM = " + std::to_string(cupNum));
        cmd->ExecuteCommand();
        retaguarda->Commit(idTransacao);
    } catch (const std::exception& e) {
        if (retaguarda->HasTransaction(idTransacao)) retaguarda->Rollback(idTransacao);
        throw Exception(e.what());
    }
}
