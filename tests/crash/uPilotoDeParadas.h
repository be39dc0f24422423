#pragma once
// Runs the crash-point driver as a separate program and stops it (SIGKILL)
// at the announced point chosen, or lets it run to its end.

#include <functional>
#include <string>
#include <vector>

struct TResultadoPiloto {
    bool Parado = false;             // stopped at the chosen point
    int Passos = 0;                  // points announced
    std::vector<std::string> Nomes;  // their names, in order
    int Saida = -1;                  // exit status when it ended by itself
    std::string Texto;               // everything it wrote
};

// pPararEm: the point to stop at (1-based), 0 to let it run. Raises when the
// program does not end or announce within pLimiteSegundos (a program that
// hangs is a failure, not something to wait for).
TResultadoPiloto RodarPiloto(const std::vector<std::string>& pArgumentos, int pPararEm, int pLimiteSegundos = 120);
// Runs it to its end, calling pNoPasso (point number from 1, its name) at
// every point before the program goes on: the test acts on what the program
// depends on (a server it restarts) exactly there.
// pCongelado: the program is also stopped (SIGSTOP, every thread of it)
// while pNoPasso runs, so that what it holds on disk does not change under
// pNoPasso: a copy of its files taken there is what a SIGKILL at that point
// would leave.
TResultadoPiloto RodarPiloto(const std::vector<std::string>& pArgumentos,
                             const std::function<void(int, const std::string&)>& pNoPasso, int pLimiteSegundos = 120,
                             bool pCongelado = false);
