/*
 * Loads and saves the player's key/value store as one text file and works out where on a Linux
 * machine that file belongs. Load reads the whole file and passes the text to ParsePlayerPrefs; a
 * read or parse failure goes to SetCorruptFileAside, which renames the file and logs. Save runs
 * the other way, from WritePlayerPrefs through a temporary file to a rename. Failure causes travel
 * in errno, so it has to be copied before a later call can change it.
 */
#include "PlatformDependent/Linux/PlayerPrefsFile.h"

#include "PlatformDependent/Linux/LinuxSystemInfo.h"
#include "Runtime/Utilities/Log.h"
#include "Runtime/Utilities/StringFormat.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    constexpr const char* kFileName = "playerprefs";

    // Works on the text alone: "/a/b" gives "/a", "/a" gives "/" and a bare "a" gives ".". Since
    // "/" and "." are their own parents, the recursion in CreateFolders comes to an end.
    std::string ParentFolder(const std::string& path)
    {
        const size_t slash = path.rfind('/');
        if (slash == std::string::npos)
            return ".";
        if (slash == 0)
            return "/";
        return path.substr(0, slash);
    }

    // mkdir -p; the folders we create are private to the user.
    bool CreateFolders(const std::string& folder)
    {
        struct stat info;
        if (stat(folder.c_str(), &info) == 0)
            return S_ISDIR(info.st_mode);
        const std::string parent = ParentFolder(folder);
        if (parent != folder && !CreateFolders(parent))
            return false;
        // EEXIST counts as success because another process may create the folder between the stat
        // above and this call.
        return mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
    }

    // write may accept fewer bytes than it was given, so the loop resumes at the first unwritten
    // byte. EINTR means a signal arrived before anything was written, and the same call is
    // repeated.
    bool WriteAll(int fd, const std::string& text)
    {
        size_t written = 0;
        while (written < text.size())
        {
            const ssize_t n = write(fd, text.data() + written, text.size() - written);
            if (n < 0)
            {
                if (errno == EINTR)
                    continue;
                return false;
            }
            written += static_cast<size_t>(n);
        }
        return true;
    }

    // Missing is kept apart from Failed because Load treats an absent file as a normal empty
    // store, while a failed read sends the file to SetCorruptFileAside.
    enum class ReadResult
    {
        Ok,
        Missing,
        Failed,
    };

    ReadResult ReadWholeFile(const std::string& path, std::string& text, int& error)
    {
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
        {
            error = errno;
            return error == ENOENT ? ReadResult::Missing : ReadResult::Failed;
        }
        text.clear();
        char buffer[65536];
        for (;;)
        {
            const ssize_t n = read(fd, buffer, sizeof(buffer));
            if (n == 0)
                break;
            if (n < 0)
            {
                if (errno == EINTR)
                    continue;
                // Copied before close, which may set errno itself. A directory gets this far too:
                // opening it read-only succeeds and only the read fails.
                error = errno;
                close(fd);
                return ReadResult::Failed;
            }
            text.append(buffer, static_cast<size_t>(n));
        }
        close(fd);
        return ReadResult::Ok;
    }

    // rename() that never replaces an existing file.
    bool RenameWithoutReplacing(const std::string& from, const std::string& to)
    {
        // On failure errno still holds the cause, and SetCorruptFileAside depends on that: EEXIST
        // tells it to try the next name.
        if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
            return true;
        if (errno != EINVAL && errno != ENOSYS)
            return false;
        // File systems without RENAME_NOREPLACE: link() refuses an existing name too.
        if (link(from.c_str(), to.c_str()) != 0)
            return false;
        // After link both names refer to the same file, so removing the old one completes the move
        // without copying data.
        unlink(from.c_str());
        return true;
    }

    // HOME wins when it is an absolute path; otherwise the user database is asked. The result is
    // empty when neither gives an absolute path.
    std::string HomeFolder()
    {
        const char* home = getenv("HOME");
        if (home != nullptr && home[0] == '/')
            return home;
        struct passwd entry;
        struct passwd* result = nullptr;
        char buffer[4096];
        // A user without an entry gives return value 0 with a null result, so both are checked.
        // The strings in the entry point into the local buffer, so the folder has to be copied
        // into the returned string.
        if (getpwuid_r(getuid(), &entry, buffer, sizeof(buffer), &result) == 0 && result != nullptr &&
            result->pw_dir != nullptr && result->pw_dir[0] == '/')
            return result->pw_dir;
        return std::string();
    }
} // namespace

PlayerPrefsFile::PlayerPrefsFile(std::string path) : m_Path(std::move(path)) {}

PlayerPrefMap PlayerPrefsFile::Load()
{
    PlayerPrefMap entries;
    if (m_Path.empty())
        return entries;

    std::string text;
    int readError = 0;
    switch (ReadWholeFile(m_Path, text, readError))
    {
        case ReadResult::Missing:
            return entries;
        case ReadResult::Failed:
            SetCorruptFileAside(FormatString("it cannot be read (%s)", strerror(readError)));
            return entries;
        case ReadResult::Ok:
            break;
    }

    std::string parseError;
    // A failed parse leaves the map as it was, so the value returned below is still empty.
    if (!ParsePlayerPrefs(text, entries, parseError))
        SetCorruptFileAside(parseError);
    return entries;
}

void PlayerPrefsFile::SetCorruptFileAside(const std::string& reason)
{
    // Attempt 0 tries ".corrupt", attempt 1 ".corrupt.1", and so on up to ".corrupt.999". Only a
    // taken name is worth another attempt; another error would stop the next name as well.
    for (int attempt = 0; attempt < 1000; ++attempt)
    {
        const std::string aside =
            attempt == 0 ? m_Path + ".corrupt" : FormatString("%s.corrupt.%d", m_Path.c_str(), attempt);
        if (RenameWithoutReplacing(m_Path, aside))
        {
            FENRA_ERROR(FormatString("The player preferences file '%s' is damaged (%s). It was kept as '%s'; the "
                                     "preferences start empty.",
                                     m_Path.c_str(), reason.c_str(), aside.c_str()));
            return;
        }
        if (errno != EEXIST)
            break;
    }
    FENRA_ERROR(FormatString("The player preferences file '%s' is damaged (%s) and could not be moved aside (%s); "
                             "the preferences start empty and the next save replaces it.",
                             m_Path.c_str(), reason.c_str(), strerror(errno)));
}

bool PlayerPrefsFile::Save(const PlayerPrefMap& entries)
{
    if (m_Path.empty())
    {
        FENRA_ERROR("The player preferences cannot be saved: no home folder was found for the preferences file.");
        return false;
    }

    const std::string folder = ParentFolder(m_Path);
    const std::string temporaryPath = m_Path + ".tmp";
    const char* failedStep = nullptr;
    int savedErrno = 0;

    int fd = -1;
    // The chain stops at the first step that fails. The flush has to come before the rename below,
    // or a power loss could leave the final name on a file whose contents never reached the disk.
    if (!CreateFolders(folder))
        failedStep = "creating its folder";
    else if ((fd = open(temporaryPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)) < 0)
        failedStep = "creating the temporary file";
    else if (!WriteAll(fd, WritePlayerPrefs(entries)))
        failedStep = "writing the temporary file";
    else if (fsync(fd) != 0)
        failedStep = "flushing the temporary file";
    // Saved before close can overwrite it; the value matters only when failedStep is set.
    savedErrno = errno;

    // A late write error can surface at close, so it also prevents the rename. An earlier failure
    // keeps its own step name and errno.
    if (fd >= 0 && close(fd) != 0 && failedStep == nullptr)
    {
        failedStep = "closing the temporary file";
        savedErrno = errno;
    }
    if (failedStep == nullptr && rename(temporaryPath.c_str(), m_Path.c_str()) != 0)
    {
        failedStep = "replacing the file";
        savedErrno = errno;
    }

    if (failedStep != nullptr)
    {
        // A negative fd means this call never opened the temporary path, so whatever stands there
        // is left alone.
        if (fd >= 0)
            unlink(temporaryPath.c_str());
        FENRA_ERROR(FormatString("The player preferences could not be saved to '%s': %s failed (%s). The file "
                                 "keeps its previous contents.",
                                 m_Path.c_str(), failedStep, strerror(savedErrno)));
        return false;
    }

    // The rename is durable only once the folder entry reaches the disk.
    const int folderFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0)
    {
        fsync(folderFd);
        close(folderFd);
    }
    return true;
}

std::string GetPlayerPrefsPathForApplication(const std::string& applicationName)
{
    const std::string folder = GetPlayerPrefsFolderForApplication(applicationName);
    // An empty folder has to stay empty, or the result would be "/playerprefs" in the root folder.
    // Load and Save both test for the empty path.
    return folder.empty() ? std::string() : folder + "/" + kFileName;
}

std::string GetPlayerPrefsFolderForApplication(const std::string& applicationName)
{
    std::string component = applicationName;
    for (char& c : component)
    {
        if (c == '/' || c == '\0')
            c = '_';
    }
    // "." would name the configuration folder itself and ".." its parent, so neither may be used
    // as a component.
    if (component.empty() || component == "." || component == "..")
        component.assign(1, '_');

    // The same base-directory rules as the application's data and cache folders.
    return LinuxSystemInfo::ApplicationFolder(getenv("XDG_CONFIG_HOME"), HomeFolder().c_str(), ".config", component);
}
