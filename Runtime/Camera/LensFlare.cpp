/*
 * Keeps an entry in the flare manager for a LensFlare while it is in the update lists, and draws
 * flares for cameras that carry a flare layer. A LensFlare takes its handle when added and gives
 * it back when removed; in between, reloads in place, transform messages and several setters go
 * through UpdateFlare, which resends the whole entry. A FlareLayer instead registers the camera on
 * its own game object, and RenderCameraFlares checks that layer before it asks the manager to
 * draw.
 */
#include "Runtime/Camera/LensFlare.h"

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/FlareManager.h"
#include "Runtime/Graphics/Transform.h"

namespace
{
    // Binary 110, the bits of layers 1 and 2.
    constexpr uint32_t kDefaultIgnoreLayers = 6;

    /// The bit of a game-object layer; 0 for layers of 32 and more.
    uint32_t LayerBitOf(uint32_t layer)
    {
        // Shifting a 32-bit value by 32 or more is undefined, hence the test; layer 3 gives 8.
        return layer < 32 ? 1u << layer : 0u;
    }
} // namespace

FENRA_IMPLEMENT_CLASS_WITH_CALLBACKS(LensFlare, &LensFlare::InitializeLensFlareClass, nullptr)
FENRA_IMPLEMENT_OBJECT_SERIALIZE(LensFlare)
FENRA_IMPLEMENT_CLASS(FlareLayer)

LensFlare::LensFlare(BaseAllocator* allocator, ObjectCreationMode mode) : Behaviour(allocator, mode)
{
    m_IgnoreLayers.m_Bits = kDefaultIgnoreLayers;
}

void LensFlare::InitializeLensFlareClass()
{
    MessageHandler::RegisterMessageHandler(kClassID, kTransformChanged, &LensFlare::TransformChanged, 0);
}

void LensFlare::Reset()
{
    Behaviour::Reset();
    m_Color = ColorRGBAf(1.0f, 1.0f, 1.0f, 0.0f);
    m_Brightness = 1.0f;
    m_IgnoreLayers.m_Bits = kDefaultIgnoreLayers;
    m_Directional = false;
}

void LensFlare::AfterLoad(AfterLoadMode mode)
{
    Behaviour::AfterLoad(mode);
    const bool readFromFile =
        (static_cast<int32_t>(mode) & static_cast<int32_t>(AfterLoadMode::LoadedOnMainThread)) != 0;
    // A component read from a file gets its entry in AddToUpdateLists; one changed in place
    // resends its values now.
    if (!readFromFile && m_Handle != -1)
        UpdateFlare();
}

void LensFlare::AddToUpdateLists()
{
    // A repeated call keeps the handle, so one component does not take two entries.
    if (m_Handle == -1)
        m_Handle = GetFlareManager().AddFlare();
    UpdateFlare();
}

void LensFlare::RemoveFromUpdateLists()
{
    if (m_Handle == -1)
        return;
    GetFlareManager().RemoveFlare(m_Handle);
    // With -1 stored, UpdateFlare does nothing until the component is added again.
    m_Handle = -1;
}

void LensFlare::TransformChanged(Fenra::Component* receiver, int32_t, MessageData&)
{
    static_cast<LensFlare*>(receiver)->UpdateFlare();
}

void LensFlare::UpdateFlare()
{
    if (m_Handle == -1)
        return;
    Fenra::GameObject* gameObject = GetGameObject();
    const Transform* transform = gameObject != nullptr ? gameObject->GetComponent<Transform>() : nullptr;
    Vector3f position(0.0f, 0.0f, 0.0f);
    // One vector serves both kinds: a directional flare sends the world direction of its +Z axis,
    // another its position. Without a transform it stays zero.
    if (transform != nullptr)
        position = m_Directional ? transform->TransformDirection(Vector3f(0.0f, 0.0f, 1.0f)) : transform->GetPosition();
    const uint32_t layerBit = gameObject != nullptr ? LayerBitOf(gameObject->GetLayer()) : 0u;
    GetFlareManager().UpdateFlare(m_Handle, m_Flare, position, m_Directional, m_Brightness, m_Color, layerBit,
                                  m_IgnoreLayers.m_Bits);
}

void LensFlare::SetFlare(Flare* flare)
{
    m_Flare = flare;
    UpdateFlare();
}

void LensFlare::SetColor(const ColorRGBAf& color)
{
    m_Color = color;
    UpdateFlare();
}

void LensFlare::SetBrightness(float brightness)
{
    m_Brightness = brightness;
    UpdateFlare();
}

void FlareLayer::AddToUpdateLists()
{
    Fenra::GameObject* gameObject = GetGameObject();
    if (Camera* camera = gameObject != nullptr ? gameObject->GetComponent<Camera>() : nullptr)
        GetFlareManager().AddCamera(*camera);
}

void FlareLayer::RemoveFromUpdateLists()
{
    Fenra::GameObject* gameObject = GetGameObject();
    if (Camera* camera = gameObject != nullptr ? gameObject->GetComponent<Camera>() : nullptr)
        GetFlareManager().RemoveCamera(*camera);
}

void RenderCameraFlares(Camera& camera)
{
    Fenra::GameObject* gameObject = camera.GetGameObject();
    FlareLayer* layer = gameObject != nullptr ? gameObject->GetComponent<FlareLayer>() : nullptr;
    if (layer != nullptr && layer->GetEnabled() && layer->IsAddedToManager())
        GetFlareManager().RenderFlares();
}
