// The back-office dataset chain on a real embedded database: a record
// written by its key columns (updated when present, added when not, other
// terminals' rows untouched), the plain chain on any table inside the
// caller's transaction, and the server's refusal reaching the caller with
// the server's own text.

#include "persistence/uDBCommand.h"

#include "shell/uFuncoesUteis.h"

#include "sale/uDMZiraDodu.h"
#include "sale/uModelCaixaMovimento.h"

#include "tests/support/core/uTestDatabases.h"
#include "tests/support/uTestSupport.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

class DMZiraDoduTest : public ::testing::Test {
public:
    TTestDatabases db;

    static std::unique_ptr<TCaixaMovimento> Movimento(int id, int nrCaixa, double valor)
    {
        auto p = std::make_unique<TCaixaMovimento>();
        TCaixaMovimento& m = *p;
        m.S2_ID = id;
        m.S2_NRCAIXA = nrCaixa;
        m.S2_VALOR = valor;
        m.S2_CARCOD = 1;
        m.S2_ENTSAI = "E";
        m.S2_TIPO_OPERACAO = "SUPRIMENTO";
        m.S2_S1_ID = 4;
        m.S2_Data = EncodeDate(2026, 5, 6);
        m.S2_Hora = EncodeTime(9, 30, 0, 0);
        m.S2_USUOPID = "ANA";
        return p;
    }
    std::string Linhas(const std::string& sql) { return TTestDatabases::Linhas(db.BackOffice(), sql); }
};

TEST_F(DMZiraDoduTest, RecordIsAddedThenUpdatedByItsKeyColumnsOnly)
{
    TDMZiraDodu dm(&db.BackOffice());
    auto p3 = Movimento(1, 3, 10);
    auto p5 = Movimento(1, 5, 99);
    TCaixaMovimento& terminal3 = *p3;
    TCaixaMovimento& terminal5 = *p5;  // same number on another terminal
    dm.GravarRegistro(terminal3, {"S2_NRCAIXA", "S2_ID"});
    dm.GravarRegistro(terminal5, {"S2_NRCAIXA", "S2_ID"});
    terminal3.S2_VALOR = 11;
    terminal3.S2_DESCRICAO = "REVISADO";
    dm.GravarRegistro(terminal3, {"S2_NRCAIXA", "S2_ID"});

    EXPECT_EQ(Linhas("select S2_NRCAIXA, S2_VALOR, S2_DESCRICAO, S2_OBS, S2_ENVIADO from CAIXA_MOVIMENTO"
                     " order by S2_NRCAIXA"),
              "3;11;REVISADO;null;N;|5;99;null;null;N;|");
    EXPECT_FALSE(dm.cdsZiraDodu->Active());
}

TEST_F(DMZiraDoduTest, ChainRunsInTheCallersTransactionOnAnyTable)
{
    TDMZiraDodu dm(&db.BackOffice());
    int id = db.BackOffice().StarTransaction();
    dm.cdsZiraDodu->SetCommandText("select * from CADCAR where CARCOD = :CARCOD");
    dm.cdsZiraDodu->Params().ParamByName("CARCOD").SetAsInteger(9);
    dm.Abrir();
    ASSERT_TRUE(dm.cdsZiraDodu->IsEmpty());
    dm.cdsZiraDodu->Append();
    dm.cdsZiraDodu->FieldByName("CARCOD").SetAsInteger(9);
    dm.cdsZiraDodu->FieldByName("CARTIPO").SetAsString("PIX");
    dm.cdsZiraDodu->Post();
    dm.ApplyUpdates();
    EXPECT_EQ(Linhas("select CARTIPO from CADCAR"), "PIX;|");  // seen inside the transaction
    db.BackOffice().Rollback(id);
    EXPECT_EQ(Linhas("select CARTIPO from CADCAR"), "");
}

TEST_F(DMZiraDoduTest, AnUpdateTheServerRefusesRaisesTheServersText)
{
    TTestDatabases::Exec(
        db.BackOffice(),
        "CREATE EXCEPTION E_FECHADO 'Movimento de caixa fechado';\n"
        "SET TERM ^ ;\n"
        "CREATE TRIGGER TR_FECHADO FOR CAIXA_MOVIMENTO BEFORE INSERT AS BEGIN EXCEPTION E_FECHADO; END^\n"
        "SET TERM ; ^\n");
    TDMZiraDodu dm(&db.BackOffice());
    auto p = Movimento(2, 3, 10);
    TCaixaMovimento& m = *p;
    std::string msg = MessageOf([&] { dm.GravarRegistro(m, {"S2_NRCAIXA", "S2_ID"}); });
    EXPECT_NE(msg.find("Movimento de caixa fechado"), std::string::npos) << msg;
    EXPECT_EQ(Linhas("select S2_ID from CAIXA_MOVIMENTO"), "");

    // A column the record does not map stops the write before the server.
    EXPECT_EQ(MessageOf([&] { dm.GravarRegistro(m, {"NAO_EXISTE"}); }),
              "Campo NAO_EXISTE não mapeado na classe TCaixaMovimento");
}

}  // namespace
