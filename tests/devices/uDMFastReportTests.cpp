// This source is batched with the sources that reach the NF-e model: it reaches the NF-e's issue types, whose
// enumerators share their names with the terminal configuration's stock kinds. The report module printing for real:
// each template rendered to PDF through the print target and read back as a user would (pdftotext, pdfinfo, zbarimg);
// the labels, the cash printouts on the back office's wallets, the PDF copies of the fiscal archive, the NFC-e receipts
// through a scripted NF-e component, and the report-based printer drivers' line report.

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

// The documents' headers come before any Qt header, whose "emit" keyword
// would eat their issuer groups.
#include "platform/uFiles.h"
#include "platform/ui/uReportPrintTarget.h"
#include "platform/ui/uReportTemplate.h"

#include "shell/uDMPesquisas.h"
#include "shell/uVariaveisGlobais.h"

#include "sale/uDMTBs.h"
#include "sale/uModelCadEmp.h"
#include "sale/uModelCaixaFechamento.h"
#include "sale/uModelCaixaMovimento.h"
#include "sale/uModelCaixaPDV.h"
#include "sale/uModelCliente.h"
#include "sale/uModelUsuario.h"
#include "sale/uModelVenda.h"
#include "sale/uModelVendaItem.h"

#include "sat/uIZUZuNFe.h"

#include "nfe/model/pcnNFe.h"

#include "devices/printer/uImpressoraFastReport.h"
#include "devices/printer/uImpressoraFastReportBobina8cm.h"
#include "devices/printing/uDMFastReport.h"
#include "devices/printing/uImpressoraProxy.h"

#include "tests/devices/uCFeExemplo.h"
#include "tests/support/core/uGlobaisFixture.h"
#include "tests/support/core/uTestDatabases.h"
#include "tests/support/uTestSupport.h"
#include "tests/support/ui/uPdfTestSupport.h"
#include "tests/support/ui/uQtTestSupport.h"

namespace {

const std::string kModelos = TestPath("KIVO_PASTA_PROGRAMA");

// ------------------------------------------------ scripted NFC-e components

// What the receipt component was asked to do, with its settings then.
struct TImpressaoDANFE {
    std::string Operacao, Impressora, PathPDF, NomeDocumento;
    int Copias;
};

class TDANFERoteiro : public IZUZuNFeDANFCEFR {
public:
    explicit TDANFERoteiro(std::vector<TImpressaoDANFE>* registro, bool escrevePDF = true)
        : FRegistro(registro), FEscrevePDF(escrevePDF)
    {
    }
    void SetImpressora(const std::string& v) override { FImpressora = v; }
    std::string Impressora() const override { return FImpressora; }
    void SetPathPDF(const std::string& v) override { FPath = v; }
    std::string PathPDF() const override { return FPath; }
    void SetNomeDocumento(const std::string& v) override { FNome = v; }
    std::string NomeDocumento() const override { return FNome; }
    void SetNumCopias(int v) override
    {
        if (v >= 0) FCopias = v;
    }
    int NumCopias() const override { return FCopias; }
    void ImprimirDANFE(TNFe&) override { Registrar("DANFE"); }
    void ImprimirDANFEPDF(TNFe&) override
    {
        Registrar("DANFEPDF");
        PDF();
    }
    void ImprimirEvento(const std::string&) override { Registrar("Evento"); }
    void ImprimirEventoPDF(const std::string&) override
    {
        Registrar("EventoPDF");
        PDF();
    }

private:
    void Registrar(const char* op) { FRegistro->push_back({op, FImpressora, FPath, FNome, FCopias}); }
    void PDF()
    {
        if (FEscrevePDF) WriteFileBytes(FPath + FNome, "%PDF-1.4 cupom");
    }
    std::vector<TImpressaoDANFE>* FRegistro;
    bool FEscrevePDF;
    std::string FImpressora, FPath, FNome;
    int FCopias = 1;
};

// Notes "read" from a text: offline contingency when it says so.
class TNotasRoteiro : public INotasFiscais, public INotaFiscal {
public:
    void Clear() override { FNotas.clear(); }
    bool LoadFromString(const std::string& xml, bool) override
    {
        if (xml.find("<NFe") == std::string::npos) throw Exception("XML de NF-e inválido");
        auto nfe = std::make_unique<TNFe>();
        nfe->Ide.tpEmis = xml.find("<tpEmis>9</tpEmis>") != std::string::npos ? teOffLine : teNormal;
        FNotas.push_back(std::move(nfe));
        return true;
    }
    int Count() const override { return int(FNotas.size()); }
    INotaFiscal& Items(int index) override
    {
        FAtual = FNotas.at(size_t(index)).get();
        return *this;
    }
    TNFe& NFe() override { return *FAtual; }

private:
    std::vector<std::unique_ptr<TNFe>> FNotas;
    TNFe* FAtual = nullptr;
};

class TZUZuNFeRoteiro : public IZUZuNFe {
public:
    INotasFiscais& NotasFiscais() override { return FNotas; }

private:
    TNotasRoteiro FNotas;
};

const char* const kNFCeNormal = "<nfeProc><NFe><infNFe><ide><tpEmis>1</tpEmis></ide></infNFe></NFe></nfeProc>";
const char* const kNFCeOffline = "<NFe><infNFe><ide><tpEmis>9</tpEmis></ide></infNFe></NFe>";
const char* const kEventoCancelamento =
    "<procEventoNFe><evento><infEvento><tpEvento>110111</tpEvento></infEvento></evento></procEventoNFe>";

// ------------------------------------------------ fixture

class DMFastReportTest : public TQtTest {
protected:
    void SetUp() override
    {
        TQtTest::SetUp();
        caixaPDV = std::make_shared<TCaixaPDV>();
        caixaPDV->NrCaixa = 3;
        caixaPDV->Identificacao = "CAIXA TRES";
        caixaPDV->H4_NOME_IMPRESSORA = "Caixa03";
        emitente = std::make_shared<TCadEmp>();
        emitente->NOMEABREVIADO = "MERCADO BOM PRECO";
        SetProgramFolder(programa.Path());
        SetReportPrintTarget(trabalhos.Path());
        ClearReportPrintJobs();
        modulo = std::make_shared<TDMFastReport>(kModelos);
        DMFastReport = modulo;
    }
    void TearDown() override
    {
        DMFastReport.reset();
        modulo.reset();
        SetReportPrintTarget("");
        ClearReportPrintJobs();
        SetProgramFolder("");
        TQtTest::TearDown();
    }

    // The one job printed; fails the test when there is not exactly one.
    TReportPrintJob UnicoTrabalho()
    {
        const auto jobs = ReportPrintJobs();
        EXPECT_EQ(jobs.size(), 1u);
        return jobs.empty() ? TReportPrintJob{} : jobs.back();
    }

    // Whether the lines hold each text, in this order (each within a line).
    static ::testing::AssertionResult EmOrdem(const std::vector<std::string>& linhas,
                                              const std::vector<std::string>& textos)
    {
        size_t i = 0;
        for (const std::string& t : textos) {
            while (i < linhas.size() && linhas[i].find(t) == std::string::npos) ++i;
            if (i == linhas.size()) {
                std::string todas;
                for (const auto& l : linhas) todas += "\n  " + l;
                return ::testing::AssertionFailure() << "\"" << t << "\" not found in order in:" << todas;
            }
            ++i;
        }
        return ::testing::AssertionSuccess();
    }
    static bool Contem(const std::vector<std::string>& linhas, const std::string& texto)
    {
        return std::any_of(linhas.begin(), linhas.end(),
                           [&](const std::string& l) { return l.find(texto) != std::string::npos; });
    }

    TGlobaisFixture globais;
    TTempFolder programa, trabalhos;
    std::shared_ptr<TDMFastReport> modulo;
};

// A CF-e of n items of 1,00 each paid in two parts with change and a CPF:
// the page of the Part's example when n is 10.
std::unique_ptr<TCFe> CFeDeItens(int n)
{
    auto cfe = CFeExemplo();
    CFe::TInfCFE& inf = *cfe->infCFe;
    while (inf.det.Count() < n) {
        CFe::TDet* d = inf.det.Add();
        d->nItem = inf.det.Count();
        d->prod->cProd = "100" + IntToStr(d->nItem);
        d->prod->xProd = "ITEM " + IntToStr(d->nItem);
        d->prod->qCom = 1;
        d->prod->uCom = "UN";
        d->prod->vUnCom = 1;
        d->prod->vProd = 1;
    }
    return cfe;
}

// ------------------------------------------------ CF-e extract

struct TCasoExtrato {
    const char* nome;
    std::function<void(CFe::TInfCFE&)> ajuste;
    std::vector<std::string> emOrdem;
    std::vector<std::string> ausentes;
    // Printed on A4 only: present there, absent from the roll.
    std::vector<std::string> soNoA4;
};

TEST_F(DMFastReportTest, ExtractPrintsEachBandByItsOwnConditionOnA4AndOnTheRoll)
{
    const std::vector<TCasoExtrato> casos = {
        {"sample: CPF, change, notes, no discount, no delivery",
         [](CFe::TInfCFE&) {},
         {"MERCADO BOM PREÇO",
          "BOM PRECO COMERCIO DE ALIMENTOS LTDA",
          "RUA DAS FLORES 100 LOJA 2; CENTRO",
          "CNPJ 61.099.008/0001-41 IE 111111111111 IM",
          "EXTRATO No. 003412",
          "CUPOM FISCAL ELETRÔNICO - SAT",
          "CPF/CNPJ do Consumidor: 123.456.789-09",
          "#|COD",
          "001 7891000100103 ARROZ TIPO 1 5KG",
          "43,80",
          "002 123 BANANA PRATA",
          "TOTAL R$ 51,32",
          "Cartão de Crédito 20,00",
          "Dinheiro 40,00",
          "Troco R$ 8,68",
          "OBSERVAÇÕES DO CONTRIBUINTE",
          "Caixa 003 Venda 17",
          "Volte sempre!",
          "*Valor aproximado dos tributos do item",
          "Valor aproximado dos tributos deste cupom R$ 6,02",
          "(conforme Lei Fed. 12741/2012)",
          "SAT No. 900.004.019",
          "01/08/2016 13:53:23",
          "3516 0861 0990 0800 0141 5990 0004 0190 0341 2123 4567"},
         {"desconto sobre o item", "Total bruto de itens", "Desconto sobre o subtotal", "DADOS PARA ENTREGA",
          "Razão Social/Nome"},
         {}},
        {"discounts on the item and the subtotal, an increase",
         [](CFe::TInfCFE& inf) {
             inf.det[0]->prod->vDesc = 1.5;
             inf.det[1]->prod->vRatDesc = 0.25;
             inf.det[1]->prod->vRatAcr = 0.75;
             inf.total->ICMSTot->vDesc = 1.5;
             inf.total->DescAcrEntr = std::make_unique<CFe::TDescAcrEntr>();
             inf.total->DescAcrEntr->vDescSubtot = 2;
         },
         {"001 7891000100103", "desconto sobre o item - 1,50", "002 123 BANANA PRATA",
          "rateio de desconto sobre o subtotal - 0,25", "rateio de acréscimo sobre o subtotal + 0,75",
          "Desconto sobre o subtotal - 2,00", "TOTAL R$"},
         {},
         {"Total bruto de itens 51,32", "Total de descontos/acréscimos sobre item - 1,50"}},
        {"subtotal discount alone gives the gross total on A4",
         [](CFe::TInfCFE& inf) {
             inf.total->DescAcrEntr = std::make_unique<CFe::TDescAcrEntr>();
             inf.total->DescAcrEntr->vDescSubtot = 0.32;
         },
         {"Desconto sobre o subtotal - 0,32", "TOTAL R$"},
         {"Total de descontos/acréscimos sobre item", "desconto sobre o item"},
         {"Total bruto de itens 51,32"}},
        {"no change, delivery, consumer name and CNPJ, empty notes",
         [](CFe::TInfCFE& inf) {
             inf.pgto->vTroco = 0;
             inf.dest->CPF.clear();
             inf.dest->CNPJ = "11222333000181";
             inf.dest->xNome = "PADARIA DO ZE LTDA";
             inf.entrega = std::make_unique<CFe::TEntrega>();
             inf.entrega->xLgr = "AV PAULISTA";
             inf.entrega->nro = "1000";
             inf.entrega->xCpl = "CONJ 12";
             inf.entrega->xBairro = "BELA VISTA";
             inf.entrega->xMun = "SAO PAULO";
             inf.entrega->UF = "SP";
             inf.infAdic->infCpl.clear();
         },
         {"CPF/CNPJ do Consumidor: 11.222.333/0001-81", "Razão Social/Nome: PADARIA DO ZE LTDA", "TOTAL R$",
          "Dinheiro 40,00", "DADOS PARA ENTREGA", "Endereço: AV PAULISTA, 1000", "CONJ 12", "BELA VISTA - SAO PAULO/SP",
          "OBSERVAÇÕES DO CONTRIBUINTE", "*Valor aproximado"},
         {"Troco R$", "Caixa 003 Venda 17"},
         {}},
    };
    for (const auto& caso : casos) {
        for (bool bobina : {false, true}) {
            SCOPED_TRACE(std::string(caso.nome) + (bobina ? " (roll)" : " (A4)"));
            ClearReportPrintJobs();
            auto cfe = CFeExemplo();
            caso.ajuste(*cfe->infCFe);
            bobina ? modulo->ImprimirExtratoSat_8cm(*cfe) : modulo->ImprimirExtratoSat(*cfe);
            const TReportPrintJob job = UnicoTrabalho();
            EXPECT_EQ(job.Report, bobina ? "frxRelExtratoSat_Bobina" : "frxRelExtratoSat");
            EXPECT_EQ(job.Printer, "Caixa03");
            EXPECT_EQ(job.Copies, 1);
            const auto linhas = PdfLines(job.File);
            EXPECT_TRUE(EmOrdem(linhas, caso.emOrdem));
            for (const auto& t : caso.ausentes) EXPECT_FALSE(Contem(linhas, t)) << t;
            for (const auto& t : caso.soNoA4) EXPECT_EQ(Contem(linhas, t), !bobina) << t;
            EXPECT_EQ(Contem(linhas, "#|COD|DESC |QTD|UN |VL UN R$ |(VL TR R$)* |VL ITEM R$"), !bobina);
            EXPECT_EQ(Contem(linhas, "#|COD |DESC |QTD |UN |VL UN R$|(VL TR R$)* |VL ITEM R$"), bobina);
        }
    }
}

TEST_F(DMFastReportTest, ExtractPagesAreA4ForWindowsAndSizedByTheSaleOnTheRoll)
{
    struct TCaso {
        int itens;
        bool bobina;
        double largura, altura;
    } casos[] = {
        // 10 items, two payments, change, a CPF: 60 + 140 + 6 + 3 + 3.
        {10, true, 80, 212},
        // 2 items: 12 + 140 + 6 + 3 + 3.
        {2, true, 80, 164},
        {10, false, 210, 297},
    };
    for (const TCaso& c : casos) {
        SCOPED_TRACE(IntToStr(c.itens) + (c.bobina ? " roll" : " A4"));
        ClearReportPrintJobs();
        auto cfe = CFeDeItens(c.itens);
        c.bobina ? modulo->ImprimirExtratoSat_8cm(*cfe) : modulo->ImprimirExtratoSat(*cfe);
        const auto paginas = PdfPageSizes(UnicoTrabalho().File);
        ASSERT_EQ(paginas.size(), 1u);
        EXPECT_NEAR(paginas[0].WidthMm, c.largura, 0.5);
        EXPECT_NEAR(paginas[0].HeightMm, c.altura, 0.5);
    }
}

TEST_F(DMFastReportTest, ExtractCodesDecodeToTheKeyAndTheQRText)
{
    auto cfe = CFeExemplo();
    modulo->ImprimirExtratoSat_8cm(*cfe);
    const CFe::TInfCFE& inf = *cfe->infCFe;
    const std::string qr = TImpressoraProxyPadrao::QRCodeCFe(inf.Id, inf.ide->dEmi, inf.ide->hEmi, inf.total->vCFe,
                                                             inf.dest->CNPJ, inf.dest->CPF, inf.ide->assinaturaQRCODE);
    const auto codigos = PdfBarcodes(UnicoTrabalho().File);
    EXPECT_NE(std::find(codigos.begin(), codigos.end(), std::string("CODE-128:") + kChaveVenda), codigos.end());
    EXPECT_NE(std::find(codigos.begin(), codigos.end(), "QR-Code:" + qr), codigos.end());
    EXPECT_EQ(codigos.size(), 2u);
}

// ------------------------------------------------ cancellation

TEST_F(DMFastReportTest, CancellationPrintsBothDocumentsOnA4WithTheirCodes)
{
    auto canc = CFeCancExemplo();
    modulo->ImprimirCancelamento(*canc);
    const TReportPrintJob job = UnicoTrabalho();
    EXPECT_EQ(job.Report, "frxRelCancelamento");
    EXPECT_EQ(job.Printer, "Caixa03");
    const auto paginas = PdfPageSizes(job.File);
    ASSERT_EQ(paginas.size(), 1u);
    EXPECT_NEAR(paginas[0].WidthMm, 210, 0.5);
    EXPECT_NEAR(paginas[0].HeightMm, 297, 0.5);

    const TinfCFeCanc& inf = *canc->infCFe;
    const auto linhas = PdfLines(job.File);
    EXPECT_TRUE(EmOrdem(linhas, {"MERCADO BOM PREÇO", "EXTRATO No. ", "CUPOM FISCAL ELETRÔNICO - SAT", "CANCELAMENTO",
                                 "DADOS DO CUPOM FISCAL ELETRÔNICO CANCELADO", "CPF/CNPJ do Consumidor: ", "TOTAL: ",
                                 "SAT No.", TDMFastReport::FormataChaveCFe(Copy(inf.chCanc, 4, 44)),
                                 "DADOS DO CUPOM FISCAL ELETRÔNICO DE CANCELAMENTO", "SAT No.",
                                 TDMFastReport::FormataChaveCFe(Copy(inf.Id, 4, 44))}));

    const std::string qr1 = TImpressoraProxyPadrao::QRCodeCFe(inf.chCanc, inf.dEmi, inf.hEmi, inf.total->vCFe,
                                                              inf.dest->CNPJ, inf.dest->CPF, inf.ide->assinaturaQRCODE);
    const std::string qr2 = TImpressoraProxyPadrao::QRCodeCFe(inf.Id, inf.ide->dEmi, inf.ide->hEmi, inf.total->vCFe,
                                                              inf.dest->CNPJ, inf.dest->CPF, inf.ide->assinaturaQRCODE);
    const auto codigos = PdfBarcodes(job.File);
    for (const std::string& esperado :
         {"CODE-128:" + Copy(inf.chCanc, 4, 44), "CODE-128:" + Copy(inf.Id, 4, 44), "QR-Code:" + qr1, "QR-Code:" + qr2})
        EXPECT_NE(std::find(codigos.begin(), codigos.end(), esperado), codigos.end()) << esperado;
}

// ------------------------------------------------ PDF copies

TEST_F(DMFastReportTest, PdfCopiesComeBackAsBytesAndLeaveNoFile)
{
    auto cfe = CFeExemplo();
    const std::string pdf = modulo->GerarPDF(*cfe, cfe->xml);
    auto canc = CFeCancExemplo();
    const std::string pdfCanc = modulo->GerarPDFCancelamento(*canc);
    EXPECT_TRUE(ReportPrintJobs().empty());
    for (const std::string* bytes : {&pdf, &pdfCanc}) {
        ASSERT_EQ(bytes->compare(0, 5, "%PDF-"), 0);
    }
    EXPECT_FALSE(FileExists(programa.File(cfe->infCFe->Id + ".pdf")));
    EXPECT_FALSE(FileExists(programa.File(canc->infCFe->Id + ".pdf")));

    const std::string arquivo = trabalhos.File("copia.pdf");
    WriteFileBytes(arquivo, pdf);
    const auto paginas = PdfPageSizes(arquivo);
    ASSERT_EQ(paginas.size(), 1u);
    EXPECT_NEAR(paginas[0].WidthMm, 80, 0.5);
    EXPECT_TRUE(EmOrdem(PdfLines(arquivo), {"EXTRATO No. 003412", "TOTAL R$ 51,32"}));
    WriteFileBytes(arquivo, pdfCanc);
    EXPECT_TRUE(EmOrdem(PdfLines(arquivo), {"CANCELAMENTO", "DADOS DO CUPOM FISCAL ELETRÔNICO DE CANCELAMENTO"}));
    // The cancellation's copy is a roll as the sale's is: not a receipt in
    // the corner of an A4 page.
    const auto paginasCanc = PdfPageSizes(arquivo);
    ASSERT_EQ(paginasCanc.size(), 1u);
    EXPECT_NEAR(paginasCanc[0].WidthMm, 80, 0.5);
    EXPECT_LT(paginasCanc[0].HeightMm, 200);
}

TEST_F(DMFastReportTest, PdfCopyRefusesAnIdThatIsNotThreeLettersAnd44Digits)
{
    const std::vector<std::string> ids = {
        "", "CFe3516086109900800014159900004019003412123456", "CFe../../etc/passwd000000000000000000000000000",
        "CF/35160861099008000141599000040190034121234567", std::string("CFe") + kChaveVenda + "0"};
    for (const std::string& id : ids) {
        SCOPED_TRACE(id);
        auto cfe = CFeExemplo();
        cfe->infCFe->Id = id;
        try {
            modulo->GerarPDF(*cfe, cfe->xml);
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            EXPECT_NE(e.Message().find("Identificação do documento inválida para o PDF"), std::string::npos);
        }
        auto canc = CFeCancExemplo();
        canc->infCFe->Id = id;
        EXPECT_THROW(modulo->GerarPDFCancelamento(*canc), Exception);
    }
    EXPECT_TRUE(ListFolder(programa.Path()).empty());
}

// ------------------------------------------------ NFC-e

TEST_F(DMFastReportTest, NFCeReceiptsGoThroughTheReceiptComponentWithTheirCopies)
{
    std::vector<TImpressaoDANFE> feitas;
    modulo->SetComponentesNFCe(std::make_unique<TZUZuNFeRoteiro>(), std::make_unique<TDANFERoteiro>(&feitas));
    modulo->ImprimirDanfeNFCe(kNFCeOffline);
    modulo->ImprimirDanfeNFCe(kNFCeNormal);
    caixaPDV->H4_NOME_IMPRESSORA.clear();
    modulo->ImprimirDanfeNFCe(kNFCeNormal);
    ASSERT_EQ(feitas.size(), 3u);
    EXPECT_EQ(feitas[0].Operacao, "DANFE");
    EXPECT_EQ(feitas[0].Copias, 2);
    EXPECT_EQ(feitas[0].Impressora, "Caixa03");
    EXPECT_EQ(feitas[1].Copias, 1);
    // Without a printer in the terminal row the component keeps its own.
    EXPECT_EQ(feitas[2].Impressora, "Caixa03");

    // The model-65 cancellation prints the event; its PDF copy is the
    // event's receipt, read back and removed.
    feitas.clear();
    caixaPDV->H4_NOME_IMPRESSORA = "Balcao";
    auto canc = CFeCancExemplo();
    canc->infCFe->ide->cMod = "65";
    canc->xml = kEventoCancelamento;
    modulo->ImprimirCancelamento(*canc);
    const std::string pdf = modulo->GerarPDFCancelamento(*canc);
    ASSERT_EQ(feitas.size(), 2u);
    EXPECT_EQ(feitas[0].Operacao, "Evento");
    EXPECT_EQ(feitas[0].Impressora, "Balcao");
    EXPECT_EQ(feitas[1].Operacao, "EventoPDF");
    EXPECT_EQ(feitas[1].PathPDF, ProgramFolder());
    EXPECT_EQ(feitas[1].NomeDocumento, canc->infCFe->Id + ".pdf");
    EXPECT_EQ(pdf, "%PDF-1.4 cupom");
    EXPECT_FALSE(FileExists(programa.File(canc->infCFe->Id + ".pdf")));
    EXPECT_TRUE(ReportPrintJobs().empty());
}

TEST_F(DMFastReportTest, NFCeFailuresReachTheCaller)
{
    struct TCaso {
        const char* nome;
        bool comDANFE, escrevePDF;
        std::function<void(TDMFastReport&)> operacao;
        const char* mensagem;
    };
    auto cancelamento65 = [](const char* xml) {
        auto canc = std::shared_ptr<TCFeCanc>(CFeCancExemplo().release());
        canc->infCFe->ide->cMod = "65";
        canc->xml = xml;
        return canc;
    };
    auto canc = cancelamento65(kEventoCancelamento);
    auto semEvento = cancelamento65("<CFeCanc/>");
    const TCaso casos[] = {
        {"no receipt component", false, true, [](TDMFastReport& m) { m.ImprimirDanfeNFCe(kNFCeNormal); },
         "Componente DANFE não associado."},
        {"a text that is no note", true, true, [](TDMFastReport& m) { m.ImprimirDanfeNFCe("<CFe/>"); },
         "XML de NF-e inválido"},
        {"an event text without event", true, true,
         [semEvento](TDMFastReport& m) { m.ImprimirCancelamento(*semEvento); }, "nenhum evento"},
        {"a PDF that is not written", true, false, [canc](TDMFastReport& m) { m.GerarPDFCancelamento(*canc); },
         "Não foi possível ler o PDF"},
    };
    for (const TCaso& c : casos) {
        SCOPED_TRACE(c.nome);
        std::vector<TImpressaoDANFE> feitas;
        modulo->SetComponentesNFCe(std::make_unique<TZUZuNFeRoteiro>(),
                                   c.comDANFE ? std::make_unique<TDANFERoteiro>(&feitas, c.escrevePDF) : nullptr);
        try {
            c.operacao(*modulo);
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            EXPECT_NE(e.Message().find(c.mensagem), std::string::npos) << e.Message();
        }
    }
    EXPECT_TRUE(ListFolder(programa.Path()).empty());
}

// ------------------------------------------------ labels

TEST_F(DMFastReportTest, LabelsOnePageEachByWholeQuantityOnTheLabelPrinter)
{
    caixaPDV->H4_IMPRIMIR_ETIQUETA = true;
    caixaPDV->H4_ETIQUETA_LARGURA = 100;
    caixaPDV->H4_ETIQUETA_ALTURA = 60;
    caixaPDV->H4_ETIQUETA_MARGEM = 3;
    caixaPDV->H4_NOME_IMPRESSORA_ETIQUETA = "Etiquetas";
    TVenda venda;
    venda.NVENDA = 4711;
    venda.DTVENDA = EncodeDate(2026, 12, 16);
    venda.Cliente = std::make_unique<TCliente>();
    venda.Cliente->CLINOME = "MARIA DA SILVA";
    for (auto [descr, qtde] : {std::pair{"BOLO DE FUBA", 1.0}, {"PAO DE QUEIJO", 2.5}, {"TORTA", 0.3}}) {
        TVendaItem* item = venda.Itens.Add();
        item->DESCR = descr;
        item->QTDE = qtde;
    }
    modulo->ImprimirEtiqueta(venda);
    const TReportPrintJob job = UnicoTrabalho();
    EXPECT_EQ(job.Printer, "Etiquetas");
    const auto paginas = PdfPageSizes(job.File);
    ASSERT_EQ(paginas.size(), 3u);
    for (const auto& p : paginas) {
        EXPECT_NEAR(p.WidthMm, 100, 0.5);
        EXPECT_NEAR(p.HeightMm, 60, 0.5);
    }
    const char* descricoes[] = {"BOLO DE FUBA", "PAO DE QUEIJO", "PAO DE QUEIJO"};
    for (int p = 1; p <= 3; ++p)
        EXPECT_TRUE(EmOrdem(PdfLines(job.File, p), {"4711 - 16/12/2026", "MARIA DA SILVA", descricoes[p - 1]}));

    // Off in the terminal row, or nothing whole to label: nothing printed.
    ClearReportPrintJobs();
    caixaPDV->H4_IMPRIMIR_ETIQUETA = false;
    modulo->ImprimirEtiqueta(venda);
    caixaPDV->H4_IMPRIMIR_ETIQUETA = true;
    TVenda pouco;
    pouco.Itens.Add()->QTDE = 0.5;
    modulo->ImprimirEtiqueta(pouco);
    EXPECT_TRUE(ReportPrintJobs().empty());
}

// ------------------------------------------------ cash printouts

class DMFastReportCaixaTest : public DMFastReportTest {
protected:
    void SetUp() override
    {
        DMFastReportTest::SetUp();
        TTestDatabases::Exec(db.BackOffice(),
                             "INSERT INTO CADCAR (CARCOD, CARTIPO, CARDEBCRE, D6_S9_CMP) VALUES (1, 'DINHEIRO', 'C', "
                             "'01');"
                             "INSERT INTO CADCAR (CARCOD, CARTIPO, CARDEBCRE, D6_S9_CMP) VALUES (2, 'CARTAO', 'C', "
                             "'03');"
                             // Outside the wallet search: a debit wallet.
                             "INSERT INTO CADCAR (CARCOD, CARTIPO, CARDEBCRE) VALUES (3, 'DESPESAS', 'D');");
        pesquisas = std::make_unique<TDMPesquisas>(&db.BackOffice());
        pesquisas->DataModuleCreate();
        DMPesquisas = pesquisas.get();
        tabelas = std::make_unique<TDMTBs>(&db.BackOffice());
        tabelas->DataModuleCreate();
        DMTBs = tabelas.get();
        operador.USUNAME = "ANA SOUZA";
    }
    void TearDown() override
    {
        DMTBs = nullptr;
        DMPesquisas = nullptr;
        DMFastReportTest::TearDown();
    }
    static TModelList<TCaixaFechamento> Linhas(const std::vector<std::vector<double>>& valores)
    {
        TModelList<TCaixaFechamento> l;
        for (const auto& v : valores) {
            TCaixaFechamento* f = l.Add();
            f->S4_CARCOD = int(v[0]);
            f->S4_VALOR_ENTRADAS = v[1];
            f->S4_VALOR_SAIDAS = v[2];
            f->S4_VALOR_SALDO = v[3];
            f->S4_VALOR_DIGITADO = v[4];
        }
        return l;
    }

    TTestDatabases db;
    std::unique_ptr<TDMPesquisas> pesquisas;
    std::unique_ptr<TDMTBs> tabelas;
    TUsuario operador;
};

TEST_F(DMFastReportCaixaTest, ClosingShowsTheDivergenceOnlyWhenTheRoundedSumsDiffer)
{
    struct TCaso {
        const char* nome;
        std::vector<std::vector<double>> linhas;
        bool divergencia;
    } casos[] = {
        {"equal", {{1, 150, 20, 130, 130}, {2, 80, 0, 80, 80}}, false},
        {"under half a cent", {{1, 150, 20, 130, 130.004}, {2, 80, 0, 80, 80}}, false},
        {"ten cents short", {{1, 150, 20, 130, 129.90}, {2, 80, 0, 80, 80}}, true},
    };
    caixaPDV->H4_VALOR_PROXIMO = 1234.5;
    for (const TCaso& c : casos) {
        SCOPED_TRACE(c.nome);
        ClearReportPrintJobs();
        modulo->ImprimirFechamentoCaixa(operador, Linhas(c.linhas));
        const TReportPrintJob job = UnicoTrabalho();
        EXPECT_EQ(job.Report, "frxRelFechamento");
        EXPECT_EQ(job.Printer, "Caixa03");
        const auto linhas = PdfLines(job.File);
        EXPECT_TRUE(EmOrdem(linhas, {"MERCADO BOM PRECO", "FECHAMENTO DO CAIXA", "Data: ", "CAIXA..: 3 CAIXA TRES",
                                     "Operador..: ANA SOUZA", "Descrição", "DINHEIRO 150,00 20,00 130,00",
                                     "CARTAO 80,00 0,00 80,00 80,00", "TOTAIS....: 230,00 20,00 210,00",
                                     "Fundo Para o Próximo caixa: 1.234,50"}));
        EXPECT_EQ(Contem(linhas, "TEM DIFERENÇA NOS VALORES"), c.divergencia);
        EXPECT_EQ(Contem(linhas, std::string(55, '_')), c.divergencia);
        const auto paginas = PdfPageSizes(job.File);
        ASSERT_EQ(paginas.size(), 1u);
        EXPECT_NEAR(paginas[0].HeightMm, 4200, 1);
    }
}

TEST_F(DMFastReportCaixaTest, StatementListsTheWalletsAndTheirTotal)
{
    modulo->ImprimirExtratoCaixa(Linhas({{1, 150, 20, 130, 0}, {2, 80, 0, 80.5, 0}}));
    const TReportPrintJob job = UnicoTrabalho();
    EXPECT_EQ(job.Report, "frxRelExtratoCaixa");
    EXPECT_TRUE(EmOrdem(
        PdfLines(job.File),
        {"MERCADO BOM PRECO", "EXTRATO DE CAIXA", "Emitido em: ", "Caixa: 03 CAIXA TRES", "MEIOS DE PAGAMENTOS",
         "Nr Meio de Pagamento Valor Acumulado (R$)", "01 DINHEIRO 130,00", "02 CARTAO 80,50", "Total: 210,50"}));
}

TEST_F(DMFastReportCaixaTest, ADebitWalletIsNamedFromTheWalletTable)
{
    modulo->ImprimirExtratoCaixa(Linhas({{1, 150, 20, 130, 0}, {3, 0, 12, -12, 0}}));
    EXPECT_TRUE(EmOrdem(PdfLines(UnicoTrabalho().File), {"01 DINHEIRO 130,00", "03 DESPESAS -12,00"}));
    ClearReportPrintJobs();
    modulo->ImprimirFechamentoCaixa(operador, Linhas({{3, 0, 12, -12, 0}}));
    EXPECT_TRUE(EmOrdem(PdfLines(UnicoTrabalho().File), {"FECHAMENTO DO CAIXA", "DESPESAS"}));
}

TEST_F(DMFastReportCaixaTest, AWalletTheLookupLacksStopsThePrintout)
{
    const std::function<void()> operacoes[] = {
        [&] {
            modulo->ImprimirExtratoCaixa(Linhas({{1, 1, 0, 1, 1}, {9, 1, 0, 1, 1}}));
        },
        [&] {
            modulo->ImprimirFechamentoCaixa(operador, Linhas({{9, 1, 0, 1, 1}}));
        },
    };
    for (const auto& op : operacoes) {
        try {
            op();
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message().rfind("Não foi possível localizar a carteira de código 9\r", 0), 0u) << e.Message();
            EXPECT_GT(e.Message().size(), std::string("Não foi possível localizar a carteira de código 9\r").size());
        }
    }
    EXPECT_TRUE(ReportPrintJobs().empty());
}

TEST_F(DMFastReportCaixaTest, OpeningSupplyAndWithdrawalTemplates)
{
    usuarioLogado = std::make_shared<TUsuario>();
    usuarioLogado->USUNAME = "ANA SOUZA";
    modulo->ImprimirAberturaCaixa(150);
    TCaixaMovimento mov;
    mov.S2_CARCOD = 1;
    mov.S2_VALOR = 35;
    mov.S2_NRCAIXA = 3;
    mov.S2_USUOPID = "ANA";
    mov.S2_DESCRICAO = "REFORCO";
    modulo->ImprimirSuprimento(mov);
    mov.S2_DESCRICAO.clear();
    mov.S2_OBS = "pedido do gerente";
    modulo->ImprimirRetirada(mov);
    const auto jobs = ReportPrintJobs();
    ASSERT_EQ(jobs.size(), 3u);
    EXPECT_TRUE(EmOrdem(PdfLines(jobs[0].File),
                        {"ABERTURA DO CAIXA", "Data: ", "ABERTURA DO CAIXA 03 CAIXA TRES", "Movim. do Dia",
                         "Operador: ANA SOUZA", "Controle de Sequencia: ", "Fundo de Troco 150,00"}));
    const auto suprimento = PdfLines(jobs[1].File);
    EXPECT_TRUE(EmOrdem(suprimento, {"SUPRIMENTO DE CAIXA", "CAIXA: 003 CAIXA TRES", "Operador..: ANA",
                                     "Valor Lançado..: 35,00", "Carteira.......: DINHEIRO", "Descrição: REFORCO"}));
    EXPECT_FALSE(Contem(suprimento, "OBS:"));
    const auto retirada = PdfLines(jobs[2].File);
    EXPECT_TRUE(EmOrdem(retirada, {"RETIRADA DE CAIXA", "Valor Lançado..: 35,00", "OBS: pedido do gerente"}));
    EXPECT_FALSE(Contem(retirada, "Desscrição"));
}

// ------------------------------------------------ templates and printers

TEST_F(DMFastReportTest, EveryTemplateIsInstalledBesideTheProgramAndReads)
{
    for (const char* nome : {"frxRelExtratoSat", "frxRelExtratoSat_Bobina", "frxRelCancelamento", "frxRelExtratoCaixa",
                             "frxRelFechamento", "frxRelAberturaCaixa", "frxRelSuprimentoCaixa", "frxRelRetiradaCaixa",
                             "frxRelEtiqueta", "frxRelLinhaALinha"}) {
        SCOPED_TRACE(nome);
        EXPECT_NO_THROW(ReadReportTemplateFile(modulo->ArquivoModelo(nome)));
    }
}

TEST_F(DMFastReportTest, AMissingTemplateOrPrinterRaisesNamingIt)
{
    auto cfe = CFeExemplo();
    TDMFastReport semModelos(programa.Path());
    try {
        semModelos.ImprimirExtratoSat(*cfe);
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_NE(e.Message().find("frxRelExtratoSat"), std::string::npos) << e.Message();
    }
    SetReportPrintTarget("");
    caixaPDV->H4_NOME_IMPRESSORA = "ImpressoraQueNaoExiste";
    try {
        modulo->ImprimirExtratoSat(*cfe);
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_NE(e.Message().find("ImpressoraQueNaoExiste"), std::string::npos) << e.Message();
    }
}

// ------------------------------------------------ report-based printers

TEST_F(DMFastReportTest, ReportPrintersAnswerAsPrintersInstalledByName)
{
    TImpressoraFastReport windows;
    TImpressoraFastReportBobina8cm bobina;
    EXPECT_EQ(windows.GetModelo(), "Windows");
    EXPECT_EQ(bobina.GetModelo(), "Windows Bobina");
    for (IImpressora* imp : {static_cast<IImpressora*>(&windows), static_cast<IImpressora*>(&bobina)}) {
        for (TTipoFonte f : {tfNormal, tfComprimida, tfElite}) EXPECT_EQ(imp->getColunas_Por_Linha(f), 42);
        EXPECT_TRUE(imp->TemGuilhotina());
        EXPECT_TRUE(imp->StatusDaGaveta());
        EXPECT_EQ(imp->Status(), siOnline);
    }
}

TEST_F(DMFastReportTest, LineReportPrintsEachCutsOwnLinesOnA4)
{
    TImpressoraFastReportBobina8cm imp;
    imp.Preparar();
    imp.ImprimirLn("PRIMEIRA LINHA");
    imp.Imprimir("ROTULO:");
    imp.ImprimirLn("VALOR");
    imp.CortaPapel();
    imp.ImprimirLn("SEGUNDA VIA");
    imp.ImprimirLn("");
    imp.ImprimirLn("FIM");
    imp.CortaPapel();
    // A cut with nothing new prints nothing.
    imp.CortaPapel();
    EXPECT_EQ(imp.LinhasPendentes(), 0);
    imp.ImprimirLn("FORA DO CORTE");
    imp.Liberar();
    EXPECT_EQ(modulo->cdsLInhaALinha().RecordCount(), 0);

    const auto jobs = ReportPrintJobs();
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(jobs[0].Report, "frxRelLinhaALinha");
    EXPECT_EQ(jobs[0].Printer, "Caixa03");
    const auto paginas = PdfPageSizes(jobs[0].File);
    ASSERT_EQ(paginas.size(), 1u);
    EXPECT_NEAR(paginas[0].WidthMm, 210, 0.5);
    EXPECT_NEAR(paginas[0].HeightMm, 297, 0.5);
    EXPECT_EQ(PdfLines(jobs[0].File), (std::vector<std::string>{"PRIMEIRA LINHA", "ROTULO:", "VALOR"}));
    // One line each, evenly spaced: a written line's line feed opens no
    // empty line of its own.
    std::vector<double> topos;
    for (const TPdfWord& w : PdfWords(jobs[0].File))
        if (w.Text == "PRIMEIRA" || w.Text == "ROTULO:" || w.Text == "VALOR") topos.push_back(w.Top);
    ASSERT_EQ(topos.size(), 3u);
    EXPECT_NEAR(topos[1] - topos[0], topos[2] - topos[1], 0.2);
    EXPECT_LT(topos[1] - topos[0], 6);
    EXPECT_EQ(PdfLines(jobs[1].File), (std::vector<std::string>{"SEGUNDA VIA", "FIM"}));
    // The empty line keeps its place.
    double segunda = 0, fim = 0;
    for (const TPdfWord& w : PdfWords(jobs[1].File)) {
        if (w.Text == "SEGUNDA") segunda = w.Top;
        if (w.Text == "FIM") fim = w.Top;
    }
    EXPECT_NEAR(fim - segunda, 2 * (topos[1] - topos[0]), 0.3);
}

TEST_F(DMFastReportTest, LineReportPrintsTheQRCodeWhereItsRowStands)
{
    caixaPDV->H4_NOME_IMPRESSORA.clear();
    TImpressoraFastReport imp;
    imp.Preparar();
    imp.ImprimirLn("ANTES");
    imp.ImprimirQRCode("https://exemplo.com.br/comprovante/123");
    imp.ImprimirLn("DEPOIS");
    imp.CortaPapel();
    imp.Liberar();
    const TReportPrintJob job = UnicoTrabalho();
    EXPECT_EQ(job.Printer, "");
    EXPECT_EQ(PdfBarcodes(job.File), (std::vector<std::string>{"QR-Code:https://exemplo.com.br/comprovante/123"}));
    double antes = -1, depois = -1;
    for (const TPdfWord& w : PdfWords(job.File)) {
        if (w.Text == "ANTES") antes = w.Bottom;
        if (w.Text == "DEPOIS") depois = w.Top;
    }
    ASSERT_GE(antes, 0);
    // The QR band (136 px, 36 mm) stands between the two lines, with the
    // leading of the first.
    EXPECT_GE(depois - antes, 35);
    EXPECT_LE(depois - antes, 40);
}

}  // namespace
