// Cancelling items and sales, copying, removing and finding sales on real
// embedded local, back-office and destination databases. The fiscal device's
// cancellation is a scripted stand-in that saves the sale as the fiscal
// layer does, or fails.

#include "platform/uSysUtils.h"

#include "sale/ZUZAVAZO.CreditoCliente.BLL.Cli_Credito_Movim.h"
#include "sale/uBLLProduto.h"
#include "sale/uModelVendaArquivo.h"

#include "tests/sale/uBLLVendaCancelamentoFixture.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

// The failure is thrown before the sale is touched. A successful call sets the protocol and saves
// through the same business object, inside whatever transaction the caller has open, so a caller's
// rollback must undo that save too.
class TDispositivoRoteiro : public ICancelamentoFiscal {
public:
    explicit TDispositivoRoteiro(TBLLVenda& bll) : FBLL(bll) {}
    bool Falhar = false;
    int Chamadas = 0;
    void CancelarVenda(TVenda* pVenda) override
    {
        // Counted before the failure is raised, so a failed call counts as well. A count still at
        // 1 after a second attempt means that attempt was refused before it reached the device.
        ++Chamadas;
        if (Falhar) throw Exception("Falha de comunicação com o SAT-Fiscal.");
        pVenda->PROTOCOLO_CANCELAMENTO = "CFe35260100000000000000590000000000001234567890";
        FBLL.Save(pVenda);
    }

private:
    // Not owned. The business object has to outlive the device, and calling NovoBLL() while a
    // device exists would leave this reference dangling.
    TBLLVenda& FBLL;
};

// Counts the notices a sale sends. The sale is given a plain pointer to it, so a test that
// registers one on its stack must take it off before it goes out of scope.
class TObservador : public IObserverVenda {
public:
    int Avisos = 0;
    void UpdateVenda() override { ++Avisos; }
};

// Builds sales through the business object's own steps, so the rows the tests read back are the
// ones the program writes. Its small readers turn rows into text or numbers that can be compared
// in one line.
class CancelamentoTest : public TVendaDestinoTest {
protected:
    // Customer 2 is the default because the seed sets that customer's credit to zero, so
    // Credito(2) shows exactly what a cancellation gave back.
    std::unique_ptr<TVenda> NovaVenda(int cliente = 2) { return bll->NovaVenda(cliente); }

    // Saves after each item so that the item's row can be queried straight away. The pointer
    // returned is the sale's UltimoItem, which a later CancelarItem moves to the item it
    // cancelled.
    TVendaItem* Adiciona(TVenda& v, int procod, double qtd, double preco)
    {
        auto p = bll->BLLProduto().LoadProduto(procod);
        bll->AdicionaItem(p, qtd, 0, &v, preco, "");
        bll->Save(&v);
        return v.UltimoItem;
    }

    // Finished and issued: items, the payments (wallet, amount) in order.
    std::unique_ptr<TVenda> VendaEmitida(std::vector<std::pair<int, double>> itens,
                                         std::vector<std::pair<int, double>> pagamentos)
    {
        // The steps follow the order of a real sale: items, payments, paid, finished, issued. The
        // result is a sale whose row reads status 40 and SITREG 'V', the starting point that the
        // cancellation tests compare against.
        auto v = NovaVenda();
        for (auto& [procod, preco] : itens) Adiciona(*v, procod, 1, preco);
        // The order of the payments decides the change. For 110.00, 50.00 in wallet 9 leaves
        // 60.00, so 80.00 in cash then gives 20.00 back.
        for (auto& [carcod, valor] : pagamentos) bll->AdicionaPagamento(v.get(), carcod, valor);
        v->STCOD = StatusVenda::Pago;  // the payment screen's step once nothing is left to receive
        // FinalizarVenda runs in a transaction opened and committed here. The sale is marked as
        // issued only after that commit.
        const int id = db.Local().StarTransaction();
        bll->FinalizarVenda(v.get());
        db.Local().Commit(id);
        bll->MudarStatus(v.get(), StatusVenda::Emitida);
        return v;
    }

    std::string Saidas(int nvenda)
    {
        // Matches the exits by the sale number inside their description and sorts them by S2_ID,
        // so the expected text has a fixed order. A sale without exits gives an empty string.
        return Linhas(db.Local(), "select S2_CARCOD, S2_VALOR, S2_OBS, S2_TIPO_OPERACAO from CAIXA_MOVIMENTO"
                                  " where S2_ENTSAI = 'S' and S2_DESCRICAO = 'CANCELAMENTO DA VENDA NÚMERO " +
                                      std::to_string(nvenda) + "' order by S2_ID");
    }
    double Credito(int cliente)
    {
        // A null credit is read as 0, so a customer who never had any credit compares like one
        // whose credit is zero.
        return Valor(db.BackOffice(),
                     "select coalesce(CLICREDITO, 0) from CADCLI where CLICOD = " + std::to_string(cliente))
            .AsDouble();
    }
    void PreVendaLigada(int nvenda)
    {
        // Links a quick sale with status 'C' to terminal 3 and the given sale. It can be called
        // only after the sale has its number, which is why the tests do it after VendaEmitida.
        TTestDatabases::Exec(db.BackOffice(),
                             "INSERT INTO CUPRES (CUPNUM, CUPDATA, CUPSTATUS, CUPNUMDIA, T9_NCAIXA, T9_NVENDA)"
                             " VALUES (1, CURRENT_DATE, 'C', 1, 3, " +
                                 std::to_string(nvenda) + ");");
    }
    // Lists the whole table without a filter, so a row left over from an earlier case would show
    // in the text. A released quick sale reads "*;null;null;|".
    std::string PreVenda() { return Linhas(db.BackOffice(), "select CUPSTATUS, T9_NCAIXA, T9_NVENDA from CUPRES"); }
};

// ------------------------------------------------------------ cancelling items

TEST_F(CancelamentoTest, ItemCancellationCountsCancelledItemsAndRefusesWithoutTouchingTheSale)
{
    auto v = NovaVenda();
    Adiciona(*v, 1, 1, 10);
    bll->AdicionaPagamento(v.get(), 1, 5);  // status 20: a refusal must not take it back to 10
    // The sale has a single item, so cancelling that item would amount to cancelling the sale, and
    // the caller is told to do that instead.
    EXPECT_EQ(MessageOf([&] { bll->CancelarItem(1, v.get()); }), "Cancele a venda");
    EXPECT_EQ(v->STCOD, StatusVenda::EmPagamento);
    EXPECT_EQ(v->Itens[0]->SITREG, "");

    // The payment is taken off before the second item goes in, so the sale is being typed again
    // and the next refusal can only come from the unknown item number.
    bll->CancelarPagamentos(v.get());
    Adiciona(*v, 3, 2, 7.99);
    EXPECT_EQ(MessageOf([&] { bll->CancelarItem(7, v.get()); }), "Item 7 não localizado");
    EXPECT_EQ(Conta(db.Local(), "select count(*) from VENPR where SITREG = '*'"), 0);

    TObservador obs;
    v->RegisterObserver(&obs);
    // Items are named by their SEQ, not by their position in the list. The total drops from 25.98
    // to 15.98, which is 2 x 7.99, and the observer is told once for the whole operation.
    TVendaItem* item = bll->CancelarItem(1, v.get());
    EXPECT_EQ(item->SEQ, 1);
    EXPECT_EQ(v->UltimoItem, item);
    EXPECT_EQ(obs.Avisos, 1);
    EXPECT_DOUBLE_EQ(v->VALTOTAL, 15.98);
    // A cancelled item keeps its row and its SEQ and is marked with '*'. The remaining item is not
    // renumbered.
    EXPECT_EQ(Linhas(db.Local(), "select SEQ, coalesce(SITREG, '') from VENPR where NVENDA = " +
                                     std::to_string(v->NVENDA) + " order by SEQ"),
              "1;*;|2;;|");

    // Two items in the list, one already cancelled: the other one can go too.
    bll->CancelarItem(2, v.get());
    // With no live item left the sale is still open for typing at a total of zero. Cancelling its
    // items one by one does not cancel the sale itself.
    EXPECT_EQ(v->STCOD, StatusVenda::Digitando);
    EXPECT_DOUBLE_EQ(v->VALTOTAL, 0);
    // The observer was declared after the sale and is destroyed first, so it is removed here
    // before the sale is left holding a dead pointer.
    v->RemoveObserver(&obs);
}

// ------------------------------------------------------------ cancelling sales

TEST_F(CancelamentoTest, CancellationWritesExitsGivesCreditBackAndReleasesTheQuickSaleAfterTheCommit)
{
    // 110.00: 50.00 in customer credit, then 80.00 in cash with 20.00 change.
    auto v = VendaEmitida({{1, 110}}, {{9, 50}, {1, 80}});
    PreVendaLigada(v->NVENDA);
    TDispositivoRoteiro dispositivo(*bll);

    // Runs the whole path in one call: the local cancellation, the device, the commit, and then
    // the back office's credit and quick sale.
    bll->CancelarVendaNoDispositivo(v, dispositivo);

    EXPECT_EQ(dispositivo.Chamadas, 1);
    EXPECT_EQ(v->STCOD, StatusVenda::Cancelada);
    // Status 60 with '*' marks the cancelled row. STATUS_ENVIADO reads 0, so the cancellation is
    // not yet marked as sent and QuantasVendasPendentes can still count it.
    EXPECT_EQ(Linhas(db.Local(), "select STCOD, SITREG, coalesce(STATUS_ENVIADO, 0) from VEND where NVENDA = " +
                                     std::to_string(v->NVENDA)),
              "60;*;0;|");
    EXPECT_EQ(
        Conta(db.Local(), "select count(*) from VENTP where SITREG = '*' and NVENDA = " + std::to_string(v->NVENDA)),
        2);
    // The cash exit is 60.00 and not 80.00, because the 20.00 of change had already left the
    // drawer. With the 50.00 of credit the exits add up to the sale's 110.00.
    EXPECT_EQ(Saidas(v->NVENDA), "9;50;Cancelamento de venda;CANCELAMENTO;|1;60;Cancelamento de venda;CANCELAMENTO;|");
    EXPECT_DOUBLE_EQ(Credito(2), 50);
    // The text names both the sale and the terminal. The restart test writes the same text by hand
    // to imitate a credit that was already given.
    EXPECT_EQ(Valor(db.BackOffice(), "select DV_DESCRICAO from CLI_CREDITO_MOVIM").AsString(),
              "Cancelamento da venda " + std::to_string(v->NVENDA) + " do Caixa 3");
    EXPECT_EQ(PreVenda(), "*;null;null;|");

    // The completion ran once; asking again gives nothing more back.
    bll->ConcluirCancelamento(v.get());
    EXPECT_DOUBLE_EQ(Credito(2), 50);
    EXPECT_EQ(MessageOf([&] { bll->CancelarVenda(v.get()); }), "Venda já cancelada");
}

TEST_F(CancelamentoTest, DeviceFailureRollsBackAndGivesNothingBack)
{
    auto v = VendaEmitida({{1, 110}}, {{9, 50}, {1, 80}});
    PreVendaLigada(v->NVENDA);
    TDispositivoRoteiro dispositivo(*bll);
    dispositivo.Falhar = true;
    TObservador obs;
    v->RegisterObserver(&obs);
    // Kept only to compare addresses. The sale it points to is replaced during the failed call, so
    // it must not be dereferenced afterwards.
    TVenda* antes = v.get();

    // The device's own message reaches the caller unchanged, after the rollback and the reload of
    // the sale have been done.
    EXPECT_EQ(MessageOf([&] { bll->CancelarVendaNoDispositivo(v, dispositivo); }),
              "Falha de comunicação com o SAT-Fiscal.");

    // The sale comes back from the database as it was, still watched.
    EXPECT_NE(v.get(), antes);
    EXPECT_EQ(v->SITREG, "V");
    EXPECT_EQ(v->STCOD, StatusVenda::Emitida);
    EXPECT_EQ(v->Pagamentos[0]->SITREG, "V");
    // The reloaded sale is a new object, so the observer has to be carried over to it. Otherwise a
    // screen watching the sale would stop being told of changes.
    ASSERT_EQ(v->Observers().size(), 1u);
    EXPECT_EQ(Saidas(v->NVENDA), "");
    EXPECT_DOUBLE_EQ(Credito(2), 0);
    EXPECT_EQ(PreVenda(), "C;3;" + std::to_string(v->NVENDA) + ";|");

    // A caller that rolls back on its own and still asks for the completion
    // gets nothing applied: the sale's row is not cancelled.
    const int id = db.Local().StarTransaction();
    // This changes the sale in memory, and the rollback that follows undoes only the rows. The
    // completion must therefore go by the stored row and not by the object it is given.
    bll->CancelarVenda(v.get());
    db.Local().Rollback(id);
    bll->ConcluirCancelamento(v.get());
    EXPECT_DOUBLE_EQ(Credito(2), 0);
    EXPECT_EQ(PreVenda(), "C;3;" + std::to_string(v->NVENDA) + ";|");
    // Loaded again because the object still carries the cancellation that was rolled back, while
    // the database holds a live sale.
    v = bll->LoadVenda(v->NVENDA);

    // The same sale can then be cancelled for real.
    dispositivo.Falhar = false;
    bll->CancelarVendaNoDispositivo(v, dispositivo);
    EXPECT_DOUBLE_EQ(Credito(2), 50);
    EXPECT_EQ(PreVenda(), "*;null;null;|");
    v->RemoveObserver(&obs);
}

TEST_F(CancelamentoTest, WhatACommittedCancellationOwesSurvivesAStopAndIsAppliedOnce)
{
    // The program stops between the local commit and the back office: what
    // the sale owes was written in the cancellation's own transaction.
    struct TCaso {
        const char* nome;
        bool creditoJaNaRetaguarda;  // the stop fell after the back office committed the credit
    };
    // Both cases share the same databases. The back office is cleared at the start of each one,
    // and the check that VEND_ESTORNO is empty at the end leaves nothing owed for the next.
    for (const TCaso& c : {TCaso{"nothing applied yet", false}, TCaso{"credit applied, not forgotten", true}}) {
        SCOPED_TRACE(c.nome);
        TTestDatabases::Exec(db.BackOffice(), "DELETE FROM CLI_CREDITO_MOVIM; DELETE FROM CUPRES;"
                                              " UPDATE CADCLI SET CLICREDITO = 0 WHERE CLICOD = 2;");
        auto v = VendaEmitida({{1, 110}}, {{9, 50}, {1, 80}});
        PreVendaLigada(v->NVENDA);
        // Cancels, saves and commits by hand and leaves out ConcluirCancelamento, which is the
        // state a stop right after the local commit would leave behind.
        const int id = db.Local().StarTransaction();
        bll->CancelarVenda(v.get());
        bll->Save(v.get());
        db.Local().Commit(id);
        // Two entries are owed, matching the two effects checked below: the 50.00 of credit and
        // the release of the quick sale.
        EXPECT_EQ(Conta(db.Local(), "select count(*) from VEND_ESTORNO where NVENDA = " + std::to_string(v->NVENDA)),
                  2);
        if (c.creditoJaNaRetaguarda) {
            // Gives the credit straight in the back office and leaves the local entries in place.
            // The next run must find the credit there and not give it again, or the customer would
            // end with 100.00.
            TCli_Credito_MovimBll credito(&db.BackOffice(), "ANA");
            credito.Credito(50, "Cancelamento da venda " + std::to_string(v->NVENDA) + " do Caixa 3", 2, true);
        }

        // The next start.
        TBLLVenda depois(&db.Local(), &db.BackOffice());
        depois.ConcluirPendenciasDaRetaguarda();
        EXPECT_DOUBLE_EQ(Credito(2), 50);
        // Counting the credit movements catches a double credit even if the balance were to come
        // out right by another route.
        EXPECT_EQ(Conta(db.BackOffice(), "select count(*) from CLI_CREDITO_MOVIM where DV_TIPO = 'C'"), 1);
        EXPECT_EQ(PreVenda(), "*;null;null;|");
        EXPECT_EQ(Conta(db.Local(), "select count(*) from VEND_ESTORNO"), 0);
        // And never again.
        depois.ConcluirPendenciasDaRetaguarda();
        // The object from before the stop still holds the cancelled sale in memory. Asking it to
        // complete must find nothing owed either.
        bll->ConcluirCancelamento(v.get());
        EXPECT_DOUBLE_EQ(Credito(2), 50);
    }
}

TEST_F(CancelamentoTest, ABackOfficeOutOfReachKeepsWhatIsOwedForTheNextTry)
{
    auto v = VendaEmitida({{1, 110}}, {{9, 50}, {1, 80}});
    TDispositivoRoteiro dispositivo(*bll);
    // The customer's row is missing: the back office refuses the credit.
    TTestDatabases::Exec(db.BackOffice(), "UPDATE CADCLI SET CLICOD = 902 WHERE CLICOD = 2;");
    // Any exception will do here, because the wording depends on how the back office refuses. "<no
    // exception>" is what MessageOf returns when nothing was thrown.
    EXPECT_NE(MessageOf([&] { bll->CancelarVendaNoDispositivo(v, dispositivo); }), "<no exception>");
    // The local commit came before the back office refused, so the sale stays cancelled. The error
    // does not mean that the cancellation failed.
    EXPECT_EQ(Linhas(db.Local(), "select SITREG from VEND where NVENDA = " + std::to_string(v->NVENDA)), "*;|");
    EXPECT_EQ(Conta(db.Local(), "select count(*) from VEND_ESTORNO where TIPO = 'C'"), 1);

    // Confirmed again meanwhile: refused, and what the cancellation owes
    // is still owed.
    EXPECT_EQ(MessageOf([&] { bll->CancelarVendaNoDispositivo(v, dispositivo); }), "Venda já cancelada");
    // The count still at 1 shows that the second attempt was refused before the device was asked
    // to cancel the same sale twice.
    EXPECT_EQ(dispositivo.Chamadas, 1);
    EXPECT_EQ(Conta(db.Local(), "select count(*) from VEND_ESTORNO where TIPO = 'C'"), 1);

    TTestDatabases::Exec(db.BackOffice(), "UPDATE CADCLI SET CLICOD = 2 WHERE CLICOD = 902;");
    // With the customer's row back, the retry gives the credit once and deletes the entry that had
    // kept it owed.
    bll->ConcluirPendenciasDaRetaguarda();
    EXPECT_DOUBLE_EQ(Credito(2), 50);
    EXPECT_EQ(Conta(db.Local(), "select count(*) from VEND_ESTORNO"), 0);
}

TEST_F(CancelamentoTest, TheDevicesSaveJoinsTheCancellationSoARollbackLeavesTheSaleAsItWas)
{
    // The fiscal layer saves the sale inside the cancellation's transaction:
    // when the caller rolls back afterwards, no cancelled sale without its
    // exits remains, and nothing is given back.
    auto v = VendaEmitida({{1, 110}}, {{9, 50}, {1, 80}});
    TDispositivoRoteiro dispositivo(*bll);
    const int id = db.Local().StarTransaction();
    bll->CancelarVenda(v.get());
    // Called directly, so that its Save runs inside the transaction opened above. If that Save
    // committed on its own, the rollback below would leave a row marked as cancelled.
    dispositivo.CancelarVenda(v.get());
    db.Local().Rollback(id);
    EXPECT_EQ(Linhas(db.Local(), "select STCOD, SITREG from VEND where NVENDA = " + std::to_string(v->NVENDA)),
              "40;V;|");
    EXPECT_EQ(Saidas(v->NVENDA), "");
    bll->ConcluirCancelamento(v.get());
    EXPECT_DOUBLE_EQ(Credito(2), 0);
}

TEST_F(CancelamentoTest, PaidReceivableOnTheDestinationRefusesTheCancellation)
{
    auto v = VendaEmitida({{1, 30}}, {{1, 30}});
    const std::string n = std::to_string(v->NVENDA);
    // Paid on another terminal: not this sale's.
    TTestDatabases::Exec(db.Destination(),
                         "INSERT INTO DUPREC (DUPRID, DUPRNUM, NVENDA, E9_NR_CAIXA, DUPRPAG) VALUES (1, 'D1', " + n +
                             ", 4, CURRENT_DATE);"
                             "INSERT INTO DUPREC (DUPRID, DUPRNUM, NVENDA, E9_NR_CAIXA) VALUES (2, 'C1', " +
                             n + ", 3);");
    // Accepted, since the paid receivable belongs to terminal 4 and this terminal's own is still
    // open. Matching by sale number alone would refuse it, as sale numbers can repeat between
    // terminals.
    bll->CancelarVenda(v.get());
    // The first attempt only had to be accepted. It is discarded and the sale loaded again, so the
    // second attempt starts from a live sale.
    bll->DescartarCancelamento(v->NVENDA);
    v = bll->LoadVenda(v->NVENDA);

    TTestDatabases::Exec(db.Destination(), "UPDATE DUPREC SET DUPRPAG = CURRENT_DATE WHERE DUPRID = 2;");
    const int id = db.Local().StarTransaction();
    EXPECT_EQ(MessageOf([&] { bll->CancelarVenda(v.get()); }),
              "Não é possível cancelar!\rJá existem títulos quitados no financeiro");
    db.Local().Rollback(id);
    // The sale was not reloaded after the refusal, so these values show that the check runs before
    // the object or its payments are marked.
    EXPECT_EQ(v->SITREG, "V");
    EXPECT_EQ(v->STCOD, StatusVenda::Emitida);
    EXPECT_EQ(v->Pagamentos[0]->SITREG, "V");
}

// ---------------------------------------------------------------- copying

TEST_F(CancelamentoTest, CopyInsertsANewSaleAndKeepsTheOldRows)
{
    auto v = VendaEmitida({{1, 10}, {1, 20}, {3, 30}}, {{1, 40}, {3, 20}});
    const int antiga = v->NVENDA;
    // Gives the sale fiscal data of its own. Without it, the empty fields expected on the copy
    // would prove nothing.
    TTestDatabases::Exec(db.Local(), "UPDATE VEND SET CHAVE_ACESSO = 'CFe123', NRCUPFISCAL = 77, MODELO_DOC = '59',"
                                     " NUM_SERIE_EQUIP = '900001', C2_NFCE_SERIE = 1 WHERE NVENDA = " +
                                         std::to_string(antiga) + ";");
    v = bll->LoadVenda(antiga);
    ASSERT_EQ(v->CHAVE_ACESSO, "CFe123");

    // Works in place: the same object becomes the copy and takes a new number, so the old sale can
    // be reached only through the number kept in antiga.
    bll->Duplicar(v.get());

    EXPECT_NE(v->NVENDA, antiga);
    EXPECT_GT(v->NVENDA, 0);
    EXPECT_EQ(Conta(db.Local(), "select count(*) from VEND"), 2);
    // Three items and two payments are each stored twice, giving 6 and 4. The old rows are neither
    // moved nor overwritten.
    EXPECT_EQ(Conta(db.Local(), "select count(*) from VENPR"), 6);
    EXPECT_EQ(Conta(db.Local(), "select count(*) from VENTP"), 4);
    // The copy keeps the status, the total and the items but drops the access key, the fiscal
    // number and the device's serial number, which belong to the document already issued for the
    // old sale.
    EXPECT_EQ(Linhas(db.Local(), "select STCOD, SITREG, coalesce(CHAVE_ACESSO, ''), coalesce(NRCUPFISCAL, 0),"
                                 " coalesce(NUM_SERIE_EQUIP, ''), VALTOTAL from VEND where NVENDA = " +
                                     std::to_string(v->NVENDA)),
              "40;V;;0;;60;|");
    EXPECT_EQ(Valor(db.Local(), "select CHAVE_ACESSO from VEND where NVENDA = " + std::to_string(antiga)).AsString(),
              "CFe123");
    EXPECT_EQ(Conta(db.Local(), "select count(*) from VENPR where NVENDA = " + std::to_string(v->NVENDA)), 3);
    EXPECT_EQ(Conta(db.Local(), "select count(*) from VENTP where NVENDA = " + std::to_string(v->NVENDA)), 2);
}

// ---------------------------------------------------------------- removing

TEST_F(CancelamentoTest, DestroyRemovesHeaderAndItemsInTheCallersTransaction)
{
    auto v = VendaEmitida({{1, 10}, {3, 5}}, {{1, 15}});
    const std::string n = std::to_string(v->NVENDA);
    const int id = db.Local().StarTransaction();
    // Runs inside the transaction opened by the test, and the rollback brings the sale back.
    // DestruirVenda must therefore not commit while its caller has a transaction open.
    bll->DestruirVenda(v->NVENDA);
    db.Local().Rollback(id);
    EXPECT_EQ(Conta(db.Local(), "select count(*) from VEND where NVENDA = " + n), 1);

    bll->DestruirVenda(v->NVENDA);
    EXPECT_EQ(Conta(db.Local(), "select count(*) from VEND where NVENDA = " + n), 0);
    EXPECT_EQ(Conta(db.Local(), "select count(*) from VENPR where NVENDA = " + n), 0);
    // The payment row stays behind. Code that reads VENTP has to cope with payments whose sale no
    // longer exists.
    EXPECT_EQ(Conta(db.Local(), "select count(*) from VENTP where NVENDA = " + n), 1);
}

// ---------------------------------------------------------------- finding

class BuscaVendasTest : public CancelamentoTest {
protected:
    // A sale row straight into the local database.
    void Venda(int nvenda, int stcod, const std::string& extra_cols = "", const std::string& extra_vals = "")
    {
        // The extra columns and values are pasted into the SQL as they are. Both strings must
        // start with a comma, list the same number of entries and carry their own quotes.
        TTestDatabases::Exec(db.Local(), "INSERT INTO VEND (NVENDA, NCAIXA, CODCLIE, NOMCLIE, STCOD, SITREG" +
                                             extra_cols + ") VALUES (" + std::to_string(nvenda) + ", 3, 2, 'MARIA', " +
                                             std::to_string(stcod) + ", 'V'" + extra_vals + ");");
    }
    static std::string Numeros(const TModelList<TVenda>& vendas)
    {
        // Keeps the order in which the list came, so the expected strings also check the sorting
        // of the search.
        std::string out;
        for (TVenda* v : vendas) out += std::to_string(v->NVENDA) + ";";
        return out;
    }
};

TEST_F(BuscaVendasTest, PendingCountLeavesOutPostedHomologationAndUnissuedSales)
{
    Venda(1, 40);
    Venda(2, 40, ", C2_NFCE_AMBIENTE", ", 2");
    Venda(3, 50, ", STATUS_ENVIADO", ", 1");
    Venda(4, 90);
    Venda(5, 30);
    Venda(6, 60, ", C2_NFCE_AMBIENTE, STATUS_ENVIADO", ", 1, 0");
    // Sales 1 and 6 count: one issued, the other cancelled with its sent mark at 0. Sale 2 was
    // issued in environment 2, sale 3 is marked as sent, sale 4 is already at 90 and sale 5 is
    // still at 30.
    EXPECT_EQ(bll->QuantasVendasPendentes(), 2);

    // The limit itself is included, and the lower status comes first: 5 at 30, then 1 and 2 at 40.
    // Environment 2 is not left out here, unlike in the pending count.
    EXPECT_EQ(Numeros(bll->GetVendasSTCOD_MenorOuIgual(40)), "5;1;2;");
    EXPECT_EQ(Numeros(bll->GetVendasPorSTCOD(90)), "4;");
    EXPECT_TRUE(bll->GetVendasPorSTCOD(10).IsEmpty());
}

TEST_F(BuscaVendasTest, SaleByAccessKeyIsLoadedWithItsCustomer)
{
    // The doubled quote is SQL's way of writing one quote inside a text. The key holds a real
    // quote, so the search works only if it passes the value on without breaking its query.
    Venda(8, 40, ", CHAVE_ACESSO", ", 'CFe3526''01'");
    std::unique_ptr<TVenda> v = bll->GetVendaPorChave("CFe3526'01");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->NVENDA, 8);
    ASSERT_TRUE(v->Cliente);
    // The name comes from the customer's own record. The sale row was written with just 'MARIA'.
    EXPECT_EQ(v->Cliente->CLINOME, "MARIA DA SILVA");
    // An unknown key gives an empty pointer and no exception, so callers have to test the result.
    EXPECT_FALSE(bll->GetVendaPorChave("CFe9999"));
}

TEST_F(BuscaVendasTest, LastValidSaleOfTheSessionByDevice)
{
    Venda(1, 40, ", CTRLABERTURA, NRCUPFISCAL, NUM_SERIE_EQUIP", ", 1, 10, 'A1'");
    Venda(2, 50, ", CTRLABERTURA, NRCUPFISCAL, NUM_SERIE_EQUIP", ", 1, 12, 'B2'");
    Venda(3, 30, ", CTRLABERTURA, NRCUPFISCAL, NUM_SERIE_EQUIP", ", 1, 99, 'A1'");  // not issued
    Venda(4, 40, ", CTRLABERTURA, NRCUPFISCAL, NUM_SERIE_EQUIP", ", 2, 50, 'A1'");  // other session
    Venda(5, 40, ", CTRLABERTURA, NRCUPFISCAL, NUM_SERIE_EQUIP", ", 1, 10, 'A1'");  // same number as 1
    // Sale 1 gets the higher payment id, 20 against 10, although its own number is lower. That
    // separates the latest payment from the latest sale number.
    TTestDatabases::Exec(db.Local(),
                         "INSERT INTO VENTP (VENTP_ID, NVENDA, SEQ, NCAIXA, VALOR) VALUES (20, 1, 1, 3, 1);"
                         "INSERT INTO VENTP (VENTP_ID, NVENDA, SEQ, NCAIXA, VALOR) VALUES (10, 5, 1, 3, 1);");
    // Both "0" and "" search all devices. Fiscal number 12 wins: 99 was not issued and 50 belongs
    // to session 2.
    EXPECT_EQ(bll->UltimaVendaValida("0")->NVENDA, 2);
    EXPECT_EQ(bll->UltimaVendaValida("")->NVENDA, 2);
    // Same fiscal number: the sale of the latest payment wins.
    EXPECT_EQ(bll->UltimaVendaValida("A1")->NVENDA, 1);
    // Finding nothing raises an exception here, which is why the calls above can use the result
    // without testing it.
    EXPECT_EQ(MessageOf([&] { bll->UltimaVendaValida("C3"); }), "Venda não localizada");
}

TEST_F(BuscaVendasTest, AnIssuedSaleNeverFinishedWithCardTransactionsIsPendingToo)
{
    // Issued and finished: not pending. Issued but still open ("P", an NFC-e
    // found authorised after its reply was lost): pending like a held one.
    Venda(1, 40);
    // A sale reaches its card transactions through its payments: W1_VENTP_ID holds the VENTP_ID of
    // the payment, not the number of the sale.
    TTestDatabases::Exec(db.Local(), "INSERT INTO VENTP (VENTP_ID, NVENDA, SEQ, NCAIXA, VALOR) VALUES (1, 1, 1, 3, 1);"
                                     "INSERT INTO VENTEF (W1_ID, W1_VENTP_ID) VALUES (1, 1);");
    EXPECT_EQ(bll->NVenda_Pendente_Com_TEF(), 0);
    TTestDatabases::Exec(db.Local(), "UPDATE VEND SET SITREG = 'P' WHERE NVENDA = 1;");
    EXPECT_EQ(bll->NVenda_Pendente_Com_TEF(), 1);
}

TEST_F(BuscaVendasTest, PendingSaleWithCardTransactionsAndQuickSaleOfTheDay)
{
    Venda(1, 40);
    Venda(2, 20);
    TTestDatabases::Exec(db.Local(),
                         "INSERT INTO VENTP (VENTP_ID, NVENDA, SEQ, NCAIXA, VALOR) VALUES (1, 1, 1, 3, 1);");
    // Zero means that no sale is pending. Sale 1 has a payment without a card transaction, and
    // sale 2 has no payment yet.
    EXPECT_EQ(bll->NVenda_Pendente_Com_TEF(), 0);
    TTestDatabases::Exec(db.Local(), "INSERT INTO VENTEF (W1_ID, W1_VENTP_ID) VALUES (1, 1);"
                                     "INSERT INTO VENTP (VENTP_ID, NVENDA, SEQ, NCAIXA, VALOR) VALUES (2, 2, 1, 3, 1);"
                                     "INSERT INTO VENTEF (W1_ID, W1_VENTP_ID) VALUES (2, 2);");
    // Both sales have card transactions by now, but sale 1 is issued and live, so the one held at
    // status 20 is returned.
    EXPECT_EQ(bll->NVenda_Pendente_Com_TEF(), 2);

    TTestDatabases::Exec(
        db.BackOffice(),
        "INSERT INTO CUPRES (CUPNUM, CUPDATA, CUPSTATUS, CUPNUMDIA) VALUES (1, CURRENT_DATE, 'P', 5);"
        "INSERT INTO CUPRES (CUPNUM, CUPDATA, CUPSTATUS, CUPNUMDIA) VALUES (2, CURRENT_DATE, 'C', 6);"
        "INSERT INTO CUPRES (CUPNUM, CUPDATA, CUPSTATUS, CUPNUMDIA) VALUES (3, CURRENT_DATE - 1, 'P', 7);");
    // Number 5 is found because its row is from today and has status 'P'. Number 6 has status 'C',
    // and 7 is from yesterday, so neither counts as taken.
    EXPECT_TRUE(bll->ExisteCupNumDia(5));
    EXPECT_FALSE(bll->ExisteCupNumDia(6));
    EXPECT_FALSE(bll->ExisteCupNumDia(7));
}

TEST_F(BuscaVendasTest, FilesOfASale)
{
    TTestDatabases::Exec(db.Local(),
                         "INSERT INTO VEND_ARQUIVOS (ID, TIPCOD, DATA, HORA, ARQUIVO, NVENDA, NCAIXA, FILENAME)"
                         " VALUES (1, 1, CURRENT_DATE, CURRENT_TIME, 'x', 8, 3, 'a.xml');"
                         "INSERT INTO VEND_ARQUIVOS (ID, TIPCOD, DATA, HORA, ARQUIVO, NVENDA, NCAIXA, FILENAME)"
                         " VALUES (2, 3, CURRENT_DATE, CURRENT_TIME, 'yy', 8, 3, 'b.xml');"
                         "INSERT INTO VEND_ARQUIVOS (ID, TIPCOD, DATA, HORA, ARQUIVO, NVENDA, NCAIXA, FILENAME)"
                         " VALUES (3, 1, CURRENT_DATE, CURRENT_TIME, 'z', 9, 3, 'c.xml');");
    TModelList<TModelVendaArquivo> arquivos = bll->GetArquivos(8);
    ASSERT_EQ(arquivos.Count(), 2);
    // The search promises no order, so either one is accepted. The file of sale 9 must not appear,
    // which the count of 2 has already ruled out.
    std::string nomes = arquivos[0]->FILENAME + ";" + arquivos[1]->FILENAME;
    EXPECT_TRUE(nomes == "a.xml;b.xml" || nomes == "b.xml;a.xml") << nomes;
    EXPECT_TRUE(bll->GetArquivos(10).IsEmpty());
}

}  // namespace
