#pragma once
// Terminals of a back office on the test's own Firebird server, set up with
// the technician's command: installations prepared by the crash-point
// driver (demo installation, the road's records, the cash open), the first
// one's back office moved onto the server, the archive folder beside it.

#include "platform/uProcess.h"

#include "tests/crash/uServidorFirebird.h"
#include "tests/support/uTestSupport.h"

#include <memory>
#include <string>
#include <vector>

class TRetaguardaNoServidor {
public:
    // Skips the test (returns false) when the server program or the
    // programs the test runs are missing.
    static bool Disponivel(std::string& pMotivo);

    TRetaguardaNoServidor();
    TServidorFirebird& Servidor() { return *FServidor; }
    // The back-office file as the server sees it.
    const std::string& Banco() const { return FBanco; }
    // "host/port:file", for opening it from the test.
    std::string Conexao() const { return FServidor->Host() + ":" + FBanco; }
    // This month's archive, "host/port:file", for opening it from the test.
    std::string ArquivoMensal() const;
    // The file with the server account's password, for --senha-arquivo.
    const std::string& ArquivoDeSenha() const { return FArquivoDeSenha; }

    // A new installation folder (with a trailing separator), a copy of the
    // prepared one; the first one made gave its back office to the server.
    std::string NovaInstalacao(const std::string& pNome);
    // The set-up command's arguments for an installation and terminal.
    std::vector<std::string> Argumentos(const std::string& pPasta, int pCaixa) const;
    // Runs the set-up command, with the environment's variables
    // ("NAME=value") when given.
    TProcessResult Configurar(const std::vector<std::string>& pArgumentos,
                              const std::vector<std::string>& pAmbiente = {}) const;

private:
    TTempFolder FPastas;
    std::unique_ptr<TServidorFirebird> FServidor;
    std::string FModelo, FBanco, FArquivoDeSenha;
};

// The terminal number of an installation's local configuration.
int NumeroDoCaixaLocal(const std::string& pPasta);
