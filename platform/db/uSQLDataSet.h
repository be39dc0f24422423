#pragma once
// The statement side of a dataset chain: command text, parameters and the
// connection it runs on. A provider opens it to fetch the rows an in-memory
// dataset then holds.

#include "platform/db/uComponent.h"
#include "platform/db/uDataPacket.h"
#include "platform/db/uParams.h"

#include <string>

class TSQLConnection;

enum TSQLCommandType { ctQuery, ctTable, ctStoredProc };

class TSQLDataSet : public TComponent {
public:
    explicit TSQLDataSet(TComponent* AOwner = nullptr) : TComponent(AOwner) {}

    TSQLConnection* SQLConnection() const { return FConnection; }
    void SetSQLConnection(TSQLConnection* c) { FConnection = c; }
    TSQLCommandType CommandType() const { return FCommandType; }
    void SetCommandType(TSQLCommandType t) { FCommandType = t; }
    const std::string& CommandText() const { return FCommandText; }
    void SetCommandText(const std::string& sql)
    {
        FCommandText = sql;
        FParams.ParseSQL(sql);
    }
    TParams& Params() { return FParams; }

    // Runs the command text as a query (connection opened first when closed);
    // raises EDatabaseError without a connection.
    TDataPacket Fetch();
    // Runs it as a statement; rows affected.
    int ExecSQL();

private:
    TSQLConnection* FConnection = nullptr;
    TSQLCommandType FCommandType = ctQuery;
    std::string FCommandText;
    TParams FParams;
};

class TSQLQuery : public TSQLDataSet {
public:
    explicit TSQLQuery(TComponent* AOwner = nullptr) : TSQLDataSet(AOwner) {}
};
