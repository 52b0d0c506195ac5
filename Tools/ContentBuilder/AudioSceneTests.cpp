// A scene with sound, authored as text and built by the content builder: a listener on the camera and looping
// music that plays on awake. Started the way the player starts it, on the kit's loopback output, it is heard.

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioKit/AudioKit.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Misc/DelayedCallManager.h"
#include "Runtime/Misc/LevelLoadingTestSupport.h"
#include "Tools/ContentBuilder/AudioSceneTestSupport.h"
#include "Tools/ContentBuilder/ContentTestSupport.h"
#include "Tools/ContentBuilder/DataFolderBuilder.h"
#include "tests/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
    using LoadingTest::FindGameObject;

    class AudioSceneTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            ResetLoadingServices();
            // The classes' start-up steps, which give the audio manager its hooks into sources and listeners.
            AudioSource::InitializeAudioSourceClass();
            AudioListener::InitializeAudioListenerClass();
            AudioKit::System::SetDefaultOutput(AudioKit::OutputType::kLoopback);
            AudioKit::System::SetLoopbackDevice(AudioKit::LoopbackDevice());
        }
        void TearDown() override
        {
            if (AudioManager* manager = GetAudioManagerPtr())
                manager->CloseAudioSystem();
            DeletePreloadManager();
            UnloadAllObjects();
            ResetLoadingServices();
            // The classes' start-up steps, which give the audio manager its hooks into sources and listeners.
            AudioSource::InitializeAudioSourceClass();
            AudioListener::InitializeAudioListenerClass();
            AudioKit::System::SetDefaultOutput(AudioKit::OutputType::kAutoDetect);
        }

        void Start()
        {
            AudioScene::WriteSources(m_Sources.Path());
            DataFolderOptions options;
            options.sourceRoot = m_Sources.Path();
            options.dataFolder = m_Loading.Folder();
            ClassCatalog catalog;
            BuildDiagnostics diagnostics;
            CommitReport report;
            ASSERT_TRUE(BuildDataFolder(options, catalog, diagnostics, report)) << diagnostics.FormatAll();
            ASSERT_EQ(PlayerLoadGlobalManagers("mainData"), "");
            GetLevelState().Reset(0);
            CollectLevelManagers({});
            LoadingTest::LoadLevelAndWait("mainData", "sharedassets0.assets", 0, LevelLoadMode::FirstScene)->Release();
        }

        LoadingTest::LoadingFixture m_Loading;
        ScopedPlayerPrefsFile m_Preferences;
        TemporaryFolder m_Sources;
    };
} // namespace

TEST_F(AudioSceneTest, TheBuiltSceneHasAListenerOnTheCameraAndLoopingMusicThatIsHeard)
{
    Start();
    Fenra::GameObject* camera = FindGameObject("Main Camera");
    Fenra::GameObject* music = FindGameObject("Music");
    ASSERT_NE(camera, nullptr);
    ASSERT_NE(music, nullptr);
    EXPECT_NE(camera->GetComponent<AudioListener>(), nullptr) << "the listener is on the camera";
    auto* source = music->GetComponent<AudioSource>();
    ASSERT_NE(source, nullptr);
    ASSERT_NE(source->GetAudioClip(), nullptr) << "the clip was imported and is referenced";
    EXPECT_TRUE(source->GetLoop());
    EXPECT_TRUE(source->GetPlayOnAwake());
    AudioManager* manager = GetAudioManagerPtr();
    ASSERT_NE(manager, nullptr);
    ASSERT_NE(manager->GetSystem(), nullptr) << "the manager read with the global managers started the kit";

    // Play on awake is a call of the frame's first pass; the manager's update then starts the channel.
    GetDelayedCallManager().Update(DelayedCallMode::kFrameStart);
    EXPECT_TRUE(source->IsPlaying());
    EXPECT_EQ(source->GetAudioClip()->GetSampleCount(), AudioScene::kMusicFrames) << "the clip has its sound";
    manager->Update();
    // Longer than the clip: a looping source is still heard after its end.
    const uint32_t frames = 4 * AudioScene::kMusicFrames;
    std::vector<float> out(2 * static_cast<size_t>(frames));
    ASSERT_EQ(manager->GetSystem()->RenderLoopback(out.data(), frames), AudioKit::kOk);
    float firstQuarter = 0.0f;
    for (size_t i = 0; i < out.size() / 4; ++i)
        firstQuarter = std::max(firstQuarter, std::fabs(out[i]));
    float lastQuarter = 0.0f;
    for (size_t i = out.size() * 3 / 4; i < out.size(); ++i)
        lastQuarter = std::max(lastQuarter, std::fabs(out[i]));
    EXPECT_GT(firstQuarter, 0.05f) << "the music is heard";
    EXPECT_GT(lastQuarter, 0.05f) << "the music loops past its end";
    EXPECT_TRUE(source->IsPlaying());
}
