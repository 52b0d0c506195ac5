#include "Tools/ContentBuilder/OutputCommit.h"

#include <cstdio>
#include <filesystem>
#include <set>
#include <system_error>

namespace fs = std::filesystem;

namespace
{
    constexpr const char* kTemporarySuffix = ".fenra-tmp";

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
        const bool closed = std::fclose(file) == 0;
        return written && closed;
    }
} // namespace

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
    std::vector<fs::path> stale;
    for (const fs::directory_entry& entry : fs::directory_iterator(root, ec))
    {
        const std::string name = entry.path().filename().string();
        const bool leftover = name.ends_with(kTemporarySuffix);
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
