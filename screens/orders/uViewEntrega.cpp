/*
 * Lets the user type a delivery address and pick its city from a search box, which brings the
 * state into a label. The form stores nothing itself: the two buttons hand the decision to the
 * controller, and the getters expose what the boxes hold. Enter walks through the fields in tab
 * order, and Escape acts as a click on the cancel button.
 */
#include "screens/orders/uViewEntrega.h"

#include "platform/uSysUtils.h"
#include "platform/ui/uApplicationErrors.h"

#include "shell/uDMPesquisas.h"
#include "shell/ui/uSmartEdit.h"

#include "screens/orders/uControllerEntrega.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The four free-text address boxes share this length limit; the city box is built separately,
// without it, because it is a search box.
TSmartEdit* Caixa(QWidget* pai, const char* nome)
{
    auto* e = new TSmartEdit(pai);
    e->setObjectName(nome);
    e->SetMaxLength(TamanhoCampoEntrega);
    return e;
}
}  // namespace

std::unique_ptr<IViewEntrega> CriarViewEntregaPadrao(IControllerEntrega& controller)
{
    return std::make_unique<TfViewEntrega>(controller);
}

TfViewEntrega::TfViewEntrega(IControllerEntrega& controller, QWidget* parent) : TForm(parent), FController(controller)
{
    setObjectName("fViewEntrega");
    setWindowTitle("Endereço de entrega");
    SetKeyPreview(true);

    lblTitulo = new QLabel("Endereço de Entrega", this);
    QFont f = lblTitulo->font();
    f.setPointSize(14);
    f.setBold(true);
    lblTitulo->setFont(f);

    edtLogradouro = Caixa(this, "edtLogradouro");
    edtNumero = Caixa(this, "edtNumero");
    edtComplemento = Caixa(this, "edtComplemento");
    edtBairro = Caixa(this, "edtBairro");
    edtCidade = new TSmartEdit(this);
    edtCidade->setObjectName("edtCidade");
    // Upper case first: a search box reacts to the change of case.
    edtCidade->SetCharCase(ecUpperCase);
    edtCidade->SetLayoutEdit(leSearch);
    lbUF = new QLabel("UF", this);
    lbUF->setObjectName("lbUF");
    lbUF->setMinimumWidth(40);
    lbUF->setFrameShape(QFrame::StyledPanel);
    // The city's state comes with the city chosen.
    edtCidade->LabelDescricao = lbUF;
    edtCidade->LabelFieldName = "UF";
    if (DMPesquisas) edtCidade->SetBuscaRapida(DMPesquisas->brCidade);
    // Typing over a chosen city forgets its state.
    edtCidade->OnChange = [this](TSmartEdit&) {
        // A nonzero code means that a city is still chosen and its state must stay. GetUF reads
        // this label, so clearing it also empties what GetUF returns.
        if (GetCidCod() == 0) lbUF->clear();
    };

    btnConfirmar = new QPushButton("Confirma (Enter)", this);
    btnConfirmar->setObjectName("btnConfirmar");
    btnCancelar = new QPushButton("Voltar (Esc)", this);
    btnCancelar->setObjectName("btnCancelar");
    for (QPushButton* b : {btnConfirmar, btnCancelar}) {
        b->setAutoDefault(true);
        b->setDefault(false);
        b->setMinimumHeight(32);
    }

    auto* grade = new QGridLayout;
    int linha = 0;
    // Rows 0 to 3 take the four boxes, each spanning columns 1 to 3. That leaves linha at 4 for
    // the city, which fills column 1 and gives columns 2 and 3 to the state.
    for (auto [rotulo, caixa] :
         std::initializer_list<std::pair<const char*, TSmartEdit*>>{{"Logradouro", edtLogradouro},
                                                                    {"Número", edtNumero},
                                                                    {"Complemento", edtComplemento},
                                                                    {"Bairro", edtBairro}}) {
        grade->addWidget(new QLabel(rotulo, this), linha, 0);
        grade->addWidget(caixa, linha, 1, 1, 3);
        ++linha;
    }
    grade->addWidget(new QLabel("Cidade", this), linha, 0);
    grade->addWidget(edtCidade, linha, 1);
    grade->addWidget(new QLabel("UF", this), linha, 2);
    grade->addWidget(lbUF, linha, 3);
    grade->setColumnStretch(1, 1);

    auto* raiz = new QVBoxLayout(this);
    raiz->addWidget(lblTitulo);
    raiz->addLayout(grade);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch(1);
    botoes->addWidget(btnConfirmar);
    botoes->addWidget(btnCancelar);
    raiz->addLayout(botoes);
    resize(560, 270);

    QWidget* ordem[] = {edtLogradouro, edtNumero, edtComplemento, edtBairro, edtCidade, btnConfirmar, btnCancelar};
    // Each call links one pair, so the seven widgets need six calls in chain order. FormKeyPress
    // follows the same chain when Enter moves the focus.
    for (size_t i = 1; i < std::size(ordem); ++i) setTabOrder(ordem[i - 1], ordem[i]);

    connect(btnConfirmar, &QPushButton::clicked, this, [this] { Protegido([&] { FController.Confirmar(); }); });
    connect(btnCancelar, &QPushButton::clicked, this, [this] { Protegido([&] { FController.Cancelar(); }); });
    OnCloseQuery = [this] { return !FCanClose; };
}

TfViewEntrega::~TfViewEntrega() = default;

void TfViewEntrega::MostrarForm() { ShowModal(); }

void TfViewEntrega::FecharForm()
{
    // OnCloseQuery returns the negation of FCanClose, so the flag is cleared before the modal
    // result is set and the query then answers true.
    FCanClose = false;
    SetModalResult(mrOk);
}

void TfViewEntrega::Limpar()
{
    edtLogradouro->Clear();
    edtNumero->Clear();
    edtBairro->Clear();
    edtCidade->Clear();
    lbUF->clear();
}

std::string TfViewEntrega::GetLogradouro() { return edtLogradouro->Text(); }
std::string TfViewEntrega::GetNumero() { return edtNumero->Text(); }
std::string TfViewEntrega::GetComplemento() { return edtComplemento->Text(); }
std::string TfViewEntrega::GetBairro() { return edtBairro->Text(); }

// Zero stands for no city: a null key, a negative number and a key that does not convert all end
// there, so a caller needs only one test. A key of 12 returns 12, and one of -3 returns 0.
int TfViewEntrega::GetCidCod()
{
    const Variant& chave = edtCidade->KeyValue();
    try {
        const int cidcod = chave.IsNull() ? 0 : chave.AsInteger();
        return cidcod > 0 ? cidcod : 0;
    } catch (const EConvertError&) {
        return 0;
    }
}

std::string TfViewEntrega::GetUF() { return lbUF->text().toStdString(); }

void TfViewEntrega::showEvent(QShowEvent* e)
{
    TForm::showEvent(e);
    edtLogradouro->SetFocus();
}

void TfViewEntrega::FormKeyPress(QChar& key)
{
    if (key == '\r') {
        // While the city list is open, Enter picks the city there first; the
        // next Enter moves on.
        if (focusWidget() == edtCidade->Edit() && edtCidade->ListSearch() && edtCidade->ListSearch()->isVisible())
            return;
        // A focused button takes Enter itself.
        if (qobject_cast<QAbstractButton*>(focusWidget())) return;
        // Both returns above leave the key as it is, for the list or the button to handle. Here it
        // is used up before the focus goes to the next widget.
        key = QChar();
        focusNextChild();
    } else if (key == QChar(0x1b)) {
        key = QChar();
        btnCancelar->click();
    } else {
        TForm::FormKeyPress(key);
    }
}
