// The game's music and sound heard end to end: the headless shell plays the game tests' Scenes/SoundRun.yaml in this
// process with the output on the loopback device. The scene's level clock starts level track 3, which fades in at
// 1.0 a second; its script asks for the bank's arrowPlaced in frame 30 and again in frame 31, inside the sound
// player's 0.1 s throttle. With "SoundOff" 1 in a fresh configuration folder the same scene is silent.

#include "PlatformDependent/Linux/PlayerPrefsFile.h"
#include "PlatformDependent/Linux/PlayerPrefsFormat.h"
#include "Runtime/Misc/SystemInfo.h"
#include "tests/player/LoopbackShellSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
    constexpr int32_t kSoundRunFrames = 45;
    constexpr int32_t kEffectFrame = 30;
    constexpr double kSoundRunPi = 3.14159265358979323846;

    /// The mean square of the samples.
    double SoundRunPower(const std::vector<float>& samples)
    {
        double sum = 0.0;
        for (const float sample : samples)
            sum += static_cast<double>(sample) * sample;
        return samples.empty() ? 0.0 : sum / static_cast<double>(samples.size());
    }

    /// Power of one frame's samples in [low, high) Hz, by direct correlation at 20 Hz steps under a Hann window:
    /// the effect's third harmonics lie there, where level track 3 has little.
    double SoundRunBandPower(const std::vector<float>& block, int32_t rate, double low, double high)
    {
        double sum = 0.0;
        const size_t n = block.size();
        for (double frequency = low; frequency < high; frequency += 20.0)
        {
            double re = 0.0;
            double im = 0.0;
            for (size_t i = 0; i < n; ++i)
            {
                const double window = 0.5 - 0.5 * std::cos(2.0 * kSoundRunPi * static_cast<double>(i) / (n - 1));
                const double phase = 2.0 * kSoundRunPi * frequency * static_cast<double>(i) / rate;
                re += window * block[i] * std::cos(phase);
                im -= window * block[i] * std::sin(phase);
            }
            sum += (re * re + im * im) / (static_cast<double>(n) * n);
        }
        return sum;
    }

    class GameSoundRunTest : public PlayerTest::LoopbackShellTest
    {
    };

    /// A suite of its own: the managed runtime starts once a process.
    class GameSoundOffRunTest : public PlayerTest::LoopbackShellTest
    {
    };
} // namespace

TEST_F(GameSoundRunTest, TheTrackFadesInOverTheFirstSecondAndTheEffectStartsInFrameThirtyOnce)
{
    PlayInProcess(FENRA_GAME_TEST_DATA, kSoundRunFrames, "SoundRun");
    ASSERT_GE(m_Left.size(), size_t(kSoundRunFrames)) << m_Errors;
    EXPECT_NE(m_Output.find("arrowPlaced asked for in frame 30"), std::string::npos) << m_Output;
    EXPECT_NE(m_Output.find("arrowPlaced asked for in frame 31"), std::string::npos) << m_Output;

    // The fade: the volume grows by 1/30 a frame, so the level of each sixth of the second stands above the one
    // before it and the last is several times the first.
    std::vector<double> sixths;
    for (int32_t first = 2; first + 5 <= kEffectFrame; first += 5)
        sixths.push_back(std::sqrt(SoundRunPower(Frames(first, first + 5))));
    ASSERT_EQ(sixths.size(), 5u);
    EXPECT_GT(sixths.front(), 0.0) << "the track is heard from its start";
    for (size_t i = 1; i < sixths.size(); ++i)
        EXPECT_GT(sixths[i], sixths[i - 1]) << "sixth " << i << " of the first second";
    // Frames 2-6 centre on about 0.1 of the volume, frames 22-26 on 0.8: eight times, give or take the tune.
    EXPECT_GT(sixths.back() / sixths.front(), 3.0);
    EXPECT_LT(sixths.back() / sixths.front(), 20.0);

    // The effect: its band jumps in frame 30 and in no frame before; the request of frame 31 adds no second
    // onset, and the band is back at the tune's own level once one clip's length (0.13 s) has passed.
    std::vector<double> band(m_Left.size(), 0.0);
    for (size_t frame = 1; frame < m_Left.size(); ++frame)
        band[frame] = SoundRunBandPower(m_Left[frame], m_Rate, 1900.0, 3000.0);
    double before = 0.0;
    for (int32_t frame = 20; frame < kEffectFrame; ++frame)
        before = std::max(before, band[static_cast<size_t>(frame)]);
    EXPECT_GT(band[kEffectFrame], 10.0 * before) << "the clip's onset is in frame 30";
    // A second onset in frame 31 would raise that frame's band to the first's again, over the first one's decay.
    EXPECT_LT(band[kEffectFrame + 1], 0.5 * band[kEffectFrame]) << "no second onset in frame 31";
    double after = 0.0;
    for (int32_t frame = kEffectFrame + 4; frame < kSoundRunFrames; ++frame)
        after = std::max(after, band[static_cast<size_t>(frame)]);
    EXPECT_LT(after, 3.0 * before) << "one clip, no second one from frame 31";
}

TEST_F(GameSoundOffRunTest, WithSoundOffInAFreshConfigurationTheOutputIsSilent)
{
    const std::string prefs = GetPlayerPrefsPathForApplication(GetApplicationFolderName());
    ASSERT_FALSE(prefs.empty());
    std::filesystem::create_directories(std::filesystem::path(prefs).parent_path());
    // The game's six settings, as its first run writes them, with the sound switched off: a missing one would
    // have the game write all of them back to their defaults.
    const PlayerPrefMap settings = {{"Windowed", int32_t(0)},       {"ScreenWidth", int32_t(1024)},
                                    {"ScreenHeight", int32_t(768)}, {"MusicVolume", 1.0f},
                                    {"SoundVolume", 1.0f},          {"SoundOff", int32_t(1)}};
    std::ofstream(prefs, std::ios::binary) << WritePlayerPrefs(settings);
    PlayInProcess(FENRA_GAME_TEST_DATA, kSoundRunFrames, "SoundRun");
    ASSERT_GE(m_Left.size(), size_t(kSoundRunFrames)) << m_Errors;
    EXPECT_NE(m_Output.find("arrowPlaced asked for in frame 30"), std::string::npos) << "the effect was asked for";
    float loudest = 0.0f;
    for (const std::vector<float>& frame : m_Left)
    {
        for (const float sample : frame)
            loudest = std::max(loudest, std::fabs(sample));
    }
    EXPECT_EQ(loudest, 0.0f) << "the music and the effect are muted";
}
