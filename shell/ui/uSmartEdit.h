#pragma once
// The program's labelled input control: one edit with a watermark, a clear
// button and a second button, in six layouts (text, integer, password, date,
// decimal, search), typing and formatting with the Brazilian settings, and
// the pop-ups that drop down under it.

#include "platform/uVariant.h"
#include "platform/ui/uForms.h"

#include "shell/uIBuscaRapida.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <string>

class QCalendarWidget;
class QLabel;
class QLineEdit;
class QTableWidget;
class QToolButton;
class TClientDataSet;
class TSmartEdit;

enum TLayoutEdit { leText, leInteger, lePassword, leDate, leDouble, leSearch };

enum TOperadorLogico {
    olNenhum,
    olIgual,
    olDiferente,
    olMaior,
    olMenor,
    olMaiorIgual,
    olMenorIgual,
    olLikeTextLeft,
    olLikeTextMiddle,
    olLikeTextHight
};

// Borderless window that drops down under a TSmartEdit.
class TfPopup : public TForm {
    Q_OBJECT
public:
    explicit TfPopup(TSmartEdit* edit);
    ~TfPopup() override;
    TSmartEdit* Edit() const { return FEdit; }

protected:
    bool event(QEvent* e) override;
    void FormKeyDown(int& key, Qt::KeyboardModifiers shift) override;
    void closeEvent(QCloseEvent* e) override;
    // The search list stays while the focus goes back to its edit.
    virtual bool FechaAoDesativar() const { return true; }

private:
    TSmartEdit* FEdit;
};

// The list of matches of a search edit.
class TfListSearch : public TfPopup {
    Q_OBJECT
public:
    explicit TfListSearch(TSmartEdit* edit);
    QTableWidget* Grid;
    QLabel* StatusBar1;
    // Fills the grid from the edit's dataset and columns.
    void Carrega();
    int LinhaAtual() const;
    void SetLinhaAtual(int row);

protected:
    bool FechaAoDesativar() const override { return false; }
};

// The month calendar of a date edit.
class TfCalendar : public TfPopup {
    Q_OBJECT
public:
    explicit TfCalendar(TSmartEdit* edit);
    QCalendarWidget* Calendario;
};

class TSmartEdit : public QWidget {
    Q_OBJECT
public:
    explicit TSmartEdit(QWidget* parent = nullptr);
    ~TSmartEdit() override;

    std::string Name() const;

    std::string Text() const;
    void SetText(const std::string& text);
    void SetHint(const std::string& hint);
    void SetCharCase(TEditCharCase c);
    TEditCharCase CharCase() const { return FCharCase; }
    void SetMaxLength(int n);

    TLayoutEdit LayoutEdit() const { return FLayoutEdit; }
    void SetLayoutEdit(TLayoutEdit layout);

    std::string MarcaDAgua() const { return FMarcaDAgua; }
    void SetMarcaDAgua(const std::string& texto);
    void SetMarcaDAguaFont(const QFont& font);

    bool WeekNumbers = false;
    std::string DisplayFormat;
    int DecimalPlaces = 2;

    IBuscaRapida* BuscaRapida() const { return FBuscaRapida; }
    void SetBuscaRapida(IBuscaRapida* busca);

    const Variant& KeyValue() const { return FKeyValue; }
    void SetKeyValue(const Variant& value);

    std::string KeyField, ListField, TableName;
    TColunasGrid Columns;
    TClientDataSet* ClientDataSet = nullptr;
    int QTDCharFind = 1;
    std::string FiltroDefault;
    bool CheckOnExit = false;

    bool SomenteLeitura() const { return FSomenteLeitura; }
    void SetSomenteLeitura(bool on);
    void SetEnabled(bool on);

    QLabel* LabelDescricao = nullptr;
    std::string LabelFieldName;

    TOperadorLogico OperadorLogico = olNenhum;
    std::string FieldFilter;
    std::string OperadorString() const;

    std::function<void(TSmartEdit&)> OnSearchClick, OnSetKeyValue, OnEnter, OnChange, OnExit;
    std::function<void(TSmartEdit&, const Variant&)> OnAfterSetKeyValue;
    std::function<void(TSmartEdit&, int&key, Qt::KeyboardModifiers)> OnKeyUp, OnKeyDown;

    TDateTime AsDate() const;
    double AsDouble() const;
    int AsInteger() const;
    std::string AsString() const;

    void Clear();
    void SelectAll();
    void SetFocus();
    void showPopup();
    void hidePopup();

    // Parts, for the screens that place them and for tests.
    QLineEdit* Edit() const { return FEdit; }
    QLabel* Watermark() const { return FWatermark; }
    QToolButton* ClearButton() const { return FClearButton; }
    QToolButton* SecondButton() const { return FSecondButton; }
    TfPopup* Popup() const { return FPopup.get(); }
    TfListSearch* ListSearch() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class TfPopup;
    friend class TfListSearch;
    void ConfiguraLayout();
    void TextoMudou();
    void TrataTexto();
    void BuscaLista();
    void SecondButtonClick();
    void AbreCalendario();
    void EscolheLinhaDaLista();
    void PopupFechou();
    void FechaPopup();
    void EscreveTexto(const QString& texto);  // without text handling
    void AtualizaMarcaDAgua();
    void AtualizaCores();
    bool TeclaNaEdicao(int key, Qt::KeyboardModifiers mods);

    QLineEdit* FEdit;
    QLabel* FWatermark;
    QToolButton* FClearButton;
    QToolButton* FSecondButton;
    std::unique_ptr<TfPopup> FPopup;
    TLayoutEdit FLayoutEdit = leText;
    TEditCharCase FCharCase = ecNormal;
    std::string FMarcaDAgua;
    IBuscaRapida* FBuscaRapida = nullptr;
    Variant FKeyValue;
    bool FTratandoTexto = false;  // text handling on
    bool FDentroDoTratamento = false;
    bool FSomenteLeitura = false;
};
