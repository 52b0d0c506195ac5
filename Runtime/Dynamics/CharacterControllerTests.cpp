/*
 * Runs the character controller inside the test world and checks its kit controller, its transform
 * and the messages a move sends. The fixture installs a hit converter and a handler, so a hit goes
 * from the move through the converter into a list that the tests read afterwards. That list, the
 * action hook and the last mover are static state, which the set-up clears before each test. A
 * time manager fixed at 50 frames a second makes every expected speed and distance computable by
 * hand. The later tests cover falling, teleporting, fitting to bounds, the stored form and loaded
 * values the kit refuses.
 */
#include "Runtime/Dynamics/CharacterController.h"

#include "Runtime/Dynamics/PhysicsTestSupport.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Serialize/SerializeTestSupport.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{
    // A component class of the table that this engine has no code for stands in for a script that handles
    // "OnControllerColliderHit".
    constexpr int32_t kControllerHitReceiverID = 17;

    class ControllerHitReceiver : public ObjectTest::StandIn<kControllerHitReceiverID, ObjectTest::RecordingComponent>
    {
    public:
        using StandIn::StandIn;
    };

    // What one delivered message looked like at the moment it was handled. It holds copies,
    // because the record it comes from lasts just until the move's messages are out.
    struct ControllerHitSeen
    {
        ControllerHitRecord record;
        // The name instead of a pointer, so a test can compare it whatever has become of the
        // collider since; empty when there is no collider or no object behind it.
        std::string collider;
        /// Where the controller's transform was while the message was handled.
        Vector3f transformPosition;
    };

    // A function-local static is built on first use, so no other static's initialisation order
    // matters. It outlives a single test, hence the clearing in the set-up.
    std::vector<ControllerHitSeen>& ControllerHitsSeen()
    {
        static std::vector<ControllerHitSeen> s_Seen;
        return s_Seen;
    }

    /// Runs inside the handler, as a script's code would.
    void (*s_ControllerHitAction)(const ControllerHitSeen&) = nullptr;
    // The converter hands out this one record's address, so the next conversion overwrites it,
    // including one made by a move nested inside a handler.
    ControllerHitRecord s_ControllerLastRecord;
    CharacterController* s_ControllerLastMover = nullptr;

    // Stands where the script bindings' converter would. Besides supplying the message's pointer
    // it notes the mover, so a null last mover proves that no hit was converted.
    void* ControllerHitToTestMessage(CharacterController& controller, const ControllerHitRecord& record)
    {
        s_ControllerLastRecord = record;
        s_ControllerLastMover = &controller;
        return &s_ControllerLastRecord;
    }

    // Copies the record and stores the hit before it runs the action. The order matters when the
    // action moves another controller: that move overwrites the shared record, and its hits must
    // land in the list after this one.
    void RecordControllerHit(Fenra::Component* receiver, int32_t, MessageData& data)
    {
        ControllerHitSeen seen;
        seen.record = *data.GetPointer<ControllerHitRecord>();
        seen.collider = seen.record.collider != nullptr && seen.record.collider->GetGameObject() != nullptr
                            ? seen.record.collider->GetGameObject()->GetName()
                            : "";
        seen.transformPosition = receiver->GetGameObject()->GetComponent<Transform>()->GetPosition();
        ControllerHitsSeen().push_back(seen);
        // The action gets the local copy, not the list's element, since a nested hit may grow the
        // vector and move its elements.
        if (s_ControllerHitAction != nullptr)
            s_ControllerHitAction(seen);
    }

    // Resting on a floor whose top is at 0: the capsule's foot a skin width above it.
    constexpr float kWalkerRestY = 1.08f;

    class CharacterControllerTest : public PhysicsTest::World
    {
    protected:
        // The converter goes in after the world is up. A capture rate of 50 makes each frame 0.02
        // seconds, and the one update here gives the first test line a valid delta time.
        void SetUp() override
        {
            ControllerHitsSeen().clear();
            s_ControllerHitAction = nullptr;
            s_ControllerLastMover = nullptr;
            World::SetUp();
            CharacterController::SetHitToMessage(&ControllerHitToTestMessage);
            time.SetCaptureFramerate(50);
            SetGameManager(ManagerSlot::kTimeManager, &time);
            time.Update();
        }
        // Undoes the set-up before the world goes down. The time manager is a member of the
        // fixture, so leaving it in the slot would leave a dangling pointer for the next test.
        void TearDown() override
        {
            CharacterController::SetHitToMessage(nullptr);
            SetGameManager(ManagerSlot::kTimeManager, nullptr);
            World::TearDown();
        }
        void RegisterTestHandlers() override
        {
            MessageHandler::RegisterMessageHandler(kControllerHitReceiverID, kControllerColliderHit,
                                                   &RecordControllerHit, MessageData::kControllerColliderHit);
        }

        // Centred at -0.5 and 1 thick, so its top face is at height 0, which is what the resting
        // height of 1.08 relies on: half of height 2 plus the skin of 0.08.
        BoxCollider* Floor() { return NewBox("Floor", Vector3f(0.0f, -0.5f, 0.0f), 0, Vector3f(40.0f, 1.0f, 40.0f)); }

        /// The walker: height 2, radius 0.3, step 0.3, limit 45, skin 0.08; with a hit receiver unless
        /// told otherwise.
        CharacterController* Walker(const char* name, const Vector3f& position, bool receives = true)
        {
            Fenra::GameObject& gameObject = NewObject(name, position);
            if (receives)
                AddComponent(gameObject, kControllerHitReceiverID);
            // Adding the component fits it to the object's bounds, which gives radius 0.5 when
            // there are none. The setters below therefore have to follow the add, or the walker
            // would be wider than the tests compute with.
            CharacterController* controller = Add<CharacterController>(gameObject);
            controller->SetRadius(0.3f);
            controller->SetHeight(2.0f);
            return controller;
        }

        static Transform& TransformOf(Fenra::Component& component)
        {
            return *component.GetGameObject()->GetComponent<Transform>();
        }

        TimeManager time{nullptr, ObjectCreationMode::Normal};
    };
} // namespace

// Without a game object there are no bounds to fit and no kit controller, so the plain field
// defaults show and a move answers 0. The controller belongs to no object, so the test deletes it
// itself.
TEST_F(CharacterControllerTest, ResetGivesTheWalkerDefaultsWithoutAGameObject)
{
    CharacterController* controller = ObjectTest::Create<CharacterController>(CharacterController::kClassID);
    controller->Reset();
    EXPECT_FLOAT_EQ(controller->GetHeight(), 2.0f);
    EXPECT_FLOAT_EQ(controller->GetRadius(), 0.3f);
    EXPECT_FLOAT_EQ(controller->GetSlopeLimit(), 45.0f);
    EXPECT_FLOAT_EQ(controller->GetStepOffset(), 0.3f);
    EXPECT_FLOAT_EQ(controller->GetSkinWidth(), 0.08f);
    EXPECT_FLOAT_EQ(controller->GetMinMoveDistance(), 0.0f);
    EXPECT_EQ(controller->GetCenter(), Vector3f(0.0f, 0.0f, 0.0f));
    EXPECT_TRUE(controller->GetDetectCollisions());
    EXPECT_EQ(controller->GetKitController(), nullptr);
    EXPECT_EQ(controller->Move(Vector3f(1.0f, 0.0f, 0.0f)), 0u);
    Object::DeleteWithAllocator(controller);
}

TEST_F(CharacterControllerTest, KitDimensionsFollowScaleAndTheSlopeLimitIsACosine)
{
    CharacterController* controller = Walker("Scaled", Vector3f(0.0f, 5.0f, 0.0f));
    Transform& transform = TransformOf(*controller);
    struct Case
    {
        Vector3f scale;
        float radius;
        float height;
        float kitRadius;
        float kitHeight;
    };
    // The kit height is the scaled height less two kit radii. In the second case the radius is 0.3
    // x 3 = 0.9, by the size of the Z scale and not its sign, and the height is 2 - 1.8 = 0.2. The
    // third gives 1 - 1.2, below zero, so the floor of 1e-5 applies; the fourth gives 2 x 3 - 1 =
    // 5. The last flattens both values to the floor.
    const Case cases[] = {
        {Vector3f(1.0f, 1.0f, 1.0f), 0.3f, 2.0f, 0.3f, 1.4f},   {Vector3f(2.0f, 1.0f, -3.0f), 0.3f, 2.0f, 0.9f, 0.2f},
        {Vector3f(1.0f, 1.0f, 1.0f), 0.6f, 1.0f, 0.6f, 1e-5f},  {Vector3f(1.0f, 3.0f, 1.0f), 0.5f, 2.0f, 0.5f, 5.0f},
        {Vector3f(1.0f, 0.0f, 1.0f), 0.0f, 2.0f, 1e-5f, 1e-5f},
    };
    for (const Case& c : cases)
    {
        transform.SetLocalScale(c.scale);
        controller->SetRadius(c.radius);
        controller->SetHeight(c.height);
        EXPECT_NEAR(controller->GetKitRadius(), c.kitRadius, 1e-6f);
        EXPECT_NEAR(controller->GetKitHeight(), c.kitHeight, 1e-6f);
        // The setters must have reached the live kit controller too, not just the getters that
        // compute from the fields.
        ASSERT_NE(controller->GetKitController(), nullptr);
        EXPECT_NEAR(controller->GetKitController()->GetRadius(), c.kitRadius, 1e-6f);
        EXPECT_NEAR(controller->GetKitController()->GetHeight(), c.kitHeight, 1e-6f);
    }

    // 45 degrees gives about 0.7071. The cosine of 120 degrees is -0.5, which is held at 0, the
    // same answer as for 90.
    const std::pair<float, float> limits[] = {
        {45.0f, std::cos(0.785398163f)}, {0.0f, 1.0f}, {90.0f, 0.0f}, {120.0f, 0.0f}};
    for (const auto& [degrees, cosine] : limits)
    {
        // Setting the slope limit recreates the kit controller, so its pointer is fetched again in
        // every round and must not be kept from before the loop.
        controller->SetSlopeLimit(degrees);
        EXPECT_NEAR(controller->GetKitSlopeLimit(), cosine, 1e-6f);
        EXPECT_NEAR(controller->GetKitController()->GetSlopeLimit(), cosine, 1e-6f);
    }
}

TEST_F(CharacterControllerTest, SettersRecreateOnlyForSlopeAndCentreAndTheListKeepsCreationOrder)
{
    CharacterController* first = Walker("First", Vector3f(0.0f, 5.0f, 0.0f));
    CharacterController* second = Walker("Second", Vector3f(3.0f, 5.0f, 0.0f));
    // Reads the list afresh at each call, so one lambda shows the order before and after a
    // recreation.
    auto order = []
    {
        std::vector<CharacterController*> list;
        for (ListNode<CharacterController>& node : CharacterController::GetControllerList())
            list.push_back(node.GetData());
        return list;
    };
    EXPECT_EQ(order(), (std::vector<CharacterController*>{first, second}));

    // Kept to prove identity: step, radius, height and the collision switch must change this same
    // kit controller in place. The kit height becomes 3 - 2 x 0.4 = 2.2.
    const PhysicsKit::Controller* kit = first->GetKitController();
    first->SetStepOffset(0.5f);
    first->SetRadius(0.4f);
    first->SetHeight(3.0f);
    first->SetDetectCollisions(false);
    EXPECT_EQ(first->GetKitController(), kit);
    EXPECT_FLOAT_EQ(kit->GetStepOffset(), 0.5f);
    EXPECT_FLOAT_EQ(kit->GetRadius(), 0.4f);
    EXPECT_FLOAT_EQ(kit->GetHeight(), 2.2f);
    EXPECT_FALSE(kit->GetCollision());
    EXPECT_EQ(order(), (std::vector<CharacterController*>{first, second}));

    // A new centre releases the kit controller and makes another, which joins the end of the list,
    // so the first walker now comes second. From here the old pointer is stale. The new position
    // is 5 + 1 = 6.
    first->SetCenter(Vector3f(0.0f, 1.0f, 0.0f));
    ASSERT_NE(first->GetKitController(), nullptr);
    EXPECT_NEAR(first->GetKitController()->GetPosition().y, 6.0, 1e-6);
    EXPECT_FALSE(first->GetKitController()->GetCollision()) << "the new controller keeps the switch";
    EXPECT_EQ(order(), (std::vector<CharacterController*>{second, first}));
    // The second walker is recreated in its turn and goes behind the first, which restores the
    // starting order.
    second->SetSlopeLimit(30.0f);
    EXPECT_EQ(order(), (std::vector<CharacterController*>{first, second}));

    // Disabling drops the kit controller, the shape and the list entry together.
    first->SetEnabled(false);
    EXPECT_EQ(first->GetKitController(), nullptr);
    EXPECT_EQ(first->GetShape(), nullptr);
    EXPECT_EQ(order(), (std::vector<CharacterController*>{second}));
    // Without a controller the setters only store.
    first->SetStepOffset(0.1f);
    first->SetCenter(Vector3f(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(first->GetKitController(), nullptr);
    EXPECT_EQ(first->Move(Vector3f(1.0f, 0.0f, 0.0f)), 0u);
}

TEST_F(CharacterControllerTest, MoveSetsFlagsVelocityAndPutsTheCentreOnTheKitPosition)
{
    Floor();
    // The transform sits half a unit low and the centre half a unit high, so the capsule itself
    // still rests at 1.08. A mix-up of transform and centre would show as an error of 0.5.
    CharacterController* walker = Walker("Walker", Vector3f(0.0f, kWalkerRestY - 0.5f, 0.0f));
    walker->SetCenter(Vector3f(0.0f, 0.5f, 0.0f));
    Transform& transform = TransformOf(*walker);
    // Asks for 0.1 downwards although the floor is already a skin width below the foot: the floor
    // takes the fall, sets the below flag and leaves the sideways 0.2.
    const uint32_t flags = walker->Move(Vector3f(0.2f, -0.1f, 0.0f));
    EXPECT_EQ(flags, PhysicsKit::ControllerFlag::kBelow);
    EXPECT_EQ(walker->GetCollisionFlags(), flags);
    EXPECT_TRUE(walker->IsGrounded());
    EXPECT_NEAR(transform.GetPosition().x, 0.2f, 1e-4f);
    EXPECT_NEAR(transform.GetPosition().y, kWalkerRestY - 0.5f, 1e-3f);
    EXPECT_NEAR(transform.TransformPoint(walker->GetCenter()).y,
                static_cast<float>(walker->GetKitController()->GetPosition().y), 1e-5f);
    // Per second, at 50 frames a second.
    EXPECT_NEAR(walker->GetVelocity().x, 10.0f, 1e-2f);
    // Velocity comes from the distance covered, not the one asked for: 0.2 / 0.02 = 10 along x,
    // but about 0 along y, where the request alone would give -5.
    EXPECT_NEAR(walker->GetVelocity().y, 0.0f, 0.1f);

    // The floor handled the message once; the record describes the move.
    ASSERT_EQ(ControllerHitsSeen().size(), 1u);
    const ControllerHitSeen& hit = ControllerHitsSeen()[0];
    EXPECT_EQ(hit.collider, "Floor");
    EXPECT_NEAR(hit.record.normal.y, 1.0f, 1e-3f);
    EXPECT_NEAR(hit.record.point.y, 0.0f, 1e-3f);
    // Length and direction describe the requested motion, blocked part included: the root of 0.04
    // + 0.01 is about 0.2236, and 0.2 / 0.2236 is about 0.894 along x.
    EXPECT_NEAR(hit.record.moveLength, std::sqrt(0.05f), 1e-5f);
    EXPECT_NEAR(hit.record.moveDirection.x, 0.2f / std::sqrt(0.05f), 1e-5f);
    EXPECT_EQ(s_ControllerLastMover, walker);
    // Sent before the transform moved.
    EXPECT_NEAR(hit.transformPosition.x, 0.0f, 1e-6f);

    // A non-finite motion is refused with an error and moves nothing.
    const Vector3f before = transform.GetPosition();
    // Opened just before the refused move, so the count covers that move's errors alone.
    ScopedLogRecorder log;
    EXPECT_EQ(walker->Move(Vector3f(NAN, 0.0f, 0.0f)), 0u);
    EXPECT_EQ(CountErrors(log), 1);
    EXPECT_EQ(transform.GetPosition(), before);
    // The refused move returns 0 but leaves the flags of the last completed move, so a caller that
    // reads the flags afterwards still sees the walker grounded.
    EXPECT_EQ(walker->GetCollisionFlags(), flags);
}

// The walker touches the floor exactly as in the other tests but carries no receiver. The flags
// still come back, while neither the handler nor the converter runs.
TEST_F(CharacterControllerTest, NoRecordIsMadeWhenNothingOnTheObjectHandlesTheMessage)
{
    Floor();
    CharacterController* walker = Walker("Silent", Vector3f(0.0f, kWalkerRestY, 0.0f), false);
    EXPECT_EQ(walker->Move(Vector3f(0.1f, -0.1f, 0.0f)), PhysicsKit::ControllerFlag::kBelow);
    EXPECT_TRUE(ControllerHitsSeen().empty());
    EXPECT_EQ(s_ControllerLastMover, nullptr);
}

TEST_F(CharacterControllerTest, AHandlerCannotDestroyAtOnceAndAMoveInsideItDeliversOnlyItsOwnHits)
{
    Floor();
    // The wall's near face is at x = 0.5. With radius 0.3 and skin 0.08 the walker has 0.12 of
    // room, so a move of 0.6 is sure to touch it as well as the floor.
    NewBox("Wall", Vector3f(1.0f, 1.5f, 0.0f), 0, Vector3f(1.0f, 3.0f, 10.0f));
    CharacterController* walker = Walker("Walker", Vector3f(0.0f, kWalkerRestY, 0.0f));
    // The action is a plain function pointer, so its lambda can capture nothing; these two have to
    // be static for it to reach them.
    static CharacterController* s_Other = nullptr;
    static bool s_Destroyed = true;
    s_Other = Walker("Other", Vector3f(-5.0f, kWalkerRestY, 0.0f));
    // Starts as true, so a false at the end can only have been written by the handler.
    s_Destroyed = true;
    s_ControllerHitAction = [](const ControllerHitSeen& seen)
    {
        // Hits of the other controller, which stands at x = -5, end here. Without this return its
        // own hit would move it again from inside its handler, and the nesting would never stop.
        if (seen.transformPosition.x < -1.0f)
            return;
        // Refused while the hits are delivered.
        s_Destroyed = DestroyObjectOrComponent(seen.record.collider);
        // A move of another controller from the handler: its one hit (the floor) comes in between.
        s_Other->Move(Vector3f(0.0f, -0.1f, 0.0f));
    };
    walker->Move(Vector3f(0.6f, -0.1f, 0.0f));
    EXPECT_FALSE(s_Destroyed);
    // Nested moves each forbid destruction for a while; once the outermost has returned the ban
    // must be lifted again.
    EXPECT_FALSE(Object::IsDestroyForbidden());
    std::vector<std::string> seen;
    for (const ControllerHitSeen& hit : ControllerHitsSeen())
        seen.push_back(hit.collider + (hit.transformPosition.x < -1.0f ? " (other)" : ""));
    // The walker's two hits each once, the other's after each of them.
    ASSERT_EQ(seen.size(), 4u);
    // The nested hit follows directly on the walker's hit that caused it, and the walker's
    // remaining hit still arrives intact: the inner move neither repeats nor loses records of the
    // outer one.
    EXPECT_EQ(seen[1], "Floor (other)");
    EXPECT_EQ(seen[3], "Floor (other)");
    EXPECT_NE(seen[0], seen[2]);
    // The kit decides whether wall or floor is touched first, so both orders pass.
    EXPECT_TRUE((seen[0] == "Wall" && seen[2] == "Floor") || (seen[0] == "Floor" && seen[2] == "Wall"));
}

TEST_F(CharacterControllerTest, SimpleMoveWalksOnTheGroundAndKeepsItsSpeedWhenFalling)
{
    // A ledge at x = 1: the floor ends there.
    NewBox("Ledge", Vector3f(-4.0f, -0.5f, 0.0f), 0, Vector3f(10.0f, 1.0f, 10.0f));
    // The ledge spans x from -9 to 1 with its top at 0, so the walker starts on solid ground one
    // unit from the edge.
    CharacterController* walker = Walker("Walker", Vector3f(0.0f, kWalkerRestY, 0.0f));
    Transform& transform = TransformOf(*walker);
    const float dt = time.GetDeltaTime();
    ASSERT_NEAR(dt, 0.02f, 1e-6f);
    // Not grounded yet: the first call only falls onto the floor.
    walker->SimpleMove(Vector3f(3.0f, 5.0f, 0.0f));
    ASSERT_TRUE(walker->IsGrounded());
    EXPECT_EQ(walker->GetVerticalSpeed(), 0.0f);
    float x = transform.GetPosition().x;
    EXPECT_TRUE(walker->SimpleMove(Vector3f(3.0f, 5.0f, 0.0f)));
    // One frame at speed 3 covers 3 x 0.02 = 0.06.
    EXPECT_NEAR(transform.GetPosition().x - x, 3.0f * dt, 1e-4f);
    EXPECT_NEAR(transform.GetPosition().y, kWalkerRestY, 1e-3f) << "the 5 is ignored";

    // Ends when the walker loses the ground or, should it never fall, at x = 3. The assertion
    // after the loop tells the two apart.
    while (walker->SimpleMove(Vector3f(3.0f, 0.0f, 0.0f)) && transform.GetPosition().x < 3.0f)
    {
    }
    ASSERT_FALSE(walker->IsGrounded());
    // Clear of the ledge's edge.
    for (int call = 0; call < 10; ++call)
        walker->SimpleMove(Vector3f(3.0f, 0.0f, 0.0f));
    ASSERT_FALSE(walker->IsGrounded());
    // In the air: 3 along x whatever is asked, and gravity x dt more downward speed each call.
    for (int call = 0; call < 5; ++call)
    {
        const float before = walker->GetVerticalSpeed();
        x = transform.GetPosition().x;
        walker->SimpleMove(Vector3f(0.0f, 0.0f, 0.0f));
        // Each call adds -9.81 x 0.02, about -0.196, to the vertical speed, and x still advances
        // 0.06 although zero is asked for: the last walking velocity carries on in the air.
        EXPECT_NEAR(walker->GetVerticalSpeed() - before, -9.81f * dt, 1e-4f);
        EXPECT_NEAR(transform.GetPosition().x - x, 3.0f * dt, 1e-4f);
    }
    // Landing on a lower floor resets the fall.
    NewBox("Below", Vector3f(0.0f, -3.5f, 0.0f), 0, Vector3f(40.0f, 1.0f, 40.0f));
    // The new floor's top is at -3. The limit of 200 calls turns a fall that never lands into a
    // failed check instead of an endless loop.
    for (int call = 0; call < 200 && !walker->IsGrounded(); ++call)
        walker->SimpleMove(Vector3f(0.0f, 0.0f, 0.0f));
    EXPECT_TRUE(walker->IsGrounded());
    EXPECT_EQ(walker->GetVerticalSpeed(), 0.0f);

    // Without a controller the speed still grows and the last grounded bit answers.
    walker->SetEnabled(false);
    // The true answer is the flag left from the landing, not a fresh contact. The speed starts
    // from the 0 of that landing, so one call leaves it at about -0.196.
    EXPECT_TRUE(walker->SimpleMove(Vector3f(1.0f, 0.0f, 0.0f)));
    EXPECT_NEAR(walker->GetVerticalSpeed(), -9.81f * dt, 1e-5f);
}

TEST_F(CharacterControllerTest, TransformChangesTeleportResizeAndTheFrameSyncWritesPositionsBack)
{
    Floor();
    CharacterController* walker = Walker("Walker", Vector3f(0.0f, 3.0f, 0.0f));
    Transform& transform = TransformOf(*walker);
    // One step in free fall gives the walker a downward speed, so that the teleport below has
    // something to clear.
    walker->SimpleMove(Vector3f(0.0f, 0.0f, 0.0f));
    ASSERT_LT(walker->GetVerticalSpeed(), 0.0f);

    transform.SetPosition(Vector3f(5.0f, 4.0f, 1.0f));
    EXPECT_NEAR(walker->GetKitController()->GetPosition().x, 5.0, 1e-6);
    EXPECT_NEAR(walker->GetKitController()->GetPosition().y, 4.0, 1e-6);
    // A teleport moves the kit controller and also ends the fall, so the new place does not
    // inherit the old speed.
    EXPECT_EQ(walker->GetVerticalSpeed(), 0.0f);

    walker->SimpleMove(Vector3f(0.0f, 0.0f, 0.0f));
    const float falling = walker->GetVerticalSpeed();
    transform.SetRotation(AxisAngleToQuaternion(Vector3f(0.0f, 1.0f, 0.0f), 1.0f));
    EXPECT_EQ(walker->GetVerticalSpeed(), falling) << "a rotation changes nothing";
    transform.SetLocalScale(Vector3f(2.0f, 1.0f, 1.0f));
    // Only X is doubled: the radius becomes 0.3 x 2 = 0.6 and the height 2 - 2 x 0.6 = 0.8.
    EXPECT_FLOAT_EQ(walker->GetKitController()->GetRadius(), 0.6f);
    EXPECT_FLOAT_EQ(walker->GetKitController()->GetHeight(), 0.8f);

    // The kit moved the controller without the transform knowing: the frame's sync writes it back, and the
    // controller does not hear its own write.
    walker->GetKitController()->SetPosition(PhysicsKit::Vector3d(7.0, 2.0, -1.0));
    // A move starts from the kit's position, not the transform's, and writes the transform at its
    // end. The kit is then moved once more, so that the frame update has a difference to write
    // back.
    walker->SimpleMove(Vector3f(0.0f, 0.0f, 0.0f));
    const Vector3f afterMove = transform.GetPosition();
    walker->GetKitController()->SetPosition(PhysicsKit::Vector3d(8.0, 2.5, -1.0));
    const float speed = walker->GetVerticalSpeed();
    manager->FrameUpdate();
    EXPECT_NEAR(transform.GetPosition().x, 8.0f, 1e-5f);
    EXPECT_NEAR(transform.GetPosition().y, 2.5f, 1e-5f);
    EXPECT_NE(transform.GetPosition().x, afterMove.x);
    // An unchanged speed proves that the write did not come back as a teleport, which would have
    // set it to 0 as above.
    EXPECT_EQ(walker->GetVerticalSpeed(), speed);
    // The handler is switched off only while the sync runs; left off, later script changes to
    // transforms would go unheard.
    EXPECT_TRUE(manager->GetColliderTransformMessagesEnabled());
}

TEST_F(CharacterControllerTest, FitToBoundsTakesTheFarCornerOfTheLocalBounds)
{
    CharacterController* plain = Walker("Plain", Vector3f(0.0f, 5.0f, 0.0f));
    plain->FitToBounds();
    EXPECT_FLOAT_EQ(plain->GetRadius(), 0.5f);
    EXPECT_FLOAT_EQ(plain->GetHeight(), 2.0f);

    Fenra::GameObject& shaped = NewObject("Shaped", Vector3f(3.0f, 5.0f, 0.0f));
    Mesh* mesh = NewMesh(
        "Tall", {Vector3f(-0.5f, 0.0f, -0.5f), Vector3f(0.5f, 2.0f, 0.5f), Vector3f(0.5f, 0.0f, -0.5f)}, {0, 1, 2});
    // The mesh has to be in place before the controller is added, because the fit happens during
    // the add and is not repeated when a mesh arrives later in this test.
    static_cast<MeshFilter*>(AddComponent(shaped, MeshFilter::kClassID))->SetSharedMesh(mesh);
    CharacterController* fitted = Add<CharacterController>(shaped);
    EXPECT_FLOAT_EQ(fitted->GetRadius(), 0.5f);
    // The bounds' far corner is (0.5, 2, 0.5), and its height is doubled as if the bounds were
    // centred on the origin. The result is 4 for a mesh 2 tall, and the centre stays at zero.
    EXPECT_FLOAT_EQ(fitted->GetHeight(), 4.0f);
    EXPECT_EQ(fitted->GetCenter(), Vector3f(0.0f, 0.0f, 0.0f));
}

TEST_F(CharacterControllerTest, TheFileFormFollowsTheComponentAndRoundTripsByteForByte)
{
    CharacterController* walker = Walker("Walker", Vector3f(0.0f, 5.0f, 0.0f));
    std::vector<std::string> fields;
    const ObjectTest::RecordingTransfer described = ObjectTest::DescribeFields(*walker);
    // Starts at 1 to leave out the first field, which comes from the component base. The flag 2048
    // in the expected list is the 0x800 of the transfer.
    for (size_t i = 1; i < described.fields.size(); ++i)
        fields.push_back(described.fields[i].name + ":" + std::to_string(described.fields[i].metaFlags));
    EXPECT_EQ(fields,
              (std::vector<std::string>{"<align>:0", "m_Height:2048", "m_Radius:2048", "m_SlopeLimit:2048",
                                        "m_StepOffset:2048", "m_SkinWidth:2048", "m_MinMoveDistance:0", "m_Center:0"}));
    TypeTree tree;
    GenerateTypeTree(*walker, tree, 0);
    EXPECT_EQ(tree.m_Version, 2);

    walker->SetHeight(3.5f);
    walker->SetSlopeLimit(60.0f);
    walker->SetCenter(Vector3f(0.0f, 1.25f, -0.5f));
    const std::vector<uint8_t> bytes = SerializeTest::WriteValue(*walker);
    // The copy starts with other values than the walker's, so the matches below can only come from
    // the bytes read.
    CharacterController* copy = Add<CharacterController>(NewObject("Copy", Vector3f(0.0f, 9.0f, 0.0f)));
    ASSERT_TRUE(SerializeTest::ReadValue(*copy, bytes));
    EXPECT_EQ(SerializeTest::WriteValue(*copy), bytes);
    EXPECT_FLOAT_EQ(copy->GetHeight(), 3.5f);
    EXPECT_FLOAT_EQ(copy->GetSlopeLimit(), 60.0f);
    EXPECT_EQ(copy->GetCenter(), Vector3f(0.0f, 1.25f, -0.5f));
}

TEST_F(CharacterControllerTest, ALoadedNegativeSkinOrStepLeavesNoControllerAndOneErrorNamingTheObject)
{
    struct Case
    {
        const char* name;
        float skin;
        float step;
    };
    // The NaN case matters on its own: NaN is not less than zero, so a plain test for negative
    // values would let it through.
    const Case cases[] = {{"negative skin", -0.1f, 0.3f}, {"negative step", 0.08f, -0.2f}, {"NaN step", 0.08f, NAN}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CharacterController* broken = Walker(c.name, Vector3f(0.0f, 5.0f, 0.0f));
        broken->SetStepOffset(c.step);
        // What a loaded file would carry: the skin width has no setter, so it is patched into the stored bytes,
        // where it is the one 0.08.
        std::vector<uint8_t> bytes = SerializeTest::WriteValue(*broken);
        const float stored = 0.08f;
        size_t offset = 0;
        // Compares at every byte offset, so no field layout is assumed. If nothing matches, the
        // offset ends three bytes before the end, offset + 4 exceeds the size and the assertion
        // below stops the test.
        while (offset + 4 <= bytes.size() && std::memcmp(&bytes[offset], &stored, 4) != 0)
            ++offset;
        ASSERT_LE(offset + 4, bytes.size());
        std::memcpy(&bytes[offset], &c.skin, 4);
        ASSERT_TRUE(SerializeTest::ReadValue(*broken, bytes));
        ASSERT_EQ(broken->GetSkinWidth(), c.skin);
        ScopedLogRecorder log;
        // Reading only fills the fields; it is this call that builds the kit controller from them,
        // and so the refusal and its error belong here.
        broken->AfterLoad(AfterLoadMode::Default);
        EXPECT_EQ(CountErrors(log), 1);
        ASSERT_FALSE(log.Entries().empty());
        EXPECT_NE(log.Entries()[0].message.find(c.name), std::string::npos) << log.Entries()[0].message;
        EXPECT_EQ(broken->GetKitController(), nullptr);
        EXPECT_EQ(broken->GetShape(), nullptr);
        EXPECT_EQ(broken->Move(Vector3f(1.0f, 0.0f, 0.0f)), 0u);
        // The vertical speed may change, but without a kit controller the position must not.
        broken->SimpleMove(Vector3f(1.0f, 0.0f, 0.0f));
        EXPECT_EQ(TransformOf(*broken).GetPosition(), Vector3f(0.0f, 5.0f, 0.0f));
        // Each case leaves an empty world, so a refused controller cannot affect the next.
        DestroyObjects();
    }
}
