#pragma once
// The receipt printer installed in the system by name (printer model 4,
// "Windows"): no device library. Every line written is queued in the report
// module's line table and each cut prints the lines queued since the
// previous cut (or since Preparar) with the line report, on the printer
// named in the terminal row, else the system's default printer.
//
// The printer proxy also knows these printers by their model texts and
// sends the CF-e extract, the CF-e cancellation and (model 4) the cash
// closing to the report module's own templates.

#include "platform/uClasses.h"

#include "sale/uIDispositivos.h"

#include <memory>
#include <string>

class TDMFastReport;

class TImpressoraFastReport : public IImpressora {
public:
    TImpressoraFastReport();
    ~TImpressoraFastReport() override;

    void ImprimirTexto(const TStringList& pTexto) override;
    // Each call is one line on paper; fonts and styles are ignored.
    void Imprimir(const std::string& pLinha, TTipoFonte fonte = tfNormal, bool negrito = false, bool sublinhado = false,
                  bool expandido = false) override;
    void ImprimirLn(const std::string& pLinha, TTipoFonte fonte = tfNormal, bool negrito = false,
                    bool sublinhado = false, bool expandido = false) override;
    void CortaPapel() override;
    std::string GetModelo() override;
    void AbrirGaveta() override {}
    bool StatusDaGaveta() override { return true; }
    void ImprimirCodigoBarras(const std::string&, TCodigoBarras) override {}
    void ImprimirQRCode(const std::string& pDados) override;
    int getColunas_Por_Linha(TTipoFonte) override { return 42; }
    // Start a job and end it: both empty the queue.
    void Preparar() override;
    void Liberar() override;
    bool TemGuilhotina() override { return true; }
    TStatusImpressora Status() override { return siOnline; }
    void ImprimirImagem(const std::string&) override {}

    // Rows queued and not yet printed by a cut.
    int LinhasPendentes() const;

private:
    static TDMFastReport& Modulo();
    void Enfileirar(const std::string& texto, const char* tipo);
    void EsvaziarFila();

    std::unique_ptr<TStringList> Texto;
    // Seq of the last row a cut printed.
    int FImpressoAte = 0;
};
