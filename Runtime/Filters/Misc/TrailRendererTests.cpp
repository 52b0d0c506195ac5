/*
 * Runs trails frame by frame on a clock the tests set, and checks when points drop, age out, show
 * the trail and destroy its object. Each frame sets the time, updates the queued renderers and
 * then runs the delayed calls, so a destruction asked for by an update happens within the same
 * frame. Tests move the transform and let its message reach the trail. The last tests cover the
 * serialized layout and how reading treats the autodestruct state.
 */
#include "Runtime/Filters/Misc/TrailRenderer.h"

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Filters/RendererTestSupport.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/DelayedCallManager.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using RendererTestSupport::ExpectVectorNear;

namespace
{
    /// A trail on its own game object, a time manager whose clock the test sets, and the delayed-call manager
    /// that destroys objects.
    class TrailRendererTest : public ::testing::Test
    {
    protected:
        // GoogleTest builds a new fixture for each test, so every test starts with its own clock
        // and delayed-call queue.
        TrailRendererTest()
        {
            m_Time = ObjectTest::Create<TimeManager>(TimeManager::kClassID);
            SetGameManager(ManagerSlot::kTimeManager, m_Time);
            m_Calls = ObjectTest::Create<DelayedCallManager>(DelayedCallManager::kClassID);
            SetGameManager(ManagerSlot::kDelayedCallManager, m_Calls);
        }
        // Each slot is emptied before its manager is destroyed, so it never points at a dead
        // object. The scene fixture is a member and is torn down after this body, when both slots
        // are already null.
        ~TrailRendererTest() override
        {
            SetGameManager(ManagerSlot::kDelayedCallManager, nullptr);
            DestroyObjectImmediate(m_Calls);
            SetGameManager(ManagerSlot::kTimeManager, nullptr);
            DestroyObjectImmediate(m_Time);
        }

        TrailRenderer& AddTrail(const Vector3f& position = Vector3f())
        {
            Fenra::GameObject& gameObject = fixture.AddGameObject({"Transform", "TrailRenderer"});
            gameObject.GetComponent<Transform>()->SetPosition(position);
            // Holds the latest trail's object, so a test that adds several can ask about the last
            // one alone. An ID can still be looked up after the object is gone, where a pointer
            // could not be used.
            m_TrailObject = gameObject.GetInstanceID();
            return *gameObject.GetComponent<TrailRenderer>();
        }
        static void MoveTrail(TrailRenderer& trail, const Vector3f& position)
        {
            trail.GetGameObject()->GetComponent<Transform>()->SetPosition(position);
        }
        /// One frame at the time: the update pass, then the delayed calls.
        void FrameAt(double time)
        {
            // The clock must be set before the update pass, which reads it to age and stamp
            // points.
            m_Time->SetTime(time);
            Renderer::UpdateAllDirtyRenderers();
            m_Calls->Update(DelayedCallMode::kFrame);
        }
        bool TrailObjectAlive() const { return InstanceIDToObject(m_TrailObject) != nullptr; }
        /// Points live 1 s; three dropped at 1.0, 1.1 and 1.2 (moving along x) arm a trail with autodestruct on.
        void DropThreePoints(TrailRenderer& trail)
        {
            trail.SetTime(1.0f);
            FrameAt(1.0);
            for (int step = 1; step <= 2; ++step)
            {
                // Steps of 1 are well beyond the default minimum distance of 0.1, so each frame
                // drops a point: x is 0, 1 and 2.
                MoveTrail(trail, Vector3f(static_cast<float>(step), 0, 0));
                FrameAt(1.0 + step * 0.1);
            }
        }

        RendererTestSupport::SceneFixture fixture;
        TimeManager* m_Time = nullptr;
        DelayedCallManager* m_Calls = nullptr;
        int32_t m_TrailObject = 0;
    };
} // namespace

TEST_F(TrailRendererTest, ResetGivesTheDefaultGradientTimeAndDistance)
{
    TrailRenderer& trail = AddTrail();
    for (int key = 0; key < 4; ++key)
        EXPECT_EQ(trail.GetColors().m_Color[key], ColorRGBA32(255, 255, 255, 255)) << key;
    EXPECT_EQ(trail.GetColors().m_Color[4], ColorRGBA32(255, 255, 255, 0));
    EXPECT_EQ(trail.GetTime(), 5.0f);
    EXPECT_FLOAT_EQ(trail.GetMinVertexDistance(), 0.1f);
    // Reset does not touch the widths or autodestruct, so these are the values the trail was
    // constructed with.
    EXPECT_EQ(trail.GetStartWidth(), 1.0f);
    EXPECT_EQ(trail.GetEndWidth(), 1.0f);
    EXPECT_FALSE(trail.GetAutodestruct());
    EXPECT_EQ(trail.GetPointCount(), 0u);
    EXPECT_FALSE(trail.GetVisibleFlag());
}

TEST_F(TrailRendererTest, AnObjectThatDoesNotMoveDropsOnePointAndNeverShows)
{
    TrailRenderer& trail = AddTrail(Vector3f(1, 2, 3));
    // The frames run from 1.0 to 1.9, well inside the default lifetime of 5, so the first point
    // stays throughout.
    for (int frame = 0; frame < 10; ++frame)
    {
        FrameAt(1.0 + frame * 0.1);
        EXPECT_EQ(trail.GetPointCount(), 1u) << "frame " << frame;
        EXPECT_FALSE(trail.GetVisibleFlag()) << "frame " << frame;
        EXPECT_TRUE(trail.IsInUpdateList()) << "a trail updates every frame";
    }
    EXPECT_EQ(trail.GetPoint(0), Vector3f(1, 2, 3));
}

TEST_F(TrailRendererTest, APointDropsOnlyAfterAMoveBeyondTheMinimumDistance)
{
    struct DistanceCase
    {
        float move;
        size_t points;
    };
    // Squared, 0.05 gives 0.0025, below the limit of 0.01, and 0.2 gives 0.04, above it.
    for (const DistanceCase& c : {DistanceCase{0.05f, 1}, DistanceCase{0.2f, 2}})
    {
        TrailRenderer& trail = AddTrail();
        trail.SetMinVertexDistance(0.1f);
        FrameAt(1.0);
        MoveTrail(trail, Vector3f(c.move, 0, 0));
        FrameAt(1.1);
        EXPECT_EQ(trail.GetPointCount(), c.points) << "a move of " << c.move;
        // A dropped point becomes the front one, stamped 1.1; otherwise the front is still the
        // point from 1.0.
        EXPECT_FLOAT_EQ(trail.GetPointTime(0), c.points == 2 ? 1.1f : 1.0f);
    }
}

TEST_F(TrailRendererTest, APointGoesAtTheFirstUpdateAfterItsLifetimeNotAtIt)
{
    TrailRenderer& trail = AddTrail();
    FrameAt(10.0);
    ASSERT_EQ(trail.GetPointCount(), 1u);
    FrameAt(15.0);
    EXPECT_EQ(trail.GetPointCount(), 1u) << "10 + 5 is not before 15";
    FrameAt(15.01);
    // 10 + 5 is now before 15.01. The object has not moved, so no new point takes the old one's
    // place.
    EXPECT_EQ(trail.GetPointCount(), 0u);
}

TEST_F(TrailRendererTest, ANegativeOrNaNTimeExpiresEveryPointAtTheNextUpdate)
{
    for (float time : {-3.0f, std::numeric_limits<float>::quiet_NaN()})
    {
        TrailRenderer& trail = AddTrail();
        trail.SetTime(time);
        FrameAt(2.0);
        // The lifetime counts as 0, yet the point survives the update that drops it, because
        // ageing ran before it was added.
        ASSERT_EQ(trail.GetPointCount(), 1u);
        MoveTrail(trail, Vector3f(0, 5, 0));
        FrameAt(2.5);
        // 2.0 + 0 is before 2.5, so the first point goes and the move then drops another into the
        // empty list.
        EXPECT_EQ(trail.GetPointCount(), 1u) << "only the new point is left, time " << time;
        EXPECT_EQ(trail.GetPoint(0), Vector3f(0, 5, 0));
        FrameAt(3.0);
        EXPECT_EQ(trail.GetPointCount(), 0u) << time;
        // NaN compares unequal to itself, so EXPECT_EQ could not check it.
        if (std::isnan(time))
            EXPECT_TRUE(std::isnan(trail.GetTime())) << "the stored time reads back";
        else
            EXPECT_EQ(trail.GetTime(), time);
    }
}

TEST_F(TrailRendererTest, AMovingTrailShowsFromThreePointsAndItsBoundsHoldThem)
{
    TrailRenderer& trail = AddTrail(Vector3f(1, 0, 0));
    FrameAt(1.0);
    MoveTrail(trail, Vector3f(2, 0, 0));
    FrameAt(1.1);
    EXPECT_FALSE(trail.GetVisibleFlag()) << "two points";
    MoveTrail(trail, Vector3f(3, 1, 0));
    FrameAt(1.2);
    EXPECT_TRUE(trail.GetVisibleFlag());
    ASSERT_EQ(trail.GetPointCount(), 3u);
    EXPECT_EQ(trail.GetPoint(0), Vector3f(3, 1, 0)) << "newest first";
    EXPECT_EQ(trail.GetPoint(2), Vector3f(1, 0, 0));
    AABB world;
    trail.GetWorldAABB(world);
    // The stored box starts as the zero box at the origin and grows by every point.
    ExpectVectorNear(world.GetMin(), Vector3f(0, 0, 0));
    // Nothing has been drawn, so the box is not yet widened by the ribbon's width and ends exactly
    // at the furthest point.
    ExpectVectorNear(world.GetMax(), Vector3f(3, 1, 0));
}

TEST_F(TrailRendererTest, LocalBoundsUseTheRotationAndPositionButNotTheScale)
{
    TrailRenderer& trail = AddTrail();
    Transform& transform = *trail.GetGameObject()->GetComponent<Transform>();
    transform.SetPosition(Vector3f(1, 2, 3));
    // A quarter turn about y makes x and z swap places in the local box, so a missing or reversed
    // rotation shows.
    transform.SetRotation(AxisAngleToQuaternion(Vector3f(0, 1, 0), 3.14159265f / 2.0f));
    transform.SetLocalScale(Vector3f(2, 2, 2));
    FrameAt(1.0);
    AABB world;
    trail.GetWorldAABB(world);
    // The box runs from the origin to the single point (1, 2, 3), so its centre and its extent are
    // both half of that.
    ExpectVectorNear(world.m_Center, Vector3f(0.5f, 1, 1.5f));
    AABB local;
    trail.GetLocalAABB(local);
    // The centre minus the position is (-0.5, -1, -1.5); turning it back a quarter about y gives
    // (1.5, -1, -0.5). Applying the scale of 2 would have halved these numbers.
    ExpectVectorNear(local.m_Center, Vector3f(1.5f, -1, -0.5f), 1e-4f);
    ExpectVectorNear(local.m_Extent, Vector3f(1.5f, 1, 0.5f), 1e-4f);
}

TEST_F(TrailRendererTest, AnArmedTrailDestroysItsObjectOnceItShrinksToTwoPoints)
{
    TrailRenderer& trail = AddTrail();
    trail.SetAutodestruct(true);
    DropThreePoints(trail);
    ASSERT_EQ(trail.GetPointCount(), 3u);
    EXPECT_EQ(trail.GetAutodestructState(), TrailRenderer::kAutodestructArmed);
    // The object stops: its points age out one by one.
    FrameAt(1.95);
    // The oldest point, from 1.0, lives for 1 s and so lasts until 2.0.
    EXPECT_TRUE(TrailObjectAlive()) << "still three points";
    FrameAt(2.05);
    // At 2.05 the point from 1.0 is gone, while those from 1.1 and 1.2 remain. The object goes in
    // the same frame, so the trail reference must not be used from here on.
    EXPECT_FALSE(TrailObjectAlive()) << "down to two points after having had three";
}

TEST_F(TrailRendererTest, ATrailThatNeverHeldThreePointsIsNeverDestroyed)
{
    TrailRenderer& trail = AddTrail();
    trail.SetAutodestruct(true);
    FrameAt(1.0);
    MoveTrail(trail, Vector3f(1, 0, 0));
    FrameAt(1.1);
    // With the default lifetime of 5, the points from 1.0 and 1.1 are gone by the update at 7.0.
    // Shrinking from two to none does nothing, since the trail never armed.
    for (double time = 2.0; time < 20.0; time += 1.0)
        FrameAt(time);
    EXPECT_EQ(trail.GetPointCount(), 0u);
    EXPECT_TRUE(TrailObjectAlive());
    EXPECT_EQ(trail.GetAutodestructState(), TrailRenderer::kAutodestructOn);
}

TEST_F(TrailRendererTest, SettingAutodestructAgainDisarmsAnArmedTrail)
{
    TrailRenderer& trail = AddTrail();
    trail.SetAutodestruct(true);
    DropThreePoints(trail);
    ASSERT_EQ(trail.GetAutodestructState(), TrailRenderer::kAutodestructArmed);
    // The setter writes plain "on" whatever the state was, so the trail would need three points at
    // an update to arm again.
    trail.SetAutodestruct(true);
    EXPECT_EQ(trail.GetAutodestructState(), TrailRenderer::kAutodestructOn);
    EXPECT_TRUE(trail.GetAutodestruct());
    FrameAt(2.15);
    // Points from 1.0 and 1.1 expired at 2.0 and 2.1, leaving the one from 1.2. The same shrinking
    // would have destroyed an armed trail's object.
    EXPECT_EQ(trail.GetPointCount(), 1u);
    EXPECT_TRUE(TrailObjectAlive());
}

TEST_F(TrailRendererTest, TheFileFormListsTheTrailsFieldsInOrder)
{
    TrailRenderer& trail = AddTrail();
    TypeTree tree;
    GenerateTypeTree(trail, tree, 0);
    std::vector<std::pair<std::string, uint32_t>> fields;
    // Points into the tree's children, so the tree must stay unchanged while it is in use.
    const TypeTree* colors = nullptr;
    for (const TypeTree& child : tree.m_Children)
    {
        // Keeps a single flag bit, so the comparison ignores any other bits a field carries.
        fields.emplace_back(child.m_Name, child.m_MetaFlag & 0x800);
        if (child.m_Name == "m_Colors")
            colors = &child;
    }
    ASSERT_GE(fields.size(), 6u);
    const std::vector<std::pair<std::string, uint32_t>> expected = {
        {"m_Time", 0x800},   {"m_StartWidth", 0x800},     {"m_EndWidth", 0x800},
        {"m_Colors", 0x800}, {"m_MinVertexDistance", 0u}, {"m_Autodestruct", 0u}};
    // The base class transfers its fields first, so the trail's own are the last six. Counting
    // from the end keeps the test independent of what the base class writes.
    EXPECT_EQ((std::vector<std::pair<std::string, uint32_t>>(fields.end() - 6, fields.end())), expected);
    ASSERT_NE(colors, nullptr);
    EXPECT_EQ(colors->m_Type, "Gradient");
    std::vector<std::string> keys;
    for (const TypeTree& key : colors->m_Children)
    {
        keys.push_back(key.m_Name);
        // The serialized type name lacks the 32 of the C++ type.
        EXPECT_EQ(key.m_Type, "ColorRGBA");
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"m_Color0", "m_Color1", "m_Color2", "m_Color3", "m_Color4"}));
}

TEST_F(TrailRendererTest, AWrittenTrailReadsBackAndReadingAutodestructKeepsAnArmedState)
{
    TrailRenderer& source = AddTrail();
    source.SetTime(2.5f);
    source.SetStartWidth(0.5f);
    source.SetEndWidth(3.0f);
    source.SetMinVertexDistance(0.25f);
    source.SetColor(2, ColorRGBA32(1, 2, 3, 4));
    source.SetAutodestruct(true);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteObjectToMemory(source, bytes, 0));

    TrailRenderer& copy = AddTrail();
    ASSERT_TRUE(ReadObjectFromMemory(copy, bytes, 0));
    EXPECT_EQ(copy.GetTime(), 2.5f);
    EXPECT_EQ(copy.GetStartWidth(), 0.5f);
    EXPECT_EQ(copy.GetEndWidth(), 3.0f);
    EXPECT_EQ(copy.GetMinVertexDistance(), 0.25f);
    EXPECT_EQ(copy.GetColors().m_Color[2], ColorRGBA32(1, 2, 3, 4));
    // The file holds a plain bool, so a trail that was off comes back as on, not armed.
    EXPECT_EQ(copy.GetAutodestructState(), TrailRenderer::kAutodestructOn);

    // Arm the source, then read "on" into it again: it stays armed. Reading "off" turns it off.
    DropThreePoints(source);
    // The source now has a minimum distance of 0.25, which steps of 1 still exceed, so all three
    // points drop and arm it.
    ASSERT_EQ(source.GetAutodestructState(), TrailRenderer::kAutodestructArmed);
    ASSERT_TRUE(ReadObjectFromMemory(source, bytes, 0));
    EXPECT_EQ(source.GetAutodestructState(), TrailRenderer::kAutodestructArmed);
    std::vector<uint8_t> off;
    // A newly added trail has autodestruct off, so its bytes serve as the "off" form.
    ASSERT_TRUE(WriteObjectToMemory(AddTrail(), off, 0));
    ASSERT_TRUE(ReadObjectFromMemory(source, off, 0));
    EXPECT_EQ(source.GetAutodestructState(), TrailRenderer::kAutodestructOff);
}
