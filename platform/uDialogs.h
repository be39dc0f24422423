#pragma once
// Questions, notices and progress shown to the operator, behind an interface
// so that business code stays free of screens: the program installs the Qt
// implementation at start-up, tests install a scripted one.

#include <memory>
#include <string>

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

// Buttons as a set of flags.
enum TMsgDlgBtn : unsigned {
    mbYes = 1u << 0,
    mbNo = 1u << 1,
    mbOK = 1u << 2,
    mbCancel = 1u << 3,
    mbAbort = 1u << 4,
    mbRetry = 1u << 5,
    mbIgnore = 1u << 6
};
using TMsgDlgButtons = unsigned;
inline constexpr TMsgDlgButtons mbYesNo = mbYes | mbNo;
inline constexpr TMsgDlgButtons mbOKCancel = mbOK | mbCancel;
inline constexpr TMsgDlgButtons mbRetryCancel = mbRetry | mbCancel;

// Results of a modal box or screen.
enum TModalResult { mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6, mrNo = 7 };

class IOperatorDialogs {
public:
    virtual ~IOperatorDialogs() = default;
    // A modal message box; returns the button pressed (mrOk, mrYes, ...).
    // defaultButton is the button taken by Enter (one of the flags).
    virtual TModalResult MessageBox(const std::string& text, const std::string& caption, TMsgDlgType type,
                                    TMsgDlgButtons buttons, TMsgDlgBtn defaultButton) = 0;
    // A question answered with a number typed on the message window's option
    // page (option -1 when nothing was typed); false when the window was
    // closed without OK. Without a window to show, nothing is typed: false.
    virtual bool AskOption(const std::string& text, const std::string& caption, int& option)
    {
        (void)text, (void)caption, (void)option;
        return false;
    }
    // A question answered with a text typed under the label; false when the
    // window was closed without OK (or there is no window).
    virtual bool AskText(const std::string& text, const std::string& caption, const std::string& label,
                         std::string& answer)
    {
        (void)text, (void)caption, (void)label, (void)answer;
        return false;
    }
};

// Progress of a long operation that the operator may cancel.
class IProgress {
public:
    virtual ~IProgress() = default;
    virtual void Start(const std::string& caption, int total) = 0;
    // Returns false when the operator asked to cancel.
    virtual bool Step(int position, const std::string& text) = 0;
    virtual void Finish() = 0;
};

// The process-wide implementations. Without one installed, MessageBox answers
// the default button and progress is silent.
IOperatorDialogs& OperatorDialogs();
void SetOperatorDialogs(std::shared_ptr<IOperatorDialogs> dialogs);
IProgress& OperatorProgress();
void SetOperatorProgress(std::shared_ptr<IProgress> progress);

// Shorthands used all over the business code.
TModalResult ShowMessageBox(const std::string& text, const std::string& caption, TMsgDlgType type,
                            TMsgDlgButtons buttons, TMsgDlgBtn defaultButton);
// Yes/No question; true for Yes.
bool AskYesNo(const std::string& text, const std::string& caption, bool defaultYes);
void ShowWarning(const std::string& text, const std::string& caption);
void ShowError(const std::string& text, const std::string& caption);

// ------------------------------------------- receipt question, timed notice
// The question asked after card receipts print: Sim, Não or Reimprimir (the
// message window's Reimprimir answers mrRetry).
inline constexpr TMsgDlgButtons mbSimNaoReimprimir = mbYes | mbNo | mbRetry;
enum TRespostaReimprimir { rrSim, rrNao, rrReimprimir };
TRespostaReimprimir AskSimNaoReimprimir(const std::string& text, const std::string& caption,
                                        TMsgDlgBtn defaultButton = mbYes);

// Dialogs that can show a notice closing by itself after some seconds (the
// program's message window counts them down); ShowNotice falls back to a
// plain OK box on dialogs that cannot.
class IOperatorTimedNotice {
public:
    virtual ~IOperatorTimedNotice() = default;
    virtual void TimedNotice(const std::string& text, const std::string& caption, TMsgDlgType type, int seconds) = 0;
};
void ShowNotice(const std::string& text, const std::string& caption, TMsgDlgType type, int seconds);
