/*
 * Maps a sale onto the VEND table and supplies its small running logic: the amount still owed, the
 * sequence number for the next item and the notices to observers. ClassInfo describes the columns,
 * the item and payment lists and the customer through member pointers, so it holds no data of a
 * particular sale. The two getters compute afresh from what the fields and the item list hold at
 * that moment and store nothing. Changing a field tells nobody: code that alters the sale has to
 * call notityObserves afterwards, which calls UpdateVenda on the observers kept in FObservers.
 */
#include "sale/uModelVenda.h"

#include <algorithm>

#include "shell/uFuncoesUteis.h"

// The starting values come from the member initialisers in the header: numbers 0, flags false,
// strings and lists empty, no customer. STCOD therefore starts at 0, which is not one of the
// StatusVenda codes, and SITREG starts empty, so whoever opens a sale must set both.
TVenda::TVenda() = default;
// Members go in reverse order of declaration: the observer list, UltimoItem, Cliente, then
// Pagamentos and Itens. UltimoItem is a raw pointer and frees nothing; the item it points to
// belongs to Itens. Observers are not told that the sale is ending.
TVenda::~TVenda() = default;

// A new persisted member needs a Prop and a Field call here besides its declaration in the header.
// UltimoItem is left out on purpose of the mapping, being only a borrowed pointer, while Cliente
// is entered as an Object with no Field and so has no column of its own. Itens and Pagamentos are
// one-to-many relations to VENPR and VENTP, tied to the sale by NVENDA.
const TModelClass& TVenda::ClassInfo()
{
    using T = TVenda;
    // Built on the first call and kept until the program ends; C++ guarantees a single
    // initialisation even if threads arrive together. In the chain, KeyField, Field and
    // Null_IF_Zero refer to the property named just before them, so a property must be inserted or
    // moved together with its trailing calls. The property name and the column name are separate:
    // Desconto_Previsto_No_Fechamento is the one property here whose column is called something
    // else. DTVENDA and HRVENDA have the same C++ type, and only Date with ftDate and Time with
    // ftTime tell them apart.
    static const TModelClass info = TModelClassBuilder<TVenda>("TVenda")
        .Table("VEND", "Venda")
        .Prop("NVENDA", &T::NVENDA).KeyField()
            .Field("NVENDA", "Número", ftInteger, true, 0, 0, "", true)
        .Prop("NCAIXA", &T::NCAIXA)
            .Field("NCAIXA", "Número do caixa", ftInteger, true, 0, 0, "", true)
        .Prop("CTRLABERTURA", &T::CTRLABERTURA)
            .Field("CTRLABERTURA", "Controle de Abertura", ftInteger, true, 0, 0, "", true)
        .Prop("NRCOMANDA", &T::NRCOMANDA)
            .Field("NRCOMANDA", "Número da comanda", ftInteger, false, 0, 0, "", true).Null_IF_Zero()
        .Prop("CODCLIE", &T::CODCLIE)
            .Field("CODCLIE", "Código do cliente", ftInteger, true, 0, 0, "", true).Null_IF_Zero()
        .Prop("NOMCLIE", &T::NOMCLIE)
            .Field("NOMCLIE", "Nome do cliente", ftString, false, 40, 0, "", true).Null_IF_Zero()
        .Prop("NOPERADORCX", &T::NOPERADORCX)
            .Field("NOPERADORCX", "Número do operador", ftInteger, false, 0, 0, "", true).Null_IF_Zero()
        .Prop("VENDEDOR", &T::VENDEDOR)
            .Field("VENDEDOR", "Vendedor", ftInteger, false, 0, 0, "", true).Null_IF_Zero()
        .Date("DTVENDA", &T::DTVENDA)
            .Field("DTVENDA", "Data", ftDate, false, 0, 0, "", true).Null_IF_Zero()
        .Time("HRVENDA", &T::HRVENDA)
            .Field("HRVENDA", "Hora", ftTime, false, 0, 0, "", true).Null_IF_Zero()
        .Prop("QTPESSOAS", &T::QTPESSOAS)
            .Field("QTPESSOAS", "QTPESSOAS", ftInteger, false, 0, 0, "", true).Null_IF_Zero()
        .Prop("QTITENS", &T::QTITENS)
            .Field("QTITENS", "QTITENS", ftInteger, false, 0, 0, "", true).Null_IF_Zero()
        .Prop("QTITENSCANC", &T::QTITENSCANC)
            .Field("QTITENSCANC", "QTITENSCANC", ftInteger, false, 0, 0, "", true).Null_IF_Zero()
        .Prop("CUSTOTOT", &T::CUSTOTOT)
            .Field("CUSTOTOT", "Custo total", ftFloat, false, 0, 0, "", true).Null_IF_Zero()
        .Prop("VALTOTMERC", &T::VALTOTMERC)
            .Field("VALTOTMERC", "Valor das mercadorias", ftFloat, false, 0, 0, "", true).Null_IF_Zero()
        .Prop("TOTDESCTITENS", &T::TOTDESCTITENS)
            .Field("TOTDESCTITENS", "Total de desconto nos itens", ftFloat, false, 0, 0, "", true)
        .Prop("VALDESCT", &T::VALDESCT)
            .Field("VALDESCT", "Valor do desconto", ftFloat, false, 0, 0, "", true)
        .Prop("VALACRES", &T::VALACRES)
            .Field("VALACRES", "Valor do acréscimo", ftFloat, false, 0, 0, "", true)
        .Prop("VALTOTAL", &T::VALTOTAL)
            .Field("VALTOTAL", "Valor total", ftFloat, false, 0, 0, "", true)
        .Prop("APRAZO", &T::APRAZO)
            .Field("APRAZO", "APRAZO", ftFloat, false, 0, 0, "", true)
        .Prop("TOTRECEBIDO", &T::TOTRECEBIDO)
            .Field("TOTRECEBIDO", "Total recebido", ftFloat, false, 0, 0, "", true)
        .Prop("VALTROCO", &T::VALTROCO)
            .Field("VALTROCO", "Valor do Troco", ftFloat, false, 0, 0, "", true)
        .Prop("C2_VALSAQUE", &T::C2_VALSAQUE)
            .Field("C2_VALSAQUE", "Valor do Saque", ftFloat, false, 0, 0, "", true)
        .Prop("SITREG", &T::SITREG)
            .Field("SITREG", "SITREG", ftString, false, 1, 0, "", true)
        .Prop("NOMRESP", &T::NOMRESP)
            .Field("NOMRESP", "NOMRESP", ftString, false, 15, 0, "", true).Null_IF_Zero()
        .Prop("NRCUPFISCAL", &T::NRCUPFISCAL)
            .Field("NRCUPFISCAL", "NRCUPFISCAL", ftInteger, false, 0, 0, "", true).Null_IF_Zero()
        .Prop("OBS", &T::OBS)
            .Field("OBS", "Observação", ftString, false, 100, 0, "", true).Null_IF_Zero()
        .Prop("CLICGC", &T::CLICGC)
            .Field("CLICGC", "CNPJ/CPF", ftString, false, 14, 0, "", true).Null_IF_Zero()
        .Prop("VALDESCTRATEIO", &T::VALDESCTRATEIO)
            .Field("VALDESCTRATEIO", "VALDESCTRATEIO", ftFloat, false, 0, 0, "", true)
        .Prop("STATUS_ENVIADO", &T::STATUS_ENVIADO)
            .Field("STATUS_ENVIADO", "STATUS_ENVIADO", ftInteger, false, 0, 0, "", true).Null_IF_Zero()
        .Prop("PEDNUM", &T::PEDNUM)
            .Field("PEDNUM", "PEDNUM", ftInteger, false, 0, 0, "", true).Null_IF_Zero()
        .Prop("NREMISSOR", &T::NREMISSOR)
            .Field("NREMISSOR", "NREMISSOR", ftInteger, false, 0, 0, "", true).Null_IF_Zero()
        .Prop("NOMENFPAULISTA", &T::NOMENFPAULISTA)
            .Field("NOMENFPAULISTA", "NOMENFPAULISTA", ftString, false, 30, 0, "", true).Null_IF_Zero()
        .Prop("NRECF", &T::NRECF)
            .Field("NRECF", "NRECF", ftInteger, false, 0, 0, "", true).Null_IF_Zero()
        .Prop("MODELO_DOC", &T::MODELO_DOC)
            .Field("MODELO_DOC", "Modelo", ftString, false, 2, 0, "", true).Null_IF_Zero()
        .Prop("NUM_SERIE_EQUIP", &T::NUM_SERIE_EQUIP)
            .Field("NUM_SERIE_EQUIP", "NUM_SERIE_EQUIP", ftString, false, 9, 0, "", true).Null_IF_Zero()
        .Prop("NUM_COO", &T::NUM_COO)
            .Field("NUM_COO", "NUM_COO", ftInteger, false, 0, 0, "", true).Null_IF_Zero()
        .Prop("CHAVE_ACESSO", &T::CHAVE_ACESSO)
            .Field("CHAVE_ACESSO", "Chave de acesso", ftString, false, 44, 0, "", true).Null_IF_Zero()
        .Prop("PROTOCOLO_CANCELAMENTO", &T::PROTOCOLO_CANCELAMENTO)
            .Field("PROTOCOLO_CANCELAMENTO", "PROTOCOLO_CANCELAMENTO", ftString, false, 44, 0, "", true).Null_IF_Zero()
        .List("Itens", &T::Itens).Relation(tr1N, "VENPR", "NVENDA")
        .List("Pagamentos", &T::Pagamentos).Relation(tr1N, "VENTP", "NVENDA")
        .Prop("STCOD", &T::STCOD)
            .Field("STCOD", "Situação", ftInteger, true, 0, 0, "", true)
        .Prop("SAT_SESSAO", &T::SAT_SESSAO)
            .Field("SAT_SESSAO", "Sessão", ftInteger, false, 0, 0, "", true).Null_IF_Zero()
        .Prop("ENTREGA_LOGRADOURO", &T::ENTREGA_LOGRADOURO)
            .Field("ENTREGA_LOGRADOURO", "Logradouro", ftString, false, 60, 0, "", true).Null_IF_Zero()
        .Prop("ENTREGA_NUMERO", &T::ENTREGA_NUMERO)
            .Field("ENTREGA_NUMERO", "Número", ftString, false, 60, 0, "", true).Null_IF_Zero()
        .Prop("ENTREGA_BAIRRO", &T::ENTREGA_BAIRRO)
            .Field("ENTREGA_BAIRRO", "Bairro", ftString, false, 60, 0, "", true).Null_IF_Zero()
        .Prop("ENTREGA_CIDCOD", &T::ENTREGA_CIDCOD)
            .Field("ENTREGA_CIDCOD", "Cidade", ftInteger, false, 0, 0, "", true).Null_IF_Zero()
        .Prop("ENTREGA_UF", &T::ENTREGA_UF)
            .Field("ENTREGA_UF", "UF", ftString, false, 2, 0, "", true).Null_IF_Zero()
        .Prop("ENTREGA_COMPLEMENTO", &T::ENTREGA_COMPLEMENTO)
            .Field("ENTREGA_COMPLEMENTO", "Complemento", ftString, false, 60, 0, "", true).Null_IF_Zero()
        .Prop("C2_VCFELEI12741", &T::C2_VCFELEI12741)
            .Field("C2_VCFELEI12741", "Valor aproximado dos tributos", ftFloat, false, 0, 0, "", true)
        .Prop("C2_PEDNUM", &T::C2_PEDNUM)
            .Field("C2_PEDNUM", "Número do pedido", ftInteger, false, 0, 0, "", true).Null_IF_Zero()
        .Prop("C2_CUPNUM", &T::C2_CUPNUM)
            .Field("C2_CUPNUM", "Número do Cupom do venda rápida", ftInteger, false, 0, 0, "", true).Null_IF_Zero()
        .Prop("Desconto_Previsto_No_Fechamento", &T::Desconto_Previsto_No_Fechamento)
            .Field("C2_DESCONTO_PREVENDA", "Desconto no fechamento da venda", ftFloat, false, 0, 0, "", true)
        .Prop("C2_CPF_CNPJ_PAULISTA", &T::C2_CPF_CNPJ_PAULISTA)
            .Field("C2_CPF_CNPJ_PAULISTA", "CPF/CNPJ Paulista", ftString, false, 14, 0, "", true).Null_IF_Zero()
        .Prop("C2_IMPRESSO", &T::C2_IMPRESSO)
            .Field("C2_IMPRESSO", "Já foi impresso", ftBoolean, false, 0, 0, "", true)
        .Prop("C2_VTOTALTRIB_FEDERAL", &T::C2_VTOTALTRIB_FEDERAL)
            .Field("C2_VTOTALTRIB_FEDERAL", "Total de Tributos Federal", ftFloat, false, 0, 0, "", true)
        .Prop("C2_VTOTALTRIB_ESTADUAL", &T::C2_VTOTALTRIB_ESTADUAL)
            .Field("C2_VTOTALTRIB_ESTADUAL", "Total de Tributos Estadual", ftFloat, false, 0, 0, "", true)
        .Prop("C2_VTOTALTRIB_MUNICIPAL", &T::C2_VTOTALTRIB_MUNICIPAL)
            .Field("C2_VTOTALTRIB_MUNICIPAL", "Total de Tributos Municipal", ftFloat, false, 0, 0, "", true)
        .Prop("C2_NFCE_SERIE", &T::C2_NFCE_SERIE)
            .Field("C2_NFCE_SERIE", "Número de série da NFCE", ftInteger, false, 0, 0, "", true).Null_IF_Zero()
        .Prop("C2_NFCE_AMBIENTE", &T::C2_NFCE_AMBIENTE)
            .Field("C2_NFCE_AMBIENTE", "Ambiente da NFCE", ftInteger, false, 0, 0, "", true).Null_IF_Zero()
        .Prop("C2_NFCE_LOTE", &T::C2_NFCE_LOTE)
            .Field("C2_NFCE_LOTE", "Lote da NFCE", ftInteger, false, 0, 0, "", true).Null_IF_Zero()
        .Prop("C2_OBS", &T::C2_OBS)
            .Field("C2_OBS", "Observação", ftString, false, 250, 0, "", true).Null_IF_Zero()
        .Prop("C2_NFCE_TPEMIS", &T::C2_NFCE_TPEMIS)
            .Field("C2_NFCE_TPEMIS", "Tipo de Emissão 1=Normal, 9=Contigência", ftInteger, false, 0, 0, "", true).Null_IF_Zero()
        .Prop("C2_NFCE_TRANSMITIDO", &T::C2_NFCE_TRANSMITIDO)
            .Field("C2_NFCE_TRANSMITIDO", "Já foi impresso", ftBoolean, false, 0, 0, "", true)
        .Prop("C2_NRCUPFISCAL_CONTINGENCIA", &T::C2_NRCUPFISCAL_CONTINGENCIA)
            .Field("C2_NRCUPFISCAL_CONTINGENCIA", "Número do cupom fiscal em contingência", ftInteger, false, 0, 0, "", true).Null_IF_Zero()
        .Prop("C2_NFCE_INFO_ADICIONAL", &T::C2_NFCE_INFO_ADICIONAL)
            .Field("C2_NFCE_INFO_ADICIONAL", "Informações adicionais", ftString, false, 250, 0, "", true).Null_IF_Zero()
        .Prop("C2_VBC_IBSCBS", &T::C2_VBC_IBSCBS)
            .Field("C2_VBC_IBSCBS", "Valor da Base de Calculo do IBS e CBS", ftFloat, false, 0, 0, "", true).Null_IF_Zero()
        .Prop("C2_VIBSUF", &T::C2_VIBSUF)
            .Field("C2_VIBSUF", "Valor do IBS Estadual", ftFloat, false, 0, 0, "", true).Null_IF_Zero()
        .Prop("C2_VIBSMUN", &T::C2_VIBSMUN)
            .Field("C2_VIBSMUN", "Valor do IBS Municipal", ftFloat, false, 0, 0, "", true).Null_IF_Zero()
        .Prop("C2_VIBS", &T::C2_VIBS)
            .Field("C2_VIBS", "Valor do IBS (Estadual + Municipal)", ftFloat, false, 0, 0, "", true).Null_IF_Zero()
        .Prop("C2_VCBS", &T::C2_VCBS)
            .Field("C2_VCBS", "Valor do CBS", ftFloat, false, 0, 0, "", true).Null_IF_Zero()
        .Object("Cliente", &T::Cliente)
        .Build();
    return info;
}

// What the customer still has to pay. Only VALTOTAL and TOTRECEBIDO count, so both must be up to
// date before the call; the Pagamentos list is not added up here.
double TVenda::GetFaltaReceber() const
{
    // Rounding removes the residue of binary fractions. A total built as 0.1 + 0.2 and paid with
    // 0.3 leaves about 0.00000000000000006, which would otherwise read as money still owed.
    double falta = FM(VALTOTAL - TOTRECEBIDO, 2);
    // An overpaid sale owes nothing: 50.00 with 30.00 received gives 20.00, while 50.00 with 60.00
    // received gives -10.00 and returns 0. The excess cannot be learned from this method.
    return falta < 0 ? 0 : falta;
}

// Gives 1 for an empty list. With three items, the second of them cancelled, it gives 4, because
// the cancelled one still counts. That keeps numbers unique only while items stay in the list:
// taking one out of three would give 3 again. The number is not reserved, so a second call before
// the item is added returns the same value.
int TVenda::GetNewSeqItem() const { return Itens.Count() + 1; }

// Adds at the end without looking for duplicates or null; a null entry is kept and passed over
// when notices go out. The sale stores only the pointer, so an observer must be removed before it
// is destroyed.
void TVenda::RegisterObserver(IObserverVenda* observer) { FObservers.push_back(observer); }

// Matches by address and takes out one entry, the earliest. An observer registered twice needs two
// calls before it stops being told.
void TVenda::RemoveObserver(IObserverVenda* observer)
{
    auto it = std::find(FObservers.begin(), FObservers.end(), observer);
    // An observer that was never registered is ignored; the test is required because erasing the
    // end iterator is undefined behaviour. The remaining observers keep their order.
    if (it != FObservers.end()) FObservers.erase(it);
}

// Calls the observers one after another on the caller's thread and returns when the last has
// finished. Changes made to the list during a round count from the next one: a newcomer is not
// told yet, and an observer removed before its turn is still called, so it must stay alive until
// the round ends.
void TVenda::notityObserves()
{
    DebugTXT("Inicio TVenda.notityObserves");
    // An observer may register or remove observers while it is told; walk a
    // snapshot so the list can change under us without invalidating the loop.
    const std::vector<IObserverVenda*> observers = FObservers;
    // The loop reads the local copy, so an UpdateVenda that itself calls notityObserves starts a
    // separate round with its own copy and then returns to this one.
    for (IObserverVenda* observer : observers)
        if (observer) observer->UpdateVenda();
    // Reached only if every UpdateVenda returned normally. An exception from one of them leaves
    // the method at once, and the observers after it are not told.
    DebugTXT("Fim TVenda.notityObserves");
}
