#pragma once
// Operator dialogs for the card-payment tests: every box and self-closing
// notice is written down in order; boxes are answered from a script (the
// default button once it runs out).

#include "platform/uDialogs.h"

#include <deque>
#include <string>
#include <vector>

class TDialogosTEFRoteiro : public IOperatorDialogs, public IOperatorTimedNotice {
public:
    struct TCaixa {
        std::string Texto, Titulo;
        TMsgDlgType Tipo;
        TMsgDlgButtons Botoes;
        TMsgDlgBtn Padrao;
        int Segundos;  // 0 for a box that waits for the operator
    };

    TModalResult MessageBox(const std::string& text, const std::string& caption, TMsgDlgType type,
                            TMsgDlgButtons buttons, TMsgDlgBtn defaultButton) override
    {
        Caixas.push_back({text, caption, type, buttons, defaultButton, 0});
        if (!Respostas.empty()) {
            const TModalResult r = Respostas.front();
            Respostas.pop_front();
            return r;
        }
        switch (defaultButton) {
        case mbYes: return mrYes;
        case mbNo: return mrNo;
        case mbRetry: return mrRetry;
        default: return mrOk;
        }
    }
    void TimedNotice(const std::string& text, const std::string& caption, TMsgDlgType type, int seconds) override
    {
        Caixas.push_back({text, caption, type, mbOK, mbOK, seconds});
    }

    // The texts shown, in order.
    std::vector<std::string> Textos() const
    {
        std::vector<std::string> t;
        for (const auto& c : Caixas) t.push_back(c.Texto);
        return t;
    }

    std::vector<TCaixa> Caixas;
    std::deque<TModalResult> Respostas;
};
