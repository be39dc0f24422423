/*
 * Keeps one process-wide flag for the end request and one optional handler; the flag is set first,
 * so the handler already finds it true.
 */
#include "persistence/uAppTerminate.h"

namespace {
bool gTerminated = false;
std::function<void()>& Handler()
{
    static std::function<void()> handler;
    return handler;
}
}  // namespace

void ApplicationTerminate()
{
    gTerminated = true;
    if (Handler()) Handler()();
}

bool ApplicationTerminated() { return gTerminated; }

void SetApplicationTerminateHandler(std::function<void()> handler) { Handler() = std::move(handler); }

void ResetApplicationTerminated() { gTerminated = false; }
