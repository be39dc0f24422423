// kivo-sefaz-sim: runs the tax-authority simulator until SIGINT or SIGTERM.
//
//   kivo-sefaz-sim --dados <folder> [--schemas <PL folder>] --ca-clientes <pem>
//                  [--porta N] [--tabela <ZUZuNFeServicos.ini>]
//                  [--falha nenhuma|segurar|recusar|http500|vazio|digval|outrachave] [--espera ms]

#include "tools/sefazsim/uSimuladorSefaz.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>

namespace {
// The handler does nothing but set this flag, as very little is permitted inside a signal handler,
// and sig_atomic_t can be written there in one piece. main looks at it every 100 ms and does the
// real stopping on its own thread.
volatile std::sig_atomic_t fim = 0;
void Sinal(int) { fim = 1; }
}  // namespace

int main(int argc, char** argv)
{
    TOpcoesSimuladorSefaz o;
    std::string tabela, falha = "nenhuma";
    int espera = 0;
    // Arguments are taken in pairs, option then value, so i advances by two: in "--porta 8443
    // --espera 500", i = 1 reads the port and i = 3 the wait.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i], v = argv[i + 1];
        if (a == "--dados") o.PastaDados = v;
        else if (a == "--schemas")
            o.PastaSchemas = v;
        else if (a == "--ca-clientes")
            o.ArquivoCAClientes = v;
        else if (a == "--porta")
            o.Porta = std::atoi(v.c_str());
        else if (a == "--tabela")
            tabela = v;
        else if (a == "--falha")
            falha = v;
        else if (a == "--espera")
            espera = std::atoi(v.c_str());
        else {
            std::cerr << "opção desconhecida: " << a << "\n";
            return 2;
        }
    }
    if (o.PastaDados.empty() || o.ArquivoCAClientes.empty()) {
        std::cerr << "uso: kivo-sefaz-sim --dados <pasta> [--schemas <pasta>] --ca-clientes <pem>"
                     " [--porta N] [--tabela <arquivo>] [--falha modo] [--espera ms]\n";
        return 2;
    }
    try {
        TSimuladorSefaz sim(o);
        // Starting comes before the lines below because they need the port: with port 0 the system
        // picks one while the socket is opened, and URLBase and the service table carry that
        // number.
        sim.Iniciar();
        // A word outside this list runs as nenhuma.
        const TFalhaSefaz modo = falha == "segurar"      ? TFalhaSefaz::SegurarResposta
                                 : falha == "recusar"    ? TFalhaSefaz::RecusarConexao
                                 : falha == "http500"    ? TFalhaSefaz::Http500
                                 : falha == "vazio"      ? TFalhaSefaz::ResultadoVazio
                                 : falha == "digval"     ? TFalhaSefaz::DigValErrado
                                 : falha == "outrachave" ? TFalhaSefaz::OutraChave
                                                         : TFalhaSefaz::Nenhuma;
        // Set after Iniciar, which opens the listening socket whatever the mode. With recusar the
        // socket is then closed again, its port number already known to the address and the table.
        sim.DefinirFalha(modo, espera);
        if (!tabela.empty()) sim.GravarTabelaServicos(tabela);
        std::cout << sim.URLBase() << "\n"
                  << "CA: " << sim.ArquivoCA() << "\n"
                  << (sim.ValidaSchemas() ? "Mensagens validadas pelos esquemas de " + o.PastaSchemas
                                          : std::string("Esquemas oficiais não encontrados: mensagens conferidas só "
                                                        "quanto à forma do XML"))
                  << std::endl;
        std::signal(SIGINT, Sinal);
        std::signal(SIGTERM, Sinal);
        while (!fim) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        sim.Parar();
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    return 0;
}
