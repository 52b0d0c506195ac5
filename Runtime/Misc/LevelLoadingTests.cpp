/*
 * Runs level loads through real files and checks what they leave behind in the scene, the manager
 * slots and the loader. WriteSharedAssets and WriteLevel put files into the fixture's folder,
 * LevelFixture::Load queues an operation, waits for it and keeps its manager and object IDs, and
 * the tests then look objects up by those IDs. The object IDs come in file order, so an index into
 * the list tells which written object is meant. Order of work is read from the shared call log of
 * ObjectTest or caught by hooks that run in the middle of a load. The log, the hooks and the
 * loading services are process-wide state, which the fixture or the test has to reset.
 */
#include "Runtime/Misc/LevelLoading.h"

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Misc/LevelLoadingTestSupport.h"

#include <gtest/gtest.h>

#include <map>

using namespace LoadingTest;

namespace
{
    // Scans the components in order and gives the first one whose class ID equals the wanted one;
    // a component of a derived class does not match. The result is null when there is none, so
    // callers check it before they use it.
    Fenra::Component* ComponentOf(Fenra::GameObject& gameObject, int32_t classID)
    {
        for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        {
            if (gameObject.GetComponentClassIDAtIndex(i) == classID)
                return gameObject.GetComponentAtIndex(i);
        }
        return nullptr;
    }

    /// "sharedassets<index>.assets": PreloadData (1) naming the material (2); a recording asset (3).
    void WriteSharedAssets(LevelFixture& fixture, int32_t index, const std::string& materialName)
    {
        FileBuilder shared;
        Object& material = shared.Create(kMaterialClassID, 2);
        material.SetName(materialName.c_str());
        // The preload list names the material by pointer, so the material has to be created before
        // the list is filled, although its path ID is the higher one.
        shared.Create<PreloadData>(PreloadData::kClassID, 1).m_Assets.push_back(&material);
        // This asset's "AfterLoad3" entry in the call log marks the moment the shared file was
        // integrated; the back-to-back test depends on it.
        shared.Create(RecordingAsset::kClassID, 3).SetName((materialName + " notes").c_str());
        fixture.Write(shared, "sharedassets" + std::to_string(index) + ".assets");
    }

    /// A level file: a render settings (1) and lightmap settings (2), then a game object (3) named `name` with
    /// a script (4), an asset user (5) whose mesh is the shared material, a rigidbody (6) and a renderer (7), and
    /// a recording asset (8).
    void WriteLevel(LevelFixture& fixture, const std::string& file, int32_t sharedIndex, const std::string& name)
    {
        // The two level managers have to come first in the file: a manager that follows a game
        // object is not collected as a level manager. The tests also rely on these path IDs, so an
        // object added in between shifts the indices they use.
        FileBuilder level;
        level.Create(kRenderSettingsClassID, 1);
        level.Create(kLightmapSettingsClassID, 2);
        // The components take the path IDs after the game object's in the order of the list:
        // script 4, asset user 5, rigidbody 6, renderer 7. The script is deliberately ahead of the
        // others here, so file order alone would load it first.
        Fenra::GameObject& gameObject =
            level.CreateGameObject(name, 3, {kMonoBehaviourClassID, AssetUser::kClassID, kRigidbodyClassID, 23});
        level.Create(RecordingAsset::kClassID, 8).SetName((name + " asset").c_str());
        // The material is path ID 2 of the level's shared-assets file.
        Object* placeholder = Object::CreateByClassID(kMaterialClassID);
        // The placeholder only lends its instance ID to the mesh reference. Naming that ID as path
        // ID 2 of the external file makes the written reference point there, and not at an object
        // of this level.
        static_cast<AssetUser*>(ComponentOf(gameObject, AssetUser::kClassID))->m_Mesh = placeholder;
        level.Name(placeholder->GetInstanceID(),
                   level.AddExternal("sharedassets" + std::to_string(sharedIndex) + ".assets"), 2);
        fixture.Write(level, file);
        // Destroyed only after the write, because the mesh field refers to it until then.
        DestroyObjectImmediate(placeholder);
    }

    /// A game object of the current scene, made at run time.
    Fenra::GameObject& CreateSceneObject(const std::string& name)
    {
        return CreateGameObject(name, {});
    }
} // namespace

// [SECTION] Level paths

TEST(LevelState, LevelPathsFollowTheBuildSettings)
{
    LevelFixture fixture;
    // Level index n above 0 lives in "level" followed by n - 1, so these files cover Main (0),
    // Arena (1) and Cave (3). Forest (2) would need "level1", which is left out to make it fail
    // although it is in the build settings.
    for (const char* file : {"mainData", "level0", "level2"})
        ASSERT_TRUE(WriteBytesToFile("x", 1, fixture.File(file)));
    // Asking for an ID in this file makes its name known to the persistent manager. No such file
    // is written, so the name alone is enough for "Bonus" to resolve.
    fixture.Manager().InstanceIDForFileReference("BuildPlayer-Bonus", 1);

    struct Case
    {
        std::string name;
        int32_t index;
        bool resolves;
        std::string levelPath;
        std::string sharedAssetsPath;
        int32_t resolvedIndex;
    };
    // An index of -1 means the level is looked up by name, and case does not matter: "CAVE" gives
    // index 3 and so "level2". A level from outside the build settings resolves with index -1.
    // Index 4 is the first one past the list of four scenes.
    const Case cases[] = {
        {"", 0, true, "mainData", "sharedassets0.assets", 0},
        {"", 3, true, "level2", "sharedassets3.assets", 3},
        {"Arena", -1, true, "level0", "sharedassets1.assets", 1},
        {"CAVE", -1, true, "level2", "sharedassets3.assets", 3},
        {"Bonus", -1, true, "BuildPlayer-Bonus", "BuildPlayer-Bonus.sharedAssets", -1},
        {"Forest", -1, false, "", "", -1},
        {"", 2, false, "", "", -1},
        {"Nowhere", -1, false, "", "", -1},
        {"", 4, false, "", "", -1},
    };
    for (const Case& c : cases)
    {
        ObjectTest::LogRecorder log;
        // The outputs start with values no case expects, which shows that a failed call also
        // overwrites them, with empty paths and index -1.
        std::string levelPath = "stale";
        std::string sharedAssetsPath = "stale";
        int32_t resolvedIndex = 77;
        EXPECT_EQ(ResolveLevelPath(c.name, c.index, levelPath, sharedAssetsPath, resolvedIndex), c.resolves)
            << c.name << " " << c.index;
        EXPECT_EQ(levelPath, c.levelPath) << c.name << " " << c.index;
        EXPECT_EQ(sharedAssetsPath, c.sharedAssetsPath) << c.name << " " << c.index;
        EXPECT_EQ(resolvedIndex, c.resolvedIndex) << c.name << " " << c.index;
        if (c.resolves)
        {
            EXPECT_TRUE(log.Entries().empty()) << c.name;
            continue;
        }
        ASSERT_EQ(log.Entries().size(), 1u) << c.name;
        // The message gives the index found for the name when the caller passed none: "Forest" is
        // asked for with -1 but reported as 2.
        const int32_t reported = c.index == -1 ? GetBuildSettings().GetLevelIndexByName(c.name) : c.index;
        EXPECT_EQ(log.Entries()[0].message,
                  "Level '" + c.name + "' (" + std::to_string(reported) +
                      ") couldn't be loaded because it has not been added to the build settings.\nTo add a level to "
                      "the build settings use the menu File->Build Settings...");
        EXPECT_EQ(log.Entries()[0].file, "Runtime/Misc/Player");
    }
    // Arena resolves through the build settings, yet that does not make it a streamed level; Bonus
    // is one, and it does not add to the level count below.
    EXPECT_TRUE(IsStreamedLevelAvailable("Bonus"));
    EXPECT_FALSE(IsStreamedLevelAvailable("Arena"));
    EXPECT_EQ(GetLevelCount(), 4);
}

// [SECTION] Replacing the scene

TEST(LevelLoading, AReplacingLoadDestroysTheOldSceneAndIntegratesTheLevelInAwakeQueueOrder)
{
    LevelFixture fixture;
    WriteSharedAssets(fixture, 1, "Stone");
    WriteLevel(fixture, "level0", 1, "Floor");
    // IDs are kept instead of pointers, since the load destroys these objects and a lookup by ID
    // can then show that they are gone.
    const int32_t oldScene = CreateSceneObject("Old").GetInstanceID();
    const int32_t oldRenderSettings = GetGameManager(ManagerSlot::kRenderSettings)->GetInstanceID();
    // CallIndex returns the first match, so entries from writing the files must not be in the log
    // when the load begins.
    ObjectTest::Calls().clear();
    // Scripts come last: when the other components run AfterLoad, the script has not been enabled yet.
    std::vector<bool> scriptEnabledAtComponentLoad;
    // Rigid bodies come before the other components: the body has its kit actor when they run AfterLoad.
    std::vector<bool> bodyLoadedAtComponentLoad;
    // The hook runs inside the load, at the asset user's AfterLoad, and looks at the neighbours on
    // the same game object. That catches an order which the finished scene no longer shows. The
    // level has one asset user, so each vector ends up with one entry.
    AssetUser::OnAfterLoad() = [&](AssetUser& user)
    {
        const Behaviour* script = static_cast<Behaviour*>(ComponentOf(*user.GetGameObject(), kMonoBehaviourClassID));
        scriptEnabledAtComponentLoad.push_back(script != nullptr && script->IsAddedToManager());
        const auto* body = dynamic_cast<const Rigidbody*>(ComponentOf(*user.GetGameObject(), kRigidbodyClassID));
        bodyLoadedAtComponentLoad.push_back(body != nullptr && body->GetActor() != nullptr);
    };

    fixture.Load("level0", "sharedassets1.assets", 1, LevelLoadMode::Replace);
    // The hook holds references to locals of this test, so it must not outlive them.
    AssetUser::OnAfterLoad() = nullptr;

    EXPECT_EQ(InstanceIDToObject(oldScene), nullptr) << "the old scene is destroyed";
    EXPECT_EQ(InstanceIDToObject(oldRenderSettings), nullptr) << "and its level managers";
    ASSERT_EQ(fixture.LevelManagerIDs().size(), 2u);
    EXPECT_EQ(GetGameManager(ManagerSlot::kRenderSettings)->GetInstanceID(), fixture.LevelManagerIDs()[0]);
    EXPECT_EQ(GetGameManager(ManagerSlot::kLightmapSettings)->GetInstanceID(), fixture.LevelManagerIDs()[1]);
    ASSERT_EQ(fixture.LevelObjectIDs().size(), 8u) << "managers first, then the rest of the file";
    // Index 0 is path ID 1 and index 2 is path ID 3, so the two IDs lie 2 x (3 - 1) = 4 apart.
    EXPECT_EQ(fixture.LevelObjectIDs()[2], fixture.LevelObjectIDs()[0] + 4) << "one range: first + 2 x path ID";

    Fenra::GameObject* floor = FindGameObject("Floor");
    ASSERT_NE(floor, nullptr);
    EXPECT_TRUE(floor->IsActive());
    EXPECT_FALSE(floor->IsPersistent()) << "level objects belong to the scene";
    AssetUser* user = static_cast<AssetUser*>(ComponentOf(*floor, AssetUser::kClassID));
    ASSERT_NE(user, nullptr);
    // The reference was written as path ID 2 of the shared file, so it has to lead to "Stone" and
    // not to the placeholder used while writing.
    Object* material = InstanceIDToObject(user->m_Mesh.GetInstanceID());
    ASSERT_NE(material, nullptr) << "the shared asset was read before the level";
    EXPECT_STREQ(material->GetName(), "Stone");
    EXPECT_TRUE(material->IsPersistent());
    EXPECT_EQ(GetLoadedLevel(), 1);
    EXPECT_EQ(GetLoadedLevelName(), "Arena");
    EXPECT_FALSE(fixture.Manager().IsStreamOpen("level0")) << "the level file is closed after the load";

    // Assets, then rigid bodies, then game objects and components, then scripts.
    const std::vector<int32_t>& ids = fixture.LevelObjectIDs();
    // With both managers in the list, index i is path ID i + 1: 7 is the recording asset (8) and 4
    // the asset user (5).
    const int asset = CallIndex(Call(ids[7], "AfterLoad3"));
    const int component = CallIndex(Call(ids[4], "AfterLoad3"));
    // A missing call has index -1, which would pass the comparison below. With this check in
    // place, a missing component call fails there too.
    ASSERT_GE(asset, 0);
    EXPECT_LT(asset, component);
    EXPECT_EQ(bodyLoadedAtComponentLoad, std::vector<bool>{true});
    EXPECT_EQ(scriptEnabledAtComponentLoad, std::vector<bool>{false});
    const Behaviour* script = static_cast<Behaviour*>(InstanceIDToObject(ids[3]));
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(script->GetDynamicClassID(), kMonoBehaviourClassID);
    EXPECT_TRUE(script->IsAddedToManager()) << "the script's AfterLoad ran after the other components'";
    // One receiver is expected, the asset user, paired with the index passed to the load.
    const std::vector<std::pair<int32_t, int32_t>> heard = {{user->GetInstanceID(), 1}};
    EXPECT_EQ(LevelWasLoadedCalls(), heard) << "\"OnLevelWasLoaded\" with the level index";
}

// Neither the level file nor its shared assets are written. The load still runs to its end: the
// old scene goes, the level index changes, and CollectLevelManagers fills the slots without any
// managers from a file.
TEST(LevelLoading, AMissingLevelFileGivesAnEmptyScene)
{
    LevelFixture fixture;
    const int32_t oldScene = CreateSceneObject("Old").GetInstanceID();
    fixture.Load("level0", "sharedassets1.assets", 1, LevelLoadMode::Replace);
    EXPECT_EQ(InstanceIDToObject(oldScene), nullptr);
    EXPECT_TRUE(fixture.LevelObjectIDs().empty());
    EXPECT_TRUE(Registered(Fenra::GameObject::kClassID).empty());
    EXPECT_NE(GetGameManager(ManagerSlot::kRenderSettings), nullptr) << "a default takes the missing manager's slot";
    EXPECT_EQ(GetLoadedLevel(), 1);
}

// The list of level managers is the run at the start of the file, ended by the first object that
// is no manager. A global manager (class 5 here) does not end the run but is left out: {5, 104, 1}
// still gives one level manager.
TEST(LevelLoading, LevelManagersAreOnlyThoseAtTheStartOfTheFile)
{
    struct Case
    {
        const char* what;
        std::vector<int32_t> classes;
        size_t managers;
    };
    const Case cases[] = {
        {"managers first", {kRenderSettingsClassID, kLightmapSettingsClassID, 1}, 2},
        {"a game object first", {1, kRenderSettingsClassID}, 0},
        {"a manager after the first game object", {kLightmapSettingsClassID, 1, kRenderSettingsClassID}, 1},
        {"global managers are skipped", {5, kRenderSettingsClassID, 1}, 1},
    };
    LevelFixture fixture;
    for (size_t n = 0; n < std::size(cases); ++n)
    {
        const Case& c = cases[n];
        const std::string file = "case" + std::to_string(n);
        {
            FileBuilder level;
            // Objects are written in list order with path IDs from 1, so the position in the table
            // is the position in the file.
            for (size_t i = 0; i < c.classes.size(); ++i)
                level.Create(c.classes[i], static_cast<int32_t>(i + 1));
            fixture.Write(level, file);
        }
        // The cases share one fixture. Each load replaces the scene of the case before it, which
        // is why the count of registered game objects below can be compared with this file alone.
        fixture.Load(file, "", 1, LevelLoadMode::Replace);
        // Global managers get no entry in the object list either: the last case has three objects
        // in the file and two in the list. Managers that come too late for the manager list are
        // still counted as objects.
        const size_t globals = std::count(c.classes.begin(), c.classes.end(), 5);
        EXPECT_EQ(fixture.LevelManagerIDs().size(), c.managers) << c.what;
        EXPECT_EQ(fixture.LevelObjectIDs().size(), c.classes.size() - globals) << c.what;
        // The scene keeps its game objects; a manager outside the list is an ordinary object nothing uses.
        EXPECT_EQ(static_cast<size_t>(std::count(c.classes.begin(), c.classes.end(), 1)),
                  Registered(Fenra::GameObject::kClassID).size())
            << c.what;
        for (size_t i = 0; i < c.managers; ++i)
            EXPECT_TRUE(Object::IsKindOf(InstanceIDToObject(fixture.LevelManagerIDs()[i]), LevelGameManager::kClassID))
                << c.what;
    }
}

// [SECTION] The first scene and level 0

TEST(LevelLoading, TheFirstSceneReplacesTheDefaultLevelManagers)
{
    LevelFixture fixture;
    {
        FileBuilder mainData;
        // A global manager stands ahead of the render settings, to show that it is passed over
        // without hiding the level manager after it.
        mainData.Create(5, 1);
        mainData.Create(kRenderSettingsClassID, 2);
        // The asset user is the component that records "OnLevelWasLoaded" in the replacing test,
        // so with one in this scene the empty list at the end means that no message was sent.
        mainData.CreateGameObject("Start", 3, {AssetUser::kClassID});
        fixture.Write(mainData, "mainData");
    }
    // Both defaults were made by the fixture. The level manager has to be replaced by the one in
    // the file, while the global one has to keep its slot.
    const int32_t defaultRenderSettings = GetGameManager(ManagerSlot::kRenderSettings)->GetInstanceID();
    const int32_t defaultTime = GetGameManager(ManagerSlot::kTimeManager)->GetInstanceID();

    fixture.Load("mainData", "sharedassets0.assets", 0, LevelLoadMode::FirstScene);

    EXPECT_EQ(InstanceIDToObject(defaultRenderSettings), nullptr);
    ASSERT_EQ(fixture.LevelManagerIDs().size(), 1u);
    EXPECT_EQ(GetGameManager(ManagerSlot::kRenderSettings)->GetInstanceID(), fixture.LevelManagerIDs()[0]);
    EXPECT_EQ(GetGameManager(ManagerSlot::kTimeManager)->GetInstanceID(), defaultTime)
        << "the global managers in the file are not read with the scene";
    EXPECT_NE(FindGameObject("Start"), nullptr);
    EXPECT_FALSE(fixture.Manager().IsStreamOpen("mainData"));
    EXPECT_TRUE(LevelWasLoadedCalls().empty()) << "the first scene is no level switch";
}

// The same file is read twice, first as the first scene and then as an ordinary replacing load of
// index 0. Its shared-assets file is never written, and the load goes through without it.
TEST(LevelLoading, LoadingLevelZeroAtRunTimeBringsBackTheSceneOfMainData)
{
    LevelFixture fixture;
    {
        FileBuilder mainData;
        mainData.CreateGameObject("Start", 1);
        fixture.Write(mainData, "mainData");
    }
    WriteSharedAssets(fixture, 1, "Stone");
    WriteLevel(fixture, "level0", 1, "Floor");
    fixture.Load("mainData", "sharedassets0.assets", 0, LevelLoadMode::FirstScene);
    fixture.Load("level0", "sharedassets1.assets", 1, LevelLoadMode::Replace);
    // Checked before the second load, so that a "Start" found afterwards must come from reading
    // the file again.
    ASSERT_EQ(FindGameObject("Start"), nullptr);

    fixture.Load("mainData", "sharedassets0.assets", 0, LevelLoadMode::Replace);
    EXPECT_NE(FindGameObject("Start"), nullptr);
    EXPECT_EQ(FindGameObject("Floor"), nullptr);
    EXPECT_EQ(GetLoadedLevel(), 0);
}

// [SECTION] Additive loads

TEST(LevelLoading, AnAdditiveLoadKeepsTheSceneAndTakesOnlyTheLightmapSettings)
{
    // The level file holds both level managers, but an additive load takes the lightmap settings
    // alone. That leaves 7 of its 8 objects in the list, and the scene's own managers keep their
    // slots.
    LevelFixture fixture;
    WriteSharedAssets(fixture, 2, "Moss");
    WriteLevel(fixture, "level1", 2, "Bridge");
    const int32_t oldScene = CreateSceneObject("Old").GetInstanceID();
    const int32_t renderSettings = GetGameManager(ManagerSlot::kRenderSettings)->GetInstanceID();
    const int32_t lightmapSettings = GetGameManager(ManagerSlot::kLightmapSettings)->GetInstanceID();

    fixture.Load("level1", "sharedassets2.assets", 2, LevelLoadMode::Additive);

    EXPECT_NE(InstanceIDToObject(oldScene), nullptr);
    EXPECT_NE(FindGameObject("Bridge"), nullptr);
    ASSERT_EQ(fixture.LevelManagerIDs().size(), 1u) << "of the level managers only the lightmap settings are read";
    EXPECT_EQ(InstanceIDToObject(fixture.LevelManagerIDs()[0]), nullptr) << "and merged, then destroyed";
    EXPECT_EQ(fixture.LevelObjectIDs().size(), 7u);
    EXPECT_EQ(GetGameManager(ManagerSlot::kRenderSettings)->GetInstanceID(), renderSettings);
    EXPECT_EQ(GetGameManager(ManagerSlot::kLightmapSettings)->GetInstanceID(), lightmapSettings);
    // The fixture starts at level 0 and the load was given index 2, so 0 here means that the index
    // was ignored.
    EXPECT_EQ(GetLoadedLevel(), 0) << "an additive load does not change the loaded level";
}

namespace
{
    // The lightmap count by the instance ID of the settings. The hooks below capture nothing, so
    // they read and report through these variables, which are set afresh for each case.
    std::map<int32_t, int32_t> s_LightmapCounts;
    // The renderer's ID and the offset it was told to add.
    std::vector<std::pair<int32_t, int32_t>> s_Shifts;
    // The ID of the settings that receive the lightmaps, then the ID of those they come from.
    std::vector<std::pair<int32_t, int32_t>> s_Appends;
    // The ID of the script that got the message and the offset it carried.
    std::vector<std::pair<int32_t, int32_t>> s_TerrainShifts;
} // namespace

// New lightmaps go behind those of the scene, so what refers to them has to move up by the number
// already there. This checks who is told to move, by how much, and when the step is skipped.
TEST(LevelLoading, AnAdditiveLevelsLightmapsFollowTheCurrentScenesOnes)
{
    struct Case
    {
        int32_t current;
        int32_t additive;
        bool shifted;
        bool appended;
    };
    // With 3 current and 2 new lightmaps, indices shift by 3 and the lists are joined. With none
    // in the scene the offset would be 0, so they are joined without a shift. A level that brings
    // none needs neither.
    const Case cases[] = {{3, 2, true, true}, {0, 2, false, true}, {3, 0, false, false}};

    LevelFixture fixture;
    WriteSharedAssets(fixture, 2, "Moss");
    WriteLevel(fixture, "level1", 2, "Bridge");
    {
        FileBuilder resources;
        resources.Create(115, 12000).SetName("Terrain");
        resources.Write(fixture.File("fenra default resources"));
    }
    // The remap leads the library path to the file just written, so it has to be in place before
    // the built-in resources are set up and "Terrain" is asked for.
    fixture.Manager().SetPathRemap("library/fenra default resources", fixture.File("fenra default resources"));
    InitializeBuiltinResources();
    Object* terrainScript = GetBuiltinResourceManager().GetResource(115, "Terrain");
    ASSERT_NE(terrainScript, nullptr);
    // Static, so that the service hook below can use it without a capture.
    static int32_t s_TerrainScriptID;
    s_TerrainScriptID = terrainScript->GetInstanceID();
    MessageHandler::RegisterMessageHandler(
        kMonoBehaviourClassID, kShiftLightmapIndex,
        [](Fenra::Component* receiver, int32_t, MessageData& data) {
            s_TerrainShifts.push_back({receiver->GetInstanceID(), data.GetInt()});
        },
        MessageData::kInt);
    MessageHandler::BuildTables();

    static int32_t s_AdditiveCount;
    LoadingServices& services = GetLoadingServices();
    services.getLightmapCount = [](Object* settings)
    {
        // The ID of the additive level's settings is not known before the load, so settings
        // missing from the map are taken to be those of the new level.
        const auto found = s_LightmapCounts.find(settings->GetInstanceID());
        return found != s_LightmapCounts.end() ? found->second : s_AdditiveCount;
    };
    services.shiftLightmapIndex = [](Object* object, int32_t offset) {
        s_Shifts.push_back({object->GetInstanceID(), offset});
    };
    services.appendLightmaps = [](Object* target, Object* source) {
        s_Appends.push_back({target->GetInstanceID(), source->GetInstanceID()});
    };
    // Gives the terrain script for whatever object is asked about, which makes the level's plain
    // script count as a terrain script.
    services.getScript = [](Object*) { return InstanceIDToObject(s_TerrainScriptID); };
    const int32_t current = GetGameManager(ManagerSlot::kLightmapSettings)->GetInstanceID();

    for (const Case& c : cases)
    {
        s_LightmapCounts = {{current, c.current}};
        s_AdditiveCount = c.additive;
        s_Shifts.clear();
        s_Appends.clear();
        s_TerrainShifts.clear();

        fixture.Load("level1", "sharedassets2.assets", 2, LevelLoadMode::Additive);

        const std::vector<int32_t>& ids = fixture.LevelObjectIDs();
        ASSERT_EQ(ids.size(), 7u);
        const std::vector<std::pair<int32_t, int32_t>> none;
        // The render settings are not read here, so index i is path ID i + 2: 5 is the renderer
        // (7) and 2 the script (4). In a replacing load the same objects are at 6 and 3.
        const std::vector<std::pair<int32_t, int32_t>> shifts = {{ids[5], c.current}};
        const std::vector<std::pair<int32_t, int32_t>> terrainShifts = {{ids[2], c.current}};
        // The source settings are destroyed by now, but their ID still identifies them.
        const std::vector<std::pair<int32_t, int32_t>> appends = {{current, fixture.LevelManagerIDs()[0]}};
        EXPECT_EQ(s_Shifts, c.shifted ? shifts : none) << "renderers; current " << c.current;
        EXPECT_EQ(s_TerrainShifts, c.shifted ? terrainShifts : none)
            << "terrain scripts hear \"ShiftLightmapIndex\"; current " << c.current;
        EXPECT_EQ(s_Appends, c.appended ? appends : none) << "current " << c.current;
        EXPECT_EQ(InstanceIDToObject(fixture.LevelManagerIDs()[0]), nullptr) << "destroyed either way";
        EXPECT_EQ(GetGameManager(ManagerSlot::kLightmapSettings)->GetInstanceID(), current);
    }
}

// [SECTION] Background loads

TEST(LevelLoading, ABackgroundLoadLeavesTheOldSceneUntilTheHandOver)
{
    LevelFixture fixture;
    WriteSharedAssets(fixture, 1, "Stone");
    WriteLevel(fixture, "level0", 1, "Floor");
    const int32_t oldScene = CreateSceneObject("Old").GetInstanceID();

    // Unlike LoadLevelAndWait, this does not wait for the operation, so the state between the
    // steps can be seen.
    PreloadLevelOperation* operation =
        PreloadLevelOperation::LoadLevel("level0", "sharedassets1.assets", 1, LevelLoadMode::Replace, false);
    EXPECT_TRUE(IsLoadingLevel());
    float lastProgress = 0.0f;
    // The checks come before the update in each pass. The update that replaces the scene must
    // therefore also leave the operation done, or the next pass would look for the old scene in
    // vain.
    while (!operation->IsDone())
    {
        EXPECT_NE(InstanceIDToObject(oldScene), nullptr) << "the old scene stays until the main-thread part";
        EXPECT_EQ(FindGameObject("Floor"), nullptr) << "nothing of the new level is registered before it";
        EXPECT_GE(operation->GetProgress(), lastProgress);
        lastProgress = operation->GetProgress();
        GetPreloadManager().UpdatePreloading();
        // A short pause gives the loading thread time to read between two updates.
        Thread::Sleep(0.001);
    }
    EXPECT_EQ(InstanceIDToObject(oldScene), nullptr);
    EXPECT_NE(FindGameObject("Floor"), nullptr);
    // The operation can be done while the loader still counts as loading, so updates go on until
    // it has finished with it.
    while (IsLoadingLevel())
        GetPreloadManager().UpdatePreloading();
    operation->Release();
}

// Both loads are queued before either is processed. The second is additive, so the first level
// stays and both can be found at the end. A replacing load unloads unused assets, so shared assets
// integrated ahead of it could be lost before their own level arrives.
TEST(LevelLoading, BackToBackLoadsReadTheSecondsSharedAssetsAfterTheFirstIsIntegrated)
{
    LevelFixture fixture;
    WriteSharedAssets(fixture, 1, "Stone");
    WriteLevel(fixture, "level0", 1, "Floor");
    WriteSharedAssets(fixture, 2, "Moss");
    WriteLevel(fixture, "level1", 2, "Bridge");

    PreloadLevelOperation* first =
        PreloadLevelOperation::LoadLevel("level0", "sharedassets1.assets", 1, LevelLoadMode::Replace, false);
    PreloadLevelOperation* second =
        PreloadLevelOperation::LoadLevel("level1", "sharedassets2.assets", 2, LevelLoadMode::Additive, false);
    GetPreloadManager().WaitForAllOperations();
    GetPreloadManager().UpdateStep();
    ASSERT_TRUE(first->IsDone());
    ASSERT_TRUE(second->IsDone());

    // The first load is a replacing one, so index 4 is path ID 5, the asset user. The other marker
    // is path ID 3 of the second shared file, the recording asset "Moss notes".
    const int32_t floorUser = first->GetLevelObjectIDs()[4];
    const int32_t mossNotes = fixture.Manager().InstanceIDForFileReference("sharedassets2.assets", 3);
    const int firstLevel = CallIndex(Call(floorUser, "AfterLoad3"));
    const int secondShared = CallIndex(Call(mossNotes, "AfterLoad3"));
    ASSERT_GE(firstLevel, 0);
    EXPECT_LT(firstLevel, secondShared) << "the second load's shared assets come after the first level";
    EXPECT_NE(FindGameObject("Floor"), nullptr);
    EXPECT_NE(FindGameObject("Bridge"), nullptr);
    first->Release();
    second->Release();
}

// [SECTION] Managers

TEST(LevelLoading, CollectingLevelManagersMakesDefaultsAndPicksOneOfSeveral)
{
    LevelFixture fixture;
    ObjectTest::LogRecorder log;
    // The fixture has already filled the slot, so this second render settings is registered beside
    // the one in use.
    Object* extra = Object::CreateByClassID(kRenderSettingsClassID);
    Object* current = GetGameManager(ManagerSlot::kRenderSettings);
    // Destroying the manager empties its slot, which makes the collection below create a default
    // one.
    DestroyObjectOrComponent(GetGameManager(ManagerSlot::kLightmapSettings));
    ASSERT_EQ(GetGameManager(ManagerSlot::kLightmapSettings), nullptr);

    // Being in the list gives a manager no priority over one that is already registered; it only
    // makes sure that it is integrated. The second ID belongs to no object, which is logged and
    // does not stop the rest.
    CollectLevelManagers({extra->GetInstanceID(), -12345});
    EXPECT_EQ(log.Count("manager == NULL"), 1) << "an ID that is no manager";
    EXPECT_EQ(log.Count("Multiple managers are loaded of type: RenderSettings"), 1);
    // Which of the two has the lower address can differ from run to run, so the expected one is
    // computed.
    EXPECT_EQ(GetGameManager(ManagerSlot::kRenderSettings), std::min(extra, current)) << "the lowest address";
    Object* lightmaps = GetGameManager(ManagerSlot::kLightmapSettings);
    ASSERT_NE(lightmaps, nullptr) << "a missing manager is made with its defaults";
    EXPECT_EQ(lightmaps->GetDynamicClassID(), kLightmapSettingsClassID);
    // The manager that was not chosen stays registered after the collection, so the test removes
    // it itself.
    DestroyObjectOrComponent(std::max(extra, current));
}
