/*
 * Turns a product code or a barcode into a completed TProduto. A barcode search asks the back
 * office for PROCOD alone; the product itself then comes from the lookup tables in DMTBs, which
 * must exist before a product is loaded. Tax rates, block flags and decimal places are added from
 * the same cached tables. Promotional prices are queried from the back office on each call.
 */
#include "sale/uBLLProduto.h"

#include "platform/uSysUtils.h"

#include "persistence/uDBCommand.h"

#include "sale/uDMTBs.h"

#include <algorithm>
#include <utility>
#include <vector>

TBLLProduto::TBLLProduto(TDBConnection* pConnecitonLocalSat, TDBConnection* pConnecitonZIRADodu,
                         const std::string& usuario)
    : TBaseBLL(&TProduto::ClassInfo(), pConnecitonZIRADodu, usuario),
      FConnLocal(pConnecitonLocalSat),
      FConnZira(pConnecitonZIRADodu)
{
}

std::unique_ptr<TProduto> TBLLProduto::LoadProduto(int64_t AKeyID)
{
    if (!DMTBs) throw Exception("Tabelas auxiliares não foram carregadas");
    std::unique_ptr<TProduto> produto = DMTBs->GetProduto(int(AKeyID));
    PreencheAliq_Lei_12741(*produto);
    PreencheCamposAmais(*produto);
    return produto;
}

std::unique_ptr<TBaseData> TBLLProduto::Load(int64_t AKeyID) { return LoadProduto(AKeyID); }

void TBLLProduto::PreencheAliq_Lei_12741(TProduto& produto)
{
    // Origins 0, 3, 4 and 5 read the E8_ALIQNAC column; any other value, an empty one included,
    // reads E8_ALIQIMP.
    const std::string& o = produto.B8_J3_COD_ORIGEM;
    bool nacional = o == "0" || o == "3" || o == "4" || o == "5";
    const char* coluna = nacional ? "E8_ALIQNAC" : "E8_ALIQIMP";

    // Zeroed before the lookup, so a product without a matching NCM ends with zero rates and not
    // with those of an earlier fill.
    produto.AliqLei12741 = 0;
    produto.AliqLei12741_Estadual = 0;
    produto.AliqLei12741_Municipal = 0;
    produto.AliqLei12741_Federal = 0;

    // The rate table keys the NCM by its digits; products may store it with dots.
    std::string ncm;
    // For example, "8471.30.12" is looked up as "84713012".
    for (char c : produto.PROCLASS)
        if (c >= '0' && c <= '9') ncm += c;
    TClientDataSet* t = DMTBs ? DMTBs->cdsTB001 : nullptr;
    if (ncm.empty() || !t || !t->Active() || !t->Locate("E8_CODIGO", Variant(ncm))) return;

    produto.AliqLei12741 = t->FieldByName(coluna).AsFloat();
    // The rate chosen by origin fills both the general and the federal field; the state and
    // municipal rates are kept apart and are not added to the general one.
    produto.AliqLei12741_Federal = produto.AliqLei12741;
    produto.AliqLei12741_Estadual = t->FieldByName("E8_ESTADUAL").AsFloat();
    produto.AliqLei12741_Municipal = t->FieldByName("E8_MUNICIPAL").AsFloat();
}

void TBLLProduto::PreencheCamposAmais(TProduto& produto)
{
    // These defaults stand when a table is closed or has no matching row: not blocked, and no
    // decimal places. With Casadec 0, TBLLVenda::AdicionaItem accepts whole quantities only.
    produto.GrupoBloqueado = false;
    produto.FabricanteBloqueado = false;
    produto.Casadec = 0;
    if (!DMTBs) return;

    TClientDataSet* gru = DMTBs->cdsCadGru;
    if (gru->Active() && gru->Locate("GRUCOD", Variant(produto.PROGRU)))
        produto.GrupoBloqueado = Trim(gru->FieldByName("NOTVENDA").AsString()) == "S";

    TClientDataSet* fab = DMTBs->cdsCadFab;
    if (fab->Active() && fab->Locate("FABCOD", Variant(produto.PROFAB)))
        produto.FabricanteBloqueado = Trim(fab->FieldByName("BLOQVEN").AsString()) == "S";

    TClientDataSet* und = DMTBs->cdsCadUnd;
    if (!produto.ProUni.empty() && und->Active() && und->Locate("UNDCOD", Variant(produto.ProUni)))
        produto.Casadec = und->FieldByName("CASADEC").AsInteger();
}

std::unique_ptr<TProduto> TBLLProduto::BuscarCodigo(const std::string& sql, const std::string& param,
                                                    const std::string& codigo, bool silencity)
{
    ICommandPtr cmd = FConnZira->CreateCommand();
    cmd->SetCommandText(sql);
    cmd->Params().ParamByName(param).SetAsString(codigo);
    TDataPacket rows = cmd->ExecuteReader();
    if (!rows.Rows.empty()) {
        // If several products share the code, the first row returned wins. A result without a
        // column named PROCOD falls back to its first column.
        int col = rows.ColumnIndex("PROCOD");
        return LoadProduto(rows.Rows[0][size_t(col < 0 ? 0 : col)].AsInt64());
    }
    if (silencity) return nullptr;
    throw Exception("Código de Barras " + codigo + " não Localizado");
}

std::unique_ptr<TProduto> TBLLProduto::BuscarPorCodigoDeBarras(const std::string& pCodigoDeBarras, bool silencity)
{
    // No product barcode is longer than its column (13): a longer code,
    // such as a pack's DUN-14, is simply not a product barcode, and the
    // search must not fail on it before the pack barcode is tried.
    if (pCodigoDeBarras.size() > 13) {
        if (silencity) return nullptr;
        throw Exception("Código de Barras " + pCodigoDeBarras + " não Localizado");
    }
    return BuscarCodigo("Select ProCod From CadPro Where ProOri = :PROORI", "PROORI", pCodigoDeBarras, silencity);
}

std::unique_ptr<TProduto> TBLLProduto::BuscarPorCodigoDeBarrasDaEmbalagem(const std::string& pCodigoDeBarras)
{
    // Nor is a code longer than the pack barcode's column (14) one: it is
    // not found, rather than failing on the column's size.
    if (pCodigoDeBarras.size() > 14) throw Exception("Código de Barras " + pCodigoDeBarras + " não Localizado");
    return BuscarCodigo("Select ProCod From CadPro Where ProOriEmb = :PROORIEMB", "PROORIEMB", pCodigoDeBarras, false);
}

double TBLLProduto::PrecoPromocional(int procod, double qtd)
{
    ICommandPtr cmd = FConnZira->CreateCommand();
    cmd->SetCommandText("Select CJ_PRECO, CJ_QUANTIDADE From PRECO_PROMOCIONAL where CJ_PROCOD = :CJ_PROCOD");
    cmd->Params().ParamByName("CJ_PROCOD").SetAsInteger(procod);
    TDataPacket rows = cmd->ExecuteReader();
    int cPreco = rows.ColumnIndex("CJ_PRECO");
    int cQtd = rows.ColumnIndex("CJ_QUANTIDADE");
    std::vector<std::pair<double, double>> faixas;  // quantity, price
    for (const auto& r : rows.Rows) faixas.emplace_back(r[size_t(cQtd)].AsDouble(), r[size_t(cPreco)].AsDouble());
    // Ascending order lets the loop below overwrite the price until the last tier reached. With
    // tiers 1 at 10.00, 10 at 9.00 and 50 at 8.00, a quantity of 12 gives 9.00 and 0.5 gives 0.
    // For tiers of equal quantity the later row of the query wins.
    std::stable_sort(faixas.begin(), faixas.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    double preco = 0;
    for (const auto& [quantidade, valor] : faixas)
        if (quantidade <= qtd) preco = valor;
    return preco;
}
