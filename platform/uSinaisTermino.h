#pragma once
// SIGTERM and SIGINT, the normal requests to stop the program (a shutdown, a
// service manager, Ctrl+C in a terminal). The database engine installs
// handlers of its own for them that shut its attachments down and let the
// program go on running on dead connections; instead, the program blocks
// both signals in every thread and takes them in one thread of its own,
// which hands them to the program so that it ends as its own close does.

#include <functional>

// Blocks SIGTERM and SIGINT in the calling thread; threads started after it
// (the engine's, Qt's) inherit the block. Call first thing in main.
void BloquearSinaisDeTermino();

// Starts the thread that waits for the two signals and calls pAoReceber
// with the signal's number, from that thread, for each one that arrives.
// Once per process.
void EsperarSinaisDeTermino(std::function<void(int)> pAoReceber);
