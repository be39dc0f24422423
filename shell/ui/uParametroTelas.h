#pragma once
// Registers the parameter screens (browser and typed editors) with the
// parameter service; the program's start-up calls it once.

void RegistrarTelasParametro();
