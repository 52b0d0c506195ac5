/*
 * Implements access to the player settings manager and the members that do more than return a
 * field. The manager is fetched from its slot on each call; nothing is cached here.
 */
#include "Runtime/Misc/PlayerSettings.h"

#include "Runtime/Misc/NeighbourServices.h"
#include "Runtime/Utilities/Log.h"

#include <algorithm>

FENRA_IMPLEMENT_CLASS(PlayerSettings)
FENRA_IMPLEMENT_OBJECT_SERIALIZE(PlayerSettings)

PlayerSettings& GetPlayerSettings()
{
    // Requires that the manager exists, because the pointer is dereferenced without a test.
    return *GetPlayerSettingsPtr();
}

PlayerSettings* GetPlayerSettingsPtr()
{
    return static_cast<PlayerSettings*>(GetGameManager(ManagerSlot::kPlayerSettings));
}

void PlayerSettings::CheckConsistency()
{
    // Out-of-range values move to the nearest bound: -1 becomes 0 and 5 becomes 2.
    m_RenderingPath = std::clamp(m_RenderingPath, 0, 2);
}

bool PlayerSettings::GetAllowedAutorotation(int32_t orientation) const
{
    switch (orientation)
    {
        case AllowedOrientation::Portrait:
            return m_AllowedAutorotateToPortrait;
        case AllowedOrientation::PortraitUpsideDown:
            return m_AllowedAutorotateToPortraitUpsideDown;
        case AllowedOrientation::LandscapeRight:
            return m_AllowedAutorotateToLandscapeRight;
        case AllowedOrientation::LandscapeLeft:
            return m_AllowedAutorotateToLandscapeLeft;
        default:
            // The project settings keep these fields; their messages carry that source.
            FENRA_LOG_AT(LogMode::Error, "Runtime/Misc/ProjectSettings", __LINE__, "orientation out of range", 0);
            return false;
    }
}

void PlayerSettings::SetRunInBackground(bool runInBackground)
{
    // Setting the current value again has no effect, so it does not resume a paused player.
    // Switching off only stores the value.
    if (runInBackground == m_RunInBackground)
        return;
    m_RunInBackground = runInBackground;
    if (runInBackground)
        GetNeighbourServices().setPlayerPause(0);
}
