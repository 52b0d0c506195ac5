#pragma once
// Test helper: the seed files of a fuzzer as committed in the tree. Seed tests compare them with what the code
// makes now; with FENRA_WRITE_FUZZ_SEEDS set in the environment they write the new bytes first.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

/// The bytes of folder/name as they are in the tree (after writing `current` there when rewriting is asked for).
inline std::vector<uint8_t> CommittedFuzzSeed(const std::string& folder, const std::string& name,
                                              const std::vector<uint8_t>& current)
{
    const std::string path = folder + "/" + name;
    if (std::getenv("FENRA_WRITE_FUZZ_SEEDS") != nullptr)
    {
        std::filesystem::create_directories(folder);
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(current.data()), static_cast<std::streamsize>(current.size()));
    }
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
