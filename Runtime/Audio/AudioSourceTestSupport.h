/*
 * Lets tests hear what audio sources do by rendering the mix into memory and reading it back as
 * samples. SetUp registers the classes, picks the output and starts the manager; a test then
 * builds clips, sources and listeners, steps them with Frame or the manager's Update, and calls
 * Render for the result. Created objects gather in one list and rendered samples in one recording.
 * The filter units sit in a static map that outlives a single test, so TearDown releases them
 * while the audio system is still open.
 */
#pragma once
// Test helper: an audio manager started on the kit's loopback output, with game objects that carry sources and
// listeners, a frame clock at a fixed rate and filter components whose effect unit is a gain.

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioKit/AudioKitTestSupport.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace AudioSourceTestSupport
{
    /// The effect unit of every filter component: a gain unit of the running kit, one per filter, made on demand.
    inline std::map<int32_t, AudioKit::DSP>& FilterUnits()
    {
        static std::map<int32_t, AudioKit::DSP> s_Units;
        return s_Units;
    }

    /// The gain the next filter unit gets.
    inline float& NextFilterGain()
    {
        static float s_Gain = 0.5f;
        return s_Gain;
    }

    // Looks the unit up by the filter's instance ID and creates it on the first call that finds a
    // running system. Without a system the map entry stays null, so a later call tries again. The
    // gain is read only at creation: changing NextFilterGain afterwards affects later units, not
    // this one.
    inline AudioKit::DSP GainFilterDSP(Fenra::Component& filter)
    {
        AudioKit::DSP& unit = FilterUnits()[filter.GetInstanceID()];
        AudioManager* manager = GetAudioManagerPtr();
        if (unit.IsNull() && manager != nullptr && manager->GetSystem() != nullptr)
        {
            manager->GetSystem()->CreateDSPByType(AudioKit::DSPType::kGain, &unit);
            unit.SetParameter(0, NextFilterGain());
        }
        return unit;
    }

    class SceneAudioTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            ObjectTest::StartClassRegistry();
            AudioSource::InitializeAudioSourceClass();
            AudioListener::InitializeAudioListenerClass();
            // The output choice is static state of the kit, not of this manager, so it has to be
            // made before InitAudioSystem and is set back in TearDown.
            AudioKit::System::SetDefaultOutput(AudioKit::OutputType::kLoopback);
            AudioKit::System::SetLoopbackDevice(AudioKit::LoopbackDevice());
            m_Manager = ObjectTest::Create<AudioManager>(AudioManager::kClassID);
            SetGameManager(ManagerSlot::kAudioManager, m_Manager);
            // Blocks of 256 frames, and renders of whole blocks: the clock is always where the recording ends.
            m_Manager->SetDSPBufferSize(256);
            // A fatal failure here skips the test body, but TearDown still runs.
            ASSERT_TRUE(m_Manager->InitAudioSystem());
        }
        void TearDown() override
        {
            // Newest first, so a source goes before the clip it was created with.
            for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
                DestroyObjectImmediate(*it);
            m_Objects.clear();
            for (auto& [id, unit] : FilterUnits())
                unit.Release();
            FilterUnits().clear();
            SetAudioFilterDSPFunction(nullptr);
            m_Manager->CloseAudioSystem();
            SetGameManager(ManagerSlot::kAudioManager, nullptr);
            DestroyObjectImmediate(m_Manager);
            if (m_Time != nullptr)
            {
                SetGameManager(ManagerSlot::kTimeManager, nullptr);
                DestroyObjectImmediate(m_Time);
            }
            AudioKit::System::SetDefaultOutput(AudioKit::OutputType::kAutoDetect);
        }

        /// A clip of `frames` samples of one value at 44100 Hz.
        AudioClip* NewClip(uint32_t frames, float value, bool is3D = false)
        {
            auto* clip = ObjectTest::Create<AudioClip>(AudioClip::kClassID);
            clip->SetAudioData(AudioKitTest::ConstantWav(frames, value));
            clip->SetType(AudioKit::SoundType::kWAV);
            clip->Set3D(is3D);
            EXPECT_TRUE(clip->Reload());
            m_Objects.push_back(clip);
            return clip;
        }

        // The fixture keeps the game object and destroys it in TearDown; tests must not delete it.
        // Play-on-awake is switched off so that sound comes from explicit Play calls alone.
        AudioSource* NewSource(AudioClip* clip, const Vector3f& position = Vector3f(0, 0, 0))
        {
            Fenra::GameObject& gameObject = CreateGameObject("Speaker", {"Transform", "AudioSource"});
            m_Objects.push_back(&gameObject);
            gameObject.GetComponent<Transform>()->SetPosition(position);
            auto* source = gameObject.GetComponent<AudioSource>();
            source->SetPlayOnAwake(false);
            source->SetAudioClip(clip);
            return source;
        }

        AudioListener* NewListener(const Vector3f& position)
        {
            Fenra::GameObject& gameObject = CreateGameObject("Ears", {"Transform", "AudioListener"});
            m_Objects.push_back(&gameObject);
            gameObject.GetComponent<Transform>()->SetPosition(position);
            return gameObject.GetComponent<AudioListener>();
        }

        static Transform& TransformOf(Fenra::Component& component)
        {
            return *component.GetGameObject()->GetComponent<Transform>();
        }

        /// A frame clock that advances by exactly 1/rate per frame; the first frame is already taken.
        TimeManager& StartFrameClock(int32_t rate)
        {
            // The clock is kept in m_Time rather than m_Objects, and TearDown destroys that one
            // pointer, so call this at most once per test.
            m_Time = ObjectTest::Create<TimeManager>(TimeManager::kClassID);
            SetGameManager(ManagerSlot::kTimeManager, m_Time);
            m_Time->SetCaptureFramerate(rate);
            m_Time->Update();
            return *m_Time;
        }

        /// One frame: the clock advances, then the audio manager updates listeners and sources.
        void Frame()
        {
            if (m_Time != nullptr)
                m_Time->Update();
            m_Manager->Update();
        }

        AudioKit::Vector KitListenerPosition()
        {
            AudioKit::Vector position;
            EXPECT_EQ(m_Manager->GetSystem()->Get3DListenerAttributes(0, &position, nullptr, nullptr, nullptr),
                      AudioKit::kOk);
            return position;
        }

        // Joins the two 32-bit halves of the clock: high 1 and low 5 give 4294967301.
        uint64_t Clock()
        {
            uint32_t high = 0;
            uint32_t low = 0;
            m_Manager->GetSystem()->GetDSPClock(&high, &low);
            return (static_cast<uint64_t>(high) << 32) | low;
        }

        // The frame count must be a multiple of 256. Samples are interleaved stereo, so
        // Render(1024) returns 2048 floats, and the left sample of frame n sits at index 2n, in
        // the result as in m_Recording.
        std::vector<float> Render(uint32_t frames)
        {
            EXPECT_EQ(frames % 256, 0u);
            std::vector<float> out(2 * static_cast<size_t>(frames));
            EXPECT_EQ(m_Manager->GetSystem()->RenderLoopback(out.data(), frames), AudioKit::kOk);
            m_Recording.insert(m_Recording.end(), out.begin(), out.end());
            return out;
        }

        // Takes the loudest frame, with left and right added as magnitudes: a frame of 0.3 and
        // -0.2 counts as 0.5. Opposite signs therefore cannot cancel.
        static float Peak(const std::vector<float>& stereo)
        {
            float peak = 0.0f;
            for (size_t i = 0; i < stereo.size(); i += 2)
                peak = std::max(peak, std::fabs(stereo[i]) + std::fabs(stereo[i + 1]));
            return peak;
        }

        AudioManager* m_Manager = nullptr;
        TimeManager* m_Time = nullptr;
        std::vector<Object*> m_Objects;
        // Everything rendered since the test began; FirstNonZeroFrame on it gives a position
        // counted from the start of the test.
        std::vector<float> m_Recording;
    };
} // namespace AudioSourceTestSupport
