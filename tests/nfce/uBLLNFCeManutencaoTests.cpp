// The maintenance of NFC-e notes kept in offline contingency on embedded
// databases, with the real fiscal proxy, the NFC-e issuer and the
// tax-authority simulator: the later send (with a lost reply), the rebuild,
// the re-issue under a new number with the old number voided, and the
// voiding of ranges.
//
// The local connection does not wait on locks in these tests: a step that
// waited on the sale row held by another step would fail at once.

#include "platform/db/uSqlConnection.h"
#include "platform/uEncoding.h"
#include "platform/uFiles.h"
#include "platform/uProcess.h"

#include "sale/uBLLVendaArquivo.h"
#include "sale/uLiquidacaoVendas.h"

#include "sat/uCFe.h"

#include "nfce/uBLLNFCe.h"
#include "nfce/uEstradaFiscalNFCe.h"
#include "nfce/uSatNFCe.h"

#include "devices/printing/uIDMFastReport.h"

#include "tests/nfce/uNFCeSefaz.h"
#include "tests/nfce/uNFCeTerminal.h"
#include "tests/support/nfe/uPKITeste.h"
#include "tests/support/nfews/uSefazDeTeste.h"
#include "tests/support/uTestSupport.h"

#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// The report module's PDF copy, recorded: the XML it was made from, or the
// failure asked for.
class TRelatorioGravado : public IDMFastReport {
public:
    // The printing operations do nothing here, so a test can never wait on a printer. The PDF copy
    // is the one output these tests look at.
    void ImprimirExtratoSat(const TCFe&) override {}
    void ImprimirExtratoSat_8cm(const TCFe&) override {}
    void ImprimirCancelamento(const TCFeCanc&) override {}
    void ImprimirDanfeNFCe(const std::string&) override {}
    void ImprimirEtiqueta(const TVenda&) override {}
    void ImprimirFechamentoCaixa(TUsuario&, const TModelList<TCaixaFechamento>&) override {}
    void ImprimirExtratoCaixa(const TModelList<TCaixaFechamento>&) override {}
    // The failure is raised before the XML is recorded, so a failed attempt leaves xmls unchanged.
    // The returned text carries the note's Id, which lets a test tell from the stored bytes alone
    // whether the PDF belongs to the old or the new key.
    std::string GerarPDF(const TCFe& pCFe, const std::string& xml) override
    {
        if (!falha.empty()) throw Exception(falha);
        xmls.push_back(xml);
        return "%PDF-1.4 " + pCFe.infCFe->Id;
    }
    std::string GerarPDFCancelamento(const TCFeCanc&) override { return {}; }
    // One entry per PDF made, in call order. The text arrives in ANSI, while the archive holds
    // UTF-8, so it has to be converted before the two are compared.
    std::vector<std::string> xmls;
    // Empty means the PDF succeeds. Any other text becomes the message of the exception, and it
    // stays in force for every call until it is cleared.
    std::string falha;
};

// Each test starts from a sale made by EmitidaEmContingencia, runs one maintenance operation
// through Bll() and then compares whole query results as text. In that text a column ends with ";"
// and a row with "|", a null reads "null", and an empty string means no rows.
class BLLNFCeManutencao : public TNFCeTerminal {
protected:
    void SetUp() override
    {
        TNFCeTerminal::SetUp();
        IniciarSefaz();
        AbrirSessao();
        Local()->getConnection()->Settings().WaitOnLocks = false;
        // The global report module and the fixture share one object: the code under test reaches
        // it through DMFastReport, and the test reads its record or sets its failure through
        // relatorio.
        relatorio = std::make_shared<TRelatorioGravado>();
        DMFastReport = relatorio;
    }
    void TearDown() override
    {
        // The global is released before the base fixture is torn down, so the recorder of one test
        // is not left installed for the next.
        DMFastReport.reset();
        TNFCeTerminal::TearDown();
    }

    TBLLNFCe& Bll() { return TBLLNFCe::GetInstance(BackOffice(), Local()); }

    // A paid sale issued with the terminal in offline contingency, its XML
    // and a PDF stored as the payment screen leaves them; the terminal back
    // in normal emission.
    std::unique_ptr<TVenda> EmitidaEmContingencia()
    {
        Terminal(2, 9, caixaPDV->H4_NFCE_NNF);
        std::unique_ptr<TVenda> v = VendaPaga();
        std::unique_ptr<TSatProxy> proxy = Proxy();
        std::string xml;
        EXPECT_EQ(Falha([&] { Emitir(*proxy, *v, xml); }), "");
        // The sale is read again because the number, key and emission type to check are those in
        // the database. The object returned is a snapshot: after a maintenance operation a test
        // must call Lida again to see the new values, and can use the snapshot for the old ones.
        std::unique_ptr<TVenda> lida = Lida(*v);
        TBLLVendaArquivo arquivos(Local(), BackOffice());
        // The issuer hands the XML over in ANSI and the archive takes it in UTF-8, the same form
        // Xml() returns later.
        arquivos.GuardarArquivo(*lida, AnsiToUtf8(xml), XML_Cfe_Normal);
        arquivos.GuardarArquivo(*lida, "%PDF-1.4 contingencia", PDF_CFe_Normal);
        Bll().DesligarContingencia();
        // The object's own component reads the services as they are now.
        Bll().ZUZuNFe();
        return lida;
    }
    std::unique_ptr<TVenda> Lida(const TVenda& v) { return bll->LoadVenda(v.NVENDA); }
    std::string Xml(const TVenda& v) { return TBLLVendaArquivo(Local(), BackOffice()).GetXML(v.NVENDA); }
    // Counts the stored files by type, 1 for the XML and 2 for the PDF. "1;1;|2;1;|" therefore
    // means exactly one of each, and a second copy left behind by an operation would show as a
    // count of 2.
    std::string Arquivos(const TVenda& v)
    {
        return Linhas("SELECT TIPCOD, COUNT(*) FROM VEND_ARQUIVOS WHERE NVENDA = " + IntToStr(v.NVENDA) +
                      " GROUP BY TIPCOD ORDER BY TIPCOD");
    }
    std::string Pdf(const TVenda& v)
    {
        return Linhas("SELECT CAST(ARQUIVO AS VARCHAR(200)) FROM VEND_ARQUIVOS WHERE TIPCOD = 2 AND NVENDA = " +
                      IntToStr(v.NVENDA));
    }
    // The send log in the order it was written. "1;1;CONTINGENCIA;-;|2;1;SUCESSO;-;|" reads as
    // number 1 of series 1 issued offline, then number 2 of series 1 sent; the last column turns
    // to S once the number is voided.
    std::string Envios()
    {
        return Linhas("SELECT NUMERO, SERIE, STATUS, COALESCE(INUTILIZADO, '-') FROM VEND_NFCE ORDER BY ID");
    }
    std::string Mensagens() { return Linhas("SELECT MENSAGEM FROM VEND_NFCE WHERE STATUS = 'ERRO' ORDER BY ID"); }
    // The fiscal state of the sale in one line: status, number, series, emission type and sent
    // flag. "40;1;1;9;N;|" is the starting point of most tests here: status 40, number 1, series
    // 1, offline emission 9, not yet sent.
    std::string Estado(const TVenda& v)
    {
        return Linhas("SELECT STCOD, NRCUPFISCAL, C2_NFCE_SERIE, C2_NFCE_TPEMIS, C2_NFCE_TRANSMITIDO FROM VEND "
                      "WHERE NVENDA = " +
                      IntToStr(v.NVENDA));
    }
    // Read from the back office, not from the local database. A voided number that is not recorded
    // against a sale shows 0 in the second column, which is what voiding a range gives.
    std::string Inutilizados()
    {
        return Linhas("SELECT NCAIXA, COALESCE(NVENDA, 0), SERIE, MODELO, NUMERO, USUOPI, JUSTIFICATIVA FROM "
                      "NFCE_INUTILIZACAO ORDER BY NUMERO",
                      TTestDatabases::dbBackOffice);
    }
    std::string Pulados() { return Linhas("SELECT SERIE, NUMERO FROM NFCE_NUMERO_PULADO ORDER BY SERIE, NUMERO"); }
    // The last number drawn by terminal 3, kept in the back office. It tells whether an operation
    // used up a number, even when the sale itself ends up unchanged.
    std::string UltimoNumero()
    {
        return Linhas("SELECT H4_NFCE_NNF FROM CAIXAPDV WHERE NRCAIXA = 3", TTestDatabases::dbBackOffice);
    }
    bool VerificadoPorXmlSec(const std::string& arquivo, std::string& saida)
    {
        // The signature is checked by an independent tool, against the test authority's
        // certificate written out first. The --id-attr option tells xmlsec1 that Id on infNFe is
        // an identifier; without it the signature's reference to the note could not be resolved.
        TPKITeste::Instancia().GravarCA(pasta.File("ca-empresa.pem"));
        const TProcessResult r = RunProcess(
            {"xmlsec1", "--verify", "--id-attr:Id", "infNFe", "--trusted-pem", pasta.File("ca-empresa.pem"), arquivo},
            "", std::chrono::seconds(30));
        saida = r.output;
        return r.exitCode == 0;
    }

    // The start-up's settlement on this terminal's NFC-e road.
    void Liquidar()
    {
        // The settlement gets the same recorder and the same business object as the rest of the
        // test, so a failure set in relatorio also holds back the settlement. The recorder is
        // passed as a bare pointer and has to outlive this call, which the fixture's shared
        // pointer ensures.
        TServicosConclusao servicos;
        servicos.Relatorios = relatorio.get();
        TLiquidacaoVendas liquidacao(Local(), BackOffice(), servicos, [this](TBLLVenda& b, TSatProxy* p) {
            return std::make_unique<TEstradaFiscalNFCe>(b, p, Bll());
        });
        liquidacao.Executar();
    }

    std::shared_ptr<TRelatorioGravado> relatorio;
};

// ------------------------------------------------------------ later send

TEST_F(BLLNFCeManutencao, ALaterSendArchivesTheAuthorisedNote)
{
    REQUIRE_OFFICIAL_DATA();
    std::unique_ptr<TVenda> v = EmitidaEmContingencia();
    const std::string chave = v->CHAVE_ACESSO;
    ASSERT_FALSE(sefaz->Sim().Autorizada(chave));

    Bll().EnviarContingencia(v->NVENDA);

    EXPECT_TRUE(sefaz->Sim().Autorizada(chave));
    std::unique_ptr<TVenda> lida = Lida(*v);
    EXPECT_EQ(Estado(*v), "40;1;1;9;S;|") << "sent as stored: number, emission type and status kept";
    EXPECT_EQ(lida->CHAVE_ACESSO, chave);
    EXPECT_EQ(lida->C2_NFCE_LOTE, 2) << "a batch of its own";
    // The offline issue keeps its own row and the later send adds another under the same number,
    // so the log shows both events.
    EXPECT_EQ(Envios(), "1;1;CONTINGENCIA;-;|1;1;SUCESSO;-;|");

    // The stored note is now the authorised one, once, with its PDF.
    const std::string xml = Xml(*v);
    EXPECT_NE(xml.find("<nfeProc"), std::string::npos);
    EXPECT_NE(xml.find("<nProt>" + sefaz->Sim().ProtocoloDe(chave) + "</nProt>"), std::string::npos);
    EXPECT_NE(xml.find("<tpEmis>9</tpEmis>"), std::string::npos);
    EXPECT_EQ(ErrosEsquema(xml, "procNFe_v4.00.xsd"), std::vector<std::string>{});
    EXPECT_EQ(Arquivos(*v), "1;1;|2;1;|");
    ASSERT_EQ(relatorio->xmls.size(), 1u);
    // The PDF must come from the very text that was archived, protocol included, and not from the
    // contingency XML that it replaces.
    EXPECT_EQ(AnsiToUtf8(relatorio->xmls[0]), xml);
    EXPECT_EQ(Pdf(*v), "%PDF-1.4 NFe" + chave + ";|");

    // The signed note and its certificate are left side by side among the artifacts, so the
    // signature can be verified again outside the test.
    const std::string artefatos = ArtifactDir() + "nfce/";
    ForceDirectories(artefatos);
    WriteFileBytes(artefatos + "nfce-contingencia-enviada.xml", xml);
    TPKITeste::Instancia().GravarCA(artefatos + "nfce-contingencia-enviada-ca.pem");
    std::string saida;
    EXPECT_TRUE(VerificadoPorXmlSec(artefatos + "nfce-contingencia-enviada.xml", saida)) << saida;
}

TEST_F(BLLNFCeManutencao, ASendWhoseReplyWasLostIsRecordedByTheConsultation)
{
    REQUIRE_OFFICIAL_DATA();
    std::unique_ptr<TVenda> v = EmitidaEmContingencia();
    const std::string chave = v->CHAVE_ACESSO;
    // The authority takes the note but its reply never arrives; the
    // consultation that follows gets no answer either.
    DefinirTimeOut(Bll().ZUZuNFe(), 1000);
    // The reply is held for 2500 against a time-out of 1000, so the client gives up first, while
    // the simulator has already authorised the note.
    sefaz->Sim().DefinirFalha(TFalhaSefaz::SegurarResposta, 2500);
    Bll().EnviarContingencia(v->NVENDA);
    EXPECT_TRUE(sefaz->Sim().Autorizada(chave));
    // The two sides now disagree: the authority holds the note, but the sale still reads N.
    // Keeping it unsent is what lets the next send pick it up.
    EXPECT_EQ(Estado(*v), "40;1;1;9;N;|");
    EXPECT_EQ(Envios(), "1;1;CONTINGENCIA;-;|1;1;ERRO;-;|");
    EXPECT_EQ(Pulados(), "") << "the sale holds its number";

    // Sent again it meets the note the authority holds, and the
    // consultation records it as sent.
    sefaz->Sim().DefinirFalha(TFalhaSefaz::Nenhuma);
    Bll().EnviarContingencia(v->NVENDA);
    EXPECT_EQ(Estado(*v), "40;1;1;9;S;|");
    // The failed attempt stays in the log and the recovery is added after it. All three rows carry
    // number 1, since no attempt drew a new one.
    EXPECT_EQ(Envios(), "1;1;CONTINGENCIA;-;|1;1;ERRO;-;|1;1;SUCESSO;-;|");
    EXPECT_EQ(Lida(*v)->CHAVE_ACESSO, chave);
    const std::string xml = Xml(*v);
    EXPECT_NE(xml.find("<nProt>" + sefaz->Sim().ProtocoloDe(chave) + "</nProt>"), std::string::npos);
    EXPECT_EQ(ErrosEsquema(xml, "procNFe_v4.00.xsd"), std::vector<std::string>{});
    EXPECT_EQ(Arquivos(*v), "1;1;|2;1;|");
}

// ------------------------------------------------------------ rebuild

TEST_F(BLLNFCeManutencao, TheRebuildStoresTheNoteAgainUnderTheSameKey)
{
    REQUIRE_OFFICIAL_DATA();
    std::unique_ptr<TVenda> v = EmitidaEmContingencia();
    const std::string antes = Xml(*v);
    // The unit of sale is changed in the database so that the rebuilt XML differs from the stored
    // one. Without a visible change the test could not tell a rebuild from a file left alone.
    TTestDatabases::Exec(*Local(), "UPDATE VENPR SET UNVENDA = 'PC' WHERE NVENDA = " + IntToStr(v->NVENDA) + ";");
    const int requisicoes = sefaz->Sim().Requisicoes();

    Bll().RefazerXML(v->NVENDA);

    const std::string xml = Xml(*v);
    EXPECT_NE(xml, antes);
    EXPECT_NE(xml.find("<uCom>PC</uCom>"), std::string::npos);
    EXPECT_NE(xml.find("Id=\"NFe" + v->CHAVE_ACESSO + "\""), std::string::npos) << "the key stays";
    EXPECT_NE(xml.find("<tpEmis>9</tpEmis>"), std::string::npos);
    EXPECT_NE(xml.find("<nNF>1</nNF>"), std::string::npos);
    EXPECT_EQ(ErrosEsquema(xml, "nfe_v4.00.xsd"), std::vector<std::string>{});
    EXPECT_EQ(Lida(*v)->CHAVE_ACESSO, v->CHAVE_ACESSO);
    EXPECT_EQ(Arquivos(*v), "1;1;|2;1;|");
    // A rebuild replaces the stored file only: number, emission type and the unsent flag stay, so
    // the sale is still waiting for its later send.
    EXPECT_EQ(Estado(*v), "40;1;1;9;N;|");
    EXPECT_EQ(sefaz->Sim().Requisicoes(), requisicoes) << "nothing is sent";

    // The rebuilt note is what a later send sends.
    Bll().EnviarContingencia(v->NVENDA);
    EXPECT_TRUE(sefaz->Sim().Autorizada(v->CHAVE_ACESSO));
}

TEST_F(BLLNFCeManutencao, ASaleAlreadySentIsNeitherRebuiltNorIssuedAgain)
{
    REQUIRE_OFFICIAL_DATA();
    std::unique_ptr<TVenda> v = EmitidaEmContingencia();
    Bll().EnviarContingencia(v->NVENDA);
    const std::string xml = Xml(*v);
    const int requisicoes = sefaz->Sim().Requisicoes();

    // The two operations refuse the same sale in different ways. RefazerXML raises the message to
    // its caller, while NovoXMLEnviar returns normally and leaves the same message in the send log
    // as an ERRO row.
    EXPECT_EQ(Falha([&] { Bll().RefazerXML(v->NVENDA); }),
              "A venda " + IntToStr(v->NVENDA) + " não é uma NFC-e emitida em contingência pendente de transmissão");
    Bll().NovoXMLEnviar(v->NVENDA);

    EXPECT_EQ(sefaz->Sim().Requisicoes(), requisicoes);
    EXPECT_EQ(Xml(*v), xml);
    EXPECT_EQ(Estado(*v), "40;1;1;9;S;|");
    EXPECT_EQ(Envios(), "1;1;CONTINGENCIA;-;|1;1;SUCESSO;-;|1;1;ERRO;-;|");
    EXPECT_EQ(Mensagens(),
              "A venda " + IntToStr(v->NVENDA) + " não é uma NFC-e emitida em contingência pendente de transmissão;|");
    EXPECT_EQ(Inutilizados(), "");
    // The counter still at 1 shows that the refusal comes before a new number is drawn, so there
    // is nothing to void afterwards.
    EXPECT_EQ(UltimoNumero(), "1;|");
}

TEST_F(BLLNFCeManutencao, TheBatchOperationsLogWhatTheyCannotDoAndNeverRaise)
{
    Emissor();
    // No sale has this number, so there is no note number to log either: the row is written with
    // 0. The check on Pulados below makes sure this 0 is not taken for a skipped number.
    Bll().EnviarContingencia(9999);
    Bll().NovoXMLEnviar(9999);
    EXPECT_EQ(Linhas("SELECT NVENDA, NCAIXA, NUMERO, STATUS, MENSAGEM FROM VEND_NFCE ORDER BY ID"),
              "9999;3;0;ERRO;Venda 9999 não encontrada;|9999;3;0;ERRO;Venda 9999 não encontrada;|");
    EXPECT_EQ(Pulados(), "");

    // A contingency sale without its stored note.
    std::unique_ptr<TVenda> v = EmitidaEmContingencia();
    // Removes the XML and the PDF, leaving a sale that is marked as pending but has nothing to
    // send. The send must log this and leave the sale pending.
    TTestDatabases::Exec(*Local(), "DELETE FROM VEND_ARQUIVOS WHERE NVENDA = " + IntToStr(v->NVENDA) + ";");
    Bll().EnviarContingencia(v->NVENDA);
    EXPECT_EQ(Linhas("SELECT MENSAGEM FROM VEND_NFCE WHERE NVENDA = " + IntToStr(v->NVENDA) + " AND STATUS = 'ERRO'"),
              "A venda " + IntToStr(v->NVENDA) + " está sem arquivo xml;|");
    EXPECT_EQ(Estado(*v), "40;1;1;9;N;|");
}

// ------------------------------------------------------------ re-issue

struct TCasoReemissao {
    const char* nome;
    // When true, the report module fails during the re-issue and keeps failing until the test
    // clears it. The authorisation and the voiding must come out the same in both cases.
    bool falhaPdf;
};

class BLLNFCeReemissao : public BLLNFCeManutencao, public ::testing::WithParamInterface<TCasoReemissao> {};

TEST_P(BLLNFCeReemissao, AnAuthorisedReissueVoidsTheOldNumberOnce)
{
    REQUIRE_OFFICIAL_DATA();
    std::unique_ptr<TVenda> v = EmitidaEmContingencia();
    const std::string chaveAntiga = v->CHAVE_ACESSO;
    const std::string dataAntiga = FormatDateTime("dd/mm/yyyy", v->DTVENDA);
    if (GetParam().falhaPdf) relatorio->falha = "Impressora de PDF indisponível";

    Bll().NovoXMLEnviar(v->NVENDA);
    // The message is changed after the re-issue so that the two failures can be told apart: the
    // one reported to the operator must carry the first text, while the settlement meets the
    // second.
    if (GetParam().falhaPdf) relatorio->falha = "Impressora de PDF ainda indisponível";

    std::unique_ptr<TVenda> lida = Lida(*v);
    // Compared with "40;1;1;9;N;|" before, the sale has number 2, normal emission 1 and the sent
    // flag. The old number 1 is kept in C2_NRCUPFISCAL_CONTINGENCIA.
    EXPECT_EQ(Estado(*v), "40;2;1;1;S;|");
    EXPECT_EQ(lida->C2_NRCUPFISCAL_CONTINGENCIA, 1);
    ASSERT_EQ(lida->CHAVE_ACESSO.size(), 44u);
    EXPECT_NE(lida->CHAVE_ACESSO, chaveAntiga);
    EXPECT_TRUE(sefaz->Sim().Autorizada(lida->CHAVE_ACESSO));
    EXPECT_FALSE(sefaz->Sim().Autorizada(chaveAntiga));
    const std::string info = "Cupom nº 1 (emitido em contingência em " + dataAntiga + ", chave " + chaveAntiga +
                             "). Não foi possível transmitir por problemas técnicos, número inutilizado e substituído.";
    EXPECT_EQ(lida->C2_NFCE_INFO_ADICIONAL, info);

    // The old number voided once; its log rows carry the protocol.
    EXPECT_EQ(Inutilizados(), "3;" + IntToStr(v->NVENDA) + ";1;65;1;ANA;ERRO AO EMITIR NFCe;|");
    const std::string protocolo = Linhas("SELECT PROTOCOLO FROM NFCE_INUTILIZACAO", TTestDatabases::dbBackOffice);
    // A protocol has 15 digits, and the separators ";" and "|" bring the text to 17. A second
    // voiding row would make it longer, so the length also proves that there is only one.
    ASSERT_EQ(protocolo.size(), 17u) << protocolo;
    EXPECT_EQ(Linhas("SELECT PROTOCOLO_INUTILIZACAO FROM VEND_NFCE WHERE NUMERO = 1"), protocolo);
    EXPECT_EQ(Envios(), "1;1;CONTINGENCIA;S;|2;1;SUCESSO;-;|");
    EXPECT_EQ(Pulados(), "");

    // The stored note is the new one; the PDF follows it when it can be made.
    const std::string xml = Xml(*v);
    EXPECT_NE(xml.find("Id=\"NFe" + lida->CHAVE_ACESSO + "\""), std::string::npos);
    EXPECT_NE(xml.find("<nProt>"), std::string::npos);
    EXPECT_NE(xml.find("Cupom n"), std::string::npos) << "the old note named in the new one";
    EXPECT_EQ(ErrosEsquema(xml, "procNFe_v4.00.xsd"), std::vector<std::string>{});
    if (GetParam().falhaPdf) {
        // The contingency note's PDF never stays beside the authorised note:
        // the PDF is owed, the operator is told, and the start-up's
        // settlement makes it from the journalled note once it can.
        EXPECT_EQ(Arquivos(*v), "1;1;|");
        // Taking the failures also empties the list, which is why the same call at the end of the
        // test finds nothing in either case.
        const std::vector<std::string> falhas = Bll().TomarFalhasArquivos();
        ASSERT_EQ(falhas.size(), 1u);
        EXPECT_NE(falhas[0].find("Erro ao gravar arquivo pdf"), std::string::npos) << falhas[0];
        EXPECT_NE(falhas[0].find("Impressora de PDF indisponível"), std::string::npos) << falhas[0];
        // The journal row holds the sale at its files step. It is what the settlement works from,
        // and it disappears only when the PDF has been stored.
        EXPECT_EQ(Linhas("SELECT ETAPA FROM VEND_CONCLUSAO WHERE NVENDA = " + IntToStr(v->NVENDA)), "ARQUIVOS;|");
        Liquidar();
        EXPECT_EQ(Arquivos(*v), "1;1;|") << "still owed while the PDF cannot be made";
        relatorio->falha.clear();
        Liquidar();
        EXPECT_EQ(Linhas("SELECT COUNT(*) FROM VEND_CONCLUSAO"), "0;|");
    }
    // From here on both cases must look alike: one XML and one PDF, both of the new key, whether
    // the PDF was made at once or by the settlement.
    EXPECT_EQ(Arquivos(*v), "1;1;|2;1;|");
    EXPECT_EQ(Pdf(*v), "%PDF-1.4 NFe" + lida->CHAVE_ACESSO + ";|");
    EXPECT_EQ(Xml(*v), xml);
    EXPECT_TRUE(Bll().TomarFalhasArquivos().empty());

    // The duplicate-send guard still holds for every other send of the sale.
    std::unique_ptr<TSatProxy> proxy = Proxy();
    std::string x;
    EXPECT_EQ(Falha([&] { proxy->EnviarDadosVenda(*lida, x); }),
              "Venda já transmitida para o Sat, coloque ela como pendente e depois tente recuperar");
}

TEST_F(BLLNFCeManutencao, AReissueOfANoteTheAuthorityHoldsRecordsItAsSent)
{
    REQUIRE_OFFICIAL_DATA();
    // An earlier later send reached the authority; its reply was lost.
    std::unique_ptr<TVenda> v = EmitidaEmContingencia();
    DefinirTimeOut(Bll().ZUZuNFe(), 1000);
    sefaz->Sim().DefinirFalha(TFalhaSefaz::SegurarResposta, 2500);
    Bll().EnviarContingencia(v->NVENDA);
    // The simulator answers again before the re-issue, so that the operation can learn that the
    // old note was in fact authorised.
    sefaz->Sim().DefinirFalha(TFalhaSefaz::Nenhuma);
    ASSERT_TRUE(sefaz->Sim().Autorizada(v->CHAVE_ACESSO));
    ASSERT_EQ(Estado(*v), "40;1;1;9;N;|");

    // With the old note already authorised, issuing another would leave two valid notes for one
    // sale. The old one is therefore recorded as sent, and neither a new number nor a voiding
    // follows.
    Bll().NovoXMLEnviar(v->NVENDA);

    EXPECT_EQ(Estado(*v), "40;1;1;9;S;|") << "the same note, sent";
    EXPECT_EQ(Lida(*v)->CHAVE_ACESSO, v->CHAVE_ACESSO);
    EXPECT_EQ(UltimoNumero(), "1;|") << "no new number";
    EXPECT_EQ(Inutilizados(), "");
    EXPECT_EQ(Envios(), "1;1;CONTINGENCIA;-;|1;1;ERRO;-;|1;1;SUCESSO;-;|");
    EXPECT_NE(Xml(*v).find("<nProt>" + sefaz->Sim().ProtocoloDe(v->CHAVE_ACESSO) + "</nProt>"), std::string::npos);
}

// The last argument names each case after nome, which GoogleTest requires to be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Casos, BLLNFCeReemissao,
                         ::testing::Values(TCasoReemissao{"PdfStored", false}, TCasoReemissao{"PdfFails", true}),
                         [](const auto& i) { return std::string(i.param.nome); });

struct TCasoRecusa {
    const char* nome;
    // Chooses where the re-issue fails: true lets it draw number 2 and be rejected by the service,
    // false stops it while the note is being built, before any number is drawn.
    bool depoisDaNumeracao;
};

class BLLNFCeReemissaoRecusada : public BLLNFCeManutencao, public ::testing::WithParamInterface<TCasoRecusa> {};

TEST_P(BLLNFCeReemissaoRecusada, PutsTheSaleBackOnTheContingencyList)
{
    REQUIRE_OFFICIAL_DATA();
    std::unique_ptr<TVenda> v = EmitidaEmContingencia();
    // Takes the number, key, batch, dates, flags and contingency fields as one text. The query
    // after the re-issue must list the same columns in the same order, since the two results are
    // compared as strings.
    const std::string linhaAntes = Linhas("SELECT NRCUPFISCAL, C2_NFCE_SERIE, CHAVE_ACESSO, C2_NFCE_LOTE, DTVENDA, "
                                          "HRVENDA, C2_NFCE_TPEMIS, C2_NFCE_TRANSMITIDO, STCOD, "
                                          "C2_NFCE_INFO_ADICIONAL, C2_NRCUPFISCAL_CONTINGENCIA, STATUS_ENVIADO "
                                          "FROM VEND WHERE NVENDA = " +
                                          IntToStr(v->NVENDA));
    if (GetParam().depoisDaNumeracao) {
        // A homologation note sent to the production service: rejected.
        TrocarNosServicos({"NfeAutorizacao"}, "/homologacao/", "/producao/");
    } else {
        // The first character of the tax code is read as the origin of the goods. X is not a valid
        // origin, so building the note fails, and the message checked below names that X.
        TTestDatabases::Exec(*Local(), "UPDATE VENPR SET CST_ICMS = 'X00' WHERE NVENDA = " + IntToStr(v->NVENDA) + ";");
    }

    Bll().NovoXMLEnviar(v->NVENDA);

    EXPECT_EQ(Linhas("SELECT NRCUPFISCAL, C2_NFCE_SERIE, CHAVE_ACESSO, C2_NFCE_LOTE, DTVENDA, HRVENDA, "
                     "C2_NFCE_TPEMIS, C2_NFCE_TRANSMITIDO, STCOD, C2_NFCE_INFO_ADICIONAL, "
                     "C2_NRCUPFISCAL_CONTINGENCIA, STATUS_ENVIADO FROM VEND WHERE NVENDA = " +
                     IntToStr(v->NVENDA)),
              linhaAntes);
    EXPECT_EQ(Inutilizados(), "") << "nothing voided";
    EXPECT_FALSE(sefaz->Sim().Autorizada(v->CHAVE_ACESSO));
    EXPECT_EQ(Arquivos(*v), "1;1;|2;1;|");
    if (GetParam().depoisDaNumeracao) {
        // The counter does not go back after a rejection. The sale returns to number 1, so number
        // 2 belongs to no sale and has to appear in the skipped list.
        EXPECT_EQ(UltimoNumero(), "2;|");
        EXPECT_EQ(Pulados(), "1;2;|") << "the drawn number is left to be voided";
        // The issuer's failed send and the re-issue's own row.
        EXPECT_EQ(Envios(), "1;1;CONTINGENCIA;-;|2;1;ERRO;-;|2;1;ERRO;-;|");
    } else {
        EXPECT_EQ(UltimoNumero(), "1;|");
        EXPECT_EQ(Pulados(), "");
        // No new number existed when this attempt failed, so its row is logged under the old
        // number 1.
        EXPECT_EQ(Envios(), "1;1;CONTINGENCIA;-;|1;1;ERRO;-;|");
        EXPECT_NE(Mensagens().find("Valor string inválido para TOrigemMercadoria: X"), std::string::npos)
            << Mensagens();
    }

    // Back on the list it is sent later as it was.
    TabelaOriginal();
    // Both causes of failure are undone in either case, so the later send runs under normal
    // conditions and proves that the stored contingency note is still usable.
    TTestDatabases::Exec(*Local(), "UPDATE VENPR SET CST_ICMS = '0102' WHERE NVENDA = " + IntToStr(v->NVENDA) + ";");
    Bll().EnviarContingencia(v->NVENDA);
    EXPECT_TRUE(sefaz->Sim().Autorizada(v->CHAVE_ACESSO));
}

INSTANTIATE_TEST_SUITE_P(Casos, BLLNFCeReemissaoRecusada,
                         ::testing::Values(TCasoRecusa{"BeforeNumbering", false}, TCasoRecusa{"AfterNumbering", true}),
                         [](const auto& i) { return std::string(i.param.nome); });

struct TCasoIncerto {
    const char* nome;
    bool semResposta;  // the send times out (12002), else its host is unknown (12007)
};

class BLLNFCeReemissaoIncerta : public BLLNFCeManutencao, public ::testing::WithParamInterface<TCasoIncerto> {};

TEST_P(BLLNFCeReemissaoIncerta, AnUnknownOutcomeLeavesTheNewNumberPendingAndTheOldOneValid)
{
    REQUIRE_OFFICIAL_DATA();
    std::unique_ptr<TVenda> v = EmitidaEmContingencia();
    const std::string chaveAntiga = v->CHAVE_ACESSO;
    if (GetParam().semResposta) {
        // The issuer's transport gives up before the authority answers; the
        // consultation of the business object waits long enough.
        DefinirTimeOut(*emissor, 1000);
        sefaz->Sim().DefinirFalha(TFalhaSefaz::SegurarResposta, 2500);
    } else {
        // Only the authorisation service loses its host name; the other services can still be
        // reached.
        SemNomeParaOsServicos({"NfeAutorizacao"});
    }

    Bll().NovoXMLEnviar(v->NVENDA);

    std::unique_ptr<TVenda> lida = Lida(*v);
    // Status 35 instead of 40 marks the unknown outcome. The sale already holds number 2 and a new
    // key but is not sent, and the old number 1 is remembered beside it.
    EXPECT_EQ(Estado(*v), "35;2;1;1;N;|");
    ASSERT_EQ(lida->CHAVE_ACESSO.size(), 44u);
    EXPECT_NE(lida->CHAVE_ACESSO, chaveAntiga);
    EXPECT_EQ(lida->C2_NRCUPFISCAL_CONTINGENCIA, 1);
    EXPECT_EQ(Inutilizados(), "") << "the old number stays valid";
    // Number 2 is not listed as skipped because the sale still holds it; it may yet turn out to be
    // authorised.
    EXPECT_EQ(Pulados(), "");
    const std::string envios = Envios();
    EXPECT_EQ(envios.find(";S;"), std::string::npos) << envios;
    // Searching from position 0 makes this a test of how the log begins, so further rows after the
    // first two are accepted.
    EXPECT_EQ(envios.rfind("1;1;CONTINGENCIA;-;|2;1;ERRO;-;|", 0), 0u) << envios;
    const std::string mensagens = Mensagens();
    EXPECT_NE(mensagens.find(GetParam().semResposta ? "12002" : "Erro Interno: 12007"), std::string::npos) << mensagens;
    EXPECT_EQ(esperas.size(), 21u) << "the issuer waited before its consultation";
}

INSTANTIATE_TEST_SUITE_P(Casos, BLLNFCeReemissaoIncerta,
                         ::testing::Values(TCasoIncerto{"TimeOut12002", true}, TCasoIncerto{"UnknownHost12007", false}),
                         [](const auto& i) { return std::string(i.param.nome); });

// ------------------------------------------------------------ voiding

TEST_F(BLLNFCeManutencao, VoidingARangeRecordsEachNumberUnderOneProtocol)
{
    REQUIRE_OFFICIAL_DATA();
    Emissor();
    std::unique_ptr<TVenda> a = VendaPaga();
    std::unique_ptr<TVenda> b = VendaPaga();
    // Every source of a number in the range is set up twice, in series 1 and in series 2: skipped
    // number 5, a sale with number 6 and reserved number 7. Voiding series 1 must clear its three
    // and leave their twins alone.
    TTestDatabases::Exec(*Local(), "UPDATE VEND SET STCOD = 40, NRCUPFISCAL = 6, C2_NFCE_SERIE = 1, "
                                   "C2_NFCE_TRANSMITIDO = 'N' WHERE NVENDA = " +
                                       IntToStr(a->NVENDA) +
                                       ";"
                                       "UPDATE VEND SET STCOD = 40, NRCUPFISCAL = 6, C2_NFCE_SERIE = 2, "
                                       "C2_NFCE_TRANSMITIDO = 'N' WHERE NVENDA = " +
                                       IntToStr(b->NVENDA) +
                                       ";"
                                       "INSERT INTO NFCE_NUMERO_PULADO (ID, NUMERO, SERIE) VALUES (1, 5, 1);"
                                       "INSERT INTO NFCE_NUMERO_PULADO (ID, NUMERO, SERIE) VALUES (2, 5, 2);"
                                       // A number a stop left reserved, in either series.
                                       "INSERT INTO NFCE_NUMERO_RESERVADO (NCAIXA, SERIE, NUMERO) VALUES (3, 1, 7);"
                                       "INSERT INTO NFCE_NUMERO_RESERVADO (NCAIXA, SERIE, NUMERO) VALUES (3, 2, 7);");

    // Series 1, numbers 5 to 7, both ends included. The spaces around the justification must not
    // reach the records.
    Bll().InutilizarNumero(1, 5, 7, "  NUMERACAO PULADA POR FALHA  ");

    EXPECT_EQ(Inutilizados(), "3;0;1;65;5;ANA;NUMERACAO PULADA POR FALHA;|3;0;1;65;6;ANA;NUMERACAO PULADA POR FALHA;|"
                              "3;0;1;65;7;ANA;NUMERACAO PULADA POR FALHA;|");
    const std::string protocolos = Linhas("SELECT DISTINCT PROTOCOLO FROM NFCE_INUTILIZACAO WHERE CRIADOEM IS NOT NULL",
                                          TTestDatabases::dbBackOffice);
    // DISTINCT together with the length of one protocol, 15 digits and two separators, shows that
    // the three numbers share a single protocol.
    EXPECT_EQ(protocolos.size(), 17u) << protocolos;
    // The sale that held number 6 moves from status 40 to 55 and its sent flag becomes I. The
    // emission type is null because the sale was prepared by SQL and never issued.
    EXPECT_EQ(Estado(*a), "55;6;1;null;I;|");
    EXPECT_EQ(Estado(*b), "40;6;2;null;N;|") << "another series stays";
    EXPECT_EQ(Pulados(), "2;5;|");
    EXPECT_EQ(Linhas("SELECT SERIE, NUMERO FROM NFCE_NUMERO_RESERVADO"), "2;7;|") << "voided: accounted for";
    EXPECT_EQ(Envios(), "") << "the send log is not touched";
}

TEST_F(BLLNFCeManutencao, ARefusedRangeRecordsNothing)
{
    REQUIRE_OFFICIAL_DATA();
    // An authorised note: its number cannot be voided.
    std::unique_ptr<TVenda> emitida = VendaPaga();
    std::unique_ptr<TSatProxy> proxy = Proxy();
    std::string xml;
    ASSERT_EQ(Falha([&] { Emitir(*proxy, *emitida, xml); }), "");
    TTestDatabases::Exec(*Local(), "INSERT INTO NFCE_NUMERO_PULADO (ID, NUMERO, SERIE) VALUES (1, 2, 1);");

    // "CURTA DEMAIS" has 12 characters, under the minimum of 15, and a blank text gets a message
    // of its own. In the third case the range 1 to 3 includes the authorised number 1, so the
    // whole range is refused, number 2 with it.
    struct {
        int inicial, final;
        const char* justificativa;
        const char* erro;
    } casos[] = {
        {2, 2, "CURTA DEMAIS",
         "A Justificativa para Inutilização de numeração da Nota Fiscal Eletronica deve ter no "
         "minimo 15 caracteres"},
        {2, 2, "   ", "Informar uma Justificativa para Inutilização de numeração da Nota Fiscal Eletronica"},
        {1, 3, "NUMERACAO PULADA POR FALHA", "Um número da faixa já foi utilizado"},
    };
    for (const auto& c : casos) {
        const std::string erro = Falha([&] { Bll().InutilizarNumero(1, c.inicial, c.final, c.justificativa); });
        EXPECT_NE(erro.find(c.erro), std::string::npos) << erro;
    }
    EXPECT_EQ(Inutilizados(), "");
    // Number 2 lies in each refused range, yet it must stay on the skipped list so that it can
    // still be voided later.
    EXPECT_EQ(Pulados(), "1;2;|");
    EXPECT_EQ(Estado(*emitida), "40;1;1;1;S;|");
}

}  // namespace
