/*
 * Plays clips with events through the component's update and checks which events fire, in which
 * order, and what happens when a handler interferes. The fixture adds a script component and
 * installs RecordDelivery as the sender. Each At call moves the clock and updates the component;
 * an event passed on the way reaches RecordDelivery, which notes its name and then runs the test's
 * handler. The expected name lists therefore show order as well as repeats.
 */
#include "Runtime/Animation/AnimationEventDispatch.h"

#include "Runtime/Animation/AnimationComponentTestSupport.h"
#include "Runtime/Animation/AnimationEvent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

using AnimationTest::ComponentFixture;

namespace
{
    constexpr int32_t kLoop = 2;
    constexpr int32_t kPingPong = 4;
    // Has to equal the class ID FireAnimationEvent looks for, or the fixture's component would be
    // passed over and nothing recorded.
    constexpr int32_t kScriptClassID = 114;

    /// Stands in for the script host: records each delivery and runs the test's handler for it.
    struct Deliveries
    {
        std::vector<std::string> names;
        std::function<void(AnimationEvent&)> handler;
    };
    // The sender is a plain function pointer without a context argument, so RecordDelivery finds
    // the running test's record through this pointer. It is set only between SetUp and TearDown.
    Deliveries* s_Deliveries = nullptr;

    void RecordDelivery(AnimationEvent& event, Fenra::Component&)
    {
        // The name is noted before the handler runs, so the list stays in firing order even when
        // the handler destroys the component.
        s_Deliveries->names.push_back(event.functionName);
        if (s_Deliveries->handler)
            s_Deliveries->handler(event);
    }

    class AnimationEventTest : public ComponentFixture
    {
    protected:
        void SetUp() override
        {
            ComponentFixture::SetUp();
            // A script component without a script: the stand-in sender does the rest.
            auto* script = static_cast<Fenra::Component*>(Object::CreateByClassID(kScriptClassID));
            ASSERT_NE(script, nullptr);
            script->Reset();
            m_Root->GetGameObject()->AddComponentInternal(script);
            // Starts from an empty record and no handler, which matters because one test calls
            // SetUp again for each of its rounds.
            m_Deliveries = Deliveries();
            s_Deliveries = &m_Deliveries;
            // Installed after s_Deliveries is set, since RecordDelivery uses that pointer
            // unchecked.
            GetAnimationEventServices().sendToScript = &RecordDelivery;
        }
        void TearDown() override
        {
            // The sender goes first: from here on FireAnimationEvent returns early, and nothing
            // can reach RecordDelivery once s_Deliveries is null.
            GetAnimationEventServices().sendToScript = nullptr;
            s_Deliveries = nullptr;
            ComponentFixture::TearDown();
        }

        /// A clip of length 1 with events at the times, named as given, played from time 0.
        AnimationState& PlayWithEvents(std::initializer_list<std::pair<float, const char*>> events,
                                       int32_t wrapMode = 0)
        {
            m_Clip = AnimationTest::LineClip("walk", 0.0f, 1.0f);
            for (const auto& [time, name] : events)
            {
                AnimationEvent event;
                event.time = time;
                event.functionName = name;
                m_Clip->AddEvent(event);
            }
            m_Clip->SetWrapMode(wrapMode);
            Add(m_Clip);
            // Puts the clock at 0 before playback starts, so the first At(t) of a test moves a
            // state of speed 1 by t.
            At(0.0);
            m_Animation->Play("walk", Animation::kStopSameLayer);
            return *m_Animation->GetState("walk");
        }
        // The time manager and the update get the same time. A state moves by the difference to
        // the previous call, so the tests pass rising times.
        void At(double time)
        {
            m_Time->SetTime(time);
            m_Animation->UpdateAnimation(time);
        }

        Deliveries m_Deliveries;
        AnimationClip* m_Clip = nullptr;
    };

    using Names = std::vector<std::string>;
} // namespace

TEST_F(AnimationEventTest, AnEventAtZeroFiresOnTheFirstForwardUpdate)
{
    PlayWithEvents({{0.0f, "Begin"}});
    At(0.1);
    EXPECT_EQ(m_Deliveries.names, Names{"Begin"});
    // The first step includes its start at 0; this one runs from 0.1 to 0.2 and must not fire the
    // event again.
    At(0.2);
    EXPECT_EQ(m_Deliveries.names, Names{"Begin"});
}

TEST_F(AnimationEventTest, ALoopFiresTheEndEventThenTheStartEvent)
{
    PlayWithEvents({{0.0f, "Start"}, {1.0f, "End"}}, kLoop);
    At(0.5);
    // The step runs from 0.5 over the end at 1 to 0.25 in the next round, so it passes End first
    // and then Start. The earlier Start came from the first update.
    At(1.25);
    EXPECT_EQ(m_Deliveries.names, (Names{"Start", "End", "Start"}));
}

TEST_F(AnimationEventTest, PlayingBackwardsFiresInDescendingTime)
{
    AnimationState& state = PlayWithEvents({{0.2f, "A"}, {0.5f, "B"}, {0.8f, "C"}});
    state.SetTime(1.0);
    state.SetSpeed(-1.0f);
    // At speed -1 the step of 0.9 leads from 1.0 down to 0.1, past 0.8, 0.5 and 0.2.
    At(0.9);
    EXPECT_EQ(m_Deliveries.names, (Names{"C", "B", "A"}));
}

TEST_F(AnimationEventTest, AHandlerThatSetsTheTimeStopsTheRestOfThatUpdate)
{
    AnimationState& state = PlayWithEvents({{0.2f, "Jump"}, {0.5f, "Skipped"}, {0.95f, "Land"}});
    m_Deliveries.handler = [&state](AnimationEvent& event)
    {
        // The step to 0.6 would also pass 0.5, but the jump to 0.9 ends it, so Skipped is left
        // out.
        if (event.functionName == "Jump")
            state.SetTime(0.9);
    };
    At(0.6);
    EXPECT_EQ(m_Deliveries.names, Names{"Jump"});
    EXPECT_FLOAT_EQ(state.GetWrappedTime(), 0.9f) << "the handler's time stands";
    // A step of 0.1 from 0.9 reaches 1.0 and passes Land at 0.95.
    At(0.7);
    EXPECT_EQ(m_Deliveries.names, (Names{"Jump", "Land"})) << "the next update fires from the new time on";
}

TEST_F(AnimationEventTest, SpeedZeroInAHandlerHoldsAtTheEventAndAPositiveSpeedGoesOnWithoutRefiring)
{
    AnimationState& state = PlayWithEvents({{0.25f, "Hold"}, {0.375f, "After"}});
    m_Deliveries.handler = [&state](AnimationEvent& event)
    {
        if (event.functionName == "Hold")
            state.SetSpeed(0.0f);
    };
    // Without the handler this step would end at 0.5 and pass both events. Speed 0 puts the state
    // back at 0.25, a value floats hold exactly, hence the exact comparisons.
    At(0.5);
    EXPECT_EQ(state.GetWrappedTime(), 0.25f);
    EXPECT_DOUBLE_EQ(state.GetTime(), 0.25);
    At(0.75);
    EXPECT_EQ(state.GetWrappedTime(), 0.25f);
    // From here on a second Hold would only be noted, not hold the state again, so the final list
    // would reveal it.
    m_Deliveries.handler = nullptr;
    state.SetSpeed(1.0f);
    // The step of 0.25 starts on the Hold event and ends at 0.5: the event at its start stays
    // quiet and the one at 0.375 fires.
    At(1.0);
    EXPECT_EQ(m_Deliveries.names, (Names{"Hold", "After"}));
    EXPECT_FLOAT_EQ(state.GetWrappedTime(), 0.5f);
}

TEST_F(AnimationEventTest, PingPongFiresAnEndEventOncePerTurn)
{
    PlayWithEvents({{1.0f, "Turn"}}, kPingPong);
    // Quarter steps are exact in binary, so updates land right on the turns at 1 and 3. An event
    // there borders on two steps and must still fire for one of them only.
    for (double t = 0.25; t <= 3.75; t += 0.25)
        At(t);
    EXPECT_EQ(m_Deliveries.names, (Names{"Turn", "Turn"})) << "turns at 1 and at 3";
}

TEST_F(AnimationEventTest, APingPongStateWithoutLengthStaysOnItsOneLeg)
{
    // Only an event: the clip's range is (0.5, 0.5), so each leg of the ping-pong would be 0 long.
    m_Clip = ObjectTest::Create<AnimationClip>(AnimationClip::kClassID);
    m_Clip->SetName("tap");
    AnimationEvent event;
    event.time = 0.5f;
    event.functionName = "Tap";
    m_Clip->AddEvent(event);
    m_Clip->SetWrapMode(kPingPong);
    Add(m_Clip);
    At(0.0);
    ASSERT_TRUE(m_Animation->Play("tap", Animation::kStopSameLayer));
    AnimationState& state = *m_Animation->GetState("tap");
    ASSERT_EQ(state.GetRange(), (std::pair<float, float>(0.5f, 0.5f)));
    // Holding at the event puts the time back onto the leg the event lies on.
    m_Deliveries.handler = [&state](AnimationEvent&) { state.SetSpeed(0.0f); };
    for (double t = 0.25; t <= 3.0; t += 0.25)
    {
        At(t);
        // Dividing by the leg length of 0 would leave an infinite or NaN time.
        ASSERT_TRUE(std::isfinite(state.GetTime())) << t;
        EXPECT_EQ(state.GetWrappedTime(), 0.5f) << t;
    }
    EXPECT_EQ(m_Deliveries.names, Names{"Tap"}) << "one leg, passed once";
    EXPECT_EQ(state.GetSpeed(), 0.0f);
}

TEST_F(AnimationEventTest, AnInactiveGameObjectGetsNothing)
{
    AnimationState& state = PlayWithEvents({{0.5f, "Hit"}});
    // A copy, handed straight to FireAnimationEvent, so the result depends on the game object's
    // state and not on playback.
    AnimationEvent event = m_Clip->GetEvents()[0];
    m_Root->GetGameObject()->Deactivate(DeactivateMode::Normal);
    FireAnimationEvent(event, state, *m_Animation);
    EXPECT_TRUE(m_Deliveries.names.empty());
    m_Root->GetGameObject()->Activate();
    FireAnimationEvent(event, state, *m_Animation);
    EXPECT_EQ(m_Deliveries.names, Names{"Hit"});
    EXPECT_EQ(event.stateSender, nullptr) << "the event refers to its state only during the call";
}

TEST_F(AnimationEventTest, HandlersThatChangeTheClipOrTheComponentLeaveNothingDangling)
{
    enum class Change
    {
        AddEvent,
        RemoveClip,
        DestroyComponent
    };
    for (const Change change : {Change::AddEvent, Change::RemoveClip, Change::DestroyComponent})
    {
        SCOPED_TRACE(static_cast<int>(change));
        // The rounds share one test body, so the fixture is rebuilt by hand. Tearing down first
        // ends the SetUp before it, and the framework's own TearDown ends the last one.
        TearDown();
        SetUp();
        PlayWithEvents({{0.1f, "Change"}, {0.2f, "Later"}});
        m_Deliveries.handler = [this, change](AnimationEvent& event)
        {
            // Only the first event makes the change; Later and the added events must not repeat
            // it.
            if (event.functionName != "Change")
                return;
            if (change == Change::AddEvent)
            {
                // Enough events to move the clip's records.
                for (int i = 0; i < 64; ++i)
                {
                    AnimationEvent added;
                    added.time = 0.05f;
                    added.functionName = "Added";
                    m_Clip->AddEvent(added);
                }
            }
            else if (change == Change::RemoveClip)
                m_Animation->RemoveClip(*m_Clip);
            else
                DestroyObjectOrComponent(m_Animation);
        };
        // One step passes both 0.1 and 0.2, so the change happens while Later is still due in the
        // same update.
        At(0.5);
        EXPECT_EQ(m_Deliveries.names.front(), "Change");
        if (change == Change::AddEvent)
            EXPECT_EQ(m_Deliveries.names.back(), "Later");
        else
            EXPECT_EQ(m_Deliveries.names.size(), 1u) << "nothing of the removed state fires";
        // A further update shows that playback goes on after the change. Once the component is
        // destroyed, m_Animation must not be used.
        if (change != Change::DestroyComponent)
            At(0.6);
    }
}
