#pragma once
// A database of an installation opened by the test itself (the embedded
// engine for a file, the server for "host/port:path"), for checking what
// the programs left in it.

#include "platform/db/uSqlConnection.h"
#include "platform/uFiles.h"

#include <memory>
#include <string>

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

// Field n (from 1) of a device reply line, fields separated by "|".
inline std::string CampoDaResposta(const std::string& linha, int n)
{
    size_t ini = 0;
    for (int i = 1; i < n; ++i) {
        ini = linha.find('|', ini);
        if (ini == std::string::npos) return "";
        ++ini;
    }
    const size_t fim = linha.find('|', ini);
    return linha.substr(ini, fim == std::string::npos ? std::string::npos : fim - ini);
}

// The coupons the installation's SAT simulator signed (no state yet: none).
inline long long CuponsDoSimulador(const std::string& pasta)
{
    if (!FileExists(pasta + "sat/satsim-estado.txt")) return 0;
    const std::string estado = ReadFileBytes(pasta + "sat/satsim-estado.txt");
    const size_t i = estado.find("NumeroCFe=");
    return i == std::string::npos ? 0 : std::stoll(estado.substr(i + 10));
}
