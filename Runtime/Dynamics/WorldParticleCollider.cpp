#include "Runtime/Dynamics/WorldParticleCollider.h"

#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Filters/Particles/ParticleEmitter.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/Matrix4x4.h"

FENRA_IMPLEMENT_CLASS_WITH_CALLBACKS(WorldParticleCollider, &WorldParticleCollider::InstallColliderStep, nullptr)
FENRA_IMPLEMENT_OBJECT_SERIALIZE(WorldParticleCollider)

namespace
{
    /// Motion below this in a frame casts no ray.
    constexpr float kMinMotion = 1e-5f;
    /// How far above the surface, in particle sizes, a bounced particle ends.
    constexpr float kSurfaceOffset = 0.51f;

    void StepCollider(Fenra::Component& collider, ParticleArray& particles, ParticleSystemInfo& info, float deltaTime)
    {
        static_cast<WorldParticleCollider&>(collider).CollideParticles(particles, info, deltaTime);
    }
} // namespace

static_assert(WorldParticleCollider::kClassID == ParticleEmitter::kWorldParticleColliderClassID);

void WorldParticleCollider::InstallColliderStep()
{
    ParticleEmitter::SetColliderStep(&StepCollider);
}

void WorldParticleCollider::Reset()
{
    Super::Reset();
    m_MinKillVelocity = 0.0f;
    m_BounceFactor = 0.5f;
    m_CollisionEnergyLoss = 0.0f;
    m_CollidesWith.m_Bits = 0xFFFFFFFFu;
    m_SendCollisionMessage = false;
}

void WorldParticleCollider::CollideParticles(ParticleArray& particles, ParticleSystemInfo& info, float deltaTime)
{
    PhysicsManager* physics = GetPhysicsManagerPtr();
    Fenra::GameObject* self = GetGameObject();
    if (physics == nullptr || self == nullptr || particles.empty())
        return;

    const bool local = !info.useWorldSpace;
    Matrix4x4f toWorld;
    Matrix4x4f toLocal;
    if (local)
    {
        const Transform* transform = self->GetComponent<Transform>();
        toWorld = transform->GetLocalToWorldMatrixNoScale();
        toLocal = transform->GetWorldToLocalMatrixNoScale();
    }
    const float killSquared = m_MinKillVelocity * m_MinKillVelocity;

    size_t i = 0;
    while (i < particles.size())
    {
        ParticleRecord* particle = &particles[i];
        Vector3f position = particle->position;
        Vector3f step = particle->velocity * deltaTime;
        if (local)
        {
            position = toWorld.MultiplyPoint3(position);
            step = toWorld.MultiplyVector3(step);
        }
        const float length = Magnitude(step);
        if (!(length >= kMinMotion))
        {
            ++i;
            continue;
        }
        // From where the particle was before this frame's move, through where it is now and half its size on.
        const Ray ray(position - step, step / length);
        RaycastHit hit{};
        if (!physics->Raycast(ray, length + particle->size * 0.5f, hit, m_CollidesWith.m_Bits))
        {
            ++i;
            continue;
        }

        Vector3f velocity = (local ? toWorld.MultiplyVector3(particle->velocity) : particle->velocity) * m_BounceFactor;
        velocity -= 2.0f * Dot(velocity, hit.normal) * hit.normal;
        const Vector3f bounced = hit.point + hit.normal * (particle->size * kSurfaceOffset);
        particle->position = local ? toLocal.MultiplyPoint3(bounced) : bounced;
        particle->velocity = local ? toLocal.MultiplyVector3(velocity) : velocity;

        if (m_SendCollisionMessage && hit.collider != nullptr && hit.collider->GetGameObject() != nullptr)
        {
            // As around the physics world's own callbacks: a handler destroying an object now would pull the
            // particle array (or the emitter's game object) out from under this loop.
            const bool wasForbidden = Object::IsDestroyForbidden();
            Object::SetDestroyForbidden(true);
            Fenra::GameObject* other = hit.collider->GetGameObject();
            self->SendMessage(kOnParticleCollision, MessageData::FromPointer(other, Fenra::GameObject::kClassID));
            other->SendMessage(kOnParticleCollision, MessageData::FromPointer(self, Fenra::GameObject::kClassID));
            Object::SetDestroyForbidden(wasForbidden);
            // A handler may have emitted, replaced or cleared particles: the array may have moved or shrunk.
            if (i >= particles.size())
                break;
            particle = &particles[i];
        }

        particle->energy -= m_CollisionEnergyLoss;
        if (particle->energy <= 0.0f || killSquared > SqrMagnitude(velocity))
        {
            particles[i] = particles.back();
            particles.pop_back();
            continue;
        }
        info.bounds.Encapsulate(particle->position);
        ++i;
    }
}
