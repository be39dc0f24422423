#pragma once
// The CF-e cancellation document as a tree of small objects: written as the
// cancellation request sent to the device, read back from the cancellation
// CF-e the device returns.

#include "persistence/uBaseData.h"

#include "sat/uInfCFeCanc.h"

#include <memory>
#include <string>

class TCFeCanc : public TBaseData {
    DECLARE_MODEL(TCFeCanc, TBaseData)
public:
    std::unique_ptr<TinfCFeCanc> infCFe = std::make_unique<TinfCFeCanc>();
    // The document's text as the device returned it or as it was stored
    // (8-bit text); never written by the serializer.
    std::string xml;

    void SetinfCFe(std::unique_ptr<TinfCFeCanc> Value) { infCFe = std::move(Value); }
    void Setxml(const std::string& Value) { xml = Value; }
};
