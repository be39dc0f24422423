/*
 * Keeps the status observers as borrowed pointers in registration order and tells them on request;
 * a null one is stored but skipped.
 */
#include "sale/uIImpressoraProxy.h"

#include "sale/uIDispositivos.h"

#include <algorithm>

void TImpressoraProxy::RegisterObserver(IObserverImpressora* observer)
{
    FObservers.push_back(observer);
    if (observer) observer->UpdateImpressora();
}

void TImpressoraProxy::RemoveObserver(IObserverImpressora* observer)
{
    auto it = std::find(FObservers.begin(), FObservers.end(), observer);
    // Erases one entry, so an observer registered twice needs two calls.
    if (it != FObservers.end()) FObservers.erase(it);
}

void TImpressoraProxy::notityObserves()
{
    // Over a copy: an observer may remove itself while it is told.
    const auto observers = FObservers;
    for (IObserverImpressora* o : observers)
        if (o) o->UpdateImpressora();
}
