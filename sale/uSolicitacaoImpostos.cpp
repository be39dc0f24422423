#include "sale/uSolicitacaoImpostos.h"

// Every request the point of sale makes is a sale.
TSolicitacaoImpostos::TSolicitacaoImpostos() : Operacao(opVenda) {}
