#pragma once
// Cancels one item of the open sale, with a supervisor's authorisation. The
// sale is lent by the sale screen and never freed here; the cancellation
// saves it and tells its observers, so the sale screen repaints by itself.

#include "screens/sale/uIViewCancelarItem.h"
#include "screens/uControllerLogin.h"

#include <functional>
#include <memory>

class TBLLVenda;
class TDBConnection;
class TVenda;

// Builds the dialog bound to a controller (the Qt dialog in the program).
using TCriadorViewCancelarItem = std::function<std::unique_ptr<IViewCancelarItem>(IControllerCancelarItem&)>;
std::unique_ptr<IViewCancelarItem> CriarViewCancelarItemPadrao(IControllerCancelarItem& controller);

// The refusal of a user who is not a supervisor.
inline constexpr const char* MensagemCancelarItemSupervisor = "Função somente para supervisor";

class TControllerCancelarItem : public IControllerCancelarItem {
public:
    // Asks for the supervisor, then shows the list modally and returns when
    // it has closed. Giving the authorisation up opens nothing (a silent
    // abort); a user who is not a supervisor is refused. The connections
    // default to the connection module's.
    explicit TControllerCancelarItem(TVenda* pVenda, TDBConnection* pConnectionLocalSat = nullptr,
                                     TDBConnection* pConnectionZIRADodu = nullptr,
                                     const TCriadorViewCancelarItem& criarView = CriarViewCancelarItemPadrao,
                                     const TCriadorViewLogin& criarLogin = CriarViewLoginPadrao);
    ~TControllerCancelarItem() override;

    void Voltar() override;
    void ConfirmarCancelamento() override;
    bool PodeFechar() const override { return !FCanClose; }

private:
    TVenda* FVenda;
    bool FCanClose = true;
    TDBConnection* FConnectionZIRADodu;
    TDBConnection* FConnectionLocalSat;
    std::unique_ptr<TBLLVenda> FBLLVenda;
    std::unique_ptr<IViewCancelarItem> FViewCancelarItem;
};
