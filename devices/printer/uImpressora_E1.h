#pragma once
// The generic driver of the printers served by the Elgin E1 library
// "E1_Impressora01.dll" (here "E1_Impressora01.so", see
// uBibliotecaImpressora): a USB or serial connection named by the terminal
// row opens for each job, and every text prints in capitals without accents.

#include "sale/uIDispositivos.h"

#include "devices/printer/uBibliotecaImpressora.h"

#include <string>

class TImpressora_E1 : public IImpressora {
public:
    // Raises "DLL  <<E1_Impressora01.dll>>  não localizada" or "Erro ao
    // carregar função ...".
    TImpressora_E1();

    void ImprimirTexto(const TStringList& pTexto) override;
    void Imprimir(const std::string& pLinha, TTipoFonte fonte, bool negrito, bool sublinhado, bool expandido) override;
    void ImprimirLn(const std::string& pLinha, TTipoFonte fonte, bool negrito, bool sublinhado,
                    bool expandido) override;
    void CortaPapel() override;
    std::string GetModelo() override { return "Generica"; }
    void AbrirGaveta() override;
    bool StatusDaGaveta() override;
    void ImprimirCodigoBarras(const std::string& pDados, TCodigoBarras tipoCodigo) override;
    void ImprimirQRCode(const std::string& pDados) override;
    int getColunas_Por_Linha(TTipoFonte pTipoFonte) override { return pTipoFonte == tfComprimida ? 64 : 48; }
    // "USB" connects by USB, a port starting with "COM" by serial line at
    // 9600 baud; anything else raises "Porta indisponível".
    void Preparar() override;
    void Liberar() override;
    bool TemGuilhotina() override { return true; }
    TStatusImpressora Status() override { return siOnline; }
    void ImprimirImagem(const std::string&) override {}

    const std::string& Biblioteca() const { return Dll_Hwd.Caminho(); }

    static constexpr const char* NomeDll = "E1_Impressora01.dll";
    static constexpr const char* ArquivoPadrao = "E1_Impressora01.so";

private:
    using TAbreConexao = int (*)(int tipo, const char* modelo, const char* conexao, int parametro);
    using TSemArgumentos = int (*)();
    using TImpressaoTexto = int (*)(const char* dados, int posicao, int stilo, int tamanho);
    using TComInteiro = int (*)(int valor);
    using TAbreGaveta = int (*)(int pino, int ti, int tf);
    using TImpressaoCodigoBarras = int (*)(int tipo, const char* dados, int altura, int largura, int HRI);
    using TImpressaoQRCode = int (*)(const char* dados, int tamanho, int nivelCorrecao);

    TBibliotecaImpressora Dll_Hwd;
    int iRetorno = 1;

    TAbreConexao FAbreConexaoImpressora = nullptr;
    TSemArgumentos FFechaConexaoImpressora = nullptr;
    TSemArgumentos FModoPagina = nullptr;
    TSemArgumentos FInicializaImpressora = nullptr;
    TImpressaoTexto FImpressaoTexto = nullptr;
    TComInteiro FAvancaPapel = nullptr;
    TComInteiro FCorte = nullptr;
    TAbreGaveta FAbreGaveta = nullptr;
    TComInteiro FStatusImpressora = nullptr;
    TImpressaoCodigoBarras FImpressaoCodigoBarras = nullptr;
    TImpressaoQRCode FImpressaoQRCode = nullptr;
};
