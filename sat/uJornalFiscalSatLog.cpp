#include "sat/uJornalFiscalSatLog.h"

#include <string>

#include "sat/uBLLSatLog.h"

bool TJornalFiscalSatLog::ExisteVendaTransmitida(int pNVenda, int pNCaixa)
{
    TBLLSatLog satLog(FConnectionLocalSat, FConnectionZIRADodu);
    std::string resposta;
    return satLog.ExisteVendaTransmitida(pNVenda, pNCaixa, resposta);
}
