#pragma once
// The Daruma thermal printers, driven through the maker's library
// "DarumaFramework.dll" (here "DarumaFramework.so", see
// uBibliotecaImpressora). The library takes text with markup tags, so a
// printout is built as tagged text and handed over in one call when it is
// cut. On the run in which the library first writes its configuration file
// "DarumaFramework.xml" beside the program, the driver sets it up for the
// DUAL printers and loads the library again.

#include "sale/uIDispositivos.h"

#include "devices/printer/uBibliotecaImpressora.h"

#include <string>

class TImpressoraDarumaFramewordDLL : public IImpressora {
public:
    // Raises "DLL DarumaFramework.dll não localizada", "Erro ao carregar
    // função ...", or the configuration file's error.
    TImpressoraDarumaFramewordDLL();

    void ImprimirTexto(const TStringList& pTexto) override;
    void Imprimir(const std::string& pLinha, TTipoFonte fonte, bool negrito, bool sublinhado, bool expandido) override;
    void ImprimirLn(const std::string& pLinha, TTipoFonte fonte, bool negrito, bool sublinhado,
                    bool expandido) override;
    // Sends the printout held so far, ended by the cut or by five blank
    // lines; raises "Impressora não está pronta" when the library does not
    // take it (the printout is dropped, so that the next one prints alone).
    void CortaPapel() override;
    std::string GetModelo() override { return "Daruma FrameWork"; }
    // Raises "Impressora não está pronta" when the library refuses.
    void AbrirGaveta() override;
    bool StatusDaGaveta() override { return false; }
    void ImprimirCodigoBarras(const std::string& pDados, TCodigoBarras tipoCodigo) override;
    void ImprimirQRCode(const std::string& pDados) override;
    int getColunas_Por_Linha(TTipoFonte pTipoFonte) override { return pTipoFonte == tfComprimida ? 57 : 48; }
    void Preparar() override {}
    void Liberar() override {}
    bool TemGuilhotina() override { return FTemGuilhotina; }
    TStatusImpressora Status() override { return siOnline; }
    void ImprimirImagem(const std::string&) override {}

    // The tagged text not sent yet, in the library's code page.
    const std::string& Pendente() const { return sImprimir; }
    const std::string& Biblioteca() const { return Dll_Hwd.Caminho(); }

    static constexpr const char* NomeDll = "DarumaFramework.dll";
    static constexpr const char* ArquivoPadrao = "DarumaFramework.so";
    static constexpr const char* ArquivoConfiguracao = "DarumaFramework.xml";

    // Printed text in the library's code page, with every sequence the
    // library could read as a tag ("<b>", "</gui>", "<sl>") broken by a
    // blank after its "<", so that a product name or a note can never cut
    // the paper, open the drawer or print a code.
    static std::string SemMarcacao(const std::string& pTexto);

protected:
    explicit TImpressoraDarumaFramewordDLL(const std::string& classe);

    // Whether "DarumaFramework.xml" was there before the library was loaded.
    bool FConfiguracaoExistia = false;
    TBibliotecaImpressora Dll_Hwd;
    int iRetorno = 0;
    std::string sImprimir;
    bool FTemGuilhotina = false;

private:
    // Writes the start of the creation to the debug trace; whether the
    // configuration file exists.
    static bool Iniciar();
    void Acrescentar(const std::string& pTextoAnsi, TTipoFonte fonte, bool negrito);
    void ConfigurarParaDual() const;
    void DetectarGuilhotina();

    using TImprimirTexto = int (*)(const char* texto, int tamanho);
    using TComTexto = int (*)(const char* valor);
    using TSemArgumentos = int (*)();
    using TConfigurarGuilhotina = int (*)(int habilitar, int linhas);

    TImprimirTexto FiImprimirTexto = nullptr;
    TComTexto FregEnterFinal = nullptr;
    TComTexto FregTermica = nullptr;
    TSemArgumentos FiAcionarGaveta = nullptr;
    TSemArgumentos FrStatusGuilhotina = nullptr;
    TConfigurarGuilhotina FiConfigurarGuilhotina = nullptr;
};
