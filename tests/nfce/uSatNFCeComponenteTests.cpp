// The NF-e component of an NFC-e terminal trusts the authorities its
// installation names: the tax authority's server certificate is checked
// against the CA bundle of "[WEBSERVICES] ARQUIVO_CA", the system's own
// when the installation names none.

#include "platform/uFiles.h"

#include "nfce/uSatNFCe.h"

#include "nfe/webservices/ZUZuNFe.h"

#include "tests/support/uTestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(SatNFCeComponente, TheCABundleIsTheInstallationsSettingOrTheSystemsOne)
{
    TTempFolder pasta;
    SetProgramFolder(pasta.Path());
    const std::string sistema = TSatNFCe::ArquivoCAPadrao;
    const struct {
        const char* ini;  // nullptr: no INI file
        std::string esperado;
    } casos[] = {
        {nullptr, sistema},
        {"[WEBSERVICES]\nARQUIVO_CA=\n", sistema},
        {"[LOCALDB]\nDATABASE=x\n", sistema},
        // Sections and keys in any case; a relative file is the program folder's.
        {"[webservices]\narquivo_ca=sefaz/ca.pem\n", pasta.Path() + "sefaz/ca.pem"},
        {"[WEBSERVICES]\nARQUIVO_CA=/etc/kivosat/ca.pem\n", "/etc/kivosat/ca.pem"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.ini ? c.ini : "(no KIVOSat.ini)");
        DeleteFile(pasta.File("KIVOSat.ini"));
        if (c.ini) WriteFileBytes(pasta.File("KIVOSat.ini"), c.ini);
        EXPECT_EQ(TSatNFCe::ArquivoCA(), c.esperado);
        EXPECT_EQ(TSatNFCe::GetZUZuNFe()->Configuracoes().WebServices().ArquivoCA(), c.esperado);
    }
    SetProgramFolder("");
}

}  // namespace
