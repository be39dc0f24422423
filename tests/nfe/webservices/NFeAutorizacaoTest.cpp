// This source is compiled on its own, not in a batch of its test program: its fixtures use types of its unnamed
// namespace that its tests, outside it, derive from. Sending NFC-e for authorisation and consulting them, against the
// tax-authority simulator over HTTPS with the company certificate.

#include "platform/uFiles.h"
#include "platform/uProcess.h"

#include "nfe/webservices/ZUZuDFeComum.RetConsReciDFe.h"
#include "nfe/webservices/ZUZuNFe.h"

#include "tests/support/nfe/uNFeCorpus.h"
#include "tests/support/nfe/uPKITeste.h"
#include "tests/support/nfews/uSefazDeTeste.h"
#include "tests/support/uPausasGravadas.h"
#include "tests/support/uTestSupport.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

// The ID is "NFe" followed by the 44 digits of the key, so dropping three characters leaves the
// key. substr throws on a shorter ID, so the tests call this after a send or a signing, when the
// note has its ID.
std::string Chave(NotaFiscal& n) { return n.NFe().infNFe.ID.substr(3); }

// GoogleTest builds this fixture anew for each test, so loaded notes, settings and request counts
// start afresh. The service objects behind nfe.WebServices() keep the state of their last
// exchange, and the tests read it there after a send, even after one that raised.
class NFeAutorizacaoTest : public ::testing::Test {
protected:
    TTerminalSaoPaulo sp;
    TSefazDeTeste sefaz;
    TZUZuNFe nfe;
    TTempFolder pasta;

    // Runs before the test body, so a test that needs other settings changes them afterwards: the
    // batch test switches the model to moNFe, and the test of bad replies sets a shorter time
    // limit.
    void SetUp() override { sefaz.ConfigurarNFe(nfe, moNFCe, 5000, pasta.Path()); }

    // Returns a reference into the list, not to be used once the list is cleared. The number goes
    // into the key: different numbers give different notes, while two calls with the same number
    // describe one and the same note, which the duplicate test relies on.
    NotaFiscal& NovaNota(int nNF = 1)
    {
        NotaFiscal& n = nfe.NotasFiscais().Add();
        PreencherNFCe(n.NFe(), CenarioCorpus("nfce-homologacao-ibscbs"));
        n.NFe().Ide.nNF = nNF;
        // Keeps cNF at the eight digits it takes in the key and different for each number: note 3
        // gets 10000003.
        n.NFe().Ide.cNF = 10000000 + nNF;
        return n;
    }

    // A note authorised by the simulator, consulted afterwards with nothing loaded.
    std::string ChaveAutorizada()
    {
        NotaFiscal& n = NovaNota();
        nfe.Enviar(1, false, true);
        const std::string chave = Chave(n);
        nfe.NotasFiscais().Clear();
        return chave;
    }
};

}  // namespace

TEST_F(NFeAutorizacaoTest, ASynchronousSendKeepsTheAuthorisedDocumentInTheNote)
{
    REQUIRE_OFFICIAL_DATA();
    NotaFiscal& n = NovaNota();
    ASSERT_TRUE(nfe.Enviar(1, false, true));
    const TNFeRecepcao& env = nfe.WebServices().Enviar();
    const std::string chave = Chave(n);
    EXPECT_EQ(env.cStat, 100);
    EXPECT_EQ(env.Msg, "Autorizado o uso da NF-e");
    EXPECT_EQ(env.Protocolo, sefaz.Sim().ProtocoloDe(chave));
    EXPECT_EQ(n.NFe().procNFe.cStat, 100);
    EXPECT_EQ(n.NFe().procNFe.nProt, env.Protocolo);
    // The protocol carries the digest of the document the authority received; equality with the
    // signature's digest ties this protocol to this signed text.
    EXPECT_EQ(n.NFe().procNFe.digVal, n.NFe().signature.DigestValue);
    const std::string& proc = n.XMLOriginal();
    EXPECT_EQ(proc.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc versao=\"4.00\"", 0), 0u) << proc;
    EXPECT_EQ(ErrosXsd(proc, ArquivoXsdNFe("procNFe_v4.00.xsd")), std::vector<std::string>{});

    // The kept document for a look by hand, and the independent signature check.
    const std::string artefatos = ArtifactDir() + "nfe/";
    std::filesystem::create_directories(artefatos);
    WriteFileBytes(artefatos + "nfce-autorizada-simulador.xml", proc);
    TPKITeste::Instancia().GravarCA(artefatos + "nfce-autorizada-simulador-ca.pem");
    // The signature refers to its element as "#NFe" and the key. With no DTD at hand, xmlsec1 must
    // be told that Id of infNFe is an ID attribute, or it cannot find what was digested.
    const TProcessResult r =
        RunProcess({"xmlsec1", "--verify", "--trusted-pem", artefatos + "nfce-autorizada-simulador-ca.pem",
                    "--id-attr:Id", "infNFe", artefatos + "nfce-autorizada-simulador.xml"},
                   "", std::chrono::milliseconds(20000));
    EXPECT_EQ(r.exitCode, 0) << r.output;
}

// A refusal reaches the caller as an exception that starts with the authority's reason, while the
// status stays readable in the service object and the note gets no protocol.
TEST_F(NFeAutorizacaoTest, ARefusedProtocolRaisesItsReasonAndLeavesTheNote)
{
    REQUIRE_OFFICIAL_DATA();
    NovaNota();
    nfe.Enviar(1, false, true);
    const std::string primeiro = nfe.NotasFiscais()[0].XMLOriginal();
    nfe.NotasFiscais().Clear();

    // The same note again: the authority refuses the duplicate.
    NotaFiscal& n = NovaNota();
    const std::string m = MessageOf([&] { nfe.Enviar(2, false, true); });
    EXPECT_EQ(m.rfind("Duplicidade de NF-e", 0), 0u) << m;
    EXPECT_EQ(nfe.WebServices().Enviar().cStat, 204);
    EXPECT_EQ(n.NFe().procNFe.cStat, 0);
    EXPECT_EQ(n.XMLOriginal().find("<nfeProc"), std::string::npos);
    EXPECT_NE(primeiro.find("<nfeProc"), std::string::npos);
}

TEST_F(NFeAutorizacaoTest, NotesThatCannotGoAreStoppedBeforeAnythingIsSent)
{
    REQUIRE_OFFICIAL_DATA();
    struct Caso {
        const char* nome;
        std::function<void()> preparar;
        std::string inicio;
    };
    const std::vector<Caso> casos = {
        {"no note", [] {}, "ERRO: Nenhuma NF-e adicionada ao Lote"},
        {"51 notes",
         [&] {
             // The notes are blank, with no issuer and no key, so the count must be checked before
             // their contents: 51 is one above the limit of 50.
             for (int i = 0; i < 51; ++i) nfe.NotasFiscais().Add();
         },
         "ERRO: Conjunto de NF-e transmitidas (máximo de 50 NF-e) excedido. Quantidade atual: 51"},
        {"schema-invalid note", [&] { NovaNota().NFe().Emit.xNome = ""; }, "Falha na validação dos dados da nota: 1"},
        {"environment of the note differs",
         [&] {
             nfe.Configuracoes().WebServices().SetAmbiente(taProducao);
             NovaNota();
         },
         "Ambiente do XML (tpAmb) é diferente do configurado no Componente (Configuracoes.WebServices.Ambiente)"},
        {"expired certificate",
         [&] {
             // This case stays last: the loop restores the environment and empties the list but
             // not the certificate, so a case placed after it would meet the expired one too.
             const TCertificadoTeste& v = TPKITeste::Instancia().Vencido();
             nfe.Configuracoes().Certificados().SetDadosPFX(v.Pfx);
             nfe.Configuracoes().Certificados().SetSenha(v.Senha);
             NovaNota();
         },
         "Data de Validade do Certificado já expirou: "},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        nfe.NotasFiscais().Clear();
        nfe.Configuracoes().WebServices().SetAmbiente(taHomologacao);
        c.preparar();
        const int antes = sefaz.Sim().Requisicoes();
        const std::string m = MessageOf([&] { nfe.Enviar(1, false, true); });
        EXPECT_EQ(m.substr(0, c.inicio.size()), c.inicio) << m;
        EXPECT_EQ(sefaz.Sim().Requisicoes(), antes);
    }
}

// Two exchanges follow each other here: the send returns a receipt with 103, then the component
// queries that receipt until the batch is processed. Enviar keeps the receipt, Retorno the
// protocol.
TEST_F(NFeAutorizacaoTest, ABatchForLaterProcessingIsPolledUntilProcessed)
{
    REQUIRE_OFFICIAL_DATA();
    TPausasGravadas pausas;
    std::vector<std::string> log;
    nfe.OnGerarLog = [&](const std::string& linha, bool&) { log.push_back(linha); };
    nfe.Configuracoes().Geral().SetModeloDF(moNFe);  // NF-e settings allow the batch road
    NotaFiscal& n = NovaNota();
    const TDateTime antes = Now();
    ASSERT_TRUE(nfe.Enviar(7, false, false));
    EXPECT_EQ(nfe.WebServices().Enviar().cStat, 103);
    EXPECT_EQ(nfe.WebServices().Enviar().Recibo.size(), 15u);
    // The receipt time stands at the root of the reply.
    const TDateTime recebido = nfe.WebServices().Enviar().dhRecbto;
    // A TDateTime counts days, so this allows one day either way, while a time that was never
    // read, 0, fails.
    EXPECT_GT(recebido, antes - 1);
    EXPECT_LT(recebido, Now() + 1);
    const std::string recibo = "\r\nRecibo: " + nfe.WebServices().Enviar().Recibo + " \r\n";
    const auto linha =
        std::find_if(log.begin(), log.end(), [&](const std::string& l) { return l.find(recibo) != std::string::npos; });
    ASSERT_NE(linha, log.end());
    EXPECT_NE(linha->find(recibo + "Recebimento: " + FormatDateTime("dd/mm/yyyy hh:nn:ss", recebido) + " \r\n"),
              std::string::npos)
        << *linha;
    TNFeRetRecepcao& ret = nfe.WebServices().Retorno();
    EXPECT_EQ(ret.cStat, 100);  // the first protocol's
    // Two levels of status: 104 is the batch's own, processed, while ret.cStat above comes from
    // the note's protocol.
    EXPECT_EQ(ret.NFeRetorno().cStat, 104);
    EXPECT_EQ(pausas.Pausas, (std::vector<int>{1000, 1000}));  // 105, 105, then 104: three queries
    EXPECT_EQ(ret.Protocolo, sefaz.Sim().ProtocoloDe(Chave(n)));
    EXPECT_EQ(n.NFe().procNFe.cStat, 100);
    EXPECT_EQ(ErrosXsd(n.XMLOriginal(), ArquivoXsdNFe("procNFe_v4.00.xsd")), std::vector<std::string>{});
    EXPECT_EQ(nfe.Status(), stIdle);
}

// An NFC-e always goes synchronously, whatever the caller asks: the reply
// with its protocol is the whole send, and no receipt is consulted.
TEST_F(NFeAutorizacaoTest, AnNFCeAskedForLaterProcessingIsAuthorisedByItsOneRequest)
{
    REQUIRE_OFFICIAL_DATA();
    NotaFiscal& n = NovaNota();
    const int antes = sefaz.Sim().Requisicoes();
    ASSERT_TRUE(nfe.Enviar(1, false, false));
    EXPECT_EQ(sefaz.Sim().Requisicoes(), antes + 1);
    const TNFeRecepcao& env = nfe.WebServices().Enviar();
    EXPECT_TRUE(env.Sincrono);
    EXPECT_EQ(env.cStat, 100);
    EXPECT_EQ(env.Protocolo, sefaz.Sim().ProtocoloDe(Chave(n)));
    EXPECT_EQ(n.NFe().procNFe.cStat, 100);
    EXPECT_EQ(n.XMLOriginal().find("<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc"), 0u);
    EXPECT_EQ(nfe.WebServices().Retorno().cStat, 0);
}

// The send fails for the client in each case, yet the simulator may already have authorised the
// note. Both sides are checked, since an exception does not prove that there was no authorisation.
TEST_F(NFeAutorizacaoTest, RepliesTheServiceCannotTrust)
{
    REQUIRE_OFFICIAL_DATA();
    struct Caso {
        const char* nome;
        TFalhaSefaz falha;
        std::string inicio;
        // True where the simulator records the note before it spoils or holds the reply; with
        // status 500 it does not.
        bool autorizaNoSimulador;
    };
    const std::vector<Caso> casos = {
        {"empty result", TFalhaSefaz::ResultadoVazio, "Erro ao obter resposta do webservice.\r\n<?xml", true},
        {"wrong digest", TFalhaSefaz::DigValErrado, "DigestValue do documento ", true},
        {"held reply", TFalhaSefaz::SegurarResposta, "Erro Interno: 12002\r\nErro HTTP: 0\r\nURL: https://", true},
        {"status 500", TFalhaSefaz::Http500, "Erro Interno: 0\r\nErro HTTP: 500\r\n", false},
    };
    // Below the 1500 given with each fault, so the held reply comes after the client has given up.
    nfe.Configuracoes().WebServices().SetTimeOut(500);
    int nNF = 1;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        nfe.NotasFiscais().Clear();
        // A new number per case, 1 to 4, since a number the simulator has already authorised would
        // come back as a duplicate and hide the message expected here.
        NotaFiscal& n = NovaNota(nNF++);
        sefaz.Sim().DefinirFalha(c.falha, 1500);
        const std::string m = MessageOf([&] { nfe.Enviar(1, false, true); });
        sefaz.Sim().DefinirFalha(TFalhaSefaz::Nenhuma);
        EXPECT_EQ(m.substr(0, c.inicio.size()), c.inicio) << m;
        EXPECT_EQ(n.XMLOriginal().find("<nfeProc"), std::string::npos);
        EXPECT_EQ(sefaz.Sim().Autorizada(Chave(n)), c.autorizaNoSimulador);
    }
}

TEST_F(NFeAutorizacaoTest, AReplyThatIsNoXmlIsRefusedWithAnEmptyMessage)
{
    REQUIRE_OFFICIAL_DATA();
    NovaNota();
    // Takes the place of the HTTP exchange. Status 200 with no internal error looks like a good
    // transfer, so the text alone is at fault: the envelope is never closed and a bare & is not
    // XML.
    nfe.OnTransmit = [](const std::string&, const std::string&, const std::string&, const std::string&,
                        std::string& resposta, int& http, int& interno) {
        resposta = "<soap:Envelope><soap:Body><nfeResultMsg>isto não é xml &</nfeResultMsg></soap:Body>";
        http = 200;
        interno = 0;
    };
    TNFeRecepcao& env = nfe.WebServices().Enviar();
    // The service is run directly, without nfe.Enviar, so the test itself signs the notes, clears
    // the last exchange and then sets the batch number.
    nfe.NotasFiscais().Assinar();
    env.Clear();
    env.Lote = "1";
    EXPECT_FALSE(env.Executar());
    EXPECT_EQ(env.Msg, "");
    EXPECT_EQ(env.cStat, 0);
}

TEST_F(NFeAutorizacaoTest, WhatTheSimulatorAuthorisedOutlivesItsRun)
{
    REQUIRE_OFFICIAL_DATA();
    const std::string chave = ChaveAutorizada();
    const std::string nProt = sefaz.Sim().ProtocoloDe(chave);
    sefaz.Sim().Parar();
    // A second simulator over the first one's data folder must know the key and give the same
    // protocol number, so authorisations have to be kept on disk and not in the running object.
    TSefazDeTeste outra(sefaz.PastaDados());
    outra.Configurar(nfe, 5000);
    TNFeConsulta& c = nfe.WebServices().Consulta();
    c.SetNFeChave("NFe" + chave);
    EXPECT_TRUE(c.Executar());
    EXPECT_EQ(c.cStat, 100);
    EXPECT_EQ(c.Protocolo, nProt);
}

// ------------------------------------------------------------ consultation

TEST_F(NFeAutorizacaoTest, ConsultingAKeyGivesItsCurrentState)
{
    REQUIRE_OFFICIAL_DATA();
    const std::string autorizada = ChaveAutorizada();
    NovaNota(2);
    nfe.Enviar(2, false, true);
    const std::string cancelada = Chave(nfe.NotasFiscais()[0]);
    nfe.NotasFiscais().Clear();
    const std::string protCanc = sefaz.Sim().RegistrarCancelamento(cancelada);
    std::string desconhecida = autorizada;
    // Position 35 is where the eight digits of cNF start. It holds 1 in 10000001 and so becomes 9,
    // which gives the key of a note that was never sent.
    desconhecida[35] = desconhecida[35] == '9' ? '8' : '9';  // another cNF
    // fix the check digit
    {
        // Modulo 11 over the first 43 digits, from the right, with weights 2 to 9 repeating.
        // Changing digit 35 from 1 to 9, at weight 9, adds 72 to the sum, which is 6 modulo 11, so
        // the old check digit cannot fit and the setter would refuse the key before the query.
        int soma = 0, peso = 2;
        for (int i = 42; i >= 0; --i) {
            soma += (desconhecida[size_t(i)] - '0') * peso;
            peso = peso == 9 ? 2 : peso + 1;
        }
        // A remainder of 4 gives 7; remainders 0 and 1 give 11 and 10, which are not digits and
        // count as 0.
        const int dv = 11 - soma % 11;
        desconhecida[43] = char('0' + (dv >= 10 ? 0 : dv));
    }

    struct Caso {
        std::string chave;
        bool resultado;
        int cStat;
        std::string protocolo;
        std::string msg;
        int eventos;
    };
    const std::vector<Caso> casos = {
        {autorizada, true, 100, sefaz.Sim().ProtocoloDe(autorizada), "Autorizado o uso da NF-e", 0},
        {cancelada, true, 101, protCanc, "Evento registrado e vinculado a NF-e", 1},
        {desconhecida, false, 217, "", "Rejeição: NF-e não consta na base de dados da SEFAZ", 0},
    };
    // One service object serves the three keys in turn, so each run must drop what the last one
    // read: the unknown key follows the cancelled one and expects no protocol and no events.
    TNFeConsulta& c = nfe.WebServices().Consulta();
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.chave);
        c.SetNFeChave("NFe" + k.chave);
        EXPECT_EQ(c.NFeChave(), k.chave);
        EXPECT_EQ(c.Executar(), k.resultado);
        EXPECT_EQ(c.cStat, k.cStat);
        EXPECT_EQ(c.Protocolo, k.protocolo);
        EXPECT_EQ(c.Msg, k.msg);
        EXPECT_EQ(c.procEventoNFe.Count(), k.eventos);
    }
    EXPECT_EQ(MessageOf([&] { c.SetNFeChave("NFe" + autorizada.substr(0, 43) + "0"); }).substr(0, 7), "Chave \"");
}

// The component hands the service "NFe" + the key: a note without a key is
// refused under that name, and nothing goes out.
TEST_F(NFeAutorizacaoTest, ANoteWithoutAKeyIsRefusedUnderTheServicesName)
{
    nfe.NotasFiscais().Add();
    const int antes = sefaz.Sim().Requisicoes();
    EXPECT_EQ(MessageOf([&] { nfe.Consultar(""); }), "Chave \"NFe\" inválida.");
    EXPECT_EQ(MessageOf([&] { nfe.Cancelamento("DESISTENCIA DO CLIENTE", 1); }), "Chave \"NFe\" inválida.");
    EXPECT_EQ(MessageOf([&] { nfe.Consultar("3526"); }), "Chave \"NFe3526\" inválida.");
    EXPECT_EQ(sefaz.Sim().Requisicoes(), antes);
}

TEST_F(NFeAutorizacaoTest, ConsultingALoadedNoteMakesItsXmlTheAuthorisedDocument)
{
    REQUIRE_OFFICIAL_DATA();
    NotaFiscal& n = NovaNota();
    nfe.NotasFiscais().Assinar();
    const std::string assinado = n.XMLAssinado();
    nfe.Enviar(1, false, true);
    n.SetXMLOriginal(assinado);  // as if the reply never came
    TNFeConsulta& c = nfe.WebServices().Consulta();
    c.SetNFeChave("NFe" + Chave(n));
    EXPECT_TRUE(c.Executar());
    EXPECT_EQ(n.NFe().procNFe.cStat, 100);
    // The text was put back to the bare signed note, so the envelope found here can only come from
    // the consultation.
    EXPECT_EQ(n.XMLOriginal().find("<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc"), 0u);
    EXPECT_EQ(ErrosXsd(n.XMLOriginal(), ArquivoXsdNFe("procNFe_v4.00.xsd")), std::vector<std::string>{});

    sefaz.Sim().DefinirFalha(TFalhaSefaz::DigValErrado);
    const std::string m = MessageOf([&] { c.Executar(); });
    EXPECT_EQ(m, "DigestValue do documento " + Chave(n) + " não confere.");
}

// A consulted event is saved in a file named after its Id, less the leading "ID". Both notes here
// are cancelled, but the second event's Id is a relative path: that event is read and not written.
TEST_F(NFeAutorizacaoTest, ConsultedEventsAreSavedUnderTheirIdOnlyWhenItIsAnId)
{
    REQUIRE_OFFICIAL_DATA();
    nfe.Configuracoes().Arquivos().SalvarEvento = true;
    nfe.Configuracoes().Arquivos().PathEvento = pasta.File("eventos");
    const std::string boa = ChaveAutorizada();
    sefaz.Sim().RegistrarCancelamento(boa);
    NovaNota(3);
    nfe.Enviar(3, false, true);
    const std::string ma = Chave(nfe.NotasFiscais()[0]);
    nfe.NotasFiscais().Clear();
    sefaz.Sim().RegistrarCancelamento(ma, "ID../../../../../../tmp/kivo-evento-" + ma.substr(0, 20));

    TNFeConsulta& c = nfe.WebServices().Consulta();
    c.ExtrairEventos = true;
    c.SetNFeChave(boa);
    EXPECT_TRUE(c.Executar());
    c.SetNFeChave(ma);
    EXPECT_TRUE(c.Executar());
    EXPECT_EQ(c.cStat, 101);

    std::vector<std::string> gravados;
    // Walks the whole test folder, not just eventos, so a file saved in another place below it
    // would show up too.
    for (const auto& e : std::filesystem::recursive_directory_iterator(pasta.Path()))
        if (e.is_regular_file()) gravados.push_back(e.path().filename().string());
    EXPECT_EQ(gravados, (std::vector<std::string>{"110111" + boa + "01-procEventoNFe.xml"}));
    EXPECT_FALSE(std::filesystem::exists("/tmp/kivo-evento-" + ma.substr(0, 20) + "-procEventoNFe.xml"));
}

// The batch receipt as the layout writes it (its time at the root) and as
// the older description has it (inside infRec); without one, the rest reads.
TEST(RetornoDoLote, TheReceiptTimeIsReadWhereTheReplyPutsIt)
{
    TTerminalSaoPaulo sp;
    const std::string ns = " xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"";
    const std::string cabeca = "<tpAmb>2</tpAmb><verAplic>SP</verAplic><cStat>103</cStat>"
                               "<xMotivo>Lote recebido com sucesso</xMotivo><cUF>35</cUF>";
    const struct {
        const char* caso;
        std::string xml;
        TDateTime dhRecbto;
    } casos[] = {
        {"at the root",
         "<retEnviNFe" + ns + ">" + cabeca +
             "<dhRecbto>2025-03-14T10:30:17-03:00</dhRecbto><infRec><nRec>351000000012345</nRec>"
             "<tMed>1</tMed></infRec></retEnviNFe>",
         EncodeDateTime(2025, 3, 14, 10, 30, 17, 0)},
        {"in infRec",
         "<retEnviNFe" + ns + ">" + cabeca +
             "<infRec><nRec>351000000012345</nRec><dhRecbto>2025-03-14T11:00:00-03:00</dhRecbto>"
             "<tMed>1</tMed></infRec></retEnviNFe>",
         EncodeDateTime(2025, 3, 14, 11, 0, 0, 0)},
        {"none",
         "<retEnviNFe" + ns + ">" + cabeca +
             "<infRec><nRec>351000000012345</nRec><tMed>1</tMed></infRec>"
             "</retEnviNFe>",
         0},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        // A new object for each case, so a time read in one cannot pass for that of the next; the
        // case without a time expects 0.
        TretEnvDFe r;
        r.XmlRetorno = c.xml;
        ASSERT_TRUE(r.LerXml());
        EXPECT_EQ(r.dhRecbto, c.dhRecbto);
        EXPECT_EQ(r.cStat, 103);
        EXPECT_EQ(r.infRec.nRec, "351000000012345");
        EXPECT_EQ(r.infRec.tMed, 1);
    }
}
