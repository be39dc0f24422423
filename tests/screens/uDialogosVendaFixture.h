#pragma once
// The dialogs of the sale screen opened directly, on the offscreen
// platform, over a sale made through the sale logic on fresh embedded
// databases: terminal 3 with operator ANA (salesperson with a 10 % limit)
// and an open cash session, supervisor JOAO (code 02, password 9999) and
// operator PEDRO (03, 1111) for authorisations, the back office's products,
// a product at 2,50, three cities, and the search module on the back office.
// Message boxes are recorded and answered with their default button.

#include "shell/uDMPesquisas.h"

#include "sale/uBLLVenda.h"
#include "sale/uDMTBs.h"
#include "sale/uModelVenda.h"

#include "tests/screens/uProgramaDemoFixture.h"
#include "tests/support/core/uGlobaisFixture.h"
#include "tests/support/core/uTestDatabases.h"
#include "tests/support/ui/uQtTestSupport.h"

#include <memory>
#include <string>
#include <vector>

class TDialogosVendaTest : public TQtTest {
protected:
    // With pComDestino the sales post to a destination database of their own.
    explicit TDialogosVendaTest(bool pComDestino = false) : db(pComDestino), FComDestino(pComDestino) {}
    void SetUp() override;
    void TearDown() override;

    // A new sale, saved, with one item of each product code (at its price,
    // quantity 1 unless given).
    std::unique_ptr<TVenda> Venda(const std::vector<int>& produtos, double qtd = 1);
    // The sale as the database holds it.
    std::unique_ptr<TVenda> Relida(const TVenda& v) { return bll->LoadVenda(v.NVENDA); }
    // Answers the next supervisor prompt with code and password, then runs
    // the script on the screen that opens after it.
    void Autorizar(const std::string& codSenha, std::function<void(QWidget*)> depois = nullptr);
    // The texts of the message boxes shown, "caption: text".
    std::vector<std::string> Caixas() const;

    TTestDatabases db;
    const bool FComDestino;
    TGlobaisFixture globais;
    std::unique_ptr<TDMTBs> tbs;
    std::unique_ptr<TDMPesquisas> pesquisas;
    std::unique_ptr<TBLLVenda> bll;
    std::shared_ptr<TCaixasRoteiro> caixas = std::make_shared<TCaixasRoteiro>();
};

// Counts the notifications a sale sends.
class TObservadorVenda : public IObserverVenda {
public:
    void UpdateVenda() override { ++Avisos; }
    int Avisos = 0;
};
