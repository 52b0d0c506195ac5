// The audio manager's frame with 64 playing 3D sources that move every frame, against the bare kit calls that
// frame makes (the clock read under the mixer lock, the listener, each channel's state, place, pan level and spread,
// the kit's housekeeping), on the loopback output in one run. Reports the engine's share over the bare calls and
// the heap allocations per steady frame, which must stay 0.

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioKit/AudioKit.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/Dynamics/PhysicsBenchmarkSupport.h"
#include "Runtime/Graphics/Transform.h"
#include "tests/AudioFixtures.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

namespace
{
    constexpr int kSources = 64;

    // Depends only on the index and the frame, so the scene and the bare calls work out the same
    // places. Source i circles the origin at radius 2 + i, from 2 up to 65, and turns by 0.01
    // radians a frame; source 0 at frame 0 stands at (2, 0, 0).
    Vector3f PlaceOf(int i, int64_t frame)
    {
        const float angle = static_cast<float>(i) * 0.7f + static_cast<float>(frame) * 0.01f;
        const float radius = 2.0f + static_cast<float>(i);
        return Vector3f(std::cos(angle) * radius, 0.0f, std::sin(angle) * radius);
    }

    class PlayingScene
    {
    public:
        // The order matters: classes are registered before any object is created, and the loopback
        // output is chosen before InitAudioSystem starts the kit.
        PlayingScene()
        {
            ObjectTest::StartClassRegistry();
            AudioSource::InitializeAudioSourceClass();
            AudioListener::InitializeAudioListenerClass();
            AudioKit::System::SetDefaultOutput(AudioKit::OutputType::kLoopback);
            m_Manager = ObjectTest::Create<AudioManager>(AudioManager::kClassID);
            SetGameManager(ManagerSlot::kAudioManager, m_Manager);
            m_Manager->InitAudioSystem();
            m_Clip = ObjectTest::Create<AudioClip>(AudioClip::kClassID);
            // 44100 samples at 44100 Hz last one second, less than a run may take, so the sources
            // below loop to stay on the playing list.
            m_Clip->SetAudioData(AudioFixtures::Wav(std::vector<float>(44100, 0.25f), 1, 44100, 16));
            m_Clip->SetType(AudioKit::SoundType::kWAV);
            m_Clip->Set3D(true);
            m_Clip->Reload();
            Fenra::GameObject& ears = CreateGameObject("Ears", {"Transform", "AudioListener"});
            m_Objects.push_back(&ears);
            // 2 is what GetAutomaticUpdateMode answers for an object without a rigid body. The
            // benchmark drives Update alone and never FixedUpdate, so mode 1 would not fit here.
            ears.GetComponent<AudioListener>()->SetVelocityUpdateMode(2);
            for (int i = 0; i < kSources; ++i)
            {
                Fenra::GameObject& speaker = CreateGameObject("Speaker", {"Transform", "AudioSource"});
                m_Objects.push_back(&speaker);
                auto* source = speaker.GetComponent<AudioSource>();
                source->SetPlayOnAwake(false);
                source->SetLoop(true);
                source->SetVelocityUpdateMode(2);
                source->SetAudioClip(m_Clip);
                source->Play(0);
                m_Transforms.push_back(speaker.GetComponent<Transform>());
            }
            // Takes the sources off the scheduled list, so their channels are running before
            // Channels() collects them.
            m_Manager->Update();
        }
        // Tears down in reverse: the sources go before the listener, and the clip goes while the
        // kit is still up. The default output belongs to the kit's System class, not to this
        // scene, so it is put back for whatever runs next.
        ~PlayingScene()
        {
            for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
                DestroyObjectImmediate(*it);
            DestroyObjectImmediate(m_Clip);
            m_Manager->CloseAudioSystem();
            SetGameManager(ManagerSlot::kAudioManager, nullptr);
            DestroyObjectImmediate(m_Manager);
            AudioKit::System::SetDefaultOutput(AudioKit::OutputType::kAutoDetect);
        }
        // The destructor destroys the objects behind the raw pointers, so a copy would destroy
        // them a second time.
        PlayingScene(const PlayingScene&) = delete;
        PlayingScene& operator=(const PlayingScene&) = delete;

        void Move(int64_t frame)
        {
            for (int i = 0; i < kSources; ++i)
                m_Transforms[static_cast<size_t>(i)]->SetPosition(PlaceOf(i, frame));
        }

        AudioManager& Manager() { return *m_Manager; }
        // Answers the channels in creation order, so index i fits PlaceOf(i) in the bare frame.
        std::vector<AudioKit::Channel> Channels()
        {
            std::vector<AudioKit::Channel> channels;
            for (Transform* transform : m_Transforms)
                channels.push_back(transform->GetGameObject()->GetComponent<AudioSource>()->GetMainChannel());
            return channels;
        }

    private:
        AudioManager* m_Manager = nullptr;
        AudioClip* m_Clip = nullptr;
        std::vector<Object*> m_Objects;
        // Not owned: each transform goes with its game object in m_Objects. Kept so that Move
        // needs no component lookup per frame.
        std::vector<Transform*> m_Transforms;
    };

    // What the manager's frame asks of the kit, with the values worked out beforehand.
    void BareKitFrame(AudioKit::System& system, std::vector<AudioKit::Channel>& channels, int64_t frame)
    {
        // The clock comes in two halves; holding the lock keeps the mixer thread from moving it
        // between them.
        system.LockDSP();
        uint32_t high = 0;
        uint32_t low = 0;
        system.GetDSPClock(&high, &low);
        system.UnlockDSP();
        const AudioKit::Vector origin{};
        const AudioKit::Vector up{0.0f, 1.0f, 0.0f};
        const AudioKit::Vector forward{0.0f, 0.0f, 1.0f};
        // The origin serves as both place and velocity: a listener at rest. The kit takes forward
        // before up, while the manager's SetListenerAttributes takes up first.
        system.Set3DListenerAttributes(0, &origin, &origin, &forward, &up);
        for (size_t i = 0; i < channels.size(); ++i)
        {
            AudioKit::Channel& channel = channels[i];
            bool paused = false;
            bool playing = false;
            // Both answers are dropped; the calls are here for their cost alone.
            channel.GetPaused(&paused);
            channel.IsPlaying(&playing);
            const Vector3f place = PlaceOf(static_cast<int>(i), frame);
            const AudioKit::Vector position{place.x, place.y, place.z};
            const AudioKit::Vector velocity{0.1f, 0.0f, 0.1f};
            channel.Set3DAttributes(&position, &velocity);
            channel.Set3DPanLevel(1.0f);
            channel.Set3DSpread(0.0f);
        }
        system.Update();
    }

    void BM_AudioManagerUpdateWith64Playing3DSources(benchmark::State& state)
    {
        using Clock = std::chrono::steady_clock;
        PlayingScene scene;
        // The system reference and the channels are taken once, so nothing in the loop may restart
        // the kit.
        AudioKit::System& system = *scene.Manager().GetSystem();
        std::vector<AudioKit::Channel> channels = scene.Channels();
        int64_t frame = 0;
        // The first frames resolve the velocity modes and settle the lists.
        for (; frame < 4; ++frame)
        {
            scene.Move(frame);
            scene.Manager().Update();
        }
        double engineSeconds = 0.0;
        double bareSeconds = 0.0;
        int64_t frames = 0;
        // Read after the warm-up, so that allocations made while the scene settles do not count.
        const uint64_t allocationsBefore = PhysicsBenchmark::AllocationCount();
        for (auto _ : state)
        {
            // Moving the transforms stays outside both timed spans.
            scene.Move(frame);
            const Clock::time_point start = Clock::now();
            scene.Manager().Update();
            const Clock::time_point middle = Clock::now();
            // Takes the same frame number as Move, so the kit gets the same places from both
            // sides.
            BareKitFrame(system, channels, frame);
            const Clock::time_point end = Clock::now();
            const double engineTime = std::chrono::duration<double>(middle - start).count();
            engineSeconds += engineTime;
            bareSeconds += std::chrono::duration<double>(end - middle).count();
            // Only the engine's time is reported as the iteration time; the bare time shows up
            // solely in the counter below.
            state.SetIterationTime(engineTime);
            ++frame;
            ++frames;
        }
        const uint64_t allocations = PhysicsBenchmark::AllocationCount() - allocationsBefore;
        // The extra cost relative to the bare calls: 30 us against 20 us gives (30 - 20) / 20 =
        // 0.5. The test above keeps a run without measured bare time from dividing by zero.
        if (bareSeconds > 0.0)
            state.counters["engine_share"] = (engineSeconds - bareSeconds) / bareSeconds;
        // Everything in the loop body lies between the two readings, Move and the bare calls
        // included, so code added there must stay off the heap.
        state.counters["allocations_per_frame"] = frames > 0 ? double(allocations) / double(frames) : 0.0;
        // Compares the raw count rather than the average, so a single allocation in a long run
        // still fails.
        if (allocations != 0)
            state.SkipWithError("the manager's steady frame allocated on the heap");
    }
    // Without UseManualTime the library would ignore SetIterationTime and time the whole loop
    // body.
    BENCHMARK(BM_AudioManagerUpdateWith64Playing3DSources)->UseManualTime()->Unit(benchmark::kMicrosecond);
} // namespace
