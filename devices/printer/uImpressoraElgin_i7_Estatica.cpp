/*
 * Hands the shared driver code the process-wide wrappers that PrinterLib keeps bound.
 */
#include "devices/printer/uImpressoraElgin_i7_Estatica.h"

#include "devices/printer/PrinterLib.h"

TImpressoraElgin_i7_Estatica::TImpressoraElgin_i7_Estatica() : TImpressoraElgin_i7Comum("PrinterLib")
{
    SetWrappers(PrinterLib::Wrappers());
}
