/*
 * Checks loading, collecting and unloading of the manager table against small data files. A test
 * writes its file into a fixture, with chosen managers left out or replaced, calls the function
 * and compares the returned text and the slots. The table and the registered objects are shared by
 * the whole program, so each test ends by unloading everything for the next one.
 */
#include "Runtime/Misc/EngineSetup.h"

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Misc/LevelLoadingTestSupport.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Threads/JobScheduler.h"

#include <gtest/gtest.h>

using namespace LoadingTest;

namespace
{
    /// "mainData" with the global manager of every slot at path ID slot + 1, except the slots in `missing`; the
    /// build settings list two scenes.
    void WriteMainData(LoadingFixture& fixture, std::initializer_list<int32_t> missing,
                       std::pair<int32_t, int32_t> replaced = {-1, -1})
    {
        FileBuilder mainData;
        const ManagerTable& table = GetGameManagerTable();
        for (int32_t slot = 0; slot < ManagerSlot::kGlobalManagerCount; ++slot)
        {
            // A skipped slot leaves a gap; the others keep path ID slot + 1, so the loader still
            // finds them.
            if (std::find(missing.begin(), missing.end(), slot) != missing.end())
                continue;
            // The default pair {-1, -1} replaces nothing, as slots count from 0.
            const int32_t classID = slot == replaced.first ? replaced.second : table.expectedClassIDs[slot];
            if (classID == -1)
                continue;
            Object& manager = mainData.Create(classID, slot + 1);
            if (classID == BuildSettings::kClassID)
                static_cast<BuildSettings&>(manager).GetLevels() = {"Assets/Main.scene", "Assets/Arena.scene"};
        }
        fixture.Write(mainData, "mainData");
    }
} // namespace

TEST(EngineSetup, AManagerMissingFromMainDataIsCreatedWithDefaultsAndTheFloorFollows)
{
    LoadingFixture fixture;
    ScopedPlayerPrefsFile preferences;
    WriteMainData(fixture, {ManagerSlot::kTimeManager});

    EXPECT_EQ(PlayerLoadGlobalManagers("mainData"), "");
    for (int32_t slot = 0; slot < ManagerSlot::kGlobalManagerCount; ++slot)
    {
        Object* manager = GetGameManager(slot);
        ASSERT_NE(manager, nullptr) << "slot " << slot;
        EXPECT_EQ(manager->GetDynamicClassID(), GetGameManagerTable().expectedClassIDs[slot]) << "slot " << slot;
        EXPECT_EQ(manager->IsPersistent(), slot != ManagerSlot::kTimeManager)
            << "slot " << slot << ": read from the file unless it is missing there";
    }
    EXPECT_EQ(GetBuildSettings().GetLevelCount(), 2) << "values come from the file";
    EXPECT_EQ(fixture.Manager().InstanceIDForFileReference("level0", 1), 10002) << "the first file object after them";
    // Objects created at run time get negative IDs, on the other side of zero from the file
    // object's 10002.
    Object* runtime = Object::CreateByClassID(kMaterialClassID);
    EXPECT_LT(runtime->GetInstanceID(), -10000);
    DestroyObjectImmediate(runtime);
    UnloadAllObjects();
}

TEST(EngineSetup, ObjectsOfAnotherKindAtAManagersPathID)
{
    struct Case
    {
        const char* what;
        int32_t storedClassID;
        std::string result;
        bool defaultMade;
    };
    const Case cases[] = {
        {"a global manager of another class", TimeManager::kClassID, "Could not load global game manager #1\n", false},
        {"no global manager", Fenra::GameObject::kClassID, "", true},
    };
    for (const Case& c : cases)
    {
        LoadingFixture fixture;
        ScopedPlayerPrefsFile preferences;
        // Slot 1 holds the given class instead of an input manager. TimeManager passes the
        // loader's test for a global manager but not the one for the slot, so loading stops with
        // an error. A game object fails the first test, and the slot gets a default manager.
        WriteMainData(fixture, {}, {ManagerSlot::kInputManager, c.storedClassID});
        EXPECT_EQ(PlayerLoadGlobalManagers("mainData"), c.result) << c.what;
        if (c.defaultMade)
        {
            ASSERT_NE(GetInputManagerPtr(), nullptr) << c.what;
            EXPECT_FALSE(GetInputManagerPtr()->IsPersistent()) << c.what << ": a default input manager";
        }
        UnloadAllObjects();
    }
}

TEST(EngineSetup, PreloadingTheSettingsManagersStopsAtTheFirstThatIsNotThere)
{
    LoadingFixture fixture;
    ScopedPlayerPrefsFile preferences;
    WriteMainData(fixture, {ManagerSlot::kRenderManager});
    // The render manager is fourth in the preload order. Build settings come before it despite
    // their higher slot number, 11 against 6, and quality settings come last.
    EXPECT_EQ(PreloadGlobalManagers("mainData"), "Could not preload global game manager #6");
    EXPECT_NE(GetGameManager(ManagerSlot::kBuildSettings), nullptr) << "slots before it are filled";
    EXPECT_EQ(GetGameManager(ManagerSlot::kQualitySettings), nullptr) << "slots after it are not";

    WriteMainData(fixture, {});
    // The same path now has new content, so its stream and the objects known for it are dropped
    // before the second preload.
    fixture.Manager().UnloadStream("mainData");
    fixture.Manager().RemoveObjectsFromPath("mainData");
    EXPECT_EQ(PreloadGlobalManagers("mainData"), "");
    for (int32_t slot : {0, 1, 11, 6, 13})
        EXPECT_NE(GetGameManager(slot), nullptr) << "slot " << slot;
    EXPECT_EQ(GetGameManager(ManagerSlot::kTimeManager), nullptr) << "only the five settings managers";
    UnloadAllObjects();
}

TEST(EngineSetup, CollectingReportsMissingManagersAndTooManyInstances)
{
    LoadingFixture fixture;
    ScopedPlayerPrefsFile preferences;
    CollectLevelManagers({});
    // The empty text proves that each global slot starts with exactly one manager, so what is
    // reported later comes from the two changes below.
    ASSERT_EQ(CollectGlobalManagers(), "");

    Object* second = Object::CreateByClassID(InputManager::kClassID);
    DestroyObjectImmediate(GetGameManager(ManagerSlot::kTimeManager));
    const std::string report = CollectGlobalManagers();
    // The parts follow slot order, and each begins with a space.
    EXPECT_EQ(report, " Too many instances of InputManager Missing TimeManager");
    EXPECT_EQ(GetGameManager(ManagerSlot::kInputManager), nullptr) << "neither of two fills the slot";
    EXPECT_NE(GetGameManager(ManagerSlot::kPlayerSettings), nullptr);

    // One more is created here, so a slot that is still null afterwards means that several are
    // registered, not that none is.
    Object::CreateByClassID(kLightmapSettingsClassID);
    EXPECT_EQ(CollectGlobalManagers(), report) << "level manager slots are never reported";
    EXPECT_EQ(GetGameManager(ManagerSlot::kLightmapSettings), nullptr);
    DestroyObjectImmediate(second);
    // The remaining input manager and the lightmap settings sit in no slot, so the loop over the
    // slots passes them by and the final sweep has to delete them.
    UnloadAllObjects();
}

TEST(EngineSetup, UnloadAllObjectsLeavesNothingRegistered)
{
    LevelFixture fixture;
    {
        FileBuilder level;
        level.CreateGameObject("Floor", 1, {AssetUser::kClassID});
        fixture.Write(level, "level0");
    }
    fixture.Load("level0", "", 1, LevelLoadMode::Replace);
    // Together with the loaded level this gives the different stages something to do: the hidden
    // game object falls to the second scene round, the flagged material to the second deletion of
    // objects that are not managers.
    CreateGameObjectWithHideFlags("Hidden", kHideFlagDontSave, {});
    Object::CreateByClassID(kMaterialClassID)->SetHideFlags(kHideFlagDontSave);
    // Without this check the zero below could also come from a set-up that registered nothing.
    ASSERT_GT(Object::FindAllDerivedObjects(Object::kClassID, nullptr), 0);

    UnloadAllObjects();
    EXPECT_EQ(Object::FindAllDerivedObjects(Object::kClassID, nullptr), 0);
    // Runs over the level manager slots too, since a pointer left in one would dangle.
    for (int32_t slot = 0; slot < ManagerSlot::kManagerCount; ++slot)
        EXPECT_EQ(GetGameManager(slot), nullptr) << "slot " << slot;
}
