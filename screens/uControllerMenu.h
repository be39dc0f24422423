#pragma once
// The main menu's behaviour: the start-up sequence that runs while the menu
// is created, the keys and actions, the terminal-dependent controls, the
// status bar and the close flag. No Qt here: the menu form (TfMenu) shows
// what this controller decides.

#include "shell/uAvisoTarefas.h"

#include "sale/uIDispositivos.h"
#include "sale/uModelCaixaPDV.h"
#include "sale/uModelConfiguracao.h"

#include "screens/uIViewMenu.h"

#include <array>
#include <functional>
#include <stdexcept>
#include <string>

class TDBConnection;

inline constexpr const char* VersaoKIVOSat = "KIVO-PDV 3.19 - 03/03/2026 - R245";

// Ends the program at once with a status (the terminal configuration could
// not be read): raised out of the start-up sequence to the program body.
class ETerminoPrograma : public std::runtime_error {
public:
    explicit ETerminoPrograma(int codigo) : std::runtime_error("término do programa"), Codigo(codigo) {}
    int Codigo;
};

// What each action opens. The screens of the sale, the cash control, the
// NFC-e menu, the card-payment functions and the price check register their
// entries here as they are added to the program; an action without an entry
// opens nothing.
using TEntradaMenu = std::function<void()>;
void RegistrarEntradaMenu(TAcaoMenu acao, TEntradaMenu entrada);
TEntradaMenu EntradaMenu(TAcaoMenu acao);
// Back to the entries the program is built with.
void RestaurarEntradasMenu();

class TControllerMenu : public IObserverCaixaPDV,
                        public IObserverImpressora,
                        public IObserverConfig,
                        public IObserverAvisoTarefas {
public:
    explicit TControllerMenu(IViewMenu& view);
    ~TControllerMenu() override;
    TControllerMenu(const TControllerMenu&) = delete;
    TControllerMenu& operator=(const TControllerMenu&) = delete;

    // The start-up sequence. A failure that ends the program at once raises
    // ETerminoPrograma; any other failure after the login is shown by the
    // application-wide handler and stops the sequence at that step.
    void FormCreate();

    // A key seen before the focused control; true when it was taken.
    bool FormKeyDown(TTeclaMenu tecla);
    // Enter opens the sale, Escape closes the menu; the character is
    // cleared when taken.
    void FormKeyPress(char& key);
    bool FormCloseQuery() const { return booPodeFechar; }

    // Runs an action as its key or button does (nothing when disabled).
    void Executar(TAcaoMenu acao);
    bool AcaoHabilitada(TAcaoMenu acao) const { return FHabilitada[acao]; }

    void UpdateCaixaPDV() override;
    void UpdateImpressora() override;
    void UpdateConfig() override;
    void UpdateAvisoTarefas() override;

    // The close flag: False until the start-up allowed closing and while the
    // sale screen runs.
    bool booPodeFechar = false;

    // Whether every step of the start-up ran, and the step where it stopped.
    bool InicializacaoCompleta() const { return FCompleta; }
    const std::string& EtapaInterrompida() const { return FEtapa; }
    // The exit status the program ends with: 0 after a normal end or when
    // the operator gave up at the login, 1 when the start-up failed.
    int CodigoSaida() const { return FCodigoSaida; }

    // What an action needs of the start-up; "" when everything is there,
    // else the name of the first thing missing.
    static std::string GlobalAusente(TAcaoMenu acao);

private:
    void Habilitar(TAcaoMenu acao, bool habilitada);
    void Sequencia();
    void CarregarMensagens();
    // The start-up settlement of the sales a stop left part-way, its
    // notices shown in one box.
    void LiquidarVendas();

    IViewMenu& FView;
    std::array<bool, QuantidadeAcoesMenu> FHabilitada{};
    bool FCompleta = false;
    std::string FEtapa;
    int FCodigoSaida = 0;
    bool FObservandoConfig = false;
    bool FObservandoCaixa = false;
    bool FObservandoImpressora = false;
};

// Builds MenssagensDoSistema and MenssagensNaoFiscal from the receipt
// messages in force (menssis) on the back-office connection.
void CarregarMenssagensDoSistema(TDBConnection* conn);
