// This source is compiled on its own, not in a batch of its test program: its fixtures use types of its unnamed
// namespace that its tests, outside it, derive from. The authority stamps its receipt with its own UTC offset. Whatever
// that offset and the terminal's zone, each reader keeps the receipt as the terminal's clock shows that instant, and
// each writer of the protocol writes a time and an offset that denote the authority's instant; the protocol texts
// copied from a reply keep the authority's text.

#include "platform/uFiles.h"
#include "platform/uTimeZones.h"

#include "nfe/webservices/ZUZuDFeComum.Proc.h"
#include "nfe/webservices/ZUZuDFeComum.RetConsReciDFe.h"
#include "nfe/webservices/ZUZuNFe.h"
#include "nfe/webservices/ZUZuNFeInutilizacao.h"
#include "nfe/webservices/pcnRetConsSitNFe.h"
#include "nfe/xml/text/pcnSignatureGerador.h"

#include "tests/support/nfe/uNFeCorpus.h"
#include "tests/support/nfews/uSefazDeTeste.h"
#include "tests/support/uTestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>

namespace {

const char* const kNS = " xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"";

// Seconds since 1970 of "YYYY-MM-DDThh:mm:ss" followed by "Z" or "±hh:mm",
// read here on its own so that the code under test does not check itself.
long long Instante(const std::string& t)
{
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    EXPECT_EQ(std::sscanf(t.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d", &y, &mo, &d, &h, &mi, &s), 6) << t;
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    const long long parede = timegm(&tm);
    const std::string zona = t.size() > 19 ? t.substr(19) : std::string();
    if (zona == "Z") return parede;
    EXPECT_EQ(zona.size(), 6u) << t;
    if (zona.size() != 6) return 0;
    const int minutos = std::atoi(zona.substr(1, 2).c_str()) * 60 + std::atoi(zona.substr(4, 2).c_str());
    return parede - (zona[0] == '-' ? -minutos : minutos) * 60LL;
}

// How the terminal's clock shows an instant.
std::string NoRelogio(long long instante)
{
    const time_t t = time_t(instante);
    std::tm tm{};
    localtime_r(&t, &tm);
    char b[32];
    std::strftime(b, sizeof b, "%d/%m/%Y %H:%M:%S", &tm);
    return b;
}

std::string Relogio(TDateTime dt) { return FormatDateTime("dd/mm/yyyy hh:nn:ss", dt); }

std::string Entre(const std::string& s, const std::string& tag)
{
    const size_t a = s.find("<" + tag + ">");
    if (a == std::string::npos) return {};
    const size_t de = a + tag.size() + 2;
    return s.substr(de, s.find("</" + tag + ">", de) - de);
}

const std::string kChave = "35261211222333000181650010000000011000000010";

std::string ProtNFe(const std::string& recebimento)
{
    return "<protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><verAplic>SP_NFE_PL_009_V4</verAplic><chNFe>" + kChave +
           "</chNFe><dhRecbto>" + recebimento +
           "</dhRecbto><nProt>135260000000001</nProt><digVal>abc=</digVal><cStat>100</cStat>"
           "<xMotivo>Autorizado o uso da NF-e</xMotivo></infProt></protNFe>";
}

struct TTerminal {
    const char* nome;
    const char* zona;  // the system's zone
    TTimeZoneModoDeteccao modo;
    const char* offset;  // of a time written for a note of São Paulo in December
};

const TTerminal kTerminais[] = {
    {"São Paulo by state", "America/Sao_Paulo", tzPCN, "-03:00"},
    {"São Paulo by system", "America/Sao_Paulo", tzSistema, "-03:00"},
    {"UTC machine by system", "UTC", tzSistema, "+00:00"},
    {"Manaus terminal by state", "America/Manaus", tzPCN, "-03:00"},
    {"Manaus terminal by system", "America/Manaus", tzSistema, "-04:00"},
};

const char* const kRecebimentos[] = {
    "2026-12-17T15:00:00-03:00",
    "2026-12-17T15:00:00-02:00",
    "2026-12-17T15:00:00+00:00",
    "2026-12-17T23:40:00Z",
};

class RecebimentoComFuso : public ::testing::Test {
protected:
    TTimeZoneConf FAntes = TimeZoneConfAtual();
    void TearDown() override { TimeZoneConfAtual() = FAntes; }

    template <class F>
    void EmCadaCaso(F f)
    {
        for (const TTerminal& t : kTerminais) {
            TFusoDoSistema fuso(t.zona);
            TimeZoneConfAtual().ModoDeteccao = t.modo;
            for (const char* r : kRecebimentos) {
                SCOPED_TRACE(std::string(t.nome) + ", reply " + r);
                f(t, std::string(r));
            }
        }
    }
};

}  // namespace

TEST_F(RecebimentoComFuso, EachReplyReaderKeepsTheInstantOnTheTerminalsClock)
{
    EmCadaCaso([](const TTerminal&, const std::string& r) {
        const std::string esperado = NoRelogio(Instante(r));

        // The synchronous authorisation and the consultation.
        TRetConsSitNFe sit("4.00");
        sit.XmlRetorno = "<retConsSitNFe" + std::string(kNS) +
                         "><tpAmb>2</tpAmb><verAplic>SP_NFE_PL_009_V4</verAplic>"
                         "<cStat>104</cStat><xMotivo>Lote processado</xMotivo><cUF>35</cUF><dhRecbto>" +
                         r + "</dhRecbto><chNFe>" + kChave + "</chNFe>" + ProtNFe(r) + "</retConsSitNFe>";
        ASSERT_TRUE(sit.LerXml());
        EXPECT_EQ(Relogio(sit.dhRecbto), esperado);
        EXPECT_EQ(Relogio(sit.protNFe.dhRecbto), esperado);
        EXPECT_EQ(Entre(sit.XMLprotNFe, "dhRecbto"), r);

        // The batch receipt and the batch result.
        TretEnvDFe env;
        env.XmlRetorno = "<retEnviNFe" + std::string(kNS) +
                         "><tpAmb>2</tpAmb><verAplic>SP</verAplic><cStat>103</cStat>"
                         "<xMotivo>Lote recebido</xMotivo><cUF>35</cUF><dhRecbto>" +
                         r + "</dhRecbto><infRec><nRec>351000000012345</nRec><tMed>1</tMed></infRec></retEnviNFe>";
        ASSERT_TRUE(env.LerXml());
        EXPECT_EQ(Relogio(env.dhRecbto), esperado);
        TRetConsReciDFe reci("NFe");
        reci.XmlRetorno = "<retConsReciNFe" + std::string(kNS) +
                          "><tpAmb>2</tpAmb><verAplic>SP</verAplic><nRec>"
                          "351000000012345</nRec><cStat>104</cStat><xMotivo>Lote processado</xMotivo><cUF>35</cUF>"
                          "<dhRecbto>" +
                          r + "</dhRecbto>" + ProtNFe(r) + "</retConsReciNFe>";
        ASSERT_TRUE(reci.LerXML());
        ASSERT_EQ(reci.ProtDFe.Count(), 1);
        EXPECT_EQ(Relogio(reci.ProtDFe[0]->dhRecbto), esperado);
        EXPECT_EQ(Entre(reci.ProtDFe[0]->XMLprotDFe, "dhRecbto"), r);

        // The voiding.
        TRetInutNFe inu;
        inu.XmlRetorno = "<retInutNFe" + std::string(kNS) +
                         "><infInut><tpAmb>2</tpAmb><verAplic>SP</verAplic>"
                         "<cStat>102</cStat><xMotivo>Inutilizacao homologada</xMotivo><cUF>35</cUF><dhRecbto>" +
                         r + "</dhRecbto><nProt>135260000000002</nProt></infInut></retInutNFe>";
        ASSERT_TRUE(inu.LerXml());
        EXPECT_EQ(Relogio(inu.dhRecbto), esperado);
    });
}

TEST_F(RecebimentoComFuso, EachProtocolWriterWritesTheAuthoritysInstant)
{
    TTempFolder pasta;
    const std::string nota =
        "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe Id=\"NFe" + kChave + "\" versao=\"4.00\"/></NFe>";
    WriteFileBytes(pasta.File("nota.xml"), nota);
    EmCadaCaso([&](const TTerminal& t, const std::string& r) {
        const long long instante = Instante(r);
        TRetConsSitNFe sit("4.00");
        sit.XmlRetorno = "<retConsSitNFe" + std::string(kNS) +
                         "><tpAmb>2</tpAmb><verAplic>SP_NFE_PL_009_V4"
                         "</verAplic><cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo><cUF>35</cUF>"
                         "<chNFe>" +
                         kChave + "</chNFe>" + ProtNFe(r) + "</retConsSitNFe>";
        ASSERT_TRUE(sit.LerXml());
        const TDateTime recebido = sit.protNFe.dhRecbto;
        auto conferir = [&](const char* via, const std::string& escrito) {
            SCOPED_TRACE(via);
            EXPECT_EQ(Instante(escrito), instante) << escrito;
            EXPECT_EQ(escrito.substr(19), t.offset) << escrito;
        };

        // The joiner from its fields, and from the consultation reply on
        // disk, whose slice it copies.
        TProcDFe campos("4.00", "NFe", "nfeProc", "xmlns=\"http://www.portalfiscal.inf.br/nfe\"");
        campos.PathDFe = pasta.File("nota.xml");
        campos.chDFe = kChave;
        campos.nProt = "135260000000001";
        campos.verAplic = "SP_NFE_PL_009_V4";
        campos.dhRecbto = recebido;
        conferir("joiner from its fields", Entre(campos.GerarXML(), "dhRecbto"));
        WriteFileBytes(pasta.File("sit.xml"), sit.XmlRetorno);
        TProcDFe copia("4.00", "NFe", "nfeProc", "xmlns=\"http://www.portalfiscal.inf.br/nfe\"");
        copia.PathDFe = pasta.File("nota.xml");
        copia.PathRetConsSitDFe = pasta.File("sit.xml");
        EXPECT_EQ(Entre(copia.GerarXML(), "dhRecbto"), r);

        // The protocol record's own document, from its properties.
        TProcNFe p;
        p.Versao = "4.00";
        p.PathNFe = pasta.File("nota.xml");
        p.nProt = "135260000000001";
        p.verAplic = "SP_NFE_PL_009_V4";
        p.dhRecbto = recebido;
        TGerador g;
        ASSERT_TRUE(GerarXML(p, g));
        conferir("protocol record from its properties", Entre(g.ArquivoFormatoXML, "dhRecbto"));
        // An "SV" application takes the state of the key: São Paulo too.
        p.XML_NFe.clear();
        p.XML_prot.clear();
        p.verAplic = "SVRS202612";
        TGerador sv;
        ASSERT_TRUE(GerarXML(p, sv));
        conferir("protocol record of an SV application", Entre(sv.ArquivoFormatoXML, "dhRecbto"));
    });
}

// An authorised note read back from its document and written again: the
// protocol it writes stands for the instant the authority stamped.
TEST_F(RecebimentoComFuso, AnAuthorisedNoteWrittenAgainKeepsTheInstant)
{
    TZUZuNFe nfe;
    TConfiguracoesNFe& c = nfe.Configuracoes();
    c.Geral().SetModeloDF(moNFCe);
    c.Geral().SetVersaoDF(ve400);
    c.WebServices().SetUF("SP");
    c.WebServices().SetAmbiente(taHomologacao);
    c.Arquivos().Salvar = false;
    NotaFiscal& n = nfe.NotasFiscais().Add();
    PreencherNFCe(n.NFe(), CenarioCorpus("nfce-homologacao-ibscbs"));
    n.NFe().Ide.cNF = 10000001;
    n.NFe().procNFe.nProt = "135260000000001";
    n.NFe().procNFe.cStat = 100;
    n.NFe().procNFe.verAplic = "SP_NFE_PL_009_V4";
    n.NFe().procNFe.dhRecbto = EncodeDateTime(2026, 12, 17, 12, 0, 0, 0);
    std::string modelo;
    {
        TTerminalSaoPaulo sp;
        modelo = n.GerarXML();
    }
    const std::string antes = "<dhRecbto>" + Entre(modelo, "dhRecbto") + "</dhRecbto>";
    ASSERT_NE(modelo.find(antes), std::string::npos);
    const TDateTime emissao = n.NFe().Ide.dEmi;

    EmCadaCaso([&](const TTerminal& t, const std::string& r) {
        std::string arquivado = modelo;
        arquivado.replace(arquivado.find(antes), antes.size(), "<dhRecbto>" + r + "</dhRecbto>");
        TZUZuNFe leitor;
        leitor.Configuracoes().Arquivos().Salvar = false;
        leitor.Configuracoes().WebServices().TimeZoneConf.ModoDeteccao = t.modo;
        ASSERT_TRUE(leitor.NotasFiscais().LoadFromString(arquivado, false));
        NotaFiscal& lida = leitor.NotasFiscais()[0];
        EXPECT_EQ(Relogio(lida.NFe().procNFe.dhRecbto), NoRelogio(Instante(r)));
        // The issuer's own times stay as the issuer wrote them.
        EXPECT_EQ(Relogio(lida.NFe().Ide.dEmi), Relogio(emissao));
        const std::string escrito = Entre(lida.GerarXML(), "dhRecbto");
        EXPECT_EQ(Instante(escrito), Instante(r)) << escrito;
        EXPECT_EQ(escrito.substr(19), t.offset) << escrito;
    });
}

// The simulator answering with another offset than the terminal's: the
// authorised document keeps the authority's protocol text, the note's
// receipt is that instant on the terminal's clock, and the note written
// again says the same instant.
TEST_F(RecebimentoComFuso, AnAuthorisationAnsweredInAnotherZone)
{
    REQUIRE_OFFICIAL_DATA();
    const struct {
        const char* zona;
        TTimeZoneModoDeteccao modo;
        int fusoSefaz;
        const char* sufixo;  // the reply's
        const char* offset;  // of the note written again
    } casos[] = {
        {"America/Sao_Paulo", tzPCN, -120, "-02:00", "-03:00"},
        {"UTC", tzSistema, -180, "-03:00", "+00:00"},
        {"America/Manaus", tzSistema, 0, "+00:00", "-04:00"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.zona) + " " + c.sufixo);
        TFusoDoSistema fuso(c.zona);
        TSefazDeTeste sefaz;
        sefaz.Sim().DefinirFuso(c.fusoSefaz);
        TZUZuNFe nfe;
        sefaz.Configurar(nfe, 5000);
        TConfiguracoesNFe& conf = nfe.Configuracoes();
        conf.Geral().SetModeloDF(moNFCe);
        conf.Geral().SetVersaoDF(ve400);
        conf.Geral().SetIdCSC("1");
        conf.Geral().SetCSC("0123456789ABCDEF0123456789ABCDEF");
        conf.WebServices().SetUF("SP");
        conf.WebServices().SetAmbiente(taHomologacao);
        conf.WebServices().TimeZoneConf.ModoDeteccao = c.modo;
        conf.Arquivos().SetPathSchemas(SharedDir() + "/schemas/nfe/PL_010_V1.30");
        conf.Arquivos().Salvar = false;
        NotaFiscal& n = nfe.NotasFiscais().Add();
        PreencherNFCe(n.NFe(), CenarioCorpus("nfce-homologacao-ibscbs"));
        n.NFe().Ide.cNF = 10000001;
        // Signed, then changed: what goes is the note as it now stands.
        n.Assinar();
        n.NFe().InfAdic.infCpl = "TEXTO MUDADO DEPOIS DE ASSINADO";
        ASSERT_TRUE(nfe.Enviar(1, false, true));
        ASSERT_EQ(n.NFe().procNFe.cStat, 100);
        EXPECT_NE(sefaz.Sim().UltimoCorpo().find("<infCpl>TEXTO MUDADO DEPOIS DE ASSINADO</infCpl>"),
                  std::string::npos);

        const std::string daSefaz = Entre(n.XMLOriginal(), "dhRecbto");
        ASSERT_EQ(daSefaz.size(), 25u) << daSefaz;
        EXPECT_EQ(daSefaz.substr(19), c.sufixo);
        const long long instante = Instante(daSefaz);
        EXPECT_LE(std::llabs(instante - (long long)std::time(nullptr)), 120);
        EXPECT_EQ(Relogio(n.NFe().procNFe.dhRecbto), NoRelogio(instante));
        EXPECT_EQ(Relogio(nfe.WebServices().Enviar().dhRecbto), NoRelogio(instante));

        const std::string escrito = Entre(n.GerarXML(), "dhRecbto");
        EXPECT_EQ(Instante(escrito), instante) << escrito;
        EXPECT_EQ(escrito.substr(19), c.offset) << escrito;
    }
}
