#pragma once
// The application-wide handler for exceptions that no screen handled. No Qt
// here; the Qt application object routes event-handler exceptions to it.

#include <exception>
#include <functional>
#include <string>

// The caption of the box the handler shows.
inline constexpr const char* ApplicationErrorCaption = "..:ERRO:..";

// Steps run, in the order added, before the message is shown (the shell
// releases the keyboard lock and closes the wait window). Errors they raise
// are ignored, so that a failing clean-up never hides the original message.
void AddApplicationErrorCleanup(std::function<void()> cleanup);
void ClearApplicationErrorCleanups();

// Runs the clean-ups and shows the message under ApplicationErrorCaption
// with the error icon through the operator dialogs. A silent abort (EAbort)
// is ignored. Never raises.
void HandleApplicationException(std::exception_ptr error);

// Runs an event-side step; an error goes to the application-wide handler
// here instead of unwinding through Qt's own code.
template <typename F>
void Protegido(F&& f)
{
    try {
        f();
    } catch (...) {
        HandleApplicationException(std::current_exception());
    }
}
// The message the handler shows for an exception ("" for a silent abort).
std::string ApplicationExceptionMessage(std::exception_ptr error, bool& silent);
