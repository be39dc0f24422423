/*
 * Gives the parameter service its screens without showing it their classes. The registered factory
 * turns a type number, or a request for the browser, into an IParametroTela whose ShowModal passes
 * on to the real form. That form is built with the request and destroyed with the returned object.
 */
#include "shell/ui/uParametroTelas.h"

#include "shell/uIParametroEditor.h"
#include "shell/ui/uEditParametro.h"
#include "shell/ui/uViewParametro.h"

#include <memory>

namespace {

// A screen of this unit seen through the parameter service's interface.
template <typename TTela>
class TTelaModal : public IParametroTela {
public:
    explicit TTelaModal(std::unique_ptr<TTela> tela) : FTela(std::move(tela)) {}
    int ShowModal() override { return FTela->ShowModal(); }

private:
    std::unique_ptr<TTela> FTela;
};

// The arguments are forwarded as they came, so the form works on the caller's own TParametro.
template <typename TTela, typename... Args>
std::unique_ptr<IParametroTela> Tela(Args&&... args)
{
    return std::make_unique<TTelaModal<TTela>>(std::make_unique<TTela>(std::forward<Args>(args)...));
}

class TTelasParametro : public IParametroEditorFactory {
public:
    std::unique_ptr<IParametroTela> CriarEditor(int pTipo, TParametro& p, TDMPesquisas* pDMCombo) override
    {
        switch (pTipo) {
        case 1: return Tela<TfEditParametroBoolean>(p);
        case 2: return Tela<TfEditParametroString>(p);
        case 3: return Tela<TfEditParametroDouble>(p);
        case 4: return Tela<TfEditParametroInteger>(p);
        case 5: return Tela<TfEditParametroDate>(p);
        case 6: return Tela<TfEditParametroCombobox>(p);
        case 7: return Tela<TfEditParametroMemo>(p);
        case 8: return Tela<TfEditParametroPath>(p);
        case 9: return Tela<TfEditParametroFileName>(p);
        case 10: return Tela<TfEditParametroCor>(p);
        case 11: return Tela<TfEditParametroBuscaRapida>(p, pDMCombo);
        // A type outside 1 to 11 gives null, which the caller has to test.
        default: return nullptr;
        }
    }

    std::unique_ptr<IParametroTela> CriarViewParametro(TParametro& pParametros) override
    {
        return Tela<TfViewParametro>(pParametros);
    }
};

}  // namespace

void RegistrarTelasParametro()
{
    // Static, because the service is handed its address and uses it after this call.
    static TTelasParametro telas;
    SetParametroEditorFactory(&telas);
}
