// The SQL factory on a real embedded database: loading and saving a parent with its children and a related record, the
// empty-value rules, deleting, lists and the key counter, including two attachments competing for it.

#include "persistence/uBLL.h"
#include "persistence/uDBCommand.h"
#include "persistence/uFactorySQL.h"

#include "tests/persistence/uFactoryModels.h"
#include "tests/support/core/uTestDatabases.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <thread>

namespace {

class FactorySQLTest : public ::testing::Test {
protected:
    void SetUp() override { CreateFactoryTables(conn()); }
    void TearDown() override
    {
        ResetFormatSettings();
        TFactorySQL::SetMaxCounterWaitMs(60000);
    }
    TDBConnection& conn() { return db.Local(); }
    void Exec(const std::string& sql) { TTestDatabases::Exec(conn(), sql); }

    std::unique_ptr<TFtPedido> NewOrder(std::initializer_list<std::pair<const char*, double>> items)
    {
        auto p = std::make_unique<TFtPedido>();
        p->NUMERO = 7;
        p->QUANT = 3;
        p->NOME = "Maria José";
        p->DATA = EncodeDate(2026, 3, 14);
        p->HORA = EncodeTime(10, 20, 30, 0);
        p->EMISSAO = EncodeDateTime(2026, 3, 14, 10, 20, 30, 0);
        p->TOTAL = 12.5;
        p->PAGO = true;
        p->OBS = std::string("a\0b\xff", 4);
        for (auto& [d, q] : items) {
            TFtItem* it = p->Itens.Add();
            it->DESCR = d;
            it->QTD = q;
        }
        return p;
    }

    TTestDatabases db;
};

TEST_F(FactorySQLTest, SaveInsertsParentChildrenAndRelatedRecordAndLoadReadsThemBack)
{
    auto p = NewOrder({{"arroz", 1}, {"feijão", 2.5}, {"óleo", 0}});
    p->Cliente = std::make_unique<TFtCliente>();
    p->Cliente->NOME = "Cliente novo";
    p->CRIADO_POR = "ignorado";
    ASSERT_TRUE(TFactorySQL::Save(p.get(), &conn()));

    // New keys come from the counter and are written back into the records.
    EXPECT_EQ(p->PED_ID, 1);
    EXPECT_EQ(p->Cliente->CLI_ID, 1);
    EXPECT_EQ(p->Itens[0]->ITEM_ID, 1);
    EXPECT_EQ(p->Itens[2]->ITEM_ID, 3);
    EXPECT_EQ(Column(conn(), "select PED_ID from FT_ITEM order by ITEM_ID"), (std::vector<std::string>{"1", "1", "1"}));
    EXPECT_EQ(Scalar(conn(), "select PAGO from FT_PEDIDO"), "S");
    // Read-only columns are never written: the database's default stays.
    EXPECT_EQ(Scalar(conn(), "select CRIADO_POR from FT_PEDIDO"), "sistema");

    auto back = TFactorySQL::Load<TFtPedido>(1, &conn());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->NUMERO, 7);
    EXPECT_EQ(back->NOME, "Maria José");
    EXPECT_EQ(back->DATA, EncodeDate(2026, 3, 14));
    EXPECT_NEAR(back->HORA, EncodeTime(10, 20, 30, 0), 1e-8);
    EXPECT_NEAR(back->EMISSAO, EncodeDateTime(2026, 3, 14, 10, 20, 30, 0), 1e-8);
    EXPECT_TRUE(back->PAGO);
    EXPECT_EQ(back->OBS, std::string("a\0b\xff", 4));
    EXPECT_EQ(back->CRIADO_POR, "sistema");
    EXPECT_DOUBLE_EQ(back->DOBRO, 25.0);
    ASSERT_TRUE(back->Cliente);
    EXPECT_EQ(back->Cliente->NOME, "Cliente novo");
    ASSERT_EQ(back->Itens.Count(), 3);
    EXPECT_EQ(back->Itens[1]->DESCR, "feijão");
    EXPECT_DOUBLE_EQ(back->Itens[1]->QTD, 2.5);
}

TEST_F(FactorySQLTest, ResaveUpdatesKeepsAndDeletesChildren)
{
    auto p = NewOrder({{"a", 1}, {"b", 2}, {"c", 3}});
    TFactorySQL::Save(p.get(), &conn());

    p->Itens.Delete(1);           // "b" leaves the order
    p->Itens[0]->QTD = 9;         // "a" changes
    p->Itens.Add()->DESCR = "d";  // a new one
    p->TOTAL = 1;
    TFactorySQL::Save(p.get(), &conn());
    EXPECT_EQ(Column(conn(), "select DESCR || ':' || QTD from FT_ITEM order by ITEM_ID"),
              (std::vector<std::string>{"a:9.000000000000000", "c:3.000000000000000", "d:0.000000000000000"}));
    EXPECT_EQ(Scalar(conn(), "select count(*) from FT_PEDIDO"), "1");

    // A row linked to the order from outside its list goes at the next save,
    // though every listed child is unchanged.
    Exec("insert into FT_ITEM (ITEM_ID, PED_ID, DESCR, QTD) values (900, " + std::to_string(p->PED_ID) + ", 'x', 1)");
    TFactorySQL::Save(p.get(), &conn());
    EXPECT_EQ(Column(conn(), "select DESCR from FT_ITEM order by ITEM_ID"), (std::vector<std::string>{"a", "c", "d"}));

    p->Itens.Clear();
    TFactorySQL::Save(p.get(), &conn());
    EXPECT_EQ(Scalar(conn(), "select count(*) from FT_ITEM"), "0");
}

TEST_F(FactorySQLTest, OneToOneRelationIsSavedLoadedAndRemoved)
{
    auto p = NewOrder({});
    p->Entrega = std::make_unique<TFtEntrega>();
    p->Entrega->ENDERECO = "Rua A, 10";
    TFactorySQL::Save(p.get(), &conn());
    EXPECT_EQ(Scalar(conn(), "select PED_ID || ':' || ENDERECO from FT_ENTREGA"), "1:Rua A, 10");

    auto back = TFactorySQL::Load<TFtPedido>(p->PED_ID, &conn());
    ASSERT_TRUE(back->Entrega);
    EXPECT_EQ(back->Entrega->ENDERECO, "Rua A, 10");
    back->Entrega->ENDERECO = "Rua B, 20";
    TFactorySQL::Save(back.get(), &conn());
    EXPECT_EQ(Column(conn(), "select ENDERECO from FT_ENTREGA"), std::vector<std::string>{"Rua B, 20"});

    back->Entrega.reset();
    TFactorySQL::Save(back.get(), &conn());
    EXPECT_EQ(Scalar(conn(), "select count(*) from FT_ENTREGA"), "0");

    p->Entrega = std::make_unique<TFtEntrega>();
    p->Entrega->ENDERECO = "Rua C";
    TFactorySQL::Save(p.get(), &conn());
    EXPECT_TRUE(TFactorySQL::Delete(&TFtPedido::ClassInfo(), p->PED_ID, &conn()));
    EXPECT_EQ(Scalar(conn(), "select count(*) from FT_ENTREGA"), "0");
}

TEST_F(FactorySQLTest, EmptyValuesAreNullOnlyWhereTheColumnAsksForIt)
{
    // A terminal whose date format is not day/month/year still recognises
    // the empty date: it is the day count, not a text.
    FormatSettings().ShortDateFormat = "yyyy-mm-dd";
    auto p = std::make_unique<TFtPedido>();
    TFactorySQL::Save(p.get(), &conn());

    struct Case {
        const char* column;
        const char* expected;
    } cases[] = {
        {"NUMERO", "<null>"},   // Integer 0 with Null_IF_Zero
        {"QUANT", "0"},         // Integer 0 without it
        {"NOME", "<null>"},     // empty text with Null_IF_Zero
        {"DT", "<null>"},       // empty date
        {"EMISSAO", "<null>"},  // empty date and time
        {"PAGO", "N"},          // Booleans are never null
        {"TOTAL", "0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Scalar(conn(), std::string("select ") + c.column + " from FT_PEDIDO"), c.expected) << c.column;
    // A time column keeps midnight as a value.
    EXPECT_EQ(Scalar(conn(), "select HR is null from FT_PEDIDO"), "False");
}

TEST_F(FactorySQLTest, LoadRefusesKeysBelowOneAndAnswersNothingForAMissingRow)
{
    for (int64_t key : {0, -5}) {
        try {
            TFactorySQL::Load(key, &conn(), &TFtPedido::ClassInfo());
            FAIL() << key;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), "Código não pode ser menor ou igual a zero -> TFtPedido");
        }
    }
    EXPECT_EQ(TFactorySQL::Load(99, &conn(), &TFtPedido::ClassInfo()), nullptr);
}

TEST_F(FactorySQLTest, RecordWithoutRelatedRecordLoadsWithoutOne)
{
    auto p = NewOrder({});
    TFactorySQL::Save(p.get(), &conn());
    EXPECT_EQ(Scalar(conn(), "select CLI_ID from FT_PEDIDO"), "<null>");
    auto back = TFactorySQL::Load<TFtPedido>(p->PED_ID, &conn());
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->Cliente);
}

TEST_F(FactorySQLTest, DeleteRemovesChildrenWithTheParent)
{
    auto p = NewOrder({{"a", 1}, {"b", 2}});
    TFactorySQL::Save(p.get(), &conn());
    auto other = NewOrder({{"x", 1}});
    TFactorySQL::Save(other.get(), &conn());

    EXPECT_TRUE(TFactorySQL::Delete(&TFtPedido::ClassInfo(), p->PED_ID, &conn()));
    EXPECT_EQ(Column(conn(), "select DESCR from FT_ITEM"), std::vector<std::string>{"x"});
    EXPECT_EQ(Scalar(conn(), "select count(*) from FT_PEDIDO"), "1");
    EXPECT_FALSE(TFactorySQL::Delete(&TFtPedido::ClassInfo(), 999, &conn()));
    EXPECT_EQ(TFactorySQL::GetDeleteCommand(&TFtCliente::ClassInfo(), 5), "Delete From FT_CLIENTE Where CLI_ID = 5");
}

TEST_F(FactorySQLTest, ParentWithMoreChildrenThanOneInListHolds)
{
    const int n = TFactorySQL::MaxInList + 100;
    auto p = std::make_unique<TFtPedido>();
    for (int i = 0; i < n; ++i) {
        TFtItem* it = p->Itens.Add();
        it->ITEM_ID = i + 1;  // given keys: each raises the counter
        it->DESCR = "i" + std::to_string(i);
    }
    TFactorySQL::Save(p.get(), &conn());
    EXPECT_EQ(Scalar(conn(), "select count(*) from FT_ITEM"), std::to_string(n));

    // Dropping the first 50 children leaves more than one IN list of keys.
    for (int i = 0; i < 50; ++i) p->Itens.Delete(0);
    TFactorySQL::Save(p.get(), &conn());
    EXPECT_EQ(Scalar(conn(), "select count(*) from FT_ITEM"), std::to_string(n - 50));
    EXPECT_EQ(Scalar(conn(), "select min(ITEM_ID) from FT_ITEM"), "51");

    std::vector<int64_t> keys;
    for (int i = 51; i <= n; ++i) keys.push_back(i);
    auto list = TFactorySQL::LoadList<TFtItem>(keys, &conn());
    EXPECT_EQ(list.Count(), n - 50);
    EXPECT_EQ(TFactorySQL::Load<TFtPedido>(p->PED_ID, &conn())->Itens.Count(), n - 50);
}

TEST_F(FactorySQLTest, LoadListByKeysBySqlTextAndWithNothing)
{
    for (const char* nome : {"Ana", "Bia", "Cris"}) {
        TFtCliente c;
        c.NOME = nome;
        TFactorySQL::Save(&c, &conn());
    }
    EXPECT_EQ(TFactorySQL::LoadList<TFtCliente>({}, &conn()).Count(), 0);
    auto two = TFactorySQL::LoadList<TFtCliente>({1, 3}, &conn());
    ASSERT_EQ(two.Count(), 2);
    std::set<std::string> names{two[0]->NOME, two[1]->NOME};
    EXPECT_EQ(names, (std::set<std::string>{"Ana", "Cris"}));
    auto bySql = TFactorySQL::LoadList<TFtCliente>({}, &conn(), nullptr,
                                                   "select * from FT_CLIENTE where NOME starting with 'B'");
    ASSERT_EQ(bySql.Count(), 1);
    EXPECT_EQ(bySql[0]->CLI_ID, 2);
    EXPECT_EQ(TFactorySQL::GetAll(&TFtCliente::ClassInfo(), &conn()).Rows.size(), 3u);
}

// A save looks for each column where the table had it at the last save;
// columns moved in the table meanwhile still take their own values.
TEST_F(FactorySQLTest, ColumnsMovedInTheTableBetweenTwoSavesStillTakeTheirOwnValues)
{
    auto p = NewOrder({});
    ASSERT_TRUE(TFactorySQL::Save(p.get(), &conn()));
    Exec("ALTER TABLE FT_PEDIDO ALTER COLUMN TOTAL POSITION 1;"
         "ALTER TABLE FT_PEDIDO ALTER COLUMN NOME POSITION 2;");
    p->TOTAL = 99.5;
    p->NUMERO = 8;
    p->NOME = "Outro nome";
    ASSERT_TRUE(TFactorySQL::Save(p.get(), &conn()));
    auto back = TFactorySQL::Load<TFtPedido>(p->PED_ID, &conn());
    ASSERT_TRUE(back);
    EXPECT_DOUBLE_EQ(back->TOTAL, 99.5);
    EXPECT_EQ(back->NUMERO, 8);
    EXPECT_EQ(back->NOME, "Outro nome");
    EXPECT_EQ(back->QUANT, 3);
    EXPECT_EQ(back->DATA, EncodeDate(2026, 3, 14));
}

TEST_F(FactorySQLTest, TableAndFieldExistence)
{
    EXPECT_TRUE(TFactorySQL::TableExists("FT_PEDIDO", &conn()));
    EXPECT_FALSE(TFactorySQL::TableExists("NAO_EXISTE", &conn()));
    EXPECT_TRUE(TFactorySQL::FieldExists("FT_PEDIDO", "NOME", &conn()));
    EXPECT_FALSE(TFactorySQL::FieldExists("FT_PEDIDO", "NAO_EXISTE", &conn()));
    EXPECT_EQ(TFactorySQL::getTableName(&TFtCliente::ClassInfo()), "FT_CLIENTE");
    EXPECT_EQ(TFactorySQL::getKeyFieldName(&TFtPedido::ClassInfo()), "PED_ID");
}

// "No" only when the engine refused the probe itself: a connection that is
// gone must not pass for a missing table (the counter table would be
// created again, a column taken as absent). The probe after it attaches
// again and answers for the table as it is.
TEST_F(FactorySQLTest, ExistenceChecksRaiseWhenTheConnectionIsGone)
{
    // A name the engine cannot even compile is no table either.
    EXPECT_FALSE(TFactorySQL::TableExists("NAO EXISTE", &conn()));

    std::unique_ptr<TDBConnection> outra = db.NewConnection(TTestDatabases::dbLocal);
    EXPECT_TRUE(TFactorySQL::TableExists("FT_PEDIDO", outra.get()));
    // Another attachment throws this one out, as a server shutting it down does.
    Exec("delete from MON$ATTACHMENTS where MON$ATTACHMENT_ID <> CURRENT_CONNECTION");
    const std::string tabela = MessageOf([&] { TFactorySQL::TableExists("FT_PEDIDO", outra.get()); });
    EXPECT_NE(tabela.find("shutdown"), std::string::npos) << tabela;
    EXPECT_TRUE(TFactorySQL::FieldExists("FT_PEDIDO", "NOME", outra.get()));
    Exec("delete from MON$ATTACHMENTS where MON$ATTACHMENT_ID <> CURRENT_CONNECTION");
    const std::string coluna = MessageOf([&] { TFactorySQL::FieldExists("FT_PEDIDO", "NOME", outra.get()); });
    EXPECT_NE(coluna.find("shutdown"), std::string::npos) << coluna;
    EXPECT_FALSE(TFactorySQL::FieldExists("FT_PEDIDO", "NAO_EXISTE", outra.get()));
}

TEST_F(FactorySQLTest, LiteralInsertQuotesItsValues)
{
    struct Case {
        TFieldType type;
        Variant value;
        const char* literal;
    } cases[] = {
        {ftInteger, Variant(42), "42"},
        {ftBoolean, Variant(true), "'S'"},
        {ftBoolean, Variant(false), "'N'"},
        {ftFloat, Variant(2.5), "'2.5'"},
        {ftDate, Variant::FromDateTime(EncodeDate(2026, 3, 4)), "'2026-03-04'"},
        {ftString, Variant("O'Brien'); delete from FT_PEDIDO; --"), "'O''Brien''); delete from FT_PEDIDO; --'"},
        {ftString, Variant(""), "null"},
        {ftTypedBinary, Variant("x"), "null"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TFactorySQL::GetValueSQL(DBFieldInfo("C", "C", c.type, false, 0, 0, "", true), c.value, &conn()),
                  c.literal)
            << c.literal;

    TFtCliente cli;
    cli.NOME = "O'Brien";
    cli.ATIVO = true;
    EXPECT_TRUE(TFactorySQL::Insert(cli, &conn()));
    EXPECT_EQ(cli.CLI_ID, 1);
    EXPECT_EQ(Scalar(conn(), "select NOME || ATIVO from FT_CLIENTE where CLI_ID = 1"), "O'BrienS");
}

// ------------------------------------------------------------------ keys

TEST_F(FactorySQLTest, FirstKeyCreatesTheCounterTableAndFollowsTheGreatestKey)
{
    EXPECT_FALSE(TFactorySQL::TableExists("CONTROLE", &conn()));
    EXPECT_EQ(TFactorySQL::GetID("FT_CLIENTE", "CLI_ID", &conn()), 1);  // empty table
    EXPECT_TRUE(TFactorySQL::TableExists("CONTROLE", &conn()));
    EXPECT_EQ(Scalar(conn(), "select CONTABELA || '.' || CONCAMPO from CONTROLE"), "FT_CLIENTE.CLI_ID");

    Exec("insert into FT_PEDIDO (PED_ID) values (41)");
    EXPECT_EQ(TFactorySQL::GetID("ft_pedido", "ped_id", &conn()), 42);
    EXPECT_EQ(TFactorySQL::GetID("FT_PEDIDO", "PED_ID", &conn()), 43);
    EXPECT_EQ(conn().TransactionCount(), 0);
}

// Every key drawn asks first whether the counter table exists: the
// question reads none of its rows (a terminal's table holds a counter per
// table it ever keyed).
TEST_F(FactorySQLTest, AKeyDrawnReadsOnlyItsOwnCounterHoweverManyCountersThereAre)
{
    TFactorySQL::GetID("FT_CLIENTE", "CLI_ID", &conn());
    auto lidasPorChave = [&] {
        const int64_t antes = TTestDatabases::LinhasLidas(conn(), "CONTROLE");
        TFactorySQL::GetID("FT_CLIENTE", "CLI_ID", &conn());
        return TTestDatabases::LinhasLidas(conn(), "CONTROLE") - antes;
    };
    const int64_t poucas = lidasPorChave();
    for (int i = 0; i < 60; ++i)
        Exec("insert into CONTROLE (CONTABELA, CONCAMPO, CONVALOR, CONMAXVALOR) values ('T" + std::to_string(i) +
             "', 'ID', 1, 0)");
    EXPECT_EQ(lidasPorChave(), poucas);
    EXPECT_LE(poucas, 2) << "the counter's row, read and then moved";
}

// A key table left half-made (a creation cut short, a table made by hand)
// is made whole at the next key: one holding no counter is dropped and made
// again. The key then drawn follows the greatest key, and the table has
// every column and its primary key.
TEST_F(FactorySQLTest, AHalfMadeCounterTableIsMadeWholeAtTheNextKey)
{
    const struct {
        const char* nome;
        const char* ddl;
    } casos[] = {
        {"one column", "CREATE TABLE CONTROLE (CONTABELA VARCHAR(50) NOT NULL)"},
        {"no value columns", "CREATE TABLE CONTROLE (CONTABELA VARCHAR(50) NOT NULL, CONCAMPO VARCHAR(50) NOT NULL)"},
        {"no maximum", "CREATE TABLE CONTROLE (CONTABELA VARCHAR(50) NOT NULL, CONCAMPO VARCHAR(50) NOT NULL,"
                       " CONVALOR BIGINT NOT NULL)"},
    };
    Exec("insert into FT_CLIENTE (CLI_ID, NOME) values (6, 'seis')");
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        if (TFactorySQL::TableExists("CONTROLE", &conn())) Exec("DROP TABLE CONTROLE");
        Exec(c.ddl);
        EXPECT_EQ(TFactorySQL::GetID("FT_CLIENTE", "CLI_ID", &conn()), 7);
        EXPECT_EQ(TFactorySQL::GetID("FT_CLIENTE", "CLI_ID", &conn()), 8);
        EXPECT_EQ(Scalar(conn(), "select count(*) from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'CONTROLE'"), "4");
        EXPECT_EQ(Scalar(conn(), "select count(*) from RDB$RELATION_CONSTRAINTS where RDB$RELATION_NAME = 'CONTROLE'"
                                 " and RDB$CONSTRAINT_TYPE = 'PRIMARY KEY'"),
                  "1");
        EXPECT_EQ(conn().TransactionCount(), 0);
    }
}

// What cannot be made whole reaches the cashier as one message that says
// what to check, with the database's text below it, through the layers that
// save (no "Erro código 2 -> ..." in front): a half-made table that already
// holds counters is left as it is; a creation another attachment holds (a
// terminal killed while it created the table, until the server lets go of
// it) fails, and the next key after it lets go creates the table.
TEST_F(FactorySQLTest, ACounterTableThatCannotBeMadeWholeSaysWhatToCheck)
{
    const std::string inicio = "Erro ao criar tabela de controle de códigos: \r";
    auto mensagem = [&] {
        TBaseBLL bll(&TFtCliente::ClassInfo(), &conn(), "teste");
        TFtCliente cli;
        cli.NOME = "novo";
        const int t = conn().StarTransaction();
        std::string erro;
        try {
            bll.SaveNoTransaction(&cli);
            ADD_FAILURE() << "saved";
        } catch (const std::exception& e) {
            erro = e.what();
        }
        conn().Rollback(t);
        return erro;
    };

    Exec("CREATE TABLE CONTROLE (CONTABELA VARCHAR(50) NOT NULL, CONCAMPO VARCHAR(50) NOT NULL)");
    Exec("insert into CONTROLE values ('FT_CLIENTE', 'CLI_ID')");
    std::string erro = mensagem();
    EXPECT_EQ(erro.rfind(inicio + "A tabela CONTROLE do banco de dados existe sem as colunas CONVALOR, CONMAXVALOR", 0),
              0u)
        << erro;
    EXPECT_NE(erro.find("Verifique-a"), std::string::npos) << erro;
    EXPECT_EQ(Scalar(conn(), "select count(*) from CONTROLE"), "1") << "kept for someone to look at";
    Exec("DROP TABLE CONTROLE");

    auto other = db.NewConnection(TTestDatabases::dbLocal);
    conn().getConnection()->Settings().LockTimeout = 1;
    const int criando = other->StarTransaction();
    TTestDatabases::Exec(*other, "CREATE TABLE CONTROLE (CONTABELA VARCHAR(50) NOT NULL, CONCAMPO VARCHAR(50) NOT NULL,"
                                 " CONVALOR BIGINT NOT NULL, CONMAXVALOR BIGINT NOT NULL)");
    erro = mensagem();
    EXPECT_EQ(erro.rfind(inicio + "Não foi possível criar a tabela de chaves CONTROLE no banco de dados. Verifique", 0),
              0u)
        << erro;
    EXPECT_NE(erro.find("\rErro do banco de dados: "), std::string::npos) << erro;
    EXPECT_EQ(erro.find("Erro código 2"), std::string::npos) << erro;
    other->Rollback(criando);
    other->Close();

    EXPECT_EQ(TFactorySQL::GetID("FT_CLIENTE", "CLI_ID", &conn()), 1);
    EXPECT_EQ(conn().TransactionCount(), 0);
}

TEST_F(FactorySQLTest, CounterLimitAndExplicitKeys)
{
    TFactorySQL::GetID("FT_CLIENTE", "CLI_ID", &conn());
    Exec("update CONTROLE set CONVALOR = 100, CONMAXVALOR = 100");
    try {
        TFactorySQL::GetID("FT_CLIENTE", "CLI_ID", &conn());
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "O valor da chave excede o maximo estipulado para tabela FT_CLIENTE no campo CLI_ID");
    }
    EXPECT_EQ(conn().TransactionCount(), 0);

    // A record saved under a key of its own raises the counter to it.
    TFtPedido p;
    p.PED_ID = 57;
    TFactorySQL::Save(&p, &conn());
    EXPECT_EQ(Scalar(conn(), "select CONVALOR from CONTROLE where CONTABELA = 'FT_PEDIDO'"), "57");
    TFtPedido lower;
    lower.PED_ID = 20;
    TFactorySQL::Save(&lower, &conn());
    EXPECT_EQ(TFactorySQL::GetID("FT_PEDIDO", "PED_ID", &conn()), 58);
}

TEST_F(FactorySQLTest, CountersAreBigintButIntegerKeysAreNeverWrapped)
{
    TFactorySQL::SetID("FT_CLIENTE", "CLI_ID", 1, &conn());
    Exec("update CONTROLE set CONVALOR = 5000000000");
    EXPECT_EQ(TFactorySQL::GetID("FT_CLIENTE", "CLI_ID", &conn()), 5000000001LL);

    Exec("update CONTROLE set CONVALOR = 2147483647");
    TFtCliente c;
    c.NOME = "depois do limite";
    try {
        TFactorySQL::Save(&c, &conn());
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "O valor da chave excede o maximo estipulado para tabela FT_CLIENTE no campo CLI_ID");
    }
    EXPECT_EQ(Scalar(conn(), "select count(*) from FT_CLIENTE"), "0");
    EXPECT_EQ(c.CLI_ID, 0);
}

TEST_F(FactorySQLTest, TwoAttachmentsCompetingForOneCounterNeverShareAKey)
{
    auto other = db.NewConnection(TTestDatabases::dbLocal);
    TFactorySQL::GetID("FT_ITEM", "ITEM_ID", &conn());  // counter row exists: both update it
    const int perThread = 150;
    std::vector<int64_t> a, b;
    std::atomic<bool> failed{false};
    auto run = [&](TDBConnection* c, std::vector<int64_t>& out) {
        try {
            for (int i = 0; i < perThread; ++i) out.push_back(TFactorySQL::GetID("FT_ITEM", "ITEM_ID", c));
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
            failed = true;
        }
    };
    std::thread t1(run, &conn(), std::ref(a));
    std::thread t2(run, other.get(), std::ref(b));
    t1.join();
    t2.join();
    ASSERT_FALSE(failed);
    std::set<int64_t> all(a.begin(), a.end());
    all.insert(b.begin(), b.end());
    EXPECT_EQ(all.size(), size_t(2 * perThread));
    EXPECT_EQ(*all.rbegin(), 2 * perThread + 1);
    other->Close();
}

TEST_F(FactorySQLTest, CounterHeldByAnotherTerminalIsWaitedForThenGivenUp)
{
    TFactorySQL::GetID("FT_ITEM", "ITEM_ID", &conn());
    auto other = db.NewConnection(TTestDatabases::dbLocal);
    conn().getConnection()->Settings().LockTimeout = 1;

    // Released after a while: the waiting terminal gets the next key.
    int holder = other->StarTransaction();
    TTestDatabases::Exec(*other, "update CONTROLE set CONVALOR = CONVALOR + 10");
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        other->Commit(holder);
    });
    EXPECT_EQ(TFactorySQL::GetID("FT_ITEM", "ITEM_ID", &conn()), 12);
    release.join();

    // Never released: the wait is bounded and the error names the table.
    TFactorySQL::SetMaxCounterWaitMs(1500);
    holder = other->StarTransaction();
    TTestDatabases::Exec(*other, "update CONTROLE set CONVALOR = CONVALOR + 1");
    try {
        TFactorySQL::GetID("FT_ITEM", "ITEM_ID", &conn());
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_TRUE(
            StartsStr("Erro ao somar mais 1, no valor chave da tabela FT_ITEM com a menssagem: \r", e.Message()))
            << e.Message();
    }
    EXPECT_EQ(conn().TransactionCount(), 0);
    other->Rollback(holder);
    other->Close();
}

// A new record draws its key and its new children's keys together: the
// keys follow the counters as a draw per record would, and a key already
// held by a row is refused instead of taken over.
TEST_F(FactorySQLTest, NewRecordAndItsNewChildrenDrawTheirKeysTogether)
{
    TFactorySQL::SetID("FT_PEDIDO", "PED_ID", 10, &conn());
    TFactorySQL::SetID("FT_ITEM", "ITEM_ID", 20, &conn());
    auto p = NewOrder({{"a", 1}, {"b", 2}, {"c", 3}});
    TFactorySQL::Save(p.get(), &conn());
    EXPECT_EQ(p->PED_ID, 11);
    EXPECT_EQ(Column(conn(), "select ITEM_ID || ':' || PED_ID || ':' || DESCR from FT_ITEM order by ITEM_ID"),
              (std::vector<std::string>{"21:11:a", "22:11:b", "23:11:c"}));
    EXPECT_EQ(Column(conn(), "select CONTABELA || '=' || CONVALOR from CONTROLE order by CONTABELA"),
              (std::vector<std::string>{"FT_ITEM=23", "FT_PEDIDO=11"}));
    EXPECT_EQ(conn().TransactionCount(), 0);

    // The item counter is behind its table: the keys drawn are rows of the
    // first order. The save (here without a transaction, every statement
    // on its own) fails and those rows keep their data.
    Exec("update CONTROLE set CONVALOR = 21 where CONTABELA = 'FT_ITEM'");
    auto q = NewOrder({{"x", 1}, {"y", 1}});
    EXPECT_THROW(TFactorySQL::Save(q.get(), &conn()), std::exception);
    EXPECT_EQ(Column(conn(), "select ITEM_ID || ':' || PED_ID || ':' || DESCR from FT_ITEM order by ITEM_ID"),
              (std::vector<std::string>{"21:11:a", "22:11:b", "23:11:c"}));
}

TEST_F(FactorySQLTest, SaveOfAMissingRecordAndOfAClassWithoutKey)
{
    try {
        TFactorySQL::Save(nullptr, &conn());
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "objeto não instanciado!");
    }
    try {
        TFactorySQL::getPropertyKey(&TBaseData::ClassInfo());
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Informe o parametro keyField na Classe");
    }
}

// Children written by the factory and unchanged since are not written again;
// anything that may have changed or undone their rows makes them written
// again, so the stored rows always end as the records say.
class FactoryUnchangedChildrenTest : public FactorySQLTest {
public:
    using FactorySQLTest::conn;
    using FactorySQLTest::Exec;

protected:
    // Changes the rows behind the factory's back, from another attachment:
    // a row the factory still writes comes back to the record's value, one
    // it skips keeps "fora".
    void ChangeFromOutside()
    {
        auto other = db.NewConnection(TTestDatabases::dbLocal);
        TTestDatabases::Exec(*other, "update FT_ITEM set DESCR = 'fora'");
    }
    std::vector<std::string> Descrs() { return Column(conn(), "select DESCR from FT_ITEM order by ITEM_ID"); }
};

TEST_F(FactoryUnchangedChildrenTest, UnchangedChildIsSkippedAndAChangedOneWritten)
{
    auto p = NewOrder({{"a", 1}, {"b", 2}});
    TFactorySQL::Save(p.get(), &conn());
    ChangeFromOutside();
    p->Itens[1]->QTD = 5;
    TFactorySQL::Save(p.get(), &conn());
    EXPECT_EQ(Descrs(), (std::vector<std::string>{"fora", "b"}));
    EXPECT_EQ(Scalar(conn(), "select QTD from FT_ITEM where DESCR = 'b'"), "5");
}

TEST_F(FactoryUnchangedChildrenTest, OtherWritesRollbacksAndOtherRecordsMakeChildrenWrittenAgain)
{
    struct TCase {
        const char* name;
        std::function<void(FactoryUnchangedChildrenTest&, TFtPedido&)> between;
    };
    const std::vector<TCase> cases = {
        {"a write of another unit on the connection",
         [](FactoryUnchangedChildrenTest& t, TFtPedido&) { t.Exec("update FT_PEDIDO set TOTAL = 1"); }},
        {"a rollback",
         [](FactoryUnchangedChildrenTest& t, TFtPedido&) {
             int id = t.conn().StarTransaction();
             t.conn().Rollback(id);
         }},
        {"the connection closed and opened",
         [](FactoryUnchangedChildrenTest& t, TFtPedido&) {
             t.conn().getConnection()->Close();
             t.conn().getConnection()->Open();
         }},
        {"another record of the same row saved",
         [](FactoryUnchangedChildrenTest& t, TFtPedido& p) {
             auto other = TFactorySQL::Load<TFtPedido>(p.PED_ID, &t.conn());
             other->Itens[0]->QTD = 42;
             TFactorySQL::Save(other.get(), &t.conn());
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        Exec("delete from FT_ITEM");
        Exec("delete from FT_PEDIDO");
        auto p = NewOrder({{"a", 1}, {"b", 2}});
        TFactorySQL::Save(p.get(), &conn());
        c.between(*this, *p);
        ChangeFromOutside();
        TFactorySQL::Save(p.get(), &conn());
        EXPECT_EQ(Descrs(), (std::vector<std::string>{"a", "b"}));
        EXPECT_EQ(Scalar(conn(), "select QTD from FT_ITEM where DESCR = 'a'"), "1");
    }
}

TEST_F(FactoryUnchangedChildrenTest, ChildrenSavedInATransactionRolledBackAreWrittenAgain)
{
    auto p = NewOrder({{"a", 1}, {"b", 2}});
    int id = conn().StarTransaction();
    TFactorySQL::Save(p.get(), &conn());
    conn().Rollback(id);
    EXPECT_EQ(Scalar(conn(), "select count(*) from FT_ITEM"), "0");
    // The keys the records took stay; the rows must be inserted again.
    TFactorySQL::Save(p.get(), &conn());
    EXPECT_EQ(Descrs(), (std::vector<std::string>{"a", "b"}));
}

TEST_F(FactoryUnchangedChildrenTest, ARemovedChildPutBackAndAnotherDatabaseAreWritten)
{
    auto p = NewOrder({{"a", 1}, {"b", 2}});
    TFactorySQL::Save(p.get(), &conn());
    std::unique_ptr<TFtItem> b = p->Itens.Extract(1);
    TFactorySQL::Save(p.get(), &conn());  // deletes b's row
    p->Itens.Add(std::move(b));
    TFactorySQL::Save(p.get(), &conn());
    EXPECT_EQ(Descrs(), (std::vector<std::string>{"a", "b"}));

    TDBConnection& other = db.BackOffice();
    CreateFactoryTables(other);
    TFactorySQL::Save(p.get(), &other);
    EXPECT_EQ(Column(other, "select DESCR from FT_ITEM order by ITEM_ID"), (std::vector<std::string>{"a", "b"}));
}

// A parent saved again and again (a sale at every item scanned) costs what
// changed: the rows its lists left behind are known, so an unchanged child
// is neither read nor written and no linked row is counted, and a child
// taken out of a list still has its row deleted.
TEST_F(FactoryUnchangedChildrenTest, AParentResavedReadsNoChildRowAndStillDeletesTheOnesRemoved)
{
    auto p = NewOrder({});
    for (int i = 0; i < 50; ++i) p->Itens.Add()->DESCR = "i" + std::to_string(i);
    TFactorySQL::Save(p.get(), &conn());
    auto lidas = [&](const std::function<void()>& f) {
        const int64_t antes = TTestDatabases::LinhasLidas(conn(), "FT_ITEM");
        f();
        return TTestDatabases::LinhasLidas(conn(), "FT_ITEM") - antes;
    };

    EXPECT_EQ(lidas([&] { TFactorySQL::Save(p.get(), &conn()); }), 0);
    p->Itens.Add()->DESCR = "nova";
    p->Itens[3]->QTD = 4;
    p->Itens.Delete(10);
    EXPECT_LE(lidas([&] { TFactorySQL::Save(p.get(), &conn()); }), 5) << "the rows written and deleted, no count";
    EXPECT_EQ(Scalar(conn(), "select count(*) from FT_ITEM"), "50");
    EXPECT_EQ(Scalar(conn(), "select count(*) from FT_ITEM where DESCR = 'i10'"), "0");
    EXPECT_EQ(Scalar(conn(), "select QTD from FT_ITEM where DESCR = 'i3'"), "4");

    p->Itens.Clear();
    TFactorySQL::Save(p.get(), &conn());
    EXPECT_EQ(Scalar(conn(), "select count(*) from FT_ITEM"), "0");
    EXPECT_EQ(lidas([&] { TFactorySQL::Save(p.get(), &conn()); }), 0) << "an empty list known empty";

    // After anything the factory cannot account for the rows are looked at
    // again, and one linked from outside the list goes.
    p->Itens.Add()->DESCR = "x";
    TFactorySQL::Save(p.get(), &conn());
    Exec("insert into FT_ITEM (ITEM_ID, PED_ID, DESCR, QTD) values (900, " + std::to_string(p->PED_ID) + ", 'y', 1)");
    EXPECT_GT(lidas([&] { TFactorySQL::Save(p.get(), &conn()); }), 0);
    EXPECT_EQ(Descrs(), (std::vector<std::string>{"x"}));
}

// A record loaded knows its children as the save knows the rows it wrote:
// saved again, it reads and writes only the children changed since the
// load, and still deletes the ones taken out of its list. A row that a save
// would not leave as it is (a null where the record writes a value) is
// written.
TEST_F(FactoryUnchangedChildrenTest, ALoadedParentSavedAgainWritesOnlyWhatChangedSinceTheLoad)
{
    auto criado = NewOrder({});
    for (int i = 0; i < 20; ++i) criado->Itens.Add()->DESCR = "i" + std::to_string(i);
    TFactorySQL::Save(criado.get(), &conn());
    const int64_t ped = criado->PED_ID;
    criado.reset();
    Exec("update FT_ITEM set DESCR = null where DESCR = 'i5'");
    auto lidas = [&](const std::function<void()>& f) {
        const int64_t antes = TTestDatabases::LinhasLidas(conn(), "FT_ITEM");
        f();
        return TTestDatabases::LinhasLidas(conn(), "FT_ITEM") - antes;
    };

    auto p = TFactorySQL::Load<TFtPedido>(ped, &conn());
    ASSERT_EQ(p->Itens.Count(), 20);
    p->Itens[3]->QTD = 4;
    p->Itens.Delete(10);
    EXPECT_LE(lidas([&] { TFactorySQL::Save(p.get(), &conn()); }), 5) << "the changed, the null and the removed";
    EXPECT_EQ(Scalar(conn(), "select count(*) from FT_ITEM"), "19");
    EXPECT_EQ(Scalar(conn(), "select count(*) from FT_ITEM where DESCR = 'i10'"), "0");
    EXPECT_EQ(Scalar(conn(), "select QTD from FT_ITEM where DESCR = 'i3'"), "4");
    EXPECT_EQ(Scalar(conn(), "select count(*) from FT_ITEM where DESCR is null"), "0");

    // Changed from outside after the load: the rows stay as the other
    // attachment left them only where the record's values were not written
    // anyway; a write of the connection itself voids what the load knew.
    p = TFactorySQL::Load<TFtPedido>(ped, &conn());
    Exec("update FT_ITEM set QTD = 9");
    TFactorySQL::Save(p.get(), &conn());
    EXPECT_EQ(Scalar(conn(), "select count(*) from FT_ITEM where QTD = 9"), "0");
}

}  // namespace
