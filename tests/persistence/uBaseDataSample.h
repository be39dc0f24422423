#pragma once
// Small mapped records for the tests of the descriptors, the record copies,
// the JSON form and the dataset copies: an order with items (a 1-N list), a
// related customer record, a stream, dates, Booleans and an enumeration.

#include "persistence/uBaseData.h"

#include <string>

enum TSituacaoPedido { spAberto, spFechado, spCancelado };

class TClienteAmostra : public TBaseData {
    DECLARE_MODEL(TClienteAmostra, TBaseData)
public:
    int CODCLIE = 0;
    std::string NOME;
};

class TItemAmostra : public TBaseData {
    DECLARE_MODEL(TItemAmostra, TBaseData)
public:
    int ITEM_ID = 0;
    int NPEDIDO = 0;
    std::string DESCRICAO;
    double QTDE = 0;
    double TOTAL = 0;  // computed by the database: read only
};

class TPedidoAmostra : public TBaseData {
    DECLARE_MODEL(TPedidoAmostra, TBaseData)
public:
    int NPEDIDO = 0;
    int NRCOMANDA = 0;
    int64_t PROTOCOLO = 0;
    std::string NOMCLIE;
    TDateTime DTPEDIDO = 0;
    TDateTime HRPEDIDO = 0;
    TDateTime DHENVIO = 0;
    double VALTOTAL = 0;
    double ValorDesconto = 0;  // column C2_DESCONTO
    double ALIQUOTA = 0;       // BCD with two decimals
    bool IMPRESSO = false;
    TSituacaoPedido SITUACAO = spAberto;
    std::string XML;  // text stream
    TModelList<TItemAmostra> Itens;
    std::unique_ptr<TClienteAmostra> Cliente = std::make_unique<TClienteAmostra>();
    std::string Rascunho;  // not persisted: no column

    // Derived, read only.
    int QtdItens() const { return Itens.Count(); }
};

// A record derived from another mapped record: its own properties come first.
class TPedidoEntregaAmostra : public TPedidoAmostra {
    DECLARE_MODEL(TPedidoEntregaAmostra, TPedidoAmostra)
public:
    std::string ENDERECO;
};

// The same with the parent left for the builder to find.
class TPedidoBalcaoAmostra : public TPedidoAmostra {
    DECLARE_MODEL(TPedidoBalcaoAmostra)
public:
    int BALCAO = 0;
};

// A record that can only be made with arguments: cannot be instantiated by
// the walkers.
class TSemConstrutorAmostra : public TBaseData {
    DECLARE_MODEL(TSemConstrutorAmostra, TBaseData)
public:
    explicit TSemConstrutorAmostra(int codigo) : CODIGO(codigo) {}
    int CODIGO;
};
