/*
 * Maps four record classes to tables and creates those tables, so that factory tests can save,
 * load and query real rows. Each ClassInfo describes its class to the persistence layer through a
 * builder chain, and CreateFactoryTables writes the matching columns in SQL by hand, so a renamed
 * or added column has to change in both places. Call CreateFactoryTables on a connection before
 * any record is saved there. Column and Scalar then read the stored rows with plain SQL, bypassing
 * the mapping, which lets a test tell what was written from what the factory loads back.
 */
#include "tests/persistence/uFactoryModels.h"

#include "persistence/uDBCommand.h"

#include "tests/support/core/uTestDatabases.h"

// The description is a function-local static: the first call builds it, C++ makes that
// initialization thread-safe, and later calls return the same object. The reference therefore
// stays valid for callers that keep its address.
const TModelClass& TFtCliente::ClassInfo()
{
    // The chain depends on order: Prop names the member, and the KeyField and Field calls after it
    // describe that member until the next Prop. The table name is in lower case here, while the
    // tests expect FT_CLIENTE back from getTableName and in the delete command.
    static const TModelClass info = TModelClassBuilder<TFtCliente>("TFtCliente")
                                        .Table("ft_cliente", "Cliente")
                                        .Prop("CLI_ID", &TFtCliente::CLI_ID)
                                        .KeyField()
                                        .Field("CLI_ID", "Código", ftInteger, true, 0, 0, "", true)
                                        .Prop("NOME", &TFtCliente::NOME)
                                        .Field("NOME", "Nome", ftString, true, 40, 0, "", true)
                                        .Prop("CIDADE", &TFtCliente::CIDADE)
                                        .Field("CIDADE", "Cidade", ftString, false, 30, 0, "", true)
                                        .Prop("ATIVO", &TFtCliente::ATIVO)
                                        .Field("ATIVO", "Ativo", ftBoolean, false, 0, 0, "", true)
                                        .Build();
    return info;
}

const TModelClass& TFtItem::ClassInfo()
{
    // No member holds PED_ID, although the table declares it NOT NULL. The value comes from the
    // order that owns the item, through the Itens relation: items saved under order 11 get PED_ID
    // 11.
    static const TModelClass info = TModelClassBuilder<TFtItem>("TFtItem")
                                        .Table("FT_ITEM", "Item")
                                        .Prop("ITEM_ID", &TFtItem::ITEM_ID)
                                        .KeyField()
                                        .Field("ITEM_ID", "Item", ftInteger, true, 0, 0, "", true)
                                        .Prop("DESCR", &TFtItem::DESCR)
                                        .Field("DESCR", "Descrição", ftString, false, 30, 0, "", true)
                                        .Prop("QTD", &TFtItem::QTD)
                                        .Field("QTD", "Quantidade", ftFloat, false, 0, 0, "", true)
                                        .Build();
    return info;
}

const TModelClass& TFtEntrega::ClassInfo()
{
    // As with the items, the linking column PED_ID is absent here and is supplied by the order's
    // Entrega relation.
    static const TModelClass info = TModelClassBuilder<TFtEntrega>("TFtEntrega")
                                        .Table("FT_ENTREGA", "Entrega")
                                        .Prop("ENT_ID", &TFtEntrega::ENT_ID)
                                        .KeyField()
                                        .Field("ENT_ID", "Entrega", ftInteger, true, 0, 0, "", true)
                                        .Prop("ENDERECO", &TFtEntrega::ENDERECO)
                                        .Field("ENDERECO", "Endereço", ftString, false, 60, 0, "", true)
                                        .Build();
    return info;
}

const TModelClass& TFtPedido::ClassInfo()
{
    // DATA and HORA are stored in columns DT and HR, so SQL must use the column names.
    // Null_IF_Zero applies to the field just before it: NUMERO 0 is stored as null, QUANT 0 stays
    // 0. Cliente has a Field because its key sits in this table's CLI_ID; Itens and Entrega have a
    // Relation because the link is PED_ID in the child table. DOBRO must stay ReadOnly, since the
    // database rejects writes to a computed column.
    static const TModelClass info = TModelClassBuilder<TFtPedido>("TFtPedido")
                                        .Table("FT_PEDIDO", "Pedido")
                                        .Prop("PED_ID", &TFtPedido::PED_ID)
                                        .KeyField()
                                        .Field("PED_ID", "Pedido", ftInteger, true, 0, 0, "", true)
                                        .Prop("NUMERO", &TFtPedido::NUMERO)
                                        .Field("NUMERO", "Número", ftInteger, false, 0, 0, "", true)
                                        .Null_IF_Zero()
                                        .Prop("QUANT", &TFtPedido::QUANT)
                                        .Field("QUANT", "Quantidade", ftInteger, false, 0, 0, "", true)
                                        .Prop("NOME", &TFtPedido::NOME)
                                        .Field("NOME", "Nome do cliente", ftString, false, 40, 0, "", true)
                                        .Null_IF_Zero()
                                        .Date("DATA", &TFtPedido::DATA)
                                        .Field("DT", "Data", ftDate, false, 0, 0, "", true)
                                        .Null_IF_Zero()
                                        .Time("HORA", &TFtPedido::HORA)
                                        .Field("HR", "Hora", ftTime, false, 0, 0, "", true)
                                        .Null_IF_Zero()
                                        .DateTime("EMISSAO", &TFtPedido::EMISSAO)
                                        .Field("EMISSAO", "Emissão", ftDateTime, false, 0, 0, "", true)
                                        .Null_IF_Zero()
                                        .Prop("TOTAL", &TFtPedido::TOTAL)
                                        .Field("TOTAL", "Total", ftFloat, false, 0, 0, "", true)
                                        .Prop("PAGO", &TFtPedido::PAGO)
                                        .Field("PAGO", "Pago", ftBoolean, false, 0, 0, "", true)
                                        .Prop("CRIADO_POR", &TFtPedido::CRIADO_POR)
                                        .Field("CRIADO_POR", "Criado por", ftString, false, 20, 0, "", true)
                                        .ReadOnly()
                                        .Prop("DOBRO", &TFtPedido::DOBRO)
                                        .Field("DOBRO", "Dobro", ftFloat, false, 0, 0, "", true)
                                        .ReadOnly()
                                        .Stream("OBS", &TFtPedido::OBS)
                                        .Field("OBS", "Observação", ftTypedBinary, false, 0, 0, "", true)
                                        .Object("Cliente", &TFtPedido::Cliente)
                                        .Field("CLI_ID", "Cliente", ftInteger, false, 0, 0, "", true)
                                        .List("Itens", &TFtPedido::Itens)
                                        .Relation(tr1N, "FT_ITEM", "PED_ID")
                                        .Object("Entrega", &TFtPedido::Entrega)
                                        .Relation(tr11, "FT_ENTREGA", "PED_ID")
                                        .Build();
    return info;
}

// Works once per database, because a plain CREATE TABLE fails when the table already exists.
void CreateFactoryTables(TDBConnection& conn)
{
    // Referenced tables come first: FT_CLIENTE before FT_PEDIDO, and FT_PEDIDO before its items
    // and delivery. The foreign keys have no cascade, so child rows must be deleted before their
    // order. The 'sistema' default applies only when an insert leaves CRIADO_POR out, and DOBRO
    // follows TOTAL: 12.5 gives 25.
    TTestDatabases::Exec(
        conn, "CREATE TABLE FT_CLIENTE (CLI_ID INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(40),"
              " CIDADE VARCHAR(30), ATIVO CHAR(1));"
              "CREATE TABLE FT_PEDIDO (PED_ID INTEGER NOT NULL PRIMARY KEY, NUMERO INTEGER, QUANT INTEGER,"
              " NOME VARCHAR(40), DT DATE, HR TIME, EMISSAO TIMESTAMP, TOTAL DOUBLE PRECISION, PAGO CHAR(1),"
              " CRIADO_POR VARCHAR(20) DEFAULT 'sistema', DOBRO COMPUTED BY (TOTAL * 2), OBS BLOB SUB_TYPE 0,"
              " CLI_ID INTEGER REFERENCES FT_CLIENTE);"
              "CREATE TABLE FT_ITEM (ITEM_ID INTEGER NOT NULL PRIMARY KEY,"
              " PED_ID INTEGER NOT NULL REFERENCES FT_PEDIDO, DESCR VARCHAR(30), QTD DOUBLE PRECISION,"
              " CHECK (QTD >= 0));"
              "CREATE TABLE FT_ENTREGA (ENT_ID INTEGER NOT NULL PRIMARY KEY,"
              " PED_ID INTEGER NOT NULL REFERENCES FT_PEDIDO, ENDERECO VARCHAR(60));");
}

// Keeps the order in which the query returns rows, so a caller comparing a whole list needs an
// ORDER BY. No rows give an empty vector, while a row holding null still adds an entry.
std::vector<std::string> Column(TDBConnection& conn, const std::string& sql)
{
    ICommandPtr cmd = conn.CreateCommand();
    cmd->SetCommandText(sql);
    std::vector<std::string> out;
    for (const auto& row : cmd->ExecuteReader().Rows) out.push_back(row[0].IsNull() ? "<null>" : row[0].AsString());
    return out;
}

// Separates a missing row from a null value: an order without a customer gives "<null>" for
// CLI_ID, an empty table gives "<no row>".
std::string Scalar(TDBConnection& conn, const std::string& sql)
{
    // Every row is fetched and only the first is kept, so extra rows go unnoticed. The empty check
    // must come before c[0], which is undefined on an empty vector.
    auto c = Column(conn, sql);
    return c.empty() ? "<no row>" : c[0];
}
