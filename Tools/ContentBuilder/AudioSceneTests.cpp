// A scene with sound, authored as text and built by the content builder: a listener on the camera and looping
// music that plays on awake. Started the way the player starts it, on the kit's loopback output, it is heard.

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioKit/AudioKit.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioReverbZone.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Misc/DelayedCallManager.h"
#include "Runtime/Misc/LevelLoadingTestSupport.h"
#include "Tools/ContentBuilder/AudioSceneTestSupport.h"
#include "Tools/ContentBuilder/ContentTestSupport.h"
#include "Tools/ContentBuilder/DataFolderBuilder.h"
#include "Tools/ContentBuilder/ObjectFileBuilder.h"
#include "Tools/ContentBuilder/ObjectFileDump.h"
#include "tests/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
    using LoadingTest::FindGameObject;

    // Every test gets its own source folder and data folder, while the loading services, the audio
    // classes' hooks and the kit's default output belong to the whole process. SetUp and TearDown
    // therefore both reset them, so no test sees what another one left behind.
    class AudioSceneTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            ResetLoadingServices();
            // The classes' start-up steps, which give the audio manager its hooks into sources and listeners.
            AudioSource::InitializeAudioSourceClass();
            AudioListener::InitializeAudioListenerClass();
            // The output has to be chosen before Start runs: reading the global managers there
            // also reads the audio manager, which starts the kit with whatever default is set at
            // that moment.
            AudioKit::System::SetDefaultOutput(AudioKit::OutputType::kLoopback);
            AudioKit::System::SetLoopbackDevice(AudioKit::LoopbackDevice());
        }
        void TearDown() override
        {
            // The manager is null when a test never loaded the global managers, as in the dump
            // test, which only builds. Otherwise the kit is closed first, while the manager and
            // the sources and clips that use it still exist; UnloadAllObjects comes after.
            if (AudioManager* manager = GetAudioManagerPtr())
                manager->CloseAudioSystem();
            DeletePreloadManager();
            UnloadAllObjects();
            ResetLoadingServices();
            // The classes' start-up steps, which give the audio manager its hooks into sources and listeners.
            AudioSource::InitializeAudioSourceClass();
            AudioListener::InitializeAudioListenerClass();
            // The default output outlives the fixture, so without this line later tests in the
            // same process would start the kit on the loopback output.
            AudioKit::System::SetDefaultOutput(AudioKit::OutputType::kAutoDetect);
        }

        // Takes a scene from text to a running level in the player's order: write the sources,
        // build the data folder, load the global managers, then load level 0. A failed ASSERT in
        // here ends only this method, not the test that called it, which is one reason the tests
        // check each object they find for null before using it.
        void Start(const char* scene = AudioScene::kScene)
        {
            AudioScene::WriteSources(m_Sources.Path(), scene);
            DataFolderOptions options;
            options.sourceRoot = m_Sources.Path();
            options.dataFolder = m_Loading.Folder();
            ClassCatalog catalog;
            BuildDiagnostics diagnostics;
            CommitReport report;
            ASSERT_TRUE(BuildDataFolder(options, catalog, diagnostics, report)) << diagnostics.FormatAll();
            // The result is the error text, and an empty string means success. This step must come
            // before the level load, since the objects of the scene rely on the managers it reads.
            ASSERT_EQ(PlayerLoadGlobalManagers("mainData"), "");
            GetLevelState().Reset(0);
            CollectLevelManagers({});
            // The call returns after the load has finished, so the object it hands back is of no
            // more use here and is released at once.
            LoadingTest::LoadLevelAndWait("mainData", "sharedassets0.assets", 0, LevelLoadMode::FirstScene)->Release();
        }

        LoadingTest::LoadingFixture m_Loading;
        ScopedPlayerPrefsFile m_Preferences;
        TemporaryFolder m_Sources;
    };
} // namespace

// Checks the chain link by link: the objects and their fields after loading, the start of playback
// in the frame's first pass, and at last the rendered samples. A break early in the chain thus
// fails on its own line and not just as silence at the end.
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
    // This already holds before the manager's update has started a channel, so it shows that play
    // on awake reached the source, not that there is sound. The peaks measured below show that.
    EXPECT_TRUE(source->IsPlaying());
    EXPECT_EQ(source->GetAudioClip()->GetSampleCount(), AudioScene::kMusicFrames) << "the clip has its sound";
    // Must run before the render; without a started channel the loopback output would hold only
    // silence.
    manager->Update();
    // Longer than the clip: a looping source is still heard after its end.
    const uint32_t frames = 4 * AudioScene::kMusicFrames;
    // Two floats per frame, one for each channel. With four clip lengths of frames the buffer
    // holds 8 * kMusicFrames floats.
    std::vector<float> out(2 * static_cast<size_t>(frames));
    // The count passed is in frames, not floats, so the buffer must be twice as long as this
    // number.
    ASSERT_EQ(manager->GetSystem()->RenderLoopback(out.data(), frames), AudioKit::kOk);
    // The loudest sample of the first 2 * kMusicFrames floats, which are the first kMusicFrames
    // frames. The absolute value is taken because a wave swings to both sides of zero.
    float firstQuarter = 0.0f;
    for (size_t i = 0; i < out.size() / 4; ++i)
        firstQuarter = std::max(firstQuarter, std::fabs(out[i]));
    float lastQuarter = 0.0f;
    // Begins at float 6 * kMusicFrames, which is frame 3 * kMusicFrames. A source that played the
    // clip just once would have fallen silent long before.
    for (size_t i = out.size() * 3 / 4; i < out.size(); ++i)
        lastQuarter = std::max(lastQuarter, std::fabs(out[i]));
    EXPECT_GT(firstQuarter, 0.05f) << "the music is heard";
    EXPECT_GT(lastQuarter, 0.05f) << "the music loops past its end";
    // A source that does not loop would have stopped by now, as the render went well past the end
    // of the clip.
    EXPECT_TRUE(source->IsPlaying());
}

namespace
{
    // The music scene with filters of every kind on the listener and the source and a reverb zone around the
    // camera, every one authored as plain fields, the low-pass filter's distance curve in the builder's curve form.
    const char* const kFilterScene = R"(objects:
  - class: GameObject
    id: 1
    m_Name: "Main Camera"
    m_Component: [2, 3, 4, 9, 10, 17]
    m_IsActive: 1
  - class: Transform
    id: 2
    m_GameObject: 1
  - class: Camera
    id: 3
    m_GameObject: 1
  - class: AudioListener
    id: 4
    m_GameObject: 1
  - class: AudioEchoFilter
    id: 9
    m_GameObject: 1
    m_Delay: 250
    m_DecayRatio: 0.25
    m_DryMix: 0.75
  - class: AudioReverbFilter
    id: 10
    m_GameObject: 1
    m_ReverbPreset: 27
    m_Room: -500
    m_DecayTime: 2.5
    m_ReflectionsDelay: 0.05
  - class: AudioChorusFilter
    id: 17
    m_GameObject: 1
    m_WetMix2: 0.25
    m_Delay: 12
    m_Rate: 2

  - class: GameObject
    id: 5
    m_Name: "Music"
    m_Component: [6, 7, 11, 15, 16]
    m_IsActive: 1
  - class: Transform
    id: 6
    m_GameObject: 5
  - class: AudioSource
    id: 7
    m_GameObject: 5
    m_audioClip: 8
    m_PlayOnAwake: true
    Loop: true
  - class: AudioLowPassFilter
    id: 11
    m_GameObject: 5
    m_CutoffFrequency: 500
    m_LowpassResonanceQ: 2
    lowpassLevelCustomCurve: {m_Curve: [{time: 0, value: 0, inSlope: 0, outSlope: 0}, {time: 10, value: 1, inSlope: 0, outSlope: 0}], m_PreInfinity: 2, m_PostInfinity: 2}
  - class: AudioHighPassFilter
    id: 15
    m_GameObject: 5
    m_CutoffFrequency: 40
    m_HighpassResonanceQ: 1.5
  - class: AudioDistortionFilter
    id: 16
    m_GameObject: 5
    m_DistortionLevel: 0.125
  - class: AudioClip
    id: 8
    m_Name: "Music"
    m_3D: false
    m_Stream: 0
    import: Sounds/Music.wav

  - class: GameObject
    id: 12
    m_Name: "Room"
    m_Component: [13, 14]
    m_IsActive: 1
  - class: Transform
    id: 13
    m_GameObject: 12
  - class: AudioReverbZone
    id: 14
    m_GameObject: 12
    m_MinDistance: 3
    m_MaxDistance: 8
    m_ReverbPreset: 27
    m_Room: -200
    m_Diffusion: 150
)";
} // namespace

// Follows fields from the scene text through build and load into the components, and for the echo
// filter and the reverb zone on into the kit's own objects. The values are chosen to differ from
// the defaults, so a field that was skipped shows up.
TEST_F(AudioSceneTest, FiltersAndAReverbZoneAuthoredAsTextArriveWithTheirFields)
{
    Start(kFilterScene);
    Fenra::GameObject* camera = FindGameObject("Main Camera");
    Fenra::GameObject* music = FindGameObject("Music");
    Fenra::GameObject* room = FindGameObject("Room");
    ASSERT_NE(camera, nullptr);
    ASSERT_NE(music, nullptr);
    ASSERT_NE(room, nullptr);

    auto* echo = camera->GetComponent<AudioEchoFilter>();
    ASSERT_NE(echo, nullptr);
    EXPECT_EQ(echo->m_Delay, 250u);
    // 0.25 and 0.75 have exact binary forms, so plain equality is enough for them.
    EXPECT_EQ(echo->m_DecayRatio, 0.25f);
    EXPECT_EQ(echo->m_DryMix, 0.75f);
    // The scene gives this filter a delay, a decay ratio and a dry mix but no wet mix, so 1 can
    // only come from the component's own default.
    EXPECT_EQ(echo->m_WetMix, 1.0f) << "an unauthored field keeps its default";
    float delay = 0.0f;
    // Parameter 0 of the echo unit is its delay. Reading it back from the unit shows that loading
    // passed the field on and did not merely store it; the whole number 250 arrives as a float.
    ASSERT_EQ(echo->GetDSP().GetParameter(0, &delay), AudioKit::kOk);
    EXPECT_EQ(delay, 250.0f) << "the unit has the authored delay";

    auto* reverb = camera->GetComponent<AudioReverbFilter>();
    ASSERT_NE(reverb, nullptr);
    // The scene sets m_ReverbPreset as well as these fields, and the authored values must arrive
    // as they are written.
    EXPECT_EQ(reverb->m_Room, -500.0f);
    EXPECT_EQ(reverb->m_DecayTime, 2.5f);
    // 0.05 has no exact binary form, so this comparison allows for a difference in the last bits.
    EXPECT_FLOAT_EQ(reverb->m_ReflectionsDelay, 0.05f);

    auto* lowPass = music->GetComponent<AudioLowPassFilter>();
    ASSERT_NE(lowPass, nullptr);
    EXPECT_EQ(lowPass->m_LowpassResonanceQ, 2.0f);
    // The text spells this field lowpassLevelCustomCurve, without the prefix of the C++ member.
    // The key count is asserted, not just expected, because the next line reads key 1.
    ASSERT_EQ(lowPass->m_LowpassLevelCustomCurve.GetKeyCount(), 2u);
    EXPECT_EQ(lowPass->m_LowpassLevelCustomCurve.GetKey(1).time, 10.0f);

    auto* chorus = camera->GetComponent<AudioChorusFilter>();
    ASSERT_NE(chorus, nullptr);
    EXPECT_EQ(chorus->m_WetMix2, 0.25f);
    // A float here, whereas the echo filter's field of the same name is an unsigned whole number.
    EXPECT_EQ(chorus->m_Delay, 12.0f);
    EXPECT_EQ(chorus->m_Rate, 2.0f);
    EXPECT_EQ(chorus->m_WetMix1, 0.5f) << "an unauthored field keeps its default";
    auto* highPass = music->GetComponent<AudioHighPassFilter>();
    ASSERT_NE(highPass, nullptr);
    EXPECT_EQ(highPass->m_CutoffFrequency, 40.0f);
    EXPECT_EQ(highPass->m_HighpassResonanceQ, 1.5f);
    auto* distortion = music->GetComponent<AudioDistortionFilter>();
    ASSERT_NE(distortion, nullptr);
    EXPECT_EQ(distortion->m_DistortionLevel, 0.125f);

    auto* zone = room->GetComponent<AudioReverbZone>();
    ASSERT_NE(zone, nullptr);
    EXPECT_EQ(zone->m_MinDistance, 3.0f);
    EXPECT_EQ(zone->m_MaxDistance, 8.0f);
    EXPECT_EQ(zone->m_Room, -200);
    // The scene authors 150 and the loaded zone holds 100. The built file still carries 150, as
    // the dump test below shows.
    EXPECT_EQ(zone->m_Diffusion, 100.0f) << "clamped on load";
    EXPECT_TRUE(zone->IsListed());
    // Read back from the kit's reverb object, so this checks what the zone sent and not its own
    // field again.
    AudioKit::ReverbProperties sent;
    ASSERT_EQ(zone->GetReverb().GetProperties(&sent), AudioKit::kOk);
    EXPECT_EQ(sent.room, -200);
}

// What the builder makes of the filters and the zone dumps, in either form, to text that builds the same bytes.
TEST_F(AudioSceneTest, FiltersAndAReverbZoneDumpToTextThatBuildsTheSameBytes)
{
    // This test builds the folder itself instead of calling Start, because it compares files and
    // needs no loaded level.
    AudioScene::WriteSources(m_Sources.Path(), kFilterScene);
    DataFolderOptions options;
    options.sourceRoot = m_Sources.Path();
    options.dataFolder = m_Loading.Folder();
    ClassCatalog catalog;
    BuildDiagnostics diagnostics;
    CommitReport report;
    ASSERT_TRUE(BuildDataFolder(options, catalog, diagnostics, report)) << diagnostics.FormatAll();
    const std::string path = m_Loading.File("mainData");
    const std::vector<uint8_t> built = ContentTest::ReadBytes(path);
    // An empty result would mean the file is missing or could not be read, and there would be
    // nothing to compare.
    ASSERT_FALSE(built.empty());

    for (const DumpForm form : {DumpForm::Flat, DumpForm::HandWritten})
    {
        SCOPED_TRACE(form == DumpForm::Flat ? "flat" : "hand-written");
        // Fresh for each form, so a failure prints only the messages of the form named in the
        // trace.
        BuildDiagnostics dumped;
        std::string text;
        ASSERT_TRUE(DumpObjectFile(built, path, catalog, dumped, text, form)) << dumped.FormatAll();
        // These lines make sure the fields are written out by name. The diffusion is 150 here, not
        // 100, since a dump shows the file's value before any clamping on load.
        for (const char* line :
             {"class: AudioEchoFilter", "m_Delay: 250", "class: AudioReverbFilter", "m_ReverbPreset: 27",
              "class: AudioChorusFilter", "m_WetMix2: 0.25", "class: AudioLowPassFilter",
              "lowpassLevelCustomCurve:", "class: AudioHighPassFilter", "m_HighpassResonanceQ: 1.5",
              "class: AudioDistortionFilter", "m_DistortionLevel: 0.125", "class: AudioReverbZone", "m_Diffusion: 150"})
            EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
        BuildDiagnostics rebuiltDiagnostics;
        std::vector<uint8_t> rebuilt;
        ASSERT_TRUE(BuildSingleObjectFileFromText(text, "dump.yaml", catalog, rebuiltDiagnostics, rebuilt))
            << rebuiltDiagnostics.FormatAll();
        // Comparing whole files also covers what the list above leaves out: a lost field, a
        // changed id or a different order of objects would alter the bytes.
        EXPECT_EQ(rebuilt, built) << text;
    }
}
