// The filter scene of AudioFilterTestAssets/: a looping burst of noise through a 500 Hz low-pass on its source,
// an echo on the listener and a reverb zone around both that a script switches off at frame 30. Played by the
// headless shell in this process with the output on the loopback device, so the test hears every frame; and by
// the player executable, whose probe prints the filters as the scene authors them.

#include "tests/player/LoopbackShellSupport.h"
#include "tests/player/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

namespace
{
    constexpr int32_t kFilterSceneFrames = 90;
    constexpr int32_t kZoneOffFrame = 30;
    constexpr double kEchoDelaySeconds = 0.1;
    constexpr double kEchoDecay = 0.3;
    constexpr double kPi = 3.14159265358979323846;

    std::string FilterAssets()
    {
        return std::string(FENRA_SOURCE_DIR) + "/tests/player/AudioFilterTestAssets";
    }

    /// Mean power per frequency bin over [low, high) Hz: Hann-windowed blocks of 2048 samples, each bin by direct
    /// correlation (the bands are narrow enough that no transform is needed).
    double BandPower(const std::vector<float>& signal, int32_t rate, double low, double high)
    {
        constexpr size_t kBlock = 2048;
        const size_t firstBin = static_cast<size_t>(std::ceil(low * kBlock / rate));
        const size_t lastBin = static_cast<size_t>(std::floor(high * kBlock / rate));
        double sum = 0.0;
        size_t count = 0;
        for (size_t start = 0; start + kBlock <= signal.size(); start += kBlock / 2)
        {
            for (size_t bin = firstBin; bin <= lastBin; ++bin)
            {
                double re = 0.0;
                double im = 0.0;
                for (size_t i = 0; i < kBlock; ++i)
                {
                    const double window = 0.5 - 0.5 * std::cos(2.0 * kPi * i / (kBlock - 1));
                    const double phase = 2.0 * kPi * static_cast<double>(bin * i) / kBlock;
                    re += window * signal[start + i] * std::cos(phase);
                    im -= window * signal[start + i] * std::sin(phase);
                }
                sum += re * re + im * im;
                ++count;
            }
        }
        return count > 0 ? sum / static_cast<double>(count) : 0.0;
    }

    /// The signal's correlation with itself `lag` samples later, over the whole signal.
    double Correlation(const std::vector<float>& signal, size_t lag)
    {
        double sum = 0.0;
        for (size_t i = lag; i < signal.size(); ++i)
            sum += static_cast<double>(signal[i]) * signal[i - lag];
        return sum;
    }

    /// Mean power of the quietest quarter of the signal's 5 ms blocks, against that of its loudest tenth: what fills
    /// the gaps between the bursts and their echoes, relative to the bursts.
    double GapLevel(const std::vector<float>& signal, int32_t rate)
    {
        const size_t block = static_cast<size_t>(rate) / 200;
        std::vector<double> powers;
        for (size_t start = 0; start + block <= signal.size(); start += block)
        {
            double sum = 0.0;
            for (size_t i = start; i < start + block; ++i)
                sum += static_cast<double>(signal[i]) * signal[i];
            powers.push_back(sum / static_cast<double>(block));
        }
        std::sort(powers.begin(), powers.end());
        if (powers.size() < 10)
            return 0.0;
        const size_t quarter = powers.size() / 4;
        const size_t tenth = powers.size() / 10;
        const double quiet = std::accumulate(powers.begin(), powers.begin() + quarter, 0.0) / quarter;
        const double loud = std::accumulate(powers.end() - tenth, powers.end(), 0.0) / tenth;
        return loud > 0.0 ? quiet / loud : 0.0;
    }

    double Decibels(double ratio)
    {
        return 10.0 * std::log10(std::max(ratio, 1e-30));
    }

    /// The scene played in this process: a suite of its own, since the managed runtime starts once a process.
    class AudioFilterSceneSoundTest : public PlayerTest::LoopbackShellTest
    {
    protected:
        void PlayInProcess()
        {
            const std::string data = m_Home.Path() + "/InProcessData";
            ASSERT_TRUE(PlayerTest::BuildDataFolder(data, FilterAssets()));
            LoopbackShellTest::PlayInProcess(data, kFilterSceneFrames);
        }
    };

    class PlayerAudioFilterTest : public PlayerTest::ScratchHomeTest
    {
    };
} // namespace

TEST_F(AudioFilterSceneSoundTest, TheSourcesLowPassTheListenersEchoAndTheZonesTailAreHeard)
{
    PlayInProcess();
    ASSERT_GE(m_Left.size(), size_t(kFilterSceneFrames)) << m_Errors;
    EXPECT_NE(m_Output.find("zone off at frame"), std::string::npos) << m_Output;

    // With the zone: from the second loop of the clip to the frame that switches it off. Without: from half a
    // second after, once the zone's tail of 0.4 s has died away, to the end.
    const std::vector<float> zoned = Frames(13, kZoneOffFrame);
    const std::vector<float> dry = Frames(kZoneOffFrame + 15, kFilterSceneFrames);
    ASSERT_FALSE(zoned.empty());
    ASSERT_FALSE(dry.empty());

    const double low = BandPower(dry, m_Rate, 100.0, 400.0);
    const double high = BandPower(dry, m_Rate, 4000.0, 8000.0);
    ASSERT_GT(low, 0.0) << "the source is heard";
    EXPECT_GT(Decibels(low / high), 20.0) << "the low-pass keeps the low band and takes the high one";

    // The echo: the mix again 0.1 s later at 0.3 of its level (its own repeats add a little more), and nowhere
    // else near that lag or half of it.
    const size_t delay = static_cast<size_t>(std::lround(kEchoDelaySeconds * m_Rate));
    const double power = Correlation(dry, 0);
    const double atDelay = Correlation(dry, delay) / power;
    EXPECT_GT(atDelay, kEchoDecay * 0.8) << "echo strength";
    EXPECT_LT(atDelay, kEchoDecay * 1.4) << "echo strength";
    size_t peak = delay - 100;
    for (size_t lag = delay - 100; lag <= delay + 100; ++lag)
        if (Correlation(dry, lag) > Correlation(dry, peak))
            peak = lag;
    EXPECT_LE(std::abs(static_cast<long>(peak) - static_cast<long>(delay)), 2L) << "the echo arrives at its delay";
    EXPECT_LT(std::fabs(Correlation(dry, delay / 2) / power), 0.05) << "nothing at half the delay";

    // Between the bursts and their echoes only the zone's tail sounds: there before the switch, gone after.
    const double tail = Decibels(GapLevel(zoned, m_Rate));
    const double silence = Decibels(GapLevel(dry, m_Rate));
    EXPECT_GT(tail, -45.0) << "the zone's tail fills the gaps";
    EXPECT_LT(silence, tail - 20.0) << "no tail once the zone is off";
}

TEST_F(PlayerAudioFilterTest, ThePlayerPlaysTheSceneCleanAndTheProbeSeesTheFiltersAsAuthored)
{
    PlayerTest::PlayerRun run;
    ASSERT_TRUE(BuildAndPlay("AudioFilterTestAssets", 60, run));
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    EXPECT_NE(run.output.find("low-pass: 500 1\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("echo: 100 0.3 1 1\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("zone: 3 5 10\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("zone off at frame 30\n"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Exception"), std::string::npos) << run.output;
    EXPECT_EQ(run.errors.find("rror"), std::string::npos) << run.errors;
}
