#include "persistence/uDBCommand.h"

#include "platform/uSysUtils.h"

void TDBCommand::SetCommandText(const std::string& value)
{
    FCommandText = value;
    FParams.ParseSQL(value);
}

int TDBCommand::ExecuteCommand()
{
    switch (FConn->GetDriver()) {
    case DbExpress: return FConn->getConnection()->Execute(FCommandText, FParams.ToSqlParams());
    case InterBase: return 0;  // no database connection behind it
    default: throw Exception("Não implementado");
    }
}

OleVariant TDBCommand::ExecuteReader()
{
    switch (FConn->GetDriver()) {
    case DbExpress: break;
    case FireDacDriver: throw Exception("Falta implementar FireDac");
    default: throw Exception("Falta implementar InterBase");
    }
    auto mensagem = [this](const Exception& e) {
        return "Não foi possivel executar esta instrucao SQL(" + Copy(FCommandText, 1, 30) + "...), abaixo segue erro" +
               "\r" + e.Message();
    };
    try {
        return FConn->getConnection()->Fetch(FCommandText, FParams.ToSqlParams());
    } catch (const EDatabaseError& e) {
        // The engine's codes travel on, so that callers can tell a refused
        // statement from a lost connection.
        throw EDatabaseError(mensagem(e), e.EngineCodes());
    } catch (const Exception& e) {
        throw Exception(mensagem(e));
    }
}

std::unique_ptr<TClientDataSet> TDBCommand::GetClientDataSet(TUpdateMode pUpdateMode)
{
    auto cds = std::make_unique<TClientDataSet>();
    // Provider and statement dataset belong to the client dataset.
    auto* provider = new TDataSetProvider(cds.get());
    TSQLDataSet* ds = FConn->CreateDataSet(cds.get());
    provider->SetDataSet(ds);
    provider->SetUpdateMode(pUpdateMode);
    provider->SetOptions(poAllowCommandText);
    cds->SetProvider(provider);
    Fprovider = provider;  // remembered only; it lives and dies with cds
    return cds;
}
