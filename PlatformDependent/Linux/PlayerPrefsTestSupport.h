#pragma once
// For tests: a fresh private folder, with the player-preferences store pointed at a file inside it for the
// lifetime of the object. The folder and everything in it are removed afterwards.

#include "PlatformDependent/Linux/PlayerPrefsLinux.h"
#include "tests/TemporaryFolder.h"

#include <string>

class ScopedPlayerPrefsFile
{
public:
    ScopedPlayerPrefsFile() : m_PreviousPath(PlayerPrefsLinux::GetFilePath())
    {
        PlayerPrefsLinux::SetFilePath(GetPath());
    }
    ~ScopedPlayerPrefsFile()
    {
        // Pending changes go to the file in our folder, which disappears with it.
        PlayerPrefsLinux::SetFilePath(m_PreviousPath);
    }
    ScopedPlayerPrefsFile(const ScopedPlayerPrefsFile&) = delete;
    ScopedPlayerPrefsFile& operator=(const ScopedPlayerPrefsFile&) = delete;

    const std::string& GetFolder() const { return m_Folder.Path(); }
    std::string GetPath() const { return m_Folder / "playerprefs"; }

private:
    TemporaryFolder m_Folder;
    std::string m_PreviousPath;
};
