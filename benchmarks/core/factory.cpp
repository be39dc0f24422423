// The SQL factory on a database with forced writes on, as a terminal runs:
// the first save of a parent with 100 new children (the parent's key and
// its children's keys drawn together in one committed counter transaction),
// the re-save of the parent with its 100 existing children unchanged (the
// factory knows the rows it wrote itself: the children are neither read nor
// written again, only the parent is), the re-save with every child changed
// (100 updates), and the load of the parent with its children. Each save
// runs in one numbered transaction, as the business objects do.

#include "platform/db/uSqlConnection.h"
#include "platform/db/uSqlScript.h"

#include "persistence/uBaseData.h"
#include "persistence/uDBCommand.h"
#include "persistence/uDBConnection.h"
#include "persistence/uFactorySQL.h"

#include "tests/support/core/uTestDatabases.h"
#include "tests/support/uTestSupport.h"

#include <benchmark/benchmark.h>

namespace {

// Children per parent. NewSale makes this many and the load benchmark checks that as many come
// back.
constexpr int kChildren = 100;

// The child has no member for its parent's number. The NVENDA column of BN_ITEM is known only
// through the relation declared in TBnVenda's class information.
class TBnItem : public TBaseData {
    DECLARE_MODEL(TBnItem, TBaseData)
public:
    int ITEM_ID = 0;
    std::string DESCR;
    double QTD = 0;
    double VALOR = 0;
    std::string SITREG;
};

// The parent. A new one has NVENDA 0 and gets its number from the first save, which the load
// benchmark then uses as its key.
class TBnVenda : public TBaseData {
    DECLARE_MODEL(TBnVenda, TBaseData)
public:
    int NVENDA = 0;
    std::string NOMCLIE;
    TDateTime DTVENDA = 0;
    double VALTOTAL = 0;
    bool IMPRESSO = false;
    TModelList<TBnItem> Itens;
};

// The description is built on the first call and shared by all later ones. In the builder chain,
// KeyField and Field qualify the property named just before them, so their order matters. The
// column names must match the BN_ITEM table that TBench creates.
const TModelClass& TBnItem::ClassInfo()
{
    static const TModelClass info = TModelClassBuilder<TBnItem>("TBnItem")
                                        .Table("BN_ITEM", "Item")
                                        .Prop("ITEM_ID", &TBnItem::ITEM_ID)
                                        .KeyField()
                                        .Field("ITEM_ID", "Item", ftInteger, true, 0, 0, "", true)
                                        .Prop("DESCR", &TBnItem::DESCR)
                                        .Field("DESCR", "Descrição", ftString, false, 40, 0, "", true)
                                        .Prop("QTD", &TBnItem::QTD)
                                        .Field("QTD", "Quantidade", ftFloat, false, 0, 0, "", true)
                                        .Prop("VALOR", &TBnItem::VALOR)
                                        .Field("VALOR", "Valor", ftFloat, false, 0, 0, "", true)
                                        .Prop("SITREG", &TBnItem::SITREG)
                                        .Field("SITREG", "Situação", ftString, false, 1, 0, "", true)
                                        .Build();
    return info;
}

// Works as TBnItem's does, with two differences to keep in mind. A property and its column may
// have different names, as IMPRESSO and C2_IMPRESSO do, and the relation after the list names the
// child table and the column that ties its rows to this parent. Renaming a column here means
// renaming it in TBench's script too.
const TModelClass& TBnVenda::ClassInfo()
{
    static const TModelClass info = TModelClassBuilder<TBnVenda>("TBnVenda")
                                        .Table("BN_VENDA", "Venda")
                                        .Prop("NVENDA", &TBnVenda::NVENDA)
                                        .KeyField()
                                        .Field("NVENDA", "Número", ftInteger, true, 0, 0, "", true)
                                        .Prop("NOMCLIE", &TBnVenda::NOMCLIE)
                                        .Field("NOMCLIE", "Cliente", ftString, false, 40, 0, "", true)
                                        .Null_IF_Zero()
                                        .Date("DTVENDA", &TBnVenda::DTVENDA)
                                        .Field("DTVENDA", "Data", ftDate, false, 0, 0, "", true)
                                        .Null_IF_Zero()
                                        .Prop("VALTOTAL", &TBnVenda::VALTOTAL)
                                        .Field("VALTOTAL", "Total", ftFloat, false, 0, 0, "", true)
                                        .Prop("IMPRESSO", &TBnVenda::IMPRESSO)
                                        .Field("C2_IMPRESSO", "Impresso", ftBoolean, false, 0, 0, "", true)
                                        .List("Itens", &TBnVenda::Itens)
                                        .Relation(tr1N, "BN_ITEM", "NVENDA")
                                        .Build();
    return info;
}

// A database of its own with forced writes on (the test fixture's are off).
struct TBench {
    // Declared before the connection so that it is destroyed after it: the folder holds the
    // database file the connection works on.
    TTempFolder folder;
    std::unique_ptr<TDBConnection> conn;
    TBench()
    {
        TSQLConnectionSettings s;
        s.Database = folder.File("BENCH.FDB");
        s.UserName = TTestDatabases::User();
        s.Password = TTestDatabases::Password();
        TSQLConnection::CreateDatabase(s, 8192, "WIN1252", true);
        {
            // A connection used only for the setup, closed before the benchmark's own connection
            // is made. The scripts therefore leave no transaction or statement behind on the
            // connection being measured.
            TSQLConnection c(s);
            c.Open();
            RunSqlFolder(c, SourceDir() + "/sql/common");
            // The tables mirror the two class descriptions. BN_ITEM has its own key, and the index
            // on NVENDA lets the children of one parent be found without reading the whole table.
            RunSqlScript(
                c, "CREATE TABLE BN_VENDA (NVENDA INTEGER NOT NULL PRIMARY KEY, NOMCLIE VARCHAR(40), DTVENDA DATE,"
                   " VALTOTAL DOUBLE PRECISION, C2_IMPRESSO CHAR(1));"
                   "CREATE TABLE BN_ITEM (ITEM_ID INTEGER NOT NULL PRIMARY KEY, NVENDA INTEGER NOT NULL,"
                   " DESCR VARCHAR(40), QTD DOUBLE PRECISION, VALOR DOUBLE PRECISION, SITREG CHAR(1));"
                   "CREATE INDEX IX_BN_ITEM_VENDA ON BN_ITEM (NVENDA);");
            c.Close();
        }
        auto p = std::make_shared<TDBConnectionParameter>();
        p->SetTypeBase(tbFirebird);
        p->SetUser(s.UserName);
        p->SetPassword(s.Password);
        p->SetHost("");
        p->SetDataBase(s.Database);
        conn = std::make_unique<TDBConnection>(DbExpress, p);
    }
    ~TBench() { conn->Close(); }

    // Makes an unsaved sale with all keys left at 0 for the factory to fill. The values depend
    // only on the child's position, so every sale is alike, and the total is summed along the way:
    // the first three children give 1 x 2.5, 2 x 5 and 3 x 7.5, which is 35.
    static std::unique_ptr<TBnVenda> NewSale()
    {
        auto v = std::make_unique<TBnVenda>();
        v->NOMCLIE = "Consumidor";
        v->DTVENDA = EncodeDate(2026, 3, 14);
        for (int i = 0; i < kChildren; ++i) {
            TBnItem* it = v->Itens.Add();
            it->DESCR = "Produto " + std::to_string(i);
            it->QTD = 1 + i % 3;
            it->VALOR = 2.5 * (i + 1);
            it->SITREG = "P";
            v->VALTOTAL += it->QTD * it->VALOR;
        }
        return v;
    }
    // Begin and commit are part of each timed save. On a failure the transaction is rolled back by
    // its number and the exception goes on to the caller, so a failed save ends the run and does
    // not count as a quick one.
    void Save(TBaseData& d)
    {
        int id = conn->StarTransaction();
        try {
            TFactorySQL::Save(&d, conn.get());
            conn->Commit(id);
        } catch (...) {
            conn->Rollback(id);
            throw;
        }
    }
};

// Each round needs a new sale, since one already saved has its keys and would be measured as a
// re-save. Building it happens with the clock stopped. The tables grow by one parent and 100
// children per round.
void BM_FirstSaveOfParentWith100NewChildren(benchmark::State& state)
{
    TBench b;
    for (auto _ : state) {
        state.PauseTiming();
        auto v = TBench::NewSale();
        state.ResumeTiming();
        b.Save(*v);
    }
}
BENCHMARK(BM_FirstSaveOfParentWith100NewChildren)->Unit(benchmark::kMillisecond);

void BM_ResaveOf100UnchangedChildren(benchmark::State& state)
{
    TBench b;
    auto v = TBench::NewSale();
    // The first save stays outside the loop, and the same object and connection are used
    // throughout, because the re-save depends on what the factory remembers of the rows it wrote.
    b.Save(*v);
    for (auto _ : state) b.Save(*v);
}
BENCHMARK(BM_ResaveOf100UnchangedChildren)->Unit(benchmark::kMillisecond);

// Every child changed: 100 updates in the one transaction.
void BM_ResaveOf100ChangedChildren(benchmark::State& state)
{
    TBench b;
    auto v = TBench::NewSale();
    b.Save(*v);
    // Kept outside the loop so that a round does not store the quantity of the round before it: 2,
    // then 3, then 4.
    double q = 1;
    for (auto _ : state) {
        q += 1;
        for (TBnItem* it : v->Itens) it->QTD = q;
        b.Save(*v);
    }
}
BENCHMARK(BM_ResaveOf100ChangedChildren)->Unit(benchmark::kMillisecond);

void BM_LoadOfParentWith100Children(benchmark::State& state)
{
    TBench b;
    auto v = TBench::NewSale();
    // Has to run before the loop, since it puts the rows in the database and gives v the number
    // the loads ask for.
    b.Save(*v);
    for (auto _ : state) {
        int id = b.conn->StarTransaction();
        auto back = TFactorySQL::Load<TBnVenda>(v->NVENDA, b.conn.get());
        b.conn->Commit(id);
        // Without this check a load that found no parent, or only some of its children, would pass
        // for a fast one.
        if (!back || back->Itens.Count() != kChildren) state.SkipWithError("load lost children");
        // Keeps the compiler from dropping a result nothing else uses. The loaded sale is
        // destroyed at the end of each round, so freeing it is timed too.
        benchmark::DoNotOptimize(back);
    }
}
BENCHMARK(BM_LoadOfParentWith100Children)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
