// Report bands as they come out on paper: print order, conditions per band,
// data bands over tables, formats and the values of the callback.

#include "platform/uDateUtils.h"

#include "tests/platform_ui/uReportFixture.h"

#include <gtest/gtest.h>

namespace {

using TLines = std::vector<std::string>;

// A receipt-like template: title, a conditional band, a heading, items with
// a conditional band per row, conditional bands between the tables, a
// payments table, an always-printed stretching band and the summary.
const char* kBands = R"(
  <summary><memo align="center">FIM [Date] [Time]</memo></summary>
  <title>
    <memo align="center" font-size="9" bold="true">[Loja.Nome]</memo>
    <line top="4.5"/>
  </title>
  <band condition="[dest.CNPJ] &lt;&gt; '' or [dest.CPF] &lt;&gt; ''">
    <memo>CPF/CNPJ do Consumidor: [dest.CNPJ][dest.CPF]</memo>
  </band>
  <band><memo>#|DESC |VALOR</memo></band>
  <data dataset="cdsItens">
    <band>
      <memo width="50" number-format="000">[cdsItens.nItem] [cdsItens.xProd]</memo>
      <memo left="50" width="26" align="right" number-format="###,##0.00">[cdsItens.vProd]</memo>
    </band>
    <band condition="[cdsItens.vDesc] > 0">
      <memo>desconto sobre o item</memo>
      <memo left="50" width="26" align="right" number-format="###,##0.00">- [cdsItens.vDesc]</memo>
    </band>
  </data>
  <band condition="[vDescSubtot] > 0">
    <memo>Desconto sobre o subtotal</memo>
    <memo left="50" width="26" align="right" number-format="###,##0.00">- [vDescSubtot]</memo>
  </band>
  <band>
    <memo>TOTAL R$</memo>
    <memo left="40" width="36" align="right" number-format="###,##0.00">[Total]</memo>
  </band>
  <data dataset="cdsPagamentos">
    <band>
      <memo>[cdsPagamentos.Descricao]</memo>
      <memo left="50" width="26" align="right" number-format="###,##0.00">[cdsPagamentos.Valor]</memo>
    </band>
  </data>
  <band condition="[pgto.vTroco] > 0">
    <memo>Troco R$</memo>
    <memo left="50" width="26" align="right" number-format="###,##0.00">[pgto.vTroco]</memo>
  </band>
  <band condition="[entrega.xLgr] &lt;&gt; ''"><memo>DADOS PARA ENTREGA [entrega.xLgr]</memo></band>
  <band>
    <memo>OBSERVAÇÕES DO CONTRIBUINTE</memo>
    <memo top="3.5" stretch="true">[infAdic.infCpl]</memo>
  </band>
)";

// Each test starts from the same loaded template with both tables empty and every variable
// answered, most of them by a value that keeps its conditional band off the paper. A test then
// states only what differs from that blank receipt.
class ReportBands : public TReportTest {
protected:
    // Borrowed pointers: the fixture's Tables vector owns the datasets through unique_ptr, so
    // adding a second table may move the owners in memory but not the datasets these point to.
    TClientDataSet* Itens = nullptr;
    TClientDataSet* Pagamentos = nullptr;

    void SetUp() override
    {
        TReportTest::SetUp();
        // The summary prints [Date] and [Time], so the clock is held still to give the expected
        // last line "FIM 04/03/2026 15:42:10", with day before month.
        SetPlatformClock(EncodeDateTime(2026, 3, 4, 15, 42, 10, 0));
        Itens = &Table("cdsItens", {"nItem:i", "xProd:s", "vProd:f", "vDesc:f"});
        Pagamentos = &Table("cdsPagamentos", {"Descricao:s", "Valor:f"});
        // Every variable named in kBands needs an entry, even one that is blank or zero: for a
        // missing name the callback answers false, and that stops the whole report with an error.
        Vars = {{"Loja.Nome", Variant("MERCADO MODELO")},
                {"dest.CNPJ", Variant("")},
                {"dest.CPF", Variant("")},
                {"vDescSubtot", Variant(0.0)},
                {"Total", Variant(0.0)},
                {"pgto.vTroco", Variant(0.0)},
                {"entrega.xLgr", Variant("")},
                {"infAdic.infCpl", Variant("")}};
        Load(RollTemplate(kBands));
    }
    void TearDown() override
    {
        // Drops the fixed time so that tests running later in the same process do not inherit it.
        SetPlatformClock(std::nullopt);
        TReportTest::TearDown();
    }
};

// The tables and variables change from case to case while the loaded template stays the same.
// Memos that share a row of paper come back from the PDF as one line joined by a blank, so item 1
// under the formats "000" and "###,##0.00" reads "001 Arroz 5kg 21,90".
TEST_F(ReportBands, EachConditionalBandPrintsByItsOwnCondition)
{
    struct TCase {
        const char* Name;
        std::map<std::string, Variant> Vars;
        // Sets vDesc to 0.45 on the second item only. The discount band is tested for each row, so
        // its line appears once, straight after "002 Feijão 8,45" and not after item 1.
        bool DiscountOnItem2;
        bool TwoPayments;
        TLines Expected;
    };
    // An empty infAdic.infCpl leaves no line behind, so the heading "OBSERVAÇÕES DO CONTRIBUINTE"
    // is followed directly by the summary in the first two cases. The total stays 30,35 even with
    // discounts because it comes from a variable, not from the rows.
    const TCase cases[] = {
        {"nothing optional",
         {},
         false,
         false,
         {"MERCADO MODELO", "#|DESC |VALOR", "001 Arroz 5kg 21,90", "002 Feijão 8,45", "TOTAL R$ 30,35",
          "Dinheiro 30,35", "OBSERVAÇÕES DO CONTRIBUINTE", "FIM 04/03/2026 15:42:10"}},
        {"consumer, discounts, change",
         {{"dest.CPF", Variant("123.456.789-09")}, {"vDescSubtot", Variant(1.0)}, {"pgto.vTroco", Variant(20.65)}},
         true,
         true,
         {"MERCADO MODELO", "CPF/CNPJ do Consumidor: 123.456.789-09", "#|DESC |VALOR", "001 Arroz 5kg 21,90",
          "002 Feijão 8,45", "desconto sobre o item - 0,45", "Desconto sobre o subtotal - 1,00", "TOTAL R$ 30,35",
          "Dinheiro 30,35", "Cartão de Crédito 1.020,00", "Troco R$ 20,65", "OBSERVAÇÕES DO CONTRIBUINTE",
          "FIM 04/03/2026 15:42:10"}},
        {"delivery without change, company consumer, notes",
         {{"dest.CNPJ", Variant("11.222.333/0001-81")},
          {"entrega.xLgr", Variant("Rua das Flores")},
          {"infAdic.infCpl", Variant("Volte sempre")}},
         false,
         false,
         {"MERCADO MODELO", "CPF/CNPJ do Consumidor: 11.222.333/0001-81", "#|DESC |VALOR", "001 Arroz 5kg 21,90",
          "002 Feijão 8,45", "TOTAL R$ 30,35", "Dinheiro 30,35", "DADOS PARA ENTREGA Rua das Flores",
          "OBSERVAÇÕES DO CONTRIBUINTE", "Volte sempre", "FIM 04/03/2026 15:42:10"}},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Rows of the previous case would otherwise print again, since the cases share the two
        // open tables.
        Itens->EmptyDataSet();
        Pagamentos->EmptyDataSet();
        Row(*Itens, {Variant(1), Variant("Arroz 5kg"), Variant(21.9), Variant(0.0)});
        Row(*Itens, {Variant(2), Variant("Feijão"), Variant(8.45), Variant(c.DiscountOnItem2 ? 0.45 : 0.0)});
        Row(*Pagamentos, {Variant("Dinheiro"), Variant(30.35)});
        if (c.TwoPayments) Row(*Pagamentos, {Variant("Cartão de Crédito"), Variant(1020.0)});
        // The overrides of one case must not reach the next: the CPF of the second case would
        // print right behind the CNPJ of the third, as both terms stand in the same memo.
        auto saved = Vars;
        Vars["Total"] = Variant(30.35);
        // Applied after the common total, so a case could also replace "Total" by listing it.
        for (const auto& [k, v] : c.Vars) Vars[k] = v;
        // The counter gives each case its own kept file, report-bands-1 to report-bands-3, so that
        // no case overwrites another's PDF.
        EXPECT_EQ(PdfLines(PdfKept("report-bands-" + IntToStr(++n))), c.Expected);
        Vars = saved;
    }
}

// With no rows, neither the item band nor its discount band prints, and no gap or placeholder line
// is left in the text. The total of 0.0 still shows as "0,00" because the format demands the units
// digit and two decimals.
TEST_F(ReportBands, EmptyTablesPrintNoRowsAndTheRestStillPrints)
{
    EXPECT_EQ(PdfLines(Pdf()), (TLines{"MERCADO MODELO", "#|DESC |VALOR", "TOTAL R$ 0,00",
                                       "OBSERVAÇÕES DO CONTRIBUINTE", "FIM 04/03/2026 15:42:10"}));
}

// The template already loaded in SetUp, so the missing name comes to light only when the export
// asks for its value.
TEST_F(ReportBands, VariableNobodyAnswersStopsTheReportNamingIt)
{
    Vars.erase("Total");
    std::string m = MessageOf([&] { Pdf(); });
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // prefix test. The line number after "linha" is left open, so edits to kBands do not break it.
    EXPECT_EQ(m.rfind("Relatório relTeste (linha ", 0), 0u) << m;
    EXPECT_NE(m.find("variável desconhecida [Total]"), std::string::npos) << m;
}

class ReportValues : public TReportTest {};

// Table, field, function and variable names are written in a different case from their definitions
// on purpose. The sums are 1500.5 + 99.5 = 1600 and 1 + 3 = 4, and the memo's one number format
// applies to both, hence "1.600,00" and "4,00".
TEST_F(ReportValues, TablesFieldsSumsAndBuiltInsWithoutRegardToCase)
{
    SetPlatformClock(EncodeDateTime(2026, 12, 31, 23, 59, 58, 0));
    TClientDataSet& t = Table("cdsExtratoCaixa", {"Codigo:i", "Descricao:s", "Valor:f"});
    Row(t, {Variant(1), Variant("DINHEIRO"), Variant(1500.5)});
    Row(t, {Variant(3), Variant("CARTAO"), Variant(99.5)});
    Vars = {{"Caixa.Nome", Variant("Caixa 01")}};
    Load(RollTemplate(R"(
      <title><memo>Emitido em: [date] - [TIME]</memo><memo top="4">[CAIXA.NOME]</memo></title>
      <data dataset="CDSEXTRATOCAIXA">
        <band><memo number-format="00">[cdsextratocaixa.codigo] [CdsExtratoCaixa.DESCRICAO]</memo></band>
      </data>
      <summary><memo number-format="###,###,##0.00">Total: [sum(cdsExtratoCaixa.valor)] ([SUM(cdsExtratoCaixa.Codigo)])</memo></summary>
    )"));
    EXPECT_EQ(PdfLines(Pdf()), (TLines{"Emitido em: 31/12/2026 - 23:59:58", "Caixa 01", "01 DINHEIRO", "03 CARTAO",
                                       "Total: 1.600,00 (4,00)"}));
    SetPlatformClock(std::nullopt);
}

// A wrong table can be named by a data band or by a sum, and both give the same message. For the
// sum over a text field only the template's name is checked, not the reason.
TEST_F(ReportValues, TableErrorsNameTheTemplateAndTheTable)
{
    struct TCase {
        const char* Bands;
        const char* Expected;
    };
    const TCase cases[] = {
        {R"(<data dataset="cdsNada"><band/></data>)", "tabela 'cdsNada' não vinculada ao relatório"},
        {R"(<band><memo>[SUM(cdsNada.x)]</memo></band>)", "tabela 'cdsNada' não vinculada ao relatório"},
        {R"(<band><memo>[cdsItens.semCampo]</memo></band>)", "campo 'semCampo' não existe na tabela 'cdsItens'"},
        {R"(<band><memo>[SUM(cdsItens.xProd)]</memo></band>)", "relTabelas"},
    };
    TClientDataSet& t = Table("cdsItens", {"xProd:s"});
    // Gives the last case an actual text, "abc", to add up.
    Row(t, {Variant("abc")});
    for (const auto& c : cases) {
        // Each Load makes a new report and binds the existing tables to it again, so a failed case
        // leaves nothing behind for the next.
        Load(RollTemplate(c.Bands), "relTabelas");
        std::string m = MessageOf([&] { Pdf(); });
        EXPECT_NE(m.find(c.Expected), std::string::npos) << m;
        EXPECT_EQ(m.rfind("Relatório relTabelas", 0), 0u) << m;
    }
}

// With no row the field reads as an empty text instead of raising an error. Row leaves the table
// on the record it has just posted, so the second export of the same report finds "Arroz" there.
TEST_F(ReportValues, AFieldOutsideItsDataBandReadsTheCurrentRowOrNothing)
{
    TClientDataSet& t = Table("cdsItens", {"xProd:s"});
    Load(RollTemplate(R"(<band><memo>Item: &lt;[cdsItens.xProd]&gt;</memo></band>)"));
    EXPECT_EQ(PdfLines(Pdf()), TLines{"Item: <>"});
    Row(t, {Variant("Arroz")});
    EXPECT_EQ(PdfLines(Pdf()), TLines{"Item: <Arroz>"});
}

}  // namespace
