// Cost per row of writing to the database three ways: a prepared insert on
// the engine's object API (the floor), ExecuteCommand with parameters, and an
// in-memory dataset whose appended rows go out in one ApplyUpdates. All run
// inside one open transaction per batch, as a sale's step does, on a
// database with forced writes on, as on a terminal: each batch's commit
// waits for the disk, a five-hundredth of it per row.

#include "platform/db/uClientDataSet.h"

#include "persistence/uDBCommand.h"
#include "persistence/uDBConnection.h"

#include "tests/support/core/uTestDatabases.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <firebird/Interface.h>

using namespace Firebird;

namespace {

// Rows per batch, and so per transaction. The three benchmarks and SetPerRow share it, so changing
// it also changes how thinly a batch's fixed costs (transaction, commit, dataset opening) are
// spread over its rows.
constexpr int kRows = 500;

// Built anew in each call of a benchmark function, so every call starts with an empty BENCH table
// and its keys can start at 1.
struct TBench {
    TTestDatabases db{false, TTestDatabases::wrForced};
    // Next primary key. It runs on across batches because their rows stay committed: the first
    // batch writes 1 to 500, the second 501 to 1000.
    int next = 1;
    TBench()
    {
        TTestDatabases::Exec(db.Local(), "CREATE TABLE BENCH (ID INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(40),"
                                         " VALOR NUMERIC(15,2), DATA TIMESTAMP)");
    }
};

// The rate flag divides the rows by the measured seconds and the invert flag turns that into
// seconds per row: 10 batches in 0.5 s are 5000 rows, 10000 rows per second, shown as 100
// microseconds.
void SetPerRow(benchmark::State& state)
{
    state.SetItemsProcessed(int64_t(state.iterations()) * kRows);
    state.counters["per_row"] = benchmark::Counter(double(state.iterations()) * kRows,
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_RawPreparedInsert(benchmark::State& state)
{
    TBench b;
    TSQLConnectionSettings s;
    s.Database = b.db.Path(TTestDatabases::dbLocal);
    s.UserName = TTestDatabases::User();
    s.Password = TTestDatabases::Password();
    // The table exists by now, so the fixture's connection is closed and the attachment made below
    // does the work.
    b.db.Local().Close();

    IMaster* master = fb_get_master_interface();
    // This wrapper turns an error status into an exception, which is why no call below tests a
    // result.
    ThrowStatusWrapper st(master->getStatus());
    IProvider* prov = master->getDispatcher();
    IXpbBuilder* dpb = master->getUtilInterface()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
    dpb->insertString(&st, isc_dpb_user_name, s.UserName.c_str());
    dpb->insertString(&st, isc_dpb_password, s.Password.c_str());
    dpb->insertString(&st, isc_dpb_lc_ctype, "NONE");
    IAttachment* att = prov->attachDatabase(&st, s.Database.c_str(), dpb->getBufferLength(&st), dpb->getBuffer(&st));
    dpb->dispose();
    // This transaction serves only the prepare. The statement belongs to the attachment, outlives
    // the commit and runs later in each batch's own transaction.
    ITransaction* tra = att->startTransaction(&st, 0, nullptr);
    IStatement* stmt = att->prepare(&st, tra, 0, "INSERT INTO BENCH (ID, NOME, VALOR, DATA) VALUES (?, ?, ?, ?)", 3,
                                    IStatement::PREPARE_PREFETCH_METADATA);
    tra->commit(&st);
    IMessageMetadata* meta = stmt->getInputMetadata(&st);
    // One message buffer serves every row. Its length and the offsets of values and null flags
    // come from the statement's metadata, so nothing here assumes a layout.
    std::vector<unsigned char> buf(meta->getMessageLength(&st), 0);
    const char* nome = "Produto de teste";
    for (auto _ : state) {
        ITransaction* t = att->startTransaction(&st, 0, nullptr);
        for (int r = 0; r < kRows; ++r) {
            int32_t id = b.next++;
            std::memcpy(&buf[meta->getOffset(&st, 0)], &id, 4);
            // A VARCHAR travels as a two-byte length followed by its bytes, here 16 and then the
            // text, with no terminator.
            uint16_t len = uint16_t(std::strlen(nome));
            std::memcpy(&buf[meta->getOffset(&st, 1)], &len, 2);
            std::memcpy(&buf[meta->getOffset(&st, 1) + 2], nome, len);
            // NUMERIC(15,2) travels as an integer scaled by 100, so 1234 is the 12.34 the other
            // two benchmarks write.
            int64_t valor = 1234;
            std::memcpy(&buf[meta->getOffset(&st, 2)], &valor, 8);
            ISC_TIMESTAMP ts{60000, 0};
            std::memcpy(&buf[meta->getOffset(&st, 3)], &ts, 8);
            // Zero in a null flag means the column has a value.
            for (unsigned i = 0; i < 4; ++i) *reinterpret_cast<short*>(&buf[meta->getNullOffset(&st, i)]) = 0;
            stmt->execute(&st, t, meta, buf.data(), nullptr, nullptr);
        }
        t->commit(&st);
    }
    // Free and detach end their objects and give up the reference, so only the metadata and the
    // provider need a release. The statement goes before its attachment.
    meta->release();
    stmt->free(&st);
    att->detach(&st);
    prov->release();
    SetPerRow(state);
}

void BM_ExecuteCommandInsert(benchmark::State& state)
{
    TBench b;
    TDBConnection& c = b.db.Local();
    for (auto _ : state) {
        int id = c.StarTransaction();
        for (int r = 0; r < kRows; ++r) {
            // The command, its text and its parameter look-ups are made again for each row, so
            // their cost is part of the figure.
            auto cmd = c.CreateCommand();
            cmd->SetCommandText("INSERT INTO BENCH (ID, NOME, VALOR, DATA) VALUES (:ID, :NOME, :VALOR, :DATA)");
            cmd->Params().ParamByName("ID").SetAsInteger(b.next++);
            cmd->Params().ParamByName("NOME").SetAsString("Produto de teste");
            cmd->Params().ParamByName("VALOR").SetAsCurrency(Currency(12.34));
            cmd->Params().ParamByName("DATA").SetAsDateTime(EncodeDate(2024, 1, 1));
            cmd->ExecuteCommand();
        }
        c.Commit(id);
    }
    SetPerRow(state);
}

void BM_DataSetApplyUpdates(benchmark::State& state)
{
    TBench b;
    TDBConnection& c = b.db.Local();
    for (auto _ : state) {
        int id = c.StarTransaction();
        auto cds = c.CreateCommand()->GetClientDataSet(upWhereKeyOnly);
        // Opened empty by a key that matches nothing, as a new record is.
        cds->SetCommandText("SELECT * FROM BENCH WHERE ID = :KEYVALUE");
        // Keys start at 1, so 0 finds no row.
        cds->Params().ParamByName("KEYVALUE").SetAsInteger(0);
        cds->Open();
        // The fields are looked up once per batch and then follow the current record, which keeps
        // the look-up by name out of the row loop.
        TField& fId = cds->FieldByName("ID");
        TField& fNome = cds->FieldByName("NOME");
        TField& fValor = cds->FieldByName("VALOR");
        TField& fData = cds->FieldByName("DATA");
        for (int r = 0; r < kRows; ++r) {
            cds->Append();
            fId.SetAsInteger(b.next++);
            fNome.SetAsString("Produto de teste");
            fValor.SetAsCurrency(Currency(12.34));
            fData.SetAsDateTime(EncodeDate(2024, 1, 1));
            cds->Post();
        }
        // Until this call the posted rows exist only in the dataset, so it has to come before the
        // commit.
        cds->ApplyUpdates(0);
        c.Commit(id);
    }
    SetPerRow(state);
}

}  // namespace

BENCHMARK(BM_RawPreparedInsert)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExecuteCommandInsert)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DataSetApplyUpdates)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
