#pragma once
// The Elgin i7 library as the static twin reaches it: bound once and kept
// until the process ends, like a library imported when the program loads,
// but opened by its configured path when the driver is first created, so
// that the program starts without it.

#include "devices/printer/uElgin_HprtPrinter.h"

namespace PrinterLib {

// The wrappers over the library set for "TImpressoraElgin_i7_Estatica"
// (or the default file); raises "DLL HprtPrinter.dll não localizada" or
// the missing function's error.
TElgin_HprtPrinter& Wrappers();

constexpr const char* Classe = "TImpressoraElgin_i7_Estatica";

}  // namespace PrinterLib
