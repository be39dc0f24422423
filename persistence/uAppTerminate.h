#pragma once
// The request to end the program, as business code makes it (a connection
// that cannot be opened at start-up, a device the operator will not go
// without). The request is remembered; the program entry installs a handler
// that also stops its message loop. Business code never includes Qt, so this
// is the one way down there to ask for the end.

#include <functional>

void ApplicationTerminate();
bool ApplicationTerminated();
// Called on every request (nullptr: only remember it).
void SetApplicationTerminateHandler(std::function<void()> handler);
// Forgets a request made earlier (tests).
void ResetApplicationTerminated();
