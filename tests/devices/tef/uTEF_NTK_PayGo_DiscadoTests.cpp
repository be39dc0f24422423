// The PayGo client against the card-program simulator on real embedded databases: amounts in cents and the automation's
// identity in the requests, the record an approved reply gives, approvals that cannot be kept, the sale's earlier
// transactions confirmed before a new one, the customer and merchant copies printed before the confirmation, the
// cancellation and the administrative functions with and without a confirmation asked for, and the replies left behind
// at start-up.

#include "platform/uIniFiles.h"

#include "sale/uConclusaoVenda.h"

#include "tests/devices/tef/uTEFSiTefFixture.h"

#include <algorithm>
#include <gtest/gtest.h>

// The card transaction's states go by one letter here, as in the pending
// transactions' tests: a namespace of its own keeps the two apart.
namespace paygo_discado {
namespace {

using TEstado = TTransacaoSimulada::TEstado;
// Short names for the ledger's states: pending, confirmed and undone. The tables and checks below
// compare against them.
constexpr TEstado P = TTransacaoSimulada::tsPendente, C = TTransacaoSimulada::tsConfirmada,
                  D = TTransacaoSimulada::tsDesfeita;

// Reuses the SiTef fixture's databases, simulator, printer and dialogs, with another card program
// selected through Programa. Tests reach the client in two ways: through the proxy, which saves
// the transaction's record, or directly through paygo, which leaves an approved reply without one.
class TEFPayGo : public TTEFSiTefTest {
protected:
    int Programa() const override { return 3; }

    // A sale with one card payment approved and recorded through the proxy.
    struct TVendaPaga {
        // The sale is owned here, so it lives as long as the test works on its payment.
        std::unique_ptr<TVenda> venda;
        int ventp = 0;
    };
    TVendaPaga Paga(TTEFProxy& proxy, double valor, const TRoteiroTEF& roteiro)
    {
        TVendaPaga r;
        r.venda = NovaVenda();
        TPagamento* p = PagamentoCartao(*r.venda, valor);
        // The identification is copied before the proxy runs, because a refused payment is removed
        // from the sale and p may then no longer be used.
        r.ventp = p->VenTP_ID;
        sim->Roteiro("CRT", roteiro);
        proxy.AdicionaPagamento(r.venda.get(), p);
        return r;
    }
    // Field keys of the last request of this operation, in the order sent. With no such request it
    // gives an empty string, so a comparison fails instead of reading past an empty list.
    std::string Ultima(const std::string& operacao) const
    {
        const auto r = Pedidos(operacao);
        return r.empty() ? "" : Chaves(r.back());
    }
};

// The five identity fields, in the order they close the sale, cancellation and administrative
// requests. Confirmations and undos carry just 733-000 and 738-000 of them.
const char* const kIdentidade = "716-000 733-000 735-000 736-000 738-000";

TEST_F(TEFPayGo, SaleRequestCarriesCentsCapabilitiesAndTheAutomationIdentity)
{
    struct TCaso {
        double valor;
        int cupom;
        const char* centavos;
    };
    // Amounts go out as whole cents without a separator: 10.50 becomes 1050, and 12.345 is rounded
    // up to 1235. The first case has no receipt number and the second has one, which decides
    // whether 002-000 is sent at all.
    for (const TCaso& c : {TCaso{10.50, 0, "1050"}, TCaso{12.345, 4321, "1235"}}) {
        SCOPED_TRACE(c.centavos);
        auto v = NovaVenda();
        v->NRCUPFISCAL = c.cupom;
        TPagamento* p = PagamentoCartao(*v, c.valor);
        p->VALOR = c.valor;  // as typed: the third decimal is the case
        auto t = paygo->AdicionarPagamento(v.get(), p);
        ASSERT_TRUE(t);
        const TRequisicaoTEF r = Pedidos("CRT").back();
        // Compares the whole list of keys, so a field that is added, lost or moved fails here even
        // when the values checked below are right.
        EXPECT_EQ(Chaves(r), std::string("000-000 001-000 ") + (c.cupom ? "002-000 " : "") +
                                 "003-000 004-000 706-000 " + kIdentidade + " 999-999");
        EXPECT_EQ(r.Identificacao, IntToStr(p->VenTP_ID));
        EXPECT_EQ(r.Campo("003-000"), c.centavos);
        EXPECT_EQ(r.Campo("706-000"), "15");
        EXPECT_EQ(r.Campo("716-000"), "KIVO SISTEMAS LTDA");
        EXPECT_EQ(r.Campo("733-000"), "210");
        EXPECT_EQ(r.Campo("735-000"), "KIVO PDV");
        EXPECT_EQ(r.Campo("736-000"), "3.16");
        EXPECT_EQ(r.Campo("738-000"), "CERT-0042");
        if (c.cupom) {
            EXPECT_EQ(r.Campo("002-000"), "4321");
        }
        EXPECT_TRUE(Guardada(p->VenTP_ID)) << "kept until confirmed or undone";
        // The client was called directly, without the proxy, so the reply is kept but no record
        // exists yet.
        EXPECT_FALSE(Registro(p)) << "the proxy saves the record";
    }
    // The automation's identity is the installation's: nothing set, nothing
    // invented.
    EXPECT_EQ(TAutomacaoPayGo::Ler(pastas.Path() + "nenhum.ini").registroCertificacao, "");
}

TEST(TEFPayGoRegistro, ApprovedReplyBecomesTheRecord)
{
    // Fields common to the cases. Each case lays its own on top, and the expectations at the end
    // of the loop hold for these shared ones.
    const TArquivoIntPos base{{"001-000", "7"},        {"002-000", "55"},     {"009-000", "0"},
                              {"010-000", "REDECARD"}, {"012-000", "000123"}, {"013-000", "AUT1"},
                              {"027-000", "CTRL"},     {"739-000", "REDE01"}, {"740-000", "411111"}};
    struct TCaso {
        const char* nome;
        std::vector<std::pair<std::string, std::string>> campos;
        double total, troco, desconto, original;
        int tipo, parcelas;
        bool data, hora, preDatado;
    };
    // In the first case 11000 cents is a total of 110, with 20 of change and 10 of discount; the
    // original amount is 110 - 20 + 10 = 100. In the last case "51,80" is not whole cents, month
    // 13 and hour 25 do not exist, and the fields come out as zero without an error.
    const TCaso casos[] = {
        {"TrocoEDesconto",
         {{"003-000", "11000"}, {"708-000", "2000"}, {"709-000", "1000"}},
         110,
         20,
         10,
         100,
         0,
         0,
         false,
         false,
         false},
        {"ParceladoEDatado",
         {{"003-000", "5180"},
          {"017-000", "2"},
          {"018-000", "3"},
          {"022-000", "31122026"},
          {"023-000", "235959"},
          {"024-000", "15012027"}},
         51.80,
         0,
         0,
         51.80,
         2,
         3,
         true,
         true,
         true},
        {"CamposIlegiveis",
         {{"003-000", "51,80"}, {"017-000", "x"}, {"022-000", "31132026"}, {"023-000", "256161"}, {"024-000", "nunca"}},
         0,
         0,
         0,
         0,
         0,
         0,
         false,
         false,
         false},
    };
    for (const TCaso& c : casos) {
        SCOPED_TRACE(c.nome);
        TArquivoIntPos r = base;
        for (const auto& [k, v] : c.campos) r[k] = v;
        auto t = TTEF_NTK_PayGo_Discado::RegistroDaResposta(r, 7);
        EXPECT_EQ(t->W1_VENTP_ID, 7);
        EXPECT_NEAR(t->W1_VALOR_TOTAL, c.total, 1e-9);
        EXPECT_NEAR(t->W1_VALOR_TROCO, c.troco, 1e-9);
        EXPECT_NEAR(t->W1_VALOR_DESCONTO, c.desconto, 1e-9);
        EXPECT_NEAR(t->W1_VALOR_ORIGINAL, c.original, 1e-9);
        EXPECT_EQ(t->W1_TIPO_PARCEMAENTO, c.tipo);
        EXPECT_EQ(t->W1_QTD_PARCELAS, c.parcelas);
        // Zero stands for a date or time that was not sent or could not be read, so the cases
        // state just whether one is set.
        EXPECT_EQ(t->W1_DATA_TRANSACAO != 0, c.data);
        EXPECT_EQ(t->W1_HORA_TRANSACAO != 0, c.hora);
        EXPECT_EQ(t->W1_PRE_DATADO != 0, c.preDatado);
        if (c.preDatado) {
            // Dates arrive as day, month and year: 15012027 is 15 January 2027. A day of 15 cannot
            // pass as a month, so swapped parts would show.
            EXPECT_EQ(FormatDateTime("DD/MM/YYYY", t->W1_PRE_DATADO), "15/01/2027");
        }
        EXPECT_EQ(t->W1_PRODUTO, "REDECARD");
        EXPECT_EQ(t->W1_CODIGO_REDE, "REDE01");
        EXPECT_EQ(t->W1_BIN_CARTAO, "411111");
        EXPECT_EQ(t->W1_DOC_FISCAL_VINCULADO, "55");
        EXPECT_EQ(t->W1_NSU, "000123");
        EXPECT_EQ(t->W1_CODIGO_AUTORIZACAO, "AUT1");
        EXPECT_EQ(t->W1_FINALIZACAO, "CTRL");
        // A new record starts at status 10, the first number in the histories the other tests
        // compare.
        EXPECT_EQ(t->W1_AI_ID, 10);
        EXPECT_FALSE(t->W1_CONFIRMADO || t->W1_IMPRESSO || t->W1_CANCELADO);
    }
}

// Change or discount that is not whole cents: undone before the error, so
// no charge stays approved without its record.
TEST_F(TEFPayGo, ApprovalWithCentsThatAreNotWholeIsUndoneBeforeTheError)
{
    struct TCaso {
        const char* campo;
        const char* valor;
    };
    // Both cases share one simulator, so the expected number of ledger entries grows by one with
    // each.
    int n = 0;
    // One value has a comma and the other a point. Both are refused, because these fields must be
    // whole numbers of cents.
    for (const TCaso& c : {TCaso{"708-000", "20,50"}, TCaso{"709-000", "10.5"}}) {
        SCOPED_TRACE(c.campo);
        auto v = NovaVenda();
        TPagamento* p = PagamentoCartao(*v, 51.80);
        TRoteiroTEF r = RoteiroPayGo::Aprovada();
        r.Campos.emplace_back(c.campo, c.valor);
        sim->Roteiro("CRT", r);
        // The caller sees the conversion error, but the checks below require the undo to have gone
        // out by then: ledger entry undone, no record and no kept reply.
        EXPECT_EQ(MessageOf([&] { NovoProxy()->AdicionaPagamento(v.get(), p); }),
                  std::string("'") + c.valor + "' is not a valid integer value");
        EXPECT_FALSE(Registro(p));
        EXPECT_FALSE(Guardada(p->VenTP_ID));
        const TLivroTEF livro = sim->Livro();
        ASSERT_EQ(livro.Transacoes.size(), size_t(++n));
        EXPECT_EQ(livro.Transacoes.back().Estado, D);
        EXPECT_TRUE(livro.Falhas.empty()) << livro.Falhas.front();
        // The undo identifies the transaction by 027-000. It has no 002-000 here, unlike the
        // confirmation sent once a fiscal number exists.
        EXPECT_EQ(Ultima("NCN"), "000-000 001-000 010-000 027-000 733-000 738-000 999-999");
    }
}

TEST_F(TEFPayGo, RefusedSaleRemovesThePaymentAndKeepsNoReply)
{
    auto v = NovaVenda();
    TPagamento* p = PagamentoCartao(*v, 51.80);
    // Taken beforehand, because the refusal removes the payment p points to from the sale.
    const int id = p->VenTP_ID;
    sim->Roteiro("CRT", RoteiroPayGo::Recusada("CARTAO VENCIDO"));
    NovoProxy()->AdicionaPagamento(v.get(), p);
    EXPECT_EQ(v->Pagamentos.Count(), 0);
    EXPECT_FALSE(Registro(id));
    EXPECT_FALSE(Guardada(id));
    EXPECT_EQ(dialogos->Textos(), std::vector<std::string>{"CARTAO VENCIDO"});
    // A refusal leaves nothing approved, so neither a confirmation nor an undo may be sent.
    EXPECT_TRUE(Pedidos("CNF").empty() && Pedidos("NCN").empty());
}

// The program keeps one transaction unconfirmed: the sale's first one is
// confirmed before the second request is written (at 50 while it is, the
// sale owing that confirmation: being confirmed whatever becomes of the
// sale), and the sale can then only be concluded.
TEST_F(TEFPayGo, SecondCardPaymentConfirmsTheFirstBeforeItsRequest)
{
    auto proxy = NovoProxy();
    auto v = NovaVenda();
    TPagamento* a = PagamentoCartao(*v, 20);
    const int idA = a->VenTP_ID;
    proxy->AdicionaPagamento(v.get(), a);
    TPagamento* b = PagamentoCartao(*v, 31.80);
    const int idB = b->VenTP_ID;
    proxy->AdicionaPagamento(v.get(), b);

    std::vector<std::string> ordem;
    // Operation and identification in the order sent: the first card's CNF has to stand between
    // the two CRT requests.
    for (const auto& r : sim->Requisicoes()) ordem.push_back(r.Operacao + " " + r.Identificacao);
    EXPECT_EQ(ordem,
              (std::vector<std::string>{"CRT " + IntToStr(idA), "CNF " + IntToStr(idA), "CRT " + IntToStr(idB)}));
    // 50 is set while the settlement is under way and 60 once it is confirmed. The statuses for a
    // fiscal document and for printing are absent because neither has happened yet.
    EXPECT_EQ(Historico(idA), "10 50 60");
    EXPECT_TRUE(Registro(idA)->W1_CONFIRMADO);
    EXPECT_FALSE(EtapaDevida(&db.Local(), v->NVENDA, EtapaConclusao::CartaoAnterior)) << "done once confirmed";
    EXPECT_TRUE(Guardada(idA)) << "its receipt still prints with the sale's";
    // With one charge confirmed, undoing the sale is refused as a whole before any request is
    // written, so the second transaction stays pending and can still be confirmed.
    EXPECT_EQ(MessageOf([&] { proxy->NaoConfirmaPagamentos(v.get(), nullptr); }),
              "Já existe pagamentos confirmados.\rConclua a venda!");
    EXPECT_EQ(sim->Livro().Procura("CRT", IntToStr(idB))->Estado, P) << "nothing sent for the second";

    // Concluding the sale prints first and then settles what is still pending. Afterwards both
    // kept replies are gone, including the one held back for the first card's receipt.
    EXPECT_TRUE(proxy->ImprimirComprovantes(v.get(), impressoraProxy.get()));
    EXPECT_TRUE(proxy->ConfirmaPagamentos(v.get()));
    EXPECT_FALSE(Guardada(idA));
    EXPECT_FALSE(Guardada(idB));
    EXPECT_EQ(sim->Livro().Quantas(C), 2);
    EXPECT_TRUE(sim->Livro().Falhas.empty());
}

// Stopped while the first card was being confirmed, with the sale never
// issued: the next start confirms it again (the card program may hold it
// confirmed) instead of undoing a charge that can no longer be undone, and
// the sale keeps it. The mark is 50 with the sale owing that confirmation,
// or 40 as an older version left it; a 50 the sale does not owe is an undo
// under way, and stays one.
TEST_F(TEFPayGo, AnEarlierCardStoppedWhileBeingConfirmedIsConfirmedAtTheNextStart)
{
    struct TCaso {
        const char* nome;
        int status;
        bool devida;      // the sale owes the earlier card's confirmation
        bool enviada;     // the confirmation reached the card program
        bool confirmada;  // what the next start makes of it
    };
    // A status of 50 alone does not tell a confirmation from an undo under way; the owed step
    // decides. Whether the confirmation had already reached the card program makes no difference
    // to the outcome, since it is sent again.
    const TCaso casos[] = {
        {"Em50DevidaAntesDoEnvio", 50, true, false, true},
        {"Em50DevidaDepoisDoEnvio", 50, true, true, true},
        {"Em40DeUmaVersaoAnterior", 40, false, false, true},
        {"Em40DeUmaVersaoAnteriorDepoisDoEnvio", 40, false, true, true},
        {"Em50SemEtapaEhDesfeita", 50, false, false, false},
    };
    for (const TCaso& c : casos) {
        SCOPED_TRACE(c.nome);
        auto v = NovaVenda();
        TPagamento* a = PagamentoCartao(*v, 20);
        const int idA = a->VenTP_ID;
        NovoProxy()->AdicionaPagamento(v.get(), a);
        // Calling the client sends the confirmation for real. The update that follows sets the
        // record back, as if the run had stopped between the sending and the saving of the result.
        if (c.enviada) TEF->ConfirmaPagamento(Registro(idA).get());
        TTestDatabases::Exec(db.Local(), "UPDATE VENTEF SET W1_AI_ID = " + IntToStr(c.status) +
                                             ", W1_CONFIRMADO = 'N' WHERE W1_VENTP_ID = " + IntToStr(idA) + ";");
        if (c.devida) {
            // The owed step is written inside a transaction and committed, so the next start finds
            // it in the database.
            const int t = db.Local().StarTransaction();
            RegistrarEtapaDevida(&db.Local(), *v, EtapaConclusao::CartaoAnterior);
            db.Local().Commit(t);
        }
        // Requests sent so far, so that those made by the next start can be told apart.
        const size_t pedidos = sim->Requisicoes().size();

        // Creating a proxy stands for starting the program: the recovery of unfinished
        // transactions runs then, and the proxy itself is not needed afterwards.
        NovoProxy();
        auto t = Registro(idA);
        // Livro returns a copy and Procura a pointer into it. The copy is held in a variable so
        // that the pointer stays valid for the checks below.
        const TLivroTEF ledger = sim->Livro();
        const TTransacaoSimulada* livro = ledger.Procura("CRT", IntToStr(idA));
        ASSERT_TRUE(livro);
        if (c.confirmada) {
            ASSERT_TRUE(t);
            EXPECT_EQ(t->W1_AI_ID, 60);
            EXPECT_TRUE(t->W1_CONFIRMADO);
            EXPECT_EQ(livro->Estado, C);
            EXPECT_EQ(bll->LoadVenda(v->NVENDA)->Pagamentos.Count(), 1) << "the payment stays with its charge";
        } else {
            EXPECT_EQ(livro->Estado, D);
        }
        std::vector<std::string> enviados;
        for (size_t i = pedidos; i < sim->Requisicoes().size(); ++i) enviados.push_back(sim->Requisicoes()[i].Operacao);
        // Exactly one request may go out. Where the confirmation had been sent before the stop,
        // the card program gets it a second time, and the ledger must not count that as a failure.
        EXPECT_EQ(enviados, std::vector<std::string>{c.confirmada ? "CNF" : "NCN"});
        EXPECT_TRUE(sim->Livro().Falhas.empty()) << sim->Livro().Falhas.front();
        EXPECT_FALSE(EtapaDevida(&db.Local(), v->NVENDA, EtapaConclusao::CartaoAnterior));
        // Settled: the next start sends nothing more.
        const size_t depois = sim->Requisicoes().size();
        // A further start finds nothing unfinished: the status is final and the owed step is
        // cleared, so the number of requests stays the same.
        NovoProxy();
        EXPECT_EQ(sim->Requisicoes().size(), depois);
    }
}

// Copies by 737-000, printed on the recording printer before the
// confirmation, each with its own cut.
TEST_F(TEFPayGo, ReceiptCopiesArePrintedBeforeTheConfirmation)
{
    // Quais is the value of 737-000, completas the number of full copies the reply announces, and
    // papel the expected paper with its lines and cuts joined by a bar.
    struct TCaso {
        const char* nome;
        std::vector<std::string> cliente, lojista;
        const char* quais;
        int completas;
        const char* papel;
    };
    // With "1", "2" or "3" the customer's copy, the merchant's or both are printed. Without copies
    // of their own the full receipt is printed instead, as often as completas says. In
    // LojistaSemViaPropria the two mix: the customer gets CLI 1 and the merchant the full receipt.
    const TCaso casos[] = {
        {"SemViasNemQuais", {}, {}, "", 2, "COMPROVANTE 01|COMPROVANTE 02|Corta|COMPROVANTE 01|COMPROVANTE 02|Corta"},
        {"SoCliente", {"CLI 1", "CLI 2"}, {"LOJA 1"}, "1", 2, "CLI 1|CLI 2|Corta"},
        {"SoLojista", {"CLI 1"}, {"LOJA 1", "LOJA 2"}, "2", 2, "LOJA 1|LOJA 2|Corta"},
        {"AsDuas", {"CLI 1"}, {"LOJA 1"}, "3", 2, "CLI 1|Corta|LOJA 1|Corta"},
        {"LojistaSemViaPropria", {"CLI 1"}, {}, "", 1, "CLI 1|Corta|COMPROVANTE 01|Corta"},
        {"SemLinhas", {}, {}, "", 0, ""},
    };
    auto proxy = NovoProxy();
    for (const TCaso& c : casos) {
        SCOPED_TRACE(c.nome);
        RoteiroPayGo::TVias vias;
        vias.Cliente = c.cliente;
        vias.Lojista = c.lojista;
        vias.Quais = c.quais;
        vias.Completas = c.completas;
        TVendaPaga venda = Paga(*proxy, 51.80, RoteiroPayGo::Aprovada(vias));
        // The receipt number is set after the approval, so the sale request went without it and
        // the confirmation is the one to carry 77.
        venda.venda->NRCUPFISCAL = 77;
        proxy->DocumentoFiscalEmitido(venda.venda.get());
        // Drops the calls recorded so far, so that the paper compared belongs to this case alone.
        imp->Chamadas.clear();
        EXPECT_EQ(
            OutcomeOf([&] { EXPECT_TRUE(proxy->ImprimirComprovantes(venda.venda.get(), impressoraProxy.get())); }),
            "<no exception>");
        EXPECT_EQ(Papel(), c.papel);
        // With nothing to print the printer is not even prepared, and the call still answers true
        // so that the confirmation can follow.
        if (!*c.papel) {
            EXPECT_EQ(std::count(imp->Chamadas.begin(), imp->Chamadas.end(), "Preparar"), 0);
        }
        // Quotation marks around receipt lines must not reach the paper.
        EXPECT_EQ(imp->Texto().find('"'), std::string::npos);
        EXPECT_TRUE(Guardada(venda.ventp)) << "printed before it is confirmed";
        EXPECT_TRUE(proxy->ConfirmaPagamentos(venda.venda.get()));
        EXPECT_FALSE(Guardada(venda.ventp));
        // 20 is recorded when the fiscal document is issued, 30 when the receipts are done, then
        // 50 and 60 for the confirmation. The case without lines goes through 30 as well, although
        // nothing was printed.
        EXPECT_EQ(Historico(venda.ventp), "10 20 30 50 60");
        EXPECT_EQ(Ultima("CNF"), "000-000 001-000 002-000 010-000 027-000 733-000 738-000 999-999");
        EXPECT_EQ(Pedidos("CNF").back().Campo("002-000"), "77");
        EXPECT_EQ(sim->Livro().Procura("CRT", IntToStr(venda.ventp))->Estado, C);
    }
    EXPECT_TRUE(sim->Livro().Falhas.empty());
}

// The payment controller's order for this program: receipts first, then
// the confirmation when the operator accepted them, the undo when not.
TEST_F(TEFPayGo, ReceiptsRefusedByTheOperatorUndoTheTransaction)
{
    // Makes the proxy ask the operator whether the receipts came out, which the prepared dialog
    // answers reply to.
    caixaPDV->H4_TEF_CONFIRMA_IMPRESSAO = true;
    auto proxy = NovoProxy();
    for (const bool aceitos : {true, false}) {
        SCOPED_TRACE(aceitos);
        TVendaPaga venda = Paga(*proxy, 51.80, AprovadaTresLinhas());
        dialogos->Respostas = {aceitos ? mrYes : mrNo};
        // The answer only tells the caller which way to settle: nothing is undone until
        // NaoConfirmaPagamentos is called.
        const bool r = proxy->ImprimirComprovantes(venda.venda.get(), impressoraProxy.get());
        EXPECT_EQ(r, aceitos);
        if (r) proxy->ConfirmaPagamentos(venda.venda.get());
        else
            proxy->NaoConfirmaPagamentos(venda.venda.get(), impressoraProxy.get());
        // An undo passes through 50 just as a confirmation does and ends at 70. Refused receipts
        // are not recorded as printed, so 30 is missing there, and 20 is absent in both because no
        // fiscal document was issued.
        EXPECT_EQ(Historico(venda.ventp), aceitos ? "10 30 50 60" : "10 50 70");
        EXPECT_EQ(sim->Livro().Procura("CRT", IntToStr(venda.ventp))->Estado, aceitos ? C : D);
        EXPECT_FALSE(Guardada(venda.ventp));
    }
    EXPECT_TRUE(sim->Livro().Falhas.empty());
}

// Cancellation: refused, approved with and without a confirmation asked
// for, and undone when the operator gives the receipt up.
TEST_F(TEFPayGo, CancellationIsConfirmedOnlyWhenTheReplyAsksAndUndoneAfterNao)
{
    // falhasDaImpressora is 0 for a working printer, 1 for one that fails once and then works, and
    // -1 where it does not come back before the operator gives up.
    struct TCaso {
        const char* nome;
        TRoteiroTEF roteiro;
        int falhasDaImpressora;
        std::vector<TModalResult> respostas;
        const char* erro;        // "" when it answers true
        const char* liquidacao;  // "CNF", "NCN" or "" for the cancellation
        int perguntas;
    };
    // The last two cases differ in the reply alone. When it asks for a confirmation, giving up the
    // receipt sends NCN and raises an error. When it does not, the cancellation is already final,
    // so the call answers true and sends no settlement.
    const TCaso casos[] = {
        {"Aprovado", RoteiroPayGo::Aprovada(), 0, {}, "", "CNF", 0},
        {"AprovadoSemConfirmacao", RoteiroPayGo::Aprovada({}, false), 0, {}, "", "", 0},
        {"Recusado", RoteiroPayGo::Recusada("NAO CANCELADA"), 0, {}, "Transação não autorizada", "", 0},
        {"ImpressoraVoltaNaSegunda", RoteiroPayGo::Aprovada(), 1, {mrYes}, "", "CNF", 1},
        {"OperadorDesiste", RoteiroPayGo::Aprovada(), -1, {mrNo}, "Não foi possível cancelar o pagamento", "NCN", 1},
        {"DesisteSemConfirmacao", RoteiroPayGo::Aprovada({}, false), -1, {mrNo}, "", "", 1},
    };
    auto proxy = NovoProxy();
    for (const TCaso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Cancels a charge that was approved and confirmed first, with a new sale for each case.
        TVendaPaga venda = Paga(*proxy, 51.80, RoteiroPayGo::Aprovada());
        proxy->ConfirmaPagamentos(venda.venda.get());
        auto t = Registro(venda.ventp);
        // Changed on the record in memory and not saved. The request and its settlement must
        // therefore take the document and the number of instalments from the record passed in.
        t->W1_DOC_FISCAL_VINCULADO = "55";
        t->W1_QTD_PARCELAS = 3;

        sim->Roteiro("CNC", c.roteiro);
        imp->FalharEm = c.falhasDaImpressora ? "COMPROVANTE" : "";
        imp->Falhas = c.falhasDaImpressora;
        dialogos->Caixas.clear();
        dialogos->Respostas.assign(c.respostas.begin(), c.respostas.end());
        // The sale's own confirmation is already among the requests, so the cancellation's
        // settlements are measured as a difference.
        const size_t cnf = Pedidos("CNF").size(), ncn = Pedidos("NCN").size();
        const std::string erro =
            OutcomeOf([&] { EXPECT_TRUE(paygo->CancelarPagamento(t.get(), impressoraProxy.get())); });
        EXPECT_EQ(erro, *c.erro ? c.erro : "<no exception>");

        const TRequisicaoTEF cnc = Pedidos("CNC").back();
        EXPECT_EQ(Chaves(cnc), std::string("000-000 001-000 002-000 003-000 004-000 010-000 012-000 018-000 022-000 "
                                           "023-000 706-000 ") +
                                   kIdentidade + " 999-999");
        EXPECT_EQ(cnc.Campo("003-000"), "5180");
        EXPECT_EQ(cnc.Campo("012-000"), t->W1_NSU);
        EXPECT_EQ(cnc.Campo("018-000"), "3");
        EXPECT_EQ(cnc.Campo("706-000"), "14") << "the card wallet gives no change";
        EXPECT_EQ(Pedidos("CNF").size() - cnf, std::string(c.liquidacao) == "CNF" ? 1u : 0u);
        EXPECT_EQ(Pedidos("NCN").size() - ncn, std::string(c.liquidacao) == "NCN" ? 1u : 0u);
        if (*c.liquidacao) {
            const TRequisicaoTEF l = Pedidos(c.liquidacao).back();
            // The settlement carries the identification of the cancellation request, not that of
            // the sale being cancelled.
            EXPECT_EQ(l.Identificacao, cnc.Identificacao);
            EXPECT_EQ(l.Campo("002-000"), "55");
            EXPECT_EQ(l.Campo("010-000"), t->W1_PRODUTO);
        }
        int perguntas = 0;
        // Counts by text, since the operator message of the reply may open boxes of its own among
        // these.
        for (const auto& cx : dialogos->Caixas)
            if (cx.Texto == "Impressora não responde. Deseja tentar novamente?") {
                ++perguntas;
                EXPECT_EQ(cx.Titulo, "ATENÇÃO");
                EXPECT_EQ(cx.Botoes, mbYesNo);
            }
        EXPECT_EQ(perguntas, c.perguntas);
        // Whichever way the cancellation ends, its kept reply is gone, so the next start finds
        // nothing left to undo.
        EXPECT_FALSE(FileExists(Resp() + "IntPos." + cnc.Identificacao));
    }
    EXPECT_TRUE(sim->Livro().Falhas.empty()) << sim->Livro().Falhas.front();

    // Its payment row gone: nothing is sent, and the error names it.
    TVendaPaga venda = Paga(*proxy, 51.80, RoteiroPayGo::Aprovada());
    auto t = Registro(venda.ventp);
    // Deletes the payment row directly in the database while its record is still held, then checks
    // that the error comes before any request is written.
    TTestDatabases::Exec(db.Local(), "DELETE FROM VENTP WHERE VENTP_ID = " + IntToStr(venda.ventp));
    const size_t antes = sim->Requisicoes().size();
    EXPECT_EQ(MessageOf([&] { paygo->CancelarPagamento(t.get(), impressoraProxy.get()); }),
              "Pagamento " + IntToStr(venda.ventp) + " não encontrado: o cancelamento TEF não foi enviado.");
    EXPECT_EQ(sim->Requisicoes().size(), antes);
}

TEST_F(TEFPayGo, AdministrativeFunctionsConfirmOnlyWhenTheReplyAsks)
{
    struct TCaso {
        const char* nome;
        TRoteiroTEF roteiro;
        int falhasDaImpressora;
        const char* erro;
        const char* liquidacao;
        int impressoes;
    };
    // The value "0" in 737-000 means no copy at all. The transaction still has to be confirmed,
    // although the printer has no part in it.
    RoteiroPayGo::TVias semVias;
    semVias.Quais = "0";
    TRoteiroTEF comValor = RoteiroPayGo::Aprovada();
    // 123456 cents must appear as 1.234,56 in the message that tells the operator which
    // transaction was undone.
    comValor.Campos.emplace_back("003-000", "123456");
    TRoteiroTEF naoResponde;
    // Without an acknowledgement no reply is awaited. The client reports its own text here instead
    // of the one the exchange helper raises.
    naoResponde.SemStatus = true;
    const TCaso casos[] = {
        {"ComConfirmacao", RoteiroPayGo::Aprovada(), 0, "", "CNF", 2},
        {"SemConfirmacao", RoteiroPayGo::Aprovada({}, false), 0, "", "", 2},
        {"NadaAImprimir", RoteiroPayGo::Aprovada(semVias), 0, "", "CNF", 0},
        {"Recusada", RoteiroPayGo::Recusada("SENHA INVALIDA"), 0, "SENHA INVALIDA", "", 0},
        {"ImpressoraDesistida", comValor, -1,
         "Transação TEF cancelada:\rRede: VISA CREDITO\rNSU: {NSU}\rValor: 1.234,56", "NCN", 1},
        {"ProgramaNaoResponde", naoResponde, 0, "TEF não responde", "", 0},
    };
    for (const TCaso& c : casos) {
        SCOPED_TRACE(c.nome);
        sim->Roteiro("ADM", c.roteiro);
        imp->FalharEm = c.falhasDaImpressora ? "COMPROVANTE" : "";
        imp->Falhas = c.falhasDaImpressora;
        imp->Chamadas.clear();
        dialogos->Caixas.clear();
        // The refusal is prepared in each round but is asked for just where the printer fails.
        dialogos->Respostas = {mrNo};
        const size_t cnf = Pedidos("CNF").size(), ncn = Pedidos("NCN").size();
        const std::string erro = OutcomeOf([&] { paygo->FuncoesAdm(impressoraProxy.get()); });
        const TLivroTEF livro = sim->Livro();
        std::string esperado = *c.erro ? c.erro : "<no exception>";
        // The simulator assigns the NSU during the run, so the expected text holds a mark that is
        // replaced from the last ledger entry. The 5 is the length of that mark.
        if (const size_t i = esperado.find("{NSU}"); i != std::string::npos)
            esperado.replace(i, 5, livro.Transacoes.back().NSU);
        EXPECT_EQ(erro, esperado);
        const TRequisicaoTEF adm = Pedidos("ADM").back();
        EXPECT_EQ(Chaves(adm), std::string("000-000 001-000 706-000 ") + kIdentidade + " 999-999");
        EXPECT_EQ(adm.Campo("706-000"), "15");
        EXPECT_EQ(Pedidos("CNF").size() - cnf, std::string(c.liquidacao) == "CNF" ? 1u : 0u);
        EXPECT_EQ(Pedidos("NCN").size() - ncn, std::string(c.liquidacao) == "NCN" ? 1u : 0u);
        int impressoes = 0;
        // The first receipt line appears once per copy, so counting it counts copies. A failed
        // attempt is recorded too, which is why the case with the dead printer expects 1.
        for (const auto& ch : imp->Chamadas) impressoes += ch.rfind("COMPROVANTE 01", 0) == 0;
        EXPECT_EQ(impressoes, c.impressoes);
        if (c.falhasDaImpressora) {
            ASSERT_FALSE(dialogos->Caixas.empty());
            const auto& cx = dialogos->Caixas.back();
            EXPECT_EQ(cx.Texto, "A impressora não responde.\rDeseja tentar novamente?");
            EXPECT_EQ(cx.Titulo, "ERRO");
        }
        if (std::string(c.nome) == "ComConfirmacao") {
            ASSERT_FALSE(dialogos->Caixas.empty());
            EXPECT_EQ(dialogos->Caixas[0].Texto, "TRANSACAO APROVADA");
            EXPECT_EQ(dialogos->Caixas[0].Segundos, 5);
        }
        EXPECT_FALSE(FileExists(Resp() + "IntPos." + adm.Identificacao));
        EXPECT_TRUE(livro.Falhas.empty()) << livro.Falhas.front();
    }
}

// Replies left in the reply folder: undone only when they ask for a
// confirmation, and never the one of a transaction already settled.
TEST_F(TEFPayGo, LeftoverRepliesAreUndoneOnlyWhenTheyAskForIt)
{
    auto proxy = NovoProxy();
    // A confirmed record whose reply stayed (the run stopped before it went).
    TVendaPaga liquidada = Paga(*proxy, 31.80, RoteiroPayGo::Aprovada());
    // The bytes are saved while the reply still exists, because the confirmation deletes it.
    // Writing them back leaves the folder as a run stopped between the confirmation and the
    // deletion would.
    const std::string guardada = ReadFileBytes(Resp() + "IntPos." + IntToStr(liquidada.ventp));
    proxy->ConfirmaPagamentos(liquidada.venda.get());
    WriteFileBytes(Resp() + "IntPos." + IntToStr(liquidada.ventp), guardada);

    // Approved replies of payments with no record, asking or not.
    auto v = NovaVenda();
    TPagamento* pede = PagamentoCartao(*v, 20);
    TPagamento* naoPede = PagamentoCartao(*v, 10);
    const int idPede = pede->VenTP_ID, idNaoPede = naoPede->VenTP_ID;
    sim->Roteiro("CRT", RoteiroPayGo::Aprovada());
    // Calling the client directly leaves an approved reply without a record. The script is changed
    // between the two calls, so the first reply asks for a confirmation and the second does not.
    paygo->AdicionarPagamento(v.get(), pede);
    sim->Roteiro("CRT", RoteiroPayGo::Aprovada({}, false));
    paygo->AdicionarPagamento(v.get(), naoPede);
    // With the payments removed from the sale, the reply files are the only trace left of these
    // two charges.
    bll->RemovePagamento(v.get(), pede);
    bll->RemovePagamento(v.get(), naoPede);

    // An administrative reply never read back, in a subfolder.
    ForceDirectories(Resp() + "antigas");
    // This reply has 729-000 = 2 and therefore asks for a confirmation. Its place in a subfolder
    // shows that the recovery also looks below the reply folder. The simulator has no such
    // transaction, which explains the one ledger failure expected below.
    WriteFileBytes(Resp() + "antigas" + PathDelim + "IntPos.4242",
                   "000-000 = ADM\r\n001-000 = 4242\r\n009-000 = 0\r\n027-000 = ADM-4242\r\n729-000 = 2\r\n");

    const size_t antes = sim->Requisicoes().size();
    dialogos->Caixas.clear();
    NovoProxy();
    std::vector<std::string> enviados;
    const auto todos = sim->Requisicoes();
    for (size_t i = antes; i < todos.size(); ++i) enviados.push_back(todos[i].Operacao + " " + todos[i].Identificacao);
    // The order in which the folders yield the files is not part of the rule, so the requests are
    // compared sorted. They sort as text, and the expected list counts on the payment's
    // identification coming before 4242.
    std::sort(enviados.begin(), enviados.end());
    EXPECT_EQ(enviados, (std::vector<std::string>{"NCN " + IntToStr(idPede), "NCN 4242"}));
    // One notice for each undone transaction, none for the settled charge or for the reply that
    // asked for nothing.
    EXPECT_EQ(dialogos->Textos(), (std::vector<std::string>(2, "Transação TEF não efetuada.\r")));
    for (const auto& cx : dialogos->Caixas) EXPECT_EQ(cx.Titulo, "TEF");
    const TLivroTEF livro = sim->Livro();
    EXPECT_EQ(livro.Procura("CRT", IntToStr(liquidada.ventp))->Estado, C) << "an issued charge is never undone";
    EXPECT_EQ(livro.Procura("CRT", IntToStr(idPede))->Estado, D);
    EXPECT_EQ(livro.Procura("CRT", IntToStr(idNaoPede))->Estado, P) << "nothing to undo without 729-000 = 2";
    EXPECT_EQ(livro.Falhas.size(), 1u) << "only the administrative one the simulator never approved";
    // The replies are removed whether or not an undo was sent, so a further start does not come
    // upon them again.
    EXPECT_TRUE(ListFolder(Resp(), "IntPos.*").empty());
    EXPECT_TRUE(ListFolder(Resp() + "antigas", "*").empty());
}

// A payment flagged for the card program whose record was never written:
// the approved reply is undone before the payment goes.
TEST_F(TEFPayGo, PaymentWithoutRecordHasItsReplyUndoneBeforeItIsRemoved)
{
    auto v = NovaVenda();
    TPagamento* p = PagamentoCartao(*v, 51.80);
    const int id = p->VenTP_ID;
    // The flag is saved with the sale, so the next start finds a payment marked for the card
    // program in the database.
    p->S6_Aciona_TEF = true;
    bll->Save(v.get());
    sim->Roteiro("CRT", RoteiroPayGo::Aprovada());
    // Goes past the proxy, so the charge is approved and its reply kept, but no record is written:
    // the state of a run stopped in between.
    paygo->AdicionarPagamento(v.get(), p);
    NovoProxy();
    EXPECT_EQ(bll->LoadVenda(v->NVENDA)->Pagamentos.Count(), 0);
    // The ledger shows that the undo was sent. Its data comes from the kept reply, which therefore
    // has to be read before it is deleted.
    EXPECT_EQ(sim->Livro().Procura("CRT", IntToStr(id))->Estado, D);
    EXPECT_TRUE(ListFolder(Resp(), "IntPos.*").empty());
}

}  // namespace
}  // namespace paygo_discado
