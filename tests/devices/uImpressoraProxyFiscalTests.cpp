// The fiscal receipts as printed, whole: every call the proxy makes on a
// recording printer, compared with files kept under tests/devices/golden/
// (KIVO_UPDATE_GOLDEN=1 rewrites them). One fixture per case changes the
// sample CF-e where the case needs it.

#include "platform/uFiles.h"
#include "platform/uSysUtils.h"

#include "shell/uVariaveisGlobais.h"

#include "devices/printer/uImpressoraNula.h"

#include "tests/devices/uImpressoraProxyTestFixture.h"
#include "tests/support/uTestSupport.h"

#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace {

// Picks which of the three proxy methods a case prints through. Both switches over it, in the
// golden test and in the null printer test, have no default, so a new value needs a case in each
// or it prints nothing.
enum TLayout { lyExtrato, lyResumido, lyCancelamento };

// One row of kCasos. The name serves twice, as the golden file's base name and as the test name,
// so it must be unique and hold only letters, digits and underscores, which is all GoogleTest
// accepts.
struct TCasoFiscal {
    const char* nome;
    TLayout layout;
    // Called for every case without a check, and an empty std::function would throw, so a case
    // with nothing to change passes SemAjuste.
    std::function<void(TCFe&, TCFeCanc&, TImpressoraGravadora&)> ajustar;
    // Defaulted so that only the cases with a logo need to spell it out.
    bool logo = false;
};

void SemAjuste(TCFe&, TCFeCanc&, TImpressoraGravadora&) {}

// Replaces the whole delivery group. Street and number come from the caller because their joined
// length is what the address cases vary.
void Entrega(TCFe& cfe, const std::string& rua, const std::string& nro)
{
    cfe.infCFe->entrega = std::make_unique<CFe::TEntrega>();
    CFe::TEntrega& e = *cfe.infCFe->entrega;
    e.xLgr = rua;
    e.nro = nro;
    e.xCpl = "APTO 31";
    e.xBairro = "JARDIM EUROPA";
    e.xMun = "SÃO PAULO";
    e.UF = "SP";
}

// Discounts and surcharges on both items, the service tax on the second
// and a subtotal discount.
void Ajustes(TCFe& cfe, TCFeCanc&, TImpressoraGravadora&)
{
    // Needs a sample with at least two items, as det[0] and det[1] are reached without a bounds
    // check.
    CFe::TProd& arroz = *cfe.infCFe->det[0]->prod;
    arroz.vDesc = 1;
    arroz.vRatDesc = 0.5;
    CFe::TDet& banana = *cfe.infCFe->det[1];
    banana.prod->vOutro = 0.3;
    banana.prod->vRatAcr = 0.1;
    // The sample's ISSQN group is created here, so its fields can be set only after this line.
    banana.imposto->ISSQN = std::make_unique<CFe::TISSQN>();
    banana.imposto->ISSQN->vDeducISSQN = 0.2;
    banana.imposto->ISSQN->vBC = 7;
    cfe.infCFe->total->ICMSTot->vDesc = 1;
    cfe.infCFe->total->DescAcrEntr = std::make_unique<CFe::TDescAcrEntr>();
    cfe.infCFe->total->DescAcrEntr->vDescSubtot = 0.5;
    // Set by hand, since nothing here recomputes it: 51.32 - 1 - 0.5 + 0.3 + 0.1 = 50.22. Changing
    // a discount or surcharge above means changing this figure too.
    cfe.infCFe->total->vCFe = 50.22;
}

const TCasoFiscal kCasos[] = {
    {"extrato_consumidor_cpf", lyExtrato, SemAjuste},
    {"extrato_consumidor_cnpj", lyExtrato,
     [](TCFe& cfe, TCFeCanc&, TImpressoraGravadora&) {
         // The CPF is emptied before the CNPJ is set, so the customer carries a single document
         // number.
         cfe.infCFe->dest->CPF.clear();
         cfe.infCFe->dest->CNPJ = "11222333000181";
         cfe.infCFe->dest->xNome = "CLIENTE EXEMPLO LTDA";
         cfe.infCFe->emit->IM = "1234567";
     }},
    {"extrato_sem_consumidor", lyExtrato,
     [](TCFe& cfe, TCFeCanc&, TImpressoraGravadora&) {
         cfe.infCFe->dest->CPF.clear();
         cfe.infCFe->infAdic->infCpl.clear();
         cfe.infCFe->pgto->vTroco = 0;
         // Goes with the zero change above: the payment is set to an amount that leaves nothing to
         // give back.
         cfe.infCFe->pgto->MP[1]->vMP = 31.32;
     }},
    {"extrato_ajustes", lyExtrato, Ajustes},
    {"extrato_desconto_subtotal_sem_ajustes", lyExtrato,
     [](TCFe& cfe, TCFeCanc&, TImpressoraGravadora&) {
         cfe.infCFe->total->DescAcrEntr = std::make_unique<CFe::TDescAcrEntr>();
         cfe.infCFe->total->DescAcrEntr->vDescSubtot = 2;
         // Keeps the total in step with the subtotal discount: 51.32 - 2 = 49.32.
         cfe.infCFe->total->vCFe = 49.32;
     }},
    // A street and number of exactly 57 characters, and one of 70.
    {"extrato_rua_57", lyExtrato,
     [](TCFe& cfe, TCFeCanc&, TImpressoraGravadora&) {
         // The street has 50 characters and the number 5; two more for the separator between them
         // make 57.
         Entrega(cfe, "Avenida Brigadeiro Faria Lima dos Bandeirantes Sul", "12345");
     }},
    {"extrato_rua_70", lyExtrato,
     [](TCFe& cfe, TCFeCanc&, TImpressoraGravadora&) {
         // Here the street has 65 characters: 65 + 2 + 3 = 70.
         Entrega(cfe, "Avenida Brigadeiro Faria Lima dos Bandeirantes Sul Paulista Leste", "123");
     }},
    {"extrato_rua_70_48_colunas", lyExtrato,
     [](TCFe& cfe, TCFeCanc&, TImpressoraGravadora& imp) {
         Entrega(cfe, "Avenida Brigadeiro Faria Lima dos Bandeirantes Sul Paulista Leste", "123");
         imp.ColunasComprimida = 48;
     }},
    {"extrato_48_colunas", lyExtrato, [](TCFe&, TCFeCanc&, TImpressoraGravadora& imp) { imp.ColunasComprimida = 48; }},
    {"extrato_logo", lyExtrato, SemAjuste, true},
    {"resumido", lyResumido, Ajustes},
    {"cancelamento", lyCancelamento, SemAjuste},
    {"cancelamento_48_colunas_cnpj", lyCancelamento,
     [](TCFe&, TCFeCanc& canc, TImpressoraGravadora& imp) {
         imp.Colunas = 42;
         imp.ColunasComprimida = 48;
         canc.infCFe->dest->CPF.clear();
         canc.infCFe->dest->CNPJ = "11222333000181";
         canc.infCFe->emit->IM = "1234567";
     }},
    {"cancelamento_logo_sem_consumidor", lyCancelamento,
     [](TCFe&, TCFeCanc& canc, TImpressoraGravadora&) { canc.infCFe->dest->CPF.clear(); }, true},
    {"cancelamento_serie_0", lyCancelamento,
     [](TCFe&, TCFeCanc& canc, TImpressoraGravadora&) { canc.infCFe->ide->nserieSAT = "0"; }},
};

// Adds the case parameter to the proxy fixture. WithParamInterface is used rather than
// TestWithParam because the fixture already brings in testing::Test, which must be inherited only
// once.
class TImpressaoFiscalGolden : public TImpressoraProxyTest, public ::testing::WithParamInterface<TCasoFiscal> {
protected:
    // The record with the temporary program folder written as a fixed name.
    std::string Registro() const
    {
        std::string texto = imp->Texto();
        const std::string pasta = dm.Path();
        // The search resumes at the start of the name just written, so the folder's path must not
        // occur inside "<programa>/". The replacement carries its own slash, so a logo path comes
        // out as "<programa>/logo.bmp" on any machine.
        for (size_t p = texto.find(pasta); p != std::string::npos; p = texto.find(pasta, p))
            texto.replace(p, pasta.size(), "<programa>/");
        return texto;
    }
};

TEST_P(TImpressaoFiscalGolden, WholePrintoutMatchesTheGoldenFile)
{
    const TCasoFiscal& c = GetParam();
    auto cfe = CFeExemplo();
    auto canc = CFeCancExemplo();
    // Runs before anything is printed, so column widths set by the case are in force for the whole
    // receipt.
    c.ajustar(*cfe, *canc, *imp);
    // Just the two signature bytes of a bitmap, not a picture that could be decoded.
    if (c.logo) WriteFileBytes(dm.File("logo.bmp"), "BM");
    // The sale goes in before printing so that Impresso(1) below has a row to read.
    InserirVenda(1, kChaveVenda);

    switch (c.layout) {
    case lyExtrato: Proxy().ImprimirExtratoSAT(*cfe); break;
    case lyResumido: Proxy().ImprimirExtratoSATResumido(*cfe); break;
    case lyCancelamento: Proxy().ImprimirCancelamento(*canc); break;
    }
    EXPECT_TRUE(perguntas->Feitas.empty());
    // Both sale layouts mark the sale as printed; the cancellation leaves the mark empty.
    EXPECT_EQ(Impresso(1), c.layout == lyCancelamento ? "" : "S");

    const std::string arquivo = SourceDir() + "/tests/devices/golden/" + c.nome + ".txt";
    const std::string texto = Registro();
    // Only the variable's presence counts, so even KIVO_UPDATE_GOLDEN=0 rewrites the file. The
    // comparison below then passes by construction, and the difference has to be read in the
    // golden file itself.
    if (std::getenv("KIVO_UPDATE_GOLDEN")) WriteFileBytes(arquivo, texto);
    // Stops here when the file is absent, before the comparison tries to read it.
    ASSERT_TRUE(FileExists(arquivo)) << arquivo;
    EXPECT_EQ(texto, ReadFileBytes(arquivo)) << c.nome;
}

INSTANTIATE_TEST_SUITE_P(Casos, TImpressaoFiscalGolden, ::testing::ValuesIn(kCasos),
                         [](const auto& info) { return std::string(info.param.nome); });

// With the null printer every case runs to its end without a question.
TEST_F(TImpressoraProxyTest, EveryFiscalCaseCompletesOnTheNullPrinter)
{
    // Replaced before the proxy below is built, which is created directly instead of through the
    // fixture's Proxy().
    impressora = std::make_shared<TImpressoraNula>();
    TImpressoraProxyPadrao proxy;
    for (const TCasoFiscal& c : kCasos) {
        auto cfe = CFeExemplo();
        auto canc = CFeCancExemplo();
        // The adjustments expect a recording printer, so a throwaway one takes their column
        // settings; the null printer keeps its own. The logo flag is not consulted here.
        TImpressoraGravadora ignorada;
        c.ajustar(*cfe, *canc, ignorada);
        switch (c.layout) {
        case lyExtrato: proxy.ImprimirExtratoSAT(*cfe); break;
        case lyResumido: proxy.ImprimirExtratoSATResumido(*cfe); break;
        case lyCancelamento: proxy.ImprimirCancelamento(*canc); break;
        }
    }
    EXPECT_TRUE(perguntas->Feitas.empty());
}

}  // namespace
