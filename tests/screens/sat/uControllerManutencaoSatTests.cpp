// The maintenance and status screens' controllers behind scripted views, on
// a selling terminal with a scripted device, the null driver and the SAT
// simulator loaded by a real driver: which proxy call each button makes and
// what reaches the screen, the first activation, the printer test page, the
// session prompt, the NFC-e terminal and a device that keeps the screens
// closed.

#include "platform/uBase64Codec.h"
#include "platform/uEncoding.h"
#include "platform/uFiles.h"

#include "sale/uIDispositivos.h"

#include "sat/uSatNulo.h"
#include "sat/uSatPadrao.h"

#include "screens/sat/uControllerConsultaStatusOperacional.h"
#include "screens/sat/uControllerManutencaoSat.h"

#include "tests/sat/uSatProxyTestFixture.h"
#include "tests/support/core/uImpressoraGravadora.h"
#include "tests/support/uTestSupport.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// The maintenance screen: records what the controller shows, in order, and
// runs a script while it is "modal".
class TViewManutencao : public IViewManutencaoSat {
public:
    // Tests compare this whole list, so order matters as much as content. Each entry carries a
    // prefix naming the view call it came from. GetXMLTesteFimAFim leaves no entry.
    std::vector<std::string> eventos;
    std::string xml = "<CFe/>";
    // Zero is a number the session query refuses, so a test that wants the query to reach the
    // device has to set this first.
    int sessao = 0;
    std::function<void(IControllerManutencaoSat&)> roteiro;
    // Not owned. The factory fills it before handing the view over, because MostrarForm passes it
    // to the script.
    IControllerManutencaoSat* controller = nullptr;
    int mostrada = 0;

    void MostrarRetornoExtrairLogs(const std::string& r) override { eventos.push_back("logs:" + r); }
    void SetModeloSat(const std::string& m) override { eventos.push_back("modelo:" + m); }
    std::string GetXMLTesteFimAFim() override { return xml; }
    void MostrarRetorno(const std::string& r) override { eventos.push_back("retorno:" + r); }
    void LimparResultados() override { eventos.push_back("limpa"); }
    int GetNumeroSessaoConsultar() override
    {
        // Recorded before the number is returned, so a prompt whose answer leads to no query still
        // shows up in the events.
        eventos.push_back("pergunta");
        return sessao;
    }
    void DesabilitarExtrairLogs() override { eventos.push_back("desabilita"); }
    void SelecionarAbaExtrairLogs() override { eventos.push_back("aba logs"); }
    void MostrarForm() override
    {
        ++mostrada;
        // Calling an empty std::function throws, so a view without a script simply opens and
        // closes.
        if (roteiro) roteiro(*controller);
    }
};

// Every call of the printer as one line, under the model the test shows.
class TImpressoraGravada : public TImpressoraGravadora {
public:
    // Modelo is what the first printed line shows. With FalharEm left empty the page prints to the
    // end; a test that sets it to the start of a recorded call gets an exception carrying
    // MensagemFalha at that call.
    TImpressoraGravada()
    {
        Modelo = "Modelo X";
        FalharEm = "";
        MensagemFalha = "papel acabou";
    }
};

// Fixture for the maintenance screen. A test scripts the device's replies, sets sessao and xml as
// the operator's input, and passes Abrir the buttons to press; Abrir returns what the screen was
// told to show.
class ManutencaoSatTest : public TSatProxyTerminal {
protected:
    void SetUp() override
    {
        // The base goes first, so the scripted device put in afterwards is the one the controller
        // finds.
        TSatProxyTerminal::SetUp();
        device = std::make_shared<TSatRoteiro>();
        // Both pointers hold the same object: the controller reaches it through sat, while tests
        // script and count through device. A test that replaces sat leaves device unplugged, and
        // its replies and counters then say nothing.
        sat = device;
    }

    // Opens the screen with the script run while it is up; returns the
    // recorded events.
    std::vector<std::string> Abrir(std::function<void(IControllerManutencaoSat&)> roteiro, bool extrairLog = false)
    {
        view = nullptr;
        // The constructor does the whole run: it calls the factory, shows the form and so runs the
        // script. When it returns the screen has already closed, and no further call on c is
        // needed.
        TControllerManutencaoSat c(
            extrairLog,
            [&](IControllerManutencaoSat& ctrl) {
                auto v = std::make_unique<TViewManutencao>();
                // The view has to be complete before it is returned, since the controller shows it
                // without coming back here.
                v->controller = &ctrl;
                v->roteiro = roteiro;
                v->sessao = sessao;
                v->xml = xml;
                // Ownership moves to the controller with the return, so only a plain pointer is
                // kept for reading the events.
                view = v.get();
                return v;
            },
            &operador);
        // Copied while c is still alive, because the view goes away with it at the end of this
        // method. If the constructor throws, this line is not reached and ultimos keeps the events
        // of the previous run.
        ultimos = view->eventos;
        view = nullptr;
        return ultimos;
    }

    std::shared_ptr<TSatRoteiro> device;
    // Valid only while the screen is up.
    TViewManutencao* view = nullptr;
    // The events of the last run that opened, for tests that do not use the return value of Abrir.
    std::vector<std::string> ultimos;
    int sessao = 0;
    std::string xml = "<CFe/>";
};

// Wraps a payload the way the scripted replies carry it, so the expected events can be written in
// plain text.
std::string B64(const std::string& s) { return EncodeBase64(s); }

TEST_F(ManutencaoSatTest, EachButtonCallsItsDeviceFunctionAndShowsTheAnswer)
{
    device->Modelo = "Sat Roteiro";
    // The payload is the sixth field between bars; the two before it are empty. The screen must
    // get it decoded, with its line break and accents intact.
    device->Fixa["ExtrairLogs"] = "1|15000|Transferência completa|||" + B64("linha 1\nlinha 2 ação");
    // The extra "|x" after the payload must not reach the screen: the expected event ends at
    // "</CFe>".
    device->Fixa["TesteFimAFim"] = "1|09000|Emitido com sucesso|||" + B64("<CFe>FEIJÃO</CFe>") + "|x";
    // This reply, the update's and the session's carry no encoded payload and are shown whole,
    // bars included.
    device->Fixa["ConsultarSAT"] = "7|08000|SAT em operação||";
    device->Fixa["AtualizarSoftwareSAT"] = "1|14000|Software atualizado com sucesso||";
    device->Fixa["ConsultarNumeroSessao"] = "123|06000|0000|resposta da sessão";
    sessao = 123;
    xml = "<CFe><infCpl>AÇÃO</infCpl></CFe>";
    // Drops calls recorded before this point, so the checks below see only those made by opening
    // the screen and by the six buttons.
    device->Chamadas.clear();

    // Gives 13 events: one for the model at opening, two for each of the five operations that
    // clear the results first, and two for the session query, which asks for a number and does not
    // clear.
    const std::vector<std::string> ev = Abrir([](IControllerManutencaoSat& c) {
        c.ExtrairLogs();
        c.TesteFimAFim();
        c.ConsultarSat();
        c.ConsultarStatusOperacional();
        c.AtualizarSoftwareSAT();
        c.ConsultarSessao();
    });
    const std::vector<std::string> esperado = {
        "modelo:Sat Roteiro",
        "limpa",
        "logs:linha 1\nlinha 2 ação",
        "limpa",
        "retorno:<CFe>FEIJÃO</CFe>",
        "limpa",
        "retorno:7|08000|SAT em operação||",
        "limpa",
        "status",
        "limpa",
        "retorno:1|14000|Software atualizado com sucesso||",
        "pergunta",
        "retorno:123|06000|0000|resposta da sessão",
    };
    // The operational status shows one named field a line, then the reply
    // as it came.
    std::vector<std::string> eventos = ev;
    // Stops the test on a wrong count, because the next line reads index 8 directly.
    ASSERT_EQ(eventos.size(), esperado.size());
    // Index 8 is the status: the model is 0, logs end at 2, the end-to-end test at 4, the query at
    // 6, and 7 is the clearing before it.
    const std::string status = eventos[8];
    // With a start position of 0, rfind can only match at the beginning, so this is a prefix test.
    EXPECT_EQ(status.rfind("retorno:Número da Sessão: 1\nCódigo de Retorno: 10000\n", 0), 0u) << status;
    EXPECT_NE(status.find("\nNúmero de Série do Sat: 900004019\n"), std::string::npos) << status;
    EXPECT_NE(status.find("\nEstado de Operação: Desbloqueado\n"), std::string::npos) << status;
    const std::string bruto = "\n\nRetorno: " + TSatRoteiro::Status();
    // The min keeps the subtraction from wrapping below zero: a status shorter than the expected
    // tail is compared whole and fails, where a wrapped position would make substr throw.
    EXPECT_EQ(status.substr(status.size() - std::min(status.size(), bruto.size())), bruto);
    // The long text has been checked in pieces, so a short mark takes its place and the remaining
    // events can be compared in one go.
    eventos[8] = "status";
    EXPECT_EQ(eventos, esperado);

    // The test input goes to the device in UTF-8 as the operator left it;
    // the session asked for is the one looked up.
    ASSERT_EQ(device->Quantas("TesteFimAFim"), 1);
    for (const auto& ch : device->Chamadas) {
        if (ch.funcao == "TesteFimAFim") {
            // The count asserted above guarantees that this comparison runs; a loop over calls
            // that never happened would pass without checking anything. The accents in xml make a
            // change of encoding visible.
            EXPECT_EQ(ch.dados, xml);
        }
        if (ch.funcao == "ConsultarNumeroSessao") {
            EXPECT_EQ(ch.dados, "123");
        }
        // ConsultarSAT takes no activation code in the SAT interface, so it is left out. The
        // status call made while opening is checked along with the others.
        if (ch.funcao != "ConsultarSAT") {
            EXPECT_EQ(ch.codigo, kCodigoAtivacaoTeste) << ch.funcao;
        }
    }
    // Every device function leaves its journal row.
    EXPECT_EQ(Conta("SELECT COUNT(*) FROM SATLOG WHERE FUNCAO IN ('ExtrairLogs', 'TesteFimAFim', 'ConsultaSat',"
                    " 'AtualizarSoftwareSAT', 'ConsultarNumeroSessao') AND RESP_DATA IS NOT NULL"),
              5);
}

// Zero and a negative number both end at the prompt: nothing is shown, cleared or sent to the
// device.
TEST_F(ManutencaoSatTest, SessionQueryRunsOnlyForAPositiveNumber)
{
    for (int n : {0, -5}) {
        SCOPED_TRACE(n);
        // Set on the fixture because Abrir builds a new view each time and copies the number into
        // it.
        sessao = n;
        device->Chamadas.clear();
        const auto ev = Abrir([](IControllerManutencaoSat& c) { c.ConsultarSessao(); });
        EXPECT_EQ(ev, (std::vector<std::string>{"modelo:Sat de teste", "pergunta"}));
        EXPECT_EQ(device->Quantas("ConsultarNumeroSessao"), 0);
    }
}

TEST_F(ManutencaoSatTest, DeviceErrorsReachTheCallerWithTheirText)
{
    // One failing reply, the device function that gives it, the button that triggers it and the
    // text the operator must see.
    struct TCaso {
        const char* funcao;
        std::string resposta;
        std::string mensagem;
        std::function<void(IControllerManutencaoSat&)> op;
    };
    // The message comes from the third field when the return code is not the success code (15002
    // instead of 15000, 09001 instead of 09000), and from the second field when the reply begins
    // with "erro".
    const std::vector<TCaso> casos = {
        {"ExtrairLogs", "1|15002|Erro de extração|||", "Erro de extração", [](auto& c) { c.ExtrairLogs(); }},
        {"ExtrairLogs", "erro|falha no driver", "falha no driver", [](auto& c) { c.ExtrairLogs(); }},
        {"TesteFimAFim", "1|09001|Código de ativação inválido|||", "Código de ativação inválido",
         [](auto& c) { c.TesteFimAFim(); }},
    };
    for (const TCaso& caso : casos) {
        SCOPED_TRACE(caso.resposta);
        device->Fixa[caso.funcao] = caso.resposta;
        // Fresh for each case, so an operation that raises nothing leaves it empty and fails the
        // comparison below.
        std::string erro;
        Abrir([&](IControllerManutencaoSat& c) {
            // Caught inside the script: an exception leaving it would pass through the
            // controller's constructor, and ultimos would not be filled for the check after it.
            try {
                caso.op(c);
            } catch (const Exception& e) {
                erro = e.Message();
            }
        });
        EXPECT_EQ(erro, caso.mensagem);
        // The results are cleared before the device is called and nothing is shown after the
        // failure, so no earlier answer stays on the screen.
        EXPECT_EQ(ultimos.back(), "limpa");
    }
}

TEST_F(ManutencaoSatTest, LogsAreExtractedOnTheFirstActivationOnlyWhenAsked)
{
    device->Fixa["ExtrairLogs"] = "1|15000|ok|||" + B64("log");
    // Activates the form three times, as happens when the operator switches windows, to show that
    // the extraction does not repeat.
    auto ativa3 = [](IControllerManutencaoSat& c) {
        c.FormActivate();
        c.FormActivate();
        c.FormActivate();
    };
    // One extraction for three activations. The log tab is selected before the results are cleared
    // and filled.
    EXPECT_EQ(Abrir(ativa3, true), (std::vector<std::string>{"modelo:Sat de teste", "aba logs", "limpa", "logs:log"}));
    // The same activations without the option leave only the model set at opening.
    EXPECT_EQ(Abrir(ativa3, false), (std::vector<std::string>{"modelo:Sat de teste"}));
}

TEST_F(ManutencaoSatTest, AStatusFailureKeepsTheScreenClosed)
{
    // Any code but 10000 would do here; the reply is refused by the status check made before the
    // screen is shown.
    device->Fixa["ConsultarStatusOperacional"] = "1|10001|Código de ativação inválido";
    int mostradas = 0;
    try {
        // Built directly instead of through Abrir, since the exception comes out of the
        // constructor and the test needs its own counter of screens shown.
        TControllerManutencaoSat c(
            false,
            [&](IControllerManutencaoSat& ctrl) {
                auto v = std::make_unique<TViewManutencao>();
                v->roteiro = [&](IControllerManutencaoSat&) { ++mostradas; };
                return v;
            },
            &operador);
        FAIL() << "the screen opened";
    } catch (const Exception& e) {
        // The device's reply follows the fixed text and a carriage return, unparsed.
        EXPECT_EQ(e.Message(), "Erro ao consultar sat fiscal: \r1|10001|Código de ativação inválido");
    }
    // The message alone would not prove this: the same exception could come after the form had
    // been shown.
    EXPECT_EQ(mostradas, 0);
}

TEST_F(ManutencaoSatTest, OnAnNFCeTerminalTheLogButtonIsDisabled)
{
    // Set before opening, because the button is disabled while the screen is being prepared,
    // before any script runs.
    SetSatEhNFCe(true);
    const auto ev = Abrir([](IControllerManutencaoSat& c) { c.ConsultarSat(); });
    // The flag lives outside the fixture, so it is put back before the checks; otherwise later
    // tests would run as an NFC-e terminal.
    SetSatEhNFCe(false);
    EXPECT_EQ(ev[1], "desabilita");
    // The other buttons keep working on such a terminal. A count of one also shows that opening
    // the screen makes no ConsultarSAT call.
    EXPECT_EQ(device->Quantas("ConsultarSAT"), 1);
}

// The null device: the log and the test fail with an empty message, the
// session query and the update show an empty result.
TEST_F(ManutencaoSatTest, NullDevice)
{
    sat = std::make_shared<TSatNulo>();
    // A positive number, so that the session query passes the prompt and reaches the null device.
    sessao = 4;
    std::vector<std::string> erros;
    const auto ev = Abrir([&](IControllerManutencaoSat& c) {
        // The two operations expected to fail are called through member pointers, so each gets its
        // own try and the second runs even though the first raises.
        for (auto op : {&IControllerManutencaoSat::ExtrairLogs, &IControllerManutencaoSat::TesteFimAFim}) {
            try {
                (c.*op)();
                erros.push_back("sem erro");
            } catch (const Exception& e) {
                // The brackets separate an exception with empty text, "[]", from no exception at
                // all, "sem erro".
                erros.push_back("[" + e.Message() + "]");
            }
        }
        c.ConsultarSessao();
        c.AtualizarSoftwareSAT();
    });
    EXPECT_EQ(erros, (std::vector<std::string>{"[]", "[]"}));
    // The two failures leave only their clearing. The screen opens at all because the null device
    // passes the status check that a failing device does not.
    EXPECT_EQ(ev, (std::vector<std::string>{"modelo:Nenhum Sat Configurado", "limpa", "limpa", "pergunta",
                                            "retorno:", "limpa", "retorno:"}));
}

TEST_F(ManutencaoSatTest, PrinterTestPage)
{
    auto imp = std::make_shared<TImpressoraGravada>();
    // Replaces the printer before the screen opens, so that the test page goes to the recorder.
    impressora = imp;
    const auto ev = Abrir([](IControllerManutencaoSat& c) { c.TestarImpressora(); });
    EXPECT_EQ(ev, (std::vector<std::string>{"modelo:Sat de teste"}));  // results not cleared

    // Rulers of 50 and 67 digits, the line widths named in the printed headings. On paper a cut or
    // wrapped line shows at once, as the last digit must be 0 on the first and 7 on the second.
    const std::string d50 = "12345678901234567890123456789012345678901234567890";
    const std::string d67 = "1234567890123456789012345678901234567890123456789012345678901234567";
    const std::string chave = ChaveAcessoTesteImpressora();
    // The halves below are cut at 22, and substr throws when the start lies past the end, so a
    // wrong length stops the test here.
    ASSERT_EQ(chave.size(), 44u);
    // Text lines are recorded as the text, a bar and the style: N, E or C for the normal, elite or
    // condensed font, then small letters, of which b is bold. The 44-digit key is printed once
    // whole and once as two codes of 22, for paper too narrow for one.
    const std::vector<std::string> esperado = {
        "Preparar",
        "TESTE DE IMPRESSÃO Modelo X|Nbse",
        "Fonte elite|Ebse",
        "Fonte Normal|Nbse",
        "Fonte comprimida|Cbse",
        "|N",
        "50 Caracteres por linha fonte normal|N",
        d50 + "|N",
        "|N",
        "67 Caracteres por linha fonte comprimida|N",
        d67 + "|C",
        "|N",
        "|N",
        "50 Caracteres por linha fonte normal negrito|N",
        d50 + "|Nb",
        "|N",
        "67 Caracteres por linha fonte comprimida negrito|N",
        d67 + "|Cb",
        "|N",
        "Código de barras 128c 44 caracters em uma linha|N",
        "128C:" + chave,
        "|N",
        "Código de barras 128c 44 caracters em duas linhas|N",
        "128C:" + chave.substr(0, 22),
        "128C:" + chave.substr(22),
        "|N",
        "QR Code|N",
        "|N",
        "QR:" + QRCodeTesteImpressora(),
        "Corta",
        "Status",
        "Liberar",
    };
    // Comparing the whole list also fixes the frame: the printer is prepared first, its status is
    // asked after the cut, and it is released last.
    EXPECT_EQ(imp->Chamadas, esperado);

    // The QR text: key | time stamp | total | empty document | signature.
    const std::string qr = QRCodeTesteImpressora();
    // 44 characters of key plus 22 for the fixed part: three bars and the two values make 21 with
    // the fourth bar left for the empty document.
    EXPECT_EQ(qr.substr(0, 44 + 22), chave + "|20160801135323|2.70||");
    EXPECT_EQ(qr.size() - (44 + 22), 344u);
}

TEST_F(ManutencaoSatTest, PrinterIsReleasedAfterAFailure)
{
    auto imp = std::make_shared<TImpressoraGravada>();
    // Fails at the first bar code, when the printer has been prepared and text is already out, so
    // there is something to release.
    imp->FalharEm = "128C:";
    impressora = imp;
    std::string erro;
    Abrir([&](IControllerManutencaoSat& c) {
        try {
            c.TestarImpressora();
        } catch (const Exception& e) {
            erro = e.Message();
        }
    });
    EXPECT_EQ(erro, "papel acabou");
    // The release is the last call although the exception cut the page short; without it the
    // printer would stay held after an error.
    EXPECT_EQ(imp->Chamadas.back(), "Liberar");
}

// ------------------------------------------------------------ status screen

class TViewStatus : public IViewConsultaStatusOperacional {
public:
    std::vector<std::string> eventos;
    std::vector<TLinhaStatusSat> linhas;
    std::function<void(IControllerConsultaStatusOperacional&)> roteiro;
    IControllerConsultaStatusOperacional* controller = nullptr;
    void SetStatusSat(const TStatusSat& s) override
    {
        eventos.push_back("status:" + s.NSERIE);
        // Rows are built from the status as it arrives, so a test can check the grid's content
        // without a real grid.
        linhas = LinhasStatusSat(s);
    }
    void SetModeloSat(const std::string& m) override { eventos.push_back("modelo:" + m); }
    void MostrarForm() override
    {
        // Recorded here, unlike in the maintenance view, so that tests can tell what happened
        // before the form appeared from what came after.
        eventos.push_back("mostra");
        if (roteiro) roteiro(*controller);
    }
    // Only noted: the script goes on after it, and the form ends when the script does.
    void Fechar() override { eventos.push_back("fecha"); }
};

// Reuses the terminal and scripted device of the maintenance fixture. Its own Abrir hides the
// inherited one, so a plain call here opens the status screen.
class ConsultaStatusTest : public ManutencaoSatTest {
protected:
    void Abrir(std::function<void(IControllerConsultaStatusOperacional&)> roteiro)
    {
        TControllerConsultaStatusOperacional c(
            [&](IControllerConsultaStatusOperacional& ctrl) {
                auto v = std::make_unique<TViewStatus>();
                v->controller = &ctrl;
                v->roteiro = roteiro;
                tela = v.get();
                eventos = &v->eventos;
                return v;
            },
            &operador);
        // Copied before c takes the view with it. After this method returns, tela and eventos
        // point at nothing valid, so tests read tela inside the script and resultado afterwards.
        resultado = *eventos;
    }
    TViewStatus* tela = nullptr;
    std::vector<std::string>* eventos = nullptr;
    std::vector<std::string> resultado;
};

TEST_F(ConsultaStatusTest, NovaConsultarFillsTheGridAndFecharCloses)
{
    std::vector<TLinhaStatusSat> linhas;
    Abrir([&](IControllerConsultaStatusOperacional& c) {
        c.Consultar();
        // Taken inside the script, while the view still exists.
        linhas = tela->linhas;
        c.Fechar();
    });
    // No status entry comes before "mostra": the check made at opening does not fill the grid.
    // Consultar fills it and sets the model again.
    EXPECT_EQ(resultado, (std::vector<std::string>{"modelo:Sat de teste", "mostra", "status:900004019",
                                                   "modelo:Sat de teste", "fecha"}));
    // The table below reads rows up to 27, so a shorter list must stop the test here.
    ASSERT_EQ(linhas.size(), 28u);
    struct TEsperado {
        int linha;
        const char* campo;
        const char* valor;
        int indice;
    };
    // In these samples Indice is 0 for the first two rows and the row number less 4 from row 5 on,
    // for example 13 gives 9 and 27 gives 23. Row 20 shows that an empty value still gets its row.
    const std::vector<TEsperado> esperados = {
        {0, "Número da Sessão", "1", 0},
        {1, "Código de Retorno", "10000", 0},
        {5, "Número de Série do Sat", "900004019", 1},
        {13, "Status da Lan", "CONECTADO", 9},
        {17, "Data e Hora Atual", "15/12/2026 10:00:00", 13},
        {18, "Versão do Softwate Basico", "01.00.00", 14},
        {20, "Último CF-e SAT", "", 16},
        {24, "Última Comunicação com a Sefaz", "15/12/2026 10:00:00", 20},
        {25, "Emissão do Certificado instalado", "01/01/2025", 21},
        {26, "Vencimento do Certificado instalado", "01/01/2030", 22},
        {27, "Estado de Operação", "Desbloqueado", 23},
    };
    for (const TEsperado& e : esperados) {
        SCOPED_TRACE(e.campo);
        EXPECT_EQ(linhas[e.linha].Campo, e.campo);
        EXPECT_EQ(linhas[e.linha].Valor, e.valor);
        EXPECT_EQ(linhas[e.linha].Indice, e.indice);
    }
    EXPECT_EQ(linhas[27].Descricao, "Estado de operação do aparelho sat");
}

TEST_F(ConsultaStatusTest, EmptyDatesShowEmptyAndAccentsComeInUtf8)
{
    TStatusSat s;
    // The status holds its text in ANSI, while the rows must come out in UTF-8.
    s.mensagem = Utf8ToAnsi("Resposta com Sucesso. Operação");
    s.DH_ATUAL = 0;
    const std::vector<TLinhaStatusSat> l = LinhasStatusSat(s);
    EXPECT_EQ(l[2].Valor, "Resposta com Sucesso. Operação");
    // Row 17 is the current date, set to zero above; rows 24 to 26 are the last contact and the
    // certificate's dates, left as TStatusSat sets them. A zero date must give an empty text, not
    // the calendar's day zero.
    for (int i : {17, 23, 24, 25, 26}) EXPECT_EQ(l[i].Valor, "") << i;
}

TEST_F(ConsultaStatusTest, AFailingStatusKeepsTheScreenClosedAndALaterOneRaises)
{
    device->Fixa["ConsultarStatusOperacional"] = "1|10099|Falha";
    try {
        // A null script is enough, as the form must not be shown.
        Abrir(nullptr);
        FAIL() << "the screen opened";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Erro ao consultar sat fiscal: \r1|10099|Falha");
    }

    device->Fixa.erase("ConsultarStatusOperacional");
    // With the fixed reply removed, the queue serves two calls in order: the opening check gets
    // the good status and Consultar gets the failure.
    device->Fila["ConsultarStatusOperacional"] = {TSatRoteiro::Status(), "1|10099|Falha"};
    std::string erro;
    Abrir([&](IControllerConsultaStatusOperacional& c) {
        try {
            c.Consultar();
        } catch (const Exception& e) {
            erro = e.Message();
        }
    });
    EXPECT_EQ(erro, "Erro ao consultar sat fiscal: \r1|10099|Falha");
    // The failed query adds no status and no second model, so the grid keeps what it had.
    EXPECT_EQ(resultado, (std::vector<std::string>{"modelo:Sat de teste", "mostra"}));
}

// ------------------------------------------------------------ simulator

const std::string kSimulador = TestPath("SATSIM_LIBRARY");

// Runs the maintenance screen against the simulator library through the real driver, so replies
// come from the library and not from a script.
class ManutencaoSatSimuladorTest : public ManutencaoSatTest {
protected:
    void SetUp() override
    {
        // Skips before anything else is prepared; the test body does not run after this.
        if (kSimulador.empty()) GTEST_SKIP() << "simulator library not built";
        ManutencaoSatTest::SetUp();
        WriteFileBytes(estado.File("satsim.ini"), "[SAT]\nPastaEstado=" + estado.Path() + "\n");
        // The configuration is written and announced before the driver is created, so it is in
        // place whenever the library looks for it. The state folder is a temporary one, which
        // keeps runs independent.
        setenv("SATSIM_CONFIG", estado.File("satsim.ini").c_str(), 1);
        sat = std::make_shared<TSatPadrao>(kSimulador);
    }
    void TearDown() override
    {
        // The variable belongs to the whole process and names a file in a folder that is deleted
        // with the fixture, so it must not outlive the test.
        unsetenv("SATSIM_CONFIG");
        ManutencaoSatTest::TearDown();
    }
    TTempFolder estado;
};

TEST_F(ManutencaoSatSimuladorTest, SampleEndToEndTestLogsAndQueries)
{
    xml = XMLTesteFimAFimPadrao();
    std::string erro;
    const auto ev = Abrir([&](IControllerManutencaoSat& c) {
        // One try around all three calls: the first failure skips the rest, and its text is
        // reported by the assertion on erro.
        try {
            c.TesteFimAFim();
            c.ConsultarSat();
            c.ExtrairLogs();
        } catch (const Exception& e) {
            erro = e.Message();
        }
    });
    ASSERT_EQ(erro, "");
    // One event for the model and two for each of three operations. The answers are therefore at
    // 2, 4 and 6, each after its clearing.
    ASSERT_EQ(ev.size(), 7u);
    // The signed test coupon of the sample input.
    EXPECT_EQ(ev[2].rfind("retorno:", 0), 0u);
    EXPECT_NE(ev[2].find("<CFe"), std::string::npos);
    EXPECT_NE(ev[2].find("<vCFe>4.60</vCFe>"), std::string::npos) << ev[2];
    EXPECT_NE(ev[4].find("|08000|"), std::string::npos);
    // The log, last call first, already in the order the screen shows it
    // after its reversal.
    EXPECT_EQ(ev[6].rfind("logs:", 0), 0u);
    EXPECT_NE(ev[6].find("TesteFimAFim"), std::string::npos);
    // The log names the calls but must not show the activation code they were made with.
    EXPECT_EQ(ev[6].find(kCodigoAtivacaoTeste), std::string::npos);
}

}  // namespace
