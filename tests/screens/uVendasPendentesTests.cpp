// The pending-sales list driven by keys on the real screens: the list of
// the sales still to be finished (an issued NFC-e never finished among
// them), taking one up with the supervisor's password, deleting one with a
// reason and its slip, the XML import, the sale with card transactions that
// opens at once, the send whose reply was lost, and the sale screen's F12
// and its review when it opens, with its recovery finishing what the list
// hands over; and an NFC-e sale's contingency copy, never deleted.

#include "platform/uFiles.h"
#include "platform/ui/uDBGrid.h"

#include "shell/uVariaveisGlobais.h"
#include "shell/ui/uBuscaRapidaForm.h"

#include "screens/sale/uControllerPagamento.h"
#include "screens/sale/uControllerPendente.h"
#include "screens/sale/uViewPendente.h"
#include "screens/uViewLogin.h"

#include "tests/screens/uRecuperarVendaRoteiro.h"
#include "tests/screens/uVendasListasFixture.h"
#include "tests/screens/uVendasListasRoteiro.h"
#include "tests/support/core/uSatMudo.h"

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <gtest/gtest.h>

namespace {

class VendasPendentes : public TVendasListasTest {
protected:
    // Opens the list for the recording sale screen and runs the script on it
    // (the script closes it). False when the list never showed.
    bool Abrir(std::function<void(TfViewPendente*)> roteiro)
    {
        bool aberta = false;
        WhenModal([&](QWidget* modal) {
            auto* v = qobject_cast<TfViewPendente*>(modal);
            ASSERT_NE(v, nullptr) << modal->windowTitle().toStdString();
            aberta = true;
            ShowAndActivate(v);
            roteiro(v);
        });
        TControllerPendente controller(venda, &db.Local(), &db.BackOffice());
        CancelModalScripts();
        return aberta;
    }
    // The rows as shown, "cell|cell|...;" per row.
    static std::string Lista(TfViewPendente* v)
    {
        std::string s;
        for (int r = 0; r < v->DBGrid1->model()->rowCount(); ++r) {
            for (int c = 0; c < v->DBGrid1->model()->columnCount(); ++c)
                s += v->DBGrid1->Texto(r, c).toStdString() + "|";
            s += ";";
        }
        return s;
    }
    static std::string Status(TfViewPendente* v) { return v->StatusBar1->text().toStdString(); }
    static void Linha(TfViewPendente* v, int nvenda) { v->cdsPendentes().Locate("NVENDA", Variant(nvenda)); }
    // The reason search, answered with that reason's code (0: given up);
    // run after the supervisor's prompt.
    static std::function<void(QWidget*)> Motivo(int codigo)
    {
        return [codigo](QWidget* m) {
            auto* busca = qobject_cast<TfBuscaRapidaForm*>(m);
            ASSERT_NE(busca, nullptr) << m->windowTitle().toStdString();
            if (codigo == 0) {
                SendKey(nullptr, Qt::Key_Escape);
                return;
            }
            TypeText(nullptr, QString::number(codigo));
            SendKey(nullptr, Qt::Key_Return);
            SendKey(nullptr, Qt::Key_Return);
        };
    }
    int Conta(TDBConnection& conn, const std::string& sql) { return TTestDatabases::Valor(conn, sql).AsInteger(); }
    int Journal(int nvenda)
    {
        return Conta(db.Local(), "select count(*) from SATLOG where NVENDA = " + std::to_string(nvenda));
    }

    TControllerVendaGravado venda;
};

TEST_F(VendasPendentes, ListsTheSalesStillToFinishAndTakesOneUpWithTheSupervisor)
{
    auto digitando = VendaNoStatus({1}, 10, "P", "VOLTA AS 15H");
    auto pagando = Venda({1, 8, 8});
    bll->CancelarItem(3, pagando.get());
    TTestDatabases::Exec(db.Local(),
                         "UPDATE VEND SET STCOD = 20 WHERE NVENDA = " + std::to_string(pagando->NVENDA) + ";");
    // An NFC-e found authorised after its send was lost: only the recovery
    // finishes it.
    auto emitidaSemFim = VendaNoStatus({8}, 40, "P");
    auto terminada = VendaNoStatus({8}, 50, "V");
    auto cancelada = VendaNoStatus({8}, 60, "*");

    for (int tecla : {Qt::Key_F2, Qt::Key_Return}) {
        std::string titulo, lista, status, aviso, botoes;
        venda.Recuperadas.clear();
        ASSERT_TRUE(Abrir([&](TfViewPendente* v) {
            titulo = v->windowTitle().toStdString();
            lista = Lista(v);
            status = Status(v);
            aviso = v->lblAviso->text().toStdString();
            for (QPushButton* b : {v->btnRecuperar, v->btnExcluir, v->btnFechar, v->btnImportarXML})
                botoes += b->text().toStdString() + "|";
            if (tecla == Qt::Key_F2) SaveScreenshot(v, "vendas-pendentes");
            SendKey(v->DBGrid1, Qt::Key_Down);
            SendKey(v->DBGrid1, Qt::Key_Down);
            Autorizar("029999");
            SendKey(v->DBGrid1, tecla);
        }));
        EXPECT_EQ(titulo, "Vendas Pendentes");
        EXPECT_EQ(lista, std::to_string(digitando->NVENDA) + "|10|CONSUMIDOR FINAL|VOLTA AS 15H|25,90|1|;" +
                             std::to_string(pagando->NVENDA) + "|20|CONSUMIDOR FINAL||28,40|2|;" +
                             std::to_string(emitidaSemFim->NVENDA) + "|40|CONSUMIDOR FINAL||2,50|1|;");
        EXPECT_EQ(status, "3 Vendas pendentes");
        EXPECT_EQ(aviso, "* Não é possível fechar o caixa com vendas pendentes");
        EXPECT_EQ(botoes, "(F2) Recuperar|(Del) Excluir|(ESC) Fechar|(F3) Importar XML|");
        EXPECT_EQ(venda.Recuperadas, std::vector<std::string>{std::to_string(emitidaSemFim->NVENDA) + ":40"});
        EXPECT_EQ(Erros(), std::vector<std::string>{});
    }
    (void)terminada;
    (void)cancelada;
}

TEST_F(VendasPendentes, OnlyASupervisorTakesUpOrDeletesAndTheListStaysAsItWas)
{
    auto v1 = VendaNoStatus({1}, 10);
    std::vector<std::string> abertaDepois;
    ASSERT_TRUE(Abrir([&](TfViewPendente* v) {
        // The operator is refused, by F2, Enter and Delete alike.
        for (int tecla : {Qt::Key_F2, Qt::Key_Return, Qt::Key_Delete}) {
            Autorizar("031111");
            SendKey(v->DBGrid1, tecla);
        }
        // Giving the prompt up is a silent abort.
        WhenModal([](QWidget* m) {
            auto* login = qobject_cast<TfViewLogin*>(m);
            ASSERT_NE(login, nullptr);
            SendKey(login->edtCodSenha, Qt::Key_Escape);
        });
        SendKey(v->DBGrid1, Qt::Key_F2);
        abertaDepois.push_back(Status(v) + (v->isVisible() ? " aberta" : " fechada"));
        SendKey(v->DBGrid1, Qt::Key_Escape);
    }));
    EXPECT_EQ(Erros(), std::vector<std::string>(3, "Operação, somente para usuários supervisor"));
    EXPECT_EQ(abertaDepois, std::vector<std::string>{"1 Vendas pendentes aberta"});
    EXPECT_TRUE(venda.Recuperadas.empty());
    EXPECT_EQ(Linhas(db.Local(), "select STCOD from VEND where NVENDA = " + std::to_string(v1->NVENDA)), "10;|");
    EXPECT_EQ(Impresso(), "");
}

TEST_F(VendasPendentes, AnEmptyListCountsNoneAndItsKeysDoNothing)
{
    VendaNoStatus({1}, 50, "V");
    std::string status;
    ASSERT_TRUE(Abrir([&](TfViewPendente* v) {
        status = Status(v);
        // No prompt opens: nothing is selected.
        for (int tecla : {Qt::Key_F2, Qt::Key_Return, Qt::Key_Delete}) SendKey(v->DBGrid1, tecla);
        EXPECT_TRUE(v->isVisible());
        SendKey(v->DBGrid1, Qt::Key_Escape);
    }));
    EXPECT_EQ(status, "0 Vendas pendentes");
    EXPECT_TRUE(venda.Recuperadas.empty());
    EXPECT_EQ(Erros(), std::vector<std::string>{});
}

TEST_F(VendasPendentes, ASaleWithCardTransactionsIsTakenUpAtOnceWithoutTheList)
{
    VendaNoStatus({1}, 10);
    auto comCartao = VendaNoStatus({8}, 20);
    const std::string n = std::to_string(comCartao->NVENDA);
    TTestDatabases::Exec(db.Local(), "INSERT INTO VENTP (VENTP_ID, NVENDA, SEQ, NCAIXA, VALOR, CARCOD) VALUES (71, " +
                                         n +
                                         ", 1, 3, 2.5, 2);"
                                         "INSERT INTO VENTEF (W1_ID, W1_VENTP_ID) VALUES (1, 71);");
    bool listaAbriu = false;
    WhenModal(
        [&](QWidget* m) {
            listaAbriu = true;
            m->close();
        },
        300);
    {
        TControllerPendente controller(venda, &db.Local(), &db.BackOffice());
    }
    CancelModalScripts();
    EXPECT_FALSE(listaAbriu) << "neither the list nor a prompt opens";
    EXPECT_EQ(venda.Recuperadas, std::vector<std::string>{n + ":20"});

    // An issued NFC-e never finished with its card transactions goes the same way.
    TTestDatabases::Exec(db.Local(), "UPDATE VEND SET STCOD = 40 WHERE NVENDA = " + n + ";");
    venda.Recuperadas.clear();
    {
        TControllerPendente controller(venda, &db.Local(), &db.BackOffice());
    }
    EXPECT_EQ(venda.Recuperadas, std::vector<std::string>{n + ":40"});
}

TEST_F(VendasPendentes, DeleteAsksAReasonMovesTheSaleAwayAndPrintsTheSlip)
{
    auto fica = VendaNoStatus({1}, 10);
    auto sai = VendaNoStatus({8, 8}, 10, "P", "NAO QUIS");
    const std::string n = std::to_string(sai->NVENDA);
    std::string depoisDoCancelado, depois;
    ASSERT_TRUE(Abrir([&](TfViewPendente* v) {
        Linha(v, sai->NVENDA);
        // The reason search given up: nothing changes.
        Autorizar("029999", Motivo(0));
        SendKey(v->DBGrid1, Qt::Key_Delete);
        depoisDoCancelado = Status(v);
        EXPECT_EQ(Impresso(), "") << "nothing printed";

        Autorizar("029999", Motivo(2));
        SendKey(v->DBGrid1, Qt::Key_Delete);
        depois = Lista(v) + " " + Status(v);
        SendKey(v->DBGrid1, Qt::Key_Escape);
    }));
    EXPECT_EQ(depoisDoCancelado, "2 Vendas pendentes");
    EXPECT_EQ(depois, std::to_string(fica->NVENDA) + "|10|CONSUMIDOR FINAL||25,90|1|; 1 Vendas pendentes");
    EXPECT_EQ(Erros(), std::vector<std::string>{});
    EXPECT_EQ(Linhas(db.Local(), "select count(*) from VEND where NVENDA = " + n), "0;|");
    EXPECT_EQ(Linhas(db.Local(), "select C2_V2_ID, C2_V2_MOTIVO, C2_ABORT_USUOPID from VEND_ABORT where NVENDA = " + n),
              "2;FALTA DE DINHEIRO;ANA;|");
    EXPECT_EQ(Linhas(db.Local(), "select count(*) from VENPR_ABORT where NVENDA = " + n), "2;|");
    const std::string slip = Impresso();
    EXPECT_NE(slip.find("VENDA " + n + " EXCLUÍDA"), std::string::npos) << slip;
    EXPECT_NE(slip.find("Assinatura do responsável"), std::string::npos) << slip;
}

TEST_F(VendasPendentes, DeletingASaleInPaymentIsRefusedAndTheRowStays)
{
    for (int stcod : {20, 25}) {
        auto v1 = VendaNoStatus({1}, stcod);
        std::string depois;
        ASSERT_TRUE(Abrir([&](TfViewPendente* v) {
            Linha(v, v1->NVENDA);
            Autorizar("029999", Motivo(1));
            SendKey(v->DBGrid1, Qt::Key_Delete);
            depois = Status(v);
            SendKey(v->DBGrid1, Qt::Key_Escape);
        }));
        EXPECT_EQ(Erros(),
                  std::vector<std::string>{
                      "Não é possível abortar esta venda, situação é diferente de 10 - \"Em digitação\""})
            << stcod;
        EXPECT_EQ(Linhas(db.Local(), "select STCOD from VEND where NVENDA = " + std::to_string(v1->NVENDA)),
                  std::to_string(stcod) + ";|");
        EXPECT_EQ(Linhas(db.Local(), "select count(*) from VEND_ABORT"), "0;|");
        EXPECT_EQ(Impresso(), "");
        TTestDatabases::Exec(db.Local(), "UPDATE VEND SET STCOD = 50, SITREG = 'V';");
        (void)depois;
    }
}

TEST_F(VendasPendentes, ASendWhoseReplyWasLostIsSettledWithTheDeviceBeforeADeletion)
{
    // Signed by the device: now journalled, so the deletion refuses it as
    // issued.
    auto assinada = Venda({1});
    EnviarSemResposta(*bll, *assinada);
    // Never reached the device: deleted as usual.
    auto perdida = Venda({8});
    EnviarSemResposta(*bll, *perdida, false);
    ASSERT_TRUE(Abrir([&](TfViewPendente* v) {
        for (const TVenda* alvo : {assinada.get(), perdida.get()}) {
            Linha(v, alvo->NVENDA);
            Autorizar("029999", Motivo(1));
            SendKey(v->DBGrid1, Qt::Key_Delete);
        }
        SendKey(v->DBGrid1, Qt::Key_Escape);
    }));
    EXPECT_EQ(Erros(),
              std::vector<std::string>{"Venda já enviada para o sat fiscal, não pode ser excluída, tente restaura-la"});
    EXPECT_TRUE(JornalTemEmissao(*assinada));
    EXPECT_EQ(Linhas(db.Local(), "select STCOD from VEND where NVENDA = " + std::to_string(assinada->NVENDA)), "10;|");
    EXPECT_EQ(Linhas(db.Local(), "select count(*) from VEND where NVENDA = " + std::to_string(perdida->NVENDA)), "0;|");

    // A device that cannot tell refuses the deletion.
    auto outra = Venda({8});
    EnviarSemResposta(*bll, *outra);
    sat = std::make_shared<TSatMudo>();
    ASSERT_TRUE(Abrir([&](TfViewPendente* v) {
        Linha(v, outra->NVENDA);
        Autorizar("029999", Motivo(1));
        SendKey(v->DBGrid1, Qt::Key_Delete);
        SendKey(v->DBGrid1, Qt::Key_Escape);
    }));
    const std::vector<std::string> erros = Erros();
    ASSERT_EQ(erros.size(), 1u);
    EXPECT_EQ(erros[0].rfind("Não foi possível confirmar com o equipamento SAT se a venda " +
                                 std::to_string(outra->NVENDA) + " foi emitida, ela não pode ser excluída.",
                             0),
              0u)
        << erros[0];
    EXPECT_EQ(Linhas(db.Local(), "select STCOD from VEND where NVENDA = " + std::to_string(outra->NVENDA)), "10;|");
}

TEST_F(VendasPendentes, TheXMLImportAsksTheSupervisorFirstAndJournalsOnlyAMatchingFile)
{
    // The device's CF-e of a sale of one product 8.
    auto origem = Venda({8});
    const std::string cfe = EnviarSemResposta(*bll, *origem);
    ASSERT_FALSE(cfe.empty());
    TTestDatabases::Exec(
        db.Local(), "UPDATE VEND SET STCOD = 50, SITREG = 'V' WHERE NVENDA = " + std::to_string(origem->NVENDA) + ";");
    TTempFolder pasta;
    const std::string arquivo = pasta.File("cfe.xml");
    WriteFileBytes(arquivo, cfe);

    auto diferente = VendaNoStatus({1}, 10);
    auto igual = VendaNoStatus({8}, 10);
    // The file dialog: the file typed and opened, its filter looked at.
    std::string filtro;
    auto escolher = [&](std::function<void(QWidget*)> depois) {
        WhenModal([&, depois](QWidget* m) {
            auto* dlg = qobject_cast<QFileDialog*>(m);
            ASSERT_NE(dlg, nullptr) << m->windowTitle().toStdString();
            filtro = dlg->nameFilters().join(QChar(';')).toStdString();
            if (depois) WhenModal(depois);
            dlg->selectFile(QString::fromStdString(arquivo));
            static_cast<QDialog*>(dlg)->accept();
        });
    };
    std::vector<std::string> status;
    int promptsDoIgual = 0;
    int journalDepoisDaRecusa = -1;
    ASSERT_TRUE(Abrir([&](TfViewPendente* v) {
        // No file chosen: nothing.
        WhenModal([](QWidget* m) { static_cast<QDialog*>(m)->reject(); });
        v->btnImportarXML->click();

        // The operator is refused before anything is journalled.
        Linha(v, igual->NVENDA);
        escolher([](QWidget* m) {
            auto* login = qobject_cast<TfViewLogin*>(m);
            ASSERT_NE(login, nullptr);
            TypeText(login->edtCodSenha, "031111");
            SendKey(login->edtCodSenha, Qt::Key_Return);
        });
        v->btnImportarXML->click();
        journalDepoisDaRecusa = Journal(igual->NVENDA);

        // Items that differ: refused with the product code, nothing journalled.
        Linha(v, diferente->NVENDA);
        escolher([](QWidget* m) {
            auto* login = qobject_cast<TfViewLogin*>(m);
            ASSERT_NE(login, nullptr);
            TypeText(login->edtCodSenha, "029999");
            SendKey(login->edtCodSenha, Qt::Key_Return);
        });
        v->btnImportarXML->click();
        status.push_back(Status(v));

        // The matching sale: journalled as issued and taken up, with one
        // authorisation only.
        Linha(v, igual->NVENDA);
        escolher([&](QWidget* m) {
            auto* login = qobject_cast<TfViewLogin*>(m);
            ASSERT_NE(login, nullptr);
            ++promptsDoIgual;
            TypeText(login->edtCodSenha, "029999");
            SendKey(login->edtCodSenha, Qt::Key_Return);
        });
        // A second prompt would be counted and given up.
        QTimer::singleShot(3000, v, [&] {
            if (auto* outro = qobject_cast<TfViewLogin*>(QApplication::activeModalWidget())) {
                ++promptsDoIgual;
                outro->reject();
            }
        });
        v->btnImportarXML->click();
        status.push_back(v->isVisible() ? "aberta" : "fechada");
    }));
    EXPECT_EQ(filtro, "Arquivo XML (*.xml)");
    const std::vector<std::string> erros = Erros();
    ASSERT_EQ(erros.size(), 2u) << testing::PrintToString(erros);
    EXPECT_EQ(erros[0], "Operação, somente para usuários supervisor");
    EXPECT_EQ(erros[1], "Produto código \"CHI\" não localizado na venda");
    EXPECT_EQ(status, (std::vector<std::string>{"2 Vendas pendentes", "fechada"}));
    EXPECT_EQ(journalDepoisDaRecusa, 0) << "the refused authorisation journals nothing";
    EXPECT_EQ(Journal(diferente->NVENDA), 0);
    EXPECT_EQ(promptsDoIgual, 1);
    EXPECT_TRUE(JornalTemEmissao(*igual));
    EXPECT_EQ(venda.Recuperadas, std::vector<std::string>{std::to_string(igual->NVENDA) + ":10"});
}

// The sale screen opens the real list: its own review when it first shows,
// and F12. Each list runs the next script of the queue.
class TTelasComPendentes : public TTelasRoteiro {
public:
    explicit TTelasComPendentes(TTestDatabases& db) : FDb(db) {}
    void VendasPendentes(IControllerVenda& pController) override
    {
        Chamadas.push_back("VendasPendentes");
        if (!Roteiros.empty()) {
            auto roteiro = Roteiros.front();
            Roteiros.erase(Roteiros.begin());
            WhenModal([roteiro](QWidget* m) {
                auto* v = qobject_cast<TfViewPendente*>(m);
                ASSERT_NE(v, nullptr) << m->windowTitle().toStdString();
                roteiro(v);
            });
        }
        TControllerPendente pendentes(pController, &FDb.Local(), &FDb.BackOffice());
    }
    std::vector<std::function<void(TfViewPendente*)>> Roteiros;

private:
    TTestDatabases& FDb;
};

TEST_F(VendasPendentes, TheSaleScreenReviewsPendingSalesAndF12TakesOneUp)
{
    auto retida = VendaNoStatus({1}, 10, "P", "RETIDA");
    TTelasComPendentes comPendentes(db);
    comPendentes.Usuario = Supervisor();
    TfViewVenda3* tela = nullptr;
    TControllerVenda* controller = nullptr;
    int vendaNaTela = 0;
    std::string naRevisao, naTela;
    bool revisou = false;
    auto telaVenda = [&] {
        ProcessEvents(20);
        // F12: the list again; F2 and the supervisor put the sale on the screen.
        comPendentes.Roteiros.push_back([this](TfViewPendente* v) {
            Autorizar("029999");
            SendKey(v->DBGrid1, Qt::Key_F2);
        });
        SendKey(tela->edtComando, Qt::Key_F12);
        ProcessEvents(20);
        naTela = tela->lblDisplayPrincipal->text().toStdString();
        vendaNaTela = controller && controller->Venda() ? controller->Venda()->NVENDA : 0;
        // Put on hold again so that Escape closes the screen.
        comPendentes.Observacao.reset();
        SendKey(tela->edtComando, Qt::Key_F11);
        SendKey(tela->edtComando, Qt::Key_Escape);
    };
    // The review when the screen first shows: the list, closed with Escape.
    comPendentes.Roteiros.push_back([&](TfViewPendente* v) {
        revisou = true;
        naRevisao = Status(v);
        WhenModal([&](QWidget*) { telaVenda(); });
        SendKey(v->DBGrid1, Qt::Key_Escape);
    });
    auto criar = [&](IControllerVenda& c) {
        controller = static_cast<TControllerVenda*>(&c);
        auto v = std::make_unique<TfViewVenda3>(c);
        tela = v.get();
        // Without the review nothing would close the screen.
        QTimer::singleShot(8000, tela, [&] {
            if (revisou) return;
            ADD_FAILURE() << "the screen did not review the pending sales";
            SendKey(tela->edtComando, Qt::Key_Escape);
        });
        return v;
    };
    {
        TControllerVenda c(comPendentes, criar, &db.Local(), &db.BackOffice());
    }
    CancelModalScripts();
    EXPECT_EQ(naRevisao, "1 Vendas pendentes");
    EXPECT_EQ(std::count(comPendentes.Chamadas.begin(), comPendentes.Chamadas.end(), "VendasPendentes"), 2);
    EXPECT_EQ(vendaNaTela, retida->NVENDA) << naTela;
    EXPECT_EQ(Linhas(db.Local(), "select STCOD from VEND where NVENDA = " + std::to_string(retida->NVENDA)), "10;|");
}

// The real sale screen's recovery behind the list: a sale the device signed
// whose reply was lost, the device now unable to tell, finished from its
// CF-e file imported with the supervisor; and an issued sale never finished
// (40 "P") taken up with F2. Each is finished as issued once, from the
// journal and without a new send: the document's key and number, one
// payment and one cash movement, posted, off the screen and off the list.
TEST_F(VendasPendentes, TheSaleScreenFinishesAsIssuedWhatTheListHandsOver)
{
    // The cash wallet the recovery takes what the payments leave short on.
    TTestDatabases::Exec(db.BackOffice(), "UPDATE PARAMETRO SET M6_VALOR = '1' WHERE M6_ID = 55;");
    const auto entre = [](const std::string& s, const std::string& de, const std::string& ate) {
        const size_t i = s.find(de);
        if (i == std::string::npos) return std::string();
        const size_t j = s.find(ate, i + de.size());
        return s.substr(i + de.size(), j == std::string::npos ? std::string::npos : j - i - de.size());
    };
    const auto cupons = [this] {
        const std::string arquivo = simulador.File("satsim-estado.txt");
        if (!FileExists(arquivo)) return 0;
        const std::string estado = ReadFileBytes(arquivo);
        const size_t i = estado.find("NumeroCFe=");
        return i == std::string::npos ? 0 : std::stoi(estado.substr(i + 10));
    };
    const auto envios = [this](int n) {
        return Conta(db.Local(),
                     "select count(*) from SATLOG where FUNCAO = 'EnviarDadosVenda' and NVENDA = " + std::to_string(n));
    };
    TTempFolder pasta;
    for (const bool importar : {true, false}) {
        SCOPED_TRACE(importar ? "CF-e file imported" : "issued at 40 never finished, F2");
        std::unique_ptr<TVenda> alvo;
        std::string chave, arquivo;
        int numero = 0;
        if (importar) {
            // Signed by the device, its reply lost; the file is the CF-e the
            // device signed.
            alvo = Venda({8});
            const std::string cfe = EnviarSemResposta(*bll, *alvo);
            ASSERT_FALSE(cfe.empty());
            arquivo = pasta.File("cfe.xml");
            WriteFileBytes(arquivo, cfe);
            chave = entre(cfe, "Id=\"CFe", "\"");
            numero = std::atoi(entre(cfe, "<nCFe>", "</nCFe>").c_str());
        } else {
            // Issued, its finishing never written: only the journal has the
            // reply.
            alvo = Venda({1, 8});
            EmitirSemFinalizar(*bll, *alvo);
            chave = alvo->CHAVE_ACESSO;
            numero = alvo->NRCUPFISCAL;
            TTestDatabases::Exec(db.Local(), "UPDATE VEND SET STCOD = 40, SITREG = 'P' WHERE NVENDA = " +
                                                 std::to_string(alvo->NVENDA) + ";");
        }
        ASSERT_EQ(chave.size(), 44u);
        ASSERT_GT(numero, 0);
        const int n = alvo->NVENDA;
        const std::string linha = ";" + std::to_string(n) + "|";
        const double total = alvo->VALTOTAL;
        const int cuponsAntes = cupons();
        const int enviosAntes = envios(n);
        caixas->Respostas["ATENÇÃO"] = {mrNo};
        const size_t desde = caixas->Caixas.size();
        Erros();

        TTelasComPendentes comPendentes(db);
        comPendentes.Usuario = Supervisor();
        TfViewVenda3* tela = nullptr;
        TControllerVenda* controller = nullptr;
        bool revisou = false, listada = false, livre = false;
        std::string display, depois;
        const std::shared_ptr<ISat> simuladorSat = sat;
        auto naTela = [&] {
            ProcessEvents(20);
            comPendentes.Roteiros.push_back([&](TfViewPendente* v) {
                Linha(v, n);
                if (!importar) {
                    Autorizar("029999");
                    SendKey(v->DBGrid1, Qt::Key_F2);
                    return;
                }
                // The device cannot tell what became of the send any more:
                // only the file can settle it.
                sat = std::make_shared<TSatMudo>();
                WhenModal([&](QWidget* m) {
                    auto* dlg = qobject_cast<QFileDialog*>(m);
                    ASSERT_NE(dlg, nullptr) << m->windowTitle().toStdString();
                    WhenModal([](QWidget* l) {
                        auto* login = qobject_cast<TfViewLogin*>(l);
                        ASSERT_NE(login, nullptr);
                        TypeText(login->edtCodSenha, "029999");
                        SendKey(login->edtCodSenha, Qt::Key_Return);
                    });
                    dlg->selectFile(QString::fromStdString(arquivo));
                    static_cast<QDialog*>(dlg)->accept();
                });
                v->btnImportarXML->click();
            });
            SendKey(tela->edtComando, Qt::Key_F12);
            ProcessEvents(20);
            sat = simuladorSat;
            display = tela->lblDisplayPrincipal->text().toStdString();
            livre = controller && !controller->Venda();
            // F12 again: the list without it.
            comPendentes.Roteiros.push_back([&](TfViewPendente* v) {
                depois = Lista(v) + " " + Status(v);
                SendKey(v->DBGrid1, Qt::Key_Escape);
            });
            SendKey(tela->edtComando, Qt::Key_F12);
            ProcessEvents(20);
            if (controller && controller->Venda()) {
                comPendentes.Observacao.reset();
                SendKey(tela->edtComando, Qt::Key_F11);
            }
            SendKey(tela->edtComando, Qt::Key_Escape);
        };
        // The review when the screen first shows lists it; Escape, then F12.
        comPendentes.Roteiros.push_back([&](TfViewPendente* v) {
            revisou = true;
            listada = (";" + Lista(v)).find(linha) != std::string::npos;
            WhenModal([&](QWidget*) { naTela(); });
            SendKey(v->DBGrid1, Qt::Key_Escape);
        });
        auto criar = [&](IControllerVenda& c) {
            controller = static_cast<TControllerVenda*>(&c);
            auto v = std::make_unique<TfViewVenda3>(c);
            tela = v.get();
            QTimer::singleShot(15000, tela, [&] {
                if (revisou) return;
                ADD_FAILURE() << "the screen did not review the pending sales";
                SendKey(tela->edtComando, Qt::Key_Escape);
            });
            return v;
        };
        {
            TControllerVenda c(comPendentes, criar, &db.Local(), &db.BackOffice());
        }
        CancelModalScripts();
        sat = simuladorSat;

        EXPECT_TRUE(revisou);
        EXPECT_TRUE(listada) << "listed before";
        EXPECT_EQ(Erros(), std::vector<std::string>{});
        std::vector<std::string> avisos, falhas;
        for (size_t i = desde; i < caixas->Caixas.size(); ++i) {
            if (caixas->Caixas[i].titulo == "ATENÇÃO") avisos.push_back(caixas->Caixas[i].texto);
            if (caixas->Caixas[i].titulo == "ERRO") falhas.push_back(caixas->Caixas[i].texto);
        }
        EXPECT_EQ(falhas, std::vector<std::string>{});
        EXPECT_EQ(avisos,
                  std::vector<std::string>{"Está venda já foi transmitida para o equipamento SAT, e será finalizada "
                                           "automaticamente\r\n\r\nDeseja imprimir o \"Extrato\"?"})
            << "finished once, as issued";
        EXPECT_TRUE(livre) << display;
        EXPECT_EQ(cupons(), cuponsAntes) << "not sent to the device again";
        EXPECT_EQ(envios(n), enviosAntes + (importar ? 1 : 0)) << "only the file journalled";
        EXPECT_EQ(Linhas(db.Local(), "select STCOD, SITREG, COALESCE(STATUS_ENVIADO, 0) from VEND where NVENDA = " +
                                         std::to_string(n)),
                  "90;V;1;|")
            << "finished and posted";
        auto relida = bll->LoadVenda(n);
        ASSERT_NE(relida, nullptr);
        EXPECT_EQ(relida->CHAVE_ACESSO, chave);
        EXPECT_EQ(relida->NRCUPFISCAL, numero);
        ASSERT_EQ(relida->Pagamentos.Count(), 1);
        EXPECT_NEAR(relida->Pagamentos[0]->VALOR, total, 0.001);
        EXPECT_EQ(Conta(db.Local(), "select count(*) from CAIXA_MOVIMENTO where S2_DESCRICAO = 'VENDA NÚMERO " +
                                        std::to_string(n) + "'"),
                  1);
        EXPECT_EQ(Conta(db.Local(), "select count(*) from VEND_ARQUIVOS where NVENDA = " + std::to_string(n)), 2)
            << "XML and PDF";
        EXPECT_EQ(depois, " 0 Vendas pendentes") << "off the list";
    }
}

// The contingency copy of an NFC-e sale holds the payments and card
// transactions of a first note that may be authorised: the list refuses to
// delete it before it is issued, and the marked first row is not listed.
TEST_F(VendasPendentes, TheCopyIsNotDeletedAndTheMarkedFirstRowIsNotListed)
{
    auto primeira = VendaNoStatus({1}, 35);
    auto copia = VendaNoStatus({1}, 20);
    const std::string p = std::to_string(primeira->NVENDA), c = std::to_string(copia->NVENDA);
    TTestDatabases::Exec(db.Local(),
                         "UPDATE VEND SET C2_NVENDA_COPIA_CONTINGENCIA = " + c + " WHERE NVENDA = " + p + ";");
    std::string lista;
    ASSERT_TRUE(Abrir([&](TfViewPendente* v) {
        for (int r = 0; r < v->DBGrid1->model()->rowCount(); ++r) lista += v->DBGrid1->Texto(r, 0).toStdString() + ";";
        v->cdsPendentes().Locate("NVENDA", Variant(copia->NVENDA));
        Autorizar("029999");
        SendKey(v->DBGrid1, Qt::Key_Delete);
        SendKey(v->DBGrid1, Qt::Key_Escape);
    }));
    EXPECT_EQ(lista, c + ";");
    EXPECT_EQ(Erros(), std::vector<std::string>{MensagemCopiaContingencia(copia->NVENDA, primeira->NVENDA)});
    EXPECT_EQ(Linhas(db.Local(), "select STCOD from VEND where NVENDA = " + c), "20;|");
    EXPECT_EQ(Linhas(db.Local(), "select count(*) from VEND_ABORT"), "0;|");
}

}  // namespace
