// The manager base classes and the manager table.

#include "Runtime/BaseClasses/GameManager.h"

#include "Runtime/Utilities/Log.h"

FENRA_IMPLEMENT_CLASS(GameManager)
FENRA_IMPLEMENT_CLASS(GlobalGameManager)
FENRA_IMPLEMENT_CLASS(LevelGameManager)

const char* const ManagerTable::kClassNames[ManagerSlot::kManagerCount] = {
    "PlayerSettings",      "InputManager",          "TagManager",
    "AudioManager",        "ScriptMapper",          "MonoManager",
    "RenderManager",       "TimeManager",           "AnimationManager",
    "DelayedCallManager",  "PhysicsManager",        "BuildSettings",
    "NotificationManager", "QualitySettings",       "ResourceManager",
    "NetworkManager",      "MasterServerInterface", "Scene",
    "RenderSettings",      "HaloManager",           "LightmapSettings",
};

namespace
{
    constexpr ManagerTable MakeEmptyTable()
    {
        ManagerTable table;
        // -1 stands for "not resolved". Zero would be wrong as a starting value because it is the
        // class ID of Object.
        for (int32_t& classID : table.expectedClassIDs)
            classID = -1;
        return table;
    }
    // Constant-initialised: empty before any static constructor runs.
    constinit ManagerTable s_Table = MakeEmptyTable();

    // The console may print once the player settings exist.
    bool IsConsoleReady()
    {
        return s_Table.managers[ManagerSlot::kPlayerSettings] != nullptr;
    }

    // The variable exists for its initialiser, which installs the query during static
    // initialisation. The query may be called at once, since the table it reads is already
    // constant-initialised.
    [[maybe_unused]] const bool s_ConsoleQueryInstalled = []
    {
        SetConsoleReadyQuery(IsConsoleReady);
        return true;
    }();
} // namespace

GameManager::~GameManager()
{
    // Goes through every slot because SetGameManager does not stop one manager from being stored
    // twice. A slot that already holds a replacement is left alone.
    for (Object*& slot : s_Table.managers)
    {
        if (slot == this)
            slot = nullptr;
    }
}

Object* GetGameManager(int32_t index)
{
    // An index out of range gives null, just like an empty slot.
    if (index < 0 || index >= ManagerSlot::kManagerCount)
        return nullptr;
    return s_Table.managers[index];
}

// Stores the pointer only: the manager previously in the slot is not destroyed, and null empties
// the slot.
void SetGameManager(int32_t index, Object* manager)
{
    if (index < 0 || index >= ManagerSlot::kManagerCount)
    {
        FENRA_ERROR("There is no manager slot " + std::to_string(index) + ".");
        return;
    }
    s_Table.managers[index] = manager;
}

ManagerTable& GetGameManagerTable()
{
    return s_Table;
}

// Must run after the classes are registered. A name the registry does not know resolves to -1,
// leaving that slot's expected ID unresolved.
void InitializeManagerClassIDs()
{
    for (int32_t i = 0; i < ManagerSlot::kManagerCount; ++i)
        s_Table.expectedClassIDs[i] = Object::CStringToClassID(ManagerTable::kClassNames[i]);
}

bool IsApplicationPlaying()
{
    return true;
}
