#pragma once
// Mapped records of the SQL factory, validation and business-object tests:
// an order with items (1-N list), a related customer saved by its key
// column, a read-only column, a blob and the empty-value rules, plus the DDL
// of their tables.

#include "persistence/uBaseData.h"
#include "persistence/uDBConnection.h"

#include <string>

class TFtCliente : public TBaseData {
    DECLARE_MODEL(TFtCliente, TBaseData)
public:
    int CLI_ID = 0;
    std::string NOME;
    std::string CIDADE;
    bool ATIVO = false;
};

class TFtItem : public TBaseData {
    DECLARE_MODEL(TFtItem, TBaseData)
public:
    int ITEM_ID = 0;
    std::string DESCR;
    double QTD = 0;
};

class TFtEntrega : public TBaseData {
    DECLARE_MODEL(TFtEntrega, TBaseData)
public:
    int ENT_ID = 0;
    std::string ENDERECO;
};

class TFtPedido : public TBaseData {
    DECLARE_MODEL(TFtPedido, TBaseData)
public:
    int PED_ID = 0;
    int NUMERO = 0;         // Null_IF_Zero
    int QUANT = 0;          // zero is stored as zero
    std::string NOME;       // Null_IF_Zero
    TDateTime DATA = 0;     // ftDate, Null_IF_Zero
    TDateTime HORA = 0;     // ftTime, Null_IF_Zero: written as it is
    TDateTime EMISSAO = 0;  // ftDateTime, Null_IF_Zero
    double TOTAL = 0;
    bool PAGO = false;
    std::string CRIADO_POR;               // read only: the database's default stays
    double DOBRO = 0;                     // computed by the database, read only
    std::string OBS;                      // blob
    std::unique_ptr<TFtCliente> Cliente;  // saved by its key column CLI_ID
    TModelList<TFtItem> Itens;
    std::unique_ptr<TFtEntrega> Entrega;  // one row of FT_ENTREGA linked by PED_ID
};

// Creates the tables above on the connection.
void CreateFactoryTables(TDBConnection& conn);
// Rows of a query (first column) as text, "<null>" for nulls.
std::vector<std::string> Column(TDBConnection& conn, const std::string& sql);
std::string Scalar(TDBConnection& conn, const std::string& sql);
