// A new operator's walk on a fresh demo installation, by keyboard only: a
// sale paid, confirmed and printed, then F2 reprinting it with the
// supervisor's password; a second sale whose finishing the database
// refuses after the device signed it is held, and once the database takes
// writes again F12 and F2 take it up: the question "Está venda já foi
// transmitida..." shows in the program's message window (screenshot) and
// Yes finishes it and prints its receipt.

#include "platform/uSysUtils.h"
#include "platform/ui/uDBGrid.h"

#include "persistence/uDMConexao.h"

#include "shell/uVariaveisGlobais.h"
#include "shell/ui/uDialogosOperador.h"
#include "shell/ui/uViewMensagemForm.h"

#include "sale/uModelCaixaPDV.h"

#include "screens/sale/uViewPagamento3.h"
#include "screens/sale/uViewPendente.h"
#include "screens/sale/uViewVenda3.h"
#include "screens/uMenu.h"
#include "screens/uViewLogin.h"

#include "tests/screens/uProgramaDemoFixture.h"
#include "tests/screens/uVendaDemoRoteiro.h"
#include "tests/support/core/uImpressoraGravadora.h"
#include "tests/support/core/uTestDatabases.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cstdlib>
#include <gtest/gtest.h>

namespace {

class RecuperarVendaDemo : public TProgramaDemoTest {};

// The recovery's question goes to the program's message window; every other
// box to the test's script.
class TDialogosComPergunta : public IOperatorDialogs {
public:
    explicit TDialogosComPergunta(std::shared_ptr<TCaixasRoteiro> pCaixas) : FCaixas(std::move(pCaixas)) {}
    TModalResult MessageBox(const std::string& text, const std::string& caption, TMsgDlgType type,
                            TMsgDlgButtons buttons, TMsgDlgBtn defaultButton) override
    {
        if (text.rfind("Está venda já foi transmitida", 0) == 0) {
            FCaixas->Caixas.push_back({text, caption, type, buttons});
            return FReal.MessageBox(text, caption, type, buttons, defaultButton);
        }
        return FCaixas->MessageBox(text, caption, type, buttons, defaultButton);
    }
    bool AskOption(const std::string& text, const std::string& caption, int& option) override
    {
        return FCaixas->AskOption(text, caption, option);
    }
    bool AskText(const std::string& text, const std::string& caption, const std::string& label,
                 std::string& answer) override
    {
        return FCaixas->AskText(text, caption, label, answer);
    }

private:
    std::shared_ptr<TCaixasRoteiro> FCaixas;
    TDialogosOperador FReal;
};

void DigitarNaRecuperacao(QLineEdit* box, const char* texto, int tecla = Qt::Key_Return)
{
    TypeText(box, QString::fromUtf8(texto));
    if (tecla) SendKey(box, tecla);
}

// The password prompt answered with code and password, then the script on
// the window that follows it.
void Senha(const char* codSenha, std::function<void(QWidget*)> depois)
{
    WhenModal([codSenha, depois](QWidget* modal) {
        auto* login = qobject_cast<TfViewLogin*>(modal);
        if (!login) {
            ADD_FAILURE() << "expected the password prompt, got " << modal->windowTitle().toStdString();
            return;
        }
        if (depois) WhenModal(depois);
        TypeText(login->edtCodSenha, codSenha);
        SendKey(login->edtCodSenha, Qt::Key_Return);
    });
}

// The script on the program's message window once it shows (the list and
// the prompt before it are passed over).
void QuandoMensagem(std::function<void(QWidget*, TfViewMensagemForm*)> script)
{
    WhenModal([script](QWidget* modal) {
        auto* form = qobject_cast<TfViewMensagemForm*>(modal);
        if (!form) form = modal->findChild<TfViewMensagemForm*>();
        if (!form) {
            QuandoMensagem(script);
            return;
        }
        script(modal, form);
    });
}

// "D", a 50 note and Enter on "Confirma".
void PagarEmDinheiro(TfViewVenda3* tela)
{
    WhenModal([](QWidget* m) {
        auto* p = qobject_cast<TfViewPagamento3*>(m);
        ASSERT_NE(p, nullptr) << m->windowTitle().toStdString();
        ProcessEvents();
        DigitarNaRecuperacao(p->edtValor, "50");
        ProcessEvents(50);
        SendKey(p->btnConfirmar, Qt::Key_Return);
    });
    SendKey(tela->edtComando, Qt::Key_D, Qt::NoModifier, "D");
    ProcessEvents(50);
}

size_t Conta(const std::string& texto, const std::string& parte)
{
    size_t n = 0;
    for (size_t i = texto.find(parte); i != std::string::npos; i = texto.find(parte, i + 1)) ++n;
    return n;
}

TEST_F(RecuperarVendaDemo, ASalePrintedAndReprintedThenAHeldSaleTakenUpFromTheJournal)
{
    auto gravadora = std::make_shared<TImpressoraGravadora>();
    std::string impressoAposF2, displayRetida, pergunta, imagem, estado, impressoFinal;
    bool pediuSenha = false;
    Rodar([&](TfMenu* menu) {
        AbrirCaixaDemo();
        impressora = gravadora;
        caixaPDV->H4_IMPRIME_NO_FIM = true;
        SetOperatorDialogs(std::make_shared<TDialogosComPergunta>(caixas));
        QuandoTela([&](QWidget* modal) {
            auto* tela = qobject_cast<TfViewVenda3*>(modal);
            ASSERT_NE(tela, nullptr) << modal->windowTitle().toStdString();
            tela->setWindowState(Qt::WindowNoState);
            tela->resize(1280, 720);
            ProcessEvents();

            // A sale paid, confirmed and printed; F2 prints it again after
            // the supervisor's password.
            DigitarNaRecuperacao(tela->edtComando, "7891000100103");
            PagarEmDinheiro(tela);
            WhenModal([&](QWidget* m) {
                auto* login = qobject_cast<TfViewLogin*>(m);
                ASSERT_NE(login, nullptr) << m->windowTitle().toStdString();
                pediuSenha = true;
                TypeText(login->edtCodSenha, "029999");
                SendKey(login->edtCodSenha, Qt::Key_Return);
            });
            SendKey(tela->edtComando, Qt::Key_F2);
            ProcessEvents(50);
            impressoAposF2 = gravadora->Texto();

            // The next sale: the device signs it, the database refuses its
            // cash movement, and the sale is held.
            Sql("LOCAL.FDB", "CREATE EXCEPTION E_DISCO_CHEIO 'disco cheio'");
            Sql("LOCAL.FDB", "CREATE TRIGGER DISCO_CHEIO FOR CAIXA_MOVIMENTO BEFORE INSERT AS "
                             "BEGIN EXCEPTION E_DISCO_CHEIO; END");
            DigitarNaRecuperacao(tela->edtComando, "7891000300305");
            PagarEmDinheiro(tela);
            displayRetida = tela->lblDisplayPrincipal->text().toStdString();
            Sql("LOCAL.FDB", "DROP TRIGGER DISCO_CHEIO");
            Sql("LOCAL.FDB", "DROP EXCEPTION E_DISCO_CHEIO");

            // F12, the supervisor, F2: the question in the message window.
            WhenModal([&](QWidget* m) {
                auto* lista = qobject_cast<TfViewPendente*>(m);
                ASSERT_NE(lista, nullptr) << m->windowTitle().toStdString();
                ProcessEvents(20);
                Senha("029999", nullptr);
                QuandoMensagem([&](QWidget* caixa, TfViewMensagemForm* form) {
                    ProcessEvents(20);
                    pergunta = caixas->Caixas.empty() ? "" : caixas->Caixas.back().texto;
                    imagem = SaveScreenshot(caixa, "recuperar-venda-demo");
                    SendKey(form->btnSim2, Qt::Key_Return);
                });
                SendKey(lista->DBGrid1, Qt::Key_F2);
            });
            SendKey(tela->edtComando, Qt::Key_F12);
            ProcessEvents(50);
            estado = TTestDatabases::Linhas(*DMConexao->GetLocalSatConnection(),
                                            "select STCOD, SITREG from VEND order by NVENDA");
            impressoFinal = gravadora->Texto();
            SendKey(tela->edtComando, Qt::Key_Escape);
        });
        SendKey(menu, Qt::Key_F4);
        SendKey(menu, Qt::Key_Escape);
    });
    EXPECT_TRUE(pediuSenha) << "a printed sale is reprinted for a supervisor only";
    EXPECT_EQ(Conta(impressoAposF2, "EXTRATO No."), 2u) << impressoAposF2;
    EXPECT_NE(displayRetida.find("está pendente"), std::string::npos) << displayRetida;
    EXPECT_EQ(pergunta.rfind("Está venda já foi transmitida para o equipamento SAT", 0), 0u) << pergunta;
    EXPECT_FALSE(imagem.empty());
    EXPECT_EQ(Conta(impressoFinal, "EXTRATO No."), 3u) << "the recovered sale's receipt";
    // Every sale ended issued or further, none left pending ("STCOD;SITREG;|" rows).
    for (const std::string& linha : SplitString(estado, '|')) {
        if (linha.empty()) continue;
        const std::vector<std::string> campos = SplitString(linha, ';');
        ASSERT_GE(campos.size(), 2u) << estado;
        EXPECT_GE(StrToIntDef(campos[0], 0), 40) << estado;
        EXPECT_NE(campos[1], "P") << estado;
    }
    std::vector<std::string> erros;
    for (const auto& c : caixas->Caixas)
        if (c.titulo == "..:ERRO:.." || c.titulo == "ERRO") erros.push_back(c.texto);
    // Only the held sale's finishing failed.
    ASSERT_EQ(erros.size(), 1u) << ::testing::PrintToString(erros);
    EXPECT_EQ(erros[0].rfind("Erro ao finalizar venda\r\n", 0), 0u) << erros[0];
}

}  // namespace
