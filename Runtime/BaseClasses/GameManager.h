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
enum ManagerSlot : int32_t
{
    kPlayerSettings = 0,
    kInputManager = 1,
    kTagManager = 2,
    kAudioManager = 3,
    kScriptMapper = 4,
    kMonoManager = 5,
    kRenderManager = 6,
    kTimeManager = 7,
    kAnimationManager = 8,
    kDelayedCallManager = 9,
    kPhysicsManager = 10,
    kBuildSettings = 11,
    kNotificationManager = 12,
    kQualitySettings = 13,
    kResourceManager = 14,
    kNetworkManager = 15,
    kMasterServerInterface = 16,
    kGlobalManagerCount = 17,
    kScene = 17,
    kRenderSettings = 18,
    kHaloManager = 19,
    kLightmapSettings = 20,
    kManagerCount = 21,
};

/// The slots and, beside them, the class each slot must hold (-1 until InitializeManagerClassIDs).
struct ManagerTable
{
    Object* managers[kManagerCount] = {};
    int32_t expectedClassIDs[kManagerCount] = {};
    /// The registered class name each slot expects.
    static const char* const kClassNames[kManagerCount];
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
