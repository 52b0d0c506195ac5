// The game's own sound recipes and the banks that hand their clips to the scenes: every recipe renders the same
// bytes twice, the tracks last as long as their uses ask and loop without a click, and every field of the banks
// prefab names a clip.

#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Tools/ContentBuilder/ClassCatalog.h"
#include "Tools/ContentBuilder/SoundRecipe.h"

#include <gtest/gtest.h>
#include <yaml-cpp/yaml.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace
{
    // The sources are read where they lie in the source tree, so these tests need no built data
    // folder.
    const std::string kAssets = std::string(FENRA_SOURCE_DIR) + "/Assets";

    // Binary mode keeps the bytes as they are on disk. A file that can't be opened gives an empty
    // string, which Render then refuses as a recipe without a voice.
    std::string ReadText(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // A failed render is recorded with its path and message but doesn't stop the caller, because a
    // fatal assertion can't be used in a function that returns a value.
    SoundRecipe::Rendered RenderFile(const std::string& path)
    {
        SoundRecipe::Rendered rendered;
        std::string error;
        EXPECT_TRUE(SoundRecipe::Render(ReadText(path), rendered, error)) << path << ": " << error;
        return rendered;
    }

    std::string RecipePath(const std::string& name)
    {
        return kAssets + "/Audio/" + name;
    }
} // namespace

TEST(ShippedAudioTest, EveryRecipeRendersTheSameBytesTwice)
{
    size_t sounds = 0;
    size_t tracks = 0;
    // The iterator gives the files in no fixed order and doesn't enter subfolders; the checks only
    // count, so the order doesn't matter.
    for (const auto& entry : std::filesystem::directory_iterator(kAssets + "/Audio"))
    {
        const std::string path = entry.path().string();
        if (!SoundRecipe::IsRecipePath(path))
            continue;
        // Each call reads the file and renders from scratch, so state left over from the first
        // render would show up as a difference in the second.
        const SoundRecipe::Rendered first = RenderFile(path);
        const SoundRecipe::Rendered second = RenderFile(path);
        if (first.music)
        {
            ++tracks;
            // The encoded bytes are compared, not just the samples, so the encoder has to be
            // repeatable as well.
            EXPECT_EQ(SoundRecipe::EncodeVorbis(first), SoundRecipe::EncodeVorbis(second)) << path;
        }
        else
        {
            ++sounds;
            EXPECT_EQ(SoundRecipe::EncodeWav(first), SoundRecipe::EncodeWav(second)) << path;
        }
    }
    EXPECT_EQ(sounds, 37u); // 28 single sounds and three sets of three
    // The same 14 as the rows of the track table and the clip fields of the music bank in the
    // tests below; a new track changes all three.
    EXPECT_EQ(tracks, 14u);
}

TEST(ShippedAudioTest, TracksLastAsLongAsTheirUsesAskAndLevelTracksLoopWithoutAClick)
{
    // The bounds are in seconds and inclusive. Tracks that don't loop skip the check of their
    // ends.
    struct Track
    {
        int number;
        double shortest;
        double longest;
        bool loops;
    };
    const Track tracks[] = {
        {1, 30, 60, true},  {2, 1.5, 4, false}, {3, 30, 60, true},   {4, 30, 60, true},    {5, 30, 60, true},
        {6, 30, 60, true},  {7, 30, 60, true},  {8, 20, 120, true},  {9, 30, 60, true},    {10, 30, 60, true},
        {11, 30, 60, true}, {12, 10, 60, true}, {13, 1.5, 4, false}, {14, 5.5, 120, true},
    };
    for (const Track& track : tracks)
    {
        const std::string name = "track" + std::to_string(track.number) + ".music";
        const SoundRecipe::Rendered rendered = RenderFile(RecipePath(name));
        // Whether a recipe is music follows from its tempo line, not from the file's extension, so
        // the extension alone proves nothing here.
        ASSERT_TRUE(rendered.music) << name;
        // There is one sample per instant, so 661500 samples at a rate of 22050 last 30 s; the
        // cast keeps the fraction.
        const double seconds = static_cast<double>(rendered.samples.size()) / rendered.sampleRate;
        EXPECT_GE(seconds, track.shortest) << name;
        EXPECT_LE(seconds, track.longest) << name;
        if (track.loops)
        {
            // The last sample is followed by the first when the track repeats, so a jump between
            // them would be heard; samples run from -1 to 1.
            EXPECT_LT(std::fabs(rendered.samples.back() - rendered.samples.front()), 0.01f) << name;
        }
    }
}

TEST(ShippedAudioTest, EveryFieldOfTheBanksPrefabNamesAClip)
{
    ObjectTest::StartClassRegistry();
    ClassCatalog catalog;
    std::string error;
    // The banks' fields come from the compiled classes, so both the engine's and the game's
    // assemblies must load before FindScript is asked.
    ASSERT_TRUE(catalog.StartScripts({std::string(FENRA_MANAGED_TEST_DATA) + "/Managed/FenraEngine.dll",
                                      DeleteLastPathNameComponent(FENRA_PLAYER_EXECUTABLE) + "/Data/Managed/Game.dll"},
                                     error))
        << error;
    const YAML::Node prefab = YAML::LoadFile(kAssets + "/Prefabs/Banks.yaml");
    const YAML::Node clips = YAML::LoadFile(kAssets + "/AudioClips.yaml");
    std::set<std::string> clipIDs;
    for (const YAML::Node& clip : clips["objects"])
    {
        // Kept in the form in which the prefab refers to a clip: id 7 becomes "AudioClips.yaml:7".
        clipIDs.insert("AudioClips.yaml:" + clip["id"].as<std::string>());
        EXPECT_TRUE(std::filesystem::exists(kAssets + "/" + clip["import"].as<std::string>())) << clip["import"];
    }

    std::set<std::string> banks;
    for (const YAML::Node& object : prefab["objects"])
    {
        if (!object["script"])
            continue;
        const std::string className = object["script"].as<std::string>();
        if (className != "SoundBank" && className != "MusicBank")
            continue;
        banks.insert(className);
        std::string reason;
        // Going by the class's layout and not by the prefab's keys is what catches a field that
        // the prefab leaves out.
        const ClassLayout* layout = catalog.FindScript({className, "", "Game.dll"}, reason);
        ASSERT_NE(layout, nullptr) << reason;
        size_t clipFields = 0;
        for (const FieldLayout& field : layout->root.fields)
        {
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test.
            if (field.name.rfind("m_", 0) == 0)
                continue; // the component's own fields
            ++clipFields;
            const YAML::Node value = object[field.name];
            ASSERT_TRUE(value.IsDefined()) << className << "." << field.name << " is empty";
            // A single value names one clip; a sequence is a set of three variants, each of which
            // must name a clip.
            if (!value.IsSequence())
            {
                EXPECT_EQ(clipIDs.count(value.as<std::string>()), 1u) << className << "." << field.name;
            }
            else
            {
                EXPECT_EQ(value.size(), 3u) << className << "." << field.name;
                for (const YAML::Node& element : value)
                    EXPECT_EQ(clipIDs.count(element.as<std::string>()), 1u) << className << "." << field.name;
            }
        }
        // The sound bank's 28 single sounds and three sets make 31 fields.
        EXPECT_EQ(clipFields, className == "SoundBank" ? 31u : 14u);
    }
    // Without this the test would pass on a prefab that holds neither bank, since the loop skips
    // what it doesn't know.
    EXPECT_EQ(banks, (std::set<std::string>{"MusicBank", "SoundBank"}));
}
