#pragma once
// Folders, the base directory that relative paths resolve against, and the application folders.
// The folder functions answer false and log nothing when they fail.

#include <set>
#include <string>

/// The player sets this to its data folder at start-up, before other threads run.
void SetBaseDirectory(const std::string& path);
std::string GetBaseDirectory();
/// An absolute path unchanged, else the path appended to the base directory.
std::string MakeAbsolutePath(const std::string& path);

bool IsDirectoryCreated(const std::string& path);
/// The path exists and is a regular file.
bool IsFileCreated(const std::string& path);
/// True when the folder exists or was created (mode 0755, the parent must exist); false when a file stands there.
bool CreateDirectory(const std::string& path);
/// Creates the missing parents first.
bool CreateDirectoryRecursive(const std::string& path);
/// Deletes a file, or a folder with everything below it. Symbolic links are removed, never followed.
bool DeleteFileOrDirectory(const std::string& path);
/// Adds folder + "/" + name for every entry that IsIgnoredFileName accepts; false when the folder cannot be opened.
bool GetFolderContents(const std::string& folder, std::set<std::string>& paths);
/// Whether another process holds an exclusive lock on the file, or on any file below the folder.
bool IsPathLocked(const std::string& path);

/// Where the platform layer keeps the application: its bundle, Documents and Caches folders. Until installed,
/// each query answers an empty path.
struct ApplicationFolderQueries
{
    std::string (*bundlePath)() = nullptr;
    std::string (*documentsFolder)() = nullptr;
    std::string (*cachesFolder)() = nullptr;
};
void SetApplicationFolderQueries(const ApplicationFolderQueries& queries);

/// The bundle path joined with "Data".
std::string GetApplicationDataPath();
/// The Documents folder, created when missing; empty when there is none or it cannot be created.
std::string GetPersistentDataPath();
/// The Caches folder, created when missing; empty when there is none or it cannot be created.
std::string GetTemporaryCachePath();
