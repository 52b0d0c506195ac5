#pragma once
// OcclusionArea: a box of the level, relative to its game object, marked for precomputed visibility: a view
// volume, where cameras may stand, and a target volume, whose contents are tested for visibility at the given
// resolution. The visibility itself is computed when the level is built and arrives with the scene; at run time
// the component only keeps its settings. Values are stored as given, non-finite ones included.

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/SerializeObject.h"

#include <cstdint>

class OcclusionArea : public Fenra::Component
{
    FENRA_OBJECT(OcclusionArea, Fenra::Component)
    FENRA_DECLARE_OBJECT_SERIALIZE()
public:
    OcclusionArea(BaseAllocator* allocator, ObjectCreationMode mode) : Fenra::Component(allocator, mode) {}

    /// A unit box on the object, both a view and a target volume, resolution 0.
    void Reset() override;

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.SetVersion(2);
        transfer.Transfer(m_Size, "m_Size");
        transfer.Transfer(m_Center, "m_Center");
        transfer.Transfer(m_IsViewVolume, "m_IsViewVolume");
        transfer.Transfer(m_IsTargetVolume, "m_IsTargetVolume");
        transfer.Align();
        transfer.Transfer(m_TargetResolution, "m_TargetResolution");
    }

    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center) { m_Center = center; }
    const Vector3f& GetSize() const { return m_Size; }
    void SetSize(const Vector3f& size) { m_Size = size; }
    bool IsViewVolume() const { return m_IsViewVolume; }
    bool IsTargetVolume() const { return m_IsTargetVolume; }
    int32_t GetTargetResolution() const { return m_TargetResolution; }

private:
    Vector3f m_Size = Vector3f(1.0f, 1.0f, 1.0f);
    Vector3f m_Center = Vector3f(0.0f, 0.0f, 0.0f);
    bool m_IsViewVolume = true;
    bool m_IsTargetVolume = true;
    int32_t m_TargetResolution = 0;
};
