// This source is compiled on its own, not in a batch of its library: its file-scope helpers and constants share their
// names with those of its neighbours.
#include "screens/cash/uViewExtratoCaixa.h"

#include "platform/db/uClientDataSet.h"
#include "platform/uSysUtils.h"
#include "platform/ui/uApplicationErrors.h"
#include "platform/ui/uDBGrid.h"

#include "shell/uVariaveisGlobais.h"

#include "sale/uModelCaixaControle.h"
#include "sale/uModelCaixaPDV.h"
#include "sale/uModelConfiguracao.h"

#include "screens/cash/uControllerExtratoCaixa.h"
#include "screens/cash/uTelaCaixa.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// One mask for the grid columns and the two totals, so the amounts read alike: two decimals, with
// grouped thousands.
const char* const kValor = "###,###,##0.00";
QString q(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

std::unique_ptr<IViewExtratoCaixa> CriarViewExtratoCaixaPadrao(IControllerExtratoCaixa& controller)
{
    return std::make_unique<TfViewExtratoCaixa>(controller);
}

// Only the field definitions are laid down here; the dataset itself is created by SetExtrato, and
// the grid shows no rows before that.
TfViewExtratoCaixa::TfViewExtratoCaixa(IControllerExtratoCaixa& controller, QWidget* parent)
    : TForm(parent), FController(controller), FDados(std::make_unique<TClientDataSet>())
{
    setObjectName("fViewExtratoCaixa");
    setWindowTitle("Extrato de caixa");
    SetKeyPreview(true);

    pnTopo = TelaCaixa::Titulo(this, "");
    pnTopo->setObjectName("pnTopo");
    pnTopo->setFrameShape(QFrame::StyledPanel);
    pnTopo->setAlignment(Qt::AlignCenter);
    pnTopo->setMinimumHeight(40);

    FDados->FieldDefs().Add("CarCod", ftInteger);
    FDados->FieldDefs().Add("CarTipo", ftString, 30);
    FDados->FieldDefs().Add("qtd", ftInteger);
    FDados->FieldDefs().Add("Entrada", ftFloat);
    FDados->FieldDefs().Add("Saida", ftFloat);
    FDados->FieldDefs().Add("Disponivel", ftFloat);
    DBGrid1 = new TDBGrid(this);
    DBGrid1->setObjectName("DBGrid1");
    // The first argument of each column must match a field name defined above, since that is how
    // the grid finds its data.
    DBGrid1->SetColumns({Coluna("CarCod", "Tp", 40), Coluna("CarTipo", "Descrição", 220), Coluna("qtd", "QTD", 50),
                         Coluna("Entrada", "Entradas", 110, kValor), Coluna("Saida", "Saídas", 110, kValor),
                         Coluna("Disponivel", "Dísponivel", 110, kValor)});
    DBGrid1->SetReadOnly(true);

    lbAvista = TelaCaixa::Valor(this, "lbAvista");
    lbAPrazo = TelaCaixa::Valor(this, "lbAPrazo");
    for (QLabel* l : {lbAvista, lbAPrazo}) {
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setMinimumWidth(120);
    }
    btnFechar = TelaCaixa::Botao(this, "btnFechar", "(Esc) Fechar");
    btnImprimir = TelaCaixa::Botao(this, "btnImprimir", "(F2) Imprimir");

    auto* totais = new QHBoxLayout;
    totais->addWidget(TelaCaixa::Rotulo(this, "A Vista:"));
    totais->addWidget(lbAvista);
    totais->addSpacing(24);
    totais->addWidget(TelaCaixa::Rotulo(this, "A Prazo:"));
    totais->addWidget(lbAPrazo);
    totais->addStretch(1);

    auto* raiz = new QVBoxLayout(this);
    raiz->addWidget(pnTopo);
    raiz->addWidget(DBGrid1, 1);
    raiz->addLayout(totais);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch(1);
    botoes->addWidget(btnImprimir);
    botoes->addWidget(btnFechar);
    raiz->addLayout(botoes);
    resize(720, 420);

    connect(btnFechar, &QPushButton::clicked, this, [this] { Protegido([&] { FController.Fechar(); }); });
    connect(btnImprimir, &QPushButton::clicked, this, [this] { Imprimir(); });
    // The controller decides whether the form may close, so the window's own close button is
    // subject to the same answer as Escape.
    OnCloseQuery = [this] { return FController.PodeFechar(); };
}

// Members are destroyed before the base class deletes the child widgets, so the grid outlives
// FDados for a moment. Detaching it first keeps it from touching a freed dataset.
TfViewExtratoCaixa::~TfViewExtratoCaixa() { DBGrid1->SetDataSet(nullptr); }

void TfViewExtratoCaixa::SetExtrato(const TModelList<TCaixaFechamento>& pFechamentos)
{
    TClientDataSet& cds = *FDados;
    // The grid is detached while the rows are rebuilt, so it does not follow each append, and
    // attached again when the list is complete.
    DBGrid1->SetDataSet(nullptr);
    // Closing an active dataset first allows a second call to start over with an empty table; the
    // field definitions from the constructor are reused.
    if (cds.Active()) cds.Close();
    cds.CreateDataSet();
    cds.EmptyDataSet();
    double aVista = 0, aPrazo = 0;
    for (const TCaixaFechamento* f : pFechamentos) {
        cds.Append();
        cds.FieldByName("CarCod").SetAsInteger(f->S4_CARCOD);
        // The list carries only the wallet code, so the name is looked up for each row. An unknown
        // wallet gives an empty description, while a failing search raises and ends the filling.
        cds.FieldByName("CarTipo").SetAsString(TelaCaixa::NomeCarteira(f->S4_CARCOD));
        cds.FieldByName("qtd").SetAsInteger(f->QTD);
        cds.FieldByName("Disponivel").SetAsFloat(f->S4_VALOR_SALDO);
        cds.FieldByName("Entrada").SetAsFloat(f->S4_VALOR_ENTRADAS);
        cds.FieldByName("Saida").SetAsFloat(f->S4_VALOR_SAIDAS);
        cds.Post();
        // Only the exact text "AV" counts as a cash sale; any other value, an empty one included,
        // goes to credit. Balances of 100 and -20 under "AV" and 50 under another type give 80 and
        // 50.
        if (f->TPVenda == "AV") aVista += f->S4_VALOR_SALDO;
        else
            aPrazo += f->S4_VALOR_SALDO;
    }
    // Appending leaves the cursor on the last row; this puts it back on the first before the grid
    // is attached.
    cds.First();
    DBGrid1->SetDataSet(FDados.get());
    const TCaixaControle* sessao = configuracao ? configuracao->CaixaControle() : nullptr;
    // Terminal 3 with session 15 reads "Cx.: 003 Ctrl N° 15"; a missing terminal or session shows
    // as 000 or 0.
    pnTopo->setText(q("Posição até o momento Cx.: " + FormatFloat("000", caixaPDV ? caixaPDV->NrCaixa : 0) +
                      " Ctrl N° " + IntToStr(sessao ? sessao->S1_ID : 0)));
    lbAvista->setText(q(FormatFloat(kValor, aVista)));
    lbAPrazo->setText(q(FormatFloat(kValor, aPrazo)));
}

void TfViewExtratoCaixa::MostrarForm() { ShowModal(); }

// The close query still asks PodeFechar, so the controller has to be ready to answer yes when it
// calls this.
void TfViewExtratoCaixa::FecharForm() { SetModalResult(mrOk); }

void TfViewExtratoCaixa::Imprimir()
{
    // The disabled button doubles as the busy mark: FormKeyUp checks it, so F2 cannot start a
    // second print during the first. Protegido handles a printing error, so the button comes back
    // afterwards.
    btnImprimir->setEnabled(false);
    Protegido([&] { FController.ImprimirExtratoCaixa(); });
    btnImprimir->setEnabled(true);
}

void TfViewExtratoCaixa::FormKeyPress(QChar& key)
{
    if (key == QChar(0x1b)) {
        key = QChar();
        // Escape asks the controller and does not set the modal result itself, the same route as
        // the "(Esc) Fechar" button.
        Protegido([&] { FController.Fechar(); });
    } else {
        TForm::FormKeyPress(key);
    }
}

void TfViewExtratoCaixa::FormKeyUp(int& key, Qt::KeyboardModifiers shift)
{
    // F2 acts on release here, whereas the menu's function keys act on press. The key is consumed
    // even when the button is disabled and nothing is printed.
    if (key == Qt::Key_F2) {
        key = 0;
        if (btnImprimir->isEnabled()) Imprimir();
    } else {
        TForm::FormKeyUp(key, shift);
    }
}
