#pragma once
// A selling terminal whose sales are posted to a back-office destination
// database of its own: local, back-office and destination databases on the
// embedded engine, the connection module pointing at them (so the sale
// business object finds the destination), the code-table caches of the
// back office, terminal 3 with operator ANA and an open cash session.

#include "platform/uDateUtils.h"

#include "persistence/uDBCommand.h"
#include "persistence/uDMConexao.h"

#include "shell/uParametro.h"
#include "shell/uVariaveisGlobais.h"

#include "sale/uBLLProduto.h"
#include "sale/uBLLVenda.h"
#include "sale/uDMTBs.h"
#include "sale/uModelCaixaControle.h"
#include "sale/uModelConfiguracao.h"
#include "sale/uModelUsuario.h"

#include "tests/sale/uBLLVendaTestTerminal.h"
#include "tests/support/core/uDMConexaoFixture.h"
#include "tests/support/core/uGlobaisFixture.h"
#include "tests/support/core/uTestDatabases.h"
#include "tests/support/uTestSupport.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

// What the sale tests' back office lacks for cancelling and posting: the
// customer-credit wallet (9, parameter 307), the fee mode of receivables
// (parameter 320) and products whose stock is controlled.
inline const char* const kDestinoSeedRetaguarda = R"(
INSERT INTO PARAMETRO (M6_ID, M6_DESCRICAO, M6_TIPO, M6_VALOR, M6_EXPLICACAO, M6_M5_ID) VALUES (307, 'Carteira credito', 1, '9', 'x', 1);
INSERT INTO PARAMETRO (M6_ID, M6_DESCRICAO, M6_TIPO, M6_VALOR, M6_EXPLICACAO, M6_M5_ID) VALUES (320, 'Taxa adm', 1, '0', 'x', 1);
INSERT INTO CADCAR (D6_DISPONIVEL_PDVSIST, CARCOD, CARTIPO, CARDEBCRE, ACEITATROCO, TPVENDA, D6_S9_CMP, D6_ACIONA_TEF) VALUES ('S', 9, 'CREDITO CLIENTE', 'C', 'N', '05', '05', 'N');
UPDATE CADPRO SET PROCONTRESTOQUE = 'S' WHERE PROCOD IN (1, 3);
UPDATE CADPRO SET PROCONTRESTOQUE = 'N' WHERE PROCOD = 2;
UPDATE CADCLI SET CLICREDITO = 0 WHERE CLICOD = 2;
)";

class TVendaDestinoTest : public ::testing::Test {
protected:
    static constexpr int kCaixa = 3;

    TTestDatabases db{true};
    TDMConexaoFixture dm;
    TGlobaisFixture globais;
    std::unique_ptr<TDMTBs> tbs;
    std::unique_ptr<TBLLVenda> bll;

    void SetUp() override
    {
        dm.WriteIniFor(db, true);
        CreateDMConexao(false);
        TTestDatabases::Exec(db.BackOffice(), kVendaSeed);
        TTestDatabases::Exec(db.BackOffice(), kDestinoSeedRetaguarda);
        parametros = std::make_shared<TParametro>();
        parametros->SetConnection(&db.BackOffice());
        tbs = std::make_unique<TDMTBs>(&db.BackOffice());
        tbs->DataModuleCreate();
        DMTBs = tbs.get();
        PrepararTerminalDeVenda();
        AbrirSessao();
        NovoBLL();
        ASSERT_NE(bll->ConnectionZIRADoduDestino(), &db.BackOffice());
    }
    void TearDown() override
    {
        bll.reset();
        DMTBs = nullptr;
        tbs.reset();
    }

    // A sale business object made now (it reads parameters 73 and 125 when
    // it is created).
    void NovoBLL() { bll = std::make_unique<TBLLVenda>(&db.Local(), &db.BackOffice()); }

    void AbrirSessao(int id = 1) { AbrirSessaoCaixaTeste(id, kCaixa, Date()); }

    TDBConnection& Destino() { return *bll->ConnectionZIRADoduDestino(); }

    static Variant Valor(TDBConnection& conn, const std::string& sql) { return TTestDatabases::Valor(conn, sql); }
    static int Conta(TDBConnection& conn, const std::string& sql) { return Valor(conn, sql).AsInteger(); }
    // Every row of a query as "a;b;|c;d;|", nulls written "null".
    static std::string Linhas(TDBConnection& conn, const std::string& sql) { return TTestDatabases::Linhas(conn, sql); }
};
