/*
 * Carries out the business operations on the records of one model class, given at construction:
 * saving, loading, copying, deleting, merging, and moving records to and from files. The property
 * descriptions of the class drive the work, and TFactorySQL does the reading and writing on the
 * one connection. Save validates before it writes and uses a transaction of its own or a savepoint
 * in the caller's. Database errors are mostly rolled back and thrown again as Exception with a
 * readable text. Two things live on between calls: the validator, which SetConfigfields rebuilds,
 * and the remembered FindPush answers, which a save refreshes.
 */
#include "persistence/uBLL.h"

#include "platform/uDialogs.h"
#include "platform/uFiles.h"
#include "platform/uSysUtils.h"

#include "persistence/uDBCommand.h"
#include "persistence/uFactorySQL.h"
#include "persistence/uJsonUtil.h"

#include <set>

namespace {

const char* const kCR = "\r";

std::string ErrorText(const std::exception& e)
{
    if (auto* x = dynamic_cast<const Exception*>(&e)) return x->Message();
    return e.what();
}

// A rollback that fails as well is swallowed, so the caller can still report the error that
// started it and not this second one.
void SafeRollback(TDBConnection* conn, int id)
{
    try {
        conn->Rollback(id);
    } catch (...) {
    }
}

[[noreturn]] void InvalidDefault(const std::string& display)
{
    throw Exception("Valor default dd campo " + display + " inválido");
}

// Sets a property from its default text by the column type. Answers false
// when the type is not one defaults are written for.
bool ApplyDefault(const TModelProperty& prop, const DBFieldInfo& fi, const std::string& valor, TBaseData& obj)
{
    // Empty text gives zero for integer and float but is refused for boolean, where only S and N
    // pass, in either case. Conversion errors are not caught here, so a malformed number or date
    // stops the caller.
    switch (fi.FieldType()) {
    case ftString: prop.SetValue(obj, Variant(valor)); return true;
    case ftInteger: prop.SetValue(obj, Variant(valor.empty() ? 0 : StrToInt(valor))); return true;
    case ftBoolean: {
        std::string v = UpperCase(valor);
        if (v != "S" && v != "N") InvalidDefault(fi.DisplayUser());
        prop.SetValue(obj, Variant(v == "S"));
        return true;
    }
    case ftFloat: prop.SetValue(obj, Variant(valor.empty() ? 0.0 : StrToFloat(valor))); return true;
    case ftDate: prop.SetValue(obj, Variant::FromDateTime(StrToDate(valor))); return true;
    default: return false;
    }
}

TDataPacket DefaultsOf(TDBConnection* conn, const std::string& table)
{
    // Callers read the answer by position: the column name at 0, its default at 1. Coalesce turns
    // null into empty text, so the one comparison leaves out both. The table is upper-cased
    // because ConfigFieldsOf files its rows under upper-case names.
    ICommandPtr cmd = conn->CreateCommand();
    cmd->SetCommandText(" Select a.CAMPO, a.VALOR_PADRAO From CONFIG_FIELDS a where Coalesce(a.VALOR_PADRAO, '') <> ''"
                        " and a.TABELA = :TABELA");
    cmd->Params().ParamByName("TABELA").SetAsString(UpperCase(table));
    return cmd->ExecuteReader();
}

// The summary packet of the imports.
TDataPacket ImportSummary()
{
    // ImportarDeCSV appends its rows by position, so a change of the column order here must be
    // made there as well.
    TDataPacket p;
    auto col = [](const char* name, TFieldType t, int size) {
        TColumnInfo c;
        c.Name = name;
        c.DataType = t;
        c.Size = size;
        return c;
    };
    p.Columns = {col("LINHA", ftInteger, 0), col("MENSAGEM", ftString, 500), col("SUCESSO", ftBoolean, 0),
                 col("ACAO", ftString, 20)};
    return p;
}

std::vector<std::string> FileLines(const std::string& path)
{
    // The UTF-8 signature goes first, or it would stick to the first header name and that column
    // would not be found. Lines end at LF, with a CR before it dropped. Blank lines inside are
    // kept, so indexes match the file, while a last piece counts only when it has text:
    // "a\r\nb\r\n" gives two lines.
    std::string bytes = ReadFileBytes(path);
    if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);
    std::vector<std::string> lines;
    std::string cur;
    for (char c : bytes) {
        if (c == '\n') {
            if (!cur.empty() && cur.back() == '\r') cur.pop_back();
            lines.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty() && cur.back() == '\r') cur.pop_back();
    if (!cur.empty()) lines.push_back(cur);
    return lines;
}

// Dates and times have the kind tkFloat like plain numbers, so only the declared type name tells
// them apart.
bool IsDateType(const TModelProperty& p, const char* name) { return SameText(p.TypeName(), name); }

}  // namespace

// --------------------------------------------------------------- life

TBaseBLL::TBaseBLL(TClass AClass, TDBConnection* AConn, const std::string& AUsuario)
    : FConn(AConn), FClass(AClass), FUsuario(AUsuario)
{
    // The connection is marked in use for the life of the object. When the validator cannot be
    // built, the destructor does not run, so the mark must be taken back in the catch.
    FConn->SetInUse(true);
    try {
        FValidacao = std::make_unique<TValidacao>(FConn, FClass);
    } catch (...) {
        FConn->SetInUse(false);
        throw;
    }
}

TBaseBLL::~TBaseBLL() { FConn->SetInUse(false); }

// --------------------------------------------------------------- save, load, delete

TValidacao& TBaseBLL::Validar(const TBaseData& ABaseData)
{
    // The answer is the object's own validator, not a copy: the next validation works on the same
    // one and SetConfigfields replaces it, so results are to be read at once.
    FValidacao->Validar(ABaseData);
    return *FValidacao;
}

bool TBaseBLL::Save(TBaseData* ABaseData)
{
    // A save can change what FindPush would answer, so the remembered answers are refreshed first.
    // ImportarDeCSV turns the flag off while it saves line by line.
    if (FAutoReflesh) RefleshFindPush();
    if (!ABaseData) throw Exception("objeto não instanciado!");
    TValidacao& v = Validar(*ABaseData);
    // Alerts are empty fields the operator may accept. With FSemPergunta set nobody is asked and
    // the alert becomes an exception; otherwise any answer but yes returns false with nothing
    // written. Validation errors are looked at after the question and stop the save even when the
    // operator said yes.
    if (v.CountAlertas() > 0) {
        if (FSemPergunta)
            throw Exception(std::string("Os campos abaixo estão vazios:") + kCR + kCR + v.getAlertMensages());
        std::string text = std::string("Os campos abaixo estão vazios:") + kCR + kCR + v.getAlertMensages() + kCR +
                           kCR + "Deseja continuar?";
        if (ShowMessageBox(text, "Atenção", mtWarning, mbYesNo, mbYes) != mrYes) return false;
    }
    if (!GetValidacao().getValido()) throw Exception(GetValidacao().getErrorMensages());

    // Inside the caller's open transaction the record is written there
    // (see the rule in uBLL.h), behind a savepoint so that a failure undoes
    // only this save.
    if (!FTransacaoPropria && FConn->TransactionCount() > 0) {
        // The outer transaction is neither committed nor rolled back here. After a failure it is
        // still open with the caller's earlier writes, and the caller decides what becomes of
        // them.
        TPontoDeSalvamento ponto(*FConn);
        try {
            bool result = TFactorySQL::Save(ABaseData, FConn, "", 0);
            ponto.Liberar();
            return result;
        } catch (const std::exception& e) {
            ponto.Desfazer();
            // Thrown on as it is, so that callers can still catch it by type; a new Exception
            // would keep only the text.
            if (dynamic_cast<const ETabelaDeControle*>(&e)) throw;
            throw Exception("erro ao salvar objeto [" + ABaseData->ClassName() + "] -> " + ErrorText(e));
        }
    }

    int id = FConn->StarTransaction();
    try {
        bool result = TFactorySQL::Save(ABaseData, FConn, "", 0);
        // The commit stands inside the try, so a commit that fails is rolled back and reported
        // like a failed write.
        FConn->Commit(id);
        return result;
    } catch (const std::exception& e) {
        SafeRollback(FConn, id);
        if (dynamic_cast<const ETabelaDeControle*>(&e)) throw;
        throw Exception("erro ao salvar objeto [" + ABaseData->ClassName() + "] -> " + ErrorText(e));
    }
}

void TBaseBLL::SaveObrigatorio(TBaseData* ABaseData)
{
    // With questions off, an empty field throws and is never offered to the operator, so a save
    // cannot be declined without the caller noticing. The former setting, not simply false, is put
    // back on both ways out, so a caller that had questions off keeps them off.
    const bool antes = FSemPergunta;
    FSemPergunta = true;
    try {
        Save(ABaseData);
    } catch (...) {
        FSemPergunta = antes;
        throw;
    }
    FSemPergunta = antes;
}

bool TBaseBLL::SaveNoTransaction(TBaseData* ABaseData)
{
    // Opens no transaction and no savepoint: the caller owns the transaction and must undo it when
    // this throws. Only validation errors count here; empty-field alerts are neither asked about
    // nor refused, and the FindPush answers are not refreshed.
    if (!ABaseData) throw Exception("objeto não instanciado!");
    TValidacao& v = Validar(*ABaseData);
    if (!v.getValido()) throw Exception(v.getErrorMensages());
    try {
        return TFactorySQL::Save(ABaseData, FConn, "", 0);
    } catch (const ETabelaDeControle&) {
        // Its message already says what to check.
        throw;
    } catch (const std::exception& e) {
        throw Exception("Erro código 2 -> " + ErrorText(e));
    }
}

std::unique_ptr<TBaseData> TBaseBLL::Load(int64_t AKeyID)
{
    // GetList calls this with its own transaction already open, so StarTransaction must bear
    // nesting, and each level ends with the id it was given. Callers take a null answer to mean
    // that there is no such record.
    int id = FConn->StarTransaction();
    try {
        std::unique_ptr<TBaseData> obj = TFactorySQL::Load(AKeyID, FConn, FClass);
        FConn->Commit(id);
        return obj;
    } catch (const std::exception& e) {
        SafeRollback(FConn, id);
        throw Exception(ErrorText(e));
    }
}

bool TBaseBLL::Delete(int64_t AKeyID)
{
    int id = FConn->StarTransaction();
    try {
        bool result = TFactorySQL::Delete(FClass, AKeyID, FConn);
        FConn->Commit(id);
        return result;
    } catch (const std::exception& e) {
        SafeRollback(FConn, id);
        std::string msg = ErrorText(e);
        // The refusal of a record still in use is recognised by the English text of the database
        // message, in any case; the operator gets a plain sentence for it. Any other error keeps
        // its own text.
        if (UpperCase(msg).find("VIOLATION OF FOREIGN KEY") != std::string::npos)
            throw Exception("Registro sendo Utilizado em outros Cadastros");
        throw Exception(msg);
    }
}

// Runs in whatever transaction the caller has and lets errors through unchanged, the foreign key
// one included.
bool TBaseBLL::DeleteNoTransaction(int64_t AKeyID) { return TFactorySQL::Delete(FClass, AKeyID, FConn); }

std::unique_ptr<TBaseData> TBaseBLL::Copy(int64_t AKeyID)
{
    // The copy is the loaded record with its keys set to 0, ready to be saved as a new one;
    // nothing is written here. Keys of 1:N items and of 1:1 objects are reset too, since those
    // belong to the record. Objects of an N:N relation keep theirs, as they are shared with other
    // records. Only direct relations are reached.
    std::unique_ptr<TBaseData> obj = Load(AKeyID);
    if (!obj) return nullptr;
    TFactorySQL::setKeyValue(*obj, 0);
    for (const TModelProperty& prop : obj->ClassType().Properties()) {
        const DBRelationInfo* ri = prop.RelationInfo();
        if (!ri) continue;
        if (Trim(ri->RelationFieldName()).empty())
            throw Exception(
                "Informe o valor para RelationFieldName para o Custom atributo DBRelationInfo da Propriedade " +
                prop.Name());
        if (ri->RelationType() == tr1N && prop.IsList()) {
            for (int i = 0; i < prop.ListCount(*obj); ++i)
                if (TBaseData* item = prop.ListItem(*obj, i)) TFactorySQL::setKeyValue(*item, 0);
        } else if (ri->RelationType() == tr11 && prop.IsObject()) {
            if (TBaseData* related = prop.GetObject(*obj)) TFactorySQL::setKeyValue(*related, 0);
        }
    }
    // With its own key now 0, the copy keeps the source's code here.
    obj->setIDCopia(int(AKeyID));
    return obj;
}

// --------------------------------------------------------------- defaults and configuration

void TBaseBLL::PreencheDefault(TBaseData& ABaseData)
{
    // Works in two rounds. Rows of the class's own table are matched to properties by column name;
    // then each 1:1 object that is present gets the defaults of its own table through
    // PreencheProperty. Properties without a configured default keep their value, and so do
    // columns of a type ApplyDefault does not handle.
    const TModelClass& cls = ABaseData.ClassType();
    TDataPacket rows = DefaultsOf(FConn, TFactorySQL::getTableName(&cls));
    for (const auto& row : rows.Rows) {
        std::string campo = UpperCase(row[0].AsString());
        std::string valor = row[1].AsString();
        for (const TModelProperty& prop : cls.Properties()) {
            const DBFieldInfo* fi = prop.FieldInfo();
            if (fi && UpperCase(fi->Name()) == campo) ApplyDefault(prop, *fi, valor, ABaseData);
        }
    }
    for (const TModelProperty& prop : cls.Properties()) {
        const DBRelationInfo* ri = prop.RelationInfo();
        if (!ri || ri->RelationType() != tr11 || !prop.IsObject()) continue;
        TBaseData* related = prop.GetObject(ABaseData);
        if (!related) continue;
        TDataPacket rel = DefaultsOf(FConn, TFactorySQL::getTableName(*related));
        for (const auto& row : rel.Rows) PreencheProperty(row[0].AsString(), row[1].AsString(), *related);
    }
}

void TBaseBLL::PreencheProperty(const std::string& propertyName, const std::string& valor, TBaseData& pObj)
{
    // Matches by property name, not by column name, and stops at the first match even if nothing
    // could be set. When ApplyDefault does not handle the property, a writable string property
    // still takes the text as it is.
    for (const TModelProperty& prop : pObj.ClassType().Properties()) {
        if (UpperCase(prop.Name()) != UpperCase(propertyName)) continue;
        const DBFieldInfo* fi = prop.FieldInfo();
        if (!(fi && ApplyDefault(prop, *fi, valor, pObj)) && prop.Kind() == tkString && prop.IsWritable())
            prop.SetValue(pObj, Variant(valor));
        return;
    }
}

std::unique_ptr<TConfigFields> TBaseBLL::getConfigFields(const std::string& propertyName)
{
    return ConfigFieldsOf(FClass, propertyName);
}

std::unique_ptr<TConfigFields> TBaseBLL::ConfigFieldsOf(TClass AClass, const std::string& column)
{
    // Looks through the 1:1 related classes first, calling itself for each, and then through this
    // class. The class's own column wins: a related answer is used only when the class lacks the
    // column or has no table. Among several related classes that know the column, the last one
    // wins.
    const TableName* tn = AClass->Table();
    std::string table = tn ? tn->Name() : "";
    std::string displayTable = tn ? tn->DisplayUser() : "";

    std::unique_ptr<TConfigFields> fromRelated;
    for (const TModelProperty& prop : AClass->Properties()) {
        const DBRelationInfo* ri = prop.RelationInfo();
        if (!ri || ri->RelationType() != tr11) continue;
        TClass r = ri->T() ? ri->T() : prop.ItemClass();
        // A class related to itself would make the search call itself without end, so it is passed
        // over.
        if (!r || r == AClass) continue;
        if (auto answer = ConfigFieldsOf(r, column)) fromRelated = std::move(answer);
    }

    const TModelProperty* found = nullptr;
    for (const TModelProperty& prop : AClass->Properties())
        if (prop.FieldInfo() && UpperCase(prop.FieldInfo()->Name()) == UpperCase(column)) {
            found = &prop;
            break;
        }
    if (!found || table.empty()) return fromRelated;
    const DBFieldInfo& fi = *found->FieldInfo();

    bool isPk = false;
    for (const TModelProperty& prop : AClass->Properties())
        if (prop.IsKeyField() && UpperCase(prop.Name()) == UpperCase(column)) isPk = true;

    // A stored configuration is found by table and upper-case column. When there is none, a new
    // one with just these two names is prepared; it is not saved here.
    std::unique_ptr<TConfigFields> cfg;
    {
        ICommandPtr cmd = FConn->CreateCommand();
        cmd->SetCommandText("Select CONFIG_COD from CONFIG_FIELDS WHERE TABELA = :TABELA AND CAMPO = :CAMPO");
        cmd->Params().ParamByName("TABELA").SetAsString(table);
        cmd->Params().ParamByName("CAMPO").SetAsString(UpperCase(fi.Name()));
        TDataPacket row = cmd->ExecuteReader();
        if (!row.Rows.empty()) cfg = TFactorySQL::Load<TConfigFields>(row.Rows[0][0].AsInt64(), FConn);
    }
    if (!cfg) {
        cfg = std::make_unique<TConfigFields>();
        cfg->Tabela = table;
        cfg->Campo = UpperCase(fi.Name());
    }
    // These values are set on stored and new configurations alike, since they come from the class,
    // the connection and the moment. ValorDefault is left alone, so a stored default survives.
    cfg->Display = fi.DisplayUser();
    cfg->Help = "";
    cfg->Tamanho = fi.Size();
    cfg->Tipo = DescricaoTipoCampo(fi.FieldType());
    cfg->FieldType = fi.FieldType();
    cfg->Usuario = FUsuario;
    cfg->RequeridoPeloSistema = fi.Required();
    // A TDateTime holds the day in its whole part and the time in its fraction, so the sum is one
    // moment: 45000 + 0.5 is noon of day 45000.
    cfg->Alteracao = FConn->getCurrentDate() + FConn->GetCurrentTime();
    cfg->DisplayTabela = displayTable;
    cfg->isPk = isPk;
    // Column descriptions are read from a Firebird system table, so the query runs only there;
    // with another database Descricao keeps what it had.
    if (FConn->GetParameter() && FConn->GetParameter()->GetTypeBase() == tbFirebird) {
        ICommandPtr cmd = FConn->CreateCommand();
        cmd->SetCommandText("SELECT Coalesce( RDB$DESCRIPTION, '') as descricao FROM RDB$RELATION_FIELDS a"
                            " where UPPER(a.rdb$FIELD_NAME) = UPPER(:CAMPO) and UPPER(a.rdb$relation_name) ="
                            " UPPER(:TABELA)");
        cmd->Params().ParamByName("CAMPO").SetAsString(fi.Name());
        cmd->Params().ParamByName("TABELA").SetAsString(table);
        TDataPacket d = cmd->ExecuteReader();
        cfg->Descricao = d.Rows.empty() ? "" : Trim(d.Rows[0][0].AsString());
    }
    return cfg;
}

void TBaseBLL::ValidaConfigFields(TConfigFields& pConfigField)
{
    // Tests with the same kinds of conversion ApplyDefault uses, so a bad default is refused when
    // it is configured and not when a record is filled. Empty text means no default and passes for
    // each type. A boolean is also rewritten in upper case, so "s" is kept as "S".
    const std::string& v = pConfigField.ValorDefault;
    if (v.empty()) return;
    bool ok = true;
    switch (pConfigField.FieldType) {
    case ftInteger: {
        int i;
        ok = TryStrToInt(v, i);
        break;
    }
    case ftBoolean: {
        std::string u = UpperCase(v);
        ok = u == "S" || u == "N";
        if (ok) pConfigField.ValorDefault = u;
        break;
    }
    case ftFloat: {
        double d;
        ok = TryStrToFloat(v, d);
        break;
    }
    case ftDate: {
        TDateTime d;
        ok = TryStrToDate(v, d);
        break;
    }
    default: break;
    }
    if (!ok) InvalidDefault(pConfigField.Display);
}

void TBaseBLL::SetConfigfields(TConfigFields& pConfigField)
{
    pConfigField.Alteracao = FConn->getCurrentDate() + FConn->GetCurrentTime();
    pConfigField.Usuario = FUsuario;
    ValidaConfigFields(pConfigField);
    TFactorySQL::Save(&pConfigField, FConn);
    // The validator is built anew so that it cannot go on with the configuration from before this
    // save. References to the old one, as Validar hands them out, end here.
    FValidacao.reset();
    FValidacao = std::make_unique<TValidacao>(FConn, FClass);
}

// --------------------------------------------------------------- FindPush

bool TBaseBLL::FindPush(const std::string& TableName, const std::vector<std::string>& Fields,
                        const std::vector<std::string>& Values)
{
    // Values[i] belongs to Fields[i]. The first character of an entry picks the condition and, for
    // the marked ones, the column name starts at the fourth: "%00NOME" asks whether NOME contains
    // the value, "/" whether it ends with it, "\" whether it begins with it. An entry without a
    // mark asks for equality.
    if (Fields.size() != Values.size()) throw Exception("Erro fatal, informe a Velmar - Code Error 1001");

    std::vector<std::string> columns;
    std::string conditions, ordering;
    for (size_t i = 0; i < Fields.size(); ++i) {
        const std::string& entry = Fields[i];
        const std::string param = ":P" + std::to_string(i);
        char first = entry.empty() ? '\0' : entry[0];
        std::string column, cond;
        if (first == '%' || first == '/' || first == '\\') {
            column = entry.size() > 3 ? entry.substr(3) : "";
            cond = column + " Like " + param;
        } else if (first == '@') {
            // The two digits after the mark give a length, and the stored column is treated as the
            // start of a range. With "@05CEP" and a stored "12", the bounds are "12000" and
            // "12999", so the value "12345" matches.
            int n = StrToInt(entry.substr(1, 2));
            column = entry.size() > 3 ? entry.substr(3) : "";
            cond = param + " BETWEEN Left(" + column + "||" + QuotedStr(StringOfChar('0', n)) + ", " + IntToStr(n) +
                   ") AND LEFT(" + column + "||" + QuotedStr(StringOfChar('9', n)) + ", " + IntToStr(n) + ")";
            if (!ordering.empty()) ordering += ", ";
            ordering += column + " DESC ";
        } else {
            column = entry;
            cond = column + " = " + param;
        }
        columns.push_back(column);
        conditions += " and " + cond;
    }

    // The entries keep their condition prefixes in the key: "%00NOME" and
    // "/00NOME" with the same value are different questions.
    std::string cacheKey = TableName + ".";
    // The key joins table, entries and bracketed values: table T with fields A and B and values 1
    // and 2 gives "T.A;B[1];[2]".
    for (size_t i = 0; i < Fields.size(); ++i) cacheKey += (i ? ";" : "") + Fields[i];
    for (size_t i = 0; i < Values.size(); ++i) cacheKey += (i ? ";" : "") + ("[" + Values[i] + "]");
    // Found and not found are both remembered, so a repeated question does not reach the database.
    // This is why Save calls RefleshFindPush.
    auto cached = FListFindPush.find(cacheKey);
    if (cached != FListFindPush.end()) return cached->second;

    std::string select;
    for (size_t i = 0; i < columns.size(); ++i) select += (i ? ", " : "") + columns[i];
    ICommandPtr cmd = FConn->CreateCommand();
    // Only existence is asked, so one row is enough. The 1=1 gives the conditions, which each
    // begin with "and", something to follow.
    cmd->SetCommandText("Select First 1 " + select + " From " + TableName + " where 1=1 " + conditions + " " +
                        (ordering.empty() ? "" : "Order By " + ordering));
    // The wildcards go into the bound value, not into the statement: with "%" the value ANA is
    // sent as %ANA%.
    for (size_t i = 0; i < Values.size(); ++i) {
        char first = Fields[i].empty() ? '\0' : Fields[i][0];
        std::string v = Values[i];
        if (first == '%') v = "%" + v + "%";
        else if (first == '/')
            v = "%" + v;
        else if (first == '\\')
            v = v + "%";
        cmd->Params().ParamByName("P" + std::to_string(i)).SetAsString(v);
    }
    bool found = !cmd->ExecuteReader().Rows.empty();
    FListFindPush[cacheKey] = found;
    return found;
}

// --------------------------------------------------------------- listings

OleVariant TBaseBLL::GetAll()
{
    int id = FConn->StarTransaction();
    try {
        OleVariant result = TFactorySQL::GetAll(FClass, FConn);
        FConn->Commit(id);
        return result;
    } catch (const std::exception& e) {
        // A failed listing is reported, not shown as an empty table.
        SafeRollback(FConn, id);
        throw Exception(ErrorText(e));
    }
}

TModelList<TBaseData> TBaseBLL::GetAllList()
{
    // The listing is read for its keys only; each object then comes from Load, at the price of one
    // load per record. A record that Load no longer finds is left out.
    TDataPacket all = GetAll();
    int keyCol = all.ColumnIndex(TFactorySQL::getKeyFieldName(FClass));
    if (keyCol < 0) throw Exception("Informe o parametro keyField na Classe");
    TModelList<TBaseData> list;
    for (const auto& row : all.Rows)
        if (auto obj = Load(row[size_t(keyCol)].AsInt64())) list.Add(std::move(obj));
    return list;
}

TModelList<TBaseData> TBaseBLL::GetList(const std::string& pCondition)
{
    TModelList<TBaseData> list;
    int id = FConn->StarTransaction();
    try {
        ICommandPtr cmd = FConn->CreateCommand();
        // The condition is put directly behind "Where 1=1", so it must be empty or go on from
        // there, as in " and CODIGO > 10". Only keys are selected; the objects come from Load.
        cmd->SetCommandText("Select " + TFactorySQL::getKeyFieldName(FClass) + " From " +
                            TFactorySQL::getTableName(FClass) + " Where 1=1 " + pCondition);
        TDataPacket rows = cmd->ExecuteReader();
        for (const auto& row : rows.Rows)
            if (auto obj = Load(row[0].AsInt64())) list.Add(std::move(obj));
        FConn->Commit(id);
        return list;
    } catch (const std::exception& e) {
        SafeRollback(FConn, id);
        throw Exception("TBaseBLL.GetList -> " + ErrorText(e));
    }
}

// --------------------------------------------------------------- merge

void TBaseBLL::CheckAbort()
{
    // Turns a cancel into an exception, so it takes the same way out as a failure: the merge rolls
    // back, the import stops at that line.
    if (FAbortarProcesso) throw Exception("Processo cancelado pelo usuário!");
}

void TBaseBLL::ElimiarRegistroDuplicado(const Variant& pID_QueFica, const Variant& pID_Deletar)
{
    // The dependencies are read from Firebird's system tables, so another database, or a
    // connection without parameters, is refused before anything is touched.
    if (!FConn->GetParameter() || FConn->GetParameter()->GetTypeBase() != tbFirebird)
        throw Exception("Metodo EliminarRegistrosDuplicados só está disponível para Firebird");
    // With equal codes the updates would change nothing and the delete would then remove the
    // record that is to stay.
    if (pID_QueFica == pID_Deletar) throw Exception("Os dois códigos devem ser diferentes");

    const std::string table = TFactorySQL::getTableName(FClass);
    const std::string key = TFactorySQL::getKeyFieldName(FClass);
    IProgress& progress = OperatorProgress();
    int position = 0;
    // Each message is also a point where the operator can cancel. It then throws, so once the
    // transaction is open it may be called only inside the try that rolls back.
    auto show = [&](const std::string& text) {
        if (!progress.Step(position, text)) FAbortarProcesso = true;
        CheckAbort();
    };

    // Foreign keys that point at the table's primary or unique keys, with
    // the table and index that carry each of them. The constraint names are
    // mapped to their indexes through RDB$RELATION_CONSTRAINTS, since the
    // engine names the indexes of unnamed constraints differently.
    struct TDependencia {
        std::string constraint, table, column;
    };
    std::vector<TDependencia> deps;
    {
        ICommandPtr cmd = FConn->CreateCommand();
        cmd->SetCommandText(
            "select rc.RDB$CONSTRAINT_NAME, rc.RDB$RELATION_NAME, rc.RDB$INDEX_NAME from RDB$REF_CONSTRAINTS r"
            " join RDB$RELATION_CONSTRAINTS rc on rc.RDB$CONSTRAINT_NAME = r.RDB$CONSTRAINT_NAME"
            " join RDB$RELATION_CONSTRAINTS uq on uq.RDB$CONSTRAINT_NAME = r.RDB$CONST_NAME_UQ"
            " where uq.RDB$RELATION_NAME = :TABELA");
        cmd->Params().ParamByName("TABELA").SetAsString(table);
        for (const auto& row : cmd->ExecuteReader().Rows) {
            TDependencia d;
            // Names in the system tables can come padded with blanks, so they are trimmed before
            // they go into statements.
            d.constraint = Trim(row[0].AsString());
            d.table = Trim(row[1].AsString());
            ICommandPtr seg = FConn->CreateCommand();
            seg->SetCommandText("SELECT RDB$FIELD_NAME FROM RDB$INDEX_SEGMENTS WHERE RDB$INDEX_NAME = :INDICE"
                                " ORDER BY RDB$FIELD_POSITION");
            seg->Params().ParamByName("INDICE").SetAsString(Trim(row[2].AsString()));
            TDataPacket s = seg->ExecuteReader();
            // A constraint whose index shows no column keeps an empty name here and is passed over
            // in the update loop.
            if (!s.Rows.empty()) d.column = Trim(s.Rows[0][0].AsString());
            deps.push_back(d);
        }
    }
    progress.Start(IntToStr(int64_t(deps.size())) + " dependências encontradas!", int(deps.size()));

    // The foreign keys would refuse the delete while rows still point at the record, so the
    // references are moved first. One transaction covers the updates and the delete, so a failure
    // or a cancel leaves both records and their references as they were.
    int id = FConn->StarTransaction();
    try {
        show(IntToStr(int64_t(deps.size())) + " dependências encontradas!");
        for (const TDependencia& d : deps) {
            if (!d.table.empty() && !d.column.empty()) {
                show("Atualizando registros da tabela " + d.table + " e do campo " + d.column);
                ICommandPtr up = FConn->CreateCommand();
                up->SetCommandText("Update " + d.table + " set " + d.column + " = :FICA Where " + d.column +
                                   " = :APAGAR");
                up->Params().ParamByName("FICA").SetValue(pID_QueFica);
                up->Params().ParamByName("APAGAR").SetValue(pID_Deletar);
                int rows = 0;
                // A moved row can collide with one the kept record already has, for instance when
                // a table allows one row per code and both records have theirs. This case is told
                // by the database's message text and names the table to revise; other errors go on
                // to the outer catch.
                try {
                    rows = up->ExecuteCommand();
                } catch (const std::exception& e) {
                    std::string msg = ErrorText(e);
                    if (UpperCase(msg).find(UpperCase("violation of PRIMARY or UNIQUE KEY constraint")) !=
                        std::string::npos)
                        throw Exception(std::string("Existem registros conflitantes entre os cadastro \"correto\"") +
                                        " e \"a serem apagados\"" + kCR + kCR + "Revise os registros da tabela <<" +
                                        d.table + ">>");
                    throw;
                }
                show("Atualizado com sucesso, (" + IntToStr(rows) + " registros afetados na tabela " + table + ")");
            }
            // Dependencies passed over are counted as well, so the position ends at the total
            // given to Start.
            ++position;
            show("Tabela " + d.table + " concluída");
        }
        show("Apagando registro de código " + pID_Deletar.AsString() + " da tabela " + table);
        ICommandPtr del = FConn->CreateCommand();
        del->SetCommandText("Delete From " + table + " Where " + key + " = :APAGAR");
        del->Params().ParamByName("APAGAR").SetValue(pID_Deletar);
        del->ExecuteCommand();
        show("Registro Apagado com sucesso!");
        show("Enviando alterações para o banco de dados (Commit!)");
        // The message just before this is the last point where a cancel has an effect; the answer
        // of the closing Step is not looked at.
        FConn->Commit(id);
    } catch (const std::exception& e) {
        SafeRollback(FConn, id);
        progress.Finish();
        throw Exception(ErrorText(e));
    }
    progress.Step(position, "Processo concluído com sucesso!");
    progress.Finish();
}

// --------------------------------------------------------------- export

void TBaseBLL::ExportarParaCSV(const std::string& FileName, const std::vector<int>& pListaIDs)
{
    // Only properties mapped to a column are exported. The header carries their property names,
    // which is what ImportarDeCSV looks up first.
    std::vector<const TModelProperty*> props;
    for (const TModelProperty& p : FClass->Properties())
        if (p.FieldInfo()) props.push_back(&p);

    std::string out;
    for (size_t i = 0; i < props.size(); ++i) out += (i ? ";" : "") + props[i]->Name();
    out += sLineBreak;

    IProgress& progress = OperatorProgress();
    progress.Start("", int(pListaIDs.size()));
    int position = 0;
    for (int code : pListaIDs) {
        std::unique_ptr<TBaseData> obj;
        try {
            obj = Load(code);
        } catch (const std::exception& e) {
            progress.Finish();
            throw Exception("Erro ao tentar carregar dados do item de código " + IntToStr(code) + kCR + ErrorText(e));
        }
        // A code without a record leaves no line in the file and does not move the progress.
        if (!obj) continue;
        std::string line;
        for (size_t i = 0; i < props.size(); ++i) {
            const TModelProperty& p = *props[i];
            std::string v;
            if (p.IsBoolean()) v = p.GetValue(*obj).AsBoolean() ? "-1" : "0";
            else if (p.Kind() == tkString || p.Kind() == tkChar)
                v = Trim(p.GetValue(*obj).AsString());
            else if (p.Kind() == tkInteger || p.Kind() == tkInt64)
                v = IntToStr(p.GetValue(*obj).AsInt64());
            else if (p.Kind() == tkFloat) {
                double d = p.GetValue(*obj).AsDouble();
                if (IsDateType(p, "TDate")) v = FormatDateTime("dd/mm/yyyy", d);
                else if (IsDateType(p, "TTime"))
                    v = FormatDateTime("hh:nn:ss", d);
                else if (IsDateType(p, "TDateTime"))
                    v = FormatDateTime("dd/mm/yyyy hh:nn:ss", d);
                else
                    v = FloatToStr(d);
            }
            line += (i ? ";" : "") + v;
        }
        // A line break inside a value would split the record, so LF and CR are replaced by single
        // signs which the import turns back: "a\r\nb" is written as "a¨®b". This must come before
        // the line's own break is added.
        line = StringReplace(line, "\n", "®");
        line = StringReplace(line, "\r", "¨");
        out += line + sLineBreak;
        progress.Step(++position, "");
    }
    // The text is gathered in memory and written at the end, so when a load fails nothing is
    // written.
    WriteFileBytes(FileName, out);
    progress.Finish();
}

void TBaseBLL::ExportarParaJSON(const std::string& FileName, const std::vector<int>& pListaIDs)
{
    // All objects are loaded before the file is written, so a failing load stops the export before
    // any output. Codes without a record are left out.
    TModelList<TBaseData> list;
    for (int code : pListaIDs) {
        try {
            if (auto obj = Load(code)) list.Add(std::move(obj));
        } catch (const std::exception& e) {
            throw Exception("Erro ao tentar carregar dados do item de código " + IntToStr(code) + kCR + ErrorText(e));
        }
    }
    WriteFileBytes(FileName, TJsonUtil::ListToJSONArray(list).dump());
}

// --------------------------------------------------------------- import

OleVariant TBaseBLL::ImportarDeCSV(const std::string& FileName, const std::string& UniqueColum)
{
    if (!FileExists(FileName)) throw Exception("Arquivo " + FileName + " não encontrado!");
    // Keeps Save from refreshing the FindPush answers for each line. The destructor turns the
    // refresh on again on each way out, exceptions included.
    struct TAutoRefleshOff {
        bool& flag;
        explicit TAutoRefleshOff(bool& f) : flag(f) { flag = false; }
        ~TAutoRefleshOff() { flag = true; }
    } autoRefleshOff(FAutoReflesh);

    const std::string table = TFactorySQL::getTableName(FClass);
    const TModelProperty& keyProp = TFactorySQL::getPropertyKey(FClass);
    std::vector<std::string> lines = FileLines(FileName);
    if (lines.empty()) throw Exception("Erro na estrutura do arquivo " + FileName + kCR + kCR);

    // Header: every name must be a mapped property; only then does it reach
    // a statement.
    std::vector<const TModelProperty*> columns;
    std::string problems;
    for (const std::string& raw : SplitString(StringReplace(lines[0], "'", ""), ';')) {
        std::string name = UpperCase(Trim(raw));
        const TModelProperty* p = FClass->FindProperty(name);
        if (!p || !p->FieldInfo()) {
            problems += "A Coluna " + name + " do arquivo CSV não localizada na tabela " + table + sLineBreak;
            p = nullptr;
        }
        // An unknown name still takes its place as a null, so the positions stay in step with the
        // file. Problems are collected and reported together, not one at a time.
        columns.push_back(p);
    }
    const TModelProperty* unique = nullptr;
    if (!UniqueColum.empty()) {
        // The name may be that of a property or of a column, tried in this order. When neither
        // leads to a mapped column, the import goes on as if none had been given and needs the key
        // column.
        unique = FClass->FindProperty(UniqueColum);
        if (!unique || !unique->FieldInfo()) unique = FClass->FindPropertyByColumn(UniqueColum);
        if (unique && !unique->FieldInfo()) unique = nullptr;
    }
    bool hasKey = false;
    for (const TModelProperty* p : columns)
        if (p && (p == &keyProp || (unique && p == unique))) hasKey = true;
    if (!hasKey) problems += std::string("Coluna Chave não informada no arquivo") + sLineBreak;
    if (!problems.empty()) throw Exception("Erro na estrutura do arquivo " + FileName + kCR + kCR + problems);

    TDataPacket summary = ImportSummary();
    IProgress& progress = OperatorProgress();
    progress.Start("", int(lines.size()) - 1);
    try {
        for (size_t ln = 1; ln < lines.size(); ++ln) {
            // Checked before each line, so a cancel never interrupts a record half way.
            if (!progress.Step(int(ln), "")) FAbortarProcesso = true;
            CheckAbort();
            std::string line = lines[ln];
            if (Trim(line).empty()) continue;
            line = StringReplace(line, "'", "");
            // One pass cannot fill neighbouring gaps, since they share a separator. With N for the
            // mark, "a;;;b" becomes "a;N;;b" in the first pass and "a;N;N;b" in the second; after
            // that there is nothing left to replace.
            for (int pass = 0; pass < 10; ++pass) line = StringReplace(line, ";;", ";<NULL>;");
            if (!line.empty() && line.back() == ';') line.pop_back();
            std::vector<std::string> values = SplitString(line, ';');
            auto valueOf = [&](size_t i) {
                // A line shorter than the header reads as empty in the missing columns. The mark
                // for an empty field and the export's two line-break signs are turned back here.
                std::string v = i < values.size() ? values[i] : "";
                if (v == "<NULL>") v.clear();
                v = StringReplace(v, "®", "\n");
                return StringReplace(v, "¨", "\r");
            };

            std::unique_ptr<TBaseData> obj;
            for (size_t i = 0; i < columns.size(); ++i) {
                const TModelProperty* p = columns[i];
                if (unique) {
                    if (p != unique) continue;
                    // The record is sought by the value of the unique column and its key is taken
                    // from the database, so the file needs no key column.
                    ICommandPtr cmd = FConn->CreateCommand();
                    cmd->SetCommandText("Select " + keyProp.FieldInfo()->Name() + " From " + table + " Where " +
                                        unique->FieldInfo()->Name() + " = :VALOR");
                    cmd->Params().ParamByName("VALOR").SetAsString(valueOf(i));
                    TDataPacket found = cmd->ExecuteReader();
                    if (!found.Rows.empty()) obj = Load(found.Rows[0][0].AsInt64());
                } else if (p == &keyProp) {
                    // Text that is not a number counts as 0 and, like zero and negative codes, is
                    // not looked up, so the line becomes a new record.
                    int64_t k = StrToInt64Def(Trim(valueOf(i)), 0);
                    if (k > 0) obj = Load(k);
                }
                break;
            }
            std::string acao = "Alterado";
            if (!obj) {
                obj = TFactorySQL::CreateObj(FClass);
                // Also reached when the code given in the file has no record. Defaults go in
                // before the values of the line, so a column present in the file overrides its
                // default even when its field is empty.
                PreencheDefault(*obj);
                acao = "Inserido";
            }

            for (size_t i = 0; i < columns.size(); ++i) {
                const TModelProperty* p = columns[i];
                // Null stands for a column that was not recognised; read-only properties and
                // relations cannot be filled from one text. What passes has a FieldInfo, as the
                // header check made sure.
                if (!p || !p->IsWritable() || p->IsObject() || p->IsList()) continue;
                const DBFieldInfo& fi = *p->FieldInfo();
                std::string v = valueOf(i);
                switch (fi.FieldType()) {
                case ftString:
                case ftFixedChar:
                case ftWideString:
                    // A size of 0 means no limit. A text that is too long ends the whole import,
                    // not just its line.
                    if (fi.Size() > 0 && Length(v) > fi.Size())
                        throw Exception("Erro na propriedade " + fi.DisplayUser() + kCR + "Tamanho maximo de " +
                                        IntToStr(fi.Size()) + " caracteres.");
                    p->SetValue(*obj, Variant(v));
                    break;
                case ftMemo:
                case ftWideMemo: p->SetValue(*obj, Variant(v)); break;
                case ftSmallint:
                case ftInteger:
                case ftLargeint: {
                    int64_t n = Trim(v).empty() ? 0 : StrToInt64(Trim(v));
                    if (p->Kind() == tkInteger) p->SetValue(*obj, Variant(int(n)));
                    else
                        p->SetValue(*obj, Variant(n));
                    break;
                }
                case ftBoolean: {
                    // "-1"/"0" as the export writes them, "S"/"N" as people do.
                    std::string u = UpperCase(Trim(v));
                    // Anything but S and -1 is false, empty text included, whereas ApplyDefault
                    // refuses it.
                    p->SetValue(*obj, Variant(u == "S" || u == "-1"));
                    break;
                }
                case ftFloat:
                case ftCurrency:
                case ftBCD:
                case ftFMTBcd: p->SetValue(*obj, Variant(Trim(v).empty() ? 0.0 : StrToFloat(Trim(v)))); break;
                case ftDate:
                case ftDateTime:
                case ftTimeStamp:
                    // An empty field becomes the date value 0, not a null.
                    p->SetValue(*obj, Variant::FromDateTime(Trim(v).empty() ? 0.0 : StrToDateTime(Trim(v))));
                    break;
                case ftTime:
                    p->SetValue(*obj, Variant::FromDateTime(Trim(v).empty() ? 0.0 : StrToTime(Trim(v))));
                    break;
                default: break;
                }
            }

            // A record the operator chose not to save is not reported as imported.
            bool saved = Save(obj.get());
            summary.Rows.push_back({Variant(int(ln)),
                                    Variant(saved ? "Importado com sucesso! " : "Registro não gravado"), Variant(saved),
                                    Variant(acao)});
        }
    } catch (...) {
        // The first failing line ends the import and the rows gathered so far are lost with it.
        // Records saved before that line are not undone here.
        progress.Finish();
        throw;
    }
    progress.Finish();
    return summary;
}

OleVariant TBaseBLL::ImportDeJSON(const std::string& FileName)
{
    if (!FileExists(FileName)) throw Exception("Arquivo " + FileName + " não encontrado!");
    TJSONObject doc = TJsonUtil::StringToJson(ReadFileBytes(FileName));
    // The test for empty must come before begin(), which may not be dereferenced on an empty
    // object.
    if (!doc.is_object() || doc.empty() || !doc.begin()->is_array())
        throw Exception("Erro na estrutura do arquivo " + FileName);
    return ImportSummary();
}

void TBaseBLL::GravaArquivo(const std::string& path, const std::string& txt)
{
    // Adds the text as one more line, so repeated calls make the file grow.
    AppendFileBytes(path, txt + sLineBreak);
}
