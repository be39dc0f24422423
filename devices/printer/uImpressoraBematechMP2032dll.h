#pragma once
// The Bematech thermal printers, driven through the maker's library
// "MP2032.DLL" (here "MP2032.so", see uBibliotecaImpressora): the port named
// by the terminal row opens for each job, text goes as Windows-1252 bytes
// with the library's letter types, and the printer cuts by itself. The
// model classes only choose the number the library is configured with and
// the model text.

#include "sale/uIDispositivos.h"

#include "devices/printer/uBibliotecaImpressora.h"

#include <string>

class TImpressoraBematechMP2032dll : public IImpressora {
public:
    // Loads the library, binds its entries and configures the model number;
    // raises "DLL MP2032.DLL não localizada", "Erro ao carregar função ...",
    // or "Parametro Inválido ao configurar modelo da impressora".
    explicit TImpressoraBematechMP2032dll(int pModelo);

    void ImprimirTexto(const TStringList& pTexto) override;
    void Imprimir(const std::string& pLinha, TTipoFonte fonte, bool negrito, bool sublinhado, bool expandido) override;
    void ImprimirLn(const std::string& pLinha, TTipoFonte fonte, bool negrito, bool sublinhado,
                    bool expandido) override;
    void CortaPapel() override;
    std::string GetModelo() override { return "Bematech MP-4200 TH"; }
    void AbrirGaveta() override;
    bool StatusDaGaveta() override;
    void ImprimirCodigoBarras(const std::string& pDados, TCodigoBarras tipoCodigo) override;
    void ImprimirQRCode(const std::string& pDados) override;
    int getColunas_Por_Linha(TTipoFonte pTipoFonte) override;
    void Preparar() override;
    void Liberar() override;
    bool TemGuilhotina() override { return true; }
    TStatusImpressora Status() override { return siOnline; }
    void ImprimirImagem(const std::string&) override {}

    int Modelo() const { return FIntModelo; }
    const std::string& Biblioteca() const { return Dll_Hwd.Caminho(); }

    static constexpr const char* NomeDll = "MP2032.DLL";
    static constexpr const char* ArquivoPadrao = "MP2032.so";

protected:
    // classe: the driver's class, by which its library path is configured.
    TImpressoraBematechMP2032dll(const std::string& classe, int pModelo);

    // ConfiguraCodigoBarras with the margin; raises the library's answers.
    void ConfigurarCodigoBarras(int margem);
    // One symbol of the symbology; raises the library's answers.
    void ImprimirSimbolo(const std::string& pDados, TCodigoBarras tipoCodigo);

    int FIntModelo = 0;
    TBibliotecaImpressora Dll_Hwd;
    int iRetorno = 0;

private:
    using TIniciaPorta = int (*)(const char* porta);
    using TSemArgumentos = int (*)();
    using TComInteiro = int (*)(int valor);
    using TFormataTX = int (*)(const char* texto, int tipoLetra, int italico, int sublinhado, int expandido,
                               int enfatizado);
    using TComTexto = int (*)(const char* texto);
    using TComandoTX = int (*)(const char* comando, int tamanho);
    using TConfiguraCodigoBarras = int (*)(int altura, int largura, int posicaoCaracteres, int fonte, int margem);
    using TImprimeCodigoQRCODE = int (*)(int errorCorrectionLevel, int moduleSize, int codeType, int QRCodeVersion,
                                         int encodingModes, const char* codeQr);

    TIniciaPorta FIniciaPorta = nullptr;
    TSemArgumentos FFechaPorta = nullptr;
    TComInteiro FConfiguraModeloImpressora = nullptr;
    TFormataTX FFormataTX = nullptr;
    TComTexto FBematechTX = nullptr;
    TComandoTX FComandoTX = nullptr;
    TComInteiro FAcionaGuilhotina = nullptr;
    TConfiguraCodigoBarras FConfiguraCodigoBarras = nullptr;
    TComTexto FImprimeCodigoBarrasCODE128 = nullptr;
    TComTexto FImprimeCodigoBarrasCODE39 = nullptr;
    TImprimeCodigoQRCODE FImprimeCodigoQRCODE = nullptr;
    TSemArgumentos FLe_Status_Gaveta = nullptr;
};
