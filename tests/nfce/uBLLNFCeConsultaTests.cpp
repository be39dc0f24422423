// The consultation of a pending NFC-e on embedded databases, with the real
// fiscal proxy, the NFC-e issuer and the tax-authority simulator: a note the
// authority took while the terminal saw no answer is recorded once for the
// sale recovery; a note the authority does not hold, a bad key and a
// consultation without answer change nothing.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "uBLLNFCe.h"
#include "uTestSupport.h"
#include "uBLLSatLog.h"
#include "uBLLVendaArquivo.h"
#include "uCFe.h"
#include "uEncoding.h"
#include "uFiles.h"
#include "uPKITeste.h"
#include "uProcess.h"
#include "uNFCeSefaz.h"
#include "uNFCeTerminal.h"
#include "uSatNFCe.h"
#include "uSatProxy.h"
#include "uSefazDeTeste.h"
#include "db/uSqlConnection.h"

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
        if (autorizada)
            sefaz->Sim().DefinirFalha(TFalhaSefaz::SegurarResposta, 2500);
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
    int Arquivos(const TVenda& v) { return Conta("SELECT COUNT(*) FROM VEND_ARQUIVOS WHERE NVENDA = " + IntToStr(v.NVENDA)); }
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

    EXPECT_EQ(Estado(*v), "40;P;S;|");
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

enum class TOrdem { AchadaAntesDoEnvioDaCopia, AchadaDepoisDoEnvioDaCopia, RecusadaERepetida };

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
        const TProcessResult r = RunProcess(
            {"xmlsec1", "--verify", "--id-attr:Id", "infEvento", "--trusted-pem", ca, arquivo}, "",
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
    } else {
        // The copy reads as sent but the authority never saw it: the
        // substitution is refused, logged, and retried after the real send.
        Marcar(*primeira, *copia);
        TTestDatabases::Exec(*Local(), "UPDATE VEND SET C2_NFCE_TRANSMITIDO = 'S' WHERE NVENDA = " +
                                           IntToStr(copia->NVENDA) + ";");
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
    EXPECT_EQ(Linhas("SELECT STCOD, SITREG FROM VEND WHERE NVENDA = " + IntToStr(copia->NVENDA)), estadoCopia + "|");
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
                      TCasoPrimeira{"RefusedThenRetried", TOrdem::RecusadaERepetida}),
    [](const auto& i) { return std::string(i.param.nome); });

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
    const char* chave;       // "" = the pending sale's own key
    bool semResposta;        // the authority refuses the connection
    const char* mensagem;    // "" = the consultation answers
    int cStat;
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
    if (c.semResposta) sefaz->Sim().DefinirFalha(TFalhaSefaz::RecusarConexao);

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
        TCasoNadaMuda{"BadKey", "3526", false, "Chave \"NFe3526\" inválida.", 0},
        TCasoNadaMuda{"NoKey", " ", false, "Chave \"NFe \" inválida.", 0},
        TCasoNadaMuda{"OnlyTheServicesName", "NFe", false, "Chave \"NFe\" inválida.", 0},
        // A well-formed key of a note the authority never received.
        TCasoNadaMuda{"NotAtTheAuthority", "35261261099008000141650010000009991000000015", false, "", 217},
        TCasoNadaMuda{"NoAnswer", "", true, "12029", 0}),
    [](const auto& i) { return std::string(i.param.nome); });

}  // namespace
