// Bindings of FenraEngine.PlayerPrefs (scripting-api/platform/PlayerPrefs.cs): the player-preferences store.
// Keys and string values cross as UTF-8; a null string counts as the empty one.

#include "Runtime/ScriptBindings/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Utilities/PlayerPrefs.h"

namespace
{
    // The store's own success answer goes back to the managed caller as 1 or 0, so a refused write
    // shows up as a return value and nothing is raised or logged here. The float and string
    // setters below follow the same pattern.
    ScriptingBool PlayerPrefs_TrySetInt(MonoString* key, int32_t value)
    {
        return PlayerPrefs::SetInt(MonoStringToStd(key), value) ? 1 : 0;
    }

    ScriptingBool PlayerPrefs_TrySetFloat(MonoString* key, float value)
    {
        return PlayerPrefs::SetFloat(MonoStringToStd(key), value) ? 1 : 0;
    }

    ScriptingBool PlayerPrefs_TrySetSetString(MonoString* key, MonoString* value)
    {
        return PlayerPrefs::SetString(MonoStringToStd(key), MonoStringToStd(value)) ? 1 : 0;
    }

    int32_t PlayerPrefs_GetInt(MonoString* key, int32_t defaultValue)
    {
        return PlayerPrefs::GetInt(MonoStringToStd(key), defaultValue);
    }

    float PlayerPrefs_GetFloat(MonoString* key, float defaultValue)
    {
        return PlayerPrefs::GetFloat(MonoStringToStd(key), defaultValue);
    }

    // A missing key or a value of another kind gives a copy of the default; a null default stays null.
    MonoString* PlayerPrefs_GetString(MonoString* key, MonoString* defaultValue)
    {
        // Converted once because the null-default path looks the same key up twice.
        const std::string name = MonoStringToStd(key);
        if (defaultValue == nullptr)
        {
            // Only a stored string answers the same whatever the default.
            const std::string stored = PlayerPrefs::GetString(name, "a");
            // The two lookups differ only in their default. A missing key answers "a" and then
            // "b", which are unequal, so the script gets null. A stored "a" answers "a" both times
            // and is returned, and so is a stored empty string. The two probe defaults must stay
            // different, or a missing key would look like a stored value.
            return stored == PlayerPrefs::GetString(name, "b") ? MonoStringNewFromStd(stored) : nullptr;
        }
        return MonoStringNewFromStd(PlayerPrefs::GetString(name, MonoStringToStd(defaultValue)));
    }

    ScriptingBool PlayerPrefs_HasKey(MonoString* key)
    {
        return PlayerPrefs::HasKey(MonoStringToStd(key)) ? 1 : 0;
    }

    void PlayerPrefs_DeleteKey(MonoString* key)
    {
        PlayerPrefs::DeleteKey(MonoStringToStd(key));
    }

    void PlayerPrefs_DeleteAll()
    {
        PlayerPrefs::DeleteAll();
    }

    // Reaches the store as Sync; the setters and deletes above do not call it themselves.
    void PlayerPrefs_Save()
    {
        PlayerPrefs::Sync();
    }
} // namespace

void RegisterPlayerPrefsBindings()
{
    // Each string joins the managed type and method names with two colons, and the function's
    // signature has to agree with the C# declaration of that method.
    InternalCalls::Register("FenraEngine.PlayerPrefs::TrySetInt", PlayerPrefs_TrySetInt);
    InternalCalls::Register("FenraEngine.PlayerPrefs::TrySetFloat", PlayerPrefs_TrySetFloat);
    InternalCalls::Register("FenraEngine.PlayerPrefs::TrySetSetString", PlayerPrefs_TrySetSetString);
    InternalCalls::Register("FenraEngine.PlayerPrefs::GetInt", PlayerPrefs_GetInt);
    InternalCalls::Register("FenraEngine.PlayerPrefs::GetFloat", PlayerPrefs_GetFloat);
    InternalCalls::Register("FenraEngine.PlayerPrefs::GetString", PlayerPrefs_GetString);
    InternalCalls::Register("FenraEngine.PlayerPrefs::HasKey", PlayerPrefs_HasKey);
    InternalCalls::Register("FenraEngine.PlayerPrefs::DeleteKey", PlayerPrefs_DeleteKey);
    InternalCalls::Register("FenraEngine.PlayerPrefs::DeleteAll", PlayerPrefs_DeleteAll);
    InternalCalls::Register("FenraEngine.PlayerPrefs::Save", PlayerPrefs_Save);
}
