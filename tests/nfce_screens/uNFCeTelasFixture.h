#pragma once
// The NFC-e maintenance screens on the NFC-e issuer's test terminal, with
// the tax-authority simulator: a supervisor and a plain operator in the back
// office, the keyboard lock recorded, every box and question scripted, the
// sales the screens list (kept in offline contingency, or pending at the
// authority) made by the real issuer.

#include "platform/uDialogs.h"

#include "screens/uControllerLogin.h"

#include "tests/nfce/uNFCeTerminal.h"

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TBLLNFCe;

// Records every box and question; answers questions from a script (the
// default button once it is used up) and text prompts from another.
class TDialogosRoteiro : public IOperatorDialogs {
public:
    TModalResult MessageBox(const std::string& text, const std::string& caption, TMsgDlgType type,
                            TMsgDlgButtons buttons, TMsgDlgBtn defaultButton) override;
    bool AskText(const std::string& text, const std::string& caption, const std::string& label,
                 std::string& answer) override;

    // "caption|text" of each box, in order.
    std::vector<std::string> caixas;
    std::deque<TModalResult> respostas;
    // Each prompt: false gives it up; otherwise the text (when not empty)
    // replaces the proposed one.
    struct TTexto {
        bool ok;
        std::string texto;
    };
    std::deque<TTexto> textos;
    std::vector<std::string> propostas;  // the text each prompt proposed
};

class TNFCeTelas : public TNFCeTerminal {
protected:
    void SetUp() override;
    void TearDown() override;

    TBLLNFCe& Bll();
    // The supervisor dialog typed by the operator: "" gives it up.
    static TCriadorViewLogin Login(const std::string& codSenha);
    static constexpr const char* kSupervisor = "579999";
    static constexpr const char* kOperador = "581111";

    // A paid sale issued with the terminal in offline contingency, its
    // files stored as the payment screen leaves them, the terminal back in
    // normal emission. Returns the sale number.
    int EmitidaEmContingencia();
    // A paid sale whose send failed after it was numbered and signed
    // (status 35): the authority never got it, or, with autorizada, it
    // authorised the note and the reply was lost.
    int Pendente(bool autorizada);

    std::string Estado(int nvenda);
    std::string Envios();
    std::string Inutilizados();
    std::string TipoEmissaoRetaguarda();

    // "bloqueia"/"libera" at each change of the keyboard lock.
    std::vector<std::string> teclado;
    std::shared_ptr<TDialogosRoteiro> dialogos;

private:
    struct TObservador;
    std::shared_ptr<TObservador> FObservador;
    std::shared_ptr<void> FRelatorio;
};
