/*
 * Stands in for the download cache: temporary folders and entry information are really written
 * under the root, while space requests and added entries are only recorded. Tests set the public
 * answer fields and read the recorded lists. The mutex covers the folder counter and the lists;
 * maximum, used and failInfo are read without it, so set them before other threads call in.
 */
#pragma once
// Test helper: a download cache under a test's folder, with its answers set by the test and its calls recorded.
// Entries go to <root>/Shared/<cache name with every unusual character as '_'>@<version>; the entry information
// file lists the file names, one a line.

#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/WebStream/DownloadCacheAccess.h"

#include <cctype>
#include <limits>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class DownloadCacheAccessFake final : public DownloadCacheAccess
{
public:
    explicit DownloadCacheAccessFake(std::string root) : m_Root(std::move(root)) {}

    std::string CreateTemporaryFolder() override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // The number is used up even if the folder cannot be made; the answer is then an empty
        // string.
        const std::string folder = m_Root + "/Temp/download" + std::to_string(m_NextTemporary++);
        return CreateDirectoryRecursive(folder) ? folder : std::string();
    }
    int64_t GetMaximumSpace() override { return maximum; }
    int64_t GetSpaceUsed() override { return used; }
    bool FreeSpace(int64_t bytes) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // Recorded even when the answer is false; used stays as the test set it.
        freeRequests.push_back(bytes);
        return freeSucceeds;
    }
    // Answers the bytes written, or 0 on failure: "a.bin" and "b" give 8 with their line ends.
    int64_t WriteEntryInfo(const std::string& folder, const std::vector<std::string>& fileNames, int64_t) override
    {
        if (failInfo)
            return 0;
        std::string text;
        for (const std::string& name : fileNames)
            text += name + "\n";
        return WriteBytesToFile(text.data(), text.size(), folder + "/__info") ? int64_t(text.size()) : 0;
    }
    // Only builds the path. "my cache" at version 3 ends in my_cache@3, so names differing only in
    // replaced characters share a folder.
    std::string GetEntryFolder(const std::string& cacheName, int32_t version) override
    {
        std::string name = cacheName;
        for (char& c : name)
        {
            // isalnum is undefined for negative values, hence the cast for non-ASCII bytes.
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-')
                c = '_';
        }
        return m_Root + "/Shared/" + name + "@" + std::to_string(version);
    }
    void AddEntry(const std::string& entryFolder, int64_t size) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        added.emplace_back(entryFolder, size);
    }

    int64_t maximum = std::numeric_limits<int64_t>::max();
    int64_t used = 0;
    bool freeSucceeds = true;
    bool failInfo = false;
    std::vector<int64_t> freeRequests;
    std::vector<std::pair<std::string, int64_t>> added;

private:
    std::mutex m_Mutex;
    std::string m_Root;
    int m_NextTemporary = 0;
};
