#pragma once
// The player-preferences file on disk. All game progress lives in it, so a save never puts the previous
// contents at risk: the new text goes to "<path>.tmp" beside the file, is flushed to the disk, and only then
// renamed over the file (and the folder flushed), so a crash at any point leaves either the old or the new file.
// A file that cannot be read or parsed is never overwritten silently: it is moved aside as "<path>.corrupt"
// (".corrupt.1", ".corrupt.2", ... when that name is taken), one log line says so, and the store starts empty.

#include "PlatformDependent/Linux/PlayerPrefsFormat.h"

#include <string>

class PlayerPrefsFile
{
public:
    explicit PlayerPrefsFile(std::string path);

    const std::string& GetPath() const { return m_Path; }

    /// The stored entries: empty when there is no file yet, and empty (with the bad file moved aside and one log
    /// line) when the file is unreadable, truncated or corrupt.
    PlayerPrefMap Load();

    /// Replaces the file with these entries. False, with one log line, when a step fails; the file on disk is then
    /// the previous one.
    bool Save(const PlayerPrefMap& entries);

private:
    void SetCorruptFileAside(const std::string& reason);

    std::string m_Path;
};

/// "$XDG_CONFIG_HOME/<application>/playerprefs", with "$HOME/.config" when XDG_CONFIG_HOME is unset, empty or
/// not absolute (the base-directory rules of the data and cache folders). The application name becomes one path
/// component: '/' and NUL are replaced by '_', and an empty name, "." and ".." by "_". Empty when no home folder can be
/// found.
std::string GetPlayerPrefsPathForApplication(const std::string& applicationName);
/// The folder that holds that file, by the same rules; the player keeps its other per-machine files there too.
std::string GetPlayerPrefsFolderForApplication(const std::string& applicationName);
