#pragma once
// Business object of the terminal configuration. It loads row 1 of the local
// CONFIGURACAO and completes it with the open cash session of the terminal
// and the settings of parameters 63 to 68 (read through the global
// `parametros`), so it is made after the login and after the parameter
// service.

#include "persistence/uBLL.h"

#include "sale/uModelConfiguracao.h"

#include <memory>

class TBLLConfiguracao : public TBaseBLL {
public:
    // Works for the logged operator (`usuarioLogado`), empty before a login.
    TBLLConfiguracao(TDBConnection* ALocalConn, TDBConnection* AZiraDoduConn);

    // The configuration row completed at once; the caller owns it. A missing
    // row raises "Registro <key> da tabela CONFIGURACAO não encontrado".
    std::unique_ptr<TBaseData> Load(int64_t AKeyID) override;
    std::unique_ptr<TConfiguracao> LoadConfiguracao(int64_t AKeyID = 1);
    // Saves and then tells the observers of the saved configuration.
    bool Save(TBaseData* ABaseData) override;

    TDBConnection* LocalConn() const { return FConnLocal; }
    TDBConnection* ZiraDoduConn() const { return FConnZiraDodu; }

private:
    TDBConnection* FConnLocal;
    TDBConnection* FConnZiraDodu;
};
