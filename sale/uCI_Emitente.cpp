/*
 * Copies the company's regime and state; a null company leaves the defaults.
 */
#include "sale/uCI_Emitente.h"

#include "sale/uModelCadEmp.h"

TCI_Emitente::TCI_Emitente(const TCadEmp* empresa)
{
    if (!empresa) return;
    CRT = empresa->E4_CRT;
    UF = empresa->EMPUF;
}
