/*
 * Tests the physics kit through its scene, actor and material calls and, where those cannot show a
 * result, through the Bullet objects underneath. The fixture gives each test its own SDK, error
 * recorder and scene with gravity set. Refusal checks share one pattern: clear the recorded error
 * codes, make the call, then compare the codes and the state that had to stay. Contacts, friction,
 * reports and motion exist only after a step, so tests about them place actors, call Simulate and
 * read the outcome. Report receivers are locals of a test and are detached from the scene before
 * the test ends.
 */
#include "Runtime/Dynamics/PhysicsKit/PhysicsKitInternal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{
    using namespace PhysicsKit;

    // Collects what the kit reports, so that a test can count errors and look at their codes.
    // Codes and messages grow together, entry i of one belonging to entry i of the other, although
    // tests that start over clear the codes alone. Messages are copied into strings and so do not
    // depend on the reporter's buffer. Printed text is dropped.
    class RecordingOutput final : public OutputStream
    {
    public:
        void ReportError(ErrorCode code, const char* message, const char*, int32_t) override
        {
            codes.push_back(code);
            messages.push_back(message);
        }
        void Print(const char*) override {}
        std::vector<ErrorCode> codes;
        std::vector<std::string> messages;
    };

    // Googletest builds a new fixture object for each test, so neither actors nor recorded errors
    // carry over from one test to the next.
    class PhysicsKitTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            sdk = CreateSDK(output);
            // A fatal failure here leaves SetUp at once, and googletest then skips the test body,
            // which would otherwise use a null sdk.
            ASSERT_NE(sdk, nullptr);
            scene = sdk->CreateScene();
            scene->SetGravity(Vector3f(0.0f, -9.81f, 0.0f));
        }

        // Creates an actor from the description's default shape and size; the tests count on two
        // of them touching when their centers are 0.95 apart. Mass 0 is used for floors and other
        // fixed actors. The result is whatever CreateActor answers, null included when the
        // description is refused.
        Actor* Box(const Vector3f& position, float mass, uint16_t group = 0, MaterialIndex material = 0,
                   bool trigger = false, uint16_t actorGroup = 0)
        {
            ActorDesc desc;
            desc.position = position;
            desc.mass = mass;
            desc.group = group;
            desc.material = material;
            desc.trigger = trigger;
            desc.actorGroup = actorGroup;
            // A made-up pointer that tells shapes apart by group and is only compared: group 2
            // gives 0x102, group 4 gives 0x104.
            desc.shapeUserData = reinterpret_cast<void*>(static_cast<intptr_t>(0x100 + group));
            return scene->CreateActor(desc);
        }

        /// The contact points Bullet keeps between the two actors now.
        int32_t ContactPoints(Actor& a, Actor& b)
        {
            btDispatcher& dispatcher = *GetBulletWorld(*scene).getDispatcher();
            int32_t count = 0;
            // Bullet may keep a manifold for two objects that are merely near each other, with no
            // points in it. Points are therefore summed, not manifolds.
            for (int32_t i = 0; i < dispatcher.getNumManifolds(); ++i)
            {
                const btPersistentManifold* manifold = dispatcher.getManifoldByIndexInternal(i);
                const btCollisionObject* first = manifold->getBody0();
                const btCollisionObject* second = manifold->getBody1();
                // Which of the two objects becomes body 0 is up to Bullet, so both orders have to
                // match.
                if ((first == &GetBulletObject(a) && second == &GetBulletObject(b)) ||
                    (first == &GetBulletObject(b) && second == &GetBulletObject(a)))
                    count += manifold->getNumContacts();
            }
            return count;
        }

        /// The combined friction of the first contact point between the two actors after one step.
        float ContactFriction(Actor& a, Actor& b)
        {
            // Contact points and their combined friction are made during a step; before it there
            // would be nothing to read.
            scene->Simulate(0.02f);
            btDispatcher& dispatcher = *GetBulletWorld(*scene).getDispatcher();
            for (int32_t i = 0; i < dispatcher.getNumManifolds(); ++i)
            {
                const btPersistentManifold* manifold = dispatcher.getManifoldByIndexInternal(i);
                const bool samePair =
                    (manifold->getBody0() == &GetBulletObject(a) && manifold->getBody1() == &GetBulletObject(b)) ||
                    (manifold->getBody0() == &GetBulletObject(b) && manifold->getBody1() == &GetBulletObject(a));
                // A manifold without points has no valid point 0, so it is passed over.
                if (samePair && manifold->getNumContacts() > 0)
                    return manifold->getContactPoint(0).m_combinedFriction;
            }
            // No combined friction in these tests is negative, so a missing contact fails the
            // comparison and cannot pass for a friction of 0.
            return -1.0f;
        }

        // The SDK receives this object when it is created. Members are destroyed in reverse order,
        // so declaring it before sdk keeps it alive until the SDK is gone.
        RecordingOutput output;
        std::unique_ptr<SDK> sdk;
        Scene* scene = nullptr;
    };

    // Both coefficients get the same value, so an expected result does not depend on whether the
    // contact uses the static or the dynamic one.
    MaterialDesc Friction(float friction, CombineMode mode)
    {
        MaterialDesc desc;
        desc.dynamicFriction = friction;
        desc.staticFriction = friction;
        desc.frictionCombineMode = mode;
        return desc;
    }
} // namespace

TEST_F(PhysicsKitTest, ParametersAreStoredAndNonFiniteValuesRefused)
{
    sdk->SetParameter(Parameter::SkinWidth, 0.05f);
    EXPECT_EQ(sdk->GetParameter(Parameter::SkinWidth), 0.05f);
    // Zero is a value like any other: it is stored, not taken as unset.
    sdk->SetParameter(Parameter::AdaptiveForce, 0.0f);
    EXPECT_EQ(sdk->GetParameter(Parameter::AdaptiveForce), 0.0f);

    // Each bad value must produce exactly one error and leave the 0.05 stored above untouched.
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
    {
        output.codes.clear();
        sdk->SetParameter(Parameter::SkinWidth, bad);
        EXPECT_EQ(sdk->GetParameter(Parameter::SkinWidth), 0.05f) << "the old value stays";
        ASSERT_EQ(output.codes.size(), 1u);
        EXPECT_EQ(output.codes[0], ErrorCode::InvalidParameter);
    }
    output.codes.clear();
    sdk->SetParameter(static_cast<Parameter>(5), 1.0f);
    EXPECT_EQ(output.codes.size(), 1u) << "an unknown parameter is refused";
}

TEST_F(PhysicsKitTest, BounceThresholdReachesTheSolverAsAPositiveSpeed)
{
    // The parameter is given as a negative speed, while Bullet's threshold is a positive one, so
    // -3 has to arrive there as 3. The existing scene must follow the change without being made
    // again.
    sdk->SetParameter(Parameter::BounceThreshold, -3.0f);
    EXPECT_EQ(GetBulletWorld(*scene).getSolverInfo().m_restitutionVelocityThreshold, 3.0f);
    Scene* later = sdk->CreateScene();
    EXPECT_EQ(GetBulletWorld(*later).getSolverInfo().m_restitutionVelocityThreshold, 3.0f)
        << "a scene made later takes the current parameter";
    sdk->ReleaseScene(*later);
}

TEST_F(PhysicsKitTest, SimulateAdvancesByExactlyTheStep)
{
    // The body is alone in the scene, so gravity is all that acts on it and one step of 0.5 must
    // give exactly -4.905.
    Actor* body = Box(Vector3f(0.0f, 10.0f, 0.0f), 1.0f);
    ASSERT_NE(body, nullptr);
    scene->Simulate(0.5f);
    // One explicit Euler step of the whole dt: v = g dt, no sub-steps.
    EXPECT_FLOAT_EQ(body->GetLinearVelocity().y, -9.81f * 0.5f);
    EXPECT_EQ(scene->GetActorCount(), 1);
    // A body with mass does not count among the static shapes.
    EXPECT_EQ(scene->GetStaticShapeCount(), 0);
}

TEST_F(PhysicsKitTest, GroupFlagsAreSymmetricAndDecidePairs)
{
    // The centers are 0.5 apart, so the boxes overlap from the start and only the filters decide
    // whether they form a pair.
    Actor* a = Box(Vector3f(0.0f, 0.0f, 0.0f), 1.0f, 3);
    Actor* b = Box(Vector3f(0.5f, 0.0f, 0.0f), 0.0f, 5);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // No step has run yet: the pair must be there as soon as both actors exist.
    EXPECT_EQ(scene->GetPairCount(), 1);

    // The flag is set as (3, 5) and read as (5, 3), then the other way round, so a table that
    // stores only one order would fail.
    scene->SetGroupCollisionFlag(3, 5, false);
    EXPECT_FALSE(scene->GetGroupCollisionFlag(5, 3));
    EXPECT_EQ(scene->GetPairCount(), 0);
    scene->SetGroupCollisionFlag(5, 3, true);
    EXPECT_TRUE(scene->GetGroupCollisionFlag(3, 5));
    EXPECT_EQ(scene->GetPairCount(), 1) << "a pair refused before is found again";

    // Ignoring is per shape: the actors still meet, their two shapes make no contact.
    scene->SetShapePairIgnored(*a->GetShape(0), *b->GetShape(0), true);
    EXPECT_TRUE(scene->IsShapePairIgnored(*b->GetShape(0), *a->GetShape(0)));
    scene->Simulate(0.02f);
    EXPECT_EQ(ContactPoints(*a, *b), 0);
    // Taken back with the shapes swapped, because the ignored pair has no order either.
    scene->SetShapePairIgnored(*b->GetShape(0), *a->GetShape(0), false);
    EXPECT_FALSE(scene->IsShapePairIgnored(*a->GetShape(0), *b->GetShape(0)));
    scene->Simulate(0.02f);
    EXPECT_GT(ContactPoints(*a, *b), 0);

    output.codes.clear();
    // Groups run from 0 to 31, so 32 is the first one out of range and must give one error.
    scene->SetGroupCollisionFlag(32, 0, false);
    EXPECT_EQ(output.codes.size(), 1u);
}

TEST_F(PhysicsKitTest, ASkeletonRadiusMustBeFiniteAndNotNegative)
{
    // The body starts without a shape, so the outcome of each case comes from the shape
    // description alone.
    Actor* body = scene->CreateBody(BodyDesc());
    ASSERT_NE(body, nullptr);
    struct Case
    {
        float radius;
        bool accepted;
    } cases[] = {{0.0f, true},
                 {0.25f, true},
                 {-0.1f, false},
                 {std::numeric_limits<float>::quiet_NaN(), false},
                 {std::numeric_limits<float>::infinity(), false}};
    for (const Case& c : cases)
    {
        ShapeDesc desc;
        desc.type = ShapeType::Sphere;
        // A sphere needs only x; the zeros in y and z do not make the description invalid.
        desc.dimensions = Vector3f(0.5f, 0.0f, 0.0f);
        desc.ccdSkeletonRadius = c.radius;
        output.codes.clear();
        Shape* shape = body->CreateShape(desc);
        EXPECT_EQ(shape != nullptr, c.accepted) << c.radius;
        // Accepting has to be silent and refusing has to report, so the two conditions are the
        // same.
        EXPECT_EQ(output.codes.empty(), c.accepted) << c.radius;
        if (shape != nullptr)
        {
            EXPECT_EQ(shape->GetCcdSkeletonRadius(), c.radius);
            // Each accepted shape goes again, so the next case starts from the bare body.
            body->ReleaseShape(*shape);
        }
    }
}

TEST_F(PhysicsKitTest, FrictionCombinesPerModeOnARealContact)
{
    struct Case
    {
        CombineMode mode;
        float expected;
    };
    // From 0.2 and 0.8 the modes give (0.2 + 0.8) / 2 = 0.5, the smaller 0.2, 0.2 * 0.8 = 0.16 and
    // the larger 0.8. All four differ, so a mixed-up mode cannot pass.
    const Case cases[] = {{CombineMode::Average, 0.5f},
                          {CombineMode::Min, 0.2f},
                          {CombineMode::Multiply, 0.16f},
                          {CombineMode::Max, 0.8f}};
    for (const Case& c : cases)
    {
        Material* low = scene->CreateMaterial(Friction(0.2f, c.mode));
        Material* high = scene->CreateMaterial(Friction(0.8f, c.mode));
        ASSERT_NE(low, nullptr);
        ASSERT_NE(high, nullptr);
        // Placed 0.95 above the floor's center, the body touches it from the first step.
        Actor* body = Box(Vector3f(0.0f, 0.95f, 0.0f), 1.0f, 0, low->GetIndex());
        Actor* floor = Box(Vector3f(0.0f, 0.0f, 0.0f), 0.0f, 0, high->GetIndex());
        EXPECT_NEAR(ContactFriction(*body, *floor), c.expected, 1e-6f) << "mode " << static_cast<int>(c.mode);
        // The next case puts its boxes in the same places, so the old ones must be gone or the
        // contacts would mix.
        scene->ReleaseActor(*body);
        scene->ReleaseActor(*floor);
        scene->ReleaseMaterial(*low);
        scene->ReleaseMaterial(*high);
    }
}

TEST_F(PhysicsKitTest, TheLargerModeWinsAndFrictionlessMaterialsSlide)
{
    // Both materials state a mode of their own. Average would give 0.5 and Max gives 0.8, so the
    // result shows which mode was used.
    Material* average = scene->CreateMaterial(Friction(0.2f, CombineMode::Average));
    Material* maximum = scene->CreateMaterial(Friction(0.8f, CombineMode::Max));
    MaterialDesc slippery = Friction(0.8f, CombineMode::Max);
    // Its friction of 0.8 with mode Max would give at least 0.8, so a result of 0 can only come
    // from this flag.
    slippery.flags = MaterialFlag::kDisableFriction;
    Material* frictionless = scene->CreateMaterial(slippery);

    Actor* body = Box(Vector3f(0.0f, 0.95f, 0.0f), 1.0f, 0, average->GetIndex());
    Actor* floor = Box(Vector3f(0.0f, 0.0f, 0.0f), 0.0f, 0, maximum->GetIndex());
    EXPECT_NEAR(ContactFriction(*body, *floor), 0.8f, 1e-6f) << "average against maximum: maximum";
    // The new floor takes this place, and the body must rest on one floor only.
    scene->ReleaseActor(*floor);
    Actor* ice = Box(Vector3f(0.0f, 0.0f, 0.0f), 0.0f, 0, frictionless->GetIndex());
    // ContactFriction answers -1 without a contact, so 0 also proves that the two still touch.
    EXPECT_EQ(ContactFriction(*body, *ice), 0.0f);
}

TEST_F(PhysicsKitTest, MaterialsAreRefusedOrReleasedSafely)
{
    output.codes.clear();
    // Three descriptions, each with one fault: a negative friction, a restitution above 1 and a
    // direction that is not a number. Each must give null and one error, three in all.
    EXPECT_EQ(scene->CreateMaterial(Friction(-0.1f, CombineMode::Average)), nullptr);
    MaterialDesc bouncy;
    bouncy.restitution = 1.5f;
    EXPECT_EQ(scene->CreateMaterial(bouncy), nullptr) << "a description's restitution stays within 0..1";
    MaterialDesc notANumber;
    notANumber.dirOfAnisotropy = Vector3f(std::nanf(""), 0.0f, 0.0f);
    EXPECT_EQ(scene->CreateMaterial(notANumber), nullptr);
    EXPECT_EQ(output.codes.size(), 3u);

    Material* material = scene->CreateMaterial(Friction(0.3f, CombineMode::Min));
    ASSERT_NE(material, nullptr);
    const MaterialIndex index = material->GetIndex();
    EXPECT_EQ(&scene->GetMaterialFromIndex(index), material);
    // The setter is wider than the description: 1.5 was refused above but is stored here as it is.
    material->SetRestitution(1.5f);
    EXPECT_EQ(material->GetDesc().restitution, 1.5f) << "the setter takes restitution unclamped";
    // A refused value leaves the 0.3 from the description in place.
    material->SetDynamicFriction(std::numeric_limits<float>::infinity());
    EXPECT_EQ(material->GetDesc().dynamicFriction, 0.3f);

    scene->ReleaseMaterial(*material);
    // The lookup returns a reference and so cannot answer null; a stale or unknown index falls
    // back to material 0. Comparing addresses shows that it is that very object.
    EXPECT_EQ(&scene->GetMaterialFromIndex(index), &scene->GetMaterialFromIndex(0))
        << "a released index answers the default material";
    EXPECT_EQ(&scene->GetMaterialFromIndex(60000), &scene->GetMaterialFromIndex(0));
}

TEST_F(PhysicsKitTest, ActorDescriptionsWithNonFiniteValuesNeverReachBullet)
{
    // One description is reused, and each fault is mended before the next is put in, so every
    // refusal has a single cause: an infinite position, a box without thickness, a group past 31.
    ActorDesc desc;
    desc.position = Vector3f(std::numeric_limits<float>::infinity(), 0.0f, 0.0f);
    EXPECT_EQ(scene->CreateActor(desc), nullptr);
    desc.position = Vector3f(0.0f, 0.0f, 0.0f);
    desc.dimensions = Vector3f(0.0f, 1.0f, 1.0f);
    EXPECT_EQ(scene->CreateActor(desc), nullptr);
    desc.dimensions = Vector3f(1.0f, 1.0f, 1.0f);
    desc.group = 32;
    EXPECT_EQ(scene->CreateActor(desc), nullptr);
    EXPECT_EQ(scene->GetStaticShapeCount(), 0);
    output.codes.clear();
    scene->SetGravity(Vector3f(0.0f, std::nanf(""), 0.0f));
    // The gravity from SetUp must survive whole; the two good components of the refused vector are
    // not taken over.
    EXPECT_EQ(scene->GetGravity(), Vector3f(0.0f, -9.81f, 0.0f));
    EXPECT_EQ(output.codes.size(), 1u);
}

TEST_F(PhysicsKitTest, NonFiniteVelocitiesAreRefusedAndTheOldOnesKept)
{
    Actor* body = Box(Vector3f(0.0f, 0.0f, 0.0f), 1.0f);
    ASSERT_NE(body, nullptr);
    // The components are sums of powers of two, which a float holds exactly, so the comparisons
    // below can ask for equality.
    const Vector3f linear(1.0f, 2.0f, 3.0f);
    const Vector3f angular(0.5f, -0.25f, 0.125f);
    body->SetLinearVelocity(linear);
    body->SetAngularVelocity(angular);
    ASSERT_TRUE(output.codes.empty());
    // The getters read Bullet's own body, so an unchanged answer means nothing reached it.

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Each component is bad once, with a different kind of value, so a check that looks only at x
    // or only for NaN would fail.
    const Vector3f bad[] = {Vector3f(nan, 0.0f, 0.0f), Vector3f(0.0f, inf, 0.0f), Vector3f(0.0f, 0.0f, -inf)};
    for (const Vector3f& value : bad)
    {
        // Both velocities are compared after either setter, so a refused linear velocity may not
        // disturb the angular one, nor the reverse.
        for (bool angularSetter : {false, true})
        {
            SCOPED_TRACE(angularSetter ? "angular" : "linear");
            output.codes.clear();
            if (angularSetter)
                body->SetAngularVelocity(value);
            else
                body->SetLinearVelocity(value);
            ASSERT_EQ(output.codes.size(), 1u);
            EXPECT_EQ(output.codes[0], ErrorCode::InvalidParameter);
            EXPECT_EQ(body->GetLinearVelocity(), linear);
            EXPECT_EQ(body->GetAngularVelocity(), angular);
        }
    }
}

TEST_F(PhysicsKitTest, TheAngularSpeedLimitHoldsThroughTheWholeStep)
{
    Actor* body = Box(Vector3f(0.0f, 0.0f, 0.0f), 1.0f);
    ASSERT_NE(body, nullptr);
    // At 100 radians per second the step would turn the body by 2 radians; held to 7 it turns by 7
    // * 0.02 = 0.14.
    body->SetMaxAngularVelocity(7.0f);
    body->SetAngularVelocity(Vector3f(100.0f, 0.0f, 0.0f));
    scene->Simulate(0.02f);
    // The body turns at the limited speed during the step, not only after it.
    const Quaternionf rotation = body->GetGlobalPose().rotation;
    // Twice the arc cosine of |w| is the angle turned. The absolute value is needed because q and
    // -q are the same rotation, and the minimum because rounding may lift |w| just above 1, where
    // acos gives NaN.
    EXPECT_NEAR(2.0f * std::acos(std::min(1.0f, std::fabs(rotation.w))), 7.0f * 0.02f, 1e-3f);
    EXPECT_LE(Magnitude(body->GetAngularVelocity()), 7.0f + 1e-4f);
}

TEST_F(PhysicsKitTest, AnyFiniteSpinLeavesTheBodyFinite)
{
    Actor* body = Box(Vector3f(0.0f, 0.0f, 0.0f), 1.0f);
    ASSERT_NE(body, nullptr);
    // A lopsided body (heavy about one axis, locked about another), set spinning far beyond its limit.
    body->SetInertia(Vector3f(1e6f, 1.0f, 0.0f));
    body->SetAngularVelocity(Vector3f(1e12f, -1e12f, 0.0f));
    // The second step goes on from the state the first one left, so a bad value from either shows
    // up here.
    for (float dt : {0.005f, 0.02f})
    {
        scene->Simulate(dt);
        const Pose pose = body->GetGlobalPose();
        const Vector3f angular = body->GetAngularVelocity();
        EXPECT_TRUE(std::isfinite(angular.x) && std::isfinite(angular.y) && std::isfinite(angular.z)) << dt;
        EXPECT_TRUE(std::isfinite(pose.rotation.x) && std::isfinite(pose.rotation.w)) << dt;
        EXPECT_LE(Magnitude(angular), body->GetMaxAngularVelocity() + 1e-4f) << dt;
    }
}

TEST_F(PhysicsKitTest, ABodyTooHeavyForTheGyroscopicTermStillTurns)
{
    Actor* body = Box(Vector3f(0.0f, 0.0f, 0.0f), 1.0f);
    ASSERT_NE(body, nullptr);
    // Turned off its principal axes, where the rounding of the term's products no longer cancels.
    Pose start;
    // A unit quaternion: three components of 1 / sqrt(3), whose squares add up to 1.
    start.rotation = Quaternionf(0.0f, 0.57735027f, 0.57735027f, 0.57735027f);
    for (float inertia : {1.0f, 1e13f, 1e18f, 1e30f})
    {
        SCOPED_TRACE(inertia);
        body->SetGlobalPose(start);
        // With equal inertia about all axes the gyroscopic torque is zero in exact arithmetic, so
        // the body should simply go on turning, however large the value is.
        body->SetInertia(Vector3f(inertia, inertia, inertia));
        body->SetAngularVelocity(Vector3f(0.0f, 5.0f, 0.0f));
        output.codes.clear();
        scene->Simulate(0.02f);
        EXPECT_TRUE(output.codes.empty());
        // The dot product of two unit quaternions is the cosine of half the angle between them,
        // here expected to be 5 * 0.02 = 0.1 radians. Setting the pose anew in each round keeps
        // start valid as the reference.
        const float turned = std::fabs(Dot(body->GetGlobalPose().rotation, start.rotation));
        EXPECT_NEAR(2.0f * std::acos(std::min(1.0f, turned)), 5.0f * 0.02f, 1e-3f);
        // The step takes a thousandth off the speed: 5 * 0.999 = 4.995. The tolerance is smaller
        // than that loss, so the loss is tested too.
        EXPECT_NEAR(Magnitude(body->GetAngularVelocity()), 5.0f * (1.0f - 0.05f * 0.02f), 1e-3f);
    }
}

TEST_F(PhysicsKitTest, ABodyWhoseStepTurnsNonFiniteStaysWhereTheStepBeganAtRest)
{
    Actor* broken = Box(Vector3f(0.0f, 5.0f, 0.0f), 1.0f);
    Actor* other = Box(Vector3f(10.0f, 5.0f, 0.0f), 1.0f);
    ASSERT_NE(broken, nullptr);
    ASSERT_NE(other, nullptr);
    broken->SetLinearVelocity(Vector3f(1.0f, 0.0f, 0.0f));
    // One good step first moves the body away from where it was created, so the check below can
    // tell the start of the failing step from the creation pose.
    scene->Simulate(0.02f);
    const Vector3f start = broken->GetGlobalPose().position;
    // Stands for whatever the solver may meet: the velocity goes wrong inside Bullet, past the kit's checks.
    btRigidBody* body = btRigidBody::upcast(&GetBulletObject(*broken));
    ASSERT_NE(body, nullptr);
    // Set on Bullet's body directly, because the kit's own setter refuses such a value.
    body->setLinearVelocity(btVector3(std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f));
    output.codes.clear();

    scene->Simulate(0.02f);
    EXPECT_EQ(broken->GetGlobalPose().position, start);
    EXPECT_EQ(broken->GetLinearVelocity(), Vector3f(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(broken->GetAngularVelocity(), Vector3f(0.0f, 0.0f, 0.0f));
    ASSERT_EQ(output.codes.size(), 1u);
    EXPECT_EQ(output.codes[0], ErrorCode::Internal);
    // Two steps of 0.02 under gravity, the failing one included, give -0.3924.
    EXPECT_NEAR(other->GetLinearVelocity().y, -9.81f * 0.04f, 1e-4f) << "the other body steps on";

    scene->Simulate(0.02f);
    EXPECT_EQ(output.codes.size(), 1u) << "the body steps on from there";
    // The broken body was put at rest, so its speed counts from there: one step gives -0.1962, not
    // the sum of three.
    EXPECT_NEAR(broken->GetLinearVelocity().y, -9.81f * 0.02f, 1e-4f);
}

TEST_F(PhysicsKitTest, AKinematicBodyKeepsAFiniteVelocityAndPose)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Actor* mover = Box(Vector3f(0.0f, 0.0f, 0.0f), 1.0f);
    Actor* touching = Box(Vector3f(0.5f, 0.0f, 0.0f), 1.0f);
    ASSERT_NE(mover, nullptr);
    ASSERT_NE(touching, nullptr);
    mover->SetBodyFlag(BodyFlag::kKinematic, true);
    // Run after each kind of trouble; the label names the one that failed.
    const auto expectStill = [&](const char* what)
    {
        SCOPED_TRACE(what);
        EXPECT_EQ(mover->GetLinearVelocity(), Vector3f(0.0f, 0.0f, 0.0f));
        EXPECT_EQ(mover->GetAngularVelocity(), Vector3f(0.0f, 0.0f, 0.0f));
    };

    // A contact gone wrong inside the solver reaches the kinematic body too, times its zero inverse mass.
    btRigidBody* other = btRigidBody::upcast(&GetBulletObject(*touching));
    ASSERT_NE(other, nullptr);
    // Zero times NaN is NaN, so a zero inverse mass alone does not protect the kinematic body from
    // this value.
    other->setLinearVelocity(btVector3(nan, 0.0f, 0.0f));
    scene->Simulate(0.02f);
    expectStill("after a non-finite contact");
    EXPECT_EQ(mover->GetGlobalPose().position, Vector3f(0.0f, 0.0f, 0.0f));

    // The push that separates the overlapping boxes, gone wrong the same way, would move the kinematic body.
    other->setMassProps(nan, btVector3(1.0f, 1.0f, 1.0f));
    scene->Simulate(0.02f);
    expectStill("after a non-finite push");
    EXPECT_EQ(mover->GetGlobalPose().position, Vector3f(0.0f, 0.0f, 0.0f));
    EXPECT_TRUE(mover->GetGlobalPose().IsFinite());
    // A finite mass again, so that the jump below is tested without the trouble above.
    other->setMassProps(1.0f, btVector3(1.0f, 1.0f, 1.0f));

    // A jump longer than a float velocity can carry moves the body without pushing.
    Pose far;
    // From 3e38 to -3e38 the distance is 6e38, beyond the largest float of about 3.4e38. The
    // difference overflows, although both ends are finite.
    far.position = Vector3f(3e38f, 0.0f, 0.0f);
    mover->SetGlobalPose(far);
    Pose back;
    back.position = Vector3f(-3e38f, 0.0f, 0.0f);
    mover->SetKinematicTarget(back);
    scene->Simulate(0.02f);
    expectStill("after a jump");
    // The target is still reached exactly; only the velocity that belongs to the move is given up.
    EXPECT_EQ(mover->GetGlobalPose().position, back.position);
}

TEST_F(PhysicsKitTest, AnImpulseThatWouldOverflowTheVelocityIsRefused)
{
    Actor* body = Box(Vector3f(0.0f, 0.0f, 0.0f), 1.0f);
    ASSERT_NE(body, nullptr);
    // Moving near the largest float already: another such change overflows.
    const float huge = 3e38f;
    const Vector3f linear(huge, 0.0f, 0.0f);
    const Vector3f angular(0.0f, 0.5f, 0.0f);
    // Lambdas that capture nothing convert to plain function pointers, which lets the table hold
    // the calls. The first adds 3e38 to a speed of 3e38; the last has a harmless impulse, but its
    // arm of 3e38 times 1e20 overflows the torque.
    const struct
    {
        const char* name;
        void (*apply)(Actor&, float);
    } cases[] = {
        {"velocity change",
         [](Actor& a, float f) { a.AddForce(Vector3f(f, 0.0f, 0.0f), ForceMode::VelocityChange, false); }},
        {"torque impulse", [](Actor& a, float f) { a.AddTorque(Vector3f(0.0f, f, f), ForceMode::Impulse, false); }},
        {"impulse at a long arm", [](Actor& a, float f)
         { a.AddForceAtPosition(Vector3f(0.0f, 1e20f, 0.0f), Vector3f(f, 0.0f, 0.0f), ForceMode::Impulse); }},
    };
    for (const auto& change : cases)
    {
        SCOPED_TRACE(change.name);
        // Both velocities are set again for each case, so one that slipped through could not spoil
        // the next.
        body->SetLinearVelocity(linear);
        body->SetAngularVelocity(angular);
        output.codes.clear();
        change.apply(*body, huge);
        // Refusing must be whole: the long-arm impulse would add a finite 1e20 to the linear
        // velocity, and even that may not arrive.
        EXPECT_EQ(body->GetLinearVelocity(), linear);
        EXPECT_EQ(body->GetAngularVelocity(), angular);
        EXPECT_EQ(output.codes, std::vector<ErrorCode>{ErrorCode::InvalidParameter});
    }
    // A large change that stays finite still acts.
    output.codes.clear();
    // 3e38 - 3e38 is exactly 0, so the size of a change is no reason to refuse it, only its
    // result.
    body->AddForce(Vector3f(-huge, 0.0f, 0.0f), ForceMode::VelocityChange, false);
    EXPECT_EQ(body->GetLinearVelocity().x, 0.0f);
    EXPECT_TRUE(output.codes.empty());
}

TEST_F(PhysicsKitTest, AZeroLengthRotationStandsForNoRotation)
{
    Actor* body = Box(Vector3f(0.0f, 0.0f, 0.0f), 1.0f);
    ASSERT_NE(body, nullptr);
    // The second one is not zero, but its square, 1e-60, is too small for a float, so its computed
    // length is 0. The third is merely too long and must be normalized to (0, 0, 1, 0).
    const Quaternionf rotations[] = {Quaternionf(0.0f, 0.0f, 0.0f, 0.0f), Quaternionf(1e-30f, 0.0f, 0.0f, 0.0f),
                                     Quaternionf(0.0f, 0.0f, 3.0f, 0.0f)};
    const Quaternionf expected[] = {Quaternionf::identity, Quaternionf::identity, Quaternionf(0.0f, 0.0f, 1.0f, 0.0f)};
    for (int32_t i = 0; i < 3; ++i)
    {
        Pose pose;
        pose.position = Vector3f(0.0f, 1.0f, 0.0f);
        pose.rotation = rotations[i];
        body->SetGlobalPose(pose);
        scene->Simulate(0.02f);
        const Pose placed = body->GetGlobalPose();
        EXPECT_TRUE(std::isfinite(placed.position.y)) << i;
        // An absolute dot product of 1 means the same rotation, whichever sign the quaternion came
        // back with.
        EXPECT_NEAR(std::fabs(Dot(placed.rotation, expected[i])), 1.0f, 1e-5f) << i;
    }
}

namespace
{
    // Receives all three kinds of report and keeps them in the order they arrive, so tests can
    // check both their number and their sequence. Of a contact pair only the event flags are kept.
    struct Reports final : TriggerReport, ContactReport, JointBreakReport
    {
        void OnTrigger(void* trigger, void* other, uint32_t status) override
        {
            triggers.push_back({trigger, other, status});
        }
        void OnContactNotify(const ContactPair& pair) override { contacts.push_back(pair.events); }
        void OnJointBreak(float impulse, void* joint) override { breaks.push_back({impulse, joint}); }

        struct Trigger
        {
            void* trigger;
            void* other;
            uint32_t status;
        };
        std::vector<Trigger> triggers;
        std::vector<uint32_t> contacts;
        std::vector<std::pair<float, void*>> breaks;
    };
} // namespace

TEST_F(PhysicsKitTest, ContactsReportWhatTheActorGroupsAsk)
{
    Reports reports;
    scene->SetContactReport(&reports);
    // The body below is in actor group 1 and the floor in the default 0, so this pair of groups
    // decides what is reported.
    scene->SetActorGroupPairFlags(1, 0, ContactFlag::kOnStartTouch | ContactFlag::kOnEndTouch | ContactFlag::kOnTouch);
    Actor* body = Box(Vector3f(0.0f, 0.95f, 0.0f), 1.0f, 0, 0, false, 1);
    Actor* floor = Box(Vector3f(0.0f, 0.0f, 0.0f), 0.0f);
    scene->Simulate(0.02f);
    scene->Simulate(0.02f);
    // One report for each step. The first carries start and touch together, the second only touch,
    // as the contact is no longer new.
    ASSERT_EQ(reports.contacts.size(), 2u);
    EXPECT_EQ(reports.contacts[0], ContactFlag::kOnStartTouch | ContactFlag::kOnTouch);
    EXPECT_EQ(reports.contacts[1], ContactFlag::kOnTouch);

    // End of touch was asked for as well, yet releasing an actor must not send it: the report
    // would concern an actor that is gone.
    scene->ReleaseActor(*floor);
    scene->Simulate(0.02f);
    EXPECT_EQ(reports.contacts.size(), 2u) << "a released actor reports nothing more";
    (void)body;

    scene->SetActorGroupPairFlags(1, 0, 0);
    // A new floor in the old place brings the contact back, so silence can only come from the
    // flags.
    Box(Vector3f(0.0f, 0.0f, 0.0f), 0.0f);
    scene->Simulate(0.02f);
    EXPECT_EQ(reports.contacts.size(), 2u) << "flags 0 report nothing";
    // The receiver is a local while the scene lives on until the fixture is destroyed, so the
    // scene must let go of it first.
    scene->SetContactReport(nullptr);
}

TEST_F(PhysicsKitTest, ContactsBeyondTheWorldsPreparedPoolsAreAllReported)
{
    // More touching pairs than the world keeps manifolds and pair algorithms for up front: the rest come from the
    // heap and go back there when their actors are released.
    constexpr int32_t kPairs = 600;
    Reports reports;
    scene->SetContactReport(&reports);
    scene->SetActorGroupPairFlags(1, 0, ContactFlag::kOnStartTouch);
    std::vector<Actor*> actors;
    for (int32_t i = 0; i < kPairs; ++i)
    {
        // Four units apart, neighboring pairs do not touch, so 600 pairs give exactly 600 start
        // reports.
        const float x = 4.0f * static_cast<float>(i);
        actors.push_back(Box(Vector3f(x, 0.95f, 0.0f), 1.0f, 0, 0, false, 1));
        actors.push_back(Box(Vector3f(x, 0.0f, 0.0f), 0.0f));
    }
    scene->Simulate(0.02f);
    EXPECT_EQ(reports.contacts.size(), static_cast<size_t>(kPairs));
    EXPECT_GE(GetBulletWorld(*scene).getDispatcher()->getNumManifolds(), kPairs);

    for (Actor* actor : actors)
        scene->ReleaseActor(*actor);
    scene->Simulate(0.02f);
    // Nothing is left to touch, so a manifold still counted here would be one that was never given
    // back.
    EXPECT_EQ(GetBulletWorld(*scene).getDispatcher()->getNumManifolds(), 0);
    scene->SetContactReport(nullptr);
}

TEST_F(PhysicsKitTest, TriggersReportEnterStayAndLeave)
{
    Reports reports;
    scene->SetTriggerReport(&reports);
    // Without gravity the visitor stays inside the trigger for the two steps that must give enter
    // and stay.
    scene->SetGravity(Vector3f(0.0f, 0.0f, 0.0f));
    Actor* trigger = Box(Vector3f(0.0f, 0.0f, 0.0f), 0.0f, 2, 0, true);
    Actor* visitor = Box(Vector3f(0.5f, 0.0f, 0.0f), 1.0f, 4);
    scene->Simulate(0.02f);
    scene->Simulate(0.02f);
    // Moved by hand on Bullet's body, far enough that the third step finds the two apart and
    // reports leave.
    btRigidBody::upcast(&GetBulletObject(*visitor))->getWorldTransform().setOrigin(btVector3(10.0f, 0.0f, 0.0f));
    scene->Simulate(0.02f);
    ASSERT_EQ(reports.triggers.size(), 3u);
    EXPECT_EQ(reports.triggers[0].status, TriggerFlag::kOnEnter);
    EXPECT_EQ(reports.triggers[1].status, TriggerFlag::kOnStay);
    EXPECT_EQ(reports.triggers[2].status, TriggerFlag::kOnLeave);
    EXPECT_EQ(reports.triggers[0].trigger, trigger->GetShapeUserData()) << "the trigger's shape comes first";
    EXPECT_EQ(reports.triggers[0].other, visitor->GetShapeUserData());
    scene->SetTriggerReport(nullptr);
}

TEST_F(PhysicsKitTest, ABrokenJointIsReportedOnce)
{
    Reports reports;
    scene->SetJointBreakReport(&reports);
    Actor* body = Box(Vector3f(0.0f, 5.0f, 0.0f), 1.0f);
    // Pins a point 0.5 above the body's center to the world, so the joint has to carry the body's
    // weight.
    btPoint2PointConstraint joint(*btRigidBody::upcast(&GetBulletObject(*body)), btVector3(0.0f, 0.5f, 0.0f));
    // Holding mass 1 for one step takes an impulse of about 9.81 * 0.02 = 0.196, far above this
    // limit, so the first step breaks the joint. The second step must not report it again.
    joint.setBreakingImpulseThreshold(0.001f);
    // This pointer is what the break report hands back to identify the joint; 77 is only a mark to
    // compare.
    joint.setUserConstraintPtr(reinterpret_cast<void*>(static_cast<intptr_t>(77)));
    GetBulletWorld(*scene).addConstraint(&joint);
    EXPECT_EQ(scene->GetJointCount(), 1);
    scene->Simulate(0.02f);
    scene->Simulate(0.02f);
    ASSERT_EQ(reports.breaks.size(), 1u);
    EXPECT_EQ(reports.breaks[0].second, reinterpret_cast<void*>(static_cast<intptr_t>(77)));
    // The joint lives on the stack and the world keeps a pointer to it, so it has to leave the
    // world before the test returns.
    GetBulletWorld(*scene).removeConstraint(&joint);
    scene->SetJointBreakReport(nullptr);
}
