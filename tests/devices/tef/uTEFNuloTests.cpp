// The two clients that never reach a card program, through the proxy: every
// card payment is refused and removed, nothing is confirmed, undone or
// printed, and a cancellation is never taken as done.

#include "devices/tef/uTEFClientSiTefDedicado.h"
#include "devices/tef/uTEFNulo.h"

#include "tests/devices/tef/uTEFProxyFixture.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

class TEFNulo : public TTEFProxyTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        TTEFProxyTest::SetUp();
        if (GetParam()) TEF = std::make_shared<TTEFClientSiTefDedicado>();
        else
            TEF = std::make_shared<TTEFNulo>();
    }
};

TEST_P(TEFNulo, RefusesEveryCardPaymentAndCancelsNothing)
{
    auto v = NovaVenda();
    TPagamento* p = PagamentoCartao(*v, 51.80);
    auto proxy = NovoProxy();
    proxy->AdicionaPagamento(v.get(), p);
    EXPECT_EQ(v->Pagamentos.Count(), 0);
    EXPECT_EQ(Conta("SELECT COUNT(*) FROM VENTEF"), 0);

    // A transaction recorded under another client before the terminal was
    // switched: confirming, undoing and printing do nothing at the card
    // program, and its cancellation is reported as not done.
    TPagamento* outro = PagamentoCartao(*v, 10);
    TVenTef t;
    t.W1_VENTP_ID = outro->VenTP_ID;
    t.W1_NSU = "123";
    t.W1_VALOR_TOTAL = 10;
    t.W1_AI_ID = stfDocumentoFiscalEmitido;
    bllTef->Save(&t);
    proxy->ConfirmaPagamentos(v.get());
    EXPECT_TRUE(proxy->ImprimirComprovantes(v.get(), nullptr));
    EXPECT_EQ(Historico(outro->VenTP_ID), "20 50 60 30");
    EXPECT_EQ(MessageOf([&] { proxy->CancelarPagamentos(v.get(), nullptr); }),
              "Pagamentos TEF não cancelados:\rNSU 123 de R$ 10,00: não cancelada pelo TEF");
    auto lido = Registro(outro);
    EXPECT_EQ(lido->W1_AI_ID, stfCancelamentoSolicitado);
    EXPECT_FALSE(lido->W1_CANCELADO);
    proxy->FuncoesAdm(nullptr);
    EXPECT_TRUE(sim->Requisicoes().empty()) << "no request ever reaches a card program";
}

INSTANTIATE_TEST_SUITE_P(Clientes, TEFNulo, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "SiTefDedicado" : "Nulo"); });

}  // namespace
