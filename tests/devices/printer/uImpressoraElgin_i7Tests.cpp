// The Elgin i7 twins on the stand-in of "HprtPrinter": the printer object
// and the USB port whatever the terminal's port, text in code page 860, the
// access key as the 28-byte Code 128 command (17 bytes for 22 digits), the
// QR symbol between blank lines, four blank lines instead of a cut, print
// calls whose failure is examined, and both twins failing without the
// library.

#include "shell/uVariaveisGlobais.h"

#include "sale/uModelCaixaPDV.h"

#include "devices/printer/uImpressoraElgin_i7.h"
#include "devices/printer/uImpressoraElgin_i7_Estatica.h"

#include "tests/devices/printer/uImpressoraSimFixture.h"
#include "tests/devices/uCFeExemplo.h"

namespace {

// Adds nothing to the base fixture; it gives these tests their own group name.
class Elgin_i7 : public TImpressoraSimTeste {};

// The two factories share one signature, so the same table of cases can be run on either twin and
// any difference between them shows as a failure.
std::shared_ptr<IImpressora> Dinamica() { return std::make_shared<TImpressoraElgin_i7>(); }
std::shared_ptr<IImpressora> Estatica() { return std::make_shared<TImpressoraElgin_i7_Estatica>(); }

// A line holding one blank.
const std::vector<std::string> kBranca = {"PrtSetTextBold(impressora, 0) = 0", "PrtSetTextFont(impressora, 0) = 0",
                                          "PrtPrintTextSA(impressora, \" \\n\") = 2"};

// Joins lists of expected calls into one, in the order given. Four times kBranca, for example,
// gives the twelve calls of four blank lines.
std::vector<std::string> Juntar(std::initializer_list<std::vector<std::string>> partes)
{
    std::vector<std::string> linhas;
    for (const auto& p : partes) linhas.insert(linhas.end(), p.begin(), p.end());
    return linhas;
}

// The bytes of the 44-digit sample key: 1D 6B 49, count 18, 7B 43 and one
// byte per pair.
std::string Comando44()
{
    // The count 18 is hexadecimal, 24 in decimal: the two bytes 7B 43 plus 22 pairs of digits.
    std::string hex = "[1D 6B 49 18 7B 43";
    const std::string chave = kChaveVenda;
    for (size_t i = 0; i < 44; i += 2) {
        // Room for a blank, two hexadecimal digits and the closing null. A pair is at most 99,
        // which is 63 in hexadecimal, so it fits.
        char b[4];
        // The pair is read as a decimal number and written in hexadecimal: "10" becomes 0A.
        std::snprintf(b, sizeof b, " %02X", std::stoi(chave.substr(i, 2)));
        hex += b;
    }
    return hex + "]";
}

TEST_F(Elgin_i7, EachOperationCallsTheLibraryInCodePage860)
{
    const std::string chave = kChaveVenda;
    // In the expected texts ã is byte 84, é is 82 and ó is A2. Code page 860 has no Ä, so that
    // letter is printed as a plain A. The positive answers of the text calls are the number of
    // bytes, 5 for "Pão A".
    const std::vector<TCasoChamadas> casos = {
        {"bold compressed piece in code page 860",
         [](IImpressora& i) { i.Imprimir("Pão Ä", tfComprimida, true, false, false); },
         {"PrtSetTextBold(impressora, 1) = 0", "PrtSetTextFont(impressora, 1) = 0",
          "PrtPrintTextSA(impressora, \"P\\x84o A\") = 5"}},
        {"elite line in font A",
         [](IImpressora& i) { i.ImprimirLn("é", tfElite, false, true, true); },
         {"PrtSetTextBold(impressora, 0) = 0", "PrtSetTextFont(impressora, 0) = 0",
          "PrtPrintTextSA(impressora, \"\\x82\\n\") = 2"}},
        {"list as one text, lines ended by CR LF",
         [](IImpressora& i) {
             // The list goes out in a single call with no bold or font call before it. Each item
             // takes four bytes here, two letters and CR LF, which makes the answer 8.
             i.ImprimirTexto(Lista({"um", "Dó"}));
         },
         {"PrtPrintTextSA(impressora, \"um\\r\\nD\\xA2\\r\\n\") = 8"}},
        {"four blank lines, no cut", [](IImpressora& i) { i.CortaPapel(); },
         Juntar({kBranca, kBranca, kBranca, kBranca})},
        {"drawer: ESC p 0 20 200",
         [](IImpressora& i) { i.AbrirGaveta(); },
         {"PrtDirectIO(impressora, [1B 70 00 14 C8], 5, nil, 0, nil) = 5"}},
        {"QR code between two blank lines each side", [](IImpressora& i) { i.ImprimirQRCode("q|1"); },
         Juntar(
             {kBranca, kBranca, {"PrtPrintSymbolW(impressora, 104, L\"q|1\", 48, 6, 0, 1) = 50"}, kBranca, kBranca})},
        {"access key: 28-byte command",
         [chave](IImpressora& i) { i.ImprimirCodigoBarras(chave, tc128C); },
         {"PrtDirectIO(impressora, [1D 68 3C], 3, nil, 0, nil) = 3",
          "PrtDirectIO(impressora, [1D 77 02], 3, nil, 0, nil) = 3",
          "PrtDirectIO(impressora, " + Comando44() + ", 28, nil, 0, nil) = 28"}},
        {"22 digits: 17-byte command",
         [](IImpressora& i) { i.ImprimirCodigoBarras("0102030405060708091099", tc128C); },
         {"PrtDirectIO(impressora, [1D 68 3C], 3, nil, 0, nil) = 3",
          "PrtDirectIO(impressora, [1D 77 02], 3, nil, 0, nil) = 3",
          "PrtDirectIO(impressora, [1D 6B 49 0D 7B 43 01 02 03 04 05 06 07 08 09 0A 63], 17, nil, 0, nil) = 17"}},
        {"Code 39 prints nothing", [](IImpressora& i) { i.ImprimirCodigoBarras("ABC", tcCode39); }, {}},
        {"no drawer state, no image",
         [](IImpressora& i) {
             // Neither operation reaches the library: the drawer state is a plain false and the
             // image is passed over without an error.
             EXPECT_FALSE(i.StatusDaGaveta());
             i.ImprimirImagem("logo.bmp");
         },
         {}},
    };
    // Both twins must log exactly the same calls, in the same order.
    VerificarChamadas(Dinamica, casos);
    VerificarChamadas(Estatica, casos);
}

TEST_F(Elgin_i7, EveryJobMakesThePrinterAndOpensUSBWhateverThePort)
{
    // The list covers serial, USB and parallel names and an empty one, and the expected log has
    // the same USB port for each.
    for (const char* porta : {"COM1", "USB", "LPT2", ""}) {
        caixaPDV->SetPORTACOM(porta);
        auto imp = Dinamica();
        // Drops whatever the creation logged, so the list below holds one job only.
        Chamadas();
        imp->Preparar();
        imp->Liberar();
        // A job creates the printer object, opens its port, selects the code page and initialises
        // the printer, all in Preparar; Liberar only closes the port. An operation that needs the
        // open port therefore has to run between the two.
        EXPECT_EQ(Chamadas(), (std::vector<std::string>{
                                  "PrtPrinterCreatorW(&printer, L\"TP806\") = 0",
                                  "PrtPortOpenW(impressora, L\"USB\") = 0",
                                  "PrtSetCharacterSet(impressora, 860) = 0",
                                  "PrtPrinterInitialize(impressora) = 0",
                                  "PrtPortClose(impressora) = 0",
                              }))
            << porta;
    }
    // The text reached the USB device in code page 860, also after the
    // printer was initialised.
    caixaPDV->SetPORTACOM("COM1");
    // The calls above were checked on the dynamic twin; the printed result is checked on the
    // static one.
    auto imp = Estatica();
    imp->Preparar();
    imp->ImprimirLn("Ação à vista", tfNormal, false, false, false);
    imp->Liberar();
    EXPECT_EQ(Impressao("USB").Linhas(), (std::vector<std::string>{"Ação à vista"}));
    // The terminal is set to COM1, yet nothing was written to that device.
    EXPECT_EQ(Dispositivo("COM1"), "");
}

TEST_F(Elgin_i7, FailuresOfThePortAndOfThePrintCalls)
{
    // Each case forces one answer after the driver is created and then runs a single operation.
    // Creating the printer and opening the port fail on any of the non-zero answers tried,
    // positive ones included, while the print calls are tried with negative answers.
    for (auto criar : {Dinamica, Estatica}) {
        VerificarFalhas(
            criar,
            {
                {"PrtPrinterCreatorW", -1, [](IImpressora& i) { i.Preparar(); }, "Erro ao preparar a impressora"},
                {"PrtPrinterCreatorW", 3, [](IImpressora& i) { i.Preparar(); }, "Erro ao preparar a impressora"},
                {"PrtPortOpenW", -3, [](IImpressora& i) { i.Preparar(); }, "Erro ao preparar a impressora"},
                {"PrtPortOpenW", 1, [](IImpressora& i) { i.Preparar(); }, "Erro ao preparar a impressora"},
                {"PrtPrintTextSA", -1, [](IImpressora& i) { i.ImprimirLn("a", tfNormal, false, false, false); },
                 "Erro de comunicação com a impressora"},
                {"PrtPrintTextSA", -1, [](IImpressora& i) { i.ImprimirTexto(Lista({"a"})); },
                 "Erro de comunicação com a impressora"},
                {"PrtPrintTextSA", -1, [](IImpressora& i) { i.CortaPapel(); }, "Erro de comunicação com a impressora"},
                {"PrtPrintSymbolW", -2, [](IImpressora& i) { i.ImprimirQRCode("q"); },
                 "Erro de comunicação com a impressora"},
                {"PrtDirectIO", -1, [](IImpressora& i) { i.AbrirGaveta(); }, "Erro de comunicação com a impressora"},
                {"PrtDirectIO", -1, [](IImpressora& i) { i.ImprimirCodigoBarras(kChaveVenda, tc128C); },
                 "Erro de comunicação com a impressora"},
            });
    }
    // Answers of 0 or more are done; the ones the driver does not look at
    // never fail it.
    auto imp = Dinamica();
    // Done before the answers are changed, so the job starts normally.
    imp->Preparar();
    // Zero is the lowest answer the driver accepts from a print call. There is no explicit check
    // here: an exception from the lines below would itself fail the test.
    Responder("PrtPrintTextSA", 0);
    Responder("PrtSetTextBold", -1);
    Responder("PrtSetCharacterSet", -2);
    Responder("PrtPrinterInitialize", -1);
    imp->ImprimirLn("a", tfNormal, true, false, false);
    imp->Liberar();
    // A printer whose USB device takes nothing.
    Esquecer();
    // Here the device itself refuses the write, with no forced answer left. The port still opens,
    // so the error comes from the first print call and not from Preparar.
    Porta("USB", "/dev/full");
    imp->Preparar();
    EsperaErro([&] { imp->ImprimirLn("a", tfNormal, false, false, false); }, "Erro de comunicação com a impressora");
}

TEST_F(Elgin_i7, OnlyCodesOf22Or44DigitsPrint)
{
    auto imp = Dinamica();
    imp->Preparar();
    // The lengths lie one below and one above each allowed length, plus the empty code, to pin
    // both limits exactly.
    for (size_t n : {0u, 21u, 23u, 43u, 45u})
        EsperaErro([&] { imp->ImprimirCodigoBarras(std::string(n, '1'), tc128C); },
                   "Esta impressora imprime somente código de barras com 22 ou 44 posições");
    // This text has 22 characters and so passes the length rule. Its last pair is "-1", which the
    // conversion of the pairs must refuse rather than read as a negative number.
    EsperaErro([&] { imp->ImprimirCodigoBarras("01020304050607080910-1", tc128C); },
               "'-1' is not a valid integer value");
    // Also 22 characters: the tenth pair, a 1 followed by a blank, is the first that is no number,
    // and it is the one named in the message.
    EsperaErro([&] { imp->ImprimirCodigoBarras("0102030405060708091 1 ", tc128C); },
               "'1 ' is not a valid integer value");
    // The size is four bytes for the command and its count, two for the prefix and one per pair: 4
    // + 2 + 11 = 17 here and 4 + 2 + 22 = 28 for the access key.
    EXPECT_EQ(TImpressoraElgin_i7Comum::ComandoCodigo128(std::string(22, '9')).size(), 17u);
    EXPECT_EQ(TImpressoraElgin_i7Comum::ComandoCodigo128(kChaveVenda).size(), 28u);
}

TEST_F(Elgin_i7, TwinsTextsAndColumns)
{
    auto dinamica = Dinamica();
    auto estatica = Estatica();
    EXPECT_EQ(dinamica->GetModelo(), "Elgin i7");
    EXPECT_EQ(estatica->GetModelo(), "Elgin i7 DLL Estática");
    for (const auto& imp : {dinamica, estatica}) {
        EXPECT_EQ(imp->getColunas_Por_Linha(tfNormal), 48);
        EXPECT_EQ(imp->getColunas_Por_Linha(tfComprimida), 64);
        EXPECT_EQ(imp->getColunas_Por_Linha(tfElite), 20);
        // Agrees with CortaPapel, which feeds four blank lines on this printer.
        EXPECT_FALSE(imp->TemGuilhotina());
        // Preparar has not run, so the online state does not depend on an open port.
        EXPECT_EQ(imp->Status(), siOnline);
    }
}

}  // namespace
