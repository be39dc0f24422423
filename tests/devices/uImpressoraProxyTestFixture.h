#pragma once
// The printer proxy on a recording printer: local, back-office and
// destination databases reached through the connection module (printed
// flags, wallets, lots), the program folder in a temporary folder (logo,
// debug log), the report module recording, the cut pause recorded instead of
// slept and the operator's questions answered from a script.

#include "platform/uDialogs.h"

#include "devices/printing/uImpressoraProxy.h"

#include "tests/devices/uCFeExemplo.h"
#include "tests/devices/uDMFastReportStub.h"
#include "tests/support/core/uDMConexaoFixture.h"
#include "tests/support/core/uGlobaisFixture.h"
#include "tests/support/core/uImpressoraGravadora.h"
#include "tests/support/core/uTestDatabases.h"

#include <deque>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

// Answers the questions from a script (No once it is used up) and keeps
// them.
class TPerguntasRoteiro : public IOperatorDialogs {
public:
    struct TPergunta {
        std::string texto, titulo;
        TMsgDlgType tipo;
        TMsgDlgButtons botoes;
        TMsgDlgBtn padrao;
    };
    TModalResult MessageBox(const std::string& text, const std::string& caption, TMsgDlgType type,
                            TMsgDlgButtons buttons, TMsgDlgBtn defaultButton) override;
    std::deque<TModalResult> Respostas;
    std::vector<TPergunta> Feitas;
};

class TImpressoraProxyTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    // The proxy on the recording printer; its creation's Preparar, Status,
    // Status, Liberar are dropped from the record.
    TImpressoraProxyPadrao& Proxy();
    // A local sale row with the key (may be empty) and C2_IMPRESSO empty.
    static void InserirVenda(int nvenda, const std::string& chave);
    // C2_IMPRESSO of the sale ("" when null).
    static std::string Impresso(int nvenda);

    static std::unique_ptr<TTestDatabases> FDB;
    TGlobaisFixture globais;
    TDMConexaoFixture dm;
    std::shared_ptr<TImpressoraGravadora> imp = std::make_shared<TImpressoraGravadora>();
    std::shared_ptr<TDMFastReportStub> relatorios = std::make_shared<TDMFastReportStub>();
    std::shared_ptr<TPerguntasRoteiro> perguntas = std::make_shared<TPerguntasRoteiro>();
    // The pauses asked for, in milliseconds, and whether the wait window
    // showed "Destaque o papel..." during each.
    std::vector<int> pausas;
    std::vector<bool> janelaDuranteAPausa;

private:
    std::unique_ptr<TImpressoraProxyPadrao> FProxy;
};
