#pragma once
// A database of an installation opened by the test itself (the embedded
// engine for a file, the server for "host/port:path"), for checking what
// the programs left in it.

#include <memory>
#include <string>

#include "db/uSqlConnection.h"

struct TBanco {
    explicit TBanco(const std::string& banco)
    {
        TSQLConnectionSettings s;
        s.Database = banco;
        s.UserName = "SYSDBA";
        s.Password = "masterkey";
        c = std::make_unique<TSQLConnection>(s);
        c->Open();
    }
    ~TBanco() { c->Close(); }
    TDataPacket Linhas(const std::string& sql) { return c->Fetch(sql); }
    // The first value of the first row as a number (0 for none or null).
    double Numero(const std::string& sql)
    {
        TDataPacket p = c->Fetch(sql);
        if (p.Rows.empty() || p.Rows[0].empty() || p.Rows[0][0].IsNull()) return 0;
        return p.Rows[0][0].AsDouble();
    }
    std::unique_ptr<TSQLConnection> c;
};
