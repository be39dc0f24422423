/*
 * Derives two mapping answers from stored fields; negative decimals count as none, giving the mask
 * "0.".
 */
#include "persistence/uAtributos.h"

#include "platform/uSysUtils.h"

std::string TableName::Name() const { return UpperCase(FName); }

std::string DBFieldInfo::getFormat() const
{
    if (FFieldType != ftFMTBcd) return "";
    return "0." + std::string(size_t(FDecimalPlaces > 0 ? FDecimalPlaces : 0), '0');
}
