// kivo-terminal-setup: points a terminal's installation at the back office
// on a Firebird server and gives it its terminal number (see
// uConfiguracaoTerminal.h); --criar makes the installation first, from
// nothing; --verificar reports its state.

#include "platform/uSysUtils.h"

#include "tools/configuracao/uConfiguracaoTerminal.h"

#include <csignal>
#include <cstdio>
#include <exception>
#include <fcntl.h>
#include <string>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

// The person's terminal, when the command runs from one; run from a script
// (its standard input a file or a pipe) nothing is asked.
class TTerminal {
public:
    // The questions go through /dev/tty and only standard input decides whether there is a
    // terminal, so a redirected output does not swallow a prompt. With a piped input, or when the
    // open fails, FFd is -1 and Existe answers false.
    TTerminal() : FFd(isatty(STDIN_FILENO) ? open("/dev/tty", O_RDWR | O_CLOEXEC) : -1) {}
    ~TTerminal()
    {
        if (FFd >= 0) close(FFd);
    }
    bool Existe() const { return FFd >= 0; }

    // Callers ask Existe first. The line is read byte by byte up to the line end; an end of input
    // or a read error also ends it and gives what was typed so far, perhaps nothing.
    std::string Perguntar(const std::string& pPergunta, bool pEco)
    {
        Escrever(pPergunta);
        termios antes{};
        const bool semEco = !pEco && tcgetattr(FFd, &antes) == 0;
        if (semEco) {
            termios t = antes;
            t.c_lflag &= tcflag_t(~ECHO);
            // Stored before the handler is installed: a signal handler takes no captures, so it
            // finds the descriptor and the old settings only here.
            Restaurar() = {FFd, antes};
            std::signal(SIGINT, [](int) {
                tcsetattr(Restaurar().fd, TCSAFLUSH, &Restaurar().modo);
                // 130 is 128 + 2, the shell's status for a command ended by SIGINT. _exit runs no
                // destructors or exit handlers, which must not run inside a signal handler.
                _exit(130);
            });
            // TCSAFLUSH also drops keys typed before the prompt, so they do not become part of the
            // password.
            tcsetattr(FFd, TCSAFLUSH, &t);
        }
        std::string linha;
        char c;
        while (read(FFd, &c, 1) == 1 && c != '\n') linha += c;
        if (semEco) {
            tcsetattr(FFd, TCSAFLUSH, &antes);
            std::signal(SIGINT, SIG_DFL);
            // The Enter that ended the password was not echoed either, so the line end is written
            // here.
            Escrever("\n");
        }
        if (!linha.empty() && linha.back() == '\r') linha.pop_back();
        return linha;
    }

private:
    void Escrever(const std::string& s)
    {
        if (write(FFd, s.data(), s.size()) < 0) {}
    }
    struct TModo {
        int fd = -1;
        termios modo{};
    };
    // Perguntar makes the first call, before it installs the handler, so the static object is
    // never first built inside the handler.
    static TModo& Restaurar()
    {
        static TModo modo;
        return modo;
    }
    int FFd;
};

// Carriage returns of the program's messages become line ends.
std::string Linhas(std::string s)
{
    for (char& c : s)
        if (c == '\r') c = '\n';
    return s;
}

class TOperadorDoTerminal : public IConfiguracaoOperador {
public:
    explicit TOperadorDoTerminal(TTerminal& pTerminal) : FTerminal(pTerminal) {}
    void Informar(const std::string& pTexto) override
    {
        std::printf("%s\n", Linhas(pTexto).c_str());
        std::fflush(stdout);
    }
    // Anything but "s" or "sim" is a no, whatever the case or the spaces around it: " SIM " is a
    // yes, an empty line is not. Without a terminal the answer is no, so an unattended run never
    // agrees by accident.
    bool Confirmar(const std::string& pPergunta) override
    {
        if (!FTerminal.Existe()) return false;
        const std::string r = LowerCase(Trim(FTerminal.Perguntar(pPergunta + " (s/N) ", true)));
        return r == "s" || r == "sim";
    }

private:
    TTerminal& FTerminal;
};

// pOpcao: the option that names a file with it.
std::string Senha(TTerminal& pTerminal, const std::string& pArquivo, const std::string& pOpcao,
                  const std::string& pPergunta)
{
    // A file wins even when there is a terminal to ask at.
    if (!pArquivo.empty()) return LerSenhaDoArquivo(pArquivo);
    if (!pTerminal.Existe())
        throw Exception("Sem um terminal para digitar a senha: informe o arquivo que a contém com " + pOpcao + ".");
    return pTerminal.Perguntar(pPergunta, false);
}

}  // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> argumentos(argv + 1, argv + argc);
    if (argumentos.empty() || argumentos[0] == "--help" || argumentos[0] == "-h") {
        std::fputs(UsoDaConfiguracao().c_str(), argumentos.empty() ? stderr : stdout);
        return argumentos.empty() ? 2 : 0;
    }
    TOpcoesTerminal opcoes;
    try {
        opcoes = LerOpcoesTerminal(argumentos);
    } catch (const std::exception& e) {
        // Exit status 2 means the command line could not be read; 1 means the work failed or
        // --verificar found the terminal not ready.
        std::fprintf(stderr, "kivo-terminal-setup: %s\n%s", Linhas(e.what()).c_str(), UsoDaConfiguracao().c_str());
        return 2;
    }
    TTerminal terminal;
    TOperadorDoTerminal operador(terminal);
    try {
        if (opcoes.Verificar) return VerificarTerminal(opcoes.Pasta, operador) ? 0 : 1;
        opcoes.Senha = Senha(terminal, opcoes.ArquivoSenha, "--senha-arquivo",
                             "Senha do usuário " + opcoes.Usuario + " no servidor " + opcoes.Servidor + ": ");
        if (!opcoes.UsuarioArquivos.empty())
            opcoes.SenhaArquivos = Senha(terminal, opcoes.ArquivoSenhaArquivos, "--senha-arquivos-arquivo",
                                         "Senha do usuário " + opcoes.UsuarioArquivos + " dos arquivos mensais: ");
        if (opcoes.Criar) CriarInstalacao(opcoes, operador);
        else
            ConfigurarTerminal(opcoes, operador);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kivo-terminal-setup: %s\n", Linhas(e.what()).c_str());
        return 1;
    }
    return 0;
}
