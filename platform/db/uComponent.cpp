/*
 * Keeps two relations between objects: ownership, where the owner deletes what it holds, and
 * mutual watching, where either side hears when the other goes. The destructor undoes both in a
 * fixed order: it tells the watchers, deletes the owned components, then leaves its own owner's
 * list.
 */
#include "platform/db/uComponent.h"

#include "platform/uSysUtils.h"

#include <algorithm>

TComponent::TComponent(TComponent* AOwner)
{
    if (AOwner) AOwner->InsertComponent(this);
}

TComponent::~TComponent()
{
    FDestroying = true;
    // Tell the ones that watch us, then stop watching others.
    auto notifies = FFreeNotifies;
    FFreeNotifies.clear();
    for (TComponent* c : notifies) {
        c->FFreeNotifies.erase(std::remove(c->FFreeNotifies.begin(), c->FFreeNotifies.end(), this),
                               c->FFreeNotifies.end());
        // The derived parts of this object are already destroyed here, so a Notification may
        // compare the pointer but not use it as the derived type.
        c->Notification(this);
    }
    // Owned components go last to first, as they were created.
    while (!FComponents.empty()) {
        TComponent* c = FComponents.back();
        FComponents.pop_back();
        // With the owner cleared, the child's destructor skips RemoveComponent; its entry is
        // already off the list.
        c->FOwner = nullptr;
        delete c;
    }
    if (FOwner) FOwner->RemoveComponent(this);
}

TComponent* TComponent::FindComponent(const std::string& name) const
{
    for (TComponent* c : FComponents)
        if (SameText(c->FName, name)) return c;
    return nullptr;
}

void TComponent::FreeNotification(TComponent* other)
{
    if (!other || other == this) return;
    if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), other) == FFreeNotifies.end())
        FFreeNotifies.push_back(other);
    // The link is recorded on both sides, so whichever object goes first finds the other and
    // unlinks itself.
    if (std::find(other->FFreeNotifies.begin(), other->FFreeNotifies.end(), this) == other->FFreeNotifies.end())
        other->FFreeNotifies.push_back(this);
}

void TComponent::RemoveFreeNotification(TComponent* other)
{
    if (!other) return;
    FFreeNotifies.erase(std::remove(FFreeNotifies.begin(), FFreeNotifies.end(), other), FFreeNotifies.end());
    other->FFreeNotifies.erase(std::remove(other->FFreeNotifies.begin(), other->FFreeNotifies.end(), this),
                               other->FFreeNotifies.end());
}

void TComponent::InsertComponent(TComponent* c)
{
    FComponents.push_back(c);
    c->FOwner = this;
}

void TComponent::RemoveComponent(TComponent* c)
{
    FComponents.erase(std::remove(FComponents.begin(), FComponents.end(), c), FComponents.end());
    c->FOwner = nullptr;
}
