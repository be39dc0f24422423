/*
 * Builds the descriptors that tie the members of the sample records to tables and columns. In each
 * chain a property is named first, then its column, and the qualifiers follow the property they
 * belong to, so the order of calls matters. The order's descriptor ties in the item and customer
 * records, and two further records extend the order. Each descriptor is a local static: it is
 * built on the first call and the same object is returned from then on, whatever order the source
 * files are initialised in.
 */
#include "tests/persistence/uBaseDataSample.h"

const TModelClass& TClienteAmostra::ClassInfo()
{
    static const TModelClass info = TModelClassBuilder<TClienteAmostra>("TClienteAmostra")
                                        .Table("cliente", "Cliente")
                                        .Prop("CODCLIE", &TClienteAmostra::CODCLIE)
                                        .KeyField()
                                        .Field("CODCLIE", "Código", ftInteger, true, 0, 0, "", true)
                                        .Prop("NOME", &TClienteAmostra::NOME)
                                        .Field("NOME", "Nome", ftString, false, 40, 0, "", true)
                                        .Build();
    return info;
}

// NPEDIDO is the column that the order's list relation names, so the two must be changed together.
// TOTAL is marked read only because the database computes it.
const TModelClass& TItemAmostra::ClassInfo()
{
    static const TModelClass info = TModelClassBuilder<TItemAmostra>("TItemAmostra")
                                        .Table("PEDITEM", "Item do pedido")
                                        .Prop("ITEM_ID", &TItemAmostra::ITEM_ID)
                                        .KeyField()
                                        .Field("ITEM_ID", "Item", ftInteger, true, 0, 0, "", true)
                                        .Prop("NPEDIDO", &TItemAmostra::NPEDIDO)
                                        .Field("NPEDIDO", "Pedido", ftInteger, true, 0, 0, "", true)
                                        .Prop("DESCRICAO", &TItemAmostra::DESCRICAO)
                                        .Field("DESCRICAO", "Descrição", ftString, true, 60, 0, "", true)
                                        .Prop("QTDE", &TItemAmostra::QTDE)
                                        .Field("QTDE", "Quantidade", ftFloat, false, 0, 0, "1", true)
                                        .Prop("TOTAL", &TItemAmostra::TOTAL)
                                        .Field("TOTAL", "Total", ftFloat, false, 0, 0, "", true)
                                        .ReadOnly()
                                        .Build();
    return info;
}

// A property and its column may differ in name, as ValorDesconto and C2_Desconto do. Itens is
// loaded through a relation on PEDITEM.NPEDIDO, QtdItens is worked out by a function and has no
// column, and Rascunho is left out altogether, which is why it is not persisted.
const TModelClass& TPedidoAmostra::ClassInfo()
{
    // The names given for SITUACAO follow the order of TSituacaoPedido, so a value added or moved
    // there has to be added or moved here. The column is 11 wide, exactly the length of
    // "spCancelado"; a longer name would need a wider one.
    static const TModelClass info =
        TModelClassBuilder<TPedidoAmostra>("TPedidoAmostra")
            .Table("pedido", "Pedido")
            .Prop("NPEDIDO", &TPedidoAmostra::NPEDIDO)
            .KeyField()
            .Field("NPEDIDO", "Número", ftInteger, true, 0, 0, "", true)
            .Prop("NRCOMANDA", &TPedidoAmostra::NRCOMANDA)
            .Field("NRCOMANDA", "Número da comanda", ftInteger, false, 0, 0, "", true)
            .Null_IF_Zero()
            .Prop("PROTOCOLO", &TPedidoAmostra::PROTOCOLO)
            .Field("PROTOCOLO", "Protocolo", ftLargeint, false, 0, 0, "", false)
            .Null_IF_Zero()
            .Prop("NOMCLIE", &TPedidoAmostra::NOMCLIE)
            .Field("NOMCLIE", "Nome do cliente", ftString, false, 40, 0, "", true)
            .Null_IF_Zero()
            .Date("DTPEDIDO", &TPedidoAmostra::DTPEDIDO)
            .Field("DTPEDIDO", "Data", ftDate, false, 0, 0, "", true)
            .Null_IF_Zero()
            .Time("HRPEDIDO", &TPedidoAmostra::HRPEDIDO)
            .Field("HRPEDIDO", "Hora", ftTime, false, 0, 0, "", true)
            .Null_IF_Zero()
            .DateTime("DHENVIO", &TPedidoAmostra::DHENVIO)
            .Field("DHENVIO", "Envio", ftDateTime, false, 0, 0, "", true)
            .Prop("VALTOTAL", &TPedidoAmostra::VALTOTAL)
            .Field("VALTOTAL", "Valor total", ftFloat, false, 0, 0, "", true)
            .Prop("ValorDesconto", &TPedidoAmostra::ValorDesconto)
            .Field("C2_Desconto", "Desconto", ftFloat, false, 0, 0, "", true)
            .Null_IF_Zero()
            .Prop("ALIQUOTA", &TPedidoAmostra::ALIQUOTA)
            .Field("ALIQUOTA", "Alíquota", ftFMTBcd, false, 0, 2, "", true)
            .Prop("IMPRESSO", &TPedidoAmostra::IMPRESSO)
            .Field("IMPRESSO", "Já foi impresso", ftBoolean, false, 0, 0, "", true)
            .Enum("SITUACAO", &TPedidoAmostra::SITUACAO, "TSituacaoPedido", {"spAberto", "spFechado", "spCancelado"})
            .Field("SITUACAO", "Situação", ftFixedChar, false, 11, 0, "", true)
            .Stream("XML", &TPedidoAmostra::XML)
            .Field("XML", "XML", ftTypedBinary, false, 0, 0, "", false)
            .Null_IF_Zero()
            .List("Itens", &TPedidoAmostra::Itens)
            .Relation(tr1N, "PEDITEM", "NPEDIDO")
            .Object("Cliente", &TPedidoAmostra::Cliente)
            .Computed("QtdItens", tkInteger, "Integer", [](const TPedidoAmostra& o) { return Variant(o.QtdItens()); })
            .Build();
    return info;
}

// Has a table of its own but describes only ENDERECO. The key and the other columns belong to the
// parent that DECLARE_MODEL names in the header.
const TModelClass& TPedidoEntregaAmostra::ClassInfo()
{
    static const TModelClass info = TModelClassBuilder<TPedidoEntregaAmostra>("TPedidoEntregaAmostra")
                                        .Table("PEDIDO_ENTREGA", "Pedido para entrega")
                                        .Prop("ENDERECO", &TPedidoEntregaAmostra::ENDERECO)
                                        .Field("ENDERECO", "Endereço", ftString, false, 60, 0, "", true)
                                        .Build();
    return info;
}

// Names neither a table nor, in its DECLARE_MODEL, a parent, so both have to be found through the
// C++ base class.
const TModelClass& TPedidoBalcaoAmostra::ClassInfo()
{
    static const TModelClass info = TModelClassBuilder<TPedidoBalcaoAmostra>("TPedidoBalcaoAmostra")
                                        .Prop("BALCAO", &TPedidoBalcaoAmostra::BALCAO)
                                        .Field("BALCAO", "Balcão", ftInteger, false, 0, 0, "", true)
                                        .Build();
    return info;
}

// Without a default constructor the class still gets a descriptor, because describing CODIGO needs
// only a pointer to the member and no instance. It names no table and no key.
const TModelClass& TSemConstrutorAmostra::ClassInfo()
{
    static const TModelClass info = TModelClassBuilder<TSemConstrutorAmostra>("TSemConstrutorAmostra")
                                        .Prop("CODIGO", &TSemConstrutorAmostra::CODIGO)
                                        .Field("CODIGO", "Código", ftInteger, true, 0, 0, "", true)
                                        .Build();
    return info;
}
