// The demo set-up tool's modes and its refusals: each mode's terminal as
// the databases and the folder hold it, and bad input (a folder that is a
// file, not writable or taken, missing schemas, a certificate with a wrong
// password, a step failing half-way) refused with its message and nothing
// left behind.

#include "platform/db/uSqlConnection.h"
#include "platform/uFiles.h"
#include "platform/uIniFiles.h"
#include "platform/uProcess.h"

#include "tools/demo/uCertificadoDemo.h"
#include "tools/demo/uInstalacaoDemo.h"

#include "tests/support/core/uTestDatabases.h"
#include "tests/support/uTestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string Linhas(const std::string& banco, const std::string& sql)
{
    TSQLConnectionSettings s;
    s.Database = banco;
    s.UserName = "SYSDBA";
    s.Password = "masterkey";
    TSQLConnection c(s);
    c.Open();
    std::string r;
    for (const auto& linha : c.Fetch(sql).Rows) {
        for (const Variant& v : linha) r += (v.IsNull() ? std::string("null") : v.AsString()) + ";";
        r += "|";
    }
    c.Close();
    return r;
}

// What a folder holds, relative names, sorted.
std::vector<std::string> Conteudo(const std::string& pasta)
{
    std::vector<std::string> r;
    if (!fs::exists(pasta)) return r;
    for (const auto& e : fs::directory_iterator(pasta)) r.push_back(e.path().filename().string());
    std::sort(r.begin(), r.end());
    return r;
}

std::string Schemas() { return SharedDir() + "schemas/nfe/PL_010_V1.30"; }

TOpcoesDemo Opcoes(const std::string& pasta, TModoDemo modo)
{
    TOpcoesDemo o = OpcoesDemoPadrao(pasta, modo);
    o.GravacaoForcada = false;
    if (modo == TModoDemo::NFCe) o.PastaSchemas = Schemas();
    return o;
}

TEST(TInstalacaoDemoModosTest, EachModeMakesItsTerminal)
{
    TTempFolder temp;
    const std::string sat = temp.Path() + "sat", cartao = temp.Path() + "cartao";
    CriarInstalacaoDemo(Opcoes(sat, TModoDemo::Sat));
    CriarInstalacaoDemo(Opcoes(cartao, TModoDemo::Cartao));

    // Cash and debit are cash sales, the credit card is sold on credit.
    EXPECT_EQ(Linhas(sat + "/ZIRADODU.FDB", "select CARCOD, TPVENDA, D6_ACIONA_TEF from CADCAR order by CARCOD"),
              "1;AV;N;|2;AV;N;|3;AP;N;|");
    EXPECT_EQ(Linhas(sat + "/ZIRADODU.FDB", "select MODELO_SAT, IMPRESSORA, H4_V9_ID from CAIXAPDV"), "2;0;0;|");
    EXPECT_EQ(TMemIniFile(sat + "/KIVOSat.ini").ReadString("DEMO", "MODO", ""), "sat");

    EXPECT_EQ(Linhas(cartao + "/ZIRADODU.FDB", "select CARCOD, TPVENDA, D6_ACIONA_TEF from CADCAR order by CARCOD"),
              "1;AV;N;|2;AV;S;|3;AP;S;|");
    EXPECT_EQ(Linhas(cartao + "/ZIRADODU.FDB",
                     "select MODELO_SAT, IMPRESSORA, H4_V9_ID, H4_TEF_PASTA_REQ, H4_TEF_PASTA_RESP from CAIXAPDV"),
              "2;11;1;" + cartao + "/tef/requisicao/;" + cartao + "/tef/resposta/;|");
    EXPECT_TRUE(fs::is_directory(cartao + "/tef/requisicao"));
    EXPECT_TRUE(fs::is_directory(cartao + "/tef/resposta"));
    EXPECT_TRUE(FileExists(cartao + "/libsatsim.so"));
    EXPECT_EQ(TMemIniFile(cartao + "/KIVOSat.ini").ReadString("DEMO", "MODO", ""), "cartao");
    // Built beside the folder and moved into place: nothing else is left.
    EXPECT_EQ(Conteudo(temp.Path()), (std::vector<std::string>{"cartao", "sat"}));
}

TEST(TInstalacaoDemoModosTest, TheNFCeModeMakesACertificateCscSchemasAndTheTaxAuthoritysSimulator)
{
    REQUIRE_OFFICIAL_DATA();
    TTempFolder temp;
    const std::string nfce = temp.Path() + "nfce";
    CriarInstalacaoDemo(Opcoes(nfce, TModoDemo::NFCe));
    const std::string retaguarda = nfce + "/ZIRADODU.FDB";
    const std::string pfx = nfce + "/certificado/empresa.pfx";
    EXPECT_EQ(Linhas(retaguarda, "select MODELO_SAT, H4_NFCE_AMBIENTE, H4_NFCE_SERIE, H4_NFCE_CERTIFICADO_PATH,"
                                 " CHAR_LENGTH(H4_NFCE_CERTIFICADO_SENHA) from CAIXAPDV"),
              "11;2;1;" + pfx + ";9;|");
    EXPECT_EQ(Linhas(retaguarda, "select EMPCGC, E4_NFCE_HOMOLOGACAO_ID_TOKEN, CHAR_LENGTH(E4_NFCE_HOMOLOGACAO_COD_SEG)"
                                 " from CADEMP"),
              std::string(CNPJEmpresaNFCeDemo) + ";1;36;|");
    EXPECT_EQ(fs::status(pfx).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    for (const char* f : {"Schemas/nfe_v4.00.xsd", "sefaz/ca.pem", "sefaz/servidor.pem", "sefaz/ca-clientes.pem",
                          "ZUZuNFeServicos.ini"})
        EXPECT_TRUE(FileExists(nfce + "/" + f)) << f;
    EXPECT_FALSE(FileExists(nfce + "/libsatsim.so")) << "the NFC-e issuer is the fiscal device";
    EXPECT_NE(ReadFileBytes(nfce + "/ZUZuNFeServicos.ini").find("[NFCe_SP_H]"), std::string::npos);
    const TMemIniFile ini(nfce + "/KIVOSat.ini");
    EXPECT_EQ(ini.ReadString("WEBSERVICES", "ARQUIVO_CA", ""), "sefaz/ca.pem");
    EXPECT_EQ(ini.ReadString("DEMO", "MODO", ""), "nfce");

    // The company's own certificate in place of a test one: its CNPJ
    // becomes the company's, and the simulator trusts it.
    const TCertificadoDemo proprio = CriarCertificadoDemo("OUTRA EMPRESA LTDA", "11444777000161");
    WriteFileBytes(temp.File("proprio.pfx"), proprio.Pfx);
    TOpcoesDemo o = Opcoes(temp.Path() + "propria", TModoDemo::NFCe);
    o.Certificado = temp.File("proprio.pfx");
    o.SenhaCertificado = proprio.Senha;
    CriarInstalacaoDemo(o);
    EXPECT_EQ(Linhas(temp.Path() + "propria/ZIRADODU.FDB", "select EMPCGC, H4_NFCE_CERTIFICADO_SENHA from CADEMP,"
                                                           " CAIXAPDV"),
              "11444777000161;" + proprio.Senha + ";|");
    EXPECT_EQ(ReadFileBytes(temp.Path() + "propria/certificado/empresa.pfx"), proprio.Pfx);
    EXPECT_NE(ReadFileBytes(temp.Path() + "propria/sefaz/ca-clientes.pem").find(proprio.ConfiancaPem),
              std::string::npos);
}

TEST(TInstalacaoDemoModosTest, BadInputIsRefusedWithItsMessageAndLeavesNothingBehind)
{
    TTempFolder temp;
    WriteFileBytes(temp.File("arquivo"), "x");
    ForceDirectories(temp.Path() + "ocupada");
    WriteFileBytes(temp.Path() + "ocupada/nota.txt", "x");
    ForceDirectories(temp.Path() + "instalada");
    WriteFileBytes(temp.Path() + "instalada/KIVOSat.ini", "[LOCALDB]\n");
    ForceDirectories(temp.Path() + "semSchemas");
    // The folder the schema check looks at; the certificate is refused before it is read.
    ForceDirectories(temp.Path() + "schemas");
    WriteFileBytes(temp.Path() + "schemas/nfe_v4.00.xsd", "");
    WriteFileBytes(temp.File("naoPfx.pfx"), "isto não é um certificado");
    const TCertificadoDemo cert = CriarCertificadoDemo("EMPRESA LTDA", CNPJEmpresaNFCeDemo);
    WriteFileBytes(temp.File("empresa.pfx"), cert.Pfx);
    // A DDL folder whose last script fails: the databases are half made
    // when the step raises.
    fs::copy(OpcoesDemoPadrao("").PastaSql, temp.Path() + "sql", fs::copy_options::recursive);
    WriteFileBytes(temp.Path() + "sql/backoffice/999_quebrado.sql", "CREATE TABLE QUEBRADA (;\n");
    // Root writes anywhere a permission bit forbids; /sys refuses it too.
    std::string semPermissao = temp.Path() + "fechada/demo";
    if (geteuid() == 0) {
        semPermissao = "/sys/kivo-demo";
    } else {
        ForceDirectories(temp.Path() + "fechada");
        fs::permissions(temp.Path() + "fechada", fs::perms::owner_read | fs::perms::owner_exec);
    }

    struct TCaso {
        const char* caso;
        std::string pasta;
        TModoDemo modo;
        std::function<void(TOpcoesDemo&)> ajuste;
        std::string mensagem;
    };
    const std::string p = temp.Path();
    const std::vector<TCaso> casos = {
        {"a file", p + "arquivo", TModoDemo::Sat, nullptr,
         "A pasta da demonstração " + p + "arquivo é um arquivo, não uma pasta"},
        {"under a file", p + "arquivo/demo", TModoDemo::Sat, nullptr,
         "Não foi possível criar a pasta " + p + "arquivo"},
        {"not writable", semPermissao, TModoDemo::Sat, nullptr,
         "Sem permissão para gravar em " + fs::path(semPermissao).parent_path().string()},
        {"taken", p + "ocupada", TModoDemo::Sat, nullptr, "A pasta " + p + "ocupada já existe e não está vazia"},
        {"installed", p + "instalada", TModoDemo::Sat, nullptr, "Já existe uma instalação em " + p + "instalada"},
        {"no schemas", p + "nfce", TModoDemo::NFCe, [](TOpcoesDemo& o) { o.PastaSchemas.clear(); },
         "O modo NFC-e valida cada nota com os schemas oficiais da NF-e: informe a pasta do pacote de schemas"
         " (PL_010_V1.30) com --schemas <pasta>"},
        {"schemas missing", p + "nfce", TModoDemo::NFCe, [p](TOpcoesDemo& o) { o.PastaSchemas = p + "semSchemas"; },
         "Schemas da NF-e não encontrados em " + p + "semSchemas (falta nfe_v4.00.xsd)"},
        {"wrong password", p + "nfce", TModoDemo::NFCe,
         [p](TOpcoesDemo& o) {
             o.PastaSchemas = p + "schemas";
             o.Certificado = p + "empresa.pfx";
             o.SenhaCertificado = "errada";
         },
         "Senha incorreta para o certificado " + p + "empresa.pfx"},
        {"not a certificate", p + "nfce", TModoDemo::NFCe,
         [p](TOpcoesDemo& o) {
             o.PastaSchemas = p + "schemas";
             o.Certificado = p + "naoPfx.pfx";
         },
         "O arquivo " + p + "naoPfx.pfx não é um certificado PFX (PKCS#12)"},
        {"no certificate file", p + "nfce", TModoDemo::NFCe,
         [p](TOpcoesDemo& o) {
             o.PastaSchemas = p + "schemas";
             o.Certificado = p + "falta.pfx";
         },
         "Não foi possível ler o certificado " + p + "falta.pfx"},
        {"a step fails", p + "quebrada", TModoDemo::Sat, [p](TOpcoesDemo& o) { o.PastaSql = p + "sql"; },
         "999_quebrado.sql: "},
    };
    for (const TCaso& c : casos) {
        SCOPED_TRACE(c.caso);
        const std::vector<std::string> antes = Conteudo(p);
        TOpcoesDemo o = Opcoes(c.pasta, c.modo);
        if (c.ajuste) c.ajuste(o);
        const std::string m = MessageOf([&] { CriarInstalacaoDemo(o); });
        EXPECT_NE(m.find(c.mensagem), std::string::npos) << m;
        EXPECT_EQ(Conteudo(p), antes) << "nothing made or left beside the folder";
    }
    EXPECT_EQ(Conteudo(p + "ocupada"), std::vector<std::string>{"nota.txt"});
    EXPECT_EQ(ReadFileBytes(p + "instalada/KIVOSat.ini"), "[LOCALDB]\n");
}

// The tool a person runs says what is wrong in Portuguese and makes nothing.
TEST(TInstalacaoDemoModosTest, TheSetupToolRefusesOptionsThatDoNotFitItsMode)
{
    const char* binarios = std::getenv("KIVO_BINARY_DIR");
    ASSERT_TRUE(binarios);
    TTempFolder temp;
    const std::string setup = std::string(binarios) + "/tools/demo/kivo-demo-setup";
    const struct {
        std::vector<std::string> argumentos;
        int codigo;
        const char* mensagem;
    } casos[] = {
        {{"--cartao", "--schemas", "x"}, 2, "--schemas, --certificado e --senha valem só com --nfce"},
        {{"--nfce", "--certificado", "x.pfx"}, 2, "informe a senha do certificado com --senha"},
        {{"--nfce", "--cartao"}, 2, "uso: kivo-demo-setup"},
        {{}, 2, "uso: kivo-demo-setup"},
        {{"--nfce"}, 1, "kivo-demo-setup: O modo NFC-e valida cada nota com os schemas oficiais"},
    };
    for (const auto& c : casos) {
        std::vector<std::string> argv{setup};
        argv.insert(argv.end(), c.argumentos.begin(), c.argumentos.end());
        if (!c.argumentos.empty()) argv.push_back(temp.Path() + "demo");
        const TProcessResult r = RunProcess(argv, "", std::chrono::minutes(1));
        EXPECT_EQ(r.exitCode, c.codigo) << r.output;
        EXPECT_NE(r.output.find(c.mensagem), std::string::npos) << r.output;
    }
    EXPECT_TRUE(Conteudo(temp.Path()).empty());
}

// As for a user outside the group of the lock folder that Debian's server
// package keeps: the tool names the folder, one line under the other.
TEST(TInstalacaoDemoModosTest, TheSetupToolNamesALockFolderItsEngineCannotUse)
{
    const char* binarios = std::getenv("KIVO_BINARY_DIR");
    ASSERT_TRUE(binarios);
    TTempFolder temp;
    WriteFileBytes(temp.File("arquivo"), "x");
    const std::string travas = temp.File("arquivo") + "/trava";
    const TProcessResult r = RunProcess({"/usr/bin/env", "FIREBIRD_LOCK=" + travas,
                                         std::string(binarios) + "/tools/demo/kivo-demo-setup", temp.Path() + "demo"},
                                        "", std::chrono::minutes(1));
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_NE(r.output.find("kivo-demo-setup: O Firebird deste programa não pôde usar os arquivos de trava da pasta " +
                            travas + ": confira se o usuário que roda o programa pode gravar nela"),
              std::string::npos)
        << r.output;
    EXPECT_EQ(r.output.find('\r'), std::string::npos) << r.output;
    EXPECT_EQ(Conteudo(temp.Path()), std::vector<std::string>{"arquivo"});
}

}  // namespace
