#pragma once
// XSD schemas read once and kept for the rest of the run, one per file.
//
// Reading a schema of the NF-e layout (the main file and the files it
// includes and imports) costs far more than validating a note against it, so
// a schema is parsed on its first use and handed out again afterwards. The
// files it was read from are looked at on every use: when one of them
// changed on disk (or went away), the schema is read again. A schema that
// fails to read is not kept, so every use of it fails the same way until the
// file is mended.
//
// A kept schema is only read by the validations (each one makes its own
// validation context), so threads may validate against it at once.

#include <libxml/xmlerror.h>
#include <libxml/xmlschemas.h>
#include <memory>
#include <string>

// One parsed schema; freed when its last user lets it go.
class TXmlSchema {
public:
    explicit TXmlSchema(xmlSchemaPtr schema) : FSchema(schema) {}
    ~TXmlSchema();
    TXmlSchema(const TXmlSchema&) = delete;
    TXmlSchema& operator=(const TXmlSchema&) = delete;
    xmlSchemaPtr Get() const { return FSchema; }

private:
    xmlSchemaPtr FSchema;
};

// Which step of reading a schema failed.
enum class TXmlSchemaFailure { None, ParserContext, Parse };

// The schema of the file, read now when it was not read yet or changed.
// On a failure answers nullptr with the failing step in failure; libxml2's
// last error (xmlGetLastError, of this thread) is then the reader's, and the
// reader's messages went to onError when one was given (otherwise to
// whatever structured handler the thread has).
std::shared_ptr<const TXmlSchema> CachedXmlSchema(const std::string& path, TXmlSchemaFailure& failure,
                                                  xmlStructuredErrorFunc onError = nullptr, void* onErrorCtx = nullptr);

// How many times a schema file has been parsed in this run (diagnostics).
long XmlSchemaParseCount();
