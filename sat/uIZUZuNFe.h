#pragma once
// The NF-e component as the fiscal layer uses it: a note list loaded from
// the XML text of NF-e / NFC-e documents, each note giving its TNFe. The
// component itself belongs to the web-service layer; the program's entry
// installs the factory that makes it, and tests install their own.

#include <functional>
#include <memory>
#include <string>

class TNFe;

// One note of the list; its document lives as long as the component.
class INotaFiscal {
public:
    virtual ~INotaFiscal() = default;
    virtual TNFe& NFe() = 0;
};

class INotasFiscais {
public:
    virtual ~INotasFiscais() = default;
    virtual void Clear() = 0;
    // Splits the text into its NF-e documents and appends one note for each
    // (a leading byte-order mark and the XML declaration are dropped; an
    // nfeProc or procNFe wrapper is accepted). With AGerarNFe false a note
    // keeps the text as loaded. True when the list then holds a note; a text
    // that is not NF-e XML raises the reader's exception.
    virtual bool LoadFromString(const std::string& AXMLString, bool AGerarNFe) = 0;
    virtual int Count() const = 0;
    // Counted from 0; an index outside the list raises.
    virtual INotaFiscal& Items(int index) = 0;
};

class IZUZuNFe {
public:
    virtual ~IZUZuNFe() = default;
    virtual INotasFiscais& NotasFiscais() = 0;
};

using TZUZuNFeFactory = std::function<std::unique_ptr<IZUZuNFe>()>;

// Installs the factory (an empty one removes it).
void SetZUZuNFeFactory(TZUZuNFeFactory AFactory);
// A new component with its default settings, owned by the caller; raises
// when no factory is installed.
std::unique_ptr<IZUZuNFe> CreateZUZuNFe();
