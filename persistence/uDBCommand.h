#pragma once
// SQL commands on a TDBConnection. Values that come from outside (texts typed
// or read from files) travel as ":NAME" parameters through Params(); integer
// keys may be written into the text.

#include "platform/db/uClientDataSet.h"
#include "platform/db/uDataPacket.h"
#include "platform/db/uDataSetProvider.h"
#include "platform/db/uParams.h"

#include "persistence/uDBConnection.h"

#include <memory>
#include <string>

class ICommand {
public:
    virtual ~ICommand() = default;
    virtual std::string GetCommandText() const = 0;
    virtual void SetCommandText(const std::string& value) = 0;
    // Runs the text as a statement; rows affected. Driver errors pass unchanged.
    virtual int ExecuteCommand() = 0;
    // Runs the text as a query; the whole result as a data packet.
    virtual OleVariant ExecuteReader() = 0;
    // A new client dataset owned by the caller, bound through its own provider
    // (given update mode, poAllowCommandText) to a new statement dataset; both
    // are released with it.
    virtual std::unique_ptr<TClientDataSet> GetClientDataSet(TUpdateMode pUpdateMode) = 0;
    // Parameters of the command text (":NAME"), reshaped by SetCommandText.
    virtual TParams& Params() = 0;

    std::string CommandText() const { return GetCommandText(); }
};

class TDBCommand : public ICommand {
public:
    explicit TDBCommand(TDBConnection* AConn) : FConn(AConn) {}
    std::string GetCommandText() const override { return FCommandText; }
    void SetCommandText(const std::string& value) override;
    int ExecuteCommand() override;
    OleVariant ExecuteReader() override;
    std::unique_ptr<TClientDataSet> GetClientDataSet(TUpdateMode pUpdateMode) override;
    TParams& Params() override { return FParams; }

private:
    std::string FCommandText;
    TDBConnection* FConn;
    TDataSetProvider* Fprovider = nullptr;
    TParams FParams;
};
