#pragma once
// The NFC-e send log (local VEND_NFCE): one row per send of a sale's NFC-e,
// written by the NFC-e issuer.

#include "persistence/uBaseData.h"

#include <string>

class TVendaNfce : public TBaseData {
    DECLARE_MODEL(TVendaNfce, TBaseData)
public:
    int ID = 0;
    int NVENDA = 0;
    int NCAIXA = 0;
    // "ENVIO" for a send.
    std::string EVENTO;
    int LOTE = 0;
    int NUMERO = 0;
    int SERIE = 0;
    // "SUCESSO", "ERRO" or "CONTINGENCIA".
    std::string STATUS;
    // The error text of a failed send.
    std::string MENSAGEM;
};
