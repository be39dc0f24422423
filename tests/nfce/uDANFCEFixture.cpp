/*
 * Puts a receipt printer and an NF-e component together for each test, feeds them signed notes and
 * hands back the PDF or the report data they yield. Carregar signs a scenario's note and loads its
 * text into the NF-e component, from which the printer takes its notes. PDF then prints into the
 * test's own program folder, and Campo reads the report's tables. The free functions build the XML
 * of a registered cancellation in three nested wrappings and flatten text for comparison.
 */
#include "tests/nfce/uDANFCEFixture.h"

#include "platform/uFiles.h"
#include "platform/ui/uReportPrintTarget.h"

#include "tests/support/nfe/uNFeCorpus.h"
#include "tests/support/uTestSupport.h"

namespace {
const std::string kModelos = TestPath("KIVO_PASTA_PROGRAMA");
}

void DANFCETest::SetUp()
{
    TQtTest::SetUp();
    for (const char* m : {"DANFeNFCe5_00.fr3", "EventosNFCe.fr3", "INUTILIZACAONFCE.fr3"})
        WriteFileBytes(programa.File(m), ReadFileBytes(std::string(kModelos) + m));
    // The templates are already in the folder when it becomes the program folder, so the printer
    // made below finds them there.
    SetProgramFolder(programa.Path());
    SetReportPrintTarget(trabalhos.Path());
    ClearReportPrintJobs();
    nfe = std::make_unique<TZUZuNFe>();
    danfe = CriarZUZuNFeDANFCEFR();
    danfe->SetZUZuNFe(nfe.get());
}

void DANFCETest::TearDown()
{
    // The printer was given a raw pointer to the NF-e component, so it has to go first.
    danfe.reset();
    nfe.reset();
    SetReportPrintTarget("");
    ClearReportPrintJobs();
    SetProgramFolder("");
    TQtTest::TearDown();
}

std::string DANFCETest::Carregar(const std::string& cenario) { return Carregar(CenarioCorpus(cenario)); }

std::string DANFCETest::Carregar(const TCenarioNFCe& cenario)
{
    // This model only serves to produce the text. The component parses the text into a note of its
    // own, which is what Nota() shows.
    TNFe n;
    auto writer = CriarWriterNFCe(n);
    const std::string xml = GerarNFCeAssinada(n, *writer, cenario);
    nfe->NotasFiscais().LoadFromString(xml, false);
    return xml;
}

std::string DANFCETest::PDF(const std::string& nome)
{
    danfe->SetPathPDF(programa.Path());
    danfe->SetNomeDocumento(nome);
    danfe->ImprimirDANFEPDF();
    return danfe->ArquivoPDF();
}

std::string DANFCETest::Campo(const std::string& tabela, const std::string& campo)
{
    TClientDataSet& ds = danfe->Engine().DataSet(tabela);
    return ds.FieldByName(campo).AsString();
}

std::string Junto(const std::string& texto)
{
    std::string out;
    bool branco = false;
    for (char c : texto) {
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f') {
            branco = true;
            continue;
        }
        // A run of blanks is written only when another character follows, so "\n A \r\n B " gives
        // "A B", with nothing at either end.
        if (branco && !out.empty()) out += ' ';
        branco = false;
        out += c;
    }
    return out;
}

namespace {
// It declares no namespace because each caller puts it inside a root element that does.
std::string RetEvento(const std::string& chave)
{
    return "<retEvento versao=\"1.00\"><infEvento><tpAmb>1</tpAmb><verAplic>SP_EVENTOS_PL_100</verAplic>"
           "<cOrgao>35</cOrgao><cStat>135</cStat><xMotivo>Evento registrado e vinculado a NF-e</xMotivo>"
           "<chNFe>" +
           chave +
           "</chNFe><tpEvento>110111</tpEvento><xEvento>Cancelamento registrado</xEvento>"
           "<nSeqEvento>1</nSeqEvento><dhRegEvento>2025-03-10T15:30:00-03:00</dhRegEvento>"
           "<nProt>135250009876543</nProt></infEvento></retEvento>";
}
}  // namespace

std::string ProcEventoCancelamento(const std::string& chave)
{
    // The Id is the event type 110111, the key and the sequence 01, matching tpEvento and
    // nSeqEvento below. The issuer's CNPJ is cut from the key, after two digits of state and four
    // of year and month: a key starting 35261261099008000141 gives 61099008000141. A key shorter
    // than six characters makes substr throw.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
           "<procEventoNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\">"
           "<evento versao=\"1.00\"><infEvento Id=\"ID110111" +
           chave +
           "01\">"
           "<cOrgao>35</cOrgao><tpAmb>1</tpAmb><CNPJ>" +
           chave.substr(6, 14) +
           "</CNPJ>"
           "<chNFe>" +
           chave +
           "</chNFe><dhEvento>2025-03-10T15:29:00-03:00</dhEvento>"
           "<tpEvento>110111</tpEvento><nSeqEvento>1</nSeqEvento><verEvento>1.00</verEvento>"
           "<detEvento versao=\"1.00\"><descEvento>Cancelamento</descEvento><nProt>135250001234567</nProt>"
           "<xJust>Cliente desistiu da compra no caixa</xJust></detEvento></infEvento></evento>" +
           RetEvento(chave) + "</procEventoNFe>";
}

std::string RetEnvEventoCancelamento(const std::string& chave)
{
    // Two results are nested here: 128 says the batch was processed, while 135 inside RetEvento
    // says the event itself was registered.
    return "<retEnvEvento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\"><idLote>7</idLote>"
           "<tpAmb>1</tpAmb><verAplic>SP_EVENTOS_PL_100</verAplic><cOrgao>35</cOrgao><cStat>128</cStat>"
           "<xMotivo>Lote de Evento Processado</xMotivo>" +
           RetEvento(chave) + "</retEnvEvento>";
}

std::string RespostaSoapCancelamento(const std::string& chave)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope"
           " xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\""
           " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
           " xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"><soap:Body>"
           "<nfeResultMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeRecepcaoEvento4\">" +
           RetEnvEventoCancelamento(chave) + "</nfeResultMsg></soap:Body></soap:Envelope>";
}
