#pragma once
// The XML document every fiscal writer builds and every fiscal reader walks:
// a thin owner of a libxml2 document (TZUZuXmlDocument) and a borrowed handle
// to one of its elements (TZUZuXmlNode).
//
// Elements are created unattached (CreateElement) and then appended where the
// writer decides; an element that is never appended is freed with the
// document. A handle never owns what it points to: it stays valid as long as
// its document holds the element (until Clear, LoadFromXml or destruction).
//
// Namespaces: an element created with a namespace declares it; the elements
// created without one and appended below it carry no namespace of their own
// in memory and take the declared default namespace in the text. Readers work
// on parsed text, where every element has its namespace; the any-namespace
// look-ups (FindAnyNs) serve both.
//
// The text is written with two libxml2 options only: no XML declaration, and
// an empty element as a start tag followed by an end tag, never "<x/>". No
// indentation or line break is added between elements.

#include <libxml/tree.h>
#include <string>
#include <vector>
// After tree.h: dict.h takes xmlChar from the headers tree.h includes.
#include <libxml/dict.h>

// Appends an element as libxml2 saves it to UTF-8 text with empty elements
// written as start and end tags (attributes beyond ASCII as they are, as in a
// document that names its encoding). Answers false, with `out` partly
// written, for content it leaves to libxml2 (comments, entity references,
// processing instructions, unusual namespace names).
bool EscreverElementoXml(xmlNodePtr element, std::string& out);

class TZUZuXmlNode {
public:
    TZUZuXmlNode() = default;
    explicit TZUZuXmlNode(xmlNodePtr node) : FNode(node) {}

    explicit operator bool() const { return FNode != nullptr; }
    bool IsNull() const { return FNode == nullptr; }
    xmlNodePtr Handle() const { return FNode; }
    friend bool operator==(TZUZuXmlNode a, TZUZuXmlNode b) { return a.FNode == b.FNode; }

    // The name as written: "prefix:local" for a prefixed element, else local.
    std::string Name() const;
    std::string LocalName() const;
    std::string Prefix() const;
    std::string NamespaceURI() const;

    // The whole text of the element and its descendants, as held.
    std::string Content() const;
    // Replaces the children by one text: a text holding "<![CDATA[" becomes a
    // CDATA section of what stands between it and the next "]]>" (or the end);
    // any other text becomes a text node, escaped when written.
    void SetContent(const std::string& text);

    // Attaches child as the last child (moving it when it hangs elsewhere);
    // a null child changes nothing.
    // Takes a child out of this element. An element stays alive, unattached,
    // until its document is cleared, so handles into it stay valid.
    void RemoveChild(TZUZuXmlNode child);
    void AppendChild(TZUZuXmlNode child);
    // Creates and attaches a new last child element.
    TZUZuXmlNode AddChild(const std::string& name);

    // Sets or replaces an attribute; raises "Erro ao adicionar atributo".
    void SetAttribute(const std::string& name, const std::string& value);
    bool HasAttribute(const std::string& name) const;
    // The attribute's value, or the empty text when it is absent.
    std::string GetAttribute(const std::string& name) const;

    TZUZuXmlNode Parent() const;
    // Child elements, in document order (text and comments are skipped).
    std::vector<TZUZuXmlNode> Childrens() const;
    // First child element whose written name (Name) is name.
    TZUZuXmlNode Find(const std::string& name) const;
    // First child element whose local name is name, in any namespace and
    // with any prefix.
    TZUZuXmlNode FindAnyNs(const std::string& localName) const;
    // Every child element whose written name is name, in document order.
    std::vector<TZUZuXmlNode> FindAll(const std::string& name) const;
    // Every child element of that local name, any namespace.
    std::vector<TZUZuXmlNode> FindAllAnyNs(const std::string& localName) const;

    // This element written as text, with the document's options.
    std::string OuterXml() const;

private:
    xmlNodePtr FNode = nullptr;
};

class TZUZuXmlDocument {
public:
    TZUZuXmlDocument();
    ~TZUZuXmlDocument();
    TZUZuXmlDocument(const TZUZuXmlDocument&) = delete;
    TZUZuXmlDocument& operator=(const TZUZuXmlDocument&) = delete;

    xmlDocPtr Handle() const { return FDoc; }

    // A new element of this document, not yet attached. With a namespace the
    // element declares it: under the prefix when one is given, else as its
    // default namespace.
    TZUZuXmlNode CreateElement(const std::string& name, const std::string& ns = {}, const std::string& prefix = {});

    // The root element (null when the document is empty).
    TZUZuXmlNode DocumentElement() const;
    // Makes an element of this document the root (the former root is freed).
    void SetDocumentElement(TZUZuXmlNode root);

    // Drops the whole tree and every element created and never attached.
    void Clear();

    // Replaces the document by the parsed text (no network, no external DTD,
    // no entity substitution); raises libxml2's first message.
    void LoadFromXml(const std::string& xml);

    // The document as text (see the header); an empty document gives the
    // empty text; a failure raises with libxml2's message.
    std::string Xml() const;

private:
    friend class TZUZuXmlNode;
    // An element taken out of the tree stays alive until Clear.
    void KeepUnattached(xmlNodePtr node);
    void FreeUnattached();
    xmlDictPtr FDict = nullptr;  // element names, shared by the documents made here
    xmlDocPtr FDoc = nullptr;
    std::vector<xmlNodePtr> FCreated;  // elements made by CreateElement
    mutable size_t FReserva = 4096;    // room for the text, from the last one written
};
