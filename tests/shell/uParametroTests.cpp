// Numbered parameters on a real back-office database: the typed reads with
// their messages, saving a value within its limits with the change log, and
// the editors opened through the registered factory.

#include "platform/uDateUtils.h"

#include "persistence/uDBCommand.h"
#include "persistence/uFactorySQL.h"

#include "shell/uIParametroEditor.h"
#include "shell/uParametro.h"

#include "tests/support/core/uGlobaisFixture.h"
#include "tests/support/core/uTestDatabases.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace {

// Exercises TParametro against the PARAMETRO and PARAMETRO_LOG tables of the test back office.
// Rows go in as plain SQL, are read through the service or loaded as separate records, and what
// was stored is mostly checked with SQL again, so the class under test does not judge itself. A
// record loaded by TFactorySQL is given its connection and user before SalvarNovoValor is called.
// The editor tests register a scripted factory first; its screens run inside ShowModal and may
// save through the record they were handed, which takes the same path of limits, update and log
// row.
std::vector<std::string> Column(TDBConnection& conn, const std::string& sql)
{
    ICommandPtr cmd = conn.CreateCommand();
    cmd->SetCommandText(sql);
    std::vector<std::string> out;
    for (const auto& row : cmd->ExecuteReader().Rows) out.push_back(row[0].IsNull() ? "<null>" : row[0].AsString());
    return out;
}

// Gives the first column of the first row. "<no row>" keeps a query that matched nothing apart
// from a NULL, which Column has already turned into "<null>".
std::string Scalar(TDBConnection& conn, const std::string& sql)
{
    auto c = Column(conn, sql);
    return c.empty() ? "<no row>" : c[0];
}

// Empty text becomes SQL NULL, so the default limits of InsereParametro are stored as absent
// rather than as empty strings.
std::string Quoted(const std::string& s) { return s.empty() ? "NULL" : "'" + s + "'"; }

// Rows are written with SQL so that the reads are tested against what the
// back office stores, not against what the factory would write.
void InsereParametro(TDBConnection& conn, int id, int tipo, const std::string& valor, const std::string& minimo = "",
                     const std::string& maximo = "", const std::string& obrigatorio = "N")
{
    // The value and both limits pass through Quoted, while M6_OBRIGATORIO is written as given, "S"
    // or "N". The description is filled on every row, so a test that needs a blank one has to
    // clear it on the loaded record.
    TTestDatabases::Exec(conn, "INSERT INTO PARAMETRO (M6_ID, M6_DESCRICAO, M6_TIPO, M6_VALOR, M6_VALOR_MINIMO, "
                               "M6_VALOR_MAXIMO, M6_EXPLICACAO, M6_M5_ID, M6_DECIMAIS, M6_OBRIGATORIO) VALUES (" +
                                   std::to_string(id) + ", 'Parametro " + std::to_string(id) + "', " +
                                   std::to_string(tipo) + ", " + Quoted(valor) + ", " + Quoted(minimo) + ", " +
                                   Quoted(maximo) + ", 'Explicação do parâmetro', 1, 2, '" + obrigatorio + "');");
}

// gtest builds a new fixture object for each test, so a user or connection set on servico does not
// carry over to the next one.
class ParametroTest : public ::testing::Test {
protected:
    void SetUp() override { servico.SetConnection(&db.BackOffice()); }

    // Turns the outcome of f into text, so one comparison covers both the wording of an error and
    // its absence. Only types derived from std::exception are caught; anything else thrown reaches
    // gtest and fails the test.
    std::string Message(const std::function<void()>& f)
    {
        try {
            f();
        } catch (const std::exception& e) {
            return e.what();
        }
        return "<no exception>";
    }

    // Declared first and therefore destroyed last: servico is handed a pointer to a connection
    // that db provides, so db has to outlive it.
    TTestDatabases db;
    TGlobaisFixture globais;
    TParametro servico;
};

// ------------------------------------------------------------- typed reads

TEST_F(ParametroTest, TypedReadsConvertTheStoredText)
{
    TDBConnection& bo = db.BackOffice();
    // Type 1 is read as a switch, 2 as text, 3 as a real number, 4 as an integer and 5 as a date.
    // Each type also gets an empty value, stored as NULL, to fix what its read returns when there
    // is no content.
    InsereParametro(bo, 1, 1, "S");
    InsereParametro(bo, 2, 1, "s");
    InsereParametro(bo, 3, 1, "");
    InsereParametro(bo, 4, 4, "42");
    InsereParametro(bo, 5, 4, "");
    InsereParametro(bo, 6, 3, "1234,56");
    InsereParametro(bo, 7, 3, "");
    InsereParametro(bo, 8, 5, "25/12/2026");
    InsereParametro(bo, 9, 5, "");
    InsereParametro(bo, 10, 2, "NAOCONTROLA");
    InsereParametro(bo, 11, 2, "");

    EXPECT_TRUE(servico.GetBoolean(1));
    EXPECT_FALSE(servico.GetBoolean(2)) << "only the upper-case S switches on";
    EXPECT_FALSE(servico.GetBoolean(3));
    EXPECT_EQ(servico.GetInteger(4), 42);
    EXPECT_EQ(servico.GetInteger(5), 0);
    // The stored text uses the comma as decimal separator, so "1234,56" has to become 1234.56.
    EXPECT_DOUBLE_EQ(servico.GetDouble(6), 1234.56);
    EXPECT_DOUBLE_EQ(servico.GetDouble(7), 0);
    EXPECT_DOUBLE_EQ(servico.GetDate(8), EncodeDate(2026, 12, 25));
    // A NULL gives date 0 and raises nothing, so a caller that needs a real date has to test for
    // 0.
    EXPECT_DOUBLE_EQ(servico.GetDate(9), 0);
    EXPECT_EQ(servico.GetString(10), "NAOCONTROLA");
    EXPECT_EQ(servico.GetString(11), "");
}

// Pairs a bad text with the read that must refuse it. ler takes the service as an argument because
// the cases are built before any fixture, and so any servico, exists.
struct TLeituraInvalida {
    int tipo;
    std::string valor;
    std::function<void(TParametro&)> ler;
};

class ParametroLeituraInvalida : public ParametroTest, public ::testing::WithParamInterface<TLeituraInvalida> {};

TEST_P(ParametroLeituraInvalida, NamesTheParameterAndItsContent)
{
    const TLeituraInvalida& c = GetParam();
    // The id has to stay 77, since the lambdas in the cases below read that number.
    InsereParametro(db.BackOffice(), 77, c.tipo, c.valor);
    EXPECT_EQ(Message([&] { c.ler(servico); }), "Parametro código 77 com conteúdo inválido --> " + c.valor);
}

// Each text fails for its own reason: "12a" has a trailing letter, "1,5" is a number but not an
// integer, "1,2,3" has a second separator, "31/02/2026" has the right shape but no such day
// exists, and "2026-12-25" is a real day in the wrong layout.
INSTANTIATE_TEST_SUITE_P(Cases, ParametroLeituraInvalida,
                         ::testing::Values(TLeituraInvalida{4, "12a", [](TParametro& p) { p.GetInteger(77); }},
                                           TLeituraInvalida{4, "1,5", [](TParametro& p) { p.GetInteger(77); }},
                                           TLeituraInvalida{3, "1,2,3", [](TParametro& p) { p.GetDouble(77); }},
                                           TLeituraInvalida{5, "31/02/2026", [](TParametro& p) { p.GetDate(77); }},
                                           TLeituraInvalida{5, "2026-12-25", [](TParametro& p) { p.GetDate(77); }}));

TEST_F(ParametroTest, MissingParameterStopsEveryReadButTheColour)
{
    EXPECT_EQ(Message([&] { servico.GetBoolean(319); }), "Parametro código 319 não localizado no banco de dados!");
    EXPECT_EQ(Message([&] { servico.GetInteger(55); }), "Parametro código 55 não localizado no banco de dados!");
    EXPECT_EQ(Message([&] { servico.GetDate(500); }), "Parametro código 500 não localizado no banco de dados!");
    EXPECT_EQ(Message([&] { servico.GetString(73); }), "Parametro código 73 não localizado no banco de dados!");
    // The real-number read words it without the final "!".
    EXPECT_EQ(Message([&] { servico.GetDouble(106); }), "Parametro código 106 não localizado no banco de dados");
    // Zero is refused with a message about the code itself, not with the not-found text, so the
    // two mistakes can be told apart.
    EXPECT_EQ(Message([&] { servico.GetInteger(0); }), "Código não pode ser menor ou igual a zero -> TParametro");
    // The colour read raises nothing for a missing row and returns 0, which is also the value of
    // black.
    EXPECT_EQ(servico.GetColor(900), 0);
}

// The row is changed by SQL behind the service's back between two reads of the same instance. A
// value remembered from the first read would give 1 instead of 3 and fail here.
TEST_F(ParametroTest, EveryReadSeesTheBackOfficeChange)
{
    TDBConnection& bo = db.BackOffice();
    InsereParametro(bo, 63, 4, "1");
    EXPECT_EQ(servico.GetInteger(63), 1);
    TTestDatabases::Exec(bo, "UPDATE PARAMETRO SET M6_VALOR = '3' WHERE M6_ID = 63;");
    EXPECT_EQ(servico.GetInteger(63), 3);
}

struct TCorCaso {
    std::string valor;
    TColor esperado;
};

class ParametroCor : public ParametroTest, public ::testing::WithParamInterface<TCorCaso> {};

TEST_P(ParametroCor, NamedHexadecimalOrBlackOnFailure)
{
    InsereParametro(db.BackOffice(), 40, 10, GetParam().valor);
    EXPECT_EQ(servico.GetColor(40), GetParam().esperado);
}

// A TColor keeps red in the lowest byte, so clRed is 0x0000FF and clBlue is 0xFF0000. "clblue"
// shows that names ignore case, and "65280" that plain decimal works, being 0x00FF00. The last
// three cases cannot be converted and give 0, the same result as the valid "$00000000", so a
// caller cannot tell black from a failure.
INSTANTIATE_TEST_SUITE_P(Cases, ParametroCor,
                         ::testing::Values(TCorCaso{"clRed", 0x0000FF}, TCorCaso{"clblue", 0xFF0000},
                                           TCorCaso{"$00FF8000", 0x00FF8000}, TCorCaso{"$00000000", 0},
                                           TCorCaso{"clBtnFace", TColor(0xFF00000F)}, TCorCaso{"65280", 0x00FF00},
                                           TCorCaso{"vermelho", 0}, TCorCaso{"$GG", 0}, TCorCaso{"", 0}));

// ----------------------------------------------------------------- saving

struct TSalvarCaso {
    // Becomes part of the test name through the generator at the end of the suite, so gtest needs
    // it unique and free of spaces and punctuation.
    const char* nome;
    int tipo;
    std::string minimo, maximo, obrigatorio;
    std::string novo;
    std::string erro;  // empty: the value is saved
};

class ParametroSalvar : public ParametroTest, public ::testing::WithParamInterface<TSalvarCaso> {};

// A case with an erro must leave the old value and an empty log; one without must store the new
// value and add exactly one log row. Checking both tables on both paths is what ties the log to
// the save.
TEST_P(ParametroSalvar, ChecksTheLimitsAndLogsOnlyWhatIsSaved)
{
    const TSalvarCaso& c = GetParam();
    TDBConnection& bo = db.BackOffice();
    // The starting value has to suit the type, but it need not respect the limits: in
    // RealWithinLimits the stored "50" is above the maximum "2,5" and saving "1,75" still
    // succeeds, so only the new value is measured.
    const std::string anterior = c.tipo == 5 ? "01/06/2026" : "50";
    InsereParametro(bo, 20, c.tipo, anterior, c.minimo, c.maximo, c.obrigatorio);
    // A TDateTime counts days, with the time of day as the fraction: 15/24 + 9/1440 = 0.63125,
    // which is 15:09.
    const TDateTime agora = EncodeDate(2026, 3, 14) + 15.0 / 24 + 9.0 / 1440;
    // The clock is held still so that the time in the log row can be compared with a known one.
    SetPlatformClock(agora);

    std::unique_ptr<TParametro> p = TFactorySQL::Load<TParametro>(20, &bo);
    ASSERT_NE(p, nullptr);
    // The loaded record needs the connection for its writes and the user for the log row, where
    // "CAIXA01" is looked for below.
    p->SetConnection(&bo);
    p->SetUsuario("CAIXA01");
    const std::string erro = Message([&] { p->SalvarNovoValor(c.novo); });
    // Released before any check, because a failed ASSERT or the early return would otherwise leave
    // the fixed time to later tests. Message has caught any exception from the save, so this line
    // is reached for refused values too.
    SetPlatformClock(std::nullopt);

    if (!c.erro.empty()) {
        EXPECT_EQ(erro, c.erro);
        EXPECT_EQ(Scalar(bo, "SELECT M6_VALOR FROM PARAMETRO WHERE M6_ID = 20"), anterior);
        EXPECT_EQ(Scalar(bo, "SELECT COUNT(*) FROM PARAMETRO_LOG"), "0");
        return;
    }
    ASSERT_EQ(erro, "<no exception>");
    EXPECT_EQ(Scalar(bo, "SELECT M6_VALOR FROM PARAMETRO WHERE M6_ID = 20"), c.novo.empty() ? "<null>" : c.novo);
    const std::vector<std::string> logs = Column(bo, "SELECT M7_ID FROM PARAMETRO_LOG");
    ASSERT_EQ(logs.size(), 1u);
    std::unique_ptr<TParametroLog> log = TFactorySQL::Load<TParametroLog>(StrToInt(logs[0]), &bo);
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(log->ID_PARAMETRO, 20);
    EXPECT_EQ(log->Usuario, "CAIXA01");
    EXPECT_EQ(log->Valor, c.novo);
    // One day has 86400 seconds, so the tolerance is one second, enough for what rounding in the
    // stored timestamp may lose.
    EXPECT_NEAR(log->DataHora, agora, 1.0 / 86400);
    // The loaded log gives "" for an empty value, which could hide how it was stored; the raw
    // column shows that it is NULL.
    EXPECT_EQ(Scalar(bo, "SELECT M7_VALOR FROM PARAMETRO_LOG"), c.novo.empty() ? "<null>" : c.novo);
}

// Both limits are inclusive: with 10 to 100, the values 10 and 100 are saved while 5 and 150 are
// refused. Dates are compared as dates, since as text "31/12/2025" would sort after "01/01/2026"
// and pass the minimum. Types 1 and 2 ignore limits even when the row has them. An empty value
// skips the limits as well, so only the required flag can refuse it.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParametroSalvar,
    ::testing::Values(
        TSalvarCaso{"IntegerAboveMaximum", 4, "", "100", "N", "150", "O valor máximo para este parâmetro é de 100"},
        TSalvarCaso{"IntegerAtMaximum", 4, "", "100", "N", "100", ""},
        TSalvarCaso{"IntegerBelowMinimum", 4, "10", "100", "N", "5", "O valor mínimo para este parâmetro é de 10"},
        TSalvarCaso{"IntegerAtMinimum", 4, "10", "100", "N", "10", ""},
        TSalvarCaso{"RealAboveMaximum", 3, "", "2,5", "N", "2,51", "O valor máximo para este parâmetro é de 2,5"},
        TSalvarCaso{"RealWithinLimits", 3, "0,5", "2,5", "N", "1,75", ""},
        TSalvarCaso{"DateBeforeMinimum", 5, "01/01/2026", "", "N", "31/12/2025",
                    "O valor mínimo para este parâmetro é de 01/01/2026"},
        TSalvarCaso{"DateAfterMaximum", 5, "", "31/12/2026", "N", "01/01/2027",
                    "O valor máximo para este parâmetro é de 31/12/2026"},
        TSalvarCaso{"DateWithinLimits", 5, "01/01/2026", "31/12/2026", "N", "15/08/2026", ""},
        TSalvarCaso{"TextIgnoresItsBounds", 2, "10", "100", "N", "150", ""},
        TSalvarCaso{"SwitchIgnoresItsBounds", 1, "10", "100", "N", "S", ""},
        TSalvarCaso{"EmptyRequiredValue", 4, "", "100", "S", "", "Campo valor do parâmetro é obrigatório!"},
        TSalvarCaso{"EmptyOptionalValueStoredAsNull", 4, "10", "100", "N", "", ""}),
    [](const auto& info) { return std::string(info.param.nome); });

// The conversion error has to leave SalvarNovoValor under its own type instead of being reworded
// as a limit message, and neither attempt may touch the row or the log.
TEST_F(ParametroTest, NumberThatDoesNotConvertIsRefusedWithTheConversionError)
{
    TDBConnection& bo = db.BackOffice();
    InsereParametro(bo, 21, 4, "7", "", "100");
    std::unique_ptr<TParametro> p = TFactorySQL::Load<TParametro>(21, &bo);
    p->SetConnection(&bo);
    p->SetUsuario("CAIXA01");
    EXPECT_THROW(p->SalvarNovoValor("abc"), EConvertError);
    // Within the limits as a real number, but not an integer.
    EXPECT_THROW(p->SalvarNovoValor("12,5"), EConvertError);
    EXPECT_EQ(Scalar(bo, "SELECT M6_VALOR FROM PARAMETRO WHERE M6_ID = 21"), "7");
    EXPECT_EQ(Scalar(bo, "SELECT COUNT(*) FROM PARAMETRO_LOG"), "0");
}

TEST_F(ParametroTest, RecordMissingARequiredColumnIsNotSaved)
{
    TDBConnection& bo = db.BackOffice();
    InsereParametro(bo, 22, 2, "antes");
    std::unique_ptr<TParametro> p = TFactorySQL::Load<TParametro>(22, &bo);
    p->SetConnection(&bo);
    p->SetUsuario("CAIXA01");
    // Cleared only on the object; the row still has its description. The refusal therefore comes
    // from the state of the record being saved, although the new value itself is acceptable.
    p->Descricao = "";
    EXPECT_NE(Message([&] { p->SalvarNovoValor("depois"); }), "<no exception>");
    EXPECT_EQ(Scalar(bo, "SELECT M6_VALOR FROM PARAMETRO WHERE M6_ID = 22"), "antes");
    EXPECT_EQ(Scalar(bo, "SELECT COUNT(*) FROM PARAMETRO_LOG"), "0");
}

// The trigger raises before each insert into PARAMETRO_LOG, so the save breaks at its second step.
// SET TERM changes the statement terminator while the trigger is defined, because the semicolons
// in its body would otherwise end the statement early.
TEST_F(ParametroTest, FailingLogRowUndoesTheNewValue)
{
    TDBConnection& bo = db.BackOffice();
    InsereParametro(bo, 23, 2, "antes");
    std::unique_ptr<TParametro> p = TFactorySQL::Load<TParametro>(23, &bo);
    p->SetConnection(&bo);
    p->SetUsuario("CAIXA01");
    // The log insert fails after the parameter row was already written in the
    // same transaction.
    TTestDatabases::Exec(bo, "CREATE EXCEPTION E_LOG_RECUSADO 'log recusado';\n"
                             "SET TERM ^ ;\n"
                             "CREATE TRIGGER PARAMETRO_LOG_RECUSA FOR PARAMETRO_LOG BEFORE INSERT AS\n"
                             "BEGIN EXCEPTION E_LOG_RECUSADO; END^\n"
                             "SET TERM ; ^\n");
    EXPECT_NE(Message([&] { p->SalvarNovoValor("depois"); }).find("log recusado"), std::string::npos);
    // The failed save must also close its transaction; one left open on this connection would
    // affect the two reads below and whatever ran next.
    EXPECT_EQ(bo.TransactionCount(), 0);
    EXPECT_EQ(Scalar(bo, "SELECT M6_VALOR FROM PARAMETRO WHERE M6_ID = 23"), "antes");
    EXPECT_EQ(Scalar(bo, "SELECT COUNT(*) FROM PARAMETRO_LOG"), "0");
}

// The same record object saves twice, so it must stay usable after a save. Ordering by M7_ID
// expects the later log row to have the higher id.
TEST_F(ParametroTest, EachSaveAddsItsOwnLogRow)
{
    TDBConnection& bo = db.BackOffice();
    InsereParametro(bo, 24, 4, "1");
    std::unique_ptr<TParametro> p = TFactorySQL::Load<TParametro>(24, &bo);
    p->SetConnection(&bo);
    p->SetUsuario("SUP");
    p->SalvarNovoValor("2");
    p->SalvarNovoValor("3");
    EXPECT_EQ(Column(bo, "SELECT M7_VALOR FROM PARAMETRO_LOG ORDER BY M7_ID"), (std::vector<std::string>{"2", "3"}));
    EXPECT_EQ(servico.GetInteger(24), 3);
}

// ---------------------------------------------------------------- editors

class TTelaRoteiro : public IParametroTela {
public:
    // The counter is held by reference and touched in the destructor, so whoever owns it, here the
    // factory, must outlive the screen.
    TTelaRoteiro(std::function<void()> aoMostrar, int& liberadas)
        : FAoMostrar(std::move(aoMostrar)), FLiberadas(liberadas)
    {
    }
    // Counting in the destructor lets a test see that the caller released the screen, even when
    // ShowModal was left by an exception.
    ~TTelaRoteiro() override { ++FLiberadas; }
    int ShowModal() override
    {
        // An exception from the script is not caught here, so a refused save travels through
        // ShowModal to the caller of AlterarValor.
        if (FAoMostrar) FAoMostrar();
        return 1;
    }

private:
    std::function<void()> FAoMostrar;
    int& FLiberadas;
};

// Records what it was asked to open; the editor it builds may act on the
// record it was given, as the real editors do when the operator confirms.
class TFabricaRoteiro : public IParametroEditorFactory {
public:
    // Copies the facts at the moment of the call, so tests need not touch the record after
    // AlterarValor has returned.
    struct TPedido {
        int tipo;
        int id;
        TDMPesquisas* dm;
        std::string usuario;
        TDBConnection* conn;
    };

    std::unique_ptr<IParametroTela> CriarEditor(int pTipo, TParametro& p, TDMPesquisas* pDMCombo) override
    {
        Pedidos.push_back({pTipo, p.ID, pDMCombo, p.GetUsuario(), p.GetConnection()});
        TParametro* registro = &p;
        // The script keeps a plain pointer to the record, which therefore has to live until
        // ShowModal has finished. NovoValor is read when the screen is shown, not when it is
        // built.
        return std::make_unique<TTelaRoteiro>(
            [this, registro] {
                ++Mostradas;
                // An empty NovoValor stands for an operator who changes nothing, so this script
                // cannot save an empty value.
                if (!NovoValor.empty()) registro->SalvarNovoValor(NovoValor);
            },
            Liberadas);
    }
    std::unique_ptr<IParametroTela> CriarViewParametro(TParametro& p) override
    {
        ViewsPara.push_back(&p);
        return std::make_unique<TTelaRoteiro>([this] { ++Mostradas; }, Liberadas);
    }

    std::vector<TPedido> Pedidos;
    // Kept to compare addresses, which shows whether the screen received the very same object.
    std::vector<TParametro*> ViewsPara;
    std::string NovoValor;
    int Mostradas = 0;
    int Liberadas = 0;
};

class ParametroEditor : public ParametroTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        ParametroTest::SetUp();
        SetParametroEditorFactory(&fabrica);
        servico.SetUsuario("SUP");
        servico.SetDMCombo(dmFalso);
    }
    TFabricaRoteiro fabrica;
    TDMPesquisas* dmFalso = reinterpret_cast<TDMPesquisas*>(&fabrica);  // only compared, never used
};

TEST_P(ParametroEditor, OpensTheEditorOfTheTypeOnTheLoadedRecord)
{
    const int tipo = GetParam();
    InsereParametro(db.BackOffice(), 30, tipo, "");
    servico.AlterarValor(30);

    // Types outside 1 to 11 open nothing and raise nothing, as an exception from AlterarValor
    // would already have failed the test.
    if (tipo < 1 || tipo > 11) {
        EXPECT_TRUE(fabrica.Pedidos.empty());
        EXPECT_EQ(fabrica.Mostradas, 0);
        return;
    }
    ASSERT_EQ(fabrica.Pedidos.size(), 1u);
    const auto& pedido = fabrica.Pedidos[0];
    EXPECT_EQ(pedido.tipo, tipo);
    EXPECT_EQ(pedido.id, 30);
    // The record given to the editor must carry the user and connection set on servico, because
    // the editor saves through that record.
    EXPECT_EQ(pedido.usuario, "SUP");
    EXPECT_EQ(pedido.conn, &db.BackOffice());
    // Only the quick-search editor works on the search module.
    EXPECT_EQ(pedido.dm, tipo == 11 ? dmFalso : nullptr);
    EXPECT_EQ(fabrica.Mostradas, 1);
    EXPECT_EQ(fabrica.Liberadas, 1);
}

// 0 and 12 lie just outside the known range on either side.
INSTANTIATE_TEST_SUITE_P(Tipos, ParametroEditor, ::testing::Values(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12));

TEST_F(ParametroTest, EditorSavesThroughTheRecordItWasGiven)
{
    TFabricaRoteiro fabrica;
    SetParametroEditorFactory(&fabrica);
    servico.SetUsuario("SUP");
    InsereParametro(db.BackOffice(), 31, 4, "5", "1", "9");
    fabrica.NovoValor = "8";
    servico.AlterarValor(31);
    EXPECT_EQ(servico.GetInteger(31), 8);
    EXPECT_EQ(Scalar(db.BackOffice(), "SELECT M7_USUPID FROM PARAMETRO_LOG"), "SUP");

    // Limits are 1 to 9. As text "10" would sort before "9" and pass, so the refusal also shows
    // that the comparison is numeric.
    fabrica.NovoValor = "10";
    EXPECT_EQ(Message([&] { servico.AlterarValor(31); }), "O valor máximo para este parâmetro é de 9");
    EXPECT_EQ(fabrica.Liberadas, 2) << "the editor is freed also when it fails";
}

// The lookup has to fail before the factory is asked for anything, hence the empty request list.
TEST_F(ParametroTest, EditingAMissingParameterOpensNothing)
{
    TFabricaRoteiro fabrica;
    SetParametroEditorFactory(&fabrica);
    EXPECT_EQ(Message([&] { servico.AlterarValor(999); }), "Parametro código 999 não localizado no banco de dados!");
    EXPECT_TRUE(fabrica.Pedidos.empty());
}

TEST_F(ParametroTest, ConfigurationScreenWorksOnTheServiceInstance)
{
    TFabricaRoteiro fabrica;
    SetParametroEditorFactory(&fabrica);
    servico.TelaConfiguracao();
    ASSERT_EQ(fabrica.ViewsPara.size(), 1u);
    // The screen must get servico itself and not a copy, so the addresses are compared.
    EXPECT_EQ(fabrica.ViewsPara[0], &servico);
    EXPECT_EQ(fabrica.Mostradas, 1);
    EXPECT_EQ(fabrica.Liberadas, 1);
}

}  // namespace
