#pragma once
// Business class of the product: finds products by barcode or package
// barcode in the back office, loads them from the lookup cache completed with
// the values derived from the cached tables, and prices them by quantity.
// Nothing here writes.

#include "persistence/uBLL.h"

#include "sale/uModelProduto.h"

#include <memory>
#include <string>

class TBLLProduto : public TBaseBLL {
public:
    // usuario: USUOPID of the operator logged in.
    TBLLProduto(TDBConnection* pConnecitonLocalSat, TDBConnection* pConnecitonZIRADodu,
                const std::string& usuario = "");

    // The product from the cache, completed; raises
    // "Produto código interno [<code>] não localizado!" for an unknown code.
    std::unique_ptr<TBaseData> Load(int64_t AKeyID) override;
    std::unique_ptr<TProduto> LoadProduto(int64_t AKeyID);

    // nullptr when silencity and no product has the barcode; otherwise a
    // missing barcode raises "Código de Barras <code> não Localizado".
    std::unique_ptr<TProduto> BuscarPorCodigoDeBarras(const std::string& pCodigoDeBarras, bool silencity);
    // A missing package barcode always raises.
    std::unique_ptr<TProduto> BuscarPorCodigoDeBarrasDaEmbalagem(const std::string& pCodigoDeBarras);

    // Price of the largest quantity tier qtd reaches; 0 when none.
    double PrecoPromocional(int procod, double qtd);

    void PreencheAliq_Lei_12741(TProduto& produto);
    void PreencheCamposAmais(TProduto& produto);

    TDBConnection* ConnectionLocalSat() const { return FConnLocal; }
    TDBConnection* ConnectionZIRADodu() const { return FConnZira; }

private:
    std::unique_ptr<TProduto> BuscarCodigo(const std::string& sql, const std::string& param, const std::string& codigo,
                                           bool silencity);

    TDBConnection* FConnLocal;
    TDBConnection* FConnZira;
};
