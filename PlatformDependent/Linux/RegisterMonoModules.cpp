#include "PlatformDependent/Linux/RegisterMonoModules.h"

#include "Runtime/Player/PlayerStartup.h"

const void* RegisterMonoModules()
{
    // Scripts may start the motion sensors themselves.
    SetGyroscopeAtStartup(false);
    return nullptr;
}
