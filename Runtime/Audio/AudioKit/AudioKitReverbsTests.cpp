/*
 * Plays a one-sample click through a loopback system and measures the energy left in the recording
 * once the direct sound is over, which is the reverb's tail. ReverbRig sets up the system, the
 * click and the reverb zones, while TailAfterClick runs a whole scene and reduces it to one
 * number. Zones are placed relative to a listener at the origin, so their distance from it sets
 * the reverb's weight. The tests cover decay, fading with distance, stopping at a block's edge,
 * and rejected or failing calls.
 */
#include "Runtime/Audio/AudioKit/AudioKit.h"
#include "Runtime/Audio/AudioKit/AudioKitTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace AudioKit;
using AudioKitTest::LoopbackSystem;

namespace
{
    constexpr int32_t kReverbRate = 44100;

    /// A system whose listener stands at the origin, with a 3D click (one loud sample) ready to play beside it.
    struct ReverbRig
    {
        LoopbackSystem system;
        Sound click;

        ReverbRig()
        {
            // At 44100 Hz the 64 samples last about 1.5 ms, so the dry click is long finished when
            // the tail windows open at 20 ms.
            std::vector<float> samples(64, 0.0f);
            samples[0] = 1.0f;
            click = system.SoundFrom(AudioFixtures::Wav(samples, 1, kReverbRate, -32), Mode::k3D);
        }

        void Click()
        {
            Channel channel;
            // Started paused so that the position is in place before the first frame is mixed. A
            // failed ASSERT leaves only Click, not the test that called it.
            ASSERT_EQ(system->PlaySound(-1, click, true, &channel), kOk);
            const Vector beside{0.0f, 0.0f, 0.5f};
            channel.Set3DAttributes(&beside, nullptr);
            channel.SetPaused(false);
        }

        // The Reverb returned is only a handle: callers may drop it and the zone goes on playing,
        // as TailAfterClick does.
        Reverb Zone(const Vector& at, float minDistance, float maxDistance)
        {
            Reverb reverb;
            EXPECT_EQ(system->CreateReverb(&reverb), kOk);
            EXPECT_EQ(reverb.Set3DAttributes(&at, minDistance, maxDistance), kOk);
            return reverb;
        }
    };

    /// Energy of both channels over frames [from, to) of a recording.
    double Energy(const std::vector<float>& stereo, size_t from, size_t to)
    {
        double sum = 0.0;
        // Frames become interleaved samples by doubling, and the end is cut to the recording's
        // length, so a window reaching past it just sums less.
        for (size_t i = 2 * from; i < 2 * std::min(to, stereo.size() / 2); ++i)
            sum += static_cast<double>(stereo[i]) * stereo[i];
        return sum;
    }

    /// The click's tail after the direct sound: from 20 ms to `seconds` after it.
    double TailAfterClick(const Vector& zoneAt, float minDistance, float maxDistance, double seconds)
    {
        ReverbRig rig;
        // An infinite x is the callers' way of asking for no reverb at all.
        if (std::isfinite(zoneAt.x))
            rig.Zone(zoneAt, minDistance, maxDistance);
        rig.Click();
        // The extra 0.1 s leaves room for a late first frame, since the window is counted from the
        // click's first non-zero frame and not from the start of the recording.
        const std::vector<float> out = rig.system.Render(static_cast<uint32_t>(kReverbRate * (seconds + 0.1)));
        const int64_t first = AudioKitTest::FirstNonZeroFrame(out);
        EXPECT_GE(first, 0);
        return Energy(out, static_cast<size_t>(first) + kReverbRate / 50,
                      static_cast<size_t>(first + kReverbRate * seconds));
    }
} // namespace

TEST(AudioKitReverbs, AListenerInsideHearsTheTailForAboutTheDecayTime)
{
    const Vector here{0.0f, 0.0f, 0.0f};
    const double none = TailAfterClick({std::numeric_limits<float>::infinity(), 0, 0}, 0, 0, 1.5);
    EXPECT_EQ(none, 0.0) << "without a reverb a click is only the click";
    // The default properties: a generic room of 1.49 s.
    ReverbRig rig;
    rig.Zone(here, 10.0f, 15.0f);
    rig.Click();
    const std::vector<float> out = rig.system.Render(2 * kReverbRate);
    const int64_t first = AudioKitTest::FirstNonZeroFrame(out);
    ASSERT_GE(first, 0);
    const size_t start = static_cast<size_t>(first);
    // The early window runs from 20 to 200 ms after the click (frames 882 to 8820), the late one
    // from 1.3 to 1.5 s, just before the default decay time.
    const double early = Energy(out, start + kReverbRate / 50, start + kReverbRate / 5);
    const double atDecay = Energy(out, start + kReverbRate * 13 / 10, start + kReverbRate * 3 / 2);
    EXPECT_GT(early, 1e-4);
    EXPECT_GT(atDecay, 0.0) << "still ringing near the decay time";
    // The bound is on energy, where a factor of 1e-3 is 30 dB, so it leaves a wide margin around
    // the expected decay.
    EXPECT_LT(atDecay, early * 1e-3) << "but about 60 dB down";
}

TEST(AudioKitReverbs, TheEffectFadesLinearlyFromMinimumToMaximum)
{
    // With distances 10 and 20, the listener is 3, 15 and 25 away, giving weights 1, 0.5 and 0.
    // The click stays beside the listener each time, so only the weight differs.
    const double inside = TailAfterClick({3.0f, 0.0f, 0.0f}, 10.0f, 20.0f, 0.5);
    const double halfway = TailAfterClick({15.0f, 0.0f, 0.0f}, 10.0f, 20.0f, 0.5);
    const double beyond = TailAfterClick({25.0f, 0.0f, 0.0f}, 10.0f, 20.0f, 0.5);
    ASSERT_GT(inside, 0.0);
    // Half the amplitude is a quarter of the energy.
    EXPECT_NEAR(halfway / inside, 0.25, 0.03);
    // Exactly zero, not merely small: at weight 0 no reverb is chosen and the bus adds nothing to
    // the mix.
    EXPECT_EQ(beyond, 0.0);
}

TEST(AudioKitReverbs, InactiveOrReleasedReverbsStopAtTheNextBlock)
{
    ReverbRig rig;
    Reverb reverb = rig.Zone({0.0f, 0.0f, 0.0f}, 10.0f, 15.0f);
    rig.Click();
    const std::vector<float> ringing = rig.system.Render(4096);
    EXPECT_GT(Energy(ringing, 2048, 4096), 0.0);
    ASSERT_EQ(reverb.SetActive(false), kOk);
    bool active = true;
    reverb.GetActive(&active);
    EXPECT_FALSE(active);
    // The dry click ended long ago, so any energy here could only be the tail; the whole block
    // must be silent, from its first frame.
    EXPECT_EQ(Energy(rig.system.Render(1024), 0, 1024), 0.0);
    ASSERT_EQ(reverb.SetActive(true), kOk);
    // A new click is needed because the old tail was thrown away while the reverb was inactive.
    rig.Click();
    EXPECT_GT(Energy(rig.system.Render(4096), 2048, 4096), 0.0) << "active again, a new click rings";
    ASSERT_EQ(reverb.Release(), kOk);
    EXPECT_EQ(Energy(rig.system.Render(1024), 0, 1024), 0.0);
    // Release cleared this object's handle, so further calls find no slot.
    EXPECT_EQ(reverb.SetActive(true), kErrInvalidHandle);
}

TEST(AudioKitReverbs, PropertiesAttributesAndBadInput)
{
    ReverbRig rig;
    Reverb reverb;
    ASSERT_EQ(rig.system->CreateReverb(&reverb), kOk);
    ReverbProperties properties;
    properties.decayTime = 7.0f;
    properties.room = -500;
    ASSERT_EQ(reverb.SetProperties(&properties), kOk);
    ReverbProperties back;
    ASSERT_EQ(reverb.GetProperties(&back), kOk);
    EXPECT_EQ(back.room, -500);
    EXPECT_FLOAT_EQ(back.decayTime, 7.0f);
    const Vector at{1.0f, 2.0f, 3.0f};
    ASSERT_EQ(reverb.Set3DAttributes(&at, 2.0f, 4.0f), kOk);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Vector bad{nan, 0.0f, 0.0f};
    EXPECT_EQ(reverb.Set3DAttributes(&bad, 2.0f, 4.0f), kErrInvalidParam);
    EXPECT_EQ(reverb.Set3DAttributes(&at, nan, 4.0f), kErrInvalidParam);
    EXPECT_EQ(reverb.Set3DAttributes(&at, 5.0f, 4.0f), kErrInvalidParam) << "the maximum is never below the minimum";
    Vector position;
    float minDistance = 0.0f;
    float maxDistance = 0.0f;
    // Reading back the values of the one accepted call shows that the three rejected ones changed
    // nothing, not even the arguments that were valid.
    ASSERT_EQ(reverb.Get3DAttributes(&position, &minDistance, &maxDistance), kOk);
    EXPECT_EQ(position.y, 2.0f);
    EXPECT_EQ(minDistance, 2.0f);
    EXPECT_EQ(maxDistance, 4.0f);
    EXPECT_EQ(reverb.SetProperties(nullptr), kErrInvalidParam);
    EXPECT_EQ(Reverb().SetActive(true), kErrInvalidHandle);

    // Words that are not finite never reach the bus: the mix stays finite.
    properties.decayTime = nan;
    properties.diffusion = std::numeric_limits<float>::infinity();
    ASSERT_EQ(reverb.SetProperties(&properties), kOk);
    const Vector here{0.0f, 0.0f, 0.0f};
    // Moves the listener inside the minimum distance, so the bus really runs with these
    // properties; from (1, 2, 3) with a maximum of 4 the weight would be only partial.
    reverb.Set3DAttributes(&here, 10.0f, 20.0f);
    rig.Click();
    for (const float sample : rig.system.Render(4096))
        ASSERT_TRUE(std::isfinite(sample));

    System::InjectFailure("CreateReverb", kErrMemory);
    Reverb failed;
    EXPECT_EQ(rig.system->CreateReverb(&failed), kErrMemory);
    EXPECT_TRUE(failed.IsNull());
    EXPECT_EQ(failed.SetActive(true), kErrInvalidHandle) << "calls on the missing reverb fail harmlessly";
    // The injection is set on System itself and not on this rig, so it is cleared before other
    // tests run.
    System::ClearInjectedFailures();
}
