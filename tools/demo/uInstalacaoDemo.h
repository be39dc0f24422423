#pragma once
// Creates a demo installation in a folder: "KIVOSat.ini" pointing at an
// embedded local database and an embedded back-office database built from
// sql/, seeded with a company, operators, products with barcodes, wallets,
// terminal 1 with the SAT simulator as its fiscal device, the parameters the
// start-up reads and receipt messages; the simulator library is copied into
// the folder under the name the emulator driver loads.

#include <string>

struct TOpcoesDemo {
    std::string Pasta;
    // sql/ of the source tree and the built simulator library.
    std::string PastaSql;
    std::string BibliotecaSat;
    // Off trades crash safety for speed (throw-away installations).
    bool GravacaoForcada = true;
};

// Where the build put sql/ and the simulator.
TOpcoesDemo OpcoesDemoPadrao(const std::string& pasta);

// Raises when the folder already holds an installation ("KIVOSat.ini") or a
// step fails; a failed creation leaves no INI file behind, so it can run again.
void CriarInstalacaoDemo(const TOpcoesDemo& opcoes);

// Writes "KIVOSat.ini" for the databases LOCAL.FDB and ZIRADODU.FDB of the
// folder (a copied installation is pointed at its own files this way).
void EscreverIniDemo(const std::string& pasta);

// The operators' logins as typed at the password prompt.
inline constexpr const char* LoginOperadorDemo = "011234";
inline constexpr const char* LoginSupervisorDemo = "029999";
// The simulator's activation code stored in the terminal row.
inline constexpr const char* CodigoAtivacaoDemo = "12345678";
