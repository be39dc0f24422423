/*
 * Maps the two persisted members of the terminal configuration and keeps the list of screens to be
 * told when it changes.
 */
#include "sale/uModelConfiguracao.h"

#include <algorithm>

const TModelClass& TConfiguracao::ClassInfo()
{
    // Session, stock and label members have no Prop here, so they need filling on each start.
    static const TModelClass info = TModelClassBuilder<TConfiguracao>("TConfiguracao")
                                        .Table("CONFIGURACAO", "Configuração")
                                        .Prop("CONF_ID", &TConfiguracao::CONF_ID)
                                        .KeyField()
                                        .Field("CONF_ID", "CONF_ID", ftInteger, true, 0, 0, "", true)
                                        .Null_IF_Zero()
                                        .Prop("NRCaixa", &TConfiguracao::NRCaixa)
                                        .Field("NRCAIXA", "NRCAIXA", ftInteger, true, 0, 0, "", true)
                                        .Null_IF_Zero()
                                        .Build();
    return info;
}

void TConfiguracao::RegisterObserver(IObserverConfig* observer) { FObservers.push_back(observer); }

void TConfiguracao::RemoveObserver(IObserverConfig* observer)
{
    // Only the first match goes, and an unknown observer changes nothing.
    auto it = std::find(FObservers.begin(), FObservers.end(), observer);
    if (it != FObservers.end()) FObservers.erase(it);
}

void TConfiguracao::notityObserves()
{
    // A screen may remove itself while being told; walk a snapshot.
    const std::vector<IObserverConfig*> observers = FObservers;
    // An observer removed during the round is still called from the snapshot, so it must stay
    // alive until the round ends.
    for (IObserverConfig* o : observers)
        if (o) o->UpdateConfig();
}
