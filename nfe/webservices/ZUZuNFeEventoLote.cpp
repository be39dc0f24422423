// This source is compiled on its own, not in a batch of its library: its file-scope helpers and constants share their
// names with those of its neighbours.
#include "nfe/webservices/ZUZuNFeEventoLote.h"

#include "platform/uClasses.h"
#include "platform/uSysUtils.h"
#include "platform/uTimeZones.h"

#include "nfe/model/pcnConversao.h"
#include "nfe/model/pcnConversaoNFe.h"
#include "nfe/webservices/pcnRetEnvEventoNFe.h"
#include "nfe/xml/ZUZuDFeUtil.h"

namespace {

// Turns a numbered list of events into the text of the envEvento request, and one stored event
// document back into a list item. For writing, GerarXml walks the list and has GerarInfEvento
// build each event, which calls GerarDetEvento for the part that depends on the type; the nodes
// hang on the writer's own document and only the finished text reaches XmlEnvio. Problems in the
// data become alerts and never stop the writing. For reading, a TRetEventoNFe parses the text and
// its fields are copied into a new item. Versao and idLote have to be set before writing, as
// nothing here fills them.
const char* const kNsNFe = "http://www.portalfiscal.inf.br/nfe";

std::string SoDigitos(const std::string& s)
{
    std::string d;
    for (char c : s)
        if (c >= '0' && c <= '9') d += c;
    return d;
}

// Types whose official description carries accents keep them when written.
bool MantemAcentos(TZUZuTipoEvento t)
{
    // The second half compares positions in the enum, so it depends on the order of declaration: a
    // type inserted between the two bounds gets this treatment without being named here.
    return t == teAtorInteressadoNFe || t == teCancConcFinanceira ||
           (t >= tePagIntegLibCredPresAdq && t <= teAtualizacaoDataPrevisaoEntrega);
}

bool ManifestacaoDestinatario(TZUZuTipoEvento t)
{
    // In these events the author is the recipient of the note, not its issuer; GerarInfEvento
    // needs the distinction when it reads the series from the key.
    return t == teManifDestConfirmacao || t == teManifDestCiencia || t == teManifDestDesconhecimento ||
           t == teManifDestOperNaoRealizada;
}

std::string DataHoraEvento(TDateTime dh, int cOrgao)
{
    // In this mask nn stands for minutes, since mm is the month, and the quoted T is a literal.
    // The offset is looked up with the state and the date together, so the event's own date
    // decides it, not today's.
    return FormatDateTime("yyyy-mm-dd\"T\"hh:nn:ss", dh) + GetUTCUF(pcnConversao::CUFtoUF(cOrgao), dh);
}

}  // namespace

// Has to agree with the cases of the switch in GerarDetEvento: a type given its fields there must
// be added here too, and the reverse.
bool DetalheEventoCompleto(TZUZuTipoEvento t) { return t == teCancelamento || t == teCancSubst; }

std::unique_ptr<TZUZuXmlWriterOptions> TEventoNFe::CreateOptions() { return std::make_unique<TZUZuXmlWriterOptions>(); }

bool TEventoNFe::GerarXml()
{
    // Both are emptied first, so a second call on the same batch neither repeats old alerts nor
    // appends to the old document.
    ListaDeAlertas.Clear();
    Document().Clear();
    TZUZuXmlNode raiz = CreateElement("envEvento", kNsNFe);
    raiz.SetAttribute("versao", Versao);
    Document().SetDocumentElement(raiz);
    raiz.AppendChild(AddNode(tcInt64, "#1", "idLote", 1, 15, 1, idLote, "Numero do Lote"));

    for (int i = 0; i < Evento.Count(); ++i) {
        TInfEventoCollectionItem& item = *Evento[i];
        TInfEvento& ev = item.InfEvento;
        // The Id has a fixed width: 2 letters, 6 digits of type, 44 of key and 2 of sequence make
        // 54. For type 110111 and sequence 1 it is "ID110111", the key, then "01". Only digits of
        // the key are used, so a key typed with spaces still gives the right length.
        std::string seq = std::to_string(ev.nSeqEvento);
        if (seq.size() < 2) seq = std::string(2 - seq.size(), '0') + seq;
        const std::string id = "ID" + ev.getTipoEvento() + SoDigitos(ev.chNFe) + seq;
        ev.id = id;
        // A key that is too short shows up here as an Id below 54 characters. The event is written
        // all the same; the alert is the only sign.
        if (id.size() < 54) wAlerta("HP07", "ID", "", "ID de Evento inválido");

        TZUZuXmlNode evento = CreateElement("evento", kNsNFe);
        evento.SetAttribute("versao", Versao);
        evento.AppendChild(GerarInfEvento(item, id));
        // An event still to be sent has an empty URI and gets no signature element. An item read
        // back from a signed document carries one, and is written out together with its signature.
        if (!item.signature.URI.empty()) evento.AppendChild(GerarSignature(item.signature));
        raiz.AppendChild(evento);
    }
    // The limit is not enforced by cutting: with 21 events all 21 are written and one alert is
    // added.
    if (Evento.Count() > 20) wAlerta("#1", "evento", "", AlertaOcorrencias(20));

    // Line breaks are dropped from the serialised text, inside values as well as between elements.
    // This has to come before signing, because taking characters out afterwards would change the
    // signed content.
    std::string xml = Document().Xml();
    std::string limpo;
    limpo.reserve(xml.size());
    for (char c : xml)
        if (c != '\r' && c != '\n') limpo += c;
    XmlEnvio = limpo;
    return true;
}

TZUZuXmlNode TEventoNFe::GerarInfEvento(TInfEventoCollectionItem& item, const std::string& id)
{
    const TInfEvento& ev = item.InfEvento;
    TZUZuXmlNode inf = CreateElement("infEvento");
    inf.SetAttribute("Id", id);

    // Without a document of its own the event takes the one held in the access key, which is the
    // issuer's.
    std::string doc = SoDigitos(ev.CNPJ);
    if (doc.empty()) doc = ExtrairCNPJCPFChaveAcesso(ev.chNFe);
    // For series 910 to 969 the 14 digits are taken as a CPF padded with three zeros:
    // "00011122233344" becomes "11122233344" and so goes into the CPF element below.
    // Manifestations by the recipient are left out, because the series in the key describes the
    // issuer and says nothing about the recipient's document.
    if (doc.size() == 14) {
        const int serie = ExtrairSerieChaveAcesso(ev.chNFe);
        if (serie >= 910 && serie <= 969 && !ManifestacaoDestinatario(ev.tpEvento)) doc = doc.substr(3);
    }

    // Must come before the nodes below are created, since the description written by
    // GerarDetEvento is one of the texts it is meant for.
    if (MantemAcentos(ev.tpEvento)) Opcoes().RetirarAcentos = false;

    inf.AppendChild(AddNode(tcInt, "HP08", "cOrgao", 1, 2, 1, ev.getcOrgao()));
    inf.AppendChild(
        AddNode(tcStr, "HP09", "tpAmb", 1, 1, 1, pcnConversao::TpAmbToStr(ev.tpAmb), "Identificação do Ambiente"));
    // Length alone decides: whatever does not have 14 digits, an empty text included, takes the
    // CPF branch and is judged as a CPF.
    if (doc.size() == 14) {
        inf.AppendChild(AddNode(tcStr, "HP10", "CNPJ", 14, 14, 1, doc, "CNPJ(MF)"));
        if (!ValidarCNPJ(doc)) wAlerta("HP10", "CNPJ", "CNPJ(MF)", ERR_MSG_INVALIDO);
    } else {
        inf.AppendChild(AddNode(tcStr, "HP11", "CPF", 11, 11, 1, doc, "CPF"));
        if (!ValidarCPF(doc)) wAlerta("HP11", "CPF", "CPF", ERR_MSG_INVALIDO);
    }
    inf.AppendChild(AddNode(tcStr, "HP12", "chNFe", 44, 44, 1, ev.chNFe, "Chave do DFe"));
    if (!ValidarChave(ev.chNFe)) wAlerta("HP12", "chNFe", "", "Chave de NF-e inválida");
    // The offset comes from the same organ code that was written as cOrgao, so the local time and
    // its offset belong to one place.
    inf.AppendChild(AddNode(tcStr, "HP13", "dhEvento", 1, 50, 1, DataHoraEvento(ev.dhEvento, ev.getcOrgao())));
    inf.AppendChild(AddNode(tcInt, "HP14", "tpEvento", 6, 6, 1, ev.getTipoEvento()));
    // Written without padding, so sequence 1 is "1" here but "01" at the end of the Id.
    inf.AppendChild(AddNode(tcInt, "HP15", "nSeqEvento", 1, 2, 1, ev.nSeqEvento));
    // The batch's single Versao serves the batch, the event, this element and the detail; the
    // versaoEvento of an event is not consulted.
    inf.AppendChild(AddNode(tcStr, "HP16", "verEvento", 1, 4, 1, Versao));
    inf.AppendChild(GerarDetEvento(ev));
    return inf;
}

TZUZuXmlNode TEventoNFe::GerarDetEvento(const TInfEvento& ev)
{
    const TDetEvento& d = ev.detEvento;
    TZUZuXmlNode det = CreateElement("detEvento");
    det.SetAttribute("versao", Versao);
    det.AppendChild(AddNode(tcStr, "HP19", "descEvento", 4, 60, 1, ev.getDescEvento()));
    // The order of the calls is the order of the elements in the document, which a schema sequence
    // checks, so a new field has to go in at its proper place and not simply at the end.
    switch (ev.tpEvento) {
    case teCancelamento:
        det.AppendChild(AddNode(tcStr, "HP20", "nProt", 15, 15, 1, d.nProt));
        det.AppendChild(AddNode(tcStr, "HP21", "xJust", 15, 255, 1, d.xJust));
        break;
    case teCancSubst:
        // The substitution names who cancels (the issuer, by its state and
        // application) and the note that replaces the cancelled one.
        det.AppendChild(AddNode(tcInt, "HP20a", "cOrgaoAutor", 1, 2, 1, d.cOrgaoAutor));
        det.AppendChild(AddNode(tcStr, "HP20b", "tpAutor", 1, 1, 1, TipoAutorToStr(d.tpAutor)));
        det.AppendChild(AddNode(tcStr, "HP20c", "verAplic", 1, 20, 1, d.verAplic));
        det.AppendChild(AddNode(tcStr, "HP20", "nProt", 15, 15, 1, d.nProt));
        det.AppendChild(AddNode(tcStr, "HP21", "xJust", 15, 255, 1, d.xJust));
        det.AppendChild(AddNode(tcStr, "HP22", "chNFeRef", 44, 44, 1, d.chNFeRef));
        if (!ValidarChave(d.chNFeRef)) wAlerta("HP22", "chNFeRef", "", "Chave de NF-e inválida");
        break;
    default:
        // Other types are written with their description only; the
        // sending service's check of the detail refuses them before sending.
        break;
    }
    return det;
}

bool TEventoNFe::LerXMLFromString(const std::string& AXML)
{
    TRetEventoNFe leitor;
    leitor.XmlRetorno = AXML;
    const bool ok = leitor.LerXml();

    // The item is added whatever the reader answered. After a False the batch is still one item
    // longer, with the unread text in XML, and the caller has to allow for that.
    TInfEventoCollectionItem& item = *Evento.New();
    item.XML = AXML;
    const TInfEvento& o = leitor.InfEvento;
    TInfEvento& e = item.InfEvento;
    e.id = o.id;
    e.cOrgao = o.getcOrgao();
    e.tpAmb = o.tpAmb;
    e.CNPJ = o.CNPJ;
    e.chNFe = o.chNFe;
    e.dhEvento = o.dhEvento;
    e.tpEvento = o.tpEvento;
    e.nSeqEvento = o.nSeqEvento;
    e.versaoEvento = o.versaoEvento;

    const TDetEvento& od = o.detEvento;
    TDetEvento& d = e.detEvento;
    d.descEvento = od.descEvento;
    d.xCorrecao = od.xCorrecao;
    d.setxCondUso(od.xCondUso);
    d.nProt = od.nProt;
    d.xJust = od.xJust;
    d.chNFeRef = od.chNFeRef;
    d.cOrgaoAutor = od.cOrgaoAutor;
    d.tpAutor = od.tpAutor;
    d.verAplic = od.verAplic;
    d.dhEmi = od.dhEmi;
    d.tpNF = od.tpNF;
    d.IE = od.IE;
    d.dest = od.dest;
    d.vNF = od.vNF;
    d.vICMS = od.vICMS;
    d.vST = od.vST;
    // The source lists belong to leitor, which is gone when this method returns, so the contents
    // are copied into new items instead of keeping pointers.
    for (int i = 0; i < od.itemPedido.Count(); ++i) *d.itemPedido.New() = *od.itemPedido[i];
    d.idPedidoCancelado = od.idPedidoCancelado;
    d.dhEntrega = od.dhEntrega;
    d.nDoc = od.nDoc;
    d.xNome = od.xNome;
    d.latGPS = od.latGPS;
    d.longGPS = od.longGPS;
    d.hashComprovante = od.hashComprovante;
    d.dhHashComprovante = od.dhHashComprovante;
    d.nProtEvento = od.nProtEvento;
    d.tpAutorizacao = od.tpAutorizacao;
    if (od.autXML.Count() > 0) d.autXML.New()->Assign(*od.autXML[0]);
    d.dhTentativaEntrega = od.dhTentativaEntrega;
    d.nTentativa = od.nTentativa;
    d.tpMotivo = od.tpMotivo;
    d.xJustMotivo = od.xJustMotivo;
    d.hashTentativaEntrega = od.hashTentativaEntrega;
    d.dhHashTentativaEntrega = od.dhHashTentativaEntrega;
    d.UF = od.UF;
    for (int i = 0; i < od.detPag.Count(); ++i) *d.detPag.New() = *od.detPag[i];

    // Generic because each list has its own item type. It appends, which is enough here as the
    // lists of a new item start empty.
    auto copiar = [](const auto& de, auto& para) {
        for (int i = 0; i < de.Count(); ++i) *para.New() = *de[i];
    };
    // These groups belong to single event types, so they are copied by type; for any other type
    // they stay empty. A new type with a group of its own needs a case here, or its data is lost
    // in reading.
    switch (o.tpEvento) {
    case teCancGenerico:
        d.tpEventoAut = od.tpEventoAut;
        d.nProtEvento = od.nProtEvento;
        break;
    case teImporALCZFM: copiar(od.gConsumoZFM, d.gConsumoZFM); break;
    case tePerecPerdaRouboFurtoTranspContratFornec: copiar(od.gPerecimentoForn, d.gPerecimentoForn); break;
    case teFornecNaoRealizPagAntec: copiar(od.gItemNaoFornecido, d.gItemNaoFornecido); break;
    case teSolicApropCredPres: copiar(od.gCredPres, d.gCredPres); break;
    case teDestItemConsPessoal: copiar(od.gConsumo, d.gConsumo); break;
    case tePerecPerdaRouboFurtoTranspContratAqu: copiar(od.gPerecimento, d.gPerecimento); break;
    case teImobilizacaoItem: copiar(od.gImobilizacao, d.gImobilizacao); break;
    case teSolicApropCredCombustivel: copiar(od.gConsumoComb, d.gConsumoComb); break;
    case teSolicApropCredBensServicos: copiar(od.gCredito, d.gCredito); break;
    case teAtualizacaoDataPrevisaoEntrega: d.dPrevEntrega = od.dPrevEntrega; break;
    case teAceiteDebitoApuracaoNotaCredito:
    case teManifPedTransfCredIBSSucessao:
    case teManifPedTransfCredCBSSucessao: d.indAceitacao = od.indAceitacao; break;
    default: break;
    }

    item.signature.URI = leitor.signature.URI;
    item.signature.DigestValue = leitor.signature.DigestValue;
    item.signature.SignatureValue = leitor.signature.SignatureValue;
    item.signature.X509Certificate = leitor.signature.X509Certificate;

    // An item holds one registration, so the first one is taken. A document without any, such as a
    // bare request, leaves RetInfEvento at its defaults.
    if (leitor.retEvento.Count() > 0) {
        const TRetInfEvento& r = leitor.retEvento[0]->RetInfEvento;
        TRetInfEvento& a = item.RetInfEvento;
        a.Id = r.Id;
        a.tpAmb = r.tpAmb;
        a.verAplic = r.verAplic;
        a.cOrgao = r.cOrgao;
        a.cStat = r.cStat;
        a.xMotivo = r.xMotivo;
        a.chNFe = r.chNFe;
        a.tpEvento = r.tpEvento;
        a.xEvento = r.xEvento;
        a.nSeqEvento = r.nSeqEvento;
        a.cOrgaoAutor = r.cOrgaoAutor;
        a.CNPJDest = r.CNPJDest;
        a.emailDest = r.emailDest;
        a.dhRegEvento = r.dhRegEvento;
        a.nProt = r.nProt;
        a.XML = r.XML;
    }
    return ok;
}

// The lines are joined with nothing between them, so the item's XML holds the text without its
// line breaks and not an exact copy of the file.
bool TEventoNFe::LerXML(const std::string& CaminhoArquivo)
{
    TStringList linhas;
    linhas.LoadFromFile(CaminhoArquivo);
    std::string texto;
    for (int i = 0; i < linhas.Count(); ++i) texto += linhas[i];
    return LerXMLFromString(texto);
}

// The type comes from the caller and is not compared with the events. Some names start with the
// batch number, so batch 7 of cancellations gives "7-can-eve.xml"; others start with the key of
// the first event, and an empty batch then leaves only the suffix.
std::string TEventoNFe::ObterNomeArquivo(TZUZuTipoEvento tpEvento)
{
    const std::string lote = std::to_string(idLote);
    const std::string chave = Evento.Count() > 0 ? Evento[0]->InfEvento.chNFe : std::string();
    switch (tpEvento) {
    case teCCe: return lote + "-cce.xml";
    case teCancelamento:
    case teCancSubst: return lote + "-can-eve.xml";
    case teManifDestConfirmacao:
    case teManifDestCiencia:
    case teManifDestDesconhecimento:
    case teManifDestOperNaoRealizada: return lote + "-man-des.xml";
    case teEPECNFe: return chave + "-ped-epec.xml";
    case tePedProrrog1:
    case tePedProrrog2: return chave + "-ped-prorr.xml";
    case teCanPedProrrog1:
    case teCanPedProrrog2: return chave + "-can-prorr.xml";
    case teComprEntregaNFe: return chave + "-comp-entr.xml";
    case teCancComprEntregaNFe: return chave + "-can-entr.xml";
    case teAtorInteressadoNFe: return chave + "-ator-inter.xml";
    default: throw EventoException("Obter nome do arquivo de Evento não Implementado!");
    }
}
