#pragma once
// Runs the real program body, in this test process, on a fresh demo
// installation: the program's folder is the demo folder, message boxes are
// recorded and answered from a script, and the screens are driven through
// the offscreen Qt platform.

#include "platform/uDialogs.h"

#include "tests/support/core/uGlobaisFixture.h"
#include "tests/support/uTestSupport.h"
#include "tests/support/ui/uQtTestSupport.h"

#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class TfMenu;

// Boxes shown, answered by caption from a list (the default button once a
// list runs out).
class TCaixasRoteiro : public IOperatorDialogs {
public:
    struct TCaixa {
        std::string texto, titulo;
        TMsgDlgType tipo;
        TMsgDlgButtons botoes;
    };
    TModalResult MessageBox(const std::string& text, const std::string& caption, TMsgDlgType type,
                            TMsgDlgButtons buttons, TMsgDlgBtn defaultButton) override;
    std::vector<TCaixa> Caixas;
    std::map<std::string, std::vector<TModalResult>> Respostas;
    // The captions in the order the boxes were shown.
    std::vector<std::string> Titulos() const;
};

class TProgramaDemoTest : public TQtTest {
protected:
    void SetUp() override;
    void TearDown() override;

    const std::string& Pasta() const { return FPasta; }
    // Makes the installation in the (not yet existing) folder: by default a
    // copy of one demo installation made once per test process.
    virtual void PrepararInstalacao(const std::string& pasta);
    // Runs statements on one of the demo databases ("LOCAL.FDB", "ZIRADODU.FDB").
    void Sql(const std::string& banco, const std::string& sql);

    // Runs the program body. With login, the login is answered with the
    // operator's code and password as soon as it opens; naMenu runs once the
    // main menu shows (it must end the run, e.g. with Escape).
    int Rodar(std::function<void(TfMenu*)> naMenu = nullptr, bool login = true);

    std::shared_ptr<TCaixasRoteiro> caixas = std::make_shared<TCaixasRoteiro>();
    bool loginAberto = false;
    bool menuAberto = false;
    std::string textoLogin = "011234";

private:
    TTempFolder FTemp;
    std::string FPasta;
    std::unique_ptr<TGlobaisFixture> FGlobais;
};

// Arms a script for the next screen that opens modally, past the "done"
// notice the menu flashes before it.
void QuandoTela(std::function<void(QWidget*)> script, int timeoutMs = 5000);

// The supervisor's code and password ("029999") typed on the password
// prompt that is the modal screen given.
void DigitarSenhaSupervisor(QWidget* modal);
// The supervisor prompt the menu opens next answered, then the script on
// the screen after it.
void ComoSupervisor(std::function<void(QWidget*)> depois);
// F11 on the sale screen's command box: the sale put on hold with the
// supervisor's password and that note.
void ColocarEmEspera(QWidget* comando, const std::string& observacao);
