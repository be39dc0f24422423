/*
 * Holds the installed journal in one function-local static, which starts empty and is shared by
 * both accessors.
 */
#include "sale/uIJornalFiscal.h"

namespace {
std::shared_ptr<IJornalFiscal>& Instalado()
{
    static std::shared_ptr<IJornalFiscal> jornal;
    return jornal;
}
}  // namespace

IJornalFiscal* JornalFiscal() { return Instalado().get(); }

void SetJornalFiscal(std::shared_ptr<IJornalFiscal> pJornal) { Instalado() = std::move(pJornal); }
