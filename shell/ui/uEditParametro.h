#pragma once
// The editors of one parameter's value, one per value type (1 to 11). Each
// shows the description and a control fit for the type; "OK" saves the value
// through the record's SalvarNovoValor and closes, any failure is shown under
// "ERRO" and keeps the editor open with what was typed.

#include "platform/ui/uForms.h"

#include "shell/uParametro.h"

#include <string>

class QCheckBox;
class QFrame;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class TDMPesquisas;
class TSmartComboBox;
class TSmartEdit;

class TfEditParametro : public TForm {
    Q_OBJECT
public:
    explicit TfEditParametro(TParametro& pParametro, QWidget* parent = nullptr);
    ~TfEditParametro() override;

    void SetParametro(TParametro& pParametro);
    TParametro& Parametro() const { return *FParametro; }
    // The edited value in the parameter's text form.
    virtual std::string GetValor() = 0;

    QLabel* lblDescricao;
    QLabel* lblDescricaoValor;
    QLabel* lblValor;
    QPushButton* btnOK;
    QPushButton* btnCancelar;

protected:
    void FormKeyDown(int& key, Qt::KeyboardModifiers shift) override;
    // Where the typed editor places its control (under "Valor").
    QHBoxLayout* AreaValor() const { return FAreaValor; }
    // "Valor máximo é de "/"Valor mínimo é de " (or the date wording) under
    // the control, for the bounds the parameter has.
    void MostrarLimites(const std::string& textoMaximo, const std::string& textoMinimo);
    QLabel* lblMaximo = nullptr;
    QLabel* lblMinimo = nullptr;

private:
    void Confirmar();

    TParametro* FParametro;
    QHBoxLayout* FAreaValor;
    class QVBoxLayout* FLimites;
};

class TfEditParametroBoolean : public TfEditParametro {
    Q_OBJECT
public:
    explicit TfEditParametroBoolean(TParametro& pParametro, QWidget* parent = nullptr);
    std::string GetValor() override;
    QCheckBox* chkValor;
};

class TfEditParametroString : public TfEditParametro {
    Q_OBJECT
public:
    explicit TfEditParametroString(TParametro& pParametro, QWidget* parent = nullptr);
    std::string GetValor() override;
    QLineEdit* edtValor;
};

class TfEditParametroDouble : public TfEditParametro {
    Q_OBJECT
public:
    explicit TfEditParametroDouble(TParametro& pParametro, QWidget* parent = nullptr);
    std::string GetValor() override;
    TSmartEdit* edtValor;
};

class TfEditParametroInteger : public TfEditParametro {
    Q_OBJECT
public:
    explicit TfEditParametroInteger(TParametro& pParametro, QWidget* parent = nullptr);
    std::string GetValor() override;
    QLineEdit* edtValor;
};

class TfEditParametroDate : public TfEditParametro {
    Q_OBJECT
public:
    explicit TfEditParametroDate(TParametro& pParametro, QWidget* parent = nullptr);
    std::string GetValor() override;
    TSmartEdit* edtValor;
};

class TfEditParametroCombobox : public TfEditParametro {
    Q_OBJECT
public:
    explicit TfEditParametroCombobox(TParametro& pParametro, QWidget* parent = nullptr);
    std::string GetValor() override;
    TSmartComboBox* cbxValor;
};

class TfEditParametroMemo : public TfEditParametro {
    Q_OBJECT
public:
    explicit TfEditParametroMemo(TParametro& pParametro, QWidget* parent = nullptr);
    std::string GetValor() override;
    QPlainTextEdit* mmValor;
};

class TfEditParametroPath : public TfEditParametro {
    Q_OBJECT
public:
    explicit TfEditParametroPath(TParametro& pParametro, QWidget* parent = nullptr);
    std::string GetValor() override;
    QLineEdit* edtValor;
    QToolButton* btnProcurar;
};

class TfEditParametroFileName : public TfEditParametro {
    Q_OBJECT
public:
    explicit TfEditParametroFileName(TParametro& pParametro, QWidget* parent = nullptr);
    std::string GetValor() override;
    QLineEdit* edtValor;
    QToolButton* btnProcurar;
};

class TfEditParametroCor : public TfEditParametro {
    Q_OBJECT
public:
    explicit TfEditParametroCor(TParametro& pParametro, QWidget* parent = nullptr);
    std::string GetValor() override;
    // Paints the shape in the colour (0x00BBGGRR or a system colour).
    void SetCor(TColor cor);
    TColor Cor() const { return FCor; }
    QFrame* shpCor;
    QPushButton* btnAlterarCor;

private:
    TColor FCor = 0;
};

class TfEditParametroBuscaRapida : public TfEditParametro {
    Q_OBJECT
public:
    TfEditParametroBuscaRapida(TParametro& pParametro, TDMPesquisas* pDMCombo, QWidget* parent = nullptr);
    std::string GetValor() override;
    TSmartEdit* edtValor;
};

// A colour as the user-interface library writes it: its name when it has one
// ("clRed"), else "$" and eight hexadecimal digits.
std::string ColorToString(TColor cor);
