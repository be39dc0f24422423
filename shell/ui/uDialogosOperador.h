#pragma once
// The operator dialogs of the program: questions and notices asked through
// IOperatorDialogs are shown in the message window, and exceptions that no
// screen handled release the keyboard lock and close the wait window before
// they are shown.

#include "platform/uDialogs.h"

class TDialogosOperador : public IOperatorDialogs, public IOperatorTimedNotice {
public:
    TModalResult MessageBox(const std::string& text, const std::string& caption, TMsgDlgType type,
                            TMsgDlgButtons buttons, TMsgDlgBtn defaultButton) override;
    // An OK window that confirms by itself when the seconds run out.
    void TimedNotice(const std::string& text, const std::string& caption, TMsgDlgType type, int seconds) override;
    bool AskOption(const std::string& text, const std::string& caption, int& option) override;
    bool AskText(const std::string& text, const std::string& caption, const std::string& label,
                 std::string& answer) override;
};

// Installs TDialogosOperador, the Qt progress window and the clean-ups of
// the application-wide error handler. Called once at start-up.
void InstalaDialogosOperador();
