// The settings, time and input managers as engine objects: created by class ID, found through the manager table.
#include "PlatformDependent/Linux/PlayerPrefsTestSupport.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Utilities/TimeSinceStartup.h"

#include <gtest/gtest.h>

namespace
{
    // Registration is process-wide, so a function-local static runs it for the first caller and
    // makes later calls do nothing.
    void RegisterClassesOnce()
    {
        static const bool s_Registered = []
        {
            RegisterAllClasses();
            Object::InitializeAllClasses();
            return true;
        }();
        (void)s_Registered;
    }

    // Creates the manager by class ID into its slot, and empties the slot again afterwards.
    class ManagerInSlot
    {
    public:
        // The slot is filled only when creation succeeds; callers that need the object check Get()
        // themselves.
        ManagerInSlot(int32_t classID, int32_t slot)
        {
            RegisterClassesOnce();
            m_Object = Object::CreateByClassID(classID);
            if (m_Object != nullptr)
            {
                // Called by hand because creating by class ID does not run it, and done before the
                // manager can be found through the table.
                m_Object->AfterLoad(AfterLoadMode::Default);
                SetGameManager(slot, m_Object);
            }
        }
        // The scope owns the manager, so leaving it deletes the object even when an assertion
        // returns early.
        ~ManagerInSlot() { Object::DeleteWithAllocator(m_Object); }

        Object* Get() const { return m_Object; }

    private:
        Object* m_Object = nullptr;
    };

    // Time stands still, so a delta seen by a test cannot come from the real clock.
    uint64_t FrozenClock()
    {
        return 0;
    }
    void NoSleep(double) {}
    const MonotonicClock s_FrozenClock = {FrozenClock, NoSleep};
} // namespace

TEST(SettingsManagers, RegisteredUnderTheirClassIDsAndSlots)
{
    // Declared before the managers here and in the tests below, so it is destroyed after them.
    ScopedPlayerPrefsFile prefs;
    struct Case
    {
        const char* name;
        int32_t classID;
        int32_t slot;
    };
    const Case cases[] = {
        {"TimeManager", 5, ManagerSlot::kTimeManager},          {"InputManager", 13, ManagerSlot::kInputManager},
        {"QualitySettings", 47, ManagerSlot::kQualitySettings}, {"PlayerSettings", 129, ManagerSlot::kPlayerSettings},
        {"BuildSettings", 141, ManagerSlot::kBuildSettings},
    };
    for (const Case& c : cases)
    {
        // Needed before the lookups by name below, which run ahead of the ManagerInSlot that would
        // otherwise register the classes.
        RegisterClassesOnce();
        EXPECT_EQ(Object::StringToClassID(c.name), c.classID) << c.name;
        EXPECT_TRUE(Object::IsDerivedFromClassID(c.classID, GlobalGameManager::kClassID)) << c.name;
        // Lives for one pass of the loop, so every slot is emptied before the next case is
        // created.
        ManagerInSlot manager(c.classID, c.slot);
        ASSERT_NE(manager.Get(), nullptr) << c.name;
        EXPECT_EQ(manager.Get()->GetDynamicClassID(), c.classID);
        EXPECT_EQ(manager.Get()->GetClassName(), c.name);
        EXPECT_NE(manager.Get()->GetInstanceID(), 0);
        EXPECT_EQ(GetGameManager(c.slot), manager.Get());
    }
    EXPECT_EQ(GetTimeManagerPtr(), nullptr) << "deleting a manager empties its slot";
}

TEST(SettingsManagers, GettersReachTheManagersInTheTable)
{
    ScopedPlayerPrefsFile prefs;
    ManagerInSlot time(TimeManager::kClassID, ManagerSlot::kTimeManager);
    ManagerInSlot input(InputManager::kClassID, ManagerSlot::kInputManager);
    ManagerInSlot quality(QualitySettings::kClassID, ManagerSlot::kQualitySettings);
    ManagerInSlot player(PlayerSettings::kClassID, ManagerSlot::kPlayerSettings);
    ManagerInSlot build(BuildSettings::kClassID, ManagerSlot::kBuildSettings);

    EXPECT_EQ(&GetTimeManager(), time.Get());
    EXPECT_EQ(&GetInputManager(), input.Get());
    EXPECT_EQ(&GetQualitySettings(), quality.Get());
    EXPECT_EQ(&GetPlayerSettings(), player.Get());
    EXPECT_EQ(&GetBuildSettings(), build.Get());
    // Index 0 answers "mainData" although no level was added.
    EXPECT_EQ(GetBuildSettings().GetLevelPath(0), "mainData") << "AfterLoad ran on creation here";
}

TEST(SettingsManagers, AxesAdvanceByTheTimeManagersDelta)
{
    ScopedPlayerPrefsFile prefs;
    SetMonotonicClock(&s_FrozenClock);
    ManagerInSlot time(TimeManager::kClassID, ManagerSlot::kTimeManager);
    ManagerInSlot input(InputManager::kClassID, ManagerSlot::kInputManager);
    // A capture rate of 10 fixes each frame at 1/10 s whatever the clock says, which makes the
    // axis value exact.
    GetTimeManager().SetCaptureFramerate(10);
    // Must come before ProcessInput, which moves the axes by the delta this call works out.
    GetTimeManager().Update();

    GetInputManager().SetKeyState(StringToKey("right"), true);
    GetInputManager().ProcessInput();
    // A single step only: the axis climbs at 3 per second towards 1, so one 0.1 s frame brings it
    // to 0.3.
    EXPECT_NEAR(GetInputManager().GetAxis("Horizontal"), 0.3f, 1e-6f) << "3 x 0.1 s";
    // The clock is process-wide and later tests need the real one back.
    SetMonotonicClock(nullptr);
}

TEST(SettingsManagers, TargetFrameRateFollowsTheQualityLevelsVerticalSync)
{
    ScopedPlayerPrefsFile prefs;
    // A rate of -1 means scripts ask for none; it is set explicitly because the value outlives a
    // single test.
    SetScriptTargetFrameRate(-1);
    EXPECT_EQ(GetTargetFrameRate(), 1000) << "no quality settings, no script rate";

    ManagerInSlot quality(QualitySettings::kClassID, ManagerSlot::kQualitySettings);
    GetQualitySettings().SetCurrentLevel(0, false);
    EXPECT_EQ(GetTargetFrameRate(), 1000) << "vSyncCount 0";

    // Level 3 waits for one vertical sync per frame, so the rate is 60 / 1.
    GetQualitySettings().SetCurrentLevel(3, false);
    EXPECT_EQ(GetTargetFrameRate(), 60) << "vSyncCount 1 without a screen assumes 60 Hz";
    CreateScreenManager();
    // Two syncs per frame halve the rate: 60 / 2 = 30.
    GetQualitySettings().SetVSyncCount(2);
    EXPECT_EQ(GetTargetFrameRate(), 30) << "the handheld screen runs at 60 Hz";
    ReleaseScreenManager();

    SetScriptTargetFrameRate(24);
    // The script's rate is checked with vertical sync off, where it alone decides the result.
    GetQualitySettings().SetVSyncCount(0);
    EXPECT_EQ(GetTargetFrameRate(), 24);
    SetScriptTargetFrameRate(-1);
}
