// This source is compiled on its own, not in a batch of its library: its file-scope helpers share their names with
// those of its neighbours.
#include "screens/orders/uItensDePedido.h"

#include "platform/uSysUtils.h"

#include "persistence/uDBCommand.h"
#include "persistence/uDBConnection.h"

#include "sale/uModelVendaItem.h"

#include <string>

namespace {

// ":P0, :P1, ..." with each number bound to its parameter.
std::string Marcadores(size_t n)
{
    // Three orders give ":P0, :P1, :P2". With n = 0 the text is empty and the query would read "in
    // ()", which is not valid SQL; that is why both callers return early on an empty list.
    std::string s;
    for (size_t i = 0; i < n; ++i) s += (i ? ", :P" : ":P") + std::to_string(i);
    return s;
}

void Vincular(ICommand& cmd, const std::vector<int>& pPedidos)
{
    // The numbering has to match Marcadores: position i of the list goes to parameter Pi.
    for (size_t i = 0; i < pPedidos.size(); ++i)
        cmd.Params().ParamByName("P" + std::to_string(i)).SetAsInteger(pPedidos[i]);
}

// These three turn a null column into 0, 0.0 or an empty string, so a sparse order line still
// becomes an item.
int Inteiro(const Variant& v) { return v.IsNull() ? 0 : v.AsInteger(); }
double Real(const Variant& v) { return v.IsNull() ? 0.0 : v.AsDouble(); }
std::string Texto(const Variant& v) { return v.IsNull() ? std::string() : v.AsString(); }

}  // namespace

std::unique_ptr<TModelList<TVendaItem>> ItensDosPedidos(TDBConnection* pRetaguarda, const std::vector<int>& pPedidos)
{
    auto itens = std::make_unique<TModelList<TVendaItem>>();
    if (pPedidos.empty()) return itens;
    ICommandPtr cmd = pRetaguarda->CreateCommand();
    // The rows follow the order number, not the sequence of pPedidos: for {30, 12} the lines of
    // order 12 come first.
    cmd->SetCommandText("select pnum, pref, ppro, pdesc, pqtd, punid, puni, ptot from pedpro where pnum in (" +
                        Marcadores(pPedidos.size()) + ") order by pnum, pseq");
    Vincular(*cmd, pPedidos);
    const TDataPacket rows = cmd->ExecuteReader();
    // Column positions are looked up once, ahead of the loop, instead of by name for each row.
    const int cPnum = rows.ColumnIndex("PNUM"), cPref = rows.ColumnIndex("PREF"), cPpro = rows.ColumnIndex("PPRO"),
              cPdesc = rows.ColumnIndex("PDESC"), cPqtd = rows.ColumnIndex("PQTD"), cPunid = rows.ColumnIndex("PUNID"),
              cPuni = rows.ColumnIndex("PUNI"), cPtot = rows.ColumnIndex("PTOT");
    for (const auto& r : rows.Rows) {
        TVendaItem* item = itens->Add();
        item->PedNum = Inteiro(r[size_t(cPnum)]);
        item->CODPROD = Inteiro(r[size_t(cPpro)]);
        item->C3_PROREF = Texto(r[size_t(cPref)]);
        item->DESCR = Texto(r[size_t(cPdesc)]);
        item->UNVENDA = Texto(r[size_t(cPunid)]);
        item->VALORUNI = Real(r[size_t(cPuni)]);
        item->TOTALITEM = Real(r[size_t(cPtot)]);
        item->QTDE = Real(r[size_t(cPqtd)]);
    }
    return itens;
}

int ClienteDosPedidos(TDBConnection* pRetaguarda, const std::vector<int>& pPedidos)
{
    if (pPedidos.empty()) return 0;
    ICommandPtr cmd = pRetaguarda->CreateCommand();
    // Because of "distinct", three orders of customer 7 give one row, while orders of customers 7
    // and 9 give two and are refused. A null clicod is a row of its own, so mixing it with
    // customer 7 is refused as well; alone it yields 0.
    cmd->SetCommandText("select distinct clicod from pedres where pednum in (" + Marcadores(pPedidos.size()) + ")");
    Vincular(*cmd, pPedidos);
    const TDataPacket rows = cmd->ExecuteReader();
    if (rows.Rows.size() > 1) throw Exception("Pedidos de clientes diferentes");
    return rows.Rows.empty() ? 0 : Inteiro(rows.Rows[0][0]);
}
