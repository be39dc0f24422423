/*
 * Parses the XML of a report template with libxml2 and builds a TReportTemplate from it.
 * ReadReportTemplateFile loads the bytes; ReadReportTemplate parses them and walks the tree
 * through readReport, readBand and readObject, handing the font down from level to level.
 * Attributes are read through TAttributes, which remembers the names asked for so that leftovers
 * can be reported. Problems found in the tree travel as TFault with a line and leave as
 * EReportTemplate with the template's name. The nodes belong to the parsed document, so the
 * template keeps copies of their text and no pointers to them.
 */
#include "platform/ui/uReportTemplate.h"

#include "platform/uFiles.h"

#include <charconv>
#include <cstring>
#include <initializer_list>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <memory>
#include <set>

namespace {

// Raised inside the reader; turned into EReportTemplate with the template's
// name and the line.
struct TFault {
    // The line of the element at fault, or of the stray text; zero or less makes invalid leave the
    // line out of the message.
    int Line;
    std::string What;
};

std::string elementName(const xmlNode* n) { return reinterpret_cast<const char*>(n->name); }

// The attributes of one element: each read at most once, and any left
// unread at the end is one this format does not know.
class TAttributes {
public:
    // Borrows the node, so the document must outlive this object.
    explicit TAttributes(const xmlNode* node) : FNode(node) {}

    std::optional<std::string> Get(const char* name)
    {
        // The name is noted even when the attribute is absent, since asking for it is what makes
        // it known to CheckAllRead.
        FRead.insert(name);
        // xmlGetProp returns a copy that the caller owns, so it must go back through xmlFree once
        // the string is made.
        xmlChar* v = xmlGetProp(FNode, reinterpret_cast<const xmlChar*>(name));
        if (!v) return std::nullopt;
        std::string s(reinterpret_cast<const char*>(v));
        xmlFree(v);
        return s;
    }

    // "12.5" millimetres, "100px", "8pt", "12mm".
    std::optional<double> Length(const char* name)
    {
        auto s = Get(name);
        if (!s) return std::nullopt;
        return LengthOf(name, *s);
    }

    // The default stands in for a missing attribute only; one that is present but malformed still
    // fails.
    double Length(const char* name, double def) { return Length(name).value_or(def); }

    double LengthOf(const char* name, const std::string& text) const
    {
        // Everything becomes millimetres, from 96 pixels or 72 points to the inch of 25.4 mm:
        // "100px" is about 26.46 and "8pt" about 2.82. Millimetres come first in the list because
        // the first unit is the one a bare number gets.
        return Measure(name, text, {{"mm", 1.0}, {"px", 25.4 / 96}, {"pt", 25.4 / 72}});
    }

    // Font sizes in points, or pixels with "px".
    std::optional<double> FontSize(const char* name)
    {
        auto s = Get(name);
        if (!s) return std::nullopt;
        // A pixel is 72/96 of a point, so "12px" is 9 points, while a bare "12" stays 12.
        return Measure(name, *s, {{"pt", 1.0}, {"px", 0.75}});
    }

    std::optional<bool> Bool(const char* name)
    {
        auto s = Get(name);
        if (!s) return std::nullopt;
        if (*s == "true" || *s == "1") return true;
        if (*s == "false" || *s == "0") return false;
        Fail("atributo " + std::string(name) + "=\"" + *s + "\": use true ou false");
    }

    // The whole attribute must be digits: from_chars skips no blanks and takes no "+", and "4px"
    // fails because end stops before the "p". Negative numbers are refused too.
    int Integer(const char* name, int def)
    {
        auto s = Get(name);
        if (!s) return def;
        int v = 0;
        auto [end, ec] = std::from_chars(s->data(), s->data() + s->size(), v);
        if (ec != std::errc() || end != s->data() + s->size() || v < 0)
            Fail("atributo " + std::string(name) + "=\"" + *s + "\" não é um número inteiro");
        return v;
    }

    // Call this after the last Get for the element, or an attribute still to be read is reported
    // as unknown. It also catches a known name on the wrong element, such as thickness on a memo.
    void CheckAllRead() const
    {
        for (const xmlAttr* a = FNode->properties; a; a = a->next) {
            std::string n = reinterpret_cast<const char*>(a->name);
            if (!FRead.count(n)) Fail("atributo desconhecido '" + n + "' em <" + elementName(FNode) + ">");
        }
    }

    // Reports the line of the element, whichever attribute is at fault. As it never returns,
    // callers need no value after it.
    [[noreturn]] void Fail(const std::string& what) const { throw TFault{int(FNode->line), what}; }

private:
    struct TUnit {
        const char* Suffix;
        double Factor;
    };

    // A number, optionally followed by one of the units; a bare number is
    // in the first unit.
    double Measure(const char* name, const std::string& text, std::initializer_list<TUnit> units) const
    {
        std::string s = Trim(text);
        double factor = units.begin()->Factor;
        for (const TUnit& u : units) {
            size_t n = std::strlen(u.Suffix);
            // The size must be greater than the suffix, so a lone "mm" keeps its letters and fails
            // as a number below. The second Trim allows a blank before the unit, as in "12 mm".
            if (s.size() > n && s.compare(s.size() - n, n, u.Suffix) == 0) {
                s = Trim(s.substr(0, s.size() - n));
                factor = u.Factor;
                break;
            }
        }
        double v = 0;
        // from_chars always reads "." as the decimal separator, so a template measures the same
        // under any regional setting. Text left after the number, such as an unknown unit, is
        // refused.
        auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
        if (s.empty() || ec != std::errc() || end != s.data() + s.size() || v < 0)
            Fail("atributo " + std::string(name) + "=\"" + text + "\" não é uma medida");
        return v * factor;
    }

    const xmlNode* FNode;
    std::set<std::string> FRead;
};

// Changes just the attributes that are present and leaves the rest of font as it came in. That is
// how fonts are inherited: with size 9 on the report and bold on a band, a memo without font
// attributes gets 9 points bold.
void readFont(TAttributes& a, TReportFont& font)
{
    if (auto f = a.Get("font-family")) font.Family = *f;
    if (auto s = a.FontSize("font-size")) font.Size = *s;
    if (auto b = a.Bool("bold")) font.Bold = *b;
    if (auto i = a.Bool("italic")) font.Italic = *i;
}

TReportAlign readAlign(TAttributes& a)
{
    auto s = a.Get("align");
    if (!s || *s == "left") return TReportAlign::Left;
    if (*s == "center") return TReportAlign::Center;
    if (*s == "right") return TReportAlign::Right;
    a.Fail("align=\"" + *s + "\": use left, center ou right");
}

template <class F>
auto parsed(const xmlNode* node, F&& f) -> decltype(f())
{
    // The expression parser knows nothing of XML lines, so the element's line is added here. A
    // TFault raised inside f passes through untouched.
    try {
        return f();
    } catch (const EReportSyntax& e) {
        throw TFault{int(node->line), e.Message()};
    }
}

// Element children only; text other than blanks between elements is a fault.
std::vector<const xmlNode*> elementChildren(const xmlNode* node)
{
    // Comments and processing instructions are passed over. Some callers use this for its check on
    // stray text and do not need the elements themselves.
    std::vector<const xmlNode*> out;
    for (const xmlNode* c = node->children; c; c = c->next) {
        if (c->type == XML_ELEMENT_NODE) {
            out.push_back(c);
        } else if (c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) {
            const char* t = reinterpret_cast<const char*>(c->content);
            if (t && !Trim(t).empty())
                throw TFault{int(c->line), "texto fora de um <memo> em <" + elementName(node) + ">"};
        }
    }
    return out;
}

// Joins the pieces that a comment or a CDATA section splits the text into. Blanks and line breaks
// are kept as they stand, and an element inside is a fault.
std::string textOf(const xmlNode* node)
{
    std::string s;
    for (const xmlNode* c = node->children; c; c = c->next) {
        if (c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) {
            if (c->content) s += reinterpret_cast<const char*>(c->content);
        } else if (c->type == XML_ELEMENT_NODE) {
            throw TFault{int(c->line), "<" + elementName(c) + "> dentro de <" + elementName(node) + ">"};
        }
    }
    return s;
}

// Reads the attributes shared by all objects, then those of the one kind, and checks for leftovers
// last. An attribute that belongs to another kind is therefore refused, since this kind's branch
// never asked for it.
TReportObject readObject(const xmlNode* node, const TReportFont& bandFont)
{
    TReportObject o;
    o.Line = int(node->line);
    // Starts as a copy of the band's font, so a memo's own attributes change that memo alone.
    o.Font = bandFont;
    TAttributes a(node);
    std::string kind = elementName(node);
    o.Name = a.Get("name").value_or("");
    o.Left = a.Length("left", 0);
    o.Top = a.Length("top", 0);
    o.Width = a.Length("width");
    o.Height = a.Length("height");
    if (kind == "memo") {
        o.Kind = TReportObject::okMemo;
        readFont(a, o.Font);
        o.Align = readAlign(a);
        o.Stretch = a.Bool("stretch").value_or(false);
        o.WordWrap = a.Bool("wrap").value_or(true);
        o.AllowHtml = a.Bool("allow-html").value_or(false);
        o.NumberFormat = a.Get("number-format").value_or("");
        o.DateFormat = a.Get("date-format").value_or("");
        std::string text = textOf(node);
        o.Text = parsed(node, [&] { return TReportText::Parse(text); });
    } else if (kind == "line") {
        o.Kind = TReportObject::okLine;
        o.Thickness = a.Length("thickness", o.Thickness);
        // Tests whether the height was given, not whether it is zero: a line without one gets 0
        // and is no longer unset.
        if (!o.Height) o.Height = 0.0;
    } else if (kind == "image") {
        o.Kind = TReportObject::okImage;
        o.Align = readAlign(a);
        auto src = a.Get("src");
        // An image needs a src or a name. With a name alone it is accepted, and Value stays as it
        // was.
        if (!src && o.Name.empty()) a.Fail("<image> sem src");
        if (src) o.Value = parsed(node, [&] { return TReportText::Parse(*src); });
        // A picture may get a QR code at print time: its margin, in modules.
        o.QuietZone = a.Integer("quiet-zone", o.QuietZone);
    } else if (kind == "barcode" || kind == "qrcode") {
        o.Kind = kind == "barcode" ? TReportObject::okBarcode : TReportObject::okQRCode;
        o.Align = readAlign(a);
        auto value = a.Get("value");
        if (!value) a.Fail("<" + kind + "> sem value");
        o.Value = parsed(node, [&] { return TReportText::Parse(*value); });
        // The default module is 0.25 mm for a bar code and 0.5 mm for a QR code.
        o.Module = a.Length("module", kind == "barcode" ? 0.25 : 0.5);
        // Length refuses negative measures but lets 0 through, and a symbol with modules of no
        // width could not be drawn.
        if (o.Module <= 0) a.Fail("module deve ser maior que zero");
        if (kind == "barcode") {
            auto type = a.Get("type").value_or("code128c");
            if (type != "code128c") a.Fail("type=\"" + type + "\": o único tipo é code128c");
        } else {
            o.Size = a.Length("size");
            auto level = a.Get("level").value_or("M");
            // The length is tested first, so level[0] exists when it is looked up and "LM" is not
            // taken for "L". Lower case letters are refused.
            if (level.size() != 1 || std::string("LMQH").find(level[0]) == std::string::npos)
                a.Fail("level=\"" + level + "\": use L, M, Q ou H");
            o.Level = level[0];
            o.QuietZone = a.Integer("quiet-zone", o.QuietZone);
        }
    } else {
        throw TFault{o.Line, "elemento desconhecido <" + kind + ">"};
    }
    a.CheckAllRead();
    // A memo's content was already checked by textOf. For the other kinds elementChildren also
    // refuses stray text, so they must be empty apart from blanks and comments.
    if (kind != "memo" && !elementChildren(node).empty()) throw TFault{o.Line, "<" + kind + "> não contém elementos"};
    return o;
}

// The band's font is settled before its objects are read, because each of them starts from it. An
// empty condition attribute parses to a condition that is always true.
TReportBand readBand(const xmlNode* node, const TReportFont& reportFont)
{
    TReportBand band;
    band.Line = int(node->line);
    band.Child = elementName(node) == "child";
    TAttributes a(node);
    band.Name = a.Get("name").value_or("");
    band.Height = a.Length("height");
    TReportFont font = reportFont;
    readFont(a, font);
    if (auto c = a.Get("condition")) band.Condition = parsed(node, [&] { return TReportCondition::Parse(*c); });
    a.CheckAllRead();
    for (const xmlNode* c : elementChildren(node)) band.Objects.push_back(readObject(c, font));
    return band;
}

// The paper is applied before width and height are read, so those two have the last word when they
// are given as well.
void readPage(const xmlNode* node, TReportPage& page)
{
    TAttributes a(node);
    if (auto paper = a.Get("paper")) {
        if (*paper != "A4") a.Fail("paper=\"" + *paper + "\": o único papel é A4 (ou use width e height)");
        page.SetA4();
    }
    page.Width = a.Length("width", page.Width);
    if (auto h = a.Get("height")) {
        // "auto" is not a measure, so the raw text is looked at first and goes to LengthOf only
        // when it is something else.
        page.AutoHeight = *h == "auto";
        if (!page.AutoHeight) page.Height = a.LengthOf("height", *h);
    }
    page.MarginLeft = a.Length("margin-left", 0);
    page.MarginTop = a.Length("margin-top", 0);
    page.MarginRight = a.Length("margin-right", 0);
    page.MarginBottom = a.Length("margin-bottom", 0);
    a.CheckAllRead();
    elementChildren(node);
    // Margins that use up the page exactly are refused too: a height of 50 with 30 above and 20
    // below leaves nothing. An automatic height has no such limit, so only the width is checked
    // then.
    if (page.PrintableWidth() <= 0 || (!page.AutoHeight && page.Height <= page.MarginTop + page.MarginBottom))
        a.Fail("as margens não deixam espaço na página");
}

// Sorts the children of the root into page, titles, summaries, variables and body sections, in
// document order within each. The root's font is read first because the bands start from it.
void readReport(const xmlNode* root, TReportTemplate& t)
{
    if (elementName(root) != "report")
        throw TFault{int(root->line), "o elemento raiz deve ser <report>, não <" + elementName(root) + ">"};
    TAttributes a(root);
    TReportFont font;
    readFont(a, font);
    a.CheckAllRead();
    bool pageSeen = false;
    // A <child> follows the band before it into the same part of the report.
    std::vector<TReportBand>* lastPart = nullptr;
    for (const xmlNode* c : elementChildren(root)) {
        std::string kind = elementName(c);
        // lastPart is set only while the elements just before belong to a title or summary, and it
        // stays set here, so several children in a row follow the same one. For title, child,
        // band, child the result is two Titles and two Body sections.
        if (kind == "child" && lastPart) {
            lastPart->push_back(readBand(c, font));
            continue;
        }
        // Any element other than such a child ends the run, so a child after a page or variable
        // goes to the body.
        lastPart = nullptr;
        if (kind == "page") {
            if (pageSeen) throw TFault{int(c->line), "mais de um <page>"};
            pageSeen = true;
            readPage(c, t.Page);
        } else if (kind == "title") {
            t.Titles.push_back(readBand(c, font));
            lastPart = &t.Titles;
        } else if (kind == "summary") {
            t.Summaries.push_back(readBand(c, font));
            lastPart = &t.Summaries;
        } else if (kind == "variable") {
            TAttributes va(c);
            auto n = va.Get("name");
            if (!n || n->empty()) va.Fail("<variable> sem name");
            t.Variables.push_back({*n, va.Get("value").value_or("")});
            va.CheckAllRead();
        } else if (kind == "band" || kind == "child") {
            // A band or child outside <data> gets a section of its own, holding that one band.
            TReportSection s;
            s.Line = int(c->line);
            s.Bands.push_back(readBand(c, font));
            t.Body.push_back(std::move(s));
        } else if (kind == "data") {
            TReportSection s;
            s.IsData = true;
            s.Line = int(c->line);
            TAttributes da(c);
            auto ds = da.Get("dataset");
            if (!ds || ds->empty()) da.Fail("<data> sem dataset");
            s.DataSet = *ds;
            // Unless asked for, rows do not each take a page.
            s.PagePerRow = da.Bool("page-per-row").value_or(false);
            da.CheckAllRead();
            for (const xmlNode* b : elementChildren(c)) {
                // Children of <data> are kept in the same section as its bands, in the order
                // written.
                if (elementName(b) != "band" && elementName(b) != "child")
                    throw TFault{int(b->line), "<data> contém apenas <band>, não <" + elementName(b) + ">"};
                s.Bands.push_back(readBand(b, font));
            }
            t.Body.push_back(std::move(s));
        } else {
            throw TFault{int(c->line), "elemento desconhecido <" + kind + ">"};
        }
    }
}

// Builds the message shared by the XML parser's errors and the faults found in the tree.
std::string invalid(const std::string& name, int line, const std::string& what)
{
    std::string where = line > 0 ? " (linha " + IntToStr(line) + ")" : "";
    return "Modelo de relatório " + name + " inválido" + where + ": " + what;
}

}  // namespace

std::string ReportTemplateFile(const std::string& folder, const std::string& name)
{
    return PathCombine(folder, name + ".xml");
}

// The order of folders is the order of preference: the first one holding the file wins. When none
// does, the message lists each path tried.
std::string FindReportTemplateFile(const std::vector<std::string>& folders, const std::string& name)
{
    std::string procurados;
    for (const std::string& folder : folders) {
        const std::string file = ReportTemplateFile(folder, name);
        if (FileExists(file)) return file;
        procurados += (procurados.empty() ? "" : ", ") + file;
    }
    throw EReportTemplate("Modelo de relatório " + name + " não encontrado: " + procurados);
}

TReportTemplate ReadReportTemplate(const std::string& xml, const std::string& name, const std::string& folder)
{
    // No network, no DTD loading, no entity substitution; a document with a
    // DTD of its own is refused below, so no entity of any kind expands.
    std::unique_ptr<xmlParserCtxt, void (*)(xmlParserCtxtPtr)> ctxt(xmlNewParserCtxt(), xmlFreeParserCtxt);
    if (!ctxt) throw EReportTemplate(invalid(name, 0, "sem memória para ler o modelo"));
    std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)> doc(
        xmlCtxtReadMemory(ctxt.get(), xml.data(), int(xml.size()), nullptr, nullptr,
                          XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
        xmlFreeDoc);
    // The parser's own error gives the line. Its message is trimmed because libxml2 ends messages
    // with a line break.
    if (!doc || !ctxt->wellFormed) {
        const xmlError* e = &ctxt->lastError;
        std::string msg = e->message ? Trim(e->message) : "XML mal formado";
        throw EReportTemplate(invalid(name, e->line, msg));
    }
    if (doc->intSubset || doc->extSubset) throw EReportTemplate(invalid(name, 0, "o modelo não pode ter DOCTYPE"));
    const xmlNode* root = xmlDocGetRootElement(doc.get());
    if (!root) throw EReportTemplate(invalid(name, 0, "documento vazio"));

    TReportTemplate t;
    t.Name = name;
    // An empty folder stays empty; it must not turn into a path made of a delimiter alone.
    t.Folder = folder.empty() ? "" : IncludeTrailingPathDelimiter(folder);
    // A fault ends the reading, so a caller gets a complete template or an exception, not a partly
    // filled one.
    try {
        readReport(root, t);
    } catch (const TFault& f) {
        throw EReportTemplate(invalid(name, f.Line, f.What));
    }
    return t;
}

// The template's name is the file name without its extension: "danfe.xml" has 9 characters and
// ".xml" has 4, so the first 5 are kept. The file's folder is passed on with it.
TReportTemplate ReadReportTemplateFile(const std::string& path)
{
    std::string name = ExtractFileName(path);
    std::string ext = ExtractFileExt(name);
    if (!ext.empty()) name = name.substr(0, name.size() - ext.size());
    // Tested apart from the reading, so a missing file and one that cannot be read give different
    // messages. Both are raised as EReportTemplate.
    if (!FileExists(path)) throw EReportTemplate("Modelo de relatório " + name + " não encontrado: " + path);
    std::string xml;
    try {
        xml = ReadFileBytes(path);
    } catch (const Exception& e) {
        throw EReportTemplate("Modelo de relatório " + name + " não pôde ser lido: " + path + ": " + e.Message());
    }
    return ReadReportTemplate(xml, name, ExtractFilePath(path));
}
