/*
 * Answers through a TBLLSatLog created for each call; the response text it requires is discarded.
 */
#include "sat/uJornalFiscalSatLog.h"

#include "sat/uBLLSatLog.h"

#include <string>

bool TJornalFiscalSatLog::ExisteVendaTransmitida(int pNVenda, int pNCaixa)
{
    TBLLSatLog satLog(FConnectionLocalSat, FConnectionZIRADodu);
    std::string resposta;
    return satLog.ExisteVendaTransmitida(pNVenda, pNCaixa, resposta);
}
