#pragma once
// Creates a demo installation in a folder: "KIVOSat.ini" pointing at an
// embedded local database and an embedded back-office database built from
// the DDL scripts, seeded with a company, operators, products with
// barcodes, wallets, terminal 1, the parameters the start-up reads and
// receipt messages. The terminal is, by mode:
//   SAT     the SAT simulator as its fiscal device (its library copied into
//           the folder under the name the emulator driver loads);
//   NFC-e   an NFC-e terminal (model 65, homologation) with a company
//           certificate, a CSC, the official schemas its notes are
//           validated with, and the tax-authority simulator: its data
//           folder "sefaz/" (test authority, trusted through
//           [WEBSERVICES] ARQUIVO_CA) and its endpoint table
//           "ZUZuNFeServicos.ini";
//   card    the SAT terminal with the SiTef card client on the folders
//           "tef/requisicao/" and "tef/resposta/" (the card-program
//           simulator answers there), card wallets that call it, and the
//           report-based roll printer.
// The folder is made whole or not at all: everything is built beside it
// and moved into place at the end.

#include <string>

enum class TModoDemo { Sat, NFCe, Cartao };

struct TOpcoesDemo {
    std::string Pasta;
    TModoDemo Modo = TModoDemo::Sat;
    // The DDL scripts and the SAT simulator library.
    std::string PastaSql;
    std::string BibliotecaSat;
    // NFC-e: the folder of the official schema package (PL_010), and the
    // company's own certificate (a PFX file and its password) in place of a
    // test one.
    std::string PastaSchemas;
    std::string Certificado;
    std::string SenhaCertificado;
    // Off trades crash safety for speed (throw-away installations).
    bool GravacaoForcada = true;
};

// The DDL scripts and the simulator library where the tool finds them
// beside itself: "<prefix>/share/kivosat/sql/" and
// "<prefix>/lib/kivosat/libsatsim.so" of the prefix its folder (or the one
// above it, in the build tree) belongs to.
TOpcoesDemo OpcoesDemoPadrao(const std::string& pasta, TModoDemo modo = TModoDemo::Sat);

// Raises when the folder is a file, holds an installation ("KIVOSat.ini")
// or anything else, cannot be written, or a step fails; nothing is left
// behind then.
void CriarInstalacaoDemo(const TOpcoesDemo& opcoes);

// Writes "KIVOSat.ini" for the databases LOCAL.FDB and ZIRADODU.FDB of the
// folder (a copied installation is pointed at its own files this way).
void EscreverIniDemo(const std::string& pasta, TModoDemo modo = TModoDemo::Sat);

// "sat", "nfce", "cartao": the mode's name in "[DEMO] MODO" of the INI file.
const char* NomeModoDemo(TModoDemo modo);

// The operators' logins as typed at the password prompt.
inline constexpr const char* LoginOperadorDemo = "011234";
inline constexpr const char* LoginSupervisorDemo = "029999";
// The simulator's activation code stored in the terminal row.
inline constexpr const char* CodigoAtivacaoDemo = "12345678";
// The company of an NFC-e demo (a CNPJ and a São Paulo registration whose
// check digits hold, as the tax authority checks them).
inline constexpr const char* CNPJEmpresaNFCeDemo = "11222333000181";
