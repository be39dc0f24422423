/*
 * Builds the back-office rows an order or quick-sale test starts from, and turns message boxes and
 * sale items into text that can be compared. Each writer puts a header row and its numbered lines
 * into one SQL string and runs it with a single Exec. Lines are selected out of CADPRO, so a
 * product has to exist there before it can be sold.
 */
#include "tests/screens/uPedidosFixture.h"

#include "platform/uSysUtils.h"

#include "sale/uModelVendaItem.h"

namespace {
// Customer 4's CLICGC has 13 digits, fitting neither a CPF (11) nor a CNPJ (14), and its CLIMARCA
// stays null.
const char* const kExtras = R"(
INSERT INTO PARAMETRO (M6_ID, M6_DESCRICAO, M6_TIPO, M6_VALOR, M6_EXPLICACAO, M6_M5_ID) VALUES (215, 'Pedido fechado', 1, 'N', 'x', 1);
INSERT INTO PARAMETRO (M6_ID, M6_DESCRICAO, M6_TIPO, M6_VALOR, M6_EXPLICACAO, M6_M5_ID) VALUES (291, 'Entrega', 1, 'N', 'x', 1);
INSERT INTO PARAMETRO (M6_ID, M6_DESCRICAO, M6_TIPO, M6_VALOR, M6_EXPLICACAO, M6_M5_ID) VALUES (305, 'Tela de pedidos', 4, '1', 'x', 1);
INSERT INTO CADCLI (CLICOD, CLINOME, CLIMARCA, CLICGC, CLIUF) VALUES (3, 'MERCADO BOM PRECO', 'BOM PRECO', '11222333000181', 'SP');
INSERT INTO CADCLI (CLICOD, CLINOME, CLICGC, CLIUF) VALUES (4, 'JOSE SEM DOCUMENTO', '1234567890123', 'SP');
)";

// A decimal comma would split one number into two SQL values, so 24,9 is written as 24.9.
std::string Num(double v)
{
    std::string s = FloatToStr(v);
    for (char& c : s)
        if (c == ',') c = '.';
    return s;
}
}  // namespace

void TPedidosTest::SetUp()
{
    // The base set-up runs first because kExtras is written to the back office it prepares.
    TDialogosVendaTest::SetUp();
    TTestDatabases::Exec(db.BackOffice(), kExtras);
}

void TPedidosTest::Pedido(int pednum, int clicod, const std::vector<TLinhaPedido>& linhas, const std::string& situacao,
                          const std::string& obs, const std::string& protocolo)
{
    double total = 0;
    for (const auto& l : linhas) total += l.qtd * l.preco;
    std::string sql = "INSERT INTO PEDRES (PEDNUM, CLICOD, VENCOD, PEDDATA, PEDHORA, SITUACAO, PEDOBS, PROTOCOLO,"
                      " BAIXAEST, PEDTOT) VALUES (" +
                      std::to_string(pednum) + ", " + std::to_string(clicod) + ", 4, current_date, '0930', '" +
                      situacao + "', '" + obs + "', '" + protocolo + "', 'N', " + Num(total) + ");";
    int seq = 0;
    for (const auto& l : linhas) {
        ++seq;
        const std::string p = std::to_string(l.procod);
        // A procod absent from CADPRO selects nothing, so its line is skipped without an error
        // although PEDTOT already counts it.
        sql += "INSERT INTO PEDPRO (PNUM, PSEQ, PPRO, PQTD, PUNI, PTOT, PDESC, PREF, PUNID) SELECT " +
               std::to_string(pednum) + ", " + std::to_string(seq) + ", " + p + ", " + Num(l.qtd) + ", " +
               Num(l.preco) + ", " + Num(l.qtd * l.preco) +
               ", substring(PRONOME from 1 for 50), PROREF, PROUNI FROM CADPRO WHERE PROCOD = " + p + ";";
    }
    TTestDatabases::Exec(db.BackOffice(), sql);
}

void TPedidosTest::VendaRapida(int cupnum, int numeroDia, int nrComanda, int dias,
                               const std::vector<TLinhaVendaRapida>& linhas, int clicod)
{
    double total = 0;
    // Any non-null status leaves the line out of the total: 2 x 5.00 plus a "*" line of 1 x 3.00
    // gives 10.00.
    for (const auto& l : linhas)
        if (!l.status) total += l.qtd * l.preco;
    // An unknown clicod yields no CUPRES row. A negative dias dates the sale in the past.
    std::string sql = "INSERT INTO CUPRES (CUPNUM, CUPDATA, CUPSTATUS, CUPNUMDIA, NRCOMANDA, CLICOD, CLINOME, VENCOD,"
                      " CUPHORA, VL_MERC, VL_DESC, VL_TOTAL, CUPCPF) SELECT " +
                      std::to_string(cupnum) + ", current_date + " + std::to_string(dias) + ", 'P', " +
                      std::to_string(numeroDia) + ", " + std::to_string(nrComanda) +
                      ", CLICOD, CLINOME, 4, '10:15:00', " + Num(total) + ", 0, " + Num(total) +
                      ", CLICGC FROM CADCLI WHERE CLICOD = " + std::to_string(clicod) + ";";
    int seq = 0;
    for (const auto& l : linhas) {
        // Cancelled lines take a sequence number too.
        ++seq;
        const std::string p = std::to_string(l.procod);
        sql +=
            "INSERT INTO CUPPRO (CUPNUM, SEQ, PROCOD, PROREF, PRONOME, QTD, UNID, VL_UNITARIO, VL_DESCONTO, VL_TOTAL,"
            " NRCOMANDA, CUPSTATUS) SELECT " +
            std::to_string(cupnum) + ", " + std::to_string(seq) + ", " + p +
            ", PROREF, substring(PRONOME from 1 for 50), " + Num(l.qtd) + ", PROUNI, " + Num(l.preco) + ", 0, " +
            Num(l.qtd * l.preco) + ", " + std::to_string(nrComanda) + ", " +
            (l.status ? "'" + std::string(l.status) + "'" : std::string("null")) + " FROM CADPRO WHERE PROCOD = " + p +
            ";";
    }
    TTestDatabases::Exec(db.BackOffice(), sql);
}

// Only updates: an id with no PARAMETRO row changes nothing.
void TPedidosTest::Parametro(int id, const std::string& valor)
{
    TTestDatabases::Exec(db.BackOffice(),
                         "UPDATE PARAMETRO SET M6_VALOR = '" + valor + "' WHERE M6_ID = " + std::to_string(id) + ";");
}

// FVistas keeps its place between calls, so after two boxes were returned the next call starts at
// the third. This relies on the list only growing.
std::vector<std::string> TPedidosTest::NovasCaixas()
{
    std::vector<std::string> r;
    for (; FVistas < caixas->Caixas.size(); ++FVistas)
        r.push_back(caixas->Caixas[FVistas].titulo + ": " + caixas->Caixas[FVistas].texto);
    return r;
}

// A null sale and one without live items both give an empty string.
std::string ItensDaVenda(const TVenda* v)
{
    std::string s;
    if (!v) return s;
    for (TVendaItem* i : v->Itens)
        if (!i->Cancelado()) s += std::to_string(i->CODPROD) + "x" + FloatToStr(i->QTDE) + ";";
    return s;
}
