#pragma once
// The lookup data module: back-office code tables copied into memory once at
// start-up, so that the tax calculation, the product lookups and the payment
// screens find codes, rates and flags without a query. Only the product cache
// changes during the run (one row re-read per lookup, a full reload on a miss).

#include "platform/db/uClientDataSet.h"
#include "platform/db/uComponent.h"
#include "platform/db/uDataSetProvider.h"
#include "platform/db/uSQLDataSet.h"

#include "persistence/uBaseData.h"
#include "persistence/uDBConnection.h"

#include <memory>
#include <string>
#include <vector>

class TCarteira;
class TProduto;

class TDMTBs : public TDataModule {
public:
    // conn: the back-office connection; nullptr takes the connection module's
    // one when the caches open.
    explicit TDMTBs(TDBConnection* conn = nullptr, TComponent* AOwner = nullptr);
    ~TDMTBs() override;

    // Opens the caches in order; the first that fails raises and the ones
    // after it stay closed.
    void DataModuleCreate();

    // A new product filled from the cache (its row re-read from the server
    // first); a code missing from the cache reloads it once and raises
    // "Produto código interno [<code>] não localizado!" when still missing.
    std::unique_ptr<TProduto> GetProduto(int procod);

    // A new wallet filled from the cached row of the code; left with its
    // initial values when the code is not cached (never raises).
    std::unique_ptr<TCarteira> GetCarteira(int carcod);

    // The wallet's name as the wallet table has it: the cached row, or the
    // back office's row of a wallet the cache leaves out (one not offered
    // at the point of sale, a debit wallet). Raises only when the back
    // office cannot be read or has no such wallet.
    std::string NomeCarteira(int carcod);

    // Writes every mapped property of the record whose column the current
    // row of the dataset holds (null columns leave the property as it is).
    static void PreencheDoRegistro(const TClientDataSet& cds, TBaseData& obj);

    // The caches, read directly by their users (positioned with Locate on
    // the key column named next to each).
    TClientDataSet* cdsTB005;   // I5_COD_CST
    TClientDataSet* cdsTB003;   // I3_COD_CST
    TClientDataSet* cdsNATOPE;  // NATCOD
    TClientDataSet* cdsCadCon;  // CONAPELIDO
    TClientDataSet* cdsCadPro;  // PROCOD
    TClientDataSet* cdsTB001;   // E8_CODIGO
    TClientDataSet* cdsCadUnd;  // UNDCOD
    TClientDataSet* cdsCadGru;  // GRUCOD
    TClientDataSet* cdsCadFab;  // FABCOD
    TClientDataSet* cdsCadCar;  // CARCOD
    TClientDataSet* cdsTB028;   // ZU_ID
    TClientDataSet* cdsTB030;   // FM_ID

    // Statement of the product cache (also used to re-read one row).
    static std::string SqlCadPro();

private:
    struct TCache {
        TSQLQuery* Query;
        TDataSetProvider* Provider;
        TClientDataSet* Cds;
        std::string Sql;
    };
    TClientDataSet* NovoCache(const std::string& sql);
    TDBConnection* Conexao() const;
    void Abrir(TCache& c);

    TDBConnection* FConn;
    std::vector<TCache> FCaches;
};

// The process-wide module (nullptr until created at start-up).
extern TDMTBs* DMTBs;

// A wallet's name from the wallet table: through the module's cache when the
// module is up, else from the back office of the connection module.
std::string NomeCarteiraCadastrada(int carcod);
