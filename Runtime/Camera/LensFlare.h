#pragma once
// LensFlare: the component that shows a flare asset at its transform (or, directional, for a light shining along
// its +Z), registered with the flare manager while enabled and active. FlareLayer: the camera component that
// makes its camera fade and draw the flares. Main thread only.

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/BitField.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/Flare.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Serialize/SerializePPtr.h"

class LensFlare : public Behaviour
{
    FENRA_OBJECT(LensFlare, Behaviour)
    FENRA_DECLARE_OBJECT_SERIALIZE()
public:
    LensFlare(BaseAllocator* allocator, ObjectCreationMode mode);

    void Reset() override;
    void AfterLoad(AfterLoadMode mode) override;

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Flare, "m_Flare", 0x800);
        transfer.Transfer(m_Color, "m_Color", 0x800);
        transfer.Transfer(m_Brightness, "m_Brightness");
        transfer.Transfer(m_IgnoreLayers, "m_IgnoreLayers");
        transfer.Transfer(m_Directional, "m_Directional");
        transfer.Align();
    }

    void AddToUpdateLists() override;
    void RemoveFromUpdateLists() override;

    Flare* GetFlare() const { return m_Flare; }
    void SetFlare(Flare* flare);
    const ColorRGBAf& GetColor() const { return m_Color; }
    void SetColor(const ColorRGBAf& color);
    float GetBrightness() const { return m_Brightness; }
    void SetBrightness(float brightness);
    uint32_t GetIgnoreLayers() const { return m_IgnoreLayers.m_Bits; }
    void SetIgnoreLayers(uint32_t layers) { m_IgnoreLayers.m_Bits = layers; }
    bool GetDirectional() const { return m_Directional; }
    void SetDirectional(bool directional) { m_Directional = directional; }

    /// The flare manager's entry, -1 while not registered.
    int GetHandle() const { return m_Handle; }
    /// Sends the current values to the manager.
    void UpdateFlare();

    static void InitializeLensFlareClass();

private:
    static void TransformChanged(Fenra::Component* receiver, int32_t mask, MessageData& data);

    PPtr<Flare> m_Flare;
    ColorRGBAf m_Color = ColorRGBAf(1.0f, 1.0f, 1.0f, 0.0f);
    float m_Brightness = 1.0f;
    BitField m_IgnoreLayers;
    bool m_Directional = false;
    int m_Handle = -1;
};

class FlareLayer : public Behaviour
{
    FENRA_OBJECT(FlareLayer, Behaviour)
public:
    FlareLayer(BaseAllocator* allocator, ObjectCreationMode mode) : Behaviour(allocator, mode) {}

    /// Registers the camera of the game object with the flare manager: its brightnesses start at 0.
    void AddToUpdateLists() override;
    void RemoveFromUpdateLists() override;
};

/// When the camera's game object has an enabled flare layer, its flares fade and draw; the camera's render calls
/// this after the scene.
void RenderCameraFlares(class Camera& camera);
