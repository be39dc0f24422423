// The Epson TM-T20 on the stand-in of "InterfaceEpsonNF": the port set up
// once at creation, the library calls of every operation and font, the
// printer states and drawer answers, each failing answer with its message,
// and the logo printed as a raster picture.

#include "platform/uFiles.h"

#include "shell/uVariaveisGlobais.h"

#include "sale/uModelCaixaPDV.h"

#include "devices/printer/uImpressoraEpsonTM_T20.h"
#include "devices/printing/uImpressoraProxy.h"

#include "tests/devices/printer/uImpressoraSimFixture.h"
#include "tests/devices/uCFeExemplo.h"

namespace {

class Epson : public TImpressoraSimTeste {
protected:
    // Each call opens the port anew, because this driver does its port set-up in the constructor.
    // Settings that should affect the set-up must be in place before calling it.
    static std::shared_ptr<IImpressora> Criar() { return std::make_shared<TImpressoraEpsonTM_T20>(); }
};

TEST_F(Epson, TheCreationSetsUpThePortForTheWholeRun)
{
    // The blanks around the name are deliberate: the port must be opened as "COM2", without them.
    caixaPDV->SetPORTACOM(" COM2 ");
    auto imp = Criar();
    EXPECT_EQ(Chamadas(), (std::vector<std::string>{"ConfiguraTaxaSerial(115200) = 1", "IniciaPorta(\"COM2\") = 1",
                                                    "ConfiguraCodigoBarras(50, 0, 0, 1, 0) = 1"}));
    // Two jobs run on one driver, yet the log below holds the text call alone. Preparar and
    // Liberar leave the library untouched, so the port opened at creation serves both.
    imp->Preparar();
    imp->Liberar();
    imp->Preparar();
    imp->ImprimirLn("ok", tfNormal, false, false, false);
    imp->Liberar();
    EXPECT_EQ(Chamadas(), (std::vector<std::string>{"FormataTX(\"ok\\n\", 2, 0, 0, 0, 0) = 1"}));
    EXPECT_EQ(Impressao("COM2").Linhas(), (std::vector<std::string>{"ok"}));

    struct TCaso {
        const char* funcao;
        const char* mensagem;
    };
    // The three set-up calls are made to answer 0 one at a time, and each has its own message. The
    // one for the port also names it, still COM2 from the start of the test.
    for (const TCaso& c : {TCaso{"ConfiguraTaxaSerial", "Erro ao configurar a velociade da porta da impressora"},
                           TCaso{"IniciaPorta", "Erro ao iniciar a porta da impressora COM2"},
                           TCaso{"ConfiguraCodigoBarras", "Erro ao configurar o código de barras"}}) {
        Responder(c.funcao, 0);
        // The constructor itself throws, so a driver whose port could not be set up does not come
        // into being.
        EsperaErro([] { TImpressoraEpsonTM_T20 falha; }, c.mensagem);
        // Removes the forced 0, otherwise the first failing call would hide the next one to be
        // tried.
        Esquecer();
    }
}

TEST_F(Epson, EachOperationCallsTheLibraryAsTheMakerDocuments)
{
    const std::string chave = kChaveVenda;
    // The number after the text in FormataTX is the letter type, 1 for compressed and 2 for
    // normal, and elite falls back to 2. The last number is the bold flag, while the underlined
    // and expanded line sets the third and fourth of the five numbers. The log ends each line with
    // the answer, where 1 means done; the state call differs, with 24 for a printer that is
    // online.
    VerificarChamadas(Criar,
                      {
                          {"bold piece",
                           [](IImpressora& i) { i.Imprimir("Total", tfNormal, true, false, false); },
                           {"FormataTX(\"Total\", 2, 0, 0, 0, 1) = 1"}},
                          {"compressed underlined expanded line",
                           [](IImpressora& i) { i.ImprimirLn("Ação", tfComprimida, false, true, true); },
                           {"FormataTX(\"A\\xE7\\xE3o\\n\", 1, 0, 1, 1, 0) = 1"}},
                          {"elite in the normal letter type",
                           [](IImpressora& i) { i.ImprimirLn("e", tfElite, false, false, false); },
                           {"FormataTX(\"e\\n\", 2, 0, 0, 0, 0) = 1"}},
                          {"list",
                           [](IImpressora& i) {
                               // The list goes out line by line, one library call per item and
                               // each with its line feed, in normal letters without effects.
                               i.ImprimirTexto(Lista({"a", "b"}));
                           },
                           {"FormataTX(\"a\\n\", 2, 0, 0, 0, 0) = 1", "FormataTX(\"b\\n\", 2, 0, 0, 0, 0) = 1"}},
                          {"cut", [](IImpressora& i) { i.CortaPapel(); }, {"AcionaGuilhotina(1) = 1"}},
                          {"drawer", [](IImpressora& i) { i.AbrirGaveta(); }, {"AcionaGaveta() = 1"}},
                          {"state", [](IImpressora& i) { EXPECT_EQ(i.Status(), siOnline); }, {"Le_Status() = 24"}},
                          {"Code 128",
                           [chave](IImpressora& i) { i.ImprimirCodigoBarras(chave, tc128C); },
                           {"ImprimeCodigoBarrasCODE128(\"" + chave + "\") = 1"}},
                          {"Code 39",
                           [](IImpressora& i) { i.ImprimirCodigoBarras("AB", tcCode39); },
                           {"ImprimeCodigoBarrasCODE39(\"AB\") = 1"}},
                          {"QR code",
                           [](IImpressora& i) { i.ImprimirQRCode("q"); },
                           {"ImprimeCodigoQRCODE(0, 5, 0, 1, 1, \"q\") = 1"}},
                          {"no image",
                           [](IImpressora& i) { EXPECT_THROW(i.ImprimirImagem("/nao/existe.bmp"), Exception); },
                           {"ImprimeBmpEspecial(\"/nao/existe.bmp\", 0, 0, 0) = 0"}},
                      });
}

TEST_F(Epson, PrinterStatesAndDrawerAnswers)
{
    // One driver serves all the answers: each state is read from the library at the moment of
    // asking, so a changed answer shows at once.
    auto imp = Criar();
    struct TEstado {
        int resposta;
        TStatusImpressora status;
        const char* texto;
    };
    // Four answers have a meaning of their own: 24 online, 5 little paper, 32 no paper and 9 cover
    // open. Other numbers fall to off-line, tried here with 0, 1 and 25, the last just beside the
    // online value.
    for (const TEstado& e :
         {TEstado{24, siOnline, "On-line"}, TEstado{5, siPoucoPapel, "Pouco Papel"},
          TEstado{32, siSemPapel, "Sem Papel"}, TEstado{9, siTampaAberta, "Tampa Aberta"},
          TEstado{0, siOffLine, "Off-line"}, TEstado{1, siOffLine, "Off-line"}, TEstado{25, siOffLine, "Off-line"}}) {
        Responder("Le_Status", e.resposta);
        EXPECT_EQ(imp->Status(), e.status) << e.resposta;
        // As the status bars show it.
        impressora = imp;
        // The proxy is given no printer; it reaches the driver through the shared variable
        // impressora set above. That variable keeps the driver alive after the loop, until
        // Terminar releases it.
        TImpressoraProxyPadrao proxy;
        EXPECT_EQ(proxy.GetStatus(), e.texto) << e.resposta;
    }
    // Answer 1 is read as false and 2 as true. The two checks after them show that 0 raises a
    // reading error, and that a number outside 0 to 2 raises a message quoting it instead of being
    // taken for a state.
    Responder("Le_Status_Gaveta", 1);
    EXPECT_FALSE(imp->StatusDaGaveta());
    Responder("Le_Status_Gaveta", 2);
    EXPECT_TRUE(imp->StatusDaGaveta());
    Responder("Le_Status_Gaveta", 0);
    EsperaErro([&] { imp->StatusDaGaveta(); }, "Erro ao ler status da gaveta");
    Responder("Le_Status_Gaveta", 3);
    EsperaErro([&] { imp->StatusDaGaveta(); }, "Função Le_Status_Gaveta retornou um valor inesperado [3");
}

TEST_F(Epson, EachFailingAnswerRaisesItsMessage)
{
    // VerificarFalhas forces the answer only after the driver exists, so the set-up in the
    // constructor succeeds and the 0 hits the operation under test. The text call is tried twice,
    // as a single piece and through a list, since both must examine the answer.
    VerificarFalhas(
        Criar,
        {
            {"FormataTX", 0, [](IImpressora& i) { i.Imprimir("a", tfNormal, false, false, false); },
             "Erro ao imprimir"},
            {"FormataTX", 0, [](IImpressora& i) { i.ImprimirTexto(Lista({"a"})); }, "Erro ao imprimir"},
            {"AcionaGuilhotina", 0, [](IImpressora& i) { i.CortaPapel(); },
             "Error ao acionar a guilhotina da impressora"},
            {"AcionaGaveta", 0, [](IImpressora& i) { i.AbrirGaveta(); }, "Erro ao acionar gaveta"},
            {"ImprimeCodigoBarrasCODE128", 0, [](IImpressora& i) { i.ImprimirCodigoBarras("12", tc128C); },
             "Erro ao imprimir código de barras"},
            {"ImprimeCodigoBarrasCODE39", 0, [](IImpressora& i) { i.ImprimirCodigoBarras("A", tcCode39); },
             "Erro ao imprimir código de barras"},
            {"ImprimeCodigoQRCODE", 0, [](IImpressora& i) { i.ImprimirQRCode("q"); }, "Erro ao imprimir o qrCode"},
            {"ImprimeBmpEspecial", 0, [](IImpressora& i) { i.ImprimirImagem("logo.bmp"); }, "Erro ao imprimir imagem"},
        });
    // A failing write is a failing answer too.
    auto imp = Criar();
    // The driver made above opened COM1 while it led to an ordinary file. From here on the port
    // leads to a device that refuses writes, and the failure must appear when a second driver
    // opens it.
    Porta("COM1", "/dev/full");
    EsperaErro([] { TImpressoraEpsonTM_T20 falha; }, "Erro ao iniciar a porta da impressora COM1");
}

TEST_F(Epson, TheLogoPrintsAsARasterPicture)
{
    // An "E" over a light background, 12 by 5 dots.
    const std::vector<std::string> desenho = {"#####.......", "#...........", "####........", "#...........",
                                              "#####......#"};
    // The rows of the drawing are read from the top down, y being the row and x the column; Bmp24
    // takes care of the bottom-up order of the file. The strings have to match the 12 by 5 size,
    // as the function indexes them unchecked.
    WriteFileBytes(pasta.File("logo.bmp"),
                   Bmp24(12, 5, [&](int x, int y) { return desenho[size_t(y)][size_t(x)] == '#'; }));
    auto imp = Criar();
    imp->ImprimirImagem(pasta.File("logo.bmp"));
    const auto imagens = Impressao().DoTipo(TItemEscPos::tiImagem);
    // Stops the test when no picture was printed, because the lines below read the first element.
    ASSERT_EQ(imagens.size(), 1u);
    // The width counts bytes, not dots: 12 dots need two bytes, with four spare bits at the end.
    EXPECT_EQ(imagens[0].Largura, 2);
    // Also a stop, since the loop reads five rows of raster data.
    ASSERT_EQ(imagens[0].Altura, 5);
    // Each printed row is turned back into "#" and "." and compared with the drawing. Reading only
    // 12 dots leaves the four spare bits out, and a picture that was inverted or upside down would
    // differ.
    for (int y = 0; y < 5; ++y) EXPECT_EQ(LinhaRaster(imagens[0].Dados, 2, y, 12), desenho[size_t(y)]) << y;
    // A file that is no picture.
    WriteFileBytes(pasta.File("logo.bmp"), "nada");
    // The file exists under the same path but holds only text, so this covers unreadable content
    // rather than a missing file.
    EsperaErro([&] { imp->ImprimirImagem(pasta.File("logo.bmp")); }, "Erro ao imprimir imagem");
}

TEST_F(Epson, ModelTextColumnsAndCutter)
{
    auto imp = Criar();
    EXPECT_EQ(imp->GetModelo(), "Epson TM-T20");
    // The elite width is exactly half the normal one, although the text calls above send elite in
    // the normal letter type.
    EXPECT_EQ(imp->getColunas_Por_Linha(tfNormal), 48);
    EXPECT_EQ(imp->getColunas_Por_Linha(tfComprimida), 64);
    EXPECT_EQ(imp->getColunas_Por_Linha(tfElite), 24);
    // In line with CortaPapel, which works the cutter on this printer.
    EXPECT_TRUE(imp->TemGuilhotina());
}

}  // namespace
