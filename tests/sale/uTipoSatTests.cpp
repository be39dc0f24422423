// Telling the NFC-e issuer from a SAT driver by the driver installed as `sat`.

#include "shell/uVariaveisGlobais.h"

#include "sale/uTipoSat.h"

#include "tests/support/core/uGlobaisFixture.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

// The test only compares drivers by identity, never calls them, so a stand-in
// object of any type serves as a driver (the fiscal contract lives above this
// layer).
std::shared_ptr<ISat> Driver()
{
    auto dono = std::make_shared<int>(0);
    return std::shared_ptr<ISat>(dono, reinterpret_cast<ISat*>(dono.get()));
}

TEST(TipoSat, MarkedIssuerIsTheNFCeWhileItStaysInstalled)
{
    TGlobaisFixture globais;
    EXPECT_FALSE(SatIsTSatNFCe()) << "no driver installed";

    std::shared_ptr<ISat> nfce = Driver();
    sat = nfce;
    MarcarSatNFCe(nfce);
    EXPECT_TRUE(SatEhNFCe());
    EXPECT_TRUE(SatIsTSatNFCe());

    // A SAT driver installed over it without a new mark is not the issuer,
    // even though the flag was left on.
    sat = Driver();
    EXPECT_TRUE(SatEhNFCe());
    EXPECT_FALSE(SatIsTSatNFCe());

    // Marking a SAT driver clears the flag.
    MarcarSatNFCe(nullptr);
    EXPECT_FALSE(SatEhNFCe());
    EXPECT_FALSE(SatIsTSatNFCe());
}

TEST(TipoSat, ReleasingTheDriversForgetsTheIssuer)
{
    TGlobaisFixture globais;
    {
        std::shared_ptr<ISat> nfce = Driver();
        sat = nfce;
        MarcarSatNFCe(nfce);
    }
    LiberarDispositivosGlobais();
    EXPECT_FALSE(SatIsTSatNFCe());

    // The flag set on its own (no issuer alive) is still honoured.
    sat = Driver();
    SetSatEhNFCe(true);
    EXPECT_TRUE(SatIsTSatNFCe());
}

}  // namespace
