#pragma once
// Which installation of the program this is. Several terminals post to one
// back office; each one's rows there carry the identity of the installation
// that wrote them, so that a terminal never takes another's row for its own
// (two installations given the same terminal number number their sales
// alike).
//
// The identity is kept in "KIVOSat.ini", section [INSTALACAO], key
// IDENTIDADE, written by the terminal set-up command: the machine's name and
// the program's folder, so that people recognise it, and a random part, so
// that two machines made from one image are told apart
// ("pdv01:/opt/kivosat#3fa81c07"). An installation never set up has the
// machine's name and folder alone.
//
// The same section keeps NRCAIXA, the terminal number the set-up gave this
// installation: the set-up writes the INI file as its last word and the
// terminal's local configuration after it, so a set-up stopped in between
// is finished by the next start (ConcluirNumeroDoCaixa).

#include <string>

class TDBConnection;

inline constexpr const char* kSecaoInstalacao = "INSTALACAO";

// The identity of the installation in the program's folder.
std::string IdentidadeDaInstalacao();
// Machine name + ":" + program folder (without its trailing separator).
std::string NomeDaInstalacao();
// A fresh identity for this machine and folder.
std::string NovaIdentidadeDaInstalacao();
// Whether an identity was made for this machine and folder (and not for the
// installation this one was copied from).
bool IdentidadeDestaPasta(const std::string& pIdentidade);
// The "machine:folder" part of an identity (all of it when it has none).
std::string NomeDaIdentidade(const std::string& pIdentidade);
// Whether a holder stored in the back office is the installation of that
// identity: the identity itself, or the name alone the installation went by
// before it was set up.
bool MesmaInstalacao(const std::string& pDono, const std::string& pIdentidade);

// The terminal number the set-up gave this installation (0 when none).
int NumeroDoCaixaConfigurado();
// Applies that number to the local configuration when it differs (a set-up
// stopped after writing the INI file); answers whether it changed anything.
bool ConcluirNumeroDoCaixa(TDBConnection* pLocal);
