#pragma once
// Managers: engine-wide services that are objects of their own, so they can be stored in files and configured
// there. One table of 21 slots holds the current instance of each kind at a fixed index; every service getter
// is GetGameManager with its index. Slots 0..16 hold global managers (stored in "mainData", alive for the run),
// slots 17..20 the loaded level's managers (replaced with the level).

#include "Runtime/BaseClasses/BaseObject.h"

#include <cstdint>

class Ray;

class GameManager : public Object
{
    FENRA_OBJECT(GameManager, Object)
public:
    GameManager(BaseAllocator* allocator, ObjectCreationMode mode) : Object(allocator, mode) {}
    /// Clears every table slot that points at this manager.
    ~GameManager() override;

    // Hooks the player loop and the scene code call through the manager table.
    virtual void FrameUpdate() {}
    virtual void BeginFixedSteps() {}
    virtual void BeforeRender() {}
    virtual void FixedStep() {}
    virtual void EndFixedSteps() {}
    virtual void OnSceneDestroyed() {}
    /// Whether anything in the given layers is hit along the ray within the distance.
    virtual bool RaycastTest(const Ray& ray, float maxDistance, uint32_t layerMask) { return false; }
    virtual void PausedUpdate() {}
    virtual void ApplicationWillQuit() {}
    virtual void NetworkUpdate() {}
};

class GlobalGameManager : public GameManager
{
    FENRA_OBJECT(GlobalGameManager, GameManager)
public:
    GlobalGameManager(BaseAllocator* allocator, ObjectCreationMode mode) : GameManager(allocator, mode) {}
};

class LevelGameManager : public GameManager
{
    FENRA_OBJECT(LevelGameManager, GameManager)
public:
    LevelGameManager(BaseAllocator* allocator, ObjectCreationMode mode) : GameManager(allocator, mode) {}
};

/// Fixed slot indices.
namespace ManagerSlot
{
    constexpr int32_t kPlayerSettings = 0;
    constexpr int32_t kInputManager = 1;
    constexpr int32_t kTagManager = 2;
    constexpr int32_t kAudioManager = 3;
    constexpr int32_t kScriptMapper = 4;
    constexpr int32_t kMonoManager = 5;
    constexpr int32_t kRenderManager = 6;
    constexpr int32_t kTimeManager = 7;
    constexpr int32_t kAnimationManager = 8;
    constexpr int32_t kDelayedCallManager = 9;
    constexpr int32_t kPhysicsManager = 10;
    constexpr int32_t kBuildSettings = 11;
    constexpr int32_t kNotificationManager = 12;
    constexpr int32_t kQualitySettings = 13;
    constexpr int32_t kResourceManager = 14;
    constexpr int32_t kNetworkManager = 15;
    constexpr int32_t kMasterServerInterface = 16;
    constexpr int32_t kGlobalManagerCount = 17;
    constexpr int32_t kScene = 17;
    constexpr int32_t kRenderSettings = 18;
    constexpr int32_t kHaloManager = 19;
    constexpr int32_t kLightmapSettings = 20;
    constexpr int32_t kManagerCount = 21;
} // namespace ManagerSlot

/// The slots and, beside them, the class each slot must hold (-1 until InitializeManagerClassIDs).
struct ManagerTable
{
    Object* managers[ManagerSlot::kManagerCount] = {};
    int32_t expectedClassIDs[ManagerSlot::kManagerCount] = {};
    /// The registered class name each slot expects.
    static const char* const kClassNames[ManagerSlot::kManagerCount];
};

/// The manager in the slot, or null (also for indices outside the table).
Object* GetGameManager(int32_t index);
inline Object* GetGameManagerPtr(int32_t index)
{
    return GetGameManager(index);
}
inline Object* GetGameManagerByIndex(int32_t index)
{
    return GetGameManager(index);
}
void SetGameManager(int32_t index, Object* manager);
ManagerTable& GetGameManagerTable();
/// Looks every slot's class name up in the class registry (engine start, after the classes are initialised).
void InitializeManagerClassIDs();
// The table also answers the log's console-ready query from static initialisation on: the console prints once
// slot 0 (the player settings) is filled.
/// Always true: the player is always playing.
bool IsApplicationPlaying();
