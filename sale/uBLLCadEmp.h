#pragma once
// Loads the issuing company from the back office with its city and the
// internal ICMS rate of its state.

#include "persistence/uBLL.h"

#include "sale/uModelCadEmp.h"

#include <memory>
#include <string>

class TBLLCadEmp : public TBaseBLL {
public:
    // Works for the logged operator (usuarioLogado), empty before a login.
    TBLLCadEmp(TDBConnection* AConnLocal, TDBConnection* AConnRetaguarda);

    // The company of the first CADEMP row; raises "Tabela CADEMP Vazia".
    std::unique_ptr<TCadEmp> GetCadEmp();
    std::unique_ptr<TBaseData> Load(int64_t AKeyID) override;

private:
    TDBConnection* FConnLocal;
};
