#pragma once
// The search data module: the quick searches the screens let the operator
// run over back-office tables, all sharing one in-memory dataset, and the
// price table the product search shows.

#include "platform/db/uClientDataSet.h"
#include "platform/db/uComponent.h"
#include "platform/db/uDataSetProvider.h"
#include "platform/db/uSQLDataSet.h"

#include "persistence/uDBConnection.h"

#include "shell/uBuscaRapida.h"

class TDMPesquisas : public TDataModule {
public:
    // conn: the back-office connection; nullptr takes the connection module's
    // one when a search opens.
    explicit TDMPesquisas(TDBConnection* conn = nullptr, TComponent* AOwner = nullptr);
    ~TDMPesquisas() override;

    // Shows price table 1 in the product search.
    void DataModuleCreate();

    // Only the column "PROTAB" + Value among the price columns stays visible
    // (none for a number outside 1..12); the other columns are left as they are.
    void SetProTab(int Value);
    int ProTab() const { return FProTab; }
    // The connection the searches read (nullptr when there is none yet).
    TDBConnection* Conexao() const;

    TSQLQuery* sqlBR;
    TDataSetProvider* dspBR;
    TClientDataSet* cdsBR;

    TBuscaRapida* brCaixaPDV;
    TBuscaRapida* brCarteira;
    TBuscaRapida* brProduto;
    TBuscaRapida* brCliente;
    TBuscaRapida* brVendedor;
    TBuscaRapida* brCidade;
    TBuscaRapida* brTB018;
    TBuscaRapida* brTB019;
    TBuscaRapida* brMotivo_Desistencia;

private:
    TBuscaRapida* Nova(const std::string& nome, const std::string& tabela, const std::string& chave,
                       const std::string& lista, const std::string& filtro, std::vector<TColunaBusca> colunas,
                       TEditCharCase charCase = ecUpperCase);
    void Conecta();

    TDBConnection* FConn;
    int FProTab = 0;
};

// The process-wide module (nullptr until created at start-up).
extern TDMPesquisas* DMPesquisas;
