// Orders and quick sales of the back office fetched into a sale, a sale
// written back as a quick sale and an order pad restored, on real embedded
// databases; two terminals (two attachments) compete for one order and one
// quick sale.

#include "platform/uSysUtils.h"

#include "tests/sale/uBLLVendaTestFixture.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>
#include <tuple>

namespace {

// Runs order fetches, quick-sale fetches and write-backs against embedded back-office and local
// databases, then compares three places: the sale object in memory, its rows in the local
// database, and the stock and state rows in the back office. The fixture seeds two orders and
// stock figures, and its helpers render rows and items as short strings so that one comparison
// covers a whole state. Competing terminals are played by a second TBLLVenda with its own
// connection, or by a transaction held open by hand. Expected stock figures are sums over the
// seed, so changing a seeded quantity changes several expectations.
class PedidoTest : public TVendaTestBase {
protected:
    // The base set-up runs first because the session and the inserts below rely on what it
    // provides. Both parameters are seeded here so that a test can flip 215 with a plain update.
    void SetUp() override
    {
        TVendaTestBase::SetUp();
        AbrirSessao(Date());
        // The quantities are chosen so that each effect shows up separately. Order 1 holds product
        // 1 on two lines (2 + 1 = 3) and product 3 once (1.5), while PEDPROLOTE reserves 3 of
        // batch L1 for that order as a whole. Giving the batch back per line instead of per
        // product would therefore give a wrong QTDE. Order 2 has only product 3, quantity 2, with
        // another salesperson and no batch.
        TTestDatabases::Exec(db.BackOffice(), R"(
INSERT INTO PARAMETRO (M6_ID, M6_DESCRICAO, M6_TIPO, M6_VALOR, M6_EXPLICACAO, M6_M5_ID) VALUES (215, 'Pedido F', 1, 'N', 'x', 1);
INSERT INTO PARAMETRO (M6_ID, M6_DESCRICAO, M6_TIPO, M6_VALOR, M6_EXPLICACAO, M6_M5_ID) VALUES (291, 'Entrega', 1, 'S', 'x', 1);
UPDATE CADPRO SET PROSAI = 20, PROPEND = 10 WHERE PROCOD IN (1, 3);
INSERT INTO PROLOTE (PROCOD, LOTE, QTDE) VALUES (1, 'L1', 5);
INSERT INTO PEDRES (PEDNUM, CLICOD, VENCOD, PEDDATA, PEDHORA, VALDESCONT, SITUACAO, BAIXAEST) VALUES (1, 2, 4, '2026-12-01', '0930', 1.5, 'P', 'S');
INSERT INTO PEDPRO (PNUM, PSEQ, PPRO, PQTD, PUNI, PDESC) VALUES (1, 1, 1, 2, 20, 'ARROZ DO PEDIDO');
INSERT INTO PEDPRO (PNUM, PSEQ, PPRO, PQTD, PUNI, PDESC) VALUES (1, 2, 1, 1, 20, 'ARROZ DE NOVO');
INSERT INTO PEDPRO (PNUM, PSEQ, PPRO, PQTD, PUNI, PDESC) VALUES (1, 3, 3, 1.5, 8, 'OLEO');
INSERT INTO PEDPROLOTE (PNUM, PPRO, LOTE, QTD) VALUES (1, 1, 'L1', 3);
INSERT INTO PEDRES (PEDNUM, CLICOD, VENCOD, PEDDATA, PEDHORA, SITUACAO, BAIXAEST) VALUES (2, 2, 3, '2026-12-01', '1400', 'P', 'S');
INSERT INTO PEDPRO (PNUM, PSEQ, PPRO, PQTD, PUNI, PDESC) VALUES (2, 1, 3, 2, 8, 'OLEO 2');
)");
    }

    // Returns state, stock flag, till and sale number as one string. "*;N;3;<sale>;|" is an order
    // taken by till 3, with its reservation given back; fields end in a semicolon and rows in a
    // bar.
    std::string Pedido(int pednum)
    {
        return Linhas(db.BackOffice(), "select SITUACAO, BAIXAEST, B5_NCAIXA, B5_NVENDA from PEDRES where PEDNUM = " +
                                           std::to_string(pednum));
    }
    static std::string Linhas(TDBConnection& conn, const std::string& sql) { return TTestDatabases::Linhas(conn, sql); }
    // A quick sale of the given day offset with lines (product, quantity, price, state).
    void VendaRapida(int cupnum, int numero, int dias, const std::string& status = "P", double frete = 0)
    {
        TTestDatabases::Exec(db.BackOffice(),
                             "INSERT INTO CUPRES (CUPNUM, CUPDATA, CUPSTATUS, CUPNUMDIA, NRCOMANDA, CLICOD, CLINOME,"
                             " USUNRO, VENCOD, CUPHORA, VL_MERC, VL_DESC, VL_TOTAL, T9_VL_FRETE, CUPCPF, ENDERECO_ENT,"
                             " NR_ENT, UF_ENT) VALUES (" +
                                 std::to_string(cupnum) + ", current_date + " + std::to_string(dias) + ", '" + status +
                                 "', " + std::to_string(numero) + ", " + std::to_string(numero) +
                                 ", 0, 'CLIENTE DE BALCAO', 7, 4, '10:15:00', 59.8, 2, 57.8, " + std::to_string(frete) +
                                 ", '12345678909', 'RUA A', '10', 'SP');"
                                 "INSERT INTO CUPPRO (CUPNUM, SEQ, PROCOD, QTD, VL_UNITARIO, VL_DESCONTO, CUPSTATUS,"
                                 " U1_ENTREGA_RETIRA) VALUES (" +
                                 std::to_string(cupnum) +
                                 ", 1, 1, 2, 25.90, 0, null, 'E');"
                                 "INSERT INTO CUPPRO (CUPNUM, SEQ, PROCOD, QTD, VL_UNITARIO, VL_DESCONTO, CUPSTATUS)"
                                 " VALUES (" +
                                 std::to_string(cupnum) +
                                 ", 2, 2, 1, 39.90, 0, '*');"
                                 "INSERT INTO CUPPRO (CUPNUM, SEQ, PROCOD, QTD, VL_UNITARIO, VL_DESCONTO, CUPSTATUS)"
                                 " VALUES (" +
                                 std::to_string(cupnum) +
                                 ", 3, 3, 1, 7.99, 0, 'V');"
                                 "INSERT INTO CUPPRO (CUPNUM, SEQ, PROCOD, QTD, VL_UNITARIO, VL_DESCONTO) VALUES (" +
                                 std::to_string(cupnum) + ", 4, 999, 1, 1, 0);");
    }
    // Reads the sale in memory, in item order, as "1x2;3x1;". Quantities go through FloatToStr, so
    // a half appears as "0,5" in the expected strings. Pair it with ItensLocais to check that
    // memory and the saved rows agree.
    std::string Itens(TVenda& v)
    {
        std::string out;
        for (TVendaItem* i : v.Itens) out += std::to_string(i->CODPROD) + "x" + FloatToStr(i->QTDE) + ";";
        return out;
    }
    // Counts saved rows through the first terminal's local connection, so it also proves that
    // another terminal's sale was committed.
    int ItensLocais(int nvenda)
    {
        return Conta(db.Local(), "select count(*) from VENPR where NVENDA = " + std::to_string(nvenda));
    }
};

// ---------------------------------------------------------------- orders

TEST_F(PedidoTest, AnOrderOpensTheSaleWithItsItemsAndGivesBackItsReservations)
{
    // An empty pointer asks the fetch to open the sale itself; customer, salesperson and date then
    // come from the order.
    std::unique_ptr<TVenda> v;
    bll->BuscaDePedido(1, v);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->CODCLIE, 2);
    EXPECT_EQ(v->VENDEDOR, 4);
    EXPECT_EQ(v->PEDNUM, 1);
    EXPECT_EQ(v->C2_PEDNUM, 1);
    EXPECT_DOUBLE_EQ(v->DTVENDA, EncodeDate(2026, 12, 1));
    EXPECT_NEAR(v->HRVENDA, EncodeTime(9, 30, 0, 0), 1e-9);
    // The order's discount is only carried as a forecast for closing; it is not spread over the
    // items here.
    EXPECT_DOUBLE_EQ(v->Desconto_Previsto_No_Fechamento, 1.5);
    ASSERT_EQ(v->Itens.Count(), 3);
    EXPECT_EQ(v->Itens[0]->DESCR, "ARROZ DO PEDIDO");
    EXPECT_DOUBLE_EQ(v->Itens[2]->VALORUNI, 8);
    EXPECT_EQ(ItensLocais(v->NVENDA), 3);
    EXPECT_EQ(Pedido(1), "*;N;3;" + std::to_string(v->NVENDA) + ";|");

    // Pending lowered by the order's own items (3 of product 1, 1.5 of 3);
    // the reserved batch portion given back once: batch +3, out -3, pending +3.
    EXPECT_EQ(Linhas(db.BackOffice(), "select PROCOD, PROSAI, PROPEND from CADPRO where PROCOD in (1, 3) order by 1"),
              "1;17;10;|3;20;8,5;|");
    // The batch held 5 and gets its 3 back once, although two order lines name the product; once
    // per line would give 11.
    EXPECT_DOUBLE_EQ(Valor(db.BackOffice(), "select QTDE from PROLOTE where LOTE = 'L1'").AsDouble(), 8);
    EXPECT_EQ(Conta(db.BackOffice(), "select count(*) from PEDPROLOTE"), 0);

    // A second order into the same sale lowers pending only by its own items.
    bll->BuscaDePedido(2, v);
    EXPECT_EQ(v->Itens.Count(), 4);
    EXPECT_EQ(v->VENDEDOR, 4);  // the sale already had items
    EXPECT_EQ(Linhas(db.BackOffice(), "select PROPEND from CADPRO where PROCOD = 3"), "6,5;|");

    // A used order and an unknown number give different messages, and both are raised with a sale
    // already open.
    EXPECT_EQ(MessageOf([&] { bll->BuscaDePedido(1, v); }), "Pedido indisponível para utilização");
    EXPECT_EQ(MessageOf([&] { bll->BuscaDePedido(9, v); }), "Pedido número 9 não localizado");
}

TEST_F(PedidoTest, WhichOrdersCanBeFetched)
{
    // The first two rows differ only in parameter 215, which shows that state 'F' is fetched only
    // with 'S'. The third shows that a note in PEDOBS blocks an 'F' order even then. The last is
    // an order in the normal state 'P', refused because PROTOCOLO is filled in.
    struct Caso {
        const char* situacao;
        const char* obs;
        const char* protocolo;
        const char* par215;
        const char* mensagem;  // "" fetched
    } casos[] = {
        {"F", "", "", "S", ""},
        {"F", "", "", "N", "Pedido indisponível para utilização"},
        {"F", "VER COM O CLIENTE", "", "S", "Pedido indisponível para utilização"},
        {"*", "", "", "S", "Pedido indisponível para utilização"},
        {"P", "", " em uso ", "N", "Pedido sendo utilizado por outro usuário"},
    };
    int pednum = 10;
    // Each case gets its own order number, from 10 up, so an order used by one case cannot affect
    // the next. The parameter is updated while the same bll object lives on, so the fetch must
    // pick up its current value.
    for (const Caso& c : casos) {
        SCOPED_TRACE(pednum);
        TTestDatabases::Exec(
            db.BackOffice(),
            "UPDATE PARAMETRO SET M6_VALOR = '" + std::string(c.par215) +
                "' WHERE M6_ID = 215;"
                "INSERT INTO PEDRES (PEDNUM, CLICOD, VENCOD, PEDHORA, SITUACAO, PEDOBS, PROTOCOLO, BAIXAEST)"
                " VALUES (" +
                std::to_string(pednum) + ", 2, 3, '0800', '" + c.situacao + "', '" + c.obs + "', '" + c.protocolo +
                "', 'N');"
                "INSERT INTO PEDPRO (PNUM, PSEQ, PPRO, PQTD, PUNI) VALUES (" +
                std::to_string(pednum) + ", 1, 3, 1, 8);");
        std::unique_ptr<TVenda> v;
        const std::string msg = OutcomeOf([&] { bll->BuscaDePedido(pednum, v); });
        // An empty message in the table means success, which OutcomeOf reports as "<no
        // exception>". The sale pointer must be filled in exactly those cases: a refused fetch
        // must not leave an opened sale behind.
        EXPECT_EQ(msg, *c.mensagem ? c.mensagem : "<no exception>");
        EXPECT_EQ(bool(v), std::string(c.mensagem).empty());
        ++pednum;
    }
}

TEST_F(PedidoTest, TwoTerminalsCompeteForOneOrderAndTheLoserKeepsItsSale)
{
    // Terminal B: its own attachments to the back office and the local database.
    std::unique_ptr<TDBConnection> retaguardaB = db.NewConnection(TTestDatabases::dbBackOffice);
    std::unique_ptr<TDBConnection> localB = db.NewConnection(TTestDatabases::dbLocal);
    TBLLVenda bllB(localB.get(), retaguardaB.get());

    // B starts with a saved item of its own, so that undoing a failed fetch can be told apart from
    // emptying the sale.
    std::unique_ptr<TVenda> vb = bllB.NovaVenda(2);
    auto p = bllB.BLLProduto().LoadProduto(2);
    bllB.AdicionaItem(p, 1, 0, vb.get(), 39.90, "");
    bllB.Save(vb.get());

    // A marks the order inside its fetch while B tries: B waits on the row,
    // gives up and keeps only its own item.
    std::unique_ptr<TVenda> va = bll->NovaVenda(2);
    // The update stays uncommitted, which keeps the row locked. B's call runs on this same thread,
    // so nothing can release the row while it waits; the test gets past that call only because B's
    // wait ends by itself.
    const int idA = db.BackOffice().StarTransaction();
    TTestDatabases::Exec(db.BackOffice(), "update PEDRES set SITUACAO = '*' where PEDNUM = 1 and SITUACAO = 'P';");
    EXPECT_EQ(MessageOf([&] { bllB.BuscaDePedido(1, vb); }), "Pedido sendo utilizado por outro usuário");
    // The rollback puts the order back in state 'P'; without it A's real fetch below would be
    // refused.
    db.BackOffice().Rollback(idA);
    ASSERT_TRUE(vb);
    EXPECT_EQ(Itens(*vb), "2x1;");
    EXPECT_EQ(ItensLocais(vb->NVENDA), 1);
    // A fetch of order 1 would set these to 1.5 and 1, so the zeros show that the header fields
    // were undone along with the items.
    EXPECT_DOUBLE_EQ(vb->Desconto_Previsto_No_Fechamento, 0);
    EXPECT_EQ(vb->PEDNUM, 0);

    // A wins for real; B is told the order is gone, its sale unchanged.
    bll->BuscaDePedido(1, va);
    EXPECT_EQ(MessageOf([&] { bllB.BuscaDePedido(1, vb); }), "Pedido indisponível para utilização");
    EXPECT_EQ(Itens(*vb), "2x1;");
    EXPECT_EQ(ItensLocais(vb->NVENDA), 1);
    EXPECT_EQ(Pedido(1), "*;N;3;" + std::to_string(va->NVENDA) + ";|");
    // Only A's fetch may touch stock: 10 - 3 + 3 = 10, as in the single-terminal case.
    EXPECT_EQ(Linhas(db.BackOffice(), "select PROPEND from CADPRO where PROCOD = 1"), "10;|");
}

// ----------------------------------------------------------- quick sales

// A program stopped after the fetch saved the sale with its mark and before
// the back office marked the order used: the next start finishes the fetch,
// or undoes it when the order went to another terminal meanwhile.
TEST_F(PedidoTest, AFetchLeftHalfDoneIsFinishedOrUndoneOnTheNextStart)
{
    // The text in pedidoDepois selects which update is applied before the restart: none, the
    // fetch's own commit ("JA"), or another till's claim ("OUTRO").
    struct TCaso {
        const char* nome;
        const char* pedidoDepois;  // PEDRES as the back office holds it at the restart ("" = untouched)
        bool ficaNaVenda;          // the sale keeps the order's items
    };
    const TCaso casos[] = {
        {"back office never heard of it: finished now", "", true},
        {"back office had committed: only the mark goes", "JA", true},
        {"another terminal took the order: undone", "OUTRO", false},
    };
    for (const TCaso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The cases share order 1, so its state is reset on each pass. Pending starts at 13 and
        // the batch reservation is deleted, which leaves one effect to follow: 13 - 3 = 10.
        TTestDatabases::Exec(db.BackOffice(), "UPDATE PEDRES SET SITUACAO = 'P', BAIXAEST = 'S', B5_NCAIXA = NULL,"
                                              " B5_NVENDA = NULL WHERE PEDNUM = 1;"
                                              "UPDATE CADPRO SET PROPEND = 13, PROSAI = 20 WHERE PROCOD = 1;"
                                              "DELETE FROM PEDPROLOTE;");
        // The sale as the fetch saved it: the order's lines, its number, the mark.
        std::unique_ptr<TVenda> v = bll->NovaVenda(2);
        // Same products, quantities and prices as the seeded lines of order 1. The first tuple
        // fixes the element types as int, double, double for the whole list.
        for (const auto& [procod, qtd, preco] : {std::tuple{1, 2.0, 20.0}, {1, 1.0, 20.0}, {3, 1.5, 8.0}}) {
            std::unique_ptr<TProduto> p = bll->BLLProduto().LoadProduto(procod);
            bll->AdicionaItem(p, qtd, 0, v.get(), preco, "");
        }
        v->PEDNUM = 1;
        v->C2_PEDNUM = 1;
        bll->Save(v.get());
        const std::string n = std::to_string(v->NVENDA);
        // The mark names the order ('P', 1), the item range 1 to 3 that the fetch added, and 'S'
        // in VENDA_CRIADA for a sale opened by the fetch itself. An undo therefore removes the
        // whole sale and not just three items.
        TTestDatabases::Exec(db.Local(), "INSERT INTO VEND_BUSCA (NVENDA, TIPO, NUMERO, SITUACAO, SEQ_INI, SEQ_FIM,"
                                         " VENDA_CRIADA, VENDEDOR_ANTERIOR, PEDNUM_ANTERIOR, C2_PEDNUM_ANTERIOR,"
                                         " C2_CUPNUM_ANTERIOR, DESCONTO_ANTERIOR) VALUES (" +
                                             n + ", 'P', 1, 'P', 1, 3, 'S', 0, 0, 0, 0, 0);");
        // Till 3 and this very sale number are what identify the order as already taken by this
        // fetch. Pending is already at 10, so finishing the fetch must not subtract again, which
        // would give 7.
        if (std::string(c.pedidoDepois) == "JA")
            TTestDatabases::Exec(db.BackOffice(), "UPDATE PEDRES SET SITUACAO = '*', BAIXAEST = 'N', B5_NCAIXA = 3,"
                                                  " B5_NVENDA = " +
                                                      n +
                                                      " WHERE PEDNUM = 1;"
                                                      "UPDATE CADPRO SET PROPEND = 10 WHERE PROCOD = 1;");
        // Here the order belongs to till 4 and sale 999, and BAIXAEST stays 'S', so the final
        // check can show that the undo left the other terminal's claim alone.
        if (std::string(c.pedidoDepois) == "OUTRO")
            TTestDatabases::Exec(db.BackOffice(), "UPDATE PEDRES SET SITUACAO = '*', B5_NCAIXA = 4, B5_NVENDA = 999"
                                                  " WHERE PEDNUM = 1;");

        // A new object on the same databases plays the restarted program: it has only the stored
        // mark to work from, nothing remembered from the fetch.
        TBLLVenda depois(&db.Local(), &db.BackOffice());
        depois.ConcluirPendenciasDaRetaguarda();

        // The mark must go in all three outcomes, or the next start would process the same fetch
        // again.
        EXPECT_EQ(Conta(db.Local(), "select count(*) from VEND_BUSCA"), 0);
        if (c.ficaNaVenda) {
            EXPECT_EQ(ItensLocais(v->NVENDA), 3);
            EXPECT_EQ(Pedido(1), "*;N;3;" + n + ";|");
            // The reservation of the order's own items given back once.
            EXPECT_EQ(Linhas(db.BackOffice(), "select PROPEND from CADPRO where PROCOD = 1"), "10;|");
        } else {
            EXPECT_EQ(Conta(db.Local(), "select count(*) from VEND where NVENDA = " + n), 0)
                << "the sale the fetch opened is gone";
            EXPECT_EQ(Pedido(1), "*;S;4;999;|");
        }
    }
}

TEST_F(PedidoTest, AQuickSaleOfTodayIsFetchedOnceIntoANewSale)
{
    VendaRapida(50, 1, 0);
    TTestDatabases::Exec(db.BackOffice(), "DELETE FROM CUPPRO WHERE PROCOD = 999;");
    std::unique_ptr<TVenda> v;
    bll->BuscarVendaRapida(1, v);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->CODCLIE, 1);  // none on the quick sale: the company's default
    EXPECT_EQ(v->NOMCLIE, "CLIENTE DE BALCAO");
    EXPECT_EQ(v->NRCOMANDA, 1);
    EXPECT_EQ(v->C2_CUPNUM, 50);
    EXPECT_EQ(v->VENDEDOR, 4);
    EXPECT_EQ(v->NOPERADORCX, 7);
    EXPECT_EQ(v->ENTREGA_LOGRADOURO, "RUA A");  // parameter 291
    EXPECT_EQ(v->C2_CPF_CNPJ_PAULISTA, "12345678909");
    EXPECT_DOUBLE_EQ(v->Desconto_Previsto_No_Fechamento, 2);
    // The cancelled line stays behind.
    EXPECT_EQ(Itens(*v), "1x2;3x1;");
    EXPECT_EQ(v->Itens[0]->C3_ENTREGA_RETIRA, "E");
    EXPECT_EQ(ItensLocais(v->NVENDA), 2);
    // State 'C' marks the quick sale as consumed, with the till and sale that took it. This is
    // what makes the second fetch below fail.
    EXPECT_EQ(Linhas(db.BackOffice(), "select CUPSTATUS, T9_NCAIXA, T9_NVENDA from CUPRES"),
              "C;3;" + std::to_string(v->NVENDA) + ";|");

    // Consumed, yesterday's and freight-carrying quick sales.
    std::unique_ptr<TVenda> outra;
    // A consumed number and yesterday's number give the same "not found" message, while freight
    // has its own. None of the three failures may leave a sale behind, so the local count stays at
    // the one sale fetched above.
    EXPECT_EQ(MessageOf([&] { bll->BuscarVendaRapida(1, outra); }), "Venda 1 não localizada");
    VendaRapida(51, 2, -1);
    EXPECT_EQ(MessageOf([&] { bll->BuscarVendaRapida(2, outra); }), "Venda 2 não localizada");
    VendaRapida(52, 3, 0, "P", 10);
    EXPECT_EQ(MessageOf([&] { bll->BuscarVendaRapida(3, outra); }), "Não é permitido gerar cupom de vendas com frete!");
    EXPECT_FALSE(outra);
    EXPECT_EQ(Conta(db.Local(), "select count(*) from VEND"), 1);
}

TEST_F(PedidoTest, AFailingQuickSaleFetchUndoesOnlyWhatItAdded)
{
    VendaRapida(60, 1, 0);  // line 4: product 999 does not exist
    // Product 999 now exists but is inactive, so the fetch fails with "Produto Inativo". It sits
    // on the last line, so a fetch going in line order has already added products 1 and 3 and has
    // something to undo.
    TTestDatabases::Exec(db.BackOffice(), "INSERT INTO CADPRO (PROCOD, PRONOME, PROREF) VALUES (999, 'SEM PRECO', 'X');"
                                          "UPDATE CADPRO SET INATIVO = 'S' WHERE PROCOD = 999;");

    // Into a sale that already had an item: the item stays, here and saved.
    std::unique_ptr<TVenda> v = bll->NovaVenda(2);
    Adiciona(*v, 2, 1);
    bll->Save(v.get());
    const int nvenda = v->NVENDA;
    // Kept for comparison: taking the added items out again must also bring the total back, not
    // just the list.
    const double total = v->VALTOTAL;
    const std::string msg = MessageOf([&] { bll->BuscarVendaRapida(1, v); });
    EXPECT_EQ(msg, "Produto Inativo");
    ASSERT_TRUE(v);
    EXPECT_EQ(Itens(*v), "2x1;");
    EXPECT_DOUBLE_EQ(v->VALTOTAL, total);
    EXPECT_EQ(v->C2_CUPNUM, 0);
    EXPECT_EQ(ItensLocais(nvenda), 1);
    // Still 'P', so the quick sale stays available; the second half of the test relies on this to
    // fetch the same one again.
    EXPECT_EQ(Linhas(db.BackOffice(), "select CUPSTATUS from CUPRES"), "P;|");

    // Into no sale: the sale it opened is gone.
    std::unique_ptr<TVenda> nova;
    EXPECT_EQ(MessageOf([&] { bll->BuscarVendaRapida(1, nova); }), msg);
    EXPECT_FALSE(nova);
    // The one remaining sale is the one from the first half; the sale opened for this failed fetch
    // has no row left.
    EXPECT_EQ(Conta(db.Local(), "select count(*) from VEND"), 1);
    EXPECT_EQ(Linhas(db.BackOffice(), "select CUPSTATUS from CUPRES"), "P;|");
}

TEST_F(PedidoTest, TwoTerminalsFetchingOneQuickSale)
{
    VendaRapida(70, 1, 0);
    TTestDatabases::Exec(db.BackOffice(), "DELETE FROM CUPPRO WHERE PROCOD = 999;");
    std::unique_ptr<TDBConnection> retaguardaB = db.NewConnection(TTestDatabases::dbBackOffice);
    std::unique_ptr<TDBConnection> localB = db.NewConnection(TTestDatabases::dbLocal);
    TBLLVenda bllB(localB.get(), retaguardaB.get());

    std::unique_ptr<TVenda> va;
    // A finishes before B starts, so this checks the committed state and not a lock wait: B sees a
    // consumed quick sale and gets the ordinary "not found" message.
    bll->BuscarVendaRapida(1, va);
    std::unique_ptr<TVenda> vb = bllB.NovaVenda(2);
    EXPECT_EQ(MessageOf([&] { bllB.BuscarVendaRapida(1, vb); }), "Venda 1 não localizada");
    // B's sale was open before the fetch, so it survives, still empty, and the back office keeps
    // A's sale number.
    ASSERT_TRUE(vb);
    EXPECT_EQ(vb->Itens.Count(), 0);
    EXPECT_EQ(Linhas(db.BackOffice(), "select T9_NVENDA from CUPRES"), std::to_string(va->NVENDA) + ";|");
}

TEST_F(PedidoTest, ASaleWrittenAsQuickSalesGetsTheDaysNextNumbers)
{
    std::unique_ptr<TVenda> v = bll->NovaVenda(2);
    Adiciona(*v, 1, 2);
    Adiciona(*v, 3, 1);
    Adiciona(*v, 2, 0.5);
    bll->Save(v.get());
    // Cancels the second item, product 3, after the sale was saved. The quick sale should then
    // hold products 1 and 2 only.
    bll->CancelarItem(2, v.get());
    // Set after the save, so the "RUA B" expected below has to come from the sale object handed to
    // GerarVendaRapida, not from the row saved earlier.
    v->ENTREGA_LOGRADOURO = "RUA B";

    // Yesterday's numbers do not count; a second terminal draws after the first.
    TTestDatabases::Exec(db.BackOffice(), "INSERT INTO CUPRES (CUPNUM, CUPDATA, CUPSTATUS, CUPNUMDIA, NRCOMANDA)"
                                          " VALUES (900, current_date - 1, 'P', 7, 7);");
    // The draw gives 1 and not 8, since the number 7 belongs to yesterday. The same sale can be
    // written again, and from the second terminal it gets 2.
    EXPECT_EQ(bll->GerarVendaRapida(v.get()), 1);
    std::unique_ptr<TDBConnection> retaguardaB = db.NewConnection(TTestDatabases::dbBackOffice);
    TBLLVenda bllB(&db.Local(), retaguardaB.get());
    EXPECT_EQ(bllB.GerarVendaRapida(v.get()), 2);

    EXPECT_EQ(Linhas(db.BackOffice(), "select CUPNUMDIA, NRCOMANDA, CUPSTATUS, CLICOD, VENCOD, QTITENS, ENDERECO_ENT,"
                                      " T9_INC_USUARIO from CUPRES where CUPDATA = current_date order by CUPNUMDIA"),
              "1;1;P;2;3;2;RUA B;ANA;|2;2;P;2;3;2;RUA B;ANA;|");
    // One line fewer than the sale's items: the cancelled one is left out.
    EXPECT_EQ(Linhas(db.BackOffice(), "select b.SEQ, b.PROCOD, b.NRCOMANDA from CUPPRO b join CUPRES a on a.CUPNUM ="
                                      " b.CUPNUM where a.CUPNUMDIA = 1 and a.CUPDATA = current_date order by b.SEQ"),
              "1;1;1;|3;2;1;|");
    EXPECT_TRUE(bll->ExisteCupNumDia(2));

    // Fetched back, then released by a cancellation and restored.
    std::unique_ptr<TVenda> w;
    bll->BuscarVendaRapida(1, w);
    EXPECT_EQ(Itens(*w), "1x2;2x0,5;");
    // Number 1 is refused because it was fetched, number 2 because it is still waiting in 'P'.
    // Number 7 exists only yesterday, so it is reported as not found today.
    EXPECT_EQ(MessageOf([&] { bll->Validar_RestaurarComanda(1); }), "Comanda não disponível para restauração");
    EXPECT_EQ(MessageOf([&] { bll->Validar_RestaurarComanda(2); }), "Comanda não disponível para restauração");
    EXPECT_EQ(MessageOf([&] { bll->RestaurarComanda(7); }), "Comanda não localizada na data de hoje");
    // Only the cancelled state '*' can be restored. The validation returns the CUPNUM key, which
    // is used below to find the row, and the restore sets it back to 'P'.
    TTestDatabases::Exec(db.BackOffice(),
                         "update CUPRES set CUPSTATUS = '*' where CUPNUMDIA = 1 and CUPDATA = current_date;");
    const int cupnum = bll->Validar_RestaurarComanda(1);
    bll->RestaurarComanda(1);
    EXPECT_EQ(Linhas(db.BackOffice(), "select CUPSTATUS from CUPRES where CUPNUM = " + std::to_string(cupnum)), "P;|");
    // The refused calls above must not leave a transaction open on the shared back-office
    // connection.
    EXPECT_EQ(db.BackOffice().TransactionCount(), 0);
}

TEST_F(PedidoTest, ATerminalDrawingWhileAnotherIsMidDrawWaitsAndTakesTheNextNumber)
{
    std::unique_ptr<TVenda> v = bll->NovaVenda(2);
    Adiciona(*v, 1, 1);
    bll->Save(v.get());
    // Number 1 must exist before B starts, because B locks the day's newest row and an empty day
    // would offer none.
    ASSERT_EQ(bll->GerarVendaRapida(v.get()), 1);

    // Terminal B is in the middle of its draw: it holds the day's newest
    // quick sale and has written number 2, not yet committed.
    std::unique_ptr<TDBConnection> retaguardaB = db.NewConnection(TTestDatabases::dbBackOffice);
    const int idB = retaguardaB->StarTransaction();
    // The lock on the newest row is what makes A wait. B's new row 2 is uncommitted and so not
    // visible to A; without the lock A would see only number 1 and draw 2 as well.
    TTestDatabases::Exec(*retaguardaB, "select first 1 CUPNUM from CUPRES where CUPDATA = current_date"
                                       " order by CUPNUMDIA desc with lock;");
    TTestDatabases::Exec(*retaguardaB, "INSERT INTO CUPRES (CUPNUM, CUPDATA, CUPSTATUS, CUPNUMDIA, NRCOMANDA)"
                                       " VALUES (500, current_date, 'P', 2, 2);");
    // The commit has to come from another thread because this one is blocked in the draw below.
    // The pause lets A reach the lock first, and it must stay shorter than the time A is prepared
    // to wait.
    std::thread terminalB([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
        retaguardaB->Commit(idB);
    });
    const int numero = bll->GerarVendaRapida(v.get());
    // Joined before the checks, so that B's commit is finished and its connection is no longer in
    // use by the thread.
    terminalB.join();
    // After the wait A must look again for the newest number: 2 is now committed, so it takes 3.
    // Going on with what it read before the wait would repeat number 2.
    EXPECT_EQ(numero, 3);
    EXPECT_EQ(Linhas(db.BackOffice(), "select CUPNUMDIA from CUPRES where CUPDATA = current_date order by 1"),
              "1;|2;|3;|");
}

}  // namespace
