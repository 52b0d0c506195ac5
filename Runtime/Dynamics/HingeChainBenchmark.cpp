// Two hundred bodies in twenty hinge chains of ten links, held out level from a world hinge and let swing, stepped
// by the physics manager's fixed step and, in the same run, by a bare Bullet world holding the same links and
// hinges. Reports the manager's time per step with "engine_share" = (manager time - bare time) / bare time, the
// part of a step that is the engine's own (the joints' break checks and motors among it), and
// "allocations_per_step" over the steps after the first swing (0 expected). Every 150 steps both worlds put their
// chains back level, so the steps stay busy instead of sleeping.

#include "Runtime/Dynamics/PhysicsBenchmarkSupport.h"

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/HingeJoint.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Graphics/Transform.h"

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <memory>
#include <vector>

namespace
{
    constexpr int kHingeChains = 20;
    constexpr int kHingeLinks = 10;
    // At 0.02 s a step this is 3 s of swinging between two lifts.
    constexpr int kHingeStepsPerSwing = 150;
    // Only the bare world is given this step; the manager steps by its own setting, which has to
    // be equal for the two times to compare.
    constexpr float kHingeStep = 0.02f;
    constexpr int kHingeSolverIterations = 6;
    /// Each link is 1 long along x, 0.2 thick; chains stand 2 apart along z.
    const Vector3f kHingeLinkSize(1.0f, 0.2f, 0.2f);

    // The centre of a link. Centres are one link length apart, so ends meet: link 3 of chain 2
    // sits at (3.5, 10, 4) and spans x from 3 to 4.
    Vector3f HingeLinkStart(int chain, int link)
    {
        return Vector3f(0.5f + float(link), 10.0f, 2.0f * float(chain));
    }

    class HingeChainEngine
    {
    public:
        HingeChainEngine()
        {
            ObjectTest::StartClassRegistry();
            m_Manager = ObjectTest::Create<PhysicsManager>(PhysicsManager::kClassID);
            // The manager takes its slot before any physics component is added, so that components
            // looking for it there find it.
            SetGameManager(ManagerSlot::kPhysicsManager, m_Manager);
            m_Manager->Reset();
            m_Manager->AfterLoad(AfterLoadMode::Default);
            m_Manager->SetSolverIterationCount(kHingeSolverIterations);
            for (int chain = 0; chain < kHingeChains; ++chain)
            {
                Rigidbody* previous = nullptr;
                for (int link = 0; link < kHingeLinks; ++link)
                {
                    Fenra::GameObject& gameObject = CreateGameObject("Link", {"Transform"});
                    // Placed before the collider, body and hinge are added, so that these are set
                    // up at the link's final position.
                    gameObject.GetComponent<Transform>()->SetPosition(HingeLinkStart(chain, link));
                    m_Objects.push_back(&gameObject);
                    static_cast<BoxCollider*>(AddComponent(gameObject, BoxCollider::kClassID))->SetSize(kHingeLinkSize);
                    auto* body = static_cast<Rigidbody*>(AddComponent(gameObject, Rigidbody::kClassID));
                    auto* hinge = static_cast<HingeJoint*>(AddComponent(gameObject, HingeJoint::kClassID));
                    hinge->SetAxis(Vector3f(0.0f, 0.0f, 1.0f));
                    // The link's near end in its own space. For link 3 that is x = 3.5 - 0.5 = 3
                    // in the world, just where link 2 ends.
                    hinge->SetAnchor(Vector3f(-0.5f, 0.0f, 0.0f));
                    // Null for the first link of a chain, which ties it to the world instead of a
                    // body.
                    hinge->SetConnectedBody(previous);
                    m_Bodies.push_back(body);
                    previous = body;
                }
            }
        }
        ~HingeChainEngine()
        {
            // The objects go while the manager still exists, as their bodies and joints live in
            // its scene. The slot is then cleared before the delete, so that it never holds a
            // dangling pointer.
            for (Fenra::GameObject* gameObject : m_Objects)
                DestroyGameObjectHierarchy(*gameObject);
            SetGameManager(ManagerSlot::kPhysicsManager, nullptr);
            Object::DeleteWithAllocator(m_Manager);
        }
        // The destructor destroys through raw pointers, so a copy would destroy the same objects
        // twice.
        HingeChainEngine(const HingeChainEngine&) = delete;
        HingeChainEngine& operator=(const HingeChainEngine&) = delete;

        void Step() { m_Manager->FixedUpdate(); }

        void Lift()
        {
            for (int chain = 0; chain < kHingeChains; ++chain)
                for (int link = 0; link < kHingeLinks; ++link)
                {
                    // Bodies were appended chain by chain, so link 4 of chain 3 is at 3 * 10 + 4 =
                    // 34.
                    Rigidbody& body = *m_Bodies[size_t(chain * kHingeLinks + link)];
                    body.SetPosition(HingeLinkStart(chain, link));
                    body.SetRotation(Quaternionf::identity);
                    // Without clearing both velocities the chain would carry the old swing into
                    // the new one.
                    body.SetVelocity(Vector3f(0.0f, 0.0f, 0.0f));
                    body.SetAngularVelocity(Vector3f(0.0f, 0.0f, 0.0f));
                    body.WakeUp();
                }
        }

    private:
        PhysicsManager* m_Manager = nullptr;
        std::vector<Fenra::GameObject*> m_Objects;
        std::vector<Rigidbody*> m_Bodies;
    };

    class HingeChainBare
    {
    public:
        // Bullet boxes take half extents, so the link size (1, 0.2, 0.2) becomes (0.5, 0.1, 0.1).
        HingeChainBare()
            : m_Dispatcher(&m_Configuration), m_World(&m_Dispatcher, &m_Broadphase, &m_Solver, &m_Configuration),
              m_Link(btVector3(0.5f * kHingeLinkSize.x, 0.5f * kHingeLinkSize.y, 0.5f * kHingeLinkSize.z))
        {
            m_World.setGravity(btVector3(0.0f, -9.81f, 0.0f));
            m_World.getSolverInfo().m_numIterations = kHingeSolverIterations;
            btVector3 inertia;
            // Computed once, since all links share this shape and a mass of 1.
            m_Link.calculateLocalInertia(1.0f, inertia);
            // The hinge's frame: x along the world z axis (the hinge axis), y along the world y.
            const btMatrix3x3 frame(0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, -1.0f, 0.0f, 0.0f);
            for (int chain = 0; chain < kHingeChains; ++chain)
            {
                btRigidBody* previous = nullptr;
                for (int link = 0; link < kHingeLinks; ++link)
                {
                    auto body = std::make_unique<btRigidBody>(
                        btRigidBody::btRigidBodyConstructionInfo(1.0f, nullptr, &m_Link, inertia));
                    m_World.addRigidBody(body.get());
                    // Both frames are local to their bodies, so the hinges can be built while the
                    // bodies still lie at the origin; the Lift at the end of the constructor puts
                    // them in place.
                    const btTransform own(frame, btVector3(-0.5f, 0.0f, 0.0f));
                    // Used only for the first link. The fixed body sits at the origin, so its
                    // local frame is in world coordinates: chain 3 hangs from (0, 10, 6).
                    const Vector3f pivot = HingeLinkStart(chain, link) - Vector3f(0.5f, 0.0f, 0.0f);
                    const btTransform other(frame, previous != nullptr ? btVector3(0.5f, 0.0f, 0.0f)
                                                                       : btVector3(pivot.x, pivot.y, pivot.z));
                    auto hinge = std::make_unique<btGeneric6DofSpring2Constraint>(
                        *body, previous != nullptr ? *previous : btTypedConstraint::getFixedBody(), own, other);
                    // Rows 0 to 2 are linear and 3 to 5 angular. Equal lower and upper limits lock
                    // a row, which leaves row 3, the turn about the frame's x axis.
                    for (int row = 0; row < 6; ++row)
                        if (row != 3)
                            hinge->setLimit(row, 0.0f, 0.0f);
                    // In Bullet a lower limit above the upper one means the row is free.
                    hinge->setLimit(3, 1.0f, -1.0f);
                    // The flag turns off collision between the two joined links, whose ends touch
                    // at the hinge.
                    m_World.addConstraint(hinge.get(), true);
                    previous = body.get();
                    // Moving the pointer does not move the body, so the addresses held by the
                    // world, the hinges and previous stay valid.
                    m_Bodies.push_back(std::move(body));
                    m_Hinges.push_back(std::move(hinge));
                }
            }
            Lift();
        }
        ~HingeChainBare()
        {
            // Constraints leave before the bodies they refer to, and both leave the world before
            // their owning vectors free them.
            for (const std::unique_ptr<btGeneric6DofSpring2Constraint>& hinge : m_Hinges)
                m_World.removeConstraint(hinge.get());
            for (const std::unique_ptr<btRigidBody>& body : m_Bodies)
                m_World.removeRigidBody(body.get());
        }
        HingeChainBare(const HingeChainBare&) = delete;
        HingeChainBare& operator=(const HingeChainBare&) = delete;

        // With zero substeps allowed Bullet takes exactly one step of the given length, without
        // accumulating or interpolating time.
        void Step() { m_World.stepSimulation(kHingeStep, 0, kHingeStep); }

        void Lift()
        {
            for (int chain = 0; chain < kHingeChains; ++chain)
                for (int link = 0; link < kHingeLinks; ++link)
                {
                    const Vector3f p = HingeLinkStart(chain, link);
                    btRigidBody& body = *m_Bodies[size_t(chain * kHingeLinks + link)];
                    body.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)));
                    body.setLinearVelocity(btVector3(0.0f, 0.0f, 0.0f));
                    body.setAngularVelocity(btVector3(0.0f, 0.0f, 0.0f));
                    // A body that fell asleep would otherwise stay still in its lifted pose.
                    body.activate(true);
                }
        }

    private:
        // Declaration order matters: the world is built from the four members above it and must
        // follow them. Destruction runs backwards, so hinges go before bodies, and bodies before
        // the shape and the world.
        btDefaultCollisionConfiguration m_Configuration;
        btCollisionDispatcher m_Dispatcher;
        btDbvtBroadphase m_Broadphase;
        btSequentialImpulseConstraintSolver m_Solver;
        btDiscreteDynamicsWorld m_World;
        btBoxShape m_Link;
        std::vector<std::unique_ptr<btRigidBody>> m_Bodies;
        std::vector<std::unique_ptr<btGeneric6DofSpring2Constraint>> m_Hinges;
    };

    void BM_TwoHundredBodiesInHingeChains(benchmark::State& state)
    {
        HingeChainEngine engine;
        HingeChainBare bare;
        PhysicsBenchmark::StepAgainstBare(state, engine, bare, kHingeStepsPerSwing);
    }
    // Manual time reports what the measuring loop hands in, so the bare world's steps can share
    // the loop without counting as the manager's time.
    BENCHMARK(BM_TwoHundredBodiesInHingeChains)->UseManualTime()->Unit(benchmark::kMicrosecond);
} // namespace
