#pragma once
// The one-line wait window shown while a long operation runs. It is not
// modal and refuses to be closed by the operator; only FecharSplash hides it.

#include "platform/ui/uForms.h"

#include <QCloseEvent>

#include <string>

class QLabel;

class TfViewSplash : public TForm {
    Q_OBJECT
public:
    TfViewSplash();
    ~TfViewSplash() override;

    void SetMensagem(const std::string& mensagem);
    std::string Mensagem() const { return FMensagem; }
    void FecharSplash();
    // True while closing is refused (from creation and every show).
    bool FCanclose = true;

    QLabel* lbmsg;

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    std::string FMensagem;
};

extern TfViewSplash* fViewSplash;
