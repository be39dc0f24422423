/*
 * Binds three functions of a scale library and calls them in the order open, read, close for each
 * weighing. The constructor loads the library, resolves the functions and then derives the port
 * number, throwing when a step fails. A finished object therefore has its three pointers set, and
 * GetPeso calls them without checking.
 */
#include "devices/scale/uBalancaToledoPrix.h"

#include "platform/uSleep.h"
#include "platform/uSysUtils.h"

#include "shell/uCaminhoBiblioteca.h"
#include "shell/uFuncoesUteis.h"
#include "shell/uVariaveisGlobais.h"

#include "sale/uModelCaixaPDV.h"

namespace {

const char* const kNomeBiblioteca = "P05.dll";

// Turns a missing export into an exception that names it, so the result is never null.
template <class F>
F Liga(const TDynLib& lib, const char* nome)
{
    F f = DynLibFunction<F>(lib, nome);
    if (!f) throw Exception(std::string("Erro ao carregar função ") + nome + " da DLL " + kNomeBiblioteca);
    return f;
}

}  // namespace

TBalancaToledoPrix::TBalancaToledoPrix(const std::string& biblioteca)
{
    const std::string caminho =
        biblioteca.empty() ? CaminhoBibliotecaConfigurada(SecaoBibliotecas, "TBalancaToledoPrix", ArquivoPadrao)
                           : biblioteca;
    if (!hDLLP0.Load(caminho)) throw Exception(std::string("Não foi possivel localizar a dll ") + kNomeBiblioteca);
    FAbrePorta = Liga<TAbrePorta>(hDLLP0, "AbrePorta");
    FFechaPorta = Liga<TFechaPorta>(hDLLP0, "FechaPorta");
    FPegaPeso = Liga<TPegaPeso>(hDLLP0, "PegaPeso");

    const std::string porta = caixaPDV ? caixaPDV->H4_PORTA_BALANCA : std::string();
    // An empty setting is accepted as port 0. Otherwise only the digits count, so "COM3" gives 3.
    if (porta.empty()) {
        intPorta = 0;
    } else if (!TryStrToInt(SomenteNumero(porta), intPorta)) {
        throw Exception("Erro ao configurar portar de comunicação com a balança");
    }
    xBalanca.PortaBal = intPorta;
    xBalanca.BaudRateBal = 2;
    xBalanca.DataBitsBal = 1;
    xBalanca.ParidadeBal = 0;
    // A library that failed to bind goes with the half-made driver; a bound
    // one stays until the process ends.
    hDLLP0.SetFreeOnDestroy(false);
}

double TBalancaToledoPrix::GetPeso()
{
    double resultado = 0;
    DebugTXT("Inicio TBalancaToledoPrix.GetPeso");
    DebugTXT("Vai abrir a porta (" + IntToStr(xBalanca.PortaBal) + ") da balança");
    if (FAbrePorta(xBalanca.PortaBal, xBalanca.BaudRateBal, xBalanca.DataBitsBal, xBalanca.ParidadeBal) != 1)
        throw Exception("Não foi possível abrir porta de comunicação com a balança");
    DebugTXT("Balança abriu a porta com sucesso");
    // Closes the port on every way out of the block below. A destructor must not let an exception
    // escape, or the process would terminate, hence the catch around the log line.
    struct TFecha {
        TFechaPorta fechar;
        ~TFecha()
        {
            fechar();
            try {
                DebugTXT("Fechado a porta da balança");
            } catch (const std::exception&) {
            }
        }
    };
    {
        TFecha fecha{FFechaPorta};
        for (int tentativa = 1; tentativa <= 3; ++tentativa) {
            try {
                // The library fills six characters; the spare bytes keep a
                // library that also writes a terminator inside the buffer.
                char peso[8] = {' ', ' ', ' ', ' ', ' ', ' ', '\0', '\0'};
                if (FPegaPeso(1, peso, "") == 1) {
                    const std::string lido(peso, 6);
                    DebugTXT("Balança pegou o peso " + lido + " na tentativa " + IntToStr(tentativa));
                    // The six characters are whole thousandths: "001234" becomes 1.234. A text
                    // that is not an integer throws, is logged below and uses up one attempt.
                    resultado = StrToInt(lido) / 1000.0;
                }
            } catch (const std::exception& e) {
                DebugTXT(std::string("Balança Toledo: ") + "\r" + e.what());
            }
            if (resultado > 0) break;
            Sleep(500);
        }
        if (resultado > 0) Beep(3000, 500);
    }
    DebugTXT("Fim TBalancaToledoPrix.GetPeso");
    return resultado;
}
