// This source is compiled on its own, not in a batch of its library: its connection and statement classes keep members
// of types from its unnamed namespace, which a batch would take for a header's.
#include "platform/db/uSqlConnection.h"

#include "platform/db/uDatabaseFile.h"
#include "platform/uSinaisTermino.h"
#include "platform/uSysUtils.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <firebird/Interface.h>
#include <iconv.h>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>

using namespace Firebird;

namespace {

IMaster* Master()
{
    static IMaster* master = fb_get_master_interface();
    return master;
}

// The engine's status vector as text, one line per entry.
std::string StatusText(IStatus* st)
{
    char buf[4096];
    Master()->getUtilInterface()->formatStatus(buf, sizeof buf, st);
    std::string s(buf);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
}

// Messages may quote our 8-bit data; keep them valid UTF-8 for the operator.
std::string CleanMessage(const std::string& s)
{
    bool ascii = std::all_of(s.begin(), s.end(), [](char c) { return (unsigned char)c < 0x80; });
    if (ascii) return s;
    std::string out;
    for (unsigned char c : s) {
        if (c < 0x80) out += char(c);
        else {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Throwing status of the engine's calls. One per thread, reused: every call
// clears it first, and an exception carries its own copy of the error, so
// reusing it saves an allocation per call on the row-writing path.
class TStatus {
public:
    ThrowStatusWrapper* operator&() { return Shared(); }

private:
    static ThrowStatusWrapper* Shared()
    {
        // Never disposed: it must outlive every engine object of the thread.
        thread_local ThrowStatusWrapper* w = new ThrowStatusWrapper(Master()->getStatus());
        return w;
    }
};

// The error codes of a status vector (each isc_arg_gds entry), in order.
std::vector<std::intptr_t> EngineCodes(IStatus* st)
{
    std::vector<std::intptr_t> codes;
    const intptr_t* v = st->getErrors();
    while (v && *v != isc_arg_end) {
        const intptr_t kind = *v++;
        if (kind == isc_arg_gds) codes.push_back(*v++);
        else if (kind == isc_arg_cstring)
            v += 2;
        else
            ++v;
    }
    return codes;
}

EDatabaseError EngineError(const FbException& e)
{
    return EDatabaseError(CleanMessage(StatusText(e.getStatus())), EngineCodes(e.getStatus()));
}

bool HasCode(const std::vector<std::intptr_t>& codes, std::initializer_list<std::intptr_t> wanted)
{
    for (std::intptr_t c : codes)
        for (std::intptr_t w : wanted)
            if (c == w) return true;
    return false;
}

// The wire to the server is gone: the attachment and everything made on it
// are dead, whatever the statement was.
bool IsLostConnection(const std::vector<std::intptr_t>& codes)
{
    return HasCode(codes, {isc_network_error, isc_net_read_err, isc_net_write_err, isc_lost_db_connection,
                           isc_conn_lost, isc_att_shutdown, isc_shutdown});
}

// The host part of "host:path" ("" for a local file).
std::string HostOf(const std::string& database)
{
    const size_t colon = database.find(':');
    // "C:\..." is a path of a Windows server, not a host.
    if (colon == std::string::npos || colon == 0 || (colon == 1 && database.size() > 2 && database[2] == '\\'))
        return "";
    return database.substr(0, colon);
}

std::string PathOf(const std::string& database)
{
    const std::string host = HostOf(database);
    if (!host.empty()) return database.substr(host.size() + 1);
    return !database.empty() && database[0] == ':' ? database.substr(1) : database;
}

// The folder where the engine of this process keeps its lock files.
std::string LockFolder()
{
    const char* dir = std::getenv("FIREBIRD_LOCK");
    std::string p = dir && *dir ? dir : "/tmp/firebird";
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    return p;
}

// A local file the engine of this process could not open or make for want of
// its lock folder: Debian's server package keeps that folder for its user and
// group, and this program's engine keeps its lock files there too.
std::string LockFolderHint(const EDatabaseError& e, const std::string& host)
{
    if (!host.empty() || !HasCode(e.EngineCodes(), {isc_sys_request}) ||
        e.Message().find(LockFolder()) == std::string::npos)
        return "";
    return "O Firebird deste programa não pôde usar os arquivos de trava da pasta " + LockFolder() +
           ": confira se o usuário que roda o programa pode gravar nela (com o servidor Firebird instalado nesta"
           " máquina ela é do grupo firebird: inclua o usuário nesse grupo com sudo adduser <usuário> firebird e"
           " entre de novo na sessão).";
}

// What the operator should check when the database could not be attached:
// a Portuguese line naming it, above the server's own text.
EDatabaseError AttachError(const EDatabaseError& e, const TSQLConnectionSettings& s)
{
    const std::vector<std::intptr_t>& codes = e.EngineCodes();
    const std::string host = HostOf(s.Database);
    std::string hint;
    if (HasCode(codes, {isc_login}))
        hint = "O servidor do banco de dados recusou o usuário \"" + s.UserName +
               "\" ou a senha: confira a conta do banco de dados (usuário e senha).";
    else if (HasCode(codes, {isc_network_error, isc_net_connect_err, isc_net_lookup_err}) && !host.empty())
        hint = "O servidor do banco de dados não respondeu em " + host +
               ": confira o endereço e a porta do servidor e se o Firebird está no ar.";
    else if (!LockFolderHint(e, host).empty())
        hint = LockFolderHint(e, host);
    else if (HasCode(codes, {isc_io_error, isc_io_open_err, isc_bad_db_format}))
        hint =
            "O arquivo do banco de dados " + PathOf(s.Database) + " não foi encontrado ou não pôde ser aberto: " +
            (host.empty() ? "confira o caminho do arquivo e se este programa pode lê-lo e gravá-lo."
                          : "confira o caminho do arquivo como o servidor o vê e se o servidor pode lê-lo e gravá-lo.");
    if (hint.empty()) return e;
    return EDatabaseError(hint + "\r" + e.Message(), codes);
}

EDatabaseError LostConnectionError(const EDatabaseError& e, const TSQLConnectionSettings& s)
{
    const std::string host = HostOf(s.Database);
    return EDatabaseError("A conexão com o servidor do banco de dados" + (host.empty() ? "" : " " + host) +
                              " foi perdida: confira se o servidor está no ar e a rede; a próxima operação conecta"
                              " de novo.\r" +
                              e.Message(),
                          e.EngineCodes());
}

EDatabaseError LostTransactionError(const TSQLConnectionSettings& s)
{
    return LostConnectionError(
        EDatabaseError("Transação perdida com a conexão; ela foi desfeita pelo servidor", {isc_conn_lost}), s);
}

[[noreturn]] void RaiseFb(const FbException& e) { throw EngineError(e); }

// Day 0 of TDateTime (1899-12-30) is day 15018 of the engine's calendar (1858-11-17).
constexpr int kDateOffset = 15018;
constexpr int64_t kTicksPerDay = 864000000;  // 1/10000 s

void SplitDateTime(TDateTime dt, int& days, int64_t& ticks)
{
    double whole = std::trunc(dt);
    double frac = std::fabs(dt - whole);
    days = int(whole);
    ticks = std::llround(frac * double(kTicksPerDay));
    if (ticks >= kTicksPerDay) {
        ticks -= kTicksPerDay;
        days += (dt < 0 ? -1 : 1);
    }
}

TDateTime JoinDateTime(int days, int64_t ticks)
{
    double frac = double(ticks) / double(kTicksPerDay);
    return days < 0 ? double(days) - frac : double(days) + frac;
}

bool IsUtf8CharSet(unsigned cs) { return cs == 3 || cs == 4; }  // UNICODE_FSS, UTF8
bool IsOctets(unsigned cs) { return cs == 1; }

int BytesPerChar(unsigned cs)
{
    if (cs == 4) return 4;
    if (cs == 3) return 3;
    return 1;
}

bool ParseLooseFloat(const std::string& s, double& v)
{
    std::string t = Trim(s);
    if (TryStrToFloat(t, v)) return true;
    TFormatSettings dot = FormatSettings();
    dot.DecimalSeparator = '.';
    dot.ThousandSeparator = ',';
    return TryStrToFloat(t, v, dot);
}

}  // namespace

// ---------------------------------------------------------------- code page

namespace {
class TCodePage {
public:
    explicit TCodePage(const std::string& name)
    {
        FIdentity = name.empty() || SameText(name, "UTF-8") || SameText(name, "UTF8");
        if (!FIdentity) {
            FTo = iconv_open(name.c_str(), "UTF-8");
            FFrom = iconv_open("UTF-8", name.c_str());
            if (FTo == (iconv_t)-1 || FFrom == (iconv_t)-1)
                throw EDatabaseError("Código de página desconhecido: " + name);
        }
    }
    ~TCodePage()
    {
        if (FTo != (iconv_t)-1) iconv_close(FTo);
        if (FFrom != (iconv_t)-1) iconv_close(FFrom);
    }
    TCodePage(const TCodePage&) = delete;
    TCodePage& operator=(const TCodePage&) = delete;

    std::string ToDb(const std::string& utf8) const
    {
        if (FIdentity || IsAscii(utf8)) return utf8;
        std::string out;
        out.reserve(utf8.size());
        iconv(FTo, nullptr, nullptr, nullptr, nullptr);
        char* in = const_cast<char*>(utf8.data());
        size_t inLeft = utf8.size();
        char buf[256];
        while (inLeft > 0) {
            char* o = buf;
            size_t oLeft = sizeof buf;
            size_t r = iconv(FTo, &in, &inLeft, &o, &oLeft);
            out.append(buf, size_t(o - buf));
            if (r == size_t(-1) && errno != E2BIG) {
                // A character without an 8-bit form (or broken UTF-8) becomes '?'.
                out += '?';
                size_t skip = 1;
                unsigned char c = (unsigned char)*in;
                if (c >= 0xC0) {
                    skip = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
                    for (size_t k = 1; k < skip; ++k)
                        if (k >= inLeft || ((unsigned char)in[k] & 0xC0) != 0x80) {
                            skip = k;
                            break;
                        }
                }
                skip = std::min(skip, inLeft);
                in += skip;
                inLeft -= skip;
            }
        }
        return out;
    }

    std::string FromDb(const std::string& bytes) const
    {
        if (FIdentity || IsAscii(bytes)) return bytes;
        std::string out;
        out.reserve(bytes.size() + bytes.size() / 2);
        iconv(FFrom, nullptr, nullptr, nullptr, nullptr);
        char* in = const_cast<char*>(bytes.data());
        size_t inLeft = bytes.size();
        char buf[512];
        while (inLeft > 0) {
            char* o = buf;
            size_t oLeft = sizeof buf;
            size_t r = iconv(FFrom, &in, &inLeft, &o, &oLeft);
            out.append(buf, size_t(o - buf));
            if (r == size_t(-1) && errno != E2BIG) {
                // Bytes the code page leaves undefined keep their own code point.
                unsigned char c = (unsigned char)*in;
                out += char(0xC0 | (c >> 6));
                out += char(0x80 | (c & 0x3F));
                ++in;
                --inLeft;
            }
        }
        return out;
    }

private:
    static bool IsAscii(const std::string& s)
    {
        for (unsigned char c : s)
            if (c >= 0x80) return false;
        return true;
    }
    bool FIdentity = true;
    iconv_t FTo = (iconv_t)-1;
    iconv_t FFrom = (iconv_t)-1;
};
}  // namespace

// ------------------------------------------------------------------ impl

class TFbTransaction;
class TFbStatement;

struct TSQLConnection::TImpl {
    TSQLConnection* Owner = nullptr;
    IAttachment* Att = nullptr;
    std::vector<TFbTransaction*> Open;   // in start order, owned
    std::set<TFbStatement*> Statements;  // live prepared statements
    std::unique_ptr<TCodePage> CodePage;
    std::string CodePageName;
    uint64_t Marca = 0;
    int EscritasRastreadas = 0;
    // By table, then by key: a writer looks its rows up table by table.
    std::map<std::string, std::unordered_map<int64_t, uint64_t>, std::less<>> Carimbos;
    std::map<std::string, std::unique_ptr<TSQLStatement>> Preparados;
    // Parameterised statements run through Execute/Fetch, kept prepared
    // (bounded: a text built with literals must not grow it without end).
    std::map<std::string, std::unique_ptr<TSQLStatement>> Automaticos;
    // The database of the process's own embedded engine, which opens the
    // file for this process alone: nobody else can change its tables or
    // triggers, so the kept statements outlive the transactions, until a
    // statement of this process changes the database's definitions
    // (GeracaoDosAutomaticos falls behind the process's count).
    bool Exclusiva = false;
    uint64_t GeracaoDosAutomaticos = 0;
    std::function<void(const EDatabaseError&)> AoFalharConexao;

    TCodePage& CP()
    {
        const std::string& want = Owner->Settings().CodePage;
        if (!CodePage || want != CodePageName) {
            CodePage = std::make_unique<TCodePage>(want);
            CodePageName = want;
        }
        return *CodePage;
    }
    ITransaction* StartRaw(bool somenteLeitura = false);
    // Transactions started on the attachment, the statements' own included.
    long IniciadasEscrita = 0;
    long IniciadasLeitura = 0;
    long Preparacoes = 0;

    // Statements lose their handles and every open transaction is rolled
    // back before the attachment goes.
    void ReleaseAll();

    // An engine call failed: when the wire to the server is gone, the
    // attachment is dropped (the next operation attaches again) and the
    // open transactions stay in the list as dead ones, so that what was
    // meant for them fails instead of running outside them, until their
    // owners end them. Raises the error, with what to check in front of
    // it when the connection was lost.
    [[noreturn]] void Failed(const EDatabaseError& e);
    void DropLostAttachment();
};

class TFbTransaction : public TSQLTransaction {
public:
    TFbTransaction(TSQLConnection& c, ITransaction* t, bool somenteLeitura = false)
        : FConn(c), Tra(t), SomenteLeitura(somenteLeitura)
    {
    }
    TSQLConnection& Connection() const override { return FConn; }
    // Lost with the attachment it was started on: the server undoes it.
    bool Dead() const { return Tra == nullptr; }
    TSQLConnection& FConn;
    ITransaction* Tra;
    const bool SomenteLeitura;
    // It ran a statement that may change the database's definitions: their
    // change takes effect when it ends.
    bool MudouDefinicoes = false;
};

namespace {

// Counts the statements of this process that may have changed a database's
// definitions (tables, columns, indexes, triggers, procedures), and the ends
// of their transactions: a statement kept prepared since before the count
// moved could act on the old definitions (a trigger created later does not
// fire for it), so it is prepared again.
std::atomic<uint64_t> GeracaoDefinicoes{1};

void DefinicoesMudaram() { ++GeracaoDefinicoes; }

// The connection's kept statements but pManter go before it runs DDL: a
// statement prepared on a table holds it, and the engine would refuse to
// drop or change what is in use.
void LargarMantidos(std::map<std::string, std::unique_ptr<TSQLStatement>>& mantidos, const TSQLStatement* pManter)
{
    for (auto it = mantidos.begin(); it != mantidos.end();) {
        if (it->second.get() == pManter) ++it;
        else
            it = mantidos.erase(it);
    }
}

bool PodeMudarDefinicoes(unsigned tipo)
{
    // A block or a procedure may run DDL through EXECUTE STATEMENT.
    return tipo == isc_info_sql_stmt_ddl || tipo == isc_info_sql_stmt_exec_procedure;
}

std::vector<unsigned char> TransactionParameters(const TSQLConnectionSettings& s, bool somenteLeitura)
{
    std::vector<unsigned char> tpb{isc_tpb_version3, (unsigned char)(somenteLeitura ? isc_tpb_read : isc_tpb_write),
                                   isc_tpb_read_committed, isc_tpb_rec_version};
    if (s.WaitOnLocks) {
        tpb.push_back(isc_tpb_wait);
        if (s.LockTimeout > 0) {
            tpb.push_back(isc_tpb_lock_timeout);
            tpb.push_back(4);
            uint32_t v = uint32_t(s.LockTimeout);
            for (int i = 0; i < 4; ++i) tpb.push_back((unsigned char)((v >> (8 * i)) & 0xFF));
        }
    } else {
        tpb.push_back(isc_tpb_nowait);
    }
    return tpb;
}

// Where the engine should look: ":path" and "path" are local files for the
// embedded engine, "host:path" a server.
std::string EngineDatabaseString(const std::string& db)
{
    if (!db.empty() && db[0] == ':') return db.substr(1);
    return db;
}

IXpbBuilder* MakeDpb(ThrowStatusWrapper* st, const TSQLConnectionSettings& s)
{
    IXpbBuilder* dpb = Master()->getUtilInterface()->getXpbBuilder(st, IXpbBuilder::DPB, nullptr, 0);
    dpb->insertString(st, isc_dpb_user_name, s.UserName.c_str());
    dpb->insertString(st, isc_dpb_password, s.Password.c_str());
    if (!s.RoleName.empty()) dpb->insertString(st, isc_dpb_sql_role_name, s.RoleName.c_str());
    // No character set: texts arrive as stored and are converted here.
    dpb->insertString(st, isc_dpb_lc_ctype, "NONE");
    dpb->insertInt(st, isc_dpb_sql_dialect, s.SQLDialect);
    // The embedded engine's database is this process's alone: the old
    // versions its updates leave are removed by the next read of the row,
    // in the reader's transaction, whose commit writes that page anyway.
    // The engine's collector thread would come round to write the same
    // pages again in a transaction of its own (the header and the
    // transactions' page with them), and mark them clean on their table's
    // pointer page, which the next update of the row must write again.
    if (HostOf(s.Database).empty()) dpb->insertString(st, isc_dpb_config, "GCPolicy = cooperative");
    return dpb;
}

}  // namespace

ITransaction* TSQLConnection::TImpl::StartRaw(bool somenteLeitura)
{
    ++(somenteLeitura ? IniciadasLeitura : IniciadasEscrita);
    auto tpb = TransactionParameters(Owner->Settings(), somenteLeitura);
    TStatus st;
    try {
        return Att->startTransaction(&st, unsigned(tpb.size()), tpb.data());
    } catch (const FbException& e) {
        Failed(EngineError(e));
    }
}

void TSQLConnection::TImpl::Failed(const EDatabaseError& e)
{
    if (!IsLostConnection(e.EngineCodes())) throw e;
    if (Att) DropLostAttachment();
    EDatabaseError perdida = LostConnectionError(e, Owner->Settings());
    if (AoFalharConexao) AoFalharConexao(perdida);
    throw perdida;
}

// ------------------------------------------------------------- statement

namespace {

// What the engine describes of one parameter or column, read once at prepare.
struct TColDesc {
    unsigned Type = 0;  // without the nullable bit
    int Scale = 0;
    unsigned CharSet = 0;
    unsigned Length = 0;
    int SubType = 0;
    unsigned Offset = 0;
    unsigned NullOffset = 0;
};

std::vector<TColDesc> DescribeMessage(IMessageMetadata* m)
{
    TStatus st;
    std::vector<TColDesc> out(m->getCount(&st));
    for (unsigned i = 0; i < out.size(); ++i) {
        TColDesc& d = out[i];
        d.Type = m->getType(&st, i) & ~1u;
        d.Scale = m->getScale(&st, i);
        d.CharSet = m->getCharSet(&st, i);
        d.Length = m->getLength(&st, i);
        d.SubType = m->getSubType(&st, i);
        d.Offset = m->getOffset(&st, i);
        d.NullOffset = m->getNullOffset(&st, i);
    }
    return out;
}

struct TBindSlot {
    unsigned Type = SQL_VARYING;
    unsigned Length = 1;
    int Scale = 0;
    unsigned CharSet = 0;
    int SubType = 0;
    bool operator==(const TBindSlot& o) const
    {
        return Type == o.Type && Length == o.Length && Scale == o.Scale && CharSet == o.CharSet && SubType == o.SubType;
    }
};

}  // namespace

class TFbStatement : public TSQLStatement {
public:
    // prepareNow false: a statement run once; it is prepared by its run,
    // inside the transaction that runs it.
    TFbStatement(TSQLConnection& conn, std::string sql, bool parseNames = true, bool prepareNow = true)
        : FConn(conn), FSQL(std::move(sql))
    {
        // Literals in the text are 8-bit in the database, like bound values.
        // A text run without parameters goes as written, so that ":name" in
        // procedure and trigger bodies keeps its meaning there.
        FEngineSQL = FConn.ToDatabaseText(parseNames ? ParseSqlParams(FSQL, FNames) : FSQL);
        if (prepareNow) PrepareNow();
        FConn.Impl().Statements.insert(this);
    }
    ~TFbStatement() override
    {
        FConn.Impl().Statements.erase(this);
        ReleaseHandles();
    }

    const std::string& SQL() const override { return FSQL; }
    const std::vector<std::string>& ParamNames() const override { return FNames; }

    // The attachment went away: drop the engine objects; the next run prepares again.
    void ReleaseHandles()
    {
        if (FInBuilt) {
            FInBuilt->release();
            FInBuilt = nullptr;
        }
        if (FInMeta) {
            FInMeta->release();
            FInMeta = nullptr;
        }
        if (FOutMeta) {
            FOutMeta->release();
            FOutMeta = nullptr;
        }
        if (FStmt) {
            TStatus st;
            try {
                FStmt->free(&st);
            } catch (const FbException&) {
                FStmt->release();
            }
            FStmt = nullptr;
        }
        FSlots.clear();
        FInDesc.clear();
        FOutDesc.clear();
        FBuiltDesc.clear();
        FColunas.reset();
    }

    int Execute(const TSqlParams& params, TSQLTransaction* tr) override { return ExecuteValues(Order(params), tr); }

    int ExecuteValues(const std::vector<Variant>& values, TSQLTransaction* tr) override
    {
        int rows = 0;
        Run(tr, [&](ITransaction* t) { rows = RunExecute(t, values); });
        return rows;
    }

    TDataPacket Fetch(const TSqlParams& params, TSQLTransaction* tr) override
    {
        TDataPacket packet;
        auto values = Order(params);
        Run(tr, [&](ITransaction* t) { packet = RunFetch(t, values); });
        return packet;
    }

    // Columns of the result, from the engine's description.
    std::vector<TColumnInfo> Describe();

private:
    // In the transaction given, else in the connection's active one, else
    // in one of its own.
    void PrepareNow(ITransaction* in = nullptr);
    std::vector<Variant> Order(const TSqlParams& params) const;
    template <class F>
    void Run(TSQLTransaction* tr, F&& work);
    int RunExecute(ITransaction* t, const std::vector<Variant>& values);
    TDataPacket RunFetch(ITransaction* t, const std::vector<Variant>& values);
    void Bind(ITransaction* t, const std::vector<Variant>& values);
    void BindOne(ITransaction* t, unsigned i, const Variant& v, const std::string* text, unsigned char* buf);
    Variant ReadColumn(ITransaction* t, unsigned i, const unsigned char* buf);
    std::string ReadBlob(ITransaction* t, const ISC_QUAD& id);
    ISC_QUAD WriteBlob(ITransaction* t, const std::string& bytes);

    TSQLConnection& FConn;
    std::string FSQL;
    std::string FEngineSQL;
    std::vector<std::string> FNames;
    IStatement* FStmt = nullptr;
    IMessageMetadata* FInMeta = nullptr;  // as described by the engine
    IMessageMetadata* FOutMeta = nullptr;
    IMessageMetadata* FInBuilt = nullptr;  // the layout we bind with
    std::vector<TBindSlot> FSlots;
    std::vector<TBindSlot> FScratchSlots;
    std::vector<std::string> FScratchTexts;
    std::vector<TColDesc> FInDesc, FOutDesc, FBuiltDesc;
    // The result's columns as described once per preparation: a kept
    // statement (a record read by key at every save) is described once.
    std::optional<std::vector<TColumnInfo>> FColunas;
    std::vector<unsigned char> FInBuf;
    unsigned FType = 0;
};

void TFbStatement::PrepareNow(ITransaction* in)
{
    auto& impl = FConn.Impl();
    TFbTransaction* activeTr = static_cast<TFbTransaction*>(FConn.ActiveTransaction());
    if (!in && activeTr && activeTr->Dead()) throw LostTransactionError(FConn.Settings());
    if (!FConn.Connected()) FConn.Open();
    const bool active = in || activeTr;
    ITransaction* t = in ? in : activeTr ? activeTr->Tra : impl.StartRaw();
    TStatus st;
    ++impl.Preparacoes;
    try {
        FStmt = impl.Att->prepare(&st, t, 0, FEngineSQL.c_str(), unsigned(FConn.Settings().SQLDialect),
                                  IStatement::PREPARE_PREFETCH_METADATA);
        FInMeta = FStmt->getInputMetadata(&st);
        FOutMeta = FStmt->getOutputMetadata(&st);
        FType = FStmt->getType(&st);
        FInDesc = DescribeMessage(FInMeta);
        FOutDesc = DescribeMessage(FOutMeta);
        if (!active) t->commit(&st);
    } catch (const FbException& e) {
        EDatabaseError erro = EngineError(e);
        ReleaseHandles();
        if (!active) {
            TStatus st2;
            try {
                t->rollback(&st2);
            } catch (const FbException&) {
                t->release();
            }
        }
        impl.Failed(erro);
    }
}

std::vector<Variant> TFbStatement::Order(const TSqlParams& params) const
{
    std::vector<Variant> values(FNames.size());
    size_t positional = 0;
    for (size_t i = 0; i < FNames.size(); ++i) {
        if (FNames[i].empty()) {
            if (positional < params.size()) values[i] = params[positional].Value;
            ++positional;
            continue;
        }
        auto it =
            std::find_if(params.begin(), params.end(), [&](const TSqlParam& p) { return SameText(p.Name, FNames[i]); });
        if (it == params.end()) throw EDatabaseError("Parameter '" + FNames[i] + "' not found");
        values[i] = it->Value;
    }
    return values;
}

template <class F>
void TFbStatement::Run(TSQLTransaction* tr, F&& work)
{
    if (!tr) tr = FConn.ActiveTransaction();
    auto marcar = [&] {
        if (FType != isc_info_sql_stmt_select && FType != isc_info_sql_stmt_select_for_upd &&
            FConn.Impl().EscritasRastreadas == 0)
            FConn.MudarMarca();
    };
    if (tr) {
        if (&tr->Connection() != &FConn) throw EDatabaseError("Transação de outra conexão");
        auto* fbTr = static_cast<TFbTransaction*>(tr);
        // What was meant for a transaction lost with the server never runs
        // on a new attachment, where it would commit on its own.
        if (fbTr->Dead()) throw LostTransactionError(FConn.Settings());
        ITransaction* t = fbTr->Tra;
        if (!FStmt) PrepareNow(t);
        marcar();
        if (PodeMudarDefinicoes(FType)) {
            fbTr->MudouDefinicoes = true;
            DefinicoesMudaram();
            LargarMantidos(FConn.Impl().Automaticos, this);
        }
        try {
            work(t);
        } catch (const EDatabaseError& e) {
            FConn.Impl().Failed(e);
        }
        return;
    }
    if (!FConn.Connected()) FConn.Open();
    // No open transaction: one of its own, committed at once. A statement
    // not prepared yet is prepared in it: every transaction started costs a
    // synchronous write of the database header.
    ITransaction* t = FConn.Impl().StartRaw();
    // Whatever the end of its own transaction, definitions it ran change.
    struct TAoFim {
        const TFbStatement& S;
        ~TAoFim()
        {
            if (PodeMudarDefinicoes(S.FType)) DefinicoesMudaram();
        }
    } aoFim{*this};
    try {
        if (!FStmt) PrepareNow(t);
        marcar();
        if (PodeMudarDefinicoes(FType)) {
            DefinicoesMudaram();
            LargarMantidos(FConn.Impl().Automaticos, this);
        }
        work(t);
        TStatus st;
        try {
            t->commit(&st);
        } catch (const FbException& e) {
            RaiseFb(e);
        }
    } catch (const EDatabaseError& e) {
        TStatus st;
        try {
            t->rollback(&st);
        } catch (const FbException&) {
            t->release();
        }
        FConn.Impl().Failed(e);
    } catch (...) {
        TStatus st;
        try {
            t->rollback(&st);
        } catch (const FbException&) {
            t->release();
        }
        throw;
    }
}

void TFbStatement::BindOne(ITransaction* t, unsigned i, const Variant& v, const std::string* converted,
                           unsigned char* buf)
{
    const TBindSlot& s = FSlots[i];
    unsigned off = FBuiltDesc[i].Offset;
    unsigned nullOff = FBuiltDesc[i].NullOffset;
    short* isNull = reinterpret_cast<short*>(buf + nullOff);
    *isNull = v.IsNull() ? -1 : 0;
    if (v.IsNull()) return;
    unsigned char* p = buf + off;
    auto& cp = FConn.Impl().CP();
    switch (s.Type) {
    case SQL_INT64: {
        int64_t raw;
        if (s.Scale == 0) {
            if (v.kind() == Variant::vkString) {
                double d;
                int64_t iv;
                std::string t = Trim(v.AsString());
                if (TryStrToInt64(t, iv)) raw = iv;
                else if (ParseLooseFloat(t, d))
                    raw = RoundHalfAway(d);
                else
                    throw EConvertError("'" + t + "' is not a valid integer value");
            } else
                raw = v.AsInt64();
        } else if (s.Scale == -4) {
            // Fixed point with four decimals: exact for Currency and integers.
            raw = v.AsCurrency().Raw();
        } else {
            // More decimals than Currency holds: the column's own scale, so
            // that a value read back compares equal in a WHERE.
            double d;
            if (v.kind() == Variant::vkString) {
                if (!ParseLooseFloat(v.AsString(), d))
                    throw EConvertError("'" + v.AsString() + "' is not a valid floating point value");
            } else
                d = v.AsDouble();
            raw = std::llround(d * std::pow(10.0, -s.Scale));
        }
        std::memcpy(p, &raw, 8);
        break;
    }
    case SQL_DOUBLE: {
        double d;
        if (v.kind() == Variant::vkString) {
            if (!ParseLooseFloat(v.AsString(), d))
                throw EConvertError("'" + v.AsString() + "' is not a valid floating point value");
        } else
            d = v.AsDouble();
        std::memcpy(p, &d, 8);
        break;
    }
    case SQL_BOOLEAN: {
        unsigned char b = v.AsBoolean() ? 1 : 0;
        *p = b;
        break;
    }
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIME:
    case SQL_TIMESTAMP: {
        TDateTime dt = v.kind() == Variant::vkString ? StrToDateTime(Trim(v.AsString())) : v.AsDateTime();
        int days;
        int64_t ticks;
        SplitDateTime(dt, days, ticks);
        ISC_DATE d = ISC_DATE(days + kDateOffset);
        ISC_TIME tm = ISC_TIME(ticks);
        if (s.Type == SQL_TYPE_DATE) std::memcpy(p, &d, 4);
        else if (s.Type == SQL_TYPE_TIME)
            std::memcpy(p, &tm, 4);
        else {
            std::memcpy(p, &d, 4);
            std::memcpy(p + 4, &tm, 4);
        }
        break;
    }
    case SQL_BLOB: {
        std::string bytes = v.AsString();
        if (s.SubType == 1 && !IsUtf8CharSet(s.CharSet)) bytes = cp.ToDb(bytes);
        ISC_QUAD id = WriteBlob(t, bytes);
        std::memcpy(p, &id, sizeof id);
        break;
    }
    default: {  // SQL_VARYING, text converted by Bind
        const std::string& text = *converted;
        uint16_t len = uint16_t(std::min<size_t>(text.size(), s.Length));
        std::memcpy(p, &len, 2);
        std::memcpy(p + 2, text.data(), len);
        break;
    }
    }
}

void TFbStatement::Bind(ITransaction* t, const std::vector<Variant>& values)
{
    TStatus st;
    unsigned n = unsigned(FInDesc.size());
    if (n == 0) return;
    // The bind layout follows the described type, so that the engine converts
    // and range-checks with its own rules; only text lengths follow the value,
    // so an over-long text meets the column's own truncation check.
    // Scratch kept between rows: the row-writing path allocates nothing here.
    std::vector<TBindSlot>& slots = FScratchSlots;
    std::vector<std::string>& texts = FScratchTexts;
    slots.assign(n, TBindSlot());
    texts.resize(n);
    for (auto& t : texts) t.clear();
    auto& cp = FConn.Impl().CP();
    for (unsigned i = 0; i < n; ++i) {
        const TColDesc& d = FInDesc[i];
        unsigned type = d.Type;
        int scale = d.Scale;
        unsigned cs = d.CharSet;
        TBindSlot& s = slots[i];
        s.CharSet = cs;
        switch (type) {
        case SQL_SHORT:
        case SQL_LONG:
        case SQL_INT64:
            s.Type = SQL_INT64;
            s.Length = 8;
            s.Scale = scale < -4 ? scale : scale < 0 ? -4 : 0;
            if (scale < 0 && scale >= -4 && i < values.size() && values[i].kind() == Variant::vkFloat) {
                s.Type = SQL_DOUBLE;
                s.Scale = 0;
            }
            break;
        case SQL_FLOAT:
        case SQL_DOUBLE:
        case SQL_D_FLOAT:
            s.Type = SQL_DOUBLE;
            s.Length = 8;
            break;
        case SQL_TYPE_DATE:
            s.Type = SQL_TYPE_DATE;
            s.Length = 4;
            break;
        case SQL_TYPE_TIME:
            s.Type = SQL_TYPE_TIME;
            s.Length = 4;
            break;
        case SQL_TIMESTAMP:
            s.Type = SQL_TIMESTAMP;
            s.Length = 8;
            break;
        case SQL_BOOLEAN:
            s.Type = SQL_BOOLEAN;
            s.Length = 1;
            break;
        case SQL_BLOB:
            s.Type = SQL_BLOB;
            s.Length = 8;
            s.SubType = d.SubType;
            break;
        default: {
            s.Type = SQL_VARYING;
            unsigned want = std::max(1u, d.Length);
            if (i < values.size() && !values[i].IsNull()) {
                const Variant& v = values[i];
                std::string text = v.kind() == Variant::vkDateTime ? DateTimeToStr(v.AsDateTime()) : v.AsString();
                if (IsUtf8CharSet(cs) || IsOctets(cs)) texts[i] = std::move(text);
                else
                    texts[i] = cp.ToDb(text);
                want = std::max<unsigned>(want, unsigned(std::min<size_t>(texts[i].size(), 32000)));
            }
            s.Length = want;
            break;
        }
        }
    }
    if (!FInBuilt || slots != FSlots) {
        if (FInBuilt) {
            FInBuilt->release();
            FInBuilt = nullptr;
        }
        IMetadataBuilder* b = Master()->getMetadataBuilder(&st, n);
        try {
            for (unsigned i = 0; i < n; ++i) {
                b->setType(&st, i, slots[i].Type + 1);
                b->setLength(&st, i, slots[i].Length);
                b->setScale(&st, i, slots[i].Scale);
                if (slots[i].Type == SQL_VARYING) b->setCharSet(&st, i, slots[i].CharSet);
                if (slots[i].Type == SQL_BLOB) {
                    b->setSubType(&st, i, slots[i].SubType);
                    b->setCharSet(&st, i, slots[i].CharSet);
                }
            }
            FInBuilt = b->getMetadata(&st);
        } catch (...) {
            b->release();
            throw;
        }
        b->release();
        FSlots = slots;
        FBuiltDesc = DescribeMessage(FInBuilt);
        FInBuf.assign(FInBuilt->getMessageLength(&st), 0);
    }
    for (unsigned i = 0; i < n; ++i) BindOne(t, i, i < values.size() ? values[i] : Variant(), &texts[i], FInBuf.data());
}

int TFbStatement::RunExecute(ITransaction* t, const std::vector<Variant>& values)
{
    TStatus st;
    try {
        Bind(t, values);
        IMessageMetadata* in = FInDesc.empty() ? nullptr : FInBuilt;
        void* inBuf = in ? FInBuf.data() : nullptr;
        if (FType == isc_info_sql_stmt_select || FType == isc_info_sql_stmt_select_for_upd) {
            std::vector<unsigned char> out(FOutMeta->getMessageLength(&st));
            IResultSet* rs = FStmt->openCursor(&st, t, in, inBuf, FOutMeta, 0);
            int rows = 0;
            try {
                while (rs->fetchNext(&st, out.data()) == IStatus::RESULT_OK) ++rows;
                rs->close(&st);
            } catch (...) {
                rs->release();
                throw;
            }
            return rows;
        }
        std::vector<unsigned char> out;
        IMessageMetadata* outMeta = nullptr;
        if (!FOutDesc.empty()) {
            out.resize(FOutMeta->getMessageLength(&st));
            outMeta = FOutMeta;
        }
        FStmt->execute(&st, t, in, inBuf, outMeta, outMeta ? out.data() : nullptr);
        return int(FStmt->getAffectedRecords(&st));
    } catch (const FbException& e) {
        RaiseFb(e);
    }
}

std::vector<TColumnInfo> TFbStatement::Describe()
{
    if (FColunas) return *FColunas;
    TStatus st;
    std::vector<TColumnInfo> cols;
    unsigned n = unsigned(FOutDesc.size());
    for (unsigned i = 0; i < n; ++i) {
        TColumnInfo c;
        c.Name = FOutMeta->getAlias(&st, i);
        c.Origin = FOutMeta->getField(&st, i);
        c.Relation = FOutMeta->getRelation(&st, i);
        c.Required = !FOutMeta->isNullable(&st, i);
        unsigned type = FOutMeta->getType(&st, i) & ~1u;
        int scale = FOutMeta->getScale(&st, i);
        unsigned cs = FOutMeta->getCharSet(&st, i);
        unsigned len = FOutMeta->getLength(&st, i);
        switch (type) {
        case SQL_TEXT:
            c.DataType = ftFixedChar;
            c.Size = int(len) / BytesPerChar(cs);
            break;
        case SQL_VARYING:
            c.DataType = ftString;
            c.Size = int(len) / BytesPerChar(cs);
            break;
        case SQL_SHORT:
        case SQL_LONG:
        case SQL_INT64:
            if (scale < 0) {
                c.DataType = ftFMTBcd;
                c.Scale = -scale;
                c.Precision = type == SQL_SHORT ? 4 : type == SQL_LONG ? 9 : 18;
            } else
                c.DataType = type == SQL_SHORT ? ftSmallint : type == SQL_LONG ? ftInteger : ftLargeint;
            break;
        case SQL_FLOAT:
        case SQL_DOUBLE:
        case SQL_D_FLOAT: c.DataType = ftFloat; break;
        case SQL_TYPE_DATE: c.DataType = ftDate; break;
        case SQL_TYPE_TIME: c.DataType = ftTime; break;
        case SQL_TIMESTAMP: c.DataType = ftTimeStamp; break;
        case SQL_BOOLEAN: c.DataType = ftBoolean; break;
        case SQL_BLOB: c.DataType = FOutMeta->getSubType(&st, i) == 1 ? ftMemo : ftBlob; break;
        default:
            c.DataType = ftString;
            c.Size = int(len);
            break;
        }
        cols.push_back(std::move(c));
    }
    FColunas = cols;
    return cols;
}

std::string TFbStatement::ReadBlob(ITransaction* t, const ISC_QUAD& id)
{
    TStatus st;
    ISC_QUAD q = id;
    IBlob* blob = FConn.Impl().Att->openBlob(&st, t, &q, 0, nullptr);
    std::string out;
    try {
        char buf[16384];
        for (;;) {
            unsigned got = 0;
            int r = blob->getSegment(&st, sizeof buf, buf, &got);
            if (r == IStatus::RESULT_OK || r == IStatus::RESULT_SEGMENT) out.append(buf, got);
            else
                break;
        }
        blob->close(&st);
    } catch (...) {
        blob->release();
        throw;
    }
    return out;
}

ISC_QUAD TFbStatement::WriteBlob(ITransaction* t, const std::string& bytes)
{
    TStatus st;
    ISC_QUAD id{};
    IBlob* blob = FConn.Impl().Att->createBlob(&st, t, &id, 0, nullptr);
    try {
        size_t pos = 0;
        while (pos < bytes.size()) {
            unsigned n = unsigned(std::min<size_t>(32767, bytes.size() - pos));
            blob->putSegment(&st, n, bytes.data() + pos);
            pos += n;
        }
        blob->close(&st);
    } catch (...) {
        blob->release();
        throw;
    }
    return id;
}

Variant TFbStatement::ReadColumn(ITransaction* t, unsigned i, const unsigned char* buf)
{
    const TColDesc& d = FOutDesc[i];
    if (*reinterpret_cast<const short*>(buf + d.NullOffset)) return Variant();
    const unsigned char* p = buf + d.Offset;
    unsigned type = d.Type;
    int scale = d.Scale;
    unsigned cs = d.CharSet;
    auto& cp = FConn.Impl().CP();
    auto text = [&](std::string bytes) -> Variant {
        if (IsUtf8CharSet(cs) || IsOctets(cs)) return Variant(std::move(bytes));
        return Variant(cp.FromDb(bytes));
    };
    auto scaled = [&](int64_t raw) -> Variant {
        if (scale == 0) return Variant(raw);
        if (scale >= -4) {
            int64_t mul = 1;
            for (int k = 0; k < 4 + scale; ++k) mul *= 10;
            return Variant(Currency::FromRaw(raw * mul));
        }
        return Variant(double(raw) / std::pow(10.0, -scale));
    };
    switch (type) {
    case SQL_TEXT: return text(std::string(reinterpret_cast<const char*>(p), d.Length));
    case SQL_VARYING: {
        uint16_t len;
        std::memcpy(&len, p, 2);
        return text(std::string(reinterpret_cast<const char*>(p + 2), len));
    }
    case SQL_SHORT: {
        int16_t v;
        std::memcpy(&v, p, 2);
        return scaled(v);
    }
    case SQL_LONG: {
        int32_t v;
        std::memcpy(&v, p, 4);
        return scaled(v);
    }
    case SQL_INT64: {
        int64_t v;
        std::memcpy(&v, p, 8);
        return scaled(v);
    }
    case SQL_FLOAT: {
        float v;
        std::memcpy(&v, p, 4);
        return Variant(double(v));
    }
    case SQL_DOUBLE:
    case SQL_D_FLOAT: {
        double v;
        std::memcpy(&v, p, 8);
        return Variant(v);
    }
    case SQL_BOOLEAN: return Variant(*p != 0);
    case SQL_TYPE_DATE: {
        ISC_DATE d;
        std::memcpy(&d, p, 4);
        return Variant::FromDateTime(JoinDateTime(int(d) - kDateOffset, 0));
    }
    case SQL_TYPE_TIME: {
        ISC_TIME tm;
        std::memcpy(&tm, p, 4);
        return Variant::FromDateTime(JoinDateTime(0, tm));
    }
    case SQL_TIMESTAMP: {
        ISC_DATE d;
        ISC_TIME tm;
        std::memcpy(&d, p, 4);
        std::memcpy(&tm, p + 4, 4);
        return Variant::FromDateTime(JoinDateTime(int(d) - kDateOffset, tm));
    }
    case SQL_BLOB: {
        ISC_QUAD id;
        std::memcpy(&id, p, sizeof id);
        std::string bytes = ReadBlob(t, id);
        if (d.SubType == 1) return text(std::move(bytes));
        return Variant(std::move(bytes));
    }
    default: throw EDatabaseError("Tipo de coluna não suportado: " + IntToStr(type));
    }
}

TDataPacket TFbStatement::RunFetch(ITransaction* t, const std::vector<Variant>& values)
{
    TStatus st;
    TDataPacket packet;
    try {
        Bind(t, values);
        packet.Columns = Describe();
        IMessageMetadata* in = FInDesc.empty() ? nullptr : FInBuilt;
        unsigned n = unsigned(FOutDesc.size());
        std::vector<unsigned char> out(FOutMeta->getMessageLength(&st));
        if (FType != isc_info_sql_stmt_select && FType != isc_info_sql_stmt_select_for_upd) {
            // A statement with outputs (EXECUTE PROCEDURE, RETURNING): one row.
            FStmt->execute(&st, t, in, in ? FInBuf.data() : nullptr, n ? FOutMeta : nullptr, n ? out.data() : nullptr);
            if (n) {
                std::vector<Variant> row(n);
                for (unsigned i = 0; i < n; ++i) row[i] = ReadColumn(t, i, out.data());
                packet.Rows.push_back(std::move(row));
            }
            return packet;
        }
        IResultSet* rs = FStmt->openCursor(&st, t, in, in ? FInBuf.data() : nullptr, FOutMeta, 0);
        try {
            while (rs->fetchNext(&st, out.data()) == IStatus::RESULT_OK) {
                std::vector<Variant> row(n);
                for (unsigned i = 0; i < n; ++i) row[i] = ReadColumn(t, i, out.data());
                packet.Rows.push_back(std::move(row));
            }
            rs->close(&st);
        } catch (...) {
            rs->release();
            throw;
        }
    } catch (const FbException& e) {
        RaiseFb(e);
    }
    return packet;
}

// ------------------------------------------------------------ connection

TSQLConnection::TSQLConnection() : FImpl(std::make_unique<TImpl>()) { FImpl->Owner = this; }

TSQLConnection::TSQLConnection(TSQLConnectionSettings settings)
    : FSettings(std::move(settings)), FImpl(std::make_unique<TImpl>())
{
    FImpl->Owner = this;
}

TSQLConnection::~TSQLConnection()
{
    try {
        Close();
    } catch (...) {
    }
    // The kept statements leave while the connection still stands.
    FImpl->Automaticos.clear();
    FImpl->Preparados.clear();
}

bool TSQLConnection::Connected() const { return FImpl->Att != nullptr; }

void TSQLConnection::Open()
{
    if (Connected()) return;
    FImpl->CP();  // an unknown code page fails before touching the database
    TStatus st;
    IXpbBuilder* dpb = nullptr;
    try {
        dpb = MakeDpb(&st, FSettings);
        IProvider* prov = Master()->getDispatcher();
        std::string db = EngineDatabaseString(FSettings.Database);
        try {
            FImpl->Att = prov->attachDatabase(&st, db.c_str(), dpb->getBufferLength(&st), dpb->getBuffer(&st));
        } catch (...) {
            prov->release();
            throw;
        }
        prov->release();
        dpb->dispose();
    } catch (const FbException& e) {
        if (dpb) dpb->dispose();
        AssumirSinaisDeTermino();
        EDatabaseError erro = AttachError(EngineError(e), FSettings);
        if (FImpl->AoFalharConexao) FImpl->AoFalharConexao(erro);
        throw erro;
    }
    // The engine sets its own SIGTERM/SIGINT handlers as it attaches; the
    // program's take their place again at once (nothing outside the program).
    AssumirSinaisDeTermino();
    FKeyCache.clear();
    FImpl->Exclusiva = HostOf(FSettings.Database).empty();
    MudarMarca();
}

namespace {
std::atomic<uint64_t> UltimaMarca{0};
}

uint64_t TSQLConnection::Marca() const { return FImpl->Marca; }
void TSQLConnection::MudarMarca()
{
    FImpl->Marca = ++UltimaMarca;
    FImpl->Carimbos.clear();
}

uint64_t TSQLConnection::CarimboDaLinha(const std::string& tabela, int64_t chave) const
{
    auto t = FImpl->Carimbos.find(tabela);
    if (t == FImpl->Carimbos.end()) return 0;
    auto it = t->second.find(chave);
    return it == t->second.end() ? 0 : it->second;
}

const TSQLConnection::TCarimbos* TSQLConnection::CarimbosDaTabela(const std::string& tabela) const
{
    auto t = FImpl->Carimbos.find(tabela);
    return t == FImpl->Carimbos.end() ? nullptr : &t->second;
}

void TSQLConnection::EsquecerCarimbos(const std::string& tabela, const std::vector<int64_t>& manter)
{
    auto t = FImpl->Carimbos.find(tabela);
    if (t == FImpl->Carimbos.end()) return;
    if (manter.empty()) {
        FImpl->Carimbos.erase(t);
        return;
    }
    std::set<int64_t> fica(manter.begin(), manter.end());
    for (auto it = t->second.begin(); it != t->second.end();) {
        if (fica.count(it->first)) ++it;
        else
            it = t->second.erase(it);
    }
}

uint64_t TSQLConnection::CarimbarLinha(const std::string& tabela, int64_t chave)
{
    uint64_t c = ++UltimaMarca;
    FImpl->Carimbos[tabela][chave] = c;
    return c;
}

TSQLConnection::TEscritaRastreada::TEscritaRastreada(TSQLConnection& c) : FConn(c)
{
    ++FConn.FImpl->EscritasRastreadas;
}
TSQLConnection::TEscritaRastreada::~TEscritaRastreada() { --FConn.FImpl->EscritasRastreadas; }

void TSQLConnection::TImpl::ReleaseAll()
{
    Owner->MudarMarca();
    for (auto* s : Statements) s->ReleaseHandles();
    while (!Open.empty()) {
        TFbTransaction* t = Open.back();
        Open.pop_back();
        if (!t->Dead()) {
            TStatus st;
            try {
                t->Tra->rollback(&st);
            } catch (const FbException&) {
                t->Tra->release();
            }
        }
        delete t;
    }
}

void TSQLConnection::TImpl::DropLostAttachment()
{
    Owner->MudarMarca();
    // Nothing can be told to the server any more: the handles are let go
    // and the server undoes the transactions on its side.
    for (auto* s : Statements) s->ReleaseHandles();
    for (TFbTransaction* t : Open) {
        if (t->Tra) t->Tra->release();
        t->Tra = nullptr;
    }
    Att->release();
    Att = nullptr;
    Automaticos.clear();
}

void TSQLConnection::SetAoFalharConexao(std::function<void(const EDatabaseError&)> pObservador)
{
    FImpl->AoFalharConexao = std::move(pObservador);
}

void TSQLConnection::Close()
{
    if (!Connected()) {
        if (!FImpl->Open.empty()) FImpl->ReleaseAll();
        return;
    }
    FImpl->ReleaseAll();
    TStatus st;
    try {
        FImpl->Att->detach(&st);
    } catch (const FbException&) {
        FImpl->Att->release();
    }
    FImpl->Att = nullptr;
}

void TSQLConnection::CreateDatabase(const TSQLConnectionSettings& settings, int pageSize,
                                    const std::string& defaultCharSet, bool forcedWrites)
{
    TStatus st;
    IXpbBuilder* dpb = nullptr;
    try {
        dpb = MakeDpb(&st, settings);
        dpb->insertInt(&st, isc_dpb_page_size, pageSize);
        if (!defaultCharSet.empty()) dpb->insertString(&st, isc_dpb_set_db_charset, defaultCharSet.c_str());
        dpb->insertInt(&st, isc_dpb_force_write, forcedWrites ? 1 : 0);
        IProvider* prov = Master()->getDispatcher();
        std::string db = EngineDatabaseString(settings.Database);
        IAttachment* att = nullptr;
        try {
            att = prov->createDatabase(&st, db.c_str(), dpb->getBufferLength(&st), dpb->getBuffer(&st));
        } catch (...) {
            prov->release();
            throw;
        }
        prov->release();
        dpb->dispose();
        dpb = nullptr;
        att->detach(&st);
        AssumirSinaisDeTermino();
    } catch (const FbException& e) {
        if (dpb) dpb->dispose();
        const EDatabaseError erro = EngineError(e);
        const std::string hint = LockFolderHint(erro, HostOf(settings.Database));
        if (hint.empty()) throw erro;
        throw EDatabaseError(hint + "\r" + erro.Message(), erro.EngineCodes());
    }
}

void SetDatabaseFileOptions(const TSQLConnectionSettings& settings, bool forcedWrites, int pageBuffers)
{
    TStatus st;
    IXpbBuilder* dpb = nullptr;
    try {
        dpb = MakeDpb(&st, settings);
        dpb->insertInt(&st, isc_dpb_force_write, forcedWrites ? 1 : 0);
        if (pageBuffers > 0) dpb->insertInt(&st, isc_dpb_set_page_buffers, pageBuffers);
        IProvider* prov = Master()->getDispatcher();
        std::string db = EngineDatabaseString(settings.Database);
        IAttachment* att = nullptr;
        try {
            att = prov->attachDatabase(&st, db.c_str(), dpb->getBufferLength(&st), dpb->getBuffer(&st));
        } catch (...) {
            prov->release();
            throw;
        }
        prov->release();
        dpb->dispose();
        dpb = nullptr;
        AssumirSinaisDeTermino();
        att->detach(&st);
    } catch (const FbException& e) {
        if (dpb) dpb->dispose();
        AssumirSinaisDeTermino();
        RaiseFb(e);
    }
}

void TSQLConnection::DropDatabase()
{
    if (!Connected()) Open();
    FImpl->ReleaseAll();
    TStatus st;
    try {
        FImpl->Att->dropDatabase(&st);
    } catch (const FbException& e) {
        RaiseFb(e);
    }
    FImpl->Att = nullptr;
}

TSQLTransaction* TSQLConnection::StartTransaction(bool somenteLeitura)
{
    if (!Connected()) Open();
    ITransaction* t = FImpl->StartRaw(somenteLeitura);
    auto* tr = new TFbTransaction(*this, t, somenteLeitura);
    FImpl->Open.push_back(tr);
    return tr;
}

namespace {
std::vector<TFbTransaction*>::iterator FindOpen(std::vector<TFbTransaction*>& list, TSQLTransaction* tr)
{
    return std::find(list.begin(), list.end(), static_cast<TFbTransaction*>(tr));
}
}  // namespace

void TSQLConnection::Commit(TSQLTransaction* tr)
{
    auto it = FindOpen(FImpl->Open, tr);
    if (!tr || it == FImpl->Open.end()) throw EDatabaseError("Transação não está ativa nesta conexão");
    // A transaction lost with the server cannot be committed: whatever it
    // wrote is being undone by the server. It stays open until rolled back.
    if ((*it)->Dead()) throw LostTransactionError(FSettings);
    // A read-only transaction changed nothing its statements were prepared
    // on; on a server another program may have changed anything meanwhile.
    if (!(*it)->SomenteLeitura && !FImpl->Exclusiva) FImpl->Automaticos.clear();
    if ((*it)->MudouDefinicoes) DefinicoesMudaram();
    TStatus st;
    try {
        (*it)->Tra->commit(&st);
    } catch (const FbException& e) {
        MudarMarca();
        FImpl->Failed(EngineError(e));
    }
    if ((*it)->MudouDefinicoes) DefinicoesMudaram();
    delete *it;
    FImpl->Open.erase(it);
}

void TSQLConnection::Rollback(TSQLTransaction* tr)
{
    if (!FImpl->Exclusiva) FImpl->Automaticos.clear();
    auto it = FindOpen(FImpl->Open, tr);
    if (!tr || it == FImpl->Open.end()) throw EDatabaseError("Transação não está ativa nesta conexão");
    if ((*it)->MudouDefinicoes) DefinicoesMudaram();
    MudarMarca();
    TStatus st;
    try {
        if (!(*it)->Dead()) (*it)->Tra->rollback(&st);
    } catch (const FbException& e) {
        // The server undoes a transaction whose connection is gone: for
        // the caller it is rolled back.
        EDatabaseError erro = EngineError(e);
        if (!IsLostConnection(erro.EngineCodes())) throw erro;
        FImpl->DropLostAttachment();
    }
    delete *it;
    FImpl->Open.erase(it);
}

TSQLTransaction* TSQLConnection::ActiveTransaction() const
{
    return FImpl->Open.empty() ? nullptr : FImpl->Open.back();
}

int TSQLConnection::OpenTransactionCount() const { return int(FImpl->Open.size()); }

long TSQLConnection::TransacoesIniciadas(bool somenteLeitura) const
{
    return somenteLeitura ? FImpl->IniciadasLeitura : FImpl->IniciadasEscrita;
}

long TSQLConnection::PreparacoesFeitas() const { return FImpl->Preparacoes; }

int TSQLConnection::Execute(const std::string& sql, const TSqlParams& params, TSQLTransaction* tr)
{
    if (!params.empty() && (ActiveTransaction() || FImpl->Exclusiva)) return Mantido(sql).Execute(params, tr);
    TFbStatement s(*this, sql, !params.empty(), false);
    return s.Execute(params, tr);
}

TDataPacket TSQLConnection::Fetch(const std::string& sql, const TSqlParams& params, TSQLTransaction* tr)
{
    if (!params.empty() && (ActiveTransaction() || FImpl->Exclusiva)) return Mantido(sql).Fetch(params, tr);
    TFbStatement s(*this, sql, !params.empty(), false);
    return s.Fetch(params, tr);
}

TSQLStatement& TSQLConnection::Mantido(const std::string& sql)
{
    // Preparing costs the engine more than running a small statement; the
    // same texts (a record's select by key, the rows a provider writes) come
    // back for every record saved. On a server they are kept only until the
    // connection's next commit or rollback, so a change another program makes
    // to the database (a trigger, a column) reaches the next transaction's
    // statements. The embedded engine's database is this process's alone:
    // its statements are kept until the process changes a definition.
    auto& mantidos = FImpl->Automaticos;
    if (FImpl->Exclusiva) {
        const uint64_t geracao = GeracaoDefinicoes.load();
        if (FImpl->GeracaoDosAutomaticos != geracao) {
            mantidos.clear();
            FImpl->GeracaoDosAutomaticos = geracao;
        }
    }
    auto it = mantidos.find(sql);
    if (it != mantidos.end()) return *it->second;
    std::unique_ptr<TSQLStatement> novo = Prepare(sql);
    if (mantidos.size() >= 512) mantidos.clear();
    return *mantidos.emplace(sql, std::move(novo)).first->second;
}

std::unique_ptr<TSQLStatement> TSQLConnection::Prepare(const std::string& sql)
{
    return std::make_unique<TFbStatement>(*this, sql);
}

TSQLStatement& TSQLConnection::Prepared(const std::string& sql)
{
    auto& s = FImpl->Preparados[sql];
    if (!s) s = Prepare(sql);
    return *s;
}

TDateTime TSQLConnection::ServerTimestamp()
{
    TDataPacket p = Fetch("SELECT CURRENT_TIMESTAMP FROM RDB$DATABASE");
    return p.Rows.at(0).at(0).AsDateTime();
}

const std::vector<std::string>& TSQLConnection::PrimaryKeyOf(const std::string& table)
{
    std::string key = UpperCase(table);
    auto it = FKeyCache.find(key);
    if (it != FKeyCache.end()) return it->second;
    TDataPacket p = Fetch("SELECT TRIM(S.RDB$FIELD_NAME) FROM RDB$RELATION_CONSTRAINTS RC "
                          "JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = RC.RDB$INDEX_NAME "
                          "WHERE RC.RDB$RELATION_NAME = ? AND RC.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' "
                          "ORDER BY S.RDB$FIELD_POSITION",
                          {TSqlParam{"", Variant(key)}});
    std::vector<std::string> cols;
    for (auto& r : p.Rows) cols.push_back(Trim(r.at(0).AsString()));
    return FKeyCache[key] = std::move(cols);
}

std::string TSQLConnection::ToDatabaseText(const std::string& utf8) const { return FImpl->CP().ToDb(utf8); }
std::string TSQLConnection::FromDatabaseText(const std::string& bytes) const { return FImpl->CP().FromDb(bytes); }

// ---------------------------------------------------------------- params

std::string ParseSqlParams(const std::string& sql, std::vector<std::string>& names)
{
    names.clear();
    std::string out;
    out.reserve(sql.size());
    size_t i = 0, n = sql.size();
    auto identStart = [](char c) { return std::isalpha((unsigned char)c) || c == '_'; };
    auto identChar = [](char c) { return std::isalnum((unsigned char)c) || c == '_' || c == '$'; };
    while (i < n) {
        char c = sql[i];
        if (c == '\'' || c == '"') {
            size_t j = i + 1;
            while (j < n) {
                if (sql[j] == c) {
                    if (j + 1 < n && sql[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            size_t end = std::min(n, j + 1);
            out.append(sql, i, end - i);
            i = end;
        } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
            size_t j = sql.find('\n', i);
            if (j == std::string::npos) j = n;
            out.append(sql, i, j - i);
            i = j;
        } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
            size_t j = sql.find("*/", i + 2);
            j = j == std::string::npos ? n : j + 2;
            out.append(sql, i, j - i);
            i = j;
        } else if (c == ':' && i + 1 < n && identStart(sql[i + 1])) {
            size_t j = i + 1;
            while (j < n && identChar(sql[j])) ++j;
            names.push_back(sql.substr(i + 1, j - i - 1));
            out += '?';
            i = j;
        } else if (c == '?') {
            names.emplace_back();
            out += '?';
            ++i;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

bool IsStatementRefusal(const EDatabaseError& e)
{
    const std::vector<std::intptr_t>& codes = e.EngineCodes();
    if (codes.empty()) return false;
    // "Dynamic SQL Error" heads every error of compiling a statement
    // (unknown table or column, syntax); a missing privilege comes alone.
    return codes.front() == isc_dsql_error || codes.front() == isc_no_priv;
}
