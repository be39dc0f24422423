#include <cstdio>

// The program's start-up (single-instance lock, data modules, login, menu)
// is wired here as the shell grows.
int main()
{
    std::puts("KIVOSat: start-up not wired yet");
    return 0;
}
