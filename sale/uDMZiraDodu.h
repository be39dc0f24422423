#pragma once
// The dataset chain through which rows of the back office are read, inserted
// and updated: a statement dataset, its provider and an in-memory dataset,
// always on the connection the module was created for. The postings of
// sales, cash sessions, closing lines and movements go through it, inside a
// numbered transaction their caller holds on that connection.
//
//   TDMZiraDodu dm(conn);
//   dm.cdsZiraDodu->SetCommandText("select * from VEND where NVENDA = :NVENDA and NCAIXA = :NCAIXA");
//   ... params ...
//   dm.Abrir();
//   if (dm.cdsZiraDodu->IsEmpty()) dm.cdsZiraDodu->Append(); else dm.cdsZiraDodu->Edit();
//   PropertyToCDS(*dm.cdsZiraDodu, venda);
//   dm.cdsZiraDodu->Post();
//   dm.ApplyUpdates();

#include "platform/db/uClientDataSet.h"
#include "platform/db/uComponent.h"
#include "platform/db/uDataSetProvider.h"
#include "platform/db/uSQLDataSet.h"

#include "persistence/uBaseData.h"
#include "persistence/uDBConnection.h"

#include <exception>
#include <string>
#include <vector>

class TDMZiraDodu : public TDataModule {
public:
    // The connection is borrowed; the module never closes it.
    explicit TDMZiraDodu(TDBConnection* AConn);
    ~TDMZiraDodu() override;

    TDBConnection* Conn() const { return FConn; }

    // Owned by the module.
    TSQLDataSet* sqlZiraDodu;
    TDataSetProvider* dspZiraDodu;
    TClientDataSet* cdsZiraDodu;

    // Attaches the statement dataset to this module's connection; runs every
    // time the chain opens.
    void sqlZiraDoduBeforeOpen();
    // An update the server refused stops the caller with the server's text.
    [[noreturn]] void dspZiraDoduUpdateError(const std::exception& E);

    // Opens cdsZiraDodu on its command text and parameters (closed first
    // when open).
    void Abrir();
    void Abrir(const std::string& pSQL);
    // Writes the change log of cdsZiraDodu; no error is allowed.
    int ApplyUpdates();

    // Edits the row of the record's table whose key columns hold the
    // record's values (appends one when there is none), copies every mapped
    // property into it, posts and applies. pCamposChave are column names of
    // the record's mapping.
    void GravarRegistro(TBaseData& pObj, const std::vector<std::string>& pCamposChave);
    // Same for a row selected by pSQL: edits it (appends one when there is
    // none), copies the record into it, posts and applies; a refusal raises
    // "<pTabela>.ApplyUpdates(0) -> " and the server's text. The dataset stays
    // open on the row.
    void GravarLinha(const std::string& pSQL, TBaseData& pObj, const std::string& pTabela);

private:
    TDBConnection* FConn;
};
