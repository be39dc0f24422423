/*
 * Loads a terminal's record over the back-office connection and validates it.
 * CarregarCaixaPDVDoTerminal goes through LoadCaixa to the overridden Load, which hands the
 * product search field to a program-wide handler. That handler must be set before the load, or the
 * field is not passed on.
 */
#include "sale/uBLLCaixaPDV.h"

#include "shell/uVariaveisGlobais.h"

#include "sale/uModelUsuario.h"

namespace {
// Built on first call, so a handler can be registered even during static initialisation.
TDefineCampoPesquisaProduto& CampoPesquisaHandler()
{
    static TDefineCampoPesquisaProduto handler;
    return handler;
}
}  // namespace

void SetDefineCampoPesquisaProduto(TDefineCampoPesquisaProduto AHandler)
{
    CampoPesquisaHandler() = std::move(AHandler);
}

// The base class gets the back-office connection, so the inherited loading works there and not on
// the local database.
TBLLCaixaPDV::TBLLCaixaPDV(TDBConnection* ALocalConn, TDBConnection* AZiraDoduConn)
    : TBaseBLL(&TCaixaPDV::ClassInfo(), AZiraDoduConn, usuarioLogado ? usuarioLogado->USUOPID : std::string()),
      FConnLocal(ALocalConn),
      FConnZiraDodu(AZiraDoduConn)
{
}

std::unique_ptr<TBaseData> TBLLCaixaPDV::Load(int64_t AKeyID)
{
    std::unique_ptr<TBaseData> obj = TBaseBLL::Load(AKeyID);
    if (obj) {
        auto* caixa = static_cast<TCaixaPDV*>(obj.get());
        if (CampoPesquisaHandler()) CampoPesquisaHandler()(caixa->H4_CAMPO_PESQUISA_PRODUTO);
    }
    return obj;
}

std::unique_ptr<TCaixaPDV> TBLLCaixaPDV::LoadCaixa(int ANrCaixa)
{
    std::unique_ptr<TBaseData> obj = Load(ANrCaixa);
    // Ownership moves to the typed pointer; a record not found stays null.
    return std::unique_ptr<TCaixaPDV>(static_cast<TCaixaPDV*>(obj.release()));
}

TValidacao& TBLLCaixaPDV::Validar(const TBaseData& ABaseData)
{
    TValidacao& v = TBaseBLL::Validar(ABaseData);
    const auto& caixa = static_cast<const TCaixaPDV&>(ABaseData);
    // The amount matters only when CONTROLAFTROCO is on: 0 is then an error, but passes when it is
    // off.
    if (caixa.CONTROLAFTROCO && !(caixa.FTROCOVALFIXO > 0)) v.AddErro("Informe o valor do fundo de troco");
    return v;
}

std::unique_ptr<TCaixaPDV> CarregarCaixaPDVDoTerminal(int ANrCaixa, TDBConnection* ALocalConn,
                                                      TDBConnection* AZiraDoduConn)
{
    std::unique_ptr<TCaixaPDV> caixa;
    // Zero or a negative number skips the query and ends in the not-found error below, so the
    // caller never receives null.
    if (ANrCaixa > 0) {
        try {
            TBLLCaixaPDV bll(ALocalConn, AZiraDoduConn);
            caixa = bll.LoadCaixa(ANrCaixa);
        } catch (const std::exception& e) {
            throw Exception(std::string("Erro ao tentar carregar configuração da tabela CAIXAPDV -> ") + e.what());
        }
    }
    if (!caixa)
        throw Exception("Caixa número " + std::to_string(ANrCaixa) +
                        " não localizado no KIVO-Corp, por favor verifique o cadastro de caixas");
    return caixa;
}
