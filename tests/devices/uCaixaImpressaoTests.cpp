// The cash business objects print their receipts through the real printer
// proxy on a recording printer: the opening, a supply and the closing leave
// their slips, and a printer that fails after the commit raises while the
// session or the movement stands.

#include "shell/uDMPesquisas.h"

#include "sale/uDMTBs.h"
#include "sale/uModelCadEmp.h"

#include "devices/printing/uImpressoraProxy.h"

#include "tests/sale/uCaixaTestFixture.h"
#include "tests/support/core/uImpressoraGravadora.h"
#include "tests/support/ui/uQtTestSupport.h"

#include <algorithm>
#include <memory>
#include <string>

namespace {

class CaixaImpressaoTest : public TCaixaTestBase {
protected:
    void SetUp() override
    {
        TCaixaTestBase::SetUp();
        QtApp();
        // The wallet names come from the back office's wallet table.
        TTestDatabases::Exec(db.BackOffice(),
                             "INSERT INTO CADCAR (CARCOD, CARTIPO, CARDEBCRE, D6_S9_CMP) VALUES (1, 'DINHEIRO', 'C', "
                             "'01');"
                             "INSERT INTO CADCAR (CARCOD, CARTIPO, CARDEBCRE, D6_S9_CMP) VALUES (2, 'CARTAO', 'C', "
                             "'03');");
        pesquisas = std::make_unique<TDMPesquisas>(&db.BackOffice());
        pesquisas->DataModuleCreate();
        DMPesquisas = pesquisas.get();
        tabelas = std::make_unique<TDMTBs>(&db.BackOffice());
        DMTBs = tabelas.get();
        emitente = std::make_shared<TCadEmp>();
        emitente->NOMEABREVIADO = "MERCADO BOM PRECO";
        usuarioLogado->USUNAME = "Ana Souza";
        ::impressora = gravadora;
        impressoraProxy = std::make_shared<TImpressoraProxyPadrao>();
        gravadora->Chamadas.clear();
    }
    void TearDown() override
    {
        DMTBs = nullptr;
        DMPesquisas = nullptr;
        TCaixaTestBase::TearDown();
    }

    bool Impresso(const std::string& linha) const
    {
        const auto& c = gravadora->Chamadas;
        return std::find(c.begin(), c.end(), linha) != c.end();
    }

    std::shared_ptr<TImpressoraGravadora> gravadora = std::make_shared<TImpressoraGravadora>();
    std::unique_ptr<TDMPesquisas> pesquisas;
    std::unique_ptr<TDMTBs> tabelas;
};

TEST_F(CaixaImpressaoTest, OpeningSupplyAndClosingLeaveTheirSlips)
{
    Abrir(150);
    EXPECT_TRUE(Impresso("               ABERTURA DO CAIXA                |Nb"));
    EXPECT_TRUE(Impresso("     Fundo de Troco 150,00                |N"));
    EXPECT_TRUE(Impresso("     Operador: ANA SOUZA                  |N"));
    const std::string sessao = FormatFloat("000", configuracao->CaixaControle()->S1_ID);
    EXPECT_TRUE(Impresso("     Controle de Sequencia: " + sessao + "           |N"));

    gravadora->Chamadas.clear();
    Movimento()->Suprimento(35, kCartao, ana, "REFORCO", "pedido do gerente");
    EXPECT_TRUE(Impresso("              SUPRIMENTO DE CAIXA               |Nb"));
    EXPECT_TRUE(Impresso("                     35,00|Nb"));
    EXPECT_TRUE(Impresso("                    CARTAO|Nb"));
    EXPECT_TRUE(Impresso("pedido do gerente|C"));
    EXPECT_EQ(gravadora->Chamadas.back(), "Liberar");

    gravadora->Chamadas.clear();
    TModelList<TCaixaFechamento> linhas = Caixa()->GetPreFechamento(configuracao->CaixaControle());
    for (TCaixaFechamento* l : linhas) l->S4_VALOR_DIGITADO = l->S4_VALOR_SALDO;
    Caixa()->FecharCaixa(ana, linhas, 0);
    EXPECT_TRUE(Impresso("              FECHAMENTO DO CAIXA               |Nb"));
    EXPECT_TRUE(Impresso("DINHEIRO      150,00     0,00   150,00   150,00|N"));
    EXPECT_TRUE(Impresso("CARTAO         35,00     0,00    35,00    35,00|N"));
    EXPECT_TRUE(Impresso("TOTAL         185,00     0,00   185,00   185,00|N"));
    EXPECT_FALSE(Impresso("   TEM DIFERENÇA NOS VALORES|N"));
    EXPECT_EQ(gravadora->Chamadas.back(), "Liberar");
}

TEST_F(CaixaImpressaoTest, APrinterFailingAfterTheCommitRaisesWhileSessionAndMovementStand)
{
    gravadora->FalharEm = "Corta";
    EXPECT_EQ(MessageOf([&] { Caixa()->AbrirCaixa(ana, 50); }), "Impressora sem papel");
    EXPECT_TRUE(configuracao->CaixaAberto);
    EXPECT_EQ(Contar(db.Local(), "CAIXA_CONTROLE where S1_SITUACAO = 'A'"), 1);
    EXPECT_EQ(gravadora->Chamadas.back(), "Liberar");

    // The slips of a supply, a withdrawal and a closing say what is recorded.
    EXPECT_EQ(MessageOf([&] { Movimento()->Suprimento(12, kDinheiro, ana, "", ""); }),
              "O suprimento foi registrado, mas o comprovante não foi impresso:\r\nImpressora sem papel");
    EXPECT_EQ(Contar(db.Local(), "CAIXA_MOVIMENTO where S2_TIPO_OPERACAO = 'SUPRIMENTO' and S2_VALOR = 12"), 1);

    EXPECT_EQ(MessageOf([&] { Movimento()->Retirada(10, kDinheiro, ana, "", ""); }),
              "A retirada foi registrada, mas o comprovante não foi impresso:\r\nImpressora sem papel");
    EXPECT_EQ(Contar(db.Local(), "CAIXA_MOVIMENTO where S2_TIPO_OPERACAO = 'RETIRADA' and S2_VALOR = 10"), 1);

    TModelList<TCaixaFechamento> linhas = Caixa()->GetPreFechamento(configuracao->CaixaControle());
    EXPECT_EQ(MessageOf([&] { Caixa()->FecharCaixa(ana, linhas, 0); }),
              "O fechamento do caixa foi registrado, mas o comprovante não foi impresso:\r\nImpressora sem papel");
    EXPECT_FALSE(configuracao->CaixaAberto);
    EXPECT_EQ(Contar(db.Local(), "CAIXA_CONTROLE where S1_SITUACAO = 'F'"), 1);
}

}  // namespace
