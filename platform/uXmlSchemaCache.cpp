#include "platform/uXmlSchemaCache.h"

#include "platform/uXmlParse.h"

#include <atomic>
#include <libxml/tree.h>
#include <libxml/uri.h>
#include <map>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <vector>

namespace {

const char* const kXsdNamespace = "http://www.w3.org/2001/XMLSchema";

// What a file on disk looked like when its schema was read.
struct TFileStamp {
    std::string Path;
    bool Exists = false;
    dev_t Device = 0;
    ino_t Inode = 0;
    off_t Size = 0;
    long long Seconds = 0;
    long Nanoseconds = 0;

    bool operator==(const TFileStamp& o) const
    {
        return Exists == o.Exists && Device == o.Device && Inode == o.Inode && Size == o.Size && Seconds == o.Seconds &&
               Nanoseconds == o.Nanoseconds;
    }
};

TFileStamp StampOf(const std::string& path)
{
    TFileStamp s;
    s.Path = path;
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return s;
    s.Exists = true;
    s.Device = st.st_dev;
    s.Inode = st.st_ino;
    s.Size = st.st_size;
    s.Seconds = st.st_mtim.tv_sec;
    s.Nanoseconds = st.st_mtim.tv_nsec;
    return s;
}

std::string Attribute(xmlNode* n, const char* name)
{
    xmlChar* v = xmlGetNoNsProp(n, BAD_CAST name);
    std::string r = v ? reinterpret_cast<const char*>(v) : "";
    xmlFree(v);
    return r;
}

// The local file a schemaLocation names, relative to the schema naming it;
// empty for a location on the network (never read: the reader has no
// network).
std::string LocalFileOf(const std::string& location, const std::string& base)
{
    xmlChar* built = xmlBuildURI(BAD_CAST location.c_str(), BAD_CAST base.c_str());
    std::string uri = built ? reinterpret_cast<const char*>(built) : "";
    xmlFree(built);
    if (uri.compare(0, 7, "file://") == 0) uri.erase(0, 7);
    if (uri.find("://") != std::string::npos) return "";
    return uri;
}

void CollectLocations(xmlNode* n, const std::string& base, std::vector<std::string>& out)
{
    for (; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE) continue;
        if (n->ns && xmlStrEqual(n->ns->href, BAD_CAST kXsdNamespace) &&
            (xmlStrEqual(n->name, BAD_CAST "include") || xmlStrEqual(n->name, BAD_CAST "import") ||
             xmlStrEqual(n->name, BAD_CAST "redefine") || xmlStrEqual(n->name, BAD_CAST "override"))) {
            const std::string location = Attribute(n, "schemaLocation");
            if (!location.empty()) {
                const std::string file = LocalFileOf(location, base);
                if (!file.empty()) out.push_back(file);
            }
        }
        CollectLocations(n->children, base, out);
    }
}

// The schema file and every local file it includes or imports, directly or
// through another: the files whose change makes the schema read again.
std::vector<TFileStamp> FilesOfSchema(const std::string& path)
{
    std::vector<TFileStamp> stamps;
    std::set<std::string> seen{path};
    std::vector<std::string> pending{path};
    while (!pending.empty()) {
        const std::string file = pending.back();
        pending.pop_back();
        stamps.push_back(StampOf(file));
        if (!stamps.back().Exists) continue;
        xmlDocPtr doc = nullptr;
        try {
            doc = ParseXmlFile(file);
        } catch (const std::exception&) {
            // Not well-formed: the schema reader reports it.
            continue;
        }
        std::vector<std::string> locations;
        CollectLocations(xmlDocGetRootElement(doc), file, locations);
        xmlFreeDoc(doc);
        for (const std::string& l : locations)
            if (seen.insert(l).second) pending.push_back(l);
    }
    return stamps;
}

bool Unchanged(const std::vector<TFileStamp>& stamps)
{
    for (const TFileStamp& s : stamps)
        if (!(StampOf(s.Path) == s)) return false;
    return true;
}

struct TEntry {
    std::shared_ptr<const TXmlSchema> Schema;
    std::vector<TFileStamp> Files;
};

std::mutex gLock;
std::map<std::string, TEntry> gSchemas;
std::atomic<long> gParses{0};

}  // namespace

TXmlSchema::~TXmlSchema()
{
    if (FSchema) xmlSchemaFree(FSchema);
}

std::shared_ptr<const TXmlSchema> CachedXmlSchema(const std::string& path, TXmlSchemaFailure& failure,
                                                  xmlStructuredErrorFunc onError, void* onErrorCtx)
{
    failure = TXmlSchemaFailure::None;
    // One reader at a time: a second thread asking for a schema being read
    // waits for it instead of reading it too.
    std::lock_guard<std::mutex> lock(gLock);
    auto it = gSchemas.find(path);
    if (it != gSchemas.end()) {
        if (Unchanged(it->second.Files)) return it->second.Schema;
        gSchemas.erase(it);
    }

    // The files are looked at before the schema is read from them: a change
    // made while it is being read shows at the next use.
    std::vector<TFileStamp> files = FilesOfSchema(path);
    xmlResetLastError();
    xmlSchemaParserCtxtPtr pctxt = xmlSchemaNewParserCtxt(path.c_str());
    if (!pctxt) {
        failure = TXmlSchemaFailure::ParserContext;
        return nullptr;
    }
    if (onError) xmlSchemaSetParserStructuredErrors(pctxt, onError, onErrorCtx);
    ++gParses;
    xmlSchemaPtr parsed = xmlSchemaParse(pctxt);
    xmlSchemaFreeParserCtxt(pctxt);
    if (!parsed) {
        failure = TXmlSchemaFailure::Parse;
        return nullptr;
    }
    auto schema = std::make_shared<const TXmlSchema>(parsed);
    gSchemas[path] = TEntry{schema, std::move(files)};
    return schema;
}

long XmlSchemaParseCount() { return gParses.load(); }
