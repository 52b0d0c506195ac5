// Behaviour: the enabled flag and entering and leaving the update lists.

#include "Runtime/BaseClasses/Behaviour.h"

#include "Runtime/BaseClasses/BehaviourManager.h"

FENRA_IMPLEMENT_CLASS_WITH_CALLBACKS(Behaviour, &CreateBehaviourManagers, &DestroyBehaviourManagers)
FENRA_IMPLEMENT_OBJECT_SERIALIZE(Behaviour)

Behaviour::Behaviour(BaseAllocator* allocator, ObjectCreationMode mode) : Fenra::Component(allocator, mode) {}

void Behaviour::AfterLoad(AfterLoadMode mode)
{
    Fenra::Component::AfterLoad(mode);
    UpdateEnabledState(IsActive());
}

void Behaviour::Deactivate(DeactivateMode)
{
    UpdateEnabledState(false);
}

void Behaviour::SetEnabled(bool enabled)
{
    // An unchanged value must stop here.
    if (GetEnabled() == enabled)
        return;
    m_Enabled = enabled ? 1 : 0;
    UpdateEnabledState(IsActive());
}

void Behaviour::UpdateEnabledState(bool active)
{
    const bool shouldBeAdded = active && GetEnabled();
    // Entering twice would matter: AddBehaviour moves an already linked node to the end of the
    // pending list, so the behaviour would lose its place in the order.
    if (shouldBeAdded == m_IsAddedToManager)
        return;
    // Recorded before the virtual call, so a nested call that asks for the same state returns at
    // the check above.
    m_IsAddedToManager = shouldBeAdded;
    if (shouldBeAdded)
        AddToUpdateLists();
    else
        RemoveFromUpdateLists();
}
