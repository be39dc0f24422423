// Validation of the required columns (mapping and CONFIG_FIELDS), the
// defaults of CONFIG_FIELDS and the column configuration rows.

#include "persistence/uBLL.h"
#include "persistence/uFactorySQL.h"
#include "persistence/uValidar.h"

#include "tests/persistence/uFactoryModels.h"
#include "tests/support/core/uTestDatabases.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

// Model used by the tests below, with one column for each kind of value the validator and the
// defaults must treat differently.
class TVlProduto : public TBaseData {
    DECLARE_MODEL(TVlProduto, TBaseData)
public:
    int COD = 0;
    int QTD = 0;
    int NUM = 0;
    std::string DESCR;
    std::string OBS;
    double PESO = 0;
    bool ATIVO = false;
    TDateTime DATA = 0;
    std::string MARCA;
};

const TModelClass& TVlProduto::ClassInfo()
{
    // Built once, on the first call. OBS, PESO and MARCA are the optional columns; QTD and NUM are
    // both required integers and differ only in Null_IF_Zero, which makes a 0 in NUM count as
    // blank.
    static const TModelClass info = TModelClassBuilder<TVlProduto>("TVlProduto")
                                        .Table("VL_PRODUTO", "Produto")
                                        .Prop("COD", &TVlProduto::COD)
                                        .KeyField()
                                        .Field("COD", "Código", ftInteger, true, 0, 0, "", true)
                                        .Prop("QTD", &TVlProduto::QTD)
                                        .Field("QTD", "Quantidade", ftInteger, true, 0, 0, "", true)
                                        .Prop("NUM", &TVlProduto::NUM)
                                        .Field("NUM", "Número", ftInteger, true, 0, 0, "", true)
                                        .Null_IF_Zero()
                                        .Prop("DESCR", &TVlProduto::DESCR)
                                        .Field("DESCR", "Descrição", ftString, true, 30, 0, "", true)
                                        .Prop("OBS", &TVlProduto::OBS)
                                        .Field("OBS", "Observação", ftString, false, 30, 0, "", true)
                                        .Prop("PESO", &TVlProduto::PESO)
                                        .Field("PESO", "Peso", ftFloat, false, 0, 0, "", true)
                                        .Prop("ATIVO", &TVlProduto::ATIVO)
                                        .Field("ATIVO", "Ativo", ftBoolean, true, 0, 0, "", true)
                                        .Date("DATA", &TVlProduto::DATA)
                                        .Field("DATA", "Data", ftDate, true, 0, 0, "", true)
                                        .Prop("MARCA", &TVlProduto::MARCA)
                                        .Field("MARCA", "Marca", ftString, false, 20, 0, "", true)
                                        .Build();
    return info;
}

class ValidarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Only the product table is created here; CONFIG_FIELDS already comes with the test
        // database.
        TTestDatabases::Exec(conn(),
                             "CREATE TABLE VL_PRODUTO (COD INTEGER NOT NULL PRIMARY KEY, QTD INTEGER, NUM INTEGER,"
                             " DESCR VARCHAR(30), OBS VARCHAR(30), PESO DOUBLE PRECISION, ATIVO CHAR(1), DATA DATE,"
                             " MARCA VARCHAR(20));");
    }
    TDBConnection& conn() { return db.Local(); }
    // Adds one configuration row for a VL_PRODUTO column. An empty padrao is stored as NULL, which
    // means no default rather than an empty one.
    void Config(int cod, const std::string& campo, const std::string& obrigatorio, const std::string& padrao = "")
    {
        TTestDatabases::Exec(conn(), "INSERT INTO CONFIG_FIELDS (CONFIG_COD, TABELA, CAMPO, USUARIO, ALTERACAO,"
                                     " OBRIGATORIO, VALOR_PADRAO) VALUES (" +
                                         std::to_string(cod) + ", 'VL_PRODUTO', '" + campo +
                                         "', 'teste', CURRENT_TIMESTAMP, '" + obrigatorio + "', " +
                                         (padrao.empty() ? "NULL" : "'" + padrao + "'") + ")");
    }
    // Sets just enough to satisfy the mapping. QTD 0, ATIVO false and DATA 0 stay as they are
    // although these columns are required, because none of them is reported as blank; OBS stays
    // empty, so it fails only where CONFIG_FIELDS requires it.
    static std::unique_ptr<TVlProduto> Valid()
    {
        auto p = std::make_unique<TVlProduto>();
        p->COD = 1;
        p->NUM = 4;
        p->DESCR = "caneta";
        return p;
    }
    TTestDatabases db;
};

TEST_F(ValidarTest, RequiredColumnsOfTheMappingAndOfTheConfiguration)
{
    // The rows go in before the validator is built, since its constructor already depends on
    // CONFIG_FIELDS. S makes OBS required although the mapping leaves it optional, while N leaves
    // PESO optional.
    Config(1, "OBS", "S");
    Config(2, "PESO", "N");
    Config(3, "marca", "S");  // stored in lower case: never found
    TValidacao v(&conn(), &TVlProduto::ClassInfo());

    // MARCA is blank in each case and no expected text mentions it, which is how the lower-case
    // row is shown to have no effect.
    struct Case {
        const char* what;
        std::function<void(TVlProduto&)> change;
        std::string errors;
    } cases[] = {
        {"valid but for OBS", [](TVlProduto&) {}, "Campo Observação em branco\r\n"},
        {"required integer 0 without Null_IF_Zero passes",
         [](TVlProduto& p) {
             p.QTD = 0;
             p.OBS = "x";
         },
         ""},
        {"required integer 0 with Null_IF_Zero",
         [](TVlProduto& p) {
             p.NUM = 0;
             p.OBS = "x";
         },
         "Campo Número em branco\r\n"},
        {"blank text is empty",
         [](TVlProduto& p) {
             p.DESCR = "   ";
             p.OBS = "x";
         },
         "Campo Descrição em branco\r\n"},
        {"text holding 0 is not blank",
         [](TVlProduto& p) {
             p.DESCR = "0";
             p.OBS = "0";
         },
         ""},
        {"everything blank",
         [](TVlProduto& p) {
             // With OBS already blank from Valid(), three columns fail; the messages come in
             // mapping order, each ended by CR LF.
             p.NUM = 0;
             p.DESCR = "";
         },
         "Campo Número em branco\r\nCampo Descrição em branco\r\nCampo Observação em branco\r\n"},
    };
    // One validator serves all the cases, so a message left over from an earlier run would break
    // the next comparison.
    for (const Case& c : cases) {
        auto p = Valid();
        c.change(*p);
        v.Validar(*p);
        EXPECT_EQ(v.getErrorMensages(), c.errors) << c.what;
        EXPECT_EQ(v.getValido(), c.errors.empty()) << c.what;
        EXPECT_EQ(v.CountAlertas(), 0) << c.what;
    }
}

TEST_F(ValidarTest, MessagesKeepTheirKindsAndOnlyTheLastRunCounts)
{
    // Without configuration rows OBS is optional, so the blank DESCR is the only error that
    // Validar itself finds.
    TValidacao v(&conn(), &TVlProduto::ClassInfo());
    auto p = Valid();
    p->DESCR = "";
    v.Validar(*p);
    v.AddAlerta("Preço zerado");
    v.AddErro("Sem estoque");
    // The blank DESCR and the added error make 2; the alert is not counted among them.
    EXPECT_EQ(v.CountErros(), 2);
    EXPECT_EQ(v.getAlertMensages(), "Preço zerado\r\n");
    // Errors and alerts are listed together in the order they were added, not grouped by kind.
    EXPECT_EQ(v.getAllMensages(), "Campo Descrição em branco\r\nPreço zerado\r\nSem estoque\r\n");

    // A new run drops the messages added by hand as well as those of the previous validation.
    v.Validar(*Valid());
    EXPECT_TRUE(v.getValido());
    EXPECT_EQ(v.getAllMensages(), "");
}

TEST_F(ValidarTest, DatabaseWithoutConfigFieldsFailsTheValidator)
{
    TTestDatabases::Exec(conn(), "DROP TABLE CONFIG_FIELDS");
    // The failure must come from the constructor itself, before any record is validated.
    EXPECT_THROW(TValidacao(&conn(), &TVlProduto::ClassInfo()), Exception);
    EXPECT_THROW(TBaseBLL(&TVlProduto::ClassInfo(), &conn(), ""), Exception);
    // Two constructors have thrown by now, and neither may leave the connection marked as in use.
    EXPECT_FALSE(conn().inUse());
}

TEST_F(ValidarTest, DefaultsFillANewRecordByColumnType)
{
    // Defaults are stored as text and converted by column type: "s" gives true in either case of
    // letter, "2,5" uses the decimal comma and gives 2.5, and "01/02/2026" is read day first, as 1
    // February.
    Config(1, "DESCR", "N", "padrão");
    Config(2, "QTD", "N", "5");
    Config(3, "ATIVO", "N", "s");
    Config(4, "PESO", "N", "2,5");
    Config(5, "DATA", "N", "01/02/2026");
    Config(6, "OBS", "N");  // no default: left alone
    TBaseBLL bll(&TVlProduto::ClassInfo(), &conn(), "op");
    TVlProduto p;
    // Filled beforehand to show that a column whose default is NULL keeps the value it had.
    p.OBS = "mantida";
    bll.PreencheDefault(p);
    EXPECT_EQ(p.DESCR, "padrão");
    EXPECT_EQ(p.QTD, 5);
    EXPECT_TRUE(p.ATIVO);
    EXPECT_DOUBLE_EQ(p.PESO, 2.5);
    EXPECT_EQ(p.DATA, EncodeDate(2026, 2, 1));
    EXPECT_EQ(p.OBS, "mantida");

    TVlProduto q;
    // The column is found whatever the case of its name, and the value comes from the argument,
    // with no configuration row needed.
    bll.PreencheProperty("descr", "outra", q);
    EXPECT_EQ(q.DESCR, "outra");
}

TEST_F(ValidarTest, UnusableBooleanDefaultIsRefused)
{
    Config(1, "ATIVO", "N", "X");
    // Building the object accepts the bad row; the refusal comes only when the default is applied.
    TBaseBLL bll(&TVlProduto::ClassInfo(), &conn(), "op");
    TVlProduto p;
    try {
        bll.PreencheDefault(p);
        // Reached only if nothing was thrown. FAIL records the failure and returns, so it does not
        // end up in the catch below.
        FAIL();
    } catch (const Exception& e) {
        // Compared letter for letter; the message names the column by its display text, Ativo, not
        // by its column name.
        EXPECT_EQ(e.Message(), "Valor default dd campo Ativo inválido");
    }
}

TEST_F(ValidarTest, ColumnConfigurationIsDescribedStoredAndTakesEffectAtOnce)
{
    TBaseBLL bll(&TVlProduto::ClassInfo(), &conn(), "operador 7");
    // An unknown column gives a null pointer instead of an exception, so callers must test the
    // result.
    EXPECT_EQ(bll.getConfigFields("NAO_EXISTE"), nullptr);

    // No row is stored for OBS yet, so the description is made from the mapping, and the
    // lower-case name comes back as the mapped OBS.
    auto cfg = bll.getConfigFields("obs");
    ASSERT_TRUE(cfg);
    // An ID of 0 marks a configuration that has not been stored.
    EXPECT_EQ(cfg->ID, 0);
    EXPECT_EQ(cfg->Tabela, "VL_PRODUTO");
    EXPECT_EQ(cfg->Campo, "OBS");
    EXPECT_EQ(cfg->Display, "Observação");
    EXPECT_EQ(cfg->Tamanho, 30);
    EXPECT_EQ(cfg->Tipo, "Texto");
    EXPECT_EQ(cfg->DisplayTabela, "Produto");
    EXPECT_EQ(cfg->Usuario, "operador 7");
    EXPECT_FALSE(cfg->RequeridoPeloSistema);
    EXPECT_FALSE(cfg->isPk);
    EXPECT_GT(cfg->Alteracao, EncodeDate(2020, 1, 1));
    EXPECT_TRUE(bll.getConfigFields("COD")->isPk);
    EXPECT_EQ(bll.getConfigFields("PESO")->Tipo, "Numérico real");

    auto p = Valid();
    // The blank OBS passes here, which proves that the error further down comes from the stored
    // rule.
    EXPECT_TRUE(bll.Validar(*p).getValido());
    cfg->Requerido = true;
    bll.SetConfigfields(*cfg);
    // The two columns are joined to check both at once: "S" for required, then "operador 7", the
    // user given to the constructor.
    EXPECT_EQ(Scalar(conn(), "select OBRIGATORIO || USUARIO from CONFIG_FIELDS where CAMPO = 'OBS'"), "Soperador 7");
    // A configuration without a default is stored as NULL, which Scalar shows as <null>.
    EXPECT_EQ(Scalar(conn(), "select VALOR_PADRAO from CONFIG_FIELDS where CAMPO = 'OBS'"), "<null>");
    // The same bll object is used again, so storing a configuration must also renew the rules it
    // validates with.
    EXPECT_EQ(bll.Validar(*p).getErrorMensages(), "Campo Observação em branco\r\n");

    // The stored row is found again by its table and column.
    auto again = bll.getConfigFields("OBS");
    // cfg had ID 0 before it was stored; the row read back must carry the ID that cfg holds now.
    EXPECT_EQ(again->ID, cfg->ID);
    EXPECT_TRUE(again->Requerido);
}

TEST_F(ValidarTest, DefaultValuesMustSuitTheColumnType)
{
    TBaseBLL bll(&TVlProduto::ClassInfo(), &conn(), "op");
    struct Case {
        const char* column;
        const char* value;
        bool ok;
        // Text expected in ValorDefault after the check; it is not looked at for refused values.
        const char* stored;
    } cases[] = {
        {"QTD", "12", true, "12"},
        {"QTD", "1,5", false, ""},
        {"ATIVO", "n", true, "N"},
        {"ATIVO", "sim", false, ""},
        {"PESO", "1,25", true, "1,25"},
        {"PESO", "x", false, ""},
        {"DATA", "31/12/2025", true, "31/12/2025"},
        {"DATA", "31/02/2025", false, ""},
        {"DESCR", "qualquer", true, "qualquer"},
    };
    // An integer refuses "1,5" while a float takes "1,25"; a boolean takes the single letter but
    // not "sim"; 31/02/2025 has the right shape but is no real date.
    for (const Case& c : cases) {
        auto cfg = bll.getConfigFields(c.column);
        cfg->ValorDefault = c.value;
        if (c.ok) {
            EXPECT_NO_THROW(bll.ValidaConfigFields(*cfg)) << c.column << " " << c.value;
            // The check may rewrite the value in place: "n" comes back as "N".
            EXPECT_EQ(cfg->ValorDefault, c.stored);
        } else {
            try {
                bll.ValidaConfigFields(*cfg);
                // Unlike FAIL, this lets the loop go on to the remaining cases.
                ADD_FAILURE() << c.column << " " << c.value;
            } catch (const Exception& e) {
                EXPECT_EQ(e.Message(), "Valor default dd campo " + cfg->Display + " inválido");
            }
        }
    }
}

}  // namespace
