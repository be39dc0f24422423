#pragma once
// A terminal ready for cash tests: fresh local, back-office and separate
// destination databases; terminal 3 configured, operator ANA (number 7)
// logged in, parameter 55 naming wallet 1 (DINHEIRO) as the cash wallet,
// wallets 1 and 2 in the destination, the terminal's CAIXAPDV row in the
// destination with values the back office set (NFC-e number 500, printer
// "EPSON", 20.00 left by the last closing), and the printer proxy recording.

#include "persistence/uDBCommand.h"
#include "persistence/uFactorySQL.h"

#include "shell/uParametro.h"
#include "shell/uVariaveisGlobais.h"

#include "sale/uBLLCaixaControle.h"
#include "sale/uBLLCaixaMovimento.h"
#include "sale/uModelCaixaPDV.h"
#include "sale/uModelConfiguracao.h"
#include "sale/uModelUsuario.h"

#include "tests/support/core/uGlobaisFixture.h"
#include "tests/support/core/uImpressoraProxyFake.h"
#include "tests/support/core/uTestDatabases.h"
#include "tests/support/uTestSupport.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

class TCaixaTestBase : public ::testing::Test {
public:
    static constexpr int kCaixa = 3;
    static constexpr int kDinheiro = 1;
    static constexpr int kCartao = 2;

    TTestDatabases db{true};
    TGlobaisFixture globais;
    std::shared_ptr<TImpressoraProxyFake> impressora = std::make_shared<TImpressoraProxyFake>();
    TUsuario ana;

    void SetUp() override
    {
        TTestDatabases::Exec(db.BackOffice(),
                             "INSERT INTO PARAMETRO (M6_ID, M6_DESCRICAO, M6_TIPO, M6_VALOR, M6_EXPLICACAO, M6_M5_ID)"
                             " VALUES (55, 'Carteira dinheiro', 1, '1', 'x', 1);");
        parametros = std::make_shared<TParametro>();
        parametros->SetConnection(&db.BackOffice());

        ana.USUOPID = "ANA";
        ana.USUNRO = 7;
        usuarioLogado = std::make_shared<TUsuario>();
        usuarioLogado->USUOPID = ana.USUOPID;
        usuarioLogado->USUNRO = ana.USUNRO;

        configuracao = std::make_shared<TConfiguracao>();
        configuracao->NRCaixa = kCaixa;
        caixaPDV = std::make_shared<TCaixaPDV>();
        caixaPDV->NrCaixa = kCaixa;
        caixaPDV->Identificacao = "CAIXA 3";
        caixaPDV->TRANSMITIR_VENDA = true;
        caixaPDV->H4_VALOR_PROXIMO = 20;

        TTestDatabases::Exec(db.Destination(),
                             "INSERT INTO CAIXAPDV (NRCAIXA, IDENTIFICACAO, CONTROLAFTROCO, SITREG, H4_NFCE_NNF,"
                             " H4_NOME_IMPRESSORA, H4_VALOR_PROXIMO) VALUES (3, 'CAIXA 3', 'N', 'F', 500, 'EPSON', 20);"
                             "INSERT INTO CADCAR (CARCOD, CARTIPO, TPVENDA) VALUES (1, 'DINHEIRO', '01');"
                             "INSERT INTO CADCAR (CARCOD, CARTIPO, TPVENDA) VALUES (2, 'CARTAO', '03');");
        impressoraProxy = impressora;
    }

    std::unique_ptr<TBLLCaixaControle> Caixa()
    {
        return std::make_unique<TBLLCaixaControle>(&db.Local(), &db.BackOffice(), &db.Destination());
    }
    std::unique_ptr<TBLLCaixaMovimento> Movimento()
    {
        return std::make_unique<TBLLCaixaMovimento>(&db.Local(), &db.BackOffice(), &db.Destination());
    }

    // First column of the first row of a query.
    static Variant Valor(TDBConnection& conn, const std::string& sql) { return TTestDatabases::Valor(conn, sql); }
    static int64_t Contar(TDBConnection& conn, const std::string& sql)
    {
        return Valor(conn, "select count(1) from " + sql).AsInt64();
    }
    static std::string Texto(TDBConnection& conn, const std::string& sql)
    {
        Variant v = Valor(conn, sql);
        return v.IsNull() ? std::string() : v.AsString();
    }

    // A trigger that makes the server refuse an update or insert of a table.
    static void Recusar(TDBConnection& conn, const std::string& table, const std::string& when,
                        const std::string& condition = "1 = 1")
    {
        TTestDatabases::Exec(conn, "CREATE EXCEPTION E_RECUSADO 'Recusado pelo servidor';\n"
                                   "SET TERM ^ ;\n"
                                   "CREATE TRIGGER TR_RECUSA FOR " +
                                       table + " BEFORE " + when + " AS BEGIN IF (" + condition +
                                       ") THEN EXCEPTION E_RECUSADO; END^\n"
                                       "SET TERM ; ^\n");
    }
    static void Aceitar(TDBConnection& conn) { TTestDatabases::Exec(conn, "DROP TRIGGER TR_RECUSA;"); }

    // Opens the session with the fund through the business object.
    void Abrir(double fundo)
    {
        Caixa()->AbrirCaixa(ana, fundo);
        ASSERT_TRUE(configuracao->CaixaAberto);
    }
};
