/*
 * Decides whether a sale is pending, once in memory and once as SQL text, so both versions must
 * change together.
 */
#include "sale/uBLLVenda.h"

bool TBLLVenda::VendaPendente(int pSTCOD, const std::string& pSITREG)
{
    if (pSTCOD <= StatusVenda::Finalizada) return true;
    return pSTCOD == StatusVenda::Emitida && pSITREG == "P";
}

std::string TBLLVenda::CondicaoVendaPendente(const std::string& pAlias)
{
    // Alias "V" gives "V.STCOD"; an empty one leaves the columns unqualified.
    const std::string a = pAlias.empty() ? std::string() : pAlias + ".";
    // The outer parentheses keep the OR intact when joined to other conditions with AND.
    return "(" + a + "STCOD <= " + std::to_string(StatusVenda::Finalizada) + " OR (" + a +
           "STCOD = " + std::to_string(StatusVenda::Emitida) + " AND " + a + "SITREG = 'P'))";
}
