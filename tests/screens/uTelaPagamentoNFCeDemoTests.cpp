// A new operator's sale on a demo installation turned NFC-e terminal, its
// fiscal driver the scripted NFC-e issuer: F4, two items, "D", a 50 note,
// "Confirma"; the tax authority cannot be reached (12002) and the program's
// own message window asks whether to issue in contingency, answered "1 -
// Sim" by keyboard. The copy is issued in contingency with the payment, the
// terminal goes back to normal emission and the sale screen shows the
// change.

#include "persistence/uDMConexao.h"

#include "shell/uVariaveisGlobais.h"
#include "shell/ui/uDialogosOperador.h"

#include "sale/uModelCaixaPDV.h"
#include "sale/uTipoSat.h"
#include "sale/uVendaCopiaContingencia.h"

#include "sat/uIContingenciaNFCe.h"

#include "nfce/uBLLNFCe.h"

#include "screens/sale/uViewPagamento3.h"
#include "screens/sale/uViewVenda3.h"
#include "screens/uMenu.h"

#include "tests/screens/uProgramaDemoFixture.h"
#include "tests/screens/uVendaDemoRoteiro.h"
#include "tests/support/core/uTestDatabases.h"
#include "tests/support/sat/uSatNFCeRoteirizado.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

// The contingency question goes to the program's message window, which the
// test looks at and answers by keyboard; every other box as scripted.
class TCaixasComJanela : public TCaixasRoteiro {
public:
    TModalResult MessageBox(const std::string& text, const std::string& caption, TMsgDlgType type,
                            TMsgDlgButtons buttons, TMsgDlgBtn defaultButton) override
    {
        if (text.find("Deseja emitir este cupom em contingência?") == std::string::npos)
            return TCaixasRoteiro::MessageBox(text, caption, type, buttons, defaultButton);
        Caixas.push_back({text, caption, type, buttons});
        WhenModal([this](QWidget* janela) {
            ProcessEvents(50);
            Titulo = janela->windowTitle().toStdString();
            if (QWidget* f = janela->focusWidget()) Foco = f->objectName().toStdString();
            Imagem = SaveScreenshot(janela, "pergunta-contingencia-nfce-demo");
            SendKey(janela, Qt::Key_1, Qt::NoModifier, "1");
        });
        return TDialogosOperador().MessageBox(text, caption, type, buttons, defaultButton);
    }
    std::string Titulo, Foco, Imagem;
};

class TelaPagamentoNFCeDemo : public TProgramaDemoTest {
protected:
    void SetUp() override
    {
        caixas = janela;
        TProgramaDemoTest::SetUp();
    }
    void TearDown() override
    {
        SetContingenciaNFCe(nullptr);
        TBLLNFCe::LiberarInstancia();
        MarcarSatNFCe(nullptr);
        TProgramaDemoTest::TearDown();
    }
    std::shared_ptr<TCaixasComJanela> janela = std::make_shared<TCaixasComJanela>();
};

void DigitarNoPagamentoNFCe(QLineEdit* box, const char* texto, int tecla = Qt::Key_Return)
{
    TypeText(box, QString::fromUtf8(texto));
    if (tecla) SendKey(box, tecla);
}

TEST_F(TelaPagamentoNFCeDemo, A12002FailureThenYesIssuesTheCopyInContingency)
{
    std::vector<TSatNFCeRoteirizado::TEnvio> envios;
    size_t emContingencia = 0;
    int tpEmisDepois = 0;
    std::string display;
    bool fechou = false;
    int nvenda = 0;
    Rodar([&](TfMenu* menu) {
        AbrirCaixaDemo();
        // The terminal's fiscal driver becomes the scripted NFC-e issuer,
        // with the NFC-e business object as the contingency switch.
        TDBConnection* local = DMConexao->GetLocalSatConnection();
        TDBConnection* retaguarda = DMConexao->GetZIRADoduConnection();
        auto emissor = std::make_shared<TSatNFCeRoteirizado>(local, retaguarda);
        emissor->Roteiro = {TSatNFCeRoteirizado::TDesfecho::Sefaz12002};
        sat = emissor;
        MarcarSatNFCe(emissor);
        caixaPDV->SetH4_NFCE_TPEMIS(1);
        SetContingenciaNFCe(&TBLLNFCe::GetInstance(retaguarda, local));
        QuandoTela([&](QWidget* modal) {
            auto* tela = qobject_cast<TfViewVenda3*>(modal);
            ASSERT_NE(tela, nullptr) << modal->windowTitle().toStdString();
            ProcessEvents();
            DigitarNoPagamentoNFCe(tela->edtComando, "7891000100103");  // 24,90
            DigitarNoPagamentoNFCe(tela->edtComando, "7891000300305");  // 17,98
            WhenModal([&](QWidget* m) {
                auto* p = qobject_cast<TfViewPagamento3*>(m);
                ASSERT_NE(p, nullptr) << m->windowTitle().toStdString();
                ProcessEvents();
                DigitarNoPagamentoNFCe(p->edtValor, "50");
                ProcessEvents(50);
                ASSERT_TRUE(p->btnConfirmar->hasFocus()) << "nothing left: the focus on Confirma";
                SendKey(p->btnConfirmar, Qt::Key_Return);
                fechou = !p->isVisible();
            });
            SendKey(tela->edtComando, Qt::Key_D, Qt::NoModifier, "D");
            ProcessEvents(50);
            display = tela->lblDisplayPrincipal->text().toStdString();
            SendKey(tela->edtComando, Qt::Key_Escape);
        });
        SendKey(menu, Qt::Key_F4);
        envios = emissor->Envios;
        emContingencia = emissor->EmContingencia.size();
        tpEmisDepois = caixaPDV->H4_NFCE_TPEMIS();
        // Gone before the program's connections.
        SetContingenciaNFCe(nullptr);
        TBLLNFCe::LiberarInstancia();
        MarcarSatNFCe(nullptr);
        sat.reset();
        emissor.reset();
        SendKey(menu, Qt::Key_Escape);
    });
    ASSERT_EQ(envios.size(), 2u);
    nvenda = envios[0].NVenda;
    EXPECT_EQ(janela->Titulo, "ATENÇÃO");
    EXPECT_EQ(janela->Foco, "btnNao2") << "No by default";
    EXPECT_FALSE(janela->Imagem.empty());
    EXPECT_TRUE(fechou) << "the copy issued closes the payment screen";
    EXPECT_EQ(display, "TROCO 7,12");
    EXPECT_EQ(envios[0].Desfecho, TSatNFCeRoteirizado::TDesfecho::Sefaz12002);
    EXPECT_EQ(envios[1].TpEmis, 9) << "the copy in contingency";
    EXPECT_NE(envios[1].NVenda, nvenda);
    EXPECT_EQ(emContingencia, 1u);
    EXPECT_EQ(tpEmisDepois, 1) << "back to normal emission";
    for (const auto& c : caixas->Caixas)
        if (c.titulo == "..:ERRO:.." || c.titulo == "ERRO") ADD_FAILURE() << c.titulo << ": " << c.texto;
}

}  // namespace
