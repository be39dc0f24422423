#pragma once
// Printer proxy for tests: records every cash receipt asked of it (with the
// values the receipt would print) instead of printing, and fails on request
// the way a printer out of paper does.
//
//   auto impressora = std::make_shared<TImpressoraProxyFake>();
//   impressoraProxy = impressora;
//   ... ;
//   EXPECT_EQ(impressora->Chamadas[0].Operacao, "ImprimirAbertura");

#include <string>
#include <vector>
#include "uIImpressoraProxy.h"

class TImpressoraProxyFake : public TImpressoraProxy {
public:
    struct TChamada {
        std::string Operacao;            // the operation's name
        double Valor = 0;                // fund, or the movement's value
        std::string Usuario;             // operator of the closing / the movement
        int Sessao = 0;                  // the movement's session
        int Carteira = 0;                // the movement's wallet
        std::string TipoOperacao;        // the movement's kind
        std::vector<int> Carteiras;      // closing lines' wallets, in order
        std::vector<double> Digitados;   // closing lines' counted amounts
    };

    void ImprimirAbertura(double pFundoDeTroco) override;
    void ImprimirFechamento(TUsuario& pUsuario, const TModelList<TCaixaFechamento>& pLista) override;
    void Suprimento(TCaixaMovimento& pMovimento) override;
    void Sangria(TCaixaMovimento& pMovimento) override;

    std::vector<TChamada> Chamadas;
    // When not empty, every operation records its call and then raises this.
    std::string Falha;

private:
    void Registrar(TChamada c);
};
