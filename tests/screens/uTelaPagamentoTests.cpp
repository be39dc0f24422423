// The payment screen opened from the real sale screen by its payment keys,
// driven with key events: the wallet of the key, the value box and its
// typing filter, store credit against the customer's balance, the
// ten-payment limit, the whole-sale discount under each rule of parameter
// 303, card payments through the card-payment proxy and the card-program
// simulator, and giving the payment up with and without card transactions.

#include "platform/db/uClientDataSet.h"
#include "platform/uClasses.h"
#include "platform/uFiles.h"
#include "platform/ui/uDBGrid.h"

#include "persistence/uDBCommand.h"

#include "shell/uVariaveisGlobais.h"

#include "sale/uBLLVenda.h"
#include "sale/uDMTBs.h"
#include "sale/uModelCadEmp.h"
#include "sale/uModelCaixaPDV.h"
#include "sale/uModelPagamento.h"
#include "sale/uModelVenda.h"

#include "sat/uSatNulo.h"

#include "devices/printing/uDMFastReport.h"
#include "devices/printing/uImpressoraProxy.h"
#include "devices/tef/uTEFClientSiTefDedicado.h"
#include "devices/tef/uTEFClientSiTefDiscado.h"
#include "devices/tef/uTEFProxy.h"
#include "devices/tef/uTEF_Helpers.h"
#include "devices/tef/uTEF_NTK_PayGo_Discado.h"

#include "screens/sale/uControllerPagamento.h"
#include "screens/sale/uViewPagamento3.h"
#include "screens/uViewLogin.h"

#include "tools/tefsim/uSimuladorTEF.h"

#include "tests/screens/uTelaVendaFixture.h"
#include "tests/support/core/uImpressoraGravadora.h"

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>

namespace {

// The store-credit wallet (9), parameter 303 (rule of the whole-sale
// discount) and 307 (the credit wallet), the sale screen's keys of cash
// ("D"), card ("C", calls the card program) and cheque ("J"), and 40,00 of
// credit for the default customer.
const char* const kPagamento = R"(
INSERT INTO PARAMETRO (M6_ID, M6_DESCRICAO, M6_TIPO, M6_VALOR, M6_EXPLICACAO, M6_M5_ID) VALUES (303, 'Desconto no fechamento', 1, '1', 'x', 1);
INSERT INTO PARAMETRO (M6_ID, M6_DESCRICAO, M6_TIPO, M6_VALOR, M6_EXPLICACAO, M6_M5_ID) VALUES (307, 'Carteira credito', 1, '9', 'x', 1);
INSERT INTO CADCAR (D6_DISPONIVEL_PDVSIST, CARCOD, CARTIPO, CARDEBCRE, ACEITATROCO, TPVENDA, D6_S9_CMP, D6_S9_CMP_NFE, D6_ACIONA_TEF) VALUES ('S', 9, 'CREDITO LOJA', 'C', 'N', '01', '05', '05', 'N');
INSERT INTO CADCAR (D6_DISPONIVEL_PDVSIST, CARCOD, CARTIPO, CARDEBCRE, ACEITATROCO, TPVENDA, D6_S9_CMP, D6_ACIONA_TEF) VALUES ('N', 10, 'FORA DO PDV', 'C', 'S', '01', '01', 'N');
UPDATE CADCAR SET TECLAPDV = 'D' WHERE CARCOD = 1;
UPDATE CADCAR SET TECLAPDV = 'C' WHERE CARCOD = 2;
UPDATE CADCAR SET TECLAPDV = 'j' WHERE CARCOD = 3;
UPDATE CADCLI SET CLICREDITO = 40 WHERE CLICOD = 1;
)";

const char* const kArroz = "7890000000011";     // 25,90
const char* const kChiclete = "7890000000088";  // 2,50

int TeclaQt(char c) { return Qt::Key_A + (c - 'A'); }

class TelaPagamento : public TTelaVendaTest {
protected:
    void SetUp() override
    {
        TTelaVendaTest::SetUp();
        if (IsSkipped()) return;
        TTestDatabases::Exec(db.BackOffice(), kPagamento);
        // The wallet cache read again with the wallets above.
        DMTBs = nullptr;
        tbs = std::make_unique<TDMTBs>(&db.BackOffice());
        tbs->DataModuleCreate();
        DMTBs = tbs.get();
        telas.PagamentoReal = true;
    }
    void TearDown() override
    {
        TEFProxy.reset();
        TEF.reset();
        impressoraProxy.reset();
        impressora.reset();
        TTEF_Helpers::SetPausa(nullptr);
        TImpressoraProxyPadrao::SetPausa(nullptr);
        sim.reset();
        TTelaVendaTest::TearDown();
    }

    void Parametro(int id, const std::string& valor)
    {
        TTestDatabases::Exec(db.BackOffice(), "UPDATE PARAMETRO SET M6_VALOR = '" + valor +
                                                  "' WHERE M6_ID = " + std::to_string(id) + ";");
    }

    // The terminal's card program on the simulator: client 1 (SiTef over
    // the file exchange), 3 (PayGo) or 2, which refuses every card payment;
    // the recording printer behind the program's printer proxy.
    void CartaoCliente(int cliente)
    {
        const std::string req = pastas.Path() + "req", resp = pastas.Path() + "resp";
        ForceDirectories(req);
        ForceDirectories(resp);
        caixaPDV->H4_V9_ID = cliente;
        caixaPDV->H4_TEF_PASTA_REQ = req;
        caixaPDV->H4_TEF_PASTA_RESP = resp;
        sim = std::make_unique<TSimuladorTEF>(req, resp);
        TTEF_Helpers::SetPausa([this](int ms) { sim->Avancar(ms); });
        TImpressoraProxyPadrao::SetPausa([](int) {});
        impressora = gravadora;
        impressoraProxy = std::make_shared<TImpressoraProxyPadrao>();
        if (cliente == 1) {
            TEF = std::make_shared<TTEFClientSiTefDiscado>(&db.Local(), &db.BackOffice());
        } else if (cliente == 3) {
            const std::string ini = pastas.File("KIVOSat.ini");
            WriteFileBytes(ini, "[TEF_PAYGO]\nRAZAO_SOCIAL=LOJA TESTE\nNOME_AUTOMACAO=KIVOSAT\n"
                                "REGISTRO_CERTIFICACAO=123\n");
            TEF = std::make_shared<TTEF_NTK_PayGo_Discado>(&db.Local(), &db.BackOffice(), ini);
        } else {
            TEF = std::make_shared<TTEFClientSiTefDedicado>();
        }
        TEFProxy = std::make_shared<TTEFProxy>(&db.Local(), &db.BackOffice());
    }

    // Sells the items on the real sale screen ("3*code" types a quantity
    // first), presses the payment key and runs the script on the payment
    // screen. A screen the script leaves open is given up with Escape (with
    // the supervisor's authorisation when card transactions are pending).
    // depois runs on the sale screen once the payment screen has closed.
    void Pagar(const std::vector<std::string>& itens, char tecla, std::function<void(TfViewPagamento3&)> roteiro,
               std::function<void(TControllerVenda&)> antes = nullptr,
               std::function<void(TControllerVenda&)> depois = nullptr)
    {
        bool aberta = false;
        EXPECT_EQ(Abrir([&](TfViewVenda3& tela, TControllerVenda& c) {
                      telaVenda = &tela;
                      for (const std::string& item : itens) {
                          const size_t x = item.find('*');
                          if (x != std::string::npos) Digitar(tela, item.substr(0, x), Qt::Key_Asterisk);
                          Digitar(tela, x == std::string::npos ? item : item.substr(x + 1));
                      }
                      ASSERT_TRUE(c.Venda());
                      if (antes) antes(c);
                      Erros();
                      WhenModal([&](QWidget* m) {
                          auto* p = qobject_cast<TfViewPagamento3*>(m);
                          ASSERT_NE(p, nullptr) << m->windowTitle().toStdString();
                          aberta = true;
                          ProcessEvents();
                          roteiro(*p);
                          if (!p->isVisible()) return;
                          if (bll->TemComprovantesTEF(c.Venda())) Autorizar("029999");
                          SendKey(p->edtValor, Qt::Key_Escape);
                          if (!p->isVisible()) return;
                          ADD_FAILURE() << "the payment screen did not close";
                          // Closed anyway, so that the run goes on.
                          p->SetEventos(TEventosViewPagamento{});
                          p->Fechar();
                      });
                      SendKey(tela.edtComando, TeclaQt(char(std::toupper(tecla))), Qt::NoModifier,
                              QString(QChar(tecla)));
                      if (depois) depois(c);
                      Sair(tela, c, telas);
                  }),
                  "");
        EXPECT_TRUE(aberta) << "the payment screen did not open";
    }

    // Empties the value box with Delete, types the text and Enter (a
    // refused value stays in the box).
    static void Valor(TfViewPagamento3& p, const std::string& texto)
    {
        p.edtValor->setFocus();
        SendKey(p.edtValor, Qt::Key_Delete);
        TypeText(p.edtValor, QString::fromStdString(texto));
        SendKey(p.edtValor, Qt::Key_Return);
    }
    static std::string Texto(QLineEdit* e) { return e->text().toStdString(); }
    static std::string Texto(QLabel* l) { return l->text().toStdString(); }
    static std::vector<std::string> Linhas(TfViewPagamento3& p)
    {
        std::vector<std::string> r;
        for (const QString& l : p.memPagamentos->toPlainText().split('\n', Qt::SkipEmptyParts))
            r.push_back(l.toStdString());
        return r;
    }
    static std::string Carteira(TfViewPagamento3& p) { return p.cdsCarteiras().FieldByName("CARTIPO").AsString(); }
    // Moves the wallet list with Up, then Down, until the wallet shows;
    // false (and a failure naming where it stopped) when it never does.
    static bool Escolher(TfViewPagamento3& p, const std::string& carteira)
    {
        for (int tecla : {Qt::Key_Up, Qt::Key_Down})
            for (int i = 0; i < 20 && Carteira(p) != carteira; ++i) SendKey(p.edtValor, tecla);
        if (Carteira(p) == carteira) return true;
        ADD_FAILURE() << "wallet " << carteira << " not reached, stopped on " << Carteira(p);
        return false;
    }
    int Conta(const std::string& sql) { return TTestDatabases::Valor(db.Local(), sql).AsInteger(); }

    TTempFolder pastas;
    TfViewVenda3* telaVenda = nullptr;
    std::unique_ptr<TSimuladorTEF> sim;
    std::shared_ptr<TImpressoraGravadora> gravadora = std::make_shared<TImpressoraGravadora>();
};

// The wallet list, the key of the sale screen and the contingency notice.
TEST_F(TelaPagamento, TheWalletListAndTheKeysWallet)
{
    struct TCaso {
        char tecla;
        const char* carteira;
        const char* valor;
    };
    // Wallets in name order: CARNE first. "J" finds the cheque's "j".
    const TCaso casos[] = {{'D', "DINHEIRO", "25,90"}, {'J', "CHEQUE", "25,90"}, {'A', "CARNE", ""}};
    for (const TCaso& caso : casos) {
        SCOPED_TRACE(caso.tecla);
        Pagar({kArroz}, caso.tecla, [&](TfViewPagamento3& p) {
            EXPECT_EQ(p.windowTitle().toStdString(), "Meios de Pagamentos");
            EXPECT_EQ(Carteira(p), caso.carteira);
            EXPECT_EQ(Texto(p.edtValor), caso.valor);
            if (*caso.valor) {
                EXPECT_EQ(p.edtValor->selectedText().toStdString(), caso.valor);
            }
            EXPECT_FALSE(p.gridCarteiras->Focavel());
            EXPECT_FALSE(p.edtDesconto->isVisible());
            EXPECT_FALSE(p.btnConfirmar->isEnabled());
            EXPECT_EQ(Texto(p.lbValorTotal), "25,90");
            EXPECT_EQ(Texto(p.lbFaltaPagar), "25,90");
            EXPECT_FALSE(p.lbTroco->isVisible());
        });
    }
    // Only credit wallets with a fiscal payment code offered at the point
    // of sale; the credit wallet shows the customer's balance.
    Pagar({kArroz}, 'D', [&](TfViewPagamento3& p) {
        std::vector<std::string> linhas;
        TClientDataSet& cds = p.cdsCarteiras();
        for (cds.First(); !cds.Eof(); cds.Next())
            linhas.push_back(cds.FieldByName("CARCOD").AsString() + " " + cds.FieldByName("CARTIPO").AsString() + " " +
                             cds.FieldByName("OBS").AsString());
        EXPECT_EQ(linhas, (std::vector<std::string>{"5 CARNE ", "2 CARTAO ", "3 CHEQUE ", "4 CREDIARIO ",
                                                    "9 CREDITO LOJA (R$ 40,00)", "1 DINHEIRO ", "6 POS "}));
        EXPECT_EQ(p.gridCarteiras->Texto(4, 2).toStdString(), "(R$ 40,00)");
        // The contingency notice follows the terminal row.
        EXPECT_FALSE(p.lblContingencia->isVisible());
        caixaPDV->SetH4_NFCE_TPEMIS(9);
        EXPECT_TRUE(p.lblContingencia->isVisible());
        EXPECT_EQ(Texto(p.lblContingencia), "  * Em modo de contingência");
        caixaPDV->SetH4_NFCE_TPEMIS(1);
        EXPECT_FALSE(p.lblContingencia->isVisible());
    });
    EXPECT_EQ(caixaPDV->ObserverCount(), 0) << "the payment screen stopped observing the terminal row";
}

// Enter proposes what is left, a second Enter takes it; the arrows move the
// wallet without leaving the list; Delete empties; 0 adds nothing.
TEST_F(TelaPagamento, TheValueBoxKeys)
{
    Pagar({kArroz, kArroz}, 'A', [&](TfViewPagamento3& p) {
        SendKey(p.edtValor, Qt::Key_Up);
        EXPECT_EQ(Carteira(p), "CARNE") << "not before the first";
        for (int i = 0; i < 9; ++i) SendKey(p.edtValor, Qt::Key_Down);
        EXPECT_EQ(Carteira(p), "POS") << "not after the last";
        SendKey(p.edtValor, Qt::Key_Up);
        EXPECT_EQ(Carteira(p), "DINHEIRO");

        Valor(p, "0");
        EXPECT_EQ(Erros(), std::vector<std::string>{});
        EXPECT_TRUE(Linhas(p).empty()) << "a value of 0 adds nothing";
        TypeText(p.edtValor, "12");
        SendKey(p.edtValor, Qt::Key_Delete);
        EXPECT_EQ(Texto(p.edtValor), "");

        Valor(p, "20");
        EXPECT_EQ(Texto(p.lbFaltaPagar), "31,80");
        EXPECT_EQ(Texto(p.edtValor), "") << "emptied after the payment";
        SendKey(p.edtValor, Qt::Key_Return);
        EXPECT_EQ(Texto(p.edtValor), "31,80") << "the remaining amount proposed";
        EXPECT_EQ(p.edtValor->selectedText().toStdString(), "31,80");
        EXPECT_EQ(Linhas(p).size(), 1u);
        SendKey(p.edtValor, Qt::Key_Return);
        EXPECT_EQ(Linhas(p), (std::vector<std::string>{"01 DINHEIRO                        20,00",
                                                       "02 DINHEIRO                        31,80"}));
        EXPECT_EQ(Texto(p.lbValorRecebido), "51,80");
        EXPECT_TRUE(p.btnConfirmar->isEnabled());
        EXPECT_TRUE(p.btnConfirmar->hasFocus()) << "nothing left: the confirm button takes the focus";
        // ...and shows it: the cashier sees where Enter goes.
        const QImage focado = p.btnConfirmar->grab().toImage();
        p.edtValor->setFocus();
        EXPECT_NE(p.btnConfirmar->grab().toImage(), focado) << "the focused confirm button looks focused";
        p.btnConfirmar->setFocus();
        EXPECT_TRUE(p.lbTroco->isVisible());
        EXPECT_FALSE(p.lbFaltaPagar->isVisible());
    });
}

// Only digits, Backspace and one decimal comma are typed; "+", "-", "." and
// ";" become the comma.
TEST_F(TelaPagamento, TheTypingFilterOfTheValueAndDiscountBoxes)
{
    struct TCaso {
        const char* digitado;
        const char* texto;
    };
    const TCaso casos[] = {{"12.5", "12,5"}, {"7+3", "7,3"},    {"8;1", "8,1"},
                           {"9-9", "9,9"},   {"1,2,3", "1,23"}, {"4a b$", "4"}};
    Pagar({kArroz}, 'D', [&](TfViewPagamento3& p) {
        for (const TCaso& c : casos) {
            SCOPED_TRACE(c.digitado);
            p.edtValor->clear();
            TypeText(p.edtValor, QString::fromLatin1(c.digitado));
            EXPECT_EQ(Texto(p.edtValor), c.texto);
        }
        SendKey(p.edtValor, Qt::Key_F8);
        ASSERT_TRUE(p.edtDesconto->isVisible());
        p.edtDesconto->clear();
        TypeText(p.edtDesconto, "3.5x");
        EXPECT_EQ(Texto(p.edtDesconto), "3,5");
        p.edtValor->clear();
    });
}

TEST_F(TelaPagamento, StoreCreditAgainstTheBalanceLessTheCreditAlreadyTaken)
{
    Pagar({kArroz, kArroz}, 'A', [&](TfViewPagamento3& p) {
        for (int i = 0; i < 4; ++i) SendKey(p.edtValor, Qt::Key_Down);
        ASSERT_EQ(Carteira(p), "CREDITO LOJA");
        Valor(p, "40,01");
        EXPECT_EQ(Erros(), std::vector<std::string>{"Saldo insuficiente"});
        EXPECT_TRUE(Linhas(p).empty());
        Valor(p, "30");
        EXPECT_EQ(Erros(), std::vector<std::string>{});
        Valor(p, "10,01");
        EXPECT_EQ(Erros(), std::vector<std::string>{"Saldo insuficiente"}) << "40,00 read on opening less 30,00";
        Valor(p, "10");
        EXPECT_EQ(Erros(), std::vector<std::string>{});
        EXPECT_EQ(Linhas(p).size(), 2u);
        EXPECT_EQ(Texto(p.lbFaltaPagar), "11,80");
        // The balance shown is the customer's, not yet debited.
        EXPECT_EQ(p.cdsCarteiras().FieldByName("OBS").AsString(), "(R$ 40,00)");
    });
    EXPECT_EQ(TTestDatabases::Valor(db.BackOffice(), "SELECT CLICREDITO FROM CADCLI WHERE CLICOD = 1").AsDouble(), 40);
}

TEST_F(TelaPagamento, AnEleventhPaymentIsRefusedAndLeavesTheTenAsTheyWere)
{
    Pagar({kArroz}, 'D', [&](TfViewPagamento3& p) {
        for (int i = 0; i < 10; ++i) Valor(p, "1");
        ASSERT_EQ(Erros(), std::vector<std::string>{});
        ASSERT_EQ(Linhas(p).size(), 10u);
        Valor(p, "1");
        EXPECT_EQ(Erros(), std::vector<std::string>{"Maximo de 10 meios de pagamento por venda excedido"});
        EXPECT_EQ(Linhas(p).size(), 10u);
        EXPECT_EQ(Texto(p.lbFaltaPagar), "15,90");
    });
}

// A remaining cent keeps the confirm button disabled; a wallet that gives
// no change refuses a value above what is left, as the sale logic says.
TEST_F(TelaPagamento, WhatIsLeftDecidesTheConfirmButtonAndTheWalletRulesHold)
{
    Pagar({kArroz}, 'J', [&](TfViewPagamento3& p) {
        Valor(p, "30");
        EXPECT_EQ(Erros(), std::vector<std::string>{"A Carteira CHEQUE não aceita troco"});
        Valor(p, "25,89");
        EXPECT_EQ(Texto(p.lbFaltaPagar), "0,01");
        EXPECT_FALSE(p.btnConfirmar->isEnabled());
        EXPECT_TRUE(p.lbFaltaPagar->isVisible());
        SendKey(p.edtValor, Qt::Key_Down);
        SendKey(p.edtValor, Qt::Key_Down);
        SendKey(p.edtValor, Qt::Key_Down);
        ASSERT_EQ(Carteira(p), "DINHEIRO");
        Valor(p, "10");
        EXPECT_EQ(Texto(p.lbTroco), "9,99");
        EXPECT_TRUE(p.btnConfirmar->isEnabled());
    });
}

// F8 on a sale of 250,00 (100 gums): 10 and "%" give 25,00; each rule of
// parameter 303 with a discount above ANA's 10 % limit.
TEST_F(TelaPagamento, TheWholeSaleDiscountUnderEachRule)
{
    struct TCaso {
        const char* nome;
        const char* regra;
        const char* desconto;
        std::optional<std::string> autoriza;  // the supervisor prompt's answer (none: not asked)
        bool desistir;                        // the prompt given up with Escape
        const char* erro;                     // the error box ("" none)
        const char* caixaErro;                // the box captioned "ERRO" ("" none)
        const char* aplicado;
        bool caixaVisivel;
    };
    const std::string recusa =
        "Operação não permitida \r\rValor do desconto R$ 30,00\rDesconto máximo permitido (10%) R$ 25,00";
    const char* const r = recusa.c_str();
    const TCaso casos[] = {
        {"1 within the limit", "1", "20", {}, false, "", "", "20,00", false},
        {"1 above the limit", "1", "30", {}, false, r, "", "0,00", true},
        {"2 and a supervisor", "2", "30", std::string("029999"), false, "", r, "30,00", false},
        {"2 and an operator", "2", "30", std::string("031111"), false, "", r, "0,00", false},
        {"2 given up", "2", "30", std::string(""), true, "", r, "0,00", false},
        {"3 at once", "3", "30", {}, false, "", "", "30,00", false},
        {"other rule", "0", "20", {}, false, "", "", "0,00", false},
    };
    for (const TCaso& c : casos) {
        SCOPED_TRACE(c.nome);
        Parametro(303, c.regra);
        Pagar({"100*" + std::string(kChiclete)}, 'D', [&](TfViewPagamento3& p) {
            EXPECT_EQ(Texto(p.lbValorMercadoria), "250,00");
            SendKey(p.edtValor, Qt::Key_F8);
            ASSERT_TRUE(p.edtDesconto->isVisible());
            EXPECT_TRUE(p.edtDesconto->hasFocus());
            EXPECT_EQ(p.edtDesconto->selectedText().toStdString(), "0,00");
            TypeText(p.edtDesconto, "10");
            SendKey(p.edtDesconto, Qt::Key_Percent, Qt::NoModifier, "%");
            EXPECT_EQ(Texto(p.edtDesconto), "25,00");
            p.edtDesconto->clear();
            TypeText(p.edtDesconto, c.desconto);
            const size_t antes = caixas->Caixas.size();
            if (c.autoriza) {
                WhenModal([&](QWidget* m) {
                    auto* login = qobject_cast<TfViewLogin*>(m);
                    ASSERT_NE(login, nullptr) << m->windowTitle().toStdString();
                    if (c.desistir) {
                        SendKey(login->edtCodSenha, Qt::Key_Escape);
                        return;
                    }
                    TypeText(login->edtCodSenha, QString::fromStdString(*c.autoriza));
                    SendKey(login->edtCodSenha, Qt::Key_Return);
                });
            }
            SendKey(p.edtDesconto, Qt::Key_Return);
            ProcessEvents();
            std::string caixaErro;
            for (size_t i = antes; i < caixas->Caixas.size(); ++i)
                if (caixas->Caixas[i].titulo == "ERRO") caixaErro = caixas->Caixas[i].texto;
            EXPECT_EQ(caixaErro, c.caixaErro);
            const std::vector<std::string> erros = Erros();
            EXPECT_EQ(erros, *c.erro ? std::vector<std::string>{c.erro} : std::vector<std::string>{});
            EXPECT_EQ(Texto(p.lbValorDescontoRateio), c.aplicado);
            EXPECT_EQ(p.edtDesconto->isVisible(), c.caixaVisivel);
            if (!c.caixaVisivel) {
                EXPECT_TRUE(p.edtValor->hasFocus());
            }
            EXPECT_TRUE(Linhas(p).empty()) << "a discount takes no payment";
        });
    }
}

TEST_F(TelaPagamento, NoDiscountOnceAPaymentIsTakenAndTheAgreedOneIsAppliedOnOpening)
{
    Pagar({kArroz, kArroz}, 'D', [&](TfViewPagamento3& p) {
        Valor(p, "10");
        SendKey(p.edtValor, Qt::Key_F8);
        EXPECT_EQ(Erros(), std::vector<std::string>{"Pagamento já iniciado, desconto não permitido"});
        EXPECT_FALSE(p.edtDesconto->isVisible());
        EXPECT_EQ(Linhas(p).size(), 1u);
    });
    Pagar(
        {kArroz, kArroz}, 'D',
        [&](TfViewPagamento3& p) {
            EXPECT_EQ(Texto(p.lbValorDescontoRateio), "1,80");
            EXPECT_EQ(Texto(p.lbValorTotal), "50,00");
            EXPECT_EQ(Texto(p.edtValor), "50,00");
        },
        [&](TControllerVenda& c) { c.Venda()->Desconto_Previsto_No_Fechamento = 1.80; },
        [&](TControllerVenda& c) {
            // Giving the payment up takes the discount away again.
            EXPECT_EQ(c.Venda()->STCOD, 10);
            EXPECT_EQ(c.Venda()->VALDESCTRATEIO, 0);
        });
}

// Escape without card transactions: no authorisation, every payment gone,
// the sale back at 10 on the sale screen.
TEST_F(TelaPagamento, EscapeGivesThePaymentUp)
{
    int nvenda = 0;
    Pagar(
        {kArroz}, 'D',
        [&](TfViewPagamento3& p) {
            EXPECT_EQ(bll->LoadVenda(nvenda)->STCOD, 20) << "in payment while the screen shows";
            Valor(p, "10");
            SendKey(p.edtValor, Qt::Key_Escape);
            EXPECT_FALSE(p.isVisible());
        },
        [&](TControllerVenda& c) { nvenda = c.Venda()->NVENDA; },
        [&](TControllerVenda& c) {
            ASSERT_TRUE(c.Venda());
            EXPECT_EQ(c.Venda()->STCOD, 10);
            EXPECT_EQ(c.Venda()->Pagamentos.Count(), 0);
            auto relida = bll->LoadVenda(nvenda);
            EXPECT_EQ(relida->STCOD, 10);
            EXPECT_EQ(relida->Pagamentos.Count(), 0);
        });
    for (const auto& c : caixas->Caixas)
        EXPECT_EQ(c.texto.find("Existem transações TEF"), std::string::npos) << "no card transaction, no authorisation";
}

// Card payments per client: approved ones keep their payment and show the
// card notice; refused ones, and a card program that never answers, leave
// no payment and the value box holding what is left, selected, so that
// neither Enter nor a digit resends or edits the amount that failed.
TEST_F(TelaPagamento, CardPaymentsApprovedAndRefusedPerClient)
{
    struct TCaso {
        const char* nome;
        int cliente;
        bool aprovar;
        bool semResposta;
    };
    const TCaso casos[] = {{"SiTef approved", 1, true, false},  {"SiTef refused", 1, false, false},
                           {"SiTef no answer", 1, false, true}, {"PayGo approved", 3, true, false},
                           {"PayGo refused", 3, false, false},  {"dedicated link refuses", 2, false, false}};
    for (const TCaso& c : casos) {
        SCOPED_TRACE(c.nome);
        CartaoCliente(c.cliente);
        if (c.cliente == 1) sim->Roteiro("CRT", c.aprovar ? RoteiroSiTef::Aprovada() : RoteiroSiTef::Recusada());
        if (c.cliente == 3) sim->Roteiro("CRT", c.aprovar ? RoteiroPayGo::Aprovada() : RoteiroPayGo::Recusada());
        if (c.semResposta) sim->Parar(true);
        caixas->Caixas.clear();
        Pagar({kArroz}, 'C', [&](TfViewPagamento3& p) {
            ASSERT_EQ(Carteira(p), "CARTAO");
            EXPECT_FALSE(p.lbAlertaTEF->isVisible());
            // An amount of the cashier's, below the whole.
            p.edtValor->setText("5,50");
            SendKey(p.edtValor, Qt::Key_Return);
            EXPECT_TRUE(p.isActiveWindow()) << "back in front after the card program";
            EXPECT_EQ(Linhas(p).size(), c.aprovar ? 1u : 0u);
            EXPECT_EQ(p.lbAlertaTEF->isVisible(), c.aprovar);
            EXPECT_FALSE(p.btnConfirmar->isEnabled());
            EXPECT_EQ(Conta("SELECT COUNT(*) FROM VENTEF"), c.aprovar ? 1 : 0);
            EXPECT_EQ(Conta("SELECT COUNT(*) FROM VENTP"), c.aprovar ? 1 : 0);
            if (c.aprovar) {
                EXPECT_EQ(Conta("SELECT MAX(W1_AI_ID) FROM VENTEF"), 10);
                EXPECT_EQ(p.edtValor->text().toStdString(), "") << "a payment taken empties the box";
            } else {
                EXPECT_TRUE(p.edtValor->hasFocus());
                EXPECT_EQ(p.edtValor->text(), p.lbFaltaPagar->text());
                EXPECT_EQ(p.edtValor->selectedText(), p.edtValor->text());
            }
        });
        if (c.semResposta) {
            bool avisado = false;
            for (const auto& cx : caixas->Caixas) avisado = avisado || cx.texto == "TEF Não está ativo";
            EXPECT_TRUE(avisado) << "the cashier is told the card program did not answer";
            sim->Parar(false);
        } else if (c.cliente != 2) {
            EXPECT_EQ(sim->Livro().Quantas(TTransacaoSimulada::tsDesfeita), c.aprovar ? 1 : 0)
                << "an approved charge is undone when the payment is given up";
        }
        TTestDatabases::Exec(db.Local(), "DELETE FROM VENTEF;");
    }
}

// Escape on a sale holding a card transaction: the supervisor's
// authorisation, given up or refused to an operator, keeps everything; a
// supervisor has the charge undone.
TEST_F(TelaPagamento, EscapeWithACardTransaction)
{
    CartaoCliente(1);
    sim->Padrao("CRT", RoteiroSiTef::Aprovada());
    const std::string aviso =
        "ATENÇÃO: Existem transações TEF pendentes para esta venda.\r\nInforme a senha do supervisor para cancelar "
        "as transações";
    int nvenda = 0;
    Pagar(
        {kArroz, kArroz}, 'C',
        [&](TfViewPagamento3& p) {
            Valor(p, "20");
            ASSERT_EQ(Linhas(p).size(), 1u);
            const size_t antes = caixas->Caixas.size();

            WhenModal([](QWidget* m) {
                auto* login = qobject_cast<TfViewLogin*>(m);
                ASSERT_NE(login, nullptr) << m->windowTitle().toStdString();
                SendKey(login->edtCodSenha, Qt::Key_Escape);
            });
            SendKey(p.edtValor, Qt::Key_Escape);
            EXPECT_TRUE(p.isVisible()) << "authorisation given up";
            ASSERT_GT(caixas->Caixas.size(), antes);
            EXPECT_EQ(caixas->Caixas[antes].titulo + ": " + caixas->Caixas[antes].texto, aviso);
            EXPECT_EQ(Erros(), std::vector<std::string>{});

            Autorizar("031111");
            SendKey(p.edtValor, Qt::Key_Escape);
            EXPECT_TRUE(p.isVisible());
            EXPECT_EQ(Erros(), std::vector<std::string>{"Operações, somente para usuários supervisor"});
            EXPECT_EQ(Linhas(p).size(), 1u);
            EXPECT_EQ(sim->Livro().Quantas(TTransacaoSimulada::tsPendente), 1);

            Autorizar("029999");
            SendKey(p.edtValor, Qt::Key_Escape);
            EXPECT_FALSE(p.isVisible());
            EXPECT_EQ(Erros(), std::vector<std::string>{});
        },
        [&](TControllerVenda& c) { nvenda = c.Venda()->NVENDA; },
        [&](TControllerVenda& c) {
            EXPECT_EQ(c.Venda()->STCOD, 10);
            EXPECT_EQ(c.Venda()->Pagamentos.Count(), 0);
            EXPECT_EQ(bll->LoadVenda(nvenda)->Pagamentos.Count(), 0);
        });
    EXPECT_EQ(sim->Livro().Quantas(TTransacaoSimulada::tsDesfeita), 1) << "the card program undid the charge";
    EXPECT_EQ(sim->Livro().Falhas, std::vector<std::string>{});
}

// PayGo keeps one unconfirmed transaction: a second card payment confirms
// the first, and giving the payment up is then refused.
TEST_F(TelaPagamento, EscapeIsRefusedOncePayGoConfirmedAnEarlierCardOfTheSale)
{
    CartaoCliente(3);
    sim->Padrao("CRT", RoteiroPayGo::Aprovada());
    Pagar({kArroz, kArroz}, 'C', [&](TfViewPagamento3& p) {
        Valor(p, "20");
        Valor(p, "10");
        ASSERT_EQ(Linhas(p).size(), 2u);
        EXPECT_EQ(sim->Livro().Quantas(TTransacaoSimulada::tsConfirmada), 1);
        Autorizar("029999");
        SendKey(p.edtValor, Qt::Key_Escape);
        EXPECT_TRUE(p.isVisible());
        EXPECT_EQ(Erros(), std::vector<std::string>{"Já existe pagamentos confirmados.\rConclua a venda!"});
        EXPECT_EQ(Linhas(p).size(), 2u) << "the payments stay";
        EXPECT_EQ(Conta("SELECT COUNT(*) FROM VENTP"), 2);
        EXPECT_EQ(sim->Livro().Quantas(TTransacaoSimulada::tsDesfeita), 0);
        // Left as undone charges so that the test can close the screen.
        TTestDatabases::Exec(db.Local(), "UPDATE VENTEF SET W1_AI_ID = 70;");
    });
}

TEST_F(TelaPagamento, WithoutASaleTheScreenDoesNotOpen)
{
    EXPECT_EQ(MessageOf([&] { TControllerPagamento c(nullptr, nullptr, nullptr, bll.get(), 'D'); }),
              "Informe a venda para chamar a tela de pagamentos");
}

}  // namespace

namespace {

// ------------------------------------------------------------ the confirmation road
//
// "Confirma" on the real payment screen over the SAT simulator: issued,
// finished, archived (the real report module makes the PDF), drawer and
// receipt on the recording printer, card transactions settled with the card
// simulator, store credit debited, and the sale posted by the sale screen.

// Writes of one table refused by the database, as a full disk or a broken
// index would.
std::string Recusar(const std::string& tabela, const std::string& condicao = "1 = 1")
{
    return "CREATE EXCEPTION E_RECUSA_" + tabela + " 'gravação recusada em " + tabela +
           "';\n"
           "SET TERM ^ ;\n"
           "CREATE TRIGGER RECUSA_" +
           tabela + " FOR " + tabela +
           " BEFORE INSERT OR UPDATE AS\n"
           "BEGIN IF (" +
           condicao + ") THEN EXCEPTION E_RECUSA_" + tabela +
           "; END^\n"
           "SET TERM ; ^\n";
}

class TelaPagamentoConfirma : public TelaPagamento {
protected:
    void SetUp() override
    {
        TelaPagamento::SetUp();
        if (IsSkipped()) return;
        caixaPDV->TRANSMITIR_VENDA = true;
        impressora = gravadora;
        // The issuer and the software house the coupon names.
        emitente->EMPCGC = "61099008000141";
        emitente->EMPIE = "111111111111";
        emitente->EMPNOME = "EMPRESA DE TESTE LTDA";
        caixaPDV->CNPJ_SOFTWAREHOUSE = "16716114000172";
        caixaPDV->ASSINATURA_SAT = "SGR-SAT SISTEMA DE GESTAO E RETAGUARDA DO SAT";
        if (!MenssagensDoSistema) MenssagensDoSistema = std::make_shared<TStringList>();
        TImpressoraProxyPadrao::SetPausa([](int) {});
        impressoraProxy = std::make_shared<TImpressoraProxyPadrao>();
        const char* bin = std::getenv("KIVO_BINARY_DIR");
        DMFastReport = std::make_shared<TDMFastReport>(std::string(bin ? bin : ".") + "/app/");
        SetPausaPagamento([this](int ms) { pausas.push_back(ms); });
        ValorMaximoVenda = 100000;
    }
    void TearDown() override
    {
        SetPausaPagamento(nullptr);
        DMFastReport.reset();
        TelaPagamento::TearDown();
    }

    void Simulador(const std::string& config)
    {
        WriteFileBytes(simulador.File("satsim.ini"), "PastaEstado=.\n" + config);
    }
    // Coupons the simulator signed.
    int CuponsAssinados()
    {
        const std::string arquivo = simulador.File("satsim-estado.txt");
        if (!FileExists(arquivo)) return 0;
        const std::string estado = ReadFileBytes(arquivo);
        const size_t i = estado.find("NumeroCFe=");
        return i == std::string::npos ? 0 : std::stoi(estado.substr(i + 10));
    }
    int Local(const std::string& sql) { return TTestDatabases::Valor(db.Local(), sql).AsInteger(); }
    double Retaguarda(const std::string& sql) { return TTestDatabases::Valor(db.BackOffice(), sql).AsDouble(); }
    // Boxes of one caption shown since the last look.
    std::vector<std::string> Caixas(const std::string& titulo)
    {
        std::vector<std::string> r;
        for (size_t i = FCaixasVistas; i < caixas->Caixas.size(); ++i)
            if (caixas->Caixas[i].titulo == titulo) r.push_back(caixas->Caixas[i].texto);
        return r;
    }
    void MarcarCaixas() { FCaixasVistas = caixas->Caixas.size(); }

    // Sells the items, opens the payment screen with the key, runs the
    // script there and, once the screen has closed or been given up, the
    // check on the sale screen.
    void Vender(const std::vector<std::string>& itens, char tecla, std::function<void(TfViewPagamento3&)> roteiro,
                std::function<void(TfViewVenda3&, TControllerVenda&)> depois)
    {
        nvenda = 0;
        Pagar(
            itens, tecla, roteiro, [&](TControllerVenda& c) { nvenda = c.Venda()->NVENDA; },
            [&](TControllerVenda& c) {
                if (depois) depois(*telaVenda, c);
            });
    }

    std::vector<int> pausas;
    int nvenda = 0;
    size_t FCaixasVistas = 0;
};

}  // namespace

namespace {

// Every status the sale's row took, in order.
const char* const kHistoricoVend = R"(
CREATE TABLE VEND_HISTORICO (SEQ INTEGER NOT NULL, NVENDA INTEGER, STCOD INTEGER);
CREATE GENERATOR GEN_VEND_HISTORICO;
SET TERM ^ ;
CREATE TRIGGER VEND_HISTORICO_AIU FOR VEND AFTER INSERT OR UPDATE AS
BEGIN
  IF (INSERTING OR NEW.STCOD IS DISTINCT FROM OLD.STCOD) THEN
    INSERT INTO VEND_HISTORICO VALUES (GEN_ID(GEN_VEND_HISTORICO, 1), NEW.NVENDA, NEW.STCOD);
END^
SET TERM ; ^
)";

class TelaPagamentoRoad : public TelaPagamentoConfirma {
protected:
    void SetUp() override
    {
        TelaPagamentoConfirma::SetUp();
        if (IsSkipped()) return;
        TTestDatabases::Exec(db.Local(), kHistoricoVend);
    }
    std::string Historico()
    {
        ICommandPtr cmd = db.Local().CreateCommand();
        cmd->SetCommandText("SELECT STCOD FROM VEND_HISTORICO WHERE NVENDA = " + std::to_string(nvenda) +
                            " ORDER BY SEQ");
        std::string h;
        for (const auto& r : cmd->ExecuteReader().Rows) h += (h.empty() ? "" : " ") + r[0].AsString();
        return h;
    }
    int DaVenda(const std::string& sql) { return Local(sql + std::to_string(nvenda)); }
};

// What each failure on the road leaves: the sale's statuses, the journal,
// the cash movements, the card transactions at the card simulator, the
// store credit, the archive and the screens. Cash sales pay 51,80 with a
// 60,00 note; card sales pay it all on the card wallet.
TEST_F(TelaPagamentoRoad, TheMatrixOfTheConfirmation)
{
    enum TPagto { Dinheiro, Cartao, Credito };
    struct TCaso {
        const char* nome;
        int cliente;  // card client (0: none)
        TPagto pagto;
        std::function<void()> preparar;
        const char* historico;
        bool fechou;
        const char* mensagem;                   // part of the application error or of the "ERRO" box ("" none)
        int sucessos;                           // successes in the journal (= coupons signed)
        int movimentos;                         // cash movements of the sale
        int arquivos;                           // archive rows of the sale
        int confirmadas, desfeitas, pendentes;  // at the card simulator
        int debitos;                            // store-credit debits
        const char* display;                    // the sale screen's display afterwards ("" not looked at)
        // Run on the payment screen once the payments are taken, just
        // before "Confirma" (the rest is prepared before the sale: a
        // trigger only fires for statements prepared after it).
        std::function<void()> naTela = nullptr;
    };
    const TCaso casos[] = {
        {"cash: issued, finished, archived, posted", 0, Dinheiro, nullptr, "10 20 25 40 90", true, "", 1, 1, 2, 0, 0, 0,
         0, "TROCO 8,20"},
        {"printing at the end", 0, Dinheiro, [this] { caixaPDV->H4_IMPRIME_NO_FIM = true; }, "10 20 25 40 50 90", true,
         "", 1, 1, 2, 0, 0, 0, 0, "TROCO 8,20"},
        {"the status-25 save refused", 1, Cartao,
         [this] { TTestDatabases::Exec(db.Local(), Recusar("VEND", "NEW.STCOD = 25")); }, "10 20", false,
         "gravação recusada em VEND", 0, 0, 0, 0, 0, 1, 0, ""},
        {"a refusal of the device, journalled", 1, Cartao, [this] { Simulador("EnviarDadosVenda=06010\n"); },
         "10 20 25 20", false, "Erro de validação do conteúdo", 0, 0, 0, 0, 0, 1, 0, ""},
        {"above the maximum sale value", 1, Cartao, [] { ValorMaximoVenda = 50; }, "10 20 25 20", false,
         "Valor máximo da venda excede o máximo permitido que é de [50,00]", 0, 0, 0, 0, 0, 1, 0, ""},
        {"the send raised without a readable reply", 1, Cartao,
         [this] { Simulador("RespostaVazia=EnviarDadosVenda\n"); }, "10 20 25 20", false, "", 0, 0, 0, 0, 0, 1, 0, ""},
        {"issued, finishing not committed (SiTef)", 1, Cartao,
         [this] { TTestDatabases::Exec(db.Local(), Recusar("CAIXA_MOVIMENTO")); }, "10 20 25 20", true,
         "Erro ao finalizar venda\r\n", 1, 0, 0, 0, 0, 1, 0, "está pendente"},
        {"issued, finishing not committed (PayGo)", 3, Cartao,
         [this] { TTestDatabases::Exec(db.Local(), Recusar("CAIXA_MOVIMENTO")); }, "10 20 25 20", true,
         "Erro ao finalizar venda\r\n", 1, 0, 0, 0, 0, 1, 0, "está pendente"},
        {"archive refused", 0, Dinheiro, [this] { TTestDatabases::Exec(db.Local(), Recusar("VEND_ARQUIVOS")); },
         "10 20 25 40 90", true, "Erro ao gravar arquivo xml\r\n", 1, 1, 0, 0, 0, 0, 0, ""},
        {"drawer raised", 0, Dinheiro,
         [this] {
             caixaPDV->H4_GAVETA = true;
             gravadora->FalharEm = "AbrirGaveta";
         },
         "10 20 25 40 90", true, "Erro ao abrir a graveta", 1, 1, 2, 0, 0, 0, 0, ""},
        {"SiTef: confirmed, then its receipts", 1, Cartao, nullptr, "10 20 25 40 90", true, "", 1, 1, 2, 1, 0, 0, 0,
         ""},
        {"PayGo: receipts accepted, then confirmed", 3, Cartao, nullptr, "10 20 25 40 90", true, "", 1, 1, 2, 1, 0, 0,
         0, ""},
        {"PayGo: the printer raised, undone at once", 3, Cartao, [this] { gravadora->FalharEm = "Preparar"; },
         "10 20 25 40 90", true, "Impressora sem papel", 1, 1, 2, 0, 1, 0, 0, ""},
        {"store credit debited", 0, Credito, nullptr, "10 20 25 40 90", true, "", 1, 2, 2, 0, 0, 0, 1, ""},
        {"store credit short at the debit", 0, Credito, nullptr, "10 20 25 40 90", true, "Saldo insuficiente!", 1, 2, 2,
         0, 0, 0, 0, "",
         [this] { TTestDatabases::Exec(db.BackOffice(), "UPDATE CADCLI SET CLICREDITO = 5 WHERE CLICOD = 1;"); }},
    };
    for (const TCaso& c : casos) {
        SCOPED_TRACE(c.nome);
        if (c.cliente) CartaoCliente(c.cliente);
        if (c.cliente == 1) sim->Padrao("CRT", RoteiroSiTef::Aprovada());
        if (c.cliente == 3) sim->Padrao("CRT", RoteiroPayGo::Aprovada());
        impressora = gravadora;
        if (!impressoraProxy) impressoraProxy = std::make_shared<TImpressoraProxyPadrao>();
        if (c.preparar) c.preparar();
        const int cuponsAntes = CuponsAssinados();
        MarcarCaixas();
        Erros();
        bool fechou = false, conferido = false;
        // Looked at once the road has ended: on the payment screen when it
        // stayed open (before the test gives it up), on the sale screen
        // (after its posting) when it closed.
        auto conferir = [&](const std::vector<std::string>& erros, const std::string& display) {
            conferido = true;
            EXPECT_EQ(fechou, c.fechou);
            EXPECT_EQ(Historico(), c.historico);
            std::vector<std::string> vistas = erros;
            for (const std::string& e : Caixas("ERRO")) vistas.push_back(e);
            if (*c.mensagem) {
                bool achou = false;
                for (const std::string& v : vistas) achou = achou || v.find(c.mensagem) != std::string::npos;
                EXPECT_TRUE(achou) << ::testing::PrintToString(vistas);
            } else if (c.fechou) {
                EXPECT_EQ(vistas, std::vector<std::string>{});
            }
            EXPECT_EQ(DaVenda("SELECT COUNT(*) FROM SATLOG WHERE FUNCAO = 'EnviarDadosVenda'"
                              " AND RESPOSTA LIKE '%|06000|%' AND NVENDA = "),
                      c.sucessos);
            // The lost reply is a coupon the device signed: the journal does
            // not know it yet (the next confirmation or Escape asks).
            const bool perdida = std::string(c.nome).find("readable") != std::string::npos;
            EXPECT_EQ(CuponsAssinados() - cuponsAntes, c.sucessos + (perdida ? 1 : 0)) << "coupons signed";
            EXPECT_EQ(DaVenda("SELECT COUNT(*) FROM CAIXA_MOVIMENTO WHERE S2_DESCRICAO LIKE 'VENDA N%MERO ' || "),
                      c.movimentos);
            EXPECT_EQ(DaVenda("SELECT COUNT(*) FROM VEND_ARQUIVOS WHERE NVENDA = "), c.arquivos);
            if (c.cliente) {
                EXPECT_EQ(sim->Livro().Quantas(TTransacaoSimulada::tsConfirmada), c.confirmadas);
                EXPECT_EQ(sim->Livro().Quantas(TTransacaoSimulada::tsDesfeita), c.desfeitas);
                EXPECT_EQ(sim->Livro().Quantas(TTransacaoSimulada::tsPendente), c.pendentes);
                // No approved charge without its record.
                EXPECT_EQ(Local("SELECT COUNT(*) FROM VENTEF"), 1);
                if (c.fechou && c.desfeitas) {
                    const std::vector<std::string> atencao = Caixas("ATENÇÃO");
                    EXPECT_NE(
                        std::find(atencao.begin(), atencao.end(), "Transação não foi efetuada. Favor reter o Cupom."),
                        atencao.end());
                }
            }
            if (c.pagto == Credito) {
                EXPECT_EQ(Retaguarda("SELECT COUNT(*) FROM CLI_CREDITO_MOVIM WHERE DV_TIPO = 'D' AND DV_DESCRICAO = "
                                     "'Venda " +
                                     std::to_string(nvenda) + " cx 3'"),
                          c.debitos);
                if (c.debitos) {
                    EXPECT_NEAR(Retaguarda("SELECT CLICREDITO FROM CADCLI WHERE CLICOD = 1"), 20, 1e-9);
                }
            }
            const bool pendente = std::string(c.display).find("está pendente") != std::string::npos;
            if (pendente) {
                EXPECT_EQ(display, "Venda número " + std::to_string(nvenda) + " está pendente");
                EXPECT_EQ(DaVenda("SELECT COUNT(*) FROM VENTP WHERE NVENDA = "), 1) << "payments kept";
            } else if (*c.display) {
                EXPECT_EQ(display, c.display);
            }
            if (c.fechou && !pendente) {
                EXPECT_EQ(DaVenda("SELECT COALESCE(STATUS_ENVIADO, 0) FROM VEND WHERE NVENDA = "), 1) << "posted";
            }
        };
        std::vector<std::string> erros;
        Vender(
            {kArroz, kArroz}, c.pagto == Cartao ? 'C' : 'D',
            [&](TfViewPagamento3& p) {
                if (c.pagto == Credito) {
                    ASSERT_TRUE(Escolher(p, "CREDITO LOJA"));
                    Valor(p, "20");
                    ASSERT_TRUE(Escolher(p, "DINHEIRO"));
                    Valor(p, "31,80");
                } else if (c.pagto == Cartao) {
                    // The whole sale on the card wallet: Enter charges it
                    // and moves the focus to "Confirma".
                    Valor(p, "51,80");
                } else {
                    Valor(p, "60");
                }
                ASSERT_TRUE(p.btnConfirmar->isEnabled());
                if (c.naTela) c.naTela();
                SendKey(p.btnConfirmar, Qt::Key_Return);
                fechou = !p.isVisible();
                erros = Erros();
                if (!fechou) {
                    EXPECT_TRUE(p.btnConfirmar->isEnabled()) << "enabled again after the failure";
                    EXPECT_EQ(Linhas(p).size(), c.pagto == Credito ? 2u : 1u) << "the payments stay";
                    conferir(erros, "");
                    Simulador("");
                    if (std::string(c.nome).find("readable") != std::string::npos) {
                        // Escape asks the device, which signed: the sale is
                        // finished instead of its charge undone.
                        SendKey(p.edtValor, Qt::Key_Escape);
                        EXPECT_FALSE(p.isVisible());
                        EXPECT_EQ(Historico(), "10 20 25 20 25 40");
                        EXPECT_EQ(sim->Livro().Quantas(TTransacaoSimulada::tsConfirmada), 1);
                        EXPECT_EQ(CuponsAssinados() - cuponsAntes, 1) << "never signed twice";
                    }
                }
            },
            [&](TfViewVenda3& tela, TControllerVenda& ctl) {
                if (!fechou) return;
                EXPECT_FALSE(ctl.Venda()) << "the sale screen is free for the next sale";
                conferir(erros, tela.lblDisplayPrincipal->text().toStdString());
            });
        EXPECT_TRUE(conferido);

        // Whatever was left on the screen's way is cleared for the next case.
        Simulador("");
        ValorMaximoVenda = 100000;
        caixaPDV->H4_IMPRIME_NO_FIM = false;
        caixaPDV->H4_GAVETA = false;
        caixaPDV->H4_V9_ID = 0;
        gravadora->FalharEm.clear();
        TTestDatabases::Exec(db.Local(), "DELETE FROM VENTEF;");
        TTestDatabases::Exec(db.BackOffice(), "UPDATE CADCLI SET CLICREDITO = 40 WHERE CLICOD = 1;");
        for (const char* t : {"VEND", "CAIXA_MOVIMENTO", "VEND_ARQUIVOS"}) {
            const std::string tabela = t;
            if (Local("SELECT COUNT(*) FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = 'RECUSA_" + tabela + "'"))
                TTestDatabases::Exec(db.Local(),
                                     "DROP TRIGGER RECUSA_" + tabela + ";\nDROP EXCEPTION E_RECUSA_" + tabela + ";");
        }
        TEFProxy.reset();
        TEF.reset();
        sim.reset();
        TTEF_Helpers::SetPausa(nullptr);
    }
}

}  // namespace

namespace {

// A send whose reply was lost is never sent again: the next "Confirma"
// finishes the sale from the device's session, and so does Escape instead
// of undoing the card charge; a session the device cannot tell about keeps
// everything as it is.
TEST_F(TelaPagamentoRoad, ALostReplyIsSettledWithTheDeviceNeverSentAgain)
{
    enum TDepois { ConfirmaDeNovo, Escape, EscapeSemResposta };
    struct TCaso {
        const char* nome;
        TDepois depois;
        bool fechou;
        const char* historico;
        int confirmadas, desfeitas;
    };
    const TCaso casos[] = {
        {"Confirma again", ConfirmaDeNovo, true, "10 20 25 20 25 40 90", 1, 0},
        {"Escape", Escape, true, "10 20 25 20 25 40 90", 1, 0},
        {"Escape, the device does not tell", EscapeSemResposta, false, "10 20 25 20 25 40 90", 1, 0},
    };
    for (const TCaso& c : casos) {
        SCOPED_TRACE(c.nome);
        CartaoCliente(1);
        sim->Padrao("CRT", RoteiroSiTef::Aprovada());
        const int cuponsAntes = CuponsAssinados();
        Simulador("RespostaVazia=EnviarDadosVenda\n");
        bool fechou = false;
        std::vector<std::string> primeira, segunda;
        Vender(
            {kArroz, kArroz}, 'C',
            [&](TfViewPagamento3& p) {
                Valor(p, "51,80");
                Erros();
                SendKey(p.btnConfirmar, Qt::Key_Return);
                primeira = Erros();
                ASSERT_TRUE(p.isVisible());
                Simulador(c.depois == EscapeSemResposta ? "ConsultarNumeroSessao=11098\n" : "");
                if (c.depois == ConfirmaDeNovo) SendKey(p.btnConfirmar, Qt::Key_Return);
                else
                    SendKey(p.edtValor, Qt::Key_Escape);
                segunda = Erros();
                fechou = !p.isVisible();
                if (!fechou) {
                    EXPECT_EQ(Linhas(p).size(), 1u) << "the payment stays";
                    EXPECT_EQ(Historico(), "10 20 25 20");
                    EXPECT_EQ(sim->Livro().Quantas(TTransacaoSimulada::tsPendente), 1) << "the charge kept";
                    // Once the device answers, Escape finishes the sale.
                    Simulador("");
                    SendKey(p.edtValor, Qt::Key_Escape);
                    EXPECT_FALSE(p.isVisible());
                }
            },
            nullptr);
        ASSERT_EQ(primeira.size(), 1u);
        EXPECT_EQ(fechou, c.fechou);
        EXPECT_EQ(Historico(), c.historico);
        EXPECT_EQ(CuponsAssinados() - cuponsAntes, 1) << "signed once";
        EXPECT_EQ(DaVenda("SELECT COUNT(*) FROM SATLOG WHERE FUNCAO = 'EnviarDadosVenda' AND NVENDA = "), 1)
            << "one request: never sent again";
        EXPECT_EQ(sim->Livro().Quantas(TTransacaoSimulada::tsConfirmada), c.confirmadas);
        // The Escape the test makes to close a screen left open asks the
        // device again and finishes the sale: its charge is never undone.
        EXPECT_EQ(sim->Livro().Quantas(TTransacaoSimulada::tsDesfeita), c.desfeitas);
        EXPECT_EQ(DaVenda("SELECT COUNT(*) FROM VEND_ARQUIVOS WHERE NVENDA = "), 2);
        if (c.fechou) {
            EXPECT_EQ(segunda, std::vector<std::string>{});
        } else {
            ASSERT_EQ(segunda.size(), 1u);
            EXPECT_EQ(segunda[0].rfind("Não foi possível confirmar se a venda " + std::to_string(nvenda) +
                                           " foi emitida pelo SAT; o pagamento não foi desfeito.\r\n",
                                       0),
                      0u)
                << segunda[0];
        }
        TTestDatabases::Exec(db.Local(), "DELETE FROM VENTEF;");
        TEFProxy.reset();
        TEF.reset();
        sim.reset();
        caixaPDV->H4_V9_ID = 0;
    }
}

// A terminal without fiscal device (serial "0"): the non-fiscal receipt is
// printed and nothing is archived; a printer that raises there is logged,
// shown for a while and in the box at the end, and the sale is posted.
TEST_F(TelaPagamentoRoad, WithoutFiscalDeviceTheNonFiscalReceiptAndNoArchive)
{
    TTestDatabases::Exec(db.BackOffice(), "INSERT INTO PARAMETRO (M6_ID, M6_DESCRICAO, M6_TIPO, M6_VALOR, "
                                          "M6_EXPLICACAO, M6_M5_ID) VALUES (210, 'Separacao', 1, 'N', 'x', 1);");
    for (bool falha : {false, true}) {
        SCOPED_TRACE(falha ? "printer raised" : "printed");
        sat = std::make_shared<TSatNulo>();
        caixaPDV->H4_IMPRIME_NO_FIM = true;
        gravadora->Chamadas.clear();
        gravadora->FalharEm = falha ? "Preparar" : "";
        pausas.clear();
        MarcarCaixas();
        std::string serie;
        Vender(
            {kArroz}, 'D',
            [&](TfViewPagamento3& p) {
                Valor(p, "30");
                SendKey(p.btnConfirmar, Qt::Key_Return);
                EXPECT_FALSE(p.isVisible());
            },
            [&](TfViewVenda3&, TControllerVenda&) { serie = status_sat ? status_sat->NSERIE : "?"; });
        EXPECT_EQ(serie, "0");
        EXPECT_EQ(Historico(), "10 20 25 40 50 90");
        EXPECT_EQ(DaVenda("SELECT COUNT(*) FROM VEND_ARQUIVOS WHERE NVENDA = "), 0);
        const std::string impresso = gravadora->Texto();
        if (!falha) {
            EXPECT_NE(impresso.find("Preparar"), std::string::npos);
            EXPECT_EQ(Caixas("ERRO"), std::vector<std::string>{});
            EXPECT_EQ(pausas, std::vector<int>{});
        } else {
            const std::vector<std::string> erro = Caixas("ERRO");
            ASSERT_EQ(erro.size(), 1u);
            EXPECT_EQ(erro[0], "A venda " + std::to_string(nvenda) +
                                   " foi emitida, mas houve falhas ao concluí-la:\r\n\r\n"
                                   "Erro ao imprimir, tente reimprimir o ultimo cupom depois\r\nImpressora sem papel");
            EXPECT_EQ(pausas, std::vector<int>{3000});
        }
    }
    gravadora->FalharEm.clear();
}

// What is left to receive keeps "Confirma" from doing anything.
TEST_F(TelaPagamentoRoad, OneCentLeftDoesNothing)
{
    Vender(
        {kArroz}, 'D',
        [&](TfViewPagamento3& p) {
            Valor(p, "25,89");
            EXPECT_EQ(Texto(p.lbFaltaPagar), "0,01");
            EXPECT_FALSE(p.btnConfirmar->isEnabled());
            SendKey(p.btnConfirmar, Qt::Key_Return);
            p.btnConfirmar->click();
            EXPECT_TRUE(p.isVisible());
        },
        nullptr);
    // Given up by the test's Escape afterwards.
    EXPECT_EQ(Historico(), "10 20 10");
    EXPECT_EQ(CuponsAssinados(), 0);
}

}  // namespace
