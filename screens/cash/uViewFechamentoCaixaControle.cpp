// This source is compiled on its own, not in a batch of its library: its file-scope constants share their names with
// those of its neighbours.
#include "screens/cash/uViewFechamentoCaixaControle.h"

#include "platform/db/uClientDataSet.h"
#include "platform/uSysUtils.h"
#include "platform/ui/uDBGrid.h"

#include "shell/ui/uSmartEdit.h"

#include "sale/uModelCaixaPDV.h"
#include "sale/uModelUsuario.h"

#include "screens/cash/uControllerFechamentoCaixaControle.h"
#include "screens/cash/uTelaCaixa.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <iterator>

namespace {
// The zeros in the mask force one integer digit and two decimals, so an amount of 0 still shows as
// a full figure.
const char* const kValor = "###,###,##0.00";
}  // namespace

// The view keeps a reference to the controller, so the controller must outlive the object returned
// here.
std::unique_ptr<IViewCaixaFechamentoControle> CriarViewCaixaFechamentoControlePadrao(
    IControllerFechamentoCaixaControle& controller)
{
    return std::make_unique<TfViewFechamentoCaixaControle>(controller);
}

// Builds the widgets and describes the dataset, but loads nothing: the rows arrive with
// SetPreFechamento, which also links the grid to FDados. The widgets are children of the form,
// while the dataset is owned by FDados alone, which is why the destructor has to unlink the two.
TfViewFechamentoCaixaControle::TfViewFechamentoCaixaControle(IControllerFechamentoCaixaControle& controller,
                                                             QWidget* parent)
    : TForm(parent), FController(controller), FDados(std::make_unique<TClientDataSet>())
{
    setObjectName("fViewFechamentoCaixaControle");
    setWindowTitle("Fechamento do Caixa");
    SetKeyPreview(true);

    lbControleAbertura = TelaCaixa::Valor(this, "lbControleAbertura");
    lbOperador = TelaCaixa::Valor(this, "lbOperador");
    lbNRCaixa = TelaCaixa::Valor(this, "lbNRCaixa");
    lbIdentificacao = TelaCaixa::Valor(this, "lbIdentificacao");

    // These are definitions only; SetPreFechamento creates the dataset from them and finds the
    // fields by these exact names.
    FDados->FieldDefs().Add("S4_CARCOD", ftInteger);
    FDados->FieldDefs().Add("CARTIPO", ftString, 30);
    FDados->FieldDefs().Add("S4_VALOR_ENTRADAS", ftFloat);
    FDados->FieldDefs().Add("S4_VALOR_SAIDAS", ftFloat);
    FDados->FieldDefs().Add("S4_VALOR_SALDO", ftFloat);
    FDados->FieldDefs().Add("S4_VALOR_DIGITADO", ftFloat);

    DBGridFechamentos = new TDBGrid(this);
    DBGridFechamentos->setObjectName("DBGridFechamentos");
    TColumn carteira = Coluna("CARTIPO", "Carteira", 260);
    // The grid as a whole is made editable below, so the wallet name has to be locked on its own
    // column.
    carteira.ReadOnly = true;
    // The order matters: the amount sits at column 1, and FormKeyDown and showEvent select that
    // index directly.
    TColumns colunas{carteira, Coluna("S4_VALOR_DIGITADO", "Valor", 140, kValor)};
    // What the session should hold stays out of sight: the count is blind.
    for (const char* oculto : {"S4_CARCOD", "S4_VALOR_ENTRADAS", "S4_VALOR_SAIDAS", "S4_VALOR_SALDO"}) {
        TColumn c = Coluna(oculto, "", 64, kValor);
        c.Visible = false;
        c.ReadOnly = true;
        // Hidden columns go after the two visible ones, so the amount keeps index 1.
        colunas.push_back(c);
    }
    DBGridFechamentos->SetColumns(colunas);
    DBGridFechamentos->SetReadOnly(false);
    // Tab leaves the grid for the next control: the amounts are walked with
    // the arrows.
    DBGridFechamentos->setTabKeyNavigation(false);

    edtValorProximo = TelaCaixa::EditValor(this, "edtValorProximo", "###,##0.00");
    BitBtn1 = TelaCaixa::Botao(this, "BitBtn1", "Cancelar");
    btnConfirmar = TelaCaixa::Botao(this, "btnConfirmar", "Confirmar (Enter)");

    auto* topo = new QGridLayout;
    topo->addWidget(TelaCaixa::Rotulo(this, "Controle de abertura:"), 0, 0);
    topo->addWidget(lbControleAbertura, 0, 1);
    topo->addWidget(TelaCaixa::Rotulo(this, "Operador do Caixa:"), 1, 0);
    // The operator's name spans columns 1 and 2, because only the terminal row below fills both,
    // with number and identification.
    topo->addWidget(lbOperador, 1, 1, 1, 2);
    topo->addWidget(TelaCaixa::Rotulo(this, "Identificação do Caixa:"), 2, 0);
    topo->addWidget(lbNRCaixa, 2, 1);
    topo->addWidget(lbIdentificacao, 2, 2);
    topo->setColumnStretch(2, 1);

    auto* proximo = new QHBoxLayout;
    proximo->addWidget(TelaCaixa::Rotulo(this, "Valor de fundo de troco para o próximo operador:"));
    proximo->addWidget(edtValorProximo, 1);

    auto* raiz = new QVBoxLayout(this);
    raiz->addWidget(TelaCaixa::Titulo(this, "Fechamento do Caixa"));
    raiz->addLayout(topo);
    raiz->addWidget(TelaCaixa::Rotulo(this, "Preencha os valores"));
    raiz->addWidget(DBGridFechamentos, 1);
    raiz->addLayout(proximo);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch(1);
    botoes->addWidget(BitBtn1);
    botoes->addWidget(btnConfirmar);
    raiz->addLayout(botoes);
    resize(560, 460);

    // The edit's own box takes part in the tab order, not its frame.
    QWidget* ordem[] = {BitBtn1, DBGridFechamentos, edtValorProximo->Edit(), btnConfirmar};
    // setTabOrder links one pair at a time, so four widgets need three calls: cancel to grid, grid
    // to fund, fund to confirm. Starting at 1 keeps ordem[i - 1] inside the array.
    for (size_t i = 1; i < std::size(ordem); ++i) setTabOrder(ordem[i - 1], ordem[i]);

    connect(btnConfirmar, &QPushButton::clicked, this, [this] {
        // The button stays disabled while the controller works, so a second click during a message
        // box or a slow write cannot start the closing twice. It is enabled again afterwards so
        // that a refused closing can be retried.
        btnConfirmar->setEnabled(false);
        TelaCaixa::MostrandoErro([&] { FController.Confirmar(); });
        btnConfirmar->setEnabled(true);
    });
    connect(BitBtn1, &QPushButton::clicked, this,
            [this] { TelaCaixa::MostrandoErro([&] { FController.Cancelar(); }); });
    // The flag reads the other way round from its name: while FCanClose is true the query answers
    // false and the window stays open. FecharForm sets it to false, and the query then lets the
    // close through.
    OnCloseQuery = [this] { return !FCanClose; };
    // Escape gives the closing up as "Cancelar" does: nothing is written.
    TeclaDoBotao(BitBtn1, Qt::Key_Escape);
}

// Handles plain Enter in the grid and in the fund edit, setting key to 0 so that nothing else acts
// on it. Everything else, including Enter with Shift, Ctrl or Alt and Enter on a button, goes to
// TForm.
void TfViewFechamentoCaixaControle::FormKeyDown(int& key, Qt::KeyboardModifiers shift)
{
    // Enter walks the count as it is typed: the next wallet, then the change
    // fund for the next operator, then "Confirmar". Moving to the next row
    // commits the amount typed on this one, on this one.
    const bool semModificador = !(shift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier));
    // Qt reports the main key as Key_Return and the keypad one as Key_Enter. The keypad's own
    // modifier is not among those tested, so both count as plain Enter.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && semModificador) {
        QWidget* foco = focusWidget();
        // While an amount is being typed, the focus is on the cell editor, a descendant of the
        // grid, so testing the grid alone would miss it.
        if (foco == DBGridFechamentos || (foco && DBGridFechamentos->isAncestorOf(foco))) {
            key = 0;
            const int linha = DBGridFechamentos->currentIndex().row();
            const int linhas = DBGridFechamentos->model()->rowCount();
            // With 3 rows, Enter on row 1 gives 2 < 3 and moves to row 2; on row 2, 3 < 3 fails
            // and the focus goes to the fund. An empty grid or no current cell gives row -1, which
            // also leads to the fund.
            if (linha >= 0 && linha + 1 < linhas) {
                DBGridFechamentos->setCurrentIndex(DBGridFechamentos->model()->index(linha + 1, 1));
                DBGridFechamentos->setFocus();
            } else {
                edtValorProximo->Edit()->setFocus();
                // With the old value selected, the first digit typed replaces it.
                edtValorProximo->Edit()->selectAll();
            }
            return;
        }
        if (foco == edtValorProximo->Edit()) {
            key = 0;
            // This only moves the focus; the closing is not confirmed by the same Enter that ends
            // the fund.
            btnConfirmar->setFocus();
            return;
        }
    }
    TForm::FormKeyDown(key, shift);
}

TfViewFechamentoCaixaControle::~TfViewFechamentoCaixaControle()
{
    // The grid goes with the form's children, after the dataset.
    DBGridFechamentos->SetDataSet(nullptr);
}

// Rebuilds the dataset from the closing lines, one row per line, and shows it from the first row.
// A null list leaves the grid empty. If a wallet name cannot be found the load stops with an
// exception, and the grid stays detached from the partly filled dataset.
void TfViewFechamentoCaixaControle::SetPreFechamento(TModelList<TCaixaFechamento>* pFechamentos)
{
    FPreenchido = false;
    // The list is borrowed, not copied: it must live until the last GetPreFechamento, which writes
    // the typed amounts into these same objects.
    FFechamentos = pFechamentos;
    TClientDataSet& cds = *FDados;
    // Detached during the load, the grid does not follow each Append and Post.
    DBGridFechamentos->SetDataSet(nullptr);
    // A second call starts from a closed dataset, so rows of an earlier closing do not mix with
    // the new ones.
    if (cds.Active()) cds.Close();
    cds.CreateDataSet();
    cds.EmptyDataSet();
    if (pFechamentos) {
        for (TCaixaFechamento* linha : *pFechamentos) {
            cds.Append();
            cds.FieldByName("S4_CARCOD").SetAsInteger(linha->S4_CARCOD);
            std::string nome;
            try {
                nome = TelaCaixa::NomeCarteira(linha->S4_CARCOD);
            } catch (const std::exception& e) {
                // The row was appended before the name was looked up, so it is dropped before the
                // error leaves.
                cds.Cancel();
                throw Exception("Não foi possível localizar a carteira de código " + IntToStr(linha->S4_CARCOD) +
                                sLineBreak + "Verifique a configuração desta carteira no cadastro" + sLineBreak +
                                e.what());
            }
            cds.FieldByName("CARTIPO").SetAsString(nome);
            cds.FieldByName("S4_VALOR_ENTRADAS").SetAsFloat(linha->S4_VALOR_ENTRADAS);
            cds.FieldByName("S4_VALOR_SAIDAS").SetAsFloat(linha->S4_VALOR_SAIDAS);
            cds.FieldByName("S4_VALOR_SALDO").SetAsFloat(linha->S4_VALOR_SALDO);
            cds.FieldByName("S4_VALOR_DIGITADO").SetAsFloat(linha->S4_VALOR_DIGITADO);
            cds.Post();
        }
    }
    cds.First();
    DBGridFechamentos->SetDataSet(FDados.get());
    FPreenchido = true;
}

// Copies the typed amounts back into the caller's lines, matching by wallet code, and returns that
// same list. If 150 was typed for wallet 3, only S4_VALOR_DIGITADO of that line becomes 150;
// entries, exits and balance stay as they came.
TModelList<TCaixaFechamento>& TfViewFechamentoCaixaControle::GetPreFechamento()
{
    if (!FFechamentos) throw Exception("Fechamento não informado");
    TClientDataSet& cds = *FDados;
    // The codes must be unique in the list, since a search by code cannot tell two rows of one
    // wallet apart. A line without a row keeps the amount it had. Locate also moves the dataset's
    // current row.
    for (TCaixaFechamento* linha : *FFechamentos)
        if (cds.Locate("S4_CARCOD", Variant(linha->S4_CARCOD)))
            linha->S4_VALOR_DIGITADO = cds.FieldByName("S4_VALOR_DIGITADO").AsFloat();
    return *FFechamentos;
}

double TfViewFechamentoCaixaControle::GetValorProximo() { return edtValorProximo->AsDouble(); }

void TfViewFechamentoCaixaControle::SetOperador(TUsuario* pOperador)
{
    // A null operator blanks the label, so no earlier name stays on screen.
    lbOperador->setText(QString::fromStdString(pOperador ? pOperador->USUNAME : std::string()));
}

void TfViewFechamentoCaixaControle::SetCaixaPDV(TCaixaPDV* pCaixaPDV)
{
    // Unlike a null operator, a null terminal leaves both labels as they are.
    if (!pCaixaPDV) return;
    // The mask pads to two digits without cutting longer numbers: 3 shows as 03 and 123 as 123.
    lbNRCaixa->setText(QString::fromStdString(FormatFloat("00", pCaixaPDV->NrCaixa)));
    lbIdentificacao->setText(QString::fromStdString(pCaixaPDV->Identificacao));
}

void TfViewFechamentoCaixaControle::SetNumeroControle(int pNumeroControle)
{
    lbControleAbertura->setText(QString::number(pNumeroControle));
}

void TfViewFechamentoCaixaControle::MostrarForm() { ShowModal(); }

void TfViewFechamentoCaixaControle::FecharForm()
{
    // The flag changes before the modal result, so that a close query raised by ending the modal
    // loop already gets a yes.
    FCanClose = false;
    SetModalResult(mrOk);
}

void TfViewFechamentoCaixaControle::showEvent(QShowEvent* e)
{
    TForm::showEvent(e);
    // The count starts on the first wallet's amount.
    DBGridFechamentos->setFocus();
    // With no rows there is no cell to select, and the focus simply stays on the grid.
    if (DBGridFechamentos->model()->rowCount() > 0)
        DBGridFechamentos->setCurrentIndex(DBGridFechamentos->model()->index(0, 1));
}
