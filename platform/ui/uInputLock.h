#pragma once
// Application-level keyboard and mouse lock, for business code that must keep
// the operator's hands off while a fiscal or card operation runs. No Qt here:
// the Qt side lives in uApplication.

// While locked, every keyboard and mouse event addressed to the program is
// swallowed before any window sees it.
void SetInputLocked(bool locked);
bool IsInputLocked();

// Drops the keyboard and mouse input already queued for the program, so that
// keys pressed during a long operation are not replayed afterwards. Does
// nothing when no application object exists (business tests without screens).
void FlushInput();
