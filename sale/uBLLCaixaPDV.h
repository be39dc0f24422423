#pragma once
// Business object of the terminal row: loads the CAIXAPDV row of a terminal
// from the back office and checks a row before it is saved.

#include "persistence/uBLL.h"

#include "sale/uModelCaixaPDV.h"

#include <functional>
#include <memory>
#include <string>

// Loading the terminal row tells the product quick search on which field it
// starts. The search data module lives above this layer, so the program entry
// hands in how to reach it; without one the field is not passed on.
using TDefineCampoPesquisaProduto = std::function<void(const std::string& ACampo)>;
void SetDefineCampoPesquisaProduto(TDefineCampoPesquisaProduto AHandler);

class TBLLCaixaPDV : public TBaseBLL {
public:
    // Works on the back-office connection for the logged operator
    // (`usuarioLogado`), empty before a login.
    TBLLCaixaPDV(TDBConnection* ALocalConn, TDBConnection* AZiraDoduConn);

    // The row of that terminal number from the back office, nullptr when
    // there is none; the caller owns it.
    std::unique_ptr<TBaseData> Load(int64_t AKeyID) override;
    std::unique_ptr<TCaixaPDV> LoadCaixa(int ANrCaixa);
    TValidacao& Validar(const TBaseData& ABaseData) override;

    TDBConnection* LocalConn() const { return FConnLocal; }
    TDBConnection* ZiraDoduConn() const { return FConnZiraDodu; }

private:
    TDBConnection* FConnLocal;
    TDBConnection* FConnZiraDodu;
};

// The terminal row the program runs with: any failure to read it raises
// "Erro ao tentar carregar configuração da tabela CAIXAPDV -> " + cause, and
// a terminal number of 0 or below or one not registered raises "Caixa número
// " + number + " não localizado no KIVO-Corp, por favor verifique o cadastro
// de caixas". The start-up shows either one and ends the program.
std::unique_ptr<TCaixaPDV> CarregarCaixaPDVDoTerminal(int ANrCaixa, TDBConnection* ALocalConn,
                                                      TDBConnection* AZiraDoduConn);
