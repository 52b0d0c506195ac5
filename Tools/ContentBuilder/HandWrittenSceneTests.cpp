// The forms a person writes a scene in by hand: components inside their game object, rotations as Euler angles,
// booleans as true/false or 0/1. Each builds the bytes of the spelled-out form, and each is refused with file,
// line and column when wrong.

#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Tools/ContentBuilder/ClassDescription.h"
#include "Tools/ContentBuilder/ContentTestSupport.h"
#include "Tools/ContentBuilder/DataFolderBuilder.h"
#include "Tools/ContentBuilder/ObjectFileBuilder.h"
#include "Tools/ContentBuilder/ObjectFileDump.h"
#include "Tools/ContentBuilder/SourceInstances.h"
#include "tests/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <sstream>

namespace
{
    using HandWrittenTree = std::map<std::string, std::string>;
    using HandWrittenFiles = std::map<std::string, std::vector<uint8_t>>;
    namespace handfs = std::filesystem;

    /// Every built file but the build state, by name.
    HandWrittenFiles HandWrittenBuiltFiles(const TemporaryFolder& data)
    {
        // A map keyed by name, so comparing two results with == compares the set of files as well
        // as their bytes.
        HandWrittenFiles files;
        for (const std::string& name : data.Files())
        {
            if (name != ".fenra-build-state")
                files[name] = ContentTest::ReadBytes(data / name);
        }
        return files;
    }

    /// Builds a tree; the files, or nothing with the messages in `messages`.
    HandWrittenFiles BuildHandWrittenTree(const HandWrittenTree& tree, std::string& messages)
    {
        // Both folders are new for each call, so nothing of an earlier build can reach this one.
        // An empty map is the sign of failure, which callers must check before they compare: two
        // failed builds would be equal.
        TemporaryFolder sources;
        TemporaryFolder data;
        ContentTest::WriteTree(sources, tree);
        if (!ContentTest::BuildData(sources, data, messages))
            return {};
        return HandWrittenBuiltFiles(data);
    }

    /// The objects of a source as blocks of lines, each from its "  - " line; what comes before the first is a
    /// block of its own.
    std::vector<std::vector<std::string>> HandWrittenObjectBlocks(const std::string& text)
    {
        // Starting with one empty block gives the "objects:" line a place and keeps back() valid
        // for the first line. The objects therefore start at index 1.
        std::vector<std::vector<std::string>> blocks(1);
        std::istringstream lines(text);
        std::string line;
        while (std::getline(lines, line))
        {
            // The dash must stand in the third column, so the deeper "      - class:" of a
            // component written inside its game object doesn't start a block.
            if (line.starts_with("  - "))
                blocks.emplace_back();
            blocks.back().push_back(line);
        }
        return blocks;
    }

    /// The value of a block's field line "    <field>: <value>" (or its first line's "  - <field>: <value>").
    std::string HandWrittenField(const std::vector<std::string>& block, const std::string& field)
    {
        // Works on text, not on parsed YAML: the first line with exactly this indentation and name
        // wins, fields nested deeper are not seen, and the value keeps its quotes. A missing field
        // and an empty value both give an empty string.
        for (const std::string& line : block)
        {
            for (const std::string& prefix : {"    " + field + ": ", "  - " + field + ": "})
            {
                if (line.starts_with(prefix))
                    return line.substr(prefix.size());
            }
        }
        return std::string();
    }

    /// A source in the long form rewritten by hand's rules: each game object whose listed components follow it,
    /// in the order of its list (`m_Component: [2, 3]`), carries them inside it instead, without m_GameObject.
    std::string NestComponents(const std::string& text)
    {
        // Takes the text apart into blocks and copies them out again, pulling the component blocks
        // into their game object. An object that doesn't fit the pattern is copied unchanged, so
        // the caller has to check that something was nested at all.
        const auto blocks = HandWrittenObjectBlocks(text);
        std::string out;
        for (size_t i = 0; i < blocks.size(); i++)
        {
            const std::string list = HandWrittenField(blocks[i], "m_Component");
            std::vector<std::string> ids;
            // Only a list on one line counts, and "[]" is left out by its size of 2. "[2, 3]"
            // loses its brackets, splits at the comma into "2" and " 3", and gives the ids "2" and
            // "3". A list of {first, second} pairs splits into pieces that match no id, so its
            // object stays in the long form.
            if (HandWrittenField(blocks[i], "class") == "GameObject" && list.size() > 2 && list.front() == '[')
            {
                std::istringstream items(list.substr(1, list.size() - 2));
                std::string id;
                while (std::getline(items, id, ','))
                    ids.push_back(id.substr(id.find_first_not_of(' ')));
            }
            // The last component's block, i + ids.size(), has to exist before the loop below reads
            // it: with the object at 1 and two ids there must be at least 4 blocks.
            bool follows = !ids.empty() && i + ids.size() < blocks.size();
            // The ids must match in the list's order, since the order inside `components:` takes
            // the place of the order in m_Component.
            for (size_t k = 0; follows && k < ids.size(); k++)
                follows = HandWrittenField(blocks[i + 1 + k], "id") == ids[k];
            for (const std::string& line : blocks[i])
            {
                // The list goes only when the components move inside; the builder refuses an
                // object that has both.
                if (!follows || !line.starts_with("    m_Component: "))
                    out += line + "\n";
            }
            if (!follows)
                continue;
            out += "    components:\n";
            for (size_t k = 0; k < ids.size(); k++)
            {
                for (const std::string& line : blocks[i + 1 + k])
                {
                    // m_GameObject is now implied by the place of the component. Four more spaces
                    // turn "  - class:" into "      - class:" and the fields below it from four
                    // spaces into eight. Blank lines are dropped.
                    if (!line.starts_with("    m_GameObject: ") && !line.empty())
                        out += "    " + line + "\n";
                }
            }
            // Steps over the component blocks just written, which would otherwise appear a second
            // time as objects of their own.
            i += ids.size();
        }
        return out;
    }

    /// A copy of the game's Assets folder (a few hundred kilobytes), with some files given new texts.
    void CopyGameAssets(const TemporaryFolder& folder, const HandWrittenTree& replaced)
    {
        // Replaced files are left out of the copy and written at the end. A name in `replaced`
        // that Assets doesn't have is added as a new file.
        const handfs::path assets = handfs::path(FENRA_SOURCE_DIR) / "Assets";
        for (const auto& entry : handfs::recursive_directory_iterator(assets))
        {
            if (!entry.is_regular_file())
                continue;
            // The generic form has forward slashes on each platform, as the keys of `replaced` do.
            const std::string name = handfs::relative(entry.path(), assets).generic_string();
            if (replaced.count(name) != 0)
                continue;
            const handfs::path target = handfs::path(folder.Path()) / name;
            // copy_file doesn't make missing folders, and create_directories accepts those already
            // there.
            handfs::create_directories(target.parent_path());
            handfs::copy_file(entry.path(), target);
        }
        ContentTest::WriteTree(folder, replaced);
    }

    // Starts the class registry before each test and registers the default tags and layers after
    // it, so that the next test in the same process finds the defaults.
    class HandWrittenSceneTest : public ::testing::Test
    {
    protected:
        void SetUp() override { ObjectTest::StartClassRegistry(); }
        void TearDown() override { RegisterDefaultTagsAndLayers(); }
    };

    // Adds a catalog that has read the engine's and the game's managed assemblies, which the
    // game's own scenes need for the scripts they name. The tests directly on HandWrittenSceneTest
    // use a plain ClassCatalog without scripts.
    class HandWrittenGameTest : public HandWrittenSceneTest
    {
    protected:
        void SetUp() override
        {
            HandWrittenSceneTest::SetUp();
            std::string error;
            ASSERT_TRUE(m_Catalog.StartScripts(
                {std::string(FENRA_MANAGED_TEST_DATA) + "/Managed/FenraEngine.dll",
                 DeleteLastPathNameComponent(FENRA_PLAYER_EXECUTABLE) + "/Data/Managed/Game.dll"},
                error))
                << error;
        }

        // Builds the game's assets, with the given texts in place of some, into memory; no data
        // folder is written. The check is an EXPECT because gtest's ASSERT macros can't be used in
        // a function that returns a value, so after a failed build the caller still gets whatever
        // files there are.
        HandWrittenFiles BuildGame(const HandWrittenTree& replaced)
        {
            TemporaryFolder sources;
            CopyGameAssets(sources, replaced);
            BuildDiagnostics diagnostics;
            std::vector<OutputFile> files;
            EXPECT_TRUE(
                BuildDataFolderFiles(sources.Path(), ContentTest::BuiltinFolder(), m_Catalog, diagnostics, files))
                << diagnostics.FormatAll();
            HandWrittenFiles built;
            for (const OutputFile& file : files)
                built[file.path] = file.bytes;
            return built;
        }

        /// The game's data as its sources are shipped: a whole build of the game costs seconds, most of all under
        /// the sanitizers, so a process whose tests share this fixture builds it once.
        const HandWrittenFiles& ShippedGame()
        {
            // Built with the catalog of whichever test comes first. The map holds only names and
            // bytes, so it stays valid after that fixture is gone. A failed build is kept as well,
            // which is why the tests check for an empty result.
            static const HandWrittenFiles shipped = BuildGame({});
            return shipped;
        }

        ClassCatalog m_Catalog;
    };

    // Compares a build of the shipped sources with one whose two files went through
    // NestComponents, path by path.
    TEST_F(HandWrittenGameTest, TheTilePrefabAndTheLoadingSceneWithTheirComponentsInsideBuildTheSameBytes)
    {
        const HandWrittenFiles& asShipped = ShippedGame();
        ASSERT_FALSE(asShipped.empty());
        // Both written with nested components in one build: either of them building other bytes shows in its output.
        HandWrittenTree nestedTree;
        for (const char* name : {"Prefabs/BoardTile.yaml", "Scenes/Loading.yaml"})
        {
            const std::string nested = NestComponents(ContentTest::ReadGameSource(name));
            // Without this check a source that NestComponents returned unchanged would let the
            // test pass while comparing the long form with itself.
            ASSERT_NE(nested.find("components:"), std::string::npos) << nested;
            nestedTree[name] = nested;
        }
        const HandWrittenFiles nestedBuild = BuildGame(nestedTree);
        // Equal sizes, together with each shipped path being found below, mean that the nested
        // build has no extra file either.
        ASSERT_EQ(nestedBuild.size(), asShipped.size());
        for (const auto& [path, bytes] : asShipped)
        {
            const auto found = nestedBuild.find(path);
            ASSERT_NE(found, nestedBuild.end()) << path;
            EXPECT_EQ(found->second, bytes) << path
                                            << " differs with the tile prefab and the loading scene written "
                                               "with nested components";
        }
    }

    // The game's data dumped as a person writes a scene builds back into the same bytes, file by file.
    TEST_F(HandWrittenGameTest, TheGamesDataDumpedInTheHandWrittenFormsBuildsBackToTheSameBytes)
    {
        // Each object file goes from bytes to text and back to bytes. The checks after the loop
        // make sure that the text really used the short forms, since a dump in the long form would
        // come back to the same bytes too.
        const HandWrittenFiles& built = ShippedGame();
        ASSERT_FALSE(built.empty());
        TemporaryFolder data;
        // The whole folder is written before the first dump, so a file's neighbours are in place
        // when DumpObjectFile gets its path.
        for (const auto& [name, bytes] : built)
            data.Write(name, bytes);
        std::string all;
        // Names of the files that made the round trip. A file skipped by the filter below never
        // gets here, so the check at the end fails if the filter ever takes one of the four named
        // files.
        std::vector<std::string> compared;
        for (const auto& [name, bytes] : built)
        {
            if (name.starts_with("Managed/") || name.ends_with(".streamingResourceImage"))
                continue;
            BuildDiagnostics diagnostics;
            std::string text;
            std::string flat;
            BuildDiagnostics flatDiagnostics;
            // The flat dump only has to succeed. The hand-written one is an ASSERT because the
            // rebuild below has nothing to read without it.
            const bool dumpsFlat = DumpObjectFile(bytes, data / name, m_Catalog, flatDiagnostics, flat);
            const bool dumps = DumpObjectFile(bytes, data / name, m_Catalog, diagnostics, text, DumpForm::HandWritten);
            EXPECT_TRUE(dumpsFlat) << name << "\n" << flatDiagnostics.FormatAll();
            ASSERT_TRUE(dumps) << name << "\n" << diagnostics.FormatAll();
            compared.push_back(name);
            std::vector<uint8_t> rebuilt;
            ASSERT_TRUE(BuildSingleObjectFileFromText(text, name, m_Catalog, diagnostics, rebuilt))
                << name << "\n"
                << diagnostics.FormatAll();
            EXPECT_EQ(rebuilt, bytes) << name;
            all += text;
        }
        // One sample for each short form: nested components, two enum names, and a script given by
        // its name.
        for (const char* form : {"    components:\n      - class: Transform\n", "m_Type: Directional\n",
                                 "m_ClearFlags: SolidColor\n", "script: PlayerArrow\n"})
            EXPECT_NE(all.find(form), std::string::npos) << form;
        EXPECT_EQ(all.find("m_Component:"), std::string::npos) << "every game object carries its components";
        // Guards against a loop that skipped or missed the files that matter and so compared too
        // little.
        for (const char* name : {"mainData", "level0", "sharedassets0.assets", "fenra default resources"})
            EXPECT_NE(std::find(compared.begin(), compared.end(), name), compared.end()) << name;
    }

    // Names one level, Scene.yaml, so each tree below needs only that scene and whatever it refers
    // to.
    const char* const kHandWrittenSettings = R"(objects:
  - class: BuildSettings
    id: 1
    levels: ["Scene.yaml"]
)";

    // A lamp with its components written inside it; the light's id is named from outside.
    const char* const kNestedLamp = R"(objects:
  - class: GameObject
    id: 1
    m_Name: "Lamp"
    m_IsActive: true
    components:
      - class: Transform
        m_LocalPosition: {x: 0, y: 3, z: 0}
      - class: Light
        id: 7
        m_Enabled: 1
  - class: GameObject
    id: 2
    m_Name: "Switch"
    m_IsActive: 1
    components:
      - class: Transform
        id: 3
        m_Father: 0
      - class: Rigidbody
        m_UseGravity: 1
        m_IsKinematic: true
  - class: GameObject
    id: 4
    m_Name: "Holder"
    m_Component: [5]
  - class: Transform
    id: 5
    m_GameObject: 4
)";

    // The same three objects as kNestedLamp, spelled out. The transform and the rigidbody without
    // an id there have 10 and 11 here, and the component lists keep the nested order. The other
    // differences must not reach the bytes either: 1 against true, a list of pairs against bare
    // ids, and `m_Father: 0` against no field at all. "Holder" is in the long form in both, so one
    // source mixes the two forms.
    const char* const kLongLamp = R"(objects:
  - class: GameObject
    id: 1
    m_Name: "Lamp"
    m_IsActive: 1
    m_Component: [{first: 4, second: 10}, {first: 108, second: 7}]
  - class: Transform
    id: 10
    m_GameObject: 1
    m_LocalPosition: {x: 0, y: 3, z: 0}
  - class: Light
    id: 7
    m_GameObject: 1
    m_Enabled: 1
  - class: GameObject
    id: 2
    m_Name: "Switch"
    m_IsActive: 1
    m_Component: [3, 11]
  - class: Transform
    id: 3
    m_GameObject: 2
  - class: Rigidbody
    id: 11
    m_GameObject: 2
    m_UseGravity: true
    m_IsKinematic: true
  - class: GameObject
    id: 4
    m_Name: "Holder"
    m_Component: [5]
  - class: Transform
    id: 5
    m_GameObject: 4
)";

    TEST_F(HandWrittenSceneTest, ComponentsInsideTheirGameObjectAndEitherBooleanSpellingBuildTheLongFormsBytes)
    {
        std::string messages;
        const HandWrittenFiles nested = BuildHandWrittenTree(
            {{"ProjectSettings.yaml", kHandWrittenSettings}, {"Scene.yaml", kNestedLamp}}, messages);
        // BuildHandWrittenTree returns an empty map on failure, so without these two checks a pair
        // of failed builds would compare as equal.
        ASSERT_FALSE(nested.empty()) << messages;
        const HandWrittenFiles spelledOut =
            BuildHandWrittenTree({{"ProjectSettings.yaml", kHandWrittenSettings}, {"Scene.yaml", kLongLamp}}, messages);
        ASSERT_FALSE(spelledOut.empty()) << messages;
        EXPECT_EQ(nested, spelledOut);
    }

    // Builds two transforms, the first with localEulerAngles and the second with no rotation
    // given, then loads them and turns the second with SetLocalEulerAngles. The two quaternions
    // must be the same bit for bit.
    TEST_F(HandWrittenSceneTest, EulerAnglesBuildTheRotationTheTransformsOwnSetterGives)
    {
        // Two axes at once, a quarter turn about y and about x, and a row with a negative angle,
        // an angle past a full turn and all three axes in use.
        const float angles[][3] = {{50, 30, 0}, {0, 90, 0}, {90, 0, 0}, {-30, 400, 10}};
        for (const auto& angle : angles)
        {
            // std::to_string writes six decimals, as in "50.000000", which is exact for these
            // whole numbers; an angle with more decimals would reach the builder rounded and could
            // differ from the setter's.
            const std::string text = "{x: " + std::to_string(angle[0]) + ", y: " + std::to_string(angle[1]) +
                                     ", z: " + std::to_string(angle[2]) + "}";
            const std::string scene = R"(objects:
  - class: GameObject
    id: 1
    components:
      - class: Transform
        id: 2
        localEulerAngles: )" + text + R"(
  - class: GameObject
    id: 3
    components:
      - class: Transform
        id: 4
)";
            TemporaryFolder sources;
            TemporaryFolder data;
            ContentTest::WriteTree(sources, {{"ProjectSettings.yaml", kHandWrittenSettings}, {"Scene.yaml", scene}});
            std::string messages;
            ASSERT_TRUE(ContentTest::BuildData(sources, data, messages)) << messages;
            ContentTest::LoadedObjectFile mainData(data / "mainData");
            ASSERT_TRUE(mainData.IsOpen());
            std::vector<Transform*> transforms;
            for (const ObjectTableEntry& entry : mainData.File().GetObjectTable())
            {
                // Get<Transform> gives null for the game objects in the table, so the list ends up
                // with the two transforms in table order: the one with the angles first, the plain
                // one second.
                if (Transform* transform = mainData.Get<Transform>(entry.pathID))
                    transforms.push_back(transform);
            }
            ASSERT_EQ(transforms.size(), 2u);
            transforms[1]->SetLocalEulerAngles(Vector3f(angle[0], angle[1], angle[2]));
            const Quaternionf built = transforms[0]->GetLocalRotation();
            const Quaternionf set = transforms[1]->GetLocalRotation();
            // memcmp has no tolerance and tells 0 from -0, so the builder has to go through the
            // same arithmetic as the setter.
            EXPECT_EQ(std::memcmp(&built, &set, sizeof(Quaternionf)), 0)
                << text << ": built (" << built.x << ", " << built.y << ", " << built.z << ", " << built.w << "), set ("
                << set.x << ", " << set.y << ", " << set.z << ", " << set.w << ")";
        }
    }

    // One field of a component written twice, by the name of its value and by its number; each
    // string is a whole "field: value" line.
    struct HandWrittenEnumCase
    {
        const char* component;
        const char* byName;
        const char* byNumber;
    };

    TEST_F(HandWrittenSceneTest, EnumFieldsTakeTheirNamesAndBuildWhatTheirNumbersBuild)
    {
        // The two Light rows share the field name m_Type but not the enum: at the top 1 is
        // Directional, inside m_Shadows 2 is Soft. The names must therefore be looked up by the
        // field's place and not by its name alone. One row has its name in quotes, which must make
        // no difference.
        const HandWrittenEnumCase cases[] = {
            {"Light", "m_Type: Directional", "m_Type: 1"},
            {"Light", "m_Shadows: {m_Type: Soft}", "m_Shadows: {m_Type: 2}"},
            {"Camera", "m_ClearFlags: SolidColor", "m_ClearFlags: 2"},
            {"Camera", "m_ClearFlags: \"Depth\"", "m_ClearFlags: 3"},
            {"AudioSource", "rolloffMode: Linear", "rolloffMode: 1"},
            {"Rigidbody", "m_Interpolate: Extrapolate", "m_Interpolate: 2"},
        };
        for (const HandWrittenEnumCase& row : cases)
        {
            // Puts the field into the second component, after the transform, at the eight spaces
            // that the fields of a nested component have.
            auto scene = [&](const char* field)
            {
                return std::string("objects:\n  - class: GameObject\n    id: 1\n    components:\n") +
                       "      - class: Transform\n      - class: " + row.component + "\n        " + field + "\n";
            };
            std::string messages;
            const HandWrittenFiles byName = BuildHandWrittenTree(
                {{"ProjectSettings.yaml", kHandWrittenSettings}, {"Scene.yaml", scene(row.byName)}}, messages);
            // Checking one side is enough here: if only the second build fails, its empty map
            // differs from this one.
            ASSERT_FALSE(byName.empty()) << row.byName << "\n" << messages;
            const HandWrittenFiles byNumber = BuildHandWrittenTree(
                {{"ProjectSettings.yaml", kHandWrittenSettings}, {"Scene.yaml", scene(row.byNumber)}}, messages);
            EXPECT_EQ(byName, byNumber) << row.byName;
        }
    }

    // Looks for pieces of the text that DescribeClassList and DescribeClass produce, so other
    // lines may come and go without breaking the test.
    TEST_F(HandWrittenSceneTest, TheDescriptionListsTheClassesAndEachFieldWithItsTypeDefaultAndNames)
    {
        ClassCatalog catalog;
        const std::string list = DescribeClassList(catalog);
        for (const char* line : {"GameObject (1), a game object\n", "Light (108), a component\n",
                                 "Mesh (43), an asset, imported\n", "PlayerSettings (129), a manager\n"})
            EXPECT_NE(list.find(line), std::string::npos) << line << " in\n" << list;

        struct DescribedLine
        {
            const char* className;
            const char* line;
        };
        // The leading spaces count: two for a field of the class, four for a field inside another,
        // which is how the light's own m_Type is told from the one in m_Shadows. A default with a
        // name is shown with both, as in "Point (2)".
        const DescribedLine described[] = {
            {"Light", "  m_Type: int = Point (2); LightType: Spot, Directional, Point\n"},
            {"Light", "    m_Type: SInt32 = None (0); LightShadows: None, Hard, Soft\n"},
            {"Light", "  m_Enabled: bool (UInt8) = 1\n"},
            {"Light", "  m_Cookie: reference to Texture = 0 (none)\n"},
            {"Camera", "m_ClearFlags: int = Skybox (1); CameraClearFlags: Skybox, SolidColor, Color, Depth, "
                       "Nothing\n"},
            {"Transform", "`localEulerAngles: {x, y, z}` in degrees"},
            {"GameObject", "`components:` lists the components"},
            {"NetworkManager", "`networkPrefabs: [\"Prefabs/Ball.yaml:1\"]` lists the prefabs"},
            {"Mesh", "Import: an OBJ file; or in place {primitive: box (size)"},
            {"Texture2D", "Import: a PNG or JPEG file"},
        };
        for (const DescribedLine& row : described)
        {
            std::string text;
            std::string error;
            ASSERT_TRUE(DescribeClass(catalog, row.className, text, error)) << row.className << ": " << error;
            EXPECT_NE(text.find(row.line), std::string::npos) << row.line << " in\n" << text;
        }
        std::string text;
        std::string error;
        // An unknown class is reported through the return value and `error`, and the message
        // repeats the name asked for.
        EXPECT_FALSE(DescribeClass(catalog, "Lamp", text, error));
        EXPECT_NE(error.find("no class 'Lamp'"), std::string::npos) << error;
    }

    // A lamp with a bulb below it, to place.
    const char* const kLampPrefab = R"(objects:
  - class: GameObject
    id: 1
    m_Name: "Lamp"
    components:
      - class: Transform
        id: 2
  - class: GameObject
    id: 3
    m_Name: "Bulb"
    components:
      - class: Transform
        id: 4
        m_Father: 2
      - class: Light
        id: 5
)";

    /// A scene placing the lamp, with a shade whose transform goes under the bulb's copy as `father` says, and the
    /// overrides given.
    std::string HandWrittenLampScene(const std::string& father, const std::string& overrides)
    {
        return R"(objects:
  - instance: "Prefabs/Lamp.yaml"
    id: 100
    overrides:
)" + overrides +
               R"(
  - class: GameObject
    id: 10
    m_Name: "Shade"
    components:
      - class: Transform
        m_Father: )" +
               father + "\n";
    }

    // Builds the scene once with plain ids and then with the other spellings, and expects the same
    // bytes each time.
    TEST_F(HandWrittenSceneTest, PathsAndInstanceReferencesNameThePlacedCopiesAsTheirIdsDo)
    {
        // The prefab's object 4, the bulb's transform, has another id once it is placed;
        // CopyLocalID computes it from the instance's id 100 and the 4.
        const std::string copyOfBulbTransform = std::to_string(CopyLocalID(100, 4));
        // The number before the dot is an id inside the prefab: 2 is the lamp's transform, 5 the
        // bulb's light.
        const std::string byID = "      2.m_LocalPosition: {x: 1, y: 2, z: 3}\n      5.m_Intensity: 2";
        // Paths in overrides start below the prefab's root, so the lamp's own transform is just
        // "Transform". The paths for m_Father are seen from the scene and start with "Lamp/".
        const std::string byPath =
            "      Transform.m_LocalPosition: {x: 1, y: 2, z: 3}\n      Bulb/Light.m_Intensity: 2";
        std::string messages;
        const HandWrittenFiles expected =
            BuildHandWrittenTree({{"ProjectSettings.yaml", kHandWrittenSettings},
                                  {"Prefabs/Lamp.yaml", kLampPrefab},
                                  {"Scene.yaml", HandWrittenLampScene(copyOfBulbTransform, byID)}},
                                 messages);
        ASSERT_FALSE(expected.empty()) << messages;
        // The first two rows change only the reference, the third only the overrides, and the last
        // both, there with the path unquoted. A failure thus points to the spelling that caused
        // it.
        const std::pair<std::string, std::string> variants[] = {
            {"\"Lamp/Bulb/Transform\"", byID},
            {"{instance: 100, object: 4}", byID},
            {copyOfBulbTransform, byPath},
            {"Lamp/Bulb/Transform", byPath},
        };
        for (const auto& [father, overrides] : variants)
        {
            const HandWrittenFiles built =
                BuildHandWrittenTree({{"ProjectSettings.yaml", kHandWrittenSettings},
                                      {"Prefabs/Lamp.yaml", kLampPrefab},
                                      {"Scene.yaml", HandWrittenLampScene(father, overrides)}},
                                     messages);
            ASSERT_FALSE(built.empty()) << father << "\n" << overrides << "\n" << messages;
            EXPECT_EQ(built, expected) << father << "\n" << overrides;
        }
    }

    // A scene with one mistake and the place and part of the message expected for it; lines and
    // columns count from 1. The scene is a std::string because it is put together at run time.
    struct HandWrittenPathCase
    {
        const char* name;
        std::string scene;
        int32_t line;
        int32_t column;
        const char* message;
    };

    TEST_F(HandWrittenSceneTest, APathThatNamesNothingOrTwoThingsIsRefusedAtItsColumn)
    {
        const std::string noOverrides = "      2.m_LocalPosition: {x: 0, y: 0, z: 0}";
        std::string twoLamps = HandWrittenLampScene("\"Lamp/Bulb/Transform\"", noOverrides);
        twoLamps.insert(twoLamps.find("  - class: GameObject"), "  - instance: \"Prefabs/Lamp.yaml\"\n    id: 101\n");
        // A bad reference is reported at its value, column 19, but a bad override at its key,
        // column 7 after six spaces. That row gives the father as 0, so nothing but the override
        // can be wrong.
        const HandWrittenPathCase cases[] = {
            {"NamesNothing", HandWrittenLampScene("\"Lamp/Shade/Transform\"", noOverrides), 11, 19,
             "the path \"Lamp/Shade/Transform\" names nothing"},
            {"NamesTwoThings", twoLamps, 13, 19, "the path \"Lamp/Bulb/Transform\" names 2 objects"},
            {"AnOverrideThatNamesNothing", HandWrittenLampScene("0", "      Bulb/Camera.m_Depth: 1"), 5, 7,
             "the path \"Bulb/Camera\" names nothing below the root game object of Prefabs/Lamp.yaml"},
            {"AReferenceIntoAnInstanceWithoutItsObject", HandWrittenLampScene("{instance: 100}", noOverrides), 11, 19,
             "a reference into an instance is {instance: <instance id>, object: <local id in the prefab>}"},
        };
        for (const HandWrittenPathCase& c : cases)
        {
            TemporaryFolder sources;
            TemporaryFolder data;
            ContentTest::WriteTree(sources, {{"ProjectSettings.yaml", kHandWrittenSettings},
                                             {"Prefabs/Lamp.yaml", kLampPrefab},
                                             {"Scene.yaml", c.scene}});
            // Calls BuildDataFolder directly because the test needs the diagnostics as entries
            // with file, line and column, not as one text.
            DataFolderOptions options;
            options.sourceRoot = sources.Path();
            options.dataFolder = data.Path();
            BuildDiagnostics diagnostics;
            ClassCatalog catalog;
            CommitReport report;
            EXPECT_FALSE(BuildDataFolder(options, catalog, diagnostics, report)) << c.name;
            bool found = false;
            // A single entry has to match in every respect, so a right message at the wrong place
            // doesn't count. Further diagnostics beside it are allowed.
            for (const BuildDiagnostic& entry : diagnostics.Entries())
                found = found || (entry.isError && entry.file.ends_with("Scene.yaml") && entry.line == c.line &&
                                  entry.column == c.column && entry.message.find(c.message) != std::string::npos);
            EXPECT_TRUE(found) << c.name << ": expected " << c.line << ":" << c.column << ": " << c.message << "; got\n"
                               << diagnostics.FormatAll() << c.scene;
        }
    }

    // Like HandWrittenPathCase, but with a fixed scene, so a literal is enough and the cases can
    // be gtest parameters.
    struct HandWrittenBadCase
    {
        const char* name;
        const char* scene;
        int32_t line;
        int32_t column;
        const char* message;
    };

    // gtest finds this by argument-dependent lookup, so it has to stay in the namespace of
    // HandWrittenBadCase. Without it a failing case would be printed as raw bytes instead of its
    // name.
    void PrintTo(const HandWrittenBadCase& c, std::ostream* os)
    {
        *os << c.name;
    }

    // Uses WithParamInterface because HandWrittenSceneTest already derives from ::testing::Test;
    // TestWithParam would bring in that base a second time.
    class HandWrittenBadSceneTest : public HandWrittenSceneTest,
                                    public ::testing::WithParamInterface<HandWrittenBadCase>
    {
    };

    TEST_P(HandWrittenBadSceneTest, IsRefusedWithFileLineAndColumn)
    {
        const HandWrittenBadCase& c = GetParam();
        TemporaryFolder sources;
        TemporaryFolder data;
        ContentTest::WriteTree(sources, {{"ProjectSettings.yaml", kHandWrittenSettings}, {"Scene.yaml", c.scene}});
        DataFolderOptions options;
        options.sourceRoot = sources.Path();
        options.dataFolder = data.Path();
        BuildDiagnostics diagnostics;
        ClassCatalog catalog;
        CommitReport report;
        EXPECT_FALSE(BuildDataFolder(options, catalog, diagnostics, report));
        bool found = false;
        for (const BuildDiagnostic& entry : diagnostics.Entries())
        {
            found = found || (entry.isError && entry.file.ends_with("Scene.yaml") && entry.line == c.line &&
                              entry.column == c.column && entry.message.find(c.message) != std::string::npos);
        }
        EXPECT_TRUE(found) << "expected " << c.line << ":" << c.column << ": " << c.message << "; got\n"
                           << diagnostics.FormatAll();
        // One error refuses the whole build: it must not leave a mainData behind.
        EXPECT_FALSE(handfs::exists(data / "mainData")) << "nothing is written";
    }

    INSTANTIATE_TEST_SUITE_P(
        Cases, HandWrittenBadSceneTest,
        ::testing::Values(HandWrittenBadCase{"AComponentUnderTwoGameObjects", R"(objects:
  - class: GameObject
    id: 1
  - class: GameObject
    id: 2
    components:
      - class: Transform
        m_GameObject: 1
)",
                                             8, 23, "written inside GameObject 2, but its m_GameObject names another"},
                          HandWrittenBadCase{"AnIdGivenTwice", R"(objects:
  - class: GameObject
    id: 1
    components:
      - class: Transform
        id: 1
)",
                                             6, 13, "duplicate id 1 (also used at line 2)"},
                          HandWrittenBadCase{"BothListsOfComponents", R"(objects:
  - class: GameObject
    id: 1
    m_Component: [2]
    components:
      - class: Transform
)",
                                             4, 18, "either inside the game object ('components') or as m_Component"},
                          HandWrittenBadCase{"AGameObjectAmongTheComponents", R"(objects:
  - class: GameObject
    id: 1
    components:
      - class: GameObject
)",
                                             5, 16, "a GameObject is no component"},
                          HandWrittenBadCase{"EulerAnglesWithAMissingAxis", R"(objects:
  - class: GameObject
    id: 1
    components:
      - class: Transform
        localEulerAngles: {x: 10, y: 20}
)",
                                             6, 27, "the angle about z is missing"},
                          HandWrittenBadCase{"EulerAnglesBesideTheQuaternion", R"(objects:
  - class: Transform
    id: 1
    m_LocalRotation: {x: 0, y: 0, z: 0, w: 1}
    localEulerAngles: {x: 10, y: 20, z: 0}
)",
                                             5, 23, "either as localEulerAngles or as m_LocalRotation"},
                          HandWrittenBadCase{"AnEulerAngleThatIsNoNumber", R"(objects:
  - class: Transform
    id: 1
    localEulerAngles: {x: 10, y: ten, z: 0}
)",
                                             4, 34, "expected a float, found 'ten'"},
                          HandWrittenBadCase{"AnUnknownEnumName", R"(objects:
  - class: Light
    id: 1
    m_Type: Sideways
)",
                                             4, 13,
                                             "unknown LightType 'Sideways'; the names are Spot, Directional, Point"},
                          HandWrittenBadCase{"ANameInAWholeNumberFieldWithoutNames", R"(objects:
  - class: Light
    id: 1
    m_Lightmapping: Baked
)",
                                             4, 21, "found 'Baked'; this field takes no names"}));
} // namespace
