#pragma once
// Named points in the steps that write two databases, or a database and a
// device or a file: the places where a power cut can fall between two
// writes. In the program they do nothing. The crash-point harness installs
// an observer that announces each point and lets the test stop the program
// (SIGKILL) exactly there, so that what the next start makes of it can be
// checked, point by point, without guessing at timings.

#include <functional>

void PontoDeParada(const char* pNome);
// nullptr removes the observer.
void SetObservadorPontosDeParada(std::function<void(const char*)> pObservador);
