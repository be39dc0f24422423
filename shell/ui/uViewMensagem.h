#pragma once
// The message and question window: a message, a caption, an icon, a set of
// numbered buttons the operator answers from the keyboard, and an optional
// countdown that confirms by itself. Callers need no Qt: the window itself
// lives in uViewMensagemForm.

#include "platform/uDialogs.h"

#include <memory>
#include <string>

enum TTipoBotoes { tbOK, tbSim_Nao_Reimprimir, tbDigiteOpcao, tbSim_Nao, tbTexto };

class TfViewMensagemForm;

class TfViewMensagem {
public:
    // tipoIcone: 16 error, 32 question, 48 warning, 64 information; other
    // values show no icon. SegundosParaConfirmar 0 means no countdown.
    TfViewMensagem(const std::string& mensagem, const std::string& titulo, int tipoIcone, TTipoBotoes tipoBotoes,
                   int SegundosParaConfirmar);
    ~TfViewMensagem();
    TfViewMensagem(const TfViewMensagem&) = delete;
    TfViewMensagem& operator=(const TfViewMensagem&) = delete;

    TModalResult ShowModal();
    TModalResult ModalResult() const;

    // The number typed on the option page; -1 when nothing was typed.
    int GetOpcaoEscolhida();
    std::string GetOpcaoEscolhidaTexto();
    void SetOpcaoTextoCaption(const std::string& pCaption);
    void SetOpcaoDefault(int pOpcao);

    // The window, for the screens that place it and for tests.
    TfViewMensagemForm* Form() const { return FForm.get(); }

private:
    std::unique_ptr<TfViewMensagemForm> FForm;
};

// Some callers keep the open dialog here.
extern TfViewMensagem* fViewMensagem;
