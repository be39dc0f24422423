/*
 * Binds ten entries of the library when built and forwards each call to one of them, passing the
 * handle kept in printer. PrinterCreator has to succeed first, since it fills that handle, and
 * PortOpen comes next. Answers go back as the library's own numbers, except in SetCharacterSet,
 * and judging them is left to the caller.
 */
#include "devices/printer/uElgin_HprtPrinter.h"

namespace {

// The library's wide texts: model names, the port and symbol data are ASCII.
std::wstring Largo(const std::string& s) { return std::wstring(s.begin(), s.end()); }

}  // namespace

TElgin_HprtPrinter::TElgin_HprtPrinter(const TBibliotecaImpressora& dll)
{
    dll.Ligar(FPrtPrinterCreatorW, "PrtPrinterCreatorW");
    dll.Ligar(FPrtPortOpenW, "PrtPortOpenW");
    dll.Ligar(FPrtPortClose, "PrtPortClose");
    dll.Ligar(FPrtPrinterInitialize, "PrtPrinterInitialize");
    dll.Ligar(FPrtPrintTextSA, "PrtPrintTextSA");
    dll.Ligar(FPrtPrintSymbolW, "PrtPrintSymbolW");
    dll.Ligar(FPrtDirectIO, "PrtDirectIO");
    dll.Ligar(FPrtSetTextBold, "PrtSetTextBold");
    dll.Ligar(FPrtSetTextFont, "PrtSetTextFont");
    dll.Ligar(FPrtSetCharacterSet, "PrtSetCharacterSet");
}

bool TElgin_HprtPrinter::PrinterCreator(const std::string& model)
{
    // Cleared first, so that a creation that writes no handle leaves null, which PortOpen turns
    // into -6, rather than the handle of an earlier printer.
    printer = nullptr;
    errorNo = FPrtPrinterCreatorW(&printer, Largo(model).c_str());
    return errorNo == 0;
}

int TElgin_HprtPrinter::PortOpen(const std::string&)
{
    if (!printer) return -6;
    return FPrtPortOpenW(printer, L"USB");
}

int TElgin_HprtPrinter::PortClose() { return FPrtPortClose(printer); }

int TElgin_HprtPrinter::PrinterInitialize() { return FPrtPrinterInitialize(printer); }

int TElgin_HprtPrinter::PrintText(const std::string& data) { return FPrtPrintTextSA(printer, data.c_str()); }

int TElgin_HprtPrinter::PrintSymbol(int symbolType, int width, int alignment, const std::string& symbolData)
{
    // The fixed 48 fills errLevel and the fixed 0 fills height; the caller chooses only the type,
    // the width and the alignment.
    return FPrtPrintSymbolW(printer, symbolType, Largo(symbolData).c_str(), 48, width, 0, alignment);
}

int TElgin_HprtPrinter::DirectIO(const std::string& writeData)
{
    // The length travels with the data, so zero bytes inside a command reach the printer. The null
    // buffer and zero size ask for nothing back.
    return FPrtDirectIO(printer, reinterpret_cast<const unsigned char*>(writeData.data()),
                        static_cast<unsigned int>(writeData.size()), nullptr, 0, nullptr);
}

int TElgin_HprtPrinter::SetTextBold(int bold) { return FPrtSetTextBold(printer, bold); }

int TElgin_HprtPrinter::SetTextFont(int font) { return FPrtSetTextFont(printer, font); }

int TElgin_HprtPrinter::SetCharacterSet(int characterSet)
{
    FPrtSetCharacterSet(printer, characterSet);
    return 0;
}

// The explicit length 5 is needed because the third byte is zero: built from the literal alone,
// the string would end after two bytes. The last two are 0x14 = 20 and 0xC8 = 200.
int TElgin_HprtPrinter::abrirGaveta() { return DirectIO(std::string("\x1B\x70\x00\x14\xC8", 5)); }
