#pragma once
// WorldParticleCollider: bounces the particles of the emitter on its game object off the physics world. Once a
// frame, after the animator has moved them, each moving particle casts one ray along that frame's motion against
// the colliders of the chosen layers; a particle that hit something is put back just above the surface, its
// velocity reflected and damped, and it loses energy. It dies when its energy runs out or it leaves slower than the
// kill velocity, and "OnParticleCollision" can tell both game objects about each bounce.
//
// Local-space particles are taken to world space for the ray and stored back in local space. Particles that moved
// less than 1e-5 in the frame cost no raycast. Main thread only, between physics steps.

#include "Runtime/BaseClasses/BitField.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Filters/Particles/ParticleStruct.h"
#include "Runtime/Serialize/SerializeObject.h"

class WorldParticleCollider : public Fenra::Component
{
    FENRA_OBJECT(WorldParticleCollider, Fenra::Component)
    FENRA_DECLARE_OBJECT_SERIALIZE()
public:
    WorldParticleCollider(BaseAllocator* allocator, ObjectCreationMode mode) : Fenra::Component(allocator, mode) {}

    /// Bounce 0.5, no energy loss, every layer, no messages, no kill velocity.
    void Reset() override;

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_BounceFactor, "m_BounceFactor");
        transfer.Transfer(m_CollisionEnergyLoss, "m_CollisionEnergyLoss");
        transfer.Transfer(m_CollidesWith, "m_CollidesWith");
        transfer.Transfer(m_SendCollisionMessage, "m_SendCollisionMessage");
        transfer.Align();
        transfer.Transfer(m_MinKillVelocity, "m_MinKillVelocity");
    }

    /// Installs the emitter's collider step (the class's init callback).
    static void InstallColliderStep();

    /// One frame of deltaTime seconds over the particles; the bounds grow by every bounced particle that lives.
    void CollideParticles(ParticleArray& particles, ParticleSystemInfo& info, float deltaTime);

    float GetBounceFactor() const { return m_BounceFactor; }
    void SetBounceFactor(float value) { m_BounceFactor = value; }
    float GetCollisionEnergyLoss() const { return m_CollisionEnergyLoss; }
    void SetCollisionEnergyLoss(float value) { m_CollisionEnergyLoss = value; }
    uint32_t GetCollidesWith() const { return m_CollidesWith.m_Bits; }
    void SetCollidesWith(uint32_t layers) { m_CollidesWith.m_Bits = layers; }
    bool GetSendCollisionMessage() const { return m_SendCollisionMessage; }
    void SetSendCollisionMessage(bool value) { m_SendCollisionMessage = value; }
    float GetMinKillVelocity() const { return m_MinKillVelocity; }
    void SetMinKillVelocity(float value) { m_MinKillVelocity = value; }

private:
    float m_MinKillVelocity = 0.0f;
    /// The fraction of the velocity a bounce keeps.
    float m_BounceFactor = 0.5f;
    /// Seconds of life each bounce takes.
    float m_CollisionEnergyLoss = 0.0f;
    BitField m_CollidesWith{0xFFFFFFFFu};
    bool m_SendCollisionMessage = false;
};
