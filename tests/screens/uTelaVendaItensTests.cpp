// Items and quantities typed or scanned into the real sale screen: product and pack barcodes, scale labels of every
// width and kind, each step of the price chain, weighing on the scale simulator, and the quantity rules.

#include "shell/uVariaveisGlobais.h"

#include "sale/uModelCaixaPDV.h"
#include "sale/uModelConfiguracao.h"
#include "sale/uModelVenda.h"
#include "sale/uModelVendaItem.h"

#include "devices/scale/uBalancaMagna.h"
#include "devices/uBalancaNula.h"

#include "tools/balancasim/uSimuladorBalanca.h"

#include "tests/screens/uTelaVendaFixture.h"
#include "tests/support/uPausasGravadas.h"

#include <QLabel>
#include <QLineEdit>

#include <algorithm>
#include <gtest/gtest.h>
#include <optional>

namespace {

// Products 20 to 22 carry the code 123 padded to three, four and five digits, one for each label
// width, and 21 has a different price in each table (5, 4 and 2.5) so that the expected value
// tells which table was used. Products 26 to 28 have codes that each miss one trait of a scale
// label: 12 characters, 14 characters, or a first digit other than 2. Products 23 and 31 have no
// price at all, 30 has one in table 2 alone, and 29 costs 9 from one unit and 8 from ten.
const char* const kProdutos = R"(
INSERT INTO CADPRO (PROCOD, PRONOME, PROREF, PROORI, PROORIEMB, QTDE_EMB, PROUNI, PROTAB1, PROTAB2, PROTAB3, PROCLASS, B8_J3_COD_ORIGEM, TP_REG, INATIVO, BLOQVEN, PROGRU, PROFAB, B8_I5_COD_CST_ICMS, CST_PISCOFINS)
    VALUES (20, 'ETIQUETA TRES', 'ET3', '123', NULL, NULL, 'KG', 10, 0, 0, '10063021', '0', 0, 'N', 'N', 1, 10, '00', '01');
INSERT INTO CADPRO (PROCOD, PRONOME, PROREF, PROORI, PROORIEMB, QTDE_EMB, PROUNI, PROTAB1, PROTAB2, PROTAB3, PROCLASS, B8_J3_COD_ORIGEM, TP_REG, INATIVO, BLOQVEN, PROGRU, PROFAB, B8_I5_COD_CST_ICMS, CST_PISCOFINS)
    VALUES (21, 'ETIQUETA QUATRO', 'ET4', '0123', NULL, NULL, 'KG', 5, 4, 2.5, '10063021', '0', 0, 'N', 'N', 1, 10, '00', '01');
INSERT INTO CADPRO (PROCOD, PRONOME, PROREF, PROORI, PROORIEMB, QTDE_EMB, PROUNI, PROTAB1, PROTAB2, PROTAB3, PROCLASS, B8_J3_COD_ORIGEM, TP_REG, INATIVO, BLOQVEN, PROGRU, PROFAB, B8_I5_COD_CST_ICMS, CST_PISCOFINS)
    VALUES (22, 'ETIQUETA CINCO', 'ET5', '00123', NULL, NULL, 'KG', 8, 0, 0, '10063021', '0', 0, 'N', 'N', 1, 10, '00', '01');
INSERT INTO CADPRO (PROCOD, PRONOME, PROREF, PROORI, PROORIEMB, QTDE_EMB, PROUNI, PROTAB1, PROTAB2, PROTAB3, PROCLASS, B8_J3_COD_ORIGEM, TP_REG, INATIVO, BLOQVEN, PROGRU, PROFAB, B8_I5_COD_CST_ICMS, CST_PISCOFINS)
    VALUES (23, 'SEM PRECO', 'SP', '0999', NULL, NULL, 'KG', 0, 0, 0, '10063021', '0', 0, 'N', 'N', 1, 10, '00', '01');
INSERT INTO CADPRO (PROCOD, PRONOME, PROREF, PROORI, PROORIEMB, QTDE_EMB, PROUNI, PROTAB1, PROTAB2, PROTAB3, PROCLASS, B8_J3_COD_ORIGEM, TP_REG, INATIVO, BLOQVEN, PROGRU, PROFAB, B8_I5_COD_CST_ICMS, CST_PISCOFINS)
    VALUES (24, 'PESADO', 'PES', '7890000000240', NULL, NULL, 'KG', 20, 0, 0, '10063021', '0', 0, 'N', 'N', 1, 10, '00', '01');
INSERT INTO CADPRO (PROCOD, PRONOME, PROREF, PROORI, PROORIEMB, QTDE_EMB, PROUNI, PROTAB1, PROTAB2, PROTAB3, PROCLASS, B8_J3_COD_ORIGEM, TP_REG, INATIVO, BLOQVEN, PROGRU, PROFAB, B8_I5_COD_CST_ICMS, CST_PISCOFINS)
    VALUES (25, 'LEITE', 'LEI', '7890000000257', '17890000000254', 12, 'UN', 3, 0, 0, '10063021', '0', 0, 'N', 'N', 1, 10, '00', '01');
INSERT INTO CADPRO (PROCOD, PRONOME, PROREF, PROORI, PROORIEMB, QTDE_EMB, PROUNI, PROTAB1, PROTAB2, PROTAB3, PROCLASS, B8_J3_COD_ORIGEM, TP_REG, INATIVO, BLOQVEN, PROGRU, PROFAB, B8_I5_COD_CST_ICMS, CST_PISCOFINS)
    VALUES (26, 'DOZE', 'D12', '200000000012', NULL, NULL, 'UN', 1, 0, 0, '10063021', '0', 0, 'N', 'N', 1, 10, '00', '01');
INSERT INTO CADPRO (PROCOD, PRONOME, PROREF, PROORI, PROORIEMB, QTDE_EMB, PROUNI, PROTAB1, PROTAB2, PROTAB3, PROCLASS, B8_J3_COD_ORIGEM, TP_REG, INATIVO, BLOQVEN, PROGRU, PROFAB, B8_I5_COD_CST_ICMS, CST_PISCOFINS)
    VALUES (27, 'QUATORZE', 'Q14', '7890000000271', '20000000000014', 2, 'UN', 1.5, 0, 0, '10063021', '0', 0, 'N', 'N', 1, 10, '00', '01');
INSERT INTO CADPRO (PROCOD, PRONOME, PROREF, PROORI, PROORIEMB, QTDE_EMB, PROUNI, PROTAB1, PROTAB2, PROTAB3, PROCLASS, B8_J3_COD_ORIGEM, TP_REG, INATIVO, BLOQVEN, PROGRU, PROFAB, B8_I5_COD_CST_ICMS, CST_PISCOFINS)
    VALUES (28, 'NAO DOIS', 'ND', '3012300000017', NULL, NULL, 'UN', 2, 0, 0, '10063021', '0', 0, 'N', 'N', 1, 10, '00', '01');
INSERT INTO CADPRO (PROCOD, PRONOME, PROREF, PROORI, PROORIEMB, QTDE_EMB, PROUNI, PROTAB1, PROTAB2, PROTAB3, PROCLASS, B8_J3_COD_ORIGEM, TP_REG, INATIVO, BLOQVEN, PROGRU, PROFAB, B8_I5_COD_CST_ICMS, CST_PISCOFINS)
    VALUES (29, 'PROMOCAO', 'PRO', '7890000000295', NULL, NULL, 'UN', 10, 0, 0, '10063021', '0', 0, 'N', 'N', 1, 10, '00', '01');
INSERT INTO CADPRO (PROCOD, PRONOME, PROREF, PROORI, PROORIEMB, QTDE_EMB, PROUNI, PROTAB1, PROTAB2, PROTAB3, PROCLASS, B8_J3_COD_ORIGEM, TP_REG, INATIVO, BLOQVEN, PROGRU, PROFAB, B8_I5_COD_CST_ICMS, CST_PISCOFINS)
    VALUES (30, 'TABELA DOIS', 'TB2', '7890000000301', NULL, NULL, 'UN', 0, 6, 0, '10063021', '0', 0, 'N', 'N', 1, 10, '00', '01');
INSERT INTO CADPRO (PROCOD, PRONOME, PROREF, PROORI, PROORIEMB, QTDE_EMB, PROUNI, PROTAB1, PROTAB2, PROTAB3, PROCLASS, B8_J3_COD_ORIGEM, TP_REG, INATIVO, BLOQVEN, PROGRU, PROFAB, B8_I5_COD_CST_ICMS, CST_PISCOFINS)
    VALUES (31, 'SEM TABELA', 'ST', '7890000000318', NULL, NULL, 'UN', 0, 0, 0, '10063021', '0', 0, 'N', 'N', 1, 10, '00', '01');
INSERT INTO CADPRO (PROCOD, PRONOME, PROREF, PROORI, PROORIEMB, QTDE_EMB, PROUNI, PROTAB1, PROTAB2, PROTAB3, PROCLASS, B8_J3_COD_ORIGEM, TP_REG, INATIVO, BLOQVEN, PROGRU, PROFAB, B8_I5_COD_CST_ICMS, CST_PISCOFINS)
    VALUES (32, 'TABELA TRES', 'TB3', '7890000000325', NULL, NULL, 'UN', 7, 0, 3.33, '10063021', '0', 0, 'N', 'N', 1, 10, '00', '01');
INSERT INTO PRECO_PROMOCIONAL (CJ_ID, CJ_PROCOD, CJ_QUANTIDADE, CJ_PRECO) VALUES (1, 29, 1, 9);
INSERT INTO PRECO_PROMOCIONAL (CJ_ID, CJ_PROCOD, CJ_QUANTIDADE, CJ_PRECO) VALUES (2, 29, 10, 8);
UPDATE CADCLI SET CLITAB = '3' WHERE CLICOD = 2;
)";

// What stands on the scale port: no scale, a simulated scale reporting 1.234 kg, or one reporting
// zero.
enum TBalancaCaso { bcNula, bcPeso, bcPesoZero };

// One row of the table: the label settings, price table, customer and scale to set up, what the
// operator types, and the item or the error that must come of it.
struct TCasoItem {
    const char* nome;
    // Whether scale labels are recognised at all; when off, a code shaped like a label is looked
    // up whole as a barcode.
    bool etiquetas;
    // How many digits after the leading 2 form the product code.
    int digitos;
    // Whether the digits after the product code hold a quantity or a total price.
    TTipoEtiqueta tipo;
    // The terminal's price table. With 0 the rows expect table 1, and the customer's table comes
    // into play in the rows that identify a customer.
    int tabelaPadrao;
    bool cliente;  // the sale is opened for customer 2 (price table 3) first
    TBalancaCaso balanca;
    const char* quantidade;  // typed with "*" before the code ("" none)
    const char* codigo;
    int procod;  // 0: refused
    // The quantity sold, or on a refused row the quantity the controller still holds afterwards.
    double qtd;
    // The unit price, which a refused row does not check.
    double preco;
    // A part of the error text, looked for inside the message.
    const char* erro;
};

class TelaVendaItens : public TTelaVendaTest {
protected:
    void SetUp() override
    {
        TTelaVendaTest::SetUp();
        // The skip in the base SetUp does not stop this function; without the check it would go on
        // to load products for a test that will not run.
        if (IsSkipped()) return;
        TTestDatabases::Exec(db.BackOffice(), kProdutos);
    }
    // One simulator serves the whole test, so each row has to clear what the row before it
    // scripted.
    TSimuladorBalanca sim;
    TPausasGravadas pausas;
};

// Runs each row on a screen of its own and checks the sold item, or the refusal, together with the
// state left for the next item.
TEST_F(TelaVendaItens, EachCodeFindsItsProductPriceAndQuantity)
{
    // Label 2012300125007 with 4 digits splits into 2, product 0123, value 0012500 and a last
    // digit that is left out. As a quantity the value is 12.5. As a price it is 125.00, and the
    // quantity is that divided by the unit price: 25 at 5 (table 1), 31.25 at 4 (table 2), 50 at
    // 2.5 (table 3). With 3 digits, 2123000015009 gives 1500, so 1.5 as a quantity, or 15.00 / 10
    // = 1.5 as a price. The pack row sells 2 x 12 = 24 units at the unit price of 3.
    const TCasoItem casos[] = {
        {"barcode", false, 0, etqQTD, 0, false, bcNula, "", "7890000000011", 1, 1, 25.90, ""},
        {"barcode with a typed quantity", false, 0, etqQTD, 0, false, bcNula, "3", "7890000000011", 1, 3, 25.90, ""},
        {"pack barcode: quantity times the pack", false, 0, etqQTD, 0, false, bcNula, "2", "17890000000254", 25, 24, 3,
         ""},
        {"unknown code", false, 0, etqQTD, 0, false, bcNula, "", "999", 0, 1, 0, "Código de Barras 999 não Localizado"},
        {"a code longer than any barcode column", false, 0, etqQTD, 0, false, bcNula, "", "789000000001123", 0, 1, 0,
         "Código de Barras 789000000001123 não Localizado"},
        {"quantity label, 3 digits", true, 3, etqQTD, 0, false, bcNula, "", "2123000015009", 20, 1.5, 10, ""},
        {"quantity label, 4 digits", true, 4, etqQTD, 0, false, bcNula, "", "2012300125007", 21, 12.5, 5, ""},
        {"quantity label, 5 digits", true, 5, etqQTD, 0, false, bcNula, "", "2001230020009", 22, 2, 8, ""},
        {"price label, 3 digits", true, 3, etqPreco, 0, false, bcNula, "", "2123000015009", 20, 1.5, 10, ""},
        {"price label, 4 digits", true, 4, etqPreco, 0, false, bcNula, "", "2012300125007", 21, 25, 5, ""},
        {"price label, 5 digits", true, 5, etqPreco, 0, false, bcNula, "", "2001230020009", 22, 2.5, 8, ""},
        {"price label on the default table", true, 4, etqPreco, 2, false, bcNula, "", "2012300125007", 21, 31.25, 4,
         ""},
        {"price label on the customer's table", true, 4, etqPreco, 0, true, bcNula, "", "2012300125007", 21, 50, 2.5,
         ""},
        {"price label without a price", true, 4, etqPreco, 0, false, bcNula, "", "2099900125007", 0, 1, 0,
         "O produto (SP - SEM PRECO) está sem preço na tabela 1"},
        {"price label without a price on the customer's table", true, 4, etqPreco, 0, true, bcNula, "", "2099900125007",
         0, 1, 0, "O produto (SP - SEM PRECO) está sem preço na tabela 3"},
        {"label code not found", true, 4, etqQTD, 0, false, bcNula, "", "2777700125007", 0, 1, 0,
         "Código de Barras 7777 não Localizado"},
        {"12 characters: a barcode", true, 4, etqQTD, 0, false, bcNula, "", "200000000012", 26, 1, 1, ""},
        {"14 characters: a (pack) barcode", true, 4, etqQTD, 0, false, bcNula, "", "20000000000014", 27, 2, 1.5, ""},
        {"not beginning with 2: a barcode", true, 4, etqQTD, 0, false, bcNula, "", "3012300000017", 28, 1, 2, ""},
        {"labels off: a barcode", false, 4, etqQTD, 0, false, bcNula, "", "2012300125007", 0, 1, 0,
         "Código de Barras 2012300125007 não Localizado"},
        {"promotion for one", false, 0, etqQTD, 0, false, bcNula, "", "7890000000295", 29, 1, 9, ""},
        {"promotion for ten", false, 0, etqQTD, 0, false, bcNula, "10", "7890000000295", 29, 10, 8, ""},
        {"customer's table", false, 0, etqQTD, 0, true, bcNula, "", "7890000000325", 32, 1, 3.33, ""},
        {"customer's table without a price", false, 0, etqQTD, 0, true, bcNula, "", "7890000000318", 0, 1, 0,
         "O produto (ST SEM TABELA) está sem preço na tabela 3 Definida para o cliente"},
        {"default price table", false, 0, etqQTD, 2, false, bcNula, "", "7890000000301", 30, 1, 6, ""},
        {"no price at all", false, 0, etqQTD, 0, false, bcNula, "", "7890000000318", 0, 1, 0,
         "O produto (ST SEM TABELA) está sem preço na tabela 1"},
        {"KG weighed", false, 0, etqQTD, 0, false, bcPeso, "", "7890000000240", 24, 1.234, 20, ""},
        {"KG with a typed quantity is not weighed", false, 0, etqQTD, 0, false, bcPeso, "2", "7890000000240", 24, 2, 20,
         ""},
        {"KG weighing zero", false, 0, etqQTD, 0, false, bcPesoZero, "", "7890000000240", 0, 1, 0,
         "Quantidade inválida"},
    };
    for (const TCasoItem& c : casos) {
        SCOPED_TRACE(c.nome);
        // These objects are shared by the whole test, so each row sets all of them again and
        // inherits nothing from the row before.
        configuracao->EtiquetaDeBalanca = c.etiquetas;
        configuracao->QTD_De_Digitos_Codigo = c.digitos;
        configuracao->Etiqueta = c.tipo;
        caixaPDV->H4_TABELA_PADRAO = c.tabelaPadrao;
        sim.Limpar();
        if (c.balanca == bcNula) {
            balanca = std::make_shared<TBalancaNula>();
        } else {
            // The port and the simulator's answer are in place before the scale object is created.
            caixaPDV->H4_PORTA_BALANCA = sim.Porta();
            // The simulator's reply is a tab, the weight with its unit and a carriage return;
            // 1.234kg must arrive as the quantity 1.234.
            sim.Roteiro(c.balanca == bcPeso ? "P \"\\t 1.234kg\\r\"\n" : "P \"\\t 0.000kg\\r\"\n");
            balanca = std::make_shared<TBalancaMagna>();
        }
        // The key the scripted search returns when F6 looks for a customer; customer 2 was moved
        // to price table 3 by the product script.
        telas.ChavePesquisa = c.cliente ? 2 : 0;
        // The empty string expected from Abrir also makes a refused opening fail the row, since
        // the checks in the script would then never run.
        EXPECT_EQ(Abrir([&](TfViewVenda3& tela, TControllerVenda& ctl) {
                      // The customer is identified before the code is typed, because the price is
                      // chosen when the item is sold.
                      if (c.cliente) SendKey(tela.edtComando, Qt::Key_F6);
                      if (*c.quantidade) Digitar(tela, c.quantidade, Qt::Key_Asterisk);
                      // F6 may already have opened a sale, and without it there may be none yet,
                      // so the count starts from whatever is there.
                      const int antes = ctl.Venda() ? int(ctl.Venda()->Itens.Count()) : 0;
                      // Drops errors from opening the screen or setting the quantity, so that the
                      // next call returns those of the code alone.
                      Erros();
                      Digitar(tela, c.codigo);
                      const std::vector<std::string> erros = Erros();
                      // A refusal must give exactly one error, add no item and leave the typed
                      // code in the box.
                      if (c.procod == 0) {
                          ASSERT_EQ(erros.size(), 1u);
                          EXPECT_NE(erros[0].find(c.erro), std::string::npos) << erros[0];
                          EXPECT_EQ(ctl.Venda() ? int(ctl.Venda()->Itens.Count()) : 0, antes) << "nothing sold";
                          EXPECT_EQ(tela.edtComando->text().toStdString(), c.codigo) << "the code stays in the box";
                          EXPECT_DOUBLE_EQ(ctl.QTD(), c.qtd) << "the quantity of the attempt stays";
                      } else {
                          EXPECT_EQ(erros, std::vector<std::string>{});
                          ASSERT_TRUE(ctl.Venda());
                          // The item just added; its product, quantity and price show which
                          // look-up, label split and price table were used.
                          const TVendaItem* item = ctl.Venda()->UltimoItem;
                          ASSERT_TRUE(item);
                          EXPECT_EQ(item->CODPROD, c.procod);
                          // Compared with a small tolerance because label and scale quantities
                          // come from divisions and parsed decimals.
                          EXPECT_NEAR(item->QTDE, c.qtd, 1e-9);
                          EXPECT_NEAR(item->VALORUNI, c.preco, 1e-9);
                          EXPECT_DOUBLE_EQ(ctl.QTD(), 1) << "the next item starts at 1";
                          // The flag has to fall along with the quantity: a typed quantity keeps a
                          // KG product from being weighed, and a flag left set would do the same
                          // to the next item.
                          EXPECT_FALSE(ctl.QTDAlteradaManualmente());
                          EXPECT_EQ(tela.edtComando->text().toStdString(), "");
                      }
                      // Puts the sale on hold so that the Escape sent by Abrir finds the screen
                      // free.
                      Sair(tela, ctl, telas);
                  }),
                  "");
    }
}

// One row of the weight test. A qtd of 0 means nothing is sold, and erro then tells a refusal with
// a message from a prompt given up in silence.
struct TCasoPeso {
    const char* nome;
    const char* quantidade;               // typed with "*" before the code ("" none)
    std::optional<std::string> resposta;  // the weight typed (none: given up)
    bool pergunta;                        // the weight is asked
    double qtd;                           // 0: nothing sold
    const char* erro;
};

// A product sold by the kilogram on a terminal without a scale: the weight
// is asked instead of selling 1 kg; a typed quantity still sells at once.
TEST_F(TelaVendaItens, AWeighedProductWithoutAScaleAsksForItsWeight)
{
    // Sets the limit that the 1500 row exceeds; the message shows it with a thousands point, as
    // 1.000.
    QTDMaximaPermitida = 1000;
    balanca = std::make_shared<TBalancaNula>();
    // Weights are typed with a decimal comma. 1,2345 kg is rounded to 1.235, while a quantity
    // typed with the asterisk keeps its four decimals. In the last row the prompt would count as
    // given up if it came, so a question asked there would also leave nothing sold.
    const TCasoPeso casos[] = {
        {"weight typed", "", std::string("0,750"), true, 0.75, ""},
        {"more than three decimals round to grams", "", std::string("1,2345"), true, 1.235, ""},
        {"zero refused", "", std::string("0"), true, 0, "Quantidade inválida"},
        {"not a number refused", "", std::string("abc"), true, 0, "Peso inválido: abc"},
        {"above the maximum refused", "", std::string("1500"), true, 0,
         "Quantidade excede o máximo permitido que e de [1.000]"},
        {"given up: nothing sold, nothing said", "", std::nullopt, true, 0, ""},
        {"a typed quantity sells without a question", "2", std::nullopt, false, 2, ""},
    };
    for (const TCasoPeso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The log lasts for the whole test; without this a question from an earlier row would be
        // found again.
        telas.Chamadas.clear();
        // The weight prompt and the note of a held sale both take their answer from Observacao,
        // and Sair resets it, so it is set afresh for each row.
        telas.Observacao = c.resposta;
        EXPECT_EQ(Abrir([&](TfViewVenda3& tela, TControllerVenda& ctl) {
                      if (*c.quantidade) Digitar(tela, c.quantidade, Qt::Key_Asterisk);
                      Erros();
                      Digitar(tela, "7890000000240");
                      const std::vector<std::string> erros = Erros();
                      // The log entry is "InputQuery " followed by the window's title.
                      const bool perguntou = std::find(telas.Chamadas.begin(), telas.Chamadas.end(),
                                                       "InputQuery Peso do produto") != telas.Chamadas.end();
                      EXPECT_EQ(perguntou, c.pergunta);
                      if (c.pergunta) {
                          // The empty brackets show that the weight box opens without a suggested
                          // value.
                          EXPECT_EQ(telas.PromptVisto, "Peso em kg de PESADO: []");
                      }
                      if (c.qtd == 0) {
                          if (*c.erro) {
                              ASSERT_EQ(erros.size(), 1u);
                              EXPECT_NE(erros[0].find(c.erro), std::string::npos) << erros[0];
                          } else {
                              // The message after << is evaluated only when the check fails, so
                              // front() is not reached on an empty list.
                              EXPECT_TRUE(erros.empty()) << erros.front();
                          }
                          EXPECT_EQ(ctl.Venda() ? int(ctl.Venda()->Itens.Count()) : 0, 0) << "nothing sold";
                      } else {
                          EXPECT_TRUE(erros.empty()) << erros.front();
                          ASSERT_TRUE(ctl.Venda() && ctl.Venda()->UltimoItem);
                          EXPECT_NEAR(ctl.Venda()->UltimoItem->QTDE, c.qtd, 1e-9);
                          // The price stays the 20 per kilogram of table 1, however the weight was
                          // obtained.
                          EXPECT_NEAR(ctl.Venda()->UltimoItem->VALORUNI, 20, 1e-9);
                      }
                      Sair(tela, ctl, telas);
                  }),
                  "");
    }
}

// One typed quantity with the exact error it gives, and the quantity the controller must hold
// afterwards.
struct TCasoQuantidade {
    const char* texto;
    const char* erro;  // "" accepted
    // On a refusal this is 1, the quantity set just before the row's text is typed.
    double qtd;
};

TEST_F(TelaVendaItens, QuantityKeysCheckTheQuantityAndKeepTheOldOneOnARefusal)
{
    // The limit itself is allowed: 1000 passes and 1001 is refused.
    QTDMaximaPermitida = 1000;
    // Up to four decimals are accepted, so 0,0001 is the smallest quantity that passes. 0,00001 is
    // refused for its decimals and not as zero.
    const TCasoQuantidade casos[] = {
        {"2,5", "", 2.5},
        {"1,2345", "", 1.2345},
        {"1,23456", "Casas decimais deve ser no maximo 4", 1},
        {"0,00001", "Casas decimais deve ser no maximo 4", 1},
        {"0,0001", "", 0.0001},
        {"0", "Quantidade inválida", 1},
        {"1000", "", 1000},
        {"1001", "Quantidade excede o máximo permitido que e de [1.000]", 1},
        // Letters no command takes, in the case a cashier types them.
        {"bkz", "", 1},
    };
    // All rows share one screen; no sale is opened until a product code is typed at the end.
    EXPECT_EQ(Abrir([&](TfViewVenda3& tela, TControllerVenda& ctl) {
                  for (const TCasoQuantidade& c : casos) {
                      SCOPED_TRACE(c.texto);
                      // The asterisk and X must act alike, so each row runs once with each.
                      for (int tecla : {int(Qt::Key_Asterisk), int(Qt::Key_X)}) {
                          // Back to 1 with a valid quantity first; a refused
                          // text stays in the box.
                          tela.edtComando->clear();
                          // Gives a refusal a known quantity to keep; otherwise the value left by
                          // the row before, such as 2.5, would still stand.
                          Digitar(tela, "1", Qt::Key_Asterisk);
                          Erros();
                          Digitar(tela, c.texto, tecla);
                          // The bkz row has an empty erro although it is refused, so it is named
                          // here and again below.
                          if (*c.erro || std::string(c.texto) == "bkz") {
                              EXPECT_EQ(tela.edtComando->text().toStdString(), c.texto);
                          }
                          const std::vector<std::string> erros = Erros();
                          if (std::string(c.texto) == "bkz") {
                              // Just the number of errors is checked here, not the wording.
                              EXPECT_EQ(erros.size(), 1u) << "the number parser's error";
                          } else if (*c.erro) {
                              EXPECT_EQ(erros, std::vector<std::string>{c.erro});
                          } else {
                              EXPECT_EQ(erros, std::vector<std::string>{});
                              // The display repeats the text as typed, except that 1000 is shown
                              // as 1.000. Wrapping one side in std::string makes this a comparison
                              // of text and not of pointers.
                              EXPECT_EQ(tela.lblDisplayPrincipal->text().toStdString(),
                                        "Quantidade informada " +
                                            std::string(c.texto == std::string("1000") ? "1.000" : c.texto));
                              EXPECT_TRUE(ctl.QTDAlteradaManualmente());
                          }
                          // Runs for accepted and refused texts alike: 2,5 leaves 2.5, and 1001
                          // leaves the 1 set before it.
                          EXPECT_DOUBLE_EQ(ctl.QTD(), c.qtd);
                      }
                  }
                  // Lower-case x is a quantity key too.
                  tela.edtComando->clear();
                  // The 0 types the text without a key, because Digitar would send X as a capital
                  // letter.
                  Digitar(tela, "4", 0);
                  SendKey(tela.edtComando, Qt::Key_X, Qt::NoModifier, "x");
                  EXPECT_DOUBLE_EQ(ctl.QTD(), 4);
                  EXPECT_EQ(tela.edtComando->text().toStdString(), "");
                  // The quantity set by the lower-case x has to reach the next scanned item, which
                  // also opens the sale.
                  Digitar(tela, "7890000000011");
                  ASSERT_TRUE(ctl.Venda());
                  EXPECT_DOUBLE_EQ(ctl.Venda()->UltimoItem->QTDE, 4);
                  Sair(tela, ctl, telas);
              }),
              "");
}

// What a scanned item costs the databases: its look-ups in the back office
// share one read-only transaction (a refused code too), and the sale's save
// commits twice on the local database (the new item's key, the save).
TEST_F(TelaVendaItens, AScannedItemReadsTheBackOfficeInOneReadOnlyTransactionAndCommitsTwiceLocally)
{
    EXPECT_EQ(Abrir([&](TfViewVenda3& tela, TControllerVenda& ctl) {
                  // References to the two connections the screen itself works on, so that their
                  // counters show what each scan did.
                  TSQLConnection& local = *db.Local().getConnection();
                  TSQLConnection& retaguarda = *db.BackOffice().getConnection();
                  // Scanned before counting starts, so that the cost of opening the sale stays out
                  // of the figures.
                  Digitar(tela, "7890000000011");  // the first item also opens the sale
                  // A plain product, an unknown code and a product on promotion: the look-up of a
                  // promotional price must not add a transaction.
                  for (const char* codigo : {"7890000000011", "999", "7890000000295"}) {
                      SCOPED_TRACE(codigo);
                      // The counters keep running, so each scan is measured as a difference.
                      // Called with true the function counts read-only transactions, which the
                      // plain call leaves out.
                      const long l = local.TransacoesIniciadas(), r = retaguarda.TransacoesIniciadas(),
                                 rl = retaguarda.TransacoesIniciadas(true);
                      Digitar(tela, codigo);
                      const bool vendido = std::string(codigo) != "999";
                      // A sold item takes 2 local transactions; the refused 999 takes none, as
                      // nothing is saved.
                      EXPECT_EQ(local.TransacoesIniciadas() - l, vendido ? 2 : 0);
                      // Nothing is written there: the scan's look-ups share one
                      // read-only transaction, and the screen's refresh names
                      // the salesperson in another (once per sold item).
                      EXPECT_EQ(retaguarda.TransacoesIniciadas() - r, 0);
                      // A sold item takes 2, one for the look-ups and one for the refresh; 999
                      // stops after the look-ups and takes 1.
                      EXPECT_EQ(retaguarda.TransacoesIniciadas(true) - rl, vendido ? 2 : 1);
                      EXPECT_EQ(retaguarda.OpenTransactionCount(), 0) << "none is left open";
                      // The refused 999 stays in the box, and the next code would be typed onto
                      // the end of it.
                      tela.edtComando->clear();
                  }
                  // The first item and the two sold in the loop make 3; the unknown code adds
                  // none.
                  EXPECT_EQ(ctl.Venda()->Itens.Count(), 3);
                  Sair(tela, ctl, telas);
              }),
              "");
}

}  // namespace
