#pragma once
// A fiscal file of a sale kept in the database (local VEND_ARQUIVOS and the
// monthly archive databases): the CF-e or NFC-e XML, its PDF, the same two of
// the cancellation, or a file the operator added by hand.

#include "platform/uDateUtils.h"

#include "persistence/uBaseData.h"

#include <string>

// Kind of file; stored in TIPCOD as 1 to 5 in this order.
enum TTipoArquivo { XML_Cfe_Normal, PDF_CFe_Normal, XML_CFe_Cancelado, PDF_CFe_Cancelado, AdicionadoManual };

// TIPCOD of a kind.
int TipoArquivoToTIPCOD(TTipoArquivo ATipo);

class TModelVendaArquivo : public TBaseData {
    DECLARE_MODEL(TModelVendaArquivo, TBaseData)
public:
    int ID = 0;
    int TIPCOD = 0;
    TDateTime DATA = 0;
    TDateTime HORA = 0;
    // The file's bytes.
    std::string ARQUIVO;
    int NVENDA = 0;
    int NCAIXA = 0;
    std::string FILENAME;
};
