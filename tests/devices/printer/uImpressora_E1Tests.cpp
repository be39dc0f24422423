// The E1 driver on the stand-in of "E1_Impressora01": the connection by the
// terminal's port, text in plain capitals with the style sums, the feeds,
// cut, drawer and codes, and each failing answer with its message.

#include "shell/uVariaveisGlobais.h"

#include "sale/uModelCaixaPDV.h"

#include "devices/printer/uImpressora_E1.h"

#include "tests/devices/printer/uImpressoraSimFixture.h"
#include "tests/devices/uCFeExemplo.h"

namespace {

// Holds the driver to the exact library calls, written as text like "Corte(2) = 0", and to the
// messages it raises when a call fails. Tables of cases go to the fixture's helpers, which get a
// new driver from Criar for each case; the port changes, the recovery after a failed start and the
// drawer answers are driven by hand on one driver. In the port test the terminal's port is set
// before Preparar, the log is emptied before the step being checked, and Liberar ends each job.
class E1 : public TImpressoraSimTeste {
protected:
    // Returned as the interface so that the function itself can be handed to the helpers as their
    // maker of drivers.
    static std::shared_ptr<IImpressora> Criar() { return std::make_shared<TImpressora_E1>(); }
};

// The third number of ImpressaoTexto is a sum of styles: bold alone gives 8, and compressed,
// underlined and bold together give 11, so the other styles add 3. Elite adds nothing. The
// apostrophe and the bar each turn into one blank, which keeps the text's length: " | " comes out
// as three blanks.
TEST_F(E1, EachOperationCallsTheLibraryWithPlainCapitalsAndStyleSums)
{
    const std::string chave = kChaveVenda;
    VerificarChamadas(
        Criar,
        {
            {"accents, cedilla and apostrophe as plain capitals, blanks kept",
             [](IImpressora& i) { i.Imprimir("  Açúcar d'água | pão  ", tfNormal, false, false, false); },
             {"ImpressaoTexto(\"  ACUCAR D AGUA   PAO  \", 0, 0, 0) = 1"}},
            {"compressed underlined bold line, then one line fed",
             [](IImpressora& i) { i.ImprimirLn("x", tfComprimida, true, true, true); },
             {"ImpressaoTexto(\"X\", 0, 11, 0) = 1", "AvancaPapel(1) = 0"}},
            {"bold elite prints in the normal font",
             [](IImpressora& i) { i.ImprimirLn("e", tfElite, true, false, false); },
             {"ImpressaoTexto(\"E\", 0, 8, 0) = 1", "AvancaPapel(1) = 0"}},
            {"an empty line feeds one line",
             [](IImpressora& i) { i.ImprimirLn("", tfNormal, false, false, false); },
             {"ImpressaoTexto(\"\", 0, 0, 0) = 1", "AvancaPapel(1) = 0"}},
            {"list",
             [](IImpressora& i) {
                 // Each entry goes out like a line of its own, text first and then one feed, in
                 // the order of the list.
                 i.ImprimirTexto(Lista({"um", "dois"}));
             },
             {"ImpressaoTexto(\"UM\", 0, 0, 0) = 1", "AvancaPapel(1) = 0", "ImpressaoTexto(\"DOIS\", 0, 0, 0) = 1",
              "AvancaPapel(1) = 0"}},
            {"cut", [](IImpressora& i) { i.CortaPapel(); }, {"Corte(2) = 0"}},
            {"drawer", [](IImpressora& i) { i.AbrirGaveta(); }, {"AbreGaveta(0, 10, 10) = 0"}},
            {"drawer state", [](IImpressora& i) { EXPECT_FALSE(i.StatusDaGaveta()); }, {"StatusImpressora(1) = 1"}},
            {"Code 128",
             [chave](IImpressora& i) { i.ImprimirCodigoBarras(chave, tc128C); },
             {"ImpressaoCodigoBarras(8, \"" + chave + "\", 100, 2, 4) = 0"}},
            {"Code 39",
             [](IImpressora& i) { i.ImprimirCodigoBarras("AB1", tcCode39); },
             {"ImpressaoCodigoBarras(4, \"AB1\", 100, 2, 4) = 0"}},
            {"QR code", [](IImpressora& i) { i.ImprimirQRCode("q"); }, {"ImpressaoQRCode(\"q\", 3, 3) = 0"}},
            {"empty codes print nothing",
             [](IImpressora& i) {
                 // No call at all may reach the library here. The picture belongs to the same case
                 // although its name is not empty: this driver is expected to pass over it
                 // silently.
                 i.ImprimirCodigoBarras("", tc128C);
                 i.ImprimirQRCode("");
                 i.ImprimirImagem("logo.bmp");
             },
             {}},
        });
}

// The port is read again at each Preparar, so one driver can follow the terminal from port to
// port. "USB" opens with 1 and a COM port with 2 as the first argument. Names are matched by case:
// "usb" is refused like "LPT1" or an empty name, before the library is called.
TEST_F(E1, ThePortOfTheTerminalChoosesTheConnection)
{
    // A null erro marks a port that must open; otherwise it is the whole message expected from
    // Preparar.
    struct TCaso {
        const char* porta;
        std::vector<std::string> chamadas;
        const char* erro;
    };
    const TCaso casos[] = {
        {"USB",
         {"AbreConexaoImpressora(1, \"MP-4200\", \"USB\", 9600) = 0", "ModoPagina() = 0", "InicializaImpressora() = 0"},
         nullptr},
        {"COM2",
         {"AbreConexaoImpressora(2, \"MP-4200\", \"COM2\", 9600) = 0", "ModoPagina() = 0",
          "InicializaImpressora() = 0"},
         nullptr},
        {"usb", {}, "Porta indisponível"},
        {"LPT1", {}, "Porta indisponível"},
        {"", {}, "Porta indisponível"},
        {"COM9",
         {"AbreConexaoImpressora(2, \"MP-4200\", \"COM9\", 9600) = -3"},
         "Erro ao iniciar a porta da impressora [COM9] - Erro: -3"},
    };
    auto imp = Criar();
    for (const TCaso& c : casos) {
        SCOPED_TRACE(c.porta);
        caixaPDV->SetPORTACOM(c.porta);
        // The folder in this path does not exist, so opening COM9 fails with -3, and neither
        // ModoPagina nor InicializaImpressora may follow.
        Porta("COM9", pasta.File("nao-existe/com9.prn"));
        // Drops what the creation or the previous row's Liberar logged, leaving just the calls of
        // this Preparar.
        Chamadas();
        if (c.erro) EsperaErro([&] { imp->Preparar(); }, c.erro);
        else
            imp->Preparar();
        EXPECT_EQ(Chamadas(), c.chamadas);
        // Called after a refused port too, so it has to cope with a connection that was not
        // opened.
        imp->Liberar();
    }
    // Printed through the serial port, in standard mode.
    caixaPDV->SetPORTACOM("COM2");
    imp->Preparar();
    imp->ImprimirLn("Olá", tfNormal, false, false, false);
    imp->Liberar();
    const TImpressoEscPos impresso = Impressao("COM2");
    EXPECT_EQ(impresso.Linhas(), (std::vector<std::string>{"OLA"})) << impresso.Resumo();
    EXPECT_TRUE(impresso.Retidas.empty());
}

// Success is not the same number everywhere: ImpressaoTexto answers 1 when it works and fails with
// 0, while the other calls listed work with 0. For those a positive answer is a failure as well,
// as the 1 from InicializaImpressora and from ImpressaoCodigoBarras shows.
TEST_F(E1, EachFailingAnswerRaisesItsMessage)
{
    const std::string chave = kChaveVenda;
    VerificarFalhas(
        Criar, {
                   {"AbreConexaoImpressora", -5, [](IImpressora& i) { i.Preparar(); },
                    "Erro ao iniciar a porta da impressora [COM1] - Erro: -5"},
                   {"ModoPagina", -1, [](IImpressora& i) { i.Preparar(); }, "Erro ao iniciar a impressora"},
                   {"InicializaImpressora", 1, [](IImpressora& i) { i.Preparar(); }, "Erro ao iniciar a impressora"},
                   {"ImpressaoTexto", 0, [](IImpressora& i) { i.ImprimirLn("a", tfNormal, false, false, false); },
                    "Erro de Comunicação"},
                   {"ImpressaoCodigoBarras", -2, [chave](IImpressora& i) { i.ImprimirCodigoBarras(chave, tc128C); },
                    "Erro de Comunicação"},
                   {"ImpressaoCodigoBarras", 1, [](IImpressora& i) { i.ImprimirCodigoBarras("A", tcCode39); },
                    "Erro de Comunicação"},
                   {"ImpressaoQRCode", -1, [](IImpressora& i) { i.ImprimirQRCode("q"); }, "Erro de Comunicação"},
               });
    // A printer that does not start is let go again, so that the next job
    // can open it.
    auto imp = Criar();
    Responder("InicializaImpressora", -4);
    Chamadas();
    EXPECT_THROW(imp->Preparar(), Exception);
    EXPECT_EQ(Chamadas().back(), "FechaConexaoImpressora() = 0");
    Esquecer();
    // Must not throw: with the set answers dropped, the same driver object starts normally after
    // its failed attempt.
    imp->Preparar();
    // A printer that takes nothing.
    Porta("COM1", "/dev/full");
    // The -4 is the answer to opening the port. The -4 set earlier for InicializaImpressora is
    // gone by now, and its message would carry no number.
    EsperaErro([&] { imp->Preparar(); }, "Erro ao iniciar a porta da impressora [COM1] - Erro: -4");
}

TEST_F(E1, ModelTextColumnsAndCutter)
{
    auto imp = Criar();
    EXPECT_EQ(imp->GetModelo(), "Generica");
    EXPECT_EQ(imp->getColunas_Por_Linha(tfNormal), 48);
    // Same width as normal, since elite text is printed in the normal font.
    EXPECT_EQ(imp->getColunas_Por_Linha(tfElite), 48);
    EXPECT_EQ(imp->getColunas_Por_Linha(tfComprimida), 64);
    EXPECT_TRUE(imp->TemGuilhotina());
    // Only 1 reads as a closed drawer. Any other answer tried, even the negative one, reads as
    // open and raises nothing.
    for (auto [resposta, aberta] : {std::pair{1, false}, {2, true}, {0, true}, {-1, true}}) {
        Responder("StatusImpressora", resposta);
        EXPECT_EQ(imp->StatusDaGaveta(), aberta) << resposta;
    }
}

}  // namespace
