// Posting a finished sale to the back office as the pending-sales job does
// it (the sale loaded from the local database, posted to the destination in
// one transaction, its fiscal files, XML and PDF, copied to the monthly
// archive, the local sale marked): 10 and 100 items into an archive of the
// month that exists, and a sale as the month's first posting, which makes
// the archive. Every database is embedded with forced writes on, as on a
// terminal. Anchor: a prepared insert of one row and its commit on a
// database of its own with forced writes on (BM_AncoraInsertCommit). Goal:
// posting a 10-item sale at most 12 anchors. The counters give, per
// posting and for each connection the posting itself works on (the local
// database, the back-office destination, the month's archive), the
// read-write and read-only transactions it starts, the statements it has
// prepared and the pages its attachment writes (each one a wait for the
// disk with forced writes on).
//
// BM_EnviaVendaArquivoMensal posts a 10-item sale into a month's archive
// holding 0, 10 000 and 100 000 files (goal: the same cost, within 10 %,
// at every size, and the same records read).
//
// KIVO_BENCH_SERVIDOR=1 puts the back office, its destination and the
// monthly archives on a Firebird server of the run's own on 127.0.0.1, the
// local database staying embedded as on a terminal.

#include "platform/db/uSqlConnection.h"
#include "platform/db/uSqlScript.h"
#include "platform/uDateUtils.h"
#include "platform/uFiles.h"

#include "persistence/uCipherSettings.h"
#include "persistence/uDMConexao.h"

#include "sale/uBLLProduto.h"
#include "sale/uBLLVenda.h"
#include "sale/uBLLVendaArquivo.h"
#include "sale/uModelCaixaControle.h"
#include "sale/uModelProduto.h"
#include "sale/uModelVenda.h"

#include "tests/crash/uServidorFirebird.h"
#include "tests/sale/uBLLVendaTestTerminal.h"
#include "tests/support/core/uAncoraBanco.h"
#include "tests/support/core/uDMConexaoFixture.h"
#include "tests/support/core/uGlobaisFixture.h"
#include "tests/support/core/uTestDatabases.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>

namespace {

constexpr int kItens = 100;

bool NoServidor()
{
    const char* v = std::getenv("KIVO_BENCH_SERVIDOR");
    return v && std::string(v) == "1";
}

TServidorFirebird* Servidor()
{
    static std::unique_ptr<TServidorFirebird> servidor = NoServidor() ? std::make_unique<TServidorFirebird>() : nullptr;
    return servidor.get();
}

std::unique_ptr<TDBConnection> Banco(const std::string& arquivo, const std::string& pasta, const std::string& host = "")
{
    TSQLConnectionSettings s;
    s.Database = host.empty() ? arquivo : host + ":" + arquivo;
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
    p->SetHost(host);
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
        TServidorFirebird* servidor = Servidor();
        const std::string host = servidor ? servidor->Host() : "";
        const std::string pasta = servidor ? servidor->Pasta() : dm.File("");
        if (servidor) ForceDirectories(pasta + "DBArquivos");
        local = Banco(dm.File("LOCAL.FDB"), "local");
        retaguarda = Banco(pasta + "ZIRADODU.FDB", "backoffice", host);
        destino = Banco(pasta + "DESTINO.FDB", "backoffice", host);
        const uint16_t chave = CipherSettings().IniStartKey;
        const std::string acesso = "USUARIO=" + EncryptIni(TTestDatabases::User(), chave) +
                                   "\nSENHA=" + EncryptIni(TTestDatabases::Password(), chave) + "\n";
        const std::string conta = acesso + "SERVIDOR=\n";
        const std::string contaRetaguarda = acesso + "SERVIDOR=" + host + "\n";
        dm.WriteIni("[LOCALDB]\n" + conta + "DATABASE=" + dm.File("LOCAL.FDB") + "\n[ZIRADODU]\n" + contaRetaguarda +
                    "DATABASE=" + pasta + "ZIRADODU.FDB" + "\n[ZIRADODU_DESTINO]\n" + contaRetaguarda +
                    "DATABASE=" + pasta + "DESTINO.FDB" + "\n[DBARQUIVOS]\n" + acesso);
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
    const int64_t paginas = TTestDatabases::PaginasGravadas(ancora.Conexao());
    for (auto _ : state) ancora.InsertCommit();
    // What the anchor costs the disk, beside the posting's pages.
    state.counters["pg"] =
        double(TTestDatabases::PaginasGravadas(ancora.Conexao()) - paginas) / double(state.iterations());
}
BENCHMARK(BM_AncoraInsertCommit)->Unit(benchmark::kMillisecond);

// What one posting costs each database it works on, read from the
// connections the posting itself holds.
struct TContagem {
    TSQLConnection* conn;
    const char* nome;
    long escrita = 0, leitura = 0, preparos = 0;
    int64_t paginas = 0;
    void Ler(long& e, long& l, long& p, int64_t& pg) const
    {
        e = conn->TransacoesIniciadas();
        l = conn->TransacoesIniciadas(true);
        p = conn->PreparacoesFeitas();
        pg = TTestDatabases::PaginasGravadas(*conn);
    }
};

void BM_EnviaVenda(benchmark::State& state)
{
    TTerminal& t = Terminal();
    const int itens = int(state.range(0));
    const TDateTime mes = EncodeDate(2026, 3, 10);
    // The month's archive exists already.
    t.bll->EnviaVendaZIRADodu(t.bll->LoadVenda(t.VendaEmitida(mes, itens)).get());
    TContagem bancos[] = {{t.local->getConnection(), "local"},
                          {t.bll->ConnectionZIRADoduDestino()->getConnection(), "destino"},
                          {t.bll->BLLVendaArquivos().ConexaoArquivosDoMes(mes).getConnection(), "arquivo"},
                          {t.retaguarda->getConnection(), "retaguarda"}};
    constexpr int kBancos = int(std::size(bancos));
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<TVenda> v = t.bll->LoadVenda(t.VendaEmitida(mes, itens));
        // The posting keeps the month's archive open; a fresh one would
        // show here as another connection.
        if (t.bll->BLLVendaArquivos().ConexaoArquivosDoMes(mes).getConnection() != bancos[2].conn)
            state.SkipWithError("the month's archive connection changed");
        long e[kBancos], l[kBancos], p[kBancos];
        int64_t pg[kBancos];
        for (int i = 0; i < kBancos; ++i) bancos[i].Ler(e[i], l[i], p[i], pg[i]);
        state.ResumeTiming();
        t.bll->EnviaVendaZIRADodu(v.get());
        state.PauseTiming();
        for (int i = 0; i < kBancos; ++i) {
            long e2, l2, p2;
            int64_t pg2;
            bancos[i].Ler(e2, l2, p2, pg2);
            bancos[i].escrita += e2 - e[i];
            // The page counter's own read-only transaction and statement
            // are not the posting's.
            bancos[i].leitura += l2 - l[i] - 1;
            bancos[i].preparos += p2 - p[i] - 1;
            bancos[i].paginas += pg2 - pg[i];
        }
        state.ResumeTiming();
    }
    const double n = double(state.iterations());
    for (const TContagem& b : bancos) {
        const std::string nome = b.nome;
        state.counters["tr_" + nome] = double(b.escrita) / n;
        state.counters["trl_" + nome] = double(b.leitura) / n;
        state.counters["prep_" + nome] = double(b.preparos) / n;
        state.counters["pg_" + nome] = double(b.paginas) / n;
    }
}
BENCHMARK(BM_EnviaVenda)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(20);

// A 10-item sale posted into a month's archive that already holds 0,
// 10 000 or 100 000 files of other sales (by the end of a busy month of a
// shop of several terminals it holds hundreds of thousands). Their files are
// small: the posting finds a sale's files by its numbers and never reads
// another sale's bytes, so their size changes nothing but the disk used.
// lidas_arquivo: records of VEND_ARQUIVOS the engine read per posting.
void BM_EnviaVendaArquivoMensal(benchmark::State& state)
{
    TTerminal& t = Terminal();
    const int arquivos = int(state.range(0));
    // A month of its own for each size.
    const TDateTime mes = EncodeDate(2025, 4 + (arquivos == 0 ? 0 : arquivos == 10000 ? 1 : 2), 12);
    {
        std::unique_ptr<TDBConnection> conn = TBLLVendaArquivo::GetConnectionArquivos(mes);
        if (arquivos > 0 && TTestDatabases::Valor(*conn, "select count(*) from VEND_ARQUIVOS").AsInteger() == 0)
            TTestDatabases::Exec(
                *conn,
                "SET TERM ^ ;\nEXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= " + std::to_string(arquivos) +
                    ") DO BEGIN INSERT INTO VEND_ARQUIVOS (ID, TIPCOD, DATA, HORA, ARQUIVO, NVENDA,"
                    " NCAIXA, FILENAME) VALUES (10000000 + :I, 1 + MOD(:I, 2), CURRENT_DATE,"
                    " CURRENT_TIME, 'x', 5000000 + :I / 2, 1 + MOD(:I / 2, 8), 'AD' || :I || '.xml');"
                    " I = I + 1; END END^\nSET TERM ; ^\n");
        conn->Close();
    }
    // The first posting of the month's run opens the archive and prepares
    // the statements the terminal keeps.
    t.bll->EnviaVendaZIRADodu(t.bll->LoadVenda(t.VendaEmitida(mes, 10)).get());
    TDBConnection& arquivo = t.bll->BLLVendaArquivos().ConexaoArquivosDoMes(mes);
    int64_t lidas = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<TVenda> v = t.bll->LoadVenda(t.VendaEmitida(mes, 10));
        const int64_t antes = TTestDatabases::LinhasLidas(arquivo, "VEND_ARQUIVOS");
        state.ResumeTiming();
        t.bll->EnviaVendaZIRADodu(v.get());
        state.PauseTiming();
        lidas += TTestDatabases::LinhasLidas(arquivo, "VEND_ARQUIVOS") - antes;
        state.ResumeTiming();
    }
    state.counters["lidas_arquivo"] = double(lidas) / double(state.iterations());
    state.counters["arquivos"] = arquivos;
}
BENCHMARK(BM_EnviaVendaArquivoMensal)->Arg(0)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(20);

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
