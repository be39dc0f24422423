/*
 * Keeps a shared list of clean-up steps and turns an exception that reached the application into
 * an error box. HandleApplicationException takes the text from ApplicationExceptionMessage, stops
 * there when it is silent, and otherwise runs the steps before showing the box.
 */
#include "platform/ui/uApplicationErrors.h"

#include "platform/uDialogs.h"
#include "platform/uSysUtils.h"

#include <vector>

namespace {
std::vector<std::function<void()>>& cleanups()
{
    static std::vector<std::function<void()>> list;
    return list;
}
}  // namespace

void AddApplicationErrorCleanup(std::function<void()> cleanup)
{
    if (cleanup) cleanups().push_back(std::move(cleanup));
}

void ClearApplicationErrorCleanups() { cleanups().clear(); }

std::string ApplicationExceptionMessage(std::exception_ptr error, bool& silent)
{
    silent = false;
    try {
        // Rethrowing lets the handlers below sort the error by its type. A null pointer throws
        // nothing, falls out of the try and counts as silent.
        if (error) std::rethrow_exception(error);
    } catch (const EAbort&) {
        silent = true;
        return {};
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "Erro desconhecido";
    }
    silent = true;
    return {};
}

void HandleApplicationException(std::exception_ptr error)
{
    bool silent = false;
    const std::string message = ApplicationExceptionMessage(error, silent);
    if (silent) return;
    // Copy: a clean-up may add or clear hooks while it runs.
    const auto steps = cleanups();
    for (const auto& step : steps) {
        try {
            step();
        } catch (...) {
        }
    }
    try {
        ShowMessageBox(message, ApplicationErrorCaption, mtError, mbOK, mbOK);
    } catch (...) {
    }
}
