/*
 * Turns request files into scripted reply files and keeps a ledger of the approved transactions.
 * Avancar drives it all: under FMutex it runs Passo, which takes a waiting request, lets Atender
 * queue the outputs in FSaidas and writes those whose time has come. Replies are built when the
 * request is taken, but an approval enters the ledger only when its file is written; Liquidar
 * later settles that entry on CNF or NCN. The private steps rely on the caller holding the mutex,
 * which is not recursive, so none of them may call a public method that locks it. The RoteiroSiTef
 * and RoteiroPayGo functions only fill in scripts and touch no simulator state.
 */
#include "tools/tefsim/uSimuladorTEF.h"

#include "platform/uClasses.h"
#include "platform/uDateUtils.h"
#include "platform/uEncoding.h"
#include "platform/uFiles.h"
#include "platform/uSysUtils.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace {

// Paths are built by plain concatenation, so the delimiter has to be there already. An empty
// folder stays empty, since adding one would turn a relative name into a path from the root.
std::string ComSeparador(std::string pasta)
{
    if (!pasta.empty() && pasta.back() != PathDelim) pasta += PathDelim;
    return pasta;
}

// The file of the folder with that name in any case; "" when there is none.
std::string Localiza(const std::string& pasta, const std::string& nome)
{
    for (const TFileEntry& e : ListFolder(pasta, nome))
        if (!e.isDirectory) return pasta + e.name;
    return "";
}

// CNF and NCN get an acknowledgement only; any other operation, even an unknown one, also gets a
// reply.
bool Responde(const std::string& operacao) { return operacao != "CNF" && operacao != "NCN"; }

// Each pair becomes a line such as "000-000 = CRT" with CR LF; the extras follow without any
// formatting, which is how malformed or repeated lines get into a reply.
std::string Texto(const std::vector<std::pair<std::string, std::string>>& campos,
                  const std::vector<std::string>& extras = {})
{
    std::string t;
    for (const auto& [chave, valor] : campos) t += chave + " = " + valor + "\r\n";
    for (const std::string& l : extras) t += l + "\r\n";
    return t;
}

}  // namespace

namespace RoteiroSiTef {

TRoteiroTEF Aprovada(int linhas, int corte)
{
    TRoteiroTEF r;
    r.Comprovante.clear();
    for (int i = 1; i <= linhas; ++i) r.Comprovante.push_back("LINHA " + FormatFloat("00", i));
    // 028-001 is not among the fields Resposta writes itself, so it ends up after them: corte 6
    // adds "028-001 = 6" behind the message.
    if (corte > 0) r.Campos.emplace_back("028-001", IntToStr(corte));
    return r;
}

TRoteiroTEF ComValores(const std::string& troco, const std::string& cobrado)
{
    TRoteiroTEF r;
    if (!troco.empty()) r.Campos.emplace_back("200-000", troco);
    if (!cobrado.empty()) r.Campos.emplace_back("210-081", cobrado);
    return r;
}

// The default receipt stays in the script but is never sent, because Resposta writes receipt
// fields for approvals only.
TRoteiroTEF Recusada(const std::string& mensagem)
{
    TRoteiroTEF r;
    r.Aprovar = false;
    r.Mensagem = mensagem;
    return r;
}

}  // namespace RoteiroSiTef

namespace RoteiroPayGo {

TRoteiroTEF Aprovada(const TVias& vias, bool pedeConfirmacao)
{
    TRoteiroTEF r;
    r.Comprovante.clear();
    for (int i = 1; i <= vias.Completas; ++i) r.Comprovante.push_back("COMPROVANTE " + FormatFloat("00", i));
    r.Campos.emplace_back("739-000", "REDE01");
    r.Campos.emplace_back("740-000", "411111");
    if (pedeConfirmacao) r.Campos.emplace_back("729-000", "2");
    if (!vias.Quais.empty()) r.Campos.emplace_back("737-000", vias.Quais);
    // Writes one copy as a count followed by numbered lines in quotes: two customer lines give
    // 712-000 = 2, then 713-001 and 713-002. An empty copy writes no count either.
    auto via = [&](const char* quantidade, const char* prefixo, const std::vector<std::string>& linhas) {
        if (linhas.empty()) return;
        r.Campos.emplace_back(quantidade, IntToStr(int64_t(linhas.size())));
        for (size_t i = 0; i < linhas.size(); ++i)
            r.Campos.emplace_back(std::string(prefixo) + "-" + FormatFloat("000", double(i + 1)),
                                  "\"" + linhas[i] + "\"");
    };
    via("712-000", "713", vias.Cliente);
    via("714-000", "715", vias.Lojista);
    return r;
}

TRoteiroTEF ComValores(const std::string& total, const std::string& troco, const std::string& desconto)
{
    // Starts from the default approval, so the three-line receipt and 729-000 = 2 are in the reply
    // as well.
    TRoteiroTEF r = Aprovada();
    // Replaces the echoed amount in place when the request carried one, and is added at the end
    // otherwise.
    if (!total.empty()) r.Campos.emplace_back("003-000", total);
    if (!troco.empty()) r.Campos.emplace_back("708-000", troco);
    if (!desconto.empty()) r.Campos.emplace_back("709-000", desconto);
    return r;
}

TRoteiroTEF Recusada(const std::string& mensagem)
{
    TRoteiroTEF r;
    r.Aprovar = false;
    r.Mensagem = mensagem;
    return r;
}

}  // namespace RoteiroPayGo

// Searches from the newest entry back. The pointer refers into Transacoes, so it is valid only
// while this ledger lives and the vector is unchanged; keep the copy returned by Livro() in a
// variable before using it.
const TTransacaoSimulada* TLivroTEF::Procura(const std::string& operacao, const std::string& identificacao) const
{
    for (auto it = Transacoes.rbegin(); it != Transacoes.rend(); ++it)
        if (it->Operacao == operacao && it->Identificacao == identificacao) return &*it;
    return nullptr;
}

// Counts by settlement state alone; a cancelled transaction still counts under the state it has.
int TLivroTEF::Quantas(TTransacaoSimulada::TEstado estado) const
{
    int n = 0;
    for (const auto& t : Transacoes) n += t.Estado == estado;
    return n;
}

// The first occurrence wins when a key is repeated. A missing key and an empty value both give "",
// so callers cannot tell them apart.
std::string TRequisicaoTEF::Campo(const std::string& chave) const
{
    for (const auto& [k, v] : Campos)
        if (k == chave) return v;
    return "";
}

TSimuladorTEF::TSimuladorTEF(std::string pastaRequisicao, std::string pastaResposta)
    : FPastaReq(ComSeparador(std::move(pastaRequisicao))), FPastaResp(ComSeparador(std::move(pastaResposta)))
{
}

// The thread uses this object's members and must have ended before they are destroyed; destroying
// a joinable std::thread would also terminate the program.
TSimuladorTEF::~TSimuladorTEF() { Finalizar(); }

void TSimuladorTEF::Roteiro(const std::string& operacao, TRoteiroTEF roteiro)
{
    std::lock_guard<std::mutex> g(FMutex);
    FRoteiros[operacao].push_back(std::move(roteiro));
}

void TSimuladorTEF::Padrao(const std::string& operacao, TRoteiroTEF roteiro)
{
    std::lock_guard<std::mutex> g(FMutex);
    FPadroes[operacao] = std::move(roteiro);
}

void TSimuladorTEF::Escolha(TEscolhaRoteiro escolha)
{
    std::lock_guard<std::mutex> g(FMutex);
    FEscolha = std::move(escolha);
}

// Stops only the taking of requests: outputs already queued are still written as time moves on.
void TSimuladorTEF::Parar(bool parado)
{
    std::lock_guard<std::mutex> g(FMutex);
    FParado = parado;
}

void TSimuladorTEF::Avancar(int milissegundos)
{
    std::lock_guard<std::mutex> g(FMutex);
    // The first pass takes a waiting request at the old time, so its delays count from before the
    // step. With FAgora at 1000 and a reply delay of 100, Avancar(100) writes the acknowledgement
    // in this pass and the reply in the second, at 1100.
    Passo();
    FAgora += milissegundos;
    Passo();
}

void TSimuladorTEF::Iniciar(int intervalo)
{
    // Ends an earlier run first, because assigning to a std::thread that is still joinable
    // terminates the program.
    Finalizar();
    {
        std::lock_guard<std::mutex> g(FMutex);
        FRodando = true;
    }
    FThread = std::thread([this, intervalo] {
        for (;;) {
            {
                // The lock is released before Avancar, which takes the same mutex itself.
                std::lock_guard<std::mutex> g(FMutex);
                if (!FRodando) return;
            }
            Avancar(intervalo);
            std::this_thread::sleep_for(std::chrono::milliseconds(intervalo));
        }
    });
}

void TSimuladorTEF::Finalizar()
{
    {
        // The lock must be dropped before join: the thread needs the mutex to see the flag, and
        // waiting for it with the mutex held would never end. Without a started thread this does
        // nothing more than clear the flag.
        std::lock_guard<std::mutex> g(FMutex);
        FRodando = false;
    }
    if (FThread.joinable()) FThread.join();
}

TLivroTEF TSimuladorTEF::Livro() const
{
    std::lock_guard<std::mutex> g(FMutex);
    return FLivro;
}

std::vector<TRequisicaoTEF> TSimuladorTEF::Requisicoes() const
{
    std::lock_guard<std::mutex> g(FMutex);
    return FRequisicoes;
}

int64_t TSimuladorTEF::Agora() const
{
    std::lock_guard<std::mutex> g(FMutex);
    return FAgora;
}

// Tries the queued scripts, then the choice, then the operation's default, and finally a plain
// TRoteiroTEF, which approves. It uses up a queued script, so it must be called just once per
// request taken.
TRoteiroTEF TSimuladorTEF::RoteiroDe(const TRequisicaoTEF& req)
{
    auto& fila = FRoteiros[req.Operacao];
    if (!fila.empty()) {
        TRoteiroTEF r = std::move(fila.front());
        fila.pop_front();
        return r;
    }
    if (FEscolha)
        if (std::optional<TRoteiroTEF> escolhido = FEscolha(req)) return *escolhido;
    auto it = FPadroes.find(req.Operacao);
    return it == FPadroes.end() ? TRoteiroTEF() : it->second;
}

void TSimuladorTEF::Passo()
{
    const std::string emMaos = FParado ? std::string() : TomarRequisicao();
    // In order: an acknowledgement always goes before its reply.
    while (!FSaidas.empty() && FSaidas.front().Quando <= FAgora) {
        const TSaida& s = FSaidas.front();
        // The front output waits until the terminal has removed the earlier reply, and holds back
        // everything queued behind it; the next pass tries again.
        if (s.EsperaSumir && !Localiza(FPastaResp, s.Nome).empty()) break;
        Escrever(s);
        FSaidas.erase(FSaidas.begin());
    }
    // The request taken leaves the request folder only now, with what was
    // due at once written: a terminal on a clock of its own that watches the
    // folder finds it empty only once the acknowledgement is in place.
    if (!emMaos.empty()) DeleteFile(emMaos);
}

std::string TSimuladorTEF::TomarRequisicao()
{
    const std::string arquivo = Localiza(FPastaReq, "IntPos.001");
    if (arquivo.empty()) {
        // With the folder empty the remembered request is forgotten, so the same bytes written
        // again count as a new request.
        FRequisicaoDeixada.clear();
        return "";
    }
    std::string bytes;
    try {
        bytes = ReadFileBytes(arquivo);
    } catch (...) {
        // A file that cannot be read yet is left for the next pass; no script has been used up at
        // this point.
        return "";
    }
    // A request left in place on purpose is seen again on every pass; comparing its bytes keeps it
    // from being answered twice.
    if (bytes == FRequisicaoDeixada) return "";

    TRequisicaoTEF req;
    req.Texto = AnsiToUtf8(bytes);
    TStringList linhas;
    linhas.SetText(req.Texto);
    for (const std::string& l : linhas) {
        const size_t igual = l.find('=');
        // The key is the first seven characters and the value is what follows the first "=", so a
        // control code such as "SIMULADOR-TEF;NSU=000001" keeps its own equals signs.
        const std::string chave = Trim(l.substr(0, std::min<size_t>(7, l.size())));
        const std::string valor = igual == std::string::npos ? "" : Trim(l.substr(igual + 1));
        if (!chave.empty()) req.Campos.emplace_back(chave, valor);
    }
    req.Operacao = req.Campo("000-000");
    req.Identificacao = req.Campo("001-000");

    const TRoteiroTEF roteiro = RoteiroDe(req);
    FRequisicoes.push_back(req);
    std::string emMaos;
    if (roteiro.ApagaRequisicao) {
        // Out of the terminal's way at once (its next request is written
        // where this one stood), but kept in the folder under a name of the
        // simulator's own until it is answered.
        emMaos = FPastaReq + ".tefsim-requisicao";
        if (std::rename(arquivo.c_str(), emMaos.c_str()) != 0) emMaos.clear();
        FRequisicaoDeixada.clear();
    } else {
        FRequisicaoDeixada = bytes;
    }
    Atender(req, roteiro);
    return emMaos;
}

// Queues the outputs for one request, each timed from the previous one. Taken at 1000 with
// AtrasoStatus 100 and AtrasoResposta 50, the acknowledgement falls due at 1100 and the reply at
// 1150. With a wrong identification first and StatusCorretoApos 200, these become 1100 for the
// wrong one, 1300 for the right one and 1350 for the reply.
void TSimuladorTEF::Atender(const TRequisicaoTEF& req, const TRoteiroTEF& roteiro)
{
    // Leaves before Liquidar, so an unacknowledged CNF or NCN does not change the ledger.
    if (roteiro.SemStatus) return;
    // Settles the transaction as soon as the request is taken, whatever the delay of the
    // acknowledgement.
    if (!Responde(req.Operacao)) Liquidar(req);

    auto status = [&](int64_t quando, const std::string& identificacao) {
        TSaida s;
        s.Quando = quando;
        s.Nome = roteiro.NomeStatus;
        s.Texto = Texto({{"000-000", req.Operacao}, {"001-000", identificacao}});
        FSaidas.push_back(std::move(s));
    };
    int64_t quando = FAgora + roteiro.AtrasoStatus;
    if (!roteiro.IdentificacaoStatus.empty()) {
        status(quando, roteiro.IdentificacaoStatus);
        if (roteiro.StatusCorretoApos < 0) return;
        quando += roteiro.StatusCorretoApos;
    }
    status(quando, req.Identificacao);
    if (!Responde(req.Operacao)) return;

    quando += roteiro.AtrasoResposta;
    // The flag vale marks the reply that carries the request's own identification; only that one
    // may reach the ledger or the list of refusals when it is written.
    auto resposta = [&](const std::string& identificacao, bool esperaSumir, bool vale) {
        TSaida s;
        s.Quando = quando;
        s.Resposta = true;
        s.Nome = roteiro.NomeResposta;
        s.EsperaSumir = esperaSumir;
        s.Texto = Resposta(req, roteiro, identificacao, s.Transacao);
        s.Aprovada = vale && roteiro.Aprovar;
        s.Recusada = vale && !roteiro.Aprovar;
        if (req.Operacao == "CNC") s.NSUCancelado = req.Campo("012-000");
        FSaidas.push_back(std::move(s));
    };
    if (!roteiro.IdentificacaoResposta.empty()) {
        resposta(roteiro.IdentificacaoResposta, false, false);
        if (!roteiro.RespostaCorretaDepois) return;
        resposta(req.Identificacao, true, true);
        return;
    }
    resposta(req.Identificacao, false, true);
}

// Builds the reply text and fills transacao from the finished fields. Script changes come after
// the standard fields and removals come last, so SemCampos wins over Campos for the same key.
std::string TSimuladorTEF::Resposta(const TRequisicaoTEF& req, const TRoteiroTEF& roteiro,
                                    const std::string& identificacao, TTransacaoSimulada& transacao)
{
    std::vector<std::pair<std::string, std::string>> campos;
    campos.emplace_back("000-000", req.Operacao);
    campos.emplace_back("001-000", identificacao);
    for (const char* eco : {"002-000", "003-000"})
        if (!req.Campo(eco).empty()) campos.emplace_back(eco, req.Campo(eco));
    campos.emplace_back("004-000", "0");
    campos.emplace_back("009-000", roteiro.Aprovar ? "0" : "5");
    if (roteiro.Aprovar) {
        const TDateTime agora = Now();
        // Each approved reply built takes a new number, so a wrong reply followed by the right one
        // uses two, such as 000001 and 000002.
        const std::string nsu = FormatFloat("000000", ++FNSU);
        const std::string produto = req.Campo("010-000").empty() ? "VISA CREDITO" : req.Campo("010-000");
        campos.emplace_back("010-000", produto);
        campos.emplace_back("010-001", "00125");
        campos.emplace_back("010-003", "00001");
        campos.emplace_back("010-004", "411111");
        campos.emplace_back("012-000", nsu);
        campos.emplace_back("013-000", "A1B2C3");
        campos.emplace_back("022-000", FormatDateTime("ddmmyyyy", agora));
        campos.emplace_back("023-000", FormatDateTime("hhnnss", agora));
        // Longer than thirty characters, as some networks' control codes
        // are: a confirmation sent back cut short matches nothing.
        campos.emplace_back("027-000", "SIMULADOR-TEF;NSU=" + nsu + ";ID=" + req.Identificacao + ";" +
                                           FormatDateTime("yyyymmddhhnnss", agora));
        campos.emplace_back("028-000", IntToStr(int64_t(roteiro.Comprovante.size())));
        for (size_t i = 0; i < roteiro.Comprovante.size(); ++i)
            campos.emplace_back("029-" + FormatFloat("000", double(i + 1)), "\"" + roteiro.Comprovante[i] + "\"");
    }
    campos.emplace_back("030-000", !roteiro.Mensagem.empty() ? roteiro.Mensagem
                                   : roteiro.Aprovar         ? "TRANSACAO APROVADA"
                                                             : "TRANSACAO NEGADA");
    // Setting a key twice here leaves one field with the last value; a true duplicate has to come
    // from LinhasExtras.
    for (const auto& [chave, valor] : roteiro.Campos) {
        bool trocado = false;
        for (auto& c : campos)
            if (c.first == chave) {
                c.second = valor;
                trocado = true;
            }
        if (!trocado) campos.emplace_back(chave, valor);
    }
    for (const std::string& sem : roteiro.SemCampos)
        std::erase_if(campos, [&](const auto& c) { return c.first == sem; });

    // Reads from the final list, so the ledger holds the control code and NSU the terminal will
    // see, including ones the script replaced. A removed field is recorded as "".
    auto campo = [&](const char* chave) {
        for (const auto& c : campos)
            if (c.first == chave) return c.second;
        return std::string();
    };
    transacao.Operacao = req.Operacao;
    transacao.Identificacao = req.Identificacao;
    transacao.Finalizacao = campo("027-000");
    transacao.NSU = campo("012-000");
    transacao.Valor = req.Campo("003-000");
    return Texto(campos, roteiro.LinhasExtras);
}

// Looks for the newest transaction whose identification and control code both match. Repeating the
// same settlement is accepted and changes nothing, while the opposite one is recorded in Falhas
// and the earlier state stays.
void TSimuladorTEF::Liquidar(const TRequisicaoTEF& req)
{
    const std::string finalizacao = req.Campo("027-000");
    const std::string quem = req.Operacao + " 001-000 = " + req.Identificacao + ", 027-000 = " + finalizacao;
    for (auto it = FLivro.Transacoes.rbegin(); it != FLivro.Transacoes.rend(); ++it) {
        if (it->Identificacao != req.Identificacao || it->Finalizacao != finalizacao) continue;
        const bool confirma = req.Operacao == "CNF";
        const auto contrario = confirma ? TTransacaoSimulada::tsDesfeita : TTransacaoSimulada::tsConfirmada;
        if (it->Estado == contrario) {
            FLivro.Falhas.push_back(quem + ": transação já " + (confirma ? "desfeita" : "confirmada"));
            return;
        }
        it->Estado = confirma ? TTransacaoSimulada::tsConfirmada : TTransacaoSimulada::tsDesfeita;
        return;
    }
    // Reached only when no approved transaction matched. The refusal is recognised by
    // identification alone, and an NCN for it still goes to Falhas.
    if (req.Operacao == "CNF" &&
        std::find(FRecusadas.begin(), FRecusadas.end(), req.Identificacao) != FRecusadas.end()) {
        FLivro.Encerradas.push_back(quem);
        return;
    }
    FLivro.Falhas.push_back(quem + ": nenhuma transação aprovada");
}

void TSimuladorTEF::Escrever(const TSaida& saida)
{
    static int sequencia = 0;
    // The temporary file lies in the reply folder itself, so the rename stays within one folder;
    // the counter gives each write its own name.
    const std::string temporario = FPastaResp + ".tefsim-" + IntToStr(++sequencia) + ".tmp";
    WriteFileBytes(temporario, Utf8ToAnsi(saida.Texto));
    // Replaces a file of the same name, as the card programs do.
    std::rename(temporario.c_str(), (FPastaResp + saida.Nome).c_str());
    if (saida.Recusada) FRecusadas.push_back(saida.Transacao.Identificacao);
    if (!saida.Aprovada) return;
    FLivro.Transacoes.push_back(saida.Transacao);
    // An approved cancellation names the transaction it cancels by its NSU.
    if (saida.NSUCancelado.empty()) return;
    // The cancellation has just been added to this same list, so CNC entries are passed over and
    // only the transactions they name are marked.
    for (auto& t : FLivro.Transacoes)
        if (t.Operacao != "CNC" && t.NSU == saida.NSUCancelado) t.Cancelada = true;
}
