/*
 * Points the issuer's NF-e components at the test simulator and reads results back out of XML. A
 * hook adjusts components with the simulator's settings, while the later functions change one that
 * an issuer already holds.
 */
#include "tests/nfce/uNFCeSefaz.h"

#include "nfce/uSatNFCe.h"

#include "nfe/webservices/ZUZuNFe.h"

#include "tests/support/nfe/uNFeCorpus.h"
#include "tests/support/nfews/uSefazDeTeste.h"

std::shared_ptr<void> CriarTerminalSaoPaulo() { return std::make_shared<TTerminalSaoPaulo>(); }

void ApontarParaSefaz(TSefazDeTeste& sefaz, const std::string* tabela, const int* timeOutMs)
{
    // The simulator is held by reference and the other two by address, so all three must outlive
    // the hook. A changed table or time-out counts for the next component adjusted.
    TSatNFCe::SetAjusteComponente([&sefaz, tabela, timeOutMs](TZUZuNFe& nfe) {
        TConfiguracoes& c = nfe.Configuracoes();
        c.WebServices().SetArquivoCA(sefaz.ArquivoCA());
        c.WebServices().SetTimeOut(*timeOutMs);
        c.Arquivos().SetIniServicos(*tabela);
        c.Arquivos().SetPathSchemas(SharedDir() + "/schemas/nfe/PL_010_V1.30");
        c.WebServices().SetParams({});
        nfe.LerParamsIni();
    });
}

void RelerTabelaDeServicos(TSatNFCe& emissor, const std::string& tabela)
{
    TZUZuNFe& nfe = emissor.ZUZuNFe();
    nfe.Configuracoes().Arquivos().SetIniServicos(tabela);
    nfe.Configuracoes().WebServices().SetParams({});
    nfe.LerParamsIni();
}

void DefinirTimeOut(TSatNFCe& emissor, int ms) { DefinirTimeOut(emissor.ZUZuNFe(), ms); }

void DefinirTimeOut(TZUZuNFe& componente, int ms) { componente.Configuracoes().WebServices().SetTimeOut(ms); }

std::vector<std::string> ErrosEsquema(const std::string& xml, const std::string& xsd)
{
    return ErrosXsd(xml, ArquivoXsdNFe(xsd));
}

std::string TextoTag(const std::string& xml, const std::string& tag)
{
    const std::string abre = "<" + tag + ">";
    const size_t a = xml.find(abre);
    if (a == std::string::npos) return {};
    const size_t b = xml.find("</" + tag + ">", a);
    if (b == std::string::npos) return {};
    // For "<a>12</a>" the tags stand at 0 and 5, so 5 - 0 - 3 leaves two characters. An opening
    // tag with attributes isn't found.
    return xml.substr(a + abre.size(), b - a - abre.size());
}

std::string InfCplDaNota(TSatNFCe& emissor) { return emissor.ZUZuNFe().NotasFiscais()[0].NFe().InfAdic.infCpl; }
