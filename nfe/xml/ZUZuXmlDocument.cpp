#include "nfe/xml/ZUZuXmlDocument.h"

#include "platform/uSysUtils.h"
#include "platform/uXmlParse.h"

#include <algorithm>
#include <cstring>
#include <libxml/xmlsave.h>

namespace {

constexpr int kSaveOptions = XML_SAVE_NO_DECL | XML_SAVE_NO_EMPTY;

const xmlChar* X(const std::string& s) { return reinterpret_cast<const xmlChar*>(s.c_str()); }
std::string S(const xmlChar* s) { return s ? std::string(reinterpret_cast<const char*>(s)) : std::string(); }

bool IsElement(xmlNodePtr n) { return n && n->type == XML_ELEMENT_NODE; }

std::string QualifiedName(xmlNodePtr n)
{
    if (n->ns && n->ns->prefix) return S(n->ns->prefix) + ":" + S(n->name);
    return S(n->name);
}

// The wrapper that owns a node's document (set by TZUZuXmlDocument).
TZUZuXmlDocument* OwnerOf(xmlNodePtr n)
{
    return n && n->doc ? static_cast<TZUZuXmlDocument*>(n->doc->_private) : nullptr;
}

// Writes a document or one node with the save options; raises libxml2's
// message on failure.
template <class Save>
std::string Serialise(Save save, size_t hint)
{
    TXmlErrorCapture errors;
    xmlBufferPtr buffer = xmlBufferCreateSize(hint);
    if (!buffer) throw Exception("Out of memory");
    // The tree holds UTF-8 and the text is UTF-8: no encoder is put between
    // them (it would only copy every byte), and the content escaping is
    // libxml2's own for an encoded output (&, <, > and CR), so characters
    // beyond ASCII stay as they are.
    xmlSaveCtxtPtr ctxt = xmlSaveToBuffer(buffer, nullptr, kSaveOptions);
    if (!ctxt) {
        xmlBufferFree(buffer);
        throw Exception(errors.First().empty() ? std::string("Erro ao gravar o XML") : errors.First());
    }
    xmlSaveSetEscape(ctxt, nullptr);
    const long written = save(ctxt);
    const int closed = xmlSaveClose(ctxt);
    std::string text(reinterpret_cast<const char*>(xmlBufferContent(buffer)), size_t(xmlBufferLength(buffer)));
    xmlBufferFree(buffer);
    if (written < 0 || closed < 0)
        throw Exception(errors.First().empty() ? std::string("Erro ao gravar o XML") : errors.First());
    return text;
}

// The writers' trees hold elements, texts and CDATA sections only; those are
// written here straight into the text, byte for byte as libxml2's own save
// would write them with the two options (a note is thousands of small
// pieces, which libxml2's output buffer handles one call each). Anything
// else (comments, entity references, processing instructions of a parsed
// document) answers false and the caller lets libxml2 write the whole.
void AppendEscaped(std::string& out, const xmlChar* text, bool attribute)
{
    if (!text) return;
    const char* p = reinterpret_cast<const char*>(text);
    const char* run = p;
    for (;; ++p) {
        const char* escape = nullptr;
        switch (*p) {
        case '\0': out.append(run, size_t(p - run)); return;
        case '&': escape = "&amp;"; break;
        case '<': escape = "&lt;"; break;
        case '>': escape = "&gt;"; break;
        case '\r': escape = "&#13;"; break;
        case '"': escape = attribute ? "&quot;" : nullptr; break;
        case '\n': escape = attribute ? "&#10;" : nullptr; break;
        case '\t': escape = attribute ? "&#9;" : nullptr; break;
        default: break;
        }
        if (escape) {
            out.append(run, size_t(p - run));
            out += escape;
            run = p + 1;
        }
    }
}

void AppendName(std::string& out, const xmlNs* ns, const xmlChar* name)
{
    if (ns && ns->prefix) {
        out += reinterpret_cast<const char*>(ns->prefix);
        out += ':';
    }
    out += reinterpret_cast<const char*>(name);
}

bool EscreverNo(xmlNodePtr node, std::string& out)
{
    switch (node->type) {
    case XML_TEXT_NODE:
        // libxml2 names a text meant to be written unescaped "textnoenc".
        if (node->name && node->name[0] == 't' && node->name[4] != '\0') return false;
        AppendEscaped(out, node->content, false);
        return true;
    case XML_CDATA_SECTION_NODE: {
        const std::string content = S(node->content);
        if (content.find("]]>") != std::string::npos) return false;
        out += "<![CDATA[";
        out += content;
        out += "]]>";
        return true;
    }
    case XML_ELEMENT_NODE: {
        out += '<';
        AppendName(out, node->ns, node->name);
        for (xmlNsPtr ns = node->nsDef; ns; ns = ns->next) {
            // libxml2 quotes a namespace name as it stands, unescaped.
            if (ns->href && std::strpbrk(reinterpret_cast<const char*>(ns->href), "&<>\"\r\n\t")) return false;
            out += ns->prefix ? " xmlns:" + S(ns->prefix) + "=\"" : std::string(" xmlns=\"");
            AppendEscaped(out, ns->href, true);
            out += '"';
        }
        for (xmlAttrPtr a = node->properties; a; a = a->next) {
            out += ' ';
            AppendName(out, a->ns, a->name);
            out += "=\"";
            for (xmlNodePtr v = a->children; v; v = v->next) {
                if (v->type != XML_TEXT_NODE) return false;
                AppendEscaped(out, v->content, true);
            }
            out += '"';
        }
        out += '>';
        for (xmlNodePtr c = node->children; c; c = c->next)
            if (!EscreverNo(c, out)) return false;
        out += "</";
        AppendName(out, node->ns, node->name);
        out += '>';
        return true;
    }
    default: return false;
    }
}

}  // namespace

bool EscreverElementoXml(xmlNodePtr element, std::string& out)
{
    return element && element->type == XML_ELEMENT_NODE && EscreverNo(element, out);
}

// ------------------------------------------------------------ TZUZuXmlNode

std::string TZUZuXmlNode::Name() const { return FNode ? QualifiedName(FNode) : std::string(); }
std::string TZUZuXmlNode::LocalName() const { return FNode ? S(FNode->name) : std::string(); }
std::string TZUZuXmlNode::Prefix() const { return FNode && FNode->ns ? S(FNode->ns->prefix) : std::string(); }
std::string TZUZuXmlNode::NamespaceURI() const { return FNode && FNode->ns ? S(FNode->ns->href) : std::string(); }

std::string TZUZuXmlNode::Content() const
{
    if (!FNode) return {};
    xmlChar* content = xmlNodeGetContent(FNode);
    std::string text = S(content);
    xmlFree(content);
    return text;
}

void TZUZuXmlNode::SetContent(const std::string& text)
{
    if (!FNode) return;
    // Child elements made by CreateElement must outlive this call (their
    // document frees them); everything else under the node goes now.
    TZUZuXmlDocument* owner = OwnerOf(FNode);
    for (xmlNodePtr c = FNode->children; c;) {
        xmlNodePtr next = c->next;
        xmlUnlinkNode(c);
        if (IsElement(c) && owner) owner->KeepUnattached(c);
        else
            xmlFreeNode(c);
        c = next;
    }
    xmlNodePtr child = nullptr;
    const std::string open = "<![CDATA[";
    const size_t at = text.find(open);
    if (at != std::string::npos) {
        const size_t start = at + open.size();
        const size_t end = text.find("]]>", start);
        const std::string inner = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        child = xmlNewCDataBlock(FNode->doc, X(inner), int(inner.size()));
    } else {
        child = xmlNewDocTextLen(FNode->doc, X(text), int(text.size()));
    }
    if (!child || !xmlAddChild(FNode, child)) throw Exception("Erro ao definir o conteúdo do elemento " + Name());
}

void TZUZuXmlNode::AppendChild(TZUZuXmlNode child)
{
    if (!FNode || !child.FNode) return;
    xmlUnlinkNode(child.FNode);
    if (!xmlAddChild(FNode, child.FNode)) throw Exception("Erro ao adicionar o elemento " + child.Name());
}

void TZUZuXmlNode::RemoveChild(TZUZuXmlNode child)
{
    if (!FNode || !child.FNode || child.FNode->parent != FNode) return;
    xmlNodePtr c = child.FNode;
    xmlUnlinkNode(c);
    TZUZuXmlDocument* owner = OwnerOf(FNode);
    if (IsElement(c) && owner) owner->KeepUnattached(c);
    else
        xmlFreeNode(c);
}

TZUZuXmlNode TZUZuXmlNode::AddChild(const std::string& name)
{
    if (!FNode) return {};
    xmlNodePtr child = xmlNewChild(FNode, nullptr, X(name), nullptr);
    if (!child) throw Exception("Erro ao adicionar o elemento " + name);
    return TZUZuXmlNode(child);
}

void TZUZuXmlNode::SetAttribute(const std::string& name, const std::string& value)
{
    if (!FNode || name.empty() || !xmlSetProp(FNode, X(name), X(value))) throw Exception("Erro ao adicionar atributo");
}

bool TZUZuXmlNode::HasAttribute(const std::string& name) const
{
    return FNode && xmlHasProp(FNode, X(name)) != nullptr;
}

std::string TZUZuXmlNode::GetAttribute(const std::string& name) const
{
    if (!FNode) return {};
    xmlChar* value = xmlGetProp(FNode, X(name));
    std::string text = S(value);
    xmlFree(value);
    return text;
}

TZUZuXmlNode TZUZuXmlNode::Parent() const
{
    return FNode && IsElement(FNode->parent) ? TZUZuXmlNode(FNode->parent) : TZUZuXmlNode();
}

std::vector<TZUZuXmlNode> TZUZuXmlNode::Childrens() const
{
    std::vector<TZUZuXmlNode> result;
    if (FNode)
        for (xmlNodePtr c = FNode->children; c; c = c->next)
            if (IsElement(c)) result.emplace_back(c);
    return result;
}

TZUZuXmlNode TZUZuXmlNode::Find(const std::string& name) const
{
    if (FNode)
        for (xmlNodePtr c = FNode->children; c; c = c->next)
            if (IsElement(c) && QualifiedName(c) == name) return TZUZuXmlNode(c);
    return {};
}

std::vector<TZUZuXmlNode> TZUZuXmlNode::FindAll(const std::string& name) const
{
    std::vector<TZUZuXmlNode> result;
    if (FNode)
        for (xmlNodePtr c = FNode->children; c; c = c->next)
            if (IsElement(c) && QualifiedName(c) == name) result.emplace_back(c);
    return result;
}

TZUZuXmlNode TZUZuXmlNode::FindAnyNs(const std::string& localName) const
{
    if (FNode)
        for (xmlNodePtr c = FNode->children; c; c = c->next)
            if (IsElement(c) && xmlStrEqual(c->name, X(localName))) return TZUZuXmlNode(c);
    return {};
}

std::vector<TZUZuXmlNode> TZUZuXmlNode::FindAllAnyNs(const std::string& localName) const
{
    std::vector<TZUZuXmlNode> result;
    if (FNode)
        for (xmlNodePtr c = FNode->children; c; c = c->next)
            if (IsElement(c) && xmlStrEqual(c->name, X(localName))) result.emplace_back(c);
    return result;
}

std::string TZUZuXmlNode::OuterXml() const
{
    if (!FNode) return {};
    std::string text;
    if (EscreverNo(FNode, text)) return text;
    xmlNodePtr node = FNode;
    return Serialise([node](xmlSaveCtxtPtr ctxt) { return xmlSaveTree(ctxt, node); }, 256);
}

// -------------------------------------------------------- TZUZuXmlDocument

namespace {

// A document whose element names are kept once in the dictionary of its
// owner, which outlives every document it makes: a note repeats a few
// hundred names thousands of times, and each generation starts a document.
xmlDocPtr NovoDocumento(xmlDictPtr dict)
{
    xmlDocPtr doc = xmlNewDoc(X("1.0"));
    if (!doc) throw Exception("Out of memory");
    doc->dict = dict;
    xmlDictReference(dict);
    // Attributes beyond ASCII are written as they are only in a document
    // that names its encoding.
    doc->encoding = xmlStrdup(X("UTF-8"));
    return doc;
}

}  // namespace

TZUZuXmlDocument::TZUZuXmlDocument()
{
    FDict = xmlDictCreate();
    if (!FDict) throw Exception("Out of memory");
    FDoc = NovoDocumento(FDict);
    FDoc->_private = this;
}

TZUZuXmlDocument::~TZUZuXmlDocument()
{
    FreeUnattached();
    xmlFreeDoc(FDoc);
    xmlDictFree(FDict);
}

TZUZuXmlNode TZUZuXmlDocument::CreateElement(const std::string& name, const std::string& ns, const std::string& prefix)
{
    xmlNodePtr node = xmlNewDocNode(FDoc, nullptr, X(name), nullptr);
    if (!node) throw Exception("Erro ao criar o elemento " + name);
    FCreated.push_back(node);
    if (!ns.empty()) {
        xmlNsPtr declared = xmlNewNs(node, X(ns), prefix.empty() ? nullptr : X(prefix));
        if (!declared) throw Exception("Erro ao declarar o namespace " + ns);
        xmlSetNs(node, declared);
    }
    return TZUZuXmlNode(node);
}

TZUZuXmlNode TZUZuXmlDocument::DocumentElement() const { return TZUZuXmlNode(xmlDocGetRootElement(FDoc)); }

void TZUZuXmlDocument::SetDocumentElement(TZUZuXmlNode root)
{
    if (!root) return;
    xmlUnlinkNode(root.Handle());
    // The former root is kept, unattached, until the document is cleared:
    // handles to its elements stay valid meanwhile.
    if (xmlNodePtr old = xmlDocSetRootElement(FDoc, root.Handle())) FCreated.push_back(old);
}

void TZUZuXmlDocument::KeepUnattached(xmlNodePtr node) { FCreated.push_back(node); }

void TZUZuXmlDocument::FreeUnattached()
{
    // Every pointer here is still alive: nothing is freed before this point.
    // A node without parent heads a detached tree, freed whole; every other
    // node hangs in one of those trees or in the document's own.
    // An element may be listed twice (created, then taken out of the tree).
    std::vector<xmlNodePtr> heads;
    for (xmlNodePtr n : FCreated)
        if (!n->parent) heads.push_back(n);
    FCreated.clear();
    std::sort(heads.begin(), heads.end());
    heads.erase(std::unique(heads.begin(), heads.end()), heads.end());
    for (xmlNodePtr n : heads) xmlFreeNode(n);
}

void TZUZuXmlDocument::Clear()
{
    FreeUnattached();
    xmlFreeDoc(FDoc);
    FDoc = NovoDocumento(FDict);
    FDoc->_private = this;
}

void TZUZuXmlDocument::LoadFromXml(const std::string& xml)
{
    xmlDocPtr parsed = ParseXmlText(xml);
    if (!parsed->encoding) parsed->encoding = xmlStrdup(X("UTF-8"));
    FreeUnattached();
    xmlFreeDoc(FDoc);
    FDoc = parsed;
    FDoc->_private = this;
}

std::string TZUZuXmlDocument::Xml() const
{
    xmlNodePtr root = xmlDocGetRootElement(FDoc);
    if (!root) return {};
    if (root == FDoc->children && !root->next) {
        std::string text;
        text.reserve(FReserva);
        if (EscreverNo(root, text)) {
            FReserva = std::max(FReserva, text.size() + text.size() / 8);
            return text;
        }
    }
    xmlDocPtr doc = FDoc;
    std::string text = Serialise([doc](xmlSaveCtxtPtr ctxt) { return xmlSaveDoc(ctxt, doc); }, 16 * 1024);
    // libxml2 ends a document with a line break; the text ends with the root.
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}
