// The non-fiscal printouts as printed, whole, against files kept under tests/devices/golden/ (KIVO_UPDATE_GOLDEN=1
// rewrites them): the sale receipt of a terminal without fiscal device, the credit vouchers, the deleted sale, the
// goods separation from the destination database and the cash receipts; and their refusals and failures.

#include "platform/uClasses.h"
#include "platform/uDateUtils.h"
#include "platform/uFiles.h"
#include "platform/uSysUtils.h"

#include "shell/uDMPesquisas.h"
#include "shell/uParametro.h"
#include "shell/uVariaveisGlobais.h"

#include "sale/uModelCadEmp.h"
#include "sale/uModelCaixaControle.h"
#include "sale/uModelCaixaFechamento.h"
#include "sale/uModelCaixaMovimento.h"
#include "sale/uModelCaixaPDV.h"
#include "sale/uModelConfiguracao.h"
#include "sale/uModelPagamento.h"
#include "sale/uModelUsuario.h"
#include "sale/uModelVenda.h"
#include "sale/uModelVendaItem.h"

#include "devices/printer/uImpressoraNula.h"

#include "tests/devices/uImpressoraProxyTestFixture.h"
#include "tests/support/uTestSupport.h"

#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

// A sale of three items (the second cancelled), two payments with change,
// customer, notes; no discount, no delivery.
std::unique_ptr<TVenda> VendaExemplo()
{
    // The figures agree with each other, and the golden files depend on that: 43.80 + 7.52 = 51.32
    // for the two valid items, and payments of 20 + 40 less 8.68 of change give 51.32 again. Each
    // call builds a new sale, so a case may alter its copy freely.
    auto v = std::make_unique<TVenda>();
    v->NVENDA = 17;
    v->NCAIXA = 3;
    v->DTVENDA = EncodeDate(2016, 8, 1);
    v->HRVENDA = EncodeTime(13, 53, 23, 0);
    v->CODCLIE = 45;
    v->NOMCLIE = "MARIA DA SILVA";
    v->CLICGC = "12345678909";
    v->VENDEDOR = 7;
    // With SITREG "V" below, this is what lets the sale through ImprimirSeparacao, which refuses a
    // status of 0 or a SITREG of "*".
    v->STATUS_ENVIADO = 1;
    v->SITREG = "V";
    v->NRCUPFISCAL = 3412;
    auto item = [&](int seq, const char* ref, const char* descr, double q, const char* un, double vUn, double total,
                    const char* sitreg, int produto) {
        // Add returns the row already in the list, which is then filled in place; the pointer is
        // not for the caller to free.
        TVendaItem* i = v->Itens.Add();
        i->SEQ = seq;
        i->C3_PROREF = ref;
        i->DESCR = descr;
        i->QTDE = q;
        i->UNVENDA = un;
        i->VALORUNI = vUn;
        i->TOTALITEM = total;
        i->SITREG = sitreg;
        i->CODPROD = produto;
    };
    item(1, "ARZ-5", "ARROZ TIPO 1 5KG", 2, "UN", 21.90, 43.80, "V", 10);
    // Cancelled by the "*", so its 8.50 stays out of the totals below. It sits in the middle,
    // which leaves the valid items at indexes 0 and 2.
    item(2, "FEI-1", "FEIJAO CARIOCA 1KG", 1, "UN", 8.50, 8.50, "*", 11);
    // 1.255 x 5.99 is 7.51745, stored rounded as 7.52. The long description and the three-decimal
    // quantity test the layout's width.
    item(3, "BAN", "BANANA PRATA DE PRIMEIRA QUALIDADE DO VALE DO RIBEIRA", 1.255, "KG", 5.99, 7.52, "V", 12);
    v->VALTOTMERC = 51.32;
    v->VALTOTAL = 51.32;
    v->VALTROCO = 8.68;
    auto pagamento = [&](const char* descricao, double valor, int carteira) {
        TPagamento* p = v->Pagamentos.Add();
        p->DESCRICAO = descricao;
        p->VALOR = valor;
        p->CARCOD = carteira;
    };
    // Wallet 2 is registered with CUPVINCULADO 'S' and wallet 1 with 'N', so of these two payments
    // only this one gives a voucher.
    pagamento("CREDIARIO", 20, 2);
    pagamento("DINHEIRO", 40, 1);
    // Two lines with an accent, a CRLF and leading spaces, so the golden files show how each is
    // printed.
    v->OBS = "Entregar pela manhã\r\n  Portaria 2";
    return v;
}

// Fills the whole delivery address, so a case that wants a different complement or city must
// change it after this call.
void EntregaVenda(TVenda& v, const std::string& rua, const std::string& numero)
{
    v.ENTREGA_LOGRADOURO = rua;
    v.ENTREGA_NUMERO = numero;
    v.ENTREGA_COMPLEMENTO = "APTO 31";
    v.ENTREGA_BAIRRO = "JARDIM EUROPA";
    // Must match the CIDCOD inserted in SetUpTestSuite. The sale holds only the code, and a code
    // that is not registered ends the printout with an error.
    v.ENTREGA_CIDCOD = 3550308;
    v.ENTREGA_UF = "SP";
}

void DescontosVenda(TVenda& v)
{
    v.Itens[0]->C3_VDESC = 1;
    v.Itens[0]->C3_VRATDESC = 0.5;
    v.Itens[0]->TOTALITEM = 42.30;
    v.Itens[2]->C3_VRATDESC = 0.1;
    v.Itens[2]->TOTALITEM = 7.42;
    v.VALDESCT = 1;
    v.VALDESCTRATEIO = 0.6;
    v.VALTOTAL = 49.72;
}

std::unique_ptr<TCaixaMovimento> MovimentoExemplo()
{
    auto m = std::make_unique<TCaixaMovimento>();
    m->S2_Data = EncodeDate(2016, 8, 1);
    m->S2_Hora = EncodeTime(15, 7, 44, 0);
    m->S2_USUOPID = "ANA";
    // The same id as the cash session that SetUp places in configuracao.
    m->S2_S1_ID = 12;
    m->S2_VALOR = 1250.5;
    m->S2_CARCOD = 1;
    m->S2_DESCRICAO = "Pagamento do fornecedor de gelo";
    m->S2_OBS = "Recibo 123";
    return m;
}

// Closing lines of the three wallets.
void LinhaFechamento(TModelList<TCaixaFechamento>& l, int carteira, double entradas, double saidas, double saldo,
                     double digitado)
{
    // The amounts are stored as given. The balance is not worked out from entries and withdrawals,
    // so callers must keep the three consistent, as in 1500.25 - 1250.5 = 249.75. The last amount
    // is what the operator counted.
    TCaixaFechamento* f = l.Add();
    f->S4_CARCOD = carteira;
    f->S4_VALOR_ENTRADAS = entradas;
    f->S4_VALOR_SAIDAS = saidas;
    f->S4_VALOR_SALDO = saldo;
    f->S4_VALOR_DIGITADO = digitado;
}

// Adds to the proxy fixture the database rows and the global objects the non-fiscal layouts read.
// The rows are inserted once per suite, while the globals are rebuilt for each test; a test that
// changes a row therefore needs SetUp to put it back.
class TImpressaoNaoFiscal : public TImpressoraProxyTest {
protected:
    static void SetUpTestSuite()
    {
        // This static method hides the one in the base, which GoogleTest would then not run by
        // itself. It has to come first because FDB is used right below.
        TImpressoraProxyTest::SetUpTestSuite();
        // Wallets 2 and 3 have vouchers and wallet 1 has none, which the linked voucher cases
        // count on. Parameter 210 starts at 'N', so the QR code is printed only where a test turns
        // it on.
        TTestDatabases::Exec(
            FDB->BackOffice(),
            "INSERT INTO CADCAR (CARCOD, CARTIPO, CARDEBCRE, D6_S9_CMP, CUPVINCULADO) VALUES (1, 'DINHEIRO', 'C', "
            "'01', 'N');"
            "INSERT INTO CADCAR (CARCOD, CARTIPO, CARDEBCRE, D6_S9_CMP, CUPVINCULADO) VALUES (2, 'CREDIÁRIO', 'C', "
            "'05', 'S');"
            "INSERT INTO CADCAR (CARCOD, CARTIPO, CARDEBCRE, D6_S9_CMP, CUPVINCULADO) VALUES (3, 'CONVENIO', 'C', "
            "'05', 'S');"
            // Outside the wallet search: a debit wallet without fiscal code.
            "INSERT INTO CADCAR (CARCOD, CARTIPO, CARDEBCRE, CUPVINCULADO) VALUES (4, 'DESPESAS', 'D', "
            "'N');"
            "INSERT INTO CADCID (CIDCOD, CIDNOME, CIDIBGE, UF) VALUES (3550308, 'SÃO PAULO', 3550308, 'SP');"
            "INSERT INTO PARAMETRO (M6_ID, M6_DESCRICAO, M6_TIPO, M6_VALOR, M6_EXPLICACAO, M6_M5_ID)"
            " VALUES (210, 'QR code no cupom não fiscal', 3, 'N', 'x', 1);");
        // The lots add up to the quantities of VendaExemplo: 1.5 + 0.5 = 2 of rice, 1 of beans and
        // 1.255 of banana. The other sale is also number 17 but on terminal 4, so its lot "OUTRA"
        // would appear if the rows were matched by sale number alone. Product 12 has no weights,
        // which leaves them null.
        TTestDatabases::Exec(
            FDB->Destination(),
            "INSERT INTO CADPRO (PROCOD, PRONOME, PROREF, PROPESO, PROPESOBRU) VALUES (10, 'ARROZ', 'ARZ-5', 5, 5.2);"
            "INSERT INTO CADPRO (PROCOD, PRONOME, PROREF, PROPESO, PROPESOBRU) VALUES (11, 'FEIJAO', 'FEI-1', 1, 1.1);"
            "INSERT INTO CADPRO (PROCOD, PRONOME, PROREF) VALUES (12, 'BANANA', 'BAN');"
            // The sale's lots: two of rice, the cancelled beans, a banana sold
            // without lot ("N"), and a lot of another sale.
            "INSERT INTO VENPR (NVENDA, SEQ, NCAIXA, CODPROD) VALUES (17, 1, 3, 10);"
            "INSERT INTO VENPR (NVENDA, SEQ, NCAIXA, CODPROD) VALUES (17, 2, 3, 11);"
            "INSERT INTO VENPR (NVENDA, SEQ, NCAIXA, CODPROD) VALUES (17, 3, 3, 12);"
            "INSERT INTO VENPR (NVENDA, SEQ, NCAIXA, CODPROD) VALUES (17, 1, 4, 11);"
            "INSERT INTO VENPRLOTE (NVENDA, NCAIXA, SEQ, H6_LOTE, H6_QTD) VALUES (17, 3, 1, 'L2016-07A', 1.5);"
            "INSERT INTO VENPRLOTE (NVENDA, NCAIXA, SEQ, H6_LOTE, H6_QTD) VALUES (17, 3, 1, 'l2016-08b', 0.5);"
            "INSERT INTO VENPRLOTE (NVENDA, NCAIXA, SEQ, H6_LOTE, H6_QTD) VALUES (17, 3, 2, 'F1', 1);"
            "INSERT INTO VENPRLOTE (NVENDA, NCAIXA, SEQ, H6_LOTE, H6_QTD) VALUES (17, 3, 3, 'n', 1.255);"
            "INSERT INTO VENPRLOTE (NVENDA, NCAIXA, SEQ, H6_LOTE, H6_QTD) VALUES (17, 4, 1, 'OUTRA', 3);");
    }

    void SetUp() override
    {
        TImpressoraProxyTest::SetUp();
        // A fixed time keeps the moment of printing the same in every run; otherwise the golden
        // files could not match. TearDown undoes it.
        SetPlatformClock(EncodeDateTime(2016, 8, 1, 18, 45, 30, 0));
        // The database outlives the test, and Parametro210(true) leaves 'S' behind, so the
        // parameter is put back before each one.
        TTestDatabases::Exec(FDB->BackOffice(), "UPDATE PARAMETRO SET M6_VALOR = 'N' WHERE M6_ID = 210;");
        pesquisas = std::make_unique<TDMPesquisas>(&FDB->BackOffice());
        pesquisas->DataModuleCreate();
        // The global is a plain pointer to the object this fixture owns, valid only until
        // TearDown.
        DMPesquisas = pesquisas.get();
        parametros = std::make_shared<TParametro>();
        parametros->SetConnection(&FDB->BackOffice());
        // New objects for each test: texts that a case sets on caixaPDV, or a value it sets on the
        // cash session, do not reach the next one.
        emitente = std::make_shared<TCadEmp>();
        emitente->EMPCOD = 1;
        emitente->NOMEABREVIADO = "MERCADO BOM PREÇO";
        caixaPDV = std::make_shared<TCaixaPDV>();
        caixaPDV->NrCaixa = 3;
        caixaPDV->Identificacao = "Caixa Três";
        usuarioLogado = std::make_shared<TUsuario>();
        usuarioLogado->USUNAME = "Ana Souza";
        usuarioLogado->USUNRO = 7;
        configuracao = std::make_shared<TConfiguracao>();
        auto sessao = std::make_unique<TCaixaControle>();
        sessao->S1_ID = 12;
        // The session is handed over to configuracao here, so it is filled in before the move;
        // cases reach it later through configuracao->CaixaControle().
        configuracao->SetCaixaControle(std::move(sessao));
        MenssagensNaoFiscal = std::make_shared<TStringList>();
        MenssagensNaoFiscal->Add("Obrigado pela preferência");
        MenssagensNaoFiscal->Add("Trocas em até 30 dias");
    }

    void TearDown() override
    {
        // Cleared before the object is destroyed so that the global does not point at freed
        // memory.
        DMPesquisas = nullptr;
        pesquisas.reset();
        SetPlatformClock(std::nullopt);
        // Last, in the reverse order of SetUp, once everything built on top of the base has been
        // taken down.
        TImpressoraProxyTest::TearDown();
    }

public:
    // Public, like CompararComGolden, because the lambdas of kCasosNaoFiscais are not members of
    // the fixture. It changes the row in the back office database, not an object in memory.
    void Parametro210(bool ligado)
    {
        TTestDatabases::Exec(FDB->BackOffice(), std::string("UPDATE PARAMETRO SET M6_VALOR = '") +
                                                    (ligado ? "S" : "N") + "' WHERE M6_ID = 210;");
    }

    void CompararComGolden(const std::string& nome)
    {
        const std::string arquivo = SourceDir() + "/tests/devices/golden/" + nome + ".txt";
        // The recording is compared as it stands, without replacing the program folder as the
        // fiscal tests do, so a path in a printout would tie its golden file to one machine.
        const std::string texto = imp->Texto();
        if (std::getenv("KIVO_UPDATE_GOLDEN")) WriteFileBytes(arquivo, texto);
        // A failed ASSERT returns from this method only, not from the test that called it. Checks
        // placed after a call to it would still run.
        ASSERT_TRUE(FileExists(arquivo)) << arquivo;
        EXPECT_EQ(texto, ReadFileBytes(arquivo)) << nome;
    }

protected:
    std::unique_ptr<TDMPesquisas> pesquisas;
};

// A case builds its own data and makes the print call itself. It receives the fixture, to change
// parameter 210, and the recording printer, to change its columns or cutter. The name is also the
// golden file's base name.
struct TCasoNaoFiscal {
    const char* nome;
    std::function<void(TImpressaoNaoFiscal&, TImpressoraProxy&, TImpressoraGravadora&)> imprimir;
};

// Kept apart from TImpressaoNaoFiscal so that the plain TEST_F tests below need no parameter.
class TImpressaoNaoFiscalGolden : public TImpressaoNaoFiscal, public ::testing::WithParamInterface<TCasoNaoFiscal> {};

TEST_P(TImpressaoNaoFiscalGolden, WholePrintoutMatchesTheGoldenFile)
{
    // The proxy is obtained before the case runs, so changes a case makes to the printer or to
    // parameter 210 come after this point.
    Proxy();
    GetParam().imprimir(*this, Proxy(), *imp);
    EXPECT_TRUE(perguntas->Feitas.empty());
    CompararComGolden(GetParam().nome);
}

// Closes three wallets whose balances are 249.75, 0.1 and 0.2. The first two are counted exactly,
// so digitadoCartao alone decides the outcome: 0.2 matches the balance and 0.201 leaves a
// difference of 0.001.
void FechamentoExemplo(TImpressoraProxy& proxy, double digitadoCartao)
{
    TUsuario ana;
    ana.USUNAME = "Ana Souza";
    TModelList<TCaixaFechamento> linhas;
    LinhaFechamento(linhas, 1, 1500.25, 1250.5, 249.75, 249.75);
    LinhaFechamento(linhas, 2, 0.1, 0, 0.1, 0.1);
    LinhaFechamento(linhas, 3, 0.2, 0, 0.2, digitadoCartao);
    proxy.ImprimirFechamento(ana, linhas);
}

const TCasoNaoFiscal kCasosNaoFiscais[] = {
    // Items without discount: no totals block even with VALDESCT set.
    {"nao_fiscal_sem_desconto_nos_itens",
     [](TImpressaoNaoFiscal&, TImpressoraProxy& p, TImpressoraGravadora&) {
         auto v = VendaExemplo();
         v->VALDESCT = 2;
         v->OBS.clear();
         p.ImprimirExtratoNaoFiscal(*v);
     }},
    // Item discounts, parameter 210 on (12,34 gives "1234"), the terminal's
    // start and end texts, a street of 57 characters.
    {"nao_fiscal_descontos_qrcode_textos_rua_57",
     [](TImpressaoNaoFiscal& t, TImpressoraProxy& p, TImpressoraGravadora&) {
         t.Parametro210(true);
         caixaPDV->H4_TEXTO_INICIO_NAOFISCAL = "*** PEDIDO DE VENDA ***\r\nNão é documento fiscal";
         caixaPDV->H4_TEXTO_FIM_NAOFISCAL = "Volte sempre!";
         auto v = VendaExemplo();
         DescontosVenda(*v);
         // Comes after DescontosVenda, which would set the total back to 49.72.
         v->VALTOTAL = 12.34;
         EntregaVenda(*v, "Avenida Brigadeiro Faria Lima dos Bandeirantes Sul", "12345");
         p.ImprimirExtratoNaoFiscal(*v);
     }},
    {"nao_fiscal_rua_70",
     [](TImpressaoNaoFiscal&, TImpressoraProxy& p, TImpressoraGravadora&) {
         auto v = VendaExemplo();
         EntregaVenda(*v, "Avenida Brigadeiro Faria Lima dos Bandeirantes Sul Paulista Leste", "123");
         // Leaves this receipt without change, unlike the case above, which keeps 8.68.
         v->VALTROCO = 0;
         p.ImprimirExtratoNaoFiscal(*v);
     }},
    // Two payments on wallets with vouchers (each its own value and cut),
    // one without; a CPF customer with delivery.
    {"cupom_vinculado_cpf",
     [](TImpressaoNaoFiscal&, TImpressoraProxy& p, TImpressoraGravadora& imp) {
         imp.Guilhotina = false;
         auto v = VendaExemplo();
         // Moves the second payment from cash to wallet 3, which has vouchers, as wallet 2 of the
         // first payment does. The cash payment added below is the one that gives none.
         v->Pagamentos[1]->CARCOD = 3;
         v->Pagamentos[1]->VALOR = 31.32;
         TPagamento* dinheiro = v->Pagamentos.Add();
         dinheiro->CARCOD = 1;
         dinheiro->VALOR = 9;
         EntregaVenda(*v, "RUA DAS PALMEIRAS", "45");
         // Must follow EntregaVenda, which fills the complement with "APTO 31".
         v->ENTREGA_COMPLEMENTO.clear();
         p.ImprimirCupomVinculado(*v);
     }},
    {"cupom_vinculado_cnpj",
     [](TImpressaoNaoFiscal&, TImpressoraProxy& p, TImpressoraGravadora& imp) {
         imp.Colunas = 42;
         auto v = VendaExemplo();
         // Fourteen digits in the field that otherwise holds an eleven-digit CPF; the sample has
         // no separate field for a company.
         v->CLICGC = "11222333000181";
         v->NOMCLIE = "EMPRESA CLIENTE LTDA";
         p.ImprimirCupomVinculado(*v);
     }},
    {"venda_excluida",
     [](TImpressaoNaoFiscal&, TImpressoraProxy& p, TImpressoraGravadora&) {
         auto v = VendaExemplo();
         DescontosVenda(*v);
         EntregaVenda(*v, "RUA DAS PALMEIRAS", "45");
         p.ImprimirVendaExcluida(*v);
     }},
    {"abertura", [](TImpressaoNaoFiscal&, TImpressoraProxy& p, TImpressoraGravadora&) { p.ImprimirAbertura(150); }},
    // The withdrawal ends with the driver's cut, the supply with the proxy's.
    {"retirada",
     [](TImpressaoNaoFiscal&, TImpressoraProxy& p, TImpressoraGravadora& imp) {
         imp.Guilhotina = false;
         // The temporary movement lives until the end of this statement, which covers the whole
         // call.
         p.Sangria(*MovimentoExemplo());
     }},
    {"suprimento",
     [](TImpressaoNaoFiscal&, TImpressoraProxy& p, TImpressoraGravadora& imp) {
         imp.Guilhotina = false;
         auto m = MovimentoExemplo();
         m->S2_CARCOD = 2;
         // Together with the other wallet, shows the slip for a movement that has no description.
         m->S2_DESCRICAO.clear();
         p.Suprimento(*m);
     }},
    // 0.001 counted over the balance prints the divergence block; the value
    // left for the next operator prints its line.
    {"fechamento_48_divergencia",
     [](TImpressaoNaoFiscal&, TImpressoraProxy& p, TImpressoraGravadora&) {
         // Set on the session created in SetUp, which is replaced for the next test.
         configuracao->CaixaControle()->S1_VALOR_PROXIMO = 50;
         FechamentoExemplo(p, 0.201);
     }},
    // 0.1 + 0.2 counted against 0.3 of balance is no difference.
    {"fechamento_42_sem_divergencia",
     [](TImpressaoNaoFiscal&, TImpressoraProxy& p, TImpressoraGravadora& imp) {
         imp.Colunas = 42;
         TUsuario ana;
         ana.USUNAME = "Ana Souza";
         TModelList<TCaixaFechamento> linhas;
         // Line by line the counted values differ from the balances, 0.1 against 0.3 and 0.2
         // against 0; only the sums agree. In binary 0.1 + 0.2 gives 0.30000000000000004, so an
         // exact comparison of doubles would report a divergence here, while the case above still
         // needs 0.001 to be noticed.
         LinhaFechamento(linhas, 1, 0.3, 0, 0.3, 0.1);
         LinhaFechamento(linhas, 2, 0, 0, 0, 0.2);
         p.ImprimirFechamento(ana, linhas);
     }},
    {"separacao",
     [](TImpressaoNaoFiscal&, TImpressoraProxy& p, TImpressoraGravadora&) { p.ImprimirSeparacao(*VendaExemplo()); }},
};

// Names each test after its case, so one can be run alone with a filter. Two cases with the same
// name would be rejected by GoogleTest.
INSTANTIATE_TEST_SUITE_P(Casos, TImpressaoNaoFiscalGolden, ::testing::ValuesIn(kCasosNaoFiscais),
                         [](const auto& info) { return std::string(info.param.nome); });

TEST_F(TImpressaoNaoFiscal, TheNonFiscalReceiptFlagsTheSaleOnlyWhenItPrinted)
{
    InserirVenda(17, "");
    // Makes the recording printer fail when it reaches the QR code, which is printed only with
    // parameter 210 on, hence the next line.
    imp->FalharEm = "QR:";
    Parametro210(true);
    EXPECT_EQ(MessageOf([&] { Proxy().ImprimirExtratoNaoFiscal(*VendaExemplo()); }), "Impressora sem papel");
    // The printer is released even though the printing failed halfway; otherwise the next receipt
    // would find it still held.
    EXPECT_EQ(imp->Chamadas.back(), "Liberar");
    EXPECT_EQ(Impresso(17), "");
    // The same receipt is printed again without the failure, which shows that the empty mark above
    // came from the error and not from a missing sale.
    imp->FalharEm.clear();
    Proxy().ImprimirExtratoNaoFiscal(*VendaExemplo());
    EXPECT_EQ(Impresso(17), "S");
}

TEST_F(TImpressaoNaoFiscal, SupplyPausesWithoutCutterWithdrawalDoesNot)
{
    imp->Guilhotina = false;
    Proxy().Sangria(*MovimentoExemplo());
    EXPECT_TRUE(pausas.empty());
    Proxy().Suprimento(*MovimentoExemplo());
    // The list accumulates over the test: the supply adds the first pause of 3000, and the deleted
    // sale and the receipt add one each below. The withdrawal adds none.
    EXPECT_EQ(pausas, std::vector<int>{3000});
    Proxy().ImprimirVendaExcluida(*VendaExemplo());
    Proxy().ImprimirExtratoNaoFiscal(*VendaExemplo());
    EXPECT_EQ(pausas, (std::vector<int>{3000, 3000, 3000}));
}

TEST_F(TImpressaoNaoFiscal, TheSeparationIsRefusedBeforeThePrinterIsTouched)
{
    Proxy();
    auto naoTransmitida = VendaExemplo();
    // Only the status differs from a sale that may be printed, so the message can come from no
    // other check. The cancelled sale below keeps its status of 1 for the same reason.
    naoTransmitida->STATUS_ENVIADO = 0;
    EXPECT_EQ(MessageOf([&] { Proxy().ImprimirSeparacao(*naoTransmitida); }),
              "Só é possível imprimir a separação após transmitir a venda");
    auto cancelada = VendaExemplo();
    cancelada->SITREG = "*";
    EXPECT_EQ(MessageOf([&] { Proxy().ImprimirSeparacao(*cancelada); }),
              "Venda está cancelada, impressão não permitida");
    // Both refusals come before the first call to the printer, so there is nothing to release.
    EXPECT_TRUE(imp->Chamadas.empty());
}

TEST_F(TImpressaoNaoFiscal, CashSlipsNameWalletsTheSearchLeavesOut)
{
    // Each function builds its own data with wallet 4, which the wallet search leaves out, so the
    // name "DESPESAS" has to be found by another way on all three slips.
    const std::function<void()> slips[] = {
        [&] {
            auto m = MovimentoExemplo();
            m->S2_CARCOD = 4;
            Proxy().Suprimento(*m);
        },
        [&] {
            auto m = MovimentoExemplo();
            m->S2_CARCOD = 4;
            Proxy().Sangria(*m);
        },
        [&] {
            TUsuario ana;
            ana.USUNAME = "Ana Souza";
            TModelList<TCaixaFechamento> linhas;
            LinhaFechamento(linhas, 4, 10, 0, 10, 10);
            Proxy().ImprimirFechamento(ana, linhas);
        },
    };
    for (const auto& slip : slips) {
        // Without this, the name printed by an earlier slip would satisfy the check for a later
        // one.
        imp->Chamadas.clear();
        EXPECT_NO_THROW(slip());
        EXPECT_NE(imp->Texto().find("DESPESAS"), std::string::npos) << imp->Texto();
    }
}

TEST_F(TImpressaoNaoFiscal, UnknownWalletsAndCitiesEndThePrintoutNamingTheCode)
{
    auto v = VendaExemplo();
    EntregaVenda(*v, "RUA DAS PALMEIRAS", "45");
    // Replaces the registered city set by EntregaVenda with a code that has no row in CADCID.
    v->ENTREGA_CIDCOD = 999;
    EXPECT_EQ(MessageOf([&] { Proxy().ImprimirExtratoNaoFiscal(*v); }),
              "Não foi possível localizar a cidade de código 999");
    // The city is looked up with the printer already in use, so the error must still pass through
    // the release. The same is checked for the wallet below.
    EXPECT_EQ(imp->Chamadas.back(), "Liberar");

    auto m = MovimentoExemplo();
    m->S2_CARCOD = 77;
    EXPECT_EQ(MessageOf([&] { Proxy().Sangria(*m); }),
              "Não foi possível localizar a carteira de código 77\rCarteira não cadastrada");
    EXPECT_EQ(imp->Chamadas.back(), "Liberar");

    // A wallet code of zero ends the vouchers with the loader's error; the
    // vouchers before it are printed.
    imp->Chamadas.clear();
    auto semCarteira = VendaExemplo();
    // The first payment stays on wallet 2 and gives its voucher; the second then fails. That is
    // why exactly one cut is expected below.
    semCarteira->Pagamentos[1]->CARCOD = 0;
    EXPECT_EQ(MessageOf([&] { Proxy().ImprimirCupomVinculado(*semCarteira); }),
              "Código não pode ser menor ou igual a zero -> TCarteira");
    int cortes = 0;
    // The comparison yields 0 or 1, so this counts the cuts.
    for (const std::string& c : imp->Chamadas) cortes += c == "Corta";
    EXPECT_EQ(cortes, 1);
    EXPECT_EQ(imp->Chamadas.back(), "Liberar");
}

TEST_F(TImpressaoNaoFiscal, TheClosingOnAWindowsPrinterGoesToTheReportModuleOnly)
{
    // The model is what sends the closing to the report module. It is set before the proxy is
    // obtained, and the recording printer must end without a single call.
    imp->Modelo = "Windows";
    Proxy();
    FechamentoExemplo(Proxy(), 0.2);
    ASSERT_EQ(relatorios->Chamadas, std::vector<std::string>{"ImprimirFechamentoCaixa:Ana Souza:3"});
    EXPECT_TRUE(imp->Chamadas.empty());
}

TEST_F(TImpressaoNaoFiscal, CashPrintoutsLeaveTheirDebugTrace)
{
    // Starts from an empty file so that the lines read back are those of this test alone.
    WriteFileBytes(dm.File("Debug.txt"), "");
    Proxy().ImprimirAbertura(10);
    FechamentoExemplo(Proxy(), 0.2);
    Proxy().ImprimirSeparacao(*VendaExemplo());
    Proxy().Suprimento(*MovimentoExemplo());
    // Changed only for the last closing, which goes to the report module and so leaves a shorter
    // trace than the first one.
    imp->Modelo = "Windows";
    FechamentoExemplo(Proxy(), 0.2);

    std::vector<std::string> linhas;
    TStringList log;
    log.LoadFromFile(dm.File("Debug.txt"));
    // Drops everything up to and including the "]: " marker, three characters long, since what
    // precedes the message is not compared. Each line is taken to have the marker.
    for (const std::string& l : log) linhas.push_back(l.substr(l.find("]: ") + 3));
    const std::vector<std::string> preparo = {"Antes de impressora.Preparar", "Depois de impressora.Preparar",
                                              "Antes de impressora.Liberar", "Depois de impressora.Liberar"};
    // The opening gives the four printer lines and its end; the first closing puts a start and an
    // end around the same four.
    std::vector<std::string> esperado = preparo;
    esperado.push_back("Fim TBLLCaixaControle.ImprimirAbertura");
    esperado.push_back("Inicio TBLLCaixaControle.ImprimirFechamento");
    esperado.insert(esperado.end(), preparo.begin(), preparo.end());
    esperado.push_back("Fim TBLLCaixaControle.ImprimirFechamento");
    // A single block for two calls: of the separation and the supply, only one leaves the printer
    // lines.
    esperado.insert(esperado.end(), preparo.begin(), preparo.end());
    // The closing on the Windows model leaves only its start, with no printer lines and no end.
    esperado.push_back("Inicio TBLLCaixaControle.ImprimirFechamento");
    EXPECT_EQ(linhas, esperado);
}

TEST_F(TImpressaoNaoFiscal, WithTheNullPrinterEveryLayoutCompletesWithoutOutput)
{
    InserirVenda(17, "");
    // Turned on so that the receipt also goes through its QR code step on the null printer.
    Parametro210(true);
    impressora = std::make_shared<TImpressoraNula>();
    TImpressoraProxyPadrao proxy;
    // One sale serves four layouts in a row. It has a delivery address, a payment with voucher and
    // a sent status, so none of them is refused or cut short.
    auto v = VendaExemplo();
    EntregaVenda(*v, "RUA DAS PALMEIRAS", "45");
    proxy.ImprimirExtratoNaoFiscal(*v);
    proxy.ImprimirCupomVinculado(*v);
    proxy.ImprimirVendaExcluida(*v);
    proxy.ImprimirSeparacao(*v);
    proxy.ImprimirAbertura(150);
    proxy.Sangria(*MovimentoExemplo());
    proxy.Suprimento(*MovimentoExemplo());
    FechamentoExemplo(proxy, 0.201);
    // The sale is marked as printed although nothing came out: the mark follows from the receipt
    // ending without an error.
    EXPECT_EQ(Impresso(17), "S");
    // Neither the supply, the deleted sale nor the receipt waits here, unlike on a recording
    // printer without a cutter.
    EXPECT_TRUE(pausas.empty());
    EXPECT_TRUE(perguntas->Feitas.empty());
}

}  // namespace
