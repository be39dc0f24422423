// The sale's life on real embedded databases: opening on an open cash
// session, the item rules and the tax engine, totals from live items, and
// the finishing checks; the whole path from the cash opening to the
// finished sale is checked row by row at the end.

#include "platform/uFiles.h"

#include "shell/uFuncoesUteis.h"

#include "sale/uBLLCaixaControle.h"
#include "sale/uModelVenTef.h"

#include "tests/sale/uBLLVendaTestFixture.h"

#include <fstream>

namespace {

// The tests drive a sale through TBLLVenda: NovaVenda writes the row, AdicionaItem checks and
// prices items, Totalizar sums them, payments follow, and FinalizarVenda closes the sale inside a
// transaction opened by the caller. The status in STCOD gates these steps: items need 10, and
// finishing needs 25 or an already issued 40. Session, company defaults and the maximum value are
// globals that tests change directly. The observer here counts notifications for the last test,
// which follows one sale through the whole path and then reads its rows.
class TContaObservador : public IObserverVenda {
public:
    int Vezes = 0;
    void UpdateVenda() override { ++Vezes; }
};

class VendaTest : public TVendaTestBase {
protected:
    // The base must run first, since it prepares the terminal on which the session is opened.
    // Tests that need a closed register or an older session change this state afterwards.
    void SetUp() override
    {
        TVendaTestBase::SetUp();
        AbrirSessao(Date());
    }
};

// ------------------------------------------------------------------- object

TEST_F(VendaTest, CommissionToolPathIsSettledFromParameter125)
{
    // Two folders keep the log apart from the tool, so the tool's path can come from the parameter
    // alone.
    TTempFolder programa, ferramenta;
    SetProgramFolder(programa.Path());
    SetProgramName("KIVOSat");
    std::ofstream(programa.File("KIVOSat.Log")).flush();  // the log is on
    std::string pasta = ferramenta.Path();
    pasta.pop_back();  // the separator is added when missing
    ICommandPtr cmd = db.BackOffice().CreateCommand();
    cmd->SetCommandText("UPDATE PARAMETRO SET M6_VALOR = :V WHERE M6_ID = 125");
    cmd->Params().ParamByName("V").SetAsString(pasta);
    cmd->ExecuteCommand();
    TTestDatabases::Exec(db.BackOffice(), "UPDATE PARAMETRO SET M6_VALOR = 'naoControla' WHERE M6_ID = 73;");

    {
        // The parameters are read while the object is built, so a new TBLLVenda is made after each
        // change; bll from the setup still holds what it read earlier.
        TBLLVenda semFerramenta(&db.Local(), &db.BackOffice());
        EXPECT_EQ(semFerramenta.RUVIdir(), "");
        EXPECT_EQ(semFerramenta.Parametro73(), "naoControla");
    }
    // Kept for the end of the test, where an identical file proves that the later constructions
    // logged nothing.
    const std::string log = ReadFileBytes(programa.File("KIVOSat.Log"));
    EXPECT_NE(log.find("]: Arquivo " + ferramenta.File("ruvidir.exe") +
                       " não localizado, configure o parâmetro 125 no KIVO-Corp"),
              std::string::npos);

    // An empty file is enough: the path is accepted once the file exists, and the tool is not run.
    std::ofstream(ferramenta.File("ruvidir.exe")).flush();
    EXPECT_EQ(TBLLVenda(&db.Local(), &db.BackOffice()).RUVIdir(), ferramenta.File("ruvidir.exe"));

    TTestDatabases::Exec(db.BackOffice(), "UPDATE PARAMETRO SET M6_VALOR = '' WHERE M6_ID = 125;");
    EXPECT_EQ(TBLLVenda(&db.Local(), &db.BackOffice()).RUVIdir(), "");
    EXPECT_EQ(ReadFileBytes(programa.File("KIVOSat.Log")), log);  // no second line
    // The destination connection falls back to the back office.
    EXPECT_EQ(bll->ConnectionZIRADoduDestino(), &db.BackOffice());
    // Folder and program name outlive this test, whereas the temporary folders are local to it, so
    // both settings are cleared before it ends.
    SetProgramFolder("");
    SetProgramName("");
}

// ------------------------------------------------------------------ opening

TEST_F(VendaTest, NewSaleIsSavedAtOnceWithTheTerminalOperatorAndSession)
{
    // Code 0 asks for the company's default customer. The sale already has its number and its row
    // here, before an item is added or Save is called by the test.
    std::unique_ptr<TVenda> v = bll->NovaVenda(0);
    ASSERT_GT(v->NVENDA, 0);
    EXPECT_EQ(v->STCOD, 10);
    EXPECT_EQ(v->SITREG, "P");
    EXPECT_EQ(v->CODCLIE, 1);  // the company's default customer
    EXPECT_EQ(v->NOMCLIE, "CONSUMIDOR FINAL");
    ASSERT_TRUE(v->Cliente);
    // The conditions sit in one query, so a count of 1 means that a single row carries the
    // terminal, session, operator, seller and customer together.
    EXPECT_EQ(Conta(db.Local(), "SELECT COUNT(*) FROM VEND WHERE NVENDA = " + std::to_string(v->NVENDA) +
                                    " AND STCOD = 10 AND SITREG = 'P' AND NCAIXA = 3 AND VENDEDOR = 3"
                                    " AND CTRLABERTURA = 1 AND NOPERADORCX = 7 AND CODCLIE = 1"
                                    " AND DTVENDA = CURRENT_DATE"),
              1);

    // With a customer code given, the name and the tax number are copied from that customer into
    // the sale.
    std::unique_ptr<TVenda> outra = bll->NovaVenda(2);
    EXPECT_GT(outra->NVENDA, v->NVENDA);
    EXPECT_EQ(outra->NOMCLIE, "MARIA DA SILVA");
    EXPECT_EQ(outra->C2_CPF_CNPJ_PAULISTA, "12345678909");
}

TEST_F(VendaTest, NoSaleOpensOnAClosedCashRegisterOrAnOldSessionWithParameter65)
{
    // The flag alone is enough to refuse, even though the setup has opened a session. The count
    // afterwards shows that the refusal comes before a row is written.
    configuracao->CaixaAberto = false;
    EXPECT_EQ(MessageOf([&] { bll->NovaVenda(0); }), "Caixa Fechado");
    EXPECT_EQ(Conta(db.Local(), "SELECT COUNT(*) FROM VEND"), 0);

    // The age of a session matters only with Parametro65 on, so the same session of yesterday is
    // first refused and then, with the switch off, sells.
    const TDateTime ontem = Date() - 1;
    AbrirSessao(ontem);
    configuracao->Parametro65 = true;
    EXPECT_EQ(MessageOf([&] { bll->NovaVenda(0); }),
              "Data da abertura do caixa [" + FormatDateTime("dd/mm/yyyy", ontem) + "] inferior a data corrente");
    EXPECT_EQ(Conta(db.Local(), "SELECT COUNT(*) FROM VEND"), 0);

    configuracao->Parametro65 = false;  // switched off, the old session still sells
    EXPECT_TRUE(bll->NovaVenda(0));
    configuracao->Parametro65 = true;
    AbrirSessao(Date());
    EXPECT_TRUE(bll->NovaVenda(0));

    // The customer must exist; without a code the company's default is taken.
    const int antes = Conta(db.Local(), "SELECT COUNT(*) FROM VEND");
    EXPECT_EQ(MessageOf([&] { bll->NovaVenda(99); }), "Cliente código 99 não localizado");
    // With the default removed, code 0 has nothing to fall back on and gets its own message,
    // distinct from that of an unknown code.
    emitente->DEFAULT_CLICOD = 0;
    EXPECT_EQ(MessageOf([&] { bll->NovaVenda(0); }), "Escolha um cliente ou configure o cliente padrão");
    // Both refusals must leave the table as it was, including the two sales opened above.
    EXPECT_EQ(Conta(db.Local(), "SELECT COUNT(*) FROM VEND"), antes);
}

// -------------------------------------------------------------------- items

struct TItemRecusado {
    // Printed when a message differs, to tell which row failed.
    const char* caso;
    // Seeded products with a known state: 4 is inactive, 5 blocked, 6 has a blocked maker and 7 a
    // blocked group.
    int procod;
    double qtd;
    double preco;
    // Compared whole, so a row also fixes which check answers first when an item breaks more than
    // one rule.
    const char* mensagem;
};

// Takes the open session from VendaTest, so the refusals come from the item rules and not from the
// cash register.
class ItemRecusadoTest : public VendaTest, public ::testing::WithParamInterface<TItemRecusado> {};

TEST_P(ItemRecusadoTest, RefusedItemLeavesTheSaleAndTheProductAsTheyWere)
{
    const TItemRecusado& c = GetParam();
    std::unique_ptr<TVenda> v = bll->NovaVenda(0);
    // A good item goes in first, so that the count, the total and UltimoItem have values that a
    // refused item could spoil.
    Adiciona(*v, 1, 1);
    const double total = v->VALTOTAL;
    auto p = Produto(c.procod);
    // AdicionaItem receives the owning pointer by reference and could empty it. The raw address
    // lets the test check that a refusal leaves the product with the caller.
    TProduto* antes = p.get();
    EXPECT_EQ(MessageOf([&] { bll->AdicionaItem(p, c.qtd, 0, v.get(), c.preco, ""); }), c.mensagem) << c.caso;
    EXPECT_EQ(p.get(), antes);  // still the caller's
    EXPECT_EQ(v->Itens.Count(), 1);
    EXPECT_DOUBLE_EQ(v->VALTOTAL, total);
    // UltimoItem must still point at the accepted item, since callers such as Adiciona read it to
    // find what was just added.
    EXPECT_EQ(v->UltimoItem, v->Itens[0]);
}

// The rows also fix the order of the checks. Quantity 1000.001 breaks both the maximum and the
// whole-number rule of UN, and the maximum answers; price 1.999 on inactive product 4 is refused
// for its decimals.
INSTANTIATE_TEST_SUITE_P(
    Regras, ItemRecusadoTest,
    ::testing::Values(
        // The price check comes before every other, even for an inactive product.
        TItemRecusado{"three decimals", 4, 1, 1.999, "O valor unitário do item (INAT) deve ter duas casas decimais"},
        TItemRecusado{"no price", 1, 1, 0, "Produto sem preço"},
        TItemRecusado{"zero quantity", 1, 0, 10, "Quantidade Inválida"},
        TItemRecusado{"negative quantity", 1, -1, 10, "Quantidade Inválida"},
        TItemRecusado{"above the maximum", 1, 1000.001, 10, "Quantidade excede o máximo permitido que é de [1.000]"},
        TItemRecusado{"inactive", 4, 1, 10, "Produto Inativo"},
        TItemRecusado{"blocked", 5, 1, 10, "Produto está bloqueado no cadastro de Produtos"},
        TItemRecusado{"maker blocked", 6, 1, 10, "Fabricante deste produto esta bloqueado para venda"},
        TItemRecusado{"group blocked", 7, 1, 10, "Grupo deste produto esta bloqueado para venda"},
        TItemRecusado{"three decimals for a litre", 3, 0.125, 7.99,
                      "Quantidade de casas decimais [3] não permitida para a unidade [LT] da Referencia [OLG]"},
        TItemRecusado{"a fraction of a unit", 1, 1.5, 25.9,
                      "Quantidade de casas decimais [1] não permitida para a unidade [UN] da Referencia [ARR5]"},
        // Counted on the digits, not on a rounded or exponent form ("1E-5").
        TItemRecusado{"a hundred-thousandth of a unit", 1, 0.00001, 25.9,
                      "Quantidade de casas decimais [5] não permitida para a unidade [UN] da Referencia [ARR5]"},
        TItemRecusado{"a thousandth past a litre's two decimals", 3, 1.001, 7.99,
                      "Quantidade de casas decimais [3] não permitida para a unidade [LT] da Referencia [OLG]"}));

TEST_F(VendaTest, QuantitiesWithinTheUnitsDecimalsAndTheMaximumAreAccepted)
{
    std::unique_ptr<TVenda> v = bll->NovaVenda(0);
    Adiciona(*v, 3, 1.5);    // LT, 2 decimals
    Adiciona(*v, 1, 2.0);    // UN, a whole number
    Adiciona(*v, 2, 0.125);  // KG, 3 decimals
    Adiciona(*v, 1, 1000);   // exactly the maximum
    EXPECT_EQ(v->Itens.Count(), 4);

    auto p = Produto(1);
    // The product, quantity and price would pass, as the same product did above, so the status is
    // what refuses the item.
    v->STCOD = 20;
    EXPECT_EQ(MessageOf([&] { bll->AdicionaItem(p, 1, 0, v.get(), 25.9, ""); }),
              "Para adicionar mais um item na venda ela deve estar com status igual à 10 (Em digitação)");
}

TEST_F(VendaTest, AddedItemCarriesProductSessionAndTaxes)
{
    std::unique_ptr<TVenda> v = bll->NovaVenda(0);
    // Three units at 25.90 give 77.70, and a cost of 18 each gives 54. The rate is text with two
    // implied decimals, so 1800 is 18 %, and 18 % of 77.70 is 13.986.
    TVendaItem* i = Adiciona(*v, 1, 3);
    EXPECT_EQ(i->SEQ, 1);
    EXPECT_EQ(i->NVENDA, v->NVENDA);
    EXPECT_EQ(i->NCAIXA, 3);
    EXPECT_EQ(i->CTRLABERTURA, 1);
    EXPECT_EQ(i->CODPROD, 1);
    EXPECT_EQ(i->C3_PROREF, "ARR5");
    EXPECT_EQ(i->CODBARRA, "7890000000011");
    EXPECT_EQ(i->DESCR, "ARROZ 5KG");
    EXPECT_EQ(i->UNVENDA, "UN");
    EXPECT_DOUBLE_EQ(i->QTDVENDA, 3);
    EXPECT_DOUBLE_EQ(i->TOTALITEM, 77.70);
    EXPECT_DOUBLE_EQ(i->CUSTOTOT, 54);
    EXPECT_EQ(i->C3_CST_IBSCBS, "000");
    EXPECT_EQ(i->C3_CCLASSTRIB_IBSCBS, "000001");
    EXPECT_EQ(i->CST_ICMS, "000");
    EXPECT_EQ(i->CFOP, "5102");
    EXPECT_EQ(i->ALIQ_ICMS, "1800");
    // The tolerance admits both the exact 13.986 and the rounded 13.99.
    EXPECT_NEAR(i->VAL_ICMS, 13.99, 0.005);
    EXPECT_EQ(i->C3_NCM, "10063021");
    EXPECT_GT(i->C3_VBC_IBSCBS, 0);
    ASSERT_TRUE(i->Produto);
    EXPECT_EQ(v->UltimoItem, i);
    // SEQ goes on from the items already in the sale.
    EXPECT_EQ(Adiciona(*v, 2, 1)->SEQ, 2);
}

// ------------------------------------------------------------------- totals

TEST_F(VendaTest, TotalsComeFromLiveItemsAndAreStableWhenRepeated)
{
    std::unique_ptr<TVenda> v = bll->NovaVenda(0);
    Adiciona(*v, 1, 2);      // 51.80
    Adiciona(*v, 2, 0.333);  // 13.2867 -> 13.29
    // Cancelled through its mark and left in the list, so the totals have to skip it themselves.
    TVendaItem* cancelado = Adiciona(*v, 3, 2);
    cancelado->SITREG = "*";
    // Written straight into the item, past the discount methods, so Totalizar has to pick both
    // values up from the fields.
    v->Itens[0]->ACRESUNI = 1;
    v->Itens[0]->C3_VDESC = 0.5;
    bll->Totalizar(v.get());

    // QTITENS counts the cancelled item too: three in the list, one of them cancelled.
    EXPECT_EQ(v->QTITENS, 3);
    EXPECT_EQ(v->QTITENSCANC, 1);
    EXPECT_NEAR(v->VALTOTMERC, 51.80 + 39.90 * 0.333, 1e-9);  // not rounded
    EXPECT_DOUBLE_EQ(v->TOTDESCTITENS, 0.5);
    EXPECT_DOUBLE_EQ(v->VALDESCT, 0.5);
    EXPECT_DOUBLE_EQ(v->VALACRES, 1);
    // Unlike the merchandise total, this one adds items already rounded: 51.80 + 13.29 - 0.50 +
    // 1.00 = 65.59.
    EXPECT_NEAR(v->VALTOTAL, 51.80 + 13.29 - 0.5 + 1, 1e-9);
    // The cost is rounded per item as well: 2 x 18 = 36, and 0.333 x 25 = 8.325 becomes 8.33.
    EXPECT_NEAR(v->CUSTOTOT, 36 + 8.33, 1e-9);

    // A second pass must start from zero. If it added to the fields left by the first, the taxes
    // would double while the items stayed the same.
    const double total = v->VALTOTAL, ibs = v->C2_VIBS, cbs = v->C2_VCBS, base = v->C2_VBC_IBSCBS;
    const double trib = v->C2_VCFELEI12741;
    bll->Totalizar(v.get());
    EXPECT_DOUBLE_EQ(v->VALTOTAL, total);
    EXPECT_DOUBLE_EQ(v->C2_VIBS, ibs);
    EXPECT_DOUBLE_EQ(v->C2_VCBS, cbs);
    EXPECT_DOUBLE_EQ(v->C2_VBC_IBSCBS, base);
    EXPECT_DOUBLE_EQ(v->C2_VCFELEI12741, trib);
}

TEST_F(VendaTest, ItemTotalsRoundExactlyAsTheSystemsRounding)
{
    // Half cents, binary near-halves (2.675, 1.005), negatives and huge values
    // among a sweep of weighed quantities and prices.
    std::vector<std::pair<double, double>> casos = {{1, 2.675},  {1, 1.005},    {0.125, 39.9}, {1.5, 7.99},
                                                    {3, 0.335},  {1, -0.005},   {1, -2.675},   {1e12, 1.23},
                                                    {1e15, 3.3}, {0.333, 9.99}, {2.5, 0.01},   {1, 0.0049999}};
    // Quantities run from 0.005 to 2.000 in steps of 0.005, which with six prices makes 2400 pairs
    // on top of the chosen ones.
    for (int q = 1; q <= 400; ++q)
        for (double preco : {0.99, 1.05, 2.49, 7.99, 39.90, 0.15}) casos.push_back({q * 0.005, preco});
    // One item serves for the whole sweep, since its four inputs are overwritten before each call.
    TVendaItem i;
    for (const auto& [qtd, preco] : casos) {
        i.QTDE = qtd;
        i.VALORUNI = preco;
        i.CUSTOUNI = preco / 3;
        // The discount is left unrounded here, because rounding it into DESCTUNI is part of what
        // TotalizaItem does.
        i.C3_VDESC = qtd * preco / 7;
        bll->TotalizaItem(&i);
        // Equality is exact, so the expected side must multiply and divide in the same order as
        // the inputs above; another order could differ in the last bit and cross a half cent.
        // ASSERT stops at the first mismatch instead of reporting thousands.
        ASSERT_EQ(i.TOTALITEM, FM(qtd * preco, 2)) << qtd << " x " << preco;
        ASSERT_EQ(i.CUSTOTOT, FM(qtd * (preco / 3), 2)) << qtd << " x " << preco;
        ASSERT_EQ(i.DESCTUNI, FM(qtd * preco / 7, 2)) << qtd << " x " << preco;
    }
}

struct TRetroCase {
    // Codes of three and of four digits are both covered, as either may stand in an item.
    const char* cst;
    double icms;
    // The expected values of one item. At most one of them is set per case, and none for 000,
    // where ICMS is charged.
    double isencao, subst, ninside;
};

TEST_F(VendaTest, ExemptSubstitutionAndNonLeviedValuesFollowTheSituationCode)
{
    const TRetroCase casos[] = {
        {"040", 0, 9.5, 0, 0},  {"0103", 0, 9.5, 0, 0}, {"060", 0, 0, 9.5, 0},
        {"0500", 0, 0, 9.5, 0}, {"0102", 0, 0, 0, 9.5}, {"000", 1.8, 0, 0, 0},
    };
    // A bare sale without a number will do, because the calculation works on the items in memory.
    TVenda v;
    for (const TRetroCase& c : casos) {
        TVendaItem* i = v.Itens.Add();
        i->CST_ICMS = c.cst;
        i->VAL_ICMS = c.icms;
        // The value to be classified is net of the discount and includes the surcharge: 10 - 1 +
        // 0.5 = 9.5.
        i->TOTALITEM = 10;
        i->DESCTUNI = 1;
        i->ACRESUNI = 0.5;
        i->VAL_NINSIDE = 7;  // stale values are cleared
    }
    // Its code would make it exempt if it were live, so a zero here shows that the cancelled item
    // was passed over.
    TVendaItem* cancelado = v.Itens.Add();
    cancelado->SITREG = "*";
    cancelado->CST_ICMS = "040";
    cancelado->TOTALITEM = 10;
    bll->Calcula_Retrocompatibilidade(&v);
    // The six cases are the first six items in the same order; the cancelled one is the seventh
    // and is checked apart.
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE(casos[k].cst);
        EXPECT_DOUBLE_EQ(v.Itens[k]->VAL_ISENCAO, casos[k].isencao);
        EXPECT_DOUBLE_EQ(v.Itens[k]->VAL_SUBST_TRIBUTARIA, casos[k].subst);
        EXPECT_DOUBLE_EQ(v.Itens[k]->VAL_NINSIDE, casos[k].ninside);
    }
    EXPECT_DOUBLE_EQ(cancelado->VAL_ISENCAO, 0);
}

TEST_F(VendaTest, ItemValidationListsEveryProblemInOrder)
{
    TVendaItem i;
    i.VALORUNI = 10;
    i.QTDE = 1;
    i.Produto = Produto(1);
    // The dots are removed before the length is judged, and the bare digits are written back into
    // the item. Six digits are refused, while the eight of 1006.30.21 pass further down.
    i.C3_NCM = "1006.30";
    EXPECT_EQ(MessageOf([&] { bll->ValidarItem(&i); }),
              "NCM [100630] inválido\r\nCST de ICMS não informado\r\nCFOP não informado\r\n"
              "CST PIS e COFINS não informado\r\n");
    EXPECT_EQ(i.C3_NCM, "100630");

    // The tax fields are now complete, so what remains is the inactive product and the price,
    // listed in that order.
    i.Produto = Produto(4);
    i.C3_NCM = "1006.30.21";
    i.CST_ICMS = "000";
    i.CFOP = "5102";
    i.CST_PISCOFINS = "01";
    i.VALORUNI = 10.005;
    EXPECT_EQ(MessageOf([&] { bll->ValidarItem(&i); }),
              "Produto Inativo\r\nO valor unitário do item (INAT) deve ter duas casas decimais\r\n");
    // A missing price ends the validation at once: the product is still inactive, yet this message
    // comes alone and without a line end.
    i.VALORUNI = 0;
    EXPECT_EQ(MessageOf([&] { bll->ValidarItem(&i); }), "Produto sem preço");
}

TEST_F(VendaTest, PrevalidationMarksOnlyTheFailingItemAndGoesOn)
{
    TModelList<TVendaItem> itens;
    // The inactive product stands in the middle, to show that the failure neither spoils the item
    // before it nor stops the one after it.
    for (int procod : {1, 4, 2}) {
        TVendaItem* i = itens.Add();
        i->CODPROD = procod;
        i->QTDE = 2;
        i->VALORUNI = 10;
        // Marks of an earlier run. They must vanish from items that now pass and be replaced on
        // the one that fails.
        i->OBS = "antigo";
        i->Erro = true;
    }
    // One failing item makes the whole result false, although the other two are accepted.
    EXPECT_FALSE(bll->PrevalidarItens(itens, 1));
    EXPECT_FALSE(itens[0]->Erro);
    EXPECT_EQ(itens[0]->OBS, "");
    EXPECT_TRUE(itens[1]->Erro);
    EXPECT_EQ(itens[1]->OBS, "Produto Inativo\r\n");
    EXPECT_FALSE(itens[2]->Erro);
    EXPECT_EQ(itens[2]->CST_ICMS, "040");  // the third was still computed
    EXPECT_EQ(itens[2]->DESCR, "QUEIJO MUSSARELA");
    // No sale is passed in, so the session number comes from the open cash session.
    EXPECT_EQ(itens[2]->CTRLABERTURA, 1);
    // Two units at a cost of 25.
    EXPECT_DOUBLE_EQ(itens[2]->CUSTOTOT, 50);
}

TEST_F(VendaTest, LoadStatusAndCustomerNameChecks)
{
    std::unique_ptr<TVenda> v = bll->NovaVenda(2);
    Adiciona(*v, 1, 1);
    ASSERT_TRUE(bll->Save(v.get()));
    v->VALTOTAL = 999;  // only the status column is written
    bll->MudarStatus(v.get(), 20);
    EXPECT_EQ(v->STCOD, 20);
    // Read into a separate object, so the comparisons below see the stored row and not the 999
    // still held by v.
    std::unique_ptr<TVenda> lida = bll->LoadVenda(v->NVENDA);
    ASSERT_TRUE(lida);
    EXPECT_EQ(lida->STCOD, 20);
    EXPECT_NEAR(lida->VALTOTAL, 25.90, 1e-9);
    EXPECT_EQ(lida->Itens.Count(), 1);
    ASSERT_TRUE(lida->Cliente);
    EXPECT_EQ(lida->Cliente->CLINOME, "MARIA DA SILVA");
    // The search returns the sale's own item, not a copy, so a change made through it reaches the
    // sale. No match gives null.
    EXPECT_EQ(bll->ProcuraItem(1, lida.get()), lida->Itens[0]);
    EXPECT_EQ(bll->ProcuraItem(2, lida.get()), nullptr);
    // An unknown number gives an empty pointer and no exception, so callers have to test the
    // result.
    EXPECT_EQ(bll->LoadVenda(v->NVENDA + 100), nullptr);

    lida->NOMCLIE = "X";
    // Only a part of the text is looked for, so Save may report the name together with other
    // problems.
    EXPECT_EQ(MessageOf([&] { bll->Save(lida.get()); }).find("Nome do cliente inválido [X]") != std::string::npos,
              true);
}

// ---------------------------------------------------------------- finishing

TEST_F(VendaTest, FinishingChecksStatusPaymentAndMaximumValue)
{
    std::unique_ptr<TVenda> v = bll->NovaVenda(0);
    // Two items of 500 make 1000, and the payment of 600 leaves 400 open for the second check.
    Adiciona(*v, 1, 1, 500);
    Adiciona(*v, 1, 1, 500);
    bll->AdicionaPagamento(v.get(), 1, 600);
    // FinalizarVenda expects the caller to hold the transaction. The three refusals share this
    // one, and the rollback then shows that no cash movement remains.
    int id = db.Local().StarTransaction();
    EXPECT_EQ(MessageOf([&] { bll->FinalizarVenda(v.get()); }), "Informe o pagamento para finalizar a digitação");
    // Sets the status that finishing asks for, so the next refusal comes from the amount paid, 600
    // against 1000.
    v->STCOD = 25;
    EXPECT_EQ(MessageOf([&] { bll->FinalizarVenda(v.get()); }), "Valor do pagamento diferente do total da venda");
    bll->AdicionaPagamento(v.get(), 1, 400);
    // Set again after the new payment, so that the status check cannot be what answers.
    v->STCOD = 25;
    // One cent below the total. Raising it to exactly 1000 further down lets the sale through, so
    // the limit itself is allowed.
    ValorMaximoVenda = 999.99;
    EXPECT_EQ(MessageOf([&] { bll->FinalizarVenda(v.get()); }),
              "Valor máximo da venda excede o máximo permitido que é de [999,99]");
    db.Local().Rollback(id);
    EXPECT_EQ(Conta(db.Local(), "SELECT COUNT(*) FROM CAIXA_MOVIMENTO"), 0);

    ValorMaximoVenda = 1000;
    v->STCOD = 40;  // already issued: keeps its status
    id = db.Local().StarTransaction();
    bll->FinalizarVenda(v.get());
    db.Local().Commit(id);
    EXPECT_EQ(v->STCOD, 40);
    EXPECT_EQ(v->SITREG, "V");
    // One movement for each of the two payments, of 600 and 400.
    EXPECT_EQ(Conta(db.Local(), "SELECT COUNT(*) FROM CAIXA_MOVIMENTO WHERE S2_TIPO_OPERACAO = 'VENDA'"), 2);
}

// -------------------------------------------------------------- end to end

TEST_F(VendaTest, EndToEndFromCashOpeningToFinishedSale)
{
    // The cash register opens for real: session row, terminal marked open.
    configuracao->CaixaAberto = false;
    // Removes the session made by the setup, so the one used below is created by AbrirCaixa and
    // not by the fixture.
    configuracao->SetCaixaControle(nullptr);
    TTestDatabases::Exec(
        db.BackOffice(),
        "INSERT INTO CAIXAPDV (NRCAIXA, IDENTIFICACAO, CONTROLAFTROCO, SITREG) VALUES (3, 'CAIXA 3', 'N', 'F');");
    TBLLCaixaControle caixa(&db.Local(), &db.BackOffice());
    caixa.AbrirCaixa(*usuarioLogado, 0);
    ASSERT_TRUE(configuracao->CaixaAberto);
    // The number given by the real opening; the stored sale, items and cash movements are compared
    // with it later.
    const int sessao = configuracao->CaixaControle()->S1_ID;

    // Declared before the sale because the sale keeps its address: locals are destroyed in reverse
    // order, so the observer outlives the sale.
    TContaObservador observador;
    std::unique_ptr<TVenda> v = bll->NovaVenda(0);
    v->RegisterObserver(&observador);
    {
        // By code, as the sale screen does: add, then save.
        auto p = bll->BLLProduto().BuscarPorCodigoDeBarras("7890000000011", false);
        // A successful call may take the product over, so each item loads its own and p is not
        // used again.
        bll->AdicionaItem(p, 2, 0, v.get(), 25.90, "");
        bll->Save(v.get());
        auto kg = bll->BLLProduto().LoadProduto(2);
        // 0.754 x 39.90 = 30.0846, which is rounded to 30.08 for the item.
        bll->AdicionaItem(kg, 0.754, 0, v.get(), 39.90, "");  // weighed
        bll->Save(v.get());
        auto lt = bll->BLLProduto().LoadProduto(3);
        bll->AdicionaItem(lt, 1.25, 0, v.get(), 7.99, "");
        bll->Save(v.get());
    }
    // 51.80 + 30.08 + 9.99 = 91.87; 5 % off the weighed item (1.50423).
    bll->DescontoNoItem(2, 5, tdPercentual, v.get());
    // The total subtracts the discount rounded to 1.50, giving 91.87 - 1.50 = 90.37, while the
    // item keeps 1.50423.
    EXPECT_NEAR(v->VALTOTAL, 90.37, 1e-6);

    bll->MudarStatus(v.get(), 20);
    // Here 0.37 acts as an amount, not a percentage: 90.37 - 0.37 = 90.00.
    bll->DescontoNoFechamentoDaVenda(v.get(), 0.37, false);
    EXPECT_NEAR(v->VALTOTAL, 90.00, 1e-6);
    TPagamento* cartao = bll->AdicionaPagamento(v.get(), 2, 40);
    ASSERT_TRUE(cartao);
    // After 40 on the first payment 50 is still due, so 60 yields 10 of change.
    TPagamento* dinheiro = bll->AdicionaPagamento(v.get(), 1, 60);
    ASSERT_TRUE(dinheiro);
    EXPECT_DOUBLE_EQ(dinheiro->TROCO, 10);
    EXPECT_DOUBLE_EQ(v->GetFaltaReceber(), 0);

    // From here the order matters: the status must be 25 before finishing, and the sale is saved
    // before the transaction that closes it begins.
    v->STCOD = 25;
    bll->SaqueParaTroco(v.get());
    bll->Save(v.get());
    int id = db.Local().StarTransaction();
    bll->FinalizarVenda(v.get());
    db.Local().Commit(id);
    EXPECT_EQ(v->STCOD, 30);
    // The sale discount and the added items do not notify, although the observer was registered
    // before them.
    EXPECT_EQ(observador.Vezes, 3);  // the item discount and each payment

    const std::string n = std::to_string(v->NVENDA);
    // The repeated saves must have updated the row made by NovaVenda, not added others.
    EXPECT_EQ(Conta(db.Local(), "SELECT COUNT(*) FROM VEND"), 1);
    // TOTRECEBIDO is gross, 40 + 60, with the change kept apart. VALTOTMERC is the unrounded sum
    // 51.80 + 30.0846 + 9.9875 = 91.8721. Amounts are compared within a tolerance because they are
    // stored as floating point.
    EXPECT_EQ(Conta(db.Local(), "SELECT COUNT(*) FROM VEND WHERE NVENDA = " + n +
                                    " AND STCOD = 30 AND SITREG = 'V' AND NCAIXA = 3 AND QTITENS = 3"
                                    " AND QTITENSCANC IS NULL AND CTRLABERTURA = " +
                                    std::to_string(sessao) +
                                    " AND ABS(VALTOTAL - 90) < 0.0001 AND ABS(VALTOTMERC - 91.8721) < 0.0001"
                                    " AND ABS(TOTRECEBIDO - 100) < 0.0001 AND ABS(VALTROCO - 10) < 0.0001"
                                    " AND ABS(VALDESCTRATEIO - 0.37) < 0.0001"
                                    " AND ABS(TOTDESCTITENS - 1.50423) < 0.0001"),
              1);

    // Items: the shares of the sale discount add up to it; the exempt and
    // substitution values were set by the finishing.
    ICommandPtr cmd = db.Local().CreateCommand();
    // The checks below read columns by position, so a column added in the middle would shift them:
    // 5 is the item discount, 6 the share of the sale discount, 9 and 10 the exempt and
    // substitution values.
    cmd->SetCommandText("SELECT SEQ, CODPROD, QTDE, VALORUNI, TOTALITEM, C3_VDESC, C3_VRATDESC, DESCTUNI,"
                        " CST_ICMS, VAL_ISENCAO, VAL_SUBST_TRIBUTARIA, NVENDA, CTRLABERTURA"
                        " FROM VENPR ORDER BY SEQ");
    TDataPacket itens = cmd->ExecuteReader();
    // Stops the test when the count is wrong, since the loop indexes three rows without looking.
    ASSERT_EQ(itens.Rows.size(), 3u);
    double rateio = 0;
    const int produtos[] = {1, 2, 3};
    const double qtds[] = {2, 0.754, 1.25}, totais[] = {51.80, 30.08, 9.99};
    for (int k = 0; k < 3; ++k) {
        const auto& r = itens.Rows[size_t(k)];
        EXPECT_EQ(r[0].AsInteger(), k + 1);
        EXPECT_EQ(r[1].AsInteger(), produtos[k]);
        EXPECT_DOUBLE_EQ(r[2].AsDouble(), qtds[k]);
        EXPECT_DOUBLE_EQ(r[4].AsDouble(), totais[k]);
        EXPECT_EQ(r[11].AsInteger(), v->NVENDA);
        EXPECT_EQ(r[12].AsInteger(), sessao);
        rateio += r[6].AsDouble();
    }
    EXPECT_NEAR(rateio, 0.37, 1e-9);
    EXPECT_NEAR(itens.Rows[1][5].AsDouble(), 1.50423, 1e-6);
    // The other two items take 0.16 together, and 0.37 - 0.16 leaves 0.21 here, so rounding loses
    // no cent of the discount.
    EXPECT_DOUBLE_EQ(itens.Rows[0][6].AsDouble(), 0.21);  // the largest item takes the rest
    EXPECT_EQ(itens.Rows[1][8].AsString(), "040");
    EXPECT_GT(itens.Rows[1][9].AsDouble(), 0);
    EXPECT_EQ(itens.Rows[2][8].AsString(), "060");
    EXPECT_GT(itens.Rows[2][10].AsDouble(), 0);

    cmd->SetCommandText("SELECT SEQ, CARCOD, VALOR, TROCO, S6_S9_CMP, NCAIXA, SITREG, S6_QTD_PARCELAS"
                        " FROM VENTP WHERE NVENDA = " +
                        n + " ORDER BY SEQ");
    TDataPacket pags = cmd->ExecuteReader();
    ASSERT_EQ(pags.Rows.size(), 2u);
    EXPECT_EQ(pags.Rows[0][1].AsInteger(), 2);
    EXPECT_DOUBLE_EQ(pags.Rows[0][2].AsDouble(), 40);
    EXPECT_DOUBLE_EQ(pags.Rows[0][3].AsDouble(), 0);
    EXPECT_EQ(pags.Rows[0][4].AsString(), "03");
    EXPECT_EQ(pags.Rows[1][1].AsInteger(), 1);
    EXPECT_DOUBLE_EQ(pags.Rows[1][2].AsDouble(), 60);
    // The row keeps the 60 handed over and the 10 of change separately; the cash movement below
    // records the difference, 50.
    EXPECT_DOUBLE_EQ(pags.Rows[1][3].AsDouble(), 10);
    EXPECT_EQ(pags.Rows[1][6].AsString(), "V");
    EXPECT_EQ(pags.Rows[1][7].AsInteger(), 1);

    // One entry per payment, net of change.
    cmd->SetCommandText("SELECT S2_CARCOD, S2_VALOR, S2_ENTSAI, S2_DESCRICAO, S2_S1_ID, S2_USUOPID, S2_NRCAIXA"
                        " FROM CAIXA_MOVIMENTO WHERE S2_TIPO_OPERACAO = 'VENDA' ORDER BY S2_CARCOD");
    // Sorted by wallet and not by payment order, so the second payment, in wallet 1, comes first
    // here.
    TDataPacket movs = cmd->ExecuteReader();
    ASSERT_EQ(movs.Rows.size(), 2u);
    EXPECT_EQ(movs.Rows[0][0].AsInteger(), 1);
    EXPECT_DOUBLE_EQ(movs.Rows[0][1].AsDouble(), 50);
    EXPECT_EQ(movs.Rows[1][0].AsInteger(), 2);
    EXPECT_DOUBLE_EQ(movs.Rows[1][1].AsDouble(), 40);
    // Both movements enter the same session under the same operator and terminal, and the sale
    // number is found in the description.
    for (const auto& r : movs.Rows) {
        EXPECT_EQ(r[2].AsString(), "E");
        EXPECT_EQ(r[3].AsString(), "VENDA NÚMERO " + n);
        EXPECT_EQ(r[4].AsInteger(), sessao);
        EXPECT_EQ(r[5].AsString(), "ANA");
        EXPECT_EQ(r[6].AsInteger(), 3);
    }
}

}  // namespace
