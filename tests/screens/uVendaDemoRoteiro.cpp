/*
 * Takes one sale through the business layer, using the connections held by DMConexao and the
 * global terminal, operator and SAT objects, and checks the rows that the steps leave in the
 * local, back-office and archive databases. VenderNaDemo makes the sale and returns its number;
 * ConferirVendaDemo loads that number again, so it must run later on the same databases. Both
 * compare with kItens and the totals from the header, which have to change together. The cash
 * movement checks read the whole table, so they also expect an installation without earlier
 * movements.
 */
#include "tests/screens/uVendaDemoRoteiro.h"

#include "persistence/uDMConexao.h"

#include "shell/uAvisoTarefas.h"
#include "shell/uVariaveisGlobais.h"

#include "sale/uBLLCaixaControle.h"
#include "sale/uBLLCaixaMovimento.h"
#include "sale/uBLLProduto.h"
#include "sale/uBLLVenda.h"
#include "sale/uBLLVendaArquivo.h"
#include "sale/uConclusaoVenda.h"
#include "sale/uModelCaixaPDV.h"
#include "sale/uModelCliente.h"
#include "sale/uModelConfiguracao.h"
#include "sale/uModelPagamento.h"
#include "sale/uModelUsuario.h"
#include "sale/uModelVenda.h"
#include "sale/uModelVendaItem.h"

#include "sat/uCFe.h"
#include "sat/uEstradaFiscalSat.h"
#include "sat/uSatProxy.h"

#include "tests/support/core/uTestDatabases.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

TDBConnection& Local() { return *DMConexao->GetLocalSatConnection(); }
TDBConnection& Retaguarda() { return *DMConexao->GetZIRADoduConnection(); }

// The text closes each field with ";" and each row with "|", and writes decimals with a comma, so
// a single count of three reads "3;|".
std::string Linhas(TDBConnection& conn, const std::string& sql) { return TTestDatabases::Linhas(conn, sql); }

// Runs f inside a local transaction of its own, as the payment screen does.
template <class F>
void NaTransacaoLocal(F&& f)
{
    const int t = Local().StarTransaction();
    try {
        f();
        // Commit sits inside the try, so a commit that throws is rolled back too, and the original
        // exception still reaches the caller.
        Local().Commit(t);
    } catch (...) {
        Local().Rollback(t);
        throw;
    }
}

// The price is left out because VenderNaDemo takes it from the product record it finds by barcode.
struct TItemDemo {
    const char* barras;
    double quantidade;
};
// The lines add up to 49.80 + 8.63 + 17.98 = 76.41, which is TotalVendaDemo. The order counts:
// ConferirVendaDemo matches items by index and expects the weighed one at index 1.
const TItemDemo kItens[] = {
    {"7891000100103", 2},      // rice, 2 x 24.90
    {"2000005000004", 1.235},  // bananas by weight, 1.235 kg x 6.99 = 8.63
    {"7891000300305", 1},      // coffee, 17.98
};

// These codes come back as CARCOD in the payment rows and as S2_CARCOD in the cash movements.
constexpr int kCarteiraDinheiro = 1;
constexpr int kCarteiraCredito = 3;

// The PDF copies of a stand-in report module.
class TPDFDeTeste : public IGeradorPDFFiscal {
public:
    std::string GerarPDF(const TCFe&, const std::string&) override { return "%PDF-1.4 venda"; }
    std::string GerarPDFCancelamento(const TCFeCanc&) override { return "%PDF-1.4 cancelamento"; }
};

}  // namespace

void AbrirCaixaDemo()
{
    // The opening prints its slip on the demo's printer; any failure of
    // the opening itself fails the walk-through.
    TBLLCaixaControle caixa(&Local(), &Retaguarda(), DMConexao->GetZIRADoduDestinoConnection());
    // The operator is dereferenced here, so usuarioLogado must be set before the call. The fund of
    // 100 becomes the first cash movement that VenderNaDemo checks.
    caixa.AbrirCaixa(*usuarioLogado, 100);
    EXPECT_TRUE(configuracao->CaixaAberto);
}

int VenderNaDemo()
{
    // What the start-up must have left for a sale.
    if (!usuarioLogado || !configuracao || !caixaPDV || !emitente || !sat) {
        // The ASSERT macros return void and cannot be used in a function returning int, hence the
        // recorded failure and the explicit 0.
        ADD_FAILURE() << "the start-up did not set the terminal up";
        return 0;
    }
    AbrirCaixaDemo();

    TBLLVenda bll(&Local(), &Retaguarda());
    std::unique_ptr<TVenda> venda = bll.NovaVenda(0);
    for (const TItemDemo& i : kItens) {
        std::unique_ptr<TProduto> produto = bll.BLLProduto().BuscarPorCodigoDeBarras(i.barras, false);
        // AdicionaItem receives the unique_ptr itself by reference, so the price is copied first
        // and does not depend on who owns the product afterwards.
        const double preco = produto->ProTab1;
        bll.AdicionaItem(produto, i.quantidade, 0, venda.get(), preco, "");
        bll.Save(venda.get());
    }
    EXPECT_NEAR(venda->VALTOTAL, TotalVendaDemo, 1e-9);

    bll.MudarStatus(venda.get(), 20);
    bll.AdicionaPagamento(venda.get(), kCarteiraCredito, 30);
    // 30 on credit plus 50 in cash makes 80, and 80 - 76.41 leaves the change of 3.59.
    bll.AdicionaPagamento(venda.get(), kCarteiraDinheiro, 50);
    EXPECT_NEAR(venda->VALTROCO, TrocoVendaDemo, 1e-9);
    EXPECT_EQ(venda->GetFaltaReceber(), 0);

    venda->STCOD = 25;
    bll.SaqueParaTroco(venda.get());
    bll.Save(venda.get());
    std::string xml;
    {
        TSatProxy proxy(&bll);
        // The issue is committed in its own transaction before the finishing starts, so a failure
        // in FinalizarVenda cannot roll back the record of a coupon already issued.
        NaTransacaoLocal([&] { proxy.EnviarDadosVenda(*venda, xml); });
    }
    EXPECT_EQ(venda->STCOD, 40);
    NaTransacaoLocal([&] { bll.FinalizarVenda(venda.get()); });
    // The documents as the payment screen stores them; the PDF from a
    // stand-in of the report module, whose templates this test leaves aside.
    {
        TPDFDeTeste pdf;
        TServicosConclusao servicos;
        servicos.Relatorios = &pdf;
        std::vector<std::string> falhas;
        TEstradaFiscalSat estrada(bll);
        std::unique_ptr<TDocumentoFiscal> documento = estrada.Emissao(*venda, false);
        if (!documento) {
            ADD_FAILURE() << "the journal holds no document of the sale";
            return 0;
        }
        // Problems are reported both by the result and as texts in falhas, so both are checked.
        EXPECT_TRUE(ArquivarEmissao(bll, *venda, *documento, servicos, falhas));
        EXPECT_EQ(falhas, std::vector<std::string>{});
    }
    bll.EnviaVendaZIRADodu(venda.get());

    const std::string n = std::to_string(venda->NVENDA);
    EXPECT_EQ(Linhas(Local(), "select STCOD, STATUS_ENVIADO, SITREG from VEND where NVENDA = " + n), "90;1;V;|");
    EXPECT_EQ(Linhas(Retaguarda(),
                     "select SITREG, VALTOTAL, VALTROCO, CODCLIE from VEND where NVENDA = " + n + " and NCAIXA = 1"),
              "V;76,41;3,59;1;|");
    EXPECT_EQ(Linhas(Retaguarda(), "select count(*) from VENPR where NVENDA = " + n), "3;|");
    // The cash row keeps the full 50 handed over, with the change beside it in TROCO.
    EXPECT_EQ(Linhas(Retaguarda(), "select CARCOD, VALOR, TROCO from VENTP where NVENDA = " + n + " order by SEQ"),
              "3;30;0;|1;50;3,59;|");
    // One entry per payment besides the change fund, sent to the back office
    // by the job the sale screen runs.
    TBLLCaixaMovimento(&Local(), &Retaguarda()).EnviarMovimentosPendentes();
    // The cash movement is net of change, 50 - 3.59 = 46,41, unlike the payment row above.
    EXPECT_EQ(Linhas(Local(), "select S2_CARCOD, S2_VALOR, S2_ENVIADO from CAIXA_MOVIMENTO order by S2_ID"),
              "1;100;S;|3;30;S;|1;46,41;S;|");
    EXPECT_EQ(Linhas(Retaguarda(), "select count(*) from CAIXA_MOVIMENTO"), "3;|");
    std::unique_ptr<TDBConnection> arquivo = TBLLVendaArquivo::GetConnectionArquivos(venda->DTVENDA);
    EXPECT_EQ(Linhas(*arquivo, "select count(*) from VEND_ARQUIVOS where NVENDA = " + n), "2;|");
    arquivo->Close();
    EXPECT_EQ(AvisoTarefas().Texto(), "");
    return venda->NVENDA;
}

void ConferirVendaDemo(int pNVenda)
{
    TBLLVenda bll(&Local(), &Retaguarda());
    std::unique_ptr<TVenda> venda = bll.LoadVenda(pNVenda);
    // A failed ASSERT leaves this function at once, which protects the dereferences that follow.
    ASSERT_TRUE(venda);
    EXPECT_EQ(venda->STCOD, 90);
    EXPECT_EQ(venda->SITREG, "V");
    ASSERT_TRUE(venda->Cliente);
    EXPECT_EQ(venda->Cliente->CLINOME, "CONSUMIDOR FINAL");
    ASSERT_EQ(venda->Itens.Count(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(venda->Itens[i]->CODBARRA, kItens[i].barras);
    EXPECT_NEAR(venda->Itens[1]->TOTALITEM, 8.63, 1e-9);
    EXPECT_NEAR(venda->VALTOTAL, TotalVendaDemo, 1e-9);
    ASSERT_EQ(venda->Pagamentos.Count(), 2);
    EXPECT_EQ(venda->Pagamentos[0]->CARCOD, kCarteiraCredito);
    EXPECT_NEAR(venda->Pagamentos[1]->TROCO, TrocoVendaDemo, 1e-9);
    ASSERT_EQ(venda->CHAVE_ACESSO.size(), 44u);

    // The coupon, read back from the archive through the reader the
    // program installed.
    std::unique_ptr<TCFe> cfe = TBLLVendaArquivo(&Local(), &Retaguarda()).GetCFeNormal(*venda);
    ASSERT_TRUE(cfe);
    EXPECT_EQ(cfe->infCFe->Id, "CFe" + venda->CHAVE_ACESSO);
    EXPECT_EQ(cfe->infCFe->versaoSB, "010000");
    EXPECT_EQ(cfe->infCFe->ide->nserieSAT, venda->NUM_SERIE_EQUIP);
    EXPECT_TRUE(cfe->infCFe->ide->cDVInformado);
    // The check digit is the last character of the access key, turned into a number by subtracting
    // '0': a key ending in '7' gives 7. The size check above guarantees that back() has a
    // character to read.
    EXPECT_EQ(cfe->infCFe->ide->cDV, venda->CHAVE_ACESSO.back() - '0');
    EXPECT_NEAR(cfe->infCFe->total->vCFe, TotalVendaDemo, 1e-9);
    EXPECT_NEAR(cfe->infCFe->pgto->vTroco, TrocoVendaDemo, 1e-9);
    EXPECT_EQ(cfe->infCFe->det.Count(), 3);
}
