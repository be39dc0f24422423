/*
 * Turns model objects into XML and back by walking the property list of their class, and validates
 * XML files against an XSD schema. Gerar creates the root and Adiciona descends from it; Ler
 * parses a text, finds the root and lets LerXMLNode descend in the same way. PlainValue and
 * SetFromText are the two ends of one text form, so a change to either must be matched in the
 * other. TXMLDocument owns the libxml2 tree. In validation the document's errors come back as a
 * list, while an unusable schema raises.
 */
#include "sat/uXMLUtils.h"

#include "platform/uDateUtils.h"
#include "platform/uFiles.h"
#include "platform/uSysUtils.h"
#include "platform/uXmlParse.h"
#include "platform/uXmlSchemaCache.h"

#include "persistence/uFactorySQL.h"

#include "shell/uFuncoesUteis.h"

#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlschemas.h>
#include <random>

namespace {

std::string ToStr(const xmlChar* s) { return s ? std::string(reinterpret_cast<const char*>(s)) : std::string(); }
// Borrows the string's buffer, so the pointer must not be kept after the string changes or dies.
const xmlChar* X(const std::string& s) { return reinterpret_cast<const xmlChar*>(s.c_str()); }

std::string NodeText(xmlNodePtr node)
{
    // libxml2 returns an allocated copy of the text of the node and its descendants; it is copied
    // once more so that it can be freed here.
    xmlChar* content = xmlNodeGetContent(node);
    std::string text = ToStr(content);
    xmlFree(content);
    return text;
}

bool HasName(xmlNodePtr node, const std::string& name)
{
    // The comparison is case-sensitive and ignores a namespace prefix, which libxml2 keeps apart
    // from the name. Testing the type first keeps out text and comment nodes.
    return node->type == XML_ELEMENT_NODE && node->name && name == reinterpret_cast<const char*>(node->name);
}

xmlNodePtr FindChildElement(xmlNodePtr parent, const std::string& name)
{
    // Looks at direct children and stops at the first match; deeper elements of the same name
    // belong to other objects.
    for (xmlNodePtr c = parent->children; c; c = c->next)
        if (HasName(c, name)) return c;
    return nullptr;
}

// Parses a text or a file the safe way (no network, no external DTD, no
// entity substitution); raises the parser's own (first) error when it is not
// well-formed.
xmlDocPtr ParseXML(const std::string& textOrPath, bool isFile)
{
    // The caller owns the returned tree: Ler gives it to a TXMLDocument, and ValidarXmlComXsd
    // frees it itself.
    return isFile ? ParseXmlFile(textOrPath) : ParseXmlText(textOrPath);
}

bool IsDateType(const TModelProperty& p)
{
    // Dates are told apart by type name, because SetFromText meets them under the same kind,
    // tkFloat, as plain numbers.
    const std::string t = p.TypeName();
    return SameText(t, "TDate") || SameText(t, "TTime") || SameText(t, "TDateTime");
}

// The plain text of a property's value, before any marker applies; sets
// isZero when the value counts as zero for XMLNull_IF_Zero.
std::string PlainValue(const TModelProperty& p, const TBaseData& objeto, bool& isZero)
{
    const Variant v = p.GetValue(objeto);
    isZero = false;
    // Booleans and enumerations leave isZero false, so a false value is written as "False" even
    // under XMLNull_IF_Zero.
    if (p.IsBoolean()) return v.AsBoolean() ? "True" : "False";
    if (IsDateType(p)) {
        const double d = v.IsNull() ? 0.0 : v.AsDouble();
        isZero = d == 0.0;
        // A date leaves here as its day count; Adiciona applies the property's date format
        // afterwards, if it has one.
        return FloatToStr(d);
    }
    switch (p.Kind()) {
    case tkInteger:
    case tkInt64: {
        const int64_t i = v.IsNull() ? 0 : v.AsInt64();
        isZero = i == 0;
        return std::to_string(i);
    }
    case tkFloat: {
        const double d = v.IsNull() ? 0.0 : v.AsDouble();
        isZero = d == 0.0;
        return FloatToStr(d);
    }
    case tkEnumeration: return p.EnumName(v.AsInteger());
    default: {
        std::string s = v.IsNull() ? std::string() : v.AsString();
        // For text, exactly "0" counts as zero; "00" or an empty text does not.
        isZero = s == "0";
        return s;
    }
    }
}

// Reads one text into a plain property. An empty text reads as zero for
// numbers and dates: that is how XMLNull_IF_Zero writes a zero.
void SetFromText(const TModelProperty& p, TBaseData& objeto, const std::string& text)
{
    // These kinds receive the text unchanged, so an empty element gives an empty text here, not a
    // zero.
    if (p.IsBoolean() || p.Kind() == tkEnumeration || p.Kind() == tkString || p.Kind() == tkChar || p.IsStream()) {
        p.SetValue(objeto, Variant(text));
        return;
    }
    if (p.Kind() == tkInteger) {
        // A text that is not a number raises in StrToInt, and LerXMLNode adds the property's name
        // to the error.
        p.SetValue(objeto, Variant(text.empty() ? 0 : StrToInt(text)));
        return;
    }
    if (p.Kind() == tkInt64) {
        p.SetValue(objeto, Variant(text.empty() ? int64_t(0) : StrToInt64(text)));
        return;
    }
    if (p.Kind() == tkFloat) {
        const std::string* fmt = p.XMLDateFormat();
        // A date format on the property is enough to have it read as a date, whatever its type is
        // called.
        if (fmt || IsDateType(p)) {
            TDateTime d = 0;
            if (text.empty()) d = 0;
            else if (!fmt && TryStrToFloat(text, d))
                ;  // the writer's own form of an unformatted date: the day count
            else
                d = StrToDateTimeForaDoPadrao(text, fmt ? *fmt : std::string("DD/MM/YYYY"));
            p.SetValue(objeto, Variant::FromDateTime(d));
        } else {
            p.SetValue(objeto, Variant(text.empty() ? 0.0 : StrToFloat(text)));
        }
        return;
    }
    p.SetValue(objeto, Variant(text));
}

}  // namespace

// ------------------------------------------------------------- TXMLDocument

TXMLDocument::~TXMLDocument()
{
    if (FDoc) xmlFreeDoc(FDoc);
}

void TXMLDocument::SetDoc(xmlDocPtr doc)
{
    // Without this test, setting the same tree again would free it and keep a dangling pointer.
    // The object takes ownership of the tree it is given.
    if (FDoc == doc) return;
    if (FDoc) xmlFreeDoc(FDoc);
    FDoc = doc;
}

xmlNodePtr TXMLDocument::DocumentElement() const { return FDoc ? xmlDocGetRootElement(FDoc) : nullptr; }

std::string TXMLDocument::XML() const
{
    if (!FDoc) return std::string();
    xmlChar* buf = nullptr;
    int size = 0;
    // The text comes out in the encoding the document declares, or in UTF-8 when it declares none.
    const char* enc = FDoc->encoding ? reinterpret_cast<const char*>(FDoc->encoding) : "UTF-8";
    // The final 0 turns indentation off, so no white space is added between the elements. If the
    // dump fails, buf stays null and the result is an empty text.
    xmlDocDumpFormatMemoryEnc(FDoc, &buf, &size, enc, 0);
    std::string text = buf ? std::string(reinterpret_cast<const char*>(buf), size_t(size)) : std::string();
    xmlFree(buf);
    return text;
}

void TXMLDocument::SaveToFile(const std::string& path) const
{
    if (!FDoc) throw Exception("Documento XML vazio");
    const char* enc = FDoc->encoding ? reinterpret_cast<const char*>(FDoc->encoding) : "UTF-8";
    xmlChar* buf = nullptr;
    int size = 0;
    xmlDocDumpFormatMemoryEnc(FDoc, &buf, &size, enc, 0);
    // Unlike XML(), which answers an empty text, a failed dump raises here, before the target file
    // is touched.
    if (!buf) throw Exception("Não foi possível gravar o arquivo " + path);
    const std::string text(reinterpret_cast<const char*>(buf), size_t(size));
    // The libxml2 buffer is released before the write, so a write that raises does not leak it.
    xmlFree(buf);
    // As a whole or not at all: a crash never leaves half a document.
    try {
        WriteFileBytes(path, text);
    } catch (const std::exception&) {
        throw Exception("Não foi possível gravar o arquivo " + path);
    }
}

// ---------------------------------------------------------------- TXMLUtils

void TXMLUtils::Gerar(std::unique_ptr<TXMLDocument>& xmlDocument, const TBaseData& objeto, const std::string& Version,
                      const std::string& Encoding)
{
    if (!xmlDocument) xmlDocument = std::make_unique<TXMLDocument>();
    xmlDocPtr doc = xmlNewDoc(X(Version));
    if (!doc) throw Exception("Out of memory");
    // The tree frees its encoding together with itself, so it needs a copy made by libxml2's own
    // allocator.
    if (!Encoding.empty()) doc->encoding = xmlStrdup(X(Encoding));
    // Ownership passes before the tree is filled: if Adiciona raises, xmlDocument still frees it.
    // A tree held from an earlier call is freed here, so node pointers into it become invalid.
    xmlDocument->SetDoc(doc);

    const std::string className = objeto.ClassName();
    // The root is named after the class without its first letter: TTotalCanc gives "TotalCanc".
    const std::string rootName = className.size() > 1 ? className.substr(1) : className;
    xmlNodePtr root = xmlNewDocNode(doc, nullptr, X(rootName), nullptr);
    xmlDocSetRootElement(doc, root);
    Adiciona(root, objeto, doc);
}

void TXMLUtils::Adiciona(xmlNodePtr NoPai, const TBaseData& objeto, xmlDocPtr XMLDocument)
{
    try {
        // The order of the class's property list is the order of the elements in the document.
        for (const TModelProperty& p : objeto.ClassType().Properties()) {
            if (p.IsXMLIgnore()) continue;
            if (p.IsList()) {
                // A list has no enclosing element: each item becomes a sibling named after the
                // property, so three items give three elements and an empty list gives none.
                for (int i = 0, n = p.ListCount(objeto); i < n; ++i) {
                    xmlNodePtr item = AddXMLElemento(XMLDocument, NoPai, p.Name(), std::string());
                    Adiciona(item, *p.ListItem(objeto, i), XMLDocument);
                }
                continue;
            }
            if (p.IsObject()) {
                const TBaseData* child = p.GetObject(objeto);
                // A null object is left out entirely, while an existing one without values still
                // gets its element.
                if (!child) continue;
                xmlNodePtr node = AddXMLElemento(XMLDocument, NoPai, p.Name(), std::string());
                Adiciona(node, *child, XMLDocument);
                continue;
            }

            bool isZero = false;
            std::string text = PlainValue(p, objeto, isZero);
            // The order of these steps matters. Zero is emptied first, so the formats below skip
            // it; formatted first, it would become a text such as a zero with decimals or a date
            // and would no longer be dropped as empty.
            if (p.IsXMLNullIfZero() && isZero) text.clear();
            if (const std::string* fmt = p.XMLDateFormat(); fmt && !text.empty()) {
                double d = 0;
                // A text that is not a number, such as a date already held as text, passes through
                // unformatted.
                if (TryStrToFloat(text, d)) text = FormatDateTime(*fmt, d);
            }
            if (const std::string* fmt = p.XMLFormatFloat(); fmt && !text.empty())
                text = FormatFloat(*fmt, StrToFloat(text));
            if (p.IsXMLNotAddIfNull() && text.empty()) continue;
            // An attribute goes on the element of the object being written, not on a child of its
            // own.
            if (p.IsXMLAttribute()) AddXMLAtributo(XMLDocument, NoPai, p.Name(), text);
            else
                AddXMLElemento(XMLDocument, NoPai, p.Name(), text);
        }
    } catch (const EAbort&) {
        throw;
    } catch (const std::exception& e) {
        // Every level of the recursion adds its node, so the message reads as a path from the root
        // to the failing property. EAbort passes through unchanged above.
        throw Exception("Erro dentro do nó " + ToStr(NoPai->name) + " -> " + e.what());
    }
}

xmlNodePtr TXMLUtils::AddXMLElemento(xmlDocPtr pXMLDoc, xmlNodePtr pPai, const std::string& pNome,
                                     const std::string& pNodeValue)
{
    // xmlNewTextChild escapes the value, so "&" and "<" in a text stay text.
    xmlNodePtr node = xmlNewTextChild(pPai, nullptr, X(pNome), pNodeValue.empty() ? nullptr : X(pNodeValue));
    if (!node) throw Exception("Nome de elemento inválido: " + pNome);
    (void)pXMLDoc;
    return node;
}

void TXMLUtils::AddXMLAtributo(xmlDocPtr pXMLDoc, xmlNodePtr pPai, const std::string& pNome,
                               const std::string& pNodeValue)
{
    (void)pXMLDoc;
    // Setting an attribute that the element already has replaces its value instead of adding a
    // second one.
    if (!xmlSetProp(pPai, X(pNome), X(pNodeValue))) throw Exception("Nome de atributo inválido: " + pNome);
}

std::unique_ptr<TBaseData> TXMLUtils::Ler(TClass pTipo, const std::string& XMLText)
{
    if (!pTipo) throw Exception("Classe não informada");
    std::unique_ptr<TBaseData> result = TFactorySQL::CreateObj(pTipo);

    TXMLDocument document;
    // The local document owns the tree, so it is freed on every way out, including an error in
    // LerXMLNode.
    document.SetDoc(ParseXML(XMLText, false));

    std::string rootName;
    // A tag name set on the class takes precedence over the name derived from the class name.
    if (const std::string* tag = pTipo->XMLNomeTag()) rootName = *tag;
    else
        rootName = pTipo->ClassName().size() > 1 ? pTipo->ClassName().substr(1) : pTipo->ClassName();

    // Comments and processing instructions may stand beside the root, so the top-level nodes are
    // searched by name.
    for (xmlNodePtr n = document.Doc()->children; n; n = n->next)
        if (HasName(n, rootName)) {
            LerXMLNode(n, *result);
            return result;
        }
    // Well-formed XML with another root gives nullptr, whereas malformed XML raises; callers have
    // to handle both.
    return nullptr;
}

void TXMLUtils::LerXMLNode(xmlNodePtr NoPai, TBaseData& objeto)
{
    // The class leads, not the document: elements without a matching property are ignored, and a
    // property that is not found keeps the value it had.
    for (const TModelProperty& p : objeto.ClassType().Properties()) {
        try {
            const std::string* tag = p.XMLNomeTag();
            const std::string& lookFor = tag ? *tag : p.Name();
            xmlNodePtr node = FindChildElement(NoPai, lookFor);
            // A renamed property is written under its own name ("cMod" for the
            // device's "mod"): a document this program wrote reads back too.
            if (!node && tag) node = FindChildElement(NoPai, p.Name());
            if (node) {
                if (p.IsList()) {
                    TClass itemClass = p.XMLListClass() ? p.XMLListClass() : p.ItemClass();
                    // The node found above only shows that the list has an element; the parent's
                    // children are walked again to take every item, in document order.
                    for (xmlNodePtr c = NoPai->children; c; c = c->next) {
                        if (!HasName(c, p.Name())) continue;
                        std::unique_ptr<TBaseData> item = TFactorySQL::CreateObj(itemClass);
                        // The pointer is taken before the move, which leaves item empty. The list
                        // owns the object while its fields are being read.
                        TBaseData* raw = item.get();
                        p.ListAppend(objeto, std::move(item));
                        LerXMLNode(c, *raw);
                    }
                } else if (p.IsObject()) {
                    // An object that already exists is filled in place, so its fields that the XML
                    // lacks keep their values.
                    TBaseData* child = p.GetObject(objeto);
                    if (!child) {
                        std::unique_ptr<TBaseData> created = TFactorySQL::CreateObj(p.ItemClass());
                        child = created.get();
                        p.SetObject(objeto, std::move(created));
                    }
                    LerXMLNode(node, *child);
                } else if (p.IsWritable()) {
                    SetFromText(p, objeto, NodeText(node));
                }
            } else if (p.IsXMLAttribute() && !p.IsList() && !p.IsObject() && p.IsWritable()) {
                if (xmlChar* attr = xmlGetNoNsProp(NoPai, X(p.Name()))) {
                    std::string text = ToStr(attr);
                    xmlFree(attr);
                    SetFromText(p, objeto, text);
                }
            }
        } catch (const EAbort&) {
            throw;
        } catch (const std::exception& e) {
            // Nested objects each add a line, outermost property first, which shows where in the
            // document the bad value lies.
            throw Exception("Property " + p.Name() + "\r" + e.what());
        }
    }
}

// --------------------------------------------------------------- validation

namespace {

struct TValidationErrors {
    TStringList* list;
    void Add(const std::string& text)
    {
        // Parser messages usually end in a line break, which is trimmed before comparing. Only a
        // repeat of the last entry is dropped: A, A, B, A is kept as A, B, A.
        const std::string t = Trim(text);
        if (t.empty()) return;
        if (list->Count() > 0 && (*list)[list->Count() - 1] == t) return;
        list->Add(t);
    }
};

void CollectError(void* ctx, xmlErrorPtr err)
{
    if (!err || !err->message) return;
    // Both registrations in ValidarXmlComXsd pass a TValidationErrors as context, which this cast
    // relies on.
    static_cast<TValidationErrors*>(ctx)->Add(err->message);
}

}  // namespace

std::unique_ptr<TStringList> TXMLUtils::ValidarXmlComXsd(const std::string& FileXml, const std::string& FileXsd,
                                                         const std::string& nameSpace)
{
    // The schema's own targetNamespace decides which elements it validates;
    // nameSpace is kept for the callers that name it.
    (void)nameSpace;
    auto result = std::make_unique<TStringList>();
    TValidationErrors errors{result.get()};

    // Read on first use and kept while its files stay as they were.
    TStringList schemaErrors;
    TValidationErrors schemaCollector{&schemaErrors};
    TXmlSchemaFailure failure;
    // The shared pointer is held until the function ends, because the validation context below
    // uses the schema without owning it.
    std::shared_ptr<const TXmlSchema> schema = CachedXmlSchema(FileXsd, failure, CollectError, &schemaCollector);
    if (failure == TXmlSchemaFailure::ParserContext) throw Exception("Não foi possível ler o schema " + FileXsd);
    if (!schema) {
        std::string msg = "Schema inválido " + FileXsd;
        if (schemaErrors.Count() > 0) msg += ": " + schemaErrors[0];
        throw Exception(msg);
    }

    xmlDocPtr doc = nullptr;
    try {
        doc = ParseXML(FileXml, true);
    } catch (const Exception& e) {
        // A file that does not parse is never valid: its parser error is the
        // one entry.
        errors.Add(e.Message());
        return result;
    }

    xmlSchemaValidCtxtPtr vctxt = xmlSchemaNewValidCtxt(schema->Get());
    if (vctxt) {
        xmlSchemaSetValidStructuredErrors(vctxt, CollectError, &errors);
        xmlSchemaValidateDoc(vctxt, doc);
        xmlSchemaFreeValidCtxt(vctxt);
    }
    xmlFreeDoc(doc);
    return result;
}

std::unique_ptr<TStringList> TXMLUtils::Validar(const std::string& PathXMLFile, const std::string& PathSchemaXSD,
                                                const std::string& nameSpace)
{
    // Checking both paths first gives an error that names the missing file. Without it, a missing
    // XML file would come back as an entry in the list, like a document error.
    if (!FileExists(PathXMLFile)) throw Exception("Arquivo " + PathXMLFile + " não localizado");
    if (!FileExists(PathSchemaXSD)) throw Exception("Arquivo " + PathSchemaXSD + " não localizado");
    return ValidarXmlComXsd(PathXMLFile, PathSchemaXSD, nameSpace);
}

std::unique_ptr<TStringList> TXMLUtils::Validar(const TXMLDocument& xmlDocument, const std::string& PathSchemaXSD,
                                                const std::string& nameSpace)
{
    static std::mt19937 rng{std::random_device{}()};
    std::uniform_int_distribution<int> dist(0, 9998);
    std::string folder = ProgramFolder();
    if (!folder.empty() && folder.back() != '/') folder += '/';
    const std::string path = folder + "tmp_" + std::to_string(dist(rng)) + ".xml";
    // Validation works on a file, so the tree in memory is first written to a temporary one in the
    // program's folder.
    xmlDocument.SaveToFile(path);
    // The destructor deletes the temporary file even when validation raises, for instance on an
    // invalid schema.
    struct TRemove {
        std::string path;
        ~TRemove() { DeleteFile(path); }
    } remove{path};
    return ValidarXmlComXsd(path, PathSchemaXSD, nameSpace);
}
