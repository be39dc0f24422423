/*
 * Runs a tax-authority simulator for the lifetime of the object and points DF-e components at it.
 * The constructor writes the client CA, starts the simulator and has it write the endpoint table;
 * the Configurar methods then hand over that table, the simulator's CA file and the company
 * certificate. The object must outlive the requests of the components it configures.
 */
#include "tests/support/nfews/uSefazDeTeste.h"

#include "nfe/webservices/ZUZuDFe.h"
#include "nfe/webservices/ZUZuNFe.h"

#include "tests/support/nfe/uPKITeste.h"

// FPasta is declared before FPastaDados, so the temporary folder exists when the default data path
// is built inside it.
TSefazDeTeste::TSefazDeTeste(const std::string& APastaDados)
    : FPastaDados(APastaDados.empty() ? FPasta.File("sefaz") : APastaDados)
{
    TPKITeste::Instancia().GravarCA(FPasta.File("ca-clientes.pem"));
    TOpcoesSimuladorSefaz o;
    o.PastaDados = FPastaDados;
    o.PastaSchemas = SharedDir() + "/schemas/nfe/PL_010_V1.30";
    o.ArquivoCAClientes = FPasta.File("ca-clientes.pem");
    FSim = std::make_unique<TSimuladorSefaz>(o);
    FSim->Iniciar();
    FSim->GravarTabelaServicos(ArquivoTabela());
}

// The simulator stops before any member is destroyed, while its temporary folder still exists.
TSefazDeTeste::~TSefazDeTeste() { FSim->Parar(); }

std::string TSefazDeTeste::URL(const std::string& AServico, const std::string& AAmbiente) const
{
    // With the default environment, a service "X" gives the base URL followed by
    // "/homologacao/ws/X.asmx".
    return FSim->URLBase() + "/" + AAmbiente + "/ws/" + AServico + ".asmx";
}

void TSefazDeTeste::Configurar(TDFeSSL& ASSL, int ATimeOutMs) const
{
    const TCertificadoTeste& empresa = TPKITeste::Instancia().Empresa();
    ASSL.SetSSLCryptLib(cryWinCrypt);
    ASSL.SetSSLHttpLib(httpWinHttp);
    ASSL.SetSSLXmlSignLib(xsLibXml2);
    ASSL.SetDadosPFX(empresa.Pfx);
    ASSL.SetSenha(empresa.Senha);
    ASSL.SSLType = LT_TLSv1_2;
    // This file comes from the simulator and is not ca-clientes.pem, which serves the other
    // direction: checking client certificates.
    ASSL.ArquivoCA = ArquivoCA();
    ASSL.TimeOut = ATimeOutMs;
}

void TSefazDeTeste::Configurar(TZUZuDFe& ADFe, int ATimeOutMs) const
{
    const TCertificadoTeste& empresa = TPKITeste::Instancia().Empresa();
    TConfiguracoes& c = ADFe.Configuracoes();
    c.Geral().SetSSLLib(libWinCrypt);
    c.Geral().SetSSLHttpLib(httpWinHttp);
    c.Geral().SetSSLXmlSignLib(xsLibXml2);
    c.Certificados().SetDadosPFX(empresa.Pfx);
    c.Certificados().SetSenha(empresa.Senha);
    c.WebServices().SetSSLType(LT_TLSv1_2);
    c.WebServices().SetArquivoCA(ArquivoCA());
    c.WebServices().SetTimeOut(ATimeOutMs);
    c.Arquivos().SetIniServicos(ArquivoTabela());
    c.WebServices().SetParams({});
    // Runs last, once the table's path is set and the earlier parameters are cleared.
    ADFe.LerParamsIni();
}

void TSefazDeTeste::ConfigurarNFe(TZUZuNFe& ANFe, TpcnModeloDF AModelo, int ATimeOutMs,
                                  const std::string& APastaSalvar) const
{
    Configurar(ANFe, ATimeOutMs);
    TConfiguracoesNFe& c = ANFe.Configuracoes();
    c.Geral().SetModeloDF(AModelo);
    c.Geral().SetVersaoDF(ve400);
    c.Geral().SetIdCSC("1");
    c.Geral().SetCSC("0123456789ABCDEF0123456789ABCDEF");
    c.Geral().Salvar = false;
    c.WebServices().SetUF("SP");
    c.WebServices().SetAmbiente(taHomologacao);
    c.Arquivos().SetPathSchemas(SharedDir() + "/schemas/nfe/PL_010_V1.30");
    // An empty folder leaves the component's own save path untouched.
    if (!APastaSalvar.empty()) c.Arquivos().SetPathSalvar(APastaSalvar);
    c.Arquivos().Salvar = false;
}
