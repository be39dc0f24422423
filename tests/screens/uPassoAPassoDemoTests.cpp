// The demo installations as `scripts/run-demo` makes them, tried by
// keyboard alone as a new cashier would, with the simulators running beside
// the program as the demo's launcher starts them:
//   SAT     the supervisor opens the cash with a change fund, a sale is paid
//           in cash and confirmed, and the cash statement is read. No error
//           box shows; the sale's XML and PDF are archived, and the cash
//           counts under "A Vista".
//   NFC-e   a sale's note is authorised by the tax-authority simulator,
//           archived with its PDF receipt, whose QR code reads back as the
//           note's own.
//   card    a declined card, a card payment charged, confirmed and its
//           receipt printed, and a charge undone by giving the payment up.

#include "platform/db/uClientDataSet.h"
#include "platform/uFiles.h"
#include "platform/uProcess.h"
#include "platform/ui/uReportPrintTarget.h"

#include "persistence/uDMConexao.h"

#include "screens/cash/uMenuControleCaixa.h"
#include "screens/cash/uViewExtratoCaixa.h"
#include "screens/sale/uViewPagamento3.h"
#include "screens/sale/uViewVenda3.h"
#include "screens/uMenu.h"
#include "screens/uViewLogin.h"

#include "tests/screens/uProgramaDemoFixture.h"
#include "tests/support/core/uTestDatabases.h"
#include "tests/support/uProcessoDeFundo.h"
#include "tests/support/uTestSupport.h"
#include "tests/support/ui/uPdfTestSupport.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

void Digitar(QWidget* box, const char* texto, int tecla = Qt::Key_Return)
{
    TypeText(box, QString::fromUtf8(texto));
    if (tecla) SendKey(box, tecla);
}

// The note handed over typed on the cash wallet, then "Confirma" (where
// the focus goes once nothing is left to pay); true when the screen closed.
bool PagarEmDinheiro(TfViewPagamento3* p, const char* valor)
{
    Digitar(p->edtValor, valor);
    ProcessEvents(50);
    EXPECT_TRUE(p->btnConfirmar->hasFocus()) << "nothing left: the focus on Confirma";
    SendKey(p->btnConfirmar, Qt::Key_Return);
    return !p->isVisible();
}

// The files of a kind under a folder of the installation, wherever the
// dated subfolders put them.
std::vector<std::string> Arquivos(const std::string& pasta, const std::string& extensao)
{
    std::vector<std::string> achados;
    if (!fs::is_directory(pasta)) return achados;
    for (const auto& e : fs::recursive_directory_iterator(pasta))
        if (e.is_regular_file() && e.path().extension() == extensao) achados.push_back(e.path().string());
    return achados;
}

std::string Binarios()
{
    const char* b = std::getenv("KIVO_BINARY_DIR");
    return b ? b : "";
}

class TPassoAPassoDemoTest : public TProgramaDemoTest {
protected:
    // Receipts print as PDF files into the installation's "Impressos", as
    // the launcher has them.
    void SetUp() override
    {
        TProgramaDemoTest::SetUp();
        SetReportPrintTarget(Pasta() + "/Impressos");
        ClearReportPrintJobs();
    }
    void TearDown() override
    {
        FSimulador.reset();
        SetReportPrintTarget("");
        ClearReportPrintJobs();
        TProgramaDemoTest::TearDown();
    }
    // A simulator beside the program, stopped when the test ends; ready
    // once its log holds the text.
    void Simulador(const std::vector<std::string>& argv, const std::string& log, const std::string& pronto)
    {
        FSimulador = std::make_unique<TProcessoDeFundo>(argv, log);
        ASSERT_TRUE(FSimulador->Esperar(pronto)) << FSimulador->Log();
    }
    std::unique_ptr<TProcessoDeFundo> FSimulador;

    // Made by the setup tool, as `scripts/run-demo` makes it.
    void PrepararInstalacao(const std::string& pasta) override
    {
        ASSERT_FALSE(Binarios().empty()) << "KIVO_BINARY_DIR not set";
        std::vector<std::string> argumentos{Binarios() + "/tools/demo/kivo-demo-setup", "--descartavel"};
        argumentos.insert(argumentos.end(), FOpcoesSetup.begin(), FOpcoesSetup.end());
        argumentos.push_back(pasta);
        const TProcessResult r = RunProcess(argumentos, "", std::chrono::minutes(2));
        ASSERT_EQ(r.exitCode, 0) << r.output;
    }

    // F2 on the menu, the supervisor, F2 on the cash-control menu: the
    // opening with a change fund; Escape back to the main menu.
    void AbrirCaixaPeloTeclado(TfMenu* menu, const char* fundo)
    {
        ComoSupervisor([fundo](QWidget* m) {
            auto* cx = qobject_cast<TfMenuControleCaixa*>(m);
            ASSERT_NE(cx, nullptr) << m->windowTitle().toStdString();
            ShowAndActivate(cx);
            QuandoTela([fundo](QWidget*) {
                Digitar(nullptr, fundo);
                SendKey(nullptr, Qt::Key_Return);
            });
            SendKey(nullptr, Qt::Key_F2);
            SendKey(nullptr, Qt::Key_Escape);
        });
        SendKey(menu, Qt::Key_F2);
    }

    // F2, the supervisor, F6 and the supervisor again: the statement's two
    // totals, "A Vista" and "A Prazo".
    std::pair<std::string, std::string> LerExtratoPeloTeclado(TfMenu* menu)
    {
        std::pair<std::string, std::string> totais;
        ComoSupervisor([&totais](QWidget* m) {
            auto* cx = qobject_cast<TfMenuControleCaixa*>(m);
            ASSERT_NE(cx, nullptr) << m->windowTitle().toStdString();
            ShowAndActivate(cx);
            ComoSupervisor([&totais](QWidget* t) {
                auto* extrato = qobject_cast<TfViewExtratoCaixa*>(t);
                ASSERT_NE(extrato, nullptr) << t->windowTitle().toStdString();
                ShowAndActivate(extrato);
                totais = {extrato->lbAvista->text().toStdString(), extrato->lbAPrazo->text().toStdString()};
                SaveScreenshot(extrato, "passo-a-passo-extrato");
                SendKey(nullptr, Qt::Key_Escape);
            });
            SendKey(nullptr, Qt::Key_F6);
            SendKey(nullptr, Qt::Key_Escape);
        });
        SendKey(menu, Qt::Key_F2);
        return totais;
    }

    // F4, the items by barcode, the payment key; the script runs on the
    // payment screen, then Escape leaves the free sale screen.
    void VenderPeloTeclado(TfMenu* menu, const std::vector<const char*>& itens, int tecla, const char* texto,
                           std::function<void(TfViewPagamento3*)> noPagamento,
                           std::function<void(TfViewVenda3*)> depois = nullptr)
    {
        QuandoTela([=](QWidget* modal) {
            auto* tela = qobject_cast<TfViewVenda3*>(modal);
            ASSERT_NE(tela, nullptr) << modal->windowTitle().toStdString();
            ProcessEvents();
            for (const char* item : itens) Digitar(tela->edtComando, item);
            WhenModal([=](QWidget* m) {
                auto* p = qobject_cast<TfViewPagamento3*>(m);
                ASSERT_NE(p, nullptr) << m->windowTitle().toStdString();
                ProcessEvents();
                noPagamento(p);
            });
            SendKey(tela->edtComando, tecla, Qt::NoModifier, texto);
            ProcessEvents(50);
            if (depois) depois(tela);
            SendKey(tela->edtComando, Qt::Key_Escape);
        });
        SendKey(menu, Qt::Key_F4);
    }

    std::string Linhas(const std::string& sql)
    {
        return TTestDatabases::Linhas(*DMConexao->GetLocalSatConnection(), sql);
    }

    std::vector<std::string> FOpcoesSetup;
};

TEST_F(TPassoAPassoDemoTest, ACashSaleIsArchivedWithItsPdfAndCountsUnderAVista)
{
    bool confirmou = false;
    std::pair<std::string, std::string> totais;
    std::string arquivados;
    EXPECT_EQ(Rodar([&](TfMenu* menu) {
                  AbrirCaixaPeloTeclado(menu, "100,00");
                  VenderPeloTeclado(menu, {"7891000100103", "7891000300305"}, Qt::Key_D, "D",
                                    [&](TfViewPagamento3* p) { confirmou = PagarEmDinheiro(p, "50"); });
                  arquivados = Linhas("select TIPCOD from VEND_ARQUIVOS where NVENDA = 1 order by TIPCOD");
                  totais = LerExtratoPeloTeclado(menu);
                  SendKey(menu, Qt::Key_Escape);
              }),
              0);
    EXPECT_TRUE(confirmou) << "Confirma closes the payment screen";
    for (const auto& c : caixas->Caixas) ADD_FAILURE() << "box shown: " << c.titulo << ": " << c.texto;
    EXPECT_EQ(arquivados, "1;|2;|") << "the sale's XML and PDF";
    EXPECT_EQ(Arquivos(Pasta() + "/XMLs/CFEs", ".xml").size(), 1u);
    EXPECT_EQ(Arquivos(Pasta() + "/PDFs/CFEs", ".pdf").size(), 1u);
    // The change fund and the sale, paid in cash with 7,12 of change (42,88
    // of two items, 24,90 and 17,98).
    EXPECT_EQ(totais.first, "142,88");
    EXPECT_EQ(totais.second, "0,00");
}

// ---- NFC-e

class TPassoAPassoNFCeTest : public TPassoAPassoDemoTest {
protected:
    TPassoAPassoNFCeTest()
    {
        if (FaltamDadosOficiais().empty())
            FOpcoesSetup = {"--nfce", "--schemas", SharedDir() + "schemas/nfe/PL_010_V1.30"};
    }
    void PrepararInstalacao(const std::string& pasta) override
    {
        // Without the official schemas no NFC-e installation can be made:
        // the test skips (below) and the folder is left empty.
        if (FOpcoesSetup.empty()) return;
        TPassoAPassoDemoTest::PrepararInstalacao(pasta);
    }
};

TEST_F(TPassoAPassoNFCeTest, ASaleIsAuthorisedArchivedWithItsReceiptAndItsQrCodeReadsBack)
{
    // An NFC-e demo validates every note against the official schemas.
    REQUIRE_OFFICIAL_DATA();
    // As the launcher starts it: on 127.0.0.1, any port, the endpoint table
    // beside the program written for it.
    Simulador({Binarios() + "/tools/sefazsim/kivo-sefaz-sim", "--dados", Pasta() + "/sefaz", "--ca-clientes",
               Pasta() + "/sefaz/ca-clientes.pem", "--schemas", Pasta() + "/Schemas", "--tabela",
               Pasta() + "/ZUZuNFeServicos.ini"},
              Pasta() + "/sefaz/kivo-sefaz-sim.log", "https://127.0.0.1:");
    bool confirmou = false;
    std::string venda, arquivados;
    EXPECT_EQ(
        Rodar([&](TfMenu* menu) {
            AbrirCaixaPeloTeclado(menu, "100,00");
            VenderPeloTeclado(menu, {"7891000100103", "7891000300305"}, Qt::Key_D, "D",
                              [&](TfViewPagamento3* p) { confirmou = PagarEmDinheiro(p, "50"); });
            venda = Linhas(
                "select CASE WHEN STCOD >= 40 THEN 'S' ELSE 'N' END, CHAR_LENGTH(CHAVE_ACESSO) from VEND where NVENDA = 1");
            arquivados = Linhas("select TIPCOD from VEND_ARQUIVOS where NVENDA = 1 order by TIPCOD");
            SendKey(menu, Qt::Key_Escape);
        }),
        0);
    EXPECT_TRUE(confirmou) << "Confirma closes the payment screen";
    for (const auto& c : caixas->Caixas) ADD_FAILURE() << "box shown: " << c.titulo << ": " << c.texto;
    EXPECT_EQ(venda, "S;44;|") << "finished, with its key";
    EXPECT_EQ(arquivados, "1;|2;|") << "the note's XML and its PDF receipt";

    const std::vector<std::string> xmls = Arquivos(Pasta() + "/XMLs/CFEs", ".xml");
    const std::vector<std::string> pdfs = Arquivos(Pasta() + "/PDFs/CFEs", ".pdf");
    ASSERT_EQ(xmls.size(), 1u);
    ASSERT_EQ(pdfs.size(), 1u);
    const std::string xml = ReadFileBytes(xmls[0]);
    EXPECT_NE(xml.find("<cStat>100</cStat>"), std::string::npos) << "authorised by the simulator:\n" << xml;
    const size_t ini = xml.find("<qrCode>"), fim = xml.find("</qrCode>");
    ASSERT_TRUE(ini != std::string::npos && fim != std::string::npos) << xml;
    std::string qrCode = xml.substr(ini + 8, fim - ini - 8);
    if (qrCode.rfind("<![CDATA[", 0) == 0) qrCode = qrCode.substr(9, qrCode.size() - 12);
    const std::vector<std::string> lidos = PdfBarcodes(pdfs[0]);
    EXPECT_NE(std::find(lidos.begin(), lidos.end(), "QR-Code:" + qrCode), lidos.end())
        << "the receipt's QR code is the note's qrCode " << qrCode;
    // The receipt printed too.
    std::string impressos;
    for (const TReportPrintJob& j : ReportPrintJobs()) impressos += j.Report + ";";
    EXPECT_NE(impressos.find("DANFeNFCe5_00;"), std::string::npos) << impressos;
}

// ---- card

class TPassoAPassoCartaoTest : public TPassoAPassoDemoTest {
protected:
    TPassoAPassoCartaoTest() { FOpcoesSetup = {"--cartao"}; }
    std::string CarteiraAtual(TfViewPagamento3* p) { return p->cdsCarteiras().FieldByName("CARTIPO").AsString(); }
};

TEST_F(TPassoAPassoCartaoTest, ACardIsDeclinedChargedConfirmedPrintedAndAChargeGivenUpIsUndone)
{
    Simulador({Binarios() + "/tools/tefsim/kivo-tef-sim", "--requisicao", Pasta() + "/tef/requisicao", "--resposta",
               Pasta() + "/tef/resposta"},
              Pasta() + "/tef/kivo-tef-sim.log", "kivo-tef-sim:");
    std::string carteira, aposRecusa, aprovado, cartoes;
    bool confirmou = false, desistiu = false;
    EXPECT_EQ(Rodar([&](TfMenu* menu) {
                  AbrirCaixaPeloTeclado(menu, "100,00");
                  // "C": the credit card. 10,51 is declined by the card
                  // program; the whole amount is charged.
                  VenderPeloTeclado(menu, {"7891000100103", "7891000300305"}, Qt::Key_C, "C", [&](TfViewPagamento3* p) {
                      carteira = CarteiraAtual(p);
                      Digitar(p->edtValor, "10,51");
                      ProcessEvents(50);
                      aposRecusa = p->memPagamentos->toPlainText().toStdString();
                      Digitar(p->edtValor, "42,88");
                      ProcessEvents(50);
                      aprovado = p->memPagamentos->toPlainText().toStdString();
                      SendKey(p->btnConfirmar, Qt::Key_Return);
                      confirmou = !p->isVisible();
                  });
                  // The next sale's card charge is given up: Escape and the
                  // supervisor's password undo it; the sale waits on hold.
                  VenderPeloTeclado(
                      menu, {"7891000300305"}, Qt::Key_C, "C",
                      [&](TfViewPagamento3* p) {
                          Digitar(p->edtValor, "17,98");
                          ProcessEvents(50);
                          WhenModal(DigitarSenhaSupervisor);
                          SendKey(p->btnConfirmar, Qt::Key_Escape);
                          desistiu = !p->isVisible();
                      },
                      [](TfViewVenda3* tela) { ColocarEmEspera(tela->edtComando, "DESISTIU DO CARTAO"); });
                  cartoes = Linhas("select W1_AI_ID, W1_CONFIRMADO, W1_IMPRESSO, W1_VALOR_TOTAL from VENTEF");
                  SendKey(menu, Qt::Key_Escape);
              }),
              0);
    EXPECT_EQ(carteira, "CARTAO DE CREDITO");
    EXPECT_EQ(aposRecusa, "") << "a declined card leaves no payment";
    EXPECT_EQ(aprovado, "01 CARTAO DE CREDITO               42,88");
    EXPECT_TRUE(confirmou);
    EXPECT_TRUE(desistiu);
    // Charged, confirmed and its receipts printed; the one given up is no
    // payment of its sale any more (the card program undid it, below).
    EXPECT_EQ(cartoes, "30;S;S;42,88;|");
    std::vector<std::string> caixasVistas;
    for (const auto& c : caixas->Caixas) caixasVistas.push_back(c.titulo + ": " + c.texto);
    EXPECT_EQ(caixasVistas, (std::vector<std::string>{"ATENÇÃO: TRANSACAO NEGADA", "ATENÇÃO: TRANSACAO APROVADA",
                                                      "ATENÇÃO: TRANSACAO APROVADA",
                                                      "ATENÇÃO: Existem transações TEF pendentes para esta venda.\r\n"
                                                      "Informe a senha do supervisor para cancelar as transações",
                                                      "ATENÇÃO: Transação não foi efetuada. Favor reter o Cupom."}));
    // The card program's receipt on the roll printer.
    std::string comprovantes;
    for (const TReportPrintJob& j : ReportPrintJobs())
        if (j.Report == "frxRelLinhaALinha") comprovantes += PdfText(j.File);
    EXPECT_NE(comprovantes.find("COMPROVANTE DE VENDA"), std::string::npos) << comprovantes;
    EXPECT_NE(comprovantes.find("VALOR: R$ 42,88"), std::string::npos) << comprovantes;
    // What the card program saw.
    ASSERT_TRUE(FSimulador->Esperar(": desfeita")) << FSimulador->Log();
    const std::string log = FSimulador->Log();
    for (const char* l : {"R$ 10,51: recusada", "R$ 42,88: aprovada", ": confirmada", "R$ 17,98: aprovada"})
        EXPECT_NE(log.find(l), std::string::npos) << l << "\n" << log;
}

// The card program not running: the card payment waits for its answer,
// the cashier is told, and the value box holds what is left to pay,
// selected, so that Enter proposes no amount that failed and a digit types
// a new one; the sale is then paid in cash.
TEST_F(TPassoAPassoCartaoTest, ACardWithoutAnswerLeavesWhatIsLeftSelectedAndCashPaysIt)
{
    std::string carteira, valor, selecionado, falta, pagamentos, cartoes, vendas;
    bool focoNoValor = false, confirmou = false;
    EXPECT_EQ(Rodar([&](TfMenu* menu) {
                  AbrirCaixaPeloTeclado(menu, "100,00");
                  // "C": the credit card, a part of the total typed.
                  VenderPeloTeclado(menu, {"7891000100103"}, Qt::Key_C, "C", [&](TfViewPagamento3* p) {
                      carteira = CarteiraAtual(p);
                      Digitar(p->edtValor, "5,52");
                      ProcessEvents(50);
                      valor = p->edtValor->text().toStdString();
                      selecionado = p->edtValor->selectedText().toStdString();
                      falta = p->lbFaltaPagar->text().toStdString();
                      focoNoValor = p->edtValor->hasFocus();
                      pagamentos = p->memPagamentos->toPlainText().toStdString();
                      // The cash wallet, last of the list by the arrows;
                      // Enter takes what is proposed.
                      SendKey(p->edtValor, Qt::Key_Down);
                      SendKey(p->edtValor, Qt::Key_Down);
                      Digitar(p->edtValor, "");
                      ProcessEvents(50);
                      if (p->btnConfirmar->hasFocus()) SendKey(p->btnConfirmar, Qt::Key_Return);
                      confirmou = !p->isVisible();
                      if (!confirmou) SendKey(p->edtValor, Qt::Key_Escape);
                  });
                  cartoes = Linhas("select count(*) from VENTEF");
                  vendas = Linhas("select STCOD, VALTOTAL from VEND");
                  SendKey(menu, Qt::Key_Escape);
              }),
              0);
    EXPECT_EQ(carteira, "CARTAO DE CREDITO");
    EXPECT_TRUE(confirmou) << "the cash pays what the card did not";
    EXPECT_EQ(cartoes, "0;|");
    EXPECT_EQ(vendas, "90;24,9;|") << "issued and posted";
    EXPECT_EQ(valor, "24,90") << "what is left, not the amount that failed";
    EXPECT_EQ(selecionado, valor);
    EXPECT_EQ(falta, "24,90");
    EXPECT_TRUE(focoNoValor);
    EXPECT_EQ(pagamentos, "") << "no payment without the card program's answer";
    std::vector<std::string> caixasVistas;
    for (const auto& c : caixas->Caixas) caixasVistas.push_back(c.titulo + ": " + c.texto);
    EXPECT_NE(std::find(caixasVistas.begin(), caixasVistas.end(), "..:ERRO:..: TEF Não está ativo"), caixasVistas.end())
        << ::testing::PrintToString(caixasVistas);
}

}  // namespace
