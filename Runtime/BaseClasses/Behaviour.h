#pragma once
// Behaviour: a component that can be switched on and off. While it is enabled and its game object is active it
// sits in the update lists it needs (BehaviourManager.h); each concrete behaviour decides which lists those are
// and with which execution-order key, and owns one list node per list.

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Serialize/SerializeObject.h"
#include "Runtime/Utilities/LinkedList.h"

#include <cstdint>

class Behaviour;
using BehaviourListNode = ListNode<Behaviour>;

class Behaviour : public Fenra::Component
{
    FENRA_OBJECT(Behaviour, Fenra::Component)
    FENRA_DECLARE_OBJECT_SERIALIZE()
public:
    static constexpr uint32_t kEnabledMetaFlags = 0x101;

    Behaviour(BaseAllocator* allocator, ObjectCreationMode mode);

    /// Enters or leaves the lists to match the game object's active state.
    void AfterLoad(AfterLoadMode mode) override;
    /// Leaves the lists, whatever the mode.
    void Deactivate(DeactivateMode mode) override;

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Enabled, "m_Enabled", kEnabledMetaFlags);
        transfer.Align();
    }

    /// The slots the three passes call.
    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void LateUpdate() {}

    /// Stores the flag and enters or leaves the lists; nothing when the value does not change.
    virtual void SetEnabled(bool enabled);
    /// Links the behaviour's nodes into the lists it needs.
    virtual void AddToUpdateLists() = 0;
    /// Unlinks its nodes.
    virtual void RemoveFromUpdateLists() = 0;

    bool GetEnabled() const { return m_Enabled != 0; }
    /// Whether the behaviour is currently entered in its lists.
    bool IsAddedToManager() const { return m_IsAddedToManager; }

    /// In the lists exactly when active and enabled.
    void UpdateEnabledState(bool active);

private:
    uint8_t m_Enabled = 1;
    bool m_IsAddedToManager = false;
};
