// The SiTef client against the card-program simulator on real embedded
// databases: the requests of card and digital-wallet sales, the record an
// approved reply gives, approvals that cannot be kept, confirmation before
// the receipt through the proxy, receipts with their cut line, cancellation
// with its reprint question and the administrative functions.

#include "tests/devices/tef/uTEFSiTefFixture.h"

#include <gtest/gtest.h>

namespace {

// Takes card and wallet sales through approval, confirmation, undo, cancellation and receipt
// printing, and compares what each side kept. A test scripts the simulator's reply, calls the
// client directly or through the proxy, then looks at the requests the simulator received, its
// book of transactions, the saved record, the kept reply file, the printer's calls and the dialogs
// shown. The payment's id ties the request, the record and the kept reply together. A sale must be
// approved before it can be confirmed or undone, and the simulator lists mismatches as failures in
// its book. Calls, dialogs and pauses pile up within a test, so they are cleared before the step
// being measured.
class TEFSiTef : public TTEFSiTefTest {};

// What a sale's request carries, by wallet and installments.
struct TCasoRequisicao {
    const char* nome;
    // Wallet 2 is sent as CRT, wallets 20 and 21 as CARTDIGI; only 20 brings the extra 504 and 610
    // fields.
    int carteira;
    int parcelas;
    // Zero means the sale has no coupon number yet, and the request then leaves out 002-000.
    int cupom;
    const char* operacao;
    // The complete key list, so a field too many fails the case just as a missing one does.
    const char* chaves;
};

// Joins the database and simulator fixture with the case table. Each case gets a new fixture,
// which is why exactly one request is expected.
class TEFSiTefRequisicao : public TTEFSiTefTest, public ::testing::WithParamInterface<TCasoRequisicao> {};

TEST_P(TEFSiTefRequisicao, SaleRequestCarriesTheFieldsOfItsWallet)
{
    const TCasoRequisicao& c = GetParam();
    auto v = NovaVenda();
    v->NRCUPFISCAL = c.cupom;
    TPagamento* p = bll->AdicionaPagamento(v.get(), c.carteira, 51.80);
    // The number of installments has to be set before the save and the request, as the request's
    // fields are built from it.
    p->S6_QTD_PARCELAS = c.parcelas;
    bll->Save(v.get());
    NovoProxy()->AdicionaPagamento(v.get(), p);

    const auto pedidos = Pedidos(c.operacao);
    // Stops the test here when the count is wrong, because the next line takes the first element.
    ASSERT_EQ(pedidos.size(), 1u);
    const TRequisicaoTEF& r = pedidos[0];
    EXPECT_EQ(Chaves(r), c.chaves);
    EXPECT_EQ(r.Identificacao, IntToStr(p->VenTP_ID));
    EXPECT_EQ(r.Campo("003-000"), "51,80") << "the system's decimal comma";
    EXPECT_EQ(r.Campo("004-000"), "0");
    if (c.cupom > 0) {
        EXPECT_EQ(r.Campo("002-000"), IntToStr(c.cupom));
    }
    if (std::string(c.operacao) == "CRT") {
        EXPECT_EQ(r.Campo("210-084"), "VEX-ON I10");
        EXPECT_EQ(r.Campo("701-034"), "4");
    } else {
        EXPECT_EQ(r.Campo("701-000"), "0");
    }
    // Installments are sent for cards only: the second digital wallet case also has three, yet its
    // key list holds no 017 to 020 fields.
    if (c.parcelas > 1 && std::string(c.operacao) == "CRT") {
        EXPECT_EQ(r.Campo("017-000"), "0");
        EXPECT_EQ(r.Campo("018-000"), "3");
        const TModelList<TParcela> parcelas = p->GetParcelas();
        double soma = 0;
        // The keys count from 001 while the list counts from 0, so 019-001 belongs to parcelas[0].
        // The limit of 3 fits the one card case with installments; a case with another number
        // needs this loop and the 018-000 check changed.
        for (int i = 1; i <= 3; ++i) {
            const std::string n = FormatFloat("000", i);
            EXPECT_EQ(r.Campo("019-" + n), FormatDateTime("DDMMYYYY", parcelas[i - 1]->Vencimento));
            EXPECT_EQ(r.Campo("020-" + n), FormatFloat("0.00", parcelas[i - 1]->Valor));
            soma += StrToFloat(r.Campo("020-" + n));
        }
        // The rounded amounts must still add up to the sale. 51.80 in three parts is 17.2666...,
        // and three times 17.27 would be 51.81, so one installment has to take up the cent.
        EXPECT_NEAR(soma, 51.80, 1e-9);
    }
    if (c.carteira == 20) {
        EXPECT_EQ(r.Campo("504-000"), "0405");
        EXPECT_EQ(r.Campo("504-001"), "CARTEIRA PIX");
        EXPECT_EQ(r.Campo("610-001"), "0405");
    }
    // The saved record is checked for existence first, because the next line dereferences it.
    ASSERT_TRUE(Registro(p));
    EXPECT_EQ(Registro(p)->W1_AI_ID, 10);
}

// The last argument names each case after its nome, which therefore has to be unique and hold only
// letters, digits and underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(
    Casos, TEFSiTefRequisicao,
    ::testing::Values(
        TCasoRequisicao{"CartaoUmaParcela", 2, 1, 0, "CRT", "000-000 001-000 003-000 004-000 210-084 701-034 999-999"},
        TCasoRequisicao{"CartaoTresParcelasComCupom", 2, 3, 4321, "CRT",
                        "000-000 001-000 002-000 003-000 004-000 017-000 018-000 019-001 019-002 019-003 020-001 "
                        "020-002 020-003 210-084 701-034 999-999"},
        TCasoRequisicao{"CarteiraDigitalComTB028", 20, 1, 0, "CARTDIGI",
                        "000-000 001-000 003-000 004-000 504-000 504-001 610-001 701-000 999-999"},
        TCasoRequisicao{"CarteiraDigitalSemTB028", 21, 3, 0, "CARTDIGI",
                        "000-000 001-000 003-000 004-000 701-000 999-999"}),
    [](const auto& i) { return std::string(i.param.nome); });

// The record an approved reply gives; fields missing or unreadable stay
// empty or zero.
TEST(TEFSiTefRegistro, ApprovedReplyBecomesTheRecord)
{
    struct TCaso {
        const char* nome;
        TArquivoIntPos resposta;
        double original, desconto, troco, total;
        int tipo, parcelas;
        // Whether a date and a time are expected at all; a value of zero in the record stands for
        // none.
        bool data, hora;
    };
    // The fields common to the cases. It carries no amounts, installments, date or time, so the
    // last case uses it unchanged.
    const TArquivoIntPos base{{"001-000", "7"},      {"009-000", "0"},     {"010-000", "VISA"},
                              {"010-001", "00125"},  {"010-003", "00001"}, {"010-004", "411111"},
                              {"012-000", "000123"}, {"013-000", "AUT1"},  {"027-000", "CTRL"}};
    // Works on a copy and overwrites or adds the given fields, so the base stays the same for the
    // next case.
    auto com = [&](std::initializer_list<std::pair<const std::string, std::string>> campos) {
        TArquivoIntPos r = base;
        for (const auto& c : campos) r[c.first] = c.second;
        return r;
    };
    // The discount is the sale amount less the amount charged, and the total adds the change: 100
    // charged as 90 gives 10, and 100 - 10 + 20 makes 110. A charged amount of zero counts as not
    // given, otherwise the third case would show a discount of 40. Month 13 and hour 25 leave date
    // and time at zero instead of raising an error.
    const TCaso casos[] = {
        {"DescontoETroco", com({{"003-000", "100,00"}, {"210-081", "90,00"}, {"200-000", "20,00"}}), 100, 10, 20, 110,
         0, 0, false, false},
        {"SoValor",
         com({{"003-000", "51,80"},
              {"017-000", "2"},
              {"018-000", "3"},
              {"022-000", "31122026"},
              {"023-000", "235959"}}),
         51.80, 0, 0, 51.80, 2, 3, true, true},
        {"CobradoZeroNaoEDesconto", com({{"003-000", "40,00"}, {"210-081", "0,00"}}), 40, 0, 0, 40, 0, 0, false, false},
        {"CamposIlegiveis",
         com({{"003-000", "abc"}, {"017-000", "x"}, {"018-000", ""}, {"022-000", "31132026"}, {"023-000", "256161"}}),
         0, 0, 0, 0, 0, 0, false, false},
        {"SemValor", base, 0, 0, 0, 0, 0, 0, false, false},
    };
    for (const TCaso& c : casos) {
        SCOPED_TRACE(c.nome);
        // A static call that needs neither database nor simulator, hence a plain TEST. The 7
        // passed here becomes the record's payment id.
        auto t = TTEFClientSiTefDiscado::RegistroDaResposta(c.resposta, 7);
        EXPECT_EQ(t->W1_VENTP_ID, 7);
        EXPECT_NEAR(t->W1_VALOR_ORIGINAL, c.original, 1e-9);
        EXPECT_NEAR(t->W1_VALOR_DESCONTO, c.desconto, 1e-9);
        EXPECT_NEAR(t->W1_VALOR_TROCO, c.troco, 1e-9);
        EXPECT_NEAR(t->W1_VALOR_TOTAL, c.total, 1e-9);
        EXPECT_EQ(t->W1_TIPO_PARCEMAENTO, c.tipo);
        EXPECT_EQ(t->W1_QTD_PARCELAS, c.parcelas);
        EXPECT_EQ(t->W1_DATA_TRANSACAO != 0, c.data);
        EXPECT_EQ(t->W1_HORA_TRANSACAO != 0, c.hora);
        if (c.data) {
            EXPECT_EQ(FormatDateTime("DD/MM/YYYY", t->W1_DATA_TRANSACAO), "31/12/2026");
        }
        if (c.hora) {
            EXPECT_EQ(FormatDateTime("hh:nn:ss", t->W1_HORA_TRANSACAO), "23:59:59");
        }
        EXPECT_EQ(t->W1_PRODUTO, "VISA");
        EXPECT_EQ(t->W1_CODIGO_REDE, "00125");
        EXPECT_EQ(t->W1_CODIGO_BANDEIRA, "00001");
        EXPECT_EQ(t->W1_BIN_CARTAO, "411111");
        EXPECT_EQ(t->W1_NSU, "000123");
        EXPECT_EQ(t->W1_CODIGO_AUTORIZACAO, "AUT1");
        EXPECT_EQ(t->W1_FINALIZACAO, "CTRL");
        EXPECT_EQ(t->W1_AI_ID, 10);
        // A fresh record starts with none of the three marks set.
        EXPECT_FALSE(t->W1_CONFIRMADO || t->W1_IMPRESSO || t->W1_CANCELADO);
    }
}

TEST_F(TEFSiTef, ChangeAndDiscountOfTheReplyAreRecorded)
{
    auto v = NovaVenda();
    TPagamento* p = PagamentoCartao(*v, 51.80);
    // The first value is the change and the second the amount charged.
    TRoteiroTEF r = RoteiroSiTef::ComValores("20,00", "90,00");
    // The reply's 100,00 differs from the 51,80 asked for, which shows that the record follows the
    // reply and not the payment.
    r.Campos.emplace_back("003-000", "100,00");
    sim->Roteiro("CRT", r);
    auto t = sitef->AdicionarPagamento(v.get(), p);
    ASSERT_TRUE(t);
    // Read back through the fixture and not taken from the returned object, so it proves the save.
    auto gravado = Registro(p);
    ASSERT_TRUE(gravado) << "the client saves the record itself";
    EXPECT_NEAR(gravado->W1_VALOR_ORIGINAL, 100, 1e-9);
    EXPECT_NEAR(gravado->W1_VALOR_DESCONTO, 10, 1e-9);
    EXPECT_NEAR(gravado->W1_VALOR_TROCO, 20, 1e-9);
    EXPECT_NEAR(gravado->W1_VALOR_TOTAL, 110, 1e-9);
    EXPECT_TRUE(Guardada(p->VenTP_ID)) << "kept until confirmed and printed";
    EXPECT_EQ(dialogos->Textos(), std::vector<std::string>{"TRANSACAO APROVADA"});
}

// An approval the terminal cannot keep is undone before the error is raised.
TEST_F(TEFSiTef, ApprovalThatCannotBeReadOrSavedIsUndoneBeforeTheError)
{
    struct TCaso {
        const char* nome;
        const char* campo;
        const char* valor;
        // When set, the reply itself is fine and it is the saving of the record that fails.
        bool semTabela;
        const char* erro;
    };
    // An unreadable 003-000 merely becomes zero in the record test above, but unreadable change or
    // charged amounts raise an error here. The second value holds a letter O in place of a zero.
    const TCaso casos[] = {
        {"TrocoNaoNumerico", "200-000", "vinte", false, "'vinte' is not a valid floating point value"},
        {"CobradoNaoNumerico", "210-081", "9O,00", false, "'9O,00' is not a valid floating point value"},
        {"RegistroNaoGravado", "", "", true, ""},
    };
    // The cases share one simulator whose book keeps growing, so the expected number of
    // transactions rises by one per case.
    int n = 0;
    for (const TCaso& c : casos) {
        SCOPED_TRACE(c.nome);
        auto v = NovaVenda();
        TPagamento* p = PagamentoCartao(*v, 51.80);
        TRoteiroTEF r;
        if (*c.campo) r.Campos.emplace_back(c.campo, c.valor);
        sim->Roteiro("CRT", r);
        // A required column that the client's insert does not fill makes the database refuse the
        // record.
        if (c.semTabela) TTestDatabases::Exec(db.Local(), "ALTER TABLE VENTEF ADD W1_OBRIGATORIO INTEGER NOT NULL");
        const std::string erro = MessageOf([&] { sitef->AdicionarPagamento(v.get(), p); });
        if (*c.erro) EXPECT_EQ(erro, c.erro);
        else
            EXPECT_FALSE(erro.empty());
        // Dropped straight after the call, so the checks below work on the normal table again.
        if (c.semTabela) TTestDatabases::Exec(db.Local(), "ALTER TABLE VENTEF DROP W1_OBRIGATORIO");
        EXPECT_FALSE(Registro(p));
        EXPECT_FALSE(Guardada(p->VenTP_ID));
        const TLivroTEF livro = sim->Livro();
        ASSERT_EQ(livro.Transacoes.size(), size_t(++n));
        // The simulator did approve the sale, so an undo must have reached it; the empty failure
        // list shows that the undo matched its transaction.
        EXPECT_EQ(livro.Transacoes.back().Estado, TTransacaoSimulada::tsDesfeita);
        EXPECT_TRUE(livro.Falhas.empty());
    }
}

TEST_F(TEFSiTef, RefusedSaleLeavesNothingAndTheStoppedProgramIsNotActive)
{
    auto v = NovaVenda();
    TPagamento* p = PagamentoCartao(*v, 51.80);
    // Copied first, because the refused payment is taken out of the sale and p must not be used
    // after that.
    const int id = p->VenTP_ID;
    sim->Roteiro("CRT", RoteiroSiTef::Recusada("CARTAO VENCIDO"));
    auto proxy = NovoProxy();
    proxy->AdicionaPagamento(v.get(), p);
    EXPECT_EQ(v->Pagamentos.Count(), 0);
    EXPECT_FALSE(Registro(id));
    EXPECT_FALSE(Guardada(id));
    EXPECT_EQ(dialogos->Textos(), std::vector<std::string>{"CARTAO VENCIDO"});

    // From here on the simulator stops answering, as if the card program were closed.
    sim->Parar(true);
    pausas.clear();
    TPagamento* outro = PagamentoCartao(*v, 51.80);
    // Called on the client itself, so the error comes straight to the test.
    EXPECT_EQ(MessageOf([&] { sitef->AdicionarPagamento(v.get(), outro); }), "TEF Não está ativo");
    EXPECT_FALSE(FileExists(Req() + "IntPos.001")) << "nobody acts on it later";
    // The client waits seven times for one second before it gives up. The list was cleared above,
    // so pauses of the refused sale do not count.
    EXPECT_EQ(std::count(pausas.begin(), pausas.end(), 1000), 7);
}

TEST_F(TEFSiTef, ConfirmedBeforePrintingAndTheKeptReplyGoesOncePrinted)
{
    auto v = NovaVenda();
    TPagamento* p = PagamentoCartao(*v, 51.80);
    const int id = p->VenTP_ID;
    // Twelve receipt lines with the tenth as the cut mark, which is why LINHA 10 never reaches the
    // paper below.
    sim->Roteiro("CRT", RoteiroSiTef::Aprovada(12, 10));
    auto proxy = NovoProxy();
    proxy->AdicionaPagamento(v.get(), p);
    // The coupon number arrives only after the approval, so the confirmation is the request that
    // can carry it as 002-000.
    v->NRCUPFISCAL = 987;
    proxy->DocumentoFiscalEmitido(v.get());
    EXPECT_TRUE(proxy->ConfirmaPagamentos(v.get()));
    EXPECT_TRUE(Guardada(id)) << "its receipt is still to print";
    const auto cnf = Pedidos("CNF");
    ASSERT_EQ(cnf.size(), 1u);
    EXPECT_EQ(Chaves(cnf[0]), "000-000 001-000 002-000 027-000 999-999");
    EXPECT_EQ(cnf[0].Campo("002-000"), "987");

    // Drops earlier printer calls, so that the first and last calls checked below belong to the
    // receipt.
    imp->Chamadas.clear();
    EXPECT_TRUE(proxy->ImprimirComprovantes(v.get(), impressoraProxy.get()));
    // Nine lines, a cut in place of the tenth, the last two lines and a closing cut.
    EXPECT_EQ(Papel(), "LINHA 01|LINHA 02|LINHA 03|LINHA 04|LINHA 05|LINHA 06|LINHA 07|LINHA 08|LINHA 09|Corta|"
                       "LINHA 11|LINHA 12|Corta");
    // The reply holds its receipt lines in quotes, and these must be gone on paper.
    EXPECT_EQ(imp->Texto().find('"'), std::string::npos);
    EXPECT_EQ(imp->Chamadas.front(), "Preparar");
    EXPECT_EQ(imp->Chamadas.back(), "Liberar");
    // The kept reply outlives the confirmation and goes only after the receipt has been printed.
    EXPECT_FALSE(Guardada(id));
    EXPECT_EQ(Historico(id), "10 20 50 60 30");
    const TLivroTEF livro = sim->Livro();
    EXPECT_EQ(livro.Transacoes[0].Estado, TTransacaoSimulada::tsConfirmada);
    EXPECT_TRUE(livro.Falhas.empty());
}

TEST_F(TEFSiTef, UndoSendsTheControlCodeAndDeletesTheKeptReply)
{
    auto v = NovaVenda();
    TPagamento* p = PagamentoCartao(*v, 51.80);
    auto proxy = NovoProxy();
    proxy->AdicionaPagamento(v.get(), p);
    proxy->NaoConfirmaPagamentos(v.get(), nullptr);
    const auto ncn = Pedidos("NCN");
    ASSERT_EQ(ncn.size(), 1u);
    // This sale has no coupon number, so 002-000 is missing here, unlike in the confirmation of
    // the test before.
    EXPECT_EQ(Chaves(ncn[0]), "000-000 001-000 027-000 999-999");
    EXPECT_FALSE(Guardada(p->VenTP_ID));
    EXPECT_EQ(sim->Livro().Transacoes[0].Estado, TTransacaoSimulada::tsDesfeita);
}

// A cancellation is always confirmed to the program; a receipt that does
// not print is asked about.
struct TCasoCancelamento {
    const char* nome;
    bool aprova;
    // Zero leaves the printer working. With 1 the second attempt gets through; -1 is used for the
    // operator who gives up.
    int falhasDaImpressora;
    std::vector<TModalResult> respostas;
    // Tells whether the program approved the cancellation; a receipt that failed to print does not
    // turn it to false.
    bool resultado;
    std::vector<std::string> textos;
    // Counts attempts that reached the first receipt line, failed ones included: one failure and a
    // successful retry make 2.
    int impressoes;
};

class TEFSiTefCancelamento : public TTEFSiTefTest, public ::testing::WithParamInterface<TCasoCancelamento> {};

TEST_P(TEFSiTefCancelamento, ConfirmedToTheProgramWhateverItAnswered)
{
    const TCasoCancelamento& c = GetParam();
    auto v = NovaVenda();
    TPagamento* p = PagamentoCartao(*v, 51.80);
    auto proxy = NovoProxy();
    proxy->AdicionaPagamento(v.get(), p);
    // The sale is confirmed before it is cancelled, which accounts for the first of the two CNF
    // requests counted below.
    proxy->ConfirmaPagamentos(v.get());
    auto t = Registro(p);
    t->W1_DOC_FISCAL_VINCULADO = "55";

    sim->Roteiro("CNC", c.aprova ? RoteiroSiTef::Aprovada(2) : RoteiroSiTef::Recusada("NAO CANCELADA"));
    if (c.falhasDaImpressora) {
        imp->FalharEm = "LINHA";
        imp->Falhas = c.falhasDaImpressora;
    }
    // Removes the message of the sale's own approval, so that only the cancellation's dialogs are
    // compared.
    dialogos->Caixas.clear();
    dialogos->Respostas.assign(c.respostas.begin(), c.respostas.end());
    imp->Chamadas.clear();
    EXPECT_EQ(sitef->CancelarPagamento(t.get(), impressoraProxy.get()), c.resultado);

    const auto cnc = Pedidos("CNC");
    ASSERT_EQ(cnc.size(), 1u);
    EXPECT_EQ(Chaves(cnc[0]), "000-000 001-000 002-000 010-000 010-001 012-000 022-000 003-000 999-999");
    EXPECT_EQ(cnc[0].Campo("012-000"), t->W1_NSU);
    EXPECT_EQ(cnc[0].Campo("003-000"), "51,80");
    const auto cnf = Pedidos("CNF");
    ASSERT_EQ(cnf.size(), 2u) << "the sale's and the cancellation's";
    // The confirmation has to repeat the cancellation's identification, not the sale's.
    EXPECT_EQ(cnf[1].Identificacao, cnc[0].Identificacao);
    EXPECT_EQ(cnf[1].Campo("010-000"), t->W1_PRODUTO);
    EXPECT_FALSE(FileExists(Resp() + "IntPos." + cnc[0].Identificacao));
    EXPECT_EQ(dialogos->Textos(), c.textos);
    int linhas = 0;
    for (const auto& ch : imp->Chamadas) linhas += ch.rfind("LINHA 01", 0) == 0;
    EXPECT_EQ(linhas, c.impressoes);
    const TLivroTEF livro = sim->Livro();
    // The message is built only when the check fails, so front() is not called on an empty list.
    EXPECT_TRUE(livro.Falhas.empty()) << livro.Falhas.front();
    EXPECT_EQ(livro.Transacoes[0].Cancelada, c.aprova);
    // Confirming a refused cancellation is no failure for the simulator: it is entered once under
    // Encerradas and the sale stays uncancelled.
    EXPECT_EQ(livro.Encerradas.size(), c.aprova ? 0u : 1u);
}

// Asked when the receipt fails to print: yes prints again, no gives up and brings the reprint
// notice below.
const char* const kNaoResponde = "Impressora não responde. Deseja tentar novamente?";
const char* const kReimprimir = "Transação TEF foi efetuada. Favor reimprimir o Cupom.";

// In the approved cases the program's message comes last, after the printer questions, so the
// receipt is dealt with before the operator sees the approval.
INSTANTIATE_TEST_SUITE_P(
    Casos, TEFSiTefCancelamento,
    ::testing::Values(
        TCasoCancelamento{"Aprovado", true, 0, {}, true, {"TRANSACAO APROVADA"}, 1},
        TCasoCancelamento{"Recusado", false, 0, {}, false, {"NAO CANCELADA"}, 0},
        TCasoCancelamento{"ImpressoraVoltaNaSegunda", true, 1, {mrYes}, true, {kNaoResponde, "TRANSACAO APROVADA"}, 2},
        TCasoCancelamento{
            "OperadorDesiste", true, -1, {mrNo}, true, {kNaoResponde, kReimprimir, "TRANSACAO APROVADA"}, 1}),
    [](const auto& i) { return std::string(i.param.nome); });

TEST_F(TEFSiTef, AdministrativeFunctionsPrintAndAskAboutTheReceipt)
{
    struct TCaso {
        const char* nome;
        // The cash register's setting that turns the question about the receipt on.
        bool pergunta;
        int linhas;
        std::vector<TModalResult> respostas;
        int impressoes;
        int perguntas;
    };
    // Retry prints again and asks again, so retry followed by yes makes two prints and two
    // questions. Without receipt lines there is nothing to ask about, even with the setting on.
    const TCaso casos[] = {
        {"SemPergunta", false, 2, {}, 1, 0},
        {"ReimprimeUmaVez", true, 2, {mrRetry, mrYes}, 2, 2},
        {"SemComprovante", true, 0, {}, 0, 0},
    };
    for (const TCaso& c : casos) {
        SCOPED_TRACE(c.nome);
        caixaPDV->H4_TEF_CONFIRMA_IMPRESSAO = c.pergunta;
        sim->Roteiro("ADM", RoteiroSiTef::Aprovada(c.linhas));
        dialogos->Caixas.clear();
        dialogos->Respostas.assign(c.respostas.begin(), c.respostas.end());
        imp->Chamadas.clear();
        sitef->FuncoesAdm(impressoraProxy.get());
        int impressoes = 0, perguntas = 0;
        for (const auto& ch : imp->Chamadas) impressoes += ch.rfind("LINHA 01", 0) == 0;
        // Only the receipt question is counted, since the list also holds the program's own
        // message.
        for (const auto& cx : dialogos->Caixas)
            if (cx.Texto == "Foi impresso corretamente os comprovantes TEF?") {
                ++perguntas;
                EXPECT_EQ(cx.Titulo, "Atenção");
                EXPECT_EQ(cx.Botoes, mbSimNaoReimprimir);
            }
        EXPECT_EQ(impressoes, c.impressoes);
        EXPECT_EQ(perguntas, c.perguntas);
        EXPECT_EQ(dialogos->Textos().back(), "TRANSACAO APROVADA");
        const auto adm = Pedidos("ADM");
        // Requests of earlier cases stay in the list, so the last one belongs to this case.
        EXPECT_EQ(Chaves(adm.back()), "000-000 001-000 999-999");
        EXPECT_FALSE(FileExists(Resp() + "IntPos." + adm.back().Identificacao));
    }
    // None of the three runs may send a confirmation, unlike a sale or a cancellation.
    EXPECT_TRUE(Pedidos("CNF").empty());
}

TEST_F(TEFSiTef, OperatorMessageIsTracedToTheProgramLog)
{
    // Program name and folder are shared by the whole process, so the name is kept here and both
    // are set again right after the call.
    const std::string nome = ProgramName();
    SetProgramFolder(pastas.Path());
    SetProgramName("KIVOSat");
    const std::string log = pastas.Path() + "KIVOSat.Log";
    // Starts from an empty log, so the marks found below come from this one call.
    WriteFileBytes(log, "");
    sitef->FuncoesAdm(impressoraProxy.get());
    SetProgramFolder("");
    SetProgramName(nome);
    const std::string texto = ReadFileBytes(log);
    size_t pos = 0;
    for (const char* marca :
         {"MensagemIntPos inicio", "Antes do ShowModal", "Depois do ShowModal", "MensagemIntPos Fim"}) {
        // Each search begins where the previous mark was found, so the order is checked as well as
        // the presence. Once a mark is missing, the ones after it fail too.
        pos = texto.find(marca, pos);
        EXPECT_NE(pos, std::string::npos) << marca;
    }
}

}  // namespace
