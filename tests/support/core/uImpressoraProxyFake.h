#pragma once
// Printer proxy for tests: records every printout asked of it (with the
// values the receipt would print) instead of printing, and fails on request
// the way a printer out of paper does.
//
//   auto impressora = std::make_shared<TImpressoraProxyFake>();
//   impressoraProxy = impressora;
//   ... ;
//   EXPECT_EQ(impressora->Chamadas[0].Operacao, "ImprimirAbertura");
//
// Status reads (Preparar, Liberar) only tell the observers; the drawer and
// the cut are recorded like printouts.

#include "sale/uIImpressoraProxy.h"

#include <string>
#include <vector>

class TImpressoraProxyFake : public TImpressoraProxy {
public:
    struct TChamada {
        std::string Operacao;           // the operation's name
        double Valor = 0;               // fund, or the movement's value
        std::string Usuario;            // operator of the closing / the movement
        int Sessao = 0;                 // the movement's session
        int Carteira = 0;               // the movement's wallet
        std::string TipoOperacao;       // the movement's kind
        std::vector<int> Carteiras;     // closing lines' wallets, in order
        std::vector<double> Digitados;  // closing lines' counted amounts
        int NVenda = 0;                 // the sale of a sale printout or flag
        std::string Texto;              // the key of a flag, the XML of an NFC-e
    };

    void Preparar() override { notityObserves(); }
    void Liberar() override { notityObserves(); }
    std::string GetModelo() override { return Modelo; }
    std::string GetStatus() override { return "On-line"; }
    void AbrirGaveta() override;
    bool StatusDaGaveta() override;
    void CortaPapel() override;

    void ImprimirExtratoSAT(const TCFe& pCFe) override;
    void ImprimirExtratoSATResumido(const TCFe& pCFe) override;
    void ImprimirCancelamento(const TCFeCanc& pCFeCanc) override;
    void ImprimirNFCe(const std::string& xml) override;

    void ImprimirExtratoNaoFiscal(const TVenda& pVenda) override;
    void ImprimirCupomVinculado(const TVenda& pVenda) override;
    void ImprimirEtiqueta(const TVenda& pVenda) override;
    void ImprimirSeparacao(const TVenda& pVenda) override;
    void ImprimirVendaExcluida(const TVenda& pVenda) override;

    void ImprimirAbertura(double pFundoDeTroco) override;
    void ImprimirFechamento(TUsuario& pUsuario, const TModelList<TCaixaFechamento>& pLista) override;
    void Suprimento(TCaixaMovimento& pMovimento) override;
    void Sangria(TCaixaMovimento& pMovimento) override;

    void MarcaQueJaImprimiu(const std::string& pChave) override;
    void MarcaQueJaImprimiuNaoFiscal(int pNVenda) override;

    std::vector<TChamada> Chamadas;
    // When not empty, every printout records its call and then raises this.
    std::string Falha;
    std::string Modelo = "Fake";

private:
    void Registrar(TChamada c);
    void Registrar(const char* operacao);
    void RegistrarVenda(const char* operacao, const TVenda& pVenda);
};
