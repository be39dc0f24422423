#pragma once
// The transport chosen for httpWinINet and httpWinHttp, on libcurl: one
// HTTPS POST (GET for an empty body) with the company certificate as the
// TLS client certificate, handed over in memory, the server certificate
// always verified against the facade's CA bundle (the system's bundle when
// none is set), the facade's TLS version and one time-out that bounds every
// step (name resolution, connection, sending, and each wait for reply
// bytes). Redirects are never followed.
//
// A failed step leaves in InternalErrorCode the number the WinHTTP client
// gives for it, because the web services and the NFC-e layer read those:
// 12002 time-out, 12007 name not resolved, 12029 cannot connect, 12030 and
// 12031 connection closed or reset, 12045 server certificate of an untrusted
// root, 12175 other server certificate errors, 12185 client certificate
// without private key, 12186 private key unusable, 12157 secure channel.

#include "nfe/webservices/ZUZuDFeSSL.h"

#include <string>

class TDFeHttpWinHttp : public TDFeSSLHttpClass {
public:
    using TDFeSSLHttpClass::TDFeSSLHttpClass;
    std::string ClassName() const override { return "TDFeHttpWinHttp"; }
    // WinINet (true) or WinHTTP (false), read from the facade's selector.
    bool UsaWinINet() const { return FpDFeSSL.SSLHttpLib() == httpWinINet; }

    void ConfigConnection() override;
    // Raises when a step failed; HTTPResultCode, InternalErrorCode and
    // DataResp then hold what came.
    void Execute() override;
    std::string GetLastErrorDesc() override;
    void Abortar() override { FAbortar = true; }

private:
    std::string FErroTransporte;  // the library's own words for the last failure
    bool FAbortar = false;
};

// "Erro: <code> - <text>" for a WinHTTP number (text from the table of the
// numbers the system knows, else AAlternativo); the "<code> - " part is left
// out for 0, and the whole is empty when there is neither code nor text.
std::string DescricaoErroWinHttp(int ACodigo, const std::string& AAlternativo = {});
