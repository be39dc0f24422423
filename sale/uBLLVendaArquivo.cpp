#include "sale/uBLLVendaArquivo.h"

#include "platform/db/uDatabaseFile.h"
#include "platform/uFiles.h"
#include "platform/uPontosDeParada.h"

#include "persistence/uDBCommand.h"
#include "persistence/uDMConexao.h"

#include "shell/uFuncoesUteis.h"
#include "shell/uVariaveisGlobais.h"

#include "sale/uModelCaixaPDV.h"
#include "sale/uModelVenda.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <thread>
#include <unistd.h>

namespace {

// Environment of the NFC-e issuer on the terminal row.
constexpr int kAmbienteProducao = 1;
constexpr int kAmbienteHomologacao = 2;

constexpr const char* kCreateTable =
    "CREATE TABLE VEND_ARQUIVOS (    ID        INTEGER NOT NULL,    TIPCOD    INTEGER NOT NULL,"
    "    DATA      DATE NOT NULL,    HORA      TIME NOT NULL,"
    "    ARQUIVO   BLOB SUB_TYPE 0 SEGMENT SIZE 80 NOT NULL,    NVENDA    INTEGER,    NCAIXA    INTEGER,"
    "    FILENAME  VARCHAR(500) CHARACTER SET NONE);";
constexpr const char* kCreateKey = "ALTER TABLE VEND_ARQUIVOS ADD CONSTRAINT PK_VEND_ARQUIVOS PRIMARY KEY (ID);";
// The files of a sale: every posting deletes the sale's earlier copies, and
// without it each deletion reads every file of the month (a month of a busy
// shop holds hundreds of thousands).
constexpr const char* kIndiceVenda = "IX_VEND_ARQUIVOS_VENDA";
constexpr const char* kCreateIndiceVenda = "CREATE INDEX IX_VEND_ARQUIVOS_VENDA ON VEND_ARQUIVOS (NVENDA, NCAIXA);";

std::string TextoDoErro(const std::exception& e)
{
    if (auto* ex = dynamic_cast<const Exception*>(&e)) return ex->Message();
    return e.what();
}

// Every kind but the hand-added file is also written to its folder.
bool GravaEmPasta(TTipoArquivo pTipo) { return pTipo != AdicionadoManual; }

// An access key is the 44 digits of the document; anything else would put
// foreign text (or a path) into a file name.
bool ChaveDeAcessoValida(const std::string& pChave)
{
    if (pChave.size() != 44) return false;
    for (char c : pChave)
        if (c < '0' || c > '9') return false;
    return true;
}

std::shared_ptr<TDBConnectionParameter> ParametrosArquivoMensal(TDateTime pDataVenda,
                                                                const IConnectionParameter& pRetaguarda,
                                                                const IConnectionParameter& pConta)
{
    auto par = std::make_shared<TDBConnectionParameter>();
    par->SetTypeBase(tbFirebird);
    par->SetUser(pConta.User());
    par->SetPassword(pConta.Password());
    par->SetHost(pRetaguarda.Host());
    par->SetDataBase(TBLLVendaArquivo::ArquivoMensalDe(pDataVenda, pRetaguarda.DataBase()));
    return par;
}

}  // namespace

TBLLVendaArquivo::TBLLVendaArquivo(TDBConnection* AConnLocal, TDBConnection* AConnRetaguarda)
    : TBaseBLL(&TModelVendaArquivo::ClassInfo(), AConnLocal, ""),
      FConnLocal(AConnLocal),
      FConnRetaguarda(AConnRetaguarda)
{
}

std::string TBLLVendaArquivo::PastaArquivo(const TVenda& pVenda, TTipoArquivo pTipo)
{
    std::string pasta;
    switch (pTipo) {
    case XML_Cfe_Normal: pasta = "XMLs/CFEs/"; break;
    case PDF_CFe_Normal: pasta = "PDFs/CFEs/"; break;
    case XML_CFe_Cancelado: pasta = "XMLs/Canc/"; break;
    case PDF_CFe_Cancelado: pasta = "PDFs/Canc/"; break;
    case AdicionadoManual: return "";
    }
    pasta = ProgramFolder() + pasta;
    if (SatEhNFCe() && caixaPDV) {
        if (caixaPDV->H4_NFCE_AMBIENTE == kAmbienteProducao) pasta += "produção/";
        else if (caixaPDV->H4_NFCE_AMBIENTE == kAmbienteHomologacao)
            pasta += "homologação/";
    }
    int ano = 0, mes = 0, dia = 0;
    DecodeDate(pVenda.DTVENDA, ano, mes, dia);
    char data[32];
    std::snprintf(data, sizeof data, "%04d/%02d/%02d/", ano, mes, dia);
    return pasta + data;
}

std::string TBLLVendaArquivo::NomeArquivo(const TVenda& pVenda, TTipoArquivo pTipo, const std::string& pFileName)
{
    switch (pTipo) {
    case XML_Cfe_Normal: return "AD" + pVenda.CHAVE_ACESSO + ".xml";
    case PDF_CFe_Normal: return "AD" + pVenda.CHAVE_ACESSO + ".pdf";
    case XML_CFe_Cancelado: return "ADC" + pVenda.CHAVE_ACESSO + ".xml";
    case PDF_CFe_Cancelado: return "ADC" + pVenda.CHAVE_ACESSO + ".pdf";
    case AdicionadoManual: break;
    }
    return pFileName;
}

void TBLLVendaArquivo::GuardarArquivo(const TVenda& pVenda, const std::string& pArquivo, TTipoArquivo pTipo,
                                      const std::string& pFileName)
{
    const TDateTime agora = Now();
    TModelVendaArquivo arquivo;
    arquivo.NVENDA = pVenda.NVENDA;
    arquivo.NCAIXA = pVenda.NCAIXA;
    arquivo.ARQUIVO = pArquivo;
    arquivo.TIPCOD = TipoArquivoToTIPCOD(pTipo);
    arquivo.FILENAME = NomeArquivo(pVenda, pTipo, pFileName);
    arquivo.DATA = DateOf(agora);
    arquivo.HORA = TimeOf(agora);
    // Part of the caller's transaction (the emission or the cancellation).
    SaveNoTransaction(&arquivo);

    if (!GravaEmPasta(pTipo)) return;
    const std::string pasta = PastaArquivo(pVenda, pTipo);
    const std::string caminho = pasta + arquivo.FILENAME;
    try {
        if (!ChaveDeAcessoValida(pVenda.CHAVE_ACESSO))
            throw Exception("Chave de acesso inválida: \"" + pVenda.CHAVE_ACESSO + "\" não tem 44 dígitos");
        if (!ForceDirectories(pasta)) throw EInOutError("Não foi possível criar a pasta " + pasta);
        WriteFileBytes(caminho, pArquivo);
    } catch (const std::exception& e) {
        // The database row is what counts; the folder copy is a convenience.
        GravaLogTXT("Erro ao salvar arquivo [" + caminho + "] referente a venda " + IntToStr(pVenda.NVENDA) + " -> " +
                    TextoDoErro(e));
    }
}

std::string TBLLVendaArquivo::LerArquivo(int pNVenda, TTipoArquivo pTipo)
{
    ICommandPtr cmd = FConnLocal->CreateCommand();
    cmd->SetCommandText(
        "SELECT FIRST 1 ARQUIVO FROM VEND_ARQUIVOS WHERE TIPCOD = :TIPCOD AND NVENDA = :NVENDA ORDER BY ID");
    cmd->Params().ParamByName("TIPCOD").SetAsInteger(TipoArquivoToTIPCOD(pTipo));
    cmd->Params().ParamByName("NVENDA").SetAsInteger(pNVenda);
    OleVariant dados = cmd->ExecuteReader();
    if (dados.Rows.empty() || dados.Rows.front()[0].IsNull())
        throw Exception("A venda " + IntToStr(pNVenda) + " está sem arquivo xml");
    return dados.Rows.front()[0].AsString();
}

std::string TBLLVendaArquivo::GetXML(int pNVenda) { return LerArquivo(pNVenda, XML_Cfe_Normal); }

namespace {
std::shared_ptr<ILeitorArquivoFiscal>& LeitorInstalado()
{
    static std::shared_ptr<ILeitorArquivoFiscal> leitor;
    return leitor;
}

}  // namespace

void SetLeitorArquivoFiscal(std::shared_ptr<ILeitorArquivoFiscal> pLeitor) { LeitorInstalado() = std::move(pLeitor); }

ILeitorArquivoFiscal& LeitorArquivoFiscal()
{
    ILeitorArquivoFiscal* leitor = LeitorInstalado().get();
    if (!leitor) throw Exception("Leitura de documentos fiscais não disponível");
    return *leitor;
}

std::string TBLLVendaArquivo::GetXMLCancelamento(int pNVenda) { return LerArquivo(pNVenda, XML_CFe_Cancelado); }

void TBLLVendaArquivo::LocalArquivoMensal(TDateTime pDataVenda, std::string& pServidor, std::string& pArquivo)
{
    std::shared_ptr<TDBConnectionParameter> retaguarda = TDMConexao::ReadParameters("ZIRADODU");
    pServidor = retaguarda->Host();
    pArquivo = ArquivoMensalDe(pDataVenda, retaguarda->DataBase());
}

std::string TBLLVendaArquivo::ArquivoMensalDe(TDateTime pDataVenda, const std::string& base)
{
    // The path is the server's: a Windows server's path keeps its backslashes.
    const size_t corte = base.find_last_of("/\\");
    const std::string pasta = corte == std::string::npos ? std::string() : base.substr(0, corte + 1);
    const char sep = corte != std::string::npos ? base[corte] : PathDelim;
    int ano = 0, mes = 0, dia = 0;
    DecodeDate(pDataVenda, ano, mes, dia);
    char mesAno[16];
    std::snprintf(mesAno, sizeof mesAno, "%04d%02d", ano, mes);
    return pasta + "DBArquivos" + sep + "DB" + mesAno + ".FDB";
}

namespace {

bool ExisteTabelaArquivos(TDBConnection& pConn)
{
    // Asked of the catalogue: a lost connection raises instead of reading
    // as "no table".
    ICommandPtr cmd = pConn.CreateCommand();
    cmd->SetCommandText("select 1 from RDB$RELATIONS where RDB$RELATION_NAME = 'VEND_ARQUIVOS'");
    return !cmd->ExecuteReader().Rows.empty();
}

// The table of the archive, in one transaction so that it never exists
// without its key. Another terminal creating it at the same moment makes
// ours fail; the table it made is as good. While that terminal has not yet
// committed, the server refuses our statements ("object ... is in use") and
// the table is not there yet: we try again for a few seconds.
void CriarTabelaArquivos(TDBConnection& pConn)
{
    constexpr int kTentativas = 20;
    for (int tentativa = 1;; ++tentativa) {
        const int id = pConn.StarTransaction();
        try {
            for (const char* ddl : {kCreateTable, kCreateKey, kCreateIndiceVenda}) {
                ICommandPtr cmd = pConn.CreateCommand();
                cmd->SetCommandText(ddl);
                cmd->ExecuteCommand();
            }
            pConn.Commit(id);
            return;
        } catch (const std::exception& e) {
            if (pConn.HasTransaction(id)) {
                try {
                    pConn.Rollback(id);
                } catch (...) {
                }
            }
            if (ExisteTabelaArquivos(pConn)) return;
            if (tentativa >= kTentativas || !ContainsText(TextoDoErro(e), "in use")) throw Exception(TextoDoErro(e));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50 * tentativa));
    }
}

bool ExisteIndiceVenda(TDBConnection& pConn)
{
    ICommandPtr cmd = pConn.CreateCommand();
    cmd->SetCommandText("select 1 from RDB$INDICES where RDB$INDEX_NAME = :NOME");
    cmd->Params().ParamByName("NOME").SetAsString(kIndiceVenda);
    return !cmd->ExecuteReader().Rows.empty();
}

// An archive made before the index gets it when it is opened, in a
// transaction of its own. On a server other terminals of the shop may be
// posting into it at that moment, and the engine then refuses the index
// ("object ... is in use", a lock conflict): the posting goes on without it
// (its statements are only slower) and the next opening tries again. No
// failure here ever stops a posting; one that is not about the index shows
// itself on the posting's own statements.
void CriarIndiceVendaSeFaltar(TDBConnection& pConn) noexcept
{
    try {
        if (ExisteIndiceVenda(pConn)) return;
    } catch (const std::exception&) {
        return;
    }
    // Without waiting: a terminal in the middle of a posting holds the
    // table until it commits, and this posting would stand still meanwhile.
    TSQLConnection* engine = pConn.getConnection();
    const bool esperava = engine ? engine->Settings().WaitOnLocks : true;
    if (engine) engine->Settings().WaitOnLocks = false;
    int id = 0;
    try {
        id = pConn.StarTransaction();
    } catch (const std::exception&) {
        if (engine) engine->Settings().WaitOnLocks = esperava;
        return;
    }
    if (engine) engine->Settings().WaitOnLocks = esperava;
    try {
        ICommandPtr cmd = pConn.CreateCommand();
        cmd->SetCommandText(kCreateIndiceVenda);
        cmd->ExecuteCommand();
        pConn.Commit(id);
    } catch (const std::exception& e) {
        pConn.RollbackSeAberta(id);
        try {
            GravaLogTXT(std::string("Índice ") + kIndiceVenda +
                        " do arquivo mensal não criado agora (nova tentativa"
                        " na próxima abertura): " +
                        TextoDoErro(e));
        } catch (...) {
        }
    }
}

TSQLConnectionSettings CriacaoDoArquivoMensal(const TDBConnectionParameter& par, const std::string& arquivo)
{
    TSQLConnectionSettings s;
    s.Database = par.Host() + ":" + arquivo;
    // The account travels as creation parameters, never inside a statement.
    s.UserName = par.User();
    s.Password = par.Password();
    s.SQLDialect = 3;
    return s;
}

// The engine's words for a database file that is already there: "database
// or file exists" on Windows, "File exists" here, and "object DATABASE is in
// use" when the server already has it open for another terminal.
bool ArquivoJaExiste(const std::string& erro)
{
    return ContainsText(erro, "file exists") || ContainsText(erro, "DATABASE is in use");
}

// The server's words for a database file that is not there.
bool ArquivoAusente(const std::string& erro)
{
    return ContainsText(erro, "No such file or directory") || ContainsText(erro, "cannot find the file");
}

// Pages the engine caches of an open monthly archive.
constexpr int kPaginasEmCacheDoArquivo = 128;

// Waits until what the system holds of a file or folder is on the disk.
void GravarNoDisco(const std::string& caminho)
{
    const std::string alvo = caminho.empty() ? "." : caminho;
    const int fd = open(alvo.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || fsync(fd) != 0) {
        const int erro = errno;
        if (fd >= 0) close(fd);
        throw EInOutError("Não foi possível gravar no disco " + alvo + ": " + std::strerror(erro));
    }
    close(fd);
}

// On this machine the archive is made whole under a name of its own (with
// its table) and then put in place in one step: a program stopped half-way
// leaves no half-made archive under the archive's name, only a scrap that
// nothing opens. When two programs make it at once, the first one in place
// wins and the other's copy is dropped.
void CriarArquivoMensalLocal(const std::shared_ptr<TDBConnectionParameter>& par)
{
    const std::string destino = par->DataBase();
    ForceDirectories(ExtractFilePath(destino));
    const std::string provisorio =
        destino + "." + IntToStr(getpid()) + "-" + std::to_string(std::random_device{}() % 1000000u) + ".criando";
    // The scrap is made with forced writes off (the engine's own tables and
    // the archive's table are hundreds of pages, each a wait for the disk
    // otherwise); they are turned on and the whole file is flushed before it
    // takes the archive's name, so the archive in place is as safe as one
    // made with them on. The archive is opened and closed for every document
    // stored: a small page cache makes that cheap (the engine's default one
    // is megabytes, laid out and cleared at each opening).
    const TSQLConnectionSettings criacao = CriacaoDoArquivoMensal(*par, provisorio);
    TSQLConnection::CreateDatabase(criacao, 4096, "NONE", false);
    try {
        auto p = std::make_shared<TDBConnectionParameter>(*par);
        p->SetDataBase(provisorio);
        TDBConnection conn(DbExpress, p);
        CriarTabelaArquivos(conn);
        conn.Close();
        SetDatabaseFileOptions(criacao, true, kPaginasEmCacheDoArquivo);
        GravarNoDisco(provisorio);
        PontoDeParada("arquivo.mensal.provisorio");
    } catch (...) {
        std::remove(provisorio.c_str());
        throw;
    }
    if (renameat2(AT_FDCWD, provisorio.c_str(), AT_FDCWD, destino.c_str(), RENAME_NOREPLACE) != 0) {
        const int erro = errno;
        std::remove(provisorio.c_str());
        if (erro != EEXIST)
            throw EInOutError("Não foi possível criar o arquivo mensal " + destino + ": " + std::strerror(erro));
        return;
    }
    // The new name reaches the disk before any document is stored under it.
    GravarNoDisco(ExtractFilePath(destino));
}

}  // namespace

std::vector<std::string> TBLLVendaArquivo::RemoverArquivosProvisorios()
{
    std::string servidor, arquivo;
    LocalArquivoMensal(Now(), servidor, arquivo);
    std::vector<std::string> removidos;
    // A server makes its archives itself; only this machine's are ours.
    if (!servidor.empty()) return removidos;
    const std::string pasta = ExtractFilePath(arquivo);
    if (pasta.empty() || !DirectoryExists(pasta)) return removidos;
    for (const TFileEntry& e : ListFolder(pasta, "*.criando")) {
        if (e.isDirectory) continue;
        // "...FDB.<pid>-<n>.criando": the maker's process id.
        const size_t fim = e.name.rfind('-');
        const size_t ini = fim == std::string::npos ? std::string::npos : e.name.rfind('.', fim);
        int pid = 0;
        if (ini == std::string::npos || !TryStrToInt(e.name.substr(ini + 1, fim - ini - 1), pid) || pid <= 0) continue;
        // Its maker still running may be making it right now.
        if (pid == getpid() || kill(pid, 0) == 0 || errno != ESRCH) continue;
        if (std::remove(PathCombine(pasta, e.name).c_str()) == 0) removidos.push_back(e.name);
    }
    return removidos;
}

std::vector<std::string> TBLLVendaArquivo::RemoverTemporariosDeGravacao()
{
    struct TPasta {
        const char* Nome;
        bool Subpastas;
    };
    const std::string programa = ProgramFolder();
    std::vector<std::string> removidos;
    if (programa.empty()) return removidos;
    for (const TPasta p :
         {TPasta{"", false}, TPasta{"XMLs", true}, TPasta{"PDFs", true}, TPasta{"Ultima_NFCe", false}}) {
        const std::string pasta = *p.Nome ? programa + p.Nome : programa;
        for (const std::string& r : RemoveOrphanedWriteTemporaries(pasta, p.Subpastas))
            removidos.push_back(*p.Nome ? PathCombine(p.Nome, r) : r);
    }
    return removidos;
}

std::unique_ptr<TDBConnection> TBLLVendaArquivo::GetConnectionArquivos(TDateTime pDataVenda)
{
    // The account is read every time, so a changed setting applies at once.
    std::shared_ptr<TDBConnectionParameter> retaguarda = TDMConexao::ReadParameters("ZIRADODU");
    std::shared_ptr<TDBConnectionParameter> conta = TDMConexao::ReadParameters("DBARQUIVOS");
    try {
        return GetConnectionArquivos(pDataVenda, *retaguarda, *conta);
    } catch (const std::exception& e) {
        // The archive has an account of its own: say which one to check.
        throw Exception("Não foi possível abrir o arquivo mensal dos documentos fiscais com a conta \"" +
                        conta->User() + "\" (seção [DBARQUIVOS] do KIVOSat.ini):\r" + TextoDoErro(e));
    }
}

std::unique_ptr<TDBConnection> TBLLVendaArquivo::GetConnectionArquivos(TDateTime pDataVenda,
                                                                       const IConnectionParameter& pRetaguarda,
                                                                       const IConnectionParameter& pConta)
{
    std::shared_ptr<TDBConnectionParameter> par = ParametrosArquivoMensal(pDataVenda, pRetaguarda, pConta);
    // An empty host: the embedded engine opens the file on this machine.
    const bool local = par->Host().empty();
    for (int tentativa = 0;; ++tentativa) {
        if (local && !FileExists(par->DataBase())) CriarArquivoMensalLocal(par);
        std::unique_ptr<TDBConnection> conn;
        try {
            conn = std::make_unique<TDBConnection>(DbExpress, par);
        } catch (const std::exception& e) {
            // Only a missing file is made; any other failure (a damaged
            // file, an unreachable server, a refused account) is the
            // caller's to see.
            const std::string erro = TextoDoErro(e);
            if (local || tentativa > 0 || !ArquivoAusente(erro)) throw;
            try {
                TSQLConnection::CreateDatabase(CriacaoDoArquivoMensal(*par, par->DataBase()), 4096, "NONE");
            } catch (const std::exception& c) {
                // Another terminal made it in the meantime.
                if (!ArquivoJaExiste(TextoDoErro(c)))
                    throw Exception("O servidor não conseguiu criar o arquivo mensal " + par->DataBase() +
                                    ": confira se a pasta DBArquivos existe ao lado do banco da retaguarda e se o"
                                    " servidor pode gravar nela.\r" +
                                    TextoDoErro(c));
            }
            continue;
        }
        // An archive made by a program stopped before its table (or by
        // another terminal still making it) gets the table now.
        if (!ExisteTabelaArquivos(*conn)) CriarTabelaArquivos(*conn);
        CriarIndiceVendaSeFaltar(*conn);
        return conn;
    }
}

TDBConnection& TBLLVendaArquivo::ConexaoArquivosDoMes(TDateTime pDataVenda)
{
    // The setting is read every time, so a changed one applies at once.
    std::shared_ptr<TDBConnectionParameter> retaguarda = TDMConexao::ReadParameters("ZIRADODU");
    std::shared_ptr<TDBConnectionParameter> conta = TDMConexao::ReadParameters("DBARQUIVOS");
    std::shared_ptr<TDBConnectionParameter> par = ParametrosArquivoMensal(pDataVenda, *retaguarda, *conta);
    if (FConnArquivos) {
        const IConnectionParameterPtr aberta = FConnArquivos->Parameter();
        if (aberta && aberta->Host() == par->Host() && aberta->DataBase() == par->DataBase() &&
            aberta->User() == par->User() && aberta->Password() == par->Password()) {
            // Kept since the last posting, it may have been broken by a
            // server restart that the other connections have already
            // reported: it is asked first and made again when broken, so
            // the restart costs the cashier no second failure here.
            try {
                ICommandPtr cmd = FConnArquivos->CreateCommand();
                cmd->SetCommandText("select 1 from RDB$DATABASE");
                cmd->ExecuteReader();
                return *FConnArquivos;
            } catch (const std::exception& e) {
                GravaLogTXT("A conexão com o arquivo mensal " + par->DataBase() + " foi refeita: " + e.what());
            }
        }
        FecharConexaoArquivos();
    }
    FConnArquivos = GetConnectionArquivos(pDataVenda);
    return *FConnArquivos;
}

void TBLLVendaArquivo::FecharConexaoArquivos() noexcept
{
    if (!FConnArquivos) return;
    try {
        FConnArquivos->Close();
    } catch (...) {
    }
    FConnArquivos.reset();
}
