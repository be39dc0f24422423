// The report engine writing a receipt of 20 items with its barcode and QR
// code to PDF, as the fiscal archive asks for each sale (goal: well under
// 100 ms once warm).

#include "platform/db/uClientDataSet.h"
#include "platform/uFiles.h"
#include "platform/ui/uReport.h"

#include "tests/support/uTestSupport.h"
#include "tests/support/ui/uQtTestSupport.h"

#include <benchmark/benchmark.h>

namespace {

// The item bands repeat for each row of cdsItens; the discount band prints only where vDesc is
// above zero. The total sums vProd alone, so discounts are printed but not subtracted. Bracketed
// names without the cdsItens prefix, such as Emitente.xFant or QRCode, get their text from the
// callback set below.
const char* kTemplate = R"(<report font-family="Courier New" font-size="8" bold="true">
  <page width="80" height="auto"/>
  <title>
    <memo align="center" font-size="9">[Emitente.xFant]</memo>
    <memo top="3.5" align="center" font-size="9">[Emitente.xNome]</memo>
    <memo top="7" align="center" stretch="true">[Emitente.Endereco]</memo>
    <line top="11"/>
  </title>
  <data dataset="cdsItens">
    <band>
      <memo width="80" number-format="000">[cdsItens.nItem] [cdsItens.cProd] [cdsItens.xProd]</memo>
      <memo top="3.5" width="55">[cdsItens.qCom] [cdsItens.uCom] X [FormatFloat('###,##0.00', cdsItens.vUnCom)]</memo>
      <memo top="3.5" left="55" width="25" align="right" number-format="###,##0.00">[cdsItens.vProd]</memo>
    </band>
    <band condition="[cdsItens.vDesc] > 0">
      <memo>desconto sobre o item</memo>
      <memo left="55" width="25" align="right" number-format="###,##0.00">- [cdsItens.vDesc]</memo>
    </band>
  </data>
  <band><memo>TOTAL R$</memo><memo left="40" width="40" align="right" number-format="###,##0.00">[SUM(cdsItens.vProd)]</memo></band>
  <band><memo>OBSERVAÇÕES DO CONTRIBUINTE</memo><memo top="3.5" stretch="true">[infCpl]</memo></band>
  <summary>
    <memo align="center">[ChaveDeAcesso]</memo>
    <barcode top="4" height="10" module="0.25" align="center" value="[ChaveDeAcessoBar]"/>
    <qrcode top="16" module="0.5" quiet-zone="0" align="center" value="[QRCode]"/>
  </summary>
</report>)";

// Rows, template and callback are set up once outside the loop, so a round measures the export and
// reading the file back, not template parsing or filling the rows.
void BM_ReceiptPdf(benchmark::State& state)
{
    // Qt needs its application object before fonts or painting are used, so this stays ahead of
    // the report.
    QtApp();
    TTempFolder temp;
    TClientDataSet itens;
    itens.FieldDefs().Add("nItem", ftInteger);
    itens.FieldDefs().Add("cProd", ftString, 100);
    itens.FieldDefs().Add("xProd", ftString, 120);
    itens.FieldDefs().Add("qCom", ftFloat);
    itens.FieldDefs().Add("uCom", ftString, 3);
    itens.FieldDefs().Add("vUnCom", ftFloat);
    itens.FieldDefs().Add("vProd", ftFloat);
    itens.FieldDefs().Add("vDesc", ftFloat);
    // The field definitions must be complete by this point, as the dataset takes its columns from
    // them.
    itens.CreateDataSet();
    for (int i = 1; i <= 20; ++i) {
        itens.Append();
        itens.FieldByName("nItem").SetAsInteger(i);
        itens.FieldByName("cProd").SetAsString("789100000" + IntToStr(1000 + i));
        itens.FieldByName("xProd").SetAsString("PRODUTO DE TESTE NUMERO " + IntToStr(i));
        itens.FieldByName("qCom").SetAsFloat(1.5);
        itens.FieldByName("uCom").SetAsString("UN");
        itens.FieldByName("vUnCom").SetAsFloat(10.99);
        itens.FieldByName("vProd").SetAsFloat(16.49);
        // Rows 3, 6, 9, 12, 15 and 18 carry a discount, so six of the 20 items print the extra
        // band.
        itens.FieldByName("vDesc").SetAsFloat(i % 3 == 0 ? 0.5 : 0);
        itens.Post();
    }
    const std::string chave = "35260311222333000181590001234560000123456781";
    // The 329.80 agrees with the printed total: 20 rows of 16.49.
    const std::string qr = chave + "|20260304154210|329.80|12345678909|" + std::string(344, 'A');
    TReport report;
    report.LoadTemplate(ReadReportTemplate(kTemplate, "frxRelExtratoSat"));
    // This name must match the template's dataset attribute and field prefix. The report gets a
    // pointer, so itens is declared before it and outlives it.
    report.SetDataSet("cdsItens", &itens);
    report.SetOnGetValue([&](const std::string& name, Variant& v) {
        // Only the barcode's name yields the 44 digits; plain ChaveDeAcesso falls through to the
        // filler text.
        if (SameText(name, "ChaveDeAcessoBar")) v = chave;
        else if (SameText(name, "QRCode"))
            v = qr;
        else
            v = std::string("Texto de ") + name;
        return true;
    });
    std::string pdf = temp.File("extrato.pdf");
    // Every round writes to the same path.
    for (auto _ : state) {
        report.ExportPDF(pdf);
        benchmark::DoNotOptimize(ReadFileBytes(pdf));
    }
}
BENCHMARK(BM_ReceiptPdf)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
