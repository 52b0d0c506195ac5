#include "Runtime/Dynamics/WorldParticleCollider.h"

#include "Runtime/Dynamics/PhysicsTestSupport.h"
#include "Runtime/Filters/Particles/EllipsoidParticleEmitter.h"
#include "Runtime/Filters/Particles/ParticleRandom.h"
#include "Runtime/Filters/Particles/ParticleTestSupport.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace
{
    // A component class of the table that this engine has no code for stands in for a script receiving the
    // message.
    constexpr int32_t kParticleReceiverClassID = 17;

    class ParticleReceiver : public ObjectTest::StandIn<kParticleReceiverClassID, ObjectTest::RecordingComponent>
    {
    public:
        using StandIn::StandIn;
    };

    /// (receiving game object, the argument's game object), in the order delivered.
    std::vector<std::pair<std::string, std::string>>& ParticleDeliveries()
    {
        static std::vector<std::pair<std::string, std::string>> s_Deliveries;
        return s_Deliveries;
    }

    /// Runs after each delivery; may change the particles as a script's handler would.
    void (*s_OnParticleDelivery)() = nullptr;

    // The pair is recorded before the hook runs, so a hook that emits or clears particles cannot
    // lose the delivery that triggered it. The message must carry a game object: the pointer is
    // used without a null check.
    void RecordParticleCollision(Fenra::Component* receiver, int32_t, MessageData& data)
    {
        const Fenra::GameObject* other = data.GetPointer<Fenra::GameObject>();
        ParticleDeliveries().emplace_back(receiver->GetGameObject()->GetName(), other->GetName());
        if (s_OnParticleDelivery != nullptr)
            s_OnParticleDelivery();
    }

    // The hook is a plain function pointer, so its lambdas cannot capture the emitter and reach it
    // through this static instead. The test sets it before installing a hook.
    EllipsoidParticleEmitter* s_HandlerEmitter = nullptr;

    // At 0.1 s a speed of 10 is a move of one unit, which is how a particle now at y -0.2 has come
    // from 0.8.
    constexpr float kColliderFrame = 0.1f;

    class WorldParticleColliderTest : public PhysicsTest::World
    {
    protected:
        void SetUp() override
        {
            World::SetUp();
            WorldParticleCollider::InstallColliderStep();
            ParticleRandom::SeedAll(2, 3, 4, 5);
            ParticleDeliveries().clear();
            s_OnParticleDelivery = nullptr;
            MakeFloor();
        }
        /// A 20 x 1 x 20 floor on layer 4, its top at y 0.
        void MakeFloor()
        {
            floor = NewBox("Floor", Vector3f(0.0f, -0.5f, 0.0f), 4, Vector3f(20.0f, 1.0f, 20.0f));
            // The floor needs a receiver of its own, or the message sent to the object that was
            // hit would leave no record.
            AddReceiver(*floor->GetGameObject());
        }
        void RegisterTestHandlers() override
        {
            MessageHandler::RegisterMessageHandler(kParticleReceiverClassID, kOnParticleCollision,
                                                   &RecordParticleCollision, Fenra::GameObject::kClassID);
        }
        void TearDown() override
        {
            s_OnParticleDelivery = nullptr;
            World::TearDown();
            ParticleEmitter::ClearEmitterList();
        }

        static void AddReceiver(Fenra::GameObject& gameObject)
        {
            ParticleReceiver* receiver = ObjectTest::CreateUnregistered<ParticleReceiver>();
            // With every bit set the receiver accepts any message, whichever bit the collision
            // message uses.
            receiver->supportedMessages = 0xFFFFFFFFu;
            gameObject.AddComponentInternal(receiver);
        }

        /// A particle system (emitting nothing by itself) with a collider, at a position and rotation.
        WorldParticleCollider& NewSystem(const Vector3f& position = Vector3f(0.0f, 5.0f, 0.0f),
                                         const Quaternionf& rotation = Quaternionf::identity)
        {
            Fenra::GameObject& gameObject = NewObject("Sparks", position);
            gameObject.GetComponent<Transform>()->SetRotation(rotation);
            emitter = Add<EllipsoidParticleEmitter>(gameObject);
            emitter->SetEmit(false);
            // As the emitter's step shares it.
            emitter->GetInfo().useWorldSpace = true;
            WorldParticleCollider* collider = Add<WorldParticleCollider>(gameObject);
            // Tests start from the reset values (bounce 0.5, no energy loss, all layers, no
            // messages, kill velocity 0) and set only what they vary.
            collider->Reset();
            AddReceiver(gameObject);
            return *collider;
        }

        /// A world-space particle that has just moved to `position` at `velocity`.
        void Place(const Vector3f& position, const Vector3f& velocity, float size = 1.0f, float energy = 1.0f)
        {
            // Works on the emitter of the latest NewSystem call, which must come first. Position
            // and velocity belong together: the frame's motion is taken to end at the position, so
            // it began at position minus velocity times the frame time.
            emitter->GetParticles().push_back(ParticleTestSupport::MakeParticle(position, velocity, energy, energy));
            emitter->GetParticles().back().size = size;
        }

        // Replaced by each MakeFloor; the old pointer is dead once DestroyObjects has run.
        BoxCollider* floor = nullptr;
        EllipsoidParticleEmitter* emitter = nullptr;
    };
} // namespace

TEST_F(WorldParticleColliderTest, BouncesFollowTheSettings)
{
    // Each row starts with energy 1 and differs in settings, velocity or size. A fall at 10 with
    // bounce 0.5 leaves at 5, above a kill velocity of 3, while bounce 0.2 leaves at 2 and dies.
    // An energy loss of 0.25 leaves 0.75; a loss of 1 leaves nothing, which already counts as
    // dead.
    struct Case
    {
        const char* name;
        float bounce;
        float energyLoss;
        float killVelocity;
        uint32_t layers;
        Vector3f velocity;
        float size;
        // When false, the expected velocity and height are placeholders that the loop does not
        // read.
        bool survives;
        Vector3f expectedVelocity;
        // Also tells the loop which outcome to check: a positive height means a bounce, at 0.51
        // times the size above the floor (0.51 for size 1, 1.02 for size 2); the negative one
        // means the particle must be left alone.
        float expectedHeight;
    } cases[] = {
        {"half the fall back up", 0.5f, 0.0f, 0.0f, ~0u, {0, -10, 0}, 1.0f, true, {0, 5, 0}, 0.51f},
        {"a larger particle ends higher", 0.5f, 0.0f, 0.0f, ~0u, {0, -10, 0}, 2.0f, true, {0, 5, 0}, 1.02f},
        {"a slanted fall keeps its sideways part", 1.0f, 0.0f, 0.0f, ~0u, {3, -10, 0}, 1.0f, true, {3, 10, 0}, 0.51f},
        {"energy loss takes some life", 0.5f, 0.25f, 0.0f, ~0u, {0, -10, 0}, 1.0f, true, {0, 5, 0}, 0.51f},
        {"energy loss at the remaining energy kills", 0.5f, 1.0f, 0.0f, ~0u, {0, -10, 0}, 1.0f, false, {}, 0},
        {"leaving at 2 under a kill velocity of 3 kills", 0.2f, 0.0f, 3.0f, ~0u, {0, -10, 0}, 1.0f, false, {}, 0},
        {"leaving at 5 over a kill velocity of 3 lives",
         0.5f,
         0.0f,
         3.0f,
         ~0u,
         {0, -10, 0},
         1.0f,
         true,
         {0, 5, 0},
         0.51f},
        {"layer mask 0 tests nothing", 0.5f, 0.0f, 0.0f, 0u, {0, -10, 0}, 1.0f, true, {0, -10, 0}, -0.2f},
        {"a mask without the floor's layer", 0.5f, 0.0f, 0.0f, ~(1u << 4), {0, -10, 0}, 1.0f, true, {0, -10, 0}, -0.2f},
        {"only the floor's layer", 0.5f, 0.0f, 0.0f, 1u << 4, {0, -10, 0}, 1.0f, true, {0, 5, 0}, 0.51f},
    };
    for (const Case& c : cases)
    {
        WorldParticleCollider& collider = NewSystem();
        collider.SetBounceFactor(c.bounce);
        collider.SetCollisionEnergyLoss(c.energyLoss);
        collider.SetMinKillVelocity(c.killVelocity);
        collider.SetCollidesWith(c.layers);
        // This frame's move took the particle from y 0.8 through the floor's top to y -0.2.
        Place(Vector3f(0.0f, -0.2f, 0.0f), c.velocity, c.size);
        // Copied, since CollideParticles changes the record in place; the rows without a hit
        // compare against it exactly.
        const Vector3f before = emitter->GetParticles()[0].position;
        collider.CollideParticles(emitter->GetParticles(), emitter->GetInfo(), kColliderFrame);
        // Stops the test on a wrong count, so the read of the first particle below cannot run on
        // an empty array.
        ASSERT_EQ(emitter->GetParticleCount(), c.survives ? 1u : 0u) << c.name;
        if (c.survives)
        {
            const ParticleRecord& particle = emitter->GetParticles()[0];
            EXPECT_TRUE(CompareApproximately(particle.velocity, c.expectedVelocity, 1e-4f))
                << c.name << ": " << particle.velocity.x << ", " << particle.velocity.y;
            EXPECT_NEAR(particle.position.y, c.expectedHeight, 1e-4f) << c.name;
            if (c.expectedHeight > 0.0f)
            {
                // Only the bounce takes energy here: no animator runs, so no time is deducted.
                EXPECT_NEAR(particle.energy, 1.0f - c.energyLoss, 1e-6f) << c.name;
                EXPECT_FALSE(emitter->GetInfo().bounds.IsEmpty()) << c.name << ": the bounds take the bounced particle";
                EXPECT_LE(emitter->GetInfo().bounds.m_Min.y, particle.position.y) << c.name;
            }
            else
                EXPECT_EQ(particle.position, before) << c.name;
        }
        // Removes the system and the floor, so the next row gets a new emitter with its own bounds
        // and a single floor to hit.
        DestroyObjects();
        MakeFloor();
    }
}

TEST_F(WorldParticleColliderTest, ParticlesThatBarelyMoveCastNoRay)
{
    WorldParticleCollider& collider = NewSystem();
    // Both sit within half their size of the floor: a ray of any direction would reach it.
    Place(Vector3f(0.0f, 0.2f, 0.0f), Vector3f::zero);
    // 9e-5 a second over 0.1 s is a move of 9e-6, just under the 1e-5 limit.
    Place(Vector3f(1.0f, 0.2f, 0.0f), Vector3f(0.0f, -9e-5f, 0.0f));
    // The control: a particle moving 1e-4 in the frame is tested and bounces.
    Place(Vector3f(2.0f, 0.2f, 0.0f), Vector3f(0.0f, -1e-3f, 0.0f));
    collider.CollideParticles(emitter->GetParticles(), emitter->GetInfo(), kColliderFrame);
    ASSERT_EQ(emitter->GetParticleCount(), 3u);
    EXPECT_EQ(emitter->GetParticles()[0].position, Vector3f(0.0f, 0.2f, 0.0f));
    EXPECT_EQ(emitter->GetParticles()[1].position, Vector3f(1.0f, 0.2f, 0.0f));
    // The slow rebound of 5e-4 survives because the kill velocity is 0. Since this particle was
    // lifted from the same height, the other two stayed put because of their short motion and not
    // because the floor was out of reach.
    EXPECT_NEAR(emitter->GetParticles()[2].position.y, 0.51f, 1e-4f);
}

TEST_F(WorldParticleColliderTest, MessagesReachBothGameObjectsBeforeTheParticleDies)
{
    WorldParticleCollider& collider = NewSystem();
    collider.SetSendCollisionMessage(true);
    // A loss of 5 against an energy of 1 kills on the first bounce, so both messages must come
    // from a particle that does not outlive the call.
    collider.SetCollisionEnergyLoss(5.0f);
    Place(Vector3f(0.0f, -0.2f, 0.0f), Vector3f(0.0f, -10.0f, 0.0f));
    Place(Vector3f(3.0f, 2.0f, 0.0f), Vector3f(0.0f, -10.0f, 0.0f)); // still in the air
    collider.CollideParticles(emitter->GetParticles(), emitter->GetInfo(), kColliderFrame);
    // The system is told about the floor first, then the floor about the system.
    EXPECT_EQ(ParticleDeliveries(),
              (std::vector<std::pair<std::string, std::string>>{{"Sparks", "Floor"}, {"Floor", "Sparks"}}));
    ASSERT_EQ(emitter->GetParticleCount(), 1u) << "the bounced particle died; the last took its slot";
    EXPECT_EQ(emitter->GetParticles()[0].position.x, 3.0f);

    ParticleDeliveries().clear();
    // The receivers stay in place, so only this switch can explain an empty list. The particle at
    // x 3 is still there, but the collider does not advance it and it remains clear of the floor.
    collider.SetSendCollisionMessage(false);
    Place(Vector3f(0.0f, -0.2f, 0.0f), Vector3f(0.0f, -10.0f, 0.0f));
    collider.CollideParticles(emitter->GetParticles(), emitter->GetInfo(), kColliderFrame);
    EXPECT_TRUE(ParticleDeliveries().empty()) << "messages off";
}

TEST_F(WorldParticleColliderTest, HandlersThatEmitOrClearParticlesLeaveTheFrameSound)
{
    WorldParticleCollider& collider = NewSystem();
    collider.SetSendCollisionMessage(true);
    s_HandlerEmitter = emitter;
    // Each delivery (two a bounce) appends 40 particles at rest high in the air: the array moves to new storage
    // under the loop.
    void (*emitting)() = []
    {
        // The new particles are at rest, so they cast no ray and trigger no further deliveries if
        // the loop reaches them.
        for (int k = 0; k < 40; ++k)
            s_HandlerEmitter->EmitSingle(Vector3f(5.0f, 9.0f, 0.0f), Vector3f::zero, 1.0f, 1.0f,
                                         ColorRGBA32(255, 0, 0, 255), 0.0f, 0.0f);
    };
    struct Case
    {
        const char* name;
        void (*handler)();
        float energyLoss;
        // Three bounces with two deliveries of 40 particles give 240 new ones, plus the 3 bounced
        // when they survive: 243 or 240. Clearing must leave none, although the loop began with
        // three.
        size_t expected;
        size_t bouncedLeft;
    } cases[] = {
        {"emitting", emitting, 0.0f, 3 + 3 * 2 * 40, 3},
        {"emitting while the bounced die", emitting, 5.0f, 3 * 2 * 40, 0},
        {"clearing", [] { s_HandlerEmitter->ClearParticles(); }, 0.0f, 0, 0},
    };
    for (const Case& c : cases)
    {
        collider.SetCollisionEnergyLoss(c.energyLoss);
        emitter->GetParticles().clear();
        // Clearing keeps the capacity that the previous row grew. Giving it back makes the appends
        // reallocate again, which is the situation under test.
        emitter->GetParticles().shrink_to_fit();
        for (float x : {0.0f, 1.0f, 2.0f})
            Place(Vector3f(x, -0.2f, 0.0f), Vector3f(0.0f, -10.0f, 0.0f));
        s_OnParticleDelivery = c.handler;
        collider.CollideParticles(emitter->GetParticles(), emitter->GetInfo(), kColliderFrame);
        // Removed before the assertions, so a failing one cannot leave the hook installed.
        s_OnParticleDelivery = nullptr;
        ASSERT_EQ(emitter->GetParticleCount(), c.expected) << c.name;
        size_t bounced = 0;
        for (const ParticleRecord& particle : emitter->GetParticles())
        {
            bounced += std::fabs(particle.position.y - 0.51f) < 1e-4f ? 1 : 0;
            // Emitted particles keep exactly 9, since nothing computes on their height; bounced
            // ones need a tolerance. A particle the loop skipped would still be at -0.2 and fail
            // here.
            EXPECT_TRUE(particle.position.y == 9.0f || std::fabs(particle.position.y - 0.51f) < 1e-4f) << c.name;
        }
        EXPECT_EQ(bounced, c.bouncedLeft) << c.name;
    }
}

TEST_F(WorldParticleColliderTest, LocalSpaceParticlesBounceInTheWorldAndAreStoredBackLocally)
{
    // The system stands at (0, 5, 0), turned upside down about z: local down is world up.
    WorldParticleCollider& collider =
        NewSystem(Vector3f(0.0f, 5.0f, 0.0f), AxisAngleToQuaternion(Vector3f(0.0f, 0.0f, 1.0f), kPI));
    emitter->SetUseWorldSpace(false);
    // CollideParticles is handed this info directly, and NewSystem set its flag to true, so it is
    // changed along with the emitter's own setting.
    emitter->GetInfo().useWorldSpace = false;
    // World (0, -0.2, 0) falling at 10 is local (0, 5.2, 0) rising at 10.
    Place(Vector3f(0.0f, 5.2f, 0.0f), Vector3f(0.0f, 10.0f, 0.0f));
    collider.CollideParticles(emitter->GetParticles(), emitter->GetInfo(), kColliderFrame);
    ASSERT_EQ(emitter->GetParticleCount(), 1u);
    const ParticleRecord& particle = emitter->GetParticles()[0];
    // The bounce ends at world y 0.51, which is 4.49 below the system; the half turn makes that
    // local y +4.49. The upward world speed of 5 likewise becomes local -5.
    EXPECT_TRUE(CompareApproximately(particle.position, Vector3f(0.0f, 4.49f, 0.0f), 1e-4f))
        << particle.position.x << ", " << particle.position.y;
    EXPECT_TRUE(CompareApproximately(particle.velocity, Vector3f(0.0f, -5.0f, 0.0f), 1e-4f))
        << particle.velocity.x << ", " << particle.velocity.y;
}

TEST_F(WorldParticleColliderTest, TheEmittersFrameRunsTheColliderAfterTheAnimator)
{
    WorldParticleCollider& collider = NewSystem();
    (void)collider;
    // Added after the collider, so the order in which the components were added cannot be what
    // makes the animator run first.
    AddComponent(*emitter->GetGameObject(), ParticleAnimator::kClassID);
    // Had the collider run before the move, its ray would have gone from y 1.8 towards 0.8 and
    // missed the floor, and the particle would have ended at -0.2.
    Place(Vector3f(0.0f, 0.8f, 0.0f), Vector3f(0.0f, -10.0f, 0.0f), 1.0f, 5.0f);
    emitter->StepSystem(kColliderFrame);
    ASSERT_EQ(emitter->GetParticleCount(), 1u);
    // The animator moved it to y -0.2; the collider put it back on the floor.
    EXPECT_NEAR(emitter->GetParticles()[0].position.y, 0.51f, 1e-4f);
    EXPECT_GT(emitter->GetParticles()[0].velocity.y, 0.0f);
}

TEST_F(WorldParticleColliderTest, ResetValuesAndTheFileForm)
{
    WorldParticleCollider& collider = NewSystem();
    EXPECT_EQ(collider.GetBounceFactor(), 0.5f);
    EXPECT_EQ(collider.GetCollisionEnergyLoss(), 0.0f);
    EXPECT_EQ(collider.GetCollidesWith(), 0xFFFFFFFFu);
    EXPECT_FALSE(collider.GetSendCollisionMessage());
    EXPECT_EQ(collider.GetMinKillVelocity(), 0.0f);
    TypeTree tree;
    GenerateTypeTree(collider, tree, 0);
    std::vector<std::string> names;
    for (const TypeTree& child : tree.m_Children)
        names.push_back(child.m_Name);
    // Pins the order of the Transfer calls, not of the member declarations: m_MinKillVelocity is
    // declared first but written last. Reordering those calls changes the serialized layout.
    EXPECT_EQ(names, (std::vector<std::string>{"m_GameObject", "m_BounceFactor", "m_CollisionEnergyLoss",
                                               "m_CollidesWith", "m_SendCollisionMessage", "m_MinKillVelocity"}));
}
