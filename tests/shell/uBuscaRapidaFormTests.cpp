// The search edit and the quick-search dialog over a real back-office table
// on the embedded engine: the list under the edit, the key lookup, the
// dialog's searches, sorting, cache and failures.

#include "platform/db/uClientDataSet.h"
#include "platform/uDialogs.h"
#include "platform/uSysUtils.h"
#include "platform/ui/uApplicationErrors.h"
#include "platform/ui/uForms.h"

#include "persistence/uDBCommand.h"
#include "persistence/uDBConnection.h"

#include "shell/ui/uBuscaRapidaForm.h"
#include "shell/ui/uSmartEdit.h"

#include "tests/support/core/uTestDatabases.h"
#include "tests/support/ui/uQtTestSupport.h"

#include <QCheckBox>
#include <QFont>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Stands in for the operator's message boxes: it records text and caption and answers mrOk at
// once, so an error message neither blocks a test nor goes unnoticed. Tests look at chamadas both
// for the messages they expect and to make sure there were none.
class TDialogosGravados : public IOperatorDialogs {
public:
    struct TChamada {
        std::string texto, titulo;
    };
    std::vector<TChamada> chamadas;
    TModalResult MessageBox(const std::string& text, const std::string& caption, TMsgDlgType, TMsgDlgButtons,
                            TMsgDlgBtn) override
    {
        chamadas.push_back({text, caption});
        return mrOk;
    }
};

// A quick-search component as the search data module configures one.
class TBuscaCidade : public IBuscaRapida {
public:
    std::string tabela = "CIDADE", chave = "CODIGO", lista = "NOME", filtro, campoDefault;
    // Not owned. The fixture's cds holds the data set, and the lookup here, the search edit and
    // the dialog all work through it.
    TClientDataSet* ds = nullptr;
    TColunasGrid colunas = {
        {"CODIGO", "Código", 60, false, ""}, {"NOME", "Cidade", 200, false, ""}, {"UF", "UF", 40, false, ""}};
    bool cache = false;
    TEditCharCase charCase = ecNormal;
    Variant valorChave, valorLista;
    // The last search is kept in the component, not in the dialog, so it outlives the window and
    // the next dialog can restore it.
    bool cacheado = false;
    std::string cacheTexto;
    Variant cacheChave;
    // Counts DoAfterOpen calls, letting a test check that one search opens the data set once.
    int aberturas = 0;

    std::string NomeTabela() const override { return tabela; }
    std::string CampoChave() const override { return chave; }
    std::string CampoLista() const override { return lista; }
    TClientDataSet* ClientDataSet() const override { return ds; }
    std::string FiltroDefault() const override { return filtro; }
    void SetFiltroDefault(const std::string& f) override { filtro = f; }
    const TColunasGrid& ColunasGrid() const override { return colunas; }
    int FormWidth() const override { return 600; }
    int FormHeight() const override { return 410; }
    TEditCharCase CharCase() const override { return charCase; }
    std::string CampoDefaultParaPesquisa() const override { return campoDefault; }
    bool Cache() const override { return cache; }
    Variant ValorChave() const override { return valorChave; }
    Variant ValorLista() const override { return valorLista; }
    void SetValorChave(const Variant& v) override { valorChave = v; }
    void SetValorLista(const Variant& v) override { valorLista = v; }
    void DoAfterOpen() override { ++aberturas; }
    bool Cacheado() const override { return cacheado; }
    std::string CacheTexto() const override { return cacheTexto; }
    Variant CacheChave() const override { return cacheChave; }
    void SetCacheBusca(bool c, const std::string& t, const Variant& k) override
    {
        cacheado = c;
        cacheTexto = t;
        cacheChave = k;
    }
    // Looks one key up and leaves the outcome in valorChave and valorLista: the row's values when
    // found, null in both when not. A failed lookup therefore also wipes an earlier choice.
    bool ExisteValorChave(const std::string& pValor) override
    {
        // Returns before touching ds, so an empty key works even with no data set assigned.
        if (pValor.empty()) {
            valorChave = valorLista = Variant();
            return false;
        }
        // The data set is shared with the dialog's searches and may still be open on another
        // query, so it is closed before its command text changes.
        ds->Close();
        // Names and filter are joined into the text while the key travels as a parameter. For the
        // defaults this reads SELECT A.CODIGO,  A.NOME FROM CIDADE A WHERE A.CODIGO = :VALOR, then
        // the filter and the order. Because the filter follows a condition, it has to begin with
        // AND, as in "AND UF = 'SP'".
        ds->SetCommandText("SELECT A." + chave + ",  A." + lista + " FROM " + tabela + " A WHERE A." + chave +
                           " = :VALOR " + filtro + "  Order by " + lista);
        ds->Params().ParamByName("VALOR").SetAsString(pValor);
        ds->Open();
        const bool achou = !ds->IsEmpty();
        // Both values are read before Close, while the data set still stands on the row.
        valorChave = achou ? ds->FieldByName(chave).Value() : Variant();
        valorLista = achou ? ds->FieldByName(lista).Value() : Variant();
        ds->Close();
        return achou;
    }
};

// Puts a search edit on a real form, wired to a CIDADE table through busca, with a second edit to
// move the focus to. The same busca also feeds the dialog tests, which open the dialog directly or
// through the edit's second button.
class BuscaRapida : public TQtTest {
protected:
    TTestDatabases db;
    std::unique_ptr<TClientDataSet> cds;
    TBuscaCidade busca;
    std::shared_ptr<TDialogosGravados> dialogos = std::make_shared<TDialogosGravados>();
    std::unique_ptr<TForm> form;
    TSmartEdit* edit = nullptr;
    QLabel* uf = nullptr;
    QLineEdit* outro = nullptr;

    void SetUp() override
    {
        TQtTest::SetUp();
        // Installed before anything can raise a message, so even one that comes up during the
        // set-up is recorded.
        SetOperatorDialogs(dialogos);
        // The names are picked for their sorting and matching: "santa maria" begins in lower case
        // and "São Paulo" has an accent as its second letter. In the orders the tests expect,
        // capitals come before small letters and ã comes after o.
        TTestDatabases::Exec(db.BackOffice(),
                             "CREATE TABLE CIDADE (CODIGO INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(60),"
                             " UF CHAR(2));"
                             "INSERT INTO CIDADE VALUES (1, 'São Paulo', 'SP');"
                             "INSERT INTO CIDADE VALUES (2, 'Santos', 'SP');"
                             "INSERT INTO CIDADE VALUES (3, 'Salvador', 'BA');"
                             "INSERT INTO CIDADE VALUES (4, 'Rio de Janeiro', 'RJ');"
                             "INSERT INTO CIDADE VALUES (5, 'santa maria', 'RS');"
                             "INSERT INTO CIDADE VALUES (6, 'Sorocaba', 'SP');"
                             "INSERT INTO CIDADE VALUES (7, 'Campinas', 'SP');");
        cds = db.BackOffice().CreateCommand()->GetClientDataSet(upWhereAll);
        busca.ds = cds.get();

        form = std::make_unique<TForm>();
        auto* layout = new QVBoxLayout(form.get());
        edit = new TSmartEdit(form.get());
        edit->setObjectName("edtCidade");
        uf = new QLabel(form.get());
        outro = new QLineEdit(form.get());
        layout->addWidget(edit);
        layout->addWidget(uf);
        layout->addWidget(outro);
        edit->SetLayoutEdit(leSearch);
        edit->SetBuscaRapida(&busca);
        edit->LabelDescricao = uf;
        edit->LabelFieldName = "UF";
        form->resize(400, 120);
        // The form has to be shown and active before SetFocus, as the tests type into the focused
        // control and rely on focus changes.
        ShowAndActivate(form.get());
        edit->SetFocus();
    }
    void TearDown() override
    {
        // The form goes first because its edit still refers to busca, and through it to the data
        // set. The data set follows while db, which is destroyed with the fixture, still exists.
        form.reset();
        cds.reset();
        SetOperatorDialogs(nullptr);
        TQtTest::TearDown();
    }
    // Returns the NOME column (index 1) of the rows in the list under the edit. A list that was
    // not created yet or is hidden gives an empty result, the same as one without rows.
    std::vector<std::string> LinhasDaLista()
    {
        std::vector<std::string> r;
        TfListSearch* l = edit->ListSearch();
        if (!l || !l->isVisible()) return r;
        for (int i = 0; i < l->Grid->rowCount(); ++i) r.push_back(l->Grid->item(i, 1)->text().toStdString());
        return r;
    }
    // Name on the current row of the list, or an empty string when there is no list or no current
    // row. Unlike LinhasDaLista it does not ask whether the list is visible.
    std::string Atual()
    {
        TfListSearch* l = edit->ListSearch();
        return l && l->LinhaAtual() >= 0 ? l->Grid->item(l->LinhaAtual(), 1)->text().toStdString() : "";
    }
};

TEST_F(BuscaRapida, SearchEditListsMatchesUnderItAndTakesTheChosenKey)
{
    TypeText(edit->Edit(), "S");
    // "santa maria" is missing because the match is case-sensitive.
    EXPECT_EQ(LinhasDaLista(), (std::vector<std::string>{"Salvador", "Santos", "Sorocaba", "São Paulo"}));
    EXPECT_EQ(edit->ListSearch()->StatusBar1->text(), "4 Registros");
    // The sum of the three column widths, 300, plus 50 for the rest of the window.
    EXPECT_EQ(edit->ListSearch()->width(), 60 + 200 + 40 + 50);
    EXPECT_EQ(Atual(), "Salvador");
    // The text is now "So". The list is not narrowed by the second letter but repositioned: "São
    // Paulo" does not begin with "So", yet the Down key below still reaches it from "Sorocaba".
    TypeText(edit->Edit(), "o");
    EXPECT_EQ(Atual(), "Sorocaba");
    // The focus must stay in the edit while the list is open, since that is where the operator
    // goes on typing and where the arrow and Return keys arrive.
    EXPECT_TRUE(edit->Edit()->hasFocus());

    SendKey(edit->Edit(), Qt::Key_Down);
    EXPECT_EQ(Atual(), "São Paulo");
    SendKey(edit->Edit(), Qt::Key_Return);
    EXPECT_EQ(edit->KeyValue(), Variant(1));
    EXPECT_EQ(edit->Text(), "São Paulo");
    EXPECT_EQ(uf->text(), "SP");
    EXPECT_EQ(uf->toolTip(), "SP");
    EXPECT_FALSE(edit->ListSearch()->isVisible());

    // A chosen key survives leaving the edit.
    outro->setFocus();
    ProcessEvents();
    EXPECT_EQ(edit->Text(), "São Paulo");
    EXPECT_TRUE(dialogos->chamadas.empty());
}

TEST_F(BuscaRapida, SearchEditListNeedsEnoughCharactersAndLeavingWithoutKeyEmptiesIt)
{
    // The list waits for three characters: "Sa" must open nothing, and the third letter starts the
    // search.
    edit->QTDCharFind = 3;
    TypeText(edit->Edit(), "Sa");
    EXPECT_TRUE(LinhasDaLista().empty());
    // An inactive data set shows that no query ran at all, not merely that the list stayed hidden.
    EXPECT_FALSE(cds->Active());
    TypeText(edit->Edit(), "n");
    // LIKE is case-sensitive here: "santa maria" does not start with "San".
    EXPECT_EQ(LinhasDaLista(), (std::vector<std::string>{"Santos"}));
    // Escape closes the list but keeps the typed text. It is leaving the edit without a chosen key
    // that empties it, and KeyValue then reads -1, the value for no key.
    SendKey(edit->Edit(), Qt::Key_Escape);
    EXPECT_TRUE(LinhasDaLista().empty());
    EXPECT_EQ(edit->Text(), "San");
    outro->setFocus();
    ProcessEvents();
    EXPECT_EQ(edit->Text(), "");
    EXPECT_EQ(edit->KeyValue(), Variant(-1));

    // A double click on a row takes it; Delete empties the edit again.
    edit->SetFocus();
    TypeText(edit->Edit(), "Cam");
    TfListSearch* l = edit->ListSearch();
    ASSERT_TRUE(l && l->isVisible());
    // The signal is emitted directly instead of clicking at screen positions. Row 0 is "Campinas",
    // the one name beginning with "Cam".
    Q_EMIT l->Grid->cellDoubleClicked(0, 1);
    EXPECT_EQ(edit->KeyValue(), Variant(7));
    EXPECT_EQ(edit->Text(), "Campinas");
    SendKey(edit->Edit(), Qt::Key_Delete);
    EXPECT_EQ(edit->Text(), "");
    EXPECT_EQ(edit->KeyValue(), Variant(-1));
}

TEST_F(BuscaRapida, SettingTheKeyLooksTheDescriptionUpWithABoundValue)
{
    // Starts with AND because it is added to a condition that already tests the key. Key 2 is in
    // SP and passes; key 3 is in BA, so its lookup comes back empty although the row exists.
    edit->FiltroDefault = "AND UF = 'SP'";
    edit->SetKeyValue(Variant(2));
    EXPECT_EQ(edit->Text(), "Santos");
    EXPECT_EQ(uf->text(), "SP");
    edit->SetKeyValue(Variant(3));  // filtered out by the default filter
    EXPECT_EQ(edit->Text(), "");
    EXPECT_EQ(uf->text(), "");
    // Setting -1 clears the edit, matching what KeyValue gives when nothing is chosen.
    edit->SetKeyValue(Variant(-1));
    EXPECT_EQ(edit->Text(), "");

    std::vector<Variant> antes;
    int depois = 0;
    // The handlers are assigned after the earlier SetKeyValue calls, so the counts cover the
    // single call with key 6. One handler receives the new key, the other just the edit, and each
    // must run once.
    edit->OnAfterSetKeyValue = [&](TSmartEdit&, const Variant& v) { antes.push_back(v); };
    edit->OnSetKeyValue = [&](TSmartEdit&) { ++depois; };
    edit->SetKeyValue(Variant(6));
    EXPECT_EQ(edit->Text(), "Sorocaba");
    EXPECT_EQ(antes, (std::vector<Variant>{Variant(6)}));
    EXPECT_EQ(depois, 1);
}

TEST_F(BuscaRapida, MisconfiguredSearchEditTellsWhatToConfigure)
{
    struct TCaso {
        // Damages one property of an edit that is otherwise fully configured, so the message can
        // come from that property alone.
        std::function<void(TSmartEdit&)> estraga;
        std::string mensagem;
    };
    const std::vector<TCaso> casos = {
        {[](TSmartEdit& e) { e.ClientDataSet = nullptr; }, "Configure a propriedade ClientDataSet de edtCidade"},
        {[](TSmartEdit& e) { e.KeyField.clear(); }, "Configure a propriedade KeyField de edtCidade"},
        {[](TSmartEdit& e) { e.ListField.clear(); }, "Configure a propriedade ListField de edtCidade"},
        {[](TSmartEdit& e) { e.TableName.clear(); }, "Configure a propriedade TableName de edtCidade"},
        {[](TSmartEdit& e) { e.Columns.clear(); }, "Configure a propriedade Columns de edtCidade"},
        {[](TSmartEdit& e) { e.Columns[1].FieldName.clear(); },
         "Clique na propriedade Columns do campo \r\n< edtCidade > e configure a propriedade FieldName \r\n\r\n..: SE-001 :.."},
    };
    for (const auto& c : casos) {
        // A fresh edit for each case keeps the damage of one case out of the next. It is destroyed
        // at the end of each pass, before the form that is its parent, and Qt then takes it off
        // the parent's list.
        TSmartEdit e(form.get());
        e.setObjectName("edtCidade");
        e.SetLayoutEdit(leSearch);
        e.SetBuscaRapida(&busca);
        // Must come after SetBuscaRapida, which fills these properties from busca and would undo
        // the damage.
        c.estraga(e);
        // The recorder is shared by all the cases, so it is emptied to let the count of one below
        // refer to this case.
        dialogos->chamadas.clear();
        TypeText(e.Edit(), "S");
        // Typing one letter must raise exactly one message. This is an ASSERT because the next
        // lines read the first entry, which would not exist if nothing had been shown.
        ASSERT_EQ(dialogos->chamadas.size(), 1u) << c.mensagem;
        EXPECT_EQ(dialogos->chamadas[0].texto, c.mensagem);
        EXPECT_EQ(dialogos->chamadas[0].titulo, "..:ERRO:..");
    }
}

// ------------------------------------------------------------------ dialog

struct TPesquisa {
    // Also becomes the last part of the test's name, where GoogleTest accepts just letters, digits
    // and underscores, and must be unique within the suite.
    const char* name;
    const char* texto;
    bool maiusculas;
    // Expected names in display order, so a case checks the sorting as well as the matching.
    std::vector<std::string> nomes;
};

// Found by GoogleTest through argument-dependent lookup; without it a failing case would be
// printed as raw bytes.
void PrintTo(const TPesquisa& p, std::ostream* os) { *os << p.name; }

class BuscaRapidaPesquisa : public BuscaRapida, public ::testing::WithParamInterface<TPesquisa> {};

TEST_P(BuscaRapidaPesquisa, DialogSearchesTheColumnFromTheTypedText)
{
    const TPesquisa& p = GetParam();
    // Built without running it modally, so the test can set its fields and call AplicarFiltro
    // directly.
    TfBuscaRapidaForm dlg(busca, busca.colunas);
    // With campoDefault empty the dialog searches NOME, the list field, and not CODIGO, the first
    // column. The label shows that column's title.
    EXPECT_EQ(dlg.campoBusca, "NOME");
    EXPECT_EQ(dlg.lbCampo->text(), "Cidade");
    dlg.chkMaiusculas->setChecked(p.maiusculas);
    dlg.edtBusca->setText(QString::fromUtf8(p.texto));
    dlg.AplicarFiltro();
    std::vector<std::string> nomes;
    for (int i = 0; i < dlg.Linhas(); ++i) nomes.push_back(dlg.Celula(i, "NOME").toStdString());
    EXPECT_EQ(nomes, p.nomes);
    EXPECT_EQ(dlg.StatusBar1->text().toStdString(), std::to_string(p.nomes.size()) + " Registros Encontrados");
    EXPECT_EQ(busca.aberturas, 1);
}

// "sa" does not find "São Paulo" even when case is ignored, because ã is not a. Ignoring case
// changes the matching but not the order, so "santa maria" still comes last. A leading % makes the
// text match anywhere: "%o" drops "Campinas" and "santa maria", the two names without an o. The
// quote in "O'Brien" must give an empty result, not a database error.
INSTANTIATE_TEST_SUITE_P(
    Textos, BuscaRapidaPesquisa,
    ::testing::Values(
        TPesquisa{"IgnoringCase", "sa", false, {"Salvador", "Santos", "santa maria"}},
        TPesquisa{"MatchingCase", "sa", true, {"santa maria"}},
        TPesquisa{
            "PercentSearchesAnywhere", "%o", false, {"Rio de Janeiro", "Salvador", "Santos", "Sorocaba", "São Paulo"}},
        TPesquisa{"QuoteIsJustText", "O'Brien", false, {}},
        TPesquisa{"EmptyListsAll",
                  "",
                  false,
                  {"Campinas", "Rio de Janeiro", "Salvador", "Santos", "Sorocaba", "São Paulo", "santa maria"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BuscaRapida, OperatorSearchesChoosesAndTheEditTakesTheKey)
{
    std::string shot;
    // Must be set up before the click further down, which does not return until the dialog is
    // closed; the steps inside run while it is open.
    WhenModal([&](QWidget* w) {
        auto* dlg = qobject_cast<TfBuscaRapidaForm*>(w);
        // An ASSERT inside a lambda leaves just the lambda, not the test, but that is enough to
        // keep the steps below from using a null dialog.
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->windowTitle(), "Busca");
        EXPECT_EQ(dlg->size(), QSize(600, 410));
        TypeText(nullptr, "sa");
        SendKey(nullptr, Qt::Key_Return);  // no row yet: searches
        EXPECT_EQ(dlg->Linhas(), 3);
        // With rows loaded, further typing moves the current row instead of searching again, so
        // the three rows stay and the text reads "santa". Up then goes from the third row back to
        // "Santos".
        TypeText(nullptr, "nta");  // positions on "santa maria"
        EXPECT_EQ(dlg->Celula(dlg->LinhaAtual(), "NOME"), "santa maria");
        SendKey(nullptr, Qt::Key_Up);
        EXPECT_EQ(dlg->Celula(dlg->LinhaAtual(), "NOME"), "Santos");
        ProcessEvents(50);
        shot = SaveScreenshot(dlg, "BuscaRapida");
        // Return has two meanings: it searches while there are no rows and confirms once a row is
        // current.
        SendKey(nullptr, Qt::Key_Return);  // confirms the current row
    });
    edit->SecondButton()->click();
    // The choice passes through two places: the dialog leaves key and name in busca, and the edit
    // then takes them over.
    EXPECT_EQ(busca.valorChave, Variant(2));
    EXPECT_EQ(busca.valorLista, Variant("Santos"));
    EXPECT_EQ(edit->KeyValue(), Variant(2));
    EXPECT_EQ(edit->Text(), "Santos");
    EXPECT_TRUE(dialogos->chamadas.empty());
    EXPECT_FALSE(shot.empty());
}

TEST_F(BuscaRapida, AKeyThatIsNotShownStillComesBackWithTheChosenRow)
{
    // As the product search: its key column is hidden.
    busca.colunas = {{"NOME", "Cidade", 200, false, ""}, {"UF", "UF", 40, false, ""}};
    WhenModal([&](QWidget* w) {
        auto* dlg = qobject_cast<TfBuscaRapidaForm*>(w);
        ASSERT_NE(dlg, nullptr);
        TypeText(nullptr, "camp");
        // The first Return runs the search for "camp" and the second confirms its single row,
        // "Campinas".
        SendKey(nullptr, Qt::Key_Return);
        SendKey(nullptr, Qt::Key_Return);
    });
    EXPECT_TRUE(showFormBusca(busca));
    // The key is 7 although no column shows it, so the dialog has to query the key field besides
    // the columns it displays.
    EXPECT_EQ(busca.valorChave, Variant(7));
    EXPECT_EQ(busca.valorLista, Variant("Campinas"));
}

TEST_F(BuscaRapida, EscapeCancelsAndTheCacheBringsTheLastSearchBack)
{
    busca.cache = true;
    // A leftover value that cancelling must replace with null; without it the IsNull check below
    // would pass even if Escape changed nothing.
    busca.valorChave = 9;
    WhenModal([&](QWidget*) {
        TypeText(nullptr, "sa");
        SendKey(nullptr, Qt::Key_Return);
        // Moves from "Salvador" to "Santos", so the second opening can show that the row is
        // restored too and not merely the first one selected.
        SendKey(nullptr, Qt::Key_Down);
        SendKey(nullptr, Qt::Key_Escape);
    });
    EXPECT_FALSE(showFormBusca(busca));
    EXPECT_FALSE(cds->Active());
    EXPECT_TRUE(busca.valorChave.IsNull());
    EXPECT_TRUE(busca.valorLista.IsNull());

    std::string texto, atual;
    WhenModal([&](QWidget* w) {
        auto* dlg = qobject_cast<TfBuscaRapidaForm*>(w);
        // Text and row are copied inside the callback because the dialog is gone once
        // showFormBusca returns.
        texto = dlg->edtBusca->text().toStdString();
        atual = dlg->Celula(dlg->LinhaAtual(), "NOME").toStdString();
        SendKey(nullptr, Qt::Key_Delete);  // clears the search and the cache
        EXPECT_EQ(dlg->StatusBar1->text(), "0 Registros Encontrados");
        SendKey(nullptr, Qt::Key_Escape);
    });
    EXPECT_FALSE(showFormBusca(busca));
    EXPECT_EQ(texto, "sa");
    EXPECT_EQ(atual, "Santos");
    // Delete dropped the stored search although the cache option itself is still on, which is why
    // the third opening below starts with an empty text.
    EXPECT_FALSE(busca.cacheado);

    WhenModal([&](QWidget* w) {
        auto* dlg = qobject_cast<TfBuscaRapidaForm*>(w);
        texto = dlg->edtBusca->text().toStdString();
        SendKey(nullptr, Qt::Key_Escape);
    });
    // The way the non-visual search opens it: the same dialog.
    EXPECT_FALSE(AbrirDialogoBuscaRapida(busca));
    EXPECT_EQ(texto, "");
}

TEST_F(BuscaRapida, ClickingATitleSortsAscendingThenDescending)
{
    TfBuscaRapidaForm dlg(busca, busca.colunas);
    dlg.AplicarFiltro();
    // Joins the UF of the rows in display order, so one string comparison checks the whole order;
    // codigos below does the same for the key.
    auto ufs = [&] {
        std::string s;
        for (int i = 0; i < dlg.Linhas(); ++i) s += dlg.Celula(i, "UF").toStdString() + " ";
        return s;
    };
    auto codigos = [&] {
        std::string s;
        for (int i = 0; i < dlg.Linhas(); ++i) s += dlg.Celula(i, "CODIGO").toStdString() + " ";
        return s;
    };
    // Some text to lose: choosing a column also makes it the searched one and empties the edit,
    // since the old text was meant for another column.
    dlg.edtBusca->setText("x");
    dlg.OrdenaPelaColuna(2);
    // The active index is named after direction and field: idxNorma plus the field for ascending,
    // idxDesc plus the field for descending. A repeated click on the same title switches between
    // them, so the third click is ascending again.
    EXPECT_EQ(dlg.IndiceAtivo(), "idxNormaUF");
    EXPECT_EQ(ufs(), "BA RJ RS SP SP SP SP ");
    EXPECT_EQ(dlg.campoBusca, "UF");
    EXPECT_EQ(dlg.lbCampo->text(), "UF");
    EXPECT_EQ(dlg.edtBusca->text(), "");
    EXPECT_TRUE(dlg.Grid->horizontalHeaderItem(2)->font().bold());
    EXPECT_FALSE(dlg.Grid->horizontalHeaderItem(1)->font().bold());
    dlg.OrdenaPelaColuna(2);
    EXPECT_EQ(dlg.IndiceAtivo(), "idxDescUF");
    EXPECT_EQ(ufs(), "SP SP SP SP RS RJ BA ");
    dlg.OrdenaPelaColuna(2);
    EXPECT_EQ(dlg.IndiceAtivo(), "idxNormaUF");
    // Numbers sort by value, not as text.
    dlg.OrdenaPelaColuna(0);
    EXPECT_EQ(codigos(), "1 2 3 4 5 6 7 ");
    dlg.OrdenaPelaColuna(0);
    EXPECT_EQ(codigos(), "7 6 5 4 3 2 1 ");
    // Calculated columns do not sort.
    busca.colunas[1].Calculado = true;
    // A second dialog, because dlg already has an active index. Here the index name must still be
    // empty after the click.
    TfBuscaRapidaForm outra(busca, busca.colunas);
    outra.AplicarFiltro();
    outra.OrdenaPelaColuna(1);
    EXPECT_EQ(outra.IndiceAtivo(), "");
}

TEST_F(BuscaRapida, DatabaseErrorFromTheSearchButtonIsShownUnderErro)
{
    busca.tabela = "CIDADE_QUE_NAO_EXISTE";
    TfBuscaRapidaForm dlg(busca, busca.colunas);
    // Goes through the button, whose handler turns the database error into a message; the operator
    // sees it and no exception leaves the click.
    dlg.btnBuscar->click();
    ASSERT_EQ(dialogos->chamadas.size(), 1u);
    EXPECT_EQ(dialogos->chamadas[0].titulo, "ERRO");
    // rfind with position 0 tests for a beginning. What follows the fixed heading is not compared,
    // as it depends on the database.
    EXPECT_EQ(dialogos->chamadas[0].texto.rfind("ERRO AO CONSULTAR BANCO DE DADOS!\r\n\r\n", 0), 0u)
        << dialogos->chamadas[0].texto;
    EXPECT_EQ(dlg.Linhas(), 0);
}

TEST_F(BuscaRapida, LookupOfAnEmptyKeyDoesNotQuery)
{
    // Leftover values, so that finding null afterwards proves the empty key cleared them.
    busca.valorChave = 1;
    busca.valorLista = "x";
    busca.ds = nullptr;  // a query would fail
    EXPECT_FALSE(busca.ExisteValorChave(""));
    EXPECT_TRUE(busca.valorChave.IsNull());
}

}  // namespace
