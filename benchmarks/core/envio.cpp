// Posting a finished sale to the back office as the pending-sales job does
// it (the sale loaded from the local database, posted to the destination in
// one transaction, its fiscal files, XML and PDF, copied to the monthly
// archive, the local sale marked): 10 and 100 items into an archive of the
// month that exists, and a sale as the month's first posting, which makes
// the archive. Every database is embedded with forced writes on, as on a
// terminal. Anchor: a prepared insert of one row and its commit on a
// database of its own with forced writes on (BM_AncoraInsertCommit). Goal:
// posting a 10-item sale at most 12 anchors. The counters give the
// transactions a posting starts on each database.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "tests/sale/uBLLVendaTestTerminal.h"
#include "platform/db/uSqlConnection.h"
#include "platform/db/uSqlScript.h"
#include "tests/support/core/uAncoraBanco.h"
#include "sale/uBLLProduto.h"
#include "sale/uBLLVenda.h"
#include "sale/uBLLVendaArquivo.h"
#include "persistence/uCipherSettings.h"
#include "persistence/uDMConexao.h"
#include "tests/support/core/uDMConexaoFixture.h"
#include "tests/support/core/uGlobaisFixture.h"
#include "platform/uDateUtils.h"
#include "platform/uFiles.h"
#include "sale/uModelCaixaControle.h"
#include "sale/uModelProduto.h"
#include "sale/uModelVenda.h"

namespace {

constexpr int kItens = 100;

std::unique_ptr<TDBConnection> Banco(const std::string& arquivo, const std::string& pasta)
{
    TSQLConnectionSettings s;
    s.Database = arquivo;
    s.UserName = TTestDatabases::User();
    s.Password = TTestDatabases::Password();
    TSQLConnection::CreateDatabase(s, 8192, "WIN1252", true);
    {
        TSQLConnection c(s);
        c.Open();
        RunSqlFolder(c, SourceDir() + "/sql/common");
        RunSqlFolder(c, SourceDir() + "/sql/" + pasta);
        c.Close();
    }
    auto p = std::make_shared<TDBConnectionParameter>();
    p->SetTypeBase(tbFirebird);
    p->SetUser(s.UserName);
    p->SetPassword(s.Password);
    p->SetDataBase(arquivo);
    return std::make_unique<TDBConnection>(DbExpress, p);
}

struct TTerminal {
    TDMConexaoFixture dm;
    std::unique_ptr<TDBConnection> local, retaguarda, destino;
    std::unique_ptr<TDMTBs> tbs;
    std::unique_ptr<TBLLVenda> bll;

    TTerminal()
    {
        local = Banco(dm.File("LOCAL.FDB"), "local");
        retaguarda = Banco(dm.File("ZIRADODU.FDB"), "backoffice");
        destino = Banco(dm.File("DESTINO.FDB"), "backoffice");
        const uint16_t chave = CipherSettings().IniStartKey;
        const std::string conta = "USUARIO=" + EncryptIni(TTestDatabases::User(), chave) + "\nSENHA=" +
                                  EncryptIni(TTestDatabases::Password(), chave) + "\nSERVIDOR=\n";
        dm.WriteIni("[LOCALDB]\n" + conta + "DATABASE=" + dm.File("LOCAL.FDB") + "\n[ZIRADODU]\n" + conta +
                    "DATABASE=" + dm.File("ZIRADODU.FDB") + "\n[ZIRADODU_DESTINO]\n" + conta + "DATABASE=" +
                    dm.File("DESTINO.FDB") + "\n");
        TTestDatabases::Exec(*retaguarda, kVendaSeed);
        TTestDatabases::Exec(*destino, kVendaSeed);
        TTestDatabases::Exec(*destino, "UPDATE CADPRO SET PROCONTRESTOQUE = 'S';");
        parametros = std::make_shared<TParametro>();
        parametros->SetConnection(retaguarda.get());
        tbs = std::make_unique<TDMTBs>(retaguarda.get());
        tbs->DataModuleCreate();
        DMTBs = tbs.get();
        PrepararTerminalDeVenda();
        AbrirSessaoCaixaTeste(1, 3, Date());
        CreateDMConexao(false);
        bll = std::make_unique<TBLLVenda>(local.get(), retaguarda.get());
    }
    ~TTerminal()
    {
        bll.reset();
        FreeDMConexao();
        DMTBs = nullptr;
        tbs.reset();
    }

    // A finished sale of pItens items paid in cash, with its stored coupon
    // and its PDF, dated pData; answers its number.
    int VendaEmitida(TDateTime pData, int pItens = kItens)
    {
        std::unique_ptr<TVenda> v = bll->NovaVenda(1);
        for (int i = 0; i < pItens; ++i) {
            auto p = bll->BLLProduto().LoadProduto(1 + i % 3 == 2 ? 3 : 1);
            bll->AdicionaItem(p, 1, 0, v.get(), p->ProTab1, "");
        }
        bll->Save(v.get());
        bll->AdicionaPagamento(v.get(), 1, v->VALTOTAL);
        v->STCOD = StatusVenda::Pago;
        const int t = local->StarTransaction();
        bll->FinalizarVenda(v.get());
        v->STCOD = StatusVenda::Emitida;
        v->DTVENDA = pData;
        v->CHAVE_ACESSO = "35261261099008000141599000040190000123456789";
        bll->SaveNoTransaction(v.get());
        bll->BLLVendaArquivos().GuardarArquivo(*v, std::string(6000, 'x'), XML_Cfe_Normal);
        bll->BLLVendaArquivos().GuardarArquivo(*v, std::string(40000, 'p'), PDF_CFe_Normal);
        local->Commit(t);
        return v->NVENDA;
    }
};

TTerminal& Terminal()
{
    static TTerminal t;
    return t;
}

void BM_AncoraInsertCommit(benchmark::State& state)
{
    TAncoraBanco ancora(TTestDatabases::wrForced);
    for (auto _ : state) ancora.InsertCommit();
}
BENCHMARK(BM_AncoraInsertCommit)->Unit(benchmark::kMillisecond);

void BM_EnviaVenda(benchmark::State& state)
{
    TTerminal& t = Terminal();
    const int itens = int(state.range(0));
    const TDateTime mes = EncodeDate(2026, 3, 10);
    // The month's archive exists already.
    t.bll->EnviaVendaZIRADodu(t.bll->LoadVenda(t.VendaEmitida(mes, itens)).get());
    TSQLConnection* bancos[] = {t.local->getConnection(), t.destino->getConnection()};
    long escritas[2] = {0, 0};
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<TVenda> v = t.bll->LoadVenda(t.VendaEmitida(mes, itens));
        long antes[2];
        for (int i = 0; i < 2; ++i) antes[i] = bancos[i]->TransacoesIniciadas();
        state.ResumeTiming();
        t.bll->EnviaVendaZIRADodu(v.get());
        state.PauseTiming();
        for (int i = 0; i < 2; ++i) escritas[i] += bancos[i]->TransacoesIniciadas() - antes[i];
        state.ResumeTiming();
    }
    const double n = double(state.iterations());
    state.counters["tr_escrita_local"] = double(escritas[0]) / n;
    state.counters["tr_escrita_destino"] = double(escritas[1]) / n;
}
BENCHMARK(BM_EnviaVenda)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_PrimeiroEnvioDoMes(benchmark::State& state)
{
    TTerminal& t = Terminal();
    int ano = 2000;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<TVenda> v = t.bll->LoadVenda(t.VendaEmitida(EncodeDate(++ano, 1, 15)));
        state.ResumeTiming();
        t.bll->EnviaVendaZIRADodu(v.get());
    }
}
BENCHMARK(BM_PrimeiroEnvioDoMes)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
