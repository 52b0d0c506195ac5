#pragma once
// Test helper: a started kit system on the loopback output, and small clips to play on it.

#include "Runtime/Audio/AudioKit/AudioKit.h"
#include "tests/AudioFixtures.h"

#include <gtest/gtest.h>

#include <vector>

namespace AudioKitTest
{
    /// A system on the loopback output; renders exactly the frames a test asks for.
    class LoopbackSystem
    {
    public:
        explicit LoopbackSystem(int32_t channels = 100, uint32_t blockFrames = 1024)
        {
            AudioKit::System::Create(&m_System);
            m_System->SetOutput(AudioKit::OutputType::kLoopback);
            m_System->SetDSPBufferSize(blockFrames, 4);
            m_Result = m_System->Init(channels, 0, nullptr);
        }
        ~LoopbackSystem() { m_System->Release(); }
        LoopbackSystem(const LoopbackSystem&) = delete;
        LoopbackSystem& operator=(const LoopbackSystem&) = delete;

        AudioKit::System* operator->() { return m_System; }
        AudioKit::System* Get() { return m_System; }
        AudioKit::Result InitResult() const { return m_Result; }

        /// Renders `frames` stereo frames and appends them to the recording.
        std::vector<float> Render(uint32_t frames)
        {
            std::vector<float> out(2 * static_cast<size_t>(frames));
            if (frames == 0)
                return out;
            EXPECT_EQ(m_System->RenderLoopback(out.data(), frames), AudioKit::kOk);
            m_Recording.insert(m_Recording.end(), out.begin(), out.end());
            return out;
        }
        const std::vector<float>& Recording() const { return m_Recording; }

        uint64_t Clock()
        {
            uint32_t high = 0;
            uint32_t low = 0;
            m_System->GetDSPClock(&high, &low);
            return (static_cast<uint64_t>(high) << 32) | low;
        }

        /// A sound from bytes in memory with the given mode bits.
        AudioKit::Sound SoundFrom(const std::vector<uint8_t>& bytes, uint32_t mode = 0,
                                  AudioKit::Result* result = nullptr)
        {
            AudioKit::CreateSoundExInfo info;
            info.length = static_cast<uint32_t>(bytes.size());
            AudioKit::Sound sound;
            const AudioKit::Result r = m_System->CreateSound(reinterpret_cast<const char*>(bytes.data()),
                                                             mode | AudioKit::Mode::kOpenMemory, &info, &sound);
            if (result != nullptr)
                *result = r;
            return sound;
        }

    private:
        AudioKit::System* m_System = nullptr;
        AudioKit::Result m_Result = AudioKit::kErrInitialization;
        std::vector<float> m_Recording;
    };

    /// A mono 16-bit WAV holding `frames` samples of one constant value.
    inline std::vector<uint8_t> ConstantWav(uint32_t frames, float value, int rate = 44100)
    {
        return AudioFixtures::Wav(std::vector<float>(frames, value), 1, rate, 16);
    }

    /// The first frame (stereo recording) whose left sample is not zero, or -1.
    inline int64_t FirstNonZeroFrame(const std::vector<float>& stereo)
    {
        for (size_t i = 0; i + 1 < stereo.size(); i += 2)
            if (stereo[i] != 0.0f)
                return static_cast<int64_t>(i / 2);
        return -1;
    }
} // namespace AudioKitTest
