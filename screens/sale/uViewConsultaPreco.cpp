// This source is compiled on its own, not in a batch of its library: its file-scope helpers share their names with
// those of its neighbours.
#include "screens/sale/uViewConsultaPreco.h"

#include "platform/uSysUtils.h"

#include "sale/uModelVendaItem.h"

#include "screens/sale/uControllerConsultaPreco.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QVBoxLayout>

namespace {
QString q(const std::string& s) { return QString::fromStdString(s); }

// Makes a bold caption. The label belongs to the parent it is given, which deletes it.
QLabel* Titulo(const char* texto, QWidget* pai)
{
    auto* l = new QLabel(texto, pai);
    QFont f = l->font();
    f.setPointSize(11);
    f.setBold(true);
    l->setFont(f);
    // The dialog's style sheet picks captions by this property, QLabel[titulo="true"]; without it
    // the label misses the light text meant for the dark background.
    l->setProperty("titulo", true);
    return l;
}

// Makes a large read-out box. The "visor" property ties it to its own rule in the style sheet, and
// the vertical centring is added to whatever horizontal alignment is asked for.
QLabel* Visor(QWidget* pai, const char* nome, int pontos, Qt::Alignment alinhamento)
{
    auto* l = new QLabel(pai);
    l->setObjectName(nome);
    QFont f = l->font();
    f.setPointSize(pontos);
    f.setBold(true);
    l->setFont(f);
    l->setAlignment(alinhamento | Qt::AlignVCenter);
    l->setProperty("visor", true);
    return l;
}
}  // namespace

std::unique_ptr<IViewConsultaPreco> CriarViewConsultaPrecoPadrao(IControllerConsultaPreco& controller)
{
    return std::make_unique<TfViewConsultaPreco>(controller);
}

TfViewConsultaPreco::TfViewConsultaPreco(IControllerConsultaPreco& controller, QWidget* parent)
    : TForm(parent), FController(controller)
{
    setObjectName("fViewConsultaPreco");
    setWindowTitle("Consulta de preço");
    // A frameless window has no close button, so Escape in FormKeyPress is what ends the dialog
    // from the keyboard.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    SetKeyPreview(true);
    setStyleSheet("TfViewConsultaPreco { background: #1f3b5a; border: 2px solid #0d2033; }"
                  "QLabel[titulo=\"true\"] { color: #d8e4f0; }"
                  "QLabel[visor=\"true\"] { color: #0d2033; background: #f4f8fc; border: 1px solid #0d2033;"
                  " padding: 6px; }"
                  "QLineEdit { font-size: 24px; padding: 4px; }");

    lblCodigo = Titulo("CÓDIGO DO ITEM", this);
    edCampoPrincipal = new QLineEdit(this);
    edCampoPrincipal->setObjectName("edCampoPrincipal");
    lblDescricao = Titulo("DESCRIÇÃO", this);
    edDescr = Visor(this, "edDescr", 22, Qt::AlignLeft);
    edDescr->setText("PASSE O PRODUTO");
    lblQtde = Titulo("QTDE.   X   VALOR UNITÁRIO", this);
    edQtde = Visor(this, "edQtde", 22, Qt::AlignRight);
    lblTotal = Titulo("VALOR DO ITEM", this);
    edPrTot = Visor(this, "edPrTot", 30, Qt::AlignRight);

    auto* raiz = new QGridLayout(this);
    raiz->setContentsMargins(24, 20, 24, 24);
    raiz->setVerticalSpacing(6);
    raiz->setHorizontalSpacing(18);
    raiz->addWidget(lblCodigo, 0, 0, 1, 2);
    raiz->addWidget(edCampoPrincipal, 1, 0, 1, 2);
    raiz->addWidget(lblDescricao, 2, 0, 1, 2);
    raiz->addWidget(edDescr, 3, 0, 1, 2);
    raiz->addWidget(lblQtde, 4, 0);
    raiz->addWidget(lblTotal, 4, 1);
    raiz->addWidget(edQtde, 5, 0);
    raiz->addWidget(edPrTot, 5, 1);
    raiz->setColumnStretch(0, 3);
    raiz->setColumnStretch(1, 2);
    resize(820, 380);
}

TfViewConsultaPreco::~TfViewConsultaPreco() = default;

// Puts the screen back to waiting for a product: the prompt returns to the description box and the
// focus to the input.
void TfViewConsultaPreco::Limpar()
{
    edDescr->setText("PASSE O PRODUTO");
    edQtde->clear();
    edPrTot->clear();
    edCampoPrincipal->clear();
    edCampoPrincipal->setFocus();
}

// Shows the product found. The item is read without a null check, so it must exist. The input box
// is emptied at the end, so that the next barcode does not join the last one.
void TfViewConsultaPreco::SetItemConsultado(TVendaItem* pItem)
{
    edDescr->setText(q(pItem->DESCR));
    // A weighed product shows its three decimals, whatever they are.
    const bool pesado = UpperCase(Trim(pItem->UNVENDA)) == "KG";
    // For 1.5 of a unit stored as " kg " the text is "1,500"; for another unit it is "1,5", and a
    // quantity of 2 is plain "2".
    const std::string qtd = FormatFloat(pesado ? "###,##0.000" : "###,##0.###", pItem->QTDE);
    edQtde->setText(q(qtd + " x " + FormatFloat("###,##0.00", pItem->VALORUNI)));
    edPrTot->setText(q(FormatFloat("###,##0.00", pItem->TOTALITEM)));
    edCampoPrincipal->clear();
}

std::string TfViewConsultaPreco::GetCommandText() { return edCampoPrincipal->text().toStdString(); }

void TfViewConsultaPreco::SetCommandText(const std::string& pTexto)
{
    edCampoPrincipal->setText(q(pTexto));
    edCampoPrincipal->setFocus();
    // The text is left selected, so the next key typed replaces it.
    edCampoPrincipal->selectAll();
}

void TfViewConsultaPreco::MostrarForm() { ShowModal(); }

void TfViewConsultaPreco::showEvent(QShowEvent* e)
{
    TForm::showEvent(e);
    // The window's own centre taken from the screen's centre gives the top-left corner: on a free
    // area of 1920 x 1080 at the origin, 959,539 less 409,189 moves a window of 820 x 380 to
    // 550,350.
    if (QScreen* tela = screen() ? screen() : QGuiApplication::primaryScreen())
        move(tela->availableGeometry().center() - rect().center());
    edCampoPrincipal->setFocus();
}

// A key that is handled is set to a null QChar, so that it does not reach the input box as text;
// other keys go on to the base form.
void TfViewConsultaPreco::FormKeyPress(QChar& key)
{
    if (key == '\r') {
        key = QChar();
        const std::string texto = GetCommandText();
        // Enter on an empty box searches nothing.
        if (!texto.empty()) FController.BuscarProdutoPorCodigoDeBarras(texto);
    } else if (key == '*' || key == 'X' || key == 'x') {
        key = QChar();
        // The star itself never enters the text: typing 3 and then * hands "3" to the controller.
        // An empty box is passed on as well.
        FController.AlterarQTD(GetCommandText());
    } else if (key == QChar(0x1b)) {
        key = QChar();
        SetModalResult(mrCancel);
    } else {
        TForm::FormKeyPress(key);
    }
}

void TfViewConsultaPreco::FormKeyUp(int& key, Qt::KeyboardModifiers shift)
{
    if (key == Qt::Key_F5) {
        // The key is cleared and the base handler skipped, so F5 has no second effect.
        key = 0;
        FController.BuscarProduto();
        return;
    }
    TForm::FormKeyUp(key, shift);
}
