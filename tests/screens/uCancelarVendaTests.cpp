// The sale-cancellation screen driven with key events on the offscreen
// platform, over embedded local, back-office and destination databases,
// with the SAT simulator (or the null device, or the scripted NFC-e
// issuer), the recording printer and report module, and the card-program
// simulator behind each card client: finding the sale, the refusals, the
// whole cancellation with its archive, receipt, card cancellations and
// posting, and cancellations interrupted after the device had cancelled,
// completed by the next confirmation exactly once.

#include "platform/uDateUtils.h"
#include "platform/uFiles.h"
#include "platform/ui/uApplicationErrors.h"

#include "persistence/uDMConexao.h"

#include "shell/uVariaveisGlobais.h"

#include "sale/uBLLVenda.h"
#include "sale/uConclusaoVenda.h"
#include "sale/uLiquidacaoVendas.h"
#include "sale/uModelCadEmp.h"
#include "sale/uModelCaixaPDV.h"
#include "sale/uModelVenda.h"

#include "sat/uSatNulo.h"
#include "sat/uSatPadrao.h"

#include "devices/printing/uImpressoraProxy.h"
#include "devices/tef/uTEFClientSiTefDiscado.h"
#include "devices/tef/uTEFNulo.h"
#include "devices/tef/uTEFProxy.h"
#include "devices/tef/uTEF_Helpers.h"
#include "devices/tef/uTEF_NTK_PayGo_Discado.h"

#include "screens/sales/uControllerCancelarVenda.h"
#include "screens/sales/uViewCancelarVenda.h"
#include "screens/uViewLogin.h"

#include "tools/tefsim/uSimuladorTEF.h"

#include "tests/devices/uDMFastReportStub.h"
#include "tests/sale/uBLLVendaTestTerminal.h"
#include "tests/screens/uCancelarVendaRoteiro.h"
#include "tests/screens/uProgramaDemoFixture.h"
#include "tests/support/core/uDMConexaoFixture.h"
#include "tests/support/core/uGlobaisFixture.h"
#include "tests/support/core/uImpressoraGravadora.h"
#include "tests/support/core/uTestDatabases.h"
#include "tests/support/core/uUsuarioTeste.h"
#include "tests/support/sat/uEmissorNFCeRoteiro.h"
#include "tests/support/uTestSupport.h"
#include "tests/support/ui/uQtTestSupport.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cstdlib>
#include <gtest/gtest.h>

namespace {

// Empty when the simulator was not built, in which case SetUp skips every test of this fixture.
const std::string kSimulador = TestPath("SATSIM_LIBRARY");

// The customer-credit wallet (9, parameter 307) with 100,00 of credit for
// the default customer, the fee mode of receivables (320), a supervisor
// (JOAO, 02/9999) and an operator (PEDRO, 03/1111).
const char* const kSeed = R"(
INSERT INTO PARAMETRO (M6_ID, M6_DESCRICAO, M6_TIPO, M6_VALOR, M6_EXPLICACAO, M6_M5_ID) VALUES (307, 'Carteira credito', 1, '9', 'x', 1);
INSERT INTO PARAMETRO (M6_ID, M6_DESCRICAO, M6_TIPO, M6_VALOR, M6_EXPLICACAO, M6_M5_ID) VALUES (320, 'Taxa adm', 1, '0', 'x', 1);
INSERT INTO CADCAR (D6_DISPONIVEL_PDVSIST, CARCOD, CARTIPO, CARDEBCRE, ACEITATROCO, TPVENDA, D6_S9_CMP, D6_S9_CMP_NFE, D6_ACIONA_TEF) VALUES ('S', 9, 'CREDITO LOJA', 'C', 'N', '01', '05', '05', 'N');
UPDATE CADCLI SET CLICREDITO = 100 WHERE CLICOD = 1;
)";

// Writes the tests refuse while a row of RECUSA_TESTE names them: the sale
// row cancelled, and the commit of a transaction holding a reversing cash
// movement.
const char* const kRecusas = R"(
CREATE TABLE RECUSA_TESTE (ALVO VARCHAR(31));
CREATE EXCEPTION E_RECUSA_TESTE 'escrita recusada pelo teste';
SET TERM ^ ;
CREATE TRIGGER T_RECUSA_VEND FOR VEND BEFORE UPDATE AS
BEGIN
  IF (NEW.SITREG = '*' AND EXISTS (SELECT 1 FROM RECUSA_TESTE WHERE ALVO = 'VEND')) THEN EXCEPTION E_RECUSA_TESTE;
END^
CREATE TRIGGER T_RECUSA_COMMIT ON TRANSACTION COMMIT AS
BEGIN
  IF (EXISTS (SELECT 1 FROM RECUSA_TESTE WHERE ALVO = 'CAIXA_MOVIMENTO') AND
      EXISTS (SELECT 1 FROM CAIXA_MOVIMENTO WHERE S2_TIPO_OPERACAO = 'CANCELAMENTO')) THEN EXCEPTION E_RECUSA_TESTE;
END^
SET TERM ; ^
)";

// It agrees with the rest of the test data: it contains the issuer's CNPJ 61099008000141 set in
// SetUp, the model 65 and the number 981 that EmitirNFCeTeste stores.
const std::string kChaveNFCe = "35261261099008000141650040000009811000009810";

// Gives the screen a whole terminal made of test doubles. The device, card client, printer and
// report module are process-wide variables, so a test changes one by assigning it after SetUp and
// before the sale is issued, and TearDown has to let go of them.
class CancelarVenda : public TQtTest {
protected:
    void SetUp() override
    {
        TQtTest::SetUp();
        // Skipping here leaves out the test body but not TearDown, which therefore must work on
        // members and globals that were never filled.
        if (kSimulador.empty()) GTEST_SKIP() << "simulator library not built";
        dm.WriteIniFor(db, true);
        CreateDMConexao(false);
        TTestDatabases::Exec(db.BackOffice(), kSeed);
        InserirUsuarioTeste(db.BackOffice(), 2, "JOAO", "JOAO", true, "9999", 3);
        InserirUsuarioTeste(db.BackOffice(), 3, "PEDRO", "PEDRO", false, "1111", 3);
        tbs = SemearRetaguardaDeVenda(db);
        PrepararTerminalDeVenda();
        AbrirSessaoCaixaTeste(1, 3, Date());
        emitente->EMPCGC = "61099008000141";
        emitente->EMPIE = "111111111111";
        emitente->EMPNOME = "EMPRESA DE TESTE LTDA";
        caixaPDV->CODIGO_ATIVACAO_SAT = "12345678";
        caixaPDV->CNPJ_SOFTWAREHOUSE = "16716114000172";
        caixaPDV->ASSINATURA_SAT = "SGR-SAT SISTEMA DE GESTAO E RETAGUARDA DO SAT";
        caixaPDV->H4_TEF_CONFIRMA_IMPRESSAO = false;
        MenssagensDoSistema = std::make_shared<TStringList>();
        WriteFileBytes(simulador.File("satsim.ini"), "PastaEstado=.\n");
        // The variable is in place before the simulator is created on the next line, and TearDown
        // removes it so that no later test inherits this folder.
        setenv("SATSIM_CONFIG", simulador.File("satsim.ini").c_str(), 1);
        sat = std::make_shared<TSatPadrao>(kSimulador);
        TImpressoraProxyPadrao::SetPausa([](int) {});
        // Card waits are not slept: the length is noted and the simulator's clock is moved on by
        // the same amount. Tests without cards have no simulator, hence the check.
        TTEF_Helpers::SetPausa([this](int ms) {
            pausas.push_back(ms);
            if (sim) sim->Avancar(ms);
        });
        impressora = gravadora;
        impressoraProxy = std::make_shared<TImpressoraProxyPadrao>();
        DMFastReport = relatorios;
        TEF = std::make_shared<TTEFNulo>();
        SetOperatorDialogs(caixas);
        bll = std::make_unique<TBLLVenda>(&db.Local(), &db.BackOffice());
    }
    void TearDown() override
    {
        CancelModalScripts();
        // The business object and the card client were given plain pointers to the connections of
        // db, so they go before the fixture's members are destroyed.
        bll.reset();
        TEF.reset();
        sim.reset();
        impressoraProxy.reset();
        impressora.reset();
        DMFastReport.reset();
        sat.reset();
        // The pause set in SetUp captures this fixture, so it must not stay installed once the
        // fixture is gone.
        TTEF_Helpers::SetPausa(nullptr);
        TImpressoraProxyPadrao::SetPausa(nullptr);
        SetOperatorDialogs(nullptr);
        unsetenv("SATSIM_CONFIG");
        // The global pointer is cleared before tbs frees its object, so nothing can reach it in
        // between.
        DMTBs = nullptr;
        tbs.reset();
        TQtTest::TearDown();
    }

    // Opens the screen for the number and runs the script once it shows;
    // a screen the script leaves open is closed with Escape. With senha the
    // supervisor prompt comes first and is answered with codSenha (empty:
    // given up with Escape). Returns the error that stopped the opening
    // ("" when it opened, or when the authorisation was given up).
    std::string Abrir(int nvenda, std::function<void(TfViewCancelarVenda&, IControllerCancelarVenda&)> roteiro,
                      bool senha = false, const std::string& codSenha = "029999")
    {
        // Cleared on each call, so that the flag speaks of this opening and not of an earlier one
        // in the same test.
        telaAberta = false;
        // The controller calls this factory when it wants its view. The script is registered at
        // that moment because the window does not exist earlier, and because a supervisor prompt,
        // when asked for, has by then had its own script.
        auto criar = [&](IControllerCancelarVenda& c) {
            auto v = std::make_unique<TfViewCancelarVenda>(c);
            TfViewCancelarVenda* tela = v.get();
            IControllerCancelarVenda* ctl = &c;
            WhenModal([this, tela, ctl, roteiro](QWidget* m) {
                // Proves that the modal window is the view just made and not some other dialog.
                EXPECT_EQ(m, tela);
                telaAberta = true;
                ProcessEvents();
                if (roteiro) roteiro(*tela, *ctl);
                // The controller's constructor does not return while the screen is up, so a script
                // that leaves it open would otherwise hang the test.
                if (tela->isVisible()) SendKey(tela->btnConfirmar, Qt::Key_Escape);
            });
            return std::unique_ptr<IViewCancelarVenda>(std::move(v));
        };
        // Registered before the controller is made, since the prompt opens inside its constructor.
        if (senha) {
            WhenModal([codSenha](QWidget* m) {
                auto* login = qobject_cast<TfViewLogin*>(m);
                ASSERT_NE(login, nullptr) << m->windowTitle().toStdString();
                if (codSenha.empty()) {
                    SendKey(login->edtCodSenha, Qt::Key_Escape);
                    return;
                }
                TypeText(login->edtCodSenha, QString::fromStdString(codSenha));
                SendKey(login->edtCodSenha, Qt::Key_Return);
            });
        }
        try {
            // The constructor does all the work: it authorises, finds the sale, shows the screen
            // and comes back when that closes. The view and controller pointers held by the script
            // are thus valid for as long as it runs.
            TControllerCancelarVenda c(nvenda, senha, nullptr, criar);
        } catch (const EAbort&) {
        } catch (const std::exception& e) {
            // The opening failed, so a script may still be waiting for a window that never came.
            // Left there, it would run on the next modal window of the test.
            CancelModalScripts();
            return e.what();
        }
        return "";
    }
    // "Confimar" by the keyboard: Enter on the button.
    static void Confirmar(TfViewCancelarVenda& tela)
    {
        // The confirmation has run to its end when SendKey returns, so callers can check the
        // databases on the next line.
        SendKey(tela.btnConfirmar, Qt::Key_Return);
        EXPECT_TRUE(tela.btnConfirmar->isEnabled()) << "enabled again once the confirmation ended";
    }
    // Opens the screen for the sale and confirms once.
    void CancelarPelaTela(int nvenda)
    {
        // The "" checks only that the screen opened. An error during the confirmation is shown in
        // a box by the application-wide handler and has to be looked up with Erros().
        EXPECT_EQ(Abrir(nvenda, [](TfViewCancelarVenda& t, IControllerCancelarVenda&) { Confirmar(t); }), "");
    }

    // The error boxes of the application-wide handler, and every box's text.
    std::vector<std::string> Erros() const
    {
        std::vector<std::string> r;
        // Only boxes with the error caption are taken, so the success message and questions do not
        // count as errors.
        for (const auto& c : caixas->Caixas)
            if (c.titulo == ApplicationErrorCaption) r.push_back(c.texto);
        return r;
    }
    int Mensagens(const std::string& texto) const
    {
        int n = 0;
        // Counts exact matches; a text that merely contains the message is not counted.
        for (const auto& c : caixas->Caixas) n += c.texto == texto;
        return n;
    }

    int Conta(TDBConnection& conn, const std::string& sql) { return TTestDatabases::Valor(conn, sql).AsInteger(); }
    int Local(const std::string& sql) { return Conta(db.Local(), sql); }
    std::string Linhas(TDBConnection& conn, const std::string& sql) { return TTestDatabases::Linhas(conn, sql); }
    // What the cancellation changes of a sale, as the local and destination
    // databases hold it.
    std::string Situacao(int nvenda)
    {
        // In the result each column ends with ";" and each row with "|", so a valid sale with two
        // payments reads "90;V;| pagamentos V;|V;| estornos 0 creditos 0 destino V;|". The
        // reversals and credits are counted over the whole database and not by sale, so a test
        // that makes several sales must compare before and after.
        const std::string n = IntToStr(nvenda);
        return Linhas(db.Local(), "SELECT STCOD, SITREG FROM VEND WHERE NVENDA = " + n) + " pagamentos " +
               Linhas(db.Local(), "SELECT SITREG FROM VENTP WHERE NVENDA = " + n + " ORDER BY VENTP_ID") +
               " estornos " +
               IntToStr(Local("SELECT COUNT(*) FROM CAIXA_MOVIMENTO WHERE S2_TIPO_OPERACAO = 'CANCELAMENTO'")) +
               " creditos " +
               IntToStr(Conta(db.BackOffice(), "SELECT COUNT(*) FROM CLI_CREDITO_MOVIM WHERE DV_TIPO = 'C'")) +
               " destino " + Linhas(db.Destination(), "SELECT SITREG FROM VEND WHERE NVENDA = " + n);
    }
    int CancelamentosNoJornal(int nvenda)
    {
        // The journal of device calls shows how often the device was asked to cancel this sale,
        // whatever the sale row itself says.
        return Local("SELECT COUNT(*) FROM SATLOG WHERE FUNCAO = 'CancelarUltimaVenda' AND NVENDA = " +
                     IntToStr(nvenda));
    }
    // Writes the whole file anew, so SatSim("") also drops any order given before, such as an
    // empty reply.
    void SatSim(const std::string& linhas) { WriteFileBytes(simulador.File("satsim.ini"), "PastaEstado=.\n" + linhas); }

    // The terminal's card program on the simulator behind client 1 (SiTef)
    // or 3 (PayGo).
    void CartaoCliente(int cliente)
    {
        const std::string req = pastas.Path() + "req", resp = pastas.Path() + "resp";
        // Client and simulator talk through files in these two folders, so both must exist before
        // either side is created.
        ForceDirectories(req);
        ForceDirectories(resp);
        // The terminal's settings are filled in before the client is created, so that they already
        // name this client and its folders.
        caixaPDV->H4_V9_ID = cliente;
        caixaPDV->H4_TEF_PASTA_REQ = req;
        caixaPDV->H4_TEF_PASTA_RESP = resp;
        sim = std::make_unique<TSimuladorTEF>(req, resp);
        if (cliente == 1) {
            // Takes the place of the null card client from SetUp. It must therefore be called
            // before the sale is issued, or its card payments would not reach the simulator.
            TEF = std::make_shared<TTEFClientSiTefDiscado>(&db.Local(), &db.BackOffice());
        } else {
            const std::string ini = pastas.File("KIVOSat.ini");
            WriteFileBytes(ini, "[TEF_PAYGO]\nRAZAO_SOCIAL=LOJA TESTE\nNOME_AUTOMACAO=KIVOSAT\n"
                                "REGISTRO_CERTIFICACAO=123\n");
            TEF = std::make_shared<TTEF_NTK_PayGo_Discado>(&db.Local(), &db.BackOffice(), ini);
        }
    }

    // Declared first and so destroyed last, after the members below that work on its connections.
    TTestDatabases db{true};
    TDMConexaoFixture dm;
    TGlobaisFixture globais;
    std::unique_ptr<TDMTBs> tbs;
    std::unique_ptr<TBLLVenda> bll;
    std::shared_ptr<TCaixasRoteiro> caixas = std::make_shared<TCaixasRoteiro>();
    std::shared_ptr<TImpressoraGravadora> gravadora = std::make_shared<TImpressoraGravadora>();
    std::shared_ptr<TDMFastReportStub> relatorios = std::make_shared<TDMFastReportStub>();
    std::unique_ptr<TSimuladorTEF> sim;
    // The waits asked for by the card code, in milliseconds and in order.
    std::vector<int> pausas;
    TTempFolder simulador, pastas;
    bool telaAberta = false;
};

// ------------------------------------------------------------ finding the sale

TEST_F(CancelarVenda, ShowsTheSaleByNumberOrAccessKeyAndRefusesWhatFindsNone)
{
    const int n = EmitirVendaTeste(*bll, {1}, {{1, 25.90}});
    std::unique_ptr<TVenda> v = bll->LoadVenda(n);
    ASSERT_EQ(v->CHAVE_ACESSO.size(), 44u);
    // Joins the five labels in a fixed order, each ended by "|", so an empty screen reads "|||||".
    auto valores = [](TfViewCancelarVenda& t) {
        std::string s;
        for (QLabel* l : {t.lbDataHora, t.lbNumeroInterno, t.lbNumero, t.lbTotal, t.lblChaveDeAcesso})
            s += l->text().toStdString() + "|";
        return s;
    };
    // The expected text is built from the stored sale, with numbers filled to six digits: sale 7
    // would show as 000007.
    const std::string mostrada = FormatDateTime("DD/MM/YYYY", v->DTVENDA) + " - " +
                                 FormatDateTime("hh:mm", v->HRVENDA) + "|" + FormatFloat("000000", n) + "|" +
                                 FormatFloat("000000", v->NRCUPFISCAL) + "|25,90|" + v->CHAVE_ACESSO + "|";
    struct TCaso {
        std::string pesquisa;
        std::string erro;    // "" when found (or nothing done)
        std::string mostra;  // the five values afterwards
    };
    // The cases run in order on one open screen and lean on each other. Text that is no number
    // leaves the sale shown, while a sale not found empties the screen. The key is searched again
    // after 999999 so that the last case has something to clear. With 43 digits the text is one
    // short of a key, so it is read as a number and is too large for one.
    const std::vector<TCaso> casos = {
        {"   ", "", mostrada},                    // nothing is done
        {" " + IntToStr(n) + " ", "", mostrada},  // a number, trimmed
        {v->CHAVE_ACESSO, "", mostrada},          // 44 characters: the key
        {"12A", "'12A' is not a valid integer value", mostrada},
        {std::string(43, '3'), "'" + std::string(43, '3') + "' is not a valid integer value", mostrada},
        {"999999", "Venda não localizada", "|||||"},
        {v->CHAVE_ACESSO, "", mostrada},
        {std::string(44, '9'), "Venda não localizada", "|||||"},
    };
    std::string titulo, pergunta, botoes;
    EXPECT_EQ(Abrir(n,
                    [&](TfViewCancelarVenda& t, IControllerCancelarVenda& c) {
                        EXPECT_TRUE(t.btnConfirmar->hasFocus()) << "\"Confimar\" has the focus";
                        EXPECT_EQ(valores(t), mostrada);
                        titulo = t.windowTitle().toStdString();
                        pergunta = t.lblPergunta->text().toStdString();
                        botoes = t.btnConfirmar->text().toStdString() + "/" + t.btnCancelar->text().toStdString();
                        SaveScreenshot(&t, "cancelar-venda");
                        for (const TCaso& caso : casos) {
                            // The search is called on the controller and not through the keyboard,
                            // so its exception comes straight here instead of ending in an error
                            // box.
                            const std::string r = OutcomeOf([&] { c.BuscarVenda(caso.pesquisa); });
                            EXPECT_EQ(r, caso.erro.empty() ? "<no exception>" : caso.erro) << caso.pesquisa;
                            EXPECT_EQ(valores(t), caso.mostra) << caso.pesquisa;
                        }
                        c.LimparBusca();
                        EXPECT_EQ(valores(t), "|||||");
                        // Nothing shown: confirming does nothing.
                        Confirmar(t);
                        // Enter without a sale must neither close the screen nor start a
                        // cancellation, and the journal count at the end of the test confirms the
                        // second.
                        EXPECT_TRUE(t.isVisible());
                        // "Voltar (Esc)" closes.
                        SendKey(t.btnConfirmar, Qt::Key_Escape);
                        EXPECT_FALSE(t.isVisible());
                    }),
              "");
    EXPECT_TRUE(telaAberta);
    EXPECT_EQ(titulo, "Cancelamento de venda");
    EXPECT_EQ(pergunta, "Confirma o cancelamento da venda?");
    EXPECT_EQ(botoes, "Confimar (Enter)/Voltar (Esc)");
    EXPECT_EQ(CancelamentosNoJornal(n), 0);
    EXPECT_TRUE(caixas->Caixas.empty()) << caixas->Caixas.front().texto;
}

// One way of opening the screen. The error and whether it opens are separate fields because a
// prompt given up yields no error and no screen either.
struct TCasoAbertura {
    const char* nome;
    bool senha;
    const char* codSenha;  // "" gives the prompt up
    bool existe;
    const char* erro;  // "" opens (or aborts silently)
    bool abre;
};

class CancelarVendaAbertura : public CancelarVenda, public ::testing::WithParamInterface<TCasoAbertura> {};

TEST_P(CancelarVendaAbertura, AuthorisationAndTheNumberDecideWhetherTheScreenOpens)
{
    const TCasoAbertura& c = GetParam();
    const int n = EmitirVendaTeste(*bll, {1}, {{1, 25.90}});
    // The database holds just the sale made above, so its number plus 100 finds nothing. With no
    // script given, Abrir closes an opened screen by itself.
    EXPECT_EQ(Abrir(c.existe ? n : n + 100, nullptr, c.senha, c.codSenha), c.erro);
    EXPECT_EQ(telaAberta, c.abre);
}

INSTANTIATE_TEST_SUITE_P(
    Casos, CancelarVendaAbertura,
    ::testing::Values(TCasoAbertura{"Supervisor", true, "029999", true, "", true},
                      TCasoAbertura{"NoPasswordAsked", false, "", true, "", true},
                      TCasoAbertura{"NotASupervisor", true, "031111", true,
                                    "Operações, somente para usuários supervisor", false},
                      TCasoAbertura{"GivenUp", true, "", true, "", false},
                      TCasoAbertura{"UnknownSale", false, "", false, "Venda não localizada", false}),
    [](const ::testing::TestParamInfo<TCasoAbertura>& info) { return std::string(info.param.nome); });

// ------------------------------------------------------------ the cancellation

struct TCasoDispositivo {
    const char* nome;
    bool nulo;     // the null fiscal device instead of the simulator
    // Two for the simulator, none for the null device, which has no cancellation document to keep.
    int arquivos;  // cancellation files archived
};

class CancelarVendaDispositivo : public CancelarVenda, public ::testing::WithParamInterface<TCasoDispositivo> {};

TEST_P(CancelarVendaDispositivo, CancelsArchivesPrintsPostsAndRefusesASecondConfirmation)
{
    const TCasoDispositivo& c = GetParam();
    // Replaced before the sale is issued, so that one device both issues and cancels it.
    if (c.nulo) sat = std::make_shared<TSatNulo>();
    // 15.90 and 10 add up to the 25.90 of product 1. The second part is paid from the customer's
    // credit (wallet 9), which is why one credit movement must come back later.
    const int n = EmitirVendaTeste(*bll, {1}, {{1, 15.90}, {9, 10}});
    const std::string s = IntToStr(n);

    CancelarPelaTela(n);
    EXPECT_TRUE(Erros().empty()) << Erros().front();
    EXPECT_EQ(Mensagens("Venda Cancelada com sucesso!"), 1);
    // Cancelled, its two payments reversed, the credit given back, posted.
    EXPECT_EQ(Situacao(n), "90;*;| pagamentos *;|*;| estornos 2 creditos 1 destino *;|");
    EXPECT_EQ(Local("SELECT COUNT(*) FROM VEND_ARQUIVOS WHERE NVENDA = " + s + " AND TIPCOD IN (3, 4)"), c.arquivos);
    const int pdfs = std::count_if(relatorios->Chamadas.begin(), relatorios->Chamadas.end(),
                                   [](const std::string& ch) { return ch.rfind("GerarPDFCancelamento:", 0) == 0; });
    EXPECT_EQ(pdfs, c.nulo ? 0 : 1);
    // Compares two booleans: the receipt must be there with the simulator and must be absent with
    // the null device.
    EXPECT_EQ(gravadora->Texto().find("CANCELAMENTO") != std::string::npos, !c.nulo) << gravadora->Texto();
    // No card transactions: no card step (its "Processo concluído" pause).
    EXPECT_EQ(std::count(pausas.begin(), pausas.end(), 2000), 0);
    if (!c.nulo) {
        EXPECT_EQ(CancelamentosNoJornal(n), 1);
        // A key of 44 characters plus the ";" and the "|" that Linhas adds make 46.
        EXPECT_EQ(Linhas(db.Local(), "SELECT PROTOCOLO_CANCELAMENTO FROM VEND WHERE NVENDA = " + s).size(), 46u);
    }

    // Confirmed again: refused, the screen stays on the sale as stored.
    caixas->Caixas.clear();
    // Noted before the second attempt, to show afterwards that it printed nothing.
    const size_t impressas = gravadora->Chamadas.size();
    std::string mostrada;
    EXPECT_EQ(Abrir(n,
                    [&](TfViewCancelarVenda& t, IControllerCancelarVenda&) {
                        Confirmar(t);
                        EXPECT_TRUE(t.isVisible());
                        mostrada = t.lbNumeroInterno->text().toStdString();
                    }),
              "");
    // The boxes were cleared before, so the refusal is the single error of the second attempt.
    EXPECT_EQ(Erros(), std::vector<std::string>{"Venda já cancelada"});
    EXPECT_EQ(mostrada, FormatFloat("000000", n));
    EXPECT_EQ(Situacao(n), "90;*;| pagamentos *;|*;| estornos 2 creditos 1 destino *;|");
    EXPECT_EQ(gravadora->Chamadas.size(), impressas);
    if (!c.nulo) {
        EXPECT_EQ(CancelamentosNoJornal(n), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Casos, CancelarVendaDispositivo,
                         ::testing::Values(TCasoDispositivo{"SatSimulator", false, 2},
                                           TCasoDispositivo{"NullDevice", true, 0}),
                         [](const ::testing::TestParamInfo<TCasoDispositivo>& info) {
                             return std::string(info.param.nome);
                         });

// Sales that took no money in, or whose receivables are settled, are
// refused before the device is called; nothing of them changes.
TEST_F(CancelarVenda, UnfinishedSalesAndSettledReceivablesAreRefusedWithNothingChanged)
{
    struct TCaso {
        const char* nome;
        // A function and not a number, so that each sale is made only when its turn comes, right
        // before its state is noted.
        std::function<int()> venda;
        std::string erro;
    };
    const std::vector<TCaso> casos = {
        {"EmPagamento", [&] { return VendaNaoFinalizadaTeste(*bll, 20, false); }, MensagemVendaNaoFinalizada},
        {"Finalizada", [&] { return VendaNaoFinalizadaTeste(*bll, 30, false); }, MensagemVendaNaoFinalizada},
        {"EmitidaAberta", [&] { return VendaNaoFinalizadaTeste(*bll, 40, true); }, MensagemVendaNaoFinalizada},
        {"TituloQuitado",
         [&] {
             const int n = EmitirVendaTeste(*bll, {1}, {{1, 25.90}});
             // A receivable of this sale with a payment date counts as settled, and it is looked
             // for in the destination database.
             TTestDatabases::Exec(db.Destination(), "INSERT INTO DUPREC (DUPRID, DUPRNUM, NVENDA, E9_NR_CAIXA, "
                                                    "DUPRPAG) VALUES (1, 'D1', " +
                                                        IntToStr(n) + ", 3, CURRENT_DATE);");
             return n;
         },
         "Não é possível cancelar!\rJá existem títulos quitados no financeiro"},
    };
    for (const TCaso& c : casos) {
        SCOPED_TRACE(c.nome);
        const int n = c.venda();
        const std::string antes = Situacao(n);
        // Opening the screen reads the device's status and journals it, so that call is left out
        // of the count. Any other new row would mean that the refused sale got as far as the
        // device.
        const std::string chamadas = "SELECT COUNT(*) FROM SATLOG WHERE FUNCAO <> 'ConsultarStatusOperacional'";
        const int jornal = Local(chamadas);
        caixas->Caixas.clear();
        std::string mostrada;
        EXPECT_EQ(Abrir(n,
                        [&](TfViewCancelarVenda& t, IControllerCancelarVenda&) {
                            Confirmar(t);
                            EXPECT_TRUE(t.isVisible());
                            mostrada = t.lbNumeroInterno->text().toStdString();
                        }),
                  "");
        EXPECT_EQ(Erros(), std::vector<std::string>{c.erro});
        EXPECT_EQ(mostrada, FormatFloat("000000", n));
        // The earlier cases leave their sales in the same database, so the state is compared with
        // the one noted for this sale and not with a fixed text.
        EXPECT_EQ(Situacao(n), antes);
        EXPECT_EQ(CancelamentosNoJornal(n), 0) << "the device is not called";
        // Only the status read of the screen's own proxy reached the device.
        EXPECT_EQ(Local(chamadas), jornal);
    }
}

// ------------------------------------------------------------ interrupted after the device

struct TCasoInterrompido {
    // Where the cancellation breaks off, on either kind of fiscal document. In each case the
    // device or the authority has already cancelled while the local database has not.
    const char* nome;
    bool nfce;
    const char* falha;  // "VEND", "CAIXA_MOVIMENTO" (refused writes) or "resposta" (reply lost)
};

class CancelarVendaInterrompida : public CancelarVenda, public ::testing::WithParamInterface<TCasoInterrompido> {};

TEST_P(CancelarVendaInterrompida, TheNextConfirmationCompletesItOnce)
{
    const TCasoInterrompido& c = GetParam();
    // Made in both kinds of case but put in place of the simulator only for the NFC-e ones. It is
    // kept here for its counters, read at the end.
    auto emissor = std::make_shared<TEmissorNFCeRoteiro>();
    if (c.nfce) sat = emissor;
    // The triggers refuse nothing yet, as RECUSA_TESTE is still empty, so the sale can be issued
    // and posted normally.
    TTestDatabases::Exec(db.Local(), kRecusas);
    const std::vector<std::pair<int, double>> pagamentos = {{1, 15.90}, {9, 10}};
    const int n = c.nfce ? EmitirNFCeTeste(*bll, {1}, pagamentos, kChaveNFCe) : EmitirVendaTeste(*bll, {1}, pagamentos);
    {
        std::unique_ptr<TVenda> v = bll->LoadVenda(n);
        // The sale is posted as valid first. The destination then holds a "V" row, which would
        // show it if a failed cancellation had been sent there.
        bll->EnviaVendaZIRADodu(v.get());
    }
    const std::string valida = Situacao(n);
    EXPECT_EQ(valida, "90;V;| pagamentos V;|V;| estornos 0 creditos 0 destino V;|");

    const std::string falha = c.falha;
    // A lost reply means that the cancellation was done but its answer never arrived. The other
    // cases get the answer and then fail on the local write.
    if (falha == "resposta") {
        if (c.nfce) emissor->PerderRespostaCancelamento = true;
        else
            SatSim("RespostaVazia=CancelarUltimaVenda\n");
    } else {
        // VEND fails when the sale row is updated, CAIXA_MOVIMENTO only at the commit. This insert
        // can itself be committed, because no reversing movement exists at this point.
        TTestDatabases::Exec(db.Local(), "INSERT INTO RECUSA_TESTE VALUES ('" + falha + "');");
    }

    std::string depoisDaFalha, mostrada;
    EXPECT_EQ(Abrir(n,
                    [&](TfViewCancelarVenda& t, IControllerCancelarVenda&) {
                        Confirmar(t);
                        EXPECT_TRUE(t.isVisible()) << "the screen stays open";
                        mostrada = t.lbNumeroInterno->text().toStdString();
                        // Read between the two confirmations, since the second one overwrites it.
                        depoisDaFalha = Situacao(n);
                        // The device or the authority has cancelled: the
                        // next confirmation completes it.
                        SatSim("");
                        // Both causes are lifted whatever the case; the one that was not set is
                        // unaffected.
                        TTestDatabases::Exec(db.Local(), "DELETE FROM RECUSA_TESTE;");
                        Confirmar(t);
                        EXPECT_FALSE(t.isVisible());
                    }),
              "");
    // One error for two confirmations: the first failed and the second did not.
    ASSERT_EQ(Erros().size(), 1u);
    EXPECT_EQ(mostrada, FormatFloat("000000", n));
    EXPECT_EQ(depoisDaFalha, valida) << "nothing of the sale changed, here and in the back office";
    EXPECT_EQ(Mensagens("Venda Cancelada com sucesso!"), 1);
    EXPECT_EQ(Situacao(n), "90;*;| pagamentos *;|*;| estornos 2 creditos 1 destino *;|");
    if (c.nfce) {
        EXPECT_EQ(emissor->Cancelamentos, 1);
        EXPECT_EQ(emissor->Duplicidades, 0);
        // After a lost reply the second confirmation asks the authority once what became of the
        // note. In the other cases the answer had arrived, so nothing is asked.
        EXPECT_EQ(emissor->Consultas, falha == "resposta" ? 1 : 0);
        // The stored protocol must be the one the issuer registered for this key in the single
        // cancellation, also when the reply carrying it was lost.
        EXPECT_EQ(Linhas(db.Local(), "SELECT PROTOCOLO_CANCELAMENTO FROM VEND WHERE NVENDA = " + IntToStr(n)),
                  emissor->Eventos.at(kChaveNFCe) + ";|");
    } else {
        EXPECT_EQ(CancelamentosNoJornal(n), 1) << "one device cancellation";
    }
}

INSTANTIATE_TEST_SUITE_P(Casos, CancelarVendaInterrompida,
                         ::testing::Values(TCasoInterrompido{"SatSaleRowRefused", false, "VEND"},
                                           TCasoInterrompido{"SatReversingMovementRefused", false, "CAIXA_MOVIMENTO"},
                                           TCasoInterrompido{"SatReplyLost", false, "resposta"},
                                           TCasoInterrompido{"NFCeSaleRowRefused", true, "VEND"},
                                           TCasoInterrompido{"NFCeReversingMovementRefused", true, "CAIXA_MOVIMENTO"},
                                           TCasoInterrompido{"NFCeReplyLost", true, "resposta"}),
                         [](const ::testing::TestParamInfo<TCasoInterrompido>& info) {
                             return std::string(info.param.nome);
                         });

// ------------------------------------------------------------ card transactions

class CancelarVendaCartoes : public CancelarVenda, public ::testing::WithParamInterface<int> {
protected:
    // A sale paid with two card transactions, confirmed and printed.
    int VendaComDoisCartoes()
    {
        // The card client has to be in place before the proxy is created and the payments are
        // made.
        CartaoCliente(GetParam());
        auto proxy = std::make_unique<TTEFProxy>(&db.Local(), &db.BackOffice());
        // 10 and 15.90 make up the 25.90 of product 1, in two separate card transactions.
        return EmitirVendaTeste(*bll, {1}, {{2, 10}, {2, 15.90}}, proxy.get(), impressoraProxy.get());
    }
    // The approved card sales of the ledger, and how many are cancelled.
    std::string Livro()
    {
        // Counts what the card program really did, so it can differ from what was asked of it. A
        // sale is recorded as "CRT" or as "CARTDIGI", and other operations are passed over.
        int vendas = 0, canceladas = 0;
        for (const auto& t : sim->Livro().Transacoes)
            if (t.Operacao == "CRT" || t.Operacao == "CARTDIGI") {
                ++vendas;
                canceladas += t.Cancelada;
            }
        return IntToStr(vendas) + " cartões, " + IntToStr(canceladas) + " cancelados";
    }
    int Cancelamentos()
    {
        int n = 0;
        // Counts the requests sent, refused ones included, so a repeated request shows up here
        // even when the ledger stays the same.
        for (const auto& r : sim->Requisicoes()) n += r.Operacao == "CNC";
        return n;
    }
};

TEST_P(CancelarVendaCartoes, ARefusedCardCancellationIsTriedAgainByTheNextConfirmation)
{
    const int n = VendaComDoisCartoes();
    ASSERT_EQ(Livro(), "2 cartões, 0 cancelados");
    TRoteiroTEF recusa;
    recusa.Aprovar = false;
    // The refusal answers one cancellation request. The other card is cancelled, so the ledger
    // shows 1 of 2 after two requests.
    sim->Roteiro("CNC", recusa);

    CancelarPelaTela(n);
    ASSERT_EQ(Erros().size(), 1u);
    // rfind with position 0 tests whether the message starts with the given text.
    EXPECT_EQ(Erros()[0].rfind(MensagemFalhasAposCancelamento, 0), 0u) << Erros()[0];
    EXPECT_NE(Erros()[0].find("Pagamentos TEF não cancelados"), std::string::npos) << Erros()[0];
    EXPECT_EQ(Mensagens("Venda Cancelada com sucesso!"), 0);
    EXPECT_EQ(Livro(), "2 cartões, 1 cancelados");
    EXPECT_EQ(Cancelamentos(), 2);
    // The sale is cancelled and posted all the same.
    EXPECT_EQ(Situacao(n), "90;*;| pagamentos *;|*;| estornos 2 creditos 0 destino *;|");

    // Confirmed again: the card left charged is cancelled, nothing else.
    caixas->Caixas.clear();
    // The sale is already cancelled, yet this confirmation is accepted because a card is still
    // charged. It sends one request, taking the count from 2 to 3, and leaves the device journal
    // at 1.
    CancelarPelaTela(n);
    EXPECT_TRUE(Erros().empty()) << Erros().front();
    EXPECT_EQ(Mensagens("Venda Cancelada com sucesso!"), 1);
    EXPECT_EQ(Livro(), "2 cartões, 2 cancelados");
    EXPECT_EQ(Cancelamentos(), 3);
    EXPECT_EQ(CancelamentosNoJornal(n), 1);
    EXPECT_EQ(Situacao(n), "90;*;| pagamentos *;|*;| estornos 2 creditos 0 destino *;|");

    // Nothing left: refused.
    caixas->Caixas.clear();
    // With both cards cancelled no step is left, so the sale is refused like any cancelled one and
    // the count stays at 3.
    CancelarPelaTela(n);
    EXPECT_EQ(Erros(), std::vector<std::string>{"Venda já cancelada"});
    EXPECT_EQ(Cancelamentos(), 3);
}

TEST_P(CancelarVendaCartoes, AFailingReceiptPrinterStillCancelsTheCardsAndPosts)
{
    const int n = VendaComDoisCartoes();
    // Set after the sale has printed its own receipts, so the one failure falls on the
    // cancellation receipt.
    gravadora->FalharEm = "Preparar";
    gravadora->Falhas = 1;
    CancelarPelaTela(n);
    // One message at the end, naming what failed and what went through;
    // never a success box that the failures then contradict.
    ASSERT_EQ(Erros().size(), 1u);
    // The text is compared whole, which also fixes its order: first what failed with its reason,
    // then the steps that went through, in the order they are listed.
    EXPECT_EQ(Erros()[0], std::string(MensagemFalhasAposCancelamento) +
                              "\r\nImpressão do comprovante de cancelamento: Impressora sem papel\r\n\r\n" +
                              MensagemEtapasConcluidas +
                              "\r\nCancelamento da venda no equipamento fiscal"
                              "\r\nArquivo XML do cancelamento gravado\r\nArquivo PDF do cancelamento gravado"
                              "\r\nCancelamento dos pagamentos TEF\r\nEnvio da venda ao KIVO-Corp");
    EXPECT_EQ(Mensagens("Venda Cancelada com sucesso!"), 0);
    EXPECT_EQ(Livro(), "2 cartões, 2 cancelados");
    EXPECT_EQ(Situacao(n), "90;*;| pagamentos *;|*;| estornos 2 creditos 0 destino *;|");
}

// The card step is owed from the commit that cancels the sale: left owed
// while the card program does not answer, finished by the next start (once),
// which tells the cashier what it cancelled.
TEST_P(CancelarVendaCartoes, TheCardStepIsOwedFromTheCancellationAndTheNextStartFinishesIt)
{
    const int n = VendaComDoisCartoes();
    // Stopped only after the sale, so the two card payments are approved and it is their
    // cancellation that gets no answer.
    sim->Parar(true);
    CancelarPelaTela(n);
    ASSERT_EQ(Erros().size(), 1u);
    EXPECT_NE(Erros()[0].find("Cancelamento dos pagamentos TEF: "), std::string::npos) << Erros()[0];
    EXPECT_NE(Erros()[0].find("TEF Não está ativo"), std::string::npos) << Erros()[0];
    EXPECT_EQ(Livro(), "2 cartões, 0 cancelados");
    // The debt is read from the local database, which is what lets a later start find it without
    // anything kept in memory.
    EXPECT_TRUE(EtapaDevida(&db.Local(), n, EtapaConclusao::CartoesCancelamento));
    EXPECT_EQ(Situacao(n), "90;*;| pagamentos *;|*;| estornos 2 creditos 0 destino *;|") << "posted all the same";

    sim->Parar(false);
    // A new proxy, as a restarted program would have. The services hold plain pointers to it, so
    // it must live until the last settlement has run.
    auto proxy = std::make_unique<TTEFProxy>(&db.Local(), &db.BackOffice());
    TServicosConclusao servicos;
    servicos.Cartoes = proxy.get();
    servicos.Impressora = impressoraProxy.get();
    // Each call makes a new settlement object and so stands for one start of the program; what
    // passes from one to the next is in the databases and the card program.
    auto liquidar = [&] {
        TLiquidacaoVendas l(&db.Local(), &db.BackOffice(), servicos);
        l.Executar();
        return l.TextoAvisos();
    };
    const std::string avisos = liquidar();
    EXPECT_NE(avisos.find("A venda " + IntToStr(n) + " cancelada teve os pagamentos TEF cancelados agora:"),
              std::string::npos)
        << avisos;
    EXPECT_EQ(Livro(), "2 cartões, 2 cancelados");
    EXPECT_FALSE(EtapaDevida(&db.Local(), n, EtapaConclusao::CartoesCancelamento));
    // Noted after the first start, so the second can be shown to send no request and to mention no
    // card.
    const int cancelamentos = Cancelamentos();
    EXPECT_EQ(liquidar().find("TEF"), std::string::npos);
    EXPECT_EQ(Cancelamentos(), cancelamentos) << "nothing sent again";
}

// 1 and 3 are the two client numbers CartaoCliente sets up, and each card test runs once with
// each.
INSTANTIATE_TEST_SUITE_P(Clientes, CancelarVendaCartoes, ::testing::Values(1, 3),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(info.param == 1 ? "SiTef" : "PayGo");
                         });

}  // namespace
