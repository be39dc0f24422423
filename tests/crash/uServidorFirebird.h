#pragma once
// A Firebird server of the test's own on 127.0.0.1: the server program of
// the system's Firebird, run from a temporary folder with its own
// configuration, port, security database (SYSDBA / masterkey) and copies of
// the engine's plugins and character sets; stopped by its process id when
// the object goes. It can be killed and started again on the same folder
// and port, as a server restart looks to the terminals attached to it.

#include "tests/support/uTestSupport.h"

#include <string>
#include <sys/types.h>

class TServidorFirebird {
public:
    // Whether this machine has the server program.
    static bool Disponivel();

    TServidorFirebird();
    ~TServidorFirebird();
    TServidorFirebird(const TServidorFirebird&) = delete;
    TServidorFirebird& operator=(const TServidorFirebird&) = delete;

    // "127.0.0.1/<port>", the host part of a connection string.
    std::string Host() const;
    // A folder the server may keep databases in.
    std::string Pasta() const { return FPasta.Path(); }
    int Porta() const { return FPorta; }

    // Kills the server (SIGKILL: no attachment is told) and waits for it.
    void Matar();
    // Starts it again on the same folder and port; returns once it answers.
    void Iniciar();

private:
    TTempFolder FPasta;
    int FPorta = 0;
    pid_t FPid = -1;
};
