#include "tools/demo/uInstalacaoDemo.h"

#include "platform/db/uSqlConnection.h"
#include "platform/db/uSqlScript.h"
#include "platform/uFiles.h"
#include "platform/uSysUtils.h"

#include "persistence/uCipherSettings.h"
#include "persistence/uDMConexao.h"

#include "sale/uBLLUsuario.h"

#include "tools/demo/uCertificadoDemo.h"
#include "tools/sefazsim/uSimuladorSefaz.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// The embedded engine does not check credentials; the INI file still
// carries them scrambled, as a server installation needs.
const char* const kUsuarioBanco = "SYSDBA";
const char* const kSenhaBanco = "masterkey";

TSQLConnectionSettings Banco(const std::string& caminho)
{
    TSQLConnectionSettings s;
    s.Database = caminho;
    s.UserName = kUsuarioBanco;
    s.Password = kSenhaBanco;
    return s;
}

void Executar(TSQLConnection& c, const std::string& sql, const std::vector<Variant>& valores = {})
{
    TSqlParams params;
    for (const Variant& v : valores) params.push_back(TSqlParam{"", v});
    c.Execute(sql, params);
}

void CriarBanco(const std::string& caminho, const std::string& pastaSql, const std::string& pasta, bool forcada)
{
    TSQLConnection::CreateDatabase(Banco(caminho), 8192, "WIN1252", forcada);
    TSQLConnection c(Banco(caminho));
    c.Open();
    RunSqlFolder(c, pastaSql + "/common");
    RunSqlFolder(c, pastaSql + "/" + pasta);
    c.Close();
}

void SemearLocal(const std::string& caminho)
{
    TSQLConnection c(Banco(caminho));
    c.Open();
    // This terminal is terminal 1.
    Executar(c, "INSERT INTO CONFIGURACAO (CONF_ID, NRCAIXA) VALUES (1, 1)");
    c.Close();
}

void SemearRetaguarda(const std::string& caminho)
{
    TSQLConnection c(Banco(caminho));
    c.Open();

    Executar(c, "INSERT INTO CADCID (CIDCOD, CIDNOME, CIDIBGE, UF) VALUES (1, 'SAO PAULO', 3550308, 'SP')");
    Executar(c, "INSERT INTO CADUF (P4_UF, P4_ALIQUOTA_ICMS_INTERNA) VALUES ('SP', 18)");
    Executar(c, "INSERT INTO CADEMP (EMPCOD, EMPNOME, NOMEABREVIADO, EMPCGC, EMPIE, EMPFONE, EMPUF, EMPCEP, EMPEND,"
                " EMPENDNR, EMPBAIRRO, CIDCOD, EMPENDCOMPL, EMPIM, E4_CRT, CONTR_LOTE, POPIS, POCOFINS, DEFAULT_CLICOD)"
                " VALUES (1, 'MERCADINHO DEMONSTRACAO LTDA', 'MERCADINHO DEMO', '11111111111111', '111111111111',"
                " '1133334444', 'SP', '01001000', 'RUA DAS FLORES', 100, 'CENTRO', 1, '', '', 1, 'N', 0.65, 3, 1)");
    // The customer a sale starts with when the operator names none.
    Executar(c, "INSERT INTO CADCLI (CLICOD, CLINOME, CLICGC, CLIUF) VALUES (1, 'CONSUMIDOR FINAL', '', 'SP')");
    // A customer of the shop with a CPF, whose order the back office typed.
    Executar(c, "INSERT INTO CADCLI (CLICOD, CLINOME, CLICGC, CLIUF) VALUES (2, 'CLIENTE DEMONSTRACAO',"
                " '12345678909', 'SP')");
    // The salesperson of both operators, allowed 10 % of discount.
    Executar(c, "INSERT INTO CADVEN (VENCOD, VENNOME, PERCDESCT) VALUES (1, 'VENDEDOR DEMO', 10)");

    // The tax codes the products use: the company is in the Simples
    // Nacional (CSOSN 102, no ICMS of its own), PIS and COFINS taxed (01).
    Executar(c, "INSERT INTO TB005 (I5_COD_CST, I5_DESCRICAO, I5_TRIBUTADO, I5_CST_ATIVO, I5_GRAVA_CEST_NFE)"
                " VALUES ('102', 'TRIBUTADA PELO SIMPLES NACIONAL SEM PERMISSAO DE CREDITO', 'N', 'S', 'N')");
    Executar(c, "INSERT INTO TB003 (I3_COD_CST, I3_DESCRICAO, I3_CST_ATIVO, I3_TIPO_CFOP, I3_TRIBUTADO)"
                " VALUES ('01', 'OPERACAO TRIBUTAVEL COM ALIQUOTA BASICA', 'S', 'S', 'S')");
    Executar(c, "INSERT INTO CADUND (UNDCOD, UNDNOME, CASADEC) VALUES ('UN', 'UNIDADE', 0)");
    Executar(c, "INSERT INTO CADUND (UNDCOD, UNDNOME, CASADEC) VALUES ('KG', 'QUILOGRAMA', 3)");

    for (const auto& [nro, opid, nome, sup, senha] :
         std::vector<std::tuple<int, const char*, const char*, const char*, const char*>>{
             {1, "OPERADOR", "OPERADOR DEMO", "N", "1234"}, {2, "SUPERVISOR", "SUPERVISOR DEMO", "S", "9999"}})
        Executar(c,
                 "INSERT INTO CADUSU (USUNRO, USUOPID, USUNAME, SUPPDV, USUSENHA, VND_COD, OPERACX, USUINATIVO)"
                 " VALUES (?, ?, ?, ?, ?, 1, 1, 'N')",
                 {Variant(nro), Variant(std::string(opid)), Variant(std::string(nome)), Variant(std::string(sup)),
                  Variant(TBLLUsuario::SenhaCifrada(senha))});

    struct TProdutoDemo {
        int cod;
        const char* nome;
        const char* barras;
        double preco;
        const char* unidade;
        const char* ncm;
    };
    const TProdutoDemo produtos[] = {
        {1, "ARROZ TIPO 1 5KG", "7891000100103", 24.90, "UN", "10063021"},
        {2, "FEIJAO CARIOCA 1KG", "7891000200209", 8.49, "UN", "07133399"},
        {3, "CAFE TORRADO E MOIDO 500G", "7891000300305", 17.98, "UN", "09012100"},
        {4, "LEITE INTEGRAL 1L", "7891000400401", 4.79, "UN", "04012010"},
        {5, "BANANA PRATA KG", "2000005000004", 6.99, "KG", "08039000"},
    };
    for (const auto& p : produtos)
        Executar(
            c,
            "INSERT INTO CADPRO (PROCOD, PRONOME, PROREF, PROABREV, PROORI, PROUNI, PROTAB1, PROCUSTO, PROCLASS,"
            " CST_PISCOFINS, B8_J3_COD_ORIGEM, B8_I5_COD_CST_ICMS, TP_REG, INATIVO, BLOQVEN, PROCONTRESTOQUE)"
            " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, '01', '0', '102', 0, 'N', 'N', 'N')",
            {Variant(p.cod), Variant(std::string(p.nome)), Variant(std::to_string(p.cod)),
             Variant(std::string(p.nome).substr(0, 20)), Variant(std::string(p.barras)),
             Variant(std::string(p.unidade)), Variant(p.preco), Variant(p.preco * 0.7), Variant(std::string(p.ncm))});

    // An open order of that customer, to bring into a sale with F4.
    Executar(c, "INSERT INTO PEDRES (PEDNUM, CLICOD, VENCOD, PEDDATA, PEDHORA, SITUACAO, BAIXAEST, PEDTOT)"
                " VALUES (1, 2, 1, CURRENT_DATE, '0900', 'P', 'N', 58.88)");
    Executar(c, "INSERT INTO PEDPRO (PNUM, PSEQ, PPRO, PQTD, PUNI, PTOT, PDESC, PREF, PUNID)"
                " VALUES (1, 1, 1, 2, 24.90, 49.80, 'ARROZ TIPO 1 5KG', '1', 'UN')");
    Executar(c, "INSERT INTO PEDPRO (PNUM, PSEQ, PPRO, PQTD, PUNI, PTOT, PDESC, PREF, PUNID)"
                " VALUES (1, 2, 4, 2, 4.54, 9.08, 'LEITE INTEGRAL 1L', '4', 'UN')");

    // Wallets that receive payments ("C"): cash gives change, the cards
    // do not; no card program runs on the demo terminal. "D" on the sale
    // screen opens the payment screen on cash, "C" on the credit card.
    // Cash and debit are cash sales ("AV"); the back office sells on credit
    // ("AP") what the credit card pays, and the cash statement shows each
    // under its own total.
    Executar(c,
             "INSERT INTO CADCAR (CARCOD, CARTIPO, CARDEBCRE, ACEITATROCO, TPVENDA, D6_S9_CMP, D6_S9_CMP_NFE,"
             " D6_ACIONA_TEF, D6_DISPONIVEL_PDVSIST, TECLAPDV) VALUES (1, 'DINHEIRO', 'C', 'S', 'AV', '01', '01', 'N',"
             " 'S', 'D')");
    Executar(c, "INSERT INTO CADCAR (CARCOD, CARTIPO, CARDEBCRE, ACEITATROCO, TPVENDA, D6_S9_CMP, D6_S9_CMP_NFE,"
                " D6_ACIONA_TEF, D6_DISPONIVEL_PDVSIST) VALUES (2, 'CARTAO DE DEBITO', 'C', 'N', 'AV', '04', '04',"
                " 'N', 'S')");
    Executar(c, "INSERT INTO CADCAR (CARCOD, CARTIPO, CARDEBCRE, ACEITATROCO, TPVENDA, D6_S9_CMP, D6_S9_CMP_NFE,"
                " D6_ACIONA_TEF, D6_DISPONIVEL_PDVSIST, TECLAPDV) VALUES (3, 'CARTAO DE CREDITO', 'C', 'N', 'AP', '03',"
                " '03', 'N', 'S', 'C')");

    // The reasons a supervisor picks when deleting a pending sale.
    Executar(c, "INSERT INTO MOTIVO_DESISTENCIA (V2_ID, V2_MOTIVO) VALUES (1, 'CLIENTE DESISTIU DA COMPRA')");
    Executar(c, "INSERT INTO MOTIVO_DESISTENCIA (V2_ID, V2_MOTIVO) VALUES (2, 'CLIENTE SEM DINHEIRO')");
    Executar(c, "INSERT INTO MOTIVO_DESISTENCIA (V2_ID, V2_MOTIVO) VALUES (3, 'VENDA DIGITADA ERRADA')");

    // Terminal 1: no printer or scale, the SAT emulator driver on the
    // simulator library, no card program, product search cache on; its
    // sales are posted to the back office (there is no destination database
    // of its own).
    Executar(c,
             "INSERT INTO CAIXAPDV (NRCAIXA, IDENTIFICACAO, CONTROLAFTROCO, FTROCOVALFIXO, IMPRESSORA, PORTACOM,"
             " CODIGO_ATIVACAO_SAT, MODELO_SAT, CNPJ_SOFTWAREHOUSE, ASSINATURA_SAT, TRANSMITIR_VENDA, SITREG,"
             " H4_CAMPO_PESQUISA_PRODUTO, H4_V4_ID, H4_IMPRIME_NO_FIM, H4_V9_ID, H4_GAVETA, H4_CACHE_PESQUISA,"
             " H4_NFCE_AMBIENTE, H4_NFCE_NNF, H4_NFCE_SERIE, H4_NFCE_TPEMIS, H4_TABELA_PADRAO, H4_IMPRIMIR_ETIQUETA)"
             " VALUES (1, 'CAIXA 01', 'N', 0, 0, '', ?, 2, '16716114000172', 'SGR-SAT SISTEMA DE GESTAO E RETAGUARDA',"
             " 'S', 'A', 'PRONOME', 0, 'N', 0, 'N', 'S', 2, 0, 1, 1, 1, 'N')",
             {Variant(std::string(CodigoAtivacaoDemo))});

    // The parameters the start-up, the terminal configuration and the sale
    // screen's keys read.
    Executar(c, "INSERT INTO PARAMETRO_CATEGORIA (M4_ID, M4_DESCRICAO) VALUES (1, 'PDV')");
    Executar(c, "INSERT INTO PARAMETRO_SUBCATEGORIA (M5_ID, M5_M4_ID, M5_DESCRICAO) VALUES (1, 1, 'Geral')");
    struct TParametroDemo {
        int id;
        const char* descricao;
        int tipo;
        const char* valor;
    };
    // Types: 1 yes/no, 2 text, 3 decimal, 4 integer, 8 folder.
    const TParametroDemo parametros[] = {
        {55, "Carteira do dinheiro", 4, "1"},
        {63, "Tipo de controle de estoque no PDV", 4, "0"},
        {64, "Forçar lote no estoque", 1, "N"},
        {65, "Usar preço por lote", 1, "N"},
        {66, "Etiqueta de balança", 1, "N"},
        {67, "Quantidade de dígitos do código na etiqueta", 4, "5"},
        {68, "Etiqueta de balança com quantidade (1) ou preço (2)", 4, "1"},
        // No commission tool on the demo: commissions are not controlled.
        {73, "Controle de comissões (NAOCONTROLA desliga)", 2, "NAOCONTROLA"},
        {106, "Valor máximo de uma venda", 3, "10000"},
        {125, "Pasta da ferramenta de comissões da retaguarda", 8, ""},
        {171, "Quantidade máxima de um item", 3, "999"},
        // No QR code on the non-fiscal receipts (reprints, orders).
        {210, "QR code no comprovante não fiscal", 1, "N"},
        {215, "Pedido fechado disponível no PDV", 1, "N"},
        {291, "Cupom do pedido com CPF do cliente", 1, "N"},
        // The seller's limit holds; a discount above it is refused.
        {303, "Regra do desconto no fechamento da venda", 4, "1"},
        // F4 on the sale screen brings one order by its number.
        {305, "Tela de importação de pedidos (1 um pedido, 2 vários)", 4, "1"},
        {307, "Carteira do crédito de cliente", 4, "0"},
        {319, "Excluir ICMS da base do PIS/COFINS", 1, "N"},
        {320, "Modo da taxa de administração", 4, "0"},
        // "V" on the sale screen copies the last sale into a quick sale
        // after the operator's Yes.
        {349, "Cópia da última venda em venda rápida (1 pergunta, 2 supervisor)", 4, "1"},
    };
    for (const auto& p : parametros)
        Executar(c,
                 "INSERT INTO PARAMETRO (M6_ID, M6_DESCRICAO, M6_TIPO, M6_VALOR, M6_EXPLICACAO, M6_M5_ID, M6_DECIMAIS,"
                 " M6_OBRIGATORIO) VALUES (?, ?, ?, ?, ?, 1, 2, 'N')",
                 {Variant(p.id), Variant(std::string(p.descricao)), Variant(p.tipo), Variant(std::string(p.valor)),
                  Variant(std::string(p.descricao))});

    Executar(c, "INSERT INTO MENSSIS (CODIGO, INSTRUCAO1, INSTRUCAO2, INSTRUCAO3, DTVIGENCIA, MSGFISCAL) VALUES"
                " (1, 'OBRIGADO PELA PREFERENCIA', 'VOLTE SEMPRE', '', DATEADD(10 YEAR TO CURRENT_DATE), 'N')");
    Executar(c, "INSERT INTO MENSSIS (CODIGO, INSTRUCAO1, INSTRUCAO2, INSTRUCAO3, DTVIGENCIA, MSGFISCAL) VALUES"
                " (2, 'TROCAS SOMENTE COM O CUPOM', '', '', DATEADD(10 YEAR TO CURRENT_DATE), 'S')");
    c.Close();
}

// The NFC-e terminal: the company as its certificate names it (with a
// São Paulo registration), its CSC for homologation, and terminal 1 issuing
// NFC-e in homologation with that certificate and printing the receipt of
// every sale. The notes' IBS/CBS start (parameter 500) is left open.
void SemearNFCe(const std::string& caminho, const std::string& cnpj, const std::string& certificado,
                const std::string& senha)
{
    TSQLConnection c(Banco(caminho));
    c.Open();
    Executar(c,
             "UPDATE CADEMP SET EMPCGC = ?, EMPIE = '110042490114', E4_NFCE_HOMOLOGACAO_ID_TOKEN = 1,"
             " E4_NFCE_HOMOLOGACAO_COD_SEG = 'DEMONSTRACAO0KIVOSAT0CSC0HOMOLOGACAO' WHERE EMPCOD = 1",
             {Variant(cnpj)});
    Executar(c,
             "UPDATE CAIXAPDV SET MODELO_SAT = 11, H4_NFCE_AMBIENTE = 2, H4_NFCE_SERIE = 1, H4_NFCE_NNF = 0,"
             " H4_NFCE_TPEMIS = 1, H4_NFCE_CERTIFICADO_PATH = ?, H4_NFCE_CERTIFICADO_SENHA = ?,"
             " H4_NFCE_CERTIFICADO_SERIE = '', H4_IMPRIME_NO_FIM = 'S' WHERE NRCAIXA = 1",
             {Variant(certificado), Variant(senha)});
    Executar(c, "INSERT INTO PARAMETRO (M6_ID, M6_DESCRICAO, M6_TIPO, M6_VALOR, M6_EXPLICACAO, M6_M5_ID, M6_DECIMAIS,"
                " M6_OBRIGATORIO) VALUES (500, 'Início do IBS/CBS', 1, '', 'Início do IBS/CBS', 1, 0, 'N')");
    c.Close();
}

// The card terminal: the SiTef client on the exchange folders, the
// receipts of every sale and card payment on the report-based roll
// printer, and the card wallets calling the card program.
void SemearCartao(const std::string& caminho, const std::string& requisicao, const std::string& resposta)
{
    TSQLConnection c(Banco(caminho));
    c.Open();
    Executar(c,
             "UPDATE CAIXAPDV SET IMPRESSORA = 11, H4_V9_ID = 1, H4_TEF_PASTA_REQ = ?, H4_TEF_PASTA_RESP = ?,"
             " H4_TEF_CONFIRMA_IMPRESSAO = 'N', H4_IMPRIME_NO_FIM = 'S' WHERE NRCAIXA = 1",
             {Variant(requisicao), Variant(resposta)});
    Executar(c, "UPDATE CADCAR SET D6_ACIONA_TEF = 'S' WHERE CARCOD IN (2, 3)");
    c.Close();
}

// mode: of a new file; the INI file carries the databases' credentials and
// is its owner's only.
void EscreverArquivo(const fs::path& caminho, const std::string& texto, int modo = 0666)
{
    try {
        WriteFileBytes(caminho.string(), texto, modo);
    } catch (const std::exception&) {
        throw Exception("Não foi possível gravar " + caminho.string());
    }
}

std::string Erro(int numero) { return std::strerror(numero); }

// The folder given must be free for a new installation: missing, or an
// empty folder.
void ConferirDestino(const fs::path& destino)
{
    std::error_code erro;
    const fs::file_status st = fs::status(destino, erro);
    if (!fs::exists(st)) return;
    if (!fs::is_directory(st))
        throw Exception("A pasta da demonstração " + destino.string() + " é um arquivo, não uma pasta");
    if (fs::exists(destino / "KIVOSat.ini")) throw Exception("Já existe uma instalação em " + destino.string());
    if (!fs::is_empty(destino, erro)) throw Exception("A pasta " + destino.string() + " já existe e não está vazia");
}

// The folder the installation is built in, beside its final place.
fs::path PastaDeObra(const fs::path& destino)
{
    CriarPasta(destino.parent_path().string());
    std::string modelo = (destino.parent_path() / ("." + destino.filename().string() + ".criando-XXXXXX")).string();
    if (!mkdtemp(modelo.data())) {
        const int e = errno;
        if (e == EACCES || e == EPERM || e == EROFS)
            throw Exception("Sem permissão para gravar em " + destino.parent_path().string());
        throw Exception("Não foi possível criar a instalação em " + destino.parent_path().string() + ": " + Erro(e));
    }
    return modelo;
}

void CopiarSchemas(const fs::path& origem, const fs::path& destino)
{
    CriarPasta(destino);
    for (const auto& e : fs::directory_iterator(origem))
        if (e.is_regular_file() && e.path().extension() == ".xsd")
            fs::copy_file(e.path(), destino / e.path().filename(), fs::copy_options::overwrite_existing);
}

// The tax-authority simulator's data folder: its test authority and
// server certificate, the authorities of the client certificates it
// accepts, and the endpoint table that points the terminal at it (the
// port is that of a first start; the demo's launcher writes the table
// again every time it starts the simulator).
void PrepararSefaz(const fs::path& obra, const TCertificadoDemo& cert)
{
    const fs::path dados = obra / "sefaz";
    CriarPasta(dados);
    EscreverArquivo(dados / "ca-clientes.pem", cert.ConfiancaPem);
    TOpcoesSimuladorSefaz o;
    o.PastaDados = dados.string();
    o.PastaSchemas = (obra / "Schemas").string();
    o.ArquivoCAClientes = (dados / "ca-clientes.pem").string();
    try {
        TSimuladorSefaz sim(o);
        sim.Iniciar();
        sim.GravarTabelaServicos((obra / "ZUZuNFeServicos.ini").string());
        sim.Parar();
    } catch (const Exception&) {
        throw;
    } catch (const std::exception& e) {
        throw Exception(std::string("Não foi possível preparar o simulador da SEFAZ: ") + e.what());
    }
}

// The first that exists of the places of a file relative to the tool's
// prefix ("<prefix>/bin/" installed, "<build>/tools/demo/" in the build
// tree); the first place when none does, for the message.
std::string Procurar(const fs::path& relativo)
{
    const fs::path executavel = fs::path(ExcludeTrailingPathDelimiter(ExecutableFolder()));
    const fs::path lugares[] = {executavel.parent_path() / relativo, executavel.parent_path().parent_path() / relativo};
    for (const fs::path& l : lugares)
        if (fs::exists(l)) return l.string();
    return lugares[0].string();
}

void GravarIni(const fs::path& onde, const fs::path& pasta, TModoDemo modo)
{
    const uint16_t chave = CipherSettings().IniStartKey;
    const std::string credenciais = "USUARIO=" + EncryptIni(kUsuarioBanco, chave) + "\n" +
                                    "SENHA=" + EncryptIni(kSenhaBanco, chave) + "\n" + "SERVIDOR=\n";
    std::string texto = "[LOCALDB]\n" + credenciais + "DATABASE=" + (pasta / "LOCAL.FDB").string() +
                        "\n\n[ZIRADODU]\n" + credenciais + "DATABASE=" + (pasta / "ZIRADODU.FDB").string() +
                        "\n\n[ZIRADODU_DESTINO]\n" + credenciais + "DATABASE=\n";
    // The tax-authority simulator's test authority, trusted in place of
    // the system's CA bundle.
    if (modo == TModoDemo::NFCe) texto += "\n[WEBSERVICES]\nARQUIVO_CA=sefaz/ca.pem\n";
    texto += std::string("\n[DEMO]\nMODO=") + NomeModoDemo(modo) + "\n";
    EscreverArquivo(onde / "KIVOSat.ini", texto, 0600);
}

void Montar(const fs::path& obra, const fs::path& destino, const TOpcoesDemo& o, const TCertificadoDemo* cert)
{
    const fs::path local = obra / "LOCAL.FDB";
    const fs::path retaguarda = obra / "ZIRADODU.FDB";
    CriarBanco(local.string(), o.PastaSql, "local", o.GravacaoForcada);
    CriarBanco(retaguarda.string(), o.PastaSql, "backoffice", o.GravacaoForcada);
    SemearLocal(local.string());
    SemearRetaguarda(retaguarda.string());

    if (o.Modo == TModoDemo::NFCe) {
        CopiarSchemas(o.PastaSchemas, obra / "Schemas");
        CriarPasta(obra / "certificado");
        EscreverArquivo(obra / "certificado" / "empresa.pfx", cert->Pfx, 0600);
        PrepararSefaz(obra, *cert);
        SemearNFCe(retaguarda.string(), cert->CNPJ, (destino / "certificado" / "empresa.pfx").string(), cert->Senha);
    } else {
        // The emulator driver loads "libsatsim.so" from the program's folder.
        fs::copy_file(o.BibliotecaSat, obra / "libsatsim.so", fs::copy_options::overwrite_existing);
        CriarPasta(obra / "sat");
        EscreverArquivo(obra / "satsim.ini",
                        std::string("[SAT]\nCodigoAtivacao=") + CodigoAtivacaoDemo + "\nPastaEstado=sat\n");
    }
    if (o.Modo == TModoDemo::Cartao) {
        CriarPasta(obra / "tef" / "requisicao");
        CriarPasta(obra / "tef" / "resposta");
        SemearCartao(retaguarda.string(), (destino / "tef" / "requisicao").string() + "/",
                     (destino / "tef" / "resposta").string() + "/");
    }
    // The INI file last.
    GravarIni(obra, destino, o.Modo);
}

}  // namespace

const char* NomeModoDemo(TModoDemo modo)
{
    switch (modo) {
    case TModoDemo::NFCe: return "nfce";
    case TModoDemo::Cartao: return "cartao";
    case TModoDemo::Sat: break;
    }
    return "sat";
}

TOpcoesDemo OpcoesDemoPadrao(const std::string& pasta, TModoDemo modo)
{
    TOpcoesDemo o;
    o.Pasta = pasta;
    o.Modo = modo;
    o.PastaSql = Procurar(fs::path("share") / "kivosat" / "sql");
    o.BibliotecaSat = Procurar(fs::path("lib") / "kivosat" / "libsatsim.so");
    return o;
}

void CriarInstalacaoDemo(const TOpcoesDemo& opcoes)
{
    if (opcoes.Pasta.empty()) throw Exception("Informe a pasta da instalação de demonstração");
    fs::path destino = fs::absolute(opcoes.Pasta).lexically_normal();
    if (destino.filename().empty()) destino = destino.parent_path();
    ConferirDestino(destino);
    if (!fs::is_directory(opcoes.PastaSql)) throw Exception("Pasta de scripts não encontrada: " + opcoes.PastaSql);
    if (opcoes.Modo != TModoDemo::NFCe && !fs::exists(opcoes.BibliotecaSat))
        throw Exception("Biblioteca do simulador SAT não encontrada: " + opcoes.BibliotecaSat);

    // Everything that may refuse is read before anything is written.
    TCertificadoDemo cert;
    if (opcoes.Modo == TModoDemo::NFCe) {
        if (opcoes.PastaSchemas.empty())
            throw Exception("O modo NFC-e valida cada nota com os schemas oficiais da NF-e: informe a pasta do"
                            " pacote de schemas (PL_010_V1.30) com --schemas <pasta>");
        if (!fs::exists(fs::path(opcoes.PastaSchemas) / "nfe_v4.00.xsd"))
            throw Exception("Schemas da NF-e não encontrados em " + opcoes.PastaSchemas + " (falta nfe_v4.00.xsd)");
        cert = opcoes.Certificado.empty() ? CriarCertificadoDemo("MERCADINHO DEMONSTRACAO LTDA", CNPJEmpresaNFCeDemo)
                                          : LerCertificadoEmpresa(opcoes.Certificado, opcoes.SenhaCertificado);
    }

    const fs::path obra = PastaDeObra(destino);
    try {
        Montar(obra, destino, opcoes, &cert);
        // Into place at once: an empty folder of that name is replaced.
        if (std::rename(obra.c_str(), destino.c_str()) != 0) {
            const int e = errno;
            throw Exception("Não foi possível mover a instalação para " + destino.string() + ": " + Erro(e));
        }
    } catch (...) {
        std::error_code erro;
        fs::remove_all(obra, erro);
        throw;
    }
}

void EscreverIniDemo(const std::string& pastaInstalacao, TModoDemo modo)
{
    const fs::path pasta = fs::absolute(pastaInstalacao);
    GravarIni(pasta, pasta, modo);
}
