#pragma once
// The working-set thread: returns the memory the program no longer uses to
// the system at start and then every two minutes for the whole run. It
// touches no shared data; an error in a pass is ignored and the next pass
// tries again. The thread is never stopped: it ends with the process.

#include <chrono>
#include <functional>

class TGarbageCollector {
public:
    using TPasso = std::function<void()>;

    // Starts the thread at once. The pass and the pause default to trimming
    // the process's heap and 120 s.
    TGarbageCollector();
    TGarbageCollector(TPasso passo, std::chrono::milliseconds intervalo);

    static constexpr std::chrono::milliseconds IntervaloPadrao{120000};
    // One trim of the own process.
    static void ReduzirMemoria();

private:
    static void Execute(TPasso passo, std::chrono::milliseconds intervalo);
};
