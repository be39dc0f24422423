#pragma once
// The terminal's offline-contingency switch of an NFC-e terminal, as the
// payment screen uses it when it sends a copy of a sale in contingency: the
// switch goes on before that send and off after it. The NFC-e business
// object implements it and the program installs it at start-up; screens and
// their tests reach it through ContingenciaNFCe().

class IContingenciaNFCe {
public:
    virtual ~IContingenciaNFCe() = default;
    // Emission type 9 for the terminal (in memory and in the back office);
    // nothing when it is already 9.
    virtual void LigarContingencia() = 0;
    // Emission type 1 again; nothing when it is already 1.
    virtual void DesligarContingencia() = 0;
    // A contingency copy issued and finished: its first row's note, when it
    // still stands at the authority, is withdrawn in the copy's favour.
    // Never raises; what it cannot do now the next start settles.
    virtual void RetirarPrimeiraDaCopia(int pNVendaCopia) noexcept = 0;
};

// The installed switch (borrowed; nullptr removes it).
void SetContingenciaNFCe(IContingenciaNFCe* AContingencia);
// nullptr on a terminal without NFC-e issuing.
IContingenciaNFCe* ContingenciaNFCe();
