#pragma once
// The consumer's CPF or CNPJ and name for the fiscal document, a plain
// dialog the sale screen fills, shows and reads afterwards. Enter checks the
// document (an empty one passes) and confirms; Escape gives up. The window's
// close button does nothing.

#include "platform/ui/uForms.h"

class QLabel;
class TSmartEdit;

class TfTelaNomeCpf : public TForm {
    Q_OBJECT
public:
    explicit TfTelaNomeCpf(QWidget* parent = nullptr);
    ~TfTelaNomeCpf() override;

    // The operator confirmed.
    bool OK = false;
    // Closing allowed.
    bool wCANCLOSE = false;

    QLabel* lblCLICGC;
    TSmartEdit* edtCLICGC;
    QLabel* lblCLINOME;
    TSmartEdit* edtCLINOME;

protected:
    void FormKeyPress(QChar& key) override;
    void showEvent(QShowEvent* e) override;
};

// The most a consumer's name may hold.
inline constexpr int TamanhoNomeConsumidor = 30;
