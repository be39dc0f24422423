#pragma once
// The Epson thermal printers, driven through the maker's library
// "InterfaceEpsonNF.dll" (here "InterfaceEpsonNF.so", see
// uBibliotecaImpressora). The port opens when the driver is created and
// stays open for the whole run. The only driver that reads the printer's
// real state and prints a bitmap (the logo). The model text, the columns
// and the cutter come from the model's class.

#include "sale/uIDispositivos.h"

#include "devices/printer/uBibliotecaImpressora.h"

#include <string>

class TImpressoraInterfaceEpsonNF : public IImpressora {
public:
    void ImprimirTexto(const TStringList& pTexto) override;
    void Imprimir(const std::string& pLinha, TTipoFonte fonte, bool negrito, bool sublinhado, bool expandido) override;
    void ImprimirLn(const std::string& pLinha, TTipoFonte fonte, bool negrito, bool sublinhado,
                    bool expandido) override;
    void CortaPapel() override;
    void AbrirGaveta() override;
    bool StatusDaGaveta() override;
    void ImprimirCodigoBarras(const std::string& pDados, TCodigoBarras tipoCodigo) override;
    void ImprimirQRCode(const std::string& pDados) override;
    void Preparar() override {}
    void Liberar() override {}
    // 24 on-line, 5 little paper, 32 no paper, 9 cover open, anything else
    // off-line.
    TStatusImpressora Status() override;
    void ImprimirImagem(const std::string& pFileName) override;

    const std::string& Biblioteca() const { return Dll_Hwd.Caminho(); }

    static constexpr const char* NomeDll = "InterfaceEpsonNF.dll";
    static constexpr const char* ArquivoPadrao = "InterfaceEpsonNF.so";

protected:
    // classe: the model's class, by which its library path is configured.
    // Raises "DLL InterfaceEpsonNF.dll não localizada", "Erro ao carregar
    // função ...", and the port and barcode set-up errors.
    explicit TImpressoraInterfaceEpsonNF(const std::string& classe);

    TBibliotecaImpressora Dll_Hwd;
    int iRetorno = 0;

private:
    // Every answer of 0 is a failure.
    void Verificar(const char* mensagem) const;

    using TComInteiro = int (*)(int valor);
    using TComTexto = int (*)(const char* texto);
    using TSemArgumentos = int (*)();
    using TConfiguraCodigoBarras = int (*)(int altura, int largura, int posicaoCaracteres, int fonte, int margem);
    using TFormataTX = int (*)(const char* texto, int tipoLetra, int italico, int sublinhado, int expandido,
                               int enfatizado);
    using TImprimeCodigoQRCODE = int (*)(int errorCorrectionLevel, int moduleSize, int codeType, int QRCodeVersion,
                                         int encodingModes, const char* codeQr);
    using TImprimeBmpEspecial = int (*)(const char* arquivo, int x, int y, int angulo);

    TComInteiro FConfiguraTaxaSerial = nullptr;
    TComTexto FIniciaPorta = nullptr;
    TConfiguraCodigoBarras FConfiguraCodigoBarras = nullptr;
    TFormataTX FFormataTX = nullptr;
    TComInteiro FAcionaGuilhotina = nullptr;
    TSemArgumentos FAcionaGaveta = nullptr;
    TSemArgumentos FLe_Status_Gaveta = nullptr;
    TSemArgumentos FLe_Status = nullptr;
    TComTexto FImprimeCodigoBarrasCODE128 = nullptr;
    TComTexto FImprimeCodigoBarrasCODE39 = nullptr;
    TImprimeCodigoQRCODE FImprimeCodigoQRCODE = nullptr;
    TImprimeBmpEspecial FImprimeBmpEspecial = nullptr;
};
