/*
 * Steps an emitter's particles by one frame. Animate picks between an autodestruct check for an
 * empty system, a frozen frame and a full step, and AnimateParticles does the full step in place
 * on the array. Settings given per second become factors for this frame once, ahead of the loop.
 * The bounds are emptied before the pass and refilled from the survivors, and the size limit is
 * worked out after it.
 */
#include "Runtime/Filters/Particles/ParticleAnimator.h"

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Filters/Misc/LineBuilder.h"
#include "Runtime/Filters/Particles/ParticleRandom.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/CloneObject.h"

#include <cmath>
#include <utility>

FENRA_IMPLEMENT_CLASS(ParticleAnimator)
FENRA_IMPLEMENT_OBJECT_SERIALIZE(ParticleAnimator)

namespace
{
    /// A negative delay: the object goes at the next delayed-call pass, whatever the clock says.
    constexpr float kAnimatorDestroyAtNextPass = -100.0f;
    /// Keeps the colour position below the last key, so the key after it always exists.
    constexpr float kLastColorPosition = 4.0f - 1e-5f;
} // namespace

ParticleAnimator::ParticleAnimator(BaseAllocator* allocator, ObjectCreationMode mode) : Component(allocator, mode)
{
    // The default keys are white and differ in alpha only, so a particle fades in towards the
    // middle of its life and out again.
    const uint8_t alphas[kColorKeys] = {10, 180, 255, 180, 10};
    for (int key = 0; key < kColorKeys; ++key)
        m_ColorAnimation[key] = ColorRGBA32(255, 255, 255, alphas[key]);
}

bool ParticleAnimator::AutodestructPending(const ParticleSystemInfo& info) const
{
    if (m_Autodestruct == kAutodestructOff || !IsApplicationPlaying())
        return false;
    // An armed system has already had particles. One that is merely on must have emitted and
    // stopped, so a system still waiting for its first particle survives.
    return m_Autodestruct == kAutodestructArmed || (info.hasEmitted && !info.emitting);
}

float ParticleAnimator::MaxGrownSize(float maxEmitterSize, float sizeGrow, float maxEnergy)
{
    const float growth = std::pow(1.0f + sizeGrow, maxEnergy);
    const float product = maxEmitterSize * growth;
    const float sum = maxEmitterSize + growth;
    // Written this way round, a NaN product gives the sum.
    return product > sum ? product : sum;
}

void ParticleAnimator::Animate(ParticleArray& particles, ParticleSystemInfo& info, float deltaTime)
{
    if (particles.empty())
    {
        // Tested before m_StopSimulation, so a stopped system that is empty can still be
        // destroyed.
        if (AutodestructPending(info) && GetGameObject() != nullptr)
            DestroyObjectDelayed(GetGameObject(), kAnimatorDestroyAtNextPass);
        return;
    }
    // Arming also comes before the stop check: frozen particles count as having existed.
    if (m_Autodestruct == kAutodestructOn)
        m_Autodestruct = kAutodestructArmed;
    if (m_StopSimulation)
        return;
    // Encapsulate only widens the bounds, so without this reset they would keep covering places
    // the particles have left.
    info.bounds = MinMaxBounds();
    AnimateParticles(particles, info, deltaTime);
    info.maxParticleSize = MaxGrownSize(info.maxEmitterParticleSize, m_SizeGrow, info.maxEnergy);
}

void ParticleAnimator::AnimateParticles(ParticleArray& particles, ParticleSystemInfo& info, float deltaTime)
{
    // The two axes are summed in the space the particles are simulated in, so one of them has to
    // be converted. Without a transform it is used unconverted.
    const Transform* transform = GetGameObject() != nullptr ? GetGameObject()->GetComponent<Transform>() : nullptr;
    Vector3f spin;
    if (info.useWorldSpace)
        spin = m_WorldRotationAxis +
               (transform != nullptr ? transform->TransformDirection(m_LocalRotationAxis) : m_LocalRotationAxis);
    else
        spin = m_LocalRotationAxis +
               (transform != nullptr ? transform->InverseTransformDirection(m_WorldRotationAxis) : m_WorldRotationAxis);
    spin = spin * deltaTime;

    // A power makes the result independent of the frame rate: with damping 0.5, two steps of 0.5 s
    // each keep about 0.707, together 0.5.
    const float damp = std::pow(m_Damping, deltaTime);
    const Vector3f randomForce = m_RndForce * deltaTime;
    const float grow = std::pow(m_SizeGrow + 1.0f, deltaTime);
    const Vector3f force = m_Force * deltaTime;
    // Reversed, so that key 0 is the colour of an exhausted particle.
    const ColorRGBA32 keys[kColorKeys] = {m_ColorAnimation[4], m_ColorAnimation[3], m_ColorAnimation[2],
                                          m_ColorAnimation[1], m_ColorAnimation[0]};
    Rand& random = ParticleRandom::Animator();

    size_t count = particles.size();
    size_t i = 0;
    while (i < count)
    {
        ParticleRecord& particle = particles[i];
        particle.energy -= deltaTime;
        // Written this way round, a NaN energy dies as well.
        if (!(particle.energy > 0.0f))
        {
            // The index stays put because the particle moved in has not been stepped yet. Array
            // order is not preserved.
            particle = particles[count - 1];
            --count;
            continue;
        }
        if (m_DoesAnimateColor)
        {
            // With energy 1.25 left of 2 the position is 2.5: key 2, fraction 128, about halfway
            // from m_ColorAnimation[2] to m_ColorAnimation[1].
            float position = particle.energy * 4.0f / particle.startEnergy;
            // A NaN (a zero start energy) shows the birth colour.
            position = position < kLastColorPosition ? position : kLastColorPosition;
            // A negative position must not reach the cast to an unsigned type.
            position = position >= 0.0f ? position : 0.0f;
            const uint32_t key = static_cast<uint32_t>(position);
            const uint32_t fraction = static_cast<uint32_t>((position - static_cast<float>(key)) * 255.0f + 0.5f);
            LerpColorRGBA32(particle.color, keys[key], keys[key + 1], fraction);
        }
        // Damping acts on the old velocity alone, and the move below uses the finished new
        // velocity.
        particle.velocity = particle.velocity * damp + force;
        particle.velocity += RandomSymmetricVector(random, randomForce);
        particle.velocity += Cross(spin, particle.velocity);
        particle.position += particle.velocity * deltaTime;
        particle.size *= grow;
        info.bounds.Encapsulate(particle.position);
        particle.rotation += particle.angularVelocity * deltaTime;
        ++i;
    }
    particles.resize(count);
}

void ParticleAnimator::GetColorAnimation(ColorRGBAf* colors) const
{
    for (int key = 0; key < kColorKeys; ++key)
        colors[key] = ColorRGBAf(m_ColorAnimation[key]);
}

// The caller supplies kColorKeys colours, ordered from birth to death.
void ParticleAnimator::SetColorAnimation(const ColorRGBAf* colors)
{
    for (int key = 0; key < kColorKeys; ++key)
        m_ColorAnimation[key] = ColorRGBA32::FromColorRGBAf(colors[key]);
}
