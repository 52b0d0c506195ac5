/*
 * Implements path resolution, folder handling and lock probing over POSIX calls. Public functions
 * take paths as given and make them absolute just before a system call, so results and recursive
 * calls keep the caller's form. The application folders come from function pointers installed by
 * the platform layer, and the writable ones are created when asked for. The base directory and
 * these pointers are plain statics shared by all callers.
 */
#include "Runtime/Utilities/FileUtilities.h"

#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"

#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    // Set once at start-up before other threads run, so it needs no lock.
    std::string s_BaseDirectory;
    ApplicationFolderQueries s_FolderQueries;

    std::string Ask(std::string (*query)())
    {
        return query != nullptr ? query() : std::string();
    }

    // Every folder lists these two; following "." would recurse without end and ".." would leave
    // the tree.
    bool IsDotOrDotDot(const char* name)
    {
        return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
    }

    // Works depth first, because rmdir removes only empty folders. The first failure stops it, and
    // what was deleted by then stays deleted. One folder handle is open per level of nesting.
    bool DeleteRecursive(const std::string& absolutePath)
    {
        struct stat status;
        // lstat describes a link itself, so a link to a folder goes to unlink below; stat would
        // lead into the target and empty it.
        if (lstat(absolutePath.c_str(), &status) != 0)
            return false;
        if (!S_ISDIR(status.st_mode))
            return unlink(absolutePath.c_str()) == 0;

        DIR* folder = opendir(absolutePath.c_str());
        if (folder == nullptr)
            return false;
        bool deleted = true;
        while (dirent* entry = readdir(folder))
        {
            if (IsDotOrDotDot(entry->d_name))
                continue;
            if (!DeleteRecursive(AppendPathComponent(absolutePath, entry->d_name)))
            {
                // Leaves the loop instead of returning, so the handle is still closed.
                deleted = false;
                break;
            }
        }
        closedir(folder);
        return deleted && rmdir(absolutePath.c_str()) == 0;
    }

    std::string CreatedOrEmpty(const std::string& folder)
    {
        if (folder.empty() || !CreateDirectoryRecursive(folder))
            return std::string();
        return folder;
    }
} // namespace

void SetBaseDirectory(const std::string& path)
{
    s_BaseDirectory = path;
}

std::string GetBaseDirectory()
{
    return s_BaseDirectory;
}

// With an empty base a relative path stays relative, and the system resolves it against the
// working directory.
std::string MakeAbsolutePath(const std::string& path)
{
    if (IsAbsolutePath(path))
        return path;
    return AppendPathComponent(s_BaseDirectory, path);
}

bool IsDirectoryCreated(const std::string& path)
{
    DIR* folder = opendir(MakeAbsolutePath(path).c_str());
    if (folder == nullptr)
        return false;
    closedir(folder);
    return true;
}

bool IsFileCreated(const std::string& path)
{
    struct stat status;
    return stat(MakeAbsolutePath(path).c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

bool CreateDirectory(const std::string& path)
{
    if (IsFileCreated(path))
        return false;
    if (IsDirectoryCreated(path))
        return true;
    return mkdir(MakeAbsolutePath(path).c_str(), 0755) == 0;
}

// With only "first" present, "first/second/third" recurses on "first/second", creates that, then
// creates "third". A bare name has its parent in the base directory; if that is not there either,
// no slash is left and the recursion ends with false.
bool CreateDirectoryRecursive(const std::string& path)
{
    if (IsDirectoryCreated(DeleteLastPathNameComponent(path)))
        return CreateDirectory(path);

    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return false;
    if (!CreateDirectoryRecursive(path.substr(0, slash)))
        return false;
    return CreateDirectory(path);
}

bool DeleteFileOrDirectory(const std::string& path)
{
    return DeleteRecursive(MakeAbsolutePath(path));
}

bool GetFolderContents(const std::string& folder, std::set<std::string>& paths)
{
    DIR* handle = opendir(MakeAbsolutePath(folder).c_str());
    if (handle == nullptr)
        return false;
    while (dirent* entry = readdir(handle))
    {
        if (IsDotOrDotDot(entry->d_name) || IsIgnoredFileName(entry->d_name, std::strlen(entry->d_name)))
            continue;
        // Joined with the folder as given, not the absolute path, so entries can be passed back to
        // the functions here.
        paths.insert(AppendPathComponent(folder, entry->d_name));
    }
    closedir(handle);
    return true;
}

// Probes by taking the lock without waiting and releasing it at once. A folder counts as locked at
// the first locked entry found; ignored names are not probed.
bool IsPathLocked(const std::string& path)
{
    if (IsDirectoryCreated(path))
    {
        std::set<std::string> entries;
        GetFolderContents(path, entries);
        for (const std::string& entry : entries)
        {
            if (IsPathLocked(entry))
                return true;
        }
        return false;
    }
    if (!IsFileCreated(path))
        return false;

    File file;
    // A file that cannot even be opened is treated as held by someone else.
    if (!file.Open(path, FileMode::Read, FileOpenFlags::None))
        return true;
    // An exclusive request is refused by a shared lock too, so shared holders also count.
    const bool acquired = file.Lock(FileLockOperation::Exclusive, false);
    if (acquired)
        file.Lock(FileLockOperation::Unlock, false);
    file.Close();
    return !acquired;
}

void SetApplicationFolderQueries(const ApplicationFolderQueries& queries)
{
    s_FolderQueries = queries;
}

std::string GetApplicationDataPath()
{
    return AppendPathComponent(Ask(s_FolderQueries.bundlePath), "Data");
}

// The folder is checked at each call, so one deleted in the meantime is created again.
std::string GetPersistentDataPath()
{
    return CreatedOrEmpty(Ask(s_FolderQueries.documentsFolder));
}

std::string GetTemporaryCachePath()
{
    return CreatedOrEmpty(Ask(s_FolderQueries.cachesFolder));
}
