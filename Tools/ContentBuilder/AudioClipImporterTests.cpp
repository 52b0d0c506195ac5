// The sound importer inside a whole build: sound files of every type become clips the engine reads back.

#include "Runtime/Audio/AudioClip.h"
#include "Tools/ContentBuilder/ContentTestSupport.h"
#include "Tools/ContentBuilder/DataFolderBuilder.h"
#include "tests/AudioFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    using ContentTest::LoadedObjectFile;
    using ContentTest::TempFolder;

    const char* const kSettings = "objects:\n  - class: BuildSettings\n    id: 1\n    levels: [\"Scene.yaml\"]\n";

    class AudioClipImporterTest : public ::testing::Test
    {
    protected:
        void SetUp() override { ObjectTest::StartClassRegistry(); }

        bool Build(const std::string& file, const std::vector<uint8_t>& bytes, const TempFolder& data)
        {
            TempFolder sources;
            const std::string scene = "objects:\n  - class: GameObject\n    id: 1\n    m_Name: \"Speaker\"\n"
                                      "  - class: AudioClip\n    id: 2\n    m_Name: \"Chime\"\n"
                                      "    m_3D: false\n    m_Stream: 2\n    import: Sounds/" +
                                      file + "\n";
            ContentTest::WriteTree(sources, {{"ProjectSettings.yaml", kSettings}, {"Scene.yaml", scene}});
            sources.Write("Sounds/" + file, std::string(bytes.begin(), bytes.end()));
            DataFolderOptions options;
            options.sourceRoot = sources.Path().string();
            options.dataFolder = data.Path().string();
            diagnostics = BuildDiagnostics();
            ClassCatalog catalog;
            CommitReport report;
            return BuildDataFolder(options, catalog, diagnostics, report);
        }

        BuildDiagnostics diagnostics;
    };

    const AudioClip* FirstClip(const LoadedObjectFile& file)
    {
        for (const ObjectTableEntry& entry : file.File().GetObjectTable())
        {
            if (const AudioClip* clip = file.Get<AudioClip>(entry.pathID))
                return clip;
        }
        return nullptr;
    }
} // namespace

TEST_F(AudioClipImporterTest, EverySoundTypeBuildsIntoAClipWithItsBytesTypeAndTheSourcesSettings)
{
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
        SCOPED_TRACE(c.file);
        TempFolder data;
        ASSERT_TRUE(Build(c.file, c.bytes, data)) << diagnostics.FormatAll();
        EXPECT_EQ(diagnostics.FormatAll(), "");
        const LoadedObjectFile mainData(data / "mainData");
        const AudioClip* clip = FirstClip(mainData);
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(std::string(clip->GetName()), "Chime");
        EXPECT_EQ(clip->GetType(), c.type);
        EXPECT_EQ(clip->GetAudioData(), c.bytes);
        EXPECT_FALSE(clip->Is3D()) << "the source's setting";
        EXPECT_EQ(clip->GetStreamMode(), 2);
    }
}

TEST_F(AudioClipImporterTest, AFileTheKitCannotReadFailsTheBuildNamingItAndWritesNothing)
{
    const std::vector<float> sine = AudioFixtures::Sine(4410, 1, 22050, 440.0f);
    std::vector<uint8_t> headerOnly = AudioFixtures::Wav(sine, 1, 22050, 16);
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
        TempFolder data;
        EXPECT_FALSE(Build(c.file, c.bytes, data));
        const std::string messages = diagnostics.FormatAll();
        EXPECT_NE(messages.find(std::string("Sounds/") + c.file + ": the audio kit cannot"), std::string::npos)
            << messages;
        EXPECT_NE(messages.find("Scene.yaml:10"), std::string::npos) << messages;
        EXPECT_FALSE(std::filesystem::exists(data / "mainData"));
    }
}
