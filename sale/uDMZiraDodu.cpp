/*
 * Reads and writes back-office rows through one query, provider and client dataset chain bound to
 * the connection given at construction. Writing follows one pattern: open the statement that
 * selects the row, append when it finds nothing or edit the row it found, copy the mapped
 * properties in, post, and apply the change to the database. Since every operation shares the same
 * client dataset, each one closes what the previous one left open, and results must be used before
 * the next call.
 */
#include "sale/uDMZiraDodu.h"

#include "platform/uSysUtils.h"

#include "persistence/uFactorySQL.h"

#include "shell/uFuncoesUteis.h"

TDMZiraDodu::TDMZiraDodu(TDBConnection* AConn) : TDataModule(nullptr), FConn(AConn)
{
    sqlZiraDodu = new TSQLDataSet(this);
    sqlZiraDodu->SetName("sqlZiraDodu");
    dspZiraDodu = new TDataSetProvider(this);
    dspZiraDodu->SetName("dspZiraDodu");
    dspZiraDodu->SetDataSet(sqlZiraDodu);
    // Lets the statement set on the client dataset pass through the provider to the query; the
    // texts set by Abrir and GravarRegistro depend on it.
    dspZiraDodu->SetOptions(poAllowCommandText);
    cdsZiraDodu = new TClientDataSet(this);
    cdsZiraDodu->SetName("cdsZiraDodu");
    cdsZiraDodu->SetProvider(dspZiraDodu);
}

TDMZiraDodu::~TDMZiraDodu() = default;

void TDMZiraDodu::sqlZiraDoduBeforeOpen()
{
    // Checked at opening, so a module built with a null connection fails here and not in the
    // constructor.
    if (!FConn) throw Exception("Conexão não informada");
    sqlZiraDodu->SetSQLConnection(FConn->getConnection());
}

void TDMZiraDodu::dspZiraDoduUpdateError(const std::exception& E) { throw Exception(E.what()); }

// Reopens with the statement and parameters already set on the client dataset, which is why
// GravarRegistro calls this form after binding its keys.
void TDMZiraDodu::Abrir()
{
    if (cdsZiraDodu->Active()) cdsZiraDodu->Close();
    sqlZiraDoduBeforeOpen();
    cdsZiraDodu->Open();
}

void TDMZiraDodu::Abrir(const std::string& pSQL)
{
    if (cdsZiraDodu->Active()) cdsZiraDodu->Close();
    cdsZiraDodu->SetCommandText(pSQL);
    Abrir();
}

int TDMZiraDodu::ApplyUpdates()
{
    try {
        // Zero tolerated errors: the first row that is refused stops the update.
        return cdsZiraDodu->ApplyUpdates(0);
    } catch (const std::exception& e) {
        // This call always throws, so the function has no path that ends without a return value.
        dspZiraDoduUpdateError(e);
    }
}

namespace {

const TModelProperty& PropertyOfColumn(const TBaseData& pObj, const std::string& pColumn)
{
    for (const TModelProperty& p : pObj.ClassType().Properties()) {
        const DBFieldInfo* info = p.FieldInfo();
        // The comparison ignores case, so key columns may be given in any casing; the statement
        // then uses the mapping's spelling.
        if (info && SameText(info->Name(), pColumn)) return p;
    }
    throw Exception("Campo " + pColumn + " não mapeado na classe " + pObj.ClassName());
}

void SetKeyParam(TParam& pParam, const TModelProperty& pProp, const TBaseData& pObj)
{
    Variant v = pProp.GetValue(pObj);
    // The parameter takes the type declared in the mapping, so the comparison runs on a number or
    // date instead of text; types not listed are bound as strings.
    switch (pProp.FieldInfo()->FieldType()) {
    case ftInteger:
    case ftSmallint: pParam.SetAsInteger(v.AsInteger()); break;
    case ftLargeint: pParam.SetAsLargeInt(v.AsInt64()); break;
    case ftFloat:
    case ftFMTBcd: pParam.SetAsFloat(v.AsDouble()); break;
    case ftDate: pParam.SetAsDate(v.AsDateTime()); break;
    case ftDateTime:
    case ftTimeStamp: pParam.SetAsDateTime(v.AsDateTime()); break;
    default: pParam.SetAsString(v.AsString()); break;
    }
}

}  // namespace

void TDMZiraDodu::GravarRegistro(TBaseData& pObj, const std::vector<std::string>& pCamposChave)
{
    if (pCamposChave.empty()) throw Exception("Informe os campos chave de " + pObj.ClassName());
    // Table and column names come from the mapping; the values are bound.
    std::string sql = "select * from " + TFactorySQL::getTableName(pObj) + " where ";
    // Keys A and B produce "where A = :A and B = :B". An unmapped key raises inside this loop,
    // before the shared dataset is touched.
    std::vector<const TModelProperty*> props;
    for (size_t i = 0; i < pCamposChave.size(); ++i) {
        const TModelProperty& p = PropertyOfColumn(pObj, pCamposChave[i]);
        props.push_back(&p);
        if (i > 0) sql += " and ";
        sql += p.FieldInfo()->Name() + " = :" + p.FieldInfo()->Name();
    }
    if (cdsZiraDodu->Active()) cdsZiraDodu->Close();
    cdsZiraDodu->SetCommandText(sql);
    for (const TModelProperty* p : props)
        SetKeyParam(cdsZiraDodu->Params().ParamByName(p->FieldInfo()->Name()), *p, pObj);
    Abrir();
    // The keys should pick out a single row: with several matches only the first, where the cursor
    // stands after opening, is edited.
    if (cdsZiraDodu->IsEmpty()) cdsZiraDodu->Append();
    else
        cdsZiraDodu->Edit();
    PropertyToCDS(*cdsZiraDodu, pObj);
    cdsZiraDodu->Post();
    ApplyUpdates();
    cdsZiraDodu->Close();
}

void TDMZiraDodu::GravarLinha(const std::string& pSQL, TBaseData& pObj, const std::string& pTabela)
{
    // The statement comes complete from the caller, with no parameters bound here, and its result
    // decides between insert and edit.
    Abrir(pSQL);
    if (cdsZiraDodu->IsEmpty()) cdsZiraDodu->Append();
    else
        cdsZiraDodu->Edit();
    PropertyToCDS(*cdsZiraDodu, pObj);
    cdsZiraDodu->Post();
    try {
        // Applied directly instead of through ApplyUpdates, so that the error names the table
        // given by the caller.
        cdsZiraDodu->ApplyUpdates(0);
    } catch (const std::exception& e) {
        throw Exception(pTabela + ".ApplyUpdates(0) -> " + e.what());
    }
}
