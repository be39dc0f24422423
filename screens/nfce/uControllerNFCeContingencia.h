#pragma once
// The screen of the NFC-e notes issued in offline contingency and not yet
// transmitted: a supervisor sends them, rebuilds them, re-issues them under
// a new number and switches the terminal's emission type. Creating the
// controller runs the whole screen and returns when it closes.
//
// Every command locks keyboard and mouse and shows its progress in the wait
// window, both released when it ends or fails. A failing call ends the loop
// at that sale and reaches the caller. After every command the selection
// keeps only the sales still on the list, so that a sale sent or re-issued
// is never acted on again.

#include "screens/nfce/uIViewNFCeContingencia.h"
#include "screens/uControllerLogin.h"

#include <functional>
#include <memory>
#include <string>

class TBLLNFCe;
class TDBConnection;
class TUsuario;

class TControllerNFCeContingencia : public IControllerNFCeContingencia {
public:
    // Asks for a supervisor first: giving up is a silent abort (EAbort), a
    // user without the supervisor flag raises "Operação somente para
    // usuários supervisor".
    explicit TControllerNFCeContingencia(
        const TCriadorViewNFCeContingencia& criarView = CriarViewNFCeContingenciaPadrao,
        const TCriadorViewLogin& criarLogin = CriarViewLoginPadrao);
    ~TControllerNFCeContingencia() override;

    void Enviar() override;
    void RefazerXML() override;
    void NovoXML() override;
    void LigarContingencia() override;
    void DesligarContingencia() override;

    TUsuario* Supervisor() const { return FSupervisor.get(); }

    // Where the progress texts go instead of the wait window (tests); an
    // empty function restores the wait window.
    static void SetMostraEspera(std::function<void(const std::string&)> mostra);

private:
    // Runs acao for each selected sale (i from 1, n selected) under the lock.
    void ParaCadaSelecionada(const std::function<void(int nvenda, int i, int n)>& acao);
    // Drops from the selection the sales no longer listed.
    void ManterSomenteListadas();

    std::unique_ptr<TUsuario> FSupervisor;
    TBLLNFCe* FBLLNFCe = nullptr;
    std::unique_ptr<IViewNFCeContingencia> FTela;
};

// The NFC-e menu's "Contingência".
void AbrirNFCeContingencia();
