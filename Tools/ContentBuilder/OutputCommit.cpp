/*
 * Writes a build's outputs to disk so that unfinished files do not appear under their final names.
 * Both ways of committing first compare the outputs with the files on disk and then write only
 * those that differ. One writes temporaries next to their targets and renames them one by one,
 * then sweeps stale files from the top of the folder. The other assembles a complete sibling
 * folder from new files and links to the old ones, and swaps it in as a whole. Both fill a report
 * of what was written, left unchanged or removed.
 */
#include "Tools/ContentBuilder/OutputCommit.h"

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <stdio.h>
#include <system_error>

namespace fs = std::filesystem;

namespace
{
    // Appended to the full file name, so "mainData" is first written as "mainData.fenra-tmp" in
    // the same directory. The suffix also lets a later commit recognise temporaries left by an
    // interrupted run.
    constexpr const char* kTemporarySuffix = ".fenra-tmp";

    // Compares sizes first, so a file of another length is never read. A file that cannot be read
    // counts as different and is written again.
    bool SameAsOnDisk(const fs::path& path, const std::vector<uint8_t>& bytes)
    {
        std::error_code ec;
        if (!fs::is_regular_file(path, ec) || fs::file_size(path, ec) != bytes.size() || ec)
            return false;
        std::vector<uint8_t> existing;
        return ReadWholeFile(path.string(), existing) && existing == bytes;
    }

    bool WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes)
    {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (file == nullptr)
            return false;
        const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
        // Buffered data may reach the disk only on closing, so a full disk can show up here first.
        // The file is closed even when the write fell short.
        const bool closed = std::fclose(file) == 0;
        return written && closed;
    }
} // namespace

// Reads in pieces of 65536 bytes, so 150000 bytes arrive as 65536, 65536 and 18928. After a read
// error `bytes` may hold the part read so far, so use it only when the result is true.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes)
{
    bytes.clear();
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    uint8_t buffer[65536];
    size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + count);
    // `fread` returns 0 both at the end of the file and on an error; only `ferror` tells them
    // apart.
    const bool complete = std::ferror(file) == 0;
    std::fclose(file);
    return complete;
}

bool CommitOutputs(const std::string& folder, const std::vector<OutputFile>& outputs,
                   const std::function<bool(const std::string& name)>& isStale, std::string& error,
                   CommitReport& report)
{
    report = CommitReport();
    const fs::path root(folder);
    std::error_code ec;
    fs::create_directories(root, ec);
    if (ec)
    {
        error = "cannot create the folder " + folder + ": " + ec.message();
        return false;
    }

    std::vector<std::pair<fs::path, fs::path>> renames;
    // Reuses `ec`, so an error message that needs its text must be built before this is called.
    auto discardTemporaries = [&]
    {
        for (const auto& [temporary, target] : renames)
            fs::remove(temporary, ec);
    };
    for (const OutputFile& output : outputs)
    {
        const fs::path target = root / output.path;
        if (SameAsOnDisk(target, output.bytes))
        {
            report.unchanged.push_back(output.path);
            continue;
        }
        fs::create_directories(target.parent_path(), ec);
        fs::path temporary = target;
        temporary += kTemporarySuffix;
        // Recorded before the write, so that a half-written temporary is also removed on failure.
        renames.emplace_back(temporary, target);
        if (ec || !WriteFile(temporary, output.bytes))
        {
            error = "cannot write " + temporary.string();
            discardTemporaries();
            return false;
        }
    }
    for (const auto& [temporary, target] : renames)
    {
        fs::rename(temporary, target, ec);
        if (ec)
        {
            error = "cannot rename " + temporary.string() + " to " + target.string() + ": " + ec.message();
            discardTemporaries();
            return false;
        }
        report.written.push_back(fs::relative(target, root, ec).generic_string());
    }

    std::set<std::string> named;
    for (const OutputFile& output : outputs)
        named.insert(output.path);
    // Collected first and removed afterwards, so the directory does not change while it is being
    // listed.
    std::vector<fs::path> stale;
    for (const fs::directory_entry& entry : fs::directory_iterator(root, ec))
    {
        const std::string name = entry.path().filename().string();
        const bool leftover = name.ends_with(kTemporarySuffix);
        // Only regular files directly in the folder are candidates. A file named by an output
        // stays, whatever `isStale` would say.
        if (entry.is_regular_file(ec) && named.count(name) == 0 && (leftover || isStale(name)))
            stale.push_back(entry.path());
    }
    for (const fs::path& path : stale)
    {
        if (fs::remove(path, ec))
            report.removed.push_back(path.filename().string());
    }
    return true;
}

namespace
{
    constexpr const char* kStagingSuffix = ".fenra-staging";
    constexpr const char* kRetiredSuffix = ".fenra-retired";

    /// `to` is `from` again: a hard link, or a copy where the file system links nothing.
    bool LinkFile(const fs::path& from, const fs::path& to)
    {
        std::error_code ec;
        fs::create_directories(to.parent_path(), ec);
        // A hard link shares its contents with the original, so a linked file must not be opened
        // for writing in the new folder: that would change the previous folder as well.
        fs::create_hard_link(from, to, ec);
        if (!ec)
            return true;
        ec.clear();
        return fs::copy_file(from, to, ec) && !ec;
    }

    /// Links the tree below `from` into `to`, leaving out paths `skip` picks (relative, '/'-separated).
    bool LinkTree(const fs::path& from, const fs::path& to, const std::function<bool(const std::string&)>& skip,
                  std::string& error)
    {
        std::error_code ec;
        for (fs::recursive_directory_iterator it(from, ec), end; it != end && !ec; it.increment(ec))
        {
            const std::string relative = fs::relative(it->path(), from, ec).generic_string();
            if (skip(relative))
            {
                // Without this the walk would go on into the skipped folder and link its contents
                // after all.
                if (it->is_directory(ec))
                    it.disable_recursion_pending();
                continue;
            }
            const fs::path target = to / relative;
            // Looks at the entry itself, not at what a link points to, so a link to a folder is
            // recreated as a link and not as a folder. For a real folder, `create_directories`
            // returns false if it already exists, for example "Managed" after a changed
            // "Managed/a.dll" was written, hence the second check there.
            const fs::file_status status = it->symlink_status(ec);
            bool done = true;
            if (fs::is_symlink(status))
            {
                fs::create_directories(target.parent_path(), ec);
                fs::copy_symlink(it->path(), target, ec);
                done = !ec;
            }
            else if (fs::is_directory(status))
                done = fs::create_directories(target, ec) || fs::is_directory(target);
            else if (fs::is_regular_file(status))
                done = LinkFile(it->path(), target);
            if (!done)
            {
                error = "cannot carry " + it->path().string() + " over into " + target.string();
                return false;
            }
        }
        if (ec)
        {
            error = "cannot list " + from.string() + ": " + ec.message();
            return false;
        }
        return true;
    }

    /// Puts `staging` where `folder` is, in one rename where the system can exchange two names.
    bool Replace(const fs::path& staging, const fs::path& folder, const fs::path& retired, std::string& error)
    {
        std::error_code ec;
        // On a first build there is nothing to exchange, and a plain rename is enough.
        if (!fs::exists(folder, ec))
        {
            fs::rename(staging, folder, ec);
            if (ec)
                error = "cannot rename " + staging.string() + " to " + folder.string() + ": " + ec.message();
            return !ec;
        }
        if (::renameat2(AT_FDCWD, staging.c_str(), AT_FDCWD, folder.c_str(), RENAME_EXCHANGE) == 0)
        {
            // After the exchange the staging name holds the previous folder, so this deletes the
            // old build. The new one is already in place, and a failed deletion does not count as
            // a failed commit.
            fs::remove_all(staging, ec);
            return true;
        }
        // Without an exchange the old folder steps aside first; for a moment no folder has the name.
        fs::remove_all(retired, ec);
        // The leftover under the retired name is removed first because a rename cannot replace a
        // folder that is not empty.
        fs::rename(folder, retired, ec);
        if (ec)
        {
            error = "cannot move " + folder.string() + " aside: " + ec.message();
            return false;
        }
        fs::rename(staging, folder, ec);
        if (ec)
        {
            error = "cannot rename " + staging.string() + " to " + folder.string() + ": " + ec.message();
            std::error_code restore;
            // Puts the previous folder back under its name, since it had already stepped aside.
            fs::rename(retired, folder, restore);
            return false;
        }
        fs::remove_all(retired, ec);
        return true;
    }
} // namespace

bool CommitFolder(const std::string& folder, const std::vector<OutputFile>& outputs,
                  const std::vector<std::string>& carriedOver,
                  const std::function<bool(const std::string& name)>& isStale, std::string& error, CommitReport& report)
{
    // The caller fills `rebuilt` before the call, so it is kept while the rest of the report is
    // reset.
    std::vector<std::string> rebuilt = std::move(report.rebuilt);
    report = CommitReport();
    report.rebuilt = std::move(rebuilt);
    fs::path root = fs::path(folder).lexically_normal();
    // A path such as "out/data/" ends in an empty file name after normalising; its parent is
    // "out/data", which has the name needed to form the sibling names.
    if (!root.has_filename())
        root = root.parent_path();
    const std::string name = root.filename().string();
    if (name.empty() || name == "." || name == "..")
    {
        error = "name the data folder by a path that ends in its own name, not '" + folder + "'";
        return false;
    }
    std::error_code ec;
    const bool existed = fs::is_directory(root, ec);

    std::set<std::string> named(carriedOver.begin(), carriedOver.end());
    std::vector<const OutputFile*> changed;
    for (const OutputFile& output : outputs)
    {
        named.insert(output.path);
        if (existed && SameAsOnDisk(root / output.path, output.bytes))
            report.unchanged.push_back(output.path);
        else
            changed.push_back(&output);
    }
    for (const std::string& path : carriedOver)
    {
        // Checked before any staging folder exists, so a plain return leaves nothing to clean up.
        if (!fs::is_regular_file(root / path, ec))
        {
            error = "the previous build's " + path + " is missing";
            return false;
        }
        report.unchanged.push_back(path);
    }
    std::vector<std::string> stale;
    if (existed)
    {
        // Entries at any depth, by their path below the folder; a stale folder goes with everything in it.
        for (fs::recursive_directory_iterator it(root, ec), end; it != end && !ec; it.increment(ec))
        {
            const std::string entryName = fs::relative(it->path(), root, ec).generic_string();
            // Paths named by an output or carried over are never stale, not even when `isStale`
            // would pick them.
            if (named.count(entryName) != 0 || !(entryName.ends_with(kTemporarySuffix) || isStale(entryName)))
                continue;
            stale.push_back(entryName);
            if (it->is_directory(ec))
                it.disable_recursion_pending();
        }
    }
    // A folder that does not exist yet goes on even without outputs, so that it is created.
    if (existed && changed.empty() && stale.empty())
        return true;

    // Both names lie in the folder's own parent, so the swap only renames entries within one
    // directory.
    const fs::path staging = root.parent_path() / (name + kStagingSuffix);
    const fs::path retired = root.parent_path() / (name + kRetiredSuffix);
    // Files left in a staging folder by an interrupted run would otherwise become part of the new
    // folder.
    fs::remove_all(staging, ec);
    fs::create_directories(staging, ec);
    // Uses its own error code so that cleaning up cannot hide the first failure. The list of
    // written files is emptied because they go away with the staging folder.
    auto fail = [&](const std::string& message)
    {
        error = message;
        std::error_code ignored;
        fs::remove_all(staging, ignored);
        report.written.clear();
        return false;
    };
    if (ec)
        return fail("cannot create " + staging.string() + ": " + ec.message());
    for (const OutputFile* output : changed)
    {
        const fs::path target = staging / output->path;
        fs::create_directories(target.parent_path(), ec);
        if (ec || !WriteFile(target, output->bytes))
            return fail("cannot write " + target.string());
        report.written.push_back(output->path);
    }
    if (existed)
    {
        // The changed files are already in staging, and linking the old version to the same path
        // would fail because the name is taken. If "mainData" changed, its new bytes stay and the
        // old file is skipped, while an unchanged "Managed/a.dll" is linked.
        std::set<std::string> written(report.written.begin(), report.written.end());
        std::set<std::string> dropped(stale.begin(), stale.end());
        const auto skip = [&](const std::string& relative)
        { return written.count(relative) != 0 || dropped.count(relative) != 0; };
        if (!LinkTree(root, staging, skip, error))
            return fail(error);
    }
    if (!Replace(staging, root, retired, error))
        return fail(error);
    // Reported only after the swap, since until then the stale entries still exist in the folder.
    report.removed = stale;
    return true;
}
