/*
 * Runs a pass on a detached thread, then sleeps for the interval, so the pause counts from the end
 * of each pass.
 */
#include "shell/uGarbageCollector.h"

#include <malloc.h>
#include <thread>

TGarbageCollector::TGarbageCollector() : TGarbageCollector(&TGarbageCollector::ReduzirMemoria, IntervaloPadrao) {}

TGarbageCollector::TGarbageCollector(TPasso passo, std::chrono::milliseconds intervalo)
{
    // Execute is static and gets its own pass and interval, so the thread can outlive this object.
    std::thread(&TGarbageCollector::Execute, std::move(passo), intervalo).detach();
}

void TGarbageCollector::ReduzirMemoria() { ::malloc_trim(0); }

void TGarbageCollector::Execute(TPasso passo, std::chrono::milliseconds intervalo)
{
    for (;;) {
        try {
            if (passo) passo();
        } catch (...) {
            // A failed pass is skipped; the next one tries again.
        }
        std::this_thread::sleep_for(intervalo);
    }
}
