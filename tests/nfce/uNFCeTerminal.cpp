/*
 * Sets up terminal 3 as an NFC-e checkout for each test: certificate, company, back office row and
 * hooks that record pauses and waiting messages. A test that talks to the tax authority calls
 * IniciarSefaz first, so that the issuer Emissor makes on first use is adjusted to the simulator.
 * The service table can then be altered or restored, and an issuer already made is told to read it
 * again. TearDown undoes the hooks before it frees what they refer to.
 */
#include "tests/nfce/uNFCeTerminal.h"

#include "platform/uBase64Codec.h"
#include "platform/uEncoding.h"
#include "platform/uFiles.h"
#include "platform/uSleep.h"

#include "sale/uTipoSat.h"

#include "sat/uZUZuNFeAdaptador.h"

#include "nfce/uBLLNFCe.h"
#include "nfce/uSatNFCe.h"

#include "tests/nfce/uNFCeSefaz.h"
#include "tests/support/nfe/uPKITeste.h"
#include "tests/support/nfews/uSefazDeTeste.h"

void TNFCeTerminal::SetUp()
{
    TSatProxyTerminal::SetUp();
    saoPaulo = CriarTerminalSaoPaulo();
    InstalarZUZuNFe();
    // The instance keeps the connections it was first given, so one left from an earlier test
    // would go on using that test's databases.
    TBLLNFCe::LiberarInstancia();

    const TCertificadoTeste& cert = TPKITeste::Instancia().Empresa();
    WriteFileBytes(pasta.File("empresa.pfx"), cert.Pfx);
    caixaPDV->MODELO_SAT = 11;
    caixaPDV->H4_NFCE_CERTIFICADO_PATH = pasta.File("empresa.pfx");
    caixaPDV->H4_NFCE_CERTIFICADO_SENHA = cert.Senha;

    emitente->EMPCOD = 1;
    emitente->EMPCGC = "11222333000181";
    emitente->EMPIE = "110042490114";
    emitente->EMPNOME = "KIVO COMÉRCIO DE ALIMENTOS LTDA";
    emitente->NOMEABREVIADO = "MERCADO KIVO";
    emitente->EMPFONE = "(11) 3333-4444";
    emitente->EMPCEP = "01310-100";
    emitente->EMPEND = "AVENIDA PAULISTA";
    emitente->EMPENDNR = 1000;
    emitente->EMPENDCOMPL = "LOJA 2";
    emitente->EMPBAIRRO = "BELA VISTA";
    emitente->CIDNOME = "SAO PAULO";
    emitente->CIDIBGE = 3550308;
    emitente->EMPUF = "SP";
    emitente->E4_NFCE_HOMOLOGACAO_ID_TOKEN = 1;
    emitente->E4_NFCE_HOMOLOGACAO_COD_SEG = "0123456789ABCDEF0123456789ABCDEF";
    emitente->E4_NFCE_PRODUCAO_ID_TOKEN = 2;
    emitente->E4_NFCE_PRODUCAO_COD_SEG = "FEDCBA9876543210FEDCBA9876543210";

    // Terminal() and Parametro500() only update these two rows. Without them their UPDATE
    // statements would change nothing.
    TTestDatabases::Exec(db.BackOffice(),
                         "INSERT INTO CAIXAPDV (NRCAIXA, IDENTIFICACAO, CONTROLAFTROCO, SITREG, MODELO_SAT, "
                         "H4_NFCE_AMBIENTE, H4_NFCE_NNF, H4_NFCE_SERIE, H4_NFCE_TPEMIS) "
                         "VALUES (3, 'CAIXA 3', 'N', 'F', 11, 2, 0, 1, 1);"
                         "INSERT INTO PARAMETRO (M6_ID, M6_DESCRICAO, M6_TIPO, M6_VALOR, M6_EXPLICACAO, M6_M5_ID) "
                         "VALUES (500, 'Inicio IBS/CBS', 1, '', 'x', 1);");
    Terminal(2, 1);

    // The pause is recorded before the count is checked, so naPrimeiraPausa runs during the first
    // pause only, and a test can change the scene between two attempts.
    SetSleepHook([this](int ms) {
        pausas.push_back(ms);
        if (pausas.size() == 1 && naPrimeiraPausa) naPrimeiraPausa();
    });
    TSatNFCe::SetMostraEspera([this](const std::string& t) { esperas.push_back(t); });
}

void TNFCeTerminal::TearDown()
{
    // The hooks hold this fixture or the simulator, so they are removed first. sat and emissor
    // share one issuer, which lives until both let go, and it is released ahead of the simulator
    // it talks to.
    SetSleepHook(nullptr);
    TSatNFCe::SetMostraEspera(nullptr);
    TSatNFCe::SetAjusteComponente(nullptr);
    MarcarSatNFCe(nullptr);
    sat.reset();
    emissor.reset();
    TBLLNFCe::LiberarInstancia();
    sefaz.reset();
    SetZUZuNFeFactory(nullptr);
    saoPaulo.reset();
    TSatProxyTerminal::TearDown();
}

void TNFCeTerminal::IniciarSefaz(int ATimeOutMs)
{
    sefaz = std::make_shared<TSefazDeTeste>();
    tabela = sefaz->ArquivoTabela();
    timeOutMs = ATimeOutMs;
    // The addresses of the members are handed over, so a later change to tabela also reaches
    // components made afterwards.
    ApontarParaSefaz(*sefaz, &tabela, &timeOutMs);
}

void TNFCeTerminal::SemNomeParaOsServicos(const std::vector<std::string>& AServicos)
{
    // Names under .invalid are reserved never to resolve, so the chosen services fail at name
    // lookup while the others still reach the simulator. IniciarSefaz must have run.
    TrocarNosServicos(AServicos, sefaz->Sim().URLBase(), "https://sefaz.invalid");
}

void TNFCeTerminal::TrocarNosServicos(const std::vector<std::string>& AServicos, const std::string& de,
                                      const std::string& por)
{
    const std::string texto = ReadFileBytes(tabela);
    std::string saida;
    size_t ini = 0;
    while (ini < texto.size()) {
        size_t fim = texto.find('\n', ini);
        if (fim == std::string::npos) fim = texto.size();
        // The line break stays with its line. For "ab\ncd" the first turn takes "ab\n" and moves
        // to 3; the second finds no break, takes "cd" and ends the loop at 6.
        std::string linha = texto.substr(ini, fim - ini + 1);
        // A line belongs to a service when it starts with its name, so a name that is the
        // beginning of a longer one matches both.
        for (const std::string& s : AServicos)
            if (linha.compare(0, s.size(), s) == 0) linha = StringReplace(linha, de, por, rfReplaceAll);
        saida += linha;
        ini = fim + 1;
    }
    // Each change starts from the current table and goes to a new numbered file. Changes therefore
    // add up, and the simulator's own table stays intact for TabelaOriginal.
    tabela = pasta.File("servicos-" + IntToStr(++FTabelas) + ".ini");
    WriteFileBytes(tabela, saida);
    // A component made before keeps its table: the issuer reads it again.
    if (emissor) RelerTabelaDeServicos(*emissor, tabela);
}

void TNFCeTerminal::TabelaOriginal()
{
    tabela = sefaz->ArquivoTabela();
    if (emissor) RelerTabelaDeServicos(*emissor, tabela);
}

TSatNFCe& TNFCeTerminal::Emissor()
{
    // One issuer serves the whole test. It is marked as the current one and also kept in sat, so
    // later calls and Proxy() work with the same object.
    if (!emissor) {
        emissor = std::make_shared<TSatNFCe>();
        MarcarSatNFCe(emissor);
        sat = emissor;
    }
    return *emissor;
}

std::unique_ptr<TSatProxy> TNFCeTerminal::Proxy()
{
    Emissor();
    return std::make_unique<TSatProxy>(bll.get(), &operador);
}

void TNFCeTerminal::Terminal(int ambiente, int tpEmis, int ultimoNumero, int serie)
{
    // The back office row and the terminal in memory are set alike, because numbers are drawn from
    // the row: with ultimoNumero 41 the next note gets 42.
    TTestDatabases::Exec(db.BackOffice(), "UPDATE CAIXAPDV SET H4_NFCE_AMBIENTE = " + IntToStr(ambiente) +
                                              ", H4_NFCE_TPEMIS = " + IntToStr(tpEmis) +
                                              ", H4_NFCE_NNF = " + IntToStr(ultimoNumero) +
                                              ", H4_NFCE_SERIE = " + IntToStr(serie) + " WHERE NRCAIXA = 3;");
    caixaPDV->H4_NFCE_AMBIENTE = ambiente;
    caixaPDV->H4_NFCE_NNF = ultimoNumero;
    caixaPDV->H4_NFCE_SERIE = serie;
    caixaPDV->SetH4_NFCE_TPEMIS(tpEmis);
}

void TNFCeTerminal::Parametro500(const std::string& valor)
{
    TTestDatabases::Exec(db.BackOffice(), "UPDATE PARAMETRO SET M6_VALOR = '" + valor + "' WHERE M6_ID = 500;");
}

std::string TNFCeTerminal::XmlDaResposta(const std::string& retorno)
{
    // Field 7 of the issuer's reply carries the XML in Base64.
    return DecodeBase64(CampoRetornoSat(retorno, 7));
}
