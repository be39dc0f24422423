#pragma once
// The wrappers over the Elgin i7's printer library "HprtPrinter.dll" (here
// "HprtPrinter.so"): one printer object created by the library, the port
// (always the USB one), text, symbols and raw printer commands. The library
// takes wide texts for its model, port and symbol data, and single-byte text
// for what it prints.

#include "devices/printer/uBibliotecaImpressora.h"

#include <string>

class TElgin_HprtPrinter {
public:
    // Binds the library's functions; raises "Erro ao carregar função <nome>
    // da DLL HprtPrinter.dll" for one it lacks.
    explicit TElgin_HprtPrinter(const TBibliotecaImpressora& dll);
    TElgin_HprtPrinter(const TElgin_HprtPrinter&) = delete;
    TElgin_HprtPrinter& operator=(const TElgin_HprtPrinter&) = delete;

    // A new printer object of the model; true when the library made it.
    bool PrinterCreator(const std::string& model);
    // -6 without a printer object; otherwise the library's answer to opening
    // the USB port, whatever portSetting names.
    int PortOpen(const std::string& portSetting);
    int PortClose();
    int PrinterInitialize();
    int PrintText(const std::string& data);
    int PrintSymbol(int symbolType, int width, int alignment, const std::string& symbolData);
    int DirectIO(const std::string& writeData);
    int SetTextBold(int bold);
    // Font A is 0, font B is 1.
    int SetTextFont(int font);
    // 0, whatever the library answers.
    int SetCharacterSet(int characterSet);
    // ESC "p": pin 0, 20 on, 200 off.
    int abrirGaveta();

    void* printer = nullptr;
    int errorNo = 0;

    static constexpr const char* NomeDll = "HprtPrinter.dll";
    static constexpr const char* ArquivoPadrao = "HprtPrinter.so";
    static constexpr const char* NaoLocalizada = "DLL HprtPrinter.dll não localizada";

private:
    using TPrinterCreator = int (*)(void** printer, const wchar_t* model);
    using TPortOpen = int (*)(void* printer, const wchar_t* portSetting);
    using TComImpressora = int (*)(void* printer);
    using TPrintText = int (*)(void* printer, const char* data);
    using TPrintSymbol = int (*)(void* printer, int symbolType, const wchar_t* symbolData, int errLevel, int width,
                                 int height, int alignment);
    using TDirectIO = int (*)(void* printer, const unsigned char* writeData, unsigned int writeNum,
                              unsigned char* readData, unsigned int readNum, unsigned int* readedNum);
    using TComValor = int (*)(void* printer, int valor);

    TPrinterCreator FPrtPrinterCreatorW = nullptr;
    TPortOpen FPrtPortOpenW = nullptr;
    TComImpressora FPrtPortClose = nullptr;
    TComImpressora FPrtPrinterInitialize = nullptr;
    TPrintText FPrtPrintTextSA = nullptr;
    TPrintSymbol FPrtPrintSymbolW = nullptr;
    TDirectIO FPrtDirectIO = nullptr;
    TComValor FPrtSetTextBold = nullptr;
    TComValor FPrtSetTextFont = nullptr;
    TComValor FPrtSetCharacterSet = nullptr;
};
