#pragma once
// One connection to one database: driver and database kind, opening and
// closing, numbered transactions, commands, parameterised queries and
// provider-fed in-memory datasets, and the server's date and time.
//
// Which transaction a statement runs in: every command, query, dataset fetch
// and ApplyUpdates of a connection runs in the most recently started numbered
// transaction that is still open on it; with none open it runs in a
// transaction of its own that commits as soon as the statement ends. So the
// usual bracket (id := StarTransaction; work; Commit(id)) puts the work in
// that transaction, and a record saved inside it is seen by the reads that
// follow inside it.

#include "platform/db/uClientDataSet.h"
#include "platform/db/uComponent.h"
#include "platform/db/uDataSetProvider.h"
#include "platform/db/uSQLDataSet.h"
#include "platform/db/uSqlConnection.h"
#include "platform/uDateUtils.h"

#include <map>
#include <memory>
#include <string>

enum TDriver { DbExpress, FireDacDriver, InterBase };

enum TTypeBase { tbNull, tbFirebird, tbMySQL, tbOracle, tbMSSQL, tbODBC, tbMySQLDevartDirect, tbFirebirdDevart };

class IConnectionParameter {
public:
    virtual ~IConnectionParameter() = default;
    virtual std::string GetUser() const = 0;
    virtual void SetUser(const std::string& value) = 0;
    virtual std::string GetPassword() const = 0;
    virtual void SetPassword(const std::string& value) = 0;
    virtual std::string GetHost() const = 0;
    virtual void SetHost(const std::string& value) = 0;
    virtual std::string GetDataBase() const = 0;
    virtual void SetDataBase(const std::string& value) = 0;
    virtual TTypeBase GetTypeBase() const = 0;
    virtual void SetTypeBase(TTypeBase value) = 0;
    virtual std::string getDateFormat() const = 0;
    virtual void setDateFormat(const std::string& value) = 0;
    virtual std::string getTimeFormat() const = 0;
    virtual void setTimeFormat(const std::string& value) = 0;
    virtual std::string getDateTimeFormat() const = 0;
    virtual void setDateTimeFormat(const std::string& value) = 0;
    virtual int getPort() const = 0;
    virtual void SetPort(int value) = 0;

    // Properties under their usual names.
    std::string User() const { return GetUser(); }
    std::string Password() const { return GetPassword(); }
    std::string Host() const { return GetHost(); }
    std::string DataBase() const { return GetDataBase(); }
    int Port() const { return getPort(); }
    TTypeBase TypeBase() const { return GetTypeBase(); }
    std::string DateFormat() const { return getDateFormat(); }
    std::string TimeFormat() const { return getTimeFormat(); }
    std::string DateTimeFormat() const { return getDateTimeFormat(); }
};
using IConnectionParameterPtr = std::shared_ptr<IConnectionParameter>;

class TDBConnectionParameter : public IConnectionParameter {
public:
    std::string GetUser() const override { return FUser; }
    void SetUser(const std::string& value) override { FUser = value; }
    std::string GetPassword() const override { return FPassword; }
    void SetPassword(const std::string& value) override { FPassword = value; }
    std::string GetHost() const override { return FHost; }
    void SetHost(const std::string& value) override { FHost = value; }
    std::string GetDataBase() const override { return FDataBase; }
    void SetDataBase(const std::string& value) override { FDataBase = value; }
    TTypeBase GetTypeBase() const override { return FTypeBase; }
    void SetTypeBase(TTypeBase value) override { FTypeBase = value; }
    std::string getDateFormat() const override { return FDateFormat; }
    void setDateFormat(const std::string& value) override { FDateFormat = value; }
    std::string getTimeFormat() const override { return FTimeFormat; }
    void setTimeFormat(const std::string& value) override { FTimeFormat = value; }
    std::string getDateTimeFormat() const override { return FDateTimeFormat; }
    void setDateTimeFormat(const std::string& value) override { FDateTimeFormat = value; }
    int getPort() const override { return FPort; }
    void SetPort(int value) override { FPort = value; }

    // The 8-bit code page the databases keep their text in (iconv name), shared
    // with the back office's other programs; not one of the INI settings.
    std::string CodePage = "WINDOWS-1252";

private:
    std::string FUser;
    std::string FPassword;
    std::string FHost;
    std::string FDataBase;
    TTypeBase FTypeBase = tbNull;
    std::string FDateFormat;
    std::string FTimeFormat;
    std::string FDateTimeFormat;
    int FPort = 0;
};

class ICommand;
using ICommandPtr = std::shared_ptr<ICommand>;

class TDBConnection {
public:
    // Builds and opens the connection of the database kind; failures raise
    // "Erro ao criar Conexao com banco de dados: " + CR + cause.
    TDBConnection(TDriver ADriver, IConnectionParameterPtr AParameters);
    // Wraps an existing connection (borrowed, not opened here).
    TDBConnection(TSQLConnection* connection, IConnectionParameterPtr AParameters);
    ~TDBConnection();
    TDBConnection(const TDBConnection&) = delete;
    TDBConnection& operator=(const TDBConnection&) = delete;

    // The connection made by the first call; later calls ignore their arguments.
    static TDBConnection* SingletonInstance(TDriver ADriver, IConnectionParameterPtr AParameters);
    // Frees the singleton (end of the run, tests).
    static void FreeSingletonInstance();

    IConnectionParameterPtr GetParameter() const { return FParameter; }
    void SetParameter(IConnectionParameterPtr value) { FParameter = std::move(value); }
    IConnectionParameterPtr Parameter() const { return FParameter; }
    TDriver GetDriver() const { return FDriver; }
    TDriver Driver() const { return FDriver; }
    bool GetInUse() const { return FInUse; }
    void SetInUse(bool value) { FInUse = value; }
    bool inUse() const { return FInUse; }
    TDateTime LastUsed() const { return FLastUsed; }

    void Open();
    // Rolls back every numbered transaction still open (each id is written to
    // the program log), then closes. Nothing when already closed.
    void Close();
    // The underlying connection, opened first when closed.
    TSQLConnection* getConnection();

    // somenteLeitura: a read-only transaction, for reads that belong
    // together and write nothing (see TSQLConnection::StartTransaction).
    int StarTransaction(bool somenteLeitura = false);
    void Commit(int pID);
    void Rollback(int pID);
    // On a failure path: rolls the transaction back when it is still open and
    // swallows a failure of the rollback itself, so that the failure being
    // handled is the one reported.
    void RollbackSeAberta(int pID) noexcept;
    // Open numbered transactions (diagnostics and tests).
    int TransactionCount() const { return int(ListTransactionsDBX.size()); }
    bool HasTransaction(int pID) const { return ListTransactionsDBX.count(pID) != 0; }

    ICommandPtr CreateCommand();
    // A new client dataset, owned by the caller, bound through a new provider
    // (upWhereAll, poAllowCommandText) to a new query; the query and provider
    // of the previous CreateQuery are released.
    std::unique_ptr<TClientDataSet> CreateQuery();
    // A new statement dataset on this connection, owned by pDM (by the caller
    // when pDM is nullptr).
    TSQLDataSet* CreateDataSet(TComponent* pDM);

    TDateTime getCurrentDate();
    TDateTime GetCurrentTime();

private:
    void Stamp();
    void BuildFirebird();

    TDriver FDriver;
    std::unique_ptr<TSQLConnection> FOwnConn;
    TSQLConnection* FConn = nullptr;
    IConnectionParameterPtr FParameter;
    TDateTime FLastUsed = 0;
    bool FInUse = false;
    std::map<int, TSQLTransaction*> ListTransactionsDBX;
    TSQLDataSet* FSqlDataSet = nullptr;
    std::unique_ptr<TSQLQuery> FSQLQuery;
    std::unique_ptr<TDataSetProvider> FProvider;

    static TDBConnection* FSingleTonInstance;
    int FPontosAbertos = 0;
    friend class TPontoDeSalvamento;
};

// A savepoint in the connection's most recent open transaction: Desfazer
// undoes what was written since it was taken, Liberar keeps it; a point
// neither kept nor undone is undone when it goes. Nothing is taken when no
// transaction is open (the statements then commit one by one anyway).
class TPontoDeSalvamento {
public:
    explicit TPontoDeSalvamento(TDBConnection& pConn);
    ~TPontoDeSalvamento();
    TPontoDeSalvamento(const TPontoDeSalvamento&) = delete;
    TPontoDeSalvamento& operator=(const TPontoDeSalvamento&) = delete;
    void Liberar();
    void Desfazer();

private:
    void Executar(const std::string& sql);
    TDBConnection& FConn;
    std::string FNome;
    bool FAberto = false;
};

// The reads of one step that writes nothing to the connection's database
// (the look-ups of one scanned item in the back office: the product, its
// price, its taxes) in one read-only transaction, instead of one
// transaction of their own per statement, each of which the engine records
// on disk. Read committed as always: every statement sees what is committed
// when it runs, nothing is kept between steps. Inside a transaction already
// open on the connection, or on the engine connection it shares with
// another (the back office and the posting's destination), the reads run
// there, as they would anyway. The transaction ends with the scope.
class TLeituraAgrupada {
public:
    explicit TLeituraAgrupada(TDBConnection* pConn);
    ~TLeituraAgrupada();
    TLeituraAgrupada(const TLeituraAgrupada&) = delete;
    TLeituraAgrupada& operator=(const TLeituraAgrupada&) = delete;
    // Ends it before the scope does (once the reads are over).
    void Encerrar() noexcept;

private:
    TDBConnection* FConn = nullptr;
    int FId = 0;
};
