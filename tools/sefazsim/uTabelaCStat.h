#pragma once
// The status codes of the tax authorities' web services and their texts,
// built into the simulator (made by tools/tabelacstat).

#include <cstddef>

struct TMotivoCStat {
    int CStat;
    const char* Motivo;
};

extern const TMotivoCStat kTabelaCStat[];
extern const std::size_t kTamanhoTabelaCStat;
