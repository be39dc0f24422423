#pragma once
// The technician's set-up of a terminal on a Firebird server: points an
// installation (its folder, with "KIVOSat.ini" and its local database) at
// the back office on the server, with the server's account and the
// monthly-archive account, and gives it its terminal number.
//
// Everything is checked before anything is written: the folder, the local
// database (closed by the program), the back office and the archive account
// on the server, the archive folder, who holds the terminal number (a
// number held by another installation is taken only when the technician
// confirms), and the highest sale number posted under it (back office and
// this month's archive). Then, in this order: the back office gets the
// columns that tell installations apart and the terminal row (copied from a
// model row when new) held by this installation; the terminal numbers its
// sales past those already posted under its number (a terminal replaced
// never posts over the old one's sales); a demo installation's SAT simulator
// gets a serial of this terminal's own; "KIVOSat.ini" is replaced whole
// (the set-up's last word: until then the terminal works as before); the
// local configuration takes the number (a start finishes this when the
// set-up was stopped just before it, uInstalacao.h).

#include <string>
#include <vector>

class IConfiguracaoOperador {
public:
    virtual ~IConfiguracaoOperador() = default;
    // A line of what the set-up found or did.
    virtual void Informar(const std::string& pTexto) = 0;
    // A question answered yes or no (no when nobody can answer).
    virtual bool Confirmar(const std::string& pPergunta) = 0;
};

struct TOpcoesTerminal {
    std::string Pasta;
    std::string Servidor;
    int Porta = 3050;
    // The back-office file as the server sees it.
    std::string Banco;
    std::string Usuario = "SYSDBA";
    std::string Senha;
    // The account that makes and writes the monthly archives; empty: the
    // back office's account.
    std::string UsuarioArquivos;
    std::string SenhaArquivos;
    int Caixa = 0;
    // The terminal's name in the back office (at most 20 characters);
    // empty: kept for an existing row, "CAIXA <nn>" for a new one.
    std::string Identificacao;
    // The row a new terminal row is copied from (devices, fiscal device,
    // receipts); 0: the lowest number registered.
    int Modelo = 0;
    // Takes a number held by another installation without asking.
    bool Assumir = false;
    // Passwords from these files (their first line) when given.
    std::string ArquivoSenha;
    std::string ArquivoSenhaArquivos;
    // --verificar: reports the terminal's state instead of setting it up.
    bool Verificar = false;
    // --criar <folder>: makes the installation in Pasta from nothing, then
    // sets it up. ModeloSat and Impressora (-1: the model row's) are the
    // terminal row's fiscal device (MODELO_SAT) and receipt printer
    // (IMPRESSORA) when the row is made or held by this installation.
    bool Criar = false;
    int ModeloSat = -1;
    int Impressora = -1;
    // The DDL scripts of the local database (empty: beside the command,
    // share/kivosat/sql of its prefix).
    std::string PastaSql;
    // Set by CriarInstalacao: the folder the installation being built will
    // be moved to, named in the set-up's messages.
    std::string PastaFinal;
};

// The command's arguments (without the program's name). Raises with the
// message to show for an unknown, missing or invalid one.
TOpcoesTerminal LerOpcoesTerminal(const std::vector<std::string>& pArgumentos);
// How the command is used.
std::string UsoDaConfiguracao();
// The first line of a password file.
std::string LerSenhaDoArquivo(const std::string& pArquivo);

// Raises with the message to show; nothing is written before every check
// passed.
void ConfigurarTerminal(const TOpcoesTerminal& pOpcoes, IConfiguracaoOperador& pOperador);

// Makes a shop's installation in pOpcoes.Pasta from nothing: "KIVOSat.ini",
// the local database from the DDL scripts, the folders the program writes
// and its log file, then the set-up above on the back office given (whose
// company it names). The folder must be missing or empty. Everything is
// built in a folder beside it and moved into place at the end: the
// installation is there whole or not at all. Raises with the message to
// show.
void CriarInstalacao(const TOpcoesTerminal& pOpcoes, IConfiguracaoOperador& pOperador);

// The state of the terminal in the folder: its installation, number and
// row, the back office and the monthly archive reached with the INI file's
// accounts, its sales posted and pending. Answers whether it is ready to
// sell and post.
bool VerificarTerminal(const std::string& pPasta, IConfiguracaoOperador& pOperador);

// The SAT simulator's serial of a demo terminal.
std::string NumeroDeSerieDoSimulador(int pCaixa);
