// The input widgets typed into as the operator does: dates, decimals with
// "," and their display mask, integers, passwords, readings, the calendar
// pop-up and the combo box values.

#include "platform/uDateUtils.h"
#include "platform/uDialogs.h"
#include "platform/uSysUtils.h"
#include "platform/ui/uForms.h"

#include "shell/ui/uSmartComboBox.h"
#include "shell/ui/uSmartEdit.h"

#include "tests/support/ui/uQtTestSupport.h"

#include <QCalendarWidget>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Drives TSmartEdit and TSmartComboBox through real key, mouse and focus events and checks what
// the operator would see. The edit sits on a shown form beside a plain second control, so that
// leaving the field can be provoked, and a scripted dialog object collects messages instead of
// opening windows. The layout is chosen before typing, since it decides which characters survive,
// how the text is formatted and what the second button does. Typed text is then read back raw, or
// through the conversions, which raise the operator's message.
class TDialogosDoCampo : public IOperatorDialogs {
public:
    std::vector<std::string> mensagens;
    // Answers at once, so a message raised in the middle of typing cannot block the test waiting
    // for a click.
    TModalResult MessageBox(const std::string& text, const std::string&, TMsgDlgType, TMsgDlgButtons,
                            TMsgDlgBtn) override
    {
        mensagens.push_back(text);
        return mrOk;
    }
};

// A form with the edit under test and a second control to leave it for.
class SmartEdit : public TQtTest {
protected:
    // The form is the Qt parent of both controls and deletes them with itself, so edit and outro
    // are not to be used after form.reset().
    std::unique_ptr<TForm> form;
    TSmartEdit* edit = nullptr;
    QLineEdit* outro = nullptr;
    std::shared_ptr<TDialogosDoCampo> dialogos = std::make_shared<TDialogosDoCampo>();

    void SetUp() override
    {
        TQtTest::SetUp();
        SetOperatorDialogs(dialogos);
        form = std::make_unique<TForm>();
        auto* layout = new QVBoxLayout(form.get());
        edit = new TSmartEdit(form.get());
        edit->setObjectName("edtTeste");
        outro = new QLineEdit(form.get());
        layout->addWidget(edit);
        layout->addWidget(outro);
        form->resize(400, 120);
        // The window has to be active before the edit can really take the focus, which the clear
        // button and the reformatting on leaving depend on.
        ShowAndActivate(form.get());
        edit->SetFocus();
    }
    void TearDown() override
    {
        // The form goes first, while the scripted dialogs are still installed, so anything its
        // controls say on closing does not reach an unset dialog object.
        form.reset();
        SetOperatorDialogs(nullptr);
        TQtTest::TearDown();
    }
    // Types into the inner line edit but returns the text of the whole widget, that is, after the
    // layout has filtered and formatted it.
    std::string Digita(const std::string& texto)
    {
        TypeText(edit->Edit(), QString::fromStdString(texto));
        return edit->Text();
    }
    // Events are processed after the focus moves, so that whatever the edit does on leaving is
    // finished before the test looks.
    void Sai()
    {
        outro->setFocus();
        ProcessEvents();
    }
};

struct TDigitacao {
    TLayoutEdit layout;
    int casas;
    const char* digitado;
    const char* mostrado;
    const char* erro;  // message shown to the operator, or ""
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of TDigitacao;
// without it a failing case would be printed as raw bytes.
void PrintTo(const TDigitacao& d, std::ostream* os)
{
    *os << "layout " << d.layout << " typed \"" << d.digitado << '"';
}

class SmartEditDigitacao : public SmartEdit, public ::testing::WithParamInterface<TDigitacao> {};

TEST_P(SmartEditDigitacao, TypingKeepsWhatTheLayoutAllows)
{
    const TDigitacao& c = GetParam();
    edit->SetLayoutEdit(c.layout);
    edit->DecimalPlaces = c.casas;
    EXPECT_EQ(Digita(c.digitado), c.mostrado);
    if (*c.erro) {
        ASSERT_EQ(dialogos->mensagens.size(), 1u);
        EXPECT_EQ(dialogos->mensagens[0], c.erro);
    } else {
        // Cases without an erro also require silence: a half-typed date such as "12" must not be
        // reported as invalid.
        EXPECT_TRUE(dialogos->mensagens.empty());
    }
    // The caret follows the text.
    EXPECT_EQ(edit->Edit()->cursorPosition(), edit->Edit()->text().size());
}

// For dates, letters are dropped and slashes inserted, so "1a2b0326" becomes "12/03/26"; the
// calendar is consulted at eight digits, which accepts 29/02/2024 and empties the field for
// 31/02/2026. For decimals, surplus digits are cut and not rounded, a second comma is ignored
// ("1,2,3" gives "1,23"), a leading comma gets its zero, and a dot is dropped instead of being
// taken as separator ("1a.2" gives "12").
INSTANTIATE_TEST_SUITE_P(
    Layouts, SmartEditDigitacao,
    ::testing::Values(TDigitacao{leDate, 2, "12", "12", ""}, TDigitacao{leDate, 2, "1203", "12/03", ""},
                      TDigitacao{leDate, 2, "12032026", "12/03/2026", ""},
                      TDigitacao{leDate, 2, "1a2b0326", "12/03/26", ""},
                      TDigitacao{leDate, 2, "29022024", "29/02/2024", ""},
                      TDigitacao{leDate, 2, "31022026", "", "Data inválida!"},
                      TDigitacao{leDouble, 2, "12,345", "12,34", ""}, TDigitacao{leDouble, 2, ",5", "0,5", ""},
                      TDigitacao{leDouble, 2, "1,2,3", "1,23", ""}, TDigitacao{leDouble, 3, "-7,12345", "-7,123", ""},
                      TDigitacao{leDouble, 2, "1a.2", "12", ""}, TDigitacao{leInteger, 2, "12a3-", "123", ""}));

// After the rejected date the field must start again from nothing; leftovers of the first attempt
// would spoil the placing of the slashes in the second.
TEST_F(SmartEdit, DateEditStaysUsableAfterAnImpossibleDate)
{
    edit->SetLayoutEdit(leDate);
    Digita("31022026");
    EXPECT_EQ(edit->Text(), "");
    EXPECT_EQ(Digita("01032026"), "01/03/2026");
    EXPECT_EQ(edit->AsDate(), EncodeDate(2026, 3, 1));
}

TEST_F(SmartEdit, DecimalIsReformattedWithItsMaskOnLeaving)
{
    edit->SetLayoutEdit(leDouble);
    // In the mask "," marks thousands and "." decimals, while the shown text uses the operator's
    // separators the other way round, so 1234,5 appears as "1.234,50".
    edit->DisplayFormat = "###,##0.00";
    Digita("1234,5");
    EXPECT_EQ(edit->Text(), "1234,5");
    Sai();
    EXPECT_EQ(edit->Text(), "1.234,50");
    // The reading has to see through the thousands dot that the mask has just added.
    EXPECT_DOUBLE_EQ(edit->AsDouble(), 1234.5);
    EXPECT_EQ(edit->Edit()->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);

    edit->SetKeyValue(Variant(12.5));
    EXPECT_EQ(edit->Text(), "12,50");
    // Text set from code is rounded to the mask, 3,456 to "3,46", whereas surplus digits typed by
    // the operator are cut.
    edit->SetText("3,456");
    EXPECT_EQ(edit->Text(), "3,46");
}

TEST_F(SmartEdit, PasswordIsMaskedAndShownOnlyWhileThePeekButtonIsHeld)
{
    edit->SetLayoutEdit(lePassword);
    EXPECT_FALSE(edit->SecondButton()->isHidden());
    Digita("Segr3do");
    EXPECT_EQ(edit->Text(), "Segr3do");
    EXPECT_EQ(edit->Edit()->displayText(), "*******");
    // Text always gives the real password; only displayText, what Qt paints, switches between the
    // stars and the letters with the button.
    MousePress(edit->SecondButton());
    EXPECT_EQ(edit->Edit()->displayText(), "Segr3do");
    MouseRelease(edit->SecondButton());
    EXPECT_EQ(edit->Edit()->displayText(), "*******");
    // Another layout shows the text again.
    edit->SetLayoutEdit(leText);
    EXPECT_EQ(edit->Edit()->displayText(), "Segr3do");
}

TEST_F(SmartEdit, ReadingsRaiseTheOperatorsMessage)
{
    struct TLeitura {
        const char* texto;
        const char* erroData;
        const char* erroDecimal;
        const char* erroInteiro;
    };
    // An empty expected message means that the reading must succeed. A blank field is accepted as
    // date and decimal but not as integer, and since the message starts with the field's text, the
    // blank case begins with a space. "31/02/2026" fails only as a date, because the number
    // readings just pick out its digits.
    const TLeitura casos[] = {
        {"", "", "", " Não é um inteiro válido"},
        {"31/02/2026", "31/02/2026 Não é uma data válida!", "", ""},
        {"-", "- Não é uma data válida!", "- Não é um valor decimal válido", "- Não é um inteiro válido"},
        {"abc", "abc Não é uma data válida!", "abc Não é um valor decimal válido", "abc Não é um inteiro válido"},
        {"R$ 1.234,56", "R$ 1.234,56 Não é uma data válida!", "", ""},
    };
    // Only the platform's Exception is caught, as its Message is what is compared; any other type
    // fails the test.
    auto mensagem = [](auto&& f) -> std::string {
        try {
            f();
        } catch (const Exception& e) {
            return e.Message();
        }
        return "";
    };
    for (const auto& c : casos) {
        edit->SetText(c.texto);
        EXPECT_EQ(mensagem([&] { edit->AsDate(); }), c.erroData) << c.texto;
        EXPECT_EQ(mensagem([&] { edit->AsDouble(); }), c.erroDecimal) << c.texto;
        EXPECT_EQ(mensagem([&] { edit->AsInteger(); }), c.erroInteiro) << c.texto;
        // Checked after the three readings, which shows that a failed one does not alter the text.
        EXPECT_EQ(edit->AsString(), c.texto);
    }
    edit->SetText("");
    EXPECT_EQ(edit->AsDate(), 0);
    EXPECT_EQ(edit->AsDouble(), 0);
    edit->SetText("R$ 1.234,56");
    EXPECT_DOUBLE_EQ(edit->AsDouble(), 1234.56);
    // Only digits and the separator count: the slashes of a date vanish.
    edit->SetText("31/02/2026");
    EXPECT_DOUBLE_EQ(edit->AsDouble(), 31022026);
    edit->SetText("Nº 042");
    EXPECT_EQ(edit->AsInteger(), 42);
}

TEST_F(SmartEdit, WatermarkShowsOnlyWhileEmptyAndClearButtonOnlyWithFocus)
{
    edit->SetMarcaDAgua("Digite o código");
    EXPECT_FALSE(edit->Watermark()->isHidden());
    Digita("7");
    EXPECT_TRUE(edit->Watermark()->isHidden());
    EXPECT_FALSE(edit->ClearButton()->isHidden());
    Sai();
    EXPECT_TRUE(edit->ClearButton()->isHidden());
    edit->Clear();
    EXPECT_EQ(edit->Text(), "");
    EXPECT_FALSE(edit->Watermark()->isHidden());

    // The button is already hidden here because the focus has left, so it is the enabled state
    // that tells whether read-only took effect.
    edit->SetSomenteLeitura(true);
    EXPECT_FALSE(edit->ClearButton()->isEnabled());
    EXPECT_EQ(edit->Edit()->palette().color(QPalette::Base), QColor(0xFC, 0xFC, 0xFC));
}

TEST_F(SmartEdit, CalendarPopupWritesTheChosenDate)
{
    edit->SetLayoutEdit(leDate);
    Digita("05032026");
    edit->SecondButton()->click();
    ASSERT_NE(edit->Popup(), nullptr);
    auto* cal = qobject_cast<TfCalendar*>(edit->Popup());
    ASSERT_NE(cal, nullptr);
    EXPECT_TRUE(cal->isVisible());
    // Disabled while the calendar is open, so a second click cannot open another one.
    EXPECT_FALSE(edit->SecondButton()->isEnabled());
    EXPECT_EQ(cal->Calendario->selectedDate(), QDate(2026, 3, 5));
    // The signal is what the calendar widget sends when the operator confirms a day, so it is
    // raised directly instead of aiming a click at a cell.
    Q_EMIT cal->Calendario->activated(QDate(2026, 4, 21));
    EXPECT_EQ(edit->Text(), "21/04/2026");
    // cal is still used after it has closed, so closing may hide the calendar but must not delete
    // it at once.
    EXPECT_FALSE(cal->isVisible());
    EXPECT_TRUE(edit->SecondButton()->isEnabled());

    // Escape closes it without writing; without a full date it opens on today.
    edit->Clear();
    edit->SecondButton()->click();
    cal = qobject_cast<TfCalendar*>(edit->Popup());
    ASSERT_NE(cal, nullptr);
    int y, m, d;
    DecodeDate(Date(), y, m, d);
    EXPECT_EQ(cal->Calendario->selectedDate(), QDate(y, m, d));
    SendKey(cal->Calendario, Qt::Key_Escape);
    EXPECT_FALSE(cal->isVisible());
    EXPECT_EQ(edit->Text(), "");
    EXPECT_TRUE(edit->SecondButton()->isEnabled());

    // Another window taking the activation closes it too.
    edit->SecondButton()->click();
    cal = qobject_cast<TfCalendar*>(edit->Popup());
    ASSERT_NE(cal, nullptr);
    // The calendar must have received its own activation first; otherwise activating the form
    // would take nothing away from it and it would have no reason to close.
    ProcessEvents();
    form->activateWindow();
    ProcessEvents();
    EXPECT_FALSE(cal->isVisible());
    EXPECT_TRUE(edit->SecondButton()->isEnabled());

    edit->SetKeyValue(Variant::FromDateTime(EncodeDate(2026, 12, 15)));
    EXPECT_EQ(edit->Text(), "15/12/2026");
}

TEST_F(SmartEdit, LogicalOperatorTexts)
{
    // Indexed by the enum value itself, so the order must match TOperadorLogico with olNenhum as
    // 0; a new operator needs its text at the same position.
    const char* esperados[] = {"", "=", "<>", ">", "<", ">=", "<=", "Like%", "%Like%", "%Like"};
    for (int i = olNenhum; i <= olLikeTextHight; ++i) {
        edit->OperadorLogico = static_cast<TOperadorLogico>(i);
        EXPECT_EQ(edit->OperadorString(), esperados[i]);
    }
}

class SmartComboBox : public TQtTest {};

TEST_F(SmartComboBox, ValueSelectedFollowsTheParallelValues)
{
    TSmartComboBox combo;
    combo.addItems({"Dinheiro", "Cartão", "Cheque"});
    // Values runs parallel to the items by index. It is left one short on purpose of the test: the
    // third item has no value and must give "" instead of reading past the end. " 1 " shows that
    // the value is trimmed.
    combo.Values.Add(" 1 ");
    combo.Values.Add("3");
    EXPECT_EQ(combo.ValueSelected(), "1");
    combo.setCurrentIndex(1);
    EXPECT_EQ(combo.ValueSelected(), "3");
    combo.setCurrentIndex(2);
    EXPECT_EQ(combo.ValueSelected(), "");

    // The combo is shown and activated so that it can receive the Delete key, which clears the
    // selection to index -1 unless PermitDelete is off.
    ShowAndActivate(&combo);
    combo.setCurrentIndex(0);
    SendKey(&combo, Qt::Key_Delete);
    EXPECT_EQ(combo.currentIndex(), -1);
    EXPECT_EQ(combo.ValueSelected(), "");
    combo.PermitDelete = false;
    combo.setCurrentIndex(0);
    SendKey(&combo, Qt::Key_Delete);
    EXPECT_EQ(combo.currentIndex(), 0);
}

}  // namespace
