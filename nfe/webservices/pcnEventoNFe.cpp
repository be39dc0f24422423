/*
 * Derives the text and codes of a fiscal event from its stored fields. Descriptions and printed
 * titles come from one constant table searched by event type, while the type's code comes from the
 * shared conversion unit, so a type can have a code without having a row here. The authority code
 * falls back to the start of the access key, and the correction-letter text falls back to a fixed
 * wording. Nothing is cached: each getter works from the current fields, and a value that cannot
 * be derived yields zero, an empty string or a placeholder title instead of an exception.
 */
#include "nfe/webservices/pcnEventoNFe.h"

#include "nfe/model/pcnConversao.h"

#include <cctype>

// The header's extern declaration gives this constant external linkage; a namespace-scope const
// without it would be local to this unit. The adjacent literals join into one string, so the space
// ending a piece is what separates two words.
const char* const CONDICOES_USO_CCE =
    "A Carta de Correcao e disciplinada pelo paragrafo 1o-A do art. 7o do Convenio S/N, de 15 de dezembro de "
    "1970 e pode ser utilizada para regularizacao de erro ocorrido na emissao de documento fiscal, desde que o "
    "erro nao esteja relacionado com: I - as variaveis que determinam o valor do imposto tais como: base de "
    "calculo, aliquota, diferenca de preco, quantidade, valor da operacao ou da prestacao; II - a correcao de "
    "dados cadastrais que implique mudanca do remetente ou do destinatario; III - a data de emissao ou de saida.";

// Only a zero-length text selects the fixed wording; a single blank is stored as given. Assigning
// the public field directly bypasses this default.
void TDetEvento::setxCondUso(const std::string& Value) { xCondUso = Value.empty() ? CONDICOES_USO_CCE : Value; }

namespace {

// Description and printed title of each type that has them; an empty title
// repeats the description.
struct TTextoEvento {
    TZUZuTipoEvento tipo;
    const char* descricao;
    // Must be "" rather than null when there is no title, because DescricaoTipoEvento reads its
    // first character unchecked.
    const char* titulo;
};

// Rows are found by type, so their order is free. Descriptions are not unique: teEPEC and
// teEPECNFe both give "EPEC", so a description cannot be turned back into a type.
const TTextoEvento kTextos[] = {
    {teCCe, "Carta de Correcao", "CARTA DE CORREÇÃO ELETRÔNICA"},
    {teCancelamento, "Cancelamento", "CANCELAMENTO DE NF-e"},
    {teManifDestConfirmacao, "Confirmacao da Operacao", "CONFIRMAÇÃO DA OPERAÇÃO"},
    {teManifDestCiencia, "Ciencia da Operacao", "CIÊNCIA DA OPERAÇÃO"},
    {teManifDestDesconhecimento, "Desconhecimento da Operacao", "DESCONHECIMENTO DA OPERAÇÃO"},
    {teManifDestOperNaoRealizada, "Operacao nao Realizada", "OPERAÇÃO NÃO REALIZADA"},
    {teEncerramento, "Encerramento", "ENCERRAMENTO"},
    {teEPEC, "EPEC", "EPEC"},
    {teInclusaoCondutor, "Inclusao Condutor", "INCLUSAO CONDUTOR"},
    {teMultiModal, "Registro Multimodal", "REGISTRO MULTIMODAL"},
    {teRegistroPassagem, "Registro de Passagem", "REGISTRO DE PASSAGEM"},
    {teRegistroPassagemBRId, "Registro de Passagem BRId", "REGISTRO DE PASSAGEM BRId"},
    {teEPECNFe, "EPEC", "EPEC"},
    {teRegistroCTe, "CT-e Autorizado para NF-e", ""},
    {teRegistroPassagemNFeCancelado, "Registro de Passagem para NF-e Cancelado", ""},
    {teRegistroPassagemNFeRFID, "Registro de Passagem para NF-e RFID", ""},
    {teCTeCancelado, "CT-e Cancelado", ""},
    {teMDFeCancelado, "MDF-e Cancelado", ""},
    {teVistoriaSuframa, "Vistoria SUFRAMA", ""},
    {tePedProrrog1, "Pedido de Prorrogacao", ""},
    {tePedProrrog2, "Pedido de Prorrogacao", ""},
    {teCanPedProrrog1, "Cancelamento de Pedido de Prorrogacao", ""},
    {teCanPedProrrog2, "Cancelamento de Pedido de Prorrogacao", ""},
    {teEventoFiscoPP1, "Evento Fisco", ""},
    {teEventoFiscoPP2, "Evento Fisco", ""},
    {teEventoFiscoCPP1, "Evento Fisco", ""},
    {teEventoFiscoCPP2, "Evento Fisco", ""},
    {teRegistroPassagemNFe, "Registro de Passagem NF-e", "REGISTRO DE PASSAGEM NF-e"},
    {teConfInternalizacao, "Confirmacao de Internalizacao da Mercadoria na SUFRAMA", ""},
    {teCTeAutorizado, "CT-e Autorizado", ""},
    {teMDFeAutorizado, "MDF-e Autorizado", ""},
    {teMDFeAutorizado2, "MDF-e Autorizado", ""},
    {teMDFeCancelado2, "MDF-e Cancelado", ""},
    {teCancSubst, "Cancelamento por substituicao", ""},
    {teComprEntrega, "Comprovante de Entrega do CT-e", ""},
    {teComprEntregaNFe, "Comprovante de Entrega da NF-e", ""},
    {teCancComprEntregaNFe, "Cancelamento Comprovante de Entrega da NF-e", ""},
    {teAtorInteressadoNFe, "Ator interessado na NF-e", ""},
    {teInsucessoEntregaNFe, "Insucesso na Entrega da NF-e", ""},
    {teCancInsucessoEntregaNFe, "Cancelamento Insucesso na Entrega da NF-e", ""},
    {teConcFinanceira, "ECONF", ""},
    {teCancConcFinanceira, "Cancelamento Conciliação Financeira", ""},
    {teCancGenerico, "Cancelamento de Evento", "Evento de Cancelamento"},
    {tePagIntegLibCredPresAdq, "Informação de efetivo pagamento integral para liberar crédito presumido do adquirente",
     ""},
    {teImporALCZFM, "Importação em ALC/ZFM não convertida em isenção", ""},
    {tePerecPerdaRouboFurtoTranspContratFornec,
     "Perecimento, perda, roubo ou furto durante o transporte contratado pelo fornecedor", ""},
    {teFornecNaoRealizPagAntec, "Fornecimento não realizado com pagamento antecipado", ""},
    {teSolicApropCredPres, "Solicitação de Apropriação de crédito presumido", ""},
    {teDestItemConsPessoal, "Destinação de item para consumo pessoal", ""},
    {tePerecPerdaRouboFurtoTranspContratAqu,
     "Perecimento, perda, roubo ou furto durante o transporte contratado pelo adquirente", ""},
    {teAceiteDebitoApuracaoNotaCredito, "Aceite de débito na apuração por emissão de nota de crédito", ""},
    {teImobilizacaoItem, "Imobilização de Item", ""},
    {teSolicApropCredCombustivel, "Solicitação de Apropriação de Crédito de Combustível", ""},
    {teSolicApropCredBensServicos,
     "Solicitação de Apropriação de Crédito para bens e serviços que dependem de atividade do adquirente", ""},
    {teManifPedTransfCredIBSSucessao,
     "Manifestação sobre Pedido de Transferência de Crédito de IBS em Operação de Sucessão", ""},
    {teManifPedTransfCredCBSSucessao,
     "Manifestação sobre Pedido de Transferência de Crédito de CBS em Operação de Sucessão", ""},
    // A description but no printed title of its own.
    {teAtualizacaoDataPrevisaoEntrega, "Atualização da Data de Previsão de Entrega", "Não Definido"},
};

// Returns a pointer into the static table, valid for the whole run, or null for a type without a
// row; both callers test for null.
const TTextoEvento* Texto(TZUZuTipoEvento t)
{
    // The first match wins, so a second row for the same type would never be reached.
    for (const TTextoEvento& e : kTextos)
        if (e.tipo == t) return &e;
    return nullptr;
}

}  // namespace

int TInfEvento::getcOrgao() const
{
    // Zero means not set; any other stored code takes precedence over the key.
    if (cOrgao != 0) return cOrgao;
    // The length test comes first so that a short or empty key is never indexed. The casts are
    // needed because isdigit is undefined for negative char values, which accented bytes can be. A
    // key still carrying its "NFe" prefix fails the digit test and yields 0.
    if (chNFe.size() < 2 || !std::isdigit(static_cast<unsigned char>(chNFe[0])) ||
        !std::isdigit(static_cast<unsigned char>(chNFe[1])))
        return 0;
    // A key starting "35" gives 3 * 10 + 5 = 35.
    return (chNFe[0] - '0') * 10 + (chNFe[1] - '0');
}

std::string TInfEvento::getDescEvento() const
{
    const TTextoEvento* e = Texto(tpEvento);
    // The fallback has to be "", since building a std::string from a null pointer is undefined.
    return e ? e->descricao : "";
}

std::string TInfEvento::getTipoEvento() const
{
    // Any exception from the conversion becomes an empty code, so callers must check for empty
    // rather than expect an error.
    try {
        return pcnConversao::TpEventoToStr(tpEvento);
    } catch (...) {
        return {};
    }
}

std::string TInfEvento::DescricaoTipoEvento(TZUZuTipoEvento TipoEvento)
{
    const TTextoEvento* e = Texto(TipoEvento);
    // Here a type without a row gets a visible placeholder, whereas getDescEvento returns an empty
    // string for the same type.
    if (!e) return "Não Definido";
    // For example, teCCe prints its own title, while teCTeCancelado has an empty one and prints
    // "CT-e Cancelado".
    return *e->titulo ? e->titulo : e->descricao;
}
