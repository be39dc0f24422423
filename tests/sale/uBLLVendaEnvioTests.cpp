// Posting sales to a separate destination database on the embedded engine:
// every destination row of a finished sale, the archive copy of its files,
// failures that leave the destination untouched and the sale pending,
// postings repeated without moving stock or receivables twice, and the
// selection of the pending sales.

#include "platform/uFiles.h"
#include "platform/uSysUtils.h"

#include "persistence/uCipherSettings.h"
#include "persistence/uFactorySQL.h"

#include "shell/uFuncoesUteis.h"

#include "sale/uBLLVendaArquivo.h"
#include "sale/uModelCadEmp.h"
#include "sale/uModelVendaArquivo.h"

#include "tests/sale/uBLLVendaCancelamentoFixture.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

class EnvioTest : public TVendaDestinoTest {
protected:
    void SetUp() override
    {
        TVendaDestinoTest::SetUp();
        TTestDatabases::Exec(db.Destination(),
                             "INSERT INTO CADPRO (PROCOD, PRONOME, PROREF, PROSAI) VALUES (1, 'ARROZ', 'ARR5', 10);"
                             "INSERT INTO CADPRO (PROCOD, PRONOME, PROREF, PROSAI) VALUES (3, 'OLEO', 'OLG', 0);"
                             "INSERT INTO CADCLI (CLICOD, CLINOME, VENCOD) VALUES (2, 'MARIA', 4);"
                             "INSERT INTO PROLOTE (PROCOD, LOTE, QTDE, H7_QLOCALPDV, DTVALID, LOTEBLOQ)"
                             " VALUES (1, 'L1', 50, 0, '2030-01-01', 'N');"
                             "INSERT INTO PROLOTE (PROCOD, LOTE, QTDE, H7_QLOCALPDV, DTVALID, LOTEBLOQ)"
                             " VALUES (3, 'L3', 50, 0, '2030-01-01', 'N');");
        configuracao->TipoEstoque = teLoteMaisVelho;
        configuracao->ForcarLoteEstoque = false;
        emitente->CONTR_LOTE = true;
    }

    // An issued sale of customer 2 saved locally: 2 x product 1, a cancelled
    // product 3 and 1.25 of product 3; paid half in cash and half on a
    // two-instalment booklet; one stored fiscal file.
    std::unique_ptr<TVenda> VendaEmitida()
    {
        std::unique_ptr<TVenda> v = bll->NovaVenda(2);
        for (auto [procod, qtd] : {std::pair{1, 2.0}, std::pair{3, 1.0}, std::pair{3, 1.25}}) {
            auto p = bll->BLLProduto().LoadProduto(procod);
            bll->AdicionaItem(p, qtd, 0, v.get(), p->ProTab1, "");
        }
        bll->Save(v.get());
        bll->CancelarItem(2, v.get());
        const double metade = FM(v->VALTOTAL / 2, 2);
        for (auto [carcod, tp, valor, parcelas] :
             {std::tuple{1, "01", metade, 0}, std::tuple{5, "AP", FM(v->VALTOTAL - metade, 2), 2}}) {
            TPagamento* p = v->Pagamentos.Add();
            p->NVENDA = v->NVENDA;
            p->NCAIXA = v->NCAIXA;
            p->CTRLABERTURA = v->CTRLABERTURA;
            p->SEQ = v->Pagamentos.Count();
            p->SITREG = "V";
            p->CARCOD = carcod;
            p->TPVENDA = tp;
            p->VALOR = valor;
            p->S6_QTD_PARCELAS = parcelas;
            p->NRDIASCOMP = 30;
        }
        v->TOTRECEBIDO = v->VALTOTAL;
        v->SITREG = "V";
        v->STCOD = StatusVenda::Emitida;
        bll->Save(v.get());

        TModelVendaArquivo arquivo;
        arquivo.TIPCOD = 1;
        arquivo.DATA = Date();
        arquivo.HORA = Time();
        arquivo.ARQUIVO = "<CFe>" + std::to_string(v->NVENDA) + "</CFe>";
        arquivo.NVENDA = v->NVENDA;
        arquivo.NCAIXA = v->NCAIXA;
        arquivo.FILENAME = "AD1.xml";
        TFactorySQL::Save(&arquivo, &db.Local());
        return bll->LoadVenda(v->NVENDA);
    }

    std::string Chave(const TVenda& v)
    {
        return " where NVENDA = " + std::to_string(v.NVENDA) + " and NCAIXA = " + std::to_string(v.NCAIXA);
    }
    // Everything the posting writes on the destination for the sale, stock
    // and receivables included, to compare before and after.
    std::string NoDestino(const TVenda& v)
    {
        const std::string k = Chave(v);
        return Linhas(db.Destination(), "select SITREG, STCOD, VALTOTAL, CODCLIE from VEND" + k) + "#" +
               Linhas(db.Destination(), "select SEQ, CODPROD, QTDE, SITREG from VENPR" + k + " order by SEQ") + "#" +
               Linhas(db.Destination(), "select SEQ, H6_LOTE, H6_QTD from VENPRLOTE" + k + " order by SEQ") + "#" +
               Linhas(db.Destination(), "select SEQ, CARCOD, TPVENDA, VALOR from VENTP" + k + " order by SEQ") + "#" +
               Linhas(db.Destination(), "select PROCOD, PROSAI from CADPRO order by PROCOD") + "#" +
               Linhas(db.Destination(), "select LOTE, QTDE from PROLOTE order by LOTE") + "#" +
               Linhas(db.Destination(), "select DUPRNUM, DUPRVAL from DUPREC order by DUPRNUM");
    }
    std::string Local(const TVenda& v)
    {
        return Linhas(db.Local(),
                      "select STCOD, coalesce(STATUS_ENVIADO, 0) from VEND where NVENDA = " + std::to_string(v.NVENDA));
    }
    int ArquivosNoArquivoMensal(const TVenda& v)
    {
        std::unique_ptr<TDBConnection> conn = TBLLVendaArquivo::GetConnectionArquivos(v.DTVENDA);
        const int n = Conta(*conn, "select count(*) from VEND_ARQUIVOS" + Chave(v));
        conn->Close();
        return n;
    }
    // A trigger that refuses every insert into the table with its own text.
    void Recusar(const std::string& tabela)
    {
        TTestDatabases::Exec(db.Destination(), "CREATE EXCEPTION E_RECUSA 'recusado pelo servidor';\n"
                                               "SET TERM ^ ;\n"
                                               "CREATE TRIGGER T_RECUSA FOR " +
                                                   tabela +
                                                   " BEFORE INSERT AS BEGIN EXCEPTION E_RECUSA; END^\n"
                                                   "SET TERM ; ^\n");
    }
    void Aceitar() { TTestDatabases::Exec(db.Destination(), "DROP TRIGGER T_RECUSA;\nDROP EXCEPTION E_RECUSA;\n"); }
};

TEST_F(EnvioTest, AFinishedSaleReachesEveryDestinationTableInOnePosting)
{
    std::unique_ptr<TVenda> v = VendaEmitida();
    const double total = v->VALTOTAL;
    ASSERT_GT(total, 0);

    bll->EnviaVendaZIRADodu(v.get());

    EXPECT_GE(v->STCOD, StatusVenda::Enviada);
    EXPECT_EQ(v->STATUS_ENVIADO, 1);
    EXPECT_EQ(Conta(db.Local(), "select count(*) from VEND where STCOD >= 90 and STATUS_ENVIADO = 1"), 1);

    const std::string k = Chave(*v);
    // The row carries the status the sale had when it was posted.
    EXPECT_EQ(Linhas(db.Destination(), "select SITREG, STCOD, CODCLIE, QTITENS from VEND" + k), "V;40;2;3;|");
    EXPECT_NEAR(Valor(db.Destination(), "select VALTOTAL from VEND" + k).AsDouble(), total, 1e-6);
    // Cancelled items are posted too, with their record state.
    EXPECT_EQ(Linhas(db.Destination(), "select SEQ, CODPROD, QTDE, SITREG from VENPR" + k + " order by SEQ"),
              "1;1;2;null;|2;3;1;*;|3;3;1,25;null;|");
    EXPECT_EQ(Linhas(db.Destination(), "select SEQ, CARCOD, TPVENDA from VENTP" + k + " order by SEQ"),
              "1;1;01;|2;5;AP;|");
    // Stock out of the live items; the batch portion of product 1.
    EXPECT_EQ(Linhas(db.Destination(), "select PROCOD, PROSAI from CADPRO order by PROCOD"), "1;12;|3;1,25;|");
    EXPECT_EQ(Linhas(db.Destination(), "select SEQ, H6_LOTE, H6_QTD from VENPRLOTE" + k + " order by SEQ"),
              "1;L1;2;|3;L3;1,25;|");
    EXPECT_DOUBLE_EQ(Valor(db.Destination(), "select QTDE from PROLOTE where LOTE = 'L1'").AsDouble(), 48);
    // Two instalments of the booklet payment.
    EXPECT_EQ(Conta(db.Destination(), "select count(*) from DUPREC where NVENDA = " + std::to_string(v->NVENDA)), 2);
    EXPECT_EQ(ArquivosNoArquivoMensal(*v), 1);
    // Nothing of it reached the back office proper.
    EXPECT_EQ(Conta(db.BackOffice(), "select count(*) from VEND"), 0);
}

// The contingency copy of a sale is a new sale made from the loaded one:
// posted as it stands after the copy (the payment screen never reloads it),
// its items reach the destination under its own number.
TEST_F(EnvioTest, ACopyIsPostedWithItsOwnItemsUnderItsNumber)
{
    std::unique_ptr<TVenda> v = VendaEmitida();
    const int primeira = v->NVENDA;
    bll->Duplicar(v.get());
    ASSERT_NE(v->NVENDA, primeira);
    for (const TVendaItem* item : v->Itens) EXPECT_EQ(item->NVENDA, v->NVENDA) << "item " << item->SEQ;

    bll->EnviaVendaZIRADodu(v.get());

    const std::string k = Chave(*v);
    EXPECT_EQ(Linhas(db.Destination(), "select SEQ, CODPROD, QTDE, SITREG from VENPR" + k + " order by SEQ"),
              "1;1;2;null;|2;3;1;*;|3;3;1,25;null;|");
    EXPECT_EQ(Conta(db.Destination(), "select count(*) from VENPR where NVENDA <> " + std::to_string(v->NVENDA)), 0);
    EXPECT_EQ(Linhas(db.Destination(), "select SEQ, H6_LOTE, H6_QTD from VENPRLOTE" + k + " order by SEQ"),
              "1;L1;2;|3;L3;1,25;|");
    EXPECT_EQ(Linhas(db.Destination(), "select PROCOD, PROSAI from CADPRO order by PROCOD"), "1;12;|3;1,25;|");
}

TEST_F(EnvioTest, PostingAgainChangesNeitherStockNorBatchesNorReceivables)
{
    std::unique_ptr<TVenda> v = VendaEmitida();
    bll->EnviaVendaZIRADodu(v.get());
    const std::string depois = NoDestino(*v);

    // The list of finished sales sends it again...
    bll->EnviaVendaZIRADodu(v.get());
    // ...and a retry after the local save was lost (the sale still issued).
    TTestDatabases::Exec(db.Local(), "update VEND set STCOD = 40, STATUS_ENVIADO = 0;");
    bll->EnviarVendasPendentes();

    const std::string agora = NoDestino(*v);
    // The sale row's status is the one of each posting; everything else stays.
    EXPECT_EQ(agora.substr(agora.find('#')), depois.substr(depois.find('#')));
    EXPECT_EQ(Conta(db.Destination(), "select count(*) from VEND"), 1);
    EXPECT_EQ(Local(*v).substr(0, 2), "90");
    EXPECT_EQ(ArquivosNoArquivoMensal(*v), 1);
}

TEST_F(EnvioTest, ACancelledSaleGivesBackOnlyWhatItsPostingTook)
{
    // Posted, then cancelled: stock and batch back, receivables gone.
    std::unique_ptr<TVenda> v = VendaEmitida();
    const std::string antes = Linhas(db.Destination(), "select PROCOD, PROSAI from CADPRO order by PROCOD");
    bll->EnviaVendaZIRADodu(v.get());
    v->SITREG = "*";
    v->STCOD = StatusVenda::Cancelada;
    v->STATUS_ENVIADO = 0;
    bll->EnviaVendaZIRADodu(v.get());
    EXPECT_EQ(Linhas(db.Destination(), "select PROCOD, PROSAI from CADPRO order by PROCOD"), antes);
    EXPECT_DOUBLE_EQ(Valor(db.Destination(), "select QTDE from PROLOTE where LOTE = 'L1'").AsDouble(), 50);
    EXPECT_EQ(Conta(db.Destination(), "select count(*) from DUPREC"), 0);
    EXPECT_EQ(Linhas(db.Destination(), "select SITREG, STCOD from VEND"), "*;60;|");

    // Cancelled before it was ever posted: the destination never took its
    // stock, so nothing is given back (and posting it twice changes nothing).
    std::unique_ptr<TVenda> w = VendaEmitida();
    w->SITREG = "*";
    w->STCOD = StatusVenda::Cancelada;
    bll->Save(w.get());
    bll->EnviaVendaZIRADodu(w.get());
    w->STATUS_ENVIADO = 0;
    bll->EnviaVendaZIRADodu(w.get());
    EXPECT_EQ(Linhas(db.Destination(), "select PROCOD, PROSAI from CADPRO order by PROCOD"), antes);
    EXPECT_DOUBLE_EQ(Valor(db.Destination(), "select QTDE from PROLOTE where LOTE = 'L1'").AsDouble(), 50);
    EXPECT_EQ(Conta(db.Destination(), "select count(*) from DUPREC"), 0);
    EXPECT_EQ(Linhas(db.Destination(), "select SITREG from VEND" + Chave(*w)), "*;|");
}

TEST_F(EnvioTest, TheFilesOfASaleOfAnotherMonthGoToThatMonthsArchiveAndAreReplacedOnRepost)
{
    std::unique_ptr<TVenda> v = VendaEmitida();
    v->DTVENDA = IncMonth(Date(), -1);
    bll->Save(v.get());
    bll->EnviaVendaZIRADodu(v.get());
    bll->EnviaVendaZIRADodu(v.get());
    EXPECT_EQ(ArquivosNoArquivoMensal(*v), 1);
    TVenda deste;
    deste.NVENDA = v->NVENDA;
    deste.NCAIXA = v->NCAIXA;
    deste.DTVENDA = Date();
    EXPECT_EQ(ArquivosNoArquivoMensal(deste), 0);
}

// Attaching the month's archive costs many times the copy of a sale's
// files: the posting keeps it open from one sale to the next, and opens
// another month's, or the archive of a changed setting, in its place.
TEST_F(EnvioTest, TheMonthsArchiveStaysOpenFromOnePostingToTheNextAndFollowsTheMonthAndTheSetting)
{
    TBLLVendaArquivo& arquivo = bll->BLLVendaArquivos();
    auto conexao = [&](TDateTime dia) {
        return Valor(arquivo.ConexaoArquivosDoMes(dia), "select CURRENT_CONNECTION from RDB$DATABASE");
    };
    std::unique_ptr<TVenda> v1 = VendaEmitida();
    bll->EnviaVendaZIRADodu(v1.get());
    const int64_t aberta = conexao(v1->DTVENDA).AsInt64();
    std::unique_ptr<TVenda> v2 = VendaEmitida();
    bll->EnviaVendaZIRADodu(v2.get());
    EXPECT_EQ(conexao(v2->DTVENDA).AsInt64(), aberta);
    EXPECT_EQ(ArquivosNoArquivoMensal(*v1), 1);
    EXPECT_EQ(ArquivosNoArquivoMensal(*v2), 1);

    std::unique_ptr<TVenda> anterior = VendaEmitida();
    anterior->DTVENDA = IncMonth(Date(), -1);
    bll->Save(anterior.get());
    bll->EnviaVendaZIRADodu(anterior.get());
    EXPECT_EQ(ArquivosNoArquivoMensal(*anterior), 1);
    EXPECT_NE(arquivo.ConexaoArquivosDoMes(anterior->DTVENDA).Parameter()->DataBase(),
              arquivo.ConexaoArquivosDoMes(v1->DTVENDA).Parameter()->DataBase());

    // The archive account changed in the settings: the next use attaches with it.
    const uint16_t chave = CipherSettings().IniStartKey;
    dm.WriteIni(ReadFileBytes(dm.File("KIVOSat.ini")) + "[DBARQUIVOS]\nUSUARIO=" + EncryptIni("OUTRO", chave) +
                "\nSENHA=" + EncryptIni("outra", chave) + "\n");
    EXPECT_EQ(arquivo.ConexaoArquivosDoMes(v1->DTVENDA).Parameter()->User(), "OUTRO");
}

// Every posting replaces the sale's copy in the month's archive, which by
// the end of a busy month holds hundreds of thousands of files: it reads
// the sale's own files, not the month's.
TEST_F(EnvioTest, APostingReadsOnlyTheSalesOwnFilesInTheMonthsArchive)
{
    std::unique_ptr<TVenda> primeira = VendaEmitida();
    bll->EnviaVendaZIRADodu(primeira.get());
    TDBConnection& arquivo = bll->BLLVendaArquivos().ConexaoArquivosDoMes(primeira->DTVENDA);
    // The first posting of a sale, and the same sale posted again.
    auto lidas = [&] {
        std::unique_ptr<TVenda> v = VendaEmitida();
        int64_t antes = TTestDatabases::LinhasLidas(arquivo, "VEND_ARQUIVOS");
        bll->EnviaVendaZIRADodu(v.get());
        const int64_t primeiro = TTestDatabases::LinhasLidas(arquivo, "VEND_ARQUIVOS") - antes;
        antes = TTestDatabases::LinhasLidas(arquivo, "VEND_ARQUIVOS");
        bll->EnviaVendaZIRADodu(v.get());
        const int64_t repostagem = TTestDatabases::LinhasLidas(arquivo, "VEND_ARQUIVOS") - antes;
        EXPECT_EQ(ArquivosNoArquivoMensal(*v), 1);
        return std::pair{primeiro, repostagem};
    };
    const auto vazio = lidas();
    TTestDatabases::Exec(arquivo,
                         "SET TERM ^ ;\nEXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 3000) DO BEGIN"
                         " INSERT INTO VEND_ARQUIVOS (ID, TIPCOD, DATA, HORA, ARQUIVO, NVENDA, NCAIXA, FILENAME)"
                         " VALUES (1000000 + :I, 1, CURRENT_DATE, CURRENT_TIME, 'x', 500000 + :I, 3, 'AD1.xml');"
                         " I = I + 1; END END^\nSET TERM ; ^\n");
    const auto cheio = lidas();
    EXPECT_EQ(cheio.first, vazio.first);
    EXPECT_EQ(cheio.second, vazio.second);
}

struct TCasoRecusa {
    const char* tabela;
    const char* mensagem;
};

class EnvioRecusadoTest : public EnvioTest, public ::testing::WithParamInterface<TCasoRecusa> {};

TEST_P(EnvioRecusadoTest, ARefusedRowLeavesTheDestinationAsItWasAndTheSalePending)
{
    const TCasoRecusa& c = GetParam();
    std::unique_ptr<TVenda> v = VendaEmitida();
    const std::string antes = NoDestino(*v);
    const std::string localAntes = Local(*v);
    Recusar(c.tabela);

    const std::string msg = MessageOf([&] { bll->EnviaVendaZIRADodu(v.get()); });
    EXPECT_EQ(msg.rfind(c.mensagem, 0), 0u) << msg;
    EXPECT_NE(msg.find("recusado pelo servidor"), std::string::npos) << msg;
    EXPECT_EQ(NoDestino(*v), antes);
    EXPECT_EQ(Local(*v), localAntes);
    EXPECT_EQ(v->STCOD, StatusVenda::Emitida);
    EXPECT_EQ(v->STATUS_ENVIADO, 0);
    EXPECT_EQ(Destino().TransactionCount(), 0);

    // The pending run logs the failure and goes on; once the destination
    // accepts the rows, the next run posts the sale.
    bll->EnviarVendasPendentes();
    EXPECT_EQ(Local(*v), localAntes);
    Aceitar();
    bll->EnviarVendasPendentes();
    EXPECT_EQ(Local(*v).substr(0, 2), "90");
    EXPECT_EQ(Conta(db.Destination(), "select count(*) from VENPR"), 3);
}

INSTANTIATE_TEST_SUITE_P(Tabelas, EnvioRecusadoTest,
                         ::testing::Values(TCasoRecusa{"VEND", "VEND.ApplyUpdates(0) -> "},
                                           TCasoRecusa{"VENPR", "VENPR.ApplyUpdates(0) -> SEQ 3 -> "},
                                           TCasoRecusa{"VENTP", "VENTP.ApplyUpdates(0) -> "},
                                           // After stock and batches moved.
                                           TCasoRecusa{"DUPREC", ""}));

TEST_F(EnvioTest, ARowAnotherTerminalHoldsMakesThePostingWaitAndRunAgain)
{
    // Another terminal's posting holds the product's stock row. This one
    // waits for it (a short lock wait here), is refused, undoes everything
    // and runs again once the other has committed: posted once, stock moved
    // once for each.
    std::unique_ptr<TVenda> v = VendaEmitida();
    std::unique_ptr<TDBConnection> outro = db.NewConnection(TTestDatabases::dbDestination);
    Destino().getConnection()->Settings().LockTimeout = 1;
    const int t = outro->StarTransaction();
    TTestDatabases::Exec(*outro, "UPDATE CADPRO SET PROSAI = PROSAI + 5 WHERE PROCOD = 1;");
    std::vector<int> pausas;
    TBLLVenda::SetPausaEntreTentativasEnvio([&](int tentativa) {
        pausas.push_back(tentativa);
        if (outro->HasTransaction(t)) outro->Commit(t);
    });
    try {
        bll->EnviaVendaZIRADodu(v.get());
    } catch (...) {
        TBLLVenda::SetPausaEntreTentativasEnvio(nullptr);
        throw;
    }
    TBLLVenda::SetPausaEntreTentativasEnvio(nullptr);
    EXPECT_EQ(pausas, std::vector<int>{1});
    EXPECT_EQ(v->STATUS_ENVIADO, 1);
    EXPECT_EQ(Linhas(db.Destination(), "select PROCOD, PROSAI from CADPRO order by PROCOD"), "1;17;|3;1,25;|");
    EXPECT_EQ(Conta(db.Destination(), "select count(*) from VENPR" + Chave(*v)), 3);
    EXPECT_EQ(Conta(db.Destination(), "select count(*) from DUPREC where NVENDA = " + std::to_string(v->NVENDA)), 2);
}

TEST_F(EnvioTest, ARefusalThatIsNoConflictIsNotRunAgain)
{
    std::unique_ptr<TVenda> v = VendaEmitida();
    TTestDatabases::Exec(db.Destination(), "DROP TABLE DUPREC;");
    int pausas = 0;
    TBLLVenda::SetPausaEntreTentativasEnvio([&](int) { ++pausas; });
    EXPECT_NE(MessageOf([&] { bll->EnviaVendaZIRADodu(v.get()); }), "<no exception>");
    TBLLVenda::SetPausaEntreTentativasEnvio(nullptr);
    EXPECT_EQ(pausas, 0);
    EXPECT_NE(v->STATUS_ENVIADO, 1);
}

TEST_F(EnvioTest, OpenAndHomologationSalesAreNotPosted)
{
    std::unique_ptr<TVenda> aberta = bll->NovaVenda(0);
    ASSERT_EQ(aberta->SITREG, "P");
    EXPECT_EQ(MessageOf([&] { bll->EnviaVendaZIRADodu(aberta.get()); }),
              "Não é possível enviar uma venda pendente para o KIVO-Corp");

    std::unique_ptr<TVenda> v = VendaEmitida();
    v->C2_NFCE_AMBIENTE = 2;
    bll->Save(v.get());
    bll->EnviaVendaZIRADodu(v.get());
    EXPECT_EQ(v->STCOD, StatusVenda::Emitida);
    bll->EnviarVendasPendentes();
    EXPECT_EQ(Local(*v), "40;0;|");
    EXPECT_EQ(Conta(db.Destination(), "select count(*) from VEND"), 0);
}

TEST_F(EnvioTest, PendingSalesAreTheIssuedOnesNotPostedOfProduction)
{
    struct Caso {
        int stcod;
        const char* enviado;
        const char* ambiente;
        bool enviada;
    } casos[] = {
        {30, "0", "1", false},  // not issued yet
        {40, "null", "null", true}, {50, "0", "1", true},
        {55, "0", "1", true},                               // NFC-e number voided: posted with its status
        {60, "0", "null", true},    {90, "1", "1", false},  // already posted
        {40, "1", "1", false},      {40, "0", "2", false},  // homologation
    };
    std::vector<int> numeros;
    for (const Caso& c : casos) {
        std::unique_ptr<TVenda> v = bll->NovaVenda(0);
        numeros.push_back(v->NVENDA);
        TTestDatabases::Exec(db.Local(), "update VEND set SITREG = '" + std::string(c.stcod == 60 ? "*" : "V") +
                                             "', STCOD = " + std::to_string(c.stcod) +
                                             ", STATUS_ENVIADO = " + c.enviado + ", C2_NFCE_AMBIENTE = " + c.ambiente +
                                             " where NVENDA = " + std::to_string(v->NVENDA) + ";");
    }
    // The count the sale screen shows is the same selection.
    EXPECT_EQ(bll->QuantasVendasPendentes(), 4);
    bll->EnviarVendasPendentes();
    for (size_t i = 0; i < numeros.size(); ++i) {
        SCOPED_TRACE(i);
        const int noDestino =
            Conta(db.Destination(), "select count(*) from VEND where NVENDA = " + std::to_string(numeros[i]));
        EXPECT_EQ(noDestino, casos[i].enviada ? 1 : 0);
        if (casos[i].enviada) {
            EXPECT_EQ(Valor(db.Destination(), "select STCOD from VEND where NVENDA = " + std::to_string(numeros[i]))
                          .AsInteger(),
                      casos[i].stcod);
        }
    }
    EXPECT_EQ(bll->QuantasVendasPendentes(), 0);
}

// Two installations given the same terminal number number their sales
// alike. A posting replaces only the sale its own installation posted:
// another one's under the same numbers stays as it is, with its archive
// copy, and this sale stays pending with a message naming both.
class EnvioEntreInstalacoesTest : public EnvioTest {
protected:
    static constexpr const char* kA = "pdv-a:/opt/kivosat#0000000a";
    static constexpr const char* kB = "pdv-b:/opt/kivosat#0000000b";

    // The sale the other installation holds under the same numbers: its own
    // coupon, its own file.
    void OutraVendaComOsMesmosNumeros(TVenda& v)
    {
        TTestDatabases::Exec(db.Local(), "update VEND set STCOD = 40, STATUS_ENVIADO = 0, CHAVE_ACESSO = '" +
                                             std::string(44, '2') + "' where NVENDA = " + std::to_string(v.NVENDA) +
                                             ";update VEND_ARQUIVOS set FILENAME = 'AD" + std::string(44, '2') +
                                             ".xml' where NVENDA = " + std::to_string(v.NVENDA) + ";");
    }
    // An issued sale with its coupon's key, posted by installation A.
    std::unique_ptr<TVenda> EnviadaPorA()
    {
        std::unique_ptr<TVenda> v = VendaEmitida();
        TTestDatabases::Exec(db.Local(), "update VEND set CHAVE_ACESSO = '" + std::string(44, '1') +
                                             "' where NVENDA = " + std::to_string(v->NVENDA) + ";");
        v = bll->LoadVenda(v->NVENDA);
        bll->InstalacaoDoEnvio = kA;
        bll->EnviaVendaZIRADodu(v.get());
        return v;
    }
    std::string Arquivados(const TVenda& v)
    {
        std::unique_ptr<TDBConnection> conn = TBLLVendaArquivo::GetConnectionArquivos(v.DTVENDA);
        const std::string s = Linhas(*conn, "select FILENAME from VEND_ARQUIVOS" + Chave(v) + " order by ID");
        conn->Close();
        return s;
    }
};

TEST_F(EnvioEntreInstalacoesTest, AnotherInstallationsSaleIsNeverReplacedAndThisOneStaysPending)
{
    std::unique_ptr<TVenda> v = EnviadaPorA();
    EXPECT_EQ(Linhas(db.Destination(), "select C2_INSTALACAO from VEND" + Chave(*v)), std::string(kA) + ";|");
    const std::string daPrimeira = NoDestino(*v), arquivosDaPrimeira = Arquivados(*v);
    ASSERT_EQ(arquivosDaPrimeira, "AD1.xml;|");

    OutraVendaComOsMesmosNumeros(*v);
    std::unique_ptr<TVenda> outra = bll->LoadVenda(v->NVENDA);
    bll->InstalacaoDoEnvio = kB;
    const std::string erro = MessageOf([&] { bll->EnviaVendaZIRADodu(outra.get()); });
    const std::string numeros = std::to_string(v->NVENDA) + " do caixa " + std::to_string(v->NCAIXA);
    EXPECT_EQ(erro, "A venda " + numeros + " não foi enviada ao KIVO-Corp: a retaguarda já tem a venda " + numeros +
                        " enviada por outra instalação (" + kA + ") e não a substitui. Esta instalação é " + kB +
                        ". Confira o número deste caixa (kivo-terminal-setup).");
    EXPECT_EQ(NoDestino(*v), daPrimeira);
    EXPECT_EQ(Arquivados(*v), arquivosDaPrimeira);
    EXPECT_EQ(Local(*outra), "40;0;|") << "pending for posting";
    EXPECT_EQ(bll->QuantasVendasPendentes(), 1);
    // The pending sends meet the same refusal and go on.
    bll->EnviarVendasPendentes();
    EXPECT_EQ(NoDestino(*v), daPrimeira);
    EXPECT_EQ(Local(*outra), "40;0;|");

    // The installation that posted it posts it again as before: its rows
    // are replaced by what it holds now.
    bll->InstalacaoDoEnvio = kA;
    bll->EnviaVendaZIRADodu(outra.get());
    EXPECT_EQ(Linhas(db.Destination(), "select CHAVE_ACESSO, C2_INSTALACAO from VEND" + Chave(*v)),
              std::string(44, '2') + ";" + kA + ";|");
    EXPECT_EQ(Arquivados(*v), "AD" + std::string(44, '2') + ".xml;|");
}

// A row posted before the back office kept the installation is told by the
// fiscal key: the same coupon is this terminal's (and takes its identity),
// another coupon is not. A back office without the column works the same way.
TEST_F(EnvioEntreInstalacoesTest, ARowWithoutAnInstallationIsToldByItsFiscalKey)
{
    for (const bool semColuna : {false, true}) {
        SCOPED_TRACE(semColuna ? "back office without the column" : "row without an installation");
        TTestDatabases::Exec(db.Destination(), "delete from VEND;delete from VENPR;delete from VENTP;");
        if (semColuna) TTestDatabases::Exec(db.Destination(), "alter table VEND drop C2_INSTALACAO;");
        std::unique_ptr<TVenda> v = EnviadaPorA();
        if (!semColuna) TTestDatabases::Exec(db.Destination(), "update VEND set C2_INSTALACAO = null;");

        // The same coupon, posted again by an installation set up since.
        bll->InstalacaoDoEnvio = kB;
        TTestDatabases::Exec(db.Local(), "update VEND set STCOD = 40, STATUS_ENVIADO = 0 where NVENDA = " +
                                             std::to_string(v->NVENDA) + ";");
        v = bll->LoadVenda(v->NVENDA);
        bll->EnviaVendaZIRADodu(v.get());
        EXPECT_EQ(Local(*v), "90;1;|");
        if (!semColuna) {
            EXPECT_EQ(Linhas(db.Destination(), "select C2_INSTALACAO from VEND" + Chave(*v)), std::string(kB) + ";|");
            TTestDatabases::Exec(db.Destination(), "update VEND set C2_INSTALACAO = null;");
        }

        OutraVendaComOsMesmosNumeros(*v);
        std::unique_ptr<TVenda> outra = bll->LoadVenda(v->NVENDA);
        const std::string antes = NoDestino(*v);
        const std::string erro = MessageOf([&] { bll->EnviaVendaZIRADodu(outra.get()); });
        EXPECT_NE(erro.find("enviada por outra instalação (sem identificação da instalação, chave de acesso " +
                            std::string(44, '1') + ")"),
                  std::string::npos)
            << erro;
        EXPECT_EQ(NoDestino(*v), antes);
        EXPECT_EQ(Local(*outra), "40;0;|");
        TTestDatabases::Exec(db.Local(),
                             "delete from VEND;delete from VENPR;delete from VENTP;delete from VEND_ARQUIVOS;");
    }
}

// The archive copy another installation left under the same numbers when
// its posting failed later (the back office holds no sale there yet) is
// not this terminal's to delete: only the rows of its own files are
// replaced.
TEST_F(EnvioEntreInstalacoesTest, TheArchiveCopyOfAnotherInstallationsFailedPostingIsKept)
{
    std::unique_ptr<TVenda> v = VendaEmitida();
    {
        std::unique_ptr<TDBConnection> conn = TBLLVendaArquivo::GetConnectionArquivos(v->DTVENDA);
        auto arquivar = [&](const std::string& nome, const std::string& conteudo) {
            TModelVendaArquivo a;
            a.TIPCOD = 1;
            a.DATA = Date();
            a.HORA = Time();
            a.ARQUIVO = conteudo;
            a.NVENDA = v->NVENDA;
            a.NCAIXA = v->NCAIXA;
            a.FILENAME = nome;
            TFactorySQL::Save(&a, conn.get());
        };
        arquivar("AD" + std::string(44, '9') + ".xml", "<CFe>deles</CFe>");
        // And a copy of this sale's own file from an earlier attempt.
        arquivar("AD1.xml", "<CFe>antiga</CFe>");
        conn->Close();
    }
    bll->EnviaVendaZIRADodu(v.get());
    EXPECT_EQ(Arquivados(*v), "AD" + std::string(44, '9') + ".xml;|AD1.xml;|");
    std::unique_ptr<TDBConnection> conn = TBLLVendaArquivo::GetConnectionArquivos(v->DTVENDA);
    EXPECT_EQ(Conta(*conn, "select count(*) from VEND_ARQUIVOS where FILENAME = 'AD1.xml' and "
                           "cast(ARQUIVO as varchar(100)) = '<CFe>" +
                               std::to_string(v->NVENDA) + "</CFe>'"),
              1);
    conn->Close();
}

}  // namespace
