/*
 * Lets the operator change one configuration parameter, with a different editor for each type of
 * value. The base form builds the description, an empty value area and the buttons; each derived
 * constructor then puts its editor in that area and loads the stored text. On OK, Confirmar asks
 * the derived class for the new text through GetValor and passes it to the parameter's
 * SalvarNovoValor. The form closes with mrOk only if saving raises no exception. The parameter is
 * held by pointer and not owned, so it must outlive the form.
 */
#include "shell/ui/uEditParametro.h"

#include "platform/uDialogs.h"
#include "platform/uSysUtils.h"
#include "platform/ui/uApplicationErrors.h"
#include "platform/ui/uDialogosPadrao.h"

#include "persistence/uDBCommand.h"

#include "shell/uDMPesquisas.h"
#include "shell/ui/uSmartComboBox.h"
#include "shell/ui/uSmartEdit.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstdio>

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

// The named colours in the order the user-interface library looks a colour's
// name up; their values come from the parameter service's own table.
const char* const NomesDeCores[] = {
    "clBlack",
    "clMaroon",
    "clGreen",
    "clOlive",
    "clNavy",
    "clPurple",
    "clTeal",
    "clGray",
    "clSilver",
    "clRed",
    "clLime",
    "clYellow",
    "clBlue",
    "clFuchsia",
    "clAqua",
    "clWhite",
    "clMoneyGreen",
    "clSkyBlue",
    "clCream",
    "clMedGray",
    "clActiveBorder",
    "clActiveCaption",
    "clAppWorkSpace",
    "clBackground",
    "clBtnFace",
    "clBtnHighlight",
    "clBtnShadow",
    "clBtnText",
    "clCaptionText",
    "clDefault",
    "clGrayText",
    "clHighlight",
    "clHighlightText",
    "clInactiveBorder",
    "clInactiveCaption",
    "clInactiveCaptionText",
    "clInfoBk",
    "clInfoText",
    "clMenu",
    "clMenuText",
    "clNone",
    "clScrollBar",
    "cl3DDkShadow",
    "cl3DLight",
    "clWindow",
    "clWindowFrame",
    "clWindowText",
};

// The screen colour of a colour value; system colours take the palette's.
QColor CorDaTela(TColor cor, const QPalette& paleta)
{
    // Unsigned, so that the mask and the shifts work on plain bits even when the colour value is
    // negative.
    const uint32_t v = uint32_t(cor);
    // A top byte of FF marks a system colour; each of them is drawn with the palette's button
    // colour.
    if ((v & 0xFF000000u) == 0xFF000000u) return paleta.color(QPalette::Button);
    // Red is in the lowest byte: $00F0CAA6 gives red A6 (166), green CA (202) and blue F0 (240).
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}
}  // namespace

// Prefers a name to a number. The table is tried in order, so when two names share a value the
// first one is returned; a name the parameter service does not know is skipped.
std::string ColorToString(TColor cor)
{
    for (const char* nome : NomesDeCores) {
        TColor c = 0;
        if (TryStringToColor(nome, c) && c == cor) return nome;
    }
    char buf[16];
    // Eight hexadecimal digits, zero-filled: 0x123456 becomes "$00123456". With the $ and the
    // terminator that takes 10 of the 16 bytes.
    std::snprintf(buf, sizeof buf, "$%08X", unsigned(uint32_t(cor)));
    return buf;
}

// ---------------------------------------------------------------- the base

TfEditParametro::TfEditParametro(TParametro& pParametro, QWidget* parent) : TForm(parent), FParametro(&pParametro)
{
    // Runs before the derived constructors, which need the value and limit layouts made here.
    // GetValor is not called during construction, only when OK is clicked, when the editor exists.
    setWindowTitle("Alteração de Parâmetro");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);

    lblDescricao = new QLabel("Descrição", this);
    lblDescricaoValor = new QLabel(Q(pParametro.Descricao), this);
    lblDescricaoValor->setObjectName("lblDescricaoValor");
    lblDescricaoValor->setWordWrap(true);
    QFont negrito = lblDescricaoValor->font();
    negrito.setBold(true);
    lblDescricaoValor->setFont(negrito);
    lblValor = new QLabel("Valor", this);

    btnOK = new QPushButton("OK (Enter)", this);
    btnOK->setObjectName("btnOK");
    btnCancelar = new QPushButton("Cancelar (Esc)", this);
    btnCancelar->setObjectName("btnCancelar");
    // Enter walks from the value to OK, and a focused button takes Enter.
    btnOK->setAutoDefault(true);
    btnCancelar->setAutoDefault(true);
    SetEnterMudaDeCaixa(btnOK);

    // Both layouts start empty: the derived class fills the first, and MostrarLimites adds to the
    // second only when the parameter has limits.
    FAreaValor = new QHBoxLayout;
    FLimites = new QVBoxLayout;
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(btnOK);
    botoes->addWidget(btnCancelar);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblDescricao);
    layout->addWidget(lblDescricaoValor);
    layout->addWidget(lblValor);
    layout->addLayout(FAreaValor);
    layout->addLayout(FLimites);
    // The stretch takes the spare height and keeps the buttons at the bottom, however small the
    // editor is.
    layout->addStretch();
    layout->addLayout(botoes);
    resize(480, 220);

    connect(btnOK, &QPushButton::clicked, this, [this] { Confirmar(); });
    connect(btnCancelar, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
}

TfEditParametro::~TfEditParametro() = default;

// Changes which parameter Confirmar saves to and the description shown; the editor's content and
// the limit labels stay as they were.
void TfEditParametro::SetParametro(TParametro& pParametro)
{
    FParametro = &pParametro;
    lblDescricaoValor->setText(Q(pParametro.Descricao));
}

void TfEditParametro::Confirmar()
{
    try {
        // A refused value arrives as an exception. GetValor runs inside the try too, so its
        // failures are reported the same way.
        FParametro->SalvarNovoValor(GetValor());
    } catch (...) {
        bool silencioso = false;
        const std::string msg = ApplicationExceptionMessage(std::current_exception(), silencioso);
        // Exceptions flagged as silent show no message, but they still keep the form open.
        if (!silencioso) ShowMessageBox(msg, "ERRO", mtError, mbOK, mbOK);
        // No modal result is set, so the form stays open with the typed value for the operator to
        // correct.
        return;
    }
    SetModalResult(mrOk);
}

void TfEditParametro::FormKeyDown(int& key, Qt::KeyboardModifiers shift)
{
    // Escape cancels without calling GetValor or saving; other keys go on to the base form.
    if (key == Qt::Key_Escape) {
        key = 0;
        SetModalResult(mrCancel);
        return;
    }
    TForm::FormKeyDown(key, shift);
}

// Each label appears only when its limit is filled in, with the limit as it is stored. The labels
// only inform; the typed value is not compared with them here.
void TfEditParametro::MostrarLimites(const std::string& textoMaximo, const std::string& textoMinimo)
{
    if (!FParametro->Valor_Maximo.empty()) {
        lblMaximo = new QLabel(Q(textoMaximo + FParametro->Valor_Maximo), this);
        lblMaximo->setObjectName("lblMaximo");
        FLimites->addWidget(lblMaximo);
    }
    if (!FParametro->Valor_Minimo.empty()) {
        lblMinimo = new QLabel(Q(textoMinimo + FParametro->Valor_Minimo), this);
        lblMinimo->setObjectName("lblMinimo");
        FLimites->addWidget(lblMinimo);
    }
}

// ------------------------------------------------------------- 1: Boolean

TfEditParametroBoolean::TfEditParametroBoolean(TParametro& pParametro, QWidget* parent)
    : TfEditParametro(pParametro, parent)
{
    // The check box carries the description itself.
    lblDescricao->hide();
    lblDescricaoValor->hide();
    lblValor->hide();
    chkValor = new QCheckBox(Q(pParametro.Descricao), this);
    chkValor->setObjectName("chkValor");
    // Only an exact "S" ticks the box. An empty or any other stored text shows it unticked, and
    // confirming then saves "N".
    chkValor->setChecked(pParametro.Valor == "S");
    AreaValor()->addWidget(chkValor);
}

std::string TfEditParametroBoolean::GetValor() { return chkValor->isChecked() ? "S" : "N"; }

// -------------------------------------------------------------- 2: String

TfEditParametroString::TfEditParametroString(TParametro& pParametro, QWidget* parent)
    : TfEditParametro(pParametro, parent)
{
    edtValor = new QLineEdit(this);
    edtValor->setObjectName("edtValor");
    // The same limit of 250 that the memo editor applies. QLineEdit also cuts a text set by the
    // program, so a longer stored value would appear shortened.
    edtValor->setMaxLength(250);
    edtValor->setText(Q(pParametro.Valor));
    AreaValor()->addWidget(edtValor);
}

std::string TfEditParametroString::GetValor() { return S(edtValor->text()); }

// -------------------------------------------------------------- 3: Double

TfEditParametroDouble::TfEditParametroDouble(TParametro& pParametro, QWidget* parent)
    : TfEditParametro(pParametro, parent)
{
    edtValor = new TSmartEdit(this);
    edtValor->setObjectName("edtValor");
    // The layout and the decimal places are set before the text, so the stored value is loaded
    // with them already in force.
    edtValor->SetLayoutEdit(leDouble);
    edtValor->DecimalPlaces = pParametro.CasasDecimais;
    edtValor->SetText(pParametro.Valor);
    AreaValor()->addWidget(edtValor);
    MostrarLimites("Valor máximo é de ", "Valor mínimo é de ");
}

// The text goes to the parameter as the edit holds it; no conversion to a number happens here.
std::string TfEditParametroDouble::GetValor() { return edtValor->Text(); }

// ------------------------------------------------------------- 4: Integer

TfEditParametroInteger::TfEditParametroInteger(TParametro& pParametro, QWidget* parent)
    : TfEditParametro(pParametro, parent)
{
    edtValor = new QLineEdit(this);
    edtValor->setObjectName("edtValor");
    // Accepts digits only, with no sign or separator. An empty text also matches, and the range is
    // not checked by the validator.
    edtValor->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), edtValor));
    edtValor->setText(Q(pParametro.Valor));
    AreaValor()->addWidget(edtValor);
    MostrarLimites("Valor máximo é de ", "Valor mínimo é de ");
}

std::string TfEditParametroInteger::GetValor() { return S(edtValor->text()); }

// ---------------------------------------------------------------- 5: Date

TfEditParametroDate::TfEditParametroDate(TParametro& pParametro, QWidget* parent) : TfEditParametro(pParametro, parent)
{
    edtValor = new TSmartEdit(this);
    edtValor->setObjectName("edtValor");
    edtValor->SetLayoutEdit(leDate);
    // Room for day, month and four-digit year with two separators: 2 + 1 + 2 + 1 + 4 = 10.
    edtValor->SetMaxLength(10);
    edtValor->SetText(pParametro.Valor);
    AreaValor()->addWidget(edtValor);
    MostrarLimites("Data máxima é ", "Data mínima é ");
}

std::string TfEditParametroDate::GetValor() { return edtValor->Text(); }

// ------------------------------------------------------------ 6: Combobox

TfEditParametroCombobox::TfEditParametroCombobox(TParametro& pParametro, QWidget* parent)
    : TfEditParametro(pParametro, parent)
{
    cbxValor = new TSmartComboBox(this);
    cbxValor->setObjectName("cbxValor");
    AreaValor()->addWidget(cbxValor);

    ICommandPtr cmd = pParametro.GetConnection()->CreateCommand();
    cmd->SetCommandText("select M8_TEXT, M8_VALOR from PARAMETRO_COMBOBOX where M8_M6_ID = :M8_M6_ID order by M8_TEXT");
    // The options belong to one parameter and are selected by its ID, so two combo parameters do
    // not share rows.
    cmd->Params().ParamByName("M8_M6_ID").SetAsInteger(pParametro.ID);
    const TDataPacket opcoes = cmd->ExecuteReader();
    int selecionado = -1;
    for (const auto& linha : opcoes.Rows) {
        // The columns follow the SELECT: 0 is the text shown and 1 the value stored. A null value
        // is taken as empty and so matches a parameter with no value.
        const std::string valor = linha[1].IsNull() ? std::string() : linha[1].AsString();
        cbxValor->addItem(Q(linha[0].AsString()));
        // Values runs parallel to the items: entry i is the value behind item i, so both must be
        // added in the same pass.
        cbxValor->Values.Add(valor);
        // count() - 1 is the item just added. The first match is kept when two options have the
        // same value.
        if (selecionado < 0 && valor == pParametro.Valor) selecionado = cbxValor->count() - 1;
    }
    // Needed even when nothing matched: Qt selects the first item added to an empty combo box, and
    // -1 undoes that, so an unlisted stored value does not look like the first option.
    cbxValor->setCurrentIndex(selecionado);
}

std::string TfEditParametroCombobox::GetValor() { return cbxValor->ValueSelected(); }

// ---------------------------------------------------------------- 7: Memo

TfEditParametroMemo::TfEditParametroMemo(TParametro& pParametro, QWidget* parent) : TfEditParametro(pParametro, parent)
{
    mmValor = new QPlainTextEdit(this);
    mmValor->setObjectName("mmValor");
    mmValor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QString texto = Q(pParametro.Valor);
    // The editor works with single line feeds; GetValor turns them back into the stored pairs.
    texto.replace("\r\n", "\n");
    mmValor->setPlainText(texto);
    AreaValor()->addWidget(mmValor);
    resize(480, 320);
    // At most 250 characters, the size of the stored value (a line break
    // counts as the two characters it is stored with).
    connect(mmValor, &QPlainTextEdit::textChanged, this, [this] {
        // Connected after the value is loaded, so loading itself trims nothing. A line break adds
        // one to the length: 249 letters and one break count as 251, and one character is cut.
        QString texto = mmValor->toPlainText();
        auto tamanho = [](const QString& t) { return t.length() + t.count('\n'); };
        if (tamanho(texto) <= 250) return;
        while (!texto.isEmpty() && tamanho(texto) > 250) texto.chop(1);
        // Without the blocker, setPlainText would call this handler again from inside itself.
        QSignalBlocker bloqueio(mmValor);
        mmValor->setPlainText(texto);
        // Replacing the text sends the cursor to the start; the end is where the cut was made.
        mmValor->moveCursor(QTextCursor::End);
    });
}

std::string TfEditParametroMemo::GetValor()
{
    QString texto = mmValor->toPlainText();
    // Restores the two-character line breaks that the length limit has already counted.
    texto.replace("\n", "\r\n");
    return S(texto);
}

// ---------------------------------------------------------------- 8: Path

TfEditParametroPath::TfEditParametroPath(TParametro& pParametro, QWidget* parent) : TfEditParametro(pParametro, parent)
{
    edtValor = new QLineEdit(this);
    edtValor->setObjectName("edtValor");
    edtValor->setText(Q(pParametro.Valor));
    btnProcurar = new QToolButton(this);
    btnProcurar->setObjectName("btnProcurar");
    btnProcurar->setText("...");
    // F4 is tied to the browse button, so a folder can be chosen without the mouse.
    TeclaDoBotao(btnProcurar, Qt::Key_F4);
    AreaValor()->addWidget(edtValor);
    AreaValor()->addWidget(btnProcurar);
    connect(btnProcurar, &QToolButton::clicked, this, [this] {
        const QString pasta = EscolherPasta(this, "Selecione a pasta", edtValor->text());
        // An empty result means that no folder was chosen; the typed path stays.
        if (!pasta.isEmpty()) edtValor->setText(pasta);
    });
}

std::string TfEditParametroPath::GetValor()
{
    std::string valor = S(edtValor->text());
    // The stored path ends in a backslash: C:\dados becomes C:\dados\, and a path that already has
    // one is not changed. An empty text becomes a single backslash.
    if (valor.empty() || valor.back() != '\\') {
        valor += '\\';
        // Shows the completed path in the edit too, so that what the operator sees matches what is
        // saved if the form stays open after an error.
        edtValor->setText(Q(valor));
    }
    return valor;
}

// ------------------------------------------------------------ 9: FileName

TfEditParametroFileName::TfEditParametroFileName(TParametro& pParametro, QWidget* parent)
    : TfEditParametro(pParametro, parent)
{
    edtValor = new QLineEdit(this);
    edtValor->setObjectName("edtValor");
    edtValor->setText(Q(pParametro.Valor));
    btnProcurar = new QToolButton(this);
    btnProcurar->setObjectName("btnProcurar");
    btnProcurar->setText("...");
    TeclaDoBotao(btnProcurar, Qt::Key_F4);
    AreaValor()->addWidget(edtValor);
    AreaValor()->addWidget(btnProcurar);
    connect(btnProcurar, &QToolButton::clicked, this, [this] {
        const QString arquivo = EscolherArquivo(this, "Selecione o arquivo", edtValor->text(), QString());
        // As with the folder, choosing nothing keeps the current text.
        if (!arquivo.isEmpty()) edtValor->setText(arquivo);
    });
}

// The name is returned exactly as typed; unlike the path editor, nothing is appended and the file
// is not looked for.
std::string TfEditParametroFileName::GetValor() { return S(edtValor->text()); }

// -------------------------------------------------------------- 10: Color

TfEditParametroCor::TfEditParametroCor(TParametro& pParametro, QWidget* parent) : TfEditParametro(pParametro, parent)
{
    shpCor = new QFrame(this);
    shpCor->setObjectName("shpCor");
    shpCor->setFixedSize(64, 32);
    shpCor->setFrameShape(QFrame::Box);
    // Without this the frame would not paint its own background, and the colour set by SetCor
    // would not show.
    shpCor->setAutoFillBackground(true);
    btnAlterarCor = new QPushButton("Alterar cor", this);
    btnAlterarCor->setObjectName("btnAlterarCor");
    // Keeps Enter from pressing this button; in this form Enter belongs to OK and Cancelar.
    btnAlterarCor->setAutoDefault(false);
    TeclaDoBotao(btnAlterarCor, Qt::Key_F4);
    AreaValor()->addWidget(shpCor);
    AreaValor()->addWidget(btnAlterarCor);
    AreaValor()->addStretch();

    TColor cor = 0;
    // A stored text that is not a colour opens as 0, which is shown as black.
    if (!TryStringToColor(pParametro.Valor, cor)) cor = 0;
    SetCor(cor);

    connect(btnAlterarCor, &QPushButton::clicked, this, [this] {
        const QColor escolhida = QColorDialog::getColor(CorDaTela(FCor, palette()), this);
        // The colour dialog returns an invalid colour when it is cancelled; the current one stays.
        if (!escolhida.isValid()) return;
        // The reverse of CorDaTela, with red in the low byte: 166, 202, 240 gives $00F0CAA6. The
        // top byte is zero, so a picked colour is a plain one even if a system colour was there
        // before.
        SetCor(TColor(uint32_t(escolhida.red()) | uint32_t(escolhida.green()) << 8 | uint32_t(escolhida.blue()) << 16));
    });
}

// FCor holds the value to be saved and the frame only its screen version. A system colour is
// therefore shown in the button colour but still saved under its own name or number.
void TfEditParametroCor::SetCor(TColor cor)
{
    FCor = cor;
    QPalette p = shpCor->palette();
    p.setColor(QPalette::Window, CorDaTela(cor, palette()));
    shpCor->setPalette(p);
}

std::string TfEditParametroCor::GetValor() { return ColorToString(FCor); }

// -------------------------------------------------------- 11: quick search

TfEditParametroBuscaRapida::TfEditParametroBuscaRapida(TParametro& pParametro, TDMPesquisas* pDMCombo, QWidget* parent)
    : TfEditParametro(pParametro, parent)
{
    edtValor = new TSmartEdit(this);
    edtValor->setObjectName("edtValor");
    AreaValor()->addWidget(edtValor);

    // Finds the search component by the name stored in the parameter, ignoring case. A component
    // with that name but of another class is passed over. With no module or no match the edit is
    // left without a search.
    TBuscaRapida* busca = nullptr;
    if (pDMCombo)
        for (int i = 0; i < pDMCombo->ComponentCount() && !busca; ++i)
            if (UpperCase(pDMCombo->Components(i)->Name()) == UpperCase(pParametro.BuscaRapida))
                busca = dynamic_cast<TBuscaRapida*>(pDMCombo->Components(i));
    if (busca) {
        // The result grid shows two columns, the key and the description, whatever the table
        // behind the component.
        TColunaGrid chave;
        chave.FieldName = busca->CampoChave();
        chave.Title = "Código";
        chave.Width = 80;
        TColunaGrid lista;
        lista.FieldName = busca->CampoLista();
        lista.Title = "Descrição";
        lista.Width = 300;
        edtValor->Columns = {chave, lista};
        edtValor->SetBuscaRapida(busca);
    }
    // The search runs as soon as the edit is a search edit: bound first.
    edtValor->SetLayoutEdit(leSearch);
    edtValor->SetCharCase(ecUpperCase);
    // Set last, once the search is bound and active, because the stored value is a key and not the
    // text to show. An empty parameter leaves the edit without a key.
    if (!pParametro.Valor.empty()) edtValor->SetKeyValue(Variant(pParametro.Valor));
}

std::string TfEditParametroBuscaRapida::GetValor()
{
    // An emptied edit means no value, whatever key the edit may still hold. Otherwise the key is
    // saved, not the visible text, and a null key is saved as empty.
    if (edtValor->Text().empty()) return "";
    const Variant& chave = edtValor->KeyValue();
    return chave.IsNull() ? std::string() : chave.AsString();
}
