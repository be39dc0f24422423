// In-memory datasets fed by providers on real embedded databases: typed
// fields, editing, ApplyUpdates in each update mode and its failures, and the
// 8-bit code page at the database boundary.

#include "platform/db/uClientDataSet.h"
#include "platform/db/uSqlScript.h"
#include "platform/uSysUtils.h"

#include "persistence/uDBCommand.h"
#include "persistence/uDBConnection.h"

#include "tests/support/core/uTestDatabases.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

// Runs client datasets against a database made for the test: rows are loaded through a provider,
// edited in memory and written back by ApplyUpdates. Edits go into a change log when posted, and
// the database sees nothing until ApplyUpdates runs, in its own transaction or in the caller's.
// Open gives a loaded dataset in a chosen update mode, while Peek reads the result through a
// second connection, so what it returns has been committed. The later tests leave the fixture and
// cover the script splitter and the test databases themselves.
class ClientDataSetTest : public ::testing::Test {
protected:
    // Runs before each test, on databases that belong to that test's own fixture object. Row 1 is
    // full, row 2 is null outside its key and row 3 lacks just the memo, so the tests can choose
    // the mix of nulls they need.
    void SetUp() override
    {
        TTestDatabases::Exec(conn(), "CREATE TABLE VENDA (VenTP_ID INTEGER NOT NULL PRIMARY KEY, DESCRICAO VARCHAR(10),"
                                     " VALOR NUMERIC(15,2), OBS BLOB SUB_TYPE TEXT, DATA DATE);"
                                     "INSERT INTO VENDA VALUES (1, 'um', 1.50, 'obs um', '2024-01-02');"
                                     "INSERT INTO VENDA VALUES (2, NULL, NULL, NULL, NULL);"
                                     "INSERT INTO VENDA VALUES (3, 'tres', 3.00, NULL, '2024-03-04');");
    }

    TDBConnection& conn() { return db.Local(); }

    // The update mode goes in when the dataset is created, before the text is set and the rows are
    // loaded. The caller owns the dataset, which stands on the first row after opening.
    std::unique_ptr<TClientDataSet> Open(const std::string& sql, TUpdateMode mode = upWhereAll)
    {
        auto cds = conn().CreateCommand()->GetClientDataSet(mode);
        cds->SetCommandText(sql);
        cds->Open();
        return cds;
    }
    // What a second attachment reads (committed state only).
    std::string Peek(const std::string& sql)
    {
        // A new connection on purpose: read through conn(), changes not yet committed would show
        // up as well.
        auto other = db.NewConnection(TTestDatabases::dbLocal);
        auto cmd = other->CreateCommand();
        cmd->SetCommandText(sql);
        TClientDataSet cds;
        cds.SetData(cmd->ExecuteReader());
        std::string out;
        // Rows are joined with "|" and fields with ",". Decimals use a comma too, so 1.5 shows as
        // "1,5" and looks like two fields in the expected texts. A null is written as "null" to
        // differ from empty text.
        for (cds.First(); !cds.Eof(); cds.Next()) {
            if (!out.empty()) out += "|";
            for (int i = 0; i < cds.FieldCount(); ++i)
                out += (i ? "," : "") + (cds.Fields(i).IsNull() ? std::string("null") : cds.Fields(i).AsString());
        }
        other->Close();
        return out;
    }

    // Created and destroyed with the fixture. Datasets and connections made in a test are local to
    // it and so go away before the databases do.
    TTestDatabases db;
};

TEST_F(ClientDataSetTest, FieldsCarryTypesSizesKeysAndMixedCaseNames)
{
    auto cds = Open("select * from VENDA order by VenTP_ID", upWhereKeyOnly);
    ASSERT_EQ(cds->FieldCount(), 5);
    TField& id = cds->FieldByName("VenTP_ID");  // the server folded the name; lookups ignore case
    EXPECT_EQ(id.FieldName(), "VENTP_ID");
    EXPECT_EQ(id.DataType(), ftInteger);
    // The key flag comes from the table's primary key, and upWhereKeyOnly needs it to find the row
    // again.
    EXPECT_TRUE(id.ProviderFlags() & pfInKey);
    EXPECT_FALSE(cds->FieldByName("VALOR").ProviderFlags() & pfInKey);
    EXPECT_EQ(cds->FieldByName("DESCRICAO").DataType(), ftString);
    EXPECT_EQ(cds->FieldByName("DESCRICAO").Size(), 10);
    EXPECT_EQ(cds->FieldByName("VALOR").DataType(), ftFMTBcd);
    EXPECT_EQ(cds->FieldByName("OBS").DataType(), ftMemo);
    EXPECT_EQ(cds->FieldByName("DATA").DataType(), ftDate);
    // The two lookups differ on a missing field: FindField returns null, FieldByName raises.
    EXPECT_EQ(cds->FindField("NADA"), nullptr);
    try {
        cds->FieldByName("NADA");
        // Reached when nothing was raised. Without it, the test would pass silently in that case.
        ADD_FAILURE();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), "Field 'NADA' not found");
    }

    EXPECT_EQ(cds->RecordCount(), 3);
    EXPECT_EQ(cds->FieldByName("VALOR").AsCurrency(), Currency(1.5));
    // Text conversion uses a decimal comma and drops the trailing zero of the stored 1.50.
    EXPECT_EQ(cds->FieldByName("VALOR").AsString(), "1,5");
    EXPECT_EQ(cds->FieldByName("DATA").AsDateTime(), EncodeDate(2024, 1, 2));
    EXPECT_EQ(cds->FieldByName("OBS").AsString(), "obs um");
    cds->Next();
    // Nulls read as empty text, 0 and the empty date.
    EXPECT_TRUE(cds->FieldByName("DESCRICAO").IsNull());
    EXPECT_EQ(cds->FieldByName("DESCRICAO").AsString(), "");
    EXPECT_EQ(cds->FieldByName("VALOR").AsFloat(), 0.0);
    EXPECT_EQ(cds->FieldByName("DATA").AsDateTime(), 0.0);
}

TEST_F(ClientDataSetTest, CursorLocateAndEditingStates)
{
    auto cds = Open("select VenTP_ID, DESCRICAO from VENDA order by VenTP_ID");
    std::string seen;
    for (cds->First(); !cds->Eof(); cds->Next()) seen += cds->FieldByName("VenTP_ID").AsString();
    EXPECT_EQ(seen, "123");
    EXPECT_TRUE(cds->Locate("DESCRICAO", Variant("TRES"), loCaseInsensitive));
    EXPECT_EQ(cds->RecNo(), 3);
    // With loPartialKey the value need only begin the field, so "u" finds "um" in row 1.
    EXPECT_TRUE(cds->Locate("DESCRICAO", Variant("u"), loPartialKey));
    EXPECT_EQ(cds->FieldByName("VenTP_ID").AsInteger(), 1);
    // A failed search must leave the cursor where it was: the edits below count on still standing
    // on row 1.
    EXPECT_FALSE(cds->Locate("VenTP_ID", Variant(9)));

    try {
        cds->FieldByName("DESCRICAO").SetAsString("x");
        ADD_FAILURE();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), "Dataset not in edit or insert mode");
    }
    cds->Edit();
    EXPECT_EQ(cds->State(), dsEdit);
    cds->FieldByName("DESCRICAO").SetAsString("mudou");
    // Cancel drops an edit that was not posted, so the change log stays empty.
    cds->Cancel();
    EXPECT_EQ(cds->FieldByName("DESCRICAO").AsString(), "um");
    EXPECT_EQ(cds->ChangeCount(), 0);

    cds->Edit();
    cds->FieldByName("DESCRICAO").SetAsString("mudou");
    cds->Next();  // moving posts
    EXPECT_EQ(cds->State(), dsBrowse);
    EXPECT_EQ(cds->ChangeCount(), 1);
    cds->First();
    EXPECT_EQ(cds->FieldByName("DESCRICAO").AsString(), "mudou");
    // After posting, the field shows the new text while OldValue keeps the loaded one. Update
    // modes that compare more than the key depend on those originals.
    EXPECT_EQ(cds->FieldByName("DESCRICAO").OldValue().AsString(), "um");
    // Undoes changes already posted, which Cancel at this point could not do.
    cds->CancelUpdates();
    EXPECT_EQ(cds->FieldByName("DESCRICAO").AsString(), "um");
}

// The three kinds of change in one ApplyUpdates, for each update mode.
class ApplyUpdatesModes : public ClientDataSetTest, public ::testing::WithParamInterface<TUpdateMode> {};

TEST_P(ApplyUpdatesModes, InsertUpdateDeleteReachTheDatabase)
{
    auto cds = Open("select * from VENDA order by VenTP_ID", GetParam());
    // Row 2 holds nulls: upWhereAll must compare them with IS NULL. Row 1
    // holds a BLOB, which no WHERE compares.
    ASSERT_TRUE(cds->Locate("VenTP_ID", Variant(2)));
    cds->Edit();
    cds->FieldByName("DESCRICAO").SetAsString("dois");
    cds->FieldByName("VALOR").SetAsFloat(2.25);
    cds->Post();
    ASSERT_TRUE(cds->Locate("VenTP_ID", Variant(1)));
    cds->Edit();
    cds->FieldByName("DATA").SetAsDateTime(EncodeDate(2025, 12, 31));
    cds->Post();
    ASSERT_TRUE(cds->Locate("VenTP_ID", Variant(3)));
    cds->Delete();
    cds->Append();
    cds->FieldByName("VenTP_ID").SetAsInteger(4);
    cds->FieldByName("DESCRICAO").SetAsString("quatro");
    // The line break has to reach the memo unchanged; the expected text below contains the same CR
    // LF.
    cds->FieldByName("OBS").SetAsString("linha 1\r\nlinha 2");
    cds->Post();
    // Two edited rows, one deleted and one appended.
    EXPECT_EQ(cds->ChangeCount(), 4);

    // Returns the number of errors, 0 here, and empties the change log once the rows are written.
    EXPECT_EQ(cds->ApplyUpdates(0), 0);
    EXPECT_EQ(cds->ChangeCount(), 0);
    // Row 3 is gone and row 4 has nulls where nothing was set. "2,dois,2,25" is id 2, the text and
    // 2.25.
    EXPECT_EQ(Peek("select VenTP_ID, DESCRICAO, VALOR, OBS, DATA from VENDA order by 1"),
              "1,um,1,5,obs um,31/12/2025|2,dois,2,25,null,null|4,quatro,null,linha 1\r\nlinha 2,null");
}

INSTANTIATE_TEST_SUITE_P(Modes, ApplyUpdatesModes, ::testing::Values(upWhereAll, upWhereKeyOnly, upWhereChanged));

TEST_F(ClientDataSetTest, ARowChangedByAnotherUserIsNotFound)
{
    // What each mode compares decides the result. upWhereAll includes VALOR, which the other user
    // changed from 1.5 to 9, so no row matches. upWhereChanged compares the key and DESCRICAO,
    // upWhereKeyOnly the key alone, and both still find the row.
    struct Case {
        TUpdateMode mode;
        bool fails;
    } cases[] = {{upWhereAll, true}, {upWhereChanged, false}, {upWhereKeyOnly, false}};
    for (const auto& k : cases) {
        // Puts row 1 back to its first state, since the modes that succeed leave "meu" and 9
        // behind.
        TTestDatabases::Exec(conn(), "update VENDA set DESCRICAO = 'um', VALOR = 1.5 where VenTP_ID = 1");
        auto cds = Open("select * from VENDA where VenTP_ID = 1", k.mode);
        // Someone else changes the price meanwhile.
        auto other = db.NewConnection(TTestDatabases::dbLocal);
        TTestDatabases::Exec(*other, "update VENDA set VALOR = 9 where VenTP_ID = 1");
        other->Close();

        cds->Edit();
        cds->FieldByName("DESCRICAO").SetAsString("meu");
        cds->Post();
        if (k.fails) {
            try {
                cds->ApplyUpdates(0);
                ADD_FAILURE() << "mode " << k.mode;
            } catch (const Exception& e) {
                EXPECT_EQ(e.Message(), "Record not found or changed by another user");
            }
            EXPECT_EQ(cds->ChangeCount(), 1) << "the change log stays for another try";
            EXPECT_EQ(Peek("select DESCRICAO, VALOR from VENDA where VenTP_ID = 1"), "um,9");
        } else {
            cds->ApplyUpdates(0);
            // The other user's 9 survives because the update writes the changed column and not the
            // whole row.
            EXPECT_EQ(Peek("select DESCRICAO, VALOR from VENDA where VenTP_ID = 1"), "meu,9") << k.mode;
        }
    }
    // A deleted row that is gone already fails the same way.
    auto cds = Open("select * from VENDA where VenTP_ID = 3", upWhereKeyOnly);
    // The row is deleted after the dataset has loaded it, so the dataset's own delete finds
    // nothing to remove.
    TTestDatabases::Exec(conn(), "delete from VENDA where VenTP_ID = 3");
    cds->Delete();
    EXPECT_THROW(cds->ApplyUpdates(0), Exception);
}

TEST_F(ClientDataSetTest, TheFirstFailingRowStopsAndNothingIsWrittenWithoutACallerTransaction)
{
    auto cds = Open("select * from VENDA", upWhereKeyOnly);
    // The good row comes first on purpose: it is sent before the failing one, so the check below
    // proves that it was rolled back and not merely skipped.
    cds->Append();
    cds->FieldByName("VenTP_ID").SetAsInteger(10);
    cds->Post();
    cds->Append();
    cds->FieldByName("VenTP_ID").SetAsInteger(1);  // key taken
    cds->Post();
    try {
        cds->ApplyUpdates(0);
        ADD_FAILURE();
    } catch (const EDatabaseError& e) {
        // The server's own text has to come through; the word PRIMARY in it points to the key that
        // was violated.
        EXPECT_NE(e.Message().find("PRIMARY"), std::string::npos) << "the server's message: " << e.Message();
    }
    EXPECT_EQ(Peek("select count(*) from VENDA where VenTP_ID = 10"), "0");
    // After a failure no transaction may stay open, or later work on the connection would run
    // inside it.
    EXPECT_EQ(conn().getConnection()->OpenTransactionCount(), 0);
}

TEST_F(ClientDataSetTest, ApplyUpdatesRunsInTheCallersTransaction)
{
    // The id identifies this transaction and has to be passed to Rollback or to whatever ends it.
    int id = conn().StarTransaction();
    auto cds = Open("select * from VENDA where VenTP_ID = 1", upWhereKeyOnly);
    cds->Edit();
    cds->FieldByName("DESCRICAO").SetAsString("na trans");
    cds->Post();
    // With a transaction already open, ApplyUpdates joins it and leaves the commit to the caller.
    cds->ApplyUpdates(0);
    EXPECT_EQ(Peek("select DESCRICAO from VENDA where VenTP_ID = 1"), "um") << "not committed yet";
    // Seen inside the caller's transaction, as the next load of a record there needs.
    auto again = Open("select DESCRICAO from VENDA where VenTP_ID = 1");
    EXPECT_EQ(again->FieldByName("DESCRICAO").AsString(), "na trans");
    // Undoes the applied update too, which shows that ApplyUpdates did not commit on its own.
    conn().Rollback(id);
    EXPECT_EQ(Peek("select DESCRICAO from VENDA where VenTP_ID = 1"), "um");
}

TEST_F(ClientDataSetTest, ValuesThatDoNotFitRaiseAndLeaveTheDatabaseUnchanged)
{
    TTestDatabases::Exec(conn(), "CREATE TABLE NUMS (ID INTEGER NOT NULL PRIMARY KEY, Q SMALLINT, V NUMERIC(5,2))");
    // Each value is too large for its column. 5000000000 exceeds a 32-bit integer and 70000
    // exceeds a SMALLINT, whose limit is 32767. NUMERIC(5,2) is held as a 32-bit integer scaled by
    // 100, so 30000000.00 would need 3000000000, above 2147483647.
    struct Case {
        const char* field;
        Variant value;
    } cases[] = {
        {"ID", Variant(int64_t(5000000000LL))},
        {"Q", Variant(70000)},
        {"V", Variant(30000000.0)},
    };
    for (const auto& k : cases) {
        auto cds = Open("select * from NUMS", upWhereKeyOnly);
        cds->Append();
        cds->FieldByName("ID").SetAsInteger(1);
        // Set after the id, so in the first case it replaces the 1 just written.
        cds->FieldByName(k.field).SetValue(k.value);
        // The dataset accepts the value; the overflow is raised by ApplyUpdates, not here.
        cds->Post();
        try {
            cds->ApplyUpdates(0);
            ADD_FAILURE() << k.field;
        } catch (const EDatabaseError& e) {
            EXPECT_NE(e.Message().find("overflow"), std::string::npos) << k.field << ": " << e.Message();
        }
        EXPECT_EQ(Peek("select count(*) from NUMS"), "0");
    }
    // A date text that is no date is refused by the field itself.
    auto cds = Open("select * from VENDA where VenTP_ID = 1");
    cds->Edit();
    // Dates are checked on assignment, unlike the numbers above, so this error comes without
    // ApplyUpdates.
    EXPECT_THROW(cds->FieldByName("DATA").SetAsString("31/02/2024"), EConvertError);
    cds->Cancel();
    // The connection is still usable.
    EXPECT_EQ(Peek("select count(*) from VENDA"), "3");
}

TEST_F(ClientDataSetTest, TextCrossesTheBoundaryInTheDatabasesCodePage)
{
    TTestDatabases::Exec(conn(), "CREATE TABLE TEXTOS (ID INTEGER NOT NULL PRIMARY KEY,"
                                 " CURTO VARCHAR(3) CHARACTER SET NONE, LIVRE VARCHAR(20) CHARACTER SET NONE,"
                                 " WIN VARCHAR(20), FIXO CHAR(4), MEMO BLOB SUB_TYPE TEXT CHARACTER SET NONE,"
                                 " BIN BLOB SUB_TYPE BINARY)");
    // The length is needed because the first byte is zero. C3 A7 would be one letter in UTF-8 and
    // FF is not valid there, so a text conversion would alter these bytes.
    const std::string bytes("\x00\xC3\xA7\xFF", 4);  // raw, never converted
    auto cds = Open("select * from TEXTOS", upWhereAll);
    cds->Append();
    cds->FieldByName("ID").SetAsInteger(1);
    cds->FieldByName("CURTO").SetAsString("Ação");  // cut to 3 characters, not 3 bytes
    cds->FieldByName("LIVRE").SetAsString("Ação");
    cds->FieldByName("WIN").SetAsString("Ação €");
    // Three characters in a CHAR(4): one space of padding is expected when it is read back.
    cds->FieldByName("FIXO").SetAsString("Açã");
    cds->FieldByName("MEMO").SetAsString("Observação");
    cds->FieldByName("BIN").SetAsBytes(bytes);
    cds->Post();
    // The cut is already visible in the dataset, before anything is sent.
    EXPECT_EQ(cds->FieldByName("CURTO").AsString(), "Açã");
    // After this the stored lengths are counted in bytes. "Ação" must take 4, where UTF-8 would
    // need 6, and "Ação €" must take 6, so the euro sign has to fit in one byte too.
    cds->ApplyUpdates(0);

    // Stored as one byte per character, as the 8-bit programs expect.
    EXPECT_EQ(Peek("select octet_length(CURTO), octet_length(LIVRE), octet_length(WIN), octet_length(MEMO),"
                   " octet_length(BIN) from TEXTOS"),
              "3,4,6,10,4");
    auto back = Open("select * from TEXTOS", upWhereAll);
    EXPECT_EQ(back->FieldByName("CURTO").AsString(), "Açã");
    EXPECT_EQ(back->FieldByName("LIVRE").AsString(), "Ação");
    EXPECT_EQ(back->FieldByName("WIN").AsString(), "Ação €");
    EXPECT_EQ(back->FieldByName("FIXO").AsString(), "Açã ") << "CHAR keeps its padding";
    EXPECT_EQ(back->FieldByName("MEMO").AsString(), "Observação");
    EXPECT_EQ(back->FieldByName("BIN").AsBytes(), bytes);

    // The 8-bit text is found by a parameter and by a literal alike, and an
    // upWhereAll update matches the converted originals.
    auto cmd = conn().CreateCommand();
    // WIN is compared with a literal inside the statement and LIVRE with a parameter, so both ways
    // into the database must convert the text alike for the row to be found.
    cmd->SetCommandText("select ID from TEXTOS where LIVRE = :L and WIN = 'Ação €'");
    cmd->Params().ParamByName("L").SetAsString("Ação");
    TClientDataSet found;
    found.SetData(cmd->ExecuteReader());
    EXPECT_EQ(found.RecordCount(), 1);
    back->Edit();
    back->FieldByName("LIVRE").SetAsString("Não");
    back->Post();
    back->ApplyUpdates(0);
    EXPECT_EQ(Peek("select LIVRE from TEXTOS"), "Não");
}

TEST_F(ClientDataSetTest, TypedValuesRoundTrip)
{
    TTestDatabases::Exec(conn(),
                         "CREATE TABLE TIPOS (ID BIGINT NOT NULL PRIMARY KEY, S SMALLINT, I INTEGER,"
                         " D DOUBLE PRECISION, N NUMERIC(15,4), P NUMERIC(18,6), DT DATE, TM TIME, TS TIMESTAMP,"
                         " B BOOLEAN)");
    // Has milliseconds, so a loss of precision in the time columns can be seen.
    const TDateTime ts = EncodeDateTime(2026, 12, 15, 23, 59, 58, 123);
    auto cds = Open("select * from TIPOS", upWhereAll);
    cds->Append();
    cds->FieldByName("ID").SetAsLargeInt(9000000000LL);
    // Text is converted to the field's type; the value is read back below as the integer -12.
    cds->FieldByName("S").SetAsString("-12");
    cds->FieldByName("I").SetAsInteger(2147483647);
    cds->FieldByName("D").SetAsFloat(1.0 / 3);
    cds->FieldByName("N").SetAsCurrency(Currency::FromRaw(-123456789));
    // Uses the six decimals of column P, two more than column N has.
    cds->FieldByName("P").SetAsFloat(1234.567891);
    cds->FieldByName("DT").SetAsDateTime(ts);  // a date field keeps the date only
    cds->FieldByName("TM").SetAsDateTime(ts);  // a time field the time only
    cds->FieldByName("TS").SetAsDateTime(ts);
    cds->FieldByName("B").SetAsBoolean(true);
    cds->Post();
    cds->ApplyUpdates(0);

    auto back = Open("select * from TIPOS", upWhereAll);
    EXPECT_EQ(back->FieldByName("ID").AsLargeInt(), 9000000000LL);
    EXPECT_EQ(back->FieldByName("S").AsInteger(), -12);
    EXPECT_EQ(back->FieldByName("I").AsInteger(), 2147483647);
    EXPECT_DOUBLE_EQ(back->FieldByName("D").AsFloat(), 1.0 / 3);
    EXPECT_EQ(back->FieldByName("N").AsCurrency(), Currency::FromRaw(-123456789));
    EXPECT_DOUBLE_EQ(back->FieldByName("P").AsFloat(), 1234.567891);
    EXPECT_EQ(back->FieldByName("DT").AsDateTime(), EncodeDate(2026, 12, 15));
    // Times are fractions of a day, so they are compared with a tolerance. 1e-9 of a day is under
    // a tenth of a millisecond, which means the 123 ms must have survived.
    EXPECT_NEAR(back->FieldByName("TM").AsDateTime(), TimeOf(ts), 1e-9);
    EXPECT_NEAR(back->FieldByName("TS").AsDateTime(), ts, 1e-9);
    EXPECT_TRUE(back->FieldByName("B").AsBoolean());
    // Every column of the row takes part in upWhereAll: the read-back values
    // must match what the database holds, to the last bit.
    back->Edit();
    // Edits one column; the others go into the WHERE with the values just read. A third in a
    // double or a timestamp that came back slightly changed would make the update miss its row.
    back->FieldByName("S").SetAsInteger(7);
    back->Post();
    back->ApplyUpdates(0);
    EXPECT_EQ(Peek("select S from TIPOS"), "7");
}

TEST_F(ClientDataSetTest, InMemoryDataSetFromFieldDefs)
{
    TClientDataSet cds;
    // No database behind this one: the field definitions take the place of a query and must be
    // added before CreateDataSet, which leaves the dataset open and ready for Append.
    cds.FieldDefs().Add("NOME", ftString, 5);
    cds.FieldDefs().Add("QTD", ftInteger);
    cds.CreateDataSet();
    for (int i = 1; i <= 3; ++i) {
        cds.Append();
        // Longer than the 5 characters defined, so it is cut without an error to "item ", with the
        // space kept.
        cds.FieldByName("NOME").SetAsString("item número " + IntToStr(i));
        cds.FieldByName("QTD").SetAsInteger(i);
        cds.Post();
    }
    EXPECT_EQ(cds.RecordCount(), 3);
    cds.First();
    EXPECT_EQ(cds.FieldByName("NOME").AsString(), "item ");
    // Deleting the first row makes the next one current, hence 2 in QTD.
    cds.Delete();
    EXPECT_EQ(cds.RecordCount(), 2);
    EXPECT_EQ(cds.FieldByName("QTD").AsInteger(), 2);
    EXPECT_THROW(cds.ApplyUpdates(0), EDatabaseError) << "no provider behind it";
    cds.EmptyDataSet();
    EXPECT_TRUE(cds.IsEmpty());
    EXPECT_TRUE(cds.Eof());
}

TEST_F(ClientDataSetTest, ADataModuleOwnsItsChainAndForgetsWhatWasFreedFirst)
{
    // The module owns the three components created with it as owner, so the raw pointers below are
    // not freed by hand, apart from the one deliberate delete.
    auto dm = std::make_unique<TDataModule>();
    auto* cds = new TClientDataSet(dm.get());
    auto* provider = new TDataSetProvider(dm.get());
    TSQLDataSet* ds = conn().CreateDataSet(dm.get());
    // The chain runs from the SQL dataset through the provider to the client dataset; each link
    // must be in place before Open.
    provider->SetDataSet(ds);
    provider->SetUpdateMode(upWhereKeyOnly);
    cds->SetProvider(provider);
    cds->SetCommandText("select * from VENDA where VenTP_ID = :KEYVALUE");
    EXPECT_THROW(cds->Open(), EDatabaseError) << "a provider takes the dataset's text only when allowed";
    provider->SetOptions(poAllowCommandText);
    // The parameter exists because the command text names :KEYVALUE, so the text has to be set
    // first and the value before Open.
    cds->Params().ParamByName("KEYVALUE").SetAsInteger(3);
    cds->Open();
    EXPECT_EQ(cds->FieldByName("DESCRICAO").AsString(), "tres");
    EXPECT_EQ(dm->ComponentCount(), 3);

    delete provider;  // freed before its owner: the module and the dataset let go of it
    EXPECT_EQ(dm->ComponentCount(), 2);
    EXPECT_EQ(cds->Provider(), nullptr);
    // The rows already loaded live in the dataset and stay after the provider has gone.
    EXPECT_EQ(cds->RecordCount(), 1);
    dm.reset();  // frees the dataset and the statement; sanitizers check the rest
}

TEST(SqlScript, SplitsOnTheTerminatorOutsideQuotesCommentsAndBodies)
{
    // Covers the places where a semicolon does not end a statement: comments, quoted text, also
    // with a doubled quote, and a trigger body while SET TERM has made ^ the terminator.
    auto parts = SplitSqlScript("-- header; not a statement\n"
                                "CREATE TABLE A (X VARCHAR(5) DEFAULT ';');\n"
                                "/* block; comment */ INSERT INTO A VALUES ('it''s;');\n"
                                "COMMIT;\n"
                                "SET TERM ^ ;\n"
                                "CREATE TRIGGER T FOR A BEFORE INSERT AS BEGIN NEW.X = 'a;b'; END^\n"
                                "SET TERM ; ^\n"
                                "DELETE FROM A");
    // Four statements remain. COMMIT and both SET TERM lines control the script and are not
    // returned, comments outside statements are dropped, and the last statement counts although no
    // terminator follows it.
    ASSERT_EQ(parts.size(), 4u);
    EXPECT_EQ(parts[0], "CREATE TABLE A (X VARCHAR(5) DEFAULT ';')");
    EXPECT_EQ(parts[1], "INSERT INTO A VALUES ('it''s;')");
    EXPECT_EQ(parts[2], "CREATE TRIGGER T FOR A BEFORE INSERT AS BEGIN NEW.X = 'a;b'; END");
    EXPECT_EQ(parts[3], "DELETE FROM A");
}

TEST(SqlScript, RunsBodiesThatUseTheirOwnVariables)
{
    TTestDatabases db;
    // The body's :X and :T look like statement parameters but belong to the procedure, so they
    // must reach the server as written. DOBRO(21) then returns 42.
    TTestDatabases::Exec(db.Local(), "CREATE TABLE N (V INTEGER);\n"
                                     "SET TERM ^ ;\n"
                                     "CREATE PROCEDURE DOBRO (X INTEGER) RETURNS (Y INTEGER) AS\n"
                                     "DECLARE VARIABLE T INTEGER;\n"
                                     "BEGIN T = :X * 2; Y = :T; SUSPEND; END^\n"
                                     "SET TERM ; ^\n"
                                     "INSERT INTO N SELECT Y FROM DOBRO(21);");
    auto cmd = db.Local().CreateCommand();
    cmd->SetCommandText("select V from N");
    TClientDataSet cds;
    cds.SetData(cmd->ExecuteReader());
    EXPECT_EQ(cds.FieldByName("V").AsInteger(), 42);
}

TEST(TestDatabases, CreateAndDropADatabaseFile)
{
    TTempFolder folder;
    const std::string path = folder.File("ARQ.FDB");
    TTestDatabases::CreateDatabaseFile(path, "archive");
    ASSERT_TRUE(std::filesystem::exists(path));
    TSQLConnectionSettings s;
    s.Database = path;
    s.Password = TTestDatabases::Password();
    TSQLConnection c(s);
    // A new database already has CONFIG_FIELDS, without rows.
    EXPECT_EQ(c.Fetch("select count(*) from CONFIG_FIELDS").Rows.at(0).at(0).AsInteger(), 0);
    EXPECT_THROW(TSQLConnection::CreateDatabase(s), EDatabaseError) << "an existing file is never overwritten";
    // Closes the connection and removes the file, so c must not be used for queries afterwards.
    c.DropDatabase();
    EXPECT_FALSE(c.Connected());
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(TestDatabases, EveryDatabaseHoldsConfigFieldsAndTheDestinationOnlyOnRequest)
{
    TTestDatabases two;
    // Without the true passed to the constructor there is no destination database, and asking for
    // it raises.
    EXPECT_THROW(two.Destination(), Exception);
    TTestDatabases three(true);
    for (TDBConnection* c : {&three.Local(), &three.BackOffice(), &three.Destination()}) {
        auto cmd = c->CreateCommand();
        cmd->SetCommandText("select count(*) as N from CONFIG_FIELDS");
        TClientDataSet cds;
        cds.SetData(cmd->ExecuteReader());
        EXPECT_EQ(cds.FieldByName("N").AsInteger(), 0);
    }
    // The back office and the destination must be separate files, or data written to one would
    // appear in the other.
    EXPECT_NE(three.Path(TTestDatabases::dbBackOffice), three.Path(TTestDatabases::dbDestination));
}

}  // namespace
