// The parameter browser, the typed editors and the change-log screen on a
// real back-office database, driven offscreen: what each editor shows, what
// it stores, how a refused value keeps the editor open, and the log filters.

#include "platform/uDialogs.h"

#include "persistence/uDBCommand.h"

#include "shell/uDMPesquisas.h"
#include "shell/uIParametroEditor.h"
#include "shell/uParametro.h"
#include "shell/ui/uEditParametro.h"
#include "shell/ui/uParametroTelas.h"
#include "shell/ui/uSmartComboBox.h"
#include "shell/ui/uSmartEdit.h"
#include "shell/ui/uViewParametro.h"
#include "shell/ui/uViewParametroLog.h"

#include "tests/support/core/uGlobaisFixture.h"
#include "tests/support/core/uTestDatabases.h"
#include "tests/support/ui/uQtTestSupport.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTreeWidget>

#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Records message boxes instead of showing them and answers mrOk at once, so an error box can't
// block a test. The tests read the list to check which errors surfaced, and an empty list means
// that none did.
class TCaixasGravadas : public IOperatorDialogs {
public:
    struct TCaixa {
        std::string texto, titulo;
    };
    // Kept in the order of the calls; the kind, the buttons and the default are dropped.
    std::vector<TCaixa> caixas;
    TModalResult MessageBox(const std::string& text, const std::string& caption, TMsgDlgType, TMsgDlgButtons,
                            TMsgDlgBtn) override
    {
        caixas.push_back({text, caption});
        return mrOk;
    }
};

std::string Celula(QTableWidget* g, int r, int c)
{
    QTableWidgetItem* i = g->item(r, c);
    return i ? i->text().toStdString() : std::string("<none>");
}

// Each test gets a back-office database filled with a small set of parameters, a TParametro
// connected to it and a recorder for message boxes. Edits go through parametros and open the
// registered screens as modal windows, which the tests drive from callbacks set up beforehand.
class TelasParametro : public TQtTest {
protected:
    void SetUp() override
    {
        TQtTest::SetUp();
        SetOperatorDialogs(caixas);
        // Without this there would be no editor for AlterarValor to open; TearDown takes the
        // factory away again.
        RegistrarTelasParametro();
        // The data holds the awkward cases on purpose: 'Vazia' has no parameters, the choice
        // 'Perguntar' has the value '2 ' with a trailing space, and parameter 66 has a single
        // choice '1' that its value '9' does not match.
        TTestDatabases::Exec(db.BackOffice(), "INSERT INTO PARAMETRO_CATEGORIA VALUES (1, 'Vendas');"
                                              "INSERT INTO PARAMETRO_CATEGORIA VALUES (2, 'Caixa');"
                                              "INSERT INTO PARAMETRO_SUBCATEGORIA VALUES (10, 1, 'Descontos');"
                                              "INSERT INTO PARAMETRO_SUBCATEGORIA VALUES (11, 1, 'Vazia');"
                                              "INSERT INTO PARAMETRO_SUBCATEGORIA VALUES (20, 2, 'Abertura');"
                                              "INSERT INTO PARAMETRO_COMBOBOX VALUES (6, 'Perguntar', '2 ');"
                                              "INSERT INTO PARAMETRO_COMBOBOX VALUES (6, 'Nunca', '0');"
                                              "INSERT INTO PARAMETRO_COMBOBOX VALUES (6, 'Sempre', '1');"
                                              "INSERT INTO PARAMETRO_COMBOBOX VALUES (66, 'Um', '1');");
        // The arguments run id, description, type, value, sub-category, maximum, minimum,
        // decimals. The maximum comes before the minimum, so parameter 4 accepts 1 to 10.
        Param(1, "Usa desconto", 1, "N", 10);
        Param(2, "Mensagem do cupom", 2, "Obrigado", 10);
        Param(3, "Percentual máximo", 3, "1,5", 10, "10", "0", 2);
        Param(4, "Dias de validade", 4, "5", 10, "10", "1");
        Param(5, "Início da promoção", 5, "01/01/2025", 10, "31/12/2030", "01/01/2020");
        Param(6, "Imprime segunda via", 6, "1", 10);
        Param(66, "Sem escolha", 6, "9", 10);
        Param(7, "Rodapé", 7, "linha 1", 20);
        Param(8, "Pasta de exportação", 8, "C:\\dados", 20);
        Param(9, "Arquivo de logo", 9, "logo.bmp", 20);
        Param(10, "Cor do fundo", 10, "clRed", 20);
        parametros.SetConnection(&db.BackOffice());
        // This name ends up in the change log, where a later test counts the rows by it.
        parametros.SetUsuario("SUPER");
    }
    void TearDown() override
    {
        SetParametroEditorFactory(nullptr);
        SetOperatorDialogs(nullptr);
        TQtTest::TearDown();
    }

    // Inserts one parameter. Values and limits are text whatever the type, so "1,5" and
    // "31/12/2030" go in as they stand.
    void Param(int id, const std::string& desc, int tipo, const std::string& valor, int sub,
               const std::string& max = "", const std::string& min = "", int decimais = 0)
    {
        ICommandPtr cmd = db.BackOffice().CreateCommand();
        cmd->SetCommandText(
            "INSERT INTO PARAMETRO (M6_ID, M6_DESCRICAO, M6_TIPO, M6_VALOR, M6_VALOR_MAXIMO, M6_VALOR_MINIMO,"
            " M6_EXPLICACAO, M6_M5_ID, M6_DECIMAIS, M6_OBRIGATORIO) VALUES (:ID, :D, :T, :V, :MX, :MN, :E, :S,"
            " :DEC, 'N')");
        cmd->Params().ParamByName("ID").SetAsInteger(id);
        cmd->Params().ParamByName("D").SetAsString(desc);
        cmd->Params().ParamByName("T").SetAsInteger(tipo);
        cmd->Params().ParamByName("V").SetAsString(valor);
        // An omitted limit is stored as NULL and not as an empty string.
        if (max.empty()) cmd->Params().ParamByName("MX").Clear();
        else
            cmd->Params().ParamByName("MX").SetAsString(max);
        if (min.empty()) cmd->Params().ParamByName("MN").Clear();
        else
            cmd->Params().ParamByName("MN").SetAsString(min);
        // Derived from the description, so the browser test can work out the expected detail text
        // from the row it selected.
        cmd->Params().ParamByName("E").SetAsString("Explica " + desc);
        cmd->Params().ParamByName("S").SetAsInteger(sub);
        cmd->Params().ParamByName("DEC").SetAsInteger(decimais);
        cmd->ExecuteCommand();
    }

    // Reads back through parametros rather than from the table, so a test sees the value that
    // callers of GetString get.
    std::string Valor(int id) { return parametros.GetString(id); }

    // Opens the editor of the parameter and runs the script on it.
    void Editar(int id, std::function<void(TfEditParametro&)> script)
    {
        // The callback must be in place before AlterarValor, which does not return while the
        // editor is open. Each script therefore has to end by closing it, with OK, Cancel or
        // Escape. The cast fails the test if some other window comes up.
        WhenModal([script](QWidget* m) {
            auto* e = dynamic_cast<TfEditParametro*>(m);
            ASSERT_NE(e, nullptr);
            script(*e);
        });
        parametros.AlterarValor(id);
    }

    TGlobaisFixture globais;
    // Declared before parametros, which holds a pointer to its connection: members are destroyed
    // in reverse order, so the database goes last of the two.
    TTestDatabases db;
    TParametro parametros;
    std::shared_ptr<TCaixasGravadas> caixas = std::make_shared<TCaixasGravadas>();
};

// Searches all levels for the exact text and returns the first match, or null if there is none. A
// text used twice in the tree would make the result ambiguous, so the test data keeps the names
// distinct.
QTreeWidgetItem* No(QTreeWidget* t, const std::string& texto)
{
    const auto achados = t->findItems(QString::fromStdString(texto), Qt::MatchExactly | Qt::MatchRecursive);
    return achados.isEmpty() ? nullptr : achados.first();
}

TEST_F(TelasParametro, BrowserListsCategoriesAndTheParametersOfASubCategory)
{
    TfViewParametro v(parametros);
    EXPECT_EQ(v.windowTitle().toStdString(), "Parâmetros do Sistema");
    ASSERT_EQ(v.tvCategorias->topLevelItemCount(), 2);
    // Vendas has id 1 and was inserted first, yet Caixa is expected on top: the order follows the
    // names, not the ids.
    EXPECT_EQ(v.tvCategorias->topLevelItem(0)->text(0).toStdString(), "Caixa");
    EXPECT_EQ(v.tvCategorias->topLevelItem(1)->text(0).toStdString(), "Vendas");
    EXPECT_TRUE(v.tvCategorias->topLevelItem(1)->isExpanded());
    EXPECT_EQ(v.tvCategorias->topLevelItem(1)->childCount(), 2);

    v.tvCategorias->setCurrentItem(No(v.tvCategorias, "Descontos"));
    // Ids 1 to 6 and 66 belong to 'Descontos'.
    ASSERT_EQ(v.grdParametros->rowCount(), 7);
    std::map<std::string, std::string> valores;
    // Keyed by the id in column 0, so the checks below do not depend on the order of the rows.
    for (int r = 0; r < 7; ++r) valores[Celula(v.grdParametros, r, 0)] = Celula(v.grdParametros, r, 2);
    EXPECT_EQ(valores["1"], "N");
    EXPECT_EQ(valores["6"], "Sempre") << "a drop-down parameter shows its choice's text";
    EXPECT_EQ(valores["66"], "") << "a value without a choice shows empty";
    // The expected text is built from the description in the same row, so it does not matter which
    // parameter sits in row 1.
    v.grdParametros->setCurrentCell(1, 0);
    EXPECT_EQ(v.mmDetalhe->toPlainText().toStdString(), "Explica " + Celula(v.grdParametros, 1, 1));

    // A category node changes nothing; an empty sub-category empties the grid.
    v.tvCategorias->setCurrentItem(No(v.tvCategorias, "Caixa"));
    EXPECT_EQ(v.grdParametros->rowCount(), 7);
    v.tvCategorias->setCurrentItem(No(v.tvCategorias, "Vazia"));
    EXPECT_EQ(v.grdParametros->rowCount(), 0);
    // With no row to stand on, the current parameter is 0.
    EXPECT_EQ(v.ParametroAtual(), 0);
}

TEST_F(TelasParametro, AlterarOpensTheEditorAndRefreshesTheGrid)
{
    TfViewParametro v(parametros);
    v.tvCategorias->setCurrentItem(No(v.tvCategorias, "Abertura"));
    // The row is looked up by id; -1 survives only if parameter 9 is not listed, and the ASSERT
    // then stops before an invalid row is selected.
    int linha = -1;
    for (int r = 0; r < v.grdParametros->rowCount(); ++r)
        if (Celula(v.grdParametros, r, 0) == "9") linha = r;
    ASSERT_GE(linha, 0);
    v.grdParametros->setCurrentCell(linha, 0);
    bool desabilitado = false;
    WhenModal([&](QWidget* m) {
        // Read while the editor is open, the only time the button is expected to be disabled.
        desabilitado = !v.btnAlterar->isEnabled();
        auto* e = dynamic_cast<TfEditParametroFileName*>(m);
        ASSERT_NE(e, nullptr);
        e->edtValor->setText("novo.png");
        e->btnOK->click();
    });
    v.btnAlterar->click();
    EXPECT_TRUE(desabilitado);
    EXPECT_TRUE(v.btnAlterar->isEnabled());
    EXPECT_EQ(v.ParametroAtual(), 9);
    // Uses the current row, so this checks both that the grid was reloaded and that the selection
    // stayed on the edited parameter.
    EXPECT_EQ(Celula(v.grdParametros, v.grdParametros->currentRow(), 2), "novo.png");
    EXPECT_TRUE(caixas->caixas.empty());

    // The history of the current parameter.
    std::string logTitulo, logDescricao;
    WhenModal([&](QWidget* m) {
        auto* log = dynamic_cast<TfViewParametroLog*>(m);
        ASSERT_NE(log, nullptr);
        logTitulo = log->windowTitle().toStdString();
        logDescricao = log->lblDescricao->text().toStdString();
        log->btnFechar->click();
    });
    v.btnLog->click();
    EXPECT_EQ(logTitulo, "Logs");
    EXPECT_EQ(logDescricao, "Arquivo de logo");

    // A parameter gone meanwhile: the failure reaches the application's
    // handler and the button comes back.
    TTestDatabases::Exec(db.BackOffice(), "DELETE FROM PARAMETRO WHERE M6_ID = 9");
    // No modal callback is set up this time, because the lookup fails before an editor can open.
    // The error box goes to the recorder, and exactly one is expected.
    v.btnAlterar->click();
    EXPECT_TRUE(v.btnAlterar->isEnabled());
    ASSERT_EQ(caixas->caixas.size(), 1u);
    EXPECT_EQ(caixas->caixas[0].titulo, "..:ERRO:..");
    EXPECT_EQ(caixas->caixas[0].texto, "Parametro código 9 não localizado no banco de dados!");
}

// One editor and one edit: editar changes the value but does not press OK, which the test does
// itself, and esperado is the text that must be stored afterwards.
struct TCasoEditor {
    int id;
    const char* nome;
    std::function<void(TfEditParametro&)> editar;
    const char* esperado;
};

void SetLine(QLineEdit* e, const char* t) { e->setText(t); }

// Some stored texts differ from what was entered. The path row edits nothing, yet its folder gains
// a closing backslash, and the memo's line feed is stored as CR LF.
const TCasoEditor CasosEditor[] = {
    {1, "boolean",
     [](TfEditParametro& e) {
         // A cast to a reference throws if the factory made another kind of editor, so the row
         // cannot go on with the wrong one.
         auto& b = dynamic_cast<TfEditParametroBoolean&>(e);
         EXPECT_FALSE(b.chkValor->isChecked());
         EXPECT_EQ(b.chkValor->text().toStdString(), "Usa desconto");
         b.chkValor->setChecked(true);
     },
     "S"},
    {2, "string",
     [](TfEditParametro& e) {
         auto& s = dynamic_cast<TfEditParametroString&>(e);
         EXPECT_EQ(s.edtValor->text().toStdString(), "Obrigado");
         EXPECT_EQ(s.edtValor->maxLength(), 250);
         SetLine(s.edtValor, "Volte sempre");
     },
     "Volte sempre"},
    {4, "integer",
     [](TfEditParametro& e) {
         auto& i = dynamic_cast<TfEditParametroInteger&>(e);
         // Checked first because the next line dereferences the result of the same search.
         ASSERT_NE(e.findChild<QLabel*>("lblMaximo"), nullptr);
         EXPECT_EQ(e.findChild<QLabel*>("lblMaximo")->text().toStdString(), "Valor máximo é de 10");
         EXPECT_EQ(e.findChild<QLabel*>("lblMinimo")->text().toStdString(), "Valor mínimo é de 1");
         i.edtValor->clear();
         // Typed key by key, since setText would bypass input filtering. From "7x," the letter and
         // the comma are refused and "7" is left.
         TypeText(i.edtValor, "7x,");
     },
     "7"},
    {5, "date",
     [](TfEditParametro& e) {
         EXPECT_EQ(e.findChild<QLabel*>("lblMaximo")->text().toStdString(), "Data máxima é 31/12/2030");
         dynamic_cast<TfEditParametroDate&>(e).edtValor->SetText("15/03/2026");
     },
     "15/03/2026"},
    {6, "combobox",
     [](TfEditParametro& e) {
         auto& c = dynamic_cast<TfEditParametroCombobox&>(e);
         ASSERT_EQ(c.cbxValor->count(), 3);
         EXPECT_EQ(c.cbxValor->currentText().toStdString(), "Sempre");
         // The choice's value is '2 ' in the table, but the expected result is "2": the trailing
         // space is not stored.
         c.cbxValor->setCurrentIndex(c.cbxValor->findText("Perguntar"));
     },
     "2"},
    {7, "memo",
     [](TfEditParametro& e) { dynamic_cast<TfEditParametroMemo&>(e).mmValor->setPlainText("linha 1\nlinha 2"); },
     "linha 1\r\nlinha 2"},
    {8, "path", [](TfEditParametro&) {}, "C:\\dados\\"},
    {10, "color",
     [](TfEditParametro& e) {
         // A colour with a name is given by that name, here clRed; one without is written as a
         // dollar sign and eight hex digits, so 0x004080FF becomes "$004080FF" with its leading
         // zeros.
         auto& c = dynamic_cast<TfEditParametroCor&>(e);
         EXPECT_EQ(c.GetValor(), "clRed");
         c.SetCor(0x004080FF);
     },
     "$004080FF"},
};

// The browser by keys alone: F3 opens the editor of the current parameter,
// where Enter walks from the value to "OK (Enter)" and a further Enter saves;
// F2 opens the history and Escape closes it.
TEST_F(TelasParametro, TheBrowserAndTheEditorByKeys)
{
    TfViewParametro v(parametros);
    EXPECT_EQ(v.btnLog->text().toStdString(), "Visualizar log de alterações (F2)");
    EXPECT_EQ(v.btnAlterar->text().toStdString(), "Alterar (F3)");
    v.tvCategorias->setCurrentItem(No(v.tvCategorias, "Abertura"));
    int linha = -1;
    for (int r = 0; r < v.grdParametros->rowCount(); ++r)
        if (Celula(v.grdParametros, r, 0) == "9") linha = r;
    ASSERT_GE(linha, 0);
    v.grdParametros->setCurrentCell(linha, 0);
    ShowAndActivate(&v);
    bool okComFoco = false;
    std::string botoes;
    WhenModal([&](QWidget* m) {
        auto* e = dynamic_cast<TfEditParametroFileName*>(m);
        ASSERT_NE(e, nullptr);
        botoes = e->btnOK->text().toStdString() + "|" + e->btnCancelar->text().toStdString();
        e->edtValor->setFocus();
        // Selecting the old "logo.bmp" makes the typed name replace it instead of being added to
        // it.
        e->edtValor->selectAll();
        TypeText(nullptr, "teclado.png");
        SendKey(nullptr, Qt::Key_Return);
        // Taken between the two Returns: the first must only move the focus to OK, and the second
        // then presses it. If the first one already saved, this check would fail.
        okComFoco = e->focusWidget() == e->btnOK;
        SendKey(nullptr, Qt::Key_Return);
    });
    SendKey(v.grdParametros, Qt::Key_F3);
    EXPECT_EQ(botoes, "OK (Enter)|Cancelar (Esc)");
    EXPECT_TRUE(okComFoco) << "Enter in the value moves to OK";
    EXPECT_EQ(Celula(v.grdParametros, v.grdParametros->currentRow(), 2), "teclado.png");

    bool logAberto = false, logFechou = false;
    WhenModal([&](QWidget* m) {
        logAberto = dynamic_cast<TfViewParametroLog*>(m) != nullptr;
        // The key goes to the focused widget, as a real key press would, and to the window itself
        // if nothing in it has the focus.
        SendKey(m->focusWidget() ? m->focusWidget() : m, Qt::Key_Escape);
        // Has to be read inside the callback, while the window pointer is still known to be good.
        logFechou = !m->isVisible();
    });
    SendKey(v.grdParametros, Qt::Key_F2);
    EXPECT_TRUE(logAberto);
    EXPECT_TRUE(logFechou);
    EXPECT_TRUE(caixas->caixas.empty());
}

TEST_F(TelasParametro, EachEditorShowsTheValueAndStoresWhatWasEdited)
{
    // The rows share one database and run in order, each on a parameter of its own, so no edit
    // disturbs the next. The stored value is read only after Editar returns, when the editor has
    // closed.
    for (const TCasoEditor& c : CasosEditor) {
        Editar(c.id, [&](TfEditParametro& e) {
            EXPECT_EQ(e.windowTitle().toStdString(), "Alteração de Parâmetro") << c.nome;
            // Every button of every editor shows the key that presses it
            // (the date box's calendar arrows, without a text, are not the
            // editor's own).
            static const QRegularExpression tecla(R"(\((F\d+|Enter|Esc)\)$)");
            for (QAbstractButton* b : e.findChildren<QAbstractButton*>()) {
                // Check boxes and radio buttons are abstract buttons too, but they hold a value
                // and carry no key.
                if (qobject_cast<QCheckBox*>(b) || qobject_cast<QRadioButton*>(b) || b->text().isEmpty()) continue;
                EXPECT_TRUE(b->text().contains(tecla)) << c.nome << ": " << b->text().toStdString();
            }
            c.editar(e);
            e.btnOK->click();
        });
        EXPECT_EQ(Valor(c.id), c.esperado) << c.nome;
    }
    EXPECT_TRUE(caixas->caixas.empty());

    // The log names who changed it.
    ICommandPtr cmd = db.BackOffice().CreateCommand();
    cmd->SetCommandText("select count(*) from PARAMETRO_LOG where M7_USUPID = 'SUPER'");
    // One log row per case, so eight for the eight rows of the table. The untouched path counts as
    // well, because its added backslash changes the stored value.
    EXPECT_EQ(cmd->ExecuteReader().Rows[0][0].AsInteger(), int(std::size(CasosEditor)));
}

TEST_F(TelasParametro, EditorDetailsThatAreEasyToGetWrong)
{
    // No matching choice: nothing preselected and an empty value stored.
    Editar(66, [](TfEditParametro& e) {
        EXPECT_EQ(dynamic_cast<TfEditParametroCombobox&>(e).cbxValor->currentIndex(), -1);
        e.btnOK->click();
    });
    // The old '9' is not kept: pressing OK with nothing selected overwrites it.
    EXPECT_EQ(Valor(66), "");

    // An empty folder becomes "\", written back into the edit.
    std::string escrito;
    Editar(8, [&](TfEditParametro& e) {
        auto& p = dynamic_cast<TfEditParametroPath&>(e);
        p.edtValor->clear();
        e.btnOK->click();
        // Read after the click but still inside the callback, to see what saving put into the
        // edit.
        escrito = p.edtValor->text().toStdString();
    });
    EXPECT_EQ(Valor(8), "\\");
    EXPECT_EQ(escrito, "\\");

    // The memo keeps at most 250 characters, a line break counting as its
    // stored CR LF.
    Editar(7, [](TfEditParametro& e) {
        auto& m = dynamic_cast<TfEditParametroMemo&>(e);
        m.mmValor->setPlainText(QString(200, 'a') + "\n" + QString(100, 'b'));
        // 200 letters a, 2 characters for the line break and 48 letters b make 250, so 52 of the
        // 100 letters b are cut. Counting the break as one character would let a 49th through.
        EXPECT_EQ(m.GetValor().size(), 250u);
        e.btnOK->click();
    });
    EXPECT_EQ(Valor(7), std::string(200, 'a') + "\r\n" + std::string(48, 'b'));

    // A colour value naming no colour shows black.
    TTestDatabases::Exec(db.BackOffice(), "UPDATE PARAMETRO SET M6_VALOR = 'azul' WHERE M6_ID = 10");
    Editar(10, [](TfEditParametro& e) {
        EXPECT_EQ(dynamic_cast<TfEditParametroCor&>(e).GetValor(), "clBlack");
        // Leaves through Cancel, so the black that was shown must not replace the stored 'azul'.
        e.btnCancelar->click();
    });
    EXPECT_EQ(Valor(10), "azul");
}

TEST_F(TelasParametro, NumberAndQuickSearchEditors)
{
    Editar(3, [](TfEditParametro& e) {
        auto& d = dynamic_cast<TfEditParametroDouble&>(e);
        // Comes from the decimals given to parameter 3 in SetUp.
        EXPECT_EQ(d.edtValor->DecimalPlaces, 2);
        EXPECT_EQ(e.findChild<QLabel*>("lblMaximo")->text().toStdString(), "Valor máximo é de 10");
        // The comma is the decimal separator, both in the edit and in the stored text.
        d.edtValor->SetText("2,75");
        e.btnOK->click();
    });
    EXPECT_EQ(Valor(3), "2,75");

    // Turns the string parameter 2 into a quick search of type 11, with the seller of code 1 as
    // its value.
    TTestDatabases::Exec(db.BackOffice(),
                         "INSERT INTO CADVEN (VENCOD, VENNOME, VENATIVO) VALUES (1, 'ANA', 'S');"
                         "INSERT INTO CADVEN (VENCOD, VENNOME, VENATIVO) VALUES (2, 'BRUNO', 'S');"
                         "UPDATE PARAMETRO SET M6_TIPO = 11, M6_VALOR = '1', M6_BUSCARAPIDA = 'BRVENDEDOR'"
                         " WHERE M6_ID = 2");
    TDMPesquisas pesquisas(&db.BackOffice());
    // Called by hand before the data module is handed to parametros, so that it is set up by the
    // time an editor asks for its searches.
    pesquisas.DataModuleCreate();
    parametros.SetDMCombo(&pesquisas);
    std::string inicial, colunas;
    Editar(2, [&](TfEditParametro& e) {
        auto& b = dynamic_cast<TfEditParametroBuscaRapida&>(e);
        // The name 'BRVENDEDOR' in the parameter's row has to lead to this very search object, not
        // just to a similar one.
        ASSERT_EQ(b.edtValor->BuscaRapida(), pesquisas.brVendedor);
        ASSERT_EQ(b.edtValor->Columns.size(), 2u);
        colunas = b.edtValor->Columns[0].FieldName + "," + b.edtValor->Columns[1].FieldName;
        inicial = b.GetValor();
        // The key is set as a number and stored as the text "2".
        b.edtValor->SetKeyValue(Variant(2));
        e.btnOK->click();
    });
    EXPECT_EQ(inicial, "1");
    EXPECT_EQ(colunas, "VENCOD,VENNOME");
    EXPECT_EQ(Valor(2), "2");

    Editar(2, [&](TfEditParametro& e) {
        dynamic_cast<TfEditParametroBuscaRapida&>(e).edtValor->Clear();
        e.btnOK->click();
    });
    EXPECT_EQ(Valor(2), "");
    // The streamed message is evaluated only when the expectation fails, that is when the list has
    // an entry, so indexing it with [0] is valid there.
    EXPECT_TRUE(caixas->caixas.empty()) << caixas->caixas[0].titulo << ": " << caixas->caixas[0].texto;
}

TEST_F(TelasParametro, RefusedValueShowsTheErrorAndKeepsTheEditorOpen)
{
    bool aberto = false;
    std::string digitado;
    Editar(4, [&](TfEditParametro& e) {
        auto& i = dynamic_cast<TfEditParametroInteger&>(e);
        // One above the maximum of 10, and set directly, so that the refusal comes from saving and
        // not from typing.
        SetLine(i.edtValor, "11");
        e.btnOK->click();
        // The box was recorded and answered during the click, so by now the editor has had its
        // chance to close; it must still be open with the refused text in it.
        aberto = e.isVisible();
        digitado = i.edtValor->text().toStdString();
        // AlterarValor is still waiting at this point, and Escape ends the editor without saving.
        SendKey(&e, Qt::Key_Escape);
    });
    EXPECT_TRUE(aberto);
    EXPECT_EQ(digitado, "11");
    ASSERT_EQ(caixas->caixas.size(), 1u);
    EXPECT_EQ(caixas->caixas[0].texto, "O valor máximo para este parâmetro é de 10");
    // The title is "ERRO", not the "..:ERRO:.." of the application's handler, so the refusal was
    // reported before the failure got that far.
    EXPECT_EQ(caixas->caixas[0].titulo, "ERRO");
    EXPECT_EQ(Valor(4), "5");
}

TEST_F(TelasParametro, LogListsNewestFirstAndFilters)
{
    // Rows 2 and 3 lie two seconds before and one second after midnight to test the day limits.
    // Row 4 belongs to parameter 2 and must not show up in any of the cases.
    TTestDatabases::Exec(db.BackOffice(),
                         "INSERT INTO PARAMETRO_LOG VALUES (1, 6, '2025-03-01 08:00:00', 'MARIA', '0');"
                         "INSERT INTO PARAMETRO_LOG VALUES (2, 6, '2025-03-02 23:59:58', 'JOSE', '1');"
                         "INSERT INTO PARAMETRO_LOG VALUES (3, 6, '2025-03-03 00:00:01', 'MARIANA', '7');"
                         "INSERT INTO PARAMETRO_LOG VALUES (4, 2, '2025-03-02 10:00:00', 'MARIA', 'x');");
    TfViewParametroLog v(6, parametros, "Imprime segunda via");
    EXPECT_EQ(v.windowTitle().toStdString(), "Logs");
    EXPECT_EQ(v.lblDescricao->text().toStdString(), "Imprime segunda via");

    struct TCaso {
        const char *de, *ate, *usuario;
        std::vector<std::string> usuarios;
    };
    // The end date covers its whole day: 02/03/2025 keeps JOSE at 23:59:58 and drops MARIANA at
    // 00:00:01 on the 3rd. The user filter matches inside the name, so "ARIA" finds MARIA and
    // MARIANA. The quote in "O'BRIEN" must give an empty list, not a failed query.
    const TCaso casos[] = {
        {"", "", "", {"MARIANA", "JOSE", "MARIA"}},
        {"", "02/03/2025", "", {"JOSE", "MARIA"}},
        {"02/03/2025", "", "", {"MARIANA", "JOSE"}},
        {"", "", "ARIA", {"MARIANA", "MARIA"}},
        {"", "", "O'BRIEN", {}},
    };
    for (const TCaso& c : casos) {
        // All three filters are set for every case, empty ones included, so nothing is left over
        // from the case before.
        v.edtDataIni->SetText(c.de);
        v.edtDataFim->SetText(c.ate);
        v.edtUsuario->SetText(c.usuario);
        v.btnBuscar->click();
        EXPECT_TRUE(v.btnBuscar->isEnabled());
        std::vector<std::string> usuarios;
        for (int r = 0; r < v.grdLog->rowCount(); ++r) usuarios.push_back(Celula(v.grdLog, r, 1));
        EXPECT_EQ(usuarios, c.usuarios) << c.de << "|" << c.ate << "|" << c.usuario;
    }
    // The last case leaves "O'BRIEN" in the user filter, which would keep the grid empty for the
    // checks below.
    v.edtUsuario->SetText("");
    v.edtDataIni->SetText("");
    v.edtDataFim->SetText("");
    v.btnBuscar->click();
    ASSERT_EQ(v.grdLog->rowCount(), 3);
    EXPECT_EQ(Celula(v.grdLog, 0, 0), "03/03/2025 00:00:01");
    // Row 1 is JOSE's change to '1', which has the choice "Sempre"; row 0 is MARIANA's change to
    // '7', which matches none.
    EXPECT_EQ(Celula(v.grdLog, 1, 2), "Sempre") << "a choice shows its text";
    EXPECT_EQ(Celula(v.grdLog, 0, 2), "") << "a value without a choice shows empty";
    EXPECT_TRUE(caixas->caixas.empty());
}

}  // namespace
