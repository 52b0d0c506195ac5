#pragma once
// The player-preferences store: integer, float and string values by key, kept between runs. Scripts reach it
// through the PlayerPrefs bindings, and the engine keeps a few keys of its own there (screen resolution, quality
// level). The platform layer provides the storage (on Linux, PlatformDependent/Linux/PlayerPrefsLinux.h).
//
// Keys are byte strings, stored unchanged. A value keeps its kind: a read of another kind answers the caller's
// default and never converts. Changes are visible to reads at once and reach the disk on Sync, which the shell
// calls on pause, on resume and at shutdown. Main thread only.

#include <cstdint>
#include <string>

class PlayerPrefs
{
public:
    /// The setters replace a value of any kind; false, with nothing changed, when the store refuses the value.
    static bool SetInt(const std::string& key, int32_t value);
    static bool SetFloat(const std::string& key, float value);
    static bool SetString(const std::string& key, const std::string& value);

    static int32_t GetInt(const std::string& key, int32_t defaultValue = 0);
    static float GetFloat(const std::string& key, float defaultValue = 0.0f);
    static std::string GetString(const std::string& key, const std::string& defaultValue = std::string());

    static bool HasKey(const std::string& key);
    static void DeleteKey(const std::string& key);
    static void DeleteAll();

    /// Writes pending changes to disk now.
    static void Sync();
};
