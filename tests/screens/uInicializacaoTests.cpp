// The program's start-up on a demo installation: the demo tool, the
// single-instance lock, login, terminal configuration and row, receipt
// messages, devices with their questions, the working-set thread, and the
// ways the start-up ends early.

#include "platform/uFiles.h"
#include "platform/uSysUtils.h"

#include "persistence/uAppTerminate.h"
#include "persistence/uDBCommand.h"
#include "persistence/uDMConexao.h"

#include "shell/uGarbageCollector.h"
#include "shell/uInstalacao.h"
#include "shell/uTravaInstancia.h"
#include "shell/uVariaveisGlobais.h"

#include "sale/uIDispositivos.h"
#include "sale/uModelCaixaPDV.h"
#include "sale/uModelConfiguracao.h"
#include "sale/uModelUsuario.h"

#include "sat/uISat.h"

#include "devices/tef/uTEF_Helpers.h"
#include "devices/uGerenciadorDeHardware.h"

#include "screens/uMenu.h"
#include "screens/uPrograma.h"

#include "tools/demo/uInstalacaoDemo.h"

#include "tests/screens/uProgramaDemoFixture.h"

#include <QLabel>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <thread>

namespace fs = std::filesystem;

namespace {

// ---- the lock and the working-set thread on their own

TEST(TTravaInstanciaTest, SecondHolderIsRefusedAndAnEndedHolderNeverBlocks)
{
    // Both lock objects live in this process and point at the same folder, so the refusal does not
    // depend on starting a second program.
    TTempFolder pasta;
    TTravaInstancia primeira, segunda;
    ASSERT_TRUE(primeira.Adquirir(pasta.Path()));
    EXPECT_FALSE(segunda.Adquirir(pasta.Path())) << "a second instance must not take the lock";
    primeira.Liberar();
    // The file's existence is not the lock: it remains after Liberar, and the second holder still
    // gets in. Code that took the file for a running instance would block every later start.
    EXPECT_TRUE(fs::exists(pasta.File(NomeArquivoEmUso))) << "the lock file stays on disk";
    EXPECT_TRUE(segunda.Adquirir(pasta.Path()));
}

TEST(TTravaInstanciaTest, FolderThatCannotHoldTheFileRefuses)
{
    TTravaInstancia trava;
    // Linux lets nobody create entries under /proc, root included, so this fails on any account.
    // The refusal is a false result and not an exception.
    EXPECT_FALSE(trava.Adquirir("/proc/nao-existe"));
}

TEST(TGarbageCollectorTest, TrimsAtOnceAndKeepsGoingAfterFailures)
{
    // The counter is shared and captured by value because the thread goes on calling the lambda
    // after the temporary TGarbageCollector is gone, and possibly after this test has returned. A
    // reference to a local would dangle.
    auto passes = std::make_shared<std::atomic<int>>(0);
    TGarbageCollector(
        [passes] {
            // Passes 2, 4 and so on throw. Reaching pass 4 therefore means that the thread
            // survived the exception of pass 2.
            if (++*passes % 2 == 0) throw Exception("falha ignorada");
        },
        std::chrono::milliseconds(5));
    // Waits in steps of 5 ms, about 2 seconds at most (400 x 5 ms), and stops as soon as the
    // fourth pass is seen, so the test does not hang if the thread dies.
    for (int i = 0; i < 400 && *passes < 4; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_GE(*passes, 4) << "a failing pass must not stop the thread";
}

// ---- the demo tool

TEST(TInstalacaoDemoTest, CreatesTheFolderOnceWithTheSimulatorUnderTheDriversName)
{
    TTempFolder temp;
    // A folder inside the temporary one that does not exist yet, since the tool has to create it.
    // It has no trailing separator, hence the slash added below.
    const std::string pasta = temp.Path() + "loja";
    CriarInstalacaoDemo(OpcoesDemoPadrao(pasta));
    for (const char* f : {"KIVOSat.ini", "LOCAL.FDB", "ZIRADODU.FDB", "libsatsim.so", "satsim.ini"})
        EXPECT_TRUE(fs::exists(pasta + "/" + f)) << f;
    try {
        // The same options on the same folder: the files just made must cause a refusal instead of
        // being overwritten. FAIL returns from the test and does not throw, so the handler below
        // cannot swallow it.
        CriarInstalacaoDemo(OpcoesDemoPadrao(pasta));
        FAIL() << "a second creation must refuse";
    } catch (const Exception& e) {
        // Looks for the fixed part of the message only; the whole text is printed if it is not
        // found.
        EXPECT_NE(std::string(e.what()).find("Já existe uma instalação"), std::string::npos) << e.what();
    }
}

// ---- the program on the demo installation

class TInicializacaoTest : public TProgramaDemoTest {};

TEST_F(TInicializacaoTest, FullStartUpFillsEveryGlobalAndEndsNormally)
{
    std::string usuario, caixa, situacao, impressoraPainel, satPainel, versao;
    std::vector<std::string> sistema, naoFiscal;
    // Rodar returns the exit code once the menu has been left, so the panels are copied, and the
    // globals checked, inside the script while the menu is up.
    const int codigo = Rodar([&](TfMenu* menu) {
        usuario = menu->Painel(0);
        caixa = menu->Painel(1);
        situacao = menu->Painel(2);
        impressoraPainel = menu->Painel(3);
        satPainel = menu->Painel(4);
        versao = menu->lbVersao->text().toStdString();
        // The null test keeps a list that was never loaded from crashing the script: the copy
        // stays empty and the comparison after the run fails instead.
        for (int i = 0; MenssagensDoSistema && i < MenssagensDoSistema->Count(); ++i)
            sistema.push_back((*MenssagensDoSistema)[i]);
        for (int i = 0; MenssagensNaoFiscal && i < MenssagensNaoFiscal->Count(); ++i)
            naoFiscal.push_back((*MenssagensNaoFiscal)[i]);
        EXPECT_TRUE(menu->Controller().InicializacaoCompleta()) << menu->Controller().EtapaInterrompida();
        ASSERT_TRUE(caixaPDV && configuracao && emitente && parametros && sat && impressora && balanca && TEF);
        EXPECT_DOUBLE_EQ(ValorMaximoVenda, 10000);
        EXPECT_DOUBLE_EQ(QTDMaximaPermitida, 999);
        EXPECT_FALSE(Excluir_Icms_BC_PISCofins);
        EXPECT_FALSE(SatEhNFCe());
        // Escape leaves the menu, which ends the program's run and lets Rodar return.
        SendKey(menu, Qt::Key_Escape);
    });
    EXPECT_EQ(codigo, 0);
    EXPECT_TRUE(loginAberto);
    ASSERT_TRUE(menuAberto);
    // A complete start shows no box, so any that appeared is reported as a failure with its title
    // and text.
    for (const auto& c : caixas->Caixas) ADD_FAILURE() << c.titulo << ": " << c.texto;
    EXPECT_EQ(usuario, "Usuário: OPERADOR DEMO");
    EXPECT_EQ(caixa, "Caixa Nr. 01");
    EXPECT_EQ(situacao, "Situação: Fechado");
    // The demo terminal has printer 0, which reports itself on-line although it stands for no
    // printer.
    EXPECT_EQ(impressoraPainel, "Impressora: Sem impressora - On-line");
    // rfind with position 0 is a starts-with test. Only the prefix is fixed here; the next check
    // asks for some text after it.
    EXPECT_EQ(satPainel.rfind("SAT-Fiscal: ", 0), 0u);
    EXPECT_GT(satPainel.size(), std::string("SAT-Fiscal: ").size());
    EXPECT_EQ(versao, VersaoKIVOSat);
    // Fiscal rows join their three lines; non-fiscal rows give one line each.
    EXPECT_EQ(sistema,
              (std::vector<std::string>{"OBRIGADO PELA PREFERENCIA VOLTE SEMPRE", "TROCAS SOMENTE COM O CUPOM"}));
    EXPECT_EQ(naoFiscal, (std::vector<std::string>{"OBRIGADO PELA PREFERENCIA", "VOLTE SEMPRE"}));

    // The lock file left behind does not block the next start.
    EXPECT_TRUE(fs::exists(Pasta() + "/" + NomeArquivoEmUso));
    // Cleared so that the check after the second run proves that run opened the menu, and not the
    // first one.
    menuAberto = false;
    EXPECT_EQ(Rodar(), 0);
    EXPECT_TRUE(menuAberto);
}

TEST_F(TInicializacaoTest, SecondInstanceIsRefusedWithoutOpeningAnyDatabase)
{
    TTravaInstancia outra;
    // The test itself holds the lock through the whole run, playing the instance that is already
    // open.
    ASSERT_TRUE(outra.Adquirir(Pasta()));
    EXPECT_NE(Rodar(nullptr, false), 0);
    // ASSERT rather than EXPECT, because the lines below index the first box.
    ASSERT_EQ(caixas->Caixas.size(), 1u);
    EXPECT_EQ(caixas->Caixas[0].texto, "O Aplicativo já está em execução");
    EXPECT_EQ(caixas->Caixas[0].titulo, "ATENÇÃO");
    EXPECT_EQ(caixas->Caixas[0].tipo, mtWarning);
    // The connection module was not created, which shows the lock is taken before any database is
    // touched.
    EXPECT_EQ(DMConexao, nullptr);
    EXPECT_FALSE(menuAberto);
}

TEST_F(TInicializacaoTest, EscapeOnTheLoginEndsWithoutReadingParameters)
{
    // Has to be registered before Rodar, which does not return until the login has been dealt
    // with.
    QuandoTela([this](QWidget* modal) {
        loginAberto = true;
        SendKey(modal, Qt::Key_Escape);
    });
    // Giving up at the login is an ordinary end with status 0, unlike a refused lock or an
    // unreachable database, which end with another status.
    EXPECT_EQ(Rodar(nullptr, false), 0);
    EXPECT_TRUE(loginAberto);
    EXPECT_FALSE(menuAberto);
    // Still null because the parameters are read after the login; the same goes for the logged
    // user.
    EXPECT_EQ(parametros, nullptr);
    EXPECT_EQ(usuarioLogado, nullptr);
}

TEST_F(TInicializacaoTest, UnreachableDatabaseEndsBeforeTheLogin)
{
    // Only this one of the two databases is removed; LOCAL.FDB stays in place, and that is not
    // enough to reach the login.
    fs::remove(Pasta() + "/ZIRADODU.FDB");
    EXPECT_NE(Rodar(nullptr, false), 0);
    EXPECT_FALSE(menuAberto);
    EXPECT_FALSE(loginAberto);
    // The number of boxes is left open here; only the first one is checked.
    ASSERT_FALSE(caixas->Caixas.empty());
    EXPECT_EQ(caixas->Caixas[0].titulo, "ERRO");
    EXPECT_EQ(caixas->Caixas[0].tipo, mtError);
}

// A terminal configuration the program cannot run with ends it at once.
struct TCasoTerminal {
    const char* nome;
    // Runs on LOCAL.FDB before the start, to spoil the terminal's own configuration.
    const char* sql;
    const char* mensagem;
};

class TTerminalInvalidoTest : public TProgramaDemoTest, public ::testing::WithParamInterface<TCasoTerminal> {};

TEST_P(TTerminalInvalidoTest, EndsWithTheMessageAndAFailureStatus)
{
    // The configuration is changed while the program is not running, so the start meets it as it
    // would find it on disk.
    Sql("LOCAL.FDB", GetParam().sql);
    EXPECT_EQ(Rodar(), 1);
    EXPECT_FALSE(menuAberto);
    ASSERT_EQ(caixas->Caixas.size(), 1u);
    EXPECT_EQ(caixas->Caixas[0].texto, GetParam().mensagem);
    EXPECT_EQ(caixas->Caixas[0].titulo, "ERRO");
    EXPECT_EQ(caixas->Caixas[0].tipo, mtError);
    // The terminal row is looked up before any device is made, so a bad number leaves both globals
    // null.
    EXPECT_EQ(caixaPDV, nullptr);
    EXPECT_EQ(sat, nullptr) << "no device is started";
}

// Numbers 0 and 7 go the same way: neither has a row in the back office, and the message quotes
// the number. With the local row deleted there is no number to quote, and another message asks for
// it to be registered.
INSTANTIATE_TEST_SUITE_P(
    Casos, TTerminalInvalidoTest,
    ::testing::Values(
        TCasoTerminal{"Zero", "UPDATE CONFIGURACAO SET NRCAIXA = 0",
                      "Caixa número 0 não localizado no KIVO-Corp, por favor verifique o cadastro de caixas"},
        TCasoTerminal{"NaoCadastrado", "UPDATE CONFIGURACAO SET NRCAIXA = 7",
                      "Caixa número 7 não localizado no KIVO-Corp, por favor verifique o cadastro de caixas"},
        TCasoTerminal{"SemConfiguracao", "DELETE FROM CONFIGURACAO",
                      "Registro 1 da tabela CONFIGURACAO não encontrado: cadastre o número deste caixa na "
                      "configuração local antes de iniciar o sistema"}),
    [](const auto& info) { return std::string(info.param.nome); });

// A terminal whose number another installation holds in the back office
// says so before the first sale, and the menu still opens; its own number
// or one held by none says nothing.
TEST_F(TInicializacaoTest, ANumberAnotherInstallationHoldsIsToldBeforeTheFirstSale)
{
    // The owner has the form name, colon, folder, then a hash sign and an identity. This one
    // matches neither the name nor the identity of the installation under test.
    Sql("ZIRADODU.FDB", "UPDATE CAIXAPDV SET H4_INSTALACAO = 'outro-pdv:/opt/kivosat#0badcafe' WHERE NRCAIXA = 1");
    EXPECT_EQ(Rodar([](TfMenu* menu) { SendKey(menu, Qt::Key_Escape); }), 0);
    EXPECT_TRUE(menuAberto);
    ASSERT_EQ(caixas->Caixas.size(), 1u);
    EXPECT_EQ(caixas->Caixas[0].titulo, "ATENÇÃO");
    EXPECT_EQ(caixas->Caixas[0].tipo, mtWarning);
    EXPECT_EQ(caixas->Caixas[0].texto,
              "O caixa número 1 (CAIXA 01) está registrado na retaguarda para outra instalação:"
              " outro-pdv:/opt/kivosat#0badcafe.\rEsta instalação é " +
                  NomeDaInstalacao() +
                  ".\rAs vendas deste caixa com o mesmo número de uma venda daquela instalação não serão enviadas ao"
                  " KIVO-Corp. Peça ao técnico que configure este terminal com outro número de caixa"
                  " (kivo-terminal-setup).");

    // Two spellings of the same owner: the bare name, and the name followed by the identity
    // written to the ini file below. Both must be taken as this installation.
    for (const std::string& dono : {NomeDaInstalacao(), NomeDaInstalacao() + "#12345678"}) {
        SCOPED_TRACE(dono);
        // Adds the identity that the second spelling refers to. The ini file is read whole and
        // written back with the section at its end.
        WriteFileBytes(Pasta() + "/KIVOSat.ini", ReadFileBytes(Pasta() + "/KIVOSat.ini") +
                                                     "\n[INSTALACAO]\nIDENTIDADE=" + NomeDaInstalacao() +
                                                     "#12345678\n");
        Sql("ZIRADODU.FDB", "UPDATE CAIXAPDV SET H4_INSTALACAO = '" + dono + "' WHERE NRCAIXA = 1");
        // Drops the box of the previous run, which would otherwise fail the check for silence.
        caixas->Caixas.clear();
        EXPECT_EQ(Rodar([](TfMenu* menu) { SendKey(menu, Qt::Key_Escape); }), 0);
        EXPECT_TRUE(caixas->Caixas.empty()) << caixas->Caixas[0].texto;
        // Rewrites the ini file so that the next round starts without the section; otherwise it
        // would append a second INSTALACAO section.
        EscreverIniDemo(Pasta());
    }
}

// A set-up stopped after it wrote "KIVOSat.ini" and before the local
// configuration took the number: the start finishes it.
TEST_F(TInicializacaoTest, TheNumberASetUpLeftInTheIniFileIsAppliedAtStart)
{
    // Kept in one string because it serves both the INSERT and the SELECT, whose columns must
    // match in order. H4_INSTALACAO is not in it, so register 4 does not inherit an owner from
    // register 1.
    const std::string colunas =
        "CONTROLAFTROCO, FTROCOVALFIXO, IMPRESSORA, PORTACOM, CODIGO_ATIVACAO_SAT, MODELO_SAT,"
        " CNPJ_SOFTWAREHOUSE, ASSINATURA_SAT, TRANSMITIR_VENDA, SITREG, H4_CAMPO_PESQUISA_PRODUTO,"
        " H4_V4_ID, H4_IMPRIME_NO_FIM, H4_V9_ID, H4_GAVETA, H4_CACHE_PESQUISA, H4_NFCE_AMBIENTE,"
        " H4_NFCE_NNF, H4_NFCE_SERIE, H4_NFCE_TPEMIS, H4_TABELA_PADRAO, H4_IMPRIMIR_ETIQUETA";
    Sql("ZIRADODU.FDB", "INSERT INTO CAIXAPDV (NRCAIXA, IDENTIFICACAO, " + colunas + ") SELECT 4, 'CAIXA 04', " +
                            colunas + " FROM CAIXAPDV WHERE NRCAIXA = 1");
    // Only the ini file says 4. The local configuration still holds the demo's register 1, so the
    // panel shows 04 only if the start carried the number over.
    WriteFileBytes(Pasta() + "/KIVOSat.ini", ReadFileBytes(Pasta() + "/KIVOSat.ini") + "\n[INSTALACAO]\nNRCAIXA=4\n");
    std::string painel;
    EXPECT_EQ(Rodar([&](TfMenu* menu) {
                  painel = menu->Painel(1);
                  SendKey(menu, Qt::Key_Escape);
              }),
              0);
    EXPECT_EQ(painel, "Caixa Nr. 04");
    for (const auto& c : caixas->Caixas) ADD_FAILURE() << c.titulo << ": " << c.texto;
}

TEST_F(TInicializacaoTest, StepFailingAfterTheLoginStopsTheSequenceAndTheMenuRefusesItsScreens)
{
    // Without the company row the step that loads it fails. It comes after the login, so the menu
    // still opens, but on an unfinished start.
    Sql("ZIRADODU.FDB", "DELETE FROM CADEMP");
    bool vendaAberta = false;
    // Puts a flag where the sale screen would open, so the test can tell whether F4 got through.
    RegistrarEntradaMenu(acTelaVenda, [&] { vendaAberta = true; });
    std::string etapa;
    const int codigo = Rodar([&](TfMenu* menu) {
        etapa = menu->Controller().EtapaInterrompida();
        EXPECT_FALSE(menu->Controller().InicializacaoCompleta());
        SendKey(menu, Qt::Key_F4);
        SendKey(menu, Qt::Key_Escape);
    });
    // The interrupted start does not change the exit status, since the menu was opened and left in
    // the normal way.
    EXPECT_EQ(codigo, 0);
    ASSERT_TRUE(menuAberto);
    EXPECT_EQ(etapa, "empresa emitente");
    EXPECT_FALSE(vendaAberta) << "the sale relies on the company, which never loaded";
    // One box comes from the failing step and the second from the menu refusing F4; the second
    // names the company as what is missing.
    ASSERT_EQ(caixas->Caixas.size(), 2u);
    EXPECT_EQ(caixas->Caixas[0].titulo, "..:ERRO:..");
    EXPECT_EQ(caixas->Caixas[1].titulo, "ATENÇÃO");
    EXPECT_NE(caixas->Caixas[1].texto.find("a empresa emitente"), std::string::npos) << caixas->Caixas[1].texto;
    EXPECT_EQ(sat, nullptr) << "the devices come after the company";
}

// A card transaction an earlier run left pending, and the card program not
// running: the start goes on to its end (the card proxy and the printer
// proxy made, the settlement run), the cashier reads it once, and the sale
// screen opens; the transaction stays pending.
TEST_F(TInicializacaoTest, ACardProgramThatDoesNotAnswerStopsNothingAndIsToldOnce)
{
    TTempFolder tef;
    // Both exchange folders exist but nothing writes to the response one, so the card program is
    // reachable by path and silent.
    ForceDirectories(tef.Path() + "req");
    ForceDirectories(tef.Path() + "resp");
    Sql("ZIRADODU.FDB", "UPDATE CAIXAPDV SET H4_V9_ID = 1, H4_TEF_PASTA_REQ = '" + tef.Path() +
                            "req', H4_TEF_PASTA_RESP = '" + tef.Path() + "resp'");
    // Neither confirmed nor cancelled, which is what makes the transaction pending when the start
    // settles what earlier runs left.
    Sql("LOCAL.FDB",
        "INSERT INTO VENTEF (W1_ID, W1_VENTP_ID, W1_NSU, W1_FINALIZACAO, W1_VALOR_TOTAL, W1_IMPRESSO,"
        " W1_CONFIRMADO, W1_CANCELADO, W1_AI_ID) VALUES (1, 999, '000123', 'FIN-1', 20, 'N', 'N', 'N', 20)");
    // Nobody waits the card program's real seconds here.
    TTEF_Helpers::SetPausa([](int) {});
    bool vendaAberta = false;
    RegistrarEntradaMenu(acTelaVenda, [&] { vendaAberta = true; });
    bool completa = false, proxies = false;
    int pendentes = -1;
    const int codigo = Rodar([&](TfMenu* menu) {
        completa = menu->Controller().InicializacaoCompleta();
        proxies = TEFProxy && impressoraProxy;
        // Counts through the program's own local connection while the menu is up, after the
        // settlement has had its try. The value 1 means the row was neither confirmed nor removed.
        ICommandPtr cmd = DMConexao->GetLocalSatConnection()->CreateCommand();
        cmd->SetCommandText("SELECT COUNT(*) FROM VENTEF WHERE W1_CONFIRMADO = 'N'");
        pendentes = cmd->ExecuteReader().Rows[0][0].AsInteger();
        SendKey(menu, Qt::Key_F4);
        SendKey(menu, Qt::Key_Escape);
    });
    // The pause is set through a static function and would outlive this test, so it is handed back
    // once the run is over.
    TTEF_Helpers::SetPausa(nullptr);
    EXPECT_EQ(codigo, 0);
    EXPECT_TRUE(completa);
    EXPECT_TRUE(proxies);
    EXPECT_TRUE(vendaAberta);
    int avisos = 0;
    // Sorts the boxes: any without the TEF text is a failure of its own, and the rest are counted,
    // so a notice repeated at F4 would also fail the test.
    for (const auto& c : caixas->Caixas) {
        if (c.texto.find("TEF Não está ativo") == std::string::npos) {
            ADD_FAILURE() << c.titulo << ": " << c.texto;
            continue;
        }
        ++avisos;
        EXPECT_EQ(c.titulo, "ATENÇÃO");
        EXPECT_NE(c.texto.find("As transações TEF pendentes não puderam ser concluídas"), std::string::npos) << c.texto;
    }
    EXPECT_EQ(avisos, 1);
    EXPECT_EQ(pendentes, 1) << "the transaction stays pending";
}

// ---- devices that fail at start-up

std::shared_ptr<IImpressora> ImpressoraQuebrada() { throw Exception("Porta da impressora não responde"); }
// Has the signature the SAT registration expects but only throws, so the failure happens when the
// device is made and its text reaches the question.
std::shared_ptr<ISat> SatQuebrado() { throw Exception("DLL Sat.dll não localizada"); }
std::shared_ptr<IBalanca> BalancaQuebrada() { throw Exception("Informe a porta de comunicação com a balança"); }

struct TCasoDispositivoNaInicializacao {
    const char* nome;
    // An empty list means that the device works and is not replaced; otherwise it holds the button
    // the cashier presses at that device's question.
    std::vector<TModalResult> impressora, sat, balanca;  // answers, when that device fails
    std::vector<std::string> perguntas;                  // captions asked, in order
    bool entra;
};

class TDispositivosTest : public TProgramaDemoTest,
                          public ::testing::WithParamInterface<TCasoDispositivoNaInicializacao> {};

TEST_P(TDispositivosTest, EachFailingDeviceIsAskedInOrderAndNoEndsTheStartUp)
{
    const TCasoDispositivoNaInicializacao& caso = GetParam();
    // The demo terminal: printer 0, the emulator SAT (2), scale 0.
    if (!caso.impressora.empty()) TGerenciadorDeHardware::RegistrarImpressora(0, ImpressoraQuebrada);
    // The broken makers are registered under the codes the demo terminal already uses, so the
    // terminal's row needs no change. This must happen before Rodar makes the devices.
    if (!caso.sat.empty()) TGerenciadorDeHardware::RegistrarSat(2, SatQuebrado);
    if (!caso.balanca.empty()) TGerenciadorDeHardware::RegistrarBalanca(0, BalancaQuebrada);
    caixas->Respostas["Impressora com erro"] = caso.impressora;
    caixas->Respostas["SAT com erro"] = caso.sat;
    caixas->Respostas["Balança com erro"] = caso.balanca;

    std::string painelSat;
    const int codigo = Rodar([&](TfMenu* menu) {
        painelSat = menu->Painel(4);
        SendKey(menu, Qt::Key_Escape);
    });
    // Compares the whole list in order, so a question too many, a missing one or a different order
    // fails.
    EXPECT_EQ(caixas->Titulos(), caso.perguntas);
    EXPECT_EQ(menuAberto, caso.entra);
    // Answering No ends the program with status 1, not 0, and the menu does not open.
    EXPECT_EQ(codigo, caso.entra ? 0 : 1);
    if (!caixas->Caixas.empty()) {
        const auto& primeira = caixas->Caixas[0];
        EXPECT_EQ(primeira.botoes, mbYesNo);
        EXPECT_EQ(primeira.tipo, mtError);
    }
    // After Yes to the SAT question the start goes on without one, and the panel has to say so.
    if (caso.entra && !caso.sat.empty()) {
        EXPECT_EQ(painelSat, "SAT-Fiscal: Nenhum Sat Configurado");
    }
}

// The second case breaks all three devices, yet only the printer is asked about, because No ends
// the start at once. In the third the scale is broken too but is not reached after No to the SAT.
// The last breaks the scale alone, so its question is the only one.
INSTANTIATE_TEST_SUITE_P(
    Casos, TDispositivosTest,
    ::testing::Values(TCasoDispositivoNaInicializacao{"TodosFalhamSimATodos",
                                                      {mrYes},
                                                      {mrYes},
                                                      {mrYes},
                                                      {"Impressora com erro", "SAT com erro", "Balança com erro"},
                                                      true},
                      TCasoDispositivoNaInicializacao{
                          "NaoAImpressoraParaAntesDoSat", {mrNo}, {mrYes}, {mrYes}, {"Impressora com erro"}, false},
                      TCasoDispositivoNaInicializacao{"NaoAoSat", {}, {mrNo}, {mrYes}, {"SAT com erro"}, false},
                      TCasoDispositivoNaInicializacao{"NaoABalanca", {}, {}, {mrNo}, {"Balança com erro"}, false}),
    [](const auto& info) { return std::string(info.param.nome); });

// Yes to the printer question: the start-up goes on with the null printer.
class TPerguntaImpressoraTest : public TInicializacaoTest {
protected:
    // Answers Yes to the one expected question and checks that the menu opens. mensagem is the
    // driver's own text, which the question must quote between its fixed first line and the
    // closing question.
    void EntraSemImpressora(const std::string& mensagem)
    {
        caixas->Respostas["Impressora com erro"] = {mrYes};
        std::string painel;
        EXPECT_EQ(Rodar([&](TfMenu* menu) {
                      painel = menu->Painel(3);
                      SendKey(menu, Qt::Key_Escape);
                  }),
                  0);
        ASSERT_EQ(caixas->Caixas.size(), 1u);
        EXPECT_EQ(caixas->Caixas[0].texto,
                  "Erro ao inicializar a impressora!\r" + mensagem + "\r\rDeseja entrar no sistema sem a impressora?");
        // The same panel text as on a demo terminal that has no printer configured.
        EXPECT_EQ(painel, "Impressora: Sem impressora - On-line");
    }
};

TEST_F(TPerguntaImpressoraTest, AFailingPrinterQuestionShowsTheDriversMessage)
{
    TGerenciadorDeHardware::RegistrarImpressora(0, ImpressoraQuebrada);
    EntraSemImpressora("Porta da impressora não responde");
}

// The Elgin i7 twin bound for the whole process still finds its library
// only when it is made: without it the program starts.
TEST_F(TPerguntaImpressoraTest, WithoutThePrintersLibraryTheProgramStarts)
{
    // Points the terminal at printer 10 and registers no broken maker: the failure has to come
    // from the real one when it looks for its library.
    Sql("ZIRADODU.FDB", "UPDATE CAIXAPDV SET IMPRESSORA = 10");
    EntraSemImpressora("DLL HprtPrinter.dll não localizada");
}

}  // namespace
