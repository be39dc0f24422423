#pragma once
// The Elgin i7, printed through its library "HprtPrinter.dll" (see
// uElgin_HprtPrinter). Text goes in code page 860; the Code 128 of an
// access key goes as raw printer commands. The printer has no cutter: a
// printout ends with four blank lines and the operator tears it off.
//
// TImpressoraElgin_i7 loads the library when it is created and releases it
// with the driver; its static twin (uImpressoraElgin_i7_Estatica) reaches
// the library bound for the whole process. Both work alike.

#include "sale/uIDispositivos.h"

#include "devices/printer/uBibliotecaImpressora.h"
#include "devices/printer/uElgin_HprtPrinter.h"

#include <memory>
#include <string>

class TImpressoraElgin_i7Comum : public IImpressora {
public:
    void ImprimirTexto(const TStringList& pTexto) override;
    void Imprimir(const std::string& pLinha, TTipoFonte fonte, bool negrito, bool sublinhado, bool expandido) override;
    void ImprimirLn(const std::string& pLinha, TTipoFonte fonte, bool negrito, bool sublinhado,
                    bool expandido) override;
    void CortaPapel() override;
    void AbrirGaveta() override;
    bool StatusDaGaveta() override { return false; }
    // Only Code 128 of 22 or 44 digits prints; Code 39 prints nothing.
    void ImprimirCodigoBarras(const std::string& pDados, TCodigoBarras tipoCodigo) override;
    void ImprimirQRCode(const std::string& pDados) override;
    int getColunas_Por_Linha(TTipoFonte pTipoFonte) override;
    // Raises "Erro ao preparar a impressora".
    void Preparar() override;
    void Liberar() override;
    bool TemGuilhotina() override { return false; }
    TStatusImpressora Status() override { return siOnline; }
    void ImprimirImagem(const std::string&) override {}

    // The 17-byte command of 22 digits, or the 28-byte one of 44: GS "k" 73,
    // the count, code set C and one byte per pair of digits. Raises on a
    // pair that is not two digits.
    static std::string ComandoCodigo128(const std::string& pDados);

    // Raised when the library does not take text, a symbol or a command.
    static constexpr const char* ErroImpressao = "Erro de comunicação com a impressora";

protected:
    // unidade: the wrapper unit, as the release failure names it.
    explicit TImpressoraElgin_i7Comum(std::string unidade) : FUnidade(std::move(unidade)) {}
    TElgin_HprtPrinter& Wrappers() { return *FWrappers; }
    void SetWrappers(TElgin_HprtPrinter& wrappers) { FWrappers = &wrappers; }

    int iRetorno = 0;

private:
    void printBarCode128(const std::string& pDados);
    // A print call's answer: 0 or more is done.
    static void Verificar(int resposta);

    std::string FUnidade;
    TElgin_HprtPrinter* FWrappers = nullptr;
};

class TImpressoraElgin_i7 : public TImpressoraElgin_i7Comum {
public:
    // Raises "DLL HprtPrinter.dll não localizada" or "Erro ao carregar
    // função ...".
    TImpressoraElgin_i7();
    std::string GetModelo() override { return "Elgin i7"; }
    const std::string& Biblioteca() const { return Dll_Hwd.Caminho(); }

private:
    TBibliotecaImpressora Dll_Hwd;
    std::unique_ptr<TElgin_HprtPrinter> FHprt;
};
