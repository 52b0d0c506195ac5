// The mixer's decoded-sample path against the frame-by-frame arithmetic it replaced, kept here as the reference:
// the resampler's runs on their own, bit for bit, and a second of 32 positioned voices through the whole kit.

#include "Runtime/Audio/AudioKit/AudioKit.h"
#include "Runtime/Audio/AudioKit/AudioKitResampler.h"
#include "Runtime/Audio/AudioKit/AudioKitTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

using namespace AudioKit;
using AudioKitTest::LoopbackSystem;

namespace
{
    /// Deterministic noise in [-0.5, 0.5): every sample differs from its neighbours, so a frame read from the
    /// wrong place or at the wrong fraction shows.
    std::vector<float> MixerTestNoise(size_t samples, uint32_t seed)
    {
        std::vector<float> noise(samples);
        for (float& sample : noise)
        {
            // Unsigned overflow wraps modulo 2^32, so one seed gives the same noise on every run.
            // The shift keeps the top 24 bits, which a float holds exactly: the largest, 16777215
            // / 16777216 - 0.5, stays just under 0.5.
            seed = seed * 1664525u + 1013904223u;
            sample = static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
        }
        return noise;
    }

    /// The mixer's loop over decoded samples as it was, frame by frame: writes frames [offset, frames) of out
    /// and answers the frame after the last one written.
    uint32_t FrameByFrameResample(const std::vector<float>& pcm, int32_t channels, bool loop, double step,
                                  float leftGain, float rightGain, double& voicePosition, float* out, uint32_t offset,
                                  uint32_t frames, bool& ended)
    {
        // Counted in frames, not samples: 2000 stereo samples are 1000 frames. Positions and steps
        // are in frames too.
        const uint64_t length = pcm.size() / static_cast<size_t>(channels);
        ended = false;
        for (uint32_t i = offset; i < frames; ++i)
        {
            // The wrap below works on a copy. voicePosition changes only once a frame has been
            // written, so a voice that starts outside a sound without a loop ends with its
            // position as it was passed in.
            double position = voicePosition;
            if (loop)
            {
                if (position >= static_cast<double>(length) || position < 0.0)
                {
                    // fmod takes the sign of its first argument, hence the added length for
                    // negatives. With 1000 frames, 1505 becomes 505 and -0.5 becomes 999.5.
                    position = std::fmod(position, static_cast<double>(length));
                    if (position < 0.0)
                        position += static_cast<double>(length);
                }
            }
            else if (position >= static_cast<double>(length) || position < 0.0)
            {
                ended = true;
                return i;
            }
            // The position is not negative here, so the truncating cast is a floor and the
            // fraction is never negative.
            const uint64_t whole = static_cast<uint64_t>(position);
            const float fraction = static_cast<float>(position - static_cast<double>(whole));
            uint64_t next = whole + 1;
            // The last frame has no neighbour after it. A loop blends it into frame 0, so 999.75
            // of 1000 mixes a quarter of frame 999 with three quarters of frame 0; without a loop
            // it blends with itself and so holds its value.
            if (next >= length)
                next = loop ? 0 : whole;
            const float* a0 = pcm.data() + whole * channels;
            const float* b0 = pcm.data() + next * channels;
            // The order of these single-precision operations is part of the reference. An
            // algebraically equal form, such as a0 * (1 - fraction) + b0 * fraction, can round
            // differently and break the exact comparison.
            const float left = a0[0] + (b0[0] - a0[0]) * fraction;
            const float right = channels == 1 ? left : a0[1] + (b0[1] - a0[1]) * fraction;
            out[2 * i] = left * leftGain;
            out[2 * i + 1] = right * rightGain;
            voicePosition = position + step;
            // Checked after the step, so the end is reported with the last frame and not at the
            // next block. From 17.25 at unit rate in 1000 frames, the positions run to 999.25,
            // which is 983 frames; the next, 1000.25, ends the voice.
            if (!loop && (voicePosition >= static_cast<double>(length) || voicePosition < 0.0))
            {
                ended = true;
                return i + 1;
            }
        }
        return frames;
    }

    struct ResampleCase
    {
        const char* name;
        int32_t channels;
        // In frames; the test multiplies it by the channel count to get samples.
        uint32_t length;
        bool loop;
        double start;
        // Source frames advanced for each output frame; a negative step plays backwards.
        double step;
        uint32_t first; // frames of each block before the voice starts
    };

    // Steps inside the binade [32768, 65536), whose ulp is 2^-37: the first lies exactly halfway between two
    // multiples of it, so from a position that is an odd multiple the additions alternate between rounding up and
    // down; the second lies just past halfway and always rounds up.
    const double kHalfwayStep = 1.0 + std::ldexp(1.0, -38);
    const double kNearHalfwayStep = 1.0 + std::ldexp(1.0, -38) + std::ldexp(1.0, -60);
    // The two cases that start here use 65536 frames, so four blocks of 1024 at about one frame a
    // frame reach only about 44096 and never leave the binade.
    const double kOddPosition = 40000.0 + std::ldexp(1.0, -37);

    // Four blocks make 4096 frames, so a looping case at unit rate over 1000 frames wraps several
    // times, and a case without a loop can end in the middle of a block. A start at 0.0 lies in no
    // binade, so its first frame takes the resampler's frame-by-frame route before a run can
    // begin.
    const ResampleCase kResampleCases[] = {
        {"unit rate from zero, looping", 1, 1000, true, 0.0, 1.0, 0},
        {"unit rate from a fraction to the end", 1, 1000, false, 17.25, 1.0, 0},
        {"unit rate stereo, starting late in the block", 2, 1000, true, 3.5, 1.0, 300},
        {"forwards, stereo, looping", 2, 700, true, 0.0, 1.37, 0},
        {"half speed", 1, 1000, true, 999.75, 0.5, 0},
        {"backwards to the start, through every binade", 1, 1000, false, 999.5, -0.73, 0},
        {"backwards, stereo, wrapping below zero", 2, 1000, true, 10.5, -1.0, 0},
        {"backwards at unit rate across a binade's edge", 1, 1000, true, 512.0, -1.0, 0},
        {"faster than three frames a frame", 1, 1000, true, 1.0, 2.9, 0},
        {"a step longer than the sound", 2, 1000, true, 5.0, 1500.0, 0},
        {"a tiny step", 1, 1000, false, 500.0, 0.0003, 0},
        {"no step at all", 1, 1000, false, 250.25, 0.0, 0},
        {"a step halfway between two of the binade's multiples", 1, 65536, false, kOddPosition, kHalfwayStep, 0},
        {"a step just past halfway", 2, 65536, false, kOddPosition, kNearHalfwayStep, 0},
        {"starting past the end", 1, 1000, false, 1000.0, 1.0, 0},
        {"starting before the start, looping", 1, 1000, true, -0.5, 1.0, 0},
    };

    // GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace
    // of ResampleCase. Without it a failing case would be printed as raw bytes.
    void PrintTo(const ResampleCase& c, std::ostream* os)
    {
        *os << c.name;
    }

    class AudioKitResamplerRuns : public testing::TestWithParam<ResampleCase>
    {
    };
} // namespace

TEST_P(AudioKitResamplerRuns, GiveTheFrameByFramePositionsAndSamplesExactly)
{
    const ResampleCase& c = GetParam();
    const std::vector<float> pcm = MixerTestNoise(static_cast<size_t>(c.length) * c.channels, 7u);
    // The source holds a pointer into pcm, so pcm has to outlive it and must not be resized.
    const ResampleSource source{pcm.data(), c.channels, c.length, c.loop};
    // The gains differ so that swapped sides show on mono sounds too.
    const ResampleGains gains{0.75f, 0.3125f};
    constexpr uint32_t kBlock = 1024;
    // A value the voice cannot produce: the noise stays within 0.5 and the larger gain is 0.75, so
    // no output exceeds 0.375. A write outside the voice's frames therefore shows.
    constexpr float kUntouched = 7.0f;
    double position = c.start;
    // Each route carries its own position through the blocks, so a difference in one cannot be
    // hidden by the other.
    double referencePosition = c.start;
    // Several blocks, as the mixer calls it: each starts where the last one left the position.
    for (int block = 0; block < 4; ++block)
    {
        SCOPED_TRACE(block);
        // Only the first block can start late. With 300, frames 0 to 299 keep the filler and 724
        // frames are written; later blocks are filled from their beginning.
        const uint32_t first = block == 0 ? c.first : 0;
        std::vector<float> out(2 * kBlock, kUntouched);
        std::vector<float> expected(2 * kBlock, kUntouched);
        bool ended = false;
        bool referenceEnded = false;
        // The result is a frame index within the block, not a count, so a late start is included
        // in it.
        const uint32_t end = Resample(source, c.step, gains, position, out.data(), first, kBlock, &ended);
        const uint32_t referenceEnd =
            FrameByFrameResample(pcm, c.channels, c.loop, c.step, gains.left, gains.right, referencePosition,
                                 expected.data(), first, kBlock, referenceEnded);
        ASSERT_EQ(end, referenceEnd) << "the voice stops on the same frame";
        ASSERT_EQ(ended, referenceEnded);
        // Exact equality on doubles: a difference in the last bit would carry into the blocks that
        // follow, even where this block's samples still agree.
        ASSERT_EQ(position, referencePosition) << "every addition of the step is the one the frames made";
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_EQ(out[i], expected[i]) << "sample " << i << " (frames outside the voice's stay as they were)";
        if (ended)
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, AudioKitResamplerRuns, testing::ValuesIn(kResampleCases),
                         [](const testing::TestParamInfo<ResampleCase>& info)
                         {
                             // GoogleTest accepts only letters, digits and underscores here, so
                             // "half speed" becomes "half_speed". The case names have to stay
                             // distinct after this replacement, not just before it.
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

namespace
{
    /// One voice of the one-second mix, as the reference sees it.
    struct MixerTestVoice
    {
        bool stereo;
        bool loop;
        Vector position;
        Vector velocity;
        // In source frames per second; the sign gives the direction of play.
        float frequency;
        uint32_t start;
    };

    float MixerTestDot(const Vector& a, const Vector& b)
    {
        return a.x * b.x + a.y * b.y + a.z * b.z;
    }
    float MixerTestLength(const Vector& v)
    {
        return std::sqrt(MixerTestDot(v, v));
    }

    /// The mixer's gains and step for a 3D voice at the default distances, cone, spread and pan level, as they
    /// were computed before the resampler's runs.
    void ReferenceGains(const MixerTestVoice& voice, const Vector& listener, const Vector& listenerVelocity,
                        const Vector& forward, const Vector& up, float* leftGain, float* rightGain, double* step)
    {
        const float speedOfSound = 340.0f;
        const Vector toVoice = {voice.position.x - listener.x, voice.position.y - listener.y,
                                voice.position.z - listener.z};
        const float distance = MixerTestLength(toVoice) * 1.0f;
        const float minimum = 1.0f;
        const float d = std::clamp(distance, minimum, 10000.0f);
        float volume = 1.0f;
        // Volume falls as one over the distance: at 4 units it is 1 / (1 + 3) = 0.25. The clamp on
        // d keeps a voice nearer than 1 unit at full volume.
        volume *= std::clamp(minimum / (minimum + 1.0f * (d - minimum)), 0.0f, 1.0f) * 1.0f;
        float pan3D = 0.0f;
        float pitch = 1.0f;
        // Guards the divisions by the length of toVoice. A voice on top of the listener has no
        // direction, so it stays centred with its pitch unchanged.
        if (distance > 1e-6f)
        {
            // up cross forward, in that order; swapping them would exchange left and right. The
            // test's listener, with up (0, 1, 0) and forward (0.6, 0, 0.8), gets (0.8, 0, -0.6).
            const Vector right = {up.y * forward.z - up.z * forward.y, up.z * forward.x - up.x * forward.z,
                                  up.x * forward.y - up.y * forward.x};
            const float rightLength = MixerTestLength(right);
            if (rightLength > 1e-6f)
                pan3D =
                    std::clamp(MixerTestDot(toVoice, right) / (rightLength * MixerTestLength(toVoice)), -1.0f, 1.0f);
            const Vector direction = {toVoice.x / MixerTestLength(toVoice), toVoice.y / MixerTestLength(toVoice),
                                      toVoice.z / MixerTestLength(toVoice)};
            // Both speeds are measured along the line from listener to voice. A listener moving
            // towards the voice raises the pitch and a voice moving away lowers it: receding at 34
            // gives 340 / 374, about 0.91.
            const float listenerTowards = MixerTestDot(listenerVelocity, direction) * 1.0f;
            const float voiceAway = MixerTestDot(voice.velocity, direction) * 1.0f;
            // The floor of a tenth of the speed of sound keeps the denominator positive when a
            // voice approaches at that speed or faster.
            const float denominator = std::max(speedOfSound + voiceAway, speedOfSound * 0.1f);
            pitch = std::clamp((speedOfSound + listenerTowards) / denominator, 0.1f, 10.0f);
        }
        pan3D *= 1.0f - 0.0f / 360.0f;
        const float pan = 0.0f * (1.0f - 1.0f) + pan3D * 1.0f;
        // The side the voice leans to keeps the full volume and only the other is turned down: a
        // pan of 0.5 gives left 0.5 and right 1, and a pan of 0 leaves both at full.
        const float clampedPan = std::clamp(pan, -1.0f, 1.0f);
        *leftGain = volume * std::min(1.0f, 1.0f - clampedPan);
        *rightGain = volume * std::min(1.0f, 1.0f + clampedPan);
        *step = static_cast<double>(voice.frequency) * pitch / 44100;
    }
} // namespace

TEST(AudioKitMixer, ASecondOf32PositionedVoicesIsTheFrameByFrameMix)
{
    constexpr uint32_t kRate = 44100;
    constexpr uint32_t kLoopFrames = 44100;
    constexpr uint32_t kShortFrames = 9000;
    const std::vector<float> monoLoop = MixerTestNoise(kLoopFrames, 1u);
    const std::vector<float> stereoLoop = MixerTestNoise(2 * kLoopFrames, 2u);
    const std::vector<float> monoShort = MixerTestNoise(kShortFrames, 3u);
    const std::vector<float> stereoShort = MixerTestNoise(2 * kShortFrames, 4u);

    LoopbackSystem system;
    ASSERT_EQ(system.InitResult(), kOk);
    const Vector listener{0.5f, 0.25f, -1.0f};
    const Vector listenerVelocity{0.0f, 0.0f, 0.0f};
    const Vector forward{0.6f, 0.0f, 0.8f};
    const Vector up{0.0f, 1.0f, 0.0f};
    ASSERT_EQ(system->Set3DListenerAttributes(0, &listener, &listenerVelocity, &forward, &up), kOk);
    // The order matters: the index used in PlaySound adds 2 for a sound without a loop and 1 for
    // stereo.
    const Sound sounds[4] = {
        system.SoundFrom(AudioFixtures::Wav(monoLoop, 1, kRate, -32), Mode::k3D | Mode::kLoopNormal),
        system.SoundFrom(AudioFixtures::Wav(stereoLoop, 2, kRate, -32), Mode::k3D | Mode::kLoopNormal),
        system.SoundFrom(AudioFixtures::Wav(monoShort, 1, kRate, -32), Mode::k3D),
        system.SoundFrom(AudioFixtures::Wav(stereoShort, 2, kRate, -32), Mode::k3D)};

    // Rates at one frame a frame, faster, slower and backwards; still voices and moving ones (whose doppler
    // shift makes any rate fractional); looping voices and ones that end within the second.
    const float rates[] = {1.0f, 1.0f, 0.75f, 1.5f, -1.0f, -0.6f, 1.3333f, 1.0f};
    std::vector<MixerTestVoice> voices;
    for (int i = 0; i < 32; ++i)
    {
        MixerTestVoice voice;
        voice.stereo = i % 3 == 1;
        voice.loop = i % 4 < 3;
        const float angle = static_cast<float>(i) * 0.7f;
        voice.position = {std::cos(angle) * (2.0f + i), 0.1f * static_cast<float>(i % 5), std::sin(angle) * (2.0f + i)};
        voice.velocity = i % 5 == 2 || i % 5 == 4 ? Vector{3.0f - i * 0.5f, 0.0f, 1.5f} : Vector{0.0f, 0.0f, 0.0f};
        // The i / 4 term shifts the rates every four voices. Without it the voices that do not
        // loop, where i % 4 is 3, would meet only two entries of the table; with it those eight
        // voices meet all eight.
        voice.frequency = static_cast<float>(kRate) * rates[(i + i / 4) % 8];
        const uint32_t length = voice.loop ? kLoopFrames : kShortFrames;
        // The remainder keeps the start inside the sound: voice 31 does not loop, so 30907 becomes
        // frame 3907 of 9000.
        voice.start = static_cast<uint32_t>(i * 997) % length;
        voices.push_back(voice);

        Channel channel;
        // Started paused, so that position, velocity, frequency and start frame are all set before
        // the first frame is mixed. Unpausing comes last.
        ASSERT_EQ(system->PlaySound(-1, sounds[(voice.loop ? 0 : 2) + (voice.stereo ? 1 : 0)], true, &channel), kOk);
        ASSERT_EQ(channel.Set3DAttributes(&voice.position, &voice.velocity), kOk);
        ASSERT_EQ(channel.SetFrequency(voice.frequency), kOk);
        ASSERT_EQ(channel.SetPosition(voice.start, TimeUnit::kPCM), kOk);
        ASSERT_EQ(channel.SetPaused(false), kOk);
    }
    const std::vector<float> out = system.Render(kRate);

    // The reference: each voice frame by frame over the whole second, added into the mix in voice order as the
    // group's buffer adds them.
    std::vector<float> expected(2 * static_cast<size_t>(kRate), 0.0f);
    std::vector<float> voiceOut(expected.size());
    int endedVoices = 0;
    for (const MixerTestVoice& voice : voices)
    {
        float leftGain = 0.0f;
        float rightGain = 0.0f;
        double step = 0.0;
        ReferenceGains(voice, listener, listenerVelocity, forward, up, &leftGain, &rightGain, &step);
        const std::vector<float>& pcm =
            voice.loop ? (voice.stereo ? stereoLoop : monoLoop) : (voice.stereo ? stereoShort : monoShort);
        // The resampler stops writing when a voice ends, so without this the tail of an earlier
        // voice would be added again.
        std::fill(voiceOut.begin(), voiceOut.end(), 0.0f);
        double position = static_cast<double>(voice.start);
        bool ended = false;
        FrameByFrameResample(pcm, voice.stereo ? 2 : 1, voice.loop, step, leftGain, rightGain, position,
                             voiceOut.data(), 0, kRate, ended);
        endedVoices += ended ? 1 : 0;
        for (size_t i = 0; i < expected.size(); ++i)
            expected[i] += voiceOut[i];
    }
    // Guards the test's own data: the mix has to contain voices that end and voices that play on,
    // or one of the two paths would go unchecked.
    ASSERT_GT(endedVoices, 0) << "some voices end within the second";
    ASSERT_LT(endedVoices, 32);

    ASSERT_EQ(out.size(), expected.size());
    float peak = 0.0f;
    for (size_t i = 0; i < out.size(); ++i)
    {
        // Taken from the reference, so that two silent buffers cannot pass by agreeing with each
        // other.
        peak = std::max(peak, std::fabs(expected[i]));
        ASSERT_NEAR(out[i], expected[i], 1e-6f) << "frame " << i / 2 << (i % 2 == 0 ? " left" : " right");
    }
    EXPECT_GT(peak, 0.1f) << "the mix is not silence";
}

TEST(AudioKitMixer, WaveDataIsTheLastFramesPlayedWhateverTheBlockLength)
{
    constexpr uint32_t kRing = 16384; // the frames the kit keeps
    const std::vector<float> noise = MixerTestNoise(2 * 44100, 5u);
    // Blocks that divide the ring, that do not, and one longer than the ring.
    for (uint32_t block : {256u, 1000u, 20000u})
    {
        SCOPED_TRACE(block);
        LoopbackSystem system(100, block);
        ASSERT_EQ(system.InitResult(), kOk);
        // The sound has 44100 frames and at least 54152 are rendered, so it has to loop to be
        // still playing when the wave data is read.
        const Sound sound = system.SoundFrom(AudioFixtures::Wav(noise, 2, 44100, -32), Mode::kLoopNormal);
        Channel channel;
        ASSERT_EQ(system->PlaySound(-1, sound, false, &channel), kOk);
        // Whole blocks, so the kit has mixed exactly what was rendered, and the ring has wrapped at least twice.
        const uint32_t blocks = (3 * kRing + 5000 + block - 1) / block;
        // Rounded up to whole blocks: 54152 frames become 212 blocks of 256, 55 of 1000 or 3 of
        // 20000.
        const std::vector<float> out = system.Render(blocks * block);
        for (int32_t side = 0; side < 2; ++side)
        {
            std::vector<float> wave(kRing, 7.0f);
            std::vector<float> voiceWave(kRing, 7.0f);
            ASSERT_EQ(system->GetWaveData(wave.data(), kRing, side), kOk);
            ASSERT_EQ(channel.GetWaveData(voiceWave.data(), kRing, side), kOk);
            // Wave data runs from oldest to newest, so its first frame matches the one kRing
            // frames before the end of the output, which is interleaved and holds two floats a
            // frame.
            const size_t start = out.size() / 2 - kRing;
            for (uint32_t i = 0; i < kRing; ++i)
            {
                ASSERT_NEAR(wave[i], out[2 * (start + i) + side], 1e-6f) << "frame " << i << " of side " << side;
                ASSERT_EQ(voiceWave[i], wave[i]) << "one voice at full volume in the middle is the whole mix";
            }
        }
    }
}

TEST(AudioKitMixer, AVoiceOnASlotThatPlayedBeforeStartsWithSilentWaveData)
{
    constexpr uint32_t kRing = 16384; // the frames the kit keeps
    LoopbackSystem system;
    ASSERT_EQ(system.InitResult(), kOk);
    const Sound sound =
        system.SoundFrom(AudioFixtures::Wav(MixerTestNoise(2 * 44100, 6u), 2, 44100, -32), Mode::kLoopNormal);
    Channel first;
    // Both voices are asked for on channel 0, so the second takes over the slot while the first,
    // which loops, is still playing.
    ASSERT_EQ(system->PlaySound(0, sound, false, &first), kOk);
    system.Render(kRing); // the whole ring, so that anything left of it shows wherever the next voice reads
    const auto allZero = [](const std::vector<float>& wave)
    { return std::all_of(wave.begin(), wave.end(), [](float v) { return v == 0.0f; }); };
    std::vector<float> wave(kRing, 7.0f);
    ASSERT_EQ(first.GetWaveData(wave.data(), kRing, 0), kOk);
    // Without this, the silence expected of the second voice would prove nothing.
    ASSERT_FALSE(allZero(wave)) << "the first voice has played";

    Channel second;
    // Paused, so no frame of its own is mixed before the wave data is read.
    ASSERT_EQ(system->PlaySound(0, sound, true, &second), kOk);
    // Refilled with a value other than zero, so the check passes only if GetWaveData writes the
    // silence itself.
    std::fill(wave.begin(), wave.end(), 7.0f);
    ASSERT_EQ(second.GetWaveData(wave.data(), kRing, 0), kOk);
    EXPECT_TRUE(allZero(wave)) << "nothing of the first voice is left before the second one is mixed";
    ASSERT_EQ(second.SetPaused(false), kOk);
    const std::vector<float> out = system.Render(1024);
    ASSERT_EQ(second.GetWaveData(wave.data(), kRing, 1), kOk);
    // One block of 1024 leaves the first 15360 of the 16384 frames from before the voice began.
    // This reads the right side; the check before the mix read the left.
    EXPECT_TRUE(allZero(std::vector<float>(wave.begin(), wave.end() - 1024))) << "before its first block: silence";
    // The block just mixed sits at the end of the wave data, so its frame i is at 15360 + i.
    for (int i = 0; i < 1024; ++i)
        ASSERT_NEAR(wave[kRing - 1024 + i], out[2 * i + 1], 1e-6f) << "frame " << i << " of its first block";
}
