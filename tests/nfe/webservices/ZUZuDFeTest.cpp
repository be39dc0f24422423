// The DF-e base component: service lookup in the built-in and replacement
// endpoint tables, schema files, file writing and errors; the table tool
// against the shared public tables; the DF-e and NF-e settings.

#include "platform/uFiles.h"
#include "platform/uSysUtils.h"

#include "nfe/webservices/ZUZuDFe.h"
#include "nfe/webservices/ZUZuNFeConfiguracoes.h"

#include "tools/tabelaservicos/uTabelaServicos.h"

#include "tests/support/nfe/uPKITeste.h"
#include "tests/support/uTabelasPublicas.h"
#include "tests/support/uTestSupport.h"

#include <gtest/gtest.h>

namespace {

// An NF-e-like component: NF-e settings, and schema names for the services
// the way the NF-e component names them.
class TDFeNFe : public TZUZuDFe {
public:
    // The set-up runs in this body because a virtual call made while the base is being constructed
    // would not reach the overrides of this class, CreateConfiguracoes among them.
    TDFeNFe() : TZUZuDFe(false) { Inicializar(); }
    // The cast is unchecked. It holds because CreateConfiguracoes below makes a TConfiguracoesNFe,
    // so the two must change together.
    TConfiguracoesNFe& Conf() { return static_cast<TConfiguracoesNFe&>(Configuracoes()); }
    std::string Schema;  // what NomeServicoToNomeSchema answers
    // The service name is ignored, so one value of Schema serves whichever service is looked up. A
    // test that sets it has to clear it before lookups that should run without a schema.
    std::string NomeServicoToNomeSchema(const std::string&) override { return Schema; }
    std::string GetNomeModeloDFe() override { return "NFCe"; }

protected:
    std::unique_ptr<TConfiguracoes> CreateConfiguracoes() override { return std::make_unique<TConfiguracoesNFe>(this); }
};

// Gives each test its own temporary folder and a component whose replacement table, schemas and
// saved files all lie inside it.
class DFeComponente : public ::testing::Test {
protected:
    DFeComponente()
    {
        // No replacement file beside the program unless a test writes one.
        dfe.Conf().Arquivos().SetIniServicos(pasta.File("ZUZuNFeServicos.ini"));
        // Path() ends in a delimiter, so the names are appended directly. The schema folder is
        // only named here; tests that need it create it themselves.
        dfe.Conf().Arquivos().SetPathSchemas(pasta.Path() + "Schemas");
        dfe.Conf().Arquivos().SetPathSalvar(pasta.Path() + "Docs");
    }
    // Writes to the path the constructor set for the replacement table. Its callers do so before
    // their first lookup, so that the component reads this text and not the built-in table.
    void Substituir(const std::string& texto) { WriteFileBytes(pasta.File("ZUZuNFeServicos.ini"), texto); }
    // Declared before dfe and so destroyed after it: the folder outlives the component whose paths
    // point into it.
    TTempFolder pasta;
    TDFeNFe dfe;
};

TEST_F(DFeComponente, BuiltInTableAnswersAddressesAndRedirections)
{
    // Loads the table explicitly, because the sections are counted before any lookup has been
    // made. The count covers the whole built-in table, so adding or dropping a section changes it.
    dfe.LerParamsIni();
    EXPECT_EQ(dfe.IniParams().ReadSections().size(), 127u);
    struct Caso {
        const char* modelo;
        const char* uf;
        TZUZuTipoAmbiente amb;
        const char* servico;
        double versao;
        const char* contem;  // a piece of the address expected
        // What the lookup leaves in its version argument, which is both input and output. For SP,
        // RecepcaoEvento asked at 4.00 comes back as 1.00, the version of the address found.
        double versaoFinal;
    } casos[] = {
        {"NFCe", "AC", taProducao, "NfeAutorizacao", 4.00, "svrs.rs.gov.br", 4.00},
        {"NFCe", "AC", taProducao, "URL-QRCode", 2.00, "sefaznet.ac.gov.br", 2.00},
        {"NFCe", "SP", taHomologacao, "NfeInutilizacao", 4.00, "homologacao.nfce.fazenda.sp.gov.br", 4.00},
        {"NFCe", "SP", taHomologacao, "RecepcaoEvento", 4.00, "fazenda.sp.gov.br", 1.00},
        {"NFCe", "MG", taHomologacao, "URL-QRCode", 2.00, "portalsped.fazenda.mg.gov.br", 2.00},
        {"NFCe", "BA", taProducao, "NfeConsultaProtocolo", 4.00, "svrs.rs.gov.br", 4.00},
        {"NFe", "MA", taProducao, "NfeConsultaCadastro", 4.00, "sefaz.ma.gov.br", 4.00},
        {"NFe", "MA", taProducao, "NfeAutorizacao", 4.00, "sefazvirtual.fazenda.gov.br", 4.00},
        {"NFe", "AN", taHomologacao, "NFeDistribuicaoDFe", 1.01, "hom1.nfe.fazenda.gov.br", 1.01},
        {"NFe", "SP", taProducao, "NfeRecepcao", 2.00, "nferecepcao2", 2.00},
    };
    // AC and MA come twice because one state may be served from several hosts: AC authorises at
    // svrs.rs.gov.br but has its QR code address at sefaznet.ac.gov.br.
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.modelo) + " " + c.uf + " " + c.servico);
        // A copy, since the lookup overwrites it with the version it settled on.
        double v = c.versao;
        const std::string url = dfe.LerServicoDeParams(c.modelo, c.uf, c.amb, c.servico, v);
        // Only the address is lowered, so the expected pieces in the table above must be written
        // in lower case.
        EXPECT_NE(LowerCase(url).find(c.contem), std::string::npos) << url;
        EXPECT_DOUBLE_EQ(v, c.versaoFinal);
    }
    std::string servico, soap;
    double v = 4.00;
    // This overload also fills the last two arguments. The SOAP action is expected in soap, while
    // servico stays empty.
    dfe.LerServicoDeParams("NFe", "BA", taProducao, "NFeAutorizacao", v, servico, soap);
    EXPECT_EQ(soap, "http://www.portalfiscal.inf.br/nfe/wsdl/NFeAutorizacao4/nfeAutorizacaoLote");
    EXPECT_EQ(servico, "");
}

TEST_F(DFeComponente, LookupEdgeCasesOnAReplacementTable)
{
    // Each section sets up one case: XX has a key with a version beside a bare one, YY has a bare
    // key and an older version, AA and BB redirect to each other, and CC exists but lacks the
    // service asked for.
    Substituir("[NFCe_XX_H]\r\nURL-QRCode=bare\r\nURL-QRCode_1.00=um\r\n\r\n"
               "[NFCe_YY_H]\r\nURL-QRCode=so-bare\r\nNfeAutorizacao_3.10=tres-dez\r\n\r\n"
               "[NFCe_AA_H]\r\nUsar=NFCe_BB_H\r\n[NFCe_BB_H]\r\nUsar=NFCe_AA_H\r\n"
               "[NFCe_CC_H]\r\nRecepcaoEvento_1.00=evento\r\n");
    double v = 2.00;
    // Asked at 2.00, the key for 1.00 is the highest not above it. It wins over the bare key, and
    // v drops to 1.00.
    EXPECT_EQ(dfe.LerServicoDeParams("NFCe", "XX", taHomologacao, "URL-QRCode", v), "um");
    EXPECT_DOUBLE_EQ(v, 1.00);
    // Set again before each lookup, because the one before may have lowered it.
    v = 2.00;
    // A bare key names no version, so the one asked for is left as it was.
    EXPECT_EQ(dfe.LerServicoDeParams("NFCe", "YY", taHomologacao, "URL-QRCode", v), "so-bare");
    EXPECT_DOUBLE_EQ(v, 2.00);
    v = 4.00;
    EXPECT_EQ(dfe.LerServicoDeParams("NFCe", "YY", taHomologacao, "NfeAutorizacao", v), "tres-dez");
    EXPECT_DOUBLE_EQ(v, 3.10);

    // The schema folder settles the version when the service has a schema.
    ForceDirectories(pasta.Path() + "Schemas");
    // The version is taken from the file name, so any content will do.
    WriteFileBytes(pasta.Path() + "Schemas/enviNFe_v3.10.xsd", "<x/>");
    dfe.Schema = "enviNFe";
    v = 4.00;
    dfe.LerServicoDeParams("NFCe", "YY", taHomologacao, "NfeAutorizacao", v);
    EXPECT_DOUBLE_EQ(v, 3.10);
    // The failures below concern the table alone, so the lookups go back to having no schema name.
    dfe.Schema.clear();

    struct Falha {
        const char* modelo;
        const char* uf;
        const char* servico;
        std::string mensagem;
    } falhas[] = {
        {"NFCe", "AA", "NfeAutorizacao",
         "Redirecionamento circular detectado: Sessão \"NFCe_AA_H\" no arquivo \"ZUZuNFeServicos\""},
        {"NFCe", "SP", "NfeAutorizacao", "Sessão \"NFCe_SP_H\", não encontrada no arquivo \"ZUZuNFeServicos\""},
        {"NFCe", "CC", "NfeAutorizacao",
         "URL para o serviço \"NfeAutorizacao\" não encontrada na sessão \"NFCe_CC_H\" no arquivo "
         "\"ZUZuNFeServicos\""},
        {"", "SP", "NfeAutorizacao", "ModeloDFe não pode ser vazio"},
        {"NFCe", "", "NfeAutorizacao", "UF não pode ser vazia"},
    };
    // The section name is built from model, state and environment, with H for homologation. In the
    // circular case AA leads to BB and back to AA, and the message names AA, where the search
    // began.
    for (const Falha& f : falhas) {
        SCOPED_TRACE(f.mensagem);
        double versao = 4.00;
        EXPECT_EQ(MessageOf([&] { dfe.LerServicoDeParams(f.modelo, f.uf, taHomologacao, f.servico, versao); }),
                  f.mensagem);
    }
}

TEST_F(DFeComponente, SchemaFilesByNameAndVersion)
{
    ForceDirectories(pasta.Path() + "Schemas");
    // An existing folder without any schema raises an error. That differs from a folder that has
    // schemas but none that fits, which is tried further down.
    EXPECT_EQ(MessageOf([&] {
                  double v = 4.00;
                  dfe.AchaArquivoSchema("nfe", v);
              }),
              "Nenhum arquivo de Schema encontrado na pasta: \r\n" + pasta.Path() + "Schemas/");
    // leiauteNFe_v4.00.xsd ends just like the file wanted for "NFe", so a search that matched only
    // the end of a name could pick the wrong one.
    for (const char* n : {"nfe_v4.00.xsd", "nfe_v3.10.xsd", "envEvento_v1.00.xsd", "leiauteNFe_v4.00.xsd"})
        WriteFileBytes(pasta.Path() + "Schemas/" + n, "<x/>");
    struct Caso {
        const char* nome;
        double versao;
        const char* arquivo;
        double versaoFinal;
    } casos[] = {
        {"NFe", 4.00, "nfe_v4.00.xsd", 4.00},  // exact name without regard to case
        {"nfe", 3.50, "nfe_v3.10.xsd", 3.10},  // highest not above
        {"nfe", 2.00, "", 0},
        {"envEvento", 4.00, "envEvento_v1.00.xsd", 1.00},
    };
    // The list was made empty above: a new folder setting makes it again.
    dfe.Conf().Arquivos().SetPathSchemas(pasta.Path() + "Schemas/.");
    // For nfe at 3.50, version 4.00 is too high and 3.10 is taken. At 2.00 nothing fits: the path
    // comes back empty and v becomes 0, with no exception, so callers have to test for it.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        double v = c.versao;
        const std::string r = dfe.AchaArquivoSchema(c.nome, v);
        EXPECT_EQ(ExtractFileName(r), c.arquivo);
        EXPECT_DOUBLE_EQ(v, c.versaoFinal);
    }
    EXPECT_EQ(dfe.ExtrairVersaoNomeArquivoSchema("nfe_v4.00.xsd"), "4.00");
    EXPECT_EQ(dfe.ExtrairVersaoNomeArquivoSchema("nfe.xsd"), "");
    EXPECT_EQ(dfe.VersaoSchemaDoubleToString(4), "4.00");
    // Zero is what a search without a match leaves in the version, and it is written as no text
    // instead of "0.00".
    EXPECT_EQ(dfe.VersaoSchemaDoubleToString(0), "");
}

TEST_F(DFeComponente, ReplacementFileIsTheWholeTable)
{
    Substituir("[NFCe_SP_H]\r\nNfeAutorizacao_4.00=https://local/aut\r\n");
    double v = 4.00;
    EXPECT_EQ(dfe.LerServicoDeParams("NFCe", "SP", taHomologacao, "NfeAutorizacao", v), "https://local/aut");
    // A missing section is an error and does not lead back to the built-in table, so a replacement
    // file has to carry each state in use.
    EXPECT_EQ(MessageOf([&] { dfe.LerServicoDeParams("NFCe", "RS", taHomologacao, "NfeAutorizacao", v); }),
              "Sessão \"NFCe_RS_H\", não encontrada no arquivo \"ZUZuNFeServicos\"");
}

TEST_F(DFeComponente, GravarWritesIntoTheSaveFolder)
{
    // The "<-><->" marks are taken out and the XML declaration is put in front, as the text has
    // none.
    EXPECT_TRUE(dfe.Gravar("nota.xml", "<NFe><-><->x</NFe>"));
    EXPECT_EQ(ReadFileBytes(pasta.Path() + "Docs/nota.xml"), "<?xml version=\"1.0\" encoding=\"UTF-8\"?><NFe>x</NFe>");
    const std::string declarado = "<?xml version=\"1.0\" encoding=\"utf-8\"?><a/>";
    // A text that already has a declaration is written unchanged, even with "utf-8" in lower case.
    // The folder given does not exist yet, and both of its levels are created.
    EXPECT_TRUE(dfe.Gravar("b.xml", declarado, pasta.Path() + "outra/pasta"));
    EXPECT_EQ(ReadFileBytes(pasta.Path() + "outra/pasta/b.xml"), declarado);
    // The path ends in a delimiter, so it has no file name part.
    EXPECT_EQ(MessageOf([&] { dfe.Gravar(pasta.Path(), "<a/>"); }), "Nome de arquivo não informado");
    EXPECT_EQ(MessageOf([&] { dfe.EnviarEmail("a@b", "x"); }), "Componente ZUZuMail não associado");

    std::vector<std::string> log;
    dfe.OnGerarLog = [&](const std::string& linha, bool& tratado) {
        log.push_back(linha);
        // Marking the error as handled turns the exception into a plain false. The same call
        // raised above, when no handler was set.
        tratado = true;
    };
    EXPECT_FALSE(dfe.Gravar(pasta.Path(), "<a/>"));
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], "ERRO: Nome de arquivo não informado");
}

// ------------------------------------------------------------- the tool

TEST(TabelaServicos, TheToolReproducesTheBuiltInTable)
{
    REQUIRE_PUBLIC_TABLES();
    // The table has two sources, the public data and a supplement. A change to either must be
    // followed by making the embedded resource again, since the two texts are compared whole.
    const std::string tabela = GerarTabelaServicos(SharedDir() + "data/sefaz", TestPath("KIVO_SUPLEMENTO_SERVICOS"));
    EXPECT_EQ(tabela, LerRecursoRCDATA("ZUZuNFeServicos"));
}

TEST(TabelaServicos, DataLackingAStatesVoidingAddressFailsNamingTheKey)
{
    REQUIRE_PUBLIC_TABLES();
    TTempFolder pasta;
    // The other files are copied untouched, so the address removed below is the only thing that
    // can make the tool fail.
    for (const char* f : {"autorizadores.json", "uri_consulta_nfce.json", "wsnfe_4.00_mod55.xml"})
        WriteFileBytes(pasta.File(f), ReadFileBytes(SharedDir() + "data/sefaz/" + f));
    std::string nfce = ReadFileBytes(SharedDir() + "data/sefaz/wsnfe_4.00_mod65.xml");
    // Drop the homologation voiding address of São Paulo.
    const size_t sp = nfce.find("<sigla>SP</sigla>");
    ASSERT_NE(sp, std::string::npos);
    // Searching from the state's own mark finds its voiding element; from the start of the file,
    // it could be that of another state.
    const size_t ini = nfce.find("<NfeInutilizacao", sp);
    // The length of the closing tag is added so that the element goes whole and the XML stays
    // well-formed.
    const size_t fim = nfce.find("</NfeInutilizacao>", ini) + std::string("</NfeInutilizacao>").size();
    nfce.erase(ini, fim - ini);
    WriteFileBytes(pasta.File("wsnfe_4.00_mod65.xml"), nfce);
    const std::string erro =
        MessageOf([&] { GerarTabelaServicos(pasta.Path(), TestPath("KIVO_SUPLEMENTO_SERVICOS")); });
    // Section and key are both looked for, since either alone would not tell which address is
    // lacking.
    EXPECT_NE(erro.find("NFCe_SP_H"), std::string::npos) << erro;
    EXPECT_NE(erro.find("NfeInutilizacao_4.00"), std::string::npos) << erro;
}

// ---------------------------------------------------------- the settings

TEST(ConfiguracoesNFe, SetterRules)
{
    // Without a facade the settings stand alone. The defaults are checked before any setter runs.
    TConfiguracoesNFe c(nullptr);
    EXPECT_EQ(c.Geral().ModeloDFCodigo(), 55);
    EXPECT_EQ(c.Geral().VersaoDF(), ve400);
    EXPECT_EQ(c.Geral().VersaoQRCode, veqr200);
    EXPECT_TRUE(c.Geral().CamposFatObrigatorios);
    EXPECT_EQ(c.Geral().ForcarGerarTagRejeicao938, fgtNunca);
    EXPECT_EQ(c.Geral().ForcarGerarTagRejeicao906, fgtNunca);
    EXPECT_EQ(c.WebServices().ResourceName, "ZUZuNFeServicos");
    EXPECT_EQ(c.SessaoIni, "NFe");

    struct Caso {
        const char* nome;
        // All the cases work on the same c and run in order, so each starts from what the earlier
        // ones left. Moving or inserting one can change the results after it.
        std::function<std::string()> fazer;
        std::string esperado;
    } casos[] = {
        {"model NFC-e",
         [&] {
             c.Geral().SetModeloDF(moNFCe);
             return std::to_string(c.Geral().ModeloDFCodigo());
         },
         "65"},
        {"IdCSC 7",
         [&] {
             // Padded with zeros to six digits. The next case shows that a text which is not a
             // number becomes "000000".
             c.Geral().SetIdCSC("7");
             return c.Geral().IdCSC();
         },
         "000007"},
        {"IdCSC abc",
         [&] {
             c.Geral().SetIdCSC("abc");
             return c.Geral().IdCSC();
         },
         "000000"},
        {"CSC trimmed",
         [&] {
             c.Geral().SetCSC("  ABC123  ");
             return c.Geral().CSC();
         },
         "ABC123"},
        {"UF lower case ignored",
         [&] {
             c.WebServices().SetUF("sp");
             return c.WebServices().UF() + std::to_string(c.WebServices().UFCodigo());
         },
         "SP35"},
        {"UF RJ",
         [&] {
             c.WebServices().SetUF("RJ");
             return std::to_string(c.WebServices().UFCodigo());
         },
         "33"},
        {"interval 500",
         [&] {
             // Values under 1000 are raised to it; 1500, in the next case, is kept.
             c.WebServices().SetIntervaloTentativas(500);
             return std::to_string(c.WebServices().IntervaloTentativas());
         },
         "1000"},
        {"interval 1500",
         [&] {
             c.WebServices().SetIntervaloTentativas(1500);
             return std::to_string(c.WebServices().IntervaloTentativas());
         },
         "1500"},
        {"attempts 0",
         [&] {
             c.WebServices().SetTentativas(0);
             return std::to_string(c.WebServices().Tentativas());
         },
         "5"},
        {"day sets month",
         [&] {
             // Day folders need month folders, so turning days on turns months on. The next case
             // goes the other way: without months there are no days.
             c.Arquivos().SetSepararPorDia(true);
             return std::to_string(c.Arquivos().SepararPorMes());
         },
         "1"},
        {"no month clears day",
         [&] {
             c.Arquivos().SetSepararPorMes(false);
             return std::to_string(c.Arquivos().SepararPorDia());
         },
         "0"},
        {"alert format without placeholders",
         [&] {
             // A format with no placeholder at all is replaced by the default one. A single
             // placeholder, as in the next case, is enough to keep the text given.
             c.Geral().SetFormatoAlerta("sem marcas");
             return c.Geral().FormatoAlerta();
         },
         "TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%."},
        {"alert format with one",
         [&] {
             c.Geral().SetFormatoAlerta("%MSG%!");
             return c.Geral().FormatoAlerta();
         },
         "%MSG%!"},
        {"save folder delimiter",
         [&] {
             c.Arquivos().SetPathSalvar("/tmp/docs");
             return c.Arquivos().PathSalvar();
         },
         "/tmp/docs/"},
        {"serial number",
         [&] {
             c.Certificados().SetNumeroSerie(" ab 12 ");
             return c.Certificados().NumeroSerie();
         },
         "AB12"},
        {"libraries one by one",
         [&] {
             // SSLLib follows from the three separate choices: this combination is recognised as
             // libWinCrypt. The next case changes one part of it, and the result becomes
             // libCustom.
             c.Geral().SetSSLCryptLib(cryWinCrypt);
             c.Geral().SetSSLHttpLib(httpWinHttp);
             c.Geral().SetSSLXmlSignLib(xsLibXml2);
             return std::to_string(c.Geral().SSLLib() == libWinCrypt);
         },
         "1"},
        {"one library changed",
         [&] {
             c.Geral().SetSSLHttpLib(httpNone);
             return std::to_string(c.Geral().SSLLib() == libCustom);
         },
         "1"},
        {"emission code",
         [&] {
             c.Geral().SetFormaEmissao(teOffLine);
             return std::to_string(c.Geral().FormaEmissaoCodigo());
         },
         "9"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        EXPECT_EQ(caso.fazer(), caso.esperado);
    }
    TTempFolder pasta;
    c.Arquivos().SetPathSalvar(pasta.Path());
    // With no folder level switched on, the save folder itself is answered. This relies on the
    // cases above having left months and days off.
    EXPECT_EQ(c.Arquivos().GetPathNFe(0, "", "", 65), pasta.Path());
}

TEST(ConfiguracoesNFe, SettingsForwardToTheFacade)
{
    // This component hands itself to its settings, so the setters below reach dfe.SSL() as well as
    // storing their values.
    TDFeNFe dfe;
    TConfiguracoesNFe& c = dfe.Conf();
    c.Geral().SetSSLLib(libWinCrypt);
    EXPECT_EQ(dfe.SSL().SSLCryptClass().ClassName(), "TDFeWinCrypt");
    EXPECT_EQ(dfe.SSL().SSLXmlSignClass().ClassName(), "TDFeSSLXmlSignLibXml2");
    // A refused part raises in the facade and is not stored.
    EXPECT_NE(OutcomeOf([&] { c.Geral().SetSSLXmlSignLib(xsMsXml); }), "<no exception>");
    // Still the value that SetSSLLib chose above.
    EXPECT_EQ(c.Geral().SSLXmlSignLib(), xsLibXml2);
    EXPECT_NE(OutcomeOf([&] { c.Geral().SetSSLLib(libCapicom); }), "<no exception>");

    c.Certificados().SetArquivoPFX("/tmp/empresa.pfx");
    c.Certificados().SetNumeroSerie("0a 1b");
    EXPECT_EQ(c.Certificados().ArquivoPFX(), "/tmp/empresa.pfx");
    // The settings keep the file name, but once a serial number is set the facade no longer holds
    // the file.
    EXPECT_EQ(dfe.SSL().ArquivoPFX(), "");
    EXPECT_EQ(dfe.SSL().NumeroSerie(), "0A1B");
    c.Certificados().SetSenha("segredo");
    EXPECT_EQ(dfe.SSL().Senha(), "segredo");
    EXPECT_EQ(c.Certificados().Senha(), "segredo");
    c.WebServices().SetTimeOut(30000);
    c.WebServices().SetProxyHost("proxy.local");
    EXPECT_EQ(dfe.SSL().TimeOut, 30000);
    EXPECT_EQ(dfe.SSL().ProxyHost, "proxy.local");

    // The CNPJ folder level falls back on the certificate's CNPJ.
    const TCertificadoTeste& cert = TPKITeste::Instancia().Empresa();
    c.Certificados().SetDadosPFX(cert.Pfx);
    // Replaces "segredo", as the CNPJ can be read from this certificate only with its own
    // password.
    c.Certificados().SetSenha(cert.Senha);
    TTempFolder pasta;
    c.Arquivos().SetPathSalvar(pasta.Path());
    c.Arquivos().SepararPorCNPJ = true;
    c.Arquivos().SepararPorModelo = true;
    // Neither CNPJ nor model is given. The first comes from the certificate, and "NFCe" is what
    // GetNomeModeloDFe answers, although the model set by default is 55.
    EXPECT_EQ(c.Arquivos().GetPathNFe(0, "", "", 0), pasta.Path() + "11222333000181/NFCe");
    // Asking for the path also creates the folder.
    EXPECT_TRUE(DirectoryExists(pasta.Path() + "11222333000181/NFCe"));

    TConfiguracoesNFe copia(nullptr);
    copia.Assign(c);
    EXPECT_EQ(copia.Certificados().Senha(), cert.Senha);
    EXPECT_EQ(copia.WebServices().TimeOut(), 30000);
    // The refused libCapicom left no trace either: the copy receives the library chosen first.
    EXPECT_EQ(copia.Geral().SSLLib(), libWinCrypt);
}

}  // namespace
