// Notes authorised by the tax-authority simulator over HTTPS, then
// cancelled with the protocol the authority holds (fetched by consultation
// when the loaded note has none), and the documents each party then
// downloads from the national distribution.

#include "platform/uBase64Codec.h"
#include "platform/uFiles.h"
#include "platform/uSysUtils.h"

#include "nfe/webservices/ZUZuNFe.h"

#include "tests/support/nfe/uNFeCorpus.h"
#include "tests/support/nfews/uSefazDeTeste.h"
#include "tests/support/uTestSupport.h"

#include <gtest/gtest.h>

namespace {

const std::string kFilial = "11222333000262";  // a branch of the issuer, the recipient of note 1

class SimuladorEventosDistribuicao : public ::testing::Test {
protected:
    void SetUp() override
    {
        Configurar(nfe, moNFCe);
        Configurar(distribuicao, moNFe);
        distribuicao.Configuracoes().Arquivos().Salvar = true;
        distribuicao.Configuracoes().Arquivos().SalvarEvento = true;
        distribuicao.Configuracoes().Arquivos().SetPathSalvar(pasta.File("baixados"));
    }

    void Configurar(TZUZuNFe& c, TpcnModeloDF modelo) { sefaz.ConfigurarNFe(c, modelo, 5000, pasta.File("docs")); }

    // Authorises a note and leaves it loaded; answers its key.
    std::string Autorizar(int nNF, const std::string& dest = {})
    {
        nfe.NotasFiscais().Clear();
        NotaFiscal& n = nfe.NotasFiscais().Add();
        PreencherNFCe(n.NFe(), CenarioCorpus("nfce-homologacao-ibscbs"));
        n.NFe().Ide.nNF = nNF;
        n.NFe().Ide.cNF = 10000000 + nNF;
        if (!dest.empty()) n.NFe().Dest.CNPJCPF = dest;
        EXPECT_TRUE(nfe.Enviar(nNF, false, true));
        return n.NFe().infNFe.ID.substr(3);
    }

    TInfEventoCollectionItem& Cancelamento(const std::string& chave)
    {
        nfe.EventoNFe().Evento.Clear();
        TInfEventoCollectionItem& item = *nfe.EventoNFe().Evento.New();
        item.InfEvento.chNFe = chave;
        item.InfEvento.dhEvento = Now();
        item.InfEvento.tpEvento = teCancelamento;
        item.InfEvento.detEvento.xJust = "Venda cancelada pelo cliente";
        return item;
    }

    TTerminalSaoPaulo sp;
    TTempFolder pasta;
    TSefazDeTeste sefaz;
    TZUZuNFe nfe;
    TZUZuNFe distribuicao;
};

TEST_F(SimuladorEventosDistribuicao, ACancellationTakesTheProtocolTheAuthorityHolds)
{
    REQUIRE_OFFICIAL_DATA();
    // A note loaded without its protocol: the event asks the authority for it.
    const std::string chave = Autorizar(1);
    nfe.NotasFiscais()[0].NFe().procNFe.nProt.clear();
    TInfEventoCollectionItem& c = Cancelamento(chave);
    const int antes = sefaz.Sim().Requisicoes();
    ASSERT_TRUE(nfe.EnviarEvento(1));
    EXPECT_EQ(sefaz.Sim().Requisicoes() - antes, 2);  // consultation, then the event
    EXPECT_EQ(c.InfEvento.detEvento.nProt, sefaz.Sim().ProtocoloDe(chave));
    EXPECT_EQ(c.RetInfEvento.cStat, 135) << c.RetInfEvento.xMotivo;
    EXPECT_TRUE(ErrosXsd(c.RetInfEvento.XML, ArquivoXsdNFe("procEventoCancNFe_v1.00.xsd")).empty());
    // The consultation gave the loaded note its protocol back.
    EXPECT_EQ(nfe.NotasFiscais()[0].NFe().procNFe.nProt, sefaz.Sim().ProtocoloDe(chave));
    EXPECT_TRUE(ErrosXsd(nfe.NotasFiscais()[0].XMLOriginal(), ArquivoXsdNFe("procNFe_v4.00.xsd")).empty());

    // The component's own cancellation consults every loaded note first.
    const std::string outra = Autorizar(2);
    ASSERT_TRUE(nfe.Cancelamento("Venda cancelada pelo cliente", 3));
    const TInfEventoCollectionItem& e = *nfe.EventoNFe().Evento[0];
    EXPECT_EQ(e.InfEvento.chNFe, outra);
    EXPECT_EQ(e.InfEvento.cOrgao, 35);
    EXPECT_EQ(e.InfEvento.CNPJ, "11222333000181");
    EXPECT_EQ(e.InfEvento.detEvento.nProt, sefaz.Sim().ProtocoloDe(outra));
    EXPECT_EQ(e.RetInfEvento.cStat, 135) << e.RetInfEvento.xMotivo;
    EXPECT_EQ(nfe.WebServices().Consulta().cStat, 100);

    // Again: the consultation now answers the cancelled note (101) and the
    // authority refuses the repeated event inside a processed batch.
    ASSERT_TRUE(nfe.Cancelamento("Venda cancelada pelo cliente", 4));
    EXPECT_EQ(nfe.WebServices().Consulta().cStat, 101);
    EXPECT_EQ(nfe.EventoNFe().Evento[0]->RetInfEvento.cStat, 573);

    // An event for a key that is not among the loaded notes goes nowhere.
    const int enviados = sefaz.Sim().Requisicoes();
    EXPECT_EQ(OutcomeOf([&] {
                  Cancelamento(chave);
                  nfe.EnviarEvento(5);
              }),
              "Não existe NFe com a chave [" + chave + "] carregada");
    EXPECT_EQ(sefaz.Sim().Requisicoes(), enviados);

    // A key the authority does not know stops at the consultation.
    nfe.NotasFiscais()[0].NFe().procNFe.nProt.clear();
    Cancelamento(chave).InfEvento.chNFe.clear();
    nfe.NotasFiscais()[0].NFe().infNFe.ID = "NFe35251211222333000181650010000009991000009991";
    EXPECT_EQ(OutcomeOf([&] { nfe.EnviarEvento(5); }), "Rejeição: NF-e não consta na base de dados da SEFAZ");

    nfe.NotasFiscais().Clear();
    EXPECT_EQ(OutcomeOf([&] { nfe.Cancelamento("Venda cancelada pelo cliente"); }),
              "ERRO: Nenhuma Nota Fiscal Eletrônica Informada!");
}

TEST_F(SimuladorEventosDistribuicao, EachPartyDownloadsItsDocuments)
{
    REQUIRE_OFFICIAL_DATA();
    const std::string nota1 = Autorizar(1, kFilial);
    const std::string nota2 = Autorizar(2);
    // With no note loaded the event goes out as filled.
    nfe.NotasFiscais().Clear();
    TInfEventoCollectionItem& c = Cancelamento(nota1);
    c.InfEvento.CNPJ = "11222333000181";
    c.InfEvento.detEvento.nProt = sefaz.Sim().ProtocoloDe(nota1);
    ASSERT_TRUE(nfe.EnviarEvento(1));
    ASSERT_EQ(c.RetInfEvento.cStat, 135);

    // The issuer: both notes, then the cancellation, in that order.
    TDistribuicaoDFe& s = distribuicao.WebServices().DistribuicaoDFe();
    ASSERT_TRUE(distribuicao.DistribuicaoDFePorUltNSU(35, "11.222.333/0001-81", "0"));
    TRetDistDFeInt& r = s.retDistDFeInt();
    EXPECT_EQ(r.cStat, 138);
    EXPECT_EQ(r.ultNSU, "000000000000003");
    EXPECT_EQ(r.maxNSU, "000000000000003");
    EXPECT_TRUE(ErrosXsd(r.XmlRetorno, ArquivoXsdNFe("retDistDFeInt_v1.01.xsd")).empty()) << r.XmlRetorno;
    ASSERT_EQ(r.docZip.Count(), 3);
    const struct {
        TSchemaDFe schema;
        std::string nome, xsd;
    } emitente[] = {
        {schprocNFe, nota1 + "-nfe.xml", "procNFe_v4.00.xsd"},
        {schprocNFe, nota2 + "-nfe.xml", "procNFe_v4.00.xsd"},
        {schprocEventoNFe, "110111" + nota1 + "01-procEventoNFe.xml", "procEventoNFe_v1.00.xsd"},
    };
    ASSERT_EQ(s.ListaArqs.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const TdocZipCollectionItem& d = *r.docZip[i];
        SCOPED_TRACE(emitente[i].nome);
        EXPECT_EQ(d.NSU, "00000000000000" + std::to_string(i + 1));
        EXPECT_EQ(d.schema, emitente[i].schema);
        EXPECT_EQ(DecodeBase64(d.InfZip).substr(0, 2), "\x1f\x8b");  // gzipped
        EXPECT_TRUE(ErrosXsd(d.XML, ArquivoXsdNFe(emitente[i].xsd)).empty()) << d.XML;
        EXPECT_EQ(ExtractFileName(d.NomeArq), emitente[i].nome);
        EXPECT_EQ(s.ListaArqs[size_t(i)], d.NomeArq);
        EXPECT_EQ(ReadFileBytes(d.NomeArq), d.XML);
    }
    EXPECT_EQ(r.docZip[0]->resDFe.nProt, sefaz.Sim().ProtocoloDe(nota1));
    EXPECT_EQ(r.docZip[2]->procEvento.RetinfEvento.cStat, 135);
    EXPECT_EQ(r.docZip[2]->procEvento.detEvento.xJust, "Venda cancelada pelo cliente");

    // Nothing after the last one; one by its number; none past the highest.
    ASSERT_TRUE(distribuicao.DistribuicaoDFePorUltNSU(35, "11222333000181", "3"));
    EXPECT_EQ(s.retDistDFeInt().cStat, 137);
    EXPECT_EQ(s.retDistDFeInt().docZip.Count(), 0);
    EXPECT_TRUE(s.ListaArqs.empty());
    ASSERT_TRUE(distribuicao.DistribuicaoDFePorNSU(35, "11222333000181", "2"));
    ASSERT_EQ(s.retDistDFeInt().docZip.Count(), 1);
    EXPECT_EQ(s.retDistDFeInt().docZip[0]->resDFe.chDFe, nota2);
    EXPECT_EQ(OutcomeOf([&] { distribuicao.DistribuicaoDFePorNSU(35, "11222333000181", "9"); }),
              "Rejeição: Número do NSU informado superior ao maior NSU da base de dados da SEFAZ");

    // The recipient branch: the summary of its note and the cancellation.
    ASSERT_TRUE(distribuicao.DistribuicaoDFePorUltNSU(35, kFilial, "0"));
    TRetDistDFeInt& f = s.retDistDFeInt();
    ASSERT_EQ(f.docZip.Count(), 2);
    EXPECT_EQ(f.docZip[0]->schema, schresNFe);
    EXPECT_EQ(f.docZip[0]->resDFe.chDFe, nota1);
    EXPECT_EQ(f.docZip[0]->resDFe.CNPJCPF, "11222333000181");
    EXPECT_EQ(f.docZip[0]->resDFe.cSitDFe, snAutorizado);
    EXPECT_TRUE(ErrosXsd(f.docZip[0]->XML, ArquivoXsdNFe("resNFe_v1.01.xsd")).empty()) << f.docZip[0]->XML;
    EXPECT_EQ(ExtractFileName(f.docZip[0]->NomeArq), nota1 + "-resNFe.xml");
    EXPECT_EQ(f.docZip[1]->schema, schprocEventoNFe);

    // A company of another certificate, and a key the authority does not know.
    EXPECT_EQ(OutcomeOf([&] { distribuicao.DistribuicaoDFePorUltNSU(35, "99888777000100", "0"); }),
              "Rejeição: CNPJ-Base consultado difere do CNPJ-Base do Certificado Digital");
    EXPECT_EQ(OutcomeOf([&] {
                  distribuicao.DistribuicaoDFePorChaveNFe(35, "11222333000181",
                                                          "35251211222333000181550010000001231000001236");
              }),
              "Rejeição: NF-e não consta na base de dados da SEFAZ");

    // What each party may download lasts across a restart of the authority.
    const std::string dados = sefaz.PastaDados();
    sefaz.Sim().Parar();
    TSefazDeTeste outra(dados);
    outra.Configurar(distribuicao, 5000);
    ASSERT_TRUE(distribuicao.DistribuicaoDFePorUltNSU(35, "11222333000181", "1"));
    EXPECT_EQ(s.retDistDFeInt().docZip.Count(), 2);
}

}  // namespace
