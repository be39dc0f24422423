// This source is compiled on its own, not in a batch of its library: its file-scope constants share their names with
// those of its neighbours.
#include "screens/sale/uViewVendaEfetuada.h"

#include "platform/db/uClientDataSet.h"
#include "platform/uVariant.h"
#include "platform/ui/uApplicationErrors.h"
#include "platform/ui/uDBGrid.h"

#include "screens/sale/uControllerVendaEfetuada.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// A modal list of finished sales, held in a client dataset that the grid displays. SetListaVenda
// refills the dataset by column name and MostraQuantidades recounts it for the status bar. The
// dataset's cursor is the selection: the controller reads it through getNVendaSelecionado, so code
// that walks the rows has to put the cursor back. Button clicks and the list's own keys are handed
// to the controller.
const char* const kValor = "###,###,##0.00";
}  // namespace

// The form is created without a Qt parent, so the returned pointer is its only owner.
std::unique_ptr<IViewVendaEfetuada> CriarViewVendaEfetuadaPadrao(IControllerVendaEfetuada& controller)
{
    return std::make_unique<TfViewVendaEfetuada>(controller);
}

TfViewVendaEfetuada::TfViewVendaEfetuada(IControllerVendaEfetuada& controller, QWidget* parent)
    : TForm(parent), FController(controller), FVendas(std::make_unique<TClientDataSet>())
{
    setObjectName("fViewVendaEfetuada");
    setWindowTitle("Vendas Efetuadas");
    SetKeyPreview(true);

    // SetListaVenda matches incoming columns against these names, so a field renamed here without
    // its source column stays null. The grid columns and the counts also look fields up by name.
    FVendas->FieldDefs().Add("NVENDA", ftInteger);
    FVendas->FieldDefs().Add("NRCUPFISCAL", ftInteger);
    FVendas->FieldDefs().Add("STATUS_ENVIADO", ftInteger);
    FVendas->FieldDefs().Add("nomclie", ftString, 120);
    FVendas->FieldDefs().Add("valtotal", ftFloat);
    FVendas->FieldDefs().Add("totrecebido", ftFloat);
    FVendas->FieldDefs().Add("valtroco", ftFloat);
    FVendas->FieldDefs().Add("qtdItens", ftLargeint);
    FVendas->FieldDefs().Add("SITREG", ftString, 1);
    FVendas->FieldDefs().Add("HRVENDA", ftTime);
    FVendas->CreateDataSet();

    DBGrid1 = new TDBGrid(this);
    DBGrid1->setObjectName("DBGrid1");
    DBGrid1->SetColumns({Coluna("SITREG", "ST", 30), Coluna("NRCUPFISCAL", "Nr. Documento", 100),
                         Coluna("NVENDA", "Nr. Interno", 80), Coluna("HRVENDA", "Hora", 55, "hh:mm"),
                         Coluna("nomclie", "Cliente", 260), Coluna("valtotal", "Total", 90, kValor),
                         Coluna("qtdItens", "QTD Itens", 75), Coluna("STATUS_ENVIADO", "Enviado", 65)});
    // The grid gets a plain pointer while the form keeps ownership, which is why the destructor
    // has to detach it.
    DBGrid1->SetDataSet(FVendas.get());

    lblLegendaCancelada = new QLabel("ST = * -> Venda Cancelada", this);
    lblLegendaCancelada->setObjectName("lblLegendaCancelada");
    lblLegendaNormal = new QLabel("ST = V -> Venda Normal", this);
    lblLegendaNormal->setObjectName("lblLegendaNormal");

    btnImprimir = new QPushButton("(F2) Imprimir", this);
    btnImprimir->setObjectName("btnImprimir");
    btnCancelar = new QPushButton("(G) Cancelar", this);
    btnCancelar->setObjectName("btnCancelar");
    btnTransmitir = new QPushButton("(F3) Transmitir", this);
    btnTransmitir->setObjectName("btnTransmitir");
    btnSeparar = new QPushButton("(F4) Separar", this);
    btnSeparar->setObjectName("btnSeparar");
    btnVendaRapida = new QPushButton("(F5) Venda Rapida", this);
    btnVendaRapida->setObjectName("btnVendaRapida");
    btnEtiqueta = new QPushButton("(F6) Etiqueta", this);
    btnEtiqueta->setObjectName("btnEtiqueta");
    btnFechar = new QPushButton("(esc) Fechar", this);
    btnFechar->setObjectName("btnFechar");
    Ligar(btnImprimir, &IControllerVendaEfetuada::Reimprimir);
    Ligar(btnCancelar, &IControllerVendaEfetuada::Cancelar);
    Ligar(btnTransmitir, &IControllerVendaEfetuada::TransmitirSelecionada);
    Ligar(btnSeparar, &IControllerVendaEfetuada::ImprimirSeparacao);
    Ligar(btnVendaRapida, &IControllerVendaEfetuada::GerarVendaRapida);
    Ligar(btnEtiqueta, &IControllerVendaEfetuada::ImprimirEtiqueta);
    Ligar(btnFechar, &IControllerVendaEfetuada::Fechar);

    StatusBar0 = new QLabel(this);
    StatusBar0->setObjectName("StatusBar0");
    StatusBar1 = new QLabel(this);
    StatusBar1->setObjectName("StatusBar1");
    for (QLabel* l : {StatusBar0, StatusBar1}) l->setFrameShape(QFrame::StyledPanel);

    auto* raiz = new QVBoxLayout(this);
    raiz->addWidget(DBGrid1, 1);
    auto* baixo = new QHBoxLayout;
    auto* legenda = new QVBoxLayout;
    legenda->addWidget(lblLegendaCancelada);
    legenda->addWidget(lblLegendaNormal);
    baixo->addLayout(legenda);
    baixo->addStretch(1);
    for (QPushButton* b : {btnImprimir, btnCancelar, btnTransmitir, btnSeparar, btnVendaRapida, btnEtiqueta, btnFechar})
        baixo->addWidget(b);
    raiz->addLayout(baixo);
    auto* status = new QHBoxLayout;
    status->addWidget(StatusBar0, 1);
    status->addWidget(StatusBar1, 1);
    raiz->addLayout(status);
    resize(1100, 480);
    // The buttons without a key of the list get one: the release of F2 and
    // G is the list's own.
    TeclaDoBotao(btnTransmitir, Qt::Key_F3);
    TeclaDoBotao(btnSeparar, Qt::Key_F4);
    TeclaDoBotao(btnVendaRapida, Qt::Key_F5);
    TeclaDoBotao(btnEtiqueta, Qt::Key_F6);
    // Fills both panels for the still empty list; it needs the dataset and the status labels, so
    // it runs after they are created.
    MostraQuantidades();
}

TfViewVendaEfetuada::~TfViewVendaEfetuada()
{
    // The grid goes with the form's children, after the list.
    DBGrid1->SetDataSet(nullptr);
}

void TfViewVendaEfetuada::Ligar(QPushButton* botao, void (IControllerVendaEfetuada::*acao)())
{
    // Clicking a button leaves the focus on the grid, so the arrow keys go on moving the
    // selection.
    botao->setFocusPolicy(Qt::NoFocus);
    // In a dialog an auto-default button could be pressed by Enter.
    botao->setAutoDefault(false);
    botao->setMinimumHeight(34);
    connect(botao, &QPushButton::clicked, this, [this, botao, acao] {
        // Disabled while its action runs, enabled again also after a failure.
        botao->setEnabled(false);
        Protegido([&] { (FController.*acao)(); });
        botao->setEnabled(true);
    });
}

// Replaces the whole list and tries to return to the sale that was selected before.
void TfViewVendaEfetuada::SetListaVenda(const OleVariant& cdsData)
{
    TClientDataSet& cds = *FVendas;
    const int anterior = getNVendaSelecionado();
    // Keeps the grid from following the cursor through each appended row.
    cds.DisableControls();
    cds.EmptyDataSet();
    for (const auto& linha : cdsData.Rows) {
        cds.Append();
        for (int i = 0; i < cds.FieldCount(); ++i) {
            TField& campo = cds.Fields(i);
            const int coluna = cdsData.ColumnIndex(campo.FieldName());
            // The sign is tested before the cast, since -1 as size_t would be a huge index. A
            // missing column or a null value leaves the field null in the new row.
            if (coluna >= 0 && !linha[size_t(coluna)].IsNull()) campo.SetValue(linha[size_t(coluna)]);
        }
        cds.Post();
    }
    // The first row is the starting position when no sale was selected before.
    cds.First();
    if (anterior > 0) cds.Locate("NVENDA", Variant(anterior));
    cds.EnableControls();
    MostraQuantidades();
}

// Gives 0 when the dataset is closed or empty; callers here treat only numbers above 0 as a
// selection.
int TfViewVendaEfetuada::getNVendaSelecionado()
{
    if (!FVendas->Active() || FVendas->IsEmpty()) return 0;
    return FVendas->FieldByName("NVENDA").AsInteger();
}

void TfViewVendaEfetuada::MostrarEtiqueta(bool pVisivel) { btnEtiqueta->setVisible(pVisivel); }

void TfViewVendaEfetuada::MostrarModal() { ShowModal(); }

// Setting a modal result ends the ShowModal loop started by MostrarModal.
void TfViewVendaEfetuada::Fechar() { SetModalResult(mrOk); }

void TfViewVendaEfetuada::showEvent(QShowEvent* e)
{
    TForm::showEvent(e);
    DBGrid1->setFocus();
}

// Translates Qt keys into the controller's codes. The controller zeroes the code to consume the
// key, which then skips the base form; otherwise the base handles it as usual. For example, G
// becomes teG, and if that returns as 0, key is cleared too.
void TfViewVendaEfetuada::FormKeyUp(int& key, Qt::KeyboardModifiers shift)
{
    int tecla = 0;
    if (key == Qt::Key_F2) tecla = teF2;
    else if (key == Qt::Key_7 && (shift & Qt::KeypadModifier))
        tecla = teNumPad7;
    else if (key == Qt::Key_G)
        tecla = teG;
    if (tecla) {
        FController.FormKeyUp(tecla);
        if (tecla == 0) {
            key = 0;
            return;
        }
    }
    TForm::FormKeyUp(key, shift);
}

// Only Escape is offered to the controller, with the same convention: a character set to 0 counts
// as consumed.
void TfViewVendaEfetuada::FormKeyPress(QChar& key)
{
    if (key == QChar(0x1b)) {
        char c = '\x1b';
        FController.FormKeyPress(c);
        if (c == 0) {
            key = QChar();
            return;
        }
    }
    TForm::FormKeyPress(key);
}

// Counts by walking the dataset, then restores the selection. With STATUS_ENVIADO values of 1, 0
// and null, the panels report 3 sales and 2 not transmitted.
void TfViewVendaEfetuada::MostraQuantidades()
{
    TClientDataSet& cds = *FVendas;
    StatusBar0->setText(QString::number(cds.RecordCount()) + " Vendas efetuadas");
    int naoTransmitidas = 0;
    // Has to be read before the loop moves the cursor.
    const int atual = getNVendaSelecionado();
    cds.DisableControls();
    for (cds.First(); !cds.Eof(); cds.Next()) {
        TField& enviado = cds.FieldByName("STATUS_ENVIADO");
        // Null counts as not transmitted, just like 0; any other value counts as sent.
        if (enviado.IsNull() || enviado.AsInteger() == 0) ++naoTransmitidas;
    }
    // The loop ends past the last row, so the cursor must be brought back to the earlier sale.
    if (atual > 0) cds.Locate("NVENDA", Variant(atual));
    else
        cds.First();
    cds.EnableControls();
    StatusBar1->setText(naoTransmitidas > 0 ? QString::number(naoTransmitidas) + " Vendas não transmitidas"
                                            : QString("Nenhuma venda para transmitir"));
}
