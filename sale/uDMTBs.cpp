/*
 * Keeps the back office's code tables in client datasets and answers product and wallet lookups
 * from them. The constructor pairs each dataset with its statement without touching the database;
 * DataModuleCreate then runs the statements, and Abrir binds each query to the connection at that
 * moment. Lookups position a shared dataset with Locate and copy its current row into a new model
 * object through the field mapping, so a lookup moves the cursor that direct users of the same
 * dataset see. Products are refreshed from the server on each lookup, while a wallet name goes to
 * the server only when the cache cannot give it.
 */
#include "sale/uDMTBs.h"

#include "platform/uSysUtils.h"

#include "persistence/uDBCommand.h"
#include "persistence/uDMConexao.h"
#include "persistence/uFactorySQL.h"

#include "sale/uModelCarteira.h"
#include "sale/uModelProduto.h"

TDMTBs* DMTBs = nullptr;

namespace {

// The back office's statements keep one select item per line.
std::string Linhas(const std::vector<std::string>& linhas)
{
    // Only the line break is added between items, so commas and keywords must already be in them:
    // {"Select A,", "from B"} gives "Select A,", a line break, then "from B".
    std::string s;
    for (size_t i = 0; i < linhas.size(); ++i) {
        if (i) s += "\r\n";
        s += linhas[i];
    }
    return s;
}

}  // namespace

// The text must end at the From clause, because GetProduto appends its own Where to re-read one
// product. Each column but the last carries its comma, so a new column goes before a.B8_FM_ID or
// takes over its place without one.
std::string TDMTBs::SqlCadPro()
{
    std::vector<std::string> l = {"select"};
    for (const char* c : {"a.PROCOD,", "a.PRONOME,", "a.ProRef,", "a.PROABREV,", "a.ProOri,", "a.ProUni,", "a.ProTri,"})
        l.push_back(c);
    // Yields a.ProTab1, up to a.ProTab12, each with its trailing comma.
    for (int i = 1; i <= 12; ++i) l.push_back("a.ProTab" + std::to_string(i) + ",");
    for (const char* c : {"a.ProCusto,",
                          "a.PROCLASS,",
                          "a.CST_PISCOFINS,",
                          "a.B8_CRETPISCOFINS,",
                          "a.CST_IPI,",
                          "a.B8_J3_COD_ORIGEM,",
                          "a.B8_I5_COD_CST_ICMS,",
                          "a.PROICMSDIF,",
                          "a.PROREDUZICMS,",
                          "a.B8_REDUCAO_BC_ICMS_ST,",
                          "a.B8_CEST,",
                          "a.TP_REG,",
                          "a.INATIVO,",
                          "a.BLOQVEN,",
                          "a.B8_CONAPELIDO,",
                          "a.B8_CONAPELIDO_PIS,",
                          "a.B8_CONAPELIDO_COFINS,",
                          "a.PROFAB,",
                          "a.PROGRU, a.PROCONTRESTOQUE, a.QTDE_EMB,",
                          "a.B8_FN_CST_IBS_CBS,",
                          "a.B8_FM_ID",
                          "From cadpro a"})
        l.push_back(c);
    return Linhas(l);
}

// The order of these calls is the order in which DataModuleCreate opens the caches, since
// NovoCache appends to FCaches.
TDMTBs::TDMTBs(TDBConnection* conn, TComponent* AOwner) : TDataModule(AOwner), FConn(conn)
{
    cdsTB005 = NovoCache(Linhas({"Select I5_COD_CST,", "I5_TRIBUTADO,", "I5_CST_CSOSN_PDV,", "I5_CST_ATIVO,",
                                 "I5_GRAVA_CEST_NFE,", "I5_CFOP_PDV", "from TB005"}));
    cdsTB003 = NovoCache("Select I3_COD_CST, I3_CST_ATIVO, I3_TIPO_CFOP, I3_TRIBUTADO from TB003");
    cdsNATOPE = NovoCache("select NATCOD, NATNOME, C4_CONAPELIDO, C4_CONAPELIDO_PIS, C4_CONAPELIDO_COFINS from NATOPE");
    cdsCadCon = NovoCache("select CONAPELIDO, CONNOME from CADCON");
    cdsCadPro = NovoCache(SqlCadPro());
    cdsTB001 = NovoCache("select * from TB001 Where E8_TABELA = 0 AND   E8_EX = ''");
    cdsCadUnd = NovoCache("select * from CADUND");
    cdsCadGru = NovoCache("select GRUCOD, GRUNOME, NOTVENDA from CADGRU");
    cdsCadFab = NovoCache("select FABCOD, FABNOME, BLOQVEN  from CADFAB");
    // Only wallets flagged 'S' are cached, which is why NomeCarteira needs a second road to the
    // table for the others.
    cdsCadCar = NovoCache(Linhas({"Select CARCOD,", "CARTIPO,", "CARDEBCRE,", "ACEITATROCO,", "TPVENDA,", "D6_S9_CMP,",
                                  "D6_T1_CODIGO,", "NRDIASCOMP,", "PERTXADM,", "D6_ACIONA_TEF,", "D6_QTD_MAX_PARCELA,",
                                  "D6_OBRIGA_NSU,", "D6_ESCOLHER_PARCELAS,", "D6_ZU_ID,", "D6_S9_CMP_NFE",
                                  "From CadCar", "Where D6_DISPONIVEL_PDVSIST = 'S'"}));
    cdsTB028 = NovoCache("SELECT * FROM TB028");
    cdsTB030 = NovoCache("select * from TB030");
}

TDMTBs::~TDMTBs()
{
    // A second module may be destroyed while another one is the global; the pointer is cleared
    // only when it refers to this instance, so it never dangles and never drops a live module.
    if (DMTBs == this) DMTBs = nullptr;
}

// Builds the chain query, provider, client dataset, all owned by this module, and records it in
// FCaches. Nothing is opened and no connection is needed yet; the statement is kept in Sql so that
// Abrir can set it again on every reload.
TClientDataSet* TDMTBs::NovoCache(const std::string& sql)
{
    TCache c;
    c.Query = new TSQLQuery(this);
    c.Provider = new TDataSetProvider(this);
    c.Provider->SetUpdateMode(upWhereKeyOnly);
    c.Provider->SetDataSet(c.Query);
    c.Cds = new TClientDataSet(this);
    c.Cds->SetProvider(c.Provider);
    c.Sql = sql;
    c.Cds->SetCommandText(sql);
    FCaches.push_back(c);
    return c.Cds;
}

// The connection given to the constructor wins; otherwise the connection module is asked on every
// call, so nothing is remembered between calls.
TDBConnection* TDMTBs::Conexao() const
{
    if (FConn) return FConn;
    if (!DMConexao) throw Exception("Conexão com o banco de dados da retaguarda não foi criada");
    return DMConexao->GetZIRADoduConnection();
}

void TDMTBs::Abrir(TCache& c)
{
    // Closing first makes the Open below fetch the rows again, which is how GetProduto reloads a
    // cache that is already open.
    c.Cds->Close();
    // Bound to the back-office connection just before opening, so a module
    // made before the connections still reaches the current one.
    c.Query->SetSQLConnection(Conexao()->getConnection());
    c.Query->SetCommandText(c.Sql);
    c.Cds->Open();
}

void TDMTBs::DataModuleCreate()
{
    for (TCache& c : FCaches) Abrir(c);
}

void TDMTBs::PreencheDoRegistro(const TClientDataSet& cds, TBaseData& obj)
{
    for (const TModelProperty& p : obj.ClassType().Properties()) {
        const DBFieldInfo* fi = p.FieldInfo();
        // Lists, nested objects, unmapped and read-only properties are skipped: a single row has
        // no plain value for them or they cannot be set.
        if (!fi || !p.IsWritable() || p.IsList() || p.IsObject()) continue;
        TField* f = cds.FindField(fi->Name());
        // A mapped column absent from the statement is treated like a null one, so a dataset that
        // selects only part of a table can still fill the object.
        if (!f || f->IsNull()) continue;
        p.SetValue(obj, f->Value());
    }
}

std::unique_ptr<TProduto> TDMTBs::GetProduto(int procod)
{
    auto naoLocalizado = [procod] {
        return Exception("Produto código interno [" + IntToStr(procod) + "] não localizado!");
    };
    // The pointer into FCaches stays valid because the vector grows only while the constructor
    // runs.
    TCache* cache = nullptr;
    for (TCache& c : FCaches)
        if (c.Cds == cdsCadPro) cache = &c;

    // Covers a product asked for before DataModuleCreate ran or after it stopped at an earlier
    // cache.
    if (!cdsCadPro->Active()) Abrir(*cache);
    if (cdsCadPro->Locate("PROCOD", Variant(procod))) {
        // The price or the flags may have changed in the back office since
        // start-up: re-read this one row into the cache before using it.
        ICommandPtr cmd = Conexao()->CreateCommand();
        cmd->SetCommandText(SqlCadPro() + "\r\nWhere a.PROCOD = :PROCOD");
        cmd->Params().ParamByName("PROCOD").SetAsInteger(procod);
        TDataPacket row = cmd->ExecuteReader();
        // When the server returns no row for the code, the cached copy is used as it stands.
        if (!row.Rows.empty()) {
            cdsCadPro->Edit();
            for (int i = 0; i < cdsCadPro->FieldCount(); ++i) {
                TField& f = cdsCadPro->Fields(i);
                // Columns are matched by name, not by position, so the order of the reader's
                // columns need not follow that of the cache.
                int col = row.ColumnIndex(f.FieldName());
                if (col >= 0) f.SetValue(row.Rows[0][size_t(col)]);
            }
            cdsCadPro->Post();
            // Post leaves the edit in the dataset's change log; merging makes the new values the
            // baseline, so the refresh does not linger as a pending update.
            cdsCadPro->MergeChangeLog();
        }
    } else {
        // Products added in the back office during the run are found after
        // reloading the whole cache.
        Abrir(*cache);
        if (!cdsCadPro->Locate("PROCOD", Variant(procod))) throw naoLocalizado();
    }
    auto produto = std::make_unique<TProduto>();
    // Both branches above leave the cursor on the wanted product, which this copy relies on.
    PreencheDoRegistro(*cdsCadPro, *produto);
    return produto;
}

namespace {
std::string NomeNoCadastro(int carcod, TDBConnection* conn)
{
    // A code of zero or less is not looked up at all and ends in the same error as a code without
    // a row.
    std::unique_ptr<TCarteira> carteira = carcod > 0 ? TFactorySQL::Load<TCarteira>(carcod, conn) : nullptr;
    if (!carteira) throw Exception("Carteira não cadastrada");
    return carteira->CARTIPO;
}
}  // namespace

std::string TDMTBs::NomeCarteira(int carcod)
{
    // A closed cache is passed over instead of opened, and the name then comes from the table
    // itself.
    if (cdsCadCar->Active() && cdsCadCar->Locate("CARCOD", Variant(carcod)))
        return cdsCadCar->FieldByName("CARTIPO").AsString();
    return NomeNoCadastro(carcod, Conexao());
}

std::string NomeCarteiraCadastrada(int carcod)
{
    // Without the module the cache step is skipped, so the connection module must exist by then.
    if (DMTBs) return DMTBs->NomeCarteira(carcod);
    if (!DMConexao) throw Exception("Conexão com o banco de dados da retaguarda não foi criada");
    return NomeNoCadastro(carcod, DMConexao->GetZIRADoduConnection());
}

std::unique_ptr<TCarteira> TDMTBs::GetCarteira(int carcod)
{
    auto carteira = std::make_unique<TCarteira>();
    // Callers cannot tell a missing code from the returned pointer, which is never null; they have
    // to look at the fields.
    if (cdsCadCar->Active() && cdsCadCar->Locate("CARCOD", Variant(carcod))) PreencheDoRegistro(*cdsCadCar, *carteira);
    return carteira;
}
