// Audio sources and listeners on the kit's loopback output: scheduled starts counted in samples, play, pause and
// stop in every order, the roll-off function, the setters' clamps, the curves' consistency rules and the listener.

#include "Runtime/Audio/AudioSource.h"

#include "Runtime/Audio/AudioSourceTestSupport.h"
#include "Runtime/Misc/DelayedCallManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace AudioKit;

using AudioSourceTest = AudioSourceTestSupport::SceneAudioTest;

// The first Render moves the clock to 1024, so a delay of 700 must start at frame 1724. That is
// 188 frames into a 256-frame block, which shows that starts are not rounded to block edges.
TEST_F(AudioSourceTest, ADelayedPlayStartsThatManySamplesAfterTheUpdatesClock)
{
    AudioClip* clip = NewClip(20000, 0.5f);
    AudioSource* first = NewSource(clip);
    AudioSource* second = NewSource(clip);
    Render(1024);
    first->Play(700);
    second->Play(700);
    EXPECT_TRUE(first->IsPlaying()) << "waiting for its start counts as playing";
    const uint64_t clock = Clock();
    // The delay counts from the clock at this update; nothing is rendered between Play and here,
    // so the value read above is still current.
    m_Manager->Update();
    Render(4096);
    const int64_t start = AudioKitTest::FirstNonZeroFrame(m_Recording);
    EXPECT_EQ(start, static_cast<int64_t>(clock + 700));
    // Both start on the same sample: their sum is there from the first frame on.
    ASSERT_GT(start, 0);
    // The clip holds one constant value. If one source began later than the other, the first frame
    // would carry a single voice and differ from the frame 100 further on.
    EXPECT_FLOAT_EQ(m_Recording[2 * static_cast<size_t>(start)], m_Recording[2 * static_cast<size_t>(start + 100)]);
    AudioSource* alone = NewSource(clip);
    Render(1024);
    alone->Play(0);
    m_Manager->Update();
    // With v as the level of one voice, the recorded start holds 2v and the new block 3v, and 2 *
    // 3v / 3 is 2v again. The clips are long enough that the first two sources still sound here.
    EXPECT_NEAR(std::fabs(m_Recording[2 * static_cast<size_t>(start)]), 2.0f * std::fabs(Render(256)[0]) / 3.0f, 1e-4f)
        << "three sources now sound, two did from the start";
}

// Play prepares the channel but leaves it paused, and the manager's next Update releases it.
TEST_F(AudioSourceTest, AnUndelayedPlayIsHeardOnlyAfterTheNextUpdate)
{
    AudioSource* source = NewSource(NewClip(20000, 0.5f));
    source->Play(0);
    Render(512);
    EXPECT_EQ(AudioKitTest::FirstNonZeroFrame(m_Recording), -1) << "still paused";
    m_Manager->Update();
    Render(512);
    // The 512 silent frames rendered before the update stay in the recording, so the first audible
    // frame is number 512.
    EXPECT_EQ(AudioKitTest::FirstNonZeroFrame(m_Recording), 512);
}

// Walks one source through its states in sequence; each step relies on the state left by the one
// before, so the order of the blocks matters.
TEST_F(AudioSourceTest, PlayPauseAndStopInEveryOrder)
{
    AudioClip* clip = NewClip(44100, 0.5f);
    AudioSource* source = NewSource(clip);
    source->Play(0);
    m_Manager->Update();
    Render(2048);
    // Kept to show later that playing again hands out a different channel instead of rewinding
    // this one.
    const Channel firstChannel = source->GetMainChannel();
    EXPECT_GT(source->GetSamplePosition(), 0u);

    // Playing again restarts from the start position on a new channel, without its one-shots.
    source->PlayOneShot(clip, 1.0f);
    EXPECT_EQ(source->GetOneShotCount(), 1u);
    source->Play(0);
    EXPECT_FALSE(source->GetMainChannel() == firstChannel);
    EXPECT_EQ(source->GetOneShotCount(), 0u);
    EXPECT_EQ(source->GetSamplePosition(), 0u);
    // A second play before the update finds the new channel paused and starts it at once.
    source->Play(5000);
    // The update has not run since the restart, so sound in the very first frame proves that Play
    // itself released the channel and dropped the 5000-sample delay.
    EXPECT_NE(Render(256)[0], 0.0f) << "no delay";

    // Pause keeps the position and the one-shots; play resumes both.
    m_Manager->Update();
    source->PlayOneShot(clip, 1.0f);
    source->Pause();
    EXPECT_FALSE(source->IsPlaying());
    // Read after the pause, then compared after the resume. The 512 frames rendered in between
    // must not move it.
    const uint32_t paused = source->GetSamplePosition();
    EXPECT_EQ(AudioKitTest::FirstNonZeroFrame(Render(512)), -1) << "paused";
    source->Play(0);
    EXPECT_EQ(source->GetOneShotCount(), 1u);
    EXPECT_EQ(source->GetSamplePosition(), paused);
    EXPECT_TRUE(source->IsPlaying());
    source->Stop();
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_EQ(source->GetOneShotCount(), 0u);
    EXPECT_TRUE(source->GetDryGroup().IsNull()) << "the groups go with the channels";
}

// The 300-frame clip runs out well inside the 2048 rendered frames. The source lets go of its
// channel in the second Update, which is why the handle is checked after that call.
TEST_F(AudioSourceTest, AnEndedChannelIsForgottenAtTheNextUpdate)
{
    AudioSource* source = NewSource(NewClip(300, 0.5f));
    source->Play(0);
    m_Manager->Update();
    Render(2048);
    m_Manager->Update();
    EXPECT_TRUE(source->GetMainChannel().IsNull());
    EXPECT_FALSE(source->IsPlaying());
}

// Covers three states at the moment of the pause: sounding, never played, and waiting for a
// scheduled start.
TEST_F(AudioSourceTest, TheManagersPauseResumesExactlyTheSourcesThatWerePlaying)
{
    AudioClip* clip = NewClip(44100, 0.5f);
    AudioSource* playing = NewSource(clip);
    AudioSource* stopped = NewSource(clip);
    AudioSource* scheduled = NewSource(clip);
    playing->Play(0);
    m_Manager->Update();
    // Played after the update, so this source has not yet been given its start when the pause
    // arrives.
    scheduled->Play(10000);
    m_Manager->SetPause(true);
    // The second call finds the source already paused. If it rebuilt the set of sources to resume,
    // that set would lose this one and the resume below would leave it silent.
    m_Manager->SetPause(true);
    EXPECT_FALSE(playing->IsPlaying());
    m_Manager->SetPause(false);
    EXPECT_TRUE(playing->IsPlaying());
    EXPECT_FALSE(stopped->IsPlaying());
    EXPECT_TRUE(scheduled->IsPlaying()) << "scheduled sources are left alone";
}

// Calls the roll-off callback directly with chosen distances, so neither positions nor an update
// are involved. It needs a live channel because the callback finds the source, and with it the
// mode and distances, through the channel.
TEST_F(AudioSourceTest, TheRolloffFunctionFollowsTheModes)
{
    AudioSource* source = NewSource(NewClip(44100, 0.5f, true));
    source->Play(0);
    const Channel channel = source->GetMainChannel();
    ASSERT_FALSE(channel.IsNull());
    struct Case
    {
        int32_t mode;
        float scale;
        float minDistance;
        float maxDistance;
        float distance;
        float expected;
    };
    // Logarithmic: 1 / (1 + 2 * (3 - 1)) = 0.2. At distance 0 the same formula would divide by
    // zero, so the divisor is held at 0.000001. Linear: (10 - 5) / (10 - 0) = 0.5, while equal
    // minimum and maximum distances give 1 instead of dividing by zero. Custom mode gives 0 before
    // a curve is assigned, and an unknown mode such as 7 leaves the level at 1.
    const Case cases[] = {
        {AudioSource::kRolloffLogarithmic, 2.0f, 1.0f, 500.0f, 3.0f, 0.2f},
        {AudioSource::kRolloffLogarithmic, 1.0f, 1.0f, 500.0f, 0.0f, 1.0f / 0.000001f},
        {AudioSource::kRolloffLinear, 1.0f, 5.0f, 5.0f, 100.0f, 1.0f},
        {AudioSource::kRolloffLinear, 1.0f, 0.0f, 10.0f, 5.0f, 0.5f},
        {AudioSource::kRolloffCustom, 1.0f, 1.0f, 500.0f, 3.0f, 0.0f},
        {7, 1.0f, 1.0f, 500.0f, 3.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        m_Manager->SetRolloffScale(c.scale);
        source->SetRolloffMode(c.mode);
        // The minimum goes first because SetMaxDistance raises its argument to the minimum in
        // force.
        source->SetMinDistance(c.minDistance);
        source->SetMaxDistance(c.maxDistance);
        EXPECT_FLOAT_EQ(AudioSource::RolloffCallback(channel, c.distance), c.expected) << "mode " << c.mode;
    }
    Keyframe keys[2];
    keys[0].time = 0.0f;
    keys[0].value = 1.0f;
    keys[1].time = 10.0f;
    keys[1].value = 0.0f;
    source->GetRolloffCurve().Assign(keys, keys + 2);
    // The curve was edited through a reference, past the source's own setters, so the source has
    // to be told about it.
    source->RolloffCurveChanged();
    source->SetRolloffMode(AudioSource::kRolloffCustom);
    // Distance 50 is evaluated at the last key, time 10, which holds 0; distance -5 is evaluated
    // at the first key, which holds 1.
    EXPECT_FLOAT_EQ(AudioSource::RolloffCallback(channel, 50.0f), 0.0f) << "clamped into the keys";
    EXPECT_FLOAT_EQ(AudioSource::RolloffCallback(channel, -5.0f), 1.0f);
    EXPECT_FLOAT_EQ(AudioSource::RolloffCallback(Channel(), 3.0f), 0.0f) << "no owner";
}

// Nothing is played, so there is no channel and the getters must answer from what the source
// itself stores.
TEST_F(AudioSourceTest, SettersClampAndStoppedSourcesKeepTheClampedValue)
{
    AudioSource* source = NewSource(NewClip(1000, 0.5f));
    source->SetVolume(1.5f);
    EXPECT_EQ(source->GetVolume(), 1.0f);
    source->SetVolume(-1.0f);
    EXPECT_EQ(source->GetVolume(), 0.0f);
    source->SetSpread(400.0f);
    // Spread is stored as a one-key curve in shares of a full turn: 400 is clamped to 360 and kept
    // as 360 / 360 = 1, and GetSpread multiplies it back to 360.
    EXPECT_EQ(source->GetSpreadCurve().GetKey(0).value, 1.0f);
    EXPECT_EQ(source->GetSpread(), 360.0f);
    source->SetPanLevel(2.0f);
    EXPECT_EQ(source->GetPanLevel(), 1.0f);
    source->SetPriority(300);
    EXPECT_EQ(source->GetPriority(), 255);
    source->SetPan(-3.0f);
    EXPECT_EQ(source->GetPan(), -1.0f);
    source->SetDopplerLevel(6.0f);
    EXPECT_EQ(source->GetDopplerLevel(), 5.0f);
    source->SetMinDistance(-1.0f);
    EXPECT_EQ(source->GetMinDistance(), 0.0f);
    source->SetMinDistance(4.0f);
    source->SetMaxDistance(2.0f);
    // A maximum below the minimum is raised to it: 2 becomes 4.
    EXPECT_EQ(source->GetMaxDistance(), 4.0f);
}

// The first level is 0.5 * 0.5 = 0.25 of the clip and the second 1.0 * 0.5 = 0.5, so their ratio
// is 2. Comparing a ratio cancels whatever gain the mix applies. The volume changes reach a
// one-shot that is already sounding, and no update is needed for it to be heard.
TEST_F(AudioSourceTest, AOneShotPlaysAtTheSourcesVolumeTimesItsScale)
{
    AudioClip* clip = NewClip(44100, 0.5f);
    AudioSource* source = NewSource(clip);
    source->SetVolume(0.5f);
    source->PlayOneShot(clip, 0.5f);
    const float quarter = Peak(Render(1024));
    source->SetVolume(1.0f);
    const float half = Peak(Render(1024));
    ASSERT_GT(quarter, 0.0f);
    EXPECT_NEAR(half / quarter, 2.0f, 1e-3f);
    source->SetVolume(0.0f);
    EXPECT_EQ(Peak(Render(1024)), 0.0f);
}

// An equal channel handle rules out a restart, and the growing sample position shows that the
// sound moves on while the effects are bypassed.
TEST_F(AudioSourceTest, BypassingEffectsWhilePlayingKeepsTheChannelPlaying)
{
    AudioSource* source = NewSource(NewClip(44100, 0.5f));
    source->Play(0);
    m_Manager->Update();
    Render(1024);
    const Channel channel = source->GetMainChannel();
    const uint32_t before = source->GetSamplePosition();
    source->SetBypassEffects(true);
    EXPECT_TRUE(source->GetMainChannel() == channel) << "no restart";
    EXPECT_GT(Peak(Render(1024)), 0.0f);
    EXPECT_GT(source->GetSamplePosition(), before);
    source->SetBypassEffects(false);
    EXPECT_TRUE(source->GetMainChannel() == channel);
}

TEST_F(AudioSourceTest, IgnoringTheListenerVolumeKeepsTheSourceHeard)
{
    AudioSource* source = NewSource(NewClip(44100, 0.5f));
    source->Play(0);
    m_Manager->Update();
    m_Manager->SetListenerVolume(0.0f);
    EXPECT_EQ(Peak(Render(1024)), 0.0f);
    // Set while the source is sounding and followed by no update, so the setter itself has to
    // reach the running channel.
    source->SetIgnoreListenerVolume(true);
    EXPECT_GT(Peak(Render(1024)), 0.0f);
}

TEST_F(AudioSourceTest, CurvesAreMadeConsistentAndResetKeepsClipRolloffCurveAndIgnoreFlag)
{
    AudioClip* clip = NewClip(1000, 0.5f);
    AudioSource* source = NewSource(clip);
    // An empty range leaves the curve without keys, a state CheckConsistency repairs with a single
    // key of value 1. The spread key of 3 is clamped to 1.
    source->GetPanLevelCurve().Assign(nullptr, nullptr);
    Keyframe loud;
    loud.value = 3.0f;
    source->GetSpreadCurve().Assign(&loud, &loud + 1);
    source->CheckConsistency();
    ASSERT_EQ(source->GetPanLevelCurve().GetKeyCount(), 1u);
    EXPECT_EQ(source->GetPanLevelCurve().GetKey(0).value, 1.0f);
    EXPECT_EQ(source->GetSpreadCurve().GetKey(0).value, 1.0f);

    Keyframe keys[2];
    keys[1].time = 1.0f;
    source->GetRolloffCurve().Assign(keys, keys + 2);
    source->SetIgnoreListenerVolume(true);
    source->SetVolume(0.25f);
    // The spread curve still holds 1 from the repair above, so reading 0 afterwards shows that
    // Reset replaces that curve while it leaves the roll-off curve alone.
    source->Reset();
    EXPECT_EQ(source->GetAudioClip(), clip);
    EXPECT_EQ(source->GetRolloffCurve().GetKeyCount(), 2u);
    EXPECT_TRUE(source->GetIgnoreListenerVolume());
    EXPECT_EQ(source->GetVolume(), 1.0f);
    EXPECT_EQ(source->GetSpread(), 0.0f);
}

// Play counts as playing before any update, so the clip changes can be checked at once. Assigning
// the current clip must leave the channel running; a different clip stops it even though its
// length is the same.
TEST_F(AudioSourceTest, AnotherClipStopsTheSourceAndTheSameOneDoesNot)
{
    AudioClip* clip = NewClip(44100, 0.5f);
    AudioSource* source = NewSource(clip);
    source->Play(0);
    source->SetAudioClip(clip);
    EXPECT_TRUE(source->IsPlaying());
    source->SetAudioClip(NewClip(44100, 0.25f));
    EXPECT_FALSE(source->IsPlaying());
}

TEST_F(AudioSourceTest, SourcesMeasureFromTheFirstListener)
{
    AudioListener* first = NewListener(Vector3f(0, 0, 0));
    NewListener(Vector3f(100, 0, 0));
    EXPECT_EQ(m_Manager->GetFirstListener(), first);
    EXPECT_EQ(first->GetLastPosition(), Vector3f(0, 0, 0));
    first->GetGameObject()->GetComponent<Transform>()->SetPosition(Vector3f(2, 0, 0));
    first->SetVelocityUpdateMode(2);
    // The listener is updated directly, without the manager, and takes its last position from the
    // moved transform.
    first->Update();
    EXPECT_EQ(first->GetLastPosition(), Vector3f(2, 0, 0));
}

// Play-on-awake goes through the delayed call manager, so a game object can go inactive between
// its activation and the actual start. Both sources are activated and one is switched off again
// before the calls run.
TEST_F(AudioSourceTest, PlayOnAwakeSkipsASourceWhoseGameObjectWentInactive)
{
    auto* calls = ObjectTest::Create<DelayedCallManager>(DelayedCallManager::kClassID);
    SetGameManager(ManagerSlot::kDelayedCallManager, calls);
    AudioClip* clip = NewClip(44100, 0.5f);
    std::vector<AudioSource*> sources;
    for (int i = 0; i < 2; ++i)
    {
        Fenra::GameObject& gameObject = CreateGameObject("Awake", {"Transform"});
        m_Objects.push_back(&gameObject);
        // Inactive while the source is added, so that the clip is already in place when Activate
        // triggers the awake. NewSource is no use here because it turns play-on-awake off.
        gameObject.Deactivate(DeactivateMode::Normal);
        auto* source = static_cast<AudioSource*>(ProduceComponent(gameObject, AudioSource::kClassID, nullptr, nullptr));
        source->SetAudioClip(clip);
        gameObject.Activate();
        sources.push_back(source);
    }
    sources[1]->GetGameObject()->Deactivate(DeactivateMode::Normal);
    calls->Update(DelayedCallMode::kFrameStart);
    EXPECT_TRUE(sources[0]->IsPlaying()) << "played on awake";
    EXPECT_FALSE(sources[1]->IsPlaying()) << "gone inactive before the call";
    // The call manager is local to this test and unknown to TearDown. The slot is emptied first so
    // that it never points at a destroyed object.
    SetGameManager(ManagerSlot::kDelayedCallManager, nullptr);
    DestroyObjectImmediate(calls);
}

TEST_F(AudioSourceTest, PanLevelAndSpreadFollowTheirCurvesAtTheDistanceToTheFirstListener)
{
    NewListener(Vector3f(0, 0, 0));
    NewListener(Vector3f(0, 0, 1000)); // a later listener is not measured from
    AudioSource* source = NewSource(NewClip(44100, 0.5f, true));
    Keyframe level[2];
    level[0].time = 2.0f;
    level[0].value = 0.0f;
    level[1].time = 10.0f;
    level[1].value = 1.0f;
    // Curve times are distances here. Both curves run from 2 to 10, which leaves room to test
    // below the first key and beyond the last.
    source->GetPanLevelCurve().Assign(level, level + 2);
    Keyframe spread[2];
    spread[0].time = 2.0f;
    spread[0].value = 0.25f;
    spread[1].time = 10.0f;
    spread[1].value = 0.75f;
    source->GetSpreadCurve().Assign(spread, spread + 2);
    source->Play(0);
    m_Manager->Update();
    const Channel channel = source->GetMainChannel();

    struct Case
    {
        float distance;
        float level;
        float spreadDegrees;
    };
    // Flat tangents: half-way between the keys is half-way between their values.
    const Case cases[] = {{0.0f, 0.0f, 90.0f},   {2.0f, 0.0f, 90.0f},   {6.0f, 0.5f, 180.0f},
                          {10.0f, 1.0f, 270.0f}, {50.0f, 1.0f, 270.0f}, {-6.0f, 0.5f, 180.0f}};
    for (const Case& c : cases)
    {
        TransformOf(*source).SetPosition(Vector3f(c.distance, 0, 0));
        m_Manager->Update();
        // A value outside both valid ranges, so an output that was never written cannot pass for a
        // result.
        float readLevel = -1.0f;
        float readSpread = -1.0f;
        ASSERT_EQ(channel.Get3DPanLevel(&readLevel), kOk);
        ASSERT_EQ(channel.Get3DSpread(&readSpread), kOk);
        EXPECT_NEAR(readLevel, c.level, 1e-5f) << "at " << c.distance;
        EXPECT_NEAR(readSpread, c.spreadDegrees, 1e-3f) << "at " << c.distance;
    }

    // Constant curves, as scripts set them, give their value at every distance.
    source->SetPanLevel(0.3f);
    source->SetSpread(36.0f);
    for (float distance : {0.0f, 50.0f})
    {
        TransformOf(*source).SetPosition(Vector3f(distance, 0, 0));
        m_Manager->Update();
        float readLevel = -1.0f;
        float readSpread = -1.0f;
        channel.Get3DPanLevel(&readLevel);
        channel.Get3DSpread(&readSpread);
        EXPECT_NEAR(readLevel, 0.3f, 1e-6f) << "at " << distance;
        EXPECT_NEAR(readSpread, 36.0f, 1e-4f) << "at " << distance;
    }
}

TEST_F(AudioSourceTest, VelocityIsThePositionChangeTimesTheInverseFrameDelta)
{
    StartFrameClock(50);
    AudioSource* source = NewSource(NewClip(44100, 0.5f, true), Vector3f(1, 2, 3));
    source->Play(0);
    // Runs one frame at the starting position before measuring, so the first step is compared with
    // (1, 2, 3) and not with the origin.
    Frame();
    const Channel channel = source->GetMainChannel();
    struct Step
    {
        Vector3f position;
        Vector3f velocity;
    };
    // At 50 frames a second the inverse delta is 50. In the second step x moves by 0.5, giving 25,
    // and z by -1, giving -50. Staying put for a frame brings the velocity back to 0, and the last
    // step gives -1 * 50 and 2 * 50.
    const Step steps[] = {{Vector3f(1, 2, 3), Vector3f(0, 0, 0)},
                          {Vector3f(1.5f, 2, 2), Vector3f(25, 0, -50)},
                          {Vector3f(1.5f, 2, 2), Vector3f(0, 0, 0)},
                          {Vector3f(0.5f, 4, 2), Vector3f(-50, 100, 0)}};
    for (const Step& step : steps)
    {
        TransformOf(*source).SetPosition(step.position);
        Frame();
        Vector position;
        Vector velocity;
        ASSERT_EQ(channel.Get3DAttributes(&position, &velocity), kOk);
        EXPECT_FLOAT_EQ(position.x, step.position.x);
        EXPECT_FLOAT_EQ(position.y, step.position.y);
        EXPECT_FLOAT_EQ(position.z, step.position.z);
        EXPECT_NEAR(velocity.x, step.velocity.x, 1e-3f);
        EXPECT_NEAR(velocity.y, step.velocity.y, 1e-3f);
        EXPECT_NEAR(velocity.z, step.velocity.z, 1e-3f);
    }
}

// The source stays at the origin and the listener circles it at a constant distance of 1, so
// changes in level come from the cone and not from the roll-off.
TEST_F(AudioSourceTest, TheConeTurnsTheLevelDownOutsideItAndAFullConeChangesNothing)
{
    AudioSource* source = NewSource(NewClip(44100 * 4, 0.5f, true));
    source->SetPanLevel(0.0f); // no panning: the two speakers' sum follows the volume alone
    AudioListener* listener = NewListener(Vector3f(0, 0, 1));
    source->Play(0);
    m_Manager->Update();
    // The level heard 1 m away (inside the minimum distance), at an angle in degrees from the cone's axis (+z).
    auto levelAt = [&](float degrees)
    {
        const float radians = degrees * 3.14159265f / 180.0f;
        TransformOf(*listener).SetPosition(Vector3f(std::sin(radians), 0, std::cos(radians)));
        m_Manager->Update();
        // This block is thrown away: Peak keeps the loudest frame, so a level still moving from
        // the previous angle would spoil the measurement.
        Render(256);
        return Peak(Render(256));
    };
    // Measured before any cone is set, as the reference that the later levels are divided by.
    const float front = levelAt(0.0f);
    ASSERT_GT(front, 0.0f);

    // The inside angle never exceeds the outside one: it narrows first.
    source->SetConeOutsideVolume(0.2f);
    source->SetConeInsideAngle(90.0f);
    source->SetConeOutsideAngle(180.0f);
    float inside = 0.0f, outside = 0.0f, volume = 0.0f;
    ASSERT_EQ(source->GetMainChannel().Get3DConeSettings(&inside, &outside, &volume), AudioKit::kOk);
    EXPECT_EQ(inside, 90.0f);
    EXPECT_EQ(outside, 180.0f);
    EXPECT_FLOAT_EQ(volume, 0.2f);
    struct Case
    {
        float degrees;
        // Cone angles are full widths, so 90 and 180 mean 45 and 90 degrees off the axis. Up to 45
        // the level is untouched and from 90 on it is 0.2. At 67.5, half-way between, it is 1 +
        // 0.5 * (0.2 - 1) = 0.6.
        float share;
    } cases[] = {{0.0f, 1.0f}, {30.0f, 1.0f}, {67.5f, 0.6f}, {90.0f, 0.2f}, {135.0f, 0.2f}, {180.0f, 0.2f}};
    for (const Case& c : cases)
        EXPECT_NEAR(levelAt(c.degrees) / front, c.share, 1e-3f) << c.degrees << " degrees";

    // Refused by the kit, so kept as they were.
    source->SetConeInsideAngle(200.0f);
    source->SetConeOutsideVolume(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(source->GetConeInsideAngle(), 90.0f);
    EXPECT_FLOAT_EQ(source->GetConeOutsideVolume(), 0.2f);

    // Widening goes the other way round: an inside angle of 360 would be refused while the outside
    // one is still 180.
    source->SetConeOutsideAngle(360.0f);
    source->SetConeInsideAngle(360.0f);
    EXPECT_NEAR(levelAt(180.0f) / front, 1.0f, 1e-3f) << "a full cone";
}

// The settings are stored on the source while it has no channel, and Play hands them to the
// channel it creates.
TEST_F(AudioSourceTest, AConeSetWithoutAChannelReachesTheNextOne)
{
    AudioSource* source = NewSource(NewClip(44100, 0.5f, true));
    source->SetConeInsideAngle(60.0f);
    source->SetConeOutsideAngle(120.0f);
    source->SetConeOutsideVolume(0.5f);
    // Refused rather than clamped, unlike SetVolume, which turns 1.5 into 1; the earlier 0.5 has
    // to survive.
    source->SetConeOutsideVolume(2.0f);
    EXPECT_EQ(source->GetConeOutsideVolume(), 0.5f) << "refused without a channel too";
    source->Play(0);
    m_Manager->Update();
    float inside = 0.0f, outside = 0.0f, volume = 0.0f;
    ASSERT_EQ(source->GetMainChannel().Get3DConeSettings(&inside, &outside, &volume), AudioKit::kOk);
    EXPECT_EQ(inside, 60.0f);
    EXPECT_EQ(outside, 120.0f);
    EXPECT_EQ(volume, 0.5f);
    // Reset brings back a full cone with outside volume 1, which turns nothing down in any
    // direction.
    source->Reset();
    EXPECT_EQ(source->GetConeInsideAngle(), 360.0f);
    EXPECT_EQ(source->GetConeOutsideAngle(), 360.0f);
    EXPECT_EQ(source->GetConeOutsideVolume(), 1.0f);
}
