/*
 * Prints through the Elgin wrappers, sending each piece as it comes. TImpressoraElgin_i7 loads the
 * library and supplies the wrapper object; the shared class does the printing through Wrappers().
 * Preparar must come first, as it creates the printer object, opens its port and selects the code
 * page that the text methods convert to. Most answers go through Verificar, which turns negative
 * ones into one common error.
 */
#include "devices/printer/uImpressoraElgin_i7.h"

#include "platform/uClasses.h"
#include "platform/uEncoding.h"
#include "platform/uSysUtils.h"

#include "shell/uVariaveisGlobais.h"

#include "sale/uModelCaixaPDV.h"

TImpressoraElgin_i7::TImpressoraElgin_i7()
    : TImpressoraElgin_i7Comum("uElgin_HprtPrinter"),
      Dll_Hwd("TImpressoraElgin_i7", TElgin_HprtPrinter::NomeDll, TElgin_HprtPrinter::ArquivoPadrao,
              TElgin_HprtPrinter::NaoLocalizada),
      FHprt(std::make_unique<TElgin_HprtPrinter>(Dll_Hwd))
{
    // Done in the body because the wrapper object exists only after the members are built, and
    // building it needs the library already loaded in Dll_Hwd.
    SetWrappers(*FHprt);
}

void TImpressoraElgin_i7Comum::Verificar(int resposta)
{
    // Zero and positive answers pass as success.
    if (resposta < 0) throw Exception(ErroImpressao);
}

void TImpressoraElgin_i7Comum::Preparar()
{
    // Set beforehand so that a failed creation, which skips PortOpen, ends in the same error as a
    // port that does not open.
    iRetorno = -1;
    if (Wrappers().PrinterCreator("TP806")) {
        const std::string porta = caixaPDV ? Trim(caixaPDV->PORTACOM()) : std::string();
        iRetorno = Wrappers().PortOpen(porta);
    }
    if (iRetorno != 0) throw Exception("Erro ao preparar a impressora");
    // Has to agree with Utf8ToCP860 in the print methods; with another code page accented letters
    // would print as other characters.
    Wrappers().SetCharacterSet(860);
    Wrappers().PrinterInitialize();
}

void TImpressoraElgin_i7Comum::Liberar()
{
    try {
        Wrappers().PortClose();
    } catch (const std::exception& e) {
        // Only an exception is reported, with the unit and command named; the number PortClose
        // returns is not looked at.
        throw Exception("Erro ao executar o comando " + FUnidade + ".PortClose --> " + e.what());
    }
}

void TImpressoraElgin_i7Comum::Imprimir(const std::string& pLinha, TTipoFonte fonte, bool negrito, bool, bool)
{
    // Bold and font are printer settings rather than part of the text, so both are sent every
    // time, or a line would inherit the style of the one before.
    Wrappers().SetTextBold(negrito ? 1 : 0);
    Wrappers().SetTextFont(fonte == tfComprimida ? 1 : 0);
    Verificar(Wrappers().PrintText(Utf8ToCP860(pLinha)));
}

void TImpressoraElgin_i7Comum::ImprimirLn(const std::string& pLinha, TTipoFonte fonte, bool negrito, bool sublinhado,
                                          bool expandido)
{
    Imprimir(pLinha + "\n", fonte, negrito, sublinhado, expandido);
}

void TImpressoraElgin_i7Comum::ImprimirTexto(const TStringList& pTexto)
{
    // The whole list goes as one text and sets no style, so it prints with the settings already in
    // force.
    Verificar(Wrappers().PrintText(Utf8ToCP860(pTexto.Text())));
}

void TImpressoraElgin_i7Comum::CortaPapel()
{
    // Sends no cut command, only four lines holding a blank, which move the paper forward.
    for (int i = 0; i < 4; ++i) ImprimirLn(" ", tfNormal, false, false, false);
}

void TImpressoraElgin_i7Comum::AbrirGaveta() { Verificar(Wrappers().abrirGaveta()); }

int TImpressoraElgin_i7Comum::getColunas_Por_Linha(TTipoFonte pTipoFonte)
{
    switch (pTipoFonte) {
    case tfComprimida: return 64;
    case tfElite: return 20;
    default: return 48;
    }
}

void TImpressoraElgin_i7Comum::ImprimirQRCode(const std::string& pDados)
{
    ImprimirLn(" ", tfNormal, false, false, false);
    ImprimirLn(" ", tfNormal, false, false, false);
    // QR code symbol, width 6, centred.
    Verificar(Wrappers().PrintSymbol(104, 6, 1, pDados));
    ImprimirLn(" ", tfNormal, false, false, false);
    ImprimirLn(" ", tfNormal, false, false, false);
}

void TImpressoraElgin_i7Comum::ImprimirCodigoBarras(const std::string& pDados, TCodigoBarras tipoCodigo)
{
    // Other types return silently, before the length test, so a wrong length raises only for
    // tc128C.
    if (tipoCodigo != tc128C) return;
    if (pDados.size() != 44 && pDados.size() != 22)
        throw Exception("Esta impressora imprime somente código de barras com 22 ou 44 posições");
    printBarCode128(pDados);
}

// Builds GS "k" 73, a length byte, the code set selector "{C" and one byte per pair of digits. The
// length counts the two selector bytes: 44 digits give 2 + 22 = 24, and 22 digits give 2 + 11 =
// 13. An unpaired last digit would be left out, so the caller admits only even lengths.
std::string TImpressoraElgin_i7Comum::ComandoCodigo128(const std::string& pDados)
{
    std::string comando = "\x1D\x6B\x49";
    comando += char(2 + pDados.size() / 2);
    comando += "\x7B\x43";
    for (size_t i = 0; i + 1 < pDados.size(); i += 2) {
        const std::string par = pDados.substr(i, 2);
        // A sign or a blank would make a number of the pair, and a byte
        // that is no pair of digits.
        if (par.find_first_not_of("0123456789") != std::string::npos)
            throw EConvertError("'" + par + "' is not a valid integer value");
        // The pair's value is the byte itself: "35" adds byte 35. "00" adds a zero byte, which
        // survives because DirectIO sends the string by its size.
        comando += char(StrToInt(par));
    }
    return comando;
}

// Height and width go first because they apply to the barcode that follows; a negative answer to
// either stops before the symbol is sent.
void TImpressoraElgin_i7Comum::printBarCode128(const std::string& pDados)
{
    // Bar height 60, module width 2.
    Verificar(Wrappers().DirectIO("\x1D\x68\x3C"));
    Verificar(Wrappers().DirectIO("\x1D\x77\x02"));
    Verificar(Wrappers().DirectIO(ComandoCodigo128(pDados)));
}
