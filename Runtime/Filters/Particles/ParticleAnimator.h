#pragma once
// ParticleAnimator: makes the particles of the emitter on its game object live. Each frame, after emission, it
// takes the frame's time off every particle's energy and removes the dead (the last particle moves into the freed
// slot), animates colour over each particle's life through five keys, applies force, damping, random force and a
// spin about an axis to the velocities, moves and grows the particles and rebuilds the system's bounds. With
// autodestruct on it destroys its game object once the system has had particles and has none left.
//
// The largest size a particle can reach, which the renderer widens its bounds by, is the larger of the emitter's
// maxSize times the growth over a whole life and the sum of the two, so growing particles are never culled while
// still on screen. Main thread only; all animators share one generator.

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Filters/Particles/ParticleStruct.h"
#include "Runtime/Serialize/SerializeObject.h"

class ParticleAnimator : public Fenra::Component
{
    FENRA_OBJECT(ParticleAnimator, Fenra::Component)
    FENRA_DECLARE_OBJECT_SERIALIZE()
public:
    /// The colour keys, from birth (0) to death (4).
    static constexpr int kColorKeys = 5;

    enum AutodestructState : int
    {
        kAutodestructOff = 0,
        kAutodestructOn = 1,
        /// On, and the system has had particles: it is destroyed the first frame it has none.
        kAutodestructArmed = 2,
    };

    ParticleAnimator(BaseAllocator* allocator, ObjectCreationMode mode);

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_DoesAnimateColor, "Does Animate Color?");
        transfer.Align();
        transfer.Transfer(m_ColorAnimation[0], "colorAnimation[0]", 0x800);
        transfer.Transfer(m_ColorAnimation[1], "colorAnimation[1]", 0x800);
        transfer.Transfer(m_ColorAnimation[2], "colorAnimation[2]", 0x800);
        transfer.Transfer(m_ColorAnimation[3], "colorAnimation[3]", 0x800);
        transfer.Transfer(m_ColorAnimation[4], "colorAnimation[4]", 0x800);
        transfer.Transfer(m_WorldRotationAxis, "worldRotationAxis");
        transfer.Transfer(m_LocalRotationAxis, "localRotationAxis");
        transfer.Transfer(m_SizeGrow, "sizeGrow", 0x800);
        transfer.Transfer(m_RndForce, "rndForce", 0x800);
        transfer.Transfer(m_Force, "force", 0x800);
        transfer.Transfer(m_Damping, "damping", 0x800);
        transfer.Transfer(m_StopSimulation, "stopSimulation", 1);
        bool autodestruct = m_Autodestruct != kAutodestructOff;
        transfer.Transfer(autodestruct, "autodestruct");
        transfer.Align();
        // Reading keeps an armed system armed.
        if (transfer.IsReading())
            m_Autodestruct = !autodestruct ? kAutodestructOff
                                           : (m_Autodestruct == kAutodestructOff ? kAutodestructOn : m_Autodestruct);
    }

    /// One frame of the emitter's particles (the emitter calls it after emission).
    void Animate(ParticleArray& particles, ParticleSystemInfo& info, float deltaTime);
    /// Whether the system is due to be destroyed once it has no particles: autodestruct is on, the application
    /// plays, and the system has had particles or has emitted and stopped emitting.
    bool AutodestructPending(const ParticleSystemInfo& info) const;

    // [SECTION] Settings

    bool GetDoesAnimateColor() const { return m_DoesAnimateColor; }
    void SetDoesAnimateColor(bool animate) { m_DoesAnimateColor = animate; }
    const Vector3f& GetWorldRotationAxis() const { return m_WorldRotationAxis; }
    void SetWorldRotationAxis(const Vector3f& axis) { m_WorldRotationAxis = axis; }
    const Vector3f& GetLocalRotationAxis() const { return m_LocalRotationAxis; }
    void SetLocalRotationAxis(const Vector3f& axis) { m_LocalRotationAxis = axis; }
    const Vector3f& GetRndForce() const { return m_RndForce; }
    void SetRndForce(const Vector3f& force) { m_RndForce = force; }
    const Vector3f& GetForce() const { return m_Force; }
    void SetForce(const Vector3f& force) { m_Force = force; }
    float GetDamping() const { return m_Damping; }
    void SetDamping(float damping) { m_Damping = damping; }
    float GetSizeGrow() const { return m_SizeGrow; }
    void SetSizeGrow(float grow) { m_SizeGrow = grow; }
    bool GetStopSimulation() const { return m_StopSimulation; }
    void SetStopSimulation(bool stop) { m_StopSimulation = stop; }
    bool GetAutodestruct() const { return m_Autodestruct != kAutodestructOff; }
    /// On (not armed) or off: setting it again disarms an armed system.
    void SetAutodestruct(bool autodestruct) { m_Autodestruct = autodestruct ? kAutodestructOn : kAutodestructOff; }
    AutodestructState GetAutodestructState() const { return m_Autodestruct; }
    /// The five keys as floats (each byte / 255).
    void GetColorAnimation(ColorRGBAf* colors) const;
    void SetColorAnimation(const ColorRGBAf* colors);
    ColorRGBA32 GetColorKey(int key) const { return m_ColorAnimation[key]; }
    void SetColorKey(int key, ColorRGBA32 color) { m_ColorAnimation[key] = color; }

    /// The largest size a particle of a system can reach: the larger of maxSize x (1 + grow)^maxEnergy and
    /// maxSize + (1 + grow)^maxEnergy (a value that is not a number gives way to the other).
    static float MaxGrownSize(float maxEmitterSize, float sizeGrow, float maxEnergy);

private:
    void AnimateParticles(ParticleArray& particles, ParticleSystemInfo& info, float deltaTime);

    Vector3f m_WorldRotationAxis = Vector3f::zero;
    Vector3f m_LocalRotationAxis = Vector3f::zero;
    Vector3f m_RndForce = Vector3f::zero;
    Vector3f m_Force = Vector3f::zero;
    /// The fraction of the velocity kept per second.
    float m_Damping = 1.0f;
    /// Relative growth of the size per second.
    float m_SizeGrow = 0.0f;
    ColorRGBA32 m_ColorAnimation[kColorKeys];
    AutodestructState m_Autodestruct = kAutodestructOff;
    bool m_DoesAnimateColor = true;
    bool m_StopSimulation = false;
};
