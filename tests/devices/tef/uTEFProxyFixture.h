#pragma once
// A selling terminal for the card-payment proxy: fresh local and back-office
// databases on the embedded engine with the back office of the sale tests,
// terminal 3 with operator ANA and an open cash session, the card-program
// simulator on the exchange's pause clock, the test client installed as
// `TEF`, scripted operator dialogs, and every status written to VENTEF kept
// in order by a trigger of the test database.

#include "platform/uDateUtils.h"
#include "platform/uFiles.h"

#include "shell/uVariaveisGlobais.h"

#include "sale/uBLLProduto.h"
#include "sale/uBLLVenTef.h"
#include "sale/uBLLVenda.h"
#include "sale/uModelVenTef.h"

#include "devices/tef/uTEFProxy.h"
#include "devices/tef/uTEF_Helpers.h"

#include "tools/tefsim/uSimuladorTEF.h"

#include "tests/devices/tef/uDialogosTEFRoteiro.h"
#include "tests/devices/tef/uTEFClienteTeste.h"
#include "tests/sale/uBLLVendaTestTerminal.h"
#include "tests/support/core/uGlobaisFixture.h"
#include "tests/support/core/uTestDatabases.h"
#include "tests/support/uTestSupport.h"
#include "tests/support/ui/uQtTestSupport.h"

#include <memory>
#include <string>
#include <vector>

inline const char* const kHistoricoVenTef = R"(
CREATE TABLE VENTEF_HISTORICO (SEQ INTEGER NOT NULL, W1_VENTP_ID INTEGER, W1_AI_ID INTEGER);
CREATE GENERATOR GEN_VENTEF_HISTORICO;
SET TERM ^ ;
CREATE TRIGGER VENTEF_HISTORICO_AIU FOR VENTEF AFTER INSERT OR UPDATE AS
BEGIN
  IF (INSERTING OR NEW.W1_AI_ID IS DISTINCT FROM OLD.W1_AI_ID) THEN
    INSERT INTO VENTEF_HISTORICO VALUES (GEN_ID(GEN_VENTEF_HISTORICO, 1), NEW.W1_VENTP_ID, NEW.W1_AI_ID);
END^
SET TERM ; ^
)";

class TTEFProxyTest : public TQtTest {
protected:
    TTestDatabases db;
    TGlobaisFixture globais;
    TTempFolder pastas;
    std::unique_ptr<TDMTBs> tbs;
    std::unique_ptr<TSimuladorTEF> sim;
    std::shared_ptr<TTEFClienteTeste> cliente;
    std::shared_ptr<TDialogosTEFRoteiro> dialogos = std::make_shared<TDialogosTEFRoteiro>();
    std::unique_ptr<TBLLVenda> bll;
    std::unique_ptr<TBLLVenTEf> bllTef;
    std::vector<int> pausas;

    void SetUp() override
    {
        TQtTest::SetUp();
        tbs = SemearRetaguardaDeVenda(db);
        PrepararTerminalDeVenda();
        AbrirSessaoCaixaTeste(1, 3, Date());
        TTestDatabases::Exec(db.Local(), kHistoricoVenTef);
        const std::string req = pastas.Path() + "req", resp = pastas.Path() + "resp";
        ForceDirectories(req);
        ForceDirectories(resp);
        caixaPDV->H4_V9_ID = 1;
        caixaPDV->H4_TEF_PASTA_REQ = req;
        caixaPDV->H4_TEF_PASTA_RESP = resp;
        sim = std::make_unique<TSimuladorTEF>(req, resp);
        TTEF_Helpers::SetPausa([this](int ms) {
            pausas.push_back(ms);
            sim->Avancar(ms);
        });
        cliente = std::make_shared<TTEFClienteTeste>(req, resp);
        TEF = cliente;
        SetOperatorDialogs(dialogos);
        bll = std::make_unique<TBLLVenda>(&db.Local(), &db.BackOffice());
        bllTef = std::make_unique<TBLLVenTEf>(&db.Local(), &db.BackOffice());
    }
    void TearDown() override
    {
        bll.reset();
        bllTef.reset();
        TTEF_Helpers::SetPausa(nullptr);
        TTEFProxy::SetAutorizacao(nullptr);
        SetOperatorDialogs(nullptr);
        TEF.reset();
        DMTBs = nullptr;
        tbs.reset();
        TQtTest::TearDown();
    }

    std::unique_ptr<TTEFProxy> NovoProxy() { return std::make_unique<TTEFProxy>(&db.Local(), &db.BackOffice()); }

    // An open sale of two rice packs (51,80) ready for payment.
    std::unique_ptr<TVenda> NovaVenda()
    {
        std::unique_ptr<TVenda> v = bll->NovaVenda(0);
        auto p = bll->BLLProduto().LoadProduto(1);
        bll->AdicionaItem(p, 2, 0, v.get(), 25.90, "");
        bll->Save(v.get());
        bll->MudarStatus(v.get(), 20);
        return v;
    }
    // A payment on the card wallet (2), saved with the sale.
    TPagamento* PagamentoCartao(TVenda& v, double valor) { return bll->AdicionaPagamento(&v, 2, valor); }

    std::unique_ptr<TVenTef> Registro(const TPagamento* p) { return bllTef->LoadFromVenTp_Id(p->VenTP_ID); }
    std::unique_ptr<TVenTef> Registro(int ventp) { return bllTef->LoadFromVenTp_Id(ventp); }

    // Every status written for the payment's record, in order ("10 20 50").
    std::string Historico(int ventp)
    {
        std::string linhas = TTestDatabases::Linhas(
            db.Local(),
            "SELECT W1_AI_ID FROM VENTEF_HISTORICO WHERE W1_VENTP_ID = " + IntToStr(ventp) + " ORDER BY SEQ");
        std::string s;
        for (char c : linhas) {
            if (c == ';') continue;
            s += c == '|' ? ' ' : c;
        }
        return Trim(s);
    }
    int Conta(const std::string& sql) { return TTestDatabases::Valor(db.Local(), sql).AsInteger(); }
    // The requests of an operation the simulator received.
    int Requisicoes(const std::string& operacao)
    {
        int n = 0;
        for (const auto& r : sim->Requisicoes()) n += r.Operacao == operacao;
        return n;
    }
};
