/*
 * Checks a clip through its public edits, its serialized form and the states and objects that play
 * it. The fixture creates one clip named Walk for each test and destroys it afterwards; RoundTrip
 * writes that clip to memory and reads it into a second one. Most expectations follow from one
 * shared ramp whose value equals its time, and log messages are compared in full, so rewording one
 * in the clip code means changing it here too.
 */
#include "Runtime/Animation/AnimationClip.h"

#include "Runtime/Animation/AnimationCurveTestSupport.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Animation/SampleAnimation.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/TransferUtility.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using CurveTest::MakeCurve;
using ObjectTest::LogRecorder;

namespace
{
    // Must equal the ID that SetCurve compares with, or the transform curves in these tests would
    // land among the float curves.
    constexpr int32_t kTransformClassID = 4;
    // The text contains the name given in SetUp, so the two have to change together.
    const char* const kNegativeTimes =
        "Animation Clip Walk contains negative time keys. This may cause your animation to look wrong, as negative "
        "time keys are not supported in compressed animation clips!";

    class AnimationClipTest : public ::testing::Test
    {
    protected:
        // The class registry has to be running before an object can be created by its class ID.
        void SetUp() override
        {
            ObjectTest::StartClassRegistry();
            m_Clip = ObjectTest::Create<AnimationClip>(AnimationClip::kClassID);
            m_Clip->SetName("Walk");
        }
        void TearDown() override
        {
            // A test that destroys the clip itself sets the pointer to null, which keeps it from
            // being destroyed twice here.
            if (m_Clip != nullptr)
                DestroyObjectImmediate(m_Clip);
        }

        /// A clip read back from what this one writes.
        AnimationClip* RoundTrip()
        {
            std::vector<uint8_t> bytes;
            // The caller owns the returned clip and must destroy it. The checks are EXPECT because
            // a fatal ASSERT works only in functions returning void.
            EXPECT_TRUE(WriteObjectToMemory(*m_Clip, bytes, 0));
            auto* read = ObjectTest::Create<AnimationClip>(AnimationClip::kClassID);
            EXPECT_TRUE(ReadObjectFromMemory(*read, bytes, 0));
            return read;
        }

        AnimationClip* m_Clip = nullptr;
    };

    AnimationEvent EventAt(float time, const char* function)
    {
        AnimationEvent event;
        event.time = time;
        event.functionName = function;
        return event;
    }

    // A straight line from 0 to 2 seconds with slope 1, so the expected value at 1.5 seconds is
    // simply 1.5.
    const AnimationCurve kClipRamp = MakeCurve({{0.0f, 0.0f, 1.0f, 1.0f}, {2.0f, 2.0f, 1.0f, 1.0f}});
} // namespace

TEST_F(AnimationClipTest, RangeCoversCurvesAndEventsAndIsOneSecondWhenEmpty)
{
    // The cached range starts as (0, 0), which is not the marker for recomputing, so GetRange
    // returns it as it is. ClearCurves then goes through ClipChanged, and the empty clip gives (0,
    // 1).
    EXPECT_EQ(m_Clip->GetRange(), std::make_pair(0.0f, 0.0f)) << "a new clip has not worked out its range yet";
    m_Clip->ClearCurves();
    EXPECT_EQ(m_Clip->GetRange(), std::make_pair(0.0f, 1.0f));
    EXPECT_EQ(m_Clip->GetLength(), 1.0f);

    m_Clip->AddEvent(EventAt(2.5f, "Step"));
    EXPECT_EQ(m_Clip->GetRange(), std::make_pair(2.5f, 2.5f)) << "an event alone makes a range without length";

    m_Clip->SetCurve("", kTransformClassID, 0, "m_LocalPosition.x", &kClipRamp);
    const AnimationCurve single = MakeCurve({{-1.0f, 0.0f, 0.0f, 0.0f}});
    m_Clip->SetCurve("Arm", 20, 0, "field of view", &single);
    // The start comes from the single key at -1 and the end from the event at 2.5, which lies past
    // the ramp's end at 2.
    EXPECT_EQ(m_Clip->GetRange(), std::make_pair(-1.0f, 2.5f)) << "a one-key curve gives its time to both ends";
}

TEST_F(AnimationClipTest, AZeroLengthRangeWrapsToItsStartInsteadOfNaN)
{
    m_Clip->AddEvent(EventAt(2.5f, "Step"));
    // With start and end both 2.5 there is no length to divide by, so each mode has to return 2.5
    // for a time after the range, and mode 2 also for one before it.
    for (int32_t mode : {1, 2, 4, 8})
        EXPECT_EQ(WrapTime(7.0f, 2.5f, 2.5f, mode), 2.5f) << "mode " << mode;
    EXPECT_EQ(WrapTime(1.0f, 2.5f, 2.5f, 2), 2.5f);

    // The same rule seen through a playing state, whose range comes from the clip's lone event.
    // Both advancing the state and setting its time past the end are covered.
    for (int32_t mode : {2, 4})
    {
        AnimationState state;
        state.Init("Step", m_Clip, 0.0, mode, false);
        state.SetEnabled(true);
        state.Update(0.25);
        EXPECT_EQ(state.GetWrappedTime(), 2.5f) << "mode " << mode;
        state.SetTime(3.5);
        EXPECT_FALSE(std::isnan(state.GetWrappedTime()));
    }
}

TEST_F(AnimationClipTest, SetCurveReportsWhatItCannotDo)
{
    LogRecorder log;
    // A class ID of -1 is turned away before any array is touched, so no float curve appears.
    m_Clip->SetCurve("", -1, 0, "m_Foo", &kClipRamp);
    EXPECT_EQ(log.Count("Can't assign curve because the type does not inherit from Component."), 1);
    EXPECT_TRUE(m_Clip->GetFloatCurves().empty());

    // The letter q is not among "xyzw". The error comes after the record for Arm was made, so one
    // rotation curve without keys is left behind.
    m_Clip->SetCurve("Arm", kTransformClassID, 0, "localRotation.q", &kClipRamp);
    EXPECT_EQ(log.Count("Can't assign curve because localRotation.q is not a valid Transform property."), 1);
    ASSERT_EQ(m_Clip->GetRotationCurves().size(), 1u) << "the new curve of the path stays";
    EXPECT_EQ(m_Clip->GetRotationCurves()[0].path, "Arm");
    EXPECT_EQ(m_Clip->GetRotationCurves()[0].curve.GetKeyCount(), 0u);

    m_Clip->SetCurve("Arm", kTransformClassID, 0, "m_LocalPosition.x", &kClipRamp);
    // Adding takes a component name, but removing with the same name is refused and the curve
    // stays; only the bare channel name removes it.
    m_Clip->SetCurve("Arm", kTransformClassID, 0, "m_LocalPosition.x", nullptr);
    EXPECT_EQ(log.Count("Can't remove individual position animation curve m_LocalPosition.x you must remove the "
                        "entire animation curve with m_LocalPosition."),
              1);
    EXPECT_EQ(m_Clip->GetPositionCurves().size(), 1u);
    m_Clip->SetCurve("Arm", kTransformClassID, 0, "m_LocalPosition", nullptr);
    EXPECT_TRUE(m_Clip->GetPositionCurves().empty());

    // Arm has no scale curve at this point. The message still appears because the name is checked
    // before the curves are searched.
    m_Clip->SetCurve("Arm", kTransformClassID, 0, "m_LocalScale.z", nullptr);
    EXPECT_EQ(log.Count("Can't remove individual scale animation curve m_LocalScale.z you must remove the entire "
                        "animation curve with m_LocalScale."),
              1);

    // The message repeats the attribute as it was passed but recommends the stored spelling,
    // m_LocalRotation.
    m_Clip->SetCurve("Arm", kTransformClassID, 0, "localRotation.w", nullptr);
    EXPECT_EQ(log.Count("Can't remove individual animation rotation curve localRotation.w you must remove the entire "
                        "animation curve with m_LocalRotation."),
              1);
    EXPECT_EQ(m_Clip->GetRotationCurves().size(), 1u) << "the rotation curve stays";
}

TEST_F(AnimationClipTest, SetCurveMergesTransformComponentsAndKeysFloatCurvesByAllFourNames)
{
    // Both spellings reach the same channel and path, so they fill one record. Its second key is
    // (0, 2, 2): x was never set and stays 0.
    m_Clip->SetCurve("Arm", kTransformClassID, 0, "localPosition.y", &kClipRamp);
    m_Clip->SetCurve("Arm", kTransformClassID, 0, "m_LocalPosition.z", &kClipRamp);
    ASSERT_EQ(m_Clip->GetPositionCurves().size(), 1u);
    const Vector3f end = m_Clip->GetPositionCurves()[0].curve.GetKey(1).value;
    EXPECT_EQ(end, Vector3f(0.0f, 2.0f, 2.0f));

    m_Clip->SetCurve("Arm", 20, 0, "field of view", &kClipRamp);
    const AnimationCurve five = MakeCurve({{0.0f, 5.0f, 0.0f, 0.0f}});
    m_Clip->SetCurve("Arm", 20, 0, "field of view", &five);
    // Only the script ID differs from the earlier calls, which is enough for a second record.
    // Removing with 1234 must then leave the record with script ID 0.
    m_Clip->SetCurve("Arm", 20, 1234, "field of view", &kClipRamp);
    ASSERT_EQ(m_Clip->GetFloatCurves().size(), 2u) << "the same four names replace; another script adds";
    EXPECT_EQ(m_Clip->GetFloatCurves()[0].curve.GetKey(0).value, 5.0f);
    m_Clip->SetCurve("Arm", 20, 1234, "field of view", nullptr);
    EXPECT_EQ(m_Clip->GetFloatCurves().size(), 1u);
}

TEST_F(AnimationClipTest, AnEventGoesBeforeEventsOfTheSameTime)
{
    m_Clip->AddEvent(EventAt(1.0f, "First"));
    m_Clip->AddEvent(EventAt(2.0f, "Last"));
    // The search stops at First, whose time is not below 1, so Second is inserted ahead of it.
    m_Clip->AddEvent(EventAt(1.0f, "Second"));
    std::vector<std::string> names;
    for (const AnimationEvent& event : m_Clip->GetEvents())
        names.push_back(event.functionName);
    EXPECT_EQ(names, (std::vector<std::string>{"Second", "First", "Last"}));
}

TEST_F(AnimationClipTest, ClippingAddsTheLoopFrameOneFrameAfterTheCut)
{
    m_Clip->SetSampleRate(10.0f);
    m_Clip->SetCurve("", kTransformClassID, 0, "m_LocalPosition.x", &kClipRamp);
    m_Clip->SetCurve("", kTransformClassID, 0, "m_LocalRotation.w", &kClipRamp);
    m_Clip->SetCurve("", 20, 0, "field of view", &kClipRamp);
    const AnimationCurve single = MakeCurve({{0.0f, 1.0f, 0.0f, 0.0f}});
    m_Clip->SetCurve("Gone", 20, 0, "m_Depth", &single);
    // The frames are given in reverse on purpose and are swapped to 5 and 15. At 10 frames a
    // second this cuts 0.5 to 1.5 seconds and moves the piece to 0 to 1.
    m_Clip->ClipAnimation(15, 5, true);

    EXPECT_EQ(m_Clip->GetFloatCurves().size(), 1u) << "the one-key curve has no frames and goes";
    const AnimationCurve& fov = m_Clip->GetFloatCurves()[0].curve;
    // Two keys bound the cut and the third is the loop key, a copy of the first one's value.
    ASSERT_EQ(fov.GetKeyCount(), 3u);
    EXPECT_FLOAT_EQ(fov.GetKey(2).time, 1.1f) << "frame 15 - 5 + 1 at 10 frames a second";
    EXPECT_FLOAT_EQ(fov.GetKey(2).value, fov.GetKey(0).value);
    EXPECT_EQ(fov.GetPostInfinityInternal(), CurveWrapMode::Clamp);
    EXPECT_FLOAT_EQ(m_Clip->GetPositionCurves()[0].curve.GetKey(2).time, 1.1f);
    EXPECT_FLOAT_EQ(m_Clip->GetRotationCurves()[0].curve.GetKey(2).time, 1.1f);
    // The earlier edits reset the cached range, and so must the cut, because the range now ends at
    // the loop key.
    EXPECT_EQ(m_Clip->GetRange(), std::make_pair(0.0f, 1.1f));
}

TEST_F(AnimationClipTest, SamplingWrapsTheTimeBeforeWriting)
{
    Fenra::GameObject* gameObject = ObjectTest::Create<Fenra::GameObject>(Fenra::GameObject::kClassID);
    gameObject->Reset();
    auto* transform = static_cast<Transform*>(::AddComponent(*gameObject, Transform::kClassID));
    ASSERT_NE(transform, nullptr);
    m_Clip->SetCurve("", kTransformClassID, 0, "m_LocalPosition.x", &kClipRamp);
    // The object has no child called Missing, so this curve has no target; sampling must pass over
    // it and still write the root's position.
    m_Clip->SetCurve("Missing", kTransformClassID, 0, "m_LocalPosition.y", &kClipRamp);

    SampleAnimation(*gameObject, *m_Clip, 2.0f, 2);
    EXPECT_EQ(transform->GetLocalPosition().x, 0.0f) << "loop: the range end is the start again";
    SampleAnimation(*gameObject, *m_Clip, 2.0f, 1);
    EXPECT_EQ(transform->GetLocalPosition().x, 2.0f) << "once holds the end";
    // The range is 2 long, so time 3 is one second into the way back and reads the ramp at 1.
    SampleAnimation(*gameObject, *m_Clip, 3.0f, 4);
    EXPECT_NEAR(transform->GetLocalPosition().x, 1.0f, 1e-5f) << "ping-pong comes back";

    // A rotation curve of x only samples as a rotation of length 1 (normalised), never as garbage.
    m_Clip->SetCurve("", kTransformClassID, 0, "m_LocalRotation.x", &kClipRamp);
    SampleAnimation(*gameObject, *m_Clip, 1.0f, 1);
    EXPECT_NEAR(transform->GetLocalRotation().x, 1.0f, 1e-5f);
    // The ramp is 0 here and the other components were never set, so the quaternion has length
    // zero. Normalising it by plain division would give NaN.
    SampleAnimation(*gameObject, *m_Clip, 0.0f, 1);
    EXPECT_EQ(transform->GetLocalRotation(), Quaternionf::identity) << "a zero rotation gives the identity";
    // The fixture cleans up only the clip, so the test destroys the object it made.
    DestroyGameObjectHierarchy(*gameObject);
}

TEST_F(AnimationClipTest, CompressedRotationsArePackedOnWriteAndUnpackedOnRead)
{
    m_Clip->SetCurve("Arm", kTransformClassID, 0, "m_LocalRotation.w", &kClipRamp);
    const AnimationCurve early = MakeCurve({{-0.5f, 1.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 0.0f, 0.0f}});
    const AnimationCurve earlier = MakeCurve({{-0.25f, 1.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 0.0f, 0.0f}});
    // Leg and Hip both start before 0, so the single log below shows that the warning is given per
    // write and not per curve.
    m_Clip->SetCurve("Leg", kTransformClassID, 0, "m_LocalRotation.w", &early);
    m_Clip->SetCurve("Hip", kTransformClassID, 0, "m_LocalRotation.w", &earlier);
    m_Clip->SetCompressed(true);

    LogRecorder log;
    AnimationClip* read = RoundTrip();
    EXPECT_EQ(log.Count(kNegativeTimes), 1) << "once per write, however many curves start before 0";
    ASSERT_EQ(read->GetRotationCurves().size(), 3u);
    EXPECT_TRUE(read->GetCompressed());
    EXPECT_EQ(read->GetRotationCurves()[0].path, "Arm");
    EXPECT_FLOAT_EQ(read->GetRotationCurves()[0].curve.GetKey(1).time, 2.0f);
    // Index 1 is Leg, whose first key was written at -0.5.
    EXPECT_FLOAT_EQ(read->GetRotationCurves()[1].curve.GetKey(0).time, 0.0f) << "shifted to start at 0";

    // The flag only chooses the array that a write fills. In memory the curves are already plain,
    // so the copy can be written in the other form without conversion.
    read->SetCompressed(false);
    std::vector<uint8_t> plain;
    std::vector<uint8_t> packed;
    ASSERT_TRUE(WriteObjectToMemory(*read, plain, 0));
    ASSERT_TRUE(WriteObjectToMemory(*m_Clip, packed, 0));
    EXPECT_NE(plain.size(), packed.size()) << "the plain form writes the keys as they are";
    DestroyObjectImmediate(read);
}

TEST_F(AnimationClipTest, KeysOutOfOrderOrWithoutATimeAreRepairedOnRead)
{
    m_Clip->SetCurve("", 20, 0, "field of view", &kClipRamp);
    m_Clip->SetCurve("", kTransformClassID, 0, "m_LocalPosition.x", &kClipRamp);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Keyframe bad[] = {{2.0f, 2.0f, 0, 0}, {nan, 9.0f, 0, 0}, {0.0f, 0.0f, 0, 0}, {1.0f, 1.0f, 0, 0}};
    // SetCurve is bypassed here to plant the damage: the float curve gets times 2, NaN, 0, 1, and
    // the position curve's first key moves to 5, behind its second at 2.
    m_Clip->GetFloatCurves()[0].curve.Assign(bad, bad + 4);
    m_Clip->GetPositionCurves()[0].curve.GetKeys()[0].time = 5.0f;

    LogRecorder log;
    AnimationClip* read = RoundTrip();
    EXPECT_EQ(log.Count("Animation Clip 'Walk' has keys out of time order or with NaN times; they were sorted and "
                        "the keys without a time dropped."),
              1)
        << "one error for the clip, however many curves";
    const AnimationCurve& curve = read->GetFloatCurves()[0].curve;
    ASSERT_EQ(curve.GetKeyCount(), 3u);
    EXPECT_EQ(curve.GetKey(0).time, 0.0f);
    EXPECT_EQ(curve.GetKey(2).time, 2.0f);
    // Evaluating between the keys at 1 and 2 shows that searching the sorted keys finds the right
    // pair.
    EXPECT_NEAR(read->GetFloatCurves()[0].curve.EvaluateClamp(1.5f), 1.5f, 0.2f);
    EXPECT_EQ(read->GetPositionCurves()[0].curve.GetKey(1).time, 5.0f);
    // The float curve now covers 0 to 2 and the position curve 2 to 5, which together give (0, 5).
    EXPECT_EQ(read->GetRange(), std::make_pair(0.0f, 5.0f));
    DestroyObjectImmediate(read);

    // The repair happened in the copy, so writing the original again stores the same bad keys.
    // Exactly one message in total shows that nothing else is logged.
    LogRecorder quiet;
    DestroyObjectImmediate(RoundTrip());
    EXPECT_EQ(quiet.Count(), 1u) << "only the damaged original logs again";
}

TEST_F(AnimationClipTest, StatesFollowTheClipAndLoseItWhenItIsDestroyed)
{
    m_Clip->SetCurve("", kTransformClassID, 0, "m_LocalPosition.x", &kClipRamp);
    AnimationState state;
    state.Init("Walk", m_Clip, 0.0, 0, false);
    // Clearing the flags set by Init means that the flags checked later come from AddEvent alone.
    state.ClearChangeFlags();
    EXPECT_EQ(state.GetRange(), std::make_pair(0.0f, 2.0f));

    // The event at 3 lies past the ramp's end at 2, so the state's range changes only if the clip
    // passes the edit on.
    m_Clip->AddEvent(EventAt(3.0f, "Land"));
    EXPECT_EQ(state.GetRange(), std::make_pair(0.0f, 3.0f));
    EXPECT_NE(state.GetFlags() & AnimationState::kHasEvents, 0);
    EXPECT_EQ(state.GetChangeFlags(), AnimationState::kRebindCurves);

    DestroyObjectImmediate(m_Clip);
    // The clip is gone, and TearDown would otherwise destroy it again.
    m_Clip = nullptr;
    EXPECT_EQ(state.GetClip(), nullptr);
    EXPECT_EQ(state.GetFlags() & AnimationState::kHasEvents, 0);
}
