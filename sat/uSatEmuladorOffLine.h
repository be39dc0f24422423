#pragma once
// Driver of the offline SAT emulator. By default it loads our SAT simulator
// ("libsatsim.so" next to the program), so a demo installation issues and
// cancels coupons without a device.
//
// The emulator signs coupons of a test taxpayer only: once its library is
// bound, the issuing company's CNPJ and state registration in memory are
// replaced by the test ones for the rest of the run.

#include "sat/uSatPadrao.h"

class TSatEmuladorOffLine : public TSatPadrao {
public:
    static constexpr const char* CNPJ_TESTE = "11222333000181";
    static constexpr const char* IE_TESTE = "111111111111";

    explicit TSatEmuladorOffLine(const std::string& biblioteca = "");
    static const TPerfilSat& Perfil();
};
