/*
 * Drops bodies onto a floor and steps the physics to check that ignored collisions act on single
 * colliders, by layer or by pair, and that ignoring a pair can be undone.
 */
#include "Runtime/Dynamics/Collider.h"

#include "Runtime/Dynamics/PhysicsTestSupport.h"

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Graphics/Transform.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
    using ColliderTest = PhysicsTest::World;
    constexpr int32_t kFreezeRotation = 112;
} // namespace

// A body with two unit boxes, "Upper" on layer 1 and "Lower" on layer 2 one unit lower, dropped onto a floor on
// layer 3. Resting on the lower box it stands at 1.5; when only the upper box meets the floor, at 0.5.
TEST_F(ColliderTest, GroupsAndIgnoredPairsActPerCollider)
{
    struct Case
    {
        const char* what;
        bool ignoreUpperLayer;
        bool ignoreLowerLayer;
        bool ignoreLowerPair;
        float height;
    } cases[] = {
        {"nothing ignored", false, false, false, 1.5f},
        {"lower layer apart from the floor's", false, true, false, 0.5f},
        {"upper layer apart from the floor's", true, false, false, 1.5f},
        {"lower box and floor ignored as a pair", false, false, true, 0.5f},
    };
    for (const Case& c : cases)
    {
        // Both layer settings are written in every round, so a true left by the previous case is
        // cleared.
        manager->IgnoreLayerCollision(1, 3, c.ignoreUpperLayer);
        manager->IgnoreLayerCollision(2, 3, c.ignoreLowerLayer);
        // The floor's top is at -0.5 + 0.5 = 0, which is where the expected heights are measured
        // from.
        BoxCollider* floor = NewBox("Floor", Vector3f(0.0f, -0.5f, 0.0f), 3, Vector3f(10.0f, 1.0f, 10.0f));
        Fenra::GameObject& holder = NewObject("Holder", Vector3f(0.0f, 1.6f, 0.0f));
        Rigidbody* body = Add<Rigidbody>(holder);
        // The boxes sit at x = -1 and x = 1, so a body held up by one of them would tip over if it
        // could rotate.
        body->SetConstraints(kFreezeRotation);
        Fenra::GameObject& upper = NewObject("Upper", Vector3f(-1.0f, 1.6f, 0.0f), 1);
        Fenra::GameObject& lower = NewObject("Lower", Vector3f(1.0f, 0.6f, 0.0f), 2);
        upper.GetComponent<Transform>()->SetParent(holder.GetComponent<Transform>());
        lower.GetComponent<Transform>()->SetParent(holder.GetComponent<Transform>());
        Add<BoxCollider>(upper);
        BoxCollider* lowerBox = Add<BoxCollider>(lower);
        // Both boxes must have found the holder's body through their parent; on static actors of
        // their own they would not fall with it.
        ASSERT_EQ(body->GetActor()->GetShapeCount(), 2);
        if (c.ignoreLowerPair)
            manager->IgnoreCollision(*lowerBox, *floor, true);

        for (int i = 0; i < 75; ++i)
            manager->FixedUpdate();
        EXPECT_NEAR(body->GetPosition().y, c.height, 0.05f) << c.what;
        // The next case builds its own floor and body, which must not meet those of this one.
        DestroyObjects();
    }
}

TEST_F(ColliderTest, AnIgnoredPairCollidesAgainOnceNoLongerIgnored)
{
    BoxCollider* floor = NewBox("Floor", Vector3f(0.0f, -0.5f, 0.0f), 0, Vector3f(10.0f, 1.0f, 10.0f));
    Fenra::GameObject& crate = NewObject("Crate", Vector3f(0.0f, 0.5f, 0.0f));
    Rigidbody* body = Add<Rigidbody>(crate);
    BoxCollider* box = Add<BoxCollider>(crate);
    manager->IgnoreCollision(*box, *floor, true);
    // The crate starts exactly on the floor, with its underside at 0, so after a single step any
    // drop shows that the floor does not hold it.
    manager->FixedUpdate();
    EXPECT_LT(body->GetPosition().y, 0.5f) << "falls into the floor";
    manager->IgnoreCollision(*box, *floor, false);
    // Lifted to 0.6, the crate starts 0.1 clear of the floor and at rest, instead of already
    // overlapping it.
    body->SetPosition(Vector3f(0.0f, 0.6f, 0.0f));
    body->SetVelocity(Vector3f(0.0f, 0.0f, 0.0f));
    for (int i = 0; i < 50; ++i)
        manager->FixedUpdate();
    EXPECT_NEAR(body->GetPosition().y, 0.5f, 0.05f);
}
