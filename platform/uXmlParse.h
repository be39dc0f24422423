#pragma once
// Parsing of XML that comes from outside (devices, files, the tax authority's
// replies, stored notes) with libxml2, in the one safe form every reader of
// the system uses: no network access, no external DTD loaded, no entity
// substituted, so a document can never make us fetch or read anything else.
// libxml2's own messages are taken instead of going to the standard error;
// the first one is the error raised.

#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <string>

// Takes libxml2's messages of one parse or validation for as long as it
// lives (and puts the previous handler back afterwards).
class TXmlErrorCapture {
public:
    TXmlErrorCapture();
    ~TXmlErrorCapture();
    TXmlErrorCapture(const TXmlErrorCapture&) = delete;
    TXmlErrorCapture& operator=(const TXmlErrorCapture&) = delete;

    // The first message, trimmed; empty when libxml2 said nothing.
    const std::string& First() const { return FFirst; }

private:
    static void Handler(void* ctx, xmlErrorPtr err);
    xmlStructuredErrorFunc FSavedFunc;
    void* FSavedCtx;
    std::string FFirst;
};

// A document parsed from a text or a file, owned by the caller (xmlFreeDoc).
// A text that is not well-formed raises Exception with the parser's first
// message ("XML document is not well-formed" when it gave none).
xmlDocPtr ParseXmlText(const std::string& text);
xmlDocPtr ParseXmlFile(const std::string& path);
