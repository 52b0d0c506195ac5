// The game's first board played in this process by the headless shell on the fixed clock, over the first board's
// data folder (tests/player/FirstBoardTestAssets over Assets/), with the audio output on the loopback device: after
// each display frame the test renders that frame's share of the output, so it hears in which frame the touch sound
// begins.

#include "PlatformDependent/Linux/AppController.h"
#include "PlatformDependent/Linux/PlayerPrefsTestSupport.h"
#include "PlatformDependent/Linux/TouchReplay.h"
#include "Runtime/Audio/AudioKit/AudioKit.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "tests/player/FirstSceneTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
    /// The shell on the built data folder, heard through the loopback output frame by frame.
    class FirstSceneSoundTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            setenv("XDG_CONFIG_HOME", m_Preferences.GetFolder().c_str(), 1);
            setenv("XDG_DATA_HOME", m_Preferences.GetFolder().c_str(), 1);
            setenv("XDG_CACHE_HOME", m_Preferences.GetFolder().c_str(), 1);
            AudioKit::System::SetDefaultOutput(AudioKit::OutputType::kLoopback);
            AudioKit::System::SetLoopbackDevice(AudioKit::LoopbackDevice());
            m_Options.headless = true;
            m_Options.fixedClock = true;
            m_Options.width = 320;
            m_Options.height = 240;
        }
        void TearDown() override
        {
            m_Shell.reset();
            AudioKit::System::SetDefaultOutput(AudioKit::OutputType::kAutoDetect);
        }

        /// Plays `frames` frames with the recorded touches; m_Frames[f] holds the output rendered after frame f.
        void Play(int32_t frames, const std::string& touches)
        {
            std::vector<TouchReplayEvent> events;
            std::string error;
            ASSERT_TRUE(ParseTouchReplay(touches, events, error)) << error;
            TouchReplay replay;
            replay.SetEvents(std::move(events));
            m_Options.frames = frames;
            const std::string data = FENRA_FIRST_BOARD_DATA;
            m_Shell = std::make_unique<AppController>(m_Options, data);
            m_Shell->SetTouchReplay(std::move(replay));

            ::testing::internal::CaptureStdout();
            ::testing::internal::CaptureStderr();
            const bool launched = m_Shell->Launch();
            if (launched)
            {
                const int32_t rate = GetAudioManager().GetOutputSampleRate();
                m_SamplesPerFrame = static_cast<uint32_t>(std::lround(rate * AppController::kFramePeriod));
                m_Frames.assign(1, {});
                // Launching ran the first two frames.
                while (static_cast<int32_t>(m_Frames.size()) <= m_Shell->GetFrameCount())
                    m_Frames.push_back(RenderOneFrame());
                // The frame that quits tears the audio output down with the player: it is not heard.
                while (m_Shell->RunFrame())
                {
                    m_Frames.push_back(RenderOneFrame());
                    EXPECT_EQ(static_cast<int32_t>(m_Frames.size()) - 1, m_Shell->GetFrameCount());
                }
            }
            m_Output = ::testing::internal::GetCapturedStdout();
            m_Errors = ::testing::internal::GetCapturedStderr();
            ASSERT_TRUE(launched) << m_Errors;
            EXPECT_EQ(m_Shell->GetExitStatus(), 0) << m_Errors;
        }

        std::vector<float> RenderOneFrame()
        {
            std::vector<float> out(2 * static_cast<size_t>(m_SamplesPerFrame));
            EXPECT_EQ(GetAudioManager().GetSystem()->RenderLoopback(out.data(), m_SamplesPerFrame), AudioKit::kOk);
            return out;
        }

        static bool Heard(const std::vector<float>& frame)
        {
            for (const float sample : frame)
            {
                if (sample != 0.0f)
                    return true;
            }
            return false;
        }

        /// The frames, from `first` on, whose output is not silent.
        std::vector<int32_t> HeardFrames(int32_t first = 1) const
        {
            std::vector<int32_t> heard;
            for (size_t frame = static_cast<size_t>(first); frame < m_Frames.size(); ++frame)
            {
                if (Heard(m_Frames[frame]))
                    heard.push_back(static_cast<int32_t>(frame));
            }
            return heard;
        }

        ScopedPlayerPrefsFile m_Preferences;
        PlayerOptions m_Options;
        std::unique_ptr<AppController> m_Shell;
        uint32_t m_SamplesPerFrame = 0;
        std::vector<std::vector<float>> m_Frames;
        std::string m_Output;
        std::string m_Errors;
    };
} // namespace

// The touch sound lasts 0.12 s: under four frames. Two touches a second apart, each on a free tile, are each heard
// from their own frame on and only briefly, and nothing is heard before the first.
TEST_F(FirstSceneSoundTest, EachTouchSoundStartsInTheFrameOfItsTouch)
{
    Play(70, FirstScene::Tap(30, 2, 4) + FirstScene::Tap(60, 2, 1));
    ASSERT_FALSE(m_Frames.empty());
    const std::vector<FirstScene::LogEntry> entries = FirstScene::LogEntries(m_Output + m_Errors);
    ASSERT_EQ(FirstScene::Messages(entries, "arrow placed at "),
              (std::vector<std::string>{"arrow placed at 2 4 pointing 0", "arrow placed at 2 1 pointing 0"}))
        << m_Output << m_Errors;

    const std::vector<int32_t> heard = HeardFrames();
    ASSERT_FALSE(heard.empty()) << "the output stayed silent";
    EXPECT_EQ(heard.front(), 30) << "the first touch is heard from its own frame";
    std::vector<int32_t> second;
    for (const int32_t frame : heard)
    {
        if (frame < 60)
        {
            EXPECT_LE(frame, 30 + 4) << "the first sound is over within four frames";
        }
        else
        {
            second.push_back(frame);
        }
    }
    ASSERT_FALSE(second.empty()) << "the second touch was never heard";
    EXPECT_EQ(second.front(), 60) << "the second touch is heard from its own frame";
    EXPECT_LE(second.back(), 60 + 4);
}

// A touch that misses the board places nothing and plays nothing: what the output hears is the touch sound.
TEST_F(FirstSceneSoundTest, ATouchOnTheBackgroundIsNotHeard)
{
    Play(40, "30 began 4 4\n31 ended 4 4\n");
    ASSERT_FALSE(m_Frames.empty());
    EXPECT_TRUE(FirstScene::Messages(FirstScene::LogEntries(m_Output + m_Errors), "arrow ").empty()) << m_Output;
    EXPECT_EQ(HeardFrames(), std::vector<int32_t>{});
}
