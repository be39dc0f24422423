#include "platform/uSinaisTermino.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <thread>
#include <unistd.h>

namespace {

int gCanal[2] = {-1, -1};

sigset_t SinaisDeTermino()
{
    sigset_t s;
    sigemptyset(&s);
    sigaddset(&s, SIGTERM);
    sigaddset(&s, SIGINT);
    return s;
}

// Only what is safe inside a signal handler: one byte down the pipe.
void Tratador(int sinal)
{
    const int salvo = errno;
    const unsigned char byte = static_cast<unsigned char>(sinal);
    if (gCanal[1] >= 0) {
        ssize_t r = write(gCanal[1], &byte, 1);
        (void)r;
    }
    errno = salvo;
}

}  // namespace

void BloquearSinaisDeTermino()
{
    sigset_t s = SinaisDeTermino();
    pthread_sigmask(SIG_BLOCK, &s, nullptr);
}

void AssumirSinaisDeTermino()
{
    if (gCanal[1] < 0) return;
    struct sigaction sa {};
    sa.sa_handler = Tratador;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
}

void EsperarSinaisDeTermino(std::function<void(int)> pAoReceber)
{
    if (pipe2(gCanal, O_CLOEXEC) != 0) return;
    fcntl(gCanal[1], F_SETFL, fcntl(gCanal[1], F_GETFL) | O_NONBLOCK);
    // Signals sent to the process while every thread blocks them wait for
    // this thread; they take the same way as those a handler caught.
    std::thread([] {
        const sigset_t s = SinaisDeTermino();
        for (;;) {
            int sinal = 0;
            if (sigwait(&s, &sinal) == 0) Tratador(sinal);
        }
    }).detach();
    std::thread([aoReceber = std::move(pAoReceber)] {
        for (;;) {
            unsigned char byte = 0;
            const ssize_t n = read(gCanal[0], &byte, 1);
            if (n == 1) aoReceber(byte);
            else if (n < 0 && errno == EINTR)
                continue;
            else if (n <= 0)
                return;
        }
    }).detach();
    AssumirSinaisDeTermino();
}
