// Copies between mapped records and in-memory datasets, and the utilities that ask the database: server date and time,
// generators.

#include "platform/db/uClientDataSet.h"
#include "platform/db/uSqlConnection.h"

#include "persistence/uDBCommand.h"
#include "persistence/uDBConnection.h"

#include "shell/uFuncoesUteis.h"

#include "tests/persistence/uBaseDataSample.h"
#include "tests/support/core/uTestDatabases.h"

#include <cmath>
#include <ctime>
#include <gtest/gtest.h>

namespace {

// A dataset with the columns of the sample order; IMPRESSO is the one-letter
// text the databases keep Booleans in.
std::unique_ptr<TClientDataSet> OrderDataSet(TFieldType nomeType = ftString)
{
    // The dataset comes back open but empty and in no edit state, so each test must call Append
    // itself before writing. nomeType changes only the type of NOMCLIE; passing ftInteger makes a
    // column that refuses a text name, which is how a failing write is provoked.
    auto cds = std::make_unique<TClientDataSet>();
    TFieldDefs& d = cds->FieldDefs();
    d.Add("NPEDIDO", ftInteger);
    d.Add("NRCOMANDA", ftInteger);
    d.Add("PROTOCOLO", ftLargeint);
    d.Add("NOMCLIE", nomeType, 40);
    d.Add("DTPEDIDO", ftDate);
    d.Add("HRPEDIDO", ftTime);
    d.Add("DHENVIO", ftDateTime);
    d.Add("VALTOTAL", ftFloat);
    d.Add("C2_DESCONTO", ftFloat);
    d.Add("IMPRESSO", ftString, 1);
    d.Add("XML", ftBlob);
    d.Add("OUTRA", ftString, 10);  // no property maps to it
    cds->CreateDataSet();
    return cds;
}

// --------------------------------------------------------- PropertyToCDS

TEST(PropertyToCDSTest, NeedsARecordBeingEditedOrInserted)
{
    // The dataset is open, but neither Append nor Edit was called, so the call must raise before
    // it writes. FAIL() returns from the test rather than throwing, so the catch sees only what
    // PropertyToCDS raised.
    auto cds = OrderDataSet();
    TPedidoAmostra p;
    try {
        PropertyToCDS(*cds, p);
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Para usar a função PropertyToCDS o ClientDataSet de estar com state em Insert ou Edit");
    }
}

TEST(PropertyToCDSTest, WritesMappedPropertiesWithBooleansAsLettersAndZerosAsNull)
{
    auto cds = OrderDataSet();
    TPedidoAmostra p;
    p.NPEDIDO = 12;
    p.DHENVIO = EncodeDateTime(2026, 3, 3, 9, 0, 0, 0);
    p.IMPRESSO = true;
    // The explicit length of 8 keeps the zero byte in the middle: 3 characters, the zero, then 4
    // more. Built from the literal alone, the string would end after "<a>" and the binary
    // comparison below would prove nothing.
    p.XML = std::string("<a>\0</a>", 8);
    cds->Append();
    // Filled before the call, so that finding it unchanged afterwards shows that columns without a
    // property are left alone rather than cleared.
    cds->FieldByName("OUTRA").SetAsString("fica");
    PropertyToCDS(*cds, p);
    cds->Post();

    EXPECT_EQ(cds->FieldByName("NPEDIDO").AsInteger(), 12);
    EXPECT_EQ(cds->FieldByName("IMPRESSO").AsString(), "S");
    EXPECT_EQ(cds->FieldByName("XML").AsBytes(), p.XML);
    EXPECT_EQ(cds->FieldByName("OUTRA").AsString(), "fica");
    // Null_IF_Zero: zero, empty text and the empty date go as null ...
    for (const char* f : {"NRCOMANDA", "PROTOCOLO", "NOMCLIE", "DTPEDIDO", "C2_DESCONTO"})
        EXPECT_TRUE(cds->FieldByName(f).IsNull()) << f;
    // ... a time of day is a real value even at midnight; without the
    // attribute zeros are written as they are.
    EXPECT_FALSE(cds->FieldByName("HRPEDIDO").IsNull());
    EXPECT_FALSE(cds->FieldByName("VALTOTAL").IsNull());
    EXPECT_EQ(cds->FieldByName("VALTOTAL").AsFloat(), 0);

    // The second pass rewrites the same record. Columns that went in as null now take real values,
    // and IMPRESSO turns from "S" to "N": false is stored as a letter and is not treated as a zero
    // that becomes null. C2_DESCONTO is filled from ValorDesconto, so the mapping goes by the
    // declared column name and not by the property's own.
    cds->Edit();
    p.IMPRESSO = false;
    p.NRCOMANDA = 5;
    p.NOMCLIE = "Ana";
    p.ValorDesconto = 1.25;
    PropertyToCDS(*cds, p);
    cds->Post();
    EXPECT_EQ(cds->FieldByName("IMPRESSO").AsString(), "N");
    EXPECT_EQ(cds->FieldByName("NRCOMANDA").AsInteger(), 5);
    EXPECT_EQ(cds->FieldByName("NOMCLIE").AsString(), "Ana");
    EXPECT_DOUBLE_EQ(cds->FieldByName("C2_DESCONTO").AsFloat(), 1.25);
}

TEST(PropertyToCDSTest, SkipsReadOnlyColumns)
{
    // TOTAL holds 7 in the record and 99 in the object. Keeping 7 while ITEM_ID takes its 3 shows
    // that only the read-only column was passed over, not the whole record.
    TClientDataSet cds;
    cds.FieldDefs().Add("ITEM_ID", ftInteger);
    cds.FieldDefs().Add("TOTAL", ftFloat);
    cds.CreateDataSet();
    TItemAmostra item;
    item.ITEM_ID = 3;
    item.TOTAL = 99;
    cds.Append();
    cds.FieldByName("TOTAL").SetAsFloat(7);
    PropertyToCDS(cds, item);
    EXPECT_EQ(cds.FieldByName("ITEM_ID").AsInteger(), 3);
    EXPECT_EQ(cds.FieldByName("TOTAL").AsFloat(), 7);
}

TEST(PropertyToCDSTest, AFailingWriteNamesTheField)
{
    auto cds = OrderDataSet(ftInteger);  // NOMCLIE cannot take a name here
    TPedidoAmostra p;
    p.NOMCLIE = "José";
    cds->Append();
    try {
        PropertyToCDS(*cds, p);
        FAIL() << "no error";
    } catch (const Exception& e) {
        // rfind with position 0 can match only at the start, so this is a "begins with" check. The
        // size check after it demands further text behind the carriage return, so the message must
        // hold more than the field name.
        EXPECT_EQ(e.Message().rfind("Erro no campo NOMCLIE\r", 0), 0u) << e.Message();
        EXPECT_GT(e.Message().size(), std::string("Erro no campo NOMCLIE\r").size());
    }
}

// --------------------------------------------------------- CDSToProperty

TEST(CDSToPropertyTest, ReadsTheRowByTheColumnTypes)
{
    auto cds = OrderDataSet();
    cds->Append();
    cds->FieldByName("NPEDIDO").SetAsInteger(8);
    // Too large for 32 bits, so a read through a plain integer would lose digits.
    cds->FieldByName("PROTOCOLO").SetAsLargeInt(135260000012345);
    cds->FieldByName("NOMCLIE").SetAsString("Ação");
    cds->FieldByName("DTPEDIDO").SetAsDateTime(EncodeDate(2026, 3, 3));
    cds->FieldByName("HRPEDIDO").SetAsDateTime(EncodeTime(10, 20, 30, 0));
    cds->FieldByName("VALTOTAL").SetAsFloat(2.5);
    cds->FieldByName("C2_DESCONTO").SetAsFloat(0.5);
    cds->FieldByName("XML").SetAsBytes(std::string("x\0y", 3));
    cds->Post();

    TPedidoAmostra p;
    // NRCOMANDA starts at 77 so that the 0 expected later can come only from the call: a null
    // column overwrites the property instead of being skipped. Rascunho has no column here and
    // must keep its text.
    p.NRCOMANDA = 77;  // null column: read as 0
    p.Rascunho = "fica";
    CDSToProperty(*cds, p);
    EXPECT_EQ(p.NPEDIDO, 8);
    EXPECT_EQ(p.NRCOMANDA, 0);
    EXPECT_EQ(p.PROTOCOLO, 135260000012345);
    EXPECT_EQ(p.NOMCLIE, "Ação");
    EXPECT_EQ(p.DTPEDIDO, EncodeDate(2026, 3, 3));
    // Times are fractions of a day: 10:20:30 is 37230 / 86400, about 0.4309. The tolerance of 1e-9
    // day is under a tenth of a millisecond and only absorbs rounding.
    EXPECT_NEAR(p.HRPEDIDO, EncodeTime(10, 20, 30, 0), 1e-9);
    EXPECT_DOUBLE_EQ(p.VALTOTAL, 2.5);
    EXPECT_DOUBLE_EQ(p.ValorDesconto, 0.5);
    EXPECT_EQ(p.XML, std::string("x\0y", 3));
    EXPECT_EQ(p.Rascunho, "fica");
}

TEST(CDSToPropertyTest, BooleanIsTrueExactlyForS)
{
    struct Case {
        const char* text;
        bool isNull;
        bool expected;
    };
    // Lower-case "s" counts as false, so the comparison is exact. In the last row the column is
    // never written and stays null; its empty text serves only the failure message.
    const Case cases[] = {
        {"S", false, true}, {"N", false, false}, {"s", false, false}, {"T", false, false}, {"", true, false}};
    for (const Case& k : cases) {
        auto cds = OrderDataSet();
        cds->Append();
        if (!k.isNull) cds->FieldByName("IMPRESSO").SetAsString(k.text);
        cds->Post();
        TPedidoAmostra p;
        // Starts at the opposite of the expected value, so a call that left the property untouched
        // would fail in every case.
        p.IMPRESSO = !k.expected;
        CDSToProperty(*cds, p);
        EXPECT_EQ(p.IMPRESSO, k.expected) << k.text;
    }
}

TEST(CDSToPropertyTest, LoadsReadOnlyColumns)
{
    // The counterpart of SkipsReadOnlyColumns: the read-only mark on TOTAL blocks only the way
    // from object to dataset, and loading still fills the property.
    TClientDataSet cds;
    cds.FieldDefs().Add("ITEM_ID", ftInteger);
    cds.FieldDefs().Add("TOTAL", ftFloat);
    cds.CreateDataSet();
    cds.Append();
    cds.FieldByName("ITEM_ID").SetAsInteger(4);
    cds.FieldByName("TOTAL").SetAsFloat(10.5);
    cds.Post();
    TItemAmostra item;
    CDSToProperty(cds, item);
    EXPECT_EQ(item.ITEM_ID, 4);
    EXPECT_DOUBLE_EQ(item.TOTAL, 10.5);
}

// ------------------------------------------------------ server date, time

class TServerQueriesTest : public testing::Test {
protected:
    void SetUp() override
    {
        Conn = &Db.Local();
        Utils.setConexao(Conn);
    }
    // Clears the fixed clock even when a test has failed, so later tests in the same process do
    // not go on living in 2001.
    void TearDown() override { SetPlatformClock(std::nullopt); }

    // Today by the machine's own clock, as a day count (UTC and local may
    // differ by a day around midnight).
    static double RealToday() { return std::floor(double(std::time(nullptr)) / 86400.0) + 25569.0; }

    // Declared before Utils and therefore destroyed after it, so the connection handed to
    // setConexao outlives the object using it.
    TTestDatabases Db;
    TDBConnection* Conn = nullptr;
    TFuncoesUteis Utils;
};

TEST_F(TServerQueriesTest, DateAndTimeComeFromTheServerNotTheTerminalClock)
{
    // With the terminal clock fixed in 2001, any value taken from it would be thousands of days
    // away from RealToday, far beyond the one-day tolerance below.
    SetPlatformClock(EncodeDateTime(2001, 1, 1, 8, 0, 0, 0));
    const TDateTime dataHora = Utils.getDataHoraServidor();
    const TDateTime data = Utils.getDataServidor();
    const TDateTime hora = Utils.getHoraServidor();
    EXPECT_NEAR(DateOf(dataHora), RealToday(), 1.0);
    EXPECT_NEAR(data, RealToday(), 1.0);
    EXPECT_EQ(data, std::floor(data));  // a date without time
    EXPECT_GE(hora, 0.0);
    EXPECT_LT(hora, 1.0);  // a time without date
    // The two values come from separate calls, so a few seconds may pass between them. If midnight
    // falls in between, say 23:59:59 and 00:00:01, the difference is 1 - 2/86400, about 0.99998,
    // which the second half of the condition accepts.
    const double diff = std::fabs(hora - TimeOf(dataHora));
    EXPECT_TRUE(diff < 5.0 / 86400 || diff > 1 - 5.0 / 86400) << diff;  // same moment, midnight aside
    EXPECT_NE(DateOf(dataHora), DateOf(Now()));                         // the terminal says 2001
}

TEST_F(TServerQueriesTest, GeneratorGivesItsNextValues)
{
    auto cmd = Conn->CreateCommand();
    cmd->SetCommandText("CREATE GENERATOR GEN_PEDIDO");
    cmd->ExecuteCommand();
    EXPECT_EQ(Utils.RetornaGenerator("GEN_PEDIDO"), 1);
    // The lower-case name reaches the same generator, hence 2 and not a fresh 1.
    EXPECT_EQ(Utils.RetornaGenerator("gen_pedido"), 2);
    // Beyond the 32-bit range, so the next value comes back whole only if it is carried in 64 bits
    // all the way.
    cmd->SetCommandText("SET GENERATOR GEN_PEDIDO TO 5000000000");
    cmd->ExecuteCommand();
    EXPECT_EQ(Utils.RetornaGenerator("GEN_PEDIDO"), 5000000001);
    // This name is well formed, so the error comes from the generator being absent and not from
    // the check on names.
    EXPECT_THROW(Utils.RetornaGenerator("GEN_NAO_EXISTE"), Exception);
}

TEST_F(TServerQueriesTest, GeneratorNameMustBeAPlainIdentifier)
{
    auto cmd = Conn->CreateCommand();
    cmd->SetCommandText("CREATE GENERATOR GEN_PEDIDO");
    cmd->ExecuteCommand();
    // Each entry breaks the rule in its own way: empty, extra SQL after the name, a leading digit,
    // a space, a semicolon, quotes, a non-ASCII letter, a leading underscore.
    const char* names[] = {"",
                           "GEN_PEDIDO, 100) AS VLR FROM RDB$DATABASE --",
                           "1GEN",
                           "GEN PEDIDO",
                           "GEN_PEDIDO;",
                           "\"GEN_PEDIDO\"",
                           "GEN_PEDIDÇ",
                           "_GEN"};
    for (const char* n : names) {
        try {
            Utils.RetornaGenerator(n);
            // ADD_FAILURE records the failure without leaving the test, so the remaining names are
            // still tried.
            ADD_FAILURE() << "accepted " << n;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), std::string("Nome de generator inválido: ") + n);
        }
    }
    EXPECT_EQ(Utils.RetornaGenerator("GEN_PEDIDO"), 1);  // none of them reached the server
    // Digits and the dollar sign are accepted after the first letter, so the check must not be
    // narrowed to letters and underscores.
    cmd->SetCommandText("CREATE GENERATOR GEN$PED2");
    cmd->ExecuteCommand();
    EXPECT_EQ(Utils.RetornaGenerator("GEN$PED2"), 1);
}

TEST(TFuncoesUteisDBTest, WithoutConnectionTheQueriesRaise)
{
    // No setConexao call here. GEN_X is a valid name, so its error is due to the lack of a
    // connection too.
    TFuncoesUteis u;
    EXPECT_THROW(u.getDataHoraServidor(), Exception);
    EXPECT_THROW(u.getDataServidor(), Exception);
    EXPECT_THROW(u.getHoraServidor(), Exception);
    EXPECT_THROW(u.RetornaGenerator("GEN_X"), Exception);
}

}  // namespace
