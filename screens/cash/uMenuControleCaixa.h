#pragma once
// The cash-control menu: the one door to opening the session with a change
// fund, supply, withdrawal, closing, the statement and the drawer. A plain
// form without a controller of its own: it asks for the authorisation of a
// supervisor or of the logged operator when it is created, hands that user
// to the opening, supply, withdrawal and closing screens, and follows the
// terminal configuration so that its labels and buttons change with every
// opening and closing while it stays open.
//
// F2 to F7 act on key-down as the buttons do, also on a disabled button:
// the screen reached then refuses by its own checks. Escape closes.

#include "platform/ui/uForms.h"

#include "sale/uModelConfiguracao.h"

#include <memory>

class QLabel;
class QPushButton;
class TUsuario;

class TfMenuControleCaixa : public TForm, public IObserverConfig {
    Q_OBJECT
public:
    // Runs the authorisation: giving it up is a silent abort (EAbort); a
    // user who is neither a supervisor nor the logged operator raises
    // "Operações de caixa, somente para usuários supervisor".
    explicit TfMenuControleCaixa(QWidget* parent = nullptr);
    ~TfMenuControleCaixa() override;

    void UpdateConfig() override;
    // Closing the form ends the observation.
    void done(int result) override;

    // The button actions, as F2 to F7 run them.
    void AbrirCaixa();
    void Suprimento();
    void Retirada();
    void FecharCaixa();
    void Extrato();
    void Gaveta();

    TUsuario* Supervisor() const { return FSupervisor.get(); }

    QLabel* lbControleAbertura;
    QLabel* lbSituacao;
    QLabel* lbOperador;
    QLabel* lbNRCaixa;
    QLabel* lbIdentificacao;
    QPushButton* btnAbrir;
    QPushButton* btnSuprimento;
    QPushButton* btnRetira;
    QPushButton* btnFechar;
    QPushButton* btnExtrato;
    QPushButton* btnGaveta;

protected:
    void FormKeyDown(int& key, Qt::KeyboardModifiers shift) override;
    void FormKeyPress(QChar& key) override;

private:
    void Observar(bool ligado);

    std::unique_ptr<TUsuario> FSupervisor;
    bool FObservando = false;
};

// The main menu's F2: creates the menu, shows it modally and frees it.
void AbrirMenuControleCaixa();
