#include "devices/tef/uTEF_Helpers.h"

#include "platform/uDialogs.h"
#include "platform/uEncoding.h"
#include "platform/uFiles.h"
#include "platform/uSysUtils.h"

#include "shell/uFuncoesUteis.h"
#include "shell/uVariaveisGlobais.h"

#include "sale/uIImpressoraProxy.h"

#include <algorithm>
#include <chrono>
#include <random>
#include <thread>

namespace {

TTEF_Helpers::TPausa& PausaSlot()
{
    static TTEF_Helpers::TPausa pausa;
    return pausa;
}

std::function<void()>& ProcessaSlot()
{
    static std::function<void()> processa;
    return processa;
}

constexpr int TentativasStatus = 7;

}  // namespace

std::string TTEF_Helpers::NomeRespostaGuardada(const std::string& pIdentificacao) { return "IntPos." + pIdentificacao; }

std::string TTEF_Helpers::PastaTEF(const std::string& pPasta)
{
    if (pPasta.empty()) return pPasta;
    std::string pasta = pPasta;
    // The folders come from the terminal row, written for either system.
    while (pasta.size() > 1 && (pasta.back() == '\\' || pasta.back() == '/')) pasta.pop_back();
    if (pasta.back() == '\\') pasta.back() = PathDelim;
    return pasta.back() == PathDelim ? pasta : pasta + PathDelim;
}

double TTEF_Helpers::DataOuVazia(const std::string& pValor, const char* pFormato)
{
    if (pValor.empty()) return 0;
    try {
        return StrToDateTimeForaDoPadrao(pValor, pFormato);
    } catch (const std::exception&) {
        return 0;
    }
}

std::string TTEF_Helpers::SemAspas(std::string pLinha)
{
    std::erase(pLinha, '"');
    return pLinha;
}

TImpressoraProxy* TTEF_Helpers::ProxyDeImpressao(TImpressoraProxy* pImpressoraProxy)
{
    if (pImpressoraProxy) return pImpressoraProxy;
    if (impressoraProxy) return impressoraProxy.get();
    throw Exception("Impressora não configurada");
}

std::vector<std::string> TTEF_Helpers::RespostasDeixadas(const std::string& pPastaResp)
{
    std::vector<std::string> arquivos;
    std::vector<std::string> pastas{pPastaResp};
    while (!pastas.empty()) {
        const std::string pasta = pastas.back();
        pastas.pop_back();
        for (const TFileEntry& e : ListFolder(pasta)) {
            if (e.isDirectory) pastas.push_back(pasta + e.name + PathDelim);
            else if (MatchesMask(e.name, "IntPos.*"))
                arquivos.push_back(pasta + e.name);
        }
    }
    std::sort(arquivos.begin(), arquivos.end());
    return arquivos;
}

TArquivoIntPos TTEF_Helpers::CarregaArquivo(const std::string& pFileName)
{
    TStringList linhas;
    linhas.SetText(AnsiToUtf8(ReadFileBytes(pFileName)));
    try {
        return TStringList_to_TDictionary(linhas);
    } catch (const Exception& e) {
        throw Exception(e.Message() + " no arquivo " + pFileName);
    }
}

TArquivoIntPos TTEF_Helpers::TStringList_to_TDictionary(const TStringList& pLinhas)
{
    TArquivoIntPos arquivo;
    for (const std::string& linha : pLinhas) {
        // A blank line holds no field; taken as a key it would make a second
        // blank line look like a duplicate and fail the whole reply.
        if (linha.empty()) continue;
        // By position, whatever the separator: a line written without the
        // blanks around "=" loses the first characters of its value.
        const std::string chave = Copy(linha, 1, 7);
        const std::string valor = Trim(Copy(linha, 11, Length(linha)));
        if (!arquivo.emplace(chave, valor).second) throw Exception("Campo " + chave + " repetido");
    }
    return arquivo;
}

std::string TTEF_Helpers::LeCampo(const std::string& sCampo, const TArquivoIntPos& sArquivo)
{
    auto it = sArquivo.find(sCampo);
    return it == sArquivo.end() ? std::string() : it->second;
}

std::string TTEF_Helpers::Linha(const std::string& pCampo, const std::string& pValor)
{
    return pCampo + " = " + pValor;
}

void TTEF_Helpers::EnviaRequisicao(const std::vector<std::string>& pLinhas, const std::string& pPastaReq)
{
    std::string texto;
    for (const std::string& l : pLinhas) texto += l + "\r\n";
    texto += Linha("999-999", "0") + "\r\n";
    const std::string temporario = pPastaReq + ArquivoTemporario;
    WriteFileBytes(temporario, Utf8ToAnsi(texto));
    // A request the card program never took would otherwise stay in place
    // of this one (the move does not replace it), to be acted on by the card
    // program whenever it comes back, long after its payment was removed.
    ApagaArquivo(pPastaReq, ArquivoIntPos001);
    if (!RenameFile(temporario, pPastaReq + ArquivoIntPos001)) {
        DeleteFile(temporario);
        throw Exception(MensagemTEFInativo);
    }
}

void TTEF_Helpers::AguardaIntPosSTS(const std::string& pIdentificacao, const std::string& pPastaResp,
                                    const std::string& pPastaReq, TVarianteIntPos pVariante)
{
    for (int tentativa = 0; tentativa < TentativasStatus; ++tentativa) {
        Pausa(1000);
        if (pVariante == TVarianteIntPos::Padrao) ProcessaMensagens();
        const std::string status = LocalizaArquivo(pPastaResp, ArquivoStatus);
        if (status.empty()) continue;
        const TArquivoIntPos arquivo = CarregaArquivo(status);
        // Another request's acknowledgement belongs to whoever waits for it.
        if (LeCampo("001-000", arquivo) != pIdentificacao) continue;
        DeleteFile(status);
        if (pVariante == TVarianteIntPos::SiTef) ApagaArquivo(pPastaReq, ArquivoIntPos001);
        return;
    }
    // Nobody took the request: left in place, a card program started later
    // would charge a payment that no longer exists.
    ApagaArquivo(pPastaReq, ArquivoIntPos001);
    throw Exception(MensagemTEFInativo);
}

TArquivoIntPos TTEF_Helpers::AguardaIntPos001(int pIdentificacao, const std::string& pPastaResp,
                                              TVarianteIntPos pVariante)
{
    const std::string identificacao = IntToStr(pIdentificacao);
    for (;;) {
        const std::string resposta = LocalizaArquivo(pPastaResp, ArquivoIntPos001);
        if (resposta.empty()) {
            Pausa(IntervaloResposta);
            ProcessaMensagens();
            continue;
        }
        // The card program may still be writing it.
        Pausa(500);
        if (pVariante == TVarianteIntPos::Padrao) ProcessaMensagens();
        TArquivoIntPos arquivo = CarregaArquivo(resposta);
        if (LeCampo("001-000", arquivo) != identificacao) {
            DeleteFile(resposta);
            if (pVariante == TVarianteIntPos::SiTef) continue;
            throw Exception("Inconsistência no campo 001-000 do arquivo " + resposta + " gerado pelo TEFe");
        }
        // A reply kept earlier under the same identification is superseded
        // by this one (the move does not replace a file).
        ApagaArquivo(pPastaResp, NomeRespostaGuardada(identificacao));
        RenameFile(resposta, pPastaResp + NomeRespostaGuardada(identificacao));
        return arquivo;
    }
}

void TTEF_Helpers::MensagemIntPos(const TArquivoIntPos& pArquivoIntPos, TVarianteIntPos pVariante)
{
    const bool rastro = pVariante == TVarianteIntPos::SiTef;
    if (rastro) GravaLogTXT("MensagemIntPos inicio");
    const std::string mensagem = Trim(LeCampo("030-000", pArquivoIntPos));
    if (!mensagem.empty()) {
        if (rastro) GravaLogTXT("Antes do ShowModal");
        ShowNotice(mensagem, "ATENÇÃO", mtInformation, 5);
        if (rastro) GravaLogTXT("Depois do ShowModal");
    }
    if (rastro) GravaLogTXT("MensagemIntPos Fim");
}

std::string TTEF_Helpers::LocalizaArquivo(const std::string& pPasta, const std::string& pNome)
{
    if (FileExists(pPasta + pNome)) return pPasta + pNome;
    for (const TFileEntry& e : ListFolder(pPasta, pNome))
        if (!e.isDirectory) return pPasta + e.name;
    return "";
}

void TTEF_Helpers::ApagaArquivo(const std::string& pPasta, const std::string& pNome)
{
    for (const TFileEntry& e : ListFolder(pPasta, pNome))
        if (!e.isDirectory) DeleteFile(pPasta + e.name);
}

int TTEF_Helpers::IdentificacaoAleatoria()
{
    static std::mt19937 gerador{std::random_device{}()};
    return std::uniform_int_distribution<int>(0, 999998)(gerador);
}

void TTEF_Helpers::SetPausa(TPausa pPausa) { PausaSlot() = std::move(pPausa); }

void TTEF_Helpers::Pausa(int pMilissegundos)
{
    if (PausaSlot()) {
        PausaSlot()(pMilissegundos);
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(pMilissegundos));
}

void TTEF_Helpers::SetProcessaMensagens(std::function<void()> pProcessa) { ProcessaSlot() = std::move(pProcessa); }

void TTEF_Helpers::ProcessaMensagens()
{
    if (ProcessaSlot()) ProcessaSlot()();
}
