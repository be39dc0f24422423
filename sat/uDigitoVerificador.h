#pragma once
// The access key's check digit of an identification group (sale or
// cancellation) as the XML writer and reader see it: a text, empty when the
// document carries no digit. 0 is a valid digit, so the writer's "zero is
// empty" rule, right for amounts, cannot apply to it.

#include "platform/uSysUtils.h"
#include "platform/uVariant.h"

#include <string>

namespace DigitoVerificador {

template <class TIdentificacao>
Variant Texto(const TIdentificacao& ide)
{
    return Variant(ide.cDVInformado ? std::to_string(ide.cDV) : std::string());
}

template <class TIdentificacao>
void Ler(TIdentificacao& ide, const Variant& valor)
{
    const std::string texto = valor.IsNull() ? std::string() : Trim(valor.AsString());
    if (texto.empty()) {
        ide.cDV = 0;
        ide.cDVInformado = false;
    } else {
        ide.SetcDV(StrToInt(texto));
    }
}

}  // namespace DigitoVerificador
