#include "Runtime/Dynamics/Rigidbody.h"

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/CapsuleCollider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/SphereCollider.h"
#include "Runtime/Graphics/Transform.h"
#include "tests/LogRecorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{
    class RigidbodyTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            ObjectTest::StartClassRegistry();
            Rigidbody::RegisterMessages();
            Collider::RegisterMessages();
            MessageHandler::BuildTables();
            manager = ObjectTest::Create<PhysicsManager>(PhysicsManager::kClassID);
            SetGameManager(ManagerSlot::kPhysicsManager, manager);
            manager->Reset();
            manager->AfterLoad(AfterLoadMode::Default);
        }
        void TearDown() override
        {
            for (Fenra::GameObject* gameObject : objects)
                DestroyGameObjectHierarchy(*gameObject);
            SetGameManager(ManagerSlot::kPhysicsManager, nullptr);
            Object::DeleteWithAllocator(manager);
        }

        Fenra::GameObject& NewObject(const char* name, const Vector3f& position = Vector3f(0.0f, 0.0f, 0.0f))
        {
            Fenra::GameObject& gameObject = CreateGameObject(name, {"Transform"});
            gameObject.GetComponent<Transform>()->SetPosition(position);
            objects.push_back(&gameObject);
            return gameObject;
        }

        template <class T> T* Add(Fenra::GameObject& gameObject)
        {
            return static_cast<T*>(AddComponent(gameObject, T::kClassID));
        }

        void Step(int count = 1)
        {
            for (int i = 0; i < count; ++i)
                manager->FixedUpdate();
        }

        static int32_t Count(const ScopedLogRecorder& log, const std::string& message)
        {
            int32_t count = 0;
            for (const RecordedLogEntry& entry : log.Entries())
                count += entry.message == message ? 1 : 0;
            return count;
        }

        PhysicsManager* manager = nullptr;
        std::vector<Fenra::GameObject*> objects;
    };
} // namespace

TEST_F(RigidbodyTest, BodyAddedAtRunTimeFollowsForcesAndGravity)
{
    Fenra::GameObject& walker = NewObject("Walker");
    Rigidbody* body = Add<Rigidbody>(walker);
    ASSERT_NE(body->GetActor(), nullptr);
    EXPECT_TRUE(body->IsInMainScene());
    EXPECT_FLOAT_EQ(body->GetMass(), 1.0f);
    EXPECT_EQ(body->GetInertiaTensor(), Vector3f(1.0f, 1.0f, 1.0f));

    body->AddRelativeTorque(Vector3f(100.0f, 0.0f, 0.0f), 0);
    body->AddForce(Vector3f(70.0f, 0.0f, 0.0f), 0);
    Step();
    EXPECT_NEAR(body->GetVelocity().x, 1.4f, 1e-5f);
    EXPECT_NEAR(body->GetVelocity().y, -0.1962f, 1e-5f);
    // The angular drag of 0.05 takes its share of the step.
    EXPECT_NEAR(body->GetAngularVelocity().x, 2.0f * (1.0f - 0.05f * 0.02f), 1e-4f);
    EXPECT_LT(body->GetAngularVelocity().x, 2.0f);

    body->SetVelocity(Vector3f(0.0f, 0.0f, 0.0f));
    body->SetPosition(Vector3f(0.0f, 0.0f, 0.0f));
    Step(50);
    EXPECT_NEAR(walker.GetComponent<Transform>()->GetPosition().y, -5.0031f, 1e-3f);
}

TEST_F(RigidbodyTest, ConstraintsKeepOnlyTheFreezeBits)
{
    Rigidbody* body = Add<Rigidbody>(NewObject("Body"));
    struct Case
    {
        int32_t set;
        bool freezeRotation;
        int32_t expected;
    } cases[] = {{0xFFFF, false, 126}, {2, true, 114}, {114, false, 2}};
    for (const Case& c : cases)
    {
        body->SetConstraints(c.set);
        if (c.freezeRotation || c.set == 114)
            body->SetFreezeRotation(c.freezeRotation);
        EXPECT_EQ(body->GetConstraints(), c.expected) << c.set;
    }
}

TEST_F(RigidbodyTest, ForceModesOnMassTwoInZeroGravity)
{
    manager->SetGravity(Vector3f(0.0f, 0.0f, 0.0f));
    struct Case
    {
        int32_t mode;
        float expected;
    } cases[] = {{0, 10.0f * 0.02f / 2.0f}, {1, 10.0f / 2.0f}, {2, 10.0f}, {5, 10.0f * 0.02f}};
    for (const Case& c : cases)
    {
        Rigidbody* body = Add<Rigidbody>(NewObject("Body"));
        body->SetMass(2.0f);
        body->AddForce(Vector3f(10.0f, 0.0f, 0.0f), c.mode);
        Step();
        EXPECT_NEAR(body->GetVelocity().x, c.expected, 1e-5f) << "mode " << c.mode;
    }
}

TEST_F(RigidbodyTest, KinematicBodiesIgnoreForcesAndTheirTransformDrivesThem)
{
    Fenra::GameObject& gameObject = NewObject("Kinematic");
    Rigidbody* body = Add<Rigidbody>(gameObject);
    body->SetIsKinematic(true);
    body->AddForce(Vector3f(100.0f, 0.0f, 0.0f), 0);
    gameObject.GetComponent<Transform>()->SetPosition(Vector3f(3.0f, 0.0f, 0.0f));
    EXPECT_TRUE(body->IsTransformDriven());
    Step();
    EXPECT_EQ(body->GetVelocity(), Vector3f(0.0f, 0.0f, 0.0f));
    EXPECT_NEAR(body->GetPosition().x, 3.0f, 1e-5f);
    EXPECT_NEAR(gameObject.GetComponent<Transform>()->GetPosition().y, 0.0f, 1e-6f);
}

TEST_F(RigidbodyTest, NonFiniteMassIsRefusedAndTheOldMassKept)
{
    Rigidbody* body = Add<Rigidbody>(NewObject("Body"));
    body->SetMass(3.0f);
    ScopedLogRecorder log;
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 0.0f, -1.0f})
    {
        body->SetMass(bad);
        EXPECT_FLOAT_EQ(body->GetMass(), 3.0f);
    }
    body->AddForce(Vector3f(std::numeric_limits<float>::infinity(), 0.0f, 0.0f), 0);
    Step();
    EXPECT_TRUE(std::isfinite(body->GetVelocity().x));
    EXPECT_GE(log.Entries().size(), 4u);
}

TEST_F(RigidbodyTest, InactiveObjectsParkTheirBodyWithItsVelocity)
{
    Fenra::GameObject& gameObject = NewObject("Parked");
    Rigidbody* body = Add<Rigidbody>(gameObject);
    body->SetVelocity(Vector3f(0.0f, 0.0f, 4.0f));
    gameObject.Deactivate(DeactivateMode::Normal);
    EXPECT_FALSE(body->IsInMainScene());
    EXPECT_NE(body->GetActor(), nullptr);
    gameObject.Activate();
    EXPECT_TRUE(body->IsInMainScene());
    EXPECT_NEAR(body->GetVelocity().z, 4.0f, 1e-6f);
}

TEST_F(RigidbodyTest, CollidersAttachToTheNearestActiveBodyAndFallBackToStatic)
{
    Fenra::GameObject& parent = NewObject("Parent");
    Fenra::GameObject& child = CreateGameObject("Child", {"Transform"});
    child.GetComponent<Transform>()->SetParent(parent.GetComponent<Transform>());
    BoxCollider* box = Add<BoxCollider>(child);
    ASSERT_NE(box->GetShape(), nullptr);
    EXPECT_EQ(box->GetAttachedRigidbody(), nullptr);

    // A body added at run time takes over the collider that was static.
    Rigidbody* body = Add<Rigidbody>(parent);
    EXPECT_EQ(box->GetAttachedRigidbody(), body);
    EXPECT_EQ(body->GetActor()->GetShapeCount(), 1);

    // Released, the body sends its colliders to static actors.
    DestroyObjectOrComponent(body);
    ASSERT_NE(box->GetShape(), nullptr);
    EXPECT_EQ(box->GetAttachedRigidbody(), nullptr);

    // Disabling and enabling recreate; the same value twice does nothing.
    PhysicsKit::Shape* before = box->GetShape();
    box->SetEnabled(true);
    EXPECT_EQ(box->GetShape(), before);
    box->SetEnabled(false);
    EXPECT_EQ(box->GetShape(), nullptr);
    box->SetEnabled(true);
    EXPECT_NE(box->GetShape(), nullptr);
}

TEST_F(RigidbodyTest, TriggerOnlyBodyHasUnitInertiaAndCentreZero)
{
    Fenra::GameObject& gameObject = NewObject("Trigger");
    SphereCollider* sphere = Add<SphereCollider>(gameObject);
    sphere->SetCenter(Vector3f(0.0f, 1.0f, 0.0f));
    sphere->SetIsTrigger(true);
    Rigidbody* body = Add<Rigidbody>(gameObject);
    body->SetMass(2.0f);
    EXPECT_EQ(body->GetCenterOfMass(), Vector3f(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(body->GetInertiaTensor(), Vector3f(1.0f, 1.0f, 1.0f));
    EXPECT_FLOAT_EQ(body->GetMass(), 2.0f);
}

TEST_F(RigidbodyTest, MassChangeAfterSettingTheCentreSetsOnlyTheMass)
{
    Fenra::GameObject& gameObject = NewObject("Box");
    Add<BoxCollider>(gameObject);
    Rigidbody* body = Add<Rigidbody>(gameObject);
    body->SetMass(6.0f);
    // A unit box of mass 6: m (1 + 1) / 12 on each axis.
    EXPECT_NEAR(body->GetInertiaTensor().x, 1.0f, 1e-4f);
    body->SetCenterOfMass(Vector3f(0.0f, 0.5f, 0.0f));
    const Vector3f inertia = body->GetInertiaTensor();
    body->SetMass(12.0f);
    EXPECT_FLOAT_EQ(body->GetMass(), 12.0f);
    EXPECT_EQ(body->GetInertiaTensor(), inertia);
    EXPECT_EQ(body->GetCenterOfMass(), Vector3f(0.0f, 0.5f, 0.0f));
}

TEST_F(RigidbodyTest, ColliderDimensionsFoldScaleIntoTheShape)
{
    struct Case
    {
        Vector3f scale;
        float radius;
        float expectedSphere;
    } cases[] = {{Vector3f(-2.0f, 1.0f, 1.0f), 0.5f, 1.0f},
                 {Vector3f(1.0f, 3.0f, 2.0f), 0.5f, 1.5f},
                 {Vector3f(1.0f, 1.0f, 1.0f), 0.0f, 1e-5f},
                 {Vector3f(0.0f, 0.0f, 0.0f), 0.5f, 1e-5f}};
    for (const Case& c : cases)
    {
        Fenra::GameObject& gameObject = NewObject("Scaled");
        gameObject.GetComponent<Transform>()->SetLocalScale(c.scale);
        SphereCollider* sphere = Add<SphereCollider>(gameObject);
        sphere->SetRadius(c.radius);
        EXPECT_FLOAT_EQ(sphere->GetKitRadius(), c.expectedSphere);
        BoxCollider* box = Add<BoxCollider>(NewObject("Box"));
        box->GetGameObject()->GetComponent<Transform>()->SetLocalScale(c.scale);
        const Vector3f half = box->GetKitHalfExtents();
        EXPECT_GE(half.x, 0.0f);
        EXPECT_FLOAT_EQ(half.x, std::fabs(c.scale.x) * 0.5f);
    }
    CapsuleCollider* capsule = Add<CapsuleCollider>(NewObject("Capsule"));
    EXPECT_FLOAT_EQ(capsule->GetKitHeight(), 1e-5f);
    Fenra::GameObject& wide = NewObject("Wide");
    wide.GetComponent<Transform>()->SetLocalScale(Vector3f(4.0f, 1.0f, 1.0f));
    CapsuleCollider* along = Add<CapsuleCollider>(wide);
    along->SetDirection(0);
    along->SetHeight(6.0f);
    EXPECT_FLOAT_EQ(along->GetKitRadius(), 2.0f);
    EXPECT_FLOAT_EQ(along->GetKitHeight(), 2.0f);
}

TEST_F(RigidbodyTest, NonFiniteSizeLogsTheIllegalParametersErrorAtEveryAttempt)
{
    Fenra::GameObject& gameObject = NewObject("Bad");
    BoxCollider* box = Add<BoxCollider>(gameObject);
    ScopedLogRecorder log;
    box->SetEnabled(false);
    box->SetSize(Vector3f(std::numeric_limits<float>::quiet_NaN(), 1.0f, 1.0f));
    box->SetEnabled(true);
    box->SetEnabled(false);
    box->SetEnabled(true);
    EXPECT_EQ(box->GetShape(), nullptr);
    EXPECT_EQ(Count(log, "This collider has some illegal parameters. Choose 'Reset' in the component popup menu to "
                         "fix it."),
              2);
}

TEST_F(RigidbodyTest, IgnoreCollisionNeedsBothShapes)
{
    BoxCollider* a = Add<BoxCollider>(NewObject("A"));
    BoxCollider* b = Add<BoxCollider>(NewObject("B"));
    b->SetEnabled(false);
    ScopedLogRecorder log;
    manager->IgnoreCollision(*a, *b, true);
    EXPECT_EQ(Count(log, "Ignore collision failed. Both colliders need to be activated when calling this "
                         "IgnoreCollision"),
              1);
}

TEST_F(RigidbodyTest, SphereBodyFallingOnAStaticBoxReportsItsContact)
{
    Fenra::GameObject& ground = NewObject("Ground");
    BoxCollider* box = Add<BoxCollider>(ground);
    box->SetSize(Vector3f(10.0f, 1.0f, 10.0f));
    box->OnSupportedMessagesChanged(2);
    Fenra::GameObject& ball = NewObject("Ball", Vector3f(0.0f, 1.2f, 0.0f));
    SphereCollider* sphere = Add<SphereCollider>(ball);
    Rigidbody* body = Add<Rigidbody>(ball);
    body->OnSupportedMessagesChanged(2);
    bool began = false;
    for (int i = 0; i < 50 && !began; ++i)
    {
        GetPhysicsScene()->Simulate(0.02f);
        for (const ContactRecord& record : manager->GetContactQueue())
        {
            began = began || (record.events & PhysicsKit::ContactFlag::kOnStartTouch) != 0;
            EXPECT_TRUE(record.bodyA == body || record.bodyB == body);
            EXPECT_TRUE(record.colliderA == box || record.colliderB == box);
            for (const ContactRecordPoint& point : record.points)
                EXPECT_TRUE(point.firstCollider == sphere || point.secondCollider == sphere);
        }
        manager->DispatchEvents();
    }
    EXPECT_TRUE(began);
    EXPECT_GT(body->GetPosition().y, 0.0f);
}
