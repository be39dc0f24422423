// The Bematech drivers on the stand-in of "MP2032": the library calls of
// every operation and font, the MP-2500 TH's access key as two symbols,
// each failing answer with its message, and the models' numbers, texts and
// columns.

#include "shell/uVariaveisGlobais.h"

#include "sale/uModelCaixaPDV.h"

#include "devices/printer/uImpressoraBematechMP100STH.h"
#include "devices/printer/uImpressoraBematechMP2000TH.h"
#include "devices/printer/uImpressoraBematechMP2500TH.h"
#include "devices/printer/uImpressoraBematechMP4000TH.h"
#include "devices/printer/uImpressoraBematechMP4200TH.h"

#include "tests/devices/printer/uImpressoraSimFixture.h"
#include "tests/devices/uCFeExemplo.h"

namespace {

// The tables get a function that makes the printer, not a printer, because making one already
// calls the library. MP2500 is used where long codes are split.
class Bematech : public TImpressoraSimTeste {
protected:
    static std::shared_ptr<IImpressora> MP4200() { return std::make_shared<TImpressoraBematechMP4200TH>(); }
    static std::shared_ptr<IImpressora> MP2500() { return std::make_shared<TImpressoraBematechMP2500TH>(); }
};

// 44 digits, over the 40 characters up to which the MP-2500 TH prints a code whole; cut at 22 it
// gives two equal halves.
const std::string kChave = kChaveVenda;

// Each row has a name, a call on the printer and the exact library calls it must cause, in order,
// each with its answer. In FormataTX the number after the text is the letter type (1 compressed, 2
// normal, 3 elite) and the last one is bold, so a bold normal piece gives 2, 0, 0, 0, 1. An empty
// code must cause no call at all, not even the barcode configuration.
TEST_F(Bematech, EachOperationCallsTheLibraryAsTheMakerDocuments)
{
    VerificarChamadas(
        MP4200,
        {
            {"bold piece",
             [](IImpressora& i) { i.Imprimir("Total", tfNormal, true, false, false); },
             {"FormataTX(\"Total\", 2, 0, 0, 0, 1) = 1"}},
            {"compressed underlined expanded line in Windows-1252",
             [](IImpressora& i) { i.ImprimirLn("Ação", tfComprimida, false, true, true); },
             {"FormataTX(\"A\\xE7\\xE3o\\n\", 1, 0, 1, 1, 0) = 1"}},
            {"elite line",
             [](IImpressora& i) { i.ImprimirLn("x", tfElite, false, false, false); },
             {"FormataTX(\"x\\n\", 3, 0, 0, 0, 0) = 1"}},
            {"empty line",
             [](IImpressora& i) { i.ImprimirLn("", tfNormal, false, false, false); },
             {"FormataTX(\"\\n\", 2, 0, 0, 0, 0) = 1"}},
            {"list",
             [](IImpressora& i) {
                 // A list goes out through BematechTX, one call per line with its own line break,
                 // and a blank line is still sent. The library gets Windows-1252, so the two UTF-8
                 // bytes of Ú become the single byte DA.
                 i.ImprimirTexto(Lista({"primeira", "", "Última"}));
             },
             {"BematechTX(\"primeira\\n\") = 1", "BematechTX(\"\\n\") = 1", "BematechTX(\"\\xDAltima\\n\") = 1"}},
            {"cut", [](IImpressora& i) { i.CortaPapel(); }, {"AcionaGuilhotina(0) = 1"}},
            {"drawer: exactly three bytes", [](IImpressora& i) { i.AbrirGaveta(); }, {"ComandoTX([1B 76 8C], 3) = 1"}},
            {"drawer state", [](IImpressora& i) { EXPECT_FALSE(i.StatusDaGaveta()); }, {"Le_Status_Gaveta() = 1"}},
            {"access key as one symbol",
             [](IImpressora& i) { i.ImprimirCodigoBarras(kChave, tc128C); },
             {"ConfiguraCodigoBarras(50, 0, 0, 1, 12) = 1", "ImprimeCodigoBarrasCODE128(\"" + kChave + "\") = 1"}},
            {"Code 39",
             [](IImpressora& i) { i.ImprimirCodigoBarras("ABC-1", tcCode39); },
             {"ConfiguraCodigoBarras(50, 0, 0, 1, 12) = 1", "ImprimeCodigoBarrasCODE39(\"ABC-1\") = 1"}},
            {"empty barcode", [](IImpressora& i) { i.ImprimirCodigoBarras("", tc128C); }, {}},
            {"QR code",
             [](IImpressora& i) { i.ImprimirQRCode("abc|123"); },
             {"ConfiguraCodigoBarras(50, 0, 0, 1, 120) = 1", "ImprimeCodigoQRCODE(0, 6, 0, 10, 1, \"abc|123\") = 1"}},
            {"empty QR code", [](IImpressora& i) { i.ImprimirQRCode(""); }, {}},
            {"image: nothing", [](IImpressora& i) { i.ImprimirImagem("logo.bmp"); }, {}},
        });
}

// More than 40 characters are split after the 22nd: the key gives 22 and 22, 41 characters give 22
// and 19, and 40 stay in one symbol. The configuration is sent once for both symbols, with 140 as
// its last number where a whole code has 12, and a line break goes between them.
TEST_F(Bematech, TheMP2500PrintsALongCodeAsTwoSymbolsOf22)
{
    const std::string quarenta(40, '7');
    VerificarChamadas(
        MP2500,
        {
            {"access key",
             [](IImpressora& i) { i.ImprimirCodigoBarras(kChave, tc128C); },
             {"ConfiguraCodigoBarras(50, 0, 0, 1, 140) = 1",
              "ImprimeCodigoBarrasCODE128(\"" + kChave.substr(0, 22) + "\") = 1",
              "FormataTX(\"\\n\", 2, 0, 0, 0, 0) = 1",
              "ImprimeCodigoBarrasCODE128(\"" + kChave.substr(22) + "\") = 1"}},
            {"41 characters in Code 39",
             [](IImpressora& i) { i.ImprimirCodigoBarras(std::string(41, 'A'), tcCode39); },
             {"ConfiguraCodigoBarras(50, 0, 0, 1, 140) = 1",
              "ImprimeCodigoBarrasCODE39(\"" + std::string(22, 'A') + "\") = 1",
              "FormataTX(\"\\n\", 2, 0, 0, 0, 0) = 1",
              "ImprimeCodigoBarrasCODE39(\"" + std::string(19, 'A') + "\") = 1"}},
            {"40 characters whole",
             [quarenta](IImpressora& i) { i.ImprimirCodigoBarras(quarenta, tc128C); },
             {"ConfiguraCodigoBarras(50, 0, 0, 1, 12) = 1", "ImprimeCodigoBarrasCODE128(\"" + quarenta + "\") = 1"}},
            {"empty", [](IImpressora& i) { i.ImprimirCodigoBarras("", tc128C); }, {}},
        });
}

// Preparar opens the port and Liberar closes it, so a job's calls stand between IniciaPorta and
// FechaPorta. The configured name has blanks around it and must reach the library trimmed.
TEST_F(Bematech, ThePortOfTheTerminalOpensForEachJob)
{
    caixaPDV->SetPORTACOM("  COM2 ");
    auto imp = MP4200();
    // Reading the calls also clears them. This drops the model configuration sent by the
    // constructor, which would otherwise come first in the list below.
    Chamadas();
    imp->Preparar();
    imp->ImprimirLn("oi", tfNormal, false, false, false);
    imp->Liberar();
    EXPECT_EQ(Chamadas(), (std::vector<std::string>{"IniciaPorta(\"COM2\") = 1",
                                                    "FormataTX(\"oi\\n\", 2, 0, 0, 0, 0) = 1", "FechaPorta() = 1"}));
    EXPECT_EQ(Impressao("COM2").Linhas(), (std::vector<std::string>{"oi"}));
}

// Each row names a library function, the answer it is made to give, the operation that calls it
// and the message expected. For ConfiguraCodigoBarras the answers -2, -1 and 0 have a message
// each, while IniciaPorta has the same one for 0 and -1. The wording also varies between functions
// for the same answer.
TEST_F(Bematech, EachFailingAnswerRaisesItsMessage)
{
    VerificarFalhas(
        MP4200,
        {
            {"IniciaPorta", 0, [](IImpressora& i) { i.Preparar(); }, "Erro ao iniciar a porta da impressora COM1"},
            {"IniciaPorta", -1, [](IImpressora& i) { i.Preparar(); }, "Erro ao iniciar a porta da impressora COM1"},
            {"FormataTX", 0, [](IImpressora& i) { i.Imprimir("a", tfNormal, false, false, false); },
             "Erro de Comunicação"},
            {"FormataTX", 0, [](IImpressora& i) { i.ImprimirLn("a", tfNormal, false, false, false); },
             "Erro de Comunicação"},
            {"BematechTX", 0,
             [](IImpressora& i) {
                 i.ImprimirTexto(Lista({"a", "b"}));
             },
             "Erro de Comunicação"},
            {"AcionaGuilhotina", 0, [](IImpressora& i) { i.CortaPapel(); }, "Erro de comunicação com a impressora"},
            {"AcionaGuilhotina", -2, [](IImpressora& i) { i.CortaPapel(); }, "Parâmetro Inválido"},
            {"ComandoTX", 0, [](IImpressora& i) { i.AbrirGaveta(); }, "Erro de comunicação"},
            {"Le_Status_Gaveta", 0, [](IImpressora& i) { i.StatusDaGaveta(); }, "Erro de comunicação com a impressora"},
            {"ConfiguraCodigoBarras", -2, [](IImpressora& i) { i.ImprimirCodigoBarras(kChave, tc128C); },
             "Parâmetro Inválido"},
            {"ConfiguraCodigoBarras", -1, [](IImpressora& i) { i.ImprimirCodigoBarras(kChave, tc128C); },
             "Erro de Execução"},
            {"ConfiguraCodigoBarras", 0, [](IImpressora& i) { i.ImprimirQRCode("x"); }, "Erro de Comunicação"},
            {"ImprimeCodigoBarrasCODE128", -2, [](IImpressora& i) { i.ImprimirCodigoBarras(kChave, tc128C); },
             "Parametro Inválido"},
            {"ImprimeCodigoBarrasCODE39", -1, [](IImpressora& i) { i.ImprimirCodigoBarras("A", tcCode39); },
             "Erro de execução"},
            {"ImprimeCodigoQRCODE", -2, [](IImpressora& i) { i.ImprimirQRCode("x"); }, "Parâmetro inválido"},
            {"ImprimeCodigoQRCODE", -1, [](IImpressora& i) { i.ImprimirQRCode("x"); }, "Erro de Execução"},
        });
    // The first failing line of a list stops it.
    auto imp = MP4200();
    Responder("BematechTX", 0);
    Chamadas();
    EXPECT_THROW(imp->ImprimirTexto(Lista({"a", "b"})), Exception);
    // Two calls would mean that b was still sent after a had failed.
    EXPECT_EQ(Chamadas().size(), 1u);
}

TEST_F(Bematech, DrawerStateAndFailuresOfTheDevice)
{
    auto imp = MP4200();
    // Of these answers only 2 means open; 1, 3 and -1 read as closed without raising. The answer 0
    // raises instead and is covered with the failing answers.
    for (auto [resposta, aberta] : {std::pair{2, true}, {1, false}, {3, false}, {-1, false}}) {
        Responder("Le_Status_Gaveta", resposta);
        EXPECT_EQ(imp->StatusDaGaveta(), aberta) << resposta;
    }
    Esquecer();
    // A port mapped to no device, and a device that takes nothing.
    Porta("COM1", pasta.File("nao-existe/com1.prn"));
    // No answer is set for IniciaPorta in this test: the folder of the mapped file does not exist,
    // so the device itself cannot be opened.
    EsperaErro([&] { imp->Preparar(); }, "Erro ao iniciar a porta da impressora COM1");
    // On Linux /dev/full can be opened but refuses writes for lack of space; that must show at
    // Preparar already, not at the first line printed.
    Porta("COM1", "/dev/full");
    EsperaErro([&] { imp->Preparar(); }, "Erro ao iniciar a porta da impressora COM1");
    // Changed after the printer was made: the port is taken at Preparar, so the message names
    // LPT1.
    caixaPDV->SetPORTACOM("LPT1");
    EsperaErro([&] { imp->Preparar(); }, "Erro ao iniciar a porta da impressora LPT1");
}

TEST_F(Bematech, ModelsConfigureTheirNumberAndAnswerTheirTextAndColumns)
{
    struct TCaso {
        std::function<std::shared_ptr<IImpressora>()> criar;
        int numero;
        const char* texto;
    };
    const TCaso casos[] = {
        {[] { return std::make_shared<TImpressoraBematechMP4200TH>(); }, 7, "Bematech MP-4200 TH"},
        {[] { return std::make_shared<TImpressoraBematechMP4000TH>(); }, 5, "Bematech MP-4000 TH"},
        {[] { return std::make_shared<TImpressoraBematechMP100STH>(); }, 7, "Bematech MP-100S TH"},
        {[] { return std::make_shared<TImpressoraBematechMP2000TH>(); }, 8, "Bematech MP-2000 TH"},
        {[] { return std::make_shared<TImpressoraBematechMP2500TH>(); }, 8, "Bematech MP-2500 TH"},
        {[] { return std::make_shared<TImpressoraBematechMP2032dll>(3); }, 3, "Bematech MP-4200 TH"},
    };
    for (const TCaso& c : casos) {
        auto imp = c.criar();
        // Constructing sends the model number and nothing else; the 4200 and the 100S share 7, the
        // 2000 and the 2500 share 8. This reading empties the log, so a library call made by the
        // questions below would show up in the next model's list.
        EXPECT_EQ(Chamadas(),
                  (std::vector<std::string>{"ConfiguraModeloImpressora(" + std::to_string(c.numero) + ") = 1"}));
        EXPECT_EQ(imp->GetModelo(), c.texto);
        EXPECT_EQ(imp->getColunas_Por_Linha(tfNormal), 50);
        EXPECT_EQ(imp->getColunas_Por_Linha(tfComprimida), 67);
        EXPECT_EQ(imp->getColunas_Por_Linha(tfElite), 48);
        EXPECT_TRUE(imp->TemGuilhotina());
        EXPECT_EQ(imp->Status(), siOnline);
    }
    Responder("ConfiguraModeloImpressora", 0);
    // The constructor itself raises, so the printer is made inside the lambda. The library's
    // answer decides, not the number: the 4200's 7 was accepted above, and 0 and -2 give the same
    // message.
    EsperaErro([] { TImpressoraBematechMP4200TH imp; }, "Parametro Inválido ao configurar modelo da impressora");
    Responder("ConfiguraModeloImpressora", -2);
    EsperaErro([] { TImpressoraBematechMP2032dll imp(9); }, "Parametro Inválido ao configurar modelo da impressora");
}

}  // namespace
