#pragma once
// Card transactions of the local database for the card-payment layer.

#include "persistence/uBLL.h"

#include "sale/uModelVenTef.h"

#include <memory>

class TBLLVenTEf : public TBaseBLL {
public:
    TBLLVenTEf(TDBConnection* AConnLocal, TDBConnection* AConnRetaguarda);

    // The first card transaction of the payment, nullptr when it has none.
    std::unique_ptr<TVenTef> LoadFromVenTp_Id(int AVenTp_Id);
    // Every transaction not yet settled with the card program.
    TModelList<TVenTef> PagamentosPendentes();

private:
    TDBConnection* FConnLocal;
    TDBConnection* FConnRetaguarda;
};
