#pragma once
// A Firebird server of the test's own on 127.0.0.1: the server program of
// the system's Firebird, run from a temporary folder with its own
// configuration, port, security database (SYSDBA / masterkey) and copies of
// the engine's plugins and character sets; stopped by its process id when
// the object goes.

#include <string>
#include <sys/types.h>

#include "uTestSupport.h"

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

private:
    TTempFolder FPasta;
    int FPorta = 0;
    pid_t FPid = -1;
};
