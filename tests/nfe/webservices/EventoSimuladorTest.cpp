// Cancellation events and number voiding sent by the component to the
// tax-authority simulator over loopback HTTPS: what it registers, refuses
// and answers, and the documents the component keeps.

#include "platform/uDateUtils.h"
#include "platform/uFiles.h"
#include "platform/uProcess.h"
#include "platform/uSysUtils.h"

#include "nfe/webservices/ZUZuNFe.h"

#include "tests/support/nfe/uNFeCorpus.h"
#include "tests/support/nfe/uPKITeste.h"
#include "tests/support/nfews/uSefazDeTeste.h"
#include "tests/support/uTestSupport.h"

#include <chrono>
#include <gtest/gtest.h>

namespace {

// Notes of the same issuer (CNPJ 11222333000181, NFC-e series 1) that the
// simulator has authorised; the last one is not there.
const std::string kNota123 = "35251211222333000181650010000001231000001239";
// Characters 31 to 33 of a key are the last three digits of the note number, 124 here. Estado and
// Evento both cut them out to form the protocol, so a key added here must carry its number in the
// same place.
const std::string kNota124 = "35251211222333000181650010000001241000001244";
const std::string kNota125 = "35251211222333000181650010000001251000001259";
// Note 999 is missing from the list in Estado, so the simulator meets it as an unknown key, both
// as a note to cancel and as a substitute.
const std::string kNaoAutorizada = "35251211222333000181650010000009991000009990";

// Builds the simulator's starting state as JSON text: sequence 0 and one entry per authorised key.
// The protocol is a fixed prefix of 12 digits plus the last three of the note number, so kNota123
// gets 135250000000123. Evento derives the same value for its requests, and the two must stay in
// step.
std::string Estado()
{
    std::string notas;
    for (const std::string& k : {kNota123, kNota124, kNota125})
        notas += std::string(notas.empty() ? "" : ",") + "\"" + k + "\":{\"nProt\":\"135250000000" + k.substr(31, 3) +
                 "\",\"dhRecbto\":\"2025-12-10T10:00:05-03:00\",\"tpAmb\":\"2\",\"cStat\":\"100\","
                 "\"xMotivo\":\"Autorizado o uso da NF-e\"}";
    return "{\"sequencia\":0,\"notas\":{" + notas + "}}";
}

// Each test gets its own folder, simulator and component. A test fills the component's event list
// through Evento or calls Inutilizar directly, then looks at three places: the status kept by the
// component, the document it built, and the body the simulator received.
class EventoSimulador : public ::testing::Test {
protected:
    EventoSimulador()
    {
        // The state file is written before the simulator is built on this folder, so the three
        // notes are there from the first request.
        ForceDirectories(pasta.File("sefaz"));
        WriteFileBytes(pasta.File("sefaz/estado.json"), Estado());
        sefaz = std::make_unique<TSefazDeTeste>(pasta.File("sefaz"));
        sefaz->Configurar(nfe);
        auto& conf = nfe.Configuracoes();
        // Inutilizar takes no model argument; the 65 in the expected voiding identifiers goes with
        // this setting.
        conf.Geral().SetModeloDF(moNFCe);
        conf.WebServices().SetUF("SP");
        conf.WebServices().SetAmbiente(taHomologacao);
        conf.Arquivos().SetPathSalvar(pasta.File("docs"));
        // The component wants a folder, so the path of one known schema is looked up and its file
        // name dropped.
        conf.Arquivos().SetPathSchemas(ExtractFilePath(ArquivoXsdNFe("envEvento_v1.00.xsd")));
        TPKITeste::Instancia().GravarCA(pasta.File("ca.pem"));
    }

    // Replaces the component's event list with a single event and returns the item held in that
    // list, where the answer appears after EnviarEvento. The next call clears the list, so read a
    // returned reference before calling this again. The key must be full length, as the protocol
    // is cut from it; ref counts for teCancSubst alone.
    TInfEventoCollectionItem& Evento(TZUZuTipoEvento tipo, const std::string& chave, const std::string& ref = {})
    {
        nfe.EventoNFe().Evento.Clear();
        TInfEventoCollectionItem& item = *nfe.EventoNFe().Evento.New();
        TInfEvento& e = item.InfEvento;
        e.CNPJ = "11222333000181";
        e.chNFe = chave;
        e.dhEvento = Now();
        e.tpEvento = tipo;
        // For kNota124 this gives 135250000000124, the protocol Estado recorded; for
        // kNaoAutorizada it gives one ending in 999 that no stored note has.
        e.detEvento.nProt = "135250000000" + chave.substr(31, 3);
        e.detEvento.xJust = "Venda cancelada pelo cliente";
        if (tipo == teCancSubst) {
            e.detEvento.cOrgaoAutor = 35;
            e.detEvento.tpAutor = taEmpresaEmitente;
            e.detEvento.verAplic = "KIVO 1.0";
            e.detEvento.chNFeRef = ref;
        }
        return item;
    }

    // The id argument is the name of the signed element, not the value of its attribute. xmlsec1
    // has no DTD here to learn which attribute is an identifier, so without --id-attr it could not
    // resolve the signature's reference. An exit code of 0 means both the signature and its chain
    // to the test CA were accepted.
    bool VerificadoPorXmlSec(const std::string& xml, const std::string& id)
    {
        WriteFileBytes(pasta.File("x.xml"), xml);
        const TProcessResult r = RunProcess(
            {"xmlsec1", "--verify", "--id-attr:Id", id, "--trusted-pem", pasta.File("ca.pem"), pasta.File("x.xml")}, "",
            std::chrono::seconds(30));
        return r.exitCode == 0;
    }

    // Keeps a document outside the temporary folder together with the CA that verifies it, under a
    // shared base name, so the pair can be checked again after the test has ended.
    void Artefato(const std::string& nome, const std::string& xml)
    {
        ForceDirectories(ArtifactDir() + "nfe");
        WriteFileBytes(ArtifactDir() + "nfe/" + nome + ".xml", xml);
        TPKITeste::Instancia().GravarCA(ArtifactDir() + "nfe/" + nome + "-ca.pem");
    }

    // The event batch the simulator received last.
    std::string Lote() const
    {
        const std::string corpo = sefaz->Sim().UltimoCorpo();
        // The opening tag is searched without its closing bracket because attributes follow the
        // name.
        const size_t a = corpo.find("<envEvento");
        const size_t b = corpo.find("</envEvento>");
        // The 12 is the length of the closing tag, which keeps that tag in the result. If either
        // tag is absent the result is empty.
        return a == std::string::npos || b == std::string::npos ? std::string() : corpo.substr(a, b + 12 - a);
    }

    // The voiding request the simulator received last.
    std::string Pedido() const
    {
        const std::string corpo = sefaz->Sim().UltimoCorpo();
        const size_t a = corpo.find("<inutNFe");
        const size_t b = corpo.find("</inutNFe>");
        // The same cut as in Lote, with 10 for the length of the shorter closing tag.
        return a == std::string::npos || b == std::string::npos ? std::string() : corpo.substr(a, b + 10 - a);
    }

    TTerminalSaoPaulo terminal;
    // Members are destroyed in reverse order: the component first, then the simulator, and the
    // folder last. Moving pasta below sefaz would remove the folder while the simulator built on
    // it still exists.
    TTempFolder pasta;
    std::unique_ptr<TSefazDeTeste> sefaz;
    TZUZuNFe nfe;
};

TEST_F(EventoSimulador, CancellationsRegisteredRepeatedAndRefused)
{
    REQUIRE_OFFICIAL_DATA();
    TInfEventoCollectionItem& c = Evento(teCancelamento, kNota123);
    // A true result speaks for the batch; the fate of the event itself is in the item's
    // RetInfEvento. Both have to be checked.
    ASSERT_TRUE(nfe.EnviarEvento(1));
    EXPECT_EQ(c.RetInfEvento.cStat, 135) << c.RetInfEvento.xMotivo;
    EXPECT_EQ(c.RetInfEvento.nProt.size(), 15u);
    const auto erros = ErrosXsd(c.RetInfEvento.XML, ArquivoXsdNFe("procEventoCancNFe_v1.00.xsd"));
    // The streamed text is evaluated when the expectation fails, so erros[0] is read just when
    // there is an error to show.
    EXPECT_TRUE(erros.empty()) << erros[0] << "\n" << c.RetInfEvento.XML;
    // The signature was made on the event before it was wrapped with the answer, so this also
    // proves that the wrapping left the signed part intact.
    EXPECT_TRUE(VerificadoPorXmlSec(c.RetInfEvento.XML, "infEvento"));
    Artefato("procEventoNFe-cancelamento", c.RetInfEvento.XML);
    // The simulator keeps the last body received, so the request must be read before the next
    // EnviarEvento.
    const std::string pedido = Lote();
    EXPECT_TRUE(ErrosXsd(pedido, ArquivoXsdNFe("envEventoCancNFe_v1.00.xsd")).empty()) << pedido;

    // The same cancellation again: a processed batch with a refused event.
    TInfEventoCollectionItem& d = Evento(teCancelamento, kNota123);
    ASSERT_TRUE(nfe.EnviarEvento(2));
    EXPECT_EQ(d.RetInfEvento.cStat, 573);
    // A refused event leaves no document behind.
    EXPECT_EQ(d.RetInfEvento.XML, "");

    TInfEventoCollectionItem& n = Evento(teCancelamento, kNaoAutorizada);
    ASSERT_TRUE(nfe.EnviarEvento(3));
    EXPECT_EQ(n.RetInfEvento.cStat, 217);

    // A batch for two authorities is refused whole.
    Evento(teCancelamento, kNota124);
    // The second event is added by hand because Evento would clear the first. Its key begins with
    // 33 and that of the first with 35, which is the mismatch the authority objects to.
    TInfEvento& rj = nfe.EventoNFe().Evento.New()->InfEvento;
    rj.CNPJ = "11222333000181";
    rj.chNFe = "33251211222333000181650010000001231000001234";
    rj.dhEvento = Now();
    rj.tpEvento = teCancelamento;
    rj.detEvento.nProt = "133250000000123";
    rj.detEvento.xJust = "Venda cancelada pelo cliente";
    // Refusal of the whole batch comes out as an exception, unlike the refusals of single events
    // above, where EnviarEvento returned true.
    EXPECT_EQ(OutcomeOf([&] { nfe.EnviarEvento(6); }),
              "Rejeição: Código do órgão diverge do órgão do primeiro evento do Lote");
    // The status of the batch is kept on the service even though the call threw. The event item
    // stays at 0 because no answer was given for it.
    EXPECT_EQ(nfe.WebServices().EnvEvento().cStat, 477);
    EXPECT_EQ(nfe.EventoNFe().Evento[0]->RetInfEvento.cStat, 0);
    // Nothing of the refused batch was registered: the note can still be cancelled.
    TInfEventoCollectionItem& depois = Evento(teCancelamento, kNota124);
    ASSERT_TRUE(nfe.EnviarEvento(7));
    EXPECT_EQ(depois.RetInfEvento.cStat, 135);
}

TEST_F(EventoSimulador, CancellationBySubstitution)
{
    REQUIRE_OFFICIAL_DATA();
    // The substitute must be a note of the issuer that the authority knows.
    TInfEventoCollectionItem& r = Evento(teCancSubst, kNota124, kNaoAutorizada);
    ASSERT_TRUE(nfe.EnviarEvento(4));
    // The refusal must leave note 124 uncancelled, as the next request cancels the same note with
    // a valid substitute.
    EXPECT_EQ(r.RetInfEvento.cStat, 494);
    EXPECT_EQ(r.RetInfEvento.XML, "");

    TInfEventoCollectionItem& s = Evento(teCancSubst, kNota124, kNota125);
    ASSERT_TRUE(nfe.EnviarEvento(5));
    EXPECT_EQ(s.RetInfEvento.cStat, 135) << s.RetInfEvento.xMotivo;
    // Cancellation by substitution has its own schemas, for the stored document here and for the
    // batch below.
    const auto erros = ErrosXsd(s.RetInfEvento.XML, ArquivoXsdNFe("procEventoCancSubst_v1.00.xsd"));
    EXPECT_TRUE(erros.empty()) << erros[0] << "\n" << s.RetInfEvento.XML;
    EXPECT_TRUE(VerificadoPorXmlSec(s.RetInfEvento.XML, "infEvento"));
    Artefato("procEventoNFe-substituicao", s.RetInfEvento.XML);
    const std::string pedido = Lote();
    EXPECT_TRUE(ErrosXsd(pedido, ArquivoXsdNFe("envEventoCancSubst_v1.00.xsd")).empty()) << pedido;
}

TEST_F(EventoSimulador, VoidingRanges)
{
    REQUIRE_OFFICIAL_DATA();
    const std::string just = "Numero pulado pelo sistema";
    ASSERT_TRUE(nfe.Inutilizar("11222333000181", just, 2025, 1, 10, 12));
    // The service object belongs to the component and is reused by later calls, so this reference
    // shows the result of the latest Inutilizar.
    TNFeInutilizacao& s = nfe.WebServices().Inutilizacao();
    EXPECT_EQ(s.cStat, 102);
    // After the letters come state, two-digit year, CNPJ, model, series in three digits and both
    // ends of the range in nine digits each: 41 digits in all.
    EXPECT_EQ(s.ID, "ID"
                    "35"
                    "25"
                    "11222333000181"
                    "65"
                    "001"
                    "000000010"
                    "000000012");
    EXPECT_TRUE(ErrosXsd(Pedido(), ArquivoXsdNFe("inutNFe_v4.00.xsd")).empty()) << Pedido();
    EXPECT_EQ(s.Protocolo.size(), 15u);
    const auto erros = ErrosXsd(s.XML_ProcInutNFe, ArquivoXsdNFe("procInutNFe_v4.00.xsd"));
    EXPECT_TRUE(erros.empty()) << erros[0] << "\n" << s.XML_ProcInutNFe;
    EXPECT_TRUE(VerificadoPorXmlSec(s.XML_ProcInutNFe, "infInut"));
    Artefato("procInutNFe", s.XML_ProcInutNFe);

    // The first two cases depend on the range 10 to 12 voided above: one repeats it, the other
    // shares number 12 with it. The third depends on the notes written by Estado.
    const struct {
        int ini, fim, cStat;
    } casos[] = {
        {10, 12, 563},    // the same range again
        {12, 20, 256},    // overlaps a voided range
        {120, 130, 241},  // holds note 123, authorised
    };
    for (const auto& c : casos) {
        const std::string msg = OutcomeOf([&] { nfe.Inutilizar("11222333000181", just, 2025, 1, c.ini, c.fim); });
        // The status is set before the exception leaves the component, so it can be read after a
        // refusal.
        EXPECT_EQ(s.cStat, c.cStat) << c.ini << ".." << c.fim << ": " << msg;
        EXPECT_NE(msg, "<no exception>");
        // 563 still builds the document; the other refusals do not.
        EXPECT_EQ(s.XML_ProcInutNFe.empty(), c.cStat != 563) << c.cStat;
    }
}

TEST_F(EventoSimulador, VoidingByCPFAndItsJustifications)
{
    REQUIRE_OFFICIAL_DATA();
    // A person voiding in Mato Grosso: the CPF, in the state's own schema.
    nfe.Configuracoes().WebServices().SetUF("MT");
    TNFeInutilizacao& s = nfe.WebServices().Inutilizacao();
    ASSERT_TRUE(nfe.Inutilizar("123.456.789-09", "Numero pulado 1", 2025, 1, 10, 12));  // 15 characters
    EXPECT_EQ(s.cStat, 102) << s.Msg;
    // The punctuation is dropped and the 11 digits of the CPF are padded with three zeros to the
    // 14 places a CNPJ takes. The body checked below carries the CPF unpadded.
    EXPECT_EQ(s.ID, "ID"
                    "51"
                    "25"
                    "00012345678909"
                    "65"
                    "001"
                    "000000010"
                    "000000012");
    const std::string cpf = Pedido();
    EXPECT_NE(cpf.find("<CPF>12345678909</CPF>"), std::string::npos) << cpf;
    EXPECT_TRUE(ErrosXsd(cpf, ArquivoXsdNFe("MT_inutNFe_v4.00.xsd")).empty()) << cpf;
    EXPECT_TRUE(VerificadoPorXmlSec(cpf, "infInut"));
    EXPECT_TRUE(VerificadoPorXmlSec(s.XML_ProcInutNFe, "infInut"));

    // One character short goes nowhere.
    nfe.Configuracoes().WebServices().SetUF("SP");
    // Comparing the simulator's request count before and after shows that the length check stops
    // the call before anything is sent. The range 20 to 22 therefore stays free and is voided
    // further down.
    const int antes = sefaz->Sim().Requisicoes();
    EXPECT_EQ(OutcomeOf([&] { nfe.Inutilizar("11222333000181", "Quatorze letra", 2025, 1, 20, 22); }),
              "A Justificativa para Inutilização de numeração da Nota Fiscal Eletronica deve ter no minimo 15 "
              "caracteres");
    EXPECT_EQ(sefaz->Sim().Requisicoes(), antes);

    // Markup in the text travels as text in a request the authority accepts.
    ASSERT_TRUE(nfe.Inutilizar("11222333000181", "Falha & erro <b>grave</b> no PDV", 2025, 1, 20, 22));
    EXPECT_EQ(s.cStat, 102) << s.Msg;
    const std::string pedido = Pedido();
    // The escaped form must be in the body actually received; the schema and signature checks
    // after it show that escaping and signing agree.
    EXPECT_NE(pedido.find("<xJust>Falha &amp; erro &lt;b&gt;grave&lt;/b&gt; no PDV</xJust>"), std::string::npos)
        << pedido;
    EXPECT_TRUE(ErrosXsd(pedido, ArquivoXsdNFe("inutNFe_v4.00.xsd")).empty()) << pedido;
    EXPECT_TRUE(VerificadoPorXmlSec(pedido, "infInut"));
}

TEST_F(EventoSimulador, VoidedRangesOutliveARestart)
{
    REQUIRE_OFFICIAL_DATA();
    const std::string just = "Numero pulado pelo sistema";
    ASSERT_TRUE(nfe.Inutilizar("11222333000181", just, 2025, 1, 40, 41));
    // The old simulator is destroyed before the new one is built. Assigning over it directly would
    // have both alive on the same folder for a moment.
    sefaz.reset();
    sefaz = std::make_unique<TSefazDeTeste>(pasta.File("sefaz"));
    // The component was configured for the instance just destroyed, so it must be configured again
    // for the new one.
    sefaz->Configurar(nfe);
    TNFeInutilizacao& s = nfe.WebServices().Inutilizacao();
    EXPECT_NE(OutcomeOf([&] { nfe.Inutilizar("11222333000181", just, 2025, 1, 40, 41); }), "<no exception>");
    EXPECT_EQ(s.cStat, 563);
    // The range 41 to 45 shares just number 41 with the stored one, so the new instance must know
    // the bounds of the range and not merely its identifier.
    EXPECT_NE(OutcomeOf([&] { nfe.Inutilizar("11222333000181", just, 2025, 1, 41, 45); }), "<no exception>");
    EXPECT_EQ(s.cStat, 256);
    // The authorised notes were kept as well.
    EXPECT_TRUE(sefaz->Sim().Autorizada(kNota123));
}

}  // namespace
