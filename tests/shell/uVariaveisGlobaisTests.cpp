// The process-wide globals: empty before start-up, the drivers released in
// the order the hardware needs, and the fixture that puts everything back.

#include "shell/uParametro.h"
#include "shell/uTeclado.h"
#include "shell/uVariaveisGlobais.h"

#include "sale/uIDispositivos.h"
#include "sale/uModelVenTef.h"

#include "sat/uISat.h"

#include "tests/support/core/uGlobaisFixture.h"
#include "tests/support/core/uImpressoraGravadora.h"
#include "tests/support/core/uSatMudo.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Stub drivers whose destructors append a name to the shared list Liberados turn the release of
// the globals into something a test can compare. InstallDrivers fills the globals,
// LiberarDispositivosGlobais or the fixture's Reset empties them, and ExpectEverythingEmpty checks
// the result. Liberados outlives a single test and also collects what a fixture releases at its
// end, so a test that reads it has to clear it first.
std::vector<std::string> Liberados;

class TImpressoraTeste : public TImpressoraGravadora {
public:
    // The globals hold the only lasting reference to these drivers, so the entry is written at the
    // moment the global lets go.
    ~TImpressoraTeste() override { Liberados.push_back("impressora"); }
};

class TSatTeste : public TSatMudo {
public:
    ~TSatTeste() override { Liberados.push_back("sat"); }
};

class TBalancaTeste : public IBalanca {
public:
    ~TBalancaTeste() override { Liberados.push_back("balanca"); }
    double GetPeso() override { return 0; }
    std::string GetModelo() override { return ""; }
};

class TTEFTeste : public ITEF {
public:
    ~TTEFTeste() override { Liberados.push_back("tef"); }
    std::unique_ptr<TVenTef> AdicionarPagamento(TVenda*, TPagamento*) override { return nullptr; }
    bool CancelarPagamento(TVenTef*, TImpressoraProxy*) override { return false; }
    void ConfirmaPagamento(TVenTef*) override {}
    void NaoConfirmaPagamento(TVenTef*) override {}
    void ImprimirComprovante(TVenTef*, TImpressoraProxy*) override {}
    void FuncoesAdm(TImpressoraProxy*) override {}
    void TratarPendentes(TModelList<TVenTef>&) override {}
};

// Uses EXPECT and not ASSERT, so one run reports every global left set. A global added to
// TGlobaisFixture::Reset belongs here too.
void ExpectEverythingEmpty()
{
    EXPECT_EQ(usuarioLogado, nullptr);
    EXPECT_EQ(caixaPDV, nullptr);
    EXPECT_EQ(configuracao, nullptr);
    EXPECT_EQ(emitente, nullptr);
    EXPECT_EQ(parametros, nullptr);
    EXPECT_EQ(ValorMaximoVenda, 0);
    EXPECT_EQ(QTDMaximaPermitida, 0);
    EXPECT_FALSE(Excluir_Icms_BC_PISCofins);
    EXPECT_EQ(impressora, nullptr);
    EXPECT_EQ(impressoraProxy, nullptr);
    EXPECT_EQ(sat, nullptr);
    EXPECT_EQ(balanca, nullptr);
    EXPECT_EQ(TEF, nullptr);
    EXPECT_EQ(TEFProxy, nullptr);
    EXPECT_EQ(status_sat, nullptr);
    EXPECT_EQ(Teclado, nullptr);
    EXPECT_EQ(MenssagensDoSistema, nullptr);
    EXPECT_EQ(MenssagensNaoFiscal, nullptr);
    // With sat empty the answer is False whatever SetSatEhNFCe stored; the NFC-e test below looks
    // at the flag itself.
    EXPECT_FALSE(SatEhNFCe());
}

void InstallDrivers()
{
    // Installed in another order than they must go, so that the release
    // order is the unit's and not the assignment's.
    TEF = std::make_shared<TTEFTeste>();
    balanca = std::make_shared<TBalancaTeste>();
    sat = std::make_shared<TSatTeste>();
    impressora = std::make_shared<TImpressoraTeste>();
    // TStatusSat has no recording destructor here, so a custom deleter writes the entry. It
    // replaces the default one and must therefore delete the object itself.
    status_sat = std::shared_ptr<TStatusSat>(new TStatusSat, [](TStatusSat* s) {
        Liberados.push_back("status_sat");
        delete s;
    });
}

TEST(VariaveisGlobais, StartEmptyBeforeAnyOperatorLogsIn)
{
    TGlobaisFixture globais;
    ExpectEverythingEmpty();
}

TEST(VariaveisGlobais, DriversAreReleasedPrinterFiscalScaleCardThenStatusCleared)
{
    TGlobaisFixture globais;
    // Cleared after the fixture is made, so that nothing from earlier tests or from its reset
    // comes before the five expected entries.
    Liberados.clear();
    InstallDrivers();
    status_sat->NSERIE = "900004019";

    LiberarDispositivosGlobais();

    // The first four were assigned as card, scale, fiscal, printer and must go in exactly the
    // opposite order, with the status last.
    EXPECT_EQ(Liberados, (std::vector<std::string>{"impressora", "sat", "balanca", "tef", "status_sat"}));
    EXPECT_EQ(impressora, nullptr);
    EXPECT_EQ(sat, nullptr);
    EXPECT_EQ(balanca, nullptr);
    EXPECT_EQ(TEF, nullptr);
    EXPECT_EQ(status_sat, nullptr);
}

TEST(VariaveisGlobais, NFCeTestFollowsTheInstalledDriver)
{
    TGlobaisFixture globais;
    // The flag is stored before a driver exists and takes effect once sat is filled, with no
    // second call to SetSatEhNFCe.
    SetSatEhNFCe(true);
    EXPECT_FALSE(SatEhNFCe()) << "no fiscal driver installed yet";

    sat = std::make_shared<TSatTeste>();
    EXPECT_TRUE(SatEhNFCe());

    // Releasing the driver forgets what it was, so a later driver starts as SAT.
    LiberarDispositivosGlobais();
    sat = std::make_shared<TSatTeste>();
    EXPECT_FALSE(SatEhNFCe());
}

TEST(VariaveisGlobais, FixtureFreesAndEmptiesEveryGlobal)
{
    Liberados.clear();
    {
        // Lives in an inner block so that its destructor has run before the last check of the
        // test.
        TGlobaisFixture globais;
        parametros = std::make_shared<TParametro>();
        ValorMaximoVenda = 5000;
        QTDMaximaPermitida = 999;
        Excluir_Icms_BC_PISCofins = true;
        MenssagensDoSistema = std::make_shared<TStringList>();
        MenssagensDoSistema->Add("Obrigado pela preferência");
        MenssagensNaoFiscal = std::make_shared<TStringList>();
        // A plain pointer that Reset deletes, so the test must not free it as well.
        Teclado = new TTeclado();
        InstallDrivers();
        SetSatEhNFCe(true);

        TGlobaisFixture::Reset();
        ExpectEverythingEmpty();
        // One entry for each of the four drivers and one for the status; the order is the business
        // of the release test.
        EXPECT_EQ(Liberados.size(), 5u);

        // Left set on purpose: the fixture's end must clear it too.
        parametros = std::make_shared<TParametro>();
        Teclado = new TTeclado();
    }
    ExpectEverythingEmpty();
}

}  // namespace
