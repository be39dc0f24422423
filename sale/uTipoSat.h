#pragma once
// Tells an NFC-e terminal from a SAT terminal by the fiscal driver installed
// as the global `sat`. The NFC-e issuer (TSatNFCe) lives above the sale layer,
// so the sale code cannot look at the driver's class itself: the device
// manager marks the issuer when it installs it, and the test below checks that
// the driver still installed is the one that was marked.

#include <memory>

class ISat;

// Marks `instancia` as the NFC-e issuer now installed as `sat` (empty: the
// installed driver is a SAT one). Sets the SatEhNFCe flag accordingly.
void MarcarSatNFCe(const std::shared_ptr<ISat>& instancia);

// Whether `sat` is the NFC-e issuer: the flag is set, a driver is installed
// and, while the marked issuer is still alive, `sat` is that very driver (a
// SAT driver swapped in afterwards without a new mark is not taken for the
// issuer).
bool SatIsTSatNFCe();
