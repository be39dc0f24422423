// Abandoned sales on real embedded databases: the local copy with its reason,
// the guards (status, reason, a sale the fiscal device already signed), a
// failure that leaves the sale where it was, and the posting to the
// destination database with its retry.

#include "platform/uSysUtils.h"

#include "persistence/uFactorySQL.h"

#include "sale/uIJornalFiscal.h"
#include "sale/uModelCaixaPDV.h"
#include "sale/uModelVendaAbort.h"

#include "tests/sale/uBLLVendaCancelamentoFixture.h"

#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <string>
#include <utility>

namespace {

// The journal as the fiscal layer answers it: the sales it signed.
class TJornalFake : public IJornalFiscal {
public:
    // Pairs are sale number first, terminal second. Both are int, so a swapped pair would compile
    // and simply never match.
    std::set<std::pair<int, int>> Transmitidas;
    bool ExisteVendaTransmitida(int pNVenda, int pNCaixa) override
    {
        return Transmitidas.count({pNVenda, pNCaixa}) != 0;
    }
};

// Adds to the destination-database fixture a journal the test controls, two abandonment reasons,
// and helpers that type a sale, dump its abandoned copy as one string and make inserts into a
// table fail.
class VendaAbortTest : public TVendaDestinoTest {
protected:
    // Held here as well as installed globally, so a test can mark a sale as signed after set-up
    // and the sale logic sees it at once.
    std::shared_ptr<TJornalFake> jornal = std::make_shared<TJornalFake>();

    void SetUp() override
    {
        TVendaDestinoTest::SetUp();
        TTestDatabases::Exec(db.BackOffice(),
                             "INSERT INTO MOTIVO_DESISTENCIA (V2_ID, V2_MOTIVO) VALUES (1, 'CLIENTE DESISTIU');"
                             "INSERT INTO MOTIVO_DESISTENCIA (V2_ID, V2_MOTIVO) VALUES (2, 'SEM LIMITE');");
        SetJornalFiscal(jornal);
        caixaPDV->TRANSMITIR_VENDA = true;
    }
    void TearDown() override
    {
        // The journal is set through a free function and outlives the test object, so it is taken
        // out here and the next test starts without it.
        SetJornalFiscal(nullptr);
        TVendaDestinoTest::TearDown();
    }

    // A sale being typed with product 1, a cancelled product 3 and product 2.
    std::unique_ptr<TVenda> VendaEmDigitacao()
    {
        std::unique_ptr<TVenda> v = bll->NovaVenda(2);
        // The typing order gives the sequence numbers: product 1 is item 1, product 3 is item 2,
        // product 2 is item 3.
        for (auto [procod, qtd] : {std::pair{1, 2.0}, std::pair{3, 1.0}, std::pair{2, 0.5}}) {
            auto p = bll->BLLProduto().LoadProduto(procod);
            bll->AdicionaItem(p, qtd, 0, v.get(), p->ProTab1, "");
        }
        bll->Save(v.get());
        // The 2 is the item's position, not a product code: it cancels product 3, which the dumps
        // then show as "2;3;*;".
        bll->CancelarItem(2, v.get());
        v->OBS = "ENTREGAR";
        // The second save brings the cancellation and the observation to the stored row, from
        // which the expected copies take ENTREGAR.
        bll->Save(v.get());
        return v;
    }
    std::string Abortada(TDBConnection& conn, int nvenda)
    {
        // Fields end in ";" and rows in "|", with "#" between the header and the items. The
        // coalesce makes a null sent mark read as 0, so the dump does not tell the two apart.
        return Linhas(conn, "select NCAIXA, STCOD, coalesce(STATUS_ENVIADO, 0), C2_V2_ID, C2_V2_MOTIVO, "
                            "C2_ABORT_USUOPID, OBS, CODCLIE from VEND_ABORT where NVENDA = " +
                                std::to_string(nvenda)) +
               "#" +
               Linhas(conn, "select SEQ, CODPROD, SITREG from VENPR_ABORT where NVENDA = " + std::to_string(nvenda) +
                                " order by SEQ");
    }
    // The trigger raises on any insert into the table. SET TERM changes the terminator so that the
    // semicolons in the trigger body do not end the statement early. The names are fixed, so a
    // database can hold one refusal at a time.
    void Recusar(TDBConnection& conn, const std::string& tabela)
    {
        TTestDatabases::Exec(conn, "CREATE EXCEPTION E_RECUSA 'recusado pelo servidor';\n"
                                   "SET TERM ^ ;\n"
                                   "CREATE TRIGGER T_RECUSA FOR " +
                                       tabela +
                                       " BEFORE INSERT AS BEGIN EXCEPTION E_RECUSA; END^\n"
                                       "SET TERM ; ^\n");
    }
    // The trigger goes first because it depends on the exception, which cannot be dropped while in
    // use.
    void Aceitar(TDBConnection& conn)
    {
        TTestDatabases::Exec(conn, "DROP TRIGGER T_RECUSA;\nDROP EXCEPTION E_RECUSA;\n");
    }
};

TEST_F(VendaAbortTest, AbandoningKeepsTheSaleAndItsItemsWithTheReasonAndRemovesIt)
{
    std::unique_ptr<TVenda> v = VendaEmDigitacao();
    const std::string n = std::to_string(v->NVENDA);

    bll->AbortarVenda(v.get(), 1);

    EXPECT_EQ(Conta(db.Local(), "select count(*) from VEND where NVENDA = " + n), 0);
    EXPECT_EQ(Conta(db.Local(), "select count(*) from VENPR where NVENDA = " + n), 0);
    // The row keeps the sale's own observation; only the object carries the
    // reason for the receipt.
    EXPECT_EQ(Abortada(db.Local(), v->NVENDA),
              "3;10;0;1;CLIENTE DESISTIU;ANA;ENTREGAR;2;|#1;1;null;|2;3;*;|3;2;null;|");
    // The object outlives its rows: the number and the observation are still read from it after
    // the sale has left VEND.
    EXPECT_EQ(v->OBS, "ENTREGAR Motivo da exclusão: CLIENTE DESISTIU");
    EXPECT_EQ(Conta(db.Local(), "select count(*) from VEND_ABORT where C2_ABORT_DATA = current_date"
                                " and C2_ABORT_HORA is not null"),
              1);
    // A count of zero shows that the abandonment closed the transaction it worked in.
    EXPECT_EQ(db.Local().TransactionCount(), 0);
}

TEST_F(VendaAbortTest, RefusalsLeaveEverythingUntouched)
{
    // Each row breaks one condition and keeps the others met: status 20 with a valid reason,
    // status 10 with reason 0, and a good sale that the journal reports as signed.
    struct Caso {
        int stcod;
        int motivo;
        bool assinada;
        const char* mensagem;
    } casos[] = {
        {20, 1, false, "Não é possível abortar esta venda, situação é diferente de 10 - \"Em digitação\""},
        {10, 0, false, "Escolha o motivo da desistência da venda"},
        {10, 1, true, "Venda já enviada para o sat fiscal, não pode ser excluída, tente restaura-la"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.mensagem);
        std::unique_ptr<TVenda> v = VendaEmDigitacao();
        v->STCOD = c.stcod;
        if (c.assinada) jornal->Transmitidas.insert({v->NVENDA, v->NCAIXA});
        EXPECT_EQ(MessageOf([&] { bll->AbortarVenda(v.get(), c.motivo); }), c.mensagem);
        // The reason text must not be added to the observation before the guards have passed.
        EXPECT_EQ(v->OBS, "ENTREGAR");
        // The cancelled item still has its row, so an untouched sale counts three.
        EXPECT_EQ(Conta(db.Local(), "select count(*) from VENPR where NVENDA = " + std::to_string(v->NVENDA)), 3);
        EXPECT_EQ(Conta(db.Local(), "select count(*) from VEND_ABORT"), 0);
    }
    // Without the journal there is no way to know whether the device signed it.
    SetJornalFiscal(nullptr);
    std::unique_ptr<TVenda> v = VendaEmDigitacao();
    EXPECT_EQ(MessageOf([&] { bll->AbortarVenda(v.get(), 1); }),
              "Diário do dispositivo fiscal não disponível para conferir a venda");
    EXPECT_EQ(Conta(db.Local(), "select count(*) from VEND_ABORT"), 0);
}

TEST_F(VendaAbortTest, ANumberUsedAgainReplacesTheEarlierCopyAndAFailureKeepsIt)
{
    std::unique_ptr<TVenda> v = VendaEmDigitacao();
    const std::string n = std::to_string(v->NVENDA);
    // Plants an earlier copy under the same number, unlike the new one in all that matters: status
    // 90, marked as sent, reason 2, another observation and an item with product 7.
    TTestDatabases::Exec(db.Local(),
                         "INSERT INTO VEND_ABORT (NVENDA, NCAIXA, STCOD, STATUS_ENVIADO, C2_V2_ID, OBS) VALUES (" + n +
                             ", 3, 90, 1, 2, 'ANTIGA');"
                             "INSERT INTO VENPR_ABORT (C3_ID, NVENDA, SEQ, NCAIXA, CODPROD) VALUES (900001, " +
                             n + ", 1, 3, 7);");
    const std::string antiga = Abortada(db.Local(), v->NVENDA);

    // The item copy is refused: the sale stays, and so does the earlier copy.
    Recusar(db.Local(), "VENPR_ABORT");
    EXPECT_NE(MessageOf([&] { bll->AbortarVenda(v.get(), 1); }).find("recusado pelo servidor"), std::string::npos);
    // The dump covers header and items, so equality means the failed attempt changed neither part
    // of the earlier copy.
    EXPECT_EQ(Abortada(db.Local(), v->NVENDA), antiga);
    EXPECT_EQ(Conta(db.Local(), "select count(*) from VENPR where NVENDA = " + n), 3);
    EXPECT_EQ(v->OBS, "ENTREGAR");
    Aceitar(db.Local());

    // The same object is abandoned again, which works because the failure left its status, items
    // and rows as they were.
    bll->AbortarVenda(v.get(), 2);
    EXPECT_EQ(Abortada(db.Local(), v->NVENDA), "3;10;0;2;SEM LIMITE;ANA;ENTREGAR;2;|#1;1;null;|2;3;*;|3;2;null;|");
}

TEST_F(VendaAbortTest, PostingCopiesTheAbandonedSaleToTheDestinationOnlyWhenTheTerminalTransmits)
{
    std::unique_ptr<TVenda> v = VendaEmDigitacao();
    bll->AbortarVenda(v.get(), 1);
    const int nvenda = v->NVENDA;

    caixaPDV->TRANSMITIR_VENDA = false;
    bll->EnviarVendasAbortadasPendentes();
    EXPECT_EQ(Conta(db.Destination(), "select count(*) from VEND_ABORT"), 0);
    EXPECT_EQ(Linhas(db.Local(), "select STCOD, STATUS_ENVIADO from VEND_ABORT"), "10;0;|");

    // A refused item row: rolled back whole, still pending, logged by the
    // pending run; the next run posts it.
    caixaPDV->TRANSMITIR_VENDA = true;
    Recusar(db.Destination(), "VENPR_ABORT");
    {
        // The pending run logs the failure and goes on, so the sale is first posted directly here
        // to see the message itself.
        auto abortada = TFactorySQL::Load<TVendaAbort>(nvenda, &db.Local());
        ASSERT_TRUE(abortada);
        ASSERT_EQ(abortada->Itens.Count(), 3);
        const std::string msg = MessageOf([&] { bll->EnviaVendaAbortada(abortada.get()); });
        // rfind with position 0 tests for a prefix, since the server's own text follows. The
        // message names SEQ 3, although the trigger would refuse any of the three items.
        EXPECT_EQ(msg.rfind("VENPR_ABORT.ApplyUpdates(0) -> SEQ 3 -> ", 0), 0u) << msg;
    }
    bll->EnviarVendasAbortadasPendentes();
    EXPECT_EQ(Conta(db.Destination(), "select count(*) from VEND_ABORT"), 0);
    EXPECT_EQ(Linhas(db.Local(), "select STCOD, STATUS_ENVIADO from VEND_ABORT"), "10;0;|");
    Aceitar(db.Destination());

    bll->EnviarVendasAbortadasPendentes();
    // The destination receives the copy with status 10 and sent mark 0; the change to 90 and 1 is
    // made on the local row alone.
    EXPECT_EQ(Abortada(db.Destination(), nvenda),
              "3;10;0;1;CLIENTE DESISTIU;ANA;ENTREGAR;2;|#1;1;null;|2;3;*;|3;2;null;|");
    EXPECT_EQ(Linhas(db.Local(), "select STCOD, STATUS_ENVIADO from VEND_ABORT"), "90;1;|");
    // Posted ones are not sent again.
    TTestDatabases::Exec(db.Destination(), "delete from VENPR_ABORT; delete from VEND_ABORT;");
    bll->EnviarVendasAbortadasPendentes();
    // The destination was emptied just before, so a second posting would show up as a row.
    EXPECT_EQ(Conta(db.Destination(), "select count(*) from VEND_ABORT"), 0);
}

}  // namespace
