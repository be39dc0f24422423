/*
 * Maps the settings record of one till to its table and tells registered observers when the
 * emission type changes. Most columns are bound straight to a data member, but PORTACOM and
 * H4_NFCE_TPEMIS go through a getter and a setter, so a write made through the model description
 * behaves like a direct call to the setter. The path of a change is SetH4_NFCE_TPEMIS, then
 * notityObserves, then UpdateCaixaPDV on each observer. The observer list belongs to the object
 * and holds plain pointers, so an observer has to be removed before it is destroyed.
 */
#include "sale/uModelCaixaPDV.h"

#include <algorithm>

// The description is built at the first call and shared by all TCaixaPDV objects; it holds member
// pointers and accessors, not the values of any till, so the object to read or write is given to
// the accessors as an argument.
const TModelClass& TCaixaPDV::ClassInfo()
{
    using B = TModelClassBuilder<TCaixaPDV>;
    // The two Computed entries name their type by hand (tkString, tkInteger) because there is no
    // member pointer to take it from, and the conversion in each lambda must agree with it.
    // Writing H4_NFCE_TPEMIS through its entry notifies observers at once, so during a write of
    // the whole record an observer must not count on the other properties being up to date.
    // Null_IF_Zero is set field by field: H4_NFCE_NNF has it while H4_NFCE_SERIE does not, so
    // check the neighbours before copying a group.
    static const TModelClass info =
        B("TCaixaPDV")
            .Table("CAIXAPDV", "CAIXAPDV")
            .Prop("NrCaixa", &TCaixaPDV::NrCaixa)
            .KeyField()
            .Field("NRCAIXA", "Número do caixa", ftInteger, true, 0, 0, "", true)
            .Prop("Identificacao", &TCaixaPDV::Identificacao)
            .Field("IDENTIFICACAO", "Identificação", ftString, true, 20, 0, "", true)
            .Prop("CONTROLAFTROCO", &TCaixaPDV::CONTROLAFTROCO)
            .Field("CONTROLAFTROCO", "Controla fundo de troco", ftBoolean, true, 0, 0, "", true)
            .Prop("FTROCOVALFIXO", &TCaixaPDV::FTROCOVALFIXO)
            .Field("FTROCOVALFIXO", "Valor fixo para o troco", ftFloat, false, 0, 0, "", true)
            .Null_IF_Zero()
            .Prop("Impressora", &TCaixaPDV::Impressora)
            .Field("IMPRESSORA", "Impressora", ftInteger, false, 0, 0, "", true)
            .Null_IF_Zero()
            .Computed(
                "PORTACOM", tkString, "string", [](const TCaixaPDV& o) { return Variant(o.PORTACOM()); },
                [](TCaixaPDV& o, const Variant& v) { o.SetPORTACOM(v.AsString()); })
            .Field("PORTACOM", "Porta Comunicação", ftString, false, 5, 0, "", true)
            .Null_IF_Zero()
            .Prop("CODIGO_ATIVACAO_SAT", &TCaixaPDV::CODIGO_ATIVACAO_SAT)
            .Field("CODIGO_ATIVACAO_SAT", "CODIGO_ATIVACAO_SAT", ftString, false, 32, 0, "", true)
            .Null_IF_Zero()
            .Prop("MODELO_SAT", &TCaixaPDV::MODELO_SAT)
            .Field("MODELO_SAT", "MODELO_SAT", ftInteger, false, 0, 0, "", true)
            .Null_IF_Zero()
            .Prop("CNPJ_SOFTWAREHOUSE", &TCaixaPDV::CNPJ_SOFTWAREHOUSE)
            .Field("CNPJ_SOFTWAREHOUSE", "CNPJ_SOFTWAREHOUSE", ftString, false, 14, 0, "", true)
            .Null_IF_Zero()
            .Prop("ASSINATURA_SAT", &TCaixaPDV::ASSINATURA_SAT)
            .Field("ASSINATURA_SAT", "ASSINATURA_SAT", ftString, false, 1000, 0, "", true)
            .Null_IF_Zero()
            .Prop("TRANSMITIR_VENDA", &TCaixaPDV::TRANSMITIR_VENDA)
            .Field("TRANSMITIR_VENDA", "Transmissão de venda", ftBoolean, true, 0, 0, "", true)
            .Null_IF_Zero()
            .Prop("H4_PATH_XML_TESTE", &TCaixaPDV::H4_PATH_XML_TESTE)
            .Field("H4_PATH_XML_TESTE", "XML De teste", ftString, false, 500, 0, "", true)
            .Null_IF_Zero()
            .Prop("SITREG", &TCaixaPDV::SITREG)
            .Field("SITREG", "Situação", ftString, false, 1, 0, "", true)
            .Null_IF_Zero()
            .DateTime("DTHORAMOVIM", &TCaixaPDV::DTHORAMOVIM)
            .Field("DTHORAMOVIM", "Data e hora", ftDateTime, false, 0, 0, "", true)
            .Null_IF_Zero()
            .Prop("NRPERADORCX", &TCaixaPDV::NRPERADORCX)
            .Field("NRPERADORCX", "Operador", ftInteger, false, 0, 0, "", true)
            .Null_IF_Zero()
            .Prop("H4_CAMPO_PESQUISA_PRODUTO", &TCaixaPDV::H4_CAMPO_PESQUISA_PRODUTO)
            .Field("H4_CAMPO_PESQUISA_PRODUTO", "campo de pesquisa de produto", ftString, false, 20, 0, "", true)
            .Null_IF_Zero()
            .Prop("H4_PORTA_BALANCA", &TCaixaPDV::H4_PORTA_BALANCA)
            .Field("H4_PORTA_BALANCA", "Porta de Comunicação com a balança", ftString, false, 10, 0, "", true)
            .Null_IF_Zero()
            .Prop("H4_V4_ID", &TCaixaPDV::H4_V4_ID)
            .Field("H4_V4_ID", "Balança", ftInteger, false, 0, 0, "", true)
            .Null_IF_Zero()
            .Prop("H4_IMPRIME_NO_FIM", &TCaixaPDV::H4_IMPRIME_NO_FIM)
            .Field("H4_IMPRIME_NO_FIM", "Imprime no fim da venda", ftBoolean, false, 0, 0, "", true)
            .Prop("H4_V9_ID", &TCaixaPDV::H4_V9_ID)
            .Field("H4_V9_ID", "TEF Utilizado", ftInteger, false, 0, 0, "", true)
            .Null_IF_Zero()
            .Prop("H4_TEF_PASTA_REQ", &TCaixaPDV::H4_TEF_PASTA_REQ)
            .Field("H4_TEF_PASTA_REQ", "Pasta de requisição TEF", ftString, false, 500, 0, "", true)
            .Null_IF_Zero()
            .Prop("H4_TEF_PASTA_RESP", &TCaixaPDV::H4_TEF_PASTA_RESP)
            .Field("H4_TEF_PASTA_RESP", "Pasta de resposta TEF", ftString, false, 500, 0, "", true)
            .Null_IF_Zero()
            .Prop("H4_TEF_CONFIRMA_IMPRESSAO", &TCaixaPDV::H4_TEF_CONFIRMA_IMPRESSAO)
            .Field("H4_TEF_CONFIRMA_IMPRESSAO", "Confirma impressao", ftBoolean, false, 0, 0, "", true)
            .Null_IF_Zero()
            .Prop("H4_GAVETA", &TCaixaPDV::H4_GAVETA)
            .Field("H4_GAVETA", "Tem gaveta", ftBoolean, false, 0, 0, "", true)
            .Null_IF_Zero()
            .Prop("H4_TEXTO_FIM_NAOFISCAL", &TCaixaPDV::H4_TEXTO_FIM_NAOFISCAL)
            .Field("H4_TEXTO_FIM_NAOFISCAL", "Texto para imprimir no final", ftMemo, false, 0, 0, "", true)
            .Null_IF_Zero()
            .Prop("H4_TEXTO_INICIO_NAOFISCAL", &TCaixaPDV::H4_TEXTO_INICIO_NAOFISCAL)
            .Field("H4_TEXTO_INICIO_NAOFISCAL", "Texto para imprimir no inicio", ftMemo, false, 0, 0, "", true)
            .Null_IF_Zero()
            .Prop("H4_COR_FONTE", &TCaixaPDV::H4_COR_FONTE)
            .Field("H4_COR_FONTE", "Cor da fonte da lista de produtos", ftString, false, 30, 0, "", true)
            .Null_IF_Zero()
            .Prop("H4_COR_FUNDO", &TCaixaPDV::H4_COR_FUNDO)
            .Field("H4_COR_FUNDO", "Cor do fundo da lista de produtos", ftString, false, 30, 0, "", true)
            .Null_IF_Zero()
            .Prop("H4_VALOR_PROXIMO", &TCaixaPDV::H4_VALOR_PROXIMO)
            .Field("H4_VALOR_PROXIMO", "Valor deixado para o proximo operador", ftFloat, false, 0, 0, "", true)
            .Null_IF_Zero()
            .Prop("H4_CACHE_PESQUISA", &TCaixaPDV::H4_CACHE_PESQUISA)
            .Field("H4_CACHE_PESQUISA", "Cache de pesquisa", ftBoolean, false, 0, 0, "", true)
            .Prop("H4_NFCE_AMBIENTE", &TCaixaPDV::H4_NFCE_AMBIENTE)
            .Field("H4_NFCE_AMBIENTE", "Ambiente da NFCe", ftInteger, false, 0, 0, "", true)
            .Null_IF_Zero()
            .Prop("H4_NFCE_NNF", &TCaixaPDV::H4_NFCE_NNF)
            .Field("H4_NFCE_NNF", "Número última NFCe", ftInteger, false, 0, 0, "", true)
            .Null_IF_Zero()
            .Prop("H4_NFCE_SERIE", &TCaixaPDV::H4_NFCE_SERIE)
            .Field("H4_NFCE_SERIE", "Série NFCe", ftInteger, false, 0, 0, "", true)
            .Prop("H4_NFCE_CERTIFICADO_PATH", &TCaixaPDV::H4_NFCE_CERTIFICADO_PATH)
            .Field("H4_NFCE_CERTIFICADO_PATH", "Caminho do arquivo PFX", ftString, false, 500, 0, "", true)
            .Null_IF_Zero()
            .Prop("H4_NFCE_CERTIFICADO_SENHA", &TCaixaPDV::H4_NFCE_CERTIFICADO_SENHA)
            .Field("H4_NFCE_CERTIFICADO_SENHA", "Senhha do certificado", ftString, false, 100, 0, "", true)
            .Null_IF_Zero()
            .Prop("H4_NFCE_CERTIFICADO_SERIE", &TCaixaPDV::H4_NFCE_CERTIFICADO_SERIE)
            .Field("H4_NFCE_CERTIFICADO_SERIE", "Série do certificado", ftString, false, 100, 0, "", true)
            .Null_IF_Zero()
            .Prop("H4_NOME_IMPRESSORA", &TCaixaPDV::H4_NOME_IMPRESSORA)
            .Field("H4_NOME_IMPRESSORA", "Nome da Impressora", ftString, false, 200, 0, "", true)
            .Null_IF_Zero()
            .Computed(
                "H4_NFCE_TPEMIS", tkInteger, "Integer", [](const TCaixaPDV& o) { return Variant(o.H4_NFCE_TPEMIS()); },
                [](TCaixaPDV& o, const Variant& v) { o.SetH4_NFCE_TPEMIS(v.AsInteger()); })
            .Field("H4_NFCE_TPEMIS", "Tipo de Emissão", ftInteger, false, 0, 0, "", true)
            .Null_IF_Zero()
            .DateTime("H4_NFCE_DH_CONTINGENCIA", &TCaixaPDV::H4_NFCE_DH_CONTINGENCIA)
            .Field("H4_NFCE_DH_CONTINGENCIA", "Data e hora do inicio da Contingência", ftDateTime, false, 0, 0, "",
                   true)
            .Null_IF_Zero()
            .Prop("H4_TABELA_PADRAO", &TCaixaPDV::H4_TABELA_PADRAO)
            .Field("H4_TABELA_PADRAO", "Tabela de preço padrão", ftInteger, false, 0, 0, "", true)
            .Null_IF_Zero()
            .Prop("H4_NOME_IMPRESSORA_ETIQUETA", &TCaixaPDV::H4_NOME_IMPRESSORA_ETIQUETA)
            .Field("H4_NOME_IMPRESSORA_ETIQUETA", "Nome da impressora de etiquetas", ftString, false, 200, 0, "", true)
            .Null_IF_Zero()
            .Prop("H4_IMPRIMIR_ETIQUETA", &TCaixaPDV::H4_IMPRIMIR_ETIQUETA)
            .Field("H4_IMPRIMIR_ETIQUETA", "Define se vai imprimir etiqueta ou não", ftBoolean, false, 0, 0, "", true)
            .Prop("H4_ETIQUETA_MARGEM", &TCaixaPDV::H4_ETIQUETA_MARGEM)
            .Field("H4_ETIQUETA_MARGEM", "Margens da etiqueta em mm", ftInteger, false, 0, 0, "", true)
            .Null_IF_Zero()
            .Prop("H4_ETIQUETA_LARGURA", &TCaixaPDV::H4_ETIQUETA_LARGURA)
            .Field("H4_ETIQUETA_LARGURA", "Largura da etiqueta em mm", ftInteger, false, 0, 0, "", true)
            .Null_IF_Zero()
            .Prop("H4_ETIQUETA_ALTURA", &TCaixaPDV::H4_ETIQUETA_ALTURA)
            .Field("H4_ETIQUETA_ALTURA", "Altura da etiqueta em mm", ftInteger, false, 0, 0, "", true)
            .Null_IF_Zero()
            .Build();
    // Callers may hold this reference for as long as the program runs, as the static is not
    // rebuilt.
    return info;
}

// Observers are told in the order they registered. The pointer is kept without a check for
// duplicates, so an observer registered twice is told twice for each change; a null pointer is
// stored too, but skipped when notifying.
void TCaixaPDV::RegisterObserver(IObserverCaixaPDV* observer) { FObservers.push_back(observer); }

// Undoes one registration, not all of them: after two calls to RegisterObserver with the same
// pointer, one removal still leaves it being told once per change. The order of the remaining
// observers is kept, and the observer itself is not deleted.
void TCaixaPDV::RemoveObserver(IObserverCaixaPDV* observer)
{
    // Compares addresses, so the pointer passed must be the same IObserverCaixaPDV pointer that
    // was registered.
    auto it = std::find(FObservers.begin(), FObservers.end(), observer);
    // A pointer that was never registered leaves the list as it is; the test is needed because
    // erasing end() is undefined.
    if (it != FObservers.end()) FObservers.erase(it);
}

// Calls the observers one after another on the caller's thread, and returns when the last has
// finished. An exception from one of them goes up to the caller and the ones after it are not
// told.
void TCaixaPDV::notityObserves()
{
    // An observer may remove itself while being told; walk a snapshot.
    const std::vector<IObserverCaixaPDV*> observers = FObservers;
    // With A, B and C registered, A may remove itself during its call and B and C are still told.
    // The snapshot also means that if A removes C, C is still called in this round, so C must stay
    // alive until the walk ends; an observer added during the walk is first told at the next
    // change.
    for (IObserverCaixaPDV* o : observers)
        if (o) o->UpdateCaixaPDV();
}

// Trims the port name before storing it, so " COM3 " is kept as "COM3" whether it comes from the
// model description or from a direct call. Observers are not told of this change.
void TCaixaPDV::SetPORTACOM(const std::string& Value) { FPORTACOM = Trim(Value); }

// The value is not compared with the old one, so setting the same emission type again still
// notifies. An observer that calls this setter from UpdateCaixaPDV starts a nested round, and
// needs a condition of its own to end the recursion.
void TCaixaPDV::SetH4_NFCE_TPEMIS(int Value)
{
    // Stored before the notification because UpdateCaixaPDV takes no argument: observers have to
    // read the value back from the object, and would get the old one if the two steps were
    // swapped.
    FH4_NFCE_TPEMIS = Value;
    // If an observer raises, the new emission type is already in place and is not rolled back.
    notityObserves();
}
