// Fifty sphere bodies falling onto a field of 400 static boxes, stepped by the physics manager's fixed step
// (simulate, write the bodies back to their transforms parents first, dispatch) and, in the same run, by a bare
// Bullet world holding the same spheres and boxes. Reports the manager's time per step with "engine_share" =
// (manager time - bare time) / bare time, the part of a step that is the engine's own, and
// "allocations_per_step" over the steps after the first drop (0 expected). Every 150 steps both worlds lift their
// bodies back to where they started, so the steps stay busy instead of sleeping. The argument is the bodies'
// collision detection mode: 0 discrete, 1 continuous against the boxes (the bare world's spheres then sweep the
// same skeleton, half their radius).

#include "Runtime/Dynamics/PhysicsBenchmarkSupport.h"

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/SphereCollider.h"
#include "Runtime/Graphics/Transform.h"

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <memory>
#include <vector>

namespace
{
    constexpr int kRigidbodyGridSide = 20;
    constexpr int kBodies = 50;
    constexpr int kStepsPerDrop = 150;
    constexpr float kStep = 0.02f;
    constexpr int kSolverIterations = 6;

    Vector3f BoxPosition(int i)
    {
        return Vector3f(float(i % kRigidbodyGridSide), 0.0f, float(i / kRigidbodyGridSide));
    }

    Vector3f BodyStart(int i)
    {
        return Vector3f(2.0f + 3.0f * float(i % 6), 3.0f + 1.5f * float(i / 6), 2.0f + 2.3f * float(i % 7));
    }

    class EngineField
    {
    public:
        explicit EngineField(int32_t collisionDetection)
        {
            ObjectTest::StartClassRegistry();
            m_Manager = ObjectTest::Create<PhysicsManager>(PhysicsManager::kClassID);
            SetGameManager(ManagerSlot::kPhysicsManager, m_Manager);
            m_Manager->Reset();
            m_Manager->AfterLoad(AfterLoadMode::Default);
            m_Manager->SetSolverIterationCount(kSolverIterations);
            GetPhysicsSDK()->SetParameter(PhysicsKit::Parameter::ContinuousCollisionDetection, 1.0f);
            for (int i = 0; i < kRigidbodyGridSide * kRigidbodyGridSide; ++i)
            {
                Fenra::GameObject& cell = NewObject(BoxPosition(i));
                AddComponent(cell, BoxCollider::kClassID);
            }
            for (int i = 0; i < kBodies; ++i)
            {
                Fenra::GameObject& ball = NewObject(BodyStart(i));
                AddComponent(ball, SphereCollider::kClassID);
                auto* body = static_cast<Rigidbody*>(AddComponent(ball, Rigidbody::kClassID));
                body->SetCollisionDetectionMode(collisionDetection);
                m_Bodies.push_back(body);
            }
        }
        ~EngineField()
        {
            for (Fenra::GameObject* gameObject : m_Objects)
                DestroyGameObjectHierarchy(*gameObject);
            SetGameManager(ManagerSlot::kPhysicsManager, nullptr);
            Object::DeleteWithAllocator(m_Manager);
        }
        EngineField(const EngineField&) = delete;
        EngineField& operator=(const EngineField&) = delete;

        void Step() { m_Manager->FixedUpdate(); }

        void Lift()
        {
            for (int i = 0; i < kBodies; ++i)
            {
                m_Bodies[size_t(i)]->SetPosition(BodyStart(i));
                m_Bodies[size_t(i)]->SetVelocity(Vector3f(0.0f, 0.0f, 0.0f));
                m_Bodies[size_t(i)]->WakeUp();
            }
        }

    private:
        Fenra::GameObject& NewObject(const Vector3f& position)
        {
            Fenra::GameObject& gameObject = CreateGameObject("Object", {"Transform"});
            gameObject.GetComponent<Transform>()->SetPosition(position);
            m_Objects.push_back(&gameObject);
            return gameObject;
        }

        PhysicsManager* m_Manager = nullptr;
        std::vector<Fenra::GameObject*> m_Objects;
        std::vector<Rigidbody*> m_Bodies;
    };

    class BareField
    {
    public:
        explicit BareField(bool continuous)
            : m_Dispatcher(&m_Configuration), m_World(&m_Dispatcher, &m_Broadphase, &m_Solver, &m_Configuration),
              m_Box(btVector3(0.5f, 0.5f, 0.5f)), m_Sphere(0.5f)
        {
            m_World.setGravity(btVector3(0.0f, -9.81f, 0.0f));
            // The iterations the engine's bodies ask for by default.
            m_World.getSolverInfo().m_numIterations = kSolverIterations;
            for (int i = 0; i < kRigidbodyGridSide * kRigidbodyGridSide; ++i)
            {
                auto box = std::make_unique<btCollisionObject>();
                box->setCollisionShape(&m_Box);
                const Vector3f p = BoxPosition(i);
                box->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)));
                box->setCollisionFlags(box->getCollisionFlags() | btCollisionObject::CF_STATIC_OBJECT);
                // Static boxes never pair with each other, as the kit's static actors do not.
                m_World.addCollisionObject(box.get(), btBroadphaseProxy::StaticFilter,
                                           btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
                m_Boxes.push_back(std::move(box));
            }
            btVector3 inertia;
            m_Sphere.calculateLocalInertia(1.0f, inertia);
            for (int i = 0; i < kBodies; ++i)
            {
                auto body = std::make_unique<btRigidBody>(
                    btRigidBody::btRigidBodyConstructionInfo(1.0f, nullptr, &m_Sphere, inertia));
                if (continuous)
                {
                    body->setCcdMotionThreshold(0.25f);
                    body->setCcdSweptSphereRadius(0.25f);
                }
                m_World.addRigidBody(body.get());
                m_Bodies.push_back(std::move(body));
            }
            Lift();
        }
        ~BareField()
        {
            for (const std::unique_ptr<btRigidBody>& body : m_Bodies)
                m_World.removeRigidBody(body.get());
            for (const std::unique_ptr<btCollisionObject>& box : m_Boxes)
                m_World.removeCollisionObject(box.get());
        }
        BareField(const BareField&) = delete;
        BareField& operator=(const BareField&) = delete;

        void Step() { m_World.stepSimulation(kStep, 0, kStep); }

        void Lift()
        {
            for (int i = 0; i < kBodies; ++i)
            {
                const Vector3f p = BodyStart(i);
                btRigidBody& body = *m_Bodies[size_t(i)];
                body.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)));
                body.setLinearVelocity(btVector3(0.0f, 0.0f, 0.0f));
                body.setAngularVelocity(btVector3(0.0f, 0.0f, 0.0f));
                body.activate(true);
            }
        }

    private:
        btDefaultCollisionConfiguration m_Configuration;
        btCollisionDispatcher m_Dispatcher;
        btDbvtBroadphase m_Broadphase;
        btSequentialImpulseConstraintSolver m_Solver;
        btDiscreteDynamicsWorld m_World;
        btBoxShape m_Box;
        btSphereShape m_Sphere;
        std::vector<std::unique_ptr<btCollisionObject>> m_Boxes;
        std::vector<std::unique_ptr<btRigidBody>> m_Bodies;
    };

    void BM_FiftyBodiesOntoFourHundredBoxes(benchmark::State& state)
    {
        const int32_t mode = static_cast<int32_t>(state.range(0));
        EngineField engine(mode);
        BareField bare(mode != 0);
        PhysicsBenchmark::StepAgainstBare(state, engine, bare, kStepsPerDrop);
    }
    BENCHMARK(BM_FiftyBodiesOntoFourHundredBoxes)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond);
} // namespace
