#pragma once
// NFC-e trees filled the way the NFC-e issuer fills them from a sale (items
// with their taxes, the issuing company, the consumer, the payments, the
// terminal's environment and emission type), signed with well-formed values
// and, when asked, authorised; and the schema check of the written text.
// Shared by the NF-e XML tests and benchmarks.

#include "nfe/model/pcnNFe.h"
#include "nfe/xml/ZUZuNFe.XmlWriter.h"

#include <memory>
#include <string>
#include <vector>

enum class TRegimeCorpus { Simples, Normal };
enum class TConsumidorCorpus { Nenhum, CPF, CNPJ };

struct TPagamentoCorpus {
    int cMP = 1;  // the CF-e payment code (1 cash, 3 credit, 4 debit, 17 instant)
    Currency valor;
};

struct TCenarioNFCe {
    std::string Nome;
    int Itens = 5;
    TRegimeCorpus Regime = TRegimeCorpus::Simples;
    TConsumidorCorpus Consumidor = TConsumidorCorpus::CPF;
    std::vector<TPagamentoCorpus> Pagamentos;  // empty: cash of the total, rounded up, with change
    bool Contingencia = false;
    bool Homologacao = false;
    bool IBSCBS = false;
    bool Autorizada = false;
};

// The scenarios of the corpus, by name.
const std::vector<TCenarioNFCe>& CenariosCorpus();
const TCenarioNFCe& CenarioCorpus(const std::string& nome);

// Fills a fresh tree as the issuer does for the scenario (no key yet).
void PreencherNFCe(TNFe& nfe, const TCenarioNFCe& cenario);

// A writer set up as the note sets it before each generation.
std::unique_ptr<TNFeXmlWriter> CriarWriterNFCe(TNFe& nfe);

// The whole road of a note: fill, generate, sign (signature values, QR code
// and consultation address), generate again and, for an authorised
// scenario, attach the protocol and generate once more. Answers the text.
std::string GerarNFCeAssinada(TNFe& nfe, TNFeXmlWriter& writer, const TCenarioNFCe& cenario);

// The same document with every element of the NF-e namespace written under
// prefixoNFe (declared on the root in place of the default namespace); with
// prefixoInf, infNFe and what it holds under that second prefix of the same
// namespace (declared on infNFe); with prefixoDSig, the signature's elements
// under that prefix. The tree is the same; only the written names change.
std::string ComPrefixo(const std::string& xml, const std::string& prefixoNFe, const std::string& prefixoInf = "",
                       const std::string& prefixoDSig = "");

// The schema errors of a text against an XSD file of the shared schemas
// folder (empty when it is valid); the schema is parsed once per file.
std::vector<std::string> ErrosXsd(const std::string& xml, const std::string& xsd);
// ../shared/schemas/nfe/PL_010_V1.30/<arquivo>
std::string ArquivoXsdNFe(const std::string& arquivo);

// Sets the process's own zone (TZ) for the lifetime of the object.
class TFusoDoSistema {
public:
    explicit TFusoDoSistema(const std::string& tz);
    ~TFusoDoSistema();
    TFusoDoSistema(const TFusoDoSistema&) = delete;
    TFusoDoSistema& operator=(const TFusoDoSistema&) = delete;

private:
    bool FTinha;
    std::string FAnterior;
};

// A terminal in São Paulo for the lifetime of the object: the process's own
// zone (TZ) is America/Sao_Paulo and the time-zone setting takes each state's
// zone (tzPCN), so written times and offsets do not depend on the machine.
// The previous zone and setting are put back.
class TTerminalSaoPaulo {
public:
    TTerminalSaoPaulo();
    ~TTerminalSaoPaulo();
    TTerminalSaoPaulo(const TTerminalSaoPaulo&) = delete;
    TTerminalSaoPaulo& operator=(const TTerminalSaoPaulo&) = delete;

private:
    TFusoDoSistema FSistema{"America/Sao_Paulo"};
    int FModo;
    std::string FTexto;
};
