// The event batch: the request it writes (identifiers, author document,
// alerts, the cancellation and substitution details), the reading of event
// documents back into items and the batch file names.

#include "platform/uDateUtils.h"
#include "platform/uSysUtils.h"

#include "nfe/model/pcnConversao.h"
#include "nfe/webservices/ZUZuNFeEventoLote.h"

#include "tests/support/nfe/uNFeCorpus.h"
#include "tests/support/uTestSupport.h"

#include <gtest/gtest.h>

namespace {

const std::string kChave = "35251211222333000181650010000001231000001239";
const std::string kChaveRef = "35251211222333000181650010000001241000001244";
const std::string kNs = "http://www.portalfiscal.inf.br/nfe";

// Appends one complete event per call and returns a reference into the batch, so tests can spoil a
// single field. The cancellation is the base; teCancSubst adds the author data and the referenced
// key, without which its detail would be incomplete.
TInfEvento& NovoCancelamento(TEventoNFe& lote, TZUZuTipoEvento tipo = teCancelamento)
{
    TInfEvento& e = lote.Evento.New()->InfEvento;
    e.tpAmb = taHomologacao;
    // Punctuated on purpose: the request must carry the digits alone, 11222333000181.
    e.CNPJ = "11.222.333/0001-81";
    e.chNFe = kChave;
    e.dhEvento = EncodeDate(2025, 12, 14) + EncodeTime(16, 5, 9, 0);
    e.tpEvento = tipo;
    e.nSeqEvento = 1;
    e.detEvento.nProt = "135250000000001";
    e.detEvento.xJust = "Venda cancelada pelo cliente";
    if (tipo == teCancSubst) {
        e.detEvento.cOrgaoAutor = 35;
        e.detEvento.tpAutor = taEmpresaEmitente;
        e.detEvento.verAplic = "KIVO 1.0";
        e.detEvento.chNFeRef = kChaveRef;
    }
    return e;
}

// Returns what lies between the first a and the next b after it, so "<x>ab</x>" with "<x>" and
// "</x>" gives "ab". A missing marker and an empty content both give an empty string, so callers
// can't tell them apart.
std::string Entre(const std::string& s, const std::string& a, const std::string& b)
{
    const size_t i = s.find(a);
    if (i == std::string::npos) return {};
    // The search starts behind the opening marker, so b can't match inside or before it.
    const size_t j = s.find(b, i + a.size());
    return j == std::string::npos ? std::string() : s.substr(i + a.size(), j - i - a.size());
}

TEST(EventoLote, WritesTheCancellationRequest)
{
    TTerminalSaoPaulo terminal;
    TEventoNFe lote;
    lote.idLote = 42;
    lote.Versao = "1.00";
    NovoCancelamento(lote);
    ASSERT_TRUE(lote.GerarXml());

    const std::string id = "ID110111" + kChave + "01";
    EXPECT_EQ(lote.Evento[0]->InfEvento.id, id);
    // 2 letters, 6 digits of event code, 44 of key and 2 of sequence.
    EXPECT_EQ(id.size(), 54u);
    EXPECT_EQ(lote.ListaDeAlertas.Count(), 0) << lote.ListaDeAlertas.Text();
    // The whole text is compared, so element order, attribute order and spacing are fixed here as
    // well. cOrgao was never set: its 35 comes from the first two digits of the key. The time
    // carries the -03:00 offset of São Paulo.
    EXPECT_EQ(lote.XmlEnvio,
              "<envEvento xmlns=\"" + kNs + "\" versao=\"1.00\"><idLote>42</idLote><evento xmlns=\"" + kNs +
                  "\" versao=\"1.00\"><infEvento Id=\"" + id +
                  "\"><cOrgao>35</cOrgao><tpAmb>2</tpAmb><CNPJ>11222333000181</CNPJ><chNFe>" + kChave +
                  "</chNFe><dhEvento>2025-12-14T16:05:09-03:00</dhEvento><tpEvento>110111</tpEvento>"
                  "<nSeqEvento>1</nSeqEvento><verEvento>1.00</verEvento><detEvento versao=\"1.00\">"
                  "<descEvento>Cancelamento</descEvento><nProt>135250000000001</nProt>"
                  "<xJust>Venda cancelada pelo cliente</xJust></detEvento></infEvento></evento></envEvento>");
}

TEST(EventoLote, TheSubstitutionDetailIsValidAgainstItsSchema)
{
    REQUIRE_OFFICIAL_DATA();
    TTerminalSaoPaulo terminal;
    TEventoNFe lote;
    lote.Versao = "1.00";
    NovoCancelamento(lote, teCancSubst);
    lote.GerarXml();
    EXPECT_EQ(lote.ListaDeAlertas.Count(), 0) << lote.ListaDeAlertas.Text();
    EXPECT_EQ(lote.Evento[0]->InfEvento.id, "ID110112" + kChave + "01");
    // Inside the request the detail inherits its namespace from evento. Cut out on its own it
    // would have none and fail the schema, so the opening tag is rebuilt with xmlns.
    const std::string det = "<detEvento versao=\"1.00\" xmlns=\"" + kNs + "\">" +
                            Entre(lote.XmlEnvio, "<detEvento versao=\"1.00\">", "</detEvento>") + "</detEvento>";
    // One search over four adjacent elements checks their order along with their values.
    EXPECT_NE(det.find("<descEvento>Cancelamento por substituicao</descEvento><cOrgaoAutor>35</cOrgaoAutor>"
                       "<tpAutor>1</tpAutor><verAplic>KIVO 1.0</verAplic>"),
              std::string::npos)
        << det;
    EXPECT_NE(det.find("<chNFeRef>" + kChaveRef + "</chNFeRef>"), std::string::npos);
    EXPECT_TRUE(ErrosXsd(det, ArquivoXsdNFe("e110112_v1.00.xsd")).empty())
        << ErrosXsd(det, ArquivoXsdNFe("e110112_v1.00.xsd"))[0];

    // The cancellation detail of the same writer passes its own schema.
    TEventoNFe canc;
    // A batch of its own, since Entre takes the first detail it finds and would return the
    // substitution's.
    canc.Versao = "1.00";
    NovoCancelamento(canc);
    canc.GerarXml();
    const std::string detCanc = "<detEvento versao=\"1.00\" xmlns=\"" + kNs + "\">" +
                                Entre(canc.XmlEnvio, "<detEvento versao=\"1.00\">", "</detEvento>") + "</detEvento>";
    EXPECT_TRUE(ErrosXsd(detCanc, ArquivoXsdNFe("e110111_v1.00.xsd")).empty());
}

TEST(EventoLote, AuthorDocumentSequenceAndAlerts)
{
    TTerminalSaoPaulo terminal;
    // Author from the key; a series from 910 to 969 carries a CPF in the
    // key's CNPJ field.
    const std::string chaveCPF = "35251200012345678909659200000001231000001238";
    struct Caso {
        const char* nome;
        // An empty cnpj makes the writer take the author from the key. A given document wins over
        // the key and is told apart by its digits: "123.456.789-09" leaves 11 and is written as
        // CPF although kChave holds a CNPJ.
        std::string cnpj, chave;
        int seq;
        std::string esperado;
    } casos[] = {
        {"key's CNPJ", "", kChave, 1, "<CNPJ>11222333000181</CNPJ>"},
        {"CPF in a CNPJ field", "", chaveCPF, 1, "<CPF>12345678909</CPF>"},
        {"given CPF", "123.456.789-09", kChave, 12, "<CPF>12345678909</CPF>"},
    };
    for (const Caso& c : casos) {
        TEventoNFe lote;
        lote.Versao = "1.00";
        TInfEvento& e = NovoCancelamento(lote);
        e.CNPJ = c.cnpj;
        e.chNFe = c.chave;
        e.nSeqEvento = c.seq;
        lote.GerarXml();
        EXPECT_NE(lote.XmlEnvio.find(c.esperado), std::string::npos) << c.nome << "\n" << lote.XmlEnvio;
    }

    TEventoNFe lote;
    lote.Versao = "1.00";
    // A sequence of zero is written as "00" and draws no alert, as the total of two alerts below
    // shows.
    NovoCancelamento(lote).nSeqEvento = 0;
    // At 12 characters this justification is too short and accounts for the alert that names
    // xJust.
    NovoCancelamento(lote).detEvento.xJust = "Curta demais";
    // Two events exist already, so 19 more make 21, one above the limit of 20.
    for (int i = 0; i < 19; ++i) NovoCancelamento(lote);
    lote.GerarXml();
    EXPECT_EQ(lote.Evento[0]->InfEvento.id, "ID110111" + kChave + "00");
    EXPECT_EQ(lote.Evento.Count(), 21);
    size_t eventos = 0;
    for (size_t p = lote.XmlEnvio.find("<evento "); p != std::string::npos; p = lote.XmlEnvio.find("<evento ", p + 1))
        ++eventos;
    // Going over the limit raises an alert but drops nothing: the surplus event is still written,
    // so a caller has to look at the alerts before sending.
    EXPECT_EQ(eventos, 21u);
    const std::string alertas = lote.ListaDeAlertas.Text();
    EXPECT_NE(alertas.find("Número de ocorrências maior que o máximo permitido - Máximo 20"), std::string::npos)
        << alertas;
    EXPECT_NE(alertas.find("xJust"), std::string::npos) << alertas;
    // Alerts about other fields would raise this count, so it also proves that the remaining 19
    // events are accepted as they stand.
    EXPECT_EQ(lote.ListaDeAlertas.Count(), 2) << alertas;
}

TEST(EventoLote, ReadsEventDocumentsBackIntoItems)
{
    TTerminalSaoPaulo terminal;
    const std::string proc =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><procEventoNFe versao=\"1.00\" xmlns=\"" + kNs +
        "\"><evento versao=\"1.00\"><infEvento Id=\"ID110111" + kChave +
        "01\"><cOrgao>35</cOrgao><tpAmb>2</tpAmb><CNPJ>11222333000181</CNPJ><chNFe>" + kChave +
        "</chNFe><dhEvento>2025-12-14T16:05:09-03:00</dhEvento><tpEvento>110111</tpEvento><nSeqEvento>1"
        "</nSeqEvento><verEvento>1.00</verEvento><detEvento versao=\"1.00\"><descEvento>Cancelamento</descEvento>"
        "<nProt>135250000000001</nProt><xJust>Venda cancelada pelo cliente</xJust></detEvento></infEvento>"
        "</evento><retEvento versao=\"1.00\"><infEvento Id=\"ID135250000000009\"><tpAmb>2</tpAmb><verAplic>SIM"
        "</verAplic><cOrgao>35</cOrgao><cStat>135</cStat><xMotivo>Evento registrado e vinculado a NF-e</xMotivo>"
        "<chNFe>" +
        kChave +
        "</chNFe><tpEvento>110111</tpEvento><nSeqEvento>1</nSeqEvento>"
        "<dhRegEvento>2025-12-14T16:05:12-03:00</dhRegEvento><nProt>135250000000009</nProt></infEvento>"
        "</retEvento></procEventoNFe>";
    TEventoNFe lote;
    // Each call appends an item to the batch instead of replacing what was there, which is why the
    // counts below go from 2 to 3.
    EXPECT_TRUE(lote.LerXMLFromString(proc));
    // Well-formed XML that holds no event still returns true and adds an item. A true result
    // therefore says only that the text could be parsed, not that an event was found.
    EXPECT_TRUE(lote.LerXMLFromString("<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"/>"));
    ASSERT_EQ(lote.Evento.Count(), 2);

    const TInfEventoCollectionItem& a = *lote.Evento[0];
    // The source text is kept unchanged beside the parsed fields.
    EXPECT_EQ(a.XML, proc);
    EXPECT_EQ(a.InfEvento.tpEvento, teCancelamento);
    EXPECT_EQ(a.InfEvento.chNFe, kChave);
    EXPECT_EQ(a.InfEvento.detEvento.nProt, "135250000000001");
    EXPECT_EQ(a.InfEvento.detEvento.xJust, "Venda cancelada pelo cliente");
    // The document has no such element, and a cancellation doesn't use one, yet the reader fills
    // in the standard conditions. The envelope's item gets them too.
    EXPECT_EQ(a.InfEvento.detEvento.xCondUso, CONDICOES_USO_CCE);
    EXPECT_EQ(a.RetInfEvento.cStat, 135);
    EXPECT_EQ(a.RetInfEvento.nProt, "135250000000009");
    EXPECT_GT(a.RetInfEvento.dhRegEvento, 0);

    const TInfEventoCollectionItem& b = *lote.Evento[1];
    EXPECT_EQ(b.InfEvento.chNFe, "");
    EXPECT_EQ(b.InfEvento.cOrgao, 0);
    EXPECT_EQ(b.InfEvento.detEvento.xCondUso, CONDICOES_USO_CCE);
    EXPECT_EQ(b.RetInfEvento.cStat, 0);
    // The cut-off text returns false, but its item has already been appended. Code that reads a
    // list of files can't take Count() as the number of good documents.
    EXPECT_FALSE(lote.LerXMLFromString("<procEventoNFe"));
    EXPECT_EQ(lote.Evento.Count(), 3);
}

TEST(EventoLote, FileNameOfABatchByType)
{
    TEventoNFe lote;
    lote.idLote = 7;
    // The one event stays a cancellation throughout: the name follows the type passed as argument.
    // The event only supplies its key for the names that start with it, while the others start
    // with the batch number.
    NovoCancelamento(lote);
    const struct {
        TZUZuTipoEvento tipo;
        std::string nome;
    } casos[] = {
        {teCCe, "7-cce.xml"},
        {teCancelamento, "7-can-eve.xml"},
        {teCancSubst, "7-can-eve.xml"},
        {teManifDestCiencia, "7-man-des.xml"},
        {teEPECNFe, kChave + "-ped-epec.xml"},
        {tePedProrrog2, kChave + "-ped-prorr.xml"},
        {teCanPedProrrog1, kChave + "-can-prorr.xml"},
        {teComprEntregaNFe, kChave + "-comp-entr.xml"},
        {teCancComprEntregaNFe, kChave + "-can-entr.xml"},
        {teAtorInteressadoNFe, kChave + "-ator-inter.xml"},
    };
    for (const auto& c : casos) EXPECT_EQ(lote.ObterNomeArquivo(c.tipo), c.nome) << int(c.tipo);
    // A type without a file name is refused with an exception instead of falling back to a general
    // name, so a new type needs its own entry.
    EXPECT_EQ(OutcomeOf([&] { lote.ObterNomeArquivo(teConcFinanceira); }),
              "Obter nome do arquivo de Evento não Implementado!");
    EXPECT_THROW(lote.ObterNomeArquivo(teNaoMapeado), EventoException);
}

}  // namespace
