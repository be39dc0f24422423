#pragma once
// The event batch: a numbered list of events with the writer of the batch
// request (envEvento) and a reader that turns one event document back into
// a batch item. The NF-e component owns one; the event-sending service
// builds a fresh one for each send, from which it takes the request text.
//
// The writer never raises for bad data: every problem is an alert line.

#include "nfe/model/ZUZuException.h"
#include "nfe/model/ZUZuObjectList.h"
#include "nfe/model/pcnSignature.h"
#include "nfe/webservices/pcnEventoNFe.h"
#include "nfe/xml/ZUZuXmlWriter.h"

#include <cstdint>
#include <string>

class EventoException : public EZUZuException {
public:
    using EZUZuException::EZUZuException;
};

class TInfEventoCollectionItem {
public:
    TInfEvento InfEvento;
    TSignature signature;        // empty for an event to be sent
    TRetInfEvento RetInfEvento;  // the authority's registration, after a send or a read
    std::string XML;             // the document the item was read from
};

class TInfEventoCollection : public TZUZuObjectList<TInfEventoCollectionItem> {};

class TEventoNFe : public TZUZuXmlWriter {
public:
    TEventoNFe() = default;

    int64_t idLote = 0;
    TInfEventoCollection Evento;
    std::string Versao;
    std::string XmlEnvio;  // the last request written by GerarXml

    TZUZuXmlWriterOptions& GetOpcoes() { return Opcoes(); }

    // Writes envEvento into XmlEnvio, the alerts into ListaDeAlertas, and
    // each event's Id into its InfEvento.id. Always True.
    bool GerarXml() override;
    // Appends one item read from an event document; the reader's result.
    bool LerXMLFromString(const std::string& AXML);
    // The same from a file (raises the platform's file error).
    bool LerXML(const std::string& CaminhoArquivo);
    // The file name of a batch of that type; EventoException for a type
    // without one.
    std::string ObterNomeArquivo(TZUZuTipoEvento tpEvento);

protected:
    std::unique_ptr<TZUZuXmlWriterOptions> CreateOptions() override;

private:
    TZUZuXmlNode GerarInfEvento(TInfEventoCollectionItem& item, const std::string& id);
    TZUZuXmlNode GerarDetEvento(const TInfEvento& ev);
};

// The types whose detail this system writes in full (cancellation and
// cancellation by substitution); other types get their description only.
bool DetalheEventoCompleto(TZUZuTipoEvento t);
