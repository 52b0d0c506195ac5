#pragma once
// For tests: a fresh private folder, with the player-preferences store pointed at a file inside it for the
// lifetime of the object. The folder and everything in it are removed afterwards.

#include "PlatformDependent/Linux/PlayerPrefsLinux.h"

#include <cstdlib>
#include <filesystem>
#include <string>

class ScopedPlayerPrefsFile
{
public:
    ScopedPlayerPrefsFile()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "fenra-prefs-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr)
            m_Folder = pattern;
        m_PreviousPath = PlayerPrefsLinux::GetFilePath();
        PlayerPrefsLinux::SetFilePath(GetPath());
    }
    ~ScopedPlayerPrefsFile()
    {
        // Pending changes go to the file in our folder, which disappears with it.
        PlayerPrefsLinux::SetFilePath(m_PreviousPath);
        std::error_code ignored;
        std::filesystem::remove_all(m_Folder, ignored);
    }
    ScopedPlayerPrefsFile(const ScopedPlayerPrefsFile&) = delete;
    ScopedPlayerPrefsFile& operator=(const ScopedPlayerPrefsFile&) = delete;

    const std::string& GetFolder() const { return m_Folder; }
    std::string GetPath() const { return m_Folder + "/playerprefs"; }

private:
    std::string m_Folder;
    std::string m_PreviousPath;
};
