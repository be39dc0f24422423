// The start-up settlement over the real journal, the SAT simulator and the
// databases: sales a stop left after the device signed are brought where
// the road would have taken them (finished, documents stored locally and in
// the month's archive, store credit debited, device cancellations applied,
// posted), each once however often the settlement runs; what it cannot do
// stays as it was and is told once.

#include "platform/uFiles.h"

#include "shell/uVariaveisGlobais.h"

#include "sale/uBLLVendaArquivo.h"
#include "sale/uDMTBs.h"
#include "sale/uLiquidacaoVendas.h"
#include "sale/uModelCaixaPDV.h"
#include "sale/uModelVenda.h"

#include "sat/uEstradaFiscalSat.h"

#include "screens/sale/uControllerPagamento.h"

#include "tests/screens/uRecuperarVendaRoteiro.h"
#include "tests/screens/uVendasListasFixture.h"
#include "tests/support/core/uSatMudo.h"

#include <gtest/gtest.h>

namespace {

class LiquidacaoVendas : public TVendasListasTest {
protected:
    void SetUp() override
    {
        TVendasListasTest::SetUp();
        if (IsSkipped()) return;
        // The credit wallet (9) is read from the wallet cache; customer 1
        // holds store credit.
        TTestDatabases::Exec(db.BackOffice(), "UPDATE PARAMETRO SET M6_VALOR = '1' WHERE M6_ID = 55;"
                                              "UPDATE CADCLI SET CLICREDITO = 40 WHERE CLICOD = 1;");
        DMTBs = nullptr;
        tbs = std::make_unique<TDMTBs>(&db.BackOffice());
        tbs->DataModuleCreate();
        DMTBs = tbs.get();
    }

    // The settlement as the start-up runs it; its notices.
    std::vector<std::string> Liquidar()
    {
        TLiquidacaoVendas l(&db.Local(), &db.BackOffice(), ServicosConclusaoDoPrograma(),
                            [](TBLLVenda& b, TSatProxy* p) { return EstradaFiscalDoTerminal(b, p); });
        l.Executar();
        return l.Avisos();
    }
    // A sale of two items issued on the device and held at 25 (the reply
    // only in the journal), paid in cash, or partly with store credit.
    std::unique_ptr<TVenda> Assinada(double credito = 0)
    {
        auto v = Venda({1, 8});
        if (credito > 0) {
            bll->MudarStatus(v.get(), StatusVenda::EmPagamento);
            bll->AdicionaPagamento(v.get(), 9, credito);
        }
        EmitirSemFinalizar(*bll, *v);
        return v;
    }
    int Local(const std::string& sql) { return TTestDatabases::Valor(db.Local(), sql).AsInteger(); }
    int Da(const std::string& sql, int n) { return Local(sql + std::to_string(n)); }
    std::string Estado(int n)
    {
        return Linhas(db.Local(), "select STCOD, SITREG, COALESCE(STATUS_ENVIADO, 0) from VEND where NVENDA = " +
                                      std::to_string(n));
    }
    int Arquivos(int n) { return Da("select count(*) from VEND_ARQUIVOS where NVENDA = ", n); }
    int Devidas(int n) { return Da("select count(*) from VEND_CONCLUSAO where NVENDA = ", n); }
    int Movimentos(int n) { return Da("select count(*) from CAIXA_MOVIMENTO where S2_DESCRICAO containing ", n); }
    int Envios(int n) { return Da("select count(*) from SATLOG where FUNCAO = 'EnviarDadosVenda' and NVENDA = ", n); }
    int NoArquivoMensal(const TVenda& v)
    {
        std::unique_ptr<TDBConnection> conn = TBLLVendaArquivo::GetConnectionArquivos(v.DTVENDA);
        const int n = TTestDatabases::Valor(
                          *conn, "select count(*) from VEND_ARQUIVOS where NVENDA = " + std::to_string(v.NVENDA))
                          .AsInteger();
        conn->Close();
        return n;
    }
    int Debitos(int n)
    {
        return TTestDatabases::Valor(db.BackOffice(), "SELECT COUNT(*) FROM CLI_CREDITO_MOVIM WHERE DV_TIPO = 'D'"
                                                      " AND DV_DESCRICAO = 'Venda " +
                                                          std::to_string(n) + " cx 3'")
            .AsInteger();
    }
    double Saldo()
    {
        return TTestDatabases::Valor(db.BackOffice(), "SELECT CLICREDITO FROM CADCLI WHERE CLICOD = 1").AsDouble();
    }
    static bool Contem(const std::vector<std::string>& avisos, const std::string& parte)
    {
        for (const std::string& a : avisos)
            if (a.find(parte) != std::string::npos) return true;
        return false;
    }
};

// A sale finished after the device signed and stopped before its
// documents (posted meanwhile by the pending-sales job, or not): the
// settlement stores its XML and PDF once, locally, in their folder and in
// the month's archive, and forgets the step; run again it does nothing.
TEST_F(LiquidacaoVendas, AFinishedSaleGetsItsMissingDocumentsOnceAndTheMonthsArchiveToo)
{
    for (const bool postada : {false, true}) {
        SCOPED_TRACE(postada ? "posted before its documents" : "not posted yet");
        auto v = Assinada();
        FinalizarSemConcluir(*bll, *v);
        const int n = v->NVENDA;
        if (postada) bll->EnviaVendaZIRADodu(v.get());
        ASSERT_EQ(Arquivos(n), 0);
        ASSERT_EQ(Devidas(n), 1);
        if (postada) {
            ASSERT_EQ(NoArquivoMensal(*v), 0);
        }

        EXPECT_EQ(Liquidar(), std::vector<std::string>{});
        EXPECT_EQ(Arquivos(n), 2);
        EXPECT_EQ(Da("select count(*) from VEND_ARQUIVOS where TIPCOD = 1 and NVENDA = ", n), 1);
        EXPECT_EQ(Devidas(n), 0);
        EXPECT_EQ(Estado(n), "90;V;1;|");
        EXPECT_EQ(NoArquivoMensal(*v), 2);
        EXPECT_TRUE(FileExists(TBLLVendaArquivo::PastaArquivo(*Relida(*v), XML_Cfe_Normal) +
                               TBLLVendaArquivo::NomeArquivo(*Relida(*v), XML_Cfe_Normal, "")));
        EXPECT_EQ(Envios(n), 1) << "never sent again";

        EXPECT_EQ(Liquidar(), std::vector<std::string>{});
        EXPECT_EQ(Arquivos(n), 2);
        EXPECT_EQ(NoArquivoMensal(*v), 2);
        EXPECT_EQ(Movimentos(n), 1);
    }
}

// A store that fails (here the report module is missing, as a missing
// template would make it fail) keeps the step: the XML is stored, the PDF
// is told to the cashier, and the next start stores it.
TEST_F(LiquidacaoVendas, AStoreThatFailsKeepsTheStepForTheNextStart)
{
    auto v = Assinada();
    FinalizarSemConcluir(*bll, *v);
    const int n = v->NVENDA;
    DMFastReport.reset();
    const std::vector<std::string> avisos = Liquidar();
    EXPECT_TRUE(Contem(avisos, "Erro ao gravar arquivo pdf")) << ::testing::PrintToString(avisos);
    EXPECT_TRUE(Contem(avisos, "A venda " + std::to_string(n) + " ainda tem etapas por concluir"));
    EXPECT_EQ(Arquivos(n), 1);
    EXPECT_EQ(Devidas(n), 1);

    DMFastReport = relatorios;
    EXPECT_EQ(Liquidar(), std::vector<std::string>{});
    EXPECT_EQ(Arquivos(n), 2);
    EXPECT_EQ(Devidas(n), 0);
}

// Store credit of a sale finished and stopped before its debit is debited
// once: also when an earlier run wrote the debit and stopped before it
// forgot the step.
TEST_F(LiquidacaoVendas, TheStoreCreditOfAnIssuedSaleIsDebitedOnce)
{
    for (const bool jaDebitado : {false, true}) {
        SCOPED_TRACE(jaDebitado ? "debited before the stop" : "not debited");
        TTestDatabases::Exec(db.BackOffice(), "UPDATE CADCLI SET CLICREDITO = 40 WHERE CLICOD = 1;");
        auto v = Assinada(15);
        FinalizarSemConcluir(*bll, *v);
        const int n = v->NVENDA;
        ASSERT_EQ(Da("select count(*) from VEND_CONCLUSAO where ETAPA = 'CREDITO' and NVENDA = ", n), 1);
        if (jaDebitado)
            TTestDatabases::Exec(db.BackOffice(),
                                 "INSERT INTO CLI_CREDITO_MOVIM (DV_ID, DV_CLICOD, DV_TIPO, DV_VALOR, DV_DESCRICAO,"
                                 " DV_DATA) VALUES (900000 + " +
                                     std::to_string(n) + ", 1, 'D', 15, 'Venda " + std::to_string(n) +
                                     " cx 3', CURRENT_DATE);"
                                     "UPDATE CADCLI SET CLICREDITO = 25 WHERE CLICOD = 1;");
        Liquidar();
        Liquidar();
        EXPECT_EQ(Debitos(n), 1);
        EXPECT_NEAR(Saldo(), 25, 0.001);
        EXPECT_EQ(Devidas(n), 0);
    }
}

// The credit wallet is what the payment screen knew when it took the
// payments: the finishing records the debit owed without reading it again.
// A settlement that cannot read the wallet (here the parameter holds no
// number; the harness kills the back office's server for the same road)
// keeps the debit owed and says why, until a start that reads it debits
// once.
TEST_F(LiquidacaoVendas, AnOwedDebitWaitsWithItsReasonWhileTheCreditWalletCannotBeRead)
{
    auto v = Assinada(15);
    const int n = v->NVENDA;
    TTestDatabases::Exec(db.BackOffice(), "UPDATE PARAMETRO SET M6_VALOR = 'nove' WHERE M6_ID = 307;");
    // As the payment screen finishes the sale it issued.
    {
        TEstradaFiscalSat estrada(*bll);
        const int t = db.Local().StarTransaction();
        ASSERT_TRUE(estrada.Emissao(*v, true));
        bll->FinalizarVenda(v.get(), 9);
        db.Local().Commit(t);
    }
    ASSERT_EQ(Da("select count(*) from VEND_CONCLUSAO where ETAPA = 'CREDITO' and NVENDA = ", n), 1);

    for (int inicio = 0; inicio < 2; ++inicio) {
        const std::vector<std::string> avisos = Liquidar();
        EXPECT_TRUE(Contem(avisos, "Não foi possível ler a carteira de crédito do cliente (parâmetro 307)"))
            << ::testing::PrintToString(avisos);
        EXPECT_EQ(Debitos(n), 0);
        EXPECT_EQ(Da("select count(*) from VEND_CONCLUSAO where ETAPA = 'CREDITO' and NVENDA = ", n), 1);
    }

    TTestDatabases::Exec(db.BackOffice(), "UPDATE PARAMETRO SET M6_VALOR = '9' WHERE M6_ID = 307;");
    EXPECT_EQ(Liquidar(), std::vector<std::string>{});
    Liquidar();
    EXPECT_EQ(Debitos(n), 1);
    EXPECT_NEAR(Saldo(), 25, 0.001);
    EXPECT_EQ(Devidas(n), 0);
}

// A signed sale left pending is not finished while the credit wallet
// cannot be read (finished without it, its credit payment would never be
// debited): it stays pending, the cashier is told why, and the start that
// reads the wallet finishes it and debits once.
TEST_F(LiquidacaoVendas, APendingSignedSaleWaitsWhileTheCreditWalletCannotBeRead)
{
    auto v = Assinada(15);
    const int n = v->NVENDA;
    TTestDatabases::Exec(db.BackOffice(), "UPDATE PARAMETRO SET M6_VALOR = 'nove' WHERE M6_ID = 307;");
    const std::vector<std::string> avisos = Liquidar();
    EXPECT_TRUE(Contem(avisos, "A finalização da venda " + std::to_string(n) +
                                   " não foi possível: Não foi possível ler a carteira de crédito do cliente "
                                   "(parâmetro 307)"))
        << ::testing::PrintToString(avisos);
    EXPECT_EQ(Estado(n), "25;P;0;|");
    EXPECT_EQ(Movimentos(n), 0);
    EXPECT_EQ(Devidas(n), 0);

    TTestDatabases::Exec(db.BackOffice(), "UPDATE PARAMETRO SET M6_VALOR = '9' WHERE M6_ID = 307;");
    Liquidar();
    EXPECT_EQ(Estado(n), "90;V;1;|");
    EXPECT_EQ(Debitos(n), 1);
    EXPECT_NEAR(Saldo(), 25, 0.001);
    EXPECT_EQ(Devidas(n), 0);
}

// The balance check belongs to the payment screen, where it passed: a debit
// owed since is written when the customer spent the balance meanwhile (at
// another terminal), the balance goes below zero and the cashier is told
// once; no step is left, and a later start does nothing more.
TEST_F(LiquidacaoVendas, AnOwedDebitIsWrittenWhenTheBalanceWasSpentMeanwhileAndToldOnce)
{
    auto v = Assinada(15);
    FinalizarSemConcluir(*bll, *v);
    const int n = v->NVENDA;
    TTestDatabases::Exec(db.BackOffice(), "UPDATE CADCLI SET CLICREDITO = 5 WHERE CLICOD = 1;");

    const std::vector<std::string> avisos = Liquidar();
    int negativos = 0;
    for (const std::string& a : avisos)
        if (a.find("o saldo do cliente ficou negativo") != std::string::npos) ++negativos;
    EXPECT_EQ(negativos, 1) << ::testing::PrintToString(avisos);
    EXPECT_TRUE(Contem(avisos, "A venda " + std::to_string(n) + " teve o crédito do cliente 1 debitado"));
    EXPECT_TRUE(Contem(avisos, "(R$ -10,00)"));
    EXPECT_EQ(Debitos(n), 1);
    EXPECT_NEAR(Saldo(), -10, 0.001);
    EXPECT_EQ(Devidas(n), 0);

    EXPECT_EQ(Liquidar(), std::vector<std::string>{});
    EXPECT_EQ(Debitos(n), 1);
    EXPECT_NEAR(Saldo(), -10, 0.001);
}

// A sale the device signed whose finishing never committed (held, or
// stopped right after the send) is finished without a new send: its
// movement once, its documents, its credit, the posting, and the cashier is
// told that its receipt was not printed.
TEST_F(LiquidacaoVendas, ASignedSaleLeftPendingIsFinishedOnceWithoutANewSend)
{
    auto v = Assinada(10);
    const int n = v->NVENDA;
    ASSERT_EQ(Estado(n), "25;P;0;|");
    const std::vector<std::string> avisos = Liquidar();
    EXPECT_EQ(avisos, std::vector<std::string>{"A venda " + std::to_string(n) +
                                               " foi emitida no equipamento fiscal antes da interrupção: foi "
                                               "finalizada sem novo envio (o extrato não foi impresso)."});
    EXPECT_EQ(Estado(n), "90;V;1;|");
    EXPECT_EQ(Envios(n), 1);
    EXPECT_EQ(Movimentos(n), 2) << "credit and cash";
    EXPECT_EQ(Arquivos(n), 2);
    EXPECT_EQ(Debitos(n), 1);
    EXPECT_NEAR(Saldo(), 30, 0.001);
    EXPECT_EQ(Impresso(), "") << "nothing printed at start-up";

    EXPECT_EQ(Liquidar(), std::vector<std::string>{});
    EXPECT_EQ(Movimentos(n), 2);
    EXPECT_EQ(Debitos(n), 1);
    EXPECT_EQ(Arquivos(n), 2);
}

// A finished, posted sale the device cancelled before the program stopped
// (the cancellation only in the journal) is recorded as cancelled once:
// record state, the reversing movements, the credit given back, its
// documents, the posting of the cancellation.
TEST_F(LiquidacaoVendas, ACancellationTheDeviceMadeReachesItsSaleOnce)
{
    auto v = Assinada(10);
    FinalizarSemConcluir(*bll, *v);
    const int n = v->NVENDA;
    Liquidar();
    ASSERT_EQ(Estado(n), "90;V;1;|");
    ASSERT_NEAR(Saldo(), 30, 0.001);
    auto relida = Relida(*v);
    CancelarSemRegistrar(*bll, *relida);

    const std::vector<std::string> avisos = Liquidar();
    EXPECT_EQ(avisos, std::vector<std::string>{"A venda " + std::to_string(n) +
                                               " foi cancelada no equipamento fiscal antes da interrupção: foi "
                                               "registrada como cancelada."});
    EXPECT_EQ(Linhas(db.Local(), "select STCOD, SITREG from VEND where NVENDA = " + std::to_string(n)), "90;*;|");
    EXPECT_EQ(Linhas(db.Destination(), "select SITREG from VEND where NVENDA = " + std::to_string(n)), "*;|");
    EXPECT_EQ(Movimentos(n), 4) << "two payments and their reversals";
    EXPECT_NEAR(Saldo(), 40, 0.001);
    EXPECT_EQ(Arquivos(n), 4);
    EXPECT_EQ(Devidas(n), 0);
    EXPECT_EQ(Da("select count(*) from SATLOG where FUNCAO = 'CancelarUltimaVenda' and NVENDA = ", n), 1);

    EXPECT_EQ(Liquidar(), std::vector<std::string>{});
    EXPECT_EQ(Movimentos(n), 4);
    EXPECT_NEAR(Saldo(), 40, 0.001);
}

// A held sale the device issued and then cancelled: the finishing and the
// cancellation are one transaction. When its commit fails the sale stays as
// it was, pending, neither finished nor posted as a valid sale; the next
// start records both.
TEST_F(LiquidacaoVendas, AnIssuedAndCancelledSaleWhoseCommitFailsStaysPendingAsItWas)
{
    auto v = Assinada();
    CancelarSemRegistrar(*bll, *v);
    const int n = v->NVENDA;
    TTestDatabases::Exec(db.Local(),
                         "CREATE EXCEPTION E_RECUSA_COMMIT 'gravação recusada no commit';\n"
                         "SET TERM ^ ;\n"
                         "CREATE TRIGGER RECUSA_COMMIT ON TRANSACTION COMMIT AS\n"
                         "BEGIN IF (EXISTS(SELECT 1 FROM VEND WHERE STCOD = 60)) THEN EXCEPTION E_RECUSA_COMMIT; END^\n"
                         "SET TERM ; ^\n");
    const std::vector<std::string> avisos = Liquidar();
    EXPECT_TRUE(Contem(avisos, "gravação recusada no commit")) << ::testing::PrintToString(avisos);
    EXPECT_EQ(Estado(n), "25;P;0;|");
    EXPECT_EQ(Movimentos(n), 0);
    EXPECT_EQ(Linhas(db.Destination(), "select count(*) from VEND where NVENDA = " + std::to_string(n)), "0;|");

    TTestDatabases::Exec(db.Local(), "DROP TRIGGER RECUSA_COMMIT;\nDROP EXCEPTION E_RECUSA_COMMIT;");
    Liquidar();
    EXPECT_EQ(Linhas(db.Local(), "select STCOD, SITREG from VEND where NVENDA = " + std::to_string(n)), "90;*;|");
    EXPECT_EQ(Movimentos(n), 2) << "the sale's movement and its reversal";
    EXPECT_EQ(Arquivos(n), 4);
    EXPECT_EQ(Envios(n), 1);
}

// What the settlement cannot settle stays as it is, told once, and the rest
// goes on: a send whose reply was lost while the device does not answer, a
// journalled reply that does not read, a refund the back office refuses.
TEST_F(LiquidacaoVendas, WhatCannotBeSettledStaysAsItWasAndIsTold)
{
    // Settled normally alongside the others.
    auto boa = Assinada();
    // Its reply does not read.
    auto ilegivel = Assinada();
    TTestDatabases::Exec(db.Local(), "UPDATE SATLOG SET RESPOSTA = '123|06000|0000|Emitido com sucesso|||nao-base64|'"
                                     " WHERE FUNCAO = 'EnviarDadosVenda' AND NVENDA = " +
                                         std::to_string(ilegivel->NVENDA) + ";");
    // A send without reply, and a device that answers nothing.
    auto semResposta = Assinada();
    TTestDatabases::Exec(db.Local(),
                         "UPDATE SATLOG SET RESPOSTA = NULL WHERE FUNCAO = 'EnviarDadosVenda' AND NVENDA = " +
                             std::to_string(semResposta->NVENDA) + ";");
    // A cancelled sale owing a refund the back office refuses.
    auto cancelada = VendaNoStatus({1}, StatusVenda::Cancelada, "*");
    TTestDatabases::Exec(db.Local(), "INSERT INTO VEND_ESTORNO (NVENDA, ITEM, NCAIXA, TIPO, CLICOD, VALOR, DESCRICAO)"
                                     " VALUES (" +
                                         std::to_string(cancelada->NVENDA) + ", 1, 3, 'C', 1, 5, 'estorno');");
    TTestDatabases::Exec(db.BackOffice(), "CREATE EXCEPTION E_RECUSA 'retaguarda recusou';\n"
                                          "SET TERM ^ ;\n"
                                          "CREATE TRIGGER RECUSA FOR CLI_CREDITO_MOVIM BEFORE INSERT AS\n"
                                          "BEGIN EXCEPTION E_RECUSA; END^\n"
                                          "SET TERM ; ^\n");
    const auto mudo = sat;
    sat = std::make_shared<TSatMudo>();

    const std::vector<std::string> avisos = Liquidar();
    sat = mudo;
    EXPECT_EQ(Estado(ilegivel->NVENDA), "25;P;0;|");
    EXPECT_EQ(Estado(semResposta->NVENDA), "25;P;0;|");
    EXPECT_EQ(Movimentos(ilegivel->NVENDA), 0);
    EXPECT_TRUE(Contem(avisos, "A finalização da venda " + std::to_string(ilegivel->NVENDA) + " não foi possível"))
        << ::testing::PrintToString(avisos);
    EXPECT_TRUE(Contem(avisos, "A venda " + std::to_string(semResposta->NVENDA) + " fica pendente"))
        << ::testing::PrintToString(avisos);
    EXPECT_EQ(Estado(boa->NVENDA), "90;V;1;|") << "the device is not needed for a journalled reply";
    EXPECT_EQ(Arquivos(boa->NVENDA), 2);
    EXPECT_TRUE(Contem(avisos, "Erro ao devolver na retaguarda o que a venda " + std::to_string(cancelada->NVENDA)))
        << ::testing::PrintToString(avisos);
    EXPECT_EQ(Local("select count(*) from VEND_ESTORNO"), 1) << "kept for the next start";
}

// A pending sale the device never issued whose card payment cannot be
// settled at start-up stays pending with that payment, never emptied
// silently, and the cashier is told what to do: a charge the card program
// confirmed already (confirmed before the next card was asked for), and a
// card payment without transaction on a terminal whose card program is not
// there to undo it.
TEST_F(LiquidacaoVendas, APendingSaleWithACardPaymentThatCannotBeSettledStaysPendingAndIsTold)
{
    struct TCaso {
        const char* nome;
        bool transacao;
        const char* aviso;
    };
    const TCaso casos[] = {
        {"a charge confirmed already", true,
         " tem o pagamento TEF NSU 123456 de R$ 12,00 já confirmado, que não pode ser desfeito: ela fica pendente. "
         "Conclua-a pelas vendas pendentes ou cancele a transação pelas funções administrativas do TEF."},
        {"a card payment without transaction", false,
         " tem um pagamento TEF de R$ 12,00 sem transação aprovada, que o programa TEF não confirmou se desfez: ela "
         "fica pendente até que ele responda."},
    };
    std::vector<std::pair<int, std::string>> vendas;
    for (const TCaso& c : casos) {
        auto v = Venda({1, 8});
        bll->MudarStatus(v.get(), StatusVenda::EmPagamento);
        const int ventp = bll->AdicionaPagamento(v.get(), 1, 12)->VenTP_ID;
        TTestDatabases::Exec(db.Local(),
                             "UPDATE VENTP SET S6_ACIONA_TEF = 'S' WHERE VENTP_ID = " + std::to_string(ventp) + ";");
        if (c.transacao)
            TTestDatabases::Exec(db.Local(), "INSERT INTO VENTEF (W1_ID, W1_VENTP_ID, W1_NSU, W1_VALOR_TOTAL,"
                                             " W1_CONFIRMADO, W1_CANCELADO, W1_AI_ID) VALUES (1, " +
                                                 std::to_string(ventp) + ", '123456', 12, 'S', 'N', 60);");
        vendas.emplace_back(v->NVENDA, Estado(v->NVENDA));
    }

    const std::vector<std::string> avisos = Liquidar();
    std::vector<std::string> esperados;
    for (size_t i = 0; i < vendas.size(); ++i)
        esperados.push_back("A venda " + std::to_string(vendas[i].first) + casos[i].aviso);
    EXPECT_EQ(avisos, esperados);
    for (size_t i = 0; i < vendas.size(); ++i) {
        SCOPED_TRACE(casos[i].nome);
        const int n = vendas[i].first;
        EXPECT_EQ(Estado(n), vendas[i].second) << "still pending";
        EXPECT_EQ(Da("select count(*) from VENTP where NVENDA = ", n), 1) << "the payment stays";
        EXPECT_EQ(Movimentos(n), 0);
        EXPECT_EQ(Linhas(db.Destination(), "select count(*) from VEND where NVENDA = " + std::to_string(n)), "0;|");
    }
}

}  // namespace
