#pragma once
// The program body: the single-instance lock, the data modules, the main
// form (whose creation runs the start-up sequence), the message loop until
// the main form closes or the program is asked to end, and the release of
// everything at the end.

#include <string>

// Wires the services the lower layers leave to the program: the parameter
// screens, the fiscal archive's XML reader, the product quick search's
// starting field, the null fiscal driver for the NFC-e model, the menu's
// screens (the price check among them), the card-payment waits and
// authorisation. Called once before the body.
void RegistrarServicosDoPrograma();

// Runs the program in the program's folder with the application object and
// the operator dialogs already made; returns the exit status (0 after a
// normal end or a login given up, 1 when the start-up failed or another
// instance runs).
int ExecutarPrograma();

// A stop asked from outside (SIGTERM, SIGINT), on the user-interface thread:
// the program ends as its own close does. Open windows are closed (the
// operation behind a modal window gives up), the message loop ends, every
// transaction still open is rolled back as the connections close, the
// instance lock is released, and the exit status is 0.
void PedirTerminoExterno();
// Installs the signal thread that calls PedirTerminoExterno through the
// message loop; the signals must have been blocked at the top of main.
void InstalarTerminoPorSinal();

// Text of the refusal of a second instance.
inline constexpr const char* MensagemJaEmExecucao = "O Aplicativo já está em execução";
