/*
 * Prepares one model installation with the crash-point driver and moves its back-office database
 * to the test's server. Each terminal is then a copy of what remains of the model. A test takes a
 * folder from NovaInstalacao, builds the command's arguments with Argumentos and runs them with
 * Configurar; NumeroDoCaixaLocal reads the resulting terminal number from the folder's own
 * database.
 */
#include "tests/crash/uTerminalNoServidor.h"

#include "platform/db/uSqlConnection.h"
#include "platform/uDateUtils.h"
#include "platform/uFiles.h"

#include "tools/demo/uInstalacaoDemo.h"

#include "tests/crash/uBancoDeTeste.h"
#include "tests/crash/uPilotoDeParadas.h"

#include <filesystem>

namespace fs = std::filesystem;

// The result is whether pMotivo is empty, so the caller must pass it in empty.
bool TRetaguardaNoServidor::Disponivel(std::string& pMotivo)
{
    if (TestPath("KIVO_CRASH_DRIVER").empty() || TestPath("KIVO_TERMINAL_SETUP").empty())
        pMotivo = "driver or set-up command not built";
    else if (!TServidorFirebird::Disponivel())
        pMotivo = "no Firebird server program on this machine";
    return pMotivo.empty();
}

TRetaguardaNoServidor::TRetaguardaNoServidor()
{
    FModelo = FPastas.File("modelo") + "/";
    TResultadoPiloto p = RodarPiloto({TestPath("KIVO_CRASH_DRIVER"), "preparar", FModelo}, 0);
    if (p.Saida != 0) throw std::runtime_error("preparar: " + p.Texto);
    FServidor = std::make_unique<TServidorFirebird>();
    // The back office the demo set-up made moves to the server; the
    // monthly archives go beside it.
    FBanco = FServidor->Pasta() + "RETAGUARDA.FDB";
    // A move, not a copy: the model no longer holds this file, so the folders copied from it do
    // not either.
    fs::rename(FModelo + "ZIRADODU.FDB", FBanco);
    ForceDirectories(FServidor->Pasta() + "DBArquivos");
    FArquivoDeSenha = FPastas.File("senha");
    WriteFileBytes(FArquivoDeSenha, "masterkey\n", 0600);
}

std::string TRetaguardaNoServidor::ArquivoMensal() const
{
    return FServidor->Host() + ":" + FServidor->Pasta() + "DBArquivos/DB" + FormatDateTime("yyyymm", Date()) + ".FDB";
}

std::string TRetaguardaNoServidor::NovaInstalacao(const std::string& pNome)
{
    const std::string pasta = FPastas.File(pNome) + "/";
    // pNome must be new for each call, as this copy raises on a file that already exists.
    fs::copy(FModelo, pasta, fs::copy_options::recursive);
    // Its INI file names its own databases.
    EscreverIniDemo(pasta);
    return pasta;
}

std::vector<std::string> TRetaguardaNoServidor::Argumentos(const std::string& pPasta, int pCaixa) const
{
    const std::string host = FServidor->Host();
    // Host joins both parts with a slash: what stands before it is the server, what follows it the
    // port.
    return {"--pasta",         pPasta,
            "--servidor",      host.substr(0, host.find('/')),
            "--porta",         host.substr(host.find('/') + 1),
            "--banco",         FBanco,
            "--senha-arquivo", FArquivoDeSenha,
            "--caixa",         std::to_string(pCaixa)};
}

TProcessResult TRetaguardaNoServidor::Configurar(const std::vector<std::string>& pArgumentos,
                                                 const std::vector<std::string>& pAmbiente) const
{
    std::vector<std::string> argv;
    if (!pAmbiente.empty()) {
        // env sets the variables for this one run and executes what follows them, so they must
        // come before the program.
        argv = {"/usr/bin/env"};
        argv.insert(argv.end(), pAmbiente.begin(), pAmbiente.end());
    }
    argv.push_back(TestPath("KIVO_TERMINAL_SETUP"));
    argv.insert(argv.end(), pArgumentos.begin(), pArgumentos.end());
    return RunProcess(argv, "", std::chrono::minutes(2));
}

int NumeroDoCaixaLocal(const std::string& pPasta)
{
    TBanco local(pPasta + "LOCAL.FDB");
    return int(local.Numero("select NRCAIXA from CONFIGURACAO where CONF_ID = 1"));
}
