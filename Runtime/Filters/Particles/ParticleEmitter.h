#pragma once
// ParticleEmitter: the abstract base of the emitters, the component that owns a particle system's particles and
// drives its frame. Once a frame (UpdateAllParticleSystems, from the player loop) every emitter on an active game
// object emits, then hands its particles to the animator, the collider and the renderer of its game object, in
// that order. The derived emitters decide where new particles appear (InitNewParticles).
//
// Rules:
// - The particle array never holds more than kMaxParticleCount particles: EmitParticles clamps, EmitSingle
//   refuses, WriteParticles truncates. Continuous emission reserves the steady-state count once and never grows
//   the array past its capacity, so an emitter without an animator (nothing ages its particles) fills up and
//   stops.
// - The emitter list holds the emitters of active game objects in the order they joined; an emitter may leave it
//   while it is being stepped.
// - Sizes, energies and emissions that are negative or not a number count as 0 (the setters, and CheckConsistency
//   on every load), so the room and count arithmetic is always defined.
// Main thread only.

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Filters/Particles/ParticleStruct.h"
#include "Runtime/Math/FloatMath.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Random.h"
#include "Runtime/Serialize/SerializeObject.h"
#include "Runtime/Utilities/LinkedList.h"

#include <cstddef>

class ParticleAnimator;

/// The world particle collider's frame over the particles of its game object. The collider lives with the physics
/// world, above the particle system, so its class installs this step (ParticleEmitter::SetColliderStep) and the
/// emitter finds the component by class ID.
using ParticleColliderStep = void (*)(Fenra::Component& collider, ParticleArray& particles, ParticleSystemInfo& info,
                                      float deltaTime);

/// A particle as scripts see it: angles in degrees, the colour as four floats (60 bytes).
struct ManagedParticle
{
    Vector3f position;
    Vector3f velocity;
    float size;
    /// Degrees.
    float rotation;
    /// Degrees per second.
    float angularVelocity;
    float energy;
    float startEnergy;
    ColorRGBAf color;
};
static_assert(sizeof(ManagedParticle) == 60, "the scripts' Particle is 60 bytes");

class ParticleEmitter : public Fenra::Component
{
    FENRA_OBJECT(ParticleEmitter, Fenra::Component)
    FENRA_DECLARE_OBJECT_SERIALIZE()
public:
    ParticleEmitter(BaseAllocator* allocator, ObjectCreationMode mode);

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.SetVersion(2);
        transfer.Transfer(m_Enabled, "m_Enabled", 1);
        transfer.Transfer(m_Emit, "m_Emit", 0x800);
        transfer.Align();
        transfer.Transfer(m_MinSize, "minSize", 0x800);
        transfer.Transfer(m_MaxSize, "maxSize", 0x800);
        transfer.Transfer(m_MinEnergy, "minEnergy", 0x800);
        transfer.Transfer(m_MaxEnergy, "maxEnergy", 0x800);
        transfer.Transfer(m_MinEmission, "minEmission", 0x800);
        transfer.Transfer(m_MaxEmission, "maxEmission", 0x800);
        transfer.Transfer(m_WorldVelocity, "worldVelocity", 0x800);
        transfer.Transfer(m_LocalVelocity, "localVelocity", 0x800);
        transfer.Transfer(m_RndVelocity, "rndVelocity", 0x800);
        transfer.Transfer(m_EmitterVelocityScale, "emitterVelocityScale");
        transfer.Transfer(m_TangentVelocity, "tangentVelocity");
        transfer.Transfer(m_AngularVelocity, "angularVelocity", 0x800);
        transfer.Transfer(m_RndAngularVelocity, "rndAngularVelocity", 0x800);
        transfer.Transfer(m_RndRotation, "rndRotation", 0x800);
        transfer.Transfer(m_UseWorldSpace, "Simulate in Worldspace?");
        transfer.Transfer(m_OneShot, "m_OneShot");
    }

    /// Clamps as CheckConsistency, snaps the emitter's position when active, empties a one-shot emitter, joins or
    /// leaves the emitter list.
    void AfterLoad(AfterLoadMode mode) override;
    /// Negative or non-finite sizes, energies and emissions become 0.
    void CheckConsistency() override;
    /// Has-emitted is cleared and the emitter leaves the list; its particles stay.
    void Deactivate(DeactivateMode mode) override;

    // [SECTION] The frame

    /// Steps every emitter of the list with the time manager's delta time, in joining order.
    static void UpdateAllParticleSystems();
    /// One emitter's frame: emission, then the animator, the collider and the renderer of the game object.
    /// Nothing happens unless the game object is active and the emitter enabled.
    void StepSystem(float deltaTime);
    /// The continuous or one-shot emission of one frame of deltaTime seconds.
    void EmitForFrame(float deltaTime);
    /// Emits count particles now (fewer when the cap is reached). inverseDeltaTime scales the emitter's own motion
    /// into the base velocity; 0 leaves it out.
    void EmitParticles(size_t count, float inverseDeltaTime);
    /// Appends one particle (angles in degrees); ignored when the system is full.
    void EmitSingle(const Vector3f& position, const Vector3f& velocity, float size, float energy, ColorRGBA32 color,
                    float rotation, float angularVelocity);
    /// Empties the array; its capacity stays.
    void ClearParticles();
    /// Both emitter positions become the current one (the origin when simulating locally).
    void SnapEmitterPosition();

    // [SECTION] Scripts' view of the particles

    size_t GetParticleCount() const { return m_Particles.size(); }
    /// Particles first..first + count - 1 into out, angles in degrees; logs and copies nothing when out of range.
    void ReadParticles(ManagedParticle* out, int first, int count) const;
    /// Replaces the particles (at most kMaxParticleCount, logged beyond); those of energy 0 or less are dropped,
    /// the others keep their order. The bounds grow by every input position.
    void WriteParticles(const ManagedParticle* in, size_t count);

    // [SECTION] Settings

    bool GetEmit() const { return m_Emit; }
    /// Switching emission on snaps the emitter's position, so the next burst does not spread along the way it
    /// moved while off.
    void SetEmit(bool emit);
    bool GetEnabled() const { return m_Enabled; }
    /// A disabled emitter stays in the list but its step does nothing: its particles freeze and are still drawn.
    void SetEnabled(bool enabled) { m_Enabled = enabled; }
    bool GetOneShot() const { return m_OneShot; }
    void SetOneShot(bool oneShot) { m_OneShot = oneShot; }
    bool GetUseWorldSpace() const { return m_UseWorldSpace; }
    void SetUseWorldSpace(bool useWorldSpace) { m_UseWorldSpace = useWorldSpace; }
    bool GetRndRotation() const { return m_RndRotation; }
    void SetRndRotation(bool rndRotation) { m_RndRotation = rndRotation; }

    // The sizes, energies and emissions store 0 for a negative value or one that is not a number.
    float GetMinSize() const { return m_MinSize; }
    void SetMinSize(float value) { m_MinSize = NonNegative(value); }
    float GetMaxSize() const { return m_MaxSize; }
    void SetMaxSize(float value) { m_MaxSize = NonNegative(value); }
    float GetMinEnergy() const { return m_MinEnergy; }
    void SetMinEnergy(float value) { m_MinEnergy = NonNegative(value); }
    float GetMaxEnergy() const { return m_MaxEnergy; }
    void SetMaxEnergy(float value) { m_MaxEnergy = NonNegative(value); }
    float GetMinEmission() const { return m_MinEmission; }
    void SetMinEmission(float value) { m_MinEmission = NonNegative(value); }
    float GetMaxEmission() const { return m_MaxEmission; }
    void SetMaxEmission(float value) { m_MaxEmission = NonNegative(value); }

    float GetEmitterVelocityScale() const { return m_EmitterVelocityScale; }
    void SetEmitterVelocityScale(float value) { m_EmitterVelocityScale = value; }
    float GetAngularVelocity() const { return m_AngularVelocity; }
    void SetAngularVelocity(float value) { m_AngularVelocity = value; }
    float GetRndAngularVelocity() const { return m_RndAngularVelocity; }
    void SetRndAngularVelocity(float value) { m_RndAngularVelocity = NonNegative(value); }
    const Vector3f& GetWorldVelocity() const { return m_WorldVelocity; }
    void SetWorldVelocity(const Vector3f& value) { m_WorldVelocity = value; }
    const Vector3f& GetLocalVelocity() const { return m_LocalVelocity; }
    void SetLocalVelocity(const Vector3f& value) { m_LocalVelocity = value; }
    const Vector3f& GetRndVelocity() const { return m_RndVelocity; }
    void SetRndVelocity(const Vector3f& value) { m_RndVelocity = value; }
    const Vector3f& GetTangentVelocity() const { return m_TangentVelocity; }
    void SetTangentVelocity(const Vector3f& value) { m_TangentVelocity = value; }

    // [SECTION] What the siblings share

    ParticleArray& GetParticles() { return m_Particles; }
    const ParticleArray& GetParticles() const { return m_Particles; }
    ParticleSystemInfo& GetInfo() { return m_Info; }
    const ParticleSystemInfo& GetInfo() const { return m_Info; }
    float GetEmissionRemainder() const { return m_EmissionRemainder; }
    bool IsInEmitterList() const { return m_EmitterNode.IsInList(); }
    /// Joins the list when it should be in it and is not; leaves it in the opposite case.
    void SetInEmitterList(bool inList);
    /// Empties the emitter list (program exit).
    static void ClearEmitterList();
    /// The step StepSystem runs for a world particle collider (class 76) on the game object; null runs none.
    static void SetColliderStep(ParticleColliderStep step);
    static constexpr int32_t kWorldParticleColliderClassID = 76;

    /// 0 for a negative value or one that is not a number, else the value.
    static float NonNegative(float value) { return value >= 0.0f ? value : 0.0f; }

protected:
    /// Initialises the particles from first to the end of the array and grows the info bounds by each position.
    virtual void InitNewParticles(ParticleArray& particles, const Vector3f& baseVelocity, const Matrix3x3f& rotation,
                                  size_t first) = 0;
    /// The energy drawn from the shape's generator, clamped to 0..1e20: start energy e, energy e + dt + 0.001
    /// (the animator takes dt off in the same frame).
    void AssignEnergy(ParticleRecord& particle, float deltaTime, Rand& random) const;
    /// The time manager's delta time; 0 without a time manager.
    static float GetEmissionDeltaTime();

    Vector3f m_EmitterPosition = Vector3f::zero;
    Vector3f m_PreviousEmitterPosition = Vector3f::zero;
    ParticleArray m_Particles;
    ParticleSystemInfo m_Info;
    float m_EmissionRemainder = 0.0f;
    float m_MinSize = 0.1f;
    float m_MaxSize = 0.1f;
    float m_MinEnergy = 3.0f;
    float m_MaxEnergy = 3.0f;
    float m_MinEmission = 50.0f;
    float m_MaxEmission = 50.0f;
    float m_EmitterVelocityScale = 0.05f;
    Vector3f m_WorldVelocity = Vector3f::zero;
    Vector3f m_LocalVelocity = Vector3f::zero;
    Vector3f m_TangentVelocity = Vector3f::zero;
    Vector3f m_RndVelocity = Vector3f::zero;
    bool m_UseWorldSpace = true;
    bool m_RndRotation = false;
    /// Degrees per second.
    float m_RndAngularVelocity = 0.0f;
    float m_AngularVelocity = 0.0f;
    bool m_Enabled = true;
    bool m_Emit = true;
    bool m_OneShot = false;
    bool m_FirstEmission = true;

private:
    /// The base velocity of new particles and the rotation that takes shape offsets into simulation space.
    void ComputeBaseVelocity(float inverseDeltaTime, Vector3f& velocity, Matrix3x3f& rotation);

    ListNode<ParticleEmitter> m_EmitterNode;
};

/// Degrees to radians as the particle system converts them (x / 360 x 2 pi).
inline float ParticleDegreesToRadians(float degrees)
{
    return degrees / 360.0f * 2.0f * kPI;
}
/// Radians to degrees (x x 0.5 / pi x 360).
inline float ParticleRadiansToDegrees(float radians)
{
    return radians * 0.5f / kPI * 360.0f;
}
