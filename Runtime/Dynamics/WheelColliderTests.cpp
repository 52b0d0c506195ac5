/*
 * Checks the wheel collider against the physics kit shape it drives, from single settings up to a
 * driven car. The single-wheel tests hang a wheel on a body without gravity, change it through its
 * setters and compare what the kit shape then holds. The car tests put four sprung wheels on a
 * 1000 kg box, run fixed updates and judge the motion by weight, heading and speed. A wheel gets
 * its shape only from a body, so the helpers add the body, and for the car the parent link, before
 * the wheel. Tests that loop over a table of cases on new objects destroy them after each pass, so
 * that no case meets the wheels of the one before.
 */
#include "Runtime/Dynamics/WheelCollider.h"

#include "Runtime/Dynamics/PhysicsTestSupport.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Serialize/SerializeTestSupport.h"
#include "Runtime/Serialize/TypeTree.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
    // Shared by Car, which sets them, and by the settling test, which derives the expected
    // compression from the spring.
    constexpr float kWheelTestSpring = 35000.0f;
    constexpr float kWheelTestRadius = 0.4f;
    constexpr float kWheelTestTravel = 0.3f;

    // The five numbers follow the member order of the curve: extremum slip and value, asymptote
    // slip and value, stiffness. The checks don't stop at the first mismatch, so one failure still
    // shows the state of the other members.
    void ExpectWheelCurve(const WheelFrictionCurve& curve, float a, float b, float c, float d, float e)
    {
        EXPECT_FLOAT_EQ(curve.extremumSlip, a);
        EXPECT_FLOAT_EQ(curve.extremumValue, b);
        EXPECT_FLOAT_EQ(curve.asymptoteSlip, c);
        EXPECT_FLOAT_EQ(curve.asymptoteValue, d);
        EXPECT_FLOAT_EQ(curve.stiffnessFactor, e);
    }

    /// A box car of 1000 kg: four wheels at its corners, each with the same spring, on a wide static floor.
    struct WheelTestCar
    {
        Rigidbody* body = nullptr;
        // In the order of Car's corners: 0 and 1 are the front pair (positive z), 2 and 3 the rear
        // pair. The driving test steers by these indices.
        WheelCollider* wheels[4] = {};
    };

    class WheelColliderTest : public PhysicsTest::World
    {
    protected:
        // Durations in these tests are numbers of fixed updates, not seconds.
        void Step(int count = 1)
        {
            for (int i = 0; i < count; ++i)
                manager->FixedUpdate();
        }

        // The box is 1 high and centred at y = -0.5, so its top lies at y = 0, the height the
        // ground hit is compared with.
        BoxCollider* Floor() { return NewBox("Floor", Vector3f(0.0f, -0.5f, 0.0f), 0, Vector3f(400.0f, 1.0f, 400.0f)); }

        /// A wheel on a body of its own (1 kg, no gravity) high above everything.
        WheelCollider* LoneWheel(const char* name)
        {
            Fenra::GameObject& gameObject = NewObject(name, Vector3f(0.0f, 50.0f, 0.0f));
            // The body has to be there before the wheel is added, or the wheel finds none and
            // makes no shape. Without gravity the wheel stays at y = 50 while other objects are
            // simulated.
            Add<Rigidbody>(gameObject)->SetUseGravity(false);
            return Add<WheelCollider>(gameObject);
        }

        // The wheels hang 0.4 below the root. At a root height of 1.1 they start at y = 0.7, which
        // is travel plus radius (0.3 + 0.4), so the suspension starts out just uncompressed over
        // the floor.
        WheelTestCar Car(const Vector3f& position)
        {
            WheelTestCar car;
            Fenra::GameObject& root = NewObject("Car", position);
            car.body = Add<Rigidbody>(root);
            car.body->SetMass(1000.0f);
            Add<BoxCollider>(root)->SetSize(Vector3f(2.0f, 0.5f, 4.0f));
            const Vector3f corners[4] = {Vector3f(-1.0f, -0.4f, 1.5f), Vector3f(1.0f, -0.4f, 1.5f),
                                         Vector3f(-1.0f, -0.4f, -1.5f), Vector3f(1.0f, -0.4f, -1.5f)};
            for (int i = 0; i < 4; ++i)
            {
                Fenra::GameObject& child = NewObject("Wheel", position + corners[i]);
                // Parented before the wheel is added, so that the wheel finds the root's body. A
                // later change of parent would not move the shape to that body until a rebuild.
                child.GetComponent<Transform>()->SetParent(root.GetComponent<Transform>());
                WheelCollider* wheel = Add<WheelCollider>(child);
                // Set after adding, because adding a wheel already fits it to its bounds and would
                // overwrite earlier values. The friction curves are left as that fitting gives
                // them.
                wheel->SetRadius(kWheelTestRadius);
                wheel->SetSuspensionDistance(kWheelTestTravel);
                wheel->SetSuspensionSpring({kWheelTestSpring, 4500.0f, 0.0f});
                wheel->SetMass(20.0f);
                car.wheels[i] = wheel;
            }
            return car;
        }

        /// Suspension travel plus radius less the ray's length to the ground.
        static float Compression(const WheelCollider& wheel)
        {
            WheelHit hit;
            // -1 lies far from the compression of about 0.07 the settling test expects, so a wheel
            // in the air fails the comparison instead of passing for an unloaded one.
            if (!wheel.GetGroundHit(hit))
                return -1.0f;
            // The shape's origin is where the suspension ray starts. With the origin at y = 0.63
            // over a floor at 0 the result is 0.7 - 0.63 = 0.07. The travel and radius are the
            // constants, not the wheel's own values, so this fits only wheels built by Car.
            const PhysicsKit::Pose pose = wheel.GetShape()->GetGlobalPose();
            return kWheelTestTravel + kWheelTestRadius - (pose.position.y - hit.point.y);
        }

        static float HeadingDegrees(const Rigidbody& body)
        {
            // Turns the body's forward axis into the world and measures its angle from +z towards
            // +x: (0.5, 0, 0.866) gives 30 degrees. The result stays within -180 to 180, so a full
            // turn is not counted up.
            const Vector3f forward = RotateVectorByQuat(body.GetRotation(), Vector3f(0.0f, 0.0f, 1.0f));
            return std::atan2(forward.x, forward.z) * 180.0f / 3.14159265f;
        }
    };
} // namespace

// [SECTION] Settings

TEST_F(WheelColliderTest, CurvesStartAsTheKitsAndResetAndFitToBoundsGiveTheWheelValues)
{
    // A newly built wheel has the member defaults, which differ from the reset curves: value 0.02
    // with stiffness 1000000 against 20000 with stiffness 1.
    WheelCollider* fresh = ObjectTest::Create<WheelCollider>(WheelCollider::kClassID);
    ExpectWheelCurve(fresh->GetForwardFriction(), 1.0f, 0.02f, 2.0f, 0.01f, 1000000.0f);
    ExpectWheelCurve(fresh->GetSidewaysFriction(), 1.0f, 0.02f, 2.0f, 0.01f, 1000000.0f);
    // Reset needs no game object.
    fresh->Reset();
    ExpectWheelCurve(fresh->GetForwardFriction(), 1.0f, 20000.0f, 2.0f, 10000.0f, 1.0f);
    ExpectWheelCurve(fresh->GetSidewaysFriction(), 1.0f, 20000.0f, 2.0f, 10000.0f, 1.0f);
    EXPECT_EQ(fresh->GetCenter(), Vector3f(0.0f, 0.0f, 0.0f));
    EXPECT_FLOAT_EQ(fresh->GetRadius(), 1.0f);
    EXPECT_FLOAT_EQ(fresh->GetSuspensionDistance(), 0.1f);
    EXPECT_FLOAT_EQ(fresh->GetMass(), 1.0f);
    EXPECT_FLOAT_EQ(fresh->GetSuspensionSpring().spring, 1.0f);
    EXPECT_FLOAT_EQ(fresh->GetSuspensionSpring().damper, 0.0f);
    Object::DeleteWithAllocator(fresh);

    WheelCollider* plain = LoneWheel("Plain");
    // Moved away from 1 first, so that the radius of 1 found afterwards must come from
    // FitToBounds.
    plain->SetRadius(3.0f);
    plain->FitToBounds();
    EXPECT_EQ(plain->GetCenter(), Vector3f(0.0f, 0.0f, 0.0f));
    EXPECT_FLOAT_EQ(plain->GetRadius(), 1.0f);
    EXPECT_FLOAT_EQ(plain->GetSuspensionDistance(), 0.1f);

    Fenra::GameObject& shaped = NewObject("Shaped", Vector3f(5.0f, 50.0f, 0.0f));
    Add<Rigidbody>(shaped)->SetUseGravity(false);
    // In y the mesh runs from 1 to 4, so the centre is 2.5 and the extent 1.5; that gives radius
    // 1.5 and travel 0.15. Its x and z extents differ from that, so taking the wrong axis would
    // show.
    Mesh* mesh = NewMesh("Tyre", {Vector3f(-0.5f, 1.0f, -1.0f), Vector3f(0.5f, 4.0f, 1.0f), Vector3f(0.5f, 1.0f, 1.0f)},
                         {0, 1, 2});
    static_cast<MeshFilter*>(AddComponent(shaped, MeshFilter::kClassID))->SetSharedMesh(mesh);
    // Adding the component does the fitting, with no call to FitToBounds here, so the mesh has to
    // be in place before this.
    WheelCollider* fitted = Add<WheelCollider>(shaped);
    EXPECT_EQ(fitted->GetCenter(), Vector3f(0.0f, 2.5f, 0.0f));
    EXPECT_FLOAT_EQ(fitted->GetRadius(), 1.5f);
    EXPECT_FLOAT_EQ(fitted->GetSuspensionDistance(), 0.15f);
    ExpectWheelCurve(fitted->GetSidewaysFriction(), 1.0f, 20000.0f, 2.0f, 10000.0f, 1.0f);
}

TEST_F(WheelColliderTest, OnlyTheYScaleSizesTheKitWheelAndTinyValuesRiseToTheFloor)
{
    struct Case
    {
        Vector3f scale;
        float radius;
        float kitRadius;
    };
    // The kit radius is |y scale x radius|: a scale of -2 with 0.5 gives 1, while 3 in x or 4 in z
    // changes nothing. The last case, 1e-7, is raised to 1e-5.
    const Case cases[] = {{Vector3f(1.0f, 2.0f, 1.0f), 0.5f, 1.0f},
                          {Vector3f(3.0f, 1.0f, 1.0f), 0.5f, 0.5f},
                          {Vector3f(1.0f, 1.0f, 4.0f), 0.5f, 0.5f},
                          {Vector3f(1.0f, -2.0f, 1.0f), 0.5f, 1.0f},
                          {Vector3f(1.0f, 1.0f, 1.0f), 1e-7f, 1e-5f}};
    for (const Case& c : cases)
    {
        // Packs the scale into one number to tell the cases apart: (1, 2, 1) reads 121 and (1, -2,
        // 1) reads 81.
        SCOPED_TRACE(c.scale.x * 100 + c.scale.y * 10 + c.scale.z);
        WheelCollider* wheel = LoneWheel("Scaled");
        wheel->GetGameObject()->GetComponent<Transform>()->SetLocalScale(c.scale);
        // Set with the scale already in place, so the setter has to pass on the scaled radius and
        // not the stored one.
        wheel->SetRadius(c.radius);
        ASSERT_NE(wheel->GetWheelShape(), nullptr);
        EXPECT_FLOAT_EQ(wheel->GetWheelShape()->GetRadius(), c.kitRadius);
        EXPECT_FLOAT_EQ(wheel->GetScaledRadius(), c.kitRadius);
        DestroyObjects();
    }
}

TEST_F(WheelColliderTest, EverySetterPassesTheStoredValueAndWakesTheBodyEvenWhenUnchanged)
{
    WheelCollider* wheel = LoneWheel("Woken");
    Rigidbody* body = wheel->GetGameObject()->GetComponent<Rigidbody>();
    // Kept for the whole test, which works only as long as the setters change the existing shape
    // and don't replace it.
    PhysicsKit::WheelShape* kit = wheel->GetWheelShape();
    ASSERT_NE(kit, nullptr);

    // Zero is raised to 1e-5, whose inverse is the 100000 the kit holds. The mass case in the
    // table sets this stored value again and expects the same inverse, so this has to run first.
    wheel->SetMass(0.0f);
    EXPECT_FLOAT_EQ(wheel->GetMass(), 1e-5f);
    EXPECT_FLOAT_EQ(kit->GetInverseWheelMass(), 100000.0f);

    struct Case
    {
        const char* name;
        void (*set)(WheelCollider&);
        bool (*reached)(const PhysicsKit::WheelShape&);
    };
    // Radius, travel, mass, centre and motor torque are set to the value they already have: a
    // setter that returned early on an equal value would leave the body asleep. Exact comparison
    // works for radius and travel because the scale is 1.
    const Case cases[] = {
        {"radius", [](WheelCollider& w) { w.SetRadius(w.GetRadius()); },
         [](const PhysicsKit::WheelShape& k) { return k.GetRadius() == 1.0f; }},
        {"travel", [](WheelCollider& w) { w.SetSuspensionDistance(w.GetSuspensionDistance()); },
         [](const PhysicsKit::WheelShape& k) { return k.GetSuspensionTravel() == 0.1f; }},
        {"spring",
         [](WheelCollider& w) {
             // The third number is the spring's target position, which the kit's spring calls
             // targetValue.
             w.SetSuspensionSpring({7.0f, 2.0f, 0.5f});
         },
         [](const PhysicsKit::WheelShape& k)
         {
             return k.GetSuspension().spring == 7.0f && k.GetSuspension().damper == 2.0f &&
                    k.GetSuspension().targetValue == 0.5f;
         }},
        {"forward",
         [](WheelCollider& w) {
             // The stiffness is 4 here and 6 for the sideways curve, so handing a curve to the
             // wrong tire direction would show.
             w.SetForwardFriction({0.5f, 3.0f, 1.5f, 2.0f, 4.0f});
         },
         [](const PhysicsKit::WheelShape& k) { return k.GetLongitudinalTireForceFunction().stiffnessFactor == 4.0f; }},
        {"sideways",
         [](WheelCollider& w) {
             w.SetSidewaysFriction({0.5f, 3.0f, 1.5f, 2.0f, 6.0f});
         },
         [](const PhysicsKit::WheelShape& k) { return k.GetLateralTireForceFunction().stiffnessFactor == 6.0f; }},
        {"mass", [](WheelCollider& w) { w.SetMass(w.GetMass()); },
         [](const PhysicsKit::WheelShape& k) { return k.GetInverseWheelMass() == 100000.0f; }},
        {"center", [](WheelCollider& w) { w.SetCenter(w.GetCenter()); },
         [](const PhysicsKit::WheelShape& k) { return k.GetLocalPose().position == Vector3f(0.0f, 0.0f, 0.0f); }},
        {"motor", [](WheelCollider& w) { w.SetMotorTorque(0.0f); },
         [](const PhysicsKit::WheelShape& k) { return k.GetMotorTorque() == 0.0f; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Put to sleep again for each case, since the setter before has woken the body. The
        // assertion after it makes sure that the wake-up seen later comes from this setter.
        body->Sleep();
        ASSERT_TRUE(body->IsSleeping());
        c.set(*wheel);
        EXPECT_TRUE(c.reached(*kit));
        EXPECT_FALSE(body->IsSleeping());
    }
}

TEST_F(WheelColliderTest, CurvesAndSpringsTheKitRefusesLeaveNoShapeAndTheIllegalParametersMessage)
{
    struct Case
    {
        const char* name;
        void (*spoil)(WheelCollider&);
    };
    // Each case spoils one setting of an otherwise valid wheel. The 1e-5 minimum on mass and
    // scaled radius must not turn a NaN into a valid number, or the rebuild would make a shape
    // after all.
    const Case cases[] = {
        {"negative spring",
         [](WheelCollider& w) {
             w.SetSuspensionSpring({-1.0f, 0.0f, 0.0f});
         }},
        {"NaN damper",
         [](WheelCollider& w) {
             w.SetSuspensionSpring({1.0f, NAN, 0.0f});
         }},
        {"extremum past asymptote",
         [](WheelCollider& w) {
             // The extremum slip of 3 lies beyond the asymptote slip of 2, so the curve would fall
             // before it has risen.
             w.SetForwardFriction({3.0f, 1.0f, 2.0f, 1.0f, 1.0f});
         }},
        {"negative stiffness",
         [](WheelCollider& w) {
             w.SetSidewaysFriction({1.0f, 1.0f, 2.0f, 1.0f, -1.0f});
         }},
        {"infinite curve value",
         [](WheelCollider& w) {
             w.SetSidewaysFriction({1.0f, INFINITY, 2.0f, 1.0f, 1.0f});
         }},
        {"NaN radius", [](WheelCollider& w) { w.SetRadius(NAN); }},
        {"infinite travel", [](WheelCollider& w) { w.SetSuspensionDistance(INFINITY); }},
        {"NaN mass", [](WheelCollider& w) { w.SetMass(NAN); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        WheelCollider* wheel = LoneWheel(c.name);
        c.spoil(*wheel);
        // Starts only after the setting is spoiled, so that the single error counted below belongs
        // to the rebuild and not to the setter.
        ScopedLogRecorder log;
        wheel->RebuildShape();
        EXPECT_EQ(wheel->GetShape(), nullptr);
        // Must stop the test on failure, because the next check reads the first log entry.
        ASSERT_EQ(CountErrors(log), 1);
        EXPECT_EQ(log.Entries()[0].message,
                  "This collider has some illegal parameters. Choose 'Reset' in the component popup menu to fix it.");
        DestroyObjects();
    }
}

// [SECTION] Driving

TEST_F(WheelColliderTest, SteerAndRpmConvertAndNothingIsKeptWithoutAShape)
{
    WheelCollider* wheel = LoneWheel("Driven");
    PhysicsKit::WheelShape* kit = wheel->GetWheelShape();
    ASSERT_NE(kit, nullptr);
    wheel->SetSteerAngle(30.0f);
    // The kit works in radians: 30 degrees is pi / 6, about 0.5236. Reading back converts again,
    // hence the small tolerance.
    EXPECT_FLOAT_EQ(kit->GetSteerAngle(), 0.5235988f);
    EXPECT_NEAR(wheel->GetSteerAngle(), 30.0f, 1e-4f);
    // 2 pi radians per second is one turn a second, so 60 turns a minute.
    kit->SetAxleSpeed(6.2831854820251465f);
    EXPECT_FLOAT_EQ(wheel->GetRpm(), 60.0f);

    ScopedLogRecorder log;
    wheel->SetMotorTorque(NAN);
    wheel->SetBrakeTorque(INFINITY);
    wheel->SetSteerAngle(NAN);
    // Counted before the wheel without a body is added, since its failed shape attempts log errors
    // into the same recorder.
    EXPECT_EQ(CountErrors(log), 3);
    EXPECT_EQ(kit->GetMotorTorque(), 0.0f);
    EXPECT_EQ(kit->GetBrakeTorque(), 0.0f);
    // A refused value leaves the earlier one in force: the angle is still the 30 degrees set
    // above, not 0.
    EXPECT_FLOAT_EQ(kit->GetSteerAngle(), 0.5235988f);

    // Without a shape: set values are lost, reads are 0 or false.
    WheelCollider* bodiless = Add<WheelCollider>(NewObject("Bodiless", Vector3f(0.0f, 5.0f, 0.0f)));
    // These values are finite, so it is the missing shape and not the check for finite numbers
    // that drops them.
    bodiless->SetMotorTorque(100.0f);
    bodiless->SetBrakeTorque(10.0f);
    bodiless->SetSteerAngle(10.0f);
    EXPECT_EQ(bodiless->GetMotorTorque(), 0.0f);
    EXPECT_EQ(bodiless->GetBrakeTorque(), 0.0f);
    EXPECT_EQ(bodiless->GetSteerAngle(), 0.0f);
    EXPECT_EQ(bodiless->GetRpm(), 0.0f);
    EXPECT_FALSE(bodiless->IsGrounded());
    WheelHit hit;
    EXPECT_FALSE(bodiless->GetGroundHit(hit));
    Add<Rigidbody>(*bodiless->GetGameObject());
    // Passing null leaves no body out of the search, so the wheel now gets a shape. The torque of
    // 0 read from it shows that the 100 set earlier was not kept for later.
    bodiless->RecreateIgnoringBody(nullptr);
    ASSERT_NE(bodiless->GetWheelShape(), nullptr);
    EXPECT_EQ(bodiless->GetMotorTorque(), 0.0f);
}

// [SECTION] Errors

TEST_F(WheelColliderTest, WithoutABodyEveryShapeAttemptLogsTheErrorWithTheColliderAsContext)
{
    // Has to be recording before the wheel is added, because adding it already tries to make a
    // shape.
    ScopedLogRecorder log;
    WheelCollider* wheel = Add<WheelCollider>(NewObject("Alone", Vector3f(0.0f, 5.0f, 0.0f)));
    // Picks the missing-body error out of the log by its exact text and checks file, line and
    // context object on each match. Each call goes through the whole log again, so only the
    // difference between two calls tells what is new.
    const auto countErrors = [&]()
    {
        int32_t seen = 0;
        for (const RecordedLogEntry& entry : log.Entries())
        {
            if (entry.message != "WheelCollider requires an attached Rigidbody to function.")
                continue;
            ++seen;
            EXPECT_EQ(entry.file, "Runtime/Dynamics/WheelCollider");
            EXPECT_EQ(entry.line, 167);
            EXPECT_EQ(entry.instanceID, wheel->GetInstanceID());
        }
        return seen;
    };
    // How many attempts adding makes is left open, as long as there is at least one. The later
    // counts are therefore relative to this one.
    const int32_t added = countErrors();
    EXPECT_GE(added, 1);
    wheel->RecreateIgnoringBody(nullptr);
    // One more error for each attempt: the message is not held back after the first time.
    EXPECT_EQ(countErrors(), added + 1);
    wheel->RecreateIgnoringBody(nullptr);
    EXPECT_EQ(countErrors(), added + 2);
    EXPECT_EQ(wheel->GetShape(), nullptr);
}

TEST_F(WheelColliderTest, ALoadedWheelIsNoTriggerAndEnabledAndMovesToAnotherBodyOnlyOnRebuild)
{
    WheelCollider* wheel = LoneWheel("Loaded");
    // Both flags are moved off their loaded values before writing, so a wheel that did save them
    // would hand them to the copy.
    wheel->SetIsTrigger(true);
    wheel->SetEnabled(false);
    const std::vector<uint8_t> bytes = SerializeTest::WriteValue(*wheel);
    WheelCollider* copy = Add<WheelCollider>(NewObject("Copy", Vector3f(3.0f, 50.0f, 0.0f)));
    // The copy was added without a body and so has no shape yet; the rebuild after loading is what
    // gives it one.
    Add<Rigidbody>(*copy->GetGameObject());
    // Set on the copy as well, so that finding it false later proves that loading clears it, and
    // not just that the copy started out that way.
    copy->SetIsTrigger(true);
    ASSERT_TRUE(SerializeTest::ReadValue(*copy, bytes));
    copy->AfterLoad(AfterLoadMode::Default);
    copy->RebuildShape();
    EXPECT_FALSE(copy->GetIsTrigger());
    EXPECT_TRUE(copy->GetEnabled());
    EXPECT_EQ(copy->GetMaterial(), nullptr);
    ASSERT_NE(copy->GetShape(), nullptr);
    EXPECT_EQ(copy->GetShape()->GetMaterial(), 2);

    // Re-parenting: the shape stays on its first body until the next rebuild.
    Fenra::GameObject& owner = NewObject("Owner", Vector3f(0.0f, 20.0f, 0.0f));
    Rigidbody* first = Add<Rigidbody>(owner);
    Fenra::GameObject& child = NewObject("Tyre", Vector3f(0.0f, 19.5f, 0.0f));
    child.GetComponent<Transform>()->SetParent(owner.GetComponent<Transform>());
    WheelCollider* tyre = Add<WheelCollider>(child);
    ASSERT_EQ(tyre->GetAttachedRigidbody(), first);
    Fenra::GameObject& other = NewObject("Other", Vector3f(10.0f, 20.0f, 0.0f));
    Rigidbody* second = Add<Rigidbody>(other);
    // A wheel does not look for a new body when its transform changes, so it stays attached to the
    // first one until RebuildShape searches again.
    child.GetComponent<Transform>()->SetParent(other.GetComponent<Transform>());
    EXPECT_EQ(tyre->GetAttachedRigidbody(), first);
    tyre->RebuildShape();
    EXPECT_EQ(tyre->GetAttachedRigidbody(), second);
}

// [SECTION] Physics

TEST_F(WheelColliderTest, ACarSettlesOnItsSpringsAndDrivesBrakesAndTurns)
{
    struct Case
    {
        const char* name;
        float motor;
        // Zero means that the case has no braking phase.
        float brakeAfter;
        float steer;
    };
    const Case cases[] = {
        {"settle", 0.0f, 0.0f, 0.0f},
        {"motor", 400.0f, 0.0f, 0.0f},
        {"brake", 400.0f, 3000.0f, 0.0f},
        {"steer", 400.0f, 0.0f, 30.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Floor();
        WheelTestCar car = Car(Vector3f(0.0f, 1.1f, 0.0f));
        // Lets the car come to rest on its springs before anything is measured or driven.
        Step(150);
        for (WheelCollider* wheel : car.wheels)
        {
            ASSERT_TRUE(wheel->IsGrounded());
            // Each spring carries a quarter of the body's weight: 1000 x 9.81 / 4 = 2452.5 N, over
            // 35000 that is about 0.07. The 20 kg wheel masses are not part of this load.
            const float expected = 1000.0f * 9.81f / 4.0f / kWheelTestSpring;
            EXPECT_NEAR(Compression(*wheel), expected, expected * 0.05f);
        }
        // Taken after settling, so the distances below measure only the drive.
        const Vector3f start = car.body->GetPosition();
        for (WheelCollider* wheel : car.wheels)
            wheel->SetMotorTorque(c.motor);
        // Only the front pair steers; the motor torque goes to all four wheels.
        for (int i = 0; i < 2; ++i)
            car.wheels[i]->SetSteerAngle(c.steer);
        Step(100);
        // Read before any braking, so that the brake case can show the car was really moving
        // before it stopped.
        const float driven = car.body->GetVelocity().z;
        // The brake and steer cases have motor torque too, so they must be told apart before the
        // plain motor case is tested for.
        if (c.brakeAfter > 0.0f)
        {
            for (WheelCollider* wheel : car.wheels)
            {
                // The motor is switched off first, or its torque would keep working against the
                // brake.
                wheel->SetMotorTorque(0.0f);
                wheel->SetBrakeTorque(c.brakeAfter);
            }
            Step(150);
            EXPECT_GT(driven, 1.0f);
            EXPECT_LT(Magnitude(car.body->GetVelocity()), 0.05f);
            EXPECT_NEAR(car.wheels[0]->GetRpm(), 0.0f, 1.0f);
        }
        else if (c.steer != 0.0f)
        {
            // A positive steer angle turns the car towards +x, so both the heading and the x
            // position grow.
            EXPECT_GT(HeadingDegrees(*car.body), 10.0f);
            EXPECT_GT(car.body->GetPosition().x - start.x, 0.5f);
        }
        else if (c.motor != 0.0f)
        {
            EXPECT_GT(driven, 1.0f);
            EXPECT_GT(car.body->GetPosition().z - start.z, 1.0f);
            // With equal torque on all wheels and no steering the car must run straight along z.
            EXPECT_NEAR(car.body->GetPosition().x, start.x, 0.05f);
            EXPECT_GT(car.wheels[0]->GetRpm(), 10.0f);
        }
        else
            EXPECT_LT(Magnitude(car.body->GetVelocity()), 0.01f);
        DestroyObjects();
    }
}

TEST_F(WheelColliderTest, TheGroundHitIsFilledOnTheGroundAndUntouchedInTheAir)
{
    BoxCollider* floor = Floor();
    WheelTestCar car = Car(Vector3f(0.0f, 1.1f, 0.0f));
    // High above the car and the floor, out of reach of its suspension ray, and without gravity it
    // stays there.
    WheelCollider* airborne = LoneWheel("Airborne");
    Step(100);

    WheelHit untouched;
    // Marker values no contact here would give, so a record overwritten in spite of the false
    // result is noticed.
    untouched.force = 123.0f;
    untouched.point = Vector3f(7.0f, 7.0f, 7.0f);
    EXPECT_FALSE(airborne->GetGroundHit(untouched));
    EXPECT_FALSE(airborne->IsGrounded());
    EXPECT_EQ(untouched.force, 123.0f);
    EXPECT_EQ(untouched.point, Vector3f(7.0f, 7.0f, 7.0f));

    WheelHit hit;
    ASSERT_TRUE(car.wheels[1]->GetGroundHit(hit));
    EXPECT_TRUE(car.wheels[1]->IsGrounded());
    // The hit names the collider that was struck, which is the floor and not the car's own box
    // above the wheel.
    EXPECT_EQ(hit.collider, floor);
    EXPECT_NEAR(hit.point.y, 0.0f, 1e-3f);
    // Wheel 1 sits at x = +1 on a car placed at x = 0.
    EXPECT_NEAR(hit.point.x, 1.0f, 1e-2f);
    EXPECT_NEAR(hit.normal.y, 1.0f, 1e-4f);
    EXPECT_NEAR(hit.forwardDir.z, 1.0f, 1e-3f);
    EXPECT_NEAR(hit.sidewaysDir.x, 1.0f, 1e-3f);
    // The contact carries the same quarter of the weight as in the settling test, 2452.5 N, within
    // 5 percent.
    EXPECT_NEAR(hit.force, 1000.0f * 9.81f / 4.0f, 1000.0f * 9.81f / 4.0f * 0.05f);
    EXPECT_NEAR(hit.forwardSlip, 0.0f, 0.05f);
    EXPECT_NEAR(hit.sidewaysSlip, 0.0f, 0.05f);
}

// [SECTION] File form

TEST_F(WheelColliderTest, TheFileFormFollowsTheComponentAndRoundTripsByteForByte)
{
    WheelCollider* wheel = LoneWheel("Saved");
    std::vector<std::string> fields;
    const ObjectTest::RecordingTransfer described = ObjectTest::DescribeFields(*wheel);
    // Entry 0 comes from the base component, so the list begins with the alignment that the
    // wheel's own Transfer writes first.
    for (size_t i = 1; i < described.fields.size(); ++i)
        fields.push_back(described.fields[i].name + ":" + std::to_string(described.fields[i].metaFlags));
    // Names, flags and order together are the file form: 2048 is the 0x800 passed in Transfer.
    // Material, trigger and enabled flags must not appear here.
    EXPECT_EQ(fields, (std::vector<std::string>{"<align>:0", "m_Center:0", "m_Radius:2048", "m_SuspensionDistance:2048",
                                                "m_SuspensionSpring:2048", "m_Mass:2048", "m_ForwardFriction:0",
                                                "m_SidewaysFriction:0"}));
    TypeTree tree;
    GenerateTypeTree(*wheel, tree, 0);
    const std::vector<uint8_t> sample = SerializeTest::WriteValue(*wheel);
    EXPECT_TRUE(SerializeTest::TypeTreeDescribes(tree, sample));

    wheel->SetCenter(Vector3f(0.25f, -0.5f, 1.0f));
    wheel->SetRadius(0.35f);
    wheel->SetSuspensionSpring({5000.0f, 300.0f, 0.25f});
    wheel->SetSidewaysFriction({0.5f, 9.0f, 1.5f, 4.0f, 2.0f});
    const std::vector<uint8_t> bytes = SerializeTest::WriteValue(*wheel);
    // The copy has no body and therefore no shape, so what it writes back can only come from the
    // wheel's own fields.
    WheelCollider* copy = Add<WheelCollider>(NewObject("Copy", Vector3f(0.0f, 9.0f, 0.0f)));
    ASSERT_TRUE(SerializeTest::ReadValue(*copy, bytes));
    EXPECT_EQ(SerializeTest::WriteValue(*copy), bytes);
    // Equal bytes alone would not reveal a field that is left out of both writing and reading, so
    // some values are also compared directly.
    EXPECT_EQ(copy->GetCenter(), Vector3f(0.25f, -0.5f, 1.0f));
    EXPECT_FLOAT_EQ(copy->GetSuspensionSpring().targetPosition, 0.25f);
    ExpectWheelCurve(copy->GetSidewaysFriction(), 0.5f, 9.0f, 1.5f, 4.0f, 2.0f);
}
