/*
 * Runs whole level switches against a one-object level file and compares the scene before and
 * after. Each test builds an old scene in memory, calls the fixture's Load in Replace mode, then
 * checks what survived, which messages were heard and which services were called. Instance IDs are
 * read before the load, because afterwards a pointer to a destroyed object must not be followed.
 * Results from service callbacks pass through static variables, as the service table holds plain
 * function pointers.
 */
#include "Runtime/Misc/LevelState.h"

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/LevelLoadingTestSupport.h"

#include <gtest/gtest.h>

using namespace LoadingTest;

namespace
{
    /// "level0": a game object "Floor" (1) with an asset user (2), and nothing shared.
    void WriteSmallLevel(LevelFixture& fixture)
    {
        FileBuilder level;
        level.CreateGameObject("Floor", 1, {AssetUser::kClassID});
        fixture.Write(level, "level0");
    }

    /// A scene game object with a transform and an asset user that names `used`.
    Fenra::GameObject& CreateUser(const std::string& name, Object* used)
    {
        Fenra::GameObject& gameObject = CreateGameObject(name, {"Transform"});
        AssetUser* user = static_cast<AssetUser*>(::AddComponent(gameObject, AssetUser::kClassID));
        // ASSERT_NE works only in functions returning void, so the failure is recorded here and
        // the null check below guards the assignment.
        EXPECT_NE(user, nullptr);
        if (user != nullptr)
            user->m_Mesh = used;
        return gameObject;
    }

    struct Seeds
    {
        // Static storage, because the lambda that fills it has to convert to a plain function
        // pointer and so cannot capture anything.
        static inline std::vector<uint32_t> values;
    };
} // namespace

// Two chains start at the player: one through its first asset user to keptMaterial, one through
// hatUser to the child. Neither target is registered itself, so their survival shows that
// references are followed. "Other" and lostMaterial are reachable from no kept object.
TEST(LevelState, KeptObjectsAndWhatTheyReferenceSurviveTheLevelSwitch)
{
    LevelFixture fixture;
    WriteSmallLevel(fixture);
    Object* keptMaterial = Object::CreateByClassID(kMaterialClassID);
    Object* lostMaterial = Object::CreateByClassID(kMaterialClassID);
    const int32_t keptMaterialID = keptMaterial->GetInstanceID();
    const int32_t lostMaterialID = lostMaterial->GetInstanceID();
    Fenra::GameObject& player = CreateUser("Player", keptMaterial);
    // Reached from the player through a strong reference.
    Fenra::GameObject& child = CreateGameObject("Player hat", {"Transform"});
    AssetUser* hatUser = ObjectTest::Create<AssetUser>(AssetUser::kClassID);
    // The player now carries two asset users, so it accounts for two of the three messages
    // expected at the end.
    player.AddComponentInternal(hatUser);
    hatUser->m_Mesh = &child;
    Fenra::GameObject& ghost = CreateGameObject("Ghost", {"Transform"});
    // Inactive before the switch, so it checks that only game objects the switch itself turned off
    // are turned on again.
    ghost.Deactivate(DeactivateMode::Normal);
    const int32_t playerID = player.GetInstanceID();
    const int32_t childID = child.GetInstanceID();
    const int32_t ghostID = ghost.GetInstanceID();
    // Has to find the asset user made by CreateUser and not hatUser, otherwise the expected set
    // below would hold two IDs instead of three.
    const int32_t playerUserID = player.FindComponentByClassID(AssetUser::kClassID)->GetInstanceID();
    const int32_t otherID = CreateUser("Other", lostMaterial).GetInstanceID();
    Fenra::GameObject& gone = CreateGameObject("Gone", {});
    DontDestroyOnLoad(&player);
    DontDestroyOnLoad(&ghost);
    DontDestroyOnLoad(&gone);
    DontDestroyOnLoad(nullptr);
    // Destroyed after being registered, which leaves a stale ID in the kept set. Together with the
    // 0 from the null call it checks that the switch passes over IDs without an object.
    DestroyObjectOrComponent(&gone);
    EXPECT_EQ(GetLevelState().GetKeptObjects().count(0), 1u) << "no object keeps instance ID 0";

    fixture.Load("level0", "sharedassets1.assets", 1, LevelLoadMode::Replace);

    EXPECT_EQ(InstanceIDToObject(otherID), nullptr) << "objects not kept go with the old scene";
    EXPECT_EQ(InstanceIDToObject(lostMaterialID), nullptr) << "and what only they referenced is unloaded";
    // Compares addresses as well as IDs: the very same object must survive, not a copy under the
    // old ID.
    ASSERT_EQ(InstanceIDToObject(playerID), &player);
    EXPECT_TRUE(player.IsActive()) << "a kept active game object is active again";
    EXPECT_EQ(InstanceIDToObject(childID), &child) << "what a kept object reaches is kept";
    ASSERT_EQ(InstanceIDToObject(ghostID), &ghost);
    EXPECT_FALSE(ghost.IsActive()) << "a kept inactive one stays inactive";
    ASSERT_EQ(InstanceIDToObject(keptMaterialID), keptMaterial);
    EXPECT_EQ(keptMaterial->GetHideFlags(), 0u) << "protection leaves no flag behind";
    EXPECT_EQ(player.GetHideFlags(), 0u);

    Fenra::GameObject* floor = FindGameObject("Floor");
    ASSERT_NE(floor, nullptr);
    // A set, because the order in which game objects are told does not matter here.
    const std::set<std::pair<int32_t, int32_t>> heard(LevelWasLoadedCalls().begin(), LevelWasLoadedCalls().end());
    const std::set<std::pair<int32_t, int32_t>> expected = {
        {playerUserID, 1}, {hatUser->GetInstanceID(), 1}, {floor->GetComponentAtIndex(0)->GetInstanceID(), 1}};
    EXPECT_EQ(heard, expected) << "every active game object hears \"OnLevelWasLoaded\" with the index, once";
    // The set hides duplicates: if one component heard the message twice the sets would still
    // match, but this count would be 4.
    EXPECT_EQ(LevelWasLoadedCalls().size(), 3u);
    EXPECT_EQ(GetLoadedLevel(), 1);
}

TEST(LevelState, TheSwitchHidesTheKeyboardSeedsTheParticlesAndRestartsTheLevelClock)
{
    LevelFixture fixture;
    WriteSmallLevel(fixture);
    static int s_KeyboardHidden;
    // Static variables outlive the test body, so they are set back by hand in case the test runs
    // more than once in a process.
    s_KeyboardHidden = 0;
    // Grab textures go back to the pool while the old scene is still there.
    static std::vector<bool> s_GrabResetsWithOldScene;
    s_GrabResetsWithOldScene.clear();
    CreateGameObject("OldScene", {});
    Seeds::values.clear();
    LoadingServices& services = GetLoadingServices();
    services.hideKeyboard = [] { ++s_KeyboardHidden; };
    // Notes for each call whether the old scene could still be found. The expected {true}
    // therefore means exactly one call, made before the destruction.
    services.resetGrabTextures = [] { s_GrabResetsWithOldScene.push_back(FindGameObject("OldScene") != nullptr); };
    services.seedParticleRandom = [](uint32_t a, uint32_t b, uint32_t c, uint32_t d) { Seeds::values = {a, b, c, d}; };
    TimeManager& time = *GetTimeManagerPtr();
    // Moves the clock away from zero first; without this, the zero expected after the load would
    // not prove a restart.
    time.SetTime(5.0);
    ASSERT_GT(time.GetTimeSinceLevelLoad(), 0.0);

    fixture.Load("level0", "", 1, LevelLoadMode::Replace);

    EXPECT_EQ(s_KeyboardHidden, 1);
    EXPECT_EQ(s_GrabResetsWithOldScene, std::vector<bool>{true});
    EXPECT_EQ(FindGameObject("OldScene"), nullptr);
    EXPECT_EQ(Seeds::values, (std::vector<uint32_t>{2, 3, 4, 5}));
    EXPECT_DOUBLE_EQ(time.GetTimeSinceLevelLoad(), 0.0);
}

TEST(LevelState, ResetForgetsTheKeptObjects)
{
    LevelFixture fixture;
    WriteSmallLevel(fixture);
    Fenra::GameObject& player = CreateGameObject("Player", {});
    DontDestroyOnLoad(&player);
    const int32_t playerID = player.GetInstanceID();
    // Called after the player was registered, so the load below must treat it as an ordinary scene
    // object and destroy it.
    GetLevelState().Reset(0);
    EXPECT_TRUE(GetLevelState().GetKeptObjects().empty());
    EXPECT_EQ(GetLoadedLevel(), 0);
    fixture.Load("level0", "", 1, LevelLoadMode::Replace);
    EXPECT_EQ(InstanceIDToObject(playerID), nullptr);
}
