#pragma once
// The wait window and the input queue flush, for code that must not see Qt.

#include <string>

class TKIVOSatUtils {
public:
    TKIVOSatUtils() = delete;
    // Shows (creating it on first use) the wait window with the message and
    // lets it paint before the caller's work begins.
    static void MostraSplash(const std::string& mensagem);
    // Drops queued keyboard and mouse input, hides the wait window and brings
    // the active form forward. Never raises.
    static void FecharSplash();
    static void Limpar_Buffer_Teclado_e_Mouse();
};
