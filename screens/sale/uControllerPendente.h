#pragma once
// The pending sales of this terminal: the sale screen opens the list on the
// operator's request and on its own review. A supervisor takes a sale up
// again (it goes to the sale screen's recovery), deletes one with a reason
// (the deleted-sale slip prints), or attaches a CF-e XML file the device
// issued for it and then takes it up. A pending sale with card transactions
// goes to the sale screen at once, without the list and without asking for
// an authorisation.
//
// Everything runs inside the constructor; the sale handed to the sale screen
// is the sale screen's from then on.

#include "screens/sale/uIViewPendente.h"
#include "screens/uControllerLogin.h"

#include <functional>
#include <memory>

class IControllerVenda;
class TBLLVenda;
class TDBConnection;
class TSatProxy;
class TVenda;

using TCriadorViewPendente = std::function<std::unique_ptr<IViewPendente>(IControllerPendente&)>;
std::unique_ptr<IViewPendente> CriarViewPendentePadrao(IControllerPendente& controller);

inline constexpr const char* MensagemPendenteSupervisor = "Operação, somente para usuários supervisor";

class TControllerPendente : public IControllerPendente {
public:
    // The connections default to the connection module's. pSatProxy (may be
    // nullptr: one is made when needed) settles a send whose reply was lost
    // before a deletion.
    explicit TControllerPendente(IControllerVenda& pControllerVenda, TDBConnection* pConnectionLocalSat = nullptr,
                                 TDBConnection* pConnectionZIRADodu = nullptr,
                                 const TCriadorViewPendente& criarView = CriarViewPendentePadrao,
                                 const TCriadorViewLogin& criarLogin = CriarViewLoginPadrao,
                                 TSatProxy* pSatProxy = nullptr);
    ~TControllerPendente() override;
    TControllerPendente(const TControllerPendente&) = delete;
    TControllerPendente& operator=(const TControllerPendente&) = delete;

    void Recuperar() override;
    void ImportarXML() override;
    void Excluir() override;
    void Fechar() override;
    void FormKeyUp(int& key) override;
    void FormKeyPress(char& key) override;

    // The sales listed as pending, by the statement the list reads.
    static std::string SqlPendentes();

private:
    void Recuperar(bool pPedirAutorizacao);
    void ExigirSupervisor();
    // A send of the sale whose reply was never read is settled with the
    // device first: a document it signed is journalled, so the deletion then
    // refuses the sale as issued. A device that cannot tell refuses it here.
    void ResolverEnvioSemResposta(TVenda& pVenda);

    IControllerVenda& FControllerVenda;
    TDBConnection* FConnectionLocalSat;
    TDBConnection* FConnectionZIRADodu;
    TCriadorViewLogin FCriarLogin;
    TSatProxy* FSatProxy;
    std::unique_ptr<TSatProxy> FSatProxyProprio;
    std::unique_ptr<TBLLVenda> FBllVenda;
    std::unique_ptr<IViewPendente> FTela;
};
