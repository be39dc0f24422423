// Commission of a posted sale: the back office's own command-line tool
// computes it. The terminal runs the tool for the sale with the logged
// operator's code and password and takes the sale to status 95 when the
// tool reports no error.

#include "platform/uEncoding.h"
#include "platform/uFiles.h"
#include "platform/uProcess.h"
#include "platform/uSysUtils.h"

#include "persistence/uDBCommand.h"
#include "persistence/uDBConnection.h"

#include "shell/uAvisoTarefas.h"
#include "shell/uFuncoesUteis.h"
#include "shell/uVariaveisGlobais.h"

#include "sale/uBLLVenda.h"
#include "sale/uModelUsuario.h"

#include <chrono>
#include <string>
#include <vector>

namespace {

// What the tool answered, or the reason it gave no answer; a run that could
// not start or did not end in time is a failed commission.
std::string ExecutarFerramenta(const std::string& pCaminho, const std::vector<std::string>& pArgumentos, int pLimiteMs)
{
    try {
        const TProcessResult r = RunProcess(pArgumentos, ProgramFolder(), std::chrono::milliseconds(pLimiteMs));
        if (r.timedOut)
            return "ERRO " + pCaminho + " interrompido após " + std::to_string((pLimiteMs + 999) / 1000) +
                   " segundos sem terminar";
        return AnsiToUtf8(r.output);
    } catch (const std::exception& e) {
        return std::string("ERRO ") + e.what();
    }
}

// The operator's password reaches the tool on its command line only; a tool
// that echoes it must not carry it into the program log.
std::string SemSenha(std::string pTexto, const std::string& pSenha)
{
    if (pSenha.empty()) return pTexto;
    for (size_t p = pTexto.find(pSenha); p != std::string::npos; p = pTexto.find(pSenha, p + 3))
        pTexto.replace(p, pSenha.size(), "***");
    return pTexto;
}

}  // namespace

void TBLLVenda::GerarComissao(int pNVenda, int pNCaixa)
{
    if (UpperCase(parametro73) == "NAOCONTROLA") return;

    // Read in a read-only transaction, for which the engine writes nothing.
    TDataPacket rows;
    {
        TLeituraAgrupada leitura(FConnectionLocalSat);
        ICommandPtr cmd = FConnectionLocalSat->CreateCommand();
        cmd->SetCommandText("select STCOD from VEND where NVENDA = :NVENDA");
        cmd->Params().ParamByName("NVENDA").SetAsInteger(pNVenda);
        rows = cmd->ExecuteReader();
    }
    if (rows.Rows.empty() || rows.Rows[0][0].AsInteger() != StatusVenda::Enviada) return;

    const std::string usuario = usuarioLogado ? usuarioLogado->USUOPID : "";
    const std::string senha = usuarioLogado ? usuarioLogado->Senha : "";
    std::string resposta;
    if (!FRUVIdir.empty() && FileExists(FRUVIdir)) {
        // One argument per value, exactly as written: no command interpreter
        // sits between the terminal and the tool.
        resposta = ExecutarFerramenta(
            FRUVIdir, {FRUVIdir, usuario, senha, "COMISSAO", std::to_string(pNCaixa), std::to_string(pNVenda)},
            TempoLimiteComissaoMs);
    } else {
        resposta = "ERRO Arquivo " + FRUVIdir + " não encontrado";
    }

    if (resposta.find("ERRO") != std::string::npos) {
        GravaLogTXT("Erro ao gerar comissão para venda " + std::to_string(pNVenda) + ": \" " +
                    SemSenha(resposta, senha) + " \"");
        AvisoTarefas().Falhou(ttComissoes, "venda " + std::to_string(pNVenda), SemSenha(resposta, senha));
        return;
    }

    const int id = FConnectionLocalSat->StarTransaction();
    try {
        ICommandPtr upd = FConnectionLocalSat->CreateCommand();
        upd->SetCommandText("update VEND set STCOD = " + std::to_string(StatusVenda::ComissaoGerada) +
                            " where NVENDA = " + std::to_string(pNVenda));
        upd->ExecuteCommand();
        FConnectionLocalSat->Commit(id);
    } catch (const std::exception& e) {
        try {
            FConnectionLocalSat->Rollback(id);
        } catch (...) {
        }
        throw Exception(e.what());
    }
}

void TBLLVenda::GerarComicoesPendentes()
{
    if (FRUVIdir.empty()) return;
    // With commissions off every posted sale stays at 90 for good, and each
    // one would be read here only for GerarComissao to pass it over.
    if (UpperCase(parametro73) == "NAOCONTROLA") return;
    ICommandPtr cmd = FConnectionLocalSat->CreateCommand();
    cmd->SetCommandText("select NCAIXA, NVENDA from VEND where STCOD = 90 and SITREG = 'V'");
    const TDataPacket rows = cmd->ExecuteReader();
    TExecucaoTarefa execucao(ttComissoes);
    for (const auto& row : rows.Rows) {
        const int ncaixa = row[0].AsInteger();
        const int nvenda = row[1].AsInteger();
        try {
            GerarComissao(nvenda, ncaixa);
        } catch (const std::exception& e) {
            GravaLogTXT("Erro ao gerar comissão da venda [" + std::to_string(nvenda) + "]: " + e.what());
            AvisoTarefas().Falhou(ttComissoes, "venda " + std::to_string(nvenda), e.what());
        }
    }
}
