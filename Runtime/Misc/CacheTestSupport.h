#pragma once
// Helpers for the download-cache tests (test code only): a clock the test moves, and entries made on disk.

#include "Runtime/Misc/CacheInfoFile.h"
#include "Runtime/Misc/CachingManager.h"
#include "Runtime/Threads/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace CacheTest
{
    // 2100-01-01, so every test runs on times that do not fit 32 bits.
    inline constexpr int64_t kStartTime = 4102444800;

    inline std::atomic<int64_t> s_Now{kStartTime};
    inline int64_t Clock()
    {
        return s_Now.load();
    }

    inline void PutFile(const std::string& path, const std::string& contents)
    {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << contents;
    }

    inline std::string ReadFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    inline bool Exists(const std::string& path)
    {
        return std::filesystem::exists(path);
    }

    /// An entry folder holding one file per name (bytesEach bytes) and an "__info" written as the cache writes it.
    inline void MakeEntry(const std::string& folder, const std::vector<std::string>& names, int64_t lastUsed,
                          size_t bytesEach = 100)
    {
        for (const std::string& name : names)
            PutFile(folder + "/" + name, std::string(bytesEach, 'x'));
        std::string info;
        ASSERT_TRUE(FormatCacheEntryInfo(names, lastUsed, info));
        PutFile(folder + "/" + kCacheInfoFileName, info);
    }

    /// An entry made by MakeEntry with one file, "PKG-<folder name>", counted in the current cache as size bytes.
    inline std::string AddEntry(CachingManager& manager, const std::string& folder, int64_t lastUsed, int64_t size)
    {
        const std::string name = folder.substr(folder.rfind('/') + 1);
        MakeEntry(folder, {"PKG-" + name}, lastUsed);
        manager.AddCacheEntry(manager.GetCurrentCache(), folder, size);
        return folder;
    }

    /// The scan runs on its own thread; wait for it (never for the clock).
    inline bool WaitUntilReady(const NamedCache& cache)
    {
        for (int i = 0; i < 4000 && !cache.IsReady(); ++i)
            Thread::Sleep(0.005);
        return cache.IsReady();
    }
} // namespace CacheTest
