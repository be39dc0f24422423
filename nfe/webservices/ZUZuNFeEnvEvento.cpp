/*
 * Builds, signs and checks a batch of invoice events, chooses the authorizer that receives it, and
 * spreads the reply over the events of the batch. The free functions do the work on their
 * arguments, and TNFeEnvEvento feeds them its configuration, signer and file writer. DefinirURL
 * has to run before DefinirDadosMsg, which reads the FLayout, TpAmb and VersaoServico it sets.
 * DadosMsg must still hold the sent text when TratarResposta runs, because the stored event
 * documents are cut from it and from RetWS. XML is cut by plain text search, so element names are
 * expected without a namespace prefix.
 */
#include "nfe/webservices/ZUZuNFeEnvEvento.h"

#include "platform/uFiles.h"

#include "nfe/model/pcnConversao.h"
#include "nfe/webservices/ZUZuNFe.h"
#include "nfe/webservices/ZUZuNFeInutilizacao.h"
#include "nfe/xml/ZUZuDFeException.h"

#include <cctype>

namespace {

// Written again into the fragments cut from a larger message, because a fragment loses the
// namespace declared on its parents.
const char* const kNsNFe = "http://www.portalfiscal.inf.br/nfe";
const char* const kNsDSig = "http://www.w3.org/2000/09/xmldsig#";

struct TSchemaTipo {
    TZUZuTipoEvento tipo;
    const char* nome;
};

// Base name of the detail schema for each event type. A type with no row gets an empty name, and a
// batch made only of such types is refused by MontarMensagemEvento, so a new event type needs a
// row here.
const TSchemaTipo kSchemas[] = {
    {teCCe, "e110110"},
    {teCancelamento, "e110111"},
    {teCancSubst, "e110112"},
    {teEPECNFe, "e110140"},
    {tePedProrrog1, "e111500"},
    {tePedProrrog2, "e111501"},
    {teCanPedProrrog1, "e111502"},
    {teCanPedProrrog2, "e111503"},
    {teManifDestConfirmacao, "e210200"},
    {teManifDestCiencia, "e210210"},
    {teManifDestDesconhecimento, "e210220"},
    {teManifDestOperNaoRealizada, "e210240"},
    {teComprEntregaNFe, "e110130"},
    {teCancComprEntregaNFe, "e110131"},
    {teAtorInteressadoNFe, "e110150"},
    {teInsucessoEntregaNFe, "e110192"},
    {teCancInsucessoEntregaNFe, "e110193"},
    {teConcFinanceira, "e110750"},
    {teCancConcFinanceira, "e110751"},
    {teCancGenerico, "e110001"},
    {tePagIntegLibCredPresAdq, "e112110"},
    {teImporALCZFM, "e112120"},
    {tePerecPerdaRouboFurtoTranspContratFornec, "e112130"},
    {teFornecNaoRealizPagAntec, "e112140"},
    {teSolicApropCredPres, "e211110"},
    {teDestItemConsPessoal, "e211120"},
    {tePerecPerdaRouboFurtoTranspContratAqu, "e211124"},
    {teAceiteDebitoApuracaoNotaCredito, "e211128"},
    {teImobilizacaoItem, "e211130"},
    {teSolicApropCredCombustivel, "e211140"},
    {teSolicApropCredBensServicos, "e211150"},
    {teManifPedTransfCredIBSSucessao, "e212110"},
    {teManifPedTransfCredCBSSucessao, "e212120"},
    {teAtualizacaoDataPrevisaoEntrega, "e112150"},
};

// The events of a text, each from "<evento " to its "</evento>".
std::vector<std::string> CortarEventos(const std::string& texto)
{
    // The text has to begin at an event, since a piece starts where the previous one ended.
    // Whatever follows the last end tag is dropped, and a text without an end tag gives an empty
    // list.
    std::vector<std::string> r;
    size_t p = 0;
    while (true) {
        const size_t fim = texto.find("</evento>", p);
        if (fim == std::string::npos) break;
        // The 9 is the length of the closing evento tag, so the piece includes it and the next
        // search starts just behind it.
        r.push_back(texto.substr(p, fim + 9 - p));
        p = fim + 9;
    }
    return r;
}

// The element of that name, whole, from its start tag to its end tag.
std::string ElementoInteiro(const std::string& texto, const std::string& nome, size_t inicio = 0)
{
    // A hit counts only if the name ends there: looking for evento must pass over a tag that
    // merely starts with those letters. At the end of the text the null character matches none of
    // the accepted endings, and the search goes on to fail normally.
    size_t a = texto.find("<" + nome, inicio);
    while (a != std::string::npos) {
        const char c = a + 1 + nome.size() < texto.size() ? texto[a + 1 + nome.size()] : '\0';
        if (c == ' ' || c == '>' || c == '/') break;
        a = texto.find("<" + nome, a + 1);
    }
    if (a == std::string::npos) return {};
    const std::string fecha = "</" + nome + ">";
    // Takes the first end tag of that name, so an element that contains another of the same name
    // would be cut at the inner one.
    const size_t f = texto.find(fecha, a);
    if (f == std::string::npos) return {};
    return texto.substr(a, f + fecha.size() - a);
}

// What an element holds between its start and end tags.
std::string ConteudoElemento(const std::string& inteiro)
{
    const size_t a = inteiro.find('>');
    // Searching from the back finds the element's own end tag and keeps its children whole;
    // searching forward would stop at the first child's end tag.
    const size_t f = inteiro.rfind("</");
    if (a == std::string::npos || f == std::string::npos || f < a) return {};
    return inteiro.substr(a + 1, f - a - 1);
}

}  // namespace

std::string NomeSchemaEvento(TZUZuTipoEvento t, const std::string& NomeModelo)
{
    // Only teEPECNFe depends on the model: with NomeModelo "NFe" its name becomes e110140NFe,
    // while teCancelamento stays e110111 for every model.
    for (const TSchemaTipo& s : kSchemas)
        if (s.tipo == t) return t == teEPECNFe ? s.nome + NomeModelo : s.nome;
    return {};
}

// Works on a copy of the batch and writes nothing to Lote but the Ids, and those only at the very
// end. Each failure to sign or validate throws, so a caller that gets a text back has one that
// passed both schema checks.
std::string MontarMensagemEvento(TEventoNFe& Lote, const TParamsEnvioEvento& Params, TDFeSSL& SSL)
{
    // 1. A fresh batch with what each type carries.
    TEventoNFe envio;
    envio.idLote = Params.idLote;
    std::string schemaEvento;
    for (int i = 0; i < Lote.Evento.Count(); ++i) {
        const TInfEvento& o = Lote.Evento[i]->InfEvento;
        TInfEvento& e = envio.Evento.New()->InfEvento;
        // The environment comes from the parameters and not from the event, so the whole batch
        // goes out with a single one.
        e.tpAmb = Params.TpAmb;
        e.CNPJ = o.CNPJ;
        e.chNFe = o.chNFe;
        e.dhEvento = o.dhEvento;
        e.tpEvento = o.tpEvento;
        e.nSeqEvento = o.nSeqEvento;
        e.versaoEvento = o.versaoEvento;
        e.cOrgao = o.getcOrgao();
        e.detEvento.cOrgaoAutor = o.detEvento.cOrgaoAutor;
        e.detEvento.tpAutor = o.detEvento.tpAutor;
        e.detEvento.verAplic = o.detEvento.verAplic;
        if (o.tpEvento == teCancelamento || o.tpEvento == teCancSubst) {
            e.detEvento.nProt = o.detEvento.nProt;
            e.detEvento.xJust = o.detEvento.xJust;
        }
        if (o.tpEvento == teCancSubst) e.detEvento.chNFeRef = o.detEvento.chNFeRef;
        const std::string nome = NomeSchemaEvento(o.tpEvento, Params.NomeModelo);
        // Keeps the last name found, and that one schema file serves the details of all events in
        // step 7. The function therefore expects a batch of one event type.
        if (!nome.empty()) schemaEvento = nome;
    }

    // 2. The request as written.
    envio.Versao = Params.VersaoServico;
    envio.GerarXml();
    const std::string& xml = envio.XmlEnvio;

    // 3. Batch prefix and events text.
    const size_t inicioEventos = xml.find("<evento ");
    // Everything before the first event, that is, the opening of the batch with its number. With
    // no event this is the whole text, but such a batch also has no schema name and is refused in
    // step 6.
    const std::string prefixo = xml.substr(0, inicioEventos);
    std::string eventos;
    if (inicioEventos != std::string::npos) {
        const size_t fimLote = xml.rfind("</envEvento>");
        eventos = xml.substr(inicioEventos, (fimLote == std::string::npos ? xml.size() : fimLote) - inicioEventos);
    }

    // 4. One signature per event.
    std::string assinados;
    // Events are signed one at a time because each carries its own signature over its infEvento.
    // The unsigned text in eventos is kept for the detail check in step 7.
    for (const std::string& ev : CortarEventos(eventos)) {
        try {
            assinados += SSL.Assinar(ev, "evento", "infEvento");
        } catch (const EZUZuDFeException& e) {
            throw EZUZuDFeException(std::string("Falha ao assinar o Envio de Evento ") + "\r\n" + e.Message());
        } catch (const std::exception& e) {
            throw EZUZuDFeException(std::string("Falha ao assinar o Envio de Evento ") + "\r\n" + e.what());
        }
    }

    // 5. The message.
    std::string dados;
    // The signed text may start with an XML declaration, which is only valid at the very start of
    // a document. It is moved in front of the batch prefix instead of ending up inside the batch.
    const size_t decl = assinados.find("?>");
    if (decl != std::string::npos)
        dados = assinados.substr(0, decl + 2) + prefixo + assinados.substr(decl + 2) + "</envEvento>";
    else
        dados = prefixo + assinados + "</envEvento>";

    // 6. The whole message against the batch schema.
    std::string msg;
    bool valido = false;
    // Without a schema name the validator is not called at all, so valido stays false and the
    // message set below explains the refusal.
    if (!schemaEvento.empty()) valido = SSL.Validar(dados, Params.ArqSchemaMensagem, msg);
    if (!valido) {
        if (schemaEvento.empty() && msg.empty()) msg = "Schema do Evento não foi definido";
        throw EZUZuNFeException("Falha na validação da Mensagem do Evento: " + msg);
    }

    // 7. Each event's detail against its type's schema.
    const std::string arqDetalhe = Params.PastaSchemas + schemaEvento + "_v" + Params.VersaoServico + ".xsd";
    for (const std::string& ev : CortarEventos(eventos)) {
        const std::string det = ElementoInteiro(ev, "detEvento");
        // The start tag is rebuilt with version and namespace so that the detail can stand alone
        // as a document; only the content between the original tags is kept.
        const std::string texto = "<detEvento versao=\"" + Params.VersaoServico + "\" xmlns=\"" + kNsNFe + "\">" +
                                  ConteudoElemento(det) + "</detEvento>";
        msg.clear();
        if (!SSL.Validar(texto, arqDetalhe, msg))
            throw EZUZuNFeException("Falha na validação dos dados do Evento: " + msg);
    }

    // 8. The Ids go back to the component's batch.
    for (int i = 0; i < Lote.Evento.Count() && i < envio.Evento.Count(); ++i)
        Lote.Evento[i]->InfEvento.id = envio.Evento[i]->InfEvento.id;
    // The Ids were paired by position, which holds because the copy was filled in the order of
    // Lote. TratarRetornoEvento later names the stored files from them.
    return dados;
}

// Joins one sent event and its reply record into a single document. Both indexes count from zero
// in text order, so they must come from lists read in the same order as these texts. An index
// beyond the elements present gives an empty string.
std::string MontarProcEventoNFe(const std::string& Versao, const std::string& DadosMsg, int IndiceEvento,
                                const std::string& RetWS, int IndiceRetEvento)
{
    std::string evento;
    size_t p = 0;
    for (int i = 0; i <= IndiceEvento; ++i) {
        evento = ElementoInteiro(DadosMsg, "evento", p);
        if (evento.empty()) return {};
        // Continues behind the element just found; otherwise each turn would return the first one
        // again.
        p = DadosMsg.find(evento, p) + evento.size();
    }
    std::string registro;
    p = 0;
    for (int i = 0; i <= IndiceRetEvento; ++i) {
        registro = ElementoInteiro(RetWS, "retEvento", p);
        if (registro.empty()) return {};
        p = RetWS.find(registro, p) + registro.size();
    }
    // The outer elements are written anew, but infEvento is copied as it was sent, since the
    // signature was calculated over it.
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + "<procEventoNFe versao=\"" + Versao +
           "\" xmlns=\"" + kNsNFe + "\">" + "<evento versao=\"" + Versao + "\">" +
           ElementoInteiro(evento, "infEvento") + "<Signature xmlns=\"" + kNsDSig + "\">" +
           ConteudoElemento(ElementoInteiro(evento, "Signature")) + "</Signature>" + "</evento>" +
           "<retEvento versao=\"" + Versao + "\">" + ElementoInteiro(registro, "infEvento") + "</retEvento>" +
           "</procEventoNFe>";
}

// True means only that the batch was processed (cStat 128), not that its events were registered;
// the caller has to look at the cStat of each item. An event with no record for its key keeps the
// RetInfEvento it had.
bool TratarRetornoEvento(TEventoNFe& Lote, const TRetEventoNFe& Retorno, const std::string& DadosMsg,
                         const std::string& RetWS, const std::string& VersaoEvento, const TSalvarProcEvento& Salvar)
{
    if (Retorno.cStat != 128) return false;
    for (int i = 0; i < Lote.Evento.Count(); ++i) {
        TInfEventoCollectionItem& item = *Lote.Evento[i];
        for (int k = 0; k < Retorno.retEvento.Count(); ++k) {
            const TRetInfEvento& r = Retorno.retEvento[k]->RetInfEvento;
            // Records are matched by access key alone, and the first match wins through the break
            // below.
            if (r.chNFe != item.InfEvento.chNFe) continue;
            TRetInfEvento& a = item.RetInfEvento;
            a.tpAmb = r.tpAmb;
            a.nProt = r.nProt;
            a.dhRegEvento = r.dhRegEvento;
            a.cStat = r.cStat;
            a.xMotivo = r.xMotivo;
            // Only these three results produce a stored document; with any other the item still
            // receives status and reason, but XML and NomeArquivo are left alone.
            if (r.cStat == 135 || r.cStat == 136 || r.cStat == 155) {
                const std::string doc = MontarProcEventoNFe(VersaoEvento, DadosMsg, i, RetWS, k);
                // An empty function means saving is off: the document is still placed in the
                // item's XML, without a file name.
                if (Salvar) {
                    std::string digitos;
                    for (char c : item.InfEvento.id)
                        if (c >= '0' && c <= '9') digitos += c;
                    a.NomeArquivo = Salvar(item, digitos + "-procEventoNFe.xml", doc);
                }
                a.XML = doc;
            }
            break;
        }
    }
    return true;
}

TDestinoEvento DestinoEvento(TZUZuTipoEvento tpEvento, const std::string& chNFe, int UFCodigoConfigurado,
                             bool NFCeConfigurada, TZUZuTipoEmissao tpEmis)
{
    int cUF = 0;
    // The first two digits of the key are the state code: a key starting with 35 gives 3 * 10 + 5
    // = 35. A key that is too short or does not start with digits leaves 0.
    if (chNFe.size() >= 2 && std::isdigit(static_cast<unsigned char>(chNFe[0])) &&
        std::isdigit(static_cast<unsigned char>(chNFe[1])))
        cUF = (chNFe[0] - '0') * 10 + (chNFe[1] - '0');
    const std::string daChave = pcnConversao::CUFtoUF(cUF);
    // With contingency emission through one of the virtual authorizers the event goes there;
    // otherwise to the state in the key, which may differ from the configured one.
    auto porEmissao = [&] {
        if (tpEmis == teSVCAN) return std::string("SVC-AN");
        if (tpEmis == teSVCRS) return std::string("SVC-RS");
        return daChave;
    };
    TDestinoEvento d;
    switch (tpEvento) {
    case teCCe:
    case teCancelamento:
    case teCancSubst:
    case tePedProrrog1:
    case tePedProrrog2:
    case teCanPedProrrog1:
    case teCanPedProrrog2: d.UF = porEmissao(); return d;
    case teInsucessoEntregaNFe:
    case teCancInsucessoEntregaNFe: d.UF = "SVRS"; return d;
    case teConcFinanceira:
    case teCancConcFinanceira: d.UF = NFCeConfigurada ? daChave : "SVRS"; return d;
    default: break;
    }
    // Must stay ahead of the default at the end, which would send this EPEC to the national
    // environment.
    if (tpEvento == teEPECNFe && UFCodigoConfigurado == 35 && NFCeConfigurada) {
        d.Layout = LayNFCeEPEC;
        d.UF = porEmissao();
        return d;
    }
    // A range test over the enumeration, so it depends on the declaration order: a type inserted
    // between these two is sent to SVRS without further change.
    if (tpEvento >= teCancGenerico && tpEvento <= teAtualizacaoDataPrevisaoEntrega) {
        d.UF = "SVRS";
        return d;
    }
    d.Layout = LayNFeEventoAN;
    d.UF = "AN";
    return d;
}

// ------------------------------------------------------------ the service

TNFeEnvEvento::TNFeEnvEvento(TZUZuNFe& AOwner, TEventoNFe& AEvento) : TNFeWebService(AOwner), FPEvento(AEvento)
{
    // Creates FEventoRetorno, which the other methods dereference without a test.
    Clear();
}

void TNFeEnvEvento::Clear()
{
    TNFeWebService::Clear();
    Status = stNFeEvento;
    Layout = LayNFeEvento;
    ArqEnv = "ped-eve";
    ArqResp = "eve";
    cStat = 0;
    xMotivo.clear();
    FCNPJ.clear();
    TpAmb = FPZUZuNFe.Configuracoes().WebServices().Ambiente();
    // A new object drops the records of the previous reply, so references into the old one become
    // invalid.
    FEventoRetorno = std::make_unique<TRetEventoNFe>();
}

void TNFeEnvEvento::DefinirServicoEAction()
{
    // Fills in defaults only; a service or action already set is kept. The action is built from
    // Servico and so has to come second.
    if (Servico.empty()) Servico = GetUrlWsd() + "NFeRecepcaoEvento4";
    if (SoapAction.empty()) SoapAction = Servico + "/nfeRecepcaoEvento";
}

void TNFeEnvEvento::DefinirURL()
{
    FLayout = LayNFeEvento;
    TConfiguracoesNFe& c = FPZUZuNFe.Configuracoes();
    std::string prefixo = FPZUZuNFe.GetNomeModeloDFe();
    TDestinoEvento destino;
    destino.UF = c.WebServices().UF();
    if (FPEvento.Evento.Count() > 0) {
        // The first event decides address, environment and layout for the whole batch. Without
        // events the configured state and the plain event layout remain.
        const TInfEvento& e = FPEvento.Evento[0]->InfEvento;
        FCNPJ = e.CNPJ;
        TpAmb = e.tpAmb;
        FIE = e.detEvento.IE;
        // Characters 21 and 22 of the access key hold the document model. Any value other than 65
        // or 55, or a short key, leaves the prefix taken from the configuration.
        const std::string modelo = e.chNFe.size() >= 22 ? e.chNFe.substr(20, 2) : std::string();
        if (modelo == "65") prefixo = "NFCe";
        else if (modelo == "55")
            prefixo = "NFe";
        destino = DestinoEvento(e.tpEvento, e.chNFe, c.WebServices().UFCodigo(), c.Geral().ModeloDF() == moNFCe,
                                c.Geral().FormaEmissao());
        FLayout = destino.Layout;
    }
    double versao = VersaoDFToDbl(c.Geral().VersaoDF());
    URL = FPZUZuNFe.TZUZuDFe::LerServicoDeParams(prefixo, destino.UF, TpAmb, LayOutToServico(FLayout), versao, Servico,
                                                 SoapAction);
    VersaoServico = FPZUZuNFe.VersaoSchemaDoubleToString(versao);
}

void TNFeEnvEvento::DefinirDadosMsg()
{
    TParamsEnvioEvento p;
    p.idLote = idLote;
    p.TpAmb = TpAmb;
    p.VersaoServico = VersaoServico;
    p.ArqSchemaMensagem = FPZUZuNFe.GerarNomeArqSchema(FLayout, StrToFloatDef(VersaoServico, 1.0));
    p.PastaSchemas = IncludeTrailingPathDelimiter(FPZUZuNFe.Configuracoes().Arquivos().PathSchemas());
    p.NomeModelo = FPZUZuNFe.GetNomeModeloDFe();
    DadosMsg = MontarMensagemEvento(FPEvento, p, FPZUZuNFe.SSL());
}

bool TNFeEnvEvento::TratarResposta()
{
    FPEvento.idLote = idLote;
    RetWS = ExtrairResultado({"nfeRecepcaoEventoResult", "nfeRecepcaoEventoNFResult", "nfeResultMsg"});
    VerificarSemResposta();
    FEventoRetorno->XmlRetorno = RetWS;
    FEventoRetorno->LerXml();
    cStat = FEventoRetorno->cStat;
    xMotivo = FEventoRetorno->xMotivo;
    Msg = xMotivo;
    TpAmb = FEventoRetorno->tpAmb;

    TArquivosConfNFe& arq = FPZUZuNFe.Configuracoes().Arquivos();
    TSalvarProcEvento salvar;
    if (arq.SalvarEvento) {
        const TZUZuTipoEvento tipo =
            FPEvento.Evento.Count() > 0 ? FPEvento.Evento[0]->InfEvento.tpEvento : teNaoMapeado;
        // Captures tipo by value because the function is called after this block, and with it the
        // variable, has ended. Its result is the full path that goes into NomeArquivo.
        salvar = [&, tipo](const TInfEventoCollectionItem& item, const std::string& nome, const std::string& xml) {
            const std::string pasta = arq.GetPathEvento(tipo, item.InfEvento.CNPJ, item.InfEvento.detEvento.IE);
            FPZUZuNFe.Gravar(nome, xml, pasta);
            return IncludeTrailingPathDelimiter(pasta) + nome;
        };
    }
    return TratarRetornoEvento(FPEvento, *FEventoRetorno, DadosMsg, RetWS, "1.00", salvar);
}

std::string TNFeEnvEvento::GerarMsgLog()
{
    const TRetEventoNFe& r = *FEventoRetorno;
    std::string m = "Versão Layout: " + r.versao + " \r\nAmbiente: " + pcnConversao::TpAmbToStr(r.tpAmb) +
                    " \r\nVersão Aplicativo: " + r.verAplic + " \r\nStatus Código: " + std::to_string(r.cStat) +
                    " \r\nStatus Descrição: " + r.xMotivo + " \r\n";
    if (r.retEvento.Count() > 0) {
        // Shows the time of the first record only; a date of 0 counts as not informed and is
        // logged as empty text.
        const TDateTime dh = r.retEvento[0]->RetInfEvento.dhRegEvento;
        m += "Recebimento: " + (dh == 0 ? std::string() : FormatDateTime("dd/mm/yyyy hh:nn:ss", dh)) + " \r\n";
    }
    return m;
}

std::string TNFeEnvEvento::GerarPrefixoArquivo() { return std::to_string(idLote); }
