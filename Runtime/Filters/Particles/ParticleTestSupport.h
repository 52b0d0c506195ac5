#pragma once
// Test-only: a particle system on its own game object (an ellipsoid emitter, optionally an animator and a
// renderer) in a culling scene, with a time manager and the delayed-call manager that destroys objects. The
// generators are seeded as after a level load. Included by tests only.

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Filters/Particles/EllipsoidParticleEmitter.h"
#include "Runtime/Filters/Particles/ParticleAnimator.h"
#include "Runtime/Filters/Particles/ParticleRandom.h"
#include "Runtime/Filters/Particles/ParticleRenderer.h"
#include "Runtime/Filters/RendererTestSupport.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/DelayedCallManager.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

namespace ParticleTestSupport
{
    class ParticleSystemTest : public ::testing::Test
    {
    protected:
        ParticleSystemTest()
        {
            m_Time = ObjectTest::Create<TimeManager>(TimeManager::kClassID);
            SetGameManager(ManagerSlot::kTimeManager, m_Time);
            m_Calls = ObjectTest::Create<DelayedCallManager>(DelayedCallManager::kClassID);
            SetGameManager(ManagerSlot::kDelayedCallManager, m_Calls);
            ParticleRandom::SeedAll(2, 3, 4, 5);
        }
        ~ParticleSystemTest() override
        {
            SetGameManager(ManagerSlot::kDelayedCallManager, nullptr);
            DestroyObjectImmediate(m_Calls);
            SetGameManager(ManagerSlot::kTimeManager, nullptr);
            DestroyObjectImmediate(m_Time);
            for (auto it = m_Created.rbegin(); it != m_Created.rend(); ++it)
                if (auto* gameObject = static_cast<Fenra::GameObject*>(InstanceIDToObject(*it)))
                    DestroyGameObjectHierarchy(*gameObject);
            ParticleEmitter::ClearEmitterList();
        }

        /// A game object with a transform, an ellipsoid emitter and the other components named.
        EllipsoidParticleEmitter& AddSystem(std::initializer_list<const char*> others = {},
                                            const Vector3f& position = Vector3f())
        {
            Fenra::GameObject& gameObject = CreateGameObject("Particles", {"Transform", "EllipsoidParticleEmitter"});
            m_Created.push_back(gameObject.GetInstanceID());
            for (const char* name : others)
                AddComponentByName(gameObject, name, nullptr);
            gameObject.GetComponent<Transform>()->SetPosition(position);
            m_SystemObject = gameObject.GetInstanceID();
            return *gameObject.GetComponent<EllipsoidParticleEmitter>();
        }

        static ParticleAnimator& AnimatorOf(ParticleEmitter& emitter)
        {
            return *emitter.GetGameObject()->GetComponent<ParticleAnimator>();
        }
        static ParticleRenderer& RendererOf(ParticleEmitter& emitter)
        {
            return *emitter.GetGameObject()->GetComponent<ParticleRenderer>();
        }

        /// One frame: the emitter's step, then the delayed calls (where autodestruct destroys).
        void Frame(ParticleEmitter& emitter, float deltaTime)
        {
            emitter.StepSystem(deltaTime);
            m_Calls->Update(DelayedCallMode::kFrame);
        }
        bool SystemAlive() const { return InstanceIDToObject(m_SystemObject) != nullptr; }

        RendererTestSupport::SceneFixture fixture;
        TimeManager* m_Time = nullptr;
        DelayedCallManager* m_Calls = nullptr;
        int32_t m_SystemObject = 0;
        std::vector<int32_t> m_Created;
    };

    /// A particle at a position with a velocity, size 1, energy and start energy as given, opaque white.
    inline ParticleRecord MakeParticle(const Vector3f& position, const Vector3f& velocity = Vector3f::zero,
                                       float energy = 1.0f, float startEnergy = 1.0f)
    {
        ParticleRecord particle;
        particle.position = position;
        particle.velocity = velocity;
        particle.size = 1.0f;
        particle.rotation = 0.0f;
        particle.angularVelocity = 0.0f;
        particle.energy = energy;
        particle.startEnergy = startEnergy;
        particle.color = ColorRGBA32(255, 255, 255, 255);
        return particle;
    }
} // namespace ParticleTestSupport
