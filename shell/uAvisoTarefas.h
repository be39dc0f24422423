#pragma once
// Failures of the jobs that run without the operator asking for them one by
// one: posting pending and abandoned sales, sending cash movements,
// generating commissions. Each failure still goes to the program log, which
// writes only when its file exists; it is also kept here, one notice per
// job, for the screen the program runs on to show in its status line, so
// that a broken back office or archive is seen the same day.
//
// A run of a job counts its failures from Iniciar to Concluir; a run that
// ends without any clears that job's notice. A failure outside a run (one
// movement sent as it is written) sets the notice until the next clean run.

#include <string>
#include <vector>

enum TTarefa { ttVendasPendentes, ttVendasAbortadas, ttMovimentosCaixa, ttComissoes };

class IObserverAvisoTarefas {
public:
    virtual ~IObserverAvisoTarefas() = default;
    // Told after every change of the notices.
    virtual void UpdateAvisoTarefas() = 0;
};

class TAvisoTarefas {
public:
    void Iniciar(TTarefa pTarefa);
    // pItem names what failed ("venda 12"), pMensagem why.
    void Falhou(TTarefa pTarefa, const std::string& pItem, const std::string& pMensagem);
    void Concluir(TTarefa pTarefa);
    // Ends a run that did not go through, keeping the notice.
    void Interromper(TTarefa pTarefa);

    // The line to show: the notice of every failing job, "" when none is.
    std::string Texto() const;
    bool TemFalha() const;

    void RegisterObserver(IObserverAvisoTarefas* pObserver);
    void RemoveObserver(IObserverAvisoTarefas* pObserver);
    // Forgets every notice (a new run of the program, tests).
    void Limpar();

private:
    struct TAviso {
        bool emExecucao = false;
        int falhasDaExecucao = 0;
        int falhas = 0;
        std::string ultima;
    };
    void Notificar();

    TAviso FAvisos[4];
    std::vector<IObserverAvisoTarefas*> FObservers;
};

// The process-wide notices.
TAvisoTarefas& AvisoTarefas();

// One run of a job: Iniciar on creation, Concluir when it ends. A run that
// ends by raising did not go through: it keeps the job's notice as it was
// (the caller shows the error itself).
class TExecucaoTarefa {
public:
    explicit TExecucaoTarefa(TTarefa pTarefa);
    ~TExecucaoTarefa();
    TExecucaoTarefa(const TExecucaoTarefa&) = delete;
    TExecucaoTarefa& operator=(const TExecucaoTarefa&) = delete;

private:
    TTarefa FTarefa;
    int FExcecoes;
};
