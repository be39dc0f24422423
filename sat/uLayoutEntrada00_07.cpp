#include "sat/uLayoutEntrada00_07.h"

#include "platform/uSysUtils.h"

double TLayoutEntrada00_07::AliquotaICMS00(const std::string& aliq) const
{
    // In the terminal's regional number format.
    return StrToFloat(aliq) / 100;
}
