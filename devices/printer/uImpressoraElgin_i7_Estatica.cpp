#include "uImpressoraElgin_i7_Estatica.h"

#include "PrinterLib.h"

TImpressoraElgin_i7_Estatica::TImpressoraElgin_i7_Estatica() : TImpressoraElgin_i7Comum("PrinterLib")
{
    SetWrappers(PrinterLib::Wrappers());
}
