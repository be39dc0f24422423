// The base business class on a real embedded database: validation before
// saving, its question, transactions and rollbacks, the FindPush cache,
// copies, listings, merging duplicates and the CSV and JSON files.

#include "platform/uDialogs.h"
#include "platform/uFiles.h"

#include "persistence/uBLL.h"
#include "persistence/uFactorySQL.h"

#include "tests/persistence/uFactoryModels.h"
#include "tests/support/core/uTestDatabases.h"

#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

// Stands in for the operator: MessageBox takes its replies from the front of Answers and records
// each question, so a test can check both what was asked and how often. A test scripts the replies
// before the call that should ask.
class TScriptedDialogs : public IOperatorDialogs {
public:
    std::deque<TModalResult> Answers;
    std::vector<std::string> Texts, Captions;
    TModalResult MessageBox(const std::string& text, const std::string& caption, TMsgDlgType, TMsgDlgButtons,
                            TMsgDlgBtn) override
    {
        Texts.push_back(text);
        Captions.push_back(caption);
        // With no reply left the answer is No, so a question nobody scripted declines the save
        // instead of letting it through.
        TModalResult r = Answers.empty() ? mrNo : Answers.front();
        if (!Answers.empty()) Answers.pop_front();
        return r;
    }
};

class TScriptedProgress : public IProgress {
public:
    std::vector<std::string> Texts;
    int CancelAtStep = -1;  // the n-th Step answers "cancel"
    void Start(const std::string& caption, int) override { Texts.push_back("start:" + caption); }
    bool Step(int, const std::string& text) override
    {
        Texts.push_back(text);
        // The entry just added has index size - 1, and Start's entry takes index 0. On an empty
        // list with CancelAtStep = 3, the first two steps give 1 and 2 and go on; the third gives
        // 3 and cancels. Later steps cancel too, until the list is cleared or the limit changed.
        return CancelAtStep < 0 || int(Texts.size()) - 1 < CancelAtStep;
    }
    void Finish() override { Texts.push_back("finish"); }
};

// A business class that adds a rule of its own, as the system's do.
class TBLLPedidoTeste : public TBaseBLL {
public:
    explicit TBLLPedidoTeste(TDBConnection* c) : TBaseBLL(&TFtPedido::ClassInfo(), c, "op") {}
    TValidacao& Validar(const TBaseData& d) override
    {
        // The base rules run first and v refers to their result, so the order's own findings are
        // added to the same object the caller receives.
        TValidacao& v = TBaseBLL::Validar(d);
        // Zero is only an alert, which the operator may accept, while a negative total is an error
        // that refuses the save. A total of 0 gives just the first and -1 just the second.
        if (static_cast<const TFtPedido&>(d).TOTAL == 0) v.AddAlerta("Total zerado");
        if (static_cast<const TFtPedido&>(d).TOTAL < 0) v.AddErro("Total negativo");
        return v;
    }
};

// Mapped to a table that CreateFactoryTables is not expected to make, so that a listing through it
// fails in the database.
class TSemTabela : public TBaseData {
    DECLARE_MODEL(TSemTabela, TBaseData)
public:
    int ID = 0;
};
const TModelClass& TSemTabela::ClassInfo()
{
    static const TModelClass info = TModelClassBuilder<TSemTabela>("TSemTabela")
                                        .Table("NAO_EXISTE", "Não existe")
                                        .Prop("ID", &TSemTabela::ID)
                                        .KeyField()
                                        .Field("ID", "Código", ftInteger, true, 0, 0, "", true)
                                        .Build();
    return info;
}

// GoogleTest builds a new fixture for each test, so db, dialogs and progress start afresh and the
// tests can rely on exact keys and counts. The business objects are locals of the test bodies and
// are destroyed before the connection they were given.
class BaseBLLTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CreateFactoryTables(conn());
        // The same objects stay reachable through the fixture's pointers, which is how a test
        // scripts replies and reads the recorded texts while the business class uses them.
        SetOperatorDialogs(dialogs);
        SetOperatorProgress(progress);
    }
    void TearDown() override
    {
        // The doubles are installed outside the fixture, so they must be taken out here or the
        // next test could meet the answers of this one.
        SetOperatorDialogs(nullptr);
        SetOperatorProgress(nullptr);
    }
    TDBConnection& conn() { return db.Local(); }
    void Exec(const std::string& sql) { TTestDatabases::Exec(conn(), sql); }
    // The key comes back in CLI_ID, which Save fills in the local record. Save's own result is
    // dropped, so this suits only records that raise no question.
    int64_t NewCliente(TBaseBLL& bll, const std::string& nome, const std::string& cidade = "", bool ativo = false)
    {
        TFtCliente c;
        c.NOME = nome;
        c.CIDADE = cidade;
        c.ATIVO = ativo;
        bll.Save(&c);
        return c.CLI_ID;
    }
    // Turns a raised Exception into its text for comparison. A call that raises nothing gives "<no
    // error>", so a missing failure shows up as a mismatch; other exception types pass through to
    // GoogleTest.
    static std::string Message(const std::function<void()>& f)
    {
        try {
            f();
        } catch (const Exception& e) {
            return e.Message();
        }
        return "<no error>";
    }

    TTestDatabases db;
    std::shared_ptr<TScriptedDialogs> dialogs = std::make_shared<TScriptedDialogs>();
    std::shared_ptr<TScriptedProgress> progress = std::make_shared<TScriptedProgress>();
};

TEST_F(BaseBLLTest, ValidationErrorsStopTheSaveBeforeAnyKeyOrRow)
{
    TBaseBLL bll(&TFtCliente::ClassInfo(), &conn(), "op");
    EXPECT_TRUE(conn().inUse());
    TFtCliente c;
    EXPECT_EQ(Message([&] { bll.Save(&c); }), "Campo Nome em branco\r\n");
    EXPECT_EQ(Message([&] { bll.SaveNoTransaction(&c); }), "Campo Nome em branco\r\n");
    EXPECT_FALSE(TFactorySQL::TableExists("CONTROLE", &conn()));  // no key was taken
    EXPECT_EQ(Scalar(conn(), "select count(*) from FT_CLIENTE"), "0");
    EXPECT_EQ(conn().TransactionCount(), 0);

    c.NOME = "Ana";
    EXPECT_TRUE(bll.Save(&c));
    // Key 1 for the first accepted record confirms that the two refused saves used up no number.
    EXPECT_EQ(Scalar(conn(), "select NOME from FT_CLIENTE where CLI_ID = 1"), "Ana");
}

TEST_F(BaseBLLTest, AlertsAreAskedAndNoSavesNothing)
{
    TBLLPedidoTeste bll(&conn());
    TFtPedido p;
    // One reply for each of the next two saves: the first is declined and leaves no row, the
    // second accepted and leaves one.
    dialogs->Answers = {mrNo, mrYes};
    EXPECT_FALSE(bll.Save(&p));
    ASSERT_EQ(dialogs->Texts.size(), 1u);
    EXPECT_EQ(dialogs->Texts[0], "Os campos abaixo estão vazios:\r\rTotal zerado\r\n\r\rDeseja continuar?");
    EXPECT_EQ(dialogs->Captions[0], "Atenção");
    EXPECT_EQ(Scalar(conn(), "select count(*) from FT_PEDIDO"), "0");

    EXPECT_TRUE(bll.Save(&p));
    EXPECT_EQ(Scalar(conn(), "select count(*) from FT_PEDIDO"), "1");

    // The queue is empty by now, so a question would be answered No and Message would give "<no
    // error>". Getting the error text shows that errors raise without asking.
    p.TOTAL = -1;
    EXPECT_EQ(Message([&] { bll.Save(&p); }), "Total negativo\r\n");
}

TEST_F(BaseBLLTest, SaveFailingHalfWayLeavesNothingBehind)
{
    TBLLPedidoTeste bll(&conn());
    TFtPedido p;
    p.TOTAL = 10;
    // The valid item comes first, so the failure strikes when the order and one item may already
    // be written; both tables must still end up empty.
    p.Itens.Add()->QTD = 1;
    p.Itens.Add()->QTD = -1;  // refused by the database after the parent row went in
    std::string msg = Message([&] { bll.Save(&p); });
    EXPECT_TRUE(StartsStr("erro ao salvar objeto [TFtPedido] -> ", msg)) << msg;
    EXPECT_EQ(Scalar(conn(), "select count(*) from FT_PEDIDO"), "0");
    EXPECT_EQ(Scalar(conn(), "select count(*) from FT_ITEM"), "0");
    EXPECT_EQ(conn().TransactionCount(), 0);

    // Without a transaction of its own the caller's rollback undoes it.
    TFtPedido q;
    q.TOTAL = 10;
    q.Itens.Add()->QTD = -1;
    // SaveNoTransaction leaves the transaction to its caller, so the test opens one, and must end
    // it by the same id after the failure.
    int id = conn().StarTransaction();
    msg = Message([&] { bll.SaveNoTransaction(&q); });
    EXPECT_TRUE(StartsStr("Erro código 2 -> ", msg)) << msg;
    conn().Rollback(id);
    EXPECT_EQ(Scalar(conn(), "select count(*) from FT_PEDIDO"), "0");
}

// A business object whose saves must stand on their own, as the fiscal
// journal's do.
class TBLLJornalTeste : public TBLLPedidoTeste {
public:
    explicit TBLLJornalTeste(TDBConnection* c) : TBLLPedidoTeste(c)
    {
        // The first setting makes a save commit apart from the caller's transaction; the second
        // turns alerts into an exception instead of a question. The next two tests exercise them
        // one at a time.
        SetTransacaoPropria(true);
        SetSemPergunta(true);
    }
};

TEST_F(BaseBLLTest, ASaveInsideTheCallersTransactionJoinsIt)
{
    // Where the record lands when the caller rolls back, commits, or the
    // save itself fails half-way inside the caller's transaction.
    struct TCaso {
        const char* nome;
        bool propria;   // the journal's kind of business object
        bool confirma;  // the caller commits (else rolls back)
        const char* pedidos;
    };
    const TCaso casos[] = {
        {"caller rolls back: the record goes with it", false, false, "0"},
        {"caller commits: the record stays", false, true, "1"},
        {"own transaction: stays whatever the caller does", true, false, "1"},
    };
    for (const TCaso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Each case counts all orders, so rows kept by the case before must go. Items are deleted
        // before the orders they belong to.
        Exec("delete from FT_ITEM; delete from FT_PEDIDO;");
        std::unique_ptr<TBaseBLL> bll;
        if (c.propria) bll = std::make_unique<TBLLJornalTeste>(&conn());
        else
            bll = std::make_unique<TBLLPedidoTeste>(&conn());
        TFtPedido p;
        p.TOTAL = 10;
        p.Itens.Add()->QTD = 1;
        const int id = conn().StarTransaction();
        EXPECT_TRUE(bll->Save(&p));
        // Whether the save joined or ran on its own, the caller's transaction must still be open
        // afterwards, or the commit or rollback below would have nothing to end.
        EXPECT_TRUE(conn().HasTransaction(id));
        if (c.confirma) conn().Commit(id);
        else
            conn().Rollback(id);
        // Counted only after the caller has finished: the joined save follows the caller, giving 0
        // on rollback and 1 on commit, while the own transaction gives 1 despite the rollback.
        EXPECT_EQ(Scalar(conn(), "select count(*) from FT_PEDIDO"), c.pedidos);
        EXPECT_EQ(conn().TransactionCount(), 0);
    }

    // A joined save that fails half-way leaves the caller's own work as it
    // was, and the caller can still commit it.
    TBLLPedidoTeste bll(&conn());
    // The last case left a committed order behind; without this the final count would be 2 instead
    // of 1.
    Exec("delete from FT_ITEM; delete from FT_PEDIDO;");
    const int id = conn().StarTransaction();
    TFtPedido antes;
    antes.TOTAL = 5;
    bll.Save(&antes);
    TFtPedido ruim;
    ruim.TOTAL = 10;
    ruim.Itens.Add()->QTD = -1;
    const std::string msg = Message([&] { bll.Save(&ruim); });
    EXPECT_TRUE(StartsStr("erro ao salvar objeto [TFtPedido] -> ", msg)) << msg;
    // The counts tell the outcomes apart: undoing the caller's whole transaction would leave 0
    // orders, and keeping the failed order's parent row would leave 2. Only undoing the failed
    // save alone leaves the one with TOTAL 5.
    conn().Commit(id);
    EXPECT_EQ(Scalar(conn(), "select count(*) from FT_PEDIDO"), "1");
    EXPECT_EQ(Scalar(conn(), "select count(*) from FT_PEDIDO where TOTAL = 5"), "1");
}

TEST_F(BaseBLLTest, SavesThatMustNotBeSkippedRaiseInsteadOfAsking)
{
    // The journal's rows and a sale's state after a device call: No to the
    // empty-fields question would lose them, so there is no question.
    TBLLJornalTeste jornal(&conn());
    TBLLPedidoTeste comum(&conn());
    struct TCaso {
        const char* nome;
        std::function<void(TFtPedido&)> salvar;
    };
    // Both routes must behave alike: jornal is set up that way for good, while comum is an
    // ordinary object and asks for it in the call itself.
    const TCaso casos[] = {
        {"journal-like object", [&](TFtPedido& p) { jornal.Save(&p); }},
        {"SaveObrigatorio of an ordinary object", [&](TFtPedido& p) { comum.SaveObrigatorio(&p); }},
    };
    for (const TCaso& c : casos) {
        SCOPED_TRACE(c.nome);
        TFtPedido p;  // TOTAL 0: an alert
        dialogs->Texts.clear();
        // The text is the question's without its closing "Deseja continuar?". Had the operator
        // been asked, the empty queue would have answered No and Message would have returned "<no
        // error>".
        EXPECT_EQ(Message([&] { c.salvar(p); }), "Os campos abaixo estão vazios:\r\rTotal zerado\r\n");
        EXPECT_TRUE(dialogs->Texts.empty()) << "no question";
        EXPECT_EQ(Scalar(conn(), "select count(*) from FT_PEDIDO"), "0");
    }
    // The ordinary Save still asks afterwards.
    TFtPedido p;
    // Uses comum again, so a SaveObrigatorio that left its no-question mode switched on would be
    // noticed here. Texts was cleared in the last pass, so the count of 1 is this question alone.
    dialogs->Answers = {mrYes};
    EXPECT_TRUE(comum.Save(&p));
    EXPECT_EQ(dialogs->Texts.size(), 1u);
}

TEST_F(BaseBLLTest, LoadAndDelete)
{
    TBaseBLL clientes(&TFtCliente::ClassInfo(), &conn(), "op");
    TBLLPedidoTeste pedidos(&conn());
    int64_t cli = NewCliente(clientes, "Ana");
    // A key that is not there gives null, while a key of zero is a caller's mistake and raises.
    EXPECT_EQ(clientes.Load(77), nullptr);
    EXPECT_EQ(Message([&] { clientes.Load(0); }), "Código não pode ser menor ou igual a zero -> TFtCliente");

    TFtPedido p;
    p.TOTAL = 5;
    p.Cliente = TFactorySQL::Load<TFtCliente>(cli, &conn());
    pedidos.Save(&p);
    // The order saved above refers to this customer, so the delete is refused and its transaction
    // closed. Once the order is gone the same delete succeeds.
    EXPECT_EQ(Message([&] { clientes.Delete(cli); }), "Registro sendo Utilizado em outros Cadastros");
    EXPECT_EQ(Scalar(conn(), "select count(*) from FT_CLIENTE"), "1");
    EXPECT_EQ(conn().TransactionCount(), 0);

    EXPECT_TRUE(pedidos.Delete(p.PED_ID));
    EXPECT_TRUE(clientes.Delete(cli));
    // Deleting a record that no longer exists answers false rather than raising.
    EXPECT_FALSE(clientes.DeleteNoTransaction(cli));
}

TEST_F(BaseBLLTest, FindPushAnswersFromItsCacheUntilTheNextSave)
{
    TBaseBLL bll(&TFtCliente::ClassInfo(), &conn(), "op");
    // A negative answer is cached as well, which is what the next lookup depends on. The
    // apostrophe also checks that values are quoted properly in the SQL.
    EXPECT_FALSE(bll.FindPush("FT_CLIENTE", {"NOME"}, {"O'Brien"}));
    // Inserted by plain SQL, past the business object, so the cache does not learn of the new row.
    Exec("insert into FT_CLIENTE (CLI_ID, NOME) values (50, 'O''Brien')");
    EXPECT_FALSE(bll.FindPush("FT_CLIENTE", {"NOME"}, {"O'Brien"}));  // cached
    // This name also serves the "@04" cases below, where "12345" has to find the record called
    // "12" and "13345" must not.
    NewCliente(bll, "12");                                            // a save empties the cache
    EXPECT_TRUE(bll.FindPush("FT_CLIENTE", {"NOME"}, {"O'Brien"}));

    // The mark before the field name selects the kind of match. Against O'Brien, "%" finds "Bri"
    // in the middle, "/" finds "ien" at the end but not "O'B" at the start, and "\" finds "O'B" at
    // the start.
    struct Case {
        const char* field;
        const char* value;
        bool found;
    } cases[] = {
        {"@04NOME", "12345", true},  // between 1200 and 1299 as text
        {"@04NOME", "13345", false}, {"%00NOME", "Bri", true},  {"/00NOME", "ien", true},
        {"/00NOME", "O'B", false},   {"\\00NOME", "O'B", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(bll.FindPush("FT_CLIENTE", {c.field}, {c.value}), c.found) << c.field << " " << c.value;
    // With several fields the values pair up by position; 50 is the key given in the direct
    // insert. One field with no value, as in the next call, raises.
    EXPECT_TRUE(bll.FindPush("FT_CLIENTE", {"NOME", "CLI_ID"}, {"O'Brien", "50"}));
    EXPECT_EQ(Message([&] { bll.FindPush("FT_CLIENTE", {"NOME"}, {}); }),
              "Erro fatal, informe a Velmar - Code Error 1001");
}

TEST_F(BaseBLLTest, CopyPreparesANewRecordWithNewChildren)
{
    TBLLPedidoTeste bll(&conn());
    TFtPedido p;
    p.TOTAL = 3;
    p.Itens.Add()->DESCR = "a";
    p.Itens.Add()->DESCR = "b";
    bll.Save(&p);

    auto copy = bll.Copy(p.PED_ID);
    ASSERT_TRUE(copy);
    auto& c = static_cast<TFtPedido&>(*copy);
    // Zero keys in the order and its items make the next Save insert new rows instead of updating
    // the source, while IDCopia still tells where the copy came from.
    EXPECT_EQ(c.PED_ID, 0);
    EXPECT_EQ(c.IDCopia(), p.PED_ID);
    EXPECT_EQ(c.Itens[0]->ITEM_ID, 0);
    bll.Save(&c);
    EXPECT_EQ(Scalar(conn(), "select count(*) from FT_PEDIDO"), "2");
    EXPECT_EQ(Column(conn(), "select DESCR from FT_ITEM order by ITEM_ID"),
              (std::vector<std::string>{"a", "b", "a", "b"}));
    // The source must keep its own two items; if the copy had taken them over, the total in
    // FT_ITEM would not be four either.
    EXPECT_EQ(TFactorySQL::Load<TFtPedido>(p.PED_ID, &conn())->Itens.Count(), 2);
    EXPECT_EQ(bll.Copy(999), nullptr);
}

TEST_F(BaseBLLTest, ListingsAndTheirFailures)
{
    TBaseBLL bll(&TFtCliente::ClassInfo(), &conn(), "op");
    NewCliente(bll, "Ana");
    NewCliente(bll, "Bia");
    NewCliente(bll, "Alice");
    EXPECT_EQ(bll.GetAll().Rows.size(), 3u);
    EXPECT_EQ(bll.GetAllList().Count(), 3);
    // The text continues a where clause, hence the leading "and", and may end with an order by. It
    // leaves out Bia and puts Ana before Alice by key, so index 1 is Alice.
    auto a = bll.GetList(" and NOME starting with 'A' order by CLI_ID");
    ASSERT_EQ(a.Count(), 2);
    EXPECT_EQ(static_cast<TFtCliente*>(a[1])->NOME, "Alice");

    // A listing that fails says so instead of answering an empty table.
    TBaseBLL bad(&TSemTabela::ClassInfo(), &conn(), "op");
    EXPECT_THROW(bad.GetAll(), Exception);
    EXPECT_TRUE(StartsStr("TBaseBLL.GetList -> ", Message([&] { bad.GetList(""); })));
    EXPECT_EQ(conn().TransactionCount(), 0);
}

TEST_F(BaseBLLTest, MergingDuplicatesMovesReferencesAndDeletesTheDuplicate)
{
    TBaseBLL clientes(&TFtCliente::ClassInfo(), &conn(), "op");
    TBLLPedidoTeste pedidos(&conn());
    int64_t keep = NewCliente(clientes, "Ana");
    int64_t dup = NewCliente(clientes, "Ana (repetida)");
    // Two orders for the duplicate and one for the record to keep, so a complete merge leaves
    // three on the kept one.
    for (int64_t cli : {dup, dup, keep}) {
        TFtPedido p;
        p.TOTAL = 1;
        p.Cliente = TFactorySQL::Load<TFtCliente>(cli, &conn());
        pedidos.Save(&p);
    }
    EXPECT_EQ(Message([&] { clientes.ElimiarRegistroDuplicado(Variant(int(keep)), Variant(int(keep))); }),
              "Os dois códigos devem ser diferentes");

    // Cancelled half-way: nothing moves.
    progress->CancelAtStep = 3;
    EXPECT_EQ(Message([&] { clientes.ElimiarRegistroDuplicado(Variant(int(keep)), Variant(int(dup))); }),
              "Processo cancelado pelo usuário!");
    // Both orders are still with the duplicate, so whatever was done before the cancel has been
    // undone.
    EXPECT_EQ(Scalar(conn(), "select count(*) from FT_PEDIDO where CLI_ID = " + std::to_string(dup)), "2");
    EXPECT_TRUE(clientes.AbortarProcesso());

    // The abort flag is still set after the cancelled run, so it is cleared here, together with
    // the scripted cancel, before the same object merges again.
    clientes.SetAbortarProcesso(false);
    progress->CancelAtStep = -1;
    progress->Texts.clear();
    clientes.ElimiarRegistroDuplicado(Variant(int(keep)), Variant(int(dup)));
    EXPECT_EQ(Scalar(conn(), "select count(*) from FT_PEDIDO where CLI_ID = " + std::to_string(keep)), "3");
    EXPECT_EQ(Scalar(conn(), "select count(*) from FT_CLIENTE"), "1");
    auto has = [&](const std::string& t) {
        return std::find(progress->Texts.begin(), progress->Texts.end(), t) != progress->Texts.end();
    };
    EXPECT_TRUE(has("1 dependências encontradas!"));
    EXPECT_TRUE(has("Atualizando registros da tabela FT_PEDIDO e do campo CLI_ID"));
    EXPECT_TRUE(has("Processo concluído com sucesso!"));
}

TEST_F(BaseBLLTest, MergingStopsOnConflictingRowsAndChangesNothing)
{
    // UNIQUE allows one profile per customer. With a row for each customer, moving the duplicate's
    // row to the kept one would break the constraint. No model here maps this table, so the merge
    // has to learn of the reference from the database.
    Exec("CREATE TABLE FT_PERFIL (PERFIL_ID INTEGER NOT NULL PRIMARY KEY,"
         " CLI_ID INTEGER NOT NULL UNIQUE REFERENCES FT_CLIENTE)");
    TBaseBLL clientes(&TFtCliente::ClassInfo(), &conn(), "op");
    int64_t keep = NewCliente(clientes, "Ana");
    int64_t dup = NewCliente(clientes, "Ana 2");
    Exec("insert into FT_PERFIL values (1, " + std::to_string(keep) + ")");
    Exec("insert into FT_PERFIL values (2, " + std::to_string(dup) + ")");
    EXPECT_EQ(Message([&] { clientes.ElimiarRegistroDuplicado(Variant(int(keep)), Variant(int(dup))); }),
              "Existem registros conflitantes entre os cadastro \"correto\" e \"a serem apagados\"\r\r"
              "Revise os registros da tabela <<FT_PERFIL>>");
    EXPECT_EQ(Scalar(conn(), "select count(*) from FT_CLIENTE"), "2");
    EXPECT_EQ(conn().TransactionCount(), 0);
}

TEST_F(BaseBLLTest, CsvRoundTripKeepsValuesBooleansAndLineBreaks)
{
    TBaseBLL bll(&TFtCliente::ClassInfo(), &conn(), "op");
    NewCliente(bll, "Ana", "linha1\r\nlinha2", true);
    NewCliente(bll, "Bia", "", false);
    TTempFolder tmp;
    std::string file = tmp.File("clientes.csv");
    bll.ExportarParaCSV(file, {1, 2});
    // A line break inside a value is written as two marker characters, so that each record stays
    // on one line; Booleans are written as -1 and 0. The import has to reverse both.
    EXPECT_EQ(ReadFileBytes(file), "CLI_ID;NOME;CIDADE;ATIVO\r\n1;Ana;linha1¨®linha2;-1\r\n2;Bia;;0\r\n");

    Exec("delete from FT_CLIENTE");
    TDataPacket summary = bll.ImportarDeCSV(file, "");
    ASSERT_EQ(summary.Rows.size(), 2u);
    EXPECT_EQ(summary.Rows[0][summary.ColumnIndex("ACAO")].AsString(), "Inserido");
    EXPECT_TRUE(summary.Rows[0][summary.ColumnIndex("SUCESSO")].AsBoolean());
    EXPECT_EQ(Column(conn(), "select NOME || '|' || CIDADE || '|' || ATIVO from FT_CLIENTE order by CLI_ID"),
              (std::vector<std::string>{"Ana|linha1\r\nlinha2|S", "Bia||N"}));
    EXPECT_EQ(Scalar(conn(), "select ATIVO from FT_CLIENTE where CLI_ID = 2"), "N");
    // The same file again finds both keys present, so the rows are updated, not inserted. Position
    // 3 is the action that was read by name above.
    EXPECT_EQ(bll.ImportarDeCSV(file, "").Rows[1][3].AsString(), "Alterado");

    // By a unique column instead of the key.
    WriteFileBytes(file, "NOME;CIDADE;ATIVO\r\nBia;Recife;S\r\nCris;Natal;N\r\n");
    // Bia is found by name and updated under her old key. Cris is not found, and as the file has
    // no CLI_ID the key has to be generated. Booleans are accepted here as S and N too.
    summary = bll.ImportarDeCSV(file, "NOME");
    EXPECT_EQ(summary.Rows[0][3].AsString(), "Alterado");
    EXPECT_EQ(summary.Rows[1][3].AsString(), "Inserido");
    EXPECT_EQ(Column(conn(), "select NOME || ':' || CIDADE || ':' || ATIVO from FT_CLIENTE where CLI_ID > 1"
                             " order by CLI_ID"),
              (std::vector<std::string>{"Bia:Recife:S", "Cris:Natal:N"}));
}

TEST_F(BaseBLLTest, CsvRoundTripOfDatesTimesAndNumbers)
{
    TBLLPedidoTeste bll(&conn());
    TFtPedido p;
    p.TOTAL = 12.5;
    p.DATA = EncodeDate(2026, 3, 14);
    p.HORA = EncodeTime(8, 5, 9, 0);
    p.EMISSAO = EncodeDateTime(2026, 3, 14, 23, 59, 58, 0);
    bll.Save(&p);
    TTempFolder tmp;
    std::string file = tmp.File("pedidos.csv");
    bll.ExportarParaCSV(file, {p.PED_ID});
    // Removing the order first means that the values compared below can only come from the file.
    Exec("delete from FT_PEDIDO");
    bll.ImportarDeCSV(file, "");
    auto back = TFactorySQL::Load<TFtPedido>(p.PED_ID, &conn());
    ASSERT_TRUE(back);
    EXPECT_DOUBLE_EQ(back->TOTAL, 12.5);
    EXPECT_EQ(back->DATA, p.DATA);
    // A TDateTime counts days, so 1e-7 is about 0.009 seconds: it forgives rounding in the text
    // form but would catch the loss of a single second. The date alone is a whole number and must
    // match exactly.
    EXPECT_NEAR(back->HORA, p.HORA, 1e-7);
    EXPECT_NEAR(back->EMISSAO, p.EMISSAO, 1e-7);
}

TEST_F(BaseBLLTest, ImportedRecordTheOperatorDeclinesIsNotReportedAsImported)
{
    TBLLPedidoTeste bll(&conn());
    TTempFolder tmp;
    std::string file = tmp.File("pedidos.csv");
    // Order 5 has a zero total and raises the alert; order 6 reads 2,5 with a decimal comma and
    // raises none. One scripted reply is therefore enough.
    WriteFileBytes(file, "PED_ID;TOTAL\r\n5;0\r\n6;2,5\r\n");
    dialogs->Answers = {mrNo};  // "Total zerado": do not continue
    TDataPacket summary = bll.ImportarDeCSV(file, "");
    ASSERT_EQ(summary.Rows.size(), 2u);
    // The declined row stays in the summary, marked as not successful, and the import goes on to
    // the next row.
    EXPECT_FALSE(summary.Rows[0][2].AsBoolean());
    EXPECT_TRUE(summary.Rows[1][2].AsBoolean());
    EXPECT_EQ(Column(conn(), "select PED_ID from FT_PEDIDO"), std::vector<std::string>{"6"});
}

TEST_F(BaseBLLTest, CsvFilesThatDoNotFitAreRefused)
{
    TBaseBLL bll(&TFtCliente::ClassInfo(), &conn(), "op");
    TTempFolder tmp;
    std::string file = tmp.File("ruim.csv");
    EXPECT_EQ(Message([&] { bll.ImportarDeCSV(file, ""); }), "Arquivo " + file + " não encontrado!");

    // The faults in the header are gathered into one message: two unknown columns and the missing
    // key. Column names are trimmed and put in upper case before the comparison, as the expected
    // text shows.
    WriteFileBytes(file, "NOME;XYZ; drop table FT_CLIENTE\r\nAna;1;2\r\n");
    EXPECT_EQ(Message([&] { bll.ImportarDeCSV(file, ""); }),
              "Erro na estrutura do arquivo " + file + "\r\r" +
                  "A Coluna XYZ do arquivo CSV não localizada na tabela FT_CLIENTE\r\n"
                  "A Coluna DROP TABLE FT_CLIENTE do arquivo CSV não localizada na tabela FT_CLIENTE\r\n"
                  "Coluna Chave não informada no arquivo\r\n");
    EXPECT_TRUE(TFactorySQL::TableExists("FT_CLIENTE", &conn()));

    // One character more than the 40 that NOME accepts, so the value is refused before any row is
    // written.
    WriteFileBytes(file, "CLI_ID;NOME\r\n1;" + std::string(41, 'x') + "\r\n");
    EXPECT_EQ(Message([&] { bll.ImportarDeCSV(file, ""); }),
              "Erro na propriedade Nome\rTamanho maximo de 40 caracteres.");
    EXPECT_EQ(Scalar(conn(), "select count(*) from FT_CLIENTE"), "0");
}

TEST_F(BaseBLLTest, JsonExportAndImportFiles)
{
    TBaseBLL bll(&TFtCliente::ClassInfo(), &conn(), "op");
    NewCliente(bll, "Ana", "Recife", true);
    NewCliente(bll, "Bia");
    TTempFolder tmp;
    std::string file = tmp.File("clientes.json");
    // The keys are deliberately out of order: the array follows the list given, so Bia (2) comes
    // first.
    bll.ExportarParaJSON(file, {2, 1});
    auto doc = nlohmann::json::parse(ReadFileBytes(file));
    ASSERT_TRUE(doc.is_array());
    ASSERT_EQ(doc.size(), 2u);
    EXPECT_EQ(doc[0]["NOME"], "Bia");
    EXPECT_EQ(doc[1]["ATIVO"], "true");
    EXPECT_TRUE(StartsStr("Erro ao tentar carregar dados do item de código 0\r",
                          Message([&] { bll.ExportarParaJSON(file, {0}); })));

    WriteFileBytes(file, R"({"clientes": [{"NOME": "Cris"}]})");
    TDataPacket summary = bll.ImportDeJSON(file);
    EXPECT_EQ(summary.ColumnIndex("MENSAGEM"), 1);
    EXPECT_TRUE(summary.Rows.empty());
    EXPECT_EQ(Message([&] { bll.ImportDeJSON(tmp.File("nada.json")); }),
              "Arquivo " + tmp.File("nada.json") + " não encontrado!");

    // The first call creates the file and the second adds to it; each text gets its own line
    // ending.
    bll.GravaArquivo(tmp.File("log.txt"), "um");
    bll.GravaArquivo(tmp.File("log.txt"), "dois");
    EXPECT_EQ(ReadFileBytes(tmp.File("log.txt")), "um\r\ndois\r\n");
}

}  // namespace
