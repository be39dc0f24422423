#pragma once
// Observation of the tax authority on a cancellation.

#include "persistence/uBaseData.h"

#include <memory>
#include <string>

class TObsFiscoCanc : public TBaseData {
    DECLARE_MODEL(TObsFiscoCanc, TBaseData)
public:
    std::string xCampo;
    std::string xTexto;

    void SetxCampo(const std::string& Value) { xCampo = Value; }
    void SetxTexto(const std::string& Value) { xTexto = Value; }
};
