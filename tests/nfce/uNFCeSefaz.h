#pragma once
// The NF-e side of the NFC-e issuer's test terminal, kept in a unit of its
// own: the NF-e model and the terminal configuration both name an
// enumerator "teNormal", so no unit sees both.

#include <memory>
#include <string>
#include <vector>

class TSatNFCe;
class TSefazDeTeste;

// São Paulo's zone for the process while the answer lives.
std::shared_ptr<void> CriarTerminalSaoPaulo();
// Every new NF-e component reaches the simulator: its CA, the endpoint
// table *tabela and the time-out *timeOutMs as they are when it is made.
void ApontarParaSefaz(TSefazDeTeste& sefaz, const std::string* tabela, const int* timeOutMs);
// The issuer's component reads another endpoint table / takes another
// time-out.
void RelerTabelaDeServicos(TSatNFCe& emissor, const std::string& tabela);
void DefinirTimeOut(TSatNFCe& emissor, int ms);
// The complementary information of the issuer's note as mapped (before
// the XML writer cleans it).
std::string InfCplDaNota(TSatNFCe& emissor);
// The schema errors of a text against a file of the PL_010 schemas.
std::vector<std::string> ErrosEsquema(const std::string& xml, const std::string& xsd);
// The text of the first <tag> of an XML text ("" when there is none).
std::string TextoTag(const std::string& xml, const std::string& tag);
