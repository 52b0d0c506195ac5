// The audio filter components: their clamps, which field reaches which unit parameter, the reverb filter's
// presets, enabling and disabling, and where their units act.

#include "Runtime/Audio/AudioFilter.h"

#include "Runtime/Audio/AudioSourceTestSupport.h"
#include "Runtime/BaseClasses/MessageHandler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using AudioFilterTest = AudioSourceTestSupport::SceneAudioTest;

namespace
{
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

    template <class Filter> Filter* AddFilter(Fenra::Component& beside)
    {
        // The static cast holds because the class asked for is Filter's own. The new component
        // lands on the same game object as the one passed in.
        return static_cast<Filter*>(AddComponent(*beside.GetGameObject(), Filter::kClassID));
    }

    std::vector<float> Parameters(AudioFilter& filter)
    {
        AudioKit::DSP unit = filter.GetDSP();
        std::vector<float> values;
        float value = 0.0f;
        // Reads until the kit refuses an index, so the size of the result is the unit's parameter
        // count, including parameters the filter does not set.
        for (int32_t index = 0; unit.GetParameter(index, &value) == AudioKit::kOk; ++index)
            values.push_back(value);
        return values;
    }
} // namespace

TEST_F(AudioFilterTest, FieldsAreClampedAndWhatIsNotFiniteTakesTheDefault)
{
    // The listener is there to host the filters, since adding one asks for a source or a listener.
    AudioListener* listener = NewListener(Vector3f(0, 0, 0));
    auto* echo = AddFilter<AudioEchoFilter>(*listener);
    auto* lowPass = AddFilter<AudioLowPassFilter>(*listener);
    auto* chorus = AddFilter<AudioChorusFilter>(*listener);
    auto* reverb = AddFilter<AudioReverbFilter>(*listener);
    ASSERT_NE(echo, nullptr);
    ASSERT_NE(reverb, nullptr);
    // One delay below the range, one above, the unsigned form of -1, which must land on 10 and not
    // on 5000, and one inside that stays.
    struct
    {
        uint32_t delay;
        uint32_t clamped;
    } delays[] = {{3, 10}, {9000, 5000}, {0xFFFFFFFFu, 10}, {250, 250}};
    for (const auto& c : delays)
    {
        echo->m_Delay = c.delay;
        echo->CheckConsistency();
        EXPECT_EQ(echo->m_Delay, c.clamped) << c.delay;
    }
    // std::clamp alone would let this through, since comparisons with NaN are false; the
    // finiteness test is what yields 0.5.
    echo->m_DecayRatio = kNaN;
    echo->CheckConsistency();
    EXPECT_EQ(echo->m_DecayRatio, 0.5f);

    lowPass->m_CutoffFrequency = 5.0f;
    lowPass->m_LowpassResonanceQ = kNaN;
    lowPass->CheckConsistency();
    EXPECT_EQ(lowPass->m_CutoffFrequency, 10.0f);
    EXPECT_EQ(lowPass->m_LowpassResonanceQ, 1.0f);
    lowPass->m_CutoffFrequency = std::numeric_limits<float>::infinity();
    lowPass->CheckConsistency();
    EXPECT_EQ(lowPass->m_CutoffFrequency, 5000.0f) << "infinity is not a cutoff: the default";

    chorus->m_Delay = 0.01f;
    chorus->m_FeedBack = 3.0f;
    chorus->CheckConsistency();
    EXPECT_FLOAT_EQ(chorus->m_Delay, 0.1f);
    EXPECT_EQ(chorus->m_FeedBack, 1.0f);
    chorus->m_Delay = 200.0f;
    chorus->CheckConsistency();
    EXPECT_EQ(chorus->m_Delay, 100.0f);

    // Three values above their range and one NaN. The reverb level may exceed 0, so 5000 stops at
    // 2000.
    reverb->m_Diffusion = 150.0f;
    reverb->m_DecayTime = kNaN;
    reverb->m_ReverbLevel = 5000.0f;
    reverb->m_LFReference = 50000.0f;
    reverb->CheckConsistency();
    EXPECT_EQ(reverb->m_Diffusion, 100.0f);
    EXPECT_EQ(reverb->m_DecayTime, 1.0f);
    EXPECT_EQ(reverb->m_ReverbLevel, 2000.0f);
    EXPECT_EQ(reverb->m_LFReference, 10000.0f);
}

TEST_F(AudioFilterTest, EachFieldReachesItsParameter)
{
    AudioListener* listener = NewListener(Vector3f(0, 0, 0));
    auto* echo = AddFilter<AudioEchoFilter>(*listener);
    // The values all differ, so two swapped parameters would show, and the three fractions are
    // exact in binary.
    echo->m_Delay = 120;
    echo->m_DecayRatio = 0.25f;
    echo->m_WetMix = 0.75f;
    echo->m_DryMix = 0.125f;
    echo->Update();
    const std::vector<float> echoParameters = Parameters(*echo);
    // An assert, because the indexes below rely on it. The five include index 2, which the filter
    // leaves alone and this test does not check.
    ASSERT_EQ(echoParameters.size(), 5u);
    EXPECT_EQ(echoParameters[0], 120.0f);
    EXPECT_EQ(echoParameters[1], 0.25f);
    EXPECT_EQ(echoParameters[3], 0.125f) << "dry";
    EXPECT_EQ(echoParameters[4], 0.75f) << "wet";

    auto* chorus = AddFilter<AudioChorusFilter>(*listener);
    // The first and second wet mix are left at their default, which accounts for the two 0.5 in
    // the expected list.
    chorus->m_DryMix = 0.1f;
    chorus->m_WetMix3 = 0.3f;
    chorus->m_Delay = 12.0f;
    chorus->m_Rate = 2.0f;
    chorus->m_Depth = 0.4f;
    chorus->m_FeedBack = 0.6f;
    chorus->Update();
    EXPECT_EQ(Parameters(*chorus), (std::vector<float>{0.1f, 0.5f, 0.5f, 0.3f, 12.0f, 2.0f, 0.4f, 0.6f}));

    auto* highPass = AddFilter<AudioHighPassFilter>(*listener);
    highPass->m_CutoffFrequency = 700.0f;
    highPass->m_HighpassResonanceQ = 3.0f;
    highPass->Update();
    EXPECT_EQ(Parameters(*highPass), (std::vector<float>{700.0f, 3.0f}));

    auto* distortion = AddFilter<AudioDistortionFilter>(*listener);
    // No Update is needed here: making the unit already sends the fields.
    EXPECT_EQ(Parameters(*distortion), (std::vector<float>{0.5f})) << "the default";

    // Set after loading, a field is stored as it is; the unit keeps to its range and refuses NaN.
    highPass->m_CutoffFrequency = 30000.0f;
    highPass->Update();
    EXPECT_EQ(highPass->m_CutoffFrequency, 30000.0f);
    EXPECT_EQ(Parameters(*highPass)[0], 22000.0f);
    // The unit holds 22000 from the step before, so reading it again shows that NaN was refused.
    // CheckConsistency would have put 5000 in the field instead, but it does not run on this path.
    highPass->m_CutoffFrequency = kNaN;
    highPass->Update();
    EXPECT_EQ(Parameters(*highPass)[0], 22000.0f) << "NaN never reaches the unit";
}

TEST_F(AudioFilterTest, AReverbPresetIsReappliedAtEveryUpdateAndUserValuesAreKept)
{
    AudioListener* listener = NewListener(Vector3f(0, 0, 0));
    auto* reverb = AddFilter<AudioReverbFilter>(*listener);
    reverb->SetReverbPreset(1);
    // Of the three fields written here, only m_Room belongs to the preset row, so Update must undo
    // that one and keep the other two.
    reverb->m_Room = -500.0f;
    reverb->m_DryLevel = -300.0f;
    reverb->m_ReflectionsDelay = 0.1f;
    reverb->Update();
    std::vector<float> parameters = Parameters(*reverb);
    ASSERT_EQ(parameters.size(), 15u);
    EXPECT_EQ(parameters[1], -1000.0f) << "the preset's room, not the one set";
    // The preset is written into the component's fields and not just into the unit, so the -500 is
    // lost here as well.
    EXPECT_EQ(reverb->m_Room, -1000.0f);
    EXPECT_EQ(parameters[0], -300.0f) << "the dry level is kept";
    EXPECT_FLOAT_EQ(parameters[7], 0.1f) << "so is the reflections delay";
    // Index 4 is the decay time and index 6 the reflections level. The test sets neither, so both
    // values come from the row of preset 1.
    EXPECT_FLOAT_EQ(parameters[4], 1.49f);
    EXPECT_EQ(parameters[6], -2602.0f);

    // The user setting itself, a number above the table and one below it: all three must leave the
    // fields alone.
    for (const int32_t user : {27, 40, -3})
    {
        // This does not bring back earlier values: on the first pass m_Room still holds the -1000
        // of preset 1. What is written next has to survive the Update this time.
        reverb->SetReverbPreset(user);
        reverb->m_Room = -500.0f;
        reverb->m_DecayTime = 3.0f;
        reverb->Update();
        parameters = Parameters(*reverb);
        EXPECT_EQ(parameters[1], -500.0f) << "preset " << user;
        EXPECT_EQ(parameters[4], 3.0f) << "preset " << user;
    }
}

TEST_F(AudioFilterTest, DisablingBypassesTheUnitAndEnablingResumesWithTheCurrentParameters)
{
    AudioListener::RegisterMessages();
    MessageHandler::BuildTables();
    AudioListener* listener = NewListener(Vector3f(0, 0, 0));
    AudioSource* source = NewSource(NewClip(44100, 0.5f));
    source->Play(0);
    m_Manager->Update();
    // The unfiltered peak that later checks are measured against. It must not be zero, because
    // with silence every peak comparison below would pass.
    const float dry = Peak(Render(1024));
    ASSERT_GT(dry, 0.0f);

    // With drive 2, 0.5 becomes 3 * 0.5 / (1 + 2 * 0.5) = 0.75. The factor 1.5 belongs to this
    // input level only: 0.25 would double, so a change of the clip's level needs a new factor.
    auto* distortion = AddFilter<AudioDistortionFilter>(*listener);
    ASSERT_NE(distortion, nullptr);
    // Soft clipping at level 0.5 (drive 2) takes 0.5 to 0.75.
    EXPECT_NEAR(Peak(Render(1024)), 1.5f * dry, 1e-4f);
    distortion->SetEnabled(false);
    EXPECT_NEAR(Peak(Render(1024)), dry, 1e-6f);
    bool bypass = false;
    // Asking for the unit of a disabled filter returns the one it has and does not lift the
    // bypass.
    distortion->GetDSP().GetBypass(&bypass);
    EXPECT_TRUE(bypass);
    // Update writes to a bypassed unit too. If the old level were still in force after enabling,
    // the peak would be 1.5 times the dry one.
    distortion->m_DistortionLevel = 0.0f;
    distortion->Update();
    distortion->SetEnabled(true);
    EXPECT_NEAR(Peak(Render(1024)), dry, 1e-6f) << "resumed with level 0";
    // The check before this cannot tell a unit at level 0 from one that is gone from the chain,
    // since both leave the signal as it is; raising the level again can.
    distortion->m_DistortionLevel = 0.5f;
    distortion->Update();
    EXPECT_NEAR(Peak(Render(1024)), 1.5f * dry, 1e-4f) << "the unit never left the chain";
}

TEST_F(AudioFilterTest, AFilterBesideASourceActsOnThatSourceOnly)
{
    NewListener(Vector3f(0, 0, 0));
    AudioSource* filtered = NewSource(NewClip(44100, 0.25f));
    AudioSource* plain = NewSource(NewClip(44100, 0.25f));
    auto* distortion = AddFilter<AudioDistortionFilter>(*filtered);
    ASSERT_NE(distortion, nullptr);
    // The plain source plays alone first because only this step rules out the master group, where
    // its 0.25 would become 0.5 on each channel. With both playing, the master group would turn
    // 0.5 into 0.75 per channel, the very sum expected below.
    plain->Play(0);
    m_Manager->Update();
    EXPECT_NEAR(Peak(Render(1024)), 0.5f, 1e-4f) << "0.25 on each channel, unfiltered";
    // Were both sources filtered, each channel would reach 0.5 + 0.5 and the peak 2 instead of
    // 1.5.
    filtered->Play(0);
    m_Manager->Update();
    // The filtered source's 0.25 becomes 3 * 0.25 / 1.5 = 0.5 on each channel; the plain one stays 0.25.
    EXPECT_NEAR(Peak(Render(1024)), 2.0f * (0.5f + 0.25f), 1e-4f);
    EXPECT_FALSE(distortion->GetDSP().IsNull());
}

TEST_F(AudioFilterTest, AFilterWithNeitherSourceNorListenerHasItsUnitInNoChain)
{
    AudioListener::RegisterMessages();
    MessageHandler::BuildTables();
    NewListener(Vector3f(0, 0, 0));
    AudioSource* source = NewSource(NewClip(44100, 0.5f));
    source->Play(0);
    m_Manager->Update();
    const float dry = Peak(Render(1024));
    ASSERT_GT(dry, 0.0f);

    // Only a file can put a filter there: adding one asks for a source or a listener first.
    Fenra::GameObject& loose = CreateGameObject("Loose", {"Transform"});
    m_Objects.push_back(&loose);
    auto* distortion = ObjectTest::Create<AudioDistortionFilter>(AudioDistortionFilter::kClassID);
    // Set before AfterLoad, as if read from a file; 0.75 is within the range, so the clamp there
    // keeps it.
    distortion->m_DistortionLevel = 0.75f;
    loose.AddComponentInternal(distortion);
    distortion->AfterLoad(AfterLoadMode::Default);

    AudioKit::DSP unit = distortion->GetDSP();
    ASSERT_FALSE(unit.IsNull()) << "the filter makes its unit";
    // Starts as the opposite of what is expected, so a GetBypass that wrote nothing could not
    // pass.
    bool bypass = true;
    unit.GetBypass(&bypass);
    EXPECT_FALSE(bypass);
    EXPECT_EQ(Parameters(*distortion), (std::vector<float>{0.75f}));
    m_Manager->Update();
    // In the source's chain or the master group, level 0.75 would raise the peak.
    EXPECT_NEAR(Peak(Render(1024)), dry, 1e-6f) << "the unit is in no chain";

    // The handle fetched earlier still names the filter's unit, so it sees both changes without
    // another GetDSP.
    distortion->SetEnabled(false);
    unit.GetBypass(&bypass);
    EXPECT_TRUE(bypass);
    distortion->SetEnabled(true);
    unit.GetBypass(&bypass);
    EXPECT_FALSE(bypass);
    EXPECT_NEAR(Peak(Render(1024)), dry, 1e-6f);
}

TEST_F(AudioFilterTest, ALowPassDistanceCurveSetsTheCutoffOfItsSource)
{
    NewListener(Vector3f(0, 0, 0));
    // Key times are distances, and a higher curve value means a lower cutoff: 1 gives 10 and 0
    // gives 22000. Half way, 0.5 gives 10 + 0.5 * 21990 = 11005. At 50, past the last key, the
    // curve keeps its end value, so the cutoff is that of 20.
    struct
    {
        float distance;
        float cutoff;
    } cases[] = {{0.0f, 10.0f}, {10.0f, 11005.0f}, {20.0f, 22000.0f}, {50.0f, 22000.0f}};
    for (const auto& c : cases)
    {
        // Each round has a source and a filter of its own and checks only that filter, so those of
        // earlier rounds do not affect the result.
        AudioSource* source = NewSource(NewClip(44100, 0.5f, true), Vector3f(c.distance, 0, 0));
        auto* lowPass = AddFilter<AudioLowPassFilter>(*source);
        ASSERT_NE(lowPass, nullptr);
        Keyframe keys[2];
        keys[0].time = 0.0f;
        keys[0].value = 1.0f;
        keys[1].time = 20.0f;
        keys[1].value = 0.0f;
        lowPass->m_LowpassLevelCustomCurve.Assign(keys, keys + 2);
        source->Play(0);
        m_Manager->Update();
        // The curve's result is written into the field itself, so a cutoff set by hand does not
        // last while a curve is in force.
        EXPECT_NEAR(lowPass->m_CutoffFrequency, c.cutoff, 0.5f) << "at " << c.distance;
        float sent = 0.0f;
        lowPass->GetDSP().GetParameter(0, &sent);
        EXPECT_NEAR(sent, c.cutoff, 0.5f) << "the unit follows, at " << c.distance;
    }
    // One key is no curve: the cutoff stays as set.
    AudioSource* source = NewSource(NewClip(44100, 0.5f, true), Vector3f(5, 0, 0));
    auto* lowPass = AddFilter<AudioLowPassFilter>(*source);
    Keyframe one;
    // If this single key were evaluated, its value 1 would give a cutoff of 10, so finding the
    // default 5000 shows that it was passed over.
    one.value = 1.0f;
    lowPass->m_LowpassLevelCustomCurve.Assign(&one, &one + 1);
    source->Play(0);
    m_Manager->Update();
    EXPECT_EQ(lowPass->m_CutoffFrequency, 5000.0f);
}
