/*
 * Keeps the table through which settings and screen code call other subsystems, with defaults
 * until owners assign theirs. The default idle timer is a getter and setter pair sharing one flag.
 */
#include "Runtime/Misc/NeighbourServices.h"

namespace
{
    bool s_ScreenCanDarken = true;

    void IgnoreAnisoFilteringMode(int32_t) {}
    void IgnoreMasterTextureLimit(int32_t, bool) {}
    void IgnoreWindowRect(float, float, float, float) {}
    bool GetScreenCanDarkenFlag()
    {
        return s_ScreenCanDarken;
    }
    void SetScreenCanDarkenFlag(bool canDarken)
    {
        s_ScreenCanDarken = canDarken;
    }
    void IgnorePlayerPause(int32_t) {}

    NeighbourServices Defaults()
    {
        // Filled by position, so the order must follow the struct. The first and last functions
        // have the same signature, and swapping them would still compile.
        return {IgnoreAnisoFilteringMode, IgnoreMasterTextureLimit, IgnoreWindowRect,
                GetScreenCanDarkenFlag,   SetScreenCanDarkenFlag,   IgnorePlayerPause};
    }

    NeighbourServices s_Services = Defaults();
} // namespace

NeighbourServices& GetNeighbourServices()
{
    return s_Services;
}

void ResetNeighbourServices()
{
    // The flag lives outside the table, so restoring the functions alone would keep its last
    // value.
    s_ScreenCanDarken = true;
    s_Services = Defaults();
}
