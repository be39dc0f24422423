#pragma once
// SIGTERM and SIGINT, the normal requests to stop the program (a shutdown, a
// service manager, Ctrl+C in a terminal). The database engine installs
// handlers of its own for them that shut its attachments down and let the
// program go on running on dead connections, and some of its threads exist
// before main and take signals. So the program both blocks the two signals
// in its own threads (one thread of ours waits for them) and, once the
// engine is loaded, puts its own handler back in place of the engine's:
// whichever thread the signal reaches, the program gets it and ends as its
// own close does.

#include <functional>

// Blocks SIGTERM and SIGINT in the calling thread; threads started after it
// inherit the block. Call first thing in main.
void BloquearSinaisDeTermino();

// Starts the threads that receive the two signals and call pAoReceber with
// the signal's number, from one of them, for each signal that arrives. Also
// installs the program's handler (AssumirSinaisDeTermino). Once per process.
void EsperarSinaisDeTermino(std::function<void(int)> pAoReceber);

// Puts the program's handler for both signals back (after the engine has
// loaded and installed its own). Does nothing before EsperarSinaisDeTermino.
void AssumirSinaisDeTermino();
