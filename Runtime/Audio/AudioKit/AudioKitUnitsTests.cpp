/*
 * Plays short float WAVs through the effect units on the master group of a loopback system and
 * checks what comes out. The parameter tests talk to a unit directly; the signal tests go through
 * RenderThrough, which builds a fresh rig, adds the units, plays the signal and returns
 * interleaved stereo. Most expectations compare such a render with a second one made without
 * units, or measure from the first non-zero frame. The reverb tests reach RenderThrough through
 * ReverbTail and compare energies of stretches of the tail.
 */
#include "Runtime/Audio/AudioKit/AudioKit.h"
#include "Runtime/Audio/AudioKit/AudioKitTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <ostream>
#include <vector>

using namespace AudioKit;

namespace
{
    /// A started loopback system at one output rate, playing one float WAV through the master group.
    class UnitRig
    {
    public:
        // Output kind, rate and block size are set before Init, which starts the system with them.
        // The master group is fetched last, from the running system.
        explicit UnitRig(int32_t rate = 44100)
        {
            System::Create(&m_System);
            m_System->SetOutput(OutputType::kLoopback);
            m_System->SetSoftwareFormat(rate);
            m_System->SetDSPBufferSize(1024, 4);
            EXPECT_EQ(m_System->Init(32, 0, nullptr), kOk);
            m_System->GetMasterChannelGroup(&m_Master);
        }
        ~UnitRig() { m_System->Release(); }
        // The destructor releases the system, so a copied rig would release the same one twice.
        UnitRig(const UnitRig&) = delete;
        UnitRig& operator=(const UnitRig&) = delete;

        // Sets the parameters in list order, so a later entry for the same index wins; ReverbTail
        // builds on this. The unit joins the group after that, so the first block it processes
        // already has its settings. The checks are EXPECT because googletest's ASSERT returns
        // without a value and so does not compile in a function that returns one.
        DSP AddUnit(int32_t type, const std::vector<std::pair<int32_t, float>>& parameters)
        {
            DSP unit;
            EXPECT_EQ(m_System->CreateDSPByType(type, &unit), kOk);
            for (const auto& [index, value] : parameters)
                EXPECT_EQ(unit.SetParameter(index, value), kOk) << "parameter " << index;
            EXPECT_EQ(m_Master.AddDSP(unit), kOk);
            return unit;
        }

        // Starts the signal on a free channel, not paused. Sound comes out once Render pulls
        // frames, so units must be on the group before that.
        void Play(const std::vector<float>& mono, int32_t rate)
        {
            const std::vector<uint8_t> wav = AudioFixtures::Wav(mono, 1, rate, -32);
            CreateSoundExInfo info;
            // The WAV is passed as a bare pointer, so its size has to travel in the info.
            info.length = static_cast<uint32_t>(wav.size());
            Sound sound;
            // A failed ASSERT leaves Play but not its caller: the render then goes on without the
            // sound, and the test is already marked as failed.
            ASSERT_EQ(
                m_System->CreateSound(reinterpret_cast<const char*>(wav.data()), Mode::kOpenMemory, &info, &sound),
                kOk);
            Channel channel;
            ASSERT_EQ(m_System->PlaySound(-1, sound, false, &channel), kOk);
        }

        // Two floats a frame, left then right, so frame i sits at out[2 * i] and out[2 * i + 1].
        std::vector<float> Render(uint32_t frames)
        {
            std::vector<float> out(2 * static_cast<size_t>(frames));
            EXPECT_EQ(m_System->RenderLoopback(out.data(), frames), kOk);
            return out;
        }

        System* operator->() { return m_System; }

    private:
        System* m_System = nullptr;
        ChannelGroup m_Master;
    };

    /// What the mix renders of `mono` with the given units on the master group (none: the reference).
    std::vector<float>
    RenderThrough(const std::vector<float>& mono, uint32_t frames,
                  const std::vector<std::pair<int32_t, std::vector<std::pair<int32_t, float>>>>& units,
                  int32_t rate = 44100, bool bypass = false)
    {
        // A new rig for each render keeps delay lines and filter state of one render out of the
        // next. The WAV gets the rate of the mix, so tests can count frames of the input and the
        // output one to one.
        UnitRig rig(rate);
        // Bypass is switched on after the unit has joined the group but before anything plays, so
        // no frame passes through an active unit first.
        for (const auto& [type, parameters] : units)
            rig.AddUnit(type, parameters).SetBypass(bypass);
        rig.Play(mono, rate);
        return rig.Render(frames);
    }

    /// Root mean square of the left channel over frames [from, to).
    double LeftRms(const std::vector<float>& stereo, size_t from, size_t to)
    {
        // The range must not be empty: with from equal to to, the division is 0 / 0 and the result
        // NaN, which fails any bound it is compared with.
        double sum = 0.0;
        for (size_t i = from; i < to; ++i)
            sum += static_cast<double>(stereo[2 * i]) * stereo[2 * i];
        return std::sqrt(sum / static_cast<double>(to - from));
    }

    // Needs at least one frame, since frame 0 is written without a check. The zeros after it give
    // the sound a length.
    std::vector<float> Impulse(uint32_t frames, float amplitude)
    {
        std::vector<float> mono(frames, 0.0f);
        mono[0] = amplitude;
        return mono;
    }

    /// A few unrelated sines: something every unit changes.
    std::vector<float> Busy(uint32_t frames, int32_t rate)
    {
        std::vector<float> mono(frames);
        for (uint32_t i = 0; i < frames; ++i)
        {
            // The three amplitudes add up to 0.6, so the signal stays below full scale however the
            // sines line up.
            const double t = static_cast<double>(i) / rate;
            mono[i] = static_cast<float>(0.3 * std::sin(2 * M_PI * 220 * t) + 0.2 * std::sin(2 * M_PI * 3100 * t) +
                                         0.1 * std::sin(2 * M_PI * 9300 * t));
        }
        return mono;
    }
} // namespace

// [SECTION] Parameters

struct ParameterCase
{
    int32_t type;
    int32_t index;
    // The value a new unit reports before anything is set.
    float initial;
    // Both bounds belong to the range: a request beyond one is stored as the bound itself.
    float minimum;
    float maximum;
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// ParameterCase. Without it a failing case is printed as raw bytes.
void PrintTo(const ParameterCase& c, std::ostream* os)
{
    *os << "type " << c.type << " parameter " << c.index;
}

class AudioKitUnitParameters : public ::testing::TestWithParam<ParameterCase>
{
};

// One unit goes through the steps in order, and the later ones lean on the earlier: the refusals
// are tried while the stored value is the maximum. A clamped minus infinity would then show as the
// minimum. A clamped plus infinity would look the same as before, so there the returned code tells
// the difference.
TEST_P(AudioKitUnitParameters, DefaultClampAndRefusal)
{
    const ParameterCase c = GetParam();
    UnitRig rig;
    DSP unit;
    ASSERT_EQ(rig->CreateDSPByType(c.type, &unit), kOk);
    // No row has -1 as its default, so a GetParameter that leaves the value untouched is noticed.
    float value = -1.0f;
    ASSERT_EQ(unit.GetParameter(c.index, &value), kOk);
    EXPECT_FLOAT_EQ(value, c.initial);
    // Out of range is not an error but a clamp. For the low-pass cutoff, 10 - 1000 = -990 reads
    // back as 10, and 22000 + 1000 = 23000 as 22000.
    ASSERT_EQ(unit.SetParameter(c.index, c.minimum - 1000.0f), kOk);
    unit.GetParameter(c.index, &value);
    EXPECT_FLOAT_EQ(value, c.minimum);
    ASSERT_EQ(unit.SetParameter(c.index, c.maximum + 1000.0f), kOk);
    unit.GetParameter(c.index, &value);
    EXPECT_FLOAT_EQ(value, c.maximum);
    for (const float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity()})
    {
        EXPECT_EQ(unit.SetParameter(c.index, bad), kErrInvalidParam);
        unit.GetParameter(c.index, &value);
        EXPECT_FLOAT_EQ(value, c.maximum) << "a refused value changes nothing";
    }
}

// Columns are type, index, default, minimum, maximum. The reverb rows reaching down to -10000 are
// levels in hundredths of a decibel: 2000 is +20 dB, a factor of 10, and -10000 is -100 dB.
INSTANTIATE_TEST_SUITE_P(
    Table, AudioKitUnitParameters,
    ::testing::Values(
        ParameterCase{DSPType::kGain, 0, 1.0f, 0.0f, 16.0f},
        ParameterCase{DSPType::kLowPass, 0, 5000.0f, 10.0f, 22000.0f},
        ParameterCase{DSPType::kLowPass, 1, 1.0f, 1.0f, 10.0f},
        ParameterCase{DSPType::kHighPass, 0, 5000.0f, 10.0f, 22000.0f},
        ParameterCase{DSPType::kHighPass, 1, 1.0f, 1.0f, 10.0f},
        ParameterCase{DSPType::kEcho, 0, 500.0f, 10.0f, 5000.0f}, ParameterCase{DSPType::kEcho, 1, 0.5f, 0.0f, 1.0f},
        ParameterCase{DSPType::kEcho, 3, 1.0f, 0.0f, 1.0f}, ParameterCase{DSPType::kEcho, 4, 1.0f, 0.0f, 1.0f},
        ParameterCase{DSPType::kDistortion, 0, 0.5f, 0.0f, 1.0f}, ParameterCase{DSPType::kChorus, 0, 0.5f, 0.0f, 1.0f},
        ParameterCase{DSPType::kChorus, 3, 0.5f, 0.0f, 1.0f}, ParameterCase{DSPType::kChorus, 4, 40.0f, 0.1f, 100.0f},
        ParameterCase{DSPType::kChorus, 5, 0.8f, 0.0f, 20.0f}, ParameterCase{DSPType::kChorus, 6, 0.03f, 0.0f, 1.0f},
        ParameterCase{DSPType::kChorus, 7, 0.0f, 0.0f, 1.0f}, ParameterCase{DSPType::kReverb, 0, 0.0f, -10000.0f, 0.0f},
        ParameterCase{DSPType::kReverb, 4, 1.0f, 0.1f, 20.0f},
        ParameterCase{DSPType::kReverb, 6, -10000.0f, -10000.0f, 1000.0f},
        ParameterCase{DSPType::kReverb, 7, 0.02f, 0.0f, 0.3f},
        ParameterCase{DSPType::kReverb, 8, 0.0f, -10000.0f, 2000.0f},
        ParameterCase{DSPType::kReverb, 9, 0.04f, 0.0f, 0.1f},
        ParameterCase{DSPType::kReverb, 10, 100.0f, 0.0f, 100.0f},
        ParameterCase{DSPType::kReverb, 12, 5000.0f, 20.0f, 20000.0f},
        ParameterCase{DSPType::kReverb, 14, 250.0f, 20.0f, 1000.0f}));

TEST(AudioKitUnits, UnknownTypesAndIndicesAreRefused)
{
    UnitRig rig;
    DSP unit;
    // Values that no unit answers to, with gaps between valid types, zero and a negative among
    // them.
    for (const int32_t type : {0, 2, 4, 7, 19, -1})
        EXPECT_EQ(rig->CreateDSPByType(type, &unit), kErrInvalidParam) << "type " << type;
    struct
    {
        int32_t type;
        // Number of parameters, so the last valid index is one less. The echo has 5: index 4 is
        // answered, index 5 is refused.
        int32_t count;
    } counts[] = {{DSPType::kGain, 1},       {DSPType::kLowPass, 2}, {DSPType::kHighPass, 2}, {DSPType::kEcho, 5},
                  {DSPType::kDistortion, 1}, {DSPType::kChorus, 8},  {DSPType::kReverb, 15}};
    for (const auto& c : counts)
    {
        ASSERT_EQ(rig->CreateDSPByType(c.type, &unit), kOk);
        float value = 0.0f;
        EXPECT_EQ(unit.GetParameter(c.count - 1, &value), kOk) << "type " << c.type;
        EXPECT_EQ(unit.GetParameter(c.count, &value), kErrInvalidParam) << "type " << c.type;
        EXPECT_EQ(unit.SetParameter(c.count, 0.0f), kErrInvalidParam) << "type " << c.type;
        EXPECT_EQ(unit.SetParameter(-1, 0.0f), kErrInvalidParam) << "type " << c.type;
        // The unit was not added to a group, so it is released here before the handle takes the
        // next one.
        ASSERT_EQ(unit.Release(), kOk);
    }
}

// [SECTION] Signals

struct FilterCase
{
    const char* name;
    int32_t type;
    // Cutoff and tone are in Hz.
    float cutoff;
    float tone;
    // Allowed level change against the unfiltered render, bounds included. The cutting rows use
    // -200 as a floor that still catches silence: the logarithm of a zero level is minus infinity
    // and fails it.
    double minimumDb;
    double maximumDb;
};

void PrintTo(const FilterCase& c, std::ostream* os)
{
    *os << c.name;
}

class AudioKitUnitFilters : public ::testing::TestWithParam<FilterCase>
{
};

TEST_P(AudioKitUnitFilters, ToneLevelAfterTheFilter)
{
    const FilterCase c = GetParam();
    const int32_t rate = 44100;
    // As long as the sine itself. The measured window, frames 4096 to 12288, leaves out the first
    // and the last quarter, where the filter is still settling or the sound may be ending.
    const uint32_t frames = 16384;
    const std::vector<float> sine = AudioFixtures::Sine(frames, 1, rate, c.tone);
    const std::vector<float> reference = RenderThrough(sine, frames, {});
    // Index 0 is the cutoff; index 1 is held at 1, the bottom of its range.
    const std::vector<float> filtered = RenderThrough(sine, frames, {{c.type, {{0, c.cutoff}, {1, 1.0f}}}});
    // After the filter settles: the level change in dB of the steady tone.
    const double db = 20.0 * std::log10(LeftRms(filtered, 4096, 12288) / LeftRms(reference, 4096, 12288));
    EXPECT_GE(db, c.minimumDb) << c.name;
    EXPECT_LE(db, c.maximumDb) << c.name;
}

// The cut tones lie three octaves or more from the cutoff (8000 Hz against 1000, 100 Hz against
// 1000). A change of -20 dB means at most a tenth of the amplitude is left.
INSTANTIATE_TEST_SUITE_P(
    Table, AudioKitUnitFilters,
    ::testing::Values(FilterCase{"low-pass passes", DSPType::kLowPass, 1000.0f, 100.0f, -1.0, 1.0},
                      FilterCase{"low-pass cuts", DSPType::kLowPass, 1000.0f, 8000.0f, -200.0, -20.0},
                      FilterCase{"high-pass passes", DSPType::kHighPass, 1000.0f, 8000.0f, -1.0, 1.0},
                      FilterCase{"high-pass cuts", DSPType::kHighPass, 1000.0f, 100.0f, -200.0, -20.0}));

class AudioKitEcho : public ::testing::TestWithParam<int32_t>
{
};

// The sound is 256 frames long and the first repeat comes thousands of frames later, so the
// repeats stand alone against silence.
TEST_P(AudioKitEcho, AnImpulseReturnsAfterTheDelayAtTheDecay)
{
    const int32_t rate = GetParam();
    // Divides evenly for both rates, 4410 and 4800 frames, so a repeat falls on a whole frame.
    const uint32_t delay = static_cast<uint32_t>(rate / 10); // 100 ms
    // 32768 frames hold the third repeat at the higher rate, which comes 3 * 4800 = 14400 frames
    // after the impulse.
    const std::vector<float> out =
        RenderThrough(Impulse(256, 0.8f), 4 * 1024 * 8, {{DSPType::kEcho, {{0, 100.0f}, {1, 0.5f}}}}, rate);
    // Distances are counted from where the impulse really appears, so the test does not depend on
    // the frame at which the channel starts.
    const int64_t first = AudioKitTest::FirstNonZeroFrame(out);
    ASSERT_GE(first, 0);
    const float direct = out[2 * first];
    EXPECT_NEAR(direct, 0.8f, 1e-4f) << "dry 1 passes the impulse";
    for (const uint32_t repeat : {1u, 2u, 3u})
    {
        const size_t at = static_cast<size_t>(first) + repeat * delay;
        ASSERT_LT(2 * at + 1, out.size());
        // With a decay of 0.5 the direct 0.8 comes back as 0.4, 0.2 and 0.1.
        EXPECT_NEAR(out[2 * at], direct * std::pow(0.5f, static_cast<float>(repeat)), 1e-5f) << "repeat " << repeat;
        EXPECT_NEAR(out[2 * at + 1], out[2 * at], 1e-6f) << "both channels";
        // Compared with exact zero: a delay read between two frames would spread the repeat over
        // its neighbours and fail here.
        EXPECT_EQ(out[2 * (at - 1)], 0.0f) << "exactly on the frame, not before";
        EXPECT_EQ(out[2 * (at + 1)], 0.0f) << "nor after";
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, AudioKitEcho, ::testing::Values(44100, 48000));

struct IdentityCase
{
    const char* name;
    int32_t type;
    // Index and value pairs on top of the unit's defaults; an empty list tests the defaults
    // themselves.
    std::vector<std::pair<int32_t, float>> parameters;
    bool bypass;
};

void PrintTo(const IdentityCase& c, std::ostream* os)
{
    *os << c.name;
}

class AudioKitUnitIdentity : public ::testing::TestWithParam<IdentityCase>
{
};

TEST_P(AudioKitUnitIdentity, LeavesTheBlockBitIdentical)
{
    const IdentityCase& c = GetParam();
    const uint32_t frames = 8192;
    const std::vector<float> busy = Busy(frames, 44100);
    const std::vector<float> reference = RenderThrough(busy, frames, {});
    const std::vector<float> through = RenderThrough(busy, frames, {{c.type, c.parameters}}, 44100, c.bypass);
    // Must come before memcmp, which reads reference.size() floats from both buffers.
    ASSERT_EQ(through.size(), reference.size());
    // Compares bits, not values, so even 0.0 turned into -0.0 counts as a change.
    EXPECT_EQ(std::memcmp(through.data(), reference.data(), sizeof(float) * reference.size()), 0) << c.name;
}

// The chorus row has its dry part (index 0) at 1 and its three wet taps (1 to 3) at 0. The gain
// row relies on the default of 1. The bypassed low-pass is set to 100 Hz, below the three tones of
// Busy, so a bypass that did nothing would be plain to see.
INSTANTIATE_TEST_SUITE_P(Table, AudioKitUnitIdentity,
                         ::testing::Values(IdentityCase{"chorus dry only",
                                                        DSPType::kChorus,
                                                        {{0, 1.0f}, {1, 0.0f}, {2, 0.0f}, {3, 0.0f}},
                                                        false},
                                           IdentityCase{"distortion level 0", DSPType::kDistortion, {{0, 0.0f}}, false},
                                           IdentityCase{"gain 1", DSPType::kGain, {}, false},
                                           IdentityCase{"bypassed low-pass", DSPType::kLowPass, {{0, 100.0f}}, true},
                                           IdentityCase{"bypassed echo", DSPType::kEcho, {}, true},
                                           IdentityCase{"bypassed reverb", DSPType::kReverb, {{6, 0.0f}}, true}));

TEST(AudioKitUnits, EffectsThatAreOnChangeTheBlock)
{
    const uint32_t frames = 8192;
    const std::vector<float> busy = Busy(frames, 44100);
    const std::vector<float> reference = RenderThrough(busy, frames, {});
    // The echo would not show here: its default delay of 500 ms is 22050 frames at this rate,
    // beyond the 8192 rendered.
    for (const int32_t type : {DSPType::kChorus, DSPType::kDistortion, DSPType::kReverb})
    {
        const std::vector<float> through = RenderThrough(busy, frames, {{type, {}}});
        // Largest deviation of a single sample, over both channels.
        double difference = 0.0;
        for (size_t i = 0; i < through.size(); ++i)
            difference = std::max<double>(difference, std::fabs(through[i] - reference[i]));
        EXPECT_GT(difference, 0.01) << "type " << type << " at its defaults";
    }
}

TEST(AudioKitUnits, DistortionSaturatesTowardsItsLevel)
{
    // Twice as long as the render, so frame 2048, where the level is read, lies well inside the
    // constant.
    const std::vector<float> loud(8192, 0.9f);
    double previous = -1.0;
    // Must stay in rising order, as each output is compared with the one before. Level 0 leaves
    // the signal as it is, which makes the first value the plain 0.9.
    for (const float level : {0.0f, 0.3f, 0.6f, 0.9f})
    {
        const std::vector<float> out = RenderThrough(loud, 4096, {{DSPType::kDistortion, {{0, level}}}});
        const double peak = out[2 * 2048];
        EXPECT_GT(peak, previous) << "more level, more drive of a loud constant";
        EXPECT_LE(peak, 1.0 + 1e-6) << "a sample at or below full scale stays there";
        previous = peak;
    }
}

TEST(AudioKitUnits, ChorusTapsAreDelayedCopies)
{
    // Depth 0: each tap is the input exactly `delay` later; three equal wets add three copies.
    const int32_t rate = 44100;
    // The delay of 10 ms is 441 whole frames at this rate, so the copies land on a single frame.
    const std::vector<float> out = RenderThrough(
        Impulse(256, 0.6f), 8192,
        {{DSPType::kChorus, {{0, 0.0f}, {1, 0.25f}, {2, 0.25f}, {3, 0.25f}, {4, 10.0f}, {6, 0.0f}, {7, 0.0f}}}}, rate);
    // Dry is 0, so the first sound is the delayed copy and not the impulse itself.
    const int64_t first = AudioKitTest::FirstNonZeroFrame(out);
    ASSERT_GE(first, 0);
    // Three taps of 0.25 at the same delay add up: 0.6 * 0.75 = 0.45.
    EXPECT_NEAR(out[2 * first], 0.6f * 0.75f, 1e-4f);
    // Sums absolute values, so leftovers of opposite sign cannot cancel out.
    double energy = 0.0;
    for (size_t i = static_cast<size_t>(first) + 1; i < out.size() / 2; ++i)
        energy += std::fabs(out[2 * i]);
    EXPECT_LT(energy, 1e-4) << "nothing but the one delayed copy";
}

// [SECTION] Reverb

namespace
{
    /// The impulse response of the reverb with these parameters (dry silenced), three seconds long.
    std::vector<float> ReverbTail(std::vector<std::pair<int32_t, float>> parameters)
    {
        // The common settings go in front, so the caller's are applied after them and win.
        // LevelsInMillibelsScaleTheParts uses this to replace index 8 at 0 with -10000.
        parameters.insert(parameters.begin(), {{0, -10000.0f}, {1, 0.0f}, {8, 0.0f}});
        return RenderThrough(Impulse(256, 1.0f), 3 * 44100, {{DSPType::kReverb, parameters}});
    }

    // Adds the squares of both channels. The times are turned into frames at 44100, and toSeconds
    // must not pass the end of the render, three seconds for a ReverbTail.
    double TailEnergy(const std::vector<float>& stereo, double fromSeconds, double toSeconds)
    {
        double sum = 0.0;
        for (size_t i = static_cast<size_t>(fromSeconds * 44100); i < static_cast<size_t>(toSeconds * 44100); ++i)
            sum += static_cast<double>(stereo[2 * i]) * stereo[2 * i] + stereo[2 * i + 1] * stereo[2 * i + 1];
        return sum;
    }
} // namespace

TEST(AudioKitReverb, TheTailLastsAboutTheDecayTime)
{
    // Index 4 is the decay time in seconds. Index 5, the high-frequency ratio, is 1 so that the
    // high band does not fade faster and one decay time describes the tail.
    const std::vector<float> tail = ReverbTail({{4, 1.0f}, {5, 1.0f}});
    const double early = TailEnergy(tail, 0.05, 0.25);
    EXPECT_GT(early, 1e-3) << "the tail is there";
    // 60 dB of amplitude per decay time: 120 dB of energy a second on.
    const double later = TailEnergy(tail, 1.05, 1.25);
    // Both windows last 0.2 s and lie one second apart, so a decay time of 1 s predicts a ratio of
    // 1e-6. The limits leave a factor of 100 above it and 1000 below.
    EXPECT_LT(later, early * 1e-4);
    EXPECT_GT(later, early * 1e-9) << "but it fades rather than stops";
    for (float sample : tail)
        ASSERT_TRUE(std::isfinite(sample));
}

TEST(AudioKitReverb, LongerDecayLongerTail)
{
    // By 0.5 s a decay of 0.5 s has already lost 60 dB, one of 4 s just 7.5 dB. The factor of 100
    // in energy asks for 20 dB of that gap.
    const double shortTail = TailEnergy(ReverbTail({{4, 0.5f}}), 0.5, 1.0);
    const double longTail = TailEnergy(ReverbTail({{4, 4.0f}}), 0.5, 1.0);
    EXPECT_GT(longTail, shortTail * 100.0);
}

TEST(AudioKitReverb, HighFrequencyRatioDampsTheTail)
{
    // A lower HF ratio loses more of the tail's high band: compare the tail's sample-to-sample change.
    auto roughness = [](const std::vector<float>& stereo)
    {
        double sum = 0.0;
        // Measures from 0.2 s (frame 8820) to 1 s, past the onset. At equal level a higher tone
        // moves further from one sample to the next, so the sum follows the high band.
        for (size_t i = 44100 / 5; i < 44100; ++i)
            sum += std::fabs(stereo[2 * i] - stereo[2 * (i - 1)]);
        return sum;
    };
    // Both tails share the decay time of 2 s and differ in the ratio alone.
    const double bright = roughness(ReverbTail({{4, 2.0f}, {5, 1.0f}}));
    const double dark = roughness(ReverbTail({{4, 2.0f}, {5, 0.1f}}));
    EXPECT_LT(dark, bright * 0.5);
}

TEST(AudioKitReverb, LevelsInMillibelsScaleTheParts)
{
    // Reflections only (no late reverb): the first reflection arrives after the reflections delay.
    const std::vector<float> reflections = ReverbTail({{6, 0.0f}, {7, 0.05f}, {8, -10000.0f}, {9, 0.0f}});
    const int64_t first = AudioKitTest::FirstNonZeroFrame(reflections);
    ASSERT_GE(first, 0);
    // A render without units tells where the impulse itself lands; both rigs start alike, so the
    // two positions can be subtracted.
    const int64_t impulse = AudioKitTest::FirstNonZeroFrame(RenderThrough(Impulse(256, 1.0f), 1024, {}));
    // 0.05 s is 2205 frames; two frames of slack allow for rounding.
    EXPECT_NEAR(static_cast<double>(first - impulse), 0.05 * 44100, 2.0);
    // The dry level at -2000 mB is a tenth.
    const std::vector<float> dry =
        RenderThrough(Impulse(256, 1.0f), 1024, {{DSPType::kReverb, {{0, -2000.0f}, {1, -10000.0f}, {8, -10000.0f}}}});
    // -2000 mB is -20 dB, and 10 to the power of -20 / 20 is 0.1.
    EXPECT_NEAR(dry[2 * impulse], 0.1f, 1e-4f);
}
