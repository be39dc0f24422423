#include "screens/uPrograma.h"

#include "platform/uDialogs.h"
#include "platform/uFiles.h"
#include "platform/uSinaisTermino.h"
#include "platform/ui/uApplicationErrors.h"

#include "persistence/uAppTerminate.h"
#include "persistence/uDMConexao.h"

#include "shell/uDMPesquisas.h"
#include "shell/uTravaInstancia.h"
#include "shell/uVariaveisGlobais.h"
#include "shell/ui/uParametroTelas.h"

#include "sale/uBLLCaixaPDV.h"
#include "sale/uDMTBs.h"
#include "sale/uEstruturaBancoLocal.h"
#include "sale/uIJornalFiscal.h"
#include "sale/uIndicesBancoLocal.h"
#include "sale/uModelUsuario.h"
#include "sale/uTipoSat.h"

#include "sat/uBLLVendaArquivoCFe.h"
#include "sat/uIContingenciaNFCe.h"
#include "sat/uJornalFiscalSatLog.h"
#include "sat/uSatNulo.h"
#include "sat/uZUZuNFeAdaptador.h"

#include "nfce/report/uInstalarZUZuNFeDANFCEFR.h"
#include "nfce/uBLLNFCe.h"
#include "nfce/uEstradaFiscalNFCe.h"
#include "nfce/uSatNFCe.h"

#include "devices/printing/uDMFastReport.h"
#include "devices/tef/uTEFProxy.h"
#include "devices/tef/uTEF_Helpers.h"
#include "devices/uGerenciadorDeHardware.h"

#include "screens/cash/uMenuControleCaixa.h"
#include "screens/nfce/uMenuNFCe.h"
#include "screens/sale/uControllerConsultaPreco.h"
#include "screens/sale/uControllerVenda.h"
#include "screens/sat/uControllerConsultaStatusOperacional.h"
#include "screens/sat/uControllerManutencaoSat.h"
#include "screens/uControllerChamaSupervisor.h"
#include "screens/uControllerMenu.h"
#include "screens/uMenu.h"

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace {

void RegistrarServicosTEF()
{
    // The card-program waits keep the screen painting; the operator's input
    // waits for the end of the exchange, so that no key starts another
    // operation in the middle of one.
    TTEF_Helpers::SetProcessaMensagens([] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });
    TTEFProxy::SetAutorizacao([] {
        TControllerChamaSupervisor supervisor;
        return supervisor.ExtrairUsuario();
    });
    // F11: a proxy of its own, which settles pending transactions again.
    RegistrarEntradaMenu(acTEF, [] {
        TTEFProxy proxy;
        proxy.FuncoesAdm(impressoraProxy.get());
    });
}

}  // namespace

void RegistrarServicosDoPrograma()
{
    RegistrarTelasParametro();
    // The fiscal archive reads its stored XML back through the fiscal
    // library's trees.
    SetLeitorArquivoFiscal(std::make_shared<TLeitorArquivoFiscalCFe>());
    // Stored NFC-e are read back through the NF-e component.
    InstalarZUZuNFe();
    // NFC-e receipts, their cancellations and PDF copies print through the
    // receipt component and the templates beside the program.
    InstalarZUZuNFeDANFCEFR();
    SetDefineCampoPesquisaProduto([](const std::string& campo) {
        if (DMPesquisas && DMPesquisas->brProduto) DMPesquisas->brProduto->SetCampoDefaultParaPesquisa(campo);
    });
    // An NFC-e terminal issues through the NFC-e issuer, which the sale code
    // recognises by its mark; its business object carries the contingency
    // switch the payment screen uses.
    TGerenciadorDeHardware::RegistrarSat(TGerenciadorDeHardware::ModeloSatNFCe, [] {
        auto emissor = std::make_shared<TSatNFCe>();
        MarcarSatNFCe(emissor);
        SetContingenciaNFCe(
            &TBLLNFCe::GetInstance(DMConexao->GetZIRADoduConnection(), DMConexao->GetLocalSatConnection()));
        return std::static_pointer_cast<ISat>(emissor);
    });
    // Its fiscal road: the notes a stop left signed are settled with the tax
    // authority at start-up.
    RegistrarEstradaFiscal(true, [](TBLLVenda& bll, TSatProxy* proxy) -> std::unique_ptr<IEstradaFiscal> {
        return std::make_unique<TEstradaFiscalNFCe>(
            bll, proxy, TBLLNFCe::GetInstance(DMConexao->GetZIRADoduConnection(), DMConexao->GetLocalSatConnection()));
    });
    // The fiscal-device screens; log extraction stays off when the
    // maintenance screen opens from the menu.
    RegistrarEntradaMenu(acTestarSat, [] { AbrirManutencaoSat(false); });
    RegistrarEntradaMenu(acConsultaStatusOperacional, [] { AbrirConsultaStatusOperacional(); });
    RegistrarEntradaMenu(acConsultaPreco, [] { AbrirConsultaPreco(); });
    RegistrarEntradaMenu(acTelaVenda, [] { AbrirTelaVenda(); });
    RegistrarEntradaMenu(acTodasOperacoesCX, [] { AbrirMenuControleCaixa(); });
    RegistrarEntradaMenu(acNFCes, [] { AbrirMenuNFCe(); });
    RegistrarServicosTEF();
}

namespace {

bool gTerminoExterno = false;

}  // namespace

namespace {

// Ends every modal window, whatever it would answer. Hidden ones too: a
// window whose loop was about to start when it was ended (a message box shown
// while it was showing) would otherwise wait hidden forever; only a window
// that is up can be ended, so it is put up first.
void EncerrarJanelas()
{
    for (QWidget* w : QApplication::allWidgets()) {
        auto* dialogo = qobject_cast<QDialog*>(w);
        if (!dialogo || !dialogo->isWindow() || !(dialogo->isModal() || dialogo->isVisible())) continue;
        if (!dialogo->isVisible()) dialogo->show();
        dialogo->QDialog::done(QDialog::Rejected);
    }
}

}  // namespace

void PedirTerminoExterno()
{
    if (gTerminoExterno) return;
    gTerminoExterno = true;
    ApplicationTerminate();
    // Every modal window runs a loop of its own and may refuse to close (the
    // login does until the operator answers), and the start-up may still be
    // on its way to one: until the run ends, every window that is up is
    // ended, so that control comes back to the loop that ends the run and
    // the operation behind the window gives up.
    auto* relogio = new QTimer(qApp);
    QObject::connect(relogio, &QTimer::timeout, [] { EncerrarJanelas(); });
    relogio->start(20);
    EncerrarJanelas();
}

void InstalarTerminoPorSinal()
{
    EsperarSinaisDeTermino([](int) {
        QMetaObject::invokeMethod(
            qApp, [] { PedirTerminoExterno(); }, Qt::QueuedConnection);
    });
}

namespace {

// Frees, in reverse order of creation, whatever the body made.
struct TModulos {
    ~TModulos()
    {
        delete menu.data();
        DMFastReport.reset();
        SetJornalFiscal(nullptr);
        delete DMTBs;
        DMTBs = nullptr;
        delete DMPesquisas;
        DMPesquisas = nullptr;
        // Its business objects hold the connections.
        TEFProxy.reset();
        // So do the devices made by the start-up after the connections (an
        // NFC-e terminal's fiscal driver keeps sale objects on them) and the
        // NFC-e business object: both go before the connections.
        LiberarDispositivosGlobais();
        TBLLNFCe::LiberarInstancia();
        FreeDMConexao();
    }
    QPointer<TfMenu> menu;
};

template <typename F>
void CriarModulo(F&& criar)
{
    try {
        criar();
    } catch (...) {
        // A dataset that fails to open is shown; the other modules and the
        // main form are still made.
        HandleApplicationException(std::current_exception());
    }
}

}  // namespace

int ExecutarPrograma()
{
    TTravaInstancia trava;
    if (!trava.Adquirir(ProgramFolder())) {
        ShowMessageBox(MensagemJaEmExecucao, "ATENÇÃO", mtWarning, mbOK, mbOK);
        return 1;
    }

    // The login closing before the menu shows must not end the run: the
    // run ends when the menu closes or the program is asked to end.
    qApp->setQuitOnLastWindowClosed(false);
    QEventLoop laco;
    bool pedidoDeTermino = false;
    SetApplicationTerminateHandler([&] {
        pedidoDeTermino = true;
        laco.quit();
    });
    struct TRestaura {
        ~TRestaura() { SetApplicationTerminateHandler(nullptr); }
    } restaura;

    int codigo = 0;
    {
        TModulos modulos;
        CreateDMConexao(true);
        // A local database made by an earlier version gets the tables,
        // columns and indexes of this one, once, before anything reads it;
        // then the indexes an older DDL made in the other order.
        CriarModulo([] {
            if (ApplicationTerminated()) return;
            CriarEstruturaQueFalta(DMConexao->GetLocalSatConnection());
            CriarIndicesQueFaltam(DMConexao->GetLocalSatConnection());
        });
        CriarModulo([] {
            if (!ApplicationTerminated())
                SetJornalFiscal(std::make_shared<TJornalFiscalSatLog>(DMConexao->GetLocalSatConnection(),
                                                                      DMConexao->GetZIRADoduConnection()));
        });
        CriarModulo([] {
            DMPesquisas = new TDMPesquisas();
            DMPesquisas->DataModuleCreate();
        });
        CriarModulo([] {
            DMTBs = new TDMTBs();
            if (!ApplicationTerminated()) DMTBs->DataModuleCreate();
        });
        // The report module: the receipts of the printers installed by
        // name, the NFC-e receipts, the labels and the PDF copies.
        CriarModulo([] { DMFastReport = std::make_shared<TDMFastReport>(); });

        try {
            modulos.menu = new TfMenu();
        } catch (const ETerminoPrograma& e) {
            return gTerminoExterno ? 0 : e.Codigo;
        }
        TfMenu* menu = modulos.menu.data();
        codigo = menu->Controller().CodigoSaida();

        if (!ApplicationTerminated() && !pedidoDeTermino) {
            QObject::connect(menu, &QDialog::finished, &laco, &QEventLoop::quit);
            menu->showMaximized();
            menu->activateWindow();
            laco.exec();
        }
        if (menu->Controller().CodigoSaida() != 0) codigo = menu->Controller().CodigoSaida();
    }
    trava.Liberar();
    // Stopped from outside: an ordinary end.
    return gTerminoExterno ? 0 : codigo;
}
