// Wind zones: their defaults and stored form, the force of a directional and a spherical zone on a box, the
// zones that have no reach or no direction, and the list of zones that blow.

#include "Runtime/Terrain/WindZone.h"

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/Graphics/Transform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
    constexpr float kTolerance = 1e-5f;
    // Angle 0: 1 + 3 x 0.333 x 0.5.
    constexpr float kPulseAtZero = 1.4995f;

    // Repeats the formula of ComputeWindForce for angles other than 0, so a change to the wave
    // there has to be made here too. The literal kPulseAtZero does not go through it and pins the
    // constants independently.
    float PulseAt(float angle, float magnitude = 0.5f)
    {
        return 1.0f + (std::cos(angle) + std::cos(0.375f * angle) + std::cos(0.05f * angle)) * 0.333f * magnitude;
    }

    void ExpectNear(const Vector4f& actual, const Vector4f& expected, const char* what)
    {
        EXPECT_NEAR(actual.x, expected.x, kTolerance) << what;
        EXPECT_NEAR(actual.y, expected.y, kTolerance) << what;
        EXPECT_NEAR(actual.z, expected.z, kTolerance) << what;
        EXPECT_NEAR(actual.w, expected.w, kTolerance) << what;
    }

    // Keeps a pointer to the object of each zone it makes and destroys those objects after the
    // test. The zone list is shared by the whole process, so a zone left behind would add to the
    // sums of the next test. A test that destroys an object itself must also take its pointer out
    // of m_Objects, or TearDown would destroy it a second time.
    class WindZoneTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            ObjectTest::StartClassRegistry();
            ASSERT_TRUE(GetWindZoneList().empty()) << "no zone of another test blows";
        }
        void TearDown() override
        {
            for (Fenra::GameObject* gameObject : m_Objects)
                DestroyGameObjectHierarchy(*gameObject);
        }

        // The zone comes back already listed, since it is enabled on an active object. Its other
        // settings keep their defaults, so a spherical one reaches 20 units.
        WindZone& MakeZone(const Vector3f& position = Vector3f::zero, int32_t mode = WindZone::kDirectional)
        {
            Fenra::GameObject& gameObject = CreateGameObject("Wind", {"Transform", "WindZone"});
            m_Objects.push_back(&gameObject);
            gameObject.GetComponent<Transform>()->SetPosition(position);
            WindZone& zone = *gameObject.GetComponent<WindZone>();
            zone.SetMode(mode);
            return zone;
        }

        std::vector<Fenra::GameObject*> m_Objects;
    };
} // namespace

TEST_F(WindZoneTest, ANewZoneBlowsGentlyForwardAndIsStoredInFieldOrder)
{
    WindZone& zone = MakeZone();
    EXPECT_EQ(zone.GetMode(), WindZone::kDirectional);
    EXPECT_EQ(zone.GetRadius(), 20.0f);
    EXPECT_EQ(zone.GetWindMain(), 1.0f);
    EXPECT_EQ(zone.GetWindTurbulence(), 1.0f);
    EXPECT_EQ(zone.GetWindPulseMagnitude(), 0.5f);
    EXPECT_EQ(zone.GetWindPulseFrequency(), 0.01f);
    EXPECT_TRUE(zone.GetEnabled());
    EXPECT_TRUE(zone.IsListed()) << "enabled on an active object";

    // The behaviour's fields, an alignment, then the zone's own in this order, plain.
    const std::vector<ObjectTest::FieldRecord> fields = ObjectTest::DescribeFields(zone).fields;
    // Counted from the end, so the number of fields the base classes store does not matter: one
    // alignment and six values make seven.
    const std::vector<ObjectTest::FieldRecord> own(fields.end() - 7, fields.end());
    const std::vector<ObjectTest::FieldRecord> expected = {{"<align>", 0},
                                                           {"m_Mode", 0},
                                                           {"m_Radius", 0},
                                                           {"m_WindMain", 0},
                                                           {"m_WindTurbulence", 0},
                                                           {"m_WindPulseMagnitude", 0},
                                                           {"m_WindPulseFrequency", 0}};
    EXPECT_EQ(own, expected);
    ASSERT_GE(fields.size(), 9u);
    // The eighth record from the end is the one right before those seven, so the behaviour's last
    // field must be its enabled flag.
    EXPECT_EQ(fields[fields.size() - 8].name, "m_Enabled");
}

TEST_F(WindZoneTest, ForceOnABoxByModeAndPlace)
{
    // One row of the table. The box is given as centre and extent, the extent being half its size,
    // and a y angle of 90 turns the forward axis from +z to +x.
    struct Case
    {
        const char* what;
        int32_t mode;
        Vector3f zonePosition;
        Vector3f yawPitchRoll;
        AABB box;
        Vector4f expected;
    };
    // Distance 10 against the default radius 20, both squared: 1 - 100 / 400 = 0.75.
    const float falloffAt10 = 1.0f - 100.0f / 400.0f;
    // The numbers behind the rows: centre (4, 0, 6) gives angle 0.4 + 0.6 = 1. A zone at x = -11
    // is 10 from the box face at x = -1, and its height 0.5 equals the target's, so the force has
    // no y part. From x = -21 the distance is 20 and the falloff exactly 0. From z = 30 it is 29,
    // where the falloff would be negative and pull the box in. Mode 7 gives zero at x = -21, where
    // a directional zone would still blow.
    const Case cases[] = {
        {"directional at the origin, time 0", WindZone::kDirectional, Vector3f::zero, Vector3f::zero,
         AABB(Vector3f::zero, Vector3f(1, 1, 1)), Vector4f(0, 0, kPulseAtZero, kPulseAtZero)},
        {"directional turned to +x blows along +x anywhere", WindZone::kDirectional, Vector3f(50, 0, 50),
         Vector3f(0, 90, 0), AABB(Vector3f::zero, Vector3f(1, 1, 1)), Vector4f(kPulseAtZero, 0, 0, kPulseAtZero)},
        {"directional: the pulse follows x and z", WindZone::kDirectional, Vector3f::zero, Vector3f::zero,
         AABB(Vector3f(4, 0, 6), Vector3f(1, 1, 1)), Vector4f(0, 0, PulseAt(1.0f), PulseAt(1.0f))},
        {"spherical around the box: falloff 1, blowing up to half-way to the top", WindZone::kSpherical, Vector3f::zero,
         Vector3f::zero, AABB(Vector3f::zero, Vector3f(1, 2, 1)), Vector4f(0, kPulseAtZero, 0, kPulseAtZero)},
        {"spherical 10 away: falloff 0.75", WindZone::kSpherical, Vector3f(-11, 0.5f, 0), Vector3f::zero,
         AABB(Vector3f::zero, Vector3f(1, 1, 1)),
         Vector4f(kPulseAtZero * falloffAt10, 0, 0, kPulseAtZero * falloffAt10)},
        {"spherical exactly at its radius adds nothing", WindZone::kSpherical, Vector3f(-21, 0, 0), Vector3f::zero,
         AABB(Vector3f::zero, Vector3f(1, 1, 1)), Vector4f(0, 0, 0, 0)},
        {"spherical beyond its radius adds nothing", WindZone::kSpherical, Vector3f(0, 0, 30), Vector3f::zero,
         AABB(Vector3f::zero, Vector3f(1, 1, 1)), Vector4f(0, 0, 0, 0)},
        {"any mode but 0 is spherical", 7, Vector3f(-21, 0, 0), Vector3f::zero, AABB(Vector3f::zero, Vector3f(1, 1, 1)),
         Vector4f(0, 0, 0, 0)},
    };
    for (const Case& c : cases)
    {
        WindZone& zone = MakeZone(c.zonePosition, c.mode);
        zone.GetGameObject()->GetComponent<Transform>()->SetLocalEulerAngles(c.yawPitchRoll);
        // Time 0 leaves the box's centre as the only source of the angle.
        ExpectNear(zone.ComputeWindForce(c.box, 0.0f), c.expected, c.what);
        // Each row's object goes before the next is made; it is the last entry of m_Objects
        // because MakeZone appends.
        DestroyGameObjectHierarchy(*zone.GetGameObject());
        m_Objects.pop_back();
    }
}

TEST_F(WindZoneTest, ThePulseRunsWithTimeAndItsFieldsScaleTheForce)
{
    WindZone& zone = MakeZone();
    zone.SetWindMain(2.0f);
    zone.SetWindTurbulence(0.25f);
    zone.SetWindPulseMagnitude(1.0f);
    zone.SetWindPulseFrequency(0.5f);
    const AABB box(Vector3f::zero, Vector3f(1, 1, 1));
    const float t = 3.0f;
    // The centre at the origin adds nothing, so the angle is 3 x pi x 0.5, about 4.712, and the
    // pulse about 1.259. The expected force is then about 2.518 along z with a turbulence of
    // 0.315.
    const float pulse = PulseAt(t * static_cast<float>(M_PI) * 0.5f, 1.0f);
    ExpectNear(zone.ComputeWindForce(box, t), Vector4f(0, 0, 2.0f * pulse, 0.25f * pulse), "at t = 3");
    EXPECT_NEAR(PulseAt(0.0f, 1.0f), 1.999f, kTolerance) << "the pulse peaks below 2";
}

TEST_F(WindZoneTest, ASphericalZoneWithoutReachAddsNothing)
{
    // Radius 0 would divide by zero; a negative one would square into a reach.
    for (float radius : {0.0f, -5.0f})
    {
        WindZone& zone = MakeZone(Vector3f::zero, WindZone::kSpherical);
        zone.SetRadius(radius);
        // The box spans z from -0.5 to 1.5 and so holds the zone at distance 0. Without the early
        // return, radius 0 would give 0 / 0, and radius -5 would give falloff 1 and a full force.
        const Vector4f force = zone.ComputeWindForce(AABB(Vector3f(0, 0, 0.5f), Vector3f(1, 1, 1)), 0.0f);
        ExpectNear(force, Vector4f(0, 0, 0, 0), "a box holding the zone");
        EXPECT_TRUE(std::isfinite(force.x) && std::isfinite(force.w));
    }
}

TEST_F(WindZoneTest, AZoneStandingOnItsTargetPushesNowhereButKeepsItsTurbulence)
{
    // The target is half-way between the box's centre and its top: (0, 0.5, 0) here.
    WindZone& zone = MakeZone(Vector3f(0, 0.5f, 0), WindZone::kSpherical);
    // The zone also lies inside the box, so the falloff is 1 and the turbulence arrives
    // undiminished.
    const Vector4f force = zone.ComputeWindForce(AABB(Vector3f::zero, Vector3f(1, 1, 1)), 0.0f);
    ExpectNear(force, Vector4f(0, 0, 0, kPulseAtZero), "no direction, full turbulence");
}

TEST_F(WindZoneTest, OnlyZonesThatBlowAreSummedInTheOrderTheyBecameActive)
{
    const AABB box(Vector3f::zero, Vector3f(1, 1, 1));
    EXPECT_EQ(ComputeTotalWindForce(GetWindZoneList(), box, 0.0f), Vector4f(0, 0, 0, 0)) << "no zones";

    WindZone& first = MakeZone();
    WindZone& second = MakeZone();
    // Turned to +x, the second zone shows up in x and the first in z, so each sum below tells
    // which of them took part.
    second.GetGameObject()->GetComponent<Transform>()->SetLocalEulerAngles(Vector3f(0, 90, 0));
    ExpectNear(ComputeTotalWindForce(GetWindZoneList(), box, 0.0f),
               Vector4f(kPulseAtZero, 0, kPulseAtZero, 2 * kPulseAtZero), "both");

    first.SetEnabled(false);
    EXPECT_FALSE(first.IsListed());
    ExpectNear(ComputeTotalWindForce(GetWindZoneList(), box, 0.0f), Vector4f(kPulseAtZero, 0, 0, kPulseAtZero),
               "the disabled one is out");
    first.SetEnabled(true);
    ASSERT_EQ(GetWindZoneList().size(), 2u);
    // Enabling links the node at the back again, which leaves the order second, first.
    EXPECT_EQ(GetWindZoneList().begin()->GetData(), &second) << "enabled again, it goes to the end";

    // The object still exists after this, so its pointer stays in m_Objects for TearDown.
    second.GetGameObject()->Deactivate(DeactivateMode::Normal);
    EXPECT_FALSE(second.IsListed()) << "an inactive object's zone is out";
    DestroyGameObjectHierarchy(*first.GetGameObject());
    // The first zone's object was appended first, so its pointer is the front one.
    m_Objects.erase(m_Objects.begin());
    EXPECT_EQ(GetWindZoneList().size(), 0u) << "destroying a zone unlinks it";
}
