/*
 * Routes the platform's sleep, beep and tick hooks into one object's fields, so time passes
 * without waiting.
 */
#include "tests/support/uPausasGravadas.h"

#include "platform/uSleep.h"

TPausasGravadas::TPausasGravadas()
{
    SetSleepHook([this](int ms) {
        Pausas.push_back(ms);
        if (ms > 0) Relogio += static_cast<uint64_t>(ms);
        if (AoPausar) AoPausar(ms);
    });
    SetBeepHook([this](int frequencia, int duracao) { Beeps.push_back({frequencia, duracao}); });
    SetTickCountHook([this] { return Relogio; });
}

TPausasGravadas::~TPausasGravadas()
{
    // The hooks capture this, so they must go before the object does.
    SetSleepHook(nullptr);
    SetBeepHook(nullptr);
    SetTickCountHook(nullptr);
}
