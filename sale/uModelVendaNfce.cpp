/*
 * Describes the VEND_NFCE row that records the outcome of one NFC-e event of a sale, so that the
 * persistence layer can work with TVendaNfce.
 */
#include "sale/uModelVendaNfce.h"

// ID is the only key field; NVENDA, NCAIXA and NUMERO are ordinary columns, so repeated sends of
// the same sale can each have a row of their own.
const TModelClass& TVendaNfce::ClassInfo()
{
    using T = TVendaNfce;
    // Built on the first call and shared afterwards. Null_IF_Zero at the end belongs to MENSAGEM,
    // the one column here that may have nothing to say. A property added between that Field call
    // and Null_IF_Zero would take the mark away from MENSAGEM, so add new ones after it or before
    // the MENSAGEM entry.
    static const TModelClass info = TModelClassBuilder<T>("TVendaNfce")
                                        .Table("VEND_NFCE", "Venda Nfce")
                                        .Prop("ID", &T::ID)
                                        .KeyField()
                                        .Field("ID", "Código", ftInteger, true, 0, 0, "", true)
                                        .Prop("NVENDA", &T::NVENDA)
                                        .Field("NVENDA", "Venda", ftInteger, true, 0, 0, "", true)
                                        .Prop("NCAIXA", &T::NCAIXA)
                                        .Field("NCAIXA", "Caixa", ftInteger, true, 0, 0, "", true)
                                        .Prop("EVENTO", &T::EVENTO)
                                        .Field("EVENTO", "Evento", ftString, true, 100, 0, "", true)
                                        .Prop("LOTE", &T::LOTE)
                                        .Field("LOTE", "Lote", ftInteger, true, 0, 0, "", true)
                                        .Prop("NUMERO", &T::NUMERO)
                                        .Field("NUMERO", "Número", ftInteger, true, 0, 0, "", true)
                                        .Prop("SERIE", &T::SERIE)
                                        .Field("SERIE", "Série", ftInteger, true, 0, 0, "", true)
                                        .Prop("STATUS", &T::STATUS)
                                        .Field("STATUS", "Status", ftString, true, 100, 0, "", true)
                                        .Prop("MENSAGEM", &T::MENSAGEM)
                                        .Field("MENSAGEM", "Mensagem", ftString, false, 1000, 0, "", true)
                                        .Null_IF_Zero()
                                        .Build();
    return info;
}
