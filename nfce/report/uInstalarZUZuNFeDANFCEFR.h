#pragma once
// Installs the factory of the report module's NFC-e receipt component
// (SetZUZuNFeDANFCEFRFactory with CriarZUZuNFeDANFCEFR). Kept apart from
// the component's header so that the program's start-up does not bring the
// fiscal document enumerations into its units.

void InstalarZUZuNFeDANFCEFR();
