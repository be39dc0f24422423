// A note the authority took while the terminal saw no answer, followed from
// the send to the closing of the cash session, on embedded databases with
// the real issuer, the tax-authority simulator, the fiscal proxy, the sale
// screen (offscreen) and its pending-sales list: the consultation records
// the note, the sale stays pending (the closing refused, the list offering
// it) until the recovery finishes it exactly once, and nothing of it is
// done twice.

#include "platform/db/uSqlConnection.h"
#include "platform/uFiles.h"

#include "shell/uDMPesquisas.h"

#include "sale/uBLLCaixaControle.h"
#include "sale/uModelCaixaFechamento.h"
#include "sale/uModelUsuario.h"

#include "sat/uBLLSatLog.h"

#include "nfce/uBLLNFCe.h"
#include "nfce/uSatNFCe.h"

#include "devices/printing/uImpressoraProxy.h"
#include "devices/tef/uTEFClientSiTefDiscado.h"
#include "devices/tef/uTEFProxy.h"
#include "devices/tef/uTEF_Helpers.h"

#include "screens/sale/uControllerPendente.h"
#include "screens/sale/uControllerVenda.h"
#include "screens/sale/uITelasVenda.h"
#include "screens/sale/uIViewPendente.h"

#include "tools/tefsim/uSimuladorTEF.h"

#include "tests/nfce/uNFCeSefaz.h"
#include "tests/nfce_screens/uNFCeTelasFixture.h"
#include "tests/support/core/uImpressoraGravadora.h"
#include "tests/support/nfews/uSefazDeTeste.h"
#include "tests/support/uTestSupport.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

// Qt last: its "emit" macro would meet the fiscal documents' headers.
#include "screens/sale/uViewVenda3.h"

#include "tests/support/ui/uQtTestSupport.h"

#include <QLineEdit>
#include <QTimer>

namespace {

const char* const kTransmitida = "Está venda já foi transmitida para o equipamento SAT";

// The boxes of the sale screen: the device's status warning acknowledged,
// the receipt of a finished sale not printed, the rest as scripted.
class TDialogosVenda : public TDialogosRoteiro {
public:
    TModalResult MessageBox(const std::string& text, const std::string& caption, TMsgDlgType type,
                            TMsgDlgButtons buttons, TMsgDlgBtn defaultButton) override
    {
        if (text.find("Está ciente da menssage acima?") != std::string::npos) {
            caixas.push_back(caption + "|" + text);
            return mrYes;
        }
        if (text.rfind(kTransmitida, 0) == 0) {
            caixas.push_back(caption + "|" + text);
            return mrNo;
        }
        return TDialogosRoteiro::MessageBox(text, caption, type, buttons, defaultButton);
    }
};

// The pending-sales list as its controller sees it: the rows it was given
// and, when shown, the sale asked for taken up.
class TViewPendenteRoteiro : public IViewPendente {
public:
    TViewPendenteRoteiro(IControllerPendente& c, int escolhida, std::vector<int>& listadas, std::string& erro)
        : FController(c), FEscolhida(escolhida), FListadas(listadas), FErro(erro)
    {
    }
    void SetListaPendentes(const OleVariant& dados) override
    {
        for (const auto& linha : dados.Rows) FListadas.push_back(linha[0].AsInteger());
    }
    int getNVendaSelecionado() override { return FEscolhida; }
    void RemoverNVendaDaLista(int) override {}
    bool EscolherArquivoXML(std::string&) override { return false; }
    void MostrarModal() override
    {
        // The screen's error handler would show what the selection raised.
        try {
            FController.Recuperar();
        } catch (const std::exception& e) {
            FErro = e.what();
        }
    }
    void Fechar() override {}

private:
    IControllerPendente& FController;
    int FEscolhida;
    std::vector<int>& FListadas;
    std::string& FErro;
};

// The screens the sale screen opens: only its pending-sales list is real
// (scripted to take up one sale with the supervisor's authorisation; a
// sale whose card charge waits is taken up by the list itself); the others
// are not reached here.
class TTelasVendaRecuperacao : public ITelasVenda {
public:
    void CancelarItem(TVenda*) override {}
    void DescontoNoItem(TVenda*, TBLLVenda*) override {}
    bool IdentificarConsumidor(std::string&, std::string&) override { return false; }
    void EnderecoEntrega(TVenda*) override {}
    void ConsultaPreco() override {}
    int Pesquisar(TBuscaRapida&) override { return 0; }
    std::unique_ptr<TUsuario> Supervisor() override { return nullptr; }
    bool InputQuery(const std::string&, const std::string&, std::string&) override { return false; }
    void Pagamento(TVenda*, TSatProxy*, TBLLVendaArquivo*, TBLLVenda*, char) override { ++pagamentos; }
    void VendasPendentes(IControllerVenda& controller) override
    {
        ++listas;
        TControllerPendente pendentes(
            controller, local, retaguarda,
            [this](IControllerPendente& c) -> std::unique_ptr<IViewPendente> {
                return std::make_unique<TViewPendenteRoteiro>(c, escolhida, listadas, erroDaLista);
            },
            login);
    }
    void VendasEfetuadas() override {}
    void CancelamentoVenda(int, bool, TSatProxy*) override {}
    bool ImportarVendaRapida(std::unique_ptr<TVenda>&, int, TBLLVenda*) override { return false; }
    void ImportarPedido(std::unique_ptr<TVenda>&) override {}
    void ImportarPedidos(std::unique_ptr<TVenda>&, TBLLVenda*) override {}

    TDBConnection* local = nullptr;
    TDBConnection* retaguarda = nullptr;
    TCriadorViewLogin login;
    int escolhida = 0;
    int listas = 0;
    int pagamentos = 0;
    std::vector<int> listadas;
    std::string erroDaLista;
};

// The real sale screen, telling when its first activation (the review of
// the pending sales) has run.
class TTelaVendaVigiada : public TfViewVenda3 {
public:
    using TfViewVenda3::TfViewVenda3;
    void SetEventos(TEventosViewVenda eventos) override
    {
        auto ativar = eventos.Activate;
        eventos.Activate = [this, ativar] {
            struct TFim {
                bool& r;
                ~TFim() { r = true; }
            } fim{revisada};
            if (ativar) ativar();
        };
        TfViewVenda3::SetEventos(std::move(eventos));
    }
    bool revisada = false;
};

class NFCeRecuperacao : public TNFCeTelas {
protected:
    void SetUp() override
    {
        QtApp();
        TNFCeTelas::SetUp();
        dialogos = std::make_shared<TDialogosVenda>();
        SetOperatorDialogs(dialogos);
        // A production terminal that posts its sales: a homologation note
        // never reaches the back office.
        caixaPDV->TRANSMITIR_VENDA = true;
        // The credit wallet the finishing of an issued sale looks up.
        TTestDatabases::Exec(db.BackOffice(), "INSERT INTO PARAMETRO (M6_ID, M6_DESCRICAO, M6_TIPO, M6_VALOR, "
                                              "M6_EXPLICACAO, M6_M5_ID) VALUES (307, 'Carteira credito', 1, '9', "
                                              "'x', 1);");
        // A session opened as the cash screens open it, so that it can close.
        TBLLCaixaControle(Local(), BackOffice(), DMConexao->GetZIRADoduDestinoConnection())
            .AbrirCaixa(*usuarioLogado, 0);
        // The receipt printer the card receipts and the closing print on,
        // the wallets named from the back office's searches.
        pesquisas = std::make_unique<TDMPesquisas>(BackOffice());
        pesquisas->DataModuleCreate();
        DMPesquisas = pesquisas.get();
        impressora = imp;
        TImpressoraProxyPadrao::SetPausa([](int) {});
        impressoraProxy = std::make_shared<TImpressoraProxyPadrao>();
        // The SiTef card program (the simulator) approving every charge.
        const std::string req = pastaTEF.Path() + "req", resp = pastaTEF.Path() + "resp";
        ForceDirectories(req);
        ForceDirectories(resp);
        caixaPDV->H4_V9_ID = 1;
        caixaPDV->H4_TEF_PASTA_REQ = req;
        caixaPDV->H4_TEF_PASTA_RESP = resp;
        cartoes = std::make_unique<TSimuladorTEF>(req, resp);
        cartoes->Padrao("CRT", RoteiroSiTef::Aprovada());
        TTEF_Helpers::SetPausa([this](int ms) { cartoes->Avancar(ms); });
        IniciarCartoes();
        telas.local = Local();
        telas.retaguarda = BackOffice();
        telas.login = Login(kSupervisor);
    }
    void TearDown() override
    {
        CancelModalScripts();
        TEFProxy.reset();
        TEF.reset();
        TTEF_Helpers::SetPausa(nullptr);
        cartoes.reset();
        impressoraProxy.reset();
        impressora.reset();
        TImpressoraProxyPadrao::SetPausa({});
        DMPesquisas = nullptr;
        pesquisas.reset();
        TNFCeTelas::TearDown();
    }

    // The card client and its proxy as a start of the program makes them
    // (the proxy settles what an earlier run left at the card program).
    void IniciarCartoes()
    {
        TEFProxy.reset();
        TEF.reset();
        TEF = std::make_shared<TTEFClientSiTefDiscado>(Local(), BackOffice());
        TEFProxy = std::make_shared<TTEFProxy>(Local(), BackOffice());
    }
    int Transacoes(TTransacaoSimulada::TEstado estado) { return cartoes->Livro().Quantas(estado); }

    // A sale of 51,80 paid 20,00 in cash and the rest by card, whose send
    // got no answer while the authority took the note, nor did the issuer's
    // own consultation: as the payment screen leaves it, at 35 with its
    // payments, the card charge approved and not confirmed, and no movement
    // (its finishing is rolled back with the send).
    int PendenteAutorizadaSemResposta()
    {
        Terminal(1, 1, caixaPDV->H4_NFCE_NNF);
        std::unique_ptr<TVenda> v = bll->NovaVenda(1);
        std::unique_ptr<TProduto> p = bll->BLLProduto().LoadProduto(1);
        bll->AdicionaItem(p, 2, 0, v.get(), 25.90, "");
        bll->Save(v.get());
        bll->MudarStatus(v.get(), 20);
        bll->AdicionaPagamento(v.get(), 1, 20);
        TPagamento* cartao = bll->AdicionaPagamento(v.get(), 2, 31.80);
        bll->Save(v.get());
        TEFProxy->AdicionaPagamento(v.get(), cartao);
        v->STCOD = 25;
        bll->Save(v.get());
        std::unique_ptr<TSatProxy> proxy = Proxy();
        DefinirTimeOut(Emissor(), 1000);
        sefaz->Sim().DefinirFalha(TFalhaSefaz::SegurarResposta, 2500);
        std::string xml;
        EXPECT_NE(Falha([&] { Emitir(*proxy, *v, xml); }), "");
        sefaz->Sim().DefinirFalha(TFalhaSefaz::Nenhuma);
        DefinirTimeOut(Emissor(), timeOutMs);
        return v->NVENDA;
    }

    // Opens the sale screen; once it is up and has run its own review of
    // the pending sales, the script runs, then Escape closes it. The
    // opening's error, "" when it opened.
    std::string TelaDeVenda(const std::function<void(TControllerVenda&)>& roteiro = nullptr)
    {
        return Falha([&] {
            TTelaVendaVigiada* tela = nullptr;
            TControllerVenda* controller = nullptr;
            // The review may spin the event loop (its wait window) while it
            // runs: the script waits for its end instead of running inside it.
            std::function<void()> quandoRevisada = [&] {
                if (!tela->revisada) {
                    QTimer::singleShot(10, tela, quandoRevisada);
                    return;
                }
                if (roteiro) roteiro(*controller);
                ProcessEvents();
                naTela = controller->Venda() ? controller->Venda()->NVENDA : 0;
                SendKey(tela->edtComando, Qt::Key_Escape);
            };
            auto criar = [&](IControllerVenda& c) {
                controller = static_cast<TControllerVenda*>(&c);
                auto v = std::make_unique<TTelaVendaVigiada>(c);
                tela = v.get();
                WhenModal([&](QWidget*) { quandoRevisada(); });
                return v;
            };
            TControllerVenda c(telas, criar, Local(), BackOffice());
        });
    }

    // What the closing of the session says ("" when it closed).
    std::string Fechamento()
    {
        return Falha([&] {
            TBLLCaixaControle caixa(Local(), BackOffice(), DMConexao->GetZIRADoduDestinoConnection());
            TModelList<TCaixaFechamento> linhas = caixa.GetPreFechamento(configuracao->CaixaControle());
            caixa.FecharCaixa(*usuarioLogado, linhas, 0);
        });
    }
    // Whether the pending-sales list's query lists the sale.
    bool NaLista(int nvenda)
    {
        ICommandPtr cmd = Local()->CreateCommand();
        cmd->SetCommandText(TControllerPendente::SqlPendentes());
        for (const auto& linha : cmd->ExecuteReader().Rows)
            if (linha[0].AsInteger() == nvenda) return true;
        return false;
    }
    std::string Estado(int nvenda)
    {
        return Linhas("SELECT STCOD, SITREG, C2_NFCE_TRANSMITIDO, COALESCE(STATUS_ENVIADO, 0) FROM VEND WHERE "
                      "NVENDA = " +
                      IntToStr(nvenda));
    }
    int Movimentos(int nvenda)
    {
        return Conta("SELECT COUNT(*) FROM CAIXA_MOVIMENTO WHERE S2_DESCRICAO = 'VENDA NÚMERO " + IntToStr(nvenda) +
                     "'");
    }
    int Sucessos(int nvenda)
    {
        return Conta("SELECT COUNT(*) FROM SATLOG WHERE FUNCAO = 'EnviarDadosVenda' AND NVENDA = " + IntToStr(nvenda) +
                     " AND RESPOSTA LIKE '%|06000|%'");
    }
    int Arquivos(int nvenda) { return Conta("SELECT COUNT(*) FROM VEND_ARQUIVOS WHERE NVENDA = " + IntToStr(nvenda)); }
    // How many times the sale reached the destination database.
    std::string NoDestino(int nvenda)
    {
        return Linhas("SELECT COUNT(*) FROM VEND WHERE NVENDA = " + IntToStr(nvenda), TTestDatabases::dbDestination);
    }
    std::vector<std::string> Caixas(const std::string& inicio, size_t desde)
    {
        std::vector<std::string> r;
        for (size_t i = desde; i < dialogos->caixas.size(); ++i)
            if (dialogos->caixas[i].rfind(inicio, 0) == 0) r.push_back(dialogos->caixas[i]);
        return r;
    }

    TTelasVendaRecuperacao telas;
    int naTela = -1;
    std::shared_ptr<TImpressoraGravadora> imp = std::make_shared<TImpressoraGravadora>();
    TTempFolder pastaTEF;
    std::unique_ptr<TSimuladorTEF> cartoes;
    std::unique_ptr<TDMPesquisas> pesquisas;
};

TEST_F(NFCeRecuperacao, ANoteFoundAuthorisedKeepsTheClosingRefusedUntilTheRecoveryFinishesItOnce)
{
    REQUIRE_OFFICIAL_DATA();
    const int n = PendenteAutorizadaSemResposta();
    const std::string chave = bll->LoadVenda(n)->CHAVE_ACESSO;
    ASSERT_EQ(chave.size(), 44u);
    ASSERT_TRUE(sefaz->Sim().Autorizada(chave));
    ASSERT_EQ(Estado(n), "35;P;N;0;|");
    ASSERT_EQ(Movimentos(n), 0);
    ASSERT_EQ(Transacoes(TTransacaoSimulada::tsPendente), 1);
    // The program starts again while the outcome is unknown: the charge is
    // left waiting, neither undone nor confirmed.
    IniciarCartoes();
    EXPECT_EQ(Transacoes(TTransacaoSimulada::tsPendente), 1);
    EXPECT_EQ(Linhas("SELECT W1_AI_ID FROM VENTEF"), "10;|");
    // At 35 the outcome is unknown: the recovery passes over it, and the
    // closing waits for the consultation.
    EXPECT_FALSE(NaLista(n));
    EXPECT_EQ(Fechamento(), "A venda " + IntToStr(n) +
                                " aguarda a consulta da NFC-e. Não é possível realizar o fechamento deste caixa");

    EXPECT_EQ(Bll().Consultar(chave), 100);

    // Issued, not finished: pending like a held issued sale.
    EXPECT_EQ(Estado(n), "40;P;S;0;|");
    EXPECT_EQ(Sucessos(n), 1);
    EXPECT_EQ(Movimentos(n), 0);
    EXPECT_TRUE(NaLista(n));
    EXPECT_EQ(Fechamento(), "Existem vendas pendentes. Não é possível realizar o fechamento deste caixa");
    EXPECT_TRUE(configuracao->CaixaAberto);
    bll->EnviarVendasPendentes();
    EXPECT_EQ(NoDestino(n), "0;|") << "posting passes over a pending sale";

    // The sale screen opens, posts what is due (not this pending sale),
    // reviews the pending sales and the list hands this one to the
    // recovery, which finishes it from the journalled reply: its movements,
    // the card charge confirmed and its receipt printed, the posting.
    const int requisicoes = sefaz->Sim().Requisicoes();
    size_t desde = dialogos->caixas.size();
    telas.escolhida = n;
    EXPECT_EQ(TelaDeVenda(), "");
    EXPECT_EQ(telas.listas, 1) << "the screen's review opened the list";
    EXPECT_EQ(telas.listadas, std::vector<int>{n});
    EXPECT_EQ(telas.erroDaLista, "");
    EXPECT_EQ(naTela, 0) << "the finished sale left the screen";
    EXPECT_EQ(telas.pagamentos, 0);
    EXPECT_EQ(Caixas("ATENÇÃO|" + std::string(kTransmitida), desde).size(), 1u);
    EXPECT_EQ(Caixas("ERRO|", desde), std::vector<std::string>{});
    EXPECT_EQ(sefaz->Sim().Requisicoes(), requisicoes) << "nothing sent or consulted again";

    EXPECT_EQ(Estado(n), "90;V;S;1;|") << "finished and posted";
    EXPECT_EQ(Movimentos(n), 2) << "one movement per payment";
    EXPECT_EQ(NoDestino(n), "1;|");
    EXPECT_EQ(Sucessos(n), 1);
    EXPECT_EQ(Transacoes(TTransacaoSimulada::tsConfirmada), 1);
    EXPECT_EQ(Transacoes(TTransacaoSimulada::tsPendente), 0);
    EXPECT_EQ(Transacoes(TTransacaoSimulada::tsDesfeita), 0);
    EXPECT_EQ(Linhas("SELECT W1_AI_ID, W1_IMPRESSO FROM VENTEF"), "30;S;|") << "confirmed, its receipt printed";
    std::unique_ptr<TVenda> finalizada = bll->LoadVenda(n);
    EXPECT_EQ(finalizada->CHAVE_ACESSO, chave);
    ASSERT_EQ(finalizada->Pagamentos.Count(), 2);
    double pago = 0;
    for (const TPagamento* pag : finalizada->Pagamentos) pago += pag->VALOR - pag->TROCO;
    EXPECT_NEAR(pago, 51.80, 0.001);
    const int arquivos = Arquivos(n);
    EXPECT_EQ(arquivos, 2) << "the authorised note and its PDF";
    EXPECT_FALSE(NaLista(n));

    // Nothing is done twice: the screen's review no longer lists it, the
    // recovery handed the sale again leaves it as it is, and so does a new
    // consultation.
    telas.listadas.clear();
    desde = dialogos->caixas.size();
    EXPECT_EQ(TelaDeVenda([&](TControllerVenda& c) { c.RecuperarVenda(bll->LoadVenda(n)); }), "");
    EXPECT_EQ(telas.listas, 1) << "no review list: nothing pending";
    EXPECT_EQ(naTela, 0);
    EXPECT_EQ(Caixas("ATENÇÃO|" + std::string(kTransmitida), desde), std::vector<std::string>{});
    EXPECT_EQ(Caixas("ERRO|", desde), std::vector<std::string>{});
    EXPECT_EQ(Bll().Consultar(chave), 100);
    EXPECT_EQ(Estado(n), "90;V;S;1;|");
    EXPECT_EQ(Movimentos(n), 2);
    EXPECT_EQ(Sucessos(n), 1);
    EXPECT_EQ(Transacoes(TTransacaoSimulada::tsConfirmada), 1);
    EXPECT_EQ(cartoes->Livro().Falhas, std::vector<std::string>{});
    EXPECT_EQ(Arquivos(n), arquivos);
    EXPECT_EQ(NoDestino(n), "1;|");

    // The session now closes.
    EXPECT_EQ(Fechamento(), "");
    EXPECT_FALSE(configuracao->CaixaAberto);
}

}  // namespace
