/*
 * Fills a local database with finished sales so that tests run against grown tables. One routine
 * sends a single EXECUTE BLOCK that loops inside the engine; the other runs three prepared
 * statements once per sale. Both work in a transaction of their own that is rolled back on error,
 * so a failed seeding leaves no rows. Both use the same access key layout, which ChaveVendaAntiga
 * builds.
 */
#include "tests/support/core/uVendasAntigas.h"

#include "platform/db/uSqlConnection.h"

#include "persistence/uDBConnection.h"

#include <cstdio>
#include <memory>

std::string ChaveVendaAntiga(int n)
{
    // Room for 44 characters and the terminator. The number fills the last ten places, so sale 7
    // ends in 0000000007. The fixed part must stay equal to the literal in the SQL block below, or
    // looking up a block-seeded sale by its key finds nothing.
    char chave[45];
    std::snprintf(chave, sizeof chave, "3526010000000000000059000000000000%010d", n);
    return chave;
}

// Integer division sets session and day: sale 199 falls in session 1000 on 2021-01-04, sale 200 in
// session 1001 a day later. Items take keys 2n-1 and 2n, so sale 3 owns 5 and 6; two items of 10
// make its total of 20. The item switch becomes a constant condition in the block, and without
// items the sale still states two. A quantity of 0 inserts nothing.
void SemearVendasAntigas(TDBConnection& pLocal, int pQuantidade, bool pComItens)
{
    // Old sessions are numbered from 1000 on, away from the ones the
    // tests open.
    const std::string sql =
        "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN "
        "WHILE (I <= " +
        std::to_string(pQuantidade) +
        ") DO BEGIN "
        "INSERT INTO VEND (NVENDA, NCAIXA, CTRLABERTURA, CODCLIE, NOMCLIE, DTVENDA, HRVENDA, QTITENS, QTITENSCANC,"
        " VALTOTMERC, VALTOTAL, TOTRECEBIDO, VALTROCO, SITREG, NRCUPFISCAL, STATUS_ENVIADO, MODELO_DOC,"
        " NUM_SERIE_EQUIP, CHAVE_ACESSO, STCOD, C2_IMPRESSO, C2_NFCE_TRANSMITIDO) VALUES (:I, 3, 1000 + :I / 200, 1,"
        " 'CONSUMIDOR FINAL', DATE '2021-01-04' + :I / 200, TIME '10:00:00', 2, 0, 20, 20, 20, 0, 'V', :I, 1, '59',"
        " '900000001', '3526010000000000000059000000000000' || LPAD(:I, 10, '0'), 90, 'S', 'N'); "
        "IF (" +
        std::string(pComItens ? "1 = 1" : "1 = 0") +
        ") THEN BEGIN "
        "INSERT INTO VENPR (C3_ID, NVENDA, SEQ, NCAIXA, CTRLABERTURA, CODPROD, DESCR, QTDE, VALORUNI, TOTALITEM,"
        " SITREG) VALUES (2 * :I - 1, :I, 1, 3, 1000 + :I / 200, 1, 'PRODUTO', 1, 10, 10, 'V'); "
        "INSERT INTO VENPR (C3_ID, NVENDA, SEQ, NCAIXA, CTRLABERTURA, CODPROD, DESCR, QTDE, VALORUNI, TOTALITEM,"
        " SITREG) VALUES (2 * :I, :I, 2, 3, 1000 + :I / 200, 1, 'PRODUTO', 1, 10, 10, 'V'); END "
        "INSERT INTO VENTP (VENTP_ID, NVENDA, SEQ, NCAIXA, CTRLABERTURA, SITREG, VALOR, TROCO, SAQUE, CARCOD)"
        " VALUES (:I, :I, 1, 3, 1000 + :I / 200, 'V', 20, 0, 0, 1); "
        "IF (MOD(:I, 3) = 0) THEN "
        "INSERT INTO VENTEF (W1_ID, W1_VENTP_ID, W1_NSU, W1_CONFIRMADO, W1_CANCELADO, W1_VALOR_TOTAL)"
        " VALUES (:I, :I, :I, 'S', 'N', 20); "
        "I = I + 1; END END";
    TSQLConnection& c = *pLocal.getConnection();
    TSQLTransaction* tr = c.StartTransaction();
    try {
        c.Execute(sql, {}, tr);
    } catch (...) {
        c.Rollback(tr);
        throw;
    }
    c.Commit(tr);
}

// Here the sales share session 1000 and one date, and no item rows are written although each sale
// states one item. The range is half open: first 11 and count 10 write sales 11 to 20.
void SemearHistoricoDeCartao(TDBConnection& pLocal, int pPrimeira, int pQuantas)
{
    TSQLConnection& c = *pLocal.getConnection();
    std::unique_ptr<TSQLStatement> venda = c.Prepare(
        "INSERT INTO VEND (NVENDA, NCAIXA, CTRLABERTURA, CODCLIE, NOMCLIE, DTVENDA, HRVENDA, QTITENS, VALTOTMERC,"
        " VALTOTAL, TOTRECEBIDO, SITREG, NRCUPFISCAL, STATUS_ENVIADO, MODELO_DOC, CHAVE_ACESSO, STCOD)"
        " VALUES (?, 3, 1000, 1, 'CONSUMIDOR FINAL', DATE '2021-01-04', TIME '10:00:00', 1, 20, 20, 20, 'V', ?, 1,"
        " '59', ?, 90)");
    std::unique_ptr<TSQLStatement> pagamento =
        c.Prepare("INSERT INTO VENTP (VENTP_ID, NVENDA, SEQ, NCAIXA, CTRLABERTURA, SITREG, VALOR, TROCO, SAQUE, CARCOD,"
                  " S6_ACIONA_TEF) VALUES (?, ?, 1, 3, 1000, 'V', 20, 0, 0, ?, ?)");
    std::unique_ptr<TSQLStatement> transacao = c.Prepare(
        "INSERT INTO VENTEF (W1_ID, W1_VENTP_ID, W1_NSU, W1_CONFIRMADO, W1_IMPRESSO, W1_CANCELADO, W1_VALOR_TOTAL,"
        " W1_AI_ID) VALUES (?, ?, ?, 'S', 'S', 'N', 20, 60)");
    TSQLTransaction* tr = c.StartTransaction();
    try {
        for (int n = pPrimeira; n < pPrimeira + pQuantas; ++n) {
            const int resto = n % 10;
            // Last digits 0, 3 and 6 are the card sales: of 21 to 30 these are 23, 26 and 30.
            const bool cartao = resto == 0 || resto == 3 || resto == 6;
            // The values follow the order of the question marks. Sale, payment and card
            // transaction are written in that order, so each row refers to one already there.
            venda->ExecuteValues({Variant(n), Variant(n), Variant(ChaveVendaAntiga(n))}, tr);
            pagamento->ExecuteValues({Variant(n), Variant(n), Variant(cartao ? 2 : 1), Variant(cartao ? "S" : "N")},
                                     tr);
            if (cartao) transacao->ExecuteValues({Variant(n), Variant(n), Variant(std::to_string(n))}, tr);
        }
    } catch (...) {
        c.Rollback(tr);
        throw;
    }
    c.Commit(tr);
}
