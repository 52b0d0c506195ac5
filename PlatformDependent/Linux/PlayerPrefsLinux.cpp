/*
 * Keeps the preferences in one in-memory map shared by the calls below and ties it to a file.
 * Reads, writes and deletes go through Entries, which loads the file on first use, and changes
 * only mark the store dirty. Sync brings them to disk, and SetFilePath runs it before it switches
 * files and forgets the map, so that the next access loads the new file.
 */
#include "PlatformDependent/Linux/PlayerPrefsLinux.h"

#include "PlatformDependent/Linux/PlayerPrefsFile.h"
#include "Runtime/Misc/SystemInfo.h"
#include "Runtime/Utilities/PlayerPrefs.h"

#include <optional>

namespace
{
    struct Store
    {
        std::optional<PlayerPrefsFile> file;
        bool loaded = false;
        bool dirty = false;
        bool refusesWrites = false;
        PlayerPrefMap entries;
    };

    Store& GetStore()
    {
        static Store s_Store;
        return s_Store;
    }

    PlayerPrefsFile& GetFile()
    {
        Store& store = GetStore();
        // The default path is worked out once, on first need, so the application folder name has
        // to be set before then; a later change of name does not move the file.
        if (!store.file)
            store.file.emplace(GetPlayerPrefsPathForApplication(GetApplicationFolderName()));
        return *store.file;
    }

    PlayerPrefMap& Entries()
    {
        Store& store = GetStore();
        if (!store.loaded)
        {
            store.entries = GetFile().Load();
            store.loaded = true;
            store.dirty = false;
        }
        return store.entries;
    }

    // Answers null both for a missing key and for a value of another kind, which is why the
    // getters fall back to their default in either case. The pointer leads into the map, so it
    // must be used before the entry changes.
    template <class T> const T* Find(const std::string& key)
    {
        const PlayerPrefMap& entries = Entries();
        const auto it = entries.find(key);
        return it == entries.end() ? nullptr : std::get_if<T>(&it->second);
    }

    bool Put(const std::string& key, PlayerPrefValue value)
    {
        // Tested before Entries, so a refused write does not even load the file.
        if (GetStore().refusesWrites)
            return false;
        // This may load the file, which clears dirty, so the flag is set only afterwards.
        // Assigning the variant also replaces a value of another kind.
        Entries()[key] = std::move(value);
        GetStore().dirty = true;
        return true;
    }
} // namespace

bool PlayerPrefs::SetInt(const std::string& key, int32_t value)
{
    return Put(key, value);
}

bool PlayerPrefs::SetFloat(const std::string& key, float value)
{
    return Put(key, value);
}

bool PlayerPrefs::SetString(const std::string& key, const std::string& value)
{
    return Put(key, value);
}

int32_t PlayerPrefs::GetInt(const std::string& key, int32_t defaultValue)
{
    const int32_t* value = Find<int32_t>(key);
    return value != nullptr ? *value : defaultValue;
}

float PlayerPrefs::GetFloat(const std::string& key, float defaultValue)
{
    const float* value = Find<float>(key);
    return value != nullptr ? *value : defaultValue;
}

std::string PlayerPrefs::GetString(const std::string& key, const std::string& defaultValue)
{
    const std::string* value = Find<std::string>(key);
    return value != nullptr ? *value : defaultValue;
}

bool PlayerPrefs::HasKey(const std::string& key)
{
    return Entries().count(key) != 0;
}

void PlayerPrefs::DeleteKey(const std::string& key)
{
    if (Entries().erase(key) != 0)
        GetStore().dirty = true;
}

void PlayerPrefs::DeleteAll()
{
    PlayerPrefMap& entries = Entries();
    // Clearing an empty store is no change, so the next Sync does not write a file for it.
    if (entries.empty())
        return;
    entries.clear();
    GetStore().dirty = true;
}

void PlayerPrefs::Sync()
{
    Store& store = GetStore();
    // A failed save leaves the store dirty, so the next Sync tries again.
    if (store.loaded && store.dirty && GetFile().Save(store.entries))
        store.dirty = false;
}

void PlayerPrefsLinux::SetFilePath(const std::string& path)
{
    // A copy first: the path may be the current file's own (GetFilePath), which emplace destroys.
    const std::string newPath = path;
    PlayerPrefs::Sync();
    Store& store = GetStore();
    store.file.emplace(newPath);
    store.entries.clear();
    store.loaded = false;
    store.dirty = false;
}

const std::string& PlayerPrefsLinux::GetFilePath()
{
    return GetFile().GetPath();
}

void PlayerPrefsLinux::SetRefusesWrites(bool refuses)
{
    GetStore().refusesWrites = refuses;
}
