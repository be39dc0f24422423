#pragma once
// Application-level keyboard and mouse lock, for business code that must keep
// the operator's hands off while a fiscal or card operation runs. No Qt here:
// the lock is plain state that the Qt application object reads, and the
// flush is handed to the application object, which installs it.

// While locked, every keyboard and mouse event addressed to the program is
// swallowed before any window sees it.
void SetInputLocked(bool locked);
bool IsInputLocked();

// Drops the keyboard and mouse input already queued for the program, so that
// keys pressed during a long operation are not replayed afterwards. Does
// nothing when no application object exists (business tests without screens).
void FlushInput();

// The application object's way of dropping queued input; nullptr removes it.
using TInputFlusher = void (*)();
void SetInputFlusher(TInputFlusher flusher);
