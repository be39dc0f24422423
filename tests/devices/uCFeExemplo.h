#pragma once
// The CF-e documents the layout tests print.

#include "sat/uCFe.h"
#include "sat/uCFeCanc.h"

#include <memory>

// The key of the sample sale and of its cancellation (44 digits).
inline const char* const kChaveVenda = "35160861099008000141599000040190034121234567";
inline const char* const kChaveCancelamento = "35160861099008000141599000040190034136543212";

// A two-item CF-e sale: consumer CPF, two payments with change, three lines
// of notes, no delivery.
std::unique_ptr<TCFe> CFeExemplo();
// The cancellation of that sale, with the consumer's CPF.
std::unique_ptr<TCFeCanc> CFeCancExemplo();
