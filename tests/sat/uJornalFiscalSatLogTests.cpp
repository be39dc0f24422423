// The journal the sale logic consults before abandoning a sale: a sale the
// device signed (CF-e or NFC-e reply) counts, a failed send does not.

#include "platform/uBase64Codec.h"

#include "shell/uVariaveisGlobais.h"

#include "sale/uModelConfiguracao.h"
#include "sale/uModelUsuario.h"
#include "sale/uModelVenda.h"

#include "sat/uBLLSatLog.h"
#include "sat/uJornalFiscalSatLog.h"
#include "sat/uSatNulo.h"

#include "tests/support/core/uGlobaisFixture.h"
#include "tests/support/core/uTestDatabases.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

// Requests and replies go in through the log and are read back through the journal over the same
// two databases. The order matters: the rejected send is checked before the signed one for the
// same sale is written.
TEST(JornalFiscalSatLogTest, OnlyASuccessfulSendOfThatSaleAndTerminalCounts)
{
    TGlobaisFixture globais;
    TTestDatabases db;
    sat = std::make_shared<TSatNulo>();
    usuarioLogado = std::make_shared<TUsuario>();
    usuarioLogado->USUOPID = "OP01";
    configuracao = std::make_shared<TConfiguracao>();
    // Both objects receive pointers into db, which is declared before them and therefore destroyed
    // after them.
    TBLLSatLog log(&db.Local(), &db.BackOffice());
    TJornalFiscalSatLog jornal(&db.Local(), &db.BackOffice());

    // Writes the request first, because the reply is recorded on the row the request returns. The
    // terminal is fixed at 2.
    auto grava = [&](int nvenda, const std::string& resposta) {
        TVenda v;
        v.NVENDA = nvenda;
        v.NCAIXA = 2;
        std::unique_ptr<TSatLog> linha = log.Requisita_EnviarDadosVenda(v, "123", 10, "<CFe/>");
        log.Responde_EnviarDadosVenda(*linha, resposta);
    };
    grava(50, "2|06010|0000|rejeitado|||||||");
    EXPECT_FALSE(jornal.ExisteVendaTransmitida(50, 2));

    const std::string nfe = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><NFe><infNFe Id=\"NFe1\"/></NFe>";
    // Field 2 is 06000 and field 7 holds the signed document in Base64. The earlier rejection of
    // sale 50 must not hide this success.
    grava(50, "9|06000|0000||||" + EncodeBase64(nfe) + "|20261215100000|3526|10.00|||");
    EXPECT_TRUE(jornal.ExisteVendaTransmitida(50, 2));
    EXPECT_FALSE(jornal.ExisteVendaTransmitida(50, 3));
    EXPECT_FALSE(jornal.ExisteVendaTransmitida(51, 2));
}

}  // namespace
