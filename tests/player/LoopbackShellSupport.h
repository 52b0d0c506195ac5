#pragma once
// Test-only: a data folder played by the headless shell in this process with the audio output on the loopback
// device, so that a test hears every frame. The managed runtime starts once a process, so each test that plays
// this way is a suite of its own.

#include "PlatformDependent/Linux/AppController.h"
#include "Runtime/Audio/AudioKit/AudioKit.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Player/PlayerStartup.h"
#include "tests/player/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace PlayerTest
{
    class LoopbackShellTest : public ScratchHomeTest
    {
    protected:
        void TearDown() override
        {
            m_Shell.reset();
            SetPlayerFirstScene(PlayerFirstScene());
            AudioKit::System::SetDefaultOutput(AudioKit::OutputType::kAutoDetect);
            ScratchHomeTest::TearDown();
        }

        /// Plays the data folder headless on the fixed clock for `frames` frames (from `firstScene` when one is
        /// given); m_Left[f] holds the left channel rendered after frame f.
        void PlayInProcess(const std::string& data, int32_t frames, const std::string& firstScene = std::string())
        {
            AudioKit::System::SetDefaultOutput(AudioKit::OutputType::kLoopback);
            AudioKit::System::SetLoopbackDevice(AudioKit::LoopbackDevice());
            PlayerOptions options;
            options.headless = true;
            options.fixedClock = true;
            options.width = 320;
            options.height = 240;
            options.frames = frames;
            PlayerFirstScene first;
            first.name = firstScene;
            SetPlayerFirstScene(first);
            m_Shell = std::make_unique<AppController>(options, data);

            ::testing::internal::CaptureStdout();
            ::testing::internal::CaptureStderr();
            const bool launched = m_Shell->Launch();
            if (launched)
            {
                m_Rate = GetAudioManager().GetOutputSampleRate();
                const uint32_t perFrame = static_cast<uint32_t>(std::lround(m_Rate * AppController::kFramePeriod));
                auto render = [&]
                {
                    std::vector<float> out(2 * static_cast<size_t>(perFrame));
                    EXPECT_EQ(GetAudioManager().GetSystem()->RenderLoopback(out.data(), perFrame), AudioKit::kOk);
                    std::vector<float> left(perFrame);
                    for (size_t i = 0; i < left.size(); ++i)
                        left[i] = out[2 * i];
                    return left;
                };
                m_Left.assign(1, {});
                // Launching ran the first frames.
                while (static_cast<int32_t>(m_Left.size()) <= m_Shell->GetFrameCount())
                    m_Left.push_back(render());
                while (m_Shell->RunFrame())
                    m_Left.push_back(render());
            }
            m_Output = ::testing::internal::GetCapturedStdout();
            m_Errors = ::testing::internal::GetCapturedStderr();
            ASSERT_TRUE(launched) << m_Errors;
            EXPECT_EQ(m_Shell->GetExitStatus(), 0) << m_Errors;
        }

        /// The left channel of frames [first, last), end to end.
        std::vector<float> Frames(int32_t first, int32_t last) const
        {
            std::vector<float> joined;
            for (int32_t frame = first; frame < last && frame < static_cast<int32_t>(m_Left.size()); ++frame)
                joined.insert(joined.end(), m_Left[static_cast<size_t>(frame)].begin(),
                              m_Left[static_cast<size_t>(frame)].end());
            return joined;
        }

        std::unique_ptr<AppController> m_Shell;
        int32_t m_Rate = 0;
        std::vector<std::vector<float>> m_Left;
        std::string m_Output;
        std::string m_Errors;
    };
} // namespace PlayerTest
