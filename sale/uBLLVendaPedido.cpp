// Orders (PEDRES / pedpro) and quick sales (CUPRES / CUPPRO) prepared in the
// back office or by another terminal: fetching them into the sale being
// typed, writing a sale back as a new quick sale and restoring an order pad.
//
// Several terminals may fetch the same order or quick sale at once. The mark
// "used" is written only over the state that was read, inside the fetch's
// back-office transaction, so exactly one terminal wins; the other is told the
// order or quick sale is no longer available and its sale is left as it was
// before the fetch.

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "uBLLProduto.h"
#include "uBLLVenda.h"
#include "uDBCommand.h"
#include "uDMZiraDodu.h"
#include "uFuncoesUteis.h"
#include "uModelCadEmp.h"
#include "uModelProduto.h"
#include "uModelUsuario.h"
#include "uParametro.h"
#include "uSysUtils.h"
#include "uVariaveisGlobais.h"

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

}  // namespace

// --------------------------------------------------------------------- orders

void TBLLVenda::BuscaDePedido(int pPedNum, std::unique_ptr<TVenda>& pVenda)
{
    const TDataPacket pedido = Ler(FConnectionZIRADodu, "select * from PEDRES where PEDNUM = " + std::to_string(pPedNum));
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

        const TDataPacket linhas = Ler(FConnectionZIRADodu, "select * from PEDPRO where PNUM = " +
                                                                std::to_string(pPedNum) + " order by PSEQ");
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
        TDBConnection* retaguarda = FConnectionZIRADodu;
        const int idRetaguarda = retaguarda->StarTransaction();
        int idLocal = 0;
        try {
            ICommandPtr marca = retaguarda->CreateCommand();
            marca->SetCommandText(
                "update PEDRES set SITUACAO = '*', BAIXAEST = 'N', B5_NCAIXA = :NCAIXA, B5_NVENDA = :NVENDA"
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
                            " where PROCOD = " + std::to_string(procod));
                        pro->Params().ParamByName("QTD").SetAsFloat(qtd);
                        pro->Params().ParamByName("QTD2").SetAsFloat(qtd);
                        pro->ExecuteCommand();
                    }
                }
            }
            ICommandPtr apaga = retaguarda->CreateCommand();
            apaga->SetCommandText("delete from PEDPROLOTE where PNUM = " + std::to_string(pPedNum));
            apaga->ExecuteCommand();

            // The local save commits only after the back office did, so a
            // refused mark leaves no trace of the order in the local sale.
            idLocal = FConnectionLocalSat->StarTransaction();
            SaveNoTransaction(&venda);
            retaguarda->Commit(idRetaguarda);
            FConnectionLocalSat->Commit(idLocal);
        } catch (const std::exception& e) {
            if (idLocal && FConnectionLocalSat->HasTransaction(idLocal)) FConnectionLocalSat->Rollback(idLocal);
            if (retaguarda->HasTransaction(idRetaguarda)) retaguarda->Rollback(idRetaguarda);
            throw Exception(e.what());
        }
    } catch (const std::exception& e) {
        const std::string msg = e.what();
        if (vendaCriadaAqui && pVenda) {
            try {
                DestruirVenda(pVenda->NVENDA);
            } catch (const std::exception& d) {
                GravaLogTXT(std::string("Erro ao destruir a venda do pedido: ") + d.what());
            }
            pVenda.reset();
        } else if (pVenda && antes) {
            antes->Restaurar(*pVenda);
            Totalizar(pVenda.get());
            pVenda->notityObserves();
        }
        throw Exception(msg);
    }
}

// ---------------------------------------------------------------- quick sales

void TBLLVenda::BuscarVendaRapida(int pNumero, std::unique_ptr<TVenda>& pVenda)
{
    const std::string naoLocalizada = "Venda " + std::to_string(pNumero) + " não localizada";
    const bool vendaCriadaAqui = !pVenda;
    std::unique_ptr<TEstadoDaVenda> antes;
    if (pVenda) antes = std::make_unique<TEstadoDaVenda>(*pVenda);
    try {
        const TDataPacket cup = Ler(FConnectionZIRADodu,
                                    "select first 1 * from CUPRES where NRCOMANDA = " + std::to_string(pNumero) +
                                        " and CUPDATA = current_date and CUPSTATUS = 'P' order by CUPNUM desc");
        if (cup.Rows.empty()) throw Exception(naoLocalizada);
        if (Real(Coluna(cup, 0, "T9_VL_FRETE")) > 0) throw Exception("Não é permitido gerar cupom de vendas com frete!");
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

        TDBConnection* retaguarda = FConnectionZIRADodu;
        const int idRetaguarda = retaguarda->StarTransaction();
        int idLocal = 0;
        try {
            ICommandPtr marca = retaguarda->CreateCommand();
            marca->SetCommandText(
                "update CUPRES set CUPSTATUS = 'C', T9_NCAIXA = :NCAIXA, T9_NVENDA = :NVENDA"
                " where CUPNUM = :CUPNUM and CUPSTATUS = 'P'");
            marca->Params().ParamByName("NCAIXA").SetAsInteger(venda.NCAIXA);
            marca->Params().ParamByName("NVENDA").SetAsInteger(venda.NVENDA);
            marca->Params().ParamByName("CUPNUM").SetAsInteger(cupNum);
            int marcados = 0;
            try {
                marcados = marca->ExecuteCommand();
            } catch (const std::exception& e) {
                if (ConflitoDeConcorrencia(e)) throw Exception(naoLocalizada);
                throw;
            }
            // Another terminal consumed it since it was read.
            if (marcados != 1) throw Exception(naoLocalizada);

            idLocal = FConnectionLocalSat->StarTransaction();
            SaveNoTransaction(&venda);
            retaguarda->Commit(idRetaguarda);
            FConnectionLocalSat->Commit(idLocal);
        } catch (const std::exception& e) {
            if (idLocal && FConnectionLocalSat->HasTransaction(idLocal)) FConnectionLocalSat->Rollback(idLocal);
            if (retaguarda->HasTransaction(idRetaguarda)) retaguarda->Rollback(idRetaguarda);
            throw Exception(e.what());
        }
        venda.notityObserves();
    } catch (const std::exception& e) {
        const std::string msg = e.what();
        if (vendaCriadaAqui && pVenda) {
            try {
                DestruirVenda(pVenda->NVENDA);
            } catch (const std::exception& d) {
                GravaLogTXT(std::string("Erro ao destruir a venda rápida: ") + d.what());
            }
            pVenda.reset();
        } else if (pVenda && antes) {
            antes->Restaurar(*pVenda);
            Totalizar(pVenda.get());
            pVenda->notityObserves();
        }
        throw Exception(msg);
    }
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
        if (!pVenda->ENTREGA_LOGRADOURO.empty()) cds.FieldByName("ENDERECO_ENT").SetAsString(pVenda->ENTREGA_LOGRADOURO);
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
            cmd->SetCommandText("update CUPRES set CUPNUMDIA = " + std::to_string(numeroDia) +
                                ", NRCOMANDA = " + std::to_string(numeroDia) + " where CUPNUM = " +
                                std::to_string(cupNum));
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
    const TDataPacket cup = Ler(FConnectionZIRADodu,
                                "select first 1 CUPNUM, CUPSTATUS from CUPRES where NRCOMANDA = " +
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
