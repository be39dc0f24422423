/*
 * Shows the program's questions and notices in the message window and installs the operator
 * dialogs for the whole application. MessageBox picks the window's page from the button set and
 * falls back to a plain QMessageBox when no page fits. The timed notice and the typed questions
 * use the same window with other pages. InstalaDialogosOperador registers these objects, the
 * quick-search dialog and the clean-ups run for unhandled exceptions.
 */
#include "shell/ui/uDialogosOperador.h"

#include "platform/ui/uApplicationErrors.h"
#include "platform/ui/uProgressDialog.h"

#include "shell/uTeclado.h"
#include "shell/ui/uBuscaRapidaForm.h"
#include "shell/ui/uKivoSatUtils.h"
#include "shell/ui/uViewMensagem.h"
#include "shell/ui/uViewMensagemForm.h"

#include <QMessageBox>
#include <QPushButton>

namespace {
// Icon number handed to the message window; a type without a case gives 0.
int iconeDe(TMsgDlgType type)
{
    switch (type) {
    case mtError: return 16;
    case mtConfirmation: return 32;
    case mtWarning: return 48;
    case mtInformation: return 64;
    default: return 0;
    }
}

// Button sets the message window has no page for.
TModalResult caixaPadrao(const std::string& text, const std::string& caption, TMsgDlgType type, TMsgDlgButtons buttons,
                         TMsgDlgBtn defaultButton)
{
    // The operator has to answer this box, so the keyboard lock is released first; Teclado may
    // still be null.
    if (Teclado) Teclado->Desbloquear();
    QMessageBox box;
    box.setWindowTitle(QString::fromStdString(caption));
    box.setText(QString::fromStdString(text));
    switch (type) {
    case mtError: box.setIcon(QMessageBox::Critical); break;
    case mtConfirmation: box.setIcon(QMessageBox::Question); break;
    case mtWarning: box.setIcon(QMessageBox::Warning); break;
    case mtInformation: box.setIcon(QMessageBox::Information); break;
    default: break;
    }
    struct TBotao {
        TMsgDlgBtn flag;
        const char* caption;
        TModalResult result;
        QMessageBox::ButtonRole role;
    };
    // Buttons are created in this order, but Qt places them by role.
    static const TBotao botoes[] = {
        {mbYes, "&Sim", mrYes, QMessageBox::YesRole},
        {mbNo, "&Não", mrNo, QMessageBox::NoRole},
        {mbOK, "&OK", mrOk, QMessageBox::AcceptRole},
        {mbCancel, "&Cancelar", mrCancel, QMessageBox::RejectRole},
        {mbAbort, "&Abortar", mrAbort, QMessageBox::DestructiveRole},
        {mbRetry, "&Repetir", mrRetry, QMessageBox::AcceptRole},
        {mbIgnore, "&Ignorar", mrIgnore, QMessageBox::ActionRole},
    };
    std::vector<std::pair<QAbstractButton*, TModalResult>> criados;
    for (const auto& b : botoes) {
        // The set is a bit mask: mbYes | mbNo | mbCancel creates three buttons and skips the other
        // rows.
        if (!(buttons & b.flag)) continue;
        QPushButton* pb = box.addButton(QString::fromUtf8(b.caption), b.role);
        criados.emplace_back(pb, b.result);
        if (b.flag == defaultButton) box.setDefaultButton(pb);
    }
    box.exec();
    for (const auto& [button, result] : criados)
        if (box.clickedButton() == button) return result;
    // Reached when the box closes without one of the created buttons; it counts as a cancel.
    return mrCancel;
}
}  // namespace

TModalResult TDialogosOperador::MessageBox(const std::string& text, const std::string& caption, TMsgDlgType type,
                                           TMsgDlgButtons buttons, TMsgDlgBtn defaultButton)
{
    TTipoBotoes tipo;
    // The set must match exactly. Yes, No and Cancel together, for example, fit no page and go to
    // caixaPadrao.
    if (buttons == mbOK) tipo = tbOK;
    else if (buttons == mbYesNo)
        tipo = tbSim_Nao;
    else if (buttons == (mbYes | mbNo | mbRetry))
        tipo = tbSim_Nao_Reimprimir;
    else
        return caixaPadrao(text, caption, type, buttons, defaultButton);

    TfViewMensagem dialog(text, caption, iconeDe(type), tipo, 0);
    TfViewMensagemForm* form = dialog.Form();
    // The two-button and three-button pages have separate buttons. With two, any default but mbNo
    // focuses Sim. With three, mbYes leaves the window's own focus, mbNo takes btnNao and anything
    // else btnReimprimir. The focus must be set before the window is shown.
    if (tipo == tbSim_Nao) (defaultButton == mbNo ? form->btnNao2 : form->btnSim2)->setFocus();
    else if (tipo == tbSim_Nao_Reimprimir && defaultButton != mbYes)
        (defaultButton == mbNo ? form->btnNao : form->btnReimprimir)->setFocus();
    return dialog.ShowModal();
}

void TDialogosOperador::TimedNotice(const std::string& text, const std::string& caption, TMsgDlgType type, int seconds)
{
    // A zero or negative time means no countdown, so the window waits for the operator.
    TfViewMensagem dialog(text, caption, iconeDe(type), tbOK, seconds > 0 ? seconds : 0);
    dialog.ShowModal();
}

// The typed questions: the message window's option and text pages, with
// the question icon and no countdown.
bool TDialogosOperador::AskOption(const std::string& text, const std::string& caption, int& option)
{
    TfViewMensagem msg(text, caption, iconeDe(mtConfirmation), tbDigiteOpcao, 0);
    // Unless the operator confirms, option keeps the caller's value.
    if (msg.ShowModal() != mrOk) return false;
    option = msg.GetOpcaoEscolhida();
    return true;
}

bool TDialogosOperador::AskText(const std::string& text, const std::string& caption, const std::string& label,
                                std::string& answer)
{
    TfViewMensagem msg(text, caption, iconeDe(mtConfirmation), tbTexto, 0);
    msg.SetOpcaoTextoCaption(label);
    // As in AskOption, answer is written only after OK.
    if (msg.ShowModal() != mrOk) return false;
    answer = msg.GetOpcaoEscolhidaTexto();
    return true;
}

void InstalaDialogosOperador()
{
    SetOperatorDialogs(std::make_shared<TDialogosOperador>());
    SetOperatorProgress(std::make_shared<TProgressDialog>());
    SetDialogoBuscaRapida(&showFormBusca);
    // Emptying the list first keeps the clean-ups from being registered twice if this runs again.
    ClearApplicationErrorCleanups();
    AddApplicationErrorCleanup([] {
        // Teclado is read when the error happens, not when the clean-up is installed, so a
        // keyboard object created later is still released.
        if (Teclado) Teclado->Desbloquear();
    });
    AddApplicationErrorCleanup([] { TKIVOSatUtils::FecharSplash(); });
}
