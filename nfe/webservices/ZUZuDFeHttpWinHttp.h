#pragma once
// The transport chosen for httpWinINet and httpWinHttp. It carries the
// request fields of the transport base; performing the HTTPS exchange
// (client certificate, verified server, time-outs, the error numbers the
// web services look at) belongs to the web-service layer that sends.
// Until then Execute only resets the reply, so a send reports
// "Erro Interno: 0" with HTTP code 0.

#include "ZUZuDFeSSL.h"

class TDFeHttpWinHttp : public TDFeSSLHttpClass {
public:
    using TDFeSSLHttpClass::TDFeSSLHttpClass;
    std::string ClassName() const override { return "TDFeHttpWinHttp"; }
    // WinINet (true) or WinHTTP (false), read from the facade's selector.
    bool UsaWinINet() const { return FpDFeSSL.SSLHttpLib() == httpWinINet; }
};
