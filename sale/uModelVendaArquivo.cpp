/*
 * Describes the VEND_ARQUIVOS row that holds one file of a sale and converts a file kind into the
 * code stored in its TIPCOD column.
 */
#include "sale/uModelVendaArquivo.h"

// The enum counts from 0 and the stored codes from 1, so XML_Cfe_Normal (0) becomes 1 and
// AdicionadoManual (4) becomes 5. Reordering the enum would change the meaning of rows already
// saved; a new kind belongs at the end.
int TipoArquivoToTIPCOD(TTipoArquivo ATipo) { return int(ATipo) + 1; }

const TModelClass& TModelVendaArquivo::ClassInfo()
{
    using T = TModelVendaArquivo;
    // Built once, on the first call. The key is ID alone, so one sale can have several files,
    // found through NVENDA and NCAIXA. ARQUIVO goes through Stream as binary, unlike the text in
    // FILENAME.
    static const TModelClass info = TModelClassBuilder<T>("TModelVendaArquivo")
                                        .Table("VEND_ARQUIVOS", "Arquivos da venda")
                                        .Prop("ID", &T::ID)
                                        .KeyField()
                                        .Field("ID", "Código", ftInteger, true, 0, 0, "", true)
                                        .Prop("TIPCOD", &T::TIPCOD)
                                        .Field("TIPCOD", "Tipo", ftInteger, true, 0, 0, "", true)
                                        .Date("DATA", &T::DATA)
                                        .Field("DATA", "Data", ftDate, true, 0, 0, "", true)
                                        .Time("HORA", &T::HORA)
                                        .Field("HORA", "Hora", ftTime, true, 0, 0, "", true)
                                        .Stream("ARQUIVO", &T::ARQUIVO)
                                        .Field("ARQUIVO", "Arquivo", ftTypedBinary, true, 0, 0, "", false)
                                        .Prop("NVENDA", &T::NVENDA)
                                        .Field("NVENDA", "Venda", ftInteger, true, 0, 0, "", true)
                                        .Prop("NCAIXA", &T::NCAIXA)
                                        .Field("NCAIXA", "Caixa", ftInteger, true, 0, 0, "", true)
                                        .Prop("FILENAME", &T::FILENAME)
                                        .Field("FILENAME", "Arquivo", ftString, false, 500, 0, "", true)
                                        .Build();
    return info;
}
