/*
 * Signs fiscal XML, checks its signature and validates it against a schema, working on libxml2
 * trees. Each of the three public operations initialises the library, silences its error output
 * for the length of the call and parses the text into an owned document. Signing and checking
 * share the search for the Signature element and the canonicalisation, so a change to either
 * affects both sides. Digests, RSA and the certificate come from the FpDFeSSL facade, whose loaded
 * certificate is shared state. Signing has a fixed order: digest the content, write DigestValue,
 * then canonicalise and sign SignedInfo, which contains that value.
 */
#include "nfe/webservices/ZUZuDFeXmlSignLibXml2.h"

#include "platform/uBase64Codec.h"
#include "platform/uSysUtils.h"
#include "platform/uXmlSchemaCache.h"

#include "nfe/xml/ZUZuXmlDocument.h"

#include <algorithm>
#include <libxml/c14n.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlsave.h>
#include <libxml/xmlschemas.h>
#include <memory>

namespace {

const char* const kDSigNS = "http://www.w3.org/2000/09/xmldsig#";
const char* const kDeclaracaoUTF8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// Parsing options of every document: no entity substitution, no external
// DTD, no network.
const int kOpcoesParse = XML_PARSE_NONET;

// Must stay a real function even though it does nothing: with a null handler libxml2 goes back to
// its default reporting, which prints.
void SemSaida(void*, xmlErrorPtr) {}

// libxml2 reports its errors to the last-error record; nothing is printed.
class TErrosSilenciosos {
public:
    // Keeps the handler and context found on entry, so the destructor can hand them back to
    // whoever set them, also when an exception leaves the scope. Clearing the last error matters
    // as much: a message built later in the call can't then quote an error from an earlier one.
    TErrosSilenciosos() : FAnterior(xmlStructuredError), FCtx(xmlStructuredErrorContext)
    {
        xmlSetStructuredErrorFunc(nullptr, SemSaida);
        xmlResetLastError();
    }
    ~TErrosSilenciosos() { xmlSetStructuredErrorFunc(FCtx, FAnterior); }

private:
    xmlStructuredErrorFunc FAnterior;
    void* FCtx;
};

// Lets TDoc free the tree on every way out of a method, exceptions included. Nodes still linked
// into the tree go with it, so they must not be freed separately.
struct LiberaDoc {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
using TDoc = std::unique_ptr<xmlDoc, LiberaDoc>;

// Builds "msg --> code - text" from the last recorded error. Without a recorded error msg comes
// back unchanged, which is how Validar, passing an empty msg, notices that libxml2 gave no reason.
std::string TentaPegarMensagemErroDetalhada(const std::string& msg)
{
    const xmlError* e = xmlGetLastError();
    if (!e) return msg;
    std::string r = msg + " --> " + std::to_string(e->code);
    if (e->message) r += std::string(" - ") + e->message;
    return r;
}

// Looks at the first 50 characters only, enough for kDeclaracaoUTF8, which has 38. The search for
// "utf-8" starts at "encoding", so the same text earlier in the line doesn't count. Case is
// ignored.
bool DeclaraUTF8(const std::string& xml)
{
    const std::string inicio = LowerCase(xml.substr(0, 50));
    const size_t enc = inicio.find("encoding");
    return enc != std::string::npos && inicio.find("utf-8", enc) != std::string::npos;
}

// Cuts the first "<?...?>" pair wherever it stands and keeps the text on both sides; text without
// a complete pair comes back as it was.
std::string RemoverDeclaracao(const std::string& xml)
{
    const size_t a = xml.find("<?");
    if (a == std::string::npos) return xml;
    const size_t b = xml.find("?>", a);
    if (b == std::string::npos) return xml;
    return xml.substr(0, a) + xml.substr(b + 2);
}

// The caller owns the result and must test it for null, which is what malformed text gives. No
// encoding is passed, so the one used comes from the document itself.
xmlDoc* Interpretar(const std::string& xml)
{
    return xmlReadMemory(xml.data(), int(xml.size()), nullptr, nullptr, kOpcoesParse);
}

// Compares the namespace address and not the prefix: "<ds:Signature>" bound to XML-DSig matches, a
// Signature in another namespace or in none doesn't.
bool EhAssinatura(xmlNode* n)
{
    return n && n->type == XML_ELEMENT_NODE && xmlStrEqual(n->name, BAD_CAST "Signature") && n->ns &&
           xmlStrEqual(n->ns->href, BAD_CAST kDSigNS);
}

// "ds:SignedInfo" gives "SignedInfo"; a name without a colon is just trimmed. libxml2 keeps the
// prefix apart from the node name, so comparing with the full text would find nothing.
std::string SemPrefixo(std::string nome)
{
    nome = Trim(nome);
    const size_t p = nome.find(':');
    return p == std::string::npos ? nome : nome.substr(p + 1);
}

// libxml2 hands out an allocated copy that has to go back through xmlFree, hence the move into a
// std::string first.
std::string Conteudo(xmlNode* n)
{
    xmlChar* c = xmlNodeGetContent(n);
    std::string r = c ? reinterpret_cast<const char*>(c) : "";
    xmlFree(c);
    return r;
}

std::string SerializarComLibXml2(xmlDoc* doc)
{
    xmlBuffer* buf = xmlBufferCreate();
    // XML_SAVE_NO_EMPTY writes an element without content as "<x></x>" and not as "<x/>".
    xmlSaveCtxt* ctx = xmlSaveToBuffer(buf, "UTF-8", XML_SAVE_NO_EMPTY);
    std::string r;
    if (ctx) {
        xmlSaveDoc(ctx, doc);
        // Closing the context flushes it, so the buffer may be read only after this call.
        xmlSaveClose(ctx);
        r.assign(reinterpret_cast<const char*>(xmlBufferContent(buf)), size_t(xmlBufferLength(buf)));
    }
    xmlBufferFree(buf);
    return r;
}

// The document as libxml2 saves it in UTF-8 with its declaration. A
// document of one element holding elements, texts and CDATA sections only
// (what a signed note is) is written here directly, byte for byte the same.
std::string Serializar(xmlDoc* doc)
{
    xmlNode* raiz = xmlDocGetRootElement(doc);
    // The direct way is taken only where nothing but the root would be written: no comment or
    // instruction beside it, no DTD, and a standalone below zero, meaning that the document gave
    // no standalone value.
    if (raiz && doc->children == raiz && !raiz->next && !doc->intSubset && !doc->extSubset && doc->encoding &&
        doc->standalone < 0 && doc->version && xmlStrEqual(doc->version, BAD_CAST "1.0")) {
        std::string r = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
        r.reserve(16 * 1024);
        // On false, whatever was already appended to r is dropped with it and libxml2 writes the
        // whole document instead.
        if (EscreverElementoXml(raiz, r)) {
            r += '\n';
            return r;
        }
    }
    return SerializarComLibXml2(doc);
}

std::string SemQuebras(std::string s)
{
    if (Trim(s).empty()) return s;
    s.erase(std::remove_if(s.begin(), s.end(), [](char c) { return c == '\r' || c == '\n'; }), s.end());
    return s;
}

}  // namespace

// Walks the subtree without recursion: first down to the children, then to the next sibling, then
// up until a parent has one. An empty name answers the start itself, so an empty infElement makes
// CanonC14n take the whole document.
xmlNode* LibXmlLookUpNode(xmlNode* start, const std::string& nomeDado, const std::string& ns)
{
    const std::string nome = SemPrefixo(nomeDado);
    if (nome.empty() || !start) return start;
    // Document order over the subtree, the start included.
    xmlNode* n = start;
    while (n) {
        if (n->type == XML_ELEMENT_NODE && xmlStrEqual(n->name, BAD_CAST nome.c_str()) &&
            (ns.empty() || (n->ns && xmlStrEqual(n->ns->href, BAD_CAST ns.c_str()))))
            return n;
        if (n->children && n->type == XML_ELEMENT_NODE) {
            n = n->children;
            continue;
        }
        while (n && n != start && !n->next) n = n->parent;
        // Being back at the start means the subtree is used up. Going on to its next sibling would
        // leave the part the caller asked to search.
        if (!n || n == start) return nullptr;
        n = n->next;
    }
    return nullptr;
}

void TDFeSSLXmlSignLibXml2::VerificarValoresPadrao(std::string& SignatureNode, std::string& SelectionNamespaces)
{
    SignatureNode = "Signature";
    SelectionNamespaces = kDSigNS;
}

// The flag belongs to this object, so several signers may each call xmlInitParser; libxml2 accepts
// repeated calls.
void TDFeSSLXmlSignLibXml2::InitLibXML2()
{
    if (LibXml2Inicializada) return;
    xmlInitParser();
    LibXml2Inicializada = true;
}

// Searches from the most specific place outwards. With infElement found, its later siblings are
// tried from the last one backwards, then forwards, which also serves an infElement that is the
// root itself. After that come the root's last child and the nodes following the root. Null means
// there is no signature in any of these places, though one may lie deeper in the tree.
xmlNode* TDFeSSLXmlSignLibXml2::LibXmlFindSignatureNode(xmlDoc* doc, std::string SignatureNode,
                                                        const std::string& infElement, std::string SelectionNamespaces)
{
    VerificarValoresPadrao(SignatureNode, SelectionNamespaces);
    xmlNode* root = xmlDocGetRootElement(doc);
    if (!root) return nullptr;
    xmlNode* inf = nullptr;
    if (!Trim(infElement).empty()) {
        inf = LibXmlLookUpNode(root, infElement);
        if (inf && inf->parent && inf->parent->type == XML_ELEMENT_NODE)
            for (xmlNode* n = inf->parent->last; n && n != inf; n = n->prev)
                if (EhAssinatura(n)) return n;
        if (inf)
            for (xmlNode* n = inf->next; n; n = n->next)
                if (EhAssinatura(n)) return n;
    }
    if (EhAssinatura(root->last)) return root->last;
    for (xmlNode* n = root->next; n; n = n->next)
        if (EhAssinatura(n)) return n;
    return nullptr;
}

// Takes the first element of that name in document order, so with several of them in one document
// the earliest one is canonicalised.
std::string TDFeSSLXmlSignLibXml2::CanonC14n(xmlDoc* doc, const std::string& nome)
{
    xmlNode* root = xmlDocGetRootElement(doc);
    if (!root) throw EZUZuDFeException("Erro: Falha ao localizar o nó Raiz");
    xmlNode* node = LibXmlLookUpNode(root, nome);
    if (!node) throw EZUZuDFeException("Erro: Falha ao localizar o nó de Assinatura");
    return CanonC14n(doc, node);
}

// A null node or the root gives the canonical form of the whole document. Other nodes are copied
// first, because the dump below works on a complete document. Inclusive canonicalisation writes
// inherited namespaces on the top element, so the copy has to declare them itself: an infNFe
// written without xmlns still comes out carrying the root's namespace.
std::string TDFeSSLXmlSignLibXml2::CanonC14n(xmlDoc* doc, xmlNode* node)
{
    xmlNode* root = xmlDocGetRootElement(doc);
    TDoc novo;
    xmlDoc* alvo = doc;
    if (node && node != root) {
        // The element standing alone, with the root's namespaces declared on it.
        novo.reset(xmlNewDoc(BAD_CAST "1.0"));
        xmlNode* copia = novo ? xmlDocCopyNode(node, novo.get(), 1) : nullptr;
        if (!copia) throw EZUZuDFeException("Erro ao selecionar os elementos do XML.");
        xmlDocSetRootElement(novo.get(), copia);
        bool daqui = false;
        for (xmlNs* ns = root ? root->nsDef : nullptr; ns; ns = ns->next) {
            if (ns == root->ns) daqui = true;
            if (!daqui) continue;
            // Copying the node already declares the namespaces it uses, and one element can't
            // declare the same prefix twice.
            bool jaDeclara = false;
            for (xmlNs* d = copia->nsDef; d; d = d->next)
                if (xmlStrEqual(d->prefix, ns->prefix)) jaDeclara = true;
            if (!jaDeclara) xmlNewNs(copia, ns->href, ns->prefix);
        }
        alvo = novo.get();
    }
    xmlChar* out = nullptr;
    // The null node set selects the whole document, XML_C14N_1_0 the inclusive form, and the zero
    // leaves comments out. The result is a byte count, negative on failure.
    const int n = xmlC14NDocDumpMemory(alvo, nullptr, XML_C14N_1_0, nullptr, 0, &out);
    if (n < 0 || !out) {
        xmlFree(out);
        throw EZUZuDFeException("Erro ao aplicar transformação C14N");
    }
    std::string r(reinterpret_cast<const char*>(out), size_t(n));
    xmlFree(out);
    return r;
}

// Returns the document with its new Signature as last child of docElement, or throws when parsing
// fails or an expected element is missing. A declaration is put in front for parsing when the text
// has no UTF-8 one, and taken off again at the end.
std::string TDFeSSLXmlSignLibXml2::Assinar(const std::string& ConteudoXML, const std::string& docElement,
                                           const std::string& infElement, const std::string& SignatureNode,
                                           const std::string& SelectionNamespaces, const std::string& IdSignature,
                                           const std::string& IdAttr, const std::string& IdSignatureValue)
{
    InitLibXML2();
    TErrosSilenciosos silencio;
    std::string xml = ConteudoXML;
    bool adicionou = false;
    if (!DeclaraUTF8(xml)) {
        xml = kDeclaracaoUTF8 + RemoverDeclaracao(xml);
        adicionou = true;
    }
    const std::string uri = EncontrarURI(xml, docElement, IdAttr);

    TDoc doc(Interpretar(xml));
    if (!doc)
        throw EZUZuDFeException(TentaPegarMensagemErroDetalhada("Erro: Falha ao interpretar o XML \"xmlParseDoc\""));

    // Signing again replaces the old signature.
    if (xmlNode* antiga = LibXmlFindSignatureNode(doc.get(), SignatureNode, infElement, SelectionNamespaces)) {
        // Unlinking comes first because xmlFreeNode leaves the neighbours' pointers alone. Both
        // steps must precede the digest, which could otherwise cover the old signature.
        xmlUnlinkNode(antiga);
        xmlFreeNode(antiga);
    }

    // Taken before the new Signature is attached, as an enveloped signature isn't part of what it
    // digests. An empty URI stands for the whole document.
    const std::string canonico = uri.empty() ? CanonC14n(doc.get(), nullptr) : CanonC14n(doc.get(), infElement);

    // The wrapper gives the parser a single root; only its children are copied into the document.
    const std::string modelo =
        "<a>" + SignatureElement(uri, true, IdSignature, FpDFeSSL.SSLDgst, IdSignatureValue) + "</a>";
    TDoc docModelo(xmlReadMemory(modelo.data(), int(modelo.size()), nullptr, "UTF-8", kOpcoesParse));
    xmlNode* raiz = xmlDocGetRootElement(doc.get());
    xmlNode* destino = raiz ? LibXmlLookUpNode(raiz, docElement) : nullptr;
    if (!docModelo || !xmlDocGetRootElement(docModelo.get()) || !destino)
        throw EZUZuDFeException("Nenhum elemento encontrado");
    xmlNode* assinatura = nullptr;
    for (xmlNode* n = xmlDocGetRootElement(docModelo.get())->children; n; n = n->next) {
        xmlNode* copia = xmlDocCopyNode(n, doc.get(), 1);
        if (!copia) continue;
        xmlAddChild(destino, copia);
        if (!assinatura && copia->type == XML_ELEMENT_NODE) assinatura = copia;
    }
    if (!assinatura) throw EZUZuDFeException("Nenhum elemento encontrado");

    xmlNode* digest = LibXmlLookUpNode(assinatura, "DigestValue");
    if (!digest) throw EZUZuDFeException("Node DigestValue não encontrado");
    const std::string valorDigest = FpDFeSSL.CalcHash(canonico, FpDFeSSL.SSLDgst, outBase64, false);
    // SignedInfo contains this value, so it must be in place before SignedInfo is canonicalised
    // below.
    xmlNodeSetContent(digest, BAD_CAST valorDigest.c_str());

    xmlNode* signedInfo = LibXmlLookUpNode(assinatura, "SignedInfo");
    if (!signedInfo) throw EZUZuDFeException("Node SignedInfo não encontrado");
    // SignedInfo is canonicalised while attached to the document, so that the root's namespaces
    // reach it as they will when the signature is checked.
    const std::string canonSI = CanonC14n(doc.get(), signedInfo);
    const std::string valorAssinatura = FpDFeSSL.CalcHash(canonSI, FpDFeSSL.SSLDgst, outBase64, true);
    xmlNode* sigValue = LibXmlLookUpNode(assinatura, "SignatureValue");
    if (!sigValue) throw EZUZuDFeException("Node SignatureValue não encontrado");
    xmlNodeSetContent(sigValue, BAD_CAST valorAssinatura.c_str());

    xmlNode* x509 = LibXmlLookUpNode(assinatura, "X509Certificate");
    if (!x509) throw EZUZuDFeException("Node X509Certificate não encontrado");
    // X509Certificate lies outside SignedInfo, so filling it after signing leaves the signed bytes
    // unchanged.
    xmlNodeSetContent(x509, BAD_CAST FpDFeSSL.DadosCertificado().DERBase64.c_str());

    std::string r = Serializar(doc.get());
    if (adicionou) r = RemoverDeclaracao(r);
    // Line breaks go after digesting: the system sends documents on one line.
    return SemQuebras(std::move(r));
}

// True means valid; otherwise MsgErro tells whether the document, the schema or the validation
// itself failed.
bool TDFeSSLXmlSignLibXml2::Validar(const std::string& ConteudoXML, const std::string& ArqSchema, std::string& MsgErro)
{
    MsgErro.clear();
    InitLibXML2();
    TErrosSilenciosos silencio;
    TDoc doc(Interpretar(ConteudoXML));
    if (!doc || !xmlDocGetRootElement(doc.get())) {
        MsgErro = TentaPegarMensagemErroDetalhada("Erro: Falha ao interpretar o XML \"xmlParseDoc\"");
        return false;
    }
    // The schema is read on its first use and kept (read again when its
    // files change): reading the national schema costs many times the
    // validation of a note.
    TXmlSchemaFailure falha;
    std::shared_ptr<const TXmlSchema> schema = CachedXmlSchema(ArqSchema, falha);
    if (!schema) {
        MsgErro =
            TentaPegarMensagemErroDetalhada(falha == TXmlSchemaFailure::ParserContext
                                                ? "Error: não foi possivel criar um contexto de validação para o Schema"
                                                : "Erro: Schema inválido");
        return false;
    }
    xmlSchemaValidCtxt* vctx = xmlSchemaNewValidCtxt(schema->Get());
    if (!vctx) {
        MsgErro = TentaPegarMensagemErroDetalhada("Erro: Não foi possivel criar um contexto para o Schema");
        return false;
    }
    xmlResetLastError();
    // Zero is valid, a positive value means the document breaks the schema, a negative one an
    // internal failure. The message comes from the last recorded error, so with several violations
    // the last one is shown.
    const int r = xmlSchemaValidateDoc(vctx, doc.get());
    if (r != 0) {
        MsgErro = TentaPegarMensagemErroDetalhada("");
        if (MsgErro.empty()) MsgErro = "Erro indefinido, ao validar o Documento com o Schema";
    }
    // The context refers to the schema and the document, so it's released while both are still
    // held; the shared pointer keeps the schema until return.
    xmlSchemaFreeValidCtxt(vctx);
    return r == 0;
}

// Compares the content's digest first and checks the RSA signature over SignedInfo only if that
// matches, so MsgErro tells altered content from a bad signature. Exceptions of type Exception end
// as a false result with their text.
bool TDFeSSLXmlSignLibXml2::VerificarAssinatura(const std::string& ConteudoXML, std::string& MsgErro,
                                                const std::string& infElement, const std::string& SignatureNode,
                                                const std::string& SelectionNamespaces, const std::string&,
                                                const std::string&)
{
    MsgErro.clear();
    InitLibXML2();
    TErrosSilenciosos silencio;
    bool resultado = false;
    TDoc doc;
    try {
        doc.reset(Interpretar(ConteudoXML));
        if (!doc) {
            MsgErro = TentaPegarMensagemErroDetalhada("Erro: Falha ao interpretar o XML \"xmlParseDoc\"");
        } else if (!xmlDocGetRootElement(doc.get())) {
            MsgErro = "Erro: Falha ao localizar o nó Raiz";
        } else if (xmlNode* assinatura =
                       LibXmlFindSignatureNode(doc.get(), SignatureNode, infElement, SelectionNamespaces);
                   !assinatura) {
            MsgErro = "Erro: Falha ao localizar o nó de Assinatura";
        } else {
            xmlBuffer* buf = xmlBufferCreate();
            xmlNodeDump(buf, doc.get(), assinatura, 0, 0);
            const std::string texto(reinterpret_cast<const char*>(xmlBufferContent(buf)), size_t(xmlBufferLength(buf)));
            xmlBufferFree(buf);
            std::string uri;
            const std::string marca = "<Reference URI=\"";
            // From <Reference URI="#NFe35"> this takes "#NFe35". A non-empty value selects
            // infElement for the digest, an empty one the whole document.
            if (size_t p = texto.find(marca); p != std::string::npos) {
                const size_t ini = p + marca.size();
                const size_t fim = texto.find("\">", ini);
                if (fim != std::string::npos) uri = texto.substr(ini, fim - ini);
            } else if (xmlNode* referencia = LibXmlLookUpNode(assinatura, "Reference", kDSigNS)) {
                // A signature written under a prefix ("<ds:Reference"): the
                // reference's own attribute.
                if (xmlChar* valor = xmlGetNoNsProp(referencia, BAD_CAST "URI")) {
                    uri = reinterpret_cast<const char*>(valor);
                    xmlFree(valor);
                }
            }
            xmlNode* nDigest = LibXmlLookUpNode(assinatura, "DigestValue");
            const std::string digestValue = DecodeBase64(nDigest ? Conteudo(nDigest) : "");
            // The algorithm is read from the signature and not from the facade's setting, so a
            // document signed with another digest can be checked too.
            const TSSLDgst dgst = GetSignDigestAlgorithm(texto);

            std::string canonico;
            if (!uri.empty()) {
                canonico = CanonC14n(doc.get(), infElement);
            } else {
                xmlNode* raiz = xmlDocGetRootElement(doc.get());
                // The signature leaves the tree only while the document is canonicalised. It has
                // to return, as SignedInfo is looked up from the root further down.
                xmlUnlinkNode(assinatura);
                canonico = CanonC14n(doc.get(), raiz);
                xmlAddChild(raiz, assinatura);
            }
            if (!FpDFeSSL.ValidarHash(canonico, dgst, digestValue.empty() ? std::string(" ") : digestValue, false)) {
                MsgErro = "DigestValue não confere. Conteúdo de \"" + infElement + "\" foi alterado";
            } else {
                xmlNode* nCert = LibXmlLookUpNode(assinatura, "X509Certificate");
                xmlNode* nValor = LibXmlLookUpNode(assinatura, "SignatureValue");
                FpDFeSSL.CarregarCertificadoPublico(nCert ? Trim(Conteudo(nCert)) : "");
                const std::string canonSI = CanonC14n(doc.get(), "SignedInfo");
                const std::string valor = DecodeBase64(nValor ? Conteudo(nValor) : "");
                resultado = !valor.empty() && FpDFeSSL.ValidarHash(canonSI, dgst, valor, true);
                if (!resultado) MsgErro = "Assinatura inválida";
            }
        }
    } catch (const Exception& e) {
        MsgErro = e.Message();
        resultado = false;
    }
    // Runs on success and failure alike. Since the check may have loaded the certificate found in
    // the document, a caller that goes on to sign must have its own loaded again.
    FpDFeSSL.DescarregarCertificado();
    return resultado;
}
