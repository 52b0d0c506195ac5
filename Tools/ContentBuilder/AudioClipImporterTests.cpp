// The sound importer inside a whole build: sound files of every type become clips the engine reads back, and
// clips of stream mode 2 stream from the built file's streaming resource image.

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioKit/AudioKitTestSupport.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Serialize/PersistentManagerTestSupport.h"
#include "Tools/ContentBuilder/ContentTestSupport.h"
#include "Tools/ContentBuilder/DataFolderBuilder.h"
#include "Tools/ContentBuilder/ObjectFileDump.h"
#include "Tools/ContentBuilder/SourceScalars.h"
#include "tests/AudioFixtures.h"
#include "tests/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace
{
    using ContentTest::LoadedObjectFile;

    // This is the name of the image written beside "mainData". The tests use it both as a path
    // inside the data folder and as the exact entry to look for in the lists of a build report.
    const char* const kImage = "mainData.streamingResourceImage";

    /// A scene whose clip "Chime" imports Sounds/<file> with the stream mode given.
    std::string SceneWithClip(const std::string& file, int stream)
    {
        // The layout of this text matters. The import stands on its tenth line, after one line for
        // "objects:", three for the game object and five for the clip, and the failure tests look
        // for "Scene.yaml:10" in the messages. A field added above the import moves that number.
        return "objects:\n  - class: GameObject\n    id: 1\n    m_Name: \"Speaker\"\n"
               "  - class: AudioClip\n    id: 2\n    m_Name: \"Chime\"\n"
               "    m_3D: false\n    m_Stream: " +
               std::to_string(stream) + "\n    import: Sounds/" + file + "\n";
    }

    // The source folder lives as long as one test, while the data folder is passed in by the
    // caller. A test can therefore build changed sources into the same folder, or the same sources
    // into a fresh one. `diagnostics` and `report` describe the last build only.
    class AudioClipImporterTest : public ::testing::Test
    {
    protected:
        void SetUp() override { ObjectTest::StartClassRegistry(); }

        /// Builds the sources (kept between builds, so a second build is a rebuild) into `data`.
        bool BuildTree(const std::map<std::string, std::string>& tree, const std::string& data)
        {
            // This adds to what the source folder already holds. Sounds written through
            // `sources.Write` before the call stay there, and the scene in `tree` can import them.
            ContentTest::WriteTree(sources, tree);
            DataFolderOptions options;
            options.sourceRoot = sources.Path();
            options.dataFolder = data;
            // Messages and report start empty for each build, so an expectation after a second
            // build cannot be met by what the first one left. The catalog is also new each time,
            // so this fixture passes nothing in memory from one build to the next but the paths.
            diagnostics = BuildDiagnostics();
            ClassCatalog catalog;
            report = CommitReport();
            return BuildDataFolder(options, catalog, diagnostics, report);
        }

        // Writes the sound, then a scene that imports it, and builds both. Calling it again with
        // only `stream` changed alters one line of the scene and leaves the sound's bytes as they
        // were. The default mode, 1, keeps the bytes in the object.
        bool Build(const std::string& file, const std::vector<uint8_t>& bytes, const TemporaryFolder& data,
                   int stream = 1)
        {
            sources.Write("Sounds/" + file, std::string(bytes.begin(), bytes.end()));
            return BuildTree(
                {{"ProjectSettings.yaml", ContentTest::kOneSceneSettings}, {"Scene.yaml", SceneWithClip(file, stream)}},
                data.Path());
        }

        TemporaryFolder sources;
        BuildDiagnostics diagnostics;
        CommitReport report;
    };

    // Walks the object table in its order and passes over entries that are not clips, such as the
    // scene's game object. The result is looked up in `file`, so callers keep that file alive
    // while they use the clip. Null means the file has no clip.
    const AudioClip* FirstClip(const LoadedObjectFile& file)
    {
        for (const ObjectTableEntry& entry : file.File().GetObjectTable())
        {
            if (const AudioClip* clip = file.Get<AudioClip>(entry.pathID))
                return clip;
        }
        return nullptr;
    }

    bool Contains(const std::vector<std::string>& names, const std::string& name)
    {
        return std::find(names.begin(), names.end(), name) != names.end();
    }
} // namespace

// Runs four sound types in two stream modes, eight builds in all. The expected type comes from the
// decoder that the importer opens on the bytes, since the scene gives no `m_Type`.
TEST_F(AudioClipImporterTest, EverySoundTypeBuildsIntoAClipWithItsBytesTypeAndTheSourcesSettings)
{
    // 4410 frames at 22050 Hz make 0.2 seconds of mono sound, which every encoder below turns into
    // a small file.
    const std::vector<float> sine = AudioFixtures::Sine(4410, 1, 22050, 440.0f);
    struct Case
    {
        const char* file;
        std::vector<uint8_t> bytes;
        int32_t type;
    };
    const Case cases[] = {
        {"chime.wav", AudioFixtures::Wav(sine, 1, 22050, 16), AudioKit::SoundType::kWAV},
        {"chime.ogg", AudioFixtures::Ogg(sine, 1, 22050), AudioKit::SoundType::kOggVorbis},
        {"chime.mp3", AudioFixtures::Mp3(sine, 1, 22050), AudioKit::SoundType::kMPEG},
        {"chime.mod", AudioFixtures::Mod(), AudioKit::SoundType::kMOD},
    };
    for (const Case& c : cases)
    {
        // Decoded and compressed clips keep their bytes in the object, and the file gets no streaming image.
        for (const int stream : {0, 1})
        {
            SCOPED_TRACE(std::string(c.file) + ", stream mode " + std::to_string(stream));
            // Each case gets an empty data folder, so the check that no image exists cannot be
            // upset by an earlier build. The source folder is shared, so chime.wav is still there
            // when chime.ogg is built, but the scene names only one of them.
            TemporaryFolder data;
            ASSERT_TRUE(Build(c.file, c.bytes, data, stream)) << diagnostics.FormatAll();
            EXPECT_EQ(diagnostics.FormatAll(), "");
            const LoadedObjectFile mainData(data / "mainData");
            const AudioClip* clip = FirstClip(mainData);
            ASSERT_NE(clip, nullptr);
            EXPECT_EQ(std::string(clip->GetName()), "Chime");
            EXPECT_EQ(clip->GetType(), c.type);
            // The clip holds the sound file byte for byte, not decoded samples: the importer
            // decodes one block only to prove that it can be read.
            EXPECT_EQ(clip->GetAudioData(), c.bytes);
            EXPECT_FALSE(clip->Is3D()) << "the source's setting";
            EXPECT_EQ(clip->GetStreamMode(), stream);
            EXPECT_FALSE(std::filesystem::exists(data / kImage));
        }
    }
}

TEST_F(AudioClipImporterTest, AFileTheKitCannotReadFailsTheBuildNamingItAndWritesNothing)
{
    const std::vector<float> sine = AudioFixtures::Sine(4410, 1, 22050, 440.0f);
    std::vector<uint8_t> headerOnly = AudioFixtures::Wav(sine, 1, 22050, 16);
    // Twelve bytes keep the RIFF tag, the size and the WAVE tag, and cut off the format and data
    // chunks. The file is recognisable as WAV but holds no sound.
    headerOnly.resize(12);
    const std::string text = "these bytes are no sound at all";
    struct Case
    {
        const char* file;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"text.wav", std::vector<uint8_t>(text.begin(), text.end())},
        {"empty.ogg", {}},
        {"cut.wav", headerOnly},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        TemporaryFolder data;
        EXPECT_FALSE(Build(c.file, c.bytes, data));
        const std::string messages = diagnostics.FormatAll();
        // The importer has two messages, "cannot open" and "cannot decode". The text searched for
        // ends before the word that differs, so the test holds whichever step refuses the file.
        EXPECT_NE(messages.find(std::string("Sounds/") + c.file + ": the audio kit cannot"), std::string::npos)
            << messages;
        EXPECT_NE(messages.find("Scene.yaml:10"), std::string::npos) << messages;
        EXPECT_FALSE(std::filesystem::exists(data / "mainData"));
    }
}

TEST_F(AudioClipImporterTest, ABadRecipeFailsTheBuildNamingItsFileLineAndWordAndWritesNothing)
{
    struct Case
    {
        const char* file;
        const char* text;
        const char* message;
    };
    // The first recipe fails by its rate: with A4 at 440 Hz, C8 is about 4186 Hz, above the 4000
    // Hz that is half of 8000, while C4 at about 262 Hz passes. Each expected message gives the
    // line within the recipe and the offending word, apart from the scene's own line, which is
    // checked separately.
    const Case cases[] = {
        {"high.music", "rate 8000\ntempo 90\nvoice sine\n notes C4 C8\n",
         "Sounds/high.music: line 4, 'C8': a note at or above half the sample rate"},
        {"silent.sound", "voice sine\n pitch 440\n length 0\n", "Sounds/silent.sound: line 3, '0': a length of 0"},
        {"hollow.music", "tempo 90\nvoice sine\n notes C4 [ ]x2\n",
         "Sounds/hollow.music: line 3, ']x2': a repeat with no members"},
        {"wobble.sound", "voice sine\n pitch 440\n length 1\n wobble 3\n",
         "Sounds/wobble.sound: line 4, 'wobble': not a word of a voice"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        TemporaryFolder data;
        const std::string text = c.text;
        EXPECT_FALSE(Build(c.file, std::vector<uint8_t>(text.begin(), text.end()), data));
        const std::string messages = diagnostics.FormatAll();
        EXPECT_NE(messages.find(c.message), std::string::npos) << messages;
        EXPECT_NE(messages.find("Scene.yaml:10"), std::string::npos) << "the line that imports it: " << messages;
        EXPECT_TRUE(report.written.empty());
        EXPECT_FALSE(std::filesystem::exists(data / "mainData"));
    }

    // A recipe spoilt after a good build: the failed build leaves the folder as the good one wrote it.
    TemporaryFolder data;
    const std::string good = "voice sine\n pitch 440\n length 0.1\n";
    ASSERT_TRUE(Build("chime.sound", std::vector<uint8_t>(good.begin(), good.end()), data)) << diagnostics.FormatAll();
    // The bytes are kept in memory because the next build targets the same folder, and the
    // comparison at the end needs what was there before it.
    const std::vector<uint8_t> built = ContentTest::ReadBytes(data / "mainData");
    const std::string bad = "voice sine\n pitch 440\n length 0\n";
    // The recipe keeps its name, so the scene's text is the same in both builds and only the
    // recipe's length has changed. The failure therefore also shows that a rebuild notices a
    // changed import.
    EXPECT_FALSE(Build("chime.sound", std::vector<uint8_t>(bad.begin(), bad.end()), data));
    EXPECT_NE(diagnostics.FormatAll().find("Sounds/chime.sound: line 3, '0'"), std::string::npos)
        << diagnostics.FormatAll();
    EXPECT_TRUE(report.written.empty() && report.removed.empty());
    EXPECT_EQ(ContentTest::ReadBytes(data / "mainData"), built);
}

namespace
{
    /// Clips of a built data folder read the way the player reads them, through the persistent manager (which opens
    /// a file's resource images beside it), with the audio manager on the loopback output.
    class StreamedClipTest : public AudioClipImporterTest
    {
    protected:
        void SetUp() override
        {
            // The base class starts the class registry, which has to come before an object is
            // created by class ID below.
            AudioClipImporterTest::SetUp();
            // The loopback output is chosen before `AfterLoad`, after which the manager must have
            // its audio system. Tests then get the mix as samples and need no sound device.
            AudioKit::System::SetDefaultOutput(AudioKit::OutputType::kLoopback);
            m_Manager = ObjectTest::Create<AudioManager>(AudioManager::kClassID);
            SetGameManager(ManagerSlot::kAudioManager, m_Manager);
            m_Manager->AfterLoad(AfterLoadMode::Default);
            ASSERT_NE(m_Manager->GetSystem(), nullptr);
        }
        void TearDown() override
        {
            for (AudioClip* clip : m_Clips)
                DestroyObjectImmediate(clip);
            // The slot is emptied before the manager is destroyed, so it never points at a dead
            // object. The default output is a static setting that outlives the fixture, so it is
            // put back last.
            SetGameManager(ManagerSlot::kAudioManager, nullptr);
            DestroyObjectImmediate(m_Manager);
            AudioKit::System::SetDefaultOutput(AudioKit::OutputType::kAutoDetect);
        }

        // Builds go straight into the folder the loading fixture reads from, so the persistent
        // manager finds the built files without a copy.
        std::string DataFolder() const { return m_Loading.Folder(); }

        /// The clip of that name in "mainData", loaded on demand.
        AudioClip* LoadClip(const std::string& name)
        {
            PersistentManager& manager = m_Loading.Manager();
            // Path IDs in the built file are not assumed to equal the scene's IDs, so the first 63
            // are tried. The class is asked for first, and objects of other classes are not
            // loaded.
            for (int32_t pathID = 1; pathID < 64; pathID++)
            {
                if (manager.GetSerializedClassID("mainData", pathID) != AudioClip::kClassID)
                    continue;
                Object* object = manager.LoadObject(manager.InstanceIDForFileReference("mainData", pathID));
                AudioClip* clip = dynamic_cast<AudioClip*>(object);
                if (clip == nullptr)
                    continue;
                m_Clips.push_back(clip);
                if (name == clip->GetName())
                    return clip;
            }
            return nullptr;
        }

        std::vector<float> Play(AudioClip& clip, uint32_t frames)
        {
            AudioKit::Channel channel = clip.CreateChannel();
            EXPECT_FALSE(channel.IsNull());
            channel.SetPaused(false);
            // The output is interleaved stereo, two floats per frame: 4096 frames take 8192
            // floats, and the left sample of frame i is at 2 * i.
            std::vector<float> out(2 * static_cast<size_t>(frames));
            EXPECT_EQ(m_Manager->GetSystem()->RenderLoopback(out.data(), frames), AudioKit::kOk);
            channel.Stop();
            return out;
        }

        LoadingTest::LoadingFixture m_Loading;
        AudioManager* m_Manager = nullptr;
        std::vector<AudioClip*> m_Clips;
    };

    std::vector<uint8_t> ImageRange(const std::vector<uint8_t>& image, const AudioClip& clip)
    {
        // The offset is tested first so that the unsigned subtraction cannot wrap. In an image of
        // 100 bytes, offset 90 with size 20 fails because only 10 bytes remain. The empty result
        // then differs from the clip's expected bytes, and the test fails instead of reading past
        // the image.
        if (clip.GetResourceOffset() > image.size() || clip.GetResourceSize() > image.size() - clip.GetResourceOffset())
            return {};
        const auto begin = image.begin() + clip.GetResourceOffset();
        return std::vector<uint8_t>(begin, begin + clip.GetResourceSize());
    }
} // namespace

TEST_F(StreamedClipTest, StreamModeTwoClipsKeepTheirBytesInTheStreamingImageAndPlayFromIt)
{
    const std::vector<float> sine = AudioFixtures::Sine(3000, 1, 44100, 441.0f);
    const std::vector<uint8_t> chime = AudioFixtures::Wav(sine, 1, 44100, -32);
    // This clip is given inline, so no importer runs to find its type, and the scene states
    // `m_Type` itself. Its 1001 samples differ from the other clips' 3000, so a mix-up of ranges
    // would show in the sample count.
    const std::vector<uint8_t> hum = AudioKitTest::ConstantWav(1001, 0.25f);
    const std::vector<uint8_t> bell = AudioFixtures::Wav(sine, 1, 44100, 16);
    // An imported clip and one whose bytes the source gives inline stream; a compressed clip beside them does not.
    const std::string scene = "objects:\n"
                              "  - class: AudioClip\n    id: 1\n    m_Name: \"Chime\"\n    m_3D: false\n"
                              "    m_Stream: 2\n    import: Sounds/chime.wav\n"
                              "  - class: AudioClip\n    id: 2\n    m_Name: \"Hum\"\n    m_3D: false\n"
                              "    m_Stream: 2\n    m_Type: 20\n    m_AudioData: !!binary \"" +
                              SourceScalars::EncodeBase64(std::string(hum.begin(), hum.end())) +
                              "\"\n"
                              "  - class: AudioClip\n    id: 3\n    m_Name: \"Bell\"\n    m_3D: false\n"
                              "    m_Stream: 1\n    import: Sounds/bell.wav\n";
    sources.Write("Sounds/chime.wav", std::string(chime.begin(), chime.end()));
    sources.Write("Sounds/bell.wav", std::string(bell.begin(), bell.end()));
    ASSERT_TRUE(
        BuildTree({{"ProjectSettings.yaml", ContentTest::kOneSceneSettings}, {"Scene.yaml", scene}}, DataFolder()))
        << diagnostics.FormatAll();
    EXPECT_EQ(diagnostics.FormatAll(), "");

    const std::vector<uint8_t> image = ContentTest::ReadBytes(m_Loading.File(kImage));
    const std::vector<uint8_t> objects = ContentTest::ReadBytes(m_Loading.File("mainData"));
    ASSERT_FALSE(image.empty());
    EXPECT_EQ(std::search(objects.begin(), objects.end(), chime.begin(), chime.end()), objects.end())
        << "the streamed bytes are not in the object file too";
    // The same search must find the bell's bytes. This proves that clip data kept in an object
    // appears there unaltered, so not finding the chime means something.
    EXPECT_NE(std::search(objects.begin(), objects.end(), bell.begin(), bell.end()), objects.end());

    struct Case
    {
        const char* name;
        const std::vector<uint8_t>& bytes;
        uint32_t samples;
    };
    const Case streamed[] = {{"Chime", chime, 3000}, {"Hum", hum, 1001}};
    for (const Case& c : streamed)
    {
        SCOPED_TRACE(c.name);
        AudioClip* clip = LoadClip(c.name);
        ASSERT_NE(clip, nullptr);
        EXPECT_TRUE(clip->GetAudioData().empty());
        EXPECT_TRUE(clip->GetResourcePath().ends_with(std::string("/") + kImage)) << clip->GetResourcePath();
        // Clips start at multiples of 16, so padding may lie between two of them: after 1001 bytes
        // the next start would be 1008. The image can thus be larger than the sum of its clips.
        EXPECT_EQ(clip->GetResourceOffset() % 16, 0u);
        EXPECT_EQ(ImageRange(image, *clip), c.bytes);
        EXPECT_EQ(clip->GetLoadState(), AudioClip::kLoadStateLoaded);
        EXPECT_EQ(clip->GetSampleCount(), c.samples);
    }

    AudioClip* chimeClip = LoadClip("Chime");
    ASSERT_NE(chimeClip, nullptr);
    // Asking for 4096 frames of a 3000-frame clip leaves room to check the silence after its end.
    const std::vector<float> out = Play(*chimeClip, 4096);
    // The sine repeats every 100 frames, and a step of 97 lands on a different point of the wave
    // each time. The tolerance is finer than one 16-bit step, which is about 0.00003.
    for (size_t i = 0; i < sine.size(); i += 97)
        ASSERT_NEAR(out[2 * i], sine[i], 1e-5f) << "frame " << i;
    // The clip covers frames 0 to 2999. A stream that ran on into the image's following bytes
    // would most likely leave something other than an exact zero here.
    EXPECT_EQ(out[2 * 3001], 0.0f) << "the clip ends where its bytes in the image end";

    AudioClip* bellClip = LoadClip("Bell");
    ASSERT_NE(bellClip, nullptr);
    EXPECT_EQ(bellClip->GetResourcePath(), "") << "a compressed clip reads its bytes from its object";
    EXPECT_EQ(bellClip->GetSampleCount(), 3000u);
}

// One data folder goes through a first build, an unchanged rebuild, an unrelated change, a lost
// image and a change of stream mode. Each step starts from the folder the previous one left, so
// their order matters.
TEST_F(AudioClipImporterTest, TheStreamingImageIsKeptOnRebuildsAndRemovedWhenTheClipStopsStreaming)
{
    const std::vector<uint8_t> wav = AudioKitTest::ConstantWav(2000, 0.5f);
    TemporaryFolder data;
    ASSERT_TRUE(Build("chime.wav", wav, data, 2)) << diagnostics.FormatAll();
    EXPECT_TRUE(Contains(report.written, kImage));
    const std::vector<uint8_t> image = ContentTest::ReadBytes(data / kImage);
    // With a single clip at offset 0 there is no padding, so the image is exactly as long as the
    // sound file.
    ASSERT_EQ(image.size(), wav.size()) << "the first clip's bytes start the image";

    ASSERT_TRUE(Build("chime.wav", wav, data, 2)) << diagnostics.FormatAll();
    EXPECT_TRUE(Contains(report.unchanged, kImage)) << "nothing changed";
    EXPECT_TRUE(report.removed.empty());

    // Another source changes: the scene's file and its image are carried over, not built again.
    sources.Write("Assets/Unused.yaml", "objects:\n  - class: TextAsset\n    id: 1\n    m_Name: \"Unused\"\n");
    ASSERT_TRUE(Build("chime.wav", wav, data, 2)) << diagnostics.FormatAll();
    EXPECT_TRUE(Contains(report.unchanged, kImage));
    // `unchanged` speaks of the file in the data folder and `rebuilt` of the work done. A file
    // made again with equal bytes would satisfy the first check alone, so both are needed.
    EXPECT_FALSE(Contains(report.rebuilt, "mainData"));
    EXPECT_FALSE(Contains(report.rebuilt, kImage));
    EXPECT_EQ(ContentTest::ReadBytes(data / kImage), image);

    // An image gone from the folder is made again with its file.
    std::filesystem::remove(data / kImage);
    // No source has changed here, so the missing output alone must cause the work. Comparing with
    // the saved copy shows that the new image is identical.
    ASSERT_TRUE(Build("chime.wav", wav, data, 2)) << diagnostics.FormatAll();
    EXPECT_TRUE(Contains(report.rebuilt, kImage));
    EXPECT_EQ(ContentTest::ReadBytes(data / kImage), image);

    ASSERT_TRUE(Build("chime.wav", wav, data, 1)) << diagnostics.FormatAll();
    EXPECT_TRUE(Contains(report.removed, kImage)) << "the stale image goes";
    EXPECT_FALSE(std::filesystem::exists(data / kImage));
    const LoadedObjectFile mainData(data / "mainData");
    const AudioClip* clip = FirstClip(mainData);
    ASSERT_NE(clip, nullptr);
    // In mode 1 the bytes are back in the object, so removing the image loses nothing.
    EXPECT_EQ(clip->GetAudioData(), wav);
}

TEST_F(AudioClipImporterTest, TheDumpOfAFileWithAStreamingImageSaysItDoesNotReadTheImage)
{
    const std::vector<uint8_t> wav = AudioKitTest::ConstantWav(2000, 0.5f);
    TemporaryFolder data;
    ASSERT_TRUE(Build("chime.wav", wav, data, 2)) << diagnostics.FormatAll();
    ClassCatalog catalog;
    BuildDiagnostics dumpDiagnostics;
    std::string text;
    // The dump is given the object file's bytes, where a streamed clip holds only the place of its
    // data. It must return false and name both the class and the image, not show the clip as if it
    // were empty.
    EXPECT_FALSE(
        DumpObjectFile(ContentTest::ReadBytes(data / "mainData"), data / "mainData", catalog, dumpDiagnostics, text));
    const std::string messages = dumpDiagnostics.FormatAll();
    EXPECT_NE(messages.find("AudioClip"), std::string::npos) << messages;
    EXPECT_NE(messages.find("streaming resource image 'mainData.streamingResourceImage'"), std::string::npos)
        << messages;
}
