// This source is compiled on its own, not in a batch of its library: its file-scope helpers share their names with
// those of its neighbours.
#include "shell/ui/uSmartEdit.h"

#include "platform/db/uClientDataSet.h"
#include "platform/uDateUtils.h"
#include "platform/uSysUtils.h"
#include "platform/ui/uApplicationErrors.h"

#include "shell/ui/uBuscaRapidaForm.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QStyle>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
QString q(const std::string& s) { return QString::fromStdString(s); }

const QColor kCinzaClaro(0xFC, 0xFC, 0xFC);

// Keeps the characters found in permitidos, in their order: "12a/3" with the ten digits gives
// "123".
QString SoCaracteres(const QString& texto, const QString& permitidos)
{
    QString r;
    for (QChar c : texto)
        if (permitidos.contains(c)) r += c;
    return r;
}

// -1 stands for "no key chosen", be it an integer, a float or the text "-1". Null gives false, so
// callers test for it separately.
bool IsMinusOne(const Variant& v)
{
    if (v.IsNull()) return false;
    if (v.kind() == Variant::vkInteger || v.kind() == Variant::vkFloat) return v.AsDouble() == -1;
    if (v.kind() == Variant::vkString) return v.AsString() == "-1";
    return false;
}

bool IsBlank(const Variant& v) { return v.IsNull() || (v.kind() == Variant::vkString && Trim(v.AsString()).empty()); }
}  // namespace

// ------------------------------------------------------------------ TfPopup

TfPopup::TfPopup(TSmartEdit* edit) : TForm(nullptr), FEdit(edit)
{
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    SetKeyPreview(true);
}

TfPopup::~TfPopup() = default;

bool TfPopup::event(QEvent* e)
{
    // The isVisible test keeps a window that is already hidden from closing a second time.
    if (e->type() == QEvent::WindowDeactivate && FechaAoDesativar() && isVisible()) close();
    return TForm::event(e);
}

void TfPopup::FormKeyDown(int& key, Qt::KeyboardModifiers shift)
{
    if (key == Qt::Key_Escape) {
        key = 0;
        close();
        return;
    }
    TForm::FormKeyDown(key, shift);
}

// Closing only hides the window: the object stays in the edit's FPopup and can be shown again.
// PopupFechou then enables the button that the calendar had disabled.
void TfPopup::closeEvent(QCloseEvent* e)
{
    e->accept();
    hide();
    if (FEdit) FEdit->PopupFechou();
}

// ------------------------------------------------------------- TfListSearch

TfListSearch::TfListSearch(TSmartEdit* edit) : TfPopup(edit)
{
    // These flags replace those of TfPopup. The list must not take the focus: the operator goes on
    // typing in the edit, whose TeclaNaEdicao moves the selection here, and whose FocusOut would
    // close the list.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    Grid = new QTableWidget(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setFocusPolicy(Qt::NoFocus);
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid->verticalHeader()->hide();
    layout->addWidget(Grid);
    StatusBar1 = new QLabel(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    layout->addWidget(StatusBar1);
    connect(Grid, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        Protegido([&] {
            // Comes first, since EscolheLinhaDaLista reads the key from the dataset's current
            // record, not from the grid.
            SetLinhaAtual(row);
            Edit()->EscolheLinhaDaLista();
            close();
        });
    });
}

// Copies the whole dataset into the grid, so that row n shows record n + 1, the pairing
// SetLinhaAtual relies on. The dataset must be open and contain each FieldName of Columns.
void TfListSearch::Carrega()
{
    TSmartEdit* e = Edit();
    TClientDataSet* ds = e->ClientDataSet;
    // The loop below moves the dataset, so the record BuscaLista stopped at is noted here and
    // restored afterwards.
    const int atual = ds->RecNo();
    Grid->clear();
    Grid->setColumnCount(static_cast<int>(e->Columns.size()));
    int largura = 0;
    QStringList titulos;
    for (size_t c = 0; c < e->Columns.size(); ++c) {
        titulos << q(e->Columns[c].Title);
        Grid->setColumnWidth(static_cast<int>(c), e->Columns[c].Width);
        largura += e->Columns[c].Width;
    }
    Grid->setHorizontalHeaderLabels(titulos);
    Grid->setRowCount(ds->RecordCount());
    int row = 0;
    for (ds->First(); !ds->Eof(); ds->Next(), ++row)
        for (size_t c = 0; c < e->Columns.size(); ++c)
            Grid->setItem(row, static_cast<int>(c),
                          new QTableWidgetItem(q(ds->FieldByName(e->Columns[c].FieldName).AsString())));
    if (atual > 0) ds->SetRecNo(atual);
    SetLinhaAtual(atual - 1);
    StatusBar1->setText(QString::number(ds->RecordCount()) + QStringLiteral(" Registros"));
    resize(largura + 50, 220);
}

int TfListSearch::LinhaAtual() const { return Grid->currentRow(); }

// Selects a row and moves the dataset with it. Rows count from 0 and RecNo from 1, so row 4 is
// record 5. A row outside the grid is ignored, such as the -1 Carrega passes when RecNo is 0.
void TfListSearch::SetLinhaAtual(int row)
{
    TClientDataSet* ds = Edit()->ClientDataSet;
    if (row < 0 || row >= Grid->rowCount()) return;
    Grid->setCurrentCell(row, 0);
    Grid->selectRow(row);
    if (ds && ds->Active() && ds->RecNo() != row + 1) ds->SetRecNo(row + 1);
}

// --------------------------------------------------------------- TfCalendar

TfCalendar::TfCalendar(TSmartEdit* edit) : TfPopup(edit)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Calendario = new QCalendarWidget(this);
    Calendario->setObjectName(QStringLiteral("Calendario"));
    layout->addWidget(Calendario);
    setFixedSize(253, 160);
    // Emitted on Enter or a double click, not on a mere change of day. The text goes in through
    // setText, so it gets the same handling as typed text.
    connect(Calendario, &QCalendarWidget::activated, this, [this](QDate d) {
        Protegido([&] {
            const TDateTime dt = EncodeDate(d.year(), d.month(), d.day());
            Edit()->Edit()->setText(q(FormatDateTime("DD/MM/YYYY", dt)));
            close();
        });
    });
}

// --------------------------------------------------------------- TSmartEdit

TSmartEdit::TSmartEdit(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    // The flat one-pixel bevel around the whole control.
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    setAutoFillBackground(true);
    FEdit = new QLineEdit(this);
    FEdit->setObjectName(QStringLiteral("Edit"));
    FEdit->setFrame(false);
    layout->addWidget(FEdit, 1);
    FWatermark = new QLabel(FEdit);
    FWatermark->setObjectName(QStringLiteral("MarcaDAgua"));
    FWatermark->setAttribute(Qt::WA_TransparentForMouseEvents);
    QPalette wp = FWatermark->palette();
    wp.setColor(QPalette::WindowText, QColor(128, 128, 128));
    FWatermark->setPalette(wp);
    FClearButton = new QToolButton(this);
    FClearButton->setObjectName(QStringLiteral("BTNCLEAR"));
    FClearButton->setIcon(style()->standardIcon(QStyle::SP_LineEditClearButton));
    // Neither button takes the focus; otherwise a click would run the edit's FocusOut branch,
    // which closes the popup and may empty the text.
    FClearButton->setFocusPolicy(Qt::NoFocus);
    FClearButton->setAutoRaise(true);
    FClearButton->hide();
    layout->addWidget(FClearButton);
    FSecondButton = new QToolButton(this);
    FSecondButton->setFocusPolicy(Qt::NoFocus);
    FSecondButton->setAutoRaise(true);
    layout->addWidget(FSecondButton);
    setFocusProxy(FEdit);

    FEdit->installEventFilter(this);
    connect(FEdit, &QLineEdit::textChanged, this, [this] { TextoMudou(); });
    connect(FClearButton, &QToolButton::clicked, this, [this] { Protegido([&] { Clear(); }); });
    connect(FSecondButton, &QToolButton::clicked, this, [this] { Protegido([&] { SecondButtonClick(); }); });
    // The password is readable only while the button is held down; the click itself does nothing
    // in this layout.
    connect(FSecondButton, &QToolButton::pressed, this, [this] {
        if (FLayoutEdit == lePassword) FEdit->setEchoMode(QLineEdit::Normal);
    });
    connect(FSecondButton, &QToolButton::released, this, [this] {
        if (FLayoutEdit == lePassword) FEdit->setEchoMode(QLineEdit::Password);
    });

    ConfiguraLayout();
    // The first key assignment switches the text handling on.
    FKeyValue = -1;
    SetKeyValue(-1);
    AtualizaCores();
}

TSmartEdit::~TSmartEdit()
{
    if (FPopup) {
        // hide() sends no close event, so PopupFechou is not called while the control is being
        // destroyed.
        FPopup->hide();
        FPopup.reset();
    }
}

std::string TSmartEdit::Name() const { return objectName().toStdString(); }

std::string TSmartEdit::Text() const { return FEdit->text().toStdString(); }

// In the double layout with a DisplayFormat the number is written through EscreveTexto, which
// bypasses TrataTexto and OnChange. Otherwise the text gets the full handling, which in the search
// layout includes the query.
void TSmartEdit::SetText(const std::string& text)
{
    if (FLayoutEdit == leDouble && !DisplayFormat.empty() && !Trim(text).empty()) {
        EscreveTexto(q(FormatFloat(DisplayFormat, StrToFloat(text))));
        return;
    }
    FEdit->setText(q(text));
}

void TSmartEdit::SetHint(const std::string& hint)
{
    FEdit->setToolTip(q(hint));
    setToolTip(q(hint));
}

void TSmartEdit::SetCharCase(TEditCharCase c)
{
    FCharCase = c;
    TextoMudou();
}

// Zero or less goes back to 32767, the line edit's default. Call it after SetLayoutEdit, since
// ConfiguraLayout sets the length anew.
void TSmartEdit::SetMaxLength(int n) { FEdit->setMaxLength(n > 0 ? n : 32767); }

void TSmartEdit::SetLayoutEdit(TLayoutEdit layout)
{
    FLayoutEdit = layout;
    ConfiguraLayout();
}

void TSmartEdit::SetMarcaDAgua(const std::string& texto)
{
    FMarcaDAgua = texto;
    FWatermark->setText(q(texto));
    FWatermark->adjustSize();
    AtualizaMarcaDAgua();
}

void TSmartEdit::SetMarcaDAguaFont(const QFont& font)
{
    FWatermark->setFont(font);
    FWatermark->adjustSize();
}

// Resets the line edit first, so that echo mode, length and alignment of the previous layout do
// not carry over, then adds what the new one needs. The integer and date layouts also empty the
// text; the others keep it.
void TSmartEdit::ConfiguraLayout()
{
    FechaPopup();
    FEdit->setEchoMode(QLineEdit::Normal);
    FEdit->setStyleSheet(QString());
    FEdit->setValidator(nullptr);
    FEdit->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    FEdit->setMaxLength(32767);
    FSecondButton->setEnabled(true);
    switch (FLayoutEdit) {
    case leText: FSecondButton->hide(); break;
    case leInteger:
        FSecondButton->hide();
        EscreveTexto(QString());
        break;
    case lePassword:
        FSecondButton->setObjectName(QStringLiteral("BTNESPIAR"));
        FSecondButton->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
        FSecondButton->show();
        FEdit->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
        FEdit->setEchoMode(QLineEdit::Password);
        break;
    case leDate:
        FSecondButton->setObjectName(QStringLiteral("BTNCALENDAR"));
        FSecondButton->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
        FSecondButton->show();
        EscreveTexto(QString());
        FEdit->setMaxLength(10);
        break;
    case leDouble:
        FSecondButton->hide();
        FEdit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        break;
    case leSearch:
        FSecondButton->setObjectName(QStringLiteral("BTNBUSCAR"));
        FSecondButton->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
        FSecondButton->show();
        break;
    }
}

// Fills only the settings that are still empty, so values set beforehand win and a second source
// does not replace what the first one gave. Null removes the source and leaves the settings alone.
void TSmartEdit::SetBuscaRapida(IBuscaRapida* busca)
{
    FBuscaRapida = busca;
    if (!busca) return;
    if (TableName.empty()) TableName = busca->NomeTabela();
    if (KeyField.empty()) KeyField = busca->CampoChave();
    if (ListField.empty()) ListField = busca->CampoLista();
    if (FiltroDefault.empty()) FiltroDefault = busca->FiltroDefault();
    if (Columns.empty()) Columns = busca->ColunasGrid();
    if (!ClientDataSet) ClientDataSet = busca->ClientDataSet();
}

// Writes text without treating it as typing. Without the flag the write would re-enter TrataTexto
// and, in the search layout, start a new query and drop the key just set. The old flag value is
// restored, not cleared, so a nested write leaves the outer guard on.
void TSmartEdit::EscreveTexto(const QString& texto)
{
    const bool antes = FDentroDoTratamento;
    FDentroDoTratamento = true;
    FEdit->setText(texto);
    FDentroDoTratamento = antes;
    AtualizaMarcaDAgua();
}

void TSmartEdit::AtualizaMarcaDAgua()
{
    // Centred in the edit's height but not above its top: heights of 22 and 16 give y = 3.
    FWatermark->move(2, qMax(0, (FEdit->height() - FWatermark->height()) / 2));
    FWatermark->setVisible(FEdit->text().isEmpty() && !FMarcaDAgua.empty());
}

void TSmartEdit::AtualizaCores()
{
    QPalette p = palette();
    const QColor fundo = (FSomenteLeitura || !isEnabled()) ? kCinzaClaro : QColor(Qt::white);
    p.setColor(QPalette::Window, fundo);
    p.setColor(QPalette::Base, fundo);
    setPalette(p);
    FEdit->setPalette(p);
}

void TSmartEdit::SetSomenteLeitura(bool on)
{
    FSomenteLeitura = on;
    FEdit->setReadOnly(on);
    FClearButton->setEnabled(!on);
    AtualizaCores();
}

void TSmartEdit::SetEnabled(bool on)
{
    // Comes first, because AtualizaCores reads isEnabled() to pick the background.
    setEnabled(on);
    AtualizaCores();
}

std::string TSmartEdit::OperadorString() const
{
    // Indexed by the value of OperadorLogico, so the texts must stay in the order of its
    // enumeration.
    static const char* const textos[] = {"", "=", "<>", ">", "<", ">=", "<=", "Like%", "%Like%", "%Like"};
    return textos[OperadorLogico];
}

// Receives each textChanged of the line edit. Text written by EscreveTexto, or arriving before the
// first SetKeyValue, only updates the watermark; the rest goes to TrataTexto.
void TSmartEdit::TextoMudou()
{
    if (FDentroDoTratamento || !FTratandoTexto) {
        AtualizaMarcaDAgua();
        return;
    }
    Protegido([&] { TrataTexto(); });
}

// Brings the text into the form the layout allows, then works from the cleaned text. OnChange
// comes last, so that its handler sees the final text and key.
void TSmartEdit::TrataTexto()
{
    const QString texto = FEdit->text();
    QString novo = texto;
    if (FCharCase == ecUpperCase) novo = novo.toUpper();
    else if (FCharCase == ecLowerCase)
        novo = novo.toLower();

    bool dataInvalida = false;
    switch (FLayoutEdit) {
    case leInteger: novo = SoCaracteres(novo, QStringLiteral("0123456789")); break;
    case leDate: {
        // The slashes are rebuilt from the digits on each change: "251" becomes "25/1", "25122024"
        // becomes "25/12/2024", and digits past the eighth are cut.
        const QString digitos = SoCaracteres(novo, QStringLiteral("0123456789"));
        novo = digitos;
        if (digitos.size() > 2) {
            novo = digitos.left(2) + QChar('/') + digitos.mid(2, 2);
            if (digitos.size() > 4) novo += QChar('/') + digitos.mid(4, 4);
        }
        TDateTime d;
        // Checked only once it has ten characters; "31/02/2024" is emptied here and reported
        // below.
        if (novo.size() == 10 && !TryStrToDate(novo.toStdString(), d)) {
            novo.clear();
            dataInvalida = true;
        }
        break;
    }
    case leDouble: {
        QString s = SoCaracteres(novo, QStringLiteral("0123456789,-+"));
        const int virgula = s.indexOf(QChar(','));
        if (virgula >= 0) {
            // Keeps the first comma, drops later ones and cuts without rounding: with
            // DecimalPlaces at 2, "12,345,6" becomes "12,34".
            QString depois = s.mid(virgula + 1);
            depois.remove(QChar(','));
            s = s.left(virgula + 1) + depois.left(DecimalPlaces);
        }
        if (s.startsWith(QChar(','))) s.prepend(QChar('0'));
        novo = s;
        break;
    }
    default: break;
    }
    if (novo != texto) EscreveTexto(novo);
    // Thrown only after the text is written back, so the edit is already empty; the search and
    // OnChange are skipped.
    if (dataInvalida) {
        FKeyValue = -1;
        throw Exception("Data inválida!");
    }

    if (FLayoutEdit == leSearch) BuscaLista();

    AtualizaMarcaDAgua();
    if (FEdit->text().isEmpty()) FKeyValue = -1;
    FClearButton->setVisible(FEdit->hasFocus());
    if (FLayoutEdit != leText) FEdit->end(false);
    if (OnChange) OnChange(*this);
}

// Runs the search for the typed text and shows the rows under the edit. The query uses just the
// first QTDCharFind characters; the full text then picks the row to start on. If QTDCharFind were
// 3, "maria" would fetch "mar%" and stop at the first row beginning with "MARIA", in either case
// of letters.
void TSmartEdit::BuscaLista()
{
    if (!ClientDataSet) throw Exception("Configure a propriedade ClientDataSet de " + Name());
    if (KeyField.empty()) throw Exception("Configure a propriedade KeyField de " + Name());
    if (ListField.empty()) throw Exception("Configure a propriedade ListField de " + Name());
    if (TableName.empty()) throw Exception("Configure a propriedade TableName de " + Name());
    if (Columns.empty()) throw Exception("Configure a propriedade Columns de " + Name());

    // Changed text no longer stands for the row chosen before, so the key is dropped until one is
    // picked.
    FKeyValue = -1;
    const std::string texto = Text();
    // Too short to search: the list goes away and the dataset is closed, which leaves
    // EscolheLinhaDaLista nothing to choose.
    if (Length(texto) < QTDCharFind) {
        FechaPopup();
        ClientDataSet->Close();
        return;
    }
    // Only these columns are selected, yet ListField is read below and KeyField in
    // EscolheLinhaDaLista, so both must be among Columns.
    std::string campos;
    for (const auto& c : Columns) {
        if (c.FieldName.empty())
            throw Exception(std::string("Clique na propriedade Columns do campo ") + sLineBreak + "< " + Name() +
                            " > e configure a propriedade FieldName " + sLineBreak + sLineBreak + "..: SE-001 :..");
        campos += (campos.empty() ? "" : ", ") + c.FieldName;
    }
    // The typed text is a bound parameter; table, columns and the default
    // filter are the control's own configuration.
    const std::string sql = "Select " + campos + " From " + TableName + " Where " + ListField + " Like (:PESQUISA) " +
                            " " + FiltroDefault + " Order By " + ListField;
    // FiltroDefault follows the Like condition directly, so a filter has to begin with its own And
    // or Or.
    ClientDataSet->Close();
    ClientDataSet->SetCommandText(sql);
    ClientDataSet->Params().ParamByName("PESQUISA").SetAsString(Copy(texto, 1, QTDCharFind) + "%");
    ClientDataSet->Open();

    const std::string procurado = AnsiUpperCase(texto);
    for (ClientDataSet->First(); !ClientDataSet->Eof(); ClientDataSet->Next())
        if (StartsStr(procurado, AnsiUpperCase(ClientDataSet->FieldByName(ListField).AsString()))) break;
    // No row begins with the full text, so the list starts on the first one.
    if (ClientDataSet->Eof() && !ClientDataSet->IsEmpty()) ClientDataSet->First();

    TfListSearch* lista = ListSearch();
    if (!lista) {
        // ListSearch() found no list, so this is another kind of popup. It is deleted later rather
        // than at once, as one of its own events may still be running.
        if (FPopup) {
            FPopup->hide();
            FPopup.release()->deleteLater();
        }
        FPopup = std::make_unique<TfListSearch>(this);
        lista = static_cast<TfListSearch*>(FPopup.get());
    }
    lista->Carrega();
    if (!lista->isVisible()) {
        QPoint p = mapToGlobal(QPoint(0, height()));
        const QRect tela = screen() ? screen()->availableGeometry() : QRect(0, 0, 1 << 15, 1 << 15);
        // A list that would run past the right edge of the screen is aligned with the control's
        // right side instead.
        if (p.x() + lista->width() > tela.right()) p.setX(mapToGlobal(QPoint(width(), 0)).x() - lista->width());
        lista->move(p);
        lista->show();
    }
    FEdit->setFocus();
    FEdit->end(false);
}

TfListSearch* TSmartEdit::ListSearch() const { return qobject_cast<TfListSearch*>(FPopup.get()); }

// Takes the key of the dataset's current record, which SetLinhaAtual keeps in step with the grid.
// SetKeyValue then reopens the dataset on that key and closes the list.
void TSmartEdit::EscolheLinhaDaLista()
{
    if (!ClientDataSet || !ClientDataSet->Active() || ClientDataSet->IsEmpty()) return;
    SetKeyValue(ClientDataSet->FieldByName(KeyField).Value());
}

// Stores the key and writes the text that belongs to it. The search layout looks that text up with
// a second query on the same dataset, replacing the list's rows; -1 or null empties it. The date
// layout writes only values above 0, the double layout only those that are not blank, and the
// remaining layouts leave the text alone.
void TSmartEdit::SetKeyValue(const Variant& value)
{
    // Called while FKeyValue still holds the previous key; OnSetKeyValue, at the end, comes after
    // the new one is stored.
    if (OnAfterSetKeyValue) OnAfterSetKeyValue(*this, value);
    FKeyValue = value;
    if (LabelDescricao) {
        LabelDescricao->clear();
        LabelDescricao->setToolTip(QString());
    }
    switch (FLayoutEdit) {
    case leDouble:
        if (!IsBlank(value))
            EscreveTexto(
                q(DisplayFormat.empty() ? FloatToStr(value.AsDouble()) : FormatFloat(DisplayFormat, value.AsDouble())));
        break;
    case leDate:
        if (!value.IsNull() && value.AsDouble() > 0) EscreveTexto(q(FormatDateTime("DD/MM/YYYY", value.AsDateTime())));
        break;
    case leSearch:
        if (!IsMinusOne(value) && !value.IsNull() && ClientDataSet) {
            // The label is not filled from the list field itself, whose text the edit already
            // shows.
            const bool comLabel = !LabelFieldName.empty() && LabelDescricao && !SameText(LabelFieldName, ListField);
            // The key is a bound parameter too.
            const std::string sql = "Select " + ListField + ", " + KeyField +
                                    (comLabel ? ", " + LabelFieldName : std::string()) + " From " + TableName +
                                    " where " + KeyField + " = :KEYVALUE " + FiltroDefault;
            // FiltroDefault applies here too, so a key whose row it excludes counts as not found
            // and the text is emptied.
            ClientDataSet->Close();
            ClientDataSet->SetCommandText(sql);
            ClientDataSet->Params().ParamByName("KEYVALUE").SetValue(value);
            ClientDataSet->Open();
            if (!ClientDataSet->IsEmpty()) {
                EscreveTexto(q(ClientDataSet->FieldByName(ListField).AsString()));
                if (comLabel) {
                    const QString d = q(ClientDataSet->FieldByName(LabelFieldName).AsString());
                    LabelDescricao->setText(d);
                    LabelDescricao->setToolTip(d);
                }
            } else {
                EscreveTexto(QString());
            }
            FechaPopup();
        } else {
            EscreveTexto(QString());
        }
        break;
    default: break;
    }
    AtualizaMarcaDAgua();
    FTratandoTexto = true;
    if (OnSetKeyValue) OnSetKeyValue(*this);
}

// In the search layout OnSearchClick, when set, takes the place of the search form. A key chosen
// in that form goes through SetKeyValue, as a row of the list does.
void TSmartEdit::SecondButtonClick()
{
    switch (FLayoutEdit) {
    case leDate: AbreCalendario(); break;
    case leSearch:
        FechaPopup();
        if (FSomenteLeitura) return;
        FEdit->setFocus();
        if (OnSearchClick) {
            OnSearchClick(*this);
        } else if (FBuscaRapida) {
            FBuscaRapida->SetFiltroDefault(FiltroDefault);
            if (showFormBusca(*FBuscaRapida)) SetKeyValue(FBuscaRapida->ValorChave());
        }
        break;
    default: break;
    }
}

void TSmartEdit::AbreCalendario()
{
    if (FPopup) {
        FPopup->hide();
        FPopup.release()->deleteLater();
    }
    auto calendario = std::make_unique<TfCalendar>(this);
    calendario->Calendario->setVerticalHeaderFormat(WeekNumbers ? QCalendarWidget::ISOWeekNumbers
                                                                : QCalendarWidget::NoVerticalHeader);
    TDateTime d = 0;
    // Opens on today when the text is incomplete or not a date.
    if (FEdit->text().size() != 10 || !TryStrToDate(Text(), d)) d = Date();
    int y, m, dd;
    DecodeDate(d, y, m, dd);
    calendario->Calendario->setSelectedDate(QDate(y, m, dd));
    // The right sides are aligned: a control 150 wide puts the 253 wide calendar 103 to the left
    // of its own left side. If that is off the screen, the left sides are aligned instead.
    QPoint p = mapToGlobal(QPoint(width() - calendario->width(), height()));
    const QRect tela = screen() ? screen()->availableGeometry() : QRect();
    if (tela.isValid() && p.x() < tela.left()) p.setX(mapToGlobal(QPoint(0, 0)).x());
    calendario->move(p);
    // Off while the calendar is up; its closeEvent turns it on again through PopupFechou.
    FSecondButton->setEnabled(false);
    FPopup = std::move(calendario);
    FPopup->show();
    FPopup->activateWindow();
    static_cast<TfCalendar*>(FPopup.get())->Calendario->setFocus();
}

void TSmartEdit::PopupFechou() { FSecondButton->setEnabled(true); }

// Uses close(), not hide(), so that closeEvent runs and reports back through PopupFechou.
void TSmartEdit::FechaPopup()
{
    if (FPopup && FPopup->isVisible()) FPopup->close();
}

// The date layout gets a new calendar each time; otherwise an existing popup is shown again
// without a new search.
void TSmartEdit::showPopup()
{
    if (FLayoutEdit == leDate) AbreCalendario();
    else if (FPopup)
        FPopup->show();
}

void TSmartEdit::hidePopup() { FechaPopup(); }

TDateTime TSmartEdit::AsDate() const
{
    const std::string t = Text();
    if (t.empty()) return 0;
    TDateTime d;
    if (!TryStrToDate(t, d)) throw Exception(t + " Não é uma data válida!");
    return d;
}

double TSmartEdit::AsDouble() const
{
    const std::string t = Text();
    if (t.empty()) return 0;
    // Removes the thousands separators DisplayFormat may have written: "1.234,50" is read as
    // "1234,50".
    const std::string limpo = SoCaracteres(q(t), QStringLiteral("0123456789,-+")).toStdString();
    double v;
    if (!TryStrToFloat(limpo, v)) throw Exception(t + " Não é um valor decimal válido");
    return v;
}

int TSmartEdit::AsInteger() const
{
    const std::string t = Text();
    const std::string digitos = SoCaracteres(q(t), QStringLiteral("0123456789")).toStdString();
    int v;
    if (!TryStrToInt(digitos, v)) throw Exception(t + " Não é um inteiro válido");
    return v;
}

std::string TSmartEdit::AsString() const { return Text(); }

void TSmartEdit::Clear()
{
    FechaPopup();
    // Unlike EscreveTexto, this lets textChanged through to TrataTexto, so emptying a filled edit
    // resets the key and fires OnChange.
    FEdit->clear();
}

void TSmartEdit::SelectAll() { FEdit->selectAll(); }

void TSmartEdit::SetFocus() { FEdit->setFocus(); }

// Returns true when the key is used up and must not reach the line edit. OnKeyDown comes first and
// can stop the key by setting it to 0; any other value it sets only steers the choices below, as
// the original event is what goes on.
bool TSmartEdit::TeclaNaEdicao(int key, Qt::KeyboardModifiers mods)
{
    int k = key;
    if (OnKeyDown) OnKeyDown(*this, k, mods);
    if (k == 0) return true;
    if (FLayoutEdit != leSearch) return false;
    TfListSearch* lista = ListSearch();
    const bool aberta = lista && lista->isVisible();
    switch (k) {
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (aberta) {
            const int linha = lista->LinhaAtual() + (k == Qt::Key_Up ? -1 : 1);
            lista->SetLinhaAtual(qBound(0, linha, lista->Grid->rowCount() - 1));
        }
        return true;
    case Qt::Key_Delete: Clear(); return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (aberta && lista->Grid->rowCount() > 0) {
            // With no row selected LinhaAtual is -1, so Enter takes the first row.
            lista->SetLinhaAtual(qMax(0, lista->LinhaAtual()));
            EscolheLinhaDaLista();
            return true;
        }
        return false;
    case Qt::Key_Escape:
        // Escape closes only the list while one is open; otherwise the key passes on.
        if (aberta) {
            FechaPopup();
            return true;
        }
        return false;
    default: return false;
    }
}

bool TSmartEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != FEdit) return QWidget::eventFilter(watched, event);
    bool consumido = false;
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto* ke = static_cast<QKeyEvent*>(event);
        Protegido([&] { consumido = TeclaNaEdicao(ke->key(), ke->modifiers()); });
        break;
    }
    case QEvent::KeyRelease: {
        auto* ke = static_cast<QKeyEvent*>(event);
        if (OnKeyUp) {
            int k = ke->key();
            Protegido([&] { OnKeyUp(*this, k, ke->modifiers()); });
            consumido = k == 0;
        }
        break;
    }
    case QEvent::FocusIn:
        FClearButton->setVisible(true);
        if (OnEnter) Protegido([&] { OnEnter(*this); });
        break;
    case QEvent::FocusOut:
        FClearButton->setVisible(false);
        Protegido([&] {
            FechaPopup();
            // Search text with no row picked has no key behind it, so it is erased on leaving.
            if (FLayoutEdit == leSearch && (IsMinusOne(FKeyValue) || FKeyValue.IsNull()) && !FEdit->text().isEmpty())
                EscreveTexto(QString());
            if (FLayoutEdit == leDouble && !DisplayFormat.empty() && !Trim(Text()).empty())
                EscreveTexto(q(FormatFloat(DisplayFormat, AsDouble())));
            // Comes last, so that the handler reads the text after these corrections.
            if (OnExit) OnExit(*this);
        });
        break;
    // The watermark is placed by hand, not by a layout, so it has to follow the edit's size.
    case QEvent::Resize: AtualizaMarcaDAgua(); break;
    default: break;
    }
    return consumido || QWidget::eventFilter(watched, event);
}
