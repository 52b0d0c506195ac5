/*
 * Holds one process-wide record of the script host: a running flag, plus the engine image and
 * class table that are published and withdrawn as a pair. Conversions read it through the getters.
 */
#include "Runtime/Scripting/ScriptingRuntime.h"

namespace
{
    // Main thread only, like the manager that sets them.
    bool s_Running = false;
    MonoImage* s_EngineImage = nullptr;
    // Borrowed, not copied: lookups read the publisher's vector, so it has to be withdrawn before
    // it is destroyed.
    const std::vector<MonoVTable*>* s_ClassVTables = nullptr;
} // namespace

void ScriptingRuntime::SetRunning(bool running)
{
    s_Running = running;
}

bool ScriptingRuntime::IsRunning()
{
    return s_Running;
}

void ScriptingRuntime::PublishEngineClasses(MonoImage* engineImage, const std::vector<MonoVTable*>* classVTables)
{
    s_EngineImage = engineImage;
    s_ClassVTables = classVTables;
}

void ScriptingRuntime::WithdrawEngineClasses(const std::vector<MonoVTable*>* classVTables)
{
    // The table's address identifies the publisher; its contents are not compared.
    if (s_ClassVTables != classVTables)
        return;
    s_EngineImage = nullptr;
    s_ClassVTables = nullptr;
}

MonoImage* ScriptingRuntime::GetEngineImage()
{
    return s_EngineImage;
}

MonoVTable* ScriptingRuntime::GetClassVTable(int32_t classID)
{
    if (s_ClassVTables == nullptr || classID < 0 || static_cast<size_t>(classID) >= s_ClassVTables->size())
        return nullptr;
    return (*s_ClassVTables)[static_cast<size_t>(classID)];
}
