// A cashier's keyboard on the checkout monitor, without a window manager:
// every screen of the demo installation opened from the main menu, used and
// left by keys alone, letters typed in lower case. Every window that shows
// must lie inside the screen (the full-screen ones cover it exactly), the
// coupon must show each item's total without a horizontal scroll bar, and
// no button may carry one of Qt's untranslated English captions. The same
// walk runs on a 1024x768 and on a 1366x768 screen; the screenshots are
// kept with the test's artifacts.

#include "platform/ui/uForms.h"

#include "persistence/uDBCommand.h"
#include "persistence/uDMConexao.h"

#include "shell/uVariaveisGlobais.h"
#include "shell/ui/uSmartEdit.h"

#include "sale/uModelCaixaPDV.h"

#include "screens/cash/uMenuControleCaixa.h"
#include "screens/sale/uTelaNomeCpf.h"
#include "screens/sale/uViewCancelarItem.h"
#include "screens/sale/uViewConsultaPreco.h"
#include "screens/sale/uViewPagamento3.h"
#include "screens/sale/uViewPendente.h"
#include "screens/sale/uViewVenda3.h"
#include "screens/sale/uViewVendaEfetuada.h"
#include "screens/sales/uViewCancelarVenda.h"
#include "screens/sat/uViewConsultaStatusOperacional.h"
#include "screens/sat/uViewManutencaoSat.h"
#include "screens/uMenu.h"
#include "screens/uViewLogin.h"

#include "tests/screens/uProgramaDemoFixture.h"
#include "tests/screens/uVendaDemoRoteiro.h"
#include "tests/support/core/uImpressoraGravadora.h"
#include "tests/support/core/uTestDatabases.h"
#include "tests/support/ui/uVigiaJanelas.h"

#include <QApplication>
#include <QFontMetrics>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

// A loaded machine closes a screen slowly (posting, the fiscal device): the
// scripts give each screen long to go.
constexpr int kEspera = 60000;
void Tela(std::function<void(QWidget*)> script) { QuandoTela(std::move(script), kEspera); }
void Modal(std::function<void(QWidget*)> script) { WhenModal(std::move(script), kEspera); }

// A key that types a character, as the keyboard sends it.
void Letra(char c) { SendKey(nullptr, Qt::Key_A + (c - 'a'), Qt::NoModifier, QString(QChar(c))); }

void DigitarEnter(const char* texto)
{
    TypeText(nullptr, QString::fromUtf8(texto));
    SendKey(nullptr, Qt::Key_Return);
}

// Every line of the coupon fits its width: no scroll bar, nothing cut.
void ConferirCupom(TfViewVenda3* tela, const std::string& quando)
{
    SCOPED_TRACE(quando);
    QPlainTextEdit* m = tela->memCupom;
    EXPECT_FALSE(m->horizontalScrollBar()->isVisible());
    EXPECT_EQ(m->horizontalScrollBar()->maximum(), 0);
    const QFontMetrics fm(m->font());
    const int largura = m->viewport()->width() - 2 * int(m->document()->documentMargin());
    for (const QString& linha : m->toPlainText().split('\n'))
        EXPECT_LE(fm.horizontalAdvance(linha), largura) << linha.toStdString();
    EXPECT_NE(m->toPlainText().indexOf(" =     24,90"), -1) << m->toPlainText().toStdString();
}

// The largest amount the terminal sells fits the box whole, beside what
// shares its row.
void ConferirValorInteiro(QWidget* caixa, const std::string& quando)
{
    SCOPED_TRACE(quando);
    const int texto = QFontMetrics(caixa->font()).horizontalAdvance(QStringLiteral("999.999,99"));
    EXPECT_GE(caixa->contentsRect().width() - 4, texto)
        << caixa->objectName().toStdString() << " is " << caixa->width() << " px wide";
    if (auto* e = qobject_cast<QLineEdit*>(caixa)) {
        EXPECT_GE(caixa->contentsRect().width() - 4, QFontMetrics(e->font()).horizontalAdvance(e->text()));
    }
}

class PercursoTeclado : public TProgramaDemoTest {
protected:
    void SetUp() override
    {
        TProgramaDemoTest::SetUp();
        textoLogin = "029999";
        // The report templates installed beside the program: the issued
        // coupon and its cancellation are archived as PDF.
        const char* binarios = std::getenv("KIVO_BINARY_DIR");
        ASSERT_TRUE(binarios);
        for (const auto& f : std::filesystem::directory_iterator(std::string(binarios) + "/app"))
            if (f.path().filename().string().rfind("frx", 0) == 0)
                std::filesystem::copy_file(f.path(), Pasta() + "/" + f.path().filename().string(),
                                           std::filesystem::copy_options::overwrite_existing);
    }
    // The supervisor's password when the prompt comes, then the script of
    // the screen behind it.
    static void ComoSupervisor(std::function<void(QWidget*)> depois)
    {
        // The screen under the prompt is modal again for a moment before the
        // one behind the prompt opens: that one is waited for.
        QPointer<QWidget> atras(QApplication::activeModalWidget());
        Modal([depois, atras](QWidget* modal) {
            auto* login = qobject_cast<TfViewLogin*>(modal);
            ASSERT_NE(login, nullptr) << modal->windowTitle().toStdString();
            if (depois) DepoisDe(atras, depois);
            TypeText(login->edtCodSenha, "029999");
            SendKey(login->edtCodSenha, Qt::Key_Return);
        });
    }
    static void DepoisDe(QPointer<QWidget> atras, std::function<void(QWidget*)> script)
    {
        Modal([atras, script](QWidget* modal) {
            if (modal == atras.data()) {
                DepoisDe(atras, script);
                return;
            }
            script(modal);
        });
    }
    // A screen shown, checked and pictured.
    void Ver(QWidget* w, const std::string& nome)
    {
        ProcessEvents(20);
        vigia.Conferir(w);
        SaveScreenshot(w->isWindow() && !qobject_cast<TForm*>(w) ? w : w->window(), nome + "-" + TamanhoDaTela());
        passos.push_back(w->windowTitle().toStdString());
    }

    TVigiaJanelas vigia;
    std::vector<std::string> passos;
};

TEST_F(PercursoTeclado, EveryScreenOpensAnswersAndClosesByKeysInsideTheScreen)
{
    auto gravadora = std::make_shared<TImpressoraGravadora>();
    std::string estadoVenda, situacaoCaixa;
    EXPECT_EQ(Rodar([&](TfMenu* menu) {
                  impressora = gravadora;
                  ProcessEvents(20);
                  Ver(menu, "percurso-menu");

                  // "m": the price check.
                  Tela([&](QWidget* t) {
                      ASSERT_NE(qobject_cast<TfViewConsultaPreco*>(t), nullptr) << t->windowTitle().toStdString();
                      DigitarEnter("7891000100103");
                      Ver(t, "percurso-consulta-preco");
                      SendKey(nullptr, Qt::Key_Escape);
                  });
                  Letra('m');

                  // F2: the cash control, opening, supply, withdrawal, statement.
                  Tela([&](QWidget* login) {
                      auto* l = qobject_cast<TfViewLogin*>(login);
                      ASSERT_NE(l, nullptr);
                      // The cash menu is a first-level screen too: past the notice.
                      Tela([&](QWidget* m) {
                          ASSERT_NE(qobject_cast<TfMenuControleCaixa*>(m), nullptr) << m->windowTitle().toStdString();
                          Ver(m, "percurso-controle-caixa");
                          Modal([&](QWidget* t) {
                              Ver(t, "percurso-abertura");
                              DigitarEnter("100,00");
                              SendKey(nullptr, Qt::Key_Return);
                          });
                          SendKey(nullptr, Qt::Key_F2);
                          Modal([&](QWidget* t) {
                              Ver(t, "percurso-suprimento");
                              DigitarEnter("50,00");
                              SendKey(nullptr, Qt::Key_Return);
                              DigitarEnter("troco");
                              DigitarEnter("");
                              SendKey(nullptr, Qt::Key_Return);
                          });
                          SendKey(nullptr, Qt::Key_F3);
                          Modal([&](QWidget* t) {
                              Ver(t, "percurso-retirada");
                              DigitarEnter("30,00");
                              SendKey(nullptr, Qt::Key_Return);
                              DigitarEnter("sangria");
                              DigitarEnter("");
                              SendKey(nullptr, Qt::Key_Return);
                          });
                          SendKey(nullptr, Qt::Key_F4);
                          ComoSupervisor([&](QWidget* t) {
                              Ver(t, "percurso-extrato");
                              SendKey(nullptr, Qt::Key_Escape);
                          });
                          SendKey(nullptr, Qt::Key_F6);
                          SendKey(nullptr, Qt::Key_Escape);
                      });
                      TypeText(l->edtCodSenha, "029999");
                      SendKey(l->edtCodSenha, Qt::Key_Return);
                  });
                  SendKey(menu, Qt::Key_F2);

                  // F4: the sale screen, an item, hold, pending, payment,
                  // finished sales, cancellation.
                  Tela([&](QWidget* modal) {
                      auto* tela = qobject_cast<TfViewVenda3*>(modal);
                      ASSERT_NE(tela, nullptr) << modal->windowTitle().toStdString();
                      DigitarEnter("7891000100103");
                      DigitarEnter("7891000100103");
                      Ver(tela, "percurso-venda");
                      ConferirCupom(tela, "dois itens");

                      // F11 holds the sale with a note, after the supervisor.
                      ComoSupervisor([&](QWidget* m) {
                          auto* obs = qobject_cast<QInputDialog*>(m);
                          ASSERT_NE(obs, nullptr) << m->windowTitle().toStdString();
                          Ver(obs, "percurso-observacao");
                          DigitarEnter("volta ja");
                      });
                      SendKey(nullptr, Qt::Key_F11);
                      // F12 lists it; F2 takes it up after the supervisor.
                      Modal([&](QWidget* m) {
                          ASSERT_NE(qobject_cast<TfViewPendente*>(m), nullptr) << m->windowTitle().toStdString();
                          Ver(m, "percurso-pendentes");
                          ComoSupervisor(nullptr);
                          SendKey(nullptr, Qt::Key_F2);
                      });
                      SendKey(nullptr, Qt::Key_F12);
                      ProcessEvents(20);
                      ConferirCupom(tela, "retomada");

                      // "d": the payment on cash, the amount proposed and
                      // taken, "Confirma" by Enter.
                      Modal([&](QWidget* m) {
                          auto* p = qobject_cast<TfViewPagamento3*>(m);
                          ASSERT_NE(p, nullptr) << m->windowTitle().toStdString();
                          Ver(p, "percurso-pagamento");
                          SendKey(nullptr, Qt::Key_Return);
                          SendKey(nullptr, Qt::Key_Return);
                          ProcessEvents(20);
                          SendKey(nullptr, Qt::Key_Return);
                      });
                      Letra('d');
                      ProcessEvents(50);

                      // Ctrl+F2: the finished sales, by the supervisor.
                      ComoSupervisor([&](QWidget* m) {
                          ASSERT_NE(qobject_cast<TfViewVendaEfetuada*>(m), nullptr) << m->windowTitle().toStdString();
                          Ver(m, "percurso-vendas-efetuadas");
                          SendKey(nullptr, Qt::Key_Escape);
                      });
                      SendKey(nullptr, Qt::Key_F2, Qt::ControlModifier);

                      // "g": the cancellation of that sale, confirmed by Enter.
                      ComoSupervisor([&](QWidget* m) {
                          ASSERT_NE(qobject_cast<TfViewCancelarVenda*>(m), nullptr) << m->windowTitle().toStdString();
                          Ver(m, "percurso-cancelamento");
                          SendKey(nullptr, Qt::Key_Return);
                      });
                      Letra('g');
                      ProcessEvents(50);
                      estadoVenda = TTestDatabases::Linhas(*DMConexao->GetLocalSatConnection(),
                                                           "select STCOD, SITREG from VEND order by NVENDA");
                      SendKey(nullptr, Qt::Key_Escape);
                  });
                  SendKey(menu, Qt::Key_F4);

                  // F12: the fiscal device's maintenance; F5 asks the status.
                  Tela([&](QWidget* t) {
                      auto* v = qobject_cast<TfViewManutencaoSat*>(t);
                      ASSERT_NE(v, nullptr) << t->windowTitle().toStdString();
                      SendKey(nullptr, Qt::Key_F5);
                      Ver(t, "percurso-manutencao-sat");
                      EXPECT_NE(v->memResultTesteFimAFim->toPlainText().indexOf("Número de Série do Sat: "), -1)
                          << v->memResultTesteFimAFim->toPlainText().toStdString();
                      SendKey(nullptr, Qt::Key_Escape);
                  });
                  SendKey(menu, Qt::Key_F12);

                  // F5: the operational status; F2 asks again.
                  Tela([&](QWidget* t) {
                      ASSERT_NE(qobject_cast<TfViewConsultaStatusOperacional*>(t), nullptr)
                          << t->windowTitle().toStdString();
                      SendKey(nullptr, Qt::Key_F2);
                      Ver(t, "percurso-status");
                      SendKey(nullptr, Qt::Key_Escape);
                  });
                  SendKey(menu, Qt::Key_F5);

                  // F2 again: the closing, counted with Enter.
                  Tela([&](QWidget* login) {
                      auto* l = qobject_cast<TfViewLogin*>(login);
                      ASSERT_NE(l, nullptr);
                      Tela([&](QWidget* m) {
                          Modal([&](QWidget* t) {
                              Ver(t, "percurso-fechamento");
                              DigitarEnter("120");
                              DigitarEnter("0");
                              SendKey(nullptr, Qt::Key_Return);
                          });
                          SendKey(nullptr, Qt::Key_F5);
                          ProcessEvents(20);
                          situacaoCaixa = TTestDatabases::Linhas(*DMConexao->GetLocalSatConnection(),
                                                                 "select S1_SITUACAO from CAIXA_CONTROLE");
                          (void)m;
                          SendKey(nullptr, Qt::Key_Escape);
                      });
                      TypeText(l->edtCodSenha, "029999");
                      SendKey(l->edtCodSenha, Qt::Key_Return);
                  });
                  SendKey(menu, Qt::Key_F2);
                  SendKey(menu, Qt::Key_Escape);
              }),
              0);
    EXPECT_EQ(vigia.Fora, std::vector<std::string>{});
    EXPECT_EQ(vigia.Ingleses, std::vector<std::string>{});
    for (const auto& c : caixas->Caixas)
        if (c.titulo == "..:ERRO:.." || c.titulo == "ERRO") ADD_FAILURE() << c.titulo << ": " << c.texto;
    EXPECT_EQ(passos,
              (std::vector<std::string>{"KIVO Sat", "Consulta de preço", "Controle de caixa", "Abertura de Caixa",
                                        "Suprimento de CAIXA", "Retirada de Caixa", "Extrato de caixa", "Tela de Venda",
                                        "Observação Venda", "Vendas Pendentes", "Meios de Pagamentos",
                                        "Vendas Efetuadas", "Cancelamento de venda", "Manutenção do Sat-Fiscal",
                                        "Consulta Status Sat", "Fechamento do Caixa"}));
    // The sale was paid, issued, cancelled and posted as cancelled.
    EXPECT_EQ(estadoVenda, "90;*;|");
    EXPECT_EQ(situacaoCaixa, "F;|");
}

// A sale with a consumer's document and name, a product with a name of 60
// characters and that item cancelled, paid in cash: every dialog filled by
// keys, Enter between its boxes. The total, the item's values and the
// document show whole at every step, and the big display's text never
// moves the columns nor shrinks the coupon.
TEST_F(PercursoTeclado, ADocumentALongNameAndACancelledItemKeepTheSaleScreenWhole)
{
    const std::string longo = "CAFE TORRADO E MOIDO EXTRA FORTE TIPO EXPORTACAO PACOTE 500G";
    ASSERT_EQ(longo.size(), 60u);
    // A back office whose names are longer than the coupon's line.
    Sql("ZIRADODU.FDB", "ALTER TABLE CADPRO ALTER COLUMN PRONOME TYPE VARCHAR(60)");
    Sql("LOCAL.FDB", "ALTER TABLE VENPR ALTER COLUMN DESCR TYPE VARCHAR(60)");
    Sql("ZIRADODU.FDB", "UPDATE CADPRO SET PRONOME = '" + longo + "' WHERE PROORI = '7891000300305'");
    auto gravadora = std::make_shared<TImpressoraGravadora>();
    std::string documento, display, venda, itens;
    int larguraCupom = 0, fonteCupom = 0;
    std::vector<std::string> larguras;
    EXPECT_EQ(
        Rodar([&](TfMenu* menu) {
            impressora = gravadora;
            AbrirCaixaDemo();
            Tela([&](QWidget* modal) {
                auto* tela = qobject_cast<TfViewVenda3*>(modal);
                ASSERT_NE(tela, nullptr) << modal->windowTitle().toStdString();
                // "v" (in F1's list): the quick-sale copy asks first;
                // No leaves the screen free.
                Letra('v');
                ProcessEvents(20);
                DigitarEnter("7891000100103");
                ProcessEvents(20);
                larguraCupom = tela->memCupom->width();
                fonteCupom = tela->memCupom->font().pixelSize();
                auto colunas = [&](const std::string& quando) {
                    SCOPED_TRACE(quando);
                    EXPECT_EQ(tela->memCupom->width(), larguraCupom) << "the coupon's column moved";
                    EXPECT_EQ(tela->memCupom->font().pixelSize(), fonteCupom);
                    QLabel* d = tela->lblDisplayPrincipal;
                    EXPECT_LE(d->heightForWidth(d->width()), d->height()) << "the display shows its text whole";
                    for (QWidget* caixa :
                         {static_cast<QWidget*>(tela->edtTotalVenda), static_cast<QWidget*>(tela->edtValorTotalItem),
                          static_cast<QWidget*>(tela->edtVLUnitarioItem)})
                        ConferirValorInteiro(caixa, quando);
                    EXPECT_GE(tela->lbcpf->width(), tela->lbcpf->sizeHint().width()) << "the document whole";
                };

                // F9: the document, Enter, the name, Enter.
                Modal([&](QWidget* m) {
                    auto* cpf = qobject_cast<TfTelaNomeCpf*>(m);
                    ASSERT_NE(cpf, nullptr) << m->windowTitle().toStdString();
                    Ver(m, "percurso-nome-cpf");
                    DigitarEnter("12345678909");
                    DigitarEnter("maria da silva");
                });
                SendKey(nullptr, Qt::Key_F9);
                ProcessEvents(20);
                documento = tela->lbCpfTitulo->text().toStdString() + " " + tela->lbcpf->text().toStdString();
                colunas("com CPF");
                Ver(tela, "venda-cpf");
                SaveScreenshot(tela, "venda-cpf-" + TamanhoDaTela());

                DigitarEnter("7891000300305");
                ProcessEvents(20);
                colunas("nome longo");
                SaveScreenshot(tela, "venda-nome-longo-" + TamanhoDaTela());

                // "f": the item's number, Enter, after the supervisor.
                ComoSupervisor([&](QWidget* m) {
                    auto* lista = qobject_cast<TfViewCancelarItem*>(m);
                    ASSERT_NE(lista, nullptr) << m->windowTitle().toStdString();
                    Ver(m, "percurso-cancelar-item");
                    DigitarEnter("2");
                });
                Letra('f');
                ProcessEvents(20);
                display = tela->lblDisplayPrincipal->text().toStdString();
                colunas("item cancelado");
                SaveScreenshot(tela, "venda-item-cancelado-" + TamanhoDaTela());
                ConferirCupom(tela, "item cancelado");

                // "d": cash, the amount proposed and taken, Enter on
                // "Confirma".
                Modal([&](QWidget* m) {
                    auto* p = qobject_cast<TfViewPagamento3*>(m);
                    ASSERT_NE(p, nullptr) << m->windowTitle().toStdString();
                    Ver(p, "percurso-pagamento-cpf");
                    for (QWidget* l : {static_cast<QWidget*>(p->lbValorTotal), static_cast<QWidget*>(p->lbFaltaPagar)})
                        ConferirValorInteiro(l, "pagamento");
                    SendKey(nullptr, Qt::Key_Return);
                    SendKey(nullptr, Qt::Key_Return);
                    ProcessEvents(20);
                    ConferirValorInteiro(p->lbTroco, "troco");
                    SendKey(nullptr, Qt::Key_Return);
                });
                Letra('d');
                ProcessEvents(50);
                venda = TTestDatabases::Linhas(*DMConexao->GetLocalSatConnection(),
                                               "select C2_CPF_CNPJ_PAULISTA, NOMENFPAULISTA, VALTOTAL, SITREG "
                                               "from VEND");
                itens = TTestDatabases::Linhas(*DMConexao->GetLocalSatConnection(),
                                               "select SEQ, DESCR, SITREG from VENPR order by SEQ");
                SendKey(nullptr, Qt::Key_Escape);
            });
            SendKey(menu, Qt::Key_F4);
            SendKey(menu, Qt::Key_Escape);
        }),
        0);
    for (const auto& c : caixas->Caixas)
        if (c.titulo == "..:ERRO:.." || c.titulo == "ERRO") ADD_FAILURE() << c.titulo << ": " << c.texto;
    EXPECT_EQ(vigia.Fora, std::vector<std::string>{});
    ASSERT_FALSE(caixas->Caixas.empty());
    EXPECT_EQ(caixas->Caixas[0].titulo + "|" + caixas->Caixas[0].texto,
              "Atenção|Cancelar a última venda efetuada e gerar uma cópia no módulo de venda rápida ?");
    EXPECT_EQ(documento, "CPF 123.456.789-09");
    EXPECT_EQ(display, "Item cancelado --> " + longo);
    EXPECT_EQ(venda, "12345678909;MARIA DA SILVA;24,9;V;|");
    EXPECT_EQ(itens, "1;ARROZ TIPO 1 5KG;null;|2;" + longo + ";*;|");
}

}  // namespace
