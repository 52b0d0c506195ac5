#pragma once
// WindZone: blows on trees, either along its forward axis over the whole world (directional, mode 0) or outward
// from its position within a radius (spherical, any other mode). Its strength pulses with a slow three-cosine
// wave that also varies across the world, so neighbouring trees sway out of step. A zone counts while it sits in
// the behaviour update lists (enabled on an active game object); the force on a box is the sum over all counting
// zones, in the order they became active: x, y, z the direction times the strength, w the turbulence.
// Main thread only.

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Serialize/SerializeObject.h"
#include "Runtime/Utilities/LinkedList.h"

#include <cstdint>

class WindZone;
using WindZoneList = List<WindZone>;

class WindZone : public Behaviour
{
    FENRA_OBJECT(WindZone, Behaviour)
    FENRA_DECLARE_OBJECT_SERIALIZE()
public:
    enum Mode : int32_t
    {
        kDirectional = 0,
        kSpherical = 1
    };

    WindZone(BaseAllocator* allocator, ObjectCreationMode mode);
    ~WindZone() override;

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Mode, "m_Mode", 0);
        transfer.Transfer(m_Radius, "m_Radius", 0);
        transfer.Transfer(m_WindMain, "m_WindMain", 0);
        transfer.Transfer(m_WindTurbulence, "m_WindTurbulence", 0);
        transfer.Transfer(m_WindPulseMagnitude, "m_WindPulseMagnitude", 0);
        transfer.Transfer(m_WindPulseFrequency, "m_WindPulseFrequency", 0);
    }

    void AddToUpdateLists() override;
    void RemoveFromUpdateLists() override;

    /// The force of this zone on a box at the time (seconds). A spherical zone of radius 0 or less reaches
    /// nothing; a zone with no direction (a zero forward axis, or a box whose target is the zone's own position)
    /// pushes nowhere but keeps its turbulence.
    Vector4f ComputeWindForce(const AABB& bounds, float time) const;

    // Stored as given: nothing is validated or clamped.
    int32_t GetMode() const { return m_Mode; }
    void SetMode(int32_t mode) { m_Mode = mode; }
    float GetRadius() const { return m_Radius; }
    void SetRadius(float radius) { m_Radius = radius; }
    float GetWindMain() const { return m_WindMain; }
    void SetWindMain(float value) { m_WindMain = value; }
    float GetWindTurbulence() const { return m_WindTurbulence; }
    void SetWindTurbulence(float value) { m_WindTurbulence = value; }
    float GetWindPulseMagnitude() const { return m_WindPulseMagnitude; }
    void SetWindPulseMagnitude(float value) { m_WindPulseMagnitude = value; }
    float GetWindPulseFrequency() const { return m_WindPulseFrequency; }
    void SetWindPulseFrequency(float value) { m_WindPulseFrequency = value; }

    bool IsListed() const { return m_Node.IsInList(); }

private:
    int32_t m_Mode = kDirectional;
    float m_Radius = 20.0f;
    float m_WindMain = 1.0f;
    float m_WindTurbulence = 1.0f;
    float m_WindPulseMagnitude = 0.5f;
    float m_WindPulseFrequency = 0.01f;
    ListNode<WindZone> m_Node;
};

/// The zones that blow now, in the order they became active. Made on first use; emptied at exit.
WindZoneList& GetWindZoneList();

/// The component-wise sum of every zone's force on the box, at the time since the level was loaded.
Vector4f ComputeTotalWindForce(WindZoneList& zones, const AABB& bounds);
/// The same at a given time (seconds).
Vector4f ComputeTotalWindForce(WindZoneList& zones, const AABB& bounds, float time);
