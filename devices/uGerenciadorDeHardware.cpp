/*
 * Turns the model numbers of the terminal row into live device drivers, through tables that map
 * each number to a function creating the driver. Start-up code may first add or replace entries;
 * each initializer then looks its number up, creates the driver and puts it in the global the rest
 * of the program uses. The terminal row must be loaded before any initializer that reads a model.
 * Printer, fiscal device and scale turn a failed creation into a question to the operator, while
 * the card client lets the error through. The tables are shared by the whole process, and changing
 * them does not touch a driver already installed.
 */
#include "devices/uGerenciadorDeHardware.h"

#include "platform/uDialogs.h"
#include "platform/uSysUtils.h"

#include "persistence/uAppTerminate.h"

#include "shell/uTeclado.h"
#include "shell/uVariaveisGlobais.h"

#include "sale/uModelCaixaPDV.h"

#include "sat/uISat.h"
#include "sat/uSatBematechRB1000FI.h"
#include "sat/uSatBematechRB1000FI_v2.h"
#include "sat/uSatDimep.h"
#include "sat/uSatElginLinker2.h"
#include "sat/uSatEmuladorOffLine.h"
#include "sat/uSatEpson.h"
#include "sat/uSatGertec.h"
#include "sat/uSatJS1000.h"
#include "sat/uSatNulo.h"
#include "sat/uSatPadrao.h"
#include "sat/uSatTanca.h"

#include "devices/printer/uImpressoraBematechMP100STH.h"
#include "devices/printer/uImpressoraBematechMP2000TH.h"
#include "devices/printer/uImpressoraBematechMP2500TH.h"
#include "devices/printer/uImpressoraBematechMP4000TH.h"
#include "devices/printer/uImpressoraBematechMP4200TH.h"
#include "devices/printer/uImpressoraDarumaDR700.h"
#include "devices/printer/uImpressoraDarumaDR800.h"
#include "devices/printer/uImpressoraElgin_i7.h"
#include "devices/printer/uImpressoraElgin_i7_Estatica.h"
#include "devices/printer/uImpressoraEpsonTM_T20.h"
#include "devices/printer/uImpressoraFastReport.h"
#include "devices/printer/uImpressoraFastReportBobina8cm.h"
#include "devices/printer/uImpressoraNula.h"
#include "devices/printer/uImpressora_E1.h"
#include "devices/scale/uBalancaMagna.h"
#include "devices/scale/uBalancaToledoPrix.h"
#include "devices/tef/uTEFClientSiTefDedicado.h"
#include "devices/tef/uTEFClientSiTefDiscado.h"
#include "devices/tef/uTEFNulo.h"
#include "devices/tef/uTEF_NTK_PayGo_Discado.h"
#include "devices/uBalancaNula.h"

#include <map>
#include <string>

namespace {

// The null fiscal creator is kept here, outside the numbered map, so that it can be replaced like
// any other driver. The null printer, scale and card client are fixed in the initializers.
struct TTabelas {
    std::map<int, TGerenciadorDeHardware::TCriadorImpressora> impressoras;
    std::map<int, TGerenciadorDeHardware::TCriadorSat> sats;
    std::map<int, TGerenciadorDeHardware::TCriadorBalanca> balancas;
    std::map<int, TGerenciadorDeHardware::TCriadorTEF> tefs;
    TGerenciadorDeHardware::TCriadorSat satNulo;
};

// Filling the tables creates no driver: each entry is a function that runs only when its number is
// selected. The keys are the values stored in the terminal row, so renumbering an entry gives
// existing terminals a different device.
TTabelas TabelasPadrao()
{
    TTabelas t;
    // Each driver loads its device library when it is created; a library
    // or function that is missing makes the creation fail.
    t.impressoras[1] = [] { return std::make_shared<TImpressoraBematechMP4200TH>(); };
    t.impressoras[2] = [] { return std::make_shared<TImpressoraBematechMP4000TH>(); };
    t.impressoras[3] = [] { return std::make_shared<TImpressoraDarumaDR700>(); };
    // The printers installed in the system by name print through the
    // report module's line report.
    t.impressoras[4] = [] { return std::make_shared<TImpressoraFastReport>(); };
    t.impressoras[5] = [] { return std::make_shared<TImpressoraBematechMP100STH>(); };
    t.impressoras[6] = [] { return std::make_shared<TImpressoraBematechMP2000TH>(); };
    t.impressoras[7] = [] { return std::make_shared<TImpressoraBematechMP2500TH>(); };
    t.impressoras[8] = [] { return std::make_shared<TImpressoraDarumaDR800>(); };
    t.impressoras[9] = [] { return std::make_shared<TImpressoraElgin_i7>(); };
    t.impressoras[10] = [] { return std::make_shared<TImpressoraElgin_i7_Estatica>(); };
    t.impressoras[11] = [] { return std::make_shared<TImpressoraFastReportBobina8cm>(); };
    t.impressoras[12] = [] { return std::make_shared<TImpressoraEpsonTM_T20>(); };
    t.impressoras[13] = [] { return std::make_shared<TImpressora_E1>(); };
    // Number 11 is left out here; until a creator is registered for it, a terminal with that model
    // gets the null fiscal driver.
    t.sats[1] = [] { return std::make_shared<TSatBematechRB1000FI>(); };
    t.sats[2] = [] { return std::make_shared<TSatEmuladorOffLine>(); };
    t.sats[3] = [] { return std::make_shared<TSatTanca>(); };
    t.sats[4] = [] { return std::make_shared<TSatDimep>(); };
    t.sats[5] = [] { return std::make_shared<TSatGertec>(); };
    t.sats[6] = [] { return std::make_shared<TSatJS1000>(); };
    t.sats[7] = [] { return std::make_shared<TSatElginLinker2>(); };
    t.sats[8] = [] { return std::make_shared<TSatBematechRB1000FI_v2>(); };
    t.sats[9] = [] { return std::make_shared<TSatPadrao>(); };
    t.sats[10] = [] { return std::make_shared<TSatEpson>(); };
    t.satNulo = [] { return std::make_shared<TSatNulo>(); };
    t.balancas[1] = [] { return std::make_shared<TBalancaToledoPrix>(); };
    t.balancas[2] = [] { return std::make_shared<TBalancaMagna>(); };
    // Card-payment clients by H4_V9_ID.
    t.tefs[1] = [] { return std::make_shared<TTEFClientSiTefDiscado>(); };
    t.tefs[2] = [] { return std::make_shared<TTEFClientSiTefDedicado>(); };
    t.tefs[3] = [] { return std::make_shared<TTEF_NTK_PayGo_Discado>(); };
    return t;
}

TTabelas& Tabelas()
{
    // Built on the first call, so a registration made before any initializer finds the standard
    // entries already there and adds to them.
    static TTabelas tabelas = TabelasPadrao();
    return tabelas;
}

// An unknown number gives an empty function, which tests false in the callers. With the standard
// tables, printer 3 gives the Daruma DR700 creator and printer 99 gives an empty one, so the null
// printer is installed. Using find keeps the lookup from inserting an entry.
template <typename T>
T Criador(const std::map<int, T>& tabela, int modelo)
{
    auto it = tabela.find(modelo);
    return it == tabela.end() ? T() : it->second;
}

// The question asked when a driver could not be created; true when the
// operator goes on without the device. No asks the program to end and stops
// the start-up right here, so that no later device is started.
bool EntrarSemODispositivo(const std::string& primeiraLinha, const std::string& erro, const std::string& pergunta,
                           const std::string& titulo)
{
    const std::string texto = primeiraLinha + "\r" + erro + "\r\r" + pergunta;
    if (ShowMessageBox(texto, titulo, mtError, mbYesNo, mbYes) == mrYes) return true;
    ApplicationTerminate();
    throw EAbort();
}

std::string MensagemDe(const std::exception& e) { return e.what(); }

// The initializers call this before their try block, so a missing terminal row reaches the caller
// as an error instead of being offered to the operator as a device failure.
const TCaixaPDV& Terminal()
{
    if (!caixaPDV) throw Exception("Terminal não carregado");
    return *caixaPDV;
}

}  // namespace

void TGerenciadorDeHardware::InicializarImpressora()
{
    const int modelo = Terminal().Impressora;
    std::shared_ptr<IImpressora> nova;
    try {
        if (auto criar = Criador(Tabelas().impressoras, modelo)) nova = criar();
        // Also covers a creator that returns null: that counts as no driver, not as a failure, and
        // nothing is asked.
        if (!nova) nova = std::make_shared<TImpressoraNula>();
    } catch (const EAbort&) {
        // This handler has to stay ahead of the general one, so that an abort raised during
        // creation passes on without a question.
        throw;
    } catch (const std::exception& e) {
        EntrarSemODispositivo("Erro ao inicializar a impressora!", MensagemDe(e),
                              "Deseja entrar no sistema sem a impressora?", "Impressora com erro");
        // Reached only after Yes, since No leaves the function above by exception.
        nova = std::make_shared<TImpressoraNula>();
    }
    // The global changes only here, so an abort leaves the previous value in place.
    impressora = std::move(nova);
}

void TGerenciadorDeHardware::InicializarSat()
{
    const int modelo = Terminal().MODELO_SAT;
    std::shared_ptr<ISat> novo;
    bool nfce = false;
    try {
        if (auto criar = Criador(Tabelas().sats, modelo)) {
            novo = criar();
            // The flag needs both model 11 and a driver really created; a creator for 11 that
            // returns null ends with the null driver and the flag off.
            nfce = novo && modelo == ModeloSatNFCe;
        }
        // The null creator is tested first because calling an empty function would throw. If an
        // empty one was registered, `sat` ends up null.
        if (!novo && Tabelas().satNulo) novo = Tabelas().satNulo();
    } catch (const EAbort&) {
        throw;
    } catch (const std::exception& e) {
        EntrarSemODispositivo("Erro ao inicializar a SAT!", MensagemDe(e),
                              "Deseja entrar no sistema sem o SAT Fiscal funcionando?", "SAT com erro");
        nfce = false;
        // Runs outside the try block, so an error from the null driver itself goes to the caller.
        novo = Tabelas().satNulo ? Tabelas().satNulo() : nullptr;
    }
    sat = std::move(novo);
    // Set on every completed run, also to false, so the flag never keeps the value of an earlier
    // model.
    SetSatEhNFCe(nfce);
}

void TGerenciadorDeHardware::InicializarBalanca()
{
    const int modelo = Terminal().H4_V4_ID;
    std::shared_ptr<IBalanca> nova;
    try {
        if (auto criar = Criador(Tabelas().balancas, modelo)) nova = criar();
        if (!nova) nova = std::make_shared<TBalancaNula>();
    } catch (const EAbort&) {
        throw;
    } catch (const std::exception& e) {
        EntrarSemODispositivo("Erro ao inicializar a balança!", MensagemDe(e),
                              "Deseja entrar no sistema sem a balanca?", "Balança com erro");
        nova = std::make_shared<TBalancaNula>();
    }
    balanca = std::move(nova);
}

void TGerenciadorDeHardware::InicializarTeclado()
{
    // Screens registered on an earlier lock went with it.
    delete Teclado;
    // Pointers kept from the previous lock are invalid from here on; users must read `Teclado`
    // again.
    Teclado = new TTeclado();
}

void TGerenciadorDeHardware::InicializarTEF()
{
    const int modelo = Terminal().H4_V9_ID;
    std::shared_ptr<ITEF> novo;
    // With H4_V9_ID 3 this creates the PayGo client, with 0 nothing, and the null client follows.
    // An exception here leaves `TEF` as it was.
    if (auto criar = Criador(Tabelas().tefs, modelo)) novo = criar();
    if (!novo) novo = std::make_shared<TTEFNulo>();
    TEF = std::move(novo);
}

// A number already in the table has its creator replaced. The change counts from the next
// initialization, and an empty creator makes the number behave as unknown.
void TGerenciadorDeHardware::RegistrarImpressora(int modelo, TCriadorImpressora criador)
{
    Tabelas().impressoras[modelo] = std::move(criador);
}

void TGerenciadorDeHardware::RegistrarSat(int modelo, TCriadorSat criador)
{
    Tabelas().sats[modelo] = std::move(criador);
}

void TGerenciadorDeHardware::RegistrarBalanca(int modelo, TCriadorBalanca criador)
{
    Tabelas().balancas[modelo] = std::move(criador);
}

void TGerenciadorDeHardware::RegistrarTEF(int modelo, TCriadorTEF criador)
{
    Tabelas().tefs[modelo] = std::move(criador);
}

void TGerenciadorDeHardware::RegistrarSatNulo(TCriadorSat criador) { Tabelas().satNulo = std::move(criador); }

// Drops every registration, including the NFC-e issuer and a replaced null fiscal driver, so model
// 11 has to be registered again before the fiscal device is next initialized.
void TGerenciadorDeHardware::RestaurarTabelas() { Tabelas() = TabelasPadrao(); }
