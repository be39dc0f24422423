#pragma once
// A terminal ready to sell on fresh embedded databases: terminal 3, operator
// ANA (number 7, salesperson 3 with a 10 % limit), the code-table caches
// loaded from a back office holding products, wallets, customers and tax
// codes, and (unless a test says otherwise) an open cash session of today.

#include "platform/uDateUtils.h"
#include "platform/uDialogs.h"

#include "persistence/uDBCommand.h"

#include "shell/uParametro.h"
#include "shell/uVariaveisGlobais.h"

#include "sale/uBLLProduto.h"
#include "sale/uBLLVenda.h"
#include "sale/uDMTBs.h"
#include "sale/uModelCadEmp.h"
#include "sale/uModelCaixaControle.h"
#include "sale/uModelCaixaPDV.h"
#include "sale/uModelConfiguracao.h"
#include "sale/uModelProduto.h"
#include "sale/uModelUsuario.h"

#include "tests/sale/uBLLVendaTestTerminal.h"
#include "tests/support/core/uGlobaisFixture.h"
#include "tests/support/core/uTestDatabases.h"
#include "tests/support/uTestSupport.h"

#include <gtest/gtest.h>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

// Answers the typed questions of a payment from a script (message boxes
// take their default button).
class TPerguntasRoteiro : public IOperatorDialogs {
public:
    struct TResposta {
        bool ok;
        int opcao;
        std::string texto;
    };
    std::vector<TResposta> Respostas;
    std::vector<std::string> Perguntas;

    TModalResult MessageBox(const std::string&, const std::string&, TMsgDlgType, TMsgDlgButtons,
                            TMsgDlgBtn defaultButton) override
    {
        return defaultButton == mbNo ? mrNo : defaultButton == mbYes ? mrYes : mrOk;
    }
    bool AskOption(const std::string& texto, const std::string& titulo, int& opcao) override
    {
        TResposta r = Proxima(titulo + "|" + texto);
        opcao = r.opcao;
        return r.ok;
    }
    bool AskText(const std::string& texto, const std::string& titulo, const std::string& rotulo,
                 std::string& resposta) override
    {
        TResposta r = Proxima(titulo + "|" + rotulo + "|" + texto);
        resposta = r.texto;
        return r.ok;
    }

private:
    TResposta Proxima(const std::string& pergunta)
    {
        Perguntas.push_back(pergunta);
        if (Respostas.empty()) return {false, -1, ""};
        TResposta r = Respostas.front();
        Respostas.erase(Respostas.begin());
        return r;
    }
};

class TVendaTestBase : public ::testing::Test {
protected:
    static constexpr int kCaixa = 3;

    TTestDatabases db;
    TGlobaisFixture globais;
    std::unique_ptr<TDMTBs> tbs;
    std::shared_ptr<TPerguntasRoteiro> perguntas = std::make_shared<TPerguntasRoteiro>();
    std::unique_ptr<TBLLVenda> bll;

    void SetUp() override
    {
        tbs = SemearRetaguardaDeVenda(db);
        PrepararTerminalDeVenda();
        SetOperatorDialogs(perguntas);
        bll = std::make_unique<TBLLVenda>(&db.Local(), &db.BackOffice());
    }
    void TearDown() override
    {
        bll.reset();
        SetOperatorDialogs(nullptr);
        DMTBs = nullptr;
        tbs.reset();
    }

    // An open session of the given opening date, as the configuration loads it.
    void AbrirSessao(TDateTime abertura, int id = 1) { AbrirSessaoCaixaTeste(id, kCaixa, abertura); }

    std::unique_ptr<TProduto> Produto(int procod) { return bll->BLLProduto().LoadProduto(procod); }

    TVendaItem* Adiciona(TVenda& v, int procod, double qtd, double preco = -1)
    {
        auto p = Produto(procod);
        if (preco < 0) preco = p->ProTab1;
        bll->AdicionaItem(p, qtd, 0, &v, preco, "");
        return v.UltimoItem;
    }

    // A saved sale of the salesperson with one unit of product 1 per price.
    std::unique_ptr<TVenda> Venda(std::initializer_list<double> precos, int vendedor = 3)
    {
        std::unique_ptr<TVenda> v = bll->NovaVenda(0);
        v->VENDEDOR = vendedor;
        for (double preco : precos) Adiciona(*v, 1, 1, preco);
        bll->Save(v.get());
        return v;
    }

    static Variant Valor(TDBConnection& conn, const std::string& sql) { return TTestDatabases::Valor(conn, sql); }
    int Conta(TDBConnection& conn, const std::string& sql) { return Valor(conn, sql).AsInteger(); }
};
