/*
 * Plays clips through a whole animation component and checks which states run, what they weigh and
 * which pose results. Tests add clips, start states by name, then move the clock forward with At,
 * whose update advances the states, starts queued clones whose turn has come and deletes finished
 * ones. A pointer to a clone is therefore good only until the update that deletes it. States
 * fetched by name are looked up afresh on each call.
 */
#include "Runtime/Animation/Animation.h"

#include "Runtime/Animation/AnimationComponentTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using AnimationTest::ComponentFixture;
using AnimationTest::LineClip;
using ObjectTest::LogRecorder;

namespace
{
    constexpr int32_t kWrapModeOnce = 1;
    constexpr int32_t kWrapModeLoop = 2;

    class AnimationComponentTest : public ComponentFixture
    {
    protected:
        /// The clock and the component at the time.
        void At(double time)
        {
            // The clock is set before the update because a state that gets enabled during it takes
            // its start from the time manager. With the old time there, a queued clone would be
            // credited with time it never played.
            m_Time->SetTime(time);
            m_Animation->UpdateAnimation(time);
        }
        AnimationState& State(const char* name)
        {
            AnimationState* state = m_Animation->GetState(name);
            EXPECT_NE(state, nullptr) << name;
            return *state;
        }
        // Queued clones of one state share a single name, so a lookup by name cannot tell them
        // apart; counting shows how many are left.
        size_t CountStatesNamed(const std::string& name)
        {
            size_t count = 0;
            for (const AnimationState* state : m_Animation->GetStates())
                count += state->GetName() == name ? 1 : 0;
            return count;
        }
    };

    // The name the component gives to a clone queued from "walk". The clone's parent name stays
    // "walk", which is how calls by name still find it.
    const std::string kQueuedWalk = "walk - Queued Clone";
} // namespace

TEST_F(AnimationComponentTest, CrossFadeOfAtMostAMillisecondSwitchesAtOnce)
{
    AddLine("walk", 0.0f, 1.0f);
    AddLine("run", 0.0f, 2.0f);
    m_Animation->Play("walk", Animation::kStopSameLayer);
    // Tries no fade at all and the exact limit of 0.001 seconds, which still counts as immediate.
    for (const float fade : {0.0f, 0.001f})
    {
        m_Animation->CrossFade("run", fade, Animation::kStopSameLayer);
        EXPECT_TRUE(State("run").GetEnabled()) << fade;
        EXPECT_EQ(State("run").GetWeight(), 1.0f) << fade;
        EXPECT_FALSE(State("run").IsFading()) << fade;
        EXPECT_FALSE(State("walk").GetEnabled()) << fade;
        EXPECT_EQ(State("walk").GetWeight(), 0.0f) << fade;
        // Puts walk back in charge for the next round, and after the last round for the longer
        // fade below.
        m_Animation->Play("walk", Animation::kStopSameLayer);
    }
    // A longer fade leaves both playing, the other fading out towards a stop.
    m_Animation->CrossFade("run", 0.5f, Animation::kStopSameLayer);
    EXPECT_TRUE(State("walk").GetEnabled());
    EXPECT_TRUE(State("walk").IsFading());
    EXPECT_EQ(State("walk").GetFadeTarget(), 0.0f);
    EXPECT_EQ(State("run").GetFadeTarget(), 1.0f);
}

TEST_F(AnimationComponentTest, PlayOnAnotherLayerStopsTheFirstLayerOnlyInModeFour)
{
    struct Case
    {
        int32_t mode;
        bool layerZeroStillPlays;
    };
    for (const Case& c : {Case{Animation::kStopSameLayer, true}, Case{Animation::kStopAll, false}})
    {
        // The first round ends with both states playing; stopping them keeps that from leaking
        // into the second.
        m_Animation->Stop();
        AddLine("base", 0.0f, 1.0f);
        AddLine("wave", 0.0f, 1.0f);
        // Set in each round because the clips are added anew in each. With both states on layer 0
        // the two modes would give the same result.
        State("wave").SetLayer(1);
        ASSERT_TRUE(m_Animation->Play("base", Animation::kStopSameLayer));
        ASSERT_TRUE(m_Animation->Play("wave", c.mode));
        EXPECT_EQ(State("base").GetEnabled(), c.layerZeroStillPlays) << c.mode;
        EXPECT_TRUE(State("wave").GetEnabled()) << c.mode;
    }
}

TEST_F(AnimationComponentTest, TwoQueuedClonesBehindAOnceStatePlayOneAfterTheOther)
{
    AnimationClip* clip = LineClip("walk", 0.0f, 1.0f);
    // Set before the clip is added, so that the state made for it starts out in once mode and has
    // an end for the queue to wait for.
    clip->SetWrapMode(kWrapModeOnce);
    Add(clip);
    At(0.0);
    m_Animation->Play("walk", Animation::kStopSameLayer);
    // Both entries wait for the states playing before them. With a fade of 0 there is no overlap,
    // so a clone starts when its predecessor has no time left.
    AnimationState* first = m_Animation->CrossFadeQueued("walk", 0.0f, 0, 0);
    AnimationState* second = m_Animation->CrossFadeQueued("walk", 0.0f, 0, 0);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->GetName(), kQueuedWalk);
    EXPECT_EQ(first->GetParentName(), "walk");
    EXPECT_EQ(CountStatesNamed(kQueuedWalk), 2u);

    At(0.5);
    EXPECT_FALSE(first->GetEnabled());
    // Walk began at 0 and is past its end. The first clone is enabled in this update, and its own
    // clock starts at 1.05.
    At(1.05);
    EXPECT_TRUE(first->GetEnabled()) << "the playing state has no time left";
    EXPECT_FALSE(second->GetEnabled());
    EXPECT_FALSE(State("walk").GetEnabled());
    At(1.5);
    EXPECT_FALSE(second->GetEnabled()) << "the first clone is still playing";
    // The first clone has now run for 1.05 seconds, as long as walk had when it ended. From here
    // on its pointer must not be read, so the checks use the count and the second clone.
    At(2.1);
    // The first clone ended and was deleted in that update; the second took over.
    EXPECT_EQ(CountStatesNamed(kQueuedWalk), 1u);
    EXPECT_TRUE(second->GetEnabled());
    // The second clone started at 2.1 and is 1.1 seconds in, past its end. Its pointer is not read
    // after this either.
    At(3.2);
    At(3.3);
    EXPECT_EQ(CountStatesNamed(kQueuedWalk), 0u);
}

TEST_F(AnimationComponentTest, AnEntryBehindALoopingStateWaitsUntilItStops)
{
    AnimationClip* clip = LineClip("walk", 0.0f, 1.0f);
    clip->SetWrapMode(kWrapModeLoop);
    Add(clip);
    At(0.0);
    m_Animation->Play("walk", Animation::kStopSameLayer);
    AnimationState* queued = m_Animation->CrossFadeQueued("walk", 0.0f, 0, 0);
    ASSERT_NE(queued, nullptr);
    // A looping state has an infinite stop time, so it has time left at each of these steps,
    // however many rounds it has played.
    for (double t = 0.5; t < 5.0; t += 0.5)
        At(t);
    EXPECT_FALSE(queued->GetEnabled());
    // Stopping the state is what frees the queue: the next update finds nothing playing ahead of
    // the entry and starts the clone.
    State("walk").Stop();
    At(5.0);
    EXPECT_TRUE(queued->GetEnabled());
}

TEST_F(AnimationComponentTest, StopByNameStopsItsClonesAndEmptiesTheirQueue)
{
    AddLine("walk", 0.0f, 1.0f);
    AddLine("run", 0.0f, 1.0f);
    At(0.0);
    m_Animation->Play("walk", Animation::kStopSameLayer);
    // The third argument decides the start: 1 plays the clone at once and stops walk on its layer,
    // while 0 on the next line puts the clone in the queue.
    AnimationState* atOnce = m_Animation->CrossFadeQueued("walk", 0.0f, 1, 0);
    AnimationState* waiting = m_Animation->CrossFadeQueued("walk", 0.0f, 0, 0);
    ASSERT_NE(atOnce, nullptr);
    ASSERT_NE(waiting, nullptr);
    // Gives the layer a state unrelated to walk, to show below that stopping by name leaves it
    // running.
    m_Animation->Blend("run", 1.0f, 0.0f);
    EXPECT_FALSE(State("walk").GetEnabled());
    EXPECT_TRUE(m_Animation->IsPlaying("walk")) << "an enabled clone plays for its parent";

    m_Animation->StopByName("walk");
    // Stopping a queued clone only marks it to be destroyed. No update has run since, so the
    // pointer can still be read here.
    EXPECT_FALSE(atOnce->GetEnabled());
    EXPECT_FALSE(m_Animation->IsPlaying("walk"));
    EXPECT_TRUE(State("run").GetEnabled());
    // With its entry gone, the waiting clone never starts, even once nothing has time left.
    At(2.0);
    At(2.5);
    EXPECT_FALSE(waiting->GetEnabled());
}

TEST_F(AnimationComponentTest, AFinishedOnceStateHoldsItsLastPose)
{
    AnimationClip* clip = LineClip("walk", 0.0f, 4.0f, 1.0f);
    clip->SetWrapMode(kWrapModeOnce);
    Add(clip);
    At(0.0);
    m_Animation->Play("walk", Animation::kStopSameLayer);
    // Fading out over 0 s from the end stops the state; its stop time is the clip's end.
    State("walk").SetFadeOutLength(0.0f);
    At(0.5);
    // The line rises from 0 to 4 in one second, so half a second in it stands at 2.
    EXPECT_NEAR(X(), 2.0f, 1e-4f);
    At(1.2);
    // The update at 1.2 stops the state and rewinds it to 0, while its last wrapped time is saved
    // for one more sample. This further update shows that the pose stays at 4 and does not fall
    // back to the clip's start.
    At(1.3);
    EXPECT_FALSE(State("walk").GetEnabled());
    EXPECT_NEAR(X(), 4.0f, 1e-4f) << "the clip's value at its end";
}

TEST_F(AnimationComponentTest, AddClipReusesTheClipUnderItsOwnNameAndCopiesItUnderAnother)
{
    AnimationClip* clip = AddLine("walk", 0.0f, 1.0f);
    ASSERT_EQ(m_Animation->GetClipCount(), 1);
    // Added under its own name, the clip is listed itself, not as a copy.
    EXPECT_EQ(static_cast<AnimationClip*>(m_Animation->GetClips()[0]), clip);

    m_Animation->AddClip(*clip, "stroll", Animation::kWholeClipFirst, Animation::kWholeClipLast, false);
    ASSERT_EQ(m_Animation->GetClipCount(), 2);
    AnimationClip* copy = m_Animation->GetClips()[1];
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, clip);
    EXPECT_STREQ(copy->GetName(), "stroll");
    EXPECT_EQ(copy->GetPositionCurves().size(), clip->GetPositionCurves().size());
    ASSERT_NE(m_Animation->GetState("stroll"), nullptr);
    EXPECT_EQ(m_Animation->GetState("stroll")->GetClip(), copy);

    // Under a name already listed the entry and its state are replaced.
    m_Animation->AddClip(*clip, "stroll", Animation::kWholeClipFirst, Animation::kWholeClipLast, false);
    EXPECT_EQ(m_Animation->GetClipCount(), 2);
    EXPECT_EQ(CountStatesNamed("stroll"), 1u);
    ASSERT_NE(m_Animation->GetState("stroll"), nullptr);
    EXPECT_EQ(m_Animation->GetState("stroll")->GetClip(), static_cast<AnimationClip*>(m_Animation->GetClips()[1]));
    EXPECT_NE(m_Animation->GetState("stroll")->GetClip(), copy) << "the state plays the new copy";
    // Both copies were made by AddClip, not by the fixture's helpers. The replaced one has left
    // the component's list, so it is passed by the pointer saved earlier.
    Keep(copy);
    Keep(static_cast<AnimationClip*>(m_Animation->GetClips()[1]));
}

TEST_F(AnimationComponentTest, MissingStatesAreLoggedAndPlayReportsThem)
{
    LogRecorder log;
    EXPECT_FALSE(m_Animation->Play("ghost", Animation::kStopSameLayer));
    EXPECT_EQ(m_Animation->CrossFadeQueued("ghost", 0.0f, 0, 0), nullptr);
    // Play and CrossFadeQueued log the same message, once each.
    EXPECT_EQ(log.Count("The animation state ghost could not be played because it couldn't be found!\nPlease attach "
                        "an animation clip with the name 'ghost' or call this function only for existing animations."),
              2);
    EXPECT_FALSE(m_Animation->PlayDefaultAnimation(Animation::kStopAll)) << "no default clip: silent";
    EXPECT_EQ(log.Count(), 2u);

    AnimationClip* stray = LineClip("stray", 0.0f, 1.0f);
    Keep(stray);
    // The clip was never added to the component, so there is a default clip but no state to play
    // for it. Unlike having no default at all, this is logged.
    m_Animation->SetDefaultClip(stray);
    EXPECT_FALSE(m_Animation->PlayDefaultAnimation(Animation::kStopAll));
    EXPECT_EQ(log.Count("Default clip could not be found in attached animations list."), 1);
    // An assertion that ends the test, so that the last entry is read only when it is the one
    // about the default clip.
    ASSERT_EQ(log.Count(), 3u);
    EXPECT_EQ(log.Entries().back().mode, LogMode::Log) << "a plain log entry, not an error";
}

TEST_F(AnimationComponentTest, SyncedLayerMovesItsStatesInStepAndLeavesOutZeroLengthStates)
{
    AddLine("walk", 0.0f, 1.0f, 1.0f);
    AddLine("run", 0.0f, 1.0f, 2.0f);
    // One key at 0: a clip of length 0, whose normalised time and speed would be divisions by 0.
    AnimationClip* pose = ObjectTest::Create<AnimationClip>(AnimationClip::kClassID);
    pose->SetName("pose");
    const AnimationCurve still = CurveTest::MakeCurve({{0.0f, 5.0f, 0.0f, 0.0f}});
    pose->SetCurve("", AnimationTest::kTransformClassID, 0, "m_LocalScale.x", &still);
    Add(pose);
    ASSERT_EQ(State("pose").GetClipLength(), 0.0f);
    // All three states are on layer 0, so the one without length is part of the synced layer and
    // must be skipped there.
    m_Animation->SyncLayer(0);
    for (const char* name : {"walk", "run", "pose"})
    {
        // Enabled one by one, because Play with kStopSameLayer would stop the others on the layer.
        // The weight must be set as well, since a new state has weight 0.
        State(name).SetEnabled(true);
        State(name).SetWeight(1.0f);
    }
    State("walk").SetTime(0.5);
    State("run").SetTime(0.0);
    At(0.0);
    // Mean normalised time 0.25, mean normalised speed 0.75, over the two states with a length.
    EXPECT_NEAR(State("walk").GetTime(), 0.25, 1e-5);
    EXPECT_NEAR(State("run").GetTime(), 0.5, 1e-5);
    EXPECT_NEAR(State("walk").GetSyncedSpeed(), 0.75f, 1e-5f);
    EXPECT_NEAR(State("run").GetSyncedSpeed(), 1.5f, 1e-5f);
    EXPECT_EQ(State("pose").GetTime(), 0.0) << "left out of the sync";
    EXPECT_EQ(State("pose").GetSyncedSpeed(), 1.0f);

    // Half a second at the synced speeds takes walk to 0.25 + 0.375 = 0.625 and run to 0.5 + 0.75
    // = 1.25, both 0.625 of their length.
    At(0.5);
    // Had the state of length 0 entered the mean, its infinite normalised speed would have spread
    // to the whole layer and from there to the sampled pose.
    EXPECT_TRUE(std::isfinite(State("walk").GetTime()));
    EXPECT_NEAR(State("walk").GetTime() / 1.0, State("run").GetTime() / 2.0, 1e-5) << "still in step";
    EXPECT_TRUE(std::isfinite(X()));
}
