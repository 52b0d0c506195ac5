/*
 * Keeps one halo manager entry in step with a component. Entering the update lists obtains a
 * handle, leaving them gives it back, and UpdateHalo pushes position, colour, size and layer bit
 * in between. m_Handle is the only link to the entry, with 0 meaning unregistered, so pushes
 * before AddToUpdateLists do nothing. Transform changes arrive as messages and end in the same
 * push.
 */
#include "Runtime/Camera/Halo.h"

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Camera/HaloManager.h"
#include "Runtime/Graphics/Transform.h"

namespace
{
    /// The bit of a game-object layer; 0 for layers of 32 and more.
    uint32_t LayerBitOf(uint32_t layer)
    {
        // The range check comes first because shifting a 32-bit value by 32 or more is undefined.
        return layer < 32 ? 1u << layer : 0u;
    }
} // namespace

FENRA_IMPLEMENT_CLASS_WITH_CALLBACKS(Halo, &Halo::InitializeHaloClass, nullptr)
FENRA_IMPLEMENT_OBJECT_SERIALIZE(Halo)
FENRA_IMPLEMENT_CLASS(HaloLayer)

Halo::Halo(BaseAllocator* allocator, ObjectCreationMode mode) : Behaviour(allocator, mode) {}

void Halo::InitializeHaloClass()
{
    MessageHandler::RegisterMessageHandler(kClassID, kTransformChanged, &Halo::TransformChanged, 0);
}

void Halo::Reset()
{
    Behaviour::Reset();
    m_Color = ColorRGBA32(128, 128, 128, 255);
    m_Size = 5.0f;
}

void Halo::AfterLoad(AfterLoadMode mode)
{
    Behaviour::AfterLoad(mode);
    const bool readFromFile =
        (static_cast<int32_t>(mode) & static_cast<int32_t>(AfterLoadMode::LoadedOnMainThread)) != 0;
    // New values are pushed only for a component that already holds an entry.
    if (!readFromFile && m_Handle != 0)
        UpdateHalo();
}

void Halo::AddToUpdateLists()
{
    HaloManager* manager = GetHaloManagerPtr();
    if (manager == nullptr)
        return;
    // A repeated call keeps the handle, so the component never owns two entries and only its
    // values are sent again.
    if (m_Handle == 0)
        m_Handle = manager->AddHalo();
    UpdateHalo();
}

void Halo::RemoveFromUpdateLists()
{
    if (m_Handle == 0)
        return;
    if (HaloManager* manager = GetHaloManagerPtr())
        manager->RemoveHalo(m_Handle);
    // Cleared even when the manager is gone, so the next AddToUpdateLists asks for a fresh handle.
    m_Handle = 0;
}

void Halo::TransformChanged(Fenra::Component* receiver, int32_t, MessageData&)
{
    static_cast<Halo*>(receiver)->UpdateHalo();
}

void Halo::UpdateHalo()
{
    HaloManager* manager = GetHaloManagerPtr();
    if (m_Handle == 0 || manager == nullptr)
        return;
    Fenra::GameObject* gameObject = GetGameObject();
    const Transform* transform = gameObject != nullptr ? gameObject->GetComponent<Transform>() : nullptr;
    const Vector3f position = transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
    // Layer 3 gives 1 << 3 = 8. A mask of 0 shares no bit with a camera's mask, so such a halo is
    // not drawn.
    const uint32_t layerBit = gameObject != nullptr ? LayerBitOf(gameObject->GetLayer()) : 0u;
    manager->UpdateHalo(m_Handle, position, m_Color, m_Size, layerBit);
}
