#pragma once
// The fiscal-device maintenance screen: runs each device function through a
// fiscal proxy of its own and shows the answer (log extraction, end-to-end
// test, device query, operational status, session query, software update),
// prints the printer test page and opens the batch-split utility.

#include "screens/sat/uControllerQuebrarLoteXML.h"
#include "screens/sat/uIViewManutencaoSat.h"

#include <functional>
#include <memory>
#include <string>

class ISatProxyOperador;
class TSatProxy;

using TCriadorViewManutencaoSat = std::function<std::unique_ptr<IViewManutencaoSat>(IControllerManutencaoSat&)>;
// The Qt form.
std::unique_ptr<IViewManutencaoSat> CriarViewManutencaoSatPadrao(IControllerManutencaoSat& controller);

class TControllerManutencaoSat : public IControllerManutencaoSat {
public:
    // Creates the screen and a fiscal proxy without sale (which reads the
    // device status: a device that does not answer 10000 keeps the screen
    // from opening, with the status error), shows the model and the screen
    // modally; returns when it has closed. With pExtrairLog the log is
    // extracted on the first activation. pOperador is the proxy's (nullptr:
    // the program's message boxes); criarViewLote builds the batch-split
    // screen that "Quebrar Lote de XML" opens.
    explicit TControllerManutencaoSat(bool pExtrairLog,
                                      const TCriadorViewManutencaoSat& criarView = CriarViewManutencaoSatPadrao,
                                      ISatProxyOperador* pOperador = nullptr,
                                      TCriadorViewQuebrarLoteXML criarViewLote = CriarViewQuebrarLoteXMLPadrao);
    ~TControllerManutencaoSat() override;

    void TesteFimAFim() override;
    void ExtrairLogs() override;
    void ConsultarSat() override;
    void ConsultarStatusOperacional() override;
    // The test page on the receipt printer `impressora`.
    void TestarImpressora() override;
    void AtualizarSoftwareSAT() override;
    void ConsultarSessao() override;
    void QuebrarLoteXML() override;
    void FormActivate() override;

private:
    std::unique_ptr<IViewManutencaoSat> FView;
    std::unique_ptr<TSatProxy> FSatProxy;
    TCriadorViewQuebrarLoteXML FCriarViewLote;
    bool wPrimeira = true;
    bool FExtrairLogAoAbrir = false;
};

// The sample CF-e input of the end-to-end test that the screen starts
// with (layout 0.06, for the state's test kit).
std::string XMLTesteFimAFimPadrao();

// The sample access key and QR-code text printed on the
// printer test page.
std::string ChaveAcessoTesteImpressora();
std::string QRCodeTesteImpressora();

// The main menu's entry ("F12 Testar SAT-Fiscal"): the maintenance screen
// without log extraction on opening.
void AbrirManutencaoSat(bool pExtrairLog = false);
