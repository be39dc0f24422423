// What a card payment, a card proxy made (at start-up, by the cancellation
// screen), the card charges a cancellation undoes and the look-ups beside
// them read of the sale tables stays the
// same while the terminal's history grows: its database is never purged,
// and a busy terminal takes 900 card payments a day. The statements are
// first run on a terminal with no history, where the connection prepares
// and keeps them, and then again, still kept, after 3 000 old sales arrived.

#include "sale/uConclusaoVenda.h"

#include "tests/devices/tef/uTEFProxyFixture.h"
#include "tests/support/core/uVendasAntigas.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

class TEFLeiturasHistorico : public TTEFProxyTest {
protected:
    std::unique_ptr<TTEFProxy> proxy;
    int aberta = 0;

    void SetUp() override
    {
        TTEFProxyTest::SetUp();
        proxy = NovoProxy();
        // A sale left open with an approved and confirmed card payment: the
        // pending sale with card transactions.
        auto v = NovaVenda();
        TPagamento* p = PagamentoCartao(*v, 20);
        proxy->AdicionaPagamento(v.get(), p);
        ASSERT_TRUE(proxy->ConfirmaPagamentos(v.get()));
        aberta = v->NVENDA;
    }
    void TearDown() override
    {
        proxy.reset();
        TTEFProxyTest::TearDown();
    }

    // Records the engine read of the sale tables while f ran. The tables
    // are read whole first, out of the figure: the engine then collects the
    // versions that earlier updates left (a status index still points at a
    // sale's old status until they go), so that no figure carries another
    // one's leftovers.
    int64_t Leituras(const std::function<void()>& f)
    {
        for (const char* t : {"VEND", "VENTP", "VENTEF"})
            TTestDatabases::Valor(db.Local(), std::string("select count(*) from ") + t);
        auto lidas = [&] {
            int64_t n = 0;
            for (const char* t : {"VEND", "VENTP", "VENTEF"}) n += TTestDatabases::LinhasLidas(db.Local(), t);
            return n;
        };
        const int64_t antes = lidas();
        f();
        return lidas() - antes;
    }

    // A sale paid by card, its transaction confirmed and the sale posted
    // afterwards (out of what is measured), as a finished sale of the day.
    void VendaComCartao(bool& pMedir, int64_t& pLidas)
    {
        auto v = NovaVenda();
        TPagamento* p = PagamentoCartao(*v, v->VALTOTAL);
        pLidas = Leituras([&] { proxy->AdicionaPagamento(v.get(), p); });
        pMedir = v->Pagamentos.Count() == 1 && bllTef->PagamentosPendentes().Count() == 1;
        proxy->ConfirmaPagamentos(v.get());
        TTestDatabases::Exec(db.Local(),
                             "UPDATE VEND SET STCOD = 90, SITREG = 'V', STATUS_ENVIADO = 1 WHERE NVENDA = " +
                                 std::to_string(v->NVENDA) + ";");
    }
};

TEST_F(TEFLeiturasHistorico, CardPaymentsProxiesAndTheirLookUpsReadTheSameRowsWithThousandsOfOldCardSales)
{
    struct TCaso {
        const char* nome;
        std::function<int64_t()> medir;
    };
    const std::vector<TCaso> casos{
        {"a card payment",
         [&] {
             bool aprovada = false;
             int64_t lidas = 0;
             VendaComCartao(aprovada, lidas);
             EXPECT_TRUE(aprovada);
             return lidas;
         }},
        {"a card proxy made", [&] { return Leituras([&] { NovoProxy(); }); }},
        {"the pending sale with card transactions",
         [&] { return Leituras([&] { EXPECT_EQ(bll->NVenda_Pendente_Com_TEF(), aberta); }); }},
        {"the card transactions not confirmed",
         [&] { return Leituras([&] { EXPECT_EQ(bllTef->PagamentosPendentes().Count(), 0); }); }},
        {"the sales left to post", [&] { return Leituras([&] { bll->EnviarVendasPendentes(); }); }},
        // What a cancellation's card step looks up: the sale's charges.
        {"the card charges of a sale being cancelled",
         [&] { return Leituras([&] { EXPECT_EQ(CartoesCobradosDaVenda(&db.Local(), aberta).size(), 1u); }); }},
    };
    // Each runs once on the terminal without history, where its statements
    // are prepared and kept; the second run is the figure.
    std::vector<int64_t> semHistorico;
    for (const TCaso& c : casos) {
        c.medir();
        semHistorico.push_back(c.medir());
    }
    SemearHistoricoDeCartao(db.Local(), 100000, 3000);
    for (size_t i = 0; i < casos.size(); ++i) {
        SCOPED_TRACE(casos[i].nome);
        EXPECT_EQ(casos[i].medir(), semHistorico[i]);
    }
}

// The payments a card proxy removes are those of sales still open that
// never got their card transaction; a sale issued with such a payment (left
// so by a terminal that had no card program configured at the time) keeps
// it: it is on the sale's fiscal document.
TEST_F(TEFLeiturasHistorico, APaymentWithoutCardTransactionIsRemovedOnlyFromASaleStillOpen)
{
    auto aberta2 = NovaVenda();
    TPagamento* semTransacao = PagamentoCartao(*aberta2, 10);
    semTransacao->S6_Aciona_TEF = true;
    bll->Save(aberta2.get());
    auto emitida = NovaVenda();
    TPagamento* daEmitida = PagamentoCartao(*emitida, emitida->VALTOTAL);
    daEmitida->S6_Aciona_TEF = true;
    bll->Save(emitida.get());
    bll->MudarStatus(emitida.get(), StatusVenda::Emitida);

    NovoProxy();
    EXPECT_EQ(Conta("SELECT COUNT(*) FROM VENTP WHERE NVENDA = " + std::to_string(aberta2->NVENDA)), 0);
    EXPECT_EQ(Conta("SELECT COUNT(*) FROM VENTP WHERE VENTP_ID = " + std::to_string(daEmitida->VenTP_ID)), 1);
    EXPECT_NEAR(bll->LoadVenda(emitida->NVENDA)->TOTRECEBIDO, emitida->VALTOTAL, 1e-9);
}

}  // namespace
