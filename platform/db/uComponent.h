#pragma once
// Owner/owned objects of the database layer, the way data modules hold their
// datasets and providers: an owner frees what it owns when it goes, and an
// owned object freed earlier leaves its owner's list first.

#include <string>
#include <vector>

class TComponent {
public:
    explicit TComponent(TComponent* AOwner = nullptr);
    virtual ~TComponent();
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    TComponent* Owner() const { return FOwner; }
    const std::string& Name() const { return FName; }
    void SetName(const std::string& n) { FName = n; }
    int ComponentCount() const { return int(FComponents.size()); }
    TComponent* Components(int i) const { return FComponents.at(size_t(i)); }
    // Case-insensitive lookup of an owned component by name; nullptr when absent.
    TComponent* FindComponent(const std::string& name) const;

    // Asks to be told (through Notification) when other goes away.
    void FreeNotification(TComponent* other);
    void RemoveFreeNotification(TComponent* other);

protected:
    // Called on every component that asked for it, while removed is being freed.
    virtual void Notification(TComponent* removed) {}

private:
    void InsertComponent(TComponent* c);
    void RemoveComponent(TComponent* c);

    TComponent* FOwner = nullptr;
    std::string FName;
    std::vector<TComponent*> FComponents;
    std::vector<TComponent*> FFreeNotifies;
    bool FDestroying = false;
};

// Container of datasets, providers and statements; frees them with itself.
class TDataModule : public TComponent {
public:
    explicit TDataModule(TComponent* AOwner = nullptr) : TComponent(AOwner) {}
};
