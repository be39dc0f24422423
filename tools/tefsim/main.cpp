// kivo-tef-sim: the card-payment program simulator on the IntPos file
// exchange, until SIGINT or SIGTERM. The amount typed for a card payment
// asks for the outcome (see uRoteiroPorValor.h); what happens is written
// line by line on the standard output.
//
//   kivo-tef-sim --requisicao <pasta> --resposta <pasta>

#include "tools/tefsim/uRoteiroPorValor.h"
#include "tools/tefsim/uSimuladorTEF.h"

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>

namespace {
volatile std::sig_atomic_t fim = 0;
void Sinal(int) { fim = 1; }

void Relatar(TRelatoTEF& relato, const TSimuladorTEF& sim)
{
    for (const std::string& l : relato.Novidades(sim.Requisicoes(), sim.Livro())) std::cout << l << std::endl;
}
}  // namespace

int main(int argc, char** argv)
{
    std::string requisicao, resposta;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if ((a == "--requisicao" || a == "--resposta") && i + 1 < argc) {
            (a == "--requisicao" ? requisicao : resposta) = argv[++i];
        } else {
            std::cerr << "opção desconhecida: " << a << "\n";
            return 2;
        }
    }
    if (requisicao.empty() || resposta.empty()) {
        std::cerr << "uso: kivo-tef-sim --requisicao <pasta> --resposta <pasta>\n";
        return 2;
    }
    for (const std::string& pasta : {requisicao, resposta}) {
        std::error_code erro;
        std::filesystem::create_directories(pasta, erro);
        if (!std::filesystem::is_directory(pasta)) {
            std::cerr << "kivo-tef-sim: não foi possível usar a pasta " << pasta << "\n";
            return 1;
        }
    }
    TSimuladorTEF sim(requisicao, resposta);
    sim.Escolha([](const TRequisicaoTEF& req) { return std::optional<TRoteiroTEF>(RoteiroPorValor(req)); });
    std::signal(SIGINT, Sinal);
    std::signal(SIGTERM, Sinal);
    sim.Iniciar(50);
    std::cout << "kivo-tef-sim: requisições em " << requisicao << ", respostas em " << resposta
              << " (centavos ,51 recusa; ,52 sem resposta)" << std::endl;
    TRelatoTEF relato;
    while (!fim) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        Relatar(relato, sim);
    }
    sim.Finalizar();
    Relatar(relato, sim);
    return 0;
}
