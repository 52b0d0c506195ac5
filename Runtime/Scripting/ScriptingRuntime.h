#pragma once
// What the boundary's conversions need of the running script host: whether the runtime runs, and the engine
// assembly's image and managed classes once it has loaded. The script manager (Runtime/Mono/MonoManager) sits
// above the boundary and tells it here as its runtime starts and stops and as its class tables are built and go.

#include <cstddef>
#include <cstdint>
#include <vector>

typedef struct _MonoImage MonoImage;
typedef struct MonoVTable MonoVTable;

namespace ScriptingRuntime
{
    void SetRunning(bool running);
    /// False before the runtime started and after it was shut down; no managed object can be made then.
    bool IsRunning();

    /// The engine assembly's image (null when it is not loaded) and its class table: the vtable of the managed
    /// class of each native class ID, null where the ID has none. The table stays owned by the caller.
    void PublishEngineClasses(MonoImage* engineImage, const std::vector<MonoVTable*>* classVTables);
    /// Withdraws what was published with that table; a table published later by another manager stays.
    void WithdrawEngineClasses(const std::vector<MonoVTable*>* classVTables);
    MonoImage* GetEngineImage();
    /// Null when the ID has no managed class or nothing is published.
    MonoVTable* GetClassVTable(int32_t classID);
} // namespace ScriptingRuntime
