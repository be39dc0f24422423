#pragma once
// What the order screens read from the back office: the lines of one or
// more orders as sale items, and the one customer of several orders. Every
// number travels as a bound parameter.

#include "persistence/uBaseData.h"

#include <memory>
#include <vector>

class TDBConnection;
class TVendaItem;

// The lines of the orders, by order number then line, as items: product,
// reference, description, unit, unit price, total and quantity of the line,
// and the order number. Empty when the orders have no lines.
std::unique_ptr<TModelList<TVendaItem>> ItensDosPedidos(TDBConnection* pRetaguarda, const std::vector<int>& pPedidos);

// The customer of the orders; "Pedidos de clientes diferentes" when they
// belong to more than one. 0 when none of the numbers is an order.
int ClienteDosPedidos(TDBConnection* pRetaguarda, const std::vector<int>& pPedidos);
