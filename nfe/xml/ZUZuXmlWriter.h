#pragma once
// The base of every fiscal XML document the system builds as a DOM (the
// NF-e/NFC-e, the event batch): fields are written one by one through
// AddNode, which formats the value by its kind, decides whether an element
// is written at all and records every problem it sees as a line of the
// alert list instead of raising. A document is thus always produced; only
// the DOM itself raises ("Erro ao adicionar atributo", libxml2's messages).

#include "platform/uClasses.h"
#include "platform/uVariant.h"

#include "nfe/model/ZUZuDFe.Conversao.h"
#include "nfe/model/pcnSignature.h"
#include "nfe/xml/ZUZuXmlDocument.h"

#include <memory>
#include <string>
#include <string_view>

class TZUZuXmlWriterOptions {
public:
    virtual ~TZUZuXmlWriterOptions() = default;

    bool IdentarXML = false;  // carried for the settings; the output does not depend on it
    // One alert line: %TAG%, %ID%, %MSG% and %DESCRICAO% are replaced, and
    // %TAGNIVEL% by the element's name (this writer keeps no group path).
    std::string FormatoAlerta = "TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.";
    bool RetirarEspacos = true;
    bool RetirarAcentos = true;
    bool SuprimirDecimais = false;  // a decimal without fraction written as an integer
    bool SomenteValidar = false;    // check and record alerts, create no element
    char DecimalChar = '.';
    std::string QuebraLinha = ";";

    bool operator==(const TZUZuXmlWriterOptions&) const = default;
};

class TZUZuXmlWriter {
public:
    TZUZuXmlWriter();
    virtual ~TZUZuXmlWriter();
    TZUZuXmlWriter(const TZUZuXmlWriter&) = delete;
    TZUZuXmlWriter& operator=(const TZUZuXmlWriter&) = delete;

    // One line per recorded alert, in the order recorded.
    TStringList ListaDeAlertas;
    // The document being built.
    TZUZuXmlDocument& Document() { return FDocument; }
    const TZUZuXmlDocument& Document() const { return FDocument; }
    // The options, made by CreateOptions on first use.
    TZUZuXmlWriterOptions& Opcoes();
    // Put, with ":", before every name CreateElement makes; empty by default.
    std::string PrefixoPadrao;

    // A new unattached element of the document (see TZUZuXmlDocument).
    virtual TZUZuXmlNode CreateElement(const std::string& AName, const std::string& ANamespace = {},
                                       const std::string& APrefixNamespace = {});

    // Writes one field: formats valor by its kind, records at most one alert
    // on its length or absence ("Conteúdo inválido" for a tcEsp that is not
    // all digits comes first, on its own), and answers the element, or
    // nothing for a negative occurrence, for SomenteValidar, and for an empty
    // optional value (occurrence other than 1). A required empty value gives
    // an empty element. Atributo "name=value" is set on the element.
    virtual TZUZuXmlNode AddNode(TZUZuTipoCampo Tipo, std::string_view ID, std::string_view TAG, short min, short max,
                                 short ocorrencias, const Variant& valor, std::string_view Descricao = {},
                                 bool ParseTextoXML = true, std::string_view Atributo = {});

    // A party's tax number as "CNPJ" (identifier id1) or "CPF" (id2), by its
    // size, padded with zeros with PreencheZeros, checked after writing.
    TZUZuXmlNode AddNodeCNPJCPF(const std::string& id1, const std::string& id2, const std::string& CNPJCPF,
                                bool obrigatorio = true, bool PreencheZeros = true);
    // The "CNPJ" of a Brazilian party (cPais 1058); an empty "CNPJ" otherwise.
    TZUZuXmlNode AddNodeCNPJ(const std::string& ID, const std::string& CNPJ, int cPais, bool obrigatorio);

    // Formats one alert by FormatoAlerta and records it (nothing for an
    // empty alert).
    void wAlerta(std::string_view ID, std::string_view TAG, std::string_view Descricao, std::string_view Alerta);

    // The XML-DSig Signature element of the held values, unattached.
    TZUZuXmlNode GerarSignature(const TSignature& Signature);

    // Builds the whole document; the result carries nothing.
    virtual bool GerarXml() = 0;

protected:
    virtual std::unique_ptr<TZUZuXmlWriterOptions> CreateOptions() = 0;

private:
    TZUZuXmlDocument FDocument;
    std::unique_ptr<TZUZuXmlWriterOptions> FOpcoes;
};

// The count alert of a repeated group written beyond its maximum.
std::string AlertaOcorrencias(int maximo);

// The fixed texts of AddNode's alerts.
inline constexpr const char* ERR_MSG_VAZIO = "Nenhum valor informado";
inline constexpr const char* ERR_MSG_MENOR = "Tamanho menor que o mínimo permitido";
inline constexpr const char* ERR_MSG_MAIOR = "Tamanho maior que o máximo permitido";
inline constexpr const char* ERR_MSG_INVALIDO = "Conteúdo inválido";
