// A paid sale of an NFC-e terminal issued through the fiscal proxy and the
// NFC-e issuer against the tax-authority simulator, on embedded databases:
// the authorised note, offline contingency, the authority out of reach
// (time-out, unknown name, refused connection) with the wait and the
// consultation, a rejection, a failure before numbering, and the
// cancellation with a lost reply and a refusal.

#include "platform/uBase64Codec.h"
#include "platform/uEncoding.h"
#include "platform/uFiles.h"
#include "platform/uPontosDeParada.h"
#include "platform/uProcess.h"

#include "sale/uBLLVendaArquivo.h"

#include "sat/uBLLSatLog.h"
#include "sat/uCFe.h"
#include "sat/uCFeCanc.h"

#include "nfce/uSatNFCe.h"

#include "tests/nfce/uNFCeSefaz.h"
#include "tests/nfce/uNFCeTerminal.h"
#include "tests/support/nfe/uPKITeste.h"
#include "tests/support/nfews/uSefazDeTeste.h"
#include "tests/support/uTestSupport.h"

#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

// Base of the classes below. A test takes a paid sale, hands it to Emite, then judges the outcome
// from three sides: the rows read back from the databases, the reply in the journal and what the
// simulator holds. Emite leaves its results in cfe and xml, so a check on these speaks of the last
// sale issued without a failure.
class SatNFCeEndToEnd : public TNFCeTerminal {
protected:
    void SetUp() override
    {
        TNFCeTerminal::SetUp();
        // The simulator comes before any sale because components point at its endpoint table only
        // when they are made after it. An issuer made earlier would not look there.
        IniciarSefaz();
        AbrirSessao();
    }

    // Issues a paid sale through the proxy; the message of the failure, or
    // empty.
    std::string Emite(TVenda& v)
    {
        // Each call takes a new proxy, which is gone when Emite returns. Only the members cfe and
        // xml carry the result on to the test.
        std::unique_ptr<TSatProxy> proxy = Proxy();
        return Falha([&] {
            std::string xml;
            cfe = Emitir(*proxy, v, xml);
            // The local xml hides the member, so the copy is explicit. It is reached only when
            // Emitir returns: after a failure both cfe and xml still hold what an earlier call
            // left there, and a test must look at the message first.
            this->xml = xml;
        });
    }
    // Reads the sale again through the business layer, so that the checks see what was stored and
    // not what the sale in memory happens to hold.
    std::unique_ptr<TVenda> Lida(const TVenda& v) { return bll->LoadVenda(v.NVENDA); }
    std::string Resposta(const TVenda& v)
    {
        // A request still without a reply has NULL or an empty text here, and the last condition
        // drops both, as a comparison with NULL is not true in SQL. The result is then an empty
        // string, which is how a test sees that no reply was journalled.
        return Linhas("SELECT RESPOSTA FROM SATLOG WHERE FUNCAO = 'EnviarDadosVenda' AND NVENDA = " +
                      IntToStr(v.NVENDA) + " AND RESPOSTA <> ''");
    }
    // Linhas ends each field with ";" and each row with "|", so one send reads as
    // "<sale>;1;1;1;SUCESSO;|". The order by ID keeps the text stable when there are several rows.
    std::string Envios() { return Linhas("SELECT NVENDA, LOTE, NUMERO, SERIE, STATUS FROM VEND_NFCE ORDER BY ID"); }
    std::string UltimoNumero()
    {
        // The counter is read from the back-office row of terminal 3, not from caixaPDV, so it
        // shows the number that was really stored.
        return Linhas("SELECT H4_NFCE_NNF FROM CAIXAPDV WHERE NRCAIXA = 3", TTestDatabases::dbBackOffice);
    }

    bool VerificadoPorXmlSec(const std::string& arquivo, std::string& saida)
    {
        TPKITeste::Instancia().GravarCA(pasta.File("ca-empresa.pem"));
        // The signature refers to the note by the Id of infNFe. Without a DTD xmlsec1 does not
        // know that this attribute is an identifier, so the option names it; otherwise the
        // reference would not resolve. The CA of the test authority is given as the trusted root,
        // so the certificate chain is checked as well as the digest.
        const TProcessResult r = RunProcess(
            {"xmlsec1", "--verify", "--id-attr:Id", "infNFe", "--trusted-pem", pasta.File("ca-empresa.pem"), arquivo},
            "", std::chrono::seconds(30));
        // The tool's output is handed back on success too, but matters on failure, when the caller
        // prints it beside the failed check.
        saida = r.output;
        return r.exitCode == 0;
    }

    std::unique_ptr<TCFe> cfe;
    std::string xml;
};

TEST_F(SatNFCeEndToEnd, AuthorisedNoteReachesStatus40WithItsKeyCountersAndLog)
{
    REQUIRE_OFFICIAL_DATA();
    std::unique_ptr<TVenda> v = VendaPaga();
    // An assertion that stops the test, because the lines below read the note and the reply and
    // would mean nothing after a failed issue.
    ASSERT_EQ(Emite(*v), "");
    ASSERT_TRUE(cfe);

    std::unique_ptr<TVenda> lida = Lida(*v);
    EXPECT_EQ(lida->STCOD, 40);
    ASSERT_EQ(lida->CHAVE_ACESSO.size(), 44u);
    EXPECT_EQ(lida->NRCUPFISCAL, 1);
    EXPECT_EQ(lida->C2_NFCE_SERIE, 1);
    EXPECT_EQ(lida->C2_NFCE_LOTE, 1);
    EXPECT_EQ(lida->C2_NFCE_TPEMIS, 1);
    EXPECT_TRUE(lida->C2_NFCE_TRANSMITIDO);
    EXPECT_EQ(lida->MODELO_DOC, "65");
    EXPECT_TRUE(sefaz->Sim().Autorizada(lida->CHAVE_ACESSO));

    const std::string r = Resposta(*v);
    EXPECT_EQ(CampoRetornoSat(r, 2), "06000");
    EXPECT_EQ(CampoRetornoSat(r, 3), "0000");
    EXPECT_EQ(CampoRetornoSat(r, 4), "");
    EXPECT_EQ(CampoRetornoSat(r, 6), "1");
    // Field 9 carries the key only when the authority has authorised the note. The contingency
    // test finds it empty although the sale has its key.
    EXPECT_EQ(CampoRetornoSat(r, 9), lida->CHAVE_ACESSO);
    EXPECT_EQ(CampoRetornoSat(r, 10), "51.80");
    EXPECT_EQ(Envios(), IntToStr(v->NVENDA) + ";1;1;1;SUCESSO;|");
    // Number and batch are separate counters: the number belongs to the terminal's row, the batch
    // to the company's. Both stand at 1 after one sale, and the table of skipped numbers stays
    // empty.
    EXPECT_EQ(UltimoNumero(), "1;|");
    EXPECT_EQ(Linhas("SELECT NFCE_LOTE FROM CADEMP_CONTADOR WHERE EMPCOD = 1", TTestDatabases::dbBackOffice), "1;|");
    EXPECT_EQ(Linhas("SELECT COUNT(*) FROM NFCE_NUMERO_PULADO"), "0;|");

    // The note as the authority keeps it: valid, signed by the company.
    const std::string nota = AnsiToUtf8(xml);
    // The text from the proxy is ANSI and is converted before the search and the schema check. The
    // protocol inside it shows that the proxy hands back the note joined with the authority's
    // answer, hence the procNFe schema here and the plain nfe schema for a contingency note.
    EXPECT_NE(nota.find("<nProt>" + sefaz->Sim().ProtocoloDe(lida->CHAVE_ACESSO) + "</nProt>"), std::string::npos);
    EXPECT_EQ(ErrosEsquema(nota, "procNFe_v4.00.xsd"), std::vector<std::string>{});
    const std::string artefatos = ArtifactDir() + "nfce/";
    ForceDirectories(artefatos);
    WriteFileBytes(artefatos + "nfce-emitida.xml", nota);
    // The CA is written beside the note, so that the pair can be verified again outside the test.
    // The check below writes its own copy of the CA in the temporary folder.
    TPKITeste::Instancia().GravarCA(artefatos + "nfce-emitida-ca.pem");
    std::string saida;
    EXPECT_TRUE(VerificadoPorXmlSec(artefatos + "nfce-emitida.xml", saida)) << saida;

    // The draft before numbering stays as it was: number 0, no signature.
    const std::string rascunho = ReadFileBytes(ProgramFolder() + "Ultima_NFCe/Ultima_NFCe9.XML");
    EXPECT_NE(rascunho.find("<nNF>0</nNF>"), std::string::npos);
    EXPECT_EQ(rascunho.find("Signature"), std::string::npos);
    EXPECT_TRUE(FileExists(ProgramFolder() + "Ultima_NFCe/" + lida->CHAVE_ACESSO + "-nfe.xml"));

    // The next sale takes the next number and batch.
    std::unique_ptr<TVenda> v2 = VendaPaga();
    ASSERT_EQ(Emite(*v2), "");
    EXPECT_EQ(Lida(*v2)->NRCUPFISCAL, 2);
    EXPECT_EQ(Lida(*v2)->C2_NFCE_LOTE, 2);
}

TEST_F(SatNFCeEndToEnd, OfflineContingencyKeepsTheSignedNoteUnsent)
{
    REQUIRE_OFFICIAL_DATA();
    // Environment 2 is homologation and emission type 9 is offline contingency. This has to be set
    // before the sale is issued, because the emission type goes into the key and decides whether
    // anything is sent.
    Terminal(2, 9);
    std::unique_ptr<TVenda> v = VendaPaga();
    ASSERT_EQ(Emite(*v), "");
    EXPECT_EQ(sefaz->Sim().Requisicoes(), 0);

    std::unique_ptr<TVenda> lida = Lida(*v);
    EXPECT_EQ(lida->STCOD, 40);
    EXPECT_EQ(lida->C2_NFCE_TPEMIS, 9);
    // The sale is finished at status 40 although the authority has not seen the note; this flag is
    // what tells it from an authorised one.
    EXPECT_FALSE(lida->C2_NFCE_TRANSMITIDO);
    EXPECT_EQ(lida->C2_NRCUPFISCAL_CONTINGENCIA, 1);
    ASSERT_EQ(lida->CHAVE_ACESSO.size(), 44u);
    // The key is built as state 2, year and month 4, CNPJ 14, model 2, series 3 and number 9
    // digits, which makes 34, so the emission type is the character at index 34.
    EXPECT_EQ(lida->CHAVE_ACESSO.substr(34, 1), "9") << "emission type in the key";
    const std::string r = Resposta(*v);
    EXPECT_EQ(CampoRetornoSat(r, 2), "06000");
    EXPECT_EQ(CampoRetornoSat(r, 9), "");
    EXPECT_EQ(Envios(), IntToStr(v->NVENDA) + ";1;1;1;CONTINGENCIA;|");
    // The contingency start was never set: the first note stamps it.
    EXPECT_GT(caixaPDV->H4_NFCE_DH_CONTINGENCIA, 0);
    const std::string nota = AnsiToUtf8(xml);
    EXPECT_NE(nota.find("<xJust>Falha tecnica de conexao</xJust>"), std::string::npos);
    EXPECT_EQ(ErrosEsquema(nota, "nfe_v4.00.xsd"), std::vector<std::string>{});
}

// One way of losing the authority and what must come of it. The failure of the simulator and the
// names that do not resolve are set independently; codigo picks the set of checks, and espera says
// whether the 20-second wait is shown.
struct TCasoFalha {
    const char* nome;
    TFalhaSefaz falha;
    std::vector<std::string> semNome;  // services whose host does not resolve
    const char* codigo;                // "06000", "06001" or "E001"
    const char* texto;                 // in the proxy's message
    bool espera;
};

// The parameter interface is added to the existing fixture, so each case gets its own databases,
// simulator and session from SetUp before the parameter is read.
class SatNFCeSemSefaz : public SatNFCeEndToEnd, public ::testing::WithParamInterface<TCasoFalha> {};

TEST_P(SatNFCeSemSefaz, WaitsAndConsultsOnlyWhenTheAuthorityCannotBeReached)
{
    REQUIRE_OFFICIAL_DATA();
    const TCasoFalha& c = GetParam();
    // Shorter than the 2500 ms for which the simulator holds its reply below, so the send does
    // time out. It is set before Emite.
    timeOutMs = 1000;
    if (!c.semNome.empty()) SemNomeParaOsServicos(c.semNome);
    if (c.falha == TFalhaSefaz::SegurarResposta) {
        sefaz->Sim().DefinirFalha(c.falha, 2500);
        // The simulator answers normally again from the first pause on. The send had already
        // arrived and was authorised, only its reply was held, so the consultation after the wait
        // finds the note. If the failure stayed, the consultation would time out as well.
        naPrimeiraPausa = [this] { sefaz->Sim().DefinirFalha(TFalhaSefaz::Nenhuma); };
    } else if (c.falha != TFalhaSefaz::Nenhuma) {
        sefaz->Sim().DefinirFalha(c.falha);
    }
    std::unique_ptr<TVenda> v = VendaPaga();
    const std::string erro = Emite(*v);
    std::unique_ptr<TVenda> lida = Lida(*v);

    if (std::string(c.codigo) == "06000") {
        EXPECT_EQ(erro, "");
        EXPECT_EQ(lida->STCOD, 40);
        EXPECT_EQ(CampoRetornoSat(Resposta(*v), 2), "06000");
    } else if (std::string(c.codigo) == "06001") {
        // Searching backwards from position 0 can match only at the start, so this asks whether
        // the message begins with the prefix. Code 06001 is a reply that was received and
        // journalled and leaves the sale at 35.
        EXPECT_EQ(erro.rfind("0000 - ", 0), 0u) << erro;
        EXPECT_NE(erro.find(c.texto), std::string::npos) << erro;
        EXPECT_EQ(lida->STCOD, 35);
        EXPECT_EQ(CampoRetornoSat(Resposta(*v), 2), "06001");
    } else {
        // With E001 there is no answer to record: the failure comes up as an exception, so the
        // journal has no reply for the sale.
        EXPECT_EQ(erro.rfind("E001: ", 0), 0u) << erro;
        EXPECT_NE(erro.find(c.texto), std::string::npos) << erro;
        EXPECT_EQ(Resposta(*v), "") << "no reply is journalled";
    }
    EXPECT_EQ(lida->NRCUPFISCAL, 1) << "the number stays with the sale";
    // The row of the failed send keeps ERRO even in the case where the consultation later finds
    // the note authorised and the sale reaches 40.
    EXPECT_NE(Envios().find(";ERRO;"), std::string::npos);
    if (c.espera) {
        // The countdown shows 20 down to 0, both included, which makes 21 texts and 21 pauses of
        // 1000 ms. The size is asserted first, as front and back need a list that is not empty.
        ASSERT_EQ(esperas.size(), 21u);
        EXPECT_EQ(esperas.front(), "Falha de comunicação, nova tentativa em 20 segundos");
        EXPECT_EQ(esperas.back(), "Falha de comunicação, nova tentativa em 0 segundos");
        EXPECT_EQ(pausas, std::vector<int>(21, 1000));
    } else {
        EXPECT_TRUE(esperas.empty());
    }
    // Signed and numbered, the note's key is the sale's, whatever the send
    // made of it: the authority can always be asked.
    EXPECT_EQ(lida->CHAVE_ACESSO.size(), 44u) << "the key is kept for the consultation";
}

// In the first case the note arrived, so the consultation turns the time-out into 06000. In the
// second it never left, the consultation does not find it, and the reply is 06001 with the
// original error 12007. In the third the consultation has no address either, which gives E001. A
// refused connection, 12029, is answered at once with 06001.
INSTANTIATE_TEST_SUITE_P(
    Casos, SatNFCeSemSefaz,
    ::testing::Values(
        TCasoFalha{"TimeOutThenAuthorised", TFalhaSefaz::SegurarResposta, {}, "06000", "", true},
        TCasoFalha{"UnknownNameThenNotAtTheAuthority",
                   TFalhaSefaz::Nenhuma,
                   {"NfeAutorizacao"},
                   "06001",
                   "Erro Interno: 12007",
                   true},
        TCasoFalha{"UnknownNameAndTheConsultationFails",
                   TFalhaSefaz::Nenhuma,
                   {"NfeAutorizacao", "NfeConsultaProtocolo"},
                   "E001",
                   "12007",
                   true},
        TCasoFalha{
            "RefusedConnectionIsNotWaitedFor", TFalhaSefaz::RecusarConexao, {}, "06001", "Erro Interno: 12029", false}),
    [](const auto& i) { return std::string(i.param.nome); });

TEST_F(SatNFCeEndToEnd, ARejectedNoteKeepsItsNumberAndKey)
{
    REQUIRE_OFFICIAL_DATA();
    // A homologation note sent to the production service: the authority
    // rejects it (252).
    TrocarNosServicos({"NfeAutorizacao"}, "/homologacao/", "/producao/");
    std::unique_ptr<TVenda> v = VendaPaga();
    const std::string erro = Emite(*v);
    // A rejection reaches the operator in the same form as the other 06001 replies: the prefix
    // "0000 - " and then the authority's text.
    EXPECT_EQ(erro.rfind("0000 - ", 0), 0u) << erro;
    EXPECT_NE(erro.find("Ambiente"), std::string::npos) << erro;
    std::unique_ptr<TVenda> lida = Lida(*v);
    EXPECT_EQ(lida->STCOD, 35);
    EXPECT_EQ(lida->NRCUPFISCAL, 1);
    EXPECT_EQ(lida->C2_NFCE_SERIE, 1);
    // Its key asks the authority what became of it (nothing).
    ASSERT_EQ(lida->CHAVE_ACESSO.size(), 44u);
    EXPECT_FALSE(sefaz->Sim().Autorizada(lida->CHAVE_ACESSO));
    // The counter has moved to 1 although the note was rejected. The sale holds that number, so it
    // is not recorded as skipped and the next send can use it.
    EXPECT_EQ(UltimoNumero(), "1;|");
    EXPECT_EQ(Linhas("SELECT STATUS, NUMERO FROM VEND_NFCE"), "ERRO;1;|");
    EXPECT_EQ(Linhas("SELECT COUNT(*) FROM NFCE_NUMERO_PULADO"), "0;|") << "the sale holds the number";

    // Sent again it keeps that number.
    TabelaOriginal();
    TSatProxy proxy(bll.get(), &operador);
    std::string xml2;
    // Status 30 is the one a sale has before its send. Only the object in memory is put back; its
    // number stays in NRCUPFISCAL, and that is why the counter still reads 1 after the second
    // send.
    lida->STCOD = 30;
    ASSERT_EQ(Falha([&] { proxy.EnviarDadosVenda(*lida, xml2); }), "");
    EXPECT_EQ(Lida(*v)->NRCUPFISCAL, 1);
    EXPECT_EQ(UltimoNumero(), "1;|");
}

// What a stop of the program would leave in the sale's row at each point
// of the send, as another attachment reads it: from the signed note on,
// the row holds the note's key, so that the next start can ask the
// authority for it.
TEST_F(SatNFCeEndToEnd, TheKeyIsInTheRowAtEveryPointFromTheSignedNoteOn)
{
    REQUIRE_OFFICIAL_DATA();
    for (const int tpEmis : {1, 9}) {
        SCOPED_TRACE(tpEmis == 1 ? "normal" : "contingência");
        // The last number is passed on because its default is 0. On the second turn of the loop
        // the default would set the counter back, and the contingency sale would draw number 1
        // again.
        Terminal(2, tpEmis, caixaPDV->H4_NFCE_NNF);
        std::unique_ptr<TVenda> v = VendaPaga();
        std::vector<std::string> pontos;
        // The observer is called in the middle of the send and reads the row at that moment. It
        // holds references to v and pontos, which live for one turn of the loop.
        SetObservadorPontosDeParada([&](const char* ponto) {
            const std::string linha =
                Linhas("SELECT STCOD, CHAVE_ACESSO FROM VEND WHERE NVENDA = " + IntToStr(v->NVENDA));
            pontos.push_back(std::string(ponto) + " " + linha);
        });
        const std::string erro = Emite(*v);
        // Removed before the assertion, which can leave the test, so that no observer is left with
        // references to variables that are gone.
        SetObservadorPontosDeParada(nullptr);
        ASSERT_EQ(erro, "");
        const std::string chave = Lida(*v)->CHAVE_ACESSO;
        ASSERT_EQ(chave.size(), 44u);
        std::vector<std::string> esperados;
        // The status is still 35 at each of these points, even after the reply was recorded; 40
        // comes later. An offline note has no authorisation, so its list is shorter by that one
        // point.
        for (const char* ponto :
             {"nfce.venda.assinada", "nfce.venda.autorizada", "sat.venda.respondida", "sat.venda.registrada"})
            if (tpEmis == 1 || std::string(ponto) != "nfce.venda.autorizada")
                esperados.push_back(std::string(ponto) + " 35;" + chave + ";|");
        std::vector<std::string> vistos;
        // The points of the request and of the numbering are left out of the comparison. What
        // remains must agree in order as well as in content.
        for (const std::string& p : pontos)
            if (p.rfind("sat.venda.requisitada", 0) != 0 && p.rfind("nfce.numero.", 0) != 0) vistos.push_back(p);
        EXPECT_EQ(vistos, esperados);
    }
}

TEST_F(SatNFCeEndToEnd, AFailureBeforeNumberingDrawsNoNumber)
{
    std::unique_ptr<TVenda> v = VendaPaga();
    // The first character of the code is the origin of the goods, and X is none. The message names
    // the item by its reference and the tax block that failed.
    v->Itens[0]->CST_ICMS = "X00";
    const std::string erro = Emite(*v);
    EXPECT_EQ(erro, "E001: Referencia [ARR5] -> ICMS -> Valor string inválido para TOrigemMercadoria: X");
    EXPECT_EQ(UltimoNumero(), "0;|");
    EXPECT_EQ(Envios(), "");
    // The sale is still at 30 and no row of a send exists, so it can be corrected and issued as if
    // nothing had been tried.
    EXPECT_EQ(Lida(*v)->STCOD, 30);
    EXPECT_EQ(sefaz->Sim().Requisicoes(), 0);
}

TEST_F(SatNFCeEndToEnd, AnUnreadableParameter500RaisesItsOwnMessage)
{
    Parametro500("amanhã");
    std::unique_ptr<TVenda> v = VendaPaga();
    // This message comes through without the "E001: " prefix that a failure inside an item gets,
    // and again no number is drawn.
    EXPECT_EQ(Emite(*v), "Parametro código 500 com conteúdo inválido --> amanhã");
    EXPECT_EQ(UltimoNumero(), "0;|");
}

// Base of the cancellation tests. Emitida issues a sale and stores its note; Cancela then runs the
// cancellation and leaves its results in canc, in xmlCanc and, for the protocol, in the sale that
// was passed in.
class SatNFCeCancelamento : public SatNFCeEndToEnd {
protected:
    // An issued sale with its stored XML, as the payment screen leaves it.
    std::unique_ptr<TVenda> Emitida()
    {
        std::unique_ptr<TVenda> v = VendaPaga();
        // EXPECT and not ASSERT, because the ASSERT macros return without a value and cannot stand
        // in a method that returns one.
        EXPECT_EQ(Emite(*v), "");
        std::unique_ptr<TVenda> lida = Lida(*v);
        TBLLVendaArquivo arquivos(Local(), BackOffice());
        // The text is the one the last Emite left, so it has to be stored before another sale is
        // issued.
        arquivos.GuardarArquivo(*lida, AnsiToUtf8(xml), XML_Cfe_Normal);
        return lida;
    }
    std::string Cancela(TVenda& v)
    {
        TSatProxy proxy(bll.get(), &operador);
        return Falha([&] { canc = proxy.CancelarVenda(v, xmlCanc); });
    }
    std::unique_ptr<TCFeCanc> canc;
    std::string xmlCanc;
};

TEST_F(SatNFCeCancelamento, CancelsWithOneEventAndTakesItsProtocol)
{
    REQUIRE_OFFICIAL_DATA();
    std::unique_ptr<TVenda> v = Emitida();
    ASSERT_EQ(Cancela(*v), "");
    ASSERT_TRUE(canc);
    EXPECT_EQ(canc->infCFe->Id, "can" + v->CHAVE_ACESSO);
    EXPECT_EQ(v->PROTOCOLO_CANCELAMENTO.size(), 15u) << v->PROTOCOLO_CANCELAMENTO;
    EXPECT_NE(xmlCanc.find("<cStat>135</cStat>"), std::string::npos) << xmlCanc;
    EXPECT_NE(xmlCanc.find("<nProt>" + v->PROTOCOLO_CANCELAMENTO + "</nProt>"), std::string::npos);
    const std::string r = Linhas("SELECT RESPOSTA FROM SATLOG WHERE FUNCAO = 'CancelarUltimaVenda'");
    EXPECT_EQ(CampoRetornoSat(r, 2), "07000");
    EXPECT_EQ(CampoRetornoSat(r, 4), "Cumpom cancelado com sucesso");
    // The cancellation reply writes the value with a comma, whereas the send reply of the same
    // sale has "51.80".
    EXPECT_EQ(CampoRetornoSat(r, 9), "51,80");
}

TEST_F(SatNFCeCancelamento, ARegisteredCancellationIsAnsweredWithoutASecondEvent)
{
    REQUIRE_OFFICIAL_DATA();
    // The event went and was registered; its reply never came back.
    std::unique_ptr<TVenda> v = Emitida();
    // The event is put straight into the simulator, as if an earlier call had brought it. The
    // requests are counted from here, so the difference below contains only what Cancela sends.
    const std::string protocolo = sefaz->Sim().RegistrarCancelamento(v->CHAVE_ACESSO);
    const int antes = sefaz->Sim().Requisicoes();
    ASSERT_EQ(Cancela(*v), "");
    // One request means that the consultation came first and was enough. A second event for the
    // same note would have raised the count.
    EXPECT_EQ(sefaz->Sim().Requisicoes() - antes, 1) << "only the consultation";
    EXPECT_EQ(v->PROTOCOLO_CANCELAMENTO, protocolo);
    EXPECT_EQ(canc->infCFe->Id, "can" + v->CHAVE_ACESSO);
    EXPECT_EQ(CampoRetornoSat(Linhas("SELECT RESPOSTA FROM SATLOG WHERE FUNCAO = 'CancelarUltimaVenda'"), 2), "07000");
}

TEST_F(SatNFCeCancelamento, ARequestLeftWithoutReplyIsSettledByTheNoteConsultation)
{
    REQUIRE_OFFICIAL_DATA();
    std::unique_ptr<TVenda> v = Emitida();
    // The program stopped during the call: the request is journalled, the
    // event registered, no reply.
    {
        TBLLSatLog journal(Local(), BackOffice());
        // Writes only the request side of the journal, for session 4321, and no reply follows: the
        // state that a stop in the middle of the call leaves.
        journal.Requisita_CancelarUltimaVenda(4321, *v, kCodigoAtivacaoTeste, "CFe" + v->CHAVE_ACESSO, "<CFeCanc/>");
    }
    const std::string protocolo = sefaz->Sim().RegistrarCancelamento(v->CHAVE_ACESSO);
    const int antes = sefaz->Sim().Requisicoes();
    ASSERT_EQ(Cancela(*v), "");
    EXPECT_EQ(sefaz->Sim().Requisicoes() - antes, 1) << "only the consultation";
    EXPECT_EQ(v->PROTOCOLO_CANCELAMENTO, protocolo);

    // An authorised note without the event answers another code, and the
    // cancellation then goes.
    std::unique_ptr<TVenda> w = Emitida();
    // The same consultation answers 07001 for an authorised note without a cancellation. That is
    // what lets Cancela go on and send the event.
    EXPECT_EQ(CampoRetornoSat(emissor->ConsultarNFCe(5, *w), 2), "07001");
    ASSERT_EQ(Cancela(*w), "");
    EXPECT_EQ(w->PROTOCOLO_CANCELAMENTO,
              sefaz->Sim().ProtocoloDe(w->CHAVE_ACESSO).empty() ? "" : w->PROTOCOLO_CANCELAMENTO);
    EXPECT_EQ(w->PROTOCOLO_CANCELAMENTO.size(), 15u);
}

TEST_F(SatNFCeCancelamento, ANoteTheAuthorityDoesNotKnowIsNotCancelled)
{
    REQUIRE_OFFICIAL_DATA();
    // An offline note is finished for the sale but was never sent, so the authority has no record
    // of it when the cancellation is asked for.
    Terminal(2, 9);
    std::unique_ptr<TVenda> v = Emitida();
    const std::string erro = Cancela(*v);
    EXPECT_NE(erro, "");
    // Either text is accepted. With "217" in the message the expression gives 0, which differs
    // from npos and passes; without it the result depends on finding "consta".
    EXPECT_NE(erro.find("217") == std::string::npos ? erro.find("consta") : 0u, std::string::npos) << erro;
    EXPECT_EQ(Lida(*v)->PROTOCOLO_CANCELAMENTO, "");
    EXPECT_EQ(Linhas("SELECT COUNT(*) FROM SATLOG WHERE FUNCAO = 'CancelarUltimaVenda' AND RESPOSTA LIKE '%07000%'"),
              "0;|");
}

}  // namespace

namespace {

// Base of the duplicate tests: the authority keeps the authorised note while the sale has lost its
// key and its reply.
class SatNFCeDuplicidade : public SatNFCeEndToEnd {
protected:
    // The sale issued and authorised, then back at its send as a reset
    // leaves it: the number kept, the reply lost.
    std::unique_ptr<TVenda> EmitidaSemResposta(std::string& chave)
    {
        std::unique_ptr<TVenda> v = VendaPaga();
        EXPECT_EQ(Emite(*v), "");
        // The key is taken before the update below erases it, since the tests compare the second
        // send with it.
        chave = Lida(*v)->CHAVE_ACESSO;
        // The number is deliberately not touched. Status 35 with a number and no key makes the
        // next Emite send the same number again, which the authority already has.
        TTestDatabases::Exec(*Local(), "UPDATE SATLOG SET RESPOSTA = NULL WHERE FUNCAO = 'EnviarDadosVenda';"
                                       "UPDATE VEND SET STCOD = 35, CHAVE_ACESSO = NULL WHERE NVENDA = " +
                                           IntToStr(v->NVENDA) + ";");
        return Lida(*v);
    }
};

TEST_F(SatNFCeDuplicidade, TheAuthorisedNoteOfThisSaleAnswersForIt)
{
    REQUIRE_OFFICIAL_DATA();
    std::string chave;
    std::unique_ptr<TVenda> v = EmitidaSemResposta(chave);
    ASSERT_EQ(v->NRCUPFISCAL, 1);
    const int antes = sefaz->Sim().Requisicoes();
    ASSERT_EQ(Emite(*v), "");
    // The send is answered as a duplicate, and the consultation then brings the protocol of the
    // note authorised the first time. The sale ends at 40 with its old key and the counter does
    // not move.
    EXPECT_EQ(sefaz->Sim().Requisicoes() - antes, 2) << "the send and the consultation";
    std::unique_ptr<TVenda> lida = Lida(*v);
    EXPECT_EQ(lida->STCOD, 40);
    EXPECT_EQ(lida->CHAVE_ACESSO, chave);
    EXPECT_EQ(lida->NRCUPFISCAL, 1);
    const std::string r = Resposta(*v);
    EXPECT_EQ(CampoRetornoSat(r, 2), "06000");
    EXPECT_EQ(CampoRetornoSat(r, 9), chave);
    EXPECT_NE(AnsiToUtf8(xml).find("<nProt>" + sefaz->Sim().ProtocoloDe(chave) + "</nProt>"), std::string::npos);
    EXPECT_EQ(UltimoNumero(), "1;|");
}

TEST_F(SatNFCeDuplicidade, ANoteOfOtherContentIsNotTakenAndNothingIsSentAgain)
{
    REQUIRE_OFFICIAL_DATA();
    std::string chave;
    std::unique_ptr<TVenda> v = EmitidaSemResposta(chave);
    // Three units at 25.90 make 77.70, while the note that the authority holds under this number
    // has two units and 51.80. The note sent now therefore differs from the authorised one.
    v->Itens[0]->QTDE = 3;
    v->Itens[0]->TOTALITEM = 77.70;
    const int antes = sefaz->Sim().Requisicoes();
    const std::string erro = Emite(*v);
    EXPECT_NE(erro.find("Duplicidade de NF-e com diferen"), std::string::npos) << erro;
    EXPECT_NE(erro.find(chave), std::string::npos) << erro;
    // The difference is settled by the answer to the send alone. The authorised note is not
    // adopted, and the sale stays at 35 with a 06001 reply.
    EXPECT_EQ(sefaz->Sim().Requisicoes() - antes, 1) << "only the send";
    EXPECT_EQ(Lida(*v)->STCOD, 35);
    EXPECT_EQ(CampoRetornoSat(Resposta(*v), 2), "06001");
}

}  // namespace
