#pragma once
// The SAT drivers: each one binds the standard SAT-CF-e functions of its
// maker's library and hands the library's reply line back in the form the
// fiscal-device contract fixes. They hold no fiscal logic: session numbers,
// the activation code, the input XML and the reading of replies belong to
// the fiscal proxy.
//
// TSatPadrao is the generic driver (model 9) and the base of every make's
// driver: a make differs only in its library, its binding order, its error
// texts, the conversion of two replies and, for two makes, a status cache.
//
// Libraries are loaded when the driver is created, never when the program
// starts, so the program runs without any of them installed. The path is
// the one given to the constructor; when none is given, the one set for the
// driver's class in the "BIBLIOTECAS_SAT" section of "KIVOSat.ini" (a
// relative path is taken from the program folder); otherwise the maker's
// library name with ".so" in the program folder.
//
// Kinds of strings: arguments the contract gives as text (UTF-8 here) go to
// the library in Windows-1252; byte strings go as they are. A reply "read as
// text" keeps the library's bytes, which are UTF-8: that is the text the
// contract promises ("text whose bytes are UTF-8"). A reply "converted from
// UTF-8 to ANSI" comes back in Windows-1252.

#include "platform/uDateUtils.h"
#include "platform/uDynLib.h"

#include "sat/uISat.h"

#include <array>
#include <string>
#include <vector>

// The standard functions of a SAT library.
enum class TFuncaoSat {
    ConsultarSAT,
    EnviarDadosVenda,
    CancelarUltimaVenda,
    ConsultarNumeroSessao,
    TesteFimAFim,
    ExtrairLogs,
    ConsultarStatusOperacional,
    AtualizarSoftwareSAT,
};
inline constexpr int QtdeFuncoesSat = 8;
// The exported name of the function ("ConsultarSAT").
const char* NomeFuncaoSat(TFuncaoSat f);

// One step of a driver's binding order: the function and the error raised
// when the library lacks it.
struct TLigacaoFuncaoSat {
    TFuncaoSat Funcao;
    std::string MensagemAusente;
};

// How a reply that the makes treat differently comes back.
enum class TFormaRespostaSat {
    Bytes,         // the library's bytes unchanged
    Utf8ParaAnsi,  // converted from UTF-8 to Windows-1252
    Vazia,         // the library is not called; the reply is empty
};

// Everything that tells one make's driver from another.
struct TPerfilSat {
    const char* Classe;                 // "TSatTanca": key of the library path in KIVOSat.ini
    const char* Modelo;                 // GetModelo
    const char* VersaoLayoutEntrada;    // GetVersaoLayoutEntrada
    const char* ArquivoBiblioteca;      // default library file in the program folder
    const char* MensagemNaoLocalizada;  // the library cannot be loaded
    std::vector<TLigacaoFuncaoSat> Ligacoes;
    TFormaRespostaSat RespostaConsultarSAT = TFormaRespostaSat::Utf8ParaAnsi;
    TFormaRespostaSat RespostaAtualizarSoftwareSAT = TFormaRespostaSat::Utf8ParaAnsi;
};

class TSatPadrao : public ISat {
public:
    // biblioteca: path of the library; "" = configured or default path.
    // Raises Exception with the driver's text when the library or one of
    // its functions is missing.
    explicit TSatPadrao(const std::string& biblioteca = "");
    ~TSatPadrao() override = default;
    TSatPadrao(const TSatPadrao&) = delete;
    TSatPadrao& operator=(const TSatPadrao&) = delete;

    std::string GetModelo() override;
    std::string GetVersaoLayoutEntrada() override;
    std::string EnviarDadosVenda(const std::string& codigoDeAtivacao, int numeroSessao,
                                 const std::string& dadosVenda) override;
    std::string ConsultarStatusOperacional(int numeroSessao, const std::string& codigoDeAtivacao) override;
    std::string CancelarUltimaVenda(int numeroSessao, const std::string& codigoDeAtivacao, const std::string& chave,
                                    const std::string& dadosCancelamento) override;
    std::string ConsultarSAT(int numeroSessao) override;
    std::string ConsultarNumeroSessao(int numeroSessao, const std::string& codigoDeAtivacao,
                                      int cNumeroDeSessao) override;
    std::string TesteFimAFim(int numeroSessao, const std::string& codigoDeAtivacao,
                             const std::string& dadosVenda) override;
    std::string ExtrairLogs(int numeroSessao, const std::string& codigoDeAtivacao) override;
    std::string AtualizarSoftwareSAT(const std::string& codigoDeAtivacao) override;

    // The library path a driver of the class uses when none is given.
    static std::string CaminhoBiblioteca(const std::string& classe, const std::string& arquivoPadrao);
    // The generic driver's profile.
    static const TPerfilSat& Perfil();
    // The standard binding order (ConsultarSAT first) with texts naming the
    // library: "Erro ao carregar função <function> da DLL <library>"; without
    // AtualizarSoftwareSAT when comAtualizar is false.
    static std::vector<TLigacaoFuncaoSat> LigacoesNomeandoBiblioteca(const std::string& dll, bool comAtualizar);
    // The path the library was loaded from.
    const std::string& Biblioteca() const { return FDll_Hwd.Path(); }

protected:
    // Loads the library of the profile (at biblioteca, or the configured or
    // default path) and binds its functions in the profile's order.
    TSatPadrao(const TPerfilSat& perfil, const std::string& biblioteca);

    // The operational status straight from the library, read as text.
    std::string ConsultarStatusNaBiblioteca(int numeroSessao, const std::string& codigoDeAtivacao);
    // The status through a cache of the last successful reply (kept by the
    // caller in cache/hora): within the hour the cached reply is answered
    // whatever the session number; a failed or empty reply is never kept,
    // so a device that comes back is asked again at once.
    std::string ConsultarStatusComCache(int numeroSessao, const std::string& codigoDeAtivacao, std::string& cache,
                                        TDateTime& hora);
    // Releases the library when the driver goes (the drivers whose makers
    // ask for it); the others keep it until the process ends.
    void LiberarBibliotecaAoDestruir() { FDll_Hwd.SetFreeOnDestroy(true); }

private:
    void* Funcao(TFuncaoSat f) const { return FFuncoes[static_cast<size_t>(f)]; }

    const TPerfilSat& FPerfil;
    TDynLib FDll_Hwd;
    std::array<void*, QtdeFuncoesSat> FFuncoes{};
};
