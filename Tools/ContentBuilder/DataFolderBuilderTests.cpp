/*
 * Builds small source trees into data folders and checks both the files on disk and the objects
 * the engine reads back from them. The usual path starts from SmallTree, alters a few entries,
 * writes the tree to a temporary folder, runs Build and opens the results as LoadedObjectFile,
 * where objects are looked up by the path IDs the builder must have given them. The rebuild tests
 * run the builder again over the same folders and compare the commit report and the file times. A
 * table of broken sources checks that each one is reported at its exact place and that nothing is
 * written. The engine's class registry and its tag and layer names are shared by the whole
 * process, so the fixture sets up the first before each test and resets the second after it.
 */
#include "Tools/ContentBuilder/DataFolderBuilder.h"

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/PreloadData.h"
#include "Tools/ContentBuilder/ContentTestSupport.h"

#include "Runtime/Utilities/PathNameUtility.h"
#include "tests/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
    using ContentTest::LoadedObjectFile;

    // The order of the levels decides the files: Main goes into mainData and Second becomes
    // level0. Other tests edit this text, one by appending a further object and one by cutting the
    // second level out, so it has to end with a line break at the end of the objects list and keep
    // the levels on one line with that spacing.
    const char* const kBuilderSettings = R"(objects:
  - class: BuildSettings
    id: 1
    levels: ["Scenes/Main.yaml", "Scenes/Second.yaml"]
  - class: TagManager
    id: 2
    tags: ["Board", "Walker", ""]
    User Layer 8: "Board"
)";

    // Four game objects with their transforms, and a level manager given last.
    const char* const kMainScene = R"(objects:
  - class: GameObject
    id: 10
    m_Name: "Board"
    m_Component: [{first: 4, second: 11}]
    m_Layer: 8
    m_Tag: 20000
    m_IsActive: 1
  - class: Transform
    id: 11
    m_GameObject: 10
  - class: GameObject
    id: 20
    m_Name: "Cell"
    m_Component: [{first: 4, second: 21}]
    m_IsActive: 1
  - class: Transform
    id: 21
    m_GameObject: 20
  - class: GameObject
    id: 30
    m_Name: "Walker"
    m_Component: [{first: 4, second: 31}]
    m_Tag: 20001
    m_IsActive: 1
  - class: Transform
    id: 31
    m_GameObject: 30
  - class: GameObject
    id: 40
    m_Name: "Hat"
    m_Component: [{first: 4, second: 41}]
    m_IsActive: 1
  - class: Transform
    id: 41
    m_GameObject: 40
  - class: RenderSettings
    id: 50
)";

    // The second scene uses one asset, which uses another; a third asset nobody uses.
    const char* const kSecondScene = R"(objects:
  - class: GameObject
    id: 1
    m_Name: "Keeper"
    m_Component: [{first: 4, second: 2}]
    m_IsActive: 1
  - class: Transform
    id: 2
    m_GameObject: 1
  - class: Material
    id: 3
    m_Name: "Local"
)";

    // Maps each path below the source root to its text. Every call returns a new map, so a test
    // may add or replace entries before writing it out.
    std::map<std::string, std::string> SmallTree()
    {
        return {{"ProjectSettings.yaml", kBuilderSettings},
                {"Scenes/Main.yaml", kMainScene},
                {"Scenes/Second.yaml", kSecondScene}};
    }

    // The folders and results of one test. A test that builds twice keeps the same Built, so that
    // the second build meets the files and the build state the first one left in the data folder.
    struct Built
    {
        TemporaryFolder sources;
        TemporaryFolder data;
        /// Empty: no built-in resources.
        std::string builtinFolder;
        BuildDiagnostics diagnostics;
        // Build does not clear this between runs. The tests that expect an exact list after a
        // second build rely on BuildDataFolder filling it anew.
        CommitReport report;
        bool succeeded = false;
    };

    // Runs the builder with the folders of the given Built. No assemblies are passed, so these
    // builds make no "Managed" folder. The catalog is the caller's, which lets a test choose
    // between going on with a used one and starting with a new one.
    void Build(Built& built, ClassCatalog& catalog)
    {
        DataFolderOptions options;
        options.sourceRoot = built.sources.Path();
        options.dataFolder = built.data.Path();
        options.builtinFolder = built.builtinFolder;
        // Starts from an empty list, so the messages a test looks at belong to its last build
        // only.
        built.diagnostics = BuildDiagnostics();
        built.succeeded = BuildDataFolder(options, catalog, built.diagnostics, built.report);
    }

    class DataFolderBuilderTest : public ::testing::Test
    {
    protected:
        // The builder and the reading back both work with engine classes, which have to be
        // registered before either starts.
        void SetUp() override { ObjectTest::StartClassRegistry(); }
        // Opening a mainData file enters the project's tags and layers into tables of the whole
        // process. Without this reset, the next test in the same process would still find "Board"
        // as layer 8.
        void TearDown() override { RegisterDefaultTagsAndLayers(); }

        // The test framework makes a new fixture for each test, so a catalog lasts for all builds
        // of one test and is never shared between two.
        ClassCatalog m_Catalog;
    };

    TEST_F(DataFolderBuilderTest, SmallTreeOpensInTheEngineWithTheSourcesValues)
    {
        Built built;
        ContentTest::WriteTree(built.sources, SmallTree());
        Build(built, m_Catalog);
        ASSERT_TRUE(built.succeeded) << built.diagnostics.FormatAll();
        // Both shared-assets files are there although neither scene uses an asset, since each
        // still holds its PreloadData. The build state file belongs to the data folder too, and
        // there is no "Managed" or "Slide" folder because nothing was given for them.
        EXPECT_EQ(built.data.Files(),
                  (std::vector<std::string>{".fenra-build-state", "fenra default resources", "level0", "mainData",
                                            "sharedassets0.assets", "sharedassets1.assets"}));

        // The recorder has to exist before the file is opened, because opening is what makes the
        // engine read and possibly log.
        ObjectTest::LogRecorder log;
        LoadedObjectFile mainData(built.data / "mainData");
        ASSERT_TRUE(mainData.IsOpen());
        // Script components are read by the player's script host, which this process has not set up over the
        // data: the first scene's player tests read them, with nothing logged. Anything else must read silently.
        for (const ObjectTest::LogRecord& entry : log.Entries())
        {
            // The exception goes by the wording alone: any message with "script" or "Script" in it
            // passes, whatever it is about.
            const bool scriptComponent =
                entry.message.find("script") != std::string::npos || entry.message.find("Script") != std::string::npos;
            if (!scriptComponent)
                ADD_FAILURE() << "the engine logged while reading mainData: " << entry.message;
        }

        // The level manager comes first in the scene, then the objects in source order.
        const ObjectTableEntry* renderSettings = mainData.File().FindEntry(18);
        ASSERT_NE(renderSettings, nullptr);
        EXPECT_EQ(renderSettings->classID, ClassCatalog::ClassIDForName("RenderSettings"));
        // The managers take path IDs 1 to 17 and RenderSettings, though last in the source, takes
        // 18. The rest follow in source order, each game object with its transform: Board 19 and
        // 20, Cell 21 and 22, Walker 23 and 24, Hat 25 and 26.
        auto* board = mainData.Get<Fenra::GameObject>(19);
        auto* walker = mainData.Get<Fenra::GameObject>(23);
        auto* hat = mainData.Get<Fenra::GameObject>(25);
        ASSERT_NE(board, nullptr);
        ASSERT_NE(walker, nullptr);
        ASSERT_NE(hat, nullptr);
        EXPECT_EQ(std::string(board->GetName()), "Board");
        EXPECT_EQ(board->GetLayer(), 8u);
        EXPECT_EQ(std::string(hat->GetName()), "Hat");
        EXPECT_TRUE(hat->IsActive());
        // A field the source leaves out keeps the class's default.
        EXPECT_EQ(hat->GetLayer(), 0u);
        // Checked with ASSERT, since the next line reads the component at index 0.
        ASSERT_EQ(board->GetComponentCount(), 1);
        auto* boardTransform = static_cast<Transform*>(board->GetComponentAtIndex(0));
        ASSERT_NE(boardTransform, nullptr);
        // The source links the two by their ids 10 and 11. Getting the same objects back in both
        // directions shows that both references were rewritten to the new path IDs 19 and 20.
        EXPECT_EQ(boardTransform->GetGameObject(), board);
        EXPECT_EQ(board->GetComponentClassIDAtIndex(0), Transform::kClassID);

        // Reading the tag manager entered the project's tags and layers.
        EXPECT_EQ(TagToString(board->GetTag()), "Board");
        // The project's own tags count from 20000 in list order, so Board's 20000 is the first
        // entry and Walker's 20001 the second.
        EXPECT_EQ(TagToString(walker->GetTag()), "Walker");
        EXPECT_EQ(LayerToName(8), "Board");

        // Slots count from 0 and path IDs from 1, hence the one added.
        auto* buildSettings = mainData.Get<BuildSettings>(ManagerSlot::kBuildSettings + 1);
        ASSERT_NE(buildSettings, nullptr);
        buildSettings->AfterLoad(AfterLoadMode::LoadedOnMainThread);
        // The level is found by its file name alone, without folder, extension or regard to case.
        // Its index is 1 but its file is "level0", because the scene of index 0 lives in mainData
        // and the level files start counting at the second scene.
        EXPECT_EQ(buildSettings->GetLevelIndexByName("second"), 1);
        EXPECT_EQ(buildSettings->GetLevelPath(1), "level0");
    }

    // Finds a game object without knowing its path ID, by going through the file's object table.
    // The first match in table order wins, so with two objects of the same name the later one is
    // never returned. Null when no game object has the name.
    Fenra::GameObject* FindGameObject(const LoadedObjectFile& file, const std::string& name)
    {
        for (const ObjectTableEntry& entry : file.File().GetObjectTable())
        {
            auto* gameObject = file.Get<Fenra::GameObject>(entry.pathID);
            // Get gives null for an entry that is no game object, and such entries are passed
            // over.
            if (gameObject != nullptr && name == gameObject->GetName())
                return gameObject;
        }
        return nullptr;
    }

    // The game's own sources, which the build turns into its data folder: they build without a single message, and
    // the engine reads them without one.
    TEST_F(DataFolderBuilderTest, TheGamesAssetsBuildAndOpenWithoutAMessage)
    {
        // This test uses the in-memory half of the builder, so it writes the resulting files to a
        // temporary folder itself before opening them.
        std::vector<OutputFile> files;
        BuildDiagnostics diagnostics;
        // The game's scenes hold its script components, laid out by the engine's and the game's assemblies.
        std::string scriptsError;
        // Game.dll is taken from the Data folder beside the player's executable, so the test needs
        // a player that has already been built. The scripts have to be started before the build,
        // which lays the script components out by them.
        ASSERT_TRUE(
            m_Catalog.StartScripts({std::string(FENRA_MANAGED_TEST_DATA) + "/Managed/FenraEngine.dll",
                                    DeleteLastPathNameComponent(FENRA_PLAYER_EXECUTABLE) + "/Data/Managed/Game.dll"},
                                   scriptsError))
            << scriptsError;
        ASSERT_TRUE(BuildDataFolderFiles(std::string(FENRA_SOURCE_DIR) + "/Assets", ContentTest::BuiltinFolder(),
                                         m_Catalog, diagnostics, files))
            << diagnostics.FormatAll();
        // Success only means that there were no errors. The list also holds warnings, so an asset
        // file among the game's sources that no scene or manager uses is enough to fail here.
        EXPECT_TRUE(diagnostics.Entries().empty()) << diagnostics.FormatAll();

        TemporaryFolder data;
        // The text is made from the whole range of bytes, so zero bytes inside a file do not cut
        // it short.
        for (const OutputFile& file : files)
            data.Write(file.path, std::string(file.bytes.begin(), file.bytes.end()));
        ObjectTest::LogRecorder log;
        LoadedObjectFile mainData(data / "mainData");
        ASSERT_TRUE(mainData.IsOpen());
        // Script components are read by the player's script host, which this process has not set up over the
        // data: the first scene's player tests read them, with nothing logged. Anything else must read silently.
        for (const ObjectTest::LogRecord& entry : log.Entries())
        {
            const bool scriptComponent =
                entry.message.find("script") != std::string::npos || entry.message.find("Script") != std::string::npos;
            if (!scriptComponent)
                ADD_FAILURE() << "the engine logged while reading mainData: " << entry.message;
        }

        // The first scene is the splash screen, whose quad shows the slides.
        EXPECT_NE(FindGameObject(mainData, "Slide"), nullptr);

        // Level 1 comes after the splash, the loading scene, the intro, the menus, the six stories and the exit
        // screen: its start gate and goal stand on their cells below the board intro, on the layer rays skip, so
        // that touches reach the board plane.
        LoadedObjectFile firstLevel(data / DataFolderNames::LevelFile(11));
        // LevelFile(11) is the scene with build index 12, because index 0 has no level file.
        // Putting another scene in front of it in the levels list moves it to the next number, and
        // this test has to follow.
        ASSERT_TRUE(firstLevel.IsOpen());
        Fenra::GameObject* gate = FindGameObject(firstLevel, "Start Gate");
        Fenra::GameObject* goal = FindGameObject(firstLevel, "Goal");
        ASSERT_NE(gate, nullptr);
        ASSERT_NE(goal, nullptr);
        EXPECT_EQ(LayerToName(gate->GetLayer()), "Ignore Raycast");
        auto* gateTransform = gate->GetComponent<Transform>();
        auto* goalTransform = goal->GetComponent<Transform>();
        ASSERT_NE(gateTransform, nullptr);
        ASSERT_NE(goalTransform, nullptr);
        // These are positions relative to the parent, so they hold wherever the common parent
        // checked below stands in the scene.
        EXPECT_EQ(gateTransform->GetLocalPosition(), Vector3f(1, 0, 0));
        EXPECT_EQ(goalTransform->GetLocalPosition(), Vector3f(3, 0, 2));
        // Needed before the comparison that follows: two transforms without a parent would both
        // give null and compare as equal.
        ASSERT_NE(gateTransform->GetParent(), nullptr);
        EXPECT_EQ(gateTransform->GetParent(), goalTransform->GetParent());
        // The tag's number turns into a name through the tables that reading the tag manager in
        // mainData filled, so mainData has to be opened before this line.
        EXPECT_EQ(TagToString(gateTransform->GetParent()->GetGameObject()->GetTag()), "Tabletop");

        // The main camera clears the screen in one solid colour.
        Fenra::GameObject* cameraObject = FindGameObject(mainData, "Main Camera");
        ASSERT_NE(cameraObject, nullptr);
        EXPECT_EQ(cameraObject->GetTag(), 5u);
        auto* camera = cameraObject->GetComponent<Camera>();
        ASSERT_NE(camera, nullptr);
        EXPECT_EQ(camera->GetClearFlags(), CameraClearFlags::SolidColor);
        EXPECT_EQ(camera->GetBackgroundColor(), ColorRGBAf(0.12f, 0.16f, 0.22f, 1.0f));
    }

    // The sources give only two of the global managers, the BuildSettings and the TagManager.
    // Every other slot therefore has to be filled by an object the builder made from its class's
    // defaults.
    TEST_F(DataFolderBuilderTest, GlobalManagersSitAtTheirSlotsWithDefaultsForTheOnesLeftOut)
    {
        Built built;
        ContentTest::WriteTree(built.sources, SmallTree());
        Build(built, m_Catalog);
        ASSERT_TRUE(built.succeeded) << built.diagnostics.FormatAll();
        LoadedObjectFile mainData(built.data / "mainData");
        ASSERT_TRUE(mainData.IsOpen());
        for (int32_t slot = 0; slot < ManagerSlot::kGlobalManagerCount; slot++)
        {
            // Slot 0 is path ID 1. The class is compared as well, since an object of the wrong
            // class at the right place would break the lookup by slot just the same.
            const ObjectTableEntry* entry = mainData.File().FindEntry(slot + 1);
            ASSERT_NE(entry, nullptr) << "slot " << slot;
            EXPECT_EQ(entry->classID, ClassCatalog::ClassIDForName(ManagerTable::kClassNames[slot])) << "slot " << slot;
        }
    }

    // Two asset files, the holder pointing at the marker. Game objects of asset files stand for any asset here:
    // what matters is which scene reaches them first, directly or through other assets.
    const char* const kHolderAsset = R"(objects:
  - class: GameObject
    id: 1
    m_Name: "Holder"
    m_Component: [{first: 4, second: 2}, {first: 4, second: "Prefabs/Marker.yaml:2"}]
  - class: Transform
    id: 2
    m_GameObject: 1
)";
    // Its transform, object 2, is what the other sources refer to as "Prefabs/Marker.yaml:2". The
    // same text also serves as an asset that nothing uses, and as the file that rows of the
    // bad-source table refer into; there, an id such as 7 names nothing because only 1 and 2
    // exist.
    const char* const kMarkerAsset = R"(objects:
  - class: GameObject
    id: 1
    m_Name: "Marker"
    m_Component: [{first: 4, second: 2}]
  - class: Transform
    id: 2
    m_GameObject: 1
)";

    // Only the second scene uses an asset here, so the holder and the marker behind it both belong
    // in sharedassets1. The first scene's shared file stays without assets, and the third asset
    // file goes nowhere and causes a warning.
    TEST_F(DataFolderBuilderTest, AssetsGoWithTheFirstSceneThatUsesThemAndOtherFilesNameThemAsExternals)
    {
        Built built;
        auto tree = SmallTree();
        tree["Prefabs/Holder.yaml"] = kHolderAsset;
        tree["Prefabs/Marker.yaml"] = kMarkerAsset;
        tree["Prefabs/Unused.yaml"] = kMarkerAsset;
        // The second scene reaches the holder, and through it the marker.
        tree["Scenes/Second.yaml"] = R"(objects:
  - class: GameObject
    id: 1
    m_Name: "Keeper"
    m_Component: [{first: 4, second: 2}, {first: 4, second: "Prefabs/Holder.yaml:2"}]
  - class: Transform
    id: 2
    m_GameObject: 1
)";
        ContentTest::WriteTree(built.sources, tree);
        Build(built, m_Catalog);
        ASSERT_TRUE(built.succeeded) << built.diagnostics.FormatAll();
        bool warnedAboutUnused = false;
        // The build succeeded, so the message has to be a warning. The file is compared by its
        // ending, which also holds if the diagnostic puts a folder in front of the name.
        for (const BuildDiagnostic& entry : built.diagnostics.Entries())
            warnedAboutUnused = warnedAboutUnused || (!entry.isError && entry.file.ends_with("Prefabs/Unused.yaml"));
        EXPECT_TRUE(warnedAboutUnused) << built.diagnostics.FormatAll();

        LoadedObjectFile shared1(built.data / "sharedassets1.assets");
        ASSERT_TRUE(shared1.IsOpen());
        // Path ID 1 is the PreloadData's; the assets follow by file name: the holder (2, 3), the marker (4, 5).
        auto* holder = shared1.Get<Fenra::GameObject>(2);
        auto* marker = shared1.Get<Fenra::GameObject>(4);
        ASSERT_NE(holder, nullptr);
        ASSERT_NE(marker, nullptr);
        EXPECT_EQ(std::string(holder->GetName()), "Holder");
        EXPECT_EQ(std::string(marker->GetName()), "Marker");
        auto* preload = shared1.Get<PreloadData>(1);
        ASSERT_NE(preload, nullptr);
        ASSERT_EQ(preload->m_Assets.size(), 4u);
        // The preload list has to follow the order of the assets in the file: entry 0 names path
        // ID 2 and entry 3 names path ID 5. Instance IDs are compared because that is what the
        // list's references hold once the file is loaded.
        for (int32_t i = 0; i < 4; i++)
            EXPECT_EQ(preload->m_Assets[static_cast<size_t>(i)].GetInstanceID(), shared1.InstanceIDOf(i + 2));
        ASSERT_EQ(holder->GetComponentCount(), 2);
        EXPECT_EQ(holder->GetComponentAtIndex(0), shared1.Get<Transform>(3));
        // In the sources this reference crosses from one file to another. Both assets ended up in
        // the same output file, so it became a local reference to path ID 5, the marker's
        // transform, and the file needs no external references.
        EXPECT_EQ(holder->GetComponentAtIndex(1), shared1.Get<Transform>(5));
        EXPECT_TRUE(shared1.File().GetExternalReferences().empty());

        LoadedObjectFile level0(built.data / "level0");
        ASSERT_TRUE(level0.IsOpen());
        // The scene names only the holder. The marker is reached from inside sharedassets1, so one
        // external reference is enough.
        ASSERT_EQ(level0.File().GetExternalReferences().size(), 1u);
        EXPECT_EQ(level0.File().GetExternalReferences()[0].pathName, "sharedassets1.assets");

        LoadedObjectFile shared0(built.data / "sharedassets0.assets");
        ASSERT_TRUE(shared0.IsOpen());
        // Path ID 2 is where the first asset would be. The PreloadData at 1 is still written for a
        // scene without assets, with an empty list.
        EXPECT_EQ(shared0.File().FindEntry(2), nullptr) << "the first scene uses no asset";
        ASSERT_NE(shared0.Get<PreloadData>(1), nullptr);
        EXPECT_TRUE(shared0.Get<PreloadData>(1)->m_Assets.empty());
    }

    // The marker is reached twice: by the first scene directly and by the second through the
    // holder. The first scene in build order gets it, and the holder, used by the second scene
    // alone, has to refer to it across files.
    TEST_F(DataFolderBuilderTest, AnAssetBothScenesUseGoesWithTheFirst)
    {
        Built built;
        auto tree = SmallTree();
        tree["Prefabs/Holder.yaml"] = kHolderAsset;
        tree["Prefabs/Marker.yaml"] = kMarkerAsset;
        tree["Scenes/Second.yaml"] = R"(objects:
  - class: GameObject
    id: 1
    m_Component: [{first: 4, second: "Prefabs/Holder.yaml:2"}]
)";
        // The main scene uses the marker directly; the holder of the second scene then names it in file 0's assets.
        std::string main = kMainScene;
        // 37 is the length of the text searched for. Only Board's component list has transform 11
        // in it, so the text occurs once. If the scene's text changes and the search finds
        // nothing, replace throws and the test fails instead of quietly testing the unchanged
        // scene.
        main.replace(main.find("m_Component: [{first: 4, second: 11}]"), 37,
                     "m_Component: [{first: 4, second: 11}, {first: 4, second: \"Prefabs/Marker.yaml:2\"}]");
        tree["Scenes/Main.yaml"] = main;
        ContentTest::WriteTree(built.sources, tree);
        Build(built, m_Catalog);
        ASSERT_TRUE(built.succeeded) << built.diagnostics.FormatAll();

        LoadedObjectFile shared1(built.data / "sharedassets1.assets");
        ASSERT_TRUE(shared1.IsOpen());
        // The one external reference of this file comes from the holder, whose second component is
        // the marker's transform in the first scene's shared file.
        ASSERT_EQ(shared1.File().GetExternalReferences().size(), 1u);
        EXPECT_EQ(shared1.File().GetExternalReferences()[0].pathName, "sharedassets0.assets");
        LoadedObjectFile shared0(built.data / "sharedassets0.assets");
        // With the holder in the other file, the marker is the first asset here and moves up from
        // path ID 4 in the previous test to 2.
        auto* marker = shared0.Get<Fenra::GameObject>(2);
        ASSERT_NE(marker, nullptr);
        EXPECT_EQ(std::string(marker->GetName()), "Marker");
    }

    TEST_F(DataFolderBuilderTest, AssetsOnlyTheManagersUseGoWithTheFirstScene)
    {
        Built built;
        auto tree = SmallTree();
        // The added text starts with the two spaces of the list's other entries, so it carries on
        // the objects list that the settings end with.
        tree["ProjectSettings.yaml"] = std::string(kBuilderSettings) + R"(  - class: ResourceManager
    id: 3
    m_Container: [{first: "props/stone", second: "Props/Stone.yaml:1"}]
)";
        tree["Props/Stone.yaml"] = "objects:\n  - class: TextAsset\n    id: 1\n    m_Name: \"Stone\"\n";
        ContentTest::WriteTree(built.sources, tree);
        Build(built, m_Catalog);
        ASSERT_TRUE(built.succeeded) << built.diagnostics.FormatAll();

        LoadedObjectFile shared0(built.data / "sharedassets0.assets");
        ASSERT_TRUE(shared0.IsOpen());
        // No scene refers to the stone. It is here only because the resource manager names it, as
        // the first asset after the PreloadData.
        Object* stone = shared0.Get(2);
        ASSERT_NE(stone, nullptr);
        EXPECT_EQ(std::string(stone->GetName()), "Stone");
        LoadedObjectFile mainData(built.data / "mainData");
        ASSERT_TRUE(mainData.IsOpen());
        // The manager itself is in mainData, so its entry for the stone has to cross files like a
        // scene's reference to an asset.
        ASSERT_EQ(mainData.File().GetExternalReferences().size(), 1u);
        EXPECT_EQ(mainData.File().GetExternalReferences()[0].pathName, "sharedassets0.assets");
    }

    TEST_F(DataFolderBuilderTest, DefaultResourcesKeepTheirPathIDsAndOthersNameThemByTheEnginesLogicalPath)
    {
        Built built;
        TemporaryFolder builtin;
        built.builtinFolder = builtin.Path();
        // The ids in this list are kept as path IDs. Ids far from 1 and with a gap between them
        // show that the file is not renumbered the way scenes and shared assets are.
        builtin.Write("BuiltinResources.yaml", R"(objects:
  - class: GameObject
    id: 10102
    m_Name: "Arial.ttf"
  - class: Transform
    id: 10200
    m_GameObject: 10102
)");
        auto tree = SmallTree();
        tree["Scenes/Second.yaml"] = R"(objects:
  - class: GameObject
    id: 1
    m_Component: [{first: 4, second: "BuiltinResources.yaml:10200"}]
)";
        ContentTest::WriteTree(built.sources, tree);
        Build(built, m_Catalog);
        ASSERT_TRUE(built.succeeded) << built.diagnostics.FormatAll();

        LoadedObjectFile resources(built.data / "fenra default resources");
        ASSERT_TRUE(resources.IsOpen());
        auto* font = resources.Get<Fenra::GameObject>(10102);
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(std::string(font->GetName()), "Arial.ttf");
        auto* transform = resources.Get<Transform>(10200);
        ASSERT_NE(transform, nullptr);
        // The reference from one built-in object to another keeps its number too, since 10102 is
        // both the id in the list and the path ID in the file.
        EXPECT_EQ(transform->GetGameObject(), font);

        LoadedObjectFile level0(built.data / "level0");
        ASSERT_TRUE(level0.IsOpen());
        ASSERT_EQ(level0.File().GetExternalReferences().size(), 1u);
        // The file on disk is called "fenra default resources", without the folder. References
        // have to use the logical path, which the engine maps onto that file.
        EXPECT_EQ(level0.File().GetExternalReferences()[0].pathName, "library/fenra default resources");
    }

    // Builds three times into one folder: from new sources, from the same sources and after one
    // change. The second build may write nothing, and the third only the file the change belongs
    // to.
    TEST_F(DataFolderBuilderTest, RebuildingUnchangedSourcesRewritesNothing)
    {
        Built built;
        ContentTest::WriteTree(built.sources, SmallTree());
        Build(built, m_Catalog);
        ASSERT_TRUE(built.succeeded) << built.diagnostics.FormatAll();
        // The five are mainData, level0, the two shared-assets files and the default resources.
        // The build state file is in the folder as well but is not counted in the report.
        EXPECT_EQ(built.report.written.size(), 5u);

        // Old timestamps, so that any rewrite would show even within the clock's resolution.
        const auto past = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
        std::map<std::string, std::filesystem::file_time_type> stamps;
        // Goes over every file in the folder, the build state file included, so rewriting that one
        // for nothing would be noticed too.
        for (const std::string& name : built.data.Files())
        {
            std::filesystem::last_write_time(built.data / name, past);
            // The time is read back instead of using the value just set, because a file system may
            // store it less finely, and the comparison below is exact.
            stamps[name] = std::filesystem::last_write_time(built.data / name);
        }

        // A new catalog stands for a new run of the builder: that nothing changed has to be found
        // out from the folders, not from what an earlier build left in memory.
        ClassCatalog again;
        Build(built, again);
        ASSERT_TRUE(built.succeeded) << built.diagnostics.FormatAll();
        EXPECT_TRUE(built.report.written.empty());
        EXPECT_EQ(built.report.unchanged.size(), 5u);
        for (const auto& [name, stamp] : stamps)
            EXPECT_EQ(std::filesystem::last_write_time(built.data / name), stamp) << name;

        // A change to the second scene rewrites its level file only.
        std::string second = kSecondScene;
        // 8 is the length of the name with its quotes. Only the game object's name changes, so the
        // ids, the references and the assets used stay the same, and no other file has a reason to
        // differ.
        second.replace(second.find("\"Keeper\""), 8, "\"Guard\"");
        built.sources.Write("Scenes/Second.yaml", second);
        Build(built, again);
        ASSERT_TRUE(built.succeeded) << built.diagnostics.FormatAll();
        EXPECT_EQ(built.report.written, std::vector<std::string>{"level0"});
        EXPECT_EQ(std::filesystem::last_write_time(built.data / "mainData"), stamps["mainData"]);
    }

    // The second build has one scene fewer and one assembly more than the first, over the same
    // data folder. It covers the removal of old scene files and the copying of assemblies
    // together.
    TEST_F(DataFolderBuilderTest, ScenesDroppedFromTheBuildLoseTheirFilesAndAssembliesGoToManaged)
    {
        Built built;
        ContentTest::WriteTree(built.sources, SmallTree());
        Build(built, m_Catalog);
        ASSERT_TRUE(built.succeeded) << built.diagnostics.FormatAll();
        // A file the builder did not make. It has to outlive the second build, which may remove
        // only the scene files that no longer belong to a level.
        built.data.Write("notes.txt", "kept");

        std::string settings = kBuilderSettings;
        // The comma and the space before the name are part of the text, so that removing it leaves
        // a valid list with one level.
        const std::string second = ", \"Scenes/Second.yaml\"";
        settings.replace(settings.find(second), second.size(), "");
        built.sources.Write("ProjectSettings.yaml", settings);
        built.sources.Write("Game.dll", "assembly bytes");
        // The options are filled in by hand because Build passes no assemblies.
        DataFolderOptions options;
        options.sourceRoot = built.sources.Path();
        options.dataFolder = built.data.Path();
        options.assemblies = {built.sources / "Game.dll"};
        ASSERT_TRUE(BuildDataFolder(options, m_Catalog, built.diagnostics, built.report))
            << built.diagnostics.FormatAll();
        // level0 and sharedassets1.assets, the files of the dropped scene, are gone. The assembly
        // is copied under its file name alone, without the folder it came from.
        EXPECT_EQ(built.data.Files(),
                  (std::vector<std::string>{".fenra-build-state", "Managed/Game.dll", "fenra default resources",
                                            "mainData", "notes.txt", "sharedassets0.assets"}));
        // "assembly bytes" has 14 characters, so the copy is neither cut short nor added to.
        EXPECT_EQ(ContentTest::ReadBytes(built.data / "Managed/Game.dll").size(), 14u);
    }

    // Builds four times over the same folder: with three files, with one changed and one removed,
    // with only a removal, and with no slide folder at all.
    TEST_F(DataFolderBuilderTest, SlidesAreCopiedAsTheyAreAndFollowTheSourcesChanges)
    {
        Built built;
        auto tree = SmallTree();
        tree["Slide/pic_1.png"] = "first picture";
        tree["Slide/pic_2.png"] = "second";
        tree["Slide/more/notes.txt"] = "any file";
        ContentTest::WriteTree(built.sources, tree);
        Build(built, m_Catalog);
        ASSERT_TRUE(built.succeeded) << built.diagnostics.FormatAll();
        // "first picture" is 13 bytes long and "any file" 8. The contents are no real pictures,
        // which does not matter as they are copied without being read as images, and the path of a
        // subfolder is kept.
        EXPECT_EQ(ContentTest::ReadBytes(built.data / "Slide/pic_1.png").size(), 13u);
        EXPECT_EQ(ContentTest::ReadBytes(built.data / "Slide/more/notes.txt").size(), 8u);

        const auto past = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
        // An hour back, so that copying the unchanged picture again would show even on a clock too
        // coarse to tell two quick builds apart.
        std::filesystem::last_write_time(built.data / "Slide/pic_1.png", past);
        const auto firstStamp = std::filesystem::last_write_time(built.data / "Slide/pic_1.png");

        // A changed slide is written, an unchanged one kept as it was, a removed one removed.
        built.sources.Write("Slide/pic_2.png", "the second, changed");
        std::filesystem::remove(built.sources / "Slide/more/notes.txt");
        Build(built, m_Catalog);
        ASSERT_TRUE(built.succeeded) << built.diagnostics.FormatAll();
        // Only the changed picture counts as written. The removed file does not appear in this
        // list, so its absence is checked on disk below.
        EXPECT_EQ(built.report.written, std::vector<std::string>{"Slide/pic_2.png"});
        EXPECT_EQ(ContentTest::ReadBytes(built.data / "Slide/pic_2.png").size(), 19u);
        EXPECT_EQ(std::filesystem::last_write_time(built.data / "Slide/pic_1.png"), firstStamp);
        EXPECT_FALSE(std::filesystem::exists(built.data / "Slide/more/notes.txt"));

        // Only a removal: still a change.
        std::filesystem::remove(built.sources / "Slide/pic_2.png");
        // With nothing left to write, a builder that only looked for changed contents would stop
        // here and leave the old picture behind.
        Build(built, m_Catalog);
        ASSERT_TRUE(built.succeeded) << built.diagnostics.FormatAll();
        EXPECT_FALSE(std::filesystem::exists(built.data / "Slide/pic_2.png"));
        EXPECT_TRUE(std::filesystem::exists(built.data / "Slide/pic_1.png"));

        // No slides left: no slide folder either.
        std::filesystem::remove_all(built.sources / "Slide");
        Build(built, m_Catalog);
        ASSERT_TRUE(built.succeeded) << built.diagnostics.FormatAll();
        // The folder itself has to go as well, not only the files in it, while the object files
        // beside it stay.
        EXPECT_FALSE(std::filesystem::exists(built.data / "Slide"));
        EXPECT_TRUE(std::filesystem::exists(built.data / "mainData"));
    }

    // One broken source and the error it has to cause. The line has to match exactly, while the
    // context and the message need only occur within the reported ones, so an empty context
    // accepts any.
    struct BadSource
    {
        // Becomes the last part of the test's name, so it has to be unique in the table and made
        // of letters, digits and underscores.
        const char* name;
        // The path the text is written to. It replaces a file of the small tree or the marker
        // asset if it names one of them.
        const char* file;
        const char* text;
        int32_t line;
        const char* context;
        const char* message;
    };

    // The test framework prints a row through this operator when it lists or reports a test.
    // Without it, the output would show the bytes of the structure.
    std::ostream& operator<<(std::ostream& out, const BadSource& row)
    {
        return out << row.name;
    }

    class BadSourceTest : public DataFolderBuilderTest, public ::testing::WithParamInterface<BadSource>
    {
    };

    // Puts the row's text into an otherwise good tree, so the error can come only from that one
    // file.
    TEST_P(BadSourceTest, ReportsFileLineAndFieldAndWritesNothing)
    {
        const BadSource& row = GetParam();
        Built built;
        auto tree = SmallTree();
        // Added before the row's own text, so rows can refer to the marker, and a row that names
        // this file replaces it.
        tree["Prefabs/Marker.yaml"] = kMarkerAsset;
        tree[row.file] = row.text;
        ContentTest::WriteTree(built.sources, tree);
        Build(built, m_Catalog);
        EXPECT_FALSE(built.succeeded);
        // The folder has to stay empty altogether, without even a build state file, although the
        // tree's other sources are fine.
        EXPECT_TRUE(built.data.Files().empty()) << "a failed build writes nothing";

        bool found = false;
        for (const BuildDiagnostic& entry : built.diagnostics.Entries())
        {
            // All the conditions have to hold for the same entry: the right line in one message
            // and the right text in another do not count. Further errors beside the expected one
            // are accepted.
            found = found || (entry.isError && entry.file.ends_with(row.file) && entry.line == row.line &&
                              entry.context.find(row.context) != std::string::npos &&
                              entry.message.find(row.message) != std::string::npos);
        }
        EXPECT_TRUE(found) << "expected " << row.file << ":" << row.line << " [" << row.context << "] " << row.message
                           << "\ngot:\n"
                           << built.diagnostics.FormatAll();
    }

    const BadSource kBadSources[] = {
        {"UnknownClass", "Scenes/Second.yaml", "objects:\n  - class: Gizmo\n    id: 1\n", 2, "Gizmo 1",
         "unknown class 'Gizmo'"},
        {"AbstractClass", "Scenes/Second.yaml", "objects:\n  - class: Behaviour\n    id: 1\n", 2, "Behaviour 1",
         "is abstract"},
        {"UnknownField", "Scenes/Second.yaml", "objects:\n  - class: GameObject\n    id: 1\n    m_Nmae: \"x\"\n", 4,
         "GameObject 1, m_Nmae", "unknown field 'm_Nmae'"},
        {"FieldGivenTwice", "Scenes/Second.yaml",
         "objects:\n  - class: GameObject\n    id: 1\n    m_Layer: 1\n    m_Layer: 2\n", 5, "GameObject 1, m_Layer",
         "given twice"},
        {"QuotedNumber", "Scenes/Second.yaml",
         "objects:\n  - class: Transform\n    id: 1\n    m_LocalPosition: {x: \"8\", y: 0, z: 0}\n", 4,
         "Transform 1, m_LocalPosition.x", "expected a float, found the quoted text"},
        {"ListForText", "Scenes/Second.yaml", "objects:\n  - class: GameObject\n    id: 1\n    m_Name: [1, 2]\n", 4,
         "GameObject 1, m_Name", "expected a text, found a list"},
        {"TextForStructure", "ProjectSettings.yaml", "objects:\n  - class: QualitySettings\n    id: 1\n    Fast: 3\n",
         4, "QualitySettings 1, Fast", "expected a mapping of the fields of QualitySetting"},
        {"NotABool", "ProjectSettings.yaml",
         "objects:\n  - class: PlayerSettings\n    id: 1\n    runInBackground: yes\n", 4,
         "PlayerSettings 1, runInBackground", "expected true or false, found 'yes'"},
        {"OutOfRangeWholeNumber", "Scenes/Second.yaml",
         "objects:\n  - class: GameObject\n    id: 1\n    m_Tag: 70000\n", 4, "GameObject 1, m_Tag",
         "the value 70000 is out of range for UInt16 (0 to 65535)"},
        {"NegativeUnsigned", "Scenes/Second.yaml", "objects:\n  - class: GameObject\n    id: 1\n    m_Layer: -1\n", 4,
         "GameObject 1, m_Layer", "out of range for UInt32"},
        {"OutOfRangeFloat", "ProjectSettings.yaml",
         "objects:\n  - class: QualitySettings\n    id: 1\n    Good: {shadowDistance: -1e39}\n", 4,
         "QualitySettings 1, Good.shadowDistance", "the value -1e39 is out of range for float"},
        {"DanglingLocalReference", "Scenes/Second.yaml",
         "objects:\n  - class: Transform\n    id: 1\n    m_GameObject: 99\n", 4, "Transform 1, m_GameObject",
         "reference 99 names no object in this file"},
        {"DanglingFile", "Scenes/Second.yaml",
         "objects:\n  - class: Transform\n    id: 1\n    m_GameObject: \"Prefabs/None.yaml:1\"\n", 4,
         "Transform 1, m_GameObject", "names no source file 'Prefabs/None.yaml'"},
        {"DanglingObjectOfAnotherFile", "Scenes/Second.yaml",
         "objects:\n  - class: GameObject\n    id: 1\n    m_Component: [{first: 4, second: "
         "\"Prefabs/Marker.yaml:7\"}]\n",
         4, "GameObject 1, m_Component[0].second", "'Prefabs/Marker.yaml:7' names no object of that file"},
        {"WronglyTypedReference", "Scenes/Second.yaml",
         "objects:\n  - class: Transform\n    id: 1\n  - class: Transform\n    id: 2\n    m_GameObject: 1\n", 6,
         "Transform 2, m_GameObject", "expects a GameObject, but 1 is a Transform"},
        {"WronglyTypedReferenceInAList", "Scenes/Second.yaml",
         "objects:\n  - class: Transform\n    id: 1\n  - class: GameObject\n    id: 2\n    m_Component:\n"
         "      - {first: 4, second: 2}\n",
         7, "GameObject 2, m_Component[0].second", "expects a Component, but 2 is a GameObject"},
        {"DuplicateLocalID", "Scenes/Second.yaml",
         "objects:\n  - class: GameObject\n    id: 1\n  - class: Transform\n    id: 1\n", 5, "Transform 1",
         "duplicate id 1 (also used at line 2)"},
        {"MissingID", "Scenes/Second.yaml", "objects:\n  - class: GameObject\n    m_Name: \"x\"\n", 2, "",
         "needs an 'id'"},
        {"MissingFieldOfListElement", "Scenes/Second.yaml",
         "objects:\n  - class: GameObject\n    id: 1\n    m_Component: [{first: 4}]\n", 4,
         "GameObject 1, m_Component[0].second", "missing field 'second'"},
        {"NotYAML", "Scenes/Second.yaml", "objects: [\n  - class: GameObject\n", 2, "", "not valid YAML"},
        {"NoObjectsList", "Scenes/Second.yaml", "things: []\n", 1, "", "unexpected top-level key 'things'"},
        {"LevelWithoutSource", "ProjectSettings.yaml",
         "objects:\n  - class: BuildSettings\n    id: 1\n    levels: [\"Scenes/Main.yaml\", \"Scenes/Nope.yaml\"]\n", 4,
         "BuildSettings 1, levels[1]", "the level 'Scenes/Nope.yaml' names no source file below the root"},
        {"SceneReferencesAnotherScene", "Scenes/Second.yaml",
         "objects:\n  - class: Transform\n    id: 1\n    m_GameObject: \"Scenes/Main.yaml:10\"\n", 4,
         "Transform 1, m_GameObject", "a scene cannot reference the objects of another scene"},
        {"GlobalManagerInAScene", "Scenes/Second.yaml", "objects:\n  - class: TimeManager\n    id: 1\n", 2,
         "TimeManager 1", "global managers belong in ProjectSettings.yaml"},
        {"GameObjectInTheSettings", "ProjectSettings.yaml",
         "objects:\n  - class: BuildSettings\n    id: 1\n  - class: GameObject\n    id: 2\n", 4, "GameObject 2",
         "only the global managers belong in ProjectSettings.yaml"},
        {"TwoLevelManagersOfAClass", "Scenes/Second.yaml",
         "objects:\n  - class: RenderSettings\n    id: 1\n  - class: RenderSettings\n    id: 2\n", 4,
         "RenderSettings 2", "a second RenderSettings (the first is at line 2)"},
        {"ComponentClassDisagrees", "Scenes/Second.yaml",
         "objects:\n  - class: GameObject\n    id: 1\n    m_Component:\n      - {first: Camera, second: 2}\n"
         "  - class: Transform\n    id: 2\n",
         5, "GameObject 1, m_Component[0].first", "says class Camera (20), but component 2 is a Transform (4)"},
        {"ComponentClassUnknown", "Scenes/Second.yaml",
         "objects:\n  - class: GameObject\n    id: 1\n    m_Component: [{first: Gadget, second: 2}]\n", 4,
         "GameObject 1, m_Component[0].first", "unknown class 'Gadget'"},
        {"ChildrenDisagreeWithFathers", "Scenes/Second.yaml",
         "objects:\n  - class: Transform\n    id: 1\n    m_Children: []\n  - class: Transform\n    id: 2\n"
         "    m_Father: 1\n",
         4, "Transform 1, m_Children", "leaves out Transform 2, whose m_Father names this transform"},
        {"ChildWithAnotherFather", "Scenes/Second.yaml",
         "objects:\n  - class: Transform\n    id: 1\n    m_Children: [2]\n  - class: Transform\n    id: 2\n"
         "    m_Father: 3\n  - class: Transform\n    id: 3\n",
         4, "Transform 1, m_Children[0]", "lists Transform 2, whose m_Father is 3"},
        {"ChildWithoutAFather", "Scenes/Second.yaml",
         "objects:\n  - class: Transform\n    id: 1\n    m_Children: [2]\n  - class: Transform\n    id: 2\n", 4,
         "Transform 1, m_Children[0]", "lists Transform 2, whose m_Father is 0"},
        {"OwnChild", "Scenes/Second.yaml", "objects:\n  - class: Transform\n    id: 1\n    m_Children: [1]\n", 4,
         "Transform 1, m_Children[0]", "lists Transform 1, whose m_Father is 0"},
        {"FatherCycle", "Scenes/Second.yaml",
         "objects:\n  - class: Transform\n    id: 1\n    m_Father: 2\n  - class: Transform\n    id: 2\n"
         "    m_Father: 1\n",
         4, "Transform 1, m_Father", "the fathers form a cycle: Transform 1 -> Transform 2 -> Transform 1"},
        {"UnknownTag", "Scenes/Second.yaml", "objects:\n  - class: GameObject\n    id: 1\n    m_Tag: \"Boss\"\n", 4,
         "GameObject 1, m_Tag", "unknown tag \"Boss\"; the tags are \"Untagged\", \"Respawn\", \"Finish\""},
        {"UnknownLayer", "Scenes/Second.yaml", "objects:\n  - class: GameObject\n    id: 1\n    m_Layer: \"Sky\"\n", 4,
         "GameObject 1, m_Layer", "\"Water\", \"Board\""},
        {"AbsoluteImport", "Prefabs/Marker.yaml",
         "objects:\n  - class: TextAsset\n    id: 1\n    import: /etc/passwd\n", 4, "TextAsset 1, import",
         "is an absolute path"},
        {"ImportLeavingTheRoot", "Prefabs/Marker.yaml",
         "objects:\n  - class: TextAsset\n    id: 1\n    import: Text/../../secret\n", 4, "TextAsset 1, import",
         "leaves the source folder"},
        {"MissingImport", "Prefabs/Marker.yaml",
         "objects:\n  - class: TextAsset\n    id: 1\n    import: Text/None.txt\n", 4, "TextAsset 1, import",
         "cannot read the imported file 'Text/None.txt'"},
        {"NoImporter", "Prefabs/Marker.yaml",
         "objects:\n  - class: PhysicMaterial\n    id: 1\n    import: Prefabs/Marker.yaml\n", 4,
         "PhysicMaterial 1, import",
         "no importer reads files into a PhysicMaterial (importers exist for TextAsset, Mesh, AudioClip, Texture2D, "
         "AnimationClip, Shader, Material, Font, TerrainData)"},
        {"InstanceOfNothing", "Scenes/Second.yaml", "objects:\n  - instance: \"Prefabs/None.yaml\"\n    id: 5\n", 2,
         "instance 5", "names no source file 'Prefabs/None.yaml'"},
        {"OverrideOfNoObject", "Scenes/Second.yaml",
         "objects:\n  - instance: \"Prefabs/Marker.yaml\"\n    id: 5\n    overrides:\n      9.m_Name: \"x\"\n", 5,
         "instance 5, overrides", "Prefabs/Marker.yaml has no object 9"},
        {"OverrideOfNoField", "Scenes/Second.yaml",
         "objects:\n  - instance: \"Prefabs/Marker.yaml\"\n    id: 5\n    overrides:\n      1.m_Nmae: \"x\"\n", 5,
         ", m_Nmae", "unknown field 'm_Nmae' of GameObject"},
        {"PrefabsPlacingEachOther", "Prefabs/Marker.yaml",
         "objects:\n  - instance: \"Prefabs/Marker.yaml\"\n    id: 5\n", 2, "instance 5",
         "the prefabs place each other: Prefabs/Marker.yaml -> Prefabs/Marker.yaml"},
    };

    // The last argument names each test after its row, so a failure shows up as, for example,
    // FatherCycle and one row can be picked by name. The default would be the row's index, which
    // shifts whenever a row is added above it.
    INSTANTIATE_TEST_SUITE_P(Rows, BadSourceTest, ::testing::ValuesIn(kBadSources),
                             [](const ::testing::TestParamInfo<BadSource>& info) { return info.param.name; });
} // namespace
