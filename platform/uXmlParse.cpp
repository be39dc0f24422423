/*
 * Parses XML from memory or a file through one shared function, which returns a document only when
 * it is well-formed and otherwise throws. A TXmlErrorCapture on the stack collects libxml2's
 * messages during the parse.
 */
#include "platform/uXmlParse.h"

#include "platform/uSysUtils.h"

#include <libxml/parser.h>

namespace {

// XML_PARSE_NONET keeps the network away; leaving out XML_PARSE_NOENT and
// XML_PARSE_DTDLOAD keeps entities unsubstituted and external DTDs unread.
constexpr int kParseOptions = XML_PARSE_NONET;

xmlDocPtr Parse(const std::string& textOrPath, bool isFile)
{
    TXmlErrorCapture errors;
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    if (!ctxt) throw Exception("Out of memory");
    xmlDocPtr doc =
        isFile ? xmlCtxtReadFile(ctxt, textOrPath.c_str(), nullptr, kParseOptions)
               : xmlCtxtReadMemory(ctxt, textOrPath.data(), int(textOrPath.size()), nullptr, nullptr, kParseOptions);
    // Must be read before the context is freed, as wellFormed belongs to it.
    const bool ok = doc && ctxt->wellFormed;
    xmlFreeParserCtxt(ctxt);
    if (!ok) {
        // The caller gets no pointer when this throws, so a partial document is freed here.
        if (doc) xmlFreeDoc(doc);
        throw Exception(errors.First().empty() ? std::string("XML document is not well-formed") : errors.First());
    }
    return doc;
}

}  // namespace

TXmlErrorCapture::TXmlErrorCapture() : FSavedFunc(xmlStructuredError), FSavedCtx(xmlStructuredErrorContext)
{
    xmlSetStructuredErrorFunc(this, &TXmlErrorCapture::Handler);
}

// Captures may nest, provided they end in reverse order, as local variables do.
TXmlErrorCapture::~TXmlErrorCapture() { xmlSetStructuredErrorFunc(FSavedCtx, FSavedFunc); }

void TXmlErrorCapture::Handler(void* ctx, xmlErrorPtr err)
{
    auto* self = static_cast<TXmlErrorCapture*>(ctx);
    if (err && err->message && self->FFirst.empty()) self->FFirst = Trim(err->message);
}

xmlDocPtr ParseXmlText(const std::string& text) { return Parse(text, false); }

xmlDocPtr ParseXmlFile(const std::string& path) { return Parse(path, true); }
