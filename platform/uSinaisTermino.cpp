#include "uSinaisTermino.h"

#include <csignal>
#include <pthread.h>
#include <thread>

namespace {

sigset_t SinaisDeTermino()
{
    sigset_t s;
    sigemptyset(&s);
    sigaddset(&s, SIGTERM);
    sigaddset(&s, SIGINT);
    return s;
}

}  // namespace

void BloquearSinaisDeTermino()
{
    sigset_t s = SinaisDeTermino();
    pthread_sigmask(SIG_BLOCK, &s, nullptr);
}

void EsperarSinaisDeTermino(std::function<void(int)> pAoReceber)
{
    std::thread([aoReceber = std::move(pAoReceber)] {
        const sigset_t s = SinaisDeTermino();
        for (;;) {
            int sinal = 0;
            if (sigwait(&s, &sinal) != 0) continue;
            aoReceber(sinal);
        }
    }).detach();
}
