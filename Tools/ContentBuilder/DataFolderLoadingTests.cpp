// A data folder built from sources, started the way the player starts: the global managers through the persistent
// manager, then the first scene and a level switch through the background loader.

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/TextMesh.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Misc/LevelLoadingTestSupport.h"
#include "Runtime/Mono/MonoScript.h"
#include "Tools/ContentBuilder/ContentTestSupport.h"
#include "Tools/ContentBuilder/DataFolderBuilder.h"
#include "tests/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace
{
    using LoadingTest::AssetUser;
    using LoadingTest::FindGameObject;

    // Source of the global managers. The order of the levels gives their indices, so Main is level
    // 0 and Second is level 1. The tags are matched by position in the same way: the scene below
    // gives Board tag 20000 and Walker tag 20001, which must read back as the first and second
    // entries here.
    const char* const kLoadingSettings = R"(objects:
  - class: BuildSettings
    id: 1
    levels: ["Scenes/Main.yaml", "Scenes/Second.yaml"]
  - class: TagManager
    id: 2
    tags: ["Board", "Walker", ""]
    User Layer 8: "Board"
  - class: TimeManager
    id: 3
    Fixed Timestep: 0.025
)";

    // OcclusionArea is the loading tests' component that names one asset (m_Mesh); TextAsset their recording
    // asset.
    const char* const kLoadedMainScene = R"(objects:
  - class: GameObject
    id: 1
    m_Name: "Board"
    m_Component: [{first: 4, second: 2}, {first: 192, second: 3}]
    m_Layer: 8
    m_Tag: 20000
    m_IsActive: 1
  - class: Transform
    id: 2
    m_GameObject: 1
  - class: OcclusionArea
    id: 3
    m_GameObject: 1
    m_Mesh: "Assets/Stone.yaml:1"
  - class: GameObject
    id: 4
    m_Name: "Walker"
    m_Component: [{first: 4, second: 5}]
    m_Tag: 20001
    m_IsActive: 1
  - class: Transform
    id: 5
    m_GameObject: 4
  - class: RenderSettings
    id: 6
)";

    // Shares no object name and no asset with the main scene, so finding "Keeper" and "Lamp" can
    // only mean that this level was loaded. Keeper has no Transform; its one component is the
    // asset user.
    const char* const kLoadedSecondScene = R"(objects:
  - class: GameObject
    id: 1
    m_Name: "Keeper"
    m_Component: [{first: 192, second: 2}]
    m_IsActive: 1
  - class: OcclusionArea
    id: 2
    m_GameObject: 1
    m_Mesh: "Assets/Lamp.yaml:1"
)";

    // The scenes refer to these as "Assets/Stone.yaml:1", the source path followed by the object's
    // id within that file. The m_Name values are what MeshName returns, so they must differ from
    // each other.
    const char* const kStone = "objects:\n  - class: TextAsset\n    id: 1\n    m_Name: \"Stone\"\n";
    const char* const kLamp = "objects:\n  - class: TextAsset\n    id: 1\n    m_Name: \"Lamp\"\n";

    // Gives each test its own source tree, output folder and engine state. A test calls
    // BuildFolder and then Start, since Start opens files that the build writes. Tests that need
    // the built-in resources also remap their path and initialize them after Start.
    class DataFolderLoadingTest : public ::testing::Test
    {
    protected:
        // Begins from reset services, so that nothing a previous test in the process loaded can
        // satisfy a lookup in this one.
        void SetUp() override { ResetLoadingServices(); }
        void TearDown() override
        {
            // Runs while the fixture's members still exist, as gtest calls TearDown before it
            // destroys the fixture. The preload manager goes before the objects are unloaded, and
            // the services are reset after both.
            DeletePreloadManager();
            UnloadAllObjects();
            ResetLoadingServices();
            // Loading kLoadingSettings puts the test's own names into effect, for example "Board"
            // for layer 8. The defaults are registered again for whatever test runs next in this
            // process.
            RegisterDefaultTagsAndLayers();
        }

        /// Builds the tree into the fixture's folder, which relative paths resolve against.
        void BuildFolder(const std::map<std::string, std::string>& tree,
                         const std::string& builtinFolder = std::string())
        {
            // The map's keys are paths relative to the source root, and its values are the text of
            // the files.
            ContentTest::WriteTree(m_Sources, tree);
            DataFolderOptions options;
            options.sourceRoot = m_Sources.Path();
            options.dataFolder = m_Loading.Folder();
            // Stays empty for tests that need no built-in resources; the others pass
            // ContentTest::BuiltinFolder().
            options.builtinFolder = builtinFolder;
            ClassCatalog catalog;
            BuildDiagnostics diagnostics;
            CommitReport report;
            // A fatal gtest assertion returns from the function it stands in, so this helper has
            // to return void. On failure the builder's diagnostics become the test's message.
            ASSERT_TRUE(BuildDataFolder(options, catalog, diagnostics, report)) << diagnostics.FormatAll();
        }

        /// The start-up steps: the global managers, then the first scene.
        void Start()
        {
            // The call returns an error text, and an empty one means success. The managers come
            // first because the level count, tags, layers and time step are read from them.
            ASSERT_EQ(PlayerLoadGlobalManagers("mainData"), "");
            // Level 0 is made current before its scene is loaded.
            GetLevelState().Reset(0);
            CollectLevelManagers({});
            // The first scene is read from mainData, the same file as the global managers, and its
            // assets from sharedassets0.assets.
            Load("mainData", "sharedassets0.assets", 0, LevelLoadMode::FirstScene);
        }

        void Load(const std::string& level, const std::string& sharedAssets, int32_t index, LevelLoadMode mode)
        {
            // LoadLevelAndWait hands back an object with a reference the caller must give up. The
            // tests look only at the loaded scene, so it is released at once.
            LoadingTest::LoadLevelAndWait(level, sharedAssets, index, mode)->Release();
        }

        // Names the asset that the object's first AssetUser component refers to. The two fallback
        // texts tell a failed test what is missing: "(no mesh filter)" means no such component, or
        // a null object, and "(none)" means the component is there but its reference gives no
        // asset.
        static std::string MeshName(Fenra::GameObject* gameObject)
        {
            for (int i = 0; gameObject != nullptr && i < gameObject->GetComponentCount(); i++)
            {
                // The class ID is compared first because the static_cast below does no check of
                // its own. For Board, index 0 is the Transform and is skipped, and index 1 is the
                // component that names Stone.
                if (gameObject->GetComponentClassIDAtIndex(i) != AssetUser::kClassID)
                    continue;
                auto* user = static_cast<AssetUser*>(gameObject->GetComponentAtIndex(i));
                Object* mesh = user != nullptr ? user->m_Mesh.Get() : nullptr;
                return mesh != nullptr ? mesh->GetName() : "(none)";
            }
            return "(no mesh filter)";
        }

        /// These tests start no script runtime, so the script manager read with the global managers says it cannot
        /// load its assemblies, once; any other message is a fault of the built files.
        static void ExpectNoMessageButTheMissingScriptRuntime(const ObjectTest::LogRecorder& log)
        {
            const std::string noRuntime = "The script runtime is not running; no script assembly can be loaded";
            // Exactly one is required: none would mean the script manager was not read, and two
            // that it was read twice. The recorder must therefore exist before Start is called.
            EXPECT_EQ(log.Count(noRuntime), 1);
            for (const ObjectTest::LogRecord& entry : log.Entries())
            {
                // Each unexpected message is reported as a failure of its own without stopping the
                // loop, so one run shows them all.
                if (entry.message != noRuntime)
                    ADD_FAILURE() << "the engine logged: " << entry.message;
            }
        }

        // Declared first and so destroyed last, after the built-in list, the preferences and the
        // sources.
        LoadingTest::LoadingFixture m_Loading;
        // Each test registers the built-in list with its own persistent manager.
        LoadingTest::ScopedBuiltinResources m_BuiltinResources;
        ScopedPlayerPrefsFile m_Preferences;
        // Kept apart from the output folder, so the loader, which resolves relative paths against
        // that folder, does not see the source files.
        TemporaryFolder m_Sources;
    };

    // Checks the start-up state in full before the level switch, because the Replace load removes
    // the objects that board and walker point to.
    TEST_F(DataFolderLoadingTest, TheFolderStartsAndSwitchesLevelsWithTheSourcesObjectsAndValues)
    {
        BuildFolder({{"ProjectSettings.yaml", kLoadingSettings},
                     {"Scenes/Main.yaml", kLoadedMainScene},
                     {"Scenes/Second.yaml", kLoadedSecondScene},
                     {"Assets/Stone.yaml", kStone},
                     {"Assets/Lamp.yaml", kLamp}});
        // Made after the build and before Start, so that the start-up message falls within its
        // life.
        ObjectTest::LogRecorder log;
        Start();

        EXPECT_EQ(GetBuildSettings().GetLevelCount(), 2);
        // The level's name is its source path without folder and extension: "Scenes/Second.yaml"
        // becomes "Second".
        EXPECT_EQ(GetBuildSettings().GetLevelName(1), "Second");
        EXPECT_FLOAT_EQ(GetTimeManager().GetFixedDeltaTime(), 0.025f);
        Fenra::GameObject* board = FindGameObject("Board");
        Fenra::GameObject* walker = FindGameObject("Walker");
        // Fatal, because the lines below dereference both pointers.
        ASSERT_NE(board, nullptr);
        ASSERT_NE(walker, nullptr);
        EXPECT_TRUE(board->IsActive());
        EXPECT_EQ(TagToString(board->GetTag()), "Board");
        EXPECT_EQ(TagToString(walker->GetTag()), "Walker");
        // The number comes from the scene's m_Layer and the name, on the next line, from "User
        // Layer 8" in the settings. The two are built from different source files and have to
        // agree.
        EXPECT_EQ(board->GetLayer(), 8u);
        EXPECT_EQ(LayerToName(8), "Board");
        ASSERT_EQ(board->GetComponentCount(), 2);
        auto* transform = board->GetComponent<Transform>();
        ASSERT_NE(transform, nullptr);
        EXPECT_EQ(transform->GetGameObject(), board);
        // The asset the first scene uses came from its shared-assets file, which opens with its PreloadData.
        EXPECT_EQ(MeshName(board), "Stone");
        // Object 1 of the built file is the PreloadData, although Stone has id 1 in its own
        // source. Ids in the built files are therefore not the source ids.
        EXPECT_EQ(m_Loading.Manager().GetSerializedClassID("sharedassets0.assets", 1), PreloadData::kClassID);
        Object* renderSettings = GetGameManager(ManagerSlot::kRenderSettings);
        ASSERT_NE(renderSettings, nullptr);
        EXPECT_GT(renderSettings->GetInstanceID(), 0) << "the scene's level manager, not a default (run-time) one";

        // Level files are numbered one behind the level index, since level 0 lives in mainData:
        // index 1 is "level0". The shared-assets files follow the index itself, hence
        // "sharedassets1.assets".
        Load("level0", "sharedassets1.assets", 1, LevelLoadMode::Replace);
        EXPECT_EQ(FindGameObject("Board"), nullptr);
        Fenra::GameObject* keeper = FindGameObject("Keeper");
        ASSERT_NE(keeper, nullptr);
        EXPECT_EQ(MeshName(keeper), "Lamp");
        EXPECT_EQ(GetLoadedLevel(), 1);

        // Comes last so that messages from the level switch are covered as well as those from
        // start-up.
        ExpectNoMessageButTheMissingScriptRuntime(log);
    }

    // The expected tree is Root with children Left and Right, and Leaf under Left. The source
    // states each link from both ends, m_Children on the parent and m_Father on the child, using
    // the ids of the Transforms and not of the game objects.
    TEST_F(DataFolderLoadingTest, TheFirstSceneKeepsTheSourcesTransformHierarchy)
    {
        BuildFolder({{"ProjectSettings.yaml", "objects:\n  - class: BuildSettings\n    id: 1\n"
                                              "    levels: [\"Scene.yaml\"]\n"},
                     {"Scene.yaml", R"(objects:
  - class: GameObject
    id: 1
    m_Name: "Root"
    m_Component: [{first: 4, second: 2}]
    m_IsActive: 1
  - class: Transform
    id: 2
    m_GameObject: 1
    m_Children: [4, 6]
  - class: GameObject
    id: 3
    m_Name: "Left"
    m_Component: [{first: 4, second: 4}]
    m_IsActive: 1
  - class: Transform
    id: 4
    m_GameObject: 3
    m_LocalPosition: {x: -1, y: 0, z: 0.5}
    m_Children: [8]
    m_Father: 2
  - class: GameObject
    id: 5
    m_Name: "Right"
    m_Component: [{first: 4, second: 6}]
    m_IsActive: 1
  - class: Transform
    id: 6
    m_GameObject: 5
    m_LocalScale: {x: 2, y: 2, z: 2}
    m_Father: 2
  - class: GameObject
    id: 7
    m_Name: "Leaf"
    m_Component: [{first: 4, second: 8}]
    m_IsActive: 1
  - class: Transform
    id: 8
    m_GameObject: 7
    m_LocalPosition: {x: 0, y: 1, z: 0}
    m_Father: 4
)"}});
        ObjectTest::LogRecorder log;
        Start();

        Fenra::GameObject* root = FindGameObject("Root");
        Fenra::GameObject* leaf = FindGameObject("Leaf");
        ASSERT_NE(root, nullptr);
        ASSERT_NE(leaf, nullptr);
        auto* rootTransform = root->GetComponent<Transform>();
        auto* leafTransform = leaf->GetComponent<Transform>();
        ASSERT_NE(rootTransform, nullptr);
        ASSERT_NE(leafTransform, nullptr);
        EXPECT_EQ(rootTransform->GetParent(), nullptr);
        // Fatal, because GetChild(0) and GetChild(1) follow. The children keep the order of
        // m_Children: [4, 6] gives Left, then Right.
        ASSERT_EQ(rootTransform->GetChildrenCount(), 2);
        Transform* left = rootTransform->GetChild(0);
        Transform* right = rootTransform->GetChild(1);
        EXPECT_EQ(std::string(left->GetGameObject()->GetName()), "Left");
        EXPECT_EQ(std::string(right->GetGameObject()->GetName()), "Right");
        EXPECT_EQ(left->GetParent(), rootTransform);
        EXPECT_EQ(leafTransform->GetParent(), left);
        // Exact comparison is fine here and below, as -1, 2 and 1 have exact float values.
        EXPECT_EQ(left->GetLocalPosition().x, -1.0f);
        EXPECT_EQ(right->GetLocalScale().z, 2.0f);
        // Values the source leaves out keep the class's defaults.
        EXPECT_EQ(left->GetLocalRotation().w, 1.0f);
        EXPECT_EQ(left->GetLocalScale().x, 1.0f);
        ExpectNoMessageButTheMissingScriptRuntime(log);
    }

    /// The two scenes and their assets, to build with the engine's built-in resources.
    std::map<std::string, std::string> TwoScenes()
    {
        // The same tree as in the first test; the tests using it differ from that one in passing a
        // built-in folder to the build.
        return {{"ProjectSettings.yaml", kLoadingSettings},
                {"Scenes/Main.yaml", kLoadedMainScene},
                {"Scenes/Second.yaml", kLoadedSecondScene},
                {"Assets/Stone.yaml", kStone},
                {"Assets/Lamp.yaml", kLamp}};
    }

    // The game's built-in resources file, looked up by class and name the way engine code asks for it.
    TEST_F(DataFolderLoadingTest, TheBuiltinScriptsAndMeshesAreFoundByClassAndName)
    {
        BuildFolder(TwoScenes(), ContentTest::BuiltinFolder());
        ObjectTest::LogRecorder log;
        Start();
        // Sends the library path of the built-in resources to the file the build wrote into this
        // test's folder. It is set before InitializeBuiltinResources, so that lookups from then on
        // lead to that file.
        m_Loading.Manager().SetPathRemap("library/fenra default resources", m_Loading.File("fenra default resources"));
        InitializeBuiltinResources();

        // A resource's name and the object id it must have in the built resources file.
        struct Row
        {
            const char* name;
            int32_t pathID;
        };
        for (const Row& row : {Row{"Terrain", 12000}, Row{"GUISkin", 12001}})
        {
            Object* found = GetBuiltinResourceManager().GetResource(MonoScript::kClassID, row.name);
            // Gives null both when nothing was found and when the object is of another type, so
            // the one assertion below covers both.
            auto* script = dynamic_cast<MonoScript*>(found);
            ASSERT_NE(script, nullptr) << row.name;
            EXPECT_EQ(std::string(script->GetName()), row.name);
            EXPECT_EQ(script->GetScriptFullClassName(), std::string("FenraEngine.") + row.name);
            EXPECT_EQ(script->m_AssemblyName, "FenraEngine.dll");
            // Checks the id directly in the file, apart from the lookup by name, so a resource
            // that keeps its name but moves to another id still fails.
            EXPECT_EQ(m_Loading.Manager().GetSerializedClassID("fenra default resources", row.pathID),
                      MonoScript::kClassID);
        }
        // The nine built-in meshes, made by the builder's shapes.
        for (const Row& row :
             {Row{"Sphere.fbx", 10200}, Row{"Cube.fbx", 10202}, Row{"Cylinder.fbx", 10203}, Row{"Plane.fbx", 10204},
              Row{"Capsule.fbx", 10205}, Row{"New-Cylinder.fbx", 10206}, Row{"New-Sphere.fbx", 10207},
              Row{"New-Capsule.fbx", 10208}, Row{"New-Plane.fbx", 10209}})
        {
            auto* mesh = dynamic_cast<Mesh*>(GetBuiltinResourceManager().GetResource(Mesh::kClassID, row.name));
            ASSERT_NE(mesh, nullptr) << row.name;
            // Vertices and indices are both required, so a mesh object with the right name but no
            // geometry does not pass.
            EXPECT_GT(mesh->GetVertexCount(), 0) << row.name;
            EXPECT_GT(mesh->GetIndexCount(), 0u) << row.name;
            EXPECT_EQ(m_Loading.Manager().GetSerializedClassID("fenra default resources", row.pathID), Mesh::kClassID);
        }
        // A built-in name asked for with another class finds nothing.
        EXPECT_EQ(GetBuiltinResourceManager().GetResource(TextAsset::kClassID, "Terrain"), nullptr);
        ExpectNoMessageButTheMissingScriptRuntime(log);
    }

    // The built-in font as the game's sources make it: found as "Arial.ttf", the font of every text without one.
    TEST_F(DataFolderLoadingTest, TheBuiltinFontIsTheImportedFaceAndTextsWithoutAFontUseIt)
    {
        BuildFolder(TwoScenes(), ContentTest::BuiltinFolder());
        Start();
        m_Loading.Manager().SetPathRemap("library/fenra default resources", m_Loading.File("fenra default resources"));
        InitializeBuiltinResources();

        Font* font = LoadBuiltinFont("Arial.ttf");
        ASSERT_NE(font, nullptr);
        // Compares pointers: both ways of asking must give the same Font object, not two equal
        // copies.
        EXPECT_EQ(GetBuiltinFont(), font);
        EXPECT_TRUE(font->HasCharacter('A'));
        EXPECT_FALSE(font->IsGridFont());
        auto* atlas =
            dynamic_cast<Texture2D*>(GetBuiltinResourceManager().GetResource(Texture2D::kClassID, "Arial.ttf"));
        ASSERT_NE(atlas, nullptr);
        EXPECT_EQ(font->GetTexture(), atlas) << "the font's atlas is the built-in texture";
        EXPECT_EQ(atlas->GetTextureFormat(), TexFormat::Alpha8);

        // Created at run time and given no font, so the font it reports below can only be the
        // fallback.
        Fenra::GameObject& holder = CreateGameObject("Label", {"TextMesh"});
        auto* text = static_cast<TextMesh*>(holder.FindComponentByClassID(TextMesh::kClassID));
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->GetFont(), font);
        text->SetText("Hi");
        // Each character is one quad of 4 vertices and two triangles, which is 6 indices. "Hi"
        // therefore gives 2 x 4 = 8 vertices and 2 x 6 = 12 indices.
        EXPECT_EQ(text->GetMesh()->GetVertexCount(), 8);
        EXPECT_EQ(text->GetMesh()->GetIndexCount(), 12u);
        DestroyGameObjectHierarchy(holder);
    }

    // Spot lights without a cookie of their own take the built-in soft one.
    TEST_F(DataFolderLoadingTest, TheSpotCookieFallsBackToTheBuiltInSoftTexture)
    {
        BuildFolder(TwoScenes(), ContentTest::BuiltinFolder());
        Start();
        m_Loading.Manager().SetPathRemap("library/fenra default resources", m_Loading.File("fenra default resources"));
        InitializeBuiltinResources();
        // These are the settings read from the main scene, whose RenderSettings entry names no
        // cookie, so the call below has to fall back.
        RenderSettings* settings = GetRenderSettingsPtr();
        ASSERT_NE(settings, nullptr) << "the first scene's render settings";

        Texture2D* cookie = settings->GetSpotCookie();
        ASSERT_NE(cookie, nullptr);
        EXPECT_EQ(std::string(cookie->GetName()), "Soft.psd");
        EXPECT_EQ(m_Loading.Manager().GetSerializedClassID("fenra default resources", 10001), Texture2D::kClassID);
        EXPECT_EQ(cookie->GetDataWidth(), 32);
        EXPECT_EQ(cookie->GetWrapMode(), 1) << "clamped at the cone's edge";
        EXPECT_EQ(settings->GetSpotCookie(), cookie) << "found once, then cached";
    }
} // namespace
