#pragma once
// Pauses, the speaker beep and a millisecond tick count, the way device code
// waits for its devices. Tests replace them so that a weighing or a print job
// neither waits for real nor beeps: they see what was asked instead.

#include <cstdint>
#include <functional>

// Blocks the calling thread for the given milliseconds (nothing for 0 or less).
void Sleep(int milliseconds);
// Sounds the speaker at the given frequency (Hz) and blocks for the duration
// (ms). Where no speaker can be reached, the terminal bell rings instead.
void Beep(int frequency, int duration);
// Milliseconds of a steady clock that never goes back (time-outs, deadlines).
uint64_t GetTickCount64();

// Replacements for tests; an empty function puts the real one back.
using TSleepHook = std::function<void(int milliseconds)>;
using TBeepHook = std::function<void(int frequency, int duration)>;
using TTickCountHook = std::function<uint64_t()>;
void SetSleepHook(TSleepHook hook);
void SetBeepHook(TBeepHook hook);
void SetTickCountHook(TTickCountHook hook);
