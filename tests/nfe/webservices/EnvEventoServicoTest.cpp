// Sending events through the component, its transport replaced by a
// scripted authority: the completed batch, the registered cancellation's
// procEventoNFe, a refused batch, and the checks made before sending.

#include "platform/uBase64Codec.h"
#include "platform/uDateUtils.h"
#include "platform/uFiles.h"
#include "platform/uProcess.h"
#include "platform/uSysUtils.h"

#include "nfe/webservices/ZUZuNFe.h"
#include "nfe/xml/ZUZuDFeException.h"

#include "tests/support/nfe/uNFeCorpus.h"
#include "tests/support/nfe/uPKITeste.h"
#include "tests/support/uTestSupport.h"

#include <chrono>
#include <gtest/gtest.h>

namespace {

const std::string kNs = "http://www.portalfiscal.inf.br/nfe";
// A model 65 key, in line with the model set in the fixture. The distribution test at the end uses
// it as the key that has no service.
const std::string kChave = "35251211222333000181650010000001231000001239";

// Prepares a component that signs with a test certificate and talks to a scripted authority. Tests
// steer the answer through cStatLote and cStatEvento and read envios to learn whether anything was
// sent.
class EnvEventoServico : public ::testing::Test {
protected:
    EnvEventoServico()
    {
        const TCertificadoTeste& c = TPKITeste::Instancia().Empresa();
        auto& conf = nfe.Configuracoes();
        conf.Geral().SetSSLCryptLib(cryWinCrypt);
        conf.Geral().SetSSLXmlSignLib(xsLibXml2);
        conf.Geral().SetModeloDF(moNFCe);
        // The certificate is needed although nothing travels over the network: the events are
        // signed, and one test verifies that signature.
        conf.Certificados().SetDadosPFX(c.Pfx);
        conf.Certificados().SetSenha(c.Senha);
        conf.WebServices().SetUF("SP");
        conf.WebServices().SetAmbiente(taHomologacao);
        conf.Arquivos().SetPathSalvar(pasta.File("docs"));
        conf.Arquivos().PathEvento = pasta.File("eventos");
        conf.Arquivos().SalvarEvento = true;
        // The schema folder is taken from the place of one known schema file.
        conf.Arquivos().SetPathSchemas(ExtractFilePath(ArquivoXsdNFe("envEvento_v1.00.xsd")));
        // Stored for xmlsec1, which needs the authority's certificate to accept the signer.
        TPKITeste::Instancia().GravarCA(pasta.File("ca.pem"));
        nfe.OnTransmit = [this](const std::string& dados, const std::string&, const std::string& acao,
                                const std::string&, std::string& resposta, int& http, int&) {
            // Counted before anything else, so each transmission is seen whatever answer it
            // receives.
            ++envios;
            soapAction = acao;
            http = 200;
            std::string r = "<retEnvEvento versao=\"1.00\" xmlns=\"" + kNs +
                            "\"><idLote>5</idLote><tpAmb>2</tpAmb>"
                            "<verAplic>SP_NFE_SIM</verAplic><cOrgao>35</cOrgao><cStat>" +
                            std::to_string(cStatLote) + "</cStat><xMotivo>" +
                            (cStatLote == 128 ? "Lote de evento processado" : "Rejeicao: CNPJ do emitente invalido") +
                            "</xMotivo>";
            // Only a processed batch answers for its events. For any other status the reply ends
            // after the reason, so the events receive no result.
            if (cStatLote == 128)
                r += "<retEvento versao=\"1.00\"><infEvento><tpAmb>2</tpAmb><verAplic>SP_NFE_SIM</verAplic>"
                     "<cOrgao>35</cOrgao><cStat>" +
                     std::to_string(cStatEvento) + "</cStat><xMotivo>" +
                     (cStatEvento == 135 ? "Evento registrado e vinculado a NF-e" : "Rejeicao: Duplicidade de evento") +
                     "</xMotivo><chNFe>" + kChave +
                     "</chNFe><tpEvento>110111</tpEvento><nSeqEvento>1</nSeqEvento>"
                     "<dhRegEvento>2025-12-14T16:05:12-03:00</dhRegEvento>" +
                     (cStatEvento == 135 ? "<nProt>135250000000099</nProt>" : "") + "</infEvento></retEvento>";
            r += "</retEnvEvento>";
            (void)dados;
            resposta = "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body>"
                       "<nfeResultMsg xmlns=\"" +
                       kNs + "/wsdl/NFeRecepcaoEvento4\">" + r + "</nfeResultMsg></soap:Body></soap:Envelope>";
        };
    }

    // Leaves exactly one cancellation in the batch. Sequence, environment and Id are not set here,
    // so the values the first test finds in them were put there by the component.
    void Cancelamento()
    {
        // Makes the function repeatable: events and results of an earlier send are dropped, so a
        // status read later belongs to the new event.
        nfe.EventoNFe().Evento.Clear();
        TInfEvento& e = nfe.EventoNFe().Evento.New()->InfEvento;
        e.CNPJ = "11222333000181";
        e.chNFe = kChave;
        // Date and time are added, the day being the whole part and the time the fraction.
        e.dhEvento = EncodeDate(2025, 12, 14) + EncodeTime(16, 5, 9, 0);
        e.tpEvento = teCancelamento;
        e.detEvento.nProt = "135250000000001";
        e.detEvento.xJust = "Venda cancelada pelo cliente";
    }

    // Lets an outside program judge the signature, so an error shared by the component's signing
    // and its own checking would still show. It needs xmlsec1 on the machine and writes x.xml anew
    // on each call.
    bool VerificadoPorXmlSec(const std::string& xml)
    {
        WriteFileBytes(pasta.File("x.xml"), xml);
        // The signature refers to the signed element by its Id. Without a DTD the tool does not
        // know that this attribute is an identifier, so it is told so for infEvento. The
        // certificate file is the one written by the constructor.
        const TProcessResult r = RunProcess({"xmlsec1", "--verify", "--id-attr:Id", "infEvento", "--trusted-pem",
                                             pasta.File("ca.pem"), pasta.File("x.xml")},
                                            "", std::chrono::seconds(30));
        return r.exitCode == 0;
    }

    TTerminalSaoPaulo terminal;
    // Built before the component and destroyed after it, so the paths in the settings stay valid
    // for its whole life.
    TTempFolder pasta;
    TZUZuNFe nfe;
    int envios = 0;
    // The two defaults describe full success: batch processed and event registered. A test changes
    // them before sending, and the event reads them at that moment.
    int cStatLote = 128;
    int cStatEvento = 135;
    std::string soapAction;
};

TEST_F(EnvEventoServico, ARegisteredCancellationGivesItsDocument)
{
    REQUIRE_OFFICIAL_DATA();
    Cancelamento();
    // True speaks for the batch as a whole; the result of the single event has to be read from its
    // item, as below.
    ASSERT_TRUE(nfe.EnviarEvento(5));
    EXPECT_EQ(soapAction, kNs + "/wsdl/NFeRecepcaoEvento4/nfeRecepcaoEvento");
    const TInfEventoCollectionItem& item = *nfe.EventoNFe().Evento[0];
    EXPECT_EQ(item.InfEvento.nSeqEvento, 1);
    EXPECT_EQ(item.InfEvento.tpAmb, taHomologacao);
    // Composed of ID, the event type 110111, the key and the sequence in two digits.
    EXPECT_EQ(item.InfEvento.id, "ID110111" + kChave + "01");
    EXPECT_EQ(item.RetInfEvento.cStat, 135);
    EXPECT_EQ(item.RetInfEvento.nProt, "135250000000099");
    // The stored XML joins the signed event and the authority's answer, and it is validated
    // against the schema for cancellations.
    const auto erros = ErrosXsd(item.RetInfEvento.XML, ArquivoXsdNFe("procEventoCancNFe_v1.00.xsd"));
    EXPECT_TRUE(erros.empty()) << erros[0] << "\n" << item.RetInfEvento.XML;
    // Joining must not alter the signed part: a changed character inside infEvento would break the
    // signature.
    EXPECT_TRUE(VerificadoPorXmlSec(item.RetInfEvento.XML));
    EXPECT_EQ(ExtractFileName(item.RetInfEvento.NomeArquivo), "110111" + kChave + "01-procEventoNFe.xml");
    // The file holds the same bytes as the item, so either can be handed on as the document.
    EXPECT_EQ(ReadFileBytes(item.RetInfEvento.NomeArquivo), item.RetInfEvento.XML);
}

TEST_F(EnvEventoServico, RefusalsAndChecksBeforeSending)
{
    REQUIRE_OFFICIAL_DATA();
    // A refused event in a processed batch: success, no document.
    cStatEvento = 573;
    Cancelamento();
    ASSERT_TRUE(nfe.EnviarEvento(5));
    EXPECT_EQ(nfe.EventoNFe().Evento[0]->RetInfEvento.cStat, 573);
    EXPECT_EQ(nfe.EventoNFe().Evento[0]->RetInfEvento.XML, "");

    // A refused batch raises its reason.
    cStatLote = 489;
    Cancelamento();
    // A batch status other than 128 ends in an exception whose text is the reason given by the
    // authority.
    EXPECT_EQ(OutcomeOf([&] { nfe.EnviarEvento(5); }), "Rejeicao: CNPJ do emitente invalido");
    // Zero because the reply had no event part and Cancelamento had replaced the item that held
    // 573.
    EXPECT_EQ(nfe.EventoNFe().Evento[0]->RetInfEvento.cStat, 0);

    // Reset because the two sends above were counted; from here on none may happen.
    envios = 0;
    nfe.EventoNFe().Evento.Clear();
    EXPECT_EQ(OutcomeOf([&] { nfe.EnviarEvento(5); }), "ERRO: Nenhum Evento adicionado ao Lote");
    // One more than the limit of 20. Only the key is filled in, so the count has to be checked
    // before the content of the events.
    for (int i = 0; i < 21; ++i) nfe.EventoNFe().Evento.New()->InfEvento.chNFe = kChave;
    EXPECT_EQ(OutcomeOf([&] { nfe.EnviarEvento(5); }),
              "ERRO: Conjunto de Eventos transmitidos (máximo de 20) excedido. Quantidade atual: 21");
    // Covers both attempts, the empty batch and the oversized one.
    EXPECT_EQ(envios, 0);
}

TEST_F(EnvEventoServico, CorrectionLettersAreCopiedAndStopAtTheirSchema)
{
    REQUIRE_OFFICIAL_DATA();
    // The letter has a batch of its own; sending it copies the event into the batch of EventoNFe,
    // where the assertions below look for it.
    TInfEvento& carta = nfe.CartaCorrecao().CCe().Evento.New()->InfEvento;
    carta.cOrgao = 35;
    carta.CNPJ = "11222333000181";
    carta.chNFe = kChave;
    carta.dhEvento = EncodeDate(2025, 12, 14) + EncodeTime(16, 5, 9, 0);
    carta.tpEvento = teCancelamento;  // the letter is always sent as one
    carta.nSeqEvento = 2;
    carta.versaoEvento = "1.00";
    carta.detEvento.xCorrecao = "Endereco do destinatario corrigido";
    Cancelamento();  // left over in the batch: replaced

    // Its detail is not written, so its schema refuses it before sending.
    const std::string m = OutcomeOf([&] { nfe.EnviarCartaCorrecao(7); });
    // Only the start is compared, since the rest is the report of the schema check.
    EXPECT_EQ(m.rfind("Falha na validação dos dados do Evento: ", 0), 0u) << m;
    EXPECT_EQ(envios, 0);
    // One event, so the cancellation left over was removed and not sent along.
    ASSERT_EQ(nfe.EventoNFe().Evento.Count(), 1);
    const TInfEvento& e = nfe.EventoNFe().Evento[0]->InfEvento;
    // The type was set to a cancellation above and has been overwritten, while the key and the
    // sequence 2 are kept as given.
    EXPECT_EQ(e.tpEvento, teCCe);
    EXPECT_EQ(e.chNFe, kChave);
    EXPECT_EQ(e.nSeqEvento, 2);
    EXPECT_EQ(e.tpAmb, taHomologacao);
    EXPECT_EQ(e.detEvento.xCorrecao, "Endereco do destinatario corrigido");
    // A length in bytes, not in characters. The test never sets this text, so it was filled in
    // while sending.
    EXPECT_EQ(e.detEvento.xCondUso.size(), 525u);  // the fixed conditions text
    // The batch number passed to EnviarCartaCorrecao reaches the event service even though nothing
    // is sent.
    EXPECT_EQ(nfe.WebServices().EnvEvento().idLote, 7);
}

}  // namespace

namespace {

// The distribution service through the component, on the same scripted
// authority road.
TEST(DistribuicaoServico, DownloadsNamesAndListsTheDocuments)
{
    REQUIRE_OFFICIAL_DATA();
    TTempFolder pasta;
    TZUZuNFe nfe;
    auto& conf = nfe.Configuracoes();
    const TCertificadoTeste& c = TPKITeste::Instancia().Empresa();
    conf.Geral().SetSSLCryptLib(cryWinCrypt);
    conf.Geral().SetSSLXmlSignLib(xsLibXml2);
    conf.Certificados().SetDadosPFX(c.Pfx);
    conf.Certificados().SetSenha(c.Senha);
    conf.WebServices().SetUF("SP");
    conf.WebServices().SetAmbiente(taHomologacao);
    conf.Arquivos().SetPathSalvar(pasta.File("docs"));
    conf.Arquivos().SetPathSchemas(ExtractFilePath(ArquivoXsdNFe("distDFeInt_v1.01.xsd")));
    // Has the same issuer, month and number as kChave, but model 55 and therefore another check
    // digit.
    const std::string chave55 = "35251211222333000181550010000001231000001236";
    std::string enviado, acao;
    // Changed between calls to switch the scripted authority from a found document to a refusal.
    int cStat = 138;
    // Keeps the last message and action, and answers in the shape of this service: the result sits
    // two elements deep, in a Result inside a Response. Documents are added only for status 138.
    nfe.OnTransmit = [&](const std::string& dados, const std::string&, const std::string& a, const std::string&,
                         std::string& resposta, int& http, int&) {
        enviado = dados;
        acao = a;
        http = 200;
        const std::string res = "<resNFe xmlns=\"" + kNs + "\" versao=\"1.01\"><chNFe>" + chave55 +
                                "</chNFe><CNPJ>11222333000181</CNPJ><xNome>EMPRESA</xNome><IE>1</IE><dhEmi>"
                                "2025-12-10T10:00:00-03:00</dhEmi><tpNF>1</tpNF><vNF>1.00</vNF><digVal>a=</digVal>"
                                "<dhRecbto>2025-12-10T10:00:05-03:00</dhRecbto><nProt>135250000000100</nProt>"
                                "<cSitNFe>1</cSitNFe></resNFe>";
        resposta = "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body>"
                   "<nfeDistDFeInteresseResponse xmlns=\"" +
                   kNs +
                   "/wsdl/NFeDistribuicaoDFe\">"
                   "<nfeDistDFeInteresseResult><retDistDFeInt xmlns=\"" +
                   kNs +
                   "\" versao=\"1.01\"><tpAmb>2</tpAmb>"
                   "<verAplic>SIM</verAplic><cStat>" +
                   std::to_string(cStat) + "</cStat><xMotivo>" +
                   (cStat == 138 ? "Documento localizado" : "Rejeicao: CNPJ-Base consultado difere") +
                   "</xMotivo><dhResp>2025-12-14T16:05:12-03:00</dhResp><ultNSU>000000000000001</ultNSU>"
                   "<maxNSU>000000000000001</maxNSU>" +
                   (cStat == 138 ? "<loteDistDFeInt><docZip NSU=\"000000000000001\" schema=\"resNFe_v1.01.xsd\">" +
                                       EncodeBase64(GzipCompress(res)) + "</docZip></loteDistDFeInt>"
                                 : std::string()) +
                   "</retDistDFeInt></nfeDistDFeInteresseResult></nfeDistDFeInteresseResponse></soap:Body>"
                   "</soap:Envelope>";
    };
    // The CNPJ is given with punctuation, and the message checked below carries its digits only.
    ASSERT_TRUE(nfe.DistribuicaoDFePorChaveNFe(35, "11.222.333/0001-81", chave55));
    EXPECT_EQ(acao, kNs + "/wsdl/NFeDistribuicaoDFe/nfeDistDFeInteresse");
    EXPECT_NE(enviado.find("<nfeDistDFeInteresse xmlns=\"" + kNs +
                           "/wsdl/NFeDistribuicaoDFe\"><nfeDadosMsg>"
                           "<distDFeInt xmlns=\"" +
                           kNs +
                           "\" versao=\"1.01\"><tpAmb>2</tpAmb><cUFAutor>35</cUFAutor>"
                           "<CNPJ>11222333000181</CNPJ><consChNFe><chNFe>" +
                           chave55 + "</chNFe></consChNFe>"),
              std::string::npos)
        << enviado;
    // The reference is kept across the calls, so the later check sees what the next query does to
    // the same list.
    TDistribuicaoDFe& s = nfe.WebServices().DistribuicaoDFe();
    // The list holds full paths, and the file already exists when the call returns.
    ASSERT_EQ(s.ListaArqs.size(), 1u);
    EXPECT_EQ(ExtractFileName(s.ListaArqs[0]), chave55 + "-resNFe.xml");
    EXPECT_TRUE(FileExists(s.ListaArqs[0]));

    cStat = 589;
    // A refusal raises its reason. The message had still gone out, with the last NSU of 0 padded
    // to 15 digits.
    EXPECT_EQ(OutcomeOf([&] { nfe.DistribuicaoDFePorUltNSU(35, "11222333000181", "0"); }),
              "Rejeicao: CNPJ-Base consultado difere");
    EXPECT_NE(enviado.find("<distNSU><ultNSU>000000000000000</ultNSU></distNSU>"), std::string::npos);
    // The path listed by the first query is gone, so a failed query does not leave the files of an
    // earlier one to be taken for its own.
    EXPECT_TRUE(s.ListaArqs.empty());

    // An NFC-e key asks for the national section of the NFC-e model, which
    // the endpoint table does not have: nothing is sent.
    enviado.clear();
    // OutcomeOf gives this marker when nothing is thrown, so the test asks for some exception
    // without fixing its text.
    EXPECT_NE(OutcomeOf([&] { nfe.DistribuicaoDFePorChaveNFe(35, "11222333000181", kChave); }), "<no exception>");
    EXPECT_EQ(enviado, "");
}

}  // namespace
