/*
 * Drives a SAT device through a vendor library loaded at run time. A profile names the library,
 * its functions and the form of two replies; the constructor loads the library and stores one
 * entry point for each binding. The device methods then fetch theirs with Funcao, cast it to its C
 * signature, call it and copy the reply. Once construction succeeds, each function listed in the
 * profile is bound.
 */
#include "sat/uSatPadrao.h"

#include "platform/uEncoding.h"
#include "platform/uFiles.h"
#include "platform/uIniFiles.h"
#include "platform/uSysUtils.h"

#include "persistence/uDMConexao.h"

#include "shell/uCaminhoBiblioteca.h"
#include "shell/uFuncoesUteis.h"

#include <random>

namespace {

using TFnConsultarSAT = const char* (*)(int numeroSessao);
using TFnComDados = const char* (*)(int numeroSessao, const char* codigoDeAtivacao, const char* dados);
using TFnCancelar = const char* (*)(int numeroSessao, const char* codigoDeAtivacao, const char* chave,
                                    const char* dadosCancelamento);
using TFnComCodigo = const char* (*)(int numeroSessao, const char* codigoDeAtivacao);
using TFnNumeroSessao = const char* (*)(int numeroSessao, const char* codigoDeAtivacao, int cNumeroDeSessao);

// The library owns the reply buffer and may reuse it on the next call: copy
// it at once. A library that answers nothing gives the empty reply.
std::string Copia(const char* resposta) { return resposta ? std::string(resposta) : std::string(); }

// Vazia passes through here just like Bytes; AtualizarSoftwareSAT deals with it before getting
// this far.
std::string NaForma(TFormaRespostaSat forma, const std::string& resposta)
{
    return forma == TFormaRespostaSat::Utf8ParaAnsi ? Utf8ToAnsi(resposta) : resposta;
}

// Session number of the calls the driver makes on its own: 0 to 999998,
// like the ones the fiscal proxy draws.
int SessaoAleatoria()
{
    static std::mt19937 gerador{std::random_device{}()};
    return std::uniform_int_distribution<int>(0, 999998)(gerador);
}

const char* const kSecaoBibliotecas = "BIBLIOTECAS_SAT";

}  // namespace

// The result is both the symbol looked up in the library and a part of the error texts, so each
// string has to match the exported name letter for letter. A value outside the enumeration gives
// an empty name.
const char* NomeFuncaoSat(TFuncaoSat f)
{
    switch (f) {
    case TFuncaoSat::ConsultarSAT: return "ConsultarSAT";
    case TFuncaoSat::EnviarDadosVenda: return "EnviarDadosVenda";
    case TFuncaoSat::CancelarUltimaVenda: return "CancelarUltimaVenda";
    case TFuncaoSat::ConsultarNumeroSessao: return "ConsultarNumeroSessao";
    case TFuncaoSat::TesteFimAFim: return "TesteFimAFim";
    case TFuncaoSat::ExtrairLogs: return "ExtrairLogs";
    case TFuncaoSat::ConsultarStatusOperacional: return "ConsultarStatusOperacional";
    case TFuncaoSat::AtualizarSoftwareSAT: return "AtualizarSoftwareSAT";
    }
    return "";
}

// The update is the one entry comAtualizar can drop: "BemaSAT32.dll" with false gives seven
// entries, the first reading "Erro ao carregar função ConsultarSAT da DLL BemaSAT32.dll".
std::vector<TLigacaoFuncaoSat> TSatPadrao::LigacoesNomeandoBiblioteca(const std::string& dll, bool comAtualizar)
{
    std::vector<TLigacaoFuncaoSat> ligacoes;
    for (TFuncaoSat f : {TFuncaoSat::ConsultarSAT, TFuncaoSat::EnviarDadosVenda, TFuncaoSat::CancelarUltimaVenda,
                         TFuncaoSat::ConsultarNumeroSessao, TFuncaoSat::TesteFimAFim, TFuncaoSat::ExtrairLogs,
                         TFuncaoSat::ConsultarStatusOperacional, TFuncaoSat::AtualizarSoftwareSAT}) {
        if (f == TFuncaoSat::AtualizarSoftwareSAT && !comAtualizar) continue;
        ligacoes.push_back({f, std::string("Erro ao carregar função ") + NomeFuncaoSat(f) + " da DLL " + dll});
    }
    return ligacoes;
}

// The generic library has no error texts of its own: they follow the style
// of the other makes, naming the library.
const TPerfilSat& TSatPadrao::Perfil()
{
    // The last two values are the reply forms of ConsultarSAT and AtualizarSoftwareSAT, in that
    // order; they share a type, so swapping them would still compile.
    static const TPerfilSat perfil{
        "TSatPadrao",
        "Sat Padrão",
        "00.06",
        "dllsat.so",
        "DLL dllsat.dll não localizada",
        LigacoesNomeandoBiblioteca("dllsat.dll", true),
        TFormaRespostaSat::Utf8ParaAnsi,
        TFormaRespostaSat::Utf8ParaAnsi,
    };
    return perfil;
}

TSatPadrao::TSatPadrao(const std::string& biblioteca) : TSatPadrao(Perfil(), biblioteca) {}

// A path given by the caller wins over the configured one. Binding stops at the first function the
// library lacks and throws that entry's message.
TSatPadrao::TSatPadrao(const TPerfilSat& perfil, const std::string& biblioteca) : FPerfil(perfil)
{
    std::string caminho = biblioteca.empty() ? CaminhoBiblioteca(perfil.Classe, perfil.ArquivoBiblioteca) : biblioteca;
    if (!FDll_Hwd.Load(caminho)) throw Exception(perfil.MensagemNaoLocalizada);
    for (const TLigacaoFuncaoSat& l : perfil.Ligacoes) {
        void* entrada = FDll_Hwd.Symbol(NomeFuncaoSat(l.Funcao));
        if (!entrada) throw Exception(l.MensagemAusente);
        // Storing by enumeration value lets each profile list its functions in any order.
        FFuncoes[static_cast<size_t>(l.Funcao)] = entrada;
    }
    // A library that failed to bind is released with the half-made driver;
    // a bound one stays until the process ends, as most makes need.
    FDll_Hwd.SetFreeOnDestroy(false);
}

std::string TSatPadrao::CaminhoBiblioteca(const std::string& classe, const std::string& arquivoPadrao)
{
    return CaminhoBibliotecaConfigurada(kSecaoBibliotecas, classe, arquivoPadrao);
}

std::string TSatPadrao::GetModelo() { return FPerfil.Modelo; }

std::string TSatPadrao::GetVersaoLayoutEntrada() { return FPerfil.VersaoLayoutEntrada; }

std::string TSatPadrao::EnviarDadosVenda(const std::string& codigoDeAtivacao, int numeroSessao,
                                         const std::string& dadosVenda)
{
    // The library takes the session number first, unlike this method, and both texts go in as they
    // came, without the ANSI conversion used for a cancellation.
    auto fn = reinterpret_cast<TFnComDados>(Funcao(TFuncaoSat::EnviarDadosVenda));
    return Copia(fn(numeroSessao, codigoDeAtivacao.c_str(), dadosVenda.c_str()));
}

// Kept apart from ConsultarStatusOperacional because the caching drivers override that one:
// ConsultarStatusComCache has to call this method, or it would come back to the override and
// recurse without end.
std::string TSatPadrao::ConsultarStatusNaBiblioteca(int numeroSessao, const std::string& codigoDeAtivacao)
{
    auto fn = reinterpret_cast<TFnComCodigo>(Funcao(TFuncaoSat::ConsultarStatusOperacional));
    // The temporary ANSI string lives until the end of the full expression, so its pointer stays
    // valid through the call and the copy.
    return Copia(fn(numeroSessao, Utf8ToAnsi(codigoDeAtivacao).c_str()));
}

std::string TSatPadrao::ConsultarStatusOperacional(int numeroSessao, const std::string& codigoDeAtivacao)
{
    return ConsultarStatusNaBiblioteca(numeroSessao, codigoDeAtivacao);
}

// Answers from the cache while the reply is at most an hour old and asks the library otherwise.
// TDateTime counts days, so an hour is about 0.0417: a reply taken at 45000.50 is reused at
// 45000.53 and asked for again at 45000.55. A reused reply still bears the session number of the
// call that fetched it.
std::string TSatPadrao::ConsultarStatusComCache(int numeroSessao, const std::string& codigoDeAtivacao,
                                                std::string& cache, TDateTime& hora)
{
    const TDateTime umaHora = 1.0 / 24.0;
    TDateTime idade = Now() - hora;
    // A clock set back leaves a reply "from the future": ask again as well.
    if (!cache.empty() && (idade > umaHora || idade < 0)) {
        cache.clear();
        hora = 0;
    }
    if (!cache.empty()) return cache;

    std::string resposta = ConsultarStatusNaBiblioteca(numeroSessao, codigoDeAtivacao);
    // The second field is the result code, as in "123456|10000|Resposta com Sucesso."; a reply
    // with another code goes back to the caller without being kept, so the next call asks again.
    if (Split(resposta, '|', 2) == "10000") {
        cache = resposta;
        hora = Now();
    }
    return resposta;
}

std::string TSatPadrao::CancelarUltimaVenda(int numeroSessao, const std::string& codigoDeAtivacao,
                                            const std::string& chave, const std::string& dadosCancelamento)
{
    auto fn = reinterpret_cast<TFnCancelar>(Funcao(TFuncaoSat::CancelarUltimaVenda));
    return Copia(fn(numeroSessao, Utf8ToAnsi(codigoDeAtivacao).c_str(), Utf8ToAnsi(chave).c_str(),
                    Utf8ToAnsi(dadosCancelamento).c_str()));
}

std::string TSatPadrao::ConsultarSAT(int numeroSessao)
{
    auto fn = reinterpret_cast<TFnConsultarSAT>(Funcao(TFuncaoSat::ConsultarSAT));
    return NaForma(FPerfil.RespostaConsultarSAT, Copia(fn(numeroSessao)));
}

std::string TSatPadrao::ConsultarNumeroSessao(int numeroSessao, const std::string& codigoDeAtivacao,
                                              int cNumeroDeSessao)
{
    auto fn = reinterpret_cast<TFnNumeroSessao>(Funcao(TFuncaoSat::ConsultarNumeroSessao));
    return Copia(fn(numeroSessao, Utf8ToAnsi(codigoDeAtivacao).c_str(), cNumeroDeSessao));
}

std::string TSatPadrao::TesteFimAFim(int numeroSessao, const std::string& codigoDeAtivacao,
                                     const std::string& dadosVenda)
{
    auto fn = reinterpret_cast<TFnComDados>(Funcao(TFuncaoSat::TesteFimAFim));
    return Copia(fn(numeroSessao, codigoDeAtivacao.c_str(), dadosVenda.c_str()));
}

std::string TSatPadrao::ExtrairLogs(int numeroSessao, const std::string& codigoDeAtivacao)
{
    auto fn = reinterpret_cast<TFnComCodigo>(Funcao(TFuncaoSat::ExtrairLogs));
    return Copia(fn(numeroSessao, Utf8ToAnsi(codigoDeAtivacao).c_str()));
}

std::string TSatPadrao::AtualizarSoftwareSAT(const std::string& codigoDeAtivacao)
{
    // The pointer is only fetched here; the test below has to come before the call, since the
    // profiles with Vazia leave this function out of their bindings.
    auto fn = reinterpret_cast<TFnComCodigo>(Funcao(TFuncaoSat::AtualizarSoftwareSAT));
    // The makes that do not offer the update to the program answer nothing.
    if (FPerfil.RespostaAtualizarSoftwareSAT == TFormaRespostaSat::Vazia || !fn) return "";
    return NaForma(FPerfil.RespostaAtualizarSoftwareSAT, Copia(fn(SessaoAleatoria(), codigoDeAtivacao.c_str())));
}
