/*
 * Holds the lock flag and the flush callback in two atomics; FlushInput loads the callback once,
 * then tests and calls that copy.
 */
#include "platform/uInputLock.h"

#include <atomic>

namespace {
std::atomic<bool> gLocked{false};
std::atomic<TInputFlusher> gFlusher{nullptr};
}  // namespace

void SetInputLocked(bool locked) { gLocked = locked; }

bool IsInputLocked() { return gLocked; }

void FlushInput()
{
    if (TInputFlusher f = gFlusher.load()) f();
}

void SetInputFlusher(TInputFlusher flusher) { gFlusher = flusher; }
