#pragma once
// What the tax engine is asked to work out for one sale item: the product,
// quantity and money values of the item, and its IBS/CBS codes.

#include <string>

enum TOperacao { opVenda };

class TSolicitacaoImpostos {
public:
    TSolicitacaoImpostos();

    int ProCod = 0;
    double Vl_Unitario = 0;
    double QTD = 0;
    // The item's whole discount (its own plus its share of a sale discount).
    double Vl_Desconto = 0;
    double Vl_Acrescimo = 0;
    // Other expenses: they enter the ICMS base only.
    double vl_Despesas = 0;
    int CliCod = 0;
    TOperacao Operacao;
    std::string CST_IBSCBS;
    std::string CCLASSTRIB_IBSCBS;
};
