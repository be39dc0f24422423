// The sale screen's view repainted from a sale made through the sale
// logic: the coupon as text, the consumer document, the colours and the
// marks of the terminal row.

#include "shell/uFuncoesUteis.h"
#include "shell/uVariaveisGlobais.h"

#include "sale/uBLLProduto.h"
#include "sale/uModelCaixaPDV.h"
#include "sale/uModelPagamento.h"
#include "sale/uModelVenda.h"
#include "sale/uModelVendaItem.h"

#include "screens/sale/uViewVenda3.h"

#include "tests/screens/uDialogosVendaFixture.h"
#include "tests/support/ui/uVigiaJanelas.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

namespace {

// Ignores every request from the view, so the sale changes through the tests alone and what the
// screen shows can be traced to their calls.
class TControllerNulo : public IControllerVenda {
public:
    void PesquisarCliente() override {}
    void PesquisarVendedor() override {}
    void DescontoNoItem() override {}
    void AbrirVenda(int, const std::string&, const std::string&) override {}
    void VenderItem(const std::string&) override {}
    void PesquisarProduto() override {}
    void AlterarQTD(double) override {}
    void ChamarTelaPagamentos(char) override {}
    void FecharTela() override {}
    void BuscarVendaRapida() override {}
    void EnderecoEntrega() override {}
    void CancelaVendaOuItem() override {}
    void BuscarPedido() override {}
    void ColocarEmPendencia() override {}
    void ListarPendentes() override {}
    // The sale is taken by value, so one handed in here is destroyed when the call returns.
    void RecuperarVenda(std::unique_ptr<TVenda>) override {}
    void ReimprimirUltimoCupom() override {}
    void ExibirVendasEfetuadas() override {}
    void TEF_FuncoesADM() override {}
    void GerarVendaRapida(bool) override {}
    void nfPaulista() override {}
    void Restaurar_BuscaVendaRapida() override {}
};

class ViewVenda3 : public TDialogosVendaTest {
protected:
    // Plain text leaves out colours and fonts, so comparisons cover the wording, the spacing and
    // the line breaks.
    std::string Cupom(TfViewVenda3& tela) { return tela.memCupom->toPlainText().toStdString(); }
    // Held by the fixture, so it outlives the views that the tests build as locals.
    TControllerNulo controller;
};

TEST_F(ViewVenda3, TheCouponListsItemsTheCancelledOneAndPaymentsWithChange)
{
    // A description longer than 29 characters is cut in the body.
    TTestDatabases::Exec(db.BackOffice(), "UPDATE CADPRO SET PRONOME = 'ARROZ TIPO 1 LONGO FINO PACOTE 5KG' "
                                          "WHERE PROCOD = 1;");
    std::unique_ptr<TVenda> v = Venda({1, 8, 8});
    // The number is the item's place in the sale, not the product code: 2 is the first of the two
    // CHICLETE items.
    bll->CancelarItem(2, v.get());
    bll->Save(v.get());

    TfViewVenda3 tela(controller);
    tela.LimparTela();
    tela.SetVenda(v.get());
    v->notityObserves();
    // Refreshing again leaves one header.
    v->notityObserves();
    // The cancelled item keeps its number and its own two lines, and the mark follows them. Prices
    // and totals are padded to nine characters, so 25,90 gets four blanks and 2,50 gets five.
    const std::string corpo = "01 7890000000011 [ARROZ TIPO 1 LONGO FINO PACOT]\n"
                              "             1 UN X 25,90     - 0,00      =     25,90\n"
                              "02 7890000000088 [CHICLETE HORTELA]\n"
                              "             1 UN X 2,50      - 0,00      =      2,50\n"
                              "                       **ITEM CANCELADO R$ 2,50-\n"
                              "\n"
                              "03 7890000000088 [CHICLETE HORTELA]\n"
                              "             1 UN X 2,50      - 0,00      =      2,50\n";
    EXPECT_EQ(Cupom(tela), corpo);
    EXPECT_EQ(tela.memCabecalho->toPlainText().toStdString(), "Venda Número: " + FormatFloat("000000", v->NVENDA));
    // 25,90 + 2,50 = 28,40: the cancelled 2,50 is left out of the total, although the footer below
    // still counts three items.
    EXPECT_EQ(tela.edtTotalVenda->text().toStdString(), "28,40");
    // The item last touched was cancelled: the main display says so.
    EXPECT_EQ(tela.lblDisplayPrincipal->text().toStdString(), "Item cancelado --> CHICLETE HORTELA");
    EXPECT_EQ(tela.memRodaPe->toPlainText().toStdString(), "VENDEDOR: 003 ANA\n003 Itens");

    // In payment: the payments follow, with the change of the cash one.
    bll->MudarStatus(v.get(), 20);
    // The card's 10,00 and the cash 20,00 make 30,00 against 28,40, hence the change of 1,60 under
    // the cash line.
    bll->AdicionaPagamento(v.get(), 2, 10);
    bll->AdicionaPagamento(v.get(), 1, 20);
    v->notityObserves();
    const std::string cupom = Cupom(tela);
    // Stepping back one character keeps the line break that ends the items, so the blank line
    // before the heading is checked too. If the heading were absent, find would return npos and
    // substr would throw, which fails the test.
    const std::string pagamentos = cupom.substr(cupom.find("\nFORMA DE PAGAMENTO") - 1);
    EXPECT_EQ(pagamentos, "\n\nFORMA DE PAGAMENTO\n"
                          "    01 CARTAO = 10,00\n"
                          "    02 DINHEIRO = 20,00\n"
                          "        Troco 1,60\n");
    tela.SetVenda(nullptr);
}

// The coupon a view keeps refreshing as the sale changes reads, after each
// change, as a view that writes it whole for the first time: items scanned
// one by one, an earlier item cancelled or discounted, an item removed, the
// payments, another sale shown, the screen cleared.
TEST_F(ViewVenda3, ACouponRefreshedAfterEachChangeReadsAsOneWrittenWhole)
{
    // The second sale is there to be shown in the same view later on, in place of the first.
    std::unique_ptr<TVenda> v = Venda({1});
    std::unique_ptr<TVenda> outra = Venda({8, 8});
    TfViewVenda3 tela(controller);
    tela.LimparTela();
    tela.SetVenda(v.get());
    // The notification refreshes the long-lived view first. A new view is then attached and writes
    // the coupon from nothing, so it serves as the expected text. Any line the first view left
    // stale, doubled or dropped shows up as a difference, and the trace names the step.
    const auto confere = [&](const char* passo) {
        SCOPED_TRACE(passo);
        v->notityObserves();
        TfViewVenda3 inteira(controller);
        inteira.SetVenda(v.get());
        inteira.UpdateVenda();
        EXPECT_EQ(Cupom(tela), Cupom(inteira));
        inteira.SetVenda(nullptr);
    };
    const auto escanear = [&](int procod) {
        auto p = bll->BLLProduto().LoadProduto(procod);
        bll->AdicionaItem(p, 1, 0, v.get(), p->ProTab1, "");
    };
    confere("first item");
    for (int procod : {8, 1, 8}) {
        escanear(procod);
        confere("item scanned");
    }
    // With the notification inside confere this makes two refreshes without a change between them,
    // so a view that appended its items each time would show them twice.
    v->notityObserves();
    confere("refreshed with no change");
    // The sale now holds products 1, 8, 1, 8, so cancelling item 2 alters the middle of the coupon
    // and not its end.
    bll->CancelarItem(2, v.get());
    confere("an earlier item cancelled");
    escanear(1);
    confere("scanned after the cancellation");
    // Takes 1,50 off the first item, so a line at the very top changes while those below it stay.
    bll->DescontoNoItem(1, 1.5, tdValor, v.get());
    confere("an earlier item discounted");
    // Cleared before the deletion, as it may be the very item about to leave the list and the sale
    // must not go on pointing to it.
    v->UltimoItem = nullptr;
    v->Itens.Delete(v->Itens.Count() - 1);
    // The item was taken straight out of the list, so the totals have to be worked out again here.
    bll->Totalizar(v.get());
    confere("the last item removed");
    escanear(8);
    confere("scanned after the removal");
    bll->MudarStatus(v.get(), 20);
    bll->AdicionaPagamento(v.get(), 1, 10);
    confere("in payment");
    // The first payment of 10 falls short of the sale; this 100 goes past it, so the change
    // appears on a coupon that already had a payment section.
    bll->AdicionaPagamento(v.get(), 1, 100);
    confere("a second payment with change");

    // Checked without confere, which would notify the first sale and compare with that one.
    // Nothing of the longer first coupon may remain.
    tela.SetVenda(outra.get());
    outra->notityObserves();
    {
        TfViewVenda3 inteira(controller);
        inteira.SetVenda(outra.get());
        inteira.UpdateVenda();
        EXPECT_EQ(Cupom(tela), Cupom(inteira));
        inteira.SetVenda(nullptr);
    }
    tela.SetVenda(v.get());
    // Clearing empties the coupon while the sale stays attached. The next refresh must then write
    // all of it again, even though the sale itself has not changed.
    tela.LimparTela();
    EXPECT_EQ(Cupom(tela), "");
    confere("after the screen was cleared");
    tela.SetVenda(nullptr);
}

// Eleven digits are titled CPF, any other non-empty length among the cases CNPJ, and an empty
// document clears both labels and hides the logo.
TEST_F(ViewVenda3, TheConsumerDocumentShowsAsCPFOrCNPJByItsLength)
{
    struct TCaso {
        const char* documento;
        const char* titulo;
        const char* texto;
        bool logo;
    };
    // Nine digits fit neither document and fall to CNPJ. The null text means that the expected
    // value comes from formataCNPJ itself.
    const TCaso casos[] = {
        {"12345678909", "CPF", "123.456.789-09", true},
        {"11222333000181", "CNPJ", "11.222.333/0001-81", true},
        {"123456789", "CNPJ", nullptr, true},
        {"", "", "", false},
    };
    std::unique_ptr<TVenda> v = Venda({1});
    TfViewVenda3 tela(controller);
    tela.SetVenda(v.get());
    // One view goes through all the cases, so the empty one, coming last, also proves that the
    // previous title, number and logo are taken away.
    for (const TCaso& c : casos) {
        SCOPED_TRACE(c.documento);
        v->C2_CPF_CNPJ_PAULISTA = c.documento;
        v->notityObserves();
        EXPECT_EQ(tela.lbCpfTitulo->text().toStdString(), c.titulo);
        if (c.texto) EXPECT_EQ(tela.lbcpf->text().toStdString(), c.texto);
        else
            EXPECT_EQ(tela.lbcpf->text().toStdString(), formataCNPJ(c.documento));
        // The view is never shown here, so isVisible would be false for all its children; isHidden
        // tells whether the logo itself was hidden.
        EXPECT_EQ(!tela.logoNfPaulista->isHidden(), c.logo);
    }
    tela.SetVenda(nullptr);
}

// On the checkout monitor the sale's total, the item's price and total keep
// room for the largest amount the terminal sells whatever shares their rows
// (a CPF, a CNPJ, none), the coupon's line shows those amounts whole, and the
// display's text, however long the product's name or cancelled, never widens
// its column nor shrinks the coupon.
TEST_F(ViewVenda3, AmountsStayWholeAndTheDisplayNeverMovesTheColumns)
{
    struct TCaso {
        const char* nome;
        const char* documento;
        std::string descricao;
        bool cancelar;
    };
    // Without a space there is nowhere to wrap, which forces the display to shorten the text.
    const std::string longo(60, 'M');
    const std::string palavras = "CAFE TORRADO E MOIDO EXTRA FORTE TIPO EXPORTACAO PACOTE 500G";
    const TCaso casos[] = {
        {"CPF, short name", "12345678909", "CHICLETE", false},
        {"CNPJ, long name", "11222333000181", palavras, false},
        {"CPF, long name cancelled", "12345678909", palavras, true},
        {"none, 60 letters without a space", "", longo, true},
    };
    for (const TCaso& c : casos) {
        SCOPED_TRACE(c.nome);
        TTestDatabases::Exec(db.BackOffice(), "UPDATE CADPRO SET PRONOME = 'ARROZ' WHERE PROCOD = 1;");
        std::unique_ptr<TVenda> v = Venda({1, 1});
        TfViewVenda3 tela(controller);
        tela.LimparTela();
        tela.SetVenda(v.get());
        // The window has to be shown and its events processed before the layout gives the widgets
        // their real sizes.
        ShowAndActivate(&tela);
        v->notityObserves();
        ProcessEvents(20);
        // Measured with the short name ARROZ on display, as the sizes that the long names and
        // large amounts must not alter.
        const int larguraCupom = tela.memCupom->width();
        const int fonte = tela.memCupom->font().pixelSize();
        const int larguraDisplay = tela.lblDisplayPrincipal->width();

        v->C2_CPF_CNPJ_PAULISTA = c.documento;
        v->UltimoItem->DESCR = c.descricao;
        if (c.cancelar) v->UltimoItem->SITREG = "*";
        // The amounts go straight into the sale and its last item, with no Totalizar afterwards to
        // replace them. At ten characters, 999.999,99 is one more than the coupon's nine-character
        // padding, so the line must grow instead of cutting a digit.
        v->VALTOTAL = 999999.99;
        v->UltimoItem->VALORUNI = 999999.99;
        v->UltimoItem->TOTALITEM = 999999.99;
        v->notityObserves();
        ProcessEvents(20);
        SaveScreenshot(&tela, std::string("venda-valores-") + (c.cancelar ? "cancelado-" : "") + TamanhoDaTela());

        EXPECT_EQ(tela.edtTotalVenda->text().toStdString(), "999.999,99");
        // The 4 px allow for the small margins QLineEdit keeps on either side of its text. Without
        // them a number could pass here and still be clipped on screen.
        for (QLineEdit* e : {tela.edtTotalVenda, tela.edtValorTotalItem, tela.edtVLUnitarioItem})
            EXPECT_GE(e->contentsRect().width() - 4, QFontMetrics(e->font()).horizontalAdvance(e->text()))
                << e->objectName().toStdString() << " is " << e->width() << " px wide";
        EXPECT_GE(tela.lbcpf->width(), tela.lbcpf->sizeHint().width());
        EXPECT_EQ(tela.memCupom->width(), larguraCupom);
        EXPECT_EQ(tela.memCupom->font().pixelSize(), fonte);
        EXPECT_EQ(tela.lblDisplayPrincipal->width(), larguraDisplay);
        QLabel* d = tela.lblDisplayPrincipal;
        if (c.descricao != longo) {
            // heightForWidth gives the height the wrapped text needs at the current width; if it
            // is no more than the label's height, no line is cut off.
            EXPECT_LE(d->heightForWidth(d->width()), d->height()) << "the display shows the name whole";
            EXPECT_NE(d->text().indexOf(QString::fromStdString(c.descricao)), -1);
        } else {
            // A word wider than the display: shortened with an ellipsis.
            EXPECT_TRUE(d->text().endsWith(QChar(0x2026))) << d->text().toStdString();
            EXPECT_LE(QFontMetrics(d->font()).horizontalAdvance(d->text()), d->contentsRect().width());
        }
        // The coupon shows the amounts whole too.
        EXPECT_NE(Cupom(tela).find("1 UN X 999.999,99 - 0,00      = 999.999,99"), std::string::npos) << Cupom(tela);
        tela.SetVenda(nullptr);
    }
}

// The view takes its colours while it is being built, so each case fills in the row first and then
// creates a new view.
TEST_F(ViewVenda3, CouponColoursComeFromTheTerminalRowOrFallBack)
{
    struct TCaso {
        const char* fonte;
        const char* fundo;
        QColor corFonte, corFundo;
    };
    const QPalette pal = QApplication::palette();
    // A colour may be a name, a hexadecimal or a decimal number. Blue sits in the high byte and
    // red in the low one, so $00FF0000 is blue, not red, and 16777215 is FFFFFF, white. An unknown
    // name or an empty text falls back to the application's palette.
    const TCaso casos[] = {
        {"clRed", "clYellow", QColor(255, 0, 0), QColor(255, 255, 0)},
        {"$00FF0000", "16777215", QColor(0, 0, 255), QColor(255, 255, 255)},
        {"vermelho", "", pal.color(QPalette::WindowText), pal.color(QPalette::ToolTipBase)},
    };
    for (const TCaso& c : casos) {
        SCOPED_TRACE(c.fonte);
        caixaPDV->H4_COR_FONTE = c.fonte;
        caixaPDV->H4_COR_FUNDO = c.fundo;
        TfViewVenda3 tela(controller);
        EXPECT_EQ(tela.corFonte, c.corFonte);
        EXPECT_EQ(tela.corFundo, c.corFundo);
        EXPECT_EQ(tela.memCupom->palette().color(QPalette::Base), c.corFundo);
        EXPECT_EQ(tela.memCupom->palette().color(QPalette::Text), c.corFonte);
        // A disabled box would be painted with the palette's disabled colours instead of the ones
        // chosen.
        EXPECT_TRUE(tela.memCupom->isEnabled());
    }
}

TEST_F(ViewVenda3, MarksFollowTheTerminalRowAndTheViewLetsGoOfIt)
{
    {
        // The inner scope destroys the view while the terminal row lives on, which sets up the
        // notification after it.
        TfViewVenda3 tela(controller);
        tela.Registrar();
        EXPECT_TRUE(tela.lblContingencia->isHidden());
        EXPECT_TRUE(tela.lblHomologacao->isHidden());
        // 9 brings up lblContingencia and 1 takes it away again, while 2 in H4_NFCE_AMBIENTE
        // brings up lblHomologacao. The marks are checked after notityObserves, which carries the
        // change to the view.
        caixaPDV->SetH4_NFCE_TPEMIS(9);
        caixaPDV->H4_NFCE_AMBIENTE = 2;
        caixaPDV->notityObserves();
        EXPECT_FALSE(tela.lblContingencia->isHidden());
        EXPECT_FALSE(tela.lblHomologacao->isHidden());
        caixaPDV->SetH4_NFCE_TPEMIS(1);
        caixaPDV->notityObserves();
        EXPECT_TRUE(tela.lblContingencia->isHidden());
    }
    // The view is gone: a change of the row must not reach it.
    caixaPDV->notityObserves();
    // A sale outliving its view tells nobody.
    std::unique_ptr<TVenda> v = Venda({1});
    {
        // Unlike in the other tests, SetVenda(nullptr) is left out on purpose: the view's
        // destruction alone must detach it, or the notification below would call an object that no
        // longer exists.
        TfViewVenda3 tela(controller);
        tela.SetVenda(v.get());
    }
    v->notityObserves();
}

}  // namespace
