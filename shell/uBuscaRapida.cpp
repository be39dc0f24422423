/*
 * Builds a SELECT from the configured table, columns and filter, runs it on the assigned dataset
 * and keeps the key and description found. Both lookups go through BuscaChave, which leaves the
 * values of the row, or Null when there is none. The dataset may be shared with other searches, so
 * each statement closes it before setting its text and again after reading.
 */
#include "shell/uBuscaRapida.h"

#include "platform/db/uClientDataSet.h"
#include "platform/uSysUtils.h"

void TBuscaRapida::SetColunas(std::vector<TColunaBusca> colunas)
{
    FColunas = std::move(colunas);
    // FVisiveis is derived from FColunas and must be rebuilt with it; changes go through here for
    // that reason.
    FVisiveis.clear();
    for (const TColunaBusca& c : FColunas)
        if (c.Visivel) FVisiveis.push_back(c);
}

void TBuscaRapida::SetColunaVisivel(int index, bool visivel)
{
    std::vector<TColunaBusca> c = FColunas;
    // at() raises on an index out of range, a negative one included, before anything is changed.
    c.at(size_t(index)).Visivel = visivel;
    SetColunas(std::move(c));
}

TClientDataSet& TBuscaRapida::DataSet() const
{
    if (!FClientDataSet) throw Exception("Configure a propriedade ClientDataSet de " + Name());
    return *FClientDataSet;
}

bool TBuscaRapida::BuscaChave(const Variant& valor)
{
    TClientDataSet& ds = DataSet();
    std::string sql = "SELECT A." + FCampoChave;
    // When key and description are the same column it is selected once.
    if (!SameText(FCampoChave, FCampoLista)) sql += ",  A." + FCampoLista;
    sql += " FROM " + FNomeTabela + " A WHERE A." + FCampoChave + " = :VALOR " + FFiltroDefault + "  Order by " +
           FCampoLista;
    ds.Close();
    ds.SetCommandText(sql);
    ds.Params().ParamByName("VALOR").SetValue(valor);
    bool achou = false;
    try {
        ds.Open();
        achou = !ds.IsEmpty();
        if (achou) {
            FValorChave = ds.FieldByName(FCampoChave).Value();
            FValorLista = ds.FieldByName(FCampoLista).Value();
        } else {
            Limpar();
        }
    } catch (...) {
        // Closed on failure too, then the error goes on to the caller; the values found earlier
        // stay.
        ds.Close();
        throw;
    }
    ds.Close();
    return achou;
}

bool TBuscaRapida::ExisteValorChave(const std::string& pValor)
{
    if (pValor.empty()) {
        Limpar();
        return false;
    }
    return BuscaChave(Variant(pValor));
}

Variant TBuscaRapida::ExisteValorLista(const Variant& pValor)
{
    if (pValor.IsNull() || (pValor.kind() == Variant::vkString && pValor.AsString().empty())) {
        Limpar();
        return Variant();
    }
    // The result can be ignored: a miss clears FValorLista, so Null is returned.
    BuscaChave(pValor);
    return FValorLista;
}

int TBuscaRapida::QuantasOpcoesExistem()
{
    TClientDataSet& ds = DataSet();
    ds.Close();
    // "WHERE 1=1" gives the filter, which begins with AND, a condition to follow.
    ds.SetCommandText("Select Count(1) as QTD FROM " + FNomeTabela + " A WHERE 1=1 " + " " + FFiltroDefault);
    ds.Open();
    int qtd = ds.FieldByName("QTD").AsInteger();
    ds.Close();
    return qtd;
}

Variant TBuscaRapida::ValorChavePrimeiraOpcao()
{
    TClientDataSet& ds = DataSet();
    ds.Close();
    // No order is asked for, so which row comes first is up to the server.
    ds.SetCommandText("Select First 1 " + FCampoChave + " FROM " + FNomeTabela + " A WHERE 1=1 " + " " +
                      FFiltroDefault);
    ds.Open();
    Variant v = ds.IsEmpty() ? Variant() : ds.FieldByName(FCampoChave).Value();
    ds.Close();
    return v;
}

void TBuscaRapida::Limpar()
{
    FValorChave = Variant();
    FValorLista = Variant();
}

bool TBuscaRapida::showFormBusca() { return AbrirDialogoBuscaRapida(*this); }
