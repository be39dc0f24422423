#include "platform/uSleep.h"

#include <chrono>
#include <fcntl.h>
#include <linux/kd.h>
#include <mutex>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>

namespace {

std::mutex gHooksMutex;
TSleepHook gSleep;
TBeepHook gBeep;
TTickCountHook gTicks;

template <class F>
F Current(const F& hook)
{
    std::lock_guard<std::mutex> lock(gHooksMutex);
    return hook;
}

// The PC speaker through the console's tone request; false when this
// process may not reach a console (an X session usually may not).
bool ConsoleTone(int frequency, int duration)
{
    if (frequency <= 0) return false;
    for (const char* console : {"/dev/tty0", "/dev/console"}) {
        int fd = open(console, O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) continue;
        // KDMKTONE takes the timer count in the low word and the length in
        // ms in the high word, and returns at once.
        const unsigned long count = 1193180UL / static_cast<unsigned long>(frequency);
        const unsigned long arg = (static_cast<unsigned long>(duration) << 16) | (count & 0xFFFF);
        const bool ok = ioctl(fd, KDMKTONE, arg) == 0;
        close(fd);
        if (ok) return true;
    }
    return false;
}

}  // namespace

void Sleep(int milliseconds)
{
    if (auto hook = Current(gSleep)) {
        hook(milliseconds);
        return;
    }
    if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void Beep(int frequency, int duration)
{
    if (auto hook = Current(gBeep)) {
        hook(frequency, duration);
        return;
    }
    if (!ConsoleTone(frequency, duration)) {
        int fd = open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (fd >= 0) {
            [[maybe_unused]] ssize_t n = write(fd, "\a", 1);
            close(fd);
        }
    }
    // The caller waits for the beep to end, as it would on the speaker.
    if (duration > 0) std::this_thread::sleep_for(std::chrono::milliseconds(duration));
}

uint64_t GetTickCount64()
{
    if (auto hook = Current(gTicks)) return hook();
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void SetSleepHook(TSleepHook hook)
{
    std::lock_guard<std::mutex> lock(gHooksMutex);
    gSleep = std::move(hook);
}

void SetBeepHook(TBeepHook hook)
{
    std::lock_guard<std::mutex> lock(gHooksMutex);
    gBeep = std::move(hook);
}

void SetTickCountHook(TTickCountHook hook)
{
    std::lock_guard<std::mutex> lock(gHooksMutex);
    gTicks = std::move(hook);
}
