#pragma once
// Halo: the component that shows a soft glowing disc of its colour and size at its transform, registered with
// the level's halo manager while enabled and active. HaloLayer: a camera component kept for files; halos draw for
// every camera whose culling mask holds their layer, with or without it. Main thread only.

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Math/Color.h"

class Halo : public Behaviour
{
    FENRA_OBJECT(Halo, Behaviour)
    FENRA_DECLARE_OBJECT_SERIALIZE()
public:
    Halo(BaseAllocator* allocator, ObjectCreationMode mode);

    void Reset() override;
    void AfterLoad(AfterLoadMode mode) override;

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Color, "m_Color", 0x800);
        transfer.Transfer(m_Size, "m_Size", 0x800);
    }

    void AddToUpdateLists() override;
    void RemoveFromUpdateLists() override;

    const ColorRGBA32& GetColor() const { return m_Color; }
    void SetColor(const ColorRGBA32& color) { m_Color = color; }
    float GetSize() const { return m_Size; }
    void SetSize(float size) { m_Size = size; }
    /// The halo manager's handle, 0 while not registered.
    int GetHandle() const { return m_Handle; }
    /// Sends the current values to the manager.
    void UpdateHalo();

    static void InitializeHaloClass();

private:
    static void TransformChanged(Fenra::Component* receiver, int32_t mask, MessageData& data);

    ColorRGBA32 m_Color = ColorRGBA32(128, 128, 128, 255);
    float m_Size = 5.0f;
    int m_Handle = 0;
};

class HaloLayer : public Behaviour
{
    FENRA_OBJECT(HaloLayer, Behaviour)
public:
    HaloLayer(BaseAllocator* allocator, ObjectCreationMode mode) : Behaviour(allocator, mode) {}

    void AddToUpdateLists() override {}
    void RemoveFromUpdateLists() override {}
};
