/*
 * Runs class registry initialization inside a function-local static, so concurrent first callers
 * wait for it.
 */
#include "Tools/ContentBuilder/ToolEngine.h"

#include "Runtime/Player/EngineStartup.h"

void StartToolEngine()
{
    static const bool s_Started = []
    {
        InitializeClassRegistry();
        return true;
    }();
    (void)s_Started;
}
