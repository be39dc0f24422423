// The routines of uFuncoesUteis that need the database layer: copies between
// mapped records and in-memory datasets, the server's date and time, and
// Firebird generators.

#include "uFuncoesUteis.h"

#include "db/uClientDataSet.h"
#include "uBaseData.h"
#include "uDBCommand.h"
#include "uDBConnection.h"

// --------------------------------------------------- records and datasets

namespace {

// The record's value for a field, as PropertyToCDS writes it.
void WriteField(TField& field, const TModelProperty& p, const DBFieldInfo& info, const TBaseData& obj)
{
    if (info.FieldType() == ftBoolean) {
        field.SetAsString(p.GetValue(obj).AsBoolean() ? "S" : "N");
        return;
    }
    if (p.IsStream()) {
        field.SetAsBytes(p.GetValue(obj).AsString());
        return;
    }
    if (p.IsObject()) {
        // A related record goes in by its key.
        const TBaseData* related = p.GetObject(obj);
        const TModelProperty* key = related ? related->ClassType().KeyProperty() : nullptr;
        if (key) field.SetValue(key->GetValue(*related));
        else field.Clear();
        return;
    }
    if (p.IsList()) return;
    field.SetValue(p.GetValue(obj));
}

// Null_IF_Zero: a zero number, an empty text or an empty date goes as null.
// A time of day is left alone, since midnight is a real time.
bool IsZeroForNull(const TField& field)
{
    const TFieldType t = field.DataType();
    if (field.IsNull()) return false;
    if (IsTextFieldType(t)) return field.AsString().empty();
    if (IsIntegerFieldType(t)) return field.AsLargeInt() == 0;
    if (IsFloatFieldType(t)) return field.AsFloat() == 0;
    if (t == ftDate || t == ftDateTime || t == ftTimeStamp) return field.AsDateTime() == 0;
    return false;
}

}  // namespace

void PropertyToCDS(TClientDataSet& pCDS, TBaseData& pObj)
{
    if (pCDS.State() != dsEdit && pCDS.State() != dsInsert)
        throw Exception("Para usar a função PropertyToCDS o ClientDataSet de estar com state em Insert ou Edit");
    for (const TModelProperty& p : pObj.ClassType().Properties()) {
        const DBFieldInfo* info = p.FieldInfo();
        if (!info) continue;
        TField* field = pCDS.FindField(info->Name());
        if (!field || p.IsReadOnly()) continue;
        try {
            WriteField(*field, p, *info, pObj);
            if (p.IsNullIfZero() && IsZeroForNull(*field)) field->Clear();
        } catch (const std::exception& e) {
            throw Exception("Erro no campo " + field->FieldName() + "\r" + e.what());
        }
    }
}

void CDSToProperty(TClientDataSet& pCDS, TBaseData& pObj)
{
    for (const TModelProperty& p : pObj.ClassType().Properties()) {
        const DBFieldInfo* info = p.FieldInfo();
        if (!info || !p.IsWritable() || p.IsObject() || p.IsList()) continue;
        TField* field = pCDS.FindField(info->Name());
        if (!field) continue;
        switch (info->FieldType()) {
        case ftString:
        case ftFixedChar:
        case ftWideString:
        case ftMemo:
        case ftWideMemo:
            p.SetValue(pObj, Variant(field->AsString()));
            break;
        case ftInteger:
            p.SetValue(pObj, Variant(field->AsInteger()));
            break;
        case ftBoolean:
            p.SetValue(pObj, Variant(field->AsString() == "S"));
            break;
        case ftFloat:
        case ftFMTBcd:
            p.SetValue(pObj, Variant(field->AsFloat()));
            break;
        case ftDate:
        case ftTime:
        case ftDateTime:
        case ftTimeStamp:
            p.SetValue(pObj, Variant::FromDateTime(field->AsDateTime()));
            break;
        case ftLargeint:
            p.SetValue(pObj, Variant(field->AsLargeInt()));
            break;
        case ftTypedBinary:
            p.SetValue(pObj, Variant(field->AsBytes()));
            break;
        default:
            break;
        }
    }
}

// ------------------------------------------------------------ TFuncoesUteis

namespace {

Variant SingleValue(TDBConnection* conn, const std::string& sql)
{
    if (!conn) throw Exception("Conexão com o banco de dados não informada");
    ICommandPtr cmd = conn->CreateCommand();
    cmd->SetCommandText(sql);
    OleVariant packet = cmd->ExecuteReader();
    if (packet.Rows.empty() || packet.Rows[0].empty())
        throw EDatabaseError("A consulta não retornou valor: " + sql);
    return packet.Rows[0][0];
}

// Letters, digits, '_' and '$', starting with a letter: the generator name
// goes into the statement's text, so nothing else may come with it.
bool IsAsciiLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsPlainIdentifier(const std::string& s)
{
    if (s.empty() || !IsAsciiLetter(s[0])) return false;
    for (char c : s)
        if (!IsAsciiLetter(c) && !(c >= '0' && c <= '9') && c != '_' && c != '$') return false;
    return true;
}

}  // namespace

TDateTime TFuncoesUteis::getDataHoraServidor()
{
    return SingleValue(FConexao, "SELECT CURRENT_TIMESTAMP AS DATAHORA FROM rdb$database").AsDateTime();
}

TDateTime TFuncoesUteis::getDataServidor()
{
    return SingleValue(FConexao, "SELECT CURRENT_DATE AS DATA FROM rdb$database").AsDateTime();
}

TDateTime TFuncoesUteis::getHoraServidor()
{
    return SingleValue(FConexao, "SELECT CURRENT_TIME AS HORA FROM rdb$database").AsDateTime();
}

int64_t TFuncoesUteis::RetornaGenerator(const std::string& vGen)
{
    if (!IsPlainIdentifier(vGen)) throw Exception("Nome de generator inválido: " + vGen);
    return SingleValue(FConexao, "SELECT GEN_ID(" + vGen + ", 1) AS VLR FROM RDB$DATABASE").AsInt64();
}
