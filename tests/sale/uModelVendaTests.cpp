// The sale record tree of the local database: sale, items and payments saved
// and loaded through the SQL factory, the mapping of every column onto the
// DDL, the derived values (what is left to receive, next item number,
// instalments), the observers and the ownership of the tree.

#include "platform/uDateUtils.h"

#include "persistence/uDBCommand.h"
#include "persistence/uFactorySQL.h"

#include "sale/uModelPagamento.h"
#include "sale/uModelVenda.h"
#include "sale/uModelVendaItem.h"

#include "tests/support/core/uTestDatabases.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

std::string Scalar(TDBConnection& conn, const std::string& sql)
{
    ICommandPtr cmd = conn.CreateCommand();
    cmd->SetCommandText(sql);
    OleVariant r = cmd->ExecuteReader();
    if (r.Rows.empty()) return "<none>";
    return r.Rows.front()[0].IsNull() ? "<null>" : r.Rows.front()[0].AsString();
}

// Builds an item that has not been saved: C3_ID and NVENDA stay unset because the save fills them
// in, and SEQ is left to the caller, who knows the item's position in the sale.
std::unique_ptr<TVendaItem> NovoItem(int codprod, const std::string& nome, double qtde, double preco)
{
    auto item = std::make_unique<TVendaItem>();
    item->NCAIXA = 3;
    item->CTRLABERTURA = 77;
    item->CODPROD = codprod;
    // Adding 1000 keeps the tail at four digits for codes up to 8999, so the length stays at 13:
    // product 10 gives 7891000001010.
    item->CODBARRA = "789100000" + std::to_string(1000 + codprod);
    item->DESCR = nome;
    item->QTDE = qtde;
    item->QTDVENDA = qtde;
    item->VALORUNI = preco;
    // Rounded to whole cents, as quantities can be fractions of a unit: 0.350 at 30.00 gives
    // 10.50.
    item->TOTALITEM = std::round(qtde * preco * 100) / 100;
    item->UNVENDA = "UN";
    item->CFOP = "5102";
    item->CST_ICMS = "0102";
    item->C3_NCM = "22021000";
    item->DTVENDA = EncodeDate(2026, 12, 15);
    // The item owns its product. The name is the same as DESCR, which lets the copy test pair each
    // product with its item after the original sale is gone.
    item->Produto = std::make_unique<TProduto>();
    item->Produto->ProCod = codprod;
    item->Produto->ProNome = nome;
    return item;
}

// Like NovoItem, leaves the key, the sale number and SEQ unset. Change and the card flags also
// keep their defaults, so a test sets only what its case needs.
std::unique_ptr<TPagamento> NovoPagamento(int carcod, const std::string& nome, double valor)
{
    auto p = std::make_unique<TPagamento>();
    p->NCAIXA = 3;
    p->CTRLABERTURA = 77;
    p->SITREG = "V";
    p->CARCOD = carcod;
    p->TPG_CODIGO = std::to_string(carcod);
    p->DESCRICAO = nome;
    p->TPVENDA = "AV";
    p->VALOR = valor;
    p->S6_QTD_PARCELAS = 1;
    return p;
}

// A sale of two items (one of them cancelled) paid in two payments.
std::unique_ptr<TVenda> NovaVenda()
{
    auto v = std::make_unique<TVenda>();
    v->NCAIXA = 3;
    v->CTRLABERTURA = 77;
    v->CODCLIE = 15;
    v->NOMCLIE = "José Conceição";
    v->DTVENDA = EncodeDate(2026, 12, 15);
    v->HRVENDA = EncodeTime(14, 30, 5, 0);
    // The amounts are typed in, not computed. 25.50 is 15.00 for the first item plus 10.50 for the
    // second, which still counts here although it is marked cancelled. The payments of 20 and 10
    // make the 30 received, and 30 less 25.50 leaves 4.50 of change.
    v->VALTOTMERC = 25.5;
    v->VALTOTAL = 25.5;
    v->TOTRECEBIDO = 30;
    v->VALTROCO = 4.5;
    v->SITREG = "P";
    v->STCOD = StatusVenda::EmPagamento;
    v->Desconto_Previsto_No_Fechamento = 1.25;
    v->C2_IMPRESSO = true;
    v->C2_OBS = "Cliente volta às 15h";
    // Add takes ownership of the item and returns a plain pointer to it, so SEQ can still be set
    // once the unique_ptr has been moved away.
    v->Itens.Add(NovoItem(10, "Refrigerante Guaraná 2L", 2, 7.5))->SEQ = 1;
    v->Itens.Add(NovoItem(11, "Pão francês", 0.350, 30))->SEQ = 2;
    // The asterisk is the mark that Cancelado() recognises. The item stays in the list and is
    // saved like the others.
    v->Itens[1]->SITREG = "*";
    v->Itens[0]->SITREG = "";
    auto* dinheiro = v->Pagamentos.Add(NovoPagamento(1, "DINHEIRO", 20));
    dinheiro->SEQ = 1;
    dinheiro->TROCO = 4.5;
    dinheiro->S6_AceitaTroco = true;
    auto* cartao = v->Pagamentos.Add(NovoPagamento(4, "CARTAO CREDITO", 10));
    cartao->SEQ = 2;
    cartao->S6_Aciona_TEF = true;
    cartao->S6_NSU = "123456";
    return v;
}

// Googletest builds a new fixture object for each test, so every test starts on its own
// TTestDatabases and no rows or key numbers carry over from one to the next.
class VendaDBTest : public ::testing::Test {
protected:
    TDBConnection& conn() { return db.Local(); }
    TTestDatabases db;
};

// ------------------------------------------------------------------ mapping

// Every mapped property has its column in the fresh local database, so a
// save or load never trips over a name the DDL does not know.
TEST_F(VendaDBTest, EveryMappedColumnExistsInTheLocalTables)
{
    for (TClass cls : {&TVenda::ClassInfo(), &TVendaItem::ClassInfo(), &TPagamento::ClassInfo()}) {
        std::string table = TFactorySQL::getTableName(cls);
        // A missing table ends the test here, since checking its columns one by one would only
        // repeat the same failure.
        ASSERT_TRUE(TFactorySQL::TableExists(table, &conn())) << table;
        for (const TModelProperty& p : cls->Properties()) {
            const DBFieldInfo* fi = p.FieldInfo();
            // Properties without field information, such as the Itens and Pagamentos relations or
            // the in-memory Produto, have no column to look for.
            if (!fi) continue;
            EXPECT_TRUE(TFactorySQL::FieldExists(table, fi->Name(), &conn())) << table << "." << fi->Name();
        }
    }
}

// One expected mapping: the class and property to look up, then what its descriptor must say.
// Required and nullIfZero are separate flags, and CODCLIE carries both. The property and column
// names can differ, as with Desconto_Previsto_No_Fechamento, which is stored in
// C2_DESCONTO_PREVENDA.
struct TAtributo {
    TClass cls;
    const char* prop;
    const char* column;
    TFieldType type;
    bool required;
    bool nullIfZero;
    const char* display;
};

class VendaAtributos : public ::testing::TestWithParam<TAtributo> {};

// The attributes other parts of the system rely on: keys, the renamed
// columns, required-yet-null-if-zero columns and the read-only gross value.
TEST_P(VendaAtributos, PropertyCarriesItsColumnAttributes)
{
    const TAtributo& a = GetParam();
    const TModelProperty* p = a.cls->FindProperty(a.prop);
    // The two assertions must come before the comparisons, which dereference both the property and
    // its field information.
    ASSERT_NE(p, nullptr) << a.prop;
    ASSERT_NE(p->FieldInfo(), nullptr) << a.prop;
    EXPECT_EQ(p->FieldInfo()->Name(), a.column);
    EXPECT_EQ(p->FieldInfo()->FieldType(), a.type);
    EXPECT_EQ(p->FieldInfo()->Required(), a.required);
    EXPECT_EQ(p->IsNullIfZero(), a.nullIfZero);
    EXPECT_EQ(p->FieldInfo()->DisplayUser(), a.display);
}

// Each row becomes a test of its own, so one wrong attribute does not hide the others. Column
// names are expected in the exact letter case of the mapping, hence s6_aciona_tef in lower case
// beside S6_ACEITATROCO.
INSTANTIATE_TEST_SUITE_P(
    Colunas, VendaAtributos,
    ::testing::Values(
        TAtributo{&TVenda::ClassInfo(), "NVENDA", "NVENDA", ftInteger, true, false, "Número"},
        TAtributo{&TVenda::ClassInfo(), "CODCLIE", "CODCLIE", ftInteger, true, true, "Código do cliente"},
        TAtributo{&TVenda::ClassInfo(), "HRVENDA", "HRVENDA", ftTime, false, true, "Hora"},
        TAtributo{&TVenda::ClassInfo(), "Desconto_Previsto_No_Fechamento", "C2_DESCONTO_PREVENDA", ftFloat, false,
                  false, "Desconto no fechamento da venda"},
        TAtributo{&TVenda::ClassInfo(), "C2_NFCE_TRANSMITIDO", "C2_NFCE_TRANSMITIDO", ftBoolean, false, false,
                  "Já foi impresso"},
        TAtributo{&TVendaItem::ClassInfo(), "C3_NCM", "C3_NCM", ftString, true, false, "NCM"},
        TAtributo{&TVendaItem::ClassInfo(), "C3_VL_TOTAL_BRUTO", "C3_VL_TOTAL_BRUTO", ftFloat, false, false,
                  "C3_VL_TOTAL_BRUTO"},
        TAtributo{&TPagamento::ClassInfo(), "S6_AceitaTroco", "S6_ACEITATROCO", ftBoolean, false, true,
                  "S6_ACEITATROCO"},
        TAtributo{&TPagamento::ClassInfo(), "S6_Aciona_TEF", "s6_aciona_tef", ftBoolean, true, false, "s6_aciona_tef"},
        TAtributo{&TPagamento::ClassInfo(), "PERTXADM", "PERTXADM", ftFloat, false, true, "TX Administração"},
        TAtributo{&TPagamento::ClassInfo(), "VALOR", "VALOR", ftFloat, true, true, "VALOR"}));

TEST(VendaDescritores, KeysTablesAndRelations)
{
    EXPECT_EQ(TFactorySQL::getTableName(&TVenda::ClassInfo()), "VEND");
    EXPECT_EQ(TVenda::ClassInfo().Table()->DisplayUser(), "Venda");
    EXPECT_EQ(TFactorySQL::getKeyFieldName(&TVenda::ClassInfo()), "NVENDA");
    EXPECT_EQ(TFactorySQL::getKeyFieldName(&TVendaItem::ClassInfo()), "C3_ID");
    EXPECT_EQ(TFactorySQL::getKeyFieldName(&TPagamento::ClassInfo()), "VenTP_ID");
    EXPECT_EQ(TPagamento::ClassInfo().Table()->DisplayUser(), "Tipo de pagamento");
    EXPECT_TRUE(TVendaItem::ClassInfo().FindProperty("C3_VL_TOTAL_BRUTO")->IsReadOnly());

    // Both child lists hang on the sale in the same way: one to many, joined by the NVENDA column
    // of the child table. T() gives the class of the child records and must match the list's
    // element type.
    for (auto [name, table, cls] : {std::tuple{"Itens", "VENPR", &TVendaItem::ClassInfo()},
                                    std::tuple{"Pagamentos", "VENTP", &TPagamento::ClassInfo()}}) {
        const DBRelationInfo* ri = TVenda::ClassInfo().FindProperty(name)->RelationInfo();
        ASSERT_NE(ri, nullptr) << name;
        EXPECT_EQ(ri->RelationType(), tr1N);
        EXPECT_EQ(ri->RelationTableName(), table);
        EXPECT_EQ(ri->RelationFieldName(), "NVENDA");
        EXPECT_EQ(ri->T(), cls);
    }
    // The customer, the product and the re-validation values are no columns.
    for (const char* name : {"Cliente"})
        EXPECT_EQ(TVenda::ClassInfo().FindProperty(name)->FieldInfo(), nullptr) << name;
    for (const char* name : {"OBS", "Erro", "PedNum", "Produto"})
        EXPECT_EQ(TVendaItem::ClassInfo().FindProperty(name)->FieldInfo(), nullptr) << name;
}

// ------------------------------------------------------------- round trip

TEST_F(VendaDBTest, NewSaleGetsItsNumberFromTheKeyTableAndItsChildrenCarryIt)
{
    // The key table holds the last number used, so setting 500 makes the next sale 501. Fixing it
    // first lets the test expect an exact number.
    TFactorySQL::SetID("VEND", "NVENDA", 500, &conn());
    auto v = NovaVenda();
    ASSERT_TRUE(TFactorySQL::Save(v.get(), &conn()));

    EXPECT_EQ(v->NVENDA, 501);
    // The save writes the generated keys back into the objects in memory, which is why C3_ID can
    // be used in the query. NovoItem never set NVENDA, so the 501 in the row must have come from
    // the parent sale.
    for (TVendaItem* i : v->Itens) {
        EXPECT_GT(i->C3_ID, 0);
        EXPECT_EQ(Scalar(conn(), "SELECT NVENDA FROM VENPR WHERE C3_ID = " + std::to_string(i->C3_ID)), "501");
    }
    for (TPagamento* p : v->Pagamentos) {
        EXPECT_GT(p->VenTP_ID, 0);
        EXPECT_EQ(Scalar(conn(), "SELECT NVENDA FROM VENTP WHERE VENTP_ID = " + std::to_string(p->VenTP_ID)), "501");
    }
    EXPECT_EQ(Scalar(conn(), "SELECT COUNT(*) FROM VENPR WHERE NVENDA = 501"), "2");
    EXPECT_EQ(Scalar(conn(), "SELECT COUNT(*) FROM VENTP WHERE NVENDA = 501"), "2");
}

TEST_F(VendaDBTest, LoadReadsTheWholeTreeBack)
{
    auto v = NovaVenda();
    ASSERT_TRUE(TFactorySQL::Save(v.get(), &conn()));

    auto back = TFactorySQL::Load<TVenda>(v->NVENDA, &conn());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->NOMCLIE, "José Conceição");
    EXPECT_EQ(back->CODCLIE, 15);
    EXPECT_EQ(back->DTVENDA, EncodeDate(2026, 12, 15));
    // A time is a fraction of a day, here 52205 seconds out of 86400, which binary cannot hold
    // exactly. The tolerance of 1e-9 day is under a tenth of a millisecond. The date above is a
    // whole number and can be compared exactly.
    EXPECT_NEAR(back->HRVENDA, EncodeTime(14, 30, 5, 0), 1e-9);
    EXPECT_DOUBLE_EQ(back->VALTOTAL, 25.5);
    EXPECT_DOUBLE_EQ(back->Desconto_Previsto_No_Fechamento, 1.25);
    EXPECT_TRUE(back->C2_IMPRESSO);
    EXPECT_FALSE(back->C2_NFCE_TRANSMITIDO);
    EXPECT_EQ(back->C2_OBS, "Cliente volta às 15h");
    EXPECT_EQ(back->STCOD, StatusVenda::EmPagamento);
    EXPECT_EQ(back->Cliente, nullptr) << "the customer comes from the back office, not from VEND";

    ASSERT_EQ(back->Itens.Count(), 2);
    ASSERT_EQ(back->Pagamentos.Count(), 2);
    // Rows come back in any order; match them by their position numbers.
    for (TVendaItem* i : back->Itens) {
        EXPECT_EQ(i->NVENDA, back->NVENDA);
        EXPECT_EQ(i->Produto, nullptr) << "the product is not a column";
        // SEQ 2 is the item NovaVenda cancelled, so this branch also proves that the mark and the
        // fractional quantity survive the trip through the database.
        if (i->SEQ == 2) {
            EXPECT_TRUE(i->Cancelado());
            EXPECT_EQ(i->DESCR, "Pão francês");
            EXPECT_DOUBLE_EQ(i->QTDE, 0.35);
        } else {
            EXPECT_FALSE(i->Cancelado());
            EXPECT_EQ(i->GetCFOP(), "5102");
            EXPECT_EQ(i->GetCST(), "0102");
            EXPECT_EQ(i->C3_NCM, "22021000");
        }
    }
    for (TPagamento* p : back->Pagamentos) {
        if (p->SEQ == 1) {
            EXPECT_EQ(p->DESCRICAO, "DINHEIRO");
            EXPECT_DOUBLE_EQ(p->TROCO, 4.5);
            EXPECT_TRUE(p->S6_AceitaTroco);
            EXPECT_FALSE(p->S6_Aciona_TEF);
        } else {
            EXPECT_TRUE(p->S6_Aciona_TEF);
            EXPECT_FALSE(p->S6_AceitaTroco);
            EXPECT_EQ(p->S6_NSU, "123456");
        }
    }
}

TEST_F(VendaDBTest, ZeroIsStoredAsNullOnlyWhereTheColumnAsksForIt)
{
    auto v = NovaVenda();
    // CODCLIE is both required and null if zero, and a zero must still save, as a null.
    // TOTRECEBIDO has no such treatment and keeps its 0, so a sale with nothing received is not
    // confused with an unknown amount.
    v->CODCLIE = 0;
    v->NOMCLIE.clear();
    v->TOTRECEBIDO = 0;
    v->Pagamentos[0]->TROCO = 0;
    v->Pagamentos[0]->S6_AceitaTroco = false;
    ASSERT_TRUE(TFactorySQL::Save(v.get(), &conn()));
    std::string key = std::to_string(v->NVENDA);

    EXPECT_EQ(Scalar(conn(), "SELECT CODCLIE FROM VEND WHERE NVENDA = " + key), "<null>");
    EXPECT_EQ(Scalar(conn(), "SELECT NOMCLIE FROM VEND WHERE NVENDA = " + key), "<null>");
    EXPECT_EQ(Scalar(conn(), "SELECT C2_CUPNUM FROM VEND WHERE NVENDA = " + key), "<null>");
    EXPECT_EQ(Scalar(conn(), "SELECT TOTRECEBIDO FROM VEND WHERE NVENDA = " + key), "0");
    EXPECT_EQ(Scalar(conn(), "SELECT C2_IMPRESSO FROM VEND WHERE NVENDA = " + key), "S");
    std::string pag = std::to_string(v->Pagamentos[0]->VenTP_ID);
    EXPECT_EQ(Scalar(conn(), "SELECT TROCO FROM VENTP WHERE VENTP_ID = " + pag), "0");
    // S6_AceitaTroco is mapped as null if zero, yet a false boolean is stored as "N" and not as
    // null. Booleans in these tables are the letters S and N.
    EXPECT_EQ(Scalar(conn(), "SELECT S6_ACEITATROCO FROM VENTP WHERE VENTP_ID = " + pag), "N");
}

TEST_F(VendaDBTest, GrossItemValueIsLoadedButNeverWritten)
{
    auto v = NovaVenda();
    v->Itens[0]->C3_VL_TOTAL_BRUTO = 99.99;
    ASSERT_TRUE(TFactorySQL::Save(v.get(), &conn()));
    std::string id = std::to_string(v->Itens[0]->C3_ID);
    EXPECT_EQ(Scalar(conn(), "SELECT C3_VL_TOTAL_BRUTO FROM VENPR WHERE C3_ID = " + id), "<null>");

    // The value is put in by plain SQL because the mapped property is read-only and a save leaves
    // the column alone.
    TTestDatabases::Exec(conn(), "UPDATE VENPR SET C3_VL_TOTAL_BRUTO = 15 WHERE C3_ID = " + id);
    auto back = TFactorySQL::Load<TVenda>(v->NVENDA, &conn());
    for (TVendaItem* i : back->Itens)
        if (i->C3_ID == v->Itens[0]->C3_ID) {
            EXPECT_DOUBLE_EQ(i->C3_VL_TOTAL_BRUTO, 15);
        }

    // Both items are changed because the loaded order is not fixed; whichever of them is the row
    // under test, its 1 must not replace the stored 15.
    back->Itens[0]->C3_VL_TOTAL_BRUTO = 1;
    back->Itens[1]->C3_VL_TOTAL_BRUTO = 1;
    ASSERT_TRUE(TFactorySQL::Save(back.get(), &conn()));
    EXPECT_EQ(Scalar(conn(), "SELECT C3_VL_TOTAL_BRUTO FROM VENPR WHERE C3_ID = " + id), "15");
}

// A removed payment leaves the database with the next save; a cancelled item
// stays. The next payment takes the list's count plus 1, so it repeats the
// number of the payment that remained.
TEST_F(VendaDBTest, SavingAgainDropsRemovedPaymentsAndKeepsCancelledItems)
{
    auto v = NovaVenda();
    ASSERT_TRUE(TFactorySQL::Save(v.get(), &conn()));
    // The key is read before Delete, since the list owns the payment and the object cannot be used
    // after its removal.
    int removido = v->Pagamentos[0]->VenTP_ID;
    v->Pagamentos.Delete(0);
    // Taken after the removal and before the new payment joins: one payment is left, so the number
    // is 2. The remaining payment already has SEQ 2, which is why the query below finds two rows
    // with that number.
    int seq = v->Pagamentos.Count() + 1;
    v->Pagamentos.Add(NovoPagamento(2, "PIX", 5))->SEQ = seq;
    EXPECT_EQ(seq, 2);
    v->Itens[0]->SITREG = "*";
    ASSERT_TRUE(TFactorySQL::Save(v.get(), &conn()));

    std::string key = std::to_string(v->NVENDA);
    EXPECT_EQ(Scalar(conn(), "SELECT COUNT(*) FROM VENTP WHERE VENTP_ID = " + std::to_string(removido)), "0");
    EXPECT_EQ(Scalar(conn(), "SELECT COUNT(*) FROM VENTP WHERE NVENDA = " + key + " AND SEQ = 2"), "2");
    EXPECT_EQ(Scalar(conn(), "SELECT COUNT(*) FROM VENPR WHERE NVENDA = " + key + " AND SITREG = '*'"), "2");

    auto back = TFactorySQL::Load<TVenda>(v->NVENDA, &conn());
    EXPECT_EQ(back->Pagamentos.Count(), 2);
    EXPECT_EQ(back->Itens.Count(), 2);
}

// ---------------------------------------------------------- derived values

struct TFalta {
    double total;
    double recebido;
    double falta;
};

class VendaFaltaReceber : public ::testing::TestWithParam<TFalta> {};

// Covers the three rules at once: the difference is rounded to cents, overpayment gives zero, and
// noise below a cent disappears.
TEST_P(VendaFaltaReceber, IsTheRestRoundedAndNeverNegative)
{
    TVenda v;
    v.VALTOTAL = GetParam().total;
    v.TOTRECEBIDO = GetParam().recebido;
    EXPECT_DOUBLE_EQ(v.GetFaltaReceber(), GetParam().falta);
}

INSTANTIATE_TEST_SUITE_P(Casos, VendaFaltaReceber,
                         ::testing::Values(TFalta{100, 40, 60}, TFalta{25.5, 30, 0}, TFalta{10, 10, 0},
                                           TFalta{0.3, 0.1 + 0.2, 0},  // binary noise is not money left
                                           TFalta{10.005, 0, 10.01}, TFalta{0, 0, 0}));

TEST(Venda, NewSaleStartsEmpty)
{
    TVenda v;
    EXPECT_EQ(v.C2_CUPNUM, 0);
    EXPECT_EQ(v.NVENDA, 0);
    EXPECT_EQ(v.STCOD, 0);
    EXPECT_TRUE(v.SITREG.empty());
    EXPECT_FALSE(v.C2_IMPRESSO);
    EXPECT_TRUE(v.Itens.IsEmpty());
    EXPECT_TRUE(v.Pagamentos.IsEmpty());
    EXPECT_TRUE(v.Observers().empty());
    EXPECT_EQ(v.Cliente, nullptr);
    EXPECT_EQ(v.UltimoItem, nullptr);
    EXPECT_EQ(v.GetNewSeqItem(), 1);

    TVendaItem i;
    EXPECT_TRUE(i.OBS.empty());
    EXPECT_FALSE(i.Erro);
    i.SetCST("0500");
    EXPECT_EQ(i.CST_ICMS, "0500");
}

TEST(Venda, NextItemNumberCountsCancelledItems)
{
    TVenda v;
    for (int n = 0; n < 3; ++n) {
        // The number is asked for before the item joins the list, so the new item cannot influence
        // its own number.
        int seq = v.GetNewSeqItem();
        v.Itens.Add(NovoItem(n + 1, "Item", 1, 1))->SEQ = seq;
    }
    v.Itens[1]->SITREG = "*";
    EXPECT_EQ(v.Itens[2]->SEQ, 3);
    // Counting only valid items would give 3 here, a number the third item already has.
    EXPECT_EQ(v.GetNewSeqItem(), 4);
}

// ---------------------------------------------------------------- instalments

struct TParcelamento {
    double valor;
    int parcelas;
    std::vector<double> esperado;
};

class PagamentoParcelas : public ::testing::TestWithParam<TParcelamento> {};

// Each instalment is the value divided by the count and rounded to cents, and the first takes up
// the difference. For 100 in three, three shares of 33.33 make 99.99, so the first becomes 33.34.
TEST_P(PagamentoParcelas, SplitTheWholeValueWithTheCentsOnTheFirst)
{
    TPagamento p;
    p.VALOR = GetParam().valor;
    p.S6_QTD_PARCELAS = GetParam().parcelas;
    TModelList<TParcela> parcelas = p.GetParcelas();
    ASSERT_EQ(parcelas.Count(), int(GetParam().esperado.size()));
    double soma = 0;
    for (int i = 0; i < parcelas.Count(); ++i) {
        EXPECT_EQ(parcelas[i]->Numero, i + 1);
        EXPECT_NEAR(parcelas[i]->Valor, GetParam().esperado[size_t(i)], 1e-9) << "instalment " << i + 1;
        soma += parcelas[i]->Valor;
    }
    // The rule that matters most: whatever the rounding did, the instalments add up to the
    // payment.
    EXPECT_NEAR(soma, GetParam().valor, 1e-9);
}

// For 200 in six, 33.33 six times makes 199.98, so the first rises by 0.02 to 33.35. For 0.02 in
// three, each share rounds up to 0.01 and together they make 0.03, so the first drops to 0.
INSTANTIATE_TEST_SUITE_P(Casos, PagamentoParcelas,
                         ::testing::Values(TParcelamento{100, 3, {33.34, 33.33, 33.33}}, TParcelamento{100, 1, {100}},
                                           TParcelamento{50, 0, {50}},  // an unset count still gives one instalment
                                           TParcelamento{10, 4, {2.5, 2.5, 2.5, 2.5}},
                                           TParcelamento{200, 6, {33.35, 33.33, 33.33, 33.33, 33.33, 33.33}},
                                           // Rounded-up shares overshoot; the first gives the cent back.
                                           TParcelamento{0.02, 3, {0, 0.01, 0.01}},
                                           TParcelamento{0.01, 3, {0.01, 0, 0}},  // shares round to nothing
                                           TParcelamento{0, 2, {0, 0}}));

TEST(PagamentoParcelasVencimento, FirstFallsDueNowAndEachNextAMonthLater)
{
    TPagamento p;
    p.VALOR = 90;
    p.S6_QTD_PARCELAS = 3;
    // The first due date comes from the clock inside GetParcelas, so it can only be checked as
    // lying between readings taken just before and just after the call.
    TDateTime antes = Now();
    TModelList<TParcela> parcelas = p.GetParcelas();
    TDateTime depois = Now();
    ASSERT_EQ(parcelas.Count(), 3);
    EXPECT_GE(parcelas[0]->Vencimento, antes);
    EXPECT_LE(parcelas[0]->Vencimento, depois);
    // Months are counted from the first due date, not from the previous instalment. Where a short
    // month clips the day, chaining would lose it: 31 January, 28 February, then 28 March instead
    // of 31 March.
    for (int i = 1; i < 3; ++i) EXPECT_DOUBLE_EQ(parcelas[i]->Vencimento, IncMonth(parcelas[0]->Vencimento, i)) << i;
}

// ------------------------------------------------------------------ observers

class TObservador : public IObserverVenda {
public:
    // Keeps a reference to the caller's log, which must outlive the observer. Sharing one log
    // between observers is what makes the order of their calls visible.
    explicit TObservador(std::vector<std::string>& log, std::string nome) : FLog(log), FNome(std::move(nome)) {}
    void UpdateVenda() override
    {
        // Logged before the hook runs, so the call is recorded even when the hook removes this
        // observer. The hook is tested first because calling an empty std::function throws.
        FLog.push_back(FNome);
        if (FAoNotificar) FAoNotificar();
    }
    std::function<void()> FAoNotificar;

private:
    std::vector<std::string>& FLog;
    std::string FNome;
};

TEST(VendaObservadores, CalledInRegistrationOrderOncePerRegistration)
{
    std::vector<std::string> log;
    TObservador a(log, "a"), b(log, "b");
    TVenda v;
    v.RegisterObserver(&a);
    v.RegisterObserver(&b);
    // Registering the same observer again is not filtered out: it is called twice in each round.
    v.RegisterObserver(&a);
    v.notityObserves();
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "a"}));

    log.clear();
    v.RemoveObserver(&a);  // only the first registration goes
    v.notityObserves();
    // Had the last registration been removed instead, the log would read a, b.
    EXPECT_EQ(log, (std::vector<std::string>{"b", "a"}));

    log.clear();
    TObservador nunca(log, "x");
    // Removing an observer that was never registered does nothing and leaves the others in place.
    v.RemoveObserver(&nunca);
    v.RemoveObserver(&b);
    v.RemoveObserver(&a);
    v.notityObserves();
    EXPECT_TRUE(log.empty());
}

// A screen that stops observing while it is being told must not break the
// notification of the others.
TEST(VendaObservadores, ObserverMayRemoveItselfWhileNotified)
{
    std::vector<std::string> log;
    TVenda v;
    TObservador a(log, "a"), b(log, "b");
    a.FAoNotificar = [&] { v.RemoveObserver(&a); };
    v.RegisterObserver(&a);
    v.RegisterObserver(&b);
    v.notityObserves();
    v.notityObserves();
    // The first round reaches both and the second only b. If the removal made the first round skip
    // b, the log would hold just a, b.
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "b"}));
}

// ------------------------------------------------------------------ ownership

// A copy owns a tree of its own: freeing the original (run under the address
// sanitizer) leaves every item, product, payment and the customer of the copy
// intact, and the copy neither inherits the screens observing the original
// nor points at the original's last item.
TEST(VendaPosse, CopyOwnsItsOwnTree)
{
    std::vector<std::string> log;
    TObservador tela(log, "tela");
    auto v = NovaVenda();
    v->Cliente = std::make_unique<TCliente>();
    v->Cliente->CliCod = 15;
    v->Cliente->CLINOME = "José Conceição";
    v->UltimoItem = v->Itens[0];
    v->RegisterObserver(&tela);

    // Copy returns the base type, so the cast is needed to reach the sale's members. The pointer
    // in base keeps ownership; copia only borrows and must not be deleted.
    std::unique_ptr<TBaseData> base = v->Copy();
    auto* copia = dynamic_cast<TVenda*>(base.get());
    ASSERT_NE(copia, nullptr);
    // Holds bare addresses that are only compared, never followed, because the objects behind them
    // are freed before the checks. The copy was made while they were all alive, so an equal
    // address can only mean a shared object.
    std::vector<const void*> originais;
    for (TVendaItem* i : v->Itens) originais.push_back(i), originais.push_back(i->Produto.get());
    for (TPagamento* p : v->Pagamentos) originais.push_back(p);
    originais.push_back(v->Cliente.get());
    // The original goes first, so that anything the copy still shared with it would be read after
    // being freed in the checks below.
    v.reset();

    ASSERT_EQ(copia->Itens.Count(), 2);
    ASSERT_EQ(copia->Pagamentos.Count(), 2);
    for (TVendaItem* i : copia->Itens) {
        ASSERT_NE(i->Produto, nullptr);
        EXPECT_EQ(i->Produto->ProNome, i->DESCR);
        EXPECT_EQ(std::count(originais.begin(), originais.end(), i), 0);
        EXPECT_EQ(std::count(originais.begin(), originais.end(), i->Produto.get()), 0);
    }
    EXPECT_EQ(copia->Itens[1]->SITREG, "*");
    EXPECT_EQ(copia->Pagamentos[1]->S6_NSU, "123456");
    ASSERT_NE(copia->Cliente, nullptr);
    EXPECT_EQ(copia->Cliente->CLINOME, "José Conceição");
    // The last item is a plain pointer into the list of the sale it came from, so the copy starts
    // with none and does not keep one that would dangle.
    EXPECT_EQ(copia->UltimoItem, nullptr);
    EXPECT_TRUE(copia->Observers().empty());
    copia->notityObserves();
    EXPECT_TRUE(log.empty());
}

}  // namespace
