// The fiscal-device journal on a real local database: request and reply
// rows, their own transactions, the look-ups that guard a second send and
// finish an interrupted sale, and the import of a CF-e file.

#include "platform/uBase64Codec.h"
#include "platform/uDateUtils.h"
#include "platform/uEncoding.h"
#include "platform/uFiles.h"
#include "platform/uSysUtils.h"

#include "persistence/uDBCommand.h"

#include "shell/uVariaveisGlobais.h"

#include "sale/uModelCaixaControle.h"
#include "sale/uModelConfiguracao.h"
#include "sale/uModelUsuario.h"
#include "sale/uModelVenda.h"

#include "sat/uBLLSatLog.h"
#include "sat/uSatNulo.h"
#include "sat/uXMLUtils.h"

#include "tests/support/core/uGlobaisFixture.h"
#include "tests/support/core/uTestDatabases.h"
#include "tests/support/uTestSupport.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

// Runs one statement on the connection it is given and hands back the whole result. Taking the
// connection as a parameter lets a test read the journal from a connection other than the one that
// wrote it.
OleVariant Query(TDBConnection& conn, const std::string& sql)
{
    ICommandPtr cmd = conn.CreateCommand();
    cmd->SetCommandText(sql);
    return cmd->ExecuteReader();
}

// A null column becomes the text "<null>", so a failed comparison shows whether the column was
// null or held an empty string.
std::string Texto(const Variant& v) { return v.IsNull() ? "<null>" : v.AsString(); }

// Builds a coupon with a single item. The key and coupon number 123 are fixed, while the item's
// code, quantity, price and name vary so that a test can recognise the coupon or make it disagree
// with a sale.
std::string CFeXML(const std::string& cProd, double qCom, double vUnCom, const std::string& nome = "ITEM")
{
    TCFe cfe;
    cfe.infCFe->Id = "CFe35261261099008000141599000040190000123456789";
    cfe.infCFe->ide->nCFe = 123;
    CFe::TDet* det = cfe.infCFe->det.Add();
    det->nItem = 1;
    det->prod->cProd = cProd;
    det->prod->xProd = nome;
    det->prod->qCom = qCom;
    det->prod->vUnCom = vUnCom;
    // The tests expect ',' as the global decimal separator, while the XML needs a point, as in
    // 3.49. The scope object has to stay alive until Gerar has written the numbers, and its
    // destructor puts the old separator back.
    TDecimalSeparatorScope ponto('.');
    std::unique_ptr<TXMLDocument> xml;
    TXMLUtils::Gerar(xml, cfe, "1.0", "UTF-8");
    return xml->XML();
}

// Lays out a sale reply whose fields are counted from 1: session in 1, result code in 2, the
// coupon in base64 in 7, the timestamp in 8, the key in 9 and the total in 10. Twelve separators
// make thirteen fields, with 11 to 13 empty.
std::string RespostaVenda(int sessao, const std::string& codigo, const std::string& xml)
{
    return IntToStr(sessao) + "|" + codigo + "|0000|Emitido com sucesso|||" + EncodeBase64(xml) +
           "|20261215100000|CFe35261261099008000141599000040190000123456789|10.00|||";
}

class SatLogTest : public ::testing::Test {
protected:
    // Puts in place the driver, operator and configuration that the journal draws on besides its
    // arguments. They show up in the rows as MODELO_SAT, SATLOG_USUOPID and, for device requests,
    // CTRLABERTURA.
    void SetUp() override
    {
        sat = std::make_shared<TSatNulo>();
        usuarioLogado = std::make_shared<TUsuario>();
        usuarioLogado->USUOPID = "OP01";
        configuracao = std::make_shared<TConfiguracao>();
        // Sale 50 on terminal 2 is the pair most look-ups below ask for. Its cash session 9
        // differs from the ids given to AbrirCaixa (31 and 55), so a row shows which of the two
        // sources it was filled from.
        venda.NVENDA = 50;
        venda.NCAIXA = 2;
        venda.CTRLABERTURA = 9;
    }

    // Opens a cash session in the current configuration, which must already exist. Both the object
    // and the CaixaAberto flag are set, and ownership of the object passes to the configuration.
    void AbrirCaixa(int id)
    {
        auto cx = std::make_unique<TCaixaControle>();
        cx->S1_ID = id;
        configuracao->SetCaixaControle(std::move(cx));
        configuracao->CaixaAberto = true;
    }

    // Request and reply of one sale send.
    void GravaVenda(const TVenda& v, const std::string& resposta)
    {
        // The request writes the row and returns the log object that identifies it. The same
        // object must go to the reply call, which completes that row instead of adding another.
        std::unique_ptr<TSatLog> log = bll.Requisita_EnviarDadosVenda(v, "123", 10, "<CFe/>");
        bll.Responde_EnviarDadosVenda(*log, resposta);
    }
    void GravaCancelamento(const TVenda& v, const std::string& resposta)
    {
        // A cancellation is answered through the general Resposta, whereas a sale has its own
        // Responde_EnviarDadosVenda. The session, activation code, key and request are fixed,
        // since the tests vary just the reply.
        std::unique_ptr<TSatLog> log = bll.Requisita_CancelarUltimaVenda(11, v, "123", "CFe1", "<CFeCanc/>");
        bll.Resposta(*log, resposta);
    }

    TGlobaisFixture globais;
    TTestDatabases db;
    // Holds pointers to both connections of db, so it has to be declared after db: members are
    // built in this order and destroyed in reverse, which keeps the connections alive as long as
    // the journal uses them.
    TBLLSatLog bll{&db.Local(), &db.BackOffice()};
    TVenda venda;
};

// Writes a request and its reply while the caller has a transaction open on the same connection,
// then rolls that transaction back. The caller's insert must vanish and the journal row must stay,
// complete with its reply, because a sale that is undone locally may already have reached the
// device.
TEST_F(SatLogTest, RowsSurviveTheRollbackOfTheCallersTransaction)
{
    const int externa = db.Local().StarTransaction();
    TTestDatabases::Exec(db.Local(), "INSERT INTO CONFIGURACAO (CONF_ID, NRCAIXA) VALUES (77, 7)");
    std::unique_ptr<TSatLog> log = bll.Requisita_EnviarDadosVenda(venda, "123456", 4242, "<CFe>venda</CFe>");
    bll.Responde_EnviarDadosVenda(*log, "4242|06000|0000|ok|||QUJD|||||");
    db.Local().Rollback(externa);

    // A fresh connection is used for reading so that the check rests on what was committed, not on
    // what the writing connection still sees.
    std::unique_ptr<TDBConnection> outra = db.NewConnection(TTestDatabases::dbLocal);
    EXPECT_TRUE(Query(*outra, "SELECT 1 FROM CONFIGURACAO WHERE CONF_ID = 77").Rows.empty())
        << "the caller's own work was undone";
    OleVariant r =
        Query(*outra, "SELECT FUNCAO, REQ_SESSAO, REQUISICAO, RESPOSTA, RESP_SESSAO FROM SATLOG WHERE ID = " +
                          IntToStr(log->ID));
    ASSERT_EQ(r.Rows.size(), 1u);
    EXPECT_EQ(Texto(r.Rows[0][0]), "EnviarDadosVenda");
    EXPECT_EQ(r.Rows[0][1].AsInteger(), 4242);
    EXPECT_EQ(Texto(r.Rows[0][2]), "<CFe>venda</CFe>");
    EXPECT_EQ(Texto(r.Rows[0][3]), "4242|06000|0000|ok|||QUJD|||||");
    EXPECT_EQ(r.Rows[0][4].AsInteger(), 4242);
}

// Checks a row between request and reply: the request columns are filled and the reply columns are
// still without a value. Cash session 31 is open while the sale carries 9, and the row must hold
// 9.
TEST_F(SatLogTest, SaleRequestRowBeforeTheReply)
{
    AbrirCaixa(31);
    // The clock is fixed around the request alone, so that REQ_DATA and REQ_HORA can be compared
    // with exact values, and is released again right after.
    SetPlatformClock(EncodeDateTime(2026, 12, 15, 8, 30, 0, 0));
    std::unique_ptr<TSatLog> log = bll.Requisita_EnviarDadosVenda(venda, "123456", 17, "<CFe>ç</CFe>");
    SetPlatformClock(std::nullopt);
    ASSERT_GT(log->ID, 0);

    OleVariant r = Query(db.Local(), "SELECT NVENDA, NCAIXA, FUNCAO, REQ_SESSAO, REQ_CODIGO_ATIVACAO_SAT, "
                                     "REQ_DATA, REQ_HORA, REQUISICAO, RESPOSTA, RESP_SESSAO, RESP_DATA, "
                                     "SATLOG_USUOPID, CTRLABERTURA, MODELO_SAT FROM SATLOG");
    ASSERT_EQ(r.Rows.size(), 1u);
    const auto& row = r.Rows[0];
    EXPECT_EQ(row[0].AsInteger(), 50);
    EXPECT_EQ(row[1].AsInteger(), 2);
    EXPECT_EQ(Texto(row[2]), "EnviarDadosVenda");
    EXPECT_EQ(row[3].AsInteger(), 17);
    EXPECT_EQ(Texto(row[4]), "<null>") << "the activation code is never stored";
    EXPECT_DOUBLE_EQ(row[5].AsDateTime(), EncodeDate(2026, 12, 15));
    // TimeOf drops any date part the time column may come back with, leaving 08:30 for the
    // comparison.
    EXPECT_DOUBLE_EQ(TimeOf(row[6].AsDateTime()), EncodeTime(8, 30, 0, 0));
    EXPECT_EQ(Texto(row[7]), "<CFe>ç</CFe>");
    // The factory writes an empty text stream as an empty blob.
    EXPECT_TRUE(Texto(row[8]) == "<null>" || Texto(row[8]) == "");
    EXPECT_EQ(Texto(row[9]), "<null>");
    EXPECT_EQ(Texto(row[10]), "<null>");
    EXPECT_EQ(Texto(row[11]), "OP01");
    EXPECT_EQ(row[12].AsInteger(), 9) << "the sale's own cash session, not the open one";
    EXPECT_EQ(Texto(row[13]), "Nenhum Sat Configurado");
}

TEST_F(SatLogTest, ReplyIsStoredAsUtf8WithItsSession)
{
    struct TCaso {
        std::string resposta;  // as the proxy hands it over
        std::string gravada;   // UTF-8
        int sessao;
    };
    // The same accented status text comes in once as ANSI and once as UTF-8, and both must be
    // stored as the same UTF-8 text, so text that is already UTF-8 must not be converted twice.
    // The last two replies have no number before the first "|" and therefore no session.
    const TCaso casos[] = {
        {"321|07000||Cancelamento efetuado|||", "321|07000||Cancelamento efetuado|||", 321},
        {Utf8ToAnsi("5|08000|SAT-CFe em operação.||"), "5|08000|SAT-CFe em operação.||", 5},
        {"5|08000|SAT-CFe em operação.||", "5|08000|SAT-CFe em operação.||", 5},
        {"Falha de comunicação", "Falha de comunicação", 0},
        {"|06000|x", "|06000|x", 0},
    };
    for (const TCaso& c : casos) {
        std::unique_ptr<TSatLog> log = bll.Requisita_ConsultaSat(1);
        bll.Resposta(*log, c.resposta);
        OleVariant r = Query(db.Local(), "SELECT RESPOSTA, RESP_SESSAO, RESP_DATA, RESP_HORA FROM SATLOG WHERE ID = " +
                                             IntToStr(log->ID));
        ASSERT_EQ(r.Rows.size(), 1u);
        EXPECT_EQ(Texto(r.Rows[0][0]), c.gravada);
        // A null session is read as 0 here, so for the replies without a session the check accepts
        // either a null or a stored 0.
        EXPECT_EQ(r.Rows[0][1].IsNull() ? 0 : r.Rows[0][1].AsInteger(), c.sessao) << c.gravada;
        EXPECT_FALSE(r.Rows[0][2].IsNull());
        EXPECT_FALSE(r.Rows[0][3].IsNull());
    }
}

TEST_F(SatLogTest, DeviceRowsCarryTheOpenCashSessionOnlyWhileOneIsOpen)
{
    using TReq = std::function<std::unique_ptr<TSatLog>()>;
    // The requests are kept as lambdas so that the same six can be issued twice, once with the
    // cash session closed and once with it open, each call writing a new row.
    const std::pair<const char*, TReq> pedidos[] = {
        {"ConsultarStatusOperacional", [&] { return bll.Requisita_ConsultarStatusOperacional(1); }},
        {"ConsultaSat", [&] { return bll.Requisita_ConsultaSat(2); }},
        {"TesteFimAFim", [&] { return bll.Requisita_TesteFimAFim(3, "123", "<CFe/>"); }},
        {"ExtrairLogs", [&] { return bll.Requisita_ExtrairLogs(4, "123"); }},
        {"AtualizarSoftwareSAT", [&] { return bll.Requisita_AtualizarSoftwareSAT(); }},
        {"ConsultarNumeroSessao", [&] { return bll.Requisita_ConsultaSessao(6, 4321); }},
    };
    for (bool aberto : {false, true}) {
        // A new configuration in each round makes sure that the open or closed state comes from
        // this round alone.
        configuracao = std::make_shared<TConfiguracao>();
        if (aberto) AbrirCaixa(55);
        for (const auto& [funcao, pedir] : pedidos) {
            std::unique_ptr<TSatLog> log = pedir();
            OleVariant r = Query(db.Local(),
                                 "SELECT FUNCAO, CTRLABERTURA, REQUISICAO FROM SATLOG WHERE ID = " + IntToStr(log->ID));
            ASSERT_EQ(r.Rows.size(), 1u);
            EXPECT_EQ(Texto(r.Rows[0][0]), funcao);
            // The session query is the exception: its row has no cash session even while one is
            // open. The other five carry 55 in the second round and null in the first.
            const bool comCaixa = aberto && std::string(funcao) != "ConsultarNumeroSessao";
            EXPECT_EQ(Texto(r.Rows[0][1]), comCaixa ? "55" : "<null>") << funcao << " aberto=" << aberto;
            if (std::string(funcao) == "ConsultarNumeroSessao") {
                EXPECT_EQ(Texto(r.Rows[0][2]), "Consultar a sessão -> 4321");
            }
        }
    }
}

// A cancellation row takes its sale, terminal and cash session from the sale passed in, as a sale
// request does, and stores in addition the key of the coupon to cancel, exactly as given.
TEST_F(SatLogTest, CancellationRequestKeepsTheKeyAndTheRequest)
{
    std::unique_ptr<TSatLog> log =
        bll.Requisita_CancelarUltimaVenda(12, venda, "123456", "CFe3526126109900800014159900004019", "<CFeCanc/>");
    OleVariant r = Query(db.Local(), "SELECT FUNCAO, NVENDA, NCAIXA, REQ_CHAVE_ACESSO, REQUISICAO, CTRLABERTURA "
                                     "FROM SATLOG WHERE ID = " +
                                         IntToStr(log->ID));
    ASSERT_EQ(r.Rows.size(), 1u);
    EXPECT_EQ(Texto(r.Rows[0][0]), "CancelarUltimaVenda");
    EXPECT_EQ(r.Rows[0][1].AsInteger(), 50);
    EXPECT_EQ(r.Rows[0][2].AsInteger(), 2);
    EXPECT_EQ(Texto(r.Rows[0][3]), "CFe3526126109900800014159900004019");
    EXPECT_EQ(Texto(r.Rows[0][4]), "<CFeCanc/>");
    EXPECT_EQ(r.Rows[0][5].AsInteger(), 9);
}

// The look-up goes by sale number and terminal together, and among several successful replies the
// latest wins. Sale 50 on terminal 3 must therefore stay invisible to terminal 2, for which the
// first call finds nothing and leaves the reply text empty.
TEST_F(SatLogTest, GetCFeTakesTheNewestSuccessfulSaleReplyOfThatSale)
{
    TVenda outraVenda;
    outraVenda.NVENDA = 50;
    outraVenda.NCAIXA = 3;  // same number on another terminal
    GravaVenda(outraVenda, RespostaVenda(1, "06000", CFeXML("OUTRO", 1, 1)));

    std::string resposta;
    EXPECT_EQ(bll.GetCFe(50, 2, resposta), nullptr);
    EXPECT_EQ(resposta, "");

    GravaVenda(venda, RespostaVenda(2, "06000", CFeXML("PRIMEIRO", 1, 1)));
    GravaVenda(venda, RespostaVenda(3, "06000", CFeXML("SEGUNDO", 1, 1)));
    GravaVenda(venda, RespostaVenda(4, "06001", CFeXML("FALHA", 1, 1)));
    // A driver's text without "|", and a request whose call raised.
    GravaVenda(venda, "Falha na comunicação");
    // The returned object is dropped at once, leaving a row without a reply. Along with the 06001
    // failure and the plain text before it, this row is newer than the success in session 3, and
    // the look-up has to pass over all three.
    bll.Requisita_EnviarDadosVenda(venda, "123", 5, "<CFe/>");

    std::unique_ptr<TCFe> cfe = bll.GetCFe(50, 2, resposta);
    ASSERT_NE(cfe, nullptr);
    EXPECT_EQ(cfe->infCFe->det[0]->prod->cProd, "SEGUNDO");
    EXPECT_EQ(CampoRetornoSat(resposta, 1), "3");
    EXPECT_EQ(FormatSettings().DecimalSeparator, ',');
}

// Success is decided by field 2 of the reply. In "2|06010|0000|rejeitado|06000|..." the text
// "|06000|" sits in field 5, so a plain text search would take a rejected sale for an issued one.
TEST_F(SatLogTest, FailedSaleReplyNeitherBlocksNorHidesAnEarlierSuccess)
{
    std::string resposta;
    GravaVenda(venda, RespostaVenda(1, "06001", CFeXML("X", 1, 1)));
    // A failure whose message holds "|06000|" is still a failure.
    GravaVenda(venda, "2|06010|0000|rejeitado|06000|||||||");
    GravaVenda(venda, "3|06098|0000|em processamento|||");
    EXPECT_FALSE(bll.ExisteVendaTransmitida(50, 2, resposta));
    EXPECT_EQ(bll.GetCFe(50, 2, resposta), nullptr);

    GravaVenda(venda, RespostaVenda(4, "06000", CFeXML("EMITIDO", 1, 1)));
    GravaVenda(venda, "5|06010|0000|x|06000|||||||");
    // The failure of session 5 is newer than the success of session 4 but must not hide it: both
    // look-ups still return session 4, which keeps the sale from being sent again.
    EXPECT_TRUE(bll.ExisteVendaTransmitida(50, 2, resposta));
    EXPECT_EQ(CampoRetornoSat(resposta, 1), "4");
    std::unique_ptr<TCFe> cfe = bll.GetCFe(50, 2, resposta);
    ASSERT_NE(cfe, nullptr);
    EXPECT_EQ(cfe->infCFe->det[0]->prod->cProd, "EMITIDO");
}

// The two look-ups part ways here. Code 06000 is enough for ExisteVendaTransmitida to report the
// sale as sent, while GetCFe also looks at the document and returns null, without raising, when
// field 7 holds an NFe.
TEST_F(SatLogTest, NFCeSaleReplyBlocksASecondSendWithoutBeingReadAsACFe)
{
    const std::string nfe = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><NFe><infNFe Id=\"NFe1\"/></NFe>";
    GravaVenda(venda, "9|06000|0000||||" + EncodeBase64(nfe) + "|20261215100000|3526|10.00|||");
    std::string resposta;
    EXPECT_TRUE(bll.ExisteVendaTransmitida(50, 2, resposta));
    EXPECT_EQ(CampoRetornoSat(resposta, 2), "06000");
    EXPECT_EQ(bll.GetCFe(50, 2, resposta), nullptr);
}

// The null driver returns its coupon as ANSI text under a UTF-8 declaration. GetCFe has to bring
// the accents back, or the product name would be damaged when an interrupted sale is finished from
// the journal.
TEST_F(SatLogTest, NullDriverCouponInAnsiIsReadBack)
{
    TSatNulo nulo;
    const std::string r = nulo.EnviarDadosVenda("", 1, CFeXML("P1", 1, 2.5, "PÃO DE AÇÚCAR"));
    GravaVenda(venda, Utf8ToAnsi(r));
    std::string resposta;
    std::unique_ptr<TCFe> cfe = bll.GetCFe(50, 2, resposta);
    ASSERT_NE(cfe, nullptr);
    EXPECT_EQ(cfe->infCFe->det[0]->prod->xProd, "PÃO DE AÇÚCAR");
    // CFeXML sets no serial, so the "0" shows that the document read back is the one the driver
    // produced and not the request.
    EXPECT_EQ(cfe->infCFe->ide->nserieSAT, "0");
}

// A reply that claims success but holds an unreadable document must raise an exception instead of
// returning null, which callers would take for "no coupon". The stored reply stays unchanged, so
// the evidence of the sale is not lost.
TEST_F(SatLogTest, BrokenDocumentInASuccessfulReplyFailsAndTheJournalKeepsIt)
{
    const std::pair<const char*, std::string> casos[] = {
        {"base64", "1|06000|0000|ok|||@@não é base64@@|||||"},
        {"xml", "1|06000|0000|ok|||" + EncodeBase64("<CFe><infCFe>") + "|||||"},
    };
    for (const auto& [nome, resposta] : casos) {
        TVenda v;
        v.NVENDA = 900;
        v.NCAIXA = 2;
        GravaVenda(v, resposta);
        std::string lida;
        EXPECT_NE(MessageOf([&] { bll.GetCFe(900, 2, lida); }), "<no exception>") << nome;
        // The separator must be back to ',' even though reading ended in an exception; otherwise
        // later number formatting in the same process would change.
        EXPECT_EQ(FormatSettings().DecimalSeparator, ',');
        OleVariant r = Query(db.Local(), "SELECT RESPOSTA FROM SATLOG WHERE NVENDA = 900 ORDER BY ID DESC");
        ASSERT_FALSE(r.Rows.empty());
        EXPECT_EQ(Texto(r.Rows[0][0]), resposta) << nome;
        // Clears sale 900 so that the next case starts without the row of this one.
        TTestDatabases::Exec(db.Local(), "DELETE FROM SATLOG WHERE NVENDA = 900");
    }
}

// Cancellations are looked up the other way round from sales: the oldest success wins. Session 1
// failed with 07002, so session 2 is returned although session 3 succeeded as well.
TEST_F(SatLogTest, GetCFeCancTakesTheOldestSuccessfulCancellation)
{
    auto canc = [](const std::string& id) {
        TCFeCanc c;
        c.infCFe->Id = id;
        TDecimalSeparatorScope ponto('.');
        std::unique_ptr<TXMLDocument> xml;
        TXMLUtils::Gerar(xml, c, "1.0", "UTF-8");
        return xml->XML();
    };
    std::string resposta;
    EXPECT_EQ(bll.GetCFeCanc(50, 2, resposta), nullptr);

    GravaCancelamento(venda, "1|07002|0000|Cupom não encontrado|||");
    GravaCancelamento(venda, "2|07000|0000|ok|||" + EncodeBase64(canc("CFe111")) + "|||||");
    GravaCancelamento(venda, "3|07000|0000|ok|||" + EncodeBase64(canc("CFe222")) + "|||||");

    std::unique_ptr<TCFeCanc> doc = bll.GetCFeCanc(50, 2, resposta);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->infCFe->Id, "CFe111");
    EXPECT_EQ(CampoRetornoSat(resposta, 1), "2");
}

TEST_F(SatLogTest, LastTransmissionIsTheNewestSaleOrCancellationReplyWithSuccess)
{
    // Starting from -1 shows that the method sets the result to 0 itself when there is no
    // transmission, instead of leaving the caller's value alone.
    TDateTime quando = -1;
    EXPECT_FALSE(bll.UltimaTransmissao(quando));
    EXPECT_EQ(quando, 0);

    SetPlatformClock(EncodeDateTime(2026, 12, 14, 9, 0, 0, 0));
    GravaVenda(venda, RespostaVenda(1, "06000", CFeXML("A", 1, 1)));
    // This cancellation is the expected answer. The sale of the 14th is older, the sale of the
    // 16th failed with 06001, and the status reply, also of the 16th, is neither a sale nor a
    // cancellation even though its text contains "6000 7000".
    SetPlatformClock(EncodeDateTime(2026, 12, 15, 11, 30, 15, 0));
    GravaCancelamento(venda, "2|07000|0000|ok|||");
    SetPlatformClock(EncodeDateTime(2026, 12, 16, 12, 0, 0, 0));
    GravaVenda(venda, "3|06001|0000|falha|||");
    std::unique_ptr<TSatLog> st = bll.Requisita_ConsultaSat(4);
    bll.Resposta(*st, "4|08000|6000 7000||");
    SetPlatformClock(std::nullopt);

    EXPECT_TRUE(bll.UltimaTransmissao(quando));
    EXPECT_DOUBLE_EQ(quando, EncodeDateTime(2026, 12, 15, 11, 30, 15, 0));
}

class SatLogImportTest : public SatLogTest {
protected:
    // The base set-up comes first because it prepares the globals and the sale's number. The two
    // items then give the import something to compare by code, quantity and unit price.
    void SetUp() override
    {
        SatLogTest::SetUp();
        TVendaItem* a = venda.Itens.Add();
        a->C3_PROREF = "A1";
        a->QTDE = 2;
        a->VALORUNI = 3.5;
        TVendaItem* b = venda.Itens.Add();
        b->C3_PROREF = "B2";
        b->QTDE = 1.25;
        b->VALORUNI = 10;
        b->SITREG = "*";  // cancelled items count as well
    }
    // Counts the rows of the whole journal, whatever their sale or function, so a result of 0
    // means that nothing at all was written.
    int Linhas() { return Query(db.Local(), "SELECT ID FROM SATLOG").Rows.size(); }
    TTempFolder pasta;
};

TEST_F(SatLogImportTest, FileMatchingTheSaleIsJournalledAsASignedCoupon)
{
    // Without an XML declaration: one is put in front.
    std::string xml = CFeXML("B2", 1.25, 10, "CAFÉ");
    // Cuts everything up to and including "?>", leaving the bare document, so that the import has
    // to supply the declaration itself.
    xml = xml.substr(xml.find("?>") + 2);
    WriteFileBytes(pasta.File("cfe.xml"), xml);
    bll.GerarSatLog_Com_XML(pasta.File("cfe.xml"), venda);

    std::string resposta;
    std::unique_ptr<TCFe> cfe = bll.GetCFe(50, 2, resposta);
    ASSERT_NE(cfe, nullptr);
    EXPECT_EQ(cfe->infCFe->det[0]->prod->xProd, "CAFÉ");
    EXPECT_EQ(cfe->infCFe->ide->nCFe, 123);
    EXPECT_EQ(AnsiToUtf8(CampoRetornoSat(resposta, 4)), "XML Carregado manualmente pelo usuário");
    EXPECT_EQ(CampoRetornoSat(resposta, 3), "0000");
    // The imported text must come back from field 7 byte for byte behind the added declaration.
    // The request column holds the same text, so the row looks like an ordinary sale that was sent
    // and answered.
    EXPECT_EQ(DecodeBase64(CampoRetornoSat(resposta, 7)), "<?xml version=\"1.0\" ?>" + xml);

    OleVariant r = Query(db.Local(), "SELECT FUNCAO, REQ_SESSAO, RESP_SESSAO, REQUISICAO FROM SATLOG");
    ASSERT_EQ(r.Rows.size(), 1u);
    EXPECT_EQ(Texto(r.Rows[0][0]), "EnviarDadosVenda");
    // There was no device call, so request and reply must simply agree on one session number.
    EXPECT_EQ(Texto(r.Rows[0][1]), Texto(r.Rows[0][2]));
    EXPECT_EQ(Texto(r.Rows[0][3]), "<?xml version=\"1.0\" ?>" + xml);
}

TEST_F(SatLogImportTest, FileThatDoesNotMatchTheSaleWritesNothing)
{
    struct TCaso {
        std::string xml;
        std::string mensagem;
    };
    // Each file breaks one rule: an unknown product code, a quantity of 2.001 against 2, a price
    // of 3.49 against 3.5, and a root element that is not a CFe. Differences as small as 0.001 and
    // 0.01 are enough for a refusal.
    const TCaso casos[] = {
        {CFeXML("Z9", 2, 3.5), "Produto código \"Z9\" não localizado na venda"},
        {CFeXML("A1", 2.001, 3.5), "O produto código \"A1\" está com a quantidade divergente"},
        {CFeXML("A1", 2, 3.49), "O produto código \"A1\" está com o valor unitário divergente"},
        {"<?xml version=\"1.0\"?><NFe/>", "O arquivo " + pasta.File("x.xml") + " não contém um CFe"},
    };
    for (const TCaso& c : casos) {
        WriteFileBytes(pasta.File("x.xml"), c.xml);
        EXPECT_EQ(MessageOf([&] { bll.GerarSatLog_Com_XML(pasta.File("x.xml"), venda); }), c.mensagem);
        // The journal must still be empty after each refusal, since a leftover row with code 06000
        // would make the sale count as transmitted.
        EXPECT_EQ(Linhas(), 0);
    }
}

}  // namespace
