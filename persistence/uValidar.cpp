// This source is compiled on its own, not in a batch of its library: its file-scope helpers share their names with
// those of persistence/uBaseData.cpp.
#include "persistence/uValidar.h"

#include "platform/uSysUtils.h"

#include "persistence/uDBCommand.h"
#include "persistence/uFactorySQL.h"

// Display and the properties after it are given no Field call, in line with the members the header
// marks as not stored. The FieldType member is not mapped at all.
const TModelClass& TConfigFields::ClassInfo()
{
    // Built once, on the first call. Later calls get a reference to the same object, so callers
    // may keep it.
    static const TModelClass info = TModelClassBuilder<TConfigFields>("TConfigFields")
                                        .Table("CONFIG_FIELDS", "Configurações de campos")
                                        .Prop("ID", &TConfigFields::ID)
                                        .KeyField()
                                        .Field("CONFIG_COD", "Código", ftInteger, true, 0, 0, "", true)
                                        .Prop("Tabela", &TConfigFields::Tabela)
                                        .Field("TABELA", "Tabela", ftString, true, 120, 0, "", true)
                                        .Prop("Campo", &TConfigFields::Campo)
                                        .Field("CAMPO", "Campo", ftString, true, 120, 0, "", true)
                                        .Prop("Usuario", &TConfigFields::Usuario)
                                        .Field("USUARIO", "Usuário", ftString, true, 100, 0, "", true)
                                        .DateTime("Alteracao", &TConfigFields::Alteracao)
                                        .Field("ALTERACAO", "Alteração", ftDateTime, true, 0, 0, "", true)
                                        .Prop("Requerido", &TConfigFields::Requerido)
                                        .Field("OBRIGATORIO", "Obrigatório", ftBoolean, true, 0, 0, "", true)
                                        .Prop("ValorDefault", &TConfigFields::ValorDefault)
                                        .Field("VALOR_PADRAO", "Valor padrão", ftString, false, 250, 0, "", true)
                                        .Null_IF_Zero()
                                        .Prop("Display", &TConfigFields::Display)
                                        .Prop("Help", &TConfigFields::Help)
                                        .Prop("Tamanho", &TConfigFields::Tamanho)
                                        .Prop("Tipo", &TConfigFields::Tipo)
                                        .Prop("DisplayTabela", &TConfigFields::DisplayTabela)
                                        .Prop("RequeridoPeloSistema", &TConfigFields::RequeridoPeloSistema)
                                        .Prop("isPk", &TConfigFields::isPk)
                                        .Prop("Descricao", &TConfigFields::Descricao)
                                        .Build();
    return info;
}

// Several types share one text, so the result cannot be turned back into a type. Types outside the
// cases, such as ftTimeStamp and ftFMTBcd, give an empty text.
std::string DescricaoTipoCampo(TFieldType t)
{
    switch (t) {
    case ftString:
    case ftWideString: return "Texto";
    case ftSmallint:
    case ftInteger:
    case ftLargeint: return "Numérico inteiro";
    case ftBoolean: return "Verdadeiro (S) ou False (N)";
    case ftFloat:
    case ftCurrency:
    case ftBCD: return "Numérico real";
    case ftDate: return "Data";
    case ftTime: return "Hora";
    case ftDateTime: return "Data e hora";
    default: return "";
    }
}

// ------------------------------------------------------------------ TValidacao

TValidacao::TValidacao(TDBConnection* AConn, TClass AClass) : FConn(AConn)
{
    ICommandPtr cmd = FConn->CreateCommand();
    cmd->SetCommandText("Select CAMPO From CONFIG_FIELDS a where a.OBRIGATORIO = 'S' and a.TABELA = :TABELA");
    // CONFIG_FIELDS is searched by the table name mapped for the class, not by the class name.
    cmd->Params().ParamByName("TABELA").SetAsString(TFactorySQL::getTableName(AClass));
    CDSCamposObrigatorios.SetData(cmd->ExecuteReader());
    // Taken after SetData, because loading the packet builds new field objects. The reference
    // follows the cursor, so one lookup serves the whole loop.
    TField& campo = CDSCamposObrigatorios.FieldByName("CAMPO");
    // Next sets Eof when it is asked to pass the last row, so the last row is still read. With no
    // rows, Eof is already true and the list stays empty.
    for (CDSCamposObrigatorios.First(); !CDSCamposObrigatorios.Eof(); CDSCamposObrigatorios.Next())
        FCamposObrigatorios.push_back(campo.AsString());
}

namespace {

// The property's value as the required tests see it: trimmed text, numbers
// in decimal form (zero is "0"); Booleans, enumerations, dates and streams
// are never blank; a related record reads "0" when there is none.
std::string ValueText(const TModelProperty& prop, const TBaseData& obj)
{
    // The related record is tested for presence alone; its own contents are not looked at.
    if (prop.IsObject()) return prop.GetObject(obj) ? "1" : "0";
    if (prop.IsList() || prop.IsStream()) return "1";
    switch (prop.Kind()) {
    case tkString:
    // Text made up of spaces is trimmed to an empty text and so counts as blank.
    case tkChar: return Trim(prop.GetValue(obj).AsString());
    case tkInteger:
    // An integer gives at least one digit, so it is never empty; zero can fail only through the
    // "0" test in Validar.
    case tkInt64: return IntToStr(prop.GetValue(obj).AsInt64());
    case tkFloat: {
        const std::string type = prop.TypeName();
        // Dates and times share tkFloat with real numbers, so the type name tells them apart.
        // Without this test a date of 0 would read "0" and count as blank.
        if (SameText(type, "TDate") || SameText(type, "TTime") || SameText(type, "TDateTime")) return "1";
        return FloatToStr(prop.GetValue(obj).AsDouble());
    }
    default: return "1";
    }
}

}  // namespace

// Validar passes the column name in upper case, while the CAMPO values are compared as they were
// read, so they have to be in upper case to match.
bool TValidacao::ConfiguredAsRequired(const std::string& column) const
{
    for (const std::string& c : FCamposObrigatorios)
        if (c == column) return true;  // exact, case-sensitive
    return false;
}

void TValidacao::Validar(const TBaseData& ABaseData)
{
    // Messages from an earlier call, and those added by hand before this one, are dropped, so the
    // counts describe this record alone.
    FMenssagens.clear();
    for (const TModelProperty& prop : ABaseData.ClassType().Properties()) {
        const DBFieldInfo* fi = prop.FieldInfo();
        // A property without a column has no field information and cannot be required.
        if (!fi) continue;
        std::string value = ValueText(prop, ABaseData);
        bool empty = value.empty();
        // Empty text is blank for any column, and "0" is blank except in a string column, where it
        // is a real value. An integer 0 gives empty = false and blank = true; the string "0" gives
        // false for both.
        bool blank = empty || (value == "0" && fi->FieldType() != ftString);
        const std::string msg = "Campo " + fi->DisplayUser() + " em branco";
        if (fi->Required()) {
            // A column required by the mapping accepts zero unless the property is null-if-zero,
            // because such a zero would be written as null. The configured columns below are
            // stricter: zero is refused there even without null-if-zero. The mapping is tested
            // first, so a column required by both gives one message.
            if (prop.IsNullIfZero() ? blank : empty) AddErro(msg);
        } else if (blank && ConfiguredAsRequired(UpperCase(fi->Name()))) {
            AddErro(msg);
        }
    }
}

void TValidacao::AddAlerta(const std::string& Msg)
{
    FMenssagens.push_back(std::make_unique<TMenssagemValidacao>(Msg, tmAlerta));
}

void TValidacao::AddErro(const std::string& Msg)
{
    FMenssagens.push_back(std::make_unique<TMenssagemValidacao>(Msg, tmErro));
}

int TValidacao::CountAlertas() const
{
    int n = 0;
    // The comparison adds 1 or 0.
    for (const auto& m : FMenssagens) n += m->Tipo() == tmAlerta;
    return n;
}

int TValidacao::CountErros() const
{
    int n = 0;
    // getValido rests on this count, so alerts alone leave the record valid.
    for (const auto& m : FMenssagens) n += m->Tipo() == tmErro;
    return n;
}

std::string TValidacao::getAlertMensages() const
{
    std::string s;
    for (const auto& m : FMenssagens)
        if (m->Tipo() == tmAlerta) s += m->Text() + sLineBreak;
    return s;
}

std::string TValidacao::getErrorMensages() const
{
    std::string s;
    for (const auto& m : FMenssagens)
        if (m->Tipo() == tmErro) s += m->Text() + sLineBreak;
    return s;
}

// Alerts and errors come out mixed, in the order they were added, with nothing in the text to tell
// them apart.
std::string TValidacao::getAllMensages() const
{
    std::string s;
    for (const auto& m : FMenssagens) s += m->Text() + sLineBreak;
    return s;
}
