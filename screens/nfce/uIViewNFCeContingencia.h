#pragma once
// The contingency screen's view and controller as they see each other,
// without Qt: the view keeps the selected sale numbers and runs the buttons,
// the controller carries the commands out through the NFC-e business object.

#include <functional>
#include <memory>
#include <vector>

class IControllerNFCeContingencia {
public:
    virtual ~IControllerNFCeContingencia() = default;
    virtual void Enviar() = 0;
    virtual void RefazerXML() = 0;
    virtual void NovoXML() = 0;
    virtual void LigarContingencia() = 0;
    virtual void DesligarContingencia() = 0;
};

class IViewNFCeContingencia {
public:
    virtual ~IViewNFCeContingencia() = default;
    // The view's own list of selected sale numbers, in selection order.
    virtual std::vector<int>& GetListaSelecionados() = 0;
    // Shows the view modally; returns when it has closed.
    virtual void MostrarModal() = 0;
};

using TCriadorViewNFCeContingencia =
    std::function<std::unique_ptr<IViewNFCeContingencia>(IControllerNFCeContingencia&)>;
std::unique_ptr<IViewNFCeContingencia> CriarViewNFCeContingenciaPadrao(IControllerNFCeContingencia& controller);
