#pragma once
// The terminal configuration: row 1 of the local CONFIGURACAO says which
// terminal this is; at start-up it is completed with the open cash session
// and the stock and scale-label settings of the numbered parameters, which
// the rest of the run consults. Screens that show these values observe it.

#include "persistence/uBaseData.h"

#include "sale/uModelCaixaControle.h"

#include <memory>
#include <vector>

enum TTipoEstoque { teNormal, teLoteMaisVelho, teLoteNoPdv };
enum TTipoEtiqueta { etqQTD, etqPreco };

class IObserverConfig {
public:
    virtual ~IObserverConfig() = default;
    virtual void UpdateConfig() = 0;
};

class IObservableConfig {
public:
    virtual ~IObservableConfig() = default;
    virtual void RegisterObserver(IObserverConfig* observer) = 0;
    virtual void RemoveObserver(IObserverConfig* observer) = 0;
    virtual void notityObserves() = 0;
};

class TConfiguracao : public TBaseData, public IObservableConfig {
    DECLARE_MODEL(TConfiguracao, TBaseData)
public:
    TConfiguracao() = default;

    // Persisted.
    int CONF_ID = 0;
    int NRCaixa = 0;

    // Filled when the configuration loads; setting them notifies nobody.
    bool CaixaAberto = false;
    TTipoEstoque TipoEstoque = teNormal;
    bool ForcarLoteEstoque = false;
    bool Parametro65 = false;
    bool EtiquetaDeBalanca = false;
    int QTD_De_Digitos_Codigo = 0;
    TTipoEtiqueta Etiqueta = etqQTD;

    // The open cash session, nullptr when none. The closing keeps the closed
    // session here with CaixaAberto False.
    TCaixaControle* CaixaControle() const { return FCaixaControle.get(); }
    void SetCaixaControle(std::unique_ptr<TCaixaControle> Value) { FCaixaControle = std::move(Value); }

    // Observers are borrowed screens; the same one registered twice is told
    // twice.
    void RegisterObserver(IObserverConfig* observer) override;
    // Removes the first registration only.
    void RemoveObserver(IObserverConfig* observer) override;
    void notityObserves() override;
    int ObserverCount() const { return int(FObservers.size()); }

private:
    std::unique_ptr<TCaixaControle> FCaixaControle;
    std::vector<IObserverConfig*> FObservers;
};
