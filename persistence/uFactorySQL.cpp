// This source is compiled on its own, not in a batch of its library: its file-scope helpers and constants share their
// names with those of its neighbours.
#include "persistence/uFactorySQL.h"

#include "platform/db/uDataSetProvider.h"
#include "platform/db/uSQLDataSet.h"
#include "platform/db/uSqlConnection.h"
#include "platform/uSysUtils.h"

#include "persistence/uRegistroCDS.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstring>
#include <iterator>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <unordered_map>

namespace {

const char* const kCR = "\r";

const char* const kCreateControle =
    "CREATE TABLE CONTROLE (\tCONTABELA VARCHAR(50) NOT NULL,\tCONCAMPO VARCHAR(50) NOT NULL,"
    "\tCONVALOR BIGINT NOT NULL,  CONMAXVALOR BIGINT NOT NULL,\tPRIMARY KEY (CONTABELA, CONCAMPO))";

// Ten thousand retries of 10 ms, or a minute of waiting on a row that another
// terminal keeps locked, whichever comes first: a terminal must never sit for
// hours on a counter.
constexpr int kMaxAttempts = 10000;
std::atomic<int> gMaxCounterWaitMs{60000};

std::string ErrorText(const std::exception& e)
{
    if (auto* x = dynamic_cast<const Exception*>(&e)) return x->Message();
    return e.what();
}

// New children whose keys their parent drew for them all at once: their
// save takes the key as drawn and does not touch the counter again.
thread_local std::set<const TBaseData*> gChavesReservadas;

std::string LimitMessage(const std::string& table, const std::string& column)
{
    return "O valor da chave excede o maximo estipulado para tabela " + table + " no campo " + column;
}

int RunCommand(TDBConnection* pConn, const std::string& sql)
{
    ICommandPtr cmd = pConn->CreateCommand();
    cmd->SetCommandText(sql);
    return cmd->ExecuteCommand();
}

// The stamp under which the rows a parent's list left in a child table are
// kept (one per parent key); any write of the factory into the table
// forgets them all.
std::string ConjuntoDe(const std::string& tabela) { return tabela + "#"; }

// A delete of the factory's own: the stamps of the rows gone are forgotten
// (a record removed from its list and put back must be written again); the
// rows kept keep theirs.
int DeleteRows(TDBConnection* pConn, const std::string& table, const std::string& sql,
               const std::vector<int64_t>& kept = {})
{
    int n = RunCommand(pConn, sql);
    if (n > 0) {
        if (TSQLConnection* c = pConn->getConnection()) {
            c->EsquecerCarimbos(UpperCase(table), kept);
            c->EsquecerCarimbos(ConjuntoDe(UpperCase(table)));
        }
    }
    return n;
}

// What a save writes into a record's row besides its key, worked out once
// per class from a record of it: the columns in property order, each with
// the place in the record where its value lies (offsets from the record's
// base are the same in every record of a class).
struct TColunaGravada {
    const TModelProperty* Prop;
    TModelProperty::TArmazenamento Arm;
    size_t Tamanho;
    ptrdiff_t Deslocamento;
};

struct TPlanoDeGravacao {
    std::vector<TColunaGravada> Colunas;
    size_t Bytes = 0;
    // The same columns for the comparison with what was written: the
    // numbers as runs of adjacent bytes in the record (in column order, so
    // that their bytes follow one another as they were kept), the texts'
    // places, and the columns of no place of their own.
    struct TTrecho {
        ptrdiff_t Deslocamento;
        size_t Tamanho;
    };
    std::vector<TTrecho> Trechos;
    std::vector<ptrdiff_t> Textos;
    std::vector<const TModelProperty*> Outros;
    // Per property (in the class's order), one more than the place of its
    // column in the record's last "Select *" (0: not looked up yet).
    mutable std::vector<std::atomic<int>> Campos;
    // Where the key lies (an Integer or a 64-bit key), for the lists' walk.
    ptrdiff_t DeslocamentoChave = -1;
    size_t TamanhoChave = 0;
    bool TemRelacoes = false;
};

ptrdiff_t DeslocamentoEm(const TBaseData& obj, const void* lugar)
{
    return static_cast<const char*>(lugar) - reinterpret_cast<const char*>(&obj);
}

TPlanoDeGravacao MontarPlano(const TBaseData& obj)
{
    const TModelClass& cls = obj.ClassType();
    const std::string keyField = TFactorySQL::getKeyFieldName(&cls);
    TPlanoDeGravacao plano;
    plano.Campos = std::vector<std::atomic<int>>(cls.Properties().size());
    for (const TModelProperty& prop : cls.Properties()) {
        if (prop.RelationInfo()) plano.TemRelacoes = true;
        const DBFieldInfo* fi = prop.FieldInfo();
        if (!fi || prop.IsReadOnly() || prop.IsList() || SameText(fi->Name(), keyField)) continue;
        TColunaGravada c{&prop, prop.Armazenamento(), prop.TamanhoBruto(), 0};
        if (c.Arm != TModelProperty::arOutro) c.Deslocamento = DeslocamentoEm(obj, prop.Endereco(obj));
        if (c.Arm == TModelProperty::arBytes) plano.Bytes += c.Tamanho;
        plano.Colunas.push_back(c);
    }
    for (const TColunaGravada& c : plano.Colunas) {
        switch (c.Arm) {
        case TModelProperty::arBytes:
            if (!plano.Trechos.empty() &&
                plano.Trechos.back().Deslocamento + ptrdiff_t(plano.Trechos.back().Tamanho) == c.Deslocamento)
                plano.Trechos.back().Tamanho += c.Tamanho;
            else
                plano.Trechos.push_back({c.Deslocamento, c.Tamanho});
            break;
        case TModelProperty::arTexto: plano.Textos.push_back(c.Deslocamento); break;
        case TModelProperty::arOutro: plano.Outros.push_back(c.Prop); break;
        }
    }
    if (const TModelProperty* k = cls.KeyProperty()) {
        if (k->Armazenamento() == TModelProperty::arBytes && (k->Kind() == tkInteger || k->Kind() == tkInt64)) {
            plano.DeslocamentoChave = DeslocamentoEm(obj, k->Endereco(obj));
            plano.TamanhoChave = k->TamanhoBruto();
        }
    }
    return plano;
}

const TPlanoDeGravacao& PlanoDe(const TBaseData& obj)
{
    static std::mutex trava;
    static std::unordered_map<const TModelClass*, std::unique_ptr<TPlanoDeGravacao>> planos;
    std::lock_guard<std::mutex> guarda(trava);
    std::unique_ptr<TPlanoDeGravacao>& p = planos[&obj.ClassType()];
    if (!p) p = std::make_unique<TPlanoDeGravacao>(MontarPlano(obj));
    return *p;
}

// The field of a property's column in a dataset of the record's own table
// ("Select *", whose column names are those of the table, each once): the
// place where it was last found is tried first, as the table's columns come
// in the same order every time; a column found elsewhere is looked up by
// name (a table changed meanwhile).
TField& CampoDe(TClientDataSet& cds, const TPlanoDeGravacao& plano, size_t ordem, const std::string& nome)
{
    if (ordem < plano.Campos.size()) {
        const int i = plano.Campos[ordem].load(std::memory_order_relaxed) - 1;
        if (i >= 0 && i < cds.FieldCount() && SameText(cds.Fields(i).FieldName(), nome)) return cds.Fields(i);
    }
    TField& f = cds.FieldByName(nome);
    if (ordem < plano.Campos.size()) plano.Campos[ordem].store(f.Index() + 1, std::memory_order_relaxed);
    return f;
}

const char* Lugar(const TBaseData& obj, const TColunaGravada& c)
{
    return reinterpret_cast<const char*>(&obj) + c.Deslocamento;
}

// The value of a column without a place of its own: a related record
// contributes its key (a record not saved yet answers false: its row is one
// to write), anything else its value.
bool ValorOutro(const TBaseData& obj, const TModelProperty& prop, Variant& v)
{
    if (!prop.IsObject()) {
        v = prop.GetValue(obj);
        return true;
    }
    TBaseData* related = prop.GetObject(const_cast<TBaseData&>(obj));
    if (!related) {
        v = Variant();
        return true;
    }
    const int64_t k = TFactorySQL::getKeyValue(*related);
    if (k <= 0) return false;
    v = Variant(k);
    return true;
}

// Keeps the values of the record as written; false when one cannot be
// kept (the record is then written again next time).
bool RegistrarValores(const TBaseData& obj, const TPlanoDeGravacao& plano, TBaseData::TGravacao& g)
{
    g.Bytes.clear();
    g.Bytes.reserve(plano.Bytes);
    g.Textos.clear();
    g.Outros.clear();
    for (const TColunaGravada& c : plano.Colunas) {
        switch (c.Arm) {
        case TModelProperty::arBytes: g.Bytes.append(Lugar(obj, c), c.Tamanho); break;
        case TModelProperty::arTexto: g.Textos.push_back(*reinterpret_cast<const std::string*>(Lugar(obj, c))); break;
        case TModelProperty::arOutro: {
            Variant v;
            if (!ValorOutro(obj, *c.Prop, v)) return false;
            g.Outros.push_back(std::move(v));
            break;
        }
        }
    }
    return true;
}

// Whether the record still holds every value it was last written with (the
// bytes of a number compared as they are: a value that merely compares
// equal, such as -0 for 0, is written again).
// Byte comparison of the short runs and texts of one record, done in place:
// a sale of many items compares every item's columns at each save, and a
// library call per column costs more than the comparison itself.
inline bool MesmosBytes(const char* a, const char* b, size_t n)
{
    for (; n >= sizeof(uint64_t); n -= sizeof(uint64_t), a += sizeof(uint64_t), b += sizeof(uint64_t)) {
        uint64_t x, y;
        std::memcpy(&x, a, sizeof x);
        std::memcpy(&y, b, sizeof y);
        if (x != y) return false;
    }
    for (; n > 0; --n, ++a, ++b)
        if (*a != *b) return false;
    return true;
}

bool ValoresIguais(const TBaseData& obj, const TPlanoDeGravacao& plano, const TBaseData::TGravacao& g)
{
    if (g.Bytes.size() != plano.Bytes || g.Textos.size() != plano.Textos.size() ||
        g.Outros.size() != plano.Outros.size())
        return false;
    const char* base = reinterpret_cast<const char*>(&obj);
    const char* bytes = g.Bytes.data();
    for (const TPlanoDeGravacao::TTrecho& t : plano.Trechos) {
        if (!MesmosBytes(base + t.Deslocamento, bytes, t.Tamanho)) return false;
        bytes += t.Tamanho;
    }
    for (size_t i = 0; i < plano.Textos.size(); ++i) {
        const std::string& atual = *reinterpret_cast<const std::string*>(base + plano.Textos[i]);
        const std::string& gravado = g.Textos[i];
        if (atual.size() != gravado.size() || !MesmosBytes(atual.data(), gravado.data(), atual.size())) return false;
    }
    for (size_t i = 0; i < plano.Outros.size(); ++i) {
        Variant v;
        if (!ValorOutro(obj, *plano.Outros[i], v) || !(v == g.Outros[i])) return false;
    }
    return true;
}

int64_t ChaveDe(const TBaseData& obj, const TPlanoDeGravacao& plano)
{
    if (plano.DeslocamentoChave < 0) return TFactorySQL::getKeyValue(obj);
    const char* p = reinterpret_cast<const char*>(&obj) + plano.DeslocamentoChave;
    if (plano.TamanhoChave == sizeof(int32_t)) {
        int32_t k;
        std::memcpy(&k, p, sizeof k);
        return k;
    }
    int64_t k;
    std::memcpy(&k, p, sizeof k);
    return k;
}

// A child whose row this factory wrote with these very values under this
// parent, with nothing on the connection undoing or touching that row
// since: it needs no read and no write.
// carimbo: the stamp the row carries on the connection (0: none).
bool FilhoInalterado(const TBaseData& obj, const TPlanoDeGravacao& plano, uint64_t carimbo, int64_t key,
                     const std::string& campoFK, int64_t fk)
{
    const TBaseData::TGravacao& last = obj.UltimaGravacao();
    return key > 0 && last.Carimbo != 0 && last.Carimbo == carimbo && last.FK == fk && last.CampoFK == campoFK &&
           ValoresIguais(obj, plano, last);
}

std::string JoinKeys(const std::vector<int64_t>& keys, size_t from, size_t to, const char* sep)
{
    std::string s;
    for (size_t i = from; i < to; ++i) {
        if (i > from) s += sep;
        s += IntToStr(keys[i]);
    }
    return s;
}

// The value of a plain property for the Null_IF_Zero tests.
bool IsZeroText(const Variant& v)
{
    try {
        return v.AsString() == "0";
    } catch (const std::exception&) {
        return false;
    }
}

bool IsEmptyDateValue(const Variant& v)
{
    // The empty date is the day count 0, whatever the terminal's date format.
    if (v.IsNull()) return true;
    if (v.kind() == Variant::vkString) return v.AsString().empty();
    try {
        return v.AsDateTime() == 0.0;
    } catch (const std::exception&) {
        return false;
    }
}

// Reads one column into a plain property by the attribute's type.
void ReadColumn(const TModelProperty& prop, const DBFieldInfo& fi, const TField& f, TBaseData& obj)
{
    if (!prop.IsWritable() || prop.IsObject() || prop.IsList()) return;
    Variant v;
    switch (fi.FieldType()) {
    case ftString:
    case ftFixedChar:
    case ftWideString:
    case ftMemo:
    case ftWideMemo: v = Variant(f.AsString()); break;
    case ftInteger: v = Variant(f.AsInteger()); break;
    case ftLargeint: v = Variant(f.AsLargeInt()); break;
    case ftBoolean: v = Variant(f.AsString() == "S"); break;
    case ftFloat:
    case ftFMTBcd: v = Variant(f.AsFloat()); break;
    case ftDate:
    case ftTime:
    case ftDateTime:
    case ftTimeStamp: v = Variant::FromDateTime(f.AsDateTime()); break;
    case ftBlob:
    case ftTypedBinary: v = Variant(f.AsBytes()); break;
    default: return;
    }
    prop.SetValue(obj, v);
}

struct TRelationTarget {
    TClass R;
    std::string RT;
    std::string RK;
};

TRelationTarget TargetOf(const TModelProperty& prop)
{
    const DBRelationInfo* ri = prop.RelationInfo();
    TClass r = ri->T() ? ri->T() : prop.ItemClass();
    if (!r) throw Exception("Informe a classe relacionada da propriedade " + prop.Name());
    return {r, TFactorySQL::getTableName(r), TFactorySQL::getKeyFieldName(r)};
}

// One counter of a draw: Quantity keys (or, with IsSet, the counter raised
// to Quantity); Last answers the last key drawn.
struct TKeyDraw {
    std::string Table;
    std::string Field;
    int64_t Quantity = 1;
    bool IsSet = false;
    int64_t Last = 0;
};

void EnsureControleTable(TDBConnection* pConn);
void DrawKeys(std::vector<TKeyDraw>& pDraws, TDBConnection* pConn);

// The keys a new record and its new children draw together; answers the
// record's own key. The children drawn for are listed in reserved.
int64_t DrawKeysOfNewRecord(TBaseData& obj, const std::string& T, const std::string& K, TDBConnection* pConn,
                            std::vector<TBaseData*>& reserved)
{
    // The record's counter first, then its lists' in property order: the
    // keys end as they would with a draw per record, at one commit instead
    // of one per table.
    std::vector<TKeyDraw> draws{{T, K, 1, false, 0}};
    std::vector<std::vector<TBaseData*>> news{{}};
    for (const TModelProperty& prop : obj.ClassType().Properties()) {
        const DBRelationInfo* ri = prop.RelationInfo();
        if (!ri || ri->RelationType() != tr1N || !prop.IsList() || ri->RelationFieldName().empty()) continue;
        std::vector<TBaseData*> items;
        const int n = prop.ListCount(obj);
        for (int i = 0; i < n; ++i) {
            TBaseData* item = prop.ListItem(obj, i);
            if (item && TFactorySQL::getKeyValue(*item) == 0) items.push_back(item);
        }
        if (items.empty()) continue;
        TRelationTarget t = TargetOf(prop);
        draws.push_back({t.RT, t.RK, int64_t(items.size()), false, 0});
        news.push_back(std::move(items));
    }
    DrawKeys(draws, pConn);
    try {
        for (size_t d = 1; d < draws.size(); ++d) {
            const int64_t first = draws[d].Last - int64_t(news[d].size()) + 1;
            for (size_t i = 0; i < news[d].size(); ++i) {
                TFactorySQL::setKeyValue(*news[d][i], first + int64_t(i));
                reserved.push_back(news[d][i]);
                gChavesReservadas.insert(news[d][i]);
            }
        }
    } catch (...) {
        for (TBaseData* item : reserved) gChavesReservadas.erase(item);
        reserved.clear();
        throw;
    }
    return draws[0].Last;
}

}  // namespace

// ---------------------------------------------------------------- descriptors

std::unique_ptr<TBaseData> TFactorySQL::CreateObj(TClass AClass) { return AClass->Create(); }

std::string TFactorySQL::getTableName(TClass AClass)
{
    const TableName* t = AClass ? AClass->Table() : nullptr;
    return t ? t->Name() : std::string();
}

std::string TFactorySQL::getKeyFieldName(TClass AClass)
{
    const TModelProperty* p = AClass ? AClass->KeyProperty() : nullptr;
    if (!p || !p->FieldInfo()) return "";
    return p->FieldInfo()->Name();
}

int64_t TFactorySQL::getKeyValue(const TBaseData& pBaseData)
{
    const TModelProperty* p = pBaseData.ClassType().KeyProperty();
    int64_t v = p ? p->GetValue(pBaseData).AsInt64() : -1;
    if (!p || v == -1) throw Exception("Não foi localizado o Custom Atribute KeyField na Classe Modelo!");
    return v;
}

void TFactorySQL::setKeyValue(TBaseData& pBaseData, int64_t pNewKeyValue)
{
    const TModelProperty& p = getPropertyKey(&pBaseData.ClassType());
    if (p.Kind() == tkInteger && (pNewKeyValue > INT_MAX || pNewKeyValue < INT_MIN))
        throw Exception(LimitMessage(getTableName(pBaseData), getKeyFieldName(pBaseData)));
    if (p.Kind() == tkInteger) p.SetValue(pBaseData, Variant(int(pNewKeyValue)));
    else
        p.SetValue(pBaseData, Variant(pNewKeyValue));
}

const TModelProperty& TFactorySQL::getPropertyKey(TClass AClass)
{
    const TModelProperty* p = AClass ? AClass->KeyProperty() : nullptr;
    if (!p) throw Exception("Informe o parametro keyField na Classe");
    return *p;
}

// A probe answers False only when the engine refused the statement itself;
// a lost connection (or any other failure) raises, so that it is never
// taken for a missing table and acted on.
// Inside a transaction the probe runs as a statement the connection keeps
// prepared (see Mantido): the key counter's table is probed before every
// key drawn, and preparing costs the engine more than running it.
static bool ProbeRuns(const std::string& sql, TDBConnection* pConn)
{
    TSQLConnection* conexao = pConn->getConnection();
    if (!conexao || !conexao->ActiveTransaction()) {
        try {
            ICommandPtr cmd = pConn->CreateCommand();
            cmd->SetCommandText(sql);
            cmd->ExecuteReader();
            return true;
        } catch (const EDatabaseError& e) {
            if (IsStatementRefusal(e)) return false;
            throw;
        }
    }
    try {
        conexao->Mantido(sql).Fetch({});
        return true;
    } catch (const EDatabaseError& e) {
        if (IsStatementRefusal(e)) return false;
        // As a command would have raised it.
        throw EDatabaseError("Não foi possivel executar esta instrucao SQL(" + Copy(sql, 1, 30) +
                                 "...), abaixo segue erro" + kCR + e.Message(),
                             e.EngineCodes());
    }
}

// "first 0": the engine compiles the statement against the table (which is
// what tells whether it exists) and reads no row; with "where 1=2" alone it
// reads every row of the table to find that none passes (the key counter's
// table is probed before every key drawn).
bool TFactorySQL::TableExists(const std::string& pTableName, TDBConnection* pConn)
{
    return ProbeRuns("Select first 0 1 from " + pTableName + " where 1=2", pConn);
}

bool TFactorySQL::FieldExists(const std::string& pTableName, const std::string& pFieldName, TDBConnection* pConn)
{
    return ProbeRuns("Select first 0 " + pFieldName + " from " + pTableName + " where 1=2", pConn);
}

TClientDataSet* TFactorySQL::getClientDataSet(TDBConnection* pConn, TComponent* pDM)
{
    auto* provider = new TDataSetProvider(pDM);
    provider->SetOptions(poAllowCommandText);
    provider->SetUpdateMode(upWhereKeyOnly);
    provider->SetDataSet(pConn->CreateDataSet(pDM));
    auto* cds = new TClientDataSet(pDM);
    cds->SetProvider(provider);
    return cds;
}

// ----------------------------------------------------------------------- Load

namespace {

// What the save writes into a row's column for a property that is neither
// the key, a list nor a related record: a stream's bytes, an enumeration as
// its flag or name, any other value as it is, or null for an empty value of
// a property that stores emptiness so.
void EscreverNoCampo(TField& f, const TModelProperty& prop, const TBaseData& obj, TFieldType ft)
{
    if (prop.IsStream()) {
        f.SetAsBytes(prop.GetValue(obj).AsString());
        return;
    }
    if (prop.Kind() == tkEnumeration) {
        const int ord = prop.GetValue(obj).AsInteger();
        if (prop.IsBoolean() && ft == ftBoolean) f.SetAsString(prop.GetValue(obj).AsBoolean() ? "S" : "N");
        else if (ft == ftBoolean)
            f.SetAsString(ord != 0 ? "S" : "N");
        else if (ft == ftFixedChar || ft == ftWideString)
            f.SetAsString(prop.EnumName(prop.IsBoolean() ? (prop.GetValue(obj).AsBoolean() ? 1 : 0) : ord));
        return;
    }
    Variant v = prop.GetValue(obj);
    f.SetValue(v);
    if (!prop.IsNullIfZero()) return;
    switch (ft) {
    case ftInteger:
    case ftFloat:
    case ftCurrency:
        if (IsZeroText(v)) f.Clear();
        break;
    case ftString:
    case ftMemo:
    case ftWideString:
        if (v.AsString().empty()) f.Clear();
        break;
    case ftDate:
    case ftDateTime:
    case ftTimeStamp:
        if (IsEmptyDateValue(v)) f.Clear();
        break;
    default: break;
    }
}

// Whether saving obj as a child under (campoFK, fk) would leave the current
// row of cds, which obj was just read from, exactly as it is: every column
// the save writes would receive the value the row holds. Anything the save
// would do otherwise (a related record still to be saved, a column missing,
// a value that reads back in another form) answers false.
bool GravariaAMesmaLinha(TClientDataSet& cds, const TBaseData& obj, const TPlanoDeGravacao& plano, const std::string& K,
                         const std::string& campoFK, int64_t fk)
{
    std::vector<Variant> antes;
    antes.reserve(size_t(cds.FieldCount()));
    for (int i = 0; i < cds.FieldCount(); ++i) antes.push_back(cds.Fields(i).Value());
    bool igual = true;
    cds.Edit();
    try {
        size_t ordem = 0;
        for (const TModelProperty& prop : obj.ClassType().Properties()) {
            const size_t estaOrdem = ordem++;
            const DBFieldInfo* fi = prop.FieldInfo();
            if (!fi || prop.IsReadOnly() || SameText(fi->Name(), K) || prop.IsList()) continue;
            const TFieldType ft = fi->FieldType();
            TField& f = CampoDe(cds, plano, estaOrdem, fi->Name());
            if (prop.IsObject()) {
                const TBaseData* related = prop.GetObject(const_cast<TBaseData&>(obj));
                if (!related) continue;
                if (TFactorySQL::getKeyValue(*related) <= 0) {
                    igual = false;
                    break;
                }
                f.SetAsLargeInt(TFactorySQL::getKeyValue(*related));
                continue;
            }
            EscreverNoCampo(f, prop, obj, ft);
        }
        if (igual && !campoFK.empty() && fk > 0) cds.FieldByName(campoFK).SetAsLargeInt(fk);
        for (int i = 0; igual && i < cds.FieldCount(); ++i)
            if (!(cds.Fields(i).Value() == antes[size_t(i)])) igual = false;
    } catch (const std::exception&) {
        igual = false;
    }
    cds.Cancel();
    return igual;
}

}  // namespace

std::unique_ptr<TBaseData> TFactorySQL::Load(int64_t id, TDBConnection* pConn, TClass AClass)
{
    if (id <= 0) throw Exception("Código não pode ser menor ou igual a zero -> " + AClass->ClassName());
    std::unique_ptr<TBaseData> obj = CreateObj(AClass);
    std::string T = getTableName(AClass);
    std::string K = getKeyFieldName(AClass);
    {
        TDataModule dm;
        TClientDataSet* cds = getClientDataSet(pConn, &dm);
        cds->SetCommandText("Select * From " + T + " where " + K + " = " + IntToStr(id));
        cds->Open();
        if (cds->IsEmpty()) return nullptr;
        for (const TModelProperty& prop : AClass->Properties()) {
            const DBFieldInfo* fi = prop.FieldInfo();
            if (!fi || prop.IsList()) continue;
            TField& f = cds->FieldByName(fi->Name());
            if (prop.IsObject()) {
                // The column holds the key of the related record; an empty
                // link simply means there is none.
                int64_t link = f.AsLargeInt();
                if (link > 0) prop.SetObject(*obj, Load(link, pConn, prop.ItemClass()));
                continue;
            }
            ReadColumn(prop, *fi, f, *obj);
        }
    }
    LoadRelations(*obj, pConn);
    return obj;
}

void TFactorySQL::LoadRelations(TBaseData& obj, TDBConnection* pConn)
{
    const TModelClass& cls = obj.ClassType();
    int64_t key = getKeyValue(obj);
    std::string K = getKeyFieldName(&cls);
    for (const TModelProperty& prop : cls.Properties()) {
        const DBRelationInfo* ri = prop.RelationInfo();
        if (!ri) continue;
        TRelationTarget t = TargetOf(prop);
        TDataModule dm;
        TClientDataSet* cds = getClientDataSet(pConn, &dm);
        switch (ri->RelationType()) {
        case tr1N:
        case tr11:
            cds->SetCommandText("Select *  From " + t.RT + " Where " + ri->RelationFieldName() + " = " + IntToStr(key));
            break;
        case trNN:
            cds->SetCommandText(" Select B.* From " + ri->RelationTableName() + " A " + " Join " + t.RT + " B on A." +
                                t.RK + " = " + "B." + t.RK + " Where A." + K + " = " + IntToStr(key));
            break;
        }
        cds->Open();
        if (ri->RelationType() == tr11) {
            if (!cds->IsEmpty()) {
                std::unique_ptr<TBaseData> r = CreateObj(t.R);
                CDSToProperty(*cds, *r);
                prop.SetObject(obj, std::move(r));
            }
        } else if (prop.IsList()) {
            prop.ListClear(obj);
            // The children read here are known as the save knows the rows it
            // wrote: a child whose save would leave its row as it is carries
            // the row's stamp, and the list the keys linked to the record.
            // A sale loaded and saved again (posted, cancelled) then reads
            // and writes only what changed since. Not while another
            // transaction of the connection is open, whose writes this read
            // does not see.
            TSQLConnection* sql = pConn->getConnection();
            const bool conhecer = ri->RelationType() == tr1N && sql && key > 0 && sql->OpenTransactionCount() <= 1;
            const std::string tabela = UpperCase(t.RT);
            std::vector<int64_t> chaves;
            for (cds->First(); !cds->Eof(); cds->Next()) {
                std::unique_ptr<TBaseData> r = CreateObj(t.R);
                CDSToProperty(*cds, *r);
                if (conhecer) {
                    const TPlanoDeGravacao& plano = PlanoDe(*r);
                    const int64_t chave = ChaveDe(*r, plano);
                    chaves.push_back(chave);
                    TBaseData::TGravacao& g = r->UltimaGravacao();
                    if (chave > 0 && !plano.TemRelacoes &&
                        GravariaAMesmaLinha(*cds, *r, plano, t.RK, ri->RelationFieldName(), key) &&
                        RegistrarValores(*r, plano, g)) {
                        g.Carimbo = sql->CarimbarLinha(tabela, chave);
                        g.CampoFK = ri->RelationFieldName();
                        g.FK = key;
                    }
                }
                prop.ListAppend(obj, std::move(r));
            }
            if (conhecer) {
                std::sort(chaves.begin(), chaves.end());
                TBaseData::TFilhosGravados& gravados = obj.UltimaGravacao().Filhos[prop.Name()];
                gravados.Chaves = std::move(chaves);
                gravados.Carimbo = sql->CarimbarLinha(ConjuntoDe(tabela), key);
            }
        }
        cds->Close();
    }
}

// ----------------------------------------------------------------------- Save

namespace {

void AtribuirChaveDoPai(TBaseData& obj, const TModelClass& cls, const std::string& campo, int64_t chave)
{
    for (const TModelProperty& prop : cls.Properties()) {
        const DBFieldInfo* fi = prop.FieldInfo();
        if (!fi || !SameText(fi->Name(), campo) || prop.IsList() || prop.IsObject() || !prop.IsWritable()) continue;
        if (prop.Kind() == tkInteger && chave <= INT_MAX) prop.SetValue(obj, Variant(int(chave)));
        else if (prop.Kind() == tkInt64)
            prop.SetValue(obj, Variant(chave));
        return;
    }
}

}  // namespace

bool TFactorySQL::Save(TBaseData* pBaseData, TDBConnection* pConn, const std::string& pFieldNameFK, int64_t pFKValue)
{
    if (!pBaseData) throw Exception("objeto não instanciado!");
    TBaseData& obj = *pBaseData;
    int64_t key = getKeyValue(obj);
    const TModelClass& cls = obj.ClassType();
    std::string K = getKeyFieldName(&cls);
    std::string T = getTableName(&cls);
    const TModelProperty& keyProp = getPropertyKey(&cls);
    TSQLConnection* sql = pConn->getConnection();
    // The factory keeps account of its own writes (see below); other writes
    // on the connection void its stamps.
    std::optional<TSQLConnection::TEscritaRastreada> tracked;
    if (sql) tracked.emplace(*sql);
    // A child whose row this factory wrote with these very values, with
    // nothing on the connection undoing or touching that row since, is not
    // read and written again: saving a sale of many items costs the items
    // that changed, not all of them.
    const bool child = !pFieldNameFK.empty() && pFKValue > 0;
    TBaseData::TGravacao& last = obj.UltimaGravacao();
    const TPlanoDeGravacao& plano = PlanoDe(obj);
    const std::string tabela = UpperCase(T);
    if (child && sql && FilhoInalterado(obj, plano, sql->CarimboDaLinha(tabela, key), key, pFieldNameFK, pFKValue)) {
        SaveRelations(obj, pConn, key);
        return true;
    }
    // A new record that draws its key draws the keys of its new children
    // with it, in the one counter transaction.
    std::vector<TBaseData*> reserved;
    const int64_t drawn = key == 0 ? DrawKeysOfNewRecord(obj, T, K, pConn, reserved) : 0;
    auto forgetReserved = [&] {
        for (TBaseData* item : reserved) gChavesReservadas.erase(item);
    };
    try {
        TDataModule dm;
        TClientDataSet* cds = getClientDataSet(pConn, &dm);
        cds->SetCommandText("Select * From " + T + " where " + K + " = :KEYVALUE");
        TParam& p = cds->Params().ParamByName("KEYVALUE");
        if (keyProp.Kind() == tkInteger) p.SetAsInteger(int(key));
        else
            p.SetAsLargeInt(key);
        cds->Open();

        // A key drawn for this record is inserted, as a key drawn by its
        // own save would be: a row already holding it (a counter behind its
        // table) makes the insert fail rather than this record take it over.
        const bool reservedKey = key > 0 && gChavesReservadas.count(&obj) != 0;
        bool isNew = cds->IsEmpty() || key == 0 || reservedKey;
        if (isNew) {
            cds->Append();
            TField& kf = cds->FieldByName(K);
            if (key > 0) {
                kf.SetAsLargeInt(key);
                if (gChavesReservadas.erase(&obj) == 0) SetID(T, K, key, pConn);
            } else {
                int64_t next = drawn;
                // A counter past the range of an Integer key is refused rather
                // than wrapped into someone else's key.
                if (keyProp.Kind() == tkInteger && next > INT_MAX) throw Exception(LimitMessage(T, K));
                kf.SetAsLargeInt(next);
            }
            setKeyValue(obj, kf.AsLargeInt());
            key = kf.AsLargeInt();
        } else {
            cds->Edit();
        }

        // The row is written under its parent, and so the record takes its
        // parent's key: what is written or posted from it later (a copy of a
        // sale posted as it stands) names the parent the row has.
        if (child) AtribuirChaveDoPai(obj, cls, pFieldNameFK, pFKValue);

        size_t ordem = 0;
        for (const TModelProperty& prop : cls.Properties()) {
            const size_t estaOrdem = ordem++;
            const DBFieldInfo* fi = prop.FieldInfo();
            if (!fi || prop.IsReadOnly() || SameText(fi->Name(), K)) continue;
            TFieldType ft = fi->FieldType();
            if (prop.IsList()) continue;
            TField& f = CampoDe(*cds, plano, estaOrdem, fi->Name());
            if (prop.IsObject()) {
                TBaseData* related = prop.GetObject(obj);
                if (related) {
                    if (getKeyValue(*related) <= 0) Save(related, pConn);
                    f.SetAsLargeInt(getKeyValue(*related));
                }
                continue;
            }
            EscreverNoCampo(f, prop, obj, ft);
        }

        if (!pFieldNameFK.empty() && pFKValue > 0) cds->FieldByName(pFieldNameFK).SetAsLargeInt(pFKValue);

        cds->Post();
        cds->ApplyUpdates(0);
    } catch (...) {
        // No child row is written yet: the children drawn for stay new.
        for (TBaseData* item : reserved) {
            gChavesReservadas.erase(item);
            setKeyValue(*item, 0);
        }
        throw;
    }
    if (sql) {
        // The lists of other parents over this table no longer know its rows.
        sql->EsquecerCarimbos(ConjuntoDe(tabela));
        last.Carimbo = sql->CarimbarLinha(tabela, key);
        last.CampoFK = pFieldNameFK;
        last.FK = pFKValue;
        if (!child || !RegistrarValores(obj, plano, last)) last.Carimbo = 0;
    }
    try {
        SaveRelations(obj, pConn, key);
    } catch (...) {
        forgetReserved();
        throw;
    }
    // Every child drawn for was saved and took its reservation; none may
    // outlive the call.
    forgetReserved();
    return true;
}

void TFactorySQL::SaveRelations(TBaseData& obj, TDBConnection* pConn, int64_t key)
{
    const TModelClass& cls = obj.ClassType();
    std::string K = getKeyFieldName(&cls);
    for (const TModelProperty& prop : cls.Properties()) {
        const DBRelationInfo* ri = prop.RelationInfo();
        if (!ri) continue;
        const std::string& relField = ri->RelationFieldName();
        const std::string missingField =
            "Informe o valor para RelationFieldName para o Custom atributo DBRelationInfo da Propriedade " +
            prop.Name();
        TRelationTarget t = TargetOf(prop);
        switch (ri->RelationType()) {
        case tr1N: {
            if (relField.empty()) throw Exception(missingField);
            int n = prop.IsList() ? prop.ListCount(obj) : 0;
            // The rows this list left linked to the record at its last save,
            // when nothing on the connection wrote the child table since:
            // then no other row is linked to it, and no count is needed.
            TSQLConnection* sql = pConn->getConnection();
            const std::string tabela = UpperCase(t.RT);
            TBaseData::TFilhosGravados& gravados = obj.UltimaGravacao().Filhos[prop.Name()];
            const bool conhecidos =
                sql && gravados.Carimbo != 0 && gravados.Carimbo == sql->CarimboDaLinha(ConjuntoDe(tabela), key);
            auto registrar = [&](std::vector<int64_t> chaves) {
                if (!sql) return;
                // Keys drawn in list order come sorted already.
                if (!std::is_sorted(chaves.begin(), chaves.end())) std::sort(chaves.begin(), chaves.end());
                gravados.Chaves = std::move(chaves);
                gravados.Carimbo = sql->CarimbarLinha(ConjuntoDe(tabela), key);
            };
            if (n == 0) {
                if (!(conhecidos && gravados.Chaves.empty()))
                    DeleteRows(pConn, t.RT, "Delete From " + t.RT + " Where " + relField + " = " + IntToStr(key));
                registrar({});
                break;
            }
            // The keys of the new children are drawn in one counter
            // transaction, in list order: the rows end as they would with a
            // draw per child, at one commit instead of one per child.
            // The items, their plans and keys are walked once per save of the
            // parent; a list holds records of one class, whose plan is looked
            // up once.
            std::vector<TBaseData*> itens;
            prop.ListItems(obj, itens);
            const TModelClass* classe = nullptr;
            const TPlanoDeGravacao* planoDaClasse = nullptr;
            auto planoDe = [&](const TBaseData& item) -> const TPlanoDeGravacao& {
                if (&item.ClassType() != classe) {
                    classe = &item.ClassType();
                    planoDaClasse = &PlanoDe(item);
                }
                return *planoDaClasse;
            };
            std::vector<TBaseData*> novos;
            for (TBaseData* item : itens)
                if (item && ChaveDe(*item, planoDe(*item)) == 0) novos.push_back(item);
            if (novos.size() > 1) ReservarChaves(novos, t.RT, t.RK, pConn);
            std::vector<int64_t> kept;
            kept.reserve(size_t(n));
            // The stamps of the child table's rows, looked up again after
            // anything that may have written them.
            const TSQLConnection::TCarimbos* carimbos = sql ? sql->CarimbosDaTabela(tabela) : nullptr;
            auto carimboDe = [&](int64_t chave) -> uint64_t {
                if (!carimbos) return 0;
                auto it = carimbos->find(chave);
                return it == carimbos->end() ? 0 : it->second;
            };
            try {
                for (TBaseData* item : itens) {
                    if (!item) continue;
                    // The unchanged child is told here, without the call.
                    const TPlanoDeGravacao& plano = planoDe(*item);
                    const int64_t chave = ChaveDe(*item, plano);
                    if (sql && FilhoInalterado(*item, plano, carimboDe(chave), chave, relField, key)) {
                        if (plano.TemRelacoes) {
                            SaveRelations(*item, pConn, chave);
                            carimbos = sql->CarimbosDaTabela(tabela);
                        }
                        kept.push_back(chave);
                        continue;
                    }
                    Save(item, pConn, relField, key);
                    if (sql) carimbos = sql->CarimbosDaTabela(tabela);
                    kept.push_back(ChaveDe(*item, plano));
                }
            } catch (...) {
                for (TBaseData* item : novos) gChavesReservadas.erase(item);
                throw;
            }
            if (conhecidos) DeleteGone(pConn, t.RT, t.RK, relField, key, gravados.Chaves, kept);
            else
                DeleteOrphans(pConn, t.RT, t.RK, relField, key, kept);
            registrar(std::move(kept));
            break;
        }
        case trNN: {
            if (ri->RelationTableName().empty())
                throw Exception(
                    "Informe o valor para RelationTableName para o Custom atributo DBRelationInfo da Propriedade " +
                    prop.Name());
            if (relField.empty()) throw Exception(missingField);
            try {
                DeleteRows(pConn, ri->RelationTableName(),
                           "Delete From " + ri->RelationTableName() + " Where " + relField + " = " + IntToStr(key));
                int n = prop.IsList() ? prop.ListCount(obj) : 0;
                for (int i = 0; i < n; ++i) {
                    TBaseData* item = prop.ListItem(obj, i);
                    if (!item) continue;
                    RunCommand(pConn, "Insert Into " + ri->RelationTableName() + " (" + K + ", " +
                                          getKeyFieldName(*item) + ") Values (" + IntToStr(key) + ", " +
                                          IntToStr(getKeyValue(*item)) + ")");
                }
            } catch (const std::exception& e) {
                throw Exception("Erro Fatal ao manipular a propriedade [" + prop.Name() + "] --> " + ErrorText(e));
            }
            break;
        }
        case tr11: {
            if (relField.empty()) throw Exception(missingField);
            TBaseData* related = prop.IsObject() ? prop.GetObject(obj) : nullptr;
            if (related) {
                Save(related, pConn, relField, key);
            } else {
                const std::string& table = ri->RelationTableName().empty() ? t.RT : ri->RelationTableName();
                DeleteRows(pConn, table, "Delete From " + table + " Where " + relField + " = " + IntToStr(key));
            }
            break;
        }
        }
    }
}

void TFactorySQL::ReservarChaves(const std::vector<TBaseData*>& pNovos, const std::string& pTabela,
                                 const std::string& pCampo, TDBConnection* pConn)
{
    const int64_t ultimo = GetIDs(pTabela, pCampo, int64_t(pNovos.size()), pConn);
    const int64_t primeiro = ultimo - int64_t(pNovos.size()) + 1;
    try {
        for (size_t i = 0; i < pNovos.size(); ++i) {
            setKeyValue(*pNovos[i], primeiro + int64_t(i));
            gChavesReservadas.insert(pNovos[i]);
        }
    } catch (...) {
        for (TBaseData* item : pNovos) gChavesReservadas.erase(item);
        throw;
    }
}

void TFactorySQL::SaveNovos(const std::vector<TBaseData*>& pRegistros, TDBConnection* pConn)
{
    std::vector<TBaseData*> novos;
    for (TBaseData* r : pRegistros)
        if (r && getKeyValue(*r) == 0) novos.push_back(r);
    if (novos.size() > 1) {
        const TModelClass& cls = novos.front()->ClassType();
        for (TBaseData* r : novos)
            if (&r->ClassType() != &cls) throw Exception("SaveNovos: registros de classes diferentes");
        ReservarChaves(novos, getTableName(&cls), getKeyFieldName(&cls), pConn);
    }
    try {
        for (TBaseData* r : pRegistros)
            if (r) Save(r, pConn);
    } catch (...) {
        // A key drawn for a record whose save never came stays unused.
        for (TBaseData* r : novos) gChavesReservadas.erase(r);
        throw;
    }
}

void TFactorySQL::DeleteGone(TDBConnection* pConn, const std::string& childTable, const std::string& childKey,
                             const std::string& linkField, int64_t key, const std::vector<int64_t>& before,
                             const std::vector<int64_t>& kept)
{
    // A parent's list keeps its keys in order (a sale is saved at every item
    // added): no search tree of them is built for each save.
    std::vector<int64_t> antes(before), keep(kept);
    if (!std::is_sorted(antes.begin(), antes.end())) std::sort(antes.begin(), antes.end());
    if (!std::is_sorted(keep.begin(), keep.end())) std::sort(keep.begin(), keep.end());
    std::vector<int64_t> gone;
    std::set_difference(antes.begin(), antes.end(), keep.begin(), keep.end(), std::back_inserter(gone));
    DeleteKeys(pConn, childTable, childKey, linkField, key, gone, kept);
}

void TFactorySQL::DeleteKeys(TDBConnection* pConn, const std::string& childTable, const std::string& childKey,
                             const std::string& linkField, int64_t key, const std::vector<int64_t>& gone,
                             const std::vector<int64_t>& kept)
{
    for (size_t from = 0; from < gone.size(); from += size_t(MaxInList)) {
        size_t to = std::min(gone.size(), from + size_t(MaxInList));
        DeleteRows(pConn, childTable,
                   "Delete From " + childTable + " Where " + linkField + " = " + IntToStr(key) + " and " + childKey +
                       " in (" + JoinKeys(gone, from, to, ", ") + ")",
                   kept);
    }
}

void TFactorySQL::DeleteOrphans(TDBConnection* pConn, const std::string& childTable, const std::string& childKey,
                                const std::string& linkField, int64_t key, const std::vector<int64_t>& kept)
{
    // The rows that are gone are found first and only those deleted (in
    // slices an IN list holds): a statement naming every kept key would be
    // prepared anew on every save of a parent with many children.
    std::set<int64_t> keep(kept.begin(), kept.end());
    // Every kept child has just been saved with its link to this record, so
    // a count of the linked rows equal to the kept keys leaves nothing to
    // delete; only a larger count reads the keys (a sale of many items is
    // saved at every item added).
    ICommandPtr cmd = pConn->CreateCommand();
    cmd->SetCommandText("Select count(*) From " + childTable + " Where " + linkField + " = :VINCULO");
    cmd->Params().ParamByName("VINCULO").SetAsLargeInt(key);
    TDataPacket linked = cmd->ExecuteReader();
    if (!linked.Rows.empty() && !linked.Rows[0].empty() && linked.Rows[0][0].AsInt64() == int64_t(keep.size())) return;
    cmd = pConn->CreateCommand();
    cmd->SetCommandText("Select " + childKey + " From " + childTable + " Where " + linkField + " = " + IntToStr(key));
    TDataPacket rows = cmd->ExecuteReader();
    std::vector<int64_t> gone;
    for (const auto& r : rows.Rows)
        if (!r.empty() && !keep.count(r[0].AsInt64())) gone.push_back(r[0].AsInt64());
    DeleteKeys(pConn, childTable, childKey, linkField, key, gone, kept);
}

// --------------------------------------------------------------------- Delete

std::string TFactorySQL::GetDeleteCommand(TClass AClass, int64_t pKeyValue)
{
    return "Delete From " + getTableName(AClass) + " Where " + getKeyFieldName(AClass) + " = " + IntToStr(pKeyValue);
}

bool TFactorySQL::Delete(TClass AClass, int64_t pKeyID, TDBConnection* pConn)
{
    ICommandPtr cmd = pConn->CreateCommand();
    int rows = 0;
    std::string K = getKeyFieldName(AClass);
    for (const TModelProperty& prop : AClass->Properties()) {
        const DBRelationInfo* ri = prop.RelationInfo();
        if (!ri) continue;
        TRelationTarget t = TargetOf(prop);
        if (ri->RelationType() == trNN)
            cmd->SetCommandText("Delete From " + ri->RelationTableName() + " Where " + K + " = " + IntToStr(pKeyID));
        else
            cmd->SetCommandText("Delete From " + t.RT + " Where " + ri->RelationFieldName() + " = " + IntToStr(pKeyID));
        rows += cmd->ExecuteCommand();
    }
    cmd->SetCommandText(GetDeleteCommand(AClass, pKeyID));
    rows += cmd->ExecuteCommand();
    return rows > 0;
}

OleVariant TFactorySQL::GetAll(TClass AClass, TDBConnection* pConn)
{
    ICommandPtr cmd = pConn->CreateCommand();
    cmd->SetCommandText("Select * from " + getTableName(AClass));
    return cmd->ExecuteReader();
}

// ------------------------------------------------------------------- LoadList

TModelList<TBaseData> TFactorySQL::LoadList(const std::vector<int64_t>& keys, TDBConnection* pConn, TClass AClass,
                                            TClientDataSet* clientDataSet, const std::string& sqlText)
{
    std::string T, K;
    {
        std::unique_ptr<TBaseData> probe = CreateObj(AClass);
        T = getTableName(*probe);
        K = getKeyFieldName(*probe);
    }
    TModelList<TBaseData> list;
    TDataModule dm;
    TClientDataSet* cds = clientDataSet ? clientDataSet : getClientDataSet(pConn, &dm);

    std::vector<std::string> texts;
    if (!sqlText.empty()) {
        texts.push_back(sqlText);
    } else if (!keys.empty()) {
        // Slices of at most one IN list each.
        for (size_t from = 0; from < keys.size(); from += size_t(MaxInList)) {
            size_t to = std::min(keys.size(), from + size_t(MaxInList));
            texts.push_back("Select * From " + T + " where " + K + " IN (" + JoinKeys(keys, from, to, ",") + ")");
        }
    } else {
        texts.push_back("Select * From " + T + " where 1=2");
    }
    for (const std::string& sql : texts) {
        cds->Close();
        cds->SetCommandText(sql);
        cds->Open();
        for (cds->First(); !cds->Eof(); cds->Next()) {
            std::unique_ptr<TBaseData> r = CreateObj(AClass);
            CDSToProperty(*cds, *r);
            list.Add(std::move(r));
        }
    }
    return list;
}

// ----------------------------------------------------------------------- keys

int TFactorySQL::MaxCounterWaitMs() { return gMaxCounterWaitMs.load(); }
void TFactorySQL::SetMaxCounterWaitMs(int ms) { gMaxCounterWaitMs.store(ms); }

void TFactorySQL::EnsureControle(TDBConnection* pConn) { EnsureControleTable(pConn); }

namespace {

// What of the key table the database holds (committed): whether it is
// there, and its columns.
struct TTabelaControle {
    bool Existe = false;
    std::set<std::string> Colunas;
};

const char* const kColunasControle[] = {"CONTABELA", "CONCAMPO", "CONVALOR", "CONMAXVALOR"};

TTabelaControle LerTabelaControle(TDBConnection* pConn)
{
    TTabelaControle t;
    ICommandPtr cmd = pConn->CreateCommand();
    cmd->SetCommandText("select count(*) from RDB$RELATIONS where RDB$RELATION_NAME = 'CONTROLE'");
    TDataPacket r = cmd->ExecuteReader();
    t.Existe = !r.Rows.empty() && r.Rows[0][0].AsInteger() > 0;
    if (!t.Existe) return t;
    cmd->SetCommandText("select trim(RDB$FIELD_NAME) from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'CONTROLE'");
    for (const auto& row : cmd->ExecuteReader().Rows) t.Colunas.insert(UpperCase(row[0].AsString()));
    return t;
}

std::string ColunasQueFaltam(const TTabelaControle& t)
{
    std::string faltam;
    for (const char* c : kColunasControle)
        if (!t.Colunas.count(c)) faltam += (faltam.empty() ? "" : ", ") + std::string(c);
    return faltam;
}

// One piece of DDL in a transaction of its own.
void ExecutarDDL(TDBConnection* pConn, const std::string& sql)
{
    const int id = pConn->StarTransaction();
    try {
        RunCommand(pConn, sql);
        pConn->Commit(id);
    } catch (...) {
        try {
            pConn->Rollback(id);
        } catch (...) {
        }
        throw;
    }
}

// Every column the counters use answers: the table is whole.
bool ControleInteira(TDBConnection* pConn)
{
    return ProbeRuns("Select first 0 CONTABELA, CONCAMPO, CONVALOR, CONMAXVALOR from CONTROLE where 1=2", pConn);
}

void EnsureControleTable(TDBConnection* pConn)
{
    if (ControleInteira(pConn)) return;
    // Missing, or left half-made (by a creation cut short, or by hand): the
    // table is made in one transaction; a half-made one holding no counter
    // is dropped first, one holding counters is left for someone to look at.
    try {
        const TTabelaControle t = LerTabelaControle(pConn);
        if (t.Existe) {
            const std::string faltam = ColunasQueFaltam(t);
            // Whole after all: what the probe met is the draw's to report.
            if (faltam.empty()) return;
            ICommandPtr cmd = pConn->CreateCommand();
            cmd->SetCommandText("select count(*) from CONTROLE");
            TDataPacket r = cmd->ExecuteReader();
            if (!r.Rows.empty() && r.Rows[0][0].AsInteger() > 0)
                throw ETabelaDeControle(
                    std::string("Erro ao criar tabela de controle de códigos: ") + kCR +
                    "A tabela CONTROLE do banco de dados existe sem as colunas " + faltam +
                    " e já guarda valores de chaves. Verifique-a com o suporte: ela deve ter as colunas CONTABELA, "
                    "CONCAMPO, CONVALOR e CONMAXVALOR, com a chave primária em CONTABELA e CONCAMPO.");
            ExecutarDDL(pConn, "DROP TABLE CONTROLE");
        }
        ExecutarDDL(pConn, kCreateControle);
    } catch (const ETabelaDeControle&) {
        throw;
    } catch (const std::exception& e) {
        // Another terminal may have made it a moment before us.
        try {
            if (ControleInteira(pConn)) return;
        } catch (...) {
        }
        throw ETabelaDeControle(
            std::string("Erro ao criar tabela de controle de códigos: ") + kCR +
            "Não foi possível criar a tabela de chaves CONTROLE no banco de dados. Verifique se o banco está "
            "acessível, se o usuário do banco pode criar tabelas e se outro terminal não a está criando neste "
            "momento; ela é criada de novo na próxima tentativa." +
            kCR + "Erro do banco de dados: " + ErrorText(e));
    }
}

// One counter's attempt loop, inside the transaction the caller holds
// (isSet false: pID is how many keys to draw). A draw answers the last key
// drawn.
int64_t CounterAttempts(const std::string& pTableName, const std::string& pFieldName, int64_t pID, bool isSet,
                        TDBConnection* pConn)
{
    const int64_t quantidade = isSet ? 1 : std::max<int64_t>(1, pID);
    const std::string TABLE = UpperCase(pTableName);
    const std::string COLUMN = UpperCase(pFieldName);
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    auto outOfTime = [&](int attempt) {
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        return attempt >= kMaxAttempts || ms >= gMaxCounterWaitMs.load();
    };
    int64_t value = 0;
    for (int attempt = 0;; ++attempt) {
        if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ICommandPtr cmd = pConn->CreateCommand();
        cmd->SetCommandText("Select CONVALOR, CONMAXVALOR From CONTROLE where CONTABELA = :TABELA"
                            " AND CONCAMPO = :CAMPO");
        cmd->Params().ParamByName("TABELA").SetAsString(TABLE);
        cmd->Params().ParamByName("CAMPO").SetAsString(COLUMN);
        TDataPacket row = cmd->ExecuteReader();
        if (!row.Rows.empty()) {
            // Counters are BIGINT columns and are read as such.
            int64_t current = row.Rows[0][0].AsInt64();
            int64_t maxValue = row.Rows[0][1].AsInt64();
            if (isSet) {
                if (maxValue > 0 && maxValue < pID) throw Exception(LimitMessage(pTableName, pFieldName));
                if (current >= pID) {
                    value = current;
                    break;
                }
                value = pID;
            } else {
                value = current + quantidade;
                if (maxValue > 0 && value > maxValue) throw Exception(LimitMessage(pTableName, pFieldName));
            }
            // The row moves only from the value just read: a terminal that
            // committed in between makes this touch no row, and the
            // attempt is repeated on the new value instead of handing the
            // same key out twice.
            std::string cause;
            try {
                ICommandPtr up = pConn->CreateCommand();
                up->SetCommandText("Update CONTROLE set CONVALOR = :VALOR Where CONTABELA = :TABELA"
                                   " AND CONCAMPO = :CAMPO AND CONVALOR = :ATUAL");
                up->Params().ParamByName("VALOR").SetAsLargeInt(value);
                up->Params().ParamByName("TABELA").SetAsString(TABLE);
                up->Params().ParamByName("CAMPO").SetAsString(COLUMN);
                up->Params().ParamByName("ATUAL").SetAsLargeInt(current);
                if (up->ExecuteCommand() == 1) break;
                cause = "Registro de controle alterado por outro terminal";
            } catch (const std::exception& e) {
                cause = ErrorText(e);
            }
            if (outOfTime(attempt + 1))
                throw Exception((isSet ? "Erro ao atualizar a tabela controle, no valor chave da tabela "
                                       : "Erro ao somar mais 1, no valor chave da tabela ") +
                                pTableName + " com a menssagem: " + kCR + cause);
        } else {
            if (isSet) {
                value = pID;
            } else {
                ICommandPtr mx = pConn->CreateCommand();
                mx->SetCommandText("select max(" + pFieldName + ") as ID from " + pTableName);
                TDataPacket m = mx->ExecuteReader();
                int64_t greatest = m.Rows.empty() || m.Rows[0].empty() ? 0 : m.Rows[0][0].AsInt64();
                value = greatest + quantidade;
            }
            try {
                ICommandPtr ins = pConn->CreateCommand();
                ins->SetCommandText("Insert into CONTROLE (CONTABELA, CONCAMPO, CONVALOR, CONMAXVALOR)"
                                    " Values(:TABELA, :CAMPO, :VALOR, 0)");
                ins->Params().ParamByName("TABELA").SetAsString(TABLE);
                ins->Params().ParamByName("CAMPO").SetAsString(COLUMN);
                ins->Params().ParamByName("VALOR").SetAsLargeInt(value);
                ins->ExecuteCommand();
                break;
            } catch (const std::exception& e) {
                // Another terminal inserted the row first: the next
                // attempt finds it.
                if (outOfTime(attempt + 1))
                    throw Exception(
                        "Erro ao inserir o primeiro valor da chave na tabela de controle referente a tabela " +
                        pTableName + " com a menssagem: " + kCR + ErrorText(e));
            }
        }
    }
    return value;
}

// Every counter of the list in one counter transaction, in list order.
void DrawKeys(std::vector<TKeyDraw>& pDraws, TDBConnection* pConn)
{
    if (pDraws.empty()) return;
    EnsureControleTable(pConn);
    int id = pConn->StarTransaction();
    try {
        for (TKeyDraw& d : pDraws) d.Last = CounterAttempts(d.Table, d.Field, d.Quantity, d.IsSet, pConn);
        pConn->Commit(id);
    } catch (const std::exception& e) {
        try {
            pConn->Rollback(id);
        } catch (...) {
        }
        throw Exception(ErrorText(e));
    }
}

}  // namespace

// GetID (isSet false: pID is how many keys to draw) and SetID share the
// counter loop. A draw answers the last key drawn.
int64_t TFactorySQL::CounterWork(const std::string& pTableName, const std::string& pFieldName, int64_t pID, bool isSet,
                                 TDBConnection* pConn)
{
    std::vector<TKeyDraw> draws{{pTableName, pFieldName, pID, isSet, 0}};
    DrawKeys(draws, pConn);
    return draws[0].Last;
}

int64_t TFactorySQL::GetID(const std::string& pTableName, const std::string& pFieldName, TDBConnection* pConn)
{
    return CounterWork(pTableName, pFieldName, 1, false, pConn);
}

int64_t TFactorySQL::GetIDs(const std::string& pTableName, const std::string& pFieldName, int64_t pQuantidade,
                            TDBConnection* pConn)
{
    return CounterWork(pTableName, pFieldName, pQuantidade, false, pConn);
}

void TFactorySQL::SetID(const std::string& pTableName, const std::string& pFieldName, int64_t pID, TDBConnection* pConn)
{
    CounterWork(pTableName, pFieldName, pID, true, pConn);
}

// --------------------------------------------------------------------- Insert

std::string TFactorySQL::GetValueSQL(const DBFieldInfo& pDBFieldInfo, const Variant& pValue, TDBConnection* pConn)
{
    std::string text;
    {
        TDecimalSeparatorScope dot('.');
        text = pValue.AsString();
    }
    if (text.empty()) return "null";
    auto quoted = [](const std::string& s) { return QuotedStr(s); };
    auto fmt = [&](std::string f, const char* def) {
        if (f.empty()) f = def;
        return quoted(FormatDateTime(f, pValue.AsDateTime()));
    };
    IConnectionParameterPtr par = pConn ? pConn->GetParameter() : nullptr;
    switch (pDBFieldInfo.FieldType()) {
    case ftInteger:
    case ftLargeint: return IntToStr(pValue.AsInt64());
    case ftBoolean: return UpperCase(text) == "TRUE" || text == "S" ? "'S'" : "'N'";
    case ftFloat: return quoted(text);
    case ftDate: return fmt(par ? par->DateFormat() : "", "yyyy-mm-dd");
    case ftTime: return fmt(par ? par->TimeFormat() : "", "hh:nn:ss");
    case ftDateTime:
    case ftTimeStamp: return fmt(par ? par->DateTimeFormat() : "", "yyyy-mm-dd hh:nn:ss");
    case ftFMTBcd: {
        TDecimalSeparatorScope dot('.');
        std::string mask = pDBFieldInfo.getFormat();
        return mask.empty() ? text : FormatFloat(mask, pValue.AsDouble());
    }
    case ftTypedBinary: return "null";
    default: return quoted(pValue.AsString());  // texts, quotes doubled
    }
}

std::string TFactorySQL::GetInsertCommand(TBaseData& pBaseData, TDBConnection* pConn, const std::string& pLinkField,
                                          int pLinkValue)
{
    std::string cols, vals;
    auto add = [&](const std::string& c, const std::string& v) {
        if (!cols.empty()) {
            cols += ", ";
            vals += ", ";
        }
        cols += c;
        vals += v;
    };
    for (const TModelProperty& prop : pBaseData.ClassType().Properties()) {
        const DBFieldInfo* fi = prop.FieldInfo();
        if (!fi) continue;
        if (prop.IsObject()) {
            TBaseData* related = prop.GetObject(pBaseData);
            if (!related) continue;
            if (getKeyValue(*related) <= 0) Save(related, pConn);
            add(fi->Name(), IntToStr(getKeyValue(*related)));
            continue;
        }
        if (prop.Kind() == tkClass) continue;
        if (prop.Kind() == tkEnumeration && !prop.IsBoolean()) {
            add(fi->Name(), QuotedStr(UpperCase(prop.EnumName(prop.GetValue(pBaseData).AsInteger()))));
            continue;
        }
        add(fi->Name(), GetValueSQL(*fi, prop.GetValue(pBaseData), pConn));
    }
    if (!pLinkField.empty()) add(pLinkField, IntToStr(pLinkValue));
    return "Insert Into " + getTableName(pBaseData) + " (" + cols + ")" + " Values (" + vals + ")";
}

bool TFactorySQL::Insert(TBaseData& pBaseData, TDBConnection* pConn)
{
    setKeyValue(pBaseData, GetID(getTableName(pBaseData), getKeyFieldName(pBaseData), pConn));
    return RunCommand(pConn, GetInsertCommand(pBaseData, pConn)) > 0;
}

// ------------------------------------------------------------- field helpers

void TFactorySQL::SetFieldDouble(TField& PField, double Value)
{
    if (Value == 0) PField.Clear();
    else
        PField.SetAsFloat(Value);
}

void TFactorySQL::SetFieldInteger(TField& PField, int64_t Value)
{
    if (Value == 0) PField.Clear();
    else
        PField.SetAsLargeInt(Value);
}

void TFactorySQL::SetFieldString(TField& PField, const std::string& Value)
{
    if (Trim(Value).empty()) PField.Clear();
    else
        PField.SetAsString(Value);
}
