/*
 * Holds one dialogs object and one progress object for the whole process, each in a slot that
 * starts out with a silent implementation. The question and message shorthands end in
 * ShowMessageBox, which asks whichever object is installed at that moment and hands its result
 * back for translation. ShowNotice first looks for a second interface on the same object.
 */
#include "platform/uDialogs.h"

#include <mutex>

namespace {

// Answers as if the operator had pressed Enter. AskOption and AskText are not overridden, so they
// keep the base answer, false.
class TSilentDialogs : public IOperatorDialogs {
public:
    TModalResult MessageBox(const std::string&, const std::string&, TMsgDlgType, TMsgDlgButtons,
                            TMsgDlgBtn defaultButton) override
    {
        switch (defaultButton) {
        case mbYes: return mrYes;
        case mbNo: return mrNo;
        case mbOK: return mrOk;
        case mbCancel: return mrCancel;
        case mbAbort: return mrAbort;
        case mbRetry: return mrRetry;
        case mbIgnore: return mrIgnore;
        }
        // Reached when defaultButton is not exactly one flag, for example 0 or a combination.
        return mrNone;
    }
};

class TSilentProgress : public IProgress {
public:
    void Start(const std::string&, int) override {}
    // True means carry on; false would cancel the caller's operation.
    bool Step(int, const std::string&) override { return true; }
    void Finish() override {}
};

std::shared_ptr<IOperatorDialogs>& dialogsSlot()
{
    static std::shared_ptr<IOperatorDialogs> d = std::make_shared<TSilentDialogs>();
    return d;
}

std::shared_ptr<IProgress>& progressSlot()
{
    static std::shared_ptr<IProgress> p = std::make_shared<TSilentProgress>();
    return p;
}

}  // namespace

// The reference is borrowed from the slot: a later SetOperatorDialogs may destroy the object
// behind it, so fetch it again for each use.
IOperatorDialogs& OperatorDialogs() { return *dialogsSlot(); }

void SetOperatorDialogs(std::shared_ptr<IOperatorDialogs> dialogs)
{
    // Null puts the silent object back, so the dereference in OperatorDialogs has an object to
    // work on.
    dialogsSlot() = dialogs ? std::move(dialogs) : std::make_shared<TSilentDialogs>();
}

IProgress& OperatorProgress() { return *progressSlot(); }

void SetOperatorProgress(std::shared_ptr<IProgress> progress)
{
    progressSlot() = progress ? std::move(progress) : std::make_shared<TSilentProgress>();
}

TModalResult ShowMessageBox(const std::string& text, const std::string& caption, TMsgDlgType type,
                            TMsgDlgButtons buttons, TMsgDlgBtn defaultButton)
{
    return OperatorDialogs().MessageBox(text, caption, type, buttons, defaultButton);
}

bool AskYesNo(const std::string& text, const std::string& caption, bool defaultYes)
{
    // Any result other than mrYes counts as No, even when Yes is the default.
    return ShowMessageBox(text, caption, mtConfirmation, mbYesNo, defaultYes ? mbYes : mbNo) == mrYes;
}

void ShowWarning(const std::string& text, const std::string& caption)
{
    ShowMessageBox(text, caption, mtWarning, mbOK, mbOK);
}

void ShowError(const std::string& text, const std::string& caption)
{
    ShowMessageBox(text, caption, mtError, mbOK, mbOK);
}

TRespostaReimprimir AskSimNaoReimprimir(const std::string& text, const std::string& caption, TMsgDlgBtn defaultButton)
{
    switch (ShowMessageBox(text, caption, mtConfirmation, mbSimNaoReimprimir, defaultButton)) {
    case mrYes: return rrSim;
    case mrRetry: return rrReimprimir;
    default: return rrNao;
    }
}

void ShowNotice(const std::string& text, const std::string& caption, TMsgDlgType type, int seconds)
{
    // The timed interface is unrelated to IOperatorDialogs, so only the object's run-time type can
    // tell whether it has both.
    if (auto* timed = dynamic_cast<IOperatorTimedNotice*>(&OperatorDialogs())) {
        timed->TimedNotice(text, caption, type, seconds);
        return;
    }
    ShowMessageBox(text, caption, type, mbOK, mbOK);
}
