/*
 * Turns a command line into options and with them creates, configures or checks a sales terminal's
 * installation against a Firebird back office. Creation builds a folder under a temporary name,
 * runs the ordinary configuration on it and renames it into place. Configuration opens its
 * connections and makes its checks first, then writes in a fixed order, so that a run stopped
 * between two writes can be finished or repeated. The program folder is shared state: it has to be
 * set before connection parameters or identities are read.
 */
#include "tools/configuracao/uConfiguracaoTerminal.h"

#include "platform/db/uSqlConnection.h"
#include "platform/db/uSqlScript.h"
#include "platform/uDateUtils.h"
#include "platform/uFiles.h"
#include "platform/uIniFiles.h"
#include "platform/uPontosDeParada.h"
#include "platform/uSysUtils.h"

#include "persistence/uCipherSettings.h"
#include "persistence/uDBCommand.h"
#include "persistence/uDBConnection.h"
#include "persistence/uDMConexao.h"

#include "shell/uInstalacao.h"
#include "shell/uTravaInstancia.h"

#include "sale/uBLLVendaArquivo.h"
#include "sale/uCaixaDaInstalacao.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <signal.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr int kPortaPadrao = 3050;
// Five digits, the width to which NumeroDeSerieDoSimulador pads the number.
constexpr int kMaiorCaixa = 99999;
constexpr size_t kTamanhoIdentificacao = 20;
// What a scrambled INI value holds.
constexpr size_t kTamanhoCredencial = 127;

// A whole number in [min, max] written with digits alone.
int Numero(const std::string& pTexto, int pMin, int pMax, const std::string& pOque)
{
    // At most nine digits, so that neither stol nor the conversion to int can overflow: 999999999
    // still fits. Signs, spaces and an empty text are refused, while leading zeros pass: "007"
    // gives 7.
    bool ok = !pTexto.empty() && pTexto.size() <= 9;
    for (char c : pTexto) ok = ok && c >= '0' && c <= '9';
    const long valor = ok ? std::stol(pTexto) : 0;
    if (!ok || valor < pMin || valor > pMax)
        throw Exception(pOque + " inválido: \"" + pTexto + "\" (informe um número inteiro de " + std::to_string(pMin) +
                        " a " + std::to_string(pMax) + ")");
    return int(valor);
}

// Counts UTF-8 characters, not bytes: continuation bytes have the form 10xxxxxx and are skipped.
// "ação" takes 6 bytes and counts 4.
size_t Caracteres(const std::string& s)
{
    size_t n = 0;
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

// "host" or "host/port" as the INI file and the engine write it.
std::string Servidor(const std::string& pServidor, int pPorta)
{
    // The default port is left out: "srv" with 3050 stays "srv", with 3051 it becomes "srv/3051".
    return pPorta == kPortaPadrao ? pServidor : pServidor + "/" + std::to_string(pPorta);
}

// A connection of the set-up's own, on the engine's connection so that a
// refusal reads with what to check first, without the program's wrappers.
struct TConexao {
    // Db works on the raw pointer of Sql, so Sql has to outlive it. Declaring Sql first gives that
    // order when the members are destroyed, and the destructor below resets Db before it closes
    // Sql.
    std::unique_ptr<TSQLConnection> Sql;
    std::unique_ptr<TDBConnection> Db;
    std::string Banco;

    // pOque completes the sentence of the error message ("ao banco local...", "à retaguarda"). A
    // constructed object is an open connection, since a failed Open leaves as an exception.
    TConexao(const IConnectionParameter& pPar, const std::string& pOque)
    {
        TSQLConnectionSettings s;
        s.Database = pPar.Host() + ":" + pPar.DataBase();
        s.UserName = pPar.User();
        s.Password = pPar.Password();
        // Banco serves the messages only: "srv/3051:/dados/kivo.fdb" for a server, and the bare
        // file name when there is no host.
        Banco = pPar.Host().empty() ? pPar.DataBase() : s.Database;
        Sql = std::make_unique<TSQLConnection>(s);
        try {
            Sql->Open();
        } catch (const Exception& e) {
            throw Exception("Não foi possível conectar " + pOque + " (" + Banco + "):\r" + e.Message());
        }
        auto par = std::make_shared<TDBConnectionParameter>();
        par->SetTypeBase(tbFirebird);
        par->SetHost(pPar.Host());
        par->SetDataBase(pPar.DataBase());
        par->SetUser(pPar.User());
        par->SetPassword(pPar.Password());
        Db = std::make_unique<TDBConnection>(Sql.get(), par);
    }
    ~TConexao()
    {
        Db.reset();
        // The destructor also runs while another exception is on its way out; one more escaping
        // from Close would end the program.
        try {
            Sql->Close();
        } catch (...) {
        }
    }
};

std::shared_ptr<TDBConnectionParameter> Parametros(const std::string& pHost, const std::string& pBanco,
                                                   const std::string& pUsuario, const std::string& pSenha)
{
    auto par = std::make_shared<TDBConnectionParameter>();
    par->SetTypeBase(tbFirebird);
    par->SetHost(pHost);
    par->SetDataBase(pBanco);
    par->SetUser(pUsuario);
    par->SetPassword(pSenha);
    return par;
}

// Gives 0 both for no row and for a null: "select min(...)" on an empty table returns one row
// holding null. The SQL runs as it is, without parameters, so callers put only numbers into it.
int Inteiro(TDBConnection& pConn, const std::string& pSql)
{
    ICommandPtr cmd = pConn.CreateCommand();
    cmd->SetCommandText(pSql);
    const TDataPacket p = cmd->ExecuteReader();
    return p.Rows.empty() || p.Rows[0][0].IsNull() ? 0 : p.Rows[0][0].AsInteger();
}

// The identity the installation keeps: its own when it was made for this
// folder, or for a folder of this machine that holds no installation any
// more (it was moved here); the one the terminal row names when it was
// made for this folder (a set-up stopped before it wrote the INI file);
// otherwise (a copy of another installation, or one never set up) a new one.
std::string IdentidadeParaConfigurar(const TMemIniFile& pIni, const TCaixaNaRetaguarda& pCaixa)
{
    const std::string atual = Trim(pIni.ReadString(kSecaoInstalacao, "IDENTIDADE", ""));
    if (IdentidadeDestaPasta(atual)) return atual;
    // A row that carries just the installation's plain name, without an identity of its own, does
    // not count here and leads to a new identity further down.
    if (IdentidadeDestaPasta(pCaixa.Instalacao) && pCaixa.Instalacao != NomeDaInstalacao()) return pCaixa.Instalacao;
    if (atual.empty()) return NovaIdentidadeDaInstalacao();
    const std::string nome = NomeDaIdentidade(atual);
    const std::string maquina = NomeDaInstalacao().substr(0, NomeDaInstalacao().find(':'));
    const size_t dois = nome.find(':');
    // The name is split at its first colon: "pdv1:/opt/kivo" is machine "pdv1" and folder
    // "/opt/kivo". The old folder can be looked into only when the machine is this one; an
    // identity from another machine ends in a new one.
    if (dois != std::string::npos && nome.substr(0, dois) == maquina) {
        const std::string pastaAntiga = nome.substr(dois + 1);
        // With a KIVOSat.ini still in the old folder, this folder is a copy of a living
        // installation, and keeping the identity would make the two indistinguishable in the back
        // office.
        if (!FileExists(PathCombine(pastaAntiga, "KIVOSat.ini"))) return atual;
    }
    return NovaIdentidadeDaInstalacao();
}

// The terminal row: a new one is a copy of the model's devices and
// settings, with the cash state and the NFC-e contingency of its own. A
// row another installation holds stays that installation's (the number is
// only taken here, and this installation is told so at every start).
void GravarCaixa(TDBConnection& pRetaguarda, const TOpcoesTerminal& pOpcoes, const TCaixaNaRetaguarda& pCaixa,
                 int pModelo, const std::string& pIdentidade)
{
    // Nothing of the row changes in this case, neither the name nor the equipment given in the
    // options.
    if (pCaixa.Existe && !pCaixa.Instalacao.empty() && !MesmaInstalacao(pCaixa.Instalacao, pIdentidade)) return;
    const std::string nr = std::to_string(pOpcoes.Caixa);
    // The insert and the update share one transaction, so a copied row is never seen without its
    // own name and installation.
    const int id = pRetaguarda.StarTransaction();
    try {
        if (!pCaixa.Existe) {
            // The column list comes from Firebird's system table, so columns this code does not
            // name are copied from the model too. Names and values grow in step. With columns
            // NRCAIXA, IMPRESSORA and SITREG, terminal 7 and model 1, the result is "insert into
            // CAIXAPDV (NRCAIXA, IMPRESSORA, SITREG) select 7, IMPRESSORA, null from CAIXAPDV
            // where NRCAIXA = 1".
            ICommandPtr colunas = pRetaguarda.CreateCommand();
            colunas->SetCommandText("select trim(RDB$FIELD_NAME) from RDB$RELATION_FIELDS where"
                                    " RDB$RELATION_NAME = 'CAIXAPDV' order by RDB$FIELD_POSITION");
            std::string lista, valores;
            for (const auto& r : colunas->ExecuteReader().Rows) {
                const std::string c = UpperCase(Trim(r[0].AsString()));
                // By default a column selects itself, which copies the model's value; the branches
                // below list the exceptions. A new column holding state of one terminal has to be
                // added to them, or the new terminal starts with the model's state.
                std::string valor = c;
                if (c == "NRCAIXA") valor = nr;
                else if (c == "SITREG" || c == "DTHORAMOVIM" || c == "NRPERADORCX" || c == "H4_VALOR_PROXIMO" ||
                         c == "H4_NFCE_DH_CONTINGENCIA" || c == kColunaInstalacaoDoCaixa)
                    valor = "null";
                else if (c == "H4_NFCE_TPEMIS")
                    valor = "1";
                lista += (lista.empty() ? "" : ", ") + c;
                valores += (valores.empty() ? "" : ", ") + valor;
            }
            ICommandPtr cmd = pRetaguarda.CreateCommand();
            // Without the model's row this would insert nothing and raise no error; Verificar has
            // made sure that the row exists.
            cmd->SetCommandText("insert into CAIXAPDV (" + lista + ") select " + valores +
                                " from CAIXAPDV where NRCAIXA = " + std::to_string(pModelo));
            cmd->ExecuteCommand();
        }
        std::string identificacao = pOpcoes.Identificacao;
        // A new row would otherwise keep the name copied from its model; terminal 7 becomes "CAIXA
        // 07". An existing row keeps its name unless the options give one.
        if (identificacao.empty() && !pCaixa.Existe) identificacao = "CAIXA " + FormatFloat("00", pOpcoes.Caixa);
        std::string equipamentos;
        // A negative value means that the option was not given; 0 is a valid model and is written.
        if (pOpcoes.ModeloSat >= 0) equipamentos += ", MODELO_SAT = " + std::to_string(pOpcoes.ModeloSat);
        if (pOpcoes.Impressora >= 0) equipamentos += ", IMPRESSORA = " + std::to_string(pOpcoes.Impressora);
        ICommandPtr cmd = pRetaguarda.CreateCommand();
        cmd->SetCommandText(std::string("update CAIXAPDV set ") + kColunaInstalacaoDoCaixa + " = :INSTALACAO" +
                            (identificacao.empty() ? "" : ", IDENTIFICACAO = :IDENTIFICACAO") + equipamentos +
                            " where NRCAIXA = " + nr);
        // The two texts go in as parameters because they may hold quotes; what is joined into the
        // statement is numbers and fixed column names.
        cmd->Params().ParamByName("INSTALACAO").SetAsString(pIdentidade);
        if (!identificacao.empty()) cmd->Params().ParamByName("IDENTIFICACAO").SetAsString(identificacao);
        cmd->ExecuteCommand();
        pRetaguarda.Commit(id);
    } catch (...) {
        // The exception goes on after the rollback, so ConfigurarTerminal stops before it touches
        // the numbering or the INI file.
        pRetaguarda.RollbackSeAberta(id);
        throw;
    }
}

// The checks run before anything is written, and what they found.
struct TVerificacao {
    std::string Identidade;
    TCaixaNaRetaguarda Caixa;
    // Stays 0 when the terminal row already exists: no model is needed then.
    int Modelo = 0;
    bool ModeloNFCe = false;
};

// Only reads, informs and asks; a refusal leaves as an exception. The row is read once here and
// handed on in the result, so that GravarCaixa decides on the same reading the person was told
// about.
TVerificacao Verificar(const TOpcoesTerminal& pOpcoes, const TMemIniFile& pIni, TConexao& pRetaguarda,
                       IConfiguracaoOperador& pOperador)
{
    TVerificacao v;
    TDBConnection& ret = *pRetaguarda.Db;
    v.Caixa = LerCaixaNaRetaguarda(&ret, pOpcoes.Caixa);
    v.Identidade = IdentidadeParaConfigurar(pIni, v.Caixa);
    if (!v.Caixa.Existe) {
        // Without --modelo the lowest terminal number serves as the model; an empty table gives 0
        // and ends in the error below.
        v.Modelo = pOpcoes.Modelo > 0 ? pOpcoes.Modelo : Inteiro(ret, "select min(NRCAIXA) from CAIXAPDV");
        if (v.Modelo <= 0)
            throw Exception("A retaguarda não tem nenhum caixa cadastrado que sirva de modelo para o caixa " +
                            std::to_string(pOpcoes.Caixa) + ": cadastre-o no KIVO-Corp.");
        // Matters for a number given by --modelo, which may not exist; the minimum taken from the
        // table does.
        if (!LerCaixaNaRetaguarda(&ret, v.Modelo).Existe)
            throw Exception("O caixa modelo " + std::to_string(v.Modelo) + " não está cadastrado na retaguarda.");
        // Kept for the notice after the row is made: the copy brings the model's settings along,
        // and two terminals must not issue in the same NFC-e series.
        v.ModeloNFCe =
            Inteiro(ret, "select MODELO_SAT from CAIXAPDV where NRCAIXA = " + std::to_string(v.Modelo)) == 11;
    } else if (!v.Caixa.Instalacao.empty() && !MesmaInstalacao(v.Caixa.Instalacao, v.Identidade)) {
        pOperador.Informar("O caixa " + std::to_string(pOpcoes.Caixa) + " (" + v.Caixa.Identificacao +
                           ") já está em uso pela instalação " + v.Caixa.Instalacao + ".");
        pOperador.Informar("Duas instalações com o mesmo número de caixa dividem a mesma numeração de vendas: cada"
                           " venda aberta toma um número que a retaguarda ainda não tem, mas duas vendas abertas ao"
                           " mesmo tempo nas duas podem tomar o mesmo; a que chegar depois não será enviada ao"
                           " KIVO-Corp (fica pendente e é mostrada a cada início).");
        // --assumir skips the question but not the two notices above. In a run without a terminal
        // Confirmar answers no, so a script has to pass --assumir to share a number. Even then
        // GravarCaixa leaves the row with the installation that holds it.
        if (!pOpcoes.Assumir &&
            !pOperador.Confirmar("Usar o caixa " + std::to_string(pOpcoes.Caixa) + " nesta instalação mesmo assim?"))
            throw Exception("Nada foi alterado: escolha outro número de caixa.");
    }
    return v;
}

}  // namespace

std::string UsoDaConfiguracao()
{
    return "uso: kivo-terminal-setup --pasta <pasta da instalação> --servidor <endereço> [--porta <porta>]\n"
           "                         --banco <arquivo da retaguarda no servidor> --caixa <número>\n"
           "                         [--identificacao <nome do caixa>] [--modelo <caixa modelo>]\n"
           "                         [--usuario <usuário>] [--senha-arquivo <arquivo>]\n"
           "                         [--usuario-arquivos <usuário>] [--senha-arquivos-arquivo <arquivo>]\n"
           "                         [--assumir]\n"
           "       kivo-terminal-setup --criar <pasta nova> --servidor <endereço> --banco <arquivo> --caixa <número>\n"
           "                         [--sat <modelo do SAT>] [--impressora <modelo da impressora>]\n"
           "                         [as demais opções acima]\n"
           "       kivo-terminal-setup --verificar --pasta <pasta da instalação>\n"
           "A senha é pedida sem eco no terminal, ou lida da primeira linha do arquivo dado; nunca da linha de"
           " comando.\n";
}

// First gathers the texts, then judges them together, so the order of the options does not matter.
// An option given twice keeps its last value: "--caixa 7 --caixa 8" means 8. Every refusal is an
// exception, which main prints together with the usage.
TOpcoesTerminal LerOpcoesTerminal(const std::vector<std::string>& pArgumentos)
{
    TOpcoesTerminal o;
    std::string caixa, porta, modelo, criar, sat, impressora;
    bool temCaixa = false, temPorta = false, temModelo = false, temCriar = false, temSat = false, temImpressora = false;
    for (size_t i = 0; i < pArgumentos.size(); ++i) {
        std::string nome = pArgumentos[i], valor;
        bool temValor = false;
        // Accepts "--porta=3051" as well as "--porta 3051". Only the first "=" separates, so a
        // value may contain others; a text that does not start with "--" is never split.
        if (const size_t igual = nome.find('='); nome.rfind("--", 0) == 0 && igual != std::string::npos) {
            valor = nome.substr(igual + 1);
            nome = nome.substr(0, igual);
            temValor = true;
        }
        // Comes after the split, so "--senha=x" is caught like "--senha x", and before the value
        // is looked at, so the message never repeats it.
        if (nome == "--senha" || nome == "--senha-arquivos")
            throw Exception("A senha não é aceita na linha de comando, onde outros usuários da máquina a veriam: use "
                            "--senha-arquivo <arquivo> ou digite-a quando for pedida.");
        if (nome == "--assumir" || nome == "--verificar") {
            (nome == "--assumir" ? o.Assumir : o.Verificar) = true;
            continue;
        }
        // Points at the text that receives the value, or is null for an unknown option. Numbers
        // and the new folder go to local texts, as they are converted or checked after the loop.
        std::string* alvo = nome == "--pasta"                    ? &o.Pasta
                            : nome == "--criar"                  ? &criar
                            : nome == "--sat"                    ? &sat
                            : nome == "--impressora"             ? &impressora
                            : nome == "--scripts"                ? &o.PastaSql
                            : nome == "--servidor"               ? &o.Servidor
                            : nome == "--banco"                  ? &o.Banco
                            : nome == "--usuario"                ? &o.Usuario
                            : nome == "--usuario-arquivos"       ? &o.UsuarioArquivos
                            : nome == "--senha-arquivo"          ? &o.ArquivoSenha
                            : nome == "--senha-arquivos-arquivo" ? &o.ArquivoSenhaArquivos
                            : nome == "--identificacao"          ? &o.Identificacao
                            : nome == "--caixa"                  ? &caixa
                            : nome == "--porta"                  ? &porta
                            : nome == "--modelo"                 ? &modelo
                                                                 : nullptr;
        if (!alvo) throw Exception("Opção desconhecida: " + pArgumentos[i]);
        if (!temValor) {
            if (i + 1 >= pArgumentos.size()) throw Exception("Falta o valor de " + nome);
            // Moves the index past the value, so that the loop does not read it as an option.
            valor = pArgumentos[++i];
        }
        *alvo = valor;
        // Whether an option was given is kept apart from its text: "--caixa=" counts as given and
        // is refused by Numero as an invalid number, not reported as missing.
        temCaixa = temCaixa || alvo == &caixa;
        temPorta = temPorta || alvo == &porta;
        temModelo = temModelo || alvo == &modelo;
        temCriar = temCriar || alvo == &criar;
        temSat = temSat || alvo == &sat;
        temImpressora = temImpressora || alvo == &impressora;
    }
    if (temCriar) {
        if (!o.Pasta.empty() || o.Verificar)
            throw Exception("--criar já diz a pasta da nova instalação: não use --pasta nem --verificar com ele");
        if (Trim(criar).empty()) throw Exception("Informe a pasta da nova instalação (--criar <pasta>)");
        // From here on the new folder travels in the same field as an existing one; Criar tells
        // them apart.
        o.Pasta = criar;
        o.Criar = true;
    } else if (temSat || temImpressora || !o.PastaSql.empty()) {
        throw Exception("--sat, --impressora e --scripts valem só com --criar: o equipamento de um caixa já instalado"
                        " é mudado no cadastro do caixa (KIVO-Corp)");
    }
    if (temSat) o.ModeloSat = Numero(sat, 0, 99, "Modelo do SAT");
    if (temImpressora) o.Impressora = Numero(impressora, 0, 99, "Modelo da impressora");
    if (o.Pasta.empty()) throw Exception("Informe a pasta da instalação do caixa (--pasta)");
    // Checking needs the folder alone, since server, accounts and terminal number come from the
    // installation itself. The demands below apply to creating and configuring.
    if (o.Verificar) return o;
    if (Trim(o.Servidor).empty()) throw Exception("Informe o endereço do servidor Firebird (--servidor)");
    if (Trim(o.Banco).empty()) throw Exception("Informe o arquivo da retaguarda como o servidor o vê (--banco)");
    if (!temCaixa) throw Exception("Informe o número deste caixa (--caixa)");
    o.Caixa = Numero(caixa, 1, kMaiorCaixa, "Número do caixa");
    if (temPorta) o.Porta = Numero(porta, 1, 65535, "Número da porta");
    if (temModelo) o.Modelo = Numero(modelo, 1, kMaiorCaixa, "Número do caixa modelo");
    if (Trim(o.Usuario).empty()) throw Exception("Informe o usuário do servidor (--usuario)");
    if (Caracteres(o.Identificacao) > kTamanhoIdentificacao)
        throw Exception("A identificação do caixa tem no máximo " + std::to_string(kTamanhoIdentificacao) +
                        " caracteres: \"" + o.Identificacao + "\"");
    o.Servidor = Trim(o.Servidor);
    o.Banco = Trim(o.Banco);
    // The engine does not read "host:port" (its form is "host/port") and
    // answers only "unavailable database"; an IPv6 address goes in brackets.
    const size_t fimDoEndereco = o.Servidor[0] == '[' ? std::min(o.Servidor.find(']'), o.Servidor.size()) : 0;
    if (o.Servidor.find(':', fimDoEndereco) != std::string::npos)
        throw Exception("Informe em --servidor só o endereço do servidor, sem a porta (a porta vai em --porta): \"" +
                        o.Servidor + "\"");
    // A port written as "srv/3051" in --servidor is accepted as long as it is the only one;
    // Servidor would otherwise append a second.
    if (temPorta && o.Servidor.find('/') != std::string::npos)
        throw Exception("A porta foi informada duas vezes: em --servidor (\"" + o.Servidor + "\") e em --porta");
    // "C:\..." is a file of a Windows server; anything else before a colon
    // is a server's address.
    if (const size_t dois = o.Banco.find(':'); dois != std::string::npos && dois != 1)
        throw Exception("Informe em --banco só o arquivo da retaguarda como o servidor o vê, sem o endereço do"
                        " servidor (que vai em --servidor): \"" +
                        o.Banco + "\"");
    return o;
}

// Takes the first line exactly as it stands, spaces included: "abc \r\nxyz" gives "abc ". An empty
// file gives an empty password, not an error.
std::string LerSenhaDoArquivo(const std::string& pArquivo)
{
    std::string texto;
    try {
        texto = ReadFileBytes(pArquivo);
    } catch (const std::exception&) {
        throw Exception("Não foi possível ler a senha do arquivo " + pArquivo);
    }
    const size_t fim = texto.find_first_of("\r\n");
    return fim == std::string::npos ? texto : texto.substr(0, fim);
}

// Nine digits that differ from terminal to terminal: 42 gives "900000042". The limit kMaiorCaixa
// keeps the number within its five places.
std::string NumeroDeSerieDoSimulador(int pCaixa) { return "9000" + FormatFloat("00000", pCaixa); }

// Works in two halves: everything that can refuse comes first, then the writes, in the order back
// office row, local sale numbering, simulator, INI file, local configuration row. Keep new checks
// above the first write, as the error messages there promise that nothing was changed.
// CriarInstalacao calls this too, on a folder still under its temporary name.
void ConfigurarTerminal(const TOpcoesTerminal& pOpcoes, IConfiguracaoOperador& pOperador)
{
    if (pOpcoes.Caixa <= 0) throw Exception("Informe o número deste caixa (--caixa)");
    // Made absolute and free of ".." because the path becomes the program folder and part of the
    // messages, and must not depend on the current directory.
    const std::string pasta = IncludeTrailingPathDelimiter(fs::absolute(pOpcoes.Pasta).lexically_normal().string());
    const std::string arquivoIni = pasta + "KIVOSat.ini";
    if (!FileExists(arquivoIni))
        throw Exception("Não há uma instalação do KIVOSat em " + pasta +
                        ": KIVOSat.ini não encontrado (crie a instalação antes, por exemplo com kivo-demo-setup).");
    // The program cannot start on the folder while it is being set up, and
    // a running one is not set up under its feet.
    TTravaInstancia trava;
    // The lock is declared before the connections, so at the end they are closed first and the
    // folder is released last.
    if (!trava.Adquirir(pasta))
        throw Exception("O KIVOSat está aberto em " + pasta + ": feche-o antes de configurar o caixa.");
    // ReadParameters below gets only a section name, and the identity functions no folder at all,
    // so the program folder has to be set before them.
    SetProgramFolder(pasta);
    TMemIniFile ini(arquivoIni);
    LoadCipherSettings(ini);
    // The accounts written at the end are scrambled with this key, so the INI file's own cipher
    // settings are loaded before it is taken.
    const uint16_t chave = CipherSettings().IniStartKey;
    // The INI file keeps an account scrambled, one byte a character: what
    // it cannot give back as typed would fail at the terminal's next start.
    for (const std::string* credencial :
         {&pOpcoes.Usuario, &pOpcoes.Senha, &pOpcoes.UsuarioArquivos, &pOpcoes.SenhaArquivos})
        if (Caracteres(*credencial) > kTamanhoCredencial ||
            DecryptIni(EncryptIni(*credencial, chave), chave) != *credencial)
            throw Exception("Usuários e senhas têm no máximo " + std::to_string(kTamanhoCredencial) +
                            " caracteres do alfabeto latino (os acentos do português servem): o KIVOSat.ini não"
                            " guarda outros.");

    // ---- checks: nothing is written before all of them passed.
    std::shared_ptr<TDBConnectionParameter> parLocal = TDMConexao::ReadParameters("LOCALDB");
    if (parLocal->DataBase().empty())
        throw Exception("O KIVOSat.ini de " + pasta + " não informa o banco local (seção [LOCALDB], DATABASE).");
    TConexao local(*parLocal, "ao banco local deste caixa (se o KIVOSat deste caixa estiver aberto, feche-o)");
    const std::string servidor = Servidor(pOpcoes.Servidor, pOpcoes.Porta);
    TConexao retaguarda(*Parametros(servidor, pOpcoes.Banco, pOpcoes.Usuario, pOpcoes.Senha), "à retaguarda");
    pOperador.Informar("Retaguarda: " + retaguarda.Banco + " (conexão em ordem)");

    // Without an account of their own, the monthly archives use the back office account, and both
    // the check here and the INI file further down get that one.
    const bool contaPropria = !pOpcoes.UsuarioArquivos.empty();
    const std::string usuarioArquivos = contaPropria ? pOpcoes.UsuarioArquivos : pOpcoes.Usuario;
    const std::string senhaArquivos = contaPropria ? pOpcoes.SenhaArquivos : pOpcoes.Senha;
    auto contaArquivos = Parametros(servidor, pOpcoes.Banco, usuarioArquivos, senhaArquivos);
    // A temporary that connects and closes again within the statement: it only proves that the
    // server accepts the account, with a message that names which of the two failed.
    if (contaPropria) TConexao(*contaArquivos, "com a conta dos arquivos mensais");
    // The sales already posted under this number, by this installation or
    // by one that had it before: the terminal numbers its sales past them.
    int ultimaVenda = 0;
    // Builds the exception and leaves the throw to the caller. Not being able to read the earlier
    // sales stops the set-up instead of counting as none, because numbering from too low would
    // repeat numbers already posted.
    const auto semVendasAnteriores = [&](const std::string& pOnde, const std::exception& e) {
        return Exception("Não foi possível ler as vendas já enviadas pelo caixa " + std::to_string(pOpcoes.Caixa) +
                         " (" + pOnde + "), que dizem a partir de que número este caixa numera as suas:\r" + e.what() +
                         "\rNada foi alterado: confira a conta do servidor e a retaguarda e rode o"
                         " kivo-terminal-setup de novo.");
    };
    {
        // The monthly archive is made now if this month's is not there yet:
        // the first posting would make it anyway, and a missing folder or
        // right shows here instead of at the cash desk.
        std::unique_ptr<TDBConnection> arquivo;
        try {
            // The first parameters say only where the back office is and carry no account; the
            // account comes from the second ones.
            arquivo = TBLLVendaArquivo::GetConnectionArquivos(Date(), *Parametros(servidor, pOpcoes.Banco, "", ""),
                                                              *contaArquivos);
        } catch (const std::exception& e) {
            throw Exception("Não foi possível abrir o arquivo mensal dos documentos fiscais com a conta \"" +
                            usuarioArquivos + "\":\r" + e.what());
        }
        // Separate from the opening above, so that the message tells a folder or account problem
        // from sales that cannot be read.
        try {
            ultimaVenda = MaiorVendaDoCaixaNoArquivo(arquivo.get(), pOpcoes.Caixa);
        } catch (const std::exception& e) {
            throw semVendasAnteriores("arquivo mensal " + TBLLVendaArquivo::ArquivoMensalDe(Date(), pOpcoes.Banco), e);
        }
        arquivo->Close();
        pOperador.Informar("Arquivo mensal: " + TBLLVendaArquivo::ArquivoMensalDe(Date(), pOpcoes.Banco) +
                           " (em ordem)");
    }
    std::unique_ptr<TConexao> destino;
    {
        std::shared_ptr<TDBConnectionParameter> parDestino = TDMConexao::ReadParameters("ZIRADODU_DESTINO");
        // An empty DATABASE means that sales go to the back office itself; destino then stays
        // null, and the steps below skip it.
        if (!parDestino->DataBase().empty())
            destino = std::make_unique<TConexao>(*parDestino, "ao banco de destino das vendas ([ZIRADODU_DESTINO])");
    }
    // After the connections, so that the person is asked about sharing a number only once the
    // databases are known to answer.
    const TVerificacao v = Verificar(pOpcoes, ini, retaguarda, pOperador);
    for (TConexao* vendas : {&retaguarda, destino.get()}) {
        if (!vendas) continue;
        try {
            // The highest number of all places counts: with 118 in the archive, 120 in the back
            // office and 95 in the destination, ultimaVenda ends as 120.
            ultimaVenda = std::max(ultimaVenda, MaiorVendaDoCaixa(vendas->Db.get(), pOpcoes.Caixa));
        } catch (const std::exception& e) {
            throw semVendasAnteriores(vendas->Banco, e);
        }
    }

    // ---- writes, the INI file last but one.
    if (PrepararRetaguardaParaInstalacoes(retaguarda.Db.get()))
        pOperador.Informar("A retaguarda passou a identificar a instalação de cada caixa.");
    if (destino && PrepararRetaguardaParaInstalacoes(destino->Db.get()))
        pOperador.Informar("O banco de destino das vendas passou a identificar a instalação de cada caixa.");
    // Has to follow the preparation above, which lets the back office identify installations: the
    // update writes to that column.
    GravarCaixa(*retaguarda.Db, pOpcoes, v.Caixa, v.Modelo, v.Identidade);
    if (!v.Caixa.Existe) {
        pOperador.Informar("Caixa " + std::to_string(pOpcoes.Caixa) + " cadastrado na retaguarda a partir do caixa " +
                           std::to_string(v.Modelo) + ".");
        if (v.ModeloNFCe)
            pOperador.Informar("Confira no KIVO-Corp a série da NFC-e do novo caixa: dois caixas não podem emitir na"
                               " mesma série.");
    }
    PontoDeParada("configuracao.retaguarda");

    // Done before the INI file takes the new terminal number, so the program does not start under
    // that number with the old numbering.
    const int proximaVenda = NumerarVendasDepoisDe(local.Db.get(), ultimaVenda);
    pOperador.Informar("A próxima venda deste caixa terá o número " + std::to_string(proximaVenda) +
                       (ultimaVenda > 0 ? " (a última enviada com o número do caixa " + std::to_string(pOpcoes.Caixa) +
                                              " é a " + std::to_string(ultimaVenda) + ")."
                                        : "."));
    PontoDeParada("configuracao.numeracao");

    const std::string iniSimulador = pasta + "satsim.ini";
    // Only an installation with a simulator has this file. Its serial number follows the terminal
    // number, so two simulated terminals do not share one.
    if (FileExists(iniSimulador)) {
        TMemIniFile sim(iniSimulador);
        sim.WriteString("SAT", "NumeroSerie", NumeroDeSerieDoSimulador(pOpcoes.Caixa));
        sim.UpdateFile();
        pOperador.Informar("Simulador SAT deste caixa: número de série " + NumeroDeSerieDoSimulador(pOpcoes.Caixa));
        PontoDeParada("configuracao.simulador");
    }

    // Accounts are stored scrambled, server and database as plain text. The server text already
    // carries the port when it is not the default.
    ini.WriteString("ZIRADODU", "USUARIO", EncryptIni(pOpcoes.Usuario, chave));
    ini.WriteString("ZIRADODU", "SENHA", EncryptIni(pOpcoes.Senha, chave));
    ini.WriteString("ZIRADODU", "SERVIDOR", servidor);
    ini.WriteString("ZIRADODU", "DATABASE", pOpcoes.Banco);
    ini.WriteString("DBARQUIVOS", "USUARIO", EncryptIni(usuarioArquivos, chave));
    ini.WriteString("DBARQUIVOS", "SENHA", EncryptIni(senhaArquivos, chave));
    ini.WriteString(kSecaoInstalacao, "IDENTIDADE", v.Identidade);
    ini.WriteInteger(kSecaoInstalacao, "NRCAIXA", pOpcoes.Caixa);
    // The values above exist only in memory until this call, so the file changes after the back
    // office has accepted the terminal. A run stopped right after it is completed by
    // ConcluirNumeroDoCaixa.
    ini.UpdateFile();
    PontoDeParada("configuracao.ini");

    {
        // A local database without its configuration row gets it.
        ICommandPtr cmd = local.Db->CreateCommand();
        // Matching on CONF_ID makes one statement serve both cases: an existing row changes only
        // its terminal number, and a missing one is inserted.
        cmd->SetCommandText("update or insert into CONFIGURACAO (CONF_ID, NRCAIXA) values (1, " +
                            std::to_string(pOpcoes.Caixa) + ") matching (CONF_ID)");
        cmd->ExecuteCommand();
    }
    PontoDeParada("configuracao.local");
    pOperador.Informar("Instalação: " + v.Identidade);
    // During a creation pasta is the temporary folder, so the message names the final one instead.
    pOperador.Informar("Caixa " + std::to_string(pOpcoes.Caixa) + " configurado em " +
                       ExcludeTrailingPathDelimiter(pOpcoes.PastaFinal.empty() ? pasta : pOpcoes.PastaFinal) + ".");
}

// Gives true only when nothing stands in the way of selling and posting. A missing installation, a
// held lock or a local or back office database that does not open ends it with an exception; other
// problems are reported, clear pronto, and the report goes on. It is not purely a reader: it may
// finish an interrupted set-up.
bool VerificarTerminal(const std::string& pPasta, IConfiguracaoOperador& pOperador)
{
    const std::string pasta = IncludeTrailingPathDelimiter(fs::absolute(pPasta).lexically_normal().string());
    if (!FileExists(pasta + "KIVOSat.ini"))
        throw Exception("Não há uma instalação do KIVOSat em " + pasta + ": KIVOSat.ini não encontrado.");
    // The local database opens for one program at a time.
    TTravaInstancia trava;
    if (!trava.Adquirir(pasta))
        throw Exception("O KIVOSat está aberto em " + pasta + ": feche-o para conferir o caixa.");
    SetProgramFolder(pasta);
    const std::string identidade = IdentidadeDaInstalacao();
    pOperador.Informar("Instalação: " + identidade);
    bool pronto = true;

    TConexao local(*TDMConexao::ReadParameters("LOCALDB"), "ao banco local deste caixa");
    // A set-up stopped after it wrote the INI file is finished, as a start
    // of the program would.
    if (ConcluirNumeroDoCaixa(local.Db.get()))
        pOperador.Informar("A configuração anterior tinha sido interrompida e foi concluída agora.");
    // Read after the step above, so that a number completed just now is the one checked.
    const int caixa = Inteiro(*local.Db, "select NRCAIXA from CONFIGURACAO where CONF_ID = 1");
    // A null STATUS_ENVIADO counts as not sent, and the STCOD range takes in 40 and 94 but not 95.
    // Pending sales are only reported; they do not make the terminal unready.
    const int pendentes =
        Inteiro(*local.Db, "select count(*) from VEND where coalesce(STATUS_ENVIADO, 0) <> 1 and STCOD >= 40"
                           " and STCOD < 95 and (C2_NFCE_AMBIENTE is null or C2_NFCE_AMBIENTE = 1)");

    std::shared_ptr<TDBConnectionParameter> parRetaguarda = TDMConexao::ReadParameters("ZIRADODU");
    TConexao retaguarda(*parRetaguarda, "à retaguarda");
    const TCaixaNaRetaguarda row = LerCaixaNaRetaguarda(retaguarda.Db.get(), caixa);
    if (!row.Existe) {
        pOperador.Informar("Caixa número " + std::to_string(caixa) + ": não está cadastrado na retaguarda.");
        pronto = false;
    } else {
        pOperador.Informar("Caixa número " + std::to_string(caixa) + " (" + row.Identificacao + ")");
        // A row without an installation is no fault here; only one registered for a different
        // installation is.
        if (!row.Instalacao.empty() && !MesmaInstalacao(row.Instalacao, identidade)) {
            pOperador.Informar("O caixa está registrado na retaguarda para outra instalação: " + row.Instalacao);
            pronto = false;
        }
    }
    pOperador.Informar("Retaguarda: " + retaguarda.Banco + " (conexão em ordem)");
    try {
        // Given the date alone, so the archive is opened with what the installation has
        // configured, not with options of this command.
        std::unique_ptr<TDBConnection> arquivo = TBLLVendaArquivo::GetConnectionArquivos(Date());
        arquivo->Close();
        std::string servidor, arquivoMensal;
        TBLLVendaArquivo::LocalArquivoMensal(Date(), servidor, arquivoMensal);
        pOperador.Informar("Arquivo mensal: " + arquivoMensal + " (em ordem)");
    } catch (const std::exception& e) {
        pOperador.Informar(e.what());
        pronto = false;
    }
    std::shared_ptr<TDBConnectionParameter> parDestino = TDMConexao::ReadParameters("ZIRADODU_DESTINO");
    std::unique_ptr<TConexao> destino;
    if (!parDestino->DataBase().empty()) destino = std::make_unique<TConexao>(*parDestino, "ao banco de destino");
    // Sales are looked for where they are posted: in the destination database when one is
    // configured, otherwise in the back office. The reference stays valid because both connections
    // live until the function ends.
    TDBConnection& vendas = destino ? *destino->Db : *retaguarda.Db;
    // The sales of this installation: those of its number that carry its
    // identity (all of its number on a back office without the column).
    ICommandPtr cmd = vendas.CreateCommand();
    if (RetaguardaIdentificaInstalacoes(&vendas)) {
        // A sale may carry the full identity or just the name contained in it; both forms count as
        // this installation's.
        cmd->SetCommandText("select count(*) from VEND where NCAIXA = " + std::to_string(caixa) + " and " +
                            kColunaInstalacaoDaVenda + " in (:IDENTIDADE, :NOME)");
        cmd->Params().ParamByName("IDENTIDADE").SetAsString(identidade);
        cmd->Params().ParamByName("NOME").SetAsString(NomeDaIdentidade(identidade));
    } else {
        cmd->SetCommandText("select count(*) from VEND where NCAIXA = " + std::to_string(caixa));
    }
    const int naRetaguarda = cmd->ExecuteReader().Rows.at(0).at(0).AsInteger();
    pOperador.Informar("Vendas desta instalação na retaguarda: " + std::to_string(naRetaguarda));
    pOperador.Informar("Vendas pendentes de envio: " + std::to_string(pendentes));
    // Compares the local sales with the database chosen above. A single refused sale makes the
    // terminal unready, unlike sales that merely wait.
    const std::vector<TVendaRecusada> recusadas = VendasRecusadasPelaRetaguarda(local.Db.get(), &vendas, identidade);
    if (!recusadas.empty()) {
        pOperador.Informar(MensagemVendasRecusadas(recusadas, identidade));
        pronto = false;
    }
    pOperador.Informar(pronto ? "Caixa pronto para vender e enviar as vendas."
                              : "O caixa ainda não está pronto: veja acima.");
    return pronto;
}

namespace {

// Takes the number as an argument because errno may change with any later call; callers copy it
// before they build a message.
std::string Erro(int pNumero) { return std::strerror(pNumero); }

// The new installation's folder: missing, or an empty folder.
void ConferirPastaNova(const fs::path& pDestino)
{
    std::error_code erro;
    const fs::file_status st = fs::status(pDestino, erro);
    // A path that does not exist is the normal case and passes. The status call with an error code
    // does not throw for it.
    if (!fs::exists(st)) return;
    if (!fs::is_directory(st))
        throw Exception(pDestino.string() + " é um arquivo, não uma pasta: informe em --criar uma pasta nova.");
    // Tested before emptiness, so that an existing installation gets the advice to use --pasta and
    // not the general refusal.
    if (fs::exists(pDestino / "KIVOSat.ini"))
        throw Exception("Já existe uma instalação do KIVOSat em " + pDestino.string() +
                        ": para apontá-la para a retaguarda use kivo-terminal-setup --pasta " + pDestino.string() +
                        "; nada foi alterado.");
    if (!fs::is_empty(pDestino, erro))
        throw Exception("A pasta " + pDestino.string() +
                        " já existe e não está vazia: informe em --criar uma pasta nova ou vazia.");
}

// The DDL scripts beside the command: "<prefix>/share/kivosat/sql" of the
// prefix its folder belongs to ("<prefix>/bin/" installed,
// "<build>/tools/configuracao/" in the build tree).
std::string PastaDosScripts()
{
    const fs::path executavel = fs::path(ExcludeTrailingPathDelimiter(ExecutableFolder()));
    const fs::path relativo = fs::path("share") / "kivosat" / "sql";
    // A folder counts only if it holds "local". From "/usr/bin" the first try is
    // "/usr/share/kivosat/sql"; from "<build>/tools/configuracao" the second try reaches
    // "<build>/share/kivosat/sql".
    for (const fs::path& l : {executavel.parent_path() / relativo, executavel.parent_path().parent_path() / relativo})
        if (fs::is_directory(l / "local")) return l.string();
    // When neither exists the first candidate is returned all the same, so that the caller's error
    // can name a path.
    return (executavel.parent_path() / relativo).string();
}

}  // namespace

// Checks the folder, the scripts and the back office, builds the installation in a temporary
// folder beside the final one, configures it there and renames it. A failure on the way removes
// the temporary folder, so the final name never shows a half-made installation. A terminal row
// already written to the back office stays, and the next attempt for the same folder takes it
// again.
void CriarInstalacao(const TOpcoesTerminal& pOpcoes, IConfiguracaoOperador& pOperador)
{
    fs::path destino = fs::absolute(pOpcoes.Pasta).lexically_normal();
    // "/opt/pdv/" has an empty last part, while the build folder's name and its parent are both
    // derived from it; this turns it into "/opt/pdv".
    if (destino.filename().empty()) destino = destino.parent_path();
    ConferirPastaNova(destino);
    const std::string scripts = pOpcoes.PastaSql.empty() ? PastaDosScripts() : pOpcoes.PastaSql;
    if (!fs::is_directory(fs::path(scripts) / "local") || !fs::is_directory(fs::path(scripts) / "common"))
        throw Exception("Scripts do banco local não encontrados em " + scripts +
                        " (pastas common e local): informe a pasta com --scripts.");

    // The back office first: its company names the shop, and a server that
    // does not answer stops everything before a file is made.
    std::string identidade;
    {
        TConexao retaguarda(
            *Parametros(Servidor(pOpcoes.Servidor, pOpcoes.Porta), pOpcoes.Banco, pOpcoes.Usuario, pOpcoes.Senha),
            "à retaguarda");
        ICommandPtr cmd = retaguarda.Db->CreateCommand();
        // The first company by code stands for the shop. The query also shows early that the
        // account can read the back office.
        cmd->SetCommandText("select first 1 EMPNOME, EMPCGC from CADEMP order by EMPCOD");
        const TDataPacket empresa = cmd->ExecuteReader();
        if (empresa.Rows.empty())
            throw Exception("A retaguarda " + retaguarda.Banco +
                            " não tem empresa cadastrada (CADEMP): cadastre-a no KIVO-Corp antes de criar o caixa.");
        pOperador.Informar("Empresa: " + Trim(empresa.Rows[0][0].AsString()) + " (CNPJ " +
                           Trim(empresa.Rows[0][1].IsNull() ? std::string() : empresa.Rows[0][1].AsString()) + ")");
        // The identity is the new folder's. A creation stopped after it
        // wrote the terminal row left the row held by an identity made for
        // this folder: it is taken again rather than refused as another's.
        SetProgramFolder(IncludeTrailingPathDelimiter(destino.string()));
        const TCaixaNaRetaguarda caixa = LerCaixaNaRetaguarda(retaguarda.Db.get(), pOpcoes.Caixa);
        // Goes into the new INI file, where ConfigurarTerminal finds it. Although that runs on the
        // temporary folder, IdentidadeParaConfigurar keeps this identity, because the final folder
        // it names is on this machine and holds no KIVOSat.ini yet.
        identidade = IdentidadeDestaPasta(caixa.Instalacao) ? caixa.Instalacao : NovaIdentidadeDaInstalacao();
    }

    // Built beside its final place, under a name of its own that carries
    // the maker's process id: what a creation stopped half-way left there
    // (its maker no longer running) is removed first.
    CriarPasta(destino.parent_path().string());
    // For "/opt/pdv" and process 4321 the build folder is "/opt/.pdv.criando-4321-" plus six
    // random characters. It shares the parent folder because rename cannot move a folder to
    // another file system.
    const std::string prefixoObra = "." + destino.filename().string() + ".criando-";
    {
        std::error_code erro;
        for (const auto& e : fs::directory_iterator(destino.parent_path(), erro)) {
            const std::string nome = e.path().filename().string();
            if (nome.rfind(prefixoObra, 0) != 0) continue;
            // atoi stops at the dash after the process id: "4321-a8Kd2x" gives 4321, and a name
            // without digits gives 0, which the next line leaves alone.
            const int pid = std::atoi(nome.c_str() + prefixoObra.size());
            // Signal 0 sends nothing and only asks whether the process exists. Only ESRCH means it
            // is gone; a failure for lack of permission means another user's creation is still
            // running, and its folder must stay.
            if (pid > 0 && pid != getpid() && kill(pid, 0) != 0 && errno == ESRCH) {
                std::error_code ignorado;
                // A leftover that cannot be removed does not stop the new creation, which uses a
                // name of its own.
                fs::remove_all(e.path(), ignorado);
            }
        }
    }
    std::string obra = (destino.parent_path() / (prefixoObra + std::to_string(getpid()) + "-XXXXXX")).string();
    // mkdtemp replaces the X characters in place, so obra holds the real name afterwards, and
    // creates the folder open to its owner only.
    if (!mkdtemp(obra.data())) {
        // Copied at once, since building the messages below could change errno.
        const int e = errno;
        if (e == EACCES || e == EPERM || e == EROFS)
            throw Exception("Sem permissão para gravar em " + destino.parent_path().string() +
                            ": escolha uma pasta em que este usuário possa gravar.");
        throw Exception("Não foi possível criar a instalação em " + destino.parent_path().string() + ": " + Erro(e));
    }
    try {
        const fs::path pastaObra(obra);
        const std::string localObra = (pastaObra / "LOCAL.FDB").string();
        {
            // The embedded engine checks no account; the INI file still
            // carries one, scrambled, as the program reads it.
            TSQLConnectionSettings s;
            s.Database = localObra;
            s.UserName = "SYSDBA";
            s.Password = "masterkey";
            TSQLConnection::CreateDatabase(s, 8192, "WIN1252", true);
            TSQLConnection c(s);
            c.Open();
            RunSqlFolder(c, scripts + "/common");
            RunSqlFolder(c, scripts + "/local");
            // Closed before ConfigurarTerminal connects to the same file, as the local database
            // opens for one program at a time.
            c.Close();
        }
        for (const char* p : {"XMLs", "PDFs", "Ultima_NFCe", "Schemas"}) CriarPasta((pastaObra / p).string());
        // The program writes its log only into a file that is there.
        WriteFileBytes((pastaObra / "KIVOSat.Log").string(), "");
        {
            const uint16_t chave = CipherSettings().IniStartKey;
            TMemIniFile ini((pastaObra / "KIVOSat.ini").string());
            ini.WriteString("LOCALDB", "USUARIO", EncryptIni("SYSDBA", chave));
            ini.WriteString("LOCALDB", "SENHA", EncryptIni("masterkey", chave));
            ini.WriteString("LOCALDB", "SERVIDOR", "");
            // Points into the temporary folder for now, because ConfigurarTerminal opens the
            // database there; the final path replaces it just before the move.
            ini.WriteString("LOCALDB", "DATABASE", localObra);
            ini.WriteString("ZIRADODU_DESTINO", "DATABASE", "");
            ini.WriteString(kSecaoInstalacao, "IDENTIDADE", identidade);
            ini.UpdateFile();
            // Set before ConfigurarTerminal adds the back office account to the file.
            fs::permissions(pastaObra / "KIVOSat.ini", fs::perms::owner_read | fs::perms::owner_write);
        }
        PontoDeParada("criacao.montada");

        TOpcoesTerminal opcoes = pOpcoes;
        opcoes.Pasta = obra;
        // Only for the closing message; all the work happens in Pasta.
        opcoes.PastaFinal = destino.string();
        ConfigurarTerminal(opcoes, pOperador);
        {
            // The file is read anew because ConfigurarTerminal has changed it since; writing from
            // an earlier copy would drop the back office settings.
            TMemIniFile ini((pastaObra / "KIVOSat.ini").string());
            ini.WriteString("LOCALDB", "DATABASE", (destino / "LOCAL.FDB").string());
            ini.UpdateFile();
        }
        // Left from the work on the temporary folder; it would otherwise move into place with the
        // rest.
        std::remove((pastaObra / "EM_USO.TXT").c_str());
        PontoDeParada("criacao.configurada");
        // Into place at once: an empty folder of that name is replaced.
        if (std::rename(obra.c_str(), destino.c_str()) != 0) {
            // A folder that has gained contents since ConferirPastaNova makes the rename fail, so
            // nothing in it is replaced.
            const int e = errno;
            throw Exception("Não foi possível mover a instalação para " + destino.string() + ": " + Erro(e));
        }
    } catch (...) {
        // The error code keeps a failed removal from throwing, which would hide the exception that
        // is passed on below.
        std::error_code erro;
        fs::remove_all(obra, erro);
        throw;
    }
    pOperador.Informar("Instalação criada em " + destino.string() + ".");
}
