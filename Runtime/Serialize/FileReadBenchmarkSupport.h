#pragma once
// What the object-file read benchmarks measure against: the same file's bytes read whole and copied once.

#include <cstddef>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace FileReadBenchmark
{
    /// Reads the file into buffer and copies it into copy (both sized to the file); answers a byte of the copy so
    /// that neither step can be left out.
    inline size_t ReadRawAndCopy(const std::string& path, std::vector<char>& buffer, std::vector<char>& copy)
    {
        std::ifstream in(path, std::ios::binary);
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        std::memcpy(copy.data(), buffer.data(), buffer.size());
        return static_cast<size_t>(copy[copy.size() / 2]);
    }
} // namespace FileReadBenchmark
