/*
 * Drives single animation states by hand, without a component, against a clip that spans 0 to 2
 * seconds. A test links a state to the clip with Init, places it with SetTime, steps it with
 * Update and reads back its times, weight, flags or event cursor. Update takes the absolute global
 * time, so a step is the difference from the previous call, or from the time given to Init. The
 * states are locals of the test bodies, so they are gone before TearDown destroys the clip they
 * were linked to.
 */
#include "Runtime/Animation/AnimationState.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationCurveTestSupport.h"
#include "Runtime/Animation/AnimationTestSupport.h"
#include "Runtime/Input/TimeManager.h"

#include <gtest/gtest.h>

#include <limits>

using ObjectTest::LogRecorder;

namespace
{
    // The numbers passed to Init as the wrap mode. 3 is not among them, which the test of an
    // unknown mode relies on.
    constexpr int32_t kDefault = 0;
    constexpr int32_t kWrapOnce = 1;
    constexpr int32_t kWrapLoop = 2;
    constexpr int32_t kWrapPingPong = 4;
    constexpr int32_t kClampForever = 8;
    using CurveTest::kInf;

    /// A clip whose range is (0, 2).
    class AnimationStateTest : public ::testing::Test
    {
    protected:
        // The clip's range comes from the keys of this one curve, at 0 and 2, so moving a key
        // shifts the expected times in the tests below.
        void SetUp() override
        {
            ObjectTest::StartClassRegistry();
            m_Clip = ObjectTest::Create<AnimationClip>(AnimationClip::kClassID);
            const AnimationCurve ramp = CurveTest::MakeCurve({{0.0f, 0.0f, 1.0f, 1.0f}, {2.0f, 2.0f, 1.0f, 1.0f}});
            m_Clip->SetCurve("", 4, 0, "m_LocalPosition.x", &ramp);
        }
        void TearDown() override { DestroyObjectImmediate(m_Clip); }

        /// An enabled state of the clip whose clock starts at 0.
        void Start(AnimationState& state, int32_t wrapMode)
        {
            state.Init("Walk", m_Clip, 0.0, wrapMode, false);
            // Sets the bit directly: SetEnabled would restart the clock at the time manager's
            // current time, and only the re-enabling test registers a time manager.
            state.SetFlag(AnimationState::kEnabled, true);
        }

        AnimationClip* m_Clip = nullptr;
    };
} // namespace

TEST_F(AnimationStateTest, InitStartsAtZeroWithTheClipsRange)
{
    AnimationState state;
    state.Init("Walk", m_Clip, 4.0, kWrapLoop, true);
    EXPECT_EQ(state.GetName(), "Walk");
    EXPECT_EQ(state.GetRange(), std::make_pair(0.0f, 2.0f));
    EXPECT_EQ(state.GetTime(), 0.0);
    EXPECT_EQ(state.GetWeight(), 0.0f);
    EXPECT_EQ(state.GetSpeed(), 1.0f);
    EXPECT_EQ(state.GetEventIndex(), -1);
    EXPECT_EQ(state.GetEventCursor(), AnimationState::kCursorSearchAgain);
    EXPECT_TRUE(state.IsClone());
    EXPECT_FALSE(state.GetEnabled());
    // Both change bits, kRebindCurves (1) and kRebuildActiveStates (2): a new state has no curves
    // bound and no place in the sorted order yet.
    EXPECT_EQ(state.GetChangeFlags(), 3);
    EXPECT_EQ(m_Clip->GetStates(), (std::vector<AnimationState*>{&state}));
}

TEST_F(AnimationStateTest, LoopWrapsFromTheUnwrappedTime)
{
    AnimationState state;
    Start(state, kWrapLoop);
    // The clock stood at 0, so the first update steps by 0.3: 1.9 + 0.3 = 2.2, which loops to 0.2.
    // The second steps by 0.1 only, giving 2.3 and 0.3.
    state.SetTime(1.9);
    state.Update(0.3);
    EXPECT_NEAR(state.GetTime(), 2.2, 1e-6) << "the unwrapped time goes on";
    EXPECT_NEAR(state.GetWrappedTime(), 0.2f, 1e-5f);
    state.Update(0.4);
    EXPECT_NEAR(state.GetWrappedTime(), 0.3f, 1e-5f) << "inside the range the step is simply added";
}

TEST_F(AnimationStateTest, EachWrapModeMapsTheTimeItsOwnWay)
{
    struct Case
    {
        int32_t mode;
        double time;
        float wrapped;
    };
    // Worked on the range 0 to 2: ping-pong at 2.5 is half a second into the way back, 4 - 2.5 =
    // 1.5; loop at -0.5 gains one length, -0.5 + 2 = 1.5; the default mode leaves 2.5 as it is.
    const Case cases[] = {
        {kWrapOnce, 2.5, 2.0f}, {kClampForever, 2.5, 2.0f}, {kDefault, 2.5, 2.5f},   {kWrapPingPong, 2.5, 1.5f},
        {kWrapLoop, 2.5, 0.5f}, {kWrapOnce, -1.0, 0.0f},    {kWrapLoop, -0.5, 1.5f},
    };
    for (const Case& c : cases)
    {
        AnimationState state;
        Start(state, c.mode);
        // Starts a quarter second early so that the update itself arrives at the case's time and
        // does the mapping, not SetTime.
        state.SetTime(c.time - 0.25);
        state.Update(0.25);
        // Default and once states stop once they pass the end, keeping the mapped time as their last pose.
        const float wrapped = state.GetEnabled() ? state.GetWrappedTime() : state.GetSavedWrappedTime();
        EXPECT_NEAR(wrapped, c.wrapped, 1e-5f) << "mode " << c.mode << " at " << c.time;
    }

    // SetTime maps the time too, without an update: 3.5 lies on the way back, so 4 - 3.5 = 0.5.
    AnimationState pingPong;
    Start(pingPong, kWrapPingPong);
    pingPong.SetTime(3.5);
    EXPECT_NEAR(pingPong.GetWrappedTime(), 0.5f, 1e-6f);
}

TEST_F(AnimationStateTest, AnUnknownWrapModeLogsAtEveryStepAndKeepsTheWrappedTime)
{
    AnimationState state;
    Start(state, 3);
    state.SetTime(0.5);
    // Recording starts after SetTime, so the count covers the updates alone. Their steps are 0.1,
    // 0.1 and 0, which takes the unwrapped time to 0.7 while the wrapped one stays at 0.5.
    LogRecorder log;
    state.Update(0.1);
    state.Update(0.2);
    state.Update(0.2);
    EXPECT_EQ(log.Count("Unknown wrapMode"), 2) << "the update without a step logs nothing";
    EXPECT_EQ(state.GetWrappedTime(), 0.5f);
    EXPECT_NEAR(state.GetTime(), 0.7, 1e-6);
}

TEST_F(AnimationStateTest, OnceWithoutFadeOutStopsInTheUpdateThatPassesTheEnd)
{
    AnimationState state;
    Start(state, kWrapOnce);
    state.SetWeightImmediate(1.0f, true);
    EXPECT_FALSE(state.Update(1.5));
    EXPECT_EQ(state.GetWeight(), 1.0f);
    // 2.1 passes the stop time of 2. The fade-out length is 0 by default, so the fade ends and
    // stops the state within this same update, which is what the true result reports.
    EXPECT_TRUE(state.Update(2.1));
    EXPECT_FALSE(state.GetEnabled());
    EXPECT_EQ(state.GetWeight(), 0.0f);
    EXPECT_EQ(state.GetTime(), 0.0) << "a stopped state is rewound";
    EXPECT_EQ(state.GetSavedWrappedTime(), 2.0f) << "the last pose is kept for the final sample";
}

TEST_F(AnimationStateTest, FadesTakeTheFasterSpeedToTheSameTarget)
{
    AnimationState state;
    Start(state, kWrapLoop);
    state.Fade(1.0f, 0.0005f, false);
    EXPECT_EQ(state.GetFadeSpeed(), 1000.0f) << "a thousandth of a second per unit";
    state.Fade(1.0f, 2.0f, false);
    EXPECT_EQ(state.GetFadeSpeed(), 1000.0f) << "the slower fade to the same target keeps the faster";
    // The weight is still 0, so the distance of 0.5 over 2 seconds gives 0.25 per second.
    state.Fade(0.5f, 2.0f, false);
    EXPECT_EQ(state.GetFadeSpeed(), 0.25f) << "another target takes its own speed";
    state.SetWeightImmediate(0.5f, false);
    state.Fade(0.5f, 1.0f, false);
    // Distance divided by length would give a speed of 0 here, and a fade at that speed would not
    // finish; the thousandth-of-a-second speed is used instead.
    EXPECT_EQ(state.GetFadeSpeed(), 1000.0f) << "a fade of no distance still ends";

    AnimationState fading;
    Start(fading, kWrapLoop);
    fading.Fade(1.0f, 2.0f, false);
    // The fade runs at 0.5 per second. One second brings the weight to 0.5; the next step of two
    // seconds would bring it to 1.5 and is cut off at the target.
    fading.Update(1.0);
    EXPECT_FLOAT_EQ(fading.GetWeight(), 0.5f);
    fading.Update(3.0);
    EXPECT_EQ(fading.GetWeight(), 1.0f) << "the weight stops at the target";
    EXPECT_FALSE(fading.IsFading());
}

TEST_F(AnimationStateTest, SpeedZeroHoldsTheTimeButNotTheFade)
{
    AnimationState state;
    Start(state, kWrapLoop);
    state.SetTime(0.75);
    state.SetSpeed(0.0f);
    state.Fade(1.0f, 1.0f, false);
    // The time moves by 0.5 * 0 = 0, but the fade uses the unscaled step: 0.5 seconds at 1 per
    // second.
    state.Update(0.5);
    EXPECT_EQ(state.GetTime(), 0.75);
    EXPECT_EQ(state.GetWrappedTime(), 0.75f);
    EXPECT_FLOAT_EQ(state.GetWeight(), 0.5f);
}

TEST_F(AnimationStateTest, ReEnablingStartsTheClockAtTheCurrentTime)
{
    TimeManager* time = ObjectTest::Create<TimeManager>(TimeManager::kClassID);
    SetGameManager(ManagerSlot::kTimeManager, time);
    time->SetTime(1.0);
    AnimationState state;
    Start(state, kWrapLoop);
    state.Update(1.0);
    const double before = state.GetTime();
    state.SetEnabled(false);
    time->SetTime(10.0);
    // Restarts the state's clock at 10, so the update at 10.25 adds 0.25. Without the restart the
    // step would run from the last update at 1 and add 9.25.
    state.SetEnabled(true);
    state.Update(10.25);
    EXPECT_NEAR(state.GetTime(), before + 0.25, 1e-9) << "the paused nine seconds are not played";
    // The slot is cleared before the manager is destroyed, so that it does not go on pointing at a
    // dead object for later tests.
    SetGameManager(ManagerSlot::kTimeManager, nullptr);
    DestroyObjectImmediate(time);
}

TEST_F(AnimationStateTest, StopTimeFollowsModeAndDirection)
{
    struct Case
    {
        int32_t mode;
        float speed;
        float stop;
    };
    // Default and once states stop at the end of the range they play towards; the looping,
    // ping-pong and clamp-forever cases get an infinity with the sign of their direction. A speed
    // of 0 counts as forward.
    const Case cases[] = {
        {kDefault, 1.0f, 2.0f},    {kWrapOnce, 0.0f, 2.0f},     {kWrapOnce, -1.0f, 0.0f},      {kWrapLoop, 1.0f, kInf},
        {kWrapLoop, -2.0f, -kInf}, {kWrapPingPong, 0.0f, kInf}, {kClampForever, -1.0f, -kInf},
    };
    for (const Case& c : cases)
    {
        AnimationState state;
        Start(state, c.mode);
        state.SetSpeed(c.speed);
        EXPECT_EQ(state.GetStopTime(), c.stop) << "mode " << c.mode << " speed " << c.speed;
    }
}

TEST_F(AnimationStateTest, ASpeedChangeAtAHeldEventStepsTheEventIndex)
{
    AnimationState state;
    Start(state, kWrapPingPong);
    state.SetEventIndex(3);
    state.SetEventCursor(AnimationState::kCursorHeldAtEvent);
    state.SetTime(2.5);
    // Set again because SetTime puts the cursor back to searching. At 2.5 the state is on the
    // second, reversed leg of the ping-pong, where a positive speed walks the events downwards,
    // from 3 to 2.
    state.SetEventCursor(AnimationState::kCursorHeldAtEvent);
    state.SetSpeed(1.0f);
    EXPECT_EQ(state.GetEventIndex(), 2) << "on the way back of a ping-pong forward is down";
    EXPECT_EQ(state.GetEventCursor(), AnimationState::kCursorValid);

    state.SetSpeed(-1.0f);
    EXPECT_EQ(state.GetEventCursor(), AnimationState::kCursorSearchAgain) << "a change of direction searches again";
}

TEST_F(AnimationStateTest, MixingTransformsFilterByExactOrRecursiveEntries)
{
    AnimationTest::Hierarchy hierarchy;
    Transform& root = hierarchy.Node("Root");
    Transform& arm = hierarchy.Node("Arm", &root);
    Transform& hand = hierarchy.Node("Hand", &arm);
    Transform& leg = hierarchy.Node("Leg", &root);
    Transform& foot = hierarchy.Node("Foot", &leg);

    AnimationState state;
    Start(state, kWrapLoop);
    EXPECT_TRUE(state.ShouldMixTransform(foot)) << "no entries: every transform";
    // Init had raised both change bits; clearing them shows that adding a transform asks for new
    // bindings but not for a new sort.
    state.ClearChangeFlags();
    state.AddMixingTransform(arm, true);
    state.AddMixingTransform(leg, false);
    state.AddMixingTransform(arm, false);
    EXPECT_EQ(state.GetChangeFlags(), AnimationState::kRebindCurves);
    EXPECT_TRUE(state.ShouldMixTransform(arm));
    EXPECT_TRUE(state.ShouldMixTransform(hand)) << "the first add decided: recursive";
    EXPECT_TRUE(state.ShouldMixTransform(leg));
    EXPECT_FALSE(state.ShouldMixTransform(foot)) << "leg was added alone";
    // An entry reaches downwards at most: the parent of two added transforms is not driven itself.
    EXPECT_FALSE(state.ShouldMixTransform(root));

    LogRecorder log;
    // Foot's parent was added, not foot itself, and removal looks for the exact transform.
    state.RemoveMixingTransform(foot);
    EXPECT_EQ(log.Count("RemoveMixingTransform couldn't find transform 'Foot' in a list of mixing transforms. You can "
                        "only remove transforms that have been added through AddMixingTransform"),
              1);
    state.RemoveMixingTransform(arm);
    // Leg is still listed, so the filter stays in force. With the last entry gone the state would
    // drive every transform again.
    EXPECT_FALSE(state.ShouldMixTransform(hand));
    // The total is still one, so removing arm, which was listed, logged nothing.
    EXPECT_EQ(log.Count(), 1u);
}
