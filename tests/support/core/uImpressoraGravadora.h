#pragma once
// A receipt printer for tests: records every call in order, one text per
// call, and answers what the test configures (columns per font, cutter,
// model, status, drawer). It fails on request the way a printer out of paper
// does: the call is recorded, then it raises.
//
//   auto imp = std::make_shared<TImpressoraGravadora>();
//   impressora = imp;
//   ... print ...
//   EXPECT_EQ(imp->Chamadas[0], "Preparar");
//
// Records:
//   ImprimirLn   "<text>|<font><flags>"   font N, C or E; flags b (bold),
//                                          s (underline), e (expanded)
//   Imprimir     "<text>|<font><flags>+"  (no line end)
//   ImprimirTexto one "<line>|T" per line
//   "128C:<data>", "39:<data>", "QR:<data>", "Imagem:<file>", "Corta",
//   "AbrirGaveta", "StatusDaGaveta", "Preparar", "Status", "Liberar"
// Column, cutter and model questions are not recorded.

#include "sale/uIDispositivos.h"

#include <string>
#include <vector>

class TImpressoraGravadora : public IImpressora {
public:
    void ImprimirTexto(const TStringList& pTexto) override;
    void Imprimir(const std::string& pLinha, TTipoFonte fonte, bool negrito, bool sublinhado, bool expandido) override;
    void ImprimirLn(const std::string& pLinha, TTipoFonte fonte, bool negrito, bool sublinhado,
                    bool expandido) override;
    void CortaPapel() override;
    std::string GetModelo() override { return Modelo; }
    void AbrirGaveta() override;
    bool StatusDaGaveta() override;
    void ImprimirCodigoBarras(const std::string& pDados, TCodigoBarras tipoCodigo) override;
    void ImprimirQRCode(const std::string& pDados) override;
    int getColunas_Por_Linha(TTipoFonte pTipoFonte) override;
    void Preparar() override;
    void Liberar() override;
    bool TemGuilhotina() override { return Guilhotina; }
    TStatusImpressora Status() override;
    void ImprimirImagem(const std::string& pFileName) override;

    // The records joined, one per line.
    std::string Texto() const;

    std::vector<std::string> Chamadas;

    std::string Modelo = "Gravadora";
    int Colunas = 48;            // tfNormal
    int ColunasComprimida = 64;  // tfComprimida
    int ColunasElite = 40;       // tfElite
    bool Guilhotina = true;
    TStatusImpressora StatusAtual = siOnline;
    bool GavetaAberta = true;

    // When not empty, the calls whose record begins with it raise
    // MensagemFalha after being recorded: all of them while Falhas is
    // negative, else only the next Falhas ones.
    std::string FalharEm;
    int Falhas = -1;
    std::string MensagemFalha = "Impressora sem papel";

private:
    void Gravar(std::string registro);
};
