/*
 * Runs the particle systems one frame at a time: every emitter in a shared list works out how many
 * particles are due, appends them, and passes its array on to the sibling components. EmitForFrame
 * turns the settings and the frame time into a count, EmitParticles grows the array, and the
 * derived class's InitNewParticles fills the new tail. The capacity reserved for steady emission
 * also limits what a frame may add. The previous and current emitter positions carry motion into
 * the particles' base velocity, so they are snapped together wherever a jump must not count as
 * motion.
 */
#include "Runtime/Filters/Particles/ParticleEmitter.h"

#include "Runtime/Filters/Particles/ParticleAnimator.h"
#include "Runtime/Filters/Particles/ParticleRandom.h"
#include "Runtime/Filters/Particles/ParticleRenderer.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Utilities/Log.h"

#include <algorithm>
#include <cstdio>

FENRA_IMPLEMENT_CLASS_WITH_CALLBACKS(ParticleEmitter, nullptr, &ParticleEmitter::ClearEmitterList)
FENRA_IMPLEMENT_OBJECT_SERIALIZE(ParticleEmitter)

namespace
{
    // NonNegative lets infinity through, so this bound is what keeps an infinite energy setting
    // finite in the particles.
    constexpr float kMaxParticleEnergy = 1e20f;
    /// Below this delta time the emitter's own motion is not divided by it.
    constexpr float kMinInverseDeltaTime = 1e-5f;

    List<ParticleEmitter>& EmitterList()
    {
        // Built on first use, so the list does not depend on the initialisation order of other
        // globals.
        static List<ParticleEmitter> s_Emitters;
        return s_Emitters;
    }

    ParticleColliderStep& ColliderStep()
    {
        static ParticleColliderStep s_Step = nullptr;
        return s_Step;
    }

    float ClampEnergy(float energy)
    {
        // NonNegative comes first because std::clamp would hand a NaN back unchanged.
        return std::clamp(ParticleEmitter::NonNegative(energy), 0.0f, kMaxParticleEnergy);
    }
} // namespace

ParticleEmitter::ParticleEmitter(BaseAllocator* allocator, ObjectCreationMode mode)
    : Component(allocator, mode), m_EmitterNode(this)
{
}

void ParticleEmitter::AfterLoad(AfterLoadMode mode)
{
    Super::AfterLoad(mode);
    // What a file holds is taken as the setters would take it.
    CheckConsistency();
    const bool active = IsActive();
    if (active)
        SnapEmitterPosition();
    // A one-shot emitter bursts only while its array is empty, so clearing it lets the emitter
    // burst again after a load.
    if (m_OneShot)
        ClearParticles();
    SetInEmitterList(active);
}

void ParticleEmitter::CheckConsistency()
{
    Super::CheckConsistency();
    m_MinSize = NonNegative(m_MinSize);
    m_MaxSize = NonNegative(m_MaxSize);
    m_MinEnergy = NonNegative(m_MinEnergy);
    m_MaxEnergy = NonNegative(m_MaxEnergy);
    m_MinEmission = NonNegative(m_MinEmission);
    m_MaxEmission = NonNegative(m_MaxEmission);
}

void ParticleEmitter::Deactivate(DeactivateMode mode)
{
    Super::Deactivate(mode);
    // StepSystem only ever sets this flag, so deactivation is where it starts over.
    m_Info.hasEmitted = false;
    SetInEmitterList(false);
}

void ParticleEmitter::SetInEmitterList(bool inList)
{
    // A repeated call leaves the node in place, which keeps the joining order and lets
    // ClearParticles, EmitSingle and SetEmit call this freely.
    if (inList == m_EmitterNode.IsInList())
        return;
    if (inList)
        EmitterList().push_back(m_EmitterNode);
    else
        m_EmitterNode.RemoveFromList();
}

void ParticleEmitter::ClearEmitterList()
{
    EmitterList().clear();
}

void ParticleEmitter::SetColliderStep(ParticleColliderStep step)
{
    ColliderStep() = step;
}

void ParticleEmitter::UpdateAllParticleSystems()
{
    const TimeManager* time = GetTimeManagerPtr();
    const float deltaTime = time != nullptr ? time->GetDeltaTime() : 0.0f;
    List<ParticleEmitter>& emitters = EmitterList();
    for (auto it = emitters.begin(); it != emitters.end();)
    {
        // Taken first: the emitter may leave the list during its own step.
        ParticleEmitter* emitter = it->GetData();
        ++it;
        emitter->StepSystem(deltaTime);
    }
}

float ParticleEmitter::GetEmissionDeltaTime()
{
    const TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetDeltaTime() : 0.0f;
}

void ParticleEmitter::StepSystem(float deltaTime)
{
    if (!IsActive() || !m_Enabled)
        return;
    // The info is refreshed before the siblings run, so a changed setting reaches them on the next
    // step.
    m_Info.maxEmitterParticleSize = m_MaxSize;
    m_Info.maxParticleSize = m_MaxSize;
    m_Info.maxEnergy = ClampEnergy(m_MaxEnergy);
    m_Info.useWorldSpace = m_UseWorldSpace;
    // hasEmitted stays set once emission has run, while emitting follows the switch from step to
    // step.
    if (m_Emit)
        m_Info.hasEmitted = true;
    m_Info.emitting = m_Emit;

    Fenra::GameObject& gameObject = *GetGameObject();
    ParticleAnimator* animator = gameObject.GetComponent<ParticleAnimator>();
    if (m_Emit)
    {
        // A finished one-shot system with autodestruct is destroyed by its animator instead of bursting again.
        const bool finishedOneShot =
            animator != nullptr && m_OneShot && m_Particles.empty() && animator->AutodestructPending(m_Info);
        if (!finishedOneShot)
            EmitForFrame(deltaTime);
    }
    // Runs after emission, so new particles are aged in the frame that made them; AssignEnergy
    // adds that frame's time in advance. It also runs with emission off, so the remaining
    // particles go on being animated.
    if (animator != nullptr)
        animator->Animate(m_Particles, m_Info, deltaTime);
    if (ParticleColliderStep collide = ColliderStep())
        if (Fenra::Component* collider = gameObject.FindComponentByClassID(kWorldParticleColliderClassID))
            collide(*collider, m_Particles, m_Info, deltaTime);
    if (ParticleRenderer* renderer = gameObject.GetComponent<ParticleRenderer>())
        renderer->SetInUpdateList(true);
}

void ParticleEmitter::EmitForFrame(float deltaTime)
{
    const float cap = static_cast<float>(kMaxParticleCount);
    // The room for the steady-state count, in single precision: for a whole m of 1 or more, m + 0.99999994 rounds
    // to m + 1. Stored amounts are never negative or NaN (the setters and CheckConsistency see to it), and written
    // as "below the cap, else the cap" an infinite or NaN product takes the cap: every conversion is defined.
    const float steady = m_OneShot ? m_MaxEmission : m_MaxEmission * m_MaxEnergy;
    const float capped = steady < cap ? steady : cap;
    // With 50 a second for 3 s the steady count is 150 and the room 151. A one-shot burst rounds
    // to nearest instead, so 20 gives 20. At the cap the continuous room is 16251, one more than
    // the cap, and EmitParticles makes the final cut.
    const uint32_t room = static_cast<uint32_t>(capped + (m_OneShot ? 0.5f : 0.99999994f));
    // The room only grows: lowering the settings later leaves the larger capacity, and with it the
    // larger limit, in force.
    if (m_Particles.capacity() < room)
        m_Particles.reserve(room);

    const float drawn = RangedRandom(ParticleRandom::Emission(), m_MinEmission, m_MaxEmission);
    // A draw that comes out as NaN fails the comparison and takes the room, so the conversions
    // below stay defined.
    const float rate = drawn < static_cast<float>(room) ? drawn : static_cast<float>(room);

    size_t count = 0;
    if (!m_OneShot)
    {
        // At 50 a second and 1/30 s, x is 1.667, then 2.333, then 2.0: the frames emit 1, 2 and 2
        // particles and carry 0.667, 0.333 and about 0.
        const float x = rate * deltaTime + m_EmissionRemainder;
        // Written this way round, a NaN (a NaN frame time) emits nothing and starts the remainder over.
        const uint32_t whole = x >= 0.0f ? static_cast<uint32_t>(std::min(x, cap)) : 0u;
        m_EmissionRemainder = x >= 0.0f ? x - static_cast<float>(whole) : 0.0f;
        count = whole;
    }
    else if (m_Particles.empty())
        count = static_cast<uint32_t>(rate + 0.5f);
    // The size never exceeds the capacity, so the subtraction cannot wrap. The remainder is
    // already settled, so particles turned away here are dropped and not saved up for later.
    count = std::min(count, m_Particles.capacity() - m_Particles.size());

    if (m_UseWorldSpace)
    {
        // Shifted on every emitting frame, even when the count is 0; otherwise the motion of
        // several frames would be divided by the time of one.
        m_PreviousEmitterPosition = m_EmitterPosition;
        m_EmitterPosition = GetGameObject()->GetComponent<Transform>()->GetPosition();
    }
    else
    {
        m_PreviousEmitterPosition = Vector3f::zero;
        m_EmitterPosition = Vector3f::zero;
    }

    // At 0.02 s the factor is 50, which turns the distance moved in the frame into units per
    // second. A burst in a paused frame uses 1 and avoids dividing by zero.
    if (count > 0)
        EmitParticles(count, deltaTime > kMinInverseDeltaTime ? 1.0f / deltaTime : 1.0f);
}

void ParticleEmitter::EmitParticles(size_t count, float inverseDeltaTime)
{
    if (count == 0)
        return;
    // Before the first emission the stored position may still be the origin. Snapping makes both
    // positions equal, so the distance from there to the emitter does not become velocity.
    if (m_FirstEmission)
    {
        SnapEmitterPosition();
        m_FirstEmission = false;
    }
    const size_t oldCount = m_Particles.size();
    // The inner limit keeps a huge count from overflowing the sum. With 16245 particles alive, a
    // request for 10 ends at 16250.
    const size_t newCount = std::min(oldCount + std::min(count, kMaxParticleCount), kMaxParticleCount);
    if (newCount == oldCount)
        return;
    // The array grows first because InitNewParticles fills the slots from oldCount to the end. A
    // direct call may go past the room EmitForFrame reserved.
    m_Particles.resize(newCount);
    Vector3f velocity;
    Matrix3x3f rotation;
    ComputeBaseVelocity(inverseDeltaTime, velocity, rotation);
    InitNewParticles(m_Particles, velocity, rotation, oldCount);
}

void ParticleEmitter::ComputeBaseVelocity(float inverseDeltaTime, Vector3f& velocity, Matrix3x3f& rotation)
{
    const Transform* transform = GetGameObject() != nullptr ? GetGameObject()->GetComponent<Transform>() : nullptr;
    if (m_UseWorldSpace && transform != nullptr)
    {
        // Read again here because a direct EmitParticles call has not been through EmitForFrame.
        m_EmitterPosition = transform->GetPosition();
        QuaternionToMatrix(transform->GetRotation(), rotation);
        // The local velocity is turned into world space and the emitter's motion is added in part:
        // 1 unit moved in 0.1 s is 10 units per second, of which a scale of 0.05 passes on 0.5.
        velocity = rotation.MultiplyVector3(m_LocalVelocity) + m_WorldVelocity +
                   m_EmitterVelocityScale * (inverseDeltaTime * (m_EmitterPosition - m_PreviousEmitterPosition));
        return;
    }
    // In local space the conversion runs the other way: the world velocity is brought into the
    // emitter's frame, offsets need no rotation, and the emitter's motion adds nothing.
    rotation.SetIdentity();
    velocity = m_LocalVelocity +
               (transform != nullptr ? transform->InverseTransformDirection(m_WorldVelocity) : m_WorldVelocity);
}

void ParticleEmitter::AssignEnergy(ParticleRecord& particle, float deltaTime, Rand& random) const
{
    const float energy = ClampEnergy(RangedRandom(random, m_MinEnergy, m_MaxEnergy));
    particle.startEnergy = energy;
    // A draw of 0.5 with a 0.02 s frame stores 0.521. The extra 0.001 keeps even a particle drawn
    // with energy 0 above zero once that frame's time is taken off.
    particle.energy = (energy + deltaTime) + 0.001f;
}

void ParticleEmitter::EmitSingle(const Vector3f& position, const Vector3f& velocity, float size, float energy,
                                 ColorRGBA32 color, float rotation, float angularVelocity)
{
    if (m_Particles.size() >= kMaxParticleCount)
        return;
    ParticleRecord particle;
    particle.position = position;
    particle.velocity = velocity;
    particle.size = size;
    particle.rotation = ParticleDegreesToRadians(rotation);
    particle.angularVelocity = ParticleDegreesToRadians(angularVelocity);
    particle.energy = energy;
    particle.startEnergy = energy;
    particle.color = color;
    m_Particles.push_back(particle);
    m_Info.bounds.Encapsulate(position);
    SetInEmitterList(IsActive());
}

void ParticleEmitter::ClearParticles()
{
    m_Particles.clear();
    SetInEmitterList(IsActive());
}

void ParticleEmitter::SnapEmitterPosition()
{
    const Transform* transform = GetGameObject() != nullptr ? GetGameObject()->GetComponent<Transform>() : nullptr;
    if (m_UseWorldSpace && transform != nullptr)
        m_EmitterPosition = transform->GetPosition();
    else
        m_EmitterPosition = Vector3f::zero;
    m_PreviousEmitterPosition = m_EmitterPosition;
}

void ParticleEmitter::SetEmit(bool emit)
{
    // Setting the same value again must not snap, or a script that does so each frame would wipe
    // out the motion passed to new particles.
    if (emit == m_Emit)
        return;
    m_Emit = emit;
    SetInEmitterList(IsActive());
    if (emit)
        SnapEmitterPosition();
}

void ParticleEmitter::ReadParticles(ManagedParticle* out, int first, int count) const
{
    // The signs are tested before the casts, and the sum is formed in size_t so that it cannot
    // overflow int. A count of 0 still needs first to be within the size.
    if (first < 0 || count < 0 || static_cast<size_t>(first) + static_cast<size_t>(count) > m_Particles.size())
    {
        FENRA_ERROR("Reading out of bounds particles");
        return;
    }
    for (int k = 0; k < count; ++k)
    {
        const ParticleRecord& particle = m_Particles[static_cast<size_t>(first + k)];
        ManagedParticle& copy = out[k];
        copy.position = particle.position;
        copy.velocity = particle.velocity;
        copy.size = particle.size;
        copy.rotation = ParticleRadiansToDegrees(particle.rotation);
        copy.angularVelocity = ParticleRadiansToDegrees(particle.angularVelocity);
        copy.energy = particle.energy;
        copy.startEnergy = particle.startEnergy;
        copy.color = ColorRGBAf(particle.color);
    }
}

void ParticleEmitter::WriteParticles(const ManagedParticle* in, size_t count)
{
    if (count > kMaxParticleCount)
    {
        char message[80];
        std::snprintf(message, sizeof(message), "You are assigning more than %d particles",
                      static_cast<int>(kMaxParticleCount));
        FENRA_ERROR(message);
        count = kMaxParticleCount;
    }
    m_Info.bounds = MinMaxBounds();
    m_Particles.resize(count);
    size_t used = 0;
    for (size_t k = 0; k < count; ++k)
    {
        const ManagedParticle& source = in[k];
        m_Info.bounds.Encapsulate(source.position);
        // Each source goes into slot used, which advances only past a living particle, so the next
        // source overwrites a dead one. Energies 1, 0, 2 leave 1 and 2 in slots 0 and 1; a NaN
        // energy is dropped as well.
        ParticleRecord& particle = m_Particles[used];
        particle.position = source.position;
        particle.velocity = source.velocity;
        particle.size = source.size;
        particle.rotation = ParticleDegreesToRadians(source.rotation);
        particle.angularVelocity = ParticleDegreesToRadians(source.angularVelocity);
        particle.energy = source.energy;
        // Raised to the energy where needed, so a kept particle never has more energy left than it
        // started with.
        particle.startEnergy = std::max(source.startEnergy, source.energy);
        particle.color = ColorRGBA32::FromColorRGBAf(source.color);
        if (source.energy > 0.0f)
            ++used;
    }
    m_Particles.resize(used);
}
