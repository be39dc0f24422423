// Cancelling items and sales, copying a sale under new numbers, removing a
// sale from the terminal and the finders of sales.

#include <algorithm>

#include "uBLLVenda.h"
#include "uBLLCaixaMovimento.h"
#include "ZUZAVAZO.CreditoCliente.BLL.Cli_Credito_Movim.h"
#include "uDBCommand.h"
#include "uFactorySQL.h"
#include "uModelCaixaControle.h"
#include "uModelCaixaPDV.h"
#include "uModelConfiguracao.h"
#include "uModelUsuario.h"
#include "uParametro.h"
#include "uSysUtils.h"
#include "uVariaveisGlobais.h"

namespace {

int NrCaixaDoTerminal() { return caixaPDV ? caixaPDV->NrCaixa : 0; }

TDataPacket Consultar(TDBConnection* pConn, const std::string& pSQL)
{
    ICommandPtr cmd = pConn->CreateCommand();
    cmd->SetCommandText(pSQL);
    return cmd->ExecuteReader();
}

void Executar(TDBConnection* pConn, const std::string& pSQL)
{
    ICommandPtr cmd = pConn->CreateCommand();
    cmd->SetCommandText(pSQL);
    cmd->ExecuteCommand();
}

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
    if (pVenda->SITREG == "*") throw Exception("Venda já cancelada");

    // Receivables are written where the sale is posted, so that is where a
    // paid one is looked for.
    const TDataPacket quitados = Consultar(
        FConnectionZIRADoduDestino,
        " select a.nvenda, a.e9_nr_caixa, a.duprnum, a.duprpag, a.duprvalfi from duprec a where a.nvenda = " +
            std::to_string(pVenda->NVENDA) + "   AND A.e9_nr_caixa = " + std::to_string(NrCaixaDoTerminal()) +
            "   and a.duprpag is not null");
    if (!quitados.Rows.empty())
        throw Exception(std::string("Não é possível cancelar!") + "\r" + "Já existem títulos quitados no financeiro");
    if (!usuarioLogado) throw Exception("Nenhum operador logado");

    const int carteiraCredito = parametros ? parametros->GetInteger(307) : 0;

    pVenda->STCOD = StatusVenda::Cancelada;
    pVenda->SITREG = "*";
    pVenda->STATUS_ENVIADO = 0;

    TCancelamentoPendente pendente;
    pendente.NVENDA = pVenda->NVENDA;
    pendente.NCAIXA = NrCaixaDoTerminal();

    TBLLCaixaMovimento movimento(FConnectionLocalSat, FConnectionZIRADodu);
    for (TPagamento* pag : pVenda->Pagamentos) {
        movimento.CriarLancamento(pag->VALOR - pag->TROCO, "S", pag->CARCOD, *usuarioLogado,
                                  "CANCELAMENTO DA VENDA NÚMERO " + std::to_string(pVenda->NVENDA),
                                  "Cancelamento de venda", "CANCELAMENTO");
        pag->SITREG = "*";
        if (carteiraCredito != 0 && pag->CARCOD == carteiraCredito)
            pendente.Creditos.push_back({pVenda->CODCLIE, pag->VALOR,
                                         "Cancelamento da venda " + std::to_string(pVenda->NVENDA) + " do Caixa " +
                                             std::to_string(pVenda->NCAIXA)});
    }

    // Credit and quick sale live in the back office, outside the caller's
    // local transaction: they wait for its commit (ConcluirCancelamento), so
    // a cancellation the device refuses gives nothing back.
    DescartarCancelamento(pVenda->NVENDA);
    FCancelamentosPendentes.push_back(std::move(pendente));
    pVenda->notityObserves();
}

void TBLLVenda::DescartarCancelamento(int pNVenda)
{
    auto& lista = FCancelamentosPendentes;
    lista.erase(std::remove_if(lista.begin(), lista.end(),
                               [pNVenda](const TCancelamentoPendente& p) { return p.NVENDA == pNVenda; }),
                lista.end());
}

void TBLLVenda::ConcluirCancelamento(TVenda* pVenda)
{
    auto it = std::find_if(FCancelamentosPendentes.begin(), FCancelamentosPendentes.end(),
                           [pVenda](const TCancelamentoPendente& p) { return p.NVENDA == pVenda->NVENDA; });
    if (it == FCancelamentosPendentes.end()) return;
    // Taken out before anything is applied: whatever happens next, the
    // credit is never given back twice.
    TCancelamentoPendente pendente = std::move(*it);
    FCancelamentosPendentes.erase(it);

    const TDataPacket linha = Consultar(
        FConnectionLocalSat, "select SITREG from VEND where NVENDA = " + std::to_string(pendente.NVENDA));
    if (linha.Rows.empty() || linha.Rows[0][0].AsString() != "*") return;

    for (const TCancelamentoPendente::TCredito& c : pendente.Creditos) {
        TCli_Credito_MovimBll credito(FConnectionZIRADodu, FUsuario);
        credito.Credito(c.Valor, c.Descricao, c.CliCod, true);
    }
    Executar(FConnectionZIRADodu,
             " UPDATE CUPRES SET CUPSTATUS = '*', T9_NCAIXA = NULL, T9_NVENDA = NULL  WHERE T9_NCAIXA = " +
                 std::to_string(pendente.NCAIXA) + "   AND T9_NVENDA = " + std::to_string(pendente.NVENDA));
}

void TBLLVenda::CancelarVendaNoDispositivo(std::unique_ptr<TVenda>& pVenda, ICancelamentoFiscal& pDispositivo)
{
    const int nvenda = pVenda->NVENDA;
    const int id = FConnectionLocalSat->StarTransaction();
    try {
        CancelarVenda(pVenda.get());
        pDispositivo.CancelarVenda(pVenda.get());
        FConnectionLocalSat->Commit(id);
    } catch (...) {
        try {
            FConnectionLocalSat->Rollback(id);
        } catch (...) {
        }
        DescartarCancelamento(nvenda);
        // The sale in memory was changed; the database holds it as it was.
        try {
            if (std::unique_ptr<TVenda> recarregada = LoadVenda(nvenda)) {
                for (IObserverVenda* o : pVenda->Observers()) recarregada->RegisterObserver(o);
                pVenda = std::move(recarregada);
            }
        } catch (...) {
        }
        throw;
    }
    ConcluirCancelamento(pVenda.get());
}

// =================================================================== copying

void TBLLVenda::Duplicar(TVenda* pVenda)
{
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
    if (numeros.empty()) return nullptr;
    return LoadVenda(numeros.front());
}

namespace {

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
        *this, PrimeiraColuna(Consultar(FConnectionLocalSat, "select NVENDA from VEND a where a.stcod = " +
                                                                 std::to_string(pSTCOD))));
}

TModelList<TVenda> TBLLVenda::GetVendasSTCOD_MenorOuIgual(int pSTCOD)
{
    return CarregarVendas(*this, PrimeiraColuna(Consultar(
                                     FConnectionLocalSat, "select a.NVENDA from VEND a where a.stcod <= " +
                                                              std::to_string(pSTCOD) + " order by a.stcod")));
}

int TBLLVenda::QuantasVendasPendentes()
{
    const TDataPacket rows = Consultar(
        FConnectionLocalSat,
        " select Count(1) as qtd from vend a where Coalesce(a.status_enviado, 0) <> 1 and a.stcod >= 40 and "
        "a.stcod <  90 and ((a.C2_NFCE_AMBIENTE IS NULL) or (a.C2_NFCE_AMBIENTE = 1))");
    return rows.Rows.empty() ? 0 : rows.Rows[0][0].AsInteger();
}

int TBLLVenda::NVenda_Pendente_Com_TEF()
{
    const TDataPacket rows = Consultar(
        FConnectionLocalSat,
        "select first 1 c.nvenda, count(1) as tefs From ventef a join ventp b on a.w1_ventp_id = b.ventp_id "
        "join vend c on c.nvenda = b.nvenda where c.stcod <= 30 group by 1");
    return rows.Rows.empty() || rows.Rows[0][0].IsNull() ? 0 : rows.Rows[0][0].AsInteger();
}

std::unique_ptr<TVenda> TBLLVenda::UltimaVendaValida(const std::string& pNSerieSat)
{
    const TCaixaControle* sessao = configuracao ? configuracao->CaixaControle() : nullptr;
    if (!sessao) throw Exception("Venda não localizada");
    const bool porSerie = !pNSerieSat.empty() && pNSerieSat != "0";
    ICommandPtr cmd = FConnectionLocalSat->CreateCommand();
    cmd->SetCommandText(
        "select first 1 a.NVENDA from VEND a where a.STCOD >= 40 and a.CTRLABERTURA = " +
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

bool TBLLVenda::ExisteCupNumDia(int pCupNumDia)
{
    return !Consultar(FConnectionZIRADodu, "SELECT A.CupNumDia  FROM CUPRES A WHERE A.CupNumDia = " +
                                               std::to_string(pCupNumDia) +
                                               " AND A.cupdata = current_date AND A.CUPSTATUS = 'P'")
                .Rows.empty();
}

TModelList<TModelVendaArquivo> TBLLVenda::GetArquivos(int pNVenda)
{
    TModelList<TModelVendaArquivo> lista;
    for (int64_t id : PrimeiraColuna(Consultar(FConnectionLocalSat, "Select ID From VEND_ARQUIVOS Where NVENDA = " +
                                                                        std::to_string(pNVenda))))
        if (auto arquivo = TFactorySQL::Load<TModelVendaArquivo>(id, FConnectionLocalSat))
            lista.Add(std::move(arquivo));
    return lista;
}
