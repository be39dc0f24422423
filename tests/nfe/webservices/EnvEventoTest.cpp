// The event-sending message: written from the component's batch, each
// event signed on its own, checked against the batch and detail schemas;
// the reply's outcome written back and the procEventoNFe documents joined,
// checked against their schemas and by xmlsec1 against the test CA.

#include "platform/uDateUtils.h"
#include "platform/uFiles.h"
#include "platform/uProcess.h"
#include "platform/uSysUtils.h"

#include "nfe/webservices/ZUZuNFeEnvEvento.h"
#include "nfe/xml/ZUZuDFeException.h"

#include "tests/support/nfe/uNFeCorpus.h"
#include "tests/support/nfe/uPKITeste.h"
#include "tests/support/uTestSupport.h"

#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

const std::string kNs = "http://www.portalfiscal.inf.br/nfe";
// Both keys follow the 44-digit access key layout: state 35, year and month 2512, a 14-digit CNPJ,
// model 65, series 001, then document number, emission type, numeric code and check digit. They
// differ only in number (123 and 124), code and check digit, so a mix-up between two events shows
// in the last part of the key.
const std::string kChave = "35251211222333000181650010000001231000001239";
const std::string kChave2 = "35251211222333000181650010000001241000001244";

// Each test appends events with Novo, has MontarMensagemEvento write and sign the message,
// fabricates a reply with Resposta and hands both to Tratar, which writes the outcome into the
// same batch. The batch, the parameters and the certificate setup are members, so a test that
// loops over cases must clear the batch and put back any parameter it changed.
class EnvEvento : public ::testing::Test {
protected:
    EnvEvento()
    {
        // The company certificate signs the events, while the CA goes to a file because xmlsec1
        // runs as a separate process and can only read it from disk. VerificadoPorXmlSec expects
        // it under the name ca.pem.
        const TCertificadoTeste& c = TPKITeste::Instancia().Empresa();
        ssl.SetSSLCryptLib(cryWinCrypt);
        ssl.SetSSLXmlSignLib(xsLibXml2);
        ssl.SetDadosPFX(c.Pfx);
        ssl.SetSenha(c.Senha);
        TPKITeste::Instancia().GravarCA(pasta.File("ca.pem"));
        params.idLote = 31;
        params.TpAmb = taHomologacao;
        params.VersaoServico = "1.00";
        // The schema folder is derived from the path of one known detail schema by cutting off the
        // file name, so the detail schemas are looked up beside it.
        params.PastaSchemas = IncludeTrailingPathDelimiter(ExtractFilePath(ArquivoXsdNFe("e110111_v1.00.xsd")));
        // This is the lax batch schema, which accepts details that a type's own schema refuses.
        // NothingIsLeftToSendWhenAChecksFails depends on that difference and swaps this field case
        // by case.
        params.ArqSchemaMensagem = ArquivoXsdNFe("envEvento_v1.00.xsd");
    }

    // Appends an event to the shared batch and returns a reference into it, so a caller can alter
    // one field afterwards. The item belongs to the collection: don't use the reference after
    // lote.Evento.Clear().
    TInfEvento& Novo(TZUZuTipoEvento tipo, const std::string& chave = kChave)
    {
        TInfEvento& e = lote.Evento.New()->InfEvento;
        e.CNPJ = "11222333000181";
        e.chNFe = chave;
        e.dhEvento = EncodeDate(2025, 12, 14) + EncodeTime(16, 5, 9, 0);
        e.tpEvento = tipo;
        e.nSeqEvento = 1;
        e.detEvento.nProt = "135250000000001";
        // The ampersand and the tag are deliberate: written unescaped, they would break the
        // message or add an element to it. The text is also long enough for the schemas, unlike
        // the "Curta" of the failing cases.
        e.detEvento.xJust = "Venda cancelada pelo cliente & <b>";
        // The substitution also names its author and the key of the replacing document. That key
        // must differ from chave, hence kChave2.
        if (tipo == teCancSubst) {
            e.detEvento.cOrgaoAutor = 35;
            e.detEvento.tpAutor = taEmpresaEmitente;
            e.detEvento.verAplic = "KIVO 1.0";
            e.detEvento.chNFeRef = kChave2;
        }
        return e;
    }

    // Writes the document to a fixed name in the temporary folder, overwriting the one before, and
    // judges it by the exit code of xmlsec1. The --id-attr option declares Id of infEvento as an
    // identifier; without a DTD, xmlsec1 could not resolve the signature's "#ID..." reference.
    bool VerificadoPorXmlSec(const std::string& xml)
    {
        const std::string arquivo = pasta.File("assinado.xml");
        WriteFileBytes(arquivo, xml);
        const TProcessResult r = RunProcess(
            {"xmlsec1", "--verify", "--id-attr:Id", "infEvento", "--trusted-pem", pasta.File("ca.pem"), arquivo}, "",
            std::chrono::seconds(30));
        // Kept only on failure, so that the assertion can print the tool's own explanation. After
        // a success it still holds whatever an earlier failure left.
        if (r.exitCode != 0) saida = r.output;
        return r.exitCode == 0;
    }

    // The authority's reply: the batch status and one registration per
    // (key, status) given.
    static std::string Resposta(int cStatLote, const std::vector<std::pair<std::string, int>>& eventos,
                                const char* tpEvento = "110111")
    {
        std::string r = "<retEnvEvento versao=\"1.00\" xmlns=\"" + kNs +
                        "\"><idLote>31</idLote><tpAmb>2</tpAmb><verAplic>SIM-1.0</verAplic><cOrgao>35</cOrgao>"
                        "<cStat>" +
                        std::to_string(cStatLote) + "</cStat><xMotivo>" +
                        (cStatLote == 128 ? "Lote de Evento Processado" : "Rejeicao: Falha no Schema XML") +
                        "</xMotivo>";
        // Registrations are written for status 128 only; with any other batch status the eventos
        // argument is ignored.
        if (cStatLote == 128)
            for (size_t i = 0; i < eventos.size(); ++i) {
                const int c = eventos[i].second;
                // These statuses count as registered: they get the success text and a protocol
                // number. Any other, such as 573, gets the refusal text and no nProt element.
                const bool ok = c == 135 || c == 136 || c == 155;
                // The index closes the number, so registration 0 gets 13525000000001 followed by
                // 0, that is 135250000000010. This gives the usual 15 digits for up to ten
                // registrations.
                r += "<retEvento versao=\"1.00\"><infEvento Id=\"ID13525000000001" + std::to_string(i) +
                     "\"><tpAmb>2</tpAmb><verAplic>SIM-1.0</verAplic><cOrgao>35</cOrgao><cStat>" + std::to_string(c) +
                     "</cStat><xMotivo>" +
                     (ok ? "Evento registrado e vinculado a NF-e" : "Rejeicao: Duplicidade de evento") +
                     "</xMotivo><chNFe>" + eventos[i].first + "</chNFe><tpEvento>" + tpEvento +
                     "</tpEvento><xEvento>Cancelamento</xEvento><nSeqEvento>1</nSeqEvento>"
                     "<dhRegEvento>2025-12-14T16:05:12-03:00</dhRegEvento>" +
                     (ok ? "<nProt>13525000000001" + std::to_string(i) + "</nProt>" : std::string()) +
                     "</infEvento></retEvento>";
            }
        return r + "</retEnvEvento>";
    }

    // Reads the reply into a fresh object, so nothing from an earlier call survives, then applies
    // it to the batch. dados must be the message built from this same batch, because the signed
    // events that go into the joined documents come from it. The result is true for a processed
    // batch, even if its events were refused.
    bool Tratar(const std::string& dados, const std::string& resposta)
    {
        retorno = std::make_unique<TRetEventoNFe>();
        retorno->XmlRetorno = resposta;
        retorno->LerXml();
        return TratarRetornoEvento(lote, *retorno, dados, resposta, "1.00");
    }

    std::string saida;
    TTempFolder pasta;
    TDFeSSL ssl;
    TEventoNFe lote;
    TParamsEnvioEvento params;
    // Null until the first Tratar call, and replaced by each later one.
    std::unique_ptr<TRetEventoNFe> retorno;
};

TEST_F(EnvEvento, ARegisteredCancellationBecomesAValidSignedProcEventoNFe)
{
    REQUIRE_OFFICIAL_DATA();
    TTerminalSaoPaulo terminal;
    struct Caso {
        TZUZuTipoEvento tipo;
        const char* codigo;
        const char* envio;
        const char* proc;
        const char* artefato;
    } casos[] = {
        {teCancelamento, "110111", "envEventoCancNFe_v1.00.xsd", "procEventoCancNFe_v1.00.xsd",
         "procEventoNFe-cancelamento-montado"},
        {teCancSubst, "110112", "envEventoCancSubst_v1.00.xsd", "procEventoCancSubst_v1.00.xsd",
         "procEventoNFe-substituicao-montado"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.codigo);
        // Without this the previous case's event would stay at index 0, which is the one all
        // checks below look at.
        lote.Evento.Clear();
        Novo(c.tipo);
        const std::string dados = MontarMensagemEvento(lote, params, ssl);
        // The identifier is "ID", the 6-digit event code, the 44-digit key and the sequence in two
        // digits: 54 characters in all.
        EXPECT_EQ(lote.Evento[0]->InfEvento.id, std::string("ID") + c.codigo + kChave + "01");
        const auto errosEnvio = ErrosXsd(dados, ArquivoXsdNFe(c.envio));
        // The first error is streamed only when the assertion fails, so indexing the list is fine
        // when it is empty.
        EXPECT_TRUE(errosEnvio.empty()) << errosEnvio[0] << "\n" << dados;
        // The justification's "&" and "<b>" travel as text.
        EXPECT_NE(dados.find("&amp; &lt;b&gt;"), std::string::npos) << dados;

        ASSERT_TRUE(Tratar(dados, Resposta(128, {{kChave, 135}}, c.codigo)));
        const TRetInfEvento& r = lote.Evento[0]->RetInfEvento;
        EXPECT_EQ(r.cStat, 135);
        EXPECT_EQ(r.nProt, "135250000000010");
        EXPECT_GT(r.dhRegEvento, 0);
        // Searching backwards from position 0 can only match at the start, so this is a prefix
        // test: the joined document must open with the XML declaration and the procEventoNFe root.
        ASSERT_EQ(r.XML.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?><procEventoNFe", 0), 0u) << r.XML;
        const auto errosProc = ErrosXsd(r.XML, ArquivoXsdNFe(c.proc));
        EXPECT_TRUE(errosProc.empty()) << errosProc[0] << "\n" << r.XML;
        EXPECT_TRUE(VerificadoPorXmlSec(r.XML)) << saida;

        // The document and the CA certificate are stored side by side, so the signature can be
        // checked again from these two files after the temporary folder has gone.
        ForceDirectories(ArtifactDir() + "nfe");
        WriteFileBytes(ArtifactDir() + "nfe/" + c.artefato + ".xml", r.XML);
        TPKITeste::Instancia().GravarCA(ArtifactDir() + "nfe/" + c.artefato + "-ca.pem");
    }
}

TEST_F(EnvEvento, EachEventIsSignedOnItsOwnAndGetsItsOwnDocument)
{
    REQUIRE_OFFICIAL_DATA();
    TTerminalSaoPaulo terminal;
    Novo(teCancelamento, kChave);
    Novo(teCancelamento, kChave2);
    const std::string dados = MontarMensagemEvento(lote, params, ssl);
    const auto erros = ErrosXsd(dados, ArquivoXsdNFe("envEventoCancNFe_v1.00.xsd"));
    EXPECT_TRUE(erros.empty()) << erros[0];
    // Counts closing tags, since they carry no attributes and match as a fixed string.
    size_t assinaturas = 0;
    for (size_t p = dados.find("</Signature>"); p != std::string::npos; p = dados.find("</Signature>", p + 1))
        ++assinaturas;
    EXPECT_EQ(assinaturas, 2u);

    // The reply lists the keys in the reverse order of the batch and gives them different
    // statuses. Matching by position would swap 135 and 136, which the last two assertions would
    // catch.
    ASSERT_TRUE(Tratar(dados, Resposta(128, {{kChave2, 135}, {kChave, 136}})));
    for (int i = 0; i < 2; ++i) {
        const TInfEventoCollectionItem& item = *lote.Evento[i];
        SCOPED_TRACE(item.InfEvento.chNFe);
        EXPECT_NE(item.RetInfEvento.XML.find("<chNFe>" + item.InfEvento.chNFe + "</chNFe>"), std::string::npos);
        EXPECT_NE(item.RetInfEvento.XML.find("Id=\"" + item.InfEvento.id + "\""), std::string::npos);
        EXPECT_TRUE(ErrosXsd(item.RetInfEvento.XML, ArquivoXsdNFe("procEventoCancNFe_v1.00.xsd")).empty());
        EXPECT_TRUE(VerificadoPorXmlSec(item.RetInfEvento.XML)) << saida;
    }
    EXPECT_EQ(lote.Evento[0]->RetInfEvento.cStat, 136);
    EXPECT_EQ(lote.Evento[1]->RetInfEvento.cStat, 135);
}

TEST_F(EnvEvento, RefusalsAndUnmatchedKeysLeaveNoDocument)
{
    REQUIRE_OFFICIAL_DATA();
    TTerminalSaoPaulo terminal;
    Novo(teCancelamento);
    const std::string dados = MontarMensagemEvento(lote, params, ssl);

    // A repeated cancellation: the batch is processed, the event refused.
    EXPECT_TRUE(Tratar(dados, Resposta(128, {{kChave, 573}})));
    EXPECT_EQ(lote.Evento[0]->RetInfEvento.cStat, 573);
    EXPECT_EQ(lote.Evento[0]->RetInfEvento.xMotivo, "Rejeicao: Duplicidade de evento");
    EXPECT_EQ(lote.Evento[0]->RetInfEvento.XML, "");

    // A batch refusal writes nothing into the events.
    lote.Evento[0]->RetInfEvento.cStat = 0;
    // Status 215 refuses the whole batch, so Tratar returns false. The reason is found in the
    // reply object, not in the event, whose status stays at the 0 set just above.
    EXPECT_FALSE(Tratar(dados, Resposta(215, {})));
    EXPECT_EQ(retorno->xMotivo, "Rejeicao: Falha no Schema XML");
    EXPECT_EQ(lote.Evento[0]->RetInfEvento.cStat, 0);

    // A registration for another key is no outcome of this event.
    EXPECT_TRUE(Tratar(dados, Resposta(128, {{kChave2, 135}})));
    EXPECT_EQ(lote.Evento[0]->RetInfEvento.cStat, 0);
    EXPECT_EQ(lote.Evento[0]->RetInfEvento.XML, "");
}

TEST_F(EnvEvento, NothingIsLeftToSendWhenAChecksFails)
{
    REQUIRE_OFFICIAL_DATA();
    TTerminalSaoPaulo terminal;
    struct Caso {
        const char* nome;
        std::function<void()> preparar;
        // Each case pairs a defect with a batch schema, and that pair decides which check stops
        // it. "Curta" fails at the batch under the strict cancellation schema, but only at the
        // detail under the lax one.
        std::string schemaLote;
        std::string inicio;
    } casos[] = {
        {"type without schema", [&] { Novo(teEncerramento); }, "envEvento_v1.00.xsd",
         "Falha na validação da Mensagem do Evento: Schema do Evento não foi definido"},
        {"justification too short for the batch schema", [&] { Novo(teCancelamento).detEvento.xJust = "Curta"; },
         "envEventoCancNFe_v1.00.xsd", "Falha na validação da Mensagem do Evento: "},
        {"justification too short for the detail schema", [&] { Novo(teCancelamento).detEvento.xJust = "Curta"; },
         "envEvento_v1.00.xsd", "Falha na validação dos dados do Evento: "},
        // A correction letter is written without its detail: the lax batch
        // schema lets it through, the detail's own schema does not.
        {"type written without detail", [&] { Novo(teCCe); }, "envEvento_v1.00.xsd",
         "Falha na validação dos dados do Evento: "},
    };
    for (const Caso& c : casos) {
        lote.Evento.Clear();
        c.preparar();
        params.ArqSchemaMensagem = ArquivoXsdNFe(c.schemaLote);
        const std::string msg = OutcomeOf([&] { MontarMensagemEvento(lote, params, ssl); });
        EXPECT_EQ(msg.substr(0, c.inicio.size()), c.inicio) << c.nome << ": " << msg;
        // A successful build writes the identifier into the event, so a blank one shows that the
        // refused build left no trace in the batch.
        EXPECT_EQ(lote.Evento[0]->InfEvento.id, "") << c.nome;
    }
    params.ArqSchemaMensagem = ArquivoXsdNFe("envEvento_v1.00.xsd");
    // The loop compares only message texts; this checks the exception type too, with the lax
    // schema restored first.
    EXPECT_THROW(
        {
            lote.Evento.Clear();
            Novo(teEncerramento);
            MontarMensagemEvento(lote, params, ssl);
        },
        EZUZuNFeException);

    // Without a certificate the signing fails with the service's prefix.
    TDFeSSL semCertificado;
    semCertificado.SetSSLCryptLib(cryWinCrypt);
    semCertificado.SetSSLXmlSignLib(xsLibXml2);
    lote.Evento.Clear();
    Novo(teCancelamento);
    const std::string msg = OutcomeOf([&] { MontarMensagemEvento(lote, params, semCertificado); });
    EXPECT_EQ(msg.rfind("Falha ao assinar o Envio de Evento \r\n", 0), 0u) << msg;
}

}  // namespace

namespace {

// The table shows the order of precedence: some types go to a fixed destination whatever the
// emission type, others follow the contingency service, and the rest go to the state in the key.
TEST(DestinoEvento, LayoutAndStateByTheFirstEvent)
{
    const std::string chaveSP = "35251211222333000181650010000001231000001239";
    // The first two digits, 51, stand for MT, while the configured state is 35 in each case. An
    // expected "MT" therefore proves that the key wins over the configuration.
    const std::string chaveMT = "51251211222333000181650010000001231000001238";
    struct Caso {
        TZUZuTipoEvento tipo;
        std::string chave;
        int ufConfig;
        // For the EPEC event this flag alone changes the destination: with it the layout is
        // LayNFCeEPEC at the state, without it LayNFeEventoAN at "AN".
        bool nfce;
        // Contingency diverts a cancellation to "SVC-AN" and a correction letter to "SVC-RS", yet
        // a failed delivery under teSVCAN still goes to "SVRS", and a financial reconciliation to
        // the key's state.
        TZUZuTipoEmissao emissao;
        TLayOut layout;
        std::string uf;
    } casos[] = {
        {teCancelamento, chaveSP, 35, true, teNormal, LayNFeEvento, "SP"},
        {teCancSubst, chaveMT, 35, true, teNormal, LayNFeEvento, "MT"},
        {teCancelamento, chaveSP, 35, true, teSVCAN, LayNFeEvento, "SVC-AN"},
        {teCCe, chaveSP, 35, false, teSVCRS, LayNFeEvento, "SVC-RS"},
        {teEPECNFe, chaveSP, 35, true, teNormal, LayNFCeEPEC, "SP"},
        {teEPECNFe, chaveSP, 35, false, teNormal, LayNFeEventoAN, "AN"},
        {teInsucessoEntregaNFe, chaveSP, 35, true, teSVCAN, LayNFeEvento, "SVRS"},
        {teConcFinanceira, chaveMT, 35, true, teSVCAN, LayNFeEvento, "MT"},
        {teCancConcFinanceira, chaveMT, 35, false, teNormal, LayNFeEvento, "SVRS"},
        {teAtualizacaoDataPrevisaoEntrega, chaveSP, 35, true, teNormal, LayNFeEvento, "SVRS"},
        {teManifDestCiencia, chaveSP, 35, false, teNormal, LayNFeEventoAN, "AN"},
    };
    for (const Caso& c : casos) {
        const TDestinoEvento d = DestinoEvento(c.tipo, c.chave, c.ufConfig, c.nfce, c.emissao);
        EXPECT_EQ(d.Layout, c.layout) << int(c.tipo);
        EXPECT_EQ(d.UF, c.uf) << int(c.tipo);
    }
}

}  // namespace
