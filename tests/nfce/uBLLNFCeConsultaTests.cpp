// The consultation of a pending NFC-e on embedded databases, with the real
// fiscal proxy, the NFC-e issuer and the tax-authority simulator: a note the
// authority took while the terminal saw no answer is recorded once for the
// sale recovery; a note the authority does not hold, a bad key and a
// consultation without answer change nothing.

#include "platform/db/uSqlConnection.h"
#include "platform/uBase64Codec.h"
#include "platform/uEncoding.h"
#include "platform/uFiles.h"
#include "platform/uPontosDeParada.h"
#include "platform/uProcess.h"

#include "sale/uBLLVendaArquivo.h"
#include "sale/uLiquidacaoVendas.h"

#include "sat/uBLLSatLog.h"
#include "sat/uCFe.h"
#include "sat/uSatProxy.h"

#include "nfce/uBLLNFCe.h"
#include "nfce/uEstradaFiscalNFCe.h"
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
#include <utility>
#include <vector>

namespace {

class BLLNFCeConsulta : public TNFCeTerminal {
protected:
    void SetUp() override
    {
        TNFCeTerminal::SetUp();
        timeOutMs = 1000;
        IniciarSefaz(1000);
        AbrirSessao();
        Local()->getConnection()->Settings().WaitOnLocks = false;
    }

    TBLLNFCe& Bll() { return TBLLNFCe::GetInstance(BackOffice(), Local()); }

    // A paid sale sent while the authority takes the note but its reply
    // never comes back, nor that of the issuer's consultation: the sale is
    // left at 35 with its key, the note authorised at the authority.
    std::unique_ptr<TVenda> PendenteAutorizada()
    {
        sefaz->Sim().DefinirFalha(TFalhaSefaz::SegurarResposta, 2500);
        std::unique_ptr<TVenda> v = VendaPaga();
        std::unique_ptr<TSatProxy> proxy = Proxy();
        std::string xml;
        const std::string erro = Falha([&] { Emitir(*proxy, *v, xml); });
        EXPECT_NE(erro, "");
        sefaz->Sim().DefinirFalha(TFalhaSefaz::Nenhuma);
        DefinirTimeOut(Bll().ZUZuNFe(), 5000);
        DefinirTimeOut(Emissor(), 5000);
        std::unique_ptr<TVenda> lida = Lida(*v);
        EXPECT_EQ(lida->STCOD, 35);
        EXPECT_EQ(lida->CHAVE_ACESSO.size(), 44u);
        EXPECT_TRUE(sefaz->Sim().Autorizada(lida->CHAVE_ACESSO));
        return lida;
    }
    // A sale issued in offline contingency (note 1 stored), re-issued
    // under normal emission with an unknown outcome: left at 35 under
    // note 2, whose note the authority took (authorised) or never saw.
    std::unique_ptr<TVenda> ReemissaoPendente(bool autorizada)
    {
        Terminal(2, 9, caixaPDV->H4_NFCE_NNF);
        std::unique_ptr<TVenda> v = VendaPaga();
        std::unique_ptr<TSatProxy> proxy = Proxy();
        std::string xml;
        EXPECT_EQ(Falha([&] { Emitir(*proxy, *v, xml); }), "");
        TBLLVendaArquivo(Local(), BackOffice()).GuardarArquivo(*Lida(*v), AnsiToUtf8(xml), XML_Cfe_Normal);
        Bll().DesligarContingencia();
        DefinirTimeOut(Bll().ZUZuNFe(), 5000);
        if (autorizada) sefaz->Sim().DefinirFalha(TFalhaSefaz::SegurarResposta, 2500);
        else
            SemNomeParaOsServicos({"NfeAutorizacao"});
        Bll().NovoXMLEnviar(v->NVENDA);
        sefaz->Sim().DefinirFalha(TFalhaSefaz::Nenhuma);
        TabelaOriginal();
        std::unique_ptr<TVenda> lida = Lida(*v);
        EXPECT_EQ(lida->STCOD, 35);
        EXPECT_EQ(lida->NRCUPFISCAL, 2);
        EXPECT_EQ(lida->C2_NRCUPFISCAL_CONTINGENCIA, 1);
        EXPECT_EQ(sefaz->Sim().Autorizada(lida->CHAVE_ACESSO), autorizada);
        return lida;
    }
    std::string Inutilizados()
    {
        return Linhas("SELECT NVENDA, SERIE, NUMERO FROM NFCE_INUTILIZACAO ORDER BY NUMERO",
                      TTestDatabases::dbBackOffice);
    }
    std::string Pulados() { return Linhas("SELECT SERIE, NUMERO FROM NFCE_NUMERO_PULADO ORDER BY SERIE, NUMERO"); }
    std::unique_ptr<TVenda> Lida(const TVenda& v) { return bll->LoadVenda(v.NVENDA); }
    std::string Estado(const TVenda& v)
    {
        return Linhas("SELECT STCOD, SITREG, C2_NFCE_TRANSMITIDO FROM VEND WHERE NVENDA = " + IntToStr(v.NVENDA));
    }
    std::string Xml(const TVenda& v) { return TBLLVendaArquivo(Local(), BackOffice()).GetXML(v.NVENDA); }
    int Arquivos(const TVenda& v)
    {
        return Conta("SELECT COUNT(*) FROM VEND_ARQUIVOS WHERE NVENDA = " + IntToStr(v.NVENDA));
    }
    int Sucessos(const TVenda& v)
    {
        return Conta("SELECT COUNT(*) FROM SATLOG WHERE FUNCAO = 'EnviarDadosVenda' AND NVENDA = " +
                     IntToStr(v.NVENDA) + " AND RESPOSTA LIKE '%|06000|%'");
    }
    std::string Envios(const TVenda& v)
    {
        return Linhas("SELECT NUMERO, STATUS FROM VEND_NFCE WHERE NVENDA = " + IntToStr(v.NVENDA) + " ORDER BY ID");
    }
};

TEST_F(BLLNFCeConsulta, ANoteAuthorisedWhileTheTerminalSawNoAnswerIsRecordedOnceForTheRecovery)
{
    REQUIRE_OFFICIAL_DATA();
    std::unique_ptr<TVenda> v = PendenteAutorizada();
    const std::string chave = v->CHAVE_ACESSO;
    ASSERT_EQ(Sucessos(*v), 0) << "the send left no successful reply";

    EXPECT_EQ(Bll().Consultar(chave), 100);

    EXPECT_EQ(Estado(*v), "40;P;S;|") << "issued, not finished: pending for the recovery";
    EXPECT_EQ(Sucessos(*v), 1);
    const std::string xml = Xml(*v);
    EXPECT_NE(xml.find("<nfeProc"), std::string::npos);
    EXPECT_NE(xml.find("<nProt>" + sefaz->Sim().ProtocoloDe(chave) + "</nProt>"), std::string::npos);
    EXPECT_EQ(ErrosEsquema(xml, "procNFe_v4.00.xsd"), std::vector<std::string>{});
    EXPECT_EQ(Arquivos(*v), 1);
    const std::string envios = Envios(*v);
    EXPECT_NE(envios.find("1;SUCESSO;|"), std::string::npos) << envios;

    // The journal answers for the sale as for a send: the fiscal look-up
    // says issued and the proxy reads the journalled note back.
    TBLLSatLog journal(Local(), BackOffice());
    std::string resposta;
    ASSERT_TRUE(journal.ExisteVendaTransmitida(v->NVENDA, v->NCAIXA, resposta));
    std::unique_ptr<TVenda> lida = Lida(*v);
    std::unique_ptr<TSatProxy> proxy = Proxy();
    std::string sXML;
    std::unique_ptr<TCFe> cfe;
    EXPECT_EQ(Falha([&] { cfe = proxy->TrataRetornoEnviaDadosVenda(*lida, resposta, sXML); }), "");
    EXPECT_EQ(lida->CHAVE_ACESSO, chave);
    EXPECT_EQ(lida->STCOD, 40);
    ASSERT_TRUE(cfe);
    EXPECT_DOUBLE_EQ(cfe->infCFe->total->vCFe, 51.80);

    // Consulted again, the sale is no longer pending at 35: nothing twice.
    EXPECT_EQ(Bll().Consultar(chave), 100);
    EXPECT_EQ(Sucessos(*v), 1);
    EXPECT_EQ(Arquivos(*v), 1);
    EXPECT_EQ(Envios(*v), envios);
}

TEST_F(BLLNFCeConsulta, APendingReissueFoundAuthorisedVoidsTheOldNumber)
{
    REQUIRE_OFFICIAL_DATA();
    std::unique_ptr<TVenda> v = ReemissaoPendente(true);
    const std::string chave = v->CHAVE_ACESSO;
    ASSERT_EQ(Inutilizados(), "");
    const int sucessos = Sucessos(*v);  // the contingency note's own reply

    EXPECT_EQ(Bll().Consultar(chave), 100);

    // Finished long ago under its contingency note: recorded, not left
    // pending to be finished (its movements made) again.
    EXPECT_EQ(Estado(*v), "40;V;S;|");
    EXPECT_EQ(Sucessos(*v), sucessos + 1);
    std::string resposta;
    ASSERT_TRUE(TBLLSatLog(Local(), BackOffice()).ExisteVendaTransmitida(v->NVENDA, v->NCAIXA, resposta));
    EXPECT_NE(resposta.find("|" + chave + "|"), std::string::npos) << "the newest reply is the new note's";
    EXPECT_EQ(Inutilizados(), IntToStr(v->NVENDA) + ";1;1;|") << "the old number voided once";
    const std::string xml = Xml(*v);
    EXPECT_NE(xml.find("<nProt>" + sefaz->Sim().ProtocoloDe(chave) + "</nProt>"), std::string::npos);
    EXPECT_EQ(ErrosEsquema(xml, "procNFe_v4.00.xsd"), std::vector<std::string>{});

    EXPECT_EQ(Bll().Consultar(chave), 100);
    EXPECT_EQ(Inutilizados(), IntToStr(v->NVENDA) + ";1;1;|");
}

TEST_F(BLLNFCeConsulta, APendingReissueTheAuthorityNeverSawGoesBackToContingency)
{
    REQUIRE_OFFICIAL_DATA();
    std::unique_ptr<TVenda> v = ReemissaoPendente(false);
    const std::string chaveNova = v->CHAVE_ACESSO;
    const std::string xmlAntigo = Xml(*v);
    const int sucessos = Sucessos(*v);

    EXPECT_EQ(Bll().Consultar(chaveNova), 217);

    std::unique_ptr<TVenda> lida = Lida(*v);
    EXPECT_EQ(Linhas("SELECT STCOD, NRCUPFISCAL, C2_NFCE_SERIE, C2_NFCE_TPEMIS, C2_NFCE_TRANSMITIDO, "
                     "COALESCE(C2_NRCUPFISCAL_CONTINGENCIA, 0) FROM VEND WHERE NVENDA = " +
                     IntToStr(v->NVENDA)),
              "40;1;1;9;N;0;|");
    EXPECT_NE(lida->CHAVE_ACESSO, chaveNova);
    EXPECT_NE(xmlAntigo.find(lida->CHAVE_ACESSO), std::string::npos) << "the stored contingency note's key";
    EXPECT_EQ(Pulados(), "1;2;|") << "the new number is held by no sale";
    EXPECT_EQ(Inutilizados(), "");
    EXPECT_EQ(Sucessos(*v), sucessos);
    // Back on the contingency list, the later send takes it as before.
    Bll().EnviarContingencia(v->NVENDA);
    EXPECT_TRUE(sefaz->Sim().Autorizada(lida->CHAVE_ACESSO));
}

TEST_F(BLLNFCeConsulta, VoidingAPendingReissuesNewNumberPutsTheSaleBackOnContingency)
{
    REQUIRE_OFFICIAL_DATA();
    std::unique_ptr<TVenda> v = ReemissaoPendente(false);
    const std::string xmlAntigo = Xml(*v);

    // What the pending-notes screen does with the row's number.
    Bll().InutilizarNumero(v->C2_NFCE_SERIE, v->NRCUPFISCAL, v->NRCUPFISCAL, "NUMERO NAO UTILIZADO NA EMISSAO");

    std::unique_ptr<TVenda> lida = Lida(*v);
    EXPECT_EQ(Linhas("SELECT STCOD, NRCUPFISCAL, C2_NFCE_SERIE, C2_NFCE_TPEMIS, C2_NFCE_TRANSMITIDO, "
                     "COALESCE(C2_NRCUPFISCAL_CONTINGENCIA, 0) FROM VEND WHERE NVENDA = " +
                     IntToStr(v->NVENDA)),
              "40;1;1;9;N;0;|")
        << "the sale keeps its contingency note instead of being voided with the new number";
    EXPECT_NE(xmlAntigo.find(lida->CHAVE_ACESSO), std::string::npos);
    EXPECT_EQ(Inutilizados(), "null;1;2;|") << "only the new number voided, by no sale";
    EXPECT_EQ(Pulados(), "") << "a voided number is no skipped one";
    Bll().EnviarContingencia(v->NVENDA);
    EXPECT_TRUE(sefaz->Sim().Autorizada(lida->CHAVE_ACESSO));
}

// ------------------------------------------------------------ first row of a contingency copy

enum class TOrdem {
    AchadaAntesDoEnvioDaCopia,
    AchadaDepoisDoEnvioDaCopia,
    RecusadaERepetida,
    CopiaEnviadaAoKivoCorpAntes,
    EventoRegistradoAntesDeUmaParada
};

struct TCasoPrimeira {
    const char* nome;
    TOrdem ordem;
};

class BLLNFCeCopia : public BLLNFCeConsulta {
protected:
    // The copy: another paid sale issued in offline contingency (stored as
    // the payment screen leaves it), the terminal back in normal emission.
    std::unique_ptr<TVenda> CopiaEmContingencia()
    {
        Terminal(2, 9, caixaPDV->H4_NFCE_NNF);
        std::unique_ptr<TVenda> v = VendaPaga();
        std::unique_ptr<TSatProxy> proxy = Proxy();
        std::string xml;
        EXPECT_EQ(Falha([&] { Emitir(*proxy, *v, xml); }), "");
        TBLLVendaArquivo(Local(), BackOffice()).GuardarArquivo(*Lida(*v), AnsiToUtf8(xml), XML_Cfe_Normal);
        Bll().DesligarContingencia();
        return Lida(*v);
    }
    void Marcar(const TVenda& primeira, const TVenda& copia)
    {
        TTestDatabases::Exec(*Local(), "UPDATE VEND SET C2_NVENDA_COPIA_CONTINGENCIA = " + IntToStr(copia.NVENDA) +
                                           " WHERE NVENDA = " + IntToStr(primeira.NVENDA) + ";");
    }
    int Arquivos(const TVenda& v, int tipcod)
    {
        return Conta("SELECT COUNT(*) FROM VEND_ARQUIVOS WHERE TIPCOD = " + IntToStr(tipcod) +
                     " AND NVENDA = " + IntToStr(v.NVENDA));
    }
    std::string Erros(const TVenda& v)
    {
        return Linhas("SELECT MENSAGEM FROM VEND_NFCE WHERE STATUS = 'ERRO' AND NVENDA = " + IntToStr(v.NVENDA) +
                      " ORDER BY ID");
    }
    bool VerificadoPorXmlSec(const std::string& arquivo, const std::string& ca, std::string& saida)
    {
        const TProcessResult r =
            RunProcess({"xmlsec1", "--verify", "--id-attr:Id", "infEvento", "--trusted-pem", ca, arquivo}, "",
                       std::chrono::seconds(30));
        saida = r.output;
        return r.exitCode == 0;
    }
};

class BLLNFCePrimeiraDaCopia : public BLLNFCeCopia, public ::testing::WithParamInterface<TCasoPrimeira> {};

TEST_P(BLLNFCePrimeiraDaCopia, IsWithdrawnOnceInFavourOfTheCopyAndNeverFinished)
{
    REQUIRE_OFFICIAL_DATA();
    const TOrdem ordem = GetParam().ordem;
    std::unique_ptr<TVenda> primeira = PendenteAutorizada();
    const std::string chave = primeira->CHAVE_ACESSO;
    std::unique_ptr<TVenda> copia = CopiaEmContingencia();
    const std::string pendente = Estado(*primeira);
    const std::string estadoCopia = "40;" + copia->SITREG + ";";

    if (ordem == TOrdem::AchadaAntesDoEnvioDaCopia) {
        Marcar(*primeira, *copia);
        // The copy is not sent yet: the first row's note is kept, not withdrawn.
        EXPECT_EQ(Bll().Consultar(chave), 100);
        EXPECT_EQ(Estado(*primeira), pendente);
        EXPECT_EQ(Arquivos(*primeira, 1), 1);
        EXPECT_EQ(Arquivos(*primeira, 3), 0);
        // The copy's later send withdraws it once the copy stands.
        Bll().EnviarContingencia(copia->NVENDA);
    } else if (ordem == TOrdem::AchadaDepoisDoEnvioDaCopia) {
        Bll().EnviarContingencia(copia->NVENDA);
        Marcar(*primeira, *copia);
        EXPECT_EQ(Bll().Consultar(chave), 100);
    } else if (ordem == TOrdem::CopiaEnviadaAoKivoCorpAntes) {
        // The sale screen posts the copy when the payment screen closes,
        // long before anyone sends it: posted, it still withdraws the first
        // note once sent.
        Marcar(*primeira, *copia);
        TTestDatabases::Exec(
            *Local(), "UPDATE VEND SET STCOD = 90, STATUS_ENVIADO = 1 WHERE NVENDA = " + IntToStr(copia->NVENDA) + ";");
        Bll().EnviarContingencia(copia->NVENDA);
    } else if (ordem == TOrdem::EventoRegistradoAntesDeUmaParada) {
        // The substitution reached the authority, and the program stopped
        // before recording it: the next consultation records the event the
        // authority holds instead of sending a second one.
        Bll().EnviarContingencia(copia->NVENDA);
        Marcar(*primeira, *copia);
        std::string evento;
        SetObservadorPontosDeParada([&](const char* ponto) {
            if (std::string(ponto) == "nfce.primeira.cancelada") throw std::runtime_error("parada");
        });
        EXPECT_EQ(Falha([&] { Bll().Consultar(chave); }), "");
        SetObservadorPontosDeParada(nullptr);
        EXPECT_EQ(Estado(*primeira), pendente) << "stopped before the record";
        EXPECT_EQ(Bll().Consultar(chave), 100);
    } else {
        // The copy reads as sent but the authority never saw it: the
        // substitution is refused, logged, and retried after the real send.
        Marcar(*primeira, *copia);
        TTestDatabases::Exec(
            *Local(), "UPDATE VEND SET C2_NFCE_TRANSMITIDO = 'S' WHERE NVENDA = " + IntToStr(copia->NVENDA) + ";");
        EXPECT_EQ(Bll().Consultar(chave), 100);
        EXPECT_EQ(Estado(*primeira), pendente);
        EXPECT_NE(Erros(*primeira), "") << "the refusal is logged";
        EXPECT_EQ(Arquivos(*primeira, 3), 0);
        Bll().EnviarContingencia(copia->NVENDA);
    }

    ASSERT_TRUE(sefaz->Sim().Autorizada(Lida(*copia)->CHAVE_ACESSO));
    EXPECT_EQ(Linhas("SELECT STCOD, SITREG FROM VEND WHERE NVENDA = " + IntToStr(primeira->NVENDA)), "60;*;|");
    EXPECT_EQ(Sucessos(*primeira), 0) << "never journalled as issued";
    EXPECT_EQ(Arquivos(*primeira, 3), 1);
    const std::string xmlEvento = TBLLVendaArquivo(Local(), BackOffice()).GetXMLCancelamento(primeira->NVENDA);
    ASSERT_NE(xmlEvento.find("<procEventoNFe"), std::string::npos) << xmlEvento;
    EXPECT_NE(xmlEvento.find("<tpEvento>110112</tpEvento>"), std::string::npos);
    EXPECT_NE(xmlEvento.find("<chNFeRef>" + Lida(*copia)->CHAVE_ACESSO + "</chNFeRef>"), std::string::npos);
    EXPECT_NE(xmlEvento.find("<nProt>" + sefaz->Sim().ProtocoloDe(chave) + "</nProt>"), std::string::npos);
    EXPECT_EQ(ErrosEsquema(xmlEvento, "procEventoCancSubst_v1.00.xsd"), std::vector<std::string>{});

    // The copy is the sale: untouched apart from its own send.
    const std::string copiaDepois =
        ordem == TOrdem::CopiaEnviadaAoKivoCorpAntes ? "90;" + copia->SITREG + ";" : estadoCopia;
    EXPECT_EQ(Linhas("SELECT STCOD, SITREG FROM VEND WHERE NVENDA = " + IntToStr(copia->NVENDA)), copiaDepois + "|");
    EXPECT_EQ(Conta("SELECT COUNT(*) FROM VENTP WHERE NVENDA = " + IntToStr(copia->NVENDA)), 1);

    // Consulted again the withdrawn row stays as it is.
    Bll().Consultar(chave);
    EXPECT_EQ(Arquivos(*primeira, 3), 1);

    const std::string artefatos = ArtifactDir() + "nfce/";
    ForceDirectories(artefatos);
    const std::string arquivo = pasta.File("procEventoNFe-substituicao.xml");
    WriteFileBytes(arquivo, xmlEvento);
    const std::string ca = pasta.File("ca-empresa.pem");
    TPKITeste::Instancia().GravarCA(ca);
    std::string saida;
    EXPECT_TRUE(VerificadoPorXmlSec(arquivo, ca, saida)) << saida;
    if (ordem == TOrdem::AchadaAntesDoEnvioDaCopia) {
        WriteFileBytes(artefatos + "procEventoNFe-substituicao.xml", xmlEvento);
        TPKITeste::Instancia().GravarCA(artefatos + "procEventoNFe-substituicao-ca.pem");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Casos, BLLNFCePrimeiraDaCopia,
    ::testing::Values(TCasoPrimeira{"FoundBeforeTheCopysSend", TOrdem::AchadaAntesDoEnvioDaCopia},
                      TCasoPrimeira{"FoundAfterTheCopysSend", TOrdem::AchadaDepoisDoEnvioDaCopia},
                      TCasoPrimeira{"RefusedThenRetried", TOrdem::RecusadaERepetida},
                      TCasoPrimeira{"CopyPostedBeforeItsSend", TOrdem::CopiaEnviadaAoKivoCorpAntes},
                      TCasoPrimeira{"EventRegisteredBeforeAStop", TOrdem::EventoRegistradoAntesDeUmaParada}),
    [](const auto& i) { return std::string(i.param.nome); });

// A first note the authority never received (the send failed before the
// request went): once the copy stands, its number is voided, so that the
// sale can only ever have the copy's note.
TEST_F(BLLNFCeCopia, AFirstNoteNeverReceivedHasItsNumberVoidedOnceTheCopyStands)
{
    REQUIRE_OFFICIAL_DATA();
    SemNomeParaOsServicos({"NfeAutorizacao", "NfeConsultaProtocolo"});
    std::unique_ptr<TVenda> v = VendaPaga();
    std::unique_ptr<TSatProxy> proxy = Proxy();
    std::string xml;
    EXPECT_NE(Falha([&] { Emitir(*proxy, *v, xml); }), "");
    TabelaOriginal();
    std::unique_ptr<TVenda> primeira = Lida(*v);
    ASSERT_EQ(primeira->STCOD, 35);
    const std::string chave = primeira->CHAVE_ACESSO;
    ASSERT_EQ(chave.size(), 44u) << "the key of a note never received is kept as well";
    std::unique_ptr<TVenda> copia = CopiaEmContingencia();
    Marcar(*primeira, *copia);

    // The copy not sent yet: nothing is voided.
    EXPECT_EQ(Bll().Consultar(chave), 217);
    EXPECT_EQ(Estado(*primeira), "35;" + primeira->SITREG + ";N;|");
    EXPECT_EQ(Inutilizados(), "");

    // Its send consults the first note again: voided, recorded once.
    Bll().EnviarContingencia(copia->NVENDA);
    ASSERT_TRUE(sefaz->Sim().Autorizada(Lida(*copia)->CHAVE_ACESSO));
    EXPECT_EQ(Estado(*primeira), "55;*;I;|");
    EXPECT_EQ(Inutilizados(), IntToStr(primeira->NVENDA) + ";1;" + IntToStr(primeira->NRCUPFISCAL) + ";|");
    EXPECT_EQ(
        Conta("SELECT COUNT(*) FROM VEND_NFCE WHERE INUTILIZADO = 'S' AND NUMERO = " + IntToStr(primeira->NRCUPFISCAL)),
        Conta("SELECT COUNT(*) FROM VEND_NFCE WHERE NUMERO = " + IntToStr(primeira->NRCUPFISCAL)));
    EXPECT_EQ(Sucessos(*primeira), 0);

    // A voiding whose record a stop lost is recorded when asked again (the
    // authority answers that the range is voided already).
    TTestDatabases::Exec(*Local(),
                         "UPDATE VEND SET STCOD = 35, SITREG = 'P', C2_NFCE_TRANSMITIDO = 'N' WHERE NVENDA = " +
                             IntToStr(primeira->NVENDA) + ";");
    EXPECT_EQ(Bll().Consultar(chave), 217);
    EXPECT_EQ(Estado(*primeira), "55;*;I;|");
    EXPECT_EQ(Inutilizados(), IntToStr(primeira->NVENDA) + ";1;" + IntToStr(primeira->NRCUPFISCAL) + ";|");
}

TEST_F(BLLNFCeCopia, CancellingTheCopyCancelsTheFirstRowsStandingNoteFirst)
{
    REQUIRE_OFFICIAL_DATA();
    std::unique_ptr<TVenda> primeira = PendenteAutorizada();
    const std::string chave = primeira->CHAVE_ACESSO;
    std::unique_ptr<TVenda> copia = CopiaEmContingencia();
    Bll().EnviarContingencia(copia->NVENDA);
    // Marked only now: the copy's send did not withdraw the first note.
    Marcar(*primeira, *copia);
    const std::string chaveCopia = Lida(*copia)->CHAVE_ACESSO;
    ASSERT_TRUE(sefaz->Sim().Autorizada(chaveCopia));

    std::string retorno;
    EXPECT_EQ(Falha([&] { retorno = Emissor().CancelarUltimaVenda(7, "", "CFe" + chaveCopia, ""); }), "");
    EXPECT_NE(retorno.find("|07000|"), std::string::npos) << retorno;

    EXPECT_EQ(Linhas("SELECT STCOD, SITREG FROM VEND WHERE NVENDA = " + IntToStr(primeira->NVENDA)), "60;*;|");
    const std::string evento = TBLLVendaArquivo(Local(), BackOffice()).GetXMLCancelamento(primeira->NVENDA);
    EXPECT_NE(evento.find("<tpEvento>110111</tpEvento>"), std::string::npos) << evento;
    EXPECT_NE(Bll().Consultar(chave), 100) << "the first note no longer stands";
    EXPECT_NE(Bll().Consultar(chaveCopia), 100) << "the copy's note is cancelled as well";
}

struct TCasoNadaMuda {
    const char* nome;
    const char* chave;     // "" = the pending sale's own key
    TFalhaSefaz falha;     // how the authority answers the consultation
    const char* mensagem;  // "" = the consultation answers
    int cStat;
    bool notaAlterada = false;  // the kept signed note changed since it was signed
};

class BLLNFCeConsultaNadaMuda : public BLLNFCeConsulta, public ::testing::WithParamInterface<TCasoNadaMuda> {};

TEST_P(BLLNFCeConsultaNadaMuda, LeavesThePendingSaleAsItWas)
{
    REQUIRE_OFFICIAL_DATA();
    const TCasoNadaMuda& c = GetParam();
    std::unique_ptr<TVenda> v = PendenteAutorizada();
    const std::string chave = *c.chave ? std::string(c.chave) : v->CHAVE_ACESSO;
    const std::string antes = Estado(*v);
    const int requisicoes = sefaz->Sim().Requisicoes();
    if (c.notaAlterada) {
        // One value of the note's body, its signature left as it was.
        const std::string arquivo = ProgramFolder() + "Ultima_NFCe/" + v->CHAVE_ACESSO + "-nfe.xml";
        std::string nota = ReadFileBytes(arquivo);
        const size_t p = nota.find("<vNF>");
        ASSERT_NE(p, std::string::npos);
        nota.insert(p + 5, "1");
        WriteFileBytes(arquivo, nota);
    }
    sefaz->Sim().DefinirFalha(c.falha);

    int cStat = -1;
    const std::string erro = Falha([&] { cStat = Bll().Consultar(chave); });

    sefaz->Sim().DefinirFalha(TFalhaSefaz::Nenhuma);
    if (*c.mensagem) {
        EXPECT_NE(erro.find(c.mensagem), std::string::npos) << erro;
    } else {
        EXPECT_EQ(erro, "");
        EXPECT_EQ(cStat, c.cStat);
    }
    if (std::string(c.nome) == "BadKey" || std::string(c.nome) == "OnlyTheServicesName") {
        EXPECT_EQ(sefaz->Sim().Requisicoes(), requisicoes) << "nothing sent";
    }
    EXPECT_EQ(Estado(*v), antes);
    EXPECT_EQ(Sucessos(*v), 0);
    EXPECT_EQ(Arquivos(*v), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Casos, BLLNFCeConsultaNadaMuda,
    ::testing::Values(
        // Named as the consultation service takes it: "NFe" + the key.
        TCasoNadaMuda{"BadKey", "3526", TFalhaSefaz::Nenhuma, "Chave \"NFe3526\" inválida.", 0},
        TCasoNadaMuda{"NoKey", " ", TFalhaSefaz::Nenhuma, "Chave \"NFe \" inválida.", 0},
        TCasoNadaMuda{"OnlyTheServicesName", "NFe", TFalhaSefaz::Nenhuma, "Chave \"NFe\" inválida.", 0},
        // A well-formed key of a note the authority never received.
        TCasoNadaMuda{"NotAtTheAuthority", "35261261099008000141650010000009991000000015", TFalhaSefaz::Nenhuma, "",
                      217},
        TCasoNadaMuda{"NoAnswer", "", TFalhaSefaz::RecusarConexao, "12029", 0},
        // The authority's reply is about another note: nothing of it is
        // taken as this sale's.
        TCasoNadaMuda{"AReplyForAnotherKey", "", TFalhaSefaz::OutraChave, "A resposta da consulta é da chave ", 0},
        // The protocol's digest is not the kept note's.
        TCasoNadaMuda{"AProtocolOfAnotherDocument", "", TFalhaSefaz::DigValErrado, "não confere", 0},
        // The kept note was changed after it was signed.
        TCasoNadaMuda{"AKeptNoteThatNoLongerVerifies", "", TFalhaSefaz::Nenhuma,
                      "guardada no terminal não confere com a sua assinatura", 0, true}),
    [](const auto& i) { return std::string(i.param.nome); });

// ------------------------------------------------------------ the start-up's settlement

enum class TParada { SemResposta, DepoisDoDiario, ContingenciaSemResposta, AntesDoEnvio, Reemissao };

struct TCasoAcerto {
    const char* nome;
    TParada parada;
    const char* estado;  // STCOD;SITREG;transmitted after the settlement
    bool avisar;         // the cashier is told
    int sucessos;        // successful replies of the sale in the journal afterwards
};

class BLLNFCeAcerto : public BLLNFCeConsulta, public ::testing::WithParamInterface<TCasoAcerto> {
protected:
    // A paid sale as a stop at that point of its send leaves it: at 35 with
    // its key.
    std::unique_ptr<TVenda> Parada(TParada parada)
    {
        if (parada == TParada::SemResposta) return PendenteAutorizada();
        if (parada == TParada::Reemissao) return ReemissaoPendente(true);
        if (parada == TParada::AntesDoEnvio) SemNomeParaOsServicos({"NfeAutorizacao", "NfeConsultaProtocolo"});
        if (parada == TParada::ContingenciaSemResposta) Terminal(2, 9, caixaPDV->H4_NFCE_NNF);
        std::unique_ptr<TVenda> v = VendaPaga();
        std::unique_ptr<TSatProxy> proxy = Proxy();
        std::string xml;
        const std::string erro = Falha([&] { Emitir(*proxy, *v, xml); });
        TabelaOriginal();
        Bll().DesligarContingencia();
        EXPECT_EQ(erro.empty(), parada != TParada::AntesDoEnvio) << erro;
        // The row as the signed state left it; in contingency the reply never
        // reached the journal.
        TTestDatabases::Exec(*Local(),
                             "UPDATE VEND SET STCOD = 35, SITREG = 'P' WHERE NVENDA = " + IntToStr(v->NVENDA) + ";");
        if (parada == TParada::ContingenciaSemResposta)
            TTestDatabases::Exec(*Local(),
                                 "UPDATE SATLOG SET RESPOSTA = NULL WHERE NVENDA = " + IntToStr(v->NVENDA) + ";");
        return Lida(*v);
    }
    struct TRegistro {
        int nvenda;
        std::string texto;
        bool avisar;
    };
    std::vector<TRegistro> Acertar()
    {
        std::vector<TRegistro> r;
        Bll().AcertarPendentes([&](int n, const std::string& t, bool a) { r.push_back({n, t, a}); });
        return r;
    }
};

TEST_P(BLLNFCeAcerto, BringsTheSaleWhereItsSendWouldHaveLeftIt)
{
    REQUIRE_OFFICIAL_DATA();
    const TCasoAcerto& c = GetParam();
    std::unique_ptr<TVenda> v = Parada(c.parada);
    const std::string chave = v->CHAVE_ACESSO;
    ASSERT_EQ(chave.size(), 44u);
    ASSERT_EQ(Linhas("SELECT STCOD FROM VEND WHERE NVENDA = " + IntToStr(v->NVENDA)), "35;|");

    const std::vector<TRegistro> registros = Acertar();

    ASSERT_EQ(registros.size(), 1u);
    EXPECT_EQ(registros[0].nvenda, v->NVENDA);
    EXPECT_EQ(registros[0].avisar, c.avisar) << registros[0].texto;
    EXPECT_EQ(Estado(*v), c.estado) << registros[0].texto;
    EXPECT_EQ(Sucessos(*v), c.sucessos);
    std::unique_ptr<TVenda> lida = Lida(*v);
    EXPECT_EQ(lida->NRCUPFISCAL, v->NRCUPFISCAL) << "the number stays the sale's";
    if (c.parada == TParada::AntesDoEnvio) {
        EXPECT_EQ(lida->CHAVE_ACESSO, chave);
        EXPECT_NE(registros[0].texto.find("voltou ao pagamento"), std::string::npos) << registros[0].texto;
        EXPECT_NE(Envios(*v).find(IntToStr(v->NRCUPFISCAL) + ";ERRO;|"), std::string::npos) << Envios(*v);
    } else {
        // The stored note is the sale's: authorised, or as signed offline.
        const std::string xml = Xml(*v);
        EXPECT_NE(xml.find("Id=\"NFe" + chave + "\""), std::string::npos);
        EXPECT_EQ(xml.find("<nProt>") != std::string::npos, c.parada != TParada::ContingenciaSemResposta);
        std::string resposta;
        ASSERT_TRUE(TBLLSatLog(Local(), BackOffice()).ExisteVendaTransmitida(v->NVENDA, v->NCAIXA, resposta));
        EXPECT_NE(DecodeBase64(CampoRetornoSat(resposta, 7)).find(chave), std::string::npos)
            << "the newest reply is this note's";
    }
    if (c.parada == TParada::Reemissao) {
        EXPECT_EQ(Inutilizados(), IntToStr(v->NVENDA) + ";1;1;|");
    }

    // Settled once: the next start finds nothing to do.
    EXPECT_TRUE(Acertar().empty());
    EXPECT_EQ(Estado(*v), c.estado);
    EXPECT_EQ(Sucessos(*v), c.sucessos);
}

INSTANTIATE_TEST_SUITE_P(
    Casos, BLLNFCeAcerto,
    ::testing::Values(TCasoAcerto{"AuthorisedWithoutAnAnswer", TParada::SemResposta, "40;P;S;|", false, 1},
                      TCasoAcerto{"StoppedAfterTheReplyWasJournalled", TParada::DepoisDoDiario, "40;P;S;|", false, 1},
                      TCasoAcerto{"SignedInContingencyBeforeItsReply", TParada::ContingenciaSemResposta, "40;P;N;|",
                                  false, 1},
                      TCasoAcerto{"NeverReceivedGoesBackToThePayment", TParada::AntesDoEnvio, "20;P;N;|", true, 0},
                      // A re-issue was finished under its contingency note long ago: it is
                      // not left pending to be finished again.
                      TCasoAcerto{"AReissueAuthorisedKeepsItsFinishing", TParada::Reemissao, "40;V;S;|", false, 2}),
    [](const auto& i) { return std::string(i.param.nome); });

TEST_F(BLLNFCeAcerto, AnAuthorityOutOfReachLeavesEverySalePendingWithItsReasonAndIsAskedOnce)
{
    REQUIRE_OFFICIAL_DATA();
    std::unique_ptr<TVenda> a = PendenteAutorizada();
    DefinirTimeOut(Emissor(), 1000);
    std::unique_ptr<TVenda> b = PendenteAutorizada();
    sefaz->Sim().DefinirFalha(TFalhaSefaz::RecusarConexao);
    const std::vector<TRegistro> registros = Acertar();
    sefaz->Sim().DefinirFalha(TFalhaSefaz::Nenhuma);

    ASSERT_EQ(registros.size(), 2u);
    EXPECT_EQ(registros[0].nvenda, a->NVENDA);
    EXPECT_TRUE(registros[0].avisar);
    EXPECT_NE(registros[0].texto.find("aguarda a consulta da Sefaz"), std::string::npos) << registros[0].texto;
    EXPECT_NE(registros[0].texto.find("12029"), std::string::npos) << registros[0].texto;
    EXPECT_EQ(registros[1].nvenda, b->NVENDA);
    EXPECT_TRUE(registros[1].avisar);
    EXPECT_EQ(registros[1].texto, TBLLNFCe::TextoSefazAguardada());
    EXPECT_EQ(Estado(*a).substr(0, 3), "35;");
    EXPECT_EQ(Estado(*b).substr(0, 3), "35;");

    // The next start, the authority back: both settled.
    EXPECT_EQ(Acertar().size(), 2u);
    EXPECT_EQ(Estado(*a), "40;P;S;|");
    EXPECT_EQ(Estado(*b), "40;P;S;|");
}

// A terminal started while the authority holds every reply past the
// time-out, four steps owed that need it: two notes left signed (one of
// them found never received once the authority answers), the old number of
// a re-issue still to void, a cancellation asked whose reply never came.
// The start asks the authority once and waits that one time-out; every step
// stays owed with its reason, the cashier told once; the next start, the
// authority answering, runs each of them.
TEST_F(BLLNFCeAcerto, AnAuthorityHoldingItsRepliesCostsTheStartOneTimeOut)
{
    REQUIRE_OFFICIAL_DATA();
    std::unique_ptr<TVenda> a = Parada(TParada::AntesDoEnvio);
    std::unique_ptr<TVenda> b = Parada(TParada::AntesDoEnvio);
    auto emitida = [&] {
        std::unique_ptr<TVenda> v = VendaPaga();
        std::unique_ptr<TSatProxy> proxy = Proxy();
        std::string xml;
        EXPECT_EQ(Falha([&] { Emitir(*proxy, *v, xml); }), "");
        return Lida(*v);
    };
    std::unique_ptr<TVenda> c = emitida();
    std::unique_ptr<TVenda> d = emitida();
    TTestDatabases::Exec(*Local(),
                         "UPDATE VEND SET C2_NRCUPFISCAL_CONTINGENCIA = 90 WHERE NVENDA = " + IntToStr(c->NVENDA) +
                             ";DELETE FROM VEND_CONCLUSAO;"
                             "INSERT INTO VEND_CONCLUSAO (NVENDA, ETAPA, NCAIXA) VALUES (" +
                             IntToStr(c->NVENDA) + ", 'INUTILIZACAO', 3);");
    TBLLSatLog(Local(), BackOffice()).Requisita_CancelarUltimaVenda(900, *d, "", "CFe" + d->CHAVE_ACESSO, "");
    const std::string log = ProgramFolder() + ProgramName() + ".Log";
    WriteFileBytes(log, "");
    auto liquidar = [&] {
        TLiquidacaoVendas liquidacao(Local(), BackOffice(), TServicosConclusao{}, [this](TBLLVenda& bll, TSatProxy* p) {
            return std::make_unique<TEstradaFiscalNFCe>(bll, p, Bll());
        });
        const int antes = sefaz->Sim().Requisicoes();
        liquidacao.Executar();
        return std::make_pair(sefaz->Sim().Requisicoes() - antes, liquidacao.Avisos());
    };

    sefaz->Sim().DefinirFalha(TFalhaSefaz::SegurarResposta, 2500);
    const auto [pedidos, avisos] = liquidar();
    sefaz->Sim().DefinirFalha(TFalhaSefaz::Nenhuma);

    EXPECT_EQ(pedidos, 1) << "one request, one time-out";
    int esperam = 0, tempo = 0;
    for (const std::string& t : avisos) {
        esperam += t == TBLLNFCe::TextoSefazAguardada();
        tempo += t.find("aguarda a consulta da Sefaz") != std::string::npos && t.find("12002") != std::string::npos;
    }
    EXPECT_EQ(esperam, 1) << "told once";
    EXPECT_EQ(tempo, 1) << "the time-out told with its sale";
    // Each step stays owed, with its reason in the log.
    const std::string texto = ReadFileBytes(log);
    for (const TVenda* v : {b.get(), c.get(), d.get()})
        EXPECT_NE(texto.find("Liquidação da venda " + IntToStr(v->NVENDA) + ": " + TBLLNFCe::TextoSefazAguardada()),
                  std::string::npos)
            << v->NVENDA << "\n"
            << texto;
    EXPECT_EQ(Estado(*a).substr(0, 3), "35;");
    EXPECT_EQ(Estado(*b).substr(0, 3), "35;");
    EXPECT_EQ(Linhas("SELECT NVENDA, ETAPA FROM VEND_CONCLUSAO"), IntToStr(c->NVENDA) + ";INUTILIZACAO;|");
    EXPECT_TRUE(TBLLSatLog(Local(), BackOffice()).ExisteRequisicaoSemResposta(d->NVENDA, d->NCAIXA, true));

    // The next start, the authority answering: every step runs, once.
    const auto [depois, avisosDepois] = liquidar();
    EXPECT_EQ(depois, 4);
    for (const std::string& t : avisosDepois) EXPECT_EQ(t.find("A Sefaz não respondeu"), std::string::npos) << t;
    EXPECT_EQ(Estado(*a).substr(0, 3), "20;") << "never received: back to the payment under its number";
    EXPECT_EQ(Estado(*b).substr(0, 3), "20;");
    EXPECT_EQ(Linhas("SELECT COUNT(*) FROM VEND_CONCLUSAO"), "0;|");
    EXPECT_EQ(Inutilizados(), IntToStr(c->NVENDA) + ";1;90;|");
    EXPECT_FALSE(TBLLSatLog(Local(), BackOffice()).ExisteRequisicaoSemResposta(d->NVENDA, d->NCAIXA, true));
    EXPECT_EQ(Linhas("SELECT SITREG FROM VEND WHERE NVENDA = " + IntToStr(d->NVENDA)), "V;|")
        << "the authority holds no cancellation";
}

}  // namespace
