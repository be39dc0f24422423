/*
 * Keeps a failure count and the last message for each job, and tells the registered observers when
 * they change. TExecucaoTarefa brackets a run: its constructor calls Iniciar, and its destructor
 * picks Concluir or Interromper by whether an exception is leaving the scope. Falhou may come
 * inside or outside a run and counts differently in each case.
 */
#include "shell/uAvisoTarefas.h"

#include <algorithm>
#include <exception>

namespace {

// Indexed by TTarefa, so the order must follow the enum.
const char* const kTitulos[] = {
    "Vendas não enviadas ao KIVO-Corp",
    "Vendas abortadas não enviadas ao KIVO-Corp",
    "Movimentos de caixa não enviados ao KIVO-Corp",
    "Comissões não geradas",
};

// A status line holds one line: the engine's and the tools' messages come
// with line breaks.
std::string UmaLinha(const std::string& texto)
{
    std::string linha;
    for (char c : texto) {
        if (c == '\r' || c == '\n') {
            // A break becomes one blank, and none at the start: "a\r\nb\n" gives "a b".
            if (!linha.empty() && linha.back() != ' ') linha += ' ';
        } else {
            linha += c;
        }
    }
    while (!linha.empty() && linha.back() == ' ') linha.pop_back();
    return linha;
}

}  // namespace

void TAvisoTarefas::Iniciar(TTarefa pTarefa)
{
    TAviso& a = FAvisos[pTarefa];
    a.emExecucao = true;
    a.falhasDaExecucao = 0;
}

void TAvisoTarefas::Falhou(TTarefa pTarefa, const std::string& pItem, const std::string& pMensagem)
{
    TAviso& a = FAvisos[pTarefa];
    a.ultima = UmaLinha(pItem + ": " + pMensagem);
    // The first failure of a run replaces the old total: a notice at 5 goes to 1, then 2. Outside
    // a run it goes from 5 to 6.
    if (a.emExecucao) a.falhas = ++a.falhasDaExecucao;
    else
        ++a.falhas;
    Notificar();
}

void TAvisoTarefas::Concluir(TTarefa pTarefa)
{
    TAviso& a = FAvisos[pTarefa];
    if (!a.emExecucao) return;
    a.emExecucao = false;
    // A run with failures keeps its notice; with no notice to clear, the observers are not
    // disturbed.
    if (a.falhasDaExecucao > 0 || a.falhas == 0) return;
    a.falhas = 0;
    a.ultima.clear();
    Notificar();
}

void TAvisoTarefas::Interromper(TTarefa pTarefa) { FAvisos[pTarefa].emExecucao = false; }

std::string TAvisoTarefas::Texto() const
{
    std::string texto;
    for (int t = 0; t < 4; ++t) {
        const TAviso& a = FAvisos[t];
        if (a.falhas == 0) continue;
        if (!texto.empty()) texto += " | ";
        texto += std::string(kTitulos[t]) + ": " + std::to_string(a.falhas) + " (" + a.ultima + ")";
    }
    return texto;
}

bool TAvisoTarefas::TemFalha() const
{
    return std::any_of(std::begin(FAvisos), std::end(FAvisos), [](const TAviso& a) { return a.falhas > 0; });
}

void TAvisoTarefas::RegisterObserver(IObserverAvisoTarefas* pObserver) { FObservers.push_back(pObserver); }

void TAvisoTarefas::RemoveObserver(IObserverAvisoTarefas* pObserver)
{
    FObservers.erase(std::remove(FObservers.begin(), FObservers.end(), pObserver), FObservers.end());
}

void TAvisoTarefas::Limpar()
{
    for (TAviso& a : FAvisos) a = TAviso();
    Notificar();
}

void TAvisoTarefas::Notificar()
{
    // Over a copy: an observer may leave the list while it is told.
    const std::vector<IObserverAvisoTarefas*> observadores = FObservers;
    for (IObserverAvisoTarefas* o : observadores) o->UpdateAvisoTarefas();
}

TAvisoTarefas& AvisoTarefas()
{
    static TAvisoTarefas avisos;
    return avisos;
}

TExecucaoTarefa::TExecucaoTarefa(TTarefa pTarefa) : FTarefa(pTarefa), FExcecoes(std::uncaught_exceptions())
{
    AvisoTarefas().Iniciar(pTarefa);
}

TExecucaoTarefa::~TExecucaoTarefa()
{
    // Compared with the count at creation, not with zero, so a run started while another exception
    // is unwinding can still conclude.
    if (std::uncaught_exceptions() > FExcecoes) AvisoTarefas().Interromper(FTarefa);
    else
        AvisoTarefas().Concluir(FTarefa);
}
