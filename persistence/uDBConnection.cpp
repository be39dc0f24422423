// This source is compiled on its own, not in a batch of its library: its file-scope constants share their names with
// those of its neighbours.
#include "persistence/uDBConnection.h"

#include "platform/uLogTXT.h"
#include "platform/uSysUtils.h"

#include "persistence/uDBCommand.h"

#include <random>

TDBConnection* TDBConnection::FSingleTonInstance = nullptr;

namespace {

const char* const kCR = "\r";
const char* const kConfigureTipo = "Configure o parametro tipo de base de dados";

[[noreturn]] void RaiseWrapperFailure(const std::string& prefix, const std::string& cause)
{
    throw Exception(prefix + kCR + cause);
}

// Wrappers of the other database kinds are not carried on this platform; their
// connections fail with the wrapper's own text.
std::string FailurePrefixOf(TTypeBase t)
{
    switch (t) {
    case tbMySQL:
    case tbMySQLDevartDirect: return "Não foi possível criar uma conexão com o MySQL. Abaixo segue erro:";
    case tbOracle: return "Não foi possível criar uma conexão com o orcacle. Abaixo segue erro:";
    case tbMSSQL: return "Não foi possível criar uma conexão com o MSSQL. Abaixo segue erro:";
    case tbODBC: return "Não foi possível criar uma conexão com o driver ODBC. Abaixo segue erro:";
    default: return "";
    }
}

int DrawTransactionId(const std::map<int, TSQLTransaction*>& open)
{
    // One generator per thread: two threads may start transactions at once.
    thread_local std::mt19937 gen{std::random_device{}()};
    std::uniform_int_distribution<int> dist(1, 9999);
    int id;
    do id = dist(gen);
    while (open.count(id));
    return id;
}

}  // namespace

TDBConnection::TDBConnection(TDriver ADriver, IConnectionParameterPtr AParameters)
    : FDriver(ADriver), FParameter(std::move(AParameters))
{
    try {
        switch (FDriver) {
        case DbExpress: {
            TTypeBase kind = FParameter ? FParameter->GetTypeBase() : tbNull;
            switch (kind) {
            case tbNull: throw Exception(kConfigureTipo);
            case tbFirebird: BuildFirebird(); break;
            case tbFirebirdDevart: throw Exception("Tipo de base de dados sem suporte");
            default: RaiseWrapperFailure(FailurePrefixOf(kind), "Driver não disponível nesta plataforma");
            }
            break;
        }
        case FireDacDriver: throw Exception("Não implementado");
        case InterBase: break;  // builds no database connection
        }
    } catch (const Exception& e) {
        throw Exception(std::string("Erro ao criar Conexao com banco de dados: ") + kCR + e.Message());
    } catch (const std::exception& e) {
        throw Exception(std::string("Erro ao criar Conexao com banco de dados: ") + kCR + e.what());
    }
}

TDBConnection::TDBConnection(TSQLConnection* connection, IConnectionParameterPtr AParameters)
    : FDriver(DbExpress), FConn(connection), FParameter(std::move(AParameters))
{
}

TDBConnection::~TDBConnection()
{
    // Provider before the query it reads from; the owned connection rolls back
    // whatever transaction is still open when it goes.
    FProvider.reset();
    FSQLQuery.reset();
    if (FConn && !FOwnConn) {
        for (auto& [id, tr] : ListTransactionsDBX) {
            try {
                FConn->Rollback(tr);
            } catch (...) {
            }
        }
    }
    ListTransactionsDBX.clear();
    FOwnConn.reset();
    if (FSingleTonInstance == this) FSingleTonInstance = nullptr;
}

void TDBConnection::BuildFirebird()
{
    TSQLConnectionSettings s;
    s.Database = FParameter->GetHost() + ":" + FParameter->GetDataBase();
    s.UserName = FParameter->GetUser();
    s.Password = FParameter->GetPassword();
    s.SQLDialect = 3;
    s.WaitOnLocks = true;
    s.LockTimeout = 4;
    if (auto* p = dynamic_cast<TDBConnectionParameter*>(FParameter.get())) s.CodePage = p->CodePage;
    auto conn = std::make_unique<TSQLConnection>(s);
    // What the operator is shown of a server that refused or went away is
    // kept in the log whole.
    conn->SetAoFalharConexao([banco = s.Database](const EDatabaseError& e) {
        GravaLogTXT("Falha na conexão com o banco de dados " + banco + ": " + e.Message());
    });
    try {
        conn->Open();
    } catch (const Exception& e) {
        RaiseWrapperFailure("Não foi possível criar uma conexão com o Firebird. Abaixo segue erro:", e.Message());
    }
    FOwnConn = std::move(conn);
    FConn = FOwnConn.get();
}

TDBConnection* TDBConnection::SingletonInstance(TDriver ADriver, IConnectionParameterPtr AParameters)
{
    if (!FSingleTonInstance) FSingleTonInstance = new TDBConnection(ADriver, std::move(AParameters));
    return FSingleTonInstance;
}

void TDBConnection::FreeSingletonInstance()
{
    delete FSingleTonInstance;
    FSingleTonInstance = nullptr;
}

void TDBConnection::Stamp() { FLastUsed = Now(); }

void TDBConnection::Open()
{
    if (FConn && !FConn->Connected()) FConn->Open();
}

void TDBConnection::Close()
{
    if (!FConn) return;
    // Transactions lost with a server connection are still in the table
    // while the connection is down; they are ended like the others.
    if (!FConn->Connected() && ListTransactionsDBX.empty()) return;
    if (FDriver == DbExpress) {
        // Work still open at closing belongs to an operation that did not
        // finish: it is undone, never committed, and each id is logged.
        while (!ListTransactionsDBX.empty()) {
            auto it = ListTransactionsDBX.begin();
            int id = it->first;
            try {
                FConn->Rollback(it->second);
            } catch (const Exception& e) {
                throw Exception("Erro ao finalizar a trasação número: " + IntToStr(id) + " Com a menssagem: " + "\r\r" +
                                e.Message());
            }
            ListTransactionsDBX.erase(it);
            GravaLogTXT("Transação número " + IntToStr(id) +
                        " ainda aberta ao fechar a conexão foi desfeita (rollback)");
        }
    }
    FConn->Close();
}

TSQLConnection* TDBConnection::getConnection()
{
    if (FConn && !FConn->Connected()) FConn->Open();
    return FConn;
}

int TDBConnection::StarTransaction(bool somenteLeitura)
{
    if (FDriver != DbExpress) throw Exception("não implementado");
    TTypeBase kind = FParameter ? FParameter->GetTypeBase() : tbNull;
    // No nesting on the MySQL kinds: the caller's work joins the open one.
    if ((kind == tbMySQL || kind == tbMySQLDevartDirect) && !ListTransactionsDBX.empty()) {
        Stamp();
        return 0;
    }
    TSQLTransaction* tr = getConnection()->StartTransaction(somenteLeitura);
    int id = DrawTransactionId(ListTransactionsDBX);
    ListTransactionsDBX[id] = tr;
    Stamp();
    return id;
}

void TDBConnection::Commit(int pID)
{
    Stamp();
    switch (FDriver) {
    case DbExpress: break;
    case FireDacDriver:
    case InterBase: throw Exception("Falta implementar FireDac");
    default: throw Exception("Nenum driver foi especificado");
    }
    if (pID == 0) return;
    auto it = ListTransactionsDBX.find(pID);
    if (it == ListTransactionsDBX.end())
        throw Exception("Transação número " + IntToStr(pID) + " Não consta na lista de transações ativas");
    FConn->Commit(it->second);  // a failed commit keeps its id in the table
    ListTransactionsDBX.erase(it);
}

void TDBConnection::Rollback(int pID)
{
    Stamp();
    if (FDriver != DbExpress) throw Exception("Não implementado");
    if (pID == 0) return;
    auto it = ListTransactionsDBX.find(pID);
    if (it == ListTransactionsDBX.end())
        throw Exception("Transação número " + IntToStr(pID) + " não localizada na lista de transações ativas");
    FConn->Rollback(it->second);
    ListTransactionsDBX.erase(it);
}

void TDBConnection::RollbackSeAberta(int pID) noexcept
{
    if (!HasTransaction(pID)) return;
    try {
        Rollback(pID);
    } catch (...) {
    }
}

ICommandPtr TDBConnection::CreateCommand()
{
    Stamp();
    return std::make_shared<TDBCommand>(this);
}

std::unique_ptr<TClientDataSet> TDBConnection::CreateQuery()
{
    if (FDriver != DbExpress) throw Exception("não implementado");
    // The previous query's dataset keeps its rows but loses its provider.
    FProvider.reset();
    FSQLQuery.reset();
    FSQLQuery = std::make_unique<TSQLQuery>();
    FSQLQuery->SetSQLConnection(FConn);
    FProvider = std::make_unique<TDataSetProvider>();
    FProvider->SetDataSet(FSQLQuery.get());
    FProvider->SetUpdateMode(upWhereAll);
    FProvider->SetOptions(poAllowCommandText);
    auto cds = std::make_unique<TClientDataSet>();
    cds->SetProvider(FProvider.get());
    Stamp();
    return cds;
}

TSQLDataSet* TDBConnection::CreateDataSet(TComponent* pDM)
{
    if (FDriver == FireDacDriver) throw Exception("falta implementar FireDAC");
    if (FDriver == InterBase) throw Exception("Falta implementar InterBase");
    auto* ds = new TSQLDataSet(pDM);
    ds->SetSQLConnection(FConn);
    FSqlDataSet = ds;
    Stamp();
    return ds;
}

TDateTime TDBConnection::getCurrentDate()
{
    TTypeBase kind = FParameter ? FParameter->GetTypeBase() : tbNull;
    if (kind == tbNull) throw Exception(kConfigureTipo);
    if (kind != tbFirebird) return Date();
    ICommandPtr cmd = CreateCommand();
    cmd->SetCommandText("select current_date as Data from rdb$database");
    TClientDataSet cds;
    cds.SetData(cmd->ExecuteReader());
    return cds.FieldByName("DATA").AsDateTime();
}

TDateTime TDBConnection::GetCurrentTime()
{
    TTypeBase kind = FParameter ? FParameter->GetTypeBase() : tbNull;
    if (kind == tbNull) throw Exception(kConfigureTipo);
    if (kind != tbFirebird) return Time();
    ICommandPtr cmd = CreateCommand();
    cmd->SetCommandText("select current_time as Hora from rdb$database");
    TClientDataSet cds;
    cds.SetData(cmd->ExecuteReader());
    return cds.FieldByName("Hora").AsDateTime();
}

// ------------------------------------------------------------ savepoints

TPontoDeSalvamento::TPontoDeSalvamento(TDBConnection& pConn) : FConn(pConn)
{
    if (FConn.TransactionCount() == 0 || FConn.Driver() != DbExpress) return;
    FNome = "KIVO_PONTO_" + IntToStr(++FConn.FPontosAbertos);
    try {
        Executar("SAVEPOINT " + FNome);
    } catch (...) {
        --FConn.FPontosAbertos;
        throw;
    }
    FAberto = true;
}

TPontoDeSalvamento::~TPontoDeSalvamento()
{
    if (!FAberto) return;
    try {
        Desfazer();
    } catch (...) {
    }
}

void TPontoDeSalvamento::Executar(const std::string& sql)
{
    TSQLConnection* c = FConn.getConnection();
    // Taking and keeping a point write no row: the rows a writer keeps
    // account of stay as they are.
    TSQLConnection::TEscritaRastreada rastreada(*c);
    c->Execute(sql);
}

void TPontoDeSalvamento::Liberar()
{
    if (!FAberto) return;
    FAberto = false;
    --FConn.FPontosAbertos;
    Executar("RELEASE SAVEPOINT " + FNome + " ONLY");
}

void TPontoDeSalvamento::Desfazer()
{
    if (!FAberto) return;
    FAberto = false;
    --FConn.FPontosAbertos;
    TSQLConnection* c = FConn.getConnection();
    // Rows written since the point are no longer what was written.
    c->MudarMarca();
    c->Execute("ROLLBACK TO SAVEPOINT " + FNome);
}

TLeituraAgrupada::TLeituraAgrupada(TDBConnection* pConn)
{
    if (!pConn || pConn->Driver() != DbExpress || pConn->TransactionCount() > 0 || !pConn->getConnection() ||
        pConn->getConnection()->OpenTransactionCount() > 0)
        return;
    FId = pConn->StarTransaction(true);
    FConn = pConn;
}

TLeituraAgrupada::~TLeituraAgrupada() { Encerrar(); }

void TLeituraAgrupada::Encerrar() noexcept
{
    TDBConnection* conn = FConn;
    FConn = nullptr;
    if (!conn || !conn->HasTransaction(FId)) return;
    // Nothing was written: ending it cannot lose anything, and a failure to
    // end it (a connection gone) is the next statement's to report.
    try {
        conn->Commit(FId);
    } catch (...) {
        conn->RollbackSeAberta(FId);
    }
}
