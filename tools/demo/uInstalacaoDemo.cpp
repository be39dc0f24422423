#include "uInstalacaoDemo.h"

#include <filesystem>
#include <fstream>

#include "db/uSqlConnection.h"
#include "db/uSqlScript.h"
#include "uBLLUsuario.h"
#include "uCipherSettings.h"
#include "uDMConexao.h"
#include "uFiles.h"
#include "uSysUtils.h"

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
    Executar(c,
             "INSERT INTO CADEMP (EMPCOD, EMPNOME, NOMEABREVIADO, EMPCGC, EMPIE, EMPFONE, EMPUF, EMPCEP, EMPEND,"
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
    Executar(c,
             "INSERT INTO TB005 (I5_COD_CST, I5_DESCRICAO, I5_TRIBUTADO, I5_CST_ATIVO, I5_GRAVA_CEST_NFE)"
             " VALUES ('102', 'TRIBUTADA PELO SIMPLES NACIONAL SEM PERMISSAO DE CREDITO', 'N', 'S', 'N')");
    Executar(c,
             "INSERT INTO TB003 (I3_COD_CST, I3_DESCRICAO, I3_CST_ATIVO, I3_TIPO_CFOP, I3_TRIBUTADO)"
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
        Executar(c,
                 "INSERT INTO CADPRO (PROCOD, PRONOME, PROREF, PROABREV, PROORI, PROUNI, PROTAB1, PROCUSTO, PROCLASS,"
                 " CST_PISCOFINS, B8_J3_COD_ORIGEM, B8_I5_COD_CST_ICMS, TP_REG, INATIVO, BLOQVEN, PROCONTRESTOQUE)"
                 " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, '01', '0', '102', 0, 'N', 'N', 'N')",
                 {Variant(p.cod), Variant(std::string(p.nome)), Variant(std::to_string(p.cod)),
                  Variant(std::string(p.nome).substr(0, 20)), Variant(std::string(p.barras)),
                  Variant(std::string(p.unidade)), Variant(p.preco), Variant(p.preco * 0.7),
                  Variant(std::string(p.ncm))});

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
    Executar(c,
             "INSERT INTO CADCAR (CARCOD, CARTIPO, CARDEBCRE, ACEITATROCO, TPVENDA, D6_S9_CMP, D6_S9_CMP_NFE,"
             " D6_ACIONA_TEF, D6_DISPONIVEL_PDVSIST, TECLAPDV) VALUES (1, 'DINHEIRO', 'C', 'S', '01', '01', '01', 'N',"
             " 'S', 'D')");
    Executar(c,
             "INSERT INTO CADCAR (CARCOD, CARTIPO, CARDEBCRE, ACEITATROCO, TPVENDA, D6_S9_CMP, D6_S9_CMP_NFE,"
             " D6_ACIONA_TEF, D6_DISPONIVEL_PDVSIST) VALUES (2, 'CARTAO DE DEBITO', 'C', 'N', '04', '04', '04',"
             " 'N', 'S')");
    Executar(c,
             "INSERT INTO CADCAR (CARCOD, CARTIPO, CARDEBCRE, ACEITATROCO, TPVENDA, D6_S9_CMP, D6_S9_CMP_NFE,"
             " D6_ACIONA_TEF, D6_DISPONIVEL_PDVSIST, TECLAPDV) VALUES (3, 'CARTAO DE CREDITO', 'C', 'N', '03', '03',"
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

    // The parameters the start-up and the terminal configuration read.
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
        {215, "Pedido fechado disponível no PDV", 1, "N"},
        {291, "Cupom do pedido com CPF do cliente", 1, "N"},
        // The seller's limit holds; a discount above it is refused.
        {303, "Regra do desconto no fechamento da venda", 4, "1"},
        // F4 on the sale screen brings one order by its number.
        {305, "Tela de importação de pedidos (1 um pedido, 2 vários)", 4, "1"},
        {307, "Carteira do crédito de cliente", 4, "0"},
        {319, "Excluir ICMS da base do PIS/COFINS", 1, "N"},
        {320, "Modo da taxa de administração", 4, "0"},
    };
    for (const auto& p : parametros)
        Executar(c,
                 "INSERT INTO PARAMETRO (M6_ID, M6_DESCRICAO, M6_TIPO, M6_VALOR, M6_EXPLICACAO, M6_M5_ID, M6_DECIMAIS,"
                 " M6_OBRIGATORIO) VALUES (?, ?, ?, ?, ?, 1, 2, 'N')",
                 {Variant(p.id), Variant(std::string(p.descricao)), Variant(p.tipo), Variant(std::string(p.valor)),
                  Variant(std::string(p.descricao))});

    Executar(c,
             "INSERT INTO MENSSIS (CODIGO, INSTRUCAO1, INSTRUCAO2, INSTRUCAO3, DTVIGENCIA, MSGFISCAL) VALUES"
             " (1, 'OBRIGADO PELA PREFERENCIA', 'VOLTE SEMPRE', '', DATEADD(10 YEAR TO CURRENT_DATE), 'N')");
    Executar(c,
             "INSERT INTO MENSSIS (CODIGO, INSTRUCAO1, INSTRUCAO2, INSTRUCAO3, DTVIGENCIA, MSGFISCAL) VALUES"
             " (2, 'TROCAS SOMENTE COM O CUPOM', '', '', DATEADD(10 YEAR TO CURRENT_DATE), 'S')");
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

}  // namespace

TOpcoesDemo OpcoesDemoPadrao(const std::string& pasta)
{
    return TOpcoesDemo{pasta, KIVO_DEMO_SQL_DIR, KIVO_DEMO_SATSIM};
}

void CriarInstalacaoDemo(const TOpcoesDemo& opcoes)
{
    if (opcoes.Pasta.empty()) throw Exception("Informe a pasta da instalação de demonstração");
    const fs::path pasta = fs::absolute(opcoes.Pasta);
    const fs::path ini = pasta / "KIVOSat.ini";
    if (fs::exists(ini)) throw Exception("Já existe uma instalação em " + pasta.string());
    if (!fs::is_directory(opcoes.PastaSql)) throw Exception("Pasta de scripts não encontrada: " + opcoes.PastaSql);
    if (!fs::exists(opcoes.BibliotecaSat))
        throw Exception("Biblioteca do simulador SAT não encontrada: " + opcoes.BibliotecaSat);
    fs::create_directories(pasta);

    const fs::path local = pasta / "LOCAL.FDB";
    const fs::path retaguarda = pasta / "ZIRADODU.FDB";
    // Leftovers of a run that failed half-way are made again.
    for (const fs::path& p : {local, retaguarda}) fs::remove(p);
    CriarBanco(local.string(), opcoes.PastaSql, "local", opcoes.GravacaoForcada);
    CriarBanco(retaguarda.string(), opcoes.PastaSql, "backoffice", opcoes.GravacaoForcada);
    SemearLocal(local.string());
    SemearRetaguarda(retaguarda.string());

    // The emulator driver loads "libsatsim.so" from the program's folder.
    fs::copy_file(opcoes.BibliotecaSat, pasta / "libsatsim.so", fs::copy_options::overwrite_existing);
    fs::create_directories(pasta / "sat");
    EscreverArquivo(pasta / "satsim.ini",
                    std::string("[SAT]\nCodigoAtivacao=") + CodigoAtivacaoDemo + "\nPastaEstado=sat\n");

    // The INI file last: its presence marks a complete installation.
    EscreverIniDemo(pasta.string());
}

void EscreverIniDemo(const std::string& pastaInstalacao)
{
    const fs::path pasta = fs::absolute(pastaInstalacao);
    const uint16_t chave = CipherSettings().IniStartKey;
    const std::string credenciais = "USUARIO=" + EncryptIni(kUsuarioBanco, chave) + "\n" + "SENHA=" +
                                    EncryptIni(kSenhaBanco, chave) + "\n" + "SERVIDOR=\n";
    EscreverArquivo(pasta / "KIVOSat.ini", "[LOCALDB]\n" + credenciais + "DATABASE=" + (pasta / "LOCAL.FDB").string() +
                                               "\n\n[ZIRADODU]\n" + credenciais + "DATABASE=" +
                                               (pasta / "ZIRADODU.FDB").string() + "\n\n[ZIRADODU_DESTINO]\n" +
                                               credenciais + "DATABASE=\n",
                    0600);
}
